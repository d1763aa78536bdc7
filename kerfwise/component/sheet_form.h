#pragma once
// xsForm, the sheet dialog: the pieces of the selection in a grid, the sheet
// material, size and kerf from the settings, whether pieces may be turned,
// and the speed-or-ratio slider. "优化" saves the entries, checks that every
// piece fits the sheet, runs the search, writes the plan and the totals.
#include "kerfwise/component/selection.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableWidget;

namespace kerfwise {

class SheetForm : public QDialog {
    Q_OBJECT
public:
    explicit SheetForm(QWidget *parent = nullptr);

    QTableWidget *Flex2;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QLineEdit *Text1, *Text2, *Text3, *Text4;
    QCheckBox *Check1;
    QScrollBar *Bar1;
    QPushButton *Command1, *Command2;

private:
    void Command1_Click();
    bool m_reopen = false;

public:
    // True after a cancelled run: the caller shows the dialog once more.
    bool reopenRequested() const { return m_reopen; }
    void clearReopen() { m_reopen = false; }

private:
    bool checkEntries();

    SheetInput m_input;
};

} // namespace kerfwise
