// Geometry the parts of the DXF library share: arcs of polylines, chains of
// vertices, grid cells and sizes of boxes.
#include "platform/dxf/internal.h"
#include "platform/dxf/section.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fx::dxf {

namespace detail {

// The message goes to UTF-8 and into DxfError; this never returns.
[[noreturn]] void fail(const QString &message) { throw DxfError(message.toUtf8().toStdString()); }

ArcGeometry arcOf(const Vertex &a, const Vertex &b, double bulge)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double c = std::hypot(dx, dy);
    // The centre lies this far from the chord's midpoint. With bulge 1, a half circle, the offset
    // is 0 and r below is c/2. Callers keep a zero bulge and a zero-length chord away, since both
    // would divide by zero here.
    const double offset = c / 2 * (1 - bulge * bulge) / (2 * bulge); // along the chord's left normal
    // (-dy, dx)/c is the chord's unit left normal, so a positive offset puts the centre left of
    // a→b.
    const double cx = (a.x + b.x) / 2 - dy / c * offset, cy = (a.y + b.y) / 2 + dx / c * offset;
    const double r = c / 2 * (1 + bulge * bulge) / (2 * std::abs(bulge));
    // The start angle points from the centre to a; the sweep is 4·atan(bulge), positive
    // counter-clockwise.
    return {cx, cy, r, std::atan2(a.y - cy, a.x - cx), includedAngle(bulge)};
}

Nearest nearestOnSegment(const Vertex &p, const Vertex &a, const Vertex &b, double bulge)
{
    // For a straight or zero-length piece, p is projected onto it with t clamped to [0, 1]; zero
    // length gives t = 0 and the distance to a.
    if (bulge == 0 || (a.x == b.x && a.y == b.y)) {
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
        return {std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)), t};
    }
    const ArcGeometry g = arcOf(a, b, bulge);
    // The angle from the start, taken the way the arc runs.
    double d = std::atan2(p.y - g.cy, p.x - g.cx) - g.a0;
    // fmod keeps the sign, so d lies in (-2π, 2π); it is then shifted to share the sweep's sign,
    // so t is never negative. With sweep π/2 and p a quarter turn clockwise of the start, d
    // becomes 3π/2, t is 3, and the nearer end is used.
    d = std::fmod(d, 2 * kPi);
    if (g.sweep > 0 && d < 0)
        d += 2 * kPi;
    if (g.sweep < 0 && d > 0)
        d -= 2 * kPi;
    const double t = d / g.sweep;
    if (t >= 0 && t <= 1)
        return {std::abs(std::hypot(p.x - g.cx, p.y - g.cy) - g.r), t};
    const double da = std::hypot(p.x - a.x, p.y - a.y), db = std::hypot(p.x - b.x, p.y - b.y);
    // Off the arc, the nearer end wins, and a tie goes to a (t = 0).
    return da <= db ? Nearest{da, 0} : Nearest{db, 1};
}

double distanceToOutline(const Vertex &p, const std::vector<Vertex> &v)
{
    double d = std::numeric_limits<double>::infinity();
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i)
        d = std::min(d, nearestOnSegment(p, v[i], v[(i + 1) % n], v[i].bulge).distance);
    return d;
}

// A point a little inside the outline, off its edges: near the middle of
// its longest straight edge, on the inner side. The first vertex when there
// is none (a circle).
Vertex pointInside(const Loop &loop)
{
    const std::vector<Vertex> &v = loop.vertices;
    const size_t n = v.size();
    // n stays as a mark for "no straight edge of positive length": arcs are skipped, and
    // zero-length edges never beat 0.
    size_t best = n;
    double longest = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vertex &p = v[i], &q = v[(i + 1) % n];
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        if (p.bulge == 0 && len > longest) {
            longest = len;
            best = i;
        }
    }
    if (best == n)
        return v.front();
    const Vertex &p = v[best], &q = v[(best + 1) % n];
    // The inner side is the left of a counter-clockwise outline.
    const double side = loop.signedArea() > 0 ? 1 : -1;
    // This is the left unit normal, flipped for a clockwise outline.
    const double nx = -(q.y - p.y) / longest * side, ny = (q.x - p.x) / longest * side;
    // The point is tried from a thousandth of the edge's length inward, dividing by 8 each time:
    // seven tries in all, down to about 4e-9 of it, each checked with contains.
    for (double d = longest * 1e-3; d > longest * 1e-9; d /= 8) {
        const Vertex at{(p.x + q.x) / 2 + nx * d, (p.y + q.y) / 2 + ny * d, 0};
        if (loop.contains(at.x, at.y))
            return at;
    }
    return v.front();
}

Vertex pointWithin(const Loop &loop)
{
    const Vertex p = pointInside(loop);
    // The point may be a vertex, which contains may refuse.
    if (loop.contains(p.x, p.y))
        return p;
    Loop l = loop;
    // The outline is made counter-clockwise and measured alone, and its centroid is used: for a
    // circle that is its centre.
    if (l.signedArea() < 0)
        l.reverse();
    const MassProperties m = massProperties(Region{std::move(l), {}});
    return {m.cx, m.cy, 0};
}

std::vector<Vertex> flattenedChain(const std::vector<Vertex> &chain)
{
    std::vector<Vertex> out;
    if (chain.empty())
        return out;
    // Each segment appends its inner arc points and its end, so the result starts at the first
    // vertex, ends at the last and carries no bulges.
    out.push_back({chain[0].x, chain[0].y, 0});
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        appendArcPoints(out, chain[i], chain[i + 1], chain[i].bulge, kPi / 36);
    return out;
}

// An outline as straight pieces: arcs in steps of at most 5°.
std::vector<Vertex> flattened(const Loop &loop)
{
    std::vector<Vertex> out;
    const size_t n = loop.vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const Vertex &p = loop.vertices[i];
        out.push_back({p.x, p.y, 0});
        if (p.bulge != 0)
            appendArcPoints(out, p, loop.vertices[(i + 1) % n], p.bulge, kPi / 36);
        if (p.bulge != 0 && !out.empty())
            out.pop_back(); // the next vertex comes as its own
    }
    return out;
}

namespace {

void extendBySegment(QRectF &box, bool &first, const Vertex &a, const Vertex &b, double bulge)
{
    auto add = [&](double x, double y) {
        // The first point makes a zero-size box, and later ones widen it; top is the smaller y.
        if (first) {
            box = QRectF(x, y, 0, 0);
            first = false;
            return;
        }
        box.setLeft(std::min(box.left(), x));
        box.setRight(std::max(box.right(), x));
        box.setTop(std::min(box.top(), y));
        box.setBottom(std::max(box.bottom(), y));
    };
    add(a.x, a.y);
    add(b.x, b.y);
    if (bulge == 0 || (a.x == b.x && a.y == b.y))
        return;
    const ArcGeometry g = arcOf(a, b, bulge);
    // The quadrant points the arc passes through.
    for (int q = -8; q <= 8; ++q) {
        const double ang = q * kPi / 2;
        const double t = (ang - g.a0) / g.sweep;
        if (t > 0 && t < 1)
            add(g.cx + g.r * std::cos(ang), g.cy + g.r * std::sin(ang));
    }
}

} // namespace

QRectF chainBounds(const std::vector<Vertex> &v, bool closed)
{
    QRectF box;
    bool first = true;
    // A lone vertex gives a zero-size box at it. With no vertices, first stays true and the
    // default QRectF is returned.
    if (v.size() == 1)
        extendBySegment(box, first, v[0], v[0], 0);
    const size_t n = v.size();
    // Open chains take segments i → i+1; closed ones with two or more vertices also take last →
    // first.
    for (size_t i = 0; i + 1 < n || (closed && i < n && n > 1); ++i)
        extendBySegment(box, first, v[i], v[(i + 1) % n], v[i].bulge);
    return box;
}

std::vector<Vertex> reversed(const std::vector<Vertex> &v)
{
    std::vector<Vertex> r(v.rbegin(), v.rend());
    for (size_t i = 0; i + 1 < r.size(); ++i)
        r[i].bulge = -r[i + 1].bulge;
    r.back().bulge = 0;
    return r;
}

void dropRepeats(std::vector<Vertex> &v, double tol)
{
    std::vector<Vertex> out;
    for (const Vertex &p : v)
        if (out.empty() || !near(out.back(), p, tol))
            out.push_back(p);
        else
            out.back().bulge = p.bulge;
    v = std::move(out);
}

double extent(const std::vector<Vertex> &v)
{
    // The chain must not be empty.
    double x0 = v.front().x, x1 = x0, y0 = v.front().y, y1 = y0;
    for (const Vertex &p : v) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return std::max(x1 - x0, y1 - y0);
}

double sideOf(const QRectF &b)
{
    const double s = std::max(b.width(), b.height());
    // NaN, infinite and negative sizes give 0.
    return std::isfinite(s) && s > 0 ? s : 0;
}

QRectF around(const QRectF &a, const QRectF &b)
{
    return QRectF(QPointF(std::min(a.left(), b.left()), std::min(a.top(), b.top())),
                  QPointF(std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())));
}

long long cellOf(double v, double cell)
{
    constexpr double kLimit = 1125899906842624.0; // 2^50
    // Cell k spans [(k-0.5)·cell, (k+0.5)·cell): with cell 1, 2.4 gives 2 and 2.5 gives 3.
    const double c = std::floor(v / cell + 0.5);
    // Every comparison with NaN is false, so NaN lands here; +∞ is clamped below.
    if (!(c > -kLimit)) // NaN included
        return -(1LL << 50);
    if (c > kLimit)
        return 1LL << 50;
    return (long long)c;
}

} // namespace detail

using namespace detail;

double pathLength(const std::vector<Vertex> &v, bool closed)
{
    double length = 0;
    const size_t n = v.size();
    // Closed chains include the last → first segment; fewer than two vertices give 0.
    for (size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
        const Vertex &p = v[i], &q = v[(i + 1) % n];
        const double c = std::hypot(q.x - p.x, q.y - p.y);
        // An arc's length: its chord over the sine of half its angle, times that angle.
        const double half = std::abs(2 * std::atan(p.bulge));
        length += half > 1e-12 ? c * half / std::sin(half) : c;
    }
    return length;
}

void appendArcPoints(std::vector<Vertex> &out, const Vertex &a, const Vertex &b, double bulge, double maxAngle)
{
    if (bulge == 0 || (a.x == b.x && a.y == b.y)) {
        out.push_back({b.x, b.y, 0});
        return;
    }
    const ArcGeometry g = arcOf(a, b, bulge);
    // Example: a half circle in 5° steps takes 36 steps, so it appends 35 inner points and then b
    // exactly; a is never appended.
    const int steps = std::max(1, int(std::ceil(std::abs(g.sweep) / maxAngle)));
    for (int s = 1; s < steps; ++s) {
        const double ang = g.a0 + g.sweep * s / steps;
        out.push_back({g.cx + g.r * std::cos(ang), g.cy + g.r * std::sin(ang), 0});
    }
    out.push_back({b.x, b.y, 0});
}

} // namespace fx::dxf
