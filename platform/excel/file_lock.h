#pragma once
// The mark a program leaves beside a workbook it has open for editing: the
// file ".~NAME.lock" in the workbook's folder, holding who opens it (user,
// computer, process, since when) and locked (flock) by the program for as long
// as the workbook is open. It is removed when the workbook is closed; one
// whose lock no process holds any more (the program crashed or was killed)
// is stale and simply taken over.
//
// Other programs' marks are honoured alike: LibreOffice's ".~lock.NAME#" (a
// line "name,user,computer,date,profile;") and a spreadsheet program's owner
// file "~$NAME" (the user's name, length-prefixed, at its start). While one
// is there the workbook counts as held by that program. LibreOffice's of
// this computer is possibly stale once no LibreOffice process of its user
// has the workbook open any more.
#include <QString>

namespace fx::excel {

struct LockOwner {
    QString user;
    QString host;
    qint64 pid = 0;
    QString since;   // "2026-12-13 06:00"
    QString lockFile;        // the lock file that names the holder
    bool foreign = false;    // another program's lock file (not this suite's own)
    bool possiblyStale = false; // on this computer, and the program it names no longer runs
};

// Who holds a lock, in words: "用户 u，计算机 h，进程 12，2026-12-13 06:00 起"
// (the parts the lock file gives; empty when it gives none).
QString lockOwnerText(const LockOwner &owner);
// The same in brackets for the end of a message: "（用户 u，…）", or empty;
// another program's lock file is named, and one whose holder seems to have
// ended is said to be possibly left over.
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
// Another program's lock file beside it makes it HeldByOther, also while
// this process holds its own lock.
LockResult takeWorkbookLock(const QString &workbookPath, LockOwner *owner = nullptr);
// For a holder judged possibly stale, once the user has said it is gone:
// removes that lock file (when it still says what it said) and takes the
// lock. HeldByOther when the lock changed meanwhile.
LockResult takeOverStaleLock(const QString &workbookPath, const LockOwner &owner, LockOwner *now = nullptr);
// The user decides about a possibly stale lock: asks (Yes/No, under the
// title) whether to remove the lock file and go on; Yes takes it over.
// Taken, or HeldByOther (No, or the lock changed meanwhile; *now says who).
// about, when given, is a paragraph the question adds before it asks (what
// else waits on the workbook).
LockResult askToTakeOverStaleLock(const QString &workbookPath, const LockOwner &owner, const QString &title,
                                  LockOwner *now = nullptr, const QString &about = QString());
// Gives up this process's lock of the workbook (removing the file); nothing when not held.
void releaseWorkbookLock(const QString &workbookPath);

} // namespace fx::excel
