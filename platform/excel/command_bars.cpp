/*
 * Keeps the scriptable command bars: CommandBars owns CommandBar objects, each bar holds a
 * CommandBarControls list of CommandBarControl items, and a popup control holds a nested list of
 * its own. Every setter calls touch(), which passes from control to bar to collection. Lookups by
 * number are 1-based and raise VbError 5 out of range, and lookups by name or caption ignore case.
 * permanentState writes the non-temporary bars and controls as JSON, restorePermanentState
 * rebuilds them, and discardTemporary drops the temporary ones. Removed bars and controls are
 * detached from their lists and deleted later.
 */
#include "platform/excel/command_bars.h"
#include "platform/excel/application.h"

#include "common/vb.h"

#include <QJsonObject>
#include <algorithm>

namespace fx::excel {

namespace {

// The name of the built-in menu bar that the CommandBars constructor creates.
const QString kMenuBarName = QStringLiteral("Worksheet Menu Bar");

// VbError 5 for a bad or out-of-range argument; 438 (below) for a property or method the object
// does not have.
[[noreturn]] void badArgument() { throw VbError::standard(5); }
[[noreturn]] void notSupported() { throw VbError::standard(438); }

// An omitted optional argument is invalid or null, so it takes the caller's default.
bool isGiven(const QVariant &v) { return v.isValid() && !v.isNull(); }

// Only numeric types select by position; any other value, including the string "2", is matched as
// a name or caption.
bool isNumber(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// An index from 1 to count, VbError 5 otherwise.
int checkedIndex(const QVariant &v, int count)
{
    // Rejects fractions and anything outside 1..count: with count 3, 2.5 becomes int 2 and 2.5 !=
    // 2.0, so error 5; 0 fails; 3 returns 3.
    const double d = v.toDouble();
    const int i = int(d);
    if (d != double(i) || i < 1 || i > count)
        badArgument();
    return i;
}

bool boolArg(const QVariant &v, bool fallback) { return isGiven(v) ? v.toBool() : fallback; }

// Floating is not docked; callers check it on its own.
bool isDocked(int position) { return position >= msoBarLeft && position <= msoBarBottom; }

} // namespace

// ---------------------------------------------------------------- controls

CommandBarControl *CommandBarControls::item(const QVariant &indexOrCaption) const
{
    // A number picks by position; anything else picks the first control whose caption matches
    // ignoring case, and no match raises error 5.
    if (isNumber(indexOrCaption))
        return m_items.at(checkedIndex(indexOrCaption, count()) - 1);
    const QString caption = indexOrCaption.toString();
    for (CommandBarControl *c : m_items)
        if (c->caption().compare(caption, Qt::CaseInsensitive) == 0)
            return c;
    badArgument();
}

CommandBarControl *CommandBarControls::add(int type, const QVariant &id, const QVariant &parameter,
                                           const QVariant &before, const QVariant &temporary)
{
    // Only buttons and popups can be added. Before may run up to count+1, which appends: with 3
    // controls, before 4 gives at = 3, the end.
    if (type != msoControlButton && type != msoControlPopup)
        badArgument();
    int at = count();
    if (isGiven(before))
        at = checkedIndex(before, count() + 1) - 1;
    // Id defaults to 1, and the parameter is set only when given.
    const int idValue = isGiven(id) ? int(id.toDouble()) : 1;
    auto *c = new CommandBarControl(m_bar, m_popup, type, idValue, boolArg(temporary, false));
    if (isGiven(parameter))
        c->m_parameter = parameter.toString();
    m_items.insert(at, c);
    m_bar->touch();
    return c;
}

// The QObject parent is the enclosing popup, or else the bar. A popup gets its own nested list,
// which this control deletes in its destructor.
CommandBarControl::CommandBarControl(CommandBar *bar, CommandBarControl *parentPopup, int type, int id, bool temporary)
    : QObject(parentPopup ? static_cast<QObject *>(parentPopup) : static_cast<QObject *>(bar)), m_bar(bar),
      m_parentPopup(parentPopup), m_type(type), m_id(id), m_temporary(temporary)
{
    if (type == msoControlPopup)
        m_controls = new CommandBarControls(bar, this);
}

CommandBarControl::~CommandBarControl() { delete m_controls; }

void CommandBarControl::touch() { m_bar->touch(); }

// 1-based position among its siblings: the popup's list, or else the bar's top-level list. It
// gives 0 once the control has been removed from that list.
int CommandBarControl::index() const
{
    const CommandBarControls *siblings = m_parentPopup ? m_parentPopup->m_controls : &m_bar->m_controls;
    return int(siblings->m_items.indexOf(const_cast<CommandBarControl *>(this))) + 1;
}

void CommandBarControl::setCaption(const QString &caption) { m_caption = caption; touch(); }
void CommandBarControl::setOnAction(const QString &macro) { m_onAction = macro; touch(); }

// Only buttons have a face (438 otherwise); a negative face is error 5.
void CommandBarControl::setFaceId(int face)
{
    if (m_type != msoControlButton)
        notSupported();
    if (face < 0)
        badArgument();
    m_faceId = face;
    touch();
}

void CommandBarControl::setBeginGroup(bool on) { m_beginGroup = on; touch(); }
void CommandBarControl::setVisible(bool on) { m_visible = on; touch(); }
void CommandBarControl::setEnabled(bool on) { m_enabled = on; touch(); }
void CommandBarControl::setTooltipText(const QString &text) { m_tooltip = text; touch(); }
void CommandBarControl::setParameter(const QString &p) { m_parameter = p; touch(); }

// Zero is allowed; a negative width is error 5. The same rule holds for height.
void CommandBarControl::setWidth(int w)
{
    if (w < 0)
        badArgument();
    m_width = w;
    touch();
}

void CommandBarControl::setHeight(int h)
{
    if (h < 0)
        badArgument();
    m_height = h;
    touch();
}

// Buttons have no nested list, so asking a button for one raises 438.
CommandBarControls *CommandBarControl::controls()
{
    if (!m_controls)
        notSupported();
    return m_controls;
}

// An OnAction that is blank or only whitespace does nothing. Otherwise the macro name goes to the
// application to run.
void CommandBarControl::execute()
{
    if (m_onAction.trimmed().isEmpty())
        return;
    m_bar->commandBars()->application()->run(m_onAction);
}

void CommandBarControl::deleteControl()
{
    // The control leaves its sibling list first, so index() and the lists stop showing it. The bar
    // pointer is kept for the touch after the object is scheduled for deletion.
    CommandBarControls *siblings = m_parentPopup ? m_parentPopup->m_controls : &m_bar->m_controls;
    siblings->m_items.removeOne(this);
    CommandBar *bar = m_bar;
    deleteLater(); // a caller may still hold it while its click is being handled
    // Detached from its former parent, so it no longer counts among that parent's children while
    // it waits for deletion.
    setParent(nullptr);
    bar->touch();
}

// ---------------------------------------------------------------- bars

CommandBar::CommandBar(CommandBars *bars, const QString &name, int position, int type, bool temporary, bool builtIn)
    : QObject(bars), m_bars(bars), m_name(name), m_type(type), m_builtIn(builtIn), m_temporary(temporary),
      m_position(position), m_controls(this, nullptr)
{
}

CommandBar::~CommandBar() = default;

void CommandBar::touch() { m_bars->touch(); }

// 1-based position in the collection; 0 once removed.
int CommandBar::index() const { return int(m_bars->m_bars.indexOf(const_cast<CommandBar *>(this))) + 1; }

void CommandBar::setPosition(int position)
{
    // A menu bar stays at the top: msoBarTop is accepted and ignored, and any other position is
    // error 5. Other bars accept a docked position or floating.
    if (m_type == msoBarTypeMenuBar) {
        if (position != msoBarTop)
            badArgument();
        return;
    }
    if (!isDocked(position) && position != msoBarFloating)
        badArgument();
    m_position = position;
    touch();
}

void CommandBar::setVisible(bool on) { m_visible = on; touch(); }
void CommandBar::setEnabled(bool on) { m_enabled = on; touch(); }
void CommandBar::setProtection(int flags) { m_protection = flags; touch(); }
void CommandBar::setLeft(int x) { m_left = x; touch(); }
void CommandBar::setTop(int y) { m_top = y; touch(); }
void CommandBar::setRowIndex(int row) { m_rowIndex = row; touch(); }

int CommandBar::width() const
{
    // Left and right bars stack their controls, so the width is the widest visible control. Other
    // bars line them up side by side: visible widths 23 and 30 give 53 there, but 30 docked left.
    // height() mirrors this.
    const bool vertical = m_position == msoBarLeft || m_position == msoBarRight;
    int w = 0;
    for (const CommandBarControl *c : m_controls.list())
        if (c->visible())
            w = vertical ? std::max(w, c->width()) : w + c->width();
    return w;
}

int CommandBar::height() const
{
    const bool vertical = m_position == msoBarLeft || m_position == msoBarRight;
    int h = 0;
    for (const CommandBarControl *c : m_controls.list())
        if (c->visible())
            h = vertical ? h + c->height() : std::max(h, c->height());
    return h;
}

void CommandBar::deleteBar()
{
    // Built-in bars cannot be deleted (error 5).
    if (m_builtIn)
        badArgument();
    m_bars->removeBar(this);
}

void CommandBar::setHostedWidget(QObject *widget)
{
    m_hosted = widget;
    touch();
}

// ---------------------------------------------------------------- collection

CommandBars::CommandBars(Application *app) : QObject(app), m_app(app)
{
    // The collection always starts with one built-in, visible menu bar at the top.
    auto *menuBar = new CommandBar(this, kMenuBarName, msoBarTop, msoBarTypeMenuBar, false, true);
    menuBar->m_visible = true;
    m_bars << menuBar;
}

CommandBars::~CommandBars() = default;

CommandBar *CommandBars::find(const QString &name) const
{
    for (CommandBar *b : m_bars)
        if (b->name().compare(name, Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

CommandBar *CommandBars::item(const QVariant &indexOrName) const
{
    if (isNumber(indexOrName))
        return m_bars.at(checkedIndex(indexOrName, count()) - 1);
    if (CommandBar *b = find(indexOrName.toString()))
        return b;
    badArgument();
}

CommandBar *CommandBars::add(const QVariant &name, const QVariant &position, const QVariant &menuBar,
                             const QVariant &temporary)
{
    // An omitted or empty name takes "Custom N", raising the counter until the name is free: if a
    // bar is already named "Custom 1", the first new bar gets "Custom 2". A name given twice is
    // error 5.
    QString barName = isGiven(name) ? name.toString() : QString();
    if (barName.isEmpty()) {
        do
            barName = QStringLiteral("Custom %1").arg(++m_customCount);
        while (find(barName));
    } else if (find(barName)) {
        badArgument();
    }
    // The position defaults to floating. msoBarMenuBar is accepted as a position and makes a menu
    // bar stored at the top.
    const int pos = isGiven(position) ? int(position.toDouble()) : int(msoBarFloating);
    if (!isDocked(pos) && pos != msoBarFloating && pos != msoBarMenuBar)
        badArgument();
    const bool isMenuBar = boolArg(menuBar, false) || pos == msoBarMenuBar;
    auto *bar = new CommandBar(this, barName, pos == msoBarMenuBar ? int(msoBarTop) : pos,
                               isMenuBar ? msoBarTypeMenuBar : msoBarTypeNormal, boolArg(temporary, false), false);
    m_bars << bar;
    touch();
    return bar;
}

void CommandBars::removeBar(CommandBar *bar)
{
    // Clears the hosted-widget reference and defers deletion, since a click on one of the bar's
    // controls may still be running.
    m_bars.removeOne(bar);
    bar->m_hosted.clear();
    bar->deleteLater(); // a click on one of its controls may be running
    bar->setParent(nullptr);
    touch();
}

namespace {

QJsonArray controlsState(const CommandBarControls &controls)
{
    QJsonArray out;
    for (const CommandBarControl *c : controls.list()) {
        // A temporary control is skipped with everything under it. The parameter and tooltip are
        // written only when they add something: a non-empty parameter, a tooltip that differs from
        // the caption.
        if (c->temporary())
            continue;
        QJsonObject o{{QStringLiteral("type"), c->type()},
                      {QStringLiteral("id"), c->id()},
                      {QStringLiteral("caption"), c->caption()},
                      {QStringLiteral("onAction"), c->onAction()},
                      {QStringLiteral("faceId"), c->faceId()},
                      {QStringLiteral("beginGroup"), c->beginGroup()},
                      {QStringLiteral("visible"), c->visible()},
                      {QStringLiteral("enabled"), c->enabled()},
                      {QStringLiteral("width"), c->width()},
                      {QStringLiteral("height"), c->height()}};
        if (!c->parameter().isEmpty())
            o.insert(QStringLiteral("parameter"), c->parameter());
        if (c->tooltipText() != c->caption())
            o.insert(QStringLiteral("tooltipText"), c->tooltipText());
        if (c->type() == msoControlPopup)
            o.insert(QStringLiteral("controls"), controlsState(*const_cast<CommandBarControl *>(c)->controls()));
        out << o;
    }
    return out;
}

void restoreControls(CommandBarControls *controls, const QJsonArray &state)
{
    for (const QJsonValue &v : state) {
        const QJsonObject o = v.toObject();
        // Entries of an unknown type are skipped. Missing keys take defaults (visible and enabled
        // true, width 23, height 22). Values are clamped to 0 or more so the setters raise no
        // error 5, and the face is set only on buttons because setFaceId raises 438 on popups.
        const int type = o.value(QStringLiteral("type")).toInt(msoControlButton);
        if (type != msoControlButton && type != msoControlPopup)
            continue;
        CommandBarControl *c = controls->add(type, o.value(QStringLiteral("id")).toInt(1));
        c->setCaption(o.value(QStringLiteral("caption")).toString());
        c->setOnAction(o.value(QStringLiteral("onAction")).toString());
        if (type == msoControlButton)
            c->setFaceId(std::max(0, o.value(QStringLiteral("faceId")).toInt()));
        c->setBeginGroup(o.value(QStringLiteral("beginGroup")).toBool());
        c->setVisible(o.value(QStringLiteral("visible")).toBool(true));
        c->setEnabled(o.value(QStringLiteral("enabled")).toBool(true));
        c->setWidth(std::max(0, o.value(QStringLiteral("width")).toInt(23)));
        c->setHeight(std::max(0, o.value(QStringLiteral("height")).toInt(22)));
        c->setParameter(o.value(QStringLiteral("parameter")).toString());
        c->setTooltipText(o.value(QStringLiteral("tooltipText")).toString());
        if (type == msoControlPopup)
            restoreControls(c->controls(), o.value(QStringLiteral("controls")).toArray());
    }
}

} // namespace

QJsonArray CommandBars::permanentState() const
{
    // Temporary bars are skipped. A built-in bar is kept only when it has permanent controls,
    // since its other properties are not restored.
    QJsonArray out;
    for (const CommandBar *b : m_bars) {
        if (b->temporary())
            continue;
        QJsonObject o{{QStringLiteral("name"), b->name()},
                      {QStringLiteral("builtIn"), b->builtIn()},
                      {QStringLiteral("menuBar"), b->type() == msoBarTypeMenuBar},
                      {QStringLiteral("position"), b->position()},
                      {QStringLiteral("visible"), b->visible()},
                      {QStringLiteral("enabled"), b->enabled()},
                      {QStringLiteral("protection"), b->protection()},
                      {QStringLiteral("left"), b->left()},
                      {QStringLiteral("top"), b->top()},
                      {QStringLiteral("rowIndex"), b->rowIndex()},
                      {QStringLiteral("controls"), controlsState(b->m_controls)}};
        if (b->builtIn() && o.value(QStringLiteral("controls")).toArray().isEmpty())
            continue; // nothing of the built-in bar needs keeping
        out << o;
    }
    return out;
}

void CommandBars::restorePermanentState(const QJsonArray &state)
{
    {
        // The collection's signals are blocked while every bar and control is restored and
        // touches. One touch follows, with signals unblocked.
        const QSignalBlocker quiet(this);
        restoreBars(state);
    }
    touch();
}

void CommandBars::restoreBars(const QJsonArray &state)
{
    for (const QJsonValue &v : state) {
        const QJsonObject o = v.toObject();
        const QString name = o.value(QStringLiteral("name")).toString();
        // Unnamed entries are skipped. A built-in entry applies only to an existing built-in bar
        // that has no permanent controls yet, so restoring twice does not duplicate its controls.
        if (name.isEmpty())
            continue;
        CommandBar *bar = find(name);
        if (o.value(QStringLiteral("builtIn")).toBool()) {
            if (!bar || !bar->builtIn())
                continue;
            const QList<CommandBarControl *> &present = bar->controls()->list();
            if (std::any_of(present.begin(), present.end(), [](const CommandBarControl *c) { return !c->temporary(); }))
                continue; // brought back already
        } else {
            // A custom entry is restored only when no bar has its name. A position that is neither
            // docked nor floating falls back to floating, and left and top default to -1.
            if (bar)
                continue;
            int position = o.value(QStringLiteral("position")).toInt(msoBarFloating);
            if (!isDocked(position) && position != msoBarFloating)
                position = msoBarFloating;
            bar = add(name, position, o.value(QStringLiteral("menuBar")).toBool(), false);
            bar->setVisible(o.value(QStringLiteral("visible")).toBool());
            bar->setEnabled(o.value(QStringLiteral("enabled")).toBool(true));
            bar->setProtection(o.value(QStringLiteral("protection")).toInt());
            bar->setLeft(o.value(QStringLiteral("left")).toInt(-1));
            bar->setTop(o.value(QStringLiteral("top")).toInt(-1));
            bar->setRowIndex(o.value(QStringLiteral("rowIndex")).toInt());
        }
        restoreControls(bar->controls(), o.value(QStringLiteral("controls")).toArray());
    }
}

void CommandBars::discardTemporary()
{
    // Copies of the lists are walked, because deleteControl and removeBar remove items from the
    // lists themselves. Temporary controls inside permanent popups are pruned by recursion, and a
    // temporary popup goes with all its children.
    std::function<void(CommandBarControls *)> prune = [&](CommandBarControls *controls) {
        for (CommandBarControl *c : QList<CommandBarControl *>(controls->list())) {
            if (c->temporary())
                c->deleteControl();
            else if (c->type() == msoControlPopup)
                prune(c->controls());
        }
    };
    for (CommandBar *b : QList<CommandBar *>(m_bars)) {
        if (b->temporary())
            removeBar(b);
        else
            prune(b->controls());
    }
}

// ---------------------------------------------------------------- toolbars

QList<CommandBar *> Toolbars::list() const
{
    // Only normal bars count as toolbars; menu bars are left out.
    QList<CommandBar *> out;
    for (CommandBar *b : m_bars->list())
        if (b->type() == msoBarTypeNormal)
            out << b;
    return out;
}

CommandBar *Toolbars::item(const QVariant &indexOrName) const
{
    // Indexes the filtered list, so index 1 is the first normal bar and not the menu bar.
    const QList<CommandBar *> bars = list();
    if (isNumber(indexOrName))
        return bars.at(checkedIndex(indexOrName, int(bars.size())) - 1);
    for (CommandBar *b : bars)
        if (b->name().compare(indexOrName.toString(), Qt::CaseInsensitive) == 0)
            return b;
    badArgument();
}

} // namespace fx::excel
