// The built-in sheet front-end: turn, sort and merge of equal sizes inside
// the selection, its refusals, and the call that reaches Kerfwise.
#include "optimiser_fixture.h"

using namespace opttest;

namespace {

class SheetFrontEndTest : public OptimiserTest {
protected:
    void runBcyh(const QString &address)
    {
        select(address);
        callMainSub("bcyh", {appVar(), sheetVar(), QVariant(), pt});
    }
};

TEST_F(SheetFrontEndTest, TurnSortAndMergeFollowTheSettings)
{
    struct Case {
        const char *name, *blYh2, *blYh5;
        QList<QVariantList> rows, after;
    };
    const QVariant e;
    const QList<Case> cases = {
        {"turned and merged", "1", "0", {{1000, 2000, 5}, {2000, 1000, 3}}, {{num(2000), num(1000), num(8)}, {e, e, e}}},
        {"directional: kept apart", "1", "1", {{2000, 1000, 3}, {1000, 2000, 5}},
         {{num(1000), num(2000), num(5)}, {num(2000), num(1000), num(3)}}},
        {"equal sizes", "1", "0", {{600, 400, 2}, {600, 400, 1}}, {{num(600), num(400), num(3)}, {e, e, e}}},
        {"ordered by width", "1", "0", {{600, 500, 1}, {600, 400, 1}}, {{num(600), num(400), num(1)}, {num(600), num(500), num(1)}}},
        {"switch off", "0", "0", {{1000, 2000, 5}, {1000, 2000, 3}}, {{num(1000), num(2000), num(5)}, {num(1000), num(2000), num(3)}}},
    };
    for (const Case &k : cases) {
        sheet->cells().clearContents();
        setSetting("Option2", "blYh2", k.blYh2);
        setSetting("Option2", "blYh5", k.blYh5);
        fill("B3", k.rows);
        fill("B5", {{"下方", 1, 2}});
        runBcyh("B3:D4");
        EXPECT_EQ(values("B3:D4"), k.after) << k.name;
        EXPECT_EQ(values("B5:D5"), (QList<QVariantList>{{"下方", num(1), num(2)}})) << k.name;
    }
    ASSERT_EQ(FakeKerfwise::calls.size(), cases.size());
    EXPECT_EQ(FakeKerfwise::calls[0].method, "bcyh");
    EXPECT_EQ(FakeKerfwise::calls[0].args, (QVariantList{appVar(), pt}));
    EXPECT_EQ(FakeKerfwise::calls[0].selection, "B3:D4");
}

TEST_F(SheetFrontEndTest, AGlassSummaryKeepsItsRowsAndThePlanIsNamedAfterItsGlasses)
{
    // Number, name, width, height, count and an area formula: the sizes and
    // counts are selected, with the names left of them.
    setSetting("Option2", "blYh2", "1");
    setSetting("Option2", "blYh5", "0");
    setSetting("Option2", "blmc", "铝单板");
    FakeKerfwise::writesTotals = true;
    fill("A3", {{1, "5mm白玻", 430, 1580, 16}, {2, "6mm白玻", 1200, 600, 8}, {3, "5mm白玻", 900, 600, 4}});
    for (int r = 3; r <= 5; ++r)
        sheet->cells(r, 6).setFormula(QStringLiteral("=C%1*D%1*E%1/1000000").arg(r));
    const QStringList before = snapshot();
    s.ui.answer("No");
    runBcyh("C3:E5");

    // The sheet is as it was: 5mm白玻 still stands on 430 x 1580 x 16, and
    // the area formula of the last row was not replaced by the totals.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(transcript(), QStringList{"msgbox 系统提示 | 优化结果要写入单元格F5、G5,其中F5已有数值或公式。\\n"
                                        "覆盖请选“是”,保留原内容(不写优化结果)请选“否”。 -> No"});
    ASSERT_EQ(FakeKerfwise::calls.size(), 1);
    const KerfwiseCall &c = FakeKerfwise::calls[0];
    EXPECT_NE(c.sheet, sheet);
    EXPECT_EQ(c.values, (QList<QVariantList>{{num(900), num(600), num(4)}, {num(1200), num(600), num(8)},
                                             {num(1580), num(430), num(16)}}));
    // The dialog offered the glasses' names; the setting has its own back.
    EXPECT_EQ(c.sheetMaterial, "5mm白玻、6mm白玻");
    EXPECT_EQ(setting("Option2", "blmc"), "铝单板");

    // Yes replaces them.
    s.ui.answer("Yes");
    runBcyh("C3:E5");
    EXPECT_EQ(values("F5:G5"), (QList<QVariantList>{{num(7), num(0.85)}}));
    EXPECT_EQ(values("A3:E3"), (QList<QVariantList>{{num(1), "5mm白玻", num(430), num(1580), num(16)}}));
}

TEST_F(SheetFrontEndTest, RowsFoldInTheCopyOnlyWhenTheCellsBesideThemAgree)
{
    setSetting("Option2", "blYh2", "1");
    setSetting("Option2", "blYh5", "0");
    fill("A1", {{"甲", 600, 400, 2}, {"乙", 600, 400, 5}, {"甲", 400, 600, 1}});
    runBcyh("B1:D3");
    ASSERT_EQ(FakeKerfwise::calls.size(), 1);
    // 甲's two pieces (one turned) fold, 乙's stays its own.
    EXPECT_EQ(FakeKerfwise::calls[0].values,
              (QList<QVariantList>{{num(600), num(400), num(3)}, {num(600), num(400), num(5)}, {{}, {}, {}}}));
    EXPECT_EQ(values("A1:D1"), (QList<QVariantList>{{"甲", num(600), num(400), num(2)}}));
}

TEST_F(SheetFrontEndTest, EmptyRowsSortToTheEndAndStopTheMerge)
{
    const QVariant e;
    fill("A1", {{e, e, e}, {600, 400, 2}, {600, 400, 1}, {e, e, e}});
    runBcyh("A1:C4");
    EXPECT_EQ(values("A1:C4"), (QList<QVariantList>{{num(600), num(400), num(3)}, {e, e, e}, {e, e, e}, {e, e, e}}));
}

TEST_F(SheetFrontEndTest, RefusalsLeaveTheSheetAsItWas)
{
    struct Case {
        QString address;
        QList<QVariantList> rows;
        QString message;
    };
    const QString notThree = "msgbox 系统提示 | 您选择的区域不等于3列! -> OK";
    const QList<Case> cases = {
        {"A1:B2", {{1000, 2000}, {600, 400}}, notThree},
        {"A1:D2", {{1000, 2000, 1, 0}, {600, 400, 1, 0}}, notThree},
        // Turning and merging need numbers: a text is refused before anything moves.
        {"A1:C3", {{2000, 1000, 1}, {"宽", 400, 1}, {600, 400, 1}}, "msgbox 运行提示 | 您选择的区域里包含非数字符号 -> OK"},
    };
    for (const Case &k : cases) {
        sheet->cells().clearContents();
        fill("A1", k.rows);
        const QStringList before = snapshot();
        s.ui.clearTranscript();
        runBcyh(k.address);
        EXPECT_EQ(transcript(), QStringList{k.message}) << k.address.toStdString();
        EXPECT_EQ(snapshot(), before) << k.address.toStdString();
    }
    EXPECT_TRUE(FakeKerfwise::calls.isEmpty());
}

} // namespace
