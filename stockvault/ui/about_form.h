#pragma once
// frmAbout: Stockvault's About box, a window of its own kept above the others.
#include <QDialog>

namespace stockvault {

class AboutForm : public QDialog {
    Q_OBJECT
public:
    explicit AboutForm(QWidget *parent = nullptr);
};

// "系统信息": the window of what the system says about itself and the
// program's folder (fx::showSystemInformation).
void StartSysInfo();

} // namespace stockvault
