#pragma once
// The walk that the page tools (numbering, printing) share: the sheets of a
// scope (every open workbook, the active workbook, the active sheet), each
// selected before its pages are visited, and the pages of a sheet found by
// stepping 34 rows from row 1 while column A, trimmed, holds "门窗立面", each
// taken only when its frame stands (the page reader of page_grid.h).
#include "fenwright/workbook_tools/page_grid.h"
#include "platform/excel/excel.h"

#include <functional>
#include <optional>

namespace cutledger {

enum class PageScope { AllOpenWorkbooks, ActiveWorkbook, ActiveSheet };

// What the walk does with sheets it cannot visit.
enum class SheetPolicy {
    // Chart sheets and hidden sheets hold no pages: they are passed over, and
    // a scope without workbook or sheet visits nothing.
    SkipUnselectable,
    // Every sheet is handed over (the visitor refuses what it cannot use), and
    // a scope without active workbook or sheet raises VbError 91.
    VisitAll,
};

// Calls visit for each sheet of the scope; the sheets of workbooks are
// selected first, the workbooks of the first scope activated in turn.
void forEachScopeSheet(fx::excel::Application &app, PageScope scope, SheetPolicy policy,
                       const std::function<void(fx::excel::Worksheet &)> &visit);

// True when column A of the row, trimmed, holds the page marker (an error
// value does not).
bool hasPageMarker(fx::excel::Worksheet &sheet, int top);

// Calls visit with the top row of each page of the sheet whose frame stands,
// from row 1 until the first 34-row step without the marker. Returns, for the
// tool to name, the pages passed over because their frame is off (a row
// inserted or deleted inside them) and that step when cutting lists follow it
// (the later pages lie off the 34-row grid, or pages without the marker lie
// between).
QList<fenwright::pages::PagingFault> forEachPage(fx::excel::Worksheet &sheet, const std::function<void(int top)> &visit);

} // namespace cutledger
