#pragma once
// Range: a value type naming one or more rectangular areas of a worksheet,
// with the object model's members. It is cheap to copy and travels in a
// QVariant (QVariant::fromValue(range), v.value<fx::excel::Range>()).
//
//   Range a = sheet->range("A1:C3");
//   a.cells(1, 1).setValue("001");           // stored as the number 1
//   a.cells(2, 1).setFormula("=A1*2");       // recalculated on every read
//   a.interior().setColorIndex(6);
//   a.borders(xlEdgeTop).setLineStyle(xlContinuous);
//   QString shown = a.cells(1, 1).text();    // after the number format
//   Range last = sheet->cells(kMaxRows, 1).end(xlUp);
//
// Rows and columns are 1-based as in the object model. Cells(i, j), Offset
// and Resize address relative to the first area's top-left cell. Methods that
// fail as the object model does raise fx::VbError (1004 and friends).
#include "platform/excel/xl_types.h"

#include <QList>
#include <QPointer>
#include <QVariant>

namespace fx::excel {

class Worksheet;
class Workbook;
class Application;
class Range;
class Interior;
class Font;
class Border;

// One rectangle, 1-based inclusive.
struct Area {
    int top = 1, left = 1, bottom = 1, right = 1;
    int rows() const { return bottom - top + 1; }
    int columns() const { return right - left + 1; }
    bool contains(int r, int c) const { return r >= top && r <= bottom && c >= left && c <= right; }
    bool operator==(const Area &o) const { return top == o.top && left == o.left && bottom == o.bottom && right == o.right; }
};

// The cells of `areas` outside `away`, as rectangles (a rectangle less
// another is up to four).
QList<Area> areasMinus(const QList<Area> &areas, const QList<Area> &away);

// Where copies of `source` land to fill `target` (a paste over a larger
// area, a fill): the offset of each copy from `source`, row by row, the
// first at `target`'s top-left cell; a copy past `target`'s end is cut there.
QList<QPair<int, int>> tileOffsets(const Area &source, const Area &target);

class Range {
public:
    Range() = default;
    Range(Worksheet *sheet, const Area &area);
    Range(Worksheet *sheet, const QList<Area> &areas);

    bool isNull() const { return m_sheet.isNull() || m_areas.isEmpty(); }
    Worksheet *worksheet() const;           // Range.Worksheet / Parent
    Application *application() const;
    const QList<Area> &areaList() const { return m_areas; }
    Area firstArea() const;

    // Geometry.
    int row() const;                        // first row of the first area
    int column() const;
    int rowsCount() const;                  // Rows.Count of the first area
    int columnsCount() const;
    qint64 count() const;                   // cells in all areas
    QString address(bool rowAbsolute = true, bool columnAbsolute = true, bool external = false) const;
    QList<Range> areas() const;             // Areas, each a one-area range
    Range cells(int row, int column) const; // Cells(i, j), also beyond the edge
    Range item(qint64 index) const;         // Cells(k): k-th cell row by row in the first area's width
    Range range(const QString &address) const; // Range("A1") relative to this range
    Range offset(int rows, int columns) const;
    Range resize(int rows, int columns) const;
    Range end(int direction) const;
    Range entireRow() const;
    Range entireColumn() const;
    Range rows(int index) const;            // Rows(i)
    Range columns(int index) const;         // Columns(i)
    Range currentRegion() const;
    Range mergeArea() const;
    Range unionWith(const Range &other) const; // Application.Union

    // Contents.
    QVariant value() const;                 // one cell: its value; several: QVariantList of rows (QVariantList)
    void setValue(const QVariant &v) const; // texts converted as typed ("001" -> 1, "=A1" -> formula)
    QVariant value2() const;
    void setValue2(const QVariant &v) const;
    QString formula() const;                // the formula "=..." or the constant as text
    void setFormula(const QString &f) const;
    QString text() const;                   // displayed text of the first cell
    QString numberFormat() const;
    void setNumberFormat(const QString &fmt) const;
    // The local form of the format: General reads "G/通用格式" as in the Chinese version.
    QString numberFormatLocal() const;
    void setNumberFormatLocal(const QString &fmt) const;
    bool hasFormula() const;
    // Range.Style by the built-in style names: "Normal"/"常规" (all formats back to the
    // workbook's default), "Comma"/"千位分隔", "Percent"/"百分比", "Currency"/"货币".
    QString style() const;
    void setStyle(const QString &name) const;

    // Formats.
    Interior interior() const;
    Font font() const;
    Border borders(int index) const;
    QVariant horizontalAlignment() const;
    void setHorizontalAlignment(int align) const;
    QVariant verticalAlignment() const;
    void setVerticalAlignment(int align) const;
    bool wrapText() const;
    void setWrapText(bool on) const;
    bool shrinkToFit() const;
    void setShrinkToFit(bool on) const;
    int orientation() const;
    void setOrientation(int degrees) const;
    int indentLevel() const;
    void setIndentLevel(int level) const;
    bool mergeCells() const;                // true when the first cell is in a merged area
    void setMergeCells(bool on) const;
    void merge() const { setMergeCells(true); }
    void unMerge() const { setMergeCells(false); }
    double rowHeight() const;               // points
    void setRowHeight(double points) const;
    double columnWidth() const;             // characters of the default font
    void setColumnWidth(double width) const;
    // Position and size in points from the sheet's top-left corner (hidden rows and columns count 0).
    double top() const;
    double left() const;
    double width() const;
    double height() const;
    bool hidden() const;                    // EntireRow/EntireColumn.Hidden
    void setHidden(bool on) const;
    void autoFitColumns() const;            // Columns.AutoFit

    // Editing.
    void clearContents() const;
    void clearFormats() const;
    void clear() const;
    void insert(int shift = xlShiftDown) const;
    void deleteCells(int shift = xlShiftUp) const;   // Range.Delete
    void copy() const;                               // to the clipboard (CutCopyMode)
    void copy(const Range &destination) const;
    // CopyPicture: the range as it looks (xlScreen, with gridlines) or as printed
    // (xlPrinter), onto the clipboard as a picture; Paste puts it on a sheet.
    void copyPicture(int appearance = 1, int format = -4147) const;
    void pasteSpecial(int paste = xlPasteAll, int operation = xlPasteSpecialOperationNone,
                      bool skipBlanks = false, bool transpose = false) const;
    Range find(const QVariant &what, const Range &after = Range(), int lookIn = xlFormulas,
               int lookAt = xlPart, int searchOrder = xlByRows, int searchDirection = xlNext,
               bool matchCase = false) const;         // null Range when nothing is found
    Range findNext(const Range &after) const;
    bool replace(const QVariant &what, const QVariant &replacement, int lookAt = xlPart,
                 int searchOrder = xlByRows, bool matchCase = false) const;

    // Range.Sort with the object model's argument list (Key2/Key3 may be null ranges).
    void sort(const Range &key1, int order1, const Range &key2 = Range(), int order2 = xlAscending,
              const Range &key3 = Range(), int order3 = xlAscending, int header = xlNo,
              int orderCustom = 1, bool matchCase = false, int orientation = xlTopToBottom,
              int sortMethod = xlPinYin) const;

    Range precedents() const;               // raises 1004 "No cells were found." when none

    void select() const;
    void activate() const;

    bool operator==(const Range &o) const { return m_sheet == o.m_sheet && m_areas == o.m_areas; }

private:
    friend class Interior;
    friend class Font;
    friend class Border;
    Worksheet *sheetOrThrow() const;

    QPointer<Worksheet> m_sheet;
    QList<Area> m_areas;
};

// Range.Interior
class Interior {
public:
    explicit Interior(const Range &r);
    QVariant colorIndex() const;            // 1..56, xlColorIndexNone, or null when mixed
    void setColorIndex(int index) const;          // 1..56; xlNone / 0 / xlAutomatic remove the fill
    QVariant color() const;                 // 0xBBGGRR as the object model gives it
    void setColor(unsigned bgr) const;
    int pattern() const;                    // xlSolid (1) or xlNone
private:
    Range m_range;
};

// Range.Font
class Font {
public:
    explicit Font(const Range &r);
    QString name() const;
    void setName(const QString &name) const;
    double size() const;
    void setSize(double points) const;
    bool bold() const;
    void setBold(bool on) const;
    bool italic() const;
    void setItalic(bool on) const;
    int underline() const;                  // xlUnderlineStyleNone -4142, single 2
    void setUnderline(int style) const;
    bool strikethrough() const;
    void setStrikethrough(bool on) const;
    QVariant colorIndex() const;            // 1..56 or xlColorIndexAutomatic
    void setColorIndex(int index) const;
    QVariant color() const;
    void setColor(unsigned bgr) const;
private:
    Range m_range;
};

// Range.Borders(i): one edge or inside line of the range.
class Border {
public:
    Border(const Range &r, int index);
    QVariant lineStyle() const;             // XlLineStyle; null when the cells differ
    void setLineStyle(int style) const;
    QVariant weight() const;                // XlBorderWeight
    void setWeight(int weight) const;
    QVariant colorIndex() const;
    void setColorIndex(int index) const;
private:
    Range m_range;
    int m_index;
};

} // namespace fx::excel

Q_DECLARE_METATYPE(fx::excel::Range)
