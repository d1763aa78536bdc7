#include "kerfwise/bar_runs.h"
#include "kerfwise/bench/jobs.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace kerfwise;

namespace {

bool samePlan(const BarPatternList &a, const BarPatternList &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 1; i < a.size(); ++i)
        if (a[i].counts != b[i].counts || a[i].types != b[i].types || a[i].repeat != b[i].repeat)
            return false;
    return true;
}

BarPatternList planFor(const BarPieceList &job, double stock, double kerf, double limit)
{
    const SortedBarList s = SortBarTypes(job, stock, bench::totalQuantity(job));
    BarPieceList copy = s.pieces;
    return SearchBarPatterns(copy, stock, kerf, limit, s.threshold);
}

struct CountingProgress : SearchProgress {
    int v = 0;
    int value() const override { return v; }
    void setValue(int x) override { v = x; }
};

} // namespace

TEST(BarRuns, WasteLimitsOfTheSlider)
{
    struct Case {
        int v;
        std::vector<double> limits;
        int factor;
    };
    const Case cases[] = {
        {200, {0, 10, 50, 100}, 20}, {100, {10, 50}, 10},     {99, {200, 200, 200}, 15},
        {1, {200, 150, 100}, 15},    {0, {200, 150, 100}, 15}, {199, {10, 0, 0}, 15},
        {101, {10, 50, 100}, 15},    {150, {10, 25, 50}, 15},
    };
    for (const Case &c : cases) {
        const BarSliderSchedule s = BarWasteLimits(c.v);
        EXPECT_EQ(s.limits, c.limits) << c.v;
        EXPECT_EQ(s.progressFactor, c.factor) << c.v;
    }
}

TEST(BarRuns, EqualRatiosKeepTheEarlierRun)
{
    // A complete plan's ratio depends only on its bar count, so limits 0 and
    // 10 often tie with different patterns: the plan of limit 0 is kept.
    int checked = 0;
    for (unsigned seed = 1; seed < 400 && checked < 3; ++seed) {
        const BarPieceList job = bench::windowBarJob(12, seed);
        const BarPatternList p0 = planFor(job, 6000, 4, 0), p10 = planFor(job, 6000, 4, 10);
        if (samePlan(p0, p10) || BarPlanRatio(p0, 4, 6000) != BarPlanRatio(p10, 4, 6000))
            continue;
        const BarRunResult r = RunBarSliderMode(job, bench::totalQuantity(job), 6000, 4, 200);
        EXPECT_TRUE(samePlan(r.plan, p0)) << "seed " << seed;
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

TEST(BarRuns, SliderModeKeepsTheBestRatioAndAdvancesTheProgress)
{
    const BarPieceList job = bench::windowBarJob(30, 5);
    CountingProgress progress;
    const BarRunResult r = RunBarSliderMode(job, bench::totalQuantity(job), 6000, 4, 200, &progress);
    EXPECT_EQ(progress.v, 20 * 30);
    double best = 0;
    for (double limit : {0.0, 10.0, 50.0, 100.0})
        best = std::max(best, BarPlanRatio(planFor(job, 6000, 4, limit), 4, 6000));
    EXPECT_EQ(r.ratio, best);
    EXPECT_EQ(r.stockLength, 6000);
}

TEST(BarRuns, ReverseModeChoosesTheBestCandidateLength)
{
    const BarPieceList job = bench::windowBarJob(15, 3);
    CountingProgress progress;
    const BarReverseResult r = RunBarReverseMode(job, bench::totalQuantity(job), 6000, 6500, 100, 4, &progress);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(progress.v, 5 * 15 * 6);
    double best = 0, bestLength = 0;
    for (int t = 6000; t <= 6500; t += 100) {
        const double ratio = BarPlanRatio(planFor(job, t, 4, 50), 4, t);
        if (ratio > best) {
            best = ratio;
            bestLength = t;
        }
    }
    EXPECT_EQ(r.stockLength, bestLength);
    EXPECT_EQ(r.ratio, best);
    // A negative step runs downward; the same candidates give the same best.
    const BarReverseResult down = RunBarReverseMode(job, bench::totalQuantity(job), 6500, 6000, -100, 4);
    EXPECT_EQ(down.stockLength, bestLength);
}

TEST(BarRuns, ReverseModeEqualRatiosKeepTheFirstCandidate)
{
    // Six pieces of 2000, no kerf: 3 bars of 4000 and 2 bars of 6000 both use
    // everything; 5000 wastes a fifth.
    const BarPieceList job{{2000, 6}};
    const BarReverseResult up = RunBarReverseMode(job, 6, 4000, 6000, 1000, 0);
    EXPECT_EQ(up.stockLength, 4000);
    EXPECT_EQ(up.ratio, 1);
    const BarReverseResult down = RunBarReverseMode(job, 6, 6000, 4000, -1000, 0);
    EXPECT_EQ(down.stockLength, 6000);
}

TEST(BarRuns, ReverseModeNeverDropsPieces)
{
    // 6200 is longer than the candidates 6000 and 6100: they are skipped, and
    // the winner cuts every piece.
    const BarPieceList job{{6200, 1}, {1500, 3}};
    const BarReverseResult r = RunBarReverseMode(job, 4, 6000, 6500, 100, 4);
    ASSERT_TRUE(r.found);
    EXPECT_GE(r.stockLength, 6200);
    EXPECT_EQ(BarPlanSums(r.plan, 4, r.stockLength).pieces, 4);
    // No candidate at all, and a step of 0.
    EXPECT_FALSE(RunBarReverseMode(job, 4, 5000, 6100, 100, 4).found);
    EXPECT_FALSE(RunBarReverseMode(job, 4, 6000, 6500, 0, 4).found);
}

namespace {

// 40 lengths 150 + (37 i mod 451) mm, quantities 1 + i mod 4: at the waste
// limit 0 the tree of partial bars grows past nine million nodes.
BarPieceList steps37Job()
{
    BarPieceList list;
    for (int i = 0; i < 40; ++i)
        list.push_back({double(150 + (37 * i) % 451), double(1 + i % 4)});
    return list;
}

} // namespace

TEST(BarRuns, ACappedSearchIsAFailedRunAndTheOthersPlansAreKept)
{
    const BarPieceList job = steps37Job();
    const qint32 total = bench::totalQuantity(job);
    // The tree capped at 100,000 nodes: the limit-0 run fails, 10, 50 and 100 fit.
    BarSearch tree(100000, BarSearch::Method::Tree);
    CountingProgress progress;
    const BarRunResult r = RunBarSliderMode(job, total, 6000, 2.5, 200, &progress, &tree);
    EXPECT_EQ(r.failedRuns, 1);
    ASSERT_TRUE(r.planned);
    EXPECT_EQ(progress.v, 20 * 40); // the failed run's steps are passed over
    BarPatternList expected;
    double best = -1;
    for (double limit : {10.0, 50.0, 100.0}) {
        const BarPatternList p = planFor(job, 6000, 2.5, limit);
        if (BarPlanRatio(p, 2.5, 6000) > best) {
            best = BarPlanRatio(p, 2.5, 6000);
            expected = p;
        }
    }
    EXPECT_TRUE(samePlan(r.plan, expected));
    EXPECT_EQ(r.ratio, best);
    EXPECT_EQ(BarPlanSums(r.plan, 2.5, 6000).pieces, total);

    // The counting search makes all four runs.
    const BarRunResult all = RunBarSliderMode(job, total, 6000, 2.5, 200);
    EXPECT_EQ(all.failedRuns, 0);
    EXPECT_GE(all.ratio, r.ratio);

    // Every run failed: no plan, in either mode.
    BarSearch none(0, BarSearch::Method::Tree);
    const BarRunResult slider = RunBarSliderMode(job, total, 6000, 2.5, 0, nullptr, &none);
    EXPECT_FALSE(slider.planned);
    EXPECT_EQ(slider.failedRuns, 3);
    EXPECT_EQ(slider.plan.size(), 1u);
    const BarReverseResult reverse = RunBarReverseMode(job, total, 5800, 6200, 100, 2.5, nullptr, &none);
    EXPECT_FALSE(reverse.found);
    EXPECT_EQ(reverse.failedRuns, 5);
}

namespace {

// Records every value the window is given, and cancels the run (as the
// window's "取消" does) once the bar passes `cancelAbove`.
struct RecordingProgress : SearchProgress {
    int v = 0;
    int cancelAbove = -1;
    std::vector<int> shown;
    int value() const override { return v; }
    void setValue(int x) override
    {
        v = x;
        shown.push_back(x);
        if (cancelAbove >= 0 && x > cancelAbove)
            throw SearchCancelled();
    }
};

} // namespace

// A cancelled run ends at once with the best plan of the searches finished
// before it, or none; the search cancelled is recorded as such.
TEST(BarRuns, CancelKeepsThePlanFoundSoFar)
{
    const BarPieceList job = bench::windowBarJob(30, 5);
    const qint32 total = bench::totalQuantity(job);
    struct Case {
        const char *name;
        bool reverse;
        int cancelAbove;
        bool planned;
        std::size_t searches;
    };
    // Slider 200 makes four searches of 5 x 30 steps each; reverse mode one
    // per candidate.
    const Case cases[] = {{"slider, in the second search", false, 5 * 30 + 10, true, 2},
                          {"slider, in the first search", false, 10, false, 1},
                          {"reverse, in the third candidate", true, 2 * 5 * 30 + 10, true, 3},
                          {"reverse, in the first candidate", true, 10, false, 1}};
    for (const Case &c : cases) {
        RecordingProgress progress;
        progress.cancelAbove = c.cancelAbove;
        const BarRunResult r = c.reverse ? BarRunResult(RunBarReverseMode(job, total, 6000, 6500, 100, 4, &progress))
                                         : RunBarSliderMode(job, total, 6000, 4, 200, &progress);
        EXPECT_TRUE(r.cancelled) << c.name;
        EXPECT_EQ(r.planned, c.planned) << c.name;
        ASSERT_EQ(r.runs.size(), c.searches) << c.name;
        EXPECT_EQ(r.runs.back().outcome, BarRunRecord::Outcome::Cancelled) << c.name;
        EXPECT_FALSE(r.proven()) << c.name;
        if (!c.planned)
            continue;
        // Slider: the plan of the first search (limit 0); reverse: that of
        // candidate 6000 or 6100, cutting every piece.
        EXPECT_EQ(BarPlanSums(r.plan, 4, r.stockLength).pieces, total) << c.name;
        if (!c.reverse) {
            EXPECT_TRUE(samePlan(r.plan, planFor(job, 6000, 4, 0))) << c.name;
        }
    }
}

// The bar never steps back, also where a search gives up an attempt and
// starts the next (199 lengths of 30-228 mm, kerf 2.3333: the tree is given
// up and the count on rounded values starts from the search's first step).
TEST(BarRuns, ProgressOnlyGoesForward)
{
    BarPieceList job;
    for (int i = 0; i < 199; ++i)
        job.push_back({30.0 + i, double(1 + i % 4)});
    RecordingProgress progress;
    const BarRunResult r = RunBarSliderMode(job, bench::totalQuantity(job), 6000, 2.3333, 200, &progress);
    ASSERT_TRUE(r.planned);
    EXPECT_FALSE(r.proven());
    ASSERT_FALSE(progress.shown.empty());
    EXPECT_TRUE(std::is_sorted(progress.shown.begin(), progress.shown.end()));
    EXPECT_EQ(progress.v, 20 * 199);
}
