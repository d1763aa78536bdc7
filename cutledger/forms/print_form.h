#pragma once
// PrintForm, "下料单打印": prints cutting-list pages one by one, each page as
// its own print job with its own print area ($A$r:$R$r+33): every page, or
// only those whose window count (I of the page's second row) is above zero,
// over every sheet of every open workbook, every sheet of the active
// workbook, or the active sheet. It can first give each sheet a fixed page
// setup (margins 28/28/30/30, footer 18, landscape). The choices are kept in
// section cs5 of sysInfo.ini.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QRadioButton;

namespace fx::excel {
class Worksheet;
}

namespace cutledger {

class PrintForm : public QDialog {
    Q_OBJECT
public:
    explicit PrintForm(QWidget *parent = nullptr);

    // Form_Load: the choices of cs5; a value that is not a truth value (Op1-Op5)
    // or a whole number (Ch1) raises VbError 13 to the calling command.
    void Form_Load();
    void Command1_Click();   // saves the choices and prints
    void Command2_Click();   // closes the dialog

private:
    void printPagesOf(fx::excel::Worksheet &sheet);

    // A line for each sheet whose walk ended at a page without the marker
    // while cutting lists followed (the run's closing message names them).
    QStringList m_stopped;
    QRadioButton *Option1, *Option2, *Option3, *Option4, *Option5;
    QCheckBox *Check1;
};

// The window count of a page as the page filter reads it: the number the
// cell's text begins with (an empty cell or a text without a leading number is
// 0; "2樘" is 2). An error value raises VbError 13.
double pageWindowCount(fx::excel::Worksheet &sheet, int pageTop);

} // namespace cutledger
