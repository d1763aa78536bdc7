// Edits of a list read by formulas over whole columns (A:A, B:B): the CPU of
// one typed value and of calculating again every formula it reaches.
//
//   BM_WholeColumnEdit/200          a 200-row list read by =SUMPRODUCT((A:A>3)*B:B)
//   BM_WholeColumnJobBook/0         a 200,000-cell book with ten such formulas
//   BM_WholeColumnJobBook/1         the same with the other whole-column formulas of a job sheet
//   BM_WholeColumnLastRow/0         a 200-row list read by the job sheet's whole-column
//                                   formulas, and a value in row 65,536
//   BM_WholeColumnLastRow/1         the same value in the sheet's last row, 1,048,576
//   BM_ArrayOverThreeMillionCells   =SUMPRODUCT((A1:C1000000>0)*1) beside a list, and
//                                   with a cell in the last of those rows
//   BM_ExactTextLookupOverNumbers/0 fifty =MATCH("C…",A:A,0), each read after the edit
//                                   (per_lookup: the CPU time of one), finding nothing in a
//                                   20,000-row column of figures in the General format
//   BM_ExactTextLookupOverNumbers/1 the same figures in the format 0.00, which an
//                                   exact look-up of a text reads as they show
#include "platform/excel/excel.h"
#include "platform/ui/scripted_ui.h"

#include <benchmark/benchmark.h>

using namespace fx::excel;

namespace {

// A list of `rows` rows from row 2 (a header in row 1): a count 1..9 in A, a
// width in B, a quantity in C, a series name in D, and six columns more of
// figures, so that the sheet holds rows x 10 cells.
void fillList(Worksheet *ws, int rows)
{
    ws->cells(1, 1).setValue(QStringLiteral("数量"));
    ws->cells(1, 2).setValue(QStringLiteral("宽"));
    for (int r = 2; r <= rows + 1; ++r) {
        ws->cells(r, 1).setValue(1 + (r * 7) % 9);
        ws->cells(r, 2).setValue(600 + (r * 37) % 900);
        ws->cells(r, 3).setValue(1 + r % 5);
        ws->cells(r, 4).setValue(QStringLiteral("LC%1").arg(100 + r % 40));
        for (int c = 5; c <= 10; ++c)
            ws->cells(r, c).setValue(r % 13 + c);
    }
}

// Ten formulas of one kind in L1:L10 (each reading the count against its own
// threshold), and with `others` the other whole-column formulas of a job
// sheet in M1:M16, some of them array formulas.
void addFormulas(Worksheet *ws, bool others)
{
    for (int i = 1; i <= 10; ++i)
        ws->cells(i, 12).setFormula(QStringLiteral("=SUMPRODUCT((A:A>%1)*B:B)").arg(i % 9));
    if (!others)
        return;
    const char *formulas[] = {
        "=SUMIF(A:A,\">3\",B:B)", "=COUNTIF(A:A,3)", "=SUM(B:B)", "=COUNTA(D:D)", "=MAX(B:B)",
        "=VLOOKUP(5,A:B,2,0)", "=MATCH(99,A:A,0)", "=SUMIFS(B:B,A:A,\">3\",C:C,\"<5\")", "=COUNTIFS(A:A,\">3\",D:D,\"LC1*\")",
        "=INDEX(B:B,MATCH(7,A:A,0))", "=SUMPRODUCT((A:A=3)*(C:C>2)*B:B)", "=SUMPRODUCT((D:D=\"LC105\")*C:C)",
    };
    int row = 1;
    for (const char *f : formulas)
        ws->cells(row++, 13).setFormula(QString::fromUtf8(f));
    // Array formulas: entered so in a spreadsheet program.
    for (const char *f : {"=SUM(IF(A:A>3,B:B))", "=MAX(IF(A:A=3,B:B))", "=SUM((A:A=\"\")*1)", "=MATCH(1,(A:A=4)*(C:C=2),0)"}) {
        ws->cells(row, 13).setFormula(QString::fromUtf8(f));
        ws->cellAt(row++, 13).setArrayFormula(true);
    }
}

void BM_WholeColumnEdit(benchmark::State &state)
{
    fx::ScopedScriptedUi scripted;
    Application app;
    Worksheet *ws = app.workbooks()->add()->sheet(1);
    fillList(ws, int(state.range(0)));
    ws->range("L1").setFormula("=SUMPRODUCT((A:A>3)*B:B)");
    int k = 0;
    for (auto _ : state) {
        ws->range("B5").setValue(700 + (++k % 50));
        benchmark::DoNotOptimize(ws->range("L1").value());
    }
}
BENCHMARK(BM_WholeColumnEdit)->Arg(200)->Unit(benchmark::kMillisecond);

// A book of a list of `rows` rows and the whole-column formulas (the
// others with `others`), with a value in column Z of row `farRow` (none
// when 0): each iteration a figure typed into the list at `edited`, then
// every formula calculated again.
void timeEdits(benchmark::State &state, int rows, bool others, int farRow, const char *edited)
{
    fx::ScopedScriptedUi scripted;
    Application app;
    Workbook *book = app.workbooks()->add();
    Worksheet *ws = book->sheet(1);
    fillList(ws, rows);
    addFormulas(ws, others);
    if (farRow)
        ws->cells(farRow, 26).setValue(1);
    book->calculate();
    int k = 0;
    for (auto _ : state) {
        ws->range(QString::fromLatin1(edited)).setValue(700 + (++k % 50));
        book->calculate();
    }
}

void BM_WholeColumnJobBook(benchmark::State &state) { timeEdits(state, 20000, state.range(0) != 0, 0, "B500"); }
BENCHMARK(BM_WholeColumnJobBook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 200-row list read by the 26 whole-column formulas of a job sheet, and one
// value far below it, in column Z: in row 65,536 (arg 0) or in the sheet's
// last row (arg 1). The cost of an edit follows the cells, not the rows
// between them.
void BM_WholeColumnLastRow(benchmark::State &state) { timeEdits(state, 200, true, state.range(0) ? kMaxRows : 65536, "B5"); }
BENCHMARK(BM_WholeColumnLastRow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// An array over three million cells: beside a 200-row list (the rows past
// it are empty) and on a sheet that has a cell in the last of those rows (arg 1).
void BM_ArrayOverThreeMillionCells(benchmark::State &state)
{
    fx::ScopedScriptedUi scripted;
    Application app;
    Worksheet *ws = app.workbooks()->add()->sheet(1);
    fillList(ws, 200);
    if (state.range(0))
        ws->cells(1000000, 1).setValue(1);
    ws->range("L1").setFormula("=SUMPRODUCT((A1:C1000000>0)*1)");
    int k = 0;
    for (auto _ : state) {
        ws->range("B5").setValue(700 + (++k % 50));
        benchmark::DoNotOptimize(ws->range("L1").value());
    }
    state.SetLabel(ws->range("L1").text().toStdString());
}
BENCHMARK(BM_ArrayOverThreeMillionCells)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);


// A text looked up exactly is compared with each figure of the column as the
// figure shows; in the General format only a text of digits needs that, in
// another format every figure is formatted for each look-up.
void BM_ExactTextLookupOverNumbers(benchmark::State &state)
{
    fx::ScopedScriptedUi scripted;
    Application app;
    Worksheet *ws = app.workbooks()->add()->sheet(1);
    const int rows = 20000;
    for (int r = 1; r <= rows; ++r)
        ws->cells(r, 1).setValue(1000 + r);
    if (state.range(0))
        ws->range(QStringLiteral("A1:A%1").arg(rows)).setNumberFormat(QStringLiteral("0.00"));
    for (int i = 1; i <= 50; ++i)
        ws->cells(i, 12).setFormula(QStringLiteral("=MATCH(\"C%1\",A:A,0)").arg(i));
    int k = 0;
    for (auto _ : state) {
        ws->range("A5").setValue(900 + (++k % 50));
        // Each look-up read: a formula is calculated only when it is read.
        for (int i = 1; i <= 50; ++i)
            benchmark::DoNotOptimize(ws->cells(i, 12).value());
    }
    // CPU time per look-up (of an edit's fifty), beside the edit's.
    state.counters["per_lookup"] = benchmark::Counter(50, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExactTextLookupOverNumbers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
