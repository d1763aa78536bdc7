// Sections from closed outlines: nesting into regions, outlines side by side
// joined, the readings of an outline that holds others, and the checks on
// sections (outlines drawn over each other, lines left open in or around them).
#include "platform/dxf/internal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>

namespace fx::dxf {

using namespace detail;

namespace {

struct Edge {
    size_t from, to; // vertex numbers
    double bulge;
    bool gone = false;
    size_t part = 0; // the outline it comes from
};

// Joins outlines that share pieces of their edges into one: the edges are
// cut where another outline's corner lies on them, the pieces two outlines
// share (running opposite ways, as two counter-clockwise outlines side by
// side do) cancel, and what remains is walked into outlines again. Gives
// the outer outline first and any holes after it, or nothing when the
// result is not one outer outline whose area is the sum of the parts, or
// when the work would take budget below 0. progress is told how far it is
// (0 to 1) every thousand edges or so. alongOuter, where given, is told for
// each part whether a piece of its edges is a piece of the outer outline
// (a part that is not lies enclosed by the others).
std::vector<Loop> joinOutlines(const std::vector<const Loop *> &parts, double tol, long long &budget, const Progress &progress,
                               std::vector<bool> *alongOuter = nullptr)
{
    auto tell = [&](size_t k, size_t n, double from, double to) {
        if (progress && k % 1024 == 0)
            progress(from + (to - from) * double(k) / double(std::max<size_t>(n, 1)));
    };
    // One number per corner, corners closer than tol taken as one.
    std::vector<Vertex> points;
    EndGrid grid(tol * 4);
    auto pointOf = [&](const Vertex &v) {
        size_t found = size_t(-1);
        grid.around(v, [&](size_t id) {
            if (!near(points[id], v, tol))
                return 0;
            found = id;
            return 1;
        });
        if (found != size_t(-1))
            return found;
        points.push_back({v.x, v.y, 0});
        grid.add(v, points.size() - 1);
        return points.size() - 1;
    };
    std::vector<Edge> edges;
    double inputArea = 0, perimeter = 0;
    std::vector<ClosedGap> gaps;
    for (size_t k = 0; k < parts.size(); ++k) {
        tell(k, parts.size(), 0, 0.2);
        const Loop &l = *parts[k];
        budget -= (long long)l.vertices.size();
        if (budget < 0)
            return {};
        inputArea += l.signedArea();
        gaps.insert(gaps.end(), l.gaps.begin(), l.gaps.end());
        const size_t n = l.vertices.size();
        for (size_t i = 0; i < n; ++i) {
            const Vertex &p = l.vertices[i], &q = l.vertices[(i + 1) % n];
            perimeter += std::hypot(q.x - p.x, q.y - p.y);
            const size_t a = pointOf(p), b = pointOf(q);
            if (a != b)
                edges.push_back({a, b, p.bulge, false, k});
        }
    }
    // Cut the straight edges at the corners of other parts lying on them.
    // The corners are filed in square cells as wide as an edge is long on
    // average, and only the cells along an edge are looked in: every corner
    // tried against every edge made a thousand squares side by side cost
    // seconds and ten thousand minutes.
    double straightLength = 0;
    size_t straight = 0;
    for (const Edge &E : edges)
        if (E.bulge == 0) {
            straightLength += std::hypot(points[E.to].x - points[E.from].x, points[E.to].y - points[E.from].y);
            ++straight;
        }
    const double cell = std::max(tol * 4, straight ? straightLength / double(straight) : 0.0);
    FiledPoints filed;
    filed.reserve(points.size());
    for (size_t c = 0; c < points.size(); ++c)
        filed[{cellOf(points[c].x, cell), cellOf(points[c].y, cell)}].push_back(c);
    std::vector<Edge> cut;
    std::vector<std::pair<double, size_t>> at;
    for (size_t e = 0; e < edges.size(); ++e) {
        tell(e, edges.size(), 0.2, 0.6);
        const Edge &E = edges[e];
        if (E.bulge != 0) {
            cut.push_back(E);
            continue;
        }
        const size_t part = E.part;
        const Vertex &p = points[E.from], &q = points[E.to];
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        at.clear();
        // The cells along the edge; a corner within tol of it may lie over a
        // point of it up to tol beyond a column.
        filedAlong(p, q, tol, cell, filed, budget, [&](size_t c) {
            if (c == E.from || c == E.to)
                return;
            const Vertex &r = points[c];
            const double t = ((r.x - p.x) * (q.x - p.x) + (r.y - p.y) * (q.y - p.y)) / len;
            if (t <= tol || t >= len - tol)
                return;
            const double off = std::abs((r.x - p.x) * (q.y - p.y) - (r.y - p.y) * (q.x - p.x)) / len;
            if (off <= tol)
                at.push_back({t, c});
        });
        if (budget < 0)
            return {};
        std::sort(at.begin(), at.end());
        size_t from = E.from;
        for (const auto &[t, c] : at) {
            cut.push_back({from, c, 0, false, part});
            from = c;
        }
        cut.push_back({from, E.to, 0, false, part});
    }
    // Shared pieces cancel.
    auto bulgeKey = [](double b) { return cellOf(b, 1e-9); };
    std::map<std::tuple<size_t, size_t, long long>, std::vector<size_t>> byEnds;
    for (size_t e = 0; e < cut.size(); ++e) {
        tell(e, cut.size(), 0.6, 0.8);
        const Edge &E = cut[e];
        auto twin = byEnds.find({E.to, E.from, bulgeKey(-E.bulge)});
        if (twin != byEnds.end() && !twin->second.empty()) {
            cut[twin->second.back()].gone = true;
            twin->second.pop_back();
            cut[e].gone = true;
            continue;
        }
        byEnds[{E.from, E.to, bulgeKey(E.bulge)}].push_back(e);
    }
    // Walk what remains; where several edges leave a corner, the one turning
    // most to the right, so that outlines touching at a corner stay apart.
    std::vector<std::vector<size_t>> leaving(points.size());
    for (size_t e = 0; e < cut.size(); ++e)
        if (!cut[e].gone)
            leaving[cut[e].from].push_back(e);
    auto direction = [&](const Edge &E) {
        const Vertex &p = points[E.from], &q = points[E.to];
        return std::atan2(q.y - p.y, q.x - p.x) - 2 * std::atan(E.bulge); // the tangent where it leaves
    };
    auto arrival = [&](const Edge &E) {
        const Vertex &p = points[E.from], &q = points[E.to];
        return std::atan2(q.y - p.y, q.x - p.x) + 2 * std::atan(E.bulge); // the tangent where it arrives
    };
    std::vector<Loop> out;
    int outers = 0;
    double outArea = 0;
    std::vector<size_t> walked, outerWalked; // the edges of the loop walked, of the outer one
    for (size_t e0 = 0; e0 < cut.size(); ++e0) {
        tell(e0, cut.size(), 0.8, 1);
        if (cut[e0].gone)
            continue;
        Loop loop;
        walked.clear();
        size_t e = e0;
        while (true) {
            Edge &E = cut[e];
            E.gone = true;
            walked.push_back(e);
            loop.vertices.push_back({points[E.from].x, points[E.from].y, E.bulge});
            std::vector<size_t> &next = leaving[E.to];
            budget -= (long long)next.size();
            if (budget < 0)
                return {};
            size_t pick = size_t(-1);
            double bestTurn = 10;
            for (size_t k = 0; k < next.size(); ++k) {
                if (cut[next[k]].gone)
                    continue;
                const double turn = std::remainder(direction(cut[next[k]]) - arrival(E), 2 * kPi);
                if (turn < bestTurn) {
                    bestTurn = turn;
                    pick = next[k];
                }
            }
            if (pick == size_t(-1))
                break;
            e = pick;
        }
        if (loop.vertices.size() < 2)
            return {};
        const double a = loop.signedArea();
        outArea += a;
        if (a > 0) {
            ++outers;
            outerWalked = walked;
        }
        out.push_back(std::move(loop));
    }
    if (outers != 1 || std::abs(outArea - inputArea) > 1e-9 * std::abs(inputArea) + tol * perimeter)
        return {};
    if (alongOuter) {
        alongOuter->assign(parts.size(), false);
        for (size_t e : outerWalked)
            (*alongOuter)[cut[e].part] = true;
    }
    std::stable_partition(out.begin(), out.end(), [](const Loop &l) { return l.signedArea() > 0; });
    out.front().gaps = std::move(gaps);
    return out;
}

// Whether two counter-clockwise outlines share a piece of a straight edge,
// running opposite ways, longer than tol, or an arc piece, the same arc
// from end to end run the other way (faces of lines meeting along an arc
// share the pieces of that arc between the same junctions: a dimension's
// frame closed against a round tube).
bool shareAnEdge(const Loop &a, const Loop &b, double tol, long long &budget)
{
    const size_t n = a.vertices.size(), m = b.vertices.size();
    budget -= (long long)(n * m);
    if (budget < 0)
        return false;
    for (size_t i = 0; i < n; ++i) {
        const Vertex &p = a.vertices[i], &q = a.vertices[(i + 1) % n];
        if (p.bulge != 0) {
            const double chord = std::hypot(q.x - p.x, q.y - p.y);
            if (chord <= tol)
                continue;
            for (size_t j = 0; j < m; ++j) {
                const Vertex &r = b.vertices[j], &s = b.vertices[(j + 1) % m];
                if (r.bulge != 0 && near(r, q, tol) && near(s, p, tol) && std::abs(r.bulge + p.bulge) * chord / 2 <= tol)
                    return true;
            }
            continue;
        }
        const double dx = q.x - p.x, dy = q.y - p.y, len = std::hypot(dx, dy);
        if (len <= tol)
            continue;
        for (size_t j = 0; j < m; ++j) {
            const Vertex &r = b.vertices[j], &s = b.vertices[(j + 1) % m];
            if (r.bulge != 0 || (s.x - r.x) * dx + (s.y - r.y) * dy >= 0)
                continue;
            const double offR = ((r.x - p.x) * dy - (r.y - p.y) * dx) / len, offS = ((s.x - p.x) * dy - (s.y - p.y) * dx) / len;
            if (std::abs(offR) > tol || std::abs(offS) > tol)
                continue;
            const double tr = ((r.x - p.x) * dx + (r.y - p.y) * dy) / len, ts = ((s.x - p.x) * dx + (s.y - p.y) * dy) / len;
            const double lo = std::max(0.0, std::min(tr, ts)), hi = std::min(len, std::max(tr, ts));
            if (hi - lo > tol)
                return true;
        }
    }
    return false;
}


double pointSegmentDistance(double px, double py, const Vertex &a, const Vertex &b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Whether the segments ab and cd cross each other: each one's ends lie
// clearly on both sides of the other (touching and running along do not count).
bool segmentsCross(const Vertex &a, const Vertex &b, const Vertex &c, const Vertex &d, double tol)
{
    auto side = [](const Vertex &p, const Vertex &q, const Vertex &r) {
        const double len = std::hypot(q.x - p.x, q.y - p.y);
        return len > 0 ? ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / len : 0.0;
    };
    const double c1 = side(a, b, c), c2 = side(a, b, d), c3 = side(c, d, a), c4 = side(c, d, b);
    return ((c1 > tol && c2 < -tol) || (c1 < -tol && c2 > tol)) && ((c3 > tol && c4 < -tol) || (c3 < -tol && c4 > tol));
}

// Whether two outlines cross: pieces of them cross, or a corner or the middle
// of a piece of one lies clearly inside the region the other encloses while
// another lies clearly outside it (outlines that touch or run along each other
// do not cross). insideB tells whether a point lies in what b stands for.
bool outlinesCross(const std::vector<Vertex> &a, const std::vector<const std::vector<Vertex> *> &bs,
                   const std::function<bool(double, double)> &insideB, double tol, long long &budget)
{
    const size_t n = a.size();
    for (const std::vector<Vertex> *b : bs) {
        const size_t m = b->size();
        budget -= (long long)(3 * n * m);
        if (budget < 0)
            return false;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < m; ++j)
                if (segmentsCross(a[i], a[(i + 1) % n], (*b)[j], (*b)[(j + 1) % m], tol))
                    return true;
    }
    bool in = false, out = false;
    for (size_t i = 0; i < n && !(in && out); ++i) {
        const Vertex &p = a[i], &q = a[(i + 1) % n];
        for (const Vertex &x : {p, Vertex{(p.x + q.x) / 2, (p.y + q.y) / 2, 0}}) {
            double d = std::numeric_limits<double>::infinity();
            for (const std::vector<Vertex> *b : bs)
                for (size_t j = 0; j < b->size(); ++j)
                    d = std::min(d, pointSegmentDistance(x.x, x.y, (*b)[j], (*b)[(j + 1) % b->size()]));
            if (d <= tol)
                continue;
            (insideB(x.x, x.y) ? in : out) = true;
        }
    }
    return in && out;
}

} // namespace

namespace {

// Boxes filed by size and place, so that the boxes holding a point or
// meeting a box are found without looking at the rest: a box whose larger
// side is at most 2^e lies at level e, filed in the cells 2^e wide that it
// covers (two by two at most). A box as large as another or larger lies at
// its level or above, so the boxes around a point are in one cell a level.
// Each cell lists its boxes in the order they were filed.
class BoxIndex {
public:
    // Files boxes[k] for each k of order (every box when order is empty), in that order.
    explicit BoxIndex(const std::vector<QRectF> &boxes, const std::vector<size_t> &order = {})
        : m_level(boxes.size(), 0), m_stamp(boxes.size(), 0)
    {
        const size_t count = order.empty() ? boxes.size() : order.size();
        m_cells.reserve(count);
        for (size_t k = 0; k < count; ++k) {
            const size_t i = order.empty() ? k : order[k];
            const int e = levelOf(boxes[i]);
            m_level[i] = e;
            if (!forCells(boxes[i], e, [&](const Key &key) { m_cells[key].push_back(i); }))
                m_everywhere.push_back(i);
            m_levels.push_back(e);
        }
        std::sort(m_levels.begin(), m_levels.end());
        m_levels.erase(std::unique(m_levels.begin(), m_levels.end()), m_levels.end());
    }

    static int levelOf(const QRectF &b)
    {
        const double side = std::max(b.width(), b.height());
        if (!(side > 0))
            return std::numeric_limits<double>::min_exponent - 53;
        int e = 0;
        std::frexp(side, &e); // side ≤ 2^e
        return e;
    }
    int level(size_t i) const { return m_level[i]; }

    // Calls visit with the list of each cell that holds (x, y), at level
    // from and above, and with the boxes too large to file.
    template <class F> void cellsAt(double x, double y, int from, F visit) const
    {
        for (auto it = std::lower_bound(m_levels.begin(), m_levels.end(), from); it != m_levels.end(); ++it)
            if (auto c = m_cells.find(keyOf(*it, cellOf(x, *it), cellOf(y, *it))); c != m_cells.end())
                visit(c->second);
        if (!m_everywhere.empty())
            visit(m_everywhere);
    }

    // Calls visit(i) once for each box at level from or above that is filed
    // in a cell the area meets.
    template <class F> void meeting(const QRectF &area, int from, F visit)
    {
        ++m_query;
        auto each = [&](const std::vector<size_t> &list) {
            for (size_t i : list)
                if (m_stamp[i] != m_query) {
                    m_stamp[i] = m_query;
                    visit(i);
                }
        };
        for (auto it = std::lower_bound(m_levels.begin(), m_levels.end(), from); it != m_levels.end(); ++it) {
            const bool filed = forCells(area, *it, [&](const Key &key) {
                if (auto c = m_cells.find(key); c != m_cells.end())
                    each(c->second);
            });
            if (!filed) // the area covers too many cells: every box of the level
                for (const auto &[key, list] : m_cells)
                    if (key.level == *it)
                        each(list);
        }
        each(m_everywhere);
    }

private:
    struct Key {
        int level;
        long long x, y;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k) const noexcept
        {
            return CellHash{}({(long long)((unsigned long long)k.x * 0x9E3779B97F4A7C15ULL + (unsigned long long)k.level), k.y});
        }
    };
    static Key keyOf(int level, long long x, long long y) { return {level, x, y}; }
    // The cell of a coordinate at a level: floor(v / 2^level), held within ±2⁵⁰.
    static long long cellOf(double v, int level)
    {
        constexpr double kLimit = 1125899906842624.0; // 2^50
        const double c = std::floor(std::ldexp(v, -level));
        if (!(c > -kLimit))
            return -(1LL << 50);
        return c > kLimit ? 1LL << 50 : (long long)c;
    }
    // Calls f for the key of each cell of the level the box covers; false
    // (and no call) when that would be more than 3 × 3 cells.
    template <class F> static bool forCells(const QRectF &b, int level, F f)
    {
        const long long x0 = cellOf(b.left(), level), x1 = cellOf(b.right(), level);
        const long long y0 = cellOf(b.top(), level), y1 = cellOf(b.bottom(), level);
        if (x1 - x0 > 2 || y1 - y0 > 2 || x1 < x0 || y1 < y0)
            return false;
        for (long long x = x0; x <= x1; ++x)
            for (long long y = y0; y <= y1; ++y)
                f(keyOf(level, x, y));
        return true;
    }

    std::vector<int> m_level;
    std::vector<int> m_levels;
    std::vector<size_t> m_everywhere;
    std::unordered_map<Key, std::vector<size_t>, KeyHash> m_cells;
    std::vector<unsigned> m_stamp;
    unsigned m_query = 0;
};

// Calls visit(a, b) once for each pair of boxes that meet or lie within the
// finer of their tolerances (tol, one for each box; none: 0) of each other
// (a and b in either order), found through the index, until visit returns true.
template <class F> void meetingPairs(const std::vector<QRectF> &boxes, const std::vector<double> &tol, F visit)
{
    BoxIndex index(boxes);
    bool stop = false;
    for (size_t a = 0; a < boxes.size() && !stop; ++a) {
        const int level = index.level(a);
        const QRectF &ba = boxes[a];
        const double ta = tol.empty() ? 0 : tol[a];
        index.meeting(ba.adjusted(-ta, -ta, ta, ta), level, [&](size_t b) {
            if (stop || (index.level(b) == level && b <= a))
                return; // met from b's side
            const QRectF &bb = boxes[b];
            const double t = tol.empty() ? 0 : std::min(ta, tol[b]);
            if (bb.left() > ba.right() + t || bb.right() < ba.left() - t || bb.top() > ba.bottom() + t || bb.bottom() < ba.top() - t)
                return;
            stop = visit(a, b);
        });
    }
}

// The refusal of a drawing whose outlines side by side would take longer to
// join than any section drawing does (the reader's budget of comparisons).
[[noreturn]] void tooMuchJoining()
{
    fail(QStringLiteral("图形中并排相接的轮廓太多,拼合它们所需的比较超出了截面图形应有的范围,不能从中找出截面。\n"
                        "请在绘图程序中把要计算的截面单独存为一个图形文件后再量取。"));
}

// An outline and where it lies: its parent is the smallest outline around
// it. tolerance: how close its edges must lie to another's to be shared (two
// outlines compare at the finer of their tolerances).
struct Outline {
    Loop loop;
    double area;
    QRectF box;
    int parent = -1;
    double tolerance = 0;
};

// A section built from outlines: the region and the outer outlines it was
// built from (several when outlines side by side were joined).
struct Built {
    Region region;
    std::vector<size_t> outers;
    // For each of outers (where joined), whether a piece of its edges is a
    // piece of the section's outer outline.
    std::vector<bool> alongOuter;
};

// The sections one reading makes of some outlines: members are indexes into
// outlines, depth their depths in this reading (even: an outer outline, odd:
// a hole of its parent, which is a member). The outlines are turned in place,
// outer ones counter-clockwise and holes clockwise. Outer outlines with one
// parent that lie side by side along an edge become one section: sets of them
// found by comparing the outlines whose boxes touch, in order of their left edges.
// progress is told how far the work is, 0 to 1.
std::vector<Built> assemble(std::vector<Outline> &nodes, const std::vector<size_t> &members, const std::vector<int> &depth,
                            long long &budget, const Progress &progress)
{
    // The joining of one large set runs ahead of the count of outlines: what
    // is told never goes back.
    double reached = 0;
    auto report = [&](double done) {
        reached = std::max(reached, done);
        progress(reached);
    };
    auto tell = [&](size_t k, size_t n, double from, double to) {
        if (progress && k % 8192 == 0)
            report(from + (to - from) * double(k) / double(std::max<size_t>(n, 1)));
    };
    for (size_t k = 0; k < members.size(); ++k) {
        tell(k, members.size(), 0, 0.2);
        const size_t i = members[k];
        if ((depth[i] % 2 == 0) != (nodes[i].loop.signedArea() > 0))
            nodes[i].loop.reverse();
    }
    std::vector<size_t> outers;
    for (size_t i : members)
        if (depth[i] % 2 == 0)
            outers.push_back(i);
    std::stable_sort(outers.begin(), outers.end(), [&](size_t a, size_t b) { return nodes[a].box.left() < nodes[b].box.left(); });
    std::vector<size_t> set(nodes.size());
    for (size_t i : outers)
        set[i] = i;
    auto find = [&](size_t i) {
        while (set[i] != i)
            i = set[i] = set[set[i]];
        return i;
    };
    // Outlines side by side have one parent: each parent's outer outlines
    // are looked through by an index of their boxes (outlines of one parent
    // do not lie inside each other, so few boxes meet).
    bool joined = false;
    std::map<int, std::vector<size_t>> byParent; // positions in outers, by left edge
    for (size_t a = 0; a < outers.size(); ++a)
        byParent[nodes[outers[a]].parent].push_back(a);
    size_t looked = 0;
    for (const auto &[parent, group] : byParent) {
        tell(looked, outers.size(), 0.2, 0.5);
        looked += group.size();
        if (group.size() < 2)
            continue;
        std::vector<QRectF> boxes;
        std::vector<double> tols;
        boxes.reserve(group.size());
        tols.reserve(group.size());
        for (size_t a : group) {
            boxes.push_back(nodes[outers[a]].box);
            tols.push_back(nodes[outers[a]].tolerance);
        }
        size_t pairs = 0;
        // group by name: clang before 16 cannot capture a structured binding.
        meetingPairs(boxes, tols, [&, &group = group](size_t ga, size_t gb) {
            if (progress && ++pairs % 4096 == 0)
                report(0.2 + 0.3 * double(looked) / double(outers.size()));
            const size_t a = group[std::min(ga, gb)], b = group[std::max(ga, gb)];
            if (find(outers[a]) == find(outers[b]))
                return budget < 0;
            const double tolerance = std::min(nodes[outers[a]].tolerance, nodes[outers[b]].tolerance);
            if (shareAnEdge(nodes[outers[a]].loop, nodes[outers[b]].loop, tolerance, budget)) {
                set[find(outers[b])] = find(outers[a]);
                joined = true;
            }
            return budget < 0;
        });
    }
    if (budget < 0)
        tooMuchJoining();
    // Each set of outlines joined into one outer outline (and the holes the
    // join makes), once; a set that does not join cleanly stays as it was.
    std::map<size_t, std::vector<size_t>> sets;
    if (joined)
        for (size_t i : outers)
            sets[find(i)].push_back(i);
    std::vector<Built> out;
    out.reserve(outers.size());
    constexpr size_t kNone = size_t(-1);
    std::vector<size_t> builtOf(nodes.size(), kNone);
    std::vector<bool> tried(nodes.size(), false); // sets whose join was tried (by their first outline)
    for (size_t k = 0; k < outers.size(); ++k) {
        tell(k, outers.size(), 0.5, 0.8);
        const size_t i = outers[k];
        if (builtOf[i] != kNone)
            continue;
        if (auto it = sets.find(find(i)); it != sets.end() && it->second.size() > 1 && !tried[find(i)]) {
            tried[find(i)] = true;
            std::vector<const Loop *> parts;
            double tolerance = std::numeric_limits<double>::infinity();
            for (size_t k : it->second) {
                parts.push_back(&nodes[k].loop);
                tolerance = std::min(tolerance, nodes[k].tolerance);
            }
            const double at = double(k), n = double(outers.size());
            std::vector<bool> alongOuter;
            std::vector<Loop> joinedLoops = joinOutlines(
                parts, tolerance, budget,
                [&](double done) {
                    if (progress)
                        report(0.5 + 0.3 * (at + done * double(parts.size())) / n);
                },
                &alongOuter);
            if (budget < 0)
                tooMuchJoining();
            if (!joinedLoops.empty()) {
                Built b;
                b.region.outer = std::move(joinedLoops.front());
                b.region.holes.assign(std::make_move_iterator(joinedLoops.begin() + 1), std::make_move_iterator(joinedLoops.end()));
                b.outers = it->second;
                b.alongOuter = std::move(alongOuter);
                for (size_t k : it->second)
                    builtOf[k] = out.size();
                out.push_back(std::move(b));
                continue;
            }
        }
        Built b;
        b.region.outer = nodes[i].loop;
        b.outers = {i};
        builtOf[i] = out.size();
        out.push_back(std::move(b));
    }
    for (size_t k = 0; k < members.size(); ++k) {
        tell(k, members.size(), 0.8, 0.9);
        const size_t i = members[k];
        if (depth[i] % 2 != 0)
            out[builtOf[size_t(nodes[i].parent)]].region.holes.push_back(nodes[i].loop);
    }
    // By left edge, then bottom.
    std::vector<std::pair<QPointF, size_t>> corner(out.size());
    for (size_t k = 0; k < out.size(); ++k)
        corner[k] = {out[k].region.bounds().topLeft(), k};
    std::stable_sort(corner.begin(), corner.end(), [](const auto &a, const auto &b) {
        return a.first.x() != b.first.x() ? a.first.x() < b.first.x() : a.first.y() < b.first.y();
    });
    std::vector<Built> sorted;
    sorted.reserve(out.size());
    for (const auto &c : corner)
        sorted.push_back(std::move(out[c.second]));
    if (progress)
        report(1);
    return sorted;
}

// The sections as drawn and, when withBorders, those read with a border line
// left out (see sectionChoices).
SectionChoices readSections(const std::vector<Loop> &input, double tolerance, bool withBorders, const Progress &progress)
{
    std::vector<Outline> nodes;
    nodes.reserve(input.size());
    for (const Loop &l : input)
        nodes.push_back({l, std::abs(l.signedArea()), l.bounds()});
    // Where the caller gives none, each outline's tolerance follows the size
    // of the outlines lying together with it, not the whole drawing's.
    std::vector<QRectF> boxes;
    boxes.reserve(nodes.size());
    for (const Outline &n : nodes)
        boxes.push_back(n.box);
    const std::vector<double> tols = tolerance < 0 ? localTolerances(boxes) : std::vector<double>(nodes.size(), tolerance);
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i].tolerance = tols[i];
    // Smallest enclosing outline first: sorted by area, each outline's parent
    // is the first larger one holding a point inside it, looked for among the
    // outlines filed in the index where that point lies.
    std::vector<size_t> order(nodes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return nodes[a].area < nodes[b].area; });
    const BoxIndex index(boxes, order);
    for (size_t oi = 0; oi < order.size(); ++oi) {
        if (progress && oi % 4096 == 0)
            progress(0.8 * double(oi) / double(order.size()));
        const size_t ni = order[oi];
        Outline &n = nodes[ni];
        // A point inside the outline decides, since the outlines of one
        // section do not cross; one off its edges, as an outline may touch
        // the one around it or lie beside another along an edge.
        const Vertex p = pointInside(n.loop);
        const QRectF &nb = n.box;
        double parentArea = std::numeric_limits<double>::infinity();
        index.cellsAt(p.x, p.y, index.level(ni), [&](const std::vector<size_t> &list) {
            // Filed by area: from the first larger outline on, up to the
            // smallest holder found so far.
            auto it = std::upper_bound(list.begin(), list.end(), n.area, [&](double a, size_t j) { return a < nodes[j].area; });
            for (; it != list.end() && nodes[*it].area < parentArea; ++it) {
                const Outline &m = nodes[*it];
                const QRectF &mb = m.box;
                if (nb.left() < mb.left() || nb.right() > mb.right() || nb.top() < mb.top() || nb.bottom() > mb.bottom())
                    continue;
                if (m.loop.contains(p.x, p.y)) {
                    n.parent = int(*it);
                    parentArea = m.area;
                    break;
                }
            }
        });
    }
    // Depths and the outermost outline around each, parents being larger,
    // so from the largest down.
    std::vector<int> depth(nodes.size(), 0);
    std::vector<size_t> root(nodes.size());
    std::vector<std::vector<size_t>> children(nodes.size());
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const int parent = nodes[*it].parent;
        depth[*it] = parent < 0 ? 0 : depth[size_t(parent)] + 1;
        root[*it] = parent < 0 ? *it : root[size_t(parent)];
        if (parent >= 0)
            children[size_t(parent)].push_back(*it);
    }
    // An outermost outline holding other outlines reads two ways: a
    // profile's outer wall around its chambers (a tube, with a bar, a liner
    // or a screw port in the chamber or without), or a sheet border drawn
    // around sections (one line; or two, the sections inside the inner one),
    // whatever those sections are: a tube, or a solid angle, T-bar or bead
    // holding no outline of its own. Nothing in the outlines tells which, so
    // both are offered.
    std::vector<int> twoWayOf(nodes.size(), -1);
    SectionChoices out;
    if (withBorders) {
        std::vector<size_t> twoWay;
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].parent < 0 && !children[i].empty())
                twoWay.push_back(i);
        std::stable_sort(twoWay.begin(), twoWay.end(), [&](size_t a, size_t b) { return nodes[a].box.left() < nodes[b].box.left(); });
        for (size_t k = 0; k < twoWay.size(); ++k) {
            twoWayOf[twoWay[k]] = int(k);
            out.twoWay.push_back(nodes[twoWay[k]].box);
        }
    }

    // As drawn: every outline at its depth.
    long long budget = 50'000'000; // comparisons; beyond it the drawing is refused
    std::vector<size_t> members(nodes.size());
    for (size_t i = 0; i < members.size(); ++i)
        members[i] = i;
    std::vector<Built> drawn = assemble(nodes, members, depth, budget, [&](double done) { if (progress) progress(0.8 + 0.1 * done); });
    // The reading of a section as drawn: of the outline reading two ways
    // around it, or that is one of its outer outlines (a tube joined with
    // a frame drawn against its edge).
    auto asDrawn = [&](Region region, const std::vector<size_t> &outers) {
        SectionChoice c{std::move(region)};
        size_t r = root[outers.front()];
        for (size_t o : outers)
            if (twoWayOf[root[o]] >= 0) {
                r = root[o];
                break;
            }
        if (twoWayOf[r] >= 0) {
            c.outline = twoWayOf[r];
            const bool ownWall = std::find(outers.begin(), outers.end(), r) != outers.end();
            c.reading = !ownWall && children[r].size() == 1 ? Reading::WallOrTwoLines : Reading::Wall;
        }
        c.joined = outers.size();
        return c;
    };
    // Every section joined from outer outlines side by side reads two ways
    // too: the whole, or each of those outlines on its own with its holes
    // (a frame that a dimension's lines close against a profile's edge is
    // joined to it as a T drawn as two rectangles is), in the whole's
    // reading. The next reading turns the outlines, so the parts of each
    // are taken as it is assembled; they follow every reading, the parts
    // of one whole together, by left edge then bottom.
    // Where some of those outlines lie enclosed by the others, touching
    // the whole's outer outline nowhere along an edge, they may as well be
    // chambers (a tube drawn as lines with its wall cut in two: its chamber
    // is a face of those lines as much as the walls are), so the whole is
    // also offered with them left out as holes, after its parts.
    std::vector<SectionChoice> parts;
    using ReadPart = std::function<SectionChoice(Region, size_t)>;
    using ReadWhole = std::function<SectionChoice(Region, const std::vector<size_t> &)>;
    auto offerParts = [&](const Built &b, const ReadPart &read, const ReadWhole &readWhole) {
        const int whole = int(out.sections.size());
        if (!withBorders || b.outers.size() < 2)
            return;
        out.wholes.push_back(whole);
        const size_t first = parts.size();
        for (size_t o : b.outers) {
            Region part{nodes[o].loop, {}};
            for (size_t h : children[o])
                part.holes.push_back(nodes[h].loop);
            parts.push_back(read(std::move(part), o));
            parts.back().partOf = whole;
        }
        std::stable_sort(parts.begin() + std::ptrdiff_t(first), parts.end(), [](const SectionChoice &a, const SectionChoice &c) {
            const QPointF p = a.region.bounds().topLeft(), q = c.region.bounds().topLeft();
            return p.x() != q.x() ? p.x() < q.x() : p.y() < q.y();
        });
        std::vector<size_t> along;
        std::vector<const Loop *> loops;
        double tol = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < b.outers.size() && k < b.alongOuter.size(); ++k)
            if (b.alongOuter[k]) {
                along.push_back(b.outers[k]);
                loops.push_back(&nodes[b.outers[k]].loop);
                tol = std::min(tol, nodes[b.outers[k]].tolerance);
            }
        if (along.empty() || along.size() == b.outers.size())
            return;
        std::vector<Loop> joined = along.size() == 1 ? std::vector<Loop>{nodes[along[0]].loop} : joinOutlines(loops, tol, budget, {});
        if (budget < 0)
            tooMuchJoining();
        if (joined.empty())
            return;
        Region hollow{std::move(joined.front()), {}};
        hollow.holes.assign(std::make_move_iterator(joined.begin() + 1), std::make_move_iterator(joined.end()));
        for (size_t o : along)
            for (size_t h : children[o])
                hollow.holes.push_back(nodes[h].loop);
        parts.push_back(readWhole(std::move(hollow), along));
        parts.back().hollowOf = whole;
    };
    for (Built &b : drawn) {
        offerParts(
            b, [&](Region part, size_t o) { return asDrawn(std::move(part), {o}); },
            [&](Region region, const std::vector<size_t> &outers) { return asDrawn(std::move(region), outers); });
        out.sections.push_back(asDrawn(std::move(b.region), b.outers));
    }
    // The outlines that read two ways as one border line each: left out,
    // what they enclose one level up.
    if (!out.twoWay.empty()) {
        members.clear();
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].parent >= 0 && twoWayOf[root[i]] >= 0) {
                members.push_back(i);
                --depth[i];
            }
        auto oneLine = [&](Region region, size_t o, size_t joined) {
            return SectionChoice{std::move(region), Reading::OneLine, twoWayOf[root[o]], joined};
        };
        for (Built &b : assemble(nodes, members, depth, budget, [&](double done) { if (progress) progress(0.9 + 0.1 * done); })) {
            offerParts(
                b, [&](Region part, size_t o) { return oneLine(std::move(part), o, 1); },
                [&](Region region, const std::vector<size_t> &outers) { return oneLine(std::move(region), outers.front(), outers.size()); });
            out.sections.push_back(oneLine(std::move(b.region), b.outers.front(), b.outers.size()));
        }
    }
    out.sections.insert(out.sections.end(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
    return out;
}

} // namespace

SectionChoices sectionChoices(const std::vector<Loop> &loops, double tolerance, const Progress &progress)
{
    return readSections(loops, tolerance, true, progress);
}

std::vector<Region> regions(const std::vector<Loop> &loops, double tolerance, const Progress &progress)
{
    SectionChoices choices = readSections(loops, tolerance, false, progress);
    std::vector<Region> out;
    out.reserve(choices.sections.size());
    for (SectionChoice &c : choices.sections)
        out.push_back(std::move(c.region));
    return out;
}

namespace {

// The tolerances of the sections (first) and the open chains (after them):
// the caller's, or where it gave none (below 0) a millionth of the size of
// the sections and chains lying together with each (localTolerances), so
// that one far away changes nothing. Two compare at the finer of theirs.
std::vector<double> tolerancesOf(const std::vector<Region> &sections, const std::vector<OpenChain> &open, double tolerance)
{
    if (tolerance >= 0)
        return std::vector<double>(sections.size() + open.size(), tolerance);
    std::vector<QRectF> boxes;
    boxes.reserve(sections.size() + open.size());
    for (const Region &r : sections)
        boxes.push_back(r.bounds());
    for (const OpenChain &c : open)
        boxes.push_back(c.outline.bounds());
    return localTolerances(boxes);
}

} // namespace

Overlaps overlappingSections(const std::vector<Region> &sections, double tolerance, const Progress &progress)
{
    const std::vector<double> tols = tolerancesOf(sections, {}, tolerance);
    std::vector<std::vector<std::vector<Vertex>>> flat(sections.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        flat[i].push_back(flattened(sections[i].outer));
        for (const Loop &h : sections[i].holes)
            flat[i].push_back(flattened(h));
    }
    long long budget = 50'000'000; // comparisons; beyond it the rest are not compared, and the answer says so
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (progress && i % 1024 == 0)
            progress(0.5 * double(i) / double(sections.size()));
        // A hole reaching out of its own outer outline.
        const Loop &outer = sections[i].outer;
        for (size_t h = 1; h < flat[i].size(); ++h)
            if (outlinesCross(flat[i][h], {&flat[i][0]}, [&](double x, double y) { return outer.contains(x, y); }, tols[i], budget)) {
                out.push_back({int(i), int(i)});
                break;
            }
    }
    // Pairs whose boxes overlap, found through an index of the boxes.
    std::vector<QRectF> boxes;
    boxes.reserve(sections.size());
    for (const Region &r : sections)
        boxes.push_back(r.bounds());
    size_t pairs = 0;
    meetingPairs(boxes, {}, [&](size_t a, size_t b) {
        if (progress && ++pairs % 1024 == 0)
            progress(0.5 + 0.5 * (1 - 1 / (1 + double(pairs) / double(sections.size() + 1))));
        const size_t i = std::min(a, b), j = std::max(a, b);
        const double t = std::min(tols[i], tols[j]);
        const QRectF ba = boxes[i].adjusted(t, t, -t, -t);
        if (!ba.intersects(boxes[j]))
            return false;
        const Region &ri = sections[i], &rj = sections[j];
        std::vector<const std::vector<Vertex> *> li, lj;
        for (const auto &l : flat[i])
            li.push_back(&l);
        for (const auto &l : flat[j])
            lj.push_back(&l);
        bool cross = false;
        for (size_t k = 0; k < flat[i].size() && !cross; ++k)
            cross = outlinesCross(flat[i][k], lj, [&](double x, double y) { return rj.contains(x, y); }, t, budget);
        for (size_t k = 0; k < flat[j].size() && !cross; ++k)
            cross = outlinesCross(flat[j][k], li, [&](double x, double y) { return ri.contains(x, y); }, t, budget);
        if (cross)
            out.push_back({int(i), int(j)});
        return budget < 0;
    });
    std::sort(out.begin(), out.end());
    return {std::move(out), budget >= 0};
}

std::vector<int> sectionsInOpenChains(const std::vector<Region> &sections, const std::vector<OpenChain> &open, double tolerance)
{
    std::vector<int> out(sections.size(), -1);
    if (open.empty())
        return out;
    const std::vector<double> tols = tolerancesOf(sections, open, tolerance);
    const double *chainTol = tols.data() + sections.size();
    // Only chains that enclose an area can hold a section (a straight line cannot).
    std::vector<QRectF> boxes(open.size());
    std::vector<double> areas(open.size(), 0);
    std::vector<size_t> enclosing;
    for (size_t k = 0; k < open.size(); ++k) {
        boxes[k] = open[k].outline.bounds();
        areas[k] = std::abs(open[k].outline.signedArea());
        if (areas[k] > chainTol[k] * chainTol[k])
            enclosing.push_back(k);
    }
    const BoxIndex index(boxes, enclosing);
    long long budget = 50'000'000; // points tested against outlines; beyond it one point decides
    for (size_t s = 0; s < sections.size(); ++s) {
        const Loop &outer = sections[s].outer;
        const QRectF sb = outer.bounds();
        const Vertex p = pointInside(outer);
        const std::vector<Vertex> corners = flattened(outer);
        double best = std::numeric_limits<double>::infinity();
        index.cellsAt(p.x, p.y, BoxIndex::levelOf(sb) - 1, [&](const std::vector<size_t> &list) {
            for (size_t k : list) {
                const QRectF &cb = boxes[k];
                const double t = std::min(tols[s], chainTol[k]);
                if (areas[k] >= best || sb.left() < cb.left() - t || sb.right() > cb.right() + t || sb.top() < cb.top() - t ||
                    sb.bottom() > cb.bottom() + t)
                    continue;
                const Loop &chain = open[k].outline;
                if (!chain.contains(p.x, p.y))
                    continue;
                // Wholly inside: no corner of the section clearly outside the chain.
                budget -= (long long)(corners.size() * chain.vertices.size());
                bool inside = true;
                if (budget >= 0) {
                    const std::vector<Vertex> line = flattened(chain);
                    for (const Vertex &c : corners) {
                        if (chain.contains(c.x, c.y))
                            continue;
                        double d = std::numeric_limits<double>::infinity();
                        for (size_t j = 0; j < line.size() && d > t; ++j)
                            d = std::min(d, pointSegmentDistance(c.x, c.y, line[j], line[(j + 1) % line.size()]));
                        if (d > t) {
                            inside = false;
                            break;
                        }
                    }
                }
                if (inside) {
                    out[s] = int(k);
                    best = areas[k];
                }
            }
        });
    }
    return out;
}

std::vector<int> sectionsInOpenFigures(const std::vector<Region> &sections, const std::vector<OpenFigure> &figures, double tolerance)
{
    std::vector<int> out(sections.size(), -1);
    if (figures.empty())
        return out;
    std::vector<QRectF> boxes(figures.size());
    std::vector<double> areas(figures.size(), 0), tols(figures.size(), 0);
    for (size_t k = 0; k < figures.size(); ++k) {
        boxes[k] = figures[k].bounds;
        const std::vector<Vertex> &h = figures[k].hull;
        for (size_t i = 0; i + 2 < h.size(); ++i)
            areas[k] += ((h[i + 1].x - h[0].x) * (h[i + 2].y - h[0].y) - (h[i + 1].y - h[0].y) * (h[i + 2].x - h[0].x)) / 2;
        tols[k] = tolerance >= 0 ? tolerance : std::max(1e-9, sideOf(boxes[k]) * 1e-3);
    }
    const BoxIndex index(boxes);
    long long budget = 50'000'000; // corners tested against hull sides and discs; beyond it a section is taken to lie within
    for (size_t s = 0; s < sections.size(); ++s) {
        const Loop &outer = sections[s].outer;
        const QRectF sb = outer.bounds();
        const Vertex p = pointWithin(outer);
        std::vector<Vertex> corners;
        double best = std::numeric_limits<double>::infinity();
        index.cellsAt(p.x, p.y, BoxIndex::levelOf(sb) - 1, [&](const std::vector<size_t> &list) {
            for (size_t k : list) {
                const QRectF &fb = boxes[k];
                const double t = tols[k];
                if (areas[k] >= best || sb.left() < fb.left() - t || sb.right() > fb.right() + t || sb.top() < fb.top() - t ||
                    sb.bottom() > fb.bottom() + t)
                    continue;
                const OpenFigure &f = figures[k];
                if (!f.reaches(p.x, p.y, t))
                    continue;
                if (corners.empty())
                    corners = flattened(outer);
                budget -= (long long)(corners.size() * (f.hull.size() + f.discs.size() + 1));
                const bool within = budget < 0 ||
                    std::all_of(corners.begin(), corners.end(), [&](const Vertex &c) { return f.reaches(c.x, c.y, t); });
                // A section lying in an outline the lines only leave (a
                // profile drawn whole with a leader or a frame from it, and
                // its chamber read solid) is no part of what they leave open.
                const bool own = std::any_of(f.left.begin(), f.left.end(), [&](const Loop &l) { return l.contains(p.x, p.y); });
                if (within && !own) {
                    out[s] = int(k);
                    best = areas[k];
                }
            }
        });
    }
    return out;
}

std::vector<int> openChainsNear(const Region &section, const std::vector<OpenChain> &open, double margin)
{
    const QRectF b = section.bounds().adjusted(-margin, -margin, margin, margin);
    // Whether the straight piece pq meets the box (clipped to it, Liang–Barsky).
    auto meets = [&](const Vertex &p, const Vertex &q) {
        double t0 = 0, t1 = 1;
        const double dx = q.x - p.x, dy = q.y - p.y;
        for (const auto &[d, room] : {std::pair{-dx, p.x - b.left()}, {dx, b.right() - p.x}, {-dy, p.y - b.top()}, {dy, b.bottom() - p.y}}) {
            if (d == 0) {
                if (room < 0)
                    return false;
                continue;
            }
            const double r = room / d;
            if (d < 0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
            if (t0 > t1)
                return false;
        }
        return true;
    };
    std::vector<int> out;
    std::vector<Vertex> line;
    for (size_t k = 0; k < open.size(); ++k) {
        const OpenChain &c = open[k];
        if (const QRectF cb = c.outline.bounds(); cb.left() > b.right() || cb.right() < b.left() || cb.top() > b.bottom() || cb.bottom() < b.top())
            continue;
        // The lines drawn, not the openings closing it.
        const std::vector<Vertex> &v = c.outline.vertices;
        line.assign(1, {v.empty() ? 0 : v[0].x, v.empty() ? 0 : v[0].y, 0});
        for (size_t i = 0; i + 1 < v.size(); ++i)
            appendArcPoints(line, v[i], v[i + 1], v[i].bulge, kPi / 36);
        bool near = false;
        for (size_t i = 0; i + 1 < line.size() && !near; ++i)
            near = meets(line[i], line[i + 1]);
        if (near || (line.size() == 1 && b.contains(line[0].x, line[0].y)))
            out.push_back(int(k));
    }
    return out;
}

std::vector<int> sectionsInOpenRings(const std::vector<Region> &sections, const std::vector<OpenRing> &rings, double tolerance,
                                     const std::vector<QRectF> &arrowheads)
{
    std::vector<int> out(sections.size(), -1);
    if (rings.empty())
        return out;
    std::vector<QRectF> boxes;
    for (const Region &r : sections)
        boxes.push_back(r.bounds());
    for (const OpenRing &r : rings)
        boxes.push_back(r.bounds);
    const std::vector<double> tols = tolerance >= 0 ? std::vector<double>(boxes.size(), tolerance) : localTolerances(boxes);
    for (size_t s = 0; s < sections.size(); ++s) {
        if (sections[s].holes.empty() && std::find(arrowheads.begin(), arrowheads.end(), boxes[s]) != arrowheads.end())
            continue;
        for (size_t k = 0; k < rings.size() && out[s] < 0; ++k) {
            const QRectF &sb = boxes[s], &rb = rings[k].bounds;
            const double t = std::min(tols[s], tols[sections.size() + k]);
            if (sb.left() >= rb.left() - t && sb.right() <= rb.right() + t && sb.top() >= rb.top() - t && sb.bottom() <= rb.bottom() + t &&
                !(sb.width() >= rb.width() - t && sb.height() >= rb.height() - t))
                out[s] = int(k);
        }
    }
    return out;
}

std::vector<int> sectionsOnFramedOpenings(const std::vector<Region> &sections, const std::vector<FramedOpening> &framed, double tolerance)
{
    std::vector<int> out(sections.size(), -1);
    if (framed.empty())
        return out;
    // The openings by the left end of their box, so that each section looks
    // only at those within its bounds.
    std::vector<size_t> byX(framed.size());
    for (size_t k = 0; k < byX.size(); ++k)
        byX[k] = k;
    auto left = [&](size_t k) { return std::min(framed[k].from.x, framed[k].to.x); };
    std::sort(byX.begin(), byX.end(), [&](size_t a, size_t b) { return left(a) < left(b); });
    for (size_t s = 0; s < sections.size(); ++s) {
        const Loop &outer = sections[s].outer;
        const QRectF b = outer.bounds();
        const double t = tolerance >= 0 ? tolerance : roundingOf(sideOf(b));
        auto k = std::lower_bound(byX.begin(), byX.end(), b.left() - t, [&](size_t i, double x) { return left(i) < x; });
        for (; k != byX.end() && left(*k) <= b.right() + t; ++k) {
            const FramedOpening &o = framed[*k];
            const double mx = (o.from.x + o.to.x) / 2, my = (o.from.y + o.to.y) / 2;
            if (distanceToOutline(o.from, outer.vertices) <= t && distanceToOutline(o.to, outer.vertices) <= t && outer.contains(mx, my) &&
                (out[s] < 0 || int(*k) < out[s]))
                out[s] = int(*k);
        }
    }
    return out;
}

std::vector<int> sectionsInFramedHoles(const std::vector<Region> &sections, const std::vector<int> &onFramed)
{
    std::vector<int> out(sections.size(), -1);
    std::vector<size_t> framed;
    for (size_t j = 0; j < sections.size() && j < onFramed.size(); ++j)
        if (onFramed[j] >= 0)
            framed.push_back(j);
    if (framed.empty())
        return out;
    for (size_t s = 0; s < sections.size(); ++s) {
        if (s < onFramed.size() && onFramed[s] >= 0)
            continue; // warned of on its own outline
        const Vertex p = pointWithin(sections[s].outer);
        double innermost = std::numeric_limits<double>::infinity();
        for (size_t j : framed) {
            const Region &r = sections[j];
            const double area = std::abs(r.outer.signedArea());
            if (area < innermost && r.outer.contains(p.x, p.y) && !r.contains(p.x, p.y)) {
                innermost = area;
                out[s] = int(j);
            }
        }
    }
    return out;
}

namespace {

// The lines drawn of an open chain's outline, as straight pieces (arcs in
// steps of 5°): the outline without the straight lines that close its
// openings. t: how close an opening must match a piece to be taken for it.
// Each opening closes one piece: a lone straight line is its own opening
// too, the way back from its end to its start, and stays drawn.
std::vector<std::pair<Vertex, Vertex>> drawnPieces(const Loop &l, double t)
{
    std::vector<std::pair<Vertex, Vertex>> drawn;
    EndGrid openings(t * 4);
    for (size_t g = 0; g < l.gaps.size(); ++g)
        openings.add({l.gaps[g].x, l.gaps[g].y, 0}, g);
    std::vector<bool> taken(l.gaps.size(), false);
    const size_t n = l.vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const Vertex &p = l.vertices[i], &q = l.vertices[(i + 1) % n];
        if (p.bulge == 0) {
            const Vertex mid{(p.x + q.x) / 2, (p.y + q.y) / 2, 0};
            const double len = std::hypot(q.x - p.x, q.y - p.y);
            bool opening = false;
            openings.around(mid, [&](size_t g) {
                opening = !taken[g] && near(mid, {l.gaps[g].x, l.gaps[g].y, 0}, t) && std::abs(l.gaps[g].width - len) <= t;
                if (opening)
                    taken[g] = true;
                return opening ? 1 : 0;
            });
            if (!opening)
                drawn.push_back({p, q});
            continue;
        }
        std::vector<Vertex> arc{{p.x, p.y, 0}};
        appendArcPoints(arc, p, q, p.bulge, kPi / 36);
        for (size_t j = 0; j + 1 < arc.size(); ++j)
            drawn.push_back({arc[j], arc[j + 1]});
    }
    return drawn;
}

} // namespace

std::vector<int> sectionsHoldingOpenChains(const std::vector<Region> &sections, const std::vector<OpenChain> &open, double tolerance,
                                           const Progress &progress)
{
    std::vector<int> out(sections.size(), -1);
    if (open.empty())
        return out;
    const std::vector<double> tols = tolerancesOf(sections, open, tolerance);
    const double *chainTol = tols.data() + sections.size();
    // The lines drawn of each chain that nearly closes (an outline drawn
    // open; a leader with a shoulder or a bent centre mark encloses an area
    // across its opening, but is no outline), as straight pieces: its outline
    // without the straight lines that close its openings.
    std::vector<size_t> enclosing;
    std::vector<QRectF> boxes(open.size());
    std::vector<std::vector<std::pair<Vertex, Vertex>>> drawn(open.size());
    for (size_t k = 0; k < open.size(); ++k) {
        const Loop &l = open[k].outline;
        boxes[k] = l.bounds();
        const double t = chainTol[k];
        // Lines closing on themselves with no opening (two frames from the
        // same two corners of a profile, crossing each other) are open
        // nowhere: no outline drawn open.
        if (!open[k].nearlyClosed() || !(std::abs(l.signedArea()) > t * t) || !(open[k].widestGap().width > 0))
            continue;
        enclosing.push_back(k);
        drawn[k] = drawnPieces(l, t);
    }
    BoxIndex index(boxes, enclosing);
    long long budget = 50'000'000; // comparisons; beyond it a section is taken to hold the chain
    for (size_t s = 0; s < sections.size(); ++s) {
        if (progress && s % 256 == 0)
            progress(double(s) / double(sections.size()));
        const Region &r = sections[s];
        std::vector<std::vector<Vertex>> outlines{flattened(r.outer)};
        for (const Loop &h : r.holes)
            outlines.push_back(flattened(h));
        size_t pieces = 0;
        for (const auto &o : outlines)
            pieces += o.size();
        const QRectF sb = r.bounds().adjusted(-tols[s], -tols[s], tols[s], tols[s]);
        double pairTol = tols[s]; // the finer of the section's and the chain's it is compared with
        // Clearly inside the material: inside the section and off its outlines.
        auto inMaterial = [&](const Vertex &v) {
            if (!r.contains(v.x, v.y))
                return false;
            for (const auto &o : outlines)
                for (size_t j = 0; j < o.size(); ++j)
                    if (pointSegmentDistance(v.x, v.y, o[j], o[(j + 1) % o.size()]) <= pairTol)
                        return false;
            return true;
        };
        index.meeting(sb, std::numeric_limits<int>::min(), [&](size_t k) {
            if (!boxes[k].intersects(sb))
                return;
            if (out[s] >= 0 && open[size_t(out[s])].length >= open[k].length) // one found: a longer one takes its place
                return;
            pairTol = std::min(tols[s], chainTol[k]);
            budget -= (long long)(drawn[k].size() * pieces * 3);
            bool holds = budget < 0;
            for (size_t i = 0; i < drawn[k].size() && !holds; ++i) {
                const auto &[p, q] = drawn[k][i];
                holds = inMaterial(p) || inMaterial({(p.x + q.x) / 2, (p.y + q.y) / 2, 0});
                for (size_t o = 0; o < outlines.size() && !holds; ++o)
                    for (size_t j = 0; j < outlines[o].size() && !holds; ++j)
                        holds = segmentsCross(p, q, outlines[o][j], outlines[o][(j + 1) % outlines[o].size()], pairTol);
            }
            if (!holds && !drawn[k].empty())
                holds = inMaterial(drawn[k].back().second);
            if (holds)
                out[s] = int(k);
        });
    }
    return out;
}

std::vector<int> sectionsHoldingFigures(const std::vector<Region> &sections, const std::vector<OpenFigure> &figures,
                                       const std::vector<OpenChain> &open, double tolerance)
{
    std::vector<int> out(sections.size(), -1);
    if (figures.empty() || open.empty())
        return out;
    const std::vector<double> tols = tolerancesOf(sections, open, tolerance);
    const double *chainTol = tols.data() + sections.size();
    std::vector<std::vector<std::pair<Vertex, Vertex>>> drawn(open.size());
    long long budget = 50'000'000; // points compared with outline pieces; beyond it a section is taken to hold the figure
    for (size_t s = 0; s < sections.size(); ++s) {
        const Region &r = sections[s];
        const QRectF sb = r.bounds();
        std::vector<std::vector<Vertex>> outlines;
        size_t pieces = 0;
        // Clearly inside the material: inside the section and off its outlines.
        auto inMaterial = [&](const Vertex &v, double t) {
            if (!r.contains(v.x, v.y))
                return false;
            if (outlines.empty()) {
                outlines.push_back(flattened(r.outer));
                for (const Loop &h : r.holes)
                    outlines.push_back(flattened(h));
                for (const auto &o : outlines)
                    pieces += o.size();
            }
            budget -= (long long)pieces;
            if (budget < 0)
                return true;
            for (const auto &o : outlines)
                for (size_t j = 0; j < o.size(); ++j)
                    if (pointSegmentDistance(v.x, v.y, o[j], o[(j + 1) % o.size()]) <= t)
                        return false;
            return true;
        };
        for (size_t f = 0; f < figures.size() && out[s] < 0; ++f) {
            if (!figures[f].bounds.intersects(sb))
                continue;
            QRectF held; // of the figure's lines lying in the material
            for (const int k : figures[f].runsAlong) {
                if (k < 0 || size_t(k) >= open.size())
                    continue;
                if (const QRectF cb = open[size_t(k)].outline.bounds();
                    cb.left() < sb.left() || cb.right() > sb.right() || cb.top() < sb.top() || cb.bottom() > sb.bottom())
                    continue;
                const double t = std::min(tols[s], chainTol[k]);
                if (drawn[size_t(k)].empty())
                    drawn[size_t(k)] = drawnPieces(open[size_t(k)].outline, chainTol[k]);
                const auto &d = drawn[size_t(k)];
                const bool within = !d.empty() && std::all_of(d.begin(), d.end(), [&](const std::pair<Vertex, Vertex> &pq) {
                    const auto &[p, q] = pq;
                    return inMaterial(p, t) && inMaterial({(p.x + q.x) / 2, (p.y + q.y) / 2, 0}, t) && inMaterial(q, t);
                });
                if (within) {
                    const QRectF cb = open[size_t(k)].outline.bounds();
                    held = held.isNull() ? cb : QRectF(QPointF(std::min(held.left(), cb.left()), std::min(held.top(), cb.top())),
                                                       QPointF(std::max(held.right(), cb.right()), std::max(held.bottom(), cb.bottom())));
                }
            }
            // Spanning a chamber's share of the section (a thirtieth of its
            // box at least): a dimension's lines lying in a sheet read as a
            // profile's wall are a frame beside a profile in its hole. Lines
            // leaving only whole outlines (a frame drawn from the tube in
            // the sheet's hole, the long sides of a chamber drawn open
            // pointing at the chamber beside it) span an eighth at least:
            // a chamber is no smaller a share of its profile.
            const double share = figures[f].left.empty() ? 30 : 8;
            if (held.width() * held.height() >= sb.width() * sb.height() / share)
                out[s] = int(f);
        }
    }
    return out;
}

std::vector<int> openChainsInside(const Region &section, const std::vector<OpenChain> &open, double tolerance)
{
    std::vector<int> out;
    if (open.empty())
        return out;
    const std::vector<double> tols = tolerancesOf({section}, open, tolerance);
    const std::vector<Vertex> outline = flattened(section.outer);
    const QRectF sb = section.bounds();
    long long budget = 50'000'000; // comparisons; beyond it a chain is taken to lie inside
    for (size_t k = 0; k < open.size(); ++k) {
        const double t = std::min(tols[0], tols[1 + k]);
        const QRectF cb = open[k].outline.bounds();
        if (cb.left() > sb.right() + t || cb.right() < sb.left() - t || cb.top() > sb.bottom() + t || cb.bottom() < sb.top() - t)
            continue;
        // Clearly outside: off the outer outline, not within it.
        auto outside = [&](const Vertex &v) { return !section.outer.contains(v.x, v.y) && distanceToOutline(v, section.outer.vertices) > t; };
        // A hatch's stroke: one straight line from side to side, at no corner.
        // (A line from corner to corner, or from inside, counts.)
        if (const std::vector<Vertex> &cv = open[k].outline.vertices; open[k].chains == 1 && cv.size() == 2 && cv[0].bulge == 0) {
            auto onSide = [&](const Vertex &v) {
                const bool corner = std::any_of(section.outer.vertices.begin(), section.outer.vertices.end(), [&](const Vertex &c) { return near(c, v, t); }) ||
                    std::any_of(section.holes.begin(), section.holes.end(), [&](const Loop &h) {
                        return std::any_of(h.vertices.begin(), h.vertices.end(), [&](const Vertex &c) { return near(c, v, t); });
                    });
                const bool on = distanceToOutline(v, section.outer.vertices) <= t ||
                    std::any_of(section.holes.begin(), section.holes.end(), [&](const Loop &h) { return distanceToOutline(v, h.vertices) <= t; });
                return on && !corner;
            };
            // A centre line: drawn across it, both ends past its outline.
            if ((onSide(cv[0]) && onSide(cv[1])) || (outside(cv[0]) && outside(cv[1])))
                continue;
        }
        const std::vector<std::pair<Vertex, Vertex>> drawn = drawnPieces(open[k].outline, t);
        budget -= (long long)(2 * drawn.size() * outline.size() + 2 * drawn.size());
        // Clearly inside: within the outer outline and off it.
        auto inside = [&](const Vertex &v) {
            if (!section.outer.contains(v.x, v.y))
                return false;
            for (size_t j = 0; j < outline.size(); ++j)
                if (pointSegmentDistance(v.x, v.y, outline[j], outline[(j + 1) % outline.size()]) <= t)
                    return false;
            return true;
        };
        if (budget < 0) {
            out.push_back(int(k));
            continue;
        }
        bool in = false, leaves = false;
        for (size_t i = 0; i < drawn.size() && !leaves; ++i) {
            const auto &[p, q] = drawn[i];
            const Vertex m{(p.x + q.x) / 2, (p.y + q.y) / 2, 0};
            in = in || inside(p) || inside(m) || inside(q);
            leaves = outside(p) || outside(m) || outside(q);
        }
        // A line running on out of the section (a leader from its edge whose
        // shoulder crosses it, a leader pointing into it from outside) is
        // drawn over it, not part of an outline it holds.
        if (in && !leaves)
            out.push_back(int(k));
    }
    return out;
}

bool touchesSection(const Region &section, const OpenChain &chain, double tolerance)
{
    const double t = tolerance >= 0 ? tolerance : roundingOf(sideOf(section.bounds()));
    return std::any_of(chain.outline.vertices.begin(), chain.outline.vertices.end(), [&](const Vertex &v) {
        return distanceToOutline(v, section.outer.vertices) <= t ||
            std::any_of(section.holes.begin(), section.holes.end(), [&](const Loop &h) { return distanceToOutline(v, h.vertices) <= t; });
    });
}

std::vector<std::vector<int>> openChainsLyingIn(const std::vector<Region> &sections, const std::vector<OpenChain> &open, double tolerance,
                                               const Progress &progress, const std::vector<bool> &together)
{
    std::vector<std::vector<int>> out(sections.size());
    if (open.empty())
        return out;
    const std::vector<double> tols = tolerancesOf(sections, open, tolerance);
    const double *chainTol = tols.data() + sections.size();
    std::vector<QRectF> boxes(open.size());
    for (size_t k = 0; k < open.size(); ++k)
        boxes[k] = open[k].outline.bounds();
    BoxIndex index(boxes);
    std::vector<std::vector<std::pair<Vertex, Vertex>>> drawn(open.size());
    std::vector<bool> prepared(open.size(), false);
    long long budget = 50'000'000; // comparisons; beyond it a section is taken to hold the first chain within its bounds
    std::vector<size_t> candidates;
    for (size_t s = 0; s < sections.size(); ++s) {
        if (progress && s % 256 == 0)
            progress(double(s) / double(sections.size()));
        const Region &r = sections[s];
        const double ts = tols[s];
        const QRectF sb = r.bounds();
        // Only chains within the section's bounds can lie wholly in it.
        candidates.clear();
        index.meeting(sb.adjusted(-ts, -ts, ts, ts), std::numeric_limits<int>::min(), [&](size_t k) {
            const QRectF &cb = boxes[k];
            const double t = std::min(ts, chainTol[k]);
            if (cb.left() >= sb.left() - t && cb.right() <= sb.right() + t && cb.top() >= sb.top() - t && cb.bottom() <= sb.bottom() + t)
                candidates.push_back(k);
        });
        std::sort(candidates.begin(), candidates.end());
        size_t pieces = r.outer.vertices.size();
        for (const Loop &h : r.holes)
            pieces += h.vertices.size();
        for (size_t k : candidates) {
            if (budget < 0) {
                if (out[s].empty())
                    out[s].push_back(int(k));
                break;
            }
            const double t = std::min(ts, chainTol[k]);
            if (!prepared[k]) {
                drawn[k] = drawnPieces(open[k].outline, chainTol[k]);
                prepared[k] = true;
            }
            budget -= (long long)(3 * drawn[k].size() * pieces + 1);
            // A lone straight line encloses nothing (a dimension line, a
            // centre line, a hatch's stroke).
            const std::vector<Vertex> &cv = open[k].outline.vertices;
            if (open[k].chains == 1 && cv.size() == 2 && cv[0].bulge == 0 && !(k < together.size() && together[k]))
                continue;
            // On one of the section's outlines (arcs exactly).
            auto onOutline = [&](const Vertex &v) {
                if (distanceToOutline(v, r.outer.vertices) <= t)
                    return true;
                return std::any_of(r.holes.begin(), r.holes.end(), [&](const Loop &h) { return distanceToOutline(v, h.vertices) <= t; });
            };
            // Lines drawn against the section (a leader from a corner, an
            // extension line from an edge, a hair running past a corner)
            // touch its outlines; a chain lying in it does not.
            bool outside = false, touches = false, inMaterial = false;
            for (size_t i = 0; i < drawn[k].size() && !outside && !touches; ++i) {
                const auto &[p, q] = drawn[k][i];
                for (const Vertex &v : {p, Vertex{(p.x + q.x) / 2, (p.y + q.y) / 2, 0}, q}) {
                    if (onOutline(v)) {
                        touches = true;
                        break;
                    }
                    if (!r.outer.contains(v.x, v.y)) {
                        outside = true;
                        break;
                    }
                    inMaterial = inMaterial || r.contains(v.x, v.y);
                }
            }
            if (!outside && !touches && inMaterial)
                out[s].push_back(int(k));
        }
    }
    return out;
}

} // namespace fx::dxf
