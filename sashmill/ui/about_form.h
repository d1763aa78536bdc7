#pragma once
// frmAbout: the About box, a child of the main window.
#include <QWidget>

namespace sashmill {

class AboutForm : public QWidget {
    Q_OBJECT
public:
    explicit AboutForm(QWidget *parent = nullptr);
};

// "系统信息": the window of what the system says about itself and the
// program's folder (fx::showSystemInformation).
void StartSysInfo();

} // namespace sashmill
