#pragma once
// LcForm: the raw row editor of the raw data editor. Adds a row to the
// hand-over table behind the selected tab (LcTemp, PjTemp, BlTemp, MjTemp) or
// changes the row current in that tab's grid; while it modifies, "上一条" and
// "下一条" step the grid's current row. The row changed is the one chosen, by
// the key its grid row keeps, never another row with equal values.
#include "platform/db/db.h"

#include <QDialog>
#include <QStringList>
#include <QVariant>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace stockvault {

class DataForm;

class LcForm : public QDialog {
    Q_OBJECT
public:
    // Loads for the editor's selected tab and its current row; reads MyEditMode.
    explicit LcForm(DataForm *editor);
    void setOkCaption(const QString &caption);

    // Lays the dialog out for the tab and fills the boxes from the grid's current row.
    void ReadFlex(QTableView *Flex, int dbIndex);
    // Moves the grid's current row: 1 up, any other value down.
    void FlexMove(QTableView *Flex, int MyIndex);
    // OK: adds or changes the row, when the tables still hold this
    // program's job (otherwise the dialog closes after saying so).
    void ok();
    void step(int MyIndex);

    QStringList OldValues;

private:
    // The ID of the window of the chosen row's item (tab t), as the table
    // holds it (a file may hold 1.5 or 3000000000): the item joins that
    // very window.
    QVariant windowId(fx::db::Connection &c, int t);
    // The add or change of OK on the connection; `incomplete` when a
    // required box is blank (nothing written).
    void write(fx::db::Connection &c, int t, bool &incomplete);
    DataForm *m_editor;
    int m_mode = 0;
    QVariant m_key; // the hand-over row of the grid's current row
    QLabel *m_labels[10] = {};
    QLineEdit *m_texts[10] = {};
    QPushButton *m_commands[4] = {};
};

} // namespace stockvault
