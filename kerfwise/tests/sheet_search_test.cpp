#include "kerfwise/sheet_search.h"
#include "kerfwise/tests/qt_print.h"

#include <gtest/gtest.h>
#include <random>

using namespace kerfwise;

namespace {

struct Placed {
    double x, y, h, v;
    int type;
};

// Every piece of a pattern as it lies on the sheet.
std::vector<Placed> piecesOf(const SheetPattern &p, double k)
{
    std::vector<Placed> out;
    for (std::size_t b = 0; b < p.blocks.size(); ++b) {
        const SheetRect &r = p.blocks[b];
        const double h = p.turned[b] ? r.width : r.length;
        const double v = p.turned[b] ? r.length : r.width;
        for (int m = 0; m < p.countsLength[b]; ++m)
            for (int i = 0; i < p.countsWidth[b]; ++i)
                out.push_back({r.x + m * (h + k), r.y + i * (v + k), h, v, p.typeIndices[b]});
    }
    return out;
}

SheetPattern candidateWith(const SheetRect &free)
{
    SheetPattern c;
    c.sheetLength = 2440;
    c.sheetWidth = 1220;
    c.freeRects = {free};
    c.freeArea = 1000000;
    c.ratio = 1 - c.freeArea / (2440.0 * 1220.0);
    return c;
}

SheetRect R(double x, double y, double l, double w) { return SheetRect{x, y, l, w, l * w}; }

void expectRect(const SheetRect &a, const SheetRect &b, const char *what)
{
    EXPECT_DOUBLE_EQ(a.x, b.x) << what;
    EXPECT_DOUBLE_EQ(a.y, b.y) << what;
    EXPECT_DOUBLE_EQ(a.length, b.length) << what;
    EXPECT_DOUBLE_EQ(a.width, b.width) << what;
    EXPECT_DOUBLE_EQ(a.area, b.length * b.width) << what;
}

// One filler call on one candidate with one free rectangle; e = 2 is never reached.
SheetPattern fillOne(const SheetPieceList &pieces, const SheetRect &free, double k, double allowance,
                     bool turning = false)
{
    SheetPatternList cands(1), results(1);
    cands.push_back(candidateWith(free));
    FillFreeRects(pieces, cands, results, k, turning, 2, allowance, 0);
    EXPECT_EQ(results.size(), 2u);
    return cands[1];
}

} // namespace

TEST(SheetFitTest, WidthOnlyAndEdgeRules)
{
    const SheetPieceList rows{{900, 200, 0}};
    // At x = 0, exactly w + k long and w wide.
    EXPECT_TRUE(AnyTypeFits(rows, 0, 0, 50, 204, 200, 4));
    // The same rectangle away from both sheet edges.
    EXPECT_FALSE(AnyTypeFits(rows, 0, 30, 50, 204, 200, 4));
    EXPECT_TRUE(AnyTypeFits(rows, 0, 30, 50, 204, 204, 4));
    // Bottom edge (y = 0): the across extent needs no kerf.
    EXPECT_TRUE(AnyTypeFits(rows, 0, 30, 0, 200, 204, 4));
    // Quantity 0 and a length (900) longer than the rectangle do not matter.
    EXPECT_TRUE(AnyTypeFits(rows, 0, 0, 0, 300, 204, 4));
    // Rows before `first` are not looked at.
    EXPECT_FALSE(AnyTypeFits(SheetPieceList{{100, 100, 5}, {900, 900, 5}}, 1, 0, 0, 300, 300, 4));
}

TEST(SheetSearch, SliderTargets)
{
    struct Case {
        int v;
        double e, f;
    };
    for (const Case &c : {Case{0, 0.9, 0}, Case{100, 0.95, 10}, Case{200, 1.0, 20}}) {
        EXPECT_DOUBLE_EQ(SheetTargetsForSlider(c.v).targetRatio, c.e) << c.v;
        EXPECT_DOUBLE_EQ(SheetTargetsForSlider(c.v).allowance, c.f) << c.v;
    }
}

TEST(SheetSearch, SortsByAreaAndQuantityShareMovingRoundedQuantities)
{
    // Keys: 0.020 + 2/13, 0.242 + 1/13, 0.020 + 10.5/13. A row moved up gets
    // its quantity rounded (10.5 to the even 10); a row moved down keeps it.
    const SheetPieceList list{{300, 200, 2}, {1200, 600, 1}, {300, 200, 10.5}};
    const SheetPieceList s = SortSheetTypes(list, 2440, 1220, 13);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].quantity, 10);
    EXPECT_EQ(s[1].length, 1200);
    EXPECT_EQ(s[2].quantity, 2);
    const SheetPieceList down = SortSheetTypes({{300, 200, 0.5}, {1200, 600, 3}}, 2440, 1220, 3);
    EXPECT_EQ(down[0].length, 1200);
    EXPECT_EQ(down[1].quantity, 0.5);
}

TEST(SheetSearch, CornerBlockCountsLeftoversAndLayouts)
{
    struct Case {
        const char *name;
        SheetPiece piece;
        double SL, SW, k, f;
        qint32 u, v;
    };
    const Case cases[] = {
        {"600x400 x100", {600, 400, 100}, 2440, 1220, 5, 10, 4, 3},
        {"as long as the sheet", {2440, 100, 5}, 2440, 1220, 7, 10, 1, 5},
        {"485 with kerf 5 gives 4", {485, 1220, 8}, 2440, 1220, 5, 10, 4, 1},
        {"quantity 3, Lx <= Ly", {600, 300, 3}, 1900, 1300, 5, 10, 3, 1},
    };
    for (const Case &c : cases) {
        SheetPieceList list{c.piece};
        SheetPatternList plan;
        double ratioSum = 0;
        qint32 sheets = 0;
        SearchSheetPatterns(list, plan, c.SL, c.SW, c.k, false, 0.95, c.f, ratioSum, sheets);
        ASSERT_GE(plan.size(), 2u) << c.name;
        EXPECT_EQ(plan[1].countsLength[0], c.u) << c.name;
        EXPECT_EQ(plan[1].countsWidth[0], c.v) << c.name;
    }
    // 600 x 400 on 2440 x 1220, kerf 5, allowance 10: layout B with the strips
    // (0, 1210, 2415, 10) and (2415, 0, 25, 1220); 8 sheets of 12.
    SheetPieceList list{{600, 400, 100}};
    SheetPatternList plan;
    double ratioSum = 0;
    qint32 sheets = 0;
    SearchSheetPatterns(list, plan, 2440, 1220, 5, false, 0.95, 10, ratioSum, sheets);
    ASSERT_GE(plan.size(), 2u);
    ASSERT_EQ(plan[1].freeRects.size(), 2u);
    expectRect(plan[1].freeRects[0], R(0, 1210, 2415, 10), "top");
    expectRect(plan[1].freeRects[1], R(2415, 0, 25, 1220), "right");
    EXPECT_DOUBLE_EQ(plan[1].ratio, 1 - (24150.0 + 30500.0) / (2440.0 * 1220.0));
    EXPECT_EQ(plan[1].repeat, 8);
    // The 4 left over get the next pattern of the same type.
    EXPECT_EQ(plan[2].typeIndices[0], 0);
    qint32 cut = 0;
    for (std::size_t p = 1; p < plan.size(); ++p)
        for (std::size_t b = 0; b < plan[p].blocks.size(); ++b)
            cut += plan[p].repeat * plan[p].countsLength[b] * plan[p].countsWidth[b];
    EXPECT_EQ(cut, 100);
    EXPECT_EQ(list[0].quantity, 0);
    double expectSum = 0;
    qint32 expectSheets = 0;
    for (std::size_t p = 1; p < plan.size(); ++p) {
        expectSheets += plan[p].repeat;
        expectSum += plan[p].repeat * plan[p].ratio;
    }
    EXPECT_EQ(sheets, expectSheets);
    EXPECT_DOUBLE_EQ(ratioSum, expectSum);
}

TEST(SheetSearch, TypeLeftOverIsWorkedOnAgainBeforeLaterTypes)
{
    SheetPieceList list = SortSheetTypes({{300, 200, 5}, {600, 400, 100}}, 2440, 1220, 105);
    ASSERT_EQ(list[0].length, 600);
    SheetPatternList plan;
    double ratioSum = 0;
    qint32 sheets = 0;
    SearchSheetPatterns(list, plan, 2440, 1220, 5, false, 0.95, 10, ratioSum, sheets);
    ASSERT_GE(plan.size(), 4u);
    EXPECT_EQ(plan[1].typeIndices[0], 0);
    EXPECT_EQ(plan[1].repeat, 8);
    EXPECT_EQ(plan[2].typeIndices[0], 0); // the 4 left of the first type come next
    EXPECT_EQ(list[1].quantity, 0);
}

TEST(SheetSearch, WithoutTurningOnlyTheNormalOrientationStartsASheet)
{
    for (bool turning : {false, true}) {
        // 1100 x 700: 2 on a sheet as given, 3 turned.
        SheetPieceList list{{1100, 700, 40}};
        SheetPatternList plan;
        double ratioSum = 0;
        qint32 sheets = 0;
        SearchSheetPatterns(list, plan, 2440, 1220, 5, turning, 1.0, 20, ratioSum, sheets);
        bool anyTurned = false;
        for (std::size_t p = 1; p < plan.size(); ++p)
            anyTurned = anyTurned || plan[p].blocks[0].length != 1100;
        EXPECT_EQ(anyTurned, turning);
    }
}

TEST(SheetSearch, ZeroQuantityRowGivesNoPatternButMovesTheProgress)
{
    struct P : SearchProgress {
        int v = 7;
        int value() const override { return v; }
        void setValue(int x) override { v = x; }
    } progress;
    SheetPieceList list{{600, 400, 2}, {500, 300, 0}};
    SheetPatternList plan;
    double ratioSum = 0;
    qint32 sheets = 0;
    SearchSheetPatterns(list, plan, 2440, 1220, 5, true, 0.95, 10, ratioSum, sheets, &progress);
    EXPECT_EQ(progress.v, 7 + 5 * 1 + 5);
    for (std::size_t p = 1; p < plan.size(); ++p)
        for (qint16 t : plan[p].typeIndices)
            EXPECT_EQ(t, 0);
}

TEST(SheetFill, DirectionChoice)
{
    struct Case {
        const char *name;
        SheetRect free;
        double quantity;
        qint32 countLength, countWidth;
        double bx, by;
    };
    const Case cases[] = {
        // Inner: row of Int(1000/304) = 3 (leftover 88) beats column of 2 (92).
        {"inner", R(200, 300, 1000, 500), 10, 3, 1, 204, 304},
        // Left edge: row leftover 1004 Mod 304 = 92 ties the column's 92; the row wins.
        {"left edge tie", R(0, 300, 1000, 500), 10, 3, 1, 0, 304},
        // Two left: the row of 2 leaves 392, the full column of 2 leaves 92.
        {"two left", R(200, 300, 1000, 500), 2, 1, 2, 204, 304},
    };
    for (const Case &c : cases) {
        const SheetPattern cand = fillOne({{300, 200, c.quantity}}, c.free, 4, 0);
        ASSERT_GE(cand.blocks.size(), 1u) << c.name;
        EXPECT_EQ(cand.countsLength[0], c.countLength) << c.name;
        EXPECT_EQ(cand.countsWidth[0], c.countWidth) << c.name;
        EXPECT_FALSE(cand.turned[0]) << c.name;
        EXPECT_DOUBLE_EQ(cand.blocks[0].x, c.bx) << c.name;
        EXPECT_DOUBLE_EQ(cand.blocks[0].y, c.by) << c.name;
    }
}

TEST(SheetFill, RowInInnerRectangleWithinAllowance)
{
    // 3 pieces 170 x 90, k = 4, in (200, 300, 1000, 800): leftover 1000 - 3*174 = 478.
    const SheetPattern c = fillOne({{170, 90, 3}}, R(200, 300, 1000, 800), 4, 478);
    ASSERT_EQ(c.blocks.size(), 1u);
    expectRect(c.blocks[0], R(204, 304, 170, 90), "block");
    EXPECT_EQ(c.countsLength[0], 3);
    ASSERT_EQ(c.freeRects.size(), 2u);
    expectRect(c.freeRects[0], R(722, 300, 478, 90), "replaced: width W, not W + k");
    expectRect(c.freeRects[1], R(200, 394, 1000, 706), "appended");
    EXPECT_DOUBLE_EQ(1000000 - c.freeArea, 49020);
    EXPECT_DOUBLE_EQ(c.ratio, 1 - c.freeArea / (2440.0 * 1220.0));
}

TEST(SheetFill, ColumnInLeftEdgeRectangleWithinAllowance)
{
    // Full column: Int(800/94) = 8 pieces, leftover 800 Mod 94 = 48 (a row leaves 134).
    const SheetPattern c = fillOne({{170, 90, 8}}, R(0, 300, 1000, 800), 4, 48);
    ASSERT_EQ(c.blocks.size(), 1u);
    expectRect(c.blocks[0], R(0, 304, 170, 90), "block");
    EXPECT_EQ(c.countsWidth[0], 8);
    ASSERT_EQ(c.freeRects.size(), 2u);
    expectRect(c.freeRects[0], R(0, 1052, 170, 48), "replaced");
    expectRect(c.freeRects[1], R(170, 300, 830, 800), "appended");
    EXPECT_DOUBLE_EQ(1000000 - c.freeArea, 8 * 170 * 90 + 4 * 8 * 170);
}

TEST(SheetFill, BottomEdgeStripIsChargedWithItsOwnKerfLines)
{
    // Row of 3 pieces 170 x 90 on the bottom edge: kerf before each piece
    // along x (3 lines of the piece's extent along y, 90), none along y.
    const SheetPattern c = fillOne({{170, 90, 3}}, R(500, 0, 1000, 800), 4, 1000);
    ASSERT_EQ(c.blocks.size(), 1u);
    expectRect(c.blocks[0], R(504, 0, 170, 90), "block");
    EXPECT_DOUBLE_EQ(1000000 - c.freeArea, 3 * 170 * 90 + 4 * 3 * 90);
}

TEST(SheetFill, LeftoverAboveAllowanceSplitsByWhatStillFits)
{
    // Leftover 88 above an allowance of 87.9: the four rectangles are asked.
    // top (200,504,1000,296) and (200,504,912,296) fit 200-wide pieces; the
    // right ones (1112,300,88,204/500) do not: length-first split.
    const SheetPattern c = fillOne({{300, 200, 3}}, R(200, 300, 1000, 500), 4, 87.9);
    ASSERT_EQ(c.freeRects.size(), 2u);
    expectRect(c.freeRects[0], R(1112, 300, 88, 204), "right, strip width");
    expectRect(c.freeRects[1], R(200, 504, 1000, 296), "top, full length");
}

TEST(SheetFill, AllFourFitMakesACopySplitTheOtherWay)
{
    // One 100 x 100 piece in a large inner rectangle: all four rectangles take
    // a piece of the 50-wide type, so the candidate is split width-first and
    // a copy length-first.
    SheetPatternList cands(1), results(1);
    cands.push_back(candidateWith(R(10, 10, 1000, 1000)));
    const SheetPieceList pieces{{100, 100, 1}, {50, 50, 0}};
    FillFreeRects(pieces, cands, results, 4, false, 2, 0, 0);
    ASSERT_EQ(cands.size(), 3u);
    expectRect(cands[1].freeRects[0], R(114, 10, 896, 1000), "candidate: right, full width");
    expectRect(cands[1].freeRects[1], R(10, 114, 104, 896), "candidate: top, strip length");
    expectRect(cands[2].freeRects[0], R(114, 10, 896, 104), "copy: right, strip width");
    expectRect(cands[2].freeRects[1], R(10, 114, 1000, 896), "copy: top, full length");
    EXPECT_DOUBLE_EQ(cands[1].freeArea, cands[2].freeArea);
    // Equal ratios: the earlier candidate is handed back.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_DOUBLE_EQ(results[1].freeRects[0].width, 1000);
}

TEST(SheetFill, TurnedOnlyPieceNeedsTurningAllowed)
{
    // 300 x 200 into (200, 300, 250, 400): only turned does it fit.
    const SheetPattern straight = fillOne({{300, 200, 1}}, R(200, 300, 250, 400), 4, 1000, false);
    EXPECT_TRUE(straight.blocks.empty());
    EXPECT_DOUBLE_EQ(straight.freeArea, 1000000);
    const SheetPattern turned = fillOne({{300, 200, 1}}, R(200, 300, 250, 400), 4, 1000, true);
    ASSERT_EQ(turned.blocks.size(), 1u);
    EXPECT_TRUE(turned.turned[0]);
    expectRect(turned.blocks[0], R(204, 304, 300, 200), "keeps the piece's own sizes");
}

TEST(SheetFill, EarlierTypeAndLowerDirectionWinTies)
{
    // Square pieces: directions 0 and 2 are equal, direction 0 wins; of two
    // equal types the first one.
    const SheetPattern c = fillOne({{200, 200, 1}, {200, 200, 1}}, R(200, 300, 1000, 500), 4, 1000, true);
    ASSERT_GE(c.blocks.size(), 1u);
    EXPECT_EQ(c.typeIndices[0], 0);
    EXPECT_FALSE(c.turned[0]);
}

TEST(SheetFill, HandsBackTheFirstCandidateReachingTheTarget)
{
    SheetPatternList cands(1), results(1);
    cands.push_back(candidateWith(R(200, 300, 1000, 800)));
    cands.push_back(candidateWith(R(200, 300, 1000, 800)));
    const SheetPieceList pieces{{170, 90, 3}};
    FillFreeRects(pieces, cands, results, 4, false, 2, 478, 0);
    const double reached = cands[1].ratio;

    SheetPatternList again(1), results2(1);
    again.push_back(candidateWith(R(200, 300, 1000, 800)));
    again.push_back(candidateWith(R(200, 300, 1000, 800)));
    FillFreeRects(pieces, again, results2, 4, false, reached, 478, 0);
    ASSERT_EQ(results2.size(), 2u);
    EXPECT_DOUBLE_EQ(results2[1].ratio, reached);
    EXPECT_TRUE(again[2].blocks.empty()); // never worked on
}

TEST(SheetFill, RectangleNoTypeFitsStaysUnchanged)
{
    const SheetPattern c = fillOne({{300, 200, 5}}, R(200, 300, 0, 800), 4, 1000);
    EXPECT_TRUE(c.blocks.empty());
    expectRect(c.freeRects[0], R(200, 300, 0, 800), "zero length");
    EXPECT_DOUBLE_EQ(c.freeArea, 1000000);
}

// Every pattern of random jobs stays on the sheet, has no overlap, keeps the
// kerf between neighbouring pieces, and the plan cuts every piece exactly once.
TEST(SheetSearch, PatternsStayOnTheSheetWithoutOverlapAndKeepKerfGaps)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 150; ++round) {
        const double SL = 1200 + rng() % 1300, SW = 800 + rng() % 600;
        const double k = rng() % 6;
        SheetPieceList list;
        const int types = 1 + int(rng() % 14);
        for (int i = 0; i < types; ++i) {
            const bool small = rng() % 2;
            double l = 50 + rng() % int(small ? 350 : SL - 50), w = 50 + rng() % int(small ? 250 : SW - 50);
            if (rng() % 4 == 0)
                l = std::floor(l / 10) * 10 + 0.5; // fractions too
            list.push_back({l, w, double(rng() % 30)});
        }
        list[0].quantity += 1;
        double total = 0;
        for (const SheetPiece &p : list)
            total += p.quantity;
        const bool turning = rng() % 2;
        const int slider = int(rng() % 201);
        const double e = 0.9 + (0.1 / 200) * slider, f = (20.0 / 200) * slider;
        SheetPieceList sorted = SortSheetTypes(list, SL, SW, qint32(total));
        const SheetPieceList before = sorted;
        SheetPatternList plan;
        double ratioSum = 0;
        qint32 sheets = 0;
        SearchSheetPatterns(sorted, plan, SL, SW, k, turning, e, f, ratioSum, sheets);
        std::vector<double> cut(before.size());
        for (std::size_t p = 1; p < plan.size(); ++p) {
            const std::vector<Placed> ps = piecesOf(plan[p], k);
            double area = 0;
            for (std::size_t a = 0; a < ps.size(); ++a) {
                const Placed &A = ps[a];
                area += A.h * A.v;
                cut[A.type] += plan[p].repeat;
                const SheetPiece &t = before[A.type];
                EXPECT_TRUE((A.h == t.length && A.v == t.width) || (A.h == t.width && A.v == t.length));
                EXPECT_GE(A.x, 0);
                EXPECT_GE(A.y, 0);
                EXPECT_LE(A.x + A.h, SL + 1e-9) << "round " << round;
                EXPECT_LE(A.y + A.v, SW + 1e-9) << "round " << round;
                for (std::size_t b = a + 1; b < ps.size(); ++b) {
                    const Placed &B = ps[b];
                    const bool apart = A.x + A.h + k <= B.x + 1e-9 || B.x + B.h + k <= A.x + 1e-9
                        || A.y + A.v + k <= B.y + 1e-9 || B.y + B.v + k <= A.y + 1e-9;
                    EXPECT_TRUE(apart) << "round " << round << " pattern " << p << " pieces " << a << "," << b;
                }
            }
            EXPECT_GE(plan[p].repeat, 1);
            EXPECT_LE(plan[p].ratio, 1 + 1e-12);
            EXPECT_GE(plan[p].ratio + 1e-12, area / (SL * SW));
        }
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(cut[i], before[i].quantity) << "round " << round << " type " << i;
    }
}
