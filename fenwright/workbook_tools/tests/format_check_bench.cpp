// The format check over a workbook of 300 windows (two pages each, 20
// profile rows, 6 glass rows and 10 hardware slots a page), all eleven tests
// on: a clean workbook (argument 0) and one whose every window has a quantity
// typed over its formula (argument 1: a text and a mark per window).
#include "page_fixture.h"

#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/workbook_tools.h"

#include <benchmark/benchmark.h>

using namespace fx::excel;
using namespace fenwright::pages;

namespace {

// 300 windows of two pages each on the first sheet of book.
void writeWindows(Worksheet &s)
{
    wbtest::Page p = wbtest::page("C");
    p.profiles = QList<wbtest::ProfileRow>(20, wbtest::ProfileRow{});
    p.glass = QList<wbtest::GlassRow>(6, wbtest::GlassRow{});
    p.hardware = QList<wbtest::HardwareRow>(10, wbtest::HardwareRow{});
    for (int w = 0; w < 300; ++w) {
        p.windowNumber = QStringLiteral("C%1").arg(w + 1);
        wbtest::writePage(s, 1 + 2 * w * kPageRows, p);
        wbtest::writePage(s, 1 + (2 * w + 1) * kPageRows, p);
    }
}

} // namespace

static void BM_CheckThreeHundredWindows(benchmark::State &state)
{
    wbtest::ensureApp();
    Application app;
    Workbook *book = app.workbooks()->add();
    Worksheet &s = *book->sheet(1);
    writeWindows(s);
    const bool faults = state.range(0) != 0;
    if (faults)
        for (int w = 0; w < 300; ++w)
            s.cells(3 + 2 * w * kPageRows, colQ).setValue(8);
    const fenwright::FormatChecks checks = fenwright::FormatChecks::all();
    for (auto _ : state) {
        int faulty = 0;
        for (const CuttingList &list : cuttingLists(s))
            if (!fenwright::CheckCuttingList(list, checks).isEmpty())
                ++faulty;
        benchmark::DoNotOptimize(faulty);
        if (faulty != (faults ? 300 : 0))
            state.SkipWithError("unexpected number of faulty windows");
    }
}
BENCHMARK(BM_CheckThreeHundredWindows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The page formatting of the same sheet (whole-sheet formats and 600 pages).
static void BM_FormatThreeHundredWindows(benchmark::State &state)
{
    wbtest::ensureApp();
    Application app;
    Workbook *book = app.workbooks()->add();
    writeWindows(*book->sheet(1));
    fenwright::state().MyApp = QVariant::fromValue<QObject *>(&app);
    book->sheet(1)->select();
    for (auto _ : state)
        fenwright::FormatCuttingLists(2);
    fenwright::state().MyApp = QVariant();
}
BENCHMARK(BM_FormatThreeHundredWindows)->Unit(benchmark::kMillisecond);

// The walk over the same sheet with the frame's labels on every page: each
// page's frame tested, then the whole sheet searched for frames in no page
// read or named (`sheetFrames`, measured alone too).
static void BM_WalkSixHundredFramedPages(benchmark::State &state)
{
    wbtest::ensureApp();
    Application app;
    Workbook *book = app.workbooks()->add();
    Worksheet &s = *book->sheet(1);
    writeWindows(s);
    for (int top = 1; top < 600 * kPageRows; top += kPageRows)
        for (const FrameLabel &l : kFrameLabels)
            s.cells(top + l.pageRow - 1, l.column).setValue(QString::fromUtf16(l.text));
    for (auto _ : state) {
        const PagingFaults noted;
        const QList<int> tops = state.range(0) ? pageTops(s) : QList<int>();
        const QList<FoundFrame> frames = state.range(0) ? QList<FoundFrame>() : sheetFrames(s);
        benchmark::DoNotOptimize(tops);
        if ((state.range(0) && (tops.size() != 600 || !noted.isEmpty())) || (!state.range(0) && frames.size() != 600))
            state.SkipWithError("unexpected pages");
    }
}
BENCHMARK(BM_WalkSixHundredFramedPages)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
