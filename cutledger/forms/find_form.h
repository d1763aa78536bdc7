#pragma once
// FindForm: rewrites every qualifying cell of the application's selection by
// one of three operations (replace a text; insert a text before or after every
// marker; insert a text at the start or the end), applied to the cell values
// that are text or to the cell formulas. It keeps no settings.
#include <QDialog>

class QLineEdit;
class QRadioButton;

namespace cutledger {

class FindForm : public QDialog {
    Q_OBJECT
public:
    explicit FindForm(QWidget *parent = nullptr);

    void Form_Load();
    void RefreshOptions();
    void cmdOK_Click();
    void cmdCancel_Click();

    QString ReplaceStr(const QString &text) const;
    QString InsertStrMiddle(const QString &text) const;
    QString InsertStr(const QString &text) const;

    bool TextMode = true;

private:
    void targetClicked();

    QRadioButton *opChangeText, *opChangeFormula;
    QRadioButton *opReplace, *opInsertMiddle, *opInsert;
    QRadioButton *opFrontMiddle, *opBackMiddle, *opFront, *opBack;
    QLineEdit *txtOldStr, *txtNewStr, *txtSpecialStr, *txtInsertStrMiddle, *txtInserStr;
};

} // namespace cutledger
