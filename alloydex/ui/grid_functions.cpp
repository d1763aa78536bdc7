/*
 * Supplies the text, colours and column widths of the handbook's DrawGrid, either for a table's
 * columns or for the combined list of system and user profile types. Grid row 0 is the header, so
 * grid row r shows data row r - 1; in the type list the system types fill rows 1 to S and the user
 * types follow.
 */
#include "alloydex/ui/grid_functions.h"

#include "alloydex/ui/draw_grid.h"
#include "alloydex/ui/texts.h"

namespace alloydex {

QColor RowColour(const TshColumns *columns, int r)
{
    // The hidden flag column is always Items(0), checked whether or not it is visible; grid row r
    // reads its data row r - 1.
    if (columns && columns->Count() > 0 && !columns->Items(0)->GetValue(r - 1).isEmpty())
        return QColor(0, 128, 128);
    return QColor(255, 255, 255);
}

QString TypeHeaderText(int c)
{
    switch (c) {
    case 0: return QStringLiteral("类");
    case 1: return QStringLiteral("钢材类型");
    case 2: return QStringLiteral("横截面计算公式");
    case 3: return QStringLiteral("代号说明");
    default: return QString();
    }
}

TshMatelType *TypeOnRow(int r, const tshmateltypelist &systemTypes, const tshmateltypelist &userTypes)
{
    const int s = systemTypes.Count();
    // Example with S = 3 system types: r = 3 gives system item 2, and r = 4 gives user item 0.
    return r <= s ? systemTypes.Items(r - 1) : userTypes.Items(r - s - 1);
}

QString TypeCellText(int c, int r, const tshmateltypelist &systemTypes, const tshmateltypelist &userTypes)
{
    const int s = systemTypes.Count();
    if (c == 0)
        return r <= s ? QStringLiteral("系统") : QStringLiteral("自定义");
    const TshMatelType *t = TypeOnRow(r, systemTypes, userTypes);
    if (!t)
        return QString();
    switch (c) {
    case 1: return U(t->Name);
    case 2: return U(t->FormulaText());
    case 3: return U(t->Description);
    default: return QString();
    }
}

int ColumnWidthFor(const QString &layout, int column, int gridWidth, int columnCount)
{
    // A zero or negative column count returns 0 rather than dividing by zero.
    if (columnCount <= 0)
        return 0;
    // Example: width 430 and 4 columns give column 0 30 pixels and every other column min(170, 400
    // / 4 - 1) = 99; any other layout gives min(150, 100) = 100.
    if (layout == QStringLiteral("类"))
        return column == 0 ? 30 : qMin(170, (gridWidth - 30) / columnCount - 1);
    return qMin(150, (gridWidth - 30) / columnCount);
}

void SetColumnWidths(const QString &layout, DrawGrid &grid)
{
    const int n = grid.colCount();
    for (int c = 0; c < n; ++c)
        grid.setColWidth(c, ColumnWidthFor(layout, c, grid.clientWidth(), n));
}

} // namespace alloydex
