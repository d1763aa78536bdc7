#pragma once
// The parameter dialogs of the outside optimiser: yhForm for bars ("线材优化")
// and yhForm2 for sheets ("板材优化"). They work on the shared state that the
// bar and sheet commands stored (MyApp, dbSheet, yhRange, pt).
#include "fenwright/forms/form_base.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace fenwright::optimiser {

class yhForm : public FormBase {
    Q_OBJECT
public:
    yhForm();
    void load() override;

    QLineEdit *Text1, *Text2, *Text3;
    QCheckBox *Check1;
    QPushButton *Command1, *Command2;

private:
    void onOk();
};

class yhForm2 : public FormBase {
    Q_OBJECT
public:
    yhForm2();
    void load() override;

    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5;
    QCheckBox *Check1, *Check2;
    QPushButton *Command1, *Command2;

private:
    void onOk();
};

} // namespace fenwright::optimiser
