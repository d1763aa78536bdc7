// Formulas give the figures their inputs give: array formulas and SUMPRODUCT
// evaluated element by element beside the lists they read, and formulas the
// engine cannot evaluate that say so once an edit reaches what they read.
// LibreOffice is the oracle: openpyxl writes a book, LibreOffice computes and
// saves it, the engine opens, edits and saves it, and LibreOffice calculates
// the saved book again from the same inputs.
#include "platform/excel/excel.h"
#include "platform/excel/edit_state.h"

#include "platform/ui/scripted_ui.h"
#include "host/testing/shell_run.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fx::excel;

namespace {

// Writes the book of `fill` (Python statements on the sheet `ws`, named "S")
// with openpyxl and saves it as LibreOffice computes it, at `path`.
void writeComputedBook(const QString &path, const QString &fill)
{
    const auto run = fx::shelltest::writeComputedBook(path, fill);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
}

// The values of the cells of the sheet "S" as LibreOffice calculates them:
// mode "recalc" makes it calculate every formula again; "asis" leaves it to
// its default settings and the file.
QStringList libreOfficeValues(const QString &path, const QStringList &cells, const char *mode)
{
    const QStringList values = fx::shelltest::libreOfficeValues(path, QStringLiteral("S"), cells, QByteArray(mode) == "recalc");
    EXPECT_FALSE(values.isEmpty()) << path.toStdString();
    return values;
}

// A cell's value as fx::shelltest::libreOfficeValues gives one.
QString shown(const QVariant &v)
{
    if (isError(v))
        return v.value<CellError>().text();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return QString::number(v.toDouble(), 'g', 10);
}

struct FormulaInputs : ::testing::Test {
    fx::ScopedScriptedUi scripted;
    Application app;
    QTemporaryDir tmp;
    QStringList valuesOf(Worksheet *s, const QStringList &cells)
    {
        QStringList out;
        for (const QString &c : cells)
            out.append(shown(s->range(c).value()));
        return out;
    }
};

// The lists of the issue's example, B1:B5, with codes in A; formulas in the
// rows of the list and below it.
const char *kArrayBook = R"py(
for r, (code, width) in enumerate([("TL90-01", 750), ("TL90-02", 900), ("TL90-01", 820), ("TL90-03", 1200), ("TL90-01", 640)], 1):
    ws.cell(r, 1, code)
    ws.cell(r, 2, width)
arrays = {
    "C1": "=MIN(IF($B$1:$B$5>800,$B$1:$B$5))", "C3": "=MIN(IF($B$1:$B$5>800,$B$1:$B$5))",
    "C9": "=MIN(IF($B$1:$B$5>800,$B$1:$B$5))",
    "F1": "=SUM(IF(B1:B5>800,1,0))", "F2": "=MAX(IF(B1:B5<800,B1:B5))", "F3": "=SUM((B1:B5>800)*(B1:B5<1000))",
    "F4": "=INDEX(B1:B5,MATCH(1,(B1:B5>1000)*1,0))", "F5": "=SUM(ROW(B1:B5)*B1:B5)",
    "F6": "=AVERAGE(IF(B1:B5>800,B1:B5-800))", "F7": "=SUM(IFERROR(1/(B1:B5-900),0))",
    "F8": "=COUNT(IF(ISNUMBER(B1:B7),B1:B7))", "F10": "=B1:B5*2", "F11": "=SUM(LEN(A1:A5))",
    "F12": "=MIN(IF(A1:A5=\"TL90-01\",B1:B5))", "F13": "=SUM(-B1:B5%)", "F14": "=SUM(ABS(B1:B5-900))",
    "H1": "=MEDIAN(IF(B1:B5>800,B1:B5))", "H2": "=SUM(LARGE(IF(B1:B5>800,B1:B5),ROW(B1:B2)))",
    "H3": "=LARGE(IF(A1:A5=\"TL90-01\",B1:B5),1)", "H4": "=SMALL(IF(B1:B5>700,B1:B5),2)",
    "H6": "=SUM(SUMIFS(B1:B5,A1:A5,A1:A5))", "H7": "=SUM(COUNTIF(B1:B5,\">\"&B1:B5))",
    "H8": "=STDEV(IF(B1:B5>800,B1:B5))", "H9": "=LOOKUP(2,1/(A1:A5=\"TL90-01\"),B1:B5)",
    "H10": "=COUNTIFS(IF(B1:B5>700,B1:B5),\">800\")", "H11": "=SUM(MONTH(DATE(2024,ROW(B1:B5)*2,1)))",
    "H12": "=SUMIFS(B1:B5,IF(B1:B5>700,B1:B5),\">800\")", "H15": "=RANK(B3,IF(B1:B5>700,B1:B5))",
    "H16": "=SUBTOTAL(9,IF(B1:B5>700,B1:B5))", "H17": "=LOOKUP(1000,IF(B1:B5>0,B1:B5))",
}
for cell, f in arrays.items():
    ws[cell] = f
    ws.formula_attributes[cell] = {"t": "array", "ref": cell}
for cell, f in {
    "D1": "=SUMPRODUCT(($B$1:$B$5>800)*$B$1:$B$5)", "D3": "=SUMPRODUCT(($B$1:$B$5>800)*$B$1:$B$5)",
    "D9": "=SUMPRODUCT(($B$1:$B$5>800)*$B$1:$B$5)",
    "G1": "=SUMPRODUCT(--(B1:B5>800))", "G2": "=SUMPRODUCT((A1:A5=\"TL90-01\")*B1:B5)",
    "G3": "=SUMPRODUCT(B1:B5,B1:B5)", "G4": "=B1:B5*2", "G5": "=SUM(B1:B5*2)", "G9": "=SUMPRODUCT((B1:B5>800)*1)",
    "G10": "=SUMPRODUCT(IF(B1:B5>800,1,0))", "G11": "=IFERROR(B1:B5*2,-1)", "G12": "=SUMPRODUCT(A1:A5,B1:B5)",
    "H5": "=SUMIFS(B1:B5,A1:A5,\"TL90-01\",B1:B5,\">700\")", "H13": "=AVERAGEIFS(B1:B5,A1:A5,\"TL90-01\")",
    "H14": "=SUMPRODUCT(COUNTIF(A1:A5,A1:A5)*B1:B5)",
    # The last match, as LOOKUP finds it outside an array formula too.
    "G13": "=LOOKUP(2,1/(A1:A5=\"TL90-01\"),B1:B5)", "G14": "=LOOKUP(1,0/(B1:B5>800),A1:A5)",
    "G15": "=LOOKUP(2,1/(A:A=\"TL90-01\"),B:B)",
}.items():
    ws[cell] = f
)py";

const QStringList kArrayCells = {"C1", "C3", "C9", "D1", "D3", "D9", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8",
                                 "F10", "F11", "F12", "F13", "F14", "G1", "G2", "G3", "G4", "G5", "G9", "G10", "G11", "G12",
                                 "G13", "G14", "G15",
                                 // The functions of formula_functions.cpp in array formulas and beside the list.
                                 "H1", "H2", "H3", "H4", "H5", "H6", "H7", "H8", "H9", "H10", "H11", "H12", "H13", "H14", "H15",
                                 "H16", "H17"};

TEST_F(FormulaInputs, ArrayFormulasAndSumproductGiveWhatLibreOfficeGivesInEveryRow)
{
    const QString computed = tmp.filePath("arrays.xlsx");
    writeComputedBook(computed, QString::fromUtf8(kArrayBook));
    const QStringList stored = libreOfficeValues(computed, kArrayCells, "asis");
    ASSERT_EQ(stored.size(), kArrayCells.size());
    // The issue's figures, worked by hand: the least width over 800 and the sum of those over 800.
    EXPECT_EQ(stored.mid(0, 6), QStringList({"820", "820", "820", "2920", "2920", "2920"}));
    // By hand: the median of 900, 820, 1200; the two largest over 800; the TL90-01 widths over 700.
    EXPECT_EQ(stored.mid(kArrayCells.indexOf("H1"), 2), QStringList({"900", "2100"}));
    EXPECT_EQ(stored[kArrayCells.indexOf("H5")], "1570");
    // By hand: the last TL90-01 width; the code of the last width over 800.
    EXPECT_EQ(stored.mid(kArrayCells.indexOf("G13"), 3), QStringList({"640", "TL90-03", "640"}));

    Workbook *book = app.workbooks()->open(computed);
    Worksheet *s = book->sheet(QStringLiteral("S"));
    s->range("H20").setValue(1); // an edit of an unrelated cell: every formula is evaluated again
    EXPECT_EQ(valuesOf(s, kArrayCells).join(' ').toStdString(), stored.join(' ').toStdString());

    // Inputs edited: the engine's figures are LibreOffice's from the same inputs.
    s->range("B2").setValue(950);
    s->range("B5").setValue(1640);
    s->range("A3").setValue(QStringLiteral("TL90-02"));
    const QStringList engine = valuesOf(s, kArrayCells);
    // Over 800 now: 950, 820, 1200 and 1640.
    EXPECT_EQ(engine.mid(0, 6), QStringList({"820", "820", "820", "4610", "4610", "4610"}));
    const QString saved = tmp.filePath("arrays-saved.xlsx");
    book->saveAs(saved);
    EXPECT_EQ(libreOfficeValues(saved, kArrayCells, "recalc").join(' ').toStdString(), engine.join(' ').toStdString());

    // Saved, the array formulas are array formulas still, over their own cells.
    const auto xml = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, re, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
print(" ".join(re.search(r'<c r="%s"[^>]*><f([^>]*)>' % c, xml).group(1).strip() for c in ("C9", "F4", "D9")))
)py"),
                                              {saved});
    ASSERT_EQ(xml.status, 0) << xml.err.toStdString();
    EXPECT_EQ(xml.out.trimmed(), "t=\"array\" ref=\"C9\" t=\"array\" ref=\"F4\""); // D9 a normal formula
}

// Inputs in B2:B6 and C2:C6; formulas of functions the engine does not
// evaluate (GEOMEAN, KURT, DEVSQ), one reading another formula, and the
// issue's MEDIAN, SUMIFS, LARGE and RANK, which it evaluates.
const char *kOutdatedBook = R"py(
for r, (width, count) in enumerate([(800, 2), (900, 4), (1200, 1), (600, 3), (1100, 5)], 2):
    ws.cell(r, 2, width)
    ws.cell(r, 3, count)
ws["E2"] = "=B5*1"
for cell, f in {"D2": "=GEOMEAN(B2:B6)", "D3": "=D2*2", "D4": "=KURT(C2:C6)", "D5": "=DEVSQ(E2:E3)",
                "D6": "=MEDIAN(B2:B6)", "D7": "=SUMIFS(C2:C6,B2:B6,\">850\")", "D8": "=LARGE(B2:B6,2)",
                "D9": "=RANK(B5,B2:B6)", "D10": "=SUM(OFFSET(C2,0,0,2,1))", "D11": "=C2+C3"}.items():
    ws[cell] = f
)py";

TEST_F(FormulaInputs, AFormulaTheEngineCannotEvaluateSaysSoOnceAnEditReachesWhatItReads)
{
    const QString computed = tmp.filePath("outdated.xlsx");
    writeComputedBook(computed, QString::fromUtf8(kOutdatedBook));
    const QStringList cells = {"D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D10", "D11"};
    const QStringList stored = libreOfficeValues(computed, cells, "asis");
    ASSERT_EQ(stored.size(), cells.size());
    ASSERT_EQ(stored.mid(4, 4), QStringList({"900", "10", "1100", "5"})); // MEDIAN, SUMIFS, LARGE, RANK by hand

    // Each edit, on a fresh copy: which of the formulas GEOMEAN(B2:B6) D2,
    // =D2*2 D3, KURT(C2:C6) D4 and DEVSQ(E2:E3) D5 (E2 =B5*1) it reaches.
    struct Case {
        const char *what;
        std::function<void(Worksheet *)> edit;
        bool d2, d4, d5;
        int shift;      // how far the rows from 7 down moved
        int shiftAll;   // how far every row moved
    };
    const std::vector<Case> cases = {
        {"an unrelated cell", [](Worksheet *s) { s->range("H1").setValue(1); }, false, false, false, 0, 0},
        {"B5 typed", [](Worksheet *s) { s->range("B5").setValue(1300); }, true, false, true, 0, 0},
        {"B5 cleared", [](Worksheet *s) { s->range("B5").clearContents(); }, true, false, true, 0, 0},
        {"B5 pasted from B2", [](Worksheet *s) { s->range("B2").copy(s->range("B5")); }, true, false, true, 0, 0},
        {"C3 typed", [](Worksheet *s) { s->range("C3").setValue(7); }, false, true, false, 0, 0},
        {"row 6 deleted", [](Worksheet *s) { s->range("6:6").deleteCells(); }, true, true, false, -1, 0},
        {"rows inserted above", [](Worksheet *s) { s->range("1:2").insert(); }, false, false, false, 0, 2},
        // Moves that leave the references behind: the cells read moved.
        {"B2:B6 sorted", [](Worksheet *s) { s->range("B2:B6").sort(s->range("B2"), xlDescending); }, true, false, true, 0, 0},
        {"B2:C2 sorted left to right",
         [](Worksheet *s) {
             s->range("B2:C2").sort(s->range("B2"), xlAscending, Range(), xlAscending, Range(), xlAscending, xlNo, 1, false,
                                    xlLeftToRight);
         },
         true, true, false, 0, 0},
        {"C3 deleted, the cells below shifted up", [](Worksheet *s) { s->range("C3").deleteCells(xlShiftUp); }, false, true,
         false, 0, 0},
    };
    for (const Case &c : cases) {
        Workbook *book = app.workbooks()->open(computed);
        Worksheet *s = book->sheet(QStringLiteral("S"));
        c.edit(s);
        auto at = [&](int row) { return shown(s->cells(row + c.shiftAll + (row >= 7 ? c.shift : 0), 4).value()); };
        EXPECT_EQ(at(2), c.d2 ? "#NAME?" : stored[0]) << c.what;
        EXPECT_EQ(at(3), c.d2 ? "#NAME?" : stored[1]) << c.what;
        EXPECT_EQ(at(4), c.d4 ? "#NAME?" : stored[2]) << c.what;
        EXPECT_EQ(at(5), c.d5 ? "#NAME?" : stored[3]) << c.what;
        EXPECT_EQ(at(10), "#NAME?") << c.what; // OFFSET may read any cell: after any edit its value is not known
        book->close(false);
    }

    // An edit undone (as the shell undoes one) takes the mark back with it.
    {
        Workbook *book = app.workbooks()->open(computed);
        Worksheet *s = book->sheet(QStringLiteral("S"));
        for (const char *edit : {"typed", "cleared"}) {
            const auto before = WorkbookState::ofSheet(s);
            if (QByteArray(edit) == "typed")
                s->range("B5").setValue(1300);
            else
                s->range("B4:B6").clearContents();
            EXPECT_EQ(shown(s->range("D2").value()), "#NAME?") << edit;
            ASSERT_TRUE(before->restore());
            EXPECT_EQ(shown(s->range("D2").value()), stored[0]) << edit;
            EXPECT_EQ(shown(s->range("D5").value()), stored[3]) << edit;
        }
        book->close(false);
    }

    // The road of the issue: B5 edited, the book saved. What the engine shows
    // is LibreOffice's figure (MEDIAN, SUMIFS, LARGE, RANK, =C2+C3) or an
    // error, never the old figure; the saved book
    // asks to be calculated on load, so LibreOffice shows the figures as it opens it.
    Workbook *book = app.workbooks()->open(computed);
    Worksheet *s = book->sheet(QStringLiteral("S"));
    s->range("B5").setValue(1300);
    const QStringList engine = valuesOf(s, cells);
    const QString saved = tmp.filePath("outdated-saved.xlsx");
    book->saveAs(saved);
    const QStringList recalculated = libreOfficeValues(saved, cells, "recalc");
    ASSERT_EQ(recalculated.size(), cells.size());
    EXPECT_EQ(recalculated.mid(4, 4), QStringList({"1100", "13", "1200", "1"})); // MEDIAN, SUMIFS, LARGE, RANK by hand
    for (int i = 0; i < cells.size(); ++i)
        EXPECT_TRUE(engine[i] == recalculated[i] || engine[i] == "#NAME?")
            << cells[i].toStdString() << ": " << engine[i].toStdString() << " vs " << recalculated[i].toStdString();
    EXPECT_EQ(engine[0], "#NAME?");
    EXPECT_EQ(engine.mid(4, 4), recalculated.mid(4, 4));
    EXPECT_EQ(engine[2], stored[2]); // KURT of C2:C6: its inputs did not change
    EXPECT_EQ(engine[9], "6");
    EXPECT_EQ(libreOfficeValues(saved, cells, "asis"), recalculated);

    // A book none of whose such formulas an edit reached is saved as before, not marked.
    Workbook *other = app.workbooks()->open(computed);
    other->sheet(QStringLiteral("S"))->range("H1").setValue(2);
    other->sheet(QStringLiteral("S"))->range("D10").setValue(0); // OFFSET's formula typed over
    const QString plain = tmp.filePath("plain.xlsx");
    other->saveAs(plain);
    const auto xml = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, zipfile
print("fullCalcOnLoad" in zipfile.ZipFile(sys.argv[1]).read("xl/workbook.xml").decode())
)py"),
                                              {plain});
    EXPECT_EQ(xml.out.trimmed(), "False");
}

// Cells shifted left along a row, under a reference lying across the row
// (it stays where it was, so what it reads moved) and one inside it (it
// follows the cell it reads).
TEST_F(FormulaInputs, CellsShiftedAlongARowReachTheFormulasReadingAcrossIt)
{
    const QString computed = tmp.filePath("shifted.xlsx");
    writeComputedBook(computed, QStringLiteral(R"py(
for c, width in enumerate([1502, 2101, 777], 1):
    ws.cell(1, c, width)
ws["A3"] = "=GEOMEAN(MROUND(SUM(B1:B2),5))"
ws["A4"] = "=GEOMEAN(MROUND(B1,5))"
ws["A5"] = "=GEOMEAN(MROUND(E2,5))"
ws["E2"] = 42
)py"));
    const QStringList cells = {"A3", "A4", "A5"};
    ASSERT_EQ(libreOfficeValues(computed, cells, "asis"), QStringList({"2100", "2100", "40"}));
    Workbook *book = app.workbooks()->open(computed);
    Worksheet *s = book->sheet(QStringLiteral("S"));
    s->range("A1").deleteCells(xlShiftToLeft);
    // B1 holds 777 now: A3 reads it; A4 reads A1 (its B1 followed the cell),
    // which moved too; E2 did not move.
    EXPECT_EQ(valuesOf(s, cells).join(' '), "#NAME? #NAME? 40");
    const QString saved = tmp.filePath("shifted-saved.xlsx");
    book->saveAs(saved);
    // By hand: MROUND(777,5), MROUND(2101,5).
    EXPECT_EQ(libreOfficeValues(saved, cells, "asis"), QStringList({"775", "2100", "40"}));
}

// A formula the engine cannot read (the intersection of two ranges), one it
// cannot evaluate (GEOMEAN), and formulas catching their errors.
const char *kUnknownBook = R"py(
for r, v in enumerate([100, 200, 400], 2):
    ws.cell(r, 3, v)
ws["E2"] = 5
for cell, f in {"D2": "=SUM(C2:C4 C3:C4)", "D3": "=IFERROR(D2,0)+1", "D4": "=D3*2", "D5": "=GEOMEAN(C2:C4)",
                "D6": "=IFERROR(D5,0)+E2", "D7": "=C2+C3"}.items():
    ws[cell] = f
)py";

TEST_F(FormulaInputs, AFigureRestingOnOneTheEngineDoesNotKnowIsSavedAsAnError)
{
    const QString computed = tmp.filePath("unknown.xlsx");
    writeComputedBook(computed, QString::fromUtf8(kUnknownBook));
    const QStringList cells = {"D2", "D3", "D4", "D5", "D6", "D7"};
    const QStringList stored = libreOfficeValues(computed, cells, "asis");
    // By hand: 200 + 400; 601; 1202; the cube root of 8,000,000; 205; 300.
    ASSERT_EQ(stored.join(' '), "600 601 1202 200 205 300");
    // What the engine saved, as the file holds it: the value and its type.
    const auto savedValues = [](const QString &path) {
        const auto run = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, re, zipfile
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
for c in ("D2", "D3", "D4", "D5", "D6", "D7"):
    m = re.search(r'<c r="%s"([^>]*)>.*?<v>([^<]*)</v>' % c, xml)
    print(("e:" if 't="e"' in m.group(1) else "") + m.group(2))
)py"),
                                                  {path});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return run.out.trimmed().split('\n').join(' ');
    };

    Workbook *book = app.workbooks()->open(computed);
    Worksheet *s = book->sheet(QStringLiteral("S"));
    // Before any edit the formula the engine cannot read shows its stored figure.
    EXPECT_EQ(valuesOf(s, cells).join(' '), stored.join(' '));
    // An edit anywhere: it may read any cell, so its figure is no longer
    // known; the formulas catching its error rest on a figure not known:
    // they show #N/A, as the save writes them (IFERROR(D2,0)+1 is not 1).
    s->range("H1").setValue(1);
    EXPECT_EQ(valuesOf(s, cells).join(' '), "#NAME? #N/A #N/A 200 205 300");
    ASSERT_NE(s->findCell(2, 4), nullptr);
    EXPECT_TRUE(s->findCell(2, 4)->isOutdated());
    const QString saved = tmp.filePath("unknown-saved.xlsx");
    book->saveAs(saved);
    EXPECT_EQ(savedValues(saved), "e:#NAME? e:#N/A e:#N/A 200 205 300");
    // LibreOffice opening it with its default settings calculates those cells.
    EXPECT_EQ(libreOfficeValues(saved, cells, "asis"), stored);
    book->close(false);

    // GEOMEAN's stored error, kept while nothing it reads changes, is no
    // figure either: a formula catching it is saved as an error too.
    book = app.workbooks()->open(computed);
    s = book->sheet(QStringLiteral("S"));
    s->range("C2").setValue(800);
    EXPECT_EQ(shown(s->range("D5").value()), "#NAME?");
    EXPECT_EQ(shown(s->range("D6").value()), "#N/A");
    const QString edited = tmp.filePath("unknown-edited.xlsx");
    book->saveAs(edited);
    book->close(false);
    book = app.workbooks()->open(edited);
    s = book->sheet(QStringLiteral("S"));
    s->range("E2").setValue(7);
    EXPECT_EQ(shown(s->range("D6").value()), "#N/A");
    const QString again = tmp.filePath("unknown-again.xlsx");
    book->saveAs(again);
    EXPECT_EQ(savedValues(again).section(' ', 3, 4), "e:#NAME? e:#N/A");
    // By hand: the cube root of 800 × 200 × 400 is 400; 400 + 7.
    EXPECT_EQ(libreOfficeValues(again, {"D5", "D6"}, "asis").join(' '), "400 407");
}

} // namespace

// Array formulas over more cells than their own, with B1:B5 as in the issue:
// a result the size of its extent (C), one shorter (D: #N/A past its end), a
// single value (E), a column over two columns (G:H, repeated across), and
// ordinary formulas reading cells inside those extents (F).
const char *kSpreadBook = R"py(
for r, width in enumerate([750, 900, 820, 1200, 640], 1):
    ws.cell(r, 2, width)
for first, ref, f in [("C1", "C1:C5", "=B1:B5*2"), ("D1", "D1:D5", "=B1:B3+1"), ("E1", "E1:E5", "=SUM(B1:B5)"),
                      ("G1", "G1:H3", "=B1:B3*10")]:
    ws[first] = f
    ws.formula_attributes[first] = {"t": "array", "ref": ref}
ws["F1"] = "=C3+1"
ws["F2"] = "=SUM(C1:C5)"
ws["F3"] = "=ISNA(D5)"
ws["F4"] = "=E4+H2"
)py";

TEST_F(FormulaInputs, EveryCellOfAnArrayFormulasExtentShowsItsElementAndFollowsEdits)
{
    const QStringList cells = {"C1", "C2", "C3", "C4", "C5", "D1", "D2", "D3", "D4", "D5", "E1", "E2", "E5",
                               "G1", "G3", "H1", "H2", "H3", "F1", "F2", "F3", "F4"};
    const QString computed = tmp.filePath("spread.xlsx");
    writeComputedBook(computed, QString::fromUtf8(kSpreadBook));
    const QStringList stored = libreOfficeValues(computed, cells, "asis");
    ASSERT_EQ(stored.size(), cells.size());
    // By hand: twice each width; 751, 901, 821 then #N/A; the sum 4310 in every cell.
    EXPECT_EQ(stored.mid(0, 13).join(' '), "1500 1800 1640 2400 1280 751 901 821 #N/A #N/A 4310 4310 4310");

    Workbook *book = app.workbooks()->open(computed);
    Worksheet *s = book->sheet(QStringLiteral("S"));
    EXPECT_EQ(valuesOf(s, cells).join(' ').toStdString(), stored.join(' ').toStdString());

    // The issue's edit: B3 changed, and B1 too; every cell of each extent follows.
    s->range("B3").setValue(1000);
    s->range("B1").setValue(700);
    const QStringList engine = valuesOf(s, cells);
    EXPECT_EQ(engine.mid(0, 5).join(' '), "1400 1800 2000 2400 1280"); // by hand
    EXPECT_EQ(engine[cells.indexOf("F1")], "2001");
    const QString saved = tmp.filePath("spread-saved.xlsx");
    book->saveAs(saved);
    EXPECT_EQ(libreOfficeValues(saved, cells, "recalc").join(' ').toStdString(), engine.join(' ').toStdString());

    // Saved as read: the formula with its extent in the first cell, values in the others.
    const auto xml = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, re, zipfile
from openpyxl import load_workbook
xml = zipfile.ZipFile(sys.argv[1]).read("xl/worksheets/sheet1.xml").decode()
print(" ".join(re.search(r'<c r="%s"[^>]*>(.*?)</c>' % c, xml).group(1) for c in ("C1", "C3", "G1", "H3")))
ws = load_workbook(sys.argv[1])["S"]
print(ws.formula_attributes.get("D1") or ws["D1"].value.ref)
)py"),
                                              {saved});
    ASSERT_EQ(xml.status, 0) << xml.err.toStdString();
    const QStringList lines = xml.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "<f t=\"array\" ref=\"C1:C5\">B1:B5*2</f><v>1400</v> <v>2000</v> "
                        "<f t=\"array\" ref=\"G1:H3\">B1:B3*10</f><v>7000</v> <v>10000</v>");
    EXPECT_TRUE(lines[1].contains("D1:D5")) << lines[1].toStdString();

    // A value typed into one cell of an extent is refused; the array stays whole and follows edits.
    EXPECT_ANY_THROW(s->range("C4").setValue(5));
    s->range("B4").setValue(100);
    s->range("B5").setValue(200);
    EXPECT_EQ(valuesOf(s, {"C3", "C4", "C5"}).join(' '), "2000 200 400");
}

// Formulas over whole columns beside a list of ten rows (a header, blanks, a
// text and a zero among the counts): evaluated element by element over the
// rows the sheet uses, the empty rows past them counted as LibreOffice counts
// them (A:A="" and A:A=0 are true there, A:A<5 too).
const char *kWholeColumnBook = R"py(
ws["A1"], ws["B1"], ws["C1"] = "数量", "宽", "型号"
for r, (count, width) in enumerate([(3, 900), (None, 750), (7, 1200), (0, 640), ("x", 800), (5, 1100),
                                          (4, 950), (None, None), (9, 700), (2, 1500)], 2):
    if count is not None:
        ws.cell(r, 1, count)
    if width is not None:
        ws.cell(r, 2, width)
    ws.cell(r, 3, "LC%d" % (r % 3))
for cell, f in {"E1": "=SUMPRODUCT((A:A>3)*B:B)", "E2": "=SUMPRODUCT((A:A=0)*1)", "E3": "=SUMPRODUCT((A:A=\"\")*1)",
                "E4": "=SUMPRODUCT(--(A:A<5))", "E5": "=SUMPRODUCT((C:C<>\"LC1\")*1)", "E6": "=SUMPRODUCT(A:A,B:B)",
                "E7": "=SUMPRODUCT((A:A>3)*(B:B>900))", "E8": "=SUMPRODUCT((A1:C1000000>0)*1)",
                "E9": "=SUMPRODUCT((A:B=\"\")*1)",
                # Unions of whole columns where ranges are taken whole.
                "E10": "=LARGE((A:A,B:B),2)", "E11": "=COUNT((A:A,B:B))", "E12": "=RANK(1100,(A:A,B:B))",
                "E13": "=INDEX((A:A,B:B),4,1,2)"}.items():
    ws[cell] = f
arrays = {"F1": "=SUM((A:A=\"\")*1)", "F2": "=SUM(IF(A:A>3,B:B))", "F3": "=MAX(IF(A:A=3,B:B))",
          "F4": "=MIN(IF(A:A=\"\",0,A:A))", "F5": "=COUNT(IF(A:A=0,1))", "F6": "=MATCH(1,(A:A=7)*1,0)",
          "F7": "=AVERAGE(IF(A:A>3,B:B))", "F8": "=SUM(LEN(C:C))", "F9": "=SUMPRODUCT((A:A>3)*ROW(A:A))",
          "F10": "=INDEX(B:B,MATCH(1,(A:A=5)*(C:C=\"LC1\"),0))",
          "F12": "=MATCH(1,(A:A>100)*1,0)", "F13": "=SUM((A:A<>\"\")*(B:B<>\"\"))", "F14": "=MAX((A:A=\"\")*ROW(A:A))",
          # A union taken whole in an array formula, and one where values are met element by element.
          "F15": "=SUM(LARGE((A:A,B:B),{1,2,3}))", "F16": "=SUM(IF((A:A,B:B)>3,1))",
          "F17": "=SUM(LARGE(IF(A:A>3,B:B),{1,2}))"}
for cell, f in arrays.items():
    ws[cell] = f
    ws.formula_attributes[cell] = {"t": "array", "ref": cell}
)py";

TEST_F(FormulaInputs, WholeColumnsAreEvaluatedOverTheRowsTheSheetUsesAsLibreOfficeCountsThem)
{
    const QStringList cells = {"E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8", "E9", "E10", "E11", "E12", "E13", "F1",
                               "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F12", "F13", "F14", "F15",
                               "F16", "F17"};
    const QString computed = tmp.filePath("whole-columns.xlsx");
    writeComputedBook(computed, QString::fromUtf8(kWholeColumnBook));
    const QStringList stored = libreOfficeValues(computed, cells, "asis");
    ASSERT_EQ(stored.size(), cells.size());
    // By hand: the widths of counts over 3 (1200, 1100, 950, 700, and 800 of
    // the text "x", greater than any number; the header's text makes E1's
    // product #VALUE!); the empty counts of 1,048,576 rows.
    EXPECT_EQ(stored[cells.indexOf("F2")], "4750");
    EXPECT_EQ(stored[0], "#VALUE!");
    EXPECT_EQ(stored[2], QString::number(1048576 - 9));
    EXPECT_EQ(stored[cells.indexOf("F1")], QString::number(1048576 - 9));
    // The counts and widths together: 1500, 1200 and 1100 the largest.
    EXPECT_EQ(stored[cells.indexOf("E10")], "1200");
    EXPECT_EQ(stored[cells.indexOf("F15")], "3800");

    Workbook *book = app.workbooks()->open(computed);
    Worksheet *s = book->sheet(QStringLiteral("S"));
    s->range("H1").setValue(1); // an edit: every formula is evaluated again
    EXPECT_EQ(valuesOf(s, cells).join(' ').toStdString(), stored.join(' ').toStdString());

    // Inputs edited, a row of the list added: the engine's figures are LibreOffice's from the same inputs.
    s->range("A3").setValue(6);
    s->range("A12").setValue(8);
    s->range("B12").setValue(500);
    s->range("C12").setValue(QStringLiteral("LC1"));
    // Rows far below the list, the sheet's last among them: the rows between
    // are alike, the far ones count as LibreOffice counts them.
    s->range("A500000").setValue(12);
    s->range("B500000").setValue(300);
    s->range("A1048576").setValue(5);
    s->range("B1048576").setValue(700);
    s->range("C1048576").setValue(QStringLiteral("LC1"));
    const QStringList engine = valuesOf(s, cells);
    const QString saved = tmp.filePath("whole-columns-saved.xlsx");
    book->saveAs(saved);
    EXPECT_EQ(libreOfficeValues(saved, cells, "recalc").join(' ').toStdString(), engine.join(' ').toStdString());
}

// An array the engine would have to hold value by value past a whole column's
// million rows gives #NUM! at once, as one of ten million cells did; over the
// empty rows past a list, or between it and a cell far below, the same
// formula is answered (it holds the rows that hold cells).
TEST_F(FormulaInputs, AnArrayTooLargeToHoldGivesNumAtOnce)
{
    Workbook *book = app.workbooks()->add();
    Worksheet *s = book->sheet(1);
    for (int r = 1; r <= 3; ++r)
        s->cells(r, 1).setValue(r);
    s->range("E1").setFormula("=SUMPRODUCT((A1:C1000000>0)*1)");
    s->range("E2").setFormula("=SUMPRODUCT((A:C>0)*1)");
    EXPECT_EQ(valuesOf(s, {"E1", "E2"}).join(' '), "3 3");
    // A cell in the last of those rows, and one in the sheet's last row.
    s->cells(1000000, 2).setValue(1);
    s->cells(kMaxRows, 3).setValue(1);
    EXPECT_EQ(valuesOf(s, {"E1", "E2"}).join(' '), "4 5");
    // 350,000 rows that hold cells, read over three columns: past a million values.
    for (int r = 4; r <= 350000; ++r)
        s->cellAt(r, 1).setNumber(1);
    book->touch();
    EXPECT_EQ(valuesOf(s, {"E1", "E2"}).join(' '), "#NUM! #NUM!");
    s->range("E3").setFormula("=SUMPRODUCT((A1:A1000000>0)*1)"); // one column of them is held
    EXPECT_EQ(shown(s->range("E3").value()), "350000");
}
