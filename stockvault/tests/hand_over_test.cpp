// Two programs on one newdb.mdb. This test process is quotation workspace A
// (its main window in process); the other program is a real second process:
// the Stockvault program in script mode, or the workbook shell running the
// control panel's quotation data export. A never saves or prices the content
// another program put into the shared hand-over tables, and the program that
// replaces what A has loaded asks first.
#include "common/gbk.h"
#include "common/ini.h"
#include "host/testing/shell_run.h"
#include "platform/ui/scripted_ui.h"
#include "stockvault/tests/fixture.h"
#include "stockvault/tests/large_job.h"
#include "platform/db/hand_over.h"
#include "stockvault/ui/bj_form.h"
#include "stockvault/ui/data_form.h"
#include "stockvault/ui/public_fun.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/own_hand_over.h"
#include "stockvault/ui/public_sub.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QThread>

#include <unistd.h>

namespace stockvault::test {
namespace {

// This test process as another program's wait names it: "进程 N(name)", the
// name as the system keeps it (/proc/self/comm).
QString thisProcess()
{
    QFile comm(QStringLiteral("/proc/self/comm"));
    comm.open(QIODevice::ReadOnly);
    return QStringLiteral("进程 %1(%2)").arg(::getpid()).arg(QString::fromLocal8Bit(comm.readAll()).trimmed());
}

// A wait in vain says how long the program really waited: at least its
// limit, and on a busy machine up to what the test saw pass. Each such
// number in the lines ("等待N秒后仍未放开") within those bounds is given as
// atLimit, the number the limit alone gives, so that the lines compare
// exactly; a number outside them stays and fails the comparison.
QStringList waitedInVain(QStringList lines, int atLimit, const QElapsedTimer &seen)
{
    static const QRegularExpression number(QStringLiteral("等待(\\d+)秒后仍未放开"));
    const qint64 seenSeconds = (seen.elapsed() + 999) / 1000;
    for (QString &line : lines) {
        const QRegularExpressionMatch m = number.match(line);
        if (m.hasMatch() && m.captured(1).toInt() >= atLimit && m.captured(1).toInt() <= seenSeconds)
            line.replace(m.capturedStart(1), m.capturedLength(1), QString::number(atLimit));
    }
    return lines;
}
QString waitedInVain(const QString &line, int atLimit, const QElapsedTimer &seen)
{
    return waitedInVain(QStringList{line}, atLimit, seen).constFirst();
}

class TwoPrograms : public ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        freshProgramState();
        ASSERT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR "/Stockvault"), path(QStringLiteral("Stockvault"))));
        // A newdb.mdb made before the mark: the programs add its tables.
        conn.execute(QStringLiteral("DROP TABLE HandOver"));
        conn.execute(QStringLiteral("DROP TABLE HandOverHolder"));
        writeBytes(QStringLiteral("job1.xdt"), kJob1);
        writeBytes(QStringLiteral("job2.xdt"), kJob2);
    }
    void TearDown() override
    {
        CloseChildForms();
        form.reset();
        shared().MyConn.reset();
        ProgramFolder::TearDown();
    }
    // Program A: this process's main window on a job given on its command line.
    void startA(const QString &job)
    {
        form = std::make_unique<MainForm>(folder, job);
        form->endProgram = [] {};
        s.ui.clearTranscript();
    }
    // Program B: the Stockvault program in this folder, in a process of its own.
    QStringList runB(const QString &script)
    {
        const QString scriptPath = path(QStringLiteral("b.txt"));
        QFile f(scriptPath);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(script.toUtf8());
        f.close();
        QProcess p;
        p.start(path(QStringLiteral("Stockvault")), {QStringLiteral("--script"), scriptPath});
        EXPECT_TRUE(p.waitForFinished(fx::shelltest::kTestWaitMs));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Program B started beside this process; finishB gives its transcript.
    std::unique_ptr<QProcess> startB(const QString &script, const QString &name = QStringLiteral("b.txt"))
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(script.toUtf8());
        f.close();
        auto p = std::make_unique<QProcess>();
        p->start(path(QStringLiteral("Stockvault")), {QStringLiteral("--script"), path(name)});
        EXPECT_TRUE(p->waitForStarted(fx::shelltest::kTestWaitMs));
        return p;
    }
    static QStringList finishB(QProcess &p)
    {
        EXPECT_TRUE(p.waitForFinished(fx::shelltest::kTestWaitMs));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // B's script to open a job (replacing what A holds) and quit.
    static QString openAndQuit(const QString &job)
    {
        return QStringLiteral("answerwhen 是否继续打开 Yes\nanswer %1\ntoolbar MainForm 2\ntoolbar MainForm 21\n").arg(job);
    }
    // Waits until the tables' content came from the source (another program's load).
    void waitForSource(const QString &source)
    {
        QDeadlineTimer deadline(fx::shelltest::kTestWaitMs);
        while (!deadline.hasExpired()) {
            if (conn.scalar(QStringLiteral("SELECT 来源 FROM HandOver")).toString() == source)
                return;
            QThread::msleep(50);
        }
        ADD_FAILURE() << "no load of " << qPrintable(source);
    }
    // Every row of the four hand-over tables.
    QStringList handOverRows()
    {
        QStringList out;
        for (const char *t : {"LcTemp", "BlTemp", "PjTemp", "MjTemp"})
            out << rows(QString::fromLatin1(t));
        return out;
    }
    // What A showed since the last look, cleared.
    QStringList shownByA()
    {
        const QStringList out = s.ui.transcript();
        s.ui.clearTranscript();
        return out;
    }
    static QString replacedMessage(const QString &command, const QString &source, const QString &mine,
                                   const QString &question, const QString &answer)
    {
        return QStringLiteral("msgbox 系统提示 | “%1”没有进行:报价数据表已被另一个程序换成了%2的数据(TIME),"
                              "不再是本程序%3的数据。\\n%4 -> %5")
            .arg(command, source, mine, question, answer);
    }
    // A transcript with the time of a replacement written as TIME.
    static QStringList withoutTimes(QStringList lines)
    {
        static const QRegularExpression time(QStringLiteral("\\(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\)"));
        for (QString &l : lines)
            l.replace(time, QStringLiteral("(TIME)"));
        return lines;
    }

    const QByteArray kJob1 = fx::toGbk(QStringLiteral("1|1|PK5001|900\r\n1|1|PK5002|1200\r\n4|1|50平开窗|C1|1.5|1.8\r\n"));
    const QByteArray kJob2 = fx::toGbk(QStringLiteral("2|1|5mm白玻|1.2\r\n4|1|推拉窗|T2|2|2.4\r\n"));
    // A job whose profiles have weights and whose hardware has no price.
    const QByteArray kJob3 = fx::toGbk(QStringLiteral("1|1|PK5001|900\r\n3|1|执手|||2\r\n4|1|50平开窗|C1|1.5|1.8\r\n"));
    fx::ScopedScriptedUi s;
    std::unique_ptr<MainForm> form;
};

TEST_F(TwoPrograms, AnotherStockvaultOpeningAJobAsksAndAThenNeitherSavesNorPricesIt)
{
    const QString job1 = path(QStringLiteral("job1.xdt")), job2 = path(QStringLiteral("job2.xdt"));
    startA(job1);
    const QString holder = QStringLiteral("进程 %1:文件“%2”").arg(::getpid()).arg(job1);

    // B is told that A has job1 loaded; No leaves the tables to A.
    QStringList b = runB(QStringLiteral("answer ") + job2 + QStringLiteral("\nanswer No\ntoolbar MainForm 2\ntoolbar MainForm 21\n"));
    const QString question = QStringLiteral("msgbox 系统提示 | 报价数据表中的数据正由另一个报价程序打开着:\\n%1\\n"
                                            "打开“%2”将替换这些数据,那个程序随后不能再保存或计算它打开的任务,须重新打开。\\n"
                                            "是否继续打开? -> %3");
    EXPECT_TRUE(b.contains(question.arg(holder, job2, QStringLiteral("No")))) << qPrintable(b.join('\n'));
    EXPECT_FALSE(b.contains(QStringLiteral("window dataForm shown"))) << qPrintable(b.join('\n'));
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList{QStringLiteral("1|50平开窗|C1|1.5|1.8")});
    form->SaveFile();
    EXPECT_EQ(shownByA(), QStringList{QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")});
    EXPECT_EQ(readBytes(QStringLiteral("job1.xdt")), kJob1);

    // Yes: B loads job2 (and quits); A's job1 is gone from the tables.
    b = runB(QStringLiteral("answer ") + job2 + QStringLiteral("\nanswer Yes\ntoolbar MainForm 2\ntoolbar MainForm 21\n"));
    EXPECT_TRUE(b.contains(question.arg(holder, job2, QStringLiteral("Yes")))) << qPrintable(b.join('\n'));
    EXPECT_TRUE(b.contains(QStringLiteral("window dataForm shown"))) << qPrintable(b.join('\n'));
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList{QStringLiteral("1|推拉窗|T2|2|2.4")});

    // A's 保存, 另存为 and 成本计算 say so and do nothing; job1.xdt keeps its bytes.
    const QString source = QStringLiteral("文件“%1”").arg(job2);
    const QString mine = QStringLiteral("打开的“%1”").arg(job1);
    const QString reopen = QStringLiteral("是否重新打开“%1”?").arg(job1);
    for (int i = 0; i < 3; ++i)
        s.ui.answer(QStringLiteral("No"));
    form->SaveFile();
    form->SaveasFile();
    form->toolbarClick(11);
    EXPECT_EQ(withoutTimes(shownByA()),
              (QStringList{replacedMessage(QStringLiteral("保存"), source, mine, reopen, QStringLiteral("No")),
                           replacedMessage(QStringLiteral("另存为"), source, mine, reopen, QStringLiteral("No")),
                           replacedMessage(QStringLiteral("成本计算"), source, mine, reopen, QStringLiteral("No"))}));
    EXPECT_EQ(readBytes(QStringLiteral("job1.xdt")), kJob1);

    // 计算报价 in a quotation dialog that was already open says so too; Yes
    // closes the dialog and asks the main window to reload.
    {
        BjForm dialog(path(QStringLiteral("cs.ini")));
        s.ui.answer(QStringLiteral("Yes"));
        dialog.computeClick();
        EXPECT_TRUE(dialog.reloadWanted());
        EXPECT_EQ(withoutTimes(shownByA()),
                  QStringList{replacedMessage(QStringLiteral("计算报价"), source, mine, reopen, QStringLiteral("Yes"))});
        EXPECT_FALSE(IsFormLoaded(QStringLiteral("bjShowForm")));
    }

    // Yes to the save's question reloads job1 (B has quit: nobody to ask);
    // then the save goes through and job1.xdt still holds job1.
    s.ui.answer(QStringLiteral("Yes"));
    form->SaveFile();
    EXPECT_EQ(withoutTimes(shownByA()),
              (QStringList{replacedMessage(QStringLiteral("保存"), source, mine, reopen, QStringLiteral("Yes")),
                           QStringLiteral("window dataForm shown")}));
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList{QStringLiteral("1|50平开窗|C1|1.5|1.8")});
    form->SaveFile();
    EXPECT_EQ(shownByA(), QStringList{QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")});
    EXPECT_EQ(readBytes(QStringLiteral("job1.xdt")), kJob1);
    EXPECT_EQ(readBytes(QStringLiteral("job2.xdt")), kJob2);
}

// The suite's own road: the control panel's 报价数据导出 in the workbook shell
// while A has job2 open.
TEST_F(TwoPrograms, TheShellsQuotationExportAsksAndAThenNeitherSavesNorPricesTheSample)
{
    // This folder is also the add-ins' install folder: the export writes
    // into its mdb/newdb.mdb.
    ASSERT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR "/sysInfo.ini"), path(QStringLiteral("sysInfo.ini"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FX_INSTALL_DIR "/mdb/temp.mdb"), path(QStringLiteral("mdb/temp.mdb"))));
    QFile::setPermissions(path(QStringLiteral("mdb/temp.mdb")), QFile::ReadOwner | QFile::WriteOwner);
    QDir().mkpath(path(QStringLiteral("temp")));
    const QString job2 = path(QStringLiteral("job2.xdt"));
    startA(job2);
    auto exportSample = [&](const QString &answer) {
        QString jobs;
        for (int i = 1; i <= 14; ++i)
            jobs += QStringLiteral("form MainForm Check%1 %2\n").arg(i).arg(i == 6 ? 1 : 0); // 报价数据导出 only
        return fx::shelltest::runShellScript(path(QStringLiteral("export.txt")),
                                             "open \"" + fx::shelltest::sampleJob() + QStringLiteral("\"\nsheet 1#楼\n") + jobs
                                                 + QStringLiteral("form MainForm Option2 True\nform MainForm click Command1\n"
                                                                  "answer %1\nanswer OK\nform MainForm click Command2\n"
                                                                  "macro MainShow\n")
                                                       .arg(answer),
                                             folder);
    };
    const QString question = QStringLiteral("msgbox 系统提示 | 报价数据表中的数据正由报价程序打开着:\\n进程 %1:文件“%2”\\n"
                                            "报价数据导出将替换这些数据,那个程序随后不能再保存或计算它打开的任务,须重新打开。\\n"
                                            "是否继续导出? -> %3")
                                 .arg(::getpid())
                                 .arg(job2);

    // No: nothing exported, and the run does not end as a complete one.
    fx::shelltest::ShellRun shell = exportSample(QStringLiteral("No"));
    ASSERT_EQ(shell.status, 0) << qPrintable(shell.lines.join('\n'));
    EXPECT_TRUE(shell.lines.contains(question.arg(QStringLiteral("No")))) << qPrintable(shell.lines.join('\n'));
    EXPECT_TRUE(shell.lines.contains(QStringLiteral("msgbox 系统提示 | 当前任务完成,但存在错误!\\n报价数据导出没有进行:"
                                                    "报价数据表中的数据正由报价程序打开着(进程 %1:文件“%2”),按您的选择没有替换,"
                                                    "报价数据表保持原来的内容。 -> OK")
                                         .arg(::getpid())
                                         .arg(job2)))
        << qPrintable(shell.lines.join('\n'));
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList{QStringLiteral("1|推拉窗|T2|2|2.4")});
    form->SaveFile();
    EXPECT_EQ(shownByA(), QStringList{QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")});

    // Yes while a program is in the middle of reading the tables (here a read
    // transaction of this test): the export waits about 10 s, rolls back and
    // says in words who has the tables open, not "database is locked".
    conn.begin();
    conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MjTemp"));
    QElapsedTimer seen;
    seen.start();
    shell = exportSample(QStringLiteral("Yes"));
    conn.rollback();
    shell.lines = waitedInVain(shell.lines, 10, seen);
    ASSERT_EQ(shell.status, 0) << qPrintable(shell.lines.join('\n'));
    const QString busy = QStringLiteral("报价数据表正被另一个报价程序(%1)使用,等待10秒后仍未放开,报价数据导出没有进行,"
                                        "报价数据表保持原来的内容。运行中的报价程序:\\n进程 %2:文件“%3”\\n"
                                        "请等它做完正在进行的操作后再试。")
                             .arg(thisProcess())
                             .arg(::getpid())
                             .arg(job2);
    // Said once, in the run's closing message; the wait was shown while it lasted.
    EXPECT_EQ(shell.lines.filter(busy).size(), 1) << qPrintable(shell.lines.join('\n'));
    EXPECT_TRUE(shell.lines.filter(QStringLiteral("当前错误:")).isEmpty()) << qPrintable(shell.lines.join('\n'));
    EXPECT_TRUE(shell.lines.filter(busy)[0].endsWith(QStringLiteral("后再试。本次标红的单元格没有导出。 -> OK")))
        << qPrintable(shell.lines.join('\n'));
    EXPECT_EQ(shell.lines.filter(QStringLiteral("wait 数据库“%1”正被%2使用,正在等待它放开")
                                     .arg(path(QStringLiteral("mdb/newdb.mdb")), thisProcess()))
                  .size(),
              1)
        << qPrintable(shell.lines.join('\n'));
    EXPECT_TRUE(shell.lines.filter(QStringLiteral("database is locked")).isEmpty()) << qPrintable(shell.lines.join('\n'));
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList{QStringLiteral("1|推拉窗|T2|2|2.4")});

    // Yes: the sample replaces job2 in the tables ("当前任务完成!").
    shell = exportSample(QStringLiteral("Yes"));
    ASSERT_EQ(shell.status, 0) << qPrintable(shell.lines.join('\n'));
    EXPECT_TRUE(shell.lines.contains(question.arg(QStringLiteral("Yes")))) << qPrintable(shell.lines.join('\n'));
    EXPECT_TRUE(shell.lines.contains(QStringLiteral("msgbox 系统提示 | 当前任务完成! -> OK"))) << qPrintable(shell.lines.join('\n'));
    EXPECT_GT(rows(QStringLiteral("MjTemp")).size(), 10);

    // A neither writes the sample into job2.xdt nor prices it under job2's name.
    const QString source = QStringLiteral("报价数据导出(工作簿“sample-job.xlsx”)");
    const QString mine = QStringLiteral("打开的“%1”").arg(job2);
    const QString reopen = QStringLiteral("是否重新打开“%1”?").arg(job2);
    s.ui.answer(QStringLiteral("No"));
    s.ui.answer(QStringLiteral("No"));
    form->SaveFile();
    form->toolbarClick(11);
    EXPECT_EQ(withoutTimes(shownByA()),
              (QStringList{replacedMessage(QStringLiteral("保存"), source, mine, reopen, QStringLiteral("No")),
                           replacedMessage(QStringLiteral("成本计算"), source, mine, reopen, QStringLiteral("No"))}));
    EXPECT_EQ(readBytes(QStringLiteral("job2.xdt")), kJob2);

    // A program that only retrieves the exported tables (no file) takes them
    // as they are and saves them under a new name.
    form.reset();
    shared() = SharedState{};
    startA(QString());
    form->toolbarClick(1);
    s.ui.answer(path(QStringLiteral("sample.xdt")));
    form->SaveFile();
    EXPECT_EQ(shownByA(), (QStringList{QStringLiteral("window dataForm shown"),
                                       QStringLiteral("save-file 保存 -> ") + path(QStringLiteral("sample.xdt")),
                                       QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")}));
    EXPECT_GT(readBytes(QStringLiteral("sample.xdt")).count("\r\n4|"), 10);
}


// A has job1 open; B opens job2 (answering 是 to its question) and stays
// open. Every command of A's data editor is refused, as 保存 is; the tables
// keep job2, and B's 保存 then writes job2.xdt as it was.
TEST_F(TwoPrograms, EveryEditorCommandAfterAReplacementIsRefusedAndTheOtherJobKeepsItsBytes)
{
    const QString job1 = path(QStringLiteral("job1.xdt")), job2 = path(QStringLiteral("job2.xdt"));
    startA(job1);
    auto *data = qobject_cast<DataForm *>(loadedForm(QStringLiteral("dataForm")));
    ASSERT_TRUE(data);
    std::unique_ptr<QProcess> b = startB(QStringLiteral("answerwhen 是否继续打开 Yes\nanswer %1\ntoolbar MainForm 2\n"
                                                        "waitfile %2\ntoolbar MainForm 3\ntoolbar MainForm 21\n")
                                             .arg(job2, path(QStringLiteral("a-done"))));
    waitForSource(fx::db::handOverFileSource(job2));
    const QStringList job2Rows = handOverRows();
    ASSERT_TRUE(job2Rows.contains(QStringLiteral("1|推拉窗|T2|2|2.4")));

    const QString source = QStringLiteral("文件“%1”").arg(job2);
    const QString mine = QStringLiteral("打开的“%1”").arg(job1);
    const QString reopen = QStringLiteral("是否重新打开“%1”?").arg(job1);
    QTableView *windows = data->grid(3);
    const struct {
        const char *command;
        std::function<void()> run;
    } commands[] = {
        {"数据刷新", [&] { data->toolbarClick(1); }},
        {"添加数据", [&] { data->toolbarClick(3); }},
        {"修改数据", [&] { data->toolbarClick(4); }},
        {"删除数据", [&] { data->toolbarClick(5); }},
        {"清空数据", [&] { data->toolbarClick(6); }},
        {"导出数据", [&] { data->toolbarClick(8); }},
        {"入单价库", [&] { data->toolbarClick(9); }},
        {"数据筛选", [&] {
             setCurrentCell(data->currentGrid(), 0, 2);
             data->dblClick();
         }},
        {"显示门窗面积数据", [&] { data->findChild<QTabWidget *>(QStringLiteral("Tab1"))->setCurrentIndex(3); }},
    };
    for (const auto &c : commands) {
        s.ui.answer(QStringLiteral("No"));
        c.run();
        EXPECT_EQ(withoutTimes(shownByA()),
                  QStringList{replacedMessage(QString::fromUtf8(c.command), source, mine, reopen, QStringLiteral("No"))})
            << c.command;
        EXPECT_EQ(handOverRows(), job2Rows) << c.command;
    }
    // The grid never shows job2's window under job1's name.
    EXPECT_NE(flexText(windows, 1, 1), QStringLiteral("推拉窗"));
    EXPECT_FALSE(QDir(path(QStringLiteral("temp"))).exists() && !QDir(path(QStringLiteral("temp"))).isEmpty());

    writeBytes(QStringLiteral("a-done"), "");
    const QStringList bSaw = finishB(*b);
    EXPECT_TRUE(bSaw.contains(QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK"))) << qPrintable(bSaw.join('\n'));
    EXPECT_EQ(readBytes(QStringLiteral("job2.xdt")), kJob2);
    EXPECT_EQ(readBytes(QStringLiteral("job1.xdt")), kJob1);

    // 是 to the offer opens job1 again once the command is over.
    s.ui.answer(QStringLiteral("Yes"));
    data->toolbarClick(5);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(withoutTimes(shownByA()),
              (QStringList{replacedMessage(QStringLiteral("删除数据"), source, mine, reopen, QStringLiteral("Yes")),
                           QStringLiteral("window dataForm shown")}));
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList{QStringLiteral("1|50平开窗|C1|1.5|1.8")});
}

namespace {
// The scripted answers, and once, when a question, dialog or input box whose
// text holds `at` comes up, something another program does meanwhile.
class MeanwhileUi : public fx::ScriptedUi {
public:
    QString at;
    std::function<void()> meanwhile;

    fx::MsgAnswer messageBox(const QString &text, const QString &title, fx::MsgButtons buttons, fx::MsgIcon icon,
                             fx::MsgDefault defaultButton) override
    {
        reached(text);
        return ScriptedUi::messageBox(text, title, buttons, icon, defaultButton);
    }
    fx::InputResult inputBox(const QString &prompt, const QString &title, const QString &defaultText) override
    {
        reached(prompt);
        return ScriptedUi::inputBox(prompt, title, defaultText);
    }
    QString saveFileName(const QString &title, const QString &dir, const QString &filter) override
    {
        reached(QStringLiteral("save-file ") + title);
        return ScriptedUi::saveFileName(title, dir, filter);
    }
    int execDialog(QDialog *dialog) override
    {
        reached(QStringLiteral("dialog ") + dialog->objectName());
        return ScriptedUi::execDialog(dialog);
    }

private:
    void reached(const QString &text)
    {
        if (meanwhile && !at.isEmpty() && text.contains(at)) {
            auto run = std::move(meanwhile);
            meanwhile = nullptr;
            run();
        }
    }
};
} // namespace

// B opens job2 while one of A's commands waits at its own dialog or
// question; the command is refused where it reads or writes the tables, and
// B's job is left as B loaded it. B's open goes through at once: A keeps the
// database locked for none of these waits (a price input box included).
TEST_F(TwoPrograms, AReplacementWhileACommandWaitsAtItsDialogOrQuestionIsFoundAtTheReadOrWrite)
{
    writeBytes(QStringLiteral("job3.xdt"), kJob3);
    for (const char *key : {"tx1", "tx2", "tx3"})
        ASSERT_TRUE(fx::WriteIni(path(QStringLiteral("cs.ini")), QStringLiteral("cs1"), QString::fromLatin1(key), QStringLiteral("1")));
    conn.execute(QStringLiteral("INSERT INTO lcName VALUES (0,'50平开窗','外框','PK5001',0.862,0,'普通铝材','')"));
    const QString job1 = path(QStringLiteral("job1.xdt")), job2 = path(QStringLiteral("job2.xdt"));
    const QString job3 = path(QStringLiteral("job3.xdt"));
    MeanwhileUi ui;
    fx::setUi(&ui);
    QStringList bSaw;
    const QString source = QStringLiteral("文件“%1”").arg(job2);
    auto shown = [&] {
        QStringList out = withoutTimes(ui.transcript());
        ui.clearTranscript();
        return out.join('\n').toStdString();
    };
    auto lines = [](const QStringList &l) { return l.join('\n').toStdString(); };
    auto whenAt = [&](const QString &at) {
        ui.at = at;
        ui.meanwhile = [&] { bSaw = runB(openAndQuit(job2)); };
    };
    auto openedJob2 = [&] { return bSaw.contains(QStringLiteral("window dataForm shown")); };

    // A program without a file of its own (it retrieved the tables): its
    // 保存 dialog is open while B opens job2.
    form = std::make_unique<MainForm>(folder, QString());
    form->endProgram = [] {};
    form->OpenFile(job1);
    shared().XdtFileName.clear();
    form->toolbarClick(1);
    shown();
    whenAt(QStringLiteral("save-file 保存"));
    ui.answer(path(QStringLiteral("mine.xdt")));
    ui.answer(QStringLiteral("No"));
    form->SaveFile();
    EXPECT_TRUE(openedJob2()) << qPrintable(bSaw.join('\n'));
    EXPECT_EQ(shown(), lines({QStringLiteral("save-file 保存 -> ") + path(QStringLiteral("mine.xdt")),
                              replacedMessage(QStringLiteral("保存"), source, QStringLiteral("检索"),
                                              QStringLiteral("是否重新检索数据?"), QStringLiteral("No"))}));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("mine.xdt"))));
    EXPECT_TRUE(shared().XdtFileName.isEmpty());

    const QString mine1 = QStringLiteral("打开的“%1”").arg(job1), reopen1 = QStringLiteral("是否重新打开“%1”?").arg(job1);
    // 删除数据, replaced while "是否确定要删除当前记录?" is asked.
    auto open = [&](const QString &job) {
        shared().XdtFileName = job;
        form->OpenFile(job);
    };
    open(job1);
    auto *data = qobject_cast<DataForm *>(loadedForm(QStringLiteral("dataForm")));
    ASSERT_TRUE(data);
    shown();
    whenAt(QStringLiteral("是否确定要删除当前记录?"));
    ui.answer(QStringLiteral("Yes"));
    ui.answer(QStringLiteral("No"));
    data->toolbarClick(5);
    EXPECT_TRUE(openedJob2()) << qPrintable(bSaw.join('\n'));
    EXPECT_EQ(shown(), lines({QStringLiteral("msgbox 系统提示 | 是否确定要删除当前记录? -> Yes"),
                              replacedMessage(QStringLiteral("删除数据"), source, mine1, reopen1, QStringLiteral("No"))}));
    EXPECT_EQ(rows(QStringLiteral("BlTemp")), QStringList{QStringLiteral("1|5mm白玻|1.2")});

    // 修改数据, replaced while the row editor is open: its OK writes nothing
    // and the dialog closes.
    open(job1);
    data = qobject_cast<DataForm *>(loadedForm(QStringLiteral("dataForm")));
    shown();
    whenAt(QStringLiteral("dialog LcForm"));
    ui.formSet(QStringLiteral("LcForm"), QStringLiteral("Text3"), QStringLiteral("PK9999"));
    ui.formClick(QStringLiteral("LcForm"), QStringLiteral("Command1"));
    ui.answer(QStringLiteral("No"));
    data->toolbarClick(4);
    EXPECT_TRUE(openedJob2()) << qPrintable(bSaw.join('\n'));
    EXPECT_EQ(shown(), lines({QStringLiteral("dialog LcForm shown"),
                              replacedMessage(QStringLiteral("修改数据"), source, mine1, reopen1, QStringLiteral("No")),
                              QStringLiteral("dialog LcForm closed")}));
    EXPECT_EQ(rows(QStringLiteral("LcTemp")), QStringList());
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList{QStringLiteral("1|推拉窗|T2|2|2.4")});

    // 输出Excel, replaced while "附件数据中有记录末找到单价!…是否继续?" is asked
    // (no price is asked for job2's categories); 计算报价, replaced while a
    // category price is asked (the hardware priced now).
    const QString mine3 = QStringLiteral("打开的“%1”").arg(job3), reopen3 = QStringLiteral("是否重新打开“%1”?").arg(job3);
    for (const bool toExcel : {true, false}) {
        if (!toExcel)
            conn.execute(QStringLiteral("INSERT INTO pjName VALUES (0,'五金','执手','','','个',10,1,'')"));
        open(job3);
        shown();
        BjForm dialog(path(QStringLiteral("cs.ini")));
        const QString question = QStringLiteral("msgbox 系统提示 | 附件数据中有记录末找到单价!\\n首条记录:名称“执手”,窗号“C1”\\n是否继续? -> Yes");
        const QString prompt = QStringLiteral("inputbox 系统提示 | 请输入第1种主材:普通铝材;非隔热材的单价: -> 20");
        whenAt(toExcel ? QStringLiteral("是否继续?") : QStringLiteral("请输入第1种主材"));
        ui.answer(toExcel ? QStringLiteral("Yes") : QStringLiteral("20"));
        ui.answer(QStringLiteral("No"));
        if (toExcel)
            dialog.exportClick();
        else
            dialog.computeClick();
        const QString command = toExcel ? QStringLiteral("输出Excel") : QStringLiteral("计算报价");
        EXPECT_TRUE(openedJob2()) << qPrintable(command) << qPrintable(bSaw.join('\n'));
        EXPECT_EQ(shown(), lines({toExcel ? question : prompt,
                                  replacedMessage(command, source, mine3, reopen3, QStringLiteral("No"))}));
        EXPECT_FALSE(IsFormLoaded(QStringLiteral("bjShowForm")));
        EXPECT_FALSE(QDir(path(QStringLiteral("temp"))).exists() && !QDir(path(QStringLiteral("temp"))).isEmpty());
    }
    fx::setUi(&s.ui);
}

// A's open asks before it replaces job1, which B holds; while the question
// waits, B deletes a window. The answer was about job1 as it was: A's load
// finds under the write lock that the content changed, and asks again,
// now naming B's unsaved deletion. No keeps B's content.
TEST_F(TwoPrograms, AnOpenAsksAgainWhenTheContentChangedWhileItsQuestionWaited)
{
    const QString job1 = path(QStringLiteral("job1.xdt")), job2 = path(QStringLiteral("job2.xdt"));
    const QString go = path(QStringLiteral("go")), end = path(QStringLiteral("end"));
    fx::db::createHandOverTables(conn);
    std::unique_ptr<QProcess> b =
        startB(QStringLiteral("answer %1\ntoolbar MainForm 2\nform dataForm Tab1 门窗面积数据\nselect dataForm Flex4 1\n"
                              "waitfile %2\nanswer Yes\ntoolbar dataForm 5\nwaitfile %3\nanswerwhen 是否保存修改 No\n"
                              "toolbar MainForm 21\n")
                   .arg(job1, go, end));
    waitForSource(fx::db::handOverFileSource(job1));
    MeanwhileUi ui;
    fx::setUi(&ui);
    form = std::make_unique<MainForm>(folder, QString());
    form->endProgram = [] {};
    QByteArray bOut;
    ui.at = QStringLiteral("是否继续打开?");
    ui.meanwhile = [&] {
        writeBytes(QStringLiteral("go"), QByteArray());
        while (!bOut.contains("记录删除成功!") && b->waitForReadyRead(30000))
            bOut += b->readAllStandardOutput();
    };
    ui.answer(job2);
    ui.answer(QStringLiteral("Yes"));
    ui.answer(QStringLiteral("No"));
    form->toolbarClick(2);
    static const QRegularExpression time(QStringLiteral(",\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\\)"));
    QStringList shown = ui.transcript();
    for (QString &l : shown)
        l.replace(time, QStringLiteral(",TIME)"));
    const QString question = QStringLiteral("msgbox 系统提示 | 报价数据表中的数据正由另一个报价程序打开着:\\n进程 %1:文件“%2”\\n%3"
                                            "打开“%4”将替换这些数据,那个程序随后不能再保存或计算它打开的任务,须重新打开。\\n"
                                            "是否继续打开? -> %5");
    EXPECT_EQ(shown, (QStringList{QStringLiteral("open-file 打开 -> ") + job2,
                                  question.arg(b->processId()).arg(job1, QString(), job2, QStringLiteral("Yes")),
                                  question.arg(b->processId())
                                      .arg(job1,
                                           QStringLiteral("这些数据有尚未保存到文件的修改(进程 %1“删除数据”之后,TIME),"
                                                          "替换后这些修改将丢失。\\n")
                                               .arg(b->processId()),
                                           job2, QStringLiteral("No"))}))
        << qPrintable(shown.join('\n'));
    EXPECT_TRUE(shared().XdtFileName.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList());
    EXPECT_EQ(rows(QStringLiteral("LcTemp")), QStringList());
    fx::setUi(&s.ui);
    writeBytes(QStringLiteral("end"), QByteArray());
    finishB(*b);
}

// While a program is in the middle of reading the tables (here: a read
// transaction of this test beside A), another program's open waits about 10
// s and then says in words that a quotation program is busy with the tables,
// and which: not "database is locked".
TEST_F(TwoPrograms, AnOpenThatWaitedInVainForTheTablesNamesTheProgramsThatHaveThemOpen)
{
    const QString job1 = path(QStringLiteral("job1.xdt")), job2 = path(QStringLiteral("job2.xdt"));
    startA(job1);
    conn.begin();
    conn.scalar(QStringLiteral("SELECT COUNT(*) FROM MjTemp"));
    QElapsedTimer seen;
    seen.start();
    std::unique_ptr<QProcess> p = startB(openAndQuit(job2));
    QByteArray out;
    while (!out.contains("打开文件出错") && p->state() != QProcess::NotRunning) {
        p->waitForReadyRead(1000);
        out += p->readAllStandardOutput();
    }
    conn.rollback(); // the reading ends: B quits without waiting again
    const QStringList b =
        waitedInVain(QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts) + finishB(*p), 10, seen);
    const QString busy = QStringLiteral("msgbox 系统提示 | 打开文件出错:报价数据表正被另一个报价程序(%4)使用,等待10秒后仍未放开,"
                                        "打开文件“%1”没有进行,报价数据表保持原来的内容。运行中的报价程序:\\n进程 %2:文件“%3”\\n"
                                        "请等它做完正在进行的操作后再试。 -> OK")
                             .arg(job2)
                             .arg(::getpid())
                             .arg(job1, thisProcess());
    EXPECT_TRUE(b.contains(busy)) << qPrintable(b.join('\n'));
    // While it waited, B showed for whom.
    EXPECT_EQ(b.filter(QStringLiteral("wait 数据库“%1”正被%2使用,正在等待它放开(已等待1秒")
                           .arg(path(QStringLiteral("mdb/newdb.mdb")), thisProcess()))
                  .size(),
              1)
        << qPrintable(b.join('\n'));
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList{QStringLiteral("1|50平开窗|C1|1.5|1.8")});
    form->SaveFile();
    EXPECT_EQ(shownByA(), QStringList{QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")});
}

// Another program (here a Python process) keeps the database locked while B
// opens a job: B shows whom it waits for, its look-up of the programs that
// hold the tables runs out, and the open stops there, naming the program
// and the time it waited. It never goes on to replace the tables of A
// without the question.
TEST_F(TwoPrograms, AnOpenWhoseLookUpOfTheHoldersRanOutStopsAndNamesTheProgramThatKeptTheLock)
{
    const QString job1 = path(QStringLiteral("job1.xdt")), job2 = path(QStringLiteral("job2.xdt"));
    startA(job1);
    writeBytes(QStringLiteral("started"), QByteArray());
    std::unique_ptr<QProcess> p = startB(QStringLiteral("waitfile %1\nwaitfile %2\n")
                                             .arg(path(QStringLiteral("started")), path(QStringLiteral("go")))
                                         + openAndQuit(job2));
    QByteArray out; // B is up once it has passed the first wait
    while (!out.contains("waitfile") && p->state() != QProcess::NotRunning) {
        p->waitForReadyRead(1000);
        out += p->readAllStandardOutput();
    }
    // It keeps its lock until B has given up.
    std::unique_ptr<QProcess> other = fx::shelltest::startLockHolder(path(QStringLiteral("mdb/newdb.mdb")));
    const QString holder = QStringLiteral("进程 %1(python3)").arg(other->processId());
    QElapsedTimer seen;
    seen.start();
    writeBytes(QStringLiteral("go"), QByteArray());
    const QStringList b =
        waitedInVain(QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts) + finishB(*p), 10, seen);
    EXPECT_TRUE(fx::shelltest::releaseLock(*other));
    EXPECT_EQ(b.filter(QStringLiteral("wait 数据库“%1”正被%2使用,正在等待它放开(已等待1秒")
                           .arg(path(QStringLiteral("mdb/newdb.mdb")), holder))
                  .size(),
              1)
        << qPrintable(b.join('\n'));
    EXPECT_TRUE(b.contains(QStringLiteral("msgbox 系统提示 | 打开文件出错:报价数据表正被另一个程序(%1)使用,等待10秒后仍未放开,"
                                          "打开文件“%2”没有进行,报价数据表保持原来的内容。请等那个程序做完后再试。 -> OK")
                               .arg(holder, job2)))
        << qPrintable(b.join('\n'));
    EXPECT_TRUE(b.filter(QStringLiteral("是否继续打开")).isEmpty()) << qPrintable(b.join('\n'));
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList{QStringLiteral("1|50平开窗|C1|1.5|1.8")});
}

// A refresh of the data editor that waits in vain is told in the program's
// own box, as a command that did not run: not as a run-time error number.
TEST_F(TwoPrograms, ARefreshThatWaitedInVainIsToldInTheProgramsOwnBox)
{
    startA(path(QStringLiteral("job1.xdt")));
    auto *data = qobject_cast<DataForm *>(loadedForm(QStringLiteral("dataForm")));
    ASSERT_TRUE(data);
    s.ui.clearTranscript();
    std::unique_ptr<QProcess> other = fx::shelltest::startLockHolder(path(QStringLiteral("mdb/newdb.mdb")));
    const QString holder = QStringLiteral("进程 %1(python3)").arg(other->processId());
    shared().MyConn->setWaitLimit(1500);
    QElapsedTimer seen;
    seen.start();
    fx::guardHandler([&] { data->toolbarClick(1); }); // as the toolbar button runs it
    EXPECT_TRUE(fx::shelltest::releaseLock(*other));
    const QStringList shown = waitedInVain(shownByA(), 2, seen);
    ASSERT_EQ(shown.size(), 2) << qPrintable(shown.join('\n'));
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("wait 数据库“%1”正被%2使用,正在等待它放开(已等待1秒")
                                        .arg(path(QStringLiteral("mdb/newdb.mdb")), holder)))
        << qPrintable(shown[0]);
    EXPECT_EQ(shown[1], QStringLiteral("msgbox 系统提示 | 报价数据表正被另一个程序(%1)使用,等待2秒后仍未放开,“数据刷新”没有进行,"
                                       "报价数据表保持原来的内容。请等那个程序做完后再试。 -> OK")
                            .arg(holder));
}

// 检索数据 while another program keeps the database locked past the wait
// (the tables hold what another program loaded earlier): it says so and
// opens nothing. It opened the editor on content it had not taken up, whose
// first command then spoke of a replacement this program never had.
TEST_F(TwoPrograms, ARetrievalWhoseLookUpRanOutSaysSoAndOpensNothing)
{
    conn.execute(QStringLiteral("INSERT INTO MjTemp VALUES (1,'推拉窗','T2',2,2.4)"));
    startA(QString());
    fx::db::markHandOverReplaced(conn, fx::db::handOverFileSource(path(QStringLiteral("job2.xdt"))));
    shared().MyConn->setWaitLimit(1500);
    std::unique_ptr<QProcess> other = fx::shelltest::startLockHolder(path(QStringLiteral("mdb/newdb.mdb")));
    const QString holder = QStringLiteral("进程 %1(python3)").arg(other->processId());
    fx::guardHandler([&] { form->toolbarClick(1); }); // as the toolbar button runs it
    fx::shelltest::releaseLock(*other);
    const QStringList shown = shownByA();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("msgbox 系统提示 | 报价数据表正被另一个程序(%1)使用,等待2秒后仍未放开,“检索数据”没有进行,"
                                           "报价数据表保持原来的内容。请等那个程序做完后再试。 -> OK")
                                .arg(holder))
        << qPrintable(shown.join('\n'));
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("dataForm")));

    // Once the database is free, 检索数据 takes the content up and the editor's commands run.
    form->toolbarClick(1);
    auto *data = qobject_cast<DataForm *>(loadedForm(QStringLiteral("dataForm")));
    ASSERT_TRUE(data);
    data->toolbarClick(1);
    EXPECT_EQ(shownByA(), QStringList{QStringLiteral("window dataForm shown")});
    EXPECT_EQ(flexText(data->grid(3), 1, 2), QStringLiteral("T2"));
}

// A job opened through a linked folder is named by the folder it links to,
// as the list of holders names it: after another Stockvault opened its own
// job and saved it as that file (through the link as well), this program's
// refusal named one file two ways ("…换成了文件“…/jobs/job1.xdt”的数据…不再是
// 本程序打开的“…/link/job1.xdt”的数据").
TEST_F(TwoPrograms, AJobOpenedThroughALinkedFolderIsNamedOneWay)
{
    const QString jobs = path(QStringLiteral("jobs")), link = path(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkpath(jobs));
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("job1.xdt")), jobs + QStringLiteral("/job1.xdt")));
    ASSERT_TRUE(QFile::link(jobs, link));
    startA(link + QStringLiteral("/job1.xdt"));
    const QString job1 = jobs + QStringLiteral("/job1.xdt");
    const QStringList b = runB(QStringLiteral("answerwhen 是否继续打开 Yes\nanswer %1\ntoolbar MainForm 2\n"
                                              "answerwhen 是否将其覆盖 Yes\nanswer %2\ntoolbar MainForm 4\ntoolbar MainForm 21\n")
                                   .arg(path(QStringLiteral("job2.xdt")), link + QStringLiteral("/job1.xdt")));
    ASSERT_TRUE(b.contains(QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK"))) << qPrintable(b.join('\n'));
    EXPECT_EQ(b.filter(QStringLiteral("是否将其覆盖")).size(), 1) << qPrintable(b.join('\n'));
    EXPECT_TRUE(b.filter(QStringLiteral("是否将其覆盖")).value(0).contains(QStringLiteral("文件“%1”正由另一个报价程序打开着").arg(job1)))
        << qPrintable(b.join('\n'));
    s.ui.answer(QStringLiteral("No"));
    form->SaveFile();
    EXPECT_EQ(withoutTimes(shownByA()),
              QStringList{replacedMessage(QStringLiteral("保存"), QStringLiteral("文件“%1”").arg(job1),
                                          QStringLiteral("打开的“%1”").arg(job1),
                                          QStringLiteral("是否重新打开“%1”?").arg(job1), QStringLiteral("No"))});
}

// A command's check of the tables' mark waits in vain while another program
// replaces them (here this test's connection, holding the database locked
// with a load half done): the command is refused as one that waited in vain
// and reads nothing. It never goes on unchecked, as for a database without
// the mark, to read what the other program commits just after.
TEST_F(TwoPrograms, ACheckThatWaitedInVainForTheMarkRefusesTheCommand)
{
    startA(path(QStringLiteral("job1.xdt")));
    shared().MyConn->setWaitLimit(200);
    conn.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    conn.execute(QStringLiteral("DELETE FROM MjTemp"));
    fx::db::markHandOverReplaced(conn, fx::db::handOverFileSource(path(QStringLiteral("job2.xdt"))));
    bool ran = false;
    QString why;
    QElapsedTimer seen;
    seen.start();
    try {
        onOwnHandOver(QStringLiteral("保存"), HandOverUse::Read, [&](fx::db::Connection &) { ran = true; });
    } catch (const fx::VbError &e) {
        why = e.description();
    }
    conn.rollback();
    why = waitedInVain(why, 1, seen);
    EXPECT_FALSE(ran);
    // The lock is this process's own: no other program to name; the time
    // given is the time waited.
    EXPECT_TRUE(why.startsWith(QStringLiteral("报价数据表正被另一个程序使用,等待1秒后仍未放开,“保存”没有进行,")))
        << qPrintable(why);
    EXPECT_EQ(shownByA(), QStringList());
}

// A job of 200,000 lines and a small one, each opened and saved by its own
// program, the second started at spread offsets after the first: whatever
// the order, each file holds only its own records afterwards (a save never
// reads tables another load is replacing).
TEST_F(TwoPrograms, ALargeAndASmallJobOpenedAndSavedCloseTogetherKeepTheirOwnRecords)
{
    const QByteArray large = largeJob(10000);
    ASSERT_EQ(large.count("\r\n"), 200000);
    const QString largeFile = path(QStringLiteral("large.xdt")), smallFile = path(QStringLiteral("job2.xdt"));

    // A user opening a job and saving it. When the other program kept the
    // tables longer than the open waits (its load or save of the large job
    // on a busy machine), the open is refused, nothing is loaded and 保存
    // cannot be pressed (the script stops there); the user, told to try
    // again once the other program is done, opens the job again.
    struct User {
        QString job, script;
        std::unique_ptr<QProcess> program;
        QStringList saw;
        int opensRefused = 0;
    };
    auto start = [&](User &u) {
        u.program = startB(QStringLiteral("answerwhen 是否继续打开 Yes\nanswerwhen 没有进行:报价数据表已被 No\nanswer %1\n"
                                          "toolbar MainForm 2\ntoolbar MainForm 3\ntoolbar MainForm 21\n")
                               .arg(u.job),
                           u.script);
    };
    const QString notSaved = QStringLiteral("error script line 5: 按钮 3(保  存)不可用");
    // True once the user is done: the program ended after its open went through.
    auto done = [&](User &u) {
        if (u.program->state() != QProcess::NotRunning && !u.program->waitForFinished(50))
            return false;
        const QStringList saw = QString::fromUtf8(u.program->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const bool refused = !saw.filter(QStringLiteral("msgbox 系统提示 | 打开文件出错:报价数据表正被")).isEmpty();
        if (refused && saw.last() == notSaved && u.opensRefused < 20) {
            ++u.opensRefused;
            start(u);
            return false;
        }
        EXPECT_EQ(u.program->exitCode(), 0) << qPrintable(saw.join('\n'));
        u.saw = saw;
        return true;
    };
    auto outcome = [](const QStringList &saw) {
        return saw.contains(QStringLiteral("msgbox 系统提示 | 保存文件成功! -> OK")) ? QStringLiteral("saved")
             : saw.filter(QStringLiteral("“保存”没有进行")).isEmpty()                ? QStringLiteral("other")
                                                                                      : QStringLiteral("refused");
    };

    QStringList outcomes;
    for (int offsetMs : {0, 150, 300, 450, 600, 800, 1000, 1300}) {
        writeBytes(QStringLiteral("large.xdt"), large);
        writeBytes(QStringLiteral("job2.xdt"), kJob2);
        User a{largeFile, QStringLiteral("large.txt")}, b{smallFile, QStringLiteral("small.txt")};
        start(a);
        QThread::msleep(offsetMs);
        start(b);
        for (bool aDone = false, bDone = false; !(aDone && bDone);) {
            aDone = aDone || done(a);
            bDone = bDone || done(b);
        }
        EXPECT_EQ(readBytes(QStringLiteral("large.xdt")), large) << offsetMs << qPrintable(a.saw.join('\n'));
        EXPECT_EQ(readBytes(QStringLiteral("job2.xdt")), kJob2) << offsetMs << qPrintable(b.saw.join('\n'));
        outcomes << QStringLiteral("%1 ms: large %2, small %3 (opens refused: %4, %5)")
                        .arg(offsetMs)
                        .arg(outcome(a.saw), outcome(b.saw))
                        .arg(a.opensRefused)
                        .arg(b.opensRefused);
        EXPECT_NE(outcome(a.saw), QStringLiteral("other")) << qPrintable(a.saw.join('\n'));
        EXPECT_NE(outcome(b.saw), QStringLiteral("other")) << qPrintable(b.saw.join('\n'));
    }
    std::printf("%s\n", qPrintable(outcomes.join('\n')));
}

} // namespace
} // namespace stockvault::test
