// Formulas over defined names: a book of N names (w_1 … w_N, each a cell of
// column A of sheet L) each read by a formula (=w_1*2 … in column B).
//
//   BM_RowInsertedAmongNames/N   a row inserted at the top of L and every formula
//                                calculated, then the row deleted and calculated
//                                again (every formula and name re-pointed twice)
//   BM_OpenAndSaveNames/N        the book opened and saved (every formula calculated)
//
// An edit costs what it touches: N times the names cost N times the time.
#include "platform/excel/excel.h"
#include "platform/excel/tests/hostile_packages.h"
#include "platform/ui/scripted_ui.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace fx::excel;

namespace {

// The book as a program that leaves the calculating to the next one writes
// it (openpyxl): the formulas without their values.
struct NamesFile {
    QTemporaryDir dir;
    QString path;
    explicit NamesFile(int names)
    {
        using namespace excel_test;
        QByteArray workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                              "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                              "<sheet name=\"L\" sheetId=\"1\" r:id=\"rId1\"/></sheets><definedNames>";
        for (int i = 1; i <= names; ++i)
            workbook += QStringLiteral("<definedName name=\"w_%1\">L!$A$%1</definedName>").arg(i).toUtf8();
        workbook += "</definedNames></workbook>";
        GeneratedPart sheet{QStringLiteral("xl/worksheets/sheet1.xml"),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>",
                            [](qint64 i, QByteArray &out) {
                                out += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%1</v></c><c r=\"B%1\"><f>w_%1*2</f></c></row>").arg(i + 1).toUtf8();
                            },
                            names, "</sheetData></worksheet>", {}};
        path = dir.filePath(QStringLiteral("names.xlsx"));
        writeGeneratedPackage(path, workbookParts({fixedPart(QStringLiteral("xl/workbook.xml"), workbook), sheet}));
    }
};

NamesFile &namesFile(int names)
{
    static std::map<int, std::unique_ptr<NamesFile>> files;
    auto &f = files[names];
    if (!f)
        f = std::make_unique<NamesFile>(names);
    return *f;
}

void BM_RowInsertedAmongNames(benchmark::State &state)
{
    const QString path = namesFile(int(state.range(0))).path;
    fx::ScopedScriptedUi scripted;
    Application app;
    Workbook *book = app.workbooks()->open(path);
    Worksheet *ws = book->sheet(1);
    book->calculate();
    for (auto _ : state) {
        ws->range("1:1").insert(xlShiftDown);
        book->calculate();
        ws->range("1:1").deleteCells(xlShiftUp);
        book->calculate();
    }
    if (ws->range("B2").value() != QVariant(4.0))
        state.SkipWithError(("the formulas do not read their names: " + ws->range("B2").formula().toStdString() + " " + ws->range("B2").text().toStdString() + " " + ws->range("A2").text().toStdString()).c_str());
}
BENCHMARK(BM_RowInsertedAmongNames)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_OpenAndSaveNames(benchmark::State &state)
{
    NamesFile &file = namesFile(int(state.range(0)));
    const QString saved = file.dir.filePath(QStringLiteral("saved.xlsx"));
    fx::ScopedScriptedUi scripted;
    for (auto _ : state) {
        Application app;
        app.setDisplayAlerts(false);
        Workbook *book = app.workbooks()->open(file.path);
        book->saveAs(saved);
        book->close(false);
    }
}
BENCHMARK(BM_OpenAndSaveNames)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

} // namespace
