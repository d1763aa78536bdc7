// Test support without the shell: private copies of shared files, runs of
// code in a child process whose file writes fail as on a full disk or that
// meets permissions as an ordinary user, and how long a test waits.
#pragma once

#include <QString>
#include <QStringList>

class QProcess;
#include <functional>

namespace fx::shelltest {

// How long a test waits for what it needs (a program's or helper's end, a
// file, a line of output, a lock): as long as ctest lets the test run
// (FX_TEST_TIMEOUT, cmake/fx.cmake). A busy machine slows a test down but
// does not fail it; a test that hangs is ended by ctest's own timeout.
inline constexpr int kTestWaitMs = FX_TEST_WAIT_MS;

// A copy of a file for this test process alone (made once, in a folder of
// the process under the test scratch folder; the same name). A workbook a
// test opens for editing is locked while open, so tests running side by side
// open copies, never one shared file in the source tree.
QString privateCopy(const QString &file);
// privateCopy of samples/sample-job.xlsx.
QString sampleJob();

// The last run's file of a kind in a program's own scratch folder, as its plan
// window is started with: for "temp.xxt" the "temp-N.xxt" of the highest N
// there, or "temp-1.xxt", the first a run writes, when there is none yet.
QString lastRunFile(const QString &ownFolder, const QString &name);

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
// An empty folder (mode 755) named `name` that the ordinary user may enter:
// under the test scratch folder when that user may reach it there, else in
// a folder of this test process in the system's temporary folder (removed
// when the process ends), as a checkout in a private folder (mode 700) is
// out of that user's reach. Empty, with *why saying so, when there is none.
QString ordinaryUserFolder(const QString &name, QString *why);
// Copies the named programs of the assembled install folder, with every
// library there, into the folder: the copies run from there, also for a user
// who cannot reach the build folder (each program finds its libraries beside
// itself). True when everything was copied.
bool copyInstalledPrograms(const QStringList &programs, const QString &folder);

} // namespace fx::shelltest
