#pragma once
// The grid of one worksheet as a spreadsheet program shows it: displayed
// texts, fills and font colours from the colour indices, bold, borders,
// merged cells, column widths and row heights; typing goes through the
// engine's conversion of a typed text, and the selection (several areas with
// Ctrl) is the sheet's selection.
#include "platform/excel/workbook.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <optional>


namespace fx::shell {

// A colour of a cell format on the screen; invalid for automatic.
QColor screenColor(const excel::XlColor &color);

class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SheetModel(QObject *parent = nullptr);
    void setSheet(excel::Worksheet *sheet);
    excel::Worksheet *sheet() const { return m_sheet; }
    // Re-reads the sheet (after a macro or a change made elsewhere).
    void refresh();
    // A read-only grid takes no typing, pasting or Delete (while a macro runs).
    void setReadOnly(bool on) { m_readOnly = on; }
    bool readOnly() const { return m_readOnly; }
    // Where typing goes (the shell's edit history); without it the cell is written directly.
    void setTyper(std::function<void(int row, int column, const QString &typed)> typer) { m_typer = std::move(typer); }
    // The sheet's zoom as a factor (fonts follow it).
    void setZoom(double zoom) { m_zoom = zoom; }
    double zoom() const { return m_zoom; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const excel::CellStyle &styleOf(int row, int column) const; // 0-based
    bool isBlank(int row, int column) const;                   // 0-based
    std::optional<double> numberAt(int row, int column) const; // 0-based; a cell holding a number

signals:
    void cellEdited();

private:
    void computeSize();
    QPointer<excel::Worksheet> m_sheet;
    int m_rows = 0;
    int m_columns = 0;
    bool m_readOnly = false;
    double m_zoom = 1.0;
    std::function<void(int, int, const QString &)> m_typer;
};

class SheetView : public QTableView {
    Q_OBJECT
public:
    explicit SheetView(QWidget *parent = nullptr);
    SheetModel *sheetModel() const { return m_model; }
    // Shows a sheet (nullptr: nothing) with its sizes, merges and selection.
    void showSheet(excel::Worksheet *sheet);
    // Re-reads values, formats, sizes and the selection of the sheet shown.
    void refresh();
    // The selection written back to the sheet (areas in the order made, active cell).
    void storeSelection();

    // How a cell's text is painted: the text shown (a number too wide for its
    // column shows "#" across the cell, as a spreadsheet does), the rectangle
    // it is aligned in, and the part of the grid it may cover (its own cell,
    // or the empty neighbours a text runs on over: to the right when aligned
    // left, to the left when aligned right, both ways when centred).
    struct CellText {
        QString text;
        QRect area;
        QRect visible;
        int flags = 0;
        bool number = false;   // a number in its fitted form: drawn whole inside its cell
    };
    CellText cellText(const QModelIndex &index) const;

    // What Delete does (the shell's clear through its edit history); without it the cells are emptied directly.
    void setClearer(std::function<void()> clearer) { m_clearer = std::move(clearer); }
    // Ranges outlined in colours over the grid (the references of a formula being edited).
    struct Outline {
        excel::Area area;
        QColor color;
    };
    void setOutlines(const QList<Outline> &outlines);
    // The picture or drawn shape under a point of the viewport (the topmost), nullptr when none.
    excel::Shape *shapeAt(const QPoint &point) const;
    // Where a point of the sheet (in points from its top-left corner) lies in the viewport.
    QPointF sheetToViewport(double x, double y) const;
    // Where a point of the sheet lies in the grid scrolled to its start.
    QPointF sheetToGrid(double x, double y) const;
    // The parts of the viewport as the frozen panes divide it (one part when none):
    // the area each shows and the shift from the unscrolled grid to it.
    struct Pane {
        QRect area;
        QPoint shift;
    };
    QList<Pane> panes() const;
    // Frozen panes: the rows above and the columns left stay in place while the rest scrolls.
    void setFrozen(int rows, int columns);
    // Pixels of a column width in characters and of a row height in points, at the sheet's zoom.
    double pixelsPerCharacter() const;
    double pixelsPerPoint() const;


signals:
    void selectionStored();
    // The user dragged a column's or a row's border (0-based index, new size in pixels).
    void columnResized(int column, int pixels);
    void rowResized(int row, int pixels);
    // Ctrl + mouse wheel: zoom in (positive) or out.
    void zoomStep(int steps);
    // The text of the cell editor while the user types (empty when it closes).
    void editorTextChanged(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void updateGeometries() override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

private:
    void moveDown();
    // A left click at a point of the viewport on a picture or shape selects it (true: the click is taken).
    bool pressShape(const QMouseEvent *event, const QPoint &at);
    void applyLayout();
    void applySelection();
    SheetModel *m_model;
    bool m_applying = false;
    bool m_layingOut = false;
    std::function<void()> m_clearer;
    QList<Outline> m_outlines;
    // The frozen parts drawn over the grid: the top rows, the left columns and their corner.
    QTableView *makeOverlay(bool rowNumbers, bool columnLetters);
    void syncOverlays();
    void placeOverlays();
    bool m_syncing = false;             // sizes being copied into the frozen panes
    int m_frozenRows = 0;
    int m_frozenColumns = 0;
    QTableView *m_top = nullptr;
    QTableView *m_left = nullptr;
    QTableView *m_corner = nullptr;
    QWidget *m_shapeLayer = nullptr;
};

} // namespace fx::shell
