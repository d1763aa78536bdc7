#pragma once
// The cutting-list page: the one layout of the suite's cutting lists on a
// worksheet, and the walk over the pages of a scope that every batch job uses.
//
// A page is a block of 34 rows at rows 1, 35, 69 ... whose column A of its
// first row holds "门窗立面". Cells are named as on the first page (G2 is the
// window number); on the page with top row r, page row p is sheet row r + p - 1.
//
//   using namespace fenwright::pages;
//   WalkStart start = WalkStart::remember(app);          // before anything changes the active sheet
//   forEachCuttingList(start, scope, [&](const CuttingList &list) {
//       for (int top : list.countedPages) ...            // pages whose frame stands
//   });
//   forEachPage(start, scope, CountTest::Off, [&](Worksheet &sheet, int top) { ... });
//
// Every walk takes its pages from the one reader of page_grid.h: a page is
// handed to a job only when its frame stands; a page whose frame is off is
// passed over (as a page that does not count: it neither starts nor ends a
// cutting list) and noted, as is a walk that ends where cutting lists follow.
//
// A walk activates workbooks and selects sheets as it goes and leaves the last
// one active. Chart sheets and hidden sheets are passed over (they cannot be
// selected); scope 2 and 3 visit nothing when the active sheet at the start is
// a chart sheet.
#include "page_grid.h"
#include "platform/excel/excel.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

namespace fenwright::pages {

using fx::excel::Application;
using fx::excel::Range;
using fx::excel::Workbook;
using fx::excel::Worksheet;

// The marker in column A of a page's first row.
QString pageMarker();

// Columns of the page (A = 1 ... T = 20).
enum Column {
    colA = 1, colB, colC, colD, colE, colF, colG, colH, colI, colJ,
    colK, colL, colM, colN, colO, colP, colQ, colR, colS, colT,
};

// Page rows of the header cells and item sections.
inline constexpr int kTitleRow = 1;          // A1 marker, C1 elevation, F1 series
inline constexpr int kHeaderRow = 2;         // G2 window number, I2 count, J2 colour, L2 size, S2/T2 areas
inline constexpr int kProfileFirstRow = 3;   // N name, O code, P length, Q quantity, R angle
inline constexpr int kProfileLastRow = 34;
inline constexpr int kGlassFirstRow = 5;     // H width, I height, J quantity, K name
inline constexpr int kGlassLastRow = 16;
inline constexpr int kRequirementRow = 18;   // A18..A21
inline constexpr int kHardwareFirstRow = 24; // slots 0-7 in B..F, 8-15 in H..L
inline constexpr int kHardwareSlots = 16;
inline constexpr int kDrawingNumberRow = 33; // G33

// The top row of the page whose 34 rows contain row: 1 for rows 1-34, 35 for 35-68 ...
int PageTopRow(int row);

// Sheet row of page row p (1-34) of the page with top row top.
inline int sheetRow(int top, int pageRow) { return top + pageRow - 1; }

// One hardware slot (0-15): its sheet row and the column of its name; the
// code, unit, quantity and requirement follow in the next four columns.
struct HardwareSlot {
    int row;
    int nameColumn;
    int codeColumn() const { return nameColumn + 1; }
    int unitColumn() const { return nameColumn + 2; }
    int quantityColumn() const { return nameColumn + 3; }
    int requirementColumn() const { return nameColumn + 4; }
};
HardwareSlot hardwareSlot(int top, int slot);

// A cell's value as the walks compare it: converted to text and trimmed of
// blanks. An error value gives its display text (#N/A ...), so that it never
// matches the marker and never reads as a count.
QString valueText(const QVariant &value);
QString cellText(Worksheet &sheet, int row, int column);
// The same without trimming.
QString untrimmedValueText(const QVariant &value);

bool hasMarker(Worksheet &sheet, int top);          // trimmed A(top) is the marker
// The reader's question for a page a walk meets: true when its frame stands
// and it lies on the 34-row grid (rowsOutOfPlace); else false, and the fault
// is noted in the PagingFaults that lives.
bool framed(Worksheet &sheet, int top);
// True when the page at top lies off the 34-row grid (noted as framed notes
// it): its header rows are out of place, so G2 holds another row's text (the
// marker row's "窗号" after a row inserted above) and is no window number.
bool offGrid(Worksheet &sheet, int top);
QString windowNumber(Worksheet &sheet, int top);    // trimmed G(top + 1)
// The leading number of the text of I(top + 1); 0 for an empty or non-numeric text.
double windowCount(Worksheet &sheet, int top);
bool pageCounts(Worksheet &sheet, int top);         // windowCount above 0

// The count cells of other cutting lists that a formula of `sheet` reads:
// its references to one cell of column I on a page's second row of the
// 34-row grid (I2, I36, I70 ...) outside the list's rows firstRow..lastRow
// (written without a sheet or with this sheet's name). A page copied from
// another list keeps its formulas' absolute references to that list's count
// ("=$I$36*2" on a page copied for a new window). Their rows, in order.
QList<int> foreignCountRows(const QString &formula, const QString &sheet, int firstRow, int lastRow);
// The formula with those references pointed at row `countRow` instead (the
// list's count cell), each keeping its dollar signs.
QString repointCountReferences(const QString &formula, const QString &sheet, int firstRow, int lastRow, int countRow);

// What a walk remembers when its job starts: the application, the active
// workbook and sheet, and the active cell's row. Taken before the job adds
// a workbook or changes the selection.
struct WalkStart {
    Application *app = nullptr;
    QPointer<Workbook> book;
    QPointer<Worksheet> sheet;   // null when the active sheet is a chart sheet
    int activeRow = 1;
    static WalkStart remember(Application &app);
};

enum class CountTest { Off, On };
// How far a walk goes down a sheet: to the sheet's last row, or, as the jobs
// whose row numbers are 16-bit, to row 32767: stepping past it from a page
// raises the overflow error (VbError 6), so a sheet holds at most 963 pages.
enum class RowLimit { Sheet, SixteenBit };
// Whether a run of counted pages with a blank window number is a list of its
// own (for the jobs that check and report faulty rows) or passed over.
enum class BlankLists { Skip, Include };

// Activates the remembered workbook and selects the remembered sheet (scopes 2
// and 3 start so); false when either is gone or the sheet cannot be selected.
bool selectStartSheet(const WalkStart &start);

// Scopes 0 to 2: every sheet visited, activated and selected, in order. Scope 3
// and any other code visit nothing here (see forEachPage / forEachCuttingList).
void forEachSheet(const WalkStart &start, qint16 scope, const std::function<void(Worksheet &)> &visit);

// The one walk over a sheet's pages for scopes 0 to 2: the tops 1, 35, 69 ...
// while column A holds the marker (RowLimit as nextPageTop); each page whose
// frame stands goes to take, the others are noted and go to passedOver (when
// given), and the walk's end is noted. Returns the page top where the walk ended.
int walkSheetPages(Worksheet &sheet, RowLimit limit, const std::function<void(int top)> &take,
                   const std::function<void(int top)> &passedOver = {});

// The page tops of a sheet whose frame stands: 1, 35, 69 ... while column A
// holds the marker (the first top without it ends the sheet).
QList<int> pageTops(Worksheet &sheet);

// One cutting list: the consecutive counted pages of one sheet with one window
// number, and the uncounted pages that follow them up to the next list.
struct CuttingList {
    Worksheet *sheet = nullptr;
    QString windowNumber;     // of its first page
    int firstRow = 1;         // top row of its first page (whose count cell is the list's), framed or not
    int lastRow = 34;         // last row of its last page
    QList<int> pages;         // every page top from firstRow to lastRow whose frame stands
    QList<int> countedPages;  // the pages among them that count
};

// The cutting lists of one sheet, in order (a blank window number gathers no
// list unless blank lists are included; such a list has an empty windowNumber).
// A page whose frame is off places the lists by its window number and count as
// any page does (its header rows stand wherever these read as a counted page),
// but none of its items is read: a list may begin with it, and a list none of
// whose counted pages has its frame standing is left out.
QList<CuttingList> cuttingLists(Worksheet &sheet, BlankLists blanks = BlankLists::Skip);

// The list at the active cell (scope 3): selects the remembered sheet, then
// takes the page holding the active cell and the pages below it while their
// window number is the same; column A is not tested. False when the window
// number there is blank, unless blank lists are included: then the pages
// below with the marker and a blank window number are the list; false too
// when no page of the list has its frame standing. countedPages holds the
// pages that count.
bool listAtActiveCell(const WalkStart &start, CuttingList &list, BlankLists blanks = BlankLists::Skip,
                      RowLimit limit = RowLimit::Sheet);

// Every page of a scope, with or without the count test. Scope 3 visits the
// pages of listAtActiveCell (its counted ones with CountTest::On).
void forEachPage(const WalkStart &start, qint16 scope, CountTest test,
                 const std::function<void(Worksheet &, int top)> &visit, RowLimit limit = RowLimit::Sheet);

// The top row of the page after the page at top; with RowLimit::SixteenBit
// VbError 6 when it would pass row 32767.
int nextPageTop(int top, RowLimit limit);

// Every cutting list of a scope; scope 3 gives the list at the active cell.
void forEachCuttingList(const WalkStart &start, qint16 scope, const std::function<void(const CuttingList &)> &visit,
                        BlankLists blanks = BlankLists::Skip);

// While one lives, the walks above note in it the pages they passed over
// because their frame is off and where they ended at a page top without the
// marker while cutting lists follow (walkEndFault), each place once; the
// innermost one is told. The command that made it names the places in its
// own way of telling errors. Outside one the walks note nothing.
class PagingFaults {
public:
    PagingFaults();
    ~PagingFaults();
    PagingFaults(const PagingFaults &) = delete;
    PagingFaults &operator=(const PagingFaults &) = delete;
    const QList<PagingFault> &places() const { return m_places; }
    bool isEmpty() const { return m_places.isEmpty(); }
    // Each place's line (PagingFault::line): `later` after a walk that ended
    // (",第%1行以后的下料单没有列出。"), `page` for a page not taken
    // (",这页下料单没有列出。").
    QStringList lines(const QString &later, const QString &page) const;

private:
    friend void notePagingFault(const PagingFault &fault);
    QList<PagingFault> m_places;
    PagingFaults *m_outer;
};

// Noted in the PagingFaults that lives, unless that place is noted already.
void notePagingFault(const PagingFault &fault);

// A walk over the pages of sheet ended at the page top `top`, the first one
// it did not take: noted when cutting lists follow.
void noteWalkEnd(Worksheet &sheet, int top);
// A walk over the whole sheet from row 1 ended at the page top `end`: noted
// are its end when pages follow and every page frame of the sheet in no page
// it read or named (sheetWalkFaults).
void noteSheetWalkEnd(Worksheet &sheet, int end);

// The workbook application a command stored in MyApp; VbError 91 when none.
Application &storedApplication();

} // namespace fenwright::pages
