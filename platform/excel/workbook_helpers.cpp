/*
 * Tests whether a cell's value is an error, blank or, when asked, not numeric, and draws a thin
 * grid on a range after selecting it and clearing its diagonals.
 */
#include "platform/excel/workbook_helpers.h"

#include "common/vb.h"

namespace fx {

bool IsBadCell(const excel::Range &cell, bool mustBeNumber)
{
    QVariant v = cell.value();
    if (excel::isError(v))
        return true;
    // Text holding only spaces counts as blank.
    if (vb::Trim(vb::CStr(v)).isEmpty())
        return true;
    if (mustBeNumber && !vb::IsNumeric(v))
        return true;
    return false;
}

void SetGridBorders(const excel::Range &range)
{
    using namespace fx::excel;
    range.select();
    range.borders(xlDiagonalDown).setLineStyle(xlNone);
    range.borders(xlDiagonalUp).setLineStyle(xlNone);
    // All six lines get the same style, weight and colour.
    for (int index : {xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight, xlInsideVertical, xlInsideHorizontal}) {
        Border b = range.borders(index);
        b.setLineStyle(xlContinuous);
        b.setWeight(xlThin);
        b.setColorIndex(xlAutomatic);
    }
}

} // namespace fx
