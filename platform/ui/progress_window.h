#pragma once
// The progress window of long work on the one user-interface thread: a bar
// and a button "取消". It comes up only once the work has taken a second
// (short work shows nothing), through fx::ui().showWindow, so that a script
// can click its button as a person would. report() moves the bar, lets the
// screen repaint now and then, and throws WorkCancelled at the first report
// after "取消" was clicked or the window closed.
#include <QElapsedTimer>
#include <QWidget>

#include <exception>

class QProgressBar;
class QPushButton;

namespace fx {

// Thrown out of ProgressWindow::report when the user cancelled the work.
class WorkCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "work cancelled"; }
};

class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    // How long work goes before the window shows, in milliseconds.
    static int showAfterMs;

    // title: what the work is ("插入大样"); name: the window's form name.
    explicit ProgressWindow(const QString &title, const QString &name = QStringLiteral("frmProgress"), QWidget *parent = nullptr);

    // The work is done to this fraction (0 to 1).
    void report(double done);
    bool cancelled() const { return m_cancelled; }

    QProgressBar *Bar1;
    QPushButton *Command1; // "取消"

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QElapsedTimer m_started, m_sinceEvents;
    bool m_shown = false;
    bool m_cancelled = false;
};

} // namespace fx
