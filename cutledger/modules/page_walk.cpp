/*
 * Iterates over sheets and pages for the page tools. forEachScopeSheet chooses the sheets of a
 * scope and selects each before its visitor runs. forEachPage then hands each standing page's top
 * row of one sheet to its own visitor through the page reader, collecting the faults it reports.
 * hasPageMarker is the single-row test on column A.
 */
#include "page_walk.h"

#include "common/vb.h"
#include "fenwright/workbook_tools/cutting_list_page.h"

namespace cutledger {

namespace pages = fenwright::pages;
using namespace fx::excel;

bool hasPageMarker(Worksheet &sheet, int top) { return pages::isMarkerValue(sheet.cells(top, pages::colA).value()); }

QList<pages::PagingFault> forEachPage(Worksheet &sheet, const std::function<void(int)> &visit)
{
    QList<pages::PagingFault> faults;
    // Pages are visited during the walk; faults are only gathered, in the reader's order, and
    // returned afterwards.
    pages::walkMarkedPages(sheet, visit, [&](const pages::PagingFault &f) { faults << f; });
    return faults;
}

void forEachScopeSheet(Application &app, PageScope scope, SheetPolicy policy,
                       const std::function<void(Worksheet &)> &visit)
{
    const bool skip = policy == SheetPolicy::SkipUnselectable;
    // The sheets of one workbook, counted once, each selected before its visit.
    auto sheetsOf = [&](Workbook &book) {
        const QList<Worksheet *> sheets = book.sheets();
        for (Worksheet *sheet : sheets) {
            // Visibility is checked only here; the ActiveSheet case below tests for chart sheets
            // alone.
            if (skip && (sheet->isChartSheet() || sheet->visible() != xlSheetVisible))
                continue;
            sheet->select();
            visit(*sheet);
        }
    };
    switch (scope) {
    case PageScope::AllOpenWorkbooks: {
        const QList<Workbook *> books = app.workbooks()->list();
        for (Workbook *book : books) {
            book->activate();
            sheetsOf(*book);
        }
        break;
    }
    case PageScope::ActiveWorkbook:
        if (Workbook *book = app.activeWorkbook())
            sheetsOf(*book);
        else if (!skip)
            throw fx::VbError::standard(91);
        break;
    case PageScope::ActiveSheet:
        // With SkipUnselectable, a missing sheet or an active chart sheet visits nothing; with
        // VisitAll, a chart sheet is visited and only a missing sheet raises 91.
        if (Worksheet *sheet = app.activeSheet(); sheet && !(skip && sheet->isChartSheet()))
            visit(*sheet);
        else if (!sheet && !skip)
            throw fx::VbError::standard(91);
        break;
    }
}

} // namespace cutledger
