// End-to-end: scripts run against the fenestrix-shell program as a user's
// automation would, checking its transcript, exit status and saved workbooks.
#include "host/testing/shell_run.h"
#include "platform/excel/excel.h"
#include "platform/ui/scripted_ui.h"
#include "common/vb.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using fx::shelltest::ShellRun;

namespace {

// Drives the fenestrix-shell program end to end. Each test writes a script into a folder named
// after the running test, runs the shell on it with an install folder, and compares the transcript
// lines and exit status it gets back. Workbooks are often written or read back through Python and
// openpyxl, so a second reader checks what the shell saved. Some tests also play the competing
// program to exercise lock files and saves: they open workbooks in-process through fx::excel under
// a scripted UI, fork a child, or keep a background shell running. Because each folder is keyed by
// the test's name, tests running in parallel never share scripts or install folders.
QString tmpDir()
{
    // The test's own: its scripts, install folders and the shell's settings.
    const QString d = QStringLiteral(FX_TEST_TMP "/shell/")
                      + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    QDir().mkpath(d);
    return d;
}

// Runs a script, written to a file of the given name, with the install folder given.
ShellRun runShell(const QString &name, const QString &script, const QString &install = QString())
{
    // The script file's name is the given name plus ".txt" inside the test's folder. Tests that
    // run several scripts pass distinct names so an earlier script file is not overwritten before
    // its run is inspected.
    return fx::shelltest::runShellScript(tmpDir() + "/" + name + ".txt", script, install);
}

// An install folder of its own for a test (an empty one unless filled).
QString installFolder(const QString &name)
{
    // The folder sits beside the test's scripts, so two tests asking for the same name, such as
    // "edit", still get different folders.
    return fx::shelltest::scratchFolder(tmpDir() + "/install-" + name);
}

} // namespace

// Neither program is present in an empty install folder. Each macro reports this in a message box,
// and the script still ends with status 0. Macro names match regardless of case here ("HELP"
// reaches the help macro, as "help" does below). The script also opens with a UTF-8 byte order
// mark and has a CRLF on its first line, and neither stops it.
TEST(ShellScript, MacrosWithoutTheirProgramSaySoAndTheScriptGoesOn)
{
    const ShellRun r = runShell("unavailable",
                           "\xEF\xBB\xBF# the drawing program and the help file are not installed\r\n"
                           "macro RunCad\n"
                           "macro HELP\n",
                           installFolder("empty"));
    EXPECT_EQ(r.status, 0);
    // A message box with only an OK button needs no scripted answer; the transcript records it as
    // "-> OK". The help path is built with native separators, and its line break shows up as a
    // literal backslash-n in the transcript line.
    const QStringList expected = {
        "msgbox Fenestrix | 没有找到图形程序：请在“工具 ▸ 图形程序”中选择，或为 DXF 文件设置桌面的默认程序。 -> OK",
        "msgbox 帮助 | 找不到帮助页面：" + QDir::toNativeSeparators(installFolder("empty") + "/help/shell.html") +
            "\\n请重新安装本系统的帮助文件。 -> OK",
    };
    EXPECT_EQ(r.lines, expected);
}

// An empty file is enough: only its existence decides whether the help macro opens it or shows the
// missing-help message.
TEST(ShellScript, TheHelpMacroOpensTheManualOfTheInstallFolder)
{
    const QString install = installFolder("help");
    QDir().mkpath(install + "/help");
    QFile help(install + "/help/shell.html");
    help.open(QIODevice::WriteOnly);
    help.close();
    const ShellRun r = runShell("help", "macro help\n", install);
    EXPECT_EQ(r.status, 0);
    // The transcript records the help page that was opened instead of showing it, so the test can
    // compare the exact path inside the install folder.
    EXPECT_EQ(r.lines, QStringList{"help " + install + "/help/shell.html"});
}

TEST(ShellScript, AFailingCommandEndsTheScriptWithStatusOne)
{
    struct Case {
        QString script;
        QString last;
    } cases[] = {
        {"macro RunCad\nmacro nosuch\nmacro RunCad\n", "error script line 2: 没有宏 nosuch"},
        {"frobnicate 1\n", "error script line 1: 未知命令 frobnicate"},
        {"\n\nset A1 \"unclosed\n", "error script line 3: 引号没有结束"},
        {"answer\n", "error script line 1: 用法: answer TEXT [--after FILE] | answer --cancel [--after FILE]"},
        {"answer OK --afterr x\n", "error script line 1: 用法: answer TEXT [--after FILE] | answer --cancel [--after FILE]"},
    };
    int i = 0;
    for (const Case &c : cases) {
        // Each case gets its own script file (fail0, fail1, …) but all of them share one empty
        // install folder.
        const ShellRun r = runShell(QString("fail%1").arg(i++), c.script, installFolder("fail"));
        EXPECT_EQ(r.status, 1) << c.script.toStdString();
        // The assertion stops this test before last() can run on an empty transcript.
        ASSERT_FALSE(r.lines.isEmpty());
        EXPECT_EQ(r.lines.last(), c.last);
    }
}

namespace {
// Built once, when the test binary loads, so every test that opens the sample job uses the same
// path.
const QString kSample = fx::shelltest::sampleJob();

// An install folder of a test's own holding the stand-in add-in (tests run in parallel).
QString fakeInstallFolder(const QString &name)
{
    const QString d = installFolder("fake-" + name);
    // The add-in library is copied into the folder that the shell later receives as its install
    // folder. The macro tests below read that folder back as the "pt=" value.
    QFile::copy(QStringLiteral(FX_SHELL_FAKE_DIR "/libfenwright.so"), d + "/libfenwright.so");
    return d;
}
} // namespace

TEST(ShellScript, OpensTheSampleJobChangesACountAndSavesIt)
{
    // Removing the old file first means the reread below can only pass on what this run saved.
    const QString saved = tmpDir() + "/saved-job.xlsx";
    QFile::remove(saved);
    const ShellRun r = runShell("sample",
                                "open \"" + kSample + "\"\n"
                                "print A1\n"
                                "print G2:L2\n"
                                "print N3:R5\n"
                                "# the quantities follow the window count\n"
                                "set I2 10\n"
                                "print Q3:Q5\n"
                                "sheet 2#楼\n"
                                "print G2:L2\n"
                                "save \"" + saved + "\"\n",
                                installFolder("sample"));
    EXPECT_EQ(r.status, 0);
    // Printing a range puts each row on a line, separates columns with tabs, and leaves an empty
    // field for an empty cell. G2:L2 is six columns, and the empty H2 and K2 give the doubled
    // tabs. After I2 becomes 10, Q3 and Q4 follow it at 10 and Q5 at 20, twice the count, just as
    // it was 48 for 24.
    const QStringList expected = {
        "门窗立面",
        "C1515\t\t24\t白色\t\t1500*1500",
        "上滑\tTL90-01\t1500\t24\t45°",
        "下滑\tTL90-02\t1500\t24\t45°",
        "边封\tTL90-03\t1500\t48\t45°",
        "10", "10", "20",
        "C1515\t\t16\t香槟色\t\t1500*1500",
    };
    EXPECT_EQ(r.lines, expected);

    // The saved workbook keeps the change; the corner window's second page follows its first.
    const ShellRun again = runShell("reopen",
                                    "open \"" + saved + "\"\n"
                                    "sheet 1#楼\n"
                                    "print I2\n"
                                    "print Q5\n"
                                    "print G206:I206\n"
                                    "print G240:I240\n"
                                    "set I206 3\n"
                                    "print I240\n",
                                    installFolder("sample"));
    EXPECT_EQ(again.status, 0);
    const QStringList reread = {"10", "20", "ZC3618\t\t6", "ZC3618\t\t6", "3"};
    EXPECT_EQ(again.lines, reread);
}

TEST(ShellScript, MacrosHandOverSheetSelectionAndFolderAndAnswerDialogs)
{
    // Macros here come from the add-in copied into this test's install folder. Each "pt=" value in
    // the transcript must therefore be that folder's path.
    const QString install = fakeInstallFolder("handover");
    const ShellRun r = runShell("handover",
                                "new\n"
                                "sheet Sheet2\n"
                                "select P3:Q9,P12:Q13\n"
                                "macro XCYH\n"
                                "# an error reaching the macro, then screen updating is on again\n"
                                "macro bcYh\n"
                                "macro xcHz\n"
                                "form MainForm Text1 \"6000 mm\"\n"
                                "form MainForm click Command1\n"
                                "macro FormShow\n"
                                "answer No\n"
                                "macro SysSet\n",
                                install);
    EXPECT_EQ(r.status, 0);
    // The first macro sees the active sheet and a selection of two areas as absolute addresses. A
    // macro error becomes an "error 13" transcript line and the script goes on. The next macro
    // reports screen updating switched back on. The form commands are queued before FormShow and
    // take effect when it shows the dialog. "answer No" is used up by SysSet's question, and
    // SysSet then reports that answer.
    const QStringList expected = {
        "msgbox 系统提示 | xcyh app=yes sheet=Sheet2 range=$P$3:$Q$9,$P$12:$Q$13 pt=" + install + " -> OK",
        "error 13 类型不匹配",
        "msgbox 系统提示 | lcHzSheet app=yes sheet=Sheet2 range=none pt=" + install + " ScreenUpdating=True -> OK",
        "dialog MainForm shown",
        "msgbox 系统提示 | Text1=6000 mm -> OK",
        "dialog MainForm closed",
        "msgbox 系统提示 | 保存设置吗? -> No",
        "msgbox 系统提示 | answer=No -> OK",
    };
    EXPECT_EQ(r.lines, expected);
}

TEST(ShellScript, ARangeInputBoxTakesAnAddressOrACancelFromTheScript)
{
    const ShellRun r = runShell("rangebox",
                                "new\n"
                                "answer Sheet2!B2:C5\n"
                                "macro chRange\n"
                                "answer --cancel\n"
                                "macro chRange\n",
                                fakeInstallFolder("rangebox"));
    EXPECT_EQ(r.status, 0);
    // An address answer is logged as typed, and the macro gets it back split into an absolute
    // range and its sheet. A cancelled box gives the macro false and does not end the script.
    const QStringList expected = {
        "inputbox 系统提示 | 请选择区域 -> Sheet2!B2:C5",
        "msgbox 系统提示 | picked $B$2:$C$5 on Sheet2 -> OK",
        "inputbox 系统提示 | 请选择区域 -> <cancel>",
        "msgbox 系统提示 | picked false -> OK",
    };
    EXPECT_EQ(r.lines, expected);
}

TEST(ShellScript, ADialogWithoutItsAnswerEndsTheScriptWithStatusOne)
{
    // Setting A1 to a value that "print A1" would echo lets the test show that nothing after the
    // failing line ran.
    const ShellRun r = runShell("unanswered",
                                "new\n"
                                "set A1 门窗立面\n"
                                "macro sysset\n"
                                "print A1\n",
                                fakeInstallFolder("unanswered"));
    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.lines.isEmpty());
    EXPECT_EQ(r.lines.first(), "error unanswered msgbox");
    EXPECT_EQ(r.lines.last(), "error script line 3: 对话框没有得到脚本的回答");
    EXPECT_FALSE(r.lines.contains("门窗立面"));
}

TEST(ShellScript, TheAddInsDialogsOpenFromTheMenuMacros)
{
    // The test runs only when the real add-in has been built into FX_INSTALL_DIR. Otherwise it is
    // skipped, not failed.
    if (!QFile::exists(FX_INSTALL_DIR "/libfenwright.so"))
        GTEST_SKIP() << "the add-in is not built";
    const ShellRun r = runShell("addin",
                                "open \"" + kSample + "\"\n"
                                "macro about1\n"
                                "macro FormShow\n"
                                "macro sysset\n",
                                fx::shelltest::copyOfAssembledInstall(tmpDir() + "/install-addin"));
    EXPECT_EQ(r.status, 0);
    // Each menu macro opens its dialog and closes it again, one after another. No answers are
    // queued, and status 0 shows none of them left a question open.
    const QStringList expected = {
        "dialog frmAbout shown", "dialog frmAbout closed",
        "dialog MainForm shown", "dialog MainForm closed",
        "dialog SetForm shown", "dialog SetForm closed",
    };
    EXPECT_EQ(r.lines, expected);
}

// A picture copied in another program, pasted onto a sheet by a macro, saved
// and read back by another program.
TEST(ShellScript, PastesAPictureFromTheClipboard)
{
    const QString install = fakeInstallFolder("clipboard");
    const QString png = tmpDir() + "/elevation.png";
    // A 160×80 picture, pasted at C5, is reported as 120x60, three quarters of its pixel size.
    QImage image(160, 80, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(png));
    const QString saved = tmpDir() + "/with-picture.xlsx";
    QFile::remove(saved);
    const ShellRun r = runShell("clipboard",
                                "new\n"
                                "clipboard image \"" + png + "\"\n"
                                "select C5\n"
                                "macro Indwg\n"
                                "save \"" + saved + "\"\n"
                                "clipboard image \"" + tmpDir() + "/missing.png\"\n",
                                install);
    EXPECT_EQ(r.status, 1);
    ASSERT_GE(r.lines.size(), 2);
    EXPECT_EQ(r.lines[0], "msgbox 系统提示 | pasted Picture 1 at C5 120x60 -> OK");
    EXPECT_TRUE(r.lines.back().startsWith("error script line 6:")) << r.lines.back().toStdString();
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
for img in ws._images:
    print(img.anchor._from.col, img.anchor._from.row)
)"), {saved});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    // openpyxl counts anchors from 0, so "2 4" is column C, row 5: the cell selected before the
    // macro ran.
    EXPECT_EQ(read.out.trimmed(), "2 4");
}

TEST(ShellScript, EditsUndoesAndSavesAWorkbookAnotherProgramWrote)
{
    const QString in = tmpDir() + "/edit-in.xlsx", out = tmpDir() + "/edit-out.xlsx";
    QFile::remove(out);
    // The sheet has a header row, three rows to sort, and a formula in C5 that lies outside the
    // sorted block.
    ASSERT_EQ(fx::shelltest::writeXlsxWithOpenpyxl(
                  in, QStringLiteral(R"([("门窗表", [["长度", "名称"], [1010, "上方"], [710, "下方"], [860, "光企"], [None, None, "=A2*2"]])])"))
                  .status,
              0);
    const ShellRun r = runShell("edit",
                                "open \"" + in + "\"\n"
                                "select A2:B4\n"
                                "sort 1\n"
                                "set D2 草稿\n"
                                "undo\n"
                                "clipboard text \"1200\\t中梃\\n950\\t压线\"\n"
                                "select A6\n"
                                "paste\n"
                                "select A3\n"
                                "insert rows\n"
                                "undo\n"
                                "select A1\n"
                                "width 15\n"
                                "select B2\n"
                                "freeze\n"
                                "select A9\n"
                                "set A9 7\n"
                                "undo\n"
                                "redo\n"
                                "save \"" + out + "\"\n",
                                installFolder("edit"));
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    // Only undo and redo write transcript lines, each naming the action it reversed or repeated.
    // The sort, paste, width and freeze commands write nothing.
    EXPECT_EQ(r.lines, (QStringList{"undo 输入", "undo 插入行", "undo 输入", "redo 输入"}));
    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(out);
    // The sort on column 1 reorders rows 2–4 from 1010, 710, 860 to 710, 860, 1010, and the names
    // move with their lengths. C5 keeps its formula as written. D2 is gone because its input was
    // undone. The pasted text fills A6:B7 by tabs and newlines. The inserted row was undone, so
    // nothing shifted. A9 is back at 7 after undo and redo.
    const QStringList expected = {
        "sheet\t门窗表\tvisible",
        "门窗表!A1\t'长度'", "门窗表!B1\t'名称'",
        "门窗表!A2\t710", "门窗表!B2\t'下方'",
        "门窗表!A3\t860", "门窗表!B3\t'光企'",
        "门窗表!A4\t1010", "门窗表!B4\t'上方'",
        "门窗表!C5\t'=A2*2'",
        "门窗表!A6\t1200", "门窗表!B6\t'中梃'",
        "门窗表!A7\t950", "门窗表!B7\t'压线'",
        "门窗表!A9\t7",
    };
    EXPECT_EQ(cells, expected);
    // This reads the saved view settings now. The check waits until after the macro run below, so
    // both checks sit together at the end.
    const auto view = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws.freeze_panes, ws.column_dimensions["A"].width)
)"),
                                               {out});
    // A command run starts a new history: the typing before it cannot be undone.
    const ShellRun afterMacro = runShell("edit-macro", "new\nset A1 1\nmacro RunCad\nundo\n", installFolder("edit"));
    EXPECT_EQ(afterMacro.status, 1);
    // value() gives an empty string if the transcript is empty, so this comparison fails cleanly
    // instead of indexing past the end.
    EXPECT_EQ(afterMacro.lines.value(afterMacro.lines.size() - 1), "error script line 4: 没有可以撤消的操作。");
    // A width of 15 characters is stored with the cell padding, as the spreadsheet stores it.
    EXPECT_TRUE(view.out.trimmed().startsWith("B2 15.71")) << view.out.toStdString() << view.err.toStdString();
}

TEST(ShellScript, RowsCopiedIntoAnotherWorkbookTakeTheirPictureToItsCell)
{
    // A template with narrow columns and a picture at B2, and a job whose
    // column A is wide, both written by another program.
    const QString templ = tmpDir() + "/rows-template.xlsx", job = tmpDir() + "/rows-job.xlsx",
                  out = tmpDir() + "/rows-out.xlsx";
    QFile::remove(out);
    // The template's column A is 4 wide and the job's is 30. A picture placed by distance instead
    // of by cell would land in a different column of the job.
    const auto written = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
from openpyxl.drawing.image import Image
from PIL import Image as Picture
Picture.new("RGB", (40, 30), "blue").save(sys.argv[3])
wb = openpyxl.Workbook()
ws = wb.active
ws.column_dimensions["A"].width = 4
ws.column_dimensions["B"].width = 12
ws["A2"] = "C1515"
ws.add_image(Image(sys.argv[3]), "B2")
wb.save(sys.argv[1])
wb = openpyxl.Workbook()
wb.active.column_dimensions["A"].width = 30
wb.active["A1"] = "job"
wb.save(sys.argv[2])
)"),
                                                 {templ, job, tmpDir() + "/rows-picture.png"});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    // Rows 2:3 are copied whole and pasted at A10, so template row 2 becomes job row 10. Its
    // picture at B2 must follow to B10.
    const ShellRun r = runShell("rows-picture",
                                "open \"" + templ + "\"\n"
                                "select 2:3\n"
                                "copy\n"
                                "open \"" + job + "\"\n"
                                "select A10\n"
                                "paste\n"
                                "save \"" + out + "\"\n",
                                installFolder("rows-picture"));
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws["A10"].value)
for img in ws._images:
    print(img.anchor._from.col, img.anchor._from.row)
)"),
                                               {out});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed().toStdString(), "C1515\n1 9"); // column B, row 10 (counted from 0)
}

TEST(ShellScript, SavingInPlaceKeepsWhoCanReadTheFileAndWritesThroughALink)
{
    // Workbooks another program wrote, one kept private (600), one shared
    // with the group (640), and a link in another folder to the second.
    const QString folder = installFolder("permissions");
    QDir().mkpath(folder + "/links");
    const QString priv = folder + "/private.xlsx", shared = folder + "/shared.xlsx", link = folder + "/links/job.xlsx";
    for (const QString &path : {priv, shared})
        ASSERT_EQ(fx::shelltest::writeXlsxWithOpenpyxl(path, QStringLiteral(R"([("Sheet1", [["旧"]])])")).status, 0);
    // Qt's owner-read plus owner-write pair; the private file gets only these (600), and the
    // shared one also gets group read (640).
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(priv, owner));
    ASSERT_TRUE(QFile::setPermissions(shared, owner | QFile::ReadGroup));
    ASSERT_TRUE(QFile::link(shared, link));

    // Each save has no path and so writes back to the file that was opened. For the second
    // workbook, that is the link path.
    const ShellRun r = runShell("permissions",
                                "open \"" + priv + "\"\n"
                                "set A1 私有\n"
                                "save\n"
                                "open \"" + link + "\"\n"
                                "set A1 经链接\n"
                                "save\n",
                                folder);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    // The mask keeps Qt's owner, group and other permission bits and drops the "user" bits, which
    // Qt fills in for whichever user runs the test.
    EXPECT_EQ(QFile::permissions(priv) & 0x7077, owner);
    EXPECT_EQ(QFile::permissions(shared) & 0x7077, owner | QFile::ReadGroup);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), shared);
    // The link's folder must hold nothing but the link. A temporary file or a replaced regular
    // file left there would make the count larger than 1.
    EXPECT_TRUE(QDir(folder + "/links").entryList(QDir::Files | QDir::Hidden | QDir::System).size() == 1);
    EXPECT_EQ(fx::shelltest::readXlsxWithOpenpyxl(priv).value(1), "Sheet1!A1\t'私有'");
    EXPECT_EQ(fx::shelltest::readXlsxWithOpenpyxl(shared).value(1), "Sheet1!A1\t'经链接'");
}

TEST(ShellScript, CutRowsTakeTheirPictureAndNotesAlong)
{
    // A page of 34 rows with a drawing at B2 and a note at A3, and a second
    // sheet, written by another program.
    const QString in = tmpDir() + "/cut-in.xlsx", out = tmpDir() + "/cut-out.xlsx";
    QFile::remove(out);
    // The note at A50 lies outside the cut rows 1:34 and must stay where it is. The second sheet
    // holds a picture at C5 for the later single-row cut.
    const auto written = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
from openpyxl.comments import Comment
from openpyxl.drawing.image import Image
from PIL import Image as Picture
Picture.new("RGB", (40, 30), "blue").save(sys.argv[2])
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "下料单"
ws["A1"] = "门窗立面"
ws["A3"] = "C1515"
ws["A3"].comment = Comment("第一樘", "fx")
ws["A50"] = "下一樘"
ws["A50"].comment = Comment("留在原处", "fx")
ws.add_image(Image(sys.argv[2]), "B2")
other = wb.create_sheet("另一页")
other["A1"] = "x"
other.add_image(Image(sys.argv[2]), "C5")
wb.save(sys.argv[1])
)"),
                                                  {in, tmpDir() + "/cut-picture.png"});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    // Rows 1:34 pasted at A400 move down by 399: row 1 goes to 400 and row 3 to 402. The second
    // sheet's row 5 is then cut to A10 of the first sheet, so its C5 picture should end up at C10.
    const ShellRun r = runShell("cut-rows",
                                "open \"" + in + "\"\n"
                                "select 1:34\n"
                                "cut\n"
                                "select A400\n"
                                "paste\n"
                                "sheet 另一页\n"
                                "select 5:5\n"
                                "cut\n"
                                "sheet 下料单\n"
                                "select A10\n"
                                "paste\n"
                                "save \"" + out + "\"\n",
                                installFolder("cut-rows"));
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb:
    print(ws.title, ws["A400"].value, ws["A402"].value,
          sorted((i.anchor._from.col, i.anchor._from.row) for i in ws._images),
          sorted((c.coordinate, c.comment.text) for row in ws.iter_rows() for c in row if c.comment))
)"),
                                               {out});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    // The page's drawing went with its rows (B401, counted from 0: 1 400), the
    // other sheet's with its row to row 10 of the page's sheet (C10); the
    // note of A3 is at A402, the one of A50 stays.
    EXPECT_EQ(read.out.trimmed().toStdString(),
              "下料单 门窗立面 C1515 [(1, 400), (2, 9)] [('A402', '第一樘'), ('A50', '留在原处')]\n"
              "另一页 None None [] []");
}

TEST(ShellScript, NotesAreCopiedWithTheirCellsAndCutToAnotherSheet)
{
    const QString in = tmpDir() + "/notes-in.xlsx", out = tmpDir() + "/notes-out.xlsx";
    QFile::remove(out);
    // The B4 note has XML-special characters and a different author, so a copied note must keep
    // both its escaped text and its author. C11's note on the second sheet lies where a later
    // paste lands. "空白" starts with no notes, and "备用" is used only for a paste that is undone.
    const auto written = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "下料单"
ws["A3"] = "C1515"
ws["A3"].comment = Comment("第一樘", "fx")
ws["B4"].comment = Comment("压线 <2> & 角码", "质检")
ws["A50"] = "下一樘"
ws["A50"].comment = Comment("第二樘", "fx")
other = wb.create_sheet("另一页")
other["D1"].comment = Comment("原有", "fx")
other["C11"].comment = Comment("被覆盖", "fx")
blank = wb.create_sheet("空白")
blank["A1"] = "x"
wb.create_sheet("备用")["A1"] = "y"
wb.save(sys.argv[1])
)"),
                                                  {in});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    // The paste at C10 of the second sheet covers C10:D11. A3's note goes to C10 and B4's to D11.
    // A4 has no note, so its copy to C11 leaves C11 with none, and that note is gone from the
    // result. Cutting F3 moves only F3's note, so G4 keeps its copy on the first sheet.
    const ShellRun r = runShell("notes-copy",
                                "open \"" + in + "\"\n"
                                "select A3:B4\n"
                                "copy\n"
                                "select F3\n"          // a copy within the sheet
                                "paste\n"
                                "sheet 另一页\n"
                                "select C10\n"         // to another sheet: C10 and D11, over C11's note
                                "paste\n"
                                "sheet 下料单\n"
                                "select A50\n"
                                "cut\n"
                                "sheet 另一页\n"
                                "select E20\n"
                                "paste\n"
                                "sheet 下料单\n"
                                "select F3\n"
                                "cut\n"
                                "sheet 空白\n"         // a sheet without notes yet takes it
                                "select B2\n"
                                "paste\n"
                                "sheet 下料单\n"
                                "select A3\n"
                                "copy\n"
                                "sheet 备用\n"         // undone: the notes parts made for it go again
                                "select A1\n"
                                "paste\n"
                                "undo\n"
                                "save \"" + out + "\"\n",
                                installFolder("notes-copy"));
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb:
    print(ws.title, sorted((c.coordinate, c.comment.text, c.comment.author) for row in ws.iter_rows() for c in row if c.comment))
)"),
                                               {out});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed().toStdString(),
              "下料单 [('A3', '第一樘', 'fx'), ('B4', '压线 <2> & 角码', '质检'), ('G4', '压线 <2> & 角码', '质检')]\n"
              "另一页 [('C10', '第一樘', 'fx'), ('D1', '原有', 'fx'), ('D11', '压线 <2> & 角码', '质检'), ('E20', '第二樘', 'fx')]\n"
              "空白 [('B2', '第一樘', 'fx')]\n"
              "备用 []");
}

// A note box from a drawing that declares its prefixes once at its root (as a
// spreadsheet program writes it) pasted into one that declares them on each
// box (as openpyxl writes it): the pasted box declares what it uses, so the
// drawing stays well-formed XML.
TEST(ShellScript, APastedNoteBoxKeepsTheNamespacesOfItsDrawing)
{
    const QString in = tmpDir() + "/notes-ns-in.xlsx", out = tmpDir() + "/notes-ns-out.xlsx";
    QFile::remove(out);
    // openpyxl writes the workbook, and then the first .vml drawing in name order is replaced with
    // a drawing that declares its namespaces once at the root. It holds one note box at row 0,
    // column 0.
    const auto written = fx::shelltest::runPython(QStringLiteral(R"(
import sys, zipfile, openpyxl
from openpyxl.comments import Comment
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "甲"
ws["A1"].comment = Comment("来自甲", "fx")
wb.create_sheet("乙")["A1"].comment = Comment("乙的", "fx")
wb.save(sys.argv[1] + ".tmp")
root = ('<xml xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
        'xmlns:x="urn:schemas-microsoft-com:office:excel">'
        '<v:shape id="_x0000_s1025" type="#_x0000_t202" style="position:absolute;visibility:hidden" o:insetmode="auto">'
        '<x:ClientData ObjectType="Note"><x:Anchor>1, 15, 0, 2, 3, 15, 4, 2</x:Anchor>'
        '<x:Row>0</x:Row><x:Column>0</x:Column></x:ClientData></v:shape></xml>')
with zipfile.ZipFile(sys.argv[1] + ".tmp") as src, zipfile.ZipFile(sys.argv[1], "w") as dst:
    drawings = sorted(n for n in src.namelist() if n.endswith(".vml"))
    for n in src.namelist():
        dst.writestr(n, root if n == drawings[0] else src.read(n))
)"),
                                                  {in});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    const ShellRun r = runShell("notes-ns",
                                "open \"" + in + "\"\n"
                                "sheet 甲\nselect A1\ncopy\n"
                                "sheet 乙\nselect C3\npaste\n"
                                "save \"" + out + "\"\n",
                                installFolder("notes-ns"));
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, zipfile, openpyxl
import xml.etree.ElementTree as ET
with zipfile.ZipFile(sys.argv[1]) as z:
    for n in sorted(z.namelist()):
        if n.endswith(".vml"):
            rows = ET.fromstring(z.read(n)).iter("{urn:schemas-microsoft-com:office:excel}Row")
            print(n.rsplit("/", 1)[1], sorted(int(e.text) for e in rows))
ws = openpyxl.load_workbook(sys.argv[1])["乙"]
print(sorted((c.coordinate, c.comment.text) for row in ws.iter_rows() for c in row if c.comment))
)"),
                                               {out});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    // One line for each of the two drawings, then one line for the second sheet's notes. The size
    // check catches an extra or missing drawing, and it also catches a drawing that failed to
    // parse as XML.
    const QStringList lines = read.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << read.out.toStdString();
    // Rows are counted from 0, so [0, 2] is the sheet's own A1 box plus the pasted box for C3.
    EXPECT_TRUE(lines[1].endsWith(" [0, 2]")) << read.out.toStdString(); // 乙's drawing: its own box and the pasted one
    EXPECT_EQ(lines[2].toStdString(), "[('A1', '乙的'), ('C3', '来自甲')]");
}

namespace {

// The one-sheet workbook another program wrote, A1 holding the text.
QString workbookByAnotherProgram(const QString &folder, const QString &text)
{
    // The file name is fixed, so calling this again for the same folder replaces the workbook. The
    // changed-file test below relies on that to play the other program's save. EXPECT_EQ is used
    // here because gtest's ASSERT macros can only be used in functions returning void.
    const QString path = folder + "/job.xlsx";
    EXPECT_EQ(fx::shelltest::writeXlsxWithOpenpyxl(path, QStringLiteral(R"([("Sheet1", [["%1"]])])").arg(text)).status, 0);
    return path;
}

// The read-back lists a sheet line first and then the cells in order (see the edit test), so index
// 1 is A1 in these one-cell workbooks. If it is missing, the result is an empty string.
QString cellA1(const QString &path) { return fx::shelltest::readXlsxWithOpenpyxl(path).value(1); }

} // namespace

TEST(ShellScript, AWorkbookAnotherProgramHasOpenIsOfferedReadOnlyAndNeverSavedOverIt)
{
    const QString folder = installFolder("in-use");
    const QString job = workbookByAnotherProgram(folder, "旧");
    const QString lock = folder + "/.~job.xlsx.lock";
    // This test process is the other program: it has the workbook open for editing.
    fx::ScopedScriptedUi scripted;
    fx::excel::Application app;
    fx::excel::Workbook *book = app.workbooks()->open(job);
    ASSERT_TRUE(QFile::exists(lock));
    // The refusal text must name this test process by its pid as the holder.
    const QString owner = QStringLiteral("进程 %1").arg(::getpid());

    // Refused: not opened.
    ShellRun r = runShell("in-use-no", "answer No\nopen \"" + job + "\"\n", folder);
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 2) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines[0].startsWith("msgbox Fenestrix | “job.xlsx”正由另一个程序打开编辑（")) << r.lines[0].toStdString();
    EXPECT_TRUE(r.lines[0].contains(owner)) << r.lines[0].toStdString();
    EXPECT_TRUE(r.lines[0].endsWith("是否以只读方式打开？\\n（选“是”以只读方式打开，修改后可用“另存为”换一个名称保存；选“否”不打开。） -> No"))
        << r.lines[0].toStdString();
    EXPECT_EQ(r.lines[1], "error script line 2: 没有打开“job.xlsx”：它正由另一个程序编辑。");

    // Read-only: its save in place is refused, a save under another name is not.
    r = runShell("in-use-yes",
                 "answer Yes\nopen \"" + job + "\"\nset A1 壳\nsave \"" + folder + "/copy.xlsx\"\nsave\n", folder);
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    r = runShell("in-use-save", "answer Yes\nopen \"" + job + "\"\nset A1 壳\nsave\n", folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines.value(1), "error script line 4: “job.xlsx”正由另一个程序编辑，已以只读方式打开。若要保存修改，请用“另存为”换一个名称保存。");
    EXPECT_EQ(cellA1(folder + "/copy.xlsx"), "Sheet1!A1\t'壳'");
    EXPECT_EQ(cellA1(job), "Sheet1!A1\t'旧'");

    // The owner's save goes through unasked; its close removes the lock file,
    // and then the shell opens and saves without a word.
    book->sheet(1)->range("A1").setValue("测试");
    book->save();
    EXPECT_EQ(cellA1(job), "Sheet1!A1\t'测试'");
    // The holder's own save went through without showing a dialog.
    EXPECT_EQ(scripted.ui.transcript(), QStringList());
    book->close(false);
    EXPECT_FALSE(QFile::exists(lock));
    r = runShell("in-use-free", "open \"" + job + "\"\nset A1 壳\nsave\n", folder);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, QStringList()) << r.lines.join('\n').toStdString();
    EXPECT_EQ(cellA1(job), "Sheet1!A1\t'壳'");
    EXPECT_FALSE(QFile::exists(lock)); // the shell removed its own on leaving
}

TEST(ShellScript, ALockLeftByAProgramThatWasKilledIsTakenOverWithoutAWord)
{
    const QString folder = installFolder("stale-lock");
    const QString job = workbookByAnotherProgram(folder, "旧");
    // The child opens the workbook, which writes the lock file, and then kills itself with
    // SIGKILL. Nothing of its own gets to run afterwards, so the lock is left behind. The parent
    // reaps it before checking the lock.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        fx::excel::Application app;
        app.workbooks()->open(job);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(QFile::exists(folder + "/.~job.xlsx.lock"));
    // The holder named in the lock is gone, so the shell takes over the lock with no question (an
    // empty transcript), saves, and removes the lock on leaving.
    const ShellRun r = runShell("stale-lock", "open \"" + job + "\"\nset A1 新\nsave\n", folder);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, QStringList()) << r.lines.join('\n').toStdString();
    EXPECT_EQ(cellA1(job), "Sheet1!A1\t'新'");
    EXPECT_FALSE(QFile::exists(folder + "/.~job.xlsx.lock"));
}

// Under a file-size limit (ulimit -f) a save too large for it fails as on a
// full disk: the shell says so and goes on, and the workbook on disk is the
// one it opened. Before, the signal of the limit ended the shell mid-save.
TEST(ShellScript, ASaveBeyondTheFileSizeLimitSaysSoAndKeepsTheWorkbook)
{
    const QString folder = installFolder("file-size-limit");
    const QString job = workbookByAnotherProgram(folder, "旧");
    QFile f(job);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Keeping the original bytes lets the test show afterwards that the failed save did not touch
    // the file at all.
    const QByteArray before = f.readAll();
    f.close();
    const ShellRun r = fx::shelltest::runShellScript(tmpDir() + "/file-size-limit.txt",
                                                     "open \"" + job + "\"\nset A1 新\nsave\n", folder,
                                                     before.size() / 2);
    EXPECT_EQ(r.status, 1) << r.lines.join('\n').toStdString();
    EXPECT_EQ(r.lines, QStringList{"error script line 3: 无法保存“job.xlsx”：文件超过了系统允许的大小"
                                   "（磁盘已满或达到了文件大小的限制）。磁盘上原来的文件保持不变。"})
        << r.lines.join('\n').toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(cellA1(job), "Sheet1!A1\t'旧'");
    // No lock file and no partly written file matching ".~job.xlsx.*" may be left behind after the
    // failed save.
    EXPECT_EQ(QDir(folder).entryList({".~job.xlsx.*"}, QDir::Files | QDir::Hidden), QStringList());
}

// Two shells: A has the workbook open for editing; B's Save As over it is
// refused before any question, naming A as opening it does, and the file
// stays A's. Once A has saved and ended, B's Save As goes through.
TEST(ShellScript, SaveAsNeverReplacesAWorkbookAnotherShellHasOpen)
{
    const QString folder = installFolder("save-as-held");
    const QString job = workbookByAnotherProgram(folder, "旧");
    const QString lock = folder + "/.~job.xlsx.lock", done = folder + "/b-done";
    // A opens and changes the workbook, then blocks on waitfile until the done file exists, and
    // only then saves. That keeps A holding the workbook while B tries its Save As.
    fx::shelltest::BackgroundShell a(tmpDir() + "/save-as-held-a.txt",
                                     "open \"" + job + "\"\nset A1 A的\nwaitfile \"" + done + "\"\nsave\n", folder);
    // Waits until A has taken the workbook. Without this wait, B could run before A's lock existed
    // and go through.
    ASSERT_TRUE(fx::shelltest::waitForHolder(job));
    ShellRun r = runShell("save-as-held-b", "new\nset A1 B的\nsave \"" + job + "\"\n", folder);
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 1) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines[0].startsWith("error script line 3: 无法保存“job.xlsx”：它正由另一个程序打开编辑（用户 "))
        << r.lines[0].toStdString();
    // The holder named in B's error must be A's process, found through the pid BackgroundShell
    // reports.
    EXPECT_TRUE(r.lines[0].contains(QStringLiteral("，进程 %1，").arg(a.pid()))) << r.lines[0].toStdString();
    EXPECT_TRUE(r.lines[0].endsWith(" 起）。请换一个名称保存，或等那个程序关闭它后再试。磁盘上原来的文件保持不变。"))
        << r.lines[0].toStdString();
    EXPECT_EQ(cellA1(job), "Sheet1!A1\t'旧'");

    // Creating the empty done file releases A's waitfile. finish() then waits for A to save and
    // exit.
    QFile(done).open(QIODevice::WriteOnly);
    const ShellRun ra = a.finish();
    EXPECT_EQ(ra.status, 0) << ra.lines.join('\n').toStdString();
    EXPECT_EQ(cellA1(job), "Sheet1!A1\t'A的'");
    EXPECT_FALSE(QFile::exists(lock));

    // The job now exists with no holder, so B is asked only whether to replace it. The queued Yes
    // answers that question.
    r = runShell("save-as-free", "new\nset A1 B的\nanswer Yes\nsave \"" + job + "\"\n", folder);
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(fx::shelltest::readXlsxWithOpenpyxl(job).contains("Sheet1!A1\t'B的'"));
}

// A script's waitfile waits as long as the program that started the shell
// runs; once that one has ended, nobody is left to make the file: the shell
// says so and ends instead of waiting for ever.
TEST(ShellScript, AWaitForAFileEndsOnceTheProgramThatStartedTheShellHasEnded)
{
    const QString folder = installFolder("waitfile-starter");
    // "there" is made now, so the first waitfile returns at once. "never" is never made, so the
    // second one waits.
    const QString there = folder + "/there", never = folder + "/never", transcript = folder + "/transcript.txt";
    QFile(there).open(QIODevice::WriteOnly);
    QFile script(folder + "/script.txt");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("waitfile \"" + there + "\"\nwaitfile \"" + never + "\"\n").toUtf8());
    script.close();
    // The starter starts the shell in the background and ends when the test lets it.
    QProcess starter;
    starter.setProcessEnvironment(fx::shelltest::shellEnvironment(folder + "/shell-settings"));
    // With sh -c, the words after the command string become $0, $1 and $2: the shell path, the
    // script and the transcript file. The shell runs in the background, and the starter blocks in
    // "read line" on its standard input until the test closes it.
    starter.start("/bin/sh", {"-c", "\"$0\" --script \"$1\" > \"$2\" 2>/dev/null & read line",
                              QStringLiteral(FX_INSTALL_DIR "/fenestrix-shell"), script.fileName(), transcript});
    ASSERT_TRUE(starter.waitForStarted(fx::shelltest::kTestWaitMs));
    auto lines = [&] {
        QFile f(transcript);
        // Gives an empty list until the shell has created the transcript file, so polling can
        // start before the file exists.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    };
    // Polls every 20 ms until at least count lines are present or kTestWaitMs has passed. The
    // check after it then reports whatever was there.
    auto waitForLines = [&](qsizetype count) {
        QDeadlineTimer deadline(fx::shelltest::kTestWaitMs);
        while (lines().size() < count && !deadline.hasExpired())
            QThread::msleep(20);
    };
    waitForLines(1);
    EXPECT_EQ(lines(), QStringList{"waitfile " + there}); // and it waits for the second file
    // End of input ends the starter's "read", so the starter exits and the shell in the background
    // outlives it.
    starter.closeWriteChannel();
    ASSERT_TRUE(starter.waitForFinished(fx::shelltest::kTestWaitMs));
    waitForLines(2);
    EXPECT_EQ(lines(), (QStringList{"waitfile " + there,
                                    "error script line 2: 等待文件 " + never + " 时，启动脚本的程序已经结束"}));
}

// Another program's lock file beside the workbook (LibreOffice's, or a
// spreadsheet program's owner file): the shell's Save As leaves the file
// alone, naming the holder, before asking whether to replace it; opening
// offers it read-only. A lock whose holder seems gone is the user's to take
// over first, and only then is he asked whether to replace the file.
TEST(ShellScript, SaveAsAndOpenHonourOtherProgramsLockFiles)
{
    const QString folder = installFolder("office-lock");
    const QString job = workbookByAnotherProgram(folder, "旧");
    auto place = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    auto bytes = [&] {
        QFile f(job);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    const QString refused = "error script line %1: 无法保存“job.xlsx”：它正由另一个程序打开编辑（%2）。"
                            "请换一个名称保存，或等那个程序关闭它后再试。磁盘上原来的文件保持不变。";
    const QString replace = "msgbox Fenestrix | 此位置中已经存在名为“job.xlsx”的文件。是否替换该文件？ -> Yes";
    struct Case {
        QString file;
        QByteArray bytes;
        QString holder;
    };
    QByteArray owner("\x04" "wang");
    // The name field is padded with spaces to a fixed 54 bytes before the next field is appended.
    owner += QByteArray(54 - owner.size(), ' ');
    owner += QByteArray("\x02\x00\x8b\x73\xe5\x5d", 6); // "王工" in UTF-16
    // The first two cases differ only in whether the lock names a user, which decides whether the
    // holder text starts with "用户". The third is the other lock format, which names only a user.
    const QList<Case> cases = {
        {".~lock.job.xlsx#", ",,pc-7,13.12.2026 18:44,file:///home/wang/.config/libreoffice/4;",
         "计算机 pc-7，2026-12-13 18:44 起；锁定文件“.~lock.job.xlsx#”"},
        {".~lock.job.xlsx#", ",王工,pc-7,13.12.2026 18:44,file:///home/wang/.config/libreoffice/4;",
         "用户 王工，计算机 pc-7，2026-12-13 18:44 起；锁定文件“.~lock.job.xlsx#”"},
        {"~$job.xlsx", owner, "用户 王工；锁定文件“~$job.xlsx”"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        place(c.file, c.bytes);
        // Nothing is asked: a question left unanswered would end the script itself.
        ShellRun r = runShell("office-lock-save", "new\nset A1 B的\nsave \"" + job + "\"\n", folder);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.lines, QStringList{refused.arg(3).arg(c.holder)});
        EXPECT_EQ(bytes(), before);

        r = runShell("office-lock-open", "answer No\nopen \"" + job + "\"\n", folder);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.lines.value(0).startsWith("msgbox Fenestrix | “job.xlsx”正由另一个程序打开编辑（" + c.holder + "）。"))
            << r.lines.value(0).toStdString();
        EXPECT_EQ(r.lines.value(1), "error script line 2: 没有打开“job.xlsx”：它正由另一个程序编辑。");
        // The lock file is removed at the end of each case so the next case starts with only its
        // own lock present.
        QFile::remove(folder + "/" + c.file);
    }

    // A LibreOffice lock of this computer whose user runs no LibreOffice here:
    // the user is asked whether it is left over before anything else. No
    // refuses as for a running holder; Yes removes it, and then the file is
    // replaced once he says so.
    const QString stale = "用户 fx-nobody，计算机 " + QSysInfo::machineHostName()
                        + "，2026-12-13 18:44 起；锁定文件“.~lock.job.xlsx#”；那个程序似乎已不在运行，锁定文件可能是遗留的";
    const QString takeOver = "msgbox Fenestrix | “job.xlsx”正由另一个程序打开编辑（" + stale + "）。\\n\\n"
                             "若您确定没有程序在编辑它，可以删除锁定文件后继续。是否删除锁定文件并继续？\\n"
                             "（选“是”删除锁定文件并继续；选“否”不继续，文件保持不变。） -> ";
    // The lock names this machine's host and a user who runs nothing here, so the shell takes its
    // holder to be gone. The trailing fields only need to parse.
    place(".~lock.job.xlsx#", ",fx-nobody," + QSysInfo::machineHostName().toUtf8() + ",13.12.2026 18:44,x;");
    ShellRun r = runShell("office-lock-stale-no", "new\nset A1 B的\nanswer No\nsave \"" + job + "\"\n", folder);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines, QStringList({takeOver + "No", refused.arg(4).arg(stale)}));
    EXPECT_EQ(bytes(), before);
    EXPECT_TRUE(QFile::exists(folder + "/.~lock.job.xlsx#"));

    // Two answers are queued: the first lets the shell remove the leftover lock, the second agrees
    // to replace the existing file.
    r = runShell("office-lock-stale", "new\nset A1 B的\nanswer Yes\nanswer Yes\nsave \"" + job + "\"\n", folder);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, QStringList({takeOver + "Yes", replace}));
    EXPECT_TRUE(fx::shelltest::readXlsxWithOpenpyxl(job).contains("Sheet1!A1\t'B的'"));
    EXPECT_FALSE(QFile::exists(folder + "/.~lock.job.xlsx#"));
}

TEST(ShellScript, ASaveAsksBeforeReplacingAWorkbookAnotherProgramSavedMeanwhile)
{
    const QString folder = installFolder("changed");
    const QString job = workbookByAnotherProgram(folder, "旧");
    fx::ScopedScriptedUi scripted;
    fx::excel::Application app;
    // Opened in this process under the scripted UI, so the save's question is answered through
    // scripted.ui and recorded in its transcript.
    fx::excel::Workbook *book = app.workbooks()->open(job);
    book->sheet(1)->range("A1").setValue("我的");
    // Another program (one that leaves no lock file) saves the workbook meanwhile.
    workbookByAnotherProgram(folder, "他的");

    scripted.ui.answer("No");
    try {
        // With the answer No, the save must throw. Returning normally would mean it replaced the
        // other program's file.
        book->save();
        ADD_FAILURE() << "saved over the other program's file";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.description(), "没有保存“job.xlsx”：磁盘上的文件在您打开或上次保存之后已被另一个程序修改。"
                                   "若要保留您的修改，请用“另存为”换一个名称保存。");
    }
    // A refused save leaves the workbook marked as changed, so the edit is not lost without a
    // trace.
    EXPECT_FALSE(book->saved());
    EXPECT_EQ(cellA1(job), "Sheet1!A1\t'他的'");
    EXPECT_EQ(scripted.ui.transcript(),
              QStringList{"msgbox Fenestrix | “job.xlsx”在您打开或上次保存之后已被另一个程序修改并保存。\\n\\n"
                          "若保存，您的版本将替换它，另一个程序保存的修改将丢失。是否替换？\\n"
                          "（选“否”不保存，可以用“另存为”换一个名称保存您的修改。） -> No"});

    scripted.ui.clearTranscript();
    scripted.ui.answer("Yes");
    // The queued Yes lets this save replace the other program's version on disk.
    book->save();
    EXPECT_EQ(cellA1(job), "Sheet1!A1\t'我的'");
    // Its own save is no change by another program: the next save asks nothing.
    book->sheet(1)->range("A1").setValue("再改");
    book->save();
    // The transcript was cleared before the Yes save, so a size of 1 means only that save asked
    // and the later save asked nothing.
    EXPECT_EQ(scripted.ui.transcript().size(), 1);
    EXPECT_EQ(cellA1(job), "Sheet1!A1\t'再改'");
    // Without alerts (a macro) nothing is asked and nothing replaced.
    workbookByAnotherProgram(folder, "他的");
    // With alerts off, a file changed on disk makes the save throw without asking, and the other
    // program's version stays on disk.
    app.setDisplayAlerts(false);
    EXPECT_THROW(book->save(), fx::VbError);
    EXPECT_EQ(cellA1(job), "Sheet1!A1\t'他的'");
}
