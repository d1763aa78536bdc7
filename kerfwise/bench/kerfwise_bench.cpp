// Bar and sheet search on window jobs. Counters: the plan's utilisation
// (ratio), the bars or sheets used, and the simple material bound (the
// fewest bars or sheets the pieces and their kerfs could fill, and the
// utilisation that count would give).
#include "kerfwise/bar_runs.h"
#include "kerfwise/bench/jobs.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <set>

using namespace kerfwise;

namespace {

constexpr double kStock = 6000;
constexpr double kKerf = 4;

// The whole process's peak resident memory so far (run one benchmark a
// process to read it for that benchmark alone).
double peakResidentMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024;
}

void searchCounters(benchmark::State &state, const BarSearch &search)
{
    state.counters["peak_rss_MiB"] = peakResidentMiB();
    state.counters["peak_nodes"] = double(search.peakNodes());
    state.counters["tree"] = search.usedTree() ? 1 : 0;
    state.counters["work_MiB"] = double(search.workingBytes()) / (1 << 20);
    state.counters["proven"] = search.proven() ? 1 : 0;
    state.counters["unit_mm"] = search.roundedUnit();
}

void barCounters(benchmark::State &state, const BarPieceList &job, const BarRunResult &r)
{
    double len = 0, pieces = 0;
    for (const BarPiece &p : job) {
        len += p.length * p.quantity;
        pieces += p.quantity;
    }
    // A bar holds pieces whose lengths plus kerfs reach at most L + kerf.
    const double boundBars = std::ceil((len + pieces * kKerf) / (kStock + kKerf));
    const BarPlanTotals t = BarPlanSums(r.plan, kKerf, kStock);
    state.counters["pieces"] = pieces;
    state.counters["bars"] = double(t.bars);
    state.counters["ratio"] = t.ratio;
    state.counters["bound_bars"] = boundBars;
    state.counters["bound_ratio"] = (len + (pieces - boundBars) * kKerf) / (boundBars * kStock);
}

// Realistic window jobs: rows of distinct lengths 300-3000 mm, quantities 1-4.
void BM_BarSlider(benchmark::State &state)
{
    const BarPieceList job = bench::windowBarJob(int(state.range(0)));
    const int slider = int(state.range(1));
    BarSearch search;
    BarRunResult r;
    for (auto _ : state) {
        r = RunBarSliderMode(job, bench::totalQuantity(job), kStock, kKerf, slider, nullptr, &search);
        benchmark::DoNotOptimize(r.plan.data());
    }
    barCounters(state, job, r);
    searchCounters(state, search);
}
BENCHMARK(BM_BarSlider)
    ->ArgsProduct({{20, 60, 199}, {0, 100, 200}})
    ->ArgNames({"rows", "slider"})
    ->Unit(benchmark::kMillisecond);

// Short pieces (beads, mullions, transoms): 199 lengths of 150-600 mm, whole
// millimetres, quantities 1-4, kerf 2.5.
BarPieceList shortPieceJob()
{
    std::mt19937 rng(5);
    std::set<int> used;
    BarPieceList list;
    while (list.size() < 199) {
        const int len = 150 + int(rng() % 451);
        if (used.insert(len).second)
            list.push_back({double(len), double(1 + rng() % 4)});
    }
    return list;
}

// Lengths 150 + (37 i mod 451) mm, quantities 1 + i mod 4: the 37 mm steps
// rarely fill a bar exactly, so the small limits search the whole tree.
BarPieceList steps37Job(int rows)
{
    BarPieceList list;
    for (int i = 0; i < rows; ++i)
        list.push_back({double(150 + (37 * i) % 451), double(1 + i % 4)});
    return list;
}

// One whole dialog run (every search of the slider's schedule). Counters:
// bars, ratio, whether every search gave the tree's plan, and the work of
// the run's last search.
void runSliderJob(benchmark::State &state, const BarPieceList &job, double kerf, int slider)
{
    BarSearch search;
    BarRunResult r;
    try {
        for (auto _ : state) {
            r = RunBarSliderMode(job, bench::totalQuantity(job), kStock, kerf, slider, nullptr, &search);
            benchmark::DoNotOptimize(r.plan.data());
        }
    } catch (const SearchLimitError &) {
        state.SkipWithError("search too large");
        return;
    }
    const BarPlanTotals t = BarPlanSums(r.plan, kerf, kStock);
    state.counters["bars"] = double(t.bars);
    state.counters["ratio"] = t.ratio;
    state.counters["all_proven"] = r.proven() ? 1 : 0;
    state.counters["work"] = double(search.work());
    searchCounters(state, search);
}

void BM_BarShortPieces(benchmark::State &state) { runSliderJob(state, shortPieceJob(), 2.5, int(state.range(0))); }
void BM_BarSteps37(benchmark::State &state) { runSliderJob(state, steps37Job(199), 2.5, int(state.range(0))); }
BENCHMARK(BM_BarShortPieces)
    ->ArgsProduct({{0, 50, 99, 100, 101, 150, 199, 200}})
    ->ArgName("slider")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarSteps37)
    ->ArgsProduct({{0, 50, 99, 100, 101, 150, 199, 200}})
    ->ArgName("slider")
    ->Unit(benchmark::kMillisecond);

// All 201 slider positions one after another; counter: the slowest run.
void BM_BarEverySlider(benchmark::State &state)
{
    const BarPieceList job = state.range(0) == 0 ? shortPieceJob() : steps37Job(199);
    BarSearch search;
    double slowest = 0;
    try {
        for (auto _ : state) {
            for (int v = 0; v <= 200; ++v) {
                const auto t0 = std::chrono::steady_clock::now();
                BarRunResult r = RunBarSliderMode(job, bench::totalQuantity(job), kStock, 2.5, v, nullptr, &search);
                benchmark::DoNotOptimize(r.plan.data());
                slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            }
        }
    } catch (const SearchLimitError &) {
        state.SkipWithError("search too large");
        return;
    }
    state.counters["slowest_s"] = slowest;
}
BENCHMARK(BM_BarEverySlider)->Arg(0)->Arg(1)->ArgName("steps37")->Unit(benchmark::kMillisecond)->Iterations(1);

// Kerfs that are not whole tenths of a millimetre, on four kinds of list:
// 0: 199 lengths 30, 31 ... 228 mm; 1: near-equal lengths 1500.0, 1500.1 ...
// 1519.8 mm; 2: lengths that just fit twice, 2979.0 ... 2998.8 mm (two of
// them and a kerf fill 6000 mm within 2.4 mm, three never fit); 3: the short
// pieces of 150-600 mm. Quantities 1 + i mod 4. range(1): the kerf,
// 0 = 2.3333, 1 = 2.345, 2 = 2.5 (for comparison), 3 = 0.001; range(2): the
// slider.
// One measurement is a whole dialog run; counters: whether every search gave
// the tree's plan, the unit of the rounded counts, the largest tables and
// the work of the run's last search (about one nanosecond a unit).
BarPieceList fineKerfJob(int kind)
{
    if (kind == 3)
        return shortPieceJob();
    BarPieceList list;
    for (int i = 0; i < 199; ++i) {
        const double len = kind == 0 ? 30 + i : kind == 1 ? 1500 + i / 10.0 : 2979 + i / 10.0;
        list.push_back({len, double(1 + i % 4)});
    }
    return list;
}

void BM_BarFineKerf(benchmark::State &state)
{
    const double kerfs[] = {2.3333, 2.345, 2.5, 0.001};
    const double kerf = kerfs[state.range(1)];
    runSliderJob(state, fineKerfJob(int(state.range(0))), kerf, int(state.range(2)));
}
BENCHMARK(BM_BarFineKerf)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 200}})
    ->ArgNames({"job", "kerf", "slider"})
    ->Unit(benchmark::kMillisecond);

// Reverse fixed-length mode on the short pieces: 5800 to 6200 by 100.
void BM_BarReverseShortPieces(benchmark::State &state)
{
    const BarPieceList job = shortPieceJob();
    BarSearch search;
    BarReverseResult r;
    try {
        for (auto _ : state) {
            r = RunBarReverseMode(job, bench::totalQuantity(job), 5800, 6200, 100, 2.5, nullptr, &search);
            benchmark::DoNotOptimize(r.plan.data());
        }
    } catch (const SearchLimitError &) {
        state.SkipWithError("search too large");
        return;
    }
    state.counters["ratio"] = r.ratio;
    searchCounters(state, search);
}
BENCHMARK(BM_BarReverseShortPieces)->Unit(benchmark::kMillisecond);

// Reverse fixed-length mode on the 199 lengths of 30-228 mm with a kerf of
// 2.3333 mm: the 151 candidates 5000 to 6500 by 10.
void BM_BarReverseFineKerf(benchmark::State &state)
{
    const BarPieceList job = fineKerfJob(0);
    BarSearch search;
    BarReverseResult r;
    for (auto _ : state) {
        r = RunBarReverseMode(job, bench::totalQuantity(job), 5000, 6500, 10, 2.3333, nullptr, &search);
        benchmark::DoNotOptimize(r.plan.data());
    }
    state.counters["stock"] = r.stockLength;
    state.counters["ratio"] = r.ratio;
    state.counters["all_proven"] = r.proven() ? 1 : 0;
    state.counters["candidates"] = double(r.runs.size());
    state.counters["rounded"] = double(std::count_if(r.runs.begin(), r.runs.end(), [](const BarRunRecord &run) {
        return run.outcome == BarRunRecord::Outcome::Rounded;
    }));
    searchCounters(state, search);
}
BENCHMARK(BM_BarReverseFineKerf)->Unit(benchmark::kMillisecond)->Iterations(1);

// Lengths all ending in 1 with an even kerf never sum to the stock exactly,
// so the waste limit 0 looks at every bar of every tree.
void BM_BarNoExactFit(benchmark::State &state)
{
    const int rows = int(state.range(0));
    BarPieceList job;
    for (int i = 0; i < rows; ++i)
        job.push_back({double(301 + 10 * ((i * 37) % 199)), 4});
    const SortedBarList sorted = SortBarTypes(job, kStock, bench::totalQuantity(job));
    BarSearch search(std::size_t(1) << 26);
    try {
        for (auto _ : state) {
            BarPieceList copy = sorted.pieces;
            BarPatternList plan = search.SearchBarPatterns(copy, kStock, kKerf, 0, sorted.threshold);
            benchmark::DoNotOptimize(plan.data());
        }
    } catch (const SearchLimitError &) {
        state.SkipWithError("search too large");
        return;
    }
    searchCounters(state, search);
}
BENCHMARK(BM_BarNoExactFit)
    ->DenseRange(10, 60, 10)
    ->Arg(100)
    ->Arg(199)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond);

// Sheet jobs on 2440 x 1220, kerf 4: range(0) rows of pieces 150-1200 x
// 150-1000 with quantities 1-6, range(1) the slider, range(2) turning.
void BM_SheetSearch(benchmark::State &state)
{
    const SheetPieceList job = bench::windowSheetJob(int(state.range(0)));
    const int v = int(state.range(1));
    const bool turning = state.range(2) != 0;
    const SheetSliderTargets targets = SheetTargetsForSlider(v);
    const double e = targets.targetRatio, f = targets.allowance;
    const qint32 total = bench::totalQuantity(job);
    double ratioSum = 0;
    qint32 sheets = 0;
    for (auto _ : state) {
        SheetPieceList sorted = SortSheetTypes(job, 2440, 1220, total);
        SheetPatternList plan;
        ratioSum = 0;
        sheets = 0;
        SearchSheetPatterns(sorted, plan, 2440, 1220, 4, turning, e, f, ratioSum, sheets);
        benchmark::DoNotOptimize(plan.data());
    }
    double area = 0;
    for (const SheetPiece &p : job)
        area += p.length * p.width * p.quantity;
    state.counters["pieces"] = double(total);
    state.counters["sheets"] = sheets;
    state.counters["ratio"] = sheets ? ratioSum / sheets : 0;
    state.counters["bound_sheets"] = std::ceil(area / (2440.0 * 1220.0));
    state.counters["pieces_area_ratio"] = sheets ? area / (sheets * 2440.0 * 1220.0) : 0;
}
BENCHMARK(BM_SheetSearch)
    ->ArgsProduct({{20, 100, 449}, {0, 100, 200}, {0, 1}})
    ->ArgNames({"rows", "slider", "turn"})
    ->Unit(benchmark::kMillisecond);

// One sheet run per measurement on a 2440 x 1220 sheet, kerf 4, turning
// allowed; counters: the sheets and their mean utilisation.
void runSheetJob(benchmark::State &state, const SheetPieceList &job, qint32 totalQuantity, double targetRatio,
                 double allowance)
{
    double ratioSum = 0;
    qint32 sheets = 0;
    for (auto _ : state) {
        SheetPieceList sorted = SortSheetTypes(job, 2440, 1220, totalQuantity);
        SheetPatternList plan;
        ratioSum = 0;
        sheets = 0;
        SearchSheetPatterns(sorted, plan, 2440, 1220, 4, true, targetRatio, allowance, ratioSum, sheets);
        benchmark::DoNotOptimize(plan.data());
    }
    state.counters["sheets"] = sheets;
    state.counters["ratio"] = sheets ? ratioSum / sheets : 0;
}

// Where the sheet search grows: small pieces in large numbers at the ratio
// end (target 1.0 is never reached, so all u × v trials run, each filling
// every candidate of the earlier trials again).
void BM_SheetSmallPieces(benchmark::State &state)
{
    const double side = double(state.range(0));
    SheetPieceList job;
    for (int i = 0; i < 3; ++i)
        job.push_back({side + 7 * i, side * 0.8 + 3 * i, 2000});
    runSheetJob(state, job, 6000, 1.0, 20);
}
BENCHMARK(BM_SheetSmallPieces)->Arg(400)->Arg(200)->Arg(120)->Arg(80)->ArgName("side")->Unit(benchmark::kMillisecond);

// Tiny pieces in the tens of thousands: ten rows of 33 x 27 mm, 3,000 each,
// turning allowed as the dialog starts, range(0) the slider. A sheet holds
// about 2,500 of them, so every pass fills a long list of candidates. The
// peak memory is the process's: run one slider a process.
void BM_SheetTinyPieces(benchmark::State &state)
{
    const SheetSliderTargets targets = SheetTargetsForSlider(int(state.range(0)));
    runSheetJob(state, SheetPieceList(10, SheetPiece{33, 27, 3000}), 30000, targets.targetRatio, targets.allowance);
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_SheetTinyPieces)->Arg(200)->Arg(100)->ArgName("slider")->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
