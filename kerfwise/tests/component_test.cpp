/*
 * Drives the Kerfwise COM component from start to finish against a workbook model and a scripted
 * UI. Each test fills worksheet cells, selects a range, presets keys in a per-test copy of
 * sysInfo.ini, and queues form values and clicks. It then invokes one of the registered methods
 * (xcyh, bcyh, xcyh1) through call. Outcomes are checked in three places: the UI transcript of
 * dialogs, message boxes, started programs and waits; the GBK report files under the temp folder;
 * and totals written back into cells. Expected reports are rebuilt by calling the same planning
 * and report functions directly, with the pieces in the order the component should have read them.
 */
#include "kerfwise/bar_runs.h"
#include "kerfwise/component/bar_form.h"
#include "kerfwise/component/module_state.h"
#include "kerfwise/component/progress_form.h"
#include "kerfwise/component/selection.h"
#include "kerfwise/component/sheet_form.h"
#include "kerfwise/plan_reports.h"
#include "kerfwise/tests/qt_print.h"

#include "common/gbk.h"
#include "common/ini.h"
#include "common/scratch.h"
#include "common/vb.h"
#include "host/testing/test_files.h"
#include "platform/com/com.h"
#include "platform/excel/excel.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kerfwise;

namespace {

// Builds one QApplication for the whole test binary on the first call; later calls find the static
// already set. argc and argv are static because QApplication needs them to stay valid for its
// lifetime, and the object is never deleted, so it outlives every test.
void ensureApp()
{
    static int argc = 1;
    static char arg0[] = "kerfwise_component_tests";
    static char *argv[] = {arg0, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

// Each test gets a fresh temporary folder as pt, with a temp subfolder, a writable copy of the
// installed sysInfo.ini, a new workbook whose first sheet takes the input, and a newly created
// component object. Every helper builds its path from pt, so SetUp must have run first.
class KerfwiseComponent : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        // QTemporaryDir creates its folder inside FX_TEST_TMP and cannot do so if that parent is
        // missing.
        QDir().mkpath(QStringLiteral(FX_TEST_TMP));
        // Held by unique_ptr so the folder and everything the component wrote in it go away with
        // the fixture.
        tmp = std::make_unique<QTemporaryDir>(QStringLiteral(FX_TEST_TMP "/kerfwise-XXXXXX"));
        pt = tmp->path();
        // The component writes its shared report copies here, and own() looks here for this
        // process's scratch folder.
        QDir(pt).mkpath(QStringLiteral("temp"));
        // A missing installed settings file stops the test before any call is made.
        ASSERT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR "/sysInfo.ini"), ini()));
        // Owner read and write let set() and the component's own saves rewrite the copy, whatever
        // permissions the installed file carries.
        QFile::setPermissions(ini(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        fx::com::setSearchPath({QStringLiteral(FX_INSTALL_DIR)});
        book = app.workbooks()->add();
        sheet = book->sheet(1);
        // May yield null; the registration test asserts that it does not.
        obj = fx::com::createObject(QStringLiteral("Kerfwise1.Kerfwise"));
    }

    QString ini() const { return pt + QStringLiteral("/sysInfo.ini"); }
    // Writes one key of the per-test settings file, usually before a call to preset what the
    // dialogs load.
    void set(const char *section, const char *key, const QString &value)
    {
        fx::WriteIni(ini(), QLatin1String(section), QLatin1String(key), value);
    }
    // Reads a key back to check what the component saved.
    QString setting(const char *section, const char *key) const
    {
        return fx::ReadIni(ini(), QLatin1String(section), QLatin1String(key));
    }
    // Writes values into consecutive cells of one row, starting at a 1-based row and column:
    // fill(1, 1, {a, b}) fills A1 and B1.
    void fill(int row, int column, const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            sheet->cells(row, column + i).setValue(values[i]);
    }
    // Every component method takes the application object first and the install path last, with
    // its own arguments between them. For example, xcyh1 receives (app, stock, kerf, name, pt).
    // args is taken by value, so the caller's list is left as it was.
    void call(const char *method, QVariantList args)
    {
        args.prepend(QVariant::fromValue<QObject *>(&app));
        args.append(pt);
        fx::com::callMethod(obj.data(), QLatin1String(method), args);
    }
    // Decodes the named report from this process's own scratch folder as GBK text.
    QString file(const QString &name) const
    {
        QString text;
        fx::readGbkFile(own(name), text);
        return text;
    }
    // The report of this program's last run of a kind, as its plan window
    // is started with.
    QString own(const QString &name) const
    {
        return fx::shelltest::lastRunFile(fx::ownScratchFolder(pt + QStringLiteral("/temp")), name);
    }
    // Reads the copy written under its shared name directly in pt/temp; the tests compare it with
    // file() to check both copies match.
    QString shared(const QString &name) const
    {
        QString text;
        fx::readGbkFile(pt + QStringLiteral("/temp/") + name, text);
        return text;
    }
    // Joins with CRLF and ends with one more CRLF, so {"a", "b"} becomes "a\r\nb\r\n", the line
    // ending the report files are compared against.
    QString lines(const QStringList &l) const { return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"); }
    // An empty cell yields an invalid QVariant, which the tests use to check that no total was
    // written.
    QVariant cell(const char *address) { return sheet->range(QLatin1String(address)).value(); }

    // Declared first, so it is destroyed last: the component, workbook and scripted UI are gone
    // before the folder is removed.
    std::unique_ptr<QTemporaryDir> tmp;
    QString pt;
    fx::excel::Application app;
    fx::excel::Workbook *book = nullptr;
    fx::excel::Worksheet *sheet = nullptr;
    QSharedPointer<QObject> obj;
    // Its ui records the transcript the tests compare and holds the form values and clicks queued
    // before each call.
    fx::ScopedScriptedUi scripted;
};

// The message-box line for a piece longer than the stock. Both the bar dialog and xcyh1 produce
// it, in the transcript form "msgbox title | text -> button".
const QString kLonger = QStringLiteral("msgbox 系统提示 | 所选材料中有比原材料还长的!请重新输入! -> OK");

} // namespace

TEST_F(KerfwiseComponent, RegistersItsMethodsUnderTheProgId)
{
    ASSERT_TRUE(obj);
    // QStringList equality also checks the order of the three names.
    EXPECT_EQ(fx::com::methodNames(obj.data()), QStringList({"xcyh", "bcyh", "xcyh1"}));
}

TEST_F(KerfwiseComponent, ProgressWindowRunsFromZeroToBarLenPlusOne)
{
    // A bar length of 30 gives a range of 0 to 31, one more step than the length.
    ProgressForm form(30);
    EXPECT_EQ(form.objectName(), QStringLiteral("barForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("优化进度"));
    EXPECT_EQ(form.Bar1->maximum(), 31);
    form.setValue(form.value() + 5);
    EXPECT_EQ(form.Bar1->value(), 5);
    // The bar is clamped to its maximum of 31, while value() still returns the 40 that was set.
    form.setValue(40); // beyond the range: shown full, remembered as set
    EXPECT_EQ(form.Bar1->value(), 31);
    EXPECT_EQ(form.value(), 40);
}

// A list's values are read to 0.1 mm, a near-half taken as the exact half
// and rounded to even (worked by hand: 778.45 is held above the half,
// 1232.55 below it), whether typed into the cell or written as a number.
TEST_F(KerfwiseComponent, ListValuesAreReadToTenthsWithNearHalvesRoundedToEven)
{
    fill(1, 1, {6000.05, 1});
    fill(2, 1, {1232.55, 2});
    fill(3, 1, {QStringLiteral("778.45"), 3});
    fill(4, 1, {778.45, 4.05});
    fill(5, 1, {778.46, 0.05});
    // The expected rows come back bottom-up, from row 5 to row 1. The quantity column is rounded
    // like the lengths, so 4.05 becomes 4.0 and 0.05 becomes 0.0.
    const PieceRows read = readPieceRows(sheet->range(QStringLiteral("A1:B5")), 2);
    ASSERT_TRUE(read.error.isEmpty());
    const std::vector<std::vector<double>> expected = {
        {778.5, 0.0}, {778.4, 4.0}, {778.4, 3.0}, {1232.6, 2.0}, {6000.0, 1.0}};
    EXPECT_EQ(read.rows, expected);
}

TEST_F(KerfwiseComponent, BarDialogRunWritesPlanTotalsAndStartsBarprint)
{
    fill(1, 1, {2350, 4});
    fill(2, 1, {1480, 8});
    fill(3, 1, {860.25, 6});
    sheet->range(QStringLiteral("A1:B3")).select();
    set("Option1", "lccd", "6000");
    set("Option1", "lcjf", "5");
    set("Option1", "auto", "0");
    set("Option1", "lcYh3", "True");
    set("Option1", "lcYh4", "0");
    // The kerf typed into the dialog replaces the preset lcjf of 5; it is saved back as "4", which
    // is checked at the end. Text1 is not set, so the stock length stays at the preset 6000.
    scripted.ui.formSet("xcForm", "Text2", "4");
    scripted.ui.formSet("xcForm", "Bar1", "200");
    // Clicks are queued before the call and played when the dialog shows, so they must be set up
    // first.
    scripted.ui.formClick("xcForm", "Command1");
    call("xcyh", {});

    // With lcYh3 true and lcYh4 0, only Barprint starts, it is given the path of this process's
    // own report, and a two-second wait follows.
    EXPECT_EQ(scripted.ui.transcript(),
              QStringList({"dialog xcForm shown", "window barForm shown",
                           "start " + pt + "/Barprint " + own("temp.xxt"), "wait 2", "dialog xcForm closed"}));
    // Read from the bottom up, rounded to one decimal (860.25 to the even 860.2).
    const BarPieceList pieces{{860.2, 6}, {1480, 8}, {2350, 4}};
    // 18 is the total quantity, 6 + 8 + 4; the kerf of 4 and slider value of 200 match what was
    // typed in the dialog.
    const BarRunResult best = RunBarSliderMode(pieces, 18, 6000, 4, 200);
    EXPECT_EQ(file(QStringLiteral("temp.xxt")), lines(BarPlanReportLines(pieces, best.plan, 4, 6000, QString())));
    // The last plan also under its shared name, for the programs started without a path.
    EXPECT_EQ(shared(QStringLiteral("temp.xxt")), file(QStringLiteral("temp.xxt")));
    const BarPlanTotals t = BarPlanSums(best.plan, 4, 6000);
    // The totals land one row below the three-row list, in columns D, E and F: stock length, bar
    // count and ratio.
    EXPECT_EQ(cell("D4").toDouble(), 6000);
    EXPECT_EQ(cell("E4").toDouble(), double(t.bars));
    EXPECT_DOUBLE_EQ(cell("F4").toDouble(), t.ratio);
    EXPECT_EQ(setting("Option1", "lcjf"), QStringLiteral("4"));
    EXPECT_EQ(setting("Option1", "auto"), QStringLiteral("0"));
}

TEST_F(KerfwiseComponent, ABarRunWhoseSettingsCannotBeWrittenStopsAndKeepsTheSettingsFile)
{
    fill(1, 1, {2350, 4});
    sheet->range(QStringLiteral("A1:B1")).select();
    const QByteArray before = [&] {
        QFile f(ini());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // The child run caps file size at half this size, so the settings rewrite cannot complete.
    ASSERT_GT(before.size(), 1000);
    scripted.ui.formSet("xcForm", "Text1", "6500");
    scripted.ui.formClick("xcForm", "Command1");
    // Files may not grow past half the settings file: its rewrite fails as on a full disk.
    const fx::shelltest::ChildRun r = fx::shelltest::runWithFileSizeLimit(before.size() / 2, [&] {
        QString thrown;
        try {
            call("xcyh", {});
        } catch (const fx::VbError &e) {
            thrown = QStringLiteral("error %1: %2").arg(e.number()).arg(e.description());
        }
        return (scripted.ui.transcript() + QStringList{thrown}).join('\n');
    });
    ASSERT_EQ(r.status, 0);
    const QString why = QStringLiteral("设置没有保存。无法写入文件“%1”：文件超过了系统允许的大小（磁盘已满或达到了文件大小的限制）。原来的文件保持不变。")
                            .arg(ini());
    EXPECT_TRUE(r.text.contains(why)) << r.text.toStdString();
    // No program was started after the failed save.
    EXPECT_FALSE(r.text.contains("start ")) << r.text.toStdString();
    QFile f(ini());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The original bytes survive the failed rewrite unchanged.
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFile::exists(pt + QStringLiteral("/temp/temp.xxt")));
}

TEST_F(KerfwiseComponent, BarDialogRefusesPiecesItCannotCutAndStaysOpen)
{
    // The range rules shown in these messages: stock must be above 0 and at most 100000, and kerf
    // must be from 0 to 100.
    const QString kBadStock = QStringLiteral("msgbox 系统提示 | 原料长必须是大于0且不大于100000的数字!请重新输入! -> OK");
    const QString kBadKerf = QStringLiteral("msgbox 系统提示 | 锯缝必须是0到100之间的数字!请重新输入! -> OK");
    struct Case {
        const char *name;
        QVariantList row;
        const char *text1, *text2;
        QString message;
    };
    const Case cases[] = {
        {"longer than stock", {6001, 1}, "6000", "5", kLonger},
        {"not a number", {"abc", 1}, "6000", "5", "msgbox 系统提示 | " + kMsgNotNumber + " -> OK"},
        {"zero length", {0, 3}, "6000", "5", "msgbox 系统提示 | " + kMsgBadLength + " -> OK"},
        {"no quantity", {1000, 0}, "6000", "5", "msgbox 系统提示 | " + kMsgNoPieces + " -> OK"},
        {"fractional quantity", {1000, 1.5}, "6000", "5", "msgbox 系统提示 | " + kMsgBadQuantity + " -> OK"},
        {"stock not a number", {1000, 2}, "6米", "5", kBadStock},
        {"stock no shop has", {1000, 2}, "1e20", "5", kBadStock},
        {"stock just beyond the limit", {1000, 2}, "100000.5", "5", kBadStock},
        {"kerf not a number", {1000, 2}, "6000", "x", kBadKerf},
        {"negative kerf", {1000, 2}, "6000", "-1", kBadKerf},
        {"kerf no saw has", {1000, 2}, "6000", "150", kBadKerf},
    };
    // Each case ends in one message box between the dialog's opening and closing, with no report
    // written. Check1 of 0 selects the slider mode rather than the reverse mode.
    for (const Case &c : cases) {
        scripted.ui.clearTranscript();
        QFile::remove(pt + QStringLiteral("/temp/temp.xxt"));
        fill(1, 1, c.row);
        sheet->range(QStringLiteral("A1:B1")).select();
        scripted.ui.formSet("xcForm", "Check1", "0");
        scripted.ui.formSet("xcForm", "Text1", QString::fromUtf8(c.text1));
        scripted.ui.formSet("xcForm", "Text2", QLatin1String(c.text2));
        scripted.ui.formClick("xcForm", "Command1");
        call("xcyh", {});
        EXPECT_EQ(scripted.ui.transcript(), QStringList({"dialog xcForm shown", c.message, "dialog xcForm closed"}))
            << c.name;
        EXPECT_FALSE(QFile::exists(pt + QStringLiteral("/temp/temp.xxt"))) << c.name;
        // The typed stock text is stored even when it is refused, "6米" included, because the
        // settings are saved before the checks run.
        EXPECT_EQ(setting("Option1", "lccd"), QString::fromUtf8(c.text1)) << c.name; // saved before the checks
    }
    // A piece exactly as long as the stock passes.
    scripted.ui.clearTranscript();
    fill(1, 1, {6000, 1});
    scripted.ui.formSet("xcForm", "Text1", "6000");
    scripted.ui.formSet("xcForm", "Text2", "5");
    scripted.ui.formClick("xcForm", "Command1");
    call("xcyh", {});
    // With stock 6000 and kerf 5, a 6000 piece fills one bar with a remainder of 0, so no kerf is
    // charged after the last cut.
    EXPECT_TRUE(file(QStringLiteral("temp.xxt")).contains(QStringLiteral("1#方式    6000×1   余0  需1支")));
}

TEST_F(KerfwiseComponent, BarDialogShowsTheListBottomUpAndTheMaterialName)
{
    fill(4, 3, {2000, 2});
    fill(5, 3, {1500, 3});
    // The material name comes from column B, in the row below the C4:D5 selection: one column left
    // of the list and one row under it.
    sheet->cells(6, 2).setValue(QStringLiteral("断桥60框"));
    sheet->range(QStringLiteral("C4:D5")).select();
    set("Option1", "lcYh3", "0");
    set("Option1", "lcYh4", "1");
    {
        // The forms read the application object and install path from these kept arguments, so
        // they must be set before a form is built directly.
        keepCallArguments(QVariant::fromValue<QObject *>(&app), pt);
        BarForm form;
        EXPECT_EQ(form.Text6->text(), QStringLiteral("断桥60框"));
        // Row 0 holds the headers. Row 1 is the bottom list row (1500, numbered 1), row 2 holds
        // the 2000 row with quantity 2, and there is no third row.
        EXPECT_EQ(form.Flex1->item(0, 1)->text(), QStringLiteral("长度"));
        EXPECT_EQ(form.Flex1->item(1, 0)->text(), QStringLiteral("1"));
        EXPECT_EQ(form.Flex1->item(1, 1)->text(), QStringLiteral("1500"));
        EXPECT_EQ(form.Flex1->item(2, 2)->text(), QStringLiteral("2"));
        EXPECT_EQ(form.Flex1->item(3, 1), nullptr);
        sheet->range(QStringLiteral("A4:B5")).select();
        // A selection starting in column A has no column to its left, so the name box stays empty.
        BarForm inColumnA;
        EXPECT_TRUE(inColumnA.Text6->text().isEmpty());
        sheet->range(QStringLiteral("C4:D5")).select();
    }
    scripted.ui.formSet("xcForm", "Text1", "6000");
    scripted.ui.formClick("xcForm", "Command1");
    call("xcyh", {});
    // Only Bardoc, hidden, then the five-second wait.
    EXPECT_EQ(scripted.ui.transcript(), QStringList({"dialog xcForm shown", "window barForm shown",
                                                     "start " + pt + "/Bardoc", "wait 5", "dialog xcForm closed"}));
    const QString report = file(QStringLiteral("temp.xxt"));
    EXPECT_TRUE(report.contains(QStringLiteral("材料代号:断桥60框        材料数量:5支")));
    EXPECT_TRUE(report.contains(QStringLiteral("\r\n  1500×3    2000×2\r\n")));
    // Totals one row below the list, three to five columns right of its first column.
    EXPECT_EQ(sheet->cells(6, 6).value().toDouble(), 6000);
}

TEST_F(KerfwiseComponent, ReverseFixedLengthPicksTheBestCandidateAndNeverDropsPieces)
{
    // The 6200 piece is longer than the lower candidate 6000, so the search must pick a longer
    // stock length.
    fill(1, 1, {6200, 1});
    fill(2, 1, {1500, 3});
    sheet->range(QStringLiteral("A1:B2")).select();
    set("Option1", "lcYh3", "0");
    scripted.ui.formSet("xcForm", "Text1", "7000");
    // Check1 set to 1 selects the reverse mode over lengths Text3 to Text4 in steps of Text5; it
    // is saved as auto 1 and step 100.
    scripted.ui.formSet("xcForm", "Check1", "1");
    scripted.ui.formSet("xcForm", "Text3", "6000");
    scripted.ui.formSet("xcForm", "Text4", "6500");
    scripted.ui.formSet("xcForm", "Text5", "100");
    scripted.ui.formClick("xcForm", "Command1");
    call("xcyh", {});
    EXPECT_EQ(setting("Option1", "auto"), QStringLiteral("1"));
    EXPECT_EQ(setting("Option1", "step"), QStringLiteral("100"));
    const BarPieceList pieces{{1500, 3}, {6200, 1}};
    // 4 is the total quantity, 3 + 1, with candidates from 6000 to 6500 in steps of 100.
    const BarReverseResult best = RunBarReverseMode(pieces, 4, 6000, 6500, 100, 5);
    ASSERT_TRUE(best.found);
    EXPECT_EQ(file(QStringLiteral("temp.xxt")),
              lines(BarPlanReportLines(pieces, best.plan, 5, best.stockLength, QString())));
    EXPECT_EQ(cell("D3").toDouble(), best.stockLength);
    // The chosen length is at least the longest piece, so the 6200 piece is kept.
    EXPECT_GE(best.stockLength, 6200);

    // A range without any candidate as long as the longest piece, and a step of 0.
    for (const char *step : {"100", "0"}) {
        scripted.ui.clearTranscript();
        // Step 100 runs with an upper bound of 6100, below the 6200 piece, so no candidate fits;
        // step 0 runs with the 6500 bound. Each is refused with one message.
        scripted.ui.formSet("xcForm", "Text4", step[0] == '0' ? "6500" : "6100");
        scripted.ui.formSet("xcForm", "Text5", QLatin1String(step));
        scripted.ui.formClick("xcForm", "Command1");
        call("xcyh", {});
        ASSERT_EQ(scripted.ui.transcript().size(), 3);
        EXPECT_TRUE(scripted.ui.transcript()[1].startsWith(QStringLiteral("msgbox 系统提示 | "))) << step;
    }
}

TEST_F(KerfwiseComponent, BarMethodWithoutDialog)
{
    fill(1, 1, {2000, 3});
    fill(2, 1, {1000, 2});
    sheet->range(QStringLiteral("A1:C2")).select();
    set("Option1", "lcYh3", "1");
    set("Option1", "lcYh4", "1");
    // A three-column selection is refused before anything runs, with only a message box.
    call("xcyh1", {5000.0, 3.0, QStringLiteral("LC-01")});
    EXPECT_EQ(scripted.ui.transcript(),
              QStringList({QStringLiteral("msgbox 系统提法 | 所选的数据区域不等于2列,请重试! -> OK")}));

    scripted.ui.clearTranscript();
    sheet->range(QStringLiteral("A1:B2")).select();
    call("xcyh1", {5000.0, 3.0, QStringLiteral("LC-01")});
    // With both lcYh3 and lcYh4 at 1, Barprint starts with a two-second wait and then Bardoc with
    // a five-second wait. There are no dialog lines, since xcyh1 shows none.
    EXPECT_EQ(scripted.ui.transcript(),
              QStringList({"window barForm shown", "start " + pt + "/Barprint " + own("temp.xxt"), "wait 2",
                           "start " + pt + "/Bardoc", "wait 5"}));
    const BarPieceList pieces{{1000, 2}, {2000, 3}};
    // 5 is the total quantity, 2 + 3.
    SortedBarList sorted = SortBarTypes(pieces, 5000, 5);
    const BarPatternList plan = SearchBarPatterns(sorted.pieces, 5000, 3, 10, sorted.threshold);
    EXPECT_EQ(file(QStringLiteral("temp.xxt")), lines(BarPlanReportLines(pieces, plan, 3, 5000, "LC-01")));
    // The totals go in row 3, one below the two-row selection.
    EXPECT_EQ(cell("D3").toDouble(), 5000);
    EXPECT_EQ(cell("E3").toDouble(), double(BarPlanSums(plan, 3, 5000).bars));

    scripted.ui.clearTranscript();
    // A 1500 stock is shorter than the 2000 piece.
    call("xcyh1", {1500.0, 3.0, QStringLiteral("LC-01")});
    EXPECT_EQ(scripted.ui.transcript(), QStringList({kLonger}));

    // A stock length or kerf no shop has (saved by the bar dialog as typed).
    for (const auto &[stock, kerf] : {std::pair{1e20, 3.0}, {0.0, 3.0}, {6000.0, 101.0}}) {
        scripted.ui.clearTranscript();
        call("xcyh1", {stock, kerf, QStringLiteral("LC-01")});
        EXPECT_EQ(scripted.ui.transcript(),
                  QStringList({QStringLiteral(
                      "msgbox 系统提示 | 原料长必须大于0且不大于100000,锯缝必须在0到100之间! -> OK")}))
            << stock << " " << kerf;
    }
}

// xcyh1 skips a blank row as the dialog does and writes its totals below
// the selection; where neither the exact count nor the tree fits its bounds
// (199 lengths of 30-228 mm, kerf 2.3333) the plan is counted on rounded
// values, and the report says so.
TEST_F(KerfwiseComponent, BarMethodWithoutDialogSkipsBlankRowsAndTellsARoundedSearch)
{
    BarPieceList pieces; // as read: bottom up, the blank row 100 left out
    for (int i = 0; i < 199; ++i) {
        // Rows 1 to 99 take i from 0 to 98. From i = 99 on, the row is i + 2, so row 100 stays
        // blank and the last piece lands in row 200.
        const int row = i < 99 ? i + 1 : i + 2;
        fill(row, 1, {30.0 + i, 1.0 + i % 4});
        // Inserted at the front because the component reads the list bottom-up.
        pieces.insert(pieces.begin(), {30.0 + i, 1.0 + i % 4});
    }
    sheet->range(QStringLiteral("A1:B200")).select();
    set("Option1", "lcYh3", "0");
    set("Option1", "lcYh4", "0");
    call("xcyh1", {6000.0, 2.3333, QStringLiteral("LC-02")});
    // With both lcYh flags at 0, no program is started; only the progress window appears.
    EXPECT_EQ(scripted.ui.transcript(), QStringList({"window barForm shown"}));

    double total = 0;
    for (const BarPiece &p : pieces)
        total += p.quantity;
    // Quantities cycle 1 to 4. Forty-nine full cycles give 490, and i = 196 to 198 add 1 + 2 + 3,
    // so the total is 496.
    SortedBarList sorted = SortBarTypes(pieces, 6000, qint32(total));
    BarSearch search;
    BarPatternList plan;
    std::vector<BarRunRecord> runs;
    ASSERT_TRUE(RecordedBarSearch(search, sorted.pieces, 6000, 2.3333, 10, sorted.threshold, nullptr, plan, runs));
    // The search did not prove its plan exact, which is the case the report's note describes.
    ASSERT_FALSE(search.proven());
    const QStringList notes = BarRunNotes(runs, BarRunKind::Single);
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_TRUE(notes.first().startsWith(QStringLiteral("本次优化:精确搜索计算量过大,已按")));
    EXPECT_EQ(file(QStringLiteral("temp.xxt")), lines(BarPlanReportLines(pieces, plan, 2.3333, 6000, "LC-02", notes)));
    // Row 201 is one below the 200-row selection, blank row included.
    EXPECT_EQ(cell("D201").toDouble(), 6000);
    EXPECT_EQ(cell("E201").toDouble(), double(BarPlanSums(plan, 2.3333, 6000).bars));
    // Every one of the 496 pieces is placed in the plan.
    EXPECT_EQ(BarPlanSums(plan, 2.3333, 6000).pieces, qint64(total));
}

TEST_F(KerfwiseComponent, BadTruthSettingNamesTheFileSectionAndKey)
{
    fill(1, 1, {2000, 3});
    sheet->range(QStringLiteral("A1:B1")).select();
    const struct {
        const char *value;
    } cases[] = {{"yes"}, {""}, {"1,5x"}};
    // Each unreadable truth value for lcYh3 must throw error 13, naming the settings file in
    // native separators along with the section and key.
    for (const auto &c : cases) {
        set("Option1", "lcYh3", QString::fromUtf8(c.value));
        try {
            call("xcyh1", {5000.0, 3.0, QStringLiteral("LC-01")});
            ADD_FAILURE() << c.value;
        } catch (const fx::VbError &e) {
            EXPECT_EQ(e.number(), 13) << c.value;
            EXPECT_TRUE(e.description().contains(QDir::toNativeSeparators(ini()))) << qPrintable(e.description());
            EXPECT_TRUE(e.description().contains(QStringLiteral("[Option1] 的 lcYh3"))) << qPrintable(e.description());
        }
    }
    // The sheet dialog's direction box reads blYh5 as it loads.
    set("Option2", "blYh5", "maybe");
    // The sheet dialog throws as it loads, before any form input is used.
    EXPECT_THROW(call("bcyh", {}), fx::VbError);

    // Without the settings file the message says the file is missing.
    ASSERT_TRUE(QFile::remove(ini()));
    try {
        call("xcyh1", {5000.0, 3.0, QStringLiteral("LC-01")});
        ADD_FAILURE();
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 13);
        EXPECT_EQ(e.description(), QStringLiteral("找不到设置文件“%1”，读不到 [Option1] 的 lcYh3")
                                       .arg(QDir::toNativeSeparators(ini())));
    }
}

TEST_F(KerfwiseComponent, APlanFileOnAFullDiskSaysWhichFileAndWhy)
{
    fill(1, 1, {2000, 3});
    fill(2, 1, {1000, 2});
    sheet->range(QStringLiteral("A1:B2")).select();
    set("Option1", "lcYh3", "1");
    set("Option1", "lcYh4", "1");
    // The forked run keeps this process's own scratch folder.
    const QString ownPlan = QDir::toNativeSeparators(own(QStringLiteral("temp.xxt")));
    // A 16-byte limit stops the report from being written at all.
    const fx::shelltest::ChildRun r = fx::shelltest::runWithFileSizeLimit(16, [&] {
        call("xcyh1", {5000.0, 3.0, QStringLiteral("LC-01")});
        return scripted.ui.transcript().join('\n');
    });
    ASSERT_EQ(r.status, 0);
    const QString plan = QDir::toNativeSeparators(pt + QStringLiteral("/temp/temp.xxt"));
    EXPECT_EQ(r.text, QStringLiteral("window barForm shown\nmsgbox 系统提示 | 无法写入优化结果文件:%1\\n无法写入文件“%2”："
                                     "文件超过了系统允许的大小（磁盘已满或达到了文件大小的限制）。文件没有写成。 -> OK")
                          .arg(plan, ownPlan));
    // Neither the shared report nor this process's own copy is left behind after the failed write.
    EXPECT_FALSE(QFile::exists(plan));
    EXPECT_FALSE(QFile::exists(ownPlan));
}

// The sheet dialog's name box reads the stored name from its first
// character ("5mm磨砂玻璃" showed as "mm磨砂玻璃"), whole.
TEST_F(KerfwiseComponent, TheSheetDialogShowsTheWholeSheetName)
{
    fill(1, 1, {600, 400, 14});
    sheet->range(QStringLiteral("A1:C1")).select();
    set("Option2", "blmc", "5mm磨砂玻璃");
    keepCallArguments(QVariant::fromValue<QObject *>(&app), pt);
    SheetForm form;
    form.show();
    QApplication::processEvents();
    // Saved only for viewing; nothing asserts on the image.
    form.grab().save(QStringLiteral(FX_TEST_TMP "/kerfwise_sheet_dialog.png"));
    QLineEdit *name = form.Text1;
    EXPECT_EQ(name->text(), QStringLiteral("5mm磨砂玻璃"));
    // Cursor position 0 keeps the start of the name in view.
    EXPECT_EQ(name->cursorPosition(), 0);
    // The text's room: the box less its frame and the line edit's own margins.
    const int room = name->contentsRect().width() - 2 * 2 - name->textMargins().left() - name->textMargins().right();
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), room);
    EXPECT_LE(name->geometry().right(), form.width());
}

// The bar dialog's 材料名 box is narrow: a name longer than it shows from its
// first character, as the sheet dialog's does (it showed the name's end).
TEST_F(KerfwiseComponent, TheBarDialogShowsALongMaterialNameFromItsStart)
{
    const QString name = QStringLiteral("断桥隔热平开窗外框料 6063-T5 LC-01");
    fill(1, 3, {2000, 3});
    sheet->cells(2, 2).setValue(name);
    sheet->range(QStringLiteral("C1:D1")).select();
    keepCallArguments(QVariant::fromValue<QObject *>(&app), pt);
    BarForm form;
    form.show();
    QApplication::processEvents();
    form.grab().save(QStringLiteral(FX_TEST_TMP "/kerfwise_bar_dialog.png"));
    QLineEdit *box = form.Text6;
    ASSERT_EQ(box->text(), name);
    // The name must be wider than the box, or the left-edge check below would pass trivially.
    ASSERT_GT(box->fontMetrics().horizontalAdvance(name), box->width());
    // The character at the box's left edge is the name's first.
    EXPECT_EQ(box->cursorPositionAt(QPoint(box->contentsRect().left() + 4, box->height() / 2)), 0);
}

TEST_F(KerfwiseComponent, SheetDialogRunWritesPlanStartsProgramsAndTotals)
{
    // Two filled rows and two blank rows left by merging below them.
    fill(1, 1, {600, 400, 14});
    // Read to tenths, 1200.04 becomes 1200, as the expected pieces show.
    fill(2, 1, {1200.04, 500, 3});
    sheet->range(QStringLiteral("A1:C4")).select();
    set("Option2", "blmc", "5mm白玻");
    set("Option2", "blh", "2440");
    set("Option2", "blw", "1220");
    set("Option2", "blf", "5");
    set("Option2", "blYh5", "1");
    set("Option2", "blYh3", "1");
    set("Option2", "blYh4", "1");
    scripted.ui.formSet("xsForm", "Bar1", "100");
    scripted.ui.formClick("xsForm", "Command1");
    call("bcyh", {});
    // Both sheet programs start without waits, unlike in the bar runs.
    EXPECT_EQ(scripted.ui.transcript(),
              QStringList({"dialog xsForm shown", "window barForm shown",
                           "start " + pt + "/Plateprint " + own("temp1.bxt"), "start " + pt + "/Platedoc",
                           "dialog xsForm closed"}));
    EXPECT_EQ(setting("Option2", "blYh5"), QStringLiteral("1")); // the box stayed unchecked

    const SheetPieceList pieces{{1200, 500, 3}, {600, 400, 14}};
    // 17 is the total quantity, 3 + 14.
    SheetPieceList sorted = SortSheetTypes(pieces, 2440, 1220, 17);
    // Keeps the sorted list as it was before the search is handed sorted, since the report is
    // built from that list.
    const SheetPieceList report = sorted;
    SheetPatternList plan;
    double ratioSum = 0;
    qint32 sheets = 0;
    // ratioSum divided by sheets is the mean ratio that the report and cell E2 show.
    SearchSheetPatterns(sorted, plan, 2440, 1220, 5, false, 0.95, 10, ratioSum, sheets);
    EXPECT_EQ(file(QStringLiteral("temp1.bxt")),
              lines(SheetPlanReportLines("5mm白玻", "2440", "1220", report, plan, 5, 17, ratioSum / sheets, sheets)));
    EXPECT_EQ(shared(QStringLiteral("temp1.bxt")), file(QStringLiteral("temp1.bxt")));
    // Totals beside the last filled row.
    EXPECT_EQ(cell("D2").toDouble(), double(sheets));
    EXPECT_DOUBLE_EQ(cell("E2").toDouble(), ratioSum / sheets);
    // The two blank selected rows get no totals.
    EXPECT_FALSE(cell("D4").isValid());
}

// A bar run in which a search outgrows its limit: the tree is forced and
// capped so that the limit-0 run of the slider's "优化率" end fails.
TEST_F(KerfwiseComponent, BarRunTooLargeKeepsTheOtherRunsOrTheDialog)
{
    // Its destructor puts the shared module state back to its defaults when the test leaves scope,
    // even after a failed ASSERT, so the forced tree method and node caps cannot leak into later
    // tests.
    struct Restore {
        ~Restore()
        {
            moduleState().barNodeLimit = TreeBarSearch::kDefaultMaxNodes;
            moduleState().barMethod = BarSearch::Method::Auto;
        }
    } restore;
    BarPieceList pieces; // as read: bottom up
    for (int i = 0; i < 40; ++i) {
        // Lengths run from 150 to 600 (i = 1 gives 187), and quantities cycle 1 to 4.
        const double length = 150 + (37 * i) % 451, quantity = 1 + i % 4;
        // Row 40 - i places piece i so that pushing in order matches the bottom-up read.
        fill(40 - i, 1, {length, quantity});
        pieces.push_back({length, quantity});
    }
    sheet->range(QStringLiteral("A1:B40")).select();
    set("Option1", "lcYh3", "0");
    set("Option1", "lcYh4", "0");
    moduleState().barMethod = BarSearch::Method::Tree;

    // One run of four fails: the best of the others is written, and the
    // dropped run is told, in a message and under the report's patterns.
    moduleState().barNodeLimit = 100000;
    scripted.ui.formSet("xcForm", "Check1", "0");
    scripted.ui.formSet("xcForm", "Text1", "6000");
    scripted.ui.formSet("xcForm", "Text2", "2.5");
    scripted.ui.formSet("xcForm", "Bar1", "200");
    scripted.ui.formClick("xcForm", "Command1");
    call("xcyh", {});
    const QString dropped = QStringLiteral("第1次优化(余料限度0):计算量过大,已放弃,方案取自其余各次优化。");
    EXPECT_EQ(scripted.ui.transcript(), QStringList({"dialog xcForm shown", "window barForm shown",
                                                     "msgbox 系统提示 | " + dropped + " -> OK", "dialog xcForm closed"}));
    // The direct run uses the same cap and method, so its plan and the one failed run match the
    // component's.
    BarSearch capped(100000, BarSearch::Method::Tree);
    const BarRunResult best = RunBarSliderMode(pieces, 100, 6000, 2.5, 200, nullptr, &capped);
    ASSERT_EQ(best.failedRuns, 1);
    EXPECT_EQ(file(QStringLiteral("temp.xxt")),
              lines(BarPlanReportLines(pieces, best.plan, 2.5, 6000, QString(), {dropped})));
    EXPECT_EQ(cell("E41").toDouble(), double(BarPlanSums(best.plan, 2.5, 6000).bars));

    // Every run fails: a message, nothing written, and the dialog comes back.
    // Moving the slider helps only when it is not at the "速度" end already.
    const QString advice = QStringLiteral("优化计算量过大,无法完成!请把滑块向“速度”一端移动,或分批优化!");
    const QString plain = QStringLiteral("优化计算量过大,无法完成!请分批优化!");
    struct Case {
        const char *name;
        const char *reverse, *slider;
        QString message;
    };
    // The advice to move the slider appears only in slider mode at a value above 0. At the speed
    // end, and in reverse mode, the plain message is shown instead.
    const Case cases[] = {{"slider 200", "0", "200", advice},
                          {"slider 1", "0", "1", advice},
                          {"speed end", "0", "0", plain},
                          {"reverse", "1", "100", plain}};
    // A cap of 0 makes every run fail.
    moduleState().barNodeLimit = 0;
    for (const Case &c : cases) {
        scripted.ui.clearTranscript();
        QFile::remove(pt + QStringLiteral("/temp/temp.xxt"));
        // Clearing E41 makes the later isValid check show that nothing new was written.
        sheet->range(QStringLiteral("E41")).setValue(QVariant());
        scripted.ui.formSet("xcForm", "Check1", QLatin1String(c.reverse));
        scripted.ui.formSet("xcForm", "Text3", "5800");
        scripted.ui.formSet("xcForm", "Text4", "6200");
        scripted.ui.formSet("xcForm", "Text5", "100");
        scripted.ui.formSet("xcForm", "Bar1", QLatin1String(c.slider));
        scripted.ui.formClick("xcForm", "Command1");
        call("xcyh", {});
        // After the message the dialog is shown again and then closed, because no click was queued
        // for its second showing.
        EXPECT_EQ(scripted.ui.transcript(),
                  QStringList({"dialog xcForm shown", "window barForm shown", "msgbox 系统提示 | " + c.message + " -> OK",
                               "dialog xcForm closed", "dialog xcForm shown", "dialog xcForm closed"}))
            << c.name;
        EXPECT_FALSE(QFile::exists(pt + QStringLiteral("/temp/temp.xxt"))) << c.name;
        EXPECT_FALSE(cell("E41").isValid()) << c.name;
    }
    // Without a dialog there is no slider to move.
    scripted.ui.clearTranscript();
    call("xcyh1", {6000.0, 2.5, QStringLiteral("LC-01")});
    EXPECT_EQ(scripted.ui.transcript(),
              QStringList({"window barForm shown", "msgbox 系统提示 | " + plain + " -> OK"}));
    EXPECT_FALSE(QFile::exists(pt + QStringLiteral("/temp/temp.xxt")));
}

TEST_F(KerfwiseComponent, SheetRunCancelledLeavesNoReportAndTheSheetAsItWas)
{
    ProgressForm plain(10);
    // Only a progress window built with the second argument true has a cancel button.
    EXPECT_EQ(plain.Command1, nullptr); // the bar runs' window is the bar alone
    ProgressForm cancellable(10, true);
    ASSERT_NE(cancellable.Command1, nullptr);
    EXPECT_EQ(cancellable.Command1->text(), QStringLiteral("取消"));

    fill(1, 1, {80, 60, 3000});
    fill(2, 1, {33, 27, 3000});
    sheet->range(QStringLiteral("A1:C2")).select();
    set("Option2", "blh", "2440");
    set("Option2", "blw", "1220");
    set("Option2", "blf", "5");
    set("Option2", "blYh3", "1");
    set("Option2", "blYh4", "1");
    scripted.ui.formSet("xsForm", "Bar1", "200");
    scripted.ui.formClick("xsForm", "Command1");
    // Queued for the progress window, this click cancels the sheet run. No message follows, and
    // the dialog comes back.
    scripted.ui.formClick("barForm", "Command1");
    call("bcyh", {});
    EXPECT_EQ(scripted.ui.transcript(), QStringList({"dialog xsForm shown", "window barForm shown",
                                                     "dialog xsForm closed", "dialog xsForm shown",
                                                     "dialog xsForm closed"}));
    EXPECT_FALSE(QFile::exists(pt + QStringLiteral("/temp/temp1.bxt")));
    // The totals cells stay empty after the cancel.
    EXPECT_FALSE(cell("D2").isValid());
    EXPECT_FALSE(cell("E2").isValid());
}

// A bar run cancelled in its progress window before any search ended: it
// says so, writes nothing, and the dialog comes back; without a dialog the
// method returns.
TEST_F(KerfwiseComponent, BarRunCancelledBeforeAPlanWritesNothing)
{
    for (int i = 0; i < 40; ++i)
        fill(40 - i, 1, {150.0 + (37 * i) % 451, 1.0 + i % 4});
    sheet->range(QStringLiteral("A1:B40")).select();
    set("Option1", "lcYh3", "1");
    const QString cancelled = QStringLiteral("msgbox 系统提示 | 优化已取消,没有得到方案! -> OK");
    // Cancelling gives the same message and outcome in slider mode (0) and in reverse mode (1).
    for (const char *reverse : {"0", "1"}) {
        scripted.ui.clearTranscript();
        scripted.ui.formSet("xcForm", "Check1", QLatin1String(reverse));
        scripted.ui.formSet("xcForm", "Text1", "6000");
        scripted.ui.formSet("xcForm", "Text2", "2.5");
        scripted.ui.formSet("xcForm", "Text3", "5800");
        scripted.ui.formSet("xcForm", "Text4", "6200");
        scripted.ui.formSet("xcForm", "Text5", "100");
        scripted.ui.formSet("xcForm", "Bar1", "200");
        scripted.ui.formClick("xcForm", "Command1");
        scripted.ui.formClick("barForm", "Command1");
        call("xcyh", {});
        EXPECT_EQ(scripted.ui.transcript(),
                  QStringList({"dialog xcForm shown", "window barForm shown", cancelled, "dialog xcForm closed",
                               "dialog xcForm shown", "dialog xcForm closed"}))
            << reverse;
        EXPECT_FALSE(QFile::exists(pt + QStringLiteral("/temp/temp.xxt"))) << reverse;
        EXPECT_FALSE(cell("E41").isValid()) << reverse;
    }
    scripted.ui.clearTranscript();
    scripted.ui.formClick("barForm", "Command1");
    // Without a dialog, xcyh1 shows the cancel message and returns, with nothing written.
    call("xcyh1", {6000.0, 2.5, QStringLiteral("LC-01")});
    EXPECT_EQ(scripted.ui.transcript(), QStringList({"window barForm shown", cancelled}));
    EXPECT_FALSE(QFile::exists(pt + QStringLiteral("/temp/temp.xxt")));
}

TEST_F(KerfwiseComponent, SheetDialogRefusesAPieceLargerThanTheSheetTurnedOrNot)
{
    fill(1, 1, {1000, 2000, 1});
    sheet->range(QStringLiteral("A1:C1")).select();
    set("Option2", "blh", "2440");
    set("Option2", "blw", "1220");
    // The piece is refused whichever way Check1 is set. Check1 is stored inverted in blYh5:
    // checked saves "0", unchecked saves "1".
    for (const char *turn : {"0", "1"}) {
        scripted.ui.clearTranscript();
        scripted.ui.formSet("xsForm", "Check1", QLatin1String(turn));
        scripted.ui.formSet("xsForm", "Text1", QStringLiteral("铝板"));
        scripted.ui.formClick("xsForm", "Command1");
        call("bcyh", {});
        EXPECT_EQ(scripted.ui.transcript(),
                  QStringList({"dialog xsForm shown", "msgbox 系统提示 | 优化板块中有比原板还大的板块! -> OK",
                               "dialog xsForm closed"}));
        // The typed name is saved even though the run is refused.
        EXPECT_EQ(setting("Option2", "blmc"), QStringLiteral("铝板"));
        EXPECT_EQ(setting("Option2", "blYh5"), QLatin1String(turn[0] == '1' ? "0" : "1"));
    }
    EXPECT_FALSE(QFile::exists(pt + QStringLiteral("/temp/temp1.bxt")));
}

TEST_F(KerfwiseComponent, SheetDialogRefusesSizesNoShopHas)
{
    fill(1, 1, {1000, 500, 1});
    sheet->range(QStringLiteral("A1:C1")).select();
    const QString badSheet = QStringLiteral("msgbox 系统提示 | 板材长和板材宽必须是大于0且不大于100000的数字!请重新输入! -> OK");
    const QString badKerf = QStringLiteral("msgbox 系统提示 | 锯口尺寸必须是0到100之间的数字!请重新输入! -> OK");
    const struct {
        const char *length, *width, *kerf;
        QString message;
    } cases[] = {
        {"1e20", "1220", "4", badSheet}, {"2440", "200000", "4", badSheet}, {"0", "1220", "4", badSheet},
        {"2440", "1220", "1000", badKerf}, {"2440", "1220", "-2", badKerf},
    };
    for (const auto &c : cases) {
        scripted.ui.clearTranscript();
        scripted.ui.formSet("xsForm", "Text2", QLatin1String(c.length));
        scripted.ui.formSet("xsForm", "Text3", QLatin1String(c.width));
        scripted.ui.formSet("xsForm", "Text4", QLatin1String(c.kerf));
        scripted.ui.formClick("xsForm", "Command1");
        call("bcyh", {});
        EXPECT_EQ(scripted.ui.transcript(), QStringList({"dialog xsForm shown", c.message, "dialog xsForm closed"}))
            << c.length << " " << c.width << " " << c.kerf;
    }
    EXPECT_FALSE(QFile::exists(pt + QStringLiteral("/temp/temp1.bxt")));
}
