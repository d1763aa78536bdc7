#pragma once
// The one reader of a sheet's cutting-list pages: where a page stands, whether
// its frame stands where the page layout puts it, and the faults a walk over
// the pages names.
//
// A walk steps 34 rows from row 1 (or from a list's page) while column A of
// the step's first row holds the marker "门窗立面". A page is taken only when
// its frame stands: the labels of the standard format and of the template
// library (the profile headings of row 2, the glass headings of row 4,
// "技术要求" in row 17, the hardware headings of rows 22 and 23, the title
// block's labels in rows 32 to 34) stand in their page rows. A row inserted
// or deleted inside a page moves the labels below it: such a page is not
// read or written at all (its cells would be taken a row out), and the walk
// names it. A label a page does not hold anywhere in its rows (a page typed by
// hand or written by another program) tells nothing: such a page is placed by
// its marker alone.
//
// Where a walk ends at a page top without the marker while the marker still
// stands lower down, cutting lists follow that the walk never reached: a row
// inserted or deleted moved every later page off the 34-row grid, or pages
// without the marker lie between. The walk still ends there and names it, and
// names alike a last page whose marker row was deleted (its frame stands a
// row higher than a page there would hold it).
//
// Header-only: Fenwright's walks and Cutledger's page tools both use it.
//
//   walkMarkedPages(sheet, [&](int top) { ... a page whose frame stands ... },
//                   [&](const PagingFault &f) { lines << f.line(QStringLiteral(",第%1行以后的下料单没有编号。"),
//                                                               QStringLiteral(",这页下料单没有编号。")); });
#include "common/vb.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"

#include <QString>
#include <algorithm>
#include <iterator>
#include <optional>

namespace fenwright::pages {

inline constexpr int kPageRows = 34;

// A cell value that is the page marker once trimmed; an error value never is.
inline bool isMarkerValue(const QVariant &value)
{
    return !fx::excel::isError(value) && fx::vb::Trim(fx::vb::CStr(value)) == QStringLiteral("门窗立面");
}

// One label of the page frame: its page row (1-34), column (A = 1) and text.
struct FrameLabel {
    int pageRow;
    int column;
    const char16_t *text;
};

// The labels every page made from the standard format or the template
// library holds (both write them); each row that could move holds one.
inline constexpr FrameLabel kFrameLabels[] = {
    {2, 15, u"代号"},      // O2, the profile headings
    {4, 11, u"玻璃名称"},  // K4, the glass headings
    {17, 1, u"技术要求"},  // A17, above the four requirement lines
    {22, 2, u"五金配件"},  // B22, the hardware title (template pages)
    {23, 3, u"规格"},      // C23, the hardware headings
    {32, 1, u"工程名称"},  // A32, the title block
    {32, 6, u"窗号"},      // F32
    {33, 6, u"图号"},      // F33, beside the drawing number
    {34, 1, u"审核"},      // A34
};

// A label cell's text as compared with a frame label: trimmed, a trailing
// colon (either width) left off; an error value reads as no label.
inline QString frameLabelText(const QVariant &value)
{
    if (fx::excel::isError(value))
        return QString();
    QString text = fx::vb::Trim(fx::vb::CStr(value));
    if (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text.trimmed();
}

// Where the pages of a sheet are not read as the layout places them.
struct PagingFault {
    enum class Kind {
        FrameOff,   // a page whose frame is off: not read or written
        WalkEnded,  // the walk ended at a page top without the marker while cutting lists follow
    };
    Kind kind = Kind::WalkEnded;
    QString workbook;
    QString sheet;
    int row = 0;        // FrameOff: the page's top row; WalkEnded: the page top where the walk ended
    int markerRow = 0;  // WalkEnded: the first row whose column A holds the marker, from the page before on
    // FrameOff: the label found away from its place, its column, the row the
    // layout puts it in and the row where it stands.
    QString label;
    int column = 0;
    int labelRow = 0;
    int foundRow = 0;

    bool frameOff() const { return kind == Kind::FrameOff; }
    // The marker lies off the 34-row grid (rows inserted or deleted), not
    // on a later page top behind pages without it.
    bool offGrid() const { return (markerRow - 1) % kPageRows != 0; }

    // Where and why, as the logs and messages name it.
    QString text() const
    {
        const QString place = QStringLiteral("文件:%1中,工作表:%2中,").arg(workbook, sheet);
        if (frameOff())
            return place
                + QStringLiteral("第%1行起的下料单中,%2列的“%3”应在第%4行,却在第%5行(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上)")
                      .arg(row)
                      .arg(QChar(u'A' + column - 1))
                      .arg(label)
                      .arg(labelRow)
                      .arg(foundRow);
        return place
            + QStringLiteral("第%1行应是一页下料单的首行,但A列没有“门窗立面”,而第%2行的A列是“门窗立面”(%3)")
                  .arg(row)
                  .arg(markerRow)
                  .arg(offGrid() ? QStringLiteral("表中插入或删除了行,其后各页已不在每34行一页的位置上")
                                 : QStringLiteral("其间有没有“门窗立面”的页"));
    }

    // What the command left undone there: `later` after a walk that ended,
    // `page` for a page not taken; "%1" in either is row.
    QString ending(const QString &later, const QString &page) const
    {
        const QString &e = frameOff() ? page : later;
        return e.contains(QLatin1String("%1")) ? e.arg(row) : e;
    }
    // The place followed by its ending.
    QString line(const QString &later, const QString &page) const { return text() + ending(later, page); }

    bool samePlaceAs(const PagingFault &o) const
    {
        return kind == o.kind && workbook == o.workbook && sheet == o.sheet && row == o.row;
    }
};

namespace detail {

inline PagingFault faultOn(fx::excel::Worksheet &sheet, PagingFault::Kind kind, int row)
{
    PagingFault f;
    f.kind = kind;
    f.workbook = sheet.workbook() ? sheet.workbook()->name() : QString();
    f.sheet = sheet.name();
    f.row = row;
    return f;
}

} // namespace detail

// The page at top when its frame is off: a frame label that does not stand
// in its page row stands in another row of its column, from the page's
// second row down to the row before the next marker in column A (at most two
// pages down, where rows inserted push it). Only the cells the sheet holds are
// looked at, and only when a label is missing from its place.
inline std::optional<PagingFault> frameFault(fx::excel::Worksheet &sheet, int top)
{
    if (top < 1 || top > fx::excel::kMaxRows)
        return std::nullopt;
    constexpr int kLabels = int(std::size(kFrameLabels));
    static const QList<QString> texts = [] {
        QList<QString> t;
        for (const FrameLabel &l : kFrameLabels)
            t << QString::fromUtf16(l.text);
        return t;
    }();
    bool missing[kLabels];
    bool anyMissing = false;
    for (int i = 0; i < kLabels; ++i) {
        const int row = top + kFrameLabels[i].pageRow - 1;
        missing[i] = row > fx::excel::kMaxRows || frameLabelText(sheet.cellValue(row, kFrameLabels[i].column)) != texts[i];
        anyMissing = anyMissing || missing[i];
    }
    if (!anyMissing)
        return std::nullopt;
    const auto &rows = sheet.rowMap();
    const auto first = rows.lower_bound(top + 1);
    // The cell of a row in a column, when the row holds one.
    auto cellAt = [](const fx::excel::RowData &data, int column) -> const fx::excel::Cell * {
        const auto it = std::lower_bound(data.cells.begin(), data.cells.end(), column,
                                         [](const fx::excel::Cell &c, int col) { return c.col < col; });
        return it != data.cells.end() && it->col == column ? &*it : nullptr;
    };
    int reach = std::min(top + 2 * kPageRows - 1, fx::excel::kMaxRows);
    for (auto it = first; it != rows.end() && it->first <= reach; ++it) {
        const fx::excel::Cell *a = cellAt(it->second, 1);
        if (a && isMarkerValue(sheet.cellValue(it->first, *a))) {
            reach = it->first - 1;
            break;
        }
    }
    for (auto it = first; it != rows.end() && it->first <= reach; ++it) {
        for (int i = 0; i < kLabels; ++i) {
            const FrameLabel &l = kFrameLabels[i];
            const int place = top + l.pageRow - 1;
            if (!missing[i] || it->first == place)
                continue;
            const fx::excel::Cell *cell = cellAt(it->second, l.column);
            if (!cell)
                continue;
            const QVariant value = sheet.cellValue(it->first, *cell);
            if (frameLabelText(value) != texts[i])
                continue;
            PagingFault f = detail::faultOn(sheet, PagingFault::Kind::FrameOff, top);
            f.label = fx::vb::Trim(fx::vb::CStr(value));
            f.column = l.column;
            f.labelRow = place;
            f.foundRow = it->first;
            return f;
        }
    }
    return std::nullopt;
}

// The rows from `top` as a page whose first rows were deleted, its marker row
// among them: labels of the frame on three page rows or more, one of them in
// column A, stand the same number of rows higher than a page at top holds
// them, from top's next row on. A sheet that holds no cutting list (an
// output, a price list) may hold some of the frame's texts in their columns,
// a heading row with "工程名称" and "窗号" or a signature line "审核" below it,
// or a block of a page's cells pasted from column C on (the cell collection),
// but not a page's frame. The fault names the first of them in page order.
inline std::optional<PagingFault> headlessPageFault(fx::excel::Worksheet &sheet, int top)
{
    if (top < 1 || top + kPageRows - 1 > fx::excel::kMaxRows)
        return std::nullopt;
    for (int shift = 1; shift < kPageRows - 1; ++shift) {
        const FrameLabel *first = nullptr;
        int rows = 0;        // page rows holding a label found
        int lastRow = 0;
        bool inA = false;
        for (const FrameLabel &l : kFrameLabels) {
            const int row = top + l.pageRow - 1 - shift;
            if (row <= top || frameLabelText(sheet.cellValue(row, l.column)) != QString::fromUtf16(l.text))
                continue;
            if (!first)
                first = &l;
            if (l.pageRow != lastRow)
                ++rows;
            lastRow = l.pageRow;
            inA = inA || l.column == 1;
        }
        if (rows < 3 || !inA)
            continue;
        PagingFault f = detail::faultOn(sheet, PagingFault::Kind::FrameOff, top);
        f.column = first->column;
        f.labelRow = top + first->pageRow - 1;
        f.foundRow = f.labelRow - shift;
        f.label = fx::vb::Trim(fx::vb::CStr(sheet.cellValue(f.foundRow, f.column)));
        return f;
    }
    return std::nullopt;
}

// The walk that ended at the page top `top`: where it left cutting lists
// behind, if it did. Column A of top does not hold the marker, and a row of
// column A below the last page top before it (from top - 33; on a whole page
// those rows never hold the marker) does. Where no marker follows, the rows
// from top may still be a page whose first rows were deleted, its marker row
// among them (the sheet's last page): that page is named as a page whose
// frame is off (headlessPageFault). Only the cells the sheet holds are looked
// at for the marker, so a walk that ended at the bottom of its pages costs
// little.
inline std::optional<PagingFault> walkEndFault(fx::excel::Worksheet &sheet, int top)
{
    if (top < 1 || top > fx::excel::kMaxRows || isMarkerValue(sheet.cellValue(top, 1)))
        return std::nullopt;
    const auto &rows = sheet.rowMap();
    for (auto it = rows.lower_bound(std::max(1, top - (kPageRows - 1))); it != rows.end(); ++it) {
        const auto &cells = it->second.cells;
        if (it->first == top || cells.empty() || cells.front().col != 1)
            continue;
        if (!isMarkerValue(sheet.cellValue(it->first, cells.front())))
            continue;
        PagingFault f = detail::faultOn(sheet, PagingFault::Kind::WalkEnded, top);
        f.markerRow = it->first;
        return f;
    }
    return headlessPageFault(sheet, top);
}

// The page at `top` when a cell of it cannot be taken by its page row: its
// frame is off, or the page lies off the 34-row grid (rows inserted or
// deleted above it, or its own marker row deleted). A pick or a write placed
// by page row would name another cell of the page there.
inline std::optional<PagingFault> rowsOutOfPlace(fx::excel::Worksheet &sheet, int top)
{
    if (std::optional<PagingFault> off = frameFault(sheet, top))
        return off;
    if (std::optional<PagingFault> end = walkEndFault(sheet, top); end && end->offGrid())
        return end;
    return std::nullopt;
}

// The marked pages of a sheet from the page top `top` on, 34 rows a step while
// column A holds the marker (`hasMarker(top)` decides, so each walk keeps its
// own compare and row limit; `next(top)` gives the following top). Each page
// whose frame stands goes to take(top); a page whose frame is off is passed
// over and goes to frameOff. Returns the page top where the walk ended, for
// the caller to name when cutting lists follow (walkEndFault).
template <typename HasMarker, typename Next, typename Take, typename FrameOff>
int walkPages(fx::excel::Worksheet &sheet, int top, HasMarker hasMarker, Next next, Take take, FrameOff frameOff)
{
    for (; hasMarker(top); top = next(top)) {
        if (const std::optional<PagingFault> off = frameFault(sheet, top))
            frameOff(*off);
        else
            take(top);
    }
    return top;
}

// The pages of a sheet from row 1 with the trimmed marker compare and plain
// 34-row steps; the end of the walk goes to fault too when cutting lists follow.
template <typename Take, typename Fault>
int walkMarkedPages(fx::excel::Worksheet &sheet, Take take, Fault fault)
{
    const int end = walkPages(
        sheet, 1, [&](int t) { return t <= fx::excel::kMaxRows && isMarkerValue(sheet.cellValue(t, 1)); },
        [](int t) { return t + kPageRows; }, take, fault);
    if (const std::optional<PagingFault> stopped = walkEndFault(sheet, end))
        fault(*stopped);
    return end;
}

} // namespace fenwright::pages
