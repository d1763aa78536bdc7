/*
 * Exercises structural edits and cell operations on the spreadsheet object model: deleting and
 * inserting rows or cells and the formula rewriting that follows, sorting, precedents, copy and
 * paste special, find and replace, clearing and the current region. Each test starts from the Ops
 * fixture, which builds an Application under a scripted UI, adds a workbook and keeps its first
 * sheet. The column helper reads shown texts, so a column's results compare as one list. Checks
 * look at both rewritten formula text and recalculated values.
 */
#include "platform/excel/excel.h"

#include "common/vb.h"
#include "platform/ui/scripted_ui.h"

#include <gtest/gtest.h>

using namespace fx::excel;

namespace {

// scripted is declared before app, so it is constructed before the application and destroyed after
// it.
struct Ops : ::testing::Test {
    fx::ScopedScriptedUi scripted;
    Application app;
    Workbook *book = nullptr;
    Worksheet *ws = nullptr;
    void SetUp() override
    {
        book = app.workbooks()->add();
        ws = book->sheet(1);
    }
    // Returns the shown text of column col for rows from through to inclusive, with "" for an
    // empty cell.
    QStringList column(int col, int from, int to)
    {
        QStringList out;
        for (int r = from; r <= to; ++r)
            out << ws->cells(r, col).text();
        return out;
    }
};

} // namespace

TEST_F(Ops, DeletingRowsAdjustsFormulasAsTheSpreadsheetDoes)
{
    for (int r = 1; r <= 6; ++r)
        ws->cells(r, 1).setValue(r * 10);
    ws->range("C1").setFormula("=A5");
    ws->range("C2").setFormula("=SUM(A1:A6)");
    ws->range("C3").setFormula("=A3");
    ws->range("C4").setFormula("=$A$6*2");
    book->sheet(2)->range("A1").setFormula("=Sheet1!A6");
    // Rows 2 and 3 go, so every row from 4 on moves up two. A5 becomes A3, the absolute $A$6 moves
    // too, and Sheet2's reference follows, now reading the old A6 value 60 from A4. C2 and C3 go
    // with their rows, and A2 now holds the old A4, 40.
    ws->range("A2:A3").entireRow().deleteCells();
    // C1..C4 moved to rows... rows 2 and 3 went: C1 stays, C4 -> C2.
    EXPECT_EQ(ws->range("C1").formula(), "=A3");
    EXPECT_EQ(ws->range("C2").formula(), "=$A$4*2");
    EXPECT_EQ(book->sheet(2)->range("A1").formula(), "=Sheet1!A4");
    EXPECT_EQ(book->sheet(2)->range("A1").value().toDouble(), 60);
    EXPECT_EQ(ws->range("A1").value().toDouble(), 10);
    EXPECT_EQ(ws->range("A2").value().toDouble(), 40);
}

TEST_F(Ops, DeletedReferencesBecomeRefErrorsAndRangesShrink)
{
    for (int r = 1; r <= 6; ++r)
        ws->cells(r, 1).setValue(r);
    ws->range("D1").setFormula("=SUM(A1:A6)");
    ws->range("D2").setFormula("=A3*2");
    // Only cells A3:A4 go, not whole rows. A5 and A6 move up to A3 and A4, so SUM(A1:A6) shrinks
    // by two and adds 1, 2, 5 and 6 to give 14.
    ws->range("A3:A4").deleteCells(xlShiftUp);
    EXPECT_EQ(ws->range("D1").formula(), "=SUM(A1:A4)");
    EXPECT_EQ(ws->range("D1").value().toDouble(), 1 + 2 + 5 + 6);
    // A3 itself was deleted, so the reference to it turns into #REF! and the cell's value is the
    // #REF error.
    EXPECT_EQ(ws->range("D2").formula(), "=#REF!*2");
    EXPECT_EQ(errorCode(ws->range("D2").value()), xlErrRef);
    // A reference across columns the shift does not cover stays as it is.
    ws->range("F1").setFormula("=SUM(A5:B6)");
    ws->range("A1:A2").deleteCells(xlShiftUp);
    EXPECT_EQ(ws->range("F1").formula(), "=SUM(A5:B6)");
}

TEST_F(Ops, DeletingTwoCellsOfARowShiftsOnlyThoseColumns)
{
    // The bar front-end deletes row i of a two-column selection only.
    ws->range("A1:B1").setValue(QVariantList{QVariantList{1200, 2}});
    ws->range("A2:B2").setValue(QVariantList{QVariantList{1200, 3}});
    ws->range("A3:B3").setValue(QVariantList{QVariantList{800, 1}});
    ws->range("C3").setValue("keep");
    // Only A2:B2 go. A3:B3 (800, 1) moves up to row 2, and row 3 of A and B is left empty, while
    // C3 beside it keeps its place.
    ws->range("A2:B2").deleteCells(xlShiftUp);
    EXPECT_EQ(column(1, 1, 3), QStringList({"1200", "800", ""}));
    EXPECT_EQ(ws->range("C3").text(), "keep");
    // Shifting left pulls the empty C1 into A1, so A1 ends blank.
    ws->range("A1:B1").deleteCells(xlShiftToLeft);
    EXPECT_EQ(ws->range("A1").text(), "");
}

TEST_F(Ops, InsertingRowsMovesCellsAndWidensRanges)
{
    for (int r = 1; r <= 4; ++r)
        ws->cells(r, 1).setValue(r);
    ws->range("B1").setFormula("=SUM(A1:A4)");
    ws->range("B2").setFormula("=A1");
    ws->range("A1").interior().setColorIndex(6);
    // Two rows go in above row 2, so A2's 2 lands in A4. SUM(A1:A4) spans the insertion and widens
    // to A1:A6. B2 moves to B4, but its reference to A1 lies above the insertion and stays.
    ws->range("2:3").insert();
    EXPECT_EQ(ws->range("A4").value().toDouble(), 2);
    EXPECT_EQ(ws->range("B1").formula(), "=SUM(A1:A6)");
    EXPECT_EQ(ws->range("B4").formula(), "=A1");
    // Inserting one cell at A1 shifts column A alone down by one. B1's sum becomes A2:A7, and A1's
    // colour index 6 travels to A2.
    ws->range("A1").insert(xlShiftDown);
    EXPECT_EQ(ws->range("B1").formula(), "=SUM(A2:A7)");
    EXPECT_EQ(ws->range("A2").interior().colorIndex().toInt(), 6);
}

TEST_F(Ops, RangesToTheLastRowOrColumnKeepTheirEndThereAndFromTheFirstStayWhole)
{
    // Each formula in H20 (a row and a column past the edits), the edit, the formula after it.
    const struct {
        const char *formula, *edit;
        bool insert;
        const char *after;
    } cases[] = {
        {"=SUM(B2:B1048576)", "1:1", true, "=SUM(B3:B1048576)"},
        {"=SUM(B2:B1048576)", "4:5", true, "=SUM(B2:B1048576)"},
        {"=SUM(B2:B1048576)", "3:3", false, "=SUM(B2:B1048576)"},
        {"=SUM(B2:B1048576)", "1:1", false, "=SUM(B1:B1048576)"},
        {"=SUM(B5:B1048576)", "2:3", false, "=SUM(B3:B1048576)"},
        {"=SUM($A$1:$A$1048576)", "1:2", true, "=SUM($A$1:$A$1048576)"},
        {"=SUM($A$1:$A$1048576)", "3:3", false, "=SUM($A$1:$A$1048576)"},
        {"=SUM(B1048576:B2)", "1:1", true, "=SUM(B3:B1048576)"},
        {"=SUM(B2:XFD2)", "A:A", true, "=SUM(C2:XFD2)"},
        {"=SUM(B2:XFD2)", "C:C", false, "=SUM(B2:XFD2)"},
        {"=SUM(A2:XFD2)", "A:B", true, "=SUM(A2:XFD2)"},
        // Other ranges move and shrink as before; the last row itself is no range.
        {"=SUM(B2:B1048575)", "3:3", false, "=SUM(B2:B1048574)"},
        {"=B1048576", "3:3", false, "=B1048575"},
        {"=SUM(B2:B9)", "1:1", true, "=SUM(B3:B10)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.formula) + " " + c.edit);
        // Each case gets its own workbook, so an edit never shifts the next case's formula; it is
        // closed unsaved.
        Workbook *b = app.workbooks()->add();
        Worksheet *s = b->sheet(1);
        s->range("H20").setFormula(QString::fromLatin1(c.formula));
        Range band = s->range(QString::fromLatin1(c.edit));
        // A row edit such as "4:5" starts with a digit, and a column edit such as "A:B" with a
        // letter.
        const bool rows = QString::fromLatin1(c.edit).front().isDigit();
        if (c.insert)
            band.insert();
        else
            band.deleteCells();
        // The formula cell moves with the edit, so it is read where it went. Deleting "2:3" gives
        // dr = -2 and reads H18; inserting "A:A" gives dc = 1 and reads I20.
        const int dr = rows ? (c.insert ? band.rowsCount() : -band.rowsCount()) : 0;
        const int dc = rows ? 0 : (c.insert ? band.columnsCount() : -band.columnsCount());
        EXPECT_EQ(s->cells(20 + dr, 8 + dc).formula(), QString::fromLatin1(c.after));
        b->close(false);
    }
}

TEST_F(Ops, UnionsFollowMovedRowsAndArrayConstantsStayAsWritten)
{
    for (int r = 1; r <= 8; ++r)
        ws->cells(r, 2).setValue(r);
    ws->cells(1, 1).setValue(QStringLiteral("A1:A2"));
    ws->range("D1").setFormula("=SUM((B1:B3,B5:B7))");
    ws->range("E1").setFormula("=LARGE((B1:B3~B5:B7),2)");   // the union as another program writes it
    ws->range("F1").setFormula("=SUMPRODUCT(B5:B6,{1;2})");
    ws->range("G1").setFormula(R"(=SUM(COUNTIF(A1:A8,{"A1:A2","B3"})))");
    // Row 4 goes in, so both union areas below it and SUMPRODUCT's B5:B6 move down one, and A1:A8
    // widens to A1:A9. The array constant {1;2} and the quoted "A1:A2" are not references and stay
    // as written.
    ws->range("4:4").insert();
    EXPECT_EQ(ws->range("D1").formula(), "=SUM((B1:B3,B6:B8))");
    EXPECT_EQ(ws->range("E1").formula(), "=LARGE((B1:B3~B6:B8),2)");
    EXPECT_EQ(ws->range("F1").formula(), "=SUMPRODUCT(B6:B7,{1;2})");
    EXPECT_EQ(ws->range("G1").formula(), R"(=SUM(COUNTIF(A1:A9,{"A1:A2","B3"})))");
    // Deleting row 2 shrinks B1:B3 to B1:B2 and moves B6:B8 back to B5:B7. Column B now reads 1,
    // 3, blank, 4, 5, 6, 7, 8.
    ws->range("2:2").deleteCells();
    EXPECT_EQ(ws->range("D1").formula(), "=SUM((B1:B2,B5:B7))");
    // 1 + 3 and 5 + 6 + 7; the second largest of 1, 3, 5, 6, 7; 5 + 2 × 6.
    EXPECT_EQ(ws->range("D1").value().toDouble(), 22);
    EXPECT_EQ(ws->range("E1").value().toDouble(), 6);
    EXPECT_EQ(ws->range("F1").value().toDouble(), 17);
    // COUNTIF counts A1, whose text "A1:A2" equals the first constant; nothing equals "B3", so the
    // sum is 1.
    EXPECT_EQ(ws->range("G1").value().toDouble(), 1);
}

TEST_F(Ops, SortOrdersNumbersTextsBooleansErrorsThenBlanks)
{
    QVariantList in = {QString("b"), 3, true, errorValue(xlErrNA), QVariant(), 1, QString("A")};
    for (int i = 0; i < in.size(); ++i)
        ws->cells(i + 1, 1).setValue(in[i]);
    ws->cells(8, 1).setValue(2);
    // There is one key, A1 ascending; the Range() keys are empty, and xlNo makes A1 a data row
    // too. Numbers come first, then texts, TRUE, the #N/A error, and the blank last.
    ws->range("A1:A8").sort(ws->range("A1"), xlAscending, Range(), xlAscending, Range(), xlAscending, xlNo);
    EXPECT_EQ(column(1, 1, 8), QStringList({"1", "2", "3", "A", "b", "TRUE", "#N/A", ""}));
    ws->range("A1:A8").sort(ws->range("A1"), xlDescending, Range(), xlAscending, Range(), xlAscending, xlNo);
    EXPECT_EQ(column(1, 1, 8), QStringList({"#N/A", "TRUE", "b", "A", "3", "2", "1", ""}));
}

TEST_F(Ops, SortGuessesTheHeaderAndUsesPinyinForChinese)
{
    const QStringList names = {"名称", "张", "李", "王", "安"};
    for (int i = 0; i < names.size(); ++i) {
        ws->cells(i + 1, 1).setValue(names[i]);
        ws->cells(i + 1, 2).setValue(i == 0 ? QVariant(QString("数量")) : QVariant(i));
    }
    ws->range("A1:B1").font().setBold(true);
    // Row 1 is bold and holds text over a numeric column; with xlGuess it stays on top as a
    // header. xlPinYin orders names by reading: 安 an, 李 li, 王 wang, 张 zhang.
    ws->range("A1:B5").sort(ws->range("A1"), xlAscending, Range(), xlAscending, Range(), xlAscending, xlGuess, 1,
                            false, xlTopToBottom, xlPinYin);
    EXPECT_EQ(column(1, 1, 5), QStringList({"名称", "安", "李", "王", "张"}));
    // Column B moves with its rows: 张 1, 李 2, 王 3, 安 4 give 4, 2, 3, 1.
    EXPECT_EQ(column(2, 1, 5), QStringList({"数量", "4", "2", "3", "1"}));
}

TEST_F(Ops, SortWithThreeKeysKeepsEqualRowsInOrder)
{
    const int rows[][3] = {{900, 600, 2}, {900, 500, 1}, {1200, 600, 5}, {900, 500, 7}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            ws->cells(r + 1, c + 1).setValue(rows[r][c]);
    ws->range("D1").setFormula("=C1*2");
    // The three 900 rows come before 1200, and among them 500 comes before 600; C then puts (900,
    // 500, 1) before (900, 500, 7), giving 1, 7, 2, 5. Row 1 holds only numbers and moved, so
    // xlGuess treated it as data.
    ws->range("A1:C4").sort(ws->range("A1"), xlAscending, ws->range("B1"), xlAscending, ws->range("C1"),
                            xlAscending, xlGuess);
    EXPECT_EQ(column(3, 1, 4), QStringList({"1", "7", "2", "5"}));
    EXPECT_EQ(ws->range("D1").formula(), "=C1*2"); // outside the sorted block
}

// A sort through merged cells would take their text out of the merge, which
// stays: refused before anything moves ("若要执行此操作，所有合并单元格需大小
// 相同。"), as spreadsheet programs refuse it; a merge outside the sorted
// lines (a heading, the header row) is no matter, and merges alike in every
// line stay over the same cells of whatever line comes there.
TEST_F(Ops, ASortThroughMergedCellsIsRefused)
{
    const struct {
        const char *name;
        QStringList merges;
        int header;
        bool refused;
    } cases[] = {
        {"one line's merge", {"B3:C3"}, xlNo, true},
        {"a merge over two lines", {"B3:B4"}, xlNo, true},
        {"a merge across the block's edge", {"D3:E3"}, xlNo, true},
        {"the first line merged, no header", {"B2:C2"}, xlNo, true},
        {"the header merged", {"B2:C2"}, xlYes, false},
        {"a heading above", {"A1:D1"}, xlNo, false},
        {"every line alike", {"B2:C2", "B3:C3", "B4:C4", "B5:C5", "B6:C6"}, xlNo, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook *b = app.workbooks()->add();
        Worksheet *s = b->sheet(1);
        // (r * 7 + col * 3) % 10 gives column A the values 7, 4, 1, 8, 5 for rows 2 to 6, and rows
        // 3 to 6 alone hold 4, 1, 8, 5. A sort by A2 therefore reorders rows with or without a
        // header.
        for (int r = 2; r <= 6; ++r)
            for (int col = 1; col <= 4; ++col)
                s->cells(r, col).setValue((r * 7 + col * 3) % 10);
        for (const QString &m : c.merges)
            s->merges().append(Range(s->range(m)).firstArea());
        // A refused sort must leave this snapshot equal, and an allowed one must change it while
        // keeping the merge count.
        const QVariant before = s->range("A2:D6").value();
        if (c.refused) {
            try {
                s->range("A2:D6").sort(s->range("A2"), xlAscending, Range(), xlAscending, Range(), xlAscending, c.header);
                ADD_FAILURE() << "sorted";
            } catch (const fx::VbError &e) {
                EXPECT_EQ(e.description(), QStringLiteral("若要执行此操作，所有合并单元格需大小相同。"));
            }
            EXPECT_EQ(s->range("A2:D6").value(), before);
        } else {
            s->range("A2:D6").sort(s->range("A2"), xlAscending, Range(), xlAscending, Range(), xlAscending, c.header);
            EXPECT_NE(s->range("A2:D6").value(), before);
            EXPECT_EQ(s->merges().size(), c.merges.size());
        }
        b->close(false);
    }
}

TEST_F(Ops, PrecedentsListTheCellsAFormulaDependsOn)
{
    ws->range("I2").setValue(3);
    ws->range("Q5").setFormula("=(2)*I2");
    EXPECT_EQ(ws->range("Q5").precedents().address(), "$I$2");
    ws->range("I36").setFormula("=I2");
    ws->range("Q40").setFormula("=S40*$I$36+SUM(A1:B2)");
    QString addr = ws->range("Q40").precedents().address();
    EXPECT_TRUE(addr.contains("$I$36"));
    EXPECT_TRUE(addr.contains("$A$1:$B$2"));
    EXPECT_TRUE(addr.contains("$I$2")); // through I36
    ws->range("Q6").setFormula("=2*3");
    // A formula with no cell reference has no precedents, and asking for them throws.
    EXPECT_THROW(ws->range("Q6").precedents(), fx::VbError);
    ws->range("Q7").setFormula("=Sheet2!A1*2");
    // A formula that refers only to another sheet throws as well.
    EXPECT_THROW(ws->range("Q7").precedents(), fx::VbError);
}

TEST_F(Ops, PasteSpecialValuesSkipsBlanks)
{
    ws->range("A1").setValue(1);
    ws->range("A3").setFormula("=A1+1");
    ws->range("A1").font().setBold(true);
    ws->range("C1:C3").setValue("old");
    ws->range("A1:A3").copy();
    // The copy leaves the application in cut-copy mode; once that mode is switched off below,
    // pasteSpecial throws.
    EXPECT_TRUE(app.cutCopyMode().toBool());
    // This pastes values only and skips blanks. A2 is empty, so C2 keeps "old"; A3's formula
    // arrives as its value 2, and A1's bold does not come along.
    ws->range("C1").pasteSpecial(xlPasteValues, xlPasteSpecialOperationNone, true);
    EXPECT_EQ(column(3, 1, 3), QStringList({"1", "old", "2"}));
    EXPECT_FALSE(ws->range("C3").hasFormula());
    EXPECT_FALSE(ws->range("C1").font().bold());
    ws->range("E1").pasteSpecial(xlPasteFormats);
    EXPECT_TRUE(ws->range("E1").font().bold());
    EXPECT_EQ(ws->range("E1").text(), "");
    // Copying A1:A3 to G2 moves A3's relative formula six columns over and one row down, so =A1+1
    // becomes =G2+1 in G4, and G2 holds the copied 1.
    ws->range("A1:A3").copy(ws->range("G2"));
    EXPECT_EQ(ws->range("G4").formula(), "=G2+1");
    EXPECT_EQ(ws->range("G4").value().toDouble(), 2);
    app.setCutCopyMode(false);
    EXPECT_THROW(ws->range("C1").pasteSpecial(xlPasteValues), fx::VbError);
    // The clipboard text has one CRLF-ended line per copied row, with the blank A2 as an empty
    // line.
    EXPECT_EQ(scripted.ui.clipboardText(), "1\r\n\r\n2\r\n");
}

TEST_F(Ops, FindAndReplace)
{
    ws->range("B2").setValue("铝材ABC");
    ws->range("D5").setValue("abc");
    ws->range("A9").setFormula("=D5&\"x\"");
    // A whole-cell value search skips B2, whose "ABC" is only part of its text, and finds D5.
    Range hit = ws->cells().find("abc", Range(), xlValues, xlWhole);
    ASSERT_FALSE(hit.isNull());
    EXPECT_EQ(hit.address(), "$D$5");
    // A part match over formula text finds B2 first, matching "ABC" to "abc" without regard to
    // case.
    Range part = ws->cells().find("abc", Range(), xlFormulas, xlPart);
    EXPECT_EQ(part.address(), "$B$2");
    EXPECT_EQ(ws->cells().findNext(part).address(), "$D$5");
    EXPECT_TRUE(ws->cells().find("zzz").isNull());
    // A whole-cell replace changes D5 alone, and its new "12" is stored as the number 12. A9's
    // =D5&"x" then recalculates to "12x".
    ws->cells().replace("abc", "12", xlWhole);
    EXPECT_EQ(ws->range("D5").value(), QVariant(12.0));
    EXPECT_EQ(ws->range("B2").value().toString(), "铝材ABC");
    EXPECT_EQ(ws->range("A9").value().toString(), "12x");
}

TEST_F(Ops, ClearAndCurrentRegion)
{
    ws->range("B2:C3").setValue(1);
    ws->range("D4").setValue(2);
    ws->range("B2").interior().setColorIndex(3);
    // The region takes in D4, which meets C3 only at a corner, giving B2:D4.
    EXPECT_EQ(ws->range("C3").currentRegion().address(), "$B$2:$D$4");
    // clearContents empties the values but keeps B2's fill colour 3; clear() below removes the
    // formatting as well.
    ws->range("B2:C3").clearContents();
    EXPECT_EQ(ws->range("B2").interior().colorIndex().toInt(), 3);
    EXPECT_FALSE(ws->range("B2").value().isValid());
    ws->range("B2").clear();
    EXPECT_EQ(ws->range("B2").interior().colorIndex().toInt(), xlNone);
}
