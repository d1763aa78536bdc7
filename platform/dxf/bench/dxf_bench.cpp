// Reading large drawings: parsing, joining loose lines into outlines,
// nesting them into sections, and the mass properties of a section with arcs.
#include "platform/dxf/dxf.h"
#include "platform/dxf/section.h"

#include <benchmark/benchmark.h>

using namespace fx::dxf;

namespace {

// A grid of n framed panes: each an outer square of loose lines (in
// scrambled order) with a square hole as a closed polyline, as an elevation
// drawing of many windows would be.
QByteArray panes(int n)
{
    QByteArray out("0\nSECTION\n2\nENTITIES\n");
    auto line = [&](double x0, double y0, double x1, double y1) {
        out += "0\nLINE\n8\n0\n10\n" + QByteArray::number(x0) + "\n20\n" + QByteArray::number(y0) + "\n11\n" +
            QByteArray::number(x1) + "\n21\n" + QByteArray::number(y1) + "\n";
    };
    for (int i = 0; i < n; ++i) {
        const double x = (i % 100) * 1200.0, y = (i / 100) * 1500.0;
        line(x + 1000, y, x + 1000, y + 1400);
        line(x, y, x + 1000, y);
        line(x, y + 1400, x, y);
        line(x + 1000, y + 1400, x, y + 1400);
        out += "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n";
        for (auto [px, py] : {std::pair{60.0, 60.0}, {940.0, 60.0}, {940.0, 1340.0}, {60.0, 1340.0}})
            out += "10\n" + QByteArray::number(x + px) + "\n20\n" + QByteArray::number(y + py) + "\n";
    }
    out += "0\nENDSEC\n0\nEOF\n";
    return out;
}

} // namespace

static void BM_ParsePanes(benchmark::State &state)
{
    const QByteArray bytes = panes(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parse(bytes).entities.size());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ParsePanes)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_SectionsOfPanes(benchmark::State &state)
{
    const Drawing d = parse(panes(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(regions(d).size());
}
BENCHMARK(BM_SectionsOfPanes)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

static void BM_MassPropertiesOfATube(benchmark::State &state)
{
    Region tube;
    tube.outer.vertices = {{3, 0, 0}, {57, 0, 0.41421356237309503}, {60, 3, 0}, {60, 37, 0.41421356237309503},
                           {57, 40, 0}, {3, 40, 0.41421356237309503}, {0, 37, 0}, {0, 3, 0.41421356237309503}};
    Loop hole{{{2, 2, 0}, {58, 2, 0}, {58, 38, 0}, {2, 38, 0}}};
    hole.reverse();
    tube.holes.push_back(hole);
    for (auto _ : state) {
        benchmark::DoNotOptimize(massProperties(tube).ixx);
        benchmark::DoNotOptimize(partBeyond(tube, true, 20, true).moment);
    }
}
BENCHMARK(BM_MassPropertiesOfATube)->Unit(benchmark::kMicrosecond);
