/*
 * Runs the search work inside a progress window and turns its exceptions into an outcome. Writes a
 * bar report and then puts its totals back into the worksheet. Starts the external print and
 * document programs that the settings enable. The progress window lives only for the span of
 * runWithProgress. The report writing and the program starts are called from inside the work or by
 * the dialogs afterwards.
 */
#include "kerfwise/component/runs.h"

#include "kerfwise/component/module_state.h"
#include "kerfwise/component/progress_form.h"
#include "kerfwise/plan_reports.h"

#include "platform/excel/application.h"
#include "platform/ui/ui_services.h"

#include <memory>

namespace kerfwise {

const QString kMsgLongerThanStock = QStringLiteral("所选材料中有比原材料还长的!请重新输入!");
const QString kMsgSearchTooLarge =
    QStringLiteral("优化计算量过大,无法完成!请把滑块向“速度”一端移动,或分批优化!");
const QString kMsgSearchTooLargeNoSlider = QStringLiteral("优化计算量过大,无法完成!请分批优化!");
const QString kMsgCancelledWithPlan =
    QStringLiteral("优化已取消!已写出取消前完成的优化中最好的方案,未完成的优化见方案末尾的说明。");
const QString kMsgCancelledNoPlan = QStringLiteral("优化已取消,没有得到方案!");

RunOutcome runWithProgress(qint64 barLen, const std::function<void(SearchProgress *)> &work,
                           const QString &tooLargeMessage, bool cancellable)
{
    // Held by unique_ptr, so the window is destroyed on every way out, including an exception
    // other than the two caught below.
    auto form = std::make_unique<ProgressForm>(barLen, cancellable);
    fx::ui().showWindow(form.get());
    try {
        work(form.get());
    } catch (const SearchLimitError &) {
        // The window is destroyed before the message is shown, so it is already gone while the
        // message is up.
        form.reset();
        systemMessage(tooLargeMessage);
        return RunOutcome::TooLarge;
    } catch (const SearchCancelled &) {
        // No message on a cancel: the caller decides what follows and what to tell the user.
        return RunOutcome::Cancelled;
    }
    return RunOutcome::Done;
}

QString writeBarResult(const BarPieceList &pieces, const BarPatternList &plan, double kerf, double stockLength,
                       const QString &material, const fx::excel::Range &selection, int n, const QStringList &notes)
{
    const QString report = writeReport(Report::Bar, [&](const QString &path, QString *error) {
        return WriteBarPlan(pieces, plan, kerf, stockLength, material, path, notes, error);
    });
    // An empty path means the file was not written, and the worksheet is then left untouched.
    if (report.isEmpty())
        return report;
    const BarPlanTotals t = BarPlanSums(plan, kerf, stockLength);
    if (!selection.isNull()) {
        // The totals go one row below row n, in columns 4 to 6: stock length, bar count and ratio.
        // For example, n = 5 writes into row 6.
        selection.cells(n + 1, 4).setValue(stockLength);
        selection.cells(n + 1, 5).setValue(double(t.bars));
        selection.cells(n + 1, 6).setValue(t.ratio);
    }
    return report;
}

namespace {

bool start(const QString &name, const QStringList &args, fx::WindowStyle style)
{
    const QString program = programFile(name);
    if (fx::ui().startProgram(program, args, style))
        return true;
    systemMessage(QStringLiteral("文件未找到:") + program);
    return false;
}

void waitSeconds(double seconds)
{
    // Waits through the attached Excel application when there is one, otherwise through the UI
    // service.
    if (fx::excel::Application *app = moduleState().app)
        app->wait(seconds);
    else
        fx::ui().wait(seconds);
}

} // namespace

void startBarPrograms(const QString &report)
{
    // The wait follows only a successful start. && skips start when the setting is false, and
    // start returns false when the program file is missing.
    if (readTruthSetting(QStringLiteral("Option1"), QStringLiteral("lcYh3"))
        && start(QStringLiteral("Barprint"), {report}, fx::WindowStyle::NormalFocus))
        waitSeconds(2);
    if (readTruthSetting(QStringLiteral("Option1"), QStringLiteral("lcYh4"))
        && start(QStringLiteral("Bardoc"), {}, fx::WindowStyle::Hide))
        waitSeconds(5);
}

void startSheetPrograms(const QString &report)
{
    // These starts have no waits after them, unlike the bar programs.
    if (readTruthSetting(QStringLiteral("Option2"), QStringLiteral("blYh3")))
        start(QStringLiteral("Plateprint"), {report}, fx::WindowStyle::NormalFocus);
    if (readTruthSetting(QStringLiteral("Option2"), QStringLiteral("blYh4")))
        start(QStringLiteral("Platedoc"), {}, fx::WindowStyle::Hide);
}

} // namespace kerfwise
