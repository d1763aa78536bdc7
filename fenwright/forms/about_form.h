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

// The system-information program is not available on this system.
void StartSysInfo();

} // namespace fenwright
