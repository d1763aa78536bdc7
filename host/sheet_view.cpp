/*
 * Shows a worksheet in a QTableView. SheetModel maps its zero-based rows and columns to the
 * sheet's one-based cells, giving texts, formulas, fills, fonts and alignments, and writes typed
 * text back. SheetView takes column widths, row heights, hidden rows and columns and merges from
 * the sheet in applyLayout. It keeps the selection in step both ways through applySelection and
 * storeSelection, and paints cells with CellDelegate. Freezing panes creates three overlay table
 * views that share the model and the selection model and copy the grid's sizes and scrolling.
 * panes() gives their regions to ShapeLayer and shapeAt. The flags m_applying, m_syncing and
 * m_layingOut stop the resulting signals from echoing back.
 */
#include "sheet_view.h"
#include "shape_layer.h"

#include "platform/excel/number_format.h"
#include "platform/excel/shape.h"
#include "platform/excel/workbook.h"

#include "common/vb.h"
#include "platform/preview/fonts.h"
#include "platform/ui/ui_services.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QMouseEvent>
#include <QWheelEvent>

namespace fx::shell {

using excel::BorderLine;
using excel::CellStyle;

// An RGB colour keeps its low 24 bits. Auto, and a palette index outside 1 to 56, give an invalid
// QColor, which each caller replaces with its own default: black for borders and text, no fill for
// backgrounds.
QColor screenColor(const excel::XlColor &color)
{
    if (color.kind == excel::XlColor::Rgb)
        return QColor::fromRgb(color.value & 0xFFFFFFu);
    if (color.kind == excel::XlColor::Auto)
        return QColor();
    const int index = color.colorIndex();
    if (index < 1 || index > 56)
        return QColor();
    return QColor::fromRgb(excel::paletteRgb(index));
}

namespace {

// The grid always reaches a little beyond the cells in use, as a spreadsheet does.
constexpr int kMinRows = 200;
constexpr int kMinColumns = 26;
constexpr int kMargin = 60;
// How many columns to the left an empty cell looks for a text that runs on over it.
constexpr int kRunOnReach = 30;

// Only numeric variant types count, so a text such as "12" is not a number here.
bool isNumber(const QVariant &v)
{
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Float;
}

// Draws one edge of a cell as the file's line style asks.
void drawEdge(QPainter *p, const excel::BorderSide &side, QPointF a, QPointF b)
{
    // No line draws nothing. A colour with no screen form falls back to black, and a cosmetic pen
    // keeps its width in pixels whatever the painter's transform.
    if (side.line == BorderLine::None)
        return;
    QColor c = screenColor(side.color);
    if (!c.isValid())
        c = Qt::black;
    QPen pen(c);
    pen.setCosmetic(true);
    // Medium styles are 2 pixels wide, Thick and Double 3, and all others 1. Double is therefore
    // drawn as a single solid 3-pixel line.
    switch (side.line) {
    case BorderLine::Medium: case BorderLine::MediumDashed: case BorderLine::MediumDashDot:
    case BorderLine::MediumDashDotDot: case BorderLine::SlantDashDot:
        pen.setWidth(2);
        break;
    case BorderLine::Thick: case BorderLine::Double:
        pen.setWidth(3);
        break;
    default:
        pen.setWidth(1);
    }
    switch (side.line) {
    case BorderLine::Dashed: case BorderLine::MediumDashed: pen.setStyle(Qt::DashLine); break;
    case BorderLine::Dotted: case BorderLine::Hair: pen.setStyle(Qt::DotLine); break;
    case BorderLine::DashDot: case BorderLine::MediumDashDot: case BorderLine::SlantDashDot: pen.setStyle(Qt::DashDotLine); break;
    case BorderLine::DashDotDot: case BorderLine::MediumDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
    }
    p->setPen(pen);
    p->drawLine(a, b);
}

// Paints a cell as a spreadsheet does: fill, text (a text too wide for its
// cell runs on over empty cells to its right), borders, the selection tint and
// the frame of the active cell.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(SheetView *view) : QStyledItemDelegate(view), m_view(view) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        SheetModel *m = m_view->sheetModel();
        const int row = index.row(), col = index.column();
        const QRect rect = option.rect;
        // This is zero in the main grid. In a frozen overlay it is how far the overlay's own rect
        // for this cell lies from the grid's, and cellText's grid rectangles are moved by it.
        m_offset = rect.topLeft() - m_view->visualRect(index).topLeft();
        p->save();
        // The fill goes first, so the text, tint and borders lie over it.
        const QVariant fill = index.data(Qt::BackgroundRole);
        if (fill.isValid())
            p->fillRect(rect, fill.value<QColor>());

        // A blank cell looks at most kRunOnReach columns each way and stops at the nearest
        // non-blank cell. A text further off would be cut by that cell. drawText then shows only
        // the part of that text that actually reaches this cell.
        if (!m->isBlank(row, col)) {
            drawText(p, index, rect);
        } else {
            // An empty cell shows the part of a text that runs on over it from
            // the left (left aligned or centred) or from the right (right aligned or centred).
            for (int c = col - 1; c >= 0 && col - c <= kRunOnReach; --c)
                if (!m->isBlank(row, c)) {
                    drawText(p, m->index(row, c), rect);
                    break;
                }
            for (int c = col + 1; c < m->columnCount() && c - col <= kRunOnReach; ++c)
                if (!m->isBlank(row, c)) {
                    drawText(p, m->index(row, c), rect);
                    break;
                }
        }

        const bool current = m_view->currentIndex() == index;
        // The current cell gets the frame instead of the tint.
        if ((option.state & QStyle::State_Selected) && !current)
            p->fillRect(rect, QColor(33, 115, 70, 45));

        // For a merged range, the left and top borders come from its first cell and the right and
        // bottom borders from its last cell, so the range is edged as one block. The rectangle is
        // shrunk by one pixel so the right and bottom edges fall inside the cell's own rect.
        const int rs = m_view->rowSpan(row, col), cs = m_view->columnSpan(row, col);
        const CellStyle &first = m->styleOf(row, col);
        const CellStyle &last = m->styleOf(row + rs - 1, col + cs - 1);
        const QRectF r = QRectF(rect).adjusted(0, 0, -1, -1);
        drawEdge(p, first.left, r.topLeft(), r.bottomLeft());
        drawEdge(p, first.top, r.topLeft(), r.topRight());
        drawEdge(p, last.right, r.topRight(), r.bottomRight());
        drawEdge(p, last.bottom, r.bottomLeft(), r.bottomRight());
        if (current) {
            QPen pen(QColor(33, 115, 70));
            pen.setWidth(2);
            p->setPen(pen);
            p->setBrush(Qt::NoBrush);
            // The rectangle is inset by one pixel so the 2-pixel pen stays inside the cell.
            p->drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
        }
        p->restore();
    }

private:
    // Draws the text of a cell, clipped to `clip` and to the part of the grid it may cover.
    void drawText(QPainter *p, const QModelIndex &index, const QRect &clip) const
    {
        SheetView::CellText t = m_view->cellText(index);
        // A frozen pane paints with this delegate too: its cells lie elsewhere than in the grid.
        if (m_offset != QPoint()) {
            t.area.translate(m_offset);
            t.visible.translate(m_offset);
        }
        // Nothing is drawn for an empty text or for a text whose visible cells miss this clip. An
        // example is a left neighbour whose text fits in its own cell.
        if (t.text.isEmpty() || !t.visible.intersects(clip))
            return;
        p->save();
        p->setClipRect(clip.intersected(t.visible));
        QFont font = index.data(Qt::FontRole).value<QFont>();
        // Texts get 2 pixels of margin at each side; numbers get 1, below.
        QRect box = t.area.adjusted(2, 0, -2, -1);
        if (t.number) {
            // The fitted form keeps a point free each side of the text; where
            // the screen's pixels leave less, the type is made a little
            // smaller rather than the number cut.
            box = t.area.adjusted(1, 0, -1, -1);
            const double wide = QFontMetricsF(font).horizontalAdvance(t.text);
            // Example: a 60-pixel number in a 50-pixel box at 11 points is drawn at about 9.17
            // points.
            if (wide > box.width() && box.width() > 0)
                font.setPointSizeF(font.pointSizeF() * box.width() / wide);
        }
        p->setFont(font);
        p->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        p->drawText(box, t.flags, t.text);
        p->restore();
    }

    SheetView *m_view;
    // The field is mutable because paint is const. paint sets it before any drawText call reads
    // it.
    mutable QPoint m_offset;
};

const char kGridStyle[] = "QTableView { gridline-color: #d4d4d4; background: white;"
                          " selection-background-color: transparent; selection-color: black; }"
                          "QHeaderView::section { background: #f0f0f0; color: #333; border: 0;"
                          " border-right: 1px solid #c6c6c6; border-bottom: 1px solid #c6c6c6; padding: 0 2px; }";

} // namespace

// An area grown until it holds every merged range it touches, as a spreadsheet selects.
static excel::Area withMerges(const excel::Worksheet *sheet, excel::Area a)
{
    // The area is grown again until a whole pass adds nothing, because growing over one merge can
    // make it touch another. Example: A1:A2 with merges A2:B2 and B1:C1 becomes A1:B2 and then
    // A1:C2.
    for (bool grown = true; grown;) {
        grown = false;
        for (const excel::Area &m : sheet->merges()) {
            const bool touches = m.top <= a.bottom && m.bottom >= a.top && m.left <= a.right && m.right >= a.left;
            // Merges that do not touch the area, or that lie wholly inside it, leave it as it is.
            if (!touches || (a.top <= m.top && a.bottom >= m.bottom && a.left <= m.left && a.right >= m.right))
                continue;
            a = excel::Area{std::min(a.top, m.top), std::min(a.left, m.left), std::max(a.bottom, m.bottom),
                            std::max(a.right, m.right)};
            grown = true;
        }
    }
    return a;
}

SheetModel::SheetModel(QObject *parent) : QAbstractTableModel(parent) {}

// No sheet or a chart sheet gives 0 by 0. Example: used cells ending at row 500 and column 10 give
// 560 rows and max(26, 15) = 26 columns. Selections further out widen the grid only up to the
// limits given in the loop.
void SheetModel::computeSize()
{
    m_rows = m_columns = 0;
    if (!m_sheet || m_sheet->isChartSheet())
        return;
    excel::Area used;
    const bool any = m_sheet->usedBounds(used);
    m_rows = std::max(kMinRows, any ? used.bottom + kMargin : 0);
    m_columns = std::max(kMinColumns, any ? used.right + 5 : 0);
    for (const excel::Area &a : m_sheet->selectionAreas()) {
        m_rows = std::max(m_rows, std::min(a.bottom, excel::kMaxRows / 64));
        m_columns = std::max(m_columns, std::min(a.right, 256));
    }
}

void SheetModel::setSheet(excel::Worksheet *sheet)
{
    beginResetModel();
    m_sheet = sheet;
    computeSize();
    endResetModel();
}

// When the size changes, the old counts are put back while beginResetModel runs, so the views are
// told of the reset while the model still has its old shape. The new counts are set before
// endResetModel. Otherwise every cell is reported changed.
void SheetModel::refresh()
{
    const int rows = m_rows, columns = m_columns;
    computeSize();
    if (rows != m_rows || columns != m_columns) {
        const int r = m_rows, c = m_columns;
        m_rows = rows;
        m_columns = columns;
        beginResetModel();
        m_rows = r;
        m_columns = c;
        endResetModel();
        return;
    }
    // An empty model reports no change, since index(-1, -1) would be invalid.
    if (m_rows && m_columns)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
}

int SheetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }
int SheetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columns; }

bool SheetModel::isBlank(int row, int column) const
{
    // Without a workbook, for example a sheet a macro has just deleted, every cell reads as blank.
    if (!m_sheet || !m_sheet->workbook())
        return true;
    const excel::Cell *cell = m_sheet->findCell(row + 1, column + 1);
    return !cell || cell->isEmpty();
}

std::optional<double> SheetModel::numberAt(int row, int column) const
{
    // A number is returned only for an existing cell whose value has one of the numeric types that
    // isNumber accepts.
    if (!m_sheet || !m_sheet->workbook() || !m_sheet->findCell(row + 1, column + 1))
        return std::nullopt;
    const QVariant v = m_sheet->cellValue(row + 1, column + 1);
    if (!isNumber(v))
        return std::nullopt;
    return v.toDouble();
}

const CellStyle &SheetModel::styleOf(int row, int column) const
{
    // A static default style is returned so the reference stays valid without a workbook.
    static const CellStyle none;
    if (!m_sheet || !m_sheet->workbook())
        return none;
    return m_sheet->workbook()->styles().at(m_sheet->styleAt(row + 1, column + 1));
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    if (!m_sheet || !m_sheet->workbook() || !index.isValid())
        return QVariant(); // nothing, or a sheet that a macro has just deleted
    const int row = index.row() + 1, col = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole: {
        if (!m_sheet->findCell(row, col))
            return QVariant();
        // A VbError from the cell's text shows the cell empty instead of leaving the paint.
        try {
            return m_sheet->cells(row, col).text();
        } catch (const VbError &) {
            return QVariant();
        }
    }
    case Qt::EditRole: {
        // A cell that does not exist opens the editor empty.
        if (!m_sheet->findCell(row, col))
            return QString();
        return m_sheet->cells(row, col).formula();
    }
    case Qt::BackgroundRole: {
        const CellStyle &s = styleOf(index.row(), index.column());
        // No pattern, or "none", gives no background, so the delegate leaves the cell unfilled.
        if (s.pattern.isEmpty() || s.pattern == QLatin1String("none"))
            return QVariant();
        const QColor c = screenColor(s.fillFg);
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor c = screenColor(styleOf(index.row(), index.column()).fontColor);
        return c.isValid() ? QVariant(c) : QVariant(QColor(Qt::black));
    }
    case Qt::FontRole: {
        const CellStyle &s = styleOf(index.row(), index.column());
        // The face names of the files are the other system's; the substitution
        // gives installed fonts that draw Chinese glyph forms.
        QFont f = preview::makeFont(s.fontName.isEmpty() ? QStringLiteral("宋体") : s.fontName, s.bold);
        // The point size is the style's, or 11 when unset, scaled by the zoom. Example: 11 points
        // at zoom 1.5 gives 16.5.
        f.setPointSizeF((s.fontSize > 0 ? s.fontSize : 11) * m_zoom);
        f.setBold(s.bold);
        f.setItalic(s.italic);
        f.setUnderline(s.underline != 0);
        f.setStrikeOut(s.strike);
        return f;
    }
    case Qt::TextAlignmentRole: {
        const CellStyle &s = styleOf(index.row(), index.column());
        int h = Qt::AlignLeft;
        if (s.hAlign == QLatin1String("center") || s.hAlign == QLatin1String("centerContinuous"))
            h = Qt::AlignHCenter;
        else if (s.hAlign == QLatin1String("right"))
            h = Qt::AlignRight;
        else if (s.hAlign == QLatin1String("justify") || s.hAlign == QLatin1String("distributed"))
            h = Qt::AlignJustify;
        else if (s.hAlign.isEmpty() || s.hAlign == QLatin1String("general")) {
            // General alignment: numbers to the right, texts to the left, truth values and errors centred.
            const QVariant v = m_sheet->findCell(row, col) ? m_sheet->cellValue(row, col) : QVariant();
            if (isNumber(v))
                h = Qt::AlignRight;
            else if (v.typeId() == QMetaType::Bool || excel::isError(v))
                h = Qt::AlignHCenter;
        }
        // Vertical alignment is bottom unless the style asks for top or a centred form.
        int v = Qt::AlignBottom;
        if (s.vAlign == QLatin1String("top"))
            v = Qt::AlignTop;
        else if (s.vAlign == QLatin1String("center") || s.vAlign == QLatin1String("justify")
                 || s.vAlign == QLatin1String("distributed"))
            v = Qt::AlignVCenter;
        return h | v;
    }
    default:
        return QVariant();
    }
}

bool SheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Edits are refused with no sheet, an invalid index, a role other than editing, or a read-only
    // model.
    if (!m_sheet || !index.isValid() || role != Qt::EditRole || m_readOnly)
        return false;
    const QString typed = value.toString();
    // When m_typer is set, it receives the one-based row and column and the raw text in place of
    // the write below.
    if (m_typer) {
        m_typer(index.row() + 1, index.column() + 1, typed);
        refresh();
        emit cellEdited();
        return true;
    }
    guardHandler([&] {
        // A typed text is converted as the spreadsheet converts it ("001" -> 1, "=..." a formula).
        excel::Range cell = m_sheet->cells(index.row() + 1, index.column() + 1);
        // An empty entry clears the contents but keeps the cell's format.
        if (typed.isEmpty())
            cell.clearContents();
        else
            cell.setValue(typed);
    });
    // The whole model is refreshed, not just this cell, so the grid's size and every other cell
    // follow the edit.
    refresh();
    emit cellEdited();
    return true;
}

Qt::ItemFlags SheetModel::flags(const QModelIndex &index) const
{
    // A read-only model gives no editable flag, so no edit trigger opens an editor.
    if (m_readOnly)
        return QAbstractTableModel::flags(index);
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Columns are headed by letters from columnLetters and rows by one-based numbers.
    return orientation == Qt::Horizontal ? excel::columnLetters(section + 1) : QString::number(section + 1);
}

SheetView::CellText SheetView::cellText(const QModelIndex &index) const
{
    // area is where the text is laid out, and visible is the cells it may paint over. Both start
    // as the cell's own rect.
    CellText t;
    t.text = index.data(Qt::DisplayRole).toString();
    const int row = index.row(), col = index.column();
    const QRect own = visualRect(index);
    t.area = t.visible = own;
    if (t.text.isEmpty())
        return t;
    const QFontMetrics fm(index.data(Qt::FontRole).value<QFont>());
    const int align = index.data(Qt::TextAlignmentRole).toInt();
    const CellStyle &style = m_model->styleOf(row, col);
    t.flags = align | (style.wrapText ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine));
    // A wrapped cell never takes the number path. A number is laid out over every column it spans,
    // from col+1 to col+span, and never runs on.
    if (const std::optional<double> number = style.wrapText ? std::nullopt : m_model->numberAt(row, col)) {
        // A number is never cut: it shows in the form that fits its cell, or
        // as "#", by the rule the printed page follows (cellNumberText).
        if (excel::Worksheet *sheet = m_model->sheet())
            t.text = excel::cellNumberText(sheet, col + 1, col + columnSpan(row, col), *number, style);
        t.number = true;
        return t;
    }
    // A text needs its width plus 5 pixels. Wrapped text, and text that fits, stays in its own
    // cell.
    const int needed = fm.horizontalAdvance(t.text) + 5;
    if (style.wrapText || needed <= own.width())
        return t;

    // Merged cells do not run on.
    if (columnSpan(row, col) != 1)
        return t;
    auto blank = [&](int c) { return c >= 0 && c < m_model->columnCount() && m_model->isBlank(row, c); };
    const bool left = align & (Qt::AlignLeft | Qt::AlignJustify);
    const bool right = align & Qt::AlignRight;
    QRect reach = own;
    // Left and justified text grows to the right over blank columns until it is wide enough.
    // Hidden columns are passed over without adding width. Right-aligned text grows to the left
    // the same way. Example: needed 150 in 64-pixel columns grows 64, 128, 192 and stops.
    if (left) {
        for (int c = col + 1; reach.width() < needed && blank(c); ++c)
            if (!isColumnHidden(c))
                reach.setRight(reach.right() + columnWidth(c));
        t.area = reach;
    } else if (right) {
        for (int c = col - 1; reach.width() < needed && blank(c); --c)
            if (!isColumnHidden(c))
                reach.setLeft(reach.left() - columnWidth(c));
        t.area = reach;
    } else {
        // Centred: the text stays centred on its cell and covers empty cells on both sides.
        const int half = (needed - own.width() + 1) / 2;
        t.area = own.adjusted(-half, 0, half, 0);
        for (int c = col - 1; reach.left() > t.area.left() && blank(c); --c)
            if (!isColumnHidden(c))
                reach.setLeft(reach.left() - columnWidth(c));
        for (int c = col + 1; reach.right() < t.area.right() && blank(c); ++c)
            if (!isColumnHidden(c))
                reach.setRight(reach.right() + columnWidth(c));
    }
    t.visible = reach;
    return t;
}

SheetView::SheetView(QWidget *parent) : QTableView(parent), m_model(new SheetModel(this))
{
    setModel(m_model);
    setItemDelegate(new CellDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setWordWrap(false);
    // The selection is tinted by the cell painter; the style's own highlight stays out.
    setStyleSheet(QString::fromLatin1(kGridStyle));
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setMinimumSectionSize(2);
    verticalHeader()->setMinimumSectionSize(2);
    horizontalHeader()->setHighlightSections(true);
    m_shapeLayer = new ShapeLayer(this); // the sheet's pictures and shapes over the cells
    // A selection change repaints the whole viewport. It is written back to the sheet unless the
    // view is applying the sheet's own selection.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        viewport()->update(); // texts that run on over their neighbours are painted whole again
        if (!m_applying)
            storeSelection();
    });
    // A new column width is copied to the overlays while m_syncing is set, so their handlers do
    // not resize the grid again. Widths set by applyLayout are not reported as user resizes.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        m_syncing = true;
        for (QTableView *o : {m_top, m_left, m_corner})
            if (o)
                o->setColumnWidth(column, size);
        m_syncing = false;
        placeOverlays();
        if (!m_layingOut)
            emit columnResized(column, size);
    });
    verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Row heights follow the same rule as column widths.
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int row, int, int size) {
        m_syncing = true;
        for (QTableView *o : {m_top, m_left, m_corner})
            if (o)
                o->setRowHeight(row, size);
        m_syncing = false;
        placeOverlays();
        if (!m_layingOut)
            emit rowResized(row, size);
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        viewport()->update();
        if (!m_applying)
            storeSelection();
    });
}

void SheetView::showSheet(excel::Worksheet *sheet)
{
    // The model reset clears the view's selection; m_applying keeps that from replacing the
    // sheet's stored selection. The layout comes before the selection, because selection areas are
    // built on the model's size and the spans.
    m_applying = true;
    m_model->setSheet(sheet);
    m_applying = false;
    applyLayout();
    applySelection();
}

void SheetView::refresh()
{
    m_applying = true;
    m_model->refresh();
    m_applying = false;
    applyLayout();
    applySelection();
    viewport()->update();
}

double SheetView::pixelsPerCharacter() const
{
    // Column widths are counted in characters of the default font's digits.
    excel::Worksheet *sheet = m_model->sheet();
    // The width is that of the digit 0 in the default font at the first style's size, or 12 points
    // when unset, times the zoom.
    QFont base = preview::makeFont(QStringLiteral("宋体"), false);
    base.setPointSizeF(sheet && sheet->workbook() && sheet->workbook()->styles().at(0).fontSize > 0
                           ? sheet->workbook()->styles().at(0).fontSize : 12);
    return QFontMetricsF(base).horizontalAdvance(QLatin1Char('0')) * m_model->zoom();
}

// Example: 96 logical dpi at zoom 1 gives about 1.333 pixels per point.
double SheetView::pixelsPerPoint() const { return logicalDpiY() / 72.0 * m_model->zoom(); }

void SheetView::applyLayout()
{
    excel::Worksheet *sheet = m_model->sheet();
    // Old spans are cleared before the sheet check, so a null sheet leaves none behind.
    clearSpans();
    if (!sheet)
        return;
    m_layingOut = true;
    // This guard resets m_layingOut however the function ends.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_layingOut};
    // Column widths are counted in characters of the default font's digits, row heights in points.
    const double digit = pixelsPerCharacter();
    const double pxPerPoint = pixelsPerPoint();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int col = c + 1;
        auto it = sheet->columnMap().find(col);
        const bool hidden = it != sheet->columnMap().end() && it->second.hidden;
        setColumnHidden(c, hidden);
        // Example: 8.43 characters with a 7-pixel digit at zoom 1 gives int(59.01 + 5 + 0.5) = 64
        // pixels, never below 2.
        setColumnWidth(c, std::max(2, int(sheet->columnWidthAt(col) * digit + 5 * m_model->zoom() + 0.5)));
    }
    // Example: 15 points at 1.333 pixels per point gives int(20 + 0.5) = 20 pixels.
    const int standard = std::max(2, int(sheet->standardHeight() * pxPerPoint + 0.5));
    verticalHeader()->setDefaultSectionSize(standard);
    // Rows keep no size of their own in the view: those without one take the sheet's default again.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        auto it = sheet->rowMap().find(r + 1);
        const bool has = it != sheet->rowMap().end();
        setRowHidden(r, has && it->second.hidden);
        const int height = has && it->second.height >= 0 ? std::max(2, int(it->second.height * pxPerPoint + 0.5)) : standard;
        // Only rows whose height differs are set, so unchanged rows raise no resize signal.
        if (rowHeight(r) != height)
            setRowHeight(r, height);
    }
    // Only merges of more than one cell become spans.
    for (const excel::Area &a : sheet->merges())
        if (a.rows() > 1 || a.columns() > 1)
            setSpan(a.top - 1, a.left - 1, a.rows(), a.columns());
    syncOverlays();
}

void SheetView::applySelection()
{
    excel::Worksheet *sheet = m_model->sheet();
    if (!sheet)
        return;
    m_applying = true;
    QItemSelection sel;
    for (const excel::Area &a : sheet->selectionAreas()) {
        // Areas are cut to the model's size, so a whole-column selection ends at its last row. An
        // area that starts beyond the model is dropped.
        const int bottom = std::min(a.bottom, m_model->rowCount()) - 1;
        const int right = std::min(a.right, m_model->columnCount()) - 1;
        if (bottom >= a.top - 1 && right >= a.left - 1)
            sel.select(m_model->index(a.top - 1, a.left - 1), m_model->index(bottom, right));
    }
    const QModelIndex current = m_model->index(sheet->activeRow() - 1, sheet->activeColumn() - 1);
    // The current cell is set without changing the selection, and then the selection replaces
    // whatever was selected before.
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    m_applying = false;
}

void SheetView::storeSelection()
{
    excel::Worksheet *sheet = m_model->sheet();
    if (!sheet)
        return;
    QList<excel::Area> areas;
    for (const QItemSelectionRange &r : selectionModel()->selection()) {
        excel::Area a{r.top() + 1, r.left() + 1, r.bottom() + 1, r.right() + 1};
        // A header click selects whole columns or rows, as far as the sheet goes.
        if (a.top == 1 && a.bottom == m_model->rowCount())
            a.bottom = excel::kMaxRows;
        if (a.left == 1 && a.right == m_model->columnCount())
            a.right = excel::kMaxColumns;
        areas << withMerges(sheet, a);
    }
    QModelIndex current = currentIndex();
    // With no current cell, the first cell is used. With no ranges, the selection is that single
    // cell.
    if (!current.isValid())
        current = m_model->index(0, 0);
    if (areas.isEmpty())
        areas << excel::Area{current.row() + 1, current.column() + 1, current.row() + 1, current.column() + 1};
    sheet->setSelection(areas, current.row() + 1, current.column() + 1);
    emit selectionStored();
}

void SheetView::moveDown()
{
    const QModelIndex cur = currentIndex();
    if (!cur.isValid())
        return;
    // The step skips the rest of a merged range. A rowSpan below 1 still moves one row, and the
    // last row moves nowhere.
    const int next = cur.row() + std::max(1, rowSpan(cur.row(), cur.column()));
    if (next < m_model->rowCount())
        setCurrentIndex(m_model->index(next, cur.column()));
}

void SheetView::keyPressEvent(QKeyEvent *event)
{
    // These keys are taken over only when no editor is open and a sheet is shown. A read-only view
    // ignores Delete, and m_clearer, when set, handles Delete in place of the code here.
    if (state() != QAbstractItemView::EditingState && m_model->sheet()) {
        if (event->key() == Qt::Key_Delete && m_model->readOnly())
            return;
        if (event->key() == Qt::Key_Delete && m_clearer) {
            m_clearer();
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            // Delete empties the selected cells and keeps their formats.
            guardHandler([&] { excel::Range(m_model->sheet(), m_model->sheet()->selectionAreas()).clearContents(); });
            refresh();
            emit m_model->cellEdited();
            return;
        }
        // Enter moves to the cell below instead of opening an editor.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            moveDown();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

bool SheetView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (!QTableView::edit(index, trigger, event))
        return false;
    // The editor's text is watched so that a formula's references can be shown.
    if (auto *line = qobject_cast<QLineEdit *>(indexWidget(index) ? indexWidget(index) : focusWidget())) {
        connect(line, &QLineEdit::textChanged, this, &SheetView::editorTextChanged, Qt::UniqueConnection);
        emit editorTextChanged(line->text());
    }
    return true;
}

void SheetView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // An empty text is sent first, which tells listeners that editing has ended.
    emit editorTextChanged(QString());
    QTableView::closeEditor(editor, hint);
    // Enter after typing goes on to the cell below, as in a spreadsheet.
    if (hint == QAbstractItemDelegate::SubmitModelCache)
        moveDown();
}

void SheetView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Each 120 units of angle delta is one step. Example: 240 gives 2, and 60 gives 0, which
        // emits nothing. Ctrl+wheel never scrolls.
        const int steps = event->angleDelta().y() / 120;
        if (steps)
            emit zoomStep(steps);
        event->accept();
        return;
    }
    QTableView::wheelEvent(event);
}

QPointF SheetView::sheetToViewport(double x, double y) const
{
    // cellAtPoint finds the cell holding the point in sheet points and that cell's top left. The
    // offset inside the cell is then scaled by the cell's pixel size over its point size. Example:
    // a cell 48 points wide shown 64 pixels wide, with the point 12 points in, lands 16 pixels
    // past the column's left edge.
    excel::Worksheet *sheet = m_model->sheet();
    double cellLeft = 0, cellTop = 0;
    const excel::Range cell = excel::cellAtPoint(sheet, x, y, &cellLeft, &cellTop);
    const int c = cell.column() - 1, r = cell.row() - 1;
    const double width = cell.width(), height = cell.height();
    return {columnViewportPosition(c) + (width > 0 ? (x - cellLeft) * columnWidth(c) / width : 0),
            rowViewportPosition(r) + (height > 0 ? (y - cellTop) * rowHeight(r) / height : 0)};
}

QPointF SheetView::sheetToGrid(double x, double y) const
{
    // Adding the scroll offsets gives a position that does not change as the grid scrolls.
    return sheetToViewport(x, y) + QPointF(horizontalOffset(), verticalOffset());
}

QList<SheetView::Pane> SheetView::panes() const
{
    const QRect port(QPoint(0, 0), viewport()->size());
    const QPoint scrolled(-horizontalOffset(), -verticalOffset());
    int height = 0, width = 0;
    for (int r = 0; r < m_frozenRows && r < m_model->rowCount(); ++r)
        height += isRowHidden(r) ? 0 : rowHeight(r);
    for (int c = 0; c < m_frozenColumns && c < m_model->columnCount(); ++c)
        width += isColumnHidden(c) ? 0 : columnWidth(c);
    // Without overlays, or when no frozen row or column has height or width, there is one pane:
    // the whole viewport at the grid's scrolling.
    if (!m_top || (!height && !width))
        return {{port, scrolled}};
    // The frozen rows keep their places downwards, the frozen columns across;
    // the rest of the sheet scrolls under neither.
    QList<Pane> panes;
    // The scrolling pane comes first and the corner last. Example: two frozen 20-pixel rows in an
    // 800x600 viewport give a main pane at (0,40) of 800x560 and a top pane at (0,0) of 800x40.
    panes.append({QRect(width, height, std::max(0, port.width() - width), std::max(0, port.height() - height)), scrolled});
    if (height)
        panes.append({QRect(width, 0, std::max(0, port.width() - width), height), QPoint(scrolled.x(), 0)});
    if (width)
        panes.append({QRect(0, height, width, std::max(0, port.height() - height)), QPoint(0, scrolled.y())});
    if (height && width)
        panes.append({QRect(0, 0, width, height), QPoint(0, 0)});
    return panes;
}

excel::Shape *SheetView::shapeAt(const QPoint &point) const
{
    excel::Worksheet *sheet = m_model->sheet();
    if (!sheet || !sheet->workbook())
        return nullptr;
    // A shape is hit where it is drawn: in the pane under the point, at that pane's scrolling.
    QPoint shift;
    // The panes do not overlap, so at most one contains the point. A point in none keeps a zero
    // shift.
    for (const Pane &pane : panes())
        if (pane.area.contains(point))
            shift = pane.shift;
    const QList<excel::Shape *> &shapes = sheet->shapeList();
    // Shapes are tried from the end of the list, so the shape drawn last, on top, wins. Each box
    // is grown by 2 pixels to make thin shapes easy to hit.
    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
        const excel::Shape *s = *it;
        const QRectF r(sheetToGrid(s->left(), s->top()), sheetToGrid(s->left() + s->width(), s->top() + s->height()));
        if (r.normalized().translated(shift).adjusted(-2, -2, 2, 2).contains(point))
            return *it;
    }
    return nullptr;
}

bool SheetView::pressShape(const QMouseEvent *event, const QPoint &at)
{
    excel::Worksheet *sheet = m_model->sheet();
    // A left press on a shape selects it only when editing is allowed and no editor is open, and
    // the press is then consumed.
    if (sheet && event->button() == Qt::LeftButton && !m_model->readOnly() && state() != EditingState) {
        // A click on a picture or shape selects it (for copy, cut and Delete).
        if (excel::Shape *shape = shapeAt(at)) {
            guardHandler([&] { shape->select(); });
            viewport()->update();
            emit selectionStored();
            return true;
        }
    }
    // Any other press clears a selected shape and goes on to the table.
    if (sheet && sheet->selectedShape()) {
        sheet->setSelectedShape(nullptr);
        viewport()->update();
    }
    return false;
}

void SheetView::mousePressEvent(QMouseEvent *event)
{
    if (!pressShape(event, event->position().toPoint()))
        QTableView::mousePressEvent(event);
}

bool SheetView::eventFilter(QObject *watched, QEvent *event)
{
    // A click in a frozen pane may fall on a picture drawn over its cells.
    if (event->type() == QEvent::MouseButtonPress)
        for (QTableView *o : {m_top, m_left, m_corner})
            if (o && watched == o->viewport()) {
                auto *mouse = static_cast<QMouseEvent *>(event);
                // The press is mapped into the grid viewport's coordinates, where panes() and
                // shapeAt work.
                const QPoint at = viewport()->mapFrom(this, o->viewport()->mapTo(this, mouse->position().toPoint()));
                if (pressShape(mouse, at))
                    return true;
            }
    return QTableView::eventFilter(watched, event);
}

void SheetView::setOutlines(const QList<Outline> &outlines)
{
    m_outlines = outlines;
    viewport()->update();
}

void SheetView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (m_outlines.isEmpty())
        return;
    // The references of the formula being edited, each framed in its colour.
    QPainter p(viewport());
    for (const Outline &o : m_outlines) {
        // The area is clamped as in applySelection. Its frame is the union of its first and last
        // cells' rects, filled with the colour at alpha 30.
        const int bottom = std::min(o.area.bottom, m_model->rowCount()) - 1;
        const int right = std::min(o.area.right, m_model->columnCount()) - 1;
        if (bottom < o.area.top - 1 || right < o.area.left - 1)
            continue;
        const QRect r = visualRect(m_model->index(o.area.top - 1, o.area.left - 1))
                            .united(visualRect(m_model->index(bottom, right)));
        QColor fill = o.color;
        fill.setAlpha(30);
        p.fillRect(r, fill);
        QPen pen(o.color);
        pen.setWidth(2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(1, 1, -1, -1));
    }
}

QTableView *SheetView::makeOverlay(bool rowNumbers, bool columnLetters)
{
    // Each overlay shares the grid's model and selection model, so selection and current cell are
    // the same in every pane. Its delegate is built on the grid, which is where m_offset is
    // measured from.
    auto *v = new QTableView(this);
    v->setModel(m_model);
    v->setSelectionModel(selectionModel());
    v->setItemDelegate(new CellDelegate(this));
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(editTriggers());
    v->setWordWrap(false);
    // Without focus, keys always go to the grid.
    v->setFocusPolicy(Qt::NoFocus);
    // It shows the cells where they are frozen: it never scrolls to the current cell.
    v->setAutoScroll(false);
    v->horizontalHeader()->setVisible(columnLetters);
    v->verticalHeader()->setVisible(rowNumbers);
    v->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    v->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    v->horizontalHeader()->setMinimumSectionSize(2);
    v->verticalHeader()->setMinimumSectionSize(2);
    v->horizontalHeader()->setHighlightSections(true);
    v->setCornerButtonEnabled(false);
    v->viewport()->installEventFilter(this); // clicks on the pictures over its cells
    // A border dragged in a frozen pane's header sizes the grid's column or row.
    connect(v->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        // A border dragged in an overlay's header resizes the grid, which then copies the size to
        // every overlay. m_syncing stops the grid's own copies from coming back here.
        if (!m_syncing && columnWidth(c) != size)
            setColumnWidth(c, size);
    });
    connect(v->verticalHeader(), &QHeaderView::sectionResized, this, [this](int r, int, int size) {
        if (!m_syncing && rowHeight(r) != size)
            setRowHeight(r, size);
    });
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setFrameShape(QFrame::NoFrame);
    v->setStyleSheet(QString::fromLatin1(kGridStyle) + QStringLiteral("QTableView { border-bottom: 1px solid #707070; }"));
    return v;
}

void SheetView::setFrozen(int rows, int columns)
{
    // Negative counts become 0, and an unchanged freeze does nothing.
    rows = std::max(0, rows);
    columns = std::max(0, columns);
    if (rows == m_frozenRows && columns == m_frozenColumns)
        return;
    m_frozenRows = rows;
    m_frozenColumns = columns;
    // The overlays are made on the first freeze and are kept afterwards, hidden by placeOverlays
    // when nothing is frozen.
    if ((rows || columns) && !m_top) {
        m_top = makeOverlay(true, false);
        m_left = makeOverlay(false, true);
        m_corner = makeOverlay(true, true);
        // The top pane follows the grid's horizontal scrolling and the left pane its vertical
        // scrolling.
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_top->horizontalScrollBar(), &QScrollBar::setValue);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, m_left->verticalScrollBar(), &QScrollBar::setValue);
        // The frozen direction of each pane stays at the sheet's start.
        for (QScrollBar *bar : {m_top->verticalScrollBar(), m_left->horizontalScrollBar(), m_corner->verticalScrollBar(),
                                m_corner->horizontalScrollBar()})
            connect(bar, &QScrollBar::valueChanged, bar, [bar](int value) {
                // A pinned scroll bar moved away from 0 is set straight back.
                if (value != 0)
                    bar->setValue(0);
            });
    }
    // Scrolled by pixels, the rows below the frozen ones start right under them whatever their heights.
    const auto mode = rows || columns ? QAbstractItemView::ScrollPerPixel : QAbstractItemView::ScrollPerItem;
    setVerticalScrollMode(mode);
    setHorizontalScrollMode(mode);
    for (QTableView *o : {m_top, m_left, m_corner})
        if (o) {
            o->setVerticalScrollMode(mode);
            o->setHorizontalScrollMode(mode);
        }
    syncOverlays();
    // The grid starts again at the top left: the frozen cells are in their places.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void SheetView::syncOverlays()
{
    if (!m_top)
        return;
    m_syncing = true;
    // This guard resets m_syncing however the function ends.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_syncing};
    for (QTableView *o : {m_top, m_left, m_corner}) {
        // Each overlay copies the grid's hidden columns and rows, widths, heights and spans.
        o->clearSpans();
        for (int c = 0; c < m_model->columnCount(); ++c) {
            o->setColumnHidden(c, isColumnHidden(c));
            o->setColumnWidth(c, columnWidth(c));
        }
        o->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        for (int r = 0; r < m_model->rowCount(); ++r) {
            o->setRowHidden(r, isRowHidden(r));
            if (o->rowHeight(r) != rowHeight(r))
                o->setRowHeight(r, rowHeight(r));
        }
        if (excel::Worksheet *sheet = m_model->sheet())
            for (const excel::Area &a : sheet->merges())
                if (a.rows() > 1 || a.columns() > 1)
                    o->setSpan(a.top - 1, a.left - 1, a.rows(), a.columns());
    }
    // The overlays take the grid's current scroll positions in the directions they follow.
    m_top->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_left->verticalScrollBar()->setValue(verticalScrollBar()->value());
    placeOverlays();
}

void SheetView::placeOverlays()
{
    if (!m_top)
        return;
    int height = 0, width = 0;
    for (int r = 0; r < m_frozenRows && r < m_model->rowCount(); ++r)
        height += isRowHidden(r) ? 0 : rowHeight(r);
    for (int c = 0; c < m_frozenColumns && c < m_model->columnCount(); ++c)
        width += isColumnHidden(c) ? 0 : columnWidth(c);
    // The panes cover the headers too, so that the frozen rows and columns keep their numbers and letters.
    const QRect port = viewport()->geometry();
    const int rowHeader = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
    const int columnHeader = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
    for (QTableView *o : {m_top, m_corner})
        o->verticalHeader()->setFixedWidth(rowHeader);
    for (QTableView *o : {m_left, m_corner})
        o->horizontalHeader()->setFixedHeight(columnHeader);
    // Example: a 40-pixel row header, the viewport at (40,25) of 800x600 and 40 pixels of frozen
    // rows put the top pane at (0,25) with size 840x40.
    m_top->setGeometry(port.x() - rowHeader, port.y(), port.width() + rowHeader, height);
    m_left->setGeometry(port.x(), port.y() - columnHeader, width, port.height() + columnHeader);
    m_corner->setGeometry(port.x() - rowHeader, port.y() - columnHeader, width + rowHeader, height + columnHeader);
    // A pane with no frozen height or width is hidden.
    m_top->setVisible(height > 0);
    m_left->setVisible(width > 0);
    m_corner->setVisible(height > 0 && width > 0);
    for (QTableView *o : {m_top, m_left, m_corner})
        o->raise();
    // The pictures lie over the frozen cells too (drawn in each pane as it scrolls).
    if (m_shapeLayer)
        m_shapeLayer->raise();
}

void SheetView::updateGeometries()
{
    // After the base class places the headers and viewport, the overlays are placed to match them.
    QTableView::updateGeometries();
    placeOverlays();
}

void SheetView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid() || (!m_frozenRows && !m_frozenColumns) || !m_top) {
        QTableView::scrollTo(index, hint);
        return;
    }
    // A frozen cell is always in sight: the grid does not scroll in its direction.
    const bool frozenRow = index.row() < m_frozenRows, frozenColumn = index.column() < m_frozenColumns;
    // A cell in both frozen directions is always in sight, so nothing scrolls.
    if (frozenRow && frozenColumn)
        return;
    if (frozenRow || frozenColumn) {
        // For a frozen row, the target row becomes the first row shown below the top pane, and
        // never a frozen one, so only the horizontal scroll moves. A frozen column is handled the
        // same way across.
        const int row = frozenRow ? std::max(m_frozenRows, rowAt(m_top->isVisible() ? m_top->height() + 1 : 0)) : index.row();
        const int column = frozenColumn ? std::max(m_frozenColumns, columnAt(m_left->isVisible() ? m_left->width() + 1 : 0)) : index.column();
        QTableView::scrollTo(m_model->index(row, column), hint);
        return;
    }
    QTableView::scrollTo(index, hint);
    // A cell beyond the frozen panes that lies under them is brought out below or right of them.
    if (m_top->isVisible() && visualRect(index).top() < m_top->height())
        verticalScrollBar()->setValue(std::max(0, rowViewportPosition(index.row()) + verticalOffset() - m_top->height()));
    if (m_left->isVisible() && visualRect(index).left() < m_left->width())
        horizontalScrollBar()->setValue(std::max(0, columnViewportPosition(index.column()) + horizontalOffset() - m_left->width()));
}

} // namespace fx::shell
