/*
 * Mirrors the workbook's command bars in a Qt main window: the built-in menu bar becomes the
 * window's own menus, a bar that hosts a widget becomes a fixed dock strip, a floating bar with an
 * on-screen place becomes a frameless FloatingBar, and every other visible bar becomes a QToolBar
 * at its edge. CommandBarView tears everything down and rebuilds it from the model, queued on a
 * zero-time timer so that a burst of change signals gives one rebuild. While the view writes
 * positions back into the model itself (m_keeping), a change signal queues nothing. Menu entries,
 * buttons and key hints all run their control through runLater, and only while that control still
 * exists.
 */
#include "bar_view.h"

#include "faces.h"

#include "platform/ui/ui_services.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace fx::shell {

namespace {

const QString kTitle = QStringLiteral("Fenestrix");

// Floating and any unknown position fall to the top area.
Qt::ToolBarArea areaOf(int position)
{
    switch (position) {
    case excel::msoBarLeft: return Qt::LeftToolBarArea;
    case excel::msoBarRight: return Qt::RightToolBarArea;
    case excel::msoBarBottom: return Qt::BottomToolBarArea;
    default: return Qt::TopToolBarArea;
    }
}

// The inverse of areaOf, used by keepPlaces to write a docked tool bar's edge back into the model.
int positionOf(Qt::ToolBarArea area)
{
    switch (area) {
    case Qt::LeftToolBarArea: return excel::msoBarLeft;
    case Qt::RightToolBarArea: return excel::msoBarRight;
    case Qt::BottomToolBarArea: return excel::msoBarBottom;
    default: return excel::msoBarTop;
    }
}

// Unlike areaOf, floating and unknown positions land on the left, so a strip that is not at the
// top or bottom is treated as vertical.
Qt::DockWidgetArea dockAreaOf(int position)
{
    switch (position) {
    case excel::msoBarRight: return Qt::RightDockWidgetArea;
    case excel::msoBarTop: return Qt::TopDockWidgetArea;
    case excel::msoBarBottom: return Qt::BottomDockWidgetArea;
    default: return Qt::LeftDockWidgetArea;
    }
}

// A control of 23 by 22 keeps Qt's own button size; any other size is fixed onto its tool button
// in fillToolBar.
bool isDefaultSize(const excel::CommandBarControl *c) { return c->width() == 23 && c->height() == 22; }

} // namespace

// ---------------------------------------------------------------- floating bar

FloatingBar::FloatingBar(CommandBarView *view, excel::CommandBar *bar, QWidget *parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint), m_view(view), m_bar(bar)
{
    setObjectName(bar->name());
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // The strip is painted as a dark title bar, and the close button gets the same palette so its
    // × is white on it.
    auto *strip = new QWidget(this);
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, QColor(10, 36, 106));
    pal.setColor(QPalette::WindowText, Qt::white);
    pal.setColor(QPalette::ButtonText, Qt::white);
    pal.setColor(QPalette::Button, QColor(10, 36, 106));
    strip->setPalette(pal);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 1, 1, 1);
    m_title = new QLabel(bar->name(), strip);
    QFont f = m_title->font();
    f.setBold(true);
    m_title->setFont(f);
    row->addWidget(m_title, 1);
    // The close button only sets the model's visibility; the frame itself is not hidden here.
    if (!(bar->protection() & excel::msoBarNoChangeVisible)) {
        auto *close = new QToolButton(strip);
        close->setObjectName(QStringLiteral("CloseBar"));
        close->setText(QStringLiteral("×"));
        close->setToolTip(QStringLiteral("关闭"));
        close->setAutoRaise(true);
        close->setPalette(pal);
        row->addWidget(close);
        connect(close, &QToolButton::clicked, this, [this] {
            if (m_bar)
                m_bar->setVisible(false);
        });
    }
    layout->addWidget(strip);
    // Only the strip and the title label are watched, so pressing on the title drags the frame
    // while the tool bar's buttons still take their own clicks.
    strip->installEventFilter(this);
    m_title->installEventFilter(this);
    m_toolBar = new QToolBar(bar->name(), this);
    m_toolBar->setIconSize(QSize(16, 16));
    // The view fills the buttons so they run through the same actionFor and runLater path as
    // docked bars.
    view->fillToolBar(m_toolBar, bar);
    layout->addWidget(m_toolBar);
}

bool FloatingBar::eventFilter(QObject *watched, QEvent *event)
{
    // A bar that is gone or carries msoBarNoMove cannot be dragged; its events pass straight to
    // the base filter.
    if (!m_bar || (m_bar->protection() & excel::msoBarNoMove))
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            m_dragging = true;
            // The cursor's offset from the frame corner keeps the frame from jumping under the
            // cursor: pressing at (500,300) on a frame at (480,290) stores (20,10), and each move
            // places the frame at the cursor minus (20,10).
            m_dragOffset = e->globalPosition().toPoint() - frameGeometry().topLeft();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            // The model learns the new place once, at release, rather than on every move.
            m_view->floatingMoved(m_bar, pos());
            return true;
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void FloatingBar::contextMenuEvent(QContextMenuEvent *event)
{
    // A fresh menu is built for each right-click and disposed of once exec returns.
    QMenu *menu = m_view->contextMenu(this);
    menu->exec(event->globalPos());
    menu->deleteLater();
}

// ---------------------------------------------------------------- view

CommandBarView::CommandBarView(QMainWindow *window, excel::CommandBars *bars,
                               std::function<void(excel::CommandBarControl *)> click)
    : QObject(window), m_window(window), m_bars(bars), m_click(std::move(click))
{
    // Change signals go through scheduleRebuild, but the first build happens at once so the window
    // has its bars before any event.
    connect(bars, &excel::CommandBars::changed, this, &CommandBarView::scheduleRebuild);
    rebuild();
}

CommandBarView::~CommandBarView()
{
    // A hosted widget belongs to its owner: hand it back before the strips go.
    for (const auto &[bar, dock] : m_strips)
        if (QWidget *w = dock->widget()) {
            w->hide();
            w->setParent(nullptr);
        }
}

void CommandBarView::scheduleRebuild()
{
    // Nothing is queued if a rebuild is already pending, or if the view itself is writing a place
    // the window already shows.
    if (m_pending || m_keeping)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        rebuild();
    });
}

void CommandBarView::clear()
{
    // Keys are released first so that borrowed shortcuts go back to the window's actions before
    // the menus and actions are taken down.
    releaseKeys();
    for (QAction *a : m_menuBarActions) {
        m_window->menuBar()->removeAction(a);
        a->deleteLater();
    }
    m_menuBarActions.clear();
    for (QMenu *m : m_menus)
        m->deleteLater();
    m_menus.clear();
    for (const auto &[bar, tb] : m_toolBars) {
        m_window->removeToolBar(tb);
        tb->deleteLater();
    }
    m_toolBars.clear();
    for (FloatingBar *f : m_floating) {
        f->hide();
        f->deleteLater();
    }
    m_floating.clear();
    for (const auto &[bar, dock] : m_strips) {
        // The hosted widget is detached before its dock is deleted, because as the dock's child it
        // would otherwise be deleted along with it.
        if (QWidget *w = dock->widget()) {
            w->hide();
            w->setParent(nullptr);
        }
        m_window->removeDockWidget(dock);
        dock->deleteLater();
    }
    m_strips.clear();
}

QAction *CommandBarView::actionFor(excel::CommandBarControl *c, QObject *parent)
{
    // The caption serves as both the visible text and the object name; only plain buttons get a
    // face icon.
    auto *a = new QAction(c->caption(), parent);
    a->setObjectName(c->caption());
    if (c->type() == excel::msoControlButton)
        a->setIcon(faceIcon(c->faceId()));
    a->setToolTip(c->tooltipText());
    a->setEnabled(c->enabled());
    // The guarded pointer lets a control deleted before the action fires be ignored by runLater's
    // null check.
    QPointer<excel::CommandBarControl> control(c);
    connect(a, &QAction::triggered, this, [this, control] { runLater(control); });
    return a;
}

void CommandBarView::runLater(excel::CommandBarControl *c)
{
    // Run after the click has been delivered: the macro may change the bars
    // and so rebuild the menus and buttons this click came from.
    QPointer<excel::CommandBarControl> control(c);
    QTimer::singleShot(0, this, [this, control] {
        if (control)
            m_click(control);
    });
}

QKeySequence CommandBarView::keyHint(const QString &caption)
{
    // A key hint is a chain of Ctrl, Shift or Alt with "+", followed by a letter, a digit or F1 to
    // F99, at the end of the caption and after whitespace or at its start: "保存  Ctrl+S" gives
    // Ctrl+S and "Ctrl+Shift+F12" works, while "Ctrl+Enter" or "XCtrl+S" give an empty sequence.
    static const QRegularExpression re(QStringLiteral("(?:^|\\s)((?:(?:Ctrl|Shift|Alt)\\+)+(?:[A-Za-z0-9]|F[0-9]{1,2}))\\s*$"));
    const QRegularExpressionMatch m = re.match(caption);
    return m.hasMatch() ? QKeySequence::fromString(m.captured(1), QKeySequence::PortableText) : QKeySequence();
}

QList<QPair<QKeySequence, QPointer<excel::CommandBarControl>>> CommandBarView::claimedKeys() const
{
    // A snapshot of each bound key and its control; the pointer is null for a control deleted
    // since binding.
    QList<QPair<QKeySequence, QPointer<excel::CommandBarControl>>> keys;
    for (const auto &[shortcut, control] : m_keys)
        keys.append({shortcut->key(), control});
    return keys;
}

void CommandBarView::releaseKeys()
{
    // Shortcuts are deleted outright, and each borrowing action still alive gets its complete
    // original list back.
    for (const auto &[shortcut, control] : m_keys)
        delete shortcut;
    m_keys.clear();
    for (const auto &[action, own] : m_lentKeys)
        if (action)
            action->setShortcuts(own);
    m_lentKeys.clear();
}

void CommandBarView::bindKeys()
{
    // The entries of the worksheet menu bar's popups (the suite's menu) that end in a key hint.
    std::function<void(excel::CommandBarControls *)> walk = [&](excel::CommandBarControls *controls) {
        // Hidden controls are skipped, and a disabled popup is skipped together with every entry
        // beneath it.
        for (excel::CommandBarControl *c : controls->list()) {
            if (!c->visible())
                continue;
            if (c->type() == excel::msoControlPopup) {
                if (c->enabled())
                    walk(c->controls());
                continue;
            }
            const QKeySequence key = keyHint(c->caption());
            if (key.isEmpty() || !c->enabled())
                continue;
            bool taken = false;
            // When two entries show the same key, the first met in walk order keeps it and later
            // ones get none.
            for (const auto &[shortcut, control] : m_keys)
                taken = taken || shortcut->key() == key;
            if (taken)
                continue; // the first entry showing a key has it
            auto *shortcut = new QShortcut(key, m_window);
            // WindowShortcut context makes the key work anywhere in the main window, not only in a
            // focused widget.
            shortcut->setContext(Qt::WindowShortcut);
            QPointer<excel::CommandBarControl> control(c);
            connect(shortcut, &QShortcut::activated, this, [this, control] {
                if (control)
                    runLater(control);
            });
            m_keys.append({shortcut, control});
        }
    };
    for (excel::CommandBar *bar : m_bars->list())
        if (bar->type() == excel::msoBarTypeMenuBar && bar->builtIn())
            walk(bar->controls());
    if (m_keys.isEmpty())
        return;
    // The window's own actions give those keys up while the menu shows them.
    for (QAction *a : m_window->findChildren<QAction *>()) {
        const QList<QKeySequence> own = a->shortcuts();
        QList<QKeySequence> kept;
        for (const QKeySequence &k : own) {
            bool claimed = false;
            for (const auto &[shortcut, control] : m_keys)
                claimed = claimed || shortcut->key() == k;
            if (!claimed)
                kept << k;
        }
        if (kept.size() != own.size()) {
            m_lentKeys.append({QPointer<QAction>(a), own});
            a->setShortcuts(kept);
        }
    }
}

void CommandBarView::fillMenu(QMenu *menu, excel::CommandBarControls *controls)
{
    // A separator is added only for a group start after the first visible entry, so a menu never
    // opens with a separator and hidden entries do not count.
    bool first = true;
    for (excel::CommandBarControl *c : controls->list()) {
        if (!c->visible())
            continue;
        if (c->beginGroup() && !first)
            menu->addSeparator();
        first = false;
        if (c->type() == excel::msoControlPopup) {
            QMenu *sub = menu->addMenu(c->caption());
            sub->setObjectName(c->caption());
            sub->setEnabled(c->enabled());
            fillMenu(sub, c->controls());
        } else {
            menu->addAction(actionFor(c, menu));
        }
    }
}

void CommandBarView::fillToolBar(QToolBar *toolBar, excel::CommandBar *bar)
{
    bool first = true;
    for (excel::CommandBarControl *c : bar->controls()->list()) {
        if (!c->visible())
            continue;
        if (c->beginGroup() && !first)
            toolBar->addSeparator();
        first = false;
        QAction *a = actionFor(c, toolBar);
        // A popup control becomes an action carrying a menu; InstantPopup makes its button open
        // that menu on click.
        if (c->type() == excel::msoControlPopup) {
            auto *menu = new QMenu(toolBar);
            fillMenu(menu, c->controls());
            a->setMenu(menu);
        }
        toolBar->addAction(a);
        // The tool button exists only once the action has been added to the tool bar.
        if (auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(a))) {
            if (c->type() == excel::msoControlPopup)
                button->setPopupMode(QToolButton::InstantPopup);
            if (!isDefaultSize(c))
                button->setFixedSize(c->width(), c->height());
        }
    }
    // A disabled bar disables its whole tool bar, whatever the state of its controls.
    toolBar->setEnabled(bar->enabled());
}

void CommandBarView::rebuild()
{
    clear();
    if (!m_bars)
        return;
    for (excel::CommandBar *bar : m_bars->list()) {
        // The built-in menu bar is taken before the visibility check, so its menus are built even
        // when the bar is not marked visible.
        if (bar->type() == excel::msoBarTypeMenuBar && bar->builtIn()) {
            // The worksheet menu bar: its controls follow the shell's own menus.
            for (excel::CommandBarControl *c : bar->controls()->list()) {
                if (!c->visible())
                    continue;
                if (c->type() == excel::msoControlPopup) {
                    auto *menu = new QMenu(c->caption(), m_window->menuBar());
                    menu->setObjectName(c->caption());
                    menu->setEnabled(c->enabled());
                    fillMenu(menu, c->controls());
                    m_menuBarActions << m_window->menuBar()->addMenu(menu);
                    m_menus << menu;
                } else {
                    QAction *a = actionFor(c, m_window->menuBar());
                    m_window->menuBar()->addAction(a);
                    m_menuBarActions << a;
                }
            }
            continue;
        }
        if (!bar->visible())
            continue;
        if (auto *hosted = qobject_cast<QWidget *>(bar->hostedWidget())) {
            // A strip at the bar's edge filled by the hosted widget.
            auto *dock = new QDockWidget(bar->name(), m_window);
            dock->setObjectName(bar->name());
            dock->setTitleBarWidget(new QWidget(dock));
            dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
            // Every position that is not top or bottom, floating included, counts as vertical; a
            // width or height of 0 or less leaves the strip to size itself.
            const bool vertical = bar->position() != excel::msoBarTop && bar->position() != excel::msoBarBottom;
            if (vertical && bar->width() > 0)
                dock->setFixedWidth(bar->width());
            else if (!vertical && bar->height() > 0)
                dock->setFixedHeight(bar->height());
            dock->setWidget(hosted);
            hosted->show();
            m_window->addDockWidget(dockAreaOf(bar->position()), dock);
            m_strips << qMakePair(QPointer<excel::CommandBar>(bar), dock);
            continue;
        }
        if (bar->position() == excel::msoBarFloating) {
            const QPoint at(bar->left(), bar->top());
            // The test point lies 8 pixels inside the top-left corner, so the bar's place must
            // show on a screen slightly past its edge.
            if (bar->left() < 0 || bar->top() < 0 || !QGuiApplication::screenAt(at + QPoint(8, 8))) {
                // A floating bar that has no place yet (or one kept from another
                // screen layout that no screen shows any more) would open over the
                // sheet's cells: it starts docked at the top, where the user can move it.
                m_keeping = true;
                // With m_keeping set, this write queues no rebuild; the bar goes on below in this
                // same pass and is built as a top tool bar.
                bar->setPosition(excel::msoBarTop);
                m_keeping = false;
            } else {
                auto *f = new FloatingBar(this, bar, m_window);
                f->adjustSize();
                f->move(at);
                f->show();
                m_floating << f;
                continue;
            }
        }
        auto *tb = new QToolBar(bar->name(), m_window);
        tb->setObjectName(bar->name());
        tb->setIconSize(QSize(16, 16));
        tb->setFloatable(false);
        // A tool bar can move between the window's edges unless the bar is protected, but can
        // never float loose from the window.
        tb->setMovable(!(bar->protection() & excel::msoBarNoMove));
        fillToolBar(tb, bar);
        m_window->addToolBar(areaOf(bar->position()), tb);
        m_toolBars << qMakePair(QPointer<excel::CommandBar>(bar), tb);
    }
    // Keys are bound last, once every menu entry of this build exists.
    bindKeys();
}

// Writes the window's current places back into the model: each docked bar's edge and each visible
// floating frame's corner, and only where they differ, with m_keeping set so these writes start no
// rebuild.
void CommandBarView::keepPlaces()
{
    m_keeping = true;
    for (const auto &[bar, tb] : m_toolBars)
        if (bar && bar->position() != positionOf(m_window->toolBarArea(tb)))
            bar->setPosition(positionOf(m_window->toolBarArea(tb)));
    for (FloatingBar *f : m_floating)
        if (f->bar() && (f->bar()->left() != f->x() || f->bar()->top() != f->y()) && f->isVisible()) {
            f->bar()->setLeft(f->x());
            f->bar()->setTop(f->y());
        }
    m_keeping = false;
}

void CommandBarView::floatingMoved(excel::CommandBar *bar, const QPoint &topLeft)
{
    if (!bar)
        return;
    m_keeping = true; // the window is already where the model is going
    bar->setLeft(topLeft.x());
    bar->setTop(topLeft.y());
    m_keeping = false;
}

QMenu *CommandBarView::contextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("CommandBarsMenu"));
    if (!m_bars)
        return menu;
    QList<excel::CommandBar *> deletable;
    for (excel::CommandBar *bar : m_bars->list()) {
        // Only normal bars are listed, so the menu bar and other kinds cannot be shown, hidden or
        // deleted from here.
        if (bar->type() != excel::msoBarTypeNormal)
            continue;
        QAction *a = menu->addAction(bar->name());
        a->setObjectName(bar->name());
        a->setCheckable(true);
        // The check is set before the connection is made, so the starting state does not fire the
        // toggle handler.
        a->setChecked(bar->visible());
        a->setEnabled(!(bar->protection() & excel::msoBarNoChangeVisible));
        QPointer<excel::CommandBar> b(bar);
        connect(a, &QAction::toggled, this, [b](bool on) {
            if (b)
                b->setVisible(on);
        });
        // Only custom bars not protected against customizing are offered for deletion; the submenu
        // is greyed when there are none.
        if (!bar->builtIn() && !(bar->protection() & excel::msoBarNoCustomize))
            deletable << bar;
    }
    menu->addSeparator();
    QMenu *del = menu->addMenu(QStringLiteral("删除工具栏(&D)"));
    del->setObjectName(QStringLiteral("DeleteToolbar"));
    del->setEnabled(!deletable.isEmpty());
    for (excel::CommandBar *bar : deletable) {
        QAction *a = del->addAction(bar->name());
        a->setObjectName(bar->name());
        QPointer<excel::CommandBar> b(bar);
        connect(a, &QAction::triggered, this, [b] {
            if (!b)
                return;
            // The bar is checked once more after the modal question, since it may have gone while
            // the box was open.
            if (ui().messageBox(QStringLiteral("是否确实要删除工具栏“%1”？").arg(b->name()), kTitle, MsgButtons::YesNo,
                                MsgIcon::Question, MsgDefault::Second)
                == MsgAnswer::Yes && b)
                b->deleteBar();
        });
    }
    return menu;
}

QToolBar *CommandBarView::toolBarOf(const QString &barName) const
{
    // Docked tool bars are searched before floating ones, and entries whose bar is gone are
    // skipped; nullptr when no bar has that name.
    for (const auto &[bar, tb] : m_toolBars)
        if (bar && bar->name() == barName)
            return tb;
    for (FloatingBar *f : m_floating)
        if (f->bar() && f->bar()->name() == barName)
            return f->toolBar();
    return nullptr;
}

FloatingBar *CommandBarView::floatingOf(const QString &barName) const
{
    // The same name lookup as toolBarOf, restricted to floating frames.
    for (FloatingBar *f : m_floating)
        if (f->bar() && f->bar()->name() == barName)
            return f;
    return nullptr;
}

QDockWidget *CommandBarView::stripOf(const QString &barName) const
{
    // Hosted-widget strips are kept apart from tool bars, so only this lookup finds them.
    for (const auto &[bar, dock] : m_strips)
        if (bar && bar->name() == barName)
            return dock;
    return nullptr;
}

} // namespace fx::shell
