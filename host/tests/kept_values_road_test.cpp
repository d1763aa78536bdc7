// The road of formulas the engine does not evaluate (GEOMEAN, here of a
// figure MROUND or QUOTIENT gives, so that it is that figure; an
// intersection of ranges it cannot read) and of one catching such a
// formula's error: openpyxl writes the list, LibreOffice computes it, the
// shell opens it, moves cells (a sort, a row moved, a column moved) and saves
// it. What the shell shows is what the saved file holds, and either the
// figure LibreOffice calculates opening the save with its default settings
// or an error: never the figure the file stored before the move.
#include "host/testing/shell_run.h"

#include <gtest/gtest.h>

namespace {

// A1:A3 the widths of the issue's example; C8 and C9 read them through
// functions the engine does not evaluate, C10 through an intersection it
// cannot read, C11 catches C10's error.
const char *kFill = R"py(
for r, width in enumerate([1502, 2101, 777], 1):
    ws.cell(r, 1, width)
ws["C8"] = "=GEOMEAN(MROUND(A1,5))"
ws["C9"] = "=GEOMEAN(QUOTIENT(A2,100))"
ws["C10"] = "=SUM(A1:A3 A2:A3)"
ws["C11"] = "=IFERROR(C10,0)+1"
)py";

// The values a saved book holds, as written (openpyxl, not calculated).
const char *kReadWritten = R"py(
import sys
from openpyxl import load_workbook
ws = load_workbook(sys.argv[1], data_only=True)["S"]
for c in sys.argv[2].split(","):
    v = ws[c].value
    print("" if v is None else ("%.10g" % v if isinstance(v, (int, float)) else v))
)py";

struct Road {
    const char *name;
    const char *edits;
    QStringList shown;      // A1:A3 and C8:C11 as the shell shows them
    QStringList truth;      // the same, worked by hand from the moved widths
};

// Opens the book in the shell, makes the road's edits, prints `prints` and
// saves: the lines printed are what the road shows, the saved file holds the
// same (openpyxl), LibreOffice opening the save gets the figures worked by
// hand, and each figure shown is that figure or an error.
// With `recalculated`, LibreOffice calculating every formula of the save
// again gets those figures too: the formulas themselves are right.
void travel(const QString &dir, const QString &book, const QStringList &cells, const QString &prints, const Road &road,
            bool recalculated = false)
{
    SCOPED_TRACE(road.name);
    const QString out = dir + "/" + road.name + ".xlsx";
    const auto run = fx::shelltest::runShellScript(dir + "/" + road.name + ".txt",
                                                   "open \"" + book + "\"\n" + road.edits + prints + "save \"" + out + "\"\n");
    ASSERT_EQ(run.status, 0) << run.lines.join('\n').toStdString();
    QStringList printed;
    for (const QString &line : run.lines)
        if (!line.startsWith(QLatin1String("open ")) && !line.startsWith(QLatin1String("save ")) && !line.startsWith(QLatin1String("undo ")))
            printed << line;
    QStringList nonEmpty = road.shown; // the script's output leaves out empty lines
    nonEmpty.removeAll(QString());
    EXPECT_EQ(printed, nonEmpty);
    // The file holds what the screen shows.
    const auto file = fx::shelltest::runPython(QString::fromUtf8(kReadWritten), {out, cells.join(',')});
    ASSERT_EQ(file.status, 0) << file.err.toStdString();
    EXPECT_EQ(file.out.split('\n').mid(0, cells.size()), road.shown);
    // LibreOffice opening the save calculates what the shell could not.
    QStringList libre = fx::shelltest::libreOfficeValues(out, "S", cells);
    libre.replaceInStrings(QStringLiteral("None"), QString());
    EXPECT_EQ(libre, road.truth);
    if (recalculated) {
        QStringList again = fx::shelltest::libreOfficeValues(out, "S", cells, true);
        again.replaceInStrings(QStringLiteral("None"), QString());
        EXPECT_EQ(again, road.truth);
    }
    for (int i = 0; i < cells.size(); ++i)
        EXPECT_TRUE(road.shown[i] == road.truth[i] || road.shown[i].startsWith('#')) << cells[i].toStdString();
}

TEST(KeptValuesRoad, CellsMovedUnderFormulasTheEngineDoesNotEvaluateNeverLeaveAnOldFigure)
{
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/kept-values-road"));
    const QString book = dir + "/book.xlsx";
    const auto written = fx::shelltest::writeComputedBook(book, QString::fromUtf8(kFill));
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    const QStringList cells = {"A1", "A2", "A3", "C8", "C9", "C10", "C11"};
    // As stored, by hand: MROUND(1502,5), QUOTIENT(2101,100), A2:A3, that + 1.
    ASSERT_EQ(fx::shelltest::libreOfficeValues(book, "S", cells),
              QStringList({"1502", "2101", "777", "1500", "21", "2878", "2879"}));

    const Road roads[] = {
        // The issue's sort: only the widths are sorted, the formulas stay.
        {"sorted", "select A1:A3\nsort 1 desc\n",
         {"2101", "1502", "777", "#NAME?", "#NAME?", "#NAME?", "#N/A"},
         {"2101", "1502", "777", "2100", "15", "2279", "2280"}},
        // Row 3 moved over row 1: A1 holds 777, A2 is as it was.
        {"row-moved", "select 3:3\ncut\nselect 1:1\npaste\n",
         {"777", "2101", "", "#NAME?", "21", "#NAME?", "#N/A"},
         {"777", "2101", "", "775", "21", "2101", "2102"}},
        // Column A moved to B: the references follow it, the figures stay.
        {"column-moved", "select A:A\ncut\nselect B:B\npaste\n",
         {"", "", "", "#NAME?", "#NAME?", "#NAME?", "#N/A"},
         {"", "", "", "1500", "21", "2878", "2879"}},
    };
    for (const Road &road : roads)
        travel(dir, book, cells, "print A1:A3\nprint C8:C11\n", road);
}

// Whole rows or columns deleted under formulas over whole columns or rows:
// the reference keeps its size, but the cells it read in the band are gone.
// The widths in A1:A3, B7 and C7 in row 7; B1 reads column A, B9 row 7, B3
// column A through the name "allw", B4 A1:A3 through the name "some". A band
// that held nothing read leaves the stored figures, which stay true.
const char *kWholeFill = R"py(
from openpyxl.workbook.defined_name import DefinedName
for r, width in enumerate([1502, 2101, 777], 1):
    ws.cell(r, 1, width)
ws["B7"] = 100
ws["C7"] = 250
ws["B1"] = "=GEOMEAN(MROUND(SUM(A:A),5))"
ws["B9"] = "=GEOMEAN(QUOTIENT(SUM(7:7),100))"
ws["B3"] = "=GEOMEAN(MROUND(SUM(allw),5))"
ws["B4"] = "=GEOMEAN(MROUND(SUM(some),5))"
wb.defined_names.append(DefinedName("allw", attr_text="S!$A:$A"))
wb.defined_names.append(DefinedName("some", attr_text="S!$A$1:$A$3"))
)py";

TEST(KeptValuesRoad, WholeRowsOrColumnsDeletedReachFormulasOverWholeColumnsOrRows)
{
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/kept-values-whole"));
    const QString book = dir + "/book.xlsx";
    const auto written = fx::shelltest::writeComputedBook(book, QString::fromUtf8(kWholeFill));
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    // By hand: MROUND(1502 + 2101 + 777, 5), QUOTIENT(100 + 250, 100).
    ASSERT_EQ(fx::shelltest::libreOfficeValues(book, "S", {"B1", "B9", "B3", "B4"}), QStringList({"4380", "3", "4380", "4380"}));
    const struct {
        Road road;
        QStringList cells; // where the four formulas stand after the edit
    } roads[] = {
        // 2101 goes: 1502 + 777 = 2279, rounded 2280; the rows below move up.
        {{"row-deleted", "select 2:2\ndelete rows\n", {"#NAME?", "3", "#NAME?", "#NAME?"}, {"2280", "3", "2280", "2280"}},
         {"B1", "B8", "B2", "B3"}},
        {{"empty-row-deleted", "select 5:5\ndelete rows\n", {"4380", "3", "4380", "4380"}, {"4380", "3", "4380", "4380"}},
         {"B1", "B8", "B3", "B4"}},
        // 250 goes: QUOTIENT(100, 100) = 1.
        {{"column-deleted", "select C:C\ndelete columns\n", {"4380", "#NAME?", "4380", "4380"}, {"4380", "1", "4380", "4380"}},
         {"B1", "B9", "B3", "B4"}},
        {{"empty-column-deleted", "select E:E\ndelete columns\n", {"4380", "3", "4380", "4380"}, {"4380", "3", "4380", "4380"}},
         {"B1", "B9", "B3", "B4"}},
    };
    for (const auto &r : roads)
        travel(dir, book, r.cells, "print " + r.cells.join("\nprint ") + "\n", r.road);
}

// Formulas reading their own position or a reference's (ROW, COLUMN): B3:B5
// and C3 read their row, D3 its column, E3 the row of B20, G3 its row and is
// evaluated, H3 reads G3 through a function the engine does not evaluate, B7
// sums B3:B5 (and gives their error), J3 reads sheet T and J5 reads it
// through the name tn. Moved or bereft of their sheet, they give other
// figures though no value they read changed.
const char *kPositionFill = R"py(
for r in (3, 4, 5):
    ws.cell(r, 2, "=GEOMEAN(QUOTIENT(ROW()-2,2)+1)")
ws["B7"] = "=SUM(B3:B5)"
ws["C3"] = "=GEOMEAN(MROUND(ROW()*7,5))"
ws["D3"] = "=GEOMEAN(MROUND(COLUMN()*7,5))"
ws["E3"] = "=GEOMEAN(MROUND(ROW(B20)*7,5))"
ws["B20"] = "x"
ws["G3"] = "=ROW()*7"
ws["H3"] = "=GEOMEAN(MROUND(G3,5))"
ws["J3"] = "=GEOMEAN(MROUND(T!A1,5))"
ws["J5"] = "=GEOMEAN(MROUND(tn,5))"
wb.create_sheet("T")["A1"] = 1502
from openpyxl.workbook.defined_name import DefinedName
wb.defined_names.append(DefinedName("tn", attr_text="T!$A$1"))
)py";

TEST(KeptValuesRoad, FormulasReadingPositionsAreReachedWhenTheyOrWhatTheyNameMoveAndWhenASheetTheyReadGoes)
{
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/kept-values-position"));
    const QString book = dir + "/book.xlsx";
    const auto written = fx::shelltest::writeComputedBook(book, QString::fromUtf8(kPositionFill));
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    // By hand: QUOTIENT(1,2)+1, QUOTIENT(2,2)+1, QUOTIENT(3,2)+1 and their sum;
    // MROUND(21,5), MROUND(28,5), MROUND(140,5); 3*7, MROUND(21,5); MROUND(1502,5).
    ASSERT_EQ(fx::shelltest::libreOfficeValues(book, "S", {"B3", "B4", "B5", "B7", "C3", "D3", "E3", "G3", "H3", "J3", "J5"}),
              QStringList({"1", "2", "2", "5", "20", "30", "140", "21", "20", "1500", "1500"}));
    const struct {
        Road road;
        QStringList cells; // where the formulas stand after the edit
    } roads[] = {
        // Down a row: rows 4-6 give 2, 2, 3 (sum 7), C4 MROUND(28,5), E4
        // MROUND(21*7,5), G4 28, H4 MROUND(28,5); D4's column is still D.
        {{"row-inserted-above", "select 1:1\ninsert rows\n",
          {"#NAME?", "#NAME?", "#NAME?", "#NAME?", "#NAME?", "30", "#NAME?", "28", "#NAME?", "1500"},
          {"2", "2", "3", "7", "30", "30", "145", "28", "30", "1500"}},
         {"B4", "B5", "B6", "B8", "C4", "D4", "E4", "G4", "H4", "J4"}},
        // Up a row: rows 2-4 give 1, 1, 2 (sum 4), C2 MROUND(14,5), E2 MROUND(19*7,5).
        {{"row-deleted-above", "select 1:1\ndelete rows\n",
          {"#NAME?", "#NAME?", "#NAME?", "#NAME?", "#NAME?", "30", "#NAME?", "14", "#NAME?", "1500"},
          {"1", "1", "2", "4", "15", "30", "135", "14", "15", "1500"}},
         {"B2", "B3", "B4", "B6", "C2", "D2", "E2", "G2", "H2", "J2"}},
        // Right a column: E3 reads column E (MROUND(35,5)); the rows are as they were.
        {{"column-inserted-left", "select A:A\ninsert columns\n",
          {"1", "2", "2", "5", "20", "#NAME?", "140", "21", "20", "1500"},
          {"1", "2", "2", "5", "20", "35", "140", "21", "20", "1500"}},
         {"C3", "C4", "C5", "C7", "D3", "E3", "F3", "H3", "I3", "K3"}},
        // Left a column: C3 reads column C (MROUND(21,5)).
        {{"column-deleted-left", "select A:A\ndelete columns\n",
          {"1", "2", "2", "5", "20", "#NAME?", "140", "21", "20", "1500"},
          {"1", "2", "2", "5", "20", "20", "140", "21", "20", "1500"}},
         {"A3", "A4", "A5", "A7", "B3", "C3", "D3", "F3", "G3", "I3"}},
        // B20 cut to B25: E3 reads row 25 (MROUND(175,5)); B3:B5 sorted, B4
        // and B5 move up and B3 down: each gives its new row's figure.
        {{"cut-and-sorted", "select B20\ncut\nselect B25\npaste\nselect B3:B5\nsort 1 desc\n",
          {"#NAME?", "#NAME?", "#NAME?", "#NAME?", "#NAME?", "20", "1500"}, {"175", "1", "2", "2", "5", "20", "1500"}},
         {"E3", "B3", "B4", "B5", "B7", "C3", "J3"}},
        // Sheet T deleted: J3 and J5 read #REF!, C3 is as it was.
        {{"sheet-deleted", "sheet T\ndelete sheet\nsheet S\n", {"#NAME?", "#NAME?", "20"}, {"#REF!", "#REF!", "20"}},
         {"J3", "J5", "C3"}},
    };
    for (const auto &r : roads)
        travel(dir, book, r.cells, "print " + r.cells.join("\nprint ") + "\n", r.road);
}

// Formulas reading a position in a whole column (MATCH, INDEX) or the row
// of a defined name, on their own sheet and through another: rows inserted
// or deleted above or inside the list move what the column holds at each
// row and where the name stands, though neither reference changes. S and T
// hold the same list: 窗号 over C1101 … C1510 in A1:A8, their widths 1500 …
// 2100 in B2:B8, the name pos over S!$B$5, tpos over T!$B$5 (C1204's width).
// D12:D14 and D20:D22 are evaluated (QUOTIENT, MROUND), D15:D17, D23 and D24
// are kept (DATEDIF from day 0 gives the figure itself), D18 reads B2 and no
// position, D19 catches D16's error.
const char *kColumnFill = R"py(
from openpyxl.workbook.defined_name import DefinedName
t = wb.create_sheet("T")
for sheet in (ws, t):
    sheet["A1"] = "窗号"
    sheet["B1"] = "宽"
    for r, code in enumerate(["C1101", "C1102", "C1203", "C1204", "C1305", "C1406", "C1510"], 2):
        sheet.cell(r, 1, code)
        sheet.cell(r, 2, 1300 + 100 * r)
wb.defined_names.append(DefinedName("pos", attr_text="S!$B$5"))
wb.defined_names.append(DefinedName("tpos", attr_text="T!$B$5"))
for r, f in enumerate(['=QUOTIENT(MATCH("C1204",A:A,0)*100,7)', "=MROUND(INDEX(B:B,5),5)", "=QUOTIENT(ROW(pos)*100,7)",
                       '=DATEDIF(0,MATCH("C1204",A:A,0)*100,"D")', '=DATEDIF(0,INDEX(B:B,5),"D")', '=DATEDIF(0,ROW(pos),"D")',
                       '=DATEDIF(0,B2,"D")', "=IFERROR(D16,0)+1", '=QUOTIENT(MATCH("C1204",T!A:A,0)*100,7)',
                       "=MROUND(INDEX(T!B:B,5),5)", "=QUOTIENT(ROW(tpos)*100,7)", '=DATEDIF(0,INDEX(T!B:B,5),"D")',
                       '=DATEDIF(0,ROW(tpos),"D")'], 12):
    ws.cell(r, 4, f)
)py";

// The formulas' cells D12:D24 after rows moved on S by `shift` (+1 inserted above them, -1 deleted).
QStringList formulaCells(int shift)
{
    QStringList cells;
    for (int r = 12; r <= 24; ++r)
        cells << QStringLiteral("D%1").arg(r + shift);
    return cells;
}

TEST(KeptValuesRoad, RowsMovingUnderAWholeColumnOrANameNeverLeaveAnOldFigure)
{
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/kept-values-column"));
    const QString book = dir + "/book.xlsx";
    const auto written = fx::shelltest::writeComputedBook(book, QString::fromUtf8(kColumnFill));
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    // By hand: C1204 is the 5th entry and B5 holds 1800: QUOTIENT(500,7),
    // MROUND(1800,5), QUOTIENT(500,7), 500, 1800, 5, B2's 1500, 1800 + 1; the same on T.
    ASSERT_EQ(fx::shelltest::libreOfficeValues(book, "S", formulaCells(0)),
              QStringList({"71", "1800", "71", "500", "1800", "5", "1500", "1801", "71", "1800", "71", "1800", "5"}));
    const struct {
        Road road;
        int shift;
    } roads[] = {
        // A row above the list: C1204 is 6th (QUOTIENT(600,7)), row 5 holds
        // C1203's 1700, pos stands in row 6. D24 moved with its row and reads
        // a row: marked, though tpos stayed. D18 moved and reads no position.
        {{"inserted-above", "select 1:1\ninsert rows\n",
          {"85", "1700", "85", "#NAME?", "#NAME?", "#NAME?", "1500", "#N/A", "71", "1800", "71", "1800", "#NAME?"},
          {"85", "1700", "85", "600", "1700", "6", "1500", "1701", "71", "1800", "71", "1800", "5"}},
         1},
        // A row inserted at C1204's row: row 5 is blank (0), pos moves to row 6.
        {{"inserted-at-5", "select 5:5\ninsert rows\n",
          {"85", "0", "85", "#NAME?", "#NAME?", "#NAME?", "1500", "#N/A", "71", "1800", "71", "1800", "#NAME?"},
          {"85", "0", "85", "600", "0", "6", "1500", "1", "71", "1800", "71", "1800", "5"}},
         1},
        // Row 3 (C1102) deleted: C1204 is 4th (QUOTIENT(400,7)), row 5 holds
        // C1305's 1900, pos stands in row 4.
        {{"deleted-at-3", "select 3:3\ndelete rows\n",
          {"57", "1900", "57", "#NAME?", "#NAME?", "#NAME?", "1500", "#N/A", "71", "1800", "71", "1800", "#NAME?"},
          {"57", "1900", "57", "400", "1900", "4", "1500", "1901", "71", "1800", "71", "1800", "5"}},
         -1},
        // The same on T, read from S: the formulas on S stay where they are.
        {{"t-inserted-above", "sheet T\nselect 1:1\ninsert rows\nsheet S\n",
          {"71", "1800", "71", "500", "1800", "5", "1500", "1801", "85", "1700", "85", "#NAME?", "#NAME?"},
          {"71", "1800", "71", "500", "1800", "5", "1500", "1801", "85", "1700", "85", "1700", "6"}},
         0},
        {{"t-deleted-at-3", "sheet T\nselect 3:3\ndelete rows\nsheet S\n",
          {"71", "1800", "71", "500", "1800", "5", "1500", "1801", "57", "1900", "57", "#NAME?", "#NAME?"},
          {"71", "1800", "71", "500", "1800", "5", "1500", "1801", "57", "1900", "57", "1900", "4"}},
         0},
    };
    for (const auto &r : roads) {
        const QStringList cells = formulaCells(r.shift);
        travel(dir, book, cells, "print " + cells.join("\nprint ") + "\n", r.road, true);
    }
}

// A coefficient named rate (S!B1) read by C2:C4 (A2:A4 times it) and by D3
// through a function the engine does not evaluate; the name pos over S!$B$5
// read by D1 (evaluated) and D2 (kept: DATEDIF from day 0 gives the figure
// itself). Sheet T is empty.
const char *kNamedFill = R"py(
from openpyxl.workbook.defined_name import DefinedName
ws["B1"] = 1.05
for r, q in enumerate([200, 500, 1470], 2):
    ws.cell(r, 1, q)
    ws.cell(r, 3, "=A%d*rate" % r)
ws["B5"] = 7
ws["D1"] = "=QUOTIENT(ROW(pos)*100,7)"
ws["D2"] = '=DATEDIF(0,ROW(pos),"D")'
ws["D3"] = "=GEOMEAN(rate*100)"
wb.create_sheet("T")
wb.defined_names.append(DefinedName("rate", attr_text="S!$B$1"))
wb.defined_names.append(DefinedName("pos", attr_text="S!$B$5"))
)py";

TEST(KeptValuesRoad, ANameOverCellsCutAndPastedGoesWithThemAndUndoPutsItBack)
{
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/kept-values-names-cut"));
    const QString book = dir + "/book.xlsx";
    const auto written = fx::shelltest::writeComputedBook(book, QString::fromUtf8(kNamedFill));
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    const QStringList cells = {"C2", "C3", "C4", "D1", "D2", "D3"};
    // By hand: 200, 500 and 1470 times 1.05; QUOTIENT(500,7), row 5, GEOMEAN(105).
    const QStringList stored = {"210", "525", "1543.5", "71", "5", "105"};
    ASSERT_EQ(fx::shelltest::libreOfficeValues(book, "S", cells), stored);
    // D3 reads the pasted cell, written since the file was read.
    const QStringList moved = {"210", "525", "1543.5", "71", "5", "#NAME?"};
    const Road roads[] = {
        // The coefficient moved on its sheet, down its column's rows, onto
        // another sheet: every figure reading it stays.
        {"rate-to-f1", "select B1\ncut\nselect F1\npaste\n", moved, stored},
        {"rate-to-a10", "select B1\ncut\nselect A10\npaste\n", moved, stored},
        {"rate-to-t", "select B1\ncut\nsheet T\nselect B1\npaste\nsheet S\n", moved, stored},
        // Row 5 moved to row 12: pos stands in row 12, QUOTIENT(1200,7).
        {"pos-row-to-12", "select 5:5\ncut\nselect 12:12\npaste\n",
         {"210", "525", "1543.5", "171", "#NAME?", "105"}, {"210", "525", "1543.5", "171", "12", "105"}},
        {"undone", "select B1\ncut\nselect F1\npaste\nundo\nselect 5:5\ncut\nselect 12:12\npaste\nundo\n",
         stored, stored},
    };
    for (const Road &road : roads)
        travel(dir, book, cells, "print " + cells.join("\nprint ") + "\n", road, true);
}

// A list in A2:A8 and B2:B8 (1500 … 2100 under a heading) read by formulas
// the engine does not evaluate over ranges written to the sheet's last row:
// B2:B1048576, $A$1:$A$1048576, and the names col and whole defined so;
// D16 and D17 count the rows of two of them.
const char *kLastRowFill = R"py(
from openpyxl.workbook.defined_name import DefinedName
ws["A1"] = "宽"
ws["B1"] = "宽"
for r in range(2, 9):
    ws.cell(r, 1, 1300 + 100 * r)
    ws.cell(r, 2, 1300 + 100 * r)
wb.defined_names.append(DefinedName("col", attr_text="S!$B$2:$B$1048576"))
wb.defined_names.append(DefinedName("whole", attr_text="S!$A$1:$A$1048576"))
for r, f in enumerate(["=SUMSQ(INDEX(B2:B1048576,4))", "=SUMSQ(INDEX($A$1:$A$1048576,5))", "=SUMSQ(INDEX(col,4))",
                       "=SUMSQ(INDEX(whole,5))", "=ROWS($A$1:$A$1048576)", "=ROWS(col)"], 12):
    ws.cell(r, 4, f)
)py";

TEST(KeptValuesRoad, RowsMovingUnderARangeToTheLastRowNeverLeaveAnOldFigure)
{
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/kept-values-last-row"));
    const QString book = dir + "/book.xlsx";
    const auto written = fx::shelltest::writeComputedBook(book, QString::fromUtf8(kLastRowFill));
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    auto cellsFrom = [](int top) {
        QStringList cells;
        for (int r = top; r < top + 6; ++r)
            cells << QStringLiteral("D%1").arg(r);
        return cells;
    };
    // By hand: the 4th of B2:B… and the 5th of A1:A… are row 5's 1800; the rows counted.
    const QStringList stored = {"3240000", "3240000", "3240000", "3240000", "1048576", "1048575"};
    ASSERT_EQ(fx::shelltest::libreOfficeValues(book, "S", cellsFrom(12)), stored);
    const struct {
        Road road;
        int top; // where the formulas stand after the edit
    } roads[] = {
        // A row above the list: B2:B… starts at B3 (its 4th is still 1800),
        // A1:A… is the whole column (its 5th is now 1700).
        {{"inserted-above", "select 1:1\ninsert rows\n", {"#NAME?", "#NAME?", "#NAME?", "#NAME?", "1048576", "1048574"},
          {"3240000", "2890000", "3240000", "2890000", "1048576", "1048574"}},
         13},
        // A row inside the list: neither range changes, row 5 holds 1700.
        {{"inserted-inside", "select 4:4\ninsert rows\n", {"#NAME?", "#NAME?", "#NAME?", "#NAME?", "1048576", "1048575"},
          {"2890000", "2890000", "2890000", "2890000", "1048576", "1048575"}},
         13},
        // Row 3 deleted: the ranges keep their end at the last row, row 5 holds 1900.
        {{"deleted-inside", "select 3:3\ndelete rows\n", {"#NAME?", "#NAME?", "#NAME?", "#NAME?", "1048576", "1048575"},
          {"3610000", "3610000", "3610000", "3610000", "1048576", "1048575"}},
         11},
        // A row below everything moves no cell the ranges read: the figures stay.
        {{"inserted-below", "select 30:30\ninsert rows\n", stored, stored}, 12},
    };
    for (const auto &r : roads) {
        const QStringList cells = cellsFrom(r.top);
        travel(dir, book, cells, "print " + cells.join("\nprint ") + "\n", r.road, true);
    }
}

} // namespace
