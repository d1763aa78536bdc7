#pragma once
// The parts of a run shared by the dialogs and the method without dialog:
// the progress window around the searches, the report and totals, and the
// start of the printing programs.
#include "kerfwise/bar_search.h"
#include "kerfwise/sheet_search.h"

#include "platform/excel/excel.h"

#include <functional>

namespace kerfwise {

extern const QString kMsgLongerThanStock;
// A search too large: with the advice to move the slider towards "速度", and
// without it where that changes nothing (at that end, reverse mode, no dialog).
extern const QString kMsgSearchTooLarge;
extern const QString kMsgSearchTooLargeNoSlider;
// A bar run cancelled in its progress window: with the plan of the searches
// finished before (written), or without any.
extern const QString kMsgCancelledWithPlan;
extern const QString kMsgCancelledNoPlan;

enum class RunOutcome { Done, TooLarge, Cancelled };

// Shows barForm with barLen steps while `work` runs, then unloads it.
// TooLarge (after `tooLargeMessage`) when a search outgrew its node limit;
// Cancelled (no message) when the window was cancellable and the user
// cancelled.
RunOutcome runWithProgress(qint64 barLen, const std::function<void(SearchProgress *)> &work,
                           const QString &tooLargeMessage = kMsgSearchTooLarge, bool cancellable = false);

// Writes the run's bar report (with the notes on the searches after the
// patterns) and the totals in the row below the selection's row n (stock
// length, bars, ratio in the columns 3 to 5 to the right of its first
// column). The run's report file, or empty (after a message) when the file
// could not be written.
QString writeBarResult(const BarPieceList &pieces, const BarPatternList &plan, double kerf, double stockLength,
                    const QString &material, const fx::excel::Range &selection, int n,
                    const QStringList &notes = {});

// Barprint with the run's report (then a 2-second wait) and Bardoc (then 5
// seconds), as the settings ask.
void startBarPrograms(const QString &report);
// Plateprint with the run's report and Platedoc, as the settings ask; no waits.
void startSheetPrograms(const QString &report);

} // namespace kerfwise
