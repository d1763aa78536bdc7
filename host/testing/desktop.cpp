/*
 * Runs a headless X desktop for tests: an Xvfb server on a display it picks itself, with openbox
 * as its window manager, and their error output appended to files in a temporary folder. A server
 * that ends before naming its display is started once more, and openbox is started at most twice
 * in all. Programs under test are started with DISPLAY and their own settings folders, then killed
 * newest first when the Desktop is destroyed, before the manager and the server are ended. Queries
 * and input go through xprop, xwininfo, xdotool and python3 run against the display, and their
 * text output is parsed. Waits poll until kTestWaitMs, stop early once running() finds the desktop
 * gone, and leave the reason in m_why.
 */
#include "desktop.h"

#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace fx::shelltest {

namespace {

// Ends a process in two steps: terminate, then up to 5 s to finish, then kill and a wait with no
// limit. A null or already ended process is left alone.
void end(QProcess *p)
{
    if (!p || p->state() == QProcess::NotRunning)
        return;
    p->terminate();
    if (!p->waitForFinished(5000)) {
        p->kill();
        p->waitForFinished();
    }
}

// Whether the process has ended, noticed without an event loop.
bool hasEnded(QProcess &p) { return p.state() == QProcess::NotRunning || p.waitForFinished(0); }

// "openbox ended (exit status 1): its last words".
QString endedText(const QString &name, const QProcess &p, const QString &errorFile)
{
    // Builds, for example, "openbox ended (exit status 1), its last output: …". CrashExit is Qt's
    // report of an end by a signal, where the exit code means nothing.
    QString text = name + (p.exitStatus() == QProcess::CrashExit ? QStringLiteral(" ended by a signal")
                                                                   : QStringLiteral(" ended (exit status %1)").arg(p.exitCode()));
    QFile errors(errorFile);
    if (errors.open(QIODevice::ReadOnly)) {
        // Only the last 400 bytes are kept so the message stays short. The file is opened in
        // append mode, so it may also hold output from an earlier start.
        const QString last = QString::fromLocal8Bit(errors.readAll().right(400)).trimmed();
        if (!last.isEmpty())
            text += QStringLiteral(", its last output: ") + last;
    }
    return text;
}

// The numbers after the "=" or ":" of an xprop line.
QList<qulonglong> numbersOf(const QString &line)
{
    QList<qulonglong> out;
    // Numbers are read only after the first separator, so digits in the property name are skipped:
    // the 8 of "_NET_WM_NAME(UTF8_STRING)" is not read. A line with no separator, such as an
    // error, gives an empty list.
    const qsizetype at = line.indexOf(QRegularExpression(QStringLiteral("[=:]")));
    if (at < 0)
        return out;
    // Base 0 lets toULongLong read both forms: "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 22, 1" gives
    // [1, 1, 22, 1], and "window id # 0x1c00003" gives [29360131].
    static const QRegularExpression number(QStringLiteral("0x[0-9a-fA-F]+|\\d+"));
    for (auto it = number.globalMatch(line.mid(at + 1)); it.hasNext();)
        out << it.next().captured().toULongLong(nullptr, 0);
    return out;
}

} // namespace

// Compares window ids whatever their notation, so "0x1c00003" and "29360131" match. If either side
// does not parse, the result is false, so two empty ids never match.
bool sameWindow(const QString &a, const QString &b)
{
    bool okA = false, okB = false;
    const qulonglong x = a.trimmed().toULongLong(&okA, 0), y = b.trimmed().toULongLong(&okB, 0);
    return okA && okB && x == y;
}

Desktop::Desktop(const QSize &screen) : m_screen(screen)
{
    // The parent folder must exist before QTemporaryDir can make its uniquely named child, so it
    // is created first.
    QDir().mkpath(QStringLiteral(FX_TEST_TMP));
    m_folder = std::make_unique<QTemporaryDir>(QStringLiteral(FX_TEST_TMP "/desktop-XXXXXX"));
    if (!m_folder->isValid()) {
        m_why = QStringLiteral("no folder for the desktop in %1: %2").arg(QStringLiteral(FX_TEST_TMP), m_folder->errorString());
        return;
    }
    // A server that ended before it told its display is started once more.
    if (startServer() == ServerStart::Ended) {
        std::fprintf(stderr, "desktop: %s; started again\n", qPrintable(m_why));
        if (startServer() != ServerStart::Listening)
            return;
    }
    // Reached with an empty display when a start failed or timed out, or when the second start did
    // not listen. m_ok stays false and m_why keeps the reason.
    if (!m_server || m_display.isEmpty())
        return;
    // Drops the first server's failure once the second start succeeded.
    m_why.clear();
    while (startManager()) {
        if (managerTakesScreen()) {
            m_why.clear();
            m_ok = true;
            return;
        }
        // Once more only when it ended by itself while the server runs.
        if (m_managerStarts >= 2 || hasEnded(*m_server) || !hasEnded(*m_manager))
            return;
        std::fprintf(stderr, "desktop: %s; started again\n", qPrintable(m_why));
    }
}

// With -displayfd 1, Xvfb picks a free display itself and writes its number and a newline to
// standard output. -nolisten tcp keeps it to local connections. Any earlier server is ended first.
// The result is Ended when it exits before writing, which the constructor retries, and Failed when
// it does not start or stays silent too long.
Desktop::ServerStart Desktop::startServer()
{
    end(m_server.get());
    // The server tells its display number once it listens.
    m_display.clear();
    m_server = std::make_unique<QProcess>();
    m_server->setStandardErrorFile(m_folder->filePath(QStringLiteral("Xvfb.err")), QIODevice::Append);
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height()), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp")});
    if (!m_server->waitForStarted()) {
        m_why = QStringLiteral("Xvfb did not start (xvfb, scripts/setup.sh)");
        return ServerStart::Failed;
    }
    QByteArray number;
    QElapsedTimer t;
    t.start();
    // Output is read in slices of 100 ms until a newline arrives. An ended server is checked
    // before the timeout, so its own error text wins. For example "99\n" becomes the display
    // ":99".
    while (!number.contains('\n')) {
        m_server->waitForReadyRead(100);
        number += m_server->readAllStandardOutput();
        if (number.contains('\n'))
            break;
        if (hasEnded(*m_server)) {
            m_why = endedText(QStringLiteral("Xvfb"), *m_server, m_folder->filePath(QStringLiteral("Xvfb.err")))
                    + QStringLiteral(" before it told its display");
            return ServerStart::Ended;
        }
        if (t.elapsed() > kTestWaitMs) {
            m_why = QStringLiteral("Xvfb told no display within %1 s").arg(kTestWaitMs / 1000);
            return ServerStart::Failed;
        }
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return ServerStart::Listening;
}

// Each call counts in m_managerStarts, which both the constructor and running() use to allow only
// a second start. Its XDG folders are pointed into the temporary folder, and --sm-disable keeps it
// from looking for a session manager.
bool Desktop::startManager() const
{
    end(m_manager.get());
    ++m_managerStarts;
    m_manager = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // Its settings as shipped, its cache its own.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder->filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_folder->filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_folder->filePath(QStringLiteral("data")));
    m_manager->setProcessEnvironment(env);
    m_manager->setStandardOutputFile(QProcess::nullDevice());
    m_manager->setStandardErrorFile(m_folder->filePath(QStringLiteral("openbox.err")), QIODevice::Append);
    m_manager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_manager->waitForStarted()) {
        m_why = QStringLiteral("openbox did not start (openbox, scripts/setup.sh)");
        return false;
    }
    return true;
}

bool Desktop::managerAnnounced() const
{
    // The root window names the window manager's check window, which names
    // itself: a window manager that ended leaves the root's name behind.
    const QList<qulonglong> ids =
        numbersOf(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}));
    // Exactly one id is expected; a root without the property gives none.
    if (ids.size() != 1)
        return false;
    const QString id = QString::number(ids.first());
    int status = -1;
    const QString own = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &status);
    // Only a check window that exists and names the same id proves a live manager; xprop fails on
    // a window that no longer exists.
    return status == 0 && numbersOf(own) == ids;
}

// Polls every 50 ms. A dead server is checked before the manager, so its end is reported as the
// cause even when openbox ended with it.
bool Desktop::managerTakesScreen() const
{
    QElapsedTimer t;
    t.start();
    while (!managerAnnounced()) {
        if (hasEnded(*m_server)) {
            m_why = endedText(QStringLiteral("Xvfb"), *m_server, m_folder->filePath(QStringLiteral("Xvfb.err")));
            return false;
        }
        if (hasEnded(*m_manager)) {
            m_why = endedText(QStringLiteral("openbox"), *m_manager, m_folder->filePath(QStringLiteral("openbox.err")))
                    + QStringLiteral(" before it took the screen");
            return false;
        }
        if (t.elapsed() > kTestWaitMs) {
            m_why = QStringLiteral("openbox did not take the screen within %1 s").arg(kTestWaitMs / 1000);
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

// m_ok latches: once false, later calls and every waitFor fail at once. An openbox that ended gets
// one restart, but only if the constructor has not already used the second start.
bool Desktop::running() const
{
    if (!m_ok)
        return false;
    if (hasEnded(*m_server)) {
        m_why = endedText(QStringLiteral("Xvfb"), *m_server, m_folder->filePath(QStringLiteral("Xvfb.err")));
    } else if (!hasEnded(*m_manager)) {
        return true;
    } else {
        m_why = endedText(QStringLiteral("openbox"), *m_manager, m_folder->filePath(QStringLiteral("openbox.err")));
        if (m_managerStarts < 2) {
            std::fprintf(stderr, "desktop: %s; started again\n", qPrintable(m_why));
            if (startManager() && managerTakesScreen()) {
                m_why.clear();
                return true;
            }
        } else {
            m_why += QStringLiteral(", a second time");
        }
    }
    m_ok = false;
    std::fprintf(stderr, "desktop: %s\n", qPrintable(m_why));
    return false;
}

// The condition is tried before anything else, so one that already holds returns true without a
// sleep. After that, each failed try sleeps 50 ms.
template <class F> bool Desktop::waitFor(F ready) const
{
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (!running() || t.elapsed() > kTestWaitMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// Programs under test are killed outright, newest first. Then the manager and the server get the
// gentler end().
Desktop::~Desktop()
{
    for (auto it = m_programs.rbegin(); it != m_programs.rend(); ++it)
        if (it->process->state() != QProcess::NotRunning) {
            it->process->kill();
            it->process->waitForFinished();
        }
    end(m_manager.get());
    end(m_server.get());
}

// 0 when the server was never created.
qint64 Desktop::serverPid() const { return m_server ? m_server->processId() : 0; }

qint64 Desktop::managerPid() const { return m_manager ? m_manager->processId() : 0; }

// The platform is forced to xcb so Qt programs use this X display whatever the caller's
// environment names. Unlike the manager, no cache folder is set here.
QProcessEnvironment Desktop::environment(const QString &settingsFolder) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsFolder + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), settingsFolder + QStringLiteral("/data"));
    return env;
}

// Errors go to the test's own stderr and standard output is thrown away. A program that fails to
// start is dropped and 0 is returned. The pid is the key for programRuns, windowsShown and
// windowsOf.
qint64 Desktop::start(const QString &program, const QStringList &arguments, const QString &settingsFolder)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(environment(settingsFolder));
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(program, arguments);
    if (!p->waitForStarted())
        return 0;
    const qint64 pid = p->processId();
    m_programs.push_back({pid, std::move(p)});
    return pid;
}

// Runs a short-lived tool on the desktop's display and returns its standard output. The status is
// -1 when the tool timed out or crashed, and the text is empty when it timed out.
QString Desktop::run(const QString &tool, const QStringList &arguments, int *status) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.start(tool, arguments);
    const bool ended = p.waitForFinished(kTestWaitMs);
    if (status)
        *status = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return ended ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// The name pattern "." matches any window with a non-empty name, so only visible, named windows of
// that pid are found. A non-empty title narrows them by substring on each window's _NET_WM_NAME.
QStringList Desktop::windowsShown(qint64 pid, const QString &title) const
{
    QStringList found;
    const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"),
                                                           QStringLiteral(".")})
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &id : ids)
        if (title.isEmpty() || this->title(id).contains(title))
            found << id.trimmed();
    return found;
}

// A pid that start() never returned counts as running, so waits on it end only by finding windows
// or by timing out. The end of a known program is written to stderr once, through its named flag.
bool Desktop::programRuns(qint64 pid) const
{
    for (const Program &p : m_programs) {
        if (p.pid != pid)
            continue;
        if (!hasEnded(*p.process))
            return true;
        if (!p.named) {
            p.named = true;
            std::fprintf(stderr, "desktop: %s (pid %lld) %s\n", qPrintable(QFileInfo(p.process->program()).fileName()), pid,
                         p.process->exitStatus() == QProcess::CrashExit
                             ? "ended by a signal"
                             : qPrintable(QStringLiteral("ended (exit status %1)").arg(p.process->exitCode())));
        }
        return false;
    }
    return true;
}

// Stops as soon as windows appear or the program has ended. It returns an empty list on timeout or
// after the program ended.
QStringList Desktop::windowsOf(qint64 pid, const QString &title) const
{
    QStringList found;
    waitFor([&] {
        found = windowsShown(pid, title);
        return !found.isEmpty() || !programRuns(pid);
    });
    return found;
}

bool Desktop::waitGone(qint64 pid, const QString &title) const
{
    return waitFor([&] { return windowsShown(pid, title).isEmpty(); });
}

// Takes the text between the first and the last quote: `_NET_WM_NAME(UTF8_STRING) = "Book1"` gives
// Book1. A window without the property has no quote and gives an empty string.
QString Desktop::title(const QString &window) const
{
    const QString line = run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_NAME")});
    const qsizetype open = line.indexOf(QLatin1Char('"'));
    return open < 0 ? QString() : line.mid(open + 1, line.lastIndexOf(QLatin1Char('"')) - open - 1);
}

// xwininfo gives the client area in screen coordinates, and _NET_FRAME_EXTENTS gives left, right,
// top and bottom. A client at (100,50) sized 400x300 with extents 1, 1, 22, 1 becomes (99,28)
// sized 402x323. Without extents the client area is returned.
QRect Desktop::frameRect(const QString &window) const
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    auto value = [&](const QString &name) {
        const QRegularExpression re(QRegularExpression::escape(name) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    const QRect inner(value(QStringLiteral("Absolute upper-left X")), value(QStringLiteral("Absolute upper-left Y")),
                      value(QStringLiteral("Width")), value(QStringLiteral("Height")));
    const QList<qulonglong> e = numbersOf(
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")}));
    if (e.size() != 4)
        return inner;
    return inner.adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
}

// Samples every 200 ms and needs five equal samples in a row, about a second without change. On a
// timeout or a stopped desktop it returns the last sample.
QRect Desktop::settledFrame(const QString &window) const
{
    QRect last = frameRect(window);
    int same = 0;
    waitFor([&] {
        QThread::msleep(200);
        const QRect now = frameRect(window);
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 5;
    });
    return last;
}

QString Desktop::transientFor(const QString &window) const
{
    const QString line = run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_TRANSIENT_FOR")});
    const QList<qulonglong> ids = numbersOf(line);
    // Only a value printed as "window id" counts as set. The id is returned in decimal.
    return ids.isEmpty() || !line.contains(QStringLiteral("window id")) ? QString() : QString::number(ids.first());
}

// Window ids in decimal, in the order of the root's _NET_CLIENT_LIST_STACKING property, which EWMH
// defines as bottom to top.
QStringList Desktop::stacking() const
{
    QStringList out;
    for (qulonglong id : numbersOf(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")})))
        out << QString::number(id);
    return out;
}

bool Desktop::activate(const QString &window) const
{
    int status = -1;
    // --sync makes xdotool wait until the window is active before it exits.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}, &status);
    return status == 0;
}

bool Desktop::key(const QString &window, const QString &keys) const
{
    int status = -1;
    // The window is activated first, and --clearmodifiers releases modifiers held at the time for
    // the duration of the keys.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("key"),
                                    QStringLiteral("--clearmodifiers"), keys},
        &status);
    return status == 0;
}

bool Desktop::type(const QString &window, const QString &text) const
{
    int status = -1;
    // Types with 50 ms between keystrokes.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("type"),
                                    QStringLiteral("--delay"), QStringLiteral("50"), text},
        &status);
    return status == 0;
}

bool Desktop::press(const QString &keys) const
{
    int status = -1;
    // Goes to whichever window has the focus; nothing is activated first.
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys}, &status);
    return status == 0;
}

QString Desktop::focused() const
{
    int status = -1;
    // Empty when xdotool fails.
    const QString id = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &status).trimmed();
    return status == 0 ? id : QString();
}

bool Desktop::click(const QString &window, const QPoint &at) const
{
    int status = -1;
    // The point is relative to the window's top left.
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")},
        &status);
    return status == 0;
}

bool Desktop::screenshot(const QString &png) const
{
    int status = -1;
    // Pillow's ImageGrab reads the X display given as its first argument and saves to the path
    // given as the second. Status 0 means the file was written.
    run(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral("import sys\nfrom PIL import ImageGrab\nImageGrab.grab(xdisplay=sys.argv[1]).save(sys.argv[2])"),
         m_display, png},
        &status);
    return status == 0;
}

} // namespace fx::shelltest
