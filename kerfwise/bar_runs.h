#pragma once
// The runs of a bar optimisation around the search: the waste limits that
// the dialog's speed-or-ratio slider chooses, the slider mode (several
// searches on one stock length, the best plan kept) and the reverse
// fixed-length mode (one search per candidate stock length).
#include "kerfwise/bar_search.h"

#include <vector>

namespace kerfwise {

// Waste limits of the runs for a slider value 0..200 (speed .. ratio) and
// the progress steps per piece row (barLen = factor × rows).
struct BarSliderSchedule {
    std::vector<double> limits;
    int progressFactor = 0;
};
BarSliderSchedule BarWasteLimits(int sliderValue);

// How one search of a run ended: with the tree's plan, with a plan counted
// on rounded values (BarSearch::proven() false), dropped because it
// outgrew its limit (SearchLimitError; only the tree has one), or cancelled
// by the user (the run's last search then).
struct BarRunRecord {
    enum class Outcome { Proven, Rounded, Dropped, Cancelled };
    double wasteLimit = 0;
    double stockLength = 0;
    Outcome outcome = Outcome::Proven;
    double roundedUnit = 0; // mm, for Rounded
};

// A dropped search counts as a failed run: the others' plans are kept;
// `planned` is false when every run failed. A run cancelled by the user
// (SearchCancelled from the progress) ends at once with `cancelled` set and
// the best plan of the searches finished before, if any.
struct BarRunResult {
    BarPatternList plan;    // the best plan (element 0 empty)
    double stockLength = 0; // the stock length it was made for
    double ratio = 0;
    int failedRuns = 0;
    bool planned = false;
    bool cancelled = false;
    std::vector<BarRunRecord> runs; // every search made, in order
    // Every search gave the tree's plan and none was dropped.
    bool proven() const;
};

// One search with the outcome recorded; false when it was dropped (the
// progress bar then stands where the search would have ended). A cancelled
// search is recorded and SearchCancelled passed on.
bool RecordedBarSearch(BarSearch &search, BarPieceList &sorted, double stockLength, double kerf,
                       double wasteLimit, double threshold, SearchProgress *progress, BarPatternList &plan,
                       std::vector<BarRunRecord> &runs);

// Slider mode: one search per waste limit on fresh sorted copies; the plan
// with the strictly greatest ratio wins, ties go to the earlier run.
BarRunResult RunBarSliderMode(const BarPieceList &pieces, qint32 totalQuantity, double stockLength, double kerf,
                              int sliderValue, SearchProgress *progress = nullptr, BarSearch *search = nullptr);

// Reverse fixed-length mode: candidate stock lengths from start to end by
// step (16-bit whole numbers), one search with waste limit 50 each; the
// strictly best ratio wins, ties go to the earlier (first) candidate. A
// candidate shorter than the longest piece is skipped, and a plan that
// leaves pieces uncut never wins. `found` is false when no candidate gave a
// plan; a candidate whose search outgrew its limit counts in failedRuns.
struct BarReverseResult : BarRunResult {
    bool found = false;
};
BarReverseResult RunBarReverseMode(const BarPieceList &pieces, qint32 totalQuantity, qint16 start, qint16 end,
                                   qint16 step, double kerf, SearchProgress *progress = nullptr,
                                   BarSearch *search = nullptr);

} // namespace kerfwise
