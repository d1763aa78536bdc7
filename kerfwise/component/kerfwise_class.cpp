/*
 * Entry points of the public class. xcyh and bcyh keep the call arguments and then show their
 * dialog again for as long as it asks to reopen. xcyh1 optimises the bars of the selection without
 * a dialog through OptimiseSelectedBars. That function checks the selection, the pieces, the stock
 * length and the kerf, runs one recorded search under a progress window, writes the report and
 * starts the bar programs.
 */
#include "kerfwise/component/kerfwise_class.h"

#include "kerfwise/component/bar_form.h"
#include "kerfwise/component/module_state.h"
#include "kerfwise/component/runs.h"
#include "kerfwise/component/selection.h"
#include "kerfwise/component/sheet_form.h"
#include "kerfwise/bar_runs.h"
#include "kerfwise/plan_reports.h"

#include "common/stock_limits.h"
#include "common/vb.h"
#include "platform/excel/application.h"
#include "platform/ui/ui_services.h"

namespace kerfwise {

void Kerfwise::xcyh(QVariant myObj, QVariant myStr)
{
    // keepCallArguments throws when no application object is given, before any form is built.
    keepCallArguments(myObj, myStr);
    BarForm form;
    // The flag is cleared before each showing so an old request does not loop forever. The same
    // form object keeps its grid and entries between showings.
    do {
        form.clearReopen();
        fx::ui().execDialog(&form);
    } while (form.reopenRequested());
}

void Kerfwise::bcyh(QVariant myObj, QVariant myStr)
{
    keepCallArguments(myObj, myStr);
    SheetForm form;
    do {
        form.clearReopen();
        fx::ui().execDialog(&form);
    } while (form.reopenRequested());
}

void Kerfwise::xcyh1(QVariant myObj, QVariant lc, QVariant jf, QVariant xcName, QVariant myStr)
{
    keepCallArguments(myObj, myStr);
    OptimiseSelectedBars(fx::vb::CDbl(lc), fx::vb::CDbl(jf), fx::vb::CStr(xcName));
}

void OptimiseSelectedBars(double stockLength, double kerf, const QString &material)
{
    const fx::excel::Application *app = moduleState().app;
    const fx::excel::Range sel = app ? app->selectionRange() : fx::excel::Range();
    // Exactly two columns are required. R counts every row of the selection and is used both for
    // the progress total and as the row count passed to writeBarResult.
    if (sel.isNull() || sel.columnsCount() != 2) {
        fx::ui().messageBox(QStringLiteral("所选的数据区域不等于2列,请重试!"), QStringLiteral("系统提法"),
                            fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
        return;
    }
    const int R = sel.rowsCount();
    const BarInput input = barInput(readPieceRows(sel, 2));
    if (!input.error.isEmpty()) {
        systemMessage(input.error);
        return;
    }
    // The stock length comes from the settings the bar dialog saved as typed.
    if (!(stockLength > 0) || !(kerf >= 0) || stockLength > fx::kMaxStockSize || kerf > fx::kMaxKerf) {
        systemMessage(QStringLiteral("原料长必须大于0且不大于%1,锯缝必须在0到%2之间!")
                          .arg(qint64(fx::kMaxStockSize))
                          .arg(qint64(fx::kMaxKerf)));
        return;
    }
    for (const BarPiece &p : input.pieces)
        if (p.length > stockLength) {
            systemMessage(kMsgLongerThanStock);
            return;
        }
    BarPatternList plan;
    std::vector<BarRunRecord> runs;
    bool planned = false;
    // No slider here: the message too large does not mention it. A cancelled
    // run has no plan: nothing is written.
    const RunOutcome outcome = runWithProgress(
        5 * qint64(R),
        [&](SearchProgress *progress) {
            SortedBarList sorted = SortBarTypes(input.pieces, stockLength, input.totalQuantity);
            BarSearch search(moduleState().barNodeLimit, moduleState().barMethod);
            planned = RecordedBarSearch(search, sorted.pieces, stockLength, kerf, 10, sorted.threshold, progress,
                                        plan, runs);
        },
        kMsgSearchTooLargeNoSlider, true);
    // Only a cancelled run gets a message here; any other outcome that is not Done returns
    // silently.
    if (outcome == RunOutcome::Cancelled)
        systemMessage(kMsgCancelledNoPlan);
    if (outcome != RunOutcome::Done)
        return;
    if (!planned) {
        systemMessage(kMsgSearchTooLargeNoSlider);
        return;
    }
    const QString report = writeBarResult(input.pieces, plan, kerf, stockLength, material, sel, R,
                                          BarRunNotes(runs, BarRunKind::Single));
    if (!report.isEmpty())
        startBarPrograms(report);
}

} // namespace kerfwise
