#pragma once
// The expression editor of a profile type's area formula and the dialog
// for one formula parameter.
#include "alloydex/core/calculator.h"

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;

namespace alloydex {

// One parameter: its name, display name and description.
class TfrmParams : public QDialog {
    Q_OBJECT
public:
    explicit TfrmParams(QWidget *parent = nullptr);

    QGroupBox *RzGroupBox1;
    QLabel *Label1, *Label2, *Label3;
    QLineEdit *edtName, *edtCaption, *edtMemo;
    QPushButton *btnOK, *btnCancel;

    int Mode = 0;                     // 0 add, 1 modify
    TVariables *ParamList = nullptr;  // the formula's parameters
    QString OldName;                  // modify: the parameter's current name

    void SetMode(int mode) { Mode = mode; }
    bool NameExists();
    void edtNameExit();
    void btnOkClick();
    bool CheckInput();
    bool CheckName();
    bool CheckCaption();

    void done(int r) override;

private:
    bool m_closing = false;
};

// The expression editor: the expression, the formula's parameters and the
// palettes of operators and functions.
class TfmExpr : public QDialog {
    Q_OBJECT
public:
    explicit TfmExpr(QWidget *parent = nullptr);

    QGroupBox *RzGroupBox3, *RzGroupBox4, *RzGroupBox1, *RzGroupBox2;
    QPlainTextEdit *Memo_Expr;
    QListWidget *ListBox_Style, *ListBox_Name;
    QLabel *Label5, *Image1, *Label_Hint;
    QLineEdit *Edit_Demo;
    QPushButton *btnOk, *btnCancel;
    QMenu *PMenu_Param;
    QAction *MItem_Add, *MItem_Delete, *MItem_Modify;

    TCalculator *Calculator = nullptr;
    QStringList ParamNames, OperatorNames, FunctionNames;
    QStringList Hints, Demos, InsertTexts, CaretBacks;
    QStringList ParamDescriptions;

    void SetCalculator(TCalculator *calculator);
    // The parameter descriptions joined with ";".
    QString GetParamsText() const;
    // The expression as the memo's lines, each followed by CR LF.
    QString MemoLinesText() const;
    int GetIndex() const;

    void ListBox_StyleClick();
    void ListBox_NameClick();
    void ListBox_NameDblClick();
    void PMenu_ParamPopup();
    void MItem_AddClick();
    void MItem_DeleteClick();
    void MItem_ModifyClick();
    void BtnOkClick();
    bool CheckExpression();

private:
    void showEntry(int index);
    QString paramEntry(const QString &name, const QString &memo) const;
    QMenu *m_nameMenu = nullptr;
};

} // namespace alloydex
