// The numbering command run from the workbook shell's script on the sample
// job, with the add-in and settings of the assembled install folder.
#include "common/ini.h"
#include "host/testing/shell_run.h"

#include <gtest/gtest.h>

namespace {

TEST(CutledgerShell, NumberingTheActiveSheetOfTheSampleJob)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/cutledger-shell-numbering"));
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" FX_SOURCE_DIR "/samples/sample-job.xlsx\"\n"
        "sheet 1#楼\n"
        "form bhForm Option3 True\n"
        "form bhForm Text1 GZ-\n"
        "form bhForm Combo1 08\n"
        "form bhForm click Command1\n"
        "macro xldBh\n"
        "print G33\n"
        "print G67\n"
        "print A35\n",
        install);
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const QStringList expected = {
        "dialog bhForm shown",
        "msgbox 系统提示 | 任务完成! -> OK",
        "dialog bhForm closed",
        "GZ-08",
        "GZ-09",
        "门窗立面",
    };
    EXPECT_EQ(r.lines.mid(r.lines.size() - 6), expected);
    EXPECT_EQ(fx::ReadIni(install + "/sysInfo.ini", "cs4", "Txt1"), "GZ-");
}

} // namespace
