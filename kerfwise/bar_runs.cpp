/*
 * Runs whole bar optimisations around BarSearch. A slider value becomes a list of waste limits,
 * and RecordedBarSearch makes each search and logs how it ended. The slider mode loops over those
 * limits and the reverse mode over candidate stock lengths, each search on a fresh copy of the
 * sorted types. Both keep the strictly best plan by CompareBarPlanRatios, count dropped searches
 * in failedRuns, and stop at the first SearchCancelled with the best plan found so far.
 */
#include "kerfwise/bar_runs.h"

#include "kerfwise/bar_count_search.h"

#include <algorithm>
#include <cmath>

namespace kerfwise {

BarSliderSchedule BarWasteLimits(int v)
{
    BarSliderSchedule s;
    // The factor is 5 × the number of limits (4 → 20, 2 → 10, 3 → 15), which matches the 5 steps
    // per type row that one search advances the progress by.
    if (v >= 200) {
        s.limits = {0, 10, 50, 100};
        s.progressFactor = 20;
    } else if (v == 100) {
        s.limits = {10, 50};
        s.progressFactor = 10;
    } else if (v < 100) {
        // Example: v = 60 gives t = 20 and limits 200, 180, 160, and v = 0 gives 200, 150, 100.
        const double t = std::nearbyint((100 - v) / 2.0);
        s.limits = {200, 200 - t, 200 - 2 * t};
        s.progressFactor = 15;
    } else {
        // Example: v = 150 gives t = 25 and limits 10, 25, 50.
        const double t = std::nearbyint((200 - v) / 2.0);
        s.limits = {10, t, 2 * t};
        s.progressFactor = 15;
    }
    return s;
}

bool BarRunResult::proven() const
{
    // An empty list of runs counts as proven.
    return std::all_of(runs.begin(), runs.end(),
                       [](const BarRunRecord &r) { return r.outcome == BarRunRecord::Outcome::Proven; });
}

bool RecordedBarSearch(BarSearch &search, BarPieceList &sorted, double stockLength, double kerf,
                       double wasteLimit, double threshold, SearchProgress *progress, BarPatternList &plan,
                       std::vector<BarRunRecord> &runs)
{
    BarRunRecord record;
    record.wasteLimit = wasteLimit;
    record.stockLength = stockLength;
    // The value is taken before the search so that a dropped search can set the bar where it would
    // have ended, 5 steps per type row.
    const int e = progress ? progress->value() : 0;
    try {
        plan = search.SearchBarPatterns(sorted, stockLength, kerf, wasteLimit, threshold, progress);
    } catch (const SearchLimitError &) {
        record.outcome = BarRunRecord::Outcome::Dropped;
        runs.push_back(record);
        if (progress)
            progress->setValue(e + 5 * int(sorted.size()));
        return false;
    } catch (const SearchCancelled &) {
        record.outcome = BarRunRecord::Outcome::Cancelled;
        runs.push_back(record);
        // The record is pushed before the cancel is passed on, so runs shows the search that
        // stopped.
        throw;
    }
    if (!search.proven()) {
        record.outcome = BarRunRecord::Outcome::Rounded;
        record.roundedUnit = search.roundedUnit();
    }
    runs.push_back(record);
    return true;
}

BarRunResult RunBarSliderMode(const BarPieceList &pieces, qint32 totalQuantity, double stockLength, double kerf,
                              int sliderValue, SearchProgress *progress, BarSearch *search)
{
    BarSearch own;
    BarSearch &s = search ? *search : own;
    const SortedBarList sorted = SortBarTypes(pieces, stockLength, totalQuantity);
    BarRunResult best;
    best.stockLength = stockLength;
    for (double limit : BarWasteLimits(sliderValue).limits) {
        // A fresh copy each time, since the search lowers the quantities of the list it is given.
        BarPieceList copy = sorted.pieces;
        BarPatternList plan;
        try {
            if (!RecordedBarSearch(s, copy, stockLength, kerf, limit, sorted.threshold, progress, plan,
                                   best.runs)) {
                ++best.failedRuns;
                continue;
            }
        } catch (const SearchCancelled &) {
            best.cancelled = true;
            break;
        }
        // Ratios are compared exactly: an equally good later plan never wins
        // on the rounding of its sums.
        if (!best.planned || CompareBarPlanRatios(plan, stockLength, best.plan, stockLength, kerf) > 0) {
            best.ratio = BarPlanRatio(plan, kerf, stockLength);
            best.plan = std::move(plan);
        }
        // This is set after the comparison, so the first successful plan is always taken.
        best.planned = true;
    }
    if (!best.planned)
        best.plan = BarPatternList(1);
    return best;
}

BarReverseResult RunBarReverseMode(const BarPieceList &pieces, qint32 totalQuantity, qint16 start, qint16 end,
                                   qint16 step, double kerf, SearchProgress *progress, BarSearch *search)
{
    BarSearch own;
    BarSearch &s = search ? *search : own;
    BarReverseResult best;
    // A step of 0 would never reach the end, so nothing is searched.
    if (step == 0)
        return best;
    double longest = 0;
    for (const BarPiece &p : pieces)
        longest = std::max(longest, p.length);
    // The sign of step picks the direction: start 6000, end 5000 and step -500 try 6000, 5500 and
    // 5000.
    for (int t = start; step > 0 ? t <= end : t >= end; t += step) {
        if (t < longest || t <= 0) {
            try {
                // Setting the value may raise SearchCancelled, which ends the loop like a
                // cancelled search.
                if (progress) // the run this candidate would have made
                    progress->setValue(progress->value() + 5 * int(pieces.size()));
            } catch (const SearchCancelled &) {
                best.cancelled = true;
                break;
            }
            continue;
        }
        const SortedBarList sorted = SortBarTypes(pieces, t, totalQuantity);
        BarPieceList copy = sorted.pieces;
        BarPatternList plan;
        try {
            if (!RecordedBarSearch(s, copy, t, kerf, 50, sorted.threshold, progress, plan, best.runs)) {
                ++best.failedRuns;
                continue;
            }
        } catch (const SearchCancelled &) {
            best.cancelled = true;
            break;
        }
        const BarPlanTotals sums = BarPlanSums(plan, kerf, t);
        if (sums.pieces != totalQuantity)
            continue;
        // Exactly better than the best so far (ties keep the earlier
        // candidate); the first plan above 0 starts the comparison.
        if (best.found ? CompareBarPlanRatios(plan, t, best.plan, best.stockLength, kerf) > 0 : sums.ratio > 0) {
            best.plan = std::move(plan);
            best.ratio = sums.ratio;
            best.stockLength = t;
            best.found = true;
            best.planned = true;
        }
    }
    return best;
}

} // namespace kerfwise
