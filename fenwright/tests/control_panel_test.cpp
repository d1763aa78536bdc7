// The control panel driven through MainShow and the scripted UI: switches,
// scope, the output-file questions, the jobs in their order, the log and the
// final message.
#include "test_support.h"

#include "common/vb.h"
#include "fenwright/forms/rport_form.h"
#include "fenwright/forms/run_form.h"
#include "fenwright/modules/run_progress.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "fenwright/modules/error_texts.h"
#include "fenwright/modules/panel_jobs.h"
#include "fenwright/modules/prepare_save.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/summaries/job_support.h"
#include "platform/excel/file_lock.h"
#include "platform/com/com.h"
#include "host/testing/test_files.h"

#include "platform/help/help.h"
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QSet>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTextEdit>

#include <memory>
#include <sys/file.h>
#include <vector>

using namespace fenwright;
using fwtest::readFileGbk;

namespace {

const char *jobName(PanelJob j)
{
    switch (j) {
    case PanelJob::CollectMaterials: return "CollectMaterials";
    case PanelJob::BuildWindowSchedule: return "BuildWindowSchedule";
    case PanelJob::EnterWindowQuantities: return "EnterWindowQuantities";
    case PanelJob::ExportQuotationData: return "ExportQuotationData";
    case PanelJob::FormatCuttingLists: return "FormatCuttingLists";
    case PanelJob::BuildWindowProfileStats: return "BuildWindowProfileStats";
    case PanelJob::BuildWindowGlassStats: return "BuildWindowGlassStats";
    case PanelJob::BuildWindowHardwareStats: return "BuildWindowHardwareStats";
    case PanelJob::BuildWindowDrawingSheet: return "BuildWindowDrawingSheet";
    case PanelJob::CheckCuttingLists: return "CheckCuttingLists";
    case PanelJob::LookupProfileWeights: return "LookupProfileWeights";
    case PanelJob::BuildSummaries: return "BuildSummaries";
    }
    return "";
}

class ControlPanel : public fwtest::FenwrightTest {
protected:
    void SetUp() override
    {
        FenwrightTest::SetUp();
        out = pt + QStringLiteral("/工作");
        recordEveryJob();
    }

    // Every job plugged in as a recorder; some add error lines.
    void recordEveryJob()
    {
        for (int j = int(PanelJob::CollectMaterials); j <= int(PanelJob::BuildSummaries); ++j) {
            const PanelJob job = PanelJob(j);
            registerPanelJob(job, [this, job](const JobCall &c) {
                QString line = QStringLiteral("%1 s=%2").arg(QString::fromLatin1(jobName(job))).arg(c.scope);
                if (job == PanelJob::CollectMaterials || job == PanelJob::BuildSummaries)
                    line += QStringLiteral(" %1%2%3").arg(int(c.profiles)).arg(int(c.glass)).arg(int(c.hardware));
                if (job == PanelJob::BuildSummaries)
                    line += QStringLiteral(" wb=") + (c.workbook ? c.workbook->fullName() : QStringLiteral("none"));
                if (c.folder != out)
                    line += QStringLiteral(" folder=") + c.folder;
                if (excel.screenUpdating())
                    line += QStringLiteral(" screen-on");
                calls << line;
                // A job with an output workbook writes it, as the real one saves it.
                if (const QString file = outputOf(job); !file.isEmpty() && !unwritten.contains(job))
                    fwtest::writeFileGbk(c.folder + "/" + file, "new " + file);
                // The summaries fill the workbook the run made (a summary that found records).
                if (job == PanelJob::BuildSummaries && c.workbook && !unwritten.contains(job))
                    c.workbook->sheet(1)->cells(1, 1).setValue(QStringLiteral("汇总"));
                if (auto it = faults.find(job); it != faults.end())
                    it.value()(state().errors);
            });
        }
    }

    // Ticks exactly the given switches and sets one scope button, then runs.
    void queueRun(const QList<int> &ticked, int option)
    {
        for (int i = 1; i <= 14; ++i)
            s.ui.formSet("MainForm", QStringLiteral("Check%1").arg(i), ticked.contains(i) ? "1" : "0");
        if (option)
            s.ui.formSet("MainForm", QStringLiteral("Option%1").arg(option), "True");
        s.ui.formClick("MainForm", "Command1");
    }
    void mainShow()
    {
        auto obj = newMainSub();
        fx::com::callMethod(obj.get(), "MainShow", {appArg(), pt});
    }
    // Clears every switch in the settings file.
    void clearSwitches()
    {
        for (int i = 1; i <= 14; ++i)
            setSetting("cs1", QStringLiteral("Check%1").arg(i), "0");
    }
    static QString outputOf(PanelJob job)
    {
        switch (job) {
        case PanelJob::BuildWindowSchedule: return QStringLiteral("门窗表.xls");
        case PanelJob::BuildWindowProfileStats: return QStringLiteral("窗号主材统计.xls");
        case PanelJob::BuildWindowGlassStats: return QStringLiteral("窗号玻璃统计.xls");
        case PanelJob::BuildWindowHardwareStats: return QStringLiteral("窗号配件统计.xls");
        case PanelJob::BuildWindowDrawingSheet: return QStringLiteral("窗号大样统计.xls");
        default: return QString();
        }
    }
    QString logText() const { return readFileGbk(errorLogPath(pt)); }
    QString text(const QString &name) const { return readFileGbk(out + "/" + name); }
    // The files of the output folder, hidden ones included.
    QStringList outputFolder() const
    {
        return QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    void touch(const QString &name) { fwtest::writeFileGbk(out + "/" + name, "old " + name); }
    bool has(const QString &name) const { return QFileInfo::exists(out + "/" + name); }

    QString out;
    QStringList calls;
    QMap<PanelJob, std::function<void(JobErrorTexts &)>> faults;
    QSet<PanelJob> unwritten; // jobs that end without writing their output
};

TEST_F(ControlPanel, RunsTheChosenJobsInOrderWritesTheLogAndReports)
{
    faults[PanelJob::CollectMaterials] = [](JobErrorTexts &e) {
        appendErrorLine(e.lcErr, statisticsFaultLine("a.xls", "Sheet1", 5), kCr);
        appendErrorLine(e.lcErr, statisticsFaultLine("a.xls", "Sheet1", 7), kCr);
        appendErrorLine(e.blErr, statisticsFaultLine("a.xls", "Sheet1", 20), kCr);
    };
    faults[PanelJob::CheckCuttingLists] = [](JobErrorTexts &e) { e.gsErr = QStringLiteral("窗号C1:系列为空!"); };
    QDir().mkpath(out);
    queueRun({2, 4, 6, 12, 14, 11}, 3);
    mainShow();

    const QStringList expected = {
        "CollectMaterials s=2 010", "BuildWindowSchedule s=2", "ExportQuotationData s=2",
        "BuildWindowDrawingSheet s=2", "CheckCuttingLists s=2", "LookupProfileWeights s=2",
        "BuildSummaries s=2 010 wb=" + out + "/材料统计.xls",
    };
    EXPECT_EQ(calls, expected);
    // The summary workbook is saved at once and left open and active.
    EXPECT_TRUE(QFileInfo::exists(out + "/材料统计.xls"));
    ASSERT_TRUE(excel.activeWorkbook());
    EXPECT_EQ(excel.activeWorkbook()->name(), "材料统计.xls");
    EXPECT_TRUE(excel.screenUpdating()); // off while the jobs ran (no "screen-on" above), on again now

    EXPECT_EQ(logText(), QStringLiteral("主材统计错误:\r\n文件:a.xls中,工作表:Sheet1中,行:5中有错误存在,未统计!\r"
                                        "文件:a.xls中,工作表:Sheet1中,行:7中有错误存在,未统计!\r\n"
                                        "玻璃统计错误:\r\n文件:a.xls中,工作表:Sheet1中,行:20中有错误存在,未统计!\r\n"
                                        "格式检查存在以下错误:\r\n窗号C1:系列为空!\r\n"));
    EXPECT_EQ(linesStarting("msgbox"), QStringList{"msgbox 系统提示 | 当前任务完成,但存在错误! -> OK"});
    // The switches and the scope are saved by the run.
    EXPECT_EQ(setting("cs1", "Check2"), "1");
    EXPECT_EQ(setting("cs1", "Check1"), "0");
    EXPECT_EQ(setting("cs1", "Check14"), "1");
    EXPECT_EQ(setting("cs2", "Option3"), "True");
    EXPECT_EQ(setting("cs2", "Option1"), "False");
    // Without "预览错误报告" the panel stays open after the run (the script then closes it).
    EXPECT_TRUE(linesStarting("window").isEmpty());
    EXPECT_EQ(transcript().last(), "dialog MainForm closed");
    EXPECT_FALSE(state().MainForm);
}

TEST_F(ControlPanel, EveryRunStartsWithEmptyTextsAndAFaultlessRunLeavesAnEmptyLog)
{
    faults[PanelJob::ExportQuotationData] = [](JobErrorTexts &e) { e.ysErr = QStringLiteral("窗号C1存在以下错误:系列为空!"); };
    queueRun({6}, 1);
    mainShow();
    EXPECT_EQ(logText(), QStringLiteral("报价数据导出存在以下错误:\r\n窗号C1存在以下错误:系列为空!\r\n"));

    s.ui.clearTranscript();
    calls.clear();
    queueRun({7, 13}, 2); // the viewer switch does not open anything after a clean run
    mainShow();
    EXPECT_EQ(calls, QStringList{"FormatCuttingLists s=1"});
    EXPECT_TRUE(QFileInfo::exists(errorLogPath(pt)));
    EXPECT_EQ(logText(), QString());
    EXPECT_EQ(linesStarting("msgbox"), QStringList{"msgbox 系统提示 | 当前任务完成! -> OK"});
    EXPECT_TRUE(linesStarting("window").isEmpty());
}

TEST_F(ControlPanel, ARunWithErrorsOpensTheViewerWhichShowsEachNewLog)
{
    faults[PanelJob::CheckCuttingLists] = [](JobErrorTexts &e) { e.gsErr = QStringLiteral("第一次"); };
    queueRun({12, 13}, 1);
    mainShow();
    EXPECT_EQ(linesStarting("window"), QStringList{"window RportForm shown"});
    EXPECT_FALSE(state().MainForm); // the panel is unloaded
    ASSERT_TRUE(state().RportForm);
    auto *viewer = static_cast<RportForm *>(state().RportForm.data());
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->RtBox->toPlainText(), QStringLiteral("格式检查存在以下错误:\n第一次\n"));

    // The viewer is still open when the next run ends with errors: it shows the new log.
    faults[PanelJob::CheckCuttingLists] = [](JobErrorTexts &e) { e.gsErr = QStringLiteral("第二次"); };
    queueRun({12, 13}, 1);
    mainShow();
    ASSERT_EQ(state().RportForm.data(), viewer);
    EXPECT_EQ(viewer->RtBox->toPlainText(), QStringLiteral("格式检查存在以下错误:\n第二次\n"));
}

TEST_F(ControlPanel, OutputFileQuestionsAreAllAskedBeforeAnyFileIsTouched)
{
    // Check1 (summary workbook "材料统计") and Check8 ("窗号主材统计"), both files present.
    struct Case {
        const char *name;
        QStringList answers;       // message box and input box answers in order ("<cancel>" cancels)
        bool runs;                 // the jobs ran
        QStringList present;       // files in the output folder afterwards
        QStringList absent;
        QString message;           // a refusal shown, if any
        QStringList before = {};   // further files in the output folder before the run
        QString renamedTo = {};    // the name the earlier file takes, when not the answer typed
    };
    const QList<Case> cases = {
        {"overwrite both", {"Yes", "Yes"}, true, {"材料统计.xls", "窗号主材统计.xls"}, {}, {}},
        {"cancel at the second keeps the first", {"Yes", "Cancel"}, false, {"材料统计.xls", "窗号主材统计.xls"}, {}, {}},
        {"rename then overwrite", {"No", "旧表", "Yes"}, true, {"旧表.XLS", "材料统计.xls", "窗号主材统计.xls"}, {}, {}},
        {"rename cancelled", {"No", "<cancel>"}, false, {"材料统计.xls", "窗号主材统计.xls"}, {"材料统计1.XLS"}, {}},
        {"rename to the same name", {"No", "材料统计"}, false, {"材料统计.xls", "窗号主材统计.xls"}, {},
         "msgbox 系统提示 | 名字相同！ -> OK"},
        {"rename onto an existing file", {"No", "占用"}, false, {"材料统计.xls", "窗号主材统计.xls", "占用.XLS"}, {},
         "msgbox 系统提示 | 当前错误:文件已存在 -> OK"},
        {"rename to nothing", {"No", ""}, false, {"材料统计.xls", "窗号主材统计.xls"}, {}, {}},
        // Enter takes the name offered, the first that is free (an earlier
        // run's 否 left 材料统计1.XLS).
        {"rename to the name offered", {"No", "Enter", "Yes"}, true, {"材料统计1.XLS", "材料统计2.XLS", "材料统计.xls"}, {},
         "inputbox 系统提示 | 请输入更改后的文件名 -> 材料统计2", {"材料统计1.XLS"}, "材料统计2"},
        {"rename out of the folder", {"No", "../x"}, false, {"材料统计.xls"}, {}, "msgbox 系统提示 | 文件名不能包含路径或“..”！ -> OK"},
        {"rename into a subfolder", {"No", "sub/x"}, false, {"材料统计.xls"}, {}, "msgbox 系统提示 | 文件名不能包含路径或“..”！ -> OK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        touch("材料统计.xls");
        touch("窗号主材统计.xls");
        touch("占用.XLS");
        for (const QString &f : c.before)
            touch(f);
        fwtest::writeFileGbk(errorLogPath(pt), "old log");
        calls.clear();
        excel.workbooks()->close();
        s.ui.clearTranscript();
        queueRun({1, 8}, 1);
        for (const QString &a : c.answers) {
            if (a == "<cancel>")
                s.ui.answerCancel();
            else
                s.ui.answer(a);
        }
        mainShow();
        EXPECT_FALSE(s.ui.unanswered());
        EXPECT_EQ(s.ui.pendingAnswers(), 0);
        EXPECT_EQ(!calls.isEmpty(), c.runs);
        for (const QString &f : c.present)
            EXPECT_TRUE(has(f)) << f.toStdString();
        for (const QString &f : c.absent)
            EXPECT_FALSE(has(f)) << f.toStdString();
        EXPECT_TRUE(excel.screenUpdating());
        const QStringList asked = linesStarting("msgbox 系统提示 | " + out);
        EXPECT_EQ(asked.first(),
                  "msgbox 系统提示 | " + QDir::toNativeSeparators(out + "/材料统计.xls") + "已经存在!\\n覆盖请选“是”，改名请选“否”，退出请选“取消”"
                      + " -> " + c.answers.first());
        if (c.runs) {
            // Replaced by the new output, nothing kept aside (the summary
            // workbook stays open, so its lock file is there).
            EXPECT_EQ(text("窗号主材统计.xls"), "new 窗号主材统计.xls");
            EXPECT_FALSE(outputFolder().join(' ').contains(".old")) << outputFolder().join(' ').toStdString();
            EXPECT_EQ(calls.first(), "CollectMaterials s=0 100");
            // A rename is told: the earlier file took the new name, the
            // run's output the name asked about.
            const QString renamed = c.answers.first() == "No"
                                        ? "\\n原有的“" + QDir::toNativeSeparators(out + "/材料统计.xls") + "”已改名为“"
                                              + QDir::toNativeSeparators(out + "/" + (c.renamedTo.isEmpty() ? c.answers[1] : c.renamedTo) + ".XLS")
                                              + "”，本次的结果写入“" + QDir::toNativeSeparators(out + "/材料统计.xls") + "”。"
                                        : QString();
            EXPECT_EQ(linesStarting("msgbox").last(), "msgbox 系统提示 | 当前任务完成!" + renamed + " -> OK");
            EXPECT_EQ(logText(), QString());
        } else {
            // No log, no final message.
            EXPECT_EQ(logText(), "old log");
            for (const QString &l : linesStarting("msgbox"))
                EXPECT_FALSE(l.contains("当前任务完成"));
        }
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(transcript().contains(c.message)) << transcript().join("\n").toStdString();
        }
    }
}

TEST_F(ControlPanel, AnOpenOutputWorkbookRefusesTheRun)
{
    QDir().mkpath(pt + "/别处");
    excel.workbooks()->add()->saveAs(pt + "/别处/book1.xls");
    excel.workbooks()->add()->saveAs(pt + "/别处/门窗表.xls");
    fwtest::writeFileGbk(errorLogPath(pt), "old log");
    queueRun({4}, 1);
    mainShow();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(transcript().contains("msgbox 系统提示 | 请关闭当前已打开的门窗表表格文件后再试！ -> OK"));
    EXPECT_EQ(logText(), "old log");
    EXPECT_TRUE(excel.screenUpdating());
}

TEST_F(ControlPanel, AnEarlierOutputStaysUntilItsReplacementIsWritten)
{
    // 门窗表 and 窗号主材统计 are there from an earlier run; the user overwrites both.
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QString message;   // the run's last message
    };
    const QString putBack = "\\n“" + QDir::toNativeSeparators(out + "/门窗表.xls") + "”没有重新生成，原有的文件已放回。 -> OK";
    const QList<Case> cases = {
        {"the schedule is not written", [&] { unwritten << PanelJob::BuildWindowSchedule; },
         "msgbox 系统提示 | 当前任务完成,但存在错误!" + putBack},
        {"a later job ends the run with an error",
         [&] {
             unwritten << PanelJob::BuildWindowSchedule;
             registerPanelJob(PanelJob::CheckCuttingLists, [](const JobCall &) { throw fx::VbError::standard(1004); });
         },
         "msgbox 系统提示 | 运行时错误 '1004':\\n\\n应用程序定义或对象定义错误" + putBack},
        {"the schedule saves its workbook, then shows an error of its own",
         [&] {
             registerPanelJob(PanelJob::BuildWindowSchedule, [&](const JobCall &c) {
                 excel.workbooks()->add()->saveAs(c.folder + "/门窗表.xls");
                 summaries::recordJobError(fx::VbError::standard(6));
             });
         },
         "msgbox 系统提示 | 当前任务完成,但存在错误!\\n创建门窗表因错误中止(当前错误:溢出)。" + putBack},
        {"the schedule keeps an error of its own, then a later job ends the run",
         [&] {
             registerPanelJob(PanelJob::BuildWindowSchedule, [&](const JobCall &c) {
                 excel.workbooks()->add()->saveAs(c.folder + "/门窗表.xls");
                 summaries::recordJobError(fx::VbError::standard(6));
             });
             registerPanelJob(PanelJob::CheckCuttingLists, [](const JobCall &) { throw fx::VbError::standard(1004); });
         },
         "msgbox 系统提示 | 运行时错误 '1004':\\n\\n应用程序定义或对象定义错误\\n创建门窗表因错误中止(当前错误:溢出)。"
             + putBack},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        touch("门窗表.xls");
        touch("窗号主材统计.xls");
        s.ui.clearTranscript();
        c.arrange();
        queueRun({4, 8, 12}, 1);
        s.ui.answer("Yes");
        s.ui.answer("Yes");
        mainShow();
        EXPECT_EQ(linesStarting("msgbox").last(), c.message);
        // A job's own error is told once, by the run's last message.
        EXPECT_EQ(linesStarting("msgbox").filter("当前错误:").size(), c.message.contains("当前错误:") ? 1 : 0);
        // Put back byte for byte; the output that was written replaced its earlier file.
        EXPECT_EQ(text("门窗表.xls"), "old 门窗表.xls");
        EXPECT_EQ(text("窗号主材统计.xls"), "new 窗号主材统计.xls");
        EXPECT_EQ(outputFolder(), QStringList({"窗号主材统计.xls", "门窗表.xls"}));
        // Nothing open here stands for the file put back.
        EXPECT_FALSE(excel.workbooks()->find("门窗表.xls"));
        unwritten.clear();
        recordEveryJob();
    }
}

TEST_F(ControlPanel, WhatAKilledRunLeftIsSortedOutOnceAsThePanelStarts)
{
    // The engine's new workbook saved at once, as an output job saves it
    // before filling it (what a killed run leaves), and one with a cell.
    const QString emptyBook = pt + "/empty.xlsx", fullBook = pt + "/full.xlsx";
    fx::excel::Workbook *book = excel.workbooks()->add();
    book->saveAs(emptyBook);
    book->sheet(1)->cells(1, 1).setValue("新的");
    book->saveAs(fullBook);
    book->close(false);
    auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString schedule = out + "/门窗表.xls";
    const QString tidied = "msgbox 系统提示 | 上次运行没有正常结束，它留下的文件已整理：\\n“" + QDir::toNativeSeparators(schedule);
    const QString putBack = tidied + "”没有重新生成，原有的文件已放回。 -> OK";
    const QString keptNote = "上次运行没有正常结束，“门窗表.xls”原有的文件保存在“" + QDir::toNativeSeparators(out + "/.~门窗表.xls.old1")
                             + "”。";
    const QString visible = "”已在其后重新生成，原有的文件已改名为“" + QDir::toNativeSeparators(out + "/门窗表(原有).xls") + "”保留。";
    QProcess holder;
    // Another process flocks the given files, as a run in progress holds
    // its output's lock and the file it keeps aside, or a program that has
    // the output open holds its lock.
    auto hold = [&](const QStringList &files) {
        holder.start("/usr/bin/python3", QStringList{"-c",
                                                     "import fcntl, sys\nfs = [open(p, 'a') for p in sys.argv[1:]]\n"
                                                     "for f in fs: fcntl.flock(f, fcntl.LOCK_EX)\n"
                                                     "print('held', flush=True)\nsys.stdin.read()\n"}
                                             + files);
        EXPECT_TRUE(holder.waitForReadyRead(fx::shelltest::kTestWaitMs)) << holder.readAllStandardError().toStdString();
    };
    struct Case {
        const char *left;
        std::function<void()> arrange;   // beside ".~门窗表.xls.old1", the earlier schedule
        QByteArray schedule;             // 门窗表.xls afterwards
        QStringList files;
        QString message;                 // empty for none
        bool everyStart;                 // said at each start (the earlier file could not be settled)
    };
    const QByteArray earlier = "old 门窗表.xls";
    const QList<Case> cases = {
        {"the output missing", [] {}, earlier, {"门窗表.xls"}, putBack, false},
        {"the output saved empty before the kill", [&] { QFile::copy(emptyBook, schedule); }, earlier, {"门窗表.xls"}, putBack,
         false},
        {"the output written with content since", [&] { QFile::copy(fullBook, schedule); }, bytes(fullBook),
         {"门窗表(原有).xls", "门窗表.xls"}, tidied + visible + " -> OK", false},
        {"an older version's pile of killed runs, each setting aside the last one's empty output",
         [&] {
             for (int n = 2; n <= 120; ++n)
                 QFile::copy(emptyBook, out + QStringLiteral("/.~门窗表.xls.old%1").arg(n));
         },
         earlier, {"门窗表.xls"}, putBack, false},
        {"such a pile, and the output written with content since",
         [&] {
             for (int n = 2; n <= 120; ++n)
                 QFile::copy(emptyBook, out + QStringLiteral("/.~门窗表.xls.old%1").arg(n));
             QFile::copy(fullBook, schedule);
         },
         bytes(fullBook), {"门窗表(原有).xls", "门窗表.xls"},
         tidied + visible + "\\n“" + QDir::toNativeSeparators(schedule) + "”已在其后重新生成，留下的空工作簿119个已删除。 -> OK", false},
        {"another program's file of a like name beside its own file", [&] { touch(".~说明.txt.old1"); touch("说明.txt"); },
         earlier, {".~说明.txt.old1", "说明.txt", "门窗表.xls"}, putBack, false},
        {"a run in progress elsewhere holds the output's lock and the file it keeps aside",
         [&] { hold({fx::excel::lockFileOf(schedule), out + "/.~门窗表.xls.old1"}); },
         {}, {".~门窗表.xls.lock", ".~门窗表.xls.old1"}, {}, false},
        {"another program has the killed run's output open",
         [&] {
             QFile::copy(emptyBook, schedule);
             hold({fx::excel::lockFileOf(schedule)});
         },
         bytes(emptyBook), {".~门窗表.xls.lock", ".~门窗表.xls.old1", "门窗表.xls"},
         "msgbox 系统提示 | “" + QDir::toNativeSeparators(schedule) + "”正由另一个程序打开编辑。\\n" + keptNote
             + "那个程序关闭它之后再运行时将整理它。 -> OK",
         true},
        {"the output open here", [&] { QFile::copy(emptyBook, schedule); excel.workbooks()->open(schedule); },
         bytes(emptyBook), {".~门窗表.xls.lock", ".~门窗表.xls.old1", "门窗表.xls"},
         "msgbox 系统提示 | “" + QDir::toNativeSeparators(schedule) + "”在本程序中打开着。\\n" + keptNote
             + "关闭它之后再运行时将整理它。 -> OK",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.left);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        QFile kept(out + "/.~门窗表.xls.old1");
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write(earlier);
        kept.close();
        c.arrange();
        for (int show = 0; show < 2; ++show) {
            s.ui.clearTranscript();
            s.ui.formClick("MainForm", "Command2");
            mainShow();
            // Said once when settled: the next start finds nothing left.
            const bool said = !c.message.isEmpty() && (show == 0 || c.everyStart);
            EXPECT_EQ(linesStarting("msgbox"), said ? QStringList{c.message} : QStringList());
        }
        EXPECT_EQ(outputFolder(), c.files);
        if (!c.schedule.isEmpty()) {
            EXPECT_TRUE(bytes(schedule) == c.schedule);
        }
        // The earlier schedule is never removed: back under its name, or kept where the message says.
        const QStringList withEarlier = QDir(out).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("门窗表"));
        EXPECT_TRUE(std::any_of(withEarlier.begin(), withEarlier.end(),
                                [&](const QString &f) { return bytes(out + "/" + f) == earlier; }));
        holder.closeWriteChannel();
        holder.waitForFinished(fx::shelltest::kTestWaitMs);
        excel.workbooks()->close();
    }
}

TEST_F(ControlPanel, TheSetAsideNeverRunsOutOfNames)
{
    QDir().mkpath(out);
    touch("门窗表.xls");
    // Kept aside by runs still in progress (each holds a lock on its file).
    std::vector<std::unique_ptr<QFile>> held;
    for (int n = 1; n <= 120; ++n) {
        touch(QStringLiteral(".~门窗表.xls.old%1").arg(n));
        held.push_back(std::make_unique<QFile>(out + QStringLiteral("/.~门窗表.xls.old%1").arg(n)));
        ASSERT_TRUE(held.back()->open(QIODevice::ReadOnly));
        ASSERT_EQ(::flock(held.back()->handle(), LOCK_EX | LOCK_NB), 0);
    }
    RunOutputs outputs;
    s.ui.answer("Yes");
    ASSERT_TRUE(outputs.ask(excel, out, "门窗表", "创建门窗表"));
    ASSERT_TRUE(outputs.apply());
    EXPECT_FALSE(has("门窗表.xls"));
    EXPECT_EQ(text(".~门窗表.xls.old121"), "old 门窗表.xls");
    EXPECT_EQ(outputs.settle().size(), 1);
    EXPECT_EQ(text("门窗表.xls"), "old 门窗表.xls");
}

TEST_F(ControlPanel, ALogThatCannotBeWrittenIsNamedInTheClosingMessage)
{
    // A disk that fills up between the settings and the log: this run's
    // log is far longer than the settings file the run rewrites first.
    faults[PanelJob::CheckCuttingLists] = [](JobErrorTexts &e) { e.gsErr = QString(200000, QChar(0x9519)); };
    fwtest::writeFileGbk(errorLogPath(pt), "old log");
    queueRun({12, 13}, 1);
    const qint64 limit = QFileInfo(ini()).size() + 4096;
    const fx::shelltest::ChildRun r = fx::shelltest::runWithFileSizeLimit(limit, [&] {
        mainShow();
        return transcript().join('\n');
    });
    ASSERT_EQ(r.status, 0) << r.text.toStdString();
    const QStringList lines = r.text.split('\n');
    EXPECT_EQ(lines.filter("msgbox").value(0),
              "msgbox 系统提示 | 当前任务完成,但存在错误!\\n错误日志没有更新:无法写入文件“"
                  + QDir::toNativeSeparators(errorLogPath(pt))
                  + "”：文件超过了系统允许的大小（磁盘已满或达到了文件大小的限制）。原来的文件保持不变。 -> OK")
        << r.text.toStdString();
    // The viewer is not opened on the earlier log, which is kept whole.
    EXPECT_TRUE(lines.filter("RportForm").isEmpty()) << r.text.toStdString();
    EXPECT_EQ(logText(), "old log");
    EXPECT_EQ(setting("cs1", "Check12"), "1");
}

TEST_F(ControlPanel, ARunWithoutScopeRefuses)
{
    for (int i = 1; i <= 4; ++i)
        setSetting("cs2", QStringLiteral("Option%1").arg(i), "False");
    QDir().mkpath(out);
    touch("材料统计.xls");
    fwtest::writeFileGbk(errorLogPath(pt), "old log");
    queueRun({1, 2, 3}, 0);
    mainShow();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(excel.workbooks()->count(), 0);
    EXPECT_EQ(linesStarting("msgbox"), QStringList{"msgbox 系统提示 | 请选择统计范围后再试! -> OK"});
    EXPECT_EQ(logText(), "old log");
    EXPECT_EQ(setting("cs1", "Check3"), "1");
}

TEST_F(ControlPanel, TheOutputFolderSettingIsCheckedBeforeAnythingIsWritten)
{
    struct Case {
        QString setting;
        bool runs;
        QString folder;   // the folder the jobs receive
        QString message;
    };
    const QString fix = ",请在“选项设置”中修改后再试! -> OK";
    const QList<Case> cases = {
        {pt + "/新建\\", true, pt + "/新建", {}},
        {pt + "/有/", true, pt + "/有", {}},
        {"", false, {}, "msgbox 系统提示 | 工作文件路径未设置" + fix},
        // A relative setting names a folder of the install folder.
        {"输出", true, pt + "/输出", {}},
        {pt + "/无/下级", false, {}, "msgbox 系统提示 | 无法创建工作文件路径" + pt + "/无/下级" + fix},
        {pt + "/文件", false, {}, "msgbox 系统提示 | 工作文件路径" + pt + "/文件不是文件夹" + fix},
    };
    QDir().mkpath(pt + "/有");
    fwtest::writeFileGbk(pt + "/文件", "x");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        setSetting("Option", "Text4", c.setting);
        calls.clear();
        s.ui.clearTranscript();
        queueRun({4}, 1);
        mainShow();
        EXPECT_EQ(!calls.isEmpty(), c.runs);
        if (c.runs) {
            EXPECT_EQ(calls, QStringList{"BuildWindowSchedule s=0 folder=" + c.folder});
            EXPECT_TRUE(QFileInfo(c.folder).isDir());
        } else {
            EXPECT_EQ(linesStarting("msgbox"), QStringList{c.message});
        }
    }
}

TEST_F(ControlPanel, AJobErrorEndsTheRunWithAMessageAndScreenUpdatingOn)
{
    registerPanelJob(PanelJob::FormatCuttingLists, [](const JobCall &) { throw fx::VbError::standard(1004); });
    fwtest::writeFileGbk(errorLogPath(pt), "old log");
    queueRun({5, 7, 12}, 1);
    mainShow();
    EXPECT_EQ(calls, QStringList{"EnterWindowQuantities s=0"});
    EXPECT_EQ(linesStarting("msgbox"), QStringList{"msgbox 系统提示 | 运行时错误 '1004':\\n\\n应用程序定义或对象定义错误 -> OK"});
    EXPECT_TRUE(excel.screenUpdating());
    EXPECT_EQ(logText(), "old log");
}

TEST_F(ControlPanel, LoadKeepsTheGreyedStateAndAGreyedSwitchIsNotTicked)
{
    clearSwitches();
    setSetting("cs1", "Check1", "2");
    setSetting("cs1", "Check2", "1");
    s.ui.formClick("MainForm", "Command1");
    mainShow();
    // Check2 ticked: the summary goes ahead; the greyed Check1 counts as a true value for the jobs.
    EXPECT_EQ(calls, (QStringList{"CollectMaterials s=1 110", "BuildSummaries s=1 110 wb=" + out + "/材料统计.xls"}));
    EXPECT_EQ(setting("cs1", "Check1"), "2");

    // A greyed Check4 alone: no window schedule, no output question.
    calls.clear();
    setSetting("cs1", "Check1", "0");
    setSetting("cs1", "Check2", "0");
    setSetting("cs1", "Check4", "2");
    s.ui.formClick("MainForm", "Command1");
    mainShow();
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ControlPanel, ClosingWithoutARunKeepsTheSettingsAndTheNextShowLoadsAfresh)
{
    clearSwitches();
    setSetting("cs1", "Check5", "1");
    s.ui.formSet("MainForm", "Check5", "0");
    s.ui.formClick("MainForm", "Command2");
    mainShow();
    EXPECT_EQ(setting("cs1", "Check5"), "1");
    EXPECT_FALSE(state().MainForm);

    s.ui.formClick("MainForm", "Command1");
    mainShow();
    EXPECT_EQ(calls, QStringList{"EnterWindowQuantities s=1"});
}

TEST_F(ControlPanel, MissingOrBadSwitchKeysFailTheLoad)
{
    const QList<std::pair<QString, QString>> bad = {{"cs1", "Check9"}, {"cs2", "Option2"}};
    for (const auto &[section, key] : bad) {
        SCOPED_TRACE(key.toStdString());
        fwtest::writeFreshSettings(pt);
        removeSetting(section, key);
        s.ui.clearTranscript();
        try {
            mainShow();
            ADD_FAILURE() << "no error";
        } catch (const fx::VbError &e) {
            EXPECT_EQ(e.number(), 13);
        }
        EXPECT_TRUE(transcript().isEmpty());
        EXPECT_FALSE(state().MainForm);
    }
    fwtest::writeFreshSettings(pt);
    setSetting("cs2", "Option1", "yes");
    EXPECT_THROW(mainShow(), fx::VbError);
}

// The help button opens the manual at the panel's chapter; without the
// manual's page it says so.
TEST_F(ControlPanel, HelpOpensTheManualAtThePanelsPage)
{
    QDir().mkpath(pt + "/help");
    QFile page(pt + "/help/control-panel.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    s.ui.formClick("MainForm", "Command3");
    mainShow();
    EXPECT_TRUE(transcript().contains("help " + pt + "/help/control-panel.html"));
    EXPECT_TRUE(QFileInfo(fx::help::pagePath(FX_INSTALL_DIR, fx::help::kControlPanel)).isFile());

    QFile::remove(pt + "/help/control-panel.html");
    s.ui.clearTranscript();
    s.ui.formClick("MainForm", "Command3");
    s.ui.answer("OK");
    mainShow();
    EXPECT_EQ(transcript().filter("找不到帮助页面").size(), 1);
}

} // namespace

TEST_F(ControlPanel, EveryJobStartsFromTheWorkbookThatWasActiveWhenTheRunBegan)
{
    fx::excel::Workbook *user = excel.workbooks()->add();
    user->worksheets().at(1)->activate();
    QStringList seen;
    // The schedule job adds its output workbook, which becomes the active one.
    registerPanelJob(PanelJob::BuildWindowSchedule, [&](const JobCall &) {
        excel.workbooks()->add();
        seen << excel.activeWorkbook()->name();
    });
    registerPanelJob(PanelJob::FormatCuttingLists, [&](const JobCall &) {
        seen << excel.activeWorkbook()->name() + "!" + excel.activeSheet()->name();
    });
    registerPanelJob(PanelJob::CheckCuttingLists, [&](const JobCall &) {
        seen << excel.activeWorkbook()->name() + "!" + excel.activeSheet()->name();
    });
    QDir().mkpath(out);
    queueRun({4, 7, 12}, 2);
    mainShow();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_NE(seen[0], user->name());
    EXPECT_EQ(seen[1], user->name() + "!Sheet2");
    EXPECT_EQ(seen[2], user->name() + "!Sheet2");
}

// A run tells its progress window which job of how many runs and which
// workbook, sheet and page the job is at; a scripted run never shows it.
TEST_F(ControlPanel, TheRunTellsItsProgressWindowTheJobAndThePage)
{
    fx::excel::Workbook *book = excel.workbooks()->add();
    fx::excel::Worksheet *sheet = book->worksheets().at(0);
    sheet->cells(1, 1).setValue(QStringLiteral("门窗立面"));
    sheet->cells(35, 1).setValue(QStringLiteral("门窗立面"));
    QDir().mkpath(out);
    book->saveAs(out + QStringLiteral("/门窗.xlsx"));
    sheet->activate();
    QStringList seen;
    auto walk = [&](const JobCall &c) {
        pages::forEachPage(pages::WalkStart::remember(excel), c.scope, pages::CountTest::Off,
                           [&](fx::excel::Worksheet &, int) {
                               auto *form = dynamic_cast<RunForm *>(runProgress());
                               ASSERT_NE(form, nullptr);
                               seen << form->Label1->text() + " | " + form->Label2->text();
                           });
    };
    registerPanelJob(PanelJob::EnterWindowQuantities, walk);
    registerPanelJob(PanelJob::LookupProfileWeights, walk);
    queueRun({4, 5, 14}, 3);
    mainShow();
    const QString at = QStringLiteral("工作簿 门窗.xlsx，工作表 %1，").arg(sheet->name());
    EXPECT_EQ(seen, (QStringList{
                        "正在运行:门窗数量输入    (第 2 项，共 3 项) | " + at + "第 1 页(第 1 行)",
                        "正在运行:门窗数量输入    (第 2 项，共 3 项) | " + at + "第 2 页(第 35 行)",
                        "正在运行:主材线重检索    (第 3 项，共 3 项) | " + at + "第 1 页(第 1 行)",
                        "正在运行:主材线重检索    (第 3 项，共 3 项) | " + at + "第 2 页(第 35 行)",
                    }));
    EXPECT_EQ(calls, QStringList{"BuildWindowSchedule s=2"});
    EXPECT_TRUE(linesStarting("window").isEmpty());
    EXPECT_EQ(runProgress(), nullptr);
}

// The progress window of a run as a person sees it: it comes up once the run
// has taken a moment (events being processed), shows the job and the page,
// and goes when the jobs are done.
TEST(RunFormWindow, ComesUpAfterAMomentAndGoesWhenTheJobsAreDone)
{
    fwtest::ensureApp();
    RunForm form;
    form.jobStarted(QStringLiteral("窗号主材统计"), 2, 5);
    form.at(QStringLiteral("工作簿 门窗.xlsx，工作表 1#楼，第 12 页(第 375 行)"));
    EXPECT_FALSE(form.isVisible());
    QElapsedTimer t;
    t.start();
    while (!form.isVisible() && t.elapsed() < fx::shelltest::kTestWaitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(form.isVisible());
    EXPECT_GE(t.elapsed(), RunForm::kShowAfterMs - 100);
    EXPECT_EQ(form.Bar1->value(), 1);
    EXPECT_EQ(form.Bar1->maximum(), 5);
    QDir().mkpath(QStringLiteral(FX_TEST_TMP));
    EXPECT_TRUE(form.grab().save(QStringLiteral(FX_TEST_TMP "/control_panel_progress.png")));
    form.finished();
    EXPECT_FALSE(form.isVisible());
}

// A run that passed over hundreds of pages names the first ten in its closing
// message and how many more the log holds; the log holds every one.
TEST_F(ControlPanel, AClosingMessageNamesTheFirstPlacesAndTheLogHoldsThemAll)
{
    faults[PanelJob::CheckCuttingLists] = [](JobErrorTexts &e) {
        for (int page = 0; page < 300; ++page)
            e.notePagingFault(QStringLiteral("第%1行起的下料单").arg(1 + 34 * page), QStringLiteral("没有读取这页下料单!"),
                              QStringLiteral("表格格式检查"));
    };
    queueRun({12}, 1);
    mainShow();
    const QStringList boxes = linesStarting("msgbox");
    ASSERT_EQ(boxes.size(), 1);
    const QStringList shown = boxes.first().split(QStringLiteral("\\n"));
    ASSERT_EQ(shown.size(), 12);
    EXPECT_EQ(shown.at(1), "第1行起的下料单:表格格式检查没有读取这页下料单!");
    EXPECT_EQ(shown.at(10), "第307行起的下料单:表格格式检查没有读取这页下料单!");
    EXPECT_EQ(shown.at(11), "……另有290处下料单分页错误,见错误日志log.txt。 -> OK");
    EXPECT_EQ(logText().count(QStringLiteral("没有读取这页下料单!")), 300);
}
