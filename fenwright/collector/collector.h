#pragma once
// The cell-region collector (dialog chRange, "窗号单元格") and the cutting
// table built from a profile statistics sheet (BuildCuttingSchedule, sheet
// "下料表"). installCollectorCommands plugs both into the public class's
// chMyRange and xlbHz.
#include "fenwright/forms/form_base.h"

#include <QList>
#include <QVariant>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace fenwright {
struct LaterCommands;
void installCollectorCommands(LaterCommands &commands);
} // namespace fenwright

namespace fenwright::collector {

// Turns the sheet "统计表_主材" of app's active workbook into the cutting
// table "下料表" placed before it. Refusals are message boxes; errors of the
// workbook (a non-numeric stock length or quantity, 16-bit overflow) raise
// fx::VbError and leave the partly built sheet in place.
void BuildCuttingSchedule(const QVariant &app);

class chRange : public FormBase {
    Q_OBJECT
public:
    chRange();
    void load() override;

    QPushButton *Command1, *Command2, *Command3;
    QGroupBox *Frame1, *Frame2;
    QRadioButton *Option1, *Option2, *Option3;
    QCheckBox *Check1, *Check2;
    QListWidget *List1;

    // The recorded areas: entries 2i and 2i + 1 are the first and last cell
    // of area i, rows relative to the page's first row, columns absolute.
    QList<qint16> areaRows, areaColumns;

    void pick();
    void collect();
};

} // namespace fenwright::collector
