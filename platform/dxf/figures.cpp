// What a figure of lines left open reaches, decided from what is drawn
// alone: the convex hull of its lines and the closed outlines they touch, a
// disc across each side of the hull along which nothing is drawn and across
// each free end and the other ends and corners of its lines, and the circle
// of each arc drawn (or of lines drawn bending along one). Where a line is
// missing is named by the free ends (of each, the nearest point the lines
// end or turn at, to which no drawn line runs from it) and by the stretches
// of the hull's sides along which nothing is drawn.
#include "platform/dxf/internal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace fx::dxf::detail {

Vertex leavingAt(const Vertex &a, const Vertex &b)
{
    const double t = std::atan2(b.y - a.y, b.x - a.x) - 2 * std::atan(a.bulge);
    return {std::cos(t), std::sin(t), 0};
}

Vertex arriving(const Vertex &a, const Vertex &b)
{
    const double t = std::atan2(b.y - a.y, b.x - a.x) + 2 * std::atan(a.bulge);
    return {std::cos(t), std::sin(t), 0};
}

namespace {

double cross(const Vertex &o, const Vertex &a, const Vertex &b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double segmentDistance(const Vertex &p, const Vertex &a, const Vertex &b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The convex hull of the points, counter-clockwise, points on its sides
// left out (Andrew's monotone chain).
std::vector<Vertex> convexHull(std::vector<Vertex> p)
{
    std::sort(p.begin(), p.end(), [](const Vertex &a, const Vertex &b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    p.erase(std::unique(p.begin(), p.end(), [](const Vertex &a, const Vertex &b) { return a.x == b.x && a.y == b.y; }), p.end());
    if (p.size() < 3)
        return p;
    std::vector<Vertex> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    h.resize(k - 1);
    for (Vertex &v : h)
        v.bulge = 0;
    return h;
}

// The circle through three points; none where they lie on a line.
std::optional<OpenFigure::Disc> circleThrough(const Vertex &p, const Vertex &q, const Vertex &r)
{
    const double d = 2 * (p.x * (q.y - r.y) + q.x * (r.y - p.y) + r.x * (p.y - q.y));
    if (d == 0 || !std::isfinite(d))
        return std::nullopt;
    const double p2 = p.x * p.x + p.y * p.y, q2 = q.x * q.x + q.y * q.y, r2 = r.x * r.x + r.y * r.y;
    const double cx = (p2 * (q.y - r.y) + q2 * (r.y - p.y) + r2 * (p.y - q.y)) / d;
    const double cy = (p2 * (r.x - q.x) + q2 * (p.x - r.x) + r2 * (q.x - p.x)) / d;
    return OpenFigure::Disc{cx, cy, std::hypot(p.x - cx, p.y - cy)};
}

// How a line turns at vertex i (from the piece before it to the piece
// after), radians, left positive; none where either piece is an arc.
std::optional<double> turnAt(const std::vector<Vertex> &v, size_t i)
{
    if (i == 0 || i + 1 >= v.size() || v[i - 1].bulge != 0 || v[i].bulge != 0)
        return std::nullopt;
    const double ax = v[i].x - v[i - 1].x, ay = v[i].y - v[i - 1].y, bx = v[i + 1].x - v[i].x, by = v[i + 1].y - v[i].y;
    if ((ax == 0 && ay == 0) || (bx == 0 && by == 0))
        return std::nullopt;
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

// Whether the straight pieces around vertex i bend along one circle, as an
// arc drawn as short lines does: a turn the same way as the next one, each
// by at most 30°, the pieces alike in length.
bool bendsAlongACircle(const std::vector<Vertex> &v, size_t i)
{
    const std::optional<double> a = turnAt(v, i), b = turnAt(v, i + 1);
    if (!a || !b || *a * *b <= 0 || std::abs(*a) > kPi / 6 || std::abs(*b) > kPi / 6)
        return false;
    const double l0 = std::hypot(v[i].x - v[i - 1].x, v[i].y - v[i - 1].y), l1 = std::hypot(v[i + 1].x - v[i].x, v[i + 1].y - v[i].y),
                 l2 = std::hypot(v[i + 2].x - v[i + 1].x, v[i + 2].y - v[i + 1].y);
    const double lo = std::min({l0, l1, l2}), hi = std::max({l0, l1, l2});
    return hi <= 2 * lo;
}

// The circle a line runs along as it arrives at its end (last) or leaves
// its start: that of its arc there, or of short straight lines bending
// along one.
std::optional<OpenFigure::Disc> circleAtEnd(const std::vector<Vertex> &v, bool last)
{
    const size_t n = v.size();
    if (n < 2)
        return std::nullopt;
    const Vertex &a = last ? v[n - 2] : v[0], &b = last ? v[n - 1] : v[1];
    if (a.bulge != 0) {
        const ArcGeometry g = arcOf(a, b, a.bulge);
        return OpenFigure::Disc{g.cx, g.cy, g.r};
    }
    if (n < 4)
        return std::nullopt;
    const size_t i = last ? n - 3 : 1; // three pieces bending along one circle at that end
    if (!bendsAlongACircle(v, i))
        return std::nullopt;
    return circleThrough(v[i - 1], v[i], v[i + 1]);
}


// The first line ending at e (its index, and whether e is its last end);
// none where no line ends there.
std::optional<std::pair<size_t, bool>> lineEndingAt(const std::vector<const std::vector<Vertex> *> &lines, const Vertex &e, double tolerance)
{
    for (size_t l = 0; l < lines.size(); ++l) {
        const std::vector<Vertex> &v = *lines[l];
        if (v.size() < 2)
            continue;
        if (near(v.back(), e, tolerance))
            return std::pair{l, true};
        if (near(v.front(), e, tolerance))
            return std::pair{l, false};
    }
    return std::nullopt;
}

// The way a line arrives at its end e (leaving it outward), and whether
// its end piece there is straight; none where no line ends at e.
std::optional<std::pair<Vertex, bool>> wayAtEnd(const std::vector<const std::vector<Vertex> *> &lines, const Vertex &e, double tolerance)
{
    const auto end = lineEndingAt(lines, e, tolerance);
    if (!end)
        return std::nullopt;
    const std::vector<Vertex> &v = *lines[end->first];
    if (end->second)
        return std::pair{arriving(v[v.size() - 2], v.back()), v[v.size() - 2].bulge == 0};
    const Vertex l = leavingAt(v[0], v[1]);
    return std::pair{Vertex{-l.x, -l.y, 0}, v[0].bulge == 0};
}

// Whether two ends face each other along the straight way between them,
// each line arriving along it within the angle whose cosine is given.
bool faceAlongOneWay(const Vertex &p, const Vertex &pWay, const Vertex &q, const Vertex &qWay, double cosine)
{
    const double dx = q.x - p.x, dy = q.y - p.y, d = std::hypot(dx, dy);
    return d > 0 && (pWay.x * dx + pWay.y * dy) >= cosine * d && -(qWay.x * dx + qWay.y * dy) >= cosine * d;
}

// Whether a point lies on a circle, within the rounding of its radius.
bool onCircle(const Vertex &p, const OpenFigure::Disc &c, double tolerance)
{
    return std::abs(std::hypot(p.x - c.cx, p.y - c.cy) - c.r) <= std::max(16 * tolerance, c.r * 2e-3);
}

bool sameCircle(const ArcGeometry &g, const OpenFigure::Disc &c, double tolerance)
{
    const double reach = std::max(16 * tolerance, c.r * 2e-3);
    return std::abs(g.cx - c.cx) <= reach && std::abs(g.cy - c.cy) <= reach && std::abs(g.r - c.r) <= reach;
}

} // namespace

PieceGrid::PieceGrid(const std::vector<std::vector<Vertex>> &polylines, double tolerance)
{
    double length = 0;
    for (const std::vector<Vertex> &p : polylines)
        for (size_t i = 0; i + 1 < p.size(); ++i) {
            m_pieces.push_back({p[i], p[i + 1]});
            length += std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
        }
    m_cell = std::max(4 * tolerance, m_pieces.empty() ? 1.0 : length / double(m_pieces.size()));
    for (size_t k = 0; k < m_pieces.size(); ++k)
        cellsAlong(m_pieces[k].first, m_pieces[k].second, 0, m_cell, [&](const Cell &c) {
            m_cells[c].push_back(k);
            return true;
        });
}

bool PieceGrid::near(const Vertex &p, double d) const
{
    const long long x0 = cellOf(p.x - d, m_cell), x1 = cellOf(p.x + d, m_cell);
    const long long y0 = cellOf(p.y - d, m_cell), y1 = cellOf(p.y + d, m_cell);
    if (x1 - x0 > 8 || y1 - y0 > 8) { // wider than the cells: every piece
        for (const auto &[a, b] : m_pieces)
            if (segmentDistance(p, a, b) <= d)
                return true;
        return false;
    }
    for (long long cx = x0; cx <= x1; ++cx)
        for (long long cy = y0; cy <= y1; ++cy)
            if (const auto it = m_cells.find({cx, cy}); it != m_cells.end())
                for (size_t k : it->second)
                    if (segmentDistance(p, m_pieces[k].first, m_pieces[k].second) <= d)
                        return true;
    return false;
}

bool PieceGrid::drawnAlong(const Vertex &p, const Vertex &q, double tolerance) const
{
    const double d = std::max(4 * tolerance, std::hypot(q.x - p.x, q.y - p.y) * 1e-3);
    for (const double t : {0.25, 0.5, 0.75})
        if (!near({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, 0}, d))
            return false;
    return true;
}

std::vector<std::pair<double, double>> PieceGrid::covered(const Vertex &p, const Vertex &q, double d) const
{
    const double len = std::hypot(q.x - p.x, q.y - p.y);
    std::vector<std::pair<double, double>> spans;
    if (!(len > 0))
        return spans;
    const double ux = (q.x - p.x) / len, uy = (q.y - p.y) / len;
    std::set<size_t> seen;
    cellsAlong(p, q, d, m_cell, [&](const Cell &c) {
        if (const auto it = m_cells.find(c); it != m_cells.end())
            for (size_t k : it->second) {
                if (!seen.insert(k).second)
                    continue;
                const auto &[a, b] = m_pieces[k];
                const double da = std::abs((a.x - p.x) * uy - (a.y - p.y) * ux), db = std::abs((b.x - p.x) * uy - (b.y - p.y) * ux);
                if (da > d || db > d)
                    continue;
                double ta = ((a.x - p.x) * ux + (a.y - p.y) * uy) / len, tb = ((b.x - p.x) * ux + (b.y - p.y) * uy) / len;
                if (ta > tb)
                    std::swap(ta, tb);
                ta = std::max(ta, 0.0);
                tb = std::min(tb, 1.0);
                if (ta < tb)
                    spans.push_back({ta, tb});
            }
        return true;
    });
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<double, double>> merged;
    for (const auto &s : spans)
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    return merged;
}

std::optional<size_t> LoopSides::crossedBy(const Vertex &p, const Vertex &q) const
{
    // The sides crossing the way or passing within tolerance of it (a way
    // drawn to one of an outline's corners meets it there, whatever the
    // last bits of its end), the one met first.
    std::optional<size_t> first;
    double nearest = std::numeric_limits<double>::infinity();
    const double ex = q.x - p.x, ey = q.y - p.y, len2 = ex * ex + ey * ey;
    // Only the part of the way over the sides' box is looked along: a way
    // running far beyond the drawing (a line out to 10³⁰⁸) would pass
    // over more cells than can be counted.
    double t0 = 0, t1 = 1;
    const double lo = m_tolerance;
    for (const auto &[d, from, a, b] : {std::tuple{ex, p.x, m_x0 - lo, m_x1 + lo}, std::tuple{ey, p.y, m_y0 - lo, m_y1 + lo}}) {
        if (d == 0) {
            if (from < a || from > b)
                return std::nullopt;
            continue;
        }
        double ta = (a - from) / d, tb = (b - from) / d;
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (m_sides.empty() || !(t0 <= t1))
        return std::nullopt;
    const Vertex cp{p.x + ex * t0, p.y + ey * t0, 0}, cq{p.x + ex * t1, p.y + ey * t1, 0};
    cellsAlong(t0 == 0 ? p : cp, t1 == 1 ? q : cq, m_tolerance, m_cell, [&](const Cell &c) {
        const auto it = m_cells.find(c);
        if (it == m_cells.end())
            return true;
        for (size_t k : it->second) {
            const Side &s = m_sides[k];
            const double fx = s.b.x - s.a.x, fy = s.b.y - s.a.y, den = ex * fy - ey * fx;
            double t = std::numeric_limits<double>::infinity();
            if (den != 0) {
                const double tc = ((s.a.x - p.x) * fy - (s.a.y - p.y) * fx) / den, u = ((s.a.x - p.x) * ey - (s.a.y - p.y) * ex) / den;
                if (tc >= 0 && tc <= 1 && u >= 0 && u <= 1)
                    t = tc;
            }
            if (!std::isfinite(t) && len2 > 0) // passing within tolerance: where the side's ends or the way's end come close
                for (const Vertex &v : {s.a, s.b})
                    if (const double tv = std::clamp(((v.x - p.x) * ex + (v.y - p.y) * ey) / len2, 0.0, 1.0);
                        std::hypot(p.x + ex * tv - v.x, p.y + ey * tv - v.y) <= m_tolerance)
                        t = std::min(t, tv);
            if (!std::isfinite(t) && segmentDistance(q, s.a, s.b) <= m_tolerance)
                t = 1;
            if (t < nearest) {
                nearest = t;
                first = s.loop;
            }
        }
        return true;
    });
    return first;
}

LoopSides::LoopSides(const std::vector<Loop> &loops, size_t first, double tolerance) : m_loops(loops), m_tolerance(tolerance)
{
    double length = 0;
    std::vector<Vertex> pts;
    for (size_t l = first; l < loops.size(); ++l) {
        const std::vector<Vertex> &v = loops[l].vertices;
        for (size_t i = 0; i < v.size(); ++i) {
            pts.assign(1, {v[i].x, v[i].y, 0});
            appendArcPoints(pts, v[i], v[(i + 1) % v.size()], v[i].bulge, kPi / 36);
            double margin = 0;
            if (v[i].bulge != 0) {
                const ArcGeometry g = arcOf(v[i], v[(i + 1) % v.size()], v[i].bulge);
                margin = g.r * (1 - std::cos(std::abs(g.sweep) / double(pts.size() - 1) / 2));
            }
            for (size_t k = 0; k + 1 < pts.size(); ++k) {
                m_sides.push_back({pts[k], pts[k + 1], l, i, k == 0, k + 2 == pts.size(), margin});
                length += std::hypot(pts[k + 1].x - pts[k].x, pts[k + 1].y - pts[k].y);
            }
        }
    }
    m_cell = std::max(4 * tolerance, m_sides.empty() ? 1.0 : length / double(m_sides.size()));
    for (size_t k = 0; k < m_sides.size(); ++k) {
        const Side &s = m_sides[k];
        const double m = tolerance + s.margin;
        m_x0 = std::min(k ? m_x0 : s.a.x, std::min(s.a.x, s.b.x) - m);
        m_y0 = std::min(k ? m_y0 : s.a.y, std::min(s.a.y, s.b.y) - m);
        m_x1 = std::max(k ? m_x1 : s.a.x, std::max(s.a.x, s.b.x) + m);
        m_y1 = std::max(k ? m_y1 : s.a.y, std::max(s.a.y, s.b.y) + m);
    }
    for (size_t k = 0; k < m_sides.size(); ++k)
        cellsAlong(m_sides[k].a, m_sides[k].b, tolerance + m_sides[k].margin, m_cell, [&](const Cell &c) {
            m_cells[c].push_back(k);
            return true;
        });
}

void LoopSides::touching(const Vertex &at, const std::function<void(size_t, bool)> &f) const
{
    const auto it = m_cells.find({cellOf(at.x, m_cell), cellOf(at.y, m_cell)});
    if (it == m_cells.end())
        return;
    std::map<size_t, bool> found; // outline → at a corner of it
    for (size_t k : it->second) {
        const Side &s = m_sides[k];
        if (segmentDistance(at, s.a, s.b) > m_tolerance + s.margin)
            continue;
        if (s.margin > 0) { // on the arc itself
            const std::vector<Vertex> &v = m_loops[s.loop].vertices;
            const Vertex &a = v[s.segment], &b = v[(s.segment + 1) % v.size()];
            if (nearestOnSegment(at, a, b, a.bulge).distance > m_tolerance)
                continue;
        }
        const bool corner = (s.aCorner && near(at, s.a, m_tolerance)) || (s.bCorner && near(at, s.b, m_tolerance));
        found[s.loop] = found[s.loop] || corner;
    }
    for (const auto &[loop, corner] : found)
        f(loop, corner);
}

OpenFigure describeFigure(const FigureLines &in, double tolerance)
{
    OpenFigure figure;
    figure.outlines = int(in.touched.size());
    // The outlines its lines only leave: no set of lines meeting one
    // another with an end in the air that leaves one leaves another
    // outline too (a leader, a landing, extension lines, a centre line
    // drawn from or across a profile whole, and the frames sharing its
    // corners; not a hatch's stroke from a chamber to the rest of a profile
    // drawn open), and no line of them with an end in the air lies within
    // one; and the frames of dimensions closed beside others (their
    // arrowheads lie within).
    auto endsInTheAir = [&](const std::vector<Vertex> &v) {
        return std::any_of(in.freeEnds.begin(), in.freeEnds.end(),
                           [&](const Vertex &e) { return near(e, v.front(), tolerance) || near(e, v.back(), tolerance); });
    };
    std::map<size_t, std::set<size_t>> clustersLeft; // by set of lines with an end in the air
    std::set<size_t> inTheAir;
    for (size_t l = 0; l < in.lines.size() && l < in.lineGroup.size(); ++l)
        if (endsInTheAir(*in.lines[l]))
            inTheAir.insert(in.lineGroup[l]);
    // A closed arrowhead at a leader's tip (a triangle) is of the leader,
    // not another outline it leaves.
    auto triangle = [&](size_t t) { return t < in.arrowheads.size() && in.arrowheads[t] && in.touched[t]->vertices.size() == 3; };
    for (size_t l = 0; l < in.lines.size() && l < in.leaves.size() && l < in.lineGroup.size(); ++l)
        if (inTheAir.count(in.lineGroup[l]))
            for (size_t t : in.leaves[l])
                if (t < in.cluster.size() && !triangle(t))
                    clustersLeft[in.lineGroup[l]].insert(in.cluster[t]);
    std::set<size_t> shared; // clusters such a set of lines leaves with others
    for (const auto &[group, clusters] : clustersLeft)
        if (clusters.size() > 1)
            shared.insert(clusters.begin(), clusters.end());
    // Nor an outline lying in the hull of a set of lines with an end in the
    // air, the lines touching it left out (a chamber the rest of a profile
    // drawn open surrounds, a hatch's stroke running from one to the other
    // or a centre line across it; not a closed arrowhead at the foot of
    // its leader).
    std::set<size_t> surrounded; // outlines touched (indexes)
    for (size_t t = 0; t < in.touched.size(); ++t) {
        if (t >= in.cluster.size() || shared.count(in.cluster[t]))
            continue;
        const Loop &loop = *in.touched[t];
        std::map<size_t, std::vector<Vertex>> pointsOf; // by set of lines leaving it
        for (size_t l = 0; l < in.lines.size() && l < in.lineGroup.size(); ++l) {
            const std::vector<Vertex> &v = *in.lines[l];
            if (!inTheAir.count(in.lineGroup[l]) || distanceToOutline(v.front(), loop.vertices) <= tolerance ||
                distanceToOutline(v.back(), loop.vertices) <= tolerance)
                continue;
            const std::vector<Vertex> pts = flattenedChain(v);
            pointsOf[in.lineGroup[l]].insert(pointsOf[in.lineGroup[l]].end(), pts.begin(), pts.end());
        }
        const Vertex p = pointWithin(loop);
        for (const auto &[group, pts] : pointsOf) {
            const std::vector<Vertex> h = convexHull(pts);
            bool inside = h.size() >= 3;
            for (size_t i = 0; i < h.size() && inside; ++i)
                inside = cross(h[i], h[(i + 1) % h.size()], p) > 0;
            if (inside)
                surrounded.insert(t);
        }
    }
    // Everything drawn as straight pieces: the lines (arcs in steps of 5°)
    // and the outlines touched or run beside, closed.
    std::vector<std::vector<Vertex>> drawn;
    for (const std::vector<Vertex> *line : in.lines)
        drawn.push_back(flattenedChain(*line));
    std::vector<const Loop *> outlines = in.touched;
    outlines.insert(outlines.end(), in.beside.begin(), in.beside.end());
    for (const Loop *loop : outlines) {
        std::vector<Vertex> pts = flattened(*loop);
        if (!pts.empty())
            pts.push_back(pts.front());
        drawn.push_back(std::move(pts));
    }
    const PieceGrid grid(drawn, tolerance);
    // Of each set of lines meeting one another: its straight pieces,
    // whether one is bent, whether it leaves an outline. Two straight
    // pieces or fewer leaving one is a leader or a landing.
    struct GroupShape {
        size_t pieces = 0;
        bool bent = false, leaves = false;
        bool moreThanALeader() const { return bent || pieces > 2; }
    };
    auto groupOf = [&](size_t l) { return l < in.lineGroup.size() ? in.lineGroup[l] : l; };
    std::map<size_t, GroupShape> groupShape;
    for (size_t l = 0; l < in.lines.size(); ++l) {
        GroupShape &shape = groupShape[groupOf(l)];
        const std::vector<Vertex> &v = *in.lines[l];
        shape.pieces += v.size() - 1;
        shape.bent = shape.bent || std::any_of(v.begin(), v.end() - 1, [](const Vertex &p) { return p.bulge != 0; });
        shape.leaves = shape.leaves || (l < in.leaves.size() && !in.leaves[l].empty());
    }
    // Two straight lines ending in the air face to face along one straight
    // way, nothing drawn along it between them: a line with a gap cut in it
    // (a profile's side whose rest runs into a frame).
    bool broken = false;
    if (in.freeEnds.size() <= 64) {
        struct Way {
            Vertex at, way;
        };
        std::vector<Way> ways;
        for (const Vertex &e : in.freeEnds)
            if (const auto way = wayAtEnd(in.lines, e, tolerance); way && way->second)
                ways.push_back({e, way->first});
        const double cosine = std::cos(kPi / 180);
        auto faceAcrossAGap = [&](const Way &a, const Way &b) {
            return std::hypot(b.at.x - a.at.x, b.at.y - a.at.y) > 4 * tolerance && faceAlongOneWay(a.at, a.way, b.at, b.way, cosine) &&
                !grid.drawnAlong(a.at, b.at, tolerance);
        };
        for (size_t i = 0; i < ways.size() && !broken; ++i)
            for (size_t j = i + 1; j < ways.size() && !broken; ++j)
                broken = faceAcrossAGap(ways[i], ways[j]);
        // Or the end of a set of lines leaving an outline, more than a
        // leader or an extension line (three straight pieces or more, or a
        // bent one), facing the end of that outline's straight side along
        // its way across a gap no longer than the longer of the two: the
        // rest of that line closed into the outline by other lines (a
        // hatch's stroke from the end of a channel's inner side cut, the
        // rest of the channel leaving the stroke's foot). Not a frame
        // hanging from a corner, its end far off the side it faces.
        long long budget = 1'000'000; // ends and corners compared
        for (size_t t = 0; t < in.touched.size() && !broken; ++t) {
            std::vector<std::pair<Way, double>> from; // the free ends of such sets leaving it, and their end pieces' length
            for (const Way &w : ways) {
                const auto end = lineEndingAt(in.lines, w.at, tolerance);
                if (!end || !groupShape[groupOf(end->first)].moreThanALeader())
                    continue;
                bool leaves = false;
                for (size_t l = 0; l < in.lines.size() && l < in.leaves.size() && !leaves; ++l)
                    leaves = groupOf(l) == groupOf(end->first) && std::find(in.leaves[l].begin(), in.leaves[l].end(), t) != in.leaves[l].end();
                const std::vector<Vertex> &v = *in.lines[end->first];
                const Vertex &a = end->second ? v[v.size() - 2] : v[0], &b = end->second ? v.back() : v[1];
                if (leaves)
                    from.push_back({w, std::hypot(b.x - a.x, b.y - a.y)});
            }
            const std::vector<Vertex> &v = in.touched[t]->vertices;
            const size_t n = v.size();
            for (size_t k = 0; k < n && !broken && !from.empty() && (budget -= from.size()) >= 0; ++k) {
                const Vertex &before = v[(k + n - 1) % n], &after = v[(k + 1) % n];
                for (const auto &[far, straight] : {std::pair{before, before.bulge == 0}, std::pair{after, v[k].bulge == 0}}) {
                    const double len = std::hypot(v[k].x - far.x, v[k].y - far.y);
                    if (!straight || !(len > 0))
                        continue;
                    const Way side{v[k], {(v[k].x - far.x) / len, (v[k].y - far.y) / len, 0}};
                    for (size_t i = 0; i < from.size() && !broken; ++i) {
                        const Way &end = from[i].first;
                        broken = std::hypot(v[k].x - end.at.x, v[k].y - end.at.y) <= std::max(from[i].second, len) && faceAcrossAGap(end, side);
                    }
                }
            }
        }
    }
    // A line cut: no outline here is one its lines only leave.
    for (size_t t = 0; t < in.touched.size() && !broken; ++t) {
        const Loop *loop = in.touched[t];
        if (t < in.frames.size() && in.frames[t]) {
            figure.left.push_back(*loop);
            continue;
        }
        if ((t < in.cluster.size() && shared.count(in.cluster[t])) || surrounded.count(t))
            continue;
        // Nor one other lines run beside a wall apart (its outer wall drawn open).
        if (std::find(in.beside.begin(), in.beside.end(), loop) != in.beside.end())
            continue;
        // Nor any where a hatch's stroke hangs in the air from the lines:
        // the line it ran to is missing.
        if (in.hanging)
            continue;
        // Nor one a hatch's stroke runs to from the lines (the chamber of a
        // profile drawn open, hatched).
        if (t < in.struck.size() && in.struck[t])
            continue;
        auto within = [&](const std::vector<Vertex> &v) {
            bool inside = false;
            auto at = [&](const Vertex &p) {
                const bool on = distanceToOutline(p, loop->vertices) <= tolerance;
                inside = inside || (!on && loop->contains(p.x, p.y));
                return on || loop->contains(p.x, p.y);
            };
            for (size_t i = 0; i < v.size(); ++i) {
                if (!at(v[i]))
                    return false;
                if (i + 1 < v.size()) {
                    Vertex mid{(v[i].x + v[i + 1].x) / 2, (v[i].y + v[i + 1].y) / 2, 0};
                    if (v[i].bulge != 0) {
                        const ArcGeometry g = arcOf(v[i], v[i + 1], v[i].bulge);
                        mid = {g.cx + g.r * std::cos(g.a0 + g.sweep / 2), g.cy + g.r * std::sin(g.a0 + g.sweep / 2), 0};
                    }
                    if (!at(mid))
                        return false;
                }
            }
            return inside;
        };
        // A line with an end in the air (the rest of a piece cut): one
        // ending on outlines at both ends (a hatch's stroke between a
        // profile's outlines) leaves nothing open.
        if (!std::any_of(in.lines.begin(), in.lines.end(), [&](const std::vector<Vertex> *line) { return endsInTheAir(*line) && within(*line); }))
            figure.left.push_back(*loop);
    }
    std::vector<Vertex> points;
    for (const std::vector<Vertex> &p : drawn)
        points.insert(points.end(), p.begin(), p.end());
    QRectF box = points.empty() ? QRectF() : QRectF(points.front().x, points.front().y, 0, 0);
    for (const Vertex &p : points)
        box = around(box, QRectF(p.x, p.y, 0, 0));
    const double size = sideOf(box);
    // Each free end carried on the way its line arrives there, as far as
    // the nearest other free end (but the other end of its own straight
    // line) lies from it: the pieces missing between free ends run on from
    // them before they turn (a tube without a side and a corner, the
    // obround without a side and an end arc). Not the end of a leader or a
    // landing (lines meeting one another, two straight pieces or fewer in
    // all, leaving an outline); not among more than 64 free ends (a field
    // of strokes is no profile).
    if (in.freeEnds.size() <= 64) { // a profile's pieces, not a field of strokes
        std::vector<Vertex> carried;
        const size_t shown = in.freeEnds.size();
        for (size_t i = 0; i < shown; ++i) {
            const Vertex &p = in.freeEnds[i];
            const auto end = lineEndingAt(in.lines, p, tolerance);
            if (!end)
                continue;
            const GroupShape &shape = groupShape[groupOf(end->first)];
            if (!shape.moreThanALeader() && shape.leaves)
                continue;
            const bool last = end->second;
            const std::vector<Vertex> &v = *in.lines[end->first];
            const bool straight = v.size() == 2 && v[0].bulge == 0;
            double nearest = std::numeric_limits<double>::infinity();
            for (size_t j = 0; j < shown; ++j)
                if (j != i && !(straight && near(in.freeEnds[j], last ? v.front() : v.back(), tolerance)))
                    nearest = std::min(nearest, std::hypot(in.freeEnds[j].x - p.x, in.freeEnds[j].y - p.y));
            if (!std::isfinite(nearest) || !(nearest > 4 * tolerance))
                continue;
            {
                const Vertex leaving = leavingAt(v[0], v[1]);
                const Vertex way = last ? arriving(v[v.size() - 2], v.back()) : Vertex{-leaving.x, -leaving.y, 0};
                carried.push_back({p.x + way.x * nearest, p.y + way.y * nearest, 0});
            }
        }
        points.insert(points.end(), carried.begin(), carried.end());
    }
    figure.hull = convexHull(points);

    // A disc across each side of the hull along which nothing is drawn: a
    // missing piece bent out beyond the hull runs within it.
    std::set<std::tuple<long long, long long, long long>> seen;
    auto addDisc = [&](const OpenFigure::Disc &d) {
        if (!(d.r > tolerance) || !std::isfinite(d.r))
            return;
        if (seen.insert({cellOf(d.cx, 16 * tolerance), cellOf(d.cy, 16 * tolerance), cellOf(d.r, 16 * tolerance)}).second)
            figure.discs.push_back(d);
    };
    const size_t h = figure.hull.size();
    for (size_t i = 0; h >= 2 && i < (h == 2 ? 1 : h); ++i) {
        const Vertex &p = figure.hull[i], &q = figure.hull[(i + 1) % h];
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        if (len > 4 * tolerance && !grid.drawnAlong(p, q, tolerance))
            addDisc({(p.x + q.x) / 2, (p.y + q.y) / 2, len / 2});
    }
    std::vector<OpenFigure::Disc> arcCircles;
    // The circle of each arc drawn and of short straight lines bending
    // along one, turning by 45° or more and no larger than a few times the
    // figure (an arc drawn nearly straight, an arched face's, is no part of
    // a round profile left open), and not centred on a closed outline (an
    // angular dimension's arc round a profile).
    for (const std::vector<Vertex> *line : in.lines) {
        const std::vector<Vertex> &v = *line;
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            if (v[i].bulge != 0) {
                const ArcGeometry g = arcOf(v[i], v[i + 1], v[i].bulge);
                if (g.r <= 4 * size && std::abs(g.sweep) >= kPi / 4 && !(in.onOutline && in.onOutline({g.cx, g.cy, 0}))) {
                    addDisc({g.cx, g.cy, g.r});
                    arcCircles.push_back({g.cx, g.cy, g.r});
                }
            } else if (i >= 1 && i + 2 < v.size() && bendsAlongACircle(v, i)) {
                // A run of such lines: the circle through its first, middle and last corner.
                size_t end = i;
                while (end + 3 < v.size() && bendsAlongACircle(v, end + 1))
                    ++end;
                double turned = 0;
                for (size_t k = i; k <= end + 1; ++k)
                    turned += std::abs(turnAt(v, k).value_or(0));
                if (const std::optional<OpenFigure::Disc> c = circleThrough(v[i - 1], v[(i + end + 2) / 2], v[end + 2]);
                    c && c->r <= 4 * size && turned >= kPi / 4 && !(in.onOutline && in.onOutline({c->cx, c->cy, 0}))) {
                    addDisc(*c);
                    arcCircles.push_back(*c);
                }
                i = end + 1;
            }
        }
    }

    // Where a line may be missing: of each free end, the nearest corner
    // that no drawn line runs to from it; of each side of the hull, the
    // longest stretch along which nothing is drawn.
    figure.open = !in.freeEnds.empty();
    // A point of its lines off their ends (the middle of the first piece:
    // off the outlines a line leaves), else a point within the first
    // outline it is made of.
    if (!in.lines.empty() && in.lines.front()->size() >= 2) {
        const std::vector<Vertex> &v = *in.lines.front();
        figure.at = {(v[0].x + v[1].x) / 2, (v[0].y + v[1].y) / 2, 0};
        if (v[0].bulge != 0) {
            const ArcGeometry g = arcOf(v[0], v[1], v[0].bulge);
            figure.at = {g.cx + g.r * std::cos(g.a0 + g.sweep / 2), g.cy + g.r * std::sin(g.a0 + g.sweep / 2), 0};
        }
    } else if (!in.touched.empty() && !in.touched.front()->vertices.empty()) {
        figure.at = pointWithin(*in.touched.front());
    }
    figure.at.bulge = 0;
    // Where both ends lie on one circle the lines run along, the middle of
    // the way round it that is not drawn; else the middle of the straight.
    auto openingBetween = [&](const Vertex &p, const Vertex &q, const std::optional<OpenFigure::Disc> &c) {
        ClosedGap g{(p.x + q.x) / 2, (p.y + q.y) / 2, std::hypot(q.x - p.x, q.y - p.y)};
        if (!c || !onCircle(p, *c, tolerance) || !onCircle(q, *c, tolerance))
            return g;
        const double ap = std::atan2(p.y - c->cy, p.x - c->cx), aq = std::atan2(q.y - c->cy, q.x - c->cx);
        const double mid = ap + std::remainder(aq - ap, 2 * kPi) / 2;
        const double d = std::max(4 * tolerance, c->r * 1e-2);
        for (const double m : {mid, mid + kPi}) {
            const Vertex at{c->cx + c->r * std::cos(m), c->cy + c->r * std::sin(m), 0};
            if (!grid.near(at, d)) {
                g.x = at.x;
                g.y = at.y;
                break;
            }
        }
        return g;
    };
    // The corners of every line but the one a free end is on, and of the
    // outlines touched.
    std::vector<std::pair<Vertex, size_t>> corners; // with the line (lines.size() for an outline)
    for (size_t l = 0; l < in.lines.size(); ++l)
        for (const Vertex &v : *in.lines[l])
            corners.push_back({{v.x, v.y, 0}, l});
    for (const Loop *loop : in.touched)
        for (const Vertex &v : loop->vertices)
            corners.push_back({{v.x, v.y, 0}, in.lines.size()});
    if (in.freeEnds.size() * corners.size() > 4'000'000) { // too many to pair: the ends of the lines alone
        corners.clear();
        for (size_t l = 0; l < in.lines.size(); ++l) {
            corners.push_back({{in.lines[l]->front().x, in.lines[l]->front().y, 0}, l});
            corners.push_back({{in.lines[l]->back().x, in.lines[l]->back().y, 0}, l});
        }
    }
    std::vector<std::pair<double, size_t>> byDistance;
    // Too many to pair (a field of strokes): the hull's sides alone.
    const size_t paired = in.freeEnds.size() * corners.size() > 4'000'000 ? 0 : in.freeEnds.size();
    for (size_t f = 0; f < paired; ++f) {
        const Vertex &p = in.freeEnds[f];
        // The line the end is on, oriented from it, and the corners of it
        // the end's own line reaches running on nearly straight or along
        // its circle: no piece is missing between those.
        size_t own = in.lines.size();
        std::vector<Vertex> w;
        for (size_t l = 0; l < in.lines.size() && own == in.lines.size(); ++l) {
            if (near(in.lines[l]->front(), p, tolerance)) {
                own = l;
                w = *in.lines[l];
            } else if (near(in.lines[l]->back(), p, tolerance)) {
                own = l;
                w = reversed(*in.lines[l]);
            }
        }
        const std::optional<OpenFigure::Disc> circle = own < in.lines.size() ? circleAtEnd(w, false) : std::nullopt;
        std::vector<Vertex> reached;
        if (own < in.lines.size()) {
            bool along = circle.has_value();
            double turning = 0;
            for (size_t k = 1; k < w.size(); ++k) {
                if (along) {
                    const bool arcOfIt = w[k - 1].bulge != 0 ? sameCircle(arcOf(w[k - 1], w[k], w[k - 1].bulge), *circle, tolerance)
                                                              : onCircle(w[k], *circle, tolerance) && onCircle(w[k - 1], *circle, tolerance);
                    if (arcOfIt) {
                        if (k + 1 < w.size())
                            reached.push_back(w[k]);
                        continue;
                    }
                    along = false;
                    if (!reached.empty())
                        reached.pop_back(); // where it leaves the circle: a corner a piece may run to
                }
                if (const std::optional<double> t = turnAt(w, k - 1))
                    turning += std::abs(*t);
                turning += std::abs(includedAngle(w[k - 1].bulge));
                if (turning >= kPi / 6)
                    break;
                reached.push_back(w[k]);
            }
        }
        byDistance.clear();
        for (size_t k = 0; k < corners.size(); ++k)
            if (const double d = std::hypot(corners[k].first.x - p.x, corners[k].first.y - p.y); d > 4 * tolerance)
                byDistance.push_back({d, k});
        std::sort(byDistance.begin(), byDistance.end());
        constexpr size_t kTried = 64;
        for (size_t t = 0; t < byDistance.size() && t < kTried; ++t) {
            const Vertex &q = corners[byDistance[t].second].first;
            if (corners[byDistance[t].second].second == own && std::any_of(reached.begin(), reached.end(), [&](const Vertex &r) { return near(r, q, tolerance); }))
                continue;
            if (grid.drawnAlong(p, q, tolerance))
                continue;
            figure.openings.push_back(openingBetween(p, q, circle));
            figure.openingEnds.push_back({p, q});
            break;
        }
    }
    // A piece missing between a free end and another end of the lines, or
    // a corner where they turn, bent out up to half a circle, runs within
    // the disc across them, whatever a leader beside them makes of the hull.
    {
        std::vector<Vertex> ends = in.freeEnds;
        for (const std::vector<Vertex> *line : in.lines) {
            const std::vector<Vertex> &v = *line;
            ends.push_back({v.front().x, v.front().y, 0});
            ends.push_back({v.back().x, v.back().y, 0});
            for (size_t i = 1; i + 1 < v.size(); ++i) {
                const Vertex a = arriving(v[i - 1], v[i]), b = leavingAt(v[i], v[i + 1]);
                if (std::abs(std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y)) > kPi / 6)
                    ends.push_back({v[i].x, v[i].y, 0});
            }
        }
        if (in.freeEnds.size() * ends.size() > 2000)
            ends = in.freeEnds;
        if (in.freeEnds.size() * ends.size() > 4000) // a field of strokes: the hull alone
            ends.clear();
        for (const Vertex &p : in.freeEnds)
            for (const Vertex &q : ends)
                if (const double l = std::hypot(q.x - p.x, q.y - p.y); l > 4 * tolerance && !grid.drawnAlong(p, q, tolerance))
                    addDisc({(p.x + q.x) / 2, (p.y + q.y) / 2, l / 2});
    }
    // The sides of the hull: the longest stretch of each along which
    // nothing is drawn (a missing piece bent out, or a leader's tip beside
    // it), but where a free end's opening names it already.
    const size_t named = figure.openings.size();
    for (size_t i = 0; h >= 3 && i < h; ++i) {
        const Vertex &p = figure.hull[i], &q = figure.hull[(i + 1) % h];
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        if (!(len > 4 * tolerance))
            continue;
        double from = 0, to = 0, last = 0;
        for (const auto &[a, b] : grid.covered(p, q, std::max(4 * tolerance, len * 1e-3))) {
            if (a - last > to - from) {
                from = last;
                to = a;
            }
            last = b;
        }
        if (1 - last > to - from) {
            from = last;
            to = 1;
        }
        if (!((to - from) * len > 4 * tolerance))
            continue;
        const Vertex a{p.x + (q.x - p.x) * from, p.y + (q.y - p.y) * from, 0}, b{p.x + (q.x - p.x) * to, p.y + (q.y - p.y) * to, 0};
        std::optional<OpenFigure::Disc> along;
        for (const OpenFigure::Disc &c : arcCircles)
            if (onCircle(a, c, tolerance) && onCircle(b, c, tolerance))
                along = c;
        const ClosedGap g = openingBetween(a, b, along);
        const bool already = std::any_of(figure.openings.begin(), figure.openings.begin() + std::ptrdiff_t(named), [&](const ClosedGap &o) {
            return std::hypot(o.x - g.x, o.y - g.y) <= std::max(o.width, g.width) / 2;
        });
        if (!already) {
            figure.openings.push_back(g);
            figure.openingEnds.push_back({a, b});
        }
    }
    {
        std::vector<size_t> order(figure.openings.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return figure.openings[a].width < figure.openings[b].width; });
        std::vector<ClosedGap> openings;
        std::vector<std::pair<Vertex, Vertex>> ends;
        for (size_t k : order) {
            openings.push_back(figure.openings[k]);
            ends.push_back(figure.openingEnds[k]);
        }
        figure.openings = std::move(openings);
        figure.openingEnds = std::move(ends);
    }
    figure.bounds = figure.hull.empty() ? QRectF() : QRectF(figure.hull.front().x, figure.hull.front().y, 0, 0);
    for (const Vertex &p : figure.hull)
        figure.bounds = around(figure.bounds, QRectF(p.x, p.y, 0, 0));
    for (const OpenFigure::Disc &d : figure.discs)
        figure.bounds = around(figure.bounds, QRectF(d.cx - d.r, d.cy - d.r, 2 * d.r, 2 * d.r));
    return figure;
}

void tellFigures(Outlines &out, std::vector<FigurePart> &parts)
{
    constexpr size_t kMostFacing = 2000;
    if (parts.empty())
        return;
    // A straight line alone (or running on from an outline into the air)
    // alongside an outline's straight side, a little off it (no more than
    // a quarter of its length), running past both its ends (or as far as
    // them between arcs): the outer side of a wall whose other lines are missing (the
    // right side of a two-chamber profile left alone beside its chamber,
    // top and bottom missing). It is of that outline's figure, and tells a
    // piece is missing there: the outline is not one its lines only leave.
    {
        // The straight sides of every outline, filed by cell along them.
        struct Straight {
            size_t loop;
            Vertex c, d;
            bool betweenArcs; // the outline runs on into an arc at both ends
        };
        std::vector<Straight> straight;
        double total = 0;
        for (size_t l = 0; l < out.loops.size(); ++l) {
            const std::vector<Vertex> &w = out.loops[l].vertices;
            for (size_t i = 0; i < w.size(); ++i)
                if (w[i].bulge == 0) {
                    const Vertex &c = w[i], &d = w[(i + 1) % w.size()];
                    straight.push_back({l, {c.x, c.y, 0}, {d.x, d.y, 0}, w[(i + w.size() - 1) % w.size()].bulge != 0 && d.bulge != 0});
                    total += std::hypot(d.x - c.x, d.y - c.y);
                }
        }
        // Cells no smaller than a 32nd of the longest line looked along
        // with: a way crosses few of them.
        double longest = 0;
        for (const FigurePart &p : parts)
            if (p.lines.size() == 1 && p.lines[0].size() == 2)
                longest = std::max(longest, std::hypot(p.lines[0][1].x - p.lines[0][0].x, p.lines[0][1].y - p.lines[0][0].y));
        const double cell = straight.empty() ? 1 : std::max({total / double(straight.size()), longest / 32, 1e-9});
        FiledPoints filed;
        for (size_t k = 0; k < straight.size(); ++k)
            cellsAlong(straight[k].c, straight[k].d, 0, cell, [&](const Cell &at) {
                filed[at].push_back(k);
                return true;
            });
        // Whether a point lies on a straight side of an outline.
        auto onASide = [&](const Vertex &at, double t) {
            bool on = false;
            cellsAlong(at, at, t, cell, [&](const Cell &c) {
                if (const auto it = filed.find(c); it != filed.end())
                    for (size_t k : it->second)
                        on = on || nearestOnSegment(at, straight[k].c, straight[k].d, 0).distance <= t;
                return !on;
            });
            return on;
        };
        // Whether the straight piece ab crosses a straight side of an
        // outline between its ends.
        auto crossesASide = [&](const Vertex &a, const Vertex &b, double t) {
            bool crosses = false;
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            cellsAlong(a, b, t, cell, [&](const Cell &c) {
                if (const auto it = filed.find(c); it != filed.end())
                    for (size_t k : it->second) {
                        const Vertex &p = straight[k].c, &q = straight[k].d;
                        const double sp = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len;
                        const double sq = ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x)) / len;
                        if (!((sp > t && sq < -t) || (sp < -t && sq > t)))
                            continue;
                        const double at = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / len +
                            (sp / (sp - sq)) * (((q.x - p.x) * (b.x - a.x) + (q.y - p.y) * (b.y - a.y)) / len);
                        crosses = crosses || (at > t && at < len - t);
                    }
                return !crosses;
            });
            return crosses;
        };
        for (FigurePart &p : parts) {
            for (size_t line = 0; line < p.lines.size(); ++line) {
                if (straight.empty() || p.lines[line].size() != 2 || p.lines[line][0].bulge != 0)
                    continue;
                const Vertex &a = p.lines[line][0], &b = p.lines[line][1];
                const double len = std::hypot(b.x - a.x, b.y - a.y);
                if (!(len > 0))
                    continue;
                const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len, t = p.tolerance;
                // Touching nothing nor crossing any outline (a centre line
                // across an angle's leg, beside the other leg); or running
                // from an outline into the air (the rest of the side a
                // frame's extension line was drawn from), not along one of
                // its sides nor across any.
                const bool alone = !p.attached && p.touched.empty() && p.lines.size() == 1 && p.freeEnds.size() == 2 && !crossesASide(a, b, t);
                if (!alone &&
                    !(p.attached && onASide(a, t) != onASide(b, t) && !onASide({(a.x + b.x) / 2, (a.y + b.y) / 2, 0}, t) && !crossesASide(a, b, t)))
                    continue;
                auto touch = [&](size_t loop) {
                    if (std::find(p.touched.begin(), p.touched.end(), loop) == p.touched.end()) {
                        p.touched.push_back(loop);
                        p.frames.push_back(false);
                        p.struck.push_back(false);
                        p.arrowheads.push_back(false);
                        p.cluster.push_back(p.cluster.empty() ? 0 : *std::max_element(p.cluster.begin(), p.cluster.end()) + 1);
                    }
                    p.hanging = true; // it still faces other lines' ends
                };
                std::set<size_t> seen;
                std::vector<std::pair<double, size_t>> shorter; // sides beside it shorter than half of it, by how far off
                bool found = false;
                cellsAlong(a, b, len / 4, cell, [&](const Cell &at) {
                    const auto it = filed.find(at);
                    if (it == filed.end())
                        return true;
                    for (size_t k : it->second) {
                        if (!seen.insert(k).second)
                            continue;
                        const Vertex &c = straight[k].c, &d = straight[k].d;
                        const double dc = (c.x - a.x) * uy - (c.y - a.y) * ux, dd = (d.x - a.x) * uy - (d.y - a.y) * ux;
                        const double tc = (c.x - a.x) * ux + (c.y - a.y) * uy, td = (d.x - a.x) * ux + (d.y - a.y) * uy;
                        // Past both its ends; or, where the side runs on into
                        // arcs at both ends, as far as them: the straight outer
                        // side of a rounded wall whose arcs are missing (a
                        // dimension line spans the arcs too).
                        const bool past = std::min(tc, td) > t && std::max(tc, td) < len - t;
                        const bool asFar = straight[k].betweenArcs && std::abs(std::min(tc, td)) <= t && std::abs(std::max(tc, td) - len) <= t;
                        if (!(std::abs(dc - dd) <= t && std::abs(dc) > 4 * t && std::abs(dc) <= len / 4 && (past || asFar)))
                            continue;
                        // Outside it, run on from another outline (not a
                        // centre line from a frame running through a chamber).
                        if (!alone && out.loops[straight[k].loop].contains((a.x + b.x) / 2, (a.y + b.y) / 2))
                            continue;
                        if (std::hypot(d.x - c.x, d.y - c.y) >= len / 2) {
                            touch(straight[k].loop);
                            found = true;
                            return false;
                        }
                        if (past)
                            shorter.push_back({dc, k});
                    }
                    return true;
                });
                // Or past several sides in a row at one distance, together
                // half as long as it at least, a quarter of their outlines'
                // width across or less off them: the outer side of a
                // profile's wall beside its chambers (a three-chamber
                // profile without its left and right sides).
                if (found || shorter.size() < 2)
                    continue;
                std::sort(shorter.begin(), shorter.end());
                for (size_t i = 0; i < shorter.size();) {
                    size_t j = i;
                    double together = 0;
                    bool close = true;
                    for (; j < shorter.size() && std::abs(shorter[j].first - shorter[i].first) <= t; ++j) {
                        const Straight &side = straight[shorter[j].second];
                        const QRectF lb = out.loops[side.loop].bounds();
                        together += std::hypot(side.d.x - side.c.x, side.d.y - side.c.y);
                        close = close && std::abs(shorter[j].first) <= std::min(lb.width(), lb.height()) / 4;
                    }
                    if (j - i >= 2 && close && together >= len / 2) {
                        for (size_t k = i; k < j; ++k)
                            touch(straight[shorter[k].second].loop);
                        break;
                    }
                    i = j;
                }
            }
        }
    }
    // Lines running beside outlines a wall apart all along, outside them,
    // turning with them (an arc round an arc, an arched face's shallow arc
    // too, straight lines beside sides turning at a corner): the outer side
    // of a wall whose rest is missing, ending in the air or at a frame's
    // extension line (an obround without its top side and right end arc, a
    // dimension's frame drawn from its bottom side). Of those outlines'
    // figure, as the line alone above. Lines beside an outline only in part
    // do not count (a dimension's frame, a leader's landing), nor a
    // straight line alone (a dimension line).
    // The outlines are within the figure's reach, not ones it touches.
    {
        long long budget = 4'000'000; // cells and sides looked at
        std::vector<std::pair<Vertex, Vertex>> sides;
        std::vector<size_t> sideLoop;
        FiledPoints filed;
        double cell = 0;
        for (FigurePart &p : parts) {
            for (const std::vector<Vertex> &v : p.lines) {
                if (budget < 0 || v.size() < 2 || v.size() > 65)
                    continue;
                const std::vector<Vertex> f = flattenedChain(v);
                double length = 0, turned = 0;
                for (size_t i = 0; i + 1 < f.size(); ++i) {
                    length += std::hypot(f[i + 1].x - f[i].x, f[i + 1].y - f[i].y);
                    turned += std::abs(turnAt(f, i + 1).value_or(0));
                }
                if (turned < kPi / 36 || !(length > 0))
                    continue;
                if (sides.empty()) { // the sides of every outline, filed once
                    for (size_t l = 0; l < out.loops.size(); ++l) {
                        std::vector<Vertex> w = flattened(out.loops[l]);
                        for (size_t i = 0; i < w.size(); ++i) {
                            sides.push_back({w[i], w[(i + 1) % w.size()]});
                            sideLoop.push_back(l);
                            cell += std::hypot(w[(i + 1) % w.size()].x - w[i].x, w[(i + 1) % w.size()].y - w[i].y);
                        }
                    }
                    if (sides.empty())
                        break;
                    cell = std::max(cell / double(sides.size()), 1e-9);
                    for (size_t k = 0; k < sides.size(); ++k)
                        cellsAlong(sides[k].first, sides[k].second, 0, cell, [&](const Cell &at) {
                            filed[at].push_back(k);
                            return true;
                        });
                }
                // Points within each piece: its middle, and the quarters of straight ones.
                std::vector<Vertex> samples;
                for (size_t i = 0; i + 1 < f.size(); ++i)
                    for (const double at : {0.25, 0.5, 0.75})
                        samples.push_back({f[i].x + (f[i + 1].x - f[i].x) * at, f[i].y + (f[i + 1].y - f[i].y) * at, 0});
                const double reach = length / 8, t = p.tolerance;
                double lo = std::numeric_limits<double>::infinity(), hi = 0;
                std::set<size_t> beside;
                struct Along {
                    double lo = std::numeric_limits<double>::infinity(), hi = 0;
                    size_t samples = 0;
                    bool inside = false;
                };
                std::map<size_t, Along> along; // by outline
                size_t over = 0; // samples lying on another outline
                for (const Vertex &q : samples) {
                    // The nearest of each outline; a sample on one (a closed
                    // arrowhead at a landing's foot) tells nothing of the wall.
                    std::map<size_t, double> near;
                    filedAlong(q, q, reach, cell, filed, budget, [&](size_t k) {
                        const double d = nearestOnSegment(q, sides[k].first, sides[k].second, 0).distance;
                        auto [at, fresh] = near.try_emplace(sideLoop[k], d);
                        if (!fresh)
                            at->second = std::min(at->second, d);
                    });
                    double nearest = std::numeric_limits<double>::infinity();
                    size_t loop = 0;
                    bool on = false;
                    for (const auto &[l, d] : near) {
                        if (d <= t)
                            on = true;
                        else if (d < nearest) {
                            nearest = d;
                            loop = l;
                        }
                    }
                    if (on && budget >= 0) {
                        ++over;
                        continue;
                    }
                    if (budget < 0)
                        break;
                    // Each outline within reach, outside it, and how far.
                    for (const auto &[l, d] : near) {
                        Along &a = along[l];
                        if (d <= reach && !a.inside)
                            budget -= (long long)out.loops[l].vertices.size();
                        if (d <= reach && !a.inside && !out.loops[l].contains(q.x, q.y)) {
                            a.lo = std::min(a.lo, d);
                            a.hi = std::max(a.hi, d);
                            ++a.samples;
                        } else if (d <= reach)
                            a.inside = true;
                    }
                    // Outside it: a chamber drawn open inside a profile lies in it,
                    // and is told as lying there.
                    if (lo < 0 || !(nearest <= reach) || out.loops[loop].contains(q.x, q.y)) {
                        lo = -1;
                        continue;
                    }
                    lo = std::min(lo, nearest);
                    hi = std::max(hi, nearest);
                    beside.insert(loop);
                }
                if (budget < 0 || 4 * over > samples.size())
                    continue;
                // One distance all along, within rounding and a tenth of it
                // (arcs drawn as short lines on both sides): from the
                // nearest outlines, or from one outline all along, whatever
                // else lies nearer in part (a frame at the line's end).
                auto oneDistance = [&](double l, double h) { return l > 4 * t && h - l <= std::max(2 * t, l / 10); };
                if (!oneDistance(lo, hi)) {
                    beside.clear();
                    for (const auto &[l, a] : along)
                        if (!a.inside && a.samples == samples.size() - over && oneDistance(a.lo, a.hi))
                            beside.insert(l);
                }
                for (size_t l : beside)
                    if (std::find(p.beside.begin(), p.beside.end(), l) == p.beside.end())
                        p.beside.push_back(l);
            }
        }
    }
    JoinedSets sets(parts.size());
    // Parts leaving no outline join those whose free ends they face,
    // nothing drawn along the straight way between them (a piece missing
    // there, not a side drawn between two extension lines): see below. At
    // most 4 million ends are compared (past that, no more are joined), and
    // of no more than 2,000 free ends in all.
    {
        struct End {
            Vertex at;
            size_t part;
            Vertex way; // the way its line arrives there
        };
        std::vector<End> ends;
        std::vector<double> sizeOf(parts.size(), 0);
        double finest = std::numeric_limits<double>::infinity();
        size_t loose = 0; // ends of parts leaving no outline
        // Parts leaving an outline that are more than a leader or an
        // extension line (two straight pieces or fewer): the rest of a
        // profile a frame or a leader is drawn from.
        std::vector<bool> moreThanALeader(parts.size(), false);
        for (size_t k = 0; k < parts.size(); ++k) {
            size_t pieces = 0;
            for (const std::vector<Vertex> &v : parts[k].lines) {
                if (v.size() < 2)
                    continue;
                pieces += v.size() - 1;
                if (std::any_of(v.begin(), v.end() - 1, [](const Vertex &x) { return x.bulge != 0; }))
                    pieces += 3;
            }
            moreThanALeader[k] = pieces > 2;
        }
        for (size_t k = 0; k < parts.size(); ++k) {
            const FigurePart &p = parts[k];
            if (p.attached && !moreThanALeader[k])
                continue;
            // Lines nearly closing on themselves (an outline left open by a
            // hair) face their own ends, not others'.
            if (!p.runsAlong.empty() && std::all_of(p.runsAlong.begin(), p.runsAlong.end(), [&](int r) {
                    return r >= 0 && size_t(r) < out.open.size() && out.open[size_t(r)].nearlyClosed();
                }))
                continue;
            QRectF box;
            for (size_t l = 0; l < p.lines.size(); ++l)
                box = l == 0 ? chainBounds(p.lines[l], false) : around(box, chainBounds(p.lines[l], false));
            sizeOf[k] = sideOf(box);
            finest = std::min(finest, p.tolerance);
            std::vector<const std::vector<Vertex> *> lines;
            for (const std::vector<Vertex> &v : p.lines)
                lines.push_back(&v);
            for (const Vertex &e : p.freeEnds) {
                const auto way = wayAtEnd(lines, e, p.tolerance);
                ends.push_back({e, k, way ? way->first : Vertex{0, 0, 0}});
                loose += p.attached ? 0 : 1;
            }
        }
        // Two ends face each other along one straight way, each line
        // arriving along it (within 6°, an arc drawn as short lines): a
        // straight piece is missing between them.
        auto inLine = [](const End &p, const End &q) { return faceAlongOneWay(p.at, p.way, q.at, q.way, std::cos(6 * kPi / 180)); };
        // More ends than a profile's pieces and what is drawn from them
        // have (a field of strokes, a sketch, a sheet of loose lines): none
        // is joined.
        if (loose >= 1 && ends.size() >= 2 && loose <= kMostFacing) {
            std::vector<std::vector<Vertex>> drawn;
            for (const FigurePart &p : parts)
                for (const std::vector<Vertex> &v : p.lines)
                    drawn.push_back(flattenedChain(v));
            for (const Loop &l : out.loops) {
                std::vector<Vertex> pts = flattened(l);
                if (!pts.empty())
                    pts.push_back(pts.front());
                drawn.push_back(std::move(pts));
            }
            const PieceGrid grid(drawn, finest);
            // Of each end, the nearest end of another part across an empty
            // way (found sweeping out from it by x): two ends each the
            // other's nearest face each other however far apart (a profile's
            // small corner arcs left where its sides are missing), an end
            // faces its nearest within three times the two parts' sizes
            // together (the rest of that profile facing them).
            std::sort(ends.begin(), ends.end(), [](const End &a, const End &b) { return a.at.x < b.at.x; });
            // In rounds: the parts joined in one are judged as one in the
            // next (the corner arcs of a tube whose four sides are missing
            // join in pairs across its short sides, then the pairs across its
            // long ones), within three times their sizes together.
            long long budget = 4'000'000; // ends compared
            std::vector<QRectF> boxOf(parts.size());
            for (size_t k = 0; k < parts.size(); ++k)
                for (size_t l = 0; l < parts[k].lines.size(); ++l)
                    boxOf[k] = l == 0 && boxOf[k].isNull() ? chainBounds(parts[k].lines[l], false) : around(boxOf[k], chainBounds(parts[k].lines[l], false));
            for (int round = 0; round < 8 && budget > 0; ++round) {
                // The size of each set so far, by its part.
                std::unordered_map<size_t, QRectF> setBox;
                for (const End &e : ends) {
                    const size_t set = sets.find(e.part);
                    auto [it, fresh] = setBox.try_emplace(set, boxOf[e.part]);
                    if (!fresh)
                        it->second = around(it->second, boxOf[e.part]);
                }
                auto sizeOfSet = [&](size_t part) { return sideOf(setBox[sets.find(part)]); };
                std::vector<size_t> nearest(ends.size(), ends.size());
                std::vector<double> apart(ends.size(), std::numeric_limits<double>::infinity());
                for (size_t i = 0; i < ends.size() && budget > 0; ++i) {
                    const End &p = ends[i];
                    const size_t own = sets.find(p.part);
                    auto look = [&](size_t j) {
                        const End &q = ends[j];
                        --budget;
                        if (sets.find(q.part) == own)
                            return;
                        // Lines leaving an outline face those leaving none
                        // only where a straight piece is missing between
                        // them (the rest of a tube without its long sides, a
                        // frame drawn from one end).
                        const bool pa = parts[p.part].attached, qa = parts[q.part].attached;
                        if ((pa && qa) || ((pa || qa) && !inLine(p, q)))
                            return;
                        const double tol = std::min(parts[p.part].tolerance, parts[q.part].tolerance);
                        const double d = std::hypot(q.at.x - p.at.x, q.at.y - p.at.y);
                        if (d < apart[i] && d > 4 * tol && !grid.drawnAlong(p.at, q.at, tol)) {
                            apart[i] = d;
                            nearest[i] = j;
                        }
                    };
                    for (size_t j = i + 1; j < ends.size() && ends[j].at.x - p.at.x < apart[i] && budget > 0; ++j)
                        look(j);
                    for (size_t j = i; j-- > 0 && p.at.x - ends[j].at.x < apart[i] && budget > 0;)
                        look(j);
                }
                std::vector<std::pair<size_t, size_t>> facing;
                for (size_t i = 0; i < ends.size(); ++i)
                    if (const size_t j = nearest[i]; j < ends.size()) {
                        const bool mutual = nearest[j] == i, within = apart[i] <= 3 * (sizeOfSet(ends[i].part) + sizeOfSet(ends[j].part));
                        if (round == 0 ? mutual || within : mutual && within)
                            facing.push_back({i, j});
                    }
                if (facing.empty())
                    break;
                for (const auto &[i, j] : facing)
                    sets.join(ends[i].part, ends[j].part);
            }
        }
    }
    // An arc centred on a closed outline is a dimension's.
    double coarsest = 0;
    for (const FigurePart &p : parts)
        coarsest = std::max(coarsest, p.tolerance);
    std::optional<LoopSides> sides;
    // The figures in the order of their first parts.
    std::unordered_map<size_t, size_t> figureOf;
    std::vector<std::vector<size_t>> members;
    for (size_t k = 0; k < parts.size(); ++k) {
        const auto [it, fresh] = figureOf.try_emplace(sets.find(k), members.size());
        if (fresh)
            members.emplace_back();
        members[it->second].push_back(k);
    }
    // Outlines with a corner on a line (a dimension's closed arrowheads)
    // are no part of what any lines leave open.
    std::vector<const Loop *> arrowheads;
    for (const FigurePart &p : parts)
        for (size_t l = 0; l < p.touched.size() && l < p.arrowheads.size(); ++l)
            if (p.arrowheads[l])
                arrowheads.push_back(&out.loops[p.touched[l]]);
    for (const std::vector<size_t> &m : members) {
        FigureLines in;
        OpenFigure figure;
        double tolerance = std::numeric_limits<double>::infinity();
        for (size_t k : m) {
            const FigurePart &p = parts[k];
            in.attached = in.attached || p.attached;
            in.hanging = in.hanging || p.hanging;
            // Numbers of the outlines' and lines' sets, apart for each part.
            const size_t touchedBase = in.touched.size(), numbers = k << 32;
            for (size_t l = 0; l < p.lines.size(); ++l) {
                in.lines.push_back(&p.lines[l]);
                in.lineGroup.push_back(numbers + (l < p.lineGroup.size() ? p.lineGroup[l] : l));
                in.leaves.emplace_back();
                if (l < p.leaves.size())
                    for (size_t t : p.leaves[l])
                        in.leaves.back().push_back(touchedBase + t);
            }
            for (size_t l : p.beside)
                in.beside.push_back(&out.loops[l]);
            for (size_t l = 0; l < p.touched.size(); ++l) {
                in.touched.push_back(&out.loops[p.touched[l]]);
                in.frames.push_back(l < p.frames.size() && p.frames[l]);
                in.struck.push_back(l < p.struck.size() && p.struck[l]);
                in.arrowheads.push_back(l < p.arrowheads.size() && p.arrowheads[l]);
                in.cluster.push_back(numbers + (l < p.cluster.size() ? p.cluster[l] : l));
            }
            in.freeEnds.insert(in.freeEnds.end(), p.freeEnds.begin(), p.freeEnds.end());
            for (int r : p.runsAlong)
                if (std::find(figure.runsAlong.begin(), figure.runsAlong.end(), r) == figure.runsAlong.end())
                    figure.runsAlong.push_back(r);
            tolerance = std::min(tolerance, p.tolerance);
        }
        const bool lone = in.touched.empty() && in.lines.size() == 1 && in.lines[0]->size() == 2 && (*in.lines[0])[0].bulge == 0;
        if (lone || (in.lines.empty() && in.touched.size() < 2))
            continue;
        in.onOutline = [&](const Vertex &at) {
            if (!sides)
                sides.emplace(out.loops, 0, coarsest);
            bool on = false;
            sides->touching(at, [&](size_t loop, bool) { on = on || distanceToOutline(at, out.loops[loop].vertices) <= 16 * tolerance; });
            return on;
        };
        const std::vector<int> runsAlong = figure.runsAlong;
        figure = describeFigure(in, tolerance);
        figure.leaves = in.attached;
        for (const Loop *a : arrowheads)
            if (figure.bounds.intersects(a->bounds()) || figure.bounds.contains(a->bounds()))
                figure.left.push_back(*a);
        figure.runsAlong = runsAlong;
        figure.lines = int(in.lines.size());
        out.figures.push_back(std::move(figure));
    }
}

} // namespace fx::dxf::detail

namespace fx::dxf {

bool OpenFigure::reaches(double x, double y, double tolerance) const
{
    const Vertex p{x, y, 0};
    const size_t n = hull.size();
    if (n >= 3) {
        bool inside = true;
        for (size_t i = 0; i < n && inside; ++i) {
            const Vertex &a = hull[i], &b = hull[(i + 1) % n];
            inside = detail::cross(a, b, p) >= -tolerance * std::hypot(b.x - a.x, b.y - a.y);
        }
        if (inside)
            return true;
    } else if (n == 2) {
        if (detail::segmentDistance(p, hull[0], hull[1]) <= tolerance)
            return true;
    } else if (n == 1 && std::hypot(x - hull[0].x, y - hull[0].y) <= tolerance) {
        return true;
    }
    return std::any_of(discs.begin(), discs.end(), [&](const Disc &d) { return std::hypot(x - d.cx, y - d.cy) <= d.r + tolerance; });
}

ClosedGap OpenFigure::openingNear(const Region &section) const
{
    if (openings.empty())
        return {at.x, at.y, 0};
    const QRectF b = section.bounds();
    auto away = [&](const Vertex &p) {
        const double dx = std::max({b.left() - p.x, 0.0, p.x - b.right()}), dy = std::max({b.top() - p.y, 0.0, p.y - b.bottom()});
        return std::hypot(dx, dy);
    };
    // How far the straight way between its ends keeps from the section, on
    // average: a line missing from around it runs a wall away along it.
    auto apart = [&](size_t k) {
        if (k >= openingEnds.size())
            return 0.0;
        const Vertex &p = openingEnds[k].first, &q = openingEnds[k].second;
        double sum = 0;
        for (int i = 0; i <= 8; ++i)
            sum += away({p.x + (q.x - p.x) * i / 8, p.y + (q.y - p.y) * i / 8, 0});
        return sum / 9;
    };
    size_t best = 0;
    double bestAway = apart(0);
    for (size_t k = 1; k < openings.size(); ++k) {
        const double a = apart(k);
        if (a < bestAway - 1e-9 * std::max(1.0, bestAway) ||
            (std::abs(a - bestAway) <= 1e-9 * std::max(1.0, bestAway) && openings[k].width < openings[best].width)) {
            best = k;
            bestAway = a;
        }
    }
    return openings[best];
}

} // namespace fx::dxf
