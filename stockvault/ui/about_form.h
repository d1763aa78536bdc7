#pragma once
// frmAbout: Stockvault's About box, a window of its own kept above the others.
#include <QDialog>

namespace stockvault {

class AboutForm : public QDialog {
    Q_OBJECT
public:
    explicit AboutForm(QWidget *parent = nullptr);
};

// The system-information program is found through the registry, which this
// platform does not have: the box reports that it is not available.
void StartSysInfo();

} // namespace stockvault
