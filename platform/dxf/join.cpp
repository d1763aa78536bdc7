// Joining the lines of one group of entities into closed outlines.
#include "platform/dxf/internal.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace fx::dxf::detail {

namespace {

// An open piece of outline waiting to be joined into a chain.
struct Piece {
    std::vector<Vertex> v; // at least two vertices; the last one's bulge is unused
    bool used = false;
};

} // namespace

void joinGroup(const Drawing &drawing, const std::vector<size_t> &entities, double size, JoinTolerances tol, Outlines &out,
               const Progress &progress)
{
    const double tolerance = tol.rounding >= 0 ? std::max(tol.rounding, 1e-12) : roundingOf(size);
    const double gap = std::max(tolerance, tol.gap >= 0 ? tol.gap : size * 1e-3);
    std::vector<Loop> &loops = out.loops;
    std::vector<Piece> pieces;
    // Drawings often hold the same line or outline twice, one on top of the
    // other; the copies are dropped, or they would close a chain back on
    // itself or nest an outline inside its twin.
    auto q = [&](double v) { return cellOf(v, tolerance); };
    std::set<std::vector<long long>> seenLoops, seenPieces;
    auto addLoop = [&](Loop l) {
        dropRepeats(l.vertices, tolerance);
        std::vector<Vertex> &v = l.vertices;
        if (v.size() >= 2 && near(v.front(), v.back(), tolerance))
            v.pop_back(); // the closing vertex repeats the first
        if (v.size() < 2)
            return;
        const double area = std::abs(l.signedArea());
        if (!(area > tolerance * tolerance))
            return;
        const QRectF lb = l.bounds();
        if (!seenLoops.insert({q(lb.left()), q(lb.top()), q(lb.right()), q(lb.bottom()), cellOf(area, tolerance * tolerance)}).second)
            return;
        loops.push_back(std::move(l));
    };
    auto firstCopy = [&](const std::vector<Vertex> &v) {
        const bool flip = std::pair(q(v.back().x), q(v.back().y)) < std::pair(q(v.front().x), q(v.front().y));
        const std::vector<Vertex> w = flip ? reversed(v) : v;
        std::vector<long long> key;
        for (const Vertex &p : w) {
            key.push_back(q(p.x));
            key.push_back(q(p.y));
            key.push_back(cellOf(p.bulge, 1e-6));
        }
        return seenPieces.insert(key).second;
    };
    for (size_t k = 0; k < entities.size(); ++k) {
        if (progress && k % 16384 == 0)
            progress(0.2 * double(k) / double(entities.size()));
        const Entity &e = drawing.entities[entities[k]];
        std::vector<Vertex> v = e.path();
        if (v.size() < 2)
            continue;
        if (e.kind == EntityKind::Circle || (e.kind == EntityKind::Polyline && e.closed)) {
            addLoop(Loop{std::move(v), {}});
            continue;
        }
        if (near(v.front(), v.back(), tolerance) && v.size() > 2) {
            addLoop(Loop{std::move(v), {}}); // an open polyline or a full arc that returns to its start
            continue;
        }
        v.back().bulge = 0;
        if (firstCopy(v))
            pieces.push_back({std::move(v)});
    }

    // Joins pieces whose ends meet. Ends are found through a grid of cells
    // a few tolerances wide, each end passed over once it is used, so that
    // large drawings join in linear time.
    EndGrid ends(tolerance * 4, 2 * pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        ends.add(pieces[i].v.front(), 2 * i);
        ends.add(pieces[i].v.back(), 2 * i + 1);
    }
    auto findNext = [&](const Vertex &at, bool &atEnd) -> long long {
        long long found = -1;
        ends.around(at, [&](size_t id) {
            const size_t j = id / 2;
            if (pieces[j].used)
                return 2;
            const Vertex &p = id % 2 ? pieces[j].v.back() : pieces[j].v.front();
            if (!near(p, at, tolerance))
                return 0;
            atEnd = id % 2;
            found = (long long)j;
            return 1;
        });
        return found;
    };
    // Appends to a chain the unused piece that goes on from its back (turned
    // round when it meets it with its own back); false when there is none.
    auto extend = [&](std::vector<Vertex> &chain) {
        bool atEnd = false;
        const long long j = findNext(chain.back(), atEnd);
        if (j < 0)
            return false;
        pieces[size_t(j)].used = true;
        const std::vector<Vertex> next = atEnd ? reversed(pieces[size_t(j)].v) : pieces[size_t(j)].v;
        chain.back().bulge = next.front().bulge;
        chain.insert(chain.end(), next.begin() + 1, next.end());
        return true;
    };
    std::vector<std::vector<Vertex>> open;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (progress && i % 65536 == 0)
            progress(0.2 + 0.3 * double(i) / double(pieces.size()));
        if (pieces[i].used)
            continue;
        pieces[i].used = true;
        std::vector<Vertex> chain = pieces[i].v;
        bool closed = false;
        while (true) {
            if (chain.size() > 2 && near(chain.front(), chain.back(), tolerance)) {
                closed = true;
                break;
            }
            if (!extend(chain))
                break;
        }
        // A chain may also go on from its front: joined the other way round.
        if (!closed) {
            chain = reversed(chain);
            while (extend(chain))
                if (near(chain.front(), chain.back(), tolerance)) {
                    closed = true;
                    break;
                }
        }
        if (closed)
            addLoop(Loop{std::move(chain), {}});
        else
            open.push_back(std::move(chain));
    }
    // What is left open closes across gaps a little wider than rounding.
    std::vector<bool> closedChains(open.size(), false);
    if (gap > tolerance)
        for (Loop &l : bridgeGaps(open, gap, tolerance, 1.0 / 50, closedChains,
                                  [&](double done) { if (progress) progress(0.5 + 0.25 * done); }))
            addLoop(std::move(l));
    // The chains still open are told to the user, with their openings: those
    // whose ends come near each other's all round (within a fiftieth of the
    // group's size, a tenth of their length in all) as one outline left
    // open, every other chain by itself.
    std::vector<std::vector<Vertex>> left;
    for (size_t c = 0; c < open.size(); ++c)
        if (!closedChains[c])
            left.push_back(std::move(open[c]));
    open.clear();
    std::vector<bool> nearly;
    std::vector<Loop> almost = bridgeGaps(left, std::max(gap, size / 50), tolerance, 1.0 / 10, nearly,
                                          [&](double done) { if (progress) progress(0.75 + 0.25 * done); });
    for (Loop &l : almost) {
        OpenChain c;
        c.length = pathLength(l.vertices, true);
        for (const ClosedGap &g : l.gaps)
            c.length -= g.width;
        c.chains = int(l.gaps.size());
        c.outline = std::move(l);
        out.open.push_back(std::move(c));
    }
    for (size_t k = 0; k < left.size(); ++k) {
        if (nearly[k])
            continue;
        OpenChain c;
        std::vector<Vertex> &v = left[k];
        c.length = pathLength(v, false);
        const Vertex &a = v.front(), &b = v.back();
        c.outline.gaps.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, std::hypot(b.x - a.x, b.y - a.y)});
        v.back().bulge = 0;
        c.outline.vertices = std::move(v);
        out.open.push_back(std::move(c));
    }
}

} // namespace fx::dxf::detail
