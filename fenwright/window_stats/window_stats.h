#pragma once
// The per-window material statistics of the control panel: for every window
// number met in the scope (0 every open workbook, 1 the active workbook, 2 the
// active sheet, 3 the cutting list at the active cell), the profiles, glass
// panes or hardware of its pages that pass a filter asked from the user, one
// block of rows per window, in a new workbook of the output folder.
//
// Each job empties its own error text (chlcErr, chblErr, chpjErr), asks for
// its filter (an empty answer or Cancel ends it before any workbook exists),
// adds workFolder\<name>.xls, saves it at once while still empty, fills its
// statistics sheet and leaves it open and active. Counted item cells of the
// user's pages turn red (font colour index 3); a faulty item row is left out
// and gives one error line naming workbook, sheet and row. The jobs work on
// MyApp and the install folder of the shared state and trap nothing.
#include <QString>

namespace fenwright {

// "窗号主材统计": 窗号主材统计.xls, sheet "统计表_主材"; settings chlc1-chlc3.
void BuildWindowProfileStats(qint16 scope, const QString &workFolder);

// "窗号玻璃统计": 窗号玻璃统计.xls, sheet "统计表_玻璃"; settings chbl1-chbl4.
void BuildWindowGlassStats(qint16 scope, const QString &workFolder);

// "窗号配件统计": 窗号配件统计.xls, sheet "统计表_配件"; settings chpj1-chpj3.
void BuildWindowHardwareStats(qint16 scope, const QString &workFolder);

} // namespace fenwright
