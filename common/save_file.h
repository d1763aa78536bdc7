#pragma once
// Replacing a user's file whole or not at all. The new bytes go to a
// temporary file beside the target (".~NAME.xxxxxxxx.tmp"), created private
// and given the target's access before a byte is written, every write and
// the sync checked, and only a complete file is renamed over the target. A
// failure leaves the old file as it was, removes the temporary file and
// gives the errno of the step that failed.
//
// A running save holds a lock on its temporary file, so the leftovers of a
// save that was killed (no lock, older than a minute) are cleared by the
// next save of the same file, and another program's save in progress never is.
#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <functional>

namespace fx {

// The file a save writes: a symbolic link is followed to the file it names,
// so that saving through a link writes the linked file and keeps the link.
// A link to a file not there yet names the file to create.
QFileInfo savedFileOf(const QString &path);

// Writes the bytes over the file (see above). 0 on success, else the errno
// of the failed step (ENOSPC for a full disk, EFBIG, EACCES, ENOENT for a
// missing folder ...). beforeRename, when given, runs with the complete
// temporary file just before the rename (tests kill the process there).
int replaceFileBytes(const QString &path, const QByteArray &bytes,
                     const std::function<void(const QString &)> &beforeRename = {});

// The reason for an errno of replaceFileBytes in words: "磁盘已满" ...
QString saveErrorReason(int errnum);

// True for the name of a temporary file that a save of `fileName` writes
// (".~NAME.xxxxxxxx.tmp", and ".~NAME.xxxxxxxx.tmp.XXXXXX" of older versions).
bool isSaveTemporaryOf(const QString &name, const QString &fileName);

} // namespace fx
