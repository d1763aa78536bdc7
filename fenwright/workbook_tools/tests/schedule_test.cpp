// The window schedule workbook: its file, header, one row per cutting list
// and the size split.
#include "page_fixture.h"

#include "fenwright/workbook_tools/workbook_tools.h"

#include <QFile>
#include <QFileInfo>

using namespace fx::excel;
using namespace fenwright::pages;
using namespace wbtest;

namespace {

// Fixture whose helpers set the nine column switches, run the schedule job into the test's 工作
// folder and read back the sheet 门窗表 of the open workbook 门窗表.xls.
class Schedule : public ToolsTest {
protected:
    QString folder() const { return pt + QStringLiteral("/工作"); }
    // Character k-1 of the string becomes setting mcb<k> of section Option4.
    void switches(const QString &on)   // "111111111" for mcb1..mcb9
    {
        for (int k = 1; k <= 9; ++k)
            setSetting("Option4", QStringLiteral("mcb%1").arg(k), on.mid(k - 1, 1));
    }
    // The job leaves 门窗表.xls open in app, so the sheet is found by the workbook's name, not by the
    // folder.
    Worksheet &run(qint16 scope)
    {
        fenwright::BuildWindowSchedule(scope, folder());
        Workbook *book = app.workbooks()->find(QStringLiteral("门窗表.xls"));
        EXPECT_TRUE(book);
        return *book->sheet(QStringLiteral("门窗表"));
    }
    // Closes the schedule and removes its file, as the control panel's check would.
    void discard(Worksheet &schedule)
    {
        // Closing without saving and then removing the file means the next pass of a loop starts
        // with no schedule open or on disk.
        schedule.workbook()->close(false);
        QFile::remove(folder() + QStringLiteral("/门窗表.xls"));
    }
    // Row r of the sheet as texts up to its last filled column.
    static QStringList row(Worksheet &s, int r)
    {
        QStringList out;
        // Seventeen columns cover the widest header; trailing empty texts are dropped, so the
        // header of "000000000" compares as three texts.
        for (int c = 1; c <= 17; ++c)
            out << valueText(s.cellValue(r, c));
        while (!out.isEmpty() && out.last().isEmpty())
            out.removeLast();
        return out;
    }
};

} // namespace

// The cases show mcb1 adding 外形宽 and 外形高, mcb2 adding 数量, mcb8 adding 图号 and mcb9 adding all four
// 技术要求 columns, always between 窗号 and 备注.
TEST_F(Schedule, HeaderFollowsTheSwitches)
{
    struct Case { QString on; QStringList header; };
    const QList<Case> cases = {
        {"000000000", {"序号", "窗号", "备注"}},
        {"111111111", {"序号", "窗号", "外形宽", "外形高", "数量", "洞口面积", "铝框面积", "颜色", "门窗系列", "门窗立面",
                       "图号", "技术要求一", "技术要求二", "技术要求三", "技术要求四", "备注"}},
        {"000000001", {"序号", "窗号", "技术要求一", "技术要求二", "技术要求三", "技术要求四", "备注"}},
        {"010000010", {"序号", "窗号", "数量", "图号", "备注"}},
    };
    for (const Case &c : cases) {
        switches(c.on);
        Worksheet &s = run(0);
        EXPECT_EQ(row(s, 1), c.header) << c.on.toStdString();
        // No workbook with pages is open in this test, so the schedule holds its header alone.
        EXPECT_TRUE(row(s, 2).isEmpty());
        discard(s);
    }
}

TEST_F(Schedule, OneRowPerCuttingListFromItsFirstPage)
{
    switches("111111111");
    Workbook *book = newBook();
    Page later = page("C1");
    later.series = QStringLiteral("别的系列");
    later.size = QStringLiteral("1*1");
    writePages(*book->sheet(1), {page("C1"), later, page("C1", 0), page("C2", 5), page("C1")});
    writePages(*book->sheet(2), {page("C2", " 5 ")});
    // Scope 1 walks the workbook of the active sheet, so both of this book's sheets are read.
    book->sheet(1)->select();

    // Row 2 takes C1's size and series from its first page, not the second page's 1*1 and 别的系列;
    // the count-0 page at row 69 stays in that list, the C1 at row 137 is a list of its own (row
    // 4), and sheet 2's count " 5 " reads as 5.
    Worksheet &s = run(1);
    EXPECT_EQ(row(s, 2), (QStringList{"1", "C1", "1500", "1800", "2", "2.7", "2.5", "白色", "70平开", "立面一", "T-01",
                                      "要求一", "要求二", "要求三", "要求四"}));
    EXPECT_EQ(row(s, 3).mid(0, 5), (QStringList{"2", "C2", "1500", "1800", "5"}));
    EXPECT_EQ(row(s, 4).mid(0, 2), (QStringList{"3", "C1"}));
    EXPECT_EQ(row(s, 5).mid(0, 5), (QStringList{"4", "C2", "1500", "1800", "5"}));
    EXPECT_TRUE(row(s, 6).isEmpty());
    // The running number is a number; the remarks column stays empty.
    EXPECT_EQ(s.cellValue(3, 1).typeId(), QMetaType::Double);
    EXPECT_FALSE(s.cellValue(2, 16).isValid());
}

TEST_F(Schedule, SavedAtOnceFilledAndLeftOpen)
{
    switches("000000000");
    Workbook *book = newBook();
    writePages(*book->sheet(1), {page("C1")});
    Worksheet &s = run(0);

    const QString file = folder() + QStringLiteral("/门窗表.xls");
    ASSERT_TRUE(QFileInfo(file).isFile());
    // The schedule is active with its sheet selected and unsaved changes.
    EXPECT_EQ(app.activeWorkbook(), s.workbook());
    EXPECT_EQ(app.activeSheet(), &s);
    EXPECT_FALSE(s.workbook()->saved());
    EXPECT_EQ(row(s, 2), (QStringList{"1", "C1"}));

    // The file holds the empty workbook as it was saved.
    const QString copy = folder() + QStringLiteral("/copy.xls");
    // Opening a copy reads the file as stored while the open schedule keeps its unsaved rows.
    ASSERT_TRUE(QFile::copy(file, copy));
    Workbook *saved = app.workbooks()->open(copy);
    // The stored file has the default Sheet1 and no 门窗表, so it was written before the sheet was
    // named and filled.
    EXPECT_TRUE(saved->findSheet(QStringLiteral("Sheet1")));
    EXPECT_FALSE(saved->findSheet(QStringLiteral("门窗表")));
}

// "*" is searched for in the whole text first: "900X600*2" splits at "*" into 900X600 and 2, while
// "900*600x3" gives 600x3; without any separator, as in "900-600", both cells stay empty.
TEST_F(Schedule, SizesSplitAtTheFirstSeparatorFound)
{
    switches("100000000");
    struct Case { QString size, width, height; };
    const QList<Case> cases = {
        {"900*600", "900", "600"},   {"900X600", "900", "600"},   {"900x600", "900", "600"},
        {"900×600", "900", "600"},   {"900 × 600", "900", "600"}, {"900*600x3", "900", "600x3"},
        {"900X600*2", "900X600", "2"}, {"*600", "", "600"},        {"900*", "900", ""},
        {"900-600", "", ""},         {"", "", ""},
    };
    Workbook *book = newBook();
    QList<Page> pages;
    for (int i = 0; i < cases.size(); ++i) {
        Page p = page(QStringLiteral("W%1").arg(i));
        p.size = cases[i].size;
        pages << p;
    }
    // Each page has its own window number, so each is a list and page i lands on schedule row i +
    // 2.
    writePages(*book->sheet(1), pages);
    Worksheet &s = run(2);
    for (int i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(valueText(s.cellValue(i + 2, 3)), cases[i].width) << cases[i].size.toStdString();
        EXPECT_EQ(valueText(s.cellValue(i + 2, 4)), cases[i].height) << cases[i].size.toStdString();
    }
}

TEST_F(Schedule, ScopeThreeTakesThePageOfTheActiveCellAlone)
{
    switches("010000000");
    Workbook *book = newBook();
    Worksheet &sheet = *book->sheet(1);
    Page second = page("C2", 3);
    second.marker.clear();   // not tested in this scope
    writePages(sheet, {page("C1"), second, page("C2", 3)});
    // Row 60 lies in the page at row 35, whose list runs on into the page at 69, so the one row
    // shows C2 with that list's count 3.
    sheet.cells(60, 5).select();
    Worksheet &s = run(3);
    EXPECT_EQ(row(s, 2), (QStringList{"1", "C2", "3"}));
    EXPECT_TRUE(row(s, 3).isEmpty());
    discard(s);

    // A count of 0 there leaves the header alone.
    sheet.cells(36, colI).setValue(0);
    // The schedule was closed by discard, so the job book is activated again before its cell is
    // selected.
    book->activate();
    sheet.cells(40, 1).select();
    EXPECT_TRUE(row(run(3), 2).isEmpty());
}
