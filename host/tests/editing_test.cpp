// The shell's everyday editing: every kind of edit is undone to the very
// workbook it started from and redone to what it made, several steps deep; a
// change made outside the edits ends the history instead of being lost; text
// copied in another program is typed into cells as a spreadsheet does.
#include "host/editing.h"
#include "host/shell.h"
#include "host/testing/shell_run.h"

#include "platform/excel/application.h"
#include "platform/excel/edit_state.h"
#include "platform/excel/shape.h"
#include "platform/excel/xlsx.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <functional>
#include <gtest/gtest.h>

using namespace fx::shell;
using fx::excel::Worksheet;

namespace {
int argc = 1;
char arg0[] = "shell_tests";
char *argv[] = {arg0, nullptr};
void app()
{
    if (!QApplication::instance())
        new QApplication(argc, argv); // left to the end of the process
}

// Everything an edit may change, as text: sheets in order with their
// visibility, cells (formula or value and number format), sizes, merges,
// shapes and frozen panes.
QString fingerprint(fx::excel::Workbook *book)
{
    QString out;
    for (Worksheet *s : book->sheets()) {
        out += QStringLiteral("[%1 %2]\n").arg(s->name()).arg(s->visible());
        for (const auto &[r, row] : s->rowMap()) {
            if (row.height >= 0)
                out += QStringLiteral("h%1=%2 ").arg(r).arg(row.height);
            for (const fx::excel::Cell &c : row.cells)
                out += QStringLiteral("%1%2=%3|%4 ")
                           .arg(fx::excel::columnLetters(c.col))
                           .arg(r)
                           .arg(c.hasFormula() ? c.formula() : c.value().toString())
                           .arg(book->styles().at(c.style).numberFormat);
        }
        for (const auto &[c, col] : s->columnMap())
            out += QStringLiteral("w%1=%2 ").arg(c).arg(col.width);
        for (const fx::excel::Area &m : s->merges())
            out += QStringLiteral("m%1,%2,%3,%4 ").arg(m.top).arg(m.left).arg(m.bottom).arg(m.right);
        for (fx::excel::Shape *shape : s->shapeList())
            out += QStringLiteral("shape %1 %2 ").arg(shape->name()).arg(shape->top());
        if (s->fileData)
            out += s->fileData->paneXml;
        out += QLatin1Char('\n');
    }
    return out;
}

// A small cutting list: lengths, names, a formula, a formula on another sheet
// that points here, a merged title and a drawn shape in row 2.
struct Fixture {
    fx::ScopedScriptedUi scripted;
    Shell shell{QStringLiteral("/tmp")};
    fx::excel::Workbook *book = nullptr;
    Worksheet *sheet = nullptr;
    Fixture()
    {
        book = shell.newWorkbook();
        sheet = book->sheet(1);
        sheet->activate();
        const char *cells[][2] = {{"A1", "1010"}, {"A2", "710"}, {"A3", "860"}, {"B1", "上方"},
                                  {"B2", "下方"}, {"B3", "光企"}, {"C1", "=A1*2"}, {"E1", "标题"}};
        for (const auto &c : cells)
            sheet->range(QString::fromUtf8(c[0])).setValue(QString::fromUtf8(c[1]));
        sheet->range(QStringLiteral("E1:F1")).merge();
        book->sheet(2)->range(QStringLiteral("A1")).setValue(QStringLiteral("=Sheet1!A2+1"));
        sheet->shapes().addShape(1, 0, sheet->range(QStringLiteral("A2")).top() + 2, 20, 10);
        shell.editing().history().clear();
    }
    Editing &e() { return shell.editing(); }
    void select(const char *address) { shell.select(QString::fromUtf8(address)); }
};

} // namespace

TEST(Editing, EachKindOfEditIsUndoneAndRedoneExactly)
{
    app();
    struct Case {
        const char *name;
        std::function<void(Fixture &)> edit;
    };
    const Case cases[] = {
        {"typing", [](Fixture &f) { f.e().type("D4", "=A1+A2"); }},
        {"copy and paste", [](Fixture &f) { f.select("A1:C2"); f.e().copy(); f.select("A6"); f.e().paste(); }},
        {"cut and paste", [](Fixture &f) { f.select("A1:B3"); f.e().cut(); f.select("B5"); f.e().paste(); }},
        {"paste of text", [](Fixture &f) { f.scripted.ui.setClipboardText("7\t8\n9\t10\n"); f.select("H2"); f.e().paste(); }},
        {"clear contents", [](Fixture &f) { f.select("A1:B2"); f.e().clearContents(); }},
        {"fill down", [](Fixture &f) { f.select("C1:C3"); f.e().fillDown(); }},
        {"fill right", [](Fixture &f) { f.select("A1:B1"); f.e().fillRight(); }},
        {"insert rows", [](Fixture &f) { f.select("A2"); f.e().insertRows(); }},
        {"delete rows", [](Fixture &f) { f.select("A1:A2"); f.e().deleteRows(); }},
        {"insert columns", [](Fixture &f) { f.select("A1"); f.e().insertColumns(); }},
        {"delete columns", [](Fixture &f) { f.select("A1"); f.e().deleteColumns(); }},
        {"insert sheet", [](Fixture &f) { f.e().insertSheet(); }},
        {"delete sheet", [](Fixture &f) { f.e().deleteSheet(); }},
        {"rename sheet", [](Fixture &f) { f.e().renameSheet("门窗表"); }},
        {"move sheet", [](Fixture &f) { f.e().moveSheet(3); }},
        {"hide sheet", [](Fixture &f) { f.e().hideSheet(); }},
        {"column width", [](Fixture &f) { f.select("A1:B1"); f.e().setColumnWidth(20); }},
        {"row height", [](Fixture &f) { f.select("A2"); f.e().setRowHeight(30); }},
        {"number format", [](Fixture &f) { f.select("A1:A3"); f.e().setNumberFormat("0.00"); }},
        {"freeze panes", [](Fixture &f) { f.select("B2"); f.e().freezePanes(true); }},
        {"sort", [](Fixture &f) { f.select("A1:B3"); f.e().sort(1, false, false); }},
        {"replace on the sheet", [](Fixture &f) { f.e().replaceAll("方", "框", false, false, false); }},
        {"replace in the workbook", [](Fixture &f) { f.e().replaceAll("Sheet1", "Sheet1", true, false, false); f.e().replaceAll("A", "B", true, false, false); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const QString before = fingerprint(f.book);
        c.edit(f);
        const QString after = fingerprint(f.book);
        ASSERT_NE(after, before);
        ASSERT_TRUE(f.e().history().canUndo());
        f.e().undo();
        EXPECT_EQ(fingerprint(f.book), before);
        EXPECT_FALSE(f.book->saved());
        f.e().redo();
        EXPECT_EQ(fingerprint(f.book), after);
    }
}

TEST(Editing, SeveralStepsGoBackInOrderAndANewEditDropsRedo)
{
    app();
    Fixture f;
    QStringList states{fingerprint(f.book)};
    f.e().type("A1", "1500");
    states << fingerprint(f.book);
    f.select("A2");
    f.e().insertRows();
    states << fingerprint(f.book);
    f.e().renameSheet("一层");
    states << fingerprint(f.book);
    f.e().insertSheet();
    states << fingerprint(f.book);
    // The formula on the other sheet followed the inserted row and the renamed sheet.
    EXPECT_EQ(f.book->sheet("Sheet2")->range("A1").formula(), "=一层!A3+1");
    for (int i = int(states.size()) - 2; i >= 0; --i) {
        f.e().undo();
        EXPECT_EQ(fingerprint(f.book), states[i]) << i;
    }
    EXPECT_FALSE(f.e().history().canUndo());
    EXPECT_THROW(f.e().undo(), CommandError);
    f.e().redo();
    f.e().redo();
    EXPECT_EQ(fingerprint(f.book), states[2]);
    f.e().type("B1", "x");
    EXPECT_FALSE(f.e().history().canRedo());
}

TEST(Editing, TheHistoryKeepsAtMostItsDepthAndItsBudgetOfCells)
{
    app();
    Fixture f;
    for (int i = 0; i < EditHistory::kDepth + 5; ++i)
        f.e().type("D1", QString::number(i));
    EXPECT_EQ(f.e().history().undoDepth(), EditHistory::kDepth);
    // A budget of three kept states of the sheet keeps three steps.
    f.e().history().clear();
    f.e().history().setMaxKeptCells(3 * fx::excel::WorkbookState::ofSheet(f.sheet)->cellCount());
    for (int i = 0; i < 6; ++i)
        f.e().type("D1", QString::number(i));
    EXPECT_EQ(f.e().history().undoDepth(), 3);
    // The latest step stays, whatever it costs.
    f.e().history().setMaxKeptCells(1);
    f.e().type("D1", "x");
    EXPECT_EQ(f.e().history().undoDepth(), 1);
    f.e().undo();
    EXPECT_EQ(f.sheet->range("D1").text(), "5");
}

TEST(Editing, AChangeMadeOutsideTheEditsEndsTheHistoryInsteadOfBeingLost)
{
    app();
    Fixture f;
    f.e().type("A1", "1500");
    // A command's window that stays open writes into the sheet afterwards.
    f.sheet->range("D9").setValue(QStringLiteral("由命令写入"));
    EXPECT_THROW(f.e().undo(), CommandError);
    EXPECT_EQ(f.sheet->range("D9").text(), "由命令写入");
    EXPECT_EQ(f.sheet->range("A1").text(), "1500");
    EXPECT_FALSE(f.e().history().canUndo());
    // A command run starts a new history too.
    f.e().type("A2", "1");
    f.e().commandRan();
    EXPECT_FALSE(f.e().history().canUndo());
}

TEST(Editing, TextFromAnotherProgramIsTypedIntoCellsAndUndoneAsOneStep)
{
    app();
    Fixture f;
    // Tab-separated rows as a text editor or another spreadsheet copies them (CR LF line ends).
    f.scripted.ui.setClipboardText(QStringLiteral("001\t光企\t=H5*2\r\n860\t\t45°\r\n"));
    f.select("H5");
    f.e().paste();
    EXPECT_EQ(f.sheet->range("H5").value(), QVariant(1.0)); // typed: "001" is the number 1
    EXPECT_EQ(f.sheet->range("I5").text(), "光企");
    EXPECT_EQ(f.sheet->range("J5").formula(), "=H5*2");
    EXPECT_EQ(f.sheet->range("J5").value(), QVariant(2.0));
    EXPECT_EQ(f.sheet->range("H6").value(), QVariant(860.0));
    EXPECT_TRUE(!f.sheet->range("I6").value().isValid());
    EXPECT_EQ(f.sheet->range("J6").text(), "45°");
    EXPECT_EQ(fx::excel::Range(f.sheet, f.sheet->selectionAreas()).address(false, false), "H5:J6");
    f.e().undo();
    for (const char *cell : {"H5", "I5", "J5", "H6", "J6"})
        EXPECT_TRUE(!f.sheet->range(cell).value().isValid()) << cell;
}

TEST(Editing, SortOrdersLengthsAsNumbersAndKeepsRowsTogether)
{
    app();
    Fixture f;
    f.sheet->range("A4").setValue(QStringLiteral("1500"));
    f.sheet->range("A5").setValue(QStringLiteral("95"));
    f.select("A1:B5");
    f.e().sort(1, false, false);
    QStringList lengths, names;
    for (int r = 1; r <= 5; ++r) {
        lengths << f.sheet->cells(r, 1).text();
        names << f.sheet->cells(r, 2).text();
    }
    EXPECT_EQ(lengths, (QStringList{"95", "710", "860", "1010", "1500"}));
    EXPECT_EQ(names.mid(1, 3), (QStringList{"下方", "光企", "上方"}));
}

TEST(Editing, CutMovesTheCellsAndCopyAdjustsFormulas)
{
    app();
    Fixture f;
    f.select("C1");
    f.e().copy();
    f.select("C3");
    f.e().paste();
    EXPECT_EQ(f.sheet->range("C3").formula(), "=A3*2");
    EXPECT_EQ(f.sheet->range("C3").value(), QVariant(1720.0));
    f.select("A1:B1");
    f.e().cut();
    f.select("A7");
    f.e().paste();
    EXPECT_TRUE(!f.sheet->range("A1").value().isValid());
    EXPECT_EQ(f.sheet->range("A7").value(), QVariant(1010.0));
    EXPECT_EQ(f.sheet->range("B7").text(), "上方");
    // References to cut cells follow them, on this sheet and on others; moved
    // formulas keep pointing where they pointed, with the sheet's name when
    // they went to another sheet.
    f.select("A2:A3");
    f.e().cut();
    f.select("G10");
    f.e().paste();
    EXPECT_EQ(f.book->sheet(2)->range("A1").formula(), "=Sheet1!G10+1");
    EXPECT_EQ(f.sheet->range("C3").formula(), "=G11*2");
    f.select("C3");
    f.e().cut();
    f.book->sheet(2)->activate();
    f.select("D4");
    f.e().paste();
    EXPECT_EQ(f.book->sheet(2)->range("D4").formula(), "=Sheet1!G11*2");
    EXPECT_EQ(f.book->sheet(2)->range("D4").value(), QVariant(1720.0));
    f.book->sheet(1)->activate();
    // A cut is pasted once: then the clipboard is empty.
    f.select("A9");
    EXPECT_THROW(f.e().paste(), CommandError);
    EXPECT_TRUE(!f.sheet->range("A9").value().isValid());
}

TEST(Editing, RefusalsAreClearAndLeaveNoStep)
{
    app();
    Fixture f;
    struct Case {
        const char *name;
        std::function<void()> edit;
    } cases[] = {
        {"bad sheet name", [&] { f.e().renameSheet("a/b"); }},
        {"sheet name taken", [&] { f.e().renameSheet("Sheet2"); }},
        {"width out of range", [&] { f.e().setColumnWidth(300); }},
        {"copy of two areas", [&] { f.select("A1,C3"); f.e().copy(); }},
        {"sort column outside", [&] { f.select("A1:B3"); f.e().sort(5, false, false); }},
        {"move beyond the sheets", [&] { f.e().moveSheet(9); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.edit(), CommandError);
        EXPECT_FALSE(f.e().history().canUndo());
    }
}

TEST(Editing, ASelectedPictureIsCopiedCutAndDeleted)
{
    app();
    Fixture f;
    fx::excel::Shape *shape = f.sheet->shapeList().first();
    shape->select();
    f.e().copy();
    f.select("G5");
    f.e().paste();
    ASSERT_EQ(f.sheet->shapeList().size(), 2);
    EXPECT_DOUBLE_EQ(f.sheet->shapeList().last()->top(), f.sheet->range("G5").top());
    EXPECT_DOUBLE_EQ(f.sheet->shapeList().last()->left(), f.sheet->range("G5").left());
    f.sheet->shapeList().last()->select();
    f.e().clearContents(); // Delete
    EXPECT_EQ(f.sheet->shapeList().size(), 1);
    f.sheet->shapeList().first()->select();
    f.e().cut();
    EXPECT_TRUE(f.sheet->shapeList().isEmpty());
    f.select("B9");
    f.e().paste();
    ASSERT_EQ(f.sheet->shapeList().size(), 1);
    EXPECT_DOUBLE_EQ(f.sheet->shapeList().first()->top(), f.sheet->range("B9").top());
    // Paste, cut, delete and paste again are four steps back to the start.
    for (int i = 0; i < 4; ++i)
        f.e().undo();
    ASSERT_EQ(f.sheet->shapeList().size(), 1);
    EXPECT_DOUBLE_EQ(f.sheet->shapeList().first()->top(), f.sheet->range("A2").top() + 2);
}

TEST(Editing, FillCopiesTheFirstRowOrColumnOrTheOneBeforeASingleOne)
{
    app();
    Fixture f;
    auto at = [&](const char *a) { return f.sheet->range(QString::fromUtf8(a)).formula(); };
    f.select("C1:C3");   // several rows: the first is copied down, its formula adjusted
    f.e().fillDown();
    f.select("B4");      // one row: the row above is copied into it
    f.e().fillDown();
    f.select("C2:D2");   // several columns: the first is copied right
    f.e().fillRight();
    f.select("H1");      // one column: the column to its left (G1, empty) is copied
    f.e().fillRight();
    const struct { const char *cell, *formula; } expected[] = {
        {"C2", "=A2*2"}, {"C3", "=A3*2"}, {"B4", "光企"}, {"D2", "=B2*2"}, {"B3", "光企"}, {"H1", ""}, {"A1", "1010"}};
    for (const auto &c : expected)
        EXPECT_EQ(at(c.cell), QString::fromUtf8(c.formula)) << c.cell;
}

// A fill through merged cells would split or overlap them: refused with
// the spreadsheet's message, the sheet and the undo list as they were (the
// differential test's seed 2936673761, case 19: A11:B12 filled down over
// B11:B12 merged). A merge that fits whole is filled as a paste: the first
// row's pasted into each filled row, one wholly filled over giving way, one
// beside the filled cells staying.
TEST(Editing, AFillThroughMergedCellsIsRefused)
{
    app();
    const struct {
        const char *name, *merge, *selected;
        bool down;
        QStringList after; // the merges then (E1:F1 is the fixture's); empty: refused
    } cases[] = {
        {"a merge from the first row into the filled ones", "B11:B12", "A11:B12", true, {}},
        {"a merge reaching past the filled cells", "B12:B13", "A11:B12", true, {}},
        {"the first row's merge reaching past its columns", "B11:C11", "A11:B13", true, {}},
        {"one row filled from a merged row above", "A10:B10", "A11", true, {}},
        {"filled right into part of a merge", "B11:C11", "A11:B12", false, {}},
        {"one column filled from part of a merge", "B11:C11", "D11", false, {}},
        {"the first row's merge", "B11:C11", "A11:C13", true, {"B11:C11", "B12:C12", "B13:C13", "E1:F1"}},
        {"a merge filled over whole", "B12:C13", "A11:C13", true, {"E1:F1"}},
        {"a merge beside the filled cells", "D11:D12", "A11:C13", true, {"D11:D12", "E1:F1"}},
        {"the first column's merge filled right", "A11:A12", "A11:C12", false, {"A11:A12", "B11:B12", "C11:C12", "E1:F1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.sheet->range("A10").setValue(QStringLiteral("上"));
        f.sheet->range("A11").setValue(QStringLiteral("框"));
        f.sheet->range("B11").setValue(QStringLiteral("扇"));
        f.sheet->range(QString::fromUtf8(c.merge)).merge();
        f.e().history().clear();
        const QString before = fingerprint(f.book);
        f.select(c.selected);
        if (c.after.isEmpty()) {
            try {
                c.down ? f.e().fillDown() : f.e().fillRight();
                ADD_FAILURE() << "filled";
            } catch (const CommandError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("若要执行此操作，所有合并单元格需大小相同。"));
            }
            EXPECT_EQ(fingerprint(f.book), before);
            EXPECT_EQ(f.e().history().undoDepth(), 0);
            continue;
        }
        c.down ? f.e().fillDown() : f.e().fillRight();
        QStringList merges;
        for (const fx::excel::Area &m : f.sheet->merges())
            merges << fx::excel::Range(f.sheet, m).address(false, false);
        merges.sort();
        EXPECT_EQ(merges, c.after);
        EXPECT_EQ(f.sheet->range(c.down ? "A13" : "C11").text(), QStringLiteral("框"));
        f.e().undo();
        EXPECT_EQ(fingerprint(f.book), before);
    }
}

// A page copied for a new window reads the first page's count ($I$2) until
// the user replaces it within the copy: with several cells selected, Find
// and Replace work within the selection (the first page keeps reading its
// own count); with one cell, over the sheet. The script's replace alike.
TEST(Editing, FindAndReplaceWorkWithinASelectionOfSeveralCells)
{
    app();
    Fixture f;
    f.sheet->range("I2").setValue(4);
    f.sheet->range("I12").setValue(6);
    for (int r = 2; r <= 4; ++r) {
        f.sheet->cells(r, 2).setValue(r * 100);
        f.sheet->cells(r, 4).setFormula(QStringLiteral("=B%1*$I$2").arg(r));
    }
    f.select("A2:D4");
    f.e().copy();
    f.select("A12");
    f.e().paste();
    f.select("A12:D14");
    EXPECT_TRUE(f.e().searchesSelection());
    // Find goes round within the selection and keeps it.
    f.sheet->setSelection(f.sheet->selectionAreas(), 14, 4);
    EXPECT_TRUE(f.e().find(QStringLiteral("$I$2"), false, false, false));
    EXPECT_EQ(f.sheet->activeRow(), 12);
    EXPECT_EQ(f.sheet->selectionAreas().first().bottom, 14);
    EXPECT_FALSE(f.e().find(QStringLiteral("上方"), true, false, false)); // only outside it
    EXPECT_EQ(f.e().replaceAll(QStringLiteral("$I$2"), QStringLiteral("$I$12"), false, false, false), 3);
    for (int r = 2; r <= 4; ++r) {
        EXPECT_EQ(f.sheet->cells(r, 4).formula(), QStringLiteral("=B%1*$I$2").arg(r));
        EXPECT_EQ(f.sheet->cells(r + 10, 4).formula(), QStringLiteral("=B%1*$I$12").arg(r + 10));
        EXPECT_EQ(f.sheet->cells(r + 10, 4).value().toDouble(), r * 600);
    }
    // Even "in the workbook": the selection holds.
    EXPECT_EQ(f.e().replaceAll(QStringLiteral("$I$12"), QStringLiteral("$I$2"), true, false, false), 3);
    f.e().undo();
    // One cell selected: the whole sheet.
    f.select("A1");
    EXPECT_FALSE(f.e().searchesSelection());
    EXPECT_EQ(f.e().replaceAll(QStringLiteral("$I$"), QStringLiteral("$J$"), false, false, false), 6);

    // The script's replace: within the selected cells.
    const QString dir = fx::shelltest::scratchFolder(QStringLiteral(FX_TEST_TMP "/editing-replace"));
    const auto run = fx::shelltest::runShellScript(dir + "/replace.txt",
                                                   "new\nset D2 =B2*$I$2\nset D12 =B12*$I$2\nselect A12:D14\nreplace $I$2 $I$12\n"
                                                   "select A1\nreplace $I$ $J$\n");
    ASSERT_EQ(run.status, 0) << run.lines.join('\n').toStdString();
    EXPECT_EQ(run.lines.filter(QStringLiteral("replaced")), (QStringList{"replaced 1", "replaced 2"}));
}

// A merged cell goes where its first cell goes, as LibreOffice copies and
// cuts it: copied or cut with its first cell it lands whole, reaching past
// the pasted cells; one whose first cell stays keeps its place when the
// rest of it is cut or pasted over.
TEST(Editing, AMergedCellGoesWhereItsFirstCellGoes)
{
    app();
    Fixture f; // E1:F1 merged, "标题"
    auto merges = [&] {
        QStringList out;
        for (const fx::excel::Area &m : f.sheet->merges())
            out << fx::excel::Range(f.sheet, m).address(false, false);
        out.sort();
        return out;
    };
    f.select("E1");
    f.e().copy();
    f.select("H5");
    f.e().paste();
    EXPECT_EQ(merges(), (QStringList{"E1:F1", "H5:I5"}));
    f.select("F1:G1"); // the rest of E1:F1
    f.e().cut();
    f.select("A10");
    f.e().paste();
    EXPECT_EQ(merges(), (QStringList{"E1:F1", "H5:I5"}));
    f.select("C3:C5"); // pasted over I5, the rest of H5:I5
    f.e().copy();
    f.select("I3");
    f.e().paste();
    EXPECT_EQ(merges(), (QStringList{"E1:F1", "H5:I5"}));
    f.select("E1:E2"); // its first cell cut: it goes with it
    f.e().cut();
    f.select("A20");
    f.e().paste();
    EXPECT_EQ(merges(), (QStringList{"A20:B20", "H5:I5"}));
    EXPECT_EQ(f.sheet->range("A20").text(), QStringLiteral("标题"));
}
