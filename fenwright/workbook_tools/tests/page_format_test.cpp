// Page formatting: the whole-sheet look, column widths, and the per-page
// alignments and title-block fonts, only on sheets and pages that carry the marker.
#include "page_fixture.h"

#include "fenwright/workbook_tools/workbook_tools.h"

using namespace fx::excel;
using namespace fenwright::pages;
using namespace wbtest;

namespace {

class PageFormat : public ToolsTest {
protected:
    static QVariant align(Worksheet &s, int r, int c) { return s.cells(r, c).horizontalAlignment(); }
    static QString fontName(Worksheet &s, int r, int c) { return s.cells(r, c).font().name(); }
    // Whether the page at top got the per-page formats.
    static bool pageFormatted(Worksheet &s, int top)
    {
        // Page row 5 of column N and page row 33 of column A both get their look only from the
        // per-page formats, because the sheet-wide look centres every cell.
        return align(s, top + 4, colN) == QVariant(xlLeft) && fontName(s, top + 32, colA) == QStringLiteral("华文行楷");
    }
};

} // namespace

TEST_F(PageFormat, SheetAndPagesGetTheStandardLook)
{
    Workbook *book = newBook();
    Worksheet &s = *book->sheet(1);
    // Page C3 loses its marker so that it stands as the third page, at row 69, with no marker.
    Page gap = page("C3");
    gap.marker.clear();
    writePages(s, {page("C1"), page("C2", 0), gap, page("C4")});
    // These colours and bold cells are set beforehand so the checks below can show that the
    // sheet-wide look resets them.
    s.cells(5, colN).interior().setColorIndex(39);
    s.cells(5, colQ).font().setColorIndex(33);
    s.cells(7, colB).font().setBold(true);

    fenwright::FormatCuttingLists(2);

    EXPECT_DOUBLE_EQ(s.cells(7, 2).rowHeight(), 15.1);
    // Row 500 lies below every written page, so the height and centring reach past the used rows.
    EXPECT_DOUBLE_EQ(s.cells(500, 2).rowHeight(), 15.1);
    EXPECT_EQ(fontName(s, 7, colB), QStringLiteral("仿宋_GB2312"));
    EXPECT_DOUBLE_EQ(s.cells(7, colB).font().size(), 10);
    EXPECT_FALSE(s.cells(7, colB).font().bold());
    EXPECT_EQ(s.cells(5, colN).interior().colorIndex(), QVariant(int(xlColorIndexNone)));
    EXPECT_EQ(s.cells(5, colQ).font().colorIndex(), QVariant(int(xlColorIndexAutomatic)));
    // Widths are indexed from column A as 1, so column c reads widths[c - 1].
    const double widths[] = {3.2, 8, 10.37, 5, 5, 10, 3.2, 8, 10.37, 5, 5, 10, 3.2, 6.82, 6.82, 7.07, 5, 6.82};
    for (int c = colA; c <= colR; ++c)
        EXPECT_DOUBLE_EQ(s.cells(1, c).columnWidth(), widths[c - 1]) << c;
    EXPECT_EQ(align(s, 5, colA), QVariant(xlCenter));
    EXPECT_EQ(align(s, 500, colR), QVariant(xlCenter));

    // Pages 1 and 35 (whatever their count); the gap at 69 ends the loop.
    EXPECT_TRUE(pageFormatted(s, 1));
    EXPECT_TRUE(pageFormatted(s, 35));
    EXPECT_FALSE(pageFormatted(s, 69));
    EXPECT_FALSE(pageFormatted(s, 103));
    // This cell sits on the page at 103, which gets only the sheet-wide centring.
    EXPECT_EQ(align(s, 105, colN), QVariant(xlCenter));

    struct Cell { int row, column; QString font; double size; bool bold; };
    for (const Cell &c : {Cell{32, colA, "黑体", 12, false}, Cell{34, colL, "黑体", 12, false},
                         Cell{32, colG, "仿宋_GB2312", 10, false}, Cell{33, colG, "仿宋_GB2312", 10, false},
                         Cell{32, colC, "楷体_GB2312", 12, true}, Cell{33, colA, "华文行楷", 14, false}}) {
        // The pairs are page rows; adding 34 lands on the second page, so page row 32 is sheet row
        // 66.
        const Range r = s.cells(34 + c.row, c.column);
        EXPECT_EQ(r.font().name(), c.font) << c.row << "/" << c.column;
        EXPECT_DOUBLE_EQ(r.font().size(), c.size) << c.row << "/" << c.column;
        EXPECT_EQ(r.font().bold(), c.bold) << c.row << "/" << c.column;
    }
    // These cells are on the first page, whose sheet rows equal its page rows.
    for (const auto &[r, c] : QList<std::pair<int, int>>{{17, colA}, {21, colF}, {24, colB}, {31, colC}, {24, colF},
                                                          {31, colI}, {24, colL}, {34, colO}})
        EXPECT_EQ(align(s, r, c), QVariant(xlLeft)) << r << "/" << c;
    EXPECT_EQ(align(s, 24, colD), QVariant(xlCenter));
    // The last formatted cell stays selected.
    EXPECT_EQ(app.activeCell().row(), 35 + 32);
    EXPECT_EQ(app.activeCell().column(), int(colA));
}

TEST_F(PageFormat, MarkersDecideWhatIsFormatted)
{
    Workbook *a = newBook();
    Page padded = page("C1");
    // The first marker carries blanks on both sides and the page still gets formatted; the second
    // marker has a trailing blank and its page is left alone.
    padded.marker = QStringLiteral(" 门窗立面 ");
    Page trailing = page("C2");
    trailing.marker = QStringLiteral("门窗立面 ");
    writePages(*a->sheet(1), {padded, trailing});
    // A sheet whose A1 is empty keeps its formats.
    writePage(*a->sheet(2), 35, page("C3"));
    a->sheet(2)->cells(40, colN).interior().setColorIndex(39);
    Workbook *b = newBook();
    // With scope 0 this page in a second workbook is formatted too, and its sheet ends up active.
    writePages(*b->sheet(3), {page("C4")});

    fenwright::FormatCuttingLists(0);

    EXPECT_TRUE(pageFormatted(*a->sheet(1), 1));
    EXPECT_FALSE(pageFormatted(*a->sheet(1), 35));   // a later marker is compared untrimmed
    EXPECT_EQ(a->sheet(2)->cells(40, colN).interior().colorIndex(), QVariant(39));
    EXPECT_FALSE(pageFormatted(*a->sheet(2), 35));
    EXPECT_TRUE(pageFormatted(*b->sheet(3), 1));
    EXPECT_EQ(app.activeSheet(), b->sheet(3));
}

TEST_F(PageFormat, ScopeThreeIsRefused)
{
    Workbook *book = newBook();
    writePages(*book->sheet(1), {page("C1")});
    book->sheet(1)->cells(5, colN).interior().setColorIndex(39);
    // Scope 3 is answered with a message box, and the earlier interior colour shows that nothing
    // was formatted.
    fenwright::FormatCuttingLists(3);
    EXPECT_EQ(messages(), QStringList{QStringLiteral(
                              "msgbox 系统提示 | 表格格式功能不支持当前下料单选项,请确认是否正确选择后重试! -> OK")});
    EXPECT_EQ(book->sheet(1)->cells(5, colN).interior().colorIndex(), QVariant(39));
    EXPECT_FALSE(pageFormatted(*book->sheet(1), 1));
}
