#pragma once
// The piece lists of the optimisation front-ends: a block of worksheet cells,
// one row per piece size (bars: length, quantity; sheets: length, width,
// quantity). Here are the checks that every front-end makes before it
// touches the sheet, and the sort and merge of equal sizes.
//
// The merge works inside the list only: a row folded into the row above is
// taken out of the list and the list's rows below it move up, so the list's
// last rows become empty; no cell outside the list moves or is deleted. The
// front-ends sort and merge the sheet's own cells only when nothing stands
// beside the list in its rows; otherwise the optimiser's copy of the rows.
#include "platform/excel/excel.h"

#include <QString>
#include <QVariant>

namespace fenwright::optimiser {

// The objects a command handed in, as the workbook engine's types. A value
// that holds no such object raises VbError 91 (object variable not set).
fx::excel::Application *applicationOf(const QVariant &v);
fx::excel::Worksheet *worksheetOf(const QVariant &v);
fx::excel::Range rangeOf(const QVariant &v);

// The counters of the lists are 16-bit: a longer list fails with VbError 6.
void checkRowCounter(const fx::excel::Range &list);

// The leading number of a cell's text (Val of its value as text; 0 when it
// has none or holds an error value).
double leadingNumber(const QVariant &value);
// A cell value as a number where VB's arithmetic takes it: empty 0, numbers,
// numeric texts; anything else VbError 13.
double numberOf(const QVariant &value);
// True for a value that is a number or a text that reads as one (empty: false).
bool holdsNumber(const QVariant &value);

// Bar lists: every cell a number of at least 1 (an empty cell counts as 0).
// Empty when the list passes; else the message of the first failing cell,
// row by row: "您选择的区域里包含非数字符号或为空值" for a text or an empty
// cell, and for a number below 1 the cell, its value and that lengths and
// quantities must be greater than 0.
QString barListFault(const fx::excel::Range &list);
// The first row whose length (column 1) is greater than stockLength, or 0.
int firstBarLongerThan(const fx::excel::Range &list, double stockLength);

// Sorts a bar list on its lengths and folds equal non-zero lengths into the
// first row of their run with the summed quantity. Returns the number of rows
// folded away (the list's last rows are now empty).
// With `rows`, the list's rows with the cells beside it (a wider block of the
// same rows): the block's rows move whole, and rows fold only when their
// cells beside the list agree.
int sortAndMergeBars(const fx::excel::Range &list, const fx::excel::Range &rows = fx::excel::Range());

// VB's comparison of two cell values for "less than": numbers (empty as 0)
// numerically, a number before any text, texts by character code.
bool vbLess(const QVariant &a, const QVariant &b);
// A sheet piece as the turn leaves it: the longer side first (vbLess decides),
// the former length written back as its text, which reads back as a number.
struct SheetPiece {
    QVariant length, width;
    bool turned = false;
};
SheetPiece turnedPiece(const QVariant &length, const QVariant &width);

// Sheet lists: turn (when allowed), sort on length, width and quantity and
// fold equal sizes. Returns the number of rows folded away. `rows` as for
// sortAndMergeBars.
int turnSortAndMergeSheets(const fx::excel::Range &list, bool turn, const fx::excel::Range &rows = fx::excel::Range());

} // namespace fenwright::optimiser
