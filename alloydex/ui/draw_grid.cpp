/*
 * Backs DrawGrid with a table model and an item delegate that both forward to the owner's
 * callbacks, shifting rows by one so grid row r is view row r - 1. The model stores only the
 * column and row counts; texts come from cellText and headerText on each request, and the delegate
 * paints through drawCell and edits through getEditText and setEditText. Resizing resets the
 * model, so setColCount and setRowCount save the current cell and put it back clamped into the new
 * shape. Moves of the current cell reach selectCell in grid coordinates.
 */
#include "alloydex/ui/draw_grid.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>

namespace alloydex {

// Keeps no cell data; every request is answered from the owning grid's callbacks when it is made.
class DrawGridModel : public QAbstractTableModel {
public:
    explicit DrawGridModel(DrawGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    // rows counts the header row, so the view shows rows - 1 rows: rows 5 gives view rows 0..3 for
    // grid rows 1..4, and rows 1 gives an empty view.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : qMax(0, rows - 1); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : cols; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Without a cellText callback a cell reports no text; the + 1 turns view row 0 into grid
        // row 1.
        if (role == Qt::DisplayRole && m_grid->cellText)
            return m_grid->cellText(index.column(), index.row() + 1);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Only the horizontal header has text, since the vertical header is hidden.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && m_grid->headerText)
            return m_grid->headerText(section);
        if (o == Qt::Horizontal && role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Cells are editable only while setCellEditing has turned editing on, so edit() refuses
        // them otherwise.
        if (m_grid->cellEditing() && index.isValid())
            f |= Qt::ItemIsEditable;
        return f;
    }
    void reshape(int c, int r)
    {
        // The reset clears the view's current cell, which is why the callers restore it
        // afterwards.
        beginResetModel();
        cols = qMax(0, c);
        // rows never drops below 1, so the header row is always counted; cols never goes negative.
        rows = qMax(1, r);
        endResetModel();
    }

    int cols = 0;
    int rows = 1;

private:
    DrawGrid *m_grid;
};

class DrawGridDelegate : public QStyledItemDelegate {
public:
    explicit DrawGridDelegate(DrawGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Without drawCell the default painting shows the model's display text.
        if (!m_grid->drawCell) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        GridCellState st;
        // Selected means the current cell, not the view's selection, so one cell at most is drawn
        // selected; focused also needs keyboard focus on the grid.
        st.selected = index == m_grid->currentIndex();
        st.focused = st.selected && m_grid->hasFocus();
        // Saving and restoring keeps the owner's pen, brush or clip changes from reaching the next
        // cell.
        painter->save();
        m_grid->drawCell(*painter, option.rect, index.column(), index.row() + 1, st);
        painter->restore();
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("InplaceEdit"));
        e->setFrame(false);
        const int c = index.column(), r = index.row() + 1;
        // Each user keystroke goes at once to setEditText with the grid coordinates captured when
        // the editor was made; textEdited does not fire for the setText in setEditorData.
        connect(e, &QLineEdit::textEdited, m_grid, [this, c, r](const QString &t) {
            if (m_grid->setEditText)
                m_grid->setEditText(c, r, t);
        });
        // A guarded pointer, so closeCellEditor and cellEditor see null once the editor is
        // deleted.
        m_editor = e;
        return e;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *e = qobject_cast<QLineEdit *>(editor); e && m_grid->getEditText)
            e->setText(m_grid->getEditText(index.column(), index.row() + 1));
    }
    // The grid's values change as the editor's text changes; nothing to do
    // when the editor closes.
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

    mutable QPointer<QLineEdit> m_editor;

private:
    DrawGrid *m_grid;
};

DrawGrid::DrawGrid(QWidget *parent) : QTableView(parent)
{
    m_model = new DrawGridModel(this);
    m_delegate = new DrawGridDelegate(this);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->hide();
    // The vertical header is hidden; only its section size sets the row height.
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setMinimumSectionSize(16);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(10);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Editing starts off; setCellEditing switches the triggers on.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
}

int DrawGrid::colCount() const { return m_model->cols; }
int DrawGrid::rowCount() const { return m_model->rows; }

void DrawGrid::setColCount(int n)
{
    if (n == m_model->cols)
        return;
    // The position is read before the reset clears it and put back through setCol and setRow,
    // which clamp it: cell (3, 4) with cols cut to 2 becomes (1, 1) after setCol, then (1, 4)
    // after setRow.
    const int c = col(), r = row();
    m_model->reshape(n, m_model->rows);
    setCol(c);
    setRow(r);
}

void DrawGrid::setRowCount(int n)
{
    // At least the header row always remains.
    n = qMax(1, n);
    if (n == m_model->rows)
        return;
    const int c = col(), r = row();
    m_model->reshape(m_model->cols, n);
    setCol(c);
    setRow(r);
}

int DrawGrid::col() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : 0;
}

int DrawGrid::row() const
{
    const QModelIndex i = currentIndex();
    if (i.isValid())
        return i.row() + 1;
    // With no current cell, row 1 is reported while data rows exist, else 0 for the header alone.
    return m_model->rows > 1 ? 1 : 0;
}

void DrawGrid::setCol(int c)
{
    // Nothing to move to while the grid has no columns or no data rows.
    if (m_model->cols == 0 || m_model->rows < 2)
        return;
    c = qBound(0, c, m_model->cols - 1);
    // Keeps the present row, converted to a view row and clamped to the last one, rows - 2.
    const int r = qBound(0, row() - 1, m_model->rows - 2);
    setCurrentIndex(m_model->index(r, c));
}

void DrawGrid::setRow(int r)
{
    if (m_model->cols == 0 || m_model->rows < 2)
        return;
    // Data rows run from 1 to rows - 1.
    r = qBound(1, r, m_model->rows - 1);
    const int c = qBound(0, col(), m_model->cols - 1);
    setCurrentIndex(m_model->index(r - 1, c));
}

void DrawGrid::setColWidth(int c, int width) { setColumnWidth(c, width); }
int DrawGrid::colWidth(int c) const { return columnWidth(c); }
int DrawGrid::clientWidth() const { return width(); }

void DrawGrid::setCellEditing(bool on)
{
    m_editing = on;
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                       : QAbstractItemView::NoEditTriggers);
}

void DrawGrid::closeCellEditor()
{
    // Does nothing when no editor is open; setModelData is empty, so closing writes nothing back.
    if (QLineEdit *e = m_delegate->m_editor)
        closeEditor(e, QAbstractItemDelegate::NoHint);
}

bool DrawGrid::openCellEditor()
{
    // AllEditTriggers makes edit() accept the call whatever triggers are set.
    if (!m_editing || !currentIndex().isValid())
        return false;
    return edit(currentIndex(), QAbstractItemView::AllEditTriggers, nullptr);
}

QLineEdit *DrawGrid::cellEditor() const { return m_delegate->m_editor; }

// Cells are painted from the owner's data as they are; a repaint is all a
// change needs (announcing changed data would refill an open cell editor).
void DrawGrid::repaintGrid()
{
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

void DrawGrid::repaintRow(int r)
{
    // Rows outside 1..rows - 1, the header row included, have no place in the viewport and are
    // ignored.
    if (r >= 1 && r < m_model->rows)
        viewport()->update(QRect(0, rowViewportPosition(r - 1), viewport()->width(), rowHeight(r - 1)));
}

void DrawGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The base runs first so the view is up to date; an invalid current index, as after a reset,
    // is not reported.
    QTableView::currentChanged(current, previous);
    if (current.isValid() && selectCell)
        selectCell(current.column(), current.row() + 1);
}

} // namespace alloydex
