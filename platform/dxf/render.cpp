/*
 * Draws a DXF drawing through a transform onto a QPainter. fitTransform builds the mapping from
 * drawing to device, and the path builders flatten bulge arcs in steps of kStep. render draws each
 * non-text entity as device-space lines in chunks, and each text upright at its mapped point.
 * drawnLength measures the same flattened outlines, so render's progress reports drawn length as a
 * fraction of that total, capped at 1. The painter's state is saved on entry and restored on any
 * exit.
 */
#include "platform/dxf/render.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <functional>
#include <numbers>

namespace fx::dxf {

namespace {
constexpr double kStep = std::numbers::pi / 90; // 2°

bool inside(const QRectF &outer, const QRectF &inner)
{
    // All four edges are compared inclusively, so an entity touching the window's border still
    // counts as inside.
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top() &&
        inner.bottom() <= outer.bottom();
}

// Draws a chain of vertices as separate device-coordinate lines, a thousand
// at a time. A polyline goes through the stroker, which fills one polygon of
// all its pieces: a polyline that crosses itself many times (random zigzags,
// hatching drawn as one polyline) took it minutes, where lines are drawn one
// by one in time linear in their length. drawn: the device length so far,
// told to done after each thousand lines.
void drawChain(QPainter &painter, const QTransform &transform, const std::vector<Vertex> &v, bool closed, double &drawn,
               const std::function<void()> &done)
{
    if (v.empty())
        return;
    // The chain starts from the first vertex, and the calls below extend it side by side with
    // flattened arc points.
    std::vector<Vertex> flat{v.front()};
    const size_t n = v.size();
    for (size_t i = 0; i + 1 < n; ++i)
        appendArcPoints(flat, v[i], v[i + 1], v[i].bulge, kStep);
    // The closing side runs from the last vertex back to the first with the last vertex's bulge; a
    // lone vertex has no such side.
    if (closed && n > 1)
        appendArcPoints(flat, v.back(), v.front(), v.back().bulge, kStep);
    // A chain that yields no side is drawn as a point, so it still shows.
    if (flat.size() == 1) {
        painter.drawPoint(transform.map(QPointF(flat.front().x, flat.front().y)));
        return;
    }
    constexpr size_t kChunk = 1000;
    std::vector<QLineF> lines;
    // Capped by the chain's size, so a short chain does not reserve a thousand lines.
    lines.reserve(std::min(kChunk, flat.size()));
    QPointF from = transform.map(QPointF(flat.front().x, flat.front().y));
    for (size_t i = 1; i < flat.size(); ++i) {
        const QPointF to = transform.map(QPointF(flat[i].x, flat[i].y));
        lines.emplace_back(from, to);
        // Device length, the same measure as drawnLength's total, so drawn / total nears 1 at the
        // end.
        drawn += lines.back().length();
        from = to;
        // Flushes at each thousandth line and at the last: 3000 vertices give 2999 lines and flush
        // at 1000, 2000 and 2999, three reports.
        if (lines.size() == kChunk || i + 1 == flat.size()) {
            painter.drawLines(lines.data(), int(lines.size()));
            lines.clear();
            if (done)
                done();
        }
    }
}
} // namespace

double drawnLength(const Drawing &drawing, const QTransform &transform)
{
    // The square root of |det| is the transform's linear scale: scale(2, −2) has det −4, giving 2.
    const double scale = std::sqrt(std::abs(transform.determinant()));
    double length = 0;
    for (const Entity &e : drawing.entities) {
        if (e.kind == EntityKind::Text)
            continue;
        length += pathLength(e.path(), e.closed || e.kind == EntityKind::Circle);
    }
    return length * scale;
}

QTransform fitTransform(const QRectF &window, const QRectF &target)
{
    // The floor keeps a window of zero width or height (a point, a line) from dividing by zero.
    const double w = std::max(window.width(), 1e-12), h = std::max(window.height(), 1e-12);
    // The smaller ratio keeps x and y at one scale: a window of 310 × 50 into 320 × 100 takes
    // 320/310 ≈ 1.032.
    const double scale = std::min(target.width() / w, target.height() / h);
    QTransform t;
    // QTransform applies these in reverse: the window's centre goes to the origin, is scaled with
    // y flipped, then lands on the target's centre.
    t.translate(target.center().x(), target.center().y());
    t.scale(scale, -scale);
    t.translate(-window.center().x(), -window.center().y());
    return t;
}

QPainterPath chainPath(const std::vector<Vertex> &v, bool closed)
{
    QPainterPath path;
    if (v.empty())
        return path;
    std::vector<Vertex> pts{v.front()};
    const size_t n = v.size();
    for (size_t i = 0; i + 1 < n; ++i)
        appendArcPoints(pts, v[i], v[i + 1], v[i].bulge, kStep);
    if (closed && n > 1)
        appendArcPoints(pts, v.back(), v.front(), v.back().bulge, kStep);
    path.moveTo(pts.front().x, pts.front().y);
    for (size_t i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i].x, pts[i].y);
    if (closed)
        path.closeSubpath();
    return path;
}

QPainterPath loopPath(const Loop &loop) { return chainPath(loop.vertices, true); }

QPainterPath regionPath(const Region &region)
{
    QPainterPath path = loopPath(region.outer);
    for (const Loop &h : region.holes)
        path.addPath(loopPath(h));
    // Odd-even fill leaves holes unfilled, whatever the direction of their loops.
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

QPainterPath entityPath(const Entity &e)
{
    if (e.kind == EntityKind::Text)
        return {};
    return chainPath(e.path(), e.closed || e.kind == EntityKind::Circle);
}

void render(QPainter &painter, const Drawing &drawing, const QTransform &transform, const RenderStyle &style)
{
    painter.save();
    // The painter's state comes back also when a progress report throws.
    struct Restore {
        QPainter &p;
        ~Restore() { p.restore(); }
    } restore{painter};
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(style.line);
    pen.setWidthF(style.lineWidth);
    // Cosmetic keeps lineWidth in device pixels.
    pen.setCosmetic(true);
    const double scale = std::sqrt(std::abs(transform.determinant()));
    // The 1e-9 floor keeps a drawing with no length from dividing by zero.
    const double total = style.progress ? std::max(drawnLength(drawing, transform), 1e-9) : 0;
    double drawn = 0;
    std::function<void()> done;
    if (style.progress)
        done = [&] { style.progress(std::min(1.0, drawn / total)); };
    for (const Entity &e : drawing.entities) {
        if (!style.selectionWindow.isNull() && !inside(style.selectionWindow, e.bounds()))
            continue;
        if (e.kind != EntityKind::Text) {
            // drawChain maps points itself, and this also clears the translate and rotate a
            // previous text left.
            painter.setTransform(QTransform());
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            drawChain(painter, transform, e.path(), e.closed || e.kind == EntityKind::Circle, drawn, done);
            continue;
        }
        // Texts upright in device coordinates, placed at their mapped point.
        const double px = e.height * scale;
        // Texts under one device pixel high are skipped.
        if (px < 1)
            continue;
        QFont font = painter.font();
        font.setPixelSize(std::max(1, int(std::lround(px))));
        const QFontMetricsF fm(font);
        const QPointF at = transform.map(QPointF(e.cx, e.cy));
        painter.setTransform(QTransform());
        painter.translate(at);
        // Negative because device y points down.
        painter.rotate(-e.rotation);
        painter.setFont(font);
        painter.setPen(style.text);
        const QStringList lines = e.text.split(QLatin1Char('\n'));
        // With px 10 and three lines: a step of 16 and a block 10 + 32 = 42 high.
        const double lineStep = px * 1.6, total = px + lineStep * (lines.size() - 1);
        // alignV 2 hangs the block below the point, 1 centres it, anything else puts its bottom at
        // the point (top −42 in that example).
        const double top = e.alignV == 2 ? 0 : e.alignV == 1 ? -total / 2 : -total; // of the first cap line
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const double w = fm.horizontalAdvance(lines[i]);
            // alignH 1 centres each line on the point, 2 ends it there, anything else starts it
            // there.
            const double x = e.alignH == 1 ? -w / 2 : e.alignH == 2 ? -w : 0;
            // Each baseline lies one cap height below its line's top.
            painter.drawText(QPointF(x, top + px + lineStep * i), lines[i]);
        }
    }
}

QImage renderImage(const Drawing &drawing, const QRectF &window, const QSize &size, const RenderStyle &style)
{
    QImage image(size, QImage::Format_RGB32);
    // The image's pixels start uninitialised, hence the white fill.
    image.fill(Qt::white);
    QPainter p(&image);
    render(p, drawing, fitTransform(window, QRectF(QPointF(0, 0), QSizeF(size))), style);
    return image;
}

} // namespace fx::dxf
