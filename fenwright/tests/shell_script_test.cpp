// The control panel run from the workbook shell's script on the sample job,
// with the add-in and settings of the assembled install folder.
#include "common/gbk.h"
#include "common/ini.h"
#include "host/testing/shell_run.h"
#include "platform/excel/file_lock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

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
                                             "open \"" + fx::shelltest::sampleJob() + "\"\n" + script, install);
    }

    // Sets every switch of the panel: the given ones ticked, the others clear.
    static QString switches(const QList<int> &ticked, int scope)
    {
        QString s;
        for (int i = 1; i <= 14; ++i)
            s += QStringLiteral("form MainForm Check%1 %2\n").arg(i).arg(ticked.contains(i) ? 1 : 0);
        return s + QStringLiteral("form MainForm Option%1 True\nform MainForm click Command1\n").arg(scope);
    }

    void killRunMidway(const QList<int> &ticked, const QString &answers, const QStringList &midRun);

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
        "msgbox 系统提示 | " + QDir::toNativeSeparators(out + "/门窗表.xls") + "已经存在!\\n覆盖请选“是”，改名请选“否”，退出请选“取消” -> No",
        "inputbox 系统提示 | 请输入更改后的文件名 -> 旧门窗表",
        "msgbox 系统提示 | 当前任务完成!\\n原有的“" + QDir::toNativeSeparators(out + "/门窗表.xls") + "”已改名为“"
            + QDir::toNativeSeparators(out + "/旧门窗表.XLS") + "”，本次的结果写入“"
            + QDir::toNativeSeparators(out + "/门窗表.xls") + "”。 -> OK",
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

TEST_F(ShellScript, AScheduleAnotherProgramHoldsOpenIsNeitherAskedAboutNorReplaced)
{
    // This test process holds the schedule's lock file as a second shell
    // editing it does; the shell running the panel is another process.
    QDir().mkpath(out);
    const QString schedule = out + "/门窗表.xls";
    QFile old(schedule);
    old.open(QIODevice::WriteOnly);
    old.write("schedule being edited");
    old.close();
    ASSERT_EQ(fx::excel::takeWorkbookLock(schedule), fx::excel::LockResult::Taken);
    const QByteArray oldLog = "earlier log\r\n";
    QFile earlier(install + "/log.txt");
    earlier.open(QIODevice::WriteOnly);
    earlier.write(oldLog);
    earlier.close();

    ShellRun r = run(switches({4, 12}, 1) + "macro FormShow\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 3) << r.lines.join("\n").toStdString();
    const QString refusal = r.lines[1];
    EXPECT_TRUE(refusal.startsWith("msgbox 系统提示 | 请关闭当前已打开的门窗表表格文件后再试！\\n“"
                                   + QDir::toNativeSeparators(schedule) + "”正由另一个程序打开编辑（用户 "))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("，进程 %1，").arg(::getpid()))) << refusal.toStdString();
    EXPECT_TRUE(refusal.endsWith("本次运行没有写入它，也没有运行任何任务。 -> OK")) << refusal.toStdString();
    QFile kept(schedule);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "schedule being edited");
    kept.close();
    // No job ran: the log is the earlier one, and the other program's lock stands.
    QFile log(install + "/log.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), oldLog);
    EXPECT_TRUE(QFileInfo::exists(fx::excel::lockFileOf(schedule)));

    // Once the other program has closed it, the ordinary question comes back.
    fx::excel::releaseWorkbookLock(schedule);
    r = run(switches({4}, 1) + "answer Yes\nmacro FormShow\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines.value(2), "msgbox 系统提示 | 当前任务完成! -> OK") << r.lines.join("\n").toStdString();
    EXPECT_GT(QFileInfo(schedule).size(), 100);
    EXPECT_FALSE(QFileInfo::exists(fx::excel::lockFileOf(schedule)));
}

// Two shells: A has the region collector's output open for editing; B's
// collect asks about the existing file and is then refused at the save,
// naming A, and never says it completed. B writes nothing over A's file:
// A's own save afterwards is what the file holds.
TEST_F(ShellScript, TheRegionCollectorNeverReplacesAnOutputAnotherShellHasOpen)
{
    QDir().mkpath(out);
    QDir().mkpath(install + "/a");
    const QString output = out + "/窗号单元格统计.xls", done = install + "/b-done";
    fx::shelltest::BackgroundShell a(install + "/a/script.txt",
                                     "new\nset A1 A的统计\nsave \"" + output + "\"\nwaitfile \"" + done
                                         + "\"\nset A2 A又改\nsave\n",
                                     install);
    ASSERT_TRUE(fx::shelltest::waitForHolder(output));
    QFile written(output);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray aBytes = written.readAll();
    written.close();

    const ShellRun r = run("answer C5:D6\n"
                           "form chRange click Command1\n"
                           "form chRange click Command2\n"
                           "answer Yes\n"
                           "form chRange click Command3\n"
                           "macro chRange\n");
    EXPECT_EQ(r.status, 0) << r.lines.join("\n").toStdString();
    const QString all = r.lines.join("\n");
    // The collector takes its output's lock before anything else: the other
    // shell's workbook is refused with its holder named, and nothing is set
    // aside or written.
    EXPECT_TRUE(all.contains("”正由另一个程序打开编辑（")) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("，进程 %1，").arg(a.pid()))) << all.toStdString();
    EXPECT_FALSE(all.contains("当前任务完成")) << all.toStdString();
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), aBytes) << "the collector wrote over the other shell's file";
    written.close();

    QFile(done).open(QIODevice::WriteOnly);
    const ShellRun ra = a.finish();
    EXPECT_EQ(ra.status, 0) << ra.lines.join("\n").toStdString();
    // Read as .xlsx (its content whatever its extension), as openpyxl takes no ".xls".
    const QString copy = out + "/读回.xlsx";
    ASSERT_TRUE(QFile::copy(output, copy));
    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(copy);
    EXPECT_TRUE(cells.contains("Sheet1!A1\t'A的统计'")) << cells.join('\n').toStdString();
    EXPECT_TRUE(cells.contains("Sheet1!A2\t'A又改'")) << cells.join('\n').toStdString();
}

TEST_F(ShellScript, TheDrawingSheetJobAsksAboutItsOldOutputAndOverwritesIt)
{
    QDir().mkpath(out);
    QFile old(out + "/窗号大样统计.xls");
    old.open(QIODevice::WriteOnly);
    old.write("old drawings");
    old.close();
    const ShellRun r = run(switches({11}, 1) + "answer Yes\nmacro FormShow\n");
    EXPECT_EQ(r.status, 0);
    const QStringList expected = {
        "dialog MainForm shown",
        "msgbox 系统提示 | " + QDir::toNativeSeparators(out + "/窗号大样统计.xls") + "已经存在!\\n覆盖请选“是”，改名请选“否”，退出请选“取消” -> Yes",
        "msgbox 系统提示 | 当前任务完成! -> OK",
        "dialog MainForm closed",
    };
    EXPECT_EQ(r.lines, expected);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_NE(old.readAll(), "old drawings");
}

TEST_F(ShellScript, CommandsThatAddASheetBeforeTheActiveOneKeepEverySheetThroughASave)
{
    // A statistics workbook written by another program, its statistics sheet
    // first and active, a sheet of the user's own after it.
    const QString book = install + "/统计.xlsx";
    const auto w = fx::shelltest::writeXlsxWithOpenpyxl(
        book, "[('统计表_主材', [['主材名称', '主材代号', '主材长度', '主材数量', '主材角度', '原料长度', '原料数量', '优化率'],"
              " [None, None, 1200, 4], [None, None, 800, 2], ['框料', 'KC-01', None, None, 45, 6000, 2, 0.9]]),"
              " ('备注', [['备注内容'], [None, 42]])]");
    ASSERT_EQ(w.status, 0) << w.err.toStdString();
    struct Case {
        const char *macro;
        QString added;      // the new sheet, placed first
        QString addedCell;  // one of its cells as read back
    };
    const Case cases[] = {
        {"xcXlb", "下料表", "下料表!B1\t'型'"},
        {"xcHz", "汇总表_主材", "汇总表_主材!A1\t'主材汇总表'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.macro);
        const QString saved = install + "/" + c.added + ".xlsx";
        const ShellRun r = fx::shelltest::runShellScript(
            install + "/script.txt",
            QStringLiteral("open \"%1\"\nsheet 统计表_主材\nmacro %2\nsave \"%3\"\n").arg(book, c.macro, saved), install);
        EXPECT_EQ(r.status, 0) << r.lines.join("\n").toStdString();
        const QStringList back = fx::shelltest::readXlsxWithOpenpyxl(saved);
        ASSERT_GE(back.size(), 3) << r.lines.join("\n").toStdString();
        EXPECT_EQ(back.mid(0, 3), (QStringList{"sheet\t" + c.added + "\tvisible", "sheet\t统计表_主材\tvisible",
                                               "sheet\t备注\tvisible"}));
        for (const QString &cell : {c.addedCell, QStringLiteral("统计表_主材!A1\t'主材名称'"),
                                    QStringLiteral("统计表_主材!F4\t6000"), QStringLiteral("备注!A1\t'备注内容'"),
                                    QStringLiteral("备注!B2\t42")})
            EXPECT_TRUE(back.contains(cell)) << cell.toStdString() << "\n" << back.join("\n").toStdString();
    }
}

// The weight run on a workbook and a weight list both written by other
// programs: a code whose weight in the list is empty, a word or 0 gets no
// weight and no total (an earlier total is emptied), and is named in the
// run's message and the log; a row without a code is logged by its row only.
TEST_F(ShellScript, TheWeightRunTreatsAWeightThatIsNoUsableNumberAsMissing)
{
    const QString job = install + "/job.xlsx";
    const QString saved = install + "/saved.xlsx";
    const auto made = fx::shelltest::runPython(QStringLiteral(R"(
import sys, sqlite3, openpyxl
db = sqlite3.connect(sys.argv[3])
for code, weight in (('TL90-04', None), ('TL90-05', ''), ('TL90-06', '待定'), ('TL90-07', 0)):
    db.execute('UPDATE lcName SET 线重 = ? WHERE 代号 = ?', (weight, code))
db.commit()
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb['1#楼']
ws['S8'] = 0.5; ws['T8'] = '=S8*P8*Q8/1000'   # an earlier weight and total
ws['O37'] = None                               # a row without a code
wb.save(sys.argv[2])
)"), {fx::shelltest::sampleJob(), job, install + "/mdb/newdb.mdb"});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();

    const ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + job + "\"\nsheet \"1#楼\"\n" + switches({14}, 2) + "macro FormShow\nsave \"" + saved + "\"\n", install);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    EXPECT_EQ(r.lines.mid(0, 3),
              (QStringList{"dialog MainForm shown",
                           "msgbox 系统提示 | 当前任务完成,但存在错误!\\n主材线重检索:报价数据库中没有以下代号的线重,"
                           "其线重和重量单元格已清空:TL90-04、TL90-05、TL90-06、TL90-07 -> OK",
                           "dialog MainForm closed"}));

    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])['1#楼']
for r in (5, 6, 7, 8, 9, 37, 38):
    print(r, ws.cell(r, 15).value, ws.cell(r, 19).value, ws.cell(r, 20).value)
)"), {saved});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed().split('\n'), (QStringList{"5 TL90-03 0.884 =S5*P5*Q5/1000",
                                                           "6 TL90-04 None None", "7 TL90-05 None None",
                                                           "8 TL90-06 None None", "9 TL90-07 None None",
                                                           "37 None None None", "38 TL90-02 1.196 =S38*P38*Q38/1000"}));
    QString log;
    ASSERT_TRUE(fx::readGbkFile(install + "/log.txt", log));
    const QStringList lines = log.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 6) << log.toStdString();
    EXPECT_EQ(lines[0], "主材线重检索错误:");
    EXPECT_TRUE(lines[1].endsWith("第6行主材代号TL90-04在报价数据库中没有线重,线重和重量已清空!")) << lines[1].toStdString();
    EXPECT_TRUE(lines[4].endsWith("第9行主材代号TL90-07在报价数据库中没有线重,线重和重量已清空!")) << lines[4].toStdString();
    EXPECT_TRUE(lines[5].endsWith("第37行没有主材代号,线重和重量已清空!")) << lines[5].toStdString();
}

TEST_F(ShellScript, SettingsOkStoresTheChangesOfEveryPage)
{
    // A change on the optimisation page, then one on the last page, OK while
    // the last page is in view: both reach sysInfo.ini; a change after the
    // last OK is dropped by close.
    const QString ini = install + "/sysInfo.ini";
    fx::WriteIni(ini, "Option1", "lcYh2", "0");
    fx::WriteIni(ini, "Option1", "lccd", "6000");
    fx::WriteIni(ini, "Option4", "mcb4", "0");
    fx::WriteIni(ini, "Option4", "gs1", "1");
    const ShellRun r = run("form SetForm SSTab1 优化设置\n"
                           "form SetForm lcYh2 1\n"
                           "form SetForm lccd 6500\n"
                           "form SetForm SSTab1 其它选项\n"
                           "form SetForm mcb4 1\n"
                           "form SetForm click Command4\n"
                           "form SetForm gs1 0\n"
                           "form SetForm click Command5\n"
                           "macro SysSet\n");
    EXPECT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    EXPECT_EQ(fx::ReadIni(ini, "Option1", "lcYh2"), "1");
    EXPECT_EQ(fx::ReadIni(ini, "Option1", "lccd"), "6500");
    EXPECT_EQ(fx::ReadIni(ini, "Option4", "mcb4"), "1");
    EXPECT_EQ(fx::ReadIni(ini, "Option4", "gs1"), "1");
}

TEST(ShellInstall, ACopiedInstallFolderWritesIntoItsOwnFolders)
{
    // The shipped settings, untouched: the output folder is the copy's own.
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/fenwright-copied-install"));
    QString switches;
    for (int i = 1; i <= 14; ++i)
        switches += QStringLiteral("form MainForm Check%1 %2\n").arg(i).arg(i == 4 ? 1 : 0);
    const ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + fx::shelltest::sampleJob() + "\"\n" + switches
            + "form MainForm Option2 True\nform MainForm click Command1\nmacro FormShow\n",
        install);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成! -> OK")) << r.lines.join("\n").toStdString();
    EXPECT_GT(QFileInfo(install + "/output/门窗表.xls").size(), 100);
}

} // namespace

namespace {

// Without sysInfo.ini the control panel says which file is missing and which
// setting it could not read, and nothing more.
TEST(ShellScriptNoSettings, TheControlPanelNamesTheMissingSettingsFile)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/fenwright-shell-no-ini"));
    ASSERT_TRUE(QFile::remove(install + "/sysInfo.ini"));
    const fx::shelltest::ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt", "open \"" + fx::shelltest::sampleJob() + "\"\nmacro FormShow\n", install);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, QStringList{"error 13 找不到设置文件“" + QDir::toNativeSeparators(install + "/sysInfo.ini")
                                   + "”，读不到 [cs1] 的 Check1"});
}

} // namespace

namespace {

// A workbook another program wrote at the path (one sheet, `text` in A1),
// as an earlier output of the user's; its bytes.
QByteArray writeEarlierOutput(const QString &path, const QString &text)
{
    const auto w = fx::shelltest::writeXlsxWithOpenpyxl(path, QStringLiteral("[('旧表', [['%1', 1200]])]").arg(text));
    EXPECT_EQ(w.status, 0) << w.err.toStdString();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The files of a folder, hidden ones included.
QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

} // namespace

TEST_F(ShellScript, AJobThatFailsAfterSavingItsWorkbookPutsTheEarlierOutputBack)
{
    // A cutting-list sheet whose pages reach past row 32767, as the jobs that
    // count rows in 16 bits cannot walk: the drawing sheet overflows there.
    const QString longSheet = install + "/长表.xlsx";
    const auto made = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = '长表'
for top in range(1, 32744, 34):
    ws.cell(top, 1, '门窗立面')
wb.save(sys.argv[1])
)"),
                                               {longSheet});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    const QString ini = install + "/sysInfo.ini";
    auto shown = [&](const QString &name) { return QDir::toNativeSeparators(out + "/" + name + ".xls"); };
    auto putBack = [&](const QString &name) { return "\\n“" + shown(name) + "”没有重新生成，原有的文件已放回。"; };
    struct Case {
        const char *road;
        QList<int> ticked;
        QStringList outputs;            // earlier outputs in the folder, each overwritten
        std::function<void()> arrange;
        QString workbook;               // the workbook the run reads
        QString closing;                // the run's last message
    };
    const QString missing = install + "/无此文件夹";
    const QList<Case> cases = {
        {"the summary, the quotation database's folder missing", {1}, {"材料统计"},
         [&] {
             fx::WriteIni(ini, "Option", "Text2", missing);
             fx::WriteIni(ini, "Option1", "lcYh1", "1");
             fx::WriteIni(ini, "Option1", "lcYh3", "0");
         },
         fx::shelltest::sampleJob(),
         "msgbox 系统提示 | 当前任务完成,但存在错误!\\n材料统计汇总因错误中止(当前错误:路径未找到:文件夹“"
             + QDir::toNativeSeparators(missing) + "”不存在)。" + putBack("材料统计") + " -> OK"},
        {"the summary, a grouping switch empty", {1}, {"材料统计"},
         [&] {
             fx::WriteIni(ini, "Option1", "lcYh1", "0");
             fx::WriteIni(ini, "Option", "lcHz1", "");
         },
         fx::shelltest::sampleJob(),
         "msgbox 系统提示 | 当前任务完成,但存在错误!\\n材料统计汇总因错误中止(当前错误:设置文件“"
             + QDir::toNativeSeparators(ini) + "”中 [Option] 的 lcHz1 的值“”不能使用：类型不匹配)。" + putBack("材料统计")
             + " -> OK"},
        {"the schedule, a column switch no truth value", {1, 4, 11}, {"材料统计", "门窗表", "窗号大样统计"},
         [&] { fx::WriteIni(ini, "Option4", "mcb1", "abc"); }, fx::shelltest::sampleJob(),
         putBack("材料统计") + putBack("门窗表") + putBack("窗号大样统计") + " -> OK"},
        {"the drawing sheet overflows", {11}, {"窗号大样统计"}, [] {}, longSheet,
         "msgbox 系统提示 | 当前任务完成,但存在错误!\\n窗号大样因错误中止(当前错误:溢出)。" + putBack("窗号大样统计") + " -> OK"},
    };
    const QString shipped = install + "/shipped.ini";
    QFile::copy(ini, shipped);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        QFile::remove(ini);
        QFile::copy(shipped, ini);
        QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        fx::WriteIni(ini, "Option", "Text4", out);
        c.arrange();
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        QMap<QString, QByteArray> earlier;
        QString answers;
        for (const QString &name : c.outputs) {
            earlier[name + ".xls"] = writeEarlierOutput(out + "/" + name + ".xls", "旧的" + name);
            answers += "answer Yes\n";
        }
        const ShellRun r = fx::shelltest::runShellScript(install + "/script.txt",
                                                         "open \"" + c.workbook + "\"\n" + switches(c.ticked, 1)
                                                             + answers + "macro FormShow\n",
                                                         install);
        const std::string transcript = r.lines.join('\n').toStdString();
        ASSERT_EQ(r.status, 0) << transcript;
        const QStringList boxes = r.lines.filter("msgbox ");
        ASSERT_FALSE(boxes.isEmpty()) << transcript;
        EXPECT_TRUE(boxes.last().endsWith(c.closing)) << transcript;
        // A job's failure is told once, by the run's last message.
        EXPECT_EQ(boxes.filter("当前错误:").size(), c.closing.contains("当前错误:") ? 1 : 0) << transcript;
        // Every earlier output is back byte for byte, and nothing is left beside it.
        for (auto it = earlier.cbegin(); it != earlier.cend(); ++it)
            EXPECT_TRUE(bytesOf(out + "/" + it.key()) == it.value()) << it.key().toStdString() << " changed";
        EXPECT_EQ(filesIn(out), QStringList(earlier.keys())) << transcript;
    }
}

// Runs the panel in a shell of its own with the given switches (scope
// "当前活动文件") and answers, and kills that shell (SIGKILL) once every file
// of midRun stands in the output folder. The run is held there: another
// program holds the quotation database, so the run's export waits for it.
void ShellScript::killRunMidway(const QList<int> &ticked, const QString &answers, const QStringList &midRun)
{
    QProcess holder;
    holder.start(QStringLiteral("/usr/bin/python3"),
                 {"-c", "import sqlite3, sys\n"
                        "db = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                        "db.execute('BEGIN EXCLUSIVE')\n"
                        "print('held', flush=True)\n"
                        "sys.stdin.read()\n",
                  install + "/mdb/newdb.mdb"});
    ASSERT_TRUE(holder.waitForReadyRead(fx::shelltest::kTestWaitMs)) << holder.readAllStandardError().toStdString();
    QFile script(install + "/killed.txt");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("open \"" + fx::shelltest::sampleJob() + "\"\n" + switches(ticked, 1) + answers + "macro FormShow\n").toUtf8());
    script.close();
    QProcess shell;
    shell.setProcessEnvironment(fx::shelltest::shellEnvironment(install + "/shell-settings"));
    shell.start(QStringLiteral(FX_INSTALL_DIR "/fenestrix-shell"), {"--install", install, "--script", script.fileName()});
    ASSERT_TRUE(shell.waitForStarted(fx::shelltest::kTestWaitMs));
    QElapsedTimer waited;
    waited.start();
    while (!std::all_of(midRun.begin(), midRun.end(), [&](const QString &f) { return QFileInfo::exists(out + "/" + f); })
           && waited.elapsed() < fx::shelltest::kTestWaitMs && shell.state() == QProcess::Running)
        QThread::msleep(10);
    ::kill(pid_t(shell.processId()), SIGKILL);
    shell.waitForFinished();
    holder.closeWriteChannel();
    holder.waitForFinished(fx::shelltest::kTestWaitMs);
}

TEST_F(ShellScript, TheEarlierOutputsOfAKilledRunComeBackWhenThePanelNextStarts)
{
    QDir().mkpath(out);
    const QByteArray schedule = writeEarlierOutput(out + "/门窗表.xls", "旧门窗表");
    const QByteArray profiles = writeEarlierOutput(out + "/窗号主材统计.xls", "旧主材统计");
    // The shell runs the schedule, the export and the per-window profiles over both outputs, and is killed mid-run.
    const QStringList midRun = {".~窗号主材统计.xls.old1", ".~门窗表.xls.old1", "门窗表.xls"};
    killRunMidway({4, 6, 8}, "answer Yes\nanswer Yes\n", midRun);
    // What the kill left: both earlier outputs hidden, the schedule's new
    // workbook saved empty before it was filled, the profiles never written.
    const QStringList left = filesIn(out);
    for (const QString &f : midRun)
        ASSERT_TRUE(left.contains(f)) << left.join(' ').toStdString();
    ASSERT_FALSE(left.contains("窗号主材统计.xls"));

    // The panel's next start puts both back and says so once.
    const ShellRun r = run("macro FormShow\nmacro FormShow\n");
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const QString shown = QDir::toNativeSeparators(out);
    EXPECT_EQ(r.lines.filter("msgbox"),
              QStringList{"msgbox 系统提示 | 上次运行没有正常结束，它留下的文件已整理：\\n“" + shown
                          + "/窗号主材统计.xls”没有重新生成，原有的文件已放回。\\n“" + shown
                          + "/门窗表.xls”没有重新生成，原有的文件已放回。 -> OK"});
    EXPECT_EQ(filesIn(out), (QStringList{"窗号主材统计.xls", "门窗表.xls"}));
    EXPECT_TRUE(bytesOf(out + "/门窗表.xls") == schedule);
    EXPECT_TRUE(bytesOf(out + "/窗号主材统计.xls") == profiles);
}

// A killed run left the earlier schedule set aside and its own empty
// workbook in its place; then another program took that workbook (its lock
// file beside it) before the panel next started. On every road, whatever the
// user answers, the earlier schedule ends back under its name, under the
// name the user gave it, or named to him where it is kept: never removed
// unseen. The region collector's output goes the same way.
TEST_F(ShellScript, AKilledRunsEarlierOutputIsNeverLostBehindAnotherProgramsLock)
{
    QDir().mkpath(out);
    const QByteArray earlier = writeEarlierOutput(out + "/门窗表.xls", "旧门窗表");
    killRunMidway({4, 6}, "answer Yes\n", {".~门窗表.xls.old1", "门窗表.xls"});
    const QByteArray empty = bytesOf(out + "/门窗表.xls");
    // The killed run's own lock file stays too, held by nobody.
    const QString ownLock = ".~门窗表.xls.lock";
    const QByteArray ownLockBytes = bytesOf(out + "/" + ownLock);
    ASSERT_EQ(filesIn(out), (QStringList{ownLock, ".~门窗表.xls.old1", "门窗表.xls"}));
    ASSERT_TRUE(bytesOf(out + "/.~门窗表.xls.old1") == earlier);
    ASSERT_FALSE(empty == earlier);

    const passwd *pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    const QString me = QString::fromLocal8Bit(pw->pw_name);
    const QByteArray elsewhere = ",王工,pc-7,13.12.2026 18:44,file:///home/wg/.config/libreoffice/4;";
    // LibreOffice of this computer that has ended, its lock left behind.
    const QByteArray ended = QStringLiteral(",%1,%2,13.12.2026 18:44,file:///tmp/fx-ended-profile;")
                                 .arg(me, QSysInfo::machineHostName())
                                 .toUtf8();
    const QByteArray ownerFile = "\x04\xcd\xf5\xb9\xa4"; // a spreadsheet program's, naming 王工
    const QString schedule = QDir::toNativeSeparators(out + "/门窗表.xls");
    const QString keptNote = "上次运行没有正常结束，“门窗表.xls”原有的文件保存在“" + QDir::toNativeSeparators(out + "/.~门窗表.xls.old1")
                             + "”。";
    const QString putBack = "msgbox 系统提示 | 上次运行没有正常结束，它留下的文件已整理：\\n“" + schedule + "”没有重新生成，原有的文件已放回。 -> OK";
    const QString question = schedule + "已经存在!\\n覆盖请选“是”，改名请选“否”，退出请选“取消”";
    const QString takeOver = "那个程序似乎已不在运行，锁定文件可能是遗留的）。\\n\\n" + keptNote + "\\n\\n若您确定没有程序在编辑它";
    const QString run4 = switches({4}, 1);
    // A schedule that other program wrote into the killed run's workbook.
    const QByteArray theirs = writeEarlierOutput(install + "/那个程序的门窗表.xls", "那个程序的门窗表");
    struct Road {
        const char *road;
        QString lockFile;     // beside the killed run's output
        QByteArray lock;
        QString script;       // after the sample job is opened
        QStringList boxes;    // each message box holds its fragments, in this order
        QMap<QString, QByteArray> files; // the output folder afterwards (null bytes: any content)
    };
    const QString office = ".~lock.门窗表.xls#", owner = "~$门窗表.xls";
    const QByteArray any;
    const QList<Road> roads = {
        {"LibreOffice of another computer: named as the panel starts and at the run", office, elsewhere, run4 + "macro FormShow\n",
         {"（用户 王工，计算机 pc-7，2026-12-13 18:44 起；锁定文件“.~lock.门窗表.xls#”）。\\n" + keptNote,
          "请关闭当前已打开的门窗表表格文件后再试！\\n“" + schedule + "”正由另一个程序打开编辑（用户 王工，计算机 pc-7，"
              "2026-12-13 18:44 起；锁定文件“.~lock.门窗表.xls#”），本次运行没有写入它，也没有运行任何任务。\\n" + keptNote},
         {{office, elsewhere}, {ownLock, ownLockBytes}, {".~门窗表.xls.old1", earlier}, {"门窗表.xls", empty}}},
        {"a spreadsheet program's owner file, the same", owner, ownerFile, run4 + "macro FormShow\n",
         {"（用户 王工；锁定文件“~$门窗表.xls”）。\\n" + keptNote, "（用户 王工；锁定文件“~$门窗表.xls”），本次运行没有写入它，也没有运行任何任务。\\n" + keptNote},
         {{owner, ownerFile}, {ownLock, ownLockBytes}, {".~门窗表.xls.old1", earlier}, {"门窗表.xls", empty}}},
        {"an ended LibreOffice: 否 as the panel starts and at the run", office, ended,
         run4 + "answer No\nanswer No\nmacro FormShow\n",
         {takeOver, takeOver, "本次运行没有写入它，也没有运行任何任务。\\n" + keptNote},
         {{office, ended}, {ownLock, ownLockBytes}, {".~门窗表.xls.old1", earlier}, {"门窗表.xls", empty}}},
        {"an ended LibreOffice: 是 as the panel starts", office, ended, "answer Yes\nmacro FormShow\n",
         {takeOver, putBack}, {{"门窗表.xls", earlier}}},
        {"否 as the panel starts, 是 at the run, then 覆盖", office, ended,
         run4 + "answer No\nanswer Yes\nanswer OK\nanswer Yes\nmacro FormShow\n",
         {takeOver, takeOver, putBack, question + " -> Yes", "当前任务完成! -> OK"}, {{"门窗表.xls", any}}},
        {"否 as the panel starts, 是 at the run, then 改名", office, ended,
         run4 + "answer No\nanswer Yes\nanswer OK\nanswer No\nanswer 旧表\nmacro FormShow\n",
         {takeOver, takeOver, putBack, question + " -> No",
          "当前任务完成!\\n原有的“" + schedule + "”已改名为“" + QDir::toNativeSeparators(out + "/旧表.XLS") + "”，本次的结果写入“"
              + schedule + "”。 -> OK"},
         {{"旧表.XLS", earlier}, {"门窗表.xls", any}}},
        {"否 as the panel starts, 是 at the run, then 取消", office, ended,
         run4 + "answer No\nanswer Yes\nanswer OK\nanswer Cancel\nmacro FormShow\n",
         {takeOver, takeOver, putBack, question + " -> Cancel"}, {{"门窗表.xls", earlier}}},
        {"that program wrote its own schedule and closed it", QString(), QByteArray(), "macro FormShow\n",
         {"上次运行没有正常结束，它留下的文件已整理：\\n“" + schedule + "”已在其后重新生成，原有的文件已改名为“"
          + QDir::toNativeSeparators(out + "/门窗表(原有).xls") + "”保留。 -> OK"},
         {{"门窗表(原有).xls", earlier}, {"门窗表.xls", theirs}}},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.road);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        writeBytes(out + "/.~门窗表.xls.old1", earlier);
        writeBytes(out + "/" + ownLock, ownLockBytes);
        if (road.lockFile.isEmpty()) {
            writeBytes(out + "/门窗表.xls", theirs);
        } else {
            writeBytes(out + "/门窗表.xls", empty);
            writeBytes(out + "/" + road.lockFile, road.lock);
        }
        // The workbook the killed run left may be empty or already filled
        // (the kill comes as soon as it exists): a new output is one written
        // after this road began.
        const QDateTime before = QFileInfo(out + "/门窗表.xls").lastModified();
        const ShellRun r = run(road.script);
        const std::string transcript = r.lines.join('\n').toStdString();
        ASSERT_EQ(r.status, 0) << transcript;
        const QStringList boxes = r.lines.filter("msgbox ");
        ASSERT_EQ(boxes.size(), road.boxes.size()) << transcript;
        for (qsizetype i = 0; i < boxes.size(); ++i)
            EXPECT_TRUE(boxes[i].contains(road.boxes[i])) << i << ": " << transcript;
        EXPECT_EQ(filesIn(out), QStringList(road.files.keys())) << transcript;
        for (auto it = road.files.cbegin(); it != road.files.cend(); ++it)
            if (!it.value().isNull())
                EXPECT_TRUE(bytesOf(out + "/" + it.key()) == it.value()) << it.key().toStdString();
            else
                EXPECT_FALSE(bytesOf(out + "/" + it.key()) == earlier || QFileInfo(out + "/" + it.key()).lastModified() <= before)
                    << it.key().toStdString() << " is no new output";
        // The earlier schedule was never removed unseen: it is somewhere the
        // user was shown, unless he chose to overwrite it where it stood.
        if (!road.boxes.contains(question + " -> Yes")) {
            const QStringList files = filesIn(out);
            EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const QString &f) { return bytesOf(out + "/" + f) == earlier; }));
        }
    }

    // The region collector's output, left the same way by a killed collect.
    const QString cells = QDir::toNativeSeparators(out + "/窗号单元格统计.xls");
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    writeBytes(out + "/.~窗号单元格统计.xls.old1", earlier);
    writeBytes(out + "/窗号单元格统计.xls", empty);
    writeBytes(out + "/.~lock.窗号单元格统计.xls#", ended);
    const ShellRun r = run("answer C5:D6\nform chRange click Command1\nanswer Yes\nanswer OK\nanswer No\nanswer 旧单元格\n"
                           "form chRange click Command2\nform chRange click Command3\nmacro chRange\n");
    const std::string transcript = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << transcript;
    const QStringList boxes = r.lines.filter("msgbox ");
    ASSERT_GE(boxes.size(), 3) << transcript;
    EXPECT_TRUE(boxes[0].contains("“" + QDir::toNativeSeparators(out + "/.~窗号单元格统计.xls.old1") + "”")) << transcript;
    EXPECT_TRUE(boxes[1].contains("“" + cells + "”没有重新生成，原有的文件已放回。")) << transcript;
    EXPECT_TRUE(boxes[2].contains(cells + "已经存在!")) << transcript;
    EXPECT_TRUE(bytesOf(out + "/旧单元格.XLS") == earlier) << transcript;
    EXPECT_TRUE(filesIn(out).contains("窗号单元格统计.xls")) << transcript;
}

// Earlier outputs the user may not write (mode 444): the panel refuses the
// one answered "是" at its question, naming it, before any file is set aside,
// and runs no job; both files stay as they were, still read-only.
TEST_F(ShellScript, AReadOnlyOutputIsRefusedAtItsQuestion)
{
    QDir().mkpath(out);
    const QByteArray summary = writeEarlierOutput(out + "/材料统计.xls", "旧的材料统计");
    const QByteArray schedule = writeEarlierOutput(out + "/门窗表.xls", "旧的门窗表");
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(out + "/门窗表.xls", readOnly));
    const QByteArray oldLog = "earlier log\r\n";
    {
        QFile log(install + "/log.txt");
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(oldLog);
    }
    const ShellRun r = run(switches({1, 4}, 1) + "answer Yes\nanswer Yes\nmacro FormShow\n");
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const QString shown = QDir::toNativeSeparators(out + "/门窗表.xls");
    EXPECT_EQ(r.lines.filter("msgbox "),
              QStringList({"msgbox 系统提示 | " + QDir::toNativeSeparators(out + "/材料统计.xls")
                               + "已经存在!\\n覆盖请选“是”，改名请选“否”，退出请选“取消” -> Yes",
                           "msgbox 系统提示 | " + shown + "已经存在!\\n覆盖请选“是”，改名请选“否”，退出请选“取消” -> Yes",
                           "msgbox 系统提示 | 当前错误:路径/文件访问错误:“" + shown
                               + "”是只读文件，不能覆盖。本次运行没有写入它，也没有运行任何任务。 -> OK"}));
    EXPECT_TRUE(bytesOf(out + "/材料统计.xls") == summary);
    EXPECT_TRUE(bytesOf(out + "/门窗表.xls") == schedule);
    EXPECT_FALSE(QFile::permissions(out + "/门窗表.xls") & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    EXPECT_EQ(filesIn(out), QStringList({"材料统计.xls", "门窗表.xls"}));
    EXPECT_TRUE(bytesOf(install + "/log.txt") == oldLog); // no job ran
}

// The summary over a sheet without records, an earlier 材料统计.xls
// overwritten: whether the user stops at the first "没有…记录" question or
// goes on through every one, the earlier file comes back byte for byte and
// the closing message names the job that found nothing.
TEST_F(ShellScript, ASummaryThatFindsNothingKeepsTheEarlierOutput)
{
    struct Case {
        const char *road;
        QList<int> kinds;
        QString answers; // to the "没有…记录" questions
    };
    const QList<Case> cases = {
        {"no to the first question", {1}, "answer No\n"},
        {"yes to every question", {1, 2, 3}, "answer Yes\nanswer Yes\nanswer Yes\n"},
    };
    const QString summary = QDir::toNativeSeparators(out + "/材料统计.xls");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.road);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        const QByteArray earlier = writeEarlierOutput(out + "/材料统计.xls", "旧的材料统计");
        // A new sheet, active and empty: the scope "当前活动工作表" holds no records.
        const ShellRun r = run("insert sheet\n" + switches(c.kinds, 3) + "answer Yes\n" + c.answers + "macro FormShow\n");
        const std::string transcript = r.lines.join('\n').toStdString();
        ASSERT_EQ(r.status, 0) << transcript;
        const QStringList boxes = r.lines.filter("msgbox ");
        ASSERT_FALSE(boxes.isEmpty()) << transcript;
        EXPECT_TRUE(boxes.contains("msgbox 系统提示 | 没有主材记录可以进行汇总!是否要继续下一步工作? -> "
                                   + QString(c.answers == "answer No\n" ? "No" : "Yes")))
            << transcript;
        EXPECT_EQ(boxes.last(), "msgbox 系统提示 | 当前任务完成,但存在错误!\\n材料统计汇总没有找到可以写入“" + summary
                                    + "”的记录。\\n“" + summary + "”没有重新生成，原有的文件已放回。 -> OK")
            << transcript;
        EXPECT_TRUE(bytesOf(out + "/材料统计.xls") == earlier);
        EXPECT_EQ(filesIn(out), QStringList{"材料统计.xls"});
    }
}

// The schedule, the per-window statistics and the region collector write
// their heading row before they look for records: over an empty sheet that
// row is all they write, so each earlier file is put back and its job named.
TEST_F(ShellScript, OutputsHoldingOnlyTheirHeadingKeepTheEarlierFiles)
{
    QDir().mkpath(out);
    const QStringList names = {"门窗表", "窗号主材统计", "窗号玻璃统计", "窗号配件统计"};
    const QStringList jobs = {"创建门窗表", "窗号主材统计", "窗号玻璃统计", "窗号配件统计"};
    QMap<QString, QByteArray> earlier;
    for (const QString &name : names)
        earlier[name] = writeEarlierOutput(out + "/" + name + ".xls", "旧的" + name);
    // A new sheet, active and empty: the scope "当前活动工作表" holds no cutting list.
    ShellRun r = run("insert sheet\n" + switches({4, 8, 9, 10}, 3)
                     + "answer Yes\nanswer Yes\nanswer Yes\nanswer Yes\nanswer PK5001\nanswer *\nanswer *\nmacro FormShow\n");
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    QString closing = "msgbox 系统提示 | 当前任务完成,但存在错误!";
    for (int i = 0; i < names.size(); ++i) {
        const QString path = QDir::toNativeSeparators(out + "/" + names[i] + ".xls");
        closing += "\\n" + jobs[i] + "没有找到可以写入“" + path + "”的记录。\\n“" + path + "”没有重新生成，原有的文件已放回。";
        EXPECT_TRUE(bytesOf(out + "/" + names[i] + ".xls") == earlier[names[i]]) << names[i].toStdString();
    }
    EXPECT_EQ(r.lines.filter("msgbox ").last(), closing + " -> OK");
    EXPECT_EQ(filesIn(out), QStringList({"窗号主材统计.xls", "窗号玻璃统计.xls", "窗号配件统计.xls", "门窗表.xls"}));

    const QString cellsPath = out + "/窗号单元格统计.xls";
    const QByteArray cells = writeEarlierOutput(cellsPath, "旧的单元格");
    r = run("insert sheet\nanswer C5:D6\nform chRange Option3 True\nform chRange click Command1\nanswer Yes\n"
            "form chRange click Command2\nform chRange click Command3\nmacro chRange\n");
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const QString shown = QDir::toNativeSeparators(cellsPath);
    EXPECT_TRUE(r.lines.filter("msgbox ").last().endsWith("没有找到可以写入“" + shown + "”的记录。\\n“" + shown
                                                          + "”没有重新生成，原有的文件已放回。 -> OK"))
        << r.lines.join('\n').toStdString();
    EXPECT_TRUE(bytesOf(cellsPath) == cells);
}

// Another program's lock file beside an output (LibreOffice's, in its own
// format): the region collector and the panel refuse it, naming the holder,
// and leave the file as it was. One whose holder seems gone is the user's
// to take over, and the panel then replaces the output.
TEST_F(ShellScript, TheCollectorAndThePanelLeaveAnOutputAnotherProgramHasOpen)
{
    QDir().mkpath(out);
    auto lockBeside = [&](const QString &name, const QString &user, const QString &host) {
        QFile f(out + "/.~lock." + name + "#");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(",%1,%2,13.12.2026 18:44,file:///home/%1/.config/libreoffice/4;").arg(user, host).toUtf8());
    };
    const QString held = "”正由另一个程序打开编辑（用户 王工，计算机 pc-7，2026-12-13 18:44 起；锁定文件“.~lock.%1#”），"
                         "本次运行没有写入它，也没有运行任何任务。 -> OK";

    const QByteArray cells = writeEarlierOutput(out + "/窗号单元格统计.xls", "旧的单元格");
    lockBeside("窗号单元格统计.xls", "王工", "pc-7");
    ShellRun r = run("answer C5:D6\nform chRange click Command1\nform chRange click Command2\n"
                     "form chRange click Command3\nmacro chRange\n");
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    EXPECT_EQ(r.lines.filter("msgbox "),
              QStringList{"msgbox 系统提示 | 请关闭当前已打开的窗号单元格统计表格文件后再试！\\n“"
                          + QDir::toNativeSeparators(out + "/窗号单元格统计.xls") + held.arg("窗号单元格统计.xls")});
    EXPECT_TRUE(bytesOf(out + "/窗号单元格统计.xls") == cells);

    const QByteArray schedule = writeEarlierOutput(out + "/门窗表.xls", "旧的门窗表");
    lockBeside("门窗表.xls", "王工", "pc-7");
    r = run(switches({4}, 1) + "macro FormShow\n");
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    EXPECT_EQ(r.lines.filter("msgbox "), QStringList{"msgbox 系统提示 | 请关闭当前已打开的门窗表表格文件后再试！\\n“"
                                                     + QDir::toNativeSeparators(out + "/门窗表.xls") + held.arg("门窗表.xls")});
    EXPECT_TRUE(bytesOf(out + "/门窗表.xls") == schedule);

    // A lock of this computer by a user who runs no LibreOffice here.
    lockBeside("门窗表.xls", "fx-nobody", QSysInfo::machineHostName());
    r = run(switches({4}, 1) + "answer Yes\nanswer Yes\nmacro FormShow\n");
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const QStringList boxes = r.lines.filter("msgbox ");
    ASSERT_EQ(boxes.size(), 3) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].contains("那个程序似乎已不在运行，锁定文件可能是遗留的）。")) << boxes[0].toStdString();
    EXPECT_EQ(boxes[2], "msgbox 系统提示 | 当前任务完成! -> OK");
    EXPECT_FALSE(bytesOf(out + "/门窗表.xls") == schedule);
    EXPECT_FALSE(QFileInfo::exists(out + "/.~lock.门窗表.xls#"));
}

namespace {

// Where a run's pages are not read as the layout places them, in its lines.
// frameOff: the page whose frame label stands a row out; walkEnd: the page top
// where the walks ended while the marker stands at markerRow.
QString frameOff(const QString &sheet, int top, const QString &label, int labelRow, int foundRow, const QString &jobs)
{
    const QChar column = label == QStringLiteral("玻璃名称") ? QLatin1Char('K') : QLatin1Char('A');
    return QStringLiteral("文件:%1中,工作表:%2中,第%3行起的下料单中,%4列的“%5”应在第%6行,却在第%7行"
                          "(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上):%8没有读取这页下料单!")
        .arg(QFileInfo(fx::shelltest::sampleJob()).fileName(), sheet)
        .arg(top)
        .arg(column)
        .arg(label)
        .arg(labelRow)
        .arg(foundRow)
        .arg(jobs);
}

QString walkEnd(const QString &sheet, int row, int markerRow, const QString &jobs)
{
    return QStringLiteral("文件:%1中,工作表:%2中,第%3行应是一页下料单的首行,但A列没有“门窗立面”,而第%4行的A列是“门窗立面”"
                          "(表中插入或删除了行,其后各页已不在每34行一页的位置上):%5没有读到第%3行以后的下料单!")
        .arg(QFileInfo(fx::shelltest::sampleJob()).fileName(), sheet)
        .arg(row)
        .arg(markerRow)
        .arg(jobs);
}

// The run's closing message and log: "当前任务完成!" and no log, or the lines
// of "下料单分页错误:" under "当前任务完成,但存在错误!".
void expectPagingFaults(const ShellRun &r, const QString &install, const QStringList &faults)
{
    const std::string transcript = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << transcript;
    const QStringList boxes = r.lines.filter("msgbox ");
    ASSERT_FALSE(boxes.isEmpty()) << transcript;
    QString log;
    fx::readGbkFile(install + "/log.txt", log);
    if (faults.isEmpty()) {
        EXPECT_EQ(boxes.last(), "msgbox 系统提示 | 当前任务完成! -> OK") << transcript;
        EXPECT_EQ(log, QString());
        return;
    }
    EXPECT_EQ(boxes.last(), "msgbox 系统提示 | 当前任务完成,但存在错误!\\n" + faults.join("\\n") + " -> OK") << transcript;
    // Nothing of the page is read a row out: no item of it is a faulty row.
    EXPECT_EQ(log, "下料单分页错误:\r\n" + faults.join("\r\n") + "\r\n");
}

} // namespace

// A row inserted or deleted inside a page of "1#楼": that page's frame is off
// (its title block or headings stand a row out), so it is not read at all and
// is named with its first row; every later page of the sheet lies off the
// 34-row grid, where the jobs' walks end, named as before. The run ends with
// that error in its closing message and log.
// TL90-01 of the whole job is 1500 × 40 (24 of C1515 on 1#楼, 16 of C1515 on
// 2#楼), 1800 × 24 (12 of C1815, 2 × 6 of ZC3618) and 2100 × 12 (C2115); a
// shift at page row 6 of ZC3618's first page (row 210) leaves C1515 and C1815
// of 1#楼, one in 1#楼's first page (rows 3 or 30) none of that sheet.
TEST_F(ShellScript, ARunNamesThePageWhereAShiftStartsAndWhereItsWalksEnd)
{
    const QString jobs = QStringLiteral("材料统计、创建门窗表、表格格式检查");
    const QString one = QStringLiteral("1#楼");
    struct Case {
        const char *edit;
        QString script;
        QStringList faults;     // the lines of the closing message and the log
        QString figures;        // TL90-01 in the scratch table: length × count
    };
    const QList<Case> cases = {
        {"whole pages", "", {}, "1500×40 1800×24 2100×12"},
        {"a row inserted at A30", "select A30\ninsert rows\n",
         {frameOff(one, 1, "工程名称", 32, 33, jobs), walkEnd(one, 35, 36, jobs)}, "1500×16"},
        {"a row deleted at A30", "select A30\ndelete rows\n",
         {frameOff(one, 1, "工程名称", 32, 31, jobs), walkEnd(one, 35, 34, jobs)}, "1500×16"},
        {"row 3 deleted", "select A3\ndelete rows\n",
         {frameOff(one, 1, "玻璃名称", 4, 3, jobs), walkEnd(one, 35, 34, jobs)}, "1500×16"},
        {"a row inserted at page row 6 of ZC3618's first page", "select A210\ninsert rows\n",
         {frameOff(one, 205, "技术要求:", 221, 222, jobs), walkEnd(one, 239, 240, jobs)}, "1500×40 1800×12"},
        // Its second page and C2115 stand on the grid: they are read, and the
        // second page's quantities over I206 are linked to its list's count.
        {"a row deleted at page row 6 of ZC3618's first page and one inserted at its page row 21",
         "select A225\ninsert rows\nselect A210\ndelete rows\n", {frameOff(one, 205, "技术要求:", 221, 220, jobs)},
         "1500×40 1800×12 2100×12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        QFile::remove(install + "/log.txt");
        QDir(out).removeRecursively();
        const ShellRun r =
            run("sheet \"1#楼\"\n" + c.script + "select A1\n" + switches({1, 4, 12}, 2) + "macro FormShow\n");
        expectPagingFaults(r, install, c.faults);
        // The statistics pass's rows, read by another program.
        const fx::shelltest::PythonRun rows = fx::shelltest::runPython(QStringLiteral(R"PY(
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
q = "SELECT lcgg, SUM(lcsl) FROM lcTemp WHERE lcdh = 'TL90-01' GROUP BY lcgg ORDER BY CAST(lcgg AS REAL)"
print(' '.join('%s×%d' % (length, count) for length, count in db.execute(q)))
)PY"),
                                                                       {install + "/mdb/temp.mdb"});
        ASSERT_EQ(rows.status, 0) << rows.err.toStdString();
        EXPECT_EQ(rows.out.trimmed(), c.figures);
    }
}

// The quantity linkage with automatic linking over "1#楼" where a row was
// deleted inside ZC3618's first page and one inserted further down it: that
// page is not checked and is named; its second page, on the grid again, is
// checked against the list's count cell I206, to which its quantities are
// linked, so none of them is rewritten (Q241 =$I$206*2 stays 12, J243
// =$I$206*1 stays 6, E262's empty slot is not looked at).
TEST_F(ShellScript, TheQuantityLinkageKeepsTheLinksOfAListWhoseFirstPageIsPassedOver)
{
    const ShellRun r = run("sheet \"1#楼\"\nselect A225\ninsert rows\nselect A210\ndelete rows\nselect A1\n"
                           "form NumForm Check1 1\nform NumForm Check2 1\nform NumForm Check3 1\nform NumForm Check4 1\n"
                           "form NumForm Check5 0\nform NumForm Option3 True\nform NumForm click Command1\n"
                           "form NumForm click Command2\nmacro xldNum\nprint Q241\nprint J243\n");
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    const QString page = QStringLiteral("文件:%1中,工作表:1#楼中,第205行起的下料单中,A列的“技术要求:”应在第221行,却在第220行"
                                        "(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上),这页下料单没有检查数量关联")
                             .arg(QFileInfo(fx::shelltest::sampleJob()).fileName());
    EXPECT_EQ(r.lines.filter("msgbox ").join('\n'),
              "msgbox 系统提示 | 当前任务完成,部分末关联的数量已改正或还存在错误!\\n" + page + " -> OK");
    EXPECT_EQ(r.lines.mid(r.lines.size() - 2), (QStringList{"12", "6"}));
    QString log;
    ASSERT_TRUE(fx::readGbkFile(install + "/log.txt", log));
    EXPECT_EQ(log, "数量关联操作日志:\r\n" + page + "\r\n");
}

// The current list (scope 4) where the active cell's page lies off the
// 34-row grid: a row inserted at A10 of "1#楼" moves C1815's page to rows 36
// to 69, so G36 of the grid's page at row 35 holds the marker row's "窗号"
// and every row of it is a row out. The weight look-up reads nothing there
// and names the page; C1815's area cells, now S37 and T37 (=ROUND(1.8*1.5*12,2)
// = 32.4 and =ROUND(1.78*1.48*12,2) = 31.61), are not cleared as the weight
// cells of a profile "代号".
TEST_F(ShellScript, TheCurrentListOnAPageOffTheGridIsNotReadARowOut)
{
    const ShellRun r = run("sheet \"1#楼\"\nselect A10\ninsert rows\nselect P40\n" + switches({14}, 4)
                           + "macro FormShow\nprint S37\nprint T37\n");
    expectPagingFaults(r, install, {walkEnd(QStringLiteral("1#楼"), 35, 36, QStringLiteral("主材线重检索"))});
    EXPECT_EQ(r.lines.mid(r.lines.size() - 2), (QStringList{"32.4", "31.61"})) << r.lines.join('\n').toStdString();
}

// A row deleted or inserted inside the last page of "2#楼" (C0606's only
// page, rows 137 to 170): the page is not read by any job, its items are not
// counted half, and the run names it. By hand from the sample, 2#楼 holds 18
// glass rows of 126 panes (C1515 688×1330 ×32, C1518 430×1580 ×16 and
// 280×1700 ×8, M4827 1138×2220 ×8 and 13 panes ×4, C0606 500×500 ×10) and 16
// hardware rows of 788 (C1515 16+64+64+140.8, C1518 16+32+16+198.4, M4827
// 4+16+16+56.8+8+4+96, C0606 玻璃垫块 ×40); PK50-01 is C1518's 1500 and 1800
// ×16 and C0606's 600 ×40. Without C0606: 17 rows of 116, 15 of 748, and the
// quotation hand-over holds three windows.
TEST_F(ShellScript, ARowMovedInsideTheLastPageOfASheetKeepsThatPageOutOfEveryJob)
{
    const QString jobs = QStringLiteral("材料统计、创建门窗表、报价数据导出、表格格式检查");
    const QString two = QStringLiteral("2#楼");
    const QString whole = QStringLiteral("18/126 16/788 600×40 1500×16 1800×16 C1515 C1518 M4827 C0606");
    const QString without = QStringLiteral("17/116 15/748 1500×16 1800×16 C1515 C1518 M4827");
    struct Case {
        const char *edit;
        QString script;
        QStringList faults;
        QString figures;   // glass rows/panes, hardware rows/quantity, PK50-01, the hand-over's windows
    };
    const QList<Case> cases = {
        {"whole pages", "", {}, whole},
        {"the first profile row deleted", "select A139\ndelete rows\n",
         {frameOff(two, 137, "玻璃名称", 140, 139, jobs)}, without},
        // No marker follows: the page is known by its frame a row higher.
        {"its first row, the marker's, deleted", "select A137\ndelete rows\n",
         {frameOff(two, 137, "玻璃名称", 140, 139, jobs)}, without},
        {"a row inserted at the first glass row", "select A141\ninsert rows\n",
         {frameOff(two, 137, "技术要求:", 153, 154, jobs)}, without},
        {"a row inserted at the first hardware row", "select A160\ninsert rows\n",
         {frameOff(two, 137, "工程名称", 168, 169, jobs)}, without},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edit);
        QFile::remove(install + "/log.txt");
        QDir(out).removeRecursively();
        const ShellRun r = run("sheet \"2#楼\"\n" + c.script + "select A1\n" + switches({1, 2, 3, 4, 6, 12}, 3)
                               + "macro FormShow\n");
        expectPagingFaults(r, install, c.faults);
        // The scratch tables and the quotation hand-over, read by another program.
        const fx::shelltest::PythonRun rows = fx::shelltest::runPython(QStringLiteral(R"PY(
import sqlite3, sys
scratch = sqlite3.connect(sys.argv[1])
words = ['%d/%g' % scratch.execute('SELECT COUNT(*), SUM(%s) FROM %s' % (q, t)).fetchone() for t, q in (('blTemp', 'blsl'), ('pjTemp', 'pjsl'))]
q = "SELECT lcgg, SUM(lcsl) FROM lcTemp WHERE lcdh = 'PK50-01' GROUP BY lcgg ORDER BY CAST(lcgg AS REAL)"
words += ['%s×%d' % (length, count) for length, count in scratch.execute(q)]
words += [w for (w,) in sqlite3.connect(sys.argv[2]).execute('SELECT 窗号 FROM MjTemp ORDER BY ID')]
print(' '.join(words))
)PY"),
                                                                       {install + "/mdb/temp.mdb", install + "/mdb/newdb.mdb"});
        ASSERT_EQ(rows.status, 0) << rows.err.toStdString();
        EXPECT_EQ(rows.out.trimmed(), c.figures);
    }
}
