// The bar and sheet commands run from the workbook shell's script on the
// sample job, with the add-in, the cutting optimiser and the settings of the
// assembled install folder.
#include "common/gbk.h"
#include "common/ini.h"
#include "common/scratch.h"
#include "host/testing/shell_run.h"
#include "host/testing/test_files.h"
#include "platform/ui/scripted_ui.h"
#include "printing/barprint/main_form.h"
#include "printing/common/plan_window.h"
#include "printing/common/tests/test_support.h"
#include "printing/plateprint/main_form.h"

#include <QAction>
#include <QDateTime>
#include <cmath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

class OptimiserShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder of each test's own: ctest runs the tests side by side.
        install = fx::shelltest::scratchFolder(
            QStringLiteral(FX_TEST_TMP "/optimiser-shell-")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        QDir().mkpath(install + "/temp");
        ASSERT_TRUE(QFile::copy(FX_INSTALL_DIR "/sysInfo.ini", install + "/sysInfo.ini"));
        QFile::setPermissions(install + "/sysInfo.ini", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void setSetting(const char *section, const char *key, const QString &value)
    {
        fx::WriteIni(install + "/sysInfo.ini", section, key, value);
    }
    // Runs the script on the sample job's first building; the transcript's lines.
    QStringList run(const QString &script)
    {
        const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
            install + "/script.txt",
            "open \"" + fx::shelltest::sampleJob() + "\"\nsheet \"1#楼\"\n" + script, install);
        EXPECT_EQ(r.status, 0); // ended normally, with status 0
        return r.lines;
    }
    QString install;
};

TEST_F(OptimiserShell, BarCommandOnAPagesProfilesKeepsTheirRowsAndKerfwiseWritesThePlan)
{
    // The lengths and counts of a page's profiles, names and codes left of
    // them: the optimiser's copy is sorted; no two profiles are merged, and
    // the sheet's rows stay as they were.
    setSetting("Option1", "lcYh2", "1");
    setSetting("Option1", "lcYh6", "0");
    const QStringList lines =
        run("select P3:Q8\nform xcForm click Command1\nmacro xcyh\nprint N3:U9\n");
    // The plan window is started with the shell's own report, in a folder of
    // its own in temp that no other program started from there writes.
    const QString prefix = "start " + install + "/Barprint ";
    const QString start = lines.value(4);
    ASSERT_TRUE(start.startsWith(prefix)) << lines.join('\n').toStdString();
    const QString own = start.mid(prefix.size());
    EXPECT_TRUE(fx::inScratchFolder(install + "/temp", own) && QFileInfo(own).dir() != QDir(install + "/temp")) << own.toStdString();
    EXPECT_EQ(QFileInfo(own).fileName(), "temp-1.xxt"); // the shell's first run
    const QStringList expected = {
        // The plan window starts once the command has asked what it had to ask.
        "dialog xcForm shown", "window barForm shown", "wait 2", "dialog xcForm closed", start,
        "上滑\tTL90-01\t1500\t24\t45°\t\t\t", "下滑\tTL90-02\t1500\t24\t45°\t\t\t",
        "边封\tTL90-03\t1500\t48\t45°\t\t\t", "光企\tTL90-04\t1440\t48\t90°\t\t\t",
        "勾企\tTL90-05\t1440\t48\t90°\t\t\t", "上方\tTL90-06\t710\t48\t90°\t\t\t",
        // The totals below the list, where they replace nothing.
        "下方\tTL90-07\t710\t48\t90°\t6000\t54\t0.979166667"};
    EXPECT_EQ(lines, expected);
    QString plan, shared;
    ASSERT_TRUE(fx::readGbkFile(own, plan));
    ASSERT_TRUE(fx::readGbkFile(install + "/temp/temp.xxt", shared));
    EXPECT_EQ(shared, plan);
    EXPECT_TRUE(plan.contains("1500×48    1500×24    1500×24    1440×48    1440×48    710×48")) << plan.toStdString();
    // Named after the profiles optimised, not the code of the row below them.
    EXPECT_TRUE(plan.contains("TL90-01、TL90-02、TL90-03、TL90-04、TL90-05、TL90-06")) << plan.toStdString();
    EXPECT_FALSE(plan.contains("TL90-07")) << plan.toStdString();
}

TEST_F(OptimiserShell, SheetCommandTurnsItsOwnCopyOfAPagesGlassAndAsksBeforeReplacingItsName)
{
    // H5:J5 is a page's glass (width, height, count), its name in K5: the
    // totals would go in K5:L5.
    setSetting("Option2", "blYh2", "1");
    setSetting("Option2", "blYh5", "0");
    setSetting("Option2", "blYh7", "0");
    setSetting("Option2", "blmc", "铝单板");
    const QStringList lines =
        run("select H5:J6\nanswer No\nform xsForm click Command1\nmacro bcyh\nprint H5:M5\n"
            "select H5:J6\nanswer Yes\nform xsForm click Command1\nmacro bcyh\nprint H5:M5\n");
    // Plateprint is started with the shell's own sheet plan, each run's its own.
    const QString prefix = "start " + install + "/Plateprint ";
    const QString start = lines.value(4);
    ASSERT_TRUE(start.startsWith(prefix)) << lines.join('\n').toStdString();
    const QString first = start.mid(prefix.size());
    EXPECT_TRUE(fx::inScratchFolder(install + "/temp", first) && QFileInfo(first).fileName() == "temp1-1.bxt") << first.toStdString();
    const QString own = QFileInfo(first).absolutePath() + "/temp1-2.bxt";
    const QString second = prefix + own;
    const QString question = "msgbox 系统提示 | 优化结果要写入单元格K5、L5,其中K5已有数值或公式。\\n"
                             "覆盖请选“是”,保留原内容(不写优化结果)请选“否”。 -> ";
    // The plan window starts after the question, so that it does not come
    // up in front of it.
    const QStringList expected = {"dialog xsForm shown", "window barForm shown", "dialog xsForm closed",
                                  question + "No", start, "688\t1330\t48\t5+9A+5中空玻璃\t\t",
                                  "dialog xsForm shown", "window barForm shown", "dialog xsForm closed",
                                  question + "Yes", second, "688\t1330\t48\t8\t0.77952648\t"};
    EXPECT_EQ(lines, expected);
    // The plan is named after the glass, and the setting keeps its own name.
    QString plan, shared;
    ASSERT_TRUE(fx::readGbkFile(own, plan));
    ASSERT_TRUE(fx::readGbkFile(install + "/temp/temp1.bxt", shared));
    EXPECT_EQ(shared, plan);
    EXPECT_TRUE(plan.contains("5+9A+5中空玻璃")) << plan.toStdString();
    EXPECT_FALSE(plan.contains("铝单板")) << plan.toStdString();
    EXPECT_EQ(fx::ReadIni(install + "/sysInfo.ini", "Option2", "blmc"), "铝单板");
}

TEST_F(OptimiserShell, BarCommandWritesTheOutsideOptimisersInputAndWaitsForNothing)
{
    const QString bladeon = install + "/Bladeon";
    QDir().mkpath(bladeon + "/cad_file");
    setSetting("Option", "Text3", bladeon);
    setSetting("Option1", "lcYh6", "1");
    setSetting("Option1", "lcYh2", "1");
    setSetting("Option1", "lcYh3", "1");
    // A result left from an earlier list is not taken for this one.
    fx::writeGbkFile(bladeon + "/cad_file/xresult.txt", "99,99.9\r\n");
    QFile old(bladeon + "/cad_file/xresult.txt");
    old.open(QIODevice::ReadWrite);
    old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    old.close();

    // The stale result's notice, then the question about the name's cell,
    // which holds the code of the row below the list.
    const QStringList lines = run("select P3:Q8\nform yhForm Text1 6063-1\nform yhForm click Command1\n"
                                  "answer OK\nanswer Yes\nmacro xcyh\nprint L9:W9\n");
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "dialog yhForm shown");
    EXPECT_TRUE(lines[1].startsWith("msgbox 系统提示 | Bladeon尚未给出本次数据的优化结果")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "msgbox 系统提示 | 优化结果要写入单元格O9、S9,其中O9已有数值或公式。\\n"
                        "覆盖请选“是”,保留原内容(不写优化结果)请选“否”。 -> Yes");
    EXPECT_EQ(lines[3], "dialog yhForm closed");
    // Name and stock length remembered in O9 and S9, beside the list; no result in T9:U9.
    EXPECT_EQ(lines[4], "\t\t下方\t6063-1\t710\t48\t90°\t6000\t\t\t\t");
    // The page's profiles each keep their own row: sorted, none merged.
    QStringList input;
    ASSERT_TRUE(fx::readGbkLines(bladeon + "/cad_file/xdata.txt", input));
    EXPECT_EQ(input, (QStringList{"6063-1", "6000.0", "5.0", " 6 ", "710.0", " 48 ", "1440.0", " 48 ", "1440.0", " 48 ",
                                  "1500.0", " 24 ", "1500.0", " 24 ", "1500.0", " 48 "}));
}

// A list written by another program with names and codes left of the sizes,
// sent to the outside optimiser with the merge on: saved and read back, the
// names still stand on their sizes, the optimiser's input is the merged copy
// (equal sizes fold only under equal names), and the result replaces the
// formula below the list only after a question.
TEST_F(OptimiserShell, OutsideOptimiserGetsAMergedCopyAndTheNamesStayOnTheirSizes)
{
    const QString bladeon = install + "/Bladeon";
    QDir().mkpath(bladeon + "/cad_file");
    setSetting("Option", "Text3", bladeon);
    setSetting("Option1", "lcYh6", "1");
    setSetting("Option1", "lcYh2", "1");
    for (const char *k : {"lcYh3", "lcYh4", "lcYh5"})
        setSetting("Option1", k, "0");
    // The optimiser's result, as if written after the list goes out.
    fx::writeGbkFile(bladeon + "/cad_file/xresult.txt", "3,88\r\n");
    QFile result(bladeon + "/cad_file/xresult.txt");
    ASSERT_TRUE(result.open(QIODevice::ReadWrite));
    ASSERT_TRUE(result.setFileTime(QDateTime::currentDateTime().addSecs(600), QFileDevice::FileModificationTime));
    result.close();

    const QString book = install + "/named-bars.xlsx";
    ASSERT_EQ(fx::shelltest::writeXlsxWithOpenpyxl(
                  book, "[(\"料单\", [[\"名称\", \"代号\", \"长度\", \"数量\"], [\"边框\", \"KC-01\", 1500, 2],"
                        " [\"中梃\", \"KC-02\", 1200, 3], [\"边框\", \"KC-01\", 1500, 4], [\"中梃\", \"KC-02\", 1500, 1],"
                        " [\"合计\", None, None, \"=SUM(D2:D5)\", None, None, \"=D6*2\"]])]")
                  .status,
              0);
    const QString command = "select C2:D5\nform yhForm Text1 6063\nform yhForm Text2 6000\nform yhForm Text3 3\n"
                            "form yhForm click Command1\n";
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + book + "\"\nsheet 料单\n" + command + "answer No\nmacro xcyh\nprint A6:H6\n" + command
            + "answer Yes\nmacro xcyh\nprint A6:H6\nsave\n",
        install);
    EXPECT_EQ(r.status, 0);
    const QString question = "msgbox 系统提示 | 优化结果要写入单元格F6、G6、H6,其中G6已有数值或公式。\\n"
                             "覆盖请选“是”,保留原内容(不写优化结果)请选“否”。 -> ";
    EXPECT_EQ(r.lines, (QStringList{"dialog yhForm shown", question + "No", "dialog yhForm closed",
                                    "合计\t\t\t10\t\t\t20\t", "dialog yhForm shown", question + "Yes",
                                    "dialog yhForm closed", "合计\t\t\t10\t\t6000\t3\t0.880"}));
    QStringList input;
    ASSERT_TRUE(fx::readGbkLines(bladeon + "/cad_file/xdata.txt", input));
    EXPECT_EQ(input, (QStringList{"6063", "6000.0", "3.0", " 3 ", "1200.0", " 3 ", "1500.0", " 6 ", "1500.0", " 1 "}));

    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(book);
    for (const char *cell : {"料单!A2\t'边框'", "料单!B2\t'KC-01'", "料单!C2\t1500", "料单!D2\t2",
                             "料单!A3\t'中梃'", "料单!B3\t'KC-02'", "料单!C3\t1200", "料单!D3\t3",
                             "料单!A4\t'边框'", "料单!B4\t'KC-01'", "料单!C4\t1500", "料单!D4\t4",
                             "料单!A5\t'中梃'", "料单!B5\t'KC-02'", "料单!C5\t1500", "料单!D5\t1",
                             "料单!D6\t'=SUM(D2:D5)'"})
        EXPECT_TRUE(cells.contains(QString::fromUtf8(cell))) << cell << "\n" << cells.join('\n').toStdString();
    double bars = 0, ratio = 0;
    for (const QString &c : cells) {
        if (c.startsWith("料单!G6\t"))
            bars = c.section('\t', 1).toDouble();
        if (c.startsWith("料单!H6\t"))
            ratio = c.section('\t', 1).toDouble();
    }
    EXPECT_EQ(bars, 3);
    EXPECT_DOUBLE_EQ(ratio, 0.88);
}

} // namespace

// Short pieces that rarely fill a bar exactly, at the slider's "优化率" end:
// a workbook written by another program, the bar command run from the
// shell, saved, and the totals read back. The search at waste limit 0 gives
// a plan instead of stopping as too large.
TEST_F(OptimiserShell, BarCommandPlansShortPiecesAtTheRatioEnd)
{
    const QString book = install + "/short-pieces.xlsx";
    QString rows;
    for (int i = 0; i < 40; ++i)
        rows += QStringLiteral("[%1, %2],").arg(150 + (37 * i) % 451).arg(1 + i % 4);
    ASSERT_EQ(fx::shelltest::writeXlsxWithOpenpyxl(book, "[(\"料单\", [" + rows + "])]").status, 0);
    setSetting("Option1", "lcYh2", "0");
    setSetting("Option1", "lcYh3", "0");
    setSetting("Option1", "lcYh4", "0");
    setSetting("Option1", "lcYh6", "0");
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + book + "\"\nsheet 料单\nselect A1:B40\nform xcForm Check1 0\nform xcForm Text1 6000\n"
        "form xcForm Text2 2.5\nform xcForm Bar1 200\nform xcForm click Command1\nmacro xcyh\nsave\n",
        install);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, QStringList({"dialog xcForm shown", "window barForm shown", "dialog xcForm closed"}));
    QString plan;
    ASSERT_TRUE(fx::readGbkFile(install + "/temp/temp.xxt", plan));
    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(book);
    EXPECT_TRUE(cells.contains("料单!D41\t6000") || cells.contains("料单!D41\t6000.0")) << cells.join('\n').toStdString();
    // The totals: bars and the ratio of the pieces and the kerfs between them.
    double used = 0, pieces = 0;
    for (int i = 0; i < 40; ++i) {
        used += (150 + (37 * i) % 451) * (1 + i % 4);
        pieces += 1 + i % 4;
    }
    double bars = 0, ratio = 0;
    for (const QString &c : cells) {
        if (c.startsWith("料单!E41\t"))
            bars = c.section('\t', 1).toDouble();
        if (c.startsWith("料单!F41\t"))
            ratio = c.section('\t', 1).toDouble();
    }
    EXPECT_GE(bars, std::ceil((used + pieces * 2.5) / 6002.5));
    EXPECT_NEAR(ratio, (used + (pieces - bars) * 2.5) / (bars * 6000), 1e-9);
}

// 199 lengths of 30-228 mm with a kerf of 2.3333 mm, at both ends of the
// slider: a workbook written by another program, the bar command run from
// the shell, saved and read back. Every run gives a plan (counted on
// rounded values, as the report says under its patterns) whose totals reach
// the sheet.
TEST_F(OptimiserShell, BarCommandPlansAFineKerfAtBothEndsOfTheSlider)
{
    const QString book = install + "/fine-kerf.xlsx";
    QString rows;
    double used = 0, pieces = 0;
    for (int i = 0; i < 199; ++i) {
        rows += QStringLiteral("[%1, %2],").arg(30 + i).arg(1 + i % 4);
        used += (30 + i) * (1 + i % 4);
        pieces += 1 + i % 4;
    }
    setSetting("Option1", "lcYh2", "0");
    setSetting("Option1", "lcYh3", "0");
    setSetting("Option1", "lcYh4", "0");
    setSetting("Option1", "lcYh6", "0");
    for (const char *slider : {"0", "200"}) {
        ASSERT_EQ(fx::shelltest::writeXlsxWithOpenpyxl(book, "[(\"料单\", [" + rows + "])]").status, 0);
        QFile::remove(install + "/temp/temp.xxt");
        const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
            install + "/script.txt",
            "open \"" + book + "\"\nsheet 料单\nselect A1:B199\nform xcForm Check1 0\nform xcForm Text1 6000\n"
            "form xcForm Text2 2.3333\nform xcForm Bar1 " + QString::fromLatin1(slider)
                + "\nform xcForm click Command1\nmacro xcyh\nsave\n",
            install);
        EXPECT_EQ(r.status, 0) << slider;
        EXPECT_EQ(r.lines, QStringList({"dialog xcForm shown", "window barForm shown", "dialog xcForm closed"}))
            << slider;
        QStringList plan;
        ASSERT_TRUE(fx::readGbkLines(install + "/temp/temp.xxt", plan)) << slider;
        const int notes = plan.indexOf(QStringLiteral("说明:"));
        ASSERT_GT(notes, 0) << plan.join('\n').toStdString();
        EXPECT_TRUE(plan.value(notes + 1).contains(QStringLiteral("已按"))) << plan.join('\n').toStdString();
        double bars = 0, ratio = 0;
        for (const QString &c : fx::shelltest::readXlsxWithOpenpyxl(book)) {
            if (c.startsWith("料单!E200\t"))
                bars = c.section('\t', 1).toDouble();
            if (c.startsWith("料单!F200\t"))
                ratio = c.section('\t', 1).toDouble();
        }
        EXPECT_GE(bars, std::ceil((used + pieces * 2.3333) / 6002.3333)) << slider;
        EXPECT_NEAR(ratio, (used + (pieces - bars) * 2.3333) / (bars * 6000), 1e-9) << slider;
        EXPECT_TRUE(plan.value(3).contains(QStringLiteral("的原材料%1支").arg(bars))) << plan.value(3).toStdString();
    }
}

// Two shells on one install folder optimise a bar list each, one after the
// other. Each plan window is started with the report of its own run: the
// first one's report still holds its plan after the second run, and the
// shared temp\temp.xxt holds the last plan, for the programs started without
// a path. (Both windows were started with temp\temp.xxt, so the first showed
// and saved the second's plan.)
TEST_F(OptimiserShell, TwoShellsStartTheirPlanWindowsWithTheirOwnReports)
{
    setSetting("Option1", "lcYh2", "0");
    setSetting("Option1", "lcYh3", "1");
    setSetting("Option1", "lcYh4", "0");
    setSetting("Option1", "lcYh6", "0");
    QStringList reports;
    for (const char *piece : {"1500", "1000"}) {
        const QString book = install + "/list" + piece + ".xlsx";
        ASSERT_EQ(fx::shelltest::writeXlsxWithOpenpyxl(book, QStringLiteral("[(\"料单\", [[%1, 3]])]").arg(piece)).status, 0);
        const QString folder = install + "/shell" + piece;
        QDir().mkpath(folder);
        const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
            folder + "/script.txt",
            "open \"" + book + "\"\nsheet 料单\nselect A1:B1\nform xcForm click Command1\nmacro xcyh\n", install);
        ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
        const QStringList starts = r.lines.filter("start " + install + "/Barprint ");
        ASSERT_EQ(starts.size(), 1) << r.lines.join('\n').toStdString();
        reports << starts[0].section(' ', 2);
    }
    ASSERT_NE(reports[0], reports[1]);
    QString first, second, shared;
    ASSERT_TRUE(fx::readGbkFile(reports[0], first));
    ASSERT_TRUE(fx::readGbkFile(reports[1], second));
    ASSERT_TRUE(fx::readGbkFile(install + "/temp/temp.xxt", shared));
    EXPECT_TRUE(first.contains("1500×3")) << first.toStdString();
    EXPECT_FALSE(first.contains("1000×")) << first.toStdString();
    EXPECT_TRUE(second.contains("1000×3")) << second.toStdString();
    EXPECT_EQ(shared, second);
}

// Two optimiser runs of one shell, each starting its plan window: the
// windows are opened (Barprint's and Plateprint's window code) on the
// reports the shell started them with, after both runs, and what the first
// one saves and hands to the document program is the plan it shows.

namespace {

// The paths the shell's plan windows of the program were started with.
QStringList planWindowStarts(const fx::shelltest::ShellRun &r, const QString &install, const QString &program)
{
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    QStringList paths;
    for (const QString &line : r.lines.filter("start " + install + "/" + program + " "))
        paths << line.section(' ', 2);
    return paths;
}

// A plan window opened on the plan as its program opens it, then 另存为 to
// a file of the test's, read back, and 文件输出.
struct ShownPlan {
    QStringList saved;     // the copy 另存为 wrote
    QString documentStart; // what 文件输出 started
    int pages = 0;
};
ShownPlan openAndSave(const printing::PlanWindowConfig &config, const QString &install, const QString &plan,
                      const QString &copy)
{
    printing_test::app();
    ShownPlan shown;
    printing::PlanWindow window(config, install);
    fx::ScopedScriptedUi s;
    window.load(plan);
    shown.pages = int(window.preview().pages().count());
    s.ui.answer(copy);
    window.action(QStringLiteral("save"))->trigger();
    window.action(QStringLiteral("outFile"))->trigger();
    EXPECT_FALSE(s.ui.unanswered());
    shown.documentStart = s.ui.transcript().filter(QStringLiteral("start ")).value(0);
    EXPECT_TRUE(fx::readGbkLines(copy, shown.saved)) << copy.toStdString();
    return shown;
}

} // namespace

// 线材优化 on the sample job's first building (P3:Q8, kerf 5) at 6000 mm and
// then at 6500 mm: 316320 mm of 240 pieces with 186 and 189 cuts of 5 mm
// make 54 bars of 6000 (317250 / 324000 = 97.92 %) and 51 bars of 6500
// (317265 / 331500 = 95.71 %). The first window saves the 6000 plan though
// the second run came after it (both were started with one file, which then
// held the 6500 plan).
TEST_F(OptimiserShell, TwoBarRunsOfOneShellEachKeepThePlanTheirWindowShows)
{
    const QStringList plans = planWindowStarts(
        fx::shelltest::runShellScript(install + "/script.txt",
                                      "open \"" + fx::shelltest::sampleJob() + "\"\nsheet \"1#楼\"\n"
                                      "select P3:Q8\nform xcForm click Command1\nmacro xcyh\n"
                                      "select P3:Q8\nanswer Yes\nform xcForm Text1 6500\nform xcForm click Command1\nmacro xcyh\n",
                                      install),
        install, QStringLiteral("Barprint"));
    ASSERT_EQ(plans.size(), 2);
    EXPECT_NE(plans[0], plans[1]);
    const struct {
        QString totals;
    } expected[] = {{QStringLiteral("共用长度为6000的原材料54支,优化率:97.92%")},
                    {QStringLiteral("共用长度为6500的原材料51支,优化率:95.71%")}};
    for (int i = 0; i < 2; ++i) {
        const QString copy = install + QStringLiteral("/第%1次.xxt").arg(i + 1);
        const ShownPlan shown = openAndSave(barprint::mainFormConfig(), install, plans[i], copy);
        EXPECT_EQ(shown.saved.value(3).trimmed(), expected[i].totals) << shown.saved.join('\n').toStdString();
        EXPECT_GT(shown.pages, 0);
        EXPECT_EQ(shown.documentStart, "start " + install + "/Bardoc " + plans[i]);
    }
}

// 板材优化 of 48 panes of 688 × 1330 mm (kerf 2) on 3300 × 2140 sheets and
// then on 2440 × 1830. On the first, a block of 2 × 3 panes (2662 × 2068 mm
// with the kerfs between them) leaves strips of 2662 × 72 and 638 × 2140
// where no pane fits: 8 sheets at 1 − 1556984 / 7062000 = 77.95 %. On the
// second, a block of 1 × 2 (1330 × 1378) and one pane turned beside it,
// three panes and two kerfs along their 1330 mm sides a sheet: 16 sheets at
// (3 × 915040 + 2 × 2 × 1330) / 4465200 = 61.60 % (written "61.6"). Each
// window saves and hands to Platedoc its own run's plan.
TEST_F(OptimiserShell, TwoSheetRunsOfOneShellEachKeepThePlanTheirWindowShows)
{
    const QString book = install + "/panes.xlsx";
    ASSERT_EQ(fx::shelltest::writeXlsxWithOpenpyxl(book, QStringLiteral("[(\"料单\", [[688, 1330, 48]])]")).status, 0);
    const QStringList plans = planWindowStarts(
        fx::shelltest::runShellScript(
            install + "/script.txt",
            "open \"" + book + "\"\nsheet 料单\nselect A1:C1\nform xsForm click Command1\nmacro bcyh\n"
            "select A1:C1\nanswer Yes\nform xsForm Text2 2440\nform xsForm Text3 1830\nform xsForm click Command1\nmacro bcyh\n",
            install),
        install, QStringLiteral("Plateprint"));
    ASSERT_EQ(plans.size(), 2);
    EXPECT_NE(plans[0], plans[1]);
    const QString expected[] = {QStringLiteral("共用尺寸为3300×2140(长×宽)的原材料8块,平均优化率:77.95%"),
                                QStringLiteral("共用尺寸为2440×1830(长×宽)的原材料16块,平均优化率:61.6%")};
    for (int i = 0; i < 2; ++i) {
        const QString copy = install + QStringLiteral("/第%1次.bxt").arg(i + 1);
        const ShownPlan shown = openAndSave(plateprint::mainFormConfig(), install, plans[i], copy);
        EXPECT_EQ(shown.saved.value(4).trimmed(), expected[i]) << shown.saved.join('\n').toStdString();
        EXPECT_GT(shown.pages, 0);
        EXPECT_EQ(shown.documentStart, "start " + install + "/Platedoc " + plans[i]);
    }
}

