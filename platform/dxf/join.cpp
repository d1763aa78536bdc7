// Joining the lines of one group of entities into closed outlines.
//
// The lines, arcs and open polylines of a group make a graph. Its junctions
// are the points where ends meet (within rounding) and the points where an
// end lies on another line's body, which is split there; lines that cross
// without either ending there pass over each other. Every bounded face of
// the graph is an outline: its edges are walked with the face on the left,
// turning at each junction by the smallest angle. A profile closed by its
// own lines is found however many other lines end on its corners: a leader,
// an extension line or a spur bounds no face, and is left out of the
// outlines and told among the lines left open, as is a line linking two
// outlines (the same face on both its sides). Free ends facing each other
// alone across a small gap are bridged first, so an outline drawn with its
// corners missed by a hair closes.
#include "platform/dxf/internal.h"
#include "platform/dxf/section.h"

#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <set>

namespace fx::dxf::detail {

namespace {

constexpr size_t kNone = size_t(-1);

// An open line, arc or polyline of the group: at least two vertices, the
// last one's bulge unused.
struct Piece {
    std::vector<Vertex> v;
    size_t from = kNone, to = kNone; // the junctions of its ends
    bool outOfGraph = false;         // a straight line from one line's body to another's
    std::vector<size_t> edges;       // what it was split into, in order
};

// A piece of a line between two junctions, or a gap bridged between two free ends.
struct Edge {
    std::vector<Vertex> v; // from → to, the last vertex's bulge unused
    size_t from = 0, to = 0;
    size_t piece = kNone; // kNone for a gap bridged
    double gap = 0;       // the width of a gap bridged
    bool live = true;     // still in the graph (not a spur or a line with one face on both sides)
};

// Where a junction touches a piece's body: on its segment `segment`, at the
// share t (0 to 1) of it.
struct Touch {
    size_t segment;
    double t;
    size_t junction;
};

// The refusal of a group whose ends lie near so many lines that finding
// where they touch would take longer than any section drawing does.
[[noreturn]] void tooManyTouches()
{
    fail(QStringLiteral("图形中线条的端点与其他线条相接之处太多,找出它们所需的比较超出了截面图形应有的范围,不能从中找出截面。\n"
                        "请在绘图程序中把要计算的截面单独存为一个图形文件后再量取。"));
}

// For each piece, where the junctions touch its body away from its own ends
// (a line ending on another's side, or a polyline's end on its own body).
// The junctions are filed in cells as wide as a segment is long on average,
// and each segment looks only in the cells along it.
std::vector<std::vector<Touch>> touchesOf(const std::vector<Piece> &pieces, const std::vector<Vertex> &junctions, double tol,
                                          const Progress &progress)
{
    // Each segment as straight pieces (arcs in steps of at most 5°) with the
    // margin its chord leaves from the arc.
    double length = 0;
    size_t segments = 0;
    for (const Piece &p : pieces)
        for (size_t i = 0; i + 1 < p.v.size(); ++i, ++segments)
            length += std::hypot(p.v[i + 1].x - p.v[i].x, p.v[i + 1].y - p.v[i].y);
    const double cell = std::max(tol * 4, segments ? length / double(segments) : 0.0);
    FiledPoints filed;
    filed.reserve(junctions.size());
    for (size_t j = 0; j < junctions.size(); ++j)
        filed[{cellOf(junctions[j].x, cell), cellOf(junctions[j].y, cell)}].push_back(j);
    long long budget = 50'000'000; // cells and junctions looked at; beyond it the drawing is refused
    std::vector<std::vector<Touch>> out(pieces.size());
    std::vector<Vertex> chord;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (progress && k % 16384 == 0)
            progress(double(k) / double(pieces.size()));
        const Piece &piece = pieces[k];
        const std::vector<Vertex> &v = piece.v;
        // Junction j seen near segment `segment`: where it touches it.
        auto visit = [&](size_t segment, size_t j) {
            const Vertex &at = junctions[j];
            const Nearest n = nearestOnSegment(at, v[segment], v[segment + 1], v[segment].bulge);
            if (n.distance > tol)
                return;
            // On a vertex of the polyline it is split there; at its own
            // ends it is joined end to end, not split.
            const size_t vertex = near(at, v[segment], tol) ? segment : near(at, v[segment + 1], tol) ? segment + 1 : kNone;
            if (vertex == 0 || vertex == v.size() - 1)
                return;
            out[k].push_back(vertex == kNone ? Touch{segment, n.t, j} : Touch{vertex, 0, j});
        };
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            const Vertex &a = v[i], &b = v[i + 1];
            if (a.bulge == 0) {
                filedAlong(a, b, tol, cell, filed, budget, [&](size_t junction) { visit(i, junction); });
            } else {
                chord.assign(1, {a.x, a.y, 0});
                appendArcPoints(chord, a, b, a.bulge, kPi / 36);
                const ArcGeometry g = arcOf(a, b, a.bulge);
                const double step = std::abs(g.sweep) / double(chord.size() - 1);
                const double margin = tol + g.r * (1 - std::cos(step / 2));
                for (size_t s = 0; s + 1 < chord.size(); ++s)
                    filedAlong(chord[s], chord[s + 1], margin, cell, filed, budget, [&](size_t junction) { visit(i, junction); });
            }
            if (budget < 0)
                tooManyTouches();
        }
        // In order along the piece, each place once.
        std::vector<Touch> &t = out[k];
        std::sort(t.begin(), t.end(), [](const Touch &a, const Touch &b) { return a.segment != b.segment ? a.segment < b.segment : a.t < b.t; });
        // Junctions closer together than rounding split it once: a piece
        // between them would be no line at all.
        size_t kept = 0;
        for (size_t i = 0; i < t.size(); ++i)
            if (kept == 0 || !near(junctions[t[i].junction], junctions[t[kept - 1].junction], tol))
                t[kept++] = t[i];
        t.resize(kept);
    }
    return out;
}

// The graph of one group: junctions, edges and, for each junction, the
// half-edges leaving it in counter-clockwise order. Half-edge 2e runs along
// edge e from its first junction, 2e + 1 back from its last.
class Graph {
public:
    // rounding: how far apart two points may be and still be one.
    Graph(std::vector<Vertex> junctions, std::vector<Edge> &edges, double rounding)
        : m_at(std::move(junctions)), m_edges(edges), m_rounding(rounding)
    {
    }

    // Drops edges ending at a junction no other edge reaches (spurs), over
    // and over, then edges with the same face on both sides (a line linking
    // two outlines, or reaching into one), until none is left; gives the
    // faces of what remains.
    void prune(const Progress &progress)
    {
        // Each walk of the faces takes half of what is left to tell: what is
        // told never goes back.
        double from = 0, share = 0.5;
        while (true) {
            dropSpurs();
            traceFaces(progress ? Progress([&](double d) { progress(from + share * d); }) : Progress());
            from += share;
            share /= 2;
            bool dropped = false;
            for (size_t e = 0; e < m_edges.size(); ++e)
                if (m_edges[e].live && m_face[2 * e] == m_face[2 * e + 1]) {
                    m_edges[e].live = false;
                    dropped = true;
                }
            if (!dropped)
                return;
        }
    }

    // Walks the faces of the edges as they are, dropping none.
    void walk() { traceFaces({}); }

    // Half-edges of each face, in the order walked.
    const std::vector<std::vector<size_t>> &faces() const { return m_faces; }
    int faceOf(size_t halfEdge) const { return m_face[halfEdge]; }

    // The outline a face walks (its area positive where it is bounded).
    Loop loopOf(size_t face) const
    {
        Loop loop;
        for (size_t h : m_faces[face]) {
            const Edge &E = m_edges[h / 2];
            const std::vector<Vertex> v = h % 2 ? reversed(E.v) : E.v;
            loop.vertices.insert(loop.vertices.end(), v.begin(), v.end() - 1);
            if (E.gap > 0) {
                const Vertex &p = E.v.front(), &q = E.v.back();
                loop.gaps.push_back({(p.x + q.x) / 2, (p.y + q.y) / 2, E.gap});
            }
        }
        return loop;
    }

    // For each face, whether it is the outside of the edges it runs along
    // (of each set of edges connected, the face of the least signed area).
    std::vector<bool> outsides(const std::vector<double> &areas) const
    {
        JoinedSets sets(m_at.size());
        for (const Edge &E : m_edges)
            if (E.live)
                sets.join(E.from, E.to);
        std::unordered_map<size_t, size_t> least; // set → face
        for (size_t f = 0; f < m_faces.size(); ++f) {
            const size_t s = sets.find(m_edges[m_faces[f].front() / 2].from);
            auto [it, fresh] = least.try_emplace(s, f);
            if (!fresh && areas[f] < areas[it->second])
                it->second = f;
        }
        std::vector<bool> out(m_faces.size(), false);
        for (const auto &[s, f] : least)
            out[f] = true;
        return out;
    }

private:
    size_t head(size_t h) const { return h % 2 ? m_edges[h / 2].from : m_edges[h / 2].to; }
    size_t tail(size_t h) const { return h % 2 ? m_edges[h / 2].to : m_edges[h / 2].from; }

    void dropSpurs()
    {
        std::vector<size_t> degree(m_at.size(), 0);
        for (const Edge &E : m_edges)
            if (E.live) {
                ++degree[E.from];
                ++degree[E.to];
            }
        std::vector<std::vector<size_t>> touching(m_at.size());
        for (size_t e = 0; e < m_edges.size(); ++e)
            if (m_edges[e].live) {
                touching[m_edges[e].from].push_back(e);
                if (m_edges[e].to != m_edges[e].from)
                    touching[m_edges[e].to].push_back(e);
            }
        std::vector<size_t> ends;
        for (size_t j = 0; j < m_at.size(); ++j)
            if (degree[j] == 1)
                ends.push_back(j);
        while (!ends.empty()) {
            const size_t j = ends.back();
            ends.pop_back();
            for (size_t e : touching[j]) {
                Edge &E = m_edges[e];
                if (!E.live)
                    continue;
                E.live = false;
                --degree[E.from];
                --degree[E.to];
                const size_t other = E.from == j ? E.to : E.from;
                if (degree[other] == 1)
                    ends.push_back(other);
            }
        }
    }

    // How a half-edge leaves its junction: its direction, how it bends there
    // (positive to the left) and how far its direction may be off through
    // rounding (the rounding over the length of its first piece).
    struct Leaving {
        double angle, bend, spread;
        size_t h;
    };
    Leaving leaving(size_t h) const
    {
        const std::vector<Vertex> &v = m_edges[h / 2].v;
        const Vertex &p = h % 2 ? v[v.size() - 1] : v[0];
        const Vertex &q = h % 2 ? v[v.size() - 2] : v[1];
        const double bulge = h % 2 ? -v[v.size() - 2].bulge : v[0].bulge;
        const double chord = std::hypot(q.x - p.x, q.y - p.y);
        const double angle = std::remainder(std::atan2(q.y - p.y, q.x - p.x) - 2 * std::atan(bulge), 2 * kPi);
        const double bend = chord > 0 ? 4 * bulge / (chord * (1 + bulge * bulge)) : 0;
        return {angle, bend, chord > 0 ? std::min(kPi, m_rounding / chord) : kPi, h};
    }

    // The half-edges leaving a junction in counter-clockwise order. Where
    // several leave one way (within the rounding of their directions: a
    // line running on tangent to an arc, off the axes, differs from it in
    // the last bits), the one bending left lies further counter-clockwise:
    // their order is decided by how they bend, never by rounding.
    static void orderAround(std::vector<Leaving> &out)
    {
        std::sort(out.begin(), out.end(), [](const Leaving &a, const Leaving &b) { return a.angle != b.angle ? a.angle < b.angle : a.h < b.h; });
        const size_t n = out.size();
        if (n < 2)
            return;
        // Whether each and the one after it round the junction leave the same way.
        std::vector<char> joinsNext(n);
        for (size_t k = 0; k < n; ++k) {
            const Leaving &a = out[k], &b = out[(k + 1) % n];
            const double gap = k + 1 < n ? b.angle - a.angle : b.angle + 2 * kPi - a.angle;
            joinsNext[k] = gap <= a.spread + b.spread;
        }
        const auto byBend = [](const Leaving &a, const Leaving &b) { return a.bend < b.bend; };
        // The round begins after one that leaves another way than the next.
        const size_t cut = size_t(std::find(joinsNext.begin(), joinsNext.end(), 0) - joinsNext.begin());
        if (cut == n) { // every one leaves the same way
            std::stable_sort(out.begin(), out.end(), byBend);
            return;
        }
        std::rotate(out.begin(), out.begin() + std::ptrdiff_t(cut + 1) % std::ptrdiff_t(n), out.end());
        std::rotate(joinsNext.begin(), joinsNext.begin() + std::ptrdiff_t(cut + 1) % std::ptrdiff_t(n), joinsNext.end());
        for (size_t first = 0; first < n;) {
            size_t last = first;
            while (joinsNext[last])
                ++last;
            std::stable_sort(out.begin() + std::ptrdiff_t(first), out.begin() + std::ptrdiff_t(last) + 1, byBend);
            first = last + 1;
        }
    }

    // Walks every face: from a half-edge arriving at a junction, on along
    // the half-edge next clockwise from its way back, so the face stays on
    // the left and each turn is the smallest.
    void traceFaces(const Progress &progress)
    {
        const size_t halves = 2 * m_edges.size();
        std::vector<std::vector<Leaving>> out(m_at.size());
        for (size_t h = 0; h < halves; ++h)
            if (m_edges[h / 2].live)
                out[tail(h)].push_back(leaving(h));
        std::vector<size_t> position(halves, kNone);
        m_around.assign(m_at.size(), {});
        for (size_t j = 0; j < m_at.size(); ++j) {
            orderAround(out[j]);
            for (size_t k = 0; k < out[j].size(); ++k) {
                m_around[j].push_back(out[j][k].h);
                position[out[j][k].h] = k;
            }
        }
        m_face.assign(halves, -1);
        m_faces.clear();
        for (size_t h0 = 0; h0 < halves; ++h0) {
            if (progress && h0 % 65536 == 0)
                progress(double(h0) / double(std::max<size_t>(halves, 1)));
            if (!m_edges[h0 / 2].live || m_face[h0] >= 0)
                continue;
            const int f = int(m_faces.size());
            std::vector<size_t> walk;
            for (size_t h = h0; m_face[h] < 0;) {
                m_face[h] = f;
                walk.push_back(h);
                const std::vector<size_t> &at = m_around[head(h)];
                const size_t back = position[h ^ 1];
                h = at[(back + at.size() - 1) % at.size()];
            }
            m_faces.push_back(std::move(walk));
        }
    }

    std::vector<Vertex> m_at;
    std::vector<Edge> &m_edges;
    double m_rounding;
    std::vector<std::vector<size_t>> m_around;
    std::vector<int> m_face;
    std::vector<std::vector<size_t>> m_faces;
};

// The joining of one group, step by step, each step working on what the
// ones before it left: the entities read into closed outlines and open
// pieces; the junctions where their ends meet; the pieces split at the
// junctions into edges; free ends bridged across small gaps; the faces
// walked and the outlines kept; the lines bounding no kept face gathered
// into chains left open and told.
class GroupJoiner {
public:
    GroupJoiner(const Drawing &drawing, const std::vector<size_t> &entities, double size, JoinTolerances tol, Outlines &out,
                std::vector<FigurePart> &parts, const Progress &progress)
        : m_drawing(drawing), m_parts(parts), m_entities(entities), m_size(size),
          m_tolerance(tol.rounding >= 0 ? std::max(tol.rounding, 1e-12) : roundingOf(size)),
          m_gap(std::max(m_tolerance, tol.gap >= 0 ? tol.gap : size * 1e-3)), m_out(out), m_progress(progress),
          m_loopBase(out.loops.size())
    {
    }

    void run()
    {
        readEntities();
        findJunctions();
        splitAtJunctions();
        bridgeFreeEnds();
        walkFacesAndKeepOutlines();
        tellFramedOpenings();
        gatherLinesLeftOpen();
        tellRings();
        tellLinesLeftOpen();
        tellFigures();
    }

private:
    void tell(double done) const
    {
        if (m_progress)
            m_progress(done);
    }
    long long q(double v) const { return cellOf(v, m_tolerance); }

    // Drawings often hold the same line or outline twice, one on top of the
    // other; the copies are dropped, or they would close a face between
    // them or nest an outline inside its twin. An outline is a copy where its
    // bounds, area and centroid are another's: two faces with the same bounds
    // and area are no copies (the halves of a bar cut along its diagonal,
    // the two walls of a tube cut at opposite corners).
    bool fileCentroid(std::vector<long long> key, Loop l)
    {
        if (l.signedArea() < 0)
            l.reverse();
        const MassProperties m = massProperties(Region{std::move(l), {}});
        key.push_back(q(m.cx));
        key.push_back(q(m.cy));
        return m_seenCentroids.insert(std::move(key)).second;
    }
    void addLoop(Loop l)
    {
        std::vector<Loop> &loops = m_out.loops;
        dropRepeats(l.vertices, m_tolerance);
        std::vector<Vertex> &v = l.vertices;
        if (v.size() >= 2 && near(v.front(), v.back(), m_tolerance))
            v.pop_back(); // the closing vertex repeats the first
        if (v.size() < 2)
            return;
        const double area = std::abs(l.signedArea());
        if (!(area > m_tolerance * m_tolerance))
            return;
        const QRectF lb = l.bounds();
        std::vector<long long> key{q(lb.left()), q(lb.top()), q(lb.right()), q(lb.bottom()), cellOf(area, m_tolerance * m_tolerance)};
        const auto [first, fresh] = m_firstAlike.try_emplace(key, loops.size());
        if (!fresh) {
            if (first->second != kNone) {
                fileCentroid(key, loops[first->second]);
                first->second = kNone;
            }
            if (!fileCentroid(std::move(key), l))
                return;
        }
        loops.push_back(std::move(l));
    }
    // Whether a line (a piece, or an edge between junctions) is met for the
    // first time, either way round.
    bool firstCopy(std::set<std::vector<long long>> &seen, const std::vector<Vertex> &v) const
    {
        const bool flip = std::pair(q(v.back().x), q(v.back().y)) < std::pair(q(v.front().x), q(v.front().y));
        const std::vector<Vertex> w = flip ? reversed(v) : v;
        std::vector<long long> key;
        key.reserve(3 * w.size());
        for (const Vertex &p : w) {
            key.push_back(q(p.x));
            key.push_back(q(p.y));
            key.push_back(cellOf(p.bulge, 1e-6));
        }
        return seen.insert(std::move(key)).second;
    }

    // Closed polylines, circles and polylines or arcs returning to their
    // start are outlines as they are; every other line, arc and polyline is
    // a piece to be joined (copies dropped).
    void readEntities()
    {
        for (size_t k = 0; k < m_entities.size(); ++k) {
            if (m_progress && k % 16384 == 0)
                tell(0.2 * double(k) / double(m_entities.size()));
            const Entity &e = m_drawing.entities[m_entities[k]];
            std::vector<Vertex> v = e.path();
            if (v.size() < 2)
                continue;
            if (e.kind == EntityKind::Circle || (e.kind == EntityKind::Polyline && e.closed)) {
                addLoop(Loop{std::move(v), {}});
                continue;
            }
            if (near(v.front(), v.back(), m_tolerance) && v.size() > 2) {
                addLoop(Loop{std::move(v), {}}); // an open polyline or a full arc that returns to its start
                continue;
            }
            dropRepeats(v, m_tolerance);
            if (v.size() < 2)
                continue;
            v.back().bulge = 0;
            if (firstCopy(m_seenPieces, v))
                m_pieces.push_back(Piece{std::move(v), kNone, kNone, false, {}});
        }
    }

    // Junctions: the ends, those within rounding of each other taken as one.
    void findJunctions()
    {
        EndGrid grid(m_tolerance * 4, 2 * m_pieces.size());
        auto junctionOf = [&](const Vertex &v) {
            size_t found = kNone;
            grid.around(v, [&](size_t id) {
                if (!near(m_at[id], v, m_tolerance))
                    return 0;
                found = id;
                return 1;
            });
            if (found == kNone) {
                found = m_at.size();
                m_at.push_back({v.x, v.y, 0});
                m_endsAt.push_back(0);
                grid.add(v, found);
            }
            ++m_endsAt[found];
            return found;
        };
        for (Piece &p : m_pieces) {
            p.from = junctionOf(p.v.front());
            p.to = junctionOf(p.v.back());
        }
        tell(0.22);
    }

    // The pieces split where an end touches their bodies, into edges
    // between junctions. A straight line whose two ends both lie on other
    // lines' bodies, meeting no end (a hatch line, a dimension line drawn
    // between its extension lines, a divider of a title block), joins
    // nothing: it would close a face with the lines it is drawn between (a
    // dimension's frame taken into the profile, a tube's chamber filled
    // through the strokes of its hatch).
    void splitAtJunctions()
    {
        std::vector<std::vector<Touch>> touches = touchesOf(m_pieces, m_at, m_tolerance, [&](double d) { tell(0.22 + 0.13 * d); });
        {
            std::vector<bool> &onBody = m_onBody;
            onBody.assign(m_at.size(), false);
            std::vector<size_t> bodiesAt(m_at.size(), 0); // how many lines pass through a junction
            for (const std::vector<Touch> &t : touches)
                for (const Touch &x : t) {
                    onBody[x.junction] = true;
                    ++bodiesAt[x.junction];
                }
            for (Piece &p : m_pieces)
                p.outOfGraph = p.v.size() == 2 && p.v[0].bulge == 0 && m_endsAt[p.from] == 1 && m_endsAt[p.to] == 1 && onBody[p.from] &&
                    onBody[p.to];
            // A straight line whose ends meet no other end (a centre line
            // drawn through a profile and past it, ending in the air or on an
            // extension line along it) passes over the points where other
            // lines meet one another, two ends or an end on another line's
            // side (a leader's or an extension line's foot): they join there
            // without it, and split at them it would cut the profile's faces
            // in two (a round tube of four arcs with its centre lines through
            // their joints read as a solid disc, its quarters and its
            // chamber's; a tube with a leader from the middle of one side and
            // a dimension's extension line from the middle of the other, its
            // centre line through both feet, read as two halves).
            m_passedOver.assign(m_pieces.size(), {});
            for (size_t k = 0; k < m_pieces.size(); ++k) {
                const Piece &p = m_pieces[k];
                if (p.v.size() == 2 && p.v[0].bulge == 0 && m_endsAt[p.from] == 1 && m_endsAt[p.to] == 1)
                    std::erase_if(touches[k], [&](const Touch &x) {
                        const bool over = m_endsAt[x.junction] + bodiesAt[x.junction] - 1 >= 2;
                        if (over)
                            m_passedOver[k].push_back(x.junction);
                        return over;
                    });
            }
        }
        // Lines out of the graph touch nothing: their ends are dropped from the touches.
        {
            std::vector<bool> real(m_at.size(), false);
            for (const Piece &p : m_pieces)
                if (!p.outOfGraph) {
                    real[p.from] = true;
                    real[p.to] = true;
                }
            for (std::vector<Touch> &t : touches)
                std::erase_if(t, [&](const Touch &x) { return !real[x.junction]; });
        }
        auto addEdge = [&](std::vector<Vertex> v, size_t from, size_t to, size_t piece) {
            v.back().bulge = 0;
            dropRepeats(v, m_tolerance);
            if (v.size() < 2 || (from == to && extent(v) <= m_tolerance))
                return;
            if (!firstCopy(m_seenEdges, v))
                return;
            m_pieces[piece].edges.push_back(m_edges.size());
            m_edges.push_back({std::move(v), from, to, piece});
        };
        for (size_t k = 0; k < m_pieces.size(); ++k) {
            Piece &p = m_pieces[k];
            if (p.outOfGraph)
                continue;
            const std::vector<Touch> &t = touches[k];
            if (t.empty()) {
                addEdge(p.v, p.from, p.to, k);
                continue;
            }
            std::vector<Vertex> cur{p.v[0]};
            size_t curFrom = p.from, next = 0;
            for (size_t i = 0; i + 1 < p.v.size(); ++i) {
                const double angle = includedAngle(p.v[i].bulge);
                double done = 0; // share of segment i already passed
                for (; next < t.size() && t[next].segment == i; ++next) {
                    const Touch &x = t[next];
                    const Vertex &j = m_at[x.junction];
                    if (x.t > done) {
                        cur.back().bulge = std::tan((x.t - done) * angle / 4);
                        cur.push_back({j.x, j.y, 0});
                        done = x.t;
                    } else if (cur.size() > 1) {
                        cur.back() = {j.x, j.y, cur.back().bulge};
                    }
                    if (cur.size() > 1) {
                        addEdge(cur, curFrom, x.junction, k);
                        cur = {{j.x, j.y, 0}};
                        curFrom = x.junction;
                    }
                }
                cur.back().bulge = std::tan((1 - done) * angle / 4);
                cur.push_back({p.v[i + 1].x, p.v[i + 1].y, 0});
            }
            addEdge(cur, curFrom, p.to, k);
        }
        tell(0.38);
    }

    // Free ends facing each other alone across a gap a little wider than
    // rounding are bridged (an outline drawn with its corners missed): not
    // two ends of lines joined together that span no more than the gap.
    void bridgeFreeEnds()
    {
        if (!(m_gap > m_tolerance))
            return;
        std::vector<size_t> degree(m_at.size(), 0);
        JoinedSets sets(m_at.size());
        auto find = [&](size_t i) { return sets.find(i); };
        for (const Edge &E : m_edges) {
            ++degree[E.from];
            ++degree[E.to];
            sets.join(E.from, E.to);
        }
        std::unordered_map<size_t, QRectF> spans;
        for (const Edge &E : m_edges) {
            auto [it, fresh] = spans.try_emplace(find(E.from), chainBounds(E.v, false));
            if (!fresh)
                it->second = around(it->second, chainBounds(E.v, false));
        }
        std::vector<size_t> free;
        std::vector<Vertex> freeAt;
        for (size_t j = 0; j < m_at.size(); ++j)
            if (degree[j] == 1) {
                free.push_back(j);
                freeAt.push_back(m_at[j]);
            }
        std::vector<double> width;
        const std::vector<size_t> partner = facingEnds(
            freeAt, m_gap,
            [&](size_t a, size_t b) { return find(free[a]) == find(free[b]) && sideOf(spans[find(free[a])]) <= 4 * m_gap; }, width,
            [&](double d) { tell(0.38 + 0.04 * d); });
        for (size_t a = 0; a < free.size(); ++a)
            if (partner[a] != kNone && partner[a] > a) {
                const Vertex &p = m_at[free[a]], &r = m_at[free[partner[a]]];
                Edge bridge{{{p.x, p.y, 0}, {r.x, r.y, 0}}, free[a], free[partner[a]]};
                bridge.gap = std::max(width[a], m_tolerance * 1e-3);
                m_edges.push_back(std::move(bridge));
            }
    }

    // The faces of the graph (Graph: the edges at each junction ordered,
    // spurs and lines with one face on both sides dropped, the faces
    // walked); every bounded face is an outline, but one bridged across
    // gaps adding up to more than a fiftieth of its length (strokes lying
    // near each other, no outline drawn).
    void walkFacesAndKeepOutlines()
    {
        m_graph.emplace(m_at, m_edges, m_tolerance);
        Graph &graph = *m_graph;
        graph.prune([&](double d) { tell(0.42 + 0.06 * d); });
        const size_t faceCount = graph.faces().size();
        std::vector<double> areas(faceCount);
        std::vector<Loop> faceLoops(faceCount);
        for (size_t f = 0; f < faceCount; ++f) {
            faceLoops[f] = graph.loopOf(f);
            areas[f] = faceLoops[f].signedArea();
        }
        const std::vector<bool> outside = graph.outsides(areas);
        m_kept.assign(faceCount, false);
        m_loopOfFace.assign(faceCount, kNone);
        for (size_t f = 0; f < faceCount; ++f) {
            if (outside[f] || !(areas[f] > m_tolerance * m_tolerance))
                continue;
            double bridged = 0;
            for (const ClosedGap &g : faceLoops[f].gaps)
                bridged += g.width;
            if (bridged > pathLength(faceLoops[f].vertices, true) / 50)
                continue;
            m_kept[f] = true;
            // Only gaps wider than rounding are worth telling.
            std::erase_if(faceLoops[f].gaps, [&](const ClosedGap &g) { return g.width <= m_tolerance; });
            const size_t before = m_out.loops.size();
            addLoop(std::move(faceLoops[f]));
            if (m_out.loops.size() > before)
                m_loopOfFace[f] = before;
        }
        tell(0.5);
    }

    // Whether edge e bounds an outline kept.
    bool boundsOutline(size_t e) const
    {
        const Edge &E = m_edges[e];
        const Graph &graph = *m_graph;
        return E.live && ((graph.faceOf(2 * e) >= 0 && m_kept[size_t(graph.faceOf(2 * e))]) ||
                          (graph.faceOf(2 * e + 1) >= 0 && m_kept[size_t(graph.faceOf(2 * e + 1))]));
    }

    // Frames closed across an opening (see Outlines::framed): along an
    // outline kept, three straight pieces of lines other than those before
    // and after them (two extension lines and the dimension line between
    // their ends; or several such, each frame drawn from the last one's
    // foot), where the outline runs on straight into the first and
    // out of the last turning by less than 45° (the profile's straight
    // sides running on into the extension lines), turning left by 45° or more at the two corners
    // between them, and the straight way between their two ends lies inside
    // the outline: a piece of the profile left out there, the frame closing
    // its two ends. A side drawn as two lines end to end is no such run,
    // nor is an arc drawn as short lines (its corners turn little).
    void tellFramedOpenings()
    {
        const Graph &graph = *m_graph;
        struct Segment {
            Vertex from, to; // to's bulge unused
            size_t piece;
            size_t half; // the half-edge it runs along
        };
        auto direction = [](const Vertex &a, const Vertex &b, double bulge, bool arriving) {
            return std::atan2(b.y - a.y, b.x - a.x) + (arriving ? 2 : -2) * std::atan(bulge);
        };
        std::vector<Segment> run;
        std::vector<size_t> degree(m_at.size(), 0); // live edges at each junction
        for (const Edge &E : m_edges)
            if (E.live) {
                ++degree[E.from];
                ++degree[E.to];
            }
        for (size_t f = 0; f < graph.faces().size(); ++f) {
            if (!m_kept[f])
                continue;
            run.clear();
            for (size_t h : graph.faces()[f]) {
                const Edge &E = m_edges[h / 2];
                const std::vector<Vertex> v = h % 2 ? reversed(E.v) : E.v;
                for (size_t i = 0; i + 1 < v.size(); ++i)
                    run.push_back({v[i], v[i + 1], E.piece, h});
            }
            const size_t m = run.size();
            if (m < 4)
                continue;
            // The turn from segment i into the next, left positive.
            auto turnAfter = [&](size_t i) {
                const Segment &a = run[i % m], &b = run[(i + 1) % m];
                return std::remainder(direction(b.from, b.to, b.from.bulge, false) - direction(a.from, a.to, a.from.bulge, true), 2 * kPi);
            };
            auto straight = [&](size_t i) { return run[i % m].from.bulge == 0; };
            std::optional<Loop> outline;
            // Whether the three pieces from k on are a frame: straight, of
            // lines other than the one before, turning left by 45° or more
            // at the two corners between them.
            auto frameAt = [&](size_t k) {
                const Segment &a = run[k % m], &b = run[(k + 1) % m], &c = run[(k + 2) % m], &before = run[(k + m - 1) % m];
                return straight(k) && straight(k + 1) && straight(k + 2) && a.piece != kNone && b.piece != kNone && c.piece != kNone &&
                    before.piece != kNone && before.piece != a.piece && turnAfter(k) >= kPi / 4 && turnAfter(k + 1) >= kPi / 4;
            };
            for (size_t i = 0; i < m; ++i) {
                if (!frameAt(i + 1))
                    continue;
                // Frames drawn one from the other's foot, turning there by
                // 45° or more with nothing else meeting them (a height and a
                // width closing the two sides of a corner missing), are one
                // run.
                auto footOf = [&](size_t k) {
                    const size_t h = run[k % m].half;
                    return h % 2 ? m_edges[h / 2].from : m_edges[h / 2].to;
                };
                size_t last = i + 3;
                while (last + 3 < i + m && std::abs(turnAfter(last)) >= kPi / 4 && degree[footOf(last)] == 2 && frameAt(last + 1))
                    last += 3;
                const Segment &s1 = run[(i + 1) % m], &s3 = run[last % m], &s4 = run[(last + 1) % m];
                if (s3.piece == s4.piece || s4.piece == kNone)
                    continue;
                const Vertex &j1 = s1.from, &j2 = s3.to;
                if (!(std::hypot(j2.x - j1.x, j2.y - j1.y) > 4 * m_tolerance))
                    continue;
                // A frame beside another outline: the rest of this one runs
                // along that one's lines (the profile's side it is closed
                // against). Lines left open lying in it (a dimension's
                // arrowheads) tell nothing of a profile.
                bool beside = m_loopOfFace[f] != kNone && last == i + 3;
                for (size_t k = 4; k < m + 1 && beside; ++k) {
                    const size_t h = run[(i + k) % m].half;
                    const int other = graph.faceOf(h ^ 1);
                    beside = other >= 0 && size_t(other) != f && m_kept[size_t(other)];
                }
                if (beside)
                    m_frames.insert(m_loopOfFace[f]);
                // Where the line a frame is closed against ends with nothing
                // but the frame's extension line meeting it, the line is open
                // there (the piece beyond it missing).
                else if (m_loopOfFace[f] != kNone && last == i + 3)
                    for (const size_t h : {s1.half, s3.half}) {
                        const size_t j = h == s1.half ? (h % 2 ? m_edges[h / 2].to : m_edges[h / 2].from)
                                                      : (h % 2 ? m_edges[h / 2].from : m_edges[h / 2].to);
                        if (degree[j] == 2)
                            m_frameEnds[m_loopOfFace[f]].push_back(m_at[j]);
                    }
                // The outline runs on into the frame at both ends, not where
                // it bends the same way at the corner before (an arc drawn
                // as short lines running into a side). A piece at the foot
                // longer than the one beyond it is no such arc's (a profile's
                // straight side running on into an arc), nor are pieces of
                // one line (a side cut where another frame's foot is).
                auto alongACircle = [&](double turn, size_t next, size_t atFoot) {
                    const double t = turnAfter(next);
                    auto length = [&](size_t k) { return std::hypot(run[k % m].to.x - run[k % m].from.x, run[k % m].to.y - run[k % m].from.y); };
                    const size_t beyond = atFoot == next ? next + 1 : next;
                    return straight(next) && straight(next + 1) && std::abs(t) < kPi / 4 && std::min(std::abs(t), std::abs(turn)) > 1e-6 && t * turn > 0 &&
                        length(atFoot) <= 1.5 * length(beyond);
                };
                const bool runsInto = straight(i) && std::abs(turnAfter(i)) < kPi / 4 && !alongACircle(turnAfter(i), i + m - 1, i);
                const bool runsOutOf = straight(last + 1) && std::abs(turnAfter(last)) < kPi / 4 && !alongACircle(turnAfter(last), last + 1, last + 1);
                if (!runsInto || !runsOutOf)
                    continue;
                // At each foot the profile's line ends and the extension
                // line starts: a line running on through it (an extension
                // line drawn over another's overshoot, whose end is no foot)
                // is no frame's.
                auto endsAt = [&](size_t piece, const Vertex &j) {
                    const std::vector<Vertex> &pv = m_pieces[piece].v;
                    return !pv.empty() && (near(pv.front(), j, m_tolerance) || near(pv.back(), j, m_tolerance));
                };
                if (!endsAt(run[i % m].piece, j1) || !endsAt(s1.piece, j1) || !endsAt(s3.piece, j2) || !endsAt(s4.piece, j2))
                    continue;
                if (!outline)
                    outline = graph.loopOf(f);
                const Vertex mid{(j1.x + j2.x) / 2, (j1.y + j2.y) / 2, 0};
                // The same opening is found once from each face its frame
                // bounds, and from each run along them: it is told once.
                auto same = [&](const FramedOpening &o) {
                    auto at = [&](const Vertex &a, const Vertex &b) { return std::hypot(a.x - b.x, a.y - b.y) <= m_tolerance; };
                    return (at(o.from, j1) && at(o.to, j2)) || (at(o.from, j2) && at(o.to, j1));
                };
                if (outline->contains(mid.x, mid.y) && distanceToOutline(mid, outline->vertices) > m_tolerance &&
                    std::none_of(m_out.framed.begin(), m_out.framed.end(), same))
                    m_out.framed.push_back({{j1.x, j1.y, 0}, {j2.x, j2.y, 0}});
            }
        }
    }

    // The lines bounding no outline are left open: the parts of a piece one
    // after the other as one line, then lines meeting end to end where
    // nothing else meets them, as chains (with the junctions each runs
    // between and the edges it runs along).
    void gatherLinesLeftOpen()
    {
        struct Open {
            std::vector<Vertex> v;
            size_t from, to;
            std::vector<size_t> edges = {};
        };
        std::vector<Open> open;
        std::vector<size_t> keptAt(m_at.size(), 0);
        for (size_t e = 0; e < m_edges.size(); ++e)
            if (m_edges[e].piece != kNone && boundsOutline(e)) {
                ++keptAt[m_edges[e].from];
                ++keptAt[m_edges[e].to];
            }
        for (Piece &p : m_pieces) {
            if (p.outOfGraph) {
                open.push_back({std::move(p.v), p.from, p.to});
                continue;
            }
            for (size_t k = 0; k < p.edges.size();) {
                if (boundsOutline(p.edges[k])) {
                    ++k;
                    continue;
                }
                Open o{m_edges[p.edges[k]].v, m_edges[p.edges[k]].from, m_edges[p.edges[k]].to, {p.edges[k]}};
                for (++k; k < p.edges.size() && !boundsOutline(p.edges[k]) && m_edges[p.edges[k]].from == o.to; ++k) {
                    const Edge &E = m_edges[p.edges[k]];
                    o.v.back().bulge = E.v.front().bulge;
                    o.v.insert(o.v.end(), E.v.begin() + 1, E.v.end());
                    o.to = E.to;
                    o.edges.push_back(p.edges[k]);
                }
                open.push_back(std::move(o));
            }
        }
        std::vector<std::vector<size_t>> openAt(m_at.size()); // open lines by junction, each end once
        for (size_t k = 0; k < open.size(); ++k) {
            openAt[open[k].from].push_back(k);
            openAt[open[k].to].push_back(k);
        }
        // The other open line meeting line k at junction j alone, or kNone.
        auto alone = [&](size_t k, size_t j) {
            const std::vector<size_t> &here = openAt[j];
            if (keptAt[j] != 0 || here.size() != 2 || here[0] == here[1])
                return kNone;
            return here[0] == k ? here[1] : here[0];
        };
        std::vector<bool> taken(open.size(), false);
        for (size_t k0 = 0; k0 < open.size(); ++k0) {
            if (taken[k0])
                continue;
            // Back to the first line of k0's run (a run closed on itself starts at k0) ...
            size_t first = k0, end = open[k0].from;
            for (size_t steps = 0; steps < open.size(); ++steps) {
                const size_t prev = alone(first, end);
                if (prev == kNone || taken[prev] || prev == k0)
                    break;
                end = open[prev].from == end ? open[prev].to : open[prev].from;
                first = prev;
            }
            // ... and along it from there.
            const size_t runStart = end;
            std::vector<Vertex> chain;
            std::vector<size_t> edges;
            for (size_t cur = first;;) {
                taken[cur] = true;
                const Open &o = open[cur];
                edges.insert(edges.end(), o.edges.begin(), o.edges.end());
                const bool forward = o.from == end;
                const std::vector<Vertex> v = forward ? o.v : reversed(o.v);
                if (chain.empty()) {
                    chain = v;
                } else {
                    chain.back().bulge = v.front().bulge;
                    chain.insert(chain.end(), v.begin() + 1, v.end());
                }
                end = forward ? o.to : o.from;
                const size_t next = alone(cur, end);
                if (next == kNone || taken[next])
                    break;
                cur = next;
            }
            // A straight line drawn as two end to end (an extension line
            // drawn over the end of a centre line running on from it) is
            // one straight line.
            for (size_t i = 1; i + 1 < chain.size();) {
                const Vertex &a = chain[i - 1], &b = chain[i], &c = chain[i + 1];
                const double along = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
                if (a.bulge == 0 && b.bulge == 0 && along > 0 && nearestOnSegment(b, a, c, 0).distance <= m_tolerance)
                    chain.erase(chain.begin() + std::ptrdiff_t(i));
                else
                    ++i;
            }
            m_left.push_back(std::move(chain));
            m_leftEnds.push_back({runStart, end});
            m_leftEdges.push_back(std::move(edges));
        }
        tell(0.75);
    }

    // Chains left open that close rings all the same, meeting three or more
    // at a point (two junctions joined by three chains): the faces between
    // them were set aside (lines crossing each other leave faces of no area).
    // A section lying within such a ring is never taken for one standing
    // alone: the rings are told with the lines left open, in the order of
    // their first junctions.
    void tellRings()
    {
        JoinedSets sets(m_at.size());
        std::vector<size_t> ends(m_at.size(), 0);
        for (const auto &[a, b] : m_leftEnds)
            if (a != b) {
                sets.join(a, b);
                ++ends[a];
                ++ends[b];
            }
        struct Ring {
            size_t chains = 0, junctions = 0;
            QRectF bounds;
            size_t at = kNone;
        };
        std::map<size_t, Ring> rings; // by the set's junction
        for (size_t k = 0; k < m_left.size(); ++k)
            if (const auto [a, b] = m_leftEnds[k]; a != b) {
                Ring &r = rings[sets.find(a)];
                ++r.chains;
                const QRectF cb = chainBounds(m_left[k], false);
                r.bounds = r.chains == 1 ? cb : around(r.bounds, cb);
            }
        std::vector<size_t> order;
        for (size_t j = 0; j < m_at.size(); ++j)
            if (ends[j] > 0) {
                Ring &r = rings[sets.find(j)];
                ++r.junctions;
                if (ends[j] >= 3 && r.at == kNone) {
                    r.at = j;
                    order.push_back(sets.find(j));
                }
            }
        for (size_t set : order)
            if (const Ring &r = rings[set]; r.chains >= r.junctions)
                m_out.rings.push_back({r.bounds, m_at[r.at]});
    }

    // The lines still open are told to the user, with their openings: those
    // whose ends come near each other's all round (within a fiftieth of the
    // group's size, a tenth of their length in all) as one outline left
    // open, every other line by itself.
    void tellLinesLeftOpen()
    {
        std::vector<bool> nearly;
        std::vector<size_t> loopOf;
        std::vector<Loop> almost = bridgeGaps(m_left, std::max(m_gap, m_size / 50), m_tolerance, 1.0 / 10, nearly,
                                              [&](double done) { tell(0.75 + 0.2 * done); }, &loopOf);
        m_openBase = m_out.open.size();
        m_leftOpen.assign(m_left.size(), kNone);
        for (size_t k = 0; k < m_left.size(); ++k)
            if (loopOf[k] != kNone)
                m_leftOpen[k] = m_openBase + loopOf[k];
        for (Loop &l : almost) {
            OpenChain c;
            c.length = pathLength(l.vertices, true);
            for (const ClosedGap &g : l.gaps)
                c.length -= g.width;
            c.chains = std::max(1, int(l.gaps.size())); // a chain closing on itself is one
            c.outline = std::move(l);
            m_out.open.push_back(std::move(c));
        }
        for (size_t k = 0; k < m_left.size(); ++k) {
            if (nearly[k])
                continue;
            m_leftOpen[k] = m_out.open.size();
            OpenChain c;
            const std::vector<Vertex> &v = m_left[k];
            c.length = pathLength(v, false);
            const Vertex &a = v.front(), &b = v.back();
            c.outline.gaps.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, std::hypot(b.x - a.x, b.y - a.y)});
            c.outline.vertices = v;
            c.outline.vertices.back().bulge = 0;
            m_out.open.push_back(std::move(c));
        }
        // Lines closing across a way an outline's side is drawn along (two
        // dimensions' lines from a profile's side and back to it) close on
        // that outline; lines closing across a way drawn along their own
        // line (a frame's extension line running on past the dimension
        // line ending on it) close on themselves, at no opening.
        if (std::any_of(m_out.open.begin() + std::ptrdiff_t(m_openBase), m_out.open.end(), [](const OpenChain &c) { return c.nearlyClosed(); })) {
            std::vector<std::vector<Vertex>> sides;
            for (size_t l = m_loopBase; l < m_out.loops.size(); ++l) {
                std::vector<Vertex> pts = flattened(m_out.loops[l]);
                if (!pts.empty())
                    pts.push_back(pts.front());
                sides.push_back(std::move(pts));
            }
            const PieceGrid grid(sides, m_tolerance); // empty where the group has no outline
            for (size_t c = m_openBase; c < m_out.open.size(); ++c) {
                if (!m_out.open[c].nearlyClosed())
                    continue;
                // A line leaving an outline at an end (a leader with an
                // extension line beside it) is that outline's.
                if (const Loop &l = m_out.open[c].outline; l.gaps.size() == 1 && !l.vertices.empty()) {
                    bool touching = false;
                    for (const Vertex &end : {l.vertices.front(), l.vertices.back()})
                        for (size_t o = m_loopBase; o < m_out.loops.size() && !touching; ++o)
                            touching = m_out.loops[o].bounds().adjusted(-m_tolerance, -m_tolerance, m_tolerance, m_tolerance).contains(QPointF(end.x, end.y)) &&
                                distanceToOutline(end, m_out.loops[o].vertices) <= m_tolerance;
                    if (touching) {
                        m_out.open[c].alongOutline = true;
                        continue;
                    }
                }
                const Loop &l = m_out.open[c].outline;
                const size_t n = l.vertices.size();
                for (size_t i = 0; i < n && !m_out.open[c].alongOutline; ++i) {
                    const Vertex &p = l.vertices[i], &q = l.vertices[(i + 1) % n];
                    const Vertex mid{(p.x + q.x) / 2, (p.y + q.y) / 2, 0};
                    const double width = std::hypot(q.x - p.x, q.y - p.y);
                    const bool opening = p.bulge == 0 && std::any_of(l.gaps.begin(), l.gaps.end(), [&](const ClosedGap &g) {
                                             return std::abs(g.x - mid.x) <= m_tolerance && std::abs(g.y - mid.y) <= m_tolerance &&
                                                 std::abs(g.width - width) <= m_tolerance;
                                         });
                    if (!opening || !(width > 4 * m_tolerance))
                        continue;
                    // The chain's own lines, but the way across.
                    std::vector<Vertex> own{{q.x, q.y, 0}};
                    for (size_t k = 1; k < n; ++k)
                        appendArcPoints(own, l.vertices[(i + k) % n], l.vertices[(i + k + 1) % n], l.vertices[(i + k) % n].bulge, kPi / 36);
                    m_out.open[c].alongOutline = grid.drawnAlong(p, q, m_tolerance) || PieceGrid({own}, m_tolerance).drawnAlong(p, q, m_tolerance);
                }
            }
        }
    }

    // What the lines left open may belong to (see Outlines::figures): the
    // chains meeting at a junction, told as one across gaps, or touching a
    // closed outline of the group at an end (or pointing at one across a
    // foot gap, as a drawing program draws extension lines) are one figure
    // with the outlines they touch, and with the outlines sharing a corner
    // with those; lines touching no outline are one figure with others
    // whose ends they face across empty paper, however many pieces are
    // missing between them; outlines sharing a corner (frames closed
    // against each other's ends) are one figure without any line left
    // open. A straight line whose ends lie on other lines' sides or the
    // sides of outlines, meeting no end nor corner (out of the graph, or a
    // hatch's stroke between closed polylines), joins nothing, and a lone
    // straight line touching nothing and facing nothing reaches no area:
    // neither is a figure.
    void tellFigures()
    {
        const size_t n = m_left.size(), loops = m_out.loops.size() - m_loopBase;
        if (n == 0 && loops < 2)
            return;
        std::vector<size_t> endsAt(m_at.size(), 0);
        for (size_t k = 0; k < n; ++k)
            if (!m_leftEdges[k].empty()) {
                ++endsAt[m_leftEnds[k].first];
                ++endsAt[m_leftEnds[k].second];
            }
        std::vector<size_t> keptAt(m_at.size(), 0);
        for (size_t e = 0; e < m_edges.size(); ++e)
            if (m_edges[e].piece != kNone && boundsOutline(e)) {
                ++keptAt[m_edges[e].from];
                ++keptAt[m_edges[e].to];
            }
        // The ends lying on a closed outline of the group, and of those the
        // outlines they join: each a line leaves outward, or meets at one of
        // its corners. An outline a line runs into from the middle of its
        // side lies around it (a sheet's title block, a centring mark on its
        // border) and joins nothing; one a line meets at its corner may be
        // a profile closed by a frame drawn from the ends of its piece left
        // out, or cut, whose rest runs on from that corner. A lone straight
        // line pointing at an outline from an end in the air across a foot
        // gap (a twentieth of the group's size, at most an eighth of the
        // line's length) leaves that outline, as an extension line a
        // drawing program draws a little off the profile does.
        const LoopSides sides(m_out.loops, n > 0 ? m_loopBase : m_out.loops.size(), m_tolerance); // none needed without lines
        const double foot = m_size / 20;
        long long budget = 50'000'000; // outline corners looked at to tell inward from outward; past it a line joins
        std::vector<std::array<std::vector<size_t>, 2>> touches(n), outward(n), leaving(n);
        std::vector<std::array<bool, 2>> atCorner(n, {false, false}), gapped(n, {false, false});
        std::vector<bool> joins(n, false);
        for (size_t k = 0; k < n; ++k) {
            if (m_leftEdges[k].empty())
                continue;
            const std::vector<Vertex> &v = m_left[k];
            const double length = pathLength(v, false);
            for (int e = 0; e < 2; ++e) {
                // A point of the line beside that end: the middle of its first piece.
                const Vertex &a = e == 0 ? v[0] : v[v.size() - 1], &b = e == 0 ? v[1] : v[v.size() - 2];
                const double bulge = e == 0 ? v[0].bulge : -v[v.size() - 2].bulge;
                Vertex beside{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
                // And one close to the end: a sixteenth of the piece's chord.
                Vertex close{a.x + (b.x - a.x) / 16, a.y + (b.y - a.y) / 16, 0};
                if (bulge != 0) {
                    const ArcGeometry g = arcOf(a, b, bulge);
                    beside = {g.cx + g.r * std::cos(g.a0 + g.sweep / 2), g.cy + g.r * std::sin(g.a0 + g.sweep / 2), 0};
                    close = {g.cx + g.r * std::cos(g.a0 + g.sweep / 16), g.cy + g.r * std::sin(g.a0 + g.sweep / 16), 0};
                }
                sides.touching(a, [&](size_t loop, bool corner) {
                    touches[k][size_t(e)].push_back(loop);
                    atCorner[k][size_t(e)] = atCorner[k][size_t(e)] || corner;
                    const Loop &l = m_out.loops[loop];
                    if (!corner)
                        budget -= 2 * (long long)l.vertices.size();
                    const bool out = budget < 0 || !l.contains(beside.x, beside.y) || distanceToOutline(beside, l.vertices) <= m_tolerance;
                    if (corner || out)
                        outward[k][size_t(e)].push_back(loop);
                    // Leaving it: not running into it from a corner (the
                    // rest of a piece cut; a leader through its closed
                    // arrowhead, just beside the tip).
                    if (out && (!corner || !l.contains(close.x, close.y) || distanceToOutline(close, l.vertices) <= m_tolerance))
                        leaving[k][size_t(e)].push_back(loop);
                });
            }
            // Both ends in the air: meeting no other line or outline.
            const bool endsFree = endsAt[m_leftEnds[k].first] == 1 && endsAt[m_leftEnds[k].second] == 1 && keptAt[m_leftEnds[k].first] == 0 &&
                keptAt[m_leftEnds[k].second] == 0 && touches[k][0].empty() && touches[k][1].empty() && !m_onBody[m_leftEnds[k].first] &&
                !m_onBody[m_leftEnds[k].second];
            const bool lone = v.size() == 2 && v[0].bulge == 0 && endsFree;
            std::array<std::optional<size_t>, 2> across;
            for (int e = 0; e < 2 && lone; ++e) {
                // The way the line runs to that end, on across the foot gap.
                const Vertex &a = e == 0 ? v[0] : v[1], &b = e == 0 ? v[1] : v[0];
                const double d = std::atan2(a.y - b.y, a.x - b.x);
                const double reach = std::min(foot, length / 8);
                if (const std::optional<size_t> loop = sides.crossedBy(a, {a.x + reach * std::cos(d), a.y + reach * std::sin(d), 0});
                    loop && !m_out.loops[*loop].contains((a.x + b.x) / 2, (a.y + b.y) / 2)) // drawn outside it, not a line within it
                    across[size_t(e)] = loop;
            }
            // Gapped at one end only: one gapped at both lies between two
            // outlines (the side of a chamber drawn open, a wall away from
            // the chambers beside it).
            for (int e = 0; e < 2; ++e)
                if (across[size_t(e)] && !across[size_t(1 - e)]) {
                    gapped[k][size_t(e)] = true;
                    outward[k][size_t(e)].push_back(*across[size_t(e)]);
                    leaving[k][size_t(e)].push_back(*across[size_t(e)]);
                }
            // Crossed: the line has points well inside the outline and well
            // outside it (not one drawn along its side, nor through the
            // corner of a dimension's arrowhead lying on it).
            auto crosses = [&](const std::vector<Vertex> &pts, size_t loop) {
                const Loop &l = m_out.loops[loop];
                bool in = false, out = false;
                constexpr int kSteps = 64;
                for (size_t i = 0; i + 1 < pts.size() && !(in && out); ++i)
                    for (int step = 0; step <= kSteps && !(in && out); ++step) {
                        const double t = double(step) / kSteps;
                        const Vertex p{pts[i].x + (pts[i + 1].x - pts[i].x) * t, pts[i].y + (pts[i + 1].y - pts[i].y) * t, 0};
                        if (distanceToOutline(p, l.vertices) > m_tolerance)
                            (l.contains(p.x, p.y) ? in : out) = true;
                    }
                return in && out;
            };
            // A lone straight line drawn across an outline (a centre line
            // through a profile and past it) belongs to that outline.
            if (lone && !gapped[k][0] && !gapped[k][1])
                if (const std::optional<size_t> loop = sides.crossedBy(v[0], v[1]); loop && crosses(v, *loop)) {
                    outward[k][0].push_back(*loop);
                    leaving[k][0].push_back(*loop);
                }
            // So does any line touching nothing at either end drawn across
            // one (a leader bent at its shoulder, an L-shaped centre mark):
            // the first outline it crosses, walking it from its start.
            if (!lone && endsFree && !gapped[k][0] && !gapped[k][1]) {
                const std::vector<Vertex> pts = flattenedChain(v);
                for (size_t i = 0; i + 1 < pts.size(); ++i)
                    if (const std::optional<size_t> loop = sides.crossedBy(pts[i], pts[i + 1]); loop && crosses(pts, *loop)) {
                        outward[k][0].push_back(*loop);
                        leaving[k][0].push_back(*loop);
                        break;
                    }
            }
            const bool stroke = v.size() == 2 && v[0].bulge == 0 && endsAt[m_leftEnds[k].first] == 1 && endsAt[m_leftEnds[k].second] == 1 &&
                !touches[k][0].empty() && !touches[k][1].empty() && !atCorner[k][0] && !atCorner[k][1];
            joins[k] = !stroke;
        }
        // The edges at each junction, each with the line left open it is of
        // (kNone for an outline's), built when first asked.
        std::vector<std::vector<std::pair<size_t, size_t>>> edgesAt;
        auto edgesAtJunction = [&](size_t j) -> const std::vector<std::pair<size_t, size_t>> & {
            if (edgesAt.empty()) {
                std::vector<size_t> lineOf(m_edges.size(), kNone);
                for (size_t o = 0; o < n; ++o)
                    for (size_t e : m_leftEdges[o])
                        lineOf[e] = o;
                edgesAt.resize(m_at.size());
                for (size_t e = 0; e < m_edges.size(); ++e)
                    if (lineOf[e] != kNone || (m_edges[e].live && m_edges[e].v.size() >= 2)) {
                        edgesAt[m_edges[e].from].push_back({lineOf[e], e});
                        edgesAt[m_edges[e].to].push_back({lineOf[e], e});
                    }
            }
            return edgesAt[j];
        };
        // A dimension's open arrowhead (two short straight lines from one
        // point, alike in length, at most 60° apart, each ending in the air)
        // is no line of a profile: it joins nothing, and its ends in the air
        // are no openings.
        {
            std::unordered_map<size_t, std::vector<size_t>> wingsAt; // by the point they leave
            std::vector<std::vector<size_t>> linesAt; // by junction: the lines left open ending there, when asked
            // The way a chain leaves its first vertex, or its last going back.
            auto wayFrom = [](const std::vector<Vertex> &v, bool first) {
                if (first)
                    return leavingAt(v[0], v[1]);
                const Vertex a = arriving(v[v.size() - 2], v.back());
                return Vertex{-a.x, -a.y, 0};
            };
            for (size_t k = 0; k < n; ++k) {
                const std::vector<Vertex> &v = m_left[k];
                if (!joins[k] || v.size() != 2 || v[0].bulge != 0)
                    continue;
                const auto [a, b] = m_leftEnds[k];
                const bool freeA = endsAt[a] == 1 && keptAt[a] == 0 && touches[k][0].empty() && !m_onBody[a];
                const bool freeB = endsAt[b] == 1 && keptAt[b] == 0 && touches[k][1].empty() && !m_onBody[b];
                if (freeA != freeB)
                    wingsAt[freeA ? b : a].push_back(k);
            }
            for (const auto &[point, from] : wingsAt) {
                // Two wings, or two beside the leader they end (three lines
                // from the tip of a leader drawn to a profile's corner).
                if (from.size() < 2 || from.size() > 3)
                    continue;
                const size_t at = point;
                auto away = [&](size_t k) {
                    const std::vector<Vertex> &v = m_left[k];
                    const bool fromFirst = m_leftEnds[k].first == at;
                    const Vertex &p = fromFirst ? v[0] : v[1], &q = fromFirst ? v[1] : v[0];
                    return Vertex{q.x - p.x, q.y - p.y, 0};
                };
                auto angle = [](const Vertex &p, const Vertex &q) {
                    return std::acos(std::clamp((p.x * q.x + p.y * q.y) / (std::hypot(p.x, p.y) * std::hypot(q.x, q.y)), -1.0, 1.0));
                };
                auto alike = [&](size_t a, size_t b) {
                    const Vertex u = away(a), w = away(b);
                    const double lu = std::hypot(u.x, u.y), lw = std::hypot(w.x, w.y), apart = angle(u, w);
                    return std::abs(lu - lw) <= 0.2 * std::max(lu, lw) && apart <= kPi / 3 && apart > 0;
                };
                // The other lines left open at the tip (a leader bent at its
                // shoulder, a dimension line): one of them runs between two
                // wings, else the two are lines of a profile (a side and a
                // leader drawn along it from its corner).
                std::vector<Vertex> others;
                if (endsAt[at] > from.size() && linesAt.empty()) {
                    linesAt.resize(m_at.size());
                    for (size_t k = 0; k < n; ++k) {
                        linesAt[m_leftEnds[k].first].push_back(k);
                        if (m_leftEnds[k].second != m_leftEnds[k].first)
                            linesAt[m_leftEnds[k].second].push_back(k);
                    }
                }
                if (endsAt[at] > from.size())
                    for (size_t k : linesAt[at]) {
                        if (std::find(from.begin(), from.end(), k) != from.end())
                            continue;
                        for (const bool first : {true, false})
                            if ((first ? m_leftEnds[k].first : m_leftEnds[k].second) == at && m_left[k].size() >= 2)
                                others.push_back(wayFrom(m_left[k], first));
                    }
                // The lines of outlines kept at the tip (a frame's dimension
                // line, whose extension line runs on past it).
                std::vector<Vertex> kept;
                if (from.size() == 3)
                    for (const auto &[line, e] : edgesAtJunction(at))
                        for (const bool first : {true, false})
                            if (line == kNone && (first ? m_edges[e].from : m_edges[e].to) == at)
                                kept.push_back(wayFrom(m_edges[e].v, first));
                // Beside a leader, the wings are the pair the leader runs
                // between.
                auto runsBetween = [&](size_t a, size_t b, const Vertex &x) {
                    const Vertex u = away(a), w = away(b);
                    return std::abs(angle(u, x) + angle(x, w) - angle(u, w)) <= 1e-6;
                };
                std::vector<std::pair<size_t, size_t>> pairs;
                for (size_t a = 0; a < from.size(); ++a)
                    for (size_t b = a + 1; b < from.size(); ++b)
                        if (alike(from[a], from[b]) &&
                            (from.size() == 2 || runsBetween(from[a], from[b], away(from[3 - a - b])) ||
                             std::any_of(kept.begin(), kept.end(), [&, wa = from[a], wb = from[b]](const Vertex &x) { return runsBetween(wa, wb, x); })) &&
                            (others.empty() || std::any_of(others.begin(), others.end(), [&, wa = from[a], wb = from[b]](const Vertex &x) {
                                 return runsBetween(wa, wb, x);
                             })))
                            pairs.push_back({from[a], from[b]});
                if (pairs.size() == 1) {
                    joins[pairs[0].first] = false;
                    joins[pairs[0].second] = false;
                }
            }
        }
        JoinedSets sets(n + loops), lineSets(n), loopSets(loops);
        std::vector<bool> onChain(m_at.size(), false); // junctions on a line left open, away from its ends
        std::vector<size_t> chainAt(m_at.size(), kNone);
        std::unordered_map<size_t, size_t> firstOfOpen;
        for (size_t k = 0; k < n; ++k) {
            if (!joins[k])
                continue;
            for (size_t j : {m_leftEnds[k].first, m_leftEnds[k].second}) {
                if (chainAt[j] == kNone) {
                    chainAt[j] = k;
                } else {
                    sets.join(k, chainAt[j]);
                    lineSets.join(k, chainAt[j]);
                }
            }
            if (const auto [it, fresh] = firstOfOpen.try_emplace(m_leftOpen[k], k); !fresh) {
                sets.join(k, it->second);
                lineSets.join(k, it->second);
            }
            // A line runs on through the junctions where others end on its
            // side (a hatch's stroke from a chamber to a line left open).
            for (size_t e : m_leftEdges[k])
                for (size_t j : {m_edges[e].from, m_edges[e].to})
                    if (j != m_leftEnds[k].first && j != m_leftEnds[k].second) {
                        onChain[j] = true;
                        if (chainAt[j] == kNone) {
                            chainAt[j] = k;
                        } else {
                            sets.join(k, chainAt[j]);
                            lineSets.join(k, chainAt[j]);
                        }
                    }
            for (const std::vector<size_t> &at : outward[k])
                for (size_t loop : at)
                    sets.join(k, n + (loop - m_loopBase));
        }
        // A straight line passing over a point where other lines meet (a
        // dimension's tick across the end of its dimension line) is drawn
        // across them: of their figure, never one of its own whose ends
        // face others far off.
        {
            std::unordered_map<size_t, size_t> overAt; // junction → a line passing over it
            for (size_t k = 0; k < n; ++k)
                if (joins[k] && m_leftEdges[k].size() == 1 && m_edges[m_leftEdges[k][0]].piece != kNone)
                    for (size_t j : m_passedOver[m_edges[m_leftEdges[k][0]].piece]) {
                        if (chainAt[j] != kNone && chainAt[j] != k)
                            sets.join(k, chainAt[j]);
                        if (const auto [it, fresh] = overAt.try_emplace(j, k); !fresh)
                            sets.join(k, it->second);
                    }
        }
        // Outlines sharing a corner are of one figure: a profile drawn
        // open whose lines frames close into faces at its corners is left
        // open in stretches, each touching one frame, or in none at all,
        // the frames meeting at corners between them; apart, no stretch or
        // frame reaches over the chamber all of them surround.
        {
            // Corners within the joining's rounding of each other are one
            // (an outline's corner on an arc, read from the arc's end, and
            // the same corner read from a line's end).
            const double cell = 4 * m_tolerance;
            std::unordered_map<Cell, std::vector<std::pair<Vertex, size_t>>, CellHash> loopsAtCorner;
            for (size_t l = 0; l < loops; ++l)
                for (const Vertex &v : m_out.loops[m_loopBase + l].vertices) {
                    const long long cx = cellOf(v.x, cell), cy = cellOf(v.y, cell);
                    for (long long dx = -1; dx <= 1; ++dx)
                        for (long long dy = -1; dy <= 1; ++dy)
                            if (const auto it = loopsAtCorner.find({cx + dx, cy + dy}); it != loopsAtCorner.end())
                                for (const auto &[w, other] : it->second)
                                    if (other != l && near(v, w, m_tolerance)) {
                                        sets.join(n + l, n + other);
                                        loopSets.join(l, other);
                                    }
                    if (std::vector<std::pair<Vertex, size_t>> &here = loopsAtCorner[{cx, cy}]; here.size() < 64) // a few are enough to join them all
                        here.push_back({v, l});
                }
        }
        // An outline with a corner on a line (a dimension's arrowhead drawn
        // closed at the end of its dimension line, on an extension line) is
        // of that line's figure.
        {
            std::vector<std::pair<Vertex, Vertex>> pieces;
            std::vector<size_t> chainOf;
            double length = 0;
            for (size_t k = 0; k < n; ++k) {
                if (!joins[k])
                    continue;
                const std::vector<Vertex> pts = flattenedChain(m_left[k]);
                for (size_t i = 0; i + 1 < pts.size(); ++i) {
                    pieces.push_back({pts[i], pts[i + 1]});
                    chainOf.push_back(k);
                    length += std::hypot(pts[i + 1].x - pts[i].x, pts[i + 1].y - pts[i].y);
                }
            }
            if (!pieces.empty() && loops > 0) {
                const double cell = std::max(4 * m_tolerance, length / double(pieces.size()));
                FiledPoints filed;
                for (size_t i = 0; i < pieces.size(); ++i)
                    cellsAlong(pieces[i].first, pieces[i].second, m_tolerance, cell, [&](const Cell &c) {
                        filed[c].push_back(i);
                        return true;
                    });
                for (size_t l = 0; l < loops; ++l) {
                    const std::vector<Vertex> &w = m_out.loops[m_loopBase + l].vertices;
                    for (size_t c = 0; c < w.size(); ++c) {
                        const Vertex &v = w[c];
                        if (const auto it = filed.find({cellOf(v.x, cell), cellOf(v.y, cell)}); it != filed.end())
                            for (size_t i : it->second)
                                if (nearestOnSegment(v, pieces[i].first, pieces[i].second, 0).distance <= m_tolerance) {
                                    sets.join(n + l, chainOf[i]);
                                    // A closed arrowhead: a small triangle or so, at
                                    // most half as large as its line is long, no
                                    // side of it running on straight as the line
                                    // (a corner of a profile's outline cut off by a
                                    // hatch's stroke, its sides running on as the
                                    // lines left).
                                    const Loop &a = m_out.loops[m_loopBase + l];
                                    auto along = [&](const Vertex &to, bool straight) {
                                        const Vertex &p = pieces[i].first, &q = pieces[i].second;
                                        const double lp = std::hypot(q.x - p.x, q.y - p.y), ls = std::hypot(to.x - v.x, to.y - v.y);
                                        // ... running on from the side beyond the corner, not over it
                                        const double up = ((p.x - v.x) * (to.x - v.x) + (p.y - v.y) * (to.y - v.y)) / ls,
                                                     uq = ((q.x - v.x) * (to.x - v.x) + (q.y - v.y) * (to.y - v.y)) / ls;
                                        return straight && lp > 0 && ls > 0 && std::max(up, uq) <= m_tolerance &&
                                            std::abs((q.x - p.x) * (to.y - v.y) - (q.y - p.y) * (to.x - v.x)) <= std::sin(kPi / 180) * lp * ls;
                                    };
                                    const Vertex &before = w[(c + w.size() - 1) % w.size()], &after = w[(c + 1) % w.size()];
                                    if (a.vertices.size() <= 4 && 2 * sideOf(a.bounds()) <= pathLength(m_left[chainOf[i]], false) &&
                                        !along(before, before.bulge == 0) && !along(after, v.bulge == 0) && m_arrowheads.insert(m_loopBase + l).second)
                                        m_out.arrowheads.push_back(a.bounds());
                                }
                    }
                }
            }
        }
        // Where a line is free at an end: in the air, touching nothing.
        auto freeAt = [&](size_t k, int e) {
            const size_t j = e == 0 ? m_leftEnds[k].first : m_leftEnds[k].second;
            return endsAt[j] == 1 && keptAt[j] == 0 && touches[k][size_t(e)].empty() && !gapped[k][size_t(e)] && !m_onBody[j];
        };
        // The sets as parts of figures, in the order of their first chains,
        // then those of outlines alone (two or more sharing corners); the
        // parts lying apart are judged together once every group is joined
        // (tellFigures in figures.cpp).
        std::unordered_map<size_t, size_t> partOfSet;
        std::set<size_t> struckLoops; // outlines a hatch's stroke runs to from a line
        const size_t firstPart = m_parts.size();
        auto partOf = [&](size_t set) {
            const auto [it, fresh] = partOfSet.try_emplace(set, m_parts.size());
            if (fresh) {
                m_parts.emplace_back();
                m_parts.back().tolerance = m_tolerance;
            }
            return it->second;
        };
        for (size_t k = 0; k < n; ++k) {
            if (!joins[k])
                continue;
            FigurePart &part = m_parts[partOf(sets.find(k))];
            part.lines.push_back(m_left[k]);
            part.lineGroup.push_back(lineSets.find(k));
            part.leaves.emplace_back();
            // A hatch's stroke from a line to an outline leaves nothing:
            // one straight line, each end on another line's side or an
            // outline's, at no end or corner.
            const auto [ja, jb] = m_leftEnds[k];
            const bool onLine = onChain[ja] || onChain[jb];
            const bool stroke = onLine && m_left[k].size() == 2 && m_left[k][0].bulge == 0 && endsAt[ja] == 1 && endsAt[jb] == 1 &&
                (onChain[ja] || (!touches[k][0].empty() && !atCorner[k][0])) && (onChain[jb] || (!touches[k][1].empty() && !atCorner[k][1]));
            // A straight line from another's side (away from its ends and
            // corners) ending in the air: a hatch's stroke whose far end
            // lost the line it ran to. Lines drawn from a profile whole end
            // on it or on each other's ends.
            // One drawn over the line it starts on (an extension line on
            // another's, from the same points) hangs from nothing.
            auto overLineAt = [&](size_t at, const Vertex &way) {
                for (const auto &[o, e] : edgesAtJunction(at))
                    if (o != kNone && o != k) {
                        const Vertex &p = m_at[m_edges[e].from], &q = m_at[m_edges[e].to];
                        const double along = std::hypot(q.x - p.x, q.y - p.y) * std::hypot(way.x, way.y);
                        if (along > 0 && std::abs((q.x - p.x) * way.y - (q.y - p.y) * way.x) <= 1e-6 * along)
                            return true;
                    }
                return false;
            };
            for (int e = 0; e < 2; ++e) {
                const size_t at = e == 0 ? ja : jb, far = e == 0 ? jb : ja;
                if (m_left[k].size() == 2 && m_left[k][0].bulge == 0 && onChain[at] && endsAt[at] == 1 && touches[k][size_t(e)].empty() &&
                    freeAt(k, 1 - e) && far != at &&
                    !overLineAt(at, {m_left[k][1].x - m_left[k][0].x, m_left[k][1].y - m_left[k][0].y, 0}))
                    part.hanging = true;
            }
            if (!stroke)
                for (const std::vector<size_t> &at : leaving[k])
                    part.leaves.back().insert(part.leaves.back().end(), at.begin(), at.end()); // as loops for now
            else
                for (const std::vector<size_t> &at : touches[k])
                    struckLoops.insert(at.begin(), at.end());
            if (std::find(part.runsAlong.begin(), part.runsAlong.end(), int(m_leftOpen[k])) == part.runsAlong.end())
                part.runsAlong.push_back(int(m_leftOpen[k]));
            for (int e = 0; e < 2; ++e)
                if (freeAt(k, e))
                    part.freeEnds.push_back(e == 0 ? m_left[k].front() : m_left[k].back());
        }
        std::unordered_map<size_t, size_t> loopsIn; // set → how many outlines
        for (size_t l = 0; l < loops; ++l)
            ++loopsIn[sets.find(n + l)];
        for (size_t l = 0; l < loops; ++l) {
            const size_t set = sets.find(n + l);
            if (partOfSet.count(set) || loopsIn[set] >= 2) {
                FigurePart &part = m_parts[partOf(set)];
                part.touched.push_back(m_loopBase + l);
                part.frames.push_back(m_frames.count(m_loopBase + l) > 0);
                part.struck.push_back(struckLoops.count(m_loopBase + l) > 0);
                part.arrowheads.push_back(m_arrowheads.count(m_loopBase + l) > 0);
                if (const auto it = m_frameEnds.find(m_loopBase + l); it != m_frameEnds.end() && !part.lines.empty())
                    part.freeEnds.insert(part.freeEnds.end(), it->second.begin(), it->second.end());
                part.cluster.push_back(loopSets.find(l));
            }
        }
        // The outlines each line leaves, as indexes into its part's.
        for (size_t p = firstPart; p < m_parts.size(); ++p)
            for (FigurePart &part = m_parts[p]; std::vector<size_t> &left : part.leaves) {
                for (size_t &l : left)
                    l = size_t(std::find(part.touched.begin(), part.touched.end(), l) - part.touched.begin());
                std::erase_if(left, [&](size_t l) { return l >= part.touched.size(); });
            }
        // A part whose lines touch an outline (at an end, across a foot
        // gap, drawn across it), or of outlines alone, leaves that outline;
        // one touching outlines only where their corners lie on its lines
        // (the arrowheads of a dimension drawn on a profile's side left open)
        // is judged with the lines it faces as one touching none.
        for (size_t k = 0; k < n; ++k)
            if (joins[k] && (!leaving[k][0].empty() || !leaving[k][1].empty()))
                m_parts[partOfSet.at(sets.find(k))].attached = true;
        for (size_t l = 0; l < loops; ++l)
            if (const auto it = partOfSet.find(sets.find(n + l)); it != partOfSet.end() && m_parts[it->second].lines.empty())
                m_parts[it->second].attached = true;
    }

    const Drawing &m_drawing;
    std::vector<FigurePart> &m_parts;
    const std::vector<size_t> &m_entities;
    double m_size, m_tolerance, m_gap;
    Outlines &m_out;
    const Progress &m_progress;
    size_t m_loopBase; // the first outline of Outlines::loops kept for this group
    std::vector<Piece> m_pieces;
    std::set<std::vector<long long>> m_seenPieces, m_seenEdges;
    // The outlines kept, by bounds and area: the first one kept with them
    // (an index into the outlines; kNone once its centroid is filed).
    // Centroids are worked out and filed only where bounds and area are alike.
    std::map<std::vector<long long>, size_t> m_firstAlike;
    std::set<std::vector<long long>> m_seenCentroids;
    std::vector<Vertex> m_at;     // the junctions
    std::vector<size_t> m_endsAt; // how many piece ends each junction gathers
    std::vector<bool> m_onBody;   // of each junction, whether it lies on a line's body (an end on another line's side)
    std::vector<std::vector<size_t>> m_passedOver; // of each piece, the junctions of other lines it passes over unsplit
    std::vector<Edge> m_edges;
    std::optional<Graph> m_graph;
    std::vector<bool> m_kept; // of each face, whether it was kept as an outline
    std::vector<size_t> m_loopOfFace; // of each face kept, its outline in Outlines::loops (kNone: a copy dropped)
    std::set<size_t> m_frames;        // the outlines that are dimensions' frames beside others (tellFramedOpenings)
    std::set<size_t> m_arrowheads;    // the outlines with a corner on a line left open (a dimension's closed arrowhead)
    std::map<size_t, std::vector<Vertex>> m_frameEnds; // of outlines closed by a frame, where the line it is closed against ends
    std::vector<std::vector<Vertex>> m_left;         // the chains left open
    std::vector<std::pair<size_t, size_t>> m_leftEnds; // the junctions each runs between
    std::vector<std::vector<size_t>> m_leftEdges;      // the edges each runs along
    std::vector<size_t> m_leftOpen;                    // the chain of Outlines::open each was told in
    size_t m_openBase = 0;                             // the first chain of Outlines::open told for this group
};

} // namespace

void joinGroup(const Drawing &drawing, const std::vector<size_t> &entities, double size, JoinTolerances tol, Outlines &out,
               std::vector<FigurePart> &parts, const Progress &progress)
{
    GroupJoiner(drawing, entities, size, tol, out, parts, progress).run();
}

} // namespace fx::dxf::detail
