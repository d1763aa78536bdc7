// The command bars in the shell's window: the suite's menu after the shell's
// own menus, the floating toolbar with its faces and groups, hiding and
// deleting a toolbar, a panel hosted by a bar docked at the left, and what
// comes back at the next start. Writes the screenshot
// build/test-tmp/shell_menu_toolbar.png (menu open, toolbar floating).
#include "host/bar_view.h"
#include "host/faces.h"
#include "host/shell.h"
#include "host/editing.h"
#include "host/shell_window.h"
#include "host/testing/shell_run.h"
#include "host/sheet_view.h"

#include "platform/com/com.h"
#include "platform/excel/application.h"
#include "platform/excel/shape.h"
#include "platform/ui/scripted_ui.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QBuffer>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QImage>
#include <QEventLoop>
#include <QMap>
#include <QTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace fx::shell;
using namespace fx::excel;

namespace {

// The shell's settings of a test stay in a build folder of its own (ctest runs
// each test in a process of its own; the first call of a process decides).
void isolateSettings(const char *name)
{
    const QString folder = QStringLiteral(FX_TEST_TMP "/shell-bars-window/") + QLatin1String(name);
    QDir(folder).removeRecursively();
    if (qEnvironmentVariableIsEmpty("FX_BARS_SETTINGS_SET")) {
        qputenv("XDG_CONFIG_HOME", folder.toUtf8());
        qputenv("FX_BARS_SETTINGS_SET", "1");
    }
}

int argc = 1;
char arg0[] = "shell_bars_window_tests";
char *argv[] = {arg0, nullptr};
QApplication &app()
{
    static QApplication *a = [] {
        auto *a = new QApplication(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Fenestrix"));
        QCoreApplication::setApplicationName(QStringLiteral("fenestrix-shell"));
        fx::com::setSearchPath({QStringLiteral(FX_INSTALL_DIR)});
        return a;
    }();
    return *a;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

QMenu *suiteMenu(ShellWindow &window)
{
    for (QAction *a : window.menuBar()->actions())
        if (a->menu() && a->text() == "Fenestrix(&M)")
            return a->menu();
    return nullptr;
}

// Captions with "|" where a separator stands.
QString layoutOf(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out.join(QLatin1Char(' '));
}

} // namespace

TEST(ShellBars, TheSuiteMenuAndToolbarAreDrawnWithFacesAndGroups)
{
    isolateSettings("drawn");
    app();
    fx::ScopedScriptedUi scripted;
    Shell shell(QStringLiteral(FX_INSTALL_DIR));
    shell.newWorkbook();
    ShellWindow window(shell);
    window.resize(1100, 720);
    window.refresh();
    window.show();
    shell.startUp();
    settle();

    QMenu *menu = suiteMenu(window);
    ASSERT_NE(menu, nullptr);
    // The shell's own menus come first.
    EXPECT_EQ(window.menuBar()->actions().last()->menu(), menu);
    EXPECT_EQ(layoutOf(menu->actions()),
              "主控面板     Ctrl+D | 线材优化     Ctrl+Y 板材优化     Ctrl+B | 主材优化汇总 下料表 插入CAD图形   Ctrl+T "
              "进入图形环境 | 料单浏览     Ctrl+Q 下料图编号 非零下料图打印 数量与总数关联 窗号单元格统计 | 自定义查找 | "
              "引用下料单格式  Ctrl+R 料单存入图库   Ctrl+I 图库料单引用 | 数据管理与报价 实用五金手册 人民币小写转大写 "
              "门窗强度计算 屏幕菜单显示 | 帮助 系统设置     Ctrl+K | 关于软件");
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        EXPECT_EQ(a->icon().isNull(), a->text() == "进入图形环境" || a->text() == "下料图编号"
                                              || a->text() == "非零下料图打印" || a->text() == "窗号单元格统计"
                                              || a->text() == "人民币小写转大写" || a->text() == "门窗强度计算")
            << a->text().toStdString();
    }

    // The new toolbar, floating with no place yet, starts docked above the grid, not over its cells.
    EXPECT_EQ(window.commandBarView()->floatingOf("Fenestrix"), nullptr);
    QToolBar *tb = window.commandBarView()->toolBarOf("Fenestrix");
    ASSERT_NE(tb, nullptr);
    EXPECT_TRUE(tb->isVisible());
    EXPECT_EQ(window.toolBarArea(tb), Qt::TopToolBarArea);
    EXPECT_LE(tb->mapTo(&window, QPoint(0, tb->height())).y(), window.view()->mapTo(&window, QPoint(0, 0)).y());
    QStringList tips;
    int separators = 0;
    for (QAction *a : tb->actions()) {
        if (a->isSeparator()) {
            ++separators;
            continue;
        }
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        tips << a->toolTip();
    }
    EXPECT_EQ(tips.size(), 17);
    EXPECT_EQ(separators, 8);
    EXPECT_EQ(tips.first(), "主控面板     Ctrl+D");
    EXPECT_EQ(tips.last(), "关于软件");
    for (int face : {1913, 16, 2175, 1952, 1947, 1591, 1714, 453, 202, 224, 1676, 489, 2073, 2078, 244, 1089, 2112, 1980})
        EXPECT_TRUE(drawnFaces().contains(face)) << face;

    // The screenshot: the window with its toolbar and the open menu as the screen shows them.
    menu->popup(window.mapToGlobal(window.menuBar()->actionGeometry(window.menuBar()->actions().last()).bottomLeft()));
    settle();
    QImage shot(window.frameGeometry().size(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    {
        QPainter p(&shot);
        p.drawPixmap(0, 0, window.grab());
        p.drawPixmap(menu->pos() - window.pos(), menu->grab());
    }
    QDir().mkpath(FX_TEST_TMP);
    EXPECT_TRUE(shot.save(FX_TEST_TMP "/shell_menu_toolbar.png"));
    menu->hide();

    // A click on a menu entry runs its macro.
    for (QAction *a : menu->actions())
        if (a->text() == "帮助")
            a->trigger();
    settle();
    EXPECT_TRUE(scripted.ui.transcript().filter("/help/shell.html").size() == 1)
        << scripted.ui.transcript().join('\n').toStdString();
}

TEST(ShellBars, HidingMovingAndDeletingTheToolbarLastAcrossStarts)
{
    isolateSettings("kept");
    app();
    fx::ScopedScriptedUi scripted;
    {
        Shell shell(QStringLiteral(FX_INSTALL_DIR));
        shell.newWorkbook();
        ShellWindow window(shell);
        window.show();
        shell.startUp();
        settle();
        // The user makes it float beside the window.
        CommandBar *made = shell.application()->commandBars()->item("Fenestrix");
        EXPECT_EQ(made->position(), msoBarTop);
        made->setPosition(msoBarFloating);
        made->setLeft(window.x() + 40);
        made->setTop(window.y() + 40);
        settle();
        FloatingBar *floating = window.commandBarView()->floatingOf("Fenestrix");
        ASSERT_NE(floating, nullptr);
        floating->move(floating->pos() + QPoint(40, 30));
        const QPoint moved = floating->pos();
        floating->findChild<QToolButton *>("CloseBar")->click(); // hides the bar
        settle();
        EXPECT_FALSE(shell.application()->commandBars()->item("Fenestrix")->visible());
        EXPECT_EQ(window.commandBarView()->floatingOf("Fenestrix"), nullptr);
        window.keepBarPlaces();
        // Shown again from the context menu, where it was left.
        std::unique_ptr<QMenu> context(window.createPopupMenu());
        QAction *toggle = context->findChild<QAction *>("Fenestrix");
        ASSERT_NE(toggle, nullptr);
        EXPECT_FALSE(toggle->isChecked());
        toggle->trigger();
        settle();
        ASSERT_NE(window.commandBarView()->floatingOf("Fenestrix"), nullptr);
        window.commandBarView()->floatingMoved(shell.application()->commandBars()->item("Fenestrix"), moved);
        shell.application()->commandBars()->item("Fenestrix")->setVisible(false);
        shell.shutDown();
    }
    {
        // Next start: hidden and in its place; the menu added once more, the toolbar not.
        Shell shell(QStringLiteral(FX_INSTALL_DIR));
        shell.startUp();
        CommandBars *bars = shell.application()->commandBars();
        ASSERT_EQ(bars->count(), 2);
        CommandBar *bar = bars->item("Fenestrix");
        EXPECT_FALSE(bar->visible());
        EXPECT_EQ(bar->controls()->count(), 17);
        EXPECT_GE(bar->left(), 0);
        EXPECT_EQ(bars->item(1)->controls()->count(), 1);

        // Shown again in a place no screen shows any more: it comes up docked in the window.
        bar->setVisible(true);
        bar->setLeft(50000);
        ShellWindow window(shell);
        window.show();
        settle();
        EXPECT_EQ(window.commandBarView()->floatingOf("Fenestrix"), nullptr);
        ASSERT_NE(window.commandBarView()->toolBarOf("Fenestrix"), nullptr);
        EXPECT_EQ(window.toolBarArea(window.commandBarView()->toolBarOf("Fenestrix")), Qt::TopToolBarArea);

        // Deleted from the context menu after the user agrees.
        scripted.ui.answer("Yes");
        std::unique_ptr<QMenu> context(window.createPopupMenu());
        QMenu *del = context->findChild<QMenu *>("DeleteToolbar");
        ASSERT_NE(del, nullptr);
        del->findChild<QAction *>("Fenestrix")->trigger();
        settle();
        EXPECT_EQ(bars->find("Fenestrix"), nullptr);
        EXPECT_TRUE(scripted.ui.transcript().contains("msgbox Fenestrix | 是否确实要删除工具栏“Fenestrix”？ -> Yes"));
        shell.shutDown();
    }
    {
        // Deleted by the user: the next start makes it anew, visible.
        Shell shell(QStringLiteral(FX_INSTALL_DIR));
        shell.startUp();
        CommandBar *bar = shell.application()->commandBars()->item("Fenestrix");
        EXPECT_TRUE(bar->visible());
        EXPECT_EQ(bar->controls()->count(), 17);
    }
}

TEST(ShellBars, ABarDockedLeftHostsAPanelBesideTheSheets)
{
    isolateSettings("panel");
    app();
    fx::ScopedScriptedUi scripted;
    Shell shell(QStringLiteral("/tmp"));
    shell.newWorkbook();
    ShellWindow window(shell);
    window.resize(1000, 700);
    window.show();
    CommandBar *bar = shell.application()->commandBars()->add("xlsExplorer");
    for (int w : {320, 280, 280}) {
        CommandBarControl *c = bar->controls()->add(msoControlButton, 1);
        c->setHeight(250);
        c->setWidth(w);
        c->setEnabled(false);
    }
    bar->setPosition(msoBarLeft);
    bar->setVisible(true);
    bar->setProtection(msoBarNoCustomize | msoBarNoMove);
    settle();
    QToolBar *blank = window.commandBarView()->toolBarOf("xlsExplorer");
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(window.toolBarArea(blank), Qt::LeftToolBarArea);

    auto *panel = new QWidget;
    panel->setObjectName("screenForm");
    bar->setHostedWidget(panel);
    settle();
    QDockWidget *strip = window.commandBarView()->stripOf("xlsExplorer");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(window.dockWidgetArea(strip), Qt::LeftDockWidgetArea);
    EXPECT_EQ(strip->widget(), panel);
    EXPECT_EQ(strip->width(), 320);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->window(), &window);

    // The panel's close deletes the bar: the panel is handed back, hidden and parentless.
    bar->deleteBar();
    settle();
    EXPECT_EQ(window.commandBarView()->stripOf("xlsExplorer"), nullptr);
    EXPECT_EQ(panel->parent(), nullptr);
    EXPECT_FALSE(panel->isVisible());
    delete panel;
}

// The screen-menu panel of the suite's menu, docked at the left beside the
// sheets of the sample job. Writes build/test-tmp/shell_screen_menu.png
// (material tab), shell_screen_menu_lists.png (list browser) and
// shell_screen_menu_templates.png (template tab).
TEST(ShellBars, TheScreenMenuPanelDocksBesideTheSheets)
{
    isolateSettings("panel");
    app();
    fx::ScopedScriptedUi scripted;
    // The template tab writes its scratch files into the install folder's temp: a copy of its own.
    const QString pt = fx::shelltest::copyOfAssembledInstall(QStringLiteral(FX_TEST_TMP "/shell-bars-window/panel-install"));
    Shell shell(pt);
    shell.openWorkbook(fx::shelltest::sampleJob());
    ShellWindow window(shell);
    window.resize(1100, 760);
    window.refresh();
    window.show();
    shell.startUp();
    shell.activateSheet(QStringLiteral("1#楼"));
    shell.select(QStringLiteral("P10"));
    settle();

    shell.click(shell.findControl(QStringLiteral("Worksheet Menu Bar"), QStringLiteral("Fenestrix/屏幕菜单显示")));
    settle();
    QDockWidget *strip = window.commandBarView()->stripOf("xlsExplorer");
    ASSERT_NE(strip, nullptr) << scripted.ui.transcript().join('\n').toStdString();
    EXPECT_EQ(window.dockWidgetArea(strip), Qt::LeftDockWidgetArea);
    QWidget *panel = strip->widget();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->objectName(), "screenForm");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->window(), &window);
    // No blank toolbar is drawn for the bar: the panel covers its buttons.
    EXPECT_EQ(window.commandBarView()->toolBarOf("xlsExplorer"), nullptr);

    auto *tabs = panel->findChild<QTabWidget *>("SSTab1");
    ASSERT_NE(tabs, nullptr);
    // The template tab: the install's library, a template clicked shows its elevation.
    auto *templates = panel->findChild<QTreeWidget *>("TreeView1");
    ASSERT_NE(templates, nullptr);
    if (templates->topLevelItemCount() > 0 && templates->topLevelItem(0)->childCount() > 0) {
        templates->expandItem(templates->topLevelItem(0));
        QTreeWidgetItem *chosen = templates->topLevelItem(0)->child(0);
        templates->setCurrentItem(chosen);
        emit templates->itemClicked(chosen, 0);
        settle();
        auto *image = panel->findChild<QLabel *>("Image1");
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->pixmap().isNull());
        QDir().mkpath(FX_TEST_TMP);
        EXPECT_TRUE(window.grab().save(FX_TEST_TMP "/shell_screen_menu_templates.png"));
    }
    tabs->setCurrentIndex(2);
    auto *tree = panel->findChild<QTreeWidget *>("TreeView2");
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->topLevelItemCount(), 0);
    tree->expandItem(tree->topLevelItem(0));
    tree->expandItem(tree->topLevelItem(0)->child(0));
    tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(0));
    settle();
    QDir().mkpath(FX_TEST_TMP);
    EXPECT_TRUE(window.grab().save(FX_TEST_TMP "/shell_screen_menu.png"));

    tabs->setCurrentIndex(1);
    settle();
    EXPECT_TRUE(window.grab().save(FX_TEST_TMP "/shell_screen_menu_lists.png"));

    // "关 闭": the bar and its strip go, the sheets take the room back.
    auto *close = panel->findChild<QPushButton *>("ComClose");
    ASSERT_NE(close, nullptr);
    close->click();
    settle();
    EXPECT_EQ(window.commandBarView()->stripOf("xlsExplorer"), nullptr);
    EXPECT_EQ(shell.application()->commandBars()->find("xlsExplorer"), nullptr);
}

namespace {

// Counts the paint events of every widget, by object and class name.
class PaintCounter : public QObject {
public:
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int total() const { return m_total; }
    QString painted() const
    {
        QStringList out;
        for (auto it = m_by.begin(); it != m_by.end(); ++it)
            out << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
        return out.join(QStringLiteral(", "));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            ++m_total;
            QString name = QString::fromLatin1(watched->metaObject()->className());
            for (QObject *o = watched; o; o = o->parent())
                if (!o->objectName().isEmpty()) {
                    name += QLatin1Char('@') + o->objectName();
                    break;
                }
            ++m_by[name];
        }
        return false;
    }

private:
    int m_total = 0;
    QMap<QString, int> m_by;
};

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

// The window at rest with the sample job, the floating toolbar, the docked
// panel and frozen panes over a picture repaints nothing: no timer or update
// draws without a change.
TEST(ShellBars, TheWindowAtRestPaintsNothing)
{
    isolateSettings("idle");
    app();
    fx::ScopedScriptedUi scripted;
    Shell shell(QStringLiteral(FX_INSTALL_DIR));
    shell.openWorkbook(fx::shelltest::sampleJob());
    ShellWindow window(shell);
    window.resize(1100, 760);
    window.refresh();
    window.show();
    shell.startUp();
    shell.activateSheet(QStringLiteral("1#楼"));
    // A picture over the cells, partly in the frozen rows.
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    shell.application()->activeSheet()->shapes().addPicture(png, QStringLiteral("png"), 20, 10, 120, 90);
    shell.select(QStringLiteral("C3"));
    shell.editing().freezePanes(true);
    window.refresh();
    shell.click(shell.findControl(QStringLiteral("Worksheet Menu Bar"), QStringLiteral("Fenestrix/屏幕菜单显示")));
    settle();
    ASSERT_NE(window.commandBarView()->stripOf("xlsExplorer"), nullptr);
    ASSERT_NE(window.commandBarView()->toolBarOf("Fenestrix"), nullptr);
    ASSERT_FALSE(shell.application()->activeSheet()->shapeList().isEmpty());
    window.view()->setFocus();
    // The first showing settles: a whole second passes without a paint,
    // however long a busy machine takes to paint it.
    QElapsedTimer settling;
    settling.start();
    for (bool painted = true; painted && settling.elapsed() < fx::shelltest::kTestWaitMs;) {
        PaintCounter first;
        runFor(1000);
        painted = first.total() > 0;
    }

    PaintCounter counter;
    runFor(3000);
    EXPECT_EQ(counter.total(), 0) << counter.painted().toStdString();

    // A change still shows: a typed value repaints the grid.
    shell.setCell(QStringLiteral("B5"), QStringLiteral("123"));
    window.refresh();
    QElapsedTimer repainting;
    repainting.start();
    while (counter.total() == 0 && repainting.elapsed() < fx::shelltest::kTestWaitMs)
        runFor(50);
    EXPECT_GT(counter.total(), 0);
}

// The suite's menu shows keys (主控面板 Ctrl+D, 引用下料单格式 Ctrl+R, 线材优化
// Ctrl+Y …); while it is installed those keys run its entries, and the
// shell's fill and redo stay in the Edit menu without them. When the menu
// goes, the shell's keys come back.
TEST(ShellBars, TheKeysTheSuiteMenuShowsRunItsEntries)
{
    isolateSettings("keys");
    app();
    fx::ScopedScriptedUi scripted;
    Shell shell(QStringLiteral(FX_INSTALL_DIR));
    shell.newWorkbook();
    ShellWindow window(shell);
    window.resize(1000, 700);
    window.refresh();
    window.show();
    shell.startUp();
    settle();

    QStringList claimed;
    for (const auto &[key, control] : window.commandBarView()->claimedKeys())
        claimed << key.toString() + QLatin1Char('=') + (control ? control->onAction() : QString());
    EXPECT_EQ(claimed, QStringList({"Ctrl+D=FormShow", "Ctrl+Y=xcYh", "Ctrl+B=bcYh", "Ctrl+T=dwg", "Ctrl+Q=ViewXld",
                                    "Ctrl+R=emptyXld", "Ctrl+I=xldToData", "Ctrl+K=SysSet"}));
    QAction *fillDown = window.findChild<QAction *>("EditFillDown");
    QAction *fillRight = window.findChild<QAction *>("EditFillRight");
    QAction *redo = window.findChild<QAction *>("EditRedo");
    ASSERT_TRUE(fillDown && fillRight && redo);
    EXPECT_TRUE(fillDown->shortcut().isEmpty());
    EXPECT_TRUE(fillRight->shortcut().isEmpty());
    EXPECT_TRUE(redo->shortcut().isEmpty());
    EXPECT_EQ(window.findChild<QAction *>("EditCopy")->shortcut(), QKeySequence(QKeySequence::Copy));

    // Ctrl+D over a selected list opens the control panel and fills nothing.
    shell.setCell(QStringLiteral("A1"), QStringLiteral("5"));
    shell.select(QStringLiteral("A1:A3"));
    window.refresh();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.view()->setFocus();
    QTest::keyClick(window.view(), Qt::Key_D, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(scripted.ui.transcript().contains("dialog MainForm shown")) << scripted.ui.transcript().join('\n').toStdString();
    EXPECT_FALSE(shell.application()->activeSheet()->cells(2, 1).value().isValid());
    // The Edit menu's entry still fills.
    fillDown->trigger();
    settle();
    EXPECT_EQ(shell.application()->activeSheet()->cells(3, 1).value(), QVariant(5.0));

    // Without the suite's menu the shell's own keys are back.
    shell.application()->commandBars()->item(1)->controls()->item(QStringLiteral("Fenestrix(&M)"))->deleteControl();
    settle();
    EXPECT_TRUE(window.commandBarView()->claimedKeys().isEmpty());
    EXPECT_EQ(fillDown->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    EXPECT_EQ(fillRight->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
}
