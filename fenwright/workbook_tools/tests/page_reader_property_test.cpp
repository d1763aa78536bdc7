// The page reader's invariant over random edits of the sample job, checked
// on the workbook engine in this process: rows and columns inserted, deleted,
// cut and pasted at random places, markers cleared, written over or moved,
// pages copied below or beside the pages, several edits at once. After each,
// the walk over every sheet (scope 0, as the control panel's jobs walk):
//
// - a page the walk hands over is one whose frame stands there, on its rows
//   and columns; a page left untouched is read with the figures it had
//   before the edit (window number, count, areas, every profile, glass and
//   hardware item);
// - every page that still holds its frame (labels of it standing together:
//   three or more on two page rows, one of a header row) is read there or
//   named: a place the walk names (a page whose frame is off, a page without
//   its marker, a frame out of place, the walk's end) lies in its rows or
//   above them, so a run that left it out never ends without an error.
//
// Where each page's cells went is followed by the test itself (a model of
// each edit's moves), not taken from the reader. Shrunk failures become rows
// of the named table below the property.
#include "page_fixture.h"

#include "fenwright/workbook_tools/cutting_list_page.h"
#include "host/editing.h"
#include "platform/excel/edit_state.h"
#include "platform/excel/excel.h"
#include "samples/sample_job.h"

#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <QStringList>
#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

using namespace fx::excel;
using namespace fenwright::pages;

namespace {

constexpr int kPageColumns = 20;   // A to T

// One edit of a sheet of the sample job.
struct Edit {
    enum Kind {
        InsertRows, DeleteRows, InsertColumns, DeleteColumns,
        CutRows,       // rows at..at+count-1 cut and pasted over the rows from `to`
        CutBlock,      // a block of cells cut and pasted at (to, column)
        ClearMarker, TypeOverMarker, PadMarker, MarkerToB,
        CopyPage,      // page `page` (A:T, or B:T with `column` 2) copied to (to, column)
        Kinds
    };
    int kind = InsertRows;
    int sheet = 0;
    int at = 1, count = 1;
    int to = 1, column = 1;
    int width = 1;       // CutBlock's columns
    int page = 0;        // marker edits and copies: the page by its place among the sheet's pages
};

std::string describe(const Edit &e)
{
    static const char *names[] = {"InsertRows", "DeleteRows", "InsertColumns", "DeleteColumns", "CutRows", "CutBlock",
                                  "ClearMarker", "TypeOverMarker", "PadMarker", "MarkerToB", "CopyPage"};
    std::ostringstream o;
    o << names[e.kind] << "{sheet " << e.sheet << ", at " << e.at << ", count " << e.count << ", to " << e.to
      << ", column " << e.column << ", width " << e.width << ", page " << e.page << "}";
    return o.str();
}

// How RapidCheck shows an edit in a counterexample.
void showValue(const Edit &e, std::ostream &os) { os << describe(e); }

} // namespace

namespace rc {
template <>
struct Arbitrary<Edit> {
    // Every choice over its whole range whatever the run's size (RapidCheck
    // scales ranges by it); shrinking still goes towards the first values.
    static Gen<Edit> arbitrary()
    {
        return gen::resize(kNominalSize, gen::exec([] {
            Edit e;
            e.kind = *gen::inRange(0, int(Edit::Kinds));
            e.sheet = *gen::inRange(0, 2);
            const int rows = e.sheet == 0 ? 306 : 170;   // the sample's pages: 9 on 1#楼, 5 on 2#楼
            // Row edits land on page boundaries or inside pages, blocks of
            // one to twelve rows or whole pages.
            e.at = *gen::inRange(1, rows + 36);
            e.count = *gen::oneOf(gen::inRange(1, 13), gen::element(34, 68));
            switch (e.kind) {
            case Edit::InsertColumns:
            case Edit::DeleteColumns:
                e.at = *gen::inRange(1, 25);
                e.count = *gen::inRange(1, 13);
                break;
            case Edit::CutRows:
                e.to = *gen::inRange(1, rows + 36);
                break;
            case Edit::CutBlock:
                e.count = *gen::inRange(1, 13);
                e.column = *gen::inRange(1, 21);
                e.width = *gen::inRange(1, 6);
                e.to = *gen::inRange(1, rows + 36);
                e.page = *gen::inRange(1, 24);   // the destination column
                break;
            case Edit::CopyPage:
                e.page = *gen::inRange(0, 9);
                e.column = *gen::element(1, 2, 23);   // A:T below, B:T below, beside the pages
                e.to = *gen::inRange(0, 41);          // rows below the last one used (beside: from row 1)
                break;
            default:
                e.page = *gen::inRange(0, 9);
                break;
            }
            return e;
        }));
    }
};
} // namespace rc

namespace {

// What a page holds, as the jobs read it: window number, count, areas, and
// its items section by section down to the first blank name.
QString figures(Worksheet &s, int top)
{
    auto text = [&](int row, int column) {
        const QVariant v = s.cellValue(row, column);
        return isError(v) ? v.value<CellError>().text() : fx::vb::Trim(fx::vb::CStr(v));
    };
    QStringList out{text(top + 1, colG), text(top + 1, colI), text(top + 1, colS), text(top + 1, colT)};
    for (int r = top + 2; r <= top + 33 && !text(r, colN).isEmpty(); ++r)
        out << QStringLiteral("P:%1|%2|%3|%4|%5").arg(text(r, colN), text(r, colO), text(r, colP), text(r, colQ), text(r, colR));
    for (int r = top + 4; r <= top + 15 && !text(r, colK).isEmpty(); ++r)
        out << QStringLiteral("G:%1|%2|%3|%4").arg(text(r, colH), text(r, colI), text(r, colJ), text(r, colK));
    for (int slot = 0; slot < 16; ++slot) {
        const HardwareSlot h = hardwareSlot(top, slot);
        if (text(h.row, h.nameColumn).isEmpty())
            break;
        out << QStringLiteral("H:%1|%2|%3|%4|%5")
                   .arg(text(h.row, h.nameColumn), text(h.row, h.codeColumn()), text(h.row, h.unitColumn()),
                        text(h.row, h.quantityColumn()), text(h.row, h.requirementColumn()));
    }
    return out.join(QLatin1Char('\n'));
}

// Where the cells of each page of the sample job went: the test's own model
// of the edits, one entry per cell of the page that held anything.
struct Model {
    struct Cell {
        int pageRow, column;   // in the page (1-34, 1-20)
        int row, col;          // where it stands now; row 0 when it is gone
        bool label = false;    // one of kFrameLabels
        int labelIndex = -1;
    };
    struct Page {
        int sheet;
        int origin;            // the sample's page whose content it holds
        int firstTop;          // the sample's first page of its list: its count cell
        int top;               // the sample's page: its first row in the sample
        QList<Cell> cells;
        bool changed = false;  // a cell of it was written over in place
        bool padded = false;   // only its marker got blanks around it (still the marker)
    };
    QList<Page> pages;         // the sample's, then the copies
    QStringList byHand;        // the figures of the sample's pages, by origin

    int alive(const Page &p, const std::function<bool(const Cell &)> &which = {}) const
    {
        return int(std::count_if(p.cells.begin(), p.cells.end(), [&](const Cell &c) { return c.row && (!which || which(c)); }));
    }
};

// The sample job, built once, and its pages as the model starts them.
struct Sample {
    // What the editing tells or asks (a note that something stays where it
    // was) is answered with the box's default button, as a user pressing Enter.
    fx::ScopedScriptedUi ui;
    Application app;
    Workbook *book = nullptr;
    std::shared_ptr<WorkbookState> state;
    Model start;

    Sample()
    {
        wbtest::ensureApp();
        ui.ui.answerWhen(QString(), QStringLiteral("Enter"));
        book = app.workbooks()->add();
        fx::samples::buildSampleJob(book);
        state = WorkbookState::ofWorkbook(book);
        for (int s = 0; s < 2; ++s) {
            Worksheet &sheet = *book->sheet(s + 1);
            int firstTop = 1;
            QString number;
            for (int top = 1; cellText(sheet, top, colA) == pageMarker(); top += kPageRows) {
                if (windowNumber(sheet, top) != number)
                    firstTop = top;
                number = windowNumber(sheet, top);
                Model::Page p{s, int(start.pages.size()), firstTop, top, {}};
                for (int r = 1; r <= kPageRows; ++r)
                    for (int c = 1; c <= kPageColumns; ++c) {
                        const Range cell = sheet.cells(top + r - 1, c);
                        if (cell.value().isNull() && !cell.hasFormula())
                            continue;
                        Model::Cell m{r, c, top + r - 1, c};
                        for (int i = 0; i < int(std::size(kFrameLabels)); ++i)
                            if (kFrameLabels[i].pageRow == r && kFrameLabels[i].column == c) {
                                m.label = true;
                                m.labelIndex = i;
                            }
                        p.cells << m;
                    }
                start.pages << p;
                start.byHand << figures(sheet, top);
            }
        }
    }
    static Sample &get()
    {
        static Sample sample;
        return sample;
    }
};

// The model's pages of a sheet in the order of their marker cell's row (the
// sample's pages whose marker still stands, then nothing else).
QList<int> markedPages(const Model &m, int sheet)
{
    QList<int> out;
    for (int i = 0; i < m.pages.size(); ++i) {
        const Model::Page &p = m.pages[i];
        if (p.sheet != sheet || p.cells.isEmpty() || p.cells.first().pageRow != 1 || p.cells.first().column != 1
            || !p.cells.first().row)
            continue;
        out << i;
    }
    std::sort(out.begin(), out.end(), [&](int a, int b) { return m.pages[a].cells.first().row < m.pages[b].cells.first().row; });
    return out;
}

int lastUsedRow(Worksheet &s)
{
    Area used;
    return s.usedBounds(used) ? used.bottom : 0;
}

// Makes the edit through the shell's editing, as a user would, and moves the
// model's cells as the edit moves them.
void apply(const Edit &e, Workbook &book, fx::shell::Editing &editing, Model &m)
{
    Worksheet &s = *book.sheet(e.sheet + 1);
    s.activate();
    auto select = [&](const QString &address) { s.range(address).select(); };
    auto onSheet = [&](const std::function<void(Model::Cell &)> &move) {
        for (Model::Page &p : m.pages)
            if (p.sheet == e.sheet)
                for (Model::Cell &c : p.cells)
                    if (c.row)
                        move(c);
    };
    // A paste over [top..bottom] x [left..right] changes every page whose
    // block (34 rows, A to T, where its first cell left) it meets, its empty
    // cells too.
    auto touch = [&](int top, int bottom, int left, int right) {
        for (Model::Page &p : m.pages) {
            if (p.sheet != e.sheet)
                continue;
            const auto a = std::find_if(p.cells.begin(), p.cells.end(), [](const Model::Cell &c) { return c.row; });
            if (a == p.cells.end())
                continue;
            const int pageTop = a->row - a->pageRow + 1, pageLeft = a->col - a->column + 1;
            if (top <= pageTop + kPageRows - 1 && bottom >= pageTop && left <= pageLeft + kPageColumns - 1 && right >= pageLeft)
                p.changed = true;
        }
    };
    // Cells of the block [top..bottom] x [left..right] moved by (dr, dc),
    // the destination's cells overwritten (a cut and paste).
    auto moveBlock = [&](int top, int bottom, int left, int right, int dr, int dc) {
        auto inside = [](const Model::Cell &c, int t, int b, int l, int r) { return c.row >= t && c.row <= b && c.col >= l && c.col <= r; };
        QList<Model::Cell *> moving;
        onSheet([&](Model::Cell &c) {
            if (inside(c, top, bottom, left, right))
                moving << &c;
        });
        touch(top + dr, bottom + dr, left + dc, right + dc);
        onSheet([&](Model::Cell &c) {
            if (inside(c, top + dr, bottom + dr, left + dc, right + dc) && !moving.contains(&c))
                c.row = 0;
        });
        for (Model::Cell *c : moving) {
            c->row += dr;
            c->col += dc;
            if (c->row < 1 || c->row > kMaxRows || c->col < 1 || c->col > kMaxColumns)
                c->row = 0;
        }
    };
    auto cutPaste = [&](const QString &from, const QString &to) {
        select(from);
        editing.cut();
        select(to);
        editing.paste();
    };
    switch (e.kind) {
    case Edit::InsertRows:
        select(QStringLiteral("A%1:A%2").arg(e.at).arg(e.at + e.count - 1));
        editing.insertRows();
        onSheet([&](Model::Cell &c) { c.row += c.row >= e.at ? e.count : 0; });
        break;
    case Edit::DeleteRows:
        select(QStringLiteral("A%1:A%2").arg(e.at).arg(e.at + e.count - 1));
        editing.deleteRows();
        onSheet([&](Model::Cell &c) { c.row = c.row < e.at ? c.row : c.row < e.at + e.count ? 0 : c.row - e.count; });
        break;
    case Edit::InsertColumns:
        select(QStringLiteral("%1:%2").arg(columnLetters(e.at), columnLetters(e.at + e.count - 1)));
        editing.insertColumns();
        onSheet([&](Model::Cell &c) { c.col += c.col >= e.at ? e.count : 0; });
        break;
    case Edit::DeleteColumns:
        select(QStringLiteral("%1:%2").arg(columnLetters(e.at), columnLetters(e.at + e.count - 1)));
        editing.deleteColumns();
        onSheet([&](Model::Cell &c) {
            if (c.col >= e.at + e.count)
                c.col -= e.count;
            else if (c.col >= e.at)
                c.row = 0;
        });
        break;
    case Edit::CutRows:
        if (e.to == e.at)
            break;
        cutPaste(QStringLiteral("%1:%2").arg(e.at).arg(e.at + e.count - 1), QStringLiteral("A%1").arg(e.to));
        moveBlock(e.at, e.at + e.count - 1, 1, kMaxColumns, e.to - e.at, 0);
        break;
    case Edit::CutBlock: {
        const int right = e.column + e.width - 1;
        if (e.to == e.at && e.page == e.column)
            break;
        cutPaste(QStringLiteral("%1%2:%3%4").arg(columnLetters(e.column)).arg(e.at).arg(columnLetters(right)).arg(e.at + e.count - 1),
                 QStringLiteral("%1%2").arg(columnLetters(e.page)).arg(e.to));
        moveBlock(e.at, e.at + e.count - 1, e.column, right, e.to - e.at, e.page - e.column);
        break;
    }
    case Edit::ClearMarker:
    case Edit::TypeOverMarker:
    case Edit::PadMarker:
    case Edit::MarkerToB: {
        const QList<int> marked = markedPages(m, e.sheet);
        if (marked.isEmpty())
            break;
        Model::Page &p = m.pages[marked[e.page % marked.size()]];
        Model::Cell &marker = p.cells.first();
        const QString at = QStringLiteral("%1%2").arg(columnLetters(marker.col)).arg(marker.row);
        s.range(at).select();
        if (e.kind == Edit::ClearMarker) {
            editing.clearContents();
            marker.row = 0;
        } else if (e.kind == Edit::TypeOverMarker) {
            editing.type(at, QStringLiteral("门窗立面图"));
            p.changed = true;
        } else if (e.kind == Edit::PadMarker) {
            editing.type(at, QStringLiteral(" 门窗立面 "));
            p.padded = true;
        } else {
            cutPaste(at, QStringLiteral("%1%2").arg(columnLetters(marker.col + 1)).arg(marker.row));
            moveBlock(marker.row, marker.row, marker.col, marker.col, 0, 1);
        }
        break;
    }
    case Edit::CopyPage: {
        // A sample page whose cells all stand together, copied whole (its
        // columns A or B to T) below the last row used or beside the pages.
        QList<int> whole;
        for (int i = 0; i < m.pages.size(); ++i) {
            const Model::Page &p = m.pages[i];
            if (p.sheet != e.sheet || p.changed || m.alive(p) != p.cells.size())
                continue;
            const int dr = p.cells.first().row - p.cells.first().pageRow, dc = p.cells.first().col - p.cells.first().column;
            if (std::all_of(p.cells.begin(), p.cells.end(), [&](const Model::Cell &c) { return c.row - c.pageRow == dr && c.col - c.column == dc; }))
                whole << i;
        }
        if (whole.isEmpty())
            break;
        const Model::Page source = m.pages[whole[e.page % whole.size()]];
        const int top = source.cells.first().row - source.cells.first().pageRow + 1;
        const int left = source.cells.first().col - source.cells.first().column + 1;
        const int from = e.column == 2 ? left + 1 : left;
        const int toRow = e.column == 23 ? std::max(1, e.to) : lastUsedRow(s) + 1 + e.to;
        const int toColumn = e.column == 23 ? left + 22 : from + (e.column == 2 ? 0 : 0);
        if (toRow + kPageRows - 1 > kMaxRows)
            break;
        select(QStringLiteral("%1%2:%3%4").arg(columnLetters(from)).arg(top).arg(columnLetters(left + kPageColumns - 1)).arg(top + kPageRows - 1));
        editing.copy();
        select(QStringLiteral("%1%2").arg(columnLetters(toColumn)).arg(toRow));
        editing.paste();
        const int dr = toRow - top, dc = toColumn - from;
        touch(toRow, toRow + kPageRows - 1, toColumn, toColumn + (left + kPageColumns - 1 - from));
        onSheet([&](Model::Cell &c) {
            if (c.row >= toRow && c.row < toRow + kPageRows && c.col >= toColumn && c.col <= toColumn + (left + kPageColumns - 1 - from))
                c.row = 0;
        });
        Model::Page copy = source;
        copy.cells.clear();
        for (Model::Cell c : source.cells)
            if (c.col >= from) {
                c.row += dr;
                c.col += dc;
                copy.cells << c;
            }
        m.pages << copy;
        break;
    }
    default:
        break;
    }
}

// The labels of a page that stand together at one place: for each place
// (first row, column A) the labels there; the place with most of them.
struct Standing {
    int top = 0, left = 0;
    quint32 labels = 0;
};
Standing standing(const Model::Page &p)
{
    std::map<std::pair<int, int>, quint32> at;
    for (const Model::Cell &c : p.cells)
        if (c.row && c.label)
            at[{c.row - c.pageRow + 1, c.col - c.column + 1}] |= quint32(1) << c.labelIndex;
    Standing best;
    for (const auto &[place, labels] : at)
        if (std::popcount(labels) > std::popcount(best.labels))
            best = {place.first, place.second, labels};
    return best;
}

// Whether labels standing together are still a page's frame: three or more
// on two page rows or more, one of them on page row 1 or 2.
bool holdsFrame(quint32 labels)
{
    quint64 rows = 0;
    for (int i = 0; i < int(std::size(kFrameLabels)); ++i)
        if (labels & (quint32(1) << i))
            rows |= quint64(1) << kFrameLabels[i].pageRow;
    return std::popcount(labels) >= 3 && std::popcount(rows) >= 2 && (rows & 0b110);
}

// Every cell of the page stands where it stood, all moved together by
// whole rows, nothing of it written over, and the count cell its quantities
// and areas read (I2 of its list's first page) is still there.
bool untouched(const Model &m, const Model::Page &p)
{
    if (p.changed || p.cells.isEmpty() || m.alive(p) != p.cells.size())
        return false;
    const Model::Cell &a = p.cells.first();
    if (a.col != a.column
        || !std::all_of(p.cells.begin(), p.cells.end(), [&](const Model::Cell &c) {
               return c.row - c.pageRow == a.row - a.pageRow && c.col == c.column;
           }))
        return false;
    for (const Model::Page &first : m.pages.mid(0, m.byHand.size()))
        if (first.sheet == p.sheet && first.top == p.firstTop)
            return std::any_of(first.cells.begin(), first.cells.end(),
                               [](const Model::Cell &c) { return c.pageRow == 2 && c.column == colI && c.row; });
    return false;
}

struct Outcome {
    QStringList violations;
    bool anyFault = false;
};

// The edits made on a fresh copy of the sample, the walk over every sheet,
// and what of the invariant it broke.
Outcome check(const std::vector<Edit> &edits)
{
    Sample &sample = Sample::get();
    sample.state->restore();
    Workbook &book = *sample.book;
    Model m = sample.start;
    m.byHand = sample.start.byHand;
    {
        fx::shell::Editing editing(&sample.app, [] {});
        for (const Edit &e : edits)
            apply(e, book, editing, m);
    }
    book.sheet(1)->activate();
    book.sheet(1)->range(QStringLiteral("A1")).select();

    // The walk of the control panel's jobs over every open workbook.
    struct Read {
        int sheet, top;
        QString figures;
    };
    QList<Read> reads;
    const PagingFaults noted;
    forEachPage(WalkStart::remember(sample.app), 0, CountTest::Off, [&](Worksheet &s, int top) {
        reads.append({s.index() - 1, top, figures(s, top)});
    });

    Outcome out;
    out.anyFault = !noted.isEmpty();
    QList<bool> readExactly(m.pages.size(), false);
    for (const Read &r : reads) {
        // A page read where its frame stands: every label of it on the rows
        // read lies where the layout puts it (no row or column of it moved),
        // three of them at least. Cells cut and pasted inside it, or pasted
        // over it from elsewhere, are content, not a move; a page joined from
        // two by rows deleted between them is the lower one's.
        QList<int> from;
        for (int k = 0; k < m.pages.size(); ++k) {
            const Model::Page &p = m.pages[k];
            if (p.sheet != r.sheet)
                continue;
            int labels = 0;
            bool inPlace = true;
            for (const Model::Cell &c : p.cells) {
                if (!c.label || !c.row || c.row < r.top || c.row > r.top + kPageRows - 1)
                    continue;
                const bool there = c.row == r.top + c.pageRow - 1 && c.col == c.column;
                inPlace = inPlace && there;
                labels += there;
            }
            if (inPlace && labels >= 3)
                from << k;
        }
        if (from.isEmpty()) {
            out.violations << QStringLiteral("sheet %1 row %2 read where no page's frame stands").arg(r.sheet + 1).arg(r.top);
            continue;
        }
        for (int k : from)
            readExactly[k] = true;
        const Model::Page &p = m.pages[from.first()];
        if (from.size() == 1 && untouched(m, p) && r.figures != m.byHand[p.origin])
            out.violations << QStringLiteral("sheet %1 row %2 (the sample's page at row %3) read otherwise:\n%4\nexpected\n%5")
                                  .arg(r.sheet + 1)
                                  .arg(r.top)
                                  .arg(m.pages[p.origin].top)
                                  .arg(r.figures, m.byHand[p.origin]);
    }
    // An untouched page on a page top that a walk from row 1 reaches (every
    // page top above it holds the marker) is read, not named.
    for (int i = 0; i < m.pages.size(); ++i) {
        const Model::Page &p = m.pages[i];
        if (readExactly[i] || !untouched(m, p))
            continue;
        const int top = p.cells.first().row - p.cells.first().pageRow + 1;
        if ((top - 1) % kPageRows != 0 || p.cells.first().pageRow != 1 || p.cells.first().column != 1)
            continue;
        Worksheet &s = *book.sheet(p.sheet + 1);
        bool reached = true;
        for (int t = 1; t <= top && reached; t += kPageRows)
            reached = cellText(s, t, colA) == pageMarker();
        if (reached)
            out.violations << QStringLiteral("sheet %1: the sample's page at row %2, untouched at row %3, not read")
                                  .arg(p.sheet + 1)
                                  .arg(m.pages[p.origin].top)
                                  .arg(top);
    }
    // Every page still holding its frame is read or lies where a place named is.
    for (int i = 0; i < m.pages.size(); ++i) {
        const Model::Page &p = m.pages[i];
        const Standing at = standing(p);
        if (readExactly[i] || !holdsFrame(at.labels))
            continue;
        int first = kMaxRows, last = 0;
        for (const Model::Cell &c : p.cells)
            if (c.row) {
                first = std::min(first, c.row);
                last = std::max(last, c.row);
            }
        const QString sheetName = book.sheet(p.sheet + 1)->name();
        const bool named = std::any_of(noted.places().begin(), noted.places().end(), [&](const PagingFault &f) {
            if (f.sheet != sheetName)
                return false;
            if (f.kind == PagingFault::Kind::WalkEnded)
                return f.row <= last;
            return f.row <= last && f.row + kPageRows - 1 >= first;
        });
        if (!named)
            out.violations << QStringLiteral("sheet %1: the sample's page at row %2%3, its frame at row %4 column %5, "
                                             "neither read nor named")
                                  .arg(p.sheet + 1)
                                  .arg(m.pages[p.origin].top)
                                  .arg(i >= m.byHand.size() ? QStringLiteral(" (a copy)") : QString())
                                  .arg(at.top)
                                  .arg(at.left);
    }
    if (!out.violations.isEmpty()) {
        QStringList places;
        for (const PagingFault &f : noted.places())
            places << f.text();
        out.violations << QStringLiteral("named: ") + places.join(QStringLiteral("; "));
    }
    return out;
}

std::string report(const std::vector<Edit> &edits, const Outcome &o)
{
    std::string s;
    for (const Edit &e : edits)
        s += describe(e) + "\n";
    return s + o.violations.join(QLatin1Char('\n')).toStdString();
}

} // namespace

RC_GTEST_PROP(PageReaderProperty, EveryPageIsReadWhereItsFrameStandsOrNamed, ())
{
    // One to four edits, as often one as four.
    const int count = *rc::gen::resize(rc::kNominalSize, rc::gen::inRange(1, 5));
    const auto edits = *rc::gen::container<std::vector<Edit>>(count, rc::gen::arbitrary<Edit>());
    const Outcome o = check(edits);
    if (!o.violations.isEmpty())
        RC_FAIL(report(edits, o));
}

// Edits the property found faults with, shrunk, and the issue's own cases:
// each must keep every page read where its frame stands or named.
TEST(PageReaderProperty, NamedEdits)
{
    struct Case {
        const char *name;
        std::vector<Edit> edits;
        bool named;   // a place is named
    };
    auto edit = [](int kind, int sheet, int at, int count = 1, int to = 1, int column = 1, int width = 1, int page = 0) {
        Edit e;
        e.kind = kind;
        e.sheet = sheet;
        e.at = at;
        e.count = count;
        e.to = to;
        e.column = column;
        e.width = width;
        e.page = page;
        return e;
    };
    const QList<Case> cases = {
        {"nothing", {}, false},
        {"C0606's marker cleared on 2#楼", {edit(Edit::ClearMarker, 1, 1, 1, 1, 1, 1, 4)}, true},
        {"C0606's marker written over", {edit(Edit::TypeOverMarker, 1, 1, 1, 1, 1, 1, 4)}, true},
        {"C0606's marker moved to B", {edit(Edit::MarkerToB, 1, 1, 1, 1, 1, 1, 4)}, true},
        {"C0606's marker with blanks around it", {edit(Edit::PadMarker, 1, 1, 1, 1, 1, 1, 4)}, false},
        {"C2115's page copied as B1:T34 below 1#楼's pages", {edit(Edit::CopyPage, 0, 1, 1, 0, 2, 1, 8)}, true},
        {"C2115's page copied whole on the next page top", {edit(Edit::CopyPage, 0, 1, 1, 0, 1, 1, 8)}, false},
        {"C2115's page copied as B1:T34 five rows below 1#楼's pages", {edit(Edit::CopyPage, 0, 1, 1, 5, 2, 1, 8)}, true},
        {"C0606's page copied beside 2#楼's pages", {edit(Edit::CopyPage, 1, 1, 1, 3, 23, 1, 4)}, true},
        // Found by the property: the page named at the walk's end (C0606's
        // rows below a page of rows inserted under its marker) hid a page
        // copied as B1:T34 further down, as if it reached to the sheet's end.
        {"a page of rows inserted in C0606, then C1515 copied as B1:T34 below",
         {edit(Edit::InsertRows, 1, 138, 34), edit(Edit::CopyPage, 1, 1, 34, 0, 2, 1, 0)}, true},
        // C0915's rows 26 to 32 pasted over M2124's rows 11 to 17 ("工程名称"
        // over its "技术要求:"), then ZC3618's marker cleared: M2124 was read,
        // its "技术要求:" taken from ZC3618's page 34 rows down.
        {"rows pasted over a page's requirement label, the next page's marker cleared",
         {edit(Edit::CutRows, 0, 94, 7, 181), edit(Edit::ClearMarker, 0, 1, 34, 1, 1, 1, 6)}, true},
        {"eleven columns deleted at A", {edit(Edit::DeleteColumns, 1, 1, 11)}, true},
        {"twelve columns deleted at A", {edit(Edit::DeleteColumns, 0, 1, 12)}, true},
        {"M4827's marker row deleted", {edit(Edit::DeleteRows, 1, 69)}, true},
        {"a whole page deleted", {edit(Edit::DeleteRows, 1, 35, 34)}, false},
        // An empty page between: the walk ends there and names the pages after it.
        {"a page's rows inserted between pages", {edit(Edit::InsertRows, 0, 69, 34)}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = check(c.edits);
        EXPECT_TRUE(o.violations.isEmpty()) << report(c.edits, o);
        EXPECT_EQ(o.anyFault, c.named);
    }
}
