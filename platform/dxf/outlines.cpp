// Closed outlines: loops and regions, entities grouped where they lie apart,
// gaps bridged between lone ends, the lines left open, and outlines() that
// joins each group's lines (join.cpp).
#include "platform/dxf/internal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace fx::dxf {

using namespace detail;

double Loop::signedArea() const
{
    const size_t n = vertices.size();
    double a = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vertex &p = vertices[i], &q = vertices[(i + 1) % n];
        a += (p.x * q.y - q.x * p.y) / 2;
        if (p.bulge != 0) {
            const double c = std::hypot(q.x - p.x, q.y - p.y);
            if (c == 0)
                continue;
            const double theta = std::abs(includedAngle(p.bulge));
            const double r = c / 2 * (1 + p.bulge * p.bulge) / (2 * std::abs(p.bulge));
            const double segment = r * r / 2 * (theta - std::sin(theta));
            a += p.bulge > 0 ? segment : -segment;
        }
    }
    return a;
}

QRectF Loop::bounds() const { return chainBounds(vertices, true); }

bool Loop::contains(double x, double y) const
{
    // The outline flattened finely enough that a point off the outline by
    // more than a ten-thousandth of its size is judged right.
    std::vector<Vertex> pts;
    const size_t n = vertices.size();
    for (size_t i = 0; i < n; ++i)
        appendArcPoints(pts, vertices[i], vertices[(i + 1) % n], vertices[i].bulge, kPi / 720);
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Vertex &p = pts[i], &q = pts[j];
        if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x)
            inside = !inside;
    }
    return inside;
}

void Loop::reverse()
{
    const size_t n = vertices.size();
    std::vector<Vertex> r(n);
    for (size_t i = 0; i < n; ++i) {
        // Segment i → i+1 becomes segment (i+1) → i.
        r[n - 1 - i] = vertices[(i + 1) % n];
        r[n - 1 - i].bulge = -vertices[i].bulge;
    }
    vertices = std::move(r);
}

double Region::area() const
{
    double a = std::abs(outer.signedArea());
    for (const Loop &h : holes)
        a -= std::abs(h.signedArea());
    return a;
}

bool Region::contains(double x, double y) const
{
    if (!outer.contains(x, y))
        return false;
    for (const Loop &h : holes)
        if (h.contains(x, y))
            return false;
    return true;
}

std::vector<ClosedGap> Region::gaps() const
{
    std::vector<ClosedGap> all = outer.gaps;
    for (const Loop &h : holes)
        all.insert(all.end(), h.gaps.begin(), h.gaps.end());
    return all;
}

namespace detail {

BoxGroups groupsApart(const std::vector<QRectF> &boxes)
{
    constexpr double kReach = 1.0 / 50; // a gap this share of the group's size wide parts it
    constexpr double kFar = 1000;       // the rest this many times smaller sets the largest apart
    BoxGroups out;
    out.of.assign(boxes.size(), 0);
    struct Work {
        std::vector<size_t> items;
        std::optional<QRectF> apartFrom;
    };
    auto finish = [&](const std::vector<size_t> &items, const QRectF &bounds, const std::optional<QRectF> &apartFrom) {
        for (size_t i : items)
            out.of[i] = out.bounds.size();
        out.bounds.push_back(bounds);
        out.apartFrom.push_back(apartFrom);
    };
    std::vector<Work> stack(1);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const QRectF &b = boxes[i];
        if (std::isfinite(b.left()) && std::isfinite(b.right()) && std::isfinite(b.top()) && std::isfinite(b.bottom()))
            stack[0].items.push_back(i);
        else
            finish({i}, b, std::nullopt);
    }
    if (stack[0].items.empty())
        stack.clear();
    // The larger side of the largest part the items fall into where gaps
    // wider than reach run across them, first along x, then each part along y.
    auto largestPart = [&](std::vector<size_t> &items, double reach) {
        double largest = 0;
        auto parts = [&](std::vector<size_t>::iterator from, std::vector<size_t>::iterator to, bool alongX, auto &&each) {
            auto lo = [&](size_t i) { return alongX ? boxes[i].left() : boxes[i].top(); };
            auto hi = [&](size_t i) { return alongX ? boxes[i].right() : boxes[i].bottom(); };
            std::sort(from, to, [&](size_t a, size_t b) { return lo(a) < lo(b); });
            auto start = from;
            double reached = hi(*from);
            for (auto it = from + 1; it != to; ++it) {
                if (lo(*it) > reached + reach) {
                    each(start, it);
                    start = it;
                }
                reached = std::max(reached, hi(*it));
            }
            each(start, to);
        };
        parts(items.begin(), items.end(), true, [&](auto from, auto to) {
            parts(from, to, false, [&](auto a, auto b) {
                QRectF part = boxes[*a];
                for (auto it = a; it != b; ++it)
                    part = around(part, boxes[*it]);
                largest = std::max(largest, sideOf(part));
            });
        });
        return largest;
    };
    // Parts the items, sorted by their low edge along one axis, where a gap
    // wider than reach runs between them; false when there is none.
    auto cut = [&](Work &w, bool alongX, double reach) {
        auto lo = [&](size_t i) { return alongX ? boxes[i].left() : boxes[i].top(); };
        auto hi = [&](size_t i) { return alongX ? boxes[i].right() : boxes[i].bottom(); };
        std::sort(w.items.begin(), w.items.end(), [&](size_t a, size_t b) { return lo(a) < lo(b); });
        std::vector<size_t> starts{0};
        double reached = hi(w.items[0]);
        for (size_t k = 1; k < w.items.size(); ++k) {
            if (lo(w.items[k]) > reached + reach)
                starts.push_back(k);
            reached = std::max(reached, hi(w.items[k]));
        }
        if (starts.size() == 1)
            return false;
        starts.push_back(w.items.size());
        for (size_t p = 0; p + 1 < starts.size(); ++p)
            stack.push_back({std::vector<size_t>(w.items.begin() + std::ptrdiff_t(starts[p]), w.items.begin() + std::ptrdiff_t(starts[p + 1])),
                             w.apartFrom});
        return true;
    };
    while (!stack.empty()) {
        Work w = std::move(stack.back());
        stack.pop_back();
        QRectF bounds = boxes[w.items[0]];
        for (size_t i : w.items)
            bounds = around(bounds, boxes[i]);
        const double size = sideOf(bounds);
        if (w.items.size() == 1 || !(size > 0)) {
            finish(w.items, bounds, w.apartFrom);
            continue;
        }
        if (cut(w, true, size * kReach) || cut(w, false, size * kReach))
            continue;
        // Of the boxes spanning the group (at least half its size), largest
        // first, the fewest whose removal leaves the rest far smaller than
        // the group are set apart. A field of small boxes spans nothing.
        std::stable_sort(w.items.begin(), w.items.end(), [&](size_t a, size_t b) { return sideOf(boxes[a]) > sideOf(boxes[b]); });
        size_t spanning = 0;
        while (spanning + 1 < w.items.size() && sideOf(boxes[w.items[spanning]]) >= size / 2)
            ++spanning;
        std::vector<QRectF> rest(w.items.size());
        rest.back() = boxes[w.items.back()];
        for (size_t k = w.items.size() - 1; k-- > 0;)
            rest[k] = around(boxes[w.items[k]], rest[k + 1]);
        size_t m = 1;
        while (m <= spanning && !(sideOf(rest[m]) * kFar < size))
            ++m;
        // Or, without all of them, the rest falls apart into parts each far
        // smaller than the group: a long line linking a profile with an
        // entity kilometres away. (A sheet's border holds a title block and
        // a profile, parts not far smaller than the sheet: it stays.)
        if (m > spanning && spanning > 0) {
            std::vector<size_t> parted(w.items.begin() + std::ptrdiff_t(spanning), w.items.end());
            if (largestPart(parted, size * kReach) * kFar < size)
                m = spanning;
        }
        if (m <= spanning) {
            stack.push_back({std::vector<size_t>(w.items.begin(), w.items.begin() + std::ptrdiff_t(m)), rest[m]});
            stack.push_back({std::vector<size_t>(w.items.begin() + std::ptrdiff_t(m), w.items.end()), w.apartFrom});
            continue;
        }
        finish(w.items, bounds, w.apartFrom);
    }
    return out;
}

std::vector<double> localTolerances(const std::vector<QRectF> &boxes)
{
    const BoxGroups g = groupsApart(boxes);
    std::vector<double> tol(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        tol[i] = roundingOf(sideOf(g.bounds[g.of[i]]));
    return tol;
}

std::vector<size_t> facingEnds(const std::vector<Vertex> &ends, double gap, const std::function<bool(size_t, size_t)> &skip,
                               std::vector<double> &width, const std::function<void(double)> &progress)
{
    constexpr size_t kNone = size_t(-1);
    EndGrid grid(gap, ends.size());
    for (size_t e = 0; e < ends.size(); ++e)
        grid.add(ends[e], e);
    // The one end within the gap of each end, kNone when there are none or several.
    std::vector<size_t> only(ends.size(), kNone);
    width.assign(ends.size(), 0);
    for (size_t e = 0; e < ends.size(); ++e) {
        if (progress && e % 65536 == 0)
            progress(double(e) / double(ends.size()));
        const Vertex &p = ends[e];
        size_t looked = 0, found = 0;
        grid.around(p, [&](size_t f) {
            if (++looked > 64) { // a tangle of ends: no single one faces this end
                found = 2;
                return 1;
            }
            if (f == e || skip(e, f))
                return 0;
            const Vertex &q = ends[f];
            const double w = std::hypot(p.x - q.x, p.y - q.y);
            if (w > gap)
                return 0;
            only[e] = f;
            width[e] = w;
            return ++found > 1 ? 1 : 0;
        });
        if (found != 1)
            only[e] = kNone;
    }
    std::vector<size_t> partner(ends.size(), kNone);
    for (size_t e = 0; e < partner.size(); ++e)
        if (only[e] != kNone && only[only[e]] == e)
            partner[e] = only[e];
    return partner;
}

std::vector<Loop> bridgeGaps(const std::vector<std::vector<Vertex>> &open, double gap, double rounding, double maxShare,
                             std::vector<bool> &closedChains, const std::function<void(double)> &progress, std::vector<size_t> *loopOf)
{
    closedChains.assign(open.size(), false);
    if (loopOf)
        loopOf->assign(open.size(), size_t(-1));
    // End 2c is the front of chain c, end 2c + 1 its back.
    auto endPoint = [&](size_t end) -> const Vertex & { return end % 2 ? open[end / 2].back() : open[end / 2].front(); };
    std::vector<Vertex> ends(2 * open.size());
    for (size_t e = 0; e < ends.size(); ++e)
        ends[e] = endPoint(e);
    constexpr size_t kNone = size_t(-1);
    std::vector<double> width;
    // A chain closes on itself only when it is more than the gap.
    const std::vector<size_t> partner = facingEnds(
        ends, gap, [&](size_t e, size_t f) { return f / 2 == e / 2 && extent(open[e / 2]) <= 4 * gap; }, width, progress);
    std::vector<Loop> loops;
    std::vector<bool> visited(open.size(), false);
    std::vector<size_t> walked;
    for (size_t c0 = 0; c0 < open.size(); ++c0) {
        if (visited[c0])
            continue;
        // Walk from the back of c0 across gaps until back at its front.
        Loop loop;
        walked.clear();
        size_t c = c0, entry = 2 * c0; // entered at its front
        bool closed = false;
        while (true) {
            visited[c] = true;
            walked.push_back(c);
            const std::vector<Vertex> v = entry % 2 ? reversed(open[c]) : open[c];
            loop.vertices.insert(loop.vertices.end(), v.begin(), v.end());
            const size_t exit = entry ^ 1;
            const size_t next = partner[exit];
            if (next == kNone)
                break;
            const Vertex &p = endPoint(exit), &q = endPoint(next);
            if (width[exit] > rounding)
                loop.gaps.push_back({(p.x + q.x) / 2, (p.y + q.y) / 2, width[exit]});
            if (next == 2 * c0) {
                closed = true;
                break;
            }
            if (visited[next / 2])
                break;
            c = next / 2;
            entry = next;
        }
        // Gaps are hairs in an outline's lines: an outline whose gaps add up to
        // more than its share of it (strokes lying near each other) is no drawn outline.
        double bridged = 0;
        for (const ClosedGap &g : loop.gaps)
            bridged += g.width;
        if (closed && bridged <= pathLength(loop.vertices, true) * maxShare) {
            loop.vertices.back().bulge = 0; // the last gap's bridge is straight
            loops.push_back(std::move(loop));
            for (size_t k : walked) {
                closedChains[k] = true;
                if (loopOf)
                    (*loopOf)[k] = loops.size() - 1;
            }
        }
    }
    return loops;
}

} // namespace detail

bool OpenChain::nearlyClosed() const
{
    if (alongOutline)
        return false;
    double open = 0;
    for (const ClosedGap &g : outline.gaps)
        open += g.width;
    return open <= length / 10;
}

ClosedGap OpenChain::widestGap() const
{
    ClosedGap widest;
    for (const ClosedGap &g : outline.gaps)
        if (g.width > widest.width)
            widest = g;
    return widest;
}

Outlines outlines(const Drawing &drawing, JoinTolerances tol, const Progress &progress)
{
    // Joining and nesting take time and memory with the number of pieces,
    // loose lines and closed outlines alike: more than a section drawing ever
    // has is refused before any is looked at.
    std::vector<size_t> pieces;
    std::vector<QRectF> boxes;
    for (size_t k = 0; k < drawing.entities.size(); ++k)
        if (drawing.entities[k].kind != EntityKind::Text)
            pieces.push_back(k);
    if (pieces.size() > kMaxPieces)
        fail(QStringLiteral("图形中有 %1 条直线、圆弧、多段线和圆,多于截面图形可有的 %2 条,不能从中找出截面。")
                 .arg(pieces.size())
                 .arg(kMaxPieces));
    boxes.reserve(pieces.size());
    for (size_t k : pieces)
        boxes.push_back(drawing.entities[k].bounds());
    // Each group of entities lying apart is joined with the tolerances of its
    // own size: an entity far away, or one far larger than those it lies
    // among, does not widen them.
    const BoxGroups groups = groupsApart(boxes);
    std::vector<std::vector<size_t>> members(groups.bounds.size());
    for (size_t k = 0; k < pieces.size(); ++k)
        members[groups.of[k]].push_back(pieces[k]);
    // In the order of their first entities, so outlines come much as drawn.
    std::vector<size_t> order(members.size());
    for (size_t g = 0; g < order.size(); ++g)
        order[g] = g;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return members[a].front() < members[b].front(); });
    Outlines out;
    out.groups = groups.bounds;
    std::vector<FigurePart> parts;
    size_t done = 0, told = 0;
    if (progress)
        progress(0);
    for (size_t g : order) {
        const std::vector<size_t> &group = members[g];
        const double share = double(group.size()) / double(pieces.size()), from = double(done) / double(pieces.size());
        // A large group tells its own progress; small ones are told together.
        Progress inner;
        if (progress && group.size() >= 16384)
            inner = [&](double d) { progress(from + share * d); };
        joinGroup(drawing, group, sideOf(groups.bounds[g]), tol, out, parts, inner);
        done += group.size();
        if (progress && done - told >= 16384) {
            told = done;
            progress(double(done) / double(pieces.size()));
        }
        // An entity set apart as far larger than the rest, with an end among
        // them: it is not joined to their lines there.
        if (!groups.apartFrom[g])
            continue;
        const QRectF &rest = *groups.apartFrom[g];
        const double reach = roundingOf(sideOf(rest));
        const QRectF among = rest.adjusted(-reach, -reach, reach, reach);
        for (size_t k : group) {
            const Entity &e = drawing.entities[k];
            if (e.kind == EntityKind::Circle || (e.kind == EntityKind::Polyline && e.closed))
                continue;
            const std::vector<Vertex> v = e.path();
            if (v.size() < 2)
                continue;
            for (const Vertex &end : {v.front(), v.back()})
                if (among.contains(QPointF(end.x, end.y))) {
                    out.far.push_back({k, {end.x, end.y, 0}});
                    break;
                }
        }
    }
    std::sort(out.far.begin(), out.far.end(), [](const FarEntity &a, const FarEntity &b) { return a.entity < b.entity; });
    tellFigures(out, parts);
    if (progress)
        progress(1);
    return out;
}

} // namespace fx::dxf
