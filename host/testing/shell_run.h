// Test support: runs the workbook shell of the assembled install folder on a
// script, as a user's automation would, and collects its transcript.
#pragma once

#include "host/testing/qstring_print.h"
#include "host/testing/test_files.h"

#include <QProcess>
#include <QString>

#include <QStringList>
#include <memory>
#include <ostream>

class QProcess;


namespace fx::shelltest {

// What a run of the shell gave: its exit status (-1 when it crashed or was
// stopped) and the lines of its transcript, empty ones left out.
struct ShellRun {
    int status = -1;
    QStringList lines;
};

// Writes the script (UTF-8) to scriptPath and runs fenestrix-shell --script on
// it, with --install installFolder when one is given, until it ends (at most
// kTestWaitMs; then it is killed). The shell's settings
// (XDG_CONFIG_HOME, XDG_DATA_HOME) are the folder "shell-settings" beside the
// script, so runs from one folder see each other's kept toolbars.
// fileSizeLimit > 0 runs the shell with files limited to that many bytes,
// as limitFileSize does.
ShellRun runShellScript(const QString &scriptPath, const QString &script, const QString &installFolder = QString(),
                        qint64 fileSizeLimit = 0);

// This process's environment for a shell whose own settings (kept command
// bars, chosen programs; XDG_CONFIG_HOME, XDG_DATA_HOME) are kept in the
// folder, never in the user's settings.
QProcessEnvironment shellEnvironment(const QString &settingsFolder);

// Makes the process, when it starts, run with files limited to `limit` bytes
// (RLIMIT_FSIZE) and SIGXFSZ at its default action, as under a user's
// `ulimit -f`: a longer write fails (EFBIG) only in a program that ignores
// the signal itself; any other is ended by it.
void limitFileSize(QProcess &process, qint64 limit);

// Lowers the file-size limit of a running process to `limit` bytes, as
// `prlimit --pid PID --fsize` does; false when the system refused.
bool lowerFileSizeLimit(qint64 pid, qint64 limit);

// A shell run on a script in the background, as another user's program
// beside the one under test: started by the constructor (the script written
// as for runShellScript), ended by finish(), killed when still running at
// destruction.
class BackgroundShell {
public:
    BackgroundShell(const QString &scriptPath, const QString &script, const QString &installFolder = QString());
    ~BackgroundShell();
    BackgroundShell(const BackgroundShell &) = delete;
    BackgroundShell &operator=(const BackgroundShell &) = delete;
    qint64 pid() const;
    // Waits for its end (at most kTestWaitMs) and gives the run.
    ShellRun finish();

private:
    std::unique_ptr<QProcess> m_process;
};

// Waits until a program holds the workbook open for editing: the workbook
// is there and its lock file ".~NAME.lock" names its holder; false when
// that did not come within kTestWaitMs.
bool waitForHolder(const QString &workbook);

// An empty folder at the path: anything there before is removed.
QString scratchFolder(const QString &path);

// A scratch folder holding copies of the assembled install folder's settings
// and database folders (sysInfo.ini, mdb) and an empty scratch folder temp.
QString copyOfAssembledInstall(const QString &path);

} // namespace fx::shelltest

namespace fx::shelltest {

// What a run of a Python helper gave: its exit status (-1 when it could not
// run or crashed), standard output (UTF-8) and standard error.
struct PythonRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs the system's Python 3 on the code, with the arguments after it
// (sys.argv[1:]), until it ends (at most kTestWaitMs; then it is killed and
// err says so). Tests use it to write workbooks with openpyxl, as another
// program would, to have LibreOffice compute them, and to read back what the
// suite saved.
PythonRun runPython(const QString &code, const QStringList &args = {});

// Another program on a database: a Python process that opens the SQLite file
// at the path, runs `begin` ("BEGIN EXCLUSIVE", "BEGIN IMMEDIATE"), writes
// one row into `table` (one whole-number column) unless it is empty, and keeps
// its lock until the test lets it go (releaseLock), then rolls back and
// ends. Returned once the lock is held (its process name is "python3").
std::unique_ptr<QProcess> startLockHolder(const QString &path, const QString &begin = QStringLiteral("BEGIN EXCLUSIVE"),
                                          const QString &table = QString());
// Lets the lock holder go and waits for its end; true when it ended by itself.
bool releaseLock(QProcess &holder);

// LibreOffice holding a book open for editing, as a user's LibreOffice beside
// the test: in a profile of its own (made afresh in `profile`), a macro loads
// the book hidden and keeps it open until release(). LibreOffice writes its
// lock file ".~lock.NAME#" beside the book while it holds it.
class LibreOfficeHolder {
public:
    LibreOfficeHolder(const QString &book, const QString &profile);
    ~LibreOfficeHolder(); // ends LibreOffice if it still runs
    LibreOfficeHolder(const LibreOfficeHolder &) = delete;
    LibreOfficeHolder &operator=(const LibreOfficeHolder &) = delete;
    // Waits until LibreOffice holds the book (its lock file written); false,
    // with why(), when it ended first or did not within kTestWaitMs.
    bool waitUntilHolding();
    // Lets LibreOffice close the book and end, and waits for its end; false,
    // with why(), when it did not end by itself.
    bool release();
    // Ends LibreOffice at once, as a crash or a kill does: its lock stays.
    void kill();
    QString why() const { return m_why; }
    qint64 pid() const;

private:
    QString m_book, m_release, m_why;
    std::unique_ptr<QProcess> m_process;
};

// Writes an .xlsx at the path with openpyxl. `sheets` is Python source of a
// list of (sheet name, rows), rows a list of lists of cell values, e.g.
// [("Sheet1", [["门窗立面", None, 1200], [None, "=A1&\"x\""]])].
// Returns the run (status 0 on success).
PythonRun writeXlsxWithOpenpyxl(const QString &path, const QString &sheets);

// A book as LibreOffice computes it: openpyxl makes a workbook whose one
// sheet, named "S", the Python statements `fill` fill (the sheet is `ws`),
// and LibreOffice opens and saves it at the path with every formula's value.
// Returns the run (status 0 on success).
PythonRun writeComputedBook(const QString &path, const QString &fill);

// The sample job as another program saved it: samples/sample-job.xlsx loaded
// with openpyxl as `wb`, changed by the Python statements, saved at the path.
// Returns the run (status 0 on success).
PythonRun changedSampleJob(const QString &path, const QString &statements);

// The values of cells (A1 addresses) of a sheet as LibreOffice shows them on
// opening the book, in a profile of its own and its default en-US locale,
// read back with openpyxl, one line a cell: numbers to ten digits,
// TRUE/FALSE, texts and error values as written. With recalculate it
// calculates every formula again; without, it does as its default settings
// do with the file. Empty when it could not run.
QStringList libreOfficeValues(const QString &book, const QString &sheet, const QStringList &cells, bool recalculate = false);
// Reads an .xlsx with openpyxl and gives one line per non-empty cell:
// "SHEET!A1<TAB>repr(value)" in sheet order, then row by row; formulas come
// back as their text ("=SUM(A1:A3)"). Sheet names come first as
// "sheet<TAB>NAME<TAB>state". Empty list when openpyxl could not read it.
QStringList readXlsxWithOpenpyxl(const QString &path);

// LibreOffice's printed pages of a workbook: the book exported as the PDF
// at `pdf` (what its File ▸ Export as PDF prints), in a profile of its own.
// Returns the run (status 0 on success).
PythonRun printWithLibreOffice(const QString &book, const QString &pdf);

// The words of a PDF as pdftotext reads them, one line each, by page, then
// from top to bottom and left to right: "PAGE:MIDDLE<TAB>LEFT RIGHT<TAB>WORD",
// positions in points and MIDDLE the height of the word's middle, rounded,
// so that the words of one printed line share "PAGE:MIDDLE". A text clipped
// at its cell's edge is still whole in the PDF: its RIGHT reaches past the
// LEFT of the word after it.
QStringList pdfWords(const QString &file);

} // namespace fx::shelltest
