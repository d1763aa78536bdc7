#include "main_sub.h"

#include "fenwright/forms/about_form.h"
#include "fenwright/forms/main_form.h"
#include "fenwright/forms/set_form.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "platform/com/com.h"

namespace fenwright {

namespace {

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

template <class F, class... Args>
void callOrReport(const F &procedure, const QString &what, Args &&...args)
{
    if (procedure)
        procedure(std::forward<Args>(args)...);
    else
        reportNotAvailable(what);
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
    if (readTruthSetting(state().pt, QStringLiteral("Option1"), QStringLiteral("lcYh6")))
        callOrReport(laterCommands().showBarDialog, QStringLiteral("线材优化(Bladeon)"));
    else
        callOrReport(laterCommands().optimiseBars, QStringLiteral("线材优化"));
}

void MainSub::lcHzSheet(QVariant MyApp, QVariant dbSheet, QVariant pt)
{
    state().MyApp = MyApp;
    state().pt = folderOf(pt);
    callOrReport(laterCommands().buildProfileSummary, QStringLiteral("主材汇总"), MyApp, dbSheet, false);
}

void MainSub::bcyh(QVariant MyApp, QVariant dbSheet, QVariant yhRange, QVariant pt)
{
    storeOptimisation(MyApp, dbSheet, yhRange, pt);
    if (readTruthSetting(state().pt, QStringLiteral("Option2"), QStringLiteral("blYh7")))
        callOrReport(laterCommands().showSheetDialog, QStringLiteral("板材优化(Bladeon)"));
    else
        callOrReport(laterCommands().optimiseSheets, QStringLiteral("板材优化"));
}

void MainSub::sysSet(QVariant pt)
{
    state().pt = folderOf(pt);
    showFormModal<SetForm>(state().SetForm);
}

void MainSub::About() { showFormModal<frmAbout>(state().frmAbout); }

void MainSub::Indwg(QVariant MyApp)
{
    callOrReport(laterCommands().insertDrawing, QStringLiteral("插入大样"), MyApp);
}

void MainSub::xlbHz(QVariant MyApp, QVariant pt)
{
    state().pt = folderOf(pt);
    callOrReport(laterCommands().buildCuttingSchedule, QStringLiteral("下料表"), MyApp);
}

void MainSub::xlbView(QVariant MyApp, QVariant pt)
{
    state().MyApp = MyApp;
    state().pt = folderOf(pt);
    callOrReport(laterCommands().showBrowser, QStringLiteral("下料单浏览"));
}

void MainSub::xldEdit(QVariant MyApp)
{
    callOrReport(laterCommands().editDrawingObject, QStringLiteral("大样编辑"), MyApp);
}

void MainSub::xldNum(QVariant MyApp, QVariant pt)
{
    state().pt = folderOf(pt);
    state().MyApp = MyApp;
    callOrReport(laterCommands().showLinkageChecker, QStringLiteral("数量关联检查"));
}

void MainSub::chMyRange(QVariant MyApp, QVariant pt)
{
    state().MyApp = MyApp;
    state().pt = folderOf(pt);
    callOrReport(laterCommands().showRegionCollector, QStringLiteral("单元格区域统计"));
}

void registerMainSub()
{
    fx::com::registerClass(QStringLiteral("Fenwright.MainSub"), [] { return new MainSub; });
}

} // namespace fenwright
