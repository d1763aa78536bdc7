#pragma once
// The record dialogs of the price tables: inData (profile weights, lcName),
// inData1 (hardware prices, pjName) and inData2 (glass prices, blName, or in
// its cut-down form the fixed fees, FyTable). The opener sets MyFrom, MyMode
// and MyTableNo, creates the dialog (which loads its boxes from the
// price-table window's current row, or from the raw data editor's current
// row when MyFrom is 2), hides the step buttons where it must and shows it
// modally. OK stores and leaves the dialog open; "上一条"/"下一条" step
// through the price-table window's grid.
#include <QDialog>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTableWidget;

namespace stockvault {

class RecordDialog : public QDialog {
    Q_OBJECT
public:
    void setStepButtonsVisible(bool visible);
    // Moves the price-table window's grid one row: 1 up, any other value down;
    // sets the step buttons from the new row. A row the grid lacks leaves it.
    void FlexMove(QTableWidget *Flex, int MyIndex);
    virtual void ok() = 0;

protected:
    RecordDialog(QWidget *parent, const QString &name);
    // Fills the boxes from the price-table window's current row.
    virtual void loadFromPriceGrid() = 0;
    void step(int MyIndex);
    // In modify mode: previous off on row 1, next off on the last row.
    void stepButtonsFromRow();
    QLabel *addLabel(int row, const QString &name, const QString &caption);
    QLineEdit *addText(int row, const QString &name, const QString &caption);
    QComboBox *addCombo(int row, const QString &name, const QString &caption);
    void addButtons(int row);

    QGridLayout *m_grid = nullptr;
    QPushButton *m_commands[4] = {};
};

// The grid of the price-table window, or nullptr when it is not open.
QTableWidget *priceGrid();
// The grid of a tab of the raw data editor, or nullptr.
QTableView *rawGrid(int tab);

class InData : public RecordDialog {
    Q_OBJECT
public:
    explicit InData(QWidget *parent = nullptr);
    void ok() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadFromPriceGrid() override;
    void fillNames();
    QLineEdit *Text1, *Text2, *Text3, *Text4;
    QComboBox *Combo1, *Combo2, *Combo3;
    QRadioButton *Option1, *Option2;
    bool m_leavingSeries = false; // the series box's editing is ending: no pick
};

class InData1 : public RecordDialog {
    Q_OBJECT
public:
    explicit InData1(QWidget *parent = nullptr);
    void ok() override;

private:
    void loadFromPriceGrid() override;
    void fillNames();
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7;
    QComboBox *Combo1, *Combo2;
};

class InData2 : public RecordDialog {
    Q_OBJECT
public:
    explicit InData2(QWidget *parent = nullptr);
    void ok() override;
    bool feeMode() const { return m_fee; }

private:
    void loadFromPriceGrid() override;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    bool m_fee = false;
    QString m_feeName; // the fee name last loaded: modification finds the row by it
};

} // namespace stockvault
