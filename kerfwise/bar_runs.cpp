#include "kerfwise/bar_runs.h"

#include <algorithm>
#include <cmath>

namespace kerfwise {

BarSliderSchedule BarWasteLimits(int v)
{
    BarSliderSchedule s;
    if (v >= 200) {
        s.limits = {0, 10, 50, 100};
        s.progressFactor = 20;
    } else if (v == 100) {
        s.limits = {10, 50};
        s.progressFactor = 10;
    } else if (v < 100) {
        const double t = std::nearbyint((100 - v) / 2.0);
        s.limits = {200, 200 - t, 200 - 2 * t};
        s.progressFactor = 15;
    } else {
        const double t = std::nearbyint((200 - v) / 2.0);
        s.limits = {10, t, 2 * t};
        s.progressFactor = 15;
    }
    return s;
}

BarRunResult RunBarSliderMode(const BarPieceList &pieces, qint32 totalQuantity, double stockLength, double kerf,
                              int sliderValue, SearchProgress *progress, BarSearch *search)
{
    BarSearch own;
    BarSearch &s = search ? *search : own;
    const SortedBarList sorted = SortBarTypes(pieces, stockLength, totalQuantity);
    BarRunResult best;
    best.stockLength = stockLength;
    bool first = true;
    for (double limit : BarWasteLimits(sliderValue).limits) {
        BarPieceList copy = sorted.pieces;
        BarPatternList plan = s.SearchBarPatterns(copy, stockLength, kerf, limit, sorted.threshold, progress);
        const double ratio = BarPlanRatio(plan, kerf, stockLength);
        if (first || ratio > best.ratio) {
            best.plan = std::move(plan);
            best.ratio = ratio;
        }
        first = false;
    }
    return best;
}

BarReverseResult RunBarReverseMode(const BarPieceList &pieces, qint32 totalQuantity, qint16 start, qint16 end,
                                   qint16 step, double kerf, SearchProgress *progress, BarSearch *search)
{
    BarSearch own;
    BarSearch &s = search ? *search : own;
    BarReverseResult best;
    if (step == 0)
        return best;
    double longest = 0;
    for (const BarPiece &p : pieces)
        longest = std::max(longest, p.length);
    for (int t = start; step > 0 ? t <= end : t >= end; t += step) {
        if (t < longest || t <= 0) {
            if (progress) // the run this candidate would have made
                progress->setValue(progress->value() + 5 * int(pieces.size()));
            continue;
        }
        const SortedBarList sorted = SortBarTypes(pieces, t, totalQuantity);
        BarPieceList copy = sorted.pieces;
        BarPatternList plan = s.SearchBarPatterns(copy, t, kerf, 50, sorted.threshold, progress);
        const BarPlanTotals sums = BarPlanSums(plan, kerf, t);
        if (sums.pieces != totalQuantity)
            continue;
        if (sums.ratio > best.ratio) {
            best.plan = std::move(plan);
            best.ratio = sums.ratio;
            best.stockLength = t;
            best.found = true;
        }
    }
    return best;
}

} // namespace kerfwise
