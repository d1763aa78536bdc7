#pragma once
// What the parts of the DXF library share among themselves (reading,
// outlines, joining lines, sections): not part of its interface.
#include "platform/dxf/dxf.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fx::dxf::detail {

inline constexpr double kPi = std::numbers::pi;

// Throws DxfError with the message.
[[noreturn]] void fail(const QString &message);

// ---- arcs and chains ----------------------------------------------------------

// The included angle of an arc segment (radians, signed as the bulge).
inline double includedAngle(double bulge) { return 4.0 * std::atan(bulge); }

struct ArcGeometry {
    double cx, cy, r, a0, sweep; // start angle and signed sweep, radians
};
// The circle of the arc segment from a to b with the given bulge.
ArcGeometry arcOf(const Vertex &a, const Vertex &b, double bulge);

// The point of the segment a → b (with bulge) nearest to p: how far it is,
// and where it lies (the share of the segment's angle for an arc, of its
// length for a straight one).
struct Nearest {
    double distance, t;
};
Nearest nearestOnSegment(const Vertex &p, const Vertex &a, const Vertex &b, double bulge);

// How far p lies from a closed outline (its vertices with bulges), arcs exactly.
double distanceToOutline(const Vertex &p, const std::vector<Vertex> &v);

// The exact extent of a chain of vertices with bulges (closed: with the
// segment back to the first vertex).
QRectF chainBounds(const std::vector<Vertex> &v, bool closed);

// A point a little inside the outline, off its edges: near the middle of
// its longest straight edge, on the inner side. The first vertex when there
// is none (a circle).
Vertex pointInside(const Loop &loop);

// A point inside the outline, off its lines: pointInside, or where that
// lies on them (an outline of arcs alone, a circle) its centroid.
Vertex pointWithin(const Loop &loop);

// An outline as straight pieces: arcs in steps of at most 5°.
std::vector<Vertex> flattened(const Loop &loop);
// The direction (a unit vector) a piece from a to b, with a's bulge,
// leaves a in, and arrives at b in.
Vertex leavingAt(const Vertex &a, const Vertex &b);
Vertex arriving(const Vertex &a, const Vertex &b);

// A chain of lines as straight pieces, from its first vertex to its last:
// arcs in steps of at most 5°.
std::vector<Vertex> flattenedChain(const std::vector<Vertex> &chain);

// The same chain the other way round.
std::vector<Vertex> reversed(const std::vector<Vertex> &v);

inline bool near(const Vertex &a, const Vertex &b, double tol) { return std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol; }

// Drops vertices that repeat the one before (zero-length segments).
void dropRepeats(std::vector<Vertex> &v, double tol);

// The larger side of the box around a chain's vertices.
double extent(const std::vector<Vertex> &v);

// ---- sizes and grids ----------------------------------------------------------

// The larger side of a box; 0 for an empty box or one not finite.
double sideOf(const QRectF &b);

// The box around two boxes (points and lines, boxes without area, count).
QRectF around(const QRectF &a, const QRectF &b);

// How close two points must be to be one where they lie in a group of the
// given size: a millionth of it (coordinates rounded as files write them).
inline double roundingOf(double size) { return std::max(1e-9, size * 1e-6); }

// The grid cell of a coordinate, v / cell rounded, held within ±2⁵⁰ so that
// a neighbouring cell (± 1) is always a number, whatever the coordinate.
long long cellOf(double v, double cell);

using Cell = std::pair<long long, long long>;

struct CellHash {
    size_t operator()(const Cell &c) const noexcept
    {
        // Both numbers mixed into every bit (splitmix64's finaliser): neighbouring
        // cells must not fall into neighbouring buckets of the prime-sized table.
        unsigned long long h = (unsigned long long)c.first * 0x9E3779B97F4A7C15ULL + (unsigned long long)c.second;
        h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
        return size_t(h ^ (h >> 31));
    }
};

// Calls f(cell) for each cell of the grid (cells `cell` wide, numbered as
// cellOf does) that lies within margin of the straight segment pq: a
// column at a time, the rows the segment passes within that column's width
// (all of them for a segment upright), until f returns false.
template <class F> void cellsAlong(const Vertex &p, const Vertex &q, double margin, double cell, F f)
{
    const double x0 = std::min(p.x, q.x) - margin, x1 = std::max(p.x, q.x) + margin;
    const long long cx0 = cellOf(x0, cell), cx1 = cellOf(x1, cell);
    const long long cy0 = cellOf(std::min(p.y, q.y) - margin, cell), cy1 = cellOf(std::max(p.y, q.y) + margin, cell);
    const bool upright = std::abs(q.x - p.x) <= margin;
    for (long long cx = cx0; cx <= cx1; ++cx) {
        long long r0 = cy0, r1 = cy1;
        if (!upright) {
            auto yAt = [&](double x) { return p.y + (q.y - p.y) * std::clamp((x - p.x) / (q.x - p.x), 0.0, 1.0); };
            const double xa = std::max(x0, (double(cx) - 0.5) * cell), xb = std::min(x1, (double(cx) + 0.5) * cell);
            const double ya = yAt(xa - margin), yb = yAt(xb + margin);
            r0 = std::max(cy0, cellOf(std::min(ya, yb) - margin, cell));
            r1 = std::min(cy1, cellOf(std::max(ya, yb) + margin, cell));
        }
        for (long long cy = r0; cy <= r1; ++cy)
            if (!f(Cell{cx, cy}))
                return;
    }
}

// Points filed by grid cell (cells `cell` wide, numbered as cellOf does).
using FiledPoints = std::unordered_map<Cell, std::vector<size_t>, CellHash>;

// Calls f(id) for each point filed in the cells along the segment pq within
// margin (cellsAlong), the cells and points looked at counted against
// budget; stops where it runs out.
template <class F> void filedAlong(const Vertex &p, const Vertex &q, double margin, double cell, const FiledPoints &filed, long long &budget, F f)
{
    cellsAlong(p, q, margin, cell, [&](const Cell &c) {
        --budget;
        if (auto found = filed.find(c); found != filed.end()) {
            budget -= (long long)found->second.size();
            for (size_t id : found->second)
                f(id);
        }
        return budget >= 0;
    });
}

// Points (ends of chains) filed by grid cell, found again within a distance
// no larger than a cell. Entries the caller no longer wants are dropped as
// they are met, so that each is passed over at most once.
class EndGrid {
public:
    // expected: how many points will be added (the table is sized for them at once).
    explicit EndGrid(double cell, size_t expected = 0) : m_cell(cell) { m_cells.reserve(expected); }
    void add(const Vertex &at, size_t id) { m_cells[cellAt(at)].push_back(id); }
    // Calls visit(id) for the entries in the cells around at; visit returns
    // 0 to go on, 1 to stop, 2 to drop the entry and go on.
    template <class F> void around(const Vertex &at, F visit)
    {
        const Cell c = cellAt(at);
        for (long long dx = -1; dx <= 1; ++dx) {
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = m_cells.find({c.first + dx, c.second + dy});
                if (it == m_cells.end())
                    continue;
                std::vector<size_t> &ids = it->second;
                for (size_t k = 0; k < ids.size();) {
                    const int r = visit(ids[k]);
                    if (r == 1)
                        return;
                    if (r == 2) {
                        ids[k] = ids.back();
                        ids.pop_back();
                    } else {
                        ++k;
                    }
                }
            }
        }
    }

private:
    Cell cellAt(const Vertex &v) const { return {cellOf(v.x, m_cell), cellOf(v.y, m_cell)}; }
    double m_cell;
    std::unordered_map<Cell, std::vector<size_t>, CellHash> m_cells;
};

// ---- groups, gaps and joining ------------------------------------------------

// Sets of things joined one to another (union by pointing, paths halved).
class JoinedSets {
public:
    explicit JoinedSets(size_t n) : m_up(n) { std::iota(m_up.begin(), m_up.end(), size_t(0)); }
    size_t find(size_t i)
    {
        while (m_up[i] != i)
            i = m_up[i] = m_up[m_up[i]];
        return i;
    }
    void join(size_t a, size_t b) { m_up[find(a)] = find(b); }

private:
    std::vector<size_t> m_up;
};

// Groups of boxes lying apart. A group falls apart where a gap wider than
// a fiftieth of its size runs across the whole of it, along x or along y;
// where no gap does, and a few of its boxes span it while the rest lies
// within a thousandth of its size (a line reaching kilometres from a
// profile), or falls apart without them into parts that do (a line linking
// a profile with an entity far away), those few are set apart from the
// rest. Each part is grouped again the same way. A box that is not finite
// is a group of its own.
struct BoxGroups {
    std::vector<size_t> of;        // the group of each box
    std::vector<QRectF> bounds;    // of each group
    // Of a group set apart as far larger than the rest: the rest's bounds.
    std::vector<std::optional<QRectF>> apartFrom;
};
BoxGroups groupsApart(const std::vector<QRectF> &boxes);

// For each box, the rounding tolerance of the group it lies in (groupsApart).
std::vector<double> localTolerances(const std::vector<QRectF> &boxes);

// For each of the ends, the one other end within gap of it, when there is
// exactly one and that one has this end alone within the gap in turn; -1
// (size_t) otherwise, and in a tangle of ends. skip(e, f): ends that may
// not face each other. width: how far each end is from the one it faces.
std::vector<size_t> facingEnds(const std::vector<Vertex> &ends, double gap, const std::function<bool(size_t, size_t)> &skip,
                               std::vector<double> &width, const std::function<void(double)> &progress);

// Closes the chains left open by bridging the gaps between their ends. A gap
// is bridged only where its two ends are the only ones within the gap of
// each other: an outline drawn with small gaps has two ends at each gap,
// while in a field of loose strokes (a sketch, an exploded hatch) every end
// has several others near it, and any outline stitched from them would be
// one guess among many. A chain whose two ends face each other across a gap
// closes on itself. An outline is kept only while its bridged gaps add up to
// at most maxShare of its length. Returns the closed outlines, each with its
// bridged gaps wider than rounding, and marks in closedChains the chains
// they were made of; loopOf, where given, is told for each chain the
// outline it went into (-1, as size_t, for none).
std::vector<Loop> bridgeGaps(const std::vector<std::vector<Vertex>> &open, double gap, double rounding, double maxShare,
                             std::vector<bool> &closedChains, const std::function<void(double)> &progress,
                             std::vector<size_t> *loopOf = nullptr);

// What one group's lines left open make with the outlines they touch, as
// the joining of the group gathers it: lines met at junctions, told as one
// across gaps, touching outlines (at an end, across a foot gap, or drawn
// across one), or outlines sharing corners. The parts of all groups are
// judged together into figures once every group is joined (tellFigures).
struct FigurePart {
    std::vector<std::vector<Vertex>> lines; // chains left open
    std::vector<size_t> touched;            // outlines (indexes into Outlines::loops)
    std::vector<size_t> beside;             // outlines its lines run beside a wall apart all along (indexes into Outlines::loops)
    std::vector<bool> frames;               // of each, whether it is a dimension's frame closed beside another
    std::vector<bool> struck;               // of each, whether a hatch's stroke runs to it from a line
    std::vector<bool> arrowheads;           // of each, whether it has a corner on a line (a closed arrowhead)
    std::vector<size_t> cluster;            // of each, the outlines sharing corners it is one with (a number)
    std::vector<std::vector<size_t>> leaves; // of each line, the outlines (indexes into touched) it leaves
    std::vector<size_t> lineGroup;          // of each line, the lines meeting it at junctions it is one with (a number)
    bool attached = false;                  // whether its lines leave an outline (touch it at an end, cross it), or it has no lines
    bool hanging = false;                   // whether a straight line of it runs from another's side to the air (a hatch's stroke cut short)
    std::vector<Vertex> freeEnds;           // ends of the lines in the air
    std::vector<int> runsAlong;             // chains of Outlines::open
    double tolerance = 0;                   // the rounding of the group
};

// Joins the lines of one group of entities (the indexes of non-text entities
// lying apart from the rest, see groupsApart) with the tolerances of the
// group's size, adding the closed outlines and the chains left open to out
// and what those make with the outlines to parts.
// progress, when given, is told how far the group is (0 to 1).
void joinGroup(const Drawing &drawing, const std::vector<size_t> &entities, double size, JoinTolerances tol, Outlines &out,
               std::vector<FigurePart> &parts, const Progress &progress);

// The figures of the parts (Outlines::figures): parts touching no outline
// are one figure with the others whose free ends they face across empty
// paper, however many pieces are missing between them, in whichever
// groups they were joined; a lone straight line touching and facing
// nothing is none.
void tellFigures(Outlines &out, std::vector<FigurePart> &parts);

// ---- figures of lines left open ------------------------------------------------

// The straight pieces of closed outlines (outlines from `first` on, arcs in
// steps of 5°) filed by grid cell, to find the outlines a point lies on.
class LoopSides {
public:
    LoopSides(const std::vector<Loop> &loops, size_t first, double tolerance);
    // Calls f(index into loops, whether the point is one of its corners)
    // once for each outline passing within tolerance of the point.
    void touching(const Vertex &at, const std::function<void(size_t, bool)> &f) const;
    // The outline whose side the straight way from p to q crosses first,
    // if any (an index into loops).
    std::optional<size_t> crossedBy(const Vertex &p, const Vertex &q) const;

private:
    struct Side {
        Vertex a, b;
        size_t loop, segment;  // the outline's segment it is a straight piece of (an arc in steps of 5°)
        bool aCorner, bCorner; // whether its ends are the outline's own vertices (not points along an arc)
        double margin;         // how far the arc runs off it
    };
    const std::vector<Loop> &m_loops;
    std::vector<Side> m_sides;
    FiledPoints m_cells; // sides by cell, as indexes into m_sides
    double m_cell = 1, m_tolerance = 0;
    // Where the sides lie, with the margins they are filed with: a way is
    // looked along only where it passes over this box.
    double m_x0 = 0, m_y0 = 0, m_x1 = -1, m_y1 = -1;
};

// Straight pieces filed by grid cell, for how far a point lies from the
// nearest and whether a way runs along drawn lines.
class PieceGrid {
public:
    PieceGrid(const std::vector<std::vector<Vertex>> &polylines, double tolerance);
    // Whether a piece passes within d of p (d no wider than a few cells).
    bool near(const Vertex &p, double d) const;
    // Whether the straight way from p to q runs along drawn pieces (at a
    // quarter, the middle and three quarters of it).
    bool drawnAlong(const Vertex &p, const Vertex &q, double tolerance) const;
    // The shares of the straight way from p to q (0 to 1) along which
    // pieces run within d of it, merged, in order.
    std::vector<std::pair<double, double>> covered(const Vertex &p, const Vertex &q, double d) const;

private:
    std::vector<std::pair<Vertex, Vertex>> m_pieces;
    FiledPoints m_cells;
    double m_cell = 1;
};

// What a figure of lines left open is made of, as the joining gathers it:
// the chains (vertices with bulges), the closed outlines they touch, and
// the ends of chains lying in the air.
struct FigureLines {
    std::vector<const std::vector<Vertex> *> lines;
    std::vector<const Loop *> touched;
    std::vector<const Loop *> beside; // outlines lines run beside a wall apart all along (FigurePart::beside)
    std::vector<bool> frames; // of each outline touched, whether it is a dimension's frame closed beside another
    std::vector<bool> struck; // of each outline touched, whether a hatch's stroke runs to it from a line
    std::vector<bool> arrowheads; // of each outline touched, whether it is a closed arrowhead with a corner on a line
    std::vector<size_t> cluster;             // of each outline touched, the outlines sharing corners it is one with
    std::vector<std::vector<size_t>> leaves; // of each line, the outlines (indexes into touched) it leaves
    std::vector<size_t> lineGroup;           // of each line, the lines meeting it it is one with
    std::vector<Vertex> freeEnds;
    // Whether a point lies on a closed outline: an arc centred on one (an
    // angular dimension's, centred on a profile's corner) is no part of a
    // round profile, and its circle reaches nothing.
    std::function<bool(const Vertex &)> onOutline = {};
    // Whether the lines leave an outline (FigurePart::attached).
    bool attached = false;
    bool hanging = false; // FigurePart::hanging, of any of its parts
};

// The hull, discs, bounds and opening of such a figure (see OpenFigure);
// tolerance: how close points must be to be one.
OpenFigure describeFigure(const FigureLines &lines, double tolerance);

} // namespace fx::dxf::detail
