// The cutting table from a profile statistics sheet built in code, run through
// the public class's xlbHz: the sections and blocks of each group, the header
// lines from the total rows and the settings, the refusals, and a failing
// quantity that leaves the partly built sheet.
#include "fenwright/workbook_tools/tests/page_fixture.h"

#include "common/vb.h"
#include "fenwright/collector/collector.h"
#include "fenwright/public_class/main_sub.h"
#include "platform/excel/xlsx.h"

using namespace fx::excel;

namespace {

// One material group as the statistics sheet holds it: name and code go to columns A and B of the
// total row, angle, stock, bars and ratio to E..H, and each item is a row of length (C) and
// quantity (D). An invalid QVariant leaves its cell empty.
struct Group {
    QString name, code;
    QVariant angle, stock, bars, ratio;
    QList<std::pair<QVariant, QVariant>> items; // length, quantity
};

// "统计表_主材" as the material summaries write it: items, the total row, a blank row.
Worksheet *writeStatistics(Workbook *book, const QList<Group> &groups, const QString &a1 = QStringLiteral("主材名称"))
{
    // Sheet 1 is renamed and filled; the a1 argument lets a test change or pad the first heading.
    Worksheet *sheet = book->sheet(1);
    sheet->setName(QStringLiteral("统计表_主材"));
    const QStringList heads = {a1, "主材代号", "主材长度", "主材数量", "主材角度", "原料长度", "原料数量", "优化率"};
    for (int c = 0; c < heads.size(); ++c)
        sheet->cells(1, c + 1).setValue(heads[c]);
    int r = 2;
    for (const Group &g : groups) {
        for (const auto &[length, quantity] : g.items) {
            sheet->cells(r, 3).setValue(length);
            sheet->cells(r, 4).setValue(quantity);
            ++r;
        }
        // The total row follows the items; invalid entries, including the C and D slots, are
        // skipped, so those cells stay blank.
        const QVariant total[] = {g.name, g.code, QVariant(), QVariant(), g.angle, g.stock, g.bars, g.ratio};
        for (int c = 0; c < 8; ++c)
            if (total[c].isValid())
                sheet->cells(r, c + 1).setValue(total[c]);
        // One blank row is left between groups. For example, with 9 items the items fill rows
        // 2-10, the total goes in row 11, row 12 stays blank, and the next group starts at row 13.
        r += 2;
    }
    sheet->select();
    return sheet;
}

// Makes n items with lengths firstLength, firstLength+1, … and quantity 2 each. For example,
// items(9) gives lengths 1000..1008.
QList<std::pair<QVariant, QVariant>> items(int n, double firstLength = 1000)
{
    QList<std::pair<QVariant, QVariant>> out;
    for (int i = 0; i < n; ++i)
        out.append({firstLength + i, 2});
    return out;
}

class CuttingTableTest : public wbtest::ToolsTest {
protected:
    // Runs the command with the fixture's application passed as a QObject variant and the
    // fixture's folder pt.
    void xlbHz()
    {
        fenwright::MainSub sub;
        sub.xlbHz(QVariant::fromValue<QObject *>(&app), pt);
    }
    QString at(Worksheet *s, const QString &cell) { return fx::vb::CStr(s->range(cell).value()); }
};

TEST_F(CuttingTableTest, GroupsGiveSectionsOfEightItemsPerBlockWithTheirHeaderLines)
{
    // lclt is expected as the offcut and is added to the stock length, so 6000 gives "6020mm";
    // lcjf is expected as the saw kerf "4.5mm".
    setSetting("Option1", "lclt", "20");
    setSetting("Option1", "lcjf", "4.5");
    Workbook *book = newBook();
    // After the two edits, the quantities are 5 + 3 + 7 × 2 = 22. Item 8 (length 1007) ends the
    // first block in I8, and item 9 (length 1008) opens the second block at B11. Lengths show one
    // decimal, so 1234.56 becomes "1234.6".
    Group first{"框料", "KC-01", 45, 6000, 3, 0.9523, items(9)};
    first.items[0] = {1234, 5};
    first.items[1] = {1234.56, 3};
    // With no bars or ratio, the header lines read "原材料总数  支" and "利用率 0%". The two items of
    // quantity 2 give a total of 4.
    const Group second{"扇料", "KC-02", 90, 6000, QVariant(), QVariant(), items(2, 800)};
    writeStatistics(book, {first, second});
    xlbHz();

    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | 任务完成! -> OK"});
    Worksheet *t = book->findSheet("下料表");
    ASSERT_NE(t, nullptr);
    // The new sheet goes in front, which pushes the statistics to index 2.
    EXPECT_EQ(t->index(), 1);
    EXPECT_EQ(book->sheet(2)->name(), "统计表_主材");
    EXPECT_TRUE(app.screenUpdating());

    const QList<std::pair<const char *, const char *>> cells = {
        {"A1", ""}, {"B1", "型"}, {"F1", "表"}, {"A3", "项目名称及批注："},
        // first group: rows 4-13, two blocks
        {"A4", "型 材 代 号："}, {"C4", "KC-01"}, {"D4", "(框料)"},
        {"A5", "原材料长= 6020mm"}, {"C5", "料头= 20mm"}, {"E5", "锯缝= 4.5mm"}, {"G5", "下料角度= 45"},
        {"A6", "原材料总数 3 支"}, {"C6", "利用率 95.23%"}, {"E6", "下料总数 22支"},
        {"A7", "下 料 规 格："},
        {"A8", "规 格："}, {"B8", "1234.0"}, {"C8", "1234.6"}, {"I8", "1007.0"},
        {"A9", "数 量："}, {"B9", "5"}, {"C9", "3"}, {"I9", "2"},
        {"A11", "规 格："}, {"B11", "1008.0"}, {"C11", ""}, {"B12", "2"}, {"A13", ""}, {"A14", ""},
        // second group, not optimised: three rows lower than after an 8-item group
        {"A15", "型 材 代 号："}, {"C15", "KC-02"}, {"D15", "(扇料)"}, {"A16", "原材料长= 6020mm"},
        {"G16", "下料角度= 90"}, {"A17", "原材料总数  支"}, {"C17", "利用率 0%"}, {"E17", "下料总数 4支"},
        {"A19", "规 格："}, {"B19", "800.0"}, {"C19", "801.0"}, {"C20", "2"}, {"J19", ""},
    };
    for (const auto &[cell, expected] : cells)
        EXPECT_EQ(at(t, cell), QString::fromUtf8(expected)) << cell;

    // Bottom edge after each group's last quantity row, over A..I only.
    for (int row : {13, 21}) {
        EXPECT_EQ(t->range(QStringLiteral("A%1:I%1").arg(row)).borders(xlEdgeBottom).lineStyle().toInt(), xlContinuous) << row;
        EXPECT_EQ(t->range(QStringLiteral("J%1").arg(row)).borders(xlEdgeBottom).lineStyle().toInt(), xlNone) << row;
    }
    // The border sits on the row after the quantities (row 13), not on quantity row 12.
    EXPECT_EQ(t->range("A12").borders(xlEdgeBottom).lineStyle().toInt(), xlNone);
    // The copied statistics are gone with columns A:J.
    EXPECT_EQ(t->cells(2, 9).value(), QVariant());
    // Formats: size 10 left aligned, title row 12 bold, columns 8 wide.
    EXPECT_EQ(t->range("B8").font().size(), 10);
    EXPECT_EQ(t->range("B8").horizontalAlignment().toInt(), xlLeft);
    EXPECT_EQ(t->range("C1").font().size(), 12);
    EXPECT_TRUE(t->range("C1").font().bold());
    EXPECT_FALSE(t->range("A4").font().bold());
    EXPECT_EQ(t->range("I1").columnWidth(), 8);
    EXPECT_EQ(app.activeCell().address(false, false), "A1");

    // The page header and margins go into the saved file.
    const QString file = pt + "/table.xlsx";
    // The workbook is saved and reopened, so the page setup is checked as it was read back from
    // the file.
    book->saveAs(file);
    Workbook *again = app.workbooks()->open(file);
    QString setup;
    // Every raw XML fragment kept for the sheet is joined into one string so the header can be
    // searched as text.
    for (const auto &[name, raw] : again->sheet("下料表")->fileData->fragments)
        setup += raw;
    PageSetup margins = again->sheet("下料表")->pageSetup();
    EXPECT_DOUBLE_EQ(margins.topMargin(), 50);
    EXPECT_DOUBLE_EQ(margins.bottomMargin(), 50);
    EXPECT_DOUBLE_EQ(margins.headerMargin(), 28);
    // The margins must come back only through pageSetup; a pageMargins fragment as well would put
    // them in the file twice.
    EXPECT_FALSE(setup.contains("pageMargins")) << "margins written twice: " << setup.toStdString();
    // The escaped header holds the page number code &P and the page count code &N.
    EXPECT_TRUE(setup.contains(
        "<oddHeader>&amp;L第&amp;&quot;Times New Roman,常规&quot; &amp;P &amp;&quot;宋体,常规&quot;页，共&amp;&quot;Times New "
        "Roman,常规&quot; &amp;N &amp;&quot;宋体,常规&quot;页</oddHeader>"))
        << setup.toStdString();
}

TEST_F(CuttingTableTest, RefusalsCreateNoSheet)
{
    struct Case {
        const char *what;
        std::function<void(Workbook *)> build;
        const char *message;
    };
    // Each case leaves the workbook in a state that xlbHz must refuse: a 下料表 sheet already exists,
    // no statistics sheet exists, or the statistics sheet's A1 heading differs.
    const QList<Case> cases = {
        {"a chart-free 下料表 without statistics",
         [](Workbook *b) { b->sheet(2)->setName("下料表"); },
         "当前文件中已存在下料表,请移除或改名后重试!"},
        {"no statistics", [](Workbook *) {}, "当前文件中不存在主材清单,请完成主材统计后重试!"},
        {"another A1", [](Workbook *b) { writeStatistics(b, {}, "主材"); }, "未找到统计源数据表！"},
    };
    for (const Case &c : cases) {
        // Messages pile up across cases, so the transcript is cleared before each case.
        ui.ui.clearTranscript();
        Workbook *book = newBook();
        c.build(book);
        // The count taken before the run shows that a refusal adds no sheet.
        const int sheets = book->sheetsCount();
        xlbHz();
        EXPECT_EQ(messages(), QStringList{QStringLiteral("msgbox 系统提示 | ") + QString::fromUtf8(c.message) + " -> OK"}) << c.what;
        EXPECT_EQ(book->sheetsCount(), sheets) << c.what;
        EXPECT_TRUE(app.screenUpdating()) << c.what;
    }
}

TEST_F(CuttingTableTest, HeadingsOnlyAndATrimmedHeadingGiveTheTitleRows)
{
    Workbook *book = newBook();
    // The padded heading is still accepted, so the heading is compared after trimming.
    writeStatistics(book, {}, "  主材名称 ");
    xlbHz();
    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | 任务完成! -> OK"});
    Worksheet *t = book->sheet("下料表");
    EXPECT_EQ(at(t, "B1"), "型");
    EXPECT_EQ(at(t, "A3"), "项目名称及批注：");
    // With no groups, only the title rows are written.
    EXPECT_EQ(at(t, "A4"), "");
    EXPECT_EQ(at(t, "A2"), "");
}

TEST_F(CuttingTableTest, ANonNumericQuantityStopsWithTheSheetPartlyBuilt)
{
    Workbook *book = newBook();
    Group g{"框料", "KC-01", 45, 6000, 3, 0.9, items(3)};
    // The text quantity makes the run throw VbError 13 midway, which this test expects.
    g.items[1].second = QStringLiteral("两支");
    writeStatistics(book, {g});
    try {
        xlbHz();
        FAIL() << "no error";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 13);
    }
    Worksheet *t = book->findSheet("下料表");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(at(t, "L8"), "1000.0"); // still in its build column
    // The failure stops the run before the completion message is shown.
    EXPECT_TRUE(messages().isEmpty());
}

} // namespace
