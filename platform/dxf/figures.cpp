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

// Straight pieces filed by grid cell, for how far a point lies from the nearest.
class PieceGrid {
public:
    PieceGrid(const std::vector<std::vector<Vertex>> &polylines, double tolerance)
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
    // Whether a piece passes within d of p (d no wider than a few cells).
    bool near(const Vertex &p, double d) const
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
    // Whether the straight way from p to q runs along drawn pieces (at a
    // quarter, the middle and three quarters of it).
    bool drawnAlong(const Vertex &p, const Vertex &q, double tolerance) const
    {
        const double d = std::max(4 * tolerance, std::hypot(q.x - p.x, q.y - p.y) * 1e-3);
        for (const double t : {0.25, 0.5, 0.75})
            if (!near({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, 0}, d))
                return false;
        return true;
    }

    // The shares of the straight way from p to q (0 to 1) along which
    // pieces run within d of it, merged, in order.
    std::vector<std::pair<double, double>> covered(const Vertex &p, const Vertex &q, double d) const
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

private:
    std::vector<std::pair<Vertex, Vertex>> m_pieces;
    FiledPoints m_cells;
    double m_cell = 1;
};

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

// The direction a piece from a to b leaves a in, and arrives at b in.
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

LoopSides::LoopSides(const std::vector<Loop> &loops, size_t first, double tolerance) : m_tolerance(tolerance)
{
    double length = 0;
    std::vector<Vertex> pts;
    for (size_t l = first; l < loops.size(); ++l) {
        const std::vector<Vertex> &v = loops[l].vertices;
        for (size_t i = 0; i < v.size(); ++i) {
            pts.assign(1, {v[i].x, v[i].y, 0});
            appendArcPoints(pts, v[i], v[(i + 1) % v.size()], v[i].bulge, kPi / 36);
            for (size_t k = 0; k + 1 < pts.size(); ++k) {
                m_sides.push_back({pts[k], pts[k + 1], l, k == 0, k + 2 == pts.size()});
                length += std::hypot(pts[k + 1].x - pts[k].x, pts[k + 1].y - pts[k].y);
            }
        }
    }
    m_cell = std::max(4 * tolerance, m_sides.empty() ? 1.0 : length / double(m_sides.size()));
    for (size_t k = 0; k < m_sides.size(); ++k)
        cellsAlong(m_sides[k].a, m_sides[k].b, tolerance, m_cell, [&](const Cell &c) {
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
        if (segmentDistance(at, s.a, s.b) > m_tolerance)
            continue;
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
    // Everything drawn as straight pieces: the lines (arcs in steps of 5°)
    // and the outlines touched, closed.
    std::vector<std::vector<Vertex>> drawn;
    for (const std::vector<Vertex> *line : in.lines) {
        const std::vector<Vertex> &v = *line;
        std::vector<Vertex> pts{{v[0].x, v[0].y, 0}};
        for (size_t i = 0; i + 1 < v.size(); ++i)
            appendArcPoints(pts, v[i], v[i + 1], v[i].bulge, kPi / 36);
        drawn.push_back(std::move(pts));
    }
    for (const Loop *loop : in.touched) {
        std::vector<Vertex> pts = flattened(*loop);
        if (!pts.empty())
            pts.push_back(pts.front());
        drawn.push_back(std::move(pts));
    }
    std::vector<Vertex> points;
    for (const std::vector<Vertex> &p : drawn)
        points.insert(points.end(), p.begin(), p.end());
    QRectF box;
    for (const Vertex &p : points)
        box = around(box, QRectF(p.x, p.y, 0, 0));
    const double size = sideOf(box);
    figure.hull = convexHull(points);
    const PieceGrid grid(drawn, tolerance);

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
    // along one, no larger than a few times the figure (an arc drawn nearly
    // straight is no part of a round profile left open).
    for (const std::vector<Vertex> *line : in.lines) {
        const std::vector<Vertex> &v = *line;
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            if (v[i].bulge != 0) {
                const ArcGeometry g = arcOf(v[i], v[i + 1], v[i].bulge);
                if (g.r <= 4 * size) {
                    addDisc({g.cx, g.cy, g.r});
                    arcCircles.push_back({g.cx, g.cy, g.r});
                }
            } else if (i >= 1 && i + 2 < v.size() && bendsAlongACircle(v, i)) {
                // A run of such lines: the circle through its first, middle and last corner.
                size_t end = i;
                while (end + 3 < v.size() && bendsAlongACircle(v, end + 1))
                    ++end;
                if (const std::optional<OpenFigure::Disc> c = circleThrough(v[i - 1], v[(i + end + 2) / 2], v[end + 2]); c && c->r <= 4 * size) {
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
    figure.at = in.lines.empty() || in.lines.front()->empty() ? Vertex{} : in.lines.front()->front();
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
    for (const Vertex &p : in.freeEnds) {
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
        for (const Vertex &p : in.freeEnds)
            for (const Vertex &q : ends)
                if (const double l = std::hypot(q.x - p.x, q.y - p.y); l > 4 * tolerance && !grid.drawnAlong(p, q, tolerance))
                    addDisc({(p.x + q.x) / 2, (p.y + q.y) / 2, l / 2});
    }
    // The sides of the hull: the longest stretch of each along which
    // nothing is drawn (a missing piece bent out, or a leader's tip beside
    // it), but where a free end's opening names it already.
    const size_t paired = figure.openings.size();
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
        const bool named = std::any_of(figure.openings.begin(), figure.openings.begin() + std::ptrdiff_t(paired), [&](const ClosedGap &o) {
            return std::hypot(o.x - g.x, o.y - g.y) <= std::max(o.width, g.width) / 2;
        });
        if (!named) {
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
    figure.bounds = QRectF();
    for (const Vertex &p : figure.hull)
        figure.bounds = around(figure.bounds, QRectF(p.x, p.y, 0, 0));
    for (const OpenFigure::Disc &d : figure.discs)
        figure.bounds = around(figure.bounds, QRectF(d.cx - d.r, d.cy - d.r, 2 * d.r, 2 * d.r));
    return figure;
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
