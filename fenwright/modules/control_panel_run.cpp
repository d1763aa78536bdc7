#include "control_panel_run.h"

#include "common/paths.h"
#include "common/vb.h"
#include "panel_jobs.h"
#include "platform/excel/excel.h"
#include "platform/ui/ui_services.h"
#include "prepare_save.h"
#include "run_progress.h"
#include "setting_values.h"
#include "shared_state.h"
#include "fenwright/workbook_tools/cutting_list_page.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPointer>
#include <QScopeGuard>

namespace fenwright {

namespace {

const QString kTitle = QStringLiteral("系统提示");

void warn(const QString &text)
{
    fx::ui().messageBox(text, kTitle, fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
}

// Screen updating is off while the run writes and on again however it ends.
class ScreenUpdatingOff {
public:
    explicit ScreenUpdatingOff(fx::excel::Application &app) : m_app(app) { m_app.setScreenUpdating(false); }
    ~ScreenUpdatingOff() { m_app.setScreenUpdating(true); }

private:
    fx::excel::Application &m_app;
};

// The panel's names of the jobs, as the progress window shows them.
QString jobCaption(PanelJob job)
{
    switch (job) {
    case PanelJob::CollectMaterials: return QStringLiteral("材料统计");
    case PanelJob::BuildWindowSchedule: return QStringLiteral("创建门窗表");
    case PanelJob::EnterWindowQuantities: return QStringLiteral("门窗数量输入");
    case PanelJob::ExportQuotationData: return QStringLiteral("报价数据导出");
    case PanelJob::FormatCuttingLists: return QStringLiteral("格式化下料单");
    case PanelJob::BuildWindowProfileStats: return QStringLiteral("窗号主材统计");
    case PanelJob::BuildWindowGlassStats: return QStringLiteral("窗号玻璃统计");
    case PanelJob::BuildWindowHardwareStats: return QStringLiteral("窗号配件统计");
    case PanelJob::BuildWindowDrawingSheet: return QStringLiteral("窗号大样");
    case PanelJob::CheckCuttingLists: return QStringLiteral("表格格式检查");
    case PanelJob::LookupProfileWeights: return QStringLiteral("主材线重检索");
    case PanelJob::BuildSummaries: return QStringLiteral("材料统计汇总");
    }
    return QString();
}

// Calls the jobs in order and tells the run's progress which one runs.
class JobCaller {
public:
    explicit JobCaller(int count) : m_count(count) {}
    // False when the job ended with an error it trapped and kept; the run's
    // final message then names the job and the error ("当前错误:"), unless
    // the job's own note on what it put back does.
    bool call(PanelJob job, const JobCall &c)
    {
        JobProcedure p = panelJob(job);
        if (!p)
            return false;
        if (RunProgress *progress = runProgress())
            progress->jobStarted(jobCaption(job), ++m_number, m_count);
        JobErrorTexts &errors = state().errors;
        const qsizetype trapped = errors.trappedErrors.size(), noted = errors.rolledBack.size();
        {
            // The pages the job passed over for their frame and where its
            // walks ended while cutting lists followed: told also when an
            // error ends the run during the job.
            pages::PagingFaults faults;
            const auto tell = qScopeGuard([&] {
                for (const pages::PagingFault &place : faults.places())
                    errors.notePagingFault(place.text(),
                                           place.ending(QStringLiteral("没有读到第%1行以后的下料单!"),
                                                        QStringLiteral("没有读取这页下料单!")),
                                           jobCaption(job));
            });
            p(c);
        }
        if (errors.trappedErrors.size() == trapped)
            return true;
        if (errors.rolledBack.size() == noted)
            errors.notes << QStringLiteral("%1因错误中止(当前错误:%2)。").arg(jobCaption(job), errors.trappedErrors.last());
        return false;
    }

private:
    int m_count;
    int m_number = 0;
};

} // namespace

bool prepareOutputFolder(const QString &setting, QString &folder)
{
    QString text = setting;
    if (text.endsWith(QLatin1Char('\\')) || text.endsWith(QLatin1Char('/')))
        text.chop(1);
    folder = fx::normalFolder(text);
    const QString fix = QStringLiteral(",请在“选项设置”中修改后再试!");
    if (folder.isEmpty()) {
        warn(QStringLiteral("工作文件路径未设置") + fix);
        return false;
    }
    if (!QDir::isAbsolutePath(folder)) {
        warn(QStringLiteral("工作文件路径") + setting + QStringLiteral("不是完整的路径") + fix);
        return false;
    }
    const QFileInfo info(folder);
    if (info.exists()) {
        if (!info.isDir()) {
            warn(QStringLiteral("工作文件路径") + folder + QStringLiteral("不是文件夹") + fix);
            return false;
        }
        return true;
    }
    if (!QDir().mkdir(folder)) {
        warn(QStringLiteral("无法创建工作文件路径") + folder + fix);
        return false;
    }
    return true;
}

RunOutcome runControlPanel(const PanelChoices &c)
{
    SharedState &s = state();
    s.errors.clear();
    s.collectedMaterials.clear();
    s.collectedProfiles.clear();

    for (int i = 1; i <= 14; ++i)
        writeSetting(s.pt, QStringLiteral("cs1"), QStringLiteral("Check%1").arg(i), QString::number(c.check[i]));
    for (int i = 1; i <= 4; ++i)
        writeSetting(s.pt, QStringLiteral("cs2"), QStringLiteral("Option%1").arg(i),
                     c.option[i] ? QStringLiteral("True") : QStringLiteral("False"));

    qint16 scope = -1;
    for (int i = 1; i <= 4 && scope < 0; ++i)
        if (c.option[i])
            scope = qint16(i - 1);
    if (scope < 0) {
        warn(QStringLiteral("请选择统计范围后再试!"));
        return RunOutcome::Stopped;
    }

    QString folder;
    if (!prepareOutputFolder(readFolderSetting(s.pt, QStringLiteral("Option"), QStringLiteral("Text4")), folder))
        return RunOutcome::Stopped;

    auto *application = qobject_cast<fx::excel::Application *>(s.MyApp.value<QObject *>());
    if (!application)
        throw fx::VbError::standard(91);
    fx::excel::Application &app = *application;
    ScreenUpdatingOff screenOff(app);

    auto ticked = [&](int i) { return c.check[i] == 1; };
    const bool summary = ticked(1) || ticked(2) || ticked(3);

    // Every output-file question first; no file is deleted or renamed until
    // all of them are answered. A job that is not installed does not run, so
    // its output file is neither asked about nor touched.
    // The schedule and the per-window statistics write their heading row
    // before they look for records.
    const struct {
        bool wanted;
        PanelJob job;
        QString name;
        int headingRows;
    } outputs[] = {
        {summary, PanelJob::BuildSummaries, QStringLiteral("材料统计"), 0},
        {ticked(4), PanelJob::BuildWindowSchedule, QStringLiteral("门窗表"), 1},
        {ticked(8), PanelJob::BuildWindowProfileStats, QStringLiteral("窗号主材统计"), 1},
        {ticked(9), PanelJob::BuildWindowGlassStats, QStringLiteral("窗号玻璃统计"), 1},
        {ticked(10), PanelJob::BuildWindowHardwareStats, QStringLiteral("窗号配件统计"), 1},
        {ticked(11), PanelJob::BuildWindowDrawingSheet, QStringLiteral("窗号大样统计"), 0},
    };
    // What a killed run left is sorted out before this run's questions; of
    // this run's own outputs, by their question.
    QStringList asked;
    for (const auto &[wanted, job, name, headingRows] : outputs)
        if (wanted && panelJob(job))
            asked << name + QStringLiteral(".xls");
    tidyKilledRuns(&app, folder, asked);
    RunOutputs outputFiles;
    for (const auto &[wanted, job, name, headingRows] : outputs) {
        if (!wanted || !panelJob(job))
            continue;
        if (!outputFiles.ask(app, folder, name, jobCaption(job), headingRows))
            return RunOutcome::Stopped;
    }
    if (!outputFiles.apply())
        return RunOutcome::Stopped;

    JobCall call;
    call.scope = scope;
    call.folder = folder;
    call.profiles = c.check[1] != 0;
    call.glass = c.check[2] != 0;
    call.hardware = c.check[3] != 0;

    const std::pair<int, PanelJob> switched[] = {
        {4, PanelJob::BuildWindowSchedule},      {5, PanelJob::EnterWindowQuantities},
        {6, PanelJob::ExportQuotationData},      {7, PanelJob::FormatCuttingLists},
        {8, PanelJob::BuildWindowProfileStats},  {9, PanelJob::BuildWindowGlassStats},
        {10, PanelJob::BuildWindowHardwareStats}, {11, PanelJob::BuildWindowDrawingSheet},
        {12, PanelJob::CheckCuttingLists},        {14, PanelJob::LookupProfileWeights},
    };
    int jobs = summary ? int(bool(panelJob(PanelJob::CollectMaterials))) + int(bool(panelJob(PanelJob::BuildSummaries))) : 0;
    for (const auto &[check, job] : switched)
        if (ticked(check) && panelJob(job))
            ++jobs;
    // An output counts as written only when the job that writes it ended
    // without an error; otherwise its earlier file is put back.
    auto callJob = [&](JobCaller &caller, PanelJob job) {
        if (!caller.call(job, call))
            return;
        for (const auto &output : outputs)
            if (output.job == job)
                outputFiles.written(output.name);
    };
    auto runJobs = [&] {
        JobCaller caller(jobs);
        if (summary)
            caller.call(PanelJob::CollectMaterials, call);
        // The jobs take their scope from what is active, and a job that adds an
        // output workbook leaves that workbook active. Each job is therefore
        // handed the workbook, sheet and cell that were active when the run began,
        // so the format check after the schedule still checks the user's pages.
        QPointer<fx::excel::Workbook> startBook = app.activeWorkbook();
        QPointer<fx::excel::Worksheet> startSheet = app.activeSheet();
        const fx::excel::Range startCell = startSheet ? app.activeCell() : fx::excel::Range();
        auto restoreStart = [&] {
            if (!startBook || app.activeWorkbook() == startBook.data())
                return;
            startBook->activate();
            if (startSheet)
                startSheet->activate();
            if (!startCell.isNull())
                startCell.activate();
        };
        for (const auto &[check, job] : switched)
            if (ticked(check)) {
                restoreStart();
                callJob(caller, job);
            }

        // A collection rolled back leaves the scratch tables with an earlier
        // run's rows: no summary is built from them (its note says so).
        if (summary && !s.errors.collectionRolledBack) {
            call.workbook = app.workbooks()->add();
            call.workbook->saveAs(fx::joinPath(folder, QStringLiteral("\\材料统计.xls")), -4143);
            callJob(caller, PanelJob::BuildSummaries);
        }
    };
    try {
        runJobs();
    } catch (const fx::VbError &e) {
        // An error that ends the run: the earlier outputs it did not replace
        // are put back first, and its message says so. The jobs that trapped
        // an error before it show no box of their own, so its message names
        // them too.
        const QStringList told = s.errors.rolledBack + s.errors.notes
            + s.errors.shownPagingFaultLines();
        if (told.isEmpty())
            outputFiles.rethrowSettled(e);
        outputFiles.rethrowSettled(fx::VbError(e.number(), e.description() + QLatin1Char('\n') + told.join(QLatin1Char('\n'))));
    }
    // An output the run did not write keeps its earlier file: the run is not
    // taken for a complete one.
    const QStringList putBack = outputFiles.settle();
    // Which file took which name where the user chose to rename.
    const QStringList renamed = outputFiles.renamed();
    if (RunProgress *progress = runProgress())
        progress->finished();

    // A log that cannot be written does not end the run unreported: the
    // closing message says which file and why.
    const QString logError = writeErrorLog(s.pt, s.errors);
    app.setScreenUpdating(true);

    if (s.errors.any() || !s.errors.notes.isEmpty() || !putBack.isEmpty() || !logError.isEmpty()) {
        // A job whose tables were put back after an error is named, so the
        // run is not taken for a complete one.
        QStringList lines{QStringLiteral("当前任务完成,但存在错误!")};
        lines << s.errors.rolledBack << s.errors.notes
              << s.errors.shownPagingFaultLines() << putBack;
        if (!logError.isEmpty())
            lines << QStringLiteral("错误日志没有更新:") + logError;
        lines << renamed;
        fx::ui().messageBox(lines.join(QLatin1Char('\n')), kTitle, fx::MsgButtons::OK, fx::MsgIcon::Information);
        return logError.isEmpty() ? RunOutcome::CompletedErrors : RunOutcome::CompletedErrorsUnlogged;
    }
    fx::ui().messageBox((QStringList{QStringLiteral("当前任务完成!")} + renamed).join(QLatin1Char('\n')), kTitle,
                        fx::MsgButtons::OK, fx::MsgIcon::Information);
    return RunOutcome::Completed;
}

} // namespace fenwright
