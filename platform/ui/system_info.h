#pragma once
// The About boxes' "系统信息": a window of what the system says about itself
// (operating system, processor, memory, Qt and its build, the install folder),
// which a user can read out or copy when asking for help.
#include <QString>

#include <memory>

class QDialog;

namespace fx {

// The lines shown, one "name: value" a line.
QString systemInformationText(const QString &installFolder);

// The window itself, not yet shown.
std::unique_ptr<QDialog> systemInformationDialog(const QString &installFolder);

// Shows the window "系统信息" modally over the window in front (through ui(),
// so a script sees "dialog frmSysInfo shown").
void showSystemInformation(const QString &installFolder);

} // namespace fx
