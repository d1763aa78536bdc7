#pragma once
// Grid helpers shared by the handbook window and the add-sub-item dialog.
#include "alloydex/core/handbook_model.h"

#include <QColor>
#include <QString>

namespace alloydex {

class DrawGrid;

// Teal for a row whose column-0 value (the edit mark) is not empty, white
// otherwise and without columns. r is the grid row (1 = table row 0).
QColor RowColour(const TshColumns *columns, int r);
// Headers of the formula list: "类", "钢材类型", "横截面计算公式", "代号说明".
QString TypeHeaderText(int c);
// Cell of the formula list: grid row r shows system type r - 1 while
// r <= system count, else user type r - S - 1.
QString TypeCellText(int c, int r, const tshmateltypelist &systemTypes, const tshmateltypelist &userTypes);
// The profile type on grid row r of the formula list, or null.
TshMatelType *TypeOnRow(int r, const tshmateltypelist &systemTypes, const tshmateltypelist &userTypes);
// Column widths: layout "类" gives column 0 width 30 and the others
// min(170, (width - 30) / count - 1); any other layout min(150, (width - 30) / count).
void SetColumnWidths(const QString &layout, DrawGrid &grid);
// The widths SetColumnWidths gives, for a grid width and column count.
int ColumnWidthFor(const QString &layout, int column, int gridWidth, int columnCount);

} // namespace alloydex
