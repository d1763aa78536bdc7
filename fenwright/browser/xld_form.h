#pragma once
// The cutting-list browser "料单浏览": pick an open workbook, one of its
// worksheets and one cutting list on it by window number, then select, copy
// or delete the rows of that list. It works on the workbooks of MyApp.
#include "fenwright/forms/form_base.h"
#include "fenwright/workbook_tools/page_grid.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace fenwright::browser {

class xldForm : public FormBase {
    Q_OBJECT
public:
    xldForm();
    // Lists the open workbooks and chooses the first, then makes the workbook
    // and sheet that were active before active again.
    void load() override;

    QLabel *Picture1, *Label1, *Label2, *Label3;
    QComboBox *Combo1, *Combo2, *Combo3;
    QPushButton *Command1, *Command2, *Command3, *Command4;

    // The events of the boxes and buttons.
    void workbookChosen();
    void sheetChosen();
    void listChosen();
    void selectList();
    void copyList();
    void deleteList();

private:
    // Sets a box's entries and chooses the first without running its event.
    static void fill(QComboBox *box, const QStringList &entries);
    bool activateChosen();   // the workbook of Combo1 active and the sheet of Combo2 selected
    // The list of Combo3's text on the active sheet; false when it names none.
    bool foundList(fenwright::pages::ListRows &rows);
    int chosenOccurrence() const;
    bool m_filling = false;
};

} // namespace fenwright::browser
