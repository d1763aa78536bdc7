// 840 bar searches over seven kinds of list (40, 100 and 199 rows; kerfs
// 2.3333, 2.345, 0.001, 1/3, 2.33, 2.5, 3 and 0.05 mm; waste limits 0 to
// 200 mm; stock 6000 mm), one line each: whether the plan is proven (the
// tree's), whether the tree gave it, a hash of the plan, the wall time, the
// working memory and the tree's largest node count; then a summary line.
// Two builds' outputs compared line by line show which plans changed.
// Then every list as three whole dialog runs (sliders 0, 100 and 200, one
// BarSearch a run) and the CPU time of the slowest run.
//
// Built with -DKERFWISE_SWEEP_BEFORE_BOUNDS the searches run with the
// bounds of the version before the shared arena (exact count alone with
// 48 MB of tables, trees of 1M nodes).
#include "kerfwise/bar_runs.h"
#include "kerfwise/bar_search.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

using namespace kerfwise;

namespace {

qint32 totalQuantity(const BarPieceList &list)
{
    double t = 0;
    for (const BarPiece &p : list)
        t += p.quantity;
    return qint32(t);
}

std::size_t planHash(const BarPatternList &plan)
{
    std::string s;
    for (std::size_t i = 1; i < plan.size(); ++i) {
        for (qint32 c : plan[i].counts)
            s += std::to_string(c) + ",";
        s += "|";
        for (qint16 t : plan[i].types)
            s += std::to_string(t) + ",";
        s += "x" + std::to_string(plan[i].repeat) + ";";
    }
    return std::hash<std::string>{}(s);
}

} // namespace

int main()
{
    std::mt19937 rng(7);
    const double kerfs[] = {2.3333, 2.345, 0.001, 1.0 / 3, 2.33, 2.5, 3, 0.05};
    BarSearchBudgets budgets;
#ifdef KERFWISE_SWEEP_BEFORE_BOUNDS
    budgets.exactFirstWork = 0;
    budgets.exactTableBytes = std::size_t(48) << 20;
    budgets.treeNodes = std::size_t(1) << 20;
    budgets.roundedTableBytes = std::size_t(48) << 20;
#endif
    int searches = 0, proven = 0, runs = 0;
    double slowest = 0, largest = 0, slowestRun = 0;
    for (int kind = 0; kind < 7; ++kind)
        for (double kerf : kerfs)
            for (int rows : {40, 100, 199}) {
                BarPieceList list;
                for (int i = 0; i < rows; ++i) {
                    double length = 0;
                    switch (kind) {
                    case 0: length = 30 + i; break;
                    case 1: length = 1500 + i / 10.0; break;
                    case 2: length = 2979 + i / 10.0; break;
                    case 3: length = 150 + int(rng() % 451); break;
                    case 4: length = 300 + int(rng() % 2701); break;
                    case 5: length = 301 + 10 * ((i * 37) % 199); break;
                    default: length = 30 + int(rng() % 2000) + (rng() % 10) / 10.0; break;
                    }
                    list.push_back({length, double(1 + i % 4)});
                }
                for (int slider : {0, 100, 200}) {
                    BarSearch search(TreeBarSearch::kDefaultMaxNodes, BarSearch::Method::Auto, budgets);
                    const std::clock_t start = std::clock();
                    RunBarSliderMode(list, totalQuantity(list), 6000, kerf, slider, nullptr, &search);
                    slowestRun = std::max(slowestRun, double(std::clock() - start) * 1e3 / CLOCKS_PER_SEC);
                    ++runs;
                }
                for (double limit : {0.0, 10.0, 50.0, 100.0, 200.0}) {
                    const SortedBarList s = SortBarTypes(list, 6000, totalQuantity(list));
                    BarPieceList pieces = s.pieces;
                    BarSearch search(TreeBarSearch::kDefaultMaxNodes, BarSearch::Method::Auto, budgets);
                    const auto start = std::chrono::steady_clock::now();
                    const BarPatternList plan = search.SearchBarPatterns(pieces, 6000, kerf, limit, s.threshold);
                    const double ms =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e3;
                    const double mib = double(search.workingBytes()) / (1 << 20);
                    std::printf("%d %g %d %g proven %d tree %d hash %zx ms %.1f MiB %.1f nodes %zu\n", kind, kerf,
                                rows, limit, int(search.proven()), int(search.usedTree()), planHash(plan), ms, mib,
                                search.peakNodes());
                    ++searches;
                    proven += search.proven();
                    slowest = std::max(slowest, ms);
                    largest = std::max(largest, mib);
                }
            }
    std::printf("searches %d proven %d slowest %.1f ms largest %.1f MiB\n", searches, proven, slowest, largest);
    std::printf("runs %d slowest %.1f ms CPU\n", runs, slowestRun);
    return 0;
}
