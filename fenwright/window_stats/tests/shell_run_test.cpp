// The control panel's three per-window jobs run in the workbook shell on the
// sample job, as a user's macro would start them; the output workbooks are
// read back afterwards.
#include "common/gbk.h"
#include "common/ini.h"
#include "host/testing/shell_run.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using fx::shelltest::ShellRun;

QString makeInstallFolder()
{
    const QString d = fx::shelltest::scratchFolder(
        QStringLiteral(FX_TEST_TMP "/winstats-shell/")
        + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/install");
    QFile::copy(QStringLiteral(FX_INSTALL_DIR "/libfenwright.so"), d + "/libfenwright.so");
    QFile::copy(QStringLiteral(FX_INSTALL_DIR "/sysInfo.ini"), d + "/sysInfo.ini");
    QFile::setPermissions(d + "/sysInfo.ini", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    fx::WriteIni(d + "/sysInfo.ini", "Option", "Text4", d + "/output");
    return d;
}

ShellRun runShell(const QString &install, const QString &script)
{
    return fx::shelltest::runShellScript(QFileInfo(install).path() + "/script.txt", script, install);
}

// The panel's switches: only the given jobs ticked, with the given scope button.
QString panelSwitches(const QList<int> &ticked, int option)
{
    QString s;
    for (int i = 1; i <= 14; ++i)
        s += QStringLiteral("form MainForm Check%1 %2\n").arg(i).arg(ticked.contains(i) ? 1 : 0);
    return s + QStringLiteral("form MainForm Option%1 True\n").arg(option);
}

} // namespace

TEST(ShellRun, PerWindowStatisticsOfTheSampleJob)
{
    const QString install = makeInstallFolder();
    // Profiles by code (only the 90 series' frame codes), glass and hardware by name.
    fx::WriteIni(install + "/sysInfo.ini", "Option3", "chlc2", "False");
    fx::WriteIni(install + "/sysInfo.ini", "Option3", "chlc3", "True");
    // One panel run per job, every open workbook in scope: each run leaves its
    // output workbook active, where the next lines read it.
    auto panelRun = [](int check, const QString &answer, const QString &range) {
        return panelSwitches({check}, 1) + "form MainForm click Command1\n"
               "answer " + answer + "\n"
               "answer OK\n"
               "form MainForm click Command2\n"
               "macro MainShow\n"
               "print " + range + "\n";
    };
    const ShellRun r = runShell(install,
                                "open \"" + fx::shelltest::sampleJob() + "\"\n"
                                + panelRun(8, "tl90-01,tl90-02", "A1:G4")
                                + panelRun(9, "*", "A1:F3")
                                + panelRun(10, "月牙锁,滑轮", "A1:G4"));
    const std::string all = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << all;
    // From the second run on the shell holds two workbooks or more: each
    // run's questions name the workbook it started on, the one the run
    // before left active.
    for (const QString title : {"系统提示", "系统提示 - 窗号主材统计.xls", "系统提示 - 窗号玻璃统计.xls"})
        EXPECT_EQ(r.lines.count("msgbox " + title + " | 当前任务完成! -> OK"), 1) << all;
    for (const QString name : {"窗号主材统计", "窗号玻璃统计", "窗号配件统计"})
        EXPECT_TRUE(QFileInfo(install + "/output/" + name + ".xls").isFile()) << name.toStdString();

    // The first windows of 1#楼: C1515 with two frame profiles, one glass row
    // and two fittings asked for, then C1815.
    auto after = [&](const QString &line, int k) { return r.lines.value(r.lines.indexOf(line) + k); };
    const QString profileHeader = "门窗系列\t门窗代号\t型材名称\t型材代号\t长度\t数量\t角度";
    ASSERT_GE(r.lines.indexOf(profileHeader), 0) << all;
    EXPECT_EQ(after(profileHeader, 1), "90系列推拉窗\tC1515\t上滑\tTL90-01\t1500\t24\t45°");
    EXPECT_EQ(after(profileHeader, 2), "\t\t下滑\tTL90-02\t1500\t24\t45°");
    EXPECT_EQ(after(profileHeader, 3), "90系列推拉窗\tC1815\t上滑\tTL90-01\t1800\t12\t45°");

    const QString glassHeader = "门窗系列\t门窗代号\t玻璃名称\t玻璃宽\t玻璃高\t数量";
    ASSERT_GE(r.lines.indexOf(glassHeader), 0) << all;
    EXPECT_TRUE(after(glassHeader, 1).startsWith("90系列推拉窗\tC1515\t5+9A+5中空玻璃\t")) << after(glassHeader, 1).toStdString();

    const QString hardwareHeader = "门窗系列\t门窗代号\t配件名称\t配件代号\t单位\t数量\t技术要求";
    ASSERT_GE(r.lines.indexOf(hardwareHeader), 0) << all;
    EXPECT_TRUE(after(hardwareHeader, 1).startsWith("90系列推拉窗\tC1515\t月牙锁\tYYS-02\t把\t")) << all;
    EXPECT_TRUE(after(hardwareHeader, 2).startsWith("\t\t滑轮\tHL-90\t个\t")) << all;
}

TEST(ShellRun, APageWithoutWindowNumberStillHasItsFaultyRowsLogged)
{
    const QString install = makeInstallFolder();
    // The sample job as another program saved it: the first page of 1#楼 has
    // lost its window number and holds a quantity that is no number.
    const QString job = install + "/job.xlsx";
    const fx::shelltest::PythonRun w =
        fx::shelltest::changedSampleJob(job, QStringLiteral("ws = wb['1#楼']\nws['G2'] = None\nws['Q3'] = 'abc'"));
    ASSERT_EQ(w.status, 0) << w.err.toStdString();
    const ShellRun r = runShell(install, "open \"" + job + "\"\nsheet 1#楼\n" + panelSwitches({8, 12}, 2)
                                             + "form MainForm click Command1\nanswer *\nanswer OK\n"
                                               "form MainForm click Command2\nmacro MainShow\n");
    const std::string all = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << all;
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成,但存在错误! -> OK")) << all;
    QString text;
    ASSERT_TRUE(fx::readGbkFile(install + "/log.txt", text));
    EXPECT_TRUE(text.contains("中,工作表:1#楼中,行:3中有错误存在,未统计!")) << text.toStdString();
    EXPECT_TRUE(text.contains("窗号存在以下错误:窗号为空或存在错误")) << text.toStdString();
}
