#pragma once
// frmAbout: the About box, a child of the main window.
#include <QWidget>

namespace sashmill {

class AboutForm : public QWidget {
    Q_OBJECT
public:
    explicit AboutForm(QWidget *parent = nullptr);
};

// Starts the system-information program named in the registry; there is no
// registry here, so it reports that the program is not available.
void StartSysInfo();

} // namespace sashmill
