#pragma once
// bhForm, "下料单编号": writes a running drawing number (prefix, then the
// running number with at least two digits) into G33 of every cutting-list page
// of the chosen scope. Its choices are kept in section cs4 of sysInfo.ini,
// written before each run and read when the dialog opens.
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace cutledger {

class bhForm : public QDialog {
    Q_OBJECT
public:
    explicit bhForm(QWidget *parent = nullptr);

    // Form_Load: the start-number list, then the choices of cs4. A scope key
    // that is not "True" or "False" raises VbError 13.
    void Form_Load();
    void Command1_Click();   // saves the choices and numbers the pages
    void Command2_Click();   // closes the dialog

private:
    void saveChoices();
    // Numbers the pages of the chosen scopes; returns a line for each sheet
    // whose walk ended at a page without the marker while cutting lists followed.
    QStringList numberPages(int start);

    QRadioButton *Option1, *Option2, *Option3;
    QLineEdit *Text1;
    QComboBox *Combo1;
};

// The number text of a page: the trimmed prefix, "0" below 10, the number.
QString drawingNumberText(const QString &prefix, int number);

} // namespace cutledger
