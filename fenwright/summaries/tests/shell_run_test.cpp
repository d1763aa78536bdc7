// The control panel's statistics, summary and quotation export jobs run in the
// workbook shell on the sample job, as a user's macro starts them; the summary
// workbook, the scratch tables and the hand-over tables are checked afterwards.
#include "common/gbk.h"
#include "common/ini.h"
#include "host/testing/shell_run.h"
#include "host/testing/test_files.h"
#include "platform/db/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

using fx::shelltest::ShellRun;

// The first column of every row of a query.
QStringList column(fx::db::Connection &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q = db.query(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// The control panel's job boxes: only the given ones ticked.
QString panelChecks(const QList<int> &ticked)
{
    QString s;
    for (int i = 1; i <= 14; ++i)
        s += QStringLiteral("form MainForm Check%1 %2\n").arg(i).arg(ticked.contains(i) ? 1 : 0);
    return s;
}

// The control panel's material statistics alone over every open workbook,
// from "1#楼" of the sample job, with the answers given; then `after`.
ShellRun runStatistics(const QString &install, const QString &answers, const QString &after = QString())
{
    return fx::shelltest::runShellScript(install + "/script.txt",
                                         "open \"" + fx::shelltest::sampleJob() + "\"\nsheet 1#楼\n" + panelChecks({1})
                                             + "form MainForm Option1 True\nform MainForm click Command1\n" + answers
                                             + "form MainForm click Command2\nmacro MainShow\n" + after,
                                         install);
}

TEST(SummariesShell, StatisticsSummariesAndExportOfTheSampleJob)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/summaries-shell/install"));
    const QString ini = install + "/sysInfo.ini";
    fx::WriteIni(ini, "Option", "Text4", install + "/output");
    fx::WriteIni(ini, "Option", "Text2", install + "/mdb");
    fx::WriteIni(ini, "Option1", "lcYh1", "1"); // the main-profile summary with the cutting optimiser
    fx::WriteIni(ini, "Option1", "lcYh3", "0");

    const QString switches = panelChecks({1, 2, 3, 6});
    const ShellRun r = fx::shelltest::runShellScript(install + "/../script.txt",
                                                     "open \"" + fx::shelltest::sampleJob() + "\"\n"
                                                     "sheet 1#楼\n"
                                                         + switches +
                                                         "form MainForm Option1 True\n"
                                                         "form MainForm click Command1\n"
                                                         "answer OK\n"
                                                         "form MainForm click Command2\n"
                                                         "macro MainShow\n"
                                                         "sheet 统计表_主材\n"
                                                         "print A1:H6\n"
                                                         "sheet 汇总表_主材\n"
                                                         "print A1:J4\n"
                                                         "sheet 汇总表_玻璃\n"
                                                         "print A1:G4\n"
                                                         "sheet 汇总表_配件\n"
                                                         "print A1:G4\n"
                                                         "save \""
                                                         + install + "/output/saved.xlsx\"\n",
                                                     install);
    const std::string transcript = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << transcript;
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成! -> OK")) << transcript;
    EXPECT_TRUE(QFileInfo(install + "/output/材料统计.xls").isFile());

    // The first profile block, lengths in the order of their numbers, optimised in its closing row.
    const int stats = r.lines.indexOf("主材名称\t主材代号\t主材长度\t主材数量\t主材角度\t原料长度\t原料数量\t优化率");
    ASSERT_GE(stats, 0) << transcript;
    EXPECT_EQ(r.lines.mid(stats + 1, 4), (QStringList{"\t\t710\t80\t\t\t\t", "\t\t860\t48\t\t\t\t",
                                                     "\t\t1010\t24\t\t\t\t", "上方\tTL90-06\t\t\t90°\t6000\t22\t0.931590909"}));
    // The main-profile summary: stock length plus the end allowance, weights from lcName.
    const int summary = r.lines.indexOf("序号\t主材名称\t主材代号\t原料长\t数量\t切角\t优化率\t线重\t总重\t备注");
    ASSERT_GE(summary, 0) << transcript;
    EXPECT_EQ(r.lines.value(summary + 1), "1\t上方\tTL90-06\t6020\t22\t90°\t93.2%\t0.574\t76.02056\t");
    const int glass = r.lines.indexOf("序号\t玻璃名称\t玻璃宽\t玻璃高\t玻璃数量\t玻璃面积\t备注");
    ASSERT_GE(glass, 0) << transcript;
    EXPECT_EQ(r.lines.value(glass + 1), "1\t5+9A+5中空玻璃\t1140\t1300\t6\t 8.89 \t");
    const int hardware = r.lines.indexOf("序号\t配件名称\t配件代号\t单位\t配件数量\t技术要求\t备注");
    ASSERT_GE(hardware, 0) << transcript;
    EXPECT_EQ(r.lines.value(hardware + 1), "1\t传动器\tCDQ-400\t套\t 70.00 \t\t");

    // The areas, quantities and ratios carry the built-in cell styles
    // Comma (3) and Percent (5) in the saved file.
    const fx::shelltest::PythonRun styles = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ids = {s.name: s.builtinId for s in wb._named_styles}
for sheet, cell in (("汇总表_玻璃", "F3"), ("汇总表_配件", "E3"), ("汇总表_主材", "G3")):
    c = wb[sheet][cell]
    print(sheet, cell, ids.get(c.style), c.number_format)
)"), {install + "/output/saved.xlsx"});
    ASSERT_EQ(styles.status, 0) << styles.err.toStdString();
    const QStringList styled = styles.out.trimmed().split('\n');
    ASSERT_EQ(styled.size(), 3) << styles.out.toStdString();
    EXPECT_TRUE(styled[0].startsWith("汇总表_玻璃 F3 3 ")) << styled[0].toStdString();
    EXPECT_TRUE(styled[1].startsWith("汇总表_配件 E3 3 ")) << styled[1].toStdString();
    EXPECT_EQ(styled[2], "汇总表_主材 G3 5 0.0%");

    // The hand-over tables: one MjTemp row a list, IDs 1 to n, every item linked to one of them.
    fx::db::Connection db = fx::db::Connection::open(install + "/mdb", "newdb.mdb");
    const QStringList ids = column(db, "SELECT ID FROM MjTemp ORDER BY rowid");
    ASSERT_EQ(ids.size(), 12);
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], QString::number(i + 1));
    // The frame area of the whole list: 24 windows of 1.48 × 1.48 m = 52.5696.
    EXPECT_EQ(column(db, "SELECT 门窗系列 || '|' || 窗号 || '|' || 框面积 FROM MjTemp WHERE ID = 1"),
              QStringList{"90系列推拉窗|C1515|52.57"});
    for (const char *table : {"LcTemp", "BlTemp", "PjTemp"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(column(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID NOT IN (SELECT ID FROM MjTemp)").arg(table)),
                  QStringList{"0"});
        EXPECT_NE(column(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), QStringList{"0"});
    }
    EXPECT_EQ(column(db, "SELECT 代号 || '|' || 长度 FROM LcTemp WHERE ID = 1 ORDER BY rowid LIMIT 1"),
              QStringList{"TL90-01|36.0"});
    db.close();
    fx::db::Connection scratch = fx::db::Connection::open(install + "/mdb", "temp.mdb");
    EXPECT_NE(column(scratch, "SELECT COUNT(*) FROM lcTemp"), QStringList{"0"});
    scratch.close();
}

// The sample job as another program saved it, with cells of the first page of
// "1#楼" changed by Python statements on the sheet `ws`.
QString changedSample(const QString &path, const QString &statements)
{
    const fx::shelltest::PythonRun r = fx::shelltest::changedSampleJob(path, QStringLiteral("ws = wb['1#楼']\n") + statements);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return path;
}

TEST(SummariesShell, ANumberTypedWithAThousandsSeparatorIsStoredAsTheNumberTheTestAccepted)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/summaries-shell/numbers"));
    fx::WriteIni(install + "/sysInfo.ini", "Option1", "lcYh1", "0");
    // The first profile row of C1515: length and quantity typed as texts.
    const QString job = changedSample(install + "/job.xlsx", "ws['P3'] = '1,500'\nws['Q3'] = ' 1,200 '");
    const QString switches = panelChecks({1, 6});
    const ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + job + "\"\nsheet 1#楼\n" + switches + "form MainForm Option3 True\nform MainForm click Command1\nmacro FormShow\n",
        install);
    const std::string transcript = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << transcript;
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成! -> OK")) << transcript;

    fx::db::Connection scratch = fx::db::Connection::open(install + "/mdb", "temp.mdb");
    EXPECT_EQ(column(scratch, "SELECT lcgg || '|' || typeof(lcsl) || '|' || lcsl FROM lcTemp ORDER BY rowid LIMIT 1"),
              QStringList{"1500|real|1200.0"});
    scratch.close();
    fx::db::Connection db = fx::db::Connection::open(install + "/mdb", "newdb.mdb");
    EXPECT_EQ(column(db, "SELECT 代号 || '|' || 长度 FROM LcTemp WHERE ID = 1 ORDER BY rowid LIMIT 1"),
              QStringList{"TL90-01|1800.0"});
    db.close();
}

TEST(SummariesShell, AnExportEndedByAnErrorSaysThatTheHandOverTablesWereLeftAsBefore)
{
    // The hand-over tables hold an earlier job; this one's glass rows are
    // refused by the database after its first window was exported.
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/summaries-shell/rollback"));
    fx::WriteIni(install + "/sysInfo.ini", "Option", "Text4", install + "/output");
    {
        fx::db::Connection db = fx::db::Connection::open(install + "/mdb", "newdb.mdb");
        db.execute("INSERT INTO MjTemp (ID, 门窗系列, 窗号, 框面积, 洞口面积) VALUES (1, '旧系列', 'OLD1', 1, 1)");
        db.execute("DROP TABLE BlTemp");
        db.execute("CREATE TABLE BlTemp (ID INTEGER, 名称 TEXT COLLATE NOCASE, 面积 REAL CHECK (面积 < 0))");
        db.close();
    }
    const QString switches = panelChecks({6});
    const ShellRun r = fx::shelltest::runShellScript(
        install + "/script.txt",
        "open \"" + fx::shelltest::sampleJob() + "\"\nsheet 1#楼\n" + switches
            + "form MainForm Option1 True\nform MainForm click Command1\nanswer OK\nform MainForm click Command2\n"
              "macro MainShow\n",
        install);
    const std::string transcript = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << transcript;
    const QString note = "报价数据导出因错误中止(当前错误:";
    const QStringList finals = r.lines.filter("msgbox 系统提示 | 当前任务完成");
    ASSERT_EQ(finals.size(), 1) << transcript;
    EXPECT_TRUE(finals[0].startsWith("msgbox 系统提示 | 当前任务完成,但存在错误!\\n" + note)) << transcript;
    EXPECT_TRUE(finals[0].endsWith("报价数据表保持运行前的内容:本次标红的单元格没有导出。 -> OK")) << transcript;

    QString log;
    ASSERT_TRUE(fx::readGbkFile(install + "/log.txt", log));
    EXPECT_TRUE(log.startsWith("报价数据导出存在以下错误:\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(note)) << log.toStdString();
    fx::db::Connection db = fx::db::Connection::open(install + "/mdb", "newdb.mdb");
    EXPECT_EQ(column(db, "SELECT 窗号 FROM MjTemp"), QStringList{"OLD1"});
    db.close();
}

TEST(SummariesShell, ACollectionRolledBackBuildsNoSummaryFromTheEarlierRows)
{
    // The scratch tables hold an earlier job's profile; this run's rows are
    // refused by the database, so its collection is rolled back.
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/summaries-shell/collection"));
    fx::WriteIni(install + "/sysInfo.ini", "Option", "Text4", install + "/output");
    fx::WriteIni(install + "/sysInfo.ini", "Option1", "lcYh1", "0");
    {
        fx::db::Connection db = fx::db::Connection::open(install + "/mdb", "temp.mdb");
        db.execute("DROP TABLE lcTemp");
        db.execute("CREATE TABLE lcTemp (lcmc TEXT, lcdh TEXT, lcgg TEXT, lcsl REAL CHECK (lcsl < 0), lcjd TEXT)");
        db.execute("INSERT INTO lcTemp VALUES ('旧型材', 'OLD-1', '1000', -1, '90')");
        db.close();
    }
    // The summary of an earlier run, saved by another program, is in the
    // output folder; the user answers Yes to overwriting it.
    const QString summary = install + "/output/材料统计.xls";
    QDir().mkpath(install + "/output");
    ASSERT_EQ(fx::shelltest::writeXlsxWithOpenpyxl(summary, R"([("统计表_主材", [["旧汇总", 1200]])])").status, 0);
    QFile earlier(summary);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray earlierBytes = earlier.readAll();
    earlier.close();
    const ShellRun r = runStatistics(install, "answer Yes\nanswer OK\n");
    const std::string transcript = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << transcript;
    const QStringList finals = r.lines.filter("msgbox 系统提示 | 当前任务完成");
    ASSERT_EQ(finals.size(), 1) << transcript;
    EXPECT_TRUE(finals[0].startsWith("msgbox 系统提示 | 当前任务完成,但存在错误!\\n材料统计因错误中止(当前错误:")) << transcript;
    EXPECT_TRUE(finals[0].endsWith("材料统计汇总表没有生成。\\n“" + QDir::toNativeSeparators(summary)
                                   + "”没有重新生成，原有的文件已放回。 -> OK"))
        << transcript;
    // The earlier summary is there byte for byte, nothing is left beside it,
    // and no optimisation of the earlier rows ran.
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), earlierBytes);
    EXPECT_EQ(QDir(install + "/output").entryList(QDir::Files | QDir::Hidden), QStringList{"材料统计.xls"});
    EXPECT_TRUE(r.lines.filter("start ").isEmpty()) << transcript;
    fx::db::Connection db = fx::db::Connection::open(install + "/mdb", "temp.mdb");
    EXPECT_EQ(column(db, "SELECT lcdh FROM lcTemp"), QStringList{"OLD-1"});
    db.close();
}

} // namespace

namespace {

// Codes of the sample job whose weight is missing, not a number or 0 keep
// the summary's lines (an empty weight, 0 kg) and are named once in the run's
// closing message and in the log, so the run does not end "当前任务完成!".
TEST(SummariesShell, CodesWithoutAUsableWeightAreNamedInTheClosingMessageAndTheLog)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/summaries-shell/weights"));
    const QString ini = install + "/sysInfo.ini";
    fx::WriteIni(ini, "Option", "Text4", install + "/output");
    fx::WriteIni(ini, "Option1", "lcYh1", "1");
    fx::WriteIni(ini, "Option1", "lcYh3", "0");
    {
        fx::db::Connection db = fx::db::Connection::open(install + "/mdb", "newdb.mdb");
        db.execute("UPDATE lcName SET 线重 = NULL WHERE 代号 = 'TL90-06'");
        db.execute("UPDATE lcName SET 线重 = '待定' WHERE 代号 = 'TL90-03'");
        db.execute("UPDATE lcName SET 线重 = 0 WHERE 代号 = 'TL90-01'");
        db.close();
    }
    const ShellRun r = runStatistics(install, "answer OK\n", "sheet 汇总表_主材\nprint A3:I5\n");
    const std::string transcript = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << transcript;
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成,但存在错误!\\n汇总表_主材:报价数据库中没有以下代号的可用线重,"
                                 "其总重无法计算:TL90-06、TL90-01、TL90-03 -> OK"))
        << transcript;
    // The lines as the summary writes them: 22 bars of 6020 mm at 0.668 kg/m
    // (TM70-06) weigh 0.668 × 6020 × 7 / 1000 = 28.14952 kg.
    const int first = r.lines.indexOf("1\t上方\tTL90-06\t6020\t22\t90°\t93.2%\t\t0");
    ASSERT_GE(first, 0) << transcript;
    EXPECT_EQ(r.lines.mid(first + 1, 2),
              (QStringList{"2\t上方\tTM70-06\t6020\t7\t90°\t80.1%\t0.668\t28.14952", "3\t上滑\tTL90-01\t6020\t26\t45°\t82.5%\t0\t0"}));
    QString log;
    ASSERT_TRUE(fx::readGbkFile(install + "/log.txt", log));
    EXPECT_TRUE(log.startsWith("主材统计错误:\r\n汇总表_主材,第3行:主材代号TL90-06在报价数据库中没有可用的线重,总重无法计算!\r"
                               "汇总表_主材,第5行:主材代号TL90-01"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("主材代号TL90-03在报价数据库中没有可用的线重")) << log.toStdString();
}

} // namespace

namespace {

// Pieces the bar plan cannot cut, typed into the sample job by another
// program: a length above the 6000 mm stock, a length of 0 and a quantity of
// −24. Their codes are not optimised: the run names each with its piece and
// row, ends with its errors, writes them to the log, and the summary prints
// no bar count, utilisation or weight for them.
TEST(SummariesShell, PiecesTheBarPlanCannotCutAreNamedAndGetNoFigures)
{
    const QString install = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/summaries-shell/uncut"));
    const QString ini = install + "/sysInfo.ini";
    fx::WriteIni(ini, "Option", "Text4", install + "/output");
    fx::WriteIni(ini, "Option1", "lcYh1", "1");
    fx::WriteIni(ini, "Option1", "lcYh3", "0");
    const QString job = changedSample(install + "/job.xlsx", "ws['P40'] = 7000\nws['P41'] = 0\nws['Q42'] = -24");
    const ShellRun r = fx::shelltest::runShellScript(install + "/script.txt",
                                                     "open \"" + job + "\"\nsheet 1#楼\n" + panelChecks({1})
                                                         + "form MainForm Option1 True\nform MainForm click Command1\n"
                                                           "answer OK\nform MainForm click Command2\nmacro MainShow\n"
                                                           "sheet 汇总表_主材\nprint A3:J20\n",
                                                     install);
    const std::string transcript = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << transcript;
    const QStringList finals = r.lines.filter("msgbox 系统提示 | 当前任务完成");
    ASSERT_EQ(finals.size(), 1) << transcript;
    const QString closing = finals[0];
    EXPECT_TRUE(closing.startsWith("msgbox 系统提示 | 当前任务完成,但存在错误!\\n汇总表_主材:以下主材没有优化,"
                                   "其原料数量、优化率和总重没有计算:"))
        << transcript;
    const QString place = "(文件:job.xlsx中,工作表:1#楼中,第%1行)";
    for (const QString &named : QStringList{"TL90-04(下料长度7000大于原料长度6000" + place.arg(40) + ")",
                                 "TL90-05(下料长度“0”不是大于0的数" + place.arg(41) + ")",
                                 "TL90-06(长度860的数量“-24”不是0或正的整数" + place.arg(42) + ")"})
        EXPECT_TRUE(closing.contains(named)) << named.toStdString() << "\n" << transcript;

    // Each of their summary lines: code, stock and angle, no bars, ratio or weight, "未优化".
    QStringList lines;
    for (const QString code : {"TL90-04", "TL90-05", "TL90-06"}) {
        const QStringList line = r.lines.filter("\t" + code + "\t");
        ASSERT_EQ(line.size(), 1) << transcript;
        const QStringList f = line[0].split('\t');
        EXPECT_EQ(f.mid(2, 8), (QStringList{code, "6020", "", f.value(5), "", f.value(7), "", "未优化"})) << line[0].toStdString();
        lines << f.value(0);
    }
    // An untouched code keeps its figures.
    const QStringList kept = r.lines.filter("\tTM70-06\t");
    ASSERT_EQ(kept.size(), 1) << transcript;
    EXPECT_FALSE(kept[0].split('\t').value(4).isEmpty()) << kept[0].toStdString();

    QString log;
    ASSERT_TRUE(fx::readGbkFile(install + "/log.txt", log));
    EXPECT_TRUE(log.contains("汇总表_主材,第" + QString::number(lines[0].toInt() + 2) + "行:主材代号TL90-04没有优化,下料长度7000大于原料长度6000"
                             + place.arg(40) + ",原料数量、优化率和总重没有计算!"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("主材代号TL90-05没有优化,下料长度“0”不是大于0的数" + place.arg(41))) << log.toStdString();
    EXPECT_TRUE(log.contains("主材代号TL90-06没有优化,长度860的数量“-24”不是0或正的整数" + place.arg(42))) << log.toStdString();
}

} // namespace
