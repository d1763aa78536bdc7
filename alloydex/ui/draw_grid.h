#pragma once
// A grid in the manner of a draw grid: a column count, a row count that
// includes the fixed header row 0, a current cell (column, row >= 1) and
// cells that the owner paints and edits through callbacks. Grid row r is
// row r - 1 of the table view; row 0 is the view's header.
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

class QLineEdit;

namespace alloydex {

class DrawGridModel;
class DrawGridDelegate;

struct GridCellState {
    bool selected = false;
    bool focused = false;
};

class DrawGrid : public QTableView {
    Q_OBJECT
public:
    explicit DrawGrid(QWidget *parent = nullptr);

    int colCount() const;
    void setColCount(int n);
    // Rows including the fixed header row.
    int rowCount() const;
    void setRowCount(int n);

    // The current cell; row is 1 or more while the grid has data rows.
    int col() const;
    int row() const;
    void setCol(int c);
    void setRow(int r);

    void setColWidth(int c, int width);
    int colWidth(int c) const;
    // Width of the area the columns share.
    int clientWidth() const;

    void setCellEditing(bool on);
    bool cellEditing() const { return m_editing; }
    // Ends an open cell editor without further changes.
    void closeCellEditor();
    // Opens the editor on the current cell (as typing into it would).
    bool openCellEditor();
    QLineEdit *cellEditor() const;

    // Repaints everything (headers included) / one row.
    void repaintGrid();
    void repaintRow(int r);

    // The owner's side. headerText: text of row 0; cellText: text of a data
    // row (also what the view reports for the cell); drawCell paints a data
    // cell; getEditText / setEditText start and follow the cell editor.
    std::function<QString(int c)> headerText;
    std::function<QString(int c, int r)> cellText;
    std::function<void(QPainter &p, const QRect &rect, int c, int r, GridCellState state)> drawCell;
    std::function<QString(int c, int r)> getEditText;
    std::function<void(int c, int r, const QString &text)> setEditText;
    // The current cell moved to (c, r).
    std::function<void(int c, int r)> selectCell;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class DrawGridDelegate;
    DrawGridModel *m_model;
    DrawGridDelegate *m_delegate;
    bool m_editing = false;
};

} // namespace alloydex
