// The suite's menu and toolbar, installed through the public class as the
// add-in workbook does.
#include "common/vb.h"
#include "cutledger/modules/shared_state.h"
#include "test_support.h"

namespace {

using namespace fx::excel;

// Caption, macro, face, group: the menu as the shop's users know it.
const QStringList kMenu = {
    "主控面板     Ctrl+D|FormShow|1913|",    "线材优化     Ctrl+Y|xcYh|16|G",
    "板材优化     Ctrl+B|bcYh|2175|",        "主材优化汇总|xcHz|1952|G",
    "下料表|xcXlb|1947|",                    "插入CAD图形   Ctrl+T|dwg|1591|",
    "进入图形环境|RunCad|0|",                "料单浏览     Ctrl+Q|ViewXld|1714|G",
    "下料图编号|xldBh|0|",                   "非零下料图打印|xldDy|0|",
    "数量与总数关联|XldslGL|453|",           "窗号单元格统计|chRange|0|",
    "自定义查找|xldFind|202|G",              "引用下料单格式  Ctrl+R|emptyXld|224|G",
    "料单存入图库   Ctrl+I|xldToData|1676|", "图库料单引用|xldFromData|489|",
    "数据管理与报价|bj|2073|G",              "实用五金手册|mdcx|2078|",
    "人民币小写转大写|xTod|0|",              "门窗强度计算|mcjs|0|",
    "屏幕菜单显示|scmenu|244|",              "帮助|help|1089|G",
    "系统设置     Ctrl+K|SysSet|2112|",      "关于软件|about1|1980|G",
};
// The toolbar: every entry with a face but 实用五金手册; bj starts no group, scmenu does.
const QStringList kToolbar = {
    "主控面板     Ctrl+D|FormShow|1913|",    "线材优化     Ctrl+Y|xcYh|16|G",
    "板材优化     Ctrl+B|bcYh|2175|",        "主材优化汇总|xcHz|1952|G",
    "下料表|xcXlb|1947|",                    "插入CAD图形   Ctrl+T|dwg|1591|",
    "料单浏览     Ctrl+Q|ViewXld|1714|G",    "数量与总数关联|XldslGL|453|",
    "自定义查找|xldFind|202|G",              "引用下料单格式  Ctrl+R|emptyXld|224|G",
    "料单存入图库   Ctrl+I|xldToData|1676|", "图库料单引用|xldFromData|489|",
    "数据管理与报价|bj|2073|",               "屏幕菜单显示|scmenu|244|G",
    "帮助|help|1089|G",                      "系统设置     Ctrl+K|SysSet|2112|",
    "关于软件|about1|1980|G",
};

// One line per control in the caption|macro|face|group form of kMenu, with G where the control
// begins a group, so a whole bar compares with one list.
QStringList describe(CommandBarControls *controls)
{
    QStringList out;
    for (CommandBarControl *c : controls->list())
        out << QStringLiteral("%1|%2|%3|%4").arg(c->caption(), c->onAction()).arg(c->faceId()).arg(QString::fromLatin1(c->beginGroup() ? "G" : ""));
    return out;
}

class MenuAdd : public cltest::CutledgerTest {
protected:
    // Only popups of the suite's caption on the first command bar count, so each MenuAdd call that
    // adds a popup shows up as one more entry.
    QList<CommandBarControl *> popups(Application &app)
    {
        QList<CommandBarControl *> out;
        for (CommandBarControl *c : app.commandBars()->item(1)->controls()->list())
            if (c->type() == msoControlPopup && c->caption() == "Fenestrix(&M)")
                out << c;
        return out;
    }
};

TEST_F(MenuAdd, FirstCallAddsThePopupAndTheFloatingToolbar)
{
    // A marker folder shows that MenuAdd leaves the shared state as it found it.
    cutledger::state().pt = "unchanged";
    call("MenuAdd", {appArg()});
    EXPECT_TRUE(transcript().isEmpty());
    EXPECT_EQ(cutledger::state().pt, "unchanged");

    const QList<CommandBarControl *> menus = popups(excel);
    ASSERT_EQ(menus.size(), 1);
    // The popup and its items are temporary while the toolbar and its controls are not: on a
    // restart the toolbar comes back and the popup does not.
    EXPECT_TRUE(menus[0]->temporary());
    EXPECT_EQ(describe(menus[0]->controls()), kMenu);
    for (CommandBarControl *c : menus[0]->controls()->list()) {
        EXPECT_TRUE(c->temporary());
        EXPECT_EQ(c->id(), 1);
        EXPECT_TRUE(c->visible());
    }

    CommandBar *bar = excel.commandBars()->item("Fenestrix");
    EXPECT_EQ(bar->position(), msoBarFloating);
    EXPECT_EQ(bar->type(), msoBarTypeNormal);
    EXPECT_FALSE(bar->temporary());
    EXPECT_TRUE(bar->visible());
    EXPECT_EQ(describe(bar->controls()), kToolbar);
    for (CommandBarControl *c : bar->controls()->list())
        EXPECT_FALSE(c->temporary());
}

// A second call appends another popup but finds the toolbar by name, so the bar count stays 2 and
// the hidden, emptied toolbar is left alone.
TEST_F(MenuAdd, LaterCallsAppendAPopupAndLeaveTheToolbarAsTheUserLeftIt)
{
    call("MenuAdd", {appArg()});
    CommandBar *bar = excel.commandBars()->item("Fenestrix");
    bar->setVisible(false);
    while (bar->controls()->count())
        bar->controls()->item(1)->deleteControl();
    call("MenuAdd", {appArg()});
    ASSERT_EQ(popups(excel).size(), 2);
    EXPECT_EQ(describe(popups(excel)[1]->controls()), kMenu);
    EXPECT_EQ(excel.commandBars()->count(), 2);
    EXPECT_FALSE(bar->visible());
    EXPECT_EQ(bar->controls()->count(), 0);

    // After a restart only the popup comes: the toolbar came back by itself.
    const QJsonArray kept = excel.commandBars()->permanentState();
    fx::excel::Application restarted;
    restarted.commandBars()->restorePermanentState(kept);
    call("MenuAdd", {QVariant::fromValue<QObject *>(&restarted)});
    EXPECT_EQ(popups(restarted).size(), 1);
    EXPECT_EQ(restarted.commandBars()->count(), 2);
    EXPECT_FALSE(restarted.commandBars()->item("Fenestrix")->visible());
}

TEST_F(MenuAdd, ARefusedOperationEndsTheCallAndKeepsWhatWasAdded)
{
    // A menu bar of that name is no toolbar, so the add is tried and refused.
    excel.commandBars()->add("Fenestrix", msoBarTop, true);
    try {
        call("MenuAdd", {appArg()});
        FAIL() << "the refused add should reach the caller";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 5);
    }
    EXPECT_EQ(popups(excel).size(), 1);
    EXPECT_EQ(excel.commandBars()->count(), 2);

    try {
        // A text argument is refused with 424, the error for an object that is no application.
        call("MenuAdd", {QVariant(QStringLiteral("not an application"))});
        FAIL() << "an argument that is no application should be refused";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 424);
    }
}

} // namespace
