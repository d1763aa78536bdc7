// The cell-region collector on cutting-list pages built in code: the pick of
// areas through the range input box, and the collect run through chMyRange
// with the dialog driven by the scripted UI (scope, count filter, tidying).
#include "fenwright/workbook_tools/tests/page_fixture.h"
#include "host/testing/test_files.h"

#include "common/ini.h"
#include "common/vb.h"
#include "fenwright/collector/collector.h"
#include "fenwright/modules/settings_catalog.h"
#include "fenwright/public_class/main_sub.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>

using namespace fx::excel;
using namespace wbtest;
using fenwright::collector::chRange;

namespace {

class CollectorTest : public ToolsTest {
protected:
    void SetUp() override
    {
        ToolsTest::SetUp();
        setOptions(false, false, true);
        setSetting("cs6", "Check1", "0");
        setSetting("cs6", "Check2", "0");
    }
    void setOptions(bool o1, bool o2, bool o3)
    {
        setSetting("cs6", "op1", o1 ? "True" : "False");
        setSetting("cs6", "op2", o2 ? "True" : "False");
        setSetting("cs6", "op3", o3 ? "True" : "False");
    }
    QString setting(const QString &key) { return fx::ReadIni(fenwright::settingsPath(pt), "cs6", key); }
    // Queues a pick of the areas, a collect (with the answers to its
    // questions) and the close, then runs chMyRange.
    void collect(const QString &areas, const QStringList &answers = {})
    {
        if (!areas.isEmpty()) {
            ui.ui.answer(areas);
            ui.ui.formClick("chRange", "Command1");
        }
        for (const QString &a : answers)
            ui.ui.answer(a);
        ui.ui.formClick("chRange", "Command2");
        ui.ui.formClick("chRange", "Command3");
        fenwright::MainSub sub;
        sub.chMyRange(QVariant::fromValue<QObject *>(&app), pt);
    }
    Worksheet *output()
    {
        Workbook *out = app.workbooks()->find(QStringLiteral("窗号单元格统计.xls"));
        return out ? out->findSheet(QStringLiteral("统计表_单元格")) : nullptr;
    }
    // The output's rows from row 1, cells of columns A.. joined by "|".
    QStringList rows(int columns)
    {
        Worksheet *s = output();
        QStringList out;
        if (!s)
            return out;
        const int last = s->usedRange().row() + s->usedRange().rowsCount() - 1;
        for (int r = 1; r <= last; ++r) {
            QStringList cells;
            for (int c = 1; c <= columns; ++c)
                cells << fx::vb::CStr(s->cells(r, c).value());
            out << cells.join('|');
        }
        return out;
    }
    // Pages at rows 1 and 35 (window numbers W1, W2) and a block at 69 without
    // the marker, each holding values named after its page in C(p+4):D(p+5) and F(p+9).
    Worksheet *threePages(Workbook *book, int sheetIndex = 1)
    {
        Worksheet *s = book->sheet(sheetIndex);
        Page third = page("W3");
        third.marker.clear();
        writePages(*s, {page("W1"), page("W2"), third});
        for (int k = 0; k < 3; ++k) {
            const int p = 1 + 34 * k;
            const QString tag = QStringLiteral("%1%2").arg(s->name()).arg(k + 1);
            s->cells(p + 4, 3).setValue(tag + "c");
            s->cells(p + 4, 4).setValue(tag + "d");
            s->cells(p + 5, 3).setValue(tag + "C");
            s->cells(p + 5, 4).setValue(tag + "D");
            s->cells(p + 9, 6).setValue(tag + "f");
        }
        return s;
    }
};

TEST_F(CollectorTest, PickRecordsAreasRelativeToThePageOrRefusesAreasOffIt)
{
    Workbook *book = newBook();
    threePages(book);
    chRange form;
    form.load();
    ui.ui.answer("C39:D40,F44");
    form.pick();
    EXPECT_EQ(form.areaRows, (QList<qint16>{4, 5, 9, 9}));
    EXPECT_EQ(form.areaColumns, (QList<qint16>{3, 4, 6, 6}));
    ASSERT_EQ(form.List1->count(), 2);
    EXPECT_EQ(form.List1->item(0)->text(), "C39:D40");
    EXPECT_EQ(form.List1->item(1)->text(), "F44");

    // An area on the next page, or a cancelled box: nothing changes.
    ui.ui.answer("C39:D40,F70");
    form.pick();
    ui.ui.answerCancel();
    form.pick();
    EXPECT_EQ(form.areaRows, (QList<qint16>{4, 5, 9, 9}));
    EXPECT_EQ(form.List1->count(), 2);
    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | 当前所远区域内有不在一张料单范围的单元格!请重新选择后再试! -> OK"});

    // The last row of a page is inside it.
    ui.ui.answer("B68");
    form.pick();
    EXPECT_EQ(form.areaRows, (QList<qint16>{33, 33}));
    EXPECT_EQ(form.areaColumns, (QList<qint16>{2, 2}));
    EXPECT_EQ(form.List1->item(0)->text(), "B68");
}

// Areas picked on a page whose rows are out of place would be recorded a row
// out for every page: a row inserted inside the first page moves its frame
// (its title block a row down) and every later page off the grid. A pick on
// either is refused, naming why; on the whole pages of another sheet it is
// recorded as before.
TEST_F(CollectorTest, APickOnAPageWhoseRowsAreOutOfPlaceIsRefused)
{
    Workbook *book = newBook();
    Page p = page("W1");
    p.frame = true;
    writePages(*book->sheet(1), {p, p, p});
    writePages(*book->sheet(2), {p});
    book->sheet(1)->rows(10).insert();
    chRange form;
    form.load();
    for (const char *picked : {"G34", "G40", "Sheet2!G33"}) {
        ui.ui.answer(picked);
        form.pick();
    }
    const QString place = "msgbox 系统提示 | 文件:" + book->name() + "中,工作表:Sheet1中,";
    const QString ending = ",所选区域不能按这页下料单的行记录,请改正后重新选择! -> OK";
    EXPECT_EQ(messages(), (QStringList{place + "第1行起的下料单中,A列的“技术要求”应在第17行,却在第18行"
                                               "(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上)" + ending,
                                       place + "第35行应是一页下料单的首行,但A列没有“门窗立面”,而第36行的A列是“门窗立面”"
                                               "(表中插入或删除了行,其后各页已不在每34行一页的位置上)" + ending}));
    EXPECT_EQ(form.areaRows, (QList<qint16>{32, 32}));
    ASSERT_EQ(form.List1->count(), 1);
    EXPECT_EQ(form.List1->item(0)->text(), "G33");
}

TEST_F(CollectorTest, CollectCopiesEveryMarkedPageIntoBlocksAndMarksTheSourceRed)
{
    Workbook *book = newBook();
    Worksheet *source = threePages(book);
    collect("C39:D40,F44");

    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | 当前任务完成! -> OK"});
    ASSERT_NE(output(), nullptr);
    EXPECT_EQ(rows(5), (QStringList{
                           "门窗系列|门窗代号|单元格区域1||单元格区域2",
                           "70平开|W1|Sheet11c|Sheet11d|Sheet11f",
                           "||Sheet11C|Sheet11D|",
                           "70平开|W2|Sheet12c|Sheet12d|Sheet12f",
                           "||Sheet12C|Sheet12D|",
                       }));
    EXPECT_EQ(app.activeWorkbook()->name(), "窗号单元格统计.xls");
    EXPECT_TRUE(QFile::exists(pt + "/工作/窗号单元格统计.xls"));
    EXPECT_TRUE(app.screenUpdating());
    // Copied cells of the collected pages are red; the unmarked block is not.
    for (const char *cell : {"C5", "D6", "F10", "C39", "D40", "F44"})
        EXPECT_EQ(source->range(cell).font().colorIndex().toInt(), 3) << cell;
    EXPECT_NE(source->range("C73").font().colorIndex().toInt(), 3);
    EXPECT_EQ(setting("op3"), "True");
    EXPECT_EQ(setting("Check1"), "0");
}

// A marked page after the block without the marker is not reached, as
// before, but the collect now ends saying where its walk stopped.
TEST_F(CollectorTest, ACollectWhoseWalkEndsBeforeMarkedPagesSaysWhere)
{
    Workbook *book = newBook();
    writePage(*threePages(book), 103, page("W4"));
    collect("C39:D40,F44");
    EXPECT_EQ(rows(2).size(), 5);   // the heading and the two pages before the gap
    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | 当前任务完成,但存在错误!\\n文件:" + book->name()
                                      + "中,工作表:Sheet1中,第69行应是一页下料单的首行,但A列没有“门窗立面”,而第103行的A列是“门窗立面”"
                                        "(其间有没有“门窗立面”的页),第69行以后的下料单没有统计! -> OK"});
}

TEST_F(CollectorTest, CountFilterAndTidyingDropUncountedPagesEmptyColumnsAndRows)
{
    setSetting("cs6", "Check1", "1");
    setSetting("cs6", "Check2", "1");
    Workbook *book = newBook();
    Worksheet *s = book->sheet(1);
    writePages(*s, {page("W1", 2), page("W2", 0), page("W3", QStringLiteral("2樘")), page("W4", QString())});
    for (int p : {1, 35, 69, 103}) {
        s->cells(p + 2, 3).setValue(QStringLiteral("c%1").arg(p)); // C3 of the page; D3 stays blank
        s->cells(p + 4, 5).setValue(QStringLiteral("e%1").arg(p)); // E5; E6 and E7 stay blank
    }
    collect("C3:D3,E5:E7");

    EXPECT_EQ(rows(5), (QStringList{
                           "门窗系列|门窗代号|单元格区域1|单元格区域2|",
                           "70平开|W1|c1|e1|",
                           "70平开|W3|c69|e69|",
                       }));
    EXPECT_NE(s->range("C37").font().colorIndex().toInt(), 3);
    EXPECT_EQ(setting("Check1"), "1");
    EXPECT_EQ(setting("Check2"), "1");
}

TEST_F(CollectorTest, ScopeChoosesWorkbooksAndSheets)
{
    struct Case {
        bool o1, o2, o3;
        QStringList numbersOfBlocks;
    };
    const QList<Case> cases = {
        {true, false, false, {"A", "B", "C"}},  // every open workbook (the output among them adds nothing)
        {false, true, false, {"B", "C"}},       // the active workbook, both sheets
        {false, false, true, {"C"}},            // the active sheet only
    };
    for (const Case &c : cases) {
        app.workbooks()->close();
        QFile::remove(pt + "/工作/窗号单元格统计.xls");
        ui.ui.clearTranscript();
        setOptions(c.o1, c.o2, c.o3);
        Workbook *other = newBook();
        writePages(*other->sheet(1), {page("A")});
        Workbook *book = newBook();
        writePages(*book->sheet(1), {page("B")});
        writePages(*book->sheet(2), {page("C")});
        book->sheet(2)->select();
        collect("G2");
        QStringList numbers;
        for (const QString &row : rows(2).mid(1))
            numbers << row.section('|', 1, 1);
        EXPECT_EQ(numbers, c.numbersOfBlocks) << c.o1 << c.o2 << c.o3;
    }
}

TEST_F(CollectorTest, CollectWithoutAreasRefusesAndSavesNoSettings)
{
    newBook();
    setSetting("cs6", "Check1", "1");
    ui.ui.formSet("chRange", "Check1", "0");
    collect(QString());
    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | 请先选中要统计的单元格区域后再试! -> OK"});
    EXPECT_EQ(output(), nullptr);
    EXPECT_EQ(setting("Check1"), "1");
}

TEST_F(CollectorTest, AnEarlierOutputStaysUntilTheCollectHasWrittenItsReplacement)
{
    // The output of an earlier collect, as another program saved it; the
    // user answers Yes to overwriting it each time.
    const QString folder = pt + "/工作";
    const QString earlierPath = folder + "/窗号单元格统计.xls";
    QDir().mkpath(folder);
    auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    Workbook *book = newBook();
    threePages(book);
    struct Case {
        const char *collect;
        QString areas;
        bool replaced;          // the earlier file was replaced by the new output
        QString lastMessage;    // its start
    };
    const QList<Case> cases = {
        // The second area's heading lands past the last column of the sheet:
        // an error right after the new workbook was saved.
        {"areas wider than a sheet", "C39:XFD39,F44", false, "msgbox 系统提示 | 运行时错误 '1004':"},
        {"a collect that ends well", "C39:D40,F44", true, "msgbox 系统提示 | 当前任务完成! -> OK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.collect);
        QProcess python;
        python.start("/usr/bin/python3", {"-c",
                                          "import sys, openpyxl\nwb = openpyxl.Workbook()\nwb.active.title = '统计表_单元格'\n"
                                          "wb.active['A1'] = '旧的统计'\nwb.save(sys.argv[1])\n",
                                          earlierPath});
        ASSERT_TRUE(python.waitForFinished(fx::shelltest::kTestWaitMs) && python.exitCode() == 0) << python.readAllStandardError().toStdString();
        const QByteArray earlier = bytes(earlierPath);
        ui.ui.clearTranscript();
        collect(c.areas, {"Yes"});
        const QStringList shown = messages();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(shown.last().startsWith(c.lastMessage)) << shown.join('\n').toStdString();
        EXPECT_EQ(bytes(earlierPath) != earlier, c.replaced);
        // Nothing is left beside it; a failed collect's workbook is not left open under its name.
        const QStringList left = c.replaced ? QStringList{".~窗号单元格统计.xls.lock", "窗号单元格统计.xls"}
                                            : QStringList{"窗号单元格统计.xls"};
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), left);
        EXPECT_EQ(output() != nullptr, c.replaced);
        if (!c.replaced) {
            EXPECT_TRUE(shown.last().endsWith("“" + QDir::toNativeSeparators(earlierPath) + "”没有重新生成，原有的文件已放回。 -> OK"))
                << shown.last().toStdString();
        }
        if (Workbook *o = app.workbooks()->find("窗号单元格统计.xls"))
            o->close(false);
    }
}

} // namespace
