/*
 * Builds the suite's menu and toolbar from one table. menuEntries holds the entries in menu order,
 * and MenuAdd walks that table twice. The first pass adds every entry as a button of a new popup
 * on the first command bar. The second pass adds the entries marked for the toolbar to a floating
 * toolbar that MenuAdd creates. The popup is added on every call, but the toolbar only when none
 * of its name exists, so a second call adds a second popup but no second toolbar.
 */
#include "menu_add.h"

namespace cutledger {

// A function-local static, built on the first call and shared by both passes of MenuAdd. The
// toolbar keeps the table's order among the entries it takes.
const QList<MenuEntry> &menuEntries()
{
    // caption, macro, face, group, toolbar button, group on the toolbar
    static const QList<MenuEntry> entries = {
        {QStringLiteral("主控面板     Ctrl+D"), QStringLiteral("FormShow"), 1913, false, true, false},
        {QStringLiteral("线材优化     Ctrl+Y"), QStringLiteral("xcYh"), 16, true, true, true},
        {QStringLiteral("板材优化     Ctrl+B"), QStringLiteral("bcYh"), 2175, false, true, false},
        {QStringLiteral("主材优化汇总"), QStringLiteral("xcHz"), 1952, true, true, true},
        {QStringLiteral("下料表"), QStringLiteral("xcXlb"), 1947, false, true, false},
        {QStringLiteral("插入CAD图形   Ctrl+T"), QStringLiteral("dwg"), 1591, false, true, false},
        {QStringLiteral("进入图形环境"), QStringLiteral("RunCad"), 0, false, false, false},
        {QStringLiteral("料单浏览     Ctrl+Q"), QStringLiteral("ViewXld"), 1714, true, true, true},
        {QStringLiteral("下料图编号"), QStringLiteral("xldBh"), 0, false, false, false},
        {QStringLiteral("非零下料图打印"), QStringLiteral("xldDy"), 0, false, false, false},
        {QStringLiteral("数量与总数关联"), QStringLiteral("XldslGL"), 453, false, true, false},
        {QStringLiteral("窗号单元格统计"), QStringLiteral("chRange"), 0, false, false, false},
        {QStringLiteral("自定义查找"), QStringLiteral("xldFind"), 202, true, true, true},
        {QStringLiteral("引用下料单格式  Ctrl+R"), QStringLiteral("emptyXld"), 224, true, true, true},
        {QStringLiteral("料单存入图库   Ctrl+I"), QStringLiteral("xldToData"), 1676, false, true, false},
        {QStringLiteral("图库料单引用"), QStringLiteral("xldFromData"), 489, false, true, false},
        {QStringLiteral("数据管理与报价"), QStringLiteral("bj"), 2073, true, true, false},
        {QStringLiteral("实用五金手册"), QStringLiteral("mdcx"), 2078, false, false, false},
        {QStringLiteral("人民币小写转大写"), QStringLiteral("xTod"), 0, false, false, false},
        {QStringLiteral("门窗强度计算"), QStringLiteral("mcjs"), 0, false, false, false},
        {QStringLiteral("屏幕菜单显示"), QStringLiteral("scmenu"), 244, false, true, true},
        {QStringLiteral("帮助"), QStringLiteral("help"), 1089, true, true, true},
        {QStringLiteral("系统设置     Ctrl+K"), QStringLiteral("SysSet"), 2112, false, true, false},
        {QStringLiteral("关于软件"), QStringLiteral("about1"), 1980, true, true, true},
    };
    return entries;
}

// No state of its own: everything goes through the application's command bars, and the first pass
// always runs before the toolbar check.
void MenuAdd(fx::excel::Application &app)
{
    using namespace fx::excel;
    CommandBars *bars = app.commandBars();

    // The popup and its entries are temporary: they go when the application closes.
    CommandBarControl *popup = bars->item(1)->controls()->add(msoControlPopup, QVariant(), QVariant(), QVariant(), true);
    // The popup takes only its caption here; what each entry runs is set per button below.
    popup->setCaption(kMenuCaption);
    for (const MenuEntry &e : menuEntries()) {
        // Each button is added at the end of the popup, so the buttons follow the table's order.
        CommandBarControl *c = popup->controls()->add(msoControlButton, 1, QVariant(), QVariant(), true);
        if (e.beginGroup)
            c->setBeginGroup(true);
        c->setCaption(e.caption);
        c->setOnAction(e.macro);
        // A face of 0 is skipped, so those buttons keep the face they were created with.
        if (e.faceId)
            c->setFaceId(e.faceId);
    }

    // The toolbar is made only when none of that name exists; the whole
    // collection is walked, and one found is left as it is.
    bool found = false;
    const Toolbars toolbars = app.toolbars();
    for (int i = 1; i <= toolbars.count(); ++i)
        if (toolbars.item(i)->name() == kToolbarName)
            found = true;
    if (found)
        return;
    // Created not temporary, unlike the popup, so it outlives the session; the later existence
    // check is what keeps it from being added again.
    CommandBar *bar = bars->add(kToolbarName, msoBarFloating, false, false);
    bar->setVisible(true);
    int n = 0;
    for (const MenuEntry &e : menuEntries()) {
        if (!e.onToolbar)
            continue;
        // Positions count only the entries taken: ViewXld, eighth in the table, gets position 7
        // because RunCad before it has no button. Every toolbar entry of the table has a nonzero
        // face, so the face is set without a check.
        CommandBarControl *c = bars->item(kToolbarName)->controls()->add(msoControlButton, QVariant(), QVariant(), ++n);
        // The toolbar grouping is kept apart from the menu's: bj starts a group in the menu but
        // not on the toolbar.
        if (e.toolbarGroup)
            c->setBeginGroup(true);
        c->setCaption(e.caption);
        c->setOnAction(e.macro);
        c->setFaceId(e.faceId);
    }
}

} // namespace cutledger
