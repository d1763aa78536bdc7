#pragma once
// Deterministic window jobs for the benchmarks: profile lengths of windows
// (300-3000 mm) with quantities as window cutting lists give them, and sheet
// pieces (glass panes, panels) for 2440 x 1220 sheets.
#include "kerfwise/bar_search.h"
#include "kerfwise/sheet_search.h"

#include <random>
#include <set>

namespace kerfwise::bench {

// `rows` distinct lengths, each with a quantity of 1 to 4 (frames and sashes
// come in pairs or fours), whole millimetres.
inline BarPieceList windowBarJob(int rows, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    std::set<int> used;
    BarPieceList list;
    while (int(list.size()) < rows) {
        const int len = 300 + int(rng() % 2701);
        if (!used.insert(len).second)
            continue;
        const int q = 1 + int(rng() % 4);
        list.push_back({double(len), double(q)});
    }
    return list;
}

// The pieces to cut in a bar or sheet job.
template <class PieceList>
qint32 totalQuantity(const PieceList &l)
{
    double t = 0;
    for (const auto &p : l)
        t += p.quantity;
    return qint32(t);
}

// `rows` piece sizes (glass panes, panels) of 150-1200 by 150-1000 mm, the
// length not below the width, each with a quantity of 1 to 6.
inline SheetPieceList windowSheetJob(int rows, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    SheetPieceList list;
    while (int(list.size()) < rows) {
        const double l = 150 + int(rng() % 1051), w = 150 + int(rng() % 851);
        list.push_back({std::max(l, w), std::min(l, w), double(1 + rng() % 6)});
    }
    return list;
}

} // namespace kerfwise::bench
