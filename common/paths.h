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

// A folder setting as the programs use it. The shipped setting files name the
// install folder's own folders relatively ("mdb", "output"), so that a copied or
// moved install folder uses its own; such a value is resolved against the
// install folder when it is read. An absolute value (a user's choice) is kept,
// and an empty one stays empty.
QString settingFolder(const QString &installFolder, const QString &value);

// The suite's output folder: the setting "Option" "Text4" of sysInfo.ini in
// the install folder, resolved as settingFolder does; empty when not set.
QString outputFolder(const QString &installFolder);

// A path as messages show it to the user: the platform's own separators
// throughout, wherever its parts came from (settings written the Windows way
// or folders the system gave).
QString shownPath(const QString &path);
// The shown path of a file in a folder: shownPath(joinPath(folder, name)).
QString shownPath(const QString &folder, const QString &name);

// A file's path as two programs can compare it and every message names it:
// links and "." resolved (the file's own path when it is there, else its
// folder's with the name added), else the absolute clean path. A job opened
// through a linked folder is so named one way by every program.
QString resolvedFilePath(const QString &file);

// Error 76's description naming the folder that is not there:
// "路径未找到:文件夹“D:\数据\mdb”不存在".
QString missingFolderText(const QString &folder);

// True when the name is a plain file name (no separator, not "." or "..").
bool isPlainFileName(const QString &name);

} // namespace fx
