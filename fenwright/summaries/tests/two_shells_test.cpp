// Two workbook shells started from one install folder run the control
// panel's material statistics on two different jobs at the same time: each
// summary holds its own job's figures, each error-report viewer its own
// run's log, and the files the install folder shares (temp.mdb, log.txt)
// hold one run's content whole. A shell killed in the middle of its run
// leaves nothing the next run takes.
#include "common/gbk.h"
#include "common/ini.h"
#include "host/testing/shell_run.h"
#include "platform/db/db.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

using fx::shelltest::ShellRun;

// A job of one cutting-list page, its cells as openpyxl writes them, and
// what its run must give, worked by hand from those cells.
struct Job {
    QString file;      // the workbook's file name
    QString sheet;
    QString filter;    // the per-window profile statistics' filter (a profile name)
    QJsonObject cells;
    int badRow = 0;    // the one profile row the collection leaves out
    QString collected; // temp.mdb's lcTemp as codeLengthQuantities reads it
    QString summary;   // the summary workbook as summaryFigures reads it
};

// The cells of a page, by address.
QJsonObject cellsOf(std::initializer_list<std::pair<const char *, QJsonValue>> cells)
{
    QJsonObject out;
    for (const auto &[cell, value] : cells)
        out.insert(QString::fromUtf8(cell), value);
    return out;
}

// Job 甲: two profile groups (A-01 in rows 3 and 5 is one line of 6), a row
// whose length is no number, one glass row and one hardware item.
Job jobA()
{
    Job j{"甲工程.xlsx", "A栋", "上框", {}, 6, "A-01:1200:4 A-02:900:3 A-01:1200:2", {}};
    j.cells = cellsOf({
        {"A1", "门窗立面"}, {"G2", "A1515"}, {"I2", 2},
        {"N3", "上框"}, {"O3", "A-01"}, {"P3", 1200}, {"Q3", 4}, {"R3", "90°"},
        {"N4", "立柱"}, {"O4", "A-02"}, {"P4", 900}, {"Q4", 3}, {"R4", "45°"},
        {"N5", "上框"}, {"O5", "A-01"}, {"P5", 1200}, {"Q5", 2}, {"R5", "90°"},
        {"N6", "坏料"}, {"O6", "A-09"}, {"P6", "长"}, {"Q6", 1}, {"R6", "90°"},
        {"H5", 600}, {"I5", 900}, {"J5", 2}, {"K5", "5mm白玻"},
        {"B24", "执手"}, {"C24", "ZS-A"}, {"D24", "个"}, {"E24", 4}, {"F24", "银色"},
    });
    // 0.6 m × 0.9 m × 2 = 1.08 m².
    j.summary = "主材 A-01:1200x6 A-02:900x3 | 玻璃 5mm白玻:600x900x2=1.08 | 配件 执手:ZS-A:个:4:银色";
    return j;
}

// Job 乙: two profile groups, a row whose quantity is no number, one glass
// row and one hardware item without requirement.
Job jobB()
{
    Job j{"乙工程.xlsx", "B栋", "边框", {}, 5, "B-01:1500:5 B-02:1400:1", {}};
    j.cells = cellsOf({
        {"A1", "门窗立面"}, {"G2", "B2118"}, {"I2", 1},
        {"N3", "边框"}, {"O3", "B-01"}, {"P3", 1500}, {"Q3", 5}, {"R3", "45°"},
        {"N4", "中梃"}, {"O4", "B-02"}, {"P4", 1400}, {"Q4", 1}, {"R4", "90°"},
        {"N5", "边框"}, {"O5", "B-01"}, {"P5", 1500}, {"Q5", "两"}, {"R5", "45°"},
        {"H5", 700}, {"I5", 800}, {"J5", 3}, {"K5", "6mm白玻"},
        {"B24", "合页"}, {"C24", "HY-B"}, {"D24", "副"}, {"E24", 6},
    });
    // 0.7 m × 0.8 m × 3 = 1.68 m².
    j.summary = "主材 B-01:1500x5 B-02:1400x1 | 玻璃 6mm白玻:700x800x3=1.68 | 配件 合页:HY-B:副:6:";
    return j;
}

// The job's workbook in the folder, written by openpyxl as another program would.
QString writeJob(const QString &folder, const Job &job)
{
    const QString path = folder + "/" + job.file;
    const fx::shelltest::PythonRun r = fx::shelltest::runPython(QStringLiteral(R"(
import sys, json, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = sys.argv[2]
for cell, value in json.loads(sys.argv[3]).items():
    ws[cell] = value
wb.save(sys.argv[1])
)"), {path, job.sheet, QString::fromUtf8(QJsonDocument(job.cells).toJson(QJsonDocument::Compact))});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return path;
}

// The log a run of the job writes: its left-out row under the statistics
// heading and, when the per-window profile statistics ran too, under theirs.
QString logOf(const Job &job, bool perWindow)
{
    const QString line = QStringLiteral("文件:%1中,工作表:%2中,行:%3中有错误存在,未统计!").arg(job.file, job.sheet).arg(job.badRow);
    QString log = "主材统计错误:\r\n" + line + "\r\n";
    if (perWindow)
        log += "窗号铝材统计错误:\r\n" + line + "\r\n";
    return log;
}

// The figures of a saved summary workbook, read back by openpyxl: every
// length line of "统计表_主材" as code:length x quantity, every glass line
// as name:width x height x quantity = area, every hardware line.
QString summaryFigures(const QString &book)
{
    const fx::shelltest::PythonRun r = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
def f(v):
    if isinstance(v, float) and v == int(v):
        v = int(v)
    if isinstance(v, float):
        return '%g' % round(v, 6)
    return '' if v is None else str(v)
wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
lengths, out = [], []
for a, b, c, d in wb['统计表_主材'].iter_rows(min_row=2, max_col=4, values_only=True):
    if a is None and b is None and c is not None:
        lengths.append((c, d))
    elif b is not None:
        out += ['%s:%sx%s' % (b, f(c), f(d)) for c, d in lengths]
        lengths = []
glass = ['%s:%sx%sx%s=%s' % (r[1], f(r[2]), f(r[3]), f(r[4]), f(r[5]))
         for r in wb['汇总表_玻璃'].iter_rows(min_row=3, max_col=6, values_only=True) if isinstance(r[0], (int, float))]
hardware = [':'.join(f(v) for v in r[1:6])
            for r in wb['汇总表_配件'].iter_rows(min_row=3, max_col=6, values_only=True) if isinstance(r[0], (int, float))]
print('主材 ' + ' '.join(sorted(out)) + ' | 玻璃 ' + ' '.join(glass) + ' | 配件 ' + ' '.join(hardware))
)"), {book});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return r.out.trimmed();
}

// The rows of temp.mdb's lcTemp as code:length:quantity in their order.
QString codeLengthQuantities(const QString &install)
{
    fx::db::Connection db = fx::db::Connection::open(install + "/mdb", "temp.mdb");
    QStringList rows;
    {
        QSqlQuery q = db.query("SELECT lcdh, lcgg, lcsl FROM lcTemp ORDER BY rowid");
        while (q.next())
            rows << QStringLiteral("%1:%2:%3").arg(q.value(0).toString(), q.value(1).toString()).arg(q.value(2).toDouble());
    }
    db.close();
    return rows.join(' ');
}

QString logText(const QString &install)
{
    QString log;
    fx::readGbkFile(install + "/log.txt", log);
    return log;
}

// Waits until the condition holds (another program got that far).
// A shell the test gives up on: ended at once, its transcript shown.
fx::shelltest::ShellRun stopNow(fx::shelltest::BackgroundShell &shell)
{
    ::kill(pid_t(shell.pid()), SIGKILL);
    return shell.finish();
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs = fx::shelltest::kTestWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

void touch(const QString &path) { QFile(path).open(QIODevice::WriteOnly); }

class TwoShells : public ::testing::Test {
protected:
    void SetUp() override
    {
        install = fx::shelltest::copyOfAssembledInstall(
            QStringLiteral(FX_TEST_TMP "/two-shells-")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fx::WriteIni(install + "/sysInfo.ini", "Option1", "lcYh1", "0"); // no optimisation of the groups
        QDir().mkpath(install + "/jobs");
        a = jobA();
        b = jobB();
        a.file = QFileInfo(writeJob(install + "/jobs", a)).fileName();
        b.file = QFileInfo(writeJob(install + "/jobs", b)).fileName();
    }

    // A script of the control panel's material statistics over the job's
    // sheet with the error-report viewer: the viewer's text is saved to
    // `name`.txt and the summary workbook to `name`.xlsx in the install
    // folder. `paused` adds the per-window profile statistics, whose filter
    // is typed once `go1` is there, and the closing message is answered once
    // `go2` is there: the run stops between its collection and its summary,
    // and between writing its log and opening the viewer.
    QString script(const Job &job, const QString &name, bool paused, const QString &go1 = {}, const QString &go2 = {}) const
    {
        QString s = "open \"" + install + "/jobs/" + job.file + "\"\nsheet " + job.sheet + "\n";
        for (int i = 1; i <= 14; ++i)
            s += QStringLiteral("form MainForm Check%1 %2\n").arg(i).arg(i <= 3 || i == 13 || (paused && i == 8) ? 1 : 0);
        s += "form MainForm Option3 True\nform MainForm click Command1\n";
        if (paused)
            s += "answer " + job.filter + " --after \"" + go1 + "\"\nanswer OK --after \"" + go2 + "\"\n";
        s += "form RportForm click FileSave\nanswer \"" + install + "/" + name + ".txt\"\n"
             "macro MainShow\n"
             "save \"" + install + "/" + name + ".xlsx\"\n";
        return s;
    }

    // Runs the job to its end in a shell of its own, its outputs in a folder
    // of their own.
    void runWhole(const Job &job, const QString &name)
    {
        fx::WriteIni(install + "/sysInfo.ini", "Option", "Text4", install + "/out-" + name);
        QDir().mkpath(install + "/" + name);
        const ShellRun r = fx::shelltest::runShellScript(install + "/" + name + "/script.txt", script(job, name, false),
                                                         install, 180000);
        ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
        EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成,但存在错误! -> OK")) << r.lines.join('\n').toStdString();
    }

    // temp.mdb without profile rows, as another program may leave it: the
    // rows a shell collects are then its own.
    void emptyProfileRows() const
    {
        fx::db::Connection db = fx::db::Connection::open(install + "/mdb", "temp.mdb");
        db.execute("DELETE FROM lcTemp");
        db.close();
    }

    QString viewerText(const QString &name) const
    {
        QString text;
        fx::readGbkFile(install + "/" + name + ".txt", text);
        return text;
    }

    QString install;
    Job a, b;
};

// In each round one shell stops twice in its run: after its collection,
// while the other shell runs the other job whole, and after writing its log,
// while the other runs once more. Its summary is still built from its own
// rows and its viewer shows its own log; the other's runs are whole too.
TEST_F(TwoShells, EachRunsSummaryAndViewerHoldOnlyItsOwnJob)
{
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const Job &paused = round % 2 ? a : b, &other = round % 2 ? b : a;
        const QString p = QStringLiteral("p%1").arg(round), q1 = QStringLiteral("q%1a").arg(round),
                      q2 = QStringLiteral("q%1b").arg(round);
        const QString go1 = install + "/" + p + "-go1", go2 = install + "/" + p + "-go2";
        fx::WriteIni(install + "/sysInfo.ini", "Option", "Text4", install + "/out-" + p);
        QDir().mkpath(install + "/" + p);
        emptyProfileRows();
        fx::shelltest::BackgroundShell first(install + "/" + p + "/script.txt", script(paused, p, true, go1, go2), install);

        // Its rows are in temp.mdb: its collection has ended.
        ASSERT_TRUE(waitUntil([&] { return codeLengthQuantities(install) == paused.collected; }))
            << codeLengthQuantities(install).toStdString() << stopNow(first).lines.join('\n').toStdString();
        runWhole(other, q1);
        EXPECT_EQ(codeLengthQuantities(install), other.collected);
        touch(go1);

        // Its log is written; the other shell's next run replaces it.
        ASSERT_TRUE(waitUntil([&] { return logText(install) == logOf(paused, true); }))
            << logText(install).toStdString() << stopNow(first).lines.join('\n').toStdString();
        runWhole(other, q2);
        EXPECT_EQ(logText(install), logOf(other, false));
        touch(go2);
        const ShellRun r = first.finish();
        ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();

        EXPECT_EQ(summaryFigures(install + "/" + p + ".xlsx"), paused.summary);
        EXPECT_EQ(viewerText(p), logOf(paused, true));
        for (const QString &name : {q1, q2}) {
            EXPECT_EQ(summaryFigures(install + "/" + name + ".xlsx"), other.summary) << name.toStdString();
            EXPECT_EQ(viewerText(name), logOf(other, false)) << name.toStdString();
        }
        // The shared files hold the last run's content whole.
        EXPECT_EQ(codeLengthQuantities(install), other.collected);
        EXPECT_EQ(logText(install), logOf(other, false));
    }
}

// A shell killed after its collection, before its summary: the other
// shell's run and the next run of the killed job in the same output folder
// work as ever, each with its own figures.
TEST_F(TwoShells, AShellKilledInItsRunLeavesNothingTheNextRunsTake)
{
    fx::WriteIni(install + "/sysInfo.ini", "Option", "Text4", install + "/out-killed");
    QDir().mkpath(install + "/killed");
    {
        fx::shelltest::BackgroundShell killed(install + "/killed/script.txt",
                                              script(a, "killed", true, install + "/never", install + "/never"), install);
        ASSERT_TRUE(waitUntil([&] { return codeLengthQuantities(install) == a.collected; }))
            << stopNow(killed).lines.join('\n').toStdString();
        ASSERT_EQ(::kill(pid_t(killed.pid()), SIGKILL), 0);
        EXPECT_EQ(killed.finish().status, -1);
    }
    runWhole(b, "other");
    EXPECT_EQ(summaryFigures(install + "/other.xlsx"), b.summary);
    EXPECT_EQ(viewerText("other"), logOf(b, false));

    // The killed job again, into the killed run's output folder.
    fx::WriteIni(install + "/sysInfo.ini", "Option", "Text4", install + "/out-killed");
    QDir().mkpath(install + "/next");
    const ShellRun r = fx::shelltest::runShellScript(install + "/next/script.txt", script(a, "next", false), install, 180000);
    ASSERT_EQ(r.status, 0) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成,但存在错误! -> OK")) << r.lines.join('\n').toStdString();
    EXPECT_EQ(summaryFigures(install + "/next.xlsx"), a.summary);
    EXPECT_EQ(viewerText("next"), logOf(a, false));
    EXPECT_EQ(codeLengthQuantities(install), a.collected);
    EXPECT_EQ(logText(install), logOf(a, false));
}

} // namespace
