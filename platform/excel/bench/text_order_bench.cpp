// The order of texts (pinyin for Chinese): building it once a process, a
// sort of a long list of names and codes, and the last-text look-up over a
// whole column.
//
//   BM_TextOrderBuilt           the first comparison of two texts in a process,
//                               which builds the order (run it alone: any
//                               benchmark before it builds the order first)
//   BM_SortTexts/20000          Range::sort of 20,000 rows by a column of
//                               Chinese names and Latin codes
//   BM_LookupLastText/20000     =LOOKUP("座",A:A) over the same column, once
//                               an edit
#include "platform/excel/collation.h"
#include "platform/excel/excel.h"
#include "platform/ui/scripted_ui.h"

#include <benchmark/benchmark.h>

using namespace fx::excel;

namespace {

// Names as a job's lists hold them: a series or item name, or a code.
QString nameAt(int i)
{
    static const QStringList names = {"推拉窗", "平开窗", "固定窗", "门", "铝材", "玻璃", "五金", "合页", "执手", "密封胶条"};
    return i % 3 == 0 ? QStringLiteral("LC-%1").arg(i * 7919 % 10000, 4, 10, QChar('0'))
                      : names[i % names.size()] + QString::number(i * 31 % 97);
}

void fill(Worksheet *ws, int rows)
{
    for (int r = 1; r <= rows; ++r) {
        ws->cells(r, 1).setValue(nameAt(r));
        ws->cells(r, 2).setValue(r);
    }
}

void BM_TextOrderBuilt(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(collateTexts(u"门", u"座"));
}
BENCHMARK(BM_TextOrderBuilt)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SortTexts(benchmark::State &state)
{
    fx::ScopedScriptedUi scripted;
    Application app;
    Worksheet *ws = app.workbooks()->add()->sheet(1);
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        fill(ws, rows);
        state.ResumeTiming();
        ws->range(QStringLiteral("A1:B%1").arg(rows)).sort(ws->range("A1"), xlAscending);
    }
}
BENCHMARK(BM_SortTexts)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_LookupLastText(benchmark::State &state)
{
    fx::ScopedScriptedUi scripted;
    Application app;
    Worksheet *ws = app.workbooks()->add()->sheet(1);
    const int rows = int(state.range(0));
    fill(ws, rows);
    ws->range("D1").setFormula(QStringLiteral("=LOOKUP(\"座\",A:A)"));
    int i = 0;
    for (auto _ : state) {
        ws->cells(1, 2).setValue(++i); // an edit: the formula is read again
        benchmark::DoNotOptimize(ws->range("D1").value());
    }
}
BENCHMARK(BM_LookupLastText)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
