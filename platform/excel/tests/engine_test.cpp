/*
 * Exercises the spreadsheet engine through its object model: sheets, value conversion on write,
 * formula recalculation, addresses, formats, borders, input boxes, cycles, formula limits, array
 * constants, sheet renames and deletions, and a table of functions and operators. Each `Engine`
 * test starts from a fresh workbook made in `SetUp` and drives it with range writes, then reads
 * values, formula texts and formatted texts back. Refusals surface as `fx::VbError`, whose number
 * and description are checked. The scripted UI answers queued input boxes and records message
 * boxes in a transcript that the cycle tests filter. The last test builds an application by ProgID
 * outside the fixture.
 */
#include "platform/excel/excel.h"
#include "platform/excel/workbook_helpers.h"

#include "common/vb.h"
#include "platform/com/com.h"
#include "platform/ui/scripted_ui.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace fx::excel;

namespace {

// `scripted` is declared before `app`, so by C++ member order it is constructed before the
// application and destroyed after it.
struct Engine : ::testing::Test {
    fx::ScopedScriptedUi scripted;
    Application app;
    Workbook *book = nullptr;
    Worksheet *ws = nullptr;
    void SetUp() override
    {
        book = app.workbooks()->add();
        ws = book->sheet(1);
    }
};

} // namespace

// `addSheet` with no arguments inserts before the active sheet. With Sheet2 active at index 2, the
// new Sheet4 takes index 2 and becomes active. Asking for sheet 9 of 4 throws.
TEST_F(Engine, NewWorkbookHasThreeSheetsAndAddGoesBeforeTheActiveOne)
{
    ASSERT_EQ(book->sheetsCount(), 3);
    EXPECT_EQ(book->sheet(1)->name(), "Sheet1");
    EXPECT_EQ(book->sheet(3)->name(), "Sheet3");
    book->sheet(2)->activate();
    Worksheet *added = book->addSheet();
    EXPECT_EQ(added->name(), "Sheet4");
    EXPECT_EQ(added->index(), 2);
    EXPECT_EQ(app.activeSheet(), added);
    EXPECT_THROW(book->sheet(9), fx::VbError);
}

// Texts written to a cell convert as if typed. Leading zeros and surrounding spaces go, thousands
// separators are read, "50%" becomes 0.5, TRUE becomes a boolean, a leading apostrophe keeps the
// rest as text, and "#N/A" becomes an error value. Non-text values pass through, with ints stored
// as doubles.
TEST_F(Engine, AssignedTextsConvertAsTyped)
{
    struct Case { QVariant in; QVariant out; };
    const Case cases[] = {
        {QString("001"), 1.0}, {QString("900"), 900.0}, {QString(" 12 "), 12.0}, {QString("1,234"), 1234.0},
        {QString("50%"), 0.5}, {QString("abc"), QString("abc")}, {QString("TRUE"), true},
        {QString("'001"), QString("001")}, {QString("#N/A"), errorValue(xlErrNA)}, {42, 42.0}, {true, true},
    };
    for (const Case &c : cases) {
        ws->cells(1, 1).setValue(c.in);
        EXPECT_EQ(ws->cells(1, 1).value(), c.out) << c.in.toString().toStdString();
    }
    // With text format "@" on the cell, the same "001" stays text.
    ws->cells(2, 1).setNumberFormat("@");
    ws->cells(2, 1).setValue(QString("001"));
    EXPECT_EQ(ws->cells(2, 1).value(), QVariant(QString("001")));
}

TEST_F(Engine, FormulasRecalculateAfterWrites)
{
    ws->range("A1").setValue(3);
    ws->range("A2").setValue(4);
    // `setValue` with a leading "=" stores a formula: (3 + 4) * 2 = 14, and after A1 becomes 10,
    // (10 + 4) * 2 = 28.
    ws->range("A3").setValue("=SUM(A1:A2)*2");
    EXPECT_EQ(ws->range("A3").value().toDouble(), 14);
    EXPECT_EQ(ws->range("A3").formula(), "=SUM(A1:A2)*2");
    ws->range("A1").setValue(10);
    EXPECT_EQ(ws->range("A3").value().toDouble(), 28);
    ws->range("B1").setFormula("=A1/0");
    EXPECT_EQ(errorCode(ws->range("B1").value()), xlErrDiv0);
    EXPECT_EQ(ws->range("B1").text(), "#DIV/0!");
    book->sheet(2)->range("C3").setValue(5);
    ws->range("B2").setFormula("=Sheet2!C3&\"x\"");
    EXPECT_EQ(ws->range("B2").value().toString(), "5x");
    // One formula written to C1:C2 is moved per cell, so C2 holds `=A2*10` = 4 * 10 = 40.
    ws->range("C1:C2").setValue("=A1*10");
    EXPECT_EQ(ws->range("C2").formula(), "=A2*10");
    EXPECT_EQ(ws->range("C2").value().toDouble(), 40);
    // An unknown function is accepted and evaluates to #NAME?; it does not throw.
    ws->range("B3").setFormula("=nosuch(1)");
    EXPECT_EQ(errorCode(ws->range("B3").value()), xlErrName);
}

TEST_F(Engine, GeometryAndAddresses)
{
    Range r = ws->range("B2:D5");
    EXPECT_EQ(r.address(), "$B$2:$D$5");
    EXPECT_EQ(r.cells(1, 1).address(false, false), "B2");
    // `cells` may index past the range: row 6 of a range starting at row 2 is row 7.
    EXPECT_EQ(r.cells(6, 1).address(), "$B$7"); // beyond the edge
    EXPECT_EQ(r.offset(1, 1).resize(2, 2).address(), "$C$3:$D$4");
    EXPECT_EQ(r.entireRow().address(), "$2:$5");
    EXPECT_EQ(r.entireColumn().address(), "$B:$D");
    // Three columns by four rows gives 12 cells.
    EXPECT_EQ(r.count(), 12);
    Range multi = ws->range("A1:B2,D4");
    EXPECT_EQ(multi.areas().size(), 2);
    EXPECT_EQ(multi.address(), "$A$1:$B$2,$D$4");
    ws->range("A1:A5").setValue(1);
    // `end(xlUp)` from the sheet's last row stops at the last filled cell, row 5.
    EXPECT_EQ(ws->cells(kMaxRows, 1).end(xlUp).row(), 5);
    EXPECT_EQ(ws->cells(1, 1).end(xlDown).row(), 5);
    EXPECT_EQ(ws->range("A1").currentRegion().address(), "$A$1:$A$5");
}

TEST_F(Engine, FormatsAndTexts)
{
    Range r = ws->range("A1:C3");
    r.interior().setColorIndex(6);
    EXPECT_EQ(r.interior().colorIndex().toInt(), 6);
    EXPECT_EQ(ws->range("D1").interior().colorIndex().toInt(), xlNone);
    r.font().setBold(true);
    r.font().setColorIndex(3);
    EXPECT_TRUE(ws->range("B2").font().bold());
    EXPECT_EQ(ws->range("B2").font().colorIndex().toInt(), 3);
    ws->range("A1").setValue(1.23456);
    ws->range("A1").setNumberFormat("0.00");
    EXPECT_EQ(ws->range("A1").text(), "1.23");
    ws->range("A2").setValue(1234567.5);
    ws->range("A2").setNumberFormat("#,##0.0");
    EXPECT_EQ(ws->range("A2").text(), "1,234,567.5");
    ws->range("A3").setValue(0.125);
    ws->range("A3").setNumberFormat("0.0%");
    EXPECT_EQ(ws->range("A3").text(), "12.5%");
    EXPECT_EQ(ws->range("A3").numberFormatLocal(), "0.0%");
    // A cell with no format set reports the default format in its local form; setting that local
    // form maps back to "General".
    EXPECT_EQ(ws->range("A4").numberFormatLocal(), "G/通用格式");
    ws->range("A3").setNumberFormatLocal("G/通用格式");
    EXPECT_EQ(ws->range("A3").numberFormat(), "General");
    ws->range("B3").setValue(1.0 / 3);
    // General format shows 1/3 as 0.333333333.
    EXPECT_EQ(ws->range("B3").text(), "0.333333333");
    // Alerts are switched off before merging A1:C3, so only A1's value survives and A2 comes back
    // empty.
    app.setDisplayAlerts(false);
    r.setMergeCells(true);
    EXPECT_EQ(ws->range("A1").value().toDouble(), 1.23456);
    EXPECT_FALSE(ws->range("A2").value().isValid());
    EXPECT_TRUE(ws->range("B2").mergeCells());
    EXPECT_EQ(ws->range("C3").mergeArea().address(), "$A$1:$C$3");
    // A column width set through A1 applies to the whole column A, and a row height to the whole
    // row 1.
    ws->range("A1").setColumnWidth(20);
    ws->range("A1").setRowHeight(30);
    EXPECT_EQ(ws->range("A5").columnWidth(), 20);
    EXPECT_EQ(ws->range("F1").rowHeight(), 30);
}

TEST_F(Engine, GridBordersAndBadCells)
{
    Range r = ws->range("A1:C3");
    // Thin continuous lines are expected on the four edges and both inside directions, with
    // diagonals left unset. The selection is A1:C3 afterwards.
    fx::SetGridBorders(r);
    for (int i : {xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight, xlInsideVertical, xlInsideHorizontal}) {
        EXPECT_EQ(r.borders(i).lineStyle().toInt(), xlContinuous) << i;
        EXPECT_EQ(r.borders(i).weight().toInt(), xlThin) << i;
    }
    EXPECT_EQ(r.borders(xlDiagonalUp).lineStyle().toInt(), xlNone);
    EXPECT_EQ(app.selectionRange().address(), "$A$1:$C$3");
    ws->range("A1").setValue("  ");
    ws->range("A2").setValue("'12");
    ws->range("A3").setValue("abc");
    ws->range("B1").setFormula("=1/0");
    // Blank-only text counts as bad either way. With the second argument true, non-numeric text
    // ("abc") is bad while "'12" is not. Error values and an empty cell (Z9) are bad.
    EXPECT_TRUE(fx::IsBadCell(ws->range("A1"), false));
    EXPECT_TRUE(fx::IsBadCell(ws->range("A1"), true));
    EXPECT_FALSE(fx::IsBadCell(ws->range("A2"), true));
    EXPECT_TRUE(fx::IsBadCell(ws->range("A3"), true));
    EXPECT_FALSE(fx::IsBadCell(ws->range("A3"), false));
    EXPECT_TRUE(fx::IsBadCell(ws->range("B1"), false));
    EXPECT_TRUE(fx::IsBadCell(ws->range("Z9"), false));
}

TEST_F(Engine, InputBoxOfTypeEightGivesTheRange)
{
    // Queued answers are consumed in order: the first `inputBox` gets the address and returns a
    // Range, the second is cancelled and returns false.
    scripted.ui.answer("B2:C4");
    scripted.ui.answerCancel();
    QVariant v = app.inputBox("选择区域", "系统提示", "", 8);
    ASSERT_TRUE(v.canConvert<Range>());
    EXPECT_EQ(v.value<Range>().address(), "$B$2:$C$4");
    EXPECT_EQ(app.inputBox("选择区域", "系统提示", "", 8), QVariant(false));
    // A1:B2 is empty on a fresh sheet, so four blanks.
    EXPECT_EQ(app.worksheetFunction().countBlank(ws->range("A1:B2")), 4);
}

// A 20000-cell chain running down, one running up, and a two-cell cycle must evaluate without
// overflowing the stack. A20000 = 1 + 19999 = 20000, and after A1 becomes 5 it is 20004.
TEST_F(Engine, LongFormulaChainsAndCircularReferencesDoNotOverflow)
{
    ws->cells(1, 1).setValue(1);
    for (int r = 2; r <= 20000; ++r)
        ws->cells(r, 1).setFormula(QStringLiteral("=A%1+1").arg(r - 1));
    EXPECT_EQ(ws->cells(20000, 1).value().toDouble(), 20000);
    ws->cells(1, 1).setValue(5);
    EXPECT_EQ(ws->cells(20000, 1).value().toDouble(), 20004);
    // A chain that runs upwards.
    ws->cells(30000, 2).setValue(1);
    for (int r = 29999; r >= 20000; --r)
        ws->cells(r, 2).setFormula(QStringLiteral("=B%1*1").arg(r + 1));
    EXPECT_EQ(ws->cells(20000, 2).value().toDouble(), 1);
    ws->range("C1").setFormula("=C2+1");
    ws->range("C2").setFormula("=C1+1");
    // The C1/C2 cycle still gives a valid value instead of failing.
    EXPECT_TRUE(ws->range("C1").value().isValid());
}

TEST_F(Engine, ACycleOfTenThousandCellsReadsZeroAndIsReportedOnce)
{
    // A1 = A2+1, A2 = A3+1, ..., A10000 = A1+1: the last formula closes the cycle.
    const int n = 10000;
    // Cell r reads row r % n + 1, so A10000 reads A1 and closes the cycle.
    for (int r = 1; r <= n; ++r)
        ws->cells(r, 1).setFormula(QStringLiteral("=A%1+1").arg(r % n + 1));
    ws->range("B1").setFormula("=A5000+7");   // reads the cycle
    ws->range("B2").setFormula("=B1*2");
    scripted.ui.clearTranscript();
    // Cycle cells read 0, so B1 = 0 + 7 and B2 = 7 * 2 = 14.
    EXPECT_EQ(ws->range("B2").value().toDouble(), 14);
    for (int r : {1, 2, 5000, n})
        EXPECT_EQ(ws->cells(r, 1).value().toDouble(), 0) << r;
    const QStringList told = scripted.ui.transcript().filter("msgbox");
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    // Entered at A5000 from B1, so A4999's reference closes it.
    EXPECT_TRUE(told[0].contains("Sheet1!A4999 ")) << told[0].toStdString();

    // Told once: a recalculation after a write meets the same cycle again silently.
    ws->range("C1").setValue(1);
    EXPECT_EQ(ws->range("B1").value().toDouble(), 7);
    EXPECT_EQ(scripted.ui.transcript().filter("msgbox").size(), 1);

    // Breaking the cycle gives ordinary values again.
    ws->cells(n, 1).setValue(5);
    EXPECT_EQ(ws->cells(1, 1).value().toDouble(), 5 + n - 1);
    EXPECT_EQ(ws->range("B1").value().toDouble(), 5 + n - 5000 + 7);
}

// Each case runs in its own new workbook, closed without saving. `closes` names the cell whose
// reference closes the cycle when evaluation enters at A1. For example, A1 → B1 → C1 → B1 is
// closed by C1.
TEST_F(Engine, ShortCyclesAndSelfReferencesReadZero)
{
    struct Case { const char *cells[3]; const char *closes; };
    const Case cases[] = {
        {{"=A1+1", nullptr, nullptr}, "A1"},
        {{"=B1+1", "=A1+1", nullptr}, "B1"},
        {{"=SUM(A1:C1)", "=2", "=3"}, "A1"},
        {{"=B1*2", "=C1", "=B1"}, "C1"},
    };
    for (const Case &c : cases) {
        Workbook *b = app.workbooks()->add();
        Worksheet *s = b->sheet(1);
        // Stops at the first null entry, so cases may fill one, two or three cells.
        for (int i = 0; i < 3 && c.cells[i]; ++i)
            s->cells(1, i + 1).setFormula(c.cells[i]);
        scripted.ui.clearTranscript();
        EXPECT_EQ(s->range("A1").value().toDouble(), 0) << c.cells[0];
        const QStringList told = scripted.ui.transcript().filter("msgbox");
        ASSERT_EQ(told.size(), 1) << c.cells[0];
        EXPECT_TRUE(told[0].contains(QStringLiteral("Sheet1!%1 ").arg(c.closes))) << told[0].toStdString();
        b->close(false);
    }
}

// The formula is built inside out, so the outermost IF uses i = 29. Odd levels test A1 > 0 and
// even levels test A1 > -1. With A1 = 3 every test holds and the innermost 1 results. With A1 = -5
// the outermost test fails and gives -29.
TEST_F(Engine, NestedIfChainsEvaluateEachBranchOnce)
{
    // Thirty nested IFs: each level once, so this reads at once (it took 2^30 steps before).
    ws->range("A1").setValue(3);
    QString f = "1";
    for (int i = 0; i < 30; ++i)
        f = QStringLiteral("IF(A1>%1,%2,%3)").arg(i % 2 ? 0 : -1).arg(f).arg(-i);
    ws->range("B1").setFormula("=" + f);
    EXPECT_EQ(ws->range("B1").value().toDouble(), 1);
    ws->range("A1").setValue(-5);
    EXPECT_EQ(ws->range("B1").value().toDouble(), -29);
    // Omitted branches still give 0 and FALSE.
    ws->range("C1").setFormula("=IF(A1<0,)");
    ws->range("C2").setFormula("=IF(A1>0,1)");
    // With A1 = -5 the empty then-branch gives 0, and the false test without an else gives FALSE.
    EXPECT_EQ(ws->range("C1").value(), QVariant(0.0));
    EXPECT_EQ(ws->range("C2").value(), QVariant(false));
}

// Nesting depth counts parentheses and function calls together: 20 + 44 SUM = 64 is accepted,
// while 65 ABS is refused. Length counts the whole text: "=" + 8000 minuses + "1" passes. Even
// minus counts give 1 and odd counts give -1. Parentheses inside a string literal are not counted.
// A refusal is a 1004 error whose description names the cell and the case's reason text.
TEST_F(Engine, FormulasBeyondTheNestingAndLengthLimitsAreRefusedNamingTheCell)
{
    struct Case { QString formula; bool accepted; QVariant value; const char *why; };
    const Case cases[] = {
        {"=" + QString(10000, '(') + "1" + QString(10000, ')'), false, {}, "嵌套超过 64 层"},
        {"=" + QString(64, '(') + "1" + QString(64, ')'), true, 1.0, ""},
        {"=" + QString(65, '(') + "1" + QString(65, ')'), false, {}, "嵌套超过 64 层"},
        {"=" + QString(20, '(') + QStringLiteral("SUM(") .repeated(44) + "2" + QString(64, ')'), true, 2.0, ""},
        {"=" + QStringLiteral("ABS(").repeated(65) + "1" + QString(65, ')'), false, {}, "嵌套超过 64 层"},
        {"=" + QString(10000, '-') + "1", false, {}, "长度超过 8192"},
        {"=" + QString(8000, '-') + "1", true, 1.0, ""},
        {"=" + QString(7999, '-') + "1", true, -1.0, ""},
        {"=\"" + QString(100, '(') + "\"", true, QString(100, '('), ""},
    };
    for (const Case &c : cases) {
        Range cell = ws->range("D7");
        if (c.accepted) {
            EXPECT_NO_THROW(cell.setFormula(c.formula)) << c.formula.left(40).toStdString();
            EXPECT_EQ(cell.value(), c.value) << c.formula.left(40).toStdString();
            continue;
        }
        try {
            cell.setFormula(c.formula);
            ADD_FAILURE() << "accepted: " << c.formula.left(40).toStdString();
        } catch (const fx::VbError &e) {
            EXPECT_EQ(e.number(), 1004);
            EXPECT_TRUE(e.description().contains("Sheet1!D7")) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.why))) << e.description().toStdString();
        }
    }
}

// Accepted cases show that quoted text may hold separators, braces and doubled quotes, and that
// numbers may carry spaces, signs, exponents or a leading dot. Booleans ignore case and errors are
// allowed. Ragged rows, gaps, references, expressions, unclosed or empty braces, a trailing row
// separator, and a gap in a parenthesised list all throw.
TEST_F(Engine, ArrayConstantsAreReadAsWrittenOrRefused)
{
    // Rows of one length of numbers, texts, truth values and errors; nothing
    // else (references, formulas, gaps) is an array constant.
    const QList<QPair<QString, QVariant>> accepted = {
        {R"(={"a;b","c,d"})", QStringLiteral("a;b")},
        {R"(=INDEX({"x}",2},1,1))", QStringLiteral("x}")},
        {"=INDEX({ 1 , -2.5E1 ; +3 , .5 },1,2)", -25.0},
        {"=INDEX({1,2;3,4},2,2)", 4.0},
        {"=INDEX({TRUE,false},1,2)", false},
        {"=ISNA(INDEX({1,#N/A},1,2))", true},
        {R"(=INDEX({"say ""hi"""},1,1))", QStringLiteral("say \"hi\"")},
    };
    for (const auto &[formula, value] : accepted) {
        ws->range("A1").setFormula(formula);
        EXPECT_EQ(ws->range("A1").value(), value) << formula.toStdString();
    }
    for (const char *refused : {"={1,2;3}", "={1,,2}", "={A1,2}", "={1+1}", "={1", R"(={"a})", "={}", "={1;}", "=(A1,)"}) {
        EXPECT_THROW(ws->range("A2").setFormula(QString::fromUtf8(refused)), fx::VbError) << refused;
    }
}

// Renaming a sheet rewrites formulas that name it, and names with spaces are quoted. Renaming to
// "sheet1" is refused because names compare without case, and "/" is refused. The copy placed
// after sheet 3 becomes "Sheet1 (2)" at index 4 and reads the same book, so C1 = 7 * 2 + 1 = 15.
TEST_F(Engine, SheetsCopyRenameAndDeleteKeepFormulasRight)
{
    app.setDisplayAlerts(false);
    Worksheet *s2 = book->sheet(2);
    s2->range("A1").setValue(7);
    ws->range("B1").setFormula("=Sheet2!A1*2");
    s2->setName("数据");
    EXPECT_EQ(ws->range("B1").formula(), "=数据!A1*2");
    EXPECT_EQ(ws->range("B1").value().toDouble(), 14);
    book->sheet(3)->setName("门窗（一）");
    ws->range("B2").setFormula("='门窗（一）'!A1+1");
    EXPECT_EQ(ws->range("B2").value().toDouble(), 1);
    book->sheet(3)->setName("门窗 二");
    EXPECT_EQ(ws->range("B2").formula(), "='门窗 二'!A1+1");
    EXPECT_THROW(s2->setName("sheet1"), fx::VbError);
    EXPECT_THROW(s2->setName("a/b"), fx::VbError);
    ws->range("C1").setFormula("=B1+1");
    Worksheet *copy = ws->copy(nullptr, book->sheet(3));
    EXPECT_EQ(copy->name(), "Sheet1 (2)");
    EXPECT_EQ(copy->index(), 4);
    EXPECT_EQ(copy->range("C1").value().toDouble(), 15);
    EXPECT_EQ(app.activeSheet(), copy);
    // With no target, `copy` makes a new one-sheet workbook. The formula text is kept, but the
    // named sheet is absent there, so it evaluates to #REF!.
    Worksheet *elsewhere = ws->copy();
    EXPECT_NE(elsewhere->workbook(), book);
    EXPECT_EQ(elsewhere->workbook()->sheetsCount(), 1);
    EXPECT_EQ(elsewhere->range("B1").formula(), "=数据!A1*2"); // no such sheet there
    EXPECT_EQ(errorCode(elsewhere->range("B1").value()), xlErrRef);
    // Four sheets minus the deleted one leaves three. References to the deleted sheet become
    // #REF!, and C1, which reads B1, evaluates to #REF!.
    s2->deleteSheet();
    EXPECT_EQ(book->sheetsCount(), 3);
    EXPECT_EQ(ws->range("B1").formula(), "=#REF!*2");
    EXPECT_EQ(errorCode(ws->range("C1").value()), xlErrRef);
}

TEST_F(Engine, FunctionsAndOperatorsTable)
{
    // Nested QVariantLists fill the range row by row: A1:A5 = 2, 4, "x", empty, TRUE.
    ws->range("A1:A5").setValue(QVariantList{QVariantList{2}, QVariantList{4}, QVariantList{"x"}, QVariantList{QVariant()},
                                             QVariantList{true}});
    ws->range("B1:C3").setValue(QVariantList{QVariantList{"LC1", 1.2}, QVariantList{"LC2", 2.5}, QVariantList{"lc3", 3}});
    struct Case { const char *formula; QVariant expected; };
    // Every formula is evaluated in D10, so ROW()*10+COLUMN() = 104. Worked cases: -2^2 = 4
    // because negation binds before ^. MOD(-3,2) = 1 takes the divisor's sign. INT(-1.5) = -2
    // rounds down. COUNTA of A1:A5 = 4 skips only the empty cell. SUMIF with "LC*" ignores case,
    // giving 1.2 + 2.5 + 3 = 6.7. COUNTIF ">2" finds 2.5 and 3.
    const Case cases[] = {
        {"=1+2*3^2", 19.0},
        {"=-2^2", 4.0},
        {"=2^-1", 0.5},
        {"=10%+1", 1.1},
        {"=\"a\"&1.5&TRUE", QString("a1.5TRUE")},
        {"=1/3*3=1", true},
        {"=\"abc\"=\"ABC\"", true},
        {"=\"b\">\"a\"", true},
        {"=2<\"1\"", true},              // numbers sort before texts
        {"=SUM(A1:A5)", 6.0},             // texts and booleans in ranges are skipped
        {"=SUM(A1,\"3\",TRUE)", 6.0},     // but direct arguments convert
        {"=SUM(A1:A2)+A3", errorValue(xlErrValue)},
        {"=AVERAGE(A1:A2)", 3.0},
        {"=COUNT(A1:A5)", 2.0},
        {"=COUNTA(A1:A5)", 4.0},
        {"=COUNTBLANK(A1:A5)", 1.0},
        {"=MAX(A1:A2,7)", 7.0},
        {"=MIN(A1:A2)", 2.0},
        {"=ROUND(2.675,2)", 2.68},
        {"=ROUND(-2.5,0)", -3.0},
        {"=ROUNDUP(1.01,0)", 2.0},
        {"=ROUNDDOWN(-1.99,0)", -1.0},
        {"=INT(-1.5)", -2.0},
        {"=MOD(-3,2)", 1.0},
        {"=IF(A1>1,\"big\",\"small\")", QString("big")},
        {"=IF(A4,1,2)", 2.0},
        {"=IFERROR(1/0,\"none\")", QString("none")},
        {"=ISERROR(A3*1)", true},
        {"=ISNUMBER(A3)", false},
        {"=ISBLANK(A4)", true},
        {"=AND(A1>1,A2>3)", true},
        {"=OR(A1>5,FALSE)", false},
        {"=NOT(A5)", false},
        {"=LEN(\"门窗立面\")", 4.0},
        {"=LEFT(\"LC100\",2)&RIGHT(\"LC100\",3)", QString("LC100")},
        {"=MID(\"abcdef\",2,3)", QString("bcd")},
        {"=TRIM(\"  a   b \")", QString("a b")},
        {"=VALUE(\"1,200\")", 1200.0},
        {"=TEXT(0.256,\"0.0%\")", QString("25.6%")},
        {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", QString("a+b+c")},
        {"=FIND(\"b\",\"abc\")", 2.0},
        {"=VLOOKUP(\"lc2\",B1:C3,2,FALSE)", 2.5},
        {"=VLOOKUP(\"LC9\",B1:C3,2,FALSE)", errorValue(xlErrNA)},
        {"=MATCH(2.5,C1:C3,0)", 2.0},
        {"=INDEX(B1:C3,3,2)", 3.0},
        {"=COUNTIF(C1:C3,\">2\")", 2.0},
        {"=SUMIF(B1:B3,\"LC*\",C1:C3)", 6.7},
        {"=SUMPRODUCT(C1:C3,C1:C3)", 1.44 + 6.25 + 9},
        {"=SQRT(-1)", errorValue(xlErrNum)},
        {"=#N/A+1", errorValue(xlErrNA)},
        {"=NoSuchName+1", errorValue(xlErrName)},
        {"=ROW()*10+COLUMN()", 104.0},
        {"=PI()", M_PI},
        {"=CEILING(7,5)+FLOOR(7,5)", 15.0},
        {"=ABS(-3)&\"\"", QString("3")},
    };
    for (const Case &c : cases) {
        Range cell = ws->range("D10");
        cell.setFormula(QString::fromUtf8(c.formula));
        QVariant v = cell.value();
        // Double results are compared within 1e-9; anything else must match exactly, and a failure
        // prints the value and its error code.
        if (c.expected.typeId() == QMetaType::Double && v.typeId() == QMetaType::Double)
            EXPECT_NEAR(v.toDouble(), c.expected.toDouble(), 1e-9) << c.formula;
        else
            EXPECT_EQ(v, c.expected) << c.formula << " gave " << v.toString().toStdString() << " " << errorCode(v);
    }
}

// Outside the fixture: after `registerComClass`, creating "Excel.Application" yields an
// `Application` that is not visible and whose new workbook has three sheets.
TEST(ExcelClass, CreatedByProgIdAsANewHiddenApplication)
{
    fx::excel::registerComClass();
    auto obj = fx::com::createObject("Excel.Application");
    auto *app = qobject_cast<Application *>(obj.data());
    ASSERT_NE(app, nullptr);
    EXPECT_FALSE(app->visible());
    EXPECT_EQ(app->workbooks()->add()->sheetsCount(), 3);
}
