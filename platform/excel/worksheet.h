#pragma once
// Worksheet: one sheet of a workbook (a chart sheet is a sheet too, but holds
// no cells and is not among Workbook::worksheets()). Owned by its workbook.
//
//   Worksheet *ws = book->addSheet();      // Sheets.Add: before the active sheet
//   ws->setName("门窗表");
//   ws->cells(1, 1).setValue("序号");
//   Range r = ws->range("A1:B2");
//   Range used = ws->usedRange();
//
// Cells are stored sparsely: a map of rows, each row a vector of its
// non-empty cells (cell.h) ordered by column; no object per cell. The cell store
// (findCell, cellAt ...) is public for the engine's own parts (Range, the
// formula evaluator, the file reader); code of the suite uses Range.
#include "platform/excel/cell.h"
#include "platform/excel/page_setup.h"
#include "platform/excel/range.h"

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>
#include <vector>

namespace fx::excel {

namespace formula { struct Expr; }
struct SheetFileData;
class Shape;
class Shapes;

// An array formula's extent of more cells than this keeps its other cells as
// constants (they would fill the store), the extent only for the save.
constexpr qint64 kMaxArrayMembers = 65536;
// Refuses an edit that would change part of an array formula over several
// cells: VbError 1004 "不能更改数组的某一部分。".
[[noreturn]] void refuseArrayPart();

struct RowData {
    std::vector<Cell> cells;           // ordered by column
    double height = -1;                // points; -1 the sheet's default
    quint32 style = 0;
    bool customStyle = false;
    bool hidden = false;
    bool empty() const { return cells.empty() && height < 0 && !customStyle && !hidden; }
};

struct ColumnData {
    double width = -1;                 // characters; -1 the sheet's default
    quint32 style = 0;
    bool customStyle = false;
    bool hidden = false;
};

class Workbook;
class Application;

class Worksheet : public QObject {
    Q_OBJECT
public:
    enum class Type { Worksheet, Chart };

    Worksheet(Workbook *book, const QString &name, Type type = Type::Worksheet);
    ~Worksheet() override;

    // Object model.
    QString name() const { return m_name; }
    void setName(const QString &name);           // 1004 on an invalid or duplicate name
    int index() const;                           // 1-based position among the workbook's sheets
    Workbook *workbook() const { return m_workbook; }
    Application *application() const;
    Type type() const { return m_type; }
    bool isChartSheet() const { return m_type == Type::Chart; }
    int visible() const { return m_visible; }    // XlSheetVisibility
    void setVisible(int state);

    Range cells(int row, int column);
    Range cells();                               // every cell of the sheet
    Range range(const QString &address);         // "A1", "A1:B2", "A:A", "1:3", "A1:B2,D4"
    Range range(const Range &first, const Range &last);
    Range usedRange();
    Range rows();
    Range rows(int index);
    Range columns();
    Range columns(int index);
    double standardWidth() const { return m_defaultColumnWidth; }
    double standardHeight() const { return m_defaultRowHeight; }

    void select(bool replace = true);
    void activate();
    void deleteSheet();                          // Worksheet.Delete (asks when DisplayAlerts is on)
    Worksheet *copy(Worksheet *before = nullptr, Worksheet *after = nullptr); // the new copy
    // Pastes the clipboard at the destination or the selection; a copied picture
    // lands at the destination's top-left cell and becomes the selection.
    void paste(const Range &destination = Range());
    // Paste of what the desktop clipboard holds from another program: a picture, or text.
    void pasteDesktopClipboard(const Range &destination);

    PageSetup pageSetup() { return PageSetup(this); }
    PageSetupData &pageSetupData() { return m_pageSetup; }
    const PageSetupData &pageSetupData() const { return m_pageSetup; }
    PageBreaks hPageBreaks() { return PageBreaks(this, true); }
    PageBreaks vPageBreaks() { return PageBreaks(this, false); }
    void resetAllPageBreaks();
    // PrintOut: the sheet's pages (From/To page numbers, 0 for all) as one job
    // on the application's printer; Preview shows them first.
    void printOut(int from = 0, int to = 0, int copies = 1, bool preview = false, bool collate = true);
    void printPreview();

    // Shapes and pictures of the sheet, in their order (z-order, first at the back).
    Shapes shapes();
    Shapes pictures();
    const QList<Shape *> &shapeList() const { return m_shapes; }
    void addShapeObject(Shape *shape);           // takes ownership, gives it an id and, without one, a name
    void removeShape(Shape *shape);              // deletes it
    Shape *selectedShape() const;                // the selected shape while the selection is one
    void setSelectedShape(Shape *shape);

    // Selection on this sheet (kept also while the sheet is not active).
    const QList<Area> &selectionAreas() const { return m_selection; }
    int activeRow() const { return m_activeRow; }
    int activeColumn() const { return m_activeColumn; }
    void setSelection(const QList<Area> &areas, int activeRow, int activeColumn);

    // ---- cell store ----
    const Cell *findCell(int row, int column) const;
    Cell &cellAt(int row, int column);           // creates the cell
    void removeCell(int row, int column);
    // Gives the cell at (row, cell.col) the formula text ("=..."), shared with
    // the cell above when that one's formula reads so, as it is or moved down a row.
    void setFormulaAt(int row, Cell &cell, QStringView text);
    quint32 styleAt(int row, int column) const;  // the cell's, else its row's, else its column's style
    // The value of a cell, its formula evaluated when stale.
    QVariant cellValue(int row, int column) const;
    // The same of a cell of the store found already (in row `row`).
    QVariant cellValue(int row, const Cell &cell) const;
    const std::map<int, RowData> &rowMap() const { return m_rows; }
    std::map<int, RowData> &rowMap() { return m_rows; }
    const std::map<int, ColumnData> &columnMap() const { return m_columns; }
    std::map<int, ColumnData> &columnMap() { return m_columns; }
    QList<Area> &merges() { return m_merges; }
    const QList<Area> &merges() const { return m_merges; }
    double rowHeightAt(int row) const;
    double columnWidthAt(int column) const;
    void setDefaultRowHeight(double h) { m_defaultRowHeight = h; }
    void setDefaultColumnWidth(double w) { m_defaultColumnWidth = w; }
    // Bounds of the cells that hold something (values, formulas or formats); false when none.
    bool usedBounds(Area &out) const;
    // Data read from a file that the engine does not model, written back on save.
    std::shared_ptr<SheetFileData> fileData;

    // Whether a cell of the area lost its contents since the file was read (a
    // cleared cell leaves the store, so it cannot carry the mark of
    // Cell::changedSinceRead); a cell there again carries its own mark.
    bool clearedSinceRead(const Area &area) const;
    // Notes that cells of the area left the store with their contents.
    void noteCleared(const Area &area);
    // The store's moves that leave references behind pass here: a sort, or
    // cells shifted within a band of rows or columns (references lying across
    // the band stay where they were). The cell stands at another address, so
    // what a reference to that address reads is no longer what the file gave
    // it: the mark of a written value (Cell::changedSinceRead) reaches the
    // formulas reading it, as typing does. Moves whose references follow the
    // cells (whole rows or columns inserted or deleted) mark nothing here; a
    // reference that loses cells through them is marked where references are
    // rewritten (range_ops.cpp).
    static void noteMoved(const Cell &cell) { cell.setChangedSinceRead(true); }
    // A formula cell that moved with references following it (whole rows or
    // columns inserted or deleted), or whose references were rewritten to
    // follow the cells they name, along rows (down or up) or columns: one
    // that reads positions along that axis (ROW(), ROW(A5); COLUMN()) gives
    // another figure now, so it is marked as a written value is, for itself
    // (when the engine does not evaluate it) and the formulas reading it.
    // Others give what they gave.
    static void noteRepositioned(const Cell &cell, bool rows, bool columns);
    // ---- array formulas over several cells (a file's <f t="array" ref="C1:C5">)
    //
    // The formula stands in its extent's first cell (Cell::isArrayFormula);
    // the other cells show the elements of its result (Cell::isArrayMember).
    // An extent lasts while its first cell holds the array formula; it moves
    // and grows with inserted and deleted rows and columns as a reference
    // does, and an edit that would change part of it is refused.
    //
    // The extent of the array a cell belongs to, for the calculation (one of
    // more than kMaxArrayMembers cells is kept for the save only, its other
    // cells as the constants the file gave them); nullptr when it belongs to none.
    const Area *arrayAreaOf(int row, int column) const;
    // The extents of the sheet's arrays over several cells.
    QList<Area> arrayExtents() const;
    // The cells of `areas` are about to be written or cleared: refuses
    // (refuseArrayPart) when that would change part of an array (one the
    // areas meet without covering it whole); the arrays they cover whole are
    // let go, their cells to be written as plain cells.
    void releaseArrays(const QList<Area> &areas);
    // Refuses (as above) when any array has a cell in `area`.
    void refuseArrayCells(const Area &area) const;
    // Lets go of the arrays lying wholly inside `area` and gives their extents;
    // refuses (as above) when one lies partly inside it.
    QList<Area> takeArrays(const Area &area);
    // Makes the formula of the extent's first cell an array formula over the
    // extent: the other cells become its members, their contents the elements
    // of its result once calculated. Nothing when that cell holds no formula.
    void addArray(const Area &extent);
    // Replaces the extents (after the cells moved with them).
    void setArrayExtents(const QList<Area> &extents);
    // Makes the cells of the extent but its first members of its array (a
    // cell is made where there is none; one holding a formula of its own
    // stays as it is). An extent of more than kMaxArrayMembers cells keeps
    // its other cells as they are rather than fill the store.
    void markArrayMembers(const Area &extent);
    // Evaluates the stale formulas a cell depends on from the far end of the chain (no deep recursion).
    void evaluateInOrder(int row, int column) const;
    void setVisibleState(int state) { m_visible = state; } // without the checks of setVisible (file reading)
    void detach();                               // after Delete: the sheet no longer belongs to a workbook

private:
    friend class Workbook;
    friend class WorkbookStateAccess;
    Workbook *m_workbook;
    QString m_name;
    Type m_type;
    int m_visible = xlSheetVisible;
    std::map<int, RowData> m_rows;
    std::map<int, ColumnData> m_columns;
    QList<Area> m_merges;
    QList<Area> m_selection{Area{1, 1, 1, 1}};
    QList<Shape *> m_shapes;
    PageSetupData m_pageSetup;
    QPointer<Shape> m_selectedShape;
    std::vector<Area> m_cleared;                // cells whose contents left the store since the file was read
    bool m_clearedMany = false;                 // more than m_cleared keeps: every area counts as cleared
    int m_lastShapeId = 0;
    int m_activeRow = 1;
    int m_activeColumn = 1;
    double m_defaultRowHeight = 14.25;
    double m_defaultColumnWidth = 8.38;
};

} // namespace fx::excel
