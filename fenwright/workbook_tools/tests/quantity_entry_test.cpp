// Window quantity and area entry: the selected table's values reach the
// header cells of the matching pages; colours and slsrErr tell what was used.
#include "page_fixture.h"

#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/workbook_tools.h"

using namespace fx::excel;
using namespace fenwright::pages;
using namespace wbtest;

namespace {

class QuantityEntry : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        pages = newBook();
        writePages(*pages->sheet(1), {page("C1"), page("C1"), page("C1", 0), page("C2"), page("C9"), page("101")});
        writePages(*pages->sheet(2), {page("C1")});
        tables = newBook();
    }
    // Puts rows on the table workbook's first sheet and selects them.
    Range table(const QList<QVariantList> &rows, int width)
    {
        Worksheet &s = *tables->sheet(1);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                s.cells(r + 2, c + 2).setValue(rows[r][c]);
        Range t(&s, Area{2, 2, 1 + int(rows.size()), 1 + width});
        tables->activate();
        s.select();
        t.select();
        return t;
    }
    QVariant header(int sheet, int top, int column) { return pages->sheet(sheet)->cellValue(top + 1, column); }
    int fontOf(const Range &r) { return r.font().colorIndex().toInt(); }
    QString &err() { return fenwright::state().errors.slsrErr; }

    Workbook *pages = nullptr;
    Workbook *tables = nullptr;
};

} // namespace

TEST_F(QuantityEntry, EachListOfANumberGetsTheRowOfTheSameRank)
{
    const Range t = table({{"C1", 4, 3.5, 4.2}, {"C1", 9, 9.5, 9.75}, {" X5 ", 1, 1, 1}, {101, 7, 7.5, 8}}, 4);
    fenwright::EnterWindowQuantities(0, QString());

    // The first list of C1 (three pages of Sheet1, one with a count of 0) gets
    // the first row, the list on Sheet2 the second.
    struct Expected { int sheet, top; double count, frame, opening; };
    for (const Expected &e : {Expected{1, 1, 4, 3.5, 4.2}, Expected{1, 35, 4, 3.5, 4.2}, Expected{1, 69, 4, 3.5, 4.2},
                              Expected{2, 1, 9, 9.5, 9.75}}) {
        EXPECT_EQ(header(e.sheet, e.top, colI), QVariant(e.count)) << e.sheet << "/" << e.top;
        EXPECT_EQ(header(e.sheet, e.top, colS), QVariant(e.frame));
        EXPECT_EQ(header(e.sheet, e.top, colT), QVariant(e.opening));
        for (int c : {int(colI), int(colS), int(colT)})
            EXPECT_EQ(fontOf(pages->sheet(e.sheet)->cells(e.top + 1, c)), 3);
    }
    // The number 101 matches the text 101.
    EXPECT_EQ(header(1, 171, colI), QVariant(7.0));
    // Used rows are blue, the others black.
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(fontOf(t.cells(1, c)), 5);
        EXPECT_EQ(fontOf(t.cells(2, c)), 5);
        EXPECT_EQ(fontOf(t.cells(3, c)), 1);
        EXPECT_EQ(fontOf(t.cells(4, c)), 5);
    }
    const QString book = pages->name();
    EXPECT_EQ(err(), QStringLiteral("文件:%1中,工作表:Sheet1中,第103行窗号为C2的下料单没有找对应窗号,对应项没有进行录入!\r\n"
                                    "文件:%1中,工作表:Sheet1中,第137行窗号为C9的下料单没有找对应窗号,对应项没有进行录入!\r\n"
                                    "窗号: X5 末找到对应下料单!")
                         .arg(book));
}

TEST_F(QuantityEntry, ANumberWhoseRowsAndListsDoNotPairUpIsNamed)
{
    const QString book = pages->name();
    // One row for two lists: the second list keeps its values.
    table({{"C1", 4, 3.5, 4.2}}, 4);
    fenwright::EnterWindowQuantities(0, QString());
    EXPECT_EQ(header(1, 69, colI), QVariant(4.0));
    EXPECT_EQ(header(2, 1, colI), QVariant(2));
    EXPECT_TRUE(err().contains(QStringLiteral("文件:%1中,工作表:Sheet2中,第1行窗号为C1的下料单是该窗号的第2个下料单,"
                                              "表中该窗号只有1行,对应项没有进行录入!").arg(book)))
        << qPrintable(err());
    EXPECT_TRUE(err().endsWith(QStringLiteral("窗号:C1在表中有1行,在下料单中有2个下料单,行与下料单不能一一对应!")))
        << qPrintable(err());

    // Three rows for two lists: the third is used by none.
    tables->sheet(1)->range(QStringLiteral("A1:H9")).clear();
    const Range t = table({{"C1", 4, 3.5, 4.2}, {"C1", 5, 5, 5}, {"C1", 6, 6, 6}}, 4);
    fenwright::EnterWindowQuantities(0, QString());
    EXPECT_EQ(header(2, 1, colI), QVariant(5.0));
    EXPECT_EQ(fontOf(t.cells(3, 1)), 1);
    EXPECT_TRUE(err().contains(QStringLiteral("窗号:C1末找到对应下料单!\r\n窗号:C1在表中有3行,在下料单中有2个下料单")))
        << qPrintable(err());
}

TEST_F(QuantityEntry, OnlyTheColumnsTheTableHasAreCopied)
{
    // A remark stands right of the table in the table's row. A narrower
    // table fills only the page cells of its own columns; the remark is
    // never copied or coloured, the page cells beyond keep their values, and
    // the matched row counts as used (no closing-check line for it).
    struct Case {
        const char *switches; // slsr1..slsr3
        int width;
        QVariant count, opening, frame; // expected I2, S2, T2 of C1's first page
    };
    const Case cases[] = {
        {"111", 2, 6.0, 1.25, 2.5},
        {"111", 3, 6.0, 3.5, 2.5},
        {"011", 2, 2, 1.25, 2.5}, // no column of the table is switched on
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.switches) + " width " + std::to_string(c.width));
        for (int k = 0; k < 3; ++k)
            setSetting("Option3", QStringLiteral("slsr%1").arg(k + 1), QString(QChar(c.switches[k])));
        pages->sheet(1)->cells(2, colI).setValue(2);
        pages->sheet(1)->cells(2, colS).setValue(1.25);
        pages->sheet(1)->cells(2, colT).setValue(2.5);
        pages->sheet(1)->cells(2, colS).font().setColorIndex(1);
        tables->sheet(1)->cells(2, 2 + c.width).setValue(QStringLiteral("备注:加急"));
        QList<QVariant> row{QStringLiteral("C1"), 6, 3.5, 4.2};
        const Range t = table({row.mid(0, c.width)}, c.width);
        fenwright::EnterWindowQuantities(0, QString());

        EXPECT_EQ(header(1, 1, colI), c.count);
        EXPECT_EQ(header(1, 1, colS), c.opening);
        EXPECT_EQ(header(1, 1, colT), c.frame);
        // The list's second page: its frame area stays.
        EXPECT_EQ(header(1, 35, colT), QVariant(2.5));
        EXPECT_EQ(tables->sheet(1)->cellValue(2, 2 + c.width), QVariant(QStringLiteral("备注:加急")));
        EXPECT_NE(fontOf(t.cells(1, c.width + 1)), 5); // the remark is not marked as used
        EXPECT_EQ(fontOf(t.cells(1, 1)), 5);
        EXPECT_EQ(fontOf(pages->sheet(1)->cells(2, colS)), c.width >= 3 && c.switches[1] == '1' ? 3 : 1);
        EXPECT_FALSE(err().contains(QStringLiteral("窗号:C1末找到对应下料单!"))) << qPrintable(err());
        tables->sheet(1)->range(QStringLiteral("A1:H9")).clear();
    }
}

TEST_F(QuantityEntry, WithEverySwitchOffEveryRowIsListed)
{
    for (const char *k : {"slsr1", "slsr2", "slsr3"})
        setSetting("Option3", k, "0");
    table({{"C1", 4, 3.5, 4.2}, {"C2", 1, 1, 1}}, 4);
    fenwright::EnterWindowQuantities(1, QString());   // the table's workbook: no pages
    EXPECT_EQ(err(), QStringLiteral("窗号:C1末找到对应下料单!\r\n窗号:C2末找到对应下料单!"));
    EXPECT_EQ(header(1, 1, colI), QVariant(2));
}

TEST_F(QuantityEntry, RefusalsChangeNothingButScopeThreeBlackensTheTable)
{
    for (int width : {1, 5}) {
        err() = QStringLiteral("前一次");
        const Range t = table({{"C1", 4, 3.5, 4.2, 1}}, width);
        t.font().setColorIndex(7);
        fenwright::EnterWindowQuantities(0, QString());
        // The refusal is in the error text, so the run does not end as complete.
        EXPECT_EQ(err(), QStringLiteral("数量没有录入:当前所选区域少于2列或多于4列,请重新选择!"));
        EXPECT_EQ(fontOf(t.cells(1, 1)), 7);
        EXPECT_EQ(header(1, 1, colI), QVariant(2));
    }
    EXPECT_EQ(messages(), QStringList(2, QStringLiteral("msgbox 系统提示 | 当前所选区域少于2列或多于4列,请重新选择! -> OK")));

    ui.ui.clearTranscript();
    const Range t = table({{"C1", 4, 3.5, 4.2}}, 4);
    t.font().setColorIndex(7);
    fenwright::EnterWindowQuantities(3, QString());
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "msgbox 系统提示 | 窗号数量/面积输入不支持此项功能,请确认是否正确选择后重试! -> OK")});
    EXPECT_EQ(fontOf(t.cells(1, 1)), 1);
    EXPECT_EQ(err(), QStringLiteral("数量没有录入:窗号数量/面积输入不支持此项功能,请确认是否正确选择后重试!"));
    EXPECT_EQ(header(1, 1, colI), QVariant(2));
}
