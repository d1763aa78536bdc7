#pragma once
// Command bars: the application's menu bar and toolbars with their controls,
// as the add-ins build them and the shell draws them.
//
//   CommandBars *bars = app.commandBars();
//   CommandBarControl *popup = bars->item(1)->controls()->add(msoControlPopup, {}, {}, {}, true);
//   popup->setCaption("菜单(&M)");
//   CommandBarControl *entry = popup->controls()->add(msoControlButton, 1, {}, {}, true);
//   entry->setCaption("命令");  entry->setOnAction("MacroName");  entry->setFaceId(16);
//   CommandBar *bar = bars->add("Tools", msoBarFloating, false, false);   // permanent
//   bool known = app.toolbars().find("Tools") != nullptr;
//
// Bar 1 is the worksheet menu bar ("Worksheet Menu Bar", built in, not
// deletable); its built-in menus are the shell's own and not modelled as
// controls. Indexes count from 1. What the object model refuses raises
// fx::VbError 5 (a bad index, name or argument) or 438 (a property a control
// of that type does not have). Every change emits CommandBars::changed(), so
// the shell redraws. A bar that is not temporary, with its controls that are
// not temporary, is kept by the shell from one start to the next
// (permanentState / restorePermanentState).
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

namespace fx::excel {

class Application;
class CommandBar;
class CommandBarControl;
class CommandBars;

enum MsoBarPosition {
    msoBarLeft = 0,
    msoBarTop = 1,
    msoBarRight = 2,
    msoBarBottom = 3,
    msoBarFloating = 4,
    msoBarPopup = 5,
    msoBarMenuBar = 6,
};
enum MsoBarType { msoBarTypeNormal = 0, msoBarTypeMenuBar = 1, msoBarTypePopup = 2 };
enum MsoControlType { msoControlButton = 1, msoControlPopup = 10 };
enum MsoBarProtection {
    msoBarNoProtection = 0,
    msoBarNoCustomize = 1,
    msoBarNoResize = 2,
    msoBarNoMove = 4,
    msoBarNoChangeVisible = 8,
    msoBarNoChangeDock = 16,
    msoBarNoVerticalDock = 32,
    msoBarNoHorizontalDock = 64,
};

// The controls of a bar or of a popup control, in order.
class CommandBarControls {
public:
    int count() const { return int(m_items.size()); }
    // By index from 1 or by caption (the first control with that caption, without
    // regard to letter case). VbError 5 when there is none.
    CommandBarControl *item(const QVariant &indexOrCaption) const;
    // Controls.Add(Type, Id, Parameter, Before, Temporary): a button (type 1)
    // or a popup (type 10); id 1 is a blank custom button (the only kind made
    // here). Before is a position from 1 to count + 1; empty appends.
    CommandBarControl *add(int type = msoControlButton, const QVariant &id = QVariant(),
                           const QVariant &parameter = QVariant(), const QVariant &before = QVariant(),
                           const QVariant &temporary = QVariant());
    const QList<CommandBarControl *> &list() const { return m_items; }

private:
    friend class CommandBar;
    friend class CommandBarControl;
    friend class CommandBars;
    CommandBarControls(CommandBar *bar, CommandBarControl *popup) : m_bar(bar), m_popup(popup) {}
    CommandBar *m_bar;                 // the bar the controls belong to (at any depth)
    CommandBarControl *m_popup;        // the popup holding them, or null on the bar itself
    QList<CommandBarControl *> m_items;
};

class CommandBarControl : public QObject {
    Q_OBJECT
public:
    ~CommandBarControl() override;

    int type() const { return m_type; }
    int id() const { return m_id; }
    int index() const;                      // position among its siblings, from 1
    CommandBar *bar() const { return m_bar; } // the bar it lies on (for an entry of a popup too)
    CommandBarControl *parentPopup() const { return m_parentPopup; }
    bool temporary() const { return m_temporary; }

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QString onAction() const { return m_onAction; }
    void setOnAction(const QString &macro);
    // The button face number; 0 when none is set. Popups have no face (VbError 438).
    int faceId() const { return m_faceId; }
    void setFaceId(int face);
    bool beginGroup() const { return m_beginGroup; }
    void setBeginGroup(bool on);
    bool visible() const { return m_visible; }
    void setVisible(bool on);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    // The tooltip: the one set, else the caption.
    QString tooltipText() const { return m_tooltip.isEmpty() ? m_caption : m_tooltip; }
    void setTooltipText(const QString &text);
    QString parameter() const { return m_parameter; }
    void setParameter(const QString &p);
    // Size in pixels as the bar lays it out (buttons 23 × 22 unless set).
    int width() const { return m_width; }
    void setWidth(int w);
    int height() const { return m_height; }
    void setHeight(int h);

    // The entries of a popup; VbError 438 for a button.
    CommandBarControls *controls();
    // Runs the on-action macro as a click would (nothing for a control without one).
    void execute();
    // Control.Delete: the control (with a popup's entries) leaves its bar.
    void deleteControl();

private:
    friend class CommandBarControls;
    friend class CommandBars;
    CommandBarControl(CommandBar *bar, CommandBarControl *parentPopup, int type, int id, bool temporary);
    void touch();

    CommandBar *m_bar;
    CommandBarControl *m_parentPopup;
    int m_type;
    int m_id;
    bool m_temporary;
    QString m_caption;
    QString m_onAction;
    int m_faceId = 0;
    bool m_beginGroup = false;
    bool m_visible = true;
    bool m_enabled = true;
    QString m_tooltip;
    QString m_parameter;
    int m_width = 23;
    int m_height = 22;
    CommandBarControls *m_controls = nullptr; // popups only
};

class CommandBar : public QObject {
    Q_OBJECT
public:
    ~CommandBar() override;

    QString name() const { return m_name; }
    QString nameLocal() const { return m_name; }
    int index() const;
    int type() const { return m_type; }          // MsoBarType
    bool builtIn() const { return m_builtIn; }
    bool temporary() const { return m_temporary; }
    // MsoBarPosition: left, top, right, bottom or floating; a menu bar is msoBarTop.
    int position() const { return m_position; }
    void setPosition(int position);
    bool visible() const { return m_visible; }
    void setVisible(bool on);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    int protection() const { return m_protection; }
    void setProtection(int flags);
    // The place of a floating bar on the screen, in pixels (-1: where the shell puts it).
    int left() const { return m_left; }
    void setLeft(int x);
    int top() const { return m_top; }
    void setTop(int y);
    int rowIndex() const { return m_rowIndex; }
    void setRowIndex(int row);
    // The bar's size from its visible controls: a bar docked left or right is
    // as wide as its widest control and as high as all of them; others the other way.
    int width() const;
    int height() const;

    CommandBarControls *controls() { return &m_controls; }
    // CommandBar.Delete: VbError 5 for the built-in menu bar.
    void deleteBar();

    // The window a bar hosts: a widget (as QObject, so the engine needs no
    // widgets) that the shell shows filling the bar's strip. A bar docked at
    // the left edge is the place for a panel beside the sheets. The widget
    // stays its owner's: the shell hands it back (parentless, hidden) when
    // the bar goes or another widget takes its place.
    void setHostedWidget(QObject *widget);
    QObject *hostedWidget() const { return m_hosted.data(); }

    CommandBars *commandBars() const { return m_bars; }

private:
    friend class CommandBars;
    friend class CommandBarControl;
    friend class CommandBarControls;
    CommandBar(CommandBars *bars, const QString &name, int position, int type, bool temporary, bool builtIn);
    void touch();

    CommandBars *m_bars;
    QString m_name;
    int m_type;
    bool m_builtIn;
    bool m_temporary;
    int m_position;
    bool m_visible = false;
    bool m_enabled = true;
    int m_protection = msoBarNoProtection;
    int m_left = -1;
    int m_top = -1;
    int m_rowIndex = 0;
    CommandBarControls m_controls;
    QPointer<QObject> m_hosted;
};

// Application.CommandBars.
class CommandBars : public QObject {
    Q_OBJECT
public:
    explicit CommandBars(Application *app);
    ~CommandBars() override;

    Application *application() const { return m_app; }
    int count() const { return int(m_bars.size()); }
    // By index from 1 or by name (without regard to letter case); VbError 5 when there is none.
    CommandBar *item(const QVariant &indexOrName) const;
    // The bar of that name (without regard to letter case), or nullptr.
    CommandBar *find(const QString &name) const;
    // CommandBars.Add(Name, Position, MenuBar, Temporary): a new bar, not yet
    // visible. Position defaults to floating (msoBarPopup is not made here);
    // a name already in use raises VbError 5; an empty name gets "Custom N".
    CommandBar *add(const QVariant &name = QVariant(), const QVariant &position = QVariant(),
                    const QVariant &menuBar = QVariant(), const QVariant &temporary = QVariant());
    const QList<CommandBar *> &list() const { return m_bars; }

    // The bars and controls that outlive the application: every bar that is
    // not temporary (the built-in menu bar by name, for its permanent
    // controls) with its place, visibility and its controls that are not temporary.
    QJsonArray permanentState() const;
    // Brings back what permanentState gave at an earlier start. Entries that
    // do not make sense (no name, a name met twice) are passed over.
    void restorePermanentState(const QJsonArray &state);
    // The application closes: temporary bars and controls go.
    void discardTemporary();

signals:
    // Any bar or control was added, removed or changed.
    void changed();

private:
    friend class CommandBar;
    friend class CommandBarControl;
    friend class CommandBarControls;
    void touch() { emit changed(); }
    void removeBar(CommandBar *bar);
    void restoreBars(const QJsonArray &state);

    Application *m_app;
    QList<CommandBar *> m_bars;
    int m_customCount = 0;
};

// Application.Toolbars: the bars that are neither menu bars nor popups, in
// the order of the command bars.
class Toolbars {
public:
    explicit Toolbars(const CommandBars *bars) : m_bars(bars) {}
    int count() const { return int(list().size()); }
    CommandBar *item(const QVariant &indexOrName) const; // VbError 5 when there is none
    QList<CommandBar *> list() const;

private:
    const CommandBars *m_bars;
};

} // namespace fx::excel
