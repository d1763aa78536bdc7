#pragma once
#include <QString>
#include <QStringList>

namespace fx::shell {
// Opens the shell's window with the given workbooks and runs the event loop.
int runWindow(const QString &installFolder, const QStringList &files);
} // namespace fx::shell
