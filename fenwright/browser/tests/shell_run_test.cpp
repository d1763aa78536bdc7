// The linkage checker and the browser run in the workbook shell on the sample
// job, as the add-in workbook's macros start them.
#include "common/gbk.h"
#include "common/ini.h"
#include "host/testing/shell_run.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using fx::shelltest::ShellRun;

TEST(BrowserShell, LinkageCheckThenBrowserDeleteOnTheSampleJob)
{
    // The install folder gets the built library, a copy of the shipped sysInfo.ini that the owner
    // may write (the run saves its cs3 boxes back into it, checked below) and an old log.
    const QString install = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/browser-shell/install"));
    QFile::copy(QStringLiteral(FX_INSTALL_DIR "/libfenwright.so"), install + "/libfenwright.so");
    QFile::copy(QStringLiteral(FX_INSTALL_DIR "/sysInfo.ini"), install + "/sysInfo.ini");
    QFile::setPermissions(install + "/sysInfo.ini", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The old log text must not survive: the expected log below holds only the run's own header
    // and finding.
    fx::writeGbkFile(install + "/log.txt", "控制面板的旧日志\r\n");

    const QString saved = install + "/saved.xlsx";
    // Form settings, clicks and answers are queued in the script before the macro that shows the
    // form, and are used up when that macro runs; the macro lines themselves start the checker and
    // the browser.
    const ShellRun r = fx::shelltest::runShellScript(
        QFileInfo(install).path() + "/script.txt",
        "open \"" + fx::shelltest::sampleJob() + "\"\n"
        "sheet 1#楼\n"
        "# a quantity typed over its formula in the first window\n"
        "set Q3 24\n"
        "select B5\n"
        "form NumForm Check1 1\n"
        "form NumForm Check2 1\n"
        "form NumForm Check3 1\n"
        "form NumForm Check4 1\n"
        "form NumForm Check5 0\n"
        "form NumForm Option4 True\n"
        "form NumForm click Command1\n"
        "answer OK\n"
        "form NumForm click Command2\n"
        "macro xldNum\n"
        "print Q3\n"
        "# the browser asks before it deletes the first window's list: kept at No\n"
        "form xldForm Combo3 C1515\n"
        "form xldForm click Command3\n"
        "answer No\n"
        "form xldForm click Command4\n"
        "macro xlbView\n"
        "print G2\n"
        "# deleted at Yes: the second list moves up\n"
        "form xldForm Combo3 C1515\n"
        "form xldForm click Command3\n"
        "answer Yes\n"
        "form xldForm click Command4\n"
        "macro xlbView\n"
        "print G2\n"
        "save \"" + saved + "\"\n",
        install);
    // Joined once, so that every failed expectation prints the whole run.
    const std::string transcript = r.lines.join('\n').toStdString();
    EXPECT_EQ(r.status, 0) << transcript;
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成,部分末关联的数量已改正或还存在错误! -> OK")) << transcript;
    // The question names the workbook, the sheet and the rows 1 to 34 of the first list; where the
    // No answer falls anchors the next check.
    const QString question = "msgbox 系统提示 | 确定要删除sample-job.xlsx / 1#楼中的下料单“C1515”(第1行至第34行)吗? -> ";
    const int no = r.lines.indexOf(question + "No");
    ASSERT_GE(no, 0) << transcript;
    // Two lines after the refused question comes the printed G2, still the first list's window
    // number.
    EXPECT_EQ(r.lines.value(no + 2), "C1515") << transcript; // after closing: still the first list
    // At Yes, the very next transcript line is the success message.
    EXPECT_EQ(r.lines.value(r.lines.indexOf(question + "Yes") + 1), "msgbox 系统提示 | 下料单删除成功! -> OK") << transcript;

    QString log;
    ASSERT_TRUE(fx::readGbkFile(install + "/log.txt", log));
    // Only the quantity typed over its formula at Q3 is reported and linked, with the log header
    // and CRLF line ends.
    EXPECT_EQ(log, "数量关联操作日志:\r\n窗号C1515存在以下错误:铝材栏中第1行中数量不是公式,已与总数关联\r\n");
    EXPECT_EQ(fx::ReadIni(install + "/sysInfo.ini", "cs3", "Option4"), "True");
    // Q3 now counts 24 per window of the 24 windows.
    EXPECT_TRUE(r.lines.contains("576")) << transcript;
    // The last printed G2, after the deletion, is the second list's window number, now on the
    // sheet's first page.
    EXPECT_EQ(r.lines.last(), "C1815") << transcript;

    // Read back: the first list's 34 rows are gone, the second list starts at row 1.
    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(saved);
    // The saved file is read back apart from the shell: C1815 at G2 and C0915 at G36 show that
    // every list moved up by one page of rows.
    EXPECT_TRUE(cells.contains("1#楼!G2\t'C1815'")) << qPrintable(cells.mid(0, 40).join('\n'));
    EXPECT_TRUE(cells.contains("1#楼!G36\t'C0915'"));
}
