/*
 * Checks the coefficient lookups against table values: the moment and deflection coefficients m
 * and μ of a pane by its edge ratio a/b, the reduction factor η by θ, and the error raised when
 * the long edge is zero.
 */
#include "common/vb.h"
#include "sashmill/core/coef_tables.h"

#include <gtest/gtest.h>

using namespace sashmill;

TEST(CoefTables, EdgeRatioTables)
{
    struct Case {
        // The tables are read by a/b: 1200 and 1500 read as 0.8, and a ratio above 1 or rounding
        // to 0.00 gives 0 for both coefficients.
        float a, b, m, mu;
    } cases[] = {
        {1.0f, 2.0f, 0.1f, 0.01013f},     // on a breakpoint
        {1.0f, 1.0f, 0.0442f, 0.00406f},  // square pane
        {1.0f, 1.6f, 0.0842f, 0.00839f},  // 0.625 rounds to 0.62
        {1.0f, 5.0f, 0.1234f, 0.01297f},  // 0.2: between rows for m, a row for μ
        {0.97f, 1.0f, 0.0467f, 0.00432f},
        {1200, 1500, 0.0628f, 0.00603f},
        {2.0f, 1.0f, 0.0f, 0.0f},         // a > b
        {0.001f, 1.0f, 0.0f, 0.0f},       // rounds to 0.00
        {0.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(MomentCoef(c.a, c.b), c.m) << c.a << "/" << c.b;
        EXPECT_FLOAT_EQ(DeflectCoef(c.a, c.b), c.mu) << c.a << "/" << c.b;
    }
}

TEST(CoefTables, ReductionFactor)
{
    struct Case {
        float theta, eta;
    } cases[] = {{7.5f, 0.98f}, {30, 0.88f}, {130, 0.64f}, {0, 1}, {-3, 1}, {5, 1}, {400, 0.5f},
                 {1000, 0.5f}, {18.9778f, 0.92f}, {10.4444f, 0.96f}};
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(ReduceCoef(c.theta), c.eta) << c.theta;
}

TEST(CoefTables, ZeroLongEdgeRaisesArithmeticError)
{
    try {
        MomentCoef(0, 0);
        FAIL();
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 6);
    }
    EXPECT_THROW(DeflectCoef(1, 0), fx::VbError);
}
