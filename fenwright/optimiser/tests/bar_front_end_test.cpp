// The built-in bar front-end: the selection's checks (nothing changes on a
// refusal), the sort and in-list merge of equal lengths, and the calls that
// reach Kerfwise in selection and group mode.
#include "optimiser_fixture.h"

#include "common/vb.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/optimiser/front_ends.h"

using namespace opttest;

namespace {

class BarFrontEndTest : public OptimiserTest {
protected:
    void runXcyh(const QString &address)
    {
        select(address);
        callMainSub("xcyh", {appVar(), sheetVar(), rangeVar(address), pt});
    }
};

TEST_F(BarFrontEndTest, EqualLengthsFoldInsideTheListAndNothingOutsideMoves)
{
    // Nothing beside the list in its rows: it is sorted and merged on the sheet.
    setSetting("Option1", "lcYh2", "1");
    fill("C5", {{1200, 3}, {1200, 2}, {1500, 1}, {1200, 4}});
    fill("A9", {{"戊", "a5", "下一行", 7}});
    sheet->range("F1").setFormula("=D9*2");
    runXcyh("C5:D8");

    EXPECT_EQ(values("C5:D8"), (QList<QVariantList>{{num(1200), num(9)}, {num(1500), num(1)}, {{}, {}}, {{}, {}}}));
    // The cells below the list stay where they were.
    EXPECT_EQ(values("A9:D9"), (QList<QVariantList>{{"戊", "a5", "下一行", num(7)}}));
    EXPECT_EQ(sheet->range("F1").formula(), "=D9*2");
    EXPECT_EQ(sheet->range("F1").value(), num(14));

    ASSERT_EQ(FakeKerfwise::calls.size(), 1);
    const KerfwiseCall &c = FakeKerfwise::calls[0];
    EXPECT_EQ(c.method, "xcyh");
    EXPECT_EQ(c.args, (QVariantList{appVar(), pt}));
    EXPECT_EQ(c.selection, "C5:D8");
    EXPECT_EQ(c.values, values("C5:D8"));
    EXPECT_EQ(c.material, "a5"); // the cell below the list, left of it
    EXPECT_TRUE(transcript().isEmpty());
    // The user's workbook, sheet and selection are active again.
    EXPECT_EQ(app.activeSheet(), sheet);
    EXPECT_EQ(app.selectionRange().address(false, false), "C5:D8");
    EXPECT_EQ(app.workbooks()->count(), 1);
}

TEST_F(BarFrontEndTest, AListWithNamesBesideItIsSortedAndMergedInTheOptimisersCopyOnly)
{
    setSetting("Option1", "lcYh2", "1");
    const QList<QVariantList> rows = {
        {"甲", "a1", 1200, 3}, {"甲", "a1", 1500, 1}, {"乙", "a2", 1200, 2}, {"甲", "a1", 1200, 4}};
    fill("A5", rows);
    fill("A9", {{"戊", "a5", "下一行", 7}});
    const QStringList before = snapshot();
    runXcyh("C5:D8");

    // The sheet's rows stay as they were, each length with its name.
    EXPECT_EQ(snapshot(), before);
    ASSERT_EQ(FakeKerfwise::calls.size(), 1);
    const KerfwiseCall &c = FakeKerfwise::calls[0];
    EXPECT_NE(c.sheet, sheet);
    EXPECT_EQ(c.selection, "C5:D8");
    // The copy: sorted by length, 甲's two 1200 rows folded, 乙's kept apart.
    EXPECT_EQ(c.values, (QList<QVariantList>{{num(1200), num(7)}, {num(1200), num(2)}, {num(1500), num(1)}, {{}, {}}}));
    // The dialog's material names the codes beside the list, not the next row's.
    EXPECT_EQ(c.material, "a1、a2");
    EXPECT_EQ(app.activeSheet(), sheet);
    EXPECT_EQ(app.workbooks()->count(), 1); // the copy is gone
}

TEST_F(BarFrontEndTest, TotalsReplaceNothingWithoutAskingAndTheQuestionNamesTheCells)
{
    // The totals go in the row below the list, columns 3 to 5 right of its
    // first column (F to H here); F9 holds a formula.
    setSetting("Option1", "lcYh2", "0");
    FakeKerfwise::writesTotals = true;
    struct Case {
        const char *answer;
        QVariant f9, g9;
    };
    const QList<Case> cases = {{"No", QVariant(), QVariant()}, {"Yes", num(6000), num(5)}};
    for (const Case &k : cases) {
        sheet->cells().clearContents();
        fill("C5", {{1200, 3}, {1500, 1}});
        sheet->range("F7").setFormula("=C5+1");
        s.ui.clearTranscript();
        s.ui.answer(k.answer);
        runXcyh("C5:D6");
        EXPECT_EQ(transcript(), QStringList{QStringLiteral("msgbox 系统提示 | 优化结果要写入单元格F7、G7、H7,其中F7已有数值或公式。\\n"
                                                            "覆盖请选“是”,保留原内容(不写优化结果)请选“否”。 -> ")
                                            + k.answer});
        if (k.f9.isValid()) {
            EXPECT_EQ(values("F7:H7"), (QList<QVariantList>{{num(6000), num(5), num(0.9)}}));
        } else {
            EXPECT_EQ(sheet->range("F7").formula(), "=C5+1");
            EXPECT_FALSE(sheet->range("G7").value().isValid());
        }
    }
    // Empty cells take the totals without a question.
    sheet->cells().clearContents();
    fill("C5", {{1200, 3}, {1500, 1}});
    s.ui.clearTranscript();
    runXcyh("C5:D6");
    EXPECT_TRUE(transcript().isEmpty());
    EXPECT_EQ(values("F7:H7"), (QList<QVariantList>{{num(6000), num(5), num(0.9)}}));
}

TEST_F(BarFrontEndTest, TheSwitchDecidesWhetherTheListIsSorted)
{
    struct Case {
        const char *lcYh2;
        QList<QVariantList> after;
    };
    const QList<Case> cases = {
        {"0", {{num(1500), num(1)}, {num(1200), num(2)}, {num(1200), num(3)}}},
        {"False", {{num(1500), num(1)}, {num(1200), num(2)}, {num(1200), num(3)}}},
        {"True", {{num(1200), num(5)}, {num(1500), num(1)}, {{}, {}}}},
    };
    for (const Case &k : cases) {
        fill("C2", {{1500, 1}, {1200, 2}, {1200, 3}});
        setSetting("Option1", "lcYh2", k.lcYh2);
        runXcyh("C2:D4");
        EXPECT_EQ(values("C2:D4"), k.after) << k.lcYh2;
    }
    EXPECT_EQ(FakeKerfwise::calls.size(), 3);
}

TEST_F(BarFrontEndTest, DifferentLengthsAreSortedAndNothingIsMerged)
{
    fill("C2", {{2400, 1}, {800, 2}, {1600, 3}});
    runXcyh("C2:D4");
    EXPECT_EQ(values("C2:D4"), (QList<QVariantList>{{num(800), num(2)}, {num(1600), num(3)}, {num(2400), num(1)}}));
}

TEST_F(BarFrontEndTest, ARefusedSelectionLeavesTheSheetAsItWas)
{
    setSetting("Option1", "lcYh2", "1");
    struct Case {
        QString address;
        QList<QVariantList> rows;
        QString message;
    };
    const QString notTwo = "msgbox 系统提示 | 所选列不为两列,请重新选择后重试! -> OK";
    const QString notNumber = "msgbox 运行提示 | 您选择的区域里包含非数字符号或为空值 -> OK";
    auto belowOne = [](const QString &what) {
        return "msgbox 运行提示 | 您选择的区域里单元格" + what + ":长度和数量都必须大于0(至少为1) -> OK";
    };
    const QList<Case> cases = {
        {"C2:E4", {{1500, 1, 0}, {1200, 2, 0}, {1200, 3, 0}}, notTwo},
        {"C2:C4", {{1500}, {1200}, {1200}}, notTwo},
        // A number below 1 is named with its cell and the rule, not as a text.
        {"C2:D4", {{1500, 1}, {1200, 0}, {1200, 3}}, belowOne("D3的数量是0")},
        {"C2:D4", {{1500, 1}, {1200, 0.5}, {1200, 3}}, belowOne("D3的数量是0.5")},
        {"C2:D4", {{1500, 1}, {0.5, 2}, {1200, 3}}, belowOne("C3的长度是0.5")},
        {"C2:D4", {{1500, 1}, {-500, 2}, {1200, 3}}, belowOne("C3的长度是-500")},
        {"C2:D4", {{0, 1}, {"abc", 2}, {1200, 3}}, belowOne("C2的长度是0")},  // the first failing cell
        {"C2:D4", {{1500, 1}, {"abc", 2}, {1200, 3}}, notNumber},     // a text
        {"C2:D4", {{1500, 1}, {QVariant(), 2}, {QVariant(), 3}}, notNumber}, // empty lengths
    };
    for (const Case &k : cases) {
        sheet->cells().clearContents();
        fill("C2", k.rows);
        fill("C5", {{"下方", 9}});
        const QStringList before = snapshot();
        s.ui.clearTranscript();
        runXcyh(k.address);
        EXPECT_EQ(transcript(), QStringList{k.message}) << k.address.toStdString();
        EXPECT_EQ(snapshot(), before) << k.address.toStdString();
    }
    EXPECT_TRUE(FakeKerfwise::calls.isEmpty());
}

TEST_F(BarFrontEndTest, QuantityOfOneAndNumericTextsPass)
{
    fill("C2", {{1200, 1}, {"1500", "2"}});
    runXcyh("C2:D3");
    EXPECT_EQ(FakeKerfwise::calls.size(), 1);
    EXPECT_TRUE(transcript().isEmpty());
}

TEST_F(BarFrontEndTest, WithoutTheComponentTheCommandFailsBeforeTheSheetChanges)
{
    FakeKerfwise::available = false;
    fill("C2", {{1500, 1}, {1200, 2}, {1200, 3}});
    const QStringList before = snapshot();
    try {
        runXcyh("C2:D4");
        ADD_FAILURE();
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 429);
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(BarFrontEndTest, GroupModeTakesStockAndCodeFromTheTotalRow)
{
    setSetting("Option1", "lcjf", "3");
    fill("A2", {{QVariant(), QVariant(), 1200, 2}, {QVariant(), QVariant(), 1500, 4},
                {"框料", "6063-1", QVariant(), QVariant(), 45, 6000}});
    fill("A6", {{QVariant(), QVariant(), 900, 1}, {"扇料", QVariant(), QVariant(), QVariant(), 90, QVariant()}});
    fenwright::state().MyApp = appVar();
    fenwright::state().pt = pt;
    fenwright::optimiser::OptimiseBars(false, rangeVar("C2:D3"));
    fenwright::optimiser::OptimiseBars(false, rangeVar("C6:D6"));

    ASSERT_EQ(FakeKerfwise::calls.size(), 2);
    EXPECT_EQ(FakeKerfwise::calls[0].method, "xcyh1");
    EXPECT_EQ(FakeKerfwise::calls[0].args, (QVariantList{appVar(), 6000.0, 3.0, "6063-1", pt}));
    EXPECT_EQ(FakeKerfwise::calls[0].selection, "C2:D3");
    // An empty code passes an empty text, an empty stock length 0.
    EXPECT_EQ(FakeKerfwise::calls[1].args, (QVariantList{appVar(), 0.0, 3.0, QString(), pt}));
    EXPECT_EQ(FakeKerfwise::calls[1].selection, "C6:D6");

    setSetting("Option1", "lcjf", "");
    EXPECT_THROW(fenwright::optimiser::OptimiseBars(false, rangeVar("C2:D3")), fx::VbError);
}

} // namespace
