// Test support: runs the workbook shell of the assembled install folder on a
// script, as a user's automation would, and collects its transcript.
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Transcript lines print as text when a comparison fails.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace fx::shelltest {

// What a run of the shell gave: its exit status (-1 when it crashed or was
// stopped) and the lines of its transcript, empty ones left out.
struct ShellRun {
    int status = -1;
    QStringList lines;
};

// Writes the script (UTF-8) to scriptPath and runs fenestrix-shell --script on
// it, with --install installFolder when one is given.
ShellRun runShellScript(const QString &scriptPath, const QString &script, const QString &installFolder = QString(),
                        int timeoutMs = 60000);

// An empty folder at the path: anything there before is removed.
QString scratchFolder(const QString &path);

// A scratch folder holding copies of the assembled install folder's settings,
// scratch and database folders (sysInfo.ini, temp, mdb).
QString copyOfAssembledInstall(const QString &path);

} // namespace fx::shelltest
