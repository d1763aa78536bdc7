// Command bars: the collection, bars and controls as the add-ins build them,
// what the object model refuses, and what outlives the application.
#include "platform/excel/excel.h"

#include "common/vb.h"

#include <QJsonObject>
#include <gtest/gtest.h>

using namespace fx::excel;

namespace {

// Runs `f` and returns the number of the `fx::VbError` it throws, or 0 if it returns normally.
// Exceptions of other types propagate to the caller.
int vbErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const fx::VbError &e) {
        return e.number();
    }
    return 0;
}

// Collects control captions in list order, so tests can check ordering after inserts and deletes.
QStringList captions(CommandBarControls *controls)
{
    QStringList out;
    for (CommandBarControl *c : controls->list())
        out << c->caption();
    return out;
}

} // namespace

// A new application holds only the built-in menu bar. Bars are found by 1-based index (an int or a
// double) and by name with case ignored.
TEST(CommandBars, MenuBarIsBarOneAndBarsAreFoundByIndexAndName)
{
    Application app;
    CommandBars *bars = app.commandBars();
    ASSERT_EQ(bars->count(), 1);
    CommandBar *menu = bars->item(1);
    EXPECT_EQ(menu->name(), "Worksheet Menu Bar");
    EXPECT_EQ(menu->type(), msoBarTypeMenuBar);
    EXPECT_TRUE(menu->builtIn());
    EXPECT_TRUE(menu->visible());
    EXPECT_EQ(bars->item("worksheet menu bar"), menu);

    // `add` takes name, position, menu-bar flag and temporary flag: "Tools" is a floating,
    // permanent toolbar.
    CommandBar *tools = bars->add("Tools", msoBarFloating, false, false);
    // Index 2 because new bars follow the built-in menu bar.
    EXPECT_EQ(tools->index(), 2);
    EXPECT_FALSE(tools->visible()); // a new bar is not shown until made visible
    EXPECT_FALSE(tools->temporary());
    EXPECT_EQ(tools->position(), msoBarFloating);
    EXPECT_EQ(bars->item(2.0), tools);
    EXPECT_EQ(bars->item("TOOLS"), tools);
    CommandBar *left = bars->add("Panel", msoBarLeft, QVariant(), true);
    EXPECT_EQ(left->position(), msoBarLeft);
    EXPECT_TRUE(left->temporary());
    // A bar added with no name gets "Custom 1".
    EXPECT_EQ(bars->add()->name(), "Custom 1");

    // The Toolbars collection holds the bars that are not menu bars.
    bars->add("Menu2", msoBarTop, true);
    // Toolbars counts Tools, Panel and Custom 1 (three). Menu2 was added with the menu-bar flag
    // set, so it is excluded, and naming it raises error 5.
    Toolbars toolbars = app.toolbars();
    EXPECT_EQ(toolbars.count(), 3);
    EXPECT_EQ(toolbars.item(1), tools);
    EXPECT_EQ(toolbars.item("panel"), left);
    EXPECT_EQ(vbErrorOf([&] { toolbars.item("Menu2"); }), 5);
}

// Each refused call raises error 5. Asking a control for a member its type lacks (entries on a
// button, a face on a popup) raises 438 instead.
TEST(CommandBars, WhatTheObjectModelRefuses)
{
    Application app;
    CommandBars *bars = app.commandBars();
    CommandBar *tools = bars->add("Tools");
    CommandBarControl *popup = bars->item(1)->controls()->add(msoControlPopup);
    CommandBarControl *button = tools->controls()->add();
    // Each case is labelled so that a failing expectation says which refusal did not happen.
    const std::vector<std::pair<const char *, std::function<void()>>> cases = {
        {"bar index 0", [&] { bars->item(0); }},
        {"bar index past the end", [&] { bars->item(bars->count() + 1); }},
        {"no bar of that name", [&] { bars->item("Nothing"); }},
        {"a name in use", [&] { bars->add("tools"); }},
        {"a popup position for a new bar", [&] { bars->add("P", msoBarPopup); }},
        {"deleting the built-in menu bar", [&] { bars->item(1)->deleteBar(); }},
        {"moving the menu bar", [&] { bars->item(1)->setPosition(msoBarLeft); }},
        {"a control type not made here", [&] { tools->controls()->add(4); }},
        {"before past count + 1", [&] { tools->controls()->add(msoControlButton, 1, {}, 3); }},
        {"no control of that caption", [&] { tools->controls()->item("x"); }},
        {"a negative width", [&] { button->setWidth(-1); }},
    };
    // The label string is streamed into the failure message of each check.
    for (const auto &[what, call] : cases)
        EXPECT_EQ(vbErrorOf(call), 5) << what;
    EXPECT_EQ(vbErrorOf([&] { button->controls(); }), 438) << "a button has no entries";
    EXPECT_EQ(vbErrorOf([&] { popup->setFaceId(16); }), 438) << "a popup has no face";
}

// Checks that `before` positions insert at the given place. B and D are appended, giving B, D; A
// before 1 gives A, B, D; C before 3 gives A, B, C, D; E before 5 (count + 1) goes at the end.
TEST(CommandBars, ControlsKeepOrderPropertiesAndBeforePositions)
{
    Application app;
    CommandBar *bar = app.commandBars()->add("Tools");
    CommandBarControls *controls = bar->controls();
    for (const char *caption : {"B", "D"})
        controls->add(msoControlButton)->setCaption(caption);
    controls->add(msoControlButton, {}, {}, 1)->setCaption("A");
    controls->add(msoControlButton, {}, {}, 3)->setCaption("C");
    controls->add(msoControlButton, {}, {}, 5)->setCaption("E");
    EXPECT_EQ(captions(controls), QStringList({"A", "B", "C", "D", "E"}));
    // Caption lookup ignores case, and the index reflects the current position.
    EXPECT_EQ(controls->item("c")->index(), 3);

    CommandBarControl *c = controls->item(1);
    EXPECT_EQ(c->type(), msoControlButton);
    // The id reads 1 even though A was the third control added, so it is not a creation counter.
    EXPECT_EQ(c->id(), 1);
    EXPECT_EQ(c->faceId(), 0);
    EXPECT_FALSE(c->beginGroup());
    EXPECT_TRUE(c->visible());
    EXPECT_FALSE(c->temporary());
    c->setCaption("线材优化     Ctrl+Y");
    c->setOnAction("xcYh");
    c->setFaceId(16);
    c->setBeginGroup(true);
    // Until a tooltip is set, `tooltipText` returns the caption.
    EXPECT_EQ(c->tooltipText(), "线材优化     Ctrl+Y"); // the caption serves as tooltip
    c->setTooltipText("tip");
    EXPECT_EQ(c->tooltipText(), "tip");

    // Popups hold entries of their own; a popup's entry lies on the popup's bar.
    CommandBarControl *popup = app.commandBars()->item(1)->controls()->add(msoControlPopup, {}, {}, {}, true);
    popup->setCaption("Fenestrix(&M)");
    CommandBarControl *entry = popup->controls()->add(msoControlButton, 1, {}, {}, true);
    EXPECT_EQ(entry->bar(), app.commandBars()->item(1));
    EXPECT_EQ(entry->parentPopup(), popup);
    EXPECT_TRUE(entry->temporary());

    // Deleting controls and bars.
    controls->item("B")->deleteControl();
    // B is gone. The first control still shows the caption it was given above instead of "A".
    EXPECT_EQ(captions(controls), QStringList({"线材优化     Ctrl+Y", "C", "D", "E"}));
    bar->deleteBar();
    EXPECT_EQ(app.commandBars()->count(), 1);
    // After deletion only the menu bar remains. `find` returns nullptr for a missing name, where
    // `item` would raise error 5.
    EXPECT_EQ(app.commandBars()->find("Tools"), nullptr);
}

// `execute` hands the control's OnAction text to the application's macro runner. Without a runner
// it raises 1004, and with an empty OnAction it runs nothing. Adding the bar and control and
// setting OnAction emit `changed` at least twice.
TEST(CommandBars, ExecuteRunsTheOnActionMacroAndChangesAreSignalled)
{
    Application app;
    QStringList ran;
    int changed = 0;
    QObject::connect(app.commandBars(), &CommandBars::changed, [&] { ++changed; });
    CommandBarControl *c = app.commandBars()->add("Tools")->controls()->add();
    c->setOnAction("FormShow");
    EXPECT_GE(changed, 2);

    EXPECT_EQ(vbErrorOf([&] { c->execute(); }), 1004); // no macro runner
    app.setMacroRunner([&](const QString &m) { ran << m; });
    c->execute();
    c->setOnAction("");
    c->execute(); // a control without a macro does nothing
    EXPECT_EQ(ran, QStringList({"FormShow"}));
}

// With the bar docked left, the controls stack vertically: width = widest (320), height = 3 * 250
// = 750. Docked top, they sit side by side: width = 320 + 280 + 280 = 880, height = 250. Disabled
// controls still count.
TEST(CommandBars, BarSizeComesFromItsControls)
{
    Application app;
    CommandBar *bar = app.commandBars()->add("xlsExplorer");
    for (int w : {320, 280, 280}) {
        CommandBarControl *c = bar->controls()->add(msoControlButton, 1);
        c->setHeight(250);
        c->setWidth(w);
        c->setEnabled(false);
    }
    bar->setPosition(msoBarLeft);
    EXPECT_EQ(bar->width(), 320);
    EXPECT_EQ(bar->height(), 750);
    bar->setPosition(msoBarTop);
    EXPECT_EQ(bar->width(), 880);
    EXPECT_EQ(bar->height(), 250);

    QObject panel;
    bar->setHostedWidget(&panel);
    EXPECT_EQ(bar->hostedWidget(), &panel);
}

// State captured from one application is restored into a fresh one. Temporary bars, temporary
// controls, and the temporary popup with its entry are dropped. The permanent menu-bar button and
// the Tools bar come back with position, coordinates, visibility, faces, actions and group marks.
TEST(CommandBars, PermanentBarsAndControlsOutliveTheApplication)
{
    QJsonArray kept;
    {
        Application app;
        CommandBars *bars = app.commandBars();
        CommandBarControl *popup = bars->item(1)->controls()->add(msoControlPopup, {}, {}, {}, true);
        popup->controls()->add()->setCaption("gone with the popup");
        bars->item(1)->controls()->add(msoControlButton)->setCaption("kept on the menu bar");
        bars->add("Scratch", msoBarTop, false, true)->controls()->add()->setCaption("x");
        CommandBar *tools = bars->add("Tools", msoBarFloating, false, false);
        tools->setVisible(false);
        tools->setLeft(300);
        tools->setTop(120);
        CommandBarControl *a = tools->controls()->add(msoControlButton, {}, {}, 1);
        a->setCaption("主控面板     Ctrl+D");
        a->setOnAction("FormShow");
        a->setFaceId(1913);
        CommandBarControl *b = tools->controls()->add(msoControlButton, {}, {}, 2);
        b->setCaption("线材优化     Ctrl+Y");
        b->setBeginGroup(true);
        tools->controls()->add(msoControlButton, {}, {}, {}, true)->setCaption("temporary");
        // Captured inside the scope, before `app` is destroyed at its closing brace.
        kept = bars->permanentState();
    }
    Application app;
    int changed = 0;
    QObject::connect(app.commandBars(), &CommandBars::changed, [&] { ++changed; });
    app.commandBars()->restorePermanentState(kept);
    // A whole restore emits `changed` once, not once per bar or control.
    EXPECT_EQ(changed, 1);
    CommandBars *bars = app.commandBars();
    // Two bars remain: the menu bar and Tools. Scratch was temporary.
    ASSERT_EQ(bars->count(), 2);
    EXPECT_EQ(captions(bars->item(1)->controls()), QStringList({"kept on the menu bar"}));
    CommandBar *tools = bars->item("Tools");
    EXPECT_FALSE(tools->visible());
    EXPECT_FALSE(tools->temporary());
    EXPECT_EQ(tools->position(), msoBarFloating);
    EXPECT_EQ(tools->left(), 300);
    EXPECT_EQ(tools->top(), 120);
    ASSERT_EQ(captions(tools->controls()), QStringList({"主控面板     Ctrl+D", "线材优化     Ctrl+Y"}));
    EXPECT_EQ(tools->controls()->item(1)->onAction(), "FormShow");
    EXPECT_EQ(tools->controls()->item(1)->faceId(), 1913);
    EXPECT_FALSE(tools->controls()->item(1)->beginGroup());
    EXPECT_TRUE(tools->controls()->item(2)->beginGroup());

    // A damaged or doubled state brings back what makes sense and nothing twice.
    QJsonArray odd = kept;
    // Appends an entry with an empty name, a non-object value, and a bar with an unknown position.
    // Restoring twice must still yield three bars (menu, Tools, Other) without doubled controls,
    // and the unknown position falls back to floating.
    odd << QJsonObject{{"name", ""}} << QJsonValue(7) << QJsonObject{{"name", "Other"}, {"position", 99}};
    Application again;
    again.commandBars()->restorePermanentState(odd);
    again.commandBars()->restorePermanentState(odd);
    EXPECT_EQ(again.commandBars()->count(), 3);
    EXPECT_EQ(again.commandBars()->item("Tools")->controls()->count(), 2);
    EXPECT_EQ(again.commandBars()->item(1)->controls()->count(), 1);
    EXPECT_EQ(again.commandBars()->item("Other")->position(), msoBarFloating);
}

// `discardTemporary` drops the temporary bar Scratch and the temporary popup together with its
// entries, leaving the menu bar empty. On Tools it keeps the permanent control and drops the
// temporary one.
TEST(CommandBars, ClosingDiscardsTemporaryBarsAndControls)
{
    Application app;
    CommandBars *bars = app.commandBars();
    CommandBarControl *popup = bars->item(1)->controls()->add(msoControlPopup, {}, {}, {}, true);
    popup->controls()->add();
    bars->add("Scratch", msoBarTop, false, true);
    CommandBar *tools = bars->add("Tools");
    tools->controls()->add()->setCaption("kept");
    tools->controls()->add(msoControlButton, {}, {}, {}, true);
    bars->discardTemporary();
    EXPECT_EQ(bars->count(), 2);
    EXPECT_EQ(bars->item(1)->controls()->count(), 0);
    EXPECT_EQ(captions(tools->controls()), QStringList({"kept"}));
}
