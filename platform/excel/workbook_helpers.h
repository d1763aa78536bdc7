#pragma once
// The shared helpers of the add-ins that work on workbooks:
//
//   if (fx::IsBadCell(sheet->cells(r, 17), true)) ...   // error, blank, or not a number
//   fx::SetGridBorders(sheet->range("A2:G9"));          // thin grid, no diagonals (selects the range)
#include "platform/excel/application.h"

namespace fx {

// True when the cell's value is an error value, blank after trimming, or, with
// mustBeNumber, neither a number nor a text that reads as one.
bool IsBadCell(const excel::Range &cell, bool mustBeNumber);

// Selects the range, clears its diagonals and draws thin automatic-colour
// lines on its edges and inside lines.
void SetGridBorders(const excel::Range &range);

} // namespace fx
