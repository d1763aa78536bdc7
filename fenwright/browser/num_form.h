#pragma once
// The quantity-linkage dialog "数量关联": which sections to check, whether to
// link faulty quantities to the window count, the scope, and whether to show
// the log afterwards. Its choices live in section "cs3" of sysInfo.ini.
#include "fenwright/forms/form_base.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace fenwright::browser {

class NumForm : public FormBase {
    Q_OBJECT
public:
    NumForm();
    // Restores every control from "cs3"; a missing or malformed key raises VbError.
    void load() override;

    QGroupBox *Frame1, *Frame2;
    QCheckBox *Check[6];        // Check1..Check5 at their index
    QRadioButton *Option[5];    // Option1..Option4 at their index
    QPushButton *Command1, *Command2;

private:
    void run();
};

} // namespace fenwright::browser
