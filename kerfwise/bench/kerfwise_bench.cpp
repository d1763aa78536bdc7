// Bar and sheet search on window jobs. Counters: the plan's utilisation
// (ratio), the bars or sheets used, and the simple material bound (the
// fewest bars or sheets the pieces and their kerfs could fill, and the
// utilisation that count would give).
#include "kerfwise/bar_runs.h"
#include "kerfwise/bench/jobs.h"

#include <benchmark/benchmark.h>
#include <cmath>

using namespace kerfwise;

namespace {

constexpr double kStock = 6000;
constexpr double kKerf = 4;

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
    state.counters["peak_nodes"] = double(search.peakNodes());
}
BENCHMARK(BM_BarSlider)
    ->ArgsProduct({{20, 60, 199}, {0, 100, 200}})
    ->ArgNames({"rows", "slider"})
    ->Unit(benchmark::kMillisecond);

// Where the bar tree grows: lengths all ending in 1 with an even kerf never
// sum to the stock exactly, so the waste limit 0 builds every tree in full.
void BM_BarNoExactFit(benchmark::State &state)
{
    const int rows = int(state.range(0));
    BarPieceList job;
    for (int i = 0; i < rows; ++i)
        job.push_back({double(301 + 10 * ((i * 37) % 199)), 4});
    const SortedBarList sorted = SortBarTypes(job, kStock, bench::totalQuantity(job));
    BarSearch search(std::size_t(1) << 26);
    for (auto _ : state) {
        BarPieceList copy = sorted.pieces;
        BarPatternList plan = search.SearchBarPatterns(copy, kStock, kKerf, 0, sorted.threshold);
        benchmark::DoNotOptimize(plan.data());
    }
    state.counters["peak_nodes"] = double(search.peakNodes());
}
BENCHMARK(BM_BarNoExactFit)->DenseRange(10, 60, 10)->ArgName("rows")->Unit(benchmark::kMillisecond);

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

// Where the sheet search grows: small pieces in large numbers at the ratio
// end (target 1.0 is never reached, so all u × v trials run, each filling
// every candidate of the earlier trials again).
void BM_SheetSmallPieces(benchmark::State &state)
{
    const double side = double(state.range(0));
    SheetPieceList job;
    for (int i = 0; i < 3; ++i)
        job.push_back({side + 7 * i, side * 0.8 + 3 * i, 2000});
    double ratioSum = 0;
    qint32 sheets = 0;
    for (auto _ : state) {
        SheetPieceList sorted = SortSheetTypes(job, 2440, 1220, 6000);
        SheetPatternList plan;
        ratioSum = 0;
        sheets = 0;
        SearchSheetPatterns(sorted, plan, 2440, 1220, 4, true, 1.0, 20, ratioSum, sheets);
        benchmark::DoNotOptimize(plan.data());
    }
    state.counters["sheets"] = sheets;
    state.counters["ratio"] = sheets ? ratioSum / sheets : 0;
}
BENCHMARK(BM_SheetSmallPieces)->Arg(400)->Arg(200)->Arg(120)->Arg(80)->ArgName("side")->Unit(benchmark::kMillisecond);

} // namespace
