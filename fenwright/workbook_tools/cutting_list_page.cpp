#include "cutting_list_page.h"
#include "fenwright/modules/run_progress.h"

#include "common/vb.h"
#include "fenwright/modules/shared_state.h"

namespace fenwright::pages {

using namespace fx::excel;

QString pageMarker() { return QStringLiteral("门窗立面"); }

int PageTopRow(int row) { return (row - 1) / kPageRows * kPageRows + 1; }

HardwareSlot hardwareSlot(int top, int slot)
{
    return HardwareSlot{sheetRow(top, kHardwareFirstRow + slot % 8), slot < 8 ? int(colB) : int(colH)};
}

namespace {

// Whether a page of 34 rows starting at top still fits on the sheet.
bool pageFits(int top) { return top >= 1 && top + kPageRows - 1 <= kMaxRows; }

bool canSelect(const Worksheet &sheet) { return !sheet.isChartSheet() && sheet.visible() == xlSheetVisible; }

void walkBook(Workbook &book, const std::function<void(Worksheet &)> &visit)
{
    book.activate();
    const int count = book.sheetsCount();
    for (int s = 1; s <= count && s <= book.sheetsCount(); ++s) {
        Worksheet *sheet = book.sheet(s);
        if (!canSelect(*sheet))
            continue;
        sheet->select();
        reportPage(*sheet, 0);
        visit(*sheet);
    }
}

// The list of one window number from the page at firstRow to lastRow.
CuttingList makeList(Worksheet &sheet, const QString &number, int firstRow, int lastRow)
{
    CuttingList list;
    list.sheet = &sheet;
    list.windowNumber = number;
    list.firstRow = firstRow;
    list.lastRow = lastRow;
    for (int top = firstRow; top < lastRow; top += kPageRows) {
        list.pages.append(top);
        if (pageCounts(sheet, top))
            list.countedPages.append(top);
    }
    return list;
}

} // namespace

bool selectStartSheet(const WalkStart &start)
{
    if (!start.book || !start.sheet || !canSelect(*start.sheet))
        return false;
    start.book->activate();
    start.sheet->select();
    return true;
}

QString untrimmedValueText(const QVariant &value)
{
    if (isError(value))
        return value.value<CellError>().text();
    return fx::vb::CStr(value);
}

QString valueText(const QVariant &value) { return fx::vb::Trim(untrimmedValueText(value)); }

QString cellText(Worksheet &sheet, int row, int column) { return valueText(sheet.cellValue(row, column)); }

bool hasMarker(Worksheet &sheet, int top) { return pageFits(top) && cellText(sheet, top, colA) == pageMarker(); }

QString windowNumber(Worksheet &sheet, int top) { return cellText(sheet, sheetRow(top, kHeaderRow), colG); }

double windowCount(Worksheet &sheet, int top) { return fx::vb::Val(cellText(sheet, sheetRow(top, kHeaderRow), colI)); }

bool pageCounts(Worksheet &sheet, int top) { return windowCount(sheet, top) > 0; }

WalkStart WalkStart::remember(Application &app)
{
    WalkStart s;
    s.app = &app;
    s.book = app.activeWorkbook();
    Worksheet *sheet = app.activeSheet();
    if (sheet && !sheet->isChartSheet())
        s.sheet = sheet;
    const Range cell = app.activeCell();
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
    default:
        break;
    }
}

namespace {
StoppedWalks *g_stoppedWalks = nullptr;
}

StoppedWalks::StoppedWalks() : m_outer(g_stoppedWalks) { g_stoppedWalks = this; }

StoppedWalks::~StoppedWalks() { g_stoppedWalks = m_outer; }

QStringList StoppedWalks::lines(const QString &consequence) const
{
    QStringList out;
    for (const StoppedWalk &place : m_places)
        out << place.text() + consequence.arg(place.row);
    return out;
}

void noteWalkEnd(Worksheet &sheet, int top)
{
    if (!g_stoppedWalks)
        return;
    const std::optional<StoppedWalk> stopped = stoppedWalkAt(sheet, top);
    if (!stopped)
        return;
    for (const StoppedWalk &known : g_stoppedWalks->m_places)
        if (known.samePlaceAs(*stopped))
            return;
    g_stoppedWalks->m_places.append(*stopped);
}

QList<int> pageTops(Worksheet &sheet)
{
    QList<int> tops;
    int top = 1;
    for (; hasMarker(sheet, top); top += kPageRows)
        tops.append(top);
    noteWalkEnd(sheet, top);
    return tops;
}

Range CuttingList::block() const { return Range(sheet, Area{firstRow, colA, lastRow, colR}); }

QList<CuttingList> cuttingLists(Worksheet &sheet, BlankLists blanks)
{
    QList<CuttingList> lists;
    bool holding = false;   // a run of counted pages is being gathered
    QString held;           // its window number
    int first = 1;
    int top = 1;
    auto close = [&](int lastRow) {
        if (holding && (!held.isEmpty() || blanks == BlankLists::Include))
            lists.append(makeList(sheet, held, first, lastRow));
    };
    for (; hasMarker(sheet, top); top += kPageRows) {
        if (!pageCounts(sheet, top))
            continue;
        const QString number = windowNumber(sheet, top);
        if (holding && number == held)
            continue;
        close(top - 1);
        holding = true;
        first = top;
        held = number;
    }
    close(top - 1);
    noteWalkEnd(sheet, top);
    return lists;
}

int nextPageTop(int top, RowLimit limit)
{
    const int next = top + kPageRows;
    if (limit == RowLimit::SixteenBit && next > 32767)
        throw fx::VbError::standard(6);
    return next;
}

bool listAtActiveCell(const WalkStart &start, CuttingList &list, BlankLists blanks, RowLimit limit)
{
    if (!selectStartSheet(start))
        return false;
    Worksheet &sheet = *start.sheet;
    const int first = PageTopRow(start.activeRow);
    const QString number = windowNumber(sheet, first);
    int top = first;
    if (!number.isEmpty()) {
        while (pageFits(top) && windowNumber(sheet, top) == number)
            top = nextPageTop(top, limit);
    } else if (blanks == BlankLists::Include) {
        // Blank window numbers run on down the empty sheet: the marker bounds this list.
        while (hasMarker(sheet, top) && windowNumber(sheet, top).isEmpty())
            top = nextPageTop(top, limit);
        if (top == first) {
            noteWalkEnd(sheet, top);
            return false;
        }
    } else {
        noteWalkEnd(sheet, first);
        return false;
    }
    noteWalkEnd(sheet, top);
    list = makeList(sheet, number, first, top - 1);
    return true;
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
        int top = 1;
        for (; hasMarker(sheet, top); top = nextPageTop(top, limit))
            if (test == CountTest::Off || pageCounts(sheet, top)) {
                reportPage(sheet, top);
                visit(sheet, top);
            }
        noteWalkEnd(sheet, top);
    });
}

void forEachCuttingList(const WalkStart &start, qint16 scope, const std::function<void(const CuttingList &)> &visit,
                        BlankLists blanks)
{
    if (scope == 3) {
        CuttingList list;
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
    if (!app)
        throw fx::VbError::standard(91);
    return *app;
}

} // namespace fenwright::pages
