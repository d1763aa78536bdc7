#pragma once
// The drawing program that the add-in workbook's RunCad starts: the shell's
// setting when one is made, else the desktop's default program for DXF files.
#include <QString>
#include <QStringList>

namespace fx::shell {

// The program and its arguments from the desktop's default application for
// .dxf files (mimeapps.list in the XDG configuration and data folders, then
// the application's .desktop entry, its field codes left out); empty when the
// desktop names none or its program is not found.
QStringList desktopDxfCommand();

// The program with its arguments: the setting (a program path) when it is
// set, else desktopDxfCommand(). Empty when there is none.
QStringList cadCommand(const QString &setting);

} // namespace fx::shell
