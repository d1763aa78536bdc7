/*
 * Tests for the bar and sheet cutting reports. Plans are built by hand through the small helpers
 * below, or by the bar search in one case. They go either to WriteBarPlan/WriteSheetPlan, whose
 * files are compared byte for byte with the GBK encoding of the expected text, or to the
 * ...ReportLines functions, whose line lists are checked piece by piece. Index 0 of every plan
 * list is left as an empty slot, so the patterns start at index 1.
 */
#include "kerfwise/plan_reports.h"
#include "kerfwise/tests/qt_print.h"

#include "common/gbk.h"
#include "common/vb.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <gtest/gtest.h>

using namespace kerfwise;

namespace {

// Builds a bar pattern whose lengths and counts pair up by index; every piece type is set to 0.
BarPattern barPattern(std::vector<double> lengths, std::vector<qint32> counts, double remainder, qint32 repeat)
{
    BarPattern p;
    p.lengths = lengths;
    p.counts = counts;
    p.types.assign(lengths.size(), 0);
    p.remainder = remainder;
    p.repeat = repeat;
    return p;
}

// Makes sure the scratch directory exists before each write, so the report writers only have to
// create the file itself.
QString tmpFile(const QString &name)
{
    QDir().mkpath(QStringLiteral(FX_TEST_TMP "/kerfwise"));
    return QStringLiteral(FX_TEST_TMP "/kerfwise/") + name;
}

// All sheet patterns here use a 2440 x 1220 sheet; that length appears in the B outline line of
// the report.
SheetPattern sheetPattern(double ratio, qint32 repeat)
{
    SheetPattern p;
    p.sheetLength = 2440;
    p.sheetWidth = 1220;
    p.ratio = ratio;
    p.repeat = repeat;
    return p;
}

// Appends one block to the pattern's parallel vectors. They must grow together, because index b of
// each vector describes the same block.
void addBlock(SheetPattern &p, SheetRect r, int type, int cl, int cw, bool turned)
{
    p.blocks.push_back(r);
    p.typeIndices.push_back(qint16(type));
    p.countsLength.push_back(cl);
    p.countsWidth.push_back(cw);
    p.turned.push_back(turned);
}

} // namespace

TEST(BarPlanReport, WholeFileByteForByte)
{
    // Stock 5500, kerf 1.4: 2000 + 2 x 1500 leaves 497.2; cut 12 times as the
    // third numbered pattern (a pattern with repeat 0 takes no number).
    BarPatternList plan(1);
    // The 2000 with count 0 is left out of the report line, which shows only 3000×1.
    plan.push_back(barPattern({2000, 3000}, {0, 1}, 2500, 2));
    plan.push_back(barPattern({2000}, {2}, 1498.6, 0));
    plan.push_back(barPattern({5500}, {1}, 0, 1));
    // Remainder is 5500 - 2000 - 3000 - 2.8 = 497.2, printed to one decimal.
    plan.push_back(barPattern({1500, 2000}, {2, 1}, 5500 - 2000 - 2 * 1500 - 2 * 1.4, 12));
    const BarPieceList pieces{{1500, 24}, {2000, 12}, {3000, 2}, {5500, 1}};
    const QString path = tmpFile(QStringLiteral("temp.xxt"));
    ASSERT_TRUE(WriteBarPlan(pieces, plan, 1.4, 5500, QStringLiteral("LC-55"), path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // pieces 2 + 1 + 36 = 39, bars 15: (71500 + 24 × 1.4) / (15 × 5500) = 0.867074
    const QString expected = QStringLiteral(
        "                        线 材 优 化 下 料 方 案 \r\n"
        " \r\n"
        "材料代号:LC-55        材料数量:39支        锯口尺寸:1.4\r\n"
        "共用长度为5500的原材料15支,优化率:86.71%\r\n"
        "材料种类:\r\n"
        "  1500×24    2000×12    3000×2    5500×1\r\n"
        " \r\n"
        "下料方式:\r\n"
        "1#方式    3000×1   余2500  需2支\r\n"
        "2#方式    5500×1   余0  需1支\r\n"
        "3#方式    1500×2  2000×1   余497.2  需12支\r\n");
    // Compares with the GBK bytes rather than with text, so the file's encoding and its CRLF line
    // ends are checked too.
    EXPECT_EQ(bytes, fx::toGbk(expected));
    // A second check on the raw bytes that does not go through fx::toGbk.
    EXPECT_TRUE(bytes.contains(QByteArray("1500\xA1\xC1" "24")));
}

TEST(BarPlanReport, MaterialLinesSevenItemsEach)
{
    // Returns only the material rows: from just after the 材料种类 heading up to, but not including,
    // the blank line before 下料方式.
    auto materialLines = [](int rows) {
        BarPieceList pieces;
        for (int i = 0; i < rows; ++i)
            pieces.push_back({double(1000 + i), 2});
        // BarPatternList(1) holds only the empty slot, so no patterns follow the materials.
        const QStringList lines = BarPlanReportLines(pieces, BarPatternList(1), 3, 6000, QString());
        const int start = lines.indexOf(QStringLiteral("材料种类:")) + 1;
        const int end = lines.indexOf(QStringLiteral("下料方式:")) - 1; // the single blank line
        return lines.mid(start, end - start);
    };
    // No piece types give no material row at all, not an empty one.
    EXPECT_EQ(materialLines(0), QStringList());
    EXPECT_EQ(materialLines(7),
              QStringList({"  1000×2    1001×2    1002×2    1003×2    1004×2    1005×2    1006×2"}));
    // Eight types wrap: seven items on the first row, then one.
    EXPECT_EQ(materialLines(8).size(), 2);
    EXPECT_EQ(materialLines(8).last(), QStringLiteral("  1007×2"));
    EXPECT_EQ(materialLines(9).last(), QStringLiteral("  1007×2    1008×2"));
}

TEST(BarPlanReport, RatioLineAndEmptyMaterial)
{
    BarPatternList plan(1);
    // One bar of 100000 holds a single 93567 piece with no kerf, leaving 6433.
    plan.push_back(barPattern({93567}, {1}, 6433, 1));
    const QStringList lines = BarPlanReportLines({{93567, 1}}, plan, 0, 100000, QString());
    // An empty material code leaves nothing after its colon, but the spacing stays the same.
    EXPECT_EQ(lines[2], QStringLiteral("材料代号:        材料数量:1支        锯口尺寸:0"));
    // 93567 / 100000 = 0.93567, shown as 93.57%.
    EXPECT_EQ(lines[3], QStringLiteral("共用长度为100000的原材料1支,优化率:93.57%"));
    EXPECT_DOUBLE_EQ(BarPlanRatio(plan, 0, 100000), 0.93567);
    EXPECT_EQ(lines.last(), QStringLiteral("1#方式    93567×1   余6433  需1支"));
}

// The percentage is rounded on the value held: 9 pieces of 1847.7 mm on
// 6000 mm bars, three a bar, give the ratio 92.38500000000002 %, above the
// half: 92.39. (The spreadsheet's ROUND keeps its own rule for a decimal
// half: 2.675 to 2.68.) A waste just above a half goes up as well.
TEST(BarPlanReport, PercentRoundsTheValueHeld)
{
    const BarPieceList list{{1847.7, 9}};
    SortedBarList s = SortBarTypes(list, 6000, 9);
    const BarPatternList plan = SearchBarPatterns(s.pieces, 6000, 0, 10, s.threshold);
    // 9 × 1847.7 / (3 × 6000) = 16629.3 / 18000, held in binary just above 92.385.
    EXPECT_EQ(BarPlanRatio(plan, 0, 6000) * 100, 92.38500000000002);
    const QStringList lines = BarPlanReportLines(list, plan, 0, 6000, QString());
    EXPECT_EQ(lines[3], QStringLiteral("共用长度为6000的原材料3支,优化率:92.39%"));
    // For contrast, fx::vb::Round rounds the decimal half 2.675 up.
    EXPECT_EQ(fx::vb::Round(2.675, 2), 2.68);

    BarPatternList held(1);
    // Remainders print to one decimal: 0.25 is held exactly and goes to the even 0.2.
    held.push_back(barPattern({2000}, {2}, 0.25, 1));               // a half held exactly: to even
    held.push_back(barPattern({1000}, {5}, 0.35000000000000003, 1)); // above the half
    held.push_back(barPattern({900}, {6}, 0.34999999999999998, 1));  // below it
    const QStringList heldLines = BarPlanReportLines({{2000, 2}}, held, 0, 6000, QString());
    EXPECT_TRUE(heldLines.contains(QStringLiteral("1#方式    2000×2   余0.2  需1支")));
    EXPECT_TRUE(heldLines.contains(QStringLiteral("2#方式    1000×5   余0.4  需1支")));
    EXPECT_TRUE(heldLines.contains(QStringLiteral("3#方式    900×6   余0.3  需1支")));
}

// Searches that did not give the tree's plan are told after the patterns:
// by their place and waste limit, their stock length, or as the one search.
TEST(BarPlanReport, NotesOnTheSearchesFollowThePatterns)
{
    using O = BarRunRecord::Outcome;
    // Each record gives the waste limit, the stock length, the outcome and the rounding step. The
    // step is used only in the notes for Rounded runs.
    const std::vector<BarRunRecord> runs{
        {0, 6000, O::Dropped, 0}, {10, 6000, O::Rounded, 0.01}, {50, 6000, O::Proven, 0}, {100, 6000, O::Rounded, 0.1}};
    const QString rounding =
        QStringLiteral("近似搜索时原料长向下取整,锯缝和材料长度向上取整,每支料都不超过原料长,余料按实际尺寸计算。");
    // notes is the full list from BarRunNotes; dropped is what BarRunDroppedNotes gives, which
    // here holds only the Dropped runs' notes.
    struct Case {
        BarRunKind kind;
        std::vector<BarRunRecord> runs;
        QStringList notes, dropped;
    };
    const Case cases[] = {
        {BarRunKind::Slider, runs,
         {QStringLiteral("第1次优化(余料限度0):计算量过大,已放弃,方案取自其余各次优化。"),
          QStringLiteral("第2次优化(余料限度10):精确搜索计算量过大,已按0.01毫米取整近似搜索,方案未经精确搜索验证。"),
          QStringLiteral("第4次优化(余料限度100):精确搜索计算量过大,已按0.1毫米取整近似搜索,方案未经精确搜索验证。"),
          rounding},
         {QStringLiteral("第1次优化(余料限度0):计算量过大,已放弃,方案取自其余各次优化。")}},
        {BarRunKind::Reverse, {{50, 5800, O::Proven, 0}, {50, 5900.5, O::Dropped, 0}},
         {QStringLiteral("原料长5900.5的优化:计算量过大,已放弃,方案取自其余各次优化。")},
         {QStringLiteral("原料长5900.5的优化:计算量过大,已放弃,方案取自其余各次优化。")}},
        {BarRunKind::Single, {{10, 6000, O::Rounded, 0.001}},
         {QStringLiteral("本次优化:精确搜索计算量过大,已按0.001毫米取整近似搜索,方案未经精确搜索验证。"), rounding},
         {}},
        {BarRunKind::Slider, {{10, 6000, O::Proven, 0}, {50, 6000, O::Proven, 0}}, {}, {}},
        // Reverse mode names its candidates in one note a kind, neighbours as
        // a range; a cancelled run says where it stopped.
        {BarRunKind::Reverse,
         {{50, 5800, O::Rounded, 0.1}, {50, 5900, O::Rounded, 0.1}, {50, 6000, O::Proven, 0},
          {50, 6100, O::Rounded, 0.1}, {50, 6200, O::Rounded, 0.1}, {50, 6300, O::Rounded, 0.1},
          {50, 6400, O::Cancelled, 0}},
         {QStringLiteral("原料长5800至5900、6100至6300共5个长度的优化:精确搜索计算量过大,已按0.1毫米取整近似搜索,方案未经精确搜索验证。"),
          QStringLiteral("原料长6400的优化:已取消,此后的优化均未进行,方案取自此前完成的优化。"), rounding},
         {}},
        {BarRunKind::Slider, {{0, 6000, O::Proven, 0}, {10, 6000, O::Cancelled, 0}},
         {QStringLiteral("第2次优化(余料限度10):已取消,此后的优化均未进行,方案取自此前完成的优化。")},
         {}},
    };
    // Every case checks both functions on the same runs. Proven runs never give a note, and the
    // shared rounding note comes once, last, after any Rounded run.
    for (const Case &c : cases) {
        EXPECT_EQ(BarRunNotes(c.runs, c.kind), c.notes);
        EXPECT_EQ(BarRunDroppedNotes(c.runs, c.kind), c.dropped);
    }

    BarPatternList plan(1);
    plan.push_back(barPattern({2000}, {3}, 0, 1));
    const QStringList plain = BarPlanReportLines({{2000, 3}}, plan, 0, 6000, QString());
    // Extra notes go after the patterns: a blank line, the 说明 heading, then each note indented two
    // spaces.
    const QStringList told = BarPlanReportLines({{2000, 3}}, plan, 0, 6000, QString(), {"甲", "乙"});
    EXPECT_EQ(told, plain + QStringList({" ", "说明:", "  甲", "  乙"}));
    EXPECT_EQ(plain.last(), QStringLiteral("1#方式    2000×3   余0  需1支"));
}

TEST(SheetPlanReport, WholeFileByteForByte)
{
    const SheetPieceList pieces{{600, 400, 12}, {300, 200, 1}};
    SheetPatternList plan(1);
    // The pattern's ratio 0.92346 shows as 92.35% on its 1# line. The average 0.876543 passed
    // below shows as 87.65%.
    SheetPattern p = sheetPattern(0.92346, 1);
    // A 2 x 2 block of 600 x 400 at the origin. The report lists it as 600×400×4 and draws four R
    // rectangles, 605 apart along x and 405 down along y, so each step is the piece size plus the
    // 5 kerf.
    addBlock(p, {0, 0, 600, 400, 240000}, 0, 2, 2, false);
    // The turned block lies 200 across and 300 down, so its rectangle runs to 1415,-300. Its TL
    // and TW labels still name the piece's own 200 and 300.
    addBlock(p, {1215, 0, 300, 200, 60000}, 1, 1, 1, true);
    plan.push_back(p);
    const QString path = tmpFile(QStringLiteral("temp1.bxt"));
    // The sheet sizes go in as text and are printed as given, so "2440.0" appears in the header
    // and the B outline.
    ASSERT_TRUE(WriteSheetPlan(QStringLiteral("白玻5mm"), QStringLiteral("2440.0"), QStringLiteral("1220"), pieces,
                               plan, 5, 13, path, 0.876543, 1));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString expected = QStringLiteral(
        "inside\r\n"
        "                        板 材 优 化 下 料 方 案 \r\n"
        " \r\n"
        "材料名称:白玻5mm        板材数量:13块        锯口尺寸:5\r\n"
        "共用尺寸为2440.0×1220(长×宽)的原材料1块,平均优化率:87.65%\r\n"
        "材料种类:\r\n"
        "(1)600×400×12  (2)300×200×1\r\n"
        " \r\n"
        "下料方式:\r\n"
        "star\r\n"
        "1#下料方式,共需:1张,优化率:92.35%\r\n"
        "600×400×4\r\n"
        "300×200×1\r\n"
        "B0,0;2440.0,0;2440.0,1220;0,1220\r\n"
        "R0,0;600,0;600,-400;0,-400\r\n"
        "TL300,0;600\r\n"
        "TW0,-200;400\r\n"
        "R0,-405;600,-405;600,-805;0,-805\r\n"
        "R605,0;1205,0;1205,-400;605,-400\r\n"
        "R605,-405;1205,-405;1205,-805;605,-805\r\n"
        "R1215,0;1415,0;1415,-300;1215,-300\r\n"
        "TL1315,0;200\r\n"
        "TW1215,-150;300\r\n"
        "end\r\n");
    EXPECT_EQ(f.readAll(), fx::toGbk(expected));
}

TEST(SheetPlanReport, WorkedExamples)
{
    // A first block of 600 x 400, 4 along the length and 3 along the width, kerf 5.
    SheetPattern p = sheetPattern(0.9, 2);
    addBlock(p, {0, 0, 600, 400, 240000}, 0, 4, 3, false);
    // The empty SheetPattern fills slot 0; p is the one numbered pattern.
    SheetPatternList plan{SheetPattern(), p};
    QStringList lines = SheetPlanReportLines(QString(), "2440", "1220", {{600, 400, 24}}, plan, 5, 24, 0.9, 2);
    const int b = lines.indexOf(QStringLiteral("B0,0;2440,0;2440,1220;0,1220"));
    ASSERT_GT(b, 0);
    // Only the first rectangle of a block gets TL/TW labels: TL at the middle of the top edge, TW
    // at the middle of the left edge, each with the extent it names.
    EXPECT_EQ(lines.mid(b + 1, 4), QStringList({"R0,0;600,0;600,-400;0,-400", "TL300,0;600", "TW0,-200;400",
                                                "R0,-405;600,-405;600,-805;0,-805"}));
    // The fifth R line is the second column at x = 600 + 5. So the block is drawn column by
    // column, down the width first.
    EXPECT_EQ(lines[b + 6], QStringLiteral("R605,0;1205,0;1205,-400;605,-400"));
    // 4 along the length times 3 along the width gives 12 rectangles.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^R"))).size(), 12);
    EXPECT_EQ(lines.last(), QStringLiteral("end"));

    // The same pieces turned lie 400 across and 600 down.
    SheetPattern t = sheetPattern(0.5, 1);
    addBlock(t, {0, 0, 600, 400, 240000}, 0, 1, 1, true);
    lines = SheetPlanReportLines(QString(), "2440", "1220", {{600, 400, 1}}, {SheetPattern(), t}, 5, 1, 0.5, 1);
    // Takes the three lines just before the closing "end".
    EXPECT_EQ(lines.mid(lines.size() - 4, 3),
              QStringList({"R0,0;400,0;400,-600;0,-600", "TL200,0;400", "TW0,-300;600"}));

    // Five types: four items, then one; each item shows its own row.
    const SheetPieceList five{{500, 400, 1}, {400, 300, 2}, {300, 250, 3}, {200, 150, 4}, {100, 90, 5}};
    // Sheet materials wrap after four items a row, unlike the seven per row for bars.
    lines = SheetPlanReportLines(QString(), "2440", "1220", five, SheetPatternList(1), 5, 15, 0, 0);
    const int m = lines.indexOf(QStringLiteral("材料种类:"));
    EXPECT_EQ(lines[m + 1], QStringLiteral("(1)500×400×1  (2)400×300×2  (3)300×250×3  (4)200×150×4"));
    EXPECT_EQ(lines[m + 2], QStringLiteral("(5)100×90×5"));
    EXPECT_EQ(lines[m + 3], QStringLiteral(" "));
}
