// Test support without the shell: private copies of shared files, and runs
// of code in a child process whose file writes fail as on a full disk.
#pragma once

#include <QString>

class QProcess;
#include <functional>

namespace fx::shelltest {

// A copy of a file for this test process alone (made once, in a folder of
// the process under the test scratch folder; the same name). A workbook a
// test opens for editing is locked while open, so tests running side by side
// open copies, never one shared file in the source tree.
QString privateCopy(const QString &file);
// privateCopy of samples/sample-job.xlsx.
QString sampleJob();

// Runs the body in a forked child whose files may grow to at most `limit`
// bytes (RLIMIT_FSIZE, SIGXFSZ ignored, so a longer write fails with EFBIG as
// on a full disk), and gives back the text the body returned; an exception
// escaping the body gives "exception: " and its text. status is -1 when the
// child did not end normally.
struct ChildRun {
    int status = -1;
    QString text;
};
ChildRun runWithFileSizeLimit(qint64 limit, const std::function<QString()> &body);

// For a body run in a forked child: a small file system of its own (tmpfs of
// `size`, "64k") mounted on the folder, in a mount namespace of the child's
// own (no privileges needed where user namespaces are allowed); false where
// this machine allows none.
bool mountSmallDisk(const QString &folder, const QString &size);
// Fills the file system of the folder to its last byte (a file "filler"):
// the next write there fails with ENOSPC, a full disk.
void fillDisk(const QString &folder);

// Programs that must meet folder and file permissions as a user does run as
// an ordinary user: when this process is the superuser (whom the system lets
// write into any folder), as uid and gid 65534 without other groups;
// otherwise as this process's own user.
// The body in a forked child as that user (see runWithFileSizeLimit).
ChildRun runAsOrdinaryUser(const std::function<QString()> &body);
// The process starts its program as that user.
void startAsOrdinaryUser(QProcess &process);
// Gives the file or folder, and all a folder holds, to that user; true when done.
bool giveToOrdinaryUser(const QString &path);

} // namespace fx::shelltest
