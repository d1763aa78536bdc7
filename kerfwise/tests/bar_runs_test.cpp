#include "kerfwise/bar_count_search.h"
#include "kerfwise/bar_runs.h"
#include "kerfwise/bench/jobs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <utility>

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

// Lengths in tenths of a millimetre: plans that use the material equally
// well are equal in tenths, though their ratios, summed in doubles in
// another order, can differ in the last place. The earlier run is written.
TEST(BarRuns, EqualPlansInTenthsTieExactlyAndKeepTheEarlierRun)
{
    const double stock = 6000, kerf = 3;
    // The ratio in tenths as a fraction: pieces and kerfs over the stock used.
    auto tenths = [&](const BarPatternList &plan) {
        std::int64_t used = 0, pieces = 0, bars = 0;
        for (std::size_t p = 1; p < plan.size(); ++p) {
            for (std::size_t i = 0; plan[p].repeat > 0 && i < plan[p].counts.size(); ++i) {
                used += std::llround(plan[p].lengths[i] * 10) * plan[p].counts[i] * plan[p].repeat;
                pieces += std::int64_t(plan[p].counts[i]) * plan[p].repeat;
            }
            bars += std::max(0, plan[p].repeat);
        }
        return std::pair<std::int64_t, std::int64_t>{used + (pieces - bars) * std::llround(kerf * 10),
                                                     bars * std::llround(stock * 10)};
    };
    auto sameRatio = [&](const BarPatternList &a, const BarPatternList &b) {
        const auto [na, da] = tenths(a);
        const auto [nb, db] = tenths(b);
        return __int128(na) * db == __int128(nb) * da;
    };
    int checked = 0;
    for (unsigned seed = 1; seed < 200 && checked < 3; ++seed) {
        // Forty lengths of 300.0 to 2500.0 mm in tenths, one to six of each.
        std::mt19937 rng(seed);
        BarPieceList job;
        for (int i = 0; i < 40; ++i)
            job.push_back({(3000 + int(rng() % 22001)) / 10.0, double(1 + rng() % 6)});
        std::vector<BarPatternList> runs;
        for (double limit : {0.0, 10.0, 50.0, 100.0})
            runs.push_back(planFor(job, stock, kerf, limit));
        // The first run that is best in tenths, and a later one as good whose
        // double comes out larger.
        std::size_t first = 0;
        for (std::size_t k = 1; k < runs.size(); ++k) {
            const auto [n, d] = tenths(runs[k]);
            const auto [bn, bd] = tenths(runs[first]);
            if (__int128(n) * bd > __int128(bn) * d)
                first = k;
        }
        bool noisyTie = false;
        for (std::size_t k = first + 1; k < runs.size(); ++k)
            noisyTie = noisyTie
                || (sameRatio(runs[k], runs[first]) && !samePlan(runs[k], runs[first])
                    && BarPlanRatio(runs[k], kerf, stock) > BarPlanRatio(runs[first], kerf, stock));
        if (!noisyTie)
            continue;
        const BarRunResult r = RunBarSliderMode(job, bench::totalQuantity(job), stock, kerf, 200);
        EXPECT_TRUE(samePlan(r.plan, runs[first])) << "seed " << seed << ", run " << first;
        EXPECT_EQ(r.ratio, BarPlanRatio(runs[first], kerf, stock)) << "seed " << seed;
        ++checked;
    }
    EXPECT_EQ(checked, 3);
}

// Plans compared by their ratio in the exact unit: a sum taken in another
// order, or a plan on another stock length with the same ratio, ties.
TEST(BarRuns, PlansCompareExactlyInTheirUnit)
{
    // One bar a piece: a plan as a list of (length, stock) bars.
    auto plan = [](std::initializer_list<double> lengths) {
        BarPatternList p(1);
        for (double l : lengths)
            p.push_back(BarPattern{{l}, {1}, {0}, 0, 1});
        return p;
    };
    const BarPatternList forward = plan({516.6, 1897.7, 2256.1, 1790.2, 666.7, 427.4});
    const BarPatternList backward = plan({427.4, 666.7, 1790.2, 2256.1, 1897.7, 516.6});
    BarPatternList twoPieces(1);
    twoPieces.push_back(BarPattern{{2999.9}, {2}, {0}, 0, 1});
    // The doubles' order makes a last-place difference (7554.699999999999 and 7554.7).
    ASSERT_NE(BarPlanRatio(forward, 0, 2500), BarPlanRatio(backward, 0, 2500));
    const struct {
        BarPatternList a;
        double stockA;
        BarPatternList b;
        double stockB;
        double kerf;
        int expected;
    } cases[] = {
        {forward, 2500, backward, 2500, 0, 0},
        {backward, 2500, forward, 2500, 0, 0},
        {plan({5999.9}), 6000, plan({11999.8}), 12000, 0, 0}, // 5999.9 / 6000 both
        {plan({5999.9}), 6000, plan({11999.7}), 12000, 0, 1},
        {twoPieces, 6000, plan({6000}), 6000, 0.2, 0}, // the kerf between them fills the bar
        {BarPatternList(1), 6000, plan({100}), 6000, 0, -1}, // no bar rates 0
        {BarPatternList(1), 6000, BarPatternList(1), 5000, 0, 0},
        // A kerf no unit holds: the doubles decide.
        {plan({1000, 1000}), 6000, plan({1000}), 6000, 1.0 / 3, 0},
        {plan({1001}), 6000, plan({1000}), 6000, 1.0 / 3, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const int got = CompareBarPlanRatios(c.a, c.stockA, c.b, c.stockB, c.kerf);
        EXPECT_EQ((got > 0) - (got < 0), c.expected) << "case " << i;
    }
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
