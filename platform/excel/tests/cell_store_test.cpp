// The compact cell store: formulas shared by the cells they stand in moved,
// texts shared by the cells that hold them.
#include "platform/excel/excel.h"
#include "platform/excel/formula.h"

#include "platform/ui/scripted_ui.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fx::excel;

namespace {

// Fixture for every test here. Members are built in declaration order, so `app` exists before
// `book` is added to it, and `book` exists before `ws` takes its first sheet. Moving a field above
// the one its initialiser reads would use it before construction.
struct CellStore : ::testing::Test {
    fx::ScopedScriptedUi scripted;
    Application app;
    QTemporaryDir tmp;
    Workbook *book = app.workbooks()->add();
    Worksheet *ws = book->sheet(1);
    // Parses an A1-style address through the sheet's range, then looks up the stored cell at the
    // top-left of its first area. Callers read `sharedFormula()` or `value()` from the result, so
    // each address they pass must already hold a cell.
    const Cell *cell(const char *address)
    {
        const Area a = ws->range(QString::fromLatin1(address)).firstArea();
        return ws->findCell(a.top, a.left);
    }
};

} // namespace

// Fills A1:A100 with 1..100, and B with the same formula moved down a row each time. It then
// checks that all of column B shares one parsed formula while each cell keeps its own formula
// text, value and precedents.
TEST_F(CellStore, FormulasMovedDownAColumnShareOneParsedFormulaAndReadTheirOwnText)
{
    for (int r = 1; r <= 100; ++r) {
        ws->cells(r, 1).setValue(r);
        ws->cells(r, 2).setFormula(QStringLiteral("=A%1*$A$1+'门窗 二'!A%1").arg(r));
    }
    // The sheet the formulas name is added after `ws` only once they are written. The values read
    // below show that the references to it resolve at calculation time.
    book->addSheet(nullptr, ws)->setName("门窗 二");
    book->sheet("门窗 二")->range("A50").setValue(1000);
    // Equal pointers: B2 and B99 hold one parsed formula, not two equal copies.
    EXPECT_EQ(cell("B2")->sharedFormula(), cell("B99")->sharedFormula());
    EXPECT_EQ(ws->range("B2").formula(), "=A2*$A$1+'门窗 二'!A2");
    EXPECT_EQ(ws->range("B99").formula(), "=A99*$A$1+'门窗 二'!A99");
    // B7 = A7*$A$1 + other!A7 = 7*1 + 0, because the newly added sheet is empty there.
    EXPECT_EQ(ws->range("B7").value(), QVariant(7.0));
    // B50 = 50*1 + 1000, the 1000 being the value written into the other sheet's A50 just above.
    EXPECT_EQ(ws->range("B50").value(), QVariant(1050.0));
    // Precedents follow each cell's own references.
    EXPECT_EQ(ws->range("B30").precedents().address(), "$A$30,$A$1");
}

// B2's `=A1` is not B1's `=A1` moved down a row, yet both read the same cell, so they share a
// formula. Giving B1 a new formula must leave B2 untouched.
TEST_F(CellStore, AnEqualTextBelowIsTheSameFormulaReadingTheSameCells)
{
    ws->range("B1").setFormula("=A1");
    ws->range("B2").setFormula("=A1");
    ws->range("C1").setFormula("=SUM(A:A)");
    ws->range("C2").setFormula("=SUM(A:A)");
    ws->range("A1").setValue(5);
    ws->range("A2").setValue(7);
    EXPECT_EQ(cell("B1")->sharedFormula(), cell("B2")->sharedFormula());
    EXPECT_EQ(ws->range("B2").formula(), "=A1");
    EXPECT_EQ(ws->range("B2").value(), QVariant(5.0));
    EXPECT_EQ(ws->range("C2").formula(), "=SUM(A:A)");
    // C2 = SUM(A:A) = 5 + 7 = 12.
    EXPECT_EQ(ws->range("C2").value(), QVariant(12.0));
    // A new formula above leaves the one below as it was.
    ws->range("B1").setFormula("=A2*2");
    EXPECT_EQ(ws->range("B2").formula(), "=A1");
    EXPECT_EQ(ws->range("B1").value(), QVariant(14.0));
}

// Inserting row 3 moves B3:B5 down to B4:B6 with their row-relative references following them,
// while A$1 stays on row 1. B6 then reads A6 (the old A5, 50) + A1 (10) = 60.
TEST_F(CellStore, CellsKeepTheirFormulaWhenMovedAndFollowMovedReferences)
{
    for (int r = 1; r <= 5; ++r) {
        ws->cells(r, 1).setValue(r * 10);
        ws->cells(r, 2).setFormula(QStringLiteral("=A%1+A$1").arg(r));
    }
    ws->rows(3).insert(xlShiftDown);
    EXPECT_EQ(ws->range("B2").formula(), "=A2+A$1");
    EXPECT_EQ(ws->range("B4").formula(), "=A4+A$1");
    EXPECT_EQ(ws->range("B6").formula(), "=A6+A$1");
    EXPECT_EQ(ws->range("B6").value(), QVariant(60.0));
    // Deleting row 1 removes the cell A$1 named, so every second term becomes #REF! while the
    // relative A references move up a row.
    ws->rows(1).deleteCells(xlShiftUp);
    EXPECT_EQ(ws->range("B1").formula(), "=A1+#REF!");
    EXPECT_EQ(ws->range("B5").formula(), "=A5+#REF!");
    // Copied cells read their formula moved to where they land.
    ws->range("B3").copy(ws->range("D10"));
    EXPECT_EQ(ws->range("D10").formula(), "=C10+#REF!");
}

// Saves 2000 rows to xlsx in the temporary directory, closes without saving, and reopens. It
// checks that the loaded formulas share one parsed formula and that equal texts share one string.
TEST_F(CellStore, FormulasReadFromAFileShareAcrossRowsAndSaveAsTheyRead)
{
    for (int r = 1; r <= 2000; ++r) {
        ws->cells(r, 1).setValue(r);
        ws->cells(r, 2).setValue(QStringLiteral("框料"));
        ws->cells(r, 3).setFormula(QStringLiteral("=A%1*2").arg(r));
    }
    const QString path = tmp.filePath("shared.xlsx");
    book->saveAs(path);
    book->close(false);
    Workbook *again = app.workbooks()->open(path);
    Worksheet *s = again->sheet(1);
    EXPECT_EQ(s->findCell(1, 3)->sharedFormula(), s->findCell(2000, 3)->sharedFormula()); // one formula for 2000 cells
    EXPECT_EQ(s->range("C1234").formula(), "=A1234*2");
    EXPECT_EQ(s->range("C2000").value(), QVariant(4000.0));
    const Area a = s->range("B7:B8").firstArea();
    const Cell *b7 = s->findCell(a.top, a.left), *b8 = s->findCell(a.bottom, a.left);
    EXPECT_EQ(b7->value(), QVariant(QStringLiteral("框料")));
    // Comparing `constData` pointers shows B7 and B8 hold one shared text buffer, not two equal
    // strings.
    EXPECT_EQ(b7->value().toString().constData(), b8->value().toString().constData()); // one text for both
}

TEST_F(CellStore, AFormulaWrittenInLowerCaseIsKeptAsWrittenAndCalculates)
{
    Cell &c = ws->cellAt(3, 2);
    c.setFormula(u"=a3*2+sum(a1:a2)");
    ws->range("A1").setValue(1);
    ws->range("A2").setValue(2);
    ws->range("A3").setValue(4);
    book->touch();
    EXPECT_EQ(ws->range("B3").formula(), "=a3*2+sum(a1:a2)");
    // B3 = 4*2 + (1+2) = 11. The lower-case names and references are evaluated while the text
    // keeps its case.
    EXPECT_EQ(ws->range("B3").value(), QVariant(11.0));
}

// Numbers given as int come back as double. Booleans, texts, error values and an empty QVariant
// come back unchanged. The value must survive copying, and after a move the moved-from cell
// reports no value.
TEST_F(CellStore, ValuesKeepTheirKind)
{
    const struct {
        QVariant in, out;
    } cases[] = {
        {QVariant(2.5), QVariant(2.5)},
        {QVariant(7), QVariant(7.0)},
        {QVariant(true), QVariant(true)},
        {QVariant(QStringLiteral("门窗")), QVariant(QStringLiteral("门窗"))},
        {errorValue(xlErrDiv0), errorValue(xlErrDiv0)},
        {QVariant(), QVariant()},
    };
    for (const auto &c : cases) {
        Cell cell;
        cell.setValue(c.in);
        EXPECT_EQ(cell.value(), c.out) << c.in.toString().toStdString();
        Cell copy = cell;
        EXPECT_EQ(copy.value(), c.out);
        Cell moved = std::move(copy);
        EXPECT_EQ(moved.value(), c.out);
        EXPECT_FALSE(copy.hasValue());
    }
}
