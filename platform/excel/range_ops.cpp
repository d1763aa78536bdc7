#include "platform/excel/range_ops.h"
#include "platform/excel/application.h"
#include "platform/excel/collation.h"
#include "platform/excel/formula.h"
#include "platform/excel/shape.h"
#include "platform/excel/sheet_notes.h"
#include "platform/excel/workbook.h"
#include "platform/excel/xlsx.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <QRegularExpression>
#include <algorithm>
#include <set>

namespace fx::excel::ops {

namespace {

bool wholeColumns(const Area &a) { return a.top == 1 && a.bottom == kMaxRows; }
bool wholeRows(const Area &a) { return a.left == 1 && a.right == kMaxColumns; }

Worksheet *sheetOf(const Range &r)
{
    Worksheet *s = r.worksheet();
    if (!s || !s->workbook() || r.areaList().isEmpty())
        throw VbError(424, QStringLiteral("要求对象"));
    return s;
}

// Rewrites the references into `target` of every formula of the workbook.
// `movedCells` (when given) tells, before `fn` rewrites it, whether a
// reference reads cells that went away or moved within it without its
// changing (a whole column when rows are deleted or inserted above cells
// it holds): its formula is marked as one whose inputs changed, as a range
// that grows or shrinks is, and so is a formula reading a defined name
// whose range does either; a formula reading a defined name whose range
// moved is marked when it reads positions (ROW of the name). `alongRows`:
// the cells moved up or down, else left or right.
void adjustReferences(Worksheet *target, bool alongRows, const std::function<bool(formula::RefSpec &)> &fn,
                      const std::function<bool(const formula::RefSpec &)> &movedCells = {})
{
    Workbook *book = target->workbook();
    // Rewrites a reference into the target; `changed` when cells went out of,
    // came into or moved within the range it reads, `moved` when the range
    // now stands elsewhere. False when the reference is gone.
    auto rewrite = [&](formula::RefSpec &ref, bool own, bool &changed, bool &moved) {
        const bool intoTarget = ref.hasSheet ? ref.sheet.compare(target->name(), Qt::CaseInsensitive) == 0 : own;
        if (!intoTarget)
            return true;
        const formula::RefSpec before = ref;
        changed = changed || (movedCells && movedCells(ref));
        const bool kept = fn(ref);
        changed = changed || !kept || ref.r2 - ref.r1 != before.r2 - before.r1 || ref.c2 - ref.c1 != before.c2 - before.c1;
        moved = moved || ref.r1 != before.r1 || ref.c1 != before.c1;
        return kept;
    };
    const bool names = book->definesNames(); // formulas are parsed only then
    for (Worksheet *s : book->sheets()) {
        bool own = s == target;
        for (auto &[r, row] : s->rowMap()) {
            for (Cell &c : row.cells) {
                if (!c.hasFormula())
                    continue;
                bool resized = false, namedMoved = false, ownMoved = false;
                // The names it reads, before they are rewritten below.
                if (const formula::Expr *expr = names ? c.sharedFormula()->expr() : nullptr) {
                    QList<formula::RefSpec> named;
                    formula::collectNameReferences(*expr, named, s);
                    for (formula::RefSpec &ref : named)
                        rewrite(ref, false, resized, namedMoved);
                }
                if (own || formula::mayReferToSheet(c.sharedFormula()->text(), target->name())) {
                    const QString old = c.formula();
                    const QString f = formula::rewriteReferences(old, [&](formula::RefSpec &ref) {
                        return rewrite(ref, own, resized, ownMoved);
                    });
                    if (f != old) {
                        s->setFormulaAt(r, c, f);
                        Worksheet::noteRepositioned(c, alongRows, !alongRows); // ROW(A5) now reads A6
                    }
                } else if (!resized && !namedMoved)
                    continue;
                if (namedMoved)
                    Worksheet::noteRepositioned(c, alongRows, !alongRows); // ROW(pos) of a name now over A6
                if (resized)
                    c.setChangedSinceRead(true);
                c.markStale();
            }
        }
    }
}

// Moves along one axis: [first, last] removed (count > 0) or inserted before `first` (count < 0 means insert).
struct Shift {
    bool rows;          // rows move (up/down) or columns (left/right)
    int first, last;    // the deleted or inserted band along the moving axis
    int crossFirst, crossLast; // the band across (columns for row moves); full for entire rows/columns
    bool insert;
    int n() const { return last - first + 1; }
};

bool adjustRef(formula::RefSpec &ref, const Shift &sh)
{
    int &a1 = sh.rows ? ref.r1 : ref.c1;
    int &a2 = sh.rows ? ref.r2 : ref.c2;
    int x1 = sh.rows ? ref.c1 : ref.r1;
    int x2 = sh.rows ? ref.c2 : ref.r2;
    bool alongWhole = sh.rows ? ref.wholeColumns : ref.wholeRows;
    if (alongWhole)
        return true; // A:A does not change when rows move
    if (std::min(x1, x2) < sh.crossFirst || std::max(x1, x2) > sh.crossLast)
        return true; // only references lying wholly across the moved band follow it
    if (a1 > a2)
        std::swap(a1, a2);
    const int limit = sh.rows ? kMaxRows : kMaxColumns;
    int n = sh.n();
    if (sh.insert) {
        if (a1 >= sh.first)
            a1 += n;
        if (a2 >= sh.first)
            a2 += n;
        if (a2 > limit) {
            if (a1 > limit)
                return false;
            a2 = limit;
        }
        return true;
    }
    if (a2 < sh.first)
        return true;
    if (a1 > sh.last) {
        a1 -= n;
        a2 -= n;
        return true;
    }
    if (a1 >= sh.first && a2 <= sh.last)
        return false;
    int na1 = a1 < sh.first ? a1 : sh.first;
    int na2 = a2 > sh.last ? a2 - n : sh.first - 1;
    a1 = na1;
    a2 = na2;
    return true;
}

// Whether a reference of several rows (columns) reaches the sheet's last row
// (column) along the axis of the shift: from the first, it is a whole column
// (row), A1:A1048576 as A:A; from further down (B2:B1048576) its end stays at
// the last row when rows come or go, and only its start moves.
bool reachesLast(const formula::RefSpec &ref, const Shift &sh, bool fromFirst)
{
    const int a1 = sh.rows ? ref.r1 : ref.c1, a2 = sh.rows ? ref.r2 : ref.c2;
    const int limit = sh.rows ? kMaxRows : kMaxColumns;
    return std::max(a1, a2) == limit && std::min(a1, a2) < limit && (!fromFirst || std::min(a1, a2) == 1);
}

// A reference of a formula or a defined name when cells move: as adjustRef
// moves it, except that one reaching the last row (column) keeps its end
// there, as spreadsheet programs keep it, and one over all of them does not
// move, as a whole column does not.
bool adjustFormulaRef(formula::RefSpec &ref, const Shift &sh)
{
    if (reachesLast(ref, sh, true))
        return true;
    const bool sticky = reachesLast(ref, sh, false) && sh.last < (sh.rows ? kMaxRows : kMaxColumns);
    if (!adjustRef(ref, sh))
        return false;
    if (sticky) {
        int &a1 = sh.rows ? ref.r1 : ref.c1;
        int &a2 = sh.rows ? ref.r2 : ref.c2;
        (a1 > a2 ? a1 : a2) = sh.rows ? kMaxRows : kMaxColumns;
    }
    return true;
}

// Where whole rows (columns) are deleted or inserted: the columns (rows) in
// which cells go or move, those of the deleted band and past it (past the
// inserted band's first row or column). A reference over whole columns
// (rows) keeps its size and place when rows (columns) go or come, yet reads
// less than before where the band held cells, and what it holds at each
// position moves where cells stand past the band (MATCH and INDEX over the
// column give other figures).
std::set<int> heldFromBand(Worksheet *s, const Shift &sh)
{
    std::set<int> held;
    const bool entire = sh.rows ? (sh.crossFirst == 1 && sh.crossLast == kMaxColumns)
                                : (sh.crossFirst == 1 && sh.crossLast == kMaxRows);
    if (!entire)
        return held;
    const auto &rows = s->rowMap();
    if (sh.rows) {
        for (auto it = rows.lower_bound(sh.first); it != rows.end(); ++it)
            for (const Cell &c : it->second.cells)
                if (!c.isEmpty())
                    held.insert(c.col);
        return held;
    }
    for (const auto &[r, rd] : rows)
        for (auto c = rd.cells.rbegin(); c != rd.cells.rend() && c->col >= sh.first; ++c)
            if (!c->isEmpty()) {
                held.insert(r);
                break;
            }
    return held;
}

// Whether a reference over whole columns (rows), or one reaching the last
// row (column), reads cells that went or moved (`held`, from heldFromBand).
bool readsMovedCells(const formula::RefSpec &ref, const Shift &sh, const std::set<int> &held)
{
    if (held.empty() || !((sh.rows ? ref.wholeColumns : ref.wholeRows) || reachesLast(ref, sh, false)))
        return false;
    const int x1 = std::min(sh.rows ? ref.c1 : ref.r1, sh.rows ? ref.c2 : ref.r2);
    const int x2 = std::max(sh.rows ? ref.c1 : ref.r1, sh.rows ? ref.c2 : ref.r2);
    const auto it = held.lower_bound(x1);
    return it != held.end() && *it <= x2;
}

// After cells shifted within a band: the addresses they left. A reference
// lying across the band stays, so what it reads there is gone (inserted: the
// cells made room for; deleted: the band's end, from the deleted cells on).
void noteVacated(Worksheet *s, const Shift &sh)
{
    const int last = sh.insert ? sh.last : (sh.rows ? kMaxRows : kMaxColumns);
    s->noteCleared(sh.rows ? Area{sh.first, sh.crossFirst, last, sh.crossLast}
                           : Area{sh.crossFirst, sh.first, sh.crossLast, last});
}

// The formulas of a row that moved up or down whole: those reading rows changed.
void noteRowMoved(const RowData &row)
{
    for (const Cell &c : row.cells)
        Worksheet::noteRepositioned(c, true, false);
}

// Moves the cells of the band across [crossFirst, crossLast] along the axis.
void moveCells(Worksheet *s, const Shift &sh)
{
    auto &rows = s->rowMap();
    const int n = sh.n();
    const bool entire = sh.rows ? (sh.crossFirst == 1 && sh.crossLast == kMaxColumns)
                                : (sh.crossFirst == 1 && sh.crossLast == kMaxRows);
    if (sh.rows) {
        if (entire) {
            std::map<int, RowData> moved;
            for (auto &[r, rd] : rows) {
                if (sh.insert) {
                    int nr = r >= sh.first ? r + n : r;
                    if (nr > kMaxRows)
                        continue;
                    if (nr != r)
                        noteRowMoved(rd);
                    moved.emplace(nr, std::move(rd));
                } else {
                    if (r >= sh.first && r <= sh.last)
                        continue;
                    if (r > sh.last)
                        noteRowMoved(rd);
                    moved.emplace(r > sh.last ? r - n : r, std::move(rd));
                }
            }
            rows.swap(moved);
            return;
        }
        // Part of the columns: take the cells out, put them back at their new rows.
        std::vector<std::pair<int, Cell>> taken;
        for (auto it = rows.lower_bound(sh.first); it != rows.end(); ++it) {
            auto &cells = it->second.cells;
            for (auto c = cells.begin(); c != cells.end();) {
                if (c->col >= sh.crossFirst && c->col <= sh.crossLast) {
                    if (sh.insert || it->first > sh.last)
                        taken.emplace_back(it->first, std::move(*c));
                    c = cells.erase(c);
                } else
                    ++c;
            }
        }
        for (auto &[r, cell] : taken) {
            int nr = sh.insert ? r + n : r - n;
            if (nr < 1 || nr > kMaxRows)
                continue;
            int col = cell.col;
            Cell &dst = s->cellAt(nr, col);
            dst = std::move(cell);
            Worksheet::noteMoved(dst);
        }
        for (auto it = rows.begin(); it != rows.end();)
            it = it->second.empty() ? rows.erase(it) : std::next(it);
        noteVacated(s, sh);
        return;
    }
    // Columns move left or right within rows [crossFirst, crossLast].
    for (auto it = rows.lower_bound(sh.crossFirst); it != rows.end() && it->first <= sh.crossLast; ++it) {
        auto &cells = it->second.cells;
        std::vector<Cell> out;
        out.reserve(cells.size());
        for (Cell &c : cells) {
            if (c.col < sh.first) {
                out.push_back(std::move(c));
                continue;
            }
            if (sh.insert)
                c.col += n;
            else if (c.col > sh.last)
                c.col -= n;
            else
                continue;                       // deleted
            if (c.col > kMaxColumns)
                continue;                       // pushed off the sheet
            out.push_back(std::move(c));
            if (!entire)
                Worksheet::noteMoved(out.back());
            else
                Worksheet::noteRepositioned(out.back(), false, true);
        }
        cells.swap(out);
    }
    for (auto it = rows.begin(); it != rows.end();)
        it = it->second.empty() ? rows.erase(it) : std::next(it);
    if (!entire)
        noteVacated(s, sh);
    if (entire) {
        auto &cols = s->columnMap();
        std::map<int, ColumnData> moved;
        for (auto &[c, cd] : cols) {
            if (sh.insert) {
                int nc = c >= sh.first ? c + n : c;
                if (nc <= kMaxColumns)
                    moved.emplace(nc, cd);
            } else if (c < sh.first || c > sh.last)
                moved.emplace(c > sh.last ? c - n : c, cd);
        }
        cols.swap(moved);
    }
}

void moveMerges(Worksheet *s, const Shift &sh)
{
    QList<Area> out;
    for (Area m : s->merges()) {
        formula::RefSpec r = formula::areaRef(m);
        int x1 = sh.rows ? m.left : m.top, x2 = sh.rows ? m.right : m.bottom;
        int a2 = sh.rows ? m.bottom : m.right;
        bool across = x1 >= sh.crossFirst && x2 <= sh.crossLast;
        bool disjoint = x2 < sh.crossFirst || x1 > sh.crossLast;
        bool affected = a2 >= sh.first;
        if (!across && !disjoint && affected)
            throw VbError(1004, QStringLiteral("不能对合并单元格作部分更改。"));
        if (!adjustRef(r, sh))
            continue;
        Area nm{r.r1, r.c1, r.r2, r.c2};
        if (nm.rows() * qint64(nm.columns()) > 1)
            out.append(nm);
    }
    s->merges() = out;
}

// The arrays over several cells follow the cells as their references do:
// moved by rows (columns) inserted or deleted before them, grown by rows
// (columns) inserted inside them, gone with their rows (columns) deleted
// whole. A shift that would move or delete part of one is refused
// (checkOnly: only that test, before anything moves). `extents` are the
// arrays' extents before the cells moved.
void moveArrays(Worksheet *s, const QList<Area> &extents, const Shift &sh, bool checkOnly)
{
    if (extents.isEmpty())
        return;
    QList<Area> out, grown;
    for (const Area &x : extents) {
        const int x1 = sh.rows ? x.left : x.top, x2 = sh.rows ? x.right : x.bottom;
        const int a1 = sh.rows ? x.top : x.left, a2 = sh.rows ? x.bottom : x.right;
        const bool across = x1 >= sh.crossFirst && x2 <= sh.crossLast;
        const bool disjoint = x2 < sh.crossFirst || x1 > sh.crossLast;
        if (disjoint || a2 < sh.first) {
            out.append(x);
            continue;
        }
        // Cells of some of its columns (rows) would move and not the others',
        // rows (columns) of it would go and not all of them, or cells would
        // come in inside it that its references do not make room for (only
        // whole rows or columns inserted move them apart).
        const bool entire = sh.crossFirst == 1 && sh.crossLast == (sh.rows ? kMaxColumns : kMaxRows);
        const bool partDeleted = !sh.insert && sh.first <= a2 && sh.last >= a1 && (sh.first > a1 || sh.last < a2);
        const bool cellsInside = sh.insert && !entire && sh.first > a1;
        if (!across || partDeleted || cellsInside)
            refuseArrayPart();
        if (checkOnly)
            continue;
        formula::RefSpec r = formula::areaRef(x);
        if (!adjustRef(r, sh))
            continue;                                   // deleted with its rows (columns)
        const Area moved{r.r1, r.c1, r.r2, r.c2};
        out.append(moved);
        if (moved.rows() != x.rows() || moved.columns() != x.columns())
            grown.append(moved);
    }
    if (checkOnly)
        return;
    s->setArrayExtents(out);
    // The cells inserted inside an array become its members.
    for (const Area &g : grown)
        s->addArray(g);
}

// What the workbook keeps outside the cells' formulas follows the cells of
// the sheet as formulas do; the cells of the sheet's elements (conditional
// formats, validations, hyperlinks, the auto filter) as merged cells do.
void moveKeptReferences(Worksheet *s, const Shift &sh)
{
    KeptReferenceEdit edit;
    edit.reference = [&](formula::RefSpec &ref, const Worksheet *own) {
        const bool onSheet = ref.hasSheet ? ref.sheet.compare(s->name(), Qt::CaseInsensitive) == 0 : own == s;
        return !onSheet || adjustFormulaRef(ref, sh);
    };
    edit.areas = [&](const QList<Area> &areas, const Worksheet *own, SheetElement) -> QList<ElementPart> {
        const auto [top, left] = firstCellOf(areas);
        if (own != s)
            return {ElementPart{areas, top, left}};
        QList<Area> moved;
        for (const Area &a : areas) {
            formula::RefSpec r = formula::areaRef(a);
            if (adjustRef(r, sh))
                moved.append(Area{r.r1, r.c1, r.r2, r.c2});
        }
        if (moved.isEmpty())
            return {};
        // The cell now first, where it was before: moved back over the band,
        // when that is the cell of the element that moved there.
        const auto [row, column] = firstCellOf(moved);
        int fromRow = row, fromColumn = column;
        int &along = sh.rows ? fromRow : fromColumn;
        if (sh.insert ? along >= sh.first + sh.n() : along >= sh.first)
            along += sh.insert ? -sh.n() : sh.n();
        formula::RefSpec there = formula::areaRef(Area{fromRow, fromColumn, fromRow, fromColumn});
        const bool inElement = std::any_of(areas.begin(), areas.end(), [&](const Area &a) {
            return fromRow >= a.top && fromRow <= a.bottom && fromColumn >= a.left && fromColumn <= a.right;
        });
        if (!inElement || !adjustRef(there, sh) || there.r1 != row || there.c1 != column)
            fromRow = row, fromColumn = column;
        return {ElementPart{moved, fromRow, fromColumn}};
    };
    rewriteKeptReferences(s->workbook(), edit);
}

// Manual page breaks move with their rows (columns); a deleted one goes, and
// none stands before the first row (column).
void movePageBreaks(Worksheet *s, const Shift &sh)
{
    std::set<int> &breaks = sh.rows ? s->pageSetupData().rowBreaks : s->pageSetupData().columnBreaks;
    if (breaks.empty() || sh.crossFirst != 1 || sh.crossLast != (sh.rows ? kMaxColumns : kMaxRows))
        return;
    std::set<int> moved;
    for (int at : breaks) {
        formula::RefSpec r = formula::areaRef(sh.rows ? Area{at, 1, at, 1} : Area{1, at, 1, at});
        if (!adjustRef(r, sh))
            continue;
        const int now = sh.rows ? r.r1 : r.c1;
        if (now > 1)
            moved.insert(now);
    }
    breaks = std::move(moved);
}

// After whole rows first..last were inserted or deleted (the band [bandTop,
// bandBottom) in points measured before): on a deletion the shapes whose top
// lay in the band go and those below it move up by its height; on an
// insertion the shapes from the band's top down move down by the height of
// the rows inserted.
void moveShapesWithRows(Worksheet *s, int first, int last, bool insert, double bandTop, double bandBottom)
{
    const double grow = insert ? Range(s, Area{first, 1, last, 1}).height() : 0;
    const QList<Shape *> shapes = s->shapeList();
    for (Shape *shape : shapes) {
        const double top = shape->top();
        if (insert) {
            if (top >= bandTop - 1e-9)
                shape->setTop(top + grow);
        } else if (top >= bandTop - 1e-9 && top < bandBottom - 1e-9) {
            s->removeShape(shape);
        } else if (top >= bandBottom - 1e-9) {
            shape->setTop(top - (bandBottom - bandTop));
        }
    }
}

void shiftCells(const Range &range, bool insert, int shift)
{
    Worksheet *s = sheetOf(range);
    QList<Area> areas = range.areaList();
    // Bottom-right areas first, so earlier ones keep their places.
    std::sort(areas.begin(), areas.end(), [](const Area &a, const Area &b) {
        return a.top != b.top ? a.top > b.top : a.left > b.left;
    });
    auto shiftOf = [&](const Area &a) {
        if (wholeRows(a))
            return Shift{true, a.top, a.bottom, 1, kMaxColumns, insert};
        if (wholeColumns(a))
            return Shift{false, a.left, a.right, 1, kMaxRows, insert};
        const bool vertical = insert ? shift != xlShiftToRight : shift != xlShiftToLeft;
        return vertical ? Shift{true, a.top, a.bottom, a.left, a.right, insert}
                        : Shift{false, a.left, a.right, a.top, a.bottom, insert};
    };
    // No area may move or delete part of an array: refused before anything moves.
    for (const Area &a : areas)
        moveArrays(s, s->arrayExtents(), shiftOf(a), true);
    for (const Area &a : areas) {
        const Shift sh = shiftOf(a);
        if (insert) {
            // Nothing may be pushed off the sheet.
            Area used;
            if (s->usedBounds(used)) {
                int lastUsed = sh.rows ? used.bottom : used.right;
                int limit = sh.rows ? kMaxRows : kMaxColumns;
                if (lastUsed >= sh.first && lastUsed + sh.n() > limit)
                    throw VbError(1004, QStringLiteral("为了防止可能的数据丢失，不能移去工作表中的非空白单元格。"));
            }
        }
        // Shapes follow whole rows (measured before the rows move).
        const bool entireRows = sh.rows && sh.crossFirst == 1 && sh.crossLast == kMaxColumns;
        const double bandTop = entireRows ? Range(s, Area{sh.first, 1, sh.first, 1}).top() : 0;
        const double bandBottom = entireRows ? bandTop + Range(s, Area{sh.first, 1, sh.last, 1}).height() : 0;
        moveMerges(s, sh);
        const QList<Area> arrays = s->arrayExtents();
        const std::set<int> held = heldFromBand(s, sh);
        moveCells(s, sh);
        adjustReferences(s, sh.rows, [&](formula::RefSpec &ref) { return adjustFormulaRef(ref, sh); },
                         [&](const formula::RefSpec &ref) { return readsMovedCells(ref, sh, held); });
        moveArrays(s, arrays, sh, false);
        moveKeptReferences(s, sh);
        moveSheetNotes(s, [&](formula::RefSpec &ref) { return adjustRef(ref, sh); });
        movePageBreaks(s, sh);
        if (insert) {
            // Inserted cells take the format of the cells before them (above or left), as the spreadsheet does.
            int from = sh.first - 1;
            if (from >= 1) {
                if (sh.rows) {
                    auto it = s->rowMap().find(from);
                    if (it != s->rowMap().end()) {
                        RowData src = it->second;
                        bool entire = sh.crossFirst == 1 && sh.crossLast == kMaxColumns;
                        for (int r = sh.first; r <= sh.last; ++r) {
                            if (entire) {
                                RowData &rd = s->rowMap()[r];
                                rd.height = src.height;
                                rd.style = src.style;
                                rd.customStyle = src.customStyle;
                            }
                            for (const Cell &c : src.cells)
                                if (c.col >= sh.crossFirst && c.col <= sh.crossLast && c.style != 0)
                                    s->cellAt(r, c.col).style = c.style;
                        }
                    }
                } else {
                    for (auto &[r, rd] : s->rowMap()) {
                        if (r < sh.crossFirst || r > sh.crossLast)
                            continue;
                        const Cell *c = s->findCell(r, from);
                        if (!c || c->style == 0)
                            continue;
                        quint32 st = c->style;
                        for (int col = sh.first; col <= sh.last; ++col)
                            s->cellAt(r, col).style = st;
                    }
                }
            }
        }
        if (entireRows && !s->shapeList().isEmpty())
            moveShapesWithRows(s, sh.first, sh.last, insert, bandTop, bandBottom);
    }
    s->workbook()->touch();
    s->workbook()->reportUnfollowedReferences(true);
}

} // namespace

void insertCells(const Range &range, int shift) { shiftCells(range, true, shift); }

void deleteCells(const Range &range, int shift) { shiftCells(range, false, shift); }

// ---------------------------------------------------------------- copy and paste

namespace {

struct Snapshot {
    struct Item {
        int dr, dc;             // offset from the source area's top-left
        QVariant value;         // the value as it is now (formulas evaluated)
        QString formula;
        CellStyle style;
        bool blank;
        bool array = false;     // an array formula of its own cell alone
    };
    Area area;
    Area clipped;
    std::vector<Item> items;
    QList<Area> merges;         // relative to the area's top-left (as offsets in top/left)
    QList<Area> arrays;         // the arrays over several cells lying wholly inside, relative as merges
    std::vector<std::pair<int, double>> rowHeights;  // whole rows: offset, height
    std::vector<std::pair<int, double>> colWidths;   // offset, width of columns with their own width
    bool wholeColumns = false;
};

Snapshot takeSnapshot(Worksheet *s, const Area &a)
{
    Snapshot snap;
    snap.area = a;
    Area used;
    Area clip = a;
    if (s->usedBounds(used)) {
        clip.top = std::max(a.top, used.top);
        clip.left = std::max(a.left, used.left);
        clip.bottom = std::min(a.bottom, used.bottom);
        clip.right = std::min(a.right, used.right);
    } else {
        clip.bottom = clip.top - 1;
    }
    snap.clipped = clip;
    const StyleTable &table = s->workbook()->styles();
    if (clip.top <= clip.bottom && clip.left <= clip.right) {
        if (qint64(clip.rows()) * clip.columns() > 5000000)
            throw VbError(1004, QStringLiteral("选定区域太大。"));
        for (int r = clip.top; r <= clip.bottom; ++r)
            for (int c = clip.left; c <= clip.right; ++c) {
                const Cell *cell = s->findCell(r, c);
                quint32 st = s->styleAt(r, c);
                if (!cell && st == 0)
                    continue;
                Snapshot::Item it;
                it.dr = r - a.top;
                it.dc = c - a.left;
                it.value = cell ? s->cellValue(r, c) : QVariant();
                it.formula = cell ? cell->formula() : QString();
                it.style = table.at(st);
                it.blank = !cell || cell->isEmpty();
                it.array = cell && cell->hasFormula() && cell->isArrayFormula() && !s->arrayAreaOf(r, c);
                snap.items.push_back(std::move(it));
            }
    }
    // A merged cell whose first cell is copied is copied whole, as
    // LibreOffice copies it (it may reach past the copied cells).
    for (const Area &m : s->merges())
        if (m.top >= a.top && m.top <= a.bottom && m.left >= a.left && m.left <= a.right)
            snap.merges.append(Area{m.top - a.top, m.left - a.left, m.bottom - a.top, m.right - a.left});
    for (const Area &m : s->arrayExtents())
        if (m.top >= a.top && m.bottom <= a.bottom && m.left >= a.left && m.right <= a.right)
            snap.arrays.append(Area{m.top - a.top, m.left - a.left, m.bottom - a.top, m.right - a.left});
    if (wholeRows(a))
        for (int r = a.top; r <= a.bottom; ++r) {
            auto it = s->rowMap().find(r);
            if (it != s->rowMap().end() && it->second.height >= 0)
                snap.rowHeights.emplace_back(r - a.top, it->second.height);
        }
    snap.wholeColumns = wholeColumns(a);
    if (a.columns() <= 1000)
        for (int c = a.left; c <= a.right; ++c) {
            auto it = s->columnMap().find(c);
            if (it != s->columnMap().end() && it->second.width >= 0)
                snap.colWidths.emplace_back(c - a.left, it->second.width);
        }
    return snap;
}

// The row each shape's top-left corner lies in and its distance below that
// row's top, so that shapes can move with their cells when rows change height.
struct RowAnchor {
    Shape *shape;
    int row;
    double offset;
};

std::vector<RowAnchor> rowAnchors(Worksheet *s)
{
    std::vector<RowAnchor> out;
    for (Shape *shape : s->shapeList()) {
        double cellTop = 0;
        const Range cell = cellAtPoint(s, shape->left(), shape->top(), nullptr, &cellTop);
        out.push_back({shape, cell.row(), shape->top() - cellTop});
    }
    return out;
}

// Each shape back in the row it was anchored to, at the same distance below
// its top, cut to the row's height now.
void keepRowAnchors(Worksheet *s, const std::vector<RowAnchor> &anchors)
{
    for (const RowAnchor &a : anchors) {
        const Range row(s, Area{a.row, 1, a.row, 1});
        a.shape->setTop(row.top() + std::min(a.offset, row.height()));
    }
}

void pasteSnapshot(const Snapshot &snap, Worksheet *dst, int top, int left, int paste, bool skipBlanks, bool transpose)
{
    StyleTable &table = dst->workbook()->styles();
    const bool values = paste == xlPasteValues;
    const bool formulas = paste == xlPasteFormulas;
    const bool formats = paste == xlPasteFormats;
    const bool all = paste == xlPasteAll || paste == xlPasteAllExceptBorders;
    const bool widths = paste == xlPasteColumnWidths;
    const int rows = transpose ? snap.area.columns() : snap.area.rows();
    const int cols = transpose ? snap.area.rows() : snap.area.columns();
    if (top + rows - 1 > kMaxRows || left + cols - 1 > kMaxColumns)
        throw VbError(1004, QStringLiteral("复制区域与粘贴区域形状不同。"));
    Range target(dst, Area{top, left, top + rows - 1, left + cols - 1});
    // Contents pasted over part of an array are refused; arrays pasted over whole give way.
    if (all || values || formulas)
        dst->releaseArrays(target.areaList());
    if (widths) {
        for (int c = 0; c < snap.area.columns() && c < 1000; ++c) {
            auto it = std::find_if(snap.colWidths.begin(), snap.colWidths.end(), [&](const auto &p) { return p.first == c; });
            dst->columnMap()[left + c].width = it == snap.colWidths.end() ? -1 : it->second;
        }
        dst->workbook()->touch();
        return;
    }
    // Blank positions of the source (no item) clear the target unless blanks
    // are skipped; a merged cell whose first cell lies outside the target
    // stays (below).
    const Area t0 = target.firstArea();
    QList<Area> outsideMerges;
    for (const Area &m : dst->merges())
        if (!t0.contains(m.top, m.left) && m.top <= t0.bottom && t0.top <= m.bottom && m.left <= t0.right && t0.left <= m.right)
            outsideMerges << m;
    if (!skipBlanks && (all || values || formulas)) {
        if (all) {
            target.clearContents();
            target.clearFormats();
            for (const Area &m : outsideMerges)
                if (!dst->merges().contains(m))
                    dst->merges().append(m);
        } else
            target.clearContents();
    }
    if (all || formats) {
        // Merged cells of the target area give way to the source's; one whose
        // first cell lies outside it stays, as LibreOffice keeps it.
        auto &merges = dst->merges();
        Area t = target.firstArea();
        merges.erase(std::remove_if(merges.begin(), merges.end(), [&](const Area &m) { return t.contains(m.top, m.left); }),
                     merges.end());
        for (const Area &m : snap.merges) {
            Area nm = transpose ? Area{top + m.left, left + m.top, top + m.right, left + m.bottom}
                                : Area{top + m.top, left + m.left, top + m.bottom, left + m.right};
            if (nm.bottom > kMaxRows || nm.right > kMaxColumns)
                continue;
            // One reaching past the pasted cells takes the place of those it covers there.
            merges.erase(std::remove_if(merges.begin(), merges.end(),
                                        [&](const Area &o) {
                                            return !(o.bottom < nm.top || o.top > nm.bottom || o.right < nm.left || o.left > nm.right);
                                        }),
                         merges.end());
            merges.append(nm);
        }
        // Rows that take the heights of the copied ones keep the sheet's
        // pictures in their cells, above and below alike.
        const bool heightsChange = !transpose && std::any_of(snap.rowHeights.begin(), snap.rowHeights.end(), [&](const auto &p) {
            return dst->rowHeightAt(top + p.first) != p.second;
        });
        const std::vector<RowAnchor> anchors = heightsChange ? rowAnchors(dst) : std::vector<RowAnchor>();
        for (const auto &[dr, h] : snap.rowHeights)
            if (!transpose)
                dst->rowMap()[top + dr].height = h;
        keepRowAnchors(dst, anchors);
        if (snap.wholeColumns && !transpose)
            for (const auto &[dc, w] : snap.colWidths)
                dst->columnMap()[left + dc].width = w;
    }
    for (const Snapshot::Item &it : snap.items) {
        if (skipBlanks && it.blank)
            continue;
        int r = top + (transpose ? it.dc : it.dr);
        int c = left + (transpose ? it.dr : it.dc);
        if (r > kMaxRows || c > kMaxColumns)
            continue;
        Cell &cell = dst->cellAt(r, c);
        if (all || formats)
            cell.style = table.intern(it.style);
        if (all || formulas) {
            if (!it.formula.isEmpty()) {
                int dr = r - (snap.area.top + it.dr);
                int dc = c - (snap.area.left + it.dc);
                dst->setFormulaAt(r, cell, formula::offsetFormula(it.formula, dr, dc));
                cell.setArrayFormula(it.array); // an array formula of one cell stays one, as one over several cells does
                cell.clearValue();
            } else {
                cell.clearFormula();
                cell.setValue(it.value);
            }
        } else if (values) {
            cell.clearFormula();
            cell.setValue(it.value);
        }
    }
    // An array copied whole is an array where it is pasted.
    if ((all || formulas) && !transpose)
        for (const Area &m : snap.arrays)
            if (top + m.bottom <= kMaxRows && left + m.right <= kMaxColumns)
                dst->addArray(Area{top + m.top, left + m.left, top + m.bottom, left + m.right});
    dst->workbook()->touch();
}

QString clipboardText(Worksheet *s, const Area &a)
{
    Area used;
    if (!s->usedBounds(used))
        return QString();
    Area b{a.top, a.left, std::min(a.bottom, used.bottom), std::min(a.right, used.right)};
    if (qint64(b.rows()) * b.columns() > 1000000)
        return QString();
    QStringList lines;
    for (int r = b.top; r <= b.bottom; ++r) {
        QStringList cells;
        for (int c = b.left; c <= b.right; ++c)
            cells << (s->findCell(r, c) ? Range(s, Area{r, c, r, c}).text() : QString());
        lines << cells.join('\t');
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace

// Whole rows copied: copies of the shapes whose top lies in them, anchored
// as the originals are. A copy's top-left corner lies in the target cell of
// the original's top-left cell (same column, same row of the band) at the
// same distance from that cell's corner; a distance that does not fit the
// target cell (a narrower column, a lower row) shrinks in proportion, so the
// copy stays in its cell. The size is kept.
void copyRowShapes(Worksheet *source, const Area &area, Worksheet *dest, int destTop)
{
    if (!source || !dest || !wholeRows(area) || source->shapeList().isEmpty())
        return;
    const double top = Range(source, Area{area.top, 1, area.top, 1}).top();
    const double bottom = top + Range(source, Area{area.top, 1, area.bottom, 1}).height();
    // The offset within a cell of the source, carried to a cell of the target.
    auto carry = [](double offset, double sourceSize, double destSize) {
        return offset <= destSize ? offset : std::min(destSize, offset * destSize / std::max(sourceSize, offset));
    };
    const QList<Shape *> shapes = source->shapeList();   // the copies added below are not among them
    for (Shape *shape : shapes) {
        if (shape->top() < top - 1e-9 || shape->top() >= bottom - 1e-9)
            continue;
        double cellLeft = 0, cellTop = 0;
        const Range from = cellAtPoint(source, shape->left(), shape->top(), &cellLeft, &cellTop);
        const int row = destTop + (from.row() - area.top);
        if (row > kMaxRows)
            continue;
        const Range to(dest, Area{row, from.column(), row, from.column()});
        Shape *c = shape->cloneTo(dest);
        c->setName(QString());
        c->setId(0);
        c->setLeft(to.left() + carry(shape->left() - cellLeft, from.width(), to.width()));
        c->setTop(to.top() + carry(shape->top() - cellTop, from.height(), to.height()));
        dest->addShapeObject(c);
    }
}

void copyToClipboard(const Range &range)
{
    Worksheet *s = sheetOf(range);
    Application *app = s->application();
    if (!app)
        return;
    app->setClipboardShape(nullptr);
    app->clipboard().source = s;
    app->clipboard().area = range.firstArea();
    ui().setClipboardText(clipboardText(s, range.firstArea()));
    app->noteOwnClipboard();
}

void copyTo(const Range &source, const Range &destination)
{
    Worksheet *s = sheetOf(source);
    Worksheet *d = sheetOf(destination);
    Snapshot snap = takeSnapshot(s, source.firstArea());
    Area t = destination.firstArea();
    pasteSnapshot(snap, d, t.top, t.left, xlPasteAll, false, false);
    copyRowShapes(s, source.firstArea(), d, t.top);
}

void pasteSpecial(const Range &destination, int paste, int operation, bool skipBlanks, bool transpose)
{
    (void)operation; // arithmetic pastes (add, multiply ...) are not used
    Worksheet *d = sheetOf(destination);
    Application *app = d->application();
    if (!app || app->clipboard().source.isNull() || !app->clipboard().source->workbook())
        throw VbError(1004, QStringLiteral("Range 类的 PasteSpecial 方法无效"));
    Snapshot snap = takeSnapshot(app->clipboard().source, app->clipboard().area);
    Area t = destination.firstArea();
    pasteSnapshot(snap, d, t.top, t.left, paste, skipBlanks, transpose);
    if (paste == xlPasteAll && !transpose)
        copyRowShapes(app->clipboard().source, app->clipboard().area, d, t.top);
    // The pasted area becomes the selection when it is on the active sheet.
    if (app->activeSheet() == d) {
        int rows = transpose ? snap.area.columns() : snap.area.rows();
        int cols = transpose ? snap.area.rows() : snap.area.columns();
        d->setSelection({Area{t.top, t.left, std::min(kMaxRows, t.top + rows - 1), std::min(kMaxColumns, t.left + cols - 1)}},
                        t.top, t.left);
    }
}

// ---------------------------------------------------------------- find and replace

namespace {

struct FindState {
    QVariant what;
    int lookIn = xlFormulas;
    int lookAt = xlPart;
    int searchOrder = xlByRows;
    int searchDirection = xlNext;
    bool matchCase = false;
};
FindState g_lastFind;

QRegularExpression findPattern(const QString &what, bool whole, bool matchCase)
{
    QString re;
    for (int i = 0; i < what.size(); ++i) {
        QChar c = what[i];
        if (c == '~' && i + 1 < what.size() && (what[i + 1] == '*' || what[i + 1] == '?' || what[i + 1] == '~')) {
            re += QRegularExpression::escape(QString(what[++i]));
        } else if (c == '*')
            re += QStringLiteral(".*");
        else if (c == '?')
            re += '.';
        else
            re += QRegularExpression::escape(QString(c));
    }
    if (whole)
        re = QStringLiteral("^(?:") + re + QStringLiteral(")$");
    QRegularExpression::PatternOptions opts = QRegularExpression::DotMatchesEverythingOption;
    if (!matchCase)
        opts |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(re, opts);
}

QString searchText(Worksheet *s, int r, int c, int lookIn)
{
    Range cell(s, Area{r, c, r, c});
    return lookIn == xlValues ? cell.text() : cell.formula();
}

// The existing cells of the search areas in search order.
std::vector<std::pair<int, int>> searchCells(Worksheet *s, const QList<Area> &areas, bool byColumns)
{
    std::vector<std::pair<int, int>> out;
    for (const Area &a : areas) {
        for (auto it = s->rowMap().lower_bound(a.top); it != s->rowMap().end() && it->first <= a.bottom; ++it)
            for (const Cell &c : it->second.cells)
                if (c.col >= a.left && c.col <= a.right && !c.isEmpty())
                    out.emplace_back(it->first, c.col);
    }
    std::sort(out.begin(), out.end(), [&](const auto &x, const auto &y) {
        return byColumns ? (x.second != y.second ? x.second < y.second : x.first < y.first) : x < y;
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QList<Area> searchAreas(const Range &range)
{
    if (range.count() == 1)
        return {Area{1, 1, kMaxRows, kMaxColumns}};
    return range.areaList();
}

Range doFind(const Range &range, const FindState &st, const Range &after)
{
    Worksheet *s = sheetOf(range);
    QString what = st.what.typeId() == QMetaType::Double ? formula::numberText(st.what.toDouble()) : st.what.toString();
    if (what.isEmpty())
        return Range();
    QList<Area> areas = searchAreas(range);
    bool byColumns = st.searchOrder == xlByColumns;
    auto cells = searchCells(s, areas, byColumns);
    if (cells.empty())
        return Range();
    QRegularExpression re = findPattern(what, st.lookAt == xlWhole, st.matchCase);
    Area start = after.isNull() ? areas.first() : after.firstArea();
    std::pair<int, int> from{start.top, start.left};
    auto before = [&](const std::pair<int, int> &x, const std::pair<int, int> &y) {
        return byColumns ? (x.second != y.second ? x.second < y.second : x.first < y.first) : x < y;
    };
    size_t n = cells.size();
    size_t begin;
    if (st.searchDirection == xlPrevious) {
        // Last cell before `from`, going backwards and wrapping.
        auto it = std::lower_bound(cells.begin(), cells.end(), from, before);
        begin = it == cells.begin() ? n - 1 : size_t(it - cells.begin()) - 1;
        for (size_t k = 0; k < n; ++k) {
            const auto &p = cells[(begin + n - k) % n];
            if (re.match(searchText(s, p.first, p.second, st.lookIn)).hasMatch())
                return Range(s, Area{p.first, p.second, p.first, p.second});
        }
        return Range();
    }
    auto it = std::upper_bound(cells.begin(), cells.end(), from, before);
    begin = size_t(it - cells.begin()) % n;
    for (size_t k = 0; k < n; ++k) {
        const auto &p = cells[(begin + k) % n];
        if (re.match(searchText(s, p.first, p.second, st.lookIn)).hasMatch())
            return Range(s, Area{p.first, p.second, p.first, p.second});
    }
    return Range();
}

} // namespace

Range find(const Range &range, const QVariant &what, const Range &after, int lookIn, int lookAt, int searchOrder,
           int searchDirection, bool matchCase)
{
    g_lastFind = FindState{what, lookIn, lookAt, searchOrder, searchDirection, matchCase};
    return doFind(range, g_lastFind, after);
}

Range findNext(const Range &range, const Range &after)
{
    FindState st = g_lastFind;
    st.searchDirection = xlNext;
    return doFind(range, st, after);
}

bool replace(const Range &range, const QVariant &what, const QVariant &replacement, int lookAt, int searchOrder,
             bool matchCase)
{
    Worksheet *s = sheetOf(range);
    QString w = what.toString();
    if (w.isEmpty())
        return true;
    QString rep = replacement.toString();
    QRegularExpression re = findPattern(w, lookAt == xlWhole, matchCase);
    auto cells = searchCells(s, searchAreas(range), searchOrder == xlByColumns);
    const QList<Area> arrays = s->arrayExtents();
    for (const auto &[r, c] : cells) {
        // An array over several cells: its formula is replaced in its first
        // cell and it stays an array; the others show its result.
        // r and c by name: clang before 16 cannot capture a structured binding.
        const auto array = std::find_if(arrays.begin(), arrays.end(), [r = r, c = c](const Area &a) { return a.contains(r, c); });
        if (array != arrays.end() && (array->top != r || array->left != c))
            continue;
        Range cell(s, Area{r, c, r, c});
        QString f = cell.formula();
        if (!re.match(f).hasMatch())
            continue;
        QString nf = lookAt == xlWhole ? rep : QString(f).replace(re, QString(rep).replace('\\', QLatin1String("\\\\")));
        if (nf == f)
            continue;
        const bool isFormula = nf.startsWith('=') && nf.size() > 1;
        if (isFormula && !formula::parse(nf))
            continue; // a replacement that breaks a formula leaves the cell as it was
        if (array == arrays.end()) {
            cell.setValue(nf);
        } else if (isFormula) {
            s->takeArrays(*array);
            cell.setValue(nf);
            s->addArray(*array);
        }
    }
    return true;
}

// ---------------------------------------------------------------- sort

namespace {

// Order class of a value: numbers, texts, booleans, errors; blanks are handled apart.
int sortClass(const QVariant &v)
{
    if (isError(v))
        return 3;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return 2;
    case QMetaType::QString:
        return 1;
    default:
        return 0;
    }
}

bool isBlankValue(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

} // namespace

namespace {

// A sort through merged cells would take their contents out of them, while
// the merges stay: refused, as spreadsheet programs refuse it, unless each
// merge lies within one sorted line and every line holds the same ones
// (then the merges hold the same cells of whatever line comes there).
void refuseMergesAcrossLines(Worksheet *s, bool byRows, int first, int last, int crossLo, int crossHi)
{
    std::map<int, std::vector<std::pair<int, int>>> spans; // line -> the merges' cross spans
    bool refused = false;
    for (const Area &m : s->merges()) {
        const int lo = byRows ? m.top : m.left, hi = byRows ? m.bottom : m.right;
        const int x1 = byRows ? m.left : m.top, x2 = byRows ? m.right : m.bottom;
        if (hi < first || lo > last || x2 < crossLo || x1 > crossHi)
            continue;
        if (lo != hi || x1 < crossLo || x2 > crossHi) {
            refused = true;
            break;
        }
        spans[lo].emplace_back(x1, x2);
    }
    if (!refused && !spans.empty()) {
        for (auto &[line, list] : spans)
            std::sort(list.begin(), list.end());
        refused = int(spans.size()) != last - first + 1
               || std::any_of(spans.begin(), spans.end(), [&](const auto &l) { return l.second != spans.begin()->second; });
    }
    if (refused)
        throw VbError(1004, QStringLiteral("若要执行此操作，所有合并单元格需大小相同。"));
}

} // namespace

void sort(const Range &range, const QList<SortKey> &keys, int header, bool matchCase, int orientation, int sortMethod)
{
    (void)sortMethod; // texts sort in pinyin (collation.h); the stroke order is not offered
    Worksheet *s = sheetOf(range);
    Area a = range.firstArea();
    if (range.count() == 1)
        a = range.currentRegion().firstArea();
    // The cells sorted are those of the used part (blank lines sort last, so
    // the lines past it stay where they are); what belongs to a cell that
    // holds no value (a validation, a link, a note) goes with its line over
    // the whole block.
    const Area block = a;
    Area used;
    if (s->usedBounds(used)) {
        a.bottom = std::min(a.bottom, std::max(used.bottom, a.top));
        a.right = std::min(a.right, std::max(used.right, a.left));
    }
    const bool byRows = orientation != xlLeftToRight;
    if (keys.isEmpty())
        throw VbError(1004, QStringLiteral("排序引用无效。请确定该引用在要排序的数据内，并且第一个“排序依据”框不是同一个或空白的。"));
    QList<int> keyIndex;
    QList<int> orders;
    for (const SortKey &k : keys) {
        if (k.key.isNull() || k.key.worksheet() != s)
            throw VbError(1004, QStringLiteral("排序引用无效。请确定该引用在要排序的数据内，并且第一个“排序依据”框不是同一个或空白的。"));
        int pos = byRows ? k.key.column() : k.key.row();
        int lo = byRows ? block.left : block.top, hi = byRows ? block.right : block.bottom;
        if (pos < lo || pos > hi)
            throw VbError(1004, QStringLiteral("排序引用无效。请确定该引用在要排序的数据内，并且第一个“排序依据”框不是同一个或空白的。"));
        keyIndex.append(pos);
        orders.append(k.order);
    }
    int first = byRows ? a.top : a.left;
    int last = byRows ? a.bottom : a.right;
    auto valueAt = [&](int line, int key) { return byRows ? s->cellValue(line, key) : s->cellValue(key, line); };
    if (header == xlGuess && last > first) {
        bool guess = false;
        const StyleTable &t = s->workbook()->styles();
        for (int key : keyIndex) {
            QVariant h = valueAt(first, key), d = valueAt(first + 1, key);
            if (h.typeId() == QMetaType::QString && !isBlankValue(d) && d.typeId() != QMetaType::QString)
                guess = true;
            bool hb = t.at(byRows ? s->styleAt(first, key) : s->styleAt(key, first)).bold;
            bool db = t.at(byRows ? s->styleAt(first + 1, key) : s->styleAt(key, first + 1)).bold;
            if (hb && !db && !isBlankValue(h))
                guess = true;
        }
        if (guess)
            ++first;
    } else if (header == xlYes)
        ++first;
    if (first >= last)
        return;
    const int crossLo = byRows ? a.left : a.top, crossHi = byRows ? a.right : a.bottom;
    const int wholeLo = byRows ? block.left : block.top, wholeHi = byRows ? block.right : block.bottom;
    refuseMergesAcrossLines(s, byRows, first, last, wholeLo, wholeHi);
    const int n = last - first + 1;
    // A sort key: the value, and a text's collation key, made once.
    struct Key { QVariant value; QByteArray text; };
    struct Line { int index; QList<Key> keys; };
    std::vector<Line> lines(n);
    for (int i = 0; i < n; ++i) {
        lines[i].index = first + i;
        for (int key : keyIndex) {
            QVariant v = valueAt(first + i, key);
            QByteArray text = v.typeId() == QMetaType::QString ? collationKey(v.toString(), matchCase) : QByteArray();
            lines[i].keys.append(Key{std::move(v), std::move(text)});
        }
    }
    auto cmpValues = [&](const Key &kx, const Key &ky, int order) {
        const QVariant &x = kx.value, &y = ky.value;
        bool bx = isBlankValue(x), by = isBlankValue(y);
        if (bx || by)
            return bx == by ? 0 : (bx ? 1 : -1); // blanks last in either order
        int cx = sortClass(x), cy = sortClass(y);
        int r;
        if (cx != cy)
            r = cx < cy ? -1 : 1;
        else if (cx == 0 || cx == 2) {
            double dx = x.toDouble(), dy = y.toDouble();
            r = dx < dy ? -1 : dx > dy ? 1 : 0;
        } else if (cx == 1) {
            const int c = kx.text.compare(ky.text);
            r = c < 0 ? -1 : c > 0 ? 1 : 0;
        } else
            r = 0;
        return order == xlDescending ? -r : r;
    };
    std::stable_sort(lines.begin(), lines.end(), [&](const Line &p, const Line &q) {
        for (int k = 0; k < keyIndex.size(); ++k) {
            int c = cmpValues(p.keys[k], q.keys[k], orders[k]);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    // Take the cells of the sorted block out and put them back in the new order.
    // The cells of an array over several cells stay where its result puts them.
    s->refuseArrayCells(byRows ? Area{first, crossLo, last, crossHi} : Area{crossLo, first, crossHi, last});
    std::map<int, std::vector<Cell>> taken; // by line
    for (int line = first; line <= last; ++line) {
        for (int x = crossLo; x <= crossHi; ++x) {
            int r = byRows ? line : x, c = byRows ? x : line;
            const Cell *cell = s->findCell(r, c);
            if (!cell)
                continue;
            Cell copy = *cell;
            copy.col = x; // remember the cross position
            taken[line].push_back(std::move(copy));
            s->removeCell(r, c);
        }
    }
    for (int i = 0; i < n; ++i) {
        int from = lines[i].index, to = first + i;
        auto it = taken.find(from);
        if (it == taken.end())
            continue;
        for (Cell &cell : it->second) {
            int x = cell.col;
            int r = byRows ? to : x, c = byRows ? x : to;
            Cell &dst = s->cellAt(r, c);
            int keepCol = dst.col;
            dst = std::move(cell);
            dst.col = keepCol;
            if (dst.hasFormula() && from != to)
                s->setFormulaAt(r, dst, byRows ? formula::offsetFormula(dst.formula(), to - from, 0)
                                               : formula::offsetFormula(dst.formula(), 0, to - from));
            // References to the block stay where they were: what they read moved.
            if (from != to)
                Worksheet::noteMoved(dst);
            dst.markStale();
        }
    }
    // The notes of the sorted cells go with them, as their values do.
    std::map<int, int> lineMoved; // line before -> after
    for (int i = 0; i < n; ++i)
        if (lines[i].index != first + i)
            lineMoved.emplace(lines[i].index, first + i);
    if (!lineMoved.empty())
        moveSheetNotes(s, [&](formula::RefSpec &ref) {
            int &line = byRows ? ref.r1 : ref.c1;
            const int x = byRows ? ref.c1 : ref.r1;
            const auto it = lineMoved.find(line);
            if (it != lineMoved.end() && x >= wholeLo && x <= wholeHi) {
                line = it->second;
                (byRows ? ref.r2 : ref.c2) = it->second;
            }
            return true;
        });
    // So do their hyperlinks: a link of one cell, or over the cells of one
    // line, goes with its line. A validation's cells go with their lines (a
    // check belongs to its cell as its value does), its formula read from
    // each cell where it lands as the cells' own formulas are; conditional
    // formats stay over their cells, as in spreadsheet programs.
    if (!lineMoved.empty()) {
        const Area sorted = byRows ? Area{first, wholeLo, last, wholeHi} : Area{wholeLo, first, wholeHi, last};
        KeptReferenceEdit edit;
        edit.areas = [&](const QList<Area> &areas, const Worksheet *own, SheetElement element) -> QList<ElementPart> {
            const auto [top, left] = firstCellOf(areas);
            if (own == s && element == SheetElement::Validation) {
                QList<Area> moved = areasMinus(areas, {sorted});
                if (moved.size() == areas.size() && moved == areas)
                    return {ElementPart{areas, top, left}};
                // Each line of the element inside the block, where its line goes.
                std::map<int, std::vector<std::pair<int, int>>> strips; // new line -> cross ranges
                for (const Area &a : areas) {
                    const int lo = std::max(byRows ? a.top : a.left, first), hi = std::min(byRows ? a.bottom : a.right, last);
                    const int x1 = std::max(byRows ? a.left : a.top, wholeLo), x2 = std::min(byRows ? a.right : a.bottom, wholeHi);
                    for (int line = lo; line <= hi && x1 <= x2; ++line) {
                        const auto it = lineMoved.find(line);
                        strips[it == lineMoved.end() ? line : it->second].emplace_back(x1, x2);
                    }
                }
                for (const auto &[line, ranges] : strips)
                    for (const auto &[x1, x2] : ranges) {
                        const Area strip = byRows ? Area{line, x1, line, x2} : Area{x1, line, x2, line};
                        // Joined to the strip of the line before where it continues it.
                        Area *before = nullptr;
                        for (Area &m : moved)
                            if (byRows ? (m.bottom == line - 1 && m.left == x1 && m.right == x2)
                                       : (m.right == line - 1 && m.top == x1 && m.bottom == x2))
                                before = &m;
                        if (before)
                            (byRows ? before->bottom : before->right) = line;
                        else
                            moved.append(strip);
                    }
                const auto [newTop, newLeft] = firstCellOf(moved);
                return {ElementPart{moved, newTop, newLeft}};
            }
            QList<Area> moved = areas;
            if (own == s && element == SheetElement::Hyperlink && moved.size() == 1) {
                Area &a = moved[0];
                int &lo = byRows ? a.top : a.left, &hi = byRows ? a.bottom : a.right;
                const int x1 = byRows ? a.left : a.top, x2 = byRows ? a.right : a.bottom;
                const auto it = lineMoved.find(lo);
                if (lo == hi && x1 >= wholeLo && x2 <= wholeHi && it != lineMoved.end())
                    lo = hi = it->second;
            }
            return {ElementPart{moved, top, left}};
        };
        rewriteKeptReferences(s->workbook(), edit);
    }
    s->workbook()->touch();
}

// ---------------------------------------------------------------- precedents

Range precedents(const Range &range)
{
    Worksheet *s = sheetOf(range);
    QList<Area> found;
    std::set<std::pair<int, int>> visited;
    std::vector<std::pair<int, int>> queue;
    for (const Area &a : range.areaList())
        for (auto it = s->rowMap().lower_bound(a.top); it != s->rowMap().end() && it->first <= a.bottom; ++it)
            for (const Cell &c : it->second.cells)
                if (c.col >= a.left && c.col <= a.right && c.hasFormula())
                    queue.emplace_back(it->first, c.col);
    size_t steps = 0;
    while (!queue.empty() && ++steps < 200000) {
        auto [r, col] = queue.back();
        queue.pop_back();
        if (!visited.insert({r, col}).second)
            continue;
        const Cell *cell = s->findCell(r, col);
        if (!cell || !cell->hasFormula())
            continue;
        const formula::Expr *expr = cell->sharedFormula()->expr();
        if (!expr)
            continue;
        QList<formula::RefSpec> refs;
        formula::collectReferences(*expr, refs, cell->formulaRowOffset(), cell->formulaColumnOffset(), s);
        for (const formula::RefSpec &ref : refs) {
            if (ref.hasSheet && ref.sheet.compare(s->name(), Qt::CaseInsensitive) != 0)
                continue;
            Area area{std::min(ref.r1, ref.r2), std::min(ref.c1, ref.c2), std::max(ref.r1, ref.r2), std::max(ref.c1, ref.c2)};
            if (!found.contains(area))
                found.append(area);
            // Formulas inside the referenced cells are followed too (indirect precedents).
            for (auto it = s->rowMap().lower_bound(area.top); it != s->rowMap().end() && it->first <= area.bottom; ++it)
                for (const Cell &c : it->second.cells)
                    if (c.col >= area.left && c.col <= area.right && c.hasFormula())
                        queue.emplace_back(it->first, c.col);
        }
    }
    if (found.isEmpty())
        throw VbError(1004, QStringLiteral("找不到单元格。"));
    return Range(s, found);
}

} // namespace fx::excel::ops
