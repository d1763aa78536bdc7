#pragma once
// A program's first window, whole on the screen it opens on: every program
// calls fitFirstWindow on its main window before showing it, so a design size
// larger than a small screen does not leave the window's bottom rows, status
// bar or right edge past the screen.
//
//   MainWindow window;
//   window.resize(1280, 820);        // the design size
//   fx::fitFirstWindow(&window);
//   window.show();
#include <QSize>

#include <functional>

class QRect;
class QWidget;

namespace fx {

// How a window that is too large is made smaller: by `by` (width and height
// to lose). Without one the window is resized, down to its minimum size.
using ShrinkWindow = std::function<void(const QSize &by)>;

// At the window's first showing, and once more when the window manager has
// told its title bar and borders (on X11 after the window is mapped), the
// window is fitted into the free area of its screen (without panels and task
// bars), frame included: made smaller where it is larger, moved where it
// reaches past an edge. A window that cannot be made small enough (a larger
// minimum size) is maximised. Maximised and full-screen windows are left to
// the window system. The watch ends after a few seconds, so a window the
// user moves later is his.
void fitFirstWindow(QWidget *window, ShrinkWindow shrink = {});

// The same fitting at a window's first showing, without making it the
// program's window: the Qt user-interface services (and the shell's) give
// it every window and dialog they show, so none ends past the screen's
// edge, wherever the window manager places it. A window is watched once.
void fitWindowOnScreen(QWidget *window, ShrinkWindow shrink = {});

// The same, for a window whose own show handling sizes and places it (a
// message box sizes itself to its text as it is shown): called from its
// show event, after that handling, it fits the window at once and then
// watches it as fitWindowOnScreen does.
void fitShownWindowOnScreen(QWidget *window, ShrinkWindow shrink = {});

// The fitting itself, into a given free area. Before the window system has
// told the frame (the first showing under X11) it is estimated as the
// style's title bar with thin borders; returns whether it was estimated.
bool fitWindowInto(QWidget *window, const QRect &free, const ShrinkWindow &shrink = {});

// The largest size the window may take on its screen: the free area less its
// frame, as the fitting counts the frame (told, or estimated before it is).
QSize roomOnScreen(const QWidget *window);

} // namespace fx
