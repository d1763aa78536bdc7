#include "sashmill/tests/profile_drawings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sashmill::test {

using fx::dxf::Entity;
using fx::dxf::EntityKind;
using fx::dxf::Loop;
using fx::dxf::Vertex;

namespace {

constexpr double kPi = std::numbers::pi;

struct Arc {
    double cx, cy, r, a0, sweep; // start angle and signed sweep, radians
};

Arc arcOf(const Vertex &a, const Vertex &b, double bulge)
{
    const double dx = b.x - a.x, dy = b.y - a.y, c = std::hypot(dx, dy);
    const double offset = c / 2 * (1 - bulge * bulge) / (2 * bulge);
    const double cx = (a.x + b.x) / 2 - dy / c * offset, cy = (a.y + b.y) / 2 + dx / c * offset;
    return {cx, cy, c / 2 * (1 + bulge * bulge) / (2 * std::abs(bulge)), std::atan2(a.y - cy, a.x - cx), 4 * std::atan(bulge)};
}

// The point at share u of the piece from a to b (of its length, or of its angle for an arc).
Vertex pointOn(const Vertex &a, const Vertex &b, double u)
{
    if (a.bulge == 0)
        return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, 0};
    const Arc g = arcOf(a, b, a.bulge);
    return {g.cx + g.r * std::cos(g.a0 + g.sweep * u), g.cy + g.r * std::sin(g.a0 + g.sweep * u), 0};
}

// The direction the piece runs in at share u.
Vertex tangentOn(const Vertex &a, const Vertex &b, double u)
{
    if (a.bulge == 0) {
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        return {(b.x - a.x) / l, (b.y - a.y) / l, 0};
    }
    const Arc g = arcOf(a, b, a.bulge);
    const double t = g.a0 + g.sweep * u, s = g.sweep > 0 ? 1 : -1;
    return {-std::sin(t) * s, std::cos(t) * s, 0};
}

// The piece from a to b cut to the shares u0 … u1: its first point, with the bulge of the part.
Vertex partOf(const Vertex &a, const Vertex &b, double u0, double u1)
{
    Vertex p = pointOn(a, b, u0);
    p.bulge = a.bulge == 0 ? 0 : std::tan(4 * std::atan(a.bulge) * (u1 - u0) / 4);
    return p;
}

// The larger side of the box around the vertices.
double extent(const std::vector<Vertex> &v)
{
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Vertex &p : v) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return std::max(x1 - x0, y1 - y0);
}

std::vector<Vertex> rect(double x0, double y0, double x1, double y1) { return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}; }

std::vector<Vertex> rounded(double x0, double y0, double x1, double y1, double r)
{
    if (r <= 0)
        return rect(x0, y0, x1, y1);
    const double q = std::tan(kPi / 8);
    return {{x0 + r, y0, 0}, {x1 - r, y0, q}, {x1, y0 + r, 0}, {x1, y1 - r, q}, {x1 - r, y1, 0}, {x0 + r, y1, q}, {x0, y1 - r, 0}, {x0, y0 + r, q}};
}

// A circle as arcs from the angles (degrees, increasing, the last back to the first + 360).
std::vector<Vertex> circle(double cx, double cy, double r, const std::vector<double> &at)
{
    std::vector<Vertex> v;
    for (size_t i = 0; i < at.size(); ++i) {
        const double a = at[i] * kPi / 180, b = (i + 1 < at.size() ? at[i + 1] : at[0] + 360) * kPi / 180;
        v.push_back({cx + r * std::cos(a), cy + r * std::sin(a), std::tan((b - a) / 4)});
    }
    return v;
}

// Each arc of a closed outline drawn as straight pieces of at most step degrees.
std::vector<Vertex> exploded(const std::vector<Vertex> &v, double step)
{
    std::vector<Vertex> out;
    for (size_t i = 0; i < v.size(); ++i) {
        const Vertex &a = v[i], &b = v[(i + 1) % v.size()];
        if (a.bulge == 0) {
            out.push_back(a);
            continue;
        }
        const int n = std::max(1, int(std::ceil(std::abs(4 * std::atan(a.bulge)) * 180 / kPi / step - 1e-9)));
        for (int k = 0; k < n; ++k) {
            Vertex p = pointOn(a, b, double(k) / n);
            p.bulge = 0;
            out.push_back(p);
        }
    }
    return out;
}

Entity line(const Vertex &a, const Vertex &b)
{
    Entity e;
    e.kind = EntityKind::Line;
    e.vertices = {{a.x, a.y, 0}, {b.x, b.y, 0}};
    return e;
}

// A piece as drawn on its own: a line, or an arc entity (counter-clockwise from its start angle).
Entity pieceEntity(const Vertex &a, const Vertex &b)
{
    if (a.bulge == 0)
        return line(a, b);
    const Arc g = arcOf(a, b, a.bulge);
    Entity e;
    e.kind = EntityKind::Arc;
    e.cx = g.cx;
    e.cy = g.cy;
    e.radius = g.r;
    const double from = g.sweep > 0 ? g.a0 : g.a0 + g.sweep, to = from + std::abs(g.sweep);
    e.startAngle = from * 180 / kPi;
    e.endAngle = to * 180 / kPi;
    return e;
}

Entity polyline(std::vector<Vertex> v, bool closed)
{
    Entity e;
    e.kind = EntityKind::Polyline;
    if (!closed)
        v.back().bulge = 0;
    e.vertices = std::move(v);
    e.closed = closed;
    return e;
}

// Where the line p + s·d meets the piece a → b: the shares s.
void crossings(const Vertex &p, const Vertex &d, const Vertex &a, const Vertex &b, std::vector<double> &out)
{
    if (a.bulge == 0) {
        const double ex = b.x - a.x, ey = b.y - a.y, den = d.x * ey - d.y * ex;
        if (den == 0)
            return;
        const double s = ((a.x - p.x) * ey - (a.y - p.y) * ex) / den, u = ((a.x - p.x) * d.y - (a.y - p.y) * d.x) / den;
        if (u >= 0 && u <= 1)
            out.push_back(s);
        return;
    }
    const Arc g = arcOf(a, b, a.bulge);
    const double fx = p.x - g.cx, fy = p.y - g.cy, bb = fx * d.x + fy * d.y, cc = fx * fx + fy * fy - g.r * g.r, disc = bb * bb - cc;
    if (disc < 0)
        return;
    for (const double s : {-bb - std::sqrt(disc), -bb + std::sqrt(disc)}) {
        const double t = std::atan2(p.y + s * d.y - g.cy, p.x + s * d.x - g.cx);
        double along = std::remainder(t - g.a0, 2 * kPi);
        if (g.sweep > 0 && along < 0)
            along += 2 * kPi;
        if (g.sweep < 0 && along > 0)
            along -= 2 * kPi;
        if (along / g.sweep >= 0 && along / g.sweep <= 1)
            out.push_back(s);
    }
}

} // namespace

std::ostream &operator<<(std::ostream &os, const ProfileCase &c)
{
    static const char *families[] = {"Rect", "Rounded", "Obround", "Round", "Arched", "Oval", "Channel", "Angle", "TwoChamber", "ThreeChamber"};
    static const char *styles[] = {"Lines", "Polyline", "Segments"};
    static const char *removals[] = {"Whole", "Piece", "Gap"};
    static const char *kinds[] = {"Leader",       "Landing",      "Extension",  "Frame", "OvershotFrame",
                                  "UprightFrame", "SlantedFrame", "CentreLine", "Hatch", "GappedFrame"};
    os << "{Family::" << families[int(c.family)] << ", " << c.w << ", " << c.h << ", " << c.t << ", " << c.shape << ", " << c.splits << ", "
       << c.split0 << ", Style::" << styles[int(c.outer)] << ", Style::" << styles[int(c.inner)] << ", " << c.step << ", Removal::"
       << removals[int(c.removal)] << ", " << c.outline << ", " << c.piece << ", " << c.gapAt << ", " << c.gapShare << ", {";
    for (size_t i = 0; i < c.junctions.size(); ++i)
        os << (i ? ", " : "") << "{JunctionKind::" << kinds[int(c.junctions[i].kind)] << ", " << c.junctions[i].site << ", "
           << c.junctions[i].length << ", " << c.junctions[i].angle << ", " << c.junctions[i].arrow << "}";
    return os << "}, " << c.turn << ", " << (c.sheet ? "true" : "false") << ", " << c.more << ", " << c.every << ", " << c.scale << ", "
              << c.others << ", " << c.residue << ", " << c.bow << "}";
}

void showValue(const ProfileCase &c, std::ostream &os) { os << c; }

std::vector<std::vector<Vertex>> profileOutlines(const ProfileCase &c)
{
    double w = std::clamp(c.w, 20, 100), h = std::clamp(c.h, 12, 80);
    const double share = std::clamp(c.shape, 0, 1000) / 1000.0;
    double t = std::clamp(double(c.t), 1.0, std::max(1.0, std::floor(std::min(w, h) / 6)));
    switch (c.family) {
    case Family::Rect:
        return {rect(0, 0, w, h), rect(t, t, w - t, h - t)};
    case Family::Rounded: {
        const double r = 0.3 + share * (std::min(w, h) / 2 - 0.31);
        return {rounded(0, 0, w, h, r), rounded(t, t, w - t, h - t, r > t ? r - t : 0)};
    }
    case Family::Obround: {
        w = std::max(w, h + 4);
        auto obround = [](double x0, double y0, double x1, double y1) {
            const double r = (y1 - y0) / 2;
            return std::vector<Vertex>{{x0 + r, y0, 0}, {x1 - r, y0, 1}, {x1 - r, y1, 0}, {x0 + r, y1, 1}};
        };
        return {obround(0, 0, w, h), obround(t, t, w - t, h - t)};
    }
    case Family::Round: {
        const double r = w / 2;
        const int n = std::clamp(c.splits, 2, 6);
        std::vector<double> at{double(c.split0 % 360)};
        if (n == 2)
            at.push_back(at[0] + 360 * (0.15 + 0.7 * share));
        else
            for (int k = 1; k < n; ++k)
                at.push_back(at[0] + 360.0 * k / n);
        return {circle(r, r, r, at), circle(r, r, r - t, {at[0] + 90, at[0] + 270})};
    }
    case Family::Arched: {
        h = std::max(h, 4 * t + 4);
        const double s = std::max(0.05, share) * w / 2; // the arch's height, up to a half circle
        const double rr = (w * w / 4 + s * s) / (2 * s), cy = h + s - rr, ri = rr - t, hx = w / 2 - t;
        const double yi = cy + std::sqrt(ri * ri - hx * hx), si = cy + ri - yi;
        return {{{0, 0, 0}, {w, 0, 0}, {w, h, 2 * s / w}, {0, h, 0}}, {{t, t, 0}, {w - t, t, 0}, {w - t, yi, si / hx}, {t, yi, 0}}};
    }
    case Family::Oval: {
        w = std::max(w, h + 6);
        const double a = w / 2, b = h / 2;
        t = std::min(t, std::max(1.0, std::floor(b / 3)));
        const double f = 0.1 + 0.8 * share;
        const double c1 = (a - b) + f * (b - t - 0.5), d = b - a + c1, c2 = (c1 * c1 - d * d) / (2 * d);
        // The ends' arcs (radius r1, centres (0, ∓c2)) meet the sides' (radius
        // a − c1, centres (±c1, 0)) on the line through both centres.
        const double r1 = b + c2, n = std::hypot(c1, c2);
        auto oval = [&](double inset) {
            const double R1 = r1 - inset;
            const double jx = R1 * c1 / n, jy = -c2 + R1 * c2 / n;
            const double side = 2 * std::atan2(jy, jx - c1), top = kPi - 2 * std::atan2(jy + c2, jx);
            return std::vector<Vertex>{{a + jx, b - jy, std::tan(side / 4)},
                                       {a + jx, b + jy, std::tan(top / 4)},
                                       {a - jx, b + jy, std::tan(side / 4)},
                                       {a - jx, b - jy, std::tan(top / 4)}};
        };
        return {oval(0), oval(t)};
    }
    case Family::Channel:
        return {{{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {w - t, h, 0}, {w - t, t, 0}, {t, t, 0}, {t, h, 0}, {0, h, 0}}};
    case Family::Angle:
        return {{{0, 0, 0}, {w, 0, 0}, {w, t, 0}, {t, t, 0}, {t, h, 0}, {0, h, 0}}};
    case Family::TwoChamber:
        return {rect(0, 0, w, h), rect(t, t, w / 2 - t / 2, h - t), rect(w / 2 + t / 2, t, w - t, h - t)};
    case Family::ThreeChamber:
        return {rect(0, 0, w, h), rect(t, t, w / 3 - t / 2, h - t), rect(w / 3 + t / 2, t, 2 * w / 3 - t / 2, h - t),
                rect(2 * w / 3 + t / 2, t, w - t, h - t)};
    }
    return {};
}

double bowBulge(int bow) { return 6.1 * std::pow(10.0, bow); }

double residueBulge(int residue, size_t side) { return (side % 2 ? -1.2 : 1.2) * std::pow(10.0, residue); }

namespace {

// How the reading takes a bulge: one bowing a side by a millionth of its
// chord or less is a straight side, one whose chord is a millionth of the
// arc's diameter or less is no readable arc (the drawing is refused).
constexpr double kStraightBulge = 2e-6, kUnreadableBulge = 2e6;

// Draws one profile of the case at (tx, ty) into out's drawing: its
// outlines with the pieces left out, its junctions.
void drawOne(const ProfileCase &c, double tx, double ty, double around, ProfileDrawing &out)
{
    std::vector<std::vector<Vertex>> shapes = profileOutlines(c);
    out.solid = shapes.size() == 1;
    const double step = std::clamp(c.step, 1, 15);
    // The outer outline's first straight side bowed, on a polyline: the
    // bulge as written, and as the outline runs.
    size_t bowed = shapes[0].size();
    double bowWritten = 0;
    if (c.bow != 0 && c.outer == Style::Polyline) {
        for (size_t i = 0; i < shapes[0].size() && bowed == shapes[0].size(); ++i)
            if (shapes[0][i].bulge == 0)
                bowed = i;
        if (bowed < shapes[0].size()) {
            bowWritten = bowBulge(c.bow);
            if (std::abs(bowWritten) > kStraightBulge && std::abs(bowWritten) < kUnreadableBulge)
                shapes[0][bowed].bulge = bowWritten;
        }
    }
    // As drawn: arcs as short lines where the style asks.
    std::vector<std::vector<Vertex>> drawn;
    for (size_t k = 0; k < shapes.size(); ++k)
        drawn.push_back((k == 0 ? c.outer : c.inner) == Style::Segments ? exploded(shapes[k], step) : shapes[k]);
    // Placed: turned about the middle of the profile's box and moved.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Vertex &v : exploded(shapes[0], 1)) {
        x0 = std::min(x0, v.x);
        x1 = std::max(x1, v.x);
        y0 = std::min(y0, v.y);
        y1 = std::max(y1, v.y);
    }
    const double turn = (c.turn % 360) * kPi / 180, cs = std::cos(turn), sn = std::sin(turn);
    const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    auto place = [&](Vertex v) {
        const double x = v.x - mx, y = v.y - my;
        return Vertex{tx + cs * x - sn * y, ty + sn * x + cs * y, v.bulge};
    };
    auto turned = [&](const Vertex &d) { return Vertex{cs * d.x - sn * d.y, sn * d.x + cs * d.y, 0}; };
    for (std::vector<Vertex> &o : drawn)
        for (Vertex &v : o)
            v = place(v);
    // The true section: the outer outline with the chambers as holes.
    fx::dxf::Region truth;
    Loop outer{drawn[0], {}};
    if (outer.signedArea() < 0)
        outer.reverse();
    truth.outer = outer;
    for (size_t k = 1; k < drawn.size(); ++k) {
        Loop hole{drawn[k], {}};
        if (hole.signedArea() > 0)
            hole.reverse();
        truth.holes.push_back(hole);
    }
    out.truth = truth;

    std::vector<Entity> &e = out.drawing.entities;
    // The outlines, pieces left out or cut where the case asks.
    const size_t cut = size_t(std::max(0, c.outline)) % drawn.size();
    // The outer outline's pieces left out whole, as the family draws them:
    // a dimension's frame drawn from the two ends of one closes across it.
    std::vector<int> leftOut;
    std::vector<int> cutPieces; // of the outer outline, left out or cut, as the family draws them
    auto originOf = [&](size_t drawnPiece) {
        std::vector<int> origin; // of each piece drawn, the family's piece it is (-1 for a part of one)
        for (size_t i = 0; i < shapes[0].size(); ++i) {
            const int parts = c.outer == Style::Segments && shapes[0][i].bulge != 0
                ? std::max(1, int(std::ceil(std::abs(4 * std::atan(shapes[0][i].bulge)) * 180 / kPi / step - 1e-9)))
                : 1;
            origin.insert(origin.end(), size_t(parts), parts == 1 ? int(i) : -1);
        }
        return origin[drawnPiece % origin.size()];
    };
    for (size_t k = 0; k < drawn.size(); ++k) {
        const std::vector<Vertex> &v = drawn[k];
        const size_t n = v.size();
        const Style style = k == 0 ? c.outer : c.inner;
        // The bulge each piece is written with: round-off on a polyline's
        // straight sides, the bow as the case writes it.
        auto written = [&](size_t i) {
            if (style != Style::Polyline)
                return v[i].bulge;
            if (k == 0 && i == bowed)
                return bowWritten;
            if (v[i].bulge == 0 && c.residue != 0)
                return residueBulge(c.residue, i);
            return v[i].bulge;
        };
        bool open = c.removal != Removal::Whole && k == cut;
        // The pieces left out or cut: the first, then each `every` after.
        std::vector<bool> removed(n, false);
        if (open) {
            const size_t first = size_t(std::max(0, c.piece)) % n, every = size_t(std::clamp(c.every, 1, 64));
            // At least two pieces stay: one straight line alone is no more
            // than a dimension line beside the chambers.
            const size_t count = std::min(size_t(std::clamp(c.more, 0, 3)) + 1, n > 2 ? n - 2 : 1);
            // Not a piece the reading bridges as a gap (a thousandth of
            // the size of what it is drawn in): it would read closed.
            const double shortest = std::max(0.5, (around > 0 ? around : extent(v)) / 250);
            for (size_t m = 0, p = first, taken = 0; taken < count && m < n; ++m, p = (p + every) % n)
                if (!removed[p] && std::hypot(v[(p + 1) % n].x - v[p].x, v[(p + 1) % n].y - v[p].y) >= shortest) {
                    removed[p] = true;
                    ++taken;
                }
        }
        // None long enough to be left out: drawn whole.
        open = open && std::find(removed.begin(), removed.end(), true) != removed.end();
        // A gap: the piece's parts before and after it.
        auto gapOf = [&](size_t p, double &u0, double &u1) {
            u0 = 0, u1 = 1;
            if (c.removal != Removal::Gap)
                return;
            const double mid = std::clamp(c.gapAt, 0, 1000) / 1000.0, half = std::clamp(c.gapShare, 20, 960) / 2000.0;
            u0 = std::clamp(mid - half, 0.02, 0.9);
            u1 = std::clamp(mid + half, u0 + 0.05, 0.98);
            const Vertex a = pointOn(v[p], v[(p + 1) % n], u0), b = pointOn(v[p], v[(p + 1) % n], u1);
            if (std::hypot(b.x - a.x, b.y - a.y) < std::max(0.5, (around > 0 ? around : extent(v)) / 250))
                u0 = 0, u1 = 1; // too narrow to be told from a piece left out
        };
        if (!open) {
            if (style == Style::Polyline) {
                std::vector<Vertex> w = v;
                for (size_t i = 0; i < n; ++i)
                    w[i].bulge = written(i);
                e.push_back(polyline(w, true));
            } else {
                for (size_t i = 0; i < n; ++i)
                    e.push_back(pieceEntity(v[i], v[(i + 1) % n]));
            }
            if (k == 0 && bowed < n && std::abs(bowWritten) >= kUnreadableBulge)
                out.refusedBulge = true;
            continue;
        }
        out.whole = false;
        out.open = Loop{v, {}};
        // The stretches drawn, each from where a piece is left out or cut
        // to where the next one is: the pieces in order round the outline
        // from the first left out or cut, a break where one is, begun after
        // the first break.
        struct Drawn {
            Vertex from;
            double bulge;
            Vertex to;
            bool brk;
        };
        std::vector<Drawn> round;
        size_t start = 0;
        while (!removed[start])
            ++start;
        for (size_t m = 0; m < n; ++m) {
            const size_t i = (start + m) % n;
            const Vertex &a = v[i], &b = v[(i + 1) % n];
            if (!removed[i]) {
                round.push_back({a, written(i), b, false});
                if (k == 0 && i == bowed && std::abs(bowWritten) >= kUnreadableBulge)
                    out.refusedBulge = true;
                continue;
            }
            double u0 = 0, u1 = 1;
            gapOf(i, u0, u1);
            if (k == 0)
                cutPieces.push_back(originOf(i));
            if (u0 > 0) { // the part before the gap ends a stretch, the part after starts the next
                round.push_back({a, partOf(a, b, 0, u0).bulge, pointOn(a, b, u0), false});
                round.push_back({{}, 0, {}, true});
                round.push_back({pointOn(a, b, u1), partOf(a, b, u1, 1).bulge, b, false});
            } else {
                round.push_back({{}, 0, {}, true});
                if (k == 0)
                    leftOut.push_back(originOf(i));
            }
        }
        const size_t firstBreak = size_t(std::find_if(round.begin(), round.end(), [](const Drawn &d) { return d.brk; }) - round.begin());
        std::rotate(round.begin(), round.begin() + std::ptrdiff_t(firstBreak + 1), round.end());
        std::vector<std::vector<Vertex>> stretches(1);
        for (const Drawn &d : round) {
            std::vector<Vertex> &cur = stretches.back();
            if (d.brk) {
                if (!cur.empty())
                    stretches.emplace_back();
                continue;
            }
            if (cur.empty())
                cur.push_back({d.from.x, d.from.y, 0});
            cur.back().bulge = d.bulge;
            cur.push_back({d.to.x, d.to.y, 0});
        }
        if (stretches.back().empty())
            stretches.pop_back();
        for (const std::vector<Vertex> &s : stretches) {
            if (style == Style::Polyline) {
                e.push_back(polyline(s, false));
            } else {
                for (size_t i = 0; i + 1 < s.size(); ++i)
                    e.push_back(pieceEntity(s[i], s[i + 1]));
            }
        }
    }

    // The sites of the junctions: the outer outline's corners (as drawn
    // before its arcs were cut into lines), then the middles of its pieces;
    // each with the way out of the profile.
    std::vector<Vertex> s0 = shapes[0];
    for (Vertex &v : s0)
        v = place(v);
    const size_t n0 = s0.size();
    out.corners = n0;
    out.sites = 2 * n0;
    auto outward = [](const Vertex &d) { return Vertex{d.y, -d.x, 0}; }; // of a counter-clockwise outline
    std::vector<Vertex> at, away;
    for (size_t i = 0; i < n0; ++i) {
        const Vertex a = outward(tangentOn(s0[(i + n0 - 1) % n0], s0[i], 1)), b = outward(tangentOn(s0[i], s0[(i + 1) % n0], 0));
        const double l = std::hypot(a.x + b.x, a.y + b.y);
        at.push_back(s0[i]);
        away.push_back(l > 1e-9 ? Vertex{(a.x + b.x) / l, (a.y + b.y) / l, 0} : a);
    }
    for (size_t i = 0; i < n0; ++i) {
        const Vertex &a = s0[i], &b = s0[(i + 1) % n0];
        // On the lines as drawn: an arc drawn as short lines has its middle
        // on one of them.
        const int parts = c.outer == Style::Segments && a.bulge != 0
            ? std::max(1, int(std::ceil(std::abs(4 * std::atan(a.bulge)) * 180 / kPi / step - 1e-9)))
            : 1;
        if (parts % 2 == 0 || parts == 1) {
            at.push_back(pointOn(a, b, 0.5));
            away.push_back(outward(tangentOn(a, b, 0.5)));
        } else {
            const Vertex p = pointOn(a, b, double(parts / 2) / parts), q = pointOn(a, b, double(parts / 2 + 1) / parts);
            const double l = std::hypot(q.x - p.x, q.y - p.y);
            at.push_back({(p.x + q.x) / 2, (p.y + q.y) / 2, 0});
            away.push_back(outward({(q.x - p.x) / l, (q.y - p.y) / l, 0}));
        }
    }
    auto rotated = [](const Vertex &d, double degrees) {
        const double a = degrees * kPi / 180;
        return Vertex{d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a), 0};
    };
    auto plus = [](const Vertex &p, const Vertex &d, double s) { return Vertex{p.x + d.x * s, p.y + d.y * s, 0}; };
    const Vertex centre = place({mx, my, 0});
    // Whether a line drawn from p to q crosses the profile's outlines past
    // its foot p: a dimension's extension line leaves the profile outward.
    auto crossesProfile = [&](const Vertex &p, const Vertex &q) {
        const double l = std::hypot(q.x - p.x, q.y - p.y);
        const Vertex d{(q.x - p.x) / l, (q.y - p.y) / l, 0};
        std::vector<double> hits;
        std::vector<std::vector<Vertex>> outlines{truth.outer.vertices};
        for (const Loop &hole : truth.holes)
            outlines.push_back(hole.vertices);
        for (const std::vector<Vertex> &v : outlines)
            for (size_t i = 0; i < v.size(); ++i)
                crossings(p, d, v[i], v[(i + 1) % v.size()], hits);
        if (std::any_of(hits.begin(), hits.end(), [&](double s) { return s > 1e-6 * l && s < l; }))
            return true;
        // Nor does it run into the profile's material, nor is it drawn over
        // one of its outlines.
        for (const double t : {0.01, 0.25, 0.5, 0.75, 1.0})
            if (truth.contains(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t))
                return true;
        for (const std::vector<Vertex> &v : outlines) {
            const std::vector<Vertex> f = exploded(v, 1);
            for (const double t : {0.25, 0.5})
                for (size_t i = 0; i < f.size(); ++i) {
                    const Vertex m{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, 0}, &a = f[i], &b = f[(i + 1) % f.size()];
                    const double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
                    const double u = len2 > 0 ? std::clamp(((m.x - a.x) * ex + (m.y - a.y) * ey) / len2, 0.0, 1.0) : 0;
                    if (std::hypot(m.x - a.x - u * ex, m.y - a.y - u * ey) < 1e-3)
                        return true;
                }
        }
        return false;
    };
    // An arrowhead with its tip at p, pointing along d: two short lines, or
    // a closed triangle.
    auto arrowhead = [&](const Vertex &p, const Vertex &d, int kind) {
        if (kind <= 0)
            return;
        const Vertex a = plus(p, rotated(d, 165), 2.5), b = plus(p, rotated(d, -165), 2.5);
        if (kind == 1) {
            e.push_back(line(p, a));
            e.push_back(line(p, b));
        } else {
            e.push_back(polyline({{p.x, p.y, 0}, a, b}, true));
        }
    };
    std::vector<std::pair<size_t, JunctionKind>> drawnAt; // one of a kind at a site: no line drawn over another
    bool hatched = false;                                  // one hatch: two would be drawn over each other
    for (const Junction &j : c.junctions) {
        const size_t k = size_t(std::max(0, j.site)) % at.size();
        if (std::find(drawnAt.begin(), drawnAt.end(), std::pair{k, j.kind}) != drawnAt.end() || (j.kind == JunctionKind::Hatch && hatched))
            continue;
        hatched = hatched || j.kind == JunctionKind::Hatch;
        drawnAt.push_back({k, j.kind});
        const Vertex p = at[k], out_ = away[k];
        const double len = std::clamp(j.length, 3, 60);
        switch (j.kind) {
        case JunctionKind::Leader:
            if (const Vertex tip = plus(p, rotated(out_, std::clamp(j.angle, -75, 75)), len); !crossesProfile(p, tip)) {
                e.push_back(line(p, tip));
                arrowhead(p, {(p.x - tip.x) / len, (p.y - tip.y) / len, 0}, j.arrow);
            }
            break;
        case JunctionKind::Landing: {
            const Vertex tip = plus(p, rotated(out_, std::clamp(j.angle, -75, 75)), len);
            if (crossesProfile(p, tip))
                break;
            e.push_back(line(p, tip));
            e.push_back(line(tip, plus(tip, {tip.x >= p.x ? 1.0 : -1.0, 0, 0}, 12)));
            arrowhead(p, {(p.x - tip.x) / len, (p.y - tip.y) / len, 0}, j.arrow);
            break;
        }
        case JunctionKind::Extension: {
            // A corner: one of its sides running on; a middle: straight out.
            Vertex d = out_;
            if (k < n0)
                d = j.angle % 2 ? tangentOn(s0[k], s0[(k + 1) % n0], 0) : tangentOn(s0[(k + n0 - 1) % n0], s0[k], 1);
            if (k < n0 && j.angle % 2)
                d = {-d.x, -d.y, 0};
            if (!crossesProfile(p, plus(p, d, len))) // not back along a piece running on tangent from the corner
                e.push_back(line(p, plus(p, d, len)));
            break;
        }
        case JunctionKind::Frame:
        case JunctionKind::OvershotFrame:
        case JunctionKind::UprightFrame:
        case JunctionKind::SlantedFrame:
        case JunctionKind::GappedFrame: {
            // To the next corner: extension lines out from both, the
            // dimension line between their ends. Not from an end of a
            // piece left out where an arc is there or spanned: the frame's
            // lines close the profile, or its arcs into faces, as an arc's
            // own tangents or the sides of an arched face would, which
            // nothing in the lines tells apart (a limit the reading states).
            if (k < n0 && std::any_of(leftOut.begin(), leftOut.end(), [&](int lo) {
                    if (lo < 0)
                        return false;
                    const size_t l = size_t(lo);
                    return (k == l || k == (l + 1) % n0 || (k + 1) % n0 == l || (k + 1) % n0 == (l + 1) % n0) &&
                        (shapes[0][l].bulge != 0 || shapes[0][k].bulge != 0 || shapes[0][(l + n0 - 1) % n0].bulge != 0 ||
                         shapes[0][(l + 1) % n0].bulge != 0);
                }))
                break;
            // Nor against a piece both of whose neighbours are left out or
            // cut: it closes with the frame into a face of its own, the rest
            // of the outline hanging from it, which the reading does not
            // judge with the lines it faces (a limit it states).
            if (const size_t piece = k < n0 ? k : k - n0;
                std::find(cutPieces.begin(), cutPieces.end(), int((piece + n0 - 1) % n0)) != cutPieces.end() &&
                std::find(cutPieces.begin(), cutPieces.end(), int((piece + 1) % n0)) != cutPieces.end())
                break;
            const Vertex q = at[k < n0 ? (k + 1) % n0 : (k - n0 + 1) % n0];
            const double l = std::hypot(q.x - p.x, q.y - p.y);
            if (l < 1)
                break;
            Vertex d{(q.y - p.y) / l, -(q.x - p.x) / l, 0}; // out of a counter-clockwise outline
            if (j.kind == JunctionKind::SlantedFrame)
                d = rotated(d, std::clamp(j.angle, -26, 26));
            if (j.kind == JunctionKind::UprightFrame) // the page's axis nearest to the way out
                d = std::abs(d.x) > std::abs(d.y) ? Vertex{d.x > 0 ? 1.0 : -1.0, 0, 0} : Vertex{0, d.y > 0 ? 1.0 : -1.0, 0};
            const double off = std::clamp(j.length, 6, 30);
            Vertex pe = plus(p, d, off), qe = plus(q, d, off);
            if (j.kind == JunctionKind::UprightFrame) {
                // Both extension lines to one dimension line across the page.
                const double reach = d.x != 0 ? (d.x > 0 ? std::max(p.x, q.x) : std::min(p.x, q.x)) : (d.y > 0 ? std::max(p.y, q.y) : std::min(p.y, q.y));
                const double end = reach + (d.x + d.y) * off;
                pe = d.x != 0 ? Vertex{end, p.y, 0} : Vertex{p.x, end, 0};
                qe = d.x != 0 ? Vertex{end, q.y, 0} : Vertex{q.x, end, 0};
            }
            if (crossesProfile(p, pe) || crossesProfile(q, qe) || crossesProfile(pe, qe))
                break;
            if (j.kind == JunctionKind::OvershotFrame) {
                e.push_back(line(p, plus(p, d, off + 2)));
                e.push_back(line(q, plus(q, d, off + 2)));
            } else if (j.kind == JunctionKind::GappedFrame) {
                // As a drawing program explodes a dimension: each
                // extension line from a little off the profile to a little
                // past the dimension line.
                e.push_back(line(plus(p, d, 0.625), plus(p, d, off + 1.25)));
                e.push_back(line(plus(q, d, 0.625), plus(q, d, off + 1.25)));
            } else {
                e.push_back(line(p, pe));
                e.push_back(line(q, qe));
            }
            e.push_back(line(pe, qe));
            const double dl = std::hypot(qe.x - pe.x, qe.y - pe.y);
            if (dl > 6) {
                arrowhead(pe, {(pe.x - qe.x) / dl, (pe.y - qe.y) / dl, 0}, j.arrow);
                arrowhead(qe, {(qe.x - pe.x) / dl, (qe.y - pe.y) / dl, 0}, j.arrow);
            }
            break;
        }
        case JunctionKind::CentreLine: {
            // The profile's own axis through its middle nearest the way to
            // the site, 5 mm past the outline either side.
            const Vertex toSite{p.x - centre.x, p.y - centre.y, 0}, ax = turned({1, 0, 0}), ay = turned({0, 1, 0});
            const bool alongX = std::abs(toSite.x * ax.x + toSite.y * ax.y) >= std::abs(toSite.x * ay.x + toSite.y * ay.y);
            const Vertex d = alongX ? ax : ay;
            const double half = (alongX ? x1 - x0 : y1 - y0) / 2 + 5;
            e.push_back(line(plus(centre, d, -half), plus(centre, d, half)));
            break;
        }
        case JunctionKind::Hatch: {
            // Strokes at 45° across the true section near the site, each
            // from the outline where it enters to where it leaves.
            const Vertex d = turned(rotated({1, 0, 0}, 45)), across{-d.y, d.x, 0};
            const double spacing = 1.5 + std::abs(j.angle % 30) / 10.0;
            std::vector<std::vector<Vertex>> outlines{truth.outer.vertices};
            for (const Loop &hole : truth.holes)
                outlines.push_back(hole.vertices);
            for (int s = -4; s < 4; ++s) { // off the site by half a spacing: a hatch is not laid out on the corners
                const Vertex o = plus(p, across, (s + 0.5) * spacing);
                std::vector<double> at2;
                for (const std::vector<Vertex> &v : outlines)
                    for (size_t i = 0; i < v.size(); ++i)
                        crossings(o, d, v[i], v[(i + 1) % v.size()], at2);
                std::sort(at2.begin(), at2.end());
                for (size_t i = 0; i + 1 < at2.size(); ++i) {
                    const Vertex a = plus(o, d, at2[i]), b = plus(o, d, at2[i + 1]), m = plus(o, d, (at2[i] + at2[i + 1]) / 2);
                    if (at2[i + 1] - at2[i] > 0.05 && truth.contains(m.x, m.y) && std::hypot(m.x - p.x, m.y - p.y) < 15)
                        e.push_back(line(a, b));
                }
            }
            break;
        }
        }
    }
}

void scaleLoop(Loop &l, double f)
{
    for (Vertex &v : l.vertices) {
        v.x *= f;
        v.y *= f;
    }
}

} // namespace

ProfileDrawing drawProfile(const ProfileCase &c)
{
    ProfileDrawing out;
    const bool sheet = c.sheet || c.others > 0;
    if (sheet) {
        std::vector<Entity> &e = out.drawing.entities;
        e.push_back(polyline(rect(0, 0, 420, 297), true));
        e.push_back(polyline(rect(240, 0, 420, 56), true));
        e.push_back(line({240, 18, 0}, {420, 18, 0}));
        e.push_back(line({240, 37, 0}, {420, 37, 0}));
        e.push_back(line({290, 0, 0}, {290, 56, 0}));
    }
    drawOne(c, sheet ? 130 : 100, sheet ? 170 : 100, sheet ? 420 : 0, out);
    // Other profiles in the sheet, drawn whole, each with a leader: smaller,
    // to the right of this one, above the title block.
    for (int k = 0; k < std::clamp(c.others, 0, 2); ++k) {
        ProfileCase o;
        o.family = Family((int(c.family) + 1 + 3 * k) % 10);
        o.w = 20 + (c.w * 7 + 13 * k) % 31;
        o.h = 12 + (c.h * 5 + 7 * k) % 29;
        o.t = 1 + (c.t + k) % 3;
        o.shape = c.shape;
        o.splits = c.splits;
        o.split0 = c.split0;
        o.outer = k ? Style::Polyline : Style::Lines;
        o.inner = Style::Polyline;
        o.junctions = {{JunctionKind::Leader, c.piece + 3 * k, 10, 0, 0}};
        o.turn = (c.turn + 90 * k) % 360;
        ProfileDrawing other;
        drawOne(o, 335, k ? 115 : 210, 420, other);
        out.others.push_back(other.truth);
        out.drawing.entities.insert(out.drawing.entities.end(), other.drawing.entities.begin(), other.drawing.entities.end());
    }
    // Scaled, the whole drawing.
    if (const double f = std::clamp(c.scale, 10, 1000) / 100.0; f != 1) {
        fx::dxf::scale(out.drawing, f);
        scaleLoop(out.truth.outer, f);
        for (Loop &h : out.truth.holes)
            scaleLoop(h, f);
        scaleLoop(out.open, f);
        for (fx::dxf::Region &r : out.others) {
            scaleLoop(r.outer, f);
            for (Loop &h : r.holes)
                scaleLoop(h, f);
        }
    }
    return out;
}

QByteArray dxfText(const fx::dxf::Drawing &drawing)
{
    QByteArray out = "0\nSECTION\n2\nENTITIES\n";
    auto pair = [&](int code, double value) { out += QByteArray::number(code) + "\n" + QByteArray::number(value, 'g', 17) + "\n"; };
    for (const Entity &e : drawing.entities) {
        switch (e.kind) {
        case EntityKind::Line:
            out += "0\nLINE\n8\n0\n";
            pair(10, e.vertices[0].x);
            pair(20, e.vertices[0].y);
            pair(11, e.vertices[1].x);
            pair(21, e.vertices[1].y);
            break;
        case EntityKind::Arc:
        case EntityKind::Circle:
            out += e.kind == EntityKind::Arc ? "0\nARC\n8\n0\n" : "0\nCIRCLE\n8\n0\n";
            pair(10, e.cx);
            pair(20, e.cy);
            pair(40, e.radius);
            if (e.kind == EntityKind::Arc) {
                pair(50, e.startAngle);
                pair(51, e.endAngle);
            }
            break;
        case EntityKind::Polyline:
            out += "0\nLWPOLYLINE\n8\n0\n90\n" + QByteArray::number(qsizetype(e.vertices.size())) + "\n70\n" + (e.closed ? "1" : "0") + "\n";
            for (const Vertex &v : e.vertices) {
                pair(10, v.x);
                pair(20, v.y);
                if (v.bulge != 0)
                    pair(42, v.bulge);
            }
            break;
        case EntityKind::Text:
            break;
        }
    }
    return out + "0\nENDSEC\n0\nEOF\n";
}

} // namespace sashmill::test
