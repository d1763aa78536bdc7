#pragma once
// The one reader of a sheet's cutting-list pages: where a page stands, whether
// its frame stands where the page layout puts it, and the faults a walk over
// the pages names.
//
// A walk steps 34 rows from row 1 (or from a list's page) while column A of
// the step's first row holds the marker "门窗立面". A page is taken only when
// its frame stands: the labels of the standard format and of the template
// library (the header's captions of row 1, the profile headings of row 2,
// the glass headings of row 4, "技术要求" in row 17, the hardware headings of
// rows 22 and 23, the title block's labels in rows 32 to 34) stand in their
// page rows and columns. A row inserted or deleted inside a page moves the
// labels below it, a column inserted or deleted the labels right of it,
// however far; a row or column deleted may take a label along, so a page
// that holds the frame but a label of it nowhere is off too. Such a page is
// not read or written at all (its cells would be taken a row or a column
// out), and the walk names it. Only a page holding no label of the frame in
// its place (typed by hand, written by another program) is placed by its
// marker alone. The reader also gives the rows a list or a new page takes
// (listRows, pageBoundary), for the commands that delete or insert pages: a
// list ends with its last page, a new page goes only between whole pages.
//
// Where a walk ends at a page top without the marker while the marker still
// stands lower down, cutting lists follow that the walk never reached: a row
// inserted or deleted moved every later page off the 34-row grid, or pages
// without the marker lie between. The walk still ends there and names it, and
// names alike a last page whose marker row was deleted (its frame stands a
// row higher than a page there would hold it) and pages whose columns moved
// with column A's marker (columns inserted or deleted at A, however many).
//
// Header-only: Fenwright's walks and Cutledger's page tools both use it.
//
//   walkMarkedPages(sheet, [&](int top) { ... a page whose frame stands ... },
//                   [&](const PagingFault &f) { lines << f.line(QStringLiteral(",第%1行以后的下料单没有编号。"),
//                                                               QStringLiteral(",这页下料单没有编号。")); });
#include "common/vb.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"

#include <QHash>
#include <QString>
#include <algorithm>
#include <bit>
#include <iterator>
#include <optional>

namespace fenwright::pages {

inline constexpr int kPageRows = 34;

// A cell value that is the page marker once trimmed; an error value never is.
inline bool isMarkerValue(const QVariant &value)
{
    return !fx::excel::isError(value) && fx::vb::Trim(fx::vb::CStr(value)) == QStringLiteral("门窗立面");
}

// One label of the page frame: its page row (1-34), column (A = 1) and text;
// templateOnly for the labels that only the template library's pages hold.
struct FrameLabel {
    int pageRow;
    int column;
    const char16_t *text;
    bool templateOnly = false;
};

// The labels every page made from the standard format or the template
// library holds (both write them): first nine in page order, one on each row
// a shift could move; then, in column order, the captions and headings spread
// over the page's columns, so that a column inserted or deleted before one of
// them moves it along its row. A fault names the first label that moved. The
// standard format's page holds every label but the three of the template
// pages (the hardware title and the captions over the area cells); a page
// holds those three all or none.
inline constexpr FrameLabel kFrameLabels[] = {
    {2, 15, u"代号"},      // O2, the profile headings
    {4, 11, u"玻璃名称"},  // K4, the glass headings
    {17, 1, u"技术要求"},  // A17, above the four requirement lines
    {22, 2, u"五金配件", true},  // B22, the hardware title (template pages)
    {23, 3, u"规格"},      // C23, the hardware headings
    {32, 1, u"工程名称"},  // A32, the title block
    {32, 6, u"窗号"},      // F32
    {33, 6, u"图号"},      // F33, beside the drawing number
    {34, 1, u"审核"},      // A34
    {33, 1, u"设计"},      // A33
    {23, 4, u"单位"},      // D23
    {1, 5, u"系列"},       // E1, the header's captions
    {23, 5, u"数量"},      // E23
    {34, 6, u"日期"},      // F34
    {1, 7, u"窗号"},       // G1
    {4, 8, u"宽"},         // H4
    {4, 9, u"高"},         // I4
    {23, 9, u"规格"},      // I23
    {1, 10, u"颜色"},      // J1
    {4, 10, u"数量"},      // J4
    {23, 10, u"单位"},     // J23
    {23, 11, u"数量"},     // K23
    {2, 16, u"长度"},      // P2
    {2, 17, u"数量"},      // Q2
    {2, 18, u"角度"},      // R2
    {1, 19, u"洞口面积", true},  // S1, above the area cells (template pages)
    {1, 20, u"铝框面积", true},  // T1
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
        FrameOff,    // a page whose frame is off: not read or written
        WalkEnded,   // the walk ended at a page top without the marker while cutting lists follow
        Unmarked,    // a page whose frame stands on its page rows without the marker: not read or written
        OutOfPlace,  // a page's frame in other columns or off the 34-row grid, in no page read or named
        Hidden,      // a hidden worksheet holding cutting-list pages: passed over by the walks of scopes 0 and 1
    };
    Kind kind = Kind::WalkEnded;
    QString workbook;
    QString sheet;
    int row = 0;        // FrameOff: the page's top row; WalkEnded: the page top where the walk ended
    int markerRow = 0;  // WalkEnded: the first row whose column A holds the marker, from the page before on
    // FrameOff: the label found away from its place, its column, the row the
    // layout puts it in and the row where it stands; foundColumn, when not 0,
    // the column where it stands in its row (a column inserted or deleted);
    // foundRow 0 when the page holds the label nowhere (labelMissing).
    QString label;
    int column = 0;
    int labelRow = 0;
    int foundRow = 0;
    int foundColumn = 0;
    // Unmarked: what column A of the page's first row holds instead of the
    // marker (trimmed; empty when nothing), and the column of that row where
    // the marker stands (0 when nowhere).
    QString marker;
    int markerColumn = 0;
    // WalkEnded: the page at row lost its first rows, its marker row among
    // them; label, column, labelRow and foundRow tell how far its frame
    // stands higher (its own frame, not the next page's marker, is named).
    bool headless = false;
    // WalkEnded on the grid: the page at row stands whole but without its
    // marker (marker and markerColumn as for Unmarked), so the walk ended
    // at it with the pages after it.
    bool unmarkedTop = false;

    // One page not read or written, named by its own place (a frame off, a
    // page without its marker, a frame out of place); else a walk's end (or
    // a hidden sheet, whose pages are passed over from its first row on).
    bool frameOff() const { return kind != Kind::WalkEnded && kind != Kind::Hidden; }
    // The frame stands in other columns than the layout's (a walk that ended
    // so: the marker moved out of column A with it).
    bool columnsOff() const { return foundColumn != 0; }
    // A label of the frame that the page, holding others, holds nowhere in
    // its rows (its row or its column deleted, the last one of the page).
    bool labelMissing() const { return kind == Kind::FrameOff && foundRow == 0; }
    // The marker lies off the 34-row grid (rows inserted or deleted), not
    // on a later page top behind pages without it.
    bool offGrid() const { return (markerRow - 1) % kPageRows != 0; }

    // Where and why, as the logs and messages name it.
    QString text() const
    {
        const QString place = QStringLiteral("文件:%1中,工作表:%2中,").arg(workbook, sheet);
        if (kind == Kind::Hidden)
            return QStringLiteral("文件:%1中,工作表:%2是隐藏的工作表,其中有下料单(隐藏的工作表不在统计范围内,取消隐藏后才会读取)")
                .arg(workbook, sheet);
        if (kind == Kind::Unmarked)
            return place
                + QStringLiteral("第%1行起的下料单中,A%1应是“门窗立面”,%2(这页下料单的各栏都在页面格式的位置上,只是首行A列没有“门窗立面”)")
                      .arg(row)
                      .arg(markerColumn ? QStringLiteral("“门窗立面”却在%1%2").arg(fx::excel::columnLetters(markerColumn)).arg(row)
                           : marker.isEmpty() ? QStringLiteral("却是空的")
                                              : QStringLiteral("却是“%1”").arg(marker));
        if (kind == Kind::OutOfPlace)
            return place
                + QStringLiteral("第%1行起有一页下料单的各栏(第%2行的“%3”在%4列),却不在页面格式的位置上(下料单应从A列起,每34行一页,首行A列是“门窗立面”)")
                      .arg(row)
                      .arg(foundRow)
                      .arg(label, fx::excel::columnLetters(foundColumn));
        if (unmarkedTop)
            return place
                + QStringLiteral("第%1行应是一页下料单的首行,但A%1%2(这页下料单的各栏都在页面格式的位置上,只是首行A列没有“门窗立面”),其后第%3行的A列才又是“门窗立面”")
                      .arg(row)
                      .arg(markerColumn ? QStringLiteral("没有“门窗立面”,它却在%1%2").arg(fx::excel::columnLetters(markerColumn)).arg(row)
                           : marker.isEmpty() ? QStringLiteral("是空的")
                                              : QStringLiteral("是“%1”").arg(marker))
                      .arg(markerRow);
        if (headless)
            return place
                + QStringLiteral("第%1行应是一页下料单的首行,但A列没有“门窗立面”:这页的首行已不在,%2列的“%3”应在第%4行,却在第%5行(表中插入或删除了行,这页和其后各页已不在每34行一页的位置上)")
                      .arg(row)
                      .arg(fx::excel::columnLetters(column))
                      .arg(label)
                      .arg(labelRow)
                      .arg(foundRow);
        if (columnsOff() && !frameOff())
            return place
                + QStringLiteral("第%1行应是一页下料单的首行,但A列没有“门窗立面”,而第%2行的“%3”应在%4列,却在%5列(表中插入或删除了列,其后各页下料单的各栏已不在页面格式的位置上)")
                      .arg(row)
                      .arg(labelRow)
                      .arg(label, fx::excel::columnLetters(column), fx::excel::columnLetters(foundColumn));
        if (frameOff() && columnsOff())
            return place
                + QStringLiteral("第%1行起的下料单中,第%2行的“%3”应在%4列,却在%5列(表中插入或删除了列,这页下料单的各栏已不在页面格式的位置上)")
                      .arg(row)
                      .arg(labelRow)
                      .arg(label, fx::excel::columnLetters(column), fx::excel::columnLetters(foundColumn));
        if (labelMissing())
            return place
                + QStringLiteral("第%1行起的下料单中,%2%3应是“%4”,这页的各行中却没有(表中插入或删除了行或列,或改动了页面格式,这页下料单的各栏已不在页面格式的位置上)")
                      .arg(row)
                      .arg(fx::excel::columnLetters(column))
                      .arg(labelRow)
                      .arg(label);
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

namespace detail {

// The cell of a row in a column, when the row holds one.
inline const fx::excel::Cell *cellAt(const fx::excel::RowData &data, int column)
{
    const auto it = std::lower_bound(data.cells.begin(), data.cells.end(), column,
                                     [](const fx::excel::Cell &c, int col) { return c.col < col; });
    return it != data.cells.end() && it->col == column ? &*it : nullptr;
}

inline const QList<QString> &frameTexts()
{
    static const QList<QString> texts = [] {
        QList<QString> t;
        for (const FrameLabel &l : kFrameLabels)
            t << QString::fromUtf16(l.text);
        return t;
    }();
    return texts;
}

// The labels of kFrameLabels by their text ("数量" is four of them).
inline const QHash<QString, QList<int>> &labelsByText()
{
    static const QHash<QString, QList<int>> byText = [] {
        QHash<QString, QList<int>> h;
        for (int i = 0; i < int(std::size(kFrameLabels)); ++i)
            h[frameTexts().at(i)] << i;
        return h;
    }();
    return byText;
}

// The page rows (bit p for page row p) of the labels in `labels` (bit i for
// kFrameLabels[i]).
inline quint64 labelPageRows(quint32 labels)
{
    quint64 rows = 0;
    for (int i = 0; i < int(std::size(kFrameLabels)); ++i)
        if (labels & (quint32(1) << i))
            rows |= quint64(1) << kFrameLabels[i].pageRow;
    return rows;
}

} // namespace detail

// A page's frame found anywhere on a sheet: labels of kFrameLabels standing
// in their places relative to one another, as on a page whose first row is
// `top` and whose column A is the column `left` (either may lie before the
// sheet's first row or column, where rows or columns were deleted).
struct FoundFrame {
    int top = 0;
    int left = 0;
    quint32 labels = 0;   // bit i: kFrameLabels[i] stands there

    // The first label in page order (kFrameLabels' order) and its cell.
    int firstLabel() const { return std::countr_zero(labels); }
    int firstRow() const
    {
        int row = kPageRows;
        for (int i = 0; i < int(std::size(kFrameLabels)); ++i)
            if (labels & (quint32(1) << i))
                row = std::min(row, kFrameLabels[i].pageRow);
        return top + row - 1;
    }
    int lastRow() const
    {
        int row = 1;
        for (int i = 0; i < int(std::size(kFrameLabels)); ++i)
            if (labels & (quint32(1) << i))
                row = std::max(row, kFrameLabels[i].pageRow);
        return top + row - 1;
    }
};

// Whether labels standing so together are a page's frame, not the captions of
// another table: three labels or more on two page rows or more, one of them
// a header row's (page row 1 or 2: the header's captions, the profile
// headings, the captions over the area cells). An output's heading row holds
// some of the frame's texts in one row; a block of a page's cells below its
// header (the cell collection's, the title block pasted) holds no header.
inline bool isPageFrame(quint32 labels)
{
    const quint64 rows = detail::labelPageRows(labels);
    return std::popcount(labels) >= 3 && std::popcount(rows) >= 2 && (rows & 0b110) != 0;
}

// Every page frame on the sheet, wherever it stands, by its first row and
// column A (in that order). Only the texts typed into cells are looked at
// (a label is no formula's result), each once.
inline QList<FoundFrame> sheetFrames(fx::excel::Worksheet &sheet)
{
    const QHash<QString, QList<int>> &byText = detail::labelsByText();
    QHash<qint64, quint32> at;
    auto key = [](int top, int left) { return (qint64(top) << 32) | quint32(left + (1 << 20)); };
    for (const auto &[row, data] : sheet.rowMap())
        for (const fx::excel::Cell &cell : data.cells) {
            if (!cell.holdsText() || cell.hasFormula())
                continue;
            const QVariant value = cell.value();
            if (value.toString().size() > 12)
                continue;
            const auto labels = byText.constFind(frameLabelText(value));
            if (labels == byText.constEnd())
                continue;
            for (int i : *labels)
                at[key(row - kFrameLabels[i].pageRow + 1, cell.col - kFrameLabels[i].column + 1)] |= quint32(1) << i;
        }
    QList<FoundFrame> frames;
    for (auto it = at.constBegin(); it != at.constEnd(); ++it)
        if (isPageFrame(it.value()))
            frames.append({int(it.key() >> 32), int(quint32(it.key())) - (1 << 20), it.value()});
    std::sort(frames.begin(), frames.end(),
              [](const FoundFrame &a, const FoundFrame &b) { return a.top != b.top ? a.top < b.top : a.left < b.left; });
    return frames;
}

// How far a missing label is looked for where column A of the page's first
// row does not hold the marker (the page top where a walk ended, an active
// cell's page off the grid): at most this many columns along its row and two
// pages down its column, so that the captions of a table beside or below the
// pages are no page's frame. A page whose marker stands is searched whole.
inline constexpr int kColumnsMoved = 3;

namespace detail {

// A cell left empty: nothing, or a text of blanks.
inline bool emptyCell(const QVariant &value)
{
    return !fx::excel::isError(value) && fx::vb::Trim(fx::vb::CStr(value)).isEmpty();
}

// On a page of the standard format, which holds no caption over its area
// cells S2 and T2: an area cell left empty while the next cell right of it
// that holds anything (at most kColumnsMoved columns further) holds a number
// was moved there by a column inserted before it (the opening area in T2,
// the frame area in U2 after a column inserted at S). The page is named as
// one whose columns moved, by that area and the column where it stands. An
// empty opening area beside a frame area is the page's own (quantity entry
// with its opening-area switch off): the opening area counts as moved only
// when the frame area moved along, a number standing right of it too.
inline std::optional<PagingFault> areaMovedFault(fx::excel::Worksheet &sheet, int top)
{
    const int row = top + 1;
    if (row > fx::excel::kMaxRows)
        return std::nullopt;
    constexpr int kOpening = 19, kFrame = 20;   // S and T
    auto number = [](const QVariant &value) {
        return !emptyCell(value) && !fx::excel::isError(value) && fx::vb::IsNumeric(value)
            && value.typeId() != QMetaType::Bool;
    };
    for (int column : {kOpening, kFrame}) {
        if (!emptyCell(sheet.cellValue(row, column)))
            continue;
        for (int c = column + 1; c <= kFrame + kColumnsMoved && c <= fx::excel::kMaxColumns; ++c) {
            const QVariant value = sheet.cellValue(row, c);
            if (emptyCell(value))
                continue;
            if (!number(value) || (column == kOpening && (c + 1 > fx::excel::kMaxColumns || !number(sheet.cellValue(row, c + 1)))))
                break;
            PagingFault f = faultOn(sheet, PagingFault::Kind::FrameOff, top);
            f.label = column == kOpening ? QStringLiteral("洞口面积") : QStringLiteral("铝框面积");
            f.column = column;
            f.labelRow = row;
            f.foundRow = row;
            f.foundColumn = c;
            return f;
        }
    }
    return std::nullopt;
}

// frameFault, with the missing labels looked for along their whole row, down
// their column to the next marker and held to the whole frame when `whole`,
// else within kColumnsMoved columns and two pages.
inline std::optional<PagingFault> frameFaultIn(fx::excel::Worksheet &sheet, int top, bool whole)
{
    if (top < 1 || top > fx::excel::kMaxRows)
        return std::nullopt;
    constexpr int kLabels = int(std::size(kFrameLabels));
    const QList<QString> &texts = detail::frameTexts();
    bool stands[kLabels];
    bool anyMissing = false;
    for (int i = 0; i < kLabels; ++i) {
        const int row = top + kFrameLabels[i].pageRow - 1;
        stands[i] = row <= fx::excel::kMaxRows && frameLabelText(sheet.cellValue(row, kFrameLabels[i].column)) == texts[i];
        anyMissing = anyMissing || !stands[i];
    }
    if (!anyMissing)
        return std::nullopt;
    const auto &rows = sheet.rowMap();
    // Where each missing label stands instead: a row and a column, 0 when
    // nowhere; the text as it stands there.
    int foundRow[kLabels] = {};
    int foundColumn[kLabels] = {};
    QString foundText[kLabels];
    auto matches = [&](int row, const fx::excel::Cell &cell, int i, QString &text) {
        const QVariant value = sheet.cellValue(row, cell);
        if (frameLabelText(value) != texts[i])
            return false;
        text = fx::vb::Trim(fx::vb::CStr(value));
        return true;
    };
    // A cell where another label of the page row stands in its place ("数量"
    // of E23 for the one of K23) is that label's.
    auto standingPlace = [&](int pageRow, int column) {
        for (int j = 0; j < kLabels; ++j)
            if (stands[j] && kFrameLabels[j].pageRow == pageRow && kFrameLabels[j].column == column)
                return true;
        return false;
    };
    // Along its page row: the nearest other column holding it.
    const int across = whole ? fx::excel::kMaxColumns : kColumnsMoved;
    for (int i = 0; i < kLabels; ++i) {
        const int place = top + kFrameLabels[i].pageRow - 1;
        const auto row = stands[i] ? rows.end() : rows.find(place);
        if (row == rows.end())
            continue;
        int best = 0;
        QString text;
        for (const fx::excel::Cell &cell : row->second.cells) {
            const int distance = std::abs(cell.col - kFrameLabels[i].column);
            if (distance == 0 || distance > across || (best && distance >= std::abs(best - kFrameLabels[i].column))
                || standingPlace(kFrameLabels[i].pageRow, cell.col))
                continue;
            if (matches(place, cell, i, text)) {
                best = cell.col;
                foundText[i] = text;
            }
        }
        if (best) {
            foundRow[i] = place;
            foundColumn[i] = best;
        }
    }
    // Down its column: the first other row holding it, before the next marker.
    const auto first = rows.lower_bound(top + 1);
    int reach = whole ? fx::excel::kMaxRows : std::min(top + 2 * kPageRows - 1, fx::excel::kMaxRows);
    for (auto it = first; it != rows.end() && it->first <= reach; ++it) {
        const fx::excel::Cell *a = detail::cellAt(it->second, 1);
        if (a && isMarkerValue(sheet.cellValue(it->first, *a))) {
            reach = it->first - 1;
            break;
        }
    }
    for (auto it = first; it != rows.end() && it->first <= reach; ++it) {
        for (int i = 0; i < kLabels; ++i) {
            const FrameLabel &l = kFrameLabels[i];
            if (stands[i] || foundRow[i] || it->first == top + l.pageRow - 1)
                continue;
            const fx::excel::Cell *cell = detail::cellAt(it->second, l.column);
            QString text;
            if (cell && matches(it->first, *cell, i, text)) {
                foundRow[i] = it->first;
                foundText[i] = text;
            }
        }
    }
    // A label's move is a shift when another label after it (a later page row
    // for a row, a column to its right for a column) moved as far; or when
    // the frame stands elsewhere on the page (a label in its place) and the
    // move is no reordering of labels: a reordering leaves another label of
    // the frame in its place while the labels after it stand ("设计" and
    // "审核" swapped). A page without the frame may hold a label's short text
    // as an item ("宽" for a glass width), and the rows of a page off the
    // 34-row grid hold another page row's captions beside a label's column:
    // neither is a shift.
    bool anyStanding = false;
    for (int i = 0; i < kLabels; ++i)
        anyStanding = anyStanding || stands[i];
    auto shifted = [&](int i) {
        const FrameLabel &l = kFrameLabels[i];
        const int place = top + l.pageRow - 1;
        const bool byColumn = foundColumn[i] != 0;
        const int by = byColumn ? foundColumn[i] - l.column : foundRow[i] - place;
        bool afterStands = false;
        for (int j = 0; j < kLabels; ++j) {
            const FrameLabel &o = kFrameLabels[j];
            if (j == i || (byColumn ? o.column < l.column : o.pageRow < l.pageRow))
                continue;
            if (stands[j]) {
                afterStands = true;
                continue;
            }
            if (!foundRow[j] || (foundColumn[j] != 0) != byColumn)
                continue;
            if ((byColumn ? foundColumn[j] - o.column : foundRow[j] - (top + o.pageRow - 1)) == by)
                return true;
        }
        if (!anyStanding)
            return false;
        return !afterStands || !texts.contains(frameLabelText(sheet.cellValue(place, l.column)));
    };
    for (int i = 0; i < kLabels; ++i) {
        if (!foundRow[i] || !shifted(i))
            continue;
        PagingFault f = detail::faultOn(sheet, PagingFault::Kind::FrameOff, top);
        f.label = foundText[i];
        f.column = kFrameLabels[i].column;
        f.labelRow = top + kFrameLabels[i].pageRow - 1;
        f.foundRow = foundRow[i];
        f.foundColumn = foundColumn[i];
        return f;
    }
    // A page that holds the frame (a label of it in its place) holds every
    // label of it somewhere in its rows: one it holds nowhere went with a row
    // or a column deleted (the last label of the page, "铝框面积" with column
    // T) or was written over. The template pages' labels go all or none: the
    // standard format's page holds none of them.
    if (!whole || !anyStanding)
        return std::nullopt;
    bool templatePage = false;
    for (int i = 0; i < kLabels; ++i)
        templatePage = templatePage || (kFrameLabels[i].templateOnly && (stands[i] || foundRow[i]));
    // A label found only below the page's own 34 rows, and not as a shift,
    // is another page's (the next one's, where that page's marker is gone):
    // this page holds it nowhere.
    for (int i = 0; i < kLabels; ++i) {
        const bool ownRows = foundRow[i] && foundRow[i] <= top + kPageRows - 1;
        if (stands[i] || ownRows || (kFrameLabels[i].templateOnly && !templatePage))
            continue;
        PagingFault f = detail::faultOn(sheet, PagingFault::Kind::FrameOff, top);
        f.label = texts[i];
        f.column = kFrameLabels[i].column;
        f.labelRow = top + kFrameLabels[i].pageRow - 1;
        return f;
    }
    return templatePage ? std::nullopt : areaMovedFault(sheet, top);
}

} // namespace detail

// The page at top when its frame is off: the labels of kFrameLabels do not
// all stand in their places. A label missing from its place that stands in
// another column of its page row (nearest first) was moved by a column
// inserted or deleted before it; one that stands in another row of its
// column, from the page's second row down to the row before the next marker
// in column A, by a row inserted or deleted above it. Such a move is a shift
// of the page when another label after it moved as far, or when the frame
// stands elsewhere on the page and the move is no reordering: a label out of
// its place while the labels after it stand and another label of the frame
// stands in its place (a title block that orders its labels otherwise,
// "设计" and "审核" swapped) is the page's own layout. A page whose marker
// stands in column A is decided from all of it: its rows to the next marker
// and each row to its last cell, however far a label moved, and a label it
// holds nowhere while it holds the frame is named too; only a page holding
// no label of the frame in its place (a page typed by hand) is placed by its
// marker alone. Elsewhere (no marker there) a label is looked for at most
// kColumnsMoved columns and two pages away. Only the cells the sheet holds
// are looked at, and only when a label is missing.
inline std::optional<PagingFault> frameFault(fx::excel::Worksheet &sheet, int top)
{
    return detail::frameFaultIn(sheet, top, top >= 1 && top <= fx::excel::kMaxRows && isMarkerValue(sheet.cellValue(top, 1)));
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

// The rows from `top` as a page whose first columns were deleted, however
// many, column A's marker among them: labels of the frame stand in their own
// rows the same number of columns left of their places, and they are a
// page's frame (isPageFrame: three or more on two page rows or more, one of
// them a header row's) or, while no label stands in its own place, every
// label of the frame that those columns leave: three or more of the standard
// format's, or the template page's two area captions. Eleven to seventeen
// columns deleted leave only the profile headings of row 2 and, on template
// pages, the captions over the area cells of row 1: on a page of the
// standard format, which holds no such caption, the profile headings alone
// ("代号", "长度", "数量", "角度" from D2 after eleven, "长度", "数量", "角度"
// in A2:C2 after fifteen), and eighteen leave only the two area captions of
// a template page in A1:B1. A sheet without cutting lists (an output's
// heading row, a page's cells pasted by the cell collection below its
// headings, a window schedule's area captions) may hold some of the frame's
// texts left of their columns, but not so. The fault names the first label
// found, as a walk that ended where columns moved. Sixteen or seventeen
// columns deleted from a standard page leave two headings or one, nineteen
// from a template page one caption: too little to tell a page by; more
// leave none.
inline std::optional<PagingFault> columnsDeletedFault(fx::excel::Worksheet &sheet, int top)
{
    if (top < 1 || top + kPageRows - 1 > fx::excel::kMaxRows)
        return std::nullopt;
    const QList<QString> &texts = detail::frameTexts();
    constexpr int kLabels = int(std::size(kFrameLabels));
    int lastColumn = 0;
    for (const FrameLabel &l : kFrameLabels)
        lastColumn = std::max(lastColumn, l.column);
    // Labels standing in their own places: a page that lost its first
    // columns holds none there.
    quint32 inPlace = 0;
    for (int i = 0; i < kLabels; ++i)
        if (frameLabelText(sheet.cellValue(top + kFrameLabels[i].pageRow - 1, kFrameLabels[i].column)) == texts[i])
            inPlace |= quint32(1) << i;
    for (int by = 1; by < lastColumn; ++by) {
        quint32 found = 0;
        for (int i = 0; i < kLabels; ++i) {
            const FrameLabel &l = kFrameLabels[i];
            if (l.column > by && frameLabelText(sheet.cellValue(top + l.pageRow - 1, l.column - by)) == texts[i])
                found |= quint32(1) << i;
        }
        // What the deleted columns leave of the standard format's page and
        // of a template page: the labels right of them.
        quint32 standard = 0, all = 0;
        for (int i = 0; i < kLabels; ++i)
            if (kFrameLabels[i].column > by) {
                all |= quint32(1) << i;
                if (!kFrameLabels[i].templateOnly)
                    standard |= quint32(1) << i;
            }
        const bool left = !inPlace && ((found == standard && std::popcount(found) >= 3) || (found == all && std::popcount(found) >= 2));
        if (!isPageFrame(found) && !left)
            continue;
        const FrameLabel &l = kFrameLabels[std::countr_zero(found)];
        PagingFault f = detail::faultOn(sheet, PagingFault::Kind::WalkEnded, top);
        f.markerRow = top;
        f.column = l.column;
        f.labelRow = top + l.pageRow - 1;
        f.foundRow = f.labelRow;
        f.foundColumn = l.column - by;
        f.label = fx::vb::Trim(fx::vb::CStr(sheet.cellValue(f.foundRow, f.foundColumn)));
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
// frame is off (headlessPageFault); or a page whose columns moved, column A's
// marker with them (columns inserted or deleted before it, however many),
// named as the walk's end. Only the cells the sheet holds are looked at for
// the marker, so a walk that ended at the bottom of its pages costs little.
inline std::optional<PagingFault> unmarkedPageFault(fx::excel::Worksheet &sheet, int top);

inline std::optional<PagingFault> walkEndFault(fx::excel::Worksheet &sheet, int top)
{
    if (top < 1 || top > fx::excel::kMaxRows || isMarkerValue(sheet.cellValue(top, 1)))
        return std::nullopt;
    const auto &rows = sheet.rowMap();
    // The marker nearest to top: one inside the page above (a row deleted
    // there) or the first below. Rows inserted in a page above move its
    // marker down into the rows before top while the page a cell at top
    // lies in begins a row or more below: that one is named, not the marker
    // up to 33 rows higher.
    int markerRow = 0;
    for (auto it = rows.lower_bound(std::max(1, top - (kPageRows - 1))); it != rows.end(); ++it) {
        const auto &cells = it->second.cells;
        if (it->first == top || cells.empty() || cells.front().col != 1)
            continue;
        if (markerRow && it->first - top >= top - markerRow)
            break;
        if (!isMarkerValue(sheet.cellValue(it->first, cells.front())))
            continue;
        const bool below = it->first > top;
        markerRow = it->first;
        if (below)
            break;
    }
    if (markerRow) {
        PagingFault f = detail::faultOn(sheet, PagingFault::Kind::WalkEnded, top);
        f.markerRow = markerRow;
        // The marker found is the next page's where the page at top lost its
        // first rows: that page is named by its own frame, a row or more
        // higher, rather than by a marker up to 33 rows further down.
        if (f.markerRow > top)
            if (const std::optional<PagingFault> cut = headlessPageFault(sheet, top)) {
                f.headless = true;
                f.label = cut->label;
                f.column = cut->column;
                f.labelRow = cut->labelRow;
                f.foundRow = cut->foundRow;
                return f;
            }
        // A page on the grid that stands whole but lost its marker (cleared,
        // written over, moved): named as such, not as pages without the
        // marker between.
        if (!f.offGrid() && f.markerRow > top)
            if (const std::optional<PagingFault> unmarked = unmarkedPageFault(sheet, top)) {
                f.unmarkedTop = true;
                f.marker = unmarked->marker;
                f.markerColumn = unmarked->markerColumn;
            }
        return f;
    }
    // Columns inserted or deleted before column A's: the marker stands in
    // another column of the row, however far (or is gone with its column),
    // and the frame moved along its rows as far: every page of the sheet
    // lies so. Without the marker the frame that moved whole is looked for
    // however far left (columnsDeletedFault), then a few columns left.
    int markerColumn = 0;
    if (const auto row = rows.find(top); row != rows.end())
        for (const fx::excel::Cell &cell : row->second.cells)
            if (isMarkerValue(sheet.cellValue(top, cell))) {
                markerColumn = cell.col;
                break;
            }
    if (!markerColumn)
        if (std::optional<PagingFault> cut = columnsDeletedFault(sheet, top))
            return cut;
    if (std::optional<PagingFault> moved = detail::frameFaultIn(sheet, top, markerColumn != 0);
        moved && moved->columnsOff()) {
        const int by = moved->foundColumn - moved->column;
        if (markerColumn ? markerColumn == 1 + by : by < 0) {
            moved->kind = PagingFault::Kind::WalkEnded;
            moved->markerRow = top;
            return moved;
        }
    }
    return headlessPageFault(sheet, top);
}

// The page at `top` when a cell of it cannot be taken by its page row: its
// frame is off, the page lies off the 34-row grid (rows inserted or deleted
// above it, or its own marker row deleted), or its columns moved with column
// A's marker (columns inserted or deleted at A, however many). A pick or a
// write placed by page row or column would name another cell there.
inline std::optional<PagingFault> rowsOutOfPlace(fx::excel::Worksheet &sheet, int top)
{
    // Columns moved with the marker are told by the whole frame first: the
    // near search of a page without the marker may take another label of the
    // same text for the one that moved ("规格" of I23 for C23's).
    // So is a page off the grid whose marker stands within a page of top:
    // the near search would take a label of the page above or below for
    // one of the page at top ("审核" of the page above, a row or two below
    // top after rows inserted), naming a place up to 33 rows away.
    const std::optional<PagingFault> end = walkEndFault(sheet, top);
    if (end && (end->columnsOff() || (end->offGrid() && std::abs(end->markerRow - top) < kPageRows)))
        return end;
    if (std::optional<PagingFault> off = frameFault(sheet, top))
        return off;
    if (end && end->offGrid())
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

// The window number of the page at top as the walks compare it: G of its
// second row, trimmed; an error value gives its display text (no number).
inline QString windowNumberText(fx::excel::Worksheet &sheet, int top)
{
    if (top + 1 > fx::excel::kMaxRows)
        return QString();
    const QVariant value = sheet.cellValue(top + 1, 7);
    if (fx::excel::isError(value))
        return value.value<fx::excel::CellError>().text();
    return fx::vb::Trim(fx::vb::CStr(value));
}

// The first row after `row`, at most `rows` further down, whose column A holds
// the marker; 0 when none does. Only the rows the sheet holds are looked at.
inline int nextMarkerRow(fx::excel::Worksheet &sheet, int row, int rows)
{
    const auto &map = sheet.rowMap();
    const int to = std::min(row + rows, fx::excel::kMaxRows);
    for (auto it = map.upper_bound(row); it != map.end() && it->first <= to; ++it) {
        const fx::excel::Cell *a = detail::cellAt(it->second, 1);
        if (a && isMarkerValue(sheet.cellValue(it->first, *a)))
            return it->first;
    }
    return 0;
}

// The last row of the page at top as the sheet stands: the row before the next
// page's marker where that stands within the next page's rows (sooner than
// top + 34 when a row of the page was deleted, later when rows were inserted
// after it), unless the page's last row holds its labels in their place;
// else top + 33.
inline int rowBeforeNextPage(fx::excel::Worksheet &sheet, int top)
{
    const int next = nextMarkerRow(sheet, top, 2 * kPageRows - 1);
    const int last = std::min(top + kPageRows - 1, fx::excel::kMaxRows);
    // A page whose last row's labels ("审核", "日期") stand in it ends there:
    // a marker inside its rows is content pasted into it (a page's first row
    // cut and pasted over an item row), not the next page's.
    if (next && next <= last) {
        bool standsToItsEnd = false;
        for (const FrameLabel &l : kFrameLabels)
            if (l.pageRow == kPageRows)
                standsToItsEnd = standsToItsEnd
                    || frameLabelText(sheet.cellValue(last, l.column)) == QString::fromUtf16(l.text);
        if (standsToItsEnd && last == top + kPageRows - 1)
            return last;
    }
    return next ? next - 1 : last;
}

// The rows past the 34 of the page at top, up to the row before the next
// page's marker, when they hold another page's frame: a page whose first
// rows, its marker row among them, were deleted (headlessPageFault). They are
// no rows of the page at top.
inline std::optional<PagingFault> strayPageAfter(fx::excel::Worksheet &sheet, int top)
{
    if (rowBeforeNextPage(sheet, top) < top + kPageRows)
        return std::nullopt;
    return headlessPageFault(sheet, top + kPageRows);
}

// The page at the page top `top` whose frame stands on its own page rows and
// columns (isPageFrame: a whole page's, or one that lost its column A) while
// column A of its first row holds no marker: cleared, written over
// ("门窗立面图") or moved to another column. A walk from row 1 ends there; such
// a page is named, not read (its marker is what makes a page one), where a
// walk over a sheet ended or a page of it lies below that end.
inline std::optional<PagingFault> unmarkedPageFault(fx::excel::Worksheet &sheet, int top)
{
    if (top < 1 || top + kPageRows - 1 > fx::excel::kMaxRows)
        return std::nullopt;
    const QVariant a = sheet.cellValue(top, 1);
    if (isMarkerValue(a))
        return std::nullopt;
    const QList<QString> &texts = detail::frameTexts();
    quint32 found = 0;
    for (int i = 0; i < int(std::size(kFrameLabels)); ++i)
        if (frameLabelText(sheet.cellValue(top + kFrameLabels[i].pageRow - 1, kFrameLabels[i].column)) == texts[i])
            found |= quint32(1) << i;
    if (!isPageFrame(found))
        return std::nullopt;
    PagingFault f = detail::faultOn(sheet, PagingFault::Kind::Unmarked, top);
    f.markerRow = top;
    const FrameLabel &l = kFrameLabels[std::countr_zero(found)];
    f.label = texts[std::countr_zero(found)];
    f.column = l.column;
    f.labelRow = f.foundRow = top + l.pageRow - 1;
    f.marker = fx::excel::isError(a) ? a.value<fx::excel::CellError>().text() : fx::vb::Trim(fx::vb::CStr(a));
    const auto &rows = sheet.rowMap();
    if (const auto row = rows.find(top); row != rows.end())
        for (const fx::excel::Cell &cell : row->second.cells)
            if (cell.col != 1 && isMarkerValue(sheet.cellValue(top, cell))) {
                f.markerColumn = cell.col;
                break;
            }
    return f;
}

// A page frame found on the sheet (sheetFrames) that is no page of the
// layout: in other columns or off the 34-row grid. Named by its first label.
inline PagingFault outOfPlaceFault(fx::excel::Worksheet &sheet, const FoundFrame &frame)
{
    const int i = frame.firstLabel();
    PagingFault f = detail::faultOn(sheet, PagingFault::Kind::OutOfPlace, std::max(1, frame.top));
    f.label = detail::frameTexts().at(i);
    f.column = kFrameLabels[i].column;
    f.labelRow = frame.top + kFrameLabels[i].pageRow - 1;
    f.foundRow = f.labelRow;
    f.foundColumn = frame.left + kFrameLabels[i].column - 1;
    return f;
}

// Where a walk over the sheet's pages from row 1 that ended at the page top
// `end` stopped with pages unread there: walkEndFault, else a page at end
// without its marker (unmarkedPageFault).
inline std::optional<PagingFault> sheetEndFault(fx::excel::Worksheet &sheet, int end)
{
    if (std::optional<PagingFault> f = walkEndFault(sheet, end))
        return f;
    return unmarkedPageFault(sheet, end);
}

// Every place of the sheet that a walk over its pages from row 1, ending at
// the page top `end`, leaves unread without its page being named: first the
// walk's end (sheetEndFault); then each page frame of the sheet (sheetFrames)
// that lies in no page of the walk, in no page the walk names (a page whose
// frame is off, from its first row to the row before the next marker) and
// not below or beside the walk's end where that names the pages after it.
// Such a frame is a page the walks never read: one without its marker on
// its page rows (Unmarked), or one in other columns or off the 34-row grid
// (OutOfPlace: a page copied beside the pages or below them a few rows out,
// a page whose columns moved while its marker did not go along). A frame on
// a page top whose column A holds the marker is a page as the layout places
// it: walked, or where the walk ends by the layout's own rule.
inline QList<PagingFault> sheetWalkFaults(fx::excel::Worksheet &sheet, int end)
{
    QList<PagingFault> faults;
    const std::optional<PagingFault> stopped = sheetEndFault(sheet, end);
    if (stopped)
        faults << *stopped;
    const QList<FoundFrame> frames = sheetFrames(sheet);
    if (frames.isEmpty())
        return faults;
    // The rows of the pages the walk names: to the row before the next
    // page's marker where that stands within the next page's rows (a row
    // inserted inside the page), else its 34 rows. A frame further down is
    // named on its own (a page's lower rows moved far down by rows inserted
    // below its header: named twice, never passed over).
    QList<std::pair<int, int>> named;
    auto namedPage = [&](int top) { named.append({top, std::max(top + kPageRows - 1, rowBeforeNextPage(sheet, top))}); };
    for (int top = 1; top < end && top <= fx::excel::kMaxRows; top += kPageRows)
        if (frameFault(sheet, top))
            namedPage(top);
    if (stopped) {
        if (stopped->frameOff())
            namedPage(end);
        else
            named.append({end, fx::excel::kMaxRows});   // the pages after the walk's end
    }
    for (const FoundFrame &frame : frames) {
        const bool onGrid = frame.top >= 1 && (frame.top - 1) % kPageRows == 0;
        if (frame.left == 1 && onGrid && frame.top <= fx::excel::kMaxRows
            && (frame.top < end || isMarkerValue(sheet.cellValue(frame.top, 1))))
            continue;
        const int first = frame.firstRow(), last = frame.lastRow();
        if (std::any_of(named.begin(), named.end(), [&](const std::pair<int, int> &p) {
                return first <= p.second && last >= p.first;
            }))
            continue;
        if (frame.left == 1 && onGrid)
            if (const std::optional<PagingFault> unmarked = unmarkedPageFault(sheet, frame.top)) {
                faults << *unmarked;
                continue;
            }
        faults << outOfPlaceFault(sheet, frame);
    }
    return faults;
}

// The pages of a sheet from row 1 with the trimmed marker compare and plain
// 34-row steps; every place the walk leaves unread goes to fault too: its
// end when pages follow, and the page frames in no page it read or named.
template <typename Take, typename Fault>
int walkMarkedPages(fx::excel::Worksheet &sheet, Take take, Fault fault)
{
    const int end = walkPages(
        sheet, 1, [&](int t) { return t <= fx::excel::kMaxRows && isMarkerValue(sheet.cellValue(t, 1)); },
        [](int t) { return t + kPageRows; }, take, fault);
    for (const PagingFault &f : sheetWalkFaults(sheet, end))
        fault(f);
    return end;
}

// The rows of a cutting list whose pages a walk met at `tops` (in order, its
// window number `number`): from its first page's marker to the row before the
// next page's marker, and, where the list cannot be taken whole, why: a page
// of it whose frame is off, a next page off the 34-row grid that carries the
// same window number (the list goes on where no walk reads it), or a next
// page whose frame is off with no window number where it should stand. Rows
// past its last page that hold another page's frame (that page's marker row
// deleted) are named and not taken: the list ends with its last page.
struct ListRows {
    int first = 0;
    int last = 0;
    std::optional<PagingFault> fault;
};

// The page at the page top `top`, whose column A does not hold the marker,
// named as a page no walk reads: by its frame standing without the marker
// (unmarkedPageFault), else by its frame that is off or by the walk's end
// there, else by the place alone (what A holds instead of the marker).
inline PagingFault markerMissingFault(fx::excel::Worksheet &sheet, int top)
{
    if (std::optional<PagingFault> f = unmarkedPageFault(sheet, top))
        return *f;
    if (std::optional<PagingFault> f = frameFault(sheet, top))
        return *f;
    if (std::optional<PagingFault> f = walkEndFault(sheet, top); f && !f->offGrid())
        return *f;
    PagingFault f = detail::faultOn(sheet, PagingFault::Kind::Unmarked, top);
    f.markerRow = top;
    const QVariant a = top <= fx::excel::kMaxRows ? sheet.cellValue(top, 1) : QVariant();
    f.marker = fx::excel::isError(a) ? a.value<fx::excel::CellError>().text() : fx::vb::Trim(fx::vb::CStr(a));
    return f;
}

inline ListRows listRows(fx::excel::Worksheet &sheet, const QList<int> &tops, const QString &number)
{
    ListRows rows;
    if (tops.isEmpty())
        return rows;
    rows.first = tops.first();
    const int lastTop = tops.last();
    rows.last = rowBeforeNextPage(sheet, lastTop);
    // A page of the list whose frame is off, or one without its marker (a
    // list taken by its window number: no walk reads that page).
    for (int top : tops) {
        if ((rows.fault = frameFault(sheet, top)))
            return rows;
        if (!isMarkerValue(sheet.cellValue(top, 1))) {
            rows.fault = markerMissingFault(sheet, top);
            return rows;
        }
    }
    if ((rows.fault = strayPageAfter(sheet, lastTop))) {
        rows.last = lastTop + kPageRows - 1;
        return rows;
    }
    // Another page's frame in the list's rows (beside its pages, or across
    // them off the grid): the whole rows would take it along.
    for (const FoundFrame &frame : sheetFrames(sheet))
        if ((frame.left != 1 || !tops.contains(frame.top)) && frame.firstRow() <= rows.last && frame.lastRow() >= rows.first) {
            rows.fault = outOfPlaceFault(sheet, frame);
            return rows;
        }
    const int next = rows.last + 1;
    if (next != lastTop + kPageRows) {
        if (windowNumberText(sheet, next) == number)
            rows.fault = walkEndFault(sheet, lastTop + kPageRows);
    } else if (next <= fx::excel::kMaxRows && isMarkerValue(sheet.cellValue(next, 1))) {
        // The next page's frame is off where its window number should stand:
        // it may be the list's own next page, its header moved. Its window
        // number is looked for where its frame went (a page whose label is
        // gone may be any): there, another number is another window.
        if (windowNumberText(sheet, next).isEmpty())
            if (std::optional<PagingFault> off = frameFault(sheet, next)) {
                const int dr = off->foundRow ? off->foundRow - off->labelRow : 0;
                const int dc = off->foundColumn ? off->foundColumn - off->column : 0;
                const int row = next + 1 + dr, column = 7 + dc;
                const bool elsewhere = (dr || dc) && row >= 1 && row <= fx::excel::kMaxRows && column >= 1
                    && column <= fx::excel::kMaxColumns;
                if (!elsewhere || fx::vb::Trim(fx::vb::CStr(sheet.cellValue(row, column))) == number)
                    rows.fault = off;
            }
    } else if (next <= fx::excel::kMaxRows && !number.isEmpty() && windowNumberText(sheet, next) == number) {
        // The list's next page lost its marker (cleared, typed over, moved):
        // the walks end there, but the page is the list's own.
        rows.fault = markerMissingFault(sheet, next);
    }
    return rows;
}

// Where a new page goes in among the pages a walk from row 1 met (`tops`,
// ending at the page top `end`, `stopped` when cutting lists follow there):
// `row` when it is a page boundary the walk found with the pages on both
// sides of it whole (a page's first row, that page's frame and the frame of
// the page above standing; or `end` after a last page whose frame stands,
// whose rows end at end - 1 and whose list does not go on below it, neither
// off the grid nor in a page at end without its marker, where no page whose
// frame is off or moved with its columns follows); 0 when it is not.
inline int pageBoundary(fx::excel::Worksheet &sheet, const QList<int> &tops, int end,
                        const std::optional<PagingFault> &stopped, int row)
{
    if (tops.contains(row)) {
        const bool above = row > 1 && tops.contains(row - kPageRows);
        return frameFault(sheet, row) || (above && frameFault(sheet, row - kPageRows)) ? 0 : row;
    }
    if (row != end || (stopped && (stopped->frameOff() || stopped->columnsOff())))
        return 0;
    if (tops.isEmpty())
        return stopped && stopped->offGrid() ? 0 : row;
    // The last page's rows end there, and its list does not go on in a page
    // off the grid below (the new page would part it), nor do the rows below
    // hold a page whose marker row was deleted.
    const int last = tops.last();
    const int lastRow = rowBeforeNextPage(sheet, last);
    const QString number = windowNumberText(sheet, last);
    if (frameFault(sheet, last) || lastRow < end - 1
        || (lastRow > end - 1 && (windowNumberText(sheet, lastRow + 1) == number || strayPageAfter(sheet, last))))
        return 0;
    // Nor does it go on in the page at end that lost its marker.
    if (end <= fx::excel::kMaxRows && !number.isEmpty() && windowNumberText(sheet, end) == number)
        return 0;
    return row;
}

// The lines a message box names of many places: the first kShownPlaces, then
// `more` ("%1" the number left out, told where they are in full).
inline constexpr int kShownPlaces = 10;
inline QStringList shownPlaces(const QStringList &lines, const QString &more)
{
    if (lines.size() <= kShownPlaces + 1)
        return lines;
    QStringList shown = lines.mid(0, kShownPlaces);
    shown << more.arg(lines.size() - kShownPlaces);
    return shown;
}

} // namespace fenwright::pages
