#pragma once
// xcForm, the bar dialog: the pieces of the selection in a grid, stock
// length and kerf from the settings, the reverse fixed-length option with
// its candidate range, and the speed-or-ratio slider. "优化" saves the
// entries, checks them, runs the searches and writes the plan.
#include "kerfwise/component/selection.h"
#include "kerfwise/plan_reports.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableWidget;

namespace kerfwise {

class BarForm : public QDialog {
    Q_OBJECT
public:
    explicit BarForm(QWidget *parent = nullptr);

    // True after a run that wrote nothing and leaves the dialog to the user
    // again (every search too large): the caller shows it once more.
    bool reopenRequested() const { return m_reopen; }
    void clearReopen() { m_reopen = false; }

    QTableWidget *Flex1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6;
    QCheckBox *Check1;
    QScrollBar *Bar1;
    QPushButton *Command1, *Command2;

private:
    void Command1_Click();
    void Check1_Click();
    // Checks the entries of the chosen mode; false after a message.
    bool checkEntries(bool reverse);
    // The searches, the report and the totals.
    enum class RunEnd { Written, NotWritten, Reopen };
    RunEnd runSlider();
    RunEnd runReverse();
    RunEnd writeAndTell(const BarRunResult &best, double kerf, BarRunKind kind);

    BarInput m_input;
    QString m_report; // the report file written by the run (Written)
    bool m_reopen = false;
    qint16 m_start = 0, m_end = 0, m_step = 0;
};

} // namespace kerfwise
