// The cutting-list page and the scope walk: page tops, counted pages, the
// grouping into cutting lists, and what every scope visits.
#include "page_fixture.h"

#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/workbook_tools.h"

#include <QFile>
#include <functional>

using namespace fx::excel;
using namespace fenwright::pages;
using namespace wbtest;

namespace {

// "C1@1[1,35]" per list: window number, first row and counted pages; lists joined by " ".
QString describe(const QList<CuttingList> &lists)
{
    QStringList out;
    for (const CuttingList &l : lists) {
        QStringList counted;
        for (int top : l.countedPages)
            counted << QString::number(top);
        out << QStringLiteral("%1:%2@%3-%4[%5]")
                   .arg(l.sheet->name(), l.windowNumber)
                   .arg(l.firstRow)
                   .arg(l.lastRow)
                   .arg(counted.join(QLatin1Char(',')));
    }
    return out.join(QLatin1Char(' '));
}

QString listsOfScope(const WalkStart &start, qint16 scope)
{
    QList<CuttingList> lists;
    forEachCuttingList(start, scope, [&](const CuttingList &l) { lists << l; });
    return describe(lists);
}

} // namespace

TEST(PageLayout, PageTopRowAndHardwareSlots)
{
    const QList<std::pair<int, int>> tops = {{1, 1}, {2, 1}, {34, 1}, {35, 35}, {68, 35}, {69, 69}, {103, 103}};
    for (auto [row, top] : tops)
        EXPECT_EQ(PageTopRow(row), top) << row;

    struct Slot { int slot, row, column; };
    for (const Slot &s : {Slot{0, 24, colB}, Slot{7, 31, colB}, Slot{8, 24, colH}, Slot{9, 25, colH}, Slot{15, 31, colH}}) {
        const HardwareSlot h = hardwareSlot(35, s.slot);
        EXPECT_EQ(h.row, s.row + 34) << s.slot;
        EXPECT_EQ(h.nameColumn, s.column) << s.slot;
        EXPECT_EQ(h.requirementColumn(), s.column + 4) << s.slot;
    }
}

class Walker : public ToolsTest {};

TEST_F(Walker, PagesRunFromRowOneWhileColumnAHoldsTheMarker)
{
    Workbook *book = newBook();
    Worksheet &s1 = *book->sheet(1);
    Page padded = page("C1");
    padded.marker = QStringLiteral("  门窗立面 ");
    Page noMarker = page("C3");
    noMarker.marker.clear();
    writePages(s1, {padded, page("C2"), noMarker, page("C4")});
    EXPECT_EQ(pageTops(s1), (QList<int>{1, 35}));

    // A sheet whose A1 is empty has no pages, even with the marker further down.
    Worksheet &s2 = *book->sheet(2);
    writePage(s2, 35, page("C9"));
    EXPECT_TRUE(pageTops(s2).isEmpty());
    EXPECT_TRUE(cuttingLists(s2).isEmpty());
}

TEST_F(Walker, CountedPagesGroupIntoCuttingLists)
{
    struct Case {
        const char *name;
        QList<Page> pages;
        QString lists;
    };
    const QList<Case> cases = {
        {"three pages of one list", {page("C1"), page("C1"), page("C1")}, "Sheet1:C1@1-102[1,35,69]"},
        {"an uncounted page inside a list does not split it",
         {page("C1"), page("C1", 0), page("C1")}, "Sheet1:C1@1-102[1,69]"},
        {"count empty, text or error: not counted",
         {page("C1"), page("C2", QVariant()), page("C3", "abc"), page("C4", errorValue(xlErrNA)), page("C1")},
         "Sheet1:C1@1-170[1,137]"},
        {"a leading number counts", {page("C1", "3樘")}, "Sheet1:C1@1-34[1]"},
        {"C1, C2, C1 are three lists", {page("C1"), page("C2"), page("C1")},
         "Sheet1:C1@1-34[1] Sheet1:C2@35-68[35] Sheet1:C1@69-102[69]"},
        {"an uncounted page after a list belongs to it", {page("C1"), page("C2", 0), page("C3")},
         "Sheet1:C1@1-68[1] Sheet1:C3@69-102[69]"},
        {"a blank window number gathers nothing", {page(""), page(""), page("C2")}, "Sheet1:C2@69-102[69]"},
        {"a blank window number ends the list before it", {page("C1"), page(" "), page("C1")},
         "Sheet1:C1@1-34[1] Sheet1:C1@69-102[69]"},
        {"window numbers are trimmed and compared with case", {page("c1 "), page(" c1"), page("C1")},
         "Sheet1:c1@1-68[1,35] Sheet1:C1@69-102[69]"},
        {"a first page of count 0", {page("C1", 0), page("C1")}, "Sheet1:C1@35-68[35]"},
    };
    for (const Case &c : cases) {
        Workbook *book = newBook();
        writePages(*book->sheet(1), c.pages);
        EXPECT_EQ(describe(cuttingLists(*book->sheet(1))), c.lists) << c.name;
        book->close(false);
    }
}

TEST_F(Walker, EveryScopeVisitsItsSheets)
{
    Workbook *a = newBook();
    writePages(*a->sheet(1), {page("A1"), page("A1"), page("A2")});
    writePages(*a->sheet(2), {page("A1")});
    // A chart sheet between the worksheets and a hidden sheet are passed over.
    a->insertSheet(2, new Worksheet(a, QStringLiteral("Chart1"), Worksheet::Type::Chart));
    writePages(*a->sheet(4), {page("H1")});
    a->sheet(4)->setVisible(xlSheetHidden);
    Workbook *b = newBook();
    writePages(*b->sheet(2), {page("B1"), page("B2"), page("B2")});

    // The first sheet of the first workbook is active, on the second page of A1.
    a->sheet(1)->select();
    a->sheet(1)->cells(40, 3).select();
    const WalkStart start = WalkStart::remember(app);

    EXPECT_EQ(listsOfScope(start, 0),
              "Sheet1:A1@1-68[1,35] Sheet1:A2@69-102[69] Sheet2:A1@1-34[1] Sheet2:B1@1-34[1] Sheet2:B2@35-102[35,69]");
    // The walk leaves the last sheet visited active.
    EXPECT_EQ(app.activeWorkbook(), b);
    EXPECT_EQ(app.activeSheet(), b->sheet(3));

    EXPECT_EQ(listsOfScope(start, 1), "Sheet1:A1@1-68[1,35] Sheet1:A2@69-102[69] Sheet2:A1@1-34[1]");
    EXPECT_EQ(app.activeSheet(), a->sheet(2));
    EXPECT_EQ(listsOfScope(start, 2), "Sheet1:A1@1-68[1,35] Sheet1:A2@69-102[69]");
    EXPECT_EQ(app.activeSheet(), a->sheet(1));
    // Scope 3: from the active cell's page (the list's second page) on.
    EXPECT_EQ(listsOfScope(start, 3), "Sheet1:A1@35-68[35]");
    EXPECT_EQ(listsOfScope(start, 4), "");
    EXPECT_EQ(listsOfScope(start, -1), "");

    // The hidden sheet's pages are passed over and named; a hidden sheet
    // without pages is not.
    b->sheet(3)->setVisible(xlSheetHidden);
    const PagingFaults noted;
    listsOfScope(start, 0);
    ASSERT_EQ(noted.places().size(), 1);
    EXPECT_EQ(noted.places().first().text(),
              "文件:" + a->name() + "中,工作表:Sheet3是隐藏的工作表,其中有下料单(隐藏的工作表不在统计范围内,取消隐藏后才会读取)");
    EXPECT_FALSE(noted.places().first().frameOff());
}

TEST_F(Walker, ScopeThreeFollowsTheWindowNumberOnly)
{
    Workbook *book = newBook();
    Worksheet &s = *book->sheet(1);
    Page second = page("C1", 0);
    second.marker.clear();   // column A is not tested in this walk
    writePages(s, {page("C0"), page("C1"), second, page("C1"), page("C2"), page("")});

    QList<int> all, counted;
    auto visitFrom = [&](int row) {
        s.cells(row, 1).select();
        const WalkStart start = WalkStart::remember(app);
        all.clear();
        counted.clear();
        forEachPage(start, 3, CountTest::Off, [&](Worksheet &, int top) { all << top; });
        forEachPage(start, 3, CountTest::On, [&](Worksheet &, int top) { counted << top; });
    };
    visitFrom(36);
    EXPECT_EQ(all, (QList<int>{35, 69, 103}));
    EXPECT_EQ(counted, (QList<int>{35, 103}));
    visitFrom(110);       // the last page of the list alone
    EXPECT_EQ(all, (QList<int>{103}));
    visitFrom(171);       // blank window number: nothing
    EXPECT_TRUE(all.isEmpty());
}

TEST_F(Walker, AChartSheetActiveAtTheStartVisitsNothing)
{
    Workbook *book = newBook();
    writePages(*book->sheet(1), {page("C1")});
    auto *chart = new Worksheet(book, QStringLiteral("Chart1"), Worksheet::Type::Chart);
    book->insertSheet(0, chart);
    book->setActiveSheet(chart);
    const WalkStart start = WalkStart::remember(app);
    EXPECT_EQ(listsOfScope(start, 2), "");
    EXPECT_EQ(listsOfScope(start, 3), "");
    // The workbook's own sheets are still walked in scope 1.
    EXPECT_EQ(listsOfScope(start, 1), "Sheet1:C1@1-34[1]");
}

TEST_F(Walker, ErrorValuesInHeaderCellsNeverMatch)
{
    Workbook *book = newBook();
    Worksheet &s = *book->sheet(1);
    writePages(s, {page("C1"), page("C1")});
    s.cells(35, 1).setValue(errorValue(xlErrRef));
    EXPECT_EQ(pageTops(s), (QList<int>{1}));
    s.cells(2, colG).setValue(errorValue(xlErrNA));
    EXPECT_EQ(windowNumber(s, 1), "#N/A");
}

TEST_F(Walker, EveryJobRunsWithAChartSheetActiveOrNoWorkbookOpen)
{
    setSetting("Option", "Text2", QStringLiteral(FX_INSTALL_DIR "/mdb"));
    const QString folder = pt + QStringLiteral("/工作");
    auto runAll = [&](qint16 scope) {
        fenwright::BuildWindowSchedule(scope, folder);
        app.workbooks()->find(QStringLiteral("门窗表.xls"))->close(false);
        QFile::remove(folder + QStringLiteral("/门窗表.xls"));
        fenwright::EnterWindowQuantities(scope, folder);
        fenwright::FormatCuttingLists(scope);
        fenwright::CheckCuttingLists(scope, folder);
        fenwright::LookupProfileWeights(scope);
    };
    for (qint16 scope : {0, 1, 2, 3})
        EXPECT_NO_THROW(runAll(scope)) << scope;

    Workbook *book = newBook();
    writePages(*book->sheet(1), {page("C1")});
    auto *chart = new Worksheet(book, QStringLiteral("Chart1"), Worksheet::Type::Chart);
    book->insertSheet(0, chart);
    for (qint16 scope : {2, 3}) {
        book->setActiveSheet(chart);
        EXPECT_NO_THROW(runAll(scope)) << scope;
    }
    EXPECT_EQ(fenwright::state().errors.gsErr, QString());
    EXPECT_FALSE(book->sheet(2)->cellValue(3, colS).isValid());
}

// A walk still ends at the first page top without the marker; where cutting
// lists follow it (a row inserted or deleted moved the later pages off the
// 34-row grid, or a page without the marker lies between), the place is noted.
TEST_F(Walker, AWalkThatEndsWhereCuttingListsFollowNotesThePlace)
{
    struct Case {
        const char *name;
        std::function<void(Worksheet &)> edit;
        QList<int> tops;     // what the walk still visits
        QString place;       // "row>marker row", empty when none
    };
    const QList<Case> cases = {
        {"whole pages", [](Worksheet &) {}, {1, 35, 69}, ""},
        {"a row inserted inside the second page", [](Worksheet &s) { s.rows(40).insert(); }, {1, 35}, "69>70"},
        {"a row deleted inside the second page", [](Worksheet &s) { s.rows(40).deleteCells(); }, {1, 35}, "69>68"},
        {"a row inserted above the first page", [](Worksheet &s) { s.rows(1).insert(); }, {}, "1>2"},
        {"a page without the marker between", [](Worksheet &s) { s.cells(35, 1).clearContents(); }, {1}, "35>69"},
        {"the last page's rows cut short, nothing after",
         [](Worksheet &s) { s.range(QStringLiteral("70:102")).deleteCells(); }, {1, 35, 69}, ""},
    };
    for (const Case &c : cases) {
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        writePages(s, {page("C1"), page("C2"), page("C3")});
        c.edit(s);
        const PagingFaults stopped;
        EXPECT_EQ(pageTops(s), c.tops) << c.name;
        // Another walk over the same sheet ends at the same place: named once.
        s.cells(1, 1).select();
        forEachCuttingList(WalkStart::remember(app), 2, [](const CuttingList &) {});
        QStringList places;
        for (const PagingFault &w : stopped.places()) {
            places << QStringLiteral("%1>%2").arg(w.row).arg(w.markerRow);
            EXPECT_EQ(w.sheet, s.name());
            EXPECT_EQ(w.workbook, book->name());
        }
        EXPECT_EQ(places.join(' '), c.place) << c.name;
        book->close(false);
    }

    // The text names the place and why; a walk outside a PagingFaults notes nothing.
    Workbook *book = newBook();
    writePages(*book->sheet(1), {page("C1"), page("C2")});
    book->sheet(1)->rows(20).insert();
    EXPECT_EQ(pageTops(*book->sheet(1)), QList<int>{1});
    const std::optional<PagingFault> w = walkEndFault(*book->sheet(1), 35);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->text(), QStringLiteral("文件:%1中,工作表:Sheet1中,第35行应是一页下料单的首行,但A列没有“门窗立面”,而第36行的A列是“门窗立面”"
                                        "(表中插入或删除了行,其后各页已不在每34行一页的位置上)")
                             .arg(book->name()));
}

// Pages made from the standard format or a template hold the frame's labels.
// A row inserted or deleted inside a page moves the labels below it: that
// page is passed over whole and noted ("F" top: label's column and row >
// where it stands), and the walk's end after it as before ("E" row > marker).
// Pages without the labels are placed by their marker alone.
TEST_F(Walker, APageWhoseFrameIsOffIsPassedOverAndNoted)
{
    struct Case {
        const char *name;
        bool frame;
        std::function<void(Worksheet &)> edit;
        QList<int> tops;   // what the walk takes
        QString faults;
    };
    const QList<Case> cases = {
        {"whole pages", true, [](Worksheet &) {}, {1, 35, 69}, ""},
        {"a row inserted at page row 6 of the second page", true, [](Worksheet &s) { s.rows(40).insert(); }, {1},
         "F35:A51>52 E69>70"},
        {"a row deleted at page row 3 of the second page", true, [](Worksheet &s) { s.rows(37).deleteCells(); }, {1},
         "F35:K38>37 E69>68"},
        {"a row inserted below the first page's marker row", true, [](Worksheet &s) { s.rows(2).insert(); }, {},
         "F1:O2>3 E35>36"},
        {"a row inserted above the title block's last row", true, [](Worksheet &s) { s.rows(34).insert(); }, {},
         "F1:A34>35 E35>36"},
        {"a row deleted inside the last page", true, [](Worksheet &s) { s.rows(71).deleteCells(); }, {1, 35},
         "F69:K72>71"},
        // Its marker row among them: no marker follows, the frame stands a row up.
        {"the last page's first row deleted", true, [](Worksheet &s) { s.rows(69).deleteCells(); }, {1, 35},
         "F69:K72>71"},
        {"the last page's first two rows deleted", true, [](Worksheet &s) { s.range(QStringLiteral("69:70")).deleteCells(); },
         {1, 35}, "F69:K72>70"},
        // A table below the pages holding frame texts in their columns (a
        // heading row, a signature line) is no page: nothing named.
        {"a table with the frame's texts below the pages", true,
         [](Worksheet &s) {
             s.cells(110, 1).setValue(QStringLiteral("工程名称"));
             s.cells(110, 3).setValue(QStringLiteral("规格"));
             s.cells(110, 6).setValue(QStringLiteral("窗号"));
             s.cells(112, 1).setValue(QStringLiteral("审核"));
         },
         {1, 35, 69}, ""},
        // A page's block C23:F33 pasted at C110 (the cell collection's output).
        {"a page's cells from column C pasted below the pages", true,
         [](Worksheet &s) {
             s.cells(110, 3).setValue(QStringLiteral("规格"));
             s.cells(119, 6).setValue(QStringLiteral("窗号"));
             s.cells(120, 6).setValue(QStringLiteral("图号"));
         },
         {1, 35, 69}, ""},
        {"a row inserted and one deleted inside the second page", true,
         [](Worksheet &s) {
             s.rows(40).insert();
             s.rows(60).deleteCells();
         },
         {1, 69}, "F35:A51>52"},
        {"pages without the labels, a row inserted inside the second page", false,
         [](Worksheet &s) { s.rows(40).insert(); }, {1, 35}, "E69>70"},
        // However far the rows moved: the labels are looked for down to the next marker.
        {"eighty rows inserted inside the first page", true,
         [](Worksheet &s) { s.range(QStringLiteral("10:89")).entireRow().insert(); }, {}, "F1:A17>97 E35>115"},
        // A label the page holds nowhere while it holds the frame ("F" top:
        // label's column and row > 0).
        {"the second page's 审核 written over", true,
         [](Worksheet &s) { s.cells(68, colA).setValue(QStringLiteral("审定")); }, {1, 69}, "F35:A68>0"},
        // The standard format's page holds none of the template pages' labels
        // (the hardware title, the captions over the area cells): it stands,
        // and nothing of it moves with column T.
        {"the standard format's labels, column T deleted", true,
         [](Worksheet &s) {
             for (int top : {1, 35, 69})
                 for (const FrameLabel &l : kFrameLabels)
                     if (l.templateOnly)
                         s.cells(top + l.pageRow - 1, l.column).clearContents();
             s.columns(colT).deleteCells();
         },
         {1, 35, 69}, ""},
    };
    for (const Case &c : cases) {
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        QList<Page> pages = {page("C1"), page("C2"), page("C3")};
        for (Page &p : pages)
            p.frame = c.frame;
        writePages(s, pages);
        c.edit(s);
        const PagingFaults noted;
        EXPECT_EQ(pageTops(s), c.tops) << c.name;
        QStringList faults;
        for (const PagingFault &f : noted.places())
            faults << (f.frameOff() ? QStringLiteral("F%1:%2%3>%4").arg(f.row).arg(QChar(u'A' + f.column - 1)).arg(f.labelRow).arg(f.foundRow)
                                    : QStringLiteral("E%1>%2").arg(f.row).arg(f.markerRow));
        EXPECT_EQ(faults.join(' '), c.faults) << c.name;
        book->close(false);
    }

    // The text names the page and the label that moved.
    Workbook *book = newBook();
    Page framed = page("C1");
    framed.frame = true;
    writePages(*book->sheet(1), {framed, framed});
    book->sheet(1)->rows(40).insert();
    const std::optional<PagingFault> f = frameFault(*book->sheet(1), 35);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->text(), QStringLiteral("文件:%1中,工作表:Sheet1中,第35行起的下料单中,A列的“技术要求”应在第51行,却在第52行"
                                        "(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上)")
                             .arg(book->name()));
}

// A page whose frame is off is not read, but it places the lists by its header
// as any page does: a list it begins keeps its first row (the count cell the
// later pages' quantities refer to), a list it continues is one list without
// it, one of another window number ends the list before it, and a list none of
// whose counted pages has its frame standing is left out. Scope 3 on such a
// page visits the pages after it and notes it. The shifts cancel within the
// page (a row deleted, one inserted), so the later pages stand on the grid.
TEST_F(Walker, APageWhoseFrameIsOffPlacesTheListsButIsNotRead)
{
    auto cancelledShiftIn = [](Worksheet &s, int top) {
        s.rows(top + 5).insert();
        s.rows(top + 25).deleteCells();
    };
    struct Case {
        const char *name;
        QStringList numbers;   // of the pages at 1, 35, 69 ...
        int off;               // the page whose frame is off
        QString lists;
    };
    const QList<Case> cases = {
        {"inside a list", {"C1", "C1", "C1"}, 35, "Sheet1:C1@1-102[1,69]"},
        {"a list's first page", {"C0", "C1", "C1"}, 35, "Sheet1:C0@1-34[1] Sheet1:C1@35-102[69]"},
        {"another window between two lists of one number", {"C1", "C2", "C1"}, 35,
         "Sheet1:C1@1-34[1] Sheet1:C1@69-102[69]"},
        {"a one-page list", {"C1", "C2", "C3"}, 35, "Sheet1:C1@1-34[1] Sheet1:C3@69-102[69]"},
    };
    for (const Case &c : cases) {
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        QList<Page> pages;
        for (const QString &number : c.numbers) {
            pages << page(number);
            pages.last().frame = true;
        }
        writePages(s, pages);
        cancelledShiftIn(s, c.off);
        const PagingFaults noted;
        EXPECT_EQ(describe(cuttingLists(s)), c.lists) << c.name;
        ASSERT_EQ(noted.places().size(), 1) << c.name;
        EXPECT_EQ(noted.places().first().row, c.off) << c.name;
        EXPECT_TRUE(noted.places().first().frameOff()) << c.name;
        book->close(false);
    }

    Workbook *book = newBook();
    Worksheet &s = *book->sheet(1);
    Page p = page("C1");
    p.frame = true;
    writePages(s, {p, p, p});
    cancelledShiftIn(s, 35);
    const PagingFaults noted;
    s.cells(40, 1).select();
    QList<int> visited;
    forEachPage(WalkStart::remember(app), 3, CountTest::Off, [&](Worksheet &, int top) { visited << top; });
    EXPECT_EQ(visited, (QList<int>{69}));   // the list from the active cell's page: its next page only
    ASSERT_EQ(noted.places().size(), 1);
    EXPECT_EQ(noted.places().first().row, 35);
    EXPECT_TRUE(noted.places().first().frameOff());
}

// Scope 3 follows the window number; a list that ends at a page off the grid
// (its next page moved a row down) is noted, one that ends at a whole page is not.
TEST_F(Walker, TheListAtTheActiveCellNotesAnEndOffTheGrid)
{
    Workbook *book = newBook();
    Worksheet &s = *book->sheet(1);
    writePages(s, {page("C1"), page("C1"), page("C2")});
    auto placesFrom = [&](int row) {
        const PagingFaults stopped;
        s.cells(row, 1).select();
        QList<int> counted;
        forEachPage(WalkStart::remember(app), 3, CountTest::On, [&](Worksheet &, int top) { counted << top; });
        QStringList places;
        for (const PagingFault &w : stopped.places())
            places << QStringLiteral("%1>%2").arg(w.row).arg(w.markerRow);
        return std::make_pair(counted, places.join(' '));
    };
    EXPECT_EQ(placesFrom(5), std::make_pair(QList<int>{1, 35}, QString()));
    s.rows(50).insert();   // inside C1's second page: C2 moves to row 70
    EXPECT_EQ(placesFrom(5), std::make_pair(QList<int>{1, 35}, QString("69>70")));
    // The active cell on the moved page: its grid page has no window number.
    EXPECT_EQ(placesFrom(80), std::make_pair(QList<int>{}, QString("69>70")));
}

// Columns inserted or deleted move the frame's labels along their rows,
// however far: the page is passed over and named by the label and the two
// columns. A label the page holds nowhere went with its column (the last
// one, over the frame area): named alike. A column right of the page's
// labels gives nothing there.
TEST_F(Walker, APageWhoseFrameStandsInOtherColumnsIsPassedOverAndNamed)
{
    struct Case {
        const char *name;
        std::function<void(Worksheet &)> edit;
        QString fault;   // the first page's: row of the label, label, its column and where it stands ("-" nowhere)
    };
    // `count` columns from `column` inserted, or deleted.
    auto columnsAt = [](const char *column, int count, bool insert) {
        return [=](Worksheet &s) {
            const int at = columnNumber(QLatin1String(column));
            const Range r = s.range(QStringLiteral("%1:%2").arg(columnLetters(at), columnLetters(at + count - 1))).entireColumn();
            insert ? r.insert() : r.deleteCells();
        };
    };
    auto insertAt = [&](const char *column, int count = 1) { return columnsAt(column, count, true); };
    auto deleteAt = [&](const char *column, int count = 1) { return columnsAt(column, count, false); };
    const QList<Case> cases = {
        {"a column inserted at B", insertAt("B"), "2 代号 O>P"},
        {"a column inserted at E", insertAt("E"), "2 代号 O>P"},
        {"a column inserted at M", insertAt("M"), "2 代号 O>P"},
        {"a column inserted at P", insertAt("P"), "2 长度 P>Q"},
        {"a column inserted at S", insertAt("S"), "1 洞口面积 S>T"},
        {"a column deleted at B", deleteAt("B"), "2 代号 O>N"},
        {"a column deleted at N", deleteAt("N"), "2 代号 O>N"},
        {"a column deleted at P", deleteAt("P"), "2 数量 Q>P"},
        {"a column deleted at S", deleteAt("S"), "1 铝框面积 T>S"},
        {"four columns inserted at H", insertAt("H", 4), "2 代号 O>S"},
        {"four columns inserted at N", insertAt("N", 4), "2 代号 O>S"},
        {"two columns inserted at H, twice",
         [&](Worksheet &s) {
             insertAt("H", 2)(s);
             insertAt("H", 2)(s);
         },
         "2 代号 O>S"},
        {"four columns deleted at H", deleteAt("H", 4), "2 代号 O>K"},
        {"a column deleted at T", deleteAt("T"), "1 铝框面积 T>-"},
        {"a column inserted at U, right of the page", insertAt("U"), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        QList<Page> pages = {page("C1"), page("C2")};
        for (Page &p : pages)
            p.frame = true;
        writePages(s, pages);
        c.edit(s);
        const PagingFaults noted;
        const QList<int> taken = pageTops(s);
        QStringList faults;
        for (const PagingFault &f : noted.places()) {
            EXPECT_TRUE(f.columnsOff() || f.labelMissing());
            faults << QStringLiteral("%1 %2 %3>%4")
                          .arg(f.labelRow - f.row + 1)
                          .arg(f.label, columnLetters(f.column), f.labelMissing() ? QStringLiteral("-") : columnLetters(f.foundColumn));
        }
        if (c.fault.isEmpty()) {
            EXPECT_EQ(taken, (QList<int>{1, 35}));
            EXPECT_TRUE(faults.isEmpty()) << faults.join(' ').toStdString();
        } else {
            EXPECT_TRUE(taken.isEmpty());
            EXPECT_EQ(faults, (QStringList{c.fault, c.fault}));
        }
        book->close(false);
    }

    // Columns inserted or deleted at A take column A's marker along: the
    // walk ends at row 1, named by the frame that moved, however far (four
    // deleted take the marker and the labels of columns A to D with them). A
    // page of the sheet is not taken by its rows either (a pick, a write at
    // the active cell).
    const QList<std::pair<std::function<void(Worksheet &)>, const char *>> atA = {
        {insertAt("A"), "P"}, {deleteAt("A"), "N"}, {insertAt("A", 4), "S"}, {deleteAt("A", 4), "K"},
        {insertAt("A", 10), "Y"}};
    for (const auto &[edit, column] : atA) {
        SCOPED_TRACE(column);
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        Page p = page("C1");
        p.frame = true;
        writePages(s, {p, p});
        edit(s);
        const PagingFaults noted;
        EXPECT_TRUE(pageTops(s).isEmpty());
        ASSERT_EQ(noted.places().size(), 1);
        const PagingFault &f = noted.places().first();
        EXPECT_FALSE(f.frameOff());
        EXPECT_EQ(f.text(), QStringLiteral("文件:%1中,工作表:Sheet1中,第1行应是一页下料单的首行,但A列没有“门窗立面”,而第2行的“代号”应在O列,"
                                           "却在%2列(表中插入或删除了列,其后各页下料单的各栏已不在页面格式的位置上)")
                                .arg(book->name(), QLatin1String(column)));
        const std::optional<PagingFault> second = rowsOutOfPlace(s, 35);
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(second->foundColumn, columnNumber(QLatin1String(column)));
        book->close(false);
    }

    // A sheet without cutting lists may hold some of the frame's texts left
    // of their columns (an output's heading rows): no frame moved there.
    {
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        int column = 1;
        for (const char *text : {"名称", "代号", "长度", "数量", "角度"})
            s.cells(2, column++).setValue(QString::fromUtf8(text));
        column = 2;
        for (const char *text : {"名称", "规格", "单位", "数量", "要求"})
            s.cells(23, column++).setValue(QString::fromUtf8(text));
        const PagingFaults noted;
        EXPECT_TRUE(pageTops(s).isEmpty());
        EXPECT_TRUE(noted.places().isEmpty());
        EXPECT_FALSE(rowsOutOfPlace(s, 1).has_value());
        book->close(false);
    }

    // The text names the label that moved, or the one that is gone.
    const QList<std::pair<std::function<void(Worksheet &)>, QString>> texts = {
        {insertAt("P"), "第2行的“长度”应在P列,却在Q列(表中插入或删除了列,这页下料单的各栏已不在页面格式的位置上)"},
        {deleteAt("T"), "T1应是“铝框面积”,这页的各行中却没有(表中插入或删除了行或列,或改动了页面格式,"
                        "这页下料单的各栏已不在页面格式的位置上)"},
    };
    for (const auto &[edit, text] : texts) {
        Workbook *book = newBook();
        Page p = page("C1");
        p.frame = true;
        writePages(*book->sheet(1), {p});
        edit(*book->sheet(1));
        const std::optional<PagingFault> f = frameFault(*book->sheet(1), 1);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->text(), QStringLiteral("文件:%1中,工作表:Sheet1中,第1行起的下料单中,").arg(book->name()) + text);
        book->close(false);
    }
}

// A label a row or a column out while the labels after it stand is the page's
// own layout, not a shift: a title block with "设计" and "审核" swapped, or
// the glass headings' "宽" and "高" swapped, in every page, is read whole.
// A shift moves every label after it, the last label too.
TEST_F(Walker, ALabelOutOfItsPlaceWhileTheLabelsAfterItStandIsNoShift)
{
    struct Case {
        const char *name;
        std::function<void(Worksheet &, int top)> edit;
        bool off;
    };
    auto swap = [](int pageRow1, int column1, int pageRow2, int column2) {
        return [=](Worksheet &s, int top) {
            const QVariant a = s.cellValue(top + pageRow1 - 1, column1);
            s.cells(top + pageRow1 - 1, column1).setValue(s.cellValue(top + pageRow2 - 1, column2));
            s.cells(top + pageRow2 - 1, column2).setValue(a);
        };
    };
    const QList<Case> cases = {
        {"设计 and 审核 swapped", swap(33, colA, 34, colA), false},
        {"宽 and 高 swapped", swap(4, colH, 4, colI), false},
        {"审核 a row down, 日期 with it", [](Worksheet &s, int top) { s.rows(top + 33).insert(); }, true},
        {"审核 moved down alone (a page without 日期)",
         [](Worksheet &s, int top) {
             s.cells(top + 33, colF).clearContents();
             s.cells(top + 34, colA).setValue(s.cellValue(top + 33, colA));
             s.cells(top + 33, colA).clearContents();
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        QList<Page> pages = {page("C1"), page("C2"), page("C3")};
        for (Page &p : pages)
            p.frame = true;
        writePages(s, pages);
        c.edit(s, 69);
        if (!c.off)
            for (int top : {1, 35})
                c.edit(s, top);
        const PagingFaults noted;
        EXPECT_EQ(pageTops(s), c.off ? (QList<int>{1, 35}) : (QList<int>{1, 35, 69}));
        EXPECT_EQ(noted.places().size(), c.off ? 1 : 0);
        book->close(false);
    }
}

// The reader's rows of a list: from its first marker to the row before the
// next page's marker, and whether it cannot be taken whole (a page of it cut
// short or moved, the next page's marker row deleted so that its rows lie
// below the list's last page). A new page goes in only at a boundary with
// whole pages on both sides: where the walk ended only after a last page
// whose rows end there and whose list does not go on below.
TEST_F(Walker, AListsRowsAndThePageBoundaryAfterThePagesComeFromThePageReader)
{
    struct Case {
        const char *name;
        std::function<void(Worksheet &)> edit;
        QString rows;       // listRows of C2's pages the walk met: "first-last", "!" when it has a fault
        QString boundary;   // "end>pageBoundary(end)", 0 where refused
        QString atTops;     // pageBoundary at each page top the walk met
    };
    const QList<Case> cases = {
        {"whole pages", [](Worksheet &) {}, "35-102", "171>171", "1 35 69 103 137"},
        // Its 审核 and 日期 went with the row: the page is cut short.
        {"C2's last row, its 审核, deleted", [](Worksheet &s) { s.rows(102).deleteCells(); }, "35-101!", "103>0", "1 35 0"},
        {"a row deleted inside C2's last page", [](Worksheet &s) { s.rows(80).deleteCells(); }, "35-101!", "103>0", "1 35 0"},
        {"a row inserted inside C2's last page", [](Worksheet &s) { s.rows(80).insert(); }, "35-103!", "103>0", "1 35 0"},
        // C2's second page lies off the grid: the list goes on where no walk reads it.
        {"a row inserted between C2's pages", [](Worksheet &s) { s.rows(69).insert(); }, "35-69!", "69>0", "1 35"},
        {"a row inserted after C2", [](Worksheet &s) { s.rows(103).insert(); }, "35-103", "103>103", "1 35 69"},
        // C3's rows, a row up, lie between C2 and C4's marker: not C2's.
        {"C3's marker row deleted", [](Worksheet &s) { s.rows(103).deleteCells(); }, "35-102!", "103>0", "1 35 69"},
        // C2's second page without its marker: the list goes on there, and
        // nothing goes in between its pages.
        {"C2's second marker cleared", [](Worksheet &s) { s.range("A69").clearContents(); }, "35-68!", "69>0", "1 35"},
        {"C2's second marker written over", [](Worksheet &s) { s.range("A69").setValue("门窗立面图"); }, "35-68!", "69>0",
         "1 35"},
        // A marker pasted over an item row of C2's page ends no page of it.
        {"a marker inside C2's last page", [](Worksheet &s) { s.range("A75").setValue("门窗立面"); }, "35-102", "171>171",
         "1 35 69 103 137"},
        // A copy of a page beside C2's rows lies in them: not taken along.
        {"a page copied beside C2", [](Worksheet &s) { s.range("A1:T34").copy(s.range("X40")); }, "35-102!", "171>171",
         "1 35 69 103 137"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        QList<Page> pages = {page("C1"), page("C2"), page("C2"), page("C3"), page("C4")};
        for (Page &p : pages)
            p.frame = true;
        writePages(s, pages);
        c.edit(s);
        QList<int> tops;
        const int end = walkPages(
            s, 1, [&](int t) { return hasMarker(s, t); }, [](int t) { return t + kPageRows; }, [&](int t) { tops << t; },
            [&](const PagingFault &f) { tops << f.row; });
        QList<int> c2;
        for (int top : tops)
            if (windowNumberText(s, top) == QStringLiteral("C2"))
                c2 << top;
        const ListRows rows = listRows(s, c2, QStringLiteral("C2"));
        EXPECT_EQ(QStringLiteral("%1-%2%3").arg(rows.first).arg(rows.last).arg(rows.fault ? "!" : ""), c.rows);
        EXPECT_EQ(QStringLiteral("%1>%2").arg(end).arg(pageBoundary(s, tops, end, walkEndFault(s, end), end)), c.boundary);
        QStringList atTops;
        for (int top : tops)
            atTops << QString::number(pageBoundary(s, tops, end, walkEndFault(s, end), top));
        EXPECT_EQ(atTops.join(' '), c.atTops);
        book->close(false);
    }
}

// A sheet is decided from all of it: every page frame on it lies in a page
// the walk read or named. A page whose frame stands on its page rows without
// its marker (cleared, written over, moved to B, or a page copied without its
// column A), a page copied beside the pages or below them off the grid, and
// pages that lost eleven columns or more at A (their marker and every label
// but the profile headings and the area captions) are named, never passed
// over; the pages above them are read as before. A page whose first row was
// deleted while pages follow is named by its own frame, not by the next
// page's marker 33 rows down. "U" a page without its marker, "O" a frame out
// of place, "E" the walk's end: row, then the label and where it stands.
TEST_F(Walker, EveryPageFrameOnTheSheetIsReadOrNamed)
{
    auto copyPage = [](const char *from, const char *to) {
        return [=](Worksheet &s) { s.range(QLatin1String(from)).copy(s.range(QLatin1String(to))); };
    };
    auto columnsDeletedAtA = [](int count) {
        return [=](Worksheet &s) { s.range(QStringLiteral("A:%1").arg(columnLetters(count))).entireColumn().deleteCells(); };
    };
    struct Case {
        const char *name;
        std::function<void(Worksheet &)> edit;
        QList<int> tops;   // what the walk takes
        QString faults;
    };
    const QList<Case> cases = {
        {"whole pages", [](Worksheet &) {}, {1, 35, 69}, ""},
        {"the last page's marker cleared", [](Worksheet &s) { s.cells(69, colA).clearContents(); }, {1, 35},
         "U69 却是空的"},
        {"the last page's marker written over", [](Worksheet &s) { s.cells(69, colA).setValue(QStringLiteral("门窗立面图")); },
         {1, 35}, "U69 却是“门窗立面图”"},
        {"the last page's marker moved to B",
         [](Worksheet &s) {
             s.cells(69, colA).clearContents();
             s.cells(69, colB).setValue(QStringLiteral("门窗立面"));
         },
         {1, 35}, "U69 “门窗立面”却在B69"},
        // Blanks around the marker: the walks' trimmed compare takes it.
        {"the last page's marker with blanks around it",
         [](Worksheet &s) { s.cells(69, colA).setValue(QStringLiteral(" 门窗立面 ")); }, {1, 35, 69}, ""},
        {"a one-page sheet's marker cleared",
         [](Worksheet &s) {
             s.range(QStringLiteral("35:102")).entireRow().deleteCells();
             s.cells(1, colA).clearContents();
         },
         {}, "U1 却是空的"},
        {"a page copied as B1:T34 below the last page", copyPage("B1:T34", "B103"), {1, 35, 69}, "U103 却是空的"},
        {"a page copied as B1:T34 a few rows below the last page", copyPage("B1:T34", "B110"), {1, 35, 69},
         "O110 第111行的“代号”在O列"},
        {"a page copied beside the pages", copyPage("A1:T34", "W35"), {1, 35, 69}, "O35 第36行的“代号”在AK列"},
        // Where the walk ends: as a page whose first column was deleted.
        {"a page copied one column left below the pages", copyPage("B1:T34", "A103"), {1, 35, 69}, "E103 代号 O>N"},
        // With its marker a few rows below the last page: the walk's end names it.
        {"a page copied whole a few rows below the last page", copyPage("A1:T34", "A110"), {1, 35, 69}, "E103>110"},
        {"eleven columns deleted at A", columnsDeletedAtA(11), {}, "E1 代号 O>D"},
        {"fifteen columns deleted at A", columnsDeletedAtA(15), {}, "E1 长度 P>A"},
        {"seventeen columns deleted at A", columnsDeletedAtA(17), {}, "E1 角度 R>A"},
        // Only the area captions are left, in A1:B1 (a window schedule's
        // heading row holds them after its other captions); one is no frame.
        {"eighteen columns deleted at A", columnsDeletedAtA(18), {}, "E1 洞口面积 S>A"},
        {"nineteen columns deleted at A", columnsDeletedAtA(19), {}, ""},
        {"the second page's marker row deleted", [](Worksheet &s) { s.rows(35).deleteCells(); }, {1},
         "E35 这页的首行已不在,K列的“玻璃名称”应在第38行,却在第37行"},
        // A middle page that lost its marker is named as such, not as pages
        // without the marker between.
        {"the second page's marker cleared", [](Worksheet &s) { s.cells(35, colA).clearContents(); }, {1}, "E35 A35是空的 >69"},
        {"the second page's marker moved to B",
         [](Worksheet &s) {
             s.cells(35, colA).clearContents();
             s.cells(35, colB).setValue(QStringLiteral("门窗立面"));
         },
         {1}, "E35 A35没有“门窗立面”,它却在B35 >69"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        QList<Page> pages = {page("C1"), page("C2"), page("C3")};
        for (Page &p : pages)
            p.frame = true;
        writePages(s, pages);
        c.edit(s);
        const PagingFaults noted;
        EXPECT_EQ(pageTops(s), c.tops);
        QStringList faults;
        for (const PagingFault &f : noted.places()) {
            const QString text = f.text();
            switch (f.kind) {
            case PagingFault::Kind::Unmarked:
                faults << QStringLiteral("U%1 ").arg(f.row) + text.section(QStringLiteral("应是“门窗立面”,"), 1).section(QLatin1Char('('), 0, 0);
                break;
            case PagingFault::Kind::OutOfPlace:
                faults << QStringLiteral("O%1 ").arg(f.row) + text.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0);
                break;
            case PagingFault::Kind::WalkEnded:
                faults << (f.headless ? QStringLiteral("E%1 ").arg(f.row) + text.section(QStringLiteral("“门窗立面”:"), 1).section(QLatin1Char('('), 0, 0)
                           : f.unmarkedTop ? QStringLiteral("E%1 ").arg(f.row) + text.section(QStringLiteral("首行,但"), 1).section(QLatin1Char('('), 0, 0)
                                                 + QStringLiteral(" >%1").arg(f.markerRow)
                           : f.columnsOff()
                               ? QStringLiteral("E%1 %2 %3>%4").arg(f.row).arg(f.label, columnLetters(f.column), columnLetters(f.foundColumn))
                               : QStringLiteral("E%1>%2").arg(f.row).arg(f.markerRow));
                break;
            case PagingFault::Kind::FrameOff:
                faults << QStringLiteral("F%1").arg(f.row);
                break;
            }
        }
        EXPECT_EQ(faults.join(' '), c.faults);
        book->close(false);
    }

    // Tables that hold some of the frame's texts are no page: a heading row,
    // the title block's labels below the pages, the cell collection's block
    // of a page's hardware headings and title block (from column C), the
    // area captions of a window schedule above their numbers.
    Workbook *book = newBook();
    Worksheet &s = *book->sheet(1);
    int column = 1;
    for (const char *text : {"门窗系列", "窗号", "规格", "单位", "数量", "洞口面积", "铝框面积"})
        s.cells(1, column++).setValue(QString::fromUtf8(text));
    s.cells(2, 6).setValue(2.25);
    s.cells(2, 7).setValue(2.1);
    const Page whole = [] {
        Page p = page("C1");
        p.frame = true;
        return p;
    }();
    writePage(s, 35, whole);
    s.range(QStringLiteral("C57:F67")).copy(s.range(QStringLiteral("C80")));   // rows 23 to 33 of the page
    s.range(QStringLiteral("35:68")).entireRow().deleteCells();
    const PagingFaults noted;
    EXPECT_TRUE(pageTops(s).isEmpty());
    EXPECT_TRUE(noted.isEmpty()) << noted.lines(QString(), QString()).join('\n').toStdString();
    book->close(false);
}

// On a page of the standard format no caption stands over the area cells S2
// and T2: an area cell left empty while the next cell right of it holds a
// number was moved there by a column inserted before it. Such a page is
// named as one whose columns moved; a new page without its areas stands.
TEST_F(Walker, AnAreaCellLeftEmptyBesideANumberIsAColumnMovedOnAStandardPage)
{
    struct Case {
        const char *name;
        std::function<void(Worksheet &)> edit;
        QString fault;   // the first page's: label, its column and where it stands
    };
    const QList<Case> cases = {
        {"whole pages", [](Worksheet &) {}, ""},
        {"a column inserted at S", [](Worksheet &s) { s.columns(colS).insert(); }, "洞口面积 S>T"},
        {"a column inserted at T", [](Worksheet &s) { s.columns(colT).insert(); }, "铝框面积 T>U"},
        {"two columns inserted at S", [](Worksheet &s) { s.range(QStringLiteral("S:T")).entireColumn().insert(); },
         "洞口面积 S>U"},
        {"the areas not entered yet",
         [](Worksheet &s) {
             for (int top : {1, 35}) {
                 s.cells(top + 1, colS).clearContents();
                 s.cells(top + 1, colT).clearContents();
             }
         },
         ""},
        // A text beside an empty area cell is no area moved.
        {"a note beside the areas",
         [](Worksheet &s) {
             for (int top : {1, 35}) {
                 s.cells(top + 1, colS).clearContents();
                 s.cells(top + 1, colT).setValue(QStringLiteral("待定"));
             }
         },
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        Page p = page("C1");
        p.frame = true;
        writePages(s, {p, p});
        for (int top : {1, 35})
            for (const FrameLabel &l : kFrameLabels)
                if (l.templateOnly)
                    s.cells(top + l.pageRow - 1, l.column).clearContents();
        c.edit(s);
        const PagingFaults noted;
        const QList<int> taken = pageTops(s);
        QStringList faults;
        for (const PagingFault &f : noted.places())
            faults << QStringLiteral("%1 %2>%3").arg(f.label, columnLetters(f.column), columnLetters(f.foundColumn));
        if (c.fault.isEmpty()) {
            EXPECT_EQ(taken, (QList<int>{1, 35}));
            EXPECT_TRUE(faults.isEmpty()) << faults.join(' ').toStdString();
        } else {
            EXPECT_TRUE(taken.isEmpty());
            EXPECT_EQ(faults, (QStringList{c.fault, c.fault}));
            EXPECT_TRUE(noted.places().first().text().contains(
                QStringLiteral("第2行的“%1”应在%2列").arg(noted.places().first().label, columnLetters(noted.places().first().column))));
        }
        book->close(false);
    }
}

// Pages of the standard format hold no caption over their area cells: eleven
// columns deleted at A or more leave only the profile headings in row 2
// ("代号", "长度", "数量", "角度", or the last three of them), and the
// sheet's pages are named by them as the walk's end at row 1, not passed over
// as a sheet without cutting lists. Two headings left (sixteen deleted), one
// or none tell no page: a table's heading "数量", "角度" in A:B below the
// pages is none.
TEST_F(Walker, ColumnsDeletedAtAFromStandardPagesNameTheSheet)
{
    struct Case {
        const char *name;
        std::function<void(Worksheet &)> edit;
        QString fault;   // the walk's end: row, label, its column and where it stands
        bool deleted = true;   // columns deleted at A: no page is read
    };
    auto deletedAtA = [](int count) {
        return [=](Worksheet &s) { s.range(QStringLiteral("A:%1").arg(columnLetters(count))).entireColumn().deleteCells(); };
    };
    const QList<Case> cases = {
        {"whole pages", [](Worksheet &) {}, "", false},
        {"ten columns deleted at A", deletedAtA(10), "1 代号 O>E"},
        {"eleven columns deleted at A", deletedAtA(11), "1 代号 O>D"},
        {"twelve columns deleted at A", deletedAtA(12), "1 代号 O>C"},
        {"fourteen columns deleted at A", deletedAtA(14), "1 代号 O>A"},
        {"fifteen columns deleted at A", deletedAtA(15), "1 长度 P>A"},
        {"sixteen columns deleted at A", deletedAtA(16), ""},
        {"seventeen columns deleted at A", deletedAtA(17), ""},
        {"eighteen columns deleted at A", deletedAtA(18), ""},
        {"a heading of 数量 and 角度 in A:B below the pages",
         [](Worksheet &s) {
             s.cells(104, colA).setValue(QStringLiteral("数量"));
             s.cells(104, colB).setValue(QStringLiteral("角度"));
         },
         "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        Page p = page("C1");
        p.frame = true;
        writePages(s, {p, p, p});
        for (int top : {1, 35, 69})
            for (const FrameLabel &l : kFrameLabels)
                if (l.templateOnly)
                    s.cells(top + l.pageRow - 1, l.column).clearContents();
        c.edit(s);
        const PagingFaults noted;
        const QList<int> taken = pageTops(s);
        QStringList faults;
        for (const PagingFault &f : noted.places())
            faults << QStringLiteral("%1 %2 %3>%4").arg(f.row).arg(f.label, columnLetters(f.column), columnLetters(f.foundColumn));
        EXPECT_EQ(faults.join(' '), c.fault);
        if (!c.deleted)
            EXPECT_EQ(taken, (QList<int>{1, 35, 69}));
        if (!c.fault.isEmpty()) {
            EXPECT_TRUE(taken.isEmpty());
            const PagingFault &f = noted.places().first();
            EXPECT_EQ(f.kind, PagingFault::Kind::WalkEnded);
            EXPECT_TRUE(f.columnsOff());
            // The page at row 1 is no page a new one may go below, nor a list to take.
            EXPECT_EQ(pageBoundary(s, {}, 1, f, 1), 0);
            EXPECT_TRUE(rowsOutOfPlace(s, 1).has_value());
            EXPECT_TRUE(f.text().contains(QStringLiteral("第1行应是一页下料单的首行,但A列没有“门窗立面”,而第2行的“%1”应在%2列,却在%3列")
                                              .arg(f.label, columnLetters(f.column), columnLetters(f.foundColumn))))
                << f.text().toStdString();
        }
        book->close(false);
    }
}

// A page the active cell lies in below rows inserted or deleted in a page
// above is named by its own marker, the nearest to its grid row, not by the
// page above's marker up to 33 rows away.
TEST_F(Walker, APageOffTheGridIsNamedByItsOwnMarker)
{
    struct Case {
        const char *name;
        std::function<void(Worksheet &)> edit;
        int top;          // the grid's page top of the active cell
        int markerRow;    // the marker named
    };
    const QList<Case> cases = {
        {"a row inserted in the second page, a cell of the fourth", [](Worksheet &s) { s.rows(40).insert(); }, 103, 104},
        {"a row inserted in the second page, a cell of the third", [](Worksheet &s) { s.rows(40).insert(); }, 69, 70},
        {"a row deleted in the second page, a cell of the third", [](Worksheet &s) { s.rows(40).deleteCells(); }, 69, 68},
        {"a row deleted in the second page, a cell of the fourth", [](Worksheet &s) { s.rows(40).deleteCells(); }, 103, 102},
        {"two rows inserted in the second page, a cell of the fourth",
         [](Worksheet &s) { s.range(QStringLiteral("40:41")).entireRow().insert(); }, 103, 105},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Workbook *book = newBook();
        Worksheet &s = *book->sheet(1);
        QList<Page> pages = {page("C1"), page("C2"), page("C3"), page("C4")};
        for (Page &p : pages)
            p.frame = true;
        writePages(s, pages);
        c.edit(s);
        const std::optional<PagingFault> f = rowsOutOfPlace(s, c.top);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->markerRow, c.markerRow);
        EXPECT_TRUE(f->text().contains(QStringLiteral("第%1行应是一页下料单的首行,但A列没有“门窗立面”,而第%2行的A列是“门窗立面”").arg(c.top).arg(c.markerRow)))
            << f->text().toStdString();
        book->close(false);
    }
}

// A message box names the first places and how many more there are.
TEST(PageLayout, AMessageNamesTheFirstPlacesAndTheCountOfTheRest)
{
    QStringList many;
    for (int i = 1; i <= 300; ++i)
        many << QString::number(i);
    const QStringList shown = shownPlaces(many, QStringLiteral("另有%1处"));
    EXPECT_EQ(shown.size(), kShownPlaces + 1);
    EXPECT_EQ(shown.first(), "1");
    EXPECT_EQ(shown.last(), QStringLiteral("另有%1处").arg(300 - kShownPlaces));
    const QStringList few = many.mid(0, kShownPlaces + 1);
    EXPECT_EQ(shownPlaces(few, QStringLiteral("另有%1处")), few);
}
