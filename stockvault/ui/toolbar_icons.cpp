/*
 * Paints the toolbar and program icons in code instead of loading image files. toolbarIcon picks a
 * picture by the main toolbar's button index, and editorToolbarIcon picks one by a data window
 * button's caption. Each checks a fixed list first and returns a null QIcon for anything outside
 * it; otherwise it passes a drawing callback to fx::paintedIcon. The drawing helpers share the
 * palette and pen helper of fx::icon and lay shapes out in coordinates from 0 to about 24. A new
 * picture must keep to that range and be added both to its switch case or caption branch and to
 * the matching list.
 */
#include "stockvault/ui/toolbar_icons.h"

#include "platform/ui/painted_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace stockvault {

namespace {

using namespace fx::icon;

// A sheet of paper with ruled lines (the data grid under the magnifier, the list).
void ruledSheet(QPainter &p, const QRectF &r, int lines)
{
    // The border is drawn in ink on a paper fill, then the rules in a thinner grey.
    p.setPen(pen(kInk));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(pen(kGrey, 1));
    // Rules are spread evenly over the height less 2 units at top and bottom: for a height of 17
    // and 4 lines the step is 13 / 5 = 2.6, so the rules lie 4.6, 7.2, 9.8 and 12.4 below the top.
    const qreal step = (r.height() - 4) / (lines + 1);
    // Each rule stops 3 units short of both sides.
    for (int i = 1; i <= lines; ++i)
        p.drawLine(QPointF(r.left() + 3, r.top() + 2 + i * step), QPointF(r.right() - 3, r.top() + 2 + i * step));
}

void floppy(QPainter &p)
{
    // The body outline cuts the top right corner off from (18,3) to (21,6).
    QPainterPath body;
    body.moveTo(3, 3);
    body.lineTo(18, 3);
    body.lineTo(21, 6);
    body.lineTo(21, 21);
    body.lineTo(3, 21);
    body.closeSubpath();
    p.setPen(pen(kInk));
    p.setBrush(kBlue);
    p.drawPath(body);
    // A silver shutter along the top edge and a paper label in the lower half are drawn over the
    // blue body.
    p.setBrush(kSilver);
    p.drawRect(QRectF(7, 3, 9, 6));
    p.setBrush(kPaper);
    p.drawRect(QRectF(6, 13, 12, 8));
}

void draw(QPainter &p, int index)
{
    // Each case notes its button's caption; indexes without a case, such as 5 or 10, draw nothing
    // and are also absent from toolbarIcon's list.
    switch (index) {
    case 1: { // 检索数据: a magnifier over the data
        ruledSheet(p, QRectF(2.5, 2.5, 14, 17), 4);
        p.setPen(pen(kInk, 2.2));
        // Alpha 210 keeps the ruled lines faintly visible through the lens.
        p.setBrush(QColor(220, 236, 250, 210));
        p.drawEllipse(QPointF(14, 13), 5.5, 5.5);
        // The handle starts just outside the lens rim: (18,17) is about 5.7 units from the centre
        // (14,13), against a radius of 5.5.
        p.drawLine(QPointF(18, 17), QPointF(22, 21.5));
        break;
    }
    case 2: { // 打开文件: an open folder
        p.setPen(pen(kInk));
        // A darker back panel with the tab, then a yellow front slanted to the right, so the
        // folder reads as open.
        p.setBrush(QColor(214, 160, 50));
        QPainterPath back;
        back.moveTo(2, 6);
        back.lineTo(8, 6);
        back.lineTo(10, 8);
        back.lineTo(19, 8);
        back.lineTo(19, 20);
        back.lineTo(2, 20);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(kYellow);
        QPainterPath front;
        front.moveTo(2, 20);
        front.lineTo(6, 11);
        front.lineTo(23, 11);
        front.lineTo(19, 20);
        front.closeSubpath();
        p.drawPath(front);
        break;
    }
    case 3: floppy(p); break; // 保存
    case 4: { // 另存为: the disk and a pencil
        // The pencil must be drawn after floppy so that it lies on top of the disk.
        floppy(p);
        p.setPen(pen(kInk));
        p.setBrush(kYellow);
        QPainterPath pencil;
        pencil.moveTo(12, 22);
        pencil.lineTo(13, 18);
        pencil.lineTo(21, 10);
        pencil.lineTo(24, 13);
        pencil.lineTo(16, 21);
        pencil.closeSubpath();
        p.drawPath(pencil);
        break;
    }
    case 6: { // 主材线重: a profile bar and its section
        p.setPen(pen(kInk));
        p.setBrush(kSilver);
        p.drawRect(QRectF(2, 14, 20, 6));
        p.setPen(pen(kGrey, 1));
        p.drawLine(QPointF(3, 17), QPointF(21, 17));
        p.setPen(pen(kInk));
        p.setBrush(kGrey);
        QPainterPath section; // a hollow chamber with two flanges
        section.addRect(QRectF(7, 3, 10, 8));
        section.addRect(QRectF(9.5, 5.5, 5, 3));
        // OddEvenFill turns the inner rectangle into a hole, leaving a 10 by 8 chamber wall around
        // a 5 by 3 opening.
        section.setFillRule(Qt::OddEvenFill);
        p.drawPath(section);
        // Short lines from two opposite corners give the flanges.
        p.drawLine(QPointF(4, 3), QPointF(7, 3));
        p.drawLine(QPointF(17, 11), QPointF(20, 11));
        break;
    }
    case 7: { // 配件单价: a hinge with its screws
        p.setPen(pen(kInk));
        p.setBrush(kSilver);
        p.drawRect(QRectF(3, 4, 8, 16));
        p.drawRect(QRectF(13, 4, 8, 16));
        p.setBrush(kGrey);
        // The knuckle strip overlaps the inner edges of both leaves, which run from 3 to 11 and
        // from 13 to 21.
        p.drawRect(QRectF(10.5, 3, 3, 18));
        p.setBrush(kInk);
        // Two screws on each leaf, at the same heights on both leaves.
        for (qreal y : {7.5, 16.5}) {
            p.drawEllipse(QPointF(7, y), 1.3, 1.3);
            p.drawEllipse(QPointF(17, y), 1.3, 1.3);
        }
        break;
    }
    case 8: { // 玻璃单价: a pane of glass in its frame
        p.setPen(pen(kInk));
        p.setBrush(kGrey);
        p.drawRect(QRectF(2.5, 2.5, 19, 19));
        p.setBrush(kLightBlue);
        p.drawRect(QRectF(5, 5, 14, 14));
        p.setPen(pen(Qt::white, 1.6));
        p.drawLine(QPointF(8, 15), QPointF(15, 8));
        p.drawLine(QPointF(11, 16), QPointF(16, 11));
        break;
    }
    case 9: { // 固定费用: coins
        p.setPen(pen(kInk));
        p.setBrush(kYellow);
        // Coins are drawn from the bottom up, with tops at 15, 11 and 7, so each higher coin
        // covers the one below it.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(3, 15 - 4 * i, 13, 6));
        // A larger coin in front carries a Y with a crossbar, drawn by the four lines that follow.
        p.drawEllipse(QRectF(11, 8, 11, 11));
        p.setPen(pen(kInk, 1.4));
        p.drawLine(QPointF(14.5, 11), QPointF(16.5, 13.5));
        p.drawLine(QPointF(18.5, 11), QPointF(16.5, 13.5));
        p.drawLine(QPointF(16.5, 13.5), QPointF(16.5, 17));
        p.drawLine(QPointF(14.5, 14.5), QPointF(18.5, 14.5));
        break;
    }
    case 11: { // 成本计算: a calculator
        p.setPen(pen(kInk));
        p.setBrush(QColor(90, 96, 110));
        p.drawRoundedRect(QRectF(4, 2, 16, 20), 2, 2);
        p.setBrush(QColor(200, 230, 190));
        p.drawRect(QRectF(6.5, 4.5, 11, 4));
        p.setPen(Qt::NoPen);
        // Three rows of three keys, 4 units apart across and 3.6 down; the bottom right key (r 2,
        // c 2) is red, and column 2 spans x 14.5 to 17.5, ending at the display's right edge.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                p.setBrush(r == 2 && c == 2 ? kRed : kPaper);
                p.drawRect(QRectF(6.5 + 4 * c, 11 + 3.6 * r, 3, 2.4));
            }
        break;
    }
    case 13: { // 图库管理: a picture
        p.setPen(pen(kInk));
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 4.5, 19, 15));
        p.setBrush(kLightBlue);
        p.drawRect(QRectF(4.5, 6.5, 15, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        QPainterPath hill;
        hill.moveTo(4.5, 17.5);
        hill.lineTo(10, 10);
        hill.lineTo(14, 14.5);
        hill.lineTo(16, 12.5);
        hill.lineTo(19.5, 17.5);
        hill.closeSubpath();
        p.drawPath(hill);
        p.setBrush(kYellow);
        p.drawEllipse(QPointF(16.5, 9), 1.6, 1.6);
        break;
    }
    case 14: { // 料单项目: a list
        p.setPen(pen(kInk));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4.5, 2.5, 15, 19));
        for (int i = 0; i < 4; ++i) {
            const qreal y = 7 + 4 * i;
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawRect(QRectF(7, y - 1, 2, 2));
            p.setPen(pen(kInk, 1));
            p.drawLine(QPointF(11, y), QPointF(17, y));
        }
        break;
    }
    case 16: { // 系统帮助: a question mark
        p.setPen(pen(kInk));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        QFont f = p.font();
        f.setBold(true);
        // A pixel size keeps the glyph the same size whatever font the painter had before.
        f.setPixelSize(15);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case 17: { // 系统设置: a gear
        p.setPen(pen(kInk));
        p.setBrush(kGrey);
        QPainterPath gear;
        // Eight teeth, each a 4.4 by 5 block lying 5.5 to 10.5 units from the centre, turned 45
        // degrees apart.
        for (int i = 0; i < 8; ++i) {
            QTransform t;
            t.translate(12, 12);
            t.rotate(45 * i);
            gear.addPolygon(t.map(QPolygonF(QRectF(-2.2, -10.5, 4.4, 5))));
        }
        gear.addEllipse(QPointF(12, 12), 7.5, 7.5);
        // simplified merges the teeth with the rim disk, which they overlap between radius 5.5 and
        // 7.5, into one outline before the hole is cut.
        gear = gear.simplified();
        QPainterPath hole;
        hole.addEllipse(QPointF(12, 12), 3, 3);
        // subtracted leaves the centre open, so the background shows through the hole.
        p.drawPath(gear.subtracted(hole));
        break;
    }
    case 19: { // 关于程序: an i in a circle
        p.setPen(pen(kInk));
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The dot and the stem of the i are white on the green disk.
        p.drawEllipse(QPointF(12, 7), 1.8, 1.8);
        p.drawRect(QRectF(10.5, 10, 3, 8.5));
        break;
    }
    case 21: { // 退出系统: a door and the way out
        p.setPen(pen(kInk));
        p.setBrush(QColor(150, 100, 60));
        p.drawRect(QRectF(3.5, 2.5, 11, 19));
        p.setBrush(kYellow);
        p.drawEllipse(QPointF(12, 12), 1, 1);
        // A red arrow leads out from the door's edge, its head made of two strokes meeting at
        // (21.5,12).
        p.setPen(pen(kRed, 2.4));
        p.drawLine(QPointF(13, 12), QPointF(21.5, 12));
        p.drawLine(QPointF(18, 8.5), QPointF(21.5, 12));
        p.drawLine(QPointF(18, 15.5), QPointF(21.5, 12));
        break;
    }
    default: break;
    }
}

// A small badge in the lower right corner: a plus, a minus or a pencil.
void plusBadge(QPainter &p, const QColor &c)
{
    // The cross is centred at (17.5,17.5) with 9-unit bars; the delete picture reuses the
    // horizontal bar alone as its minus.
    p.setPen(pen(c, 3));
    p.drawLine(QPointF(17.5, 13), QPointF(17.5, 22));
    p.drawLine(QPointF(13, 17.5), QPointF(22, 17.5));
}

// Same shape as the pencil of toolbar index 4, shifted one unit to the left.
void pencil(QPainter &p)
{
    p.setPen(pen(kInk));
    p.setBrush(kYellow);
    QPainterPath path;
    path.moveTo(11, 22);
    path.lineTo(12, 18);
    path.lineTo(20, 10);
    path.lineTo(23, 13);
    path.lineTo(15, 21);
    path.closeSubpath();
    p.drawPath(path);
}

// The pictures of the data windows' toolbars, by caption.
void drawEditor(QPainter &p, const QString &caption)
{
    // A caption with no branch draws nothing; editorToolbarIcon filters such captions out before
    // this is called.
    if (caption == QStringLiteral("数据刷新")) {
        p.setPen(pen(kGreen, 2.4));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: two 150-degree arcs starting at 30 and 210 degrees
        // leave gaps at 0 to 30 and 180 to 210, near where the two arrowheads sit.
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
        p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({QPointF(19.5, 2.5), QPointF(20.5, 9.5), QPointF(14, 7.5)}));
        p.drawPolygon(QPolygonF({QPointF(4.5, 21.5), QPointF(3.5, 14.5), QPointF(10, 16.5)}));
    } else if (caption == QStringLiteral("添加数据")) {
        ruledSheet(p, QRectF(2.5, 2.5, 14, 18), 4);
        plusBadge(p, kGreen);
    } else if (caption == QStringLiteral("修改数据")) {
        ruledSheet(p, QRectF(2.5, 2.5, 14, 18), 4);
        pencil(p);
    } else if (caption == QStringLiteral("删除数据")) {
        ruledSheet(p, QRectF(2.5, 2.5, 14, 18), 4);
        p.setPen(pen(kRed, 3));
        p.drawLine(QPointF(13, 17.5), QPointF(22, 17.5));
    } else if (caption == QStringLiteral("清空数据")) {
        p.setPen(pen(kInk));
        p.setBrush(kSilver);
        // A bin made of a body, a lid and a handle, with three grey ribs on the body.
        p.drawRect(QRectF(5.5, 7.5, 13, 14));
        p.drawRect(QRectF(3.5, 4.5, 17, 3));
        p.drawRect(QRectF(9.5, 2.5, 5, 2));
        p.setPen(pen(kGrey, 1.2));
        for (qreal x : {9.0, 12.0, 15.0})
            p.drawLine(QPointF(x, 10), QPointF(x, 19));
    } else if (caption == QStringLiteral("导出数据")) {
        p.setPen(pen(kInk));
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 2.5, 14, 18));
        p.setPen(pen(kGreen, 1));
        for (qreal y : {7.0, 11.0, 15.0})
            p.drawLine(QPointF(3, y), QPointF(16, y));
        // A vertical rule crosses the three horizontal ones, so the sheet reads as a table.
        p.drawLine(QPointF(8, 3), QPointF(8, 20));
        p.setPen(pen(kBlue, 2.6));
        p.drawLine(QPointF(12, 16), QPointF(21.5, 16));
        p.drawLine(QPointF(18, 12.5), QPointF(21.5, 16));
        p.drawLine(QPointF(18, 19.5), QPointF(21.5, 16));
    } else if (caption == QStringLiteral("入单价库")) {
        p.setPen(pen(kInk));
        p.setBrush(kYellow);
        // The stacked coins of toolbar index 9, one unit further left, with the green plus badge.
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(2, 15 - 4 * i, 13, 6));
        plusBadge(p, kGreen);
    } else if (caption == QStringLiteral("关闭窗口")) {
        p.setPen(pen(kInk));
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 3.5, 19, 17));
        p.setBrush(kBlue);
        // A blue title bar across the top of the window.
        p.drawRect(QRectF(2.5, 3.5, 19, 4));
        p.setPen(pen(kRed, 2.6));
        p.drawLine(QPointF(8, 10.5), QPointF(16, 18.5));
        p.drawLine(QPointF(16, 10.5), QPointF(8, 18.5));
    }
}

} // namespace

QIcon editorToolbarIcon(const QString &caption)
{
    static const QStringList pictured{QStringLiteral("数据刷新"), QStringLiteral("添加数据"), QStringLiteral("修改数据"),
                                      QStringLiteral("删除数据"), QStringLiteral("清空数据"), QStringLiteral("导出数据"),
                                      QStringLiteral("入单价库"), QStringLiteral("关闭窗口")};
    // Captions outside the list get a null QIcon; this list and drawEditor's branches must name
    // the same captions.
    if (!pictured.contains(caption))
        return QIcon();
    return fx::paintedIcon([&caption](QPainter &p) { drawEditor(p, caption); });
}

QIcon toolbarIcon(int index)
{
    // This list must match draw's cases; an index drawn there but left out here never gets an
    // icon.
    static const QList<int> pictured{1, 2, 3, 4, 6, 7, 8, 9, 11, 13, 14, 16, 17, 19, 21};
    if (!pictured.contains(index))
        return QIcon();
    return fx::paintedIcon([index](QPainter &p) { draw(p, index); });
}

QIcon programIcon()
{
    // A window in its aluminium frame, with a mullion and the price tag's yellow.
    using namespace fx::icon;
    return fx::paintedIcon([](QPainter &p) {
        p.setPen(pen(kInk));
        p.setBrush(kSilver);
        p.drawRect(QRectF(2.5, 2.5, 19, 19));
        p.setBrush(kLightBlue);
        // Two panes with a one-unit gap between them, at x 11.5 to 12.5, form the mullion.
        p.drawRect(QRectF(5, 5, 6.5, 14));
        p.drawRect(QRectF(12.5, 5, 6.5, 14));
        p.setPen(Qt::NoPen);
        p.setBrush(kYellow);
        // The yellow disk overlaps the frame's lower right corner.
        p.drawEllipse(QRectF(14, 14, 8, 8));
    });
}

} // namespace stockvault
