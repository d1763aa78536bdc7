#pragma once
// The mark a program leaves beside a workbook it has open for editing: the
// file ".~NAME.lock" in the workbook's folder, holding who opens it (user,
// computer, process, since when) and locked (flock) by the program for as long
// as the workbook is open. It is removed when the workbook is closed; one
// whose lock no process holds any more (the program crashed or was killed)
// is stale and simply taken over.
#include <QString>

namespace fx::excel {

struct LockOwner {
    QString user;
    QString host;
    qint64 pid = 0;
    QString since;   // "2026-12-13 06:00"
};

// Who holds a lock, in words: "用户 u，计算机 h，进程 12，2026-12-13 06:00 起"
// (the parts the lock file gives; empty when it gives none).
QString lockOwnerText(const LockOwner &owner);
// The same in brackets for the end of a message: "（用户 u，…）", or empty.
QString lockOwnerNote(const LockOwner &owner);

// The lock file of a workbook.
QString lockFileOf(const QString &workbookPath);

enum class LockResult {
    Taken,        // this program now holds it (or already did)
    HeldByOther,  // a running program holds it; *owner says who
    NotPossible,  // no lock can be made there (a read-only folder ...): nothing held
};

// Takes the lock of a workbook for this process; several takes of the same
// workbook in one process share one lock, released with the last release.
LockResult takeWorkbookLock(const QString &workbookPath, LockOwner *owner = nullptr);
// Gives up this process's lock of the workbook (removing the file); nothing when not held.
void releaseWorkbookLock(const QString &workbookPath);

} // namespace fx::excel
