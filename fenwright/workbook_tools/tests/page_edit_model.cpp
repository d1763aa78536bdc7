/*
 * Mirrors edits made to a sample workbook in a model of where each sample page's cells end up, so
 * a page walk over the edited book can be checked against it. Sample builds the sample job once
 * and records, for every page, its non-empty cells by place on the page and place on the sheet,
 * and the figures read from it. edited() restores that state and replays Edits through apply(),
 * which runs each editing command and then moves, kills or flags the model's cells to match.
 * checkWalk() walks the edited book and turns every read that no model page explains, and every
 * framed page neither read nor named in a paging fault, into a violation.
 */
#include "page_edit_model.h"

#include "page_fixture.h"

#include "common/vb.h"
#include "samples/sample_job.h"

#include <QStringList>
#include <algorithm>
#include <bit>
#include <map>
#include <sstream>

using namespace fx::excel;
using namespace fenwright::pages;

namespace pagemodel {

// Prints the kind by name and every field, whether or not that kind uses it, so report() and
// failing cases show edits in one form.
std::string describe(const Edit &e)
{
    // Indexed by e.kind, so the order must follow the Edit kinds' values; the assert below checks
    // only the count.
    static const char *names[] = {"InsertRows", "DeleteRows", "InsertColumns", "DeleteColumns", "CutRows",
                                  "CutBlock", "ClearMarker", "TypeOverMarker", "PadMarker", "MarkerToB",
                                  "CopyPage", "SortSection", "Fill", "TypeOverLabel", "ClearLabel", "LongPiece"};
    static_assert(std::size(names) == Edit::Kinds);
    std::ostringstream o;
    o << names[e.kind] << "{sheet " << e.sheet << ", at " << e.at << ", count " << e.count << ", to " << e.to
      << ", column " << e.column << ", width " << e.width << ", page " << e.page << "}";
    return o.str();
}

// Lets RapidCheck print a generated edit in describe()'s form.
void showValue(const Edit &e, std::ostream &os) { os << describe(e); }

// Builds an Edit from positional values; fields a kind ignores are still set as given.
Edit edit(int kind, int sheet, int at, int count, int to, int column, int width, int page)
{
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
}

// Reads the page whose marker row is top into one text, used both for the sample's expected
// figures and for each page the walk reads, so equal pages give equal strings. It holds the four
// header cells of page row 2, then one P line per row from page row 3 until column N is empty (32
// at most), one G line per row from page row 5 until K is empty (12 at most), and one H line per
// hardware slot until a slot's name is empty (16 at most).
QString figures(Worksheet &s, int top)
{
    // An error cell gives its error's text; any other value is converted to a string and trimmed.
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

// Counts the page's cells still on the sheet (row non-zero); a null filter counts them all.
int Model::alive(const Page &p, const std::function<bool(const Cell &)> &which) const
{
    return int(std::count_if(p.cells.begin(), p.cells.end(), [&](const Cell &c) { return c.row && (!which || which(c)); }));
}

// Builds the sample once: answers the confirmation questions, builds the sample job in a new
// workbook, snapshots its state for edited(), and records the model of the first two sheets'
// pages.
Sample::Sample()
{
    wbtest::ensureApp();
    // The commands after the walk: a delete asked about goes ahead, a
    // template is applied without saving the job first.
    ui.ui.answerWhen(QStringLiteral("确定要删除"), QStringLiteral("Yes"));
    ui.ui.answerWhen(QStringLiteral("需要保存吗"), QStringLiteral("No"));
    // Any other question gets "Enter".
    ui.ui.answerWhen(QString(), QStringLiteral("Enter"));
    book = app.workbooks()->add();
    fx::samples::buildSampleJob(book);
    // Taken after the job is built, so restore() returns the book to exactly the sample.
    state = WorkbookState::ofWorkbook(book);
    for (int s = 0; s < 2; ++s) {
        Worksheet &sheet = *book->sheet(s + 1);
        // firstTop is the top of the first page of the current run of pages sharing one window
        // number; each page records it.
        int firstTop = 1;
        QString number;
        // Pages are taken as consecutive kPageRows-row blocks from row 1 for as long as column A
        // holds the marker; the first block without it ends the sheet's pages.
        for (int top = 1; cellText(sheet, top, colA) == pageMarker(); top += kPageRows) {
            if (windowNumber(sheet, top) != number)
                firstTop = top;
            number = windowNumber(sheet, top);
            // origin is the page's index in start.pages, which is also its index in byHand, so
            // copies keep pointing at the sample page they came from.
            Model::Page p{s, int(start.pages.size()), firstTop, top, {}};
            for (int r = 1; r <= kPageRows; ++r)
                for (int c = 1; c <= kPageColumns; ++c) {
                    const Range cell = sheet.cells(top + r - 1, c);
                    // Cells with neither a value nor a formula are not modelled.
                    if (cell.value().isNull() && !cell.hasFormula())
                        continue;
                    // pageRow and column give the cell's place on the page, row and col its place
                    // on the sheet; they start equal in column and offset by the page top in row.
                    Model::Cell m{r, c, top + r - 1, c};
                    // When two frame labels share a place, the later one's index is kept.
                    for (int i = 0; i < int(std::size(kFrameLabels)); ++i)
                        if (kFrameLabels[i].pageRow == r && kFrameLabels[i].column == c) {
                            m.label = true;
                            m.labelIndex = i;
                        }
                    p.cells << m;
                }
            start.pages << p;
            // figures of the untouched sample page, in the same order as start.pages.
            start.byHand << figures(sheet, top);
        }
    }
}

// One sample per process, built on first use; each edited() call restores it rather than building
// again.
Sample &Sample::get()
{
    static Sample sample;
    return sample;
}

Model Sample::edited(const std::vector<Edit> &edits)
{
    // Each run starts from the sample workbook and the sample model, whatever earlier runs did.
    state->restore();
    Model m = start;
    {
        // The editing scope ends before the selection below is changed.
        fx::shell::Editing editing(&app, [] {});
        for (const Edit &e : edits)
            apply(e, *book, editing, m);
    }
    // Leaves sheet 1 active with A1 selected whatever the edits selected last.
    book->sheet(1)->activate();
    book->sheet(1)->range(QStringLiteral("A1")).select();
    return m;
}

// Indexes into m.pages of the pages on the sheet whose first cell is the page's marker cell (page
// row 1, column 1) and is still on the sheet, sorted by the row the marker stands on now.
QList<int> markedPages(const Model &m, int sheet)
{
    QList<int> out;
    for (int i = 0; i < m.pages.size(); ++i) {
        const Model::Page &p = m.pages[i];
        // A cleared marker, or a copy taken from column B that has no marker cell, leaves its page
        // out.
        if (p.sheet != sheet || p.cells.isEmpty() || p.cells.first().pageRow != 1 || p.cells.first().column != 1
            || !p.cells.first().row)
            continue;
        out << i;
    }
    std::sort(out.begin(), out.end(), [&](int a, int b) { return m.pages[a].cells.first().row < m.pages[b].cells.first().row; });
    return out;
}

namespace {

// Bottom row of the sheet's used area, or 0 when it has none.
int lastUsedRow(Worksheet &s)
{
    Area used;
    return s.usedBounds(used) ? used.bottom : 0;
}

// True when any merged area shares a cell with a; bounds are inclusive on all four sides.
bool meetsMerge(Worksheet &s, const Area &a)
{
    return std::any_of(s.merges().begin(), s.merges().end(), [&](const Area &m) {
        return !(m.bottom < a.top || m.top > a.bottom || m.right < a.left || m.left > a.right);
    });
}

// The sections a sort takes: their first and last page rows and columns.
struct Section {
    // Rows are page rows and columns page columns, turned into sheet places from the marker's
    // place when sorting.
    int firstRow, lastRow, left, right;
};
// A sort picks one of these by e.to % 3.
constexpr Section kSections[] = {{3, 34, colN, colR}, {5, 16, colH, colK}, {24, 31, colB, colF}};

// Makes an edit the editing may refuse (a sort whose key column holds
// nothing to sort by): true when made; false, with whatever it changed
// undone, when it was refused.
bool madeEdit(fx::shell::Editing &editing, const std::function<void()> &edit)
{
    // Recorded so that, on failure, an undo runs only when the failed edit left a step of its own
    // on the history.
    const int depth = editing.history().undoDepth();
    try {
        edit();
        return true;
    } catch (const std::exception &) {
        if (editing.history().undoDepth() > depth)
            editing.undo();
        return false;
    }
}

} // namespace

// Runs one edit on the book through the editing commands, then mirrors it in m: a cell's row set
// to 0 means it left the sheet (deleted, written over or pushed off), changed marks a page whose
// content was altered in place, and moves shift row and col while pageRow and column keep the
// cell's place on its page.
void apply(const Edit &e, Workbook &book, fx::shell::Editing &editing, Model &m)
{
    // e.sheet counts from 0, the workbook's sheets from 1.
    Worksheet &s = *book.sheet(e.sheet + 1);
    s.activate();
    auto select = [&](const QString &address) { s.range(address).select(); };
    auto address = [](int row, int column) { return QStringLiteral("%1%2").arg(columnLetters(column)).arg(row); };
    // Visits only cells still on the sheet, of every page on the edited sheet.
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
            // The page's position is derived from its first cell still standing; a page with none
            // is never marked changed.
            const auto a = std::find_if(p.cells.begin(), p.cells.end(), [](const Model::Cell &c) { return c.row; });
            if (a == p.cells.end())
                continue;
            // For example a cell of page row 3, column 5 standing at row 40, column 7 puts the
            // page's block at top 38, left 3.
            const int pageTop = a->row - a->pageRow + 1, pageLeft = a->col - a->column + 1;
            if (top <= pageTop + kPageRows - 1 && bottom >= pageTop && left <= pageLeft + kPageColumns - 1 && right >= pageLeft)
                p.changed = true;
        }
    };
    // The cells of [top..bottom] x [left..right] written over in place.
    auto overwrite = [&](int top, int bottom, int left, int right) {
        // Pages are flagged before their cells are dropped, since touch needs a standing cell to
        // place each page.
        touch(top, bottom, left, right);
        onSheet([&](Model::Cell &c) {
            if (c.row >= top && c.row <= bottom && c.col >= left && c.col <= right)
                c.row = 0;
        });
    };
    // Cells of the block [top..bottom] x [left..right] moved by (dr, dc),
    // the destination's cells overwritten (a cut and paste).
    auto moveBlock = [&](int top, int bottom, int left, int right, int dr, int dc) {
        auto inside = [](const Model::Cell &c, int t, int b, int l, int r) { return c.row >= t && c.row <= b && c.col >= l && c.col <= r; };
        // The moving cells are taken before the destination is cleared, so that when source and
        // destination overlap the cells being moved are not dropped as overwritten.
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
            // A cell moved past the sheet's edges is dropped.
            if (c->row < 1 || c->row > kMaxRows || c->col < 1 || c->col > kMaxColumns)
                c->row = 0;
        }
    };
    // Cuts the source range and pastes at the destination's top-left cell.
    auto cutPaste = [&](const QString &from, const QString &to) {
        select(from);
        editing.cut();
        select(to);
        editing.paste();
    };
    // The marked page the edit names, or null when the sheet has none.
    auto markedPage = [&]() -> Model::Page * {
        // e.page is wrapped by the number of marked pages, counted from the topmost marker down.
        const QList<int> marked = markedPages(m, e.sheet);
        return marked.isEmpty() ? nullptr : &m.pages[marked[e.page % marked.size()]];
    };
    switch (e.kind) {
    case Edit::InsertRows:
        select(QStringLiteral("A%1:A%2").arg(e.at).arg(e.at + e.count - 1));
        editing.insertRows();
        // Cells at or below e.at move down by count: inserting 34 rows at 35 moves a cell at row
        // 35 to 69.
        onSheet([&](Model::Cell &c) { c.row += c.row >= e.at ? e.count : 0; });
        break;
    case Edit::DeleteRows:
        select(QStringLiteral("A%1:A%2").arg(e.at).arg(e.at + e.count - 1));
        editing.deleteRows();
        // Rows at..at+count-1 go; rows below move up: at 10, count 3 drops rows 10 to 12 and moves
        // row 13 to 10.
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
        // Columns right of the deleted ones move left; cells in the deleted columns go.
        onSheet([&](Model::Cell &c) {
            if (c.col >= e.at + e.count)
                c.col -= e.count;
            else if (c.col >= e.at)
                c.row = 0;
        });
        break;
    case Edit::CutRows:
        // Cutting rows onto themselves is skipped, in the book as in the model.
        if (e.to == e.at)
            break;
        // Whole rows are cut and pasted at column A of row e.to; the model moves every column with
        // them.
        cutPaste(QStringLiteral("%1:%2").arg(e.at).arg(e.at + e.count - 1), QStringLiteral("A%1").arg(e.to));
        moveBlock(e.at, e.at + e.count - 1, 1, kMaxColumns, e.to - e.at, 0);
        break;
    case Edit::CutBlock: {
        // For a block, e.page is the destination column and e.to the destination row.
        const int right = e.column + e.width - 1;
        if (e.to == e.at && e.page == e.column)
            break;
        cutPaste(QStringLiteral("%1%2:%3%4").arg(columnLetters(e.column)).arg(e.at).arg(columnLetters(right)).arg(e.at + e.count - 1),
                 address(e.to, e.page));
        moveBlock(e.at, e.at + e.count - 1, e.column, right, e.to - e.at, e.page - e.column);
        break;
    }
    case Edit::ClearMarker:
    case Edit::TypeOverMarker:
    case Edit::PadMarker:
    case Edit::MarkerToB: {
        // All four marker edits act on the marker cell of the marked page e.page chooses; with no
        // marked page nothing happens.
        Model::Page *p = markedPage();
        if (!p)
            break;
        // The marker is the page's first cell, as markedPages requires.
        Model::Cell &marker = p->cells.first();
        const QString at = address(marker.row, marker.col);
        s.range(at).select();
        if (e.kind == Edit::ClearMarker) {
            editing.clearContents();
            // With its marker gone the page drops out of markedPages for later edits.
            marker.row = 0;
        } else if (e.kind == Edit::TypeOverMarker) {
            // The typed text stays in the marker cell, so the cell stands but the page counts as
            // changed.
            editing.type(at, QStringLiteral("门窗立面图"));
            p->changed = true;
        } else if (e.kind == Edit::PadMarker) {
            // Flags the page padded rather than changed.
            editing.type(at, QStringLiteral(" 门窗立面 "));
            p->padded = true;
        } else {
            // Moves the marker one column right, into column B of the page.
            cutPaste(at, address(marker.row, marker.col + 1));
            moveBlock(marker.row, marker.row, marker.col, marker.col, 0, 1);
        }
        break;
    }
    case Edit::TypeOverLabel:
    case Edit::ClearLabel: {
        Model::Page *p = markedPage();
        if (!p)
            break;
        // e.column picks one of the frame labels, wrapped by their count; the first standing cell
        // of the page with that index is edited.
        const int label = e.column % int(std::size(kFrameLabels));
        const auto c = std::find_if(p->cells.begin(), p->cells.end(),
                                    [&](const Model::Cell &c) { return c.row && c.labelIndex == label; });
        if (c == p->cells.end())
            break;
        const QString at = address(c->row, c->col);
        s.range(at).select();
        if (e.kind == Edit::ClearLabel)
            editing.clearContents();
        else
            editing.type(at, QStringLiteral("备注"));
        // Cleared or typed over, the label no longer stands as the page's label.
        c->row = 0;
        p->changed = true;
        break;
    }
    case Edit::LongPiece: {
        Model::Page *p = markedPage();
        if (!p)
            break;
        // The profile rows of the page that still hold a length.
        QList<Model::Cell *> lengths;
        // Cells of column P from kProfileFirstRow on that still stand.
        for (Model::Cell &c : p->cells)
            if (c.row && c.column == colP && c.pageRow >= kProfileFirstRow)
                lengths << &c;
        if (lengths.isEmpty())
            break;
        const Model::Cell &c = *lengths[e.at % lengths.size()];
        static const char *values[] = {"7000", "6001", "0", "-24"};
        // e.to picks one of four values; the fourth is typed one column to the right of the P
        // cell.
        const int which = e.to % 4;
        const QString at = address(c.row, which == 3 ? c.col + 1 : c.col);
        s.range(at).select();
        editing.type(at, QString::fromLatin1(values[which]));
        p->changed = true;
        break;
    }
    case Edit::SortSection: {
        Model::Page *p = markedPage();
        if (!p)
            break;
        const Model::Cell &marker = p->cells.first();
        // Example with the first section (rows 3 to 34, 32 rows): e.at 40 gives first 3 + 8 = 11,
        // and e.count 30 gives last 11 + 30 % 24 = 17, so last never passes the section's end.
        const Section &section = kSections[e.to % 3];
        const int rows = section.lastRow - section.firstRow + 1;
        const int first = section.firstRow + e.at % rows;
        const int last = first + e.count % (section.lastRow - first + 1);
        // Sheet columns are the section's page columns moved by the marker's column.
        const int left = marker.col + section.left - 1, right = marker.col + section.right - 1;
        const Area a{marker.row + first - 1, left, marker.row + last - 1, right};
        // A one-row block has nothing to sort, and a block meeting merged cells is not sorted.
        if (a.rows() < 2 || meetsMerge(s, a))
            break;
        // A block holding a label of a page is no section's: not sorted.
        bool labelInside = false;
        // Labels of every page on the sheet count, not only the sorted page's.
        onSheet([&](Model::Cell &c) { labelInside = labelInside || (c.label && a.contains(c.row, c.col)); });
        if (labelInside)
            break;
        s.range(address(a.top, a.left) + QLatin1Char(':') + address(a.bottom, a.right)).select();
        // The key column is 1 + e.column wrapped by the block's width; e.width's parity gives the
        // second argument.
        if (!madeEdit(editing, [&] { editing.sort(1 + e.column % a.columns(), e.width % 2 == 1, false); }))
            break;
        // The cells stay in the block, in another order: content, not a move.
        touch(a.top, a.bottom, a.left, a.right);
        break;
    }
    case Edit::Fill: {
        // 2 to 13 rows and 1 to 6 columns: count 5 and width 2 give 7 rows by 3 columns.
        const int rows = 2 + e.count % 12, columns = 1 + e.width % 6;
        const Area a{e.at, e.column, e.at + rows - 1, e.column + columns - 1};
        // Even e.to fills down, odd fills right.
        const bool down = e.to % 2 == 0;
        // A fill right needs a second column to fill into.
        if ((!down && a.columns() < 2) || meetsMerge(s, a))
            break;
        s.range(address(a.top, a.left) + QLatin1Char(':') + address(a.bottom, a.right)).select();
        if (!madeEdit(editing, [&] { down ? editing.fillDown() : editing.fillRight(); }))
            break;
        // The first row (down) or column (right) is the source; the rest is written over.
        if (down)
            overwrite(a.top + 1, a.bottom, a.left, a.right);
        else
            overwrite(a.top, a.bottom, a.left + 1, a.right);
        break;
    }
    case Edit::CopyPage: {
        // A sample page whose cells all stand together, copied whole (its
        // columns A or B to T) below the last row used, beside the pages,
        // over another page, or below the pages as a new window.
        QList<int> whole;
        // Candidates are pages on the sheet not changed and not new windows, with every cell
        // standing and all moved by one offset, so the page can be copied as a block.
        for (int i = 0; i < m.pages.size(); ++i) {
            const Model::Page &p = m.pages[i];
            if (p.sheet != e.sheet || p.changed || p.newCount || m.alive(p) != p.cells.size())
                continue;
            const int dr = p.cells.first().row - p.cells.first().pageRow, dc = p.cells.first().col - p.cells.first().column;
            if (std::all_of(p.cells.begin(), p.cells.end(), [&](const Model::Cell &c) { return c.row - c.pageRow == dr && c.col - c.column == dc; }))
                whole << i;
        }
        if (whole.isEmpty())
            break;
        // Taken by value, since m.pages grows before the copy is built.
        const Model::Page source = m.pages[whole[e.page % whole.size()]];
        const int top = source.cells.first().row - source.cells.first().pageRow + 1;
        const int left = source.cells.first().col - source.cells.first().column + 1;
        // Column code 2 copies from B, leaving out column A and so the marker.
        const int from = e.column == 2 ? left + 1 : left;
        int toRow = 0, toColumn = from;
        // Beside: 22 columns right of the source, from row e.to (at least 1).
        if (e.column == 23) {
            toRow = std::max(1, e.to);
            toColumn = left + 22;
        } else if (e.column == 3) {
            const QList<int> marked = markedPages(m, e.sheet);
            if (marked.isEmpty())
                break;
            const Model::Cell &target = m.pages[marked[e.to % marked.size()]].cells.first();
            toRow = target.row;
            toColumn = target.col;
        } else if (e.column == 4) {
            // The next page top after the last used row: with 34-row pages, 306 gives 307 and 310
            // gives 341.
            toRow = (lastUsedRow(s) + kPageRows - 1) / kPageRows * kPageRows + 1;
        } else {
            toRow = lastUsedRow(s) + 1 + e.to;
        }
        // A copy that would not fit on the sheet is skipped.
        if (toRow + kPageRows - 1 > kMaxRows || toColumn < 1 || toColumn + kPageColumns > kMaxColumns)
            break;
        select(address(top, from) + QLatin1Char(':') + address(top + kPageRows - 1, left + kPageColumns - 1));
        editing.copy();
        select(address(toRow, toColumn));
        editing.paste();
        const int dr = toRow - top, dc = toColumn - from;
        // Cleared before the copy is added, so the copy's own cells are not dropped; it has the
        // source's width.
        overwrite(toRow, toRow + kPageRows - 1, toColumn, toColumn + (left + kPageColumns - 1 - from));
        Model::Page copy = source;
        copy.cells.clear();
        // Cells left of the copied range (column A when copying from B) are not copied.
        for (Model::Cell c : source.cells)
            if (c.col >= from) {
                c.row += dr;
                c.col += dc;
                copy.cells << c;
            }
        if (e.column == 4) {
            // A new window: its number and count typed over the copy's.
            copy.newNumber = QStringLiteral("N%1").arg(m.pages.size());
            copy.newCount = 1 + e.to % 20;
            select(address(toRow + 1, toColumn + colG - 1));
            editing.type(address(toRow + 1, toColumn + colG - 1), copy.newNumber);
            editing.type(address(toRow + 1, toColumn + colI - 1), QString::number(copy.newCount));
        }
        // The copy keeps the source's origin, so reports name the sample page it came from.
        m.pages << copy;
        break;
    }
    default:
        break;
    }
}

// Groups the page's standing labels by where each one puts the page's top-left corner (its sheet
// place less its page place) and returns the corner holding the most labels; on a tie the smallest
// row, then column, wins.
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

// True for at least three labels, spread over at least two page rows, one of which is page row 1
// or 2: labels on rows 1, 1 and 5 pass; rows 3, 5 and 7 fail.
bool holdsFrame(quint32 labels)
{
    quint64 rows = 0;
    for (int i = 0; i < int(std::size(kFrameLabels)); ++i)
        if (labels & (quint32(1) << i))
            rows |= quint64(1) << kFrameLabels[i].pageRow;
    return std::popcount(labels) >= 3 && std::popcount(rows) >= 2 && (rows & 0b110);
}

// Whether a page whose frame now starts left of column A (columns of it deleted at A) still stands
// as a frame.
bool leftOfDeletedColumns(const Model::Page &p, const Standing &at)
{
    // Only a corner left of column A with labels standing applies.
    if (at.left >= 1 || !at.labels)
        return false;
    // The page's labels right of the columns deleted, whether they still
    // stand or not; the ones still on the sheet.
    const int deleted = 1 - at.left;
    // at.left of -2 means page columns 1 to 3 were deleted, so deleted is 3.
    quint32 right = 0, alive = 0, templateOnly = 0;
    for (const Model::Cell &c : p.cells)
        if (c.label) {
            if (c.column > deleted)
                right |= quint32(1) << c.labelIndex;
            if (c.row)
                alive |= quint32(1) << c.labelIndex;
        }
    // The labels of page row 1 marked template-only in the layout.
    for (int i = 0; i < int(std::size(kFrameLabels)); ++i)
        if (kFrameLabels[i].templateOnly && kFrameLabels[i].pageRow == 1)
            templateOnly |= quint32(1) << i;
    // Every standing label must be at this corner and lie right of the deleted columns.
    if (alive != at.labels || right != at.labels)
        return false;
    // Either exactly the template-only row-1 labels stand, or at least three labels stand and none
    // of them is template-only.
    return at.labels == templateOnly || (!(at.labels & templateOnly) && std::popcount(at.labels) >= 3);
}

// Whether a page should read exactly as the sample did: not changed or new, every cell standing,
// moved only by whole rows with no column shift, and the first page of its window still holding
// its cell at page row 2, column I.
bool untouched(const Model &m, const Model::Page &p)
{
    if (p.changed || p.newCount || p.cells.isEmpty() || m.alive(p) != p.cells.size())
        return false;
    const Model::Cell &a = p.cells.first();
    if (a.col != a.column
        || !std::all_of(p.cells.begin(), p.cells.end(), [&](const Model::Cell &c) {
               return c.row - c.pageRow == a.row - a.pageRow && c.col == c.column;
           }))
        return false;
    // Among the sample's own pages only, the page on the same sheet whose top is p's firstTop
    // decides; with none, p is not untouched.
    for (const Model::Page &first : m.pages.mid(0, m.byHand.size()))
        if (first.sheet == p.sheet && first.top == p.firstTop)
            return std::any_of(first.cells.begin(), first.cells.end(),
                               [](const Model::Cell &c) { return c.pageRow == 2 && c.column == colI && c.row; });
    return false;
}

// Walks the sample book from the remembered start, records each page read, and checks every read
// and every model page against the rules in the comments below.
Outcome checkWalk(Model &m)
{
    Sample &sample = Sample::get();
    Workbook &book = *sample.book;
    Outcome out;
    // Holds the places the walk names; it is read after the walk.
    const PagingFaults noted;
    forEachPage(WalkStart::remember(sample.app), 0, CountTest::Off, [&](Worksheet &s, int top) {
        out.reads.append({s.index() - 1, top, figures(s, top), {}});
    });
    out.anyFault = !noted.isEmpty();
    out.named = noted.places();
    // Per model page: whether some read had its labels in place.
    QList<bool> readExactly(m.pages.size(), false);
    for (Read &r : out.reads) {
        // A page read where its frame stands: the labels standing exactly
        // where the layout puts them on the rows read, of whichever pages
        // they came from, are three at least, and a page that has labels
        // there has its other labels on those rows in place too, or another
        // page's label of the same place stands there. Cells cut and pasted
        // inside it, or pasted over it from elsewhere, are content, not a
        // move; a page fused from two by whole rows cut, pasted or deleted
        // (the upper rows of one, the lower rows of another, each in its
        // place) stands as one page with the labels of both, and a label of
        // the upper page left higher up among the lower page's rows is
        // content there. A label missing from its place while its page's
        // label stands elsewhere on the rows is a shift: not a frame.
        quint32 inPlace = 0;
        // Labels standing exactly at this read's rows, in their own column; contributing lists the
        // pages they came from.
        QList<int> contributing;
        for (int k = 0; k < m.pages.size(); ++k) {
            const Model::Page &p = m.pages[k];
            if (p.sheet != r.sheet)
                continue;
            bool any = false;
            for (const Model::Cell &c : p.cells)
                if (c.label && c.row && c.row == r.top + c.pageRow - 1 && c.col == c.column) {
                    inPlace |= quint32(1) << c.labelIndex;
                    any = true;
                }
            if (any)
                contributing << k;
        }
        // A label of a contributing page standing inside the read rows but out of its place, with
        // no label of that index in place, makes the read a shift.
        bool shifted = false;
        for (int k : contributing)
            for (const Model::Cell &c : m.pages[k].cells)
                if (c.label && c.row >= r.top && c.row <= r.top + kPageRows - 1
                    && !(c.row == r.top + c.pageRow - 1 && c.col == c.column) && !(inPlace & (quint32(1) << c.labelIndex)))
                    shifted = true;
        r.from = contributing;
        if (std::popcount(inPlace) < 3 || shifted) {
            out.violations << QStringLiteral("sheet %1 row %2 read where no page's frame stands").arg(r.sheet + 1).arg(r.top);
            continue;
        }
        for (int k : r.from)
            readExactly[k] = true;
        // Figures are compared only for reads made of a single page.
        if (r.from.size() != 1)
            continue;
        const Model::Page &p = m.pages[r.from.first()];
        if (untouched(m, p) && r.figures != m.byHand[p.origin])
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
        // Only pages on the 34-row grid from row 1, their marker cell standing in column A, can be
        // reached.
        if ((top - 1) % kPageRows != 0 || p.cells.first().pageRow != 1 || p.cells.first().column != 1)
            continue;
        Worksheet &s = *book.sheet(p.sheet + 1);
        bool reached = true;
        // Every grid top from 1 down to the page's own must hold the marker.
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
        if (readExactly[i] || !(holdsFrame(at.labels) || leftOfDeletedColumns(p, at)))
            continue;
        // The rows the page's standing cells now span.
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
            // A walk that ended at or above the page's lowest cell covers it.
            if (f.kind == PagingFault::Kind::WalkEnded)
                return f.row <= last;
            // Any other fault covers the page when its 34-row block from f.row overlaps the page's
            // rows.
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
    // Lists every named place after the violations to help read a failure.
    if (!out.violations.isEmpty()) {
        QStringList places;
        for (const PagingFault &f : noted.places())
            places << f.text();
        out.violations << QStringLiteral("named: ") + places.join(QStringLiteral("; "));
    }
    return out;
}

// The edits, one per line, followed by the violations.
std::string report(const std::vector<Edit> &edits, const Outcome &o)
{
    std::string s;
    for (const Edit &e : edits)
        s += describe(e) + "\n";
    return s + o.violations.join(QLatin1Char('\n')).toStdString();
}

} // namespace pagemodel

namespace rc {

// Every choice over its whole range whatever the run's size (RapidCheck
// scales ranges by it); shrinking still goes towards the first values.
Gen<pagemodel::Edit> Arbitrary<pagemodel::Edit>::arbitrary()
{
    using pagemodel::Edit;
    // gen::inRange excludes its upper bound: kind covers every Edit kind, sheet is 0 or 1.
    return gen::resize(kNominalSize, gen::exec([] {
        Edit e;
        e.kind = *gen::inRange(0, int(Edit::Kinds));
        e.sheet = *gen::inRange(0, 2);
        const int rows = e.sheet == 0 ? 306 : 170;   // the sample's pages: 9 on 1#楼, 5 on 2#楼
        // Row edits land on page boundaries or inside pages, blocks of
        // one to twelve rows or whole pages.
        e.at = *gen::inRange(1, rows + 36);
        // Either 1 to 12 rows, or one or two whole 34-row pages.
        e.count = *gen::oneOf(gen::inRange(1, 13), gen::element(34, 68));
        switch (e.kind) {
        case Edit::InsertColumns:
        case Edit::DeleteColumns:
            // Columns 1 to 24, 1 to 12 at a time.
            e.at = *gen::inRange(1, 25);
            e.count = *gen::inRange(1, 13);
            // Deleted at A: up to every column of a page (what is left of it).
            if (e.kind == Edit::DeleteColumns && e.at == 1)
                e.count = *gen::inRange(1, 21);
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
            // The codes apply() reads for CopyPage.
            e.column = *gen::element(1, 2, 23, 3, 4);   // A:T below, B:T below, beside, over a page, a new window
            // 0 to 40.
            e.to = *gen::inRange(0, 41);                // rows below the last one used (beside: from row 1), the page, the count
            break;
        case Edit::SortSection:
            e.page = *gen::inRange(0, 9);
            // Ranges cover every section, start row, length, key column and sort order that
            // apply() wraps by modulo.
            e.to = *gen::inRange(0, 3);
            e.at = *gen::inRange(0, 32);
            e.count = *gen::inRange(1, 32);
            e.column = *gen::inRange(0, 5);
            e.width = *gen::inRange(0, 2);
            break;
        case Edit::Fill:
            // 2 to 13 rows, 1 to 6 columns, from columns 1 to 20, down or right.
            e.count = *gen::inRange(0, 12);
            e.column = *gen::inRange(1, 21);
            e.width = *gen::inRange(0, 6);
            e.to = *gen::inRange(0, 2);
            break;
        case Edit::TypeOverLabel:
        case Edit::ClearLabel:
            e.page = *gen::inRange(0, 9);
            e.column = *gen::inRange(0, int(std::size(fenwright::pages::kFrameLabels)));
            break;
        case Edit::LongPiece:
            e.page = *gen::inRange(0, 9);
            e.at = *gen::inRange(0, 32);
            e.to = *gen::inRange(0, 4);
            break;
        default:
            e.page = *gen::inRange(0, 9);
            break;
        }
        return e;
    }));
}

} // namespace rc
