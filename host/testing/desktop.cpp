#include "desktop.h"

#include "test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <csignal>

namespace fx::shelltest {

namespace {

// Waits for `ready` to hold, at most kTestWaitMs; whether it did.
template <class F> bool waitFor(F ready)
{
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > kTestWaitMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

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

// The numbers after the "=" or ":" of an xprop line.
QList<qulonglong> numbersOf(const QString &line)
{
    QList<qulonglong> out;
    const qsizetype at = line.indexOf(QRegularExpression(QStringLiteral("[=:]")));
    if (at < 0)
        return out;
    static const QRegularExpression number(QStringLiteral("0x[0-9a-fA-F]+|\\d+"));
    for (auto it = number.globalMatch(line.mid(at + 1)); it.hasNext();)
        out << it.next().captured().toULongLong(nullptr, 0);
    return out;
}

} // namespace

bool sameWindow(const QString &a, const QString &b)
{
    bool okA = false, okB = false;
    const qulonglong x = a.trimmed().toULongLong(&okA, 0), y = b.trimmed().toULongLong(&okB, 0);
    return okA && okB && x == y;
}

Desktop::Desktop(const QSize &screen) : m_screen(screen)
{
    // The server tells its display number once it listens.
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::SeparateChannels);
    m_server->start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp")});
    if (!m_server->waitForStarted()) {
        m_why = QStringLiteral("Xvfb did not start (xvfb, scripts/setup.sh)");
        return;
    }
    QByteArray number;
    if (!waitFor([&] {
            m_server->waitForReadyRead(100);
            number += m_server->readAllStandardOutput();
            return number.contains('\n') || m_server->state() == QProcess::NotRunning;
        })
        || !number.contains('\n')) {
        m_why = QStringLiteral("Xvfb told no display");
        return;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    m_manager = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    m_manager->setProcessEnvironment(env);
    m_manager->start(QStringLiteral("openbox"), {});
    if (!m_manager->waitForStarted()) {
        m_why = QStringLiteral("openbox did not start (openbox, scripts/setup.sh)");
        return;
    }
    // The window manager is there once it announces itself on the root window.
    if (!waitFor([&] { return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                  .contains(QStringLiteral("window id")); })) {
        m_why = QStringLiteral("openbox did not take the screen");
        return;
    }
    m_ok = true;
}

Desktop::~Desktop()
{
    for (auto it = m_programs.rbegin(); it != m_programs.rend(); ++it)
        if ((*it)->state() != QProcess::NotRunning) {
            (*it)->kill();
            (*it)->waitForFinished();
        }
    end(m_manager.get());
    end(m_server.get());
}

QProcessEnvironment Desktop::environment(const QString &settingsFolder) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settingsFolder + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), settingsFolder + QStringLiteral("/data"));
    return env;
}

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
    m_programs.push_back(std::move(p));
    return pid;
}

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

QStringList Desktop::windowsOf(qint64 pid, const QString &title) const
{
    QStringList found;
    waitFor([&] {
        found.clear();
        const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                                               QStringLiteral("--pid"), QString::number(pid),
                                                               QStringLiteral("--name"), QStringLiteral(".")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &id : ids)
            if (title.isEmpty() || this->title(id).contains(title))
                found << id.trimmed();
        return !found.isEmpty();
    });
    return found;
}

bool Desktop::waitGone(qint64 pid, const QString &title) const
{
    return waitFor([&] {
        const QStringList ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"),
                                                               QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                               QString::number(pid), QStringLiteral("--name"), QStringLiteral(".")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &id : ids)
            if (this->title(id).contains(title))
                return false;
        return true;
    });
}

QString Desktop::title(const QString &window) const
{
    const QString line = run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_NAME")});
    const qsizetype open = line.indexOf(QLatin1Char('"'));
    return open < 0 ? QString() : line.mid(open + 1, line.lastIndexOf(QLatin1Char('"')) - open - 1);
}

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
    return ids.isEmpty() || !line.contains(QStringLiteral("window id")) ? QString() : QString::number(ids.first());
}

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
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}, &status);
    return status == 0;
}

bool Desktop::key(const QString &window, const QString &keys) const
{
    int status = -1;
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("key"),
                                    QStringLiteral("--clearmodifiers"), keys},
        &status);
    return status == 0;
}

bool Desktop::type(const QString &window, const QString &text) const
{
    int status = -1;
    run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("type"),
                                    QStringLiteral("--delay"), QStringLiteral("50"), text},
        &status);
    return status == 0;
}

bool Desktop::press(const QString &keys) const
{
    int status = -1;
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys}, &status);
    return status == 0;
}

QString Desktop::focused() const
{
    int status = -1;
    const QString id = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &status).trimmed();
    return status == 0 ? id : QString();
}

bool Desktop::click(const QString &window, const QPoint &at) const
{
    int status = -1;
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")},
        &status);
    return status == 0;
}

bool Desktop::screenshot(const QString &png) const
{
    int status = -1;
    run(QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral("import sys\nfrom PIL import ImageGrab\nImageGrab.grab(xdisplay=sys.argv[1]).save(sys.argv[2])"),
         m_display, png},
        &status);
    return status == 0;
}

} // namespace fx::shelltest
