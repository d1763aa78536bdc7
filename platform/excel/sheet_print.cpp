/*
 * Lays out worksheets as printed pages and draws them into preview documents, which then go to a
 * print target: the system printer, a numbered PDF file per job, or a preview dialog. layoutSheets
 * finds each sheet's print areas and paginates them at the page setup's zoom or at the largest
 * percentage that fits. It draws every page's fills, texts, borders and shapes through drawCells,
 * drops pages with nothing drawn, and adds the header and footer lines built by headerRuns. Sizes
 * stay in unscaled sheet points per row and column (Slot) until drawing, where they are scaled and
 * divided by 72 into inches. renderRangeImage and shapeImage reuse the same drawing to make a 96
 * dpi picture of one range or shape.
 */
#include "platform/excel/sheet_print.h"

#include "platform/excel/application.h"
#include "platform/excel/number_format.h"
#include "platform/excel/shape.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"

#include "common/vb.h"
#include "platform/preview/fonts.h"
#include "platform/preview/preview_widget.h"
#include "platform/preview/render.h"
#include "platform/ui/ui_services.h"

#include <QDate>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include <QBuffer>

#include <algorithm>
#include <functional>
#include <cmath>

namespace fx::excel {

// Portrait paper size in points (1/72 inch) for a page-setup paper code; any code not listed here,
// 0 among them, gives A4. Example: code 5 gives 612 x 1008, that is 8.5 x 14 inches. Callers
// transpose the result for landscape.
QSizeF paperSizePoints(int code)
{
    switch (code) {
    case 1: case 2: return {612, 792};          // Letter
    case 3: case 4: return {792, 1224};         // Tabloid / Ledger
    case 5: return {612, 1008};                 // Legal
    case 7: return {522, 756};                  // Executive
    case 8: return {841.9, 1190.55};            // A3
    case 11: return {419.53, 595.28};           // A5
    case 12: return {728.5, 1031.81};           // B4 (JIS)
    case 13: return {515.91, 728.5};            // B5 (JIS)
    default: return {595.28, 841.89};           // A4
    }
}

namespace {

// Used both for cell text and for text inside shapes, on each side of the box.
constexpr double kTextInset = 2;     // points between a cell's edge and its text
// Counted in page columns after the text's own cell, so a text covers at most 31 columns.
constexpr int kRunOnReach = 30;      // empty cells a left-aligned text may run on over

// Returns a 24-bit RGB value. An Rgb colour is masked to its low three bytes, and an indexed
// colour from 1 to 56 goes through paletteRgb. Every other colour (automatic, theme, an index out
// of range) gives the caller's `automatic` default: callers pass black (0) for text and borders
// and white for fills.
unsigned colorRgb(const XlColor &c, unsigned automatic)
{
    if (c.kind == XlColor::Rgb)
        return c.value & 0xFFFFFFu;
    if (c.kind == XlColor::Indexed) {
        const int index = c.colorIndex();
        if (index >= 1 && index <= 56)
            return paletteRgb(index) & 0xFFFFFFu;
    }
    return automatic;
}

// A row without an entry in rowMap is taken as shown, at rowHeightAt's height; a hidden row prints
// at 0 points, so visibleSlots leaves it out.
double rowPoints(const Worksheet *s, int r)
{
    auto it = s->rowMap().find(r);
    if (it != s->rowMap().end() && it->second.hidden)
        return 0;
    return s->rowHeightAt(r);
}

// Converts a width in characters to points as the grid sizes a column: characters times a 7-pixel
// digit, rounded, plus 5 pixels of padding, at 0.75 points per pixel. Example: 8.43 characters
// gives round(59.01) + 5 = 64 pixels, which is 48 points. Hidden or non-positive widths give 0.
double columnPoints(const Worksheet *s, int c)
{
    auto it = s->columnMap().find(c);
    if (it != s->columnMap().end() && it->second.hidden)
        return 0;
    const double chars = s->columnWidthAt(c);
    return chars <= 0 ? 0 : (std::round(chars * 7) + 5) * 0.75;
}

// The distance of a row's (column's) top from the sheet's top, in points.
double rowTop(const Worksheet *s, int r)
{
    // Starts as if every row above r had the standard height, then corrects by each mapped row's
    // difference from it; a hidden mapped row subtracts a whole standard height. The loop stops at
    // the first key not below r, so it relies on rowMap iterating in row order. Example: r = 4,
    // standard 15, row 2 mapped at 30 gives 45 + 15 = 60.
    double y = (r - 1) * s->standardHeight();
    for (auto it = s->rowMap().begin(); it != s->rowMap().end() && it->first < r; ++it)
        y += rowPoints(s, it->first) - s->standardHeight();
    return y;
}

// Sums every column before c one by one, hidden ones counting 0, so its cost grows with c.
double columnLeft(const Worksheet *s, int c)
{
    double x = 0;
    for (int k = 1; k < c; ++k)
        x += columnPoints(s, k);
    return x;
}

// One shown row or column as placed on a page.
struct Slot {
    int index;       // row or column
    double pos;      // from the printable area's edge, unscaled points
    // Points; never zero for slots made by visibleSlots or renderRangeImage, which skip empty
    // sizes.
    double size;
};

// One printed page before headers are drawn: its sheet and the rows and
// columns it shows, titles first.
struct PageLayout {
    Worksheet *sheet = nullptr;
    double scale = 1;
    std::vector<Slot> rows, columns;
    int contentRow = 0, contentColumn = 0;   // first slot of the content (after titles)
};

// Visible rows (columns) from first to last with their sizes.
std::vector<Slot> visibleSlots(const Worksheet *s, int first, int last, bool rows)
{
    // Each slot's pos is left at 0 here; paginate sets it when it places the slot on a page.
    std::vector<Slot> out;
    for (int i = first; i <= last; ++i) {
        const double size = rows ? rowPoints(s, i) : columnPoints(s, i);
        if (size > 0)
            out.push_back({i, 0, size});
    }
    return out;
}

// Cuts the list into pages of at most `room` points; titles take `titleSize`
// on a page whose first index lies past `titleLast`. A new page also starts at a manual break.
std::vector<std::pair<size_t, size_t>> cut(const std::vector<Slot> &list, double room, double titleSize,
                                          int titleLast, const std::set<int> &breaks)
{
    // Each pair is a page's [begin, end) range of indexes into `list`; pages never come out empty.
    std::vector<std::pair<size_t, size_t>> pages;   // [begin, end)
    size_t i = 0;
    while (i < list.size()) {
        // The page's content room shrinks by the titles only when they will repeat on it, that is
        // when its first index lies past the last title row (column); this is the same test
        // paginate uses before drawing them, so the room kept equals what is drawn.
        const double avail = room - (titleLast > 0 && list[i].index > titleLast ? titleSize : 0);
        size_t j = i;
        double used = 0;
        while (j < list.size()) {
            // The j > i tests let every page take at least its first slot, so a slot larger than
            // the room still gets a page of its own and a break on the first slot gives no empty
            // page; a break at an index starts a page with that row (column).
            if (j > i && breaks.count(list[j].index))
                break;
            // The 1e-6 keeps an exact fit from spilling over by rounding. Example: room 700 and
            // rows of 15 points: 46 rows use 690, the 47th would make 705, so it starts the next
            // page.
            if (j > i && used + list[j].size > avail + 1e-6)
                break;
            used += list[j].size;
            ++j;
        }
        pages.push_back({i, j});
        i = j;
    }
    return pages;
}

struct Band {
    std::vector<Slot> rows, columns;
    std::vector<Slot> titleRows, titleColumns;
    int titleRowLast = 0, titleColumnLast = 0;
};

// Reads a whole-rows or whole-columns reference such as "$1:$3" or "$A:$C" after removing the
// dollar signs; false for empty text or anything that does not split into exactly two parts at a
// colon. Rows must parse as integers, columns go through columnNumber, and both need first >= 1
// and last >= first.
bool parseWhole(const QString &text, bool rows, int &first, int &last)
{
    if (text.isEmpty())
        return false;
    const QStringList parts = QString(text).remove('$').split(':');
    if (parts.size() != 2)
        return false;
    if (rows) {
        bool a = false, b = false;
        first = parts[0].toInt(&a);
        last = parts[1].toInt(&b);
        return a && b && first >= 1 && last >= first;
    }
    first = columnNumber(parts[0]);
    last = columnNumber(parts[1]);
    return first >= 1 && last >= first;
}

// The areas a sheet prints: its print area, else the cells in use and the shapes.
QList<Area> printAreas(Worksheet *s)
{
    QList<Area> out;
    const QString pa = s->pageSetupData().printArea;
    // A print area may list several areas separated by commas, each printed as its own set of
    // pages; a part that range() rejects with a VbError is skipped, so a print area whose parts
    // all fail gives no areas and the sheet prints nothing.
    if (!pa.isEmpty()) {
        for (const QString &a : pa.split(','))
            try {
                out.append(s->range(a).firstArea());
            } catch (const VbError &) {
            }
        return out;
    }
    // Without a print area, shapes widen the used cells: once any shape exists the area starts at
    // the first row and column and reaches the furthest bottom-right cell of any shape or cell.
    Area used;
    bool any = s->usedBounds(used);
    for (Shape *shape : s->shapeList()) {
        const Area br = shape->bottomRightCell().firstArea();
        if (!any) {
            used = Area{1, 1, br.bottom, br.right};
            any = true;
        } else {
            used.top = 1;
            used.left = 1;
            used.bottom = std::max(used.bottom, br.bottom);
            used.right = std::max(used.right, br.right);
        }
    }
    // No cells in use and no shapes leave the list empty, and layoutSheets then skips the sheet.
    if (any) {
        // A sheet prints from its first cell in use, as the grid shows it.
        out.append(used);
    }
    return out;
}

// Pages of one area of a sheet at a scale; titles as the page setup asks.
std::vector<PageLayout> paginate(Worksheet *s, const Area &area, double scale, const QSizeF &paper)
{
    const PageSetupData &ps = s->pageSetupData();
    // The room is in unscaled sheet points, so a smaller scale fits more. Example: A4 portrait
    // (595.28 wide) with 54-point side margins gives 487.28 at 100% and 974.56 at 50%.
    const double roomW = (paper.width() - ps.leftMargin - ps.rightMargin) / scale;
    const double roomH = (paper.height() - ps.topMargin - ps.bottomMargin) / scale;
    std::vector<Slot> rows = visibleSlots(s, area.top, area.bottom, true);
    std::vector<Slot> cols = visibleSlots(s, area.left, area.right, false);
    int tr1 = 0, tr2 = 0, tc1 = 0, tc2 = 0;
    std::vector<Slot> titleRows, titleCols;
    // At most 501 title rows and 101 title columns are read, whatever the page setup asks.
    if (parseWhole(ps.printTitleRows, true, tr1, tr2))
        titleRows = visibleSlots(s, tr1, std::min(tr2, tr1 + 500), true);
    if (parseWhole(ps.printTitleColumns, false, tc1, tc2))
        titleCols = visibleSlots(s, tc1, std::min(tc2, tc1 + 100), false);
    double titleH = 0, titleW = 0;
    for (const Slot &t : titleRows)
        titleH += t.size;
    for (const Slot &t : titleCols)
        titleW += t.size;
    // Titles taking more than half the room are dropped, so content still gets at least half of
    // every page.
    if (titleH > roomH / 2) { titleRows.clear(); titleH = 0; }
    if (titleW > roomW / 2) { titleCols.clear(); titleW = 0; }
    // A titleLast of 0 when there are no titles keeps cut from reserving room for them.
    const auto rowPages = cut(rows, roomH, titleH, titleRows.empty() ? 0 : tr2, ps.rowBreaks);
    const auto colPages = cut(cols, roomW, titleW, titleCols.empty() ? 0 : tc2, ps.columnBreaks);

    std::vector<PageLayout> pages;
    // Down, then over.
    for (const auto &[c0, c1] : colPages)
        for (const auto &[r0, r1] : rowPages) {
            // Title slots are placed from y = 0 and content continues below them; contentRow
            // (contentColumn) records where content begins so drawCells' shapes and layoutSheets'
            // fit check can skip the titles.
            PageLayout p;
            p.sheet = s;
            p.scale = scale;
            double y = 0;
            if (!titleRows.empty() && rows[r0].index > tr2)
                for (Slot t : titleRows) {
                    t.pos = y;
                    y += t.size;
                    p.rows.push_back(t);
                }
            p.contentRow = int(p.rows.size());
            for (size_t i = r0; i < r1; ++i) {
                Slot t = rows[i];
                t.pos = y;
                y += t.size;
                p.rows.push_back(t);
            }
            double x = 0;
            if (!titleCols.empty() && cols[c0].index > tc2)
                for (Slot t : titleCols) {
                    t.pos = x;
                    x += t.size;
                    p.columns.push_back(t);
                }
            p.contentColumn = int(p.columns.size());
            for (size_t i = c0; i < c1; ++i) {
                Slot t = cols[i];
                t.pos = x;
                x += t.size;
                p.columns.push_back(t);
            }
            pages.push_back(std::move(p));
        }
    return pages;
}

// Only these four variant types count as numbers; a number held as text, or a date or boolean
// variant, does not.
bool isNumber(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Float;
}

// Text width in points in a font whose size is given in points.
double textWidth(const QString &text, const preview::Font &font, bool italic)
{
    // Measuring at a 100-pixel size and scaling by size / 100 gives widths in points for any font
    // size, fractional ones too, since setPixelSize takes whole pixels. Without a GUI application
    // the width is estimated: one em for characters from U+2E80 up, 0.55 em for others. Example:
    // "ab" plus one such character at 10 points gives 5.5 + 5.5 + 10 = 21.
    if (QGuiApplication::instance()) {
        QFont f = preview::makeFont(font.face, font.bold);
        f.setItalic(italic);
        f.setPixelSize(100);
        return QFontMetricsF(f).horizontalAdvance(text) * font.size / 100.0;
    }
    double w = 0;
    for (QChar ch : text)
        w += font.size * (ch.unicode() >= 0x2E80 ? 1.0 : 0.55);
    return w;
}

// Whether the screen shows a text whole in the columns first..last of a sheet:
// the grid makes a column as wide as its characters of the standard font's
// digit and 5 pixels more, and draws a text 2 pixels in from the cell's edge,
// clipped at the cells. The screen's digit is wider than the 7 pixels a
// printed column counts, so a text may be whole on the screen and too wide
// for its printed cell.
bool wholeOnScreen(const Worksheet *s, const QString &text, const preview::Font &font, bool italic, int first, int last)
{
    // Without a GUI application or a workbook the answer is false, so then only numbers are shrunk
    // to fit in drawCells.
    if (!QGuiApplication::instance() || !s->workbook())
        return false;
    // The standard digit width comes from the normal style's size, or 12 points when that is not
    // positive; it sizes every column in the span.
    const double standard = s->workbook()->styles().at(0).fontSize;
    QFont base = preview::makeFont(QStringLiteral("宋体"), false);
    base.setPointSizeF(standard > 0 ? standard : 12);
    const double digit = QFontMetricsF(base).horizontalAdvance(QLatin1Char('0'));
    double room = 0;
    // Each shown column counts its screen width in whole pixels, at least 2; hidden columns add
    // nothing. The text fits when its pixel width plus the 2-pixel inset is within that sum.
    for (int c = first; c <= last; ++c)
        if (columnPoints(s, c) > 0)
            room += std::max(2, int(s->columnWidthAt(c) * digit + 5 + 0.5));
    QFont f = preview::makeFont(font.face, font.bold);
    f.setItalic(italic);
    f.setPointSizeF(font.size > 0 ? font.size : 11);
    return QFontMetrics(f).horizontalAdvance(text) + 2 <= room;
}

// The first index in page order (titles first) lying in lo..hi, or 0 when none does; it lets a
// merged area be drawn once per page, by its first shown row and column, even when its top-left
// cell lies on an earlier page.
int firstOnPage(const std::vector<Slot> &list, int lo, int hi)
{
    for (const Slot &t : list)
        if (t.index >= lo && t.index <= hi)
            return t.index;
    return 0;
}

bool cellBlank(const Worksheet *s, int r, int c)
{
    const Cell *cell = s->findCell(r, c);
    return !cell || cell->isEmpty();
}

// Draws the part of a shape that lies in `shown` (sheet points); toPage maps
// sheet points to inches on the page, k is inches per sheet point.
void drawShape(preview::Page &page, Shape *shape, const QRectF &shown, const std::function<QPointF(double, double)> &toPage,
               double k, double scale)
{
    const QRectF r(shape->left(), shape->top(), shape->width(), shape->height());
    // A line is drawn whole from its frame's top-left to bottom-right, not clipped to the page,
    // whenever its frame widened by one point each way touches `shown`; the widening lets a
    // horizontal or vertical line, whose frame has zero height or width, still meet the page.
    if (shape->type() == msoLine) {
        const QRectF bounds = r.normalized();
        if (!bounds.adjusted(-1, -1, 1, 1).intersects(shown) || !shape->line().visible)
            return;
        const QPointF a = toPage(r.left(), r.top()), b = toPage(r.right(), r.bottom());
        preview::LineItem l{a.x(), a.y(), b.x(), b.y()};
        l.weight = shape->line().weight * scale;
        l.rgb = shape->line().foreRgb & 0xFFFFFF;
        page.addItem(l);
        return;
    }
    // Every other shape is cut to the part inside `shown`; its other parts are drawn on the pages
    // that show them.
    const QRectF part = r.intersected(shown);
    if (part.isEmpty())
        return;
    const QPointF tl = toPage(part.left(), part.top());
    const double w = part.width() * k, h = part.height() * k;
    if (shape->type() == msoPicture) {
        QImage image = QImage::fromData(shape->imageData());
        if (image.isNull())
            return;
        // The visible part of the picture: crops first, then the part of the shape on this page.
        const double cw = shape->width() + shape->cropLeft() + shape->cropRight();
        const double ch = shape->height() + shape->cropTop() + shape->cropBottom();
        if (cw <= 0 || ch <= 0)
            return;
        const double fx = image.width() / cw, fy = image.height() / ch;
        const QRectF source((shape->cropLeft() + part.left() - r.left()) * fx, (shape->cropTop() + part.top() - r.top()) * fy,
                            part.width() * fx, part.height() * fy);
        page.addItem(preview::PictureItem{tl.x(), tl.y(), w, h, image, source});
        return;
    }
    // A fill with transparency 1 or more is not drawn.
    if (shape->fill().visible && shape->fill().transparency < 1)
        page.addItem(preview::RectItem{tl.x(), tl.y(), w, h, shape->fill().foreRgb & 0xFFFFFF});
    // The outline is four separate lines round the part of the shape shown on this page, its
    // weight scaled like the page.
    if (shape->line().visible) {
        const QPointF br = toPage(part.right(), part.bottom());
        const double lw = shape->line().weight * scale;
        const unsigned rgb = shape->line().foreRgb & 0xFFFFFF;
        for (auto [x1, y1, x2, y2] : {std::tuple{tl.x(), tl.y(), br.x(), tl.y()}, std::tuple{br.x(), tl.y(), br.x(), br.y()},
                                      std::tuple{br.x(), br.y(), tl.x(), br.y()}, std::tuple{tl.x(), br.y(), tl.x(), tl.y()}}) {
            preview::LineItem l{x1, y1, x2, y2};
            l.weight = lw;
            l.rgb = rgb;
            page.addItem(l);
        }
    }
    // Shape text is always set left-aligned in an 11-point font at the page's scale, inset on both
    // sides and clipped to the shape's part.
    if (!shape->text().isEmpty()) {
        preview::TextItem t;
        t.text = shape->text();
        t.x = tl.x() + kTextInset * k;
        t.y = tl.y();
        t.width = std::max(0.0, w - 2 * kTextInset * k);
        t.height = h;
        t.font = preview::Font{QStringLiteral("宋体"), 11 * scale, false, 0};
        t.align = preview::AlignLeft;
        t.clip = true;
        page.addItem(t);
    }
}

// Draws one page's cells, borders and shapes; positions in inches on the paper.
void drawCells(preview::Page &page, const PageLayout &p, double originX, double originY)
{
    Worksheet *s = p.sheet;
    const StyleTable &styles = s->workbook()->styles();
    // One inch is 72 points, so at scale 0.5 a 72-point column prints half an inch wide.
    const double k = p.scale / 72.0;   // sheet points to inches
    auto X = [&](double pts) { return originX + pts * k; };
    auto Y = [&](double pts) { return originY + pts * k; };

    // Merged areas by their top-left cell; cells covered by a merge draw no text of their own.
    auto mergeOf = [&](int r, int c) -> const Area * {
        for (const Area &m : s->merges())
            if (r >= m.top && r <= m.bottom && c >= m.left && c <= m.right)
                return &m;
        return nullptr;
    };
    // The rectangle (unscaled points) of the cells r1..r2 × c1..c2 that are on the page.
    auto rectOf = [&](int r1, int c1, int r2, int c2, QRectF &out) {
        bool any = false;
        double top = 0, bottom = 0, left = 0, right = 0;
        for (const Slot &row : p.rows)
            if (row.index >= r1 && row.index <= r2) {
                top = any ? std::min(top, row.pos) : row.pos;
                bottom = any ? std::max(bottom, row.pos + row.size) : row.pos + row.size;
                any = true;
            }
        if (!any)
            return false;
        any = false;
        for (const Slot &col : p.columns)
            if (col.index >= c1 && col.index <= c2) {
                left = any ? std::min(left, col.pos) : col.pos;
                right = any ? std::max(right, col.pos + col.size) : col.pos + col.size;
                any = true;
            }
        out = QRectF(left, top, right - left, bottom - top);
        return any;
    };

    // Items are gathered into three lists and added at the end in that order, so every fill is
    // added before any text and every border after, whatever order the cells come in.
    std::vector<preview::Item> fills, texts, borders;
    // Weights follow the border style: hair 0.25, medium ones 1.5, thick and double 2.25 (double
    // as one line), all others 0.5; automatic colour is black.
    auto edge = [&](const BorderSide &side, double x1, double y1, double x2, double y2) {
        if (side.line == BorderLine::None)
            return;
        preview::LineItem l{X(x1), Y(y1), X(x2), Y(y2)};
        switch (side.line) {
        case BorderLine::Hair: l.weight = 0.25; l.dash = preview::DashDotted; break;
        case BorderLine::Dotted: l.weight = 0.5; l.dash = preview::DashDotted; break;
        case BorderLine::Dashed: l.weight = 0.5; l.dash = preview::DashDashed; break;
        case BorderLine::DashDot: l.weight = 0.5; l.dash = preview::DashDashDot; break;
        case BorderLine::DashDotDot: l.weight = 0.5; l.dash = preview::DashDashDotDot; break;
        case BorderLine::Medium: l.weight = 1.5; break;
        case BorderLine::MediumDashed: l.weight = 1.5; l.dash = preview::DashDashed; break;
        case BorderLine::MediumDashDot: case BorderLine::SlantDashDot: l.weight = 1.5; l.dash = preview::DashDashDot; break;
        case BorderLine::MediumDashDotDot: l.weight = 1.5; l.dash = preview::DashDashDotDot; break;
        case BorderLine::Thick: case BorderLine::Double: l.weight = 2.25; break;
        default: l.weight = 0.5; break;
        }
        l.rgb = colorRgb(side.color, 0);
        borders.push_back(l);
    };

    for (const Slot &row : p.rows) {
        for (size_t ci = 0; ci < p.columns.size(); ++ci) {
            const Slot &col = p.columns[ci];
            const int r = row.index, c = col.index;
            const Area *merge = mergeOf(r, c);
            // A merged area is drawn once, by its first cell on this page.
            if (merge && (r != firstOnPage(p.rows, merge->top, merge->bottom) || c != firstOnPage(p.columns, merge->left, merge->right)))
                continue;
            // The cell's box in unscaled page points; a merge replaces it by the merge's shown
            // box.
            QRectF box(col.pos, row.pos, col.size, row.size);
            if (merge)
                rectOf(merge->top, merge->left, merge->bottom, merge->right, box);
            const CellStyle &st = styles.at(s->styleAt(r, c));
            // Any pattern but none fills the box solid in the pattern's foreground colour, white
            // when that is automatic.
            if (!st.pattern.isEmpty() && st.pattern != QLatin1String("none"))
                fills.push_back(preview::RectItem{X(box.x()), Y(box.y()), box.width() * k, box.height() * k,
                                                  colorRgb(st.fillFg, 0xFFFFFF)});
            // A merge takes its right and bottom borders from its bottom-right cell and its left
            // and top borders from the cell being drawn.
            const CellStyle &last = merge ? styles.at(s->styleAt(merge->bottom, merge->right)) : st;
            edge(st.left, box.left(), box.top(), box.left(), box.bottom());
            edge(st.top, box.left(), box.top(), box.right(), box.top());
            edge(last.right, box.right(), box.top(), box.right(), box.bottom());
            edge(last.bottom, box.left(), box.bottom(), box.right(), box.bottom());

            // Text comes from the merge's top-left cell even when this page shows only a later
            // part of the merge.
            const int tr = merge ? merge->top : r, tc = merge ? merge->left : c;
            if (cellBlank(s, tr, tc))
                continue;
            QString text;
            QVariant value;
            // A VbError while reading the text or value skips only the text; the cell's fill and
            // borders are already queued.
            try {
                text = s->cells(tr, tc).text();
                value = s->cellValue(tr, tc);
            } catch (const VbError &) {
                continue;
            }
            if (text.isEmpty())
                continue;
            const preview::Font font{st.fontName.isEmpty() ? QStringLiteral("宋体") : st.fontName, st.fontSize, st.bold, 0};
            // A number that does not wrap takes the text cellNumberText gives for the columns of
            // its cell or merge, in place of the cell's own text.
            if (isNumber(value) && !st.wrapText)
                text = cellNumberText(s, merge ? merge->left : c, merge ? merge->right : c, value.toDouble(), st);
            // With general (or no) alignment, numbers go right, booleans and errors centre and
            // everything else left; AlignFooter is used as right alignment.
            int align = preview::AlignLeft;
            if (st.hAlign == QLatin1String("center") || st.hAlign == QLatin1String("centerContinuous"))
                align = preview::AlignCentre;
            else if (st.hAlign == QLatin1String("right"))
                align = preview::AlignFooter;
            else if (st.hAlign.isEmpty() || st.hAlign == QLatin1String("general"))
                align = isNumber(value) ? preview::AlignFooter : value.typeId() == QMetaType::Bool || isError(value)
                                                                  ? preview::AlignCentre : preview::AlignLeft;
            QRectF area = box;
            int firstColumn = merge ? merge->left : c, lastColumn = merge ? merge->right : c;
            // Example: a left-aligned text in B with C and D blank and E filled prints across B to
            // D. Run-on also stops at a merged cell, after kRunOnReach columns, and at the page's
            // last column.
            if (align == preview::AlignLeft && !merge && !st.wrapText && !isNumber(value)) {
                // A text runs on over the empty cells to its right; a number stays in its cell.
                for (size_t n = ci + 1; n < p.columns.size() && int(n - ci) <= kRunOnReach; ++n) {
                    if (!cellBlank(s, r, p.columns[n].index) || mergeOf(r, p.columns[n].index))
                        break;
                    area.setRight(p.columns[n].pos + p.columns[n].size);
                    lastColumn = p.columns[n].index;
                }
            }
            preview::TextItem t;
            t.text = text;
            t.x = X(area.x() + kTextInset);
            t.y = Y(area.y());
            t.width = std::max(0.0, area.width() - 2 * kTextInset) * k;
            t.height = area.height() * k;
            t.font = font;
            if (!st.wrapText) {
                // A text the screen shows whole prints whole, and a number in
                // the form the screen shows: where it is wider than its printed
                // cells (the printed font's digits are wider than the column's),
                // its type is made smaller to fit them.
                const double room = area.width() - 2 * kTextInset;
                const double printed = textWidth(text, font, st.italic);
                if (room > 0 && printed > room
                    && (isNumber(value) || wholeOnScreen(s, text, font, st.italic, firstColumn, lastColumn)))
                    t.font.size *= room / printed * 0.98;   // a little less, for type sizes rounded to the printer's pixels
            }
            // The scale is applied after the fit, since room and printed width are both unscaled
            // points.
            t.font.size *= p.scale;
            t.align = align;
            t.rgb = colorRgb(st.fontColor, 0);
            t.clip = true;
            t.italic = st.italic;
            // Clipped to the cells it covers, from the cell's own edge.
            t.x = X(area.x()) + kTextInset * k;
            texts.push_back(t);
        }
    }
    for (auto *list : {&fills, &texts, &borders})
        for (auto &it : *list)
            page.addItem(std::move(it));

    // Shapes over the content part of the page.
    if (p.contentRow >= int(p.rows.size()) || p.contentColumn >= int(p.columns.size()))
        return;
    const Slot &firstRow = p.rows[size_t(p.contentRow)], &lastRow = p.rows.back();
    const Slot &firstCol = p.columns[size_t(p.contentColumn)], &lastCol = p.columns.back();
    // The content's sheet rectangle: its first row's and column's sheet position, and the height
    // and width its shown slots take on the page.
    const double sheetTop = rowTop(s, firstRow.index), sheetLeft = columnLeft(s, firstCol.index);
    const double sheetBottom = sheetTop + (lastRow.pos + lastRow.size - firstRow.pos);
    const double sheetRight = sheetLeft + (lastCol.pos + lastCol.size - firstCol.pos);
    const QRectF shown(sheetLeft, sheetTop, sheetRight - sheetLeft, sheetBottom - sheetTop);
    // Maps a sheet point to inches on the paper, offset past any title slots; shapes therefore
    // never draw over titles repeated on the page.
    auto toPage = [&](double sx, double sy) {
        return QPointF(X(firstCol.pos + (sx - sheetLeft)), Y(firstRow.pos + (sy - sheetTop)));
    };
    for (Shape *shape : s->shapeList())
        drawShape(page, shape, shown, toPage, k, p.scale);
}

// Text width in points of a run in its font.
double runWidth(const HeaderRun &run) { return textWidth(run.text, run.font, run.italic); }

// Section 0 starts at the left margin, 1 is centred on the paper and 2 ends at the right margin. A
// header line's top is at `top`; a footer line (fromTop false) ends at it. Example: runs 30 and 50
// points wide in the centre of 595.28-point paper start at (595.28 - 80) / 2 = 257.64.
void drawHeaderLine(preview::Page &page, const QList<HeaderRun> &runs, int section, double top, bool fromTop,
                    const QSizeF &paper, const PageSetupData &ps)
{
    if (runs.isEmpty())
        return;
    double total = 0, tallest = 0;
    QList<double> widths;
    for (const HeaderRun &run : runs) {
        widths.append(runWidth(run));
        total += widths.back();
        tallest = std::max(tallest, run.font.size);
    }
    // The line is 1.3 times its tallest run's font size; each run is one point wider than measured
    // so its own text is not cut at the end.
    const double lineH = tallest * 1.3;
    double x = section == 0 ? ps.leftMargin : section == 1 ? (paper.width() - total) / 2 : paper.width() - ps.rightMargin - total;
    const double y = fromTop ? top : top - lineH;
    for (int i = 0; i < runs.size(); ++i) {
        preview::TextItem t;
        t.text = runs[i].text;
        t.x = x / 72;
        t.y = y / 72;
        t.width = (widths[i] + 1) / 72;
        t.height = lineH / 72;
        t.font = runs[i].font;
        t.italic = runs[i].italic;
        t.align = preview::AlignLeft;
        page.addItem(t);
        x += widths[i];
    }
}

} // namespace

// Only the range's first area is drawn, at scale 1 with no margins, on a page the exact size of
// its shown rows and columns; hidden ones are left out.
QImage renderRangeImage(const Range &range, bool gridlines)
{
    if (range.isNull())
        throw VbError(424, QStringLiteral("要求对象"));
    Worksheet *s = range.worksheet();
    if (!s->workbook())
        throw VbError(424, QStringLiteral("要求对象"));
    const Area a = range.firstArea();
    PageLayout p;
    p.sheet = s;
    double w = 0, h = 0;
    // The rows and columns of the range, only as many as a picture can hold.
    for (int r = a.top; r <= a.bottom && h < 20000; ++r)
        if (const double size = rowPoints(s, r); size > 0) {
            p.rows.push_back({r, h, size});
            h += size;
        }
    for (int c = a.left; c <= a.right && w < 20000; ++c)
        if (const double size = columnPoints(s, c); size > 0) {
            p.columns.push_back({c, w, size});
            w += size;
        }
    if (p.rows.empty() || p.columns.empty())
        throw VbError(1004, QStringLiteral("Range 类的 CopyPicture 方法无效"));
    if (w >= 20000 || h >= 20000)
        throw VbError(1004, QStringLiteral("选定区域太大，无法复制为图片。"));
    preview::Document doc;
    doc.pages().setWidth(w / 72);
    doc.pages().setHeight(h / 72);
    preview::Page &page = doc.pages().add();
    // Gridlines run along each row's bottom and each column's right edge, added before the cell
    // items.
    if (gridlines) {
        auto grid = [&](double x1, double y1, double x2, double y2) {
            preview::LineItem l{x1 / 72, y1 / 72, x2 / 72, y2 / 72};
            l.weight = 0.75;
            l.rgb = 0xD0D7E5;
            page.addItem(l);
        };
        for (const Slot &r : p.rows)
            grid(0, r.pos + r.size, w, r.pos + r.size);
        for (const Slot &c : p.columns)
            grid(c.pos + c.size, 0, c.pos + c.size, h);
    }
    drawCells(page, p, 0, 0);
    // 96 dpi gives one pixel per 0.75 points.
    return preview::renderPage(page, 96);
}

QImage shapeImage(const Shape &shape)
{
    // A picture is cut from its own image at its native resolution, dropping the cropped margins;
    // a null image or a non-positive extent returns the image as it is, uncropped.
    if (shape.type() == msoPicture) {
        QImage image = QImage::fromData(shape.imageData());
        const double cw = shape.width() + shape.cropLeft() + shape.cropRight();
        const double ch = shape.height() + shape.cropTop() + shape.cropBottom();
        if (image.isNull() || cw <= 0 || ch <= 0)
            return image;
        const double fx = image.width() / cw, fy = image.height() / ch;
        return image.copy(QRectF(shape.cropLeft() * fx, shape.cropTop() * fy, shape.width() * fx, shape.height() * fy).toRect());
    }
    // Any other shape is drawn on a page the size of its frame, at least one point each way; a
    // frame over 20000 points on a side gives a null image.
    const double w = std::max(1.0, std::abs(shape.width())), h = std::max(1.0, std::abs(shape.height()));
    if (w > 20000 || h > 20000)
        return QImage();
    preview::Document doc;
    doc.pages().setWidth(w / 72);
    doc.pages().setHeight(h / 72);
    preview::Page &page = doc.pages().add();
    // Taking the smaller of the two edges covers a frame with negative width or height.
    const double left = std::min(shape.left(), shape.left() + shape.width());
    const double top = std::min(shape.top(), shape.top() + shape.height());
    drawShape(page, const_cast<Shape *>(&shape), QRectF(left, top, w, h),
              [&](double x, double y) { return QPointF((x - left) / 72, (y - top) / 72); }, 1 / 72.0, 1);
    return preview::renderPage(page, 96);
}

// Throws VbError 424 without a sheet or an application.
void copyPictureToClipboard(Worksheet *sheet, const QImage &image, double widthPoints, double heightPoints)
{
    Application *app = sheet ? sheet->application() : nullptr;
    if (!app)
        throw VbError(424, QStringLiteral("要求对象"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto picture = std::make_shared<Shape>(nullptr, msoPicture);
    picture->setImage(png, QStringLiteral("png"));
    // The aspect lock is off while the size is set so that both the width and the height given
    // take hold, then on again.
    picture->setLockAspectRatio(false);
    picture->setWidth(widthPoints);
    picture->setHeight(heightPoints);
    picture->setLockAspectRatio(true);
    picture->fill().visible = false;
    picture->line().visible = false;
    // Cut-copy mode is cleared before the picture shape goes to the application's clipboard and
    // the image to the system clipboard; noteOwnClipboard comes last.
    app->setCutCopyMode(false);
    app->setClipboardShape(std::move(picture));
    ui().setClipboardImage(image);
    app->noteOwnClipboard();
}

QList<HeaderRun> headerRuns(const QString &section, const HeaderContext &ctx)
{
    QList<HeaderRun> runs;
    // A run ends whenever the font, boldness or italics change, so each run is drawn in one style;
    // empty runs are never kept.
    HeaderRun cur{QString(), ctx.font, false};
    auto flush = [&] {
        if (!cur.text.isEmpty())
            runs.append(cur);
        cur.text.clear();
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        // A lone '&' at the very end is kept as text.
        if (c != '&' || i + 1 >= section.size()) {
            cur.text.append(c);
            continue;
        }
        const QChar n = section[++i];
        if (n == '&') {
            cur.text.append('&');
        } else if (n == '"') {
            // &"face,style": the face ("-" keeps it) and 常规 / 加粗 / 倾斜 / Bold / Italic / Regular.
            qsizetype end = section.indexOf('"', i + 1);
            // A face spec without its closing quote takes the rest of the section.
            if (end < 0)
                end = section.size();
            const QString spec = section.mid(i + 1, end - i - 1);
            i = end;
            flush();
            const QString face = spec.section(',', 0, 0).trimmed();
            const QString style = spec.section(',', 1).trimmed().toLower();
            if (!face.isEmpty() && face != QLatin1String("-"))
                cur.font.face = face;
            // A style given sets both bold and italic from its words, so a style with neither word
            // (such as Regular) turns both off; an empty style keeps them.
            if (!style.isEmpty()) {
                cur.font.bold = style.contains(QStringLiteral("加粗")) || style.contains(QLatin1String("bold"));
                cur.italic = style.contains(QStringLiteral("倾斜")) || style.contains(QLatin1String("italic"));
            }
        } else if (n.isDigit()) {
            // A font size takes up to three digits; one outside 1 to 409 is ignored, but its
            // digits are still consumed. Example: "&12Title" gives a run "Title" at 12 points, and
            // "&1234" sets size 123 before the text "4".
            qsizetype j = i;
            while (j < section.size() && j < i + 3 && section[j].isDigit())
                ++j;
            flush();
            const int size = section.mid(i, j - i).toInt();
            if (size >= 1 && size <= 409)
                cur.font.size = size;
            i = j - 1;
        } else {
            switch (n.toUpper().unicode()) {
            case 'P': {
                int number = ctx.page;
                // &P+n / &P-n: the page number moved by n.
                if (i + 2 < section.size() && (section[i + 1] == '+' || section[i + 1] == '-') && section[i + 2].isDigit()) {
                    qsizetype j = i + 2;
                    while (j < section.size() && j < i + 7 && section[j].isDigit())
                        ++j;
                    const int d = section.mid(i + 2, j - i - 2).toInt();
                    number += section[i + 1] == '+' ? d : -d;
                    i = j - 1;
                }
                cur.text += QString::number(number);
                break;
            }
            case 'N': cur.text += QString::number(ctx.pages); break;
            case 'D': cur.text += QDate::currentDate().toString(QStringLiteral("yyyy/M/d")); break;
            case 'T': cur.text += QTime::currentTime().toString(QStringLiteral("H:mm")); break;
            case 'F': cur.text += ctx.fileName; break;
            case 'A': cur.text += ctx.sheetName; break;
            // The folder ends with a native separator, and prints nothing when the workbook has
            // none.
            case 'Z': cur.text += ctx.folder.isEmpty() ? QString() : QDir::toNativeSeparators(ctx.folder) + QDir::separator(); break;
            case 'B': flush(); cur.font.bold = !cur.font.bold; break;
            case 'I': flush(); cur.italic = !cur.italic; break;
            case 'K':
                // A colour: six hex digits or a theme colour (tT+nn); not drawn.
                i = std::min(section.size() - 1, i + 6);
                break;
            // Any other letter after '&' is dropped without text.
            default:
                // Underline, strike-through, super- and subscript, pictures: not drawn.
                break;
            }
        }
    }
    flush();
    return runs;
}

// Returns the count of pages added to `doc`, which can be fewer than the pages laid out when from
// or to limit them.
int layoutSheets(const QList<Worksheet *> &sheets, preview::Document &doc, int from, int to)
{
    std::vector<PageLayout> job;
    std::vector<QSizeF> papers;
    for (Worksheet *s : sheets) {
        // Null sheets, chart sheets and sheets without a workbook are skipped.
        if (!s || s->isChartSheet() || !s->workbook())
            continue;
        const PageSetupData &ps = s->pageSetupData();
        QSizeF paper = paperSizePoints(ps.paperSize);
        if (ps.orientation == xlLandscape)
            paper.transpose();
        const QList<Area> areas = printAreas(s);
        if (areas.isEmpty())
            continue;
        std::vector<PageLayout> pages;
        // Rebuilds `pages` for every area at one scale; with `fits` given, clears it when any one
        // area needs more pages across or down than the fit asks.
        auto atScale = [&](double scale, bool *fits) {
            pages.clear();
            for (const Area &a : areas) {
                auto more = paginate(s, a, scale, paper);
                if (fits) {
                    // Pages across: the distinct first columns; down: the distinct first rows.
                    std::set<int> across, down;
                    for (const PageLayout &p : more) {
                        // Counting by the first content column and row keeps repeated titles out
                        // of the count; a fitWide or fitTall of 0 sets no limit that way.
                        across.insert(p.columns[size_t(p.contentColumn)].index);
                        down.insert(p.rows[size_t(p.contentRow)].index);
                    }
                    if ((ps.fitWide > 0 && int(across.size()) > ps.fitWide) || (ps.fitTall > 0 && int(down.size()) > ps.fitTall))
                        *fits = false;
                }
                pages.insert(pages.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
            }
        };
        // When no percentage down to 10 fits, the last layout, at 10%, is the one printed.
        if (ps.zoom > 0) {
            atScale(ps.zoom / 100.0, nullptr);
        } else {
            // Fit to pages: the largest whole percentage, at most 100 and at least 10,
            // that keeps every area within the pages wide and tall asked for.
            for (int pct = 100; pct >= 10; --pct) {
                bool fits = true;
                atScale(pct / 100.0, &fits);
                if (fits)
                    break;
            }
        }
        for (PageLayout &p : pages) {
            job.push_back(std::move(p));
            papers.push_back(paper);
        }
    }

    // A page on which nothing of its sheet is drawn (no text, fill, border or
    // shape) is not printed, nor counted by the page numbers.
    preview::Document drawn;
    std::vector<size_t> kept;
    for (size_t i = 0; i < job.size(); ++i) {
        const PageLayout &p = job[i];
        const PageSetupData &ps = p.sheet->pageSetupData();
        preview::Page &cells = drawn.pages().add();
        drawCells(cells, p, ps.leftMargin / 72, ps.topMargin / 72);
        if (!cells.isEmpty())
            kept.push_back(i);
    }

    preview::Pages &out = doc.pages();
    const int total = int(kept.size());
    int added = 0;
    for (int k = 0; k < total; ++k) {
        // from and to count kept pages from 1, across all sheets; 0 sets no bound.
        if ((from > 0 && k + 1 < from) || (to > 0 && k + 1 > to))
            continue;
        ++added;
        const size_t i = kept[size_t(k)];
        const PageLayout &p = job[i];
        const PageSetupData &ps = p.sheet->pageSetupData();
        const QSizeF paper = papers[i];
        // The paper size is set before each page is added, since pages of different sheets may use
        // different paper.
        out.setWidth(paper.width() / 72);
        out.setHeight(paper.height() / 72);
        out.setPaperSize(ps.paperSize);   // the paper; landscape pages are wider than high
        preview::Page &page = out.add();
        // Pages of `drawn` are numbered from 1, hence i + 1.
        for (const preview::Item &item : drawn.pages().item(int(i) + 1).items())
            page.addItem(item);

        HeaderContext ctx;
        // Page numbers count kept pages across every sheet of the job, and the total counts all of
        // them whether or not from and to leave some out.
        ctx.page = k + 1;
        ctx.pages = total;
        ctx.sheetName = p.sheet->name();
        Workbook *book = p.sheet->workbook();
        ctx.fileName = book->name();
        ctx.folder = book->path();
        const CellStyle &normal = book->styles().at(0);
        ctx.font = preview::Font{normal.fontName.isEmpty() ? QStringLiteral("宋体") : normal.fontName, normal.fontSize, false, 0};
        const QString header[3] = {ps.leftHeader, ps.centerHeader, ps.rightHeader};
        const QString footer[3] = {ps.leftFooter, ps.centerFooter, ps.rightFooter};
        for (int sec = 0; sec < 3; ++sec) {
            // A header's top is at the header margin from the paper's top; a footer's bottom is at
            // the footer margin from its bottom.
            drawHeaderLine(page, headerRuns(header[sec], ctx), sec, ps.headerMargin, true, paper, ps);
            drawHeaderLine(page, headerRuns(footer[sec], ctx), sec, paper.height() - ps.footerMargin, false, paper, ps);
        }
    }
    return added;
}

int printSheets(const QList<Worksheet *> &sheets, int from, int to, int copies, bool preview, bool collate)
{
    // Throws VbError 424 for an empty list or a first sheet without an application, and 1004 for
    // fewer than one copy or a `to` before `from`.
    if (sheets.isEmpty() || !sheets.front() || !sheets.front()->application())
        throw VbError(424, QStringLiteral("要求对象"));
    if (copies < 1 || (from > 0 && to > 0 && to < from))
        throw VbError(1004, QStringLiteral("PrintOut 方法的参数无效"));
    Application *app = sheets.front()->application();
    preview::Document doc;
    const int pages = layoutSheets(sheets, doc, from, to);
    // Nothing to print returns 0 without opening a preview or reaching the printer.
    if (pages == 0)
        return 0;
    const QString job = sheets.front()->workbook()->name();
    if (preview) {
        // In a preview the count is returned only when the user printed from it; closing it
        // returns 0.
        suggestSaving(doc, *sheets.front()->workbook());
        if (!app->printTarget()->preview(doc, job))
            return 0;
    } else {
        app->printTarget()->print(doc, job, copies, collate);
    }
    return pages;
}

// The printable height in unscaled points, as paginate computes it, at the page setup's zoom;
// fit-to-page counts as 100%, not the scale layoutSheets would choose.
double pageRoomHeight(const Worksheet &sheet)
{
    const PageSetupData &ps = sheet.pageSetupData();
    QSizeF paper = paperSizePoints(ps.paperSize);
    if (ps.orientation == xlLandscape)
        paper.transpose();
    const double scale = ps.zoom > 0 ? ps.zoom / 100.0 : 1.0;
    return (paper.height() - ps.topMargin - ps.bottomMargin) / scale;
}

void suggestSaving(preview::Document &doc, const Workbook &book)
{
    // The application's output folder, when set, wins over the workbook's own folder; the name
    // suggested is the workbook's name without its extension.
    const QString output = book.application() ? book.application()->outputFolder() : QString();
    doc.setSaveSuggestion(output.isEmpty() ? book.path() : output, QFileInfo(book.name()).completeBaseName());
}

bool PrintTarget::preview(const preview::Document &doc, const QString &jobName)
{
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("PrintPreviewForm"));
    dialog.setWindowTitle(QStringLiteral("打印预览 - %1").arg(jobName));
    dialog.resize(900, 760);
    auto *layout = new QVBoxLayout(&dialog);
    auto *view = new preview::PreviewWidget(&doc, &dialog);
    layout->addWidget(view);
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *printButton = buttons->addButton(QStringLiteral("打印(&P)..."), QDialogButtonBox::AcceptRole);
    printButton->setObjectName(QStringLiteral("printButton"));
    QPushButton *close = buttons->addButton(QStringLiteral("关闭(&C)"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("closeButton"));
    layout->addWidget(buttons);
    bool printed = false;
    // Prints one collated copy through this target and closes the dialog on success; a VbError
    // shows a message box and leaves the preview open.
    auto printNow = [&] {
        try {
            print(doc, jobName, 1, true);
            printed = true;
            dialog.accept();
        } catch (const VbError &e) {
            ui().messageBox(e.description(), QStringLiteral("打印"), MsgButtons::OK, MsgIcon::Exclamation);
        }
    };
    // The view's own print button sends the job where this preview's job goes.
    if (auto *own = view->findChild<QToolButton *>(QStringLiteral("printPages"))) {
        // The view's own print button loses its handlers and prints through printNow instead.
        QObject::disconnect(own, &QToolButton::clicked, nullptr, nullptr);
        QObject::connect(own, &QToolButton::clicked, &dialog, printNow);
    }
    QObject::connect(printButton, &QPushButton::clicked, &dialog, printNow);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    view->refresh(1);
    ui().execDialog(&dialog);
    return printed;
}

void SystemPrintTarget::print(const preview::Document &doc, const QString &jobName, int copies, bool collate)
{
    // An empty document prints nothing and throws nothing; with no default printer and none
    // available, VbError 1004 is thrown.
    if (doc.pages().count() == 0)
        return;
    if (QPrinterInfo::defaultPrinter().isNull() && QPrinterInfo::availablePrinters().isEmpty())
        throw VbError(1004, QStringLiteral("没有安装打印机，无法打印。请先在系统中添加打印机。"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    // Fewer than one copy is raised to one.
    printer.setCopyCount(std::max(1, copies));
    printer.setCollateCopies(collate);
    if (!preview::printDocument(doc, printer))
        throw VbError(1004, QStringLiteral("打印“%1”时出错：打印机没有接受该作业。").arg(jobName));
}

// Puts n before the last extension: "out.pdf" with 2 gives "out2.pdf", "a.b.pdf" gives "a.b2.pdf",
// and a name without an extension just ends with the number.
QString PdfPrintTarget::numbered(int n) const
{
    const QFileInfo fi(m_fileName);
    const QString suffix = fi.suffix();
    QString base = fi.fileName();
    if (!suffix.isEmpty())
        base.chop(suffix.size() + 1);
    return fi.dir().filePath(base + QString::number(n) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
}

// Empty for a number outside 1..jobs(); the first job keeps the unnumbered name until a second job
// has renamed it.
QString PdfPrintTarget::fileOfJob(int n) const
{
    if (n < 1 || n > jobs())
        return QString();
    return n == 1 && !m_firstNumbered ? m_fileName : numbered(n);
}

void PdfPrintTarget::print(const preview::Document &doc, const QString &jobName, int, bool)
{
    Q_UNUSED(jobName);
    const int job = jobs() + 1;
    // When a second job comes before any job was taken, the first job's file is renamed to number
    // 1, replacing any old file of that name, so every file of the run is numbered; once takeJobs
    // has handed out the first job, it keeps its name.
    if (job == 2 && m_taken == 0) {
        // Several jobs: the first one's file takes its number too.
        QFile::remove(numbered(1));
        if (!QFile::rename(m_fileName, numbered(1)))
            throw VbError(1004, QStringLiteral("无法把“%1”改名为“%2”。").arg(m_fileName, numbered(1)));
        m_firstNumbered = true;
    }
    const QString file = job == 1 ? m_fileName : numbered(job);
    QString error;
    // An error text beginning with the fixed prefix is passed on as it is; any other is wrapped in
    // a message naming the file.
    if (!preview::savePdf(doc, file, &error))
        throw VbError(1004, error.startsWith(QStringLiteral("无法")) ? error
                                                                  : QStringLiteral("无法写入打印文件“%1”：%2").arg(file, error));
    m_pages.append(doc.pages().count());
}

QList<PdfPrintTarget::Job> PdfPrintTarget::takeJobs()
{
    QList<Job> out;
    // Hands out only jobs after the last one taken, each with its number, file and page count;
    // m_taken then marks them, so each job is returned once.
    for (int n = m_taken + 1; n <= jobs(); ++n)
        out.append({n, fileOfJob(n), m_pages[n - 1]});
    m_taken = jobs();
    return out;
}

} // namespace fx::excel
