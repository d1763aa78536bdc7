// The control panel's schedule, format and check jobs run in the workbook
// shell on the sample job, as a user's macro would start them; the log file
// and the schedule are checked afterwards.
#include "common/gbk.h"
#include "common/ini.h"
#include "host/testing/shell_run.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using fx::shelltest::ShellRun;

// An install folder of the test's own (ctest runs the tests side by side): the
// add-in, the shipped settings with the output folder inside it, the shipped
// quotation database for weights.
QString makeInstallFolder()
{
    const QString d = fx::shelltest::scratchFolder(
        QStringLiteral(FX_TEST_TMP "/wbtools-shell/")
        + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/install");
    QFile::copy(QStringLiteral(FX_INSTALL_DIR "/libfenwright.so"), d + "/libfenwright.so");
    QFile::copy(QStringLiteral(FX_INSTALL_DIR "/sysInfo.ini"), d + "/sysInfo.ini");
    QFile::setPermissions(d + "/sysInfo.ini", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    fx::WriteIni(d + "/sysInfo.ini", "Option", "Text4", d + "/output");
    fx::WriteIni(d + "/sysInfo.ini", "Option", "Text2", QStringLiteral(FX_INSTALL_DIR "/mdb"));
    return d;
}

// The script is written beside the install folder.
ShellRun runShell(const QString &install, const QString &script)
{
    return fx::shelltest::runShellScript(QFileInfo(install).path() + "/script.txt", script, install);
}

// The panel's switches: only the given jobs ticked, scope "所有打开文件".
QString panelSwitches(const QList<int> &ticked)
{
    QString s;
    for (int i = 1; i <= 14; ++i)
        s += QStringLiteral("form MainForm Check%1 %2\n").arg(i).arg(ticked.contains(i) ? 1 : 0);
    return s + "form MainForm Option1 True\n";
}

// The panel run with only the given jobs ticked: OK on its question, the
// run, and the panel shown again.
QString panelRun(const QList<int> &ticked)
{
    return panelSwitches(ticked) + "form MainForm click Command1\n"
                                   "answer OK\n"
                                   "form MainForm click Command2\n"
                                   "macro MainShow\n";
}

} // namespace

TEST(ShellRun, ScheduleFormatAndCheckOnTheSampleJob)
{
    const QString install = makeInstallFolder();
    const ShellRun r = runShell(install,
                                "open \"" + fx::shelltest::sampleJob() + "\"\n"
                                "sheet 1#楼\n"
                                "# a quantity typed over its formula in the first window, the series of the second left out\n"
                                "set Q3 24\n"
                                "set F35 \"\"\n"
                                + panelRun({4, 7, 12}) +
                                "# the check walked the schedule workbook last\n"
                                "sheet 门窗表\n"
                                "print A1:C3\n"
                                "print P1\n");
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成,但存在错误! -> OK")) << r.lines.join('\n').toStdString();

    QString log;
    ASSERT_TRUE(fx::readGbkFile(install + "/log.txt", log));
    EXPECT_EQ(log, "格式检查存在以下错误:\r\n"
                   "窗号C1515存在以下错误:铝材栏中第1行中数量不是公式.\r\n"
                   "窗号C1815存在以下错误:系列为空或存在错误\r\n");

    EXPECT_TRUE(QFileInfo(install + "/output/门窗表.xls").isFile());
    const int at = r.lines.indexOf("序号\t窗号\t外形宽");
    ASSERT_GE(at, 0) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.value(at + 1).startsWith("1\t")) << r.lines.value(at + 1).toStdString();
    EXPECT_EQ(r.lines.value(at + 3), "备注");
}

TEST(ShellRun, WeightFormulasOnTheSampleJobFindTheShippedPriceList)
{
    const QString install = makeInstallFolder();
    const ShellRun r = runShell(install,
                                "open \"" + fx::shelltest::sampleJob() + "\"\n"
                                "sheet 1#楼\n"
                                + panelRun({14}) +
                                "sheet 1#楼\n"
                                "print O3:T3\n");
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    // The first profile row of the first window: code, length, count, then the
    // linear weight from the price list and the row's total weight.
    const QString row = r.lines.value(r.lines.size() - 1);
    const QStringList cells = row.split('\t');
    ASSERT_EQ(cells.size(), 6) << row.toStdString();
    EXPECT_EQ(cells[0], "TL90-01");
    EXPECT_EQ(cells[4], "1.028");
    EXPECT_FALSE(cells[5].isEmpty());
}

TEST(ShellRun, AProfileWithoutAWeightLosesItsEarlierWeightAndIsNamed)
{
    // The sample job as another program saved it, the first profile's code
    // changed to one the price list does not hold, its total weight a formula
    // that shows 2 kg.
    const QString install = makeInstallFolder();
    const QString job = install + "/job.xlsx";
    const fx::shelltest::PythonRun written = fx::shelltest::changedSampleJob(
        job, QStringLiteral("ws = wb['1#楼']\nws['O3'] = 'XX-404'\nws['S3'] = 1.5\nws['T3'] = '=1+1'"));
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    const QString saved = install + "/saved.xlsx";
    const ShellRun r = runShell(install, "open \"" + job + "\"\n"
                                         "sheet 1#楼\n"
                                         + panelRun({14}) +
                                         "save \"" + saved + "\"\n");
    const std::string transcript = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << transcript;
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成,但存在错误!\\n"
                                 "主材线重检索:报价数据库中没有以下代号的线重,其线重和重量单元格已清空:XX-404 -> OK"))
        << transcript;
    QString log;
    ASSERT_TRUE(fx::readGbkFile(install + "/log.txt", log));
    EXPECT_TRUE(log.startsWith("主材线重检索错误:\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("工作表:1#楼中,第3行主材代号XX-404在报价数据库中没有线重")) << log.toStdString();

    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(saved);
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_TRUE(cells.filter(QRegularExpression("^1#楼!(S3|T3)\t")).isEmpty()) << cells.filter("1#楼!T").join('\n').toStdString();
    // The next row keeps its weight and formula.
    EXPECT_TRUE(cells.contains("1#楼!T4\t'=S4*P4*Q4/1000'")) << cells.filter("1#楼!T4").join('\n').toStdString();
}

TEST(ShellRun, QuantityEntryFromATwoColumnTableLeavesTheCellsBesideIt)
{
    // The sample job as another program saved it, with a table of window
    // numbers and counts on a sheet of its own and a remark right of it.
    const QString install = makeInstallFolder();
    const QString job = install + "/job.xlsx";
    const fx::shelltest::PythonRun written = fx::shelltest::changedSampleJob(job, QStringLiteral("ws = wb.create_sheet('数量表')\n"
                                                                                            "ws.append(['C1515', 30, '备注:加急'])\n"
                                                                                            "ws.append(['C1815', 16])"));
    ASSERT_EQ(written.status, 0) << written.err.toStdString();

    const QString saved = install + "/saved.xlsx";
    const ShellRun r = runShell(install, "open \"" + job + "\"\n"
                                         "sheet 数量表\n"
                                         "select A1:B2\n"
                                         + panelRun({5}) +
                                         "save \"" + saved + "\"\n");
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    // The other windows of the job have no row in the table.
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成,但存在错误! -> OK")) << r.lines.join('\n').toStdString();

    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(saved);
    ASSERT_FALSE(cells.isEmpty());
    // The area cells keep their formulas over the count, so they follow it.
    for (const char *expected : {"1#楼!I2\t30", "1#楼!S2\t'=ROUND(1.5*1.5*$I$2,2)'", "1#楼!T2\t'=ROUND(1.48*1.48*$I$2,2)'",
                                 "1#楼!I36\t16", "1#楼!S36\t'=ROUND(1.8*1.5*$I$36,2)'",
                                 "1#楼!T36\t'=ROUND(1.78*1.48*$I$36,2)'", "数量表!C1\t'备注:加急'"})
        EXPECT_TRUE(cells.contains(QString::fromUtf8(expected))) << expected;

    // Both rows were used: only the pages without a row are logged.
    QString log;
    ASSERT_TRUE(fx::readGbkFile(install + "/log.txt", log));
    EXPECT_TRUE(log.startsWith("数量输入错误:\r\n")) << log.toStdString();
    EXPECT_FALSE(log.contains("末找到对应下料单")) << log.toStdString();
}

TEST(ShellRun, QuantityEntryGivesEachListOfASharedNumberItsOwnRow)
{
    // C1515 is a window of both buildings of the sample job; the table holds
    // one row for each, in the order of the sheets.
    const QString install = makeInstallFolder();
    const QString job = install + "/job.xlsx";
    const fx::shelltest::PythonRun written = fx::shelltest::changedSampleJob(job, QStringLiteral("ws = wb.create_sheet('数量表')\n"
                                                                                            "ws.append(['C1515', 30, 2.5, 2.4])\n"
                                                                                            "ws.append(['C1515', 18, 1.5, 1.4])"));
    ASSERT_EQ(written.status, 0) << written.err.toStdString();

    const QString saved = install + "/saved.xlsx";
    const ShellRun r = runShell(install, "open \"" + job + "\"\n"
                                         "sheet 数量表\n"
                                         "select A1:D2\n"
                                         + panelRun({5}) +
                                         "save \"" + saved + "\"\n"
                                         "# a one-column table is refused, and the run says so\n"
                                         "sheet 数量表\n"
                                         "select A1:A2\n"
                                         "form MainForm click Command1\n"
                                         "answer OK\n"
                                         "answer OK\n"
                                         "form MainForm click Command2\n"
                                         "macro MainShow\n");
    const std::string transcript = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << transcript;
    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(saved);
    ASSERT_FALSE(cells.isEmpty());
    for (const char *expected : {"1#楼!I2\t30", "1#楼!S2\t2.5", "1#楼!T2\t2.4", "2#楼!I2\t18", "2#楼!S2\t1.5", "2#楼!T2\t1.4"})
        EXPECT_TRUE(cells.contains(QString::fromUtf8(expected))) << expected;

    // The first run named only the pages without a row; the second ended
    // with errors after the refusal.
    const QStringList finals = r.lines.filter("msgbox 系统提示 | 当前");
    ASSERT_EQ(finals.size(), 3) << transcript;
    EXPECT_EQ(finals[0], "msgbox 系统提示 | 当前任务完成,但存在错误! -> OK");
    EXPECT_EQ(finals[1], "msgbox 系统提示 | 当前所选区域少于2列或多于4列,请重新选择! -> OK");
    EXPECT_EQ(finals[2], "msgbox 系统提示 | 当前任务完成,但存在错误! -> OK");
    QString log;
    ASSERT_TRUE(fx::readGbkFile(install + "/log.txt", log));
    EXPECT_EQ(log, "数量输入错误:\r\n数量没有录入:当前所选区域少于2列或多于4列,请重新选择!\r\n");
}

// The sample job changed by the Python statements, computed and saved by
// LibreOffice, at job.xlsx beside the install folder; its path.
QString sampleJobComputedByLibreOffice(const QString &install, const QString &statements)
{
    const QString job = QFileInfo(install).path() + "/job.xlsx";
    const auto written = fx::shelltest::changedSampleJob(job, statements);
    EXPECT_EQ(written.status, 0) << written.err.toStdString();
    const auto computed = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, os, subprocess, tempfile, shutil
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless", "--calc",
                    "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", tmp, sys.argv[1]],
                   check=True, capture_output=True)
    shutil.copy(os.path.join(tmp, os.path.basename(sys.argv[1])), sys.argv[1])
)py"),
                                                   {job});
    EXPECT_EQ(computed.status, 0) << computed.err.toStdString();
    return job;
}

// The schedule's first window after the job is opened, a cell of its first
// building typed, and the schedule made; the run must end "当前任务完成!".
QString firstScheduledWindowAfterTyping(const QString &install, const QString &job, const QString &typing)
{
    const ShellRun r = runShell(install,
                                "open \"" + job + "\"\n"
                                "sheet 1#楼\n"
                                "set " + typing + "\n"
                                + panelRun({4}) +
                                "sheet 门窗表\n"
                                "print A1:F2\n");
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成! -> OK")) << r.lines.join('\n').toStdString();
    const int at = r.lines.indexOf("序号\t窗号\t外形宽\t外形高\t数量\t洞口面积");
    EXPECT_GE(at, 0) << r.lines.join('\n').toStdString();
    return r.lines.value(at + 1);
}

TEST(ShellRun, AJobReadsTheStoredValueOfAFormulaTheEngineDoesNotEvaluate)
{
    // The sample job with the first window's count as a formula the engine
    // does not evaluate, computed and saved by LibreOffice (24).
    const QString install = makeInstallFolder();
    const QString job = sampleJobComputedByLibreOffice(install, QStringLiteral("wb['1#楼']['I2'] = '=GCD(48,72)'\n"));
    // The schedule counts the window 24 times (its area 1.5 × 1.5 × 24), after an edit as before it.
    EXPECT_EQ(firstScheduledWindowAfterTyping(install, job, "Z1 edited"), "1\tC1515\t1500\t1500\t24\t54");
}

TEST(ShellRun, TheScheduleCountsWhatACountWithAnArrayConstantGivesAfterAnEdit)
{
    // The first window's count summed from two cells by SUMPRODUCT over an
    // array constant, 12 + 12 as LibreOffice saved it; one of them typed 18.
    const QString install = makeInstallFolder();
    const QString job = sampleJobComputedByLibreOffice(install, QStringLiteral("ws = wb['1#楼']\n"
                                                                               "ws['W300'] = 12\n"
                                                                               "ws['W301'] = 12\n"
                                                                               "ws['I2'] = '=SUMPRODUCT(W300:W301,{1;1})'\n"));
    // The schedule counts the window 30 times, its area 1.5 × 1.5 × 30.
    EXPECT_EQ(firstScheduledWindowAfterTyping(install, job, "W301 18"), "1\tC1515\t1500\t1500\t30\t67.5");
}
