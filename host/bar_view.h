#pragma once
// The application's command bars drawn in the shell's window: popups and
// buttons of the worksheet menu bar after the shell's own menus, docked bars
// as toolbars at their edge, floating bars as small tool windows with a title
// strip, a bar hosting a widget as a strip holding that widget. Faces come
// from faces.h, captions are the tooltips, a begins-group control gets a
// separator before it. The view is rebuilt from the model whenever it changes.
// The key hint at the end of a menu entry's caption ("主控面板     Ctrl+D") runs
// that entry, as an add-in's macro keys do: while such an entry is shown, the
// window's own actions give up that key (they stay in their menus).
#include "platform/excel/command_bars.h"

#include <QFrame>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <functional>

class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class QToolBar;
class QAction;
class QShortcut;

namespace fx::shell {

class CommandBarView;

// A floating bar: a tool window holding the bar's buttons under a strip with
// its name and a close button (which hides the bar); dragging the strip moves it.
class FloatingBar : public QFrame {
    Q_OBJECT
public:
    FloatingBar(CommandBarView *view, excel::CommandBar *bar, QWidget *parent);
    excel::CommandBar *bar() const { return m_bar; }
    QToolBar *toolBar() const { return m_toolBar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    CommandBarView *m_view;
    QPointer<excel::CommandBar> m_bar;
    QToolBar *m_toolBar;
    QLabel *m_title;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

class CommandBarView : public QObject {
    Q_OBJECT
public:
    // click runs a control (the shell's click, with the window brought up to date).
    CommandBarView(QMainWindow *window, excel::CommandBars *bars, std::function<void(excel::CommandBarControl *)> click);
    ~CommandBarView() override;

    // Draws the bars anew from the model.
    void rebuild();
    // Writes where the user moved the bars (the edge of a docked bar, the
    // place of a floating one) back into the model.
    void keepPlaces();
    // The context menu of the menu bar and toolbars: a check entry per
    // toolbar shows or hides it, "删除工具栏" deletes one after asking.
    QMenu *contextMenu(QWidget *parent);

    // What is drawn, for tests and screenshots.
    QList<QMenu *> menus() const { return m_menus; }
    QToolBar *toolBarOf(const QString &barName) const;
    FloatingBar *floatingOf(const QString &barName) const;
    QDockWidget *stripOf(const QString &barName) const;

    // Fills a tool bar with a command bar's controls.
    void fillToolBar(QToolBar *toolBar, excel::CommandBar *bar);
    // The key hint at the end of a caption ("Ctrl+D"); empty when there is none.
    static QKeySequence keyHint(const QString &caption);
    // The keys the menu entries claim, with the control each runs.
    QList<QPair<QKeySequence, QPointer<excel::CommandBarControl>>> claimedKeys() const;

    // A floating bar was moved by the user to a new place.
    void floatingMoved(excel::CommandBar *bar, const QPoint &topLeft);

private:
    void scheduleRebuild();
    void clear();
    void fillMenu(QMenu *menu, excel::CommandBarControls *controls);
    QAction *actionFor(excel::CommandBarControl *c, QObject *parent);
    void runLater(excel::CommandBarControl *c);
    // Binds the key hints of the menus' entries and takes those keys from the window's own actions.
    void bindKeys();
    void releaseKeys();

    QMainWindow *m_window;
    QPointer<excel::CommandBars> m_bars;
    std::function<void(excel::CommandBarControl *)> m_click;
    QList<QMenu *> m_menus;
    QList<QAction *> m_menuBarActions;
    QList<QPair<QPointer<excel::CommandBar>, QToolBar *>> m_toolBars;
    QList<FloatingBar *> m_floating;
    QList<QPair<QPointer<excel::CommandBar>, QDockWidget *>> m_strips;
    QList<QPair<QShortcut *, QPointer<excel::CommandBarControl>>> m_keys;
    QList<QPair<QPointer<QAction>, QList<QKeySequence>>> m_lentKeys; // the window's actions and their own keys
    bool m_pending = false;
    bool m_keeping = false;
};

} // namespace fx::shell
