#pragma once
// The install folder is handed around as a text without trailing separator;
// names from the settings and the programs are written the Windows way
// ("\temp\temp.xxt"). These helpers turn such names into native paths.
#include <QString>

namespace fx {

// Joins a folder and a backslash- or slash-separated relative name:
// joinPath("/opt/fx", "\\temp\\temp.xxt") == "/opt/fx/temp/temp.xxt".
QString joinPath(const QString &folder, const QString &relative);

// A folder as handed to the add-ins: native separators, no trailing separator.
QString normalFolder(const QString &folder);

// True when the name is a plain file name (no separator, not "." or "..").
bool isPlainFileName(const QString &name);

} // namespace fx
