// The format check over a workbook of 300 windows (two pages each, every
// item row filled and linked), all eleven tests on.
#include "page_fixture.h"

#include "fenwright/workbook_tools/workbook_tools.h"

#include <benchmark/benchmark.h>

using namespace fx::excel;
using namespace fenwright::pages;

static void BM_CheckThreeHundredWindows(benchmark::State &state)
{
    wbtest::ensureApp();
    Application app;
    Workbook *book = app.workbooks()->add();
    Worksheet &s = *book->sheet(1);
    wbtest::Page p = wbtest::page("C");
    p.profiles = QList<wbtest::ProfileRow>(20, wbtest::ProfileRow{});
    p.glass = QList<wbtest::GlassRow>(6, wbtest::GlassRow{});
    p.hardware = QList<wbtest::HardwareRow>(10, wbtest::HardwareRow{});
    for (int w = 0; w < 300; ++w) {
        p.windowNumber = QStringLiteral("C%1").arg(w + 1);
        wbtest::writePage(s, 1 + 2 * w * kPageRows, p);
        wbtest::writePage(s, 1 + (2 * w + 1) * kPageRows, p);
    }
    const fenwright::FormatChecks checks = fenwright::FormatChecks::all();
    for (auto _ : state) {
        int faulty = 0;
        for (const CuttingList &list : cuttingLists(s))
            if (!fenwright::CheckCuttingList(list.block(), checks).isEmpty())
                ++faulty;
        benchmark::DoNotOptimize(faulty);
        if (faulty != 0)
            state.SkipWithError("the fixture has faults");
    }
}
BENCHMARK(BM_CheckThreeHundredWindows)->Unit(benchmark::kMillisecond);
