/*
 * Implements MainSub's command methods and registers the class with the COM registry under
 * "Fenwright.MainSub". Each method copies some of its arguments into the shared state and then
 * shows a modal form or hands off to one laterCommands procedure. The folder pt is always stored
 * as text through folderOf. The two optimisation commands store all four values together, then
 * choose between the dialog and a direct run by a switch setting.
 */
#include "main_sub.h"

#include "fenwright/forms/about_form.h"
#include "fenwright/forms/main_form.h"
#include "fenwright/forms/set_form.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "platform/com/com.h"

namespace fenwright {

namespace {

// pt is kept as text, converted with QVariant::toString.
QString folderOf(const QVariant &pt) { return pt.toString(); }

// The stores of the two optimisation commands.
void storeOptimisation(const QVariant &MyApp, const QVariant &dbSheet, const QVariant &yhRange, const QVariant &pt)
{
    SharedState &s = state();
    s.MyApp = MyApp;
    s.dbSheet = dbSheet;
    s.yhRange = yhRange;
    s.pt = folderOf(pt);
}

} // namespace

void MainSub::MainShow(QVariant MyApp, QVariant pt)
{
    state().MyApp = MyApp;
    state().pt = folderOf(pt);
    showFormModal<MainForm>(state().MainForm);
}

void MainSub::xcyh(QVariant MyApp, QVariant dbSheet, QVariant yhRange, QVariant pt)
{
    storeOptimisation(MyApp, dbSheet, yhRange, pt);
    // The switch is read after the store because it reads from state().pt. When it is on the
    // dialog is shown; otherwise the bars are optimised with the saved settings.
    if (readTruthSetting(state().pt, QStringLiteral("Option1"), QStringLiteral("lcYh6")))
        laterCommands().showBarDialog();
    else
        laterCommands().optimiseBars();
}

void MainSub::lcHzSheet(QVariant MyApp, QVariant dbSheet, QVariant pt)
{
    state().MyApp = MyApp;
    state().pt = folderOf(pt);
    // dbSheet is passed straight on here and not stored in the shared state.
    laterCommands().buildProfileSummary(MyApp, dbSheet, false);
}

void MainSub::bcyh(QVariant MyApp, QVariant dbSheet, QVariant yhRange, QVariant pt)
{
    storeOptimisation(MyApp, dbSheet, yhRange, pt);
    if (readTruthSetting(state().pt, QStringLiteral("Option2"), QStringLiteral("blYh7")))
        laterCommands().showSheetDialog();
    else
        laterCommands().optimiseSheets();
}

void MainSub::sysSet(QVariant pt)
{
    state().pt = folderOf(pt);
    showFormModal<SetForm>(state().SetForm);
}

void MainSub::About() { showFormModal<frmAbout>(state().frmAbout); }

void MainSub::Indwg(QVariant MyApp)
{
    // Indwg and xldEdit store nothing; MyApp goes directly to the procedure.
    laterCommands().insertDrawing(MyApp);
}

void MainSub::xlbHz(QVariant MyApp, QVariant pt)
{
    state().pt = folderOf(pt);
    laterCommands().buildCuttingSchedule(MyApp);
}

void MainSub::xlbView(QVariant MyApp, QVariant pt)
{
    state().MyApp = MyApp;
    state().pt = folderOf(pt);
    laterCommands().showBrowser();
}

void MainSub::xldEdit(QVariant MyApp)
{
    laterCommands().editDrawingObject(MyApp);
}

void MainSub::xldNum(QVariant MyApp, QVariant pt)
{
    state().pt = folderOf(pt);
    state().MyApp = MyApp;
    laterCommands().showLinkageChecker();
}

void MainSub::chMyRange(QVariant MyApp, QVariant pt)
{
    state().MyApp = MyApp;
    state().pt = folderOf(pt);
    laterCommands().showRegionCollector();
}

void registerMainSub()
{
    fx::com::registerClass(QStringLiteral("Fenwright.MainSub"), [] { return new MainSub; });
}

} // namespace fenwright
