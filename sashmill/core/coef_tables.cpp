/*
 * Looks up plate coefficients in three fixed tables: two are keyed by the edge ratio a/b and one
 * by θ. Both edge-ratio functions round the ratio to two decimals, then interpolate linearly
 * between the rows around it and round the result. ReduceCoef answers both ends of its table
 * directly and interpolates only between them.
 */
#include "sashmill/core/coef_tables.h"

#include "common/vb.h"
#include "sashmill/core/pub_function.h"

#include <array>
#include <cstddef>

namespace sashmill {

namespace {

// One table row: the key x and the coefficient v at it. Keys must rise through each table, because
// interpolate scans neighbouring pairs in order.
struct Row {
    float x;
    double v;
};

constexpr std::array<Row, 15> kMoment{{{0.00f, 0.125},  {0.25f, 0.123},  {0.33f, 0.118},  {0.40f, 0.1115},
                                       {0.50f, 0.100},  {0.55f, 0.0934}, {0.60f, 0.0868}, {0.65f, 0.0804},
                                       {0.70f, 0.0742}, {0.75f, 0.0683}, {0.80f, 0.0628}, {0.85f, 0.0576},
                                       {0.90f, 0.0528}, {0.95f, 0.0483}, {1.00f, 0.0442}}};

constexpr std::array<Row, 15> kDeflect{{{0.00f, 0.01302}, {0.20f, 0.01297}, {0.25f, 0.01282}, {0.33f, 0.01223},
                                        {0.50f, 0.01013}, {0.55f, 0.00940}, {0.60f, 0.00867}, {0.65f, 0.00796},
                                        {0.70f, 0.00727}, {0.75f, 0.00663}, {0.80f, 0.00603}, {0.85f, 0.00547},
                                        {0.90f, 0.00496}, {0.95f, 0.00449}, {1.00f, 0.00406}}};

constexpr std::array<Row, 14> kReduce{{{5.0f, 1.00},   {10.0f, 0.96},  {20.0f, 0.92},  {40.0f, 0.84},
                                       {60.0f, 0.78},  {80.0f, 0.73},  {100.0f, 0.68}, {120.0f, 0.65},
                                       {150.0f, 0.61}, {200.0f, 0.57}, {250.0f, 0.54}, {300.0f, 0.52},
                                       {350.0f, 0.51}, {400.0f, 0.50}}};

// Linear interpolation in the interval x(i) < r ≤ x(i+1); found is false when
// no interval holds r.
template <std::size_t N>
double interpolate(const std::array<Row, N> &rows, float r, bool &found)
{
    for (std::size_t i = 0; i + 1 < N; ++i) {
        // The interval is open below, so a key equal to the first row's x finds nothing, and a
        // ratio of exactly 0 gives 0 from byEdgeRatio. Example: r = 0.52 in kMoment falls between
        // 0.50 and 0.55. It gives 0.100 + 0.02 × (0.0934 − 0.100) / 0.05 ≈ 0.09736, which
        // MomentCoef rounds to 0.0974.
        if (rows[i].x < r && r <= rows[i + 1].x) {
            found = true;
            const double x0 = rows[i].x, x1 = rows[i + 1].x;
            return rows[i].v + (double(r) - x0) * (rows[i + 1].v - rows[i].v) / (x1 - x0);
        }
    }
    found = false;
    return 0;
}

template <std::size_t N>
float byEdgeRatio(const std::array<Row, N> &rows, float a, float b, int decimals)
{
    // The ratio is rounded to two decimals before lookup, so 0.523 and 0.517 both interpolate at
    // 0.52.
    const float r = float(fx::vb::Round(float(checkedDiv(a, b)), 2));
    bool found = false;
    const double v = interpolate(rows, r, found);
    return found ? float(fx::vb::Round(v, decimals)) : 0.0f;
}

} // namespace

float MomentCoef(float a, float b) { return byEdgeRatio(kMoment, a, b, 4); }

float DeflectCoef(float a, float b) { return byEdgeRatio(kDeflect, a, b, 5); }

float ReduceCoef(float theta)
{
    // Both ends are answered here, so any finite θ that reaches interpolate lies strictly between
    // 5 and 400 and finds an interval; found is therefore not checked.
    if (theta <= 5.0f)
        return 1.0f;
    if (theta >= 400.0f)
        return 0.5f;
    bool found = false;
    const double v = interpolate(kReduce, theta, found);
    return float(fx::vb::Round(v, 2));
}

} // namespace sashmill
