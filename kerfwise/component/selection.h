#pragma once
// Reading the pieces from the worksheet selection and checking them before
// a search: the rows are read from the selection's last row up, a row whose
// first cell is blank is skipped (by the dialogs and by xcyh1 alike), values
// are rounded to one decimal (half to even). Anything the searches cannot
// take gives a message text.
#include "kerfwise/bar_search.h"
#include "kerfwise/sheet_search.h"

#include "platform/excel/excel.h"

#include <QString>

namespace kerfwise {

// Most rows the dialogs' grids show.
constexpr int kMaxPieceRows = 199;

struct PieceRows {
    std::vector<std::vector<double>> rows; // in reading order (lowest row first)
    QString error;                         // the message when a cell is not a number
};

// Reads `columns` values from each row of the selection that is not blank
// in its first column. xcyh1 skips blank rows too (a merge of equal lengths
// leaves them at the end of a list), and still writes its totals below the
// selection's last row.
PieceRows readPieceRows(const fx::excel::Range &selection, int columns);

// The bar list and its total quantity; `error` names the first problem.
struct BarInput {
    BarPieceList pieces;
    qint32 totalQuantity = 0;
    QString error;
};
BarInput barInput(const PieceRows &rows);

struct SheetInput {
    SheetPieceList pieces;
    qint32 totalQuantity = 0;
    QString error;
};
SheetInput sheetInput(const PieceRows &rows);

// The material name of the bar dialog: the cell one row below the
// selection and one column left of it, empty for a selection in column A or B.
QString barMaterialName(const fx::excel::Range &selection);

// A dialog entry that is a plain number (Val and the number agree).
bool numericEntry(const QString &text, double &value);

// Messages.
extern const QString kMsgNoPieces;
extern const QString kMsgNotNumber;
extern const QString kMsgBadLength;
extern const QString kMsgBadQuantity;
extern const QString kMsgTooManyRows;
extern const QString kMsgTooManyPieces;

} // namespace kerfwise
