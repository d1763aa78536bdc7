#include "platform/dxf/section.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace fx::dxf {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kNodes = 16;

// Gauss–Legendre nodes and weights on [0, 1]. Every integrand below is a
// polynomial of degree ≤ 4 in t on a straight segment (integrated exactly)
// and a trigonometric polynomial on an arc piece of at most 45°, where the
// rule's error lies far below a double's precision.
struct Gauss {
    std::array<double, kNodes> t{}, w{};
    Gauss()
    {
        for (int i = 0; i < kNodes; ++i) {
            double x = std::cos(kPi * (i + 0.75) / (kNodes + 0.5));
            double dp = 0;
            for (int iter = 0; iter < 100; ++iter) {
                double p0 = 1, p1 = x;
                for (int k = 2; k <= kNodes; ++k) {
                    const double p2 = ((2.0 * k - 1) * x * p1 - (k - 1.0) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                dp = kNodes * (x * p1 - p0) / (x * x - 1);
                const double dx = p1 / dp;
                x -= dx;
                if (std::abs(dx) < 1e-16)
                    break;
            }
            t[i] = (1 - x) / 2;
            w[i] = 1.0 / ((1 - x * x) * dp * dp); // weight 2/((1−x²)p'²) halved for [0, 1]
        }
    }
};

const Gauss &gauss()
{
    static const Gauss g;
    return g;
}

// One segment of an outline, shifted so that (ox, oy) is the origin.
struct Segment {
    bool arc = false;
    double ax = 0, ay = 0, bx = 0, by = 0; // straight: ends
    double cx = 0, cy = 0, r = 0, a0 = 0, sweep = 0; // arc: centre, radius, start angle, signed sweep

    void at(double t, double &x, double &y, double &dx, double &dy) const
    {
        if (!arc) {
            x = ax + (bx - ax) * t;
            y = ay + (by - ay) * t;
            dx = bx - ax;
            dy = by - ay;
            return;
        }
        const double phi = a0 + sweep * t, c = std::cos(phi), s = std::sin(phi);
        x = cx + r * c;
        y = cy + r * s;
        dx = -r * s * sweep;
        dy = r * c * sweep;
    }

    // Parameters in (0, 1) where the segment crosses the line (coordinate
    // y when horizontal, else x) = 0.
    void crossings(bool horizontal, std::vector<double> &ts) const
    {
        if (!arc) {
            const double p = horizontal ? ay : ax, q = horizontal ? by : bx;
            if ((p < 0 && q > 0) || (p > 0 && q < 0))
                ts.push_back(p / (p - q));
            return;
        }
        // centre + r·sin φ = 0 (or cos φ for a vertical line).
        const double c = horizontal ? cy : cx;
        if (std::abs(c) >= r)
            return;
        const double base = horizontal ? std::asin(-c / r) : std::acos(-c / r);
        const double roots[2] = {base, horizontal ? kPi - base : -base};
        for (double root : roots) {
            for (int k = -3; k <= 3; ++k) {
                const double t = (root + 2 * kPi * k - a0) / sweep;
                if (t > 1e-12 && t < 1 - 1e-12)
                    ts.push_back(t);
            }
        }
    }
};

std::vector<Segment> segments(const Loop &loop, double ox, double oy)
{
    std::vector<Segment> out;
    const size_t n = loop.vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const Vertex &p = loop.vertices[i], &q = loop.vertices[(i + 1) % n];
        Segment s;
        s.ax = p.x - ox;
        s.ay = p.y - oy;
        s.bx = q.x - ox;
        s.by = q.y - oy;
        const double chord = std::hypot(s.bx - s.ax, s.by - s.ay);
        if (chord == 0)
            continue;
        if (p.bulge != 0) {
            const double b = p.bulge;
            const double off = chord / 2 * (1 - b * b) / (2 * b);
            s.arc = true;
            s.cx = (s.ax + s.bx) / 2 - (s.by - s.ay) / chord * off;
            s.cy = (s.ay + s.by) / 2 + (s.bx - s.ax) / chord * off;
            s.r = chord / 2 * (1 + b * b) / (2 * std::abs(b));
            s.a0 = std::atan2(s.ay - s.cy, s.ax - s.cx);
            s.sweep = 4 * std::atan(b);
        }
        out.push_back(s);
    }
    return out;
}

// ∮ f(x, y, dx, dy) dt over the segments, optionally only over the pieces on
// one side of the line (side: +1 positive coordinate, −1 negative, 0 all).
template <class F> double integrate(const std::vector<Segment> &segs, F f, bool horizontal = true, int side = 0)
{
    const Gauss &g = gauss();
    double total = 0;
    std::vector<double> ts;
    for (const Segment &s : segs) {
        ts.assign({0.0, 1.0});
        if (s.arc) { // pieces of at most 45°
            const int pieces = std::max(1, int(std::ceil(std::abs(s.sweep) / (kPi / 4))));
            for (int k = 1; k < pieces; ++k)
                ts.push_back(double(k) / pieces);
        }
        if (side != 0)
            s.crossings(horizontal, ts);
        std::sort(ts.begin(), ts.end());
        for (size_t k = 0; k + 1 < ts.size(); ++k) {
            const double t0 = ts[k], t1 = ts[k + 1], len = t1 - t0;
            if (len <= 0)
                continue;
            if (side != 0) {
                double x, y, dx, dy;
                s.at((t0 + t1) / 2, x, y, dx, dy);
                const double c = horizontal ? y : x;
                if (c * side <= 0)
                    continue;
            }
            double sum = 0;
            for (int i = 0; i < kNodes; ++i) {
                double x, y, dx, dy;
                s.at(t0 + len * g.t[i], x, y, dx, dy);
                sum += g.w[i] * f(x, y, dx, dy);
            }
            total += sum * len;
        }
    }
    return total;
}

// Sums an integral over a region's outlines (outer counter-clockwise, holes
// clockwise, so holes subtract by themselves).
template <class F> double overRegion(const Region &r, double ox, double oy, F f, bool horizontal = true, int side = 0)
{
    double total = integrate(segments(r.outer, ox, oy), f, horizontal, side);
    for (const Loop &h : r.holes)
        total += integrate(segments(h, ox, oy), f, horizontal, side);
    return total;
}

} // namespace

MassProperties massProperties(const Region &region)
{
    MassProperties m;
    m.bounds = region.bounds();
    // First pass about the middle of the bounds, to keep the numbers small.
    const double ox = m.bounds.center().x(), oy = m.bounds.center().y();
    m.area = overRegion(region, ox, oy, [](double x, double, double, double dy) { return x * dy; });
    if (m.area <= 0)
        return m;
    const double sx = overRegion(region, ox, oy, [](double x, double, double, double dy) { return x * x * dy / 2; });
    const double sy = overRegion(region, ox, oy, [](double, double y, double dx, double) { return -y * y * dx / 2; });
    m.cx = ox + sx / m.area;
    m.cy = oy + sy / m.area;
    // Second pass about the centroid.
    m.ixx = overRegion(region, m.cx, m.cy, [](double, double y, double dx, double) { return -y * y * y * dx / 3; });
    m.iyy = overRegion(region, m.cx, m.cy, [](double x, double, double, double dy) { return x * x * x * dy / 3; });
    m.ixy = overRegion(region, m.cx, m.cy, [](double x, double y, double, double dy) { return x * x * y * dy / 2; });
    const double mean = (m.ixx + m.iyy) / 2, half = (m.ixx - m.iyy) / 2;
    const double radius = std::hypot(half, m.ixy);
    m.i1 = mean + radius;
    m.i2 = mean - radius;
    double theta = std::atan2(-2 * m.ixy, m.ixx - m.iyy) / 2; // in (−90°, 90°]
    m.dir1x = std::cos(theta);
    m.dir1y = std::sin(theta);
    return m;
}

PartMoment partBeyond(const Region &region, bool horizontalLine, double at, bool upper)
{
    // With the line as an axis, the forms below vanish along the cut, so
    // the outline pieces on the chosen side give the part's integrals.
    PartMoment p;
    const int side = upper ? 1 : -1;
    if (horizontalLine) {
        p.area = overRegion(region, 0, at, [](double, double y, double dx, double) { return -y * dx; }, true, side);
        p.moment = std::abs(overRegion(region, 0, at, [](double, double y, double dx, double) { return -y * y * dx / 2; }, true, side));
    } else {
        p.area = overRegion(region, at, 0, [](double x, double, double, double dy) { return x * dy; }, false, side);
        p.moment = std::abs(overRegion(region, at, 0, [](double x, double, double, double dy) { return x * x * dy / 2; }, false, side));
    }
    return p;
}

} // namespace fx::dxf
