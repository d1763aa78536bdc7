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
#include "stockvault/ui/bj_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_sub.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <unistd.h>

namespace stockvault::test {
namespace {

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
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0);
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
                                             folder, 120000);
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

} // namespace
} // namespace stockvault::test
