// Load, recalculation, print layout and save of a job workbook of 300 windows: three
// sheets of 300 cutting-list pages each (34 rows, columns A:T with a grid,
// merged header cells, quantity and weight formulas tied to the window count).
#include "platform/excel/edit_state.h"
#include "platform/excel/excel.h"
#include "platform/excel/sheet_print.h"
#include "platform/excel/workbook_helpers.h"
#include "platform/ui/scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace fx::excel;

namespace {

constexpr int kPagesPerSheet = 300;
constexpr int kSheets = 3;

void fillPage(Worksheet *ws, int page)
{
    const int t = 1 + 34 * page;
    ws->cells(t, 1).setValue("门窗立面");
    ws->cells(t, 3).setValue("窗号");
    ws->cells(t, 4).setValue(QStringLiteral("C%1").arg(page + 1));
    ws->cells(t + 1, 9).setValue(2 + page % 5);
    ws->cells(t + 1, 12).setValue("断桥60系列");
    ws->range(QStringLiteral("A%1:G%2").arg(t + 2).arg(t + 12)).setMergeCells(true);
    ws->range(QStringLiteral("L%1:N%1").arg(t)).setMergeCells(true);
    for (int i = 0; i < 12; ++i) {
        int r = t + 4 + i;
        ws->cells(r, 12).setValue(QStringLiteral("LC%1").arg(100 + i));
        ws->cells(r, 13).setValue("框料");
        ws->cells(r, 16).setValue(600 + 37 * i + page % 13);
        ws->cells(r, 17).setFormula(QStringLiteral("=2*I%1").arg(t + 1));
        ws->cells(r, 19).setValue(1.235);
        ws->cells(r, 20).setFormula(QStringLiteral("=S%1*P%1*Q%1/1000").arg(r));
    }
    for (int i = 0; i < 8; ++i) {
        int r = t + 17 + i;
        ws->cells(r, 8).setValue("5+12A+5");
        ws->cells(r, 9).setValue(500 + i * 10);
        ws->cells(r, 10).setFormula(QStringLiteral("=1*I%1").arg(t + 1));
    }
    for (int i = 0; i < 6; ++i) {
        int r = t + 27 + i;
        ws->cells(r, 12).setValue("执手");
        ws->cells(r, 15).setFormula(QStringLiteral("=SUM(Q%1:Q%2)/10").arg(t + 4).arg(t + 15));
    }
    Range grid = ws->range(QStringLiteral("A%1:T%2").arg(t).arg(t + 33));
    grid.borders(xlEdgeLeft).setLineStyle(xlContinuous);
    grid.borders(xlEdgeRight).setLineStyle(xlContinuous);
    grid.borders(xlEdgeTop).setLineStyle(xlContinuous);
    grid.borders(xlEdgeBottom).setLineStyle(xlContinuous);
    grid.borders(xlInsideVertical).setLineStyle(xlContinuous);
    grid.borders(xlInsideHorizontal).setLineStyle(xlContinuous);
    ws->range(QStringLiteral("A%1").arg(t)).font().setBold(true);
    ws->range(QStringLiteral("A%1").arg(t)).setRowHeight(24);
}

struct JobFile {
    fx::ScopedScriptedUi ui;
    QTemporaryDir dir;
    QString path;
    JobFile()
    {
        Application app;
        app.setDisplayAlerts(false);
        Workbook *book = app.workbooks()->add();
        for (int s = 0; s < kSheets; ++s) {
            Worksheet *ws = book->sheet(s + 1);
            for (int p = 0; p < kPagesPerSheet; ++p)
                fillPage(ws, p);
            ws->range("A1").setColumnWidth(12);
        }
        path = dir.filePath("job.xlsx");
        book->saveAs(path);
    }
};

JobFile &job()
{
    static JobFile f;
    return f;
}

void BM_LoadJobWorkbook(benchmark::State &state)
{
    const QString path = job().path;
    for (auto _ : state) {
        Application app;
        Workbook *book = app.workbooks()->open(path);
        benchmark::DoNotOptimize(book);
    }
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_LoadJobWorkbook)->Unit(benchmark::kMillisecond);

void BM_RecalculateJobWorkbook(benchmark::State &state)
{
    Application app;
    Workbook *book = app.workbooks()->open(job().path);
    int k = 0;
    for (auto _ : state) {
        // A changed window count invalidates every formula; calculate all of them.
        book->sheet(1)->cells(2, 9).setValue(3 + (++k % 2));
        book->calculate();
    }
}
BENCHMARK(BM_RecalculateJobWorkbook)->Unit(benchmark::kMillisecond);

// The print layout of one sheet of the job: 300 pages of cells, borders and merges.
void BM_LayoutJobSheetForPrinting(benchmark::State &state)
{
    Application app;
    Workbook *book = app.workbooks()->open(job().path);
    book->calculate();
    for (auto _ : state) {
        fx::preview::Document doc;
        benchmark::DoNotOptimize(layoutSheets({book->sheet(1)}, doc));
    }
}
BENCHMARK(BM_LayoutJobSheetForPrinting)->Unit(benchmark::kMillisecond);

void BM_SaveJobWorkbook(benchmark::State &state)
{
    Application app;
    app.setDisplayAlerts(false);
    Workbook *book = app.workbooks()->open(job().path);
    book->calculate();
    const QString out = job().dir.filePath("saved.xlsx");
    for (auto _ : state)
        book->saveCopyAs(out);
}
BENCHMARK(BM_SaveJobWorkbook)->Unit(benchmark::kMillisecond);

// What the shell keeps before an edit so that it can be undone: one sheet of
// the job (300 pages) for typing, paste or formats, the whole workbook for
// inserted rows; and putting the kept state back.
void BM_KeepSheetForUndo(benchmark::State &state)
{
    Application app;
    Workbook *book = app.workbooks()->open(job().path);
    for (auto _ : state)
        benchmark::DoNotOptimize(WorkbookState::ofSheet(book->sheet(1)));
}
BENCHMARK(BM_KeepSheetForUndo)->Unit(benchmark::kMillisecond);

void BM_KeepWorkbookForUndo(benchmark::State &state)
{
    Application app;
    Workbook *book = app.workbooks()->open(job().path);
    for (auto _ : state)
        benchmark::DoNotOptimize(WorkbookState::ofWorkbook(book));
}
BENCHMARK(BM_KeepWorkbookForUndo)->Unit(benchmark::kMillisecond);

void BM_UndoInsertedRowsOfTheWorkbook(benchmark::State &state)
{
    Application app;
    Workbook *book = app.workbooks()->open(job().path);
    const auto kept = WorkbookState::ofWorkbook(book);
    for (auto _ : state)
        kept->restore();
}
BENCHMARK(BM_UndoInsertedRowsOfTheWorkbook)->Unit(benchmark::kMillisecond);

// Cells moving in the job workbook: every formula of its three sheets and
// every other holder of a reference is looked at and re-pointed. A row
// inserted at the top of the first sheet and deleted again, so that each
// repetition starts from the same book; a block of 12 lengths cut to
// another column and back (the re-pointing of the shell's cut and paste).
// The job workbook open, its first sheet at hand.
struct OpenJob {
    fx::ScopedScriptedUi scripted;
    Application app;
    Workbook *book = app.workbooks()->open(job().path);
    Worksheet *ws = book->sheet(1);
};

void BM_InsertAndDeleteRowInJobWorkbook(benchmark::State &state)
{
    OpenJob open;
    for (auto _ : state) {
        open.ws->range("1:1").insert(xlShiftDown);
        open.ws->range("1:1").deleteCells(xlShiftUp);
    }
}
BENCHMARK(BM_InsertAndDeleteRowInJobWorkbook)->Unit(benchmark::kMillisecond);

void BM_FollowCutCellsInJobWorkbook(benchmark::State &state)
{
    OpenJob open;
    const Area lengths{5, 16, 16, 16}, elsewhere{5, 22, 16, 22};
    for (auto _ : state) {
        open.book->followMovedCells(open.ws, lengths, open.ws, elsewhere, {});
        open.book->followMovedCells(open.ws, elsewhere, open.ws, lengths, {});
    }
}
BENCHMARK(BM_FollowCutCellsInJobWorkbook)->Unit(benchmark::kMillisecond);

// A circular reference through state.range(0) cells (A1 = A2+1, ..., An = A1+1),
// read after every write: the cycle is found and its cells set to 0 each time.
void BM_CircularReference(benchmark::State &state)
{
    fx::ScopedScriptedUi scripted;
    Application app;
    Workbook *book = app.workbooks()->add();
    Worksheet *ws = book->sheet(1);
    const int n = int(state.range(0));
    for (int r = 1; r <= n; ++r)
        ws->cells(r, 1).setFormula(QStringLiteral("=A%1+1").arg(r % n + 1));
    int k = 0;
    for (auto _ : state) {
        ws->cells(1, 2).setValue(++k);
        benchmark::DoNotOptimize(ws->cells(1, 1).value());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_CircularReference)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// A chain of state.range(0) nested IFs over one input cell, read after every write.
void BM_NestedIf(benchmark::State &state)
{
    Application app;
    Workbook *book = app.workbooks()->add();
    Worksheet *ws = book->sheet(1);
    QString f = "1";
    for (int i = 0; i < state.range(0); ++i)
        f = QStringLiteral("IF(A1>%1,%2,%3)").arg(-1 - i).arg(f).arg(i);
    ws->range("B1").setFormula("=" + f);
    int k = 0;
    for (auto _ : state) {
        ws->range("A1").setValue(++k);
        benchmark::DoNotOptimize(ws->range("B1").value());
    }
}
BENCHMARK(BM_NestedIf)->Arg(24)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

} // namespace
