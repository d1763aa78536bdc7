// Test support: a real desktop for the programs, as a user's screen is. An
// X server of its own (Xvfb) of a given size with a window manager
// (openbox), on which the assembled programs run with their real windows;
// the windows are found, read (title, place with the frame the window
// manager drew, owner, stacking) and driven with the keyboard through the
// X tools a user's automation uses (xdotool, xprop, xwininfo).
#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace fx::shelltest {

class Desktop {
public:
    // Starts the server and the window manager; ok() says whether both run
    // (why() when not). A server that ends before it tells its display, or a
    // window manager that ends before it takes the screen, is started again
    // once.
    explicit Desktop(const QSize &screen = QSize(1024, 768));
    ~Desktop(); // ends the programs started here, the window manager and the server
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    bool ok() const { return m_ok; }
    // Why the desktop did not start, or which of its programs ended since:
    // "" while both run.
    QString why() const { return m_why; }
    // Whether the server and the window manager still run. A window manager
    // that ended is started again once (it takes the windows as they are);
    // when the server ended, or the window manager ended a second time, false
    // from then on, with why() naming which ended, its exit status and what
    // it wrote last. Every wait of the desktop asks it on each round, so a
    // desktop whose server or window manager ended fails the test at once,
    // never at the end of the wait.
    bool running() const;
    // The process ids of the server and of the window manager (0 none): a
    // test of the desktop ends them as a crash would.
    qint64 serverPid() const;
    qint64 managerPid() const;
    QString display() const { return m_display; }
    QSize screen() const { return m_screen; }

    // This process's environment for a program on this desktop: its display,
    // the Qt platform of X, and its settings in `settingsFolder`.
    QProcessEnvironment environment(const QString &settingsFolder) const;
    // Starts a program of the install folder on the desktop; it is ended with
    // the desktop. Returns its process id (0 when it did not start).
    qint64 start(const QString &program, const QStringList &arguments, const QString &settingsFolder);
    // Whether a program started here still runs (true for another process).
    // A program that ended is named with how it ended, once, on the error
    // output; the waits for its windows end then.
    bool programRuns(qint64 pid) const;

    // The window ids of a process's mapped windows whose title holds
    // `title` ("" any), waited for (at most kTestWaitMs, while the process
    // runs) until there is one.
    QStringList windowsOf(qint64 pid, const QString &title = QString()) const;
    // The same, as they are now (no wait).
    QStringList windowsShown(qint64 pid, const QString &title = QString()) const;
    // Waits until the process shows no window whose title holds `title`;
    // whether that came within kTestWaitMs.
    bool waitGone(qint64 pid, const QString &title) const;
    // The window's frame rectangle once the window manager has placed it
    // and the program has fitted it (unchanged for a second).
    QRect settledFrame(const QString &window) const;
    // A window's title (_NET_WM_NAME).
    QString title(const QString &window) const;
    // The window's place on the screen with the frame the window manager drew
    // around it (_NET_FRAME_EXTENTS).
    QRect frameRect(const QString &window) const;
    // The window a dialog was opened over (WM_TRANSIENT_FOR), "" none.
    QString transientFor(const QString &window) const;
    // The desktop's windows from the bottom to the top (_NET_CLIENT_LIST_STACKING).
    QStringList stacking() const;
    // Activates the window as a click on it does and types keys into it
    // (xdotool key names, "alt+F8"), or a text.
    bool activate(const QString &window) const;
    bool key(const QString &window, const QString &keys) const;
    bool type(const QString &window, const QString &text) const;
    // Keys as a user types them, into whichever window has the keyboard
    // (nothing activated first), and that window ("" none).
    bool press(const QString &keys) const;
    QString focused() const;
    // A click of the left button at a point of the window's inner area.
    bool click(const QString &window, const QPoint &at) const;
    // A picture of the whole screen as a PNG file.
    bool screenshot(const QString &png) const;

    // Runs an X tool on the desktop; its standard output, "" when it failed.
    QString run(const QString &tool, const QStringList &arguments, int *status = nullptr) const;

private:
    enum class ServerStart { Listening, Ended, Failed };
    ServerStart startServer();
    bool startManager() const;
    // Whether the window manager has announced itself on the root window.
    bool managerAnnounced() const;
    // Waits until it has; false, with why(), when it or the server ended
    // first, or it did not within kTestWaitMs.
    bool managerTakesScreen() const;
    // Waits for `ready` to hold while the desktop runs, at most kTestWaitMs.
    template <class F> bool waitFor(F ready) const;

    QSize m_screen;
    QString m_display;
    mutable bool m_ok = false;
    mutable QString m_why;
    // The server's and the window manager's own folder: their error output,
    // and the window manager's settings and cache (none shared with another
    // desktop started beside this one).
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_server;
    mutable std::unique_ptr<QProcess> m_manager;
    mutable int m_managerStarts = 0;
    struct Program {
        qint64 pid = 0;
        std::unique_ptr<QProcess> process;
        mutable bool named = false; // its end named on the error output
    };
    std::vector<Program> m_programs;
};

// Window ids as the X tools write them, compared by their number ("0x1a00003"
// and "27262979" name the same window).
bool sameWindow(const QString &a, const QString &b);

} // namespace fx::shelltest
