// Every part of a workbook that holds a reference follows an edit as a
// spreadsheet program moves it: cell and array formulas, the workbook's names
// and each sheet's own, print areas and titles, conditional formats, data
// validations, hyperlinks, the auto filter, merged cells, notes and charts.
// openpyxl writes the book (host/tests/reference_holders.py: two sheets with
// a coefficient "rate" each, a list with a chart, ...); the shell opens it,
// makes one edit and saves it; what every holder reads in the saved file is
// what LibreOffice 7.4 gives for the same edit (reference_holders.py
// libreoffice BOOK EDIT shows it), except where said beside it.
#include "host/editing.h"
#include "host/shell.h"
#include "host/testing/shell_run.h"

#include "platform/excel/application.h"
#include "platform/excel/shape.h"
#include "platform/excel/workbook.h"
#include "platform/ui/scripted_ui.h"

#include "common/vb.h"
#include "platform/excel/worksheet.h"
#include "platform/excel/xl_types.h"

#include <QApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <gtest/gtest.h>

using namespace fx::shell;

namespace {

int argc = 1;
char arg0[] = "shell_tests";
char *argv[] = {arg0, nullptr};

const QString kScript = QStringLiteral(FX_SOURCE_DIR "/host/tests/reference_holders.py");

// Runs reference_holders.py with the arguments; what it prints (a line a holder, sorted).
std::string holdersScript(const QStringList &args)
{
    const auto run = fx::shelltest::runPython(QStringLiteral("import runpy, sys\nrunpy.run_path(sys.argv.pop(1), run_name='__main__')\n"),
                                              QStringList{kScript} + args);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return run.out.trimmed().toStdString();
}

// A book written by python (openpyxl) at FOLDER/FILE under the tests'
// scratch folder, its path given as sys.argv[1]; the application the shell
// needs is made here once.
QString writtenBook(const char *folder, const char *file, const char *python)
{
    if (!QApplication::instance())
        new QApplication(argc, argv); // left to the end of the process
    const QString book =
        fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/") + QString::fromUtf8(folder)) + "/" + QString::fromUtf8(file);
    const auto written = fx::shelltest::runPython(QString::fromUtf8(python), {book});
    EXPECT_EQ(written.status, 0) << written.err.toStdString();
    return book;
}

struct Edit {
    const char *name;
    std::function<void(Shell &, fx::excel::Workbook *)> make;
    const char *told = nullptr; // what the user is told, when the edit leaves something behind
};

void on(Shell &shell, const char *sheet, const char *cells)
{
    shell.activateSheet(QString::fromUtf8(sheet));
    shell.select(QString::fromUtf8(cells));
}

void cut(Shell &shell, const char *sheet, const char *cells, const char *to, const char *at)
{
    on(shell, sheet, cells);
    shell.editing().cut();
    on(shell, to, at);
    shell.editing().paste();
}

void copy(Shell &shell, const char *sheet, const char *cells, const char *to, const char *at)
{
    on(shell, sheet, cells);
    shell.editing().copy();
    on(shell, to, at);
    shell.editing().paste();
}

const Edit kEdits[] = {
    {"none", [](Shell &, fx::excel::Workbook *) {}},
    {"insert-row", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "2:2"), s.editing().insertRows(); }},
    {"delete-row", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "3:3"), s.editing().deleteRows(); }},
    {"insert-column", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "B:B"), s.editing().insertColumns(); }},
    {"delete-column", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "A:A"), s.editing().deleteColumns(); }},
    {"cut-block", [](Shell &s, fx::excel::Workbook *) { cut(s, "L", "B2:B5", "L", "H2"); }},
    {"cut-to-sheet", [](Shell &s, fx::excel::Workbook *) { cut(s, "L", "B2:B5", "M", "B2"); }},
    {"cut-formula-to-sheet", [](Shell &s, fx::excel::Workbook *) { cut(s, "L", "C2", "M", "C2"); }},
    {"cut-column", [](Shell &s, fx::excel::Workbook *) { cut(s, "L", "B:B", "L", "H:H"); }},
    {"cut-row", [](Shell &s, fx::excel::Workbook *) { cut(s, "L", "3:3", "L", "10:10"); }},
    {"cut-list", [](Shell &s, fx::excel::Workbook *) { cut(s, "L", "A1:F6", "L", "A11"); }},
    {"sort", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "A2:B5"), s.editing().sort(2, true, false); }},
    {"insert-sheet", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "A1"), s.editing().insertSheet(), s.editing().renameSheet("N"); }},
    {"move-sheet", [](Shell &s, fx::excel::Workbook *) { on(s, "M", "A1"), s.editing().moveSheet(1); }},
    // The shell has no command for it; the object model's Copy, as a macro copies a sheet.
    {"copy-sheet", [](Shell &, fx::excel::Workbook *b) { b->sheet(QStringLiteral("L"))->copy(nullptr, b->sheet(QStringLiteral("M"))); }},
    // Undone, a sheet's insertion leaves every holder as it was.
    {"insert-sheet-undone", [](Shell &s, fx::excel::Workbook *) {
         on(s, "L", "A1"), s.editing().insertSheet(), s.editing().renameSheet("N");
         s.editing().undo(), s.editing().undo();
     }},
    // Undone, a deletion leaves every holder as it was.
    {"delete-column-undone", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "A:A"), s.editing().deleteColumns(), s.editing().undo(); }},
    {"delete-row-undone", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "3:3"), s.editing().deleteRows(), s.editing().undo(); }},
    // A column inserted where one was deleted brings back none of the
    // references lost with it: they stay #REF!, as the file saved between
    // the two edits holds them. LibreOffice 7.4 keeps such a reference's
    // place while the book is open and brings it back (the chart's
    // categories L!A2:A5 again, the formula reading A2 ...).
    {"delete-column-inserted-again", [](Shell &s, fx::excel::Workbook *) {
         on(s, "L", "A:A"), s.editing().deleteColumns();
         on(s, "L", "A:A"), s.editing().insertColumns();
     }},
    {"rename-sheet", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "A1"), s.editing().renameSheet("甲"); }},
    {"delete-sheet", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "A1"), s.editing().deleteSheet(); }},
};

// One row a holder: its line in the saved book (reference_holders.py dump)
// as openpyxl wrote it, and after each edit that changes it ("" when it
// goes). The copy's rows are the holders a copied sheet takes.
struct Holder {
    const char *what;
    const char *unedited;
    std::map<std::string, const char *> after;
};

const Holder kHolders[] = {
    {"the sheets", "sheets L M",
     {{"insert-sheet", "sheets N L M"},
      {"move-sheet", "sheets M L"},
      {"copy-sheet", "sheets L M L (2)"},
      {"rename-sheet", "sheets 甲 M"},
      {"delete-sheet", "sheets M"}}},
    {"L's own rate", "name rate L L!E1",
     {{"insert-column", "name rate L L!F1"},
      {"delete-column", "name rate L L!D1"},
      {"cut-list", "name rate L L!E11"},
      {"rename-sheet", "name rate 甲 甲!E1"},
      {"delete-sheet", ""}}},
    {"M's own rate", "name rate M M!E1",
     {}},
    {"the workbook's qty", "name qty * L!B2:B5",
     {{"insert-row", "name qty * L!B3:B6"},
      {"delete-row", "name qty * L!B2:B4"},
      {"insert-column", "name qty * L!C2:C5"},
      {"delete-column", "name qty * L!A2:A5"},
      {"cut-block", "name qty * L!H2:H5"},
      {"cut-to-sheet", "name qty * M!B2:B5"},
      {"cut-column", "name qty * L!H2:H5"},
      {"cut-list", "name qty * L!B12:B15"},
      {"rename-sheet", "name qty * 甲!B2:B5"},
      {"delete-sheet", "name qty * #REF!"}}},
    {"the workbook's col, a whole column", "name col * L!B:B",
     {{"insert-column", "name col * L!C:C"},
      {"delete-column", "name col * L!A:A"},
      {"cut-column", "name col * L!H:H"},
      {"rename-sheet", "name col * 甲!B:B"},
      {"delete-sheet", "name col * #REF!"}}},
    {"the workbook's 行三, a whole row", "name 行三 * L!3:3",
     {{"insert-row", "name 行三 * L!4:4"},
      {"delete-row", "name 行三 * #REF!"},
      {"rename-sheet", "name 行三 * 甲!3:3"},
      {"delete-sheet", "name 行三 * #REF!"},
      // LibreOffice 7.4 leaves L!3:3 on row 3: its rows are 1,024 columns
      // wide, narrower than the file's, so the cut row does not hold the
      // file's whole row (it moves L!A3:AMJ3 to row 10). The whole row goes
      // with its cut as a whole column goes with its own.
      {"cut-row", "name 行三 * L!10:10"}}},
    {"the auto filter's hidden name", "name _xlnm._FilterDatabase L L!A1:B5",
     {{"insert-row", "name _xlnm._FilterDatabase L L!A1:B6"},
      {"delete-row", "name _xlnm._FilterDatabase L L!A1:B4"},
      {"insert-column", "name _xlnm._FilterDatabase L L!A1:C5"},
      {"delete-column", "name _xlnm._FilterDatabase L L!A1:A5"},
      {"cut-list", "name _xlnm._FilterDatabase L L!A11:B15"},
      {"delete-column-inserted-again", "name _xlnm._FilterDatabase L L!B1:B5"},
      {"rename-sheet", "name _xlnm._FilterDatabase 甲 甲!A1:B5"},
      {"delete-sheet", ""}}},
    {"the print area", "name _xlnm.Print_Area L L!A1:C6",
     {{"insert-row", "name _xlnm.Print_Area L L!A1:C7"},
      {"delete-row", "name _xlnm.Print_Area L L!A1:C5"},
      {"insert-column", "name _xlnm.Print_Area L L!A1:D6"},
      {"delete-column", "name _xlnm.Print_Area L L!A1:B6"},
      {"cut-list", "name _xlnm.Print_Area L L!A11:C16"},
      {"delete-column-inserted-again", "name _xlnm.Print_Area L L!B1:C6"},
      {"rename-sheet", "name _xlnm.Print_Area 甲 甲!A1:C6"},
      {"delete-sheet", ""}}},
    {"the print titles", "name _xlnm.Print_Titles L L!1:1",
     {{"rename-sheet", "name _xlnm.Print_Titles 甲 甲!1:1"}, {"delete-sheet", ""}}},
    {"a formula reading its row and the sheet's rate", "cell L!C2 =B2*rate",
     {{"insert-row", "cell L!C3 =B3*rate"},
      {"insert-column", "cell L!D2 =C2*rate"},
      {"delete-column", "cell L!B2 =A2*rate"},
      {"cut-block", "cell L!C2 =H2*rate"},
      {"cut-to-sheet", "cell L!C2 =M!B2*rate"},
      {"cut-column", "cell L!C2 =H2*rate"},
      {"cut-list", "cell L!C12 =B12*rate"},
      // On M it still reads L's rate, not M's own.
      {"cut-formula-to-sheet", "cell M!C2 =L!B2*L!rate"},
      {"rename-sheet", "cell 甲!C2 =B2*rate"},
      {"delete-sheet", ""}}},
    {"an array formula", "cell L!D1 =SUM(B2:B5*2) array D1",
     {{"insert-row", "cell L!D1 =SUM(B3:B6*2) array D1"},
      {"delete-row", "cell L!D1 =SUM(B2:B4*2) array D1"},
      {"insert-column", "cell L!E1 =SUM(C2:C5*2) array E1"},
      {"delete-column", "cell L!C1 =SUM(A2:A5*2) array C1"},
      {"cut-block", "cell L!D1 =SUM(H2:H5*2) array D1"},
      {"cut-to-sheet", "cell L!D1 =SUM(M!B2:B5*2) array D1"},
      {"cut-column", "cell L!D1 =SUM(H2:H5*2) array D1"},
      {"cut-list", "cell L!D11 =SUM(B12:B15*2) array D11"},
      {"rename-sheet", "cell 甲!D1 =SUM(B2:B5*2) array D1"},
      {"delete-sheet", ""}}},
    {"a formula over a whole column of another sheet", "cell M!A1 =SUM(L!B:B)",
     {{"insert-column", "cell M!A1 =SUM(L!C:C)"},
      {"delete-column", "cell M!A1 =SUM(L!A:A)"},
      {"cut-column", "cell M!A1 =SUM(L!H:H)"},
      {"rename-sheet", "cell M!A1 =SUM(甲!B:B)"},
      {"delete-sheet", "cell M!A1 =SUM(#REF!)"}}},
    {"a formula reading a cell of another sheet", "cell M!A2 =L!B3",
     {{"insert-row", "cell M!A2 =L!B4"},
      {"delete-row", "cell M!A2 =#REF!"},
      {"insert-column", "cell M!A2 =L!C3"},
      {"delete-column", "cell M!A2 =L!A3"},
      {"cut-block", "cell M!A2 =L!H3"},
      {"cut-to-sheet", "cell M!A2 =B3"},
      {"cut-column", "cell M!A2 =L!H3"},
      {"cut-row", "cell M!A2 =L!B10"},
      {"cut-list", "cell M!A2 =L!B13"},
      {"rename-sheet", "cell M!A2 =甲!B3"},
      {"delete-sheet", "cell M!A2 =#REF!"}}},
    {"a formula reading its sheet's rate", "cell M!A3 =rate*100",
     {}},
    {"a formula reading L's own rate from M", "cell M!A5 =L!rate*2",
     {{"rename-sheet", "cell M!A5 =甲!rate*2"},
      {"delete-sheet", "cell M!A5 =#NAME?*2"}}},
    {"a formula reading a name", "cell M!A4 =SUM(qty)",
     {}},
    {"the conditional format", "cf L B2:B5 B3",
     {{"insert-row", "cf L B3:B6 B4"},
      {"delete-row", "cf L B2:B4 #REF!"},
      {"insert-column", "cf L C2:C5 C3"},
      {"delete-column", "cf L A2:A5 A3"},
      {"cut-block", "cf L H2:H5 H3"},
      // It goes to M with the cells, as in LibreOffice.
      {"cut-to-sheet", "cf M B2:B5 B3"},
      {"cut-column", "cf L H2:H5 H3"},
      // Split: the cut row's part goes with it (LibreOffice: one element
      // over B4:B5 B2 B10).
      {"cut-row", "cf L B2 B4:B5 B10\ncf L B10 B10"},
      {"cut-list", "cf L B12:B15 B13"},
      {"rename-sheet", "cf 甲 B2:B5 B3"},
      {"delete-sheet", ""}}},
    // LibreOffice 7.4 moves the list of a validation on its own sheet with
    // inserted or deleted rows in one run and leaves it in the next (A3:A6 or
    // A2:A5 after a row inserted), leaves it when columns move or the list is
    // cut, and moves one on another sheet with the rows; here it follows its
    // cells as every reference does.
    {"the validation over its own sheet's list", "dv L F2:F5 A2:A5",
     {{"insert-row", "dv L F3:F6 A3:A6"},
      {"delete-row", "dv L F2:F4 A2:A4"},
      {"insert-column", "dv L G2:G5 A2:A5"},
      {"delete-column", "dv L E2:E5 #REF!"},
      {"delete-column-inserted-again", "dv L F2:F5 #REF!"},
      // Split as the conditional format is (LibreOffice: F2 F4:F5 F10).
      {"cut-row", "dv L F2 F4:F5 A2:A5\ndv L F10 A2:A5"},
      {"cut-list", "dv L F12:F15 A12:A15"},
      {"rename-sheet", "dv 甲 F2:F5 A2:A5"},
      {"delete-sheet", ""}}},
    {"the validation over another sheet's list", "dv M B1 L!A2:A5",
     {{"insert-row", "dv M B1 L!A3:A6"},
      {"delete-row", "dv M B1 L!A2:A4"},
      {"delete-column", "dv M B1 #REF!"},
      {"delete-column-inserted-again", "dv M B1 #REF!"},
      {"cut-list", "dv M B1 L!A12:A15"},
      {"rename-sheet", "dv M B1 甲!A2:A5"},
      {"delete-sheet", "dv M B1 #REF!"}}},
    {"the auto filter", "filter L A1:B5",
     {{"insert-row", "filter L A1:B6"},
      {"delete-row", "filter L A1:B4"},
      {"insert-column", "filter L A1:C5"},
      {"delete-column", "filter L A1:A5"},
      {"cut-list", "filter L A11:B15"},
      {"delete-column-inserted-again", "filter L B1:B5"},
      {"rename-sheet", "filter 甲 A1:B5"},
      {"delete-sheet", ""}}},
    {"the hyperlink", "link L A1 http://example.com/",
     {{"delete-column", ""},
      {"delete-column-inserted-again", ""},
      {"cut-list", "link L A11 http://example.com/"},
      {"rename-sheet", "link 甲 A1 http://example.com/"},
      {"delete-sheet", ""}}},
    {"the merged cells", "merge L D8:E8",
     {{"insert-row", "merge L D9:E9"},
      {"delete-row", "merge L D7:E7"},
      {"insert-column", "merge L E8:F8"},
      {"delete-column", "merge L C8:D8"},
      {"rename-sheet", "merge 甲 D8:E8"},
      {"delete-sheet", ""}}},
    {"the note", "note L B3 注",
     {{"insert-row", "note L B4 注"},
      {"delete-row", ""},
      {"insert-column", "note L C3 注"},
      {"delete-column", "note L A3 注"},
      {"cut-block", "note L H3 注"},
      {"cut-to-sheet", "note M B3 注"},
      {"cut-column", "note L H3 注"},
      {"cut-row", "note L B10 注"},
      {"cut-list", "note L B13 注"},
      {"sort", "note L B4 注"},
      {"rename-sheet", "note 甲 B3 注"},
      {"delete-sheet", ""}}},
    {"the chart", "chart L L!B1 L!A2:A5 L!B2:B5",
     {{"insert-row", "chart L L!B1 L!A3:A6 L!B3:B6"},
      {"delete-row", "chart L L!B1 L!A2:A4 L!B2:B4"},
      {"insert-column", "chart L L!C1 L!A2:A5 L!C2:C5"},
      // LibreOffice keeps the categories on column A, which now holds the
      // amounts (L!A2:A5 twice); the deleted column's reference is #REF!
      // here, as a formula's is.
      {"delete-column", "chart L L!A1 #REF! L!A2:A5"},
      {"delete-column-inserted-again", "chart L L!B1 #REF! L!B2:B5"},
      {"cut-block", "chart L L!B1 L!A2:A5 L!H2:H5"},
      {"cut-to-sheet", "chart L L!B1 L!A2:A5 M!B2:B5"},
      {"cut-column", "chart L L!H1 L!A2:A5 L!H2:H5"},
      {"cut-list", "chart L L!B11 L!A12:A15 L!B12:B15"},
      {"rename-sheet", "chart 甲 甲!B1 甲!A2:A5 甲!B2:B5"},
      {"delete-sheet", ""}}},
    {"the copy's formula", "",
     {{"copy-sheet", "cell L (2)!C2 =B2*rate"}}},
    {"the copy's array formula", "",
     {{"copy-sheet", "cell L (2)!D1 =SUM(B2:B5*2) array D1"}}},
    {"the copy's conditional format", "",
     {{"copy-sheet", "cf L (2) B2:B5 B3"}}},
    {"the copy's chart", "",
     {{"copy-sheet", "chart L (2) L!B1 L!A2:A5 L!B2:B5"}}},
    {"the copy's validation", "",
     {{"copy-sheet", "dv L (2) F2:F5 A2:A5"}}},
    {"the copy's auto filter", "",
     {{"copy-sheet", "filter L (2) A1:B5"}}},
    // A copied sheet takes neither the links to other files nor the notes
    // (LibreOffice: A1, B3): see README.
    {"the copy's hyperlink", "",
     {{"copy-sheet", ""}}},
    {"the copy's merged cells", "",
     {{"copy-sheet", "merge L (2) D8:E8"}}},
    {"the copy's name _xlnm.Print_Area", "",
     {{"copy-sheet", "name _xlnm.Print_Area L (2) L (2)!A1:C6"}}},
    {"the copy's name _xlnm.Print_Titles", "",
     {{"copy-sheet", "name _xlnm.Print_Titles L (2) L (2)!1:1"}}},
    {"the copy's name _xlnm._FilterDatabase", "",
     {{"copy-sheet", "name _xlnm._FilterDatabase L (2) L (2)!A1:B5"}}},
    {"the copy's name col", "",
     {{"copy-sheet", "name col L (2) L (2)!B:B"}}},
    {"the copy's name qty", "",
     {{"copy-sheet", "name qty L (2) L (2)!B2:B5"}}},
    {"the copy's name rate", "",
     {{"copy-sheet", "name rate L (2) L (2)!E1"}}},
    {"the copy's name 行三", "",
     {{"copy-sheet", "name 行三 L (2) L (2)!3:3"}}},
    {"the copy's note", "",
     {{"copy-sheet", ""}}},
};

// What the saved book should hold after the edit, sorted as the dump is.
std::string expectedAfter(const char *edit)
{
    QStringList lines;
    for (const Holder &h : kHolders) {
        const auto it = h.after.find(edit);
        const QString line = QString::fromUtf8(it == h.after.end() ? h.unedited : it->second);
        if (!line.isEmpty())
            lines << line.split(QLatin1Char('\n'));
    }
    lines.sort();
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(ReferenceHolders, EveryHolderOfAReferenceFollowsEachEditAsLibreOfficeMovesIt)
{
    if (!QApplication::instance())
        new QApplication(argc, argv); // left to the end of the process
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/reference-holders"));
    const QString book = dir + "/book.xlsx";
    holdersScript({QStringLiteral("book"), book});
    ASSERT_EQ(holdersScript({QStringLiteral("dump"), book}), expectedAfter("none"));
    for (const Edit &edit : kEdits) {
        SCOPED_TRACE(edit.name);
        fx::ScopedScriptedUi scripted;
        Shell shell{QStringLiteral("/tmp")};
        fx::excel::Workbook *b = shell.openWorkbook(book);
        edit.make(shell, b);
        const QString saved = dir + "/" + edit.name + ".xlsx";
        b->saveAs(saved);
        b->close(false);
        EXPECT_EQ(holdersScript({QStringLiteral("dump"), saved}), expectedAfter(edit.name));
        // The user sees what stayed behind, and only then.
        const QString transcript = scripted.ui.transcript().join(QLatin1Char('\n'));
        if (edit.told)
            EXPECT_TRUE(transcript.contains(QString::fromUtf8(edit.told))) << transcript.toStdString();
        else
            EXPECT_FALSE(transcript.contains(QStringLiteral("没有随单元格移动"))) << transcript.toStdString();
    }
    // LibreOffice opening the saves finds what they hold: the chart of a
    // drawing openpyxl wrote in the default namespace, and each sheet's own
    // names at their sheets' new places.
    for (const char *edit : {"none", "insert-sheet"}) {
        SCOPED_TRACE(edit);
        EXPECT_EQ(holdersScript({QStringLiteral("libreoffice"), dir + "/" + edit + ".xlsx", QStringLiteral("none")}), expectedAfter(edit));
    }
}

// A table (a list object) is kept as read and does not follow moved cells:
// the user is told so at the first edit that moves cells, once.
TEST(ReferenceHolders, ATableThatStaysWhereItWasIsToldOnce)
{
    const QString book = writtenBook("reference-holders-table", "table.xlsx", R"py(
import sys
from openpyxl import Workbook
from openpyxl.worksheet.table import Table
wb = Workbook()
ws = wb.active
ws.append(["号", "量"])
for row in [["a", 10], ["b", 20]]:
    ws.append(row)
ws.add_table(Table(displayName="窗表", ref="A1:B3"))
wb.save(sys.argv[1])
)py");
    ASSERT_FALSE(HasFailure());
    fx::ScopedScriptedUi scripted;
    Shell shell{QStringLiteral("/tmp")};
    shell.openWorkbook(book);
    shell.select(QStringLiteral("A1"));
    shell.editing().renameSheet(QStringLiteral("清单")); // a table does not name its sheet
    EXPECT_FALSE(scripted.ui.transcript().join(QLatin1Char('\n')).contains(QStringLiteral("表格")));
    for (int i = 0; i < 2; ++i) {
        shell.select(QStringLiteral("2:2"));
        shell.editing().insertRows();
    }
    const QString told = QStringLiteral("“table.xlsx”中的表格不随插入、删除或剪切的单元格、重命名或删除的工作表移动");
    EXPECT_EQ(scripted.ui.transcript().join(QLatin1Char('\n')).count(told), 1) << scripted.ui.transcript().join(QLatin1Char('\n')).toStdString();
}

// Two building sheets with their own coefficient "rate" (1.05 and 1.10, as
// copying a sheet with a named cell makes them) and a summary reading 2#楼's
// through its sheet's name ('2#楼'!rate) and 1#楼's with a cell of that
// sheet; 2#楼 also has its own "double" (=rate*2), which reads 2#楼's rate
// wherever it is read from. Each edit keeps every figure that of the sheet
// whose name it is: on the screen, and in LibreOffice calculating the save
// again.
TEST(ReferenceHolders, ASheetsOwnNameKeepsItsFiguresWhereverItIsRead)
{
    const QString book = writtenBook("reference-holders-own-names", "buildings.xlsx", R"py(
import sys
from openpyxl import Workbook
from openpyxl.workbook.defined_name import DefinedName
wb = Workbook()
first = wb.active
first.title = "1#楼"
second = wb.create_sheet("2#楼")
summary = wb.create_sheet("汇总")
for i, (ws, rate) in enumerate([(first, 1.05), (second, 1.10)]):
    ws["B1"] = rate
    for r, area in zip(range(2, 5), (100, 200, 300)):
        ws.cell(r, 1, area)
        ws.cell(r, 3, "=A%d*rate" % r)
    ws["C5"] = "=SUM(C2:C4)"
    wb.defined_names.append(DefinedName("rate", localSheetId=i, attr_text="'%s'!$B$1" % ws.title))
wb.defined_names.append(DefinedName("double", localSheetId=1, attr_text="rate*2"))
summary["A1"] = "='2#楼'!rate"
summary["A2"] = "='1#楼'!rate*'1#楼'!A2"
summary["A3"] = "='2#楼'!double"
wb.save(sys.argv[1])
)py");
    ASSERT_FALSE(HasFailure());
    const QStringList cells = {"A1", "A2", "A3", "C2", "C3", "C4", "C5"};
    // By hand: 2#楼's 1.10; 1#楼's 1.05 times its 100, 200 and 300, and their
    // sum; 2#楼's double, twice its 1.10.
    const QStringList read = {"1.1", "105", "2.2", "", "", "", ""};
    const struct {
        const char *name;
        std::function<void(Shell &)> edit;
        QStringList figures; // of 汇总's cells
    } roads[] = {
        {"opened", [](Shell &) {}, read},
        {"row-inserted", [](Shell &s) { on(s, "1#楼", "1:1"), s.editing().insertRows(); }, read},
        {"sheet-inserted", [](Shell &s) { on(s, "1#楼", "A1"), s.editing().insertSheet(); }, read},
        {"sheet-moved", [](Shell &s) { on(s, "2#楼", "A1"), s.editing().moveSheet(1); }, read},
        {"sheet-renamed", [](Shell &s) { on(s, "2#楼", "A1"), s.editing().renameSheet(QStringLiteral("二号楼")); }, read},
        // The formulas reading 1#楼's own rate, cut onto the summary, still read it.
        {"cut-to-summary", [](Shell &s) { cut(s, "1#楼", "C2:C5", "汇总", "C2"); }, {"1.1", "105", "2.2", "105", "210", "315", "630"}},
        {"sheet-deleted", [](Shell &s) { on(s, "2#楼", "A1"), s.editing().deleteSheet(); }, {"#NAME?", "105", "#NAME?", "", "", "", ""}},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        fx::ScopedScriptedUi scripted;
        Shell shell{QStringLiteral("/tmp")};
        fx::excel::Workbook *b = shell.openWorkbook(book);
        road.edit(shell);
        shell.activateSheet(QStringLiteral("汇总"));
        QStringList shown;
        for (const QString &cell : cells)
            shown << shell.displayedRows(cell);
        EXPECT_EQ(shown, road.figures);
        const QString saved = QFileInfo(book).path() + "/" + road.name + ".xlsx";
        b->saveAs(saved);
        b->close(false);
        QStringList calculated = fx::shelltest::libreOfficeValues(saved, QStringLiteral("汇总"), cells, true);
        calculated.replaceInStrings(QStringLiteral("None"), QString());
        EXPECT_EQ(calculated, road.figures);
    }
}

// A form control's linked cell (its properties part, as spreadsheet programs
// write it) is kept as read and does not follow: the user is told at the
// first edit that could move it, a sheet renamed as well as cells moved, once.
TEST(ReferenceHolders, AFormControlsLinkedCellThatStaysIsToldOnce)
{
    const QString book = writtenBook("reference-holders-control", "control.xlsx", R"py(
import sys, zipfile
from openpyxl import Workbook
wb = Workbook()
wb.active.title = "L"
wb.active["B5"] = True
wb.save(sys.argv[1] + ".plain")
src, out = zipfile.ZipFile(sys.argv[1] + ".plain"), zipfile.ZipFile(sys.argv[1], "w")
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == "[Content_Types].xml":
        data = data.replace(b"</Types>", b'<Override PartName="/xl/ctrlProps/ctrlProp1.xml" '
                            b'ContentType="application/vnd.ms-excel.controlproperties+xml"/></Types>')
    out.writestr(item, data)
out.writestr("xl/worksheets/_rels/sheet1.xml.rels",
             '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/ctrlProp" '
             'Target="../ctrlProps/ctrlProp1.xml"/></Relationships>')
out.writestr("xl/ctrlProps/ctrlProp1.xml",
             '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><formControlPr '
             'xmlns="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" objectType="CheckBox" fmlaLink="L!$B$5"/>')
out.close()
)py");
    ASSERT_FALSE(HasFailure());
    fx::ScopedScriptedUi scripted;
    Shell shell{QStringLiteral("/tmp")};
    shell.openWorkbook(book);
    on(shell, "L", "A1");
    shell.editing().renameSheet(QStringLiteral("清单"));
    shell.select(QStringLiteral("2:2"));
    shell.editing().insertRows();
    const QString told = QStringLiteral("“control.xlsx”中的表单控件不随插入、删除或剪切的单元格、重命名或删除的工作表移动");
    EXPECT_EQ(scripted.ui.transcript().join(QLatin1Char('\n')).count(told), 1) << scripted.ui.transcript().join(QLatin1Char('\n')).toStdString();
}

namespace {

// What openpyxl reads of the saved book's hyperlinks: "SHEET!CELL target", sorted.
std::string linksOf(const QString &book)
{
    const auto run = fx::shelltest::runPython(QStringLiteral(R"py(
import sys
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
print("\n".join(sorted("%s!%s %s" % (ws.title, c.coordinate, c.hyperlink.target or "#" + (c.hyperlink.location or ""))
                       for ws in wb for row in ws.iter_rows() for c in row if c.hyperlink)))
)py"), {book});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return run.out.trimmed().toStdString();
}

std::string cellsOf(const QString &book)
{
    return holdersScript({QStringLiteral("cells"), book});
}

} // namespace

// A reference written with its sheet's name keeps one when the cells it
// reads are cut onto the formula's own sheet: a copy of that sheet made
// afterwards still reads the cut cells, not its own (LibreOffice 7.4's
// figures for the same cut and copy).
TEST(ReferenceHolders, AReferenceWrittenWithItsSheetKeepsItThroughACut)
{
    const QString book = writtenBook("reference-holders-cut-named", "named.xlsx", R"py(
import sys
from openpyxl import Workbook
wb = Workbook()
L = wb.active
L.title = "L"
M = wb.create_sheet("M")
for r in range(1, 13):
    L.cell(r, 3, r)
    M.cell(r, 3, r * 100)
L["I2"] = "=M!C12+C7"
L["I3"] = "=L!C7+M!C12"
M["D1"] = "=C12"
M["D2"] = "=M!C12"
wb.save(sys.argv[1])
)py");
    ASSERT_FALSE(HasFailure());
    fx::ScopedScriptedUi scripted;
    Shell shell{QStringLiteral("/tmp")};
    fx::excel::Workbook *b = shell.openWorkbook(book);
    cut(shell, "M", "C12", "L", "B20");
    b->sheet(QStringLiteral("L"))->copy(nullptr, b->sheets().last());
    const QString saved = QFileInfo(book).path() + "/cut.xlsx";
    b->saveAs(saved);
    b->close(false);
    const auto run = fx::shelltest::runPython(QStringLiteral(R"py(
import sys
from openpyxl import load_workbook
wb = load_workbook(sys.argv[1])
print("\n".join("%s!%s %s" % (ws.title, c.coordinate, c.value) for ws in wb for row in ws.iter_rows() for c in row
                if isinstance(c.value, str) and c.value.startswith("=")))
)py"), {saved});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed().toStdString(), "L!I2 =L!B20+C7\n"
                                                "L!I3 =L!C7+L!B20\n"
                                                "M!D1 =L!B20\n"
                                                "M!D2 =L!B20\n"
                                                "L (2)!I2 =L!B20+C7\n"
                                                "L (2)!I3 =L!C7+L!B20");
}

// A window list whose numbers link to their drawings: a sort (the shell's,
// and a macro's Range.Sort) takes each link with its row, and a copied or cut
// cell takes its link to where it is pasted, on its sheet or another, as in
// LibreOffice. The cells pasted over lose theirs.
TEST(ReferenceHolders, AHyperlinkGoesWithItsCell)
{
    const QString book = writtenBook("reference-holders-links", "windows.xlsx", R"py(
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "L"
ws.append(["编号", "数量"])
for code, quantity in [("C1201", 4), ("C1202", 9), ("C1203", 1)]:
    ws.append([code, quantity])
    ws.cell(ws.max_row, 1).hyperlink = code + ".dwg"
ws["D2"] = "目录"
ws["D2"].hyperlink = "#'L'!A1"
wb.create_sheet("M")
wb.save(sys.argv[1])
)py");
    ASSERT_FALSE(HasFailure());
    const std::string sorted = "L!A2 C1202.dwg\nL!A3 C1201.dwg\nL!A4 C1203.dwg\nL!D2 #'L'!A1";
    const struct {
        const char *name;
        std::function<void(Shell &, fx::excel::Workbook *)> edit;
        std::string links;
    } roads[] = {
        {"sorted", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "A1:B4"), s.editing().sort(2, true, true); }, sorted},
        {"sorted-by-a-macro",
         [](Shell &, fx::excel::Workbook *b) {
             fx::excel::Worksheet *l = b->sheet(QStringLiteral("L"));
             l->range(QStringLiteral("A2:B4")).sort(l->range(QStringLiteral("B2")), fx::excel::xlDescending);
         },
         sorted},
        {"copied-on-its-sheet",
         [](Shell &s, fx::excel::Workbook *) { on(s, "L", "A2:A3"), s.editing().copy(), on(s, "L", "A4"), s.editing().paste(); },
         "L!A2 C1201.dwg\nL!A3 C1202.dwg\nL!A4 C1201.dwg\nL!A5 C1202.dwg\nL!D2 #'L'!A1"},
        {"copied-to-another-sheet",
         [](Shell &s, fx::excel::Workbook *) { on(s, "L", "A2:D2"), s.editing().copy(), on(s, "M", "B5"), s.editing().paste(); },
         "L!A2 C1201.dwg\nL!A3 C1202.dwg\nL!A4 C1203.dwg\nL!D2 #'L'!A1\nM!B5 C1201.dwg\nM!E5 #'L'!A1"},
        {"cut-on-its-sheet", [](Shell &s, fx::excel::Workbook *) { cut(s, "L", "A2", "L", "A3"); },
         "L!A3 C1201.dwg\nL!A4 C1203.dwg\nL!D2 #'L'!A1"},
        {"cut-to-another-sheet", [](Shell &s, fx::excel::Workbook *) { cut(s, "L", "A3:A4", "M", "A1"); },
         "L!A2 C1201.dwg\nL!D2 #'L'!A1\nM!A1 C1202.dwg\nM!A2 C1203.dwg"},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        fx::ScopedScriptedUi scripted;
        Shell shell{QStringLiteral("/tmp")};
        fx::excel::Workbook *b = shell.openWorkbook(book);
        road.edit(shell, b);
        const QString saved = QFileInfo(book).path() + "/" + road.name + ".xlsx";
        b->saveAs(saved);
        b->close(false);
        EXPECT_EQ(linksOf(saved), road.links);
        EXPECT_FALSE(scripted.ui.transcript().join(QLatin1Char('\n')).contains(QStringLiteral("超链接"))) << scripted.ui.transcript().join('\n').toStdString();
    }
}

// A row highlight on A2:A5 ($B2>$C2), a format on B2:B5 (B2>C2) and a custom
// validation on B2:B5 (B2<=C2+10) read their own row in every cell: each
// edit leaves every cell reading its own row, as each formula is written
// from the element's first cell and re-based on its new first cell. What
// each cell reads is the test's (reference_holders.py cells), so one
// element and the same split in two compare equal.
TEST(ReferenceHolders, AConditionalFormatsFormulaStaysRelativeToItsCells)
{
    const QString book = writtenBook("reference-holders-relative", "rows.xlsx", R"py(
import sys
from openpyxl import Workbook
from openpyxl.formatting.rule import FormulaRule
from openpyxl.styles import PatternFill
from openpyxl.worksheet.datavalidation import DataValidation
wb = Workbook()
L = wb.active
L.title = "L"
for r in range(1, 12):
    for c in range(1, 4):
        L.cell(r, c, r * 10 + c)
fill = PatternFill(bgColor="FFC7CE")
L.conditional_formatting.add("A2:A5", FormulaRule(formula=["$B2>$C2"], fill=fill))
L.conditional_formatting.add("B2:B5", FormulaRule(formula=["B2>C2"], fill=fill))
dv = DataValidation(type="custom", formula1="B2<=C2+10")
L.add_data_validation(dv)
dv.add("B2:B5")
wb.create_sheet("M")
wb.save(sys.argv[1])
)py");
    ASSERT_FALSE(HasFailure());
    // Each cell of the elements on `rows` of L (or M's), reading its own row.
    auto own = [](const char *sheet, std::initializer_list<int> aRows, std::initializer_list<int> bRows) {
        QStringList lines;
        for (int r : aRows)
            lines << QStringLiteral("cf %1 A%2 B%2>C%2").arg(QLatin1String(sheet)).arg(r);
        for (int r : bRows)
            lines << QStringLiteral("cf %1 B%2 B%2>C%2").arg(QLatin1String(sheet)).arg(r)
                  << QStringLiteral("dv %1 B%2 B%2<=C%2+10").arg(QLatin1String(sheet)).arg(r);
        return lines;
    };
    auto joined = [](QStringList lines) {
        lines << QStringLiteral("sheets L M");
        lines.sort();
        return lines.join('\n').toStdString();
    };
    const struct {
        const char *name;
        std::function<void(Shell &)> edit;
        std::string cells;
    } roads[] = {
        {"opened", [](Shell &) {}, joined(own("L", {2, 3, 4, 5}, {2, 3, 4, 5}))},
        // LibreOffice 7.4 splits them the same way (A3:A5 A10, one element).
        {"first-row-cut-below", [](Shell &s) { cut(s, "L", "A2:C2", "L", "A10"); }, joined(own("L", {3, 4, 5, 10}, {3, 4, 5, 10}))},
        // A cut of a cell the first row reads moves only what that row
        // reads: the highlight is split there, A2 reading B10 and the rows
        // below their own rows (LibreOffice 7.4 writes the whole rule as
        // $B10>$C2, so rows 3 to 5 read rows 11 to 13).
        {"part-of-first-row-cut", [](Shell &s) { cut(s, "L", "B2", "L", "B10"); },
         joined(own("L", {3, 4, 5}, {3, 4, 5}) + QStringList{"cf L A2 B10>C2", "cf L B10 B10>C10", "dv L B10 B10<=C10+10"})},
        {"part-of-first-row-cut-to-M", [](Shell &s) { cut(s, "L", "B2", "M", "B10"); },
         joined(own("L", {3, 4, 5}, {3, 4, 5}) + QStringList{"cf L A2 M!B10>C2", "cf M B10 B10>C10", "dv M B10 B10<=C10+10"})},
        // And a cell another row reads: that row's cells read where it went
        // (LibreOffice 7.4 leaves them reading the emptied C4).
        {"cell-of-a-later-row-cut", [](Shell &s) { cut(s, "L", "C4", "L", "C10"); },
         joined(own("L", {2, 3, 5}, {2, 3, 5}) + QStringList{"cf L A4 B4>C10", "cf L B4 B4>C10", "dv L B4 B4<=C10+10"})},
        {"middle-row-cut-below", [](Shell &s) { cut(s, "L", "A3:C3", "L", "A10"); }, joined(own("L", {2, 4, 5, 10}, {2, 4, 5, 10}))},
        // LibreOffice 7.4 moves the cut part to M, and writes the
        // validation left on L as reading M's B10 (the part on M is right).
        {"first-row-cut-to-M", [](Shell &s) { cut(s, "L", "A2:C2", "M", "A10"); },
         joined(own("L", {3, 4, 5}, {3, 4, 5}) + own("M", {10}, {10}))},
        // The part cut to M reads the cells beside it there, C10 and C11
        // (it read L's C10 and C11, cells no one chose), and the row
        // highlights of rows 4 and 5 read the cut cells where they went
        // (LibreOffice 7.4 leaves them reading the emptied B4 and B5).
        {"cells-cut-to-M", [](Shell &s) { cut(s, "L", "B4:B5", "M", "B10"); },
         joined(own("L", {2, 3}, {2, 3}) + own("M", {}, {10, 11}) + QStringList{"cf L A4 M!B10>C4", "cf L A5 M!B11>C5"})},
        // Cells pasted over lose their highlights and checks, as LibreOffice
        // pastes them (rows 4 and 5 kept them, over rows 8 and 9's figures).
        {"cells-pasted-over", [](Shell &s) { cut(s, "L", "A8:C9", "L", "A4"); }, joined(own("L", {2, 3}, {2, 3}))},
        // Copied cells take their highlights and checks along, each cell
        // reading its own row where it lands, and those pasted over lose
        // theirs, as LibreOffice pastes them.
        {"rows-copied-below", [](Shell &s) { copy(s, "L", "A2:C3", "L", "A10"); },
         joined(own("L", {2, 3, 4, 5, 10, 11}, {2, 3, 4, 5, 10, 11}))},
        // LibreOffice 7.4 writes the validation copied to M as reading the
        // row below each cell (M's B1 checks B2<=C2+10); its highlights
        // read their own rows, as both do here.
        {"rows-copied-to-M", [](Shell &s) { copy(s, "L", "A4:C5", "M", "A1"); },
         joined(own("L", {2, 3, 4, 5}, {2, 3, 4, 5}) + own("M", {1, 2}, {1, 2}))},
        {"cells-copied-over", [](Shell &s) { copy(s, "L", "A8:C9", "L", "A4"); }, joined(own("L", {2, 3}, {2, 3}))},
        {"row-inserted", [](Shell &s) { on(s, "L", "2:2"), s.editing().insertRows(); }, joined(own("L", {3, 4, 5, 6}, {3, 4, 5, 6}))},
        // LibreOffice 7.4 writes #REF! for every cell's row here, so the
        // remaining rows lose their highlight and the validation refuses all.
        {"first-row-deleted", [](Shell &s) { on(s, "L", "2:2"), s.editing().deleteRows(); }, joined(own("L", {2, 3, 4}, {2, 3, 4}))},
        {"column-inserted", [](Shell &s) { on(s, "L", "A:A"), s.editing().insertColumns(); },
         joined({"cf L B2 C2>D2", "cf L B3 C3>D3", "cf L B4 C4>D4", "cf L B5 C5>D5", "cf L C2 C2>D2", "cf L C3 C3>D3", "cf L C4 C4>D4",
                 "cf L C5 C5>D5", "dv L C2 C2<=D2+10", "dv L C3 C3<=D3+10", "dv L C4 C4<=D4+10", "dv L C5 C5<=D5+10"})},
        {"undone", [](Shell &s) { cut(s, "L", "A2:C2", "L", "A10"), s.editing().undo(); }, joined(own("L", {2, 3, 4, 5}, {2, 3, 4, 5}))},
        {"column-deleted-undone", [](Shell &s) { on(s, "L", "B:B"), s.editing().deleteColumns(), s.editing().undo(); },
         joined(own("L", {2, 3, 4, 5}, {2, 3, 4, 5}))},
        // A column inserted where B was brings back no reference lost with
        // it (LibreOffice 7.4 brings back $B2 until the book is saved).
        {"column-deleted-and-inserted-again",
         [](Shell &s) { on(s, "L", "B:B"), s.editing().deleteColumns(), on(s, "L", "B:B"), s.editing().insertColumns(); },
         joined({"cf L A2 #REF!>C2", "cf L A3 #REF!>C3", "cf L A4 #REF!>C4", "cf L A5 #REF!>C5"})},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        fx::ScopedScriptedUi scripted;
        Shell shell{QStringLiteral("/tmp")};
        fx::excel::Workbook *b = shell.openWorkbook(book);
        road.edit(shell);
        const QString saved = QFileInfo(book).path() + "/" + road.name + ".xlsx";
        b->saveAs(saved);
        b->close(false);
        EXPECT_EQ(cellsOf(saved), road.cells);
        EXPECT_FALSE(scripted.ui.transcript().join(QLatin1Char('\n')).contains(QStringLiteral("没有随单元格移动")));
    }
}

// A highlight and a check on E7:F10, each cell reading itself ($G$11>E7),
// with E7:E8 cut: the rest (F7:F8 and E9:F10, whose corner E7 is a cut cell)
// keeps reading its own cells, and the cut part reads its cells where it
// lands (the rest read where E7 went: M!E19 from F8, its rows' highlight
// lost).
TEST(ReferenceHolders, WhatACutLeavesOfAnElementReadsFromItsOwnCells)
{
    const QString book = writtenBook("reference-holders-corner", "corner.xlsx", R"py(
import sys
from openpyxl import Workbook
from openpyxl.formatting.rule import FormulaRule
from openpyxl.styles import PatternFill
from openpyxl.worksheet.datavalidation import DataValidation
wb = Workbook()
L = wb.active
L.title = "L"
for r in range(1, 12):
    for c in range(1, 8):
        L.cell(r, c, r * 10 + c)
L.conditional_formatting.add("E7:F10", FormulaRule(formula=["$G$11>E7"], fill=PatternFill(bgColor="FFC7CE")))
dv = DataValidation(type="custom", formula1="E7<=$G$11")
L.add_data_validation(dv)
dv.add("E7:F10")
wb.create_sheet("M")
wb.save(sys.argv[1])
)py");
    ASSERT_FALSE(HasFailure());
    auto own = [](const char *sheet, std::initializer_list<const char *> cells) {
        QStringList lines;
        for (const char *cell : cells)
            lines << QStringLiteral("cf %1 %2 G11>%2").arg(QLatin1String(sheet), QLatin1String(cell))
                  << QStringLiteral("dv %1 %2 %2<=G11").arg(QLatin1String(sheet), QLatin1String(cell));
        return lines;
    };
    auto joined = [](QStringList lines) {
        lines << QStringLiteral("sheets L M");
        lines.sort();
        return lines.join('\n').toStdString();
    };
    const QStringList rest = own("L", {"F7", "F8", "E9", "F9", "E10", "F10"});
    const struct {
        const char *name;
        const char *to;
        std::string cells;
    } roads[] = {
        {"cut-below", "L", joined(rest + own("L", {"E18", "E19"}))},
        // The cut part reads M's cells beside it, and L's G11 as L!G11.
        {"cut-to-M", "M", joined(rest + QStringList{"cf M E18 L!G11>E18", "cf M E19 L!G11>E19", "dv M E18 E18<=L!G11", "dv M E19 E19<=L!G11"})},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        fx::ScopedScriptedUi scripted;
        Shell shell{QStringLiteral("/tmp")};
        fx::excel::Workbook *b = shell.openWorkbook(book);
        cut(shell, "L", "E7:E8", road.to, "E18");
        const QString saved = QFileInfo(book).path() + "/" + road.name + ".xlsx";
        b->saveAs(saved);
        b->close(false);
        EXPECT_EQ(cellsOf(saved), road.cells);
    }
}

// A fill is a paste of its first row (column) into the others: each filled
// cell takes the first one's link, note, highlight and check, each reading
// its own row, and loses its own (a fill down over linked cells kept each
// cell's old link: C3 showed "C1" and opened C3.dwg). LibreOffice 7.4 fills
// the links, highlights and checks so, but no note (the differential test
// leaves the notes of filled cells out).
TEST(ReferenceHolders, AFillIsAPasteOfItsFirstRow)
{
    const QString book = writtenBook("reference-holders-fill", "fill.xlsx", R"py(
import sys
from openpyxl import Workbook
from openpyxl.comments import Comment
from openpyxl.formatting.rule import FormulaRule
from openpyxl.styles import PatternFill
from openpyxl.worksheet.datavalidation import DataValidation
wb = Workbook()
L = wb.active
L.title = "L"
for r in range(1, 6):
    L.cell(r, 1, "C%d" % r).hyperlink = "C%d.dwg" % r
    L.cell(r, 2, r * 10)
    L.cell(r, 3, 25)
L["A1"].comment = Comment("一", "fx")
L["A3"].comment = Comment("三", "fx")
L.conditional_formatting.add("A1", FormulaRule(formula=["$B1>$C1"], fill=PatternFill(bgColor="FFC7CE")))
dv = DataValidation(type="custom", formula1="B1<=C1+10")
L.add_data_validation(dv)
dv.add("B1")
wb.save(sys.argv[1])
)py");
    ASSERT_FALSE(HasFailure());
    // Rows `filled` hold row 1's holders, the others (up to 5) their own.
    auto held = [](int filled, bool rowOneHolders = true) {
        QStringList lines{QStringLiteral("sheets L")};
        for (int r = 1; r <= 5; ++r) {
            const bool copy = r <= filled;
            lines << QStringLiteral("link L A%1 C%2.dwg").arg(r).arg(copy ? 1 : r);
            if (copy && rowOneHolders)
                lines << QStringLiteral("cf L A%1 B%1>C%1").arg(r) << QStringLiteral("dv L B%1 B%1<=C%1+10").arg(r)
                      << QStringLiteral("note L A%1 一").arg(r);
            else if (r == 3)
                lines << QStringLiteral("note L A3 三");
        }
        lines.sort();
        return lines.join('\n').toStdString();
    };
    const struct {
        const char *name;
        std::function<void(Shell &)> edit;
        std::string cells;
    } roads[] = {
        {"opened", [](Shell &) {}, held(1)},
        {"filled-down", [](Shell &s) { on(s, "L", "A1:C5"), s.editing().fillDown(); }, held(5)},
        // One row selected takes the row above it.
        {"one-row-filled", [](Shell &s) { on(s, "L", "A2:C2"), s.editing().fillDown(); }, held(2)},
        {"filled-down-undone", [](Shell &s) { on(s, "L", "A1:C5"), s.editing().fillDown(), s.editing().undo(); }, held(1)},
        {"filled-down-redone", [](Shell &s) { on(s, "L", "A1:C5"), s.editing().fillDown(), s.editing().undo(), s.editing().redo(); },
         held(5)},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        fx::ScopedScriptedUi scripted;
        Shell shell{QStringLiteral("/tmp")};
        fx::excel::Workbook *b = shell.openWorkbook(book);
        road.edit(shell);
        const QString saved = QFileInfo(book).path() + "/" + road.name + ".xlsx";
        b->saveAs(saved);
        b->close(false);
        EXPECT_EQ(cellsOf(saved), road.cells);
    }
    // Filled right, each column takes column A's link and note (and loses its own).
    {
        fx::ScopedScriptedUi scripted;
        Shell shell{QStringLiteral("/tmp")};
        fx::excel::Workbook *b = shell.openWorkbook(book);
        on(shell, "L", "A3:C3");
        shell.editing().fillRight();
        EXPECT_EQ(b->sheet(QStringLiteral("L"))->range(QStringLiteral("C3")).value().toString(), QStringLiteral("C3"));
        const QString saved = QFileInfo(book).path() + "/filled-right.xlsx";
        b->saveAs(saved);
        b->close(false);
        const std::string all = cellsOf(saved);
        for (const char *line : {"link L B3 C3.dwg", "link L C3 C3.dwg", "note L B3 三", "note L C3 三"})
            EXPECT_NE(all.find(line), std::string::npos) << line << "\n" << all;
    }
}

// A drop-down of the extension list (a list on another sheet) and the
// sparklines go with their cells: a row copied to another sheet takes its
// drop-down there (it was lost without a word), cells cut there take theirs,
// a sparkline whose cell is deleted goes, a sheet copied by a macro has its
// sparklines read the copy's cells, and a sparkline cut to another sheet
// stays, which the user is told naming it and its cell.
TEST(ReferenceHolders, ExtensionListElementsGoWithTheirCells)
{
    const QString book = writtenBook("reference-holders-extension", "ext.xlsx", R"py(
import sys, zipfile
from openpyxl import Workbook
wb = Workbook()
L = wb.active
L.title = "L"
for r in range(1, 9):
    for c in range(1, 5):
        L.cell(r, c, r * 10 + c)
M = wb.create_sheet("M")
for r in range(1, 6):
    M.cell(r, 1, "S%d" % r)
wb.save(sys.argv[1] + ".plain")
ext = ('<extLst><ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">'
       '<x14:dataValidations count="1" xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main"><x14:dataValidation type="list" allowBlank="1">'
       '<x14:formula1><xm:f>M!$A$1:$A$5</xm:f></x14:formula1><xm:sqref>C2:C6</xm:sqref></x14:dataValidation></x14:dataValidations></ext>'
       '<ext uri="{05C60535-1F16-4fd2-B633-F4F36F0B64E0}" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main">'
       '<x14:sparklineGroups xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main"><x14:sparklineGroup displayEmptyCellsAs="gap">'
       '<x14:colorSeries rgb="FF376092"/><x14:sparklines>'
       '<x14:sparkline><xm:f>L!A5:C5</xm:f><xm:sqref>K5</xm:sqref></x14:sparkline>'
       '<x14:sparkline><xm:f>M!A1:A4</xm:f><xm:sqref>K6</xm:sqref></x14:sparkline>'
       '</x14:sparklines></x14:sparklineGroup></x14:sparklineGroups></ext></extLst></worksheet>')
src, out = zipfile.ZipFile(sys.argv[1] + ".plain"), zipfile.ZipFile(sys.argv[1], "w")
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == "xl/worksheets/sheet1.xml":
        data = data.replace(b"</worksheet>", ext.encode())
    out.writestr(item, data)
out.close()
)py");
    ASSERT_FALSE(HasFailure());
    auto lines = [](QStringList l) {
        l.sort();
        return l.join('\n').toStdString();
    };
    const struct {
        const char *name;
        std::function<void(Shell &, fx::excel::Workbook *)> edit;
        std::string held;
        const char *told;
    } roads[] = {
        {"opened", [](Shell &, fx::excel::Workbook *) {},
         lines({"dv L C2:C6 M!A1:A5", "sparkline L K5 L!A5:C5", "sparkline L K6 M!A1:A4"}), nullptr},
        {"row-copied-to-M", [](Shell &s, fx::excel::Workbook *) { copy(s, "L", "3:3", "M", "A10"); },
         lines({"dv L C2:C6 M!A1:A5", "dv M C10 M!A1:A5", "sparkline L K5 L!A5:C5", "sparkline L K6 M!A1:A4"}), nullptr},
        {"cells-cut-to-M", [](Shell &s, fx::excel::Workbook *) { cut(s, "L", "C4:C5", "M", "E1"); },
         lines({"dv L C2:C3 C6 M!A1:A5", "dv M E1:E2 M!A1:A5", "sparkline L K5 L!A5:C5", "sparkline L K6 M!A1:A4"}), nullptr},
        {"sparkline-cell-deleted", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "5:5"), s.editing().deleteRows(); },
         lines({"dv L C2:C5 M!A1:A5", "sparkline L K5 M!A1:A4"}), nullptr},
        {"both-sparkline-cells-deleted", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "5:6"), s.editing().deleteRows(); },
         lines({"dv L C2:C4 M!A1:A5"}), nullptr},
        {"sheet-copied", [](Shell &, fx::excel::Workbook *b) { b->sheet(QStringLiteral("L"))->copy(nullptr, b->sheets().last()); },
         lines({"dv L C2:C6 M!A1:A5", "sparkline L K5 L!A5:C5", "sparkline L K6 M!A1:A4", "dv L (2) C2:C6 M!A1:A5",
                "sparkline L (2) K5 L (2)!A5:C5", "sparkline L (2) K6 M!A1:A4"}),
         nullptr},
        {"sparkline-cut-to-M", [](Shell &s, fx::excel::Workbook *) { cut(s, "L", "K5", "M", "K1"); },
         lines({"dv L C2:C6 M!A1:A5", "sparkline L K5 L!A5:C5", "sparkline L K6 M!A1:A4"}),
         "剪切的单元格上的迷你图（L!K5）没有随单元格移动，仍在原来的位置。"},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        fx::ScopedScriptedUi scripted;
        Shell shell{QStringLiteral("/tmp")};
        fx::excel::Workbook *b = shell.openWorkbook(book);
        road.edit(shell, b);
        const QString saved = QFileInfo(book).path() + "/" + road.name + ".xlsx";
        b->saveAs(saved);
        b->close(false);
        QStringList held;
        for (const QString &line : QString::fromStdString(holdersScript({QStringLiteral("dump"), saved})).split('\n'))
            if (line.startsWith(u"dv ") || line.startsWith(u"sparkline "))
                held << line;
        EXPECT_EQ(held.join('\n').toStdString(), road.held);
        const QString transcript = scripted.ui.transcript().join(QLatin1Char('\n'));
        if (road.told)
            EXPECT_TRUE(transcript.contains(QString::fromUtf8(road.told))) << transcript.toStdString();
        else
            EXPECT_FALSE(transcript.contains(QStringLiteral("没有随单元格移动"))) << transcript.toStdString();
        // The save opens elsewhere: openpyxl reads it.
        const auto read = fx::shelltest::runPython(QStringLiteral("import sys\nfrom openpyxl import load_workbook\nload_workbook(sys.argv[1])\n"), {saved});
        EXPECT_EQ(read.status, 0) << read.err.toStdString();
    }
}

// A sort takes each cell's validation with it, as its value and note: a
// check of the window in row 3 still checks that window in row 2, its
// formula read from where it landed; a conditional format stays over its
// cells (LibreOffice 7.4 does both so).
TEST(ReferenceHolders, AValidationGoesWithItsCellWhenSorted)
{
    const QString book = writtenBook("reference-holders-sorted-checks", "checks.xlsx", R"py(
import sys
from openpyxl import Workbook
from openpyxl.formatting.rule import FormulaRule
from openpyxl.styles import PatternFill
from openpyxl.worksheet.datavalidation import DataValidation
wb = Workbook()
L = wb.active
L.title = "L"
for r, v in enumerate([5, 1, 9, 3, 7], 2):
    L.cell(r, 1, v)
    L.cell(r, 2, v * 10)
    L.cell(r, 3, 100)
L.conditional_formatting.add("B3", FormulaRule(formula=["B3>C3"], fill=PatternFill(bgColor="FFC7CE")))
for formula, cells in [("B3<=C3+10", "B3"), ("B4<=$C$1", "B4:B5"), ("SUM($A$2:$A$6)>0", "C2"), ("D2>0", "D2:D6"), ("E4>0", "E4")]:
    dv = DataValidation(type="custom", formula1=formula)
    L.add_data_validation(dv)
    dv.add(cells)
wb.save(sys.argv[1])
)py");
    ASSERT_FALSE(HasFailure());
    auto joined = [](QStringList lines) {
        lines << QStringLiteral("sheets L");
        for (int r = 2; r <= 6; ++r) // outside the sorted columns: stays
            lines << QStringLiteral("dv L D%1 D%1>0").arg(r);
        lines.sort();
        return lines.join('\n').toStdString();
    };
    const std::string unsorted =
        joined({"cf L B3 B3>C3", "dv L B3 B3<=C3+10", "dv L B4 B4<=C1", "dv L B5 B5<=C1", "dv L C2 SUM(A2:A6)>0", "dv L E4 E4>0"});
    // By the first column, 1 3 5 7 9: rows 3 5 2 6 4 go to rows 2 to 6.
    const std::string ascending =
        joined({"cf L B3 B3>C3", "dv L B2 B2<=C2+10", "dv L B6 B6<=C1", "dv L B3 B3<=C1", "dv L C4 SUM(A2:A6)>0", "dv L E4 E4>0"});
    const struct {
        const char *name;
        std::function<void(Shell &, fx::excel::Workbook *)> edit;
        std::string cells;
    } roads[] = {
        {"sorted", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "A2:C6"), s.editing().sort(1, false, false); }, ascending},
        {"sorted-by-a-macro",
         [](Shell &, fx::excel::Workbook *b) {
             fx::excel::Worksheet *l = b->sheet(QStringLiteral("L"));
             l->range(QStringLiteral("A2:C6")).sort(l->range(QStringLiteral("A2")), fx::excel::xlAscending);
         },
         ascending},
        {"sorted-undone", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "A2:C6"), s.editing().sort(1, false, false), s.editing().undo(); },
         unsorted},
        // The block's empty last column is sorted too: E4's check goes with
        // row 4 to row 6 (the block was cut to the used columns, A to C, and
        // the check stayed while the rows moved).
        {"sorted-with-an-empty-column", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "A2:E6"), s.editing().sort(1, false, false); },
         joined({"cf L B3 B3>C3", "dv L B2 B2<=C2+10", "dv L B6 B6<=C1", "dv L B3 B3<=C1", "dv L C4 SUM(A2:A6)>0", "dv L E6 E6>0"})},
        // So is each whole row: rows 2:6 selected.
        {"whole-rows-sorted", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "2:6"), s.editing().sort(1, false, false); },
         joined({"cf L B3 B3>C3", "dv L B2 B2<=C2+10", "dv L B6 B6<=C1", "dv L B3 B3<=C1", "dv L C4 SUM(A2:A6)>0", "dv L E6 E6>0"})},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        fx::ScopedScriptedUi scripted;
        Shell shell{QStringLiteral("/tmp")};
        fx::excel::Workbook *b = shell.openWorkbook(book);
        road.edit(shell, b);
        const QString saved = QFileInfo(book).path() + "/" + road.name + ".xlsx";
        b->saveAs(saved);
        b->close(false);
        EXPECT_EQ(cellsOf(saved), road.cells);
    }
}

// The auto filter's criterion names its column by its place in the filter,
// its sort state and the sheet's protected ranges name cells, and a list
// validation taken from another sheet is saved in the extension list: each
// follows the columns and rows inserted and deleted, and an extension-list
// validation whose cells all go goes with them (it stayed on other cells).
TEST(ReferenceHolders, FilterCriteriaProtectedRangesAndExtensionValidationsFollowTheirCells)
{
    const QString book = writtenBook("reference-holders-filter", "filter.xlsx", R"py(
import sys, zipfile
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "L"
ws.append(["号", "系列", "颜色", "量"])
for r in range(5):
    ws.append(["C%d" % r, "S", "白" if r % 2 else "灰", r])
wb.create_sheet("表")["A1"] = "白"
wb.save(sys.argv[1] + ".plain")
src, out = zipfile.ZipFile(sys.argv[1] + ".plain"), zipfile.ZipFile(sys.argv[1], "w")
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == "xl/worksheets/sheet1.xml":
        data = data.replace(b"</sheetData>", b'</sheetData><protectedRanges><protectedRange sqref="D2:D6" name="qty"/></protectedRanges>'
                            b'<autoFilter ref="A1:D6"><filterColumn colId="2"><filters><filter val="white"/></filters></filterColumn>'
                            b'<filterColumn colId="3"><filters><filter val="1"/></filters></filterColumn>'
                            b'<sortState ref="A2:D6"><sortCondition ref="C2:C6"/></sortState></autoFilter>')
        data = data.replace(b"</worksheet>", b'<extLst><ext uri="{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}" '
                            b'xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"><x14:dataValidations count="2" '
                            b'xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">'
                            b'<x14:dataValidation type="list"><x14:formula1><xm:f>\xe8\xa1\xa8!$A$1:$A$3</xm:f></x14:formula1><xm:sqref>F7</xm:sqref></x14:dataValidation>'
                            b'<x14:dataValidation type="list"><x14:formula1><xm:f>\xe8\xa1\xa8!$A$1:$A$3</xm:f></x14:formula1><xm:sqref>C2:C6</xm:sqref></x14:dataValidation>'
                            b'</x14:dataValidations></ext></extLst></worksheet>')
    out.writestr(item, data)
out.close()
)py");
    ASSERT_FALSE(HasFailure());
    const QString dump = QStringLiteral(R"py(
import re, sys, zipfile
x = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
for pattern in [r'<autoFilter ref="[^"]*"', r'colId="\d+"', r'<sortState ref="[^"]*"', r'<sortCondition ref="[^"]*"',
                r'<protectedRange sqref="[^"]*"', r'<x14:dataValidations count="\d+"', r'<xm:sqref>[^<]*']:
    for m in re.findall(pattern, x):
        print(m.replace('"', "'"))
)py");
    const struct {
        const char *name;
        std::function<void(Shell &)> edit;
        const char *held;
    } roads[] = {
        {"opened", [](Shell &) {},
         "<autoFilter ref='A1:D6'\ncolId='2'\ncolId='3'\n<sortState ref='A2:D6'\n<sortCondition ref='C2:C6'\n"
         "<protectedRange sqref='D2:D6'\n<x14:dataValidations count='2'\n<xm:sqref>F7\n<xm:sqref>C2:C6"},
        {"column-inserted", [](Shell &s) { on(s, "L", "B:B"), s.editing().insertColumns(); },
         "<autoFilter ref='A1:E6'\ncolId='3'\ncolId='4'\n<sortState ref='A2:E6'\n<sortCondition ref='D2:D6'\n"
         "<protectedRange sqref='E2:E6'\n<x14:dataValidations count='2'\n<xm:sqref>G7\n<xm:sqref>D2:D6"},
        // The criterion over the deleted column goes; the next one moves up.
        {"column-deleted", [](Shell &s) { on(s, "L", "C:C"), s.editing().deleteColumns(); },
         "<autoFilter ref='A1:C6'\ncolId='2'\n<sortState ref='A2:C6'\n<protectedRange sqref='C2:C6'\n"
         "<x14:dataValidations count='1'\n<xm:sqref>E7"},
        {"rows-deleted", [](Shell &s) { on(s, "L", "6:7"), s.editing().deleteRows(); },
         "<autoFilter ref='A1:D5'\ncolId='2'\ncolId='3'\n<sortState ref='A2:D5'\n<sortCondition ref='C2:C5'\n"
         "<protectedRange sqref='D2:D5'\n<x14:dataValidations count='1'\n<xm:sqref>C2:C5"},
        // A row inserted at the top of the filter's cells is the filter's,
        // and its sort's (LibreOffice's too; it was left out of the sort).
        {"row-inserted-below-the-header", [](Shell &s) { on(s, "L", "2:2"), s.editing().insertRows(); },
         "<autoFilter ref='A1:D7'\ncolId='2'\ncolId='3'\n<sortState ref='A2:D7'\n<sortCondition ref='C2:C7'\n"
         "<protectedRange sqref='D3:D7'\n<x14:dataValidations count='2'\n<xm:sqref>F8\n<xm:sqref>C3:C7"},
        // The header row deleted, each criterion stays with the rest of its
        // column, as LibreOffice keeps it (it went with the header's cell);
        // the sort is of the cells below the filter's new header row.
        {"header-row-deleted", [](Shell &s) { on(s, "L", "1:1"), s.editing().deleteRows(); },
         "<autoFilter ref='A1:D5'\ncolId='2'\ncolId='3'\n<sortState ref='A2:D5'\n<sortCondition ref='C2:C5'\n"
         "<protectedRange sqref='D1:D5'\n<x14:dataValidations count='2'\n<xm:sqref>F6\n<xm:sqref>C1:C5"},
        {"column-F-deleted", [](Shell &s) { on(s, "L", "F:F"), s.editing().deleteColumns(); },
         "<autoFilter ref='A1:D6'\ncolId='2'\ncolId='3'\n<sortState ref='A2:D6'\n<sortCondition ref='C2:C6'\n"
         "<protectedRange sqref='D2:D6'\n<x14:dataValidations count='1'\n<xm:sqref>C2:C6"},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        fx::ScopedScriptedUi scripted;
        Shell shell{QStringLiteral("/tmp")};
        fx::excel::Workbook *b = shell.openWorkbook(book);
        road.edit(shell);
        const QString saved = QFileInfo(book).path() + "/" + road.name + ".xlsx";
        b->saveAs(saved);
        b->close(false);
        const auto run = fx::shelltest::runPython(dump, {saved});
        EXPECT_EQ(run.out.trimmed().toStdString(), road.held) << run.err.toStdString();
    }
}

// Two text boxes on L show the text of a cell ("textlink"): L's B2, M's A1.
// The link is kept by a plain open and save, follows each edit as the
// workbook's other references do, and the box shows the cell's text as it
// is now, in the shell and in the saved file (LibreOffice 7.4 drops the link
// and shows the text the file holds).
TEST(ReferenceHolders, ATextBoxLinkedToACellKeepsItsLinkAndShowsTheCell)
{
    const QString book = writtenBook("reference-holders-text-link", "boxes.xlsx", R"py(
import sys, zipfile
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "L"
ws["B2"], ws["B3"] = "C1201", 42
wb.create_sheet("M")["A1"] = "窗表"
wb.save(sys.argv[1] + ".plain")
def box(n, row, link, text):
    return ('<xdr:twoCellAnchor><xdr:from><xdr:col>3</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%d</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>'
            '<xdr:to><xdr:col>5</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%d</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>'
            '<xdr:sp macro="" textlink="%s"><xdr:nvSpPr><xdr:cNvPr id="%d" name="TextBox %d"/><xdr:cNvSpPr txBox="1"/></xdr:nvSpPr>'
            '<xdr:spPr><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr><xdr:txBody><a:bodyPr/><a:lstStyle/><a:p>'
            '<a:fld id="{1E2A3B4C-0000-4000-8000-00000000000%d}" type="TxLink"><a:rPr lang="en-US"/><a:pPr/><a:t>%s</a:t></a:fld></a:p>'
            '</xdr:txBody></xdr:sp><xdr:clientData/></xdr:twoCellAnchor>') % (row, row + 2, link, n + 1, n, n, text)
drawing = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" '
           'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">' + box(1, 1, "$B$2", "C1201") + box(2, 6, "M!$A$1", "窗表") + '</xdr:wsDr>')
src, out = zipfile.ZipFile(sys.argv[1] + ".plain"), zipfile.ZipFile(sys.argv[1], "w")
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == "[Content_Types].xml":
        data = data.replace(b"</Types>", b'<Override PartName="/xl/drawings/drawing1.xml" '
                            b'ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/></Types>')
    if item.filename == "xl/worksheets/sheet1.xml":
        data = data.replace(b"</worksheet>", b'<drawing xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" r:id="rId1"/></worksheet>')
    out.writestr(item, data)
out.writestr("xl/worksheets/_rels/sheet1.xml.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships '
             'xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" '
             'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing" Target="../drawings/drawing1.xml"/></Relationships>')
out.writestr("xl/drawings/drawing1.xml", drawing.encode())
out.close()
)py");
    ASSERT_FALSE(HasFailure());
    // Each box of the saved book: its link and its text, "LINK TEXT".
    const QString dump = QStringLiteral(R"py(
import re, sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
for name in sorted(n for n in z.namelist() if re.fullmatch(r"xl/drawings/drawing\d+\.xml", n)):
    for sp in re.findall(r"<xdr:sp\b.*?</xdr:sp>", z.read(name).decode(), re.S):
        link = re.search(r'textlink="([^"]*)"', sp).group(1)
        print(link.replace("&apos;", "'"), "".join(re.findall(r"<a:t>([^<]*)", sp)))
)py");
    const struct {
        const char *name;
        std::function<void(Shell &, fx::excel::Workbook *)> edit;
        QStringList boxes; // as the shell shows them, and the save holds them
    } roads[] = {
        {"opened", [](Shell &, fx::excel::Workbook *) {}, {"$B$2 C1201", "M!$A$1 窗表"}},
        {"cell-typed", [](Shell &, fx::excel::Workbook *b) { b->sheet(QStringLiteral("L"))->range(QStringLiteral("B2")).setValue(QStringLiteral("C9999")); },
         {"$B$2 C9999", "M!$A$1 窗表"}},
        {"row-inserted", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "1:1"), s.editing().insertRows(); }, {"$B$3 C1201", "M!$A$1 窗表"}},
        {"row-inserted-undone", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "1:1"), s.editing().insertRows(), s.editing().undo(); },
         {"$B$2 C1201", "M!$A$1 窗表"}},
        {"column-deleted", [](Shell &s, fx::excel::Workbook *) { on(s, "L", "B:B"), s.editing().deleteColumns(); }, {"#REF! #REF!", "M!$A$1 窗表"}},
        {"cut", [](Shell &s, fx::excel::Workbook *) { cut(s, "L", "B2", "M", "C5"); }, {"M!$C$5 C1201", "M!$A$1 窗表"}},
        {"sheet-renamed", [](Shell &s, fx::excel::Workbook *) { on(s, "M", "A1"), s.editing().renameSheet(QStringLiteral("目录")); },
         {"$B$2 C1201", "目录!$A$1 窗表"}},
        {"sheet-deleted", [](Shell &s, fx::excel::Workbook *) { on(s, "M", "A1"), s.editing().deleteSheet(); }, {"$B$2 C1201", "#REF! #REF!"}},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.name);
        fx::ScopedScriptedUi scripted;
        Shell shell{QStringLiteral("/tmp")};
        fx::excel::Workbook *b = shell.openWorkbook(book);
        road.edit(shell, b);
        QStringList shown;
        for (fx::excel::Shape *box : b->sheet(QStringLiteral("L"))->shapeList())
            shown << box->textLink() + " " + box->text();
        EXPECT_EQ(shown, road.boxes);
        const QString saved = QFileInfo(book).path() + "/" + road.name + ".xlsx";
        b->saveAs(saved);
        b->close(false);
        const auto run = fx::shelltest::runPython(dump, {saved});
        EXPECT_EQ(run.out.trimmed(), road.boxes.join('\n')) << run.err.toStdString();
    }
}

namespace {

const QString kDifferential = QStringLiteral(FX_SOURCE_DIR "/host/tests/holders_differential.py");

std::string differential(const QStringList &args)
{
    const auto run = fx::shelltest::runPython(QStringLiteral("import runpy, sys\nrunpy.run_path(sys.argv.pop(1), run_name='__main__')\n"),
                                              QStringList{kDifferential} + args);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    return run.out.trimmed().toStdString();
}

// One edit of holders_differential.py's cases, made in the shell; false when
// the shell refused it, leaving the book as it was: a sort through merged
// cells (as LibreOffice refuses it) or a fill through them (which LibreOffice
// makes: `refusedFill`).
bool makeEdit(Shell &shell, fx::excel::Workbook *b, const QJsonArray &edit)
{
    const QString kind = edit.at(0).toString();
    const QByteArray sheet = edit.at(1).toString().toUtf8();
    auto lines = [&](bool rows) {
        const int first = edit.at(2).toInt(), last = first + edit.at(3).toInt() - 1;
        return rows ? QStringLiteral("%1:%2").arg(first).arg(last)
                    : QStringLiteral("%1:%2").arg(fx::excel::columnLetters(first), fx::excel::columnLetters(last));
    };
    if (kind == u"insert-rows" || kind == u"delete-rows" || kind == u"insert-columns" || kind == u"delete-columns") {
        const bool rows = kind.endsWith(u"rows");
        on(shell, sheet.constData(), lines(rows).toUtf8().constData());
        if (kind.startsWith(u"insert"))
            rows ? shell.editing().insertRows() : shell.editing().insertColumns();
        else
            rows ? shell.editing().deleteRows() : shell.editing().deleteColumns();
    } else if (kind == u"cut") {
        cut(shell, sheet.constData(), edit.at(2).toString().toUtf8().constData(), edit.at(3).toString().toUtf8().constData(),
            edit.at(4).toString().toUtf8().constData());
    } else if (kind == u"copy") {
        copy(shell, sheet.constData(), edit.at(2).toString().toUtf8().constData(), edit.at(3).toString().toUtf8().constData(),
             edit.at(4).toString().toUtf8().constData());
    } else if (kind == u"copy-sheet") {
        // The shell has no command for it; the object model's Copy, as a macro copies a sheet.
        b->sheet(edit.at(1).toString())->copy(nullptr, b->sheets().last());
    } else if (kind == u"delete-sheet") {
        on(shell, sheet.constData(), "A1");
        shell.editing().deleteSheet();
    } else if (kind == u"sort") {
        const QString refused = QStringLiteral("若要执行此操作，所有合并单元格需大小相同。");
        const bool header = edit.size() > 5 && edit.at(5).toBool();
        auto order = [](const QJsonValue &descending) { return descending.toBool() ? fx::excel::xlDescending : fx::excel::xlAscending; };
        if (edit.size() > 6) {
            // Two keys: the object model's sort, as a macro sorts.
            fx::excel::Worksheet *s = b->sheet(edit.at(1).toString());
            const fx::excel::Range block = s->range(edit.at(2).toString());
            const fx::excel::Area a = block.firstArea();
            const QJsonArray second = edit.at(6).toArray();
            try {
                block.sort(s->cells(a.top, a.left + edit.at(3).toInt() - 1), order(edit.at(4)),
                           s->cells(a.top, a.left + second.at(0).toInt() - 1), order(second.at(1)), fx::excel::Range(),
                           fx::excel::xlAscending, header ? fx::excel::xlYes : fx::excel::xlNo);
            } catch (const fx::VbError &e) {
                if (e.description() != refused)
                    throw;
                return false;
            }
            return true;
        }
        on(shell, sheet.constData(), edit.at(2).toString().toUtf8().constData());
        try {
            shell.editing().sort(edit.at(3).toInt(), edit.at(4).toBool(), header);
        } catch (const CommandError &e) {
            if (e.message() != refused)
                throw;
            return false;
        }
    } else if (kind == u"fill") {
        on(shell, sheet.constData(), edit.at(2).toString().toUtf8().constData());
        try {
            edit.at(3).toString() == u"down" ? shell.editing().fillDown() : shell.editing().fillRight();
        } catch (const CommandError &e) {
            if (e.message() != QStringLiteral("若要执行此操作，所有合并单元格需大小相同。"))
                throw;
            return false;
        }
    } else if (kind == u"replace") {
        on(shell, sheet.constData(), edit.at(2).toString().toUtf8().constData());
        shell.editing().replaceAll(edit.at(3).toString(), edit.at(4).toString(), false, false, false);
    } else if (kind == u"rename") {
        on(shell, sheet.constData(), "A1");
        shell.editing().renameSheet(edit.at(2).toString());
    } else if (kind == u"insert-sheet") {
        if (b->findSheet(edit.at(1).toString()))
            return false;
        shell.activateSheet(b->sheets().at(edit.at(2).toInt())->name());
        shell.editing().insertSheet();
        shell.editing().renameSheet(edit.at(1).toString());
    } else if (kind == u"move-sheet") {
        on(shell, sheet.constData(), "A1");
        shell.editing().moveSheet(edit.at(2).toInt() + 1);
    } else if (kind == u"undo") {
        // The steps the edit made (a sheet inserted and named: two; an edit
        // that changed nothing, a replace that found nothing: none).
        const int before = shell.editing().history().undoDepth();
        if (!makeEdit(shell, b, edit.at(1).toArray()))
            return false;
        for (int steps = shell.editing().history().undoDepth() - before; steps > 0; --steps)
            shell.editing().undo();
    } else if (kind == u"redo") {
        const int before = shell.editing().history().undoDepth();
        if (!makeEdit(shell, b, edit.at(1).toArray()))
            return false;
        const int steps = shell.editing().history().undoDepth() - before;
        for (int i = 0; i < steps; ++i)
            shell.editing().undo();
        for (int i = 0; i < steps; ++i)
            shell.editing().redo();
    } else {
        ADD_FAILURE() << "unknown edit " << kind.toStdString();
    }
    return true;
}

// Whether an edit the shell refused is a fill (or its undo or redo): one
// through merged cells, which LibreOffice 7.4 makes, keeping the merge the
// fill cuts and adding the first row's over it (docs: the differential test).
bool refusedFill(const QJsonArray &edit)
{
    const QString kind = edit.at(0).toString();
    if (kind == u"undo" || kind == u"redo")
        return edit.at(1).toArray().at(0).toString() == u"fill";
    return kind == u"fill";
}

// A sequence of edits on a book, as holders_differential.py's cases hold them.
struct Sequence {
    QString book;
    QJsonArray edits;
};

// Whether every edit names sheets the book has at that point (a sequence
// with an edit left out may name a sheet an edit left out renamed or added).
bool namesItsSheets(const QJsonArray &edits)
{
    QStringList sheets = {QStringLiteral("L"), QStringLiteral("M")};
    for (const QJsonValue &value : edits) {
        QJsonArray edit = value.toArray();
        if (edit.at(0).toString() == u"undo" || edit.at(0).toString() == u"redo")
            edit = edit.at(1).toArray();
        const QString kind = edit.at(0).toString();
        const bool undone = value.toArray().at(0).toString() == u"undo";
        if (kind == u"insert-sheet") {
            if (edit.at(2).toInt() >= sheets.size())
                return false;
            if (!undone && !sheets.contains(edit.at(1).toString()))
                sheets.insert(edit.at(2).toInt(), edit.at(1).toString());
            continue;
        }
        if (!sheets.contains(edit.at(1).toString()) || ((kind == u"cut" || kind == u"copy") && !sheets.contains(edit.at(3).toString())))
            return false;
        if (kind == u"delete-sheet" && sheets.size() < 2)
            return false;
        if (kind == u"move-sheet" && edit.at(2).toInt() >= sheets.size())
            return false;
        if (kind == u"rename" && sheets.contains(edit.at(2).toString()))
            return false;
        if (undone)
            continue;
        if (kind == u"copy-sheet" && sheets.contains(edit.at(1).toString() + QStringLiteral(" (2)")))
            return false;
        if (kind == u"rename")
            sheets.replace(sheets.indexOf(edit.at(1).toString()), edit.at(2).toString());
        else if (kind == u"copy-sheet")
            sheets.append(edit.at(1).toString() + QStringLiteral(" (2)"));
        else if (kind == u"delete-sheet")
            sheets.removeAll(edit.at(1).toString());
        else if (kind == u"move-sheet")
            sheets.move(sheets.indexOf(edit.at(1).toString()), edit.at(2).toInt());
    }
    return true;
}

// Each sequence made by the shell and by LibreOffice in `dir` (case-N-fx.xlsx,
// case-N-lo.xlsx): what the two saves hold apart, by sequence ("" where they
// agree). `failed`: an edit the shell refused.
std::map<int, std::string> differences(const QString &dir, const QList<Sequence> &sequences, bool *failed = nullptr)
{
    QJsonArray cases;
    for (const Sequence &s : sequences)
        cases.append(QJsonObject{{QStringLiteral("book"), s.book}, {QStringLiteral("edits"), s.edits}});
    QFile file(dir + "/cases.json");
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << file.fileName().toStdString();
        return {};
    }
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("cases"), cases}}).toJson());
    file.close();
    for (qsizetype n = 0; n < sequences.size(); ++n) {
        fx::ScopedScriptedUi scripted;
        Shell shell{QStringLiteral("/tmp")};
        fx::excel::Workbook *b = shell.openWorkbook(sequences[n].book);
        QJsonArray refused;
        try {
            for (qsizetype i = 0; i < sequences[n].edits.size(); ++i) {
                const QJsonArray edit = sequences[n].edits.at(i).toArray();
                if (!makeEdit(shell, b, edit) && refusedFill(edit))
                    refused.append(int(i));
            }
        } catch (const fx::VbError &e) {
            if (failed)
                *failed = true;
            ADD_FAILURE() << QJsonDocument(sequences[n].edits).toJson(QJsonDocument::Compact).toStdString() << ": " << e.what();
        }
        b->saveAs(dir + QStringLiteral("/case-%1-fx.xlsx").arg(n));
        b->close(false);
        QJsonObject c = cases.at(n).toObject();
        c.insert(QStringLiteral("refused"), refused);
        cases.replace(n, c);
    }
    // The fills the shell refused (through merged cells), which LibreOffice
    // makes: left out of LibreOffice's sequence and of the comparison.
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << file.fileName().toStdString();
        return {};
    }
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("cases"), cases}}).toJson());
    file.close();
    differential({QStringLiteral("libreoffice"), dir});
    std::map<int, std::string> out;
    const QStringList report = QString::fromStdString(differential({QStringLiteral("compare"), dir})).split('\n');
    int n = -1;
    for (const QString &line : report) {
        // A case LibreOffice could not make (docs: the differential test) is named, not compared.
        if (line.startsWith(u"skipped ")) {
            std::cout << line.toStdString() << std::endl;
            continue;
        }
        if (line.startsWith(u"case "))
            n = line.section(' ', 1, 1).toInt();
        if (n >= 0)
            out[n] += line.toStdString() + "\n";
    }
    return out;
}

// The shortest sequences that still fail: each failing sequence with one
// edit after another left out while the two saves still differ (a round of
// candidates of all of them in one LibreOffice run).
std::string shortestFailing(const QString &dir, QList<Sequence> failing, std::vector<std::string> last)
{
    std::vector<bool> settled(failing.size(), false);
    for (int round = 0; round < 8; ++round) {
        QList<Sequence> candidates;
        QList<int> of;
        for (qsizetype f = 0; f < failing.size(); ++f)
            for (qsizetype i = 0; !settled[f] && i < failing[f].edits.size() && failing[f].edits.size() > 1; ++i) {
                Sequence c = failing[f];
                c.edits.removeAt(i);
                if (namesItsSheets(c.edits)) {
                    candidates.append(c);
                    of.append(int(f));
                }
            }
        if (candidates.isEmpty())
            break;
        const auto found = differences(fx::shelltest::scratchFolder(dir + QStringLiteral("/shrink-%1").arg(round)), candidates);
        std::vector<bool> shortened(failing.size(), false);
        for (qsizetype c = 0; c < candidates.size(); ++c) {
            const auto it = found.find(int(c));
            if (it == found.end() || shortened[of[c]])
                continue;
            failing[of[c]] = candidates[c];
            last[of[c]] = it->second;
            shortened[of[c]] = true;
        }
        for (qsizetype f = 0; f < failing.size(); ++f)
            settled[f] = settled[f] || !shortened[f];
    }
    std::string out;
    for (qsizetype f = 0; f < failing.size(); ++f)
        out += "shortest: " + QJsonDocument(failing[f].edits).toJson(QJsonDocument::Compact).toStdString() + "\n" +
               (last[f].empty() ? std::string() : last[f].substr(last[f].find('\n') + 1));
    return out;
}

// Random books and random edits (holders_differential.py cases SEED COUNT),
// each made by the shell and by LibreOffice: every holder of a reference in
// the saved books (reference_holders.py cells) and the figure of every
// formula (LibreOffice calculating the shell's save) are LibreOffice's. A
// failing sequence is cut down to its shortest (FX_HOLDERS_SHRINK=0 leaves
// that out).
// `replay`: a cases.json of sequences to make again (their books and
// edits, as a failing run's folder holds them) in place of new ones.
void runDifferential(qint64 seed, int count, bool shrink, const QString &replay)
{
    if (!QApplication::instance())
        new QApplication(argc, argv); // left to the end of the process
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/reference-holders-differential-%1").arg(seed));
    if (replay.isEmpty())
        differential({QStringLiteral("cases"), QString::number(seed), QString::number(count), dir});
    QFile file(replay.isEmpty() ? dir + "/cases.json" : replay);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QJsonArray cases = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("cases")).toArray();
    ASSERT_EQ(cases.size(), replay.isEmpty() ? count : cases.size());
    QList<Sequence> sequences;
    for (const QJsonValue &c : cases)
        sequences.append({c.toObject().value(QStringLiteral("book")).toString(), c.toObject().value(QStringLiteral("edits")).toArray()});
    const auto found = differences(dir, sequences);
    std::string report;
    QList<Sequence> failing;
    std::vector<std::string> differing;
    for (const auto &[n, text] : found) {
        report += text;
        failing.append(sequences[n]);
        differing.push_back(text);
    }
    if (shrink && !failing.isEmpty())
        report += shortestFailing(dir, failing, differing);
    EXPECT_EQ(report, "") << "seed " << seed;
}

// A number of the environment (a seed drawn from /dev/urandom may pass 2^31).
qint64 fromEnvironment(const char *name, qint64 otherwise)
{
    bool ok = false;
    const qint64 v = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? v : otherwise;
}

} // namespace

// A handful of cases from a fixed seed; FX_HOLDERS_SEED and FX_HOLDERS_CASES
// make the long run, FX_HOLDERS_REPLAY=CASES.json makes a run's sequences
// again (docs/architecture.md).
TEST(ReferenceHolders, RandomEditsOnRandomBooksHoldWhatLibreOfficeHolds)
{
    runDifferential(fromEnvironment("FX_HOLDERS_SEED", 94), int(fromEnvironment("FX_HOLDERS_CASES", 6)), fromEnvironment("FX_HOLDERS_SHRINK", 1) != 0,
                    qEnvironmentVariable("FX_HOLDERS_REPLAY"));
}
