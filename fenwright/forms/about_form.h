#pragma once
// The about box "关于Fenestrix".
#include "form_base.h"

class QLabel;
class QPushButton;

namespace fenwright {

class frmAbout : public FormBase {
    Q_OBJECT
public:
    frmAbout();
    void load() override;

    QLabel *picIcon, *lblTitle, *lblVersion, *lblDescription, *lblDisclaimer;
    QPushButton *cmdOK, *cmdSysInfo;
};

// "系统信息": the window of what the system says about itself and the
// install folder (fx::showSystemInformation).
void StartSysInfo();

} // namespace fenwright
