/*
 * Paints the five toolbar icons in code. toolbarPicture refuses numbers outside 1 to 5 and hands
 * fx::paintedIcon a lambda that runs draw for the button. draw picks the picture with a switch and
 * paints it in the icon's coordinates with the fx::icon pens and colours.
 */
#include "sashmill/ui/toolbar_pictures.h"

#include "platform/ui/painted_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace sashmill {

namespace {

using namespace fx::icon;

// Only the door of the exit picture uses this colour.
const QColor kWood(170, 112, 60);

void draw(QPainter &p, int button)
{
    switch (button) {
    case 1: { // 新建文件: a new sheet with a turned corner and a spark
        QPainterPath sheet;
        sheet.moveTo(4.5, 2.5);
        sheet.lineTo(14.5, 2.5);
        sheet.lineTo(19.5, 7.5);
        sheet.lineTo(19.5, 21.5);
        sheet.lineTo(4.5, 21.5);
        sheet.closeSubpath();
        p.setPen(pen(kInk));
        p.setBrush(kPaper);
        p.drawPath(sheet);
        // The fold line runs from the cut corner down and across, drawn over the sheet so the
        // corner reads as turned.
        p.drawPolyline(QPolygonF{{14.5, 2.5}, {14.5, 7.5}, {19.5, 7.5}});
        p.setPen(pen(kGrey, 1));
        for (double y : {11.5, 14.5, 17.5})
            p.drawLine(QPointF(7, y), QPointF(15, y));
        p.setPen(pen(kYellow.darker(130), 1.6));
        const QPointF c(18, 17.5);
        // Four lines through the centre at k·π/4 (0°, 45°, 90°, 135°) each span 4 on both sides of
        // (18, 17.5), giving an eight-pointed spark.
        for (int k = 0; k < 4; ++k) {
            const double a = k * 3.14159265358979 / 4;
            p.drawLine(c + QPointF(4 * std::cos(a), 4 * std::sin(a)), c - QPointF(4 * std::cos(a), 4 * std::sin(a)));
        }
        break;
    }
    case 2: { // 型材管理: the section of a hollow aluminium profile with a leg
        QPainterPath section;
        // Under odd-even fill the two inner rectangles become chambers cut out of the outer one.
        // The leg rectangle below it (y 17 to 21) stays filled, and simplified() joins the
        // subpaths into one outline under that rule.
        section.setFillRule(Qt::OddEvenFill);
        section.addRect(QRectF(3, 5, 18, 12));
        section.addRect(QRectF(5, 7, 6, 8));
        section.addRect(QRectF(13, 7, 6, 8));
        section.addRect(QRectF(3, 17, 4, 4));
        p.setPen(pen(kInk));
        p.setBrush(kSilver);
        p.drawPath(section.simplified());
        break;
    }
    case 3: { // 关于软件: an information sign
        p.setPen(pen(kBlue.darker(130)));
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The dot and the rounded bar are both centred on x 12, forming the "i".
        p.drawEllipse(QRectF(10.6, 5.8, 2.8, 2.8));
        p.drawRoundedRect(QRectF(10.7, 10, 2.6, 8.5), 1, 1);
        break;
    }
    case 4: { // 帮助文件: a book with a question mark
        p.setPen(pen(kInk));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(4.5, 2.5, 15, 19), 1.5, 1.5);
        p.setBrush(kPaper);
        // A paper strip across the bottom of the cover stands for the pages.
        p.drawRect(QRectF(6.5, 18, 13, 3.5));
        p.setPen(pen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        QPainterPath q;
        // Two cubic curves draw the hook of the question mark, ending at (12.5, 13) just above the
        // dot drawn next.
        q.moveTo(9.5, 8);
        q.cubicTo(9.5, 4.5, 15.5, 4.5, 15.5, 8);
        q.cubicTo(15.5, 10.5, 12.5, 10.5, 12.5, 13);
        p.drawPath(q);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(11.4, 14.6, 2.2, 2.2));
        break;
    }
    case 5: { // 退出系统: a door and an arrow leaving through it
        p.setPen(pen(kInk));
        p.setBrush(kWood);
        p.drawRect(QRectF(3.5, 2.5, 11, 19));
        p.setBrush(kYellow);
        p.drawEllipse(QRectF(11, 11, 2, 2));
        // A thick shaft from inside the door to x 21, with two short strokes meeting at (21, 12),
        // makes the arrow.
        p.setPen(pen(kRed, 2.6));
        p.drawLine(QPointF(10, 12), QPointF(21, 12));
        p.drawLine(QPointF(17.5, 8.5), QPointF(21, 12));
        p.drawLine(QPointF(17.5, 15.5), QPointF(21, 12));
        break;
    }
    default: break;
    }
}

} // namespace

QIcon toolbarPicture(int button)
{
    // Numbers outside 1..5 get a null icon rather than a blank painted one, so draw's default case
    // is not reached from here.
    if (button < 1 || button > 5)
        return QIcon();
    return fx::paintedIcon([button](QPainter &p) { draw(p, button); });
}

} // namespace sashmill
