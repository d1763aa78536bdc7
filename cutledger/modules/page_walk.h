#pragma once
// The walk that the page tools (numbering, printing) share: the sheets of a
// scope (every open workbook, the active workbook, the active sheet), each
// selected before its pages are visited, and the pages of a sheet found by
// stepping 34 rows from row 1 while column A, trimmed, holds "门窗立面".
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

// Calls visit with the top row of each page of the sheet, from row 1 until
// the first 34-row step without the marker. Returns that step when cutting
// lists follow it (a row inserted or deleted moved the later pages off the
// 34-row grid, or pages without the marker lie between), for the tool to name.
std::optional<fenwright::pages::StoppedWalk> forEachPage(fx::excel::Worksheet &sheet,
                                                         const std::function<void(int top)> &visit);

} // namespace cutledger
