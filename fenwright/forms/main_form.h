#pragma once
// The control panel "主控面板": job switches, scope, run, help, close.
#include "form_base.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace fenwright {

class MainForm : public FormBase {
    Q_OBJECT
public:
    MainForm();
    void load() override;

    QGroupBox *Frame1, *Frame2;
    std::array<QCheckBox *, 15> Check{};     // Check[1] .. Check[14]
    std::array<QRadioButton *, 5> Option{};  // Option[1] .. Option[4]
    QPushButton *Command1, *Command2, *Command3;

private:
    void run();
    void help();
};

} // namespace fenwright
