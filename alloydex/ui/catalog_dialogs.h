#pragma once
// The handbook's catalogue dialogs: adding a category, adding a sub-item
// table, deleting either, editing a user profile type, and finding a text.
// They check the user's input; the handbook window changes the data.
#include "alloydex/core/gif_picture.h"
#include "alloydex/core/handbook_model.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;

namespace alloydex {

class DrawGrid;
class GroupBar;

// Captions of the category groups (all groups but the first and the last).
QStringList CategoryCaptions(const GroupBar &bar);

class TfrmAddmetaltype : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddmetaltype(QWidget *parent = nullptr);
    GroupBar *Bar = nullptr;
    QGroupBox *RzGroupBox1;
    QLineEdit *edtType;
    QPushButton *btnOk, *btnCancel;
    void btnOkClick();
};

class Tfrmzimu : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmzimu(QWidget *parent = nullptr);
    GroupBar *Bar = nullptr;
    tshmateltypelist *SystemTypes = nullptr;
    tshmateltypelist *UserTypes = nullptr;
    int ChosenGroup = -1;

    QGroupBox *RzGroupBox1;
    QLabel *Label1, *Label2, *Label3, *Label4;
    QLineEdit *edtName, *edtDensity;
    QComboBox *cbbParent, *cbbType;
    DrawGrid *DrawGrid1;
    QPushButton *btnOk, *btnCancel;

    void FormShow();
    void cbbParentChange();
    void cbbTypeChange();
    void DrawGridSelectCell(int r);
    void btnOkClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void drawCell(QPainter &p, const QRect &rect, int c, int r, bool selected, bool focused);
};

class TfrmDeleteMetalType : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDeleteMetalType(QWidget *parent = nullptr);
    GroupBar *Bar = nullptr;
    int Mode = 0;            // 1 sub-item, 2 category
    int ChosenGroup = -1;

    QGroupBox *GroupBoxFL, *GroupBoxZM;
    QComboBox *cbbFL, *CbbZM;
    QPushButton *btnOk, *btnCancel;

    void FillCategories(GroupBar *bar);
    void SetMode(int mode);
    void cbbFLChange();
    void btnOkClick();

private:
    void placeButtons();
};

class TfrmMetalTypeEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMetalTypeEditor(QWidget *parent = nullptr);
    TshMatelType *Type = nullptr;
    GifPicture Picture;      // what Image shows

    QLabel *Label1, *Label2, *Label3;
    QLineEdit *edtName, *edtFormula;
    QToolButton *SpeedButton1, *SpeedButton2;
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    QListWidget *HelpList;
    QTreeWidget *ParamsSpec;
    QLabel *Image;
    QPushButton *btnOk, *btnCancel;

    void LoadType(TshMatelType *type);
    void SetDescription(const QString &text);
    void SetFormulaText(const QString &text);
    // The lines of ParamsSpec, symbol and meaning separated by a tab.
    QStringList ParamsSpecLines() const;
    void SpeedButton1Click();
    void SpeedButton2Click();
    void btnOkClick();

private:
    void showPicture();
};

class TfrmSearch : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSearch(QWidget *parent = nullptr);
    QString SearchText;

    QLabel *Label1, *Label2;
    QComboBox *cbbText, *cbbColumn;
    QGroupBox *GroupBox1, *GroupBox2;
    QRadioButton *rdbfromcurr, *rdbEntire, *rdbForward, *rdbBackward;
    QPushButton *btnOk, *btnCancel;

    void SetSearchText(const QString &text);
    void Button1Click();
};

} // namespace alloydex
