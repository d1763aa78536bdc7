/*
 * Implements a scriptable cell-range object on top of a worksheet's sparse store of rows and
 * cells. A Range keeps a sheet pointer and a list of areas whose corners are put in order when the
 * Range is built. Geometry methods derive new Ranges from the first area and check them against
 * the sheet limits. Content methods convert assigned values the way typing them would, write
 * formulas with moving relative references, and clear cells, dropping cells left empty and
 * unstyled. Formatting, including Interior, Font and Border, goes through applyStyle for writes
 * and readStyle for reads, while editing operations go to ops.
 */
#include "platform/excel/range.h"
#include "platform/excel/alert_title.h"
#include "platform/excel/sheet_print.h"
#include "platform/excel/application.h"
#include "platform/excel/formula.h"
#include "platform/excel/number_format.h"
#include "platform/excel/range_ops.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"

#include "common/vb.h"
#include "platform/ui/ui_services.h"

#include <QDateTime>
#include <cmath>

namespace fx::excel {

// Returns one row/column offset from source's top-left for each tile start inside target, stepping
// by source's size. Example: source B2:C3 (2x2) and target E10:H11 give starts (10,5) and (10,7),
// so offsets (8,3) and (8,5). A tile that only partly fits still gets an offset, because only its
// start is checked against target's bottom and right.
QList<QPair<int, int>> tileOffsets(const Area &source, const Area &target)
{
    QList<QPair<int, int>> out;
    for (int r = target.top; r <= target.bottom; r += source.rows())
        for (int c = target.left; c <= target.right; c += source.columns())
            out.append({r - source.top, c - source.left});
    return out;
}

// Subtracts each rectangle in away from the list, splitting every overlapped area into at most
// four pieces: a full-width band above, left and right strips limited to the overlap's rows, and a
// full-width band below. Example: A1:C3 minus B2 gives A1:C1, A2, C2 and A3:C3. The pieces never
// overlap each other, and areas that miss b pass through unchanged.
QList<Area> areasMinus(const QList<Area> &areas, const QList<Area> &away)
{
    QList<Area> out = areas;
    for (const Area &b : away) {
        QList<Area> left;
        for (const Area &a : std::as_const(out)) {
            // No overlap with b, so a is kept whole.
            if (a.top > b.bottom || a.bottom < b.top || a.left > b.right || a.right < b.left) {
                left << a;
                continue;
            }
            if (a.top < b.top)
                left << Area{a.top, a.left, b.top - 1, a.right};
            // The side strips use only the rows a shares with b, so they cannot overlap the
            // full-width bands above and below.
            const int top = std::max(a.top, b.top), bottom = std::min(a.bottom, b.bottom);
            if (a.left < b.left)
                left << Area{top, a.left, bottom, b.left - 1};
            if (a.right > b.right)
                left << Area{top, b.right + 1, bottom, a.right};
            if (a.bottom > b.bottom)
                left << Area{b.bottom + 1, a.left, a.bottom, a.right};
        }
        // The next rectangle of away is subtracted from the pieces left by the earlier ones.
        out = left;
    }
    return out;
}

namespace {

// Error 1004, used for positions outside the sheet, unknown directions and formulas that do not
// parse.
VbError appError() { return VbError(1004, QStringLiteral("应用程序定义或对象定义错误")); }

// Largest number of cells that one area may have when a read or write visits every position;
// larger areas throw 1004 before any cell of that area is touched.
constexpr qint64 kMaxCellsPerWrite = 5000000;

// An area counts as whole columns when it runs from row 1 to the last row, and as whole rows when
// it runs from column 1 to the last column; the full sheet is both.
bool wholeColumns(const Area &a) { return a.top == 1 && a.bottom == kMaxRows; }
bool wholeRows(const Area &a) { return a.left == 1 && a.right == kMaxColumns; }

// Swaps corners so that top <= bottom and left <= right. The constructors apply this to every
// area, so stored areas are always ordered, but it does not clamp them to the sheet.
Area normalized(Area a)
{
    if (a.top > a.bottom)
        std::swap(a.top, a.bottom);
    if (a.left > a.right)
        std::swap(a.left, a.right);
    return a;
}

// True when the area lies inside the sheet and its corners are in order; derived areas are checked
// with this before a Range is built from them.
bool validArea(const Area &a)
{
    return a.top >= 1 && a.left >= 1 && a.bottom <= kMaxRows && a.right <= kMaxColumns && a.top <= a.bottom
        && a.left <= a.right;
}

// Day zero of the date serial numbers: a serial is the number of days since this midnight, so noon
// one day later is 1.5.
QDateTime serialBase() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0)); }

} // namespace

// ---------------------------------------------------------------- construction

Range::Range(Worksheet *sheet, const Area &area) : m_sheet(sheet), m_areas{normalized(area)} {}

// Each area is normalized on its own; duplicate and overlapping areas are kept as given.
Range::Range(Worksheet *sheet, const QList<Area> &areas) : m_sheet(sheet)
{
    for (const Area &a : areas)
        m_areas.append(normalized(a));
}

Worksheet *Range::worksheet() const { return m_sheet.data(); }

// Null when the sheet has been deleted, because m_sheet is checked before it is used.
Application *Range::application() const { return m_sheet ? m_sheet->application() : nullptr; }

// Throws error 424 when the sheet is gone, the range has no areas, or the sheet no longer has a
// workbook. Many methods call it only as a guard and ignore the result, so that later code can use
// the workbook.
Worksheet *Range::sheetOrThrow() const
{
    if (m_sheet.isNull() || m_areas.isEmpty() || !m_sheet->workbook())
        throw VbError(424, QStringLiteral("要求对象"));
    return m_sheet.data();
}

// Most geometry and reading methods look only at the first area; this throws 424 for a range with
// no areas.
Area Range::firstArea() const
{
    if (m_areas.isEmpty())
        throw VbError(424, QStringLiteral("要求对象"));
    return m_areas.first();
}

// Interior, Font and Border are built over this range; their getters and setters go through
// readStyle, applyStyle and the border helpers below.
Interior Range::interior() const { return Interior(*this); }
Font Range::font() const { return Font(*this); }
Border Range::borders(int index) const { return Border(*this, index); }

// ---------------------------------------------------------------- geometry

int Range::row() const { return firstArea().top; }
int Range::column() const { return firstArea().left; }
int Range::rowsCount() const { return firstArea().rows(); }
int Range::columnsCount() const { return firstArea().columns(); }

// Sums the cells of every area in 64 bits, because a whole sheet has more cells than an int holds.
// Overlapping areas are counted once for each area.
qint64 Range::count() const
{
    qint64 n = 0;
    for (const Area &a : m_areas)
        n += qint64(a.rows()) * a.columns();
    return n;
}

// Builds one reference per area and joins them with commas. rowAbsolute and columnAbsolute set the
// absolute flags of both corners. Whole-column areas are written in column-only form and whole-row
// areas in row-only form. The external form puts the bracketed workbook name and the sheet prefix
// in front.
QString Range::address(bool rowAbsolute, bool columnAbsolute, bool external) const
{
    Worksheet *s = sheetOrThrow();
    QStringList parts;
    for (const Area &a : m_areas) {
        formula::RefSpec r = formula::areaRef(a);
        r.absR1 = r.absR2 = rowAbsolute;
        r.absC1 = r.absC2 = columnAbsolute;
        // The full sheet is both whole rows and whole columns, so it is excluded from both flags
        // here and then given the row form below.
        r.wholeColumns = wholeColumns(a) && !wholeRows(a);
        r.wholeRows = wholeRows(a) && !wholeColumns(a);
        if (wholeRows(a) && wholeColumns(a))
            r.wholeRows = true;
        parts << formula::refText(r);
    }
    QString out = parts.join(',');
    // The workbook exists here because sheetOrThrow has already checked it.
    if (external)
        out = QStringLiteral("[%1]").arg(s->workbook()->name()) + formula::sheetPrefix(s->name()) + out;
    return out;
}

// Splits the range into one single-area Range per stored area on the same sheet, in stored order;
// it does not throw when the sheet is gone.
QList<Range> Range::areas() const
{
    QList<Range> out;
    for (const Area &a : m_areas)
        out.append(Range(m_sheet.data(), a));
    return out;
}

// Indexes are 1-based from the first area's top-left and may point outside the area; only the
// sheet bounds are checked. Example: for a first area at C5, cells(2,3) gives row 6, column 5,
// i.e. E6, and cells(0,1) gives C4.
Range Range::cells(int row, int column) const
{
    Area a = firstArea();
    Area c{a.top + row - 1, a.left + column - 1, a.top + row - 1, a.left + column - 1};
    if (!validArea(c))
        throw appError();
    return Range(sheetOrThrow(), c);
}

// Counts cells row by row across the first area's width and continues below the area once the
// index passes its end. Example: with width 3, index 5 gives i = 4, so row 4/3+1 = 2 and column
// 4%3+1 = 2.
Range Range::item(qint64 index) const
{
    Area a = firstArea();
    qint64 w = a.columns();
    qint64 i = index - 1;
    return cells(int(i / w) + 1, int(i % w) + 1);
}

// Parses the address on the sheet as if it were absolute, then shifts every area so that A1 lands
// on the first area's top-left. Example: with base C3, "A1:B2" becomes C3:D4. Any shifted area off
// the sheet throws 1004.
Range Range::range(const QString &address) const
{
    Range r = sheetOrThrow()->range(address);
    Area base = firstArea();
    QList<Area> out;
    for (Area a : r.areaList()) {
        a.top += base.top - 1;
        a.bottom += base.top - 1;
        a.left += base.left - 1;
        a.right += base.left - 1;
        if (!validArea(a))
            throw appError();
        out.append(a);
    }
    return Range(m_sheet.data(), out);
}

// Shifts every area by the same amount. If any area would leave the sheet, the whole call throws
// and no range is returned.
Range Range::offset(int rows, int columns) const
{
    QList<Area> out;
    for (Area a : m_areas) {
        a.top += rows;
        a.bottom += rows;
        a.left += columns;
        a.right += columns;
        if (!validArea(a))
            throw appError();
        out.append(a);
    }
    return Range(sheetOrThrow(), out);
}

// A positive count sets that dimension from the first area's top-left, zero keeps the current
// size, and a negative count or a result off the sheet throws 1004. Example: B2:D4 resized to
// (2,0) gives B2:D3.
Range Range::resize(int rows, int columns) const
{
    Area a = firstArea();
    if (rows > 0)
        a.bottom = a.top + rows - 1;
    if (columns > 0)
        a.right = a.left + columns - 1;
    if (rows < 0 || columns < 0 || !validArea(a))
        throw appError();
    return Range(sheetOrThrow(), a);
}

// Widens each area to all columns and keeps its rows; entireColumn does the same for rows.
Range Range::entireRow() const
{
    QList<Area> out;
    for (const Area &a : m_areas)
        out.append(Area{a.top, 1, a.bottom, kMaxColumns});
    return Range(sheetOrThrow(), out);
}

Range Range::entireColumn() const
{
    QList<Area> out;
    for (const Area &a : m_areas)
        out.append(Area{1, a.left, kMaxRows, a.right});
    return Range(sheetOrThrow(), out);
}

Range Range::rows(int index) const
{
    Area a = firstArea();
    Area r{a.top + index - 1, a.left, a.top + index - 1, a.right};
    if (!validArea(r))
        throw appError();
    return Range(sheetOrThrow(), r);
}

Range Range::columns(int index) const
{
    Area a = firstArea();
    Area c{a.top, a.left + index - 1, a.bottom, a.left + index - 1};
    if (!validArea(c))
        throw appError();
    return Range(sheetOrThrow(), c);
}

// An empty side returns the other range as it is. Ranges on different sheets throw 1004. Areas
// from other are appended unless an identical area is already present; overlapping but different
// areas are kept, so count() can count cells twice.
Range Range::unionWith(const Range &other) const
{
    if (isNull())
        return other;
    if (other.isNull())
        return *this;
    if (other.worksheet() != worksheet())
        throw VbError(1004, QStringLiteral("方法“Union”作用于对象“_Application”时失败"));
    QList<Area> areas = m_areas;
    for (const Area &a : other.m_areas)
        if (!areas.contains(a))
            areas.append(a);
    return Range(m_sheet.data(), areas);
}

// A cell missing from the store counts as empty.
static bool filled(const Worksheet *s, int r, int c)
{
    const Cell *cell = s->findCell(r, c);
    return cell && !cell->isEmpty();
}

// Moves from the first area's top-left the way a control-arrow key does. If the start cell and its
// neighbour are both filled, it walks to the last filled cell of that run; otherwise it jumps to
// the next filled cell in that direction, or to the sheet edge. Example: with A1:A5 and A9 filled,
// from A1 down gives A5, from A5 down gives A9, and from A9 down gives the last row.
Range Range::end(int direction) const
{
    Worksheet *s = sheetOrThrow();
    Area a = firstArea();
    int r = a.top, c = a.left;
    const auto &rows = s->rowMap();
    // Visits only rows present in the row map after from, so empty gaps are skipped without
    // scanning them; the last row is returned when nothing filled follows.
    auto nextFilledDown = [&](int from) {
        for (auto it = rows.upper_bound(from); it != rows.end(); ++it)
            if (filled(s, it->first, c))
                return it->first;
        return kMaxRows;
    };
    // lower_bound and a step back reach only rows strictly above from; row 1 is returned when
    // nothing filled is found.
    auto nextFilledUp = [&](int from) {
        auto it = rows.lower_bound(from);
        while (it != rows.begin()) {
            --it;
            if (filled(s, it->first, c))
                return it->first;
        }
        return 1;
    };
    auto rowCells = [&](int row) -> const std::vector<Cell> * {
        auto it = rows.find(row);
        return it == rows.end() ? nullptr : &it->second.cells;
    };
    switch (direction) {
    case xlDown:
        if (r < kMaxRows && filled(s, r, c) && filled(s, r + 1, c)) {
            while (r < kMaxRows && filled(s, r + 1, c))
                ++r;
        } else
            r = r < kMaxRows ? nextFilledDown(r) : r;
        break;
    case xlUp:
        if (r > 1 && filled(s, r, c) && filled(s, r - 1, c)) {
            while (r > 1 && filled(s, r - 1, c))
                --r;
        } else
            r = r > 1 ? nextFilledUp(r) : r;
        break;
    case xlToRight: {
        const std::vector<Cell> *v = rowCells(r);
        if (c < kMaxColumns && filled(s, r, c) && filled(s, r, c + 1)) {
            while (c < kMaxColumns && filled(s, r, c + 1))
                ++c;
        } else {
            // Takes the first cell in vector order whose column is past c as the nearest filled
            // cell to the right, and the last column if there is none.
            int found = kMaxColumns;
            if (v)
                for (const Cell &x : *v)
                    if (x.col > c && !x.isEmpty()) {
                        found = x.col;
                        break;
                    }
            c = c < kMaxColumns ? found : c;
        }
        break;
    }
    case xlToLeft: {
        const std::vector<Cell> *v = rowCells(r);
        if (c > 1 && filled(s, r, c) && filled(s, r, c - 1)) {
            while (c > 1 && filled(s, r, c - 1))
                --c;
        } else {
            // Scans the row's cells backwards and takes the first non-empty cell left of c, or
            // column 1.
            int found = 1;
            if (v)
                for (auto it = v->rbegin(); it != v->rend(); ++it)
                    if (it->col < c && !it->isEmpty()) {
                        found = it->col;
                        break;
                    }
            c = c > 1 ? found : c;
        }
        break;
    }
    // Any direction other than the four arrow constants throws 1004.
    default:
        throw appError();
    }
    return Range(s, Area{r, c, r, c});
}

// Starts from the first area's top-left cell alone and keeps growing it by one row or column on
// any side whose adjacent band, corners included, holds a non-empty cell, until a pass adds
// nothing. Example: with B2 and C3 filled and start B2, the first pass adds row 3 and column C,
// giving B2:C3, and the next pass finds nothing more. The start cell need not be filled, and an
// empty sheet returns just that cell.
Range Range::currentRegion() const
{
    Worksheet *s = sheetOrThrow();
    Area a = firstArea();
    a.bottom = a.top;
    a.right = a.left;
    Area used;
    if (!s->usedBounds(used))
        return Range(s, a);
    // Clamps the band to the sheet and scans only stored rows in it, so the cost depends on the
    // cells present, not on the sheet size.
    auto anyFilled = [&](int r1, int c1, int r2, int c2) {
        r1 = std::max(r1, 1);
        c1 = std::max(c1, 1);
        r2 = std::min(r2, kMaxRows);
        c2 = std::min(c2, kMaxColumns);
        for (auto it = s->rowMap().lower_bound(r1); it != s->rowMap().end() && it->first <= r2; ++it)
            for (const Cell &c : it->second.cells)
                if (c.col >= c1 && c.col <= c2 && !c.isEmpty())
                    return true;
        return false;
    };
    bool grew = true;
    while (grew) {
        grew = false;
        // Each band reaches one column past both sides (and, for the side bands, one row past top
        // and bottom), so diagonal neighbours join the region too.
        if (a.top > 1 && anyFilled(a.top - 1, a.left - 1, a.top - 1, a.right + 1)) {
            --a.top;
            grew = true;
        }
        if (a.bottom < kMaxRows && anyFilled(a.bottom + 1, a.left - 1, a.bottom + 1, a.right + 1)) {
            ++a.bottom;
            grew = true;
        }
        if (a.left > 1 && anyFilled(a.top - 1, a.left - 1, a.bottom + 1, a.left - 1)) {
            --a.left;
            grew = true;
        }
        if (a.right < kMaxColumns && anyFilled(a.top - 1, a.right + 1, a.bottom + 1, a.right + 1)) {
            ++a.right;
            grew = true;
        }
    }
    return Range(s, a);
}

// Returns the first merge that contains the first area's top-left cell, or that single cell when
// it is not merged.
Range Range::mergeArea() const
{
    Worksheet *s = sheetOrThrow();
    Area a = firstArea();
    for (const Area &m : s->merges())
        if (m.contains(a.top, a.left))
            return Range(s, m);
    return Range(s, Area{a.top, a.left, a.top, a.left});
}

// ---------------------------------------------------------------- contents

namespace {

// Converts what is assigned to Value the way typing it would.
void assignValue(Worksheet *s, int r, int c, const QVariant &v, bool value2)
{
    // Checks run in this order: empty input clears the cell; error values, booleans and dates are
    // stored directly; strings are parsed like typed text; other types are stored as numbers when
    // they convert, else as text.
    Cell *existing = const_cast<Cell *>(s->findCell(r, c));
    // An empty value removes the cell's value and formula and also drops the cell when it has the
    // default style 0, so that emptied unstyled cells leave the store. No cell is created for an
    // absent one.
    if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())) {
        if (existing) {
            existing->clearValue();
            existing->clearFormula();
            if (existing->style == 0)
                s->removeCell(r, c);
        }
        return;
    }
    // cellAt creates the cell when it is absent.
    Cell &cell = existing ? *existing : s->cellAt(r, c);
    // Any assigned constant replaces a formula the cell held.
    cell.clearFormula();
    if (isError(v)) {
        cell.setValue(v);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        cell.setValue(v.toBool());
        return;
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // A plain date counts as midnight. Making the time local means the serial is the
        // wall-clock distance from the base: noon one day after the base gives 1.5.
        QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
        dt.setTimeSpec(Qt::LocalTime);
        double serial = serialBase().msecsTo(dt) / 86400000.0;
        cell.setValue(serial);
        // Assigning through Value also gives a cell still in General format a date format:
        // date-only without a time when the time is midnight, date and time otherwise. Value2
        // stores only the serial number.
        if (!value2) {
            const CellStyle &st = s->workbook()->styles().at(cell.style);
            if (st.numberFormat == QLatin1String("General")) {
                CellStyle ns = st;
                ns.numberFormat = v.typeId() == QMetaType::QDate || dt.time() == QTime(0, 0) ? QStringLiteral("yyyy-m-d")
                                                                                            : QStringLiteral("yyyy-m-d h:mm");
                cell.style = s->workbook()->styles().intern(ns);
            }
        }
        return;
    }
    case QMetaType::QString:
        break;
    // Numeric types such as integers are stored as doubles; infinity or NaN becomes the number
    // error value; anything that does not convert to double is stored as its text.
    default: {
        bool ok = false;
        double d = v.toDouble(&ok);
        if (ok) {
            cell.setValue(std::isfinite(d) ? QVariant(d) : errorValue(xlErrNum));
            return;
        }
        cell.setValue(v.toString());
        return;
    }
    }
    // Text is tried in order: a formula unless the cell is in text format, the text format itself,
    // a leading apostrophe, a number, TRUE or FALSE, an error literal, and finally plain text.
    QString text = v.toString();
    const CellStyle &st = s->workbook()->styles().at(cell.style);
    // A lone "=" is too short to be a formula and falls through to be stored as text.
    if (text.startsWith('=') && text.size() > 1 && st.numberFormat != QLatin1String("@")) {
        Range(s, Area{r, c, r, c}).setFormula(text);
        return;
    }
    if (st.numberFormat == QLatin1String("@")) {
        cell.setValue(text);
        return;
    }
    // A leading apostrophe forces text and is not stored, so "'12" keeps "12" as text.
    if (text.startsWith('\'')) {
        cell.setValue(text.mid(1));
        return;
    }
    double d;
    if (formula::textToNumber(text, d)) {
        cell.setValue(d);
        QString t = text.trimmed();
        // Typed percentages and thousands separators set a matching number format, but only when
        // the cell is still General. Example: "12.5%" gets "0.00%", "1,234" gets "#,##0", and
        // "1,234.5" gets "#,##0.00".
        if (t.endsWith('%') && st.numberFormat == QLatin1String("General")) {
            CellStyle ns = st;
            ns.numberFormat = t.contains('.') ? QStringLiteral("0.00%") : QStringLiteral("0%");
            cell.style = s->workbook()->styles().intern(ns);
        } else if (t.contains(',') && st.numberFormat == QLatin1String("General")) {
            CellStyle ns = st;
            ns.numberFormat = t.contains('.') ? QStringLiteral("#,##0.00") : QStringLiteral("#,##0");
            cell.style = s->workbook()->styles().intern(ns);
        }
        return;
    }
    // TRUE and FALSE match in any letter case, so "true" is stored as a boolean.
    if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
        cell.setValue(true);
        return;
    }
    if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        cell.setValue(false);
        return;
    }
    CellError e;
    // Trimmed text that reads as an error literal is stored as that error, not as text.
    if (CellError::fromText(text.trimmed(), e)) {
        cell.setValue(QVariant::fromValue(e));
        return;
    }
    cell.setValue(text);
}

// Calls f for every position of every area, row by row; f may create cells. An area over the cell
// limit throws before any of its positions are visited, but the areas before it have already been
// handled.
template <typename F>
void forEachCellPosition(const Range &range, F f)
{
    Worksheet *s = range.worksheet();
    for (const Area &a : range.areaList()) {
        if (qint64(a.rows()) * a.columns() > kMaxCellsPerWrite)
            throw VbError(1004, QStringLiteral("选定区域太大。"));
        for (int r = a.top; r <= a.bottom; ++r)
            for (int c = a.left; c <= a.right; ++c)
                f(s, r, c);
    }
}

// Existing cells of the range only.
template <typename F>
void forEachExistingCell(const Range &range, F f)
{
    // Only rows and cells already in the store are visited, so the cost follows the stored cells
    // and whole-column areas stay cheap. f may change a Cell but must not add or remove cells of
    // the row being walked.
    Worksheet *s = range.worksheet();
    for (const Area &a : range.areaList()) {
        auto &rows = s->rowMap();
        for (auto it = rows.lower_bound(a.top); it != rows.end() && it->first <= a.bottom; ++it) {
            for (Cell &c : it->second.cells)
                if (c.col >= a.left && c.col <= a.right)
                    f(it->first, c);
        }
    }
}

} // namespace

// A single cell gives a scalar; a larger first area gives a list of row lists, one variant per
// cell, for the first area only and within the cell limit.
QVariant Range::value() const
{
    Worksheet *s = sheetOrThrow();
    Area a = firstArea();
    if (a.top == a.bottom && a.left == a.right)
        return s->cellValue(a.top, a.left);
    if (qint64(a.rows()) * a.columns() > kMaxCellsPerWrite)
        throw VbError(1004, QStringLiteral("选定区域太大。"));
    QVariantList rows;
    rows.reserve(a.rows());
    for (int r = a.top; r <= a.bottom; ++r) {
        QVariantList row;
        row.reserve(a.columns());
        for (int c = a.left; c <= a.right; ++c)
            row.append(s->cellValue(r, c));
        rows.append(QVariant(row));
    }
    return rows;
}

// Writes v to the range. A list fills the first area as a 2-D array and leaves other areas
// untouched. An empty value clears every area. A formula string given to more than one cell goes
// to setFormula. Anything else is assigned to each cell of every area.
static void setValueImpl(const Range &range, const QVariant &v, bool value2)
{
    Worksheet *s = range.worksheet();
    if (!s || !s->workbook())
        throw VbError(424, QStringLiteral("要求对象"));
    const bool list = v.typeId() == QMetaType::QVariantList;
    // Array formulas overlapping the cells about to change are released first: only the first area
    // when writing an array, every area otherwise.
    s->releaseArrays(list ? QList<Area>{range.firstArea()} : range.areaList());
    s->workbook()->touch();
    if (list) {
        QVariantList rows = v.toList();
        // A flat list becomes a single row. Example: {1,2} written to A1:C2 gives A1 = 1, B1 = 2,
        // and #N/A in C1 and all of row 2.
        bool nested = !rows.isEmpty() && rows.first().typeId() == QMetaType::QVariantList;
        if (!nested)
            rows = QVariantList{QVariant(rows)}; // a one-dimensional array fills the first row
        Area a = range.firstArea();
        for (int i = 0; i < a.rows(); ++i) {
            QVariant rowV = i < rows.size() ? rows[i] : QVariant();
            // A row entry that is not itself a list counts as a one-element row, so it fills the
            // first column and the rest of that row gets #N/A.
            QVariantList row = rowV.typeId() == QMetaType::QVariantList ? rowV.toList() : QVariantList{rowV};
            for (int j = 0; j < a.columns(); ++j) {
                // Outside the array's size the spreadsheet writes #N/A.
                QVariant x = i < rows.size() && j < row.size() ? row[j] : errorValue(xlErrNA);
                assignValue(s, a.top + i, a.left + j, x, value2);
            }
        }
        return;
    }
    // Null, invalid and empty-string values all go through clearContents, which also drops
    // unstyled cells.
    bool clearing = !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    if (clearing) {
        range.clearContents();
        return;
    }
    if (range.count() > 1 && v.typeId() == QMetaType::QString && v.toString().startsWith('=') && v.toString().size() > 1) {
        // A formula given to a block moves its relative references from cell to cell.
        range.setFormula(v.toString());
        return;
    }
    forEachCellPosition(range, [&](Worksheet *ws, int r, int c) { assignValue(ws, r, c, v, value2); });
}

// Value assignment: unlike setValue2, it lets dates give a General cell a date format.
void Range::setValue(const QVariant &v) const
{
    sheetOrThrow();
    setValueImpl(*this, v, false);
}

// Reading makes no distinction between Value and Value2 here; both return value().
QVariant Range::value2() const { return value(); }

void Range::setValue2(const QVariant &v) const
{
    sheetOrThrow();
    setValueImpl(*this, v, true);
}

// Looks only at the first cell of the first area.
bool Range::hasFormula() const
{
    Worksheet *s = sheetOrThrow();
    Area a = firstArea();
    const Cell *c = s->findCell(a.top, a.left);
    return c && c->hasFormula();
}

// Returns the first cell's formula, or its constant rendered the way it would be typed: errors by
// their text, booleans as TRUE or FALSE, doubles through numberText, and anything else as a
// string. A missing or empty cell gives an empty string.
QString Range::formula() const
{
    Worksheet *s = sheetOrThrow();
    Area a = firstArea();
    const Cell *c = s->findCell(a.top, a.left);
    if (!c)
        return QString();
    if (c->hasFormula())
        return c->formula();
    const QVariant v = c->value();
    if (!v.isValid())
        return QString();
    if (isError(v))
        return v.value<CellError>().text();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.typeId() == QMetaType::Double)
        return formula::numberText(v.toDouble());
    return v.toString();
}

// Upper-cases references and function names as the spreadsheet shows them.
static QString normalizeFormula(const QString &f)
{
    // Rebuilds the text from its tokens and copies everything between tokens verbatim. An
    // unqualified reference is replaced by its canonical text. A sheet-qualified reference keeps
    // its original sheet part and has only its trailing reference rewritten. Function and boolean
    // tokens are upper-cased. Text that does not tokenize is returned unchanged. last starts at 1
    // to skip the "=" that out already holds.
    QList<formula::Token> toks;
    if (!formula::tokenize(f, toks))
        return f;
    QString out = QStringLiteral("=");
    int last = 1;
    for (const formula::Token &t : toks) {
        if (t.kind == formula::TokKind::Ref && !t.ref.hasSheet) {
            out += f.mid(last, t.pos - last) + formula::refText(t.ref);
            last = t.pos + t.len;
        } else if (t.kind == formula::TokKind::Ref) {
            QString r = formula::refText(t.ref);
            out += f.mid(last, t.pos - last) + f.mid(t.pos, t.len - r.size()) + r;
            last = t.pos + t.len;
        } else if (t.kind == formula::TokKind::Func || t.kind == formula::TokKind::Bool) {
            out += f.mid(last, t.pos - last) + f.mid(t.pos, t.len).toUpper();
            last = t.pos + t.len;
        }
    }
    out += f.mid(last);
    return out;
}

// Text that is not a formula goes through setValue. A formula over the limits throws 1004 naming
// the sheet and the first cell, and one that does not parse throws 1004; both happen before
// anything is written. The first cell gets the normalized formula, and every other cell gets that
// formula moved by its distance from the first cell.
void Range::setFormula(const QString &f) const
{
    Worksheet *s = sheetOrThrow();
    if (!f.startsWith('=') || f.size() < 2) {
        setValue(f);
        return;
    }
    const QString tooBig = formula::limitProblem(f);
    if (!tooBig.isEmpty())
        throw VbError(1004, QStringLiteral("单元格 %1 的公式不能输入：%2。")
                                .arg(formula::sheetPrefix(s->name()) + address(false, false).section(':', 0, 0), tooBig));
    auto expr = formula::parse(f);
    if (!expr)
        throw VbError(1004, QStringLiteral("应用程序定义或对象定义错误"));
    QString norm = normalizeFormula(f);
    s->releaseArrays(m_areas);
    s->workbook()->touch();
    Area first = firstArea();
    // Relative references move with the cell, as when a formula is entered
    // into a block: the cells hold the first cell's formula moved.
    SharedFormula *shared = nullptr;
    int sharedRow = 0, sharedColumn = 0;                // how far the first cell's formula is moved from it
    // Example: "=A1+1" entered into B2:B4 gives B3 the first formula moved one row down and B4
    // moved two rows down, either by sharing the first cell's formula at an offset or as a moved
    // copy of the text.
    forEachCellPosition(*this, [&](Worksheet *ws, int r, int c) {
        Cell &cell = ws->cellAt(r, c);
        const int dr = r - first.top, dc = c - first.left;
        if (dr == 0 && dc == 0) {
            // setFormulaAt makes the first cell's formula shared. retain keeps that shared object
            // alive while the other cells join it, and the matching release follows the loop.
            ws->setFormulaAt(r, cell, norm);
            shared = const_cast<SharedFormula *>(cell.sharedFormula());
            shared->retain();
            sharedRow = cell.formulaRowOffset();
            sharedColumn = cell.formulaColumnOffset();
        } else if (shared && shared->fitsAt(sharedRow + dr, sharedColumn + dc))
            cell.setSharedFormula(shared, sharedRow + dr, sharedColumn + dc);
        else
            cell.setFormula(formula::offsetFormula(norm, dr, dc));
        // Entering a formula turns any earlier array formula in the cell into a normal one and
        // drops the cell's previous value.
        cell.setArrayFormula(false);            // a formula typed now is a normal one
        cell.clearValue();
    });
    if (shared)
        shared->release();
}

namespace {
// The comma and currency formats are computed once, when the program starts, and are compared by
// setStyle and style().
const QString kCommaFormat = commaStyleFormat();
const QString kCurrencyFormat = currencyStyleFormat();
} // namespace

// A named style on the first cell wins. Otherwise the name is inferred from numberFormat(), which
// reads the whole range, so cells with mixed formats give an empty string and report Normal.
QString Range::style() const
{
    Worksheet *s = sheetOrThrow();
    const Area a = firstArea();
    const QString named = s->workbook()->styles().at(s->styleAt(a.top, a.left)).namedStyle;
    if (!named.isEmpty())
        return named;
    QString f = numberFormat();
    if (f == kCommaFormat)
        return QStringLiteral("Comma");
    if (f == QLatin1String("0%"))
        return QStringLiteral("Percent");
    if (f == kCurrencyFormat)
        return QStringLiteral("Currency");
    return QStringLiteral("Normal");
}

// Accepts the English names in any letter case or their local names. Normal copies the default
// style at index 0 over the whole cell style. The other names change only the number format and
// the style name. Any other name throws 1004.
void Range::setStyle(const QString &name) const
{
    Worksheet *s = sheetOrThrow();
    QString n = name.toLower();
    if (n == "normal" || n == QStringLiteral("常规")) {
        CellStyle def = s->workbook()->styles().at(0);
        applyStyle(*this, [&](CellStyle &st, int, int) { st = def; });
    } else if (n == "comma" || n == QStringLiteral("千位分隔")) {
        applyStyle(*this, [&](CellStyle &st, int, int) {
            st.numberFormat = kCommaFormat;
            st.namedStyle = QStringLiteral("Comma");
        });
    } else if (n == "percent" || n == QStringLiteral("百分比")) {
        applyStyle(*this, [&](CellStyle &st, int, int) {
            st.numberFormat = QStringLiteral("0%");
            st.namedStyle = QStringLiteral("Percent");
        });
    } else if (n == "currency" || n == QStringLiteral("货币")) {
        applyStyle(*this, [&](CellStyle &st, int, int) {
            st.numberFormat = kCurrencyFormat;
            st.namedStyle = QStringLiteral("Currency");
        });
    } else
        throw VbError(1004, QStringLiteral("不能设置类 Range 的 Style 属性"));
}

// Formats the first cell's value with that cell's number format.
QString Range::text() const
{
    Worksheet *s = sheetOrThrow();
    Area a = firstArea();
    QVariant v = s->cellValue(a.top, a.left);
    const CellStyle &st = s->workbook()->styles().at(s->styleAt(a.top, a.left));
    return formatValue(v, st.numberFormat);
}

// ---------------------------------------------------------------- formats

void applyStyle(const Range &range, const std::function<void(CellStyle &, int r, int c)> &f)
{
    // Each cell's style is copied from the table, edited by f with the cell's position, and
    // interned again, so identical styles share one index.
    Worksheet *s = range.worksheet();
    if (!s || !s->workbook())
        throw VbError(424, QStringLiteral("要求对象"));
    Workbook *book = s->workbook();
    StyleTable &table = book->styles();
    book->touch();
    auto restyle = [&](quint32 old, int r, int c) {
        CellStyle st = table.at(old);
        f(st, r, c);
        return table.intern(st);
    };
    for (const Area &a : range.areaList()) {
        // Whole columns or rows change the column or row default style, then the stored cells in
        // the area. For columns they also create cells where rows with their own style cross them,
        // so that the row style does not cover the new column style.
        if (wholeColumns(a) || wholeRows(a)) {
            bool cols = wholeColumns(a);
            if (cols) {
                for (int c = a.left; c <= a.right; ++c) {
                    ColumnData &cd = s->columnMap()[c];
                    // When the column has no style of its own, editing starts from the default
                    // style 0 instead of whatever value the field holds.
                    cd.style = restyle(cd.customStyle ? cd.style : 0, a.top, c);
                    cd.customStyle = true;
                }
            } else {
                for (int r = a.top; r <= a.bottom; ++r) {
                    RowData &rd = s->rowMap()[r];
                    rd.style = restyle(rd.customStyle ? rd.style : 0, r, a.left);
                    rd.customStyle = true;
                }
            }
            // The stored cells inside the whole-row or whole-column area are restyled from their
            // own styles.
            forEachExistingCell(Range(s, a), [&](int r, Cell &c) { c.style = restyle(c.style, r, c.col); });
            if (cols) {
                // Rows with their own style get cells in these columns, as the spreadsheet does.
                for (auto &[r, rd] : s->rowMap()) {
                    if (!rd.customStyle)
                        continue;
                    // These cells are created only when the area is at most 256 columns wide;
                    // wider selections create none.
                    for (int c = a.left; c <= a.right && a.columns() <= 256; ++c)
                        if (!s->findCell(r, c)) {
                            Cell &cell = s->cellAt(r, c);
                            // The new cell starts from the row's style and then gets f applied,
                            // because the restyle of stored cells above ran before it existed.
                            cell.style = restyle(rd.style, r, c);
                        }
                }
            }
            continue;
        }
        // Ordinary areas create a cell at every position, so each one is capped by the cell limit;
        // areas before one that is too large have already been styled.
        if (qint64(a.rows()) * a.columns() > kMaxCellsPerWrite)
            throw VbError(1004, QStringLiteral("选定区域太大。"));
        for (int r = a.top; r <= a.bottom; ++r)
            for (int c = a.left; c <= a.right; ++c) {
                Cell &cell = s->cellAt(r, c);
                cell.style = restyle(cell.style, r, c);
            }
    }
}

// The style of every cell of the range (bounded), for reading a format.
template <typename F>
QVariant readStyle(const Range &range, F get)
{
    // Returns the getter's value when every visited cell agrees, and an invalid QVariant when any
    // two differ or the range has no areas; toBool and toInt then give false or 0.
    Worksheet *s = range.worksheet();
    if (!s || !s->workbook())
        throw VbError(424, QStringLiteral("要求对象"));
    const StyleTable &table = s->workbook()->styles();
    QVariant result;
    bool first = true;
    qint64 visited = 0;
    for (const Area &a : range.areaList()) {
        Area b = a;
        // An area over 100000 cells is cut down at its bottom and right to the used part of the
        // sheet, or to its top-left cell when the sheet is empty. Its top and left are kept.
        if (qint64(b.rows()) * b.columns() > 100000) {
            // Large ranges: look at the used part only.
            Area used;
            if (s->usedBounds(used)) {
                // Taking the max with b.top and b.left keeps the trimmed area from going negative
                // when the used part ends above or left of it.
                b.bottom = std::min(b.bottom, std::max(used.bottom, b.top));
                b.right = std::min(b.right, std::max(used.right, b.left));
            } else {
                b.bottom = b.top;
                b.right = b.left;
            }
        }
        for (int r = b.top; r <= b.bottom; ++r)
            for (int c = b.left; c <= b.right; ++c) {
                QVariant v = get(table.at(s->styleAt(r, c)));
                if (first) {
                    result = v;
                    first = false;
                } else if (v != result)
                    return QVariant();
                // After 2,000,000 cells the value found so far is returned without checking the
                // rest.
                if (++visited > 2000000)
                    return result;
            }
    }
    return result;
}

void Range::setNumberFormat(const QString &fmt) const
{
    sheetOrThrow();
    // An empty format string is stored as General.
    applyStyle(*this, [&](CellStyle &s, int, int) { s.numberFormat = fmt.isEmpty() ? QStringLiteral("General") : fmt; });
}

QString Range::numberFormat() const
{
    sheetOrThrow();
    return readStyle(*this, [](const CellStyle &s) { return QVariant(s.numberFormat); }).toString();
}

QString Range::numberFormatLocal() const
{
    QString f = numberFormat();
    // General, in any letter case, reads as its local name; every other format passes through
    // unchanged.
    return f.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ? QStringLiteral("G/通用格式") : f;
}

void Range::setNumberFormatLocal(const QString &fmt) const
{
    // The local name of General is turned back into General before storing; every other format is
    // stored as given.
    setNumberFormat(fmt == QStringLiteral("G/通用格式") ? QStringLiteral("General") : fmt);
}

// Maps alignment constants to the names stored in the style. General and unknown values give an
// empty string, which hAlignValue reads back as general.
static QString hAlignName(int a)
{
    switch (a) {
    case xlHAlignLeft: return QStringLiteral("left");
    case xlHAlignCenter: return QStringLiteral("center");
    case xlHAlignRight: return QStringLiteral("right");
    case xlHAlignFill: return QStringLiteral("fill");
    case xlHAlignJustify: return QStringLiteral("justify");
    case xlHAlignCenterAcrossSelection: return QStringLiteral("centerContinuous");
    case xlHAlignDistributed: return QStringLiteral("distributed");
    default: return QString();
    }
}

static int hAlignValue(const QString &n)
{
    if (n == "left") return xlHAlignLeft;
    if (n == "center") return xlHAlignCenter;
    if (n == "right") return xlHAlignRight;
    if (n == "fill") return xlHAlignFill;
    if (n == "justify") return xlHAlignJustify;
    if (n == "centerContinuous") return xlHAlignCenterAcrossSelection;
    if (n == "distributed") return xlHAlignDistributed;
    return xlHAlignGeneral;
}

// Bottom and unknown values are stored as an empty string, and vAlignValue turns empty or unknown
// names back into bottom.
static QString vAlignName(int a)
{
    switch (a) {
    case xlVAlignTop: return QStringLiteral("top");
    case xlVAlignCenter: return QStringLiteral("center");
    case xlVAlignJustify: return QStringLiteral("justify");
    case xlVAlignDistributed: return QStringLiteral("distributed");
    default: return QString(); // bottom is the default
    }
}

static int vAlignValue(const QString &n)
{
    if (n == "top") return xlVAlignTop;
    if (n == "center") return xlVAlignCenter;
    if (n == "justify") return xlVAlignJustify;
    if (n == "distributed") return xlVAlignDistributed;
    return xlVAlignBottom;
}

QVariant Range::horizontalAlignment() const
{
    return readStyle(*this, [](const CellStyle &s) { return QVariant(hAlignValue(s.hAlign)); });
}
void Range::setHorizontalAlignment(int align) const
{
    applyStyle(*this, [&](CellStyle &s, int, int) { s.hAlign = hAlignName(align); });
}
QVariant Range::verticalAlignment() const
{
    return readStyle(*this, [](const CellStyle &s) { return QVariant(vAlignValue(s.vAlign)); });
}
void Range::setVerticalAlignment(int align) const
{
    applyStyle(*this, [&](CellStyle &s, int, int) { s.vAlign = vAlignName(align); });
}
bool Range::wrapText() const
{
    return readStyle(*this, [](const CellStyle &s) { return QVariant(s.wrapText); }).toBool();
}
void Range::setWrapText(bool on) const
{
    applyStyle(*this, [&](CellStyle &s, int, int) { s.wrapText = on; });
}
bool Range::shrinkToFit() const
{
    return readStyle(*this, [](const CellStyle &s) { return QVariant(s.shrinkToFit); }).toBool();
}
void Range::setShrinkToFit(bool on) const
{
    applyStyle(*this, [&](CellStyle &s, int, int) { s.shrinkToFit = on; });
}
int Range::orientation() const
{
    // A stored 255 means stacked vertical text. Values 91 to 180 count as downward angles: 135
    // reads as -45. Mixed rotations read as 0.
    QVariant v = readStyle(*this, [](const CellStyle &s) { return QVariant(s.textRotation); });
    int rot = v.toInt();
    if (rot == 255)
        return -4166; // xlVertical
    return rot > 90 ? 90 - rot : rot;
}
void Range::setOrientation(int degrees) const
{
    // Negative angles are stored as 90 minus the angle, so -45 becomes 135. The horizontal
    // constant stores 0, and the upward and downward constants are set to 90 and 180 just below.
    int rot = degrees == -4166 ? 255 : degrees == -4128 /* xlHorizontal */ ? 0 : degrees < 0 ? 90 - degrees : degrees;
    if (degrees == -4171 /* xlUpward */)
        rot = 90;
    if (degrees == -4170 /* xlDownward */)
        rot = 180;
    applyStyle(*this, [&](CellStyle &s, int, int) { s.textRotation = rot; });
}
int Range::indentLevel() const
{
    return readStyle(*this, [](const CellStyle &s) { return QVariant(s.indent); }).toInt();
}
void Range::setIndentLevel(int level) const
{
    applyStyle(*this, [&](CellStyle &s, int, int) { s.indent = level; });
}

// True when the first area's top-left cell lies in any merge, even when the merge does not match
// the range.
bool Range::mergeCells() const
{
    Worksheet *s = sheetOrThrow();
    Area a = firstArea();
    for (const Area &m : s->merges())
        if (m.contains(a.top, a.left))
            return true;
    return false;
}

// Turning merging off removes every merge that overlaps each area. Turning it on skips single
// cells and keeps only the top-left value. It may ask before discarding other values, then
// replaces all merges overlapping the area with one box covering them and the area.
void Range::setMergeCells(bool on) const
{
    Worksheet *s = sheetOrThrow();
    for (const Area &a : m_areas) {
        QList<Area> &merges = s->merges();
        auto overlaps = [&](const Area &m) {
            return !(m.bottom < a.top || m.top > a.bottom || m.right < a.left || m.left > a.right);
        };
        if (!on) {
            merges.erase(std::remove_if(merges.begin(), merges.end(), overlaps), merges.end());
            continue;
        }
        if (a.top == a.bottom && a.left == a.right)
            continue;
        s->refuseArrayCells(a);
        // Only the top-left value stays.
        int others = 0;
        // Counts non-empty cells other than the top-left; merging discards only these.
        forEachExistingCell(Range(s, a), [&](int r, Cell &c) {
            if ((r != a.top || c.col != a.left) && !c.isEmpty())
                ++others;
        });
        if (others > 0) {
            // The prompt has OK and Cancel, with Cancel as the default. Cancel leaves this area
            // unmerged but the loop goes on with later areas. Without an application, or with
            // alerts off, values are cleared without asking.
            Application *app = application();
            if (app && app->displayAlerts()) {
                MsgAnswer ans = ui().messageBox(QStringLiteral("选定区域包含多重数值。合并到一个单元格后只能保留最左上角的数据。"),
                                                alertTitle(), MsgButtons::OKCancel, MsgIcon::Exclamation, MsgDefault::Second);
                if (ans != MsgAnswer::OK)
                    continue;
            }
            forEachExistingCell(Range(s, a), [&](int r, Cell &c) {
                if (r != a.top || c.col != a.left) {
                    c.clearValue();
                    c.clearFormula();
                }
            });
        }
        // Example: with merge A1:B2 present, merging B2:C3 removes it and adds A1:C3. The box is
        // grown in one pass over the merges that overlap the area.
        Area box = a;
        for (const Area &m : merges)
            if (overlaps(m)) {
                box.top = std::min(box.top, m.top);
                box.left = std::min(box.left, m.left);
                box.bottom = std::max(box.bottom, m.bottom);
                box.right = std::max(box.right, m.right);
            }
        merges.erase(std::remove_if(merges.begin(), merges.end(), overlaps), merges.end());
        merges.append(box);
    }
    s->workbook()->touch();
}

double Range::rowHeight() const
{
    Worksheet *s = sheetOrThrow();
    return s->rowHeightAt(firstArea().top);
}

void Range::setRowHeight(double points) const
{
    Worksheet *s = sheetOrThrow();
    // Heights are accepted from 0 to 409 points; anything else throws 1004 before any area is
    // changed.
    if (points < 0 || points > 409)
        throw VbError(1004, QStringLiteral("不能设置类 Range 的 RowHeight 属性"));
    for (const Area &a : m_areas) {
        // An area covering every row changes the sheet's default height and sets each stored row's
        // height to -1. Other areas create row entries and store the height on each.
        if (wholeColumns(a)) {
            s->setDefaultRowHeight(points);
            for (auto &[r, rd] : s->rowMap())
                rd.height = -1;
            continue;
        }
        for (int r = a.top; r <= a.bottom; ++r)
            s->rowMap()[r].height = points;
    }
    s->workbook()->touch();
}

double Range::columnWidth() const
{
    Worksheet *s = sheetOrThrow();
    return s->columnWidthAt(firstArea().left);
}

void Range::setColumnWidth(double width) const
{
    Worksheet *s = sheetOrThrow();
    // Widths from 0 to 255 are accepted. An area covering every column changes the default width
    // and sets stored column widths to -1; other areas store the width per column.
    if (width < 0 || width > 255)
        throw VbError(1004, QStringLiteral("不能设置类 Range 的 ColumnWidth 属性"));
    for (const Area &a : m_areas) {
        if (wholeRows(a)) {
            s->setDefaultColumnWidth(width);
            for (auto &[c, cd] : s->columnMap())
                cd.width = -1;
            continue;
        }
        for (int c = a.left; c <= a.right; ++c)
            s->columnMap()[c].width = width;
    }
    s->workbook()->touch();
}

static double columnPoints(const Worksheet *s, int c)
{
    auto it = s->columnMap().find(c);
    if (it != s->columnMap().end() && it->second.hidden)
        return 0;
    double chars = s->columnWidthAt(c);
    if (chars <= 0)
        return 0;
    return (std::round(chars * 7) + 5) * 0.75;
}

static double rowPoints(const Worksheet *s, int r)
{
    auto it = s->rowMap().find(r);
    if (it != s->rowMap().end() && it->second.hidden)
        return 0;
    return s->rowHeightAt(r);
}

// Starts from every row above having the standard height, then corrects for each stored row above
// with its real (or hidden, zero) height. Example: for row 5 with standard 15 this gives 60, and a
// stored row 2 of height 30 adds 15, giving 75.
double Range::top() const
{
    Worksheet *s = sheetOrThrow();
    int r = firstArea().top;
    double y = (r - 1) * s->standardHeight();
    for (auto it = s->rowMap().begin(); it != s->rowMap().end() && it->first < r; ++it)
        y += rowPoints(s, it->first) - s->standardHeight();
    return y;
}

// Adds up columnPoints for every column before the first area, so the cost grows with the column
// number.
double Range::left() const
{
    Worksheet *s = sheetOrThrow();
    int c = firstArea().left;
    double x = 0;
    for (int k = 1; k < c; ++k)
        x += columnPoints(s, k);
    return x;
}

// The same correction as top(), over the rows of the first area.
double Range::height() const
{
    Worksheet *s = sheetOrThrow();
    Area a = firstArea();
    double h = a.rows() * s->standardHeight();
    for (auto it = s->rowMap().lower_bound(a.top); it != s->rowMap().end() && it->first <= a.bottom; ++it)
        h += rowPoints(s, it->first) - s->standardHeight();
    return h;
}

double Range::width() const
{
    Worksheet *s = sheetOrThrow();
    Area a = firstArea();
    double w = 0;
    for (int c = a.left; c <= a.right; ++c)
        w += columnPoints(s, c);
    return w;
}

// Only whole rows or whole columns can be asked; the answer is for the first row or column of the
// first area. The full sheet counts as whole rows. Any other area throws 1004.
bool Range::hidden() const
{
    Worksheet *s = sheetOrThrow();
    Area a = firstArea();
    if (wholeRows(a)) {
        auto it = s->rowMap().find(a.top);
        return it != s->rowMap().end() && it->second.hidden;
    }
    if (wholeColumns(a)) {
        auto it = s->columnMap().find(a.left);
        return it != s->columnMap().end() && it->second.hidden;
    }
    throw VbError(1004, QStringLiteral("不能取得类 Range 的 Hidden 属性"));
}

// Every area must be whole rows or whole columns. The first area that is neither throws 1004,
// after earlier areas have already been changed.
void Range::setHidden(bool on) const
{
    Worksheet *s = sheetOrThrow();
    for (const Area &a : m_areas) {
        if (wholeRows(a)) {
            for (int r = a.top; r <= a.bottom; ++r)
                s->rowMap()[r].hidden = on;
        } else if (wholeColumns(a)) {
            for (int c = a.left; c <= a.right; ++c)
                s->columnMap()[c].hidden = on;
        } else
            throw VbError(1004, QStringLiteral("不能设置类 Range 的 Hidden 属性"));
    }
    s->workbook()->touch();
}

// Sets each column's width from the formatted text of its stored cells in the area's rows: one
// unit per character, two for characters above 255, plus 0.63. Example: "abc" needs 3.63 and two
// characters above 255 need 4.63. Only the first 1001 columns of an area are fitted, and widths
// are capped at 255. Columns with no stored cells keep their width.
void Range::autoFitColumns() const
{
    Worksheet *s = sheetOrThrow();
    for (const Area &a : m_areas) {
        for (int c = a.left; c <= std::min(a.right, a.left + 1000); ++c) {
            double w = 0;
            for (auto &[r, rd] : s->rowMap()) {
                if (r < a.top || r > a.bottom)
                    continue;
                if (!s->findCell(r, c))
                    continue;
                QString t = Range(s, Area{r, c, r, c}).text();
                double units = 0;
                for (QChar ch : t)
                    units += ch.unicode() > 255 ? 2 : 1;
                w = std::max(w, units + 0.63);
            }
            if (w > 0)
                s->columnMap()[c].width = std::min(w, 255.0);
        }
    }
    s->workbook()->touch();
}

// ---------------------------------------------------------------- clearing

void Range::clearContents() const
{
    // Array formulas in the areas are released before their cells lose formulas.
    Worksheet *s = sheetOrThrow();
    s->releaseArrays(m_areas);
    s->workbook()->touch();
    for (const Area &a : m_areas) {
        auto &rows = s->rowMap();
        bool cleared = false;   // a cell with contents left the store
        for (auto it = rows.lower_bound(a.top); it != rows.end() && it->first <= a.bottom;) {
            auto &cells = it->second.cells;
            // Values and formulas are removed. Cells with the default style 0 leave the store,
            // styled cells stay as empty cells, and rows left with nothing are erased.
            cells.erase(std::remove_if(cells.begin(), cells.end(),
                                       [&](Cell &c) {
                                           if (c.col < a.left || c.col > a.right)
                                               return false;
                                           // Only a non-empty cell with the default style counts
                                           // here, because that is the cell that leaves the store.
                                           cleared = cleared || (!c.isEmpty() && c.style == 0);
                                           c.clearValue();
                                           c.clearFormula();
                                           return c.style == 0;
                                       }),
                        cells.end());
            if (it->second.empty())
                it = rows.erase(it);
            else
                ++it;
        }
        if (cleared)
            s->noteCleared(a);
    }
}

void Range::clearFormats() const
{
    Worksheet *s = sheetOrThrow();
    s->workbook()->touch();
    for (const Area &a : m_areas) {
        // Whole columns and rows lose their own default style, so new cells there get the default
        // again.
        if (wholeColumns(a))
            for (int c = a.left; c <= a.right; ++c) {
                auto it = s->columnMap().find(c);
                if (it != s->columnMap().end()) {
                    it->second.style = 0;
                    it->second.customStyle = false;
                }
            }
        if (wholeRows(a))
            for (int r = a.top; r <= a.bottom; ++r) {
                auto it = s->rowMap().find(r);
                if (it != s->rowMap().end()) {
                    it->second.style = 0;
                    it->second.customStyle = false;
                }
            }
        auto &rows = s->rowMap();
        bool cleared = false;   // a cell whose contents were cleared leaves the store
        for (auto it = rows.lower_bound(a.top); it != rows.end() && it->first <= a.bottom;) {
            auto &cells = it->second.cells;
            // Every cell in the area gets style 0, and cells that are then empty are removed from
            // the store.
            cells.erase(std::remove_if(cells.begin(), cells.end(),
                                       [&](Cell &c) {
                                           if (c.col < a.left || c.col > a.right)
                                               return false;
                                           c.style = 0;
                                           cleared = cleared || (c.isEmpty() && c.changedSinceRead());
                                           return c.isEmpty();
                                       }),
                        cells.end());
            if (it->second.empty())
                it = rows.erase(it);
            else
                ++it;
        }
        if (cleared)
            s->noteCleared(a);
        // Merges inside the range go too.
        auto &merges = s->merges();
        // Any merge that overlaps the area is removed, including merges that reach beyond it.
        merges.erase(std::remove_if(merges.begin(), merges.end(),
                                    [&](const Area &m) {
                                        return !(m.bottom < a.top || m.top > a.bottom || m.right < a.left
                                                 || m.left > a.right);
                                    }),
                     merges.end());
    }
}

void Range::clear() const
{
    // Contents go first, leaving styled cells empty, so that clearFormats can then remove them as
    // empty cells.
    clearContents();
    clearFormats();
}

// ---------------------------------------------------------------- selection

void Range::select() const
{
    // Selecting needs the range's sheet to be the active one whenever there is an application; the
    // active cell becomes the first area's top-left.
    Worksheet *s = sheetOrThrow();
    Application *app = application();
    if (app && app->activeSheet() != s)
        throw VbError(1004, QStringLiteral("Range 类的 Select 方法无效"));
    Area a = firstArea();
    s->setSelection(m_areas, a.top, a.left);
}

void Range::activate() const
{
    Worksheet *s = sheetOrThrow();
    Application *app = application();
    if (app && app->activeSheet() != s)
        throw VbError(1004, QStringLiteral("Range 类的 Activate 方法无效"));
    Area a = firstArea();
    // A single cell inside the current selection only moves the active cell; anything else
    // replaces the selection with this range.
    bool inside = false;
    for (const Area &x : s->selectionAreas())
        if (x.contains(a.top, a.left))
            inside = true;
    if (inside && count() == 1)
        s->setSelection(s->selectionAreas(), a.top, a.left);
    else
        s->setSelection(m_areas, a.top, a.left);
}

// ---------------------------------------------------------------- editing (range_ops.cpp)

void Range::insert(int shift) const { ops::insertCells(*this, shift); }
void Range::deleteCells(int shift) const { ops::deleteCells(*this, shift); }
void Range::copy() const { ops::copyToClipboard(*this); }

void Range::copyPicture(int appearance, int format) const
{
    (void)format; // a picture or a bitmap: the same image either way
    Worksheet *s = sheetOrThrow();
    // Any appearance other than 2 is passed on as true; the image size is the range's width and
    // height in points.
    copyPictureToClipboard(s, renderRangeImage(*this, appearance != 2), width(), height());
}
void Range::copy(const Range &destination) const { ops::copyTo(*this, destination); }
void Range::pasteSpecial(int paste, int operation, bool skipBlanks, bool transpose) const
{
    ops::pasteSpecial(*this, paste, operation, skipBlanks, transpose);
}
Range Range::find(const QVariant &what, const Range &after, int lookIn, int lookAt, int searchOrder,
                  int searchDirection, bool matchCase) const
{
    return ops::find(*this, what, after, lookIn, lookAt, searchOrder, searchDirection, matchCase);
}
Range Range::findNext(const Range &after) const
{
    return ops::findNext(*this, after);
}
bool Range::replace(const QVariant &what, const QVariant &replacement, int lookAt, int searchOrder, bool matchCase) const
{
    return ops::replace(*this, what, replacement, lookAt, searchOrder, matchCase);
}
void Range::sort(const Range &key1, int order1, const Range &key2, int order2, const Range &key3, int order3,
                 int header, int orderCustom, bool matchCase, int orientation, int sortMethod) const
{
    (void)orderCustom; // 1: the normal order
    // Null keys are skipped, so a second key given without a first becomes the first key.
    QList<ops::SortKey> keys;
    if (!key1.isNull())
        keys.append({key1, order1});
    if (!key2.isNull())
        keys.append({key2, order2});
    if (!key3.isNull())
        keys.append({key3, order3});
    ops::sort(*this, keys, header, matchCase, orientation, sortMethod);
}
Range Range::precedents() const { return ops::precedents(*this); }

// ---------------------------------------------------------------- Interior / Font / Border

Interior::Interior(const Range &r) : m_range(r) {}

QVariant Interior::colorIndex() const
{
    // No pattern, or the pattern "none", reads as the no-color constant; otherwise the index of
    // the fill's foreground color is returned.
    return readStyle(m_range, [](const CellStyle &s) {
        if (s.pattern.isEmpty() || s.pattern == QLatin1String("none"))
            return QVariant(int(xlColorIndexNone));
        return QVariant(s.fillFg.colorIndex());
    });
}

void Interior::setColorIndex(int index) const
{
    applyStyle(m_range, [&](CellStyle &s, int, int) {
        // Indexes 1 to 56 give a solid fill with an indexed foreground and a background indexed
        // 64; any other index removes the fill.
        if (index >= 1 && index <= 56) {
            s.pattern = QStringLiteral("solid");
            s.fillFg = XlColor::fromColorIndex(index);
            s.fillBg = XlColor();
            s.fillBg.kind = XlColor::Indexed;
            s.fillBg.value = 64;
        } else {
            s.pattern.clear();
            s.fillFg = XlColor();
            s.fillBg = XlColor();
        }
    });
}

// Swaps the lowest and third bytes to turn RGB into BGR and back: 0x112233 becomes 0x332211.
static unsigned toBgr(unsigned rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// RGB colors lose their alpha byte; indexed colors look up the palette; an index below 1 gives the
// automatic value passed in.
static unsigned colorRgb(const XlColor &c, unsigned automatic)
{
    if (c.kind == XlColor::Rgb)
        return c.value & 0xFFFFFF;
    int i = c.colorIndex();
    return i >= 1 ? paletteRgb(i) : automatic;
}

QVariant Interior::color() const
{
    return readStyle(m_range, [](const CellStyle &s) {
        // A cell without a fill reads as 0xFFFFFF, the same value in either byte order.
        if (s.pattern.isEmpty())
            return QVariant(qint64(0xFFFFFF));
        return QVariant(qint64(toBgr(colorRgb(s.fillFg, 0xFFFFFF))));
    });
}

void Interior::setColor(unsigned bgr) const
{
    applyStyle(m_range, [&](CellStyle &s, int, int) {
        s.pattern = QStringLiteral("solid");
        s.fillFg.kind = XlColor::Rgb;
        // The BGR argument is stored as RGB with an opaque alpha byte, and any tint is cleared.
        s.fillFg.value = 0xFF000000u | toBgr(bgr & 0xFFFFFF);
        s.fillFg.tint = 0;
        s.fillBg = XlColor();
        s.fillBg.kind = XlColor::Indexed;
        s.fillBg.value = 64;
    });
}

int Interior::pattern() const
{
    // Any pattern reads as 1 and no pattern as xlNone; cells that differ also give xlNone.
    QVariant v = readStyle(m_range, [](const CellStyle &s) { return QVariant(s.pattern.isEmpty() ? int(xlNone) : 1); });
    return v.isValid() ? v.toInt() : xlNone;
}

Font::Font(const Range &r) : m_range(r) {}

QString Font::name() const
{
    return readStyle(m_range, [](const CellStyle &s) { return QVariant(s.fontName); }).toString();
}
void Font::setName(const QString &name) const
{
    applyStyle(m_range, [&](CellStyle &s, int, int) { s.fontName = name; });
}
double Font::size() const
{
    return readStyle(m_range, [](const CellStyle &s) { return QVariant(s.fontSize); }).toDouble();
}
void Font::setSize(double points) const
{
    // Sizes from 1 to 409 points are accepted; anything else throws 1004 before any cell changes.
    if (points < 1 || points > 409)
        throw VbError(1004, QStringLiteral("不能设置类 Font 的 Size 属性"));
    applyStyle(m_range, [&](CellStyle &s, int, int) { s.fontSize = points; });
}
bool Font::bold() const
{
    return readStyle(m_range, [](const CellStyle &s) { return QVariant(s.bold); }).toBool();
}
void Font::setBold(bool on) const
{
    applyStyle(m_range, [&](CellStyle &s, int, int) { s.bold = on; });
}
bool Font::italic() const
{
    return readStyle(m_range, [](const CellStyle &s) { return QVariant(s.italic); }).toBool();
}
void Font::setItalic(bool on) const
{
    applyStyle(m_range, [&](CellStyle &s, int, int) { s.italic = on; });
}
int Font::underline() const
{
    QVariant v = readStyle(m_range, [](const CellStyle &s) { return QVariant(int(s.underline)); });
    // Stored codes 1 to 4 map to single, double, single accounting and double accounting; other
    // codes read as none.
    switch (v.toInt()) {
    case 1: return 2;        // xlUnderlineStyleSingle
    case 2: return -4119;    // xlUnderlineStyleDouble
    case 3: return 4;        // single accounting
    case 4: return 5;        // double accounting
    default: return -4142;   // none
    }
}
void Font::setUnderline(int style) const
{
    // Both 1 and 2 store single underline; unknown styles store 0, i.e. no underline.
    quint8 u = style == 2 || style == 1 ? 1 : style == -4119 ? 2 : style == 4 ? 3 : style == 5 ? 4 : 0;
    applyStyle(m_range, [&](CellStyle &s, int, int) { s.underline = u; });
}
bool Font::strikethrough() const
{
    return readStyle(m_range, [](const CellStyle &s) { return QVariant(s.strike); }).toBool();
}
void Font::setStrikethrough(bool on) const
{
    applyStyle(m_range, [&](CellStyle &s, int, int) { s.strike = on; });
}
QVariant Font::colorIndex() const
{
    return readStyle(m_range, [](const CellStyle &s) { return QVariant(s.fontColor.colorIndex()); });
}
void Font::setColorIndex(int index) const
{
    applyStyle(m_range, [&](CellStyle &s, int, int) { s.fontColor = XlColor::fromColorIndex(index); });
}
QVariant Font::color() const
{
    // An automatic font color reads as 0.
    return readStyle(m_range, [](const CellStyle &s) { return QVariant(qint64(toBgr(colorRgb(s.fontColor, 0)))); });
}
void Font::setColor(unsigned bgr) const
{
    applyStyle(m_range, [&](CellStyle &s, int, int) {
        s.fontColor.kind = XlColor::Rgb;
        s.fontColor.value = 0xFF000000u | toBgr(bgr & 0xFFFFFF);
        s.fontColor.tint = 0;
    });
}

// ---- borders

namespace {

// Links each stored line kind to the line style and weight that the scripting side uses; the table
// is searched in both directions.
struct LineInfo { BorderLine line; int style; int weight; };
const LineInfo kLines[] = {
    {BorderLine::None, xlLineStyleNone, xlThin},
    {BorderLine::Thin, xlContinuous, xlThin},
    {BorderLine::Medium, xlContinuous, xlMedium},
    {BorderLine::Thick, xlContinuous, xlThick},
    {BorderLine::Hair, xlContinuous, xlHairline},
    {BorderLine::Dashed, xlDash, xlThin},
    {BorderLine::MediumDashed, xlDash, xlMedium},
    {BorderLine::Dotted, xlDot, xlThin},
    {BorderLine::Double, xlDouble, xlThick},
    {BorderLine::DashDot, xlDashDot, xlThin},
    {BorderLine::MediumDashDot, xlDashDot, xlMedium},
    {BorderLine::DashDotDot, xlDashDotDot, xlThin},
    {BorderLine::MediumDashDotDot, xlDashDotDot, xlMedium},
    {BorderLine::SlantDashDot, xlSlantDashDot, xlMedium},
};

// A kind not in the table reports the first entry, no line with thin weight.
const LineInfo &infoOf(BorderLine l)
{
    for (const auto &i : kLines)
        if (i.line == l)
            return i;
    return kLines[0];
}

// Style none or 0 gives no line. Dash and dash-dot kinds become their medium variant for medium or
// thick weights; dot, double and slant ignore the weight; an unknown style gives a thin line.
// Example: continuous with hairline weight gives Hair.
BorderLine lineFor(int style, int weight)
{
    if (style == xlLineStyleNone || style == 0)
        return BorderLine::None;
    switch (style) {
    case xlContinuous:
        return weight == xlMedium ? BorderLine::Medium : weight == xlThick ? BorderLine::Thick
             : weight == xlHairline ? BorderLine::Hair : BorderLine::Thin;
    case xlDash:
        return weight == xlMedium || weight == xlThick ? BorderLine::MediumDashed : BorderLine::Dashed;
    case xlDot:
        return BorderLine::Dotted;
    case xlDouble:
        return BorderLine::Double;
    case xlDashDot:
        return weight == xlMedium || weight == xlThick ? BorderLine::MediumDashDot : BorderLine::DashDot;
    case xlDashDotDot:
        return weight == xlMedium || weight == xlThick ? BorderLine::MediumDashDotDot : BorderLine::DashDotDot;
    case xlSlantDashDot:
        return BorderLine::SlantDashDot;
    default:
        return BorderLine::Thin;
    }
}

// The sides of a cell at (r, c) that border index i of area a touches.
void sidesOf(CellStyle &s, const Area &a, int index, int r, int c, const std::function<void(BorderSide &)> &f)
{
    // Edge indexes touch only cells on that edge of a. Inside indexes set both sides of each
    // shared line, so neighbours agree: inside vertical on B1:D1 gives B a right side, C both
    // sides and D a left side. Both diagonals use the single diagonal side.
    switch (index) {
    case xlDiagonalDown:
    case xlDiagonalUp:
        f(s.diagonal);
        break;
    case xlEdgeLeft:
        if (c == a.left)
            f(s.left);
        break;
    case xlEdgeRight:
        if (c == a.right)
            f(s.right);
        break;
    case xlEdgeTop:
        if (r == a.top)
            f(s.top);
        break;
    case xlEdgeBottom:
        if (r == a.bottom)
            f(s.bottom);
        break;
    case xlInsideVertical:
        if (c > a.left)
            f(s.left);
        if (c < a.right)
            f(s.right);
        break;
    case xlInsideHorizontal:
        if (r > a.top)
            f(s.top);
        if (r < a.bottom)
            f(s.bottom);
        break;
    default:
        break;
    }
}

// Reduces each area to the cells a border index can touch. Inside borders drop areas one column or
// row thick, since those have no inner lines. Diagonals and other indexes use the whole area.
Range edgeCells(const Range &range, int index)
{
    QList<Area> out;
    for (const Area &a : range.areaList()) {
        switch (index) {
        case xlEdgeLeft: out.append(Area{a.top, a.left, a.bottom, a.left}); break;
        case xlEdgeRight: out.append(Area{a.top, a.right, a.bottom, a.right}); break;
        case xlEdgeTop: out.append(Area{a.top, a.left, a.top, a.right}); break;
        case xlEdgeBottom: out.append(Area{a.bottom, a.left, a.bottom, a.right}); break;
        case xlInsideVertical:
            if (a.columns() > 1)
                out.append(a);
            break;
        case xlInsideHorizontal:
            if (a.rows() > 1)
                out.append(a);
            break;
        default: out.append(a); break;
        }
    }
    return Range(range.worksheet(), out);
}

void setBorder(const Range &range, int index, const std::function<void(BorderSide &, CellStyle &)> &f)
{
    // Only indexes from the first diagonal to inside horizontal are accepted, and any other index
    // throws 1004.
    if (index < xlDiagonalDown || index > xlInsideHorizontal)
        throw VbError(1004, QStringLiteral("不能取得类 Borders 的 Item 属性"));
    Range target = edgeCells(range, index);
    // Returns without touching the workbook when no area has cells this index can reach.
    if (target.areaList().isEmpty())
        return;
    // Each target area belongs to one area of the range: apply with that area's geometry.
    for (const Area &a : range.areaList()) {
        Range part = edgeCells(Range(range.worksheet(), a), index);
        if (part.areaList().isEmpty())
            continue;
        applyStyle(part, [&](CellStyle &s, int r, int c) {
            sidesOf(s, a, index, r, c, [&](BorderSide &side) { f(side, s); });
            // After the edit, the flag for this diagonal direction follows whether the shared
            // diagonal line is set.
            if (index == xlDiagonalDown || index == xlDiagonalUp) {
                bool on = s.diagonal.line != BorderLine::None;
                if (index == xlDiagonalDown)
                    s.diagonalDown = on;
                else
                    s.diagonalUp = on;
                if (!s.diagonalDown && !s.diagonalUp && on) {
                    // Removing one diagonal while the other stays: keep the line.
                }
            }
        });
    }
}

template <typename G>
QVariant getBorder(const Range &range, int index, G get)
{
    // Works like readStyle but per border side. Each cell's value must agree with the others, and
    // an inside index also needs a cell's two sides to agree. A diagonal reads the shared line
    // only when that direction's flag is on, otherwise it reads an empty side. Edge parts over
    // 100000 cells are skipped.
    if (index < xlDiagonalDown || index > xlInsideHorizontal)
        throw VbError(1004, QStringLiteral("不能取得类 Borders 的 Item 属性"));
    Worksheet *s = range.worksheet();
    if (!s || !s->workbook())
        throw VbError(424, QStringLiteral("要求对象"));
    const StyleTable &table = s->workbook()->styles();
    QVariant result;
    bool first = true;
    for (const Area &a : range.areaList()) {
        Range part = edgeCells(Range(s, a), index);
        for (const Area &p : part.areaList()) {
            if (qint64(p.rows()) * p.columns() > 100000)
                continue;
            for (int r = p.top; r <= p.bottom; ++r)
                for (int c = p.left; c <= p.right; ++c) {
                    CellStyle st = table.at(s->styleAt(r, c));
                    QVariant v;
                    bool seen = false;
                    if (index == xlDiagonalDown || index == xlDiagonalUp) {
                        bool on = index == xlDiagonalDown ? st.diagonalDown : st.diagonalUp;
                        BorderSide side = on ? st.diagonal : BorderSide();
                        v = get(side);
                        seen = true;
                    } else {
                        sidesOf(st, a, index, r, c, [&](BorderSide &side) {
                            QVariant x = get(side);
                            if (seen && x != v)
                                v = QVariant();
                            else
                                v = x;
                            seen = true;
                        });
                    }
                    if (!seen)
                        continue;
                    if (first) {
                        result = v;
                        first = false;
                    } else if (v != result)
                        return QVariant();
                }
        }
    }
    return result;
}

} // namespace

// The index is checked only when a border property is read or set.
Border::Border(const Range &r, int index) : m_range(r), m_index(index) {}

QVariant Border::lineStyle() const
{
    return getBorder(m_range, m_index, [](const BorderSide &s) { return QVariant(infoOf(s.line).style); });
}

void Border::setLineStyle(int style) const
{
    // Keeps the side's weight, or thin when there was no line; setting the style to none also
    // clears its color.
    setBorder(m_range, m_index, [&](BorderSide &side, CellStyle &) {
        int weight = side.line == BorderLine::None ? int(xlThin) : infoOf(side.line).weight;
        side.line = lineFor(style, weight);
        if (side.line == BorderLine::None)
            side.color = XlColor();
    });
}

QVariant Border::weight() const
{
    return getBorder(m_range, m_index, [](const BorderSide &s) { return QVariant(infoOf(s.line).weight); });
}

void Border::setWeight(int weight) const
{
    setBorder(m_range, m_index, [&](BorderSide &side, CellStyle &) {
        // Keeps the side's line style, or continuous when there was no line, so setting a weight
        // on an empty side draws a line.
        int style = side.line == BorderLine::None ? int(xlContinuous) : infoOf(side.line).style;
        side.line = lineFor(style, weight);
    });
}

QVariant Border::colorIndex() const
{
    return getBorder(m_range, m_index, [](const BorderSide &s) { return QVariant(s.color.colorIndex()); });
}

void Border::setColorIndex(int index) const
{
    setBorder(m_range, m_index, [&](BorderSide &side, CellStyle &) {
        // Giving a color to a side with no line first makes it a thin line, so the color shows.
        if (side.line == BorderLine::None)
            side.line = BorderLine::Thin;
        side.color = XlColor::fromColorIndex(index);
    });
}

} // namespace fx::excel
