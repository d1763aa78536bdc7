/*
 * Finds cutting-list pages, which are fixed blocks of kPageRows rows with a marker in column A,
 * and groups runs of counted pages that share a window number into CuttingList records.
 * forEachSheet picks sheets by scope and walkSheetPages steps through each sheet page by page.
 * cuttingLists and listAtActiveCell build the lists, and forEachPage and forEachCuttingList hand
 * pages or lists to a callback after reporting progress. Paging faults met on the way go to the
 * innermost live PagingFaults object and are dropped when none exists. Cell reads go through
 * valueText, which turns error values into their text and trims.
 */
#include "cutting_list_page.h"
#include "fenwright/modules/run_progress.h"

#include "common/vb.h"
#include "platform/excel/formula.h"
#include "fenwright/modules/shared_state.h"

namespace fenwright::pages {

using namespace fx::excel;

QString pageMarker() { return QStringLiteral("门窗立面"); }

// Integer division snaps any row to the top of its page; with 34 rows per page, row 40 gives (39 /
// 34) * 34 + 1 = 35.
int PageTopRow(int row) { return (row - 1) / kPageRows * kPageRows + 1; }

HardwareSlot hardwareSlot(int top, int slot)
{
    // Slots 0 to 7 sit in column B and slots from 8 on in column H, both starting at the hardware
    // first row, so slot 9 shares slot 1's row (9 % 8 = 1).
    return HardwareSlot{sheetRow(top, kHardwareFirstRow + slot % 8), slot < 8 ? int(colB) : int(colH)};
}

namespace {

// Whether a page of 34 rows starting at top still fits on the sheet.
bool pageFits(int top) { return top >= 1 && top + kPageRows - 1 <= kMaxRows; }

// Chart sheets and sheets that are not plainly visible cannot be selected, so the walks pass them
// over.
bool canSelect(const Worksheet &sheet) { return !sheet.isChartSheet() && sheet.visible() == xlSheetVisible; }

// A hidden worksheet that holds cutting-list pages (the marker in A1 or a
// page's frame anywhere): the walks pass it over, and say so.
void noteHiddenPages(Worksheet &sheet)
{
    // A passed-over sheet is reported only when it shows the marker at page top 1 or has some page
    // frame; any other sheet is skipped silently.
    if (sheet.isChartSheet() || (!hasMarker(sheet, 1) && sheetFrames(sheet).isEmpty()))
        return;
    PagingFault f;
    f.kind = PagingFault::Kind::Hidden;
    f.workbook = sheet.workbook() ? sheet.workbook()->name() : QString();
    f.sheet = sheet.name();
    f.row = 1;
    notePagingFault(f);
}

void walkBook(Workbook &book, const std::function<void(Worksheet &)> &visit)
{
    book.activate();
    const int count = book.sheetsCount();
    // The sheet count is re-read on each pass so a visit that closes sheets does not index past
    // the end, and the first count keeps sheets added during the walk out of it.
    for (int s = 1; s <= count && s <= book.sheetsCount(); ++s) {
        Worksheet *sheet = book.sheet(s);
        if (!canSelect(*sheet)) {
            noteHiddenPages(*sheet);
            continue;
        }
        sheet->select();
        reportPage(*sheet, 0);
        visit(*sheet);
    }
}

// The list of one window number from the page at firstRow to lastRow: the
// pages among `framed` (those whose frame stands, as the walk met them).
CuttingList makeList(Worksheet &sheet, const QString &number, int firstRow, int lastRow, const QList<int> &framed)
{
    CuttingList list;
    list.sheet = &sheet;
    list.windowNumber = number;
    list.firstRow = firstRow;
    list.lastRow = lastRow;
    // Only framed pages inside the list's rows are taken, and a page joins countedPages when its
    // count cell is above zero.
    for (int top : framed) {
        if (top < firstRow || top > lastRow)
            continue;
        list.pages.append(top);
        if (pageCounts(sheet, top))
            list.countedPages.append(top);
    }
    return list;
}

} // namespace

bool selectStartSheet(const WalkStart &start)
{
    // Fails when the start had no workbook, had a chart sheet active, or its sheet can no longer
    // be selected; otherwise it leaves that sheet active and selected.
    if (!start.book || !start.sheet || !canSelect(*start.sheet))
        return false;
    start.book->activate();
    start.sheet->select();
    return true;
}

QString untrimmedValueText(const QVariant &value)
{
    // Error values give their error text instead of going through CStr.
    if (isError(value))
        return value.value<CellError>().text();
    return fx::vb::CStr(value);
}

QString valueText(const QVariant &value) { return fx::vb::Trim(untrimmedValueText(value)); }

QString cellText(Worksheet &sheet, int row, int column) { return valueText(sheet.cellValue(row, column)); }

// pageFits keeps the marker read from going below the sheet's last row.
bool hasMarker(Worksheet &sheet, int top) { return pageFits(top) && cellText(sheet, top, colA) == pageMarker(); }

bool framed(Worksheet &sheet, int top)
{
    // A page with rows out of place is logged as a paging fault and reported as not framed.
    const std::optional<PagingFault> off = rowsOutOfPlace(sheet, top);
    if (off)
        notePagingFault(*off);
    return !off;
}

bool offGrid(Worksheet &sheet, int top)
{
    const std::optional<PagingFault> off = walkEndFault(sheet, top);
    // Only a walk-end fault that marks the top as off the page grid is logged and returns true.
    if (!off || !off->offGrid())
        return false;
    notePagingFault(*off);
    return true;
}

QString windowNumber(Worksheet &sheet, int top) { return cellText(sheet, sheetRow(top, kHeaderRow), colG); }

// pageCounts treats a page as counted only when this value is above zero.
double windowCount(Worksheet &sheet, int top) { return fx::vb::Val(cellText(sheet, sheetRow(top, kHeaderRow), colI)); }

bool pageCounts(Worksheet &sheet, int top) { return windowCount(sheet, top) > 0; }

namespace {

// Rewrites the references of a formula that are another list's count cell.
QString throughForeignCounts(const QString &formula, const QString &sheet, int firstRow, int lastRow,
                             const std::function<void(fx::excel::formula::RefSpec &)> &each)
{
    return fx::excel::formula::rewriteReferences(formula, [&](fx::excel::formula::RefSpec &ref) {
        const bool ownSheet = !ref.hasSheet || ref.sheet == sheet;
        const bool countCell = ref.single && !ref.wholeColumns && !ref.wholeRows && ref.c1 == colI && ref.r1 >= kHeaderRow
            && (ref.r1 - kHeaderRow) % kPageRows == 0;
        // Only count cells on this sheet, or with no sheet named, that lie outside the list's rows
        // are handed to each.
        if (ownSheet && countCell && (ref.r1 < firstRow || ref.r1 > lastRow))
            each(ref);
        return true;
    });
}

} // namespace

QList<int> foreignCountRows(const QString &formula, const QString &sheet, int firstRow, int lastRow)
{
    QList<int> rows;
    throughForeignCounts(formula, sheet, firstRow, lastRow, [&](fx::excel::formula::RefSpec &ref) { rows << ref.r1; });
    return rows;
}

QString repointCountReferences(const QString &formula, const QString &sheet, int firstRow, int lastRow, int countRow)
{
    return throughForeignCounts(formula, sheet, firstRow, lastRow, [&](fx::excel::formula::RefSpec &ref) {
        // Both ends are set, so the reference becomes the single cell at countRow in column I.
        ref.r1 = ref.r2 = countRow;
    });
}

WalkStart WalkStart::remember(Application &app)
{
    WalkStart s;
    s.app = &app;
    s.book = app.activeWorkbook();
    Worksheet *sheet = app.activeSheet();
    // A chart sheet is not kept, so scopes 2 and 3 then find no start sheet.
    if (sheet && !sheet->isChartSheet())
        s.sheet = sheet;
    const Range cell = app.activeCell();
    // activeRow keeps its default when there is no active cell.
    if (!cell.isNull())
        s.activeRow = cell.row();
    return s;
}

void forEachSheet(const WalkStart &start, qint16 scope, const std::function<void(Worksheet &)> &visit)
{
    if (!start.app)
        return;
    switch (scope) {
    case 0: {
        Workbooks *books = start.app->workbooks();
        const int count = books->count();
        for (int w = 1; w <= count && w <= books->count(); ++w)
            walkBook(*books->item(w), visit);
        break;
    }
    case 1:
        if (start.book)
            walkBook(*start.book, visit);
        break;
    case 2:
        if (selectStartSheet(start)) {
            reportPage(*start.sheet, 0);
            visit(*start.sheet);
        }
        break;
    // Scope 3 and unknown scopes visit nothing here; forEachPage and forEachCuttingList handle
    // scope 3 themselves through listAtActiveCell.
    default:
        break;
    }
}

namespace {
PagingFaults *g_pagingFaults = nullptr;
}

// Each instance makes itself the current collector and keeps the outer one, and the destructor
// restores it, so instances must end in reverse order of their creation.
PagingFaults::PagingFaults() : m_outer(g_pagingFaults) { g_pagingFaults = this; }

PagingFaults::~PagingFaults() { g_pagingFaults = m_outer; }

QStringList PagingFaults::lines(const QString &later, const QString &page) const
{
    QStringList out;
    for (const PagingFault &place : m_places)
        out << place.line(later, page);
    return out;
}

void notePagingFault(const PagingFault &fault)
{
    if (!g_pagingFaults)
        return;
    // A fault at a place already recorded is dropped, so each place is listed once.
    for (const PagingFault &known : g_pagingFaults->m_places)
        if (known.samePlaceAs(fault))
            return;
    g_pagingFaults->m_places.append(fault);
}

void noteWalkEnd(Worksheet &sheet, int top)
{
    if (!g_pagingFaults)
        return;
    if (const std::optional<PagingFault> end = walkEndFault(sheet, top))
        notePagingFault(*end);
}

void noteSheetWalkEnd(Worksheet &sheet, int end)
{
    if (!g_pagingFaults)
        return;
    for (const PagingFault &f : sheetWalkFaults(sheet, end))
        notePagingFault(f);
}

int walkSheetPages(Worksheet &sheet, RowLimit limit, const std::function<void(int)> &take,
                   const std::function<void(int)> &passedOver)
{
    // The walk starts at row 1, takes a top as a page when it carries the marker, and steps by
    // nextPageTop; every passed-over page is logged and, when a callback is given, reported by its
    // row.
    const int end = walkPages(
        sheet, 1, [&](int top) { return hasMarker(sheet, top); }, [&](int top) { return nextPageTop(top, limit); },
        take, [&](const PagingFault &off) {
            notePagingFault(off);
            if (passedOver)
                passedOver(off.row);
        });
    noteSheetWalkEnd(sheet, end);
    return end;
}

QList<int> pageTops(Worksheet &sheet)
{
    QList<int> tops;
    walkSheetPages(sheet, RowLimit::Sheet, [&](int top) { tops.append(top); });
    return tops;
}

QList<CuttingList> cuttingLists(Worksheet &sheet, BlankLists blanks)
{
    QList<CuttingList> lists;
    bool holding = false;   // a run of counted pages is being gathered
    QString held;           // its window number
    int first = 1;
    QList<int> taken;       // the pages whose frame stands since the list began
    auto close = [&](int lastRow) {
        // A list with a blank window number is kept only under BlankLists::Include, and a list
        // with no counted framed page is dropped either way.
        if (holding && (!held.isEmpty() || blanks == BlankLists::Include)) {
            const CuttingList list = makeList(sheet, held, first, lastRow, taken);
            if (!list.countedPages.isEmpty())
                lists.append(list);
        }
        taken.clear();
    };
    // Every page of the walk places the lists by its header; a page whose
    // frame is off (passed over by the walk) is only not read, so the later
    // pages of a list it begins keep its count cell as the list's.
    auto place = [&](int top, bool framed) {
        // Only a counted page can open a list, and only when none is held or its number differs;
        // counted pages with numbers A, A, B give one list A of two pages and one list B.
        if (pageCounts(sheet, top)) {
            const QString number = windowNumber(sheet, top);
            if (!holding || number != held) {
                close(top - 1);
                holding = true;
                first = top;
                held = number;
            }
        }
        if (framed)
            taken.append(top);
    };
    const int end = walkSheetPages(
        sheet, RowLimit::Sheet, [&](int top) { place(top, true); }, [&](int top) { place(top, false); });
    // The last held list ends on the row before the one where the walk stopped.
    close(end - 1);
    return lists;
}

int nextPageTop(int top, RowLimit limit)
{
    const int next = top + kPageRows;
    // Under the sixteen-bit limit, a next top past 32767 raises standard error 6, which is VB's
    // Overflow.
    if (limit == RowLimit::SixteenBit && next > 32767)
        throw fx::VbError::standard(6);
    return next;
}

bool listAtActiveCell(const WalkStart &start, CuttingList &list, BlankLists blanks, RowLimit limit)
{
    if (!selectStartSheet(start))
        return false;
    Worksheet &sheet = *start.sheet;
    // The list begins at the page holding the active cell and runs only downward, so earlier pages
    // with the same window number are left out.
    const int first = PageTopRow(start.activeRow);
    if (offGrid(sheet, first))
        return false;
    const QString number = windowNumber(sheet, first);
    int top = first;
    if (!number.isEmpty()) {
        while (pageFits(top) && windowNumber(sheet, top) == number)
            top = nextPageTop(top, limit);
    } else if (blanks == BlankLists::Include) {
        // Blank window numbers run on down the empty sheet: the marker bounds this list.
        while (hasMarker(sheet, top) && windowNumber(sheet, top).isEmpty())
            top = nextPageTop(top, limit);
    }
    QList<int> taken;
    for (int page = first; page < top; page += kPageRows)
        if (framed(sheet, page))
            taken.append(page);
    // top stays at first only when the first page's number is blank and blank lists are skipped,
    // or when no page could be read at all.
    if (top == first) {
        // No list here: the page's window number may have moved with its frame.
        framed(sheet, first);
        noteWalkEnd(sheet, first);
        return false;
    }
    noteWalkEnd(sheet, top);
    list = makeList(sheet, number, first, top - 1, taken);
    // The list can be empty when no page in its range had its frame standing.
    return !list.pages.isEmpty();
}

void forEachPage(const WalkStart &start, qint16 scope, CountTest test,
                 const std::function<void(Worksheet &, int)> &visit, RowLimit limit)
{
    if (scope == 3) {
        CuttingList list;
        if (listAtActiveCell(start, list, BlankLists::Skip, limit))
            for (int top : test == CountTest::On ? list.countedPages : list.pages) {
                reportPage(*list.sheet, top);
                visit(*list.sheet, top);
            }
        return;
    }
    forEachSheet(start, scope, [&](Worksheet &sheet) {
        walkSheetPages(sheet, limit, [&](int top) {
            if (test == CountTest::Off || pageCounts(sheet, top)) {
                reportPage(sheet, top);
                visit(sheet, top);
            }
        });
    });
}

void forEachCuttingList(const WalkStart &start, qint16 scope, const std::function<void(const CuttingList &)> &visit,
                        BlankLists blanks)
{
    if (scope == 3) {
        CuttingList list;
        // The default row limit applies here.
        if (listAtActiveCell(start, list, blanks)) {
            reportPage(*list.sheet, list.firstRow);
            visit(list);
        }
        return;
    }
    forEachSheet(start, scope, [&](Worksheet &sheet) {
        for (const CuttingList &list : cuttingLists(sheet, blanks)) {
            reportPage(sheet, list.firstRow);
            visit(list);
        }
    });
}

Application &storedApplication()
{
    auto *app = qobject_cast<Application *>(state().MyApp.value<QObject *>());
    // Standard error 91 is raised when the shared state holds no Application.
    if (!app)
        throw fx::VbError::standard(91);
    return *app;
}

} // namespace fenwright::pages
