#include "first_window.h"
#include "ui_services.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace fx {

namespace {

// How long after the window manager first told the frame a move past an
// edge still makes the window fit again; and how long after the first
// showing the frame is waited for at most (a window manager slow to frame
// it on a busy machine, or none at all).
constexpr int kWatchMilliseconds = 5000;
constexpr int kFrameWaitMilliseconds = 60000;
constexpr int kPollMilliseconds = 100;

// The window's platform window once it is shown; before, the widget's own
// geometry is the one it will be shown with.
const QWindow *shownHandle(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return handle && window->isWindow() && handle->isVisible() ? handle : nullptr;
}

// The window's frame as the window system tells it now: its platform
// window's, which Qt updates with every change the window manager makes.
// The widget keeps a copy of its own that may stay as it was before the
// window manager framed the window (on a busy machine the frame then never
// showed there, or with its title bar's height below the inner area), and
// a window placed by that copy kept its title bar above the screen.
QRect frameGeometryOf(const QWidget *window)
{
    const QWindow *handle = shownHandle(window);
    return handle ? handle->frameGeometry() : window->frameGeometry();
}

// Moves the window's frame to the point, as the window system counts it:
// QWidget::move places the inner area at the point plus the frame's
// offset as the widget's copy has it.
void moveFrameTo(QWidget *window, const QPoint &at)
{
    QPoint to = at;
    if (const QWindow *handle = shownHandle(window))
        to += (handle->geometry().topLeft() - handle->frameGeometry().topLeft())
              - (window->geometry().topLeft() - window->frameGeometry().topLeft());
    window->move(to);
}

bool hasFrame(const QWidget *window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowType type = window->windowType();
    return !(flags & Qt::FramelessWindowHint) && type != Qt::SplashScreen && type != Qt::ToolTip
        && type != Qt::Popup;
}

// Title bar and borders as the window system has told them; before it has
// (X11 before the window manager framed the window), the style's title bar
// with thin borders. The offscreen and minimal platforms tell theirs at once.
QSize frameExtra(const QWidget *window, bool *estimated)
{
    const QSize told = frameGeometryOf(window).size() - window->size();
    const QString platform = QGuiApplication::platformName();
    *estimated = told.isNull() && hasFrame(window) && platform != QLatin1String("offscreen")
        && platform != QLatin1String("minimal");
    if (!*estimated)
        return told;
    return QSize(8, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window) + 8);
}

bool maximisedOrFullScreen(const QWidget *window)
{
    return window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

class FirstWindowFit : public QObject {
public:
    FirstWindowFit(QWidget *window, ShrinkWindow shrink)
        : QObject(window), m_window(window), m_shrink(std::move(shrink))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show && !m_shown)
            shown();
        else if (m_shown && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
            fitOnceFramed();
        return false;
    }

public:
    // The first showing: fitted now, then watched for the frame.
    void shown()
    {
        m_shown = true;
        m_estimated = fit();
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
            finish(); // no window manager frames or places it
            return;
        }
        // The frame is told after the window is mapped, by no event of
        // the window's own where the window manager keeps the inner
        // area in place, and the window manager may place the window
        // after that: looked at until the watch ends, which begins once
        // the frame is told (a busy machine frames the window late).
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this] { fitOnceFramed(); });
        poll->start(kPollMilliseconds);
        QTimer::singleShot(kFrameWaitMilliseconds, this, [this] { finish(); });
    }

private:
    // Once the window manager has framed the window: fitted again with the
    // frame it drew, which the estimate may have fallen short of; and again
    // whenever the window manager places it past an edge while the watch
    // lasts (a second shell's window, cascaded below the first).
    void fitOnceFramed()
    {
        if ((frameGeometryOf(m_window).size() - m_window->size()).isNull())
            return;
        if (!m_framed) {
            m_framed = true;
            QTimer::singleShot(kWatchMilliseconds, this, [this] { finish(); });
        }
        m_estimated = false;
        QScreen *screen = m_window->screen();
        if (screen && !screen->availableGeometry().contains(frameGeometryOf(m_window)))
            fit();
    }

    bool fit()
    {
        QScreen *screen = m_window->screen();
        if (!screen || maximisedOrFullScreen(m_window))
            return false;
        return fitWindowInto(m_window, screen->availableGeometry(), m_shrink);
    }

    void finish()
    {
        m_estimated = false;
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QWidget *m_window;
    ShrinkWindow m_shrink;
    bool m_shown = false;
    bool m_framed = false;
    bool m_estimated = false;
};

} // namespace

bool fitWindowInto(QWidget *window, const QRect &free, const ShrinkWindow &shrink)
{
    bool estimated = false;
    const QSize frame = frameExtra(window, &estimated);
    const QSize room = free.size() - frame;
    const QSize over(std::max(0, window->width() - room.width()), std::max(0, window->height() - room.height()));
    if (!over.isNull()) {
        if (shrink)
            shrink(over);
        else
            window->resize(window->size() - over);
        if (window->width() > room.width() || window->height() > room.height()) {
            // Its minimum size is larger than the screen: the window system
            // makes the most of the screen.
            window->setWindowState(window->windowState() | Qt::WindowMaximized);
            return estimated;
        }
    }
    const QPoint at = frameGeometryOf(window).topLeft();
    QRect outer(at, window->size() + frame);
    outer.moveLeft(std::clamp(outer.left(), free.left(), std::max(free.left(), free.right() - outer.width() + 1)));
    outer.moveTop(std::clamp(outer.top(), free.top(), std::max(free.top(), free.bottom() - outer.height() + 1)));
    if (outer.topLeft() != at)
        moveFrameTo(window, outer.topLeft());
    return estimated;
}

QSize roomOnScreen(const QWidget *window)
{
    bool estimated = false;
    const QScreen *screen = window->screen();
    return screen ? screen->availableGeometry().size() - frameExtra(window, &estimated) : window->size();
}

namespace {
const char *const kWatched = "fxFittedOnScreen";
}

void fitWindowOnScreen(QWidget *window, ShrinkWindow shrink)
{
    if (!window || window->property(kWatched).toBool())
        return;
    window->setProperty(kWatched, true);
    new FirstWindowFit(window, std::move(shrink));
}

void fitShownWindowOnScreen(QWidget *window, ShrinkWindow shrink)
{
    if (!window || window->property(kWatched).toBool())
        return;
    window->setProperty(kWatched, true);
    (new FirstWindowFit(window, std::move(shrink)))->shown();
}

void fitFirstWindow(QWidget *window, ShrinkWindow shrink)
{
    if (!window)
        return;
    setProgramWindow(window);
    fitWindowOnScreen(window, std::move(shrink));
}

} // namespace fx
