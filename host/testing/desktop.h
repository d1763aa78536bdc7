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

#include <memory>
#include <vector>

namespace fx::shelltest {

class Desktop {
public:
    // Starts the server and the window manager; ok() says whether both run
    // (why() when not).
    explicit Desktop(const QSize &screen = QSize(1024, 768));
    ~Desktop(); // ends the programs started here, the window manager and the server
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    QString display() const { return m_display; }
    QSize screen() const { return m_screen; }

    // This process's environment for a program on this desktop: its display,
    // the Qt platform of X, and its settings in `settingsFolder`.
    QProcessEnvironment environment(const QString &settingsFolder) const;
    // Starts a program of the install folder on the desktop; it is ended with
    // the desktop. Returns its process id (0 when it did not start).
    qint64 start(const QString &program, const QStringList &arguments, const QString &settingsFolder);

    // The window ids of a process's mapped windows whose title holds
    // `title` ("" any), waited for (at most kTestWaitMs) until there is one.
    QStringList windowsOf(qint64 pid, const QString &title = QString()) const;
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
    QSize m_screen;
    QString m_display;
    bool m_ok = false;
    QString m_why;
    std::unique_ptr<QProcess> m_server, m_manager;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

// Window ids as the X tools write them, compared by their number ("0x1a00003"
// and "27262979" name the same window).
bool sameWindow(const QString &a, const QString &b);

} // namespace fx::shelltest
