// The page format check: every error text with its marks (fill 39 on faulty
// cells, font 33 on faulty quantities), the switches, and gsErr over a scope.
#include "page_fixture.h"

#include "common/vb.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/workbook_tools.h"

#include <functional>

using namespace fx::excel;
using namespace fenwright::pages;
using namespace wbtest;

namespace {

// Switch k is on when the k-th character of on is "1", so "00100000000" turns on gs3 alone;
// characters past the end of the string leave their switches off.
fenwright::FormatChecks checksFrom(const QString &on)   // "11111111111" for gs1..gs11
{
    return fenwright::FormatChecks::from([&](int k) { return on.mid(k - 1, 1) == QLatin1String("1"); });
}

// Addresses of the cells of rows 1-68, columns A-T, that satisfy test.
QStringList cellsWhere(Worksheet &s, const std::function<bool(const Range &)> &test)
{
    // Rows 1 to 68 cover both 34-row pages of the list, with tops at rows 1 and 35. Addresses come
    // out row by row, left to right, so the expected lists below must be written in that order.
    QStringList out;
    for (int r = 1; r <= 68; ++r)
        for (int c = colA; c <= colT; ++c)
            if (test(s.cells(r, c)))
                out << s.cells(r, c).address(false, false);
    return out;
}

QStringList filled(Worksheet &s)
{
    // Colour index 39 is the fill the check puts on a faulty cell.
    return cellsWhere(s, [](const Range &r) { return r.interior().colorIndex() == QVariant(39); });
}
QStringList quantityFonts(Worksheet &s)
{
    // Colour index 33 is the font the check puts on a faulty quantity.
    return cellsWhere(s, [](const Range &r) { return r.font().colorIndex() == QVariant(33); });
}

void set(Worksheet &s, const QString &address, const QVariant &v)
{
    // An invalid QVariant (none in the cases) empties the cell. A string of spaces is still
    // written as text.
    if (v.isValid())
        s.range(address).setValue(v);
    else
        s.range(address).clearContents();
}

// Writes a complete profile row whose quantity formula reads the count cell I2, so the row raises
// no fault of its own.
void profileRow(Worksheet &s, int row)
{
    s.cells(row, colN).setValue(QStringLiteral("扇料"));
    s.cells(row, colO).setValue(QStringLiteral("KC-%1").arg(row));
    s.cells(row, colP).setValue(800);
    s.cells(row, colQ).setValue(QStringLiteral("=I2*2"));
    s.cells(row, colR).setValue(45);
}

// Fills every column of one hardware slot on the page at row 1, again with a quantity that reads
// I2.
void hardwareSlotRow(Worksheet &s, int slot)
{
    const HardwareSlot h = hardwareSlot(1, slot);
    s.cells(h.row, h.nameColumn).setValue(QStringLiteral("合页"));
    s.cells(h.row, h.codeColumn()).setValue(QStringLiteral("HY"));
    s.cells(h.row, h.unitColumn()).setValue(QStringLiteral("副"));
    s.cells(h.row, h.quantityColumn()).setValue(QStringLiteral("=I2*4"));
    s.cells(h.row, h.requirementColumn()).setValue(QStringLiteral("不锈钢"));
}

class FormatCheck : public ToolsTest {};

} // namespace

// Each case starts from two clean pages of window C1, applies its edit, then gives the expected
// error text and the cells expected to carry the fill and the font.
TEST_F(FormatCheck, EachTestItsTextAndMarks)
{
    const QVariant none;
    const QVariant na = errorValue(xlErrNA);
    struct Case {
        const char *name;
        QString switches;
        std::function<void(Worksheet &)> change;
        QString text;
        QStringList fills;
        QStringList fonts;
    };
    const QString all = QStringLiteral("11111111111");
    // Every error text for window C1 starts with this header; a blank window number gives
    // "窗号存在以下错误:" instead.
    const QString head = QStringLiteral("窗号C1存在以下错误:");
    const QList<Case> cases = {
        {"a good list", all, [](Worksheet &) {}, "", {}, {}},
        {"window number blank", all, [&](Worksheet &s) { set(s, "G2", none); set(s, "G36", none); },
         "窗号存在以下错误:窗号为空或存在错误", {"G2"}, {}},
        {"series blank on page two", all, [&](Worksheet &s) { set(s, "F35", "  "); },
         head + "系列为空或存在错误", {"F35"}, {}},
        {"series differs", all, [&](Worksheet &s) { set(s, "F35", "别的系列"); },
         head + "同一窗号下料单中前后系列不一致", {"F35"}, {}},
        {"count 2.5 against 2", all, [&](Worksheet &s) { set(s, "I36", 2.5); },
         head + "数量栏不为数值或非法数值,同一窗号下料单中前后数量不一致", {"I36"}, {}},
        {"count blank", "00100000000", [&](Worksheet &s) { set(s, "I36", none); },
         head + "数量为空或存在错误", {"I36"}, {}},
        {"colour differs, size blank: two groups", all,
         [&](Worksheet &s) { set(s, "J36", "黑色"); set(s, "L36", none); },
         head + "同一窗号下料单中前后颜色不一致;尺寸为空或存在错误", {"J36", "L36"}, {}},
        {"areas of the first page only", all,
         [&](Worksheet &s) { set(s, "S2", none); set(s, "T2", na); set(s, "S36", none); },
         head + "洞口面积为空或存在错误,铝框面积为空或存在错误", {"S2", "T2"}, {}},
        {"an area over another list's count cell (a page copied for a new window)", all,
         [&](Worksheet &s) { set(s, "S2", "=ROUND(1.5*1.8*$I$70,2)"); set(s, "T36", "=ROUND(1.48*1.78*I2,2)"); },
         head + "第2行的洞口面积未与本下料单的数量相关联(读的是I70)", {}, {"S2"}},
        {"a count in another row is not the count (I20 is not I2)", all,
         [&](Worksheet &s) { set(s, "I20", 3); set(s, "Q3", "=I20*2"); },
         head + "铝材栏中第1行中数量末与总数相关联", {}, {"Q3"}},
        {"absolute, own-page and first-page references are linked", all,
         [&](Worksheet &s) { set(s, "Q37", "=2*$I$2"); set(s, "J39", "=I36*3"); set(s, "Q38", "=2*I2+0"); }, "", {}, {}},
        {"numbers and formulas over constants are not formulas", all,
         [&](Worksheet &s) { set(s, "Q3", 8); set(s, "Q4", "=2*5"); },
         head + "铝材栏中第1行中数量不是公式,铝材栏中第2行中数量不是公式", {}, {"Q3", "Q4"}},
        {"a formula that refers to no cell is not linked", all, [&](Worksheet &s) { set(s, "Q38", "=SUM(2,3)"); },
         head + "铝材栏中第2行中数量末与总数相关联", {}, {"Q38"}},
        {"a text quantity", all, [&](Worksheet &s) { set(s, "J5", "abc"); },
         head + "玻璃栏中第1行中数量为非法数值,玻璃栏中第1行中数据不完整", {"H5", "I5", "J5", "K5"}, {"J5"}},
        {"length and quantity missing together", "00000000010",
         [&](Worksheet &s) { set(s, "P3", none); set(s, "Q3", none); set(s, "P4", none); },
         head + "铝材栏中第1行中数据不完整", {"N3", "O3", "P3", "Q3", "R3"}, {}},
        {"error values in every section", "00000100000",
         [&](Worksheet &s) { set(s, "O37", errorValue(xlErrDiv0)); set(s, "H39", na); set(s, "F58", na); },
         head + "铝材栏中第1行中存在非法数值,玻璃栏中第1行中存在非法数值,配件栏中第1行中存在非法数值",
         {"N37", "O37", "P37", "Q37", "R37", "H39", "I39", "J39", "K39", "B58", "C58", "D58", "E58", "F58"}, {}},
        {"row numbers: profile row 32, hardware slot 9", "00000000011",
         [&](Worksheet &s) {
             // Rows 3 to 34 are profile rows 1 to 32. Clearing R34 therefore makes the report name
             // row 34 − 2 = 32.
             for (int r = 3; r <= 34; ++r)
                 profileRow(s, r);
             set(s, "R34", none);
             for (int slot = 1; slot <= 9; ++slot)
                 hardwareSlotRow(s, slot);
             set(s, "J25", none);
         },
         head + "铝材栏中第32行中数据不完整,配件栏中第2行中数据不完整",
         {"H25", "I25", "J25", "K25", "L25", "N34", "O34", "P34", "Q34", "R34"}, {}},
        {"an empty hardware name ends the section", "00000000001",
         [&](Worksheet &s) {
             // Slot 3 is left without a name, and the expected text is empty, so nothing from slot
             // 4 on is checked.
             hardwareSlotRow(s, 1);
             hardwareSlotRow(s, 2);
             hardwareSlotRow(s, 4);
             set(s, "D28", none);
         },
         "", {}, {}},
        {"every switch off", "00000000000",
         [&](Worksheet &s) { set(s, "F35", none); set(s, "Q3", 8); set(s, "S2", none); set(s, "O37", na); }, "", {}, {}},
    };
    // A new book for each case keeps one case's marks and edits out of the next.
    for (const Case &c : cases) {
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        writePages(s, {page("C1"), page("C1")});
        c.change(s);
        // The list runs from row 1 to row 68, with its pages at rows 1 and 35.
        const CuttingList list{&s, QStringLiteral("C1"), 1, 68, {1, 35}, {1, 35}};
        const QString text = fenwright::CheckCuttingList(list, checksFrom(c.switches));
        EXPECT_EQ(text, c.text) << c.name;
        // Marks are compared after the text, so a case can pass on its text and still fail on a
        // missing or extra mark.
        EXPECT_EQ(filled(s), c.fills) << c.name;
        EXPECT_EQ(quantityFonts(s), c.fonts) << c.name;
        // Closing without saving discards the edits and marks.
        book->close(false);
    }
}

TEST_F(FormatCheck, FaultyListsOfAScopeGoToGsErr)
{
    // gsErr starts with a stale value so the test shows that each run replaces it rather than
    // adding to it.
    QString &gsErr = fenwright::state().errors.gsErr;
    gsErr = QStringLiteral("上一次");
    Workbook *book = newBook();
    Worksheet &s = *book->sheet(1);
    // Q3 = 8 puts a plain number over C1's quantity formula. Clearing S36 blanks the opening area
    // on C2's page at row 35, and C3 is left clean.
    writePages(s, {page("C1"), page("C2"), page("C3"), page("")});
    set(s, "Q3", 8);
    set(s, "S36", QVariant());
    // Scope 2 checks every list on the sheet. Faulty lists are joined with ".\r\n", and C3 does
    // not appear at all.
    fenwright::CheckCuttingLists(2, QString());
    // The page with a blank window number is checked and reported too.
    EXPECT_EQ(gsErr, QStringLiteral("窗号C1存在以下错误:铝材栏中第1行中数量不是公式.\r\n"
                                    "窗号C2存在以下错误:洞口面积为空或存在错误.\r\n"
                                    "窗号存在以下错误:窗号为空或存在错误"));

    // The switches are read from the settings file.
    setSetting("Option4", "gs7", "False");
    // Turning gs7 off drops C1's "数量不是公式" fault, so gs7 is the switch for that test.
    fenwright::CheckCuttingLists(2, QString());
    EXPECT_EQ(gsErr, QStringLiteral("窗号C2存在以下错误:洞口面积为空或存在错误.\r\n"
                                    "窗号存在以下错误:窗号为空或存在错误"));

    // Scope 3 on a page with a blank window number checks that page.
    s.cells(110, 2).select();
    // With pages at rows 1, 35, 69 and 103, row 110 falls on the fourth page, the one with a blank
    // window number.
    fenwright::CheckCuttingLists(3, QString());
    EXPECT_EQ(gsErr, QStringLiteral("窗号存在以下错误:窗号为空或存在错误"));

    // Scope 3 on the second list's page.
    s.cells(40, 2).select();
    // Row 40 lies on the page from row 35 to 68, which is C2's.
    fenwright::CheckCuttingLists(3, QString());
    EXPECT_EQ(gsErr, QStringLiteral("窗号C2存在以下错误:洞口面积为空或存在错误"));

    // A missing switch ends the job with a type mismatch.
    setSetting("Option4", "gs11", "");
    // An empty gs11 cannot be read as a switch, so the job stops with VB error 13. Reaching
    // ADD_FAILURE means no error was raised.
    try {
        fenwright::CheckCuttingLists(2, QString());
        ADD_FAILURE() << "no error";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 13);
    }
}
