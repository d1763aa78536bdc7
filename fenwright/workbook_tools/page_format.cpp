// Page formatting: the suite's standard look for every cutting-list sheet of
// a scope. Only formats change; fills and font colours (the marks of the
// format check) are reset.
#include "cutting_list_page.h"
#include "workbook_tools.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"

namespace fenwright {

using namespace fx::excel;
using namespace pages;

namespace {

const QString kSheetFont = QStringLiteral("仿宋_GB2312");
constexpr double kColumnWidths[] = {3.2, 8, 10.37, 5, 5, 10, 3.2, 8, 10.37, 5, 5, 10, 3.2, 6.82, 6.82, 7.07, 5, 6.82};

// Cells of the page with top row top, named by their first-page address.
Range pageRange(Worksheet &sheet, int top, int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    return Range(&sheet, Area{sheetRow(top, firstRow), firstColumn, sheetRow(top, lastRow), lastColumn});
}

void formatWholeSheet(Worksheet &sheet)
{
    const Range all = sheet.cells();
    all.select();
    all.setRowHeight(15.1);
    Font font = all.font();
    font.setName(kSheetFont);
    font.setSize(10);
    font.setBold(false);
    font.setColorIndex(0);
    all.interior().setColorIndex(xlNone);

    for (int c = colA; c <= colR; ++c)
        sheet.columns(c).setColumnWidth(kColumnWidths[c - colA]);

    const Range printed(&sheet, Area{1, colA, kMaxRows, colR});
    printed.select();
    sheet.cells(2, colR).activate();
    printed.setHorizontalAlignment(xlCenter);
    printed.setOrientation(0);
    printed.setIndentLevel(0);
    printed.setShrinkToFit(false);
}

void formatPage(Worksheet &sheet, int top)
{
    for (const Area &a : {Area{3, colN, 34, colO}, Area{17, colA, 21, colF}, Area{24, colB, 31, colC},
                          Area{24, colF, 31, colF}, Area{24, colH, 31, colI}, Area{24, colL, 31, colL}})
        pageRange(sheet, top, a.top, a.left, a.bottom, a.right).setHorizontalAlignment(xlLeft);

    Font title = pageRange(sheet, top, 32, colA, 34, colL).font();
    title.setName(QStringLiteral("黑体"));
    title.setSize(12);

    Font numbers = pageRange(sheet, top, 32, colG, 34, colG).font();
    numbers.setName(kSheetFont);
    numbers.setSize(10);

    Font project = pageRange(sheet, top, 32, colC, 32, colC).font();
    project.setBold(true);
    project.setName(QStringLiteral("楷体_GB2312"));
    project.setSize(12);

    const Range line = pageRange(sheet, top, 33, colA, 33, colA);
    line.select();
    Font lineFont = line.font();
    lineFont.setName(QStringLiteral("华文行楷"));
    lineFont.setSize(14);
}

void formatSheet(Worksheet &sheet)
{
    sheet.cells(1, colA).activate();
    QString marker = fx::vb::Trim(sheet.cells(1, colA).text());
    if (marker == pageMarker())
        formatWholeSheet(sheet);
    // Later pages' markers are compared as displayed, without trimming; a
    // page whose frame is off is not formatted (its rows are not the layout's).
    auto hasMarker = [&](int top) {
        if (top > 1) {
            if (top + kPageRows - 1 > kMaxRows)
                return false;
            marker = sheet.cells(top, colA).text();
        }
        return marker == pageMarker();
    };
    const int end = walkPages(sheet, 1, hasMarker, [](int top) { return top + kPageRows; },
                              [&](int top) { formatPage(sheet, top); }, notePagingFault);
    if (end + kPageRows - 1 <= kMaxRows)
        noteSheetWalkEnd(sheet, end);
}

} // namespace

void FormatCuttingLists(qint16 scope)
{
    Application &app = storedApplication();
    if (scope == 3) {
        fx::ui().messageBox(QStringLiteral("表格格式功能不支持当前下料单选项,请确认是否正确选择后重试!"),
                            QStringLiteral("系统提示"), fx::MsgButtons::OK, fx::MsgIcon::Information);
        return;
    }
    forEachSheet(WalkStart::remember(app), scope, formatSheet);
}

} // namespace fenwright
