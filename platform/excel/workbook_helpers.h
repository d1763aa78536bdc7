#pragma once
// The shared helpers of the add-ins that work on workbooks:
//
//   if (fx::IsBadCell(sheet->cells(r, 17), true)) ...   // error, blank, or not a number
//   fx::SetGridBorders(sheet->range("A2:G9"));          // thin grid, no diagonals (selects the range)
//   if (fx::PrepareSaveXls(app, folder, "材料统计") == 1) return;  // makes room for folder/材料统计.xls
#include "platform/excel/application.h"

namespace fx {

// True when the cell's value is an error value, blank after trimming, or, with
// mustBeNumber, neither a number nor a text that reads as one.
bool IsBadCell(const excel::Range &cell, bool mustBeNumber);

// Selects the range, clears its diagonals and draws thin automatic-colour
// lines on its edges and inside lines.
void SetGridBorders(const excel::Range &range);

// Clears the way for folder/name.xls before a job writes it: 0 go on, 1 stop.
// Refuses while a workbook of that name is open; an existing file is
// overwritten, renamed (to entry.XLS in the same folder; an entry holding a
// path separator or ".." is refused) or the run cancelled, as the user
// chooses. Screen updating is switched back on whenever it returns 1.
qint16 PrepareSaveXls(excel::Application *app, const QString &folder, const QString &name);

} // namespace fx
