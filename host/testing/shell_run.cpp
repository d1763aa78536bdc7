/*
 * Test helpers that run code and programs under controlled conditions and read back what they
 * leave. Forked children run a body under a file size limit or as uid 65534, with the body's text
 * returned through a pipe. Other helpers mount a small tmpfs and fill it, prepare folders that
 * user can enter, and copy the installed programs into them. The shell is started on a script,
 * either waited for or kept in the background, and python3 snippets write and read books with
 * openpyxl, convert them through headless LibreOffice, read PDF words and hold sqlite locks. Every
 * wait is bounded by kTestWaitMs, and a process that outlives it is killed.
 */
#include "host/testing/shell_run.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fx::shelltest {

namespace {

// Sets both the soft and the hard RLIMIT_FSIZE of the calling process, so the limit is inherited
// by children and across exec and cannot be raised again without privilege.
void limitOwnFileSize(qint64 limit)
{
    const struct rlimit rl = {rlim_t(limit), rlim_t(limit)};
    ::setrlimit(RLIMIT_FSIZE, &rl);
}

// Runs the body in a forked child after `prepare` (see runWithFileSizeLimit).
ChildRun runInChild(const std::function<void()> &prepare, const std::function<QString()> &body)
{
    // Forks; the child runs `prepare`, then `body`, and writes the body's text as UTF-8 into the
    // pipe; the parent collects it until end of file and reaps the child. When the pipe or the
    // fork fails, the ChildRun is returned as default-constructed.
    int fds[2];
    ChildRun r;
    if (::pipe(fds) != 0)
        return r;
    const pid_t pid = ::fork();
    if (pid < 0)
        return r;
    // Child side: only the write end is kept.
    if (pid == 0) {
        ::close(fds[0]);
        prepare();
        QByteArray text;
        // Exceptions of the body become its text, so the child never unwinds out of this function
        // into the forked copy of the caller.
        try {
            text = body().toUtf8();
        } catch (const std::exception &e) {
            text = QByteArray("exception: ") + e.what();
        } catch (...) {
            text = "exception";
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped, and
        // gives up on an error. _exit then ends the child without atexit handlers: a plain exit
        // would run the one registered by reachableTemporaryFolder and remove the folder the
        // parent still uses.
        const char *p = text.constData();
        qsizetype left = text.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, size_t(left));
            if (n <= 0)
                break;
            p += n;
            left -= n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // Parent side: its own write end is closed above, so read returns 0 only once the child has
    // exited and closed its own end.
    QByteArray text;
    char buf[4096];
    // A read interrupted by a signal is retried; any other error ends the collection with the text
    // so far.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        text.append(buf, n);
    }
    ::close(fds[0]);
    int status = 0;
    // Retried until the child is reaped, so no zombie is left behind.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The child's exit code, 0 after a body that returned, 111 after a failed change of user; -1
    // when a signal ended it.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.text = QString::fromUtf8(text);
    return r;
}

// Used both as uid and as gid.
constexpr uid_t kOrdinaryUser = 65534;

// Only a root process changes user; otherwise the body runs as the caller. Supplementary groups
// and the gid go first because after setuid the process may no longer change them. A failure ends
// the child with 111, so the body never runs with the old identity.
void becomeOrdinaryUser()
{
    if (::geteuid() != 0)
        return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryUser) != 0 || ::setuid(kOrdinaryUser) != 0)
        ::_exit(111);
}

} // namespace

// The modifier runs in the child between fork and exec. An ignored signal stays ignored across
// exec, so SIGXFSZ is set back to its default: a program that writes past the limit is then ended
// by the signal.
void limitFileSize(QProcess &process, qint64 limit)
{
    process.setChildProcessModifier([limit] {
        ::signal(SIGXFSZ, SIG_DFL);
        limitOwnFileSize(limit);
    });
}

// Sets another running process's soft and hard limits. Without privilege, the call fails when
// `limit` is above that process's current hard limit.
bool lowerFileSizeLimit(qint64 pid, qint64 limit)
{
    const struct rlimit rl = {rlim_t(limit), rlim_t(limit)};
    return ::prlimit(pid_t(pid), RLIMIT_FSIZE, &rl, nullptr) == 0;
}

// Here SIGXFSZ is ignored, so a write past the limit fails with EFBIG inside the body, which can
// report it, instead of ending the child.
ChildRun runWithFileSizeLimit(qint64 limit, const std::function<QString()> &body)
{
    return runInChild(
        [limit] {
            ::signal(SIGXFSZ, SIG_IGN);
            limitOwnFileSize(limit);
        },
        body);
}

// Works only on the calling process, which gets a mount namespace of its own; without root, a new
// user namespace is needed to be allowed to mount. The whole tree is first made private, so the
// tmpfs does not propagate back to the original namespace. For a size of "1M", the mount option is
// "size=1M".
bool mountSmallDisk(const QString &folder, const QString &size)
{
    const int flags = ::getuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
    return ::unshare(flags) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                   QStringLiteral("size=%1").arg(size).toLatin1().constData())
               == 0;
}

// Writes 1 KiB blocks until one fails, then single bytes into whatever room is left, so the disk
// ends up full to its last byte. Without buffering, each write reaches the file system at once and
// the failure is seen on that write.
void fillDisk(const QString &folder)
{
    QFile fill(folder + QStringLiteral("/filler"));
    fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    while (fill.write(QByteArray(1024, 'x')) > 0) {
    }
    while (fill.write(QByteArray(1, 'x')) > 0) {
    }
}

// The body runs as uid 65534 only when this process is root.
ChildRun runAsOrdinaryUser(const std::function<QString()> &body) { return runInChild(becomeOrdinaryUser, body); }

// The change of user happens in the started program's child before exec.
void startAsOrdinaryUser(QProcess &process) { process.setChildProcessModifier(becomeOrdinaryUser); }

namespace {

// True when the ordinary user may enter the folder (search every folder on
// its path), as tried by that user.
bool ordinaryUserMayEnter(const QString &folder)
{
    // The child prints access()'s result, "0" when allowed and "-1" when not; a child that could
    // not be started prints nothing, which counts as not allowed.
    const QByteArray path = QFile::encodeName(folder);
    return runAsOrdinaryUser([path] { return QString::number(::access(path.constData(), X_OK)); }).text == QLatin1String("0");
}

// rwxr-xr-x
const QFile::Permissions kOpenFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                       | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// This process's folder in the system's temporary folder (mode 755, removed
// when the process ends) when the ordinary user may enter it; else empty.
QString reachableTemporaryFolder()
{
    // Built on the first call and kept, null included, so the folder is made at most once per
    // process. QDir::tempPath() is tried first, then /tmp. A candidate that cannot be made, opened
    // to 755 or entered by the ordinary user is deleted, and with it its folder.
    static QTemporaryDir *own = [] {
        for (const QString &base : {QDir::tempPath(), QStringLiteral("/tmp")}) {
            auto *dir = new QTemporaryDir(base + QStringLiteral("/fenestrix-tests-XXXXXX"));
            if (dir->isValid() && QFile::setPermissions(dir->path(), kOpenFolder) && ordinaryUserMayEnter(dir->path())) {
                // Removed with everything the tests left in it when the process ends.
                std::atexit([] { delete own; });
                return dir;
            }
            delete dir;
        }
        return static_cast<QTemporaryDir *>(nullptr);
    }();
    return own ? own->path() : QString();
}

} // namespace

// The folder lies under FX_TEST_TMP unless this process is root and the ordinary user may not
// enter FX_TEST_TMP; the fallback is then the shared temporary folder. A non-root caller skips the
// check, since its bodies run as itself. `name` is emptied and made anew each time. On failure the
// result is "" and `why` is set, so `why` must not be null then.
QString ordinaryUserFolder(const QString &name, QString *why)
{
    QDir().mkpath(QStringLiteral(FX_TEST_TMP));
    QString base = QStringLiteral(FX_TEST_TMP "/ordinary-user");
    if (::geteuid() == 0 && !ordinaryUserMayEnter(QStringLiteral(FX_TEST_TMP))) {
        base = reachableTemporaryFolder();
        if (base.isEmpty()) {
            *why = QStringLiteral("the ordinary user (uid %1) may enter neither the test scratch folder %2 nor a folder "
                                  "made in the system's temporary folder %3")
                       .arg(kOrdinaryUser)
                       .arg(QStringLiteral(FX_TEST_TMP), QDir::tempPath());
            return QString();
        }
    }
    const QString folder = scratchFolder(base + QLatin1Char('/') + name);
    QFile::setPermissions(base, kOpenFolder);
    QFile::setPermissions(folder, kOpenFolder);
    return folder;
}

// Copies the given programs and every shared library of the install folder. An existing copy is
// removed first, since QFile::copy does not overwrite. `ok` is placed last in the expression, so
// one failure does not skip the remaining copies.
bool copyInstalledPrograms(const QStringList &programs, const QString &folder)
{
    const QDir install(QStringLiteral(FX_INSTALL_DIR));
    bool ok = true;
    const QStringList files =
        programs + install.entryList({QStringLiteral("*.so"), QStringLiteral("*.so.*")}, QDir::Files);
    for (const QString &file : files) {
        const QString copy = folder + QLatin1Char('/') + file;
        QFile::remove(copy);
        ok = QFile::copy(install.filePath(file), copy) && QFile::setPermissions(copy, kOpenFolder & ~QFile::WriteGroup) && ok;
    }
    return ok;
}

// A non-root caller cannot give files away, and true is returned. lchown changes symbolic links
// themselves, never their targets. Only a real folder is walked, hidden and system entries
// included, never a link to one. Each failure makes the result false, but the walk goes on.
bool giveToOrdinaryUser(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    bool ok = ::lchown(QFile::encodeName(path).constData(), kOrdinaryUser, kOrdinaryUser) == 0;
    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            ok = ::lchown(QFile::encodeName(it.next()).constData(), kOrdinaryUser, kOrdinaryUser) == 0 && ok;
    }
    return ok;
}

// Redirects only the XDG config and data homes; everything else comes from this process's
// environment.
QProcessEnvironment shellEnvironment(const QString &settingsFolder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsFolder + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), settingsFolder + QStringLiteral("/data"));
    return env;
}

namespace {

// Writes the script and starts the shell on it (see runShellScript).
void startShell(QProcess &p, const QString &scriptPath, const QString &script, const QString &installFolder,
                qint64 fileSizeLimit)
{
    // The script file is truncated and written before the shell starts, so a run never sees an
    // older script.
    QFile f(scriptPath);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(script.toUtf8());
    f.close();
    QStringList args;
    if (!installFolder.isEmpty())
        args << QStringLiteral("--install") << installFolder;
    args << QStringLiteral("--script") << scriptPath;
    // The shell's own settings (kept command bars, chosen programs) stay beside the
    // script: runs of one folder share them, the user's settings are never touched.
    p.setProcessEnvironment(shellEnvironment(QFileInfo(scriptPath).absolutePath() + QStringLiteral("/shell-settings")));
    // 0 means no limit.
    if (fileSizeLimit > 0)
        limitFileSize(p, fileSizeLimit);
    p.start(QStringLiteral(FX_INSTALL_DIR "/fenestrix-shell"), args);
}

// Waits for the process's end, at most as long as the test may run; one that
// did not end by then is killed.
void waitForEnd(QProcess &p)
{
    // waitForFinished is also false for a process that never started; its state is then NotRunning
    // and nothing is killed. After kill, the wait has Qt's default of 30 s.
    if (!p.waitForFinished(kTestWaitMs) && p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
}

// Only the standard output is read. Empty lines are dropped: "a\n\nb\n" gives ["a", "b"]. A crash,
// a kill after the wait, or SIGXFSZ gives status -1.
ShellRun finished(QProcess &p)
{
    waitForEnd(p);
    ShellRun r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    return r;
}

} // namespace

ShellRun runShellScript(const QString &scriptPath, const QString &script, const QString &installFolder,
                        qint64 fileSizeLimit)
{
    QProcess p;
    startShell(p, scriptPath, script, installFolder, fileSizeLimit);
    return finished(p);
}

// Starts without a file size limit and returns once the shell has started, or after kTestWaitMs.
BackgroundShell::BackgroundShell(const QString &scriptPath, const QString &script, const QString &installFolder)
    : m_process(std::make_unique<QProcess>())
{
    startShell(*m_process, scriptPath, script, installFolder, 0);
    m_process->waitForStarted(kTestWaitMs);
}

// A shell still running is killed and waited for.
BackgroundShell::~BackgroundShell()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

qint64 BackgroundShell::pid() const { return m_process->processId(); }

// Waits at most kTestWaitMs, then kills.
ShellRun BackgroundShell::finish() { return finished(*m_process); }

// For /x/job.xlsx the lock file is /x/.~job.xlsx.lock. A missing lock file has size 0, so the wait
// needs both a lock file with content and the workbook, checked every 20 ms.
bool waitForHolder(const QString &workbook)
{
    const QFileInfo book(workbook);
    const QString lockFile = book.absoluteDir().filePath(QStringLiteral(".~%1.lock").arg(book.fileName()));
    QDeadlineTimer deadline(kTestWaitMs);
    while (QFileInfo(lockFile).size() == 0 || !QFileInfo::exists(workbook)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// One folder per test process. The first file copied under a name is what every later call with
// that name returns. The copy is rw-r--r--, so it stays writable whatever the source's mode.
QString privateCopy(const QString &file)
{
    const QString folder = QStringLiteral(FX_TEST_TMP "/copies-%1").arg(qint64(::getpid()));
    const QString copy = folder + QLatin1Char('/') + QFileInfo(file).fileName();
    if (!QFileInfo::exists(copy)) {
        QDir().mkpath(folder);
        QFile::copy(file, copy);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    return copy;
}

QString sampleJob() { return privateCopy(QStringLiteral(FX_SOURCE_DIR "/samples/sample-job.xlsx")); }

// With name "run.log" and run-1.log and run-3.log present, the result is run-3.log: the text after
// "run-" up to the first dot is read as a number. A name that is not a number reads as 0, so the
// result is never below run-1.log, even when no file exists.
QString lastRunFile(const QString &ownFolder, const QString &name)
{
    const QFileInfo kind(name);
    const QString base = kind.completeBaseName();
    int last = 1;
    for (const QString &f : QDir(ownFolder).entryList({base + QStringLiteral("-*.") + kind.suffix()}, QDir::Files))
        last = std::max(last, f.mid(base.size() + 1).section(QLatin1Char('.'), 0, 0).toInt());
    return ownFolder + QStringLiteral("/%1-%2.%3").arg(base).arg(last).arg(kind.suffix());
}

// Anything left from an earlier run is removed first.
QString scratchFolder(const QString &path)
{
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Only sysInfo.ini and the mdb folder are copied, by cp -r.
QString copyOfAssembledInstall(const QString &path)
{
    scratchFolder(path);
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), QStringLiteral(FX_INSTALL_DIR "/sysInfo.ini"),
                                    QStringLiteral(FX_INSTALL_DIR "/mdb"), path});
    waitForEnd(cp);
    // The scratch folder as shipped, empty: what programs run on the
    // assembled install folder itself left there is theirs.
    QDir(path).mkpath(QStringLiteral("temp"));
    return path;
}

} // namespace fx::shelltest

namespace fx::shelltest {

// When python3 did not start, only `err` is set and the status stays as default-constructed.
// Output and errors are read after the end, when Qt has buffered them all.
PythonRun runPython(const QString &code, const QStringList &args)
{
    QProcess p;
    QStringList all{QStringLiteral("-c"), code};
    all += args;
    p.start(QStringLiteral("/usr/bin/python3"), all);
    PythonRun r;
    if (!p.waitForStarted(kTestWaitMs)) {
        r.err = QStringLiteral("python3 did not start: ") + p.errorString();
        return r;
    }
    const bool ended = p.waitForFinished(kTestWaitMs);
    if (!ended)
        waitForEnd(p);
    r.status = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    if (!ended)
        r.err += QStringLiteral("\npython3 had not ended after %1 s and was killed").arg(kTestWaitMs / 1000);
    return r;
}

// The connection is in autocommit, so `begin` (for example "BEGIN EXCLUSIVE") opens a transaction
// that stays open. A non-empty `table` takes a row insert as well. The function returns once
// "locked" is read, the script has ended, or kTestWaitMs has passed; the caller checks the
// process's state.
std::unique_ptr<QProcess> startLockHolder(const QString &path, const QString &begin, const QString &table)
{
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sqlite3, sys\n"
                             "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                             "c.execute(sys.argv[2])\n"
                             "if sys.argv[3]:\n"
                             "    c.execute('INSERT INTO \"%s\" VALUES (9)' % sys.argv[3])\n"
                             "print('locked', flush=True)\n"
                             "sys.stdin.read()\n"
                             "c.execute('ROLLBACK')\n"),
              path, begin, table});
    QByteArray out;
    QDeadlineTimer deadline(kTestWaitMs);
    while (p->state() != QProcess::NotRunning && !out.contains("locked") && !deadline.hasExpired()) {
        p->waitForReadyRead(100);
        out += p->readAllStandardOutput();
    }
    return p;
}

// Closing stdin ends the script's read; it rolls back and exits. True only for an end within the
// wait, a normal exit and code 0; a holder still running is killed.
bool releaseLock(QProcess &holder)
{
    holder.closeWriteChannel();
    const bool ended = holder.waitForFinished(kTestWaitMs);
    waitForEnd(holder);
    return ended && holder.exitStatus() == QProcess::NormalExit && holder.exitCode() == 0;
}

// `sheets` is a Python expression: [("A", [[1, None, "x"]])] gives sheet A with A1 = 1 and C1 =
// "x"; None cells stay empty. The default sheet is removed, so the book holds only the given
// sheets.
PythonRun writeXlsxWithOpenpyxl(const QString &path, const QString &sheets)
{
    const QString code = QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.Workbook()\n"
        "wb.remove(wb.active)\n"
        "for name, rows in SHEETS:\n"
        "    ws = wb.create_sheet(name)\n"
        "    for r, row in enumerate(rows, 1):\n"
        "        for c, v in enumerate(row, 1):\n"
        "            if v is not None:\n"
        "                ws.cell(row=r, column=c, value=v)\n"
        "wb.save(sys.argv[1])\n");
    return runPython(QStringLiteral("SHEETS = ") + sheets + QStringLiteral("\n") + code, {path});
}

// The book is converted by headless soffice on a fresh profile, and the values LibreOffice stored
// are read with data_only. With `recalculate`, the profile first gets the OOXMLRecalcMode setting.
// Booleans print as TRUE or FALSE and numbers as %.10g, so 0.1+0.2 gives "0.3"; other values print
// as Python's str. On any failure the result is an empty list.
QStringList libreOfficeValues(const QString &book, const QString &sheet, const QStringList &cells, bool recalculate)
{
    const PythonRun run = runPython(QStringLiteral(R"py(
import sys, os, subprocess, tempfile
from openpyxl import load_workbook
path, sheet, cells, recalculate = sys.argv[1], sys.argv[2], sys.argv[3].split(","), sys.argv[4] == "1"
with tempfile.TemporaryDirectory() as tmp:
    os.makedirs(tmp + "/profile/user")
    if recalculate:
        open(tmp + "/profile/user/registrymodifications.xcu", "w").write(
            '<?xml version="1.0" encoding="UTF-8"?><oor:items xmlns:oor="http://openoffice.org/2001/registry">'
            '<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse">'
            '<value>0</value></prop></item></oor:items>')
    out = os.path.join(tmp, "out")
    subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless", "--calc",
                    "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", out, path], check=True, capture_output=True,
                   env=dict(os.environ, LC_ALL="C.UTF-8"))
    ws = load_workbook(os.path.join(out, os.path.basename(path)), data_only=True)[sheet]
    for c in cells:
        v = ws[c].value
        if isinstance(v, bool):
            print("TRUE" if v else "FALSE")
        elif isinstance(v, (int, float)):
            print("%.10g" % v)
        else:
            print(v)
)py"),
                                    {book, sheet, cells.join(QLatin1Char(',')), recalculate ? QStringLiteral("1") : QStringLiteral("0")});
    if (run.status != 0)
        return {};
    return run.out.trimmed().split(QLatin1Char('\n'));
}

// `fill` is Python run with `ws`, the sheet "S", in scope. Passing the book through LibreOffice
// stores computed values before the book is copied to `path`.
PythonRun writeComputedBook(const QString &path, const QString &fill)
{
    return runPython(QStringLiteral(R"py(
import sys, os, shutil, subprocess, tempfile
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "S"
exec(sys.argv[2])
with tempfile.TemporaryDirectory() as tmp:
    src = os.path.join(tmp, "book.xlsx")
    wb.save(src)
    out = os.path.join(tmp, "out")
    subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless", "--calc",
                    "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", out, src], check=True, capture_output=True)
    shutil.copy(os.path.join(out, "book.xlsx"), sys.argv[1])
)py"),
                     {path, fill});
}

// The statements change `wb`, loaded from the sample in the sources rather than a private copy,
// and the result is saved to `path`.
PythonRun changedSampleJob(const QString &path, const QString &statements)
{
    return runPython(QStringLiteral("import sys, openpyxl\n"
                                    "wb = openpyxl.load_workbook(sys.argv[1])\n")
                         + statements + QStringLiteral("\nwb.save(sys.argv[2])\n"),
                     {QStringLiteral(FX_SOURCE_DIR "/samples/sample-job.xlsx"), path});
}

// Each sheet gives "sheet\t<title>\t<state>" first, then each non-empty cell gives
// "<title>!<cell>\t<repr>", as "S!A1\t1" or "S!B2\t'x'". The output is written as UTF-8 bytes, so
// Python's locale does not matter. On failure the result is an empty list.
QStringList readXlsxWithOpenpyxl(const QString &path)
{
    const QString code = QStringLiteral(
        "import sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "out = []\n"
        "for ws in wb.worksheets:\n"
        "    out.append('sheet\\t%s\\t%s' % (ws.title, ws.sheet_state))\n"
        "for ws in wb.worksheets:\n"
        "    for row in ws.iter_rows():\n"
        "        for c in row:\n"
        "            if c.value is not None:\n"
        "                out.append('%s!%s\\t%r' % (ws.title, c.coordinate, c.value))\n"
        "sys.stdout.buffer.write('\\n'.join(out).encode('utf-8'))\n");
    const PythonRun r = runPython(code, {path});
    if (r.status != 0)
        return {};
    return r.out.split('\n', Qt::SkipEmptyParts);
}

// soffice names the PDF after the book's base name in the temporary folder; it is then copied to
// `pdf`.
PythonRun printWithLibreOffice(const QString &book, const QString &pdf)
{
    return runPython(QStringLiteral(R"py(
import os, shutil, subprocess, sys, tempfile
book, pdf = sys.argv[1], sys.argv[2]
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                    "--convert-to", "pdf", "--outdir", tmp, book], check=True, capture_output=True)
    shutil.copy(os.path.join(tmp, os.path.splitext(os.path.basename(book))[0] + ".pdf"), pdf)
)py"),
                     {book, pdf});
}

QStringList pdfWords(const QString &file)
{
    const PythonRun r = runPython(QStringLiteral(R"PY(
import subprocess, sys
tsv = subprocess.run(["pdftotext", "-tsv", sys.argv[1], "-"], capture_output=True, check=True).stdout.decode("utf-8")
words = []
for row in tsv.splitlines()[1:]:
    f = row.split("\t")
    if f[0] != "5":
        continue
    left, top, width, height = (float(v) for v in f[6:10])
    words.append((int(f[1]), round(top + height / 2), left, left + width, f[11]))
for page, middle, left, right, text in sorted(words):
    print("%d:%d\t%.2f %.2f\t%s" % (page, middle, left, right, text))
)PY"),
                                  {file});
    if (r.status != 0)
        return {QStringLiteral("pdftotext (poppler-utils, scripts/setup.sh) failed: ") + r.err};
    return r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

namespace {

// The macro of a LibreOfficeHolder: loads the book hidden, keeps it until the
// release file is there, closes it and ends LibreOffice. The paths come from
// the environment, so the module never holds a path to quote.
const char *kHoldModule = R"xba(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub Hold
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = &quot;Hidden&quot;
  args(0).Value = True
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(Environ(&quot;FX_HOLD_BOOK&quot;)), &quot;_blank&quot;, 0, args())
  If Not IsNull(doc) Then
    Do While Not FileExists(Environ(&quot;FX_HOLD_RELEASE&quot;))
      Wait 50
    Loop
    doc.close(True)
  End If
  StarDesktop.terminate()
End Sub
</script:module>
)xba";

// soffice in its own process group (LibreOffice starts helpers of its own), on the profile.
void startOffice(QProcess &p, const QString &profile, const QStringList &args)
{
    // setpgid makes soffice the leader of a group whose id is its pid; endOffice relies on this to
    // kill the group.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start(QStringLiteral("soffice"),
            QStringList{QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                        QStringLiteral("--norestore")}
                + args);
}

// Whether a process of the group still runs (one that has ended but is not
// yet reaped has closed its files and counts as ended).
bool groupRuns(pid_t group)
{
    // In "123 (a b) S 1 120 ...", the fields after the last ')' are "S", "1", "120": the state,
    // the parent and the group. Entries of /proc without a readable stat are skipped.
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        QFile stat(it.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid pgrp ...": the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z" && fields[0] != "X")
            return true;
    }
    return false;
}

// Ends the process group of a LibreOffice that still runs, and waits until
// every process of it has ended: soffice.bin may still hold its files for a
// moment after the soffice that started it has gone.
void endOffice(QProcess &p)
{
    // SIGKILL goes to the whole group, soffice and its helpers. The wait for soffice itself comes
    // first, then a poll every 20 ms until no member runs, at most kTestWaitMs.
    if (p.state() == QProcess::NotRunning)
        return;
    const pid_t group = pid_t(p.processId());
    ::kill(-group, SIGKILL);
    p.waitForFinished(kTestWaitMs);
    for (QDeadlineTimer deadline(kTestWaitMs); groupRuns(group) && !deadline.hasExpired();)
        QThread::msleep(20);
}

// job.xlsx gives .~lock.job.xlsx#.
QString officeLockFile(const QString &book)
{
    const QFileInfo info(book);
    return info.absoluteDir().filePath(QStringLiteral(".~lock.%1#").arg(info.fileName()));
}

} // namespace

// The profile folder is emptied in the initializer, so each holder starts from a fresh profile
// with no release file. On any failure `m_why` is set and no holding soffice is started.
LibreOfficeHolder::LibreOfficeHolder(const QString &book, const QString &profile)
    : m_book(QFileInfo(book).absoluteFilePath()), m_release(scratchFolder(profile) + QStringLiteral("/release")),
      m_process(std::make_unique<QProcess>())
{
    // The profile is made by a start of its own: LibreOffice starts itself
    // anew once when it makes a profile, and that second start does not run
    // the macro named to the first.
    QProcess init;
    // Whatever of this start still runs after the wait is killed with its group.
    startOffice(init, profile, {QStringLiteral("--terminate_after_init")});
    const bool made = init.waitForFinished(kTestWaitMs);
    endOffice(init);
    QFile module(profile + QStringLiteral("/user/basic/Standard/Module1.xba"));
    if (!made || !module.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_why = QStringLiteral("LibreOffice made no profile with a macro library in %1 (soffice: %2)")
                    .arg(profile, QString::fromLocal8Bit(init.readAllStandardError()));
        return;
    }
    // Replaces the Standard library's Module1 that the start above made.
    module.write(kHoldModule);
    module.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FX_HOLD_BOOK"), m_book);
    env.insert(QStringLiteral("FX_HOLD_RELEASE"), m_release);
    m_process->setProcessEnvironment(env);
    startOffice(*m_process, profile, {QStringLiteral("macro:///Standard.Module1.Hold")});
    if (!m_process->waitForStarted(kTestWaitMs))
        m_why = QStringLiteral("soffice did not start: ") + m_process->errorString();
}

LibreOfficeHolder::~LibreOfficeHolder() { endOffice(*m_process); }

qint64 LibreOfficeHolder::pid() const { return m_process->processId(); }

void LibreOfficeHolder::kill() { endOffice(*m_process); }

// Each round waits 50 ms for LibreOffice to end, which also paces the loop; an end before the lock
// file has content fails with its status and error output.
bool LibreOfficeHolder::waitUntilHolding()
{
    if (m_process->state() == QProcess::NotRunning) {
        if (m_why.isEmpty())
            m_why = QStringLiteral("LibreOffice is not running");
        return false;
    }
    const QString lockFile = officeLockFile(m_book);
    QDeadlineTimer deadline(kTestWaitMs);
    while (QFileInfo(lockFile).size() == 0) {
        if (m_process->waitForFinished(50) || m_process->state() == QProcess::NotRunning) {
            m_why = QStringLiteral("LibreOffice ended (status %1) before it held %2: %3")
                        .arg(m_process->exitCode())
                        .arg(m_book, QString::fromLocal8Bit(m_process->readAllStandardError()));
            return false;
        }
        if (deadline.hasExpired()) {
            m_why = QStringLiteral("LibreOffice did not hold %1 within %2 s").arg(m_book).arg(kTestWaitMs / 1000);
            return false;
        }
    }
    return true;
}

// The macro checks for the release file every 50 ms and then closes the book and LibreOffice. A
// LibreOffice that has already ended counts as released. One that does not end within kTestWaitMs
// is killed with its group.
bool LibreOfficeHolder::release()
{
    QFile(m_release).open(QIODevice::WriteOnly);
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(kTestWaitMs)) {
        m_why = QStringLiteral("LibreOffice did not end within %1 s of its release").arg(kTestWaitMs / 1000);
        endOffice(*m_process);
        return false;
    }
    return true;
}

} // namespace fx::shelltest
