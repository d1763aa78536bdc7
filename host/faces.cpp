/*
 * Draws the shell's button faces on demand. A table built once maps each face number to a lambda
 * that paints on a 32 × 32 grid with a few shared helpers (pen, page, grid, text, magnifier,
 * arrow, box). faceIcon renders a face the first time it is asked for into a transparent,
 * antialiased pixmap, wraps it in a QIcon and keeps it in a cache by number. A number absent from
 * the table gives a null QIcon and is never cached. drawnFaces lists the table's keys in ascending
 * order.
 */
#include "faces.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <functional>

namespace fx::shell {

namespace {

// Every face is drawn on a 32 × 32 grid and scaled by QIcon for 16-pixel buttons.
using Draw = std::function<void(QPainter &)>;

// The palette shared by all faces; kPaper is the fill of every page-like shape.
const QColor kInk(40, 40, 40);
const QColor kBlue(30, 90, 180);
const QColor kGreen(30, 140, 60);
const QColor kRed(200, 40, 40);
const QColor kYellow(235, 190, 40);
const QColor kPaper(250, 250, 245);

// Round caps and joins keep short strokes from looking square once scaled down to 16 pixels; the
// width defaults to 2 grid units.
void pen(QPainter &p, const QColor &c, qreal w = 2.0) { p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)); }

// Leaves the brush set to kPaper, so a face that draws closed shapes after a page gets them
// paper-filled unless it sets another brush.
void page(QPainter &p, const QRectF &r)
{
    pen(p, kInk);
    p.setBrush(kPaper);
    p.drawRect(r);
}

// Draws rows − 1 horizontal and cols − 1 vertical lines evenly inside r; for r = (4, 5, 24, 22)
// with 4 rows the lines fall at y = 10.5, 16 and 21.5.
void grid(QPainter &p, const QRectF &r, int rows, int cols)
{
    page(p, r);
    pen(p, kBlue, 1.5);
    for (int i = 1; i < rows; ++i)
        p.drawLine(QPointF(r.left(), r.top() + r.height() * i / rows), QPointF(r.right(), r.top() + r.height() * i / rows));
    for (int j = 1; j < cols; ++j)
        p.drawLine(QPointF(r.left() + r.width() * j / cols, r.top()), QPointF(r.left() + r.width() * j / cols, r.bottom()));
}

// Changes the painter's font and replaces its pen with a plain one of colour c, so a helper called
// after this must set its own pen.
void text(QPainter &p, const QRectF &r, const QString &t, const QColor &c, int px, bool bold = true)
{
    QFont f = p.font();
    f.setPixelSize(px);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, t);
}

// The handle starts at 0.7 × radius along both axes, about one radius out, so it begins on the
// lens rim; for centre (13, 13) and radius 8 it runs from (18.6, 18.6) to (27.4, 27.4), inside the
// grid.
void magnifier(QPainter &p, QPointF centre, qreal radius)
{
    pen(p, kInk, 3);
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(centre, radius, radius);
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.8, radius * 1.8));
}

void arrow(QPainter &p, QPointF from, QPointF to, const QColor &c)
{
    pen(p, c, 3);
    p.drawLine(from, to);
    // Unit direction of the shaft; the max with 1.0 avoids dividing by zero when from equals to,
    // which makes d zero and the head collapse to a point.
    const QPointF d = (to - from) / std::max(1.0, std::hypot(to.x() - from.x(), to.y() - from.y()));
    const QPointF n(-d.y(), d.x());
    QPainterPath head;
    // The tip lies 3 units past `to` and the base 5 units back with half-width 5; from (16, 2) to
    // (16, 14) this gives the tip (16, 17) and base corners (11, 9) and (21, 9).
    head.moveTo(to + d * 3);
    head.lineTo(to - d * 5 + n * 5);
    head.lineTo(to - d * 5 - n * 5);
    head.closeSubpath();
    p.fillPath(head, c);
}

// A tray in the lower half of the grid with its lid line at y = 21, leaving the upper half free
// for an arrow into or out of it.
void box(QPainter &p)
{
    pen(p, kInk);
    p.setBrush(QColor(210, 170, 110));
    p.drawRect(QRectF(5, 17, 22, 11));
    p.drawLine(QPointF(5, 21), QPointF(27, 21));
}

const QHash<int, Draw> &faces()
{
    // A function-local static, so the table is built on the first call and shared by faceIcon and
    // drawnFaces from then on.
    static const QHash<int, Draw> table = {
        // 主控面板: a panel with sliders
        {1913, [](QPainter &p) {
             page(p, QRectF(4, 4, 24, 24));
             pen(p, kBlue, 2);
             // Three slider tracks at y = 10, 16 and 22; each 4 × 4 knob below is centred on its
             // track (8 + 2 = 10) and shifted 5 units right per track.
             for (int i = 0; i < 3; ++i)
                 p.drawLine(QPointF(8, 10 + i * 6), QPointF(24, 10 + i * 6));
             p.setBrush(kRed);
             pen(p, kInk, 1);
             for (int i = 0; i < 3; ++i)
                 p.drawRect(QRectF(10 + i * 5, 8 + i * 6, 4, 4));
         }},
        // 线材优化: bars cut to length
        {16, [](QPainter &p) {
             pen(p, kInk, 1);
             for (int i = 0; i < 3; ++i) {
                 p.setBrush(i == 1 ? kYellow : QColor(170, 180, 190));
                 p.drawRect(QRectF(3, 6 + i * 8, 26, 5));
             }
             pen(p, kRed, 2);
             // Each red line crosses all three bars.
             for (qreal x : {12.0, 21.0})
                 p.drawLine(QPointF(x, 4), QPointF(x, 29));
         }},
        // 板材优化: a sheet divided into panes
        {2175, [](QPainter &p) {
             pen(p, kInk);
             p.setBrush(QColor(200, 230, 240));
             p.drawRect(QRectF(3, 5, 26, 22));
             pen(p, kRed, 2);
             p.drawLine(QPointF(17, 5), QPointF(17, 27));
             p.drawLine(QPointF(3, 15), QPointF(17, 15));
             p.drawLine(QPointF(17, 19), QPointF(29, 19));
         }},
        // 主材优化汇总: a sum over a list
        {1952, [](QPainter &p) {
             page(p, QRectF(5, 3, 22, 26));
             text(p, QRectF(5, 3, 22, 26), QStringLiteral("Σ"), kBlue, 22);
         }},
        // 下料表: a table
        {1947, [](QPainter &p) { grid(p, QRectF(4, 5, 24, 22), 4, 3); }},
        // 插入CAD图形: a drawing with a plus
        {1591, [](QPainter &p) {
             page(p, QRectF(3, 3, 22, 22));
             pen(p, kBlue, 2);
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(7, 8, 14, 12));
             p.drawLine(QPointF(14, 8), QPointF(14, 20));
             pen(p, kGreen, 4);
             p.drawLine(QPointF(24, 19), QPointF(24, 30));
             p.drawLine(QPointF(19, 25), QPointF(30, 25));
         }},
        // 料单浏览: a list under a magnifier
        {1714, [](QPainter &p) {
             grid(p, QRectF(3, 3, 20, 24), 4, 1);
             magnifier(p, QPointF(19, 18), 6);
         }},
        // 数量与总数关联: two linked rings
        {453, [](QPainter &p) {
             pen(p, kBlue, 3);
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(3, 11, 16, 10), 5, 5);
             pen(p, kGreen, 3);
             p.drawRoundedRect(QRectF(13, 11, 16, 10), 5, 5);
         }},
        // 自定义查找: a magnifier
        {202, [](QPainter &p) { magnifier(p, QPointF(13, 13), 8); }},
        // 引用下料单格式: a new page
        {224, [](QPainter &p) {
             page(p, QRectF(6, 3, 20, 26));
             pen(p, kYellow, 3);
             for (const QLineF &l : {QLineF(8, 5, 14, 11), QLineF(14, 5, 8, 11), QLineF(11, 4, 11, 12), QLineF(7, 8, 15, 8)})
                 p.drawLine(l);
         }},
        // 料单存入图库: into the library
        {1676, [](QPainter &p) {
             box(p);
             arrow(p, QPointF(16, 2), QPointF(16, 14), kGreen);
         }},
        // 图库料单引用: out of the library
        {489, [](QPainter &p) {
             box(p);
             arrow(p, QPointF(16, 16), QPointF(16, 4), kBlue);
         }},
        // 数据管理与报价: a price
        {2073, [](QPainter &p) {
             pen(p, kInk, 2);
             p.setBrush(kYellow);
             p.drawEllipse(QRectF(3, 3, 26, 26));
             text(p, QRectF(3, 3, 26, 26), QStringLiteral("¥"), kInk, 18);
         }},
        // 实用五金手册: a handbook
        {2078, [](QPainter &p) {
             pen(p, kInk);
             p.setBrush(kBlue);
             p.drawRect(QRectF(6, 3, 20, 26));
             p.setBrush(kPaper);
             p.drawRect(QRectF(9, 8, 14, 6));
         }},
        // 屏幕菜单显示: a window with a panel at its left
        {244, [](QPainter &p) {
             page(p, QRectF(3, 4, 26, 24));
             // fillRect ignores the pen, so the title bar and side panel are inset by one unit to
             // stay inside the page's outline.
             p.fillRect(QRectF(4, 5, 25, 4), kBlue);
             p.fillRect(QRectF(4, 9, 8, 18), QColor(170, 200, 235));
         }},
        // 帮助: a question mark
        {1089, [](QPainter &p) {
             pen(p, kBlue, 2);
             p.setBrush(QColor(220, 235, 255));
             p.drawEllipse(QRectF(3, 3, 26, 26));
             text(p, QRectF(3, 3, 26, 26), QStringLiteral("?"), kBlue, 22);
         }},
        // 系统设置: a gear
        {2112, [](QPainter &p) {
             // Moves the origin to the grid centre so each tooth can be drawn once and rotated;
             // eight 45° turns make a full 360°, and the painter is discarded after the face
             // anyway.
             p.translate(16, 16);
             pen(p, kInk, 1);
             p.setBrush(QColor(150, 155, 165));
             for (int i = 0; i < 8; ++i) {
                 p.drawRect(QRectF(-3, -14, 6, 8));
                 p.rotate(45);
             }
             p.drawEllipse(QPointF(0, 0), 9, 9);
             p.setBrush(kPaper);
             p.drawEllipse(QPointF(0, 0), 4, 4);
         }},
        // 关于软件: information
        {1980, [](QPainter &p) {
             pen(p, kBlue, 2);
             p.setBrush(kBlue);
             p.drawEllipse(QRectF(3, 3, 26, 26));
             text(p, QRectF(3, 3, 26, 26), QStringLiteral("i"), Qt::white, 20);
         }},
    };
    return table;
}

} // namespace

QIcon faceIcon(int faceId)
{
    static QHash<int, QIcon> cache;
    // Looked up before the cache, so an unknown number returns a null icon without adding an
    // entry.
    const auto draw = faces().constFind(faceId);
    if (draw == faces().constEnd())
        return QIcon();
    auto it = cache.find(faceId);
    if (it == cache.end()) {
        QPixmap pm(32, 32);
        // Unpainted pixels stay transparent so the button's own background shows around the face.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        (*draw)(p);
        // Painting must end before the pixmap is handed to QIcon.
        p.end();
        it = cache.insert(faceId, QIcon(pm));
    }
    return *it;
}

QList<int> drawnFaces()
{
    // Hash keys come in no defined order, hence the sort.
    QList<int> out = faces().keys();
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace fx::shell
