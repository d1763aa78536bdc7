// The control panel run from the workbook shell's script on the sample job,
// with the add-in and settings of the assembled install folder.
#include "common/gbk.h"
#include "common/ini.h"
#include "host/testing/shell_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using fx::shelltest::ShellRun;

class ShellScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder of each test's own: ctest runs the tests side by side.
        install = fx::shelltest::copyOfAssembledInstall(
            QStringLiteral(FX_TEST_TMP "/fenwright-shell-")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        out = install + QStringLiteral("/输出");
        fx::WriteIni(install + "/sysInfo.ini", "Option", "Text4", out);
    }

    ShellRun run(const QString &script)
    {
        return fx::shelltest::runShellScript(install + "/script.txt",
                                             "open \"" FX_SOURCE_DIR "/samples/sample-job.xlsx\"\n" + script, install);
    }

    // Sets every switch of the panel: the given ones ticked, the others clear.
    static QString switches(const QList<int> &ticked, int scope)
    {
        QString s;
        for (int i = 1; i <= 14; ++i)
            s += QStringLiteral("form MainForm Check%1 %2\n").arg(i).arg(ticked.contains(i) ? 1 : 0);
        return s + QStringLiteral("form MainForm Option%1 True\nform MainForm click Command1\n").arg(scope);
    }

    QString install, out;
};

TEST_F(ShellScript, FormatCheckOfTheActiveWorkbookLogsItsFaultsAndOpensTheViewer)
{
    const ShellRun r = run("sheet \"1#楼\"\nset F1\n" + switches({7, 12, 13}, 2) + "macro FormShow\n");
    EXPECT_EQ(r.status, 0);
    const QStringList expected = {
        "dialog MainForm shown",
        "msgbox 系统提示 | 当前任务完成,但存在错误! -> OK",
        "window RportForm shown",
        "dialog MainForm closed",
    };
    EXPECT_EQ(r.lines, expected);
    QString log;
    ASSERT_TRUE(fx::readGbkFile(install + "/log.txt", log));
    EXPECT_EQ(log, "格式检查存在以下错误:\r\n窗号C1515存在以下错误:系列为空或存在错误\r\n");
    EXPECT_TRUE(QFileInfo(out).isDir()); // the output folder was created
    EXPECT_EQ(fx::ReadIni(install + "/sysInfo.ini", "cs1", "Check12"), "1");
    EXPECT_EQ(fx::ReadIni(install + "/sysInfo.ini", "cs2", "Option2"), "True");
}

TEST_F(ShellScript, TheWindowScheduleRenamesTheOldWorkbookWhenAsked)
{
    QDir().mkpath(out);
    QFile old(out + "/门窗表.xls");
    old.open(QIODevice::WriteOnly);
    old.write("old schedule");
    old.close();
    const ShellRun r = run(switches({4}, 1) + "answer No\nanswer 旧门窗表\nmacro FormShow\n");
    EXPECT_EQ(r.status, 0);
    const QStringList expected = {
        "dialog MainForm shown",
        "msgbox 系统提示 | " + out + "\\门窗表.xls已经存在!\\n覆盖请选“YES”，改名请选“NO”，退出请选“CANCEL” -> No",
        "inputbox  | 请输入更改后的文件名 -> 旧门窗表",
        "msgbox 系统提示 | 当前任务完成! -> OK",
        "dialog MainForm closed",
    };
    EXPECT_EQ(r.lines, expected);
    QFile renamed(out + "/旧门窗表.XLS");
    ASSERT_TRUE(renamed.open(QIODevice::ReadOnly));
    EXPECT_EQ(renamed.readAll(), "old schedule");
    EXPECT_GT(QFileInfo(out + "/门窗表.xls").size(), 100); // the new schedule workbook
    QString log = "x";
    fx::readGbkFile(install + "/log.txt", log);
    EXPECT_EQ(log, QString());
}

} // namespace
