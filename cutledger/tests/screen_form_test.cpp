// The screen-menu panel: its bar and docking, the tab rules of its buttons,
// the material tab's insertions, the list browser and the template tab.
#include "common/ini.h"
#include "common/vb.h"
#include "cutledger/forms/out_form.h"
#include "cutledger/forms/screen_form.h"
#include "cutledger/modules/shared_state.h"
#include "fenwright/workbook_tools/page_grid.h"
#include "platform/db/db.h"
#include "test_support.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QSqlRecord>

namespace {

using namespace fx::excel;
using cutledger::screenForm;

// Before each test, the fixture seeds a price database (newdb.mdb) with profile, glass and
// hardware rows and creates an empty template library (xltDb.mdb), both under pt/mdb. It then
// points the shared state at this application and folder, so the panel reads them when ScreenMenu
// loads it.
class PanelTest : public cltest::CutledgerTest {
protected:
    void SetUp() override
    {
        CutledgerTest::SetUp();
        // Both folders must exist before the databases are opened under mdb.
        QDir(pt).mkpath("mdb");
        QDir(pt).mkpath("temp");
        fx::db::Connection prices = fx::db::Connection::open(pt + "/mdb", "newdb.mdb", fx::db::OpenMode::CreateIfMissing);
        // Only missing tables are created, so the INSERTs below have the quotation tables to fill.
        prices.createMissingTables(fx::db::quotationTables());
        // A duplicate profile row, and a series whose name holds the path separator.
        for (const QVariantList &row : QList<QVariantList>{{"70推拉窗", "上滑", "TL7001"},
                                                          {"70推拉窗", "下滑", "TL7002"},
                                                          {"70推拉窗", "上滑", "TL7001"},
                                                          {"A\\B系列", "外框", "AB01"}})
            prices.execute("INSERT INTO lcName (系列, 名称, 代号) VALUES (?, ?, ?)", row);
        for (const char *glass : {"5mm白玻", "5+9A+5中空玻璃"})
            prices.execute("INSERT INTO blName (名称) VALUES (?)", {QString::fromUtf8(glass)});
        prices.execute("INSERT INTO pjName (类别, 名称, 规格, 技术要求, 单位) VALUES (?, ?, ?, ?, ?)",
                       {"五金", "执手", "ZS-01", "白色", "把"});
        // This second hardware row has a Null requirement. The hardware test uses it to show that
        // column F keeps its old text.
        prices.execute("INSERT INTO pjName (类别, 名称, 规格, 技术要求, 单位) VALUES (?, ?, ?, ?, ?)",
                       {"五金", "合页", "HY-3寸", QVariant(), "副"});
        // Only the price connection is closed here. The library connection stays open so tests can
        // add or delete templates while the panel is loaded.
        prices.close();

        library = fx::db::Connection::open(pt + "/mdb", "xltDb.mdb", fx::db::OpenMode::CreateIfMissing);
        library.createMissingTables(fx::db::templateTables());

        // The panel takes its application and install folder from this shared state, not from
        // arguments. A test that changes Myapp restores it before it ends.
        state().Myapp = appArg();
        state().pt = pt;
    }
    // Any loaded panel is deleted, and posted DeferredDelete events are flushed. This way no
    // widget or bar left by one test is still alive in the next. The library connection is closed
    // last.
    void TearDown() override
    {
        if (screenForm *panel = cutledger::loadedScreenForm())
            delete panel;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        library.close();
    }

    static cutledger::SharedState &state() { return cutledger::state(); }

    // Inserts one template row: mc is the series, xl the name, bmp a 40×30 BMP filled with the
    // given colour, xls the bytes "workbook of " plus the name, and bz the description. The
    // template tests compare Tu1.xls and the colour of Tu1.bmp against these.
    void addTemplate(const QString &mc, const QString &xl, const QVariant &bz, QColor colour = Qt::blue)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        library.execute("INSERT INTO data (mc, xl, bmp, xls, bz) VALUES (?, ?, ?, ?, ?)",
                        {mc, xl, bmp, QByteArray("workbook of " + xl.toUtf8()), bz});
    }

    // Runs ScreenMenu and returns the loaded panel. A missing panel only fails the check here, so
    // callers that go on to use the panel ASSERT it themselves.
    screenForm *open()
    {
        call("ScreenMenu", {appArg(), pt});
        screenForm *panel = cutledger::loadedScreenForm();
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    // Looks a child up by object name and reports the name when it is missing. It still returns
    // the null pointer in that case.
    template <class T>
    static T *control(screenForm *panel, const char *name)
    {
        T *c = panel->findChild<T *>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static QPushButton *button(screenForm *panel, const char *name) { return control<QPushButton>(panel, name); }
    // Index 0 is the template tab, 1 the list browser and 2 the material tab, as the tests below
    // use them.
    static void showTab(screenForm *panel, int index) { control<QTabWidget>(panel, "SSTab1")->setCurrentIndex(index); }

    // Only bars named exactly xlsExplorer are collected, so a duplicate left from an earlier run
    // is counted, while xlsExplorer2 is not.
    QList<CommandBar *> explorerBars()
    {
        QList<CommandBar *> bars;
        for (CommandBar *bar : excel.commandBars()->list())
            if (bar->name() == "xlsExplorer")
                bars << bar;
        return bars;
    }

    // Lists the tree depth first, indenting two spaces per level. For example, a series with one
    // template gives {"70推拉窗", "  双扇"}.
    static QStringList treeLines(QTreeWidget *tree)
    {
        QStringList lines;
        // A std::function is used because the lambda calls itself for each child.
        std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
            lines << QString(depth * 2, ' ') + item->text(0);
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i), depth + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            walk(tree->topLevelItem(i), 0);
        return lines;
    }
    // Follows the texts one level at a time from the top level and takes the first match at each
    // level. It returns null as soon as one step finds nothing.
    static QTreeWidgetItem *node(QTreeWidget *tree, const QStringList &path)
    {
        QTreeWidgetItem *item = nullptr;
        for (const QString &text : path) {
            QTreeWidgetItem *found = nullptr;
            const int n = item ? item->childCount() : tree->topLevelItemCount();
            for (int i = 0; i < n && !found; ++i) {
                QTreeWidgetItem *child = item ? item->child(i) : tree->topLevelItem(i);
                if (child->text(0) == text)
                    found = child;
            }
            item = found;
            if (!item)
                return nullptr;
        }
        return item;
    }

    fx::db::Connection library;
};

// materialSection works on the row within a 34-row page. Profiles are rows 3 to 34 in N to R,
// glass is rows 5 to 16 in K, and hardware is rows 24 to 31 in B to L. For example, row 37 is page
// row 3, so N37 is profile; row 58 is page row 24, so G58 is hardware. Row 0 gets no section.
TEST(PanelSections, PageSectionOfACell)
{
    struct Case {
        int row, column;
        const char *kind;
    };
    const Case cases[] = {
        {3, 14, "0"},  {10, 16, "0"}, {34, 14, "0"}, {34, 18, "0"}, {36, 14, ""}, {37, 18, "0"},
        {2, 14, ""},   {10, 19, ""},  {10, 13, ""},  {10, 10, ""},
        {5, 11, "1"},  {16, 11, "1"}, {4, 11, ""},   {17, 11, ""},  {5, 12, ""},  {39, 11, "1"},
        {24, 2, "2"},  {31, 12, "2"}, {24, 11, "2"}, {23, 7, ""},   {32, 2, ""},  {24, 1, ""}, {24, 13, ""},
        {58, 7, "2"},  {0, 14, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cutledger::materialSection(c.row, c.column), QString::fromLatin1(c.kind)) << c.row << "," << c.column;
}

TEST_F(PanelTest, LoadDocksOneBarAndShowsTheTemplateTab)
{
    // A bar left by an earlier run goes; exactly one new bar is docked. Other names stay.
    excel.commandBars()->add("xlsExplorer");
    // The bar with a different name must survive the load, while the older xlsExplorer bar is
    // replaced.
    excel.commandBars()->add("xlsExplorer2");
    addTemplate("70推拉窗", "双扇", "两扇推拉");

    screenForm *panel = open();
    ASSERT_NE(panel, nullptr);
    const QList<CommandBar *> bars = explorerBars();
    ASSERT_EQ(bars.size(), 1);
    CommandBar *bar = bars.first();
    EXPECT_EQ(bar, panel->dockBar());
    EXPECT_NE(excel.commandBars()->find("xlsExplorer2"), nullptr);
    EXPECT_FALSE(bar->temporary());
    EXPECT_EQ(bar->position(), msoBarLeft);
    EXPECT_TRUE(bar->visible());
    EXPECT_EQ(bar->protection(), 5);
    EXPECT_EQ(bar->hostedWidget(), panel);
    // The bar carries three disabled controls, each 250 high. The bar's width matches the first
    // control's 320.
    ASSERT_EQ(bar->controls()->count(), 3);
    QList<int> widths;
    for (CommandBarControl *c : bar->controls()->list()) {
        widths << c->width();
        EXPECT_EQ(c->height(), 250);
        EXPECT_FALSE(c->enabled());
    }
    EXPECT_EQ(widths, (QList<int>{320, 280, 280}));
    EXPECT_EQ(bar->width(), 320);

    // The template tab is shown first, and ComRef and ComOk stay disabled until a template is
    // clicked.
    EXPECT_EQ(control<QTabWidget>(panel, "SSTab1")->currentIndex(), 0);
    EXPECT_FALSE(button(panel, "ComRef")->isEnabled());
    EXPECT_FALSE(button(panel, "ComOk")->isEnabled());
    EXPECT_TRUE(button(panel, "ComClose")->isEnabled());
    EXPECT_EQ(treeLines(control<QTreeWidget>(panel, "TreeView1")), (QStringList{"70推拉窗", "  双扇"}));
    EXPECT_EQ(panel->materialKind(), "Label4");
    EXPECT_TRUE(transcript().contains("window screenForm shown"));
}

TEST_F(PanelTest, ASecondCallShowsTheLoadedPanelAgain)
{
    // The first load reads this row. The row added after it shows whether a second call reloads
    // the tree.
    addTemplate("70推拉窗", "双扇", QVariant());
    screenForm *panel = open();
    addTemplate("50平开窗", "单扇", QVariant());
    EXPECT_EQ(open(), panel);
    EXPECT_EQ(explorerBars().size(), 1);
    // Not reloaded: the tree is as the first load built it.
    EXPECT_EQ(treeLines(control<QTreeWidget>(panel, "TreeView1")).size(), 2);
}

TEST_F(PanelTest, CloseDeletesTheBarAndTheNextCallDocksAFreshPanel)
{
    screenForm *panel = open();
    button(panel, "ComClose")->click();
    EXPECT_TRUE(explorerBars().isEmpty());
    // The panel unregisters itself at once on close. Its actual deletion waits for the posted
    // events flushed on the next line.
    EXPECT_EQ(cutledger::loadedScreenForm(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    screenForm *again = open();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(explorerBars().size(), 1);
    EXPECT_EQ(explorerBars().first()->hostedWidget(), again);
}

TEST_F(PanelTest, AMissingLibraryFailsTheCommandAndLeavesNoPanel)
{
    // Option/Text1 points the library folder at a path that does not exist. Opening it fails with
    // VB error 76 and leaves no panel registered.
    fx::WriteIni(ini(), "Option", "Text1", pt + "/nowhere");
    try {
        call("ScreenMenu", {appArg(), pt});
        FAIL() << "no error";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 76);
    }
    EXPECT_EQ(cutledger::loadedScreenForm(), nullptr);
}

TEST_F(PanelTest, WithoutAWorkbookTheMaterialTabFindsNoSection)
{
    screenForm *panel = open();
    showTab(panel, 2);
    // With no workbook, the material tab still enables the refresh button, but finds no section,
    // fills no tree and shows no message box.
    EXPECT_TRUE(button(panel, "ComRef")->isEnabled());
    EXPECT_FALSE(button(panel, "ComOk")->isEnabled());
    EXPECT_EQ(control<QTreeWidget>(panel, "TreeView2")->topLevelItemCount(), 0);
    EXPECT_TRUE(transcript().filter("msgbox").isEmpty()) << transcript().join('\n').toStdString();
}

TEST_F(PanelTest, ButtonStatesFollowTheTabs)
{
    Workbook *book = excel.workbooks()->add();
    // P10 is in the profile section, so switching to the material tab sets the kind to "0" and
    // enables 确 定.
    book->sheet(1)->cells(10, 16).select();
    screenForm *panel = open();
    showTab(panel, 2);
    EXPECT_TRUE(button(panel, "ComRef")->isEnabled());
    EXPECT_TRUE(button(panel, "ComOk")->isEnabled());
    EXPECT_EQ(panel->materialKind(), "0");
    showTab(panel, 1);
    EXPECT_FALSE(button(panel, "ComRef")->isEnabled());
    EXPECT_FALSE(button(panel, "ComOk")->isEnabled());
    showTab(panel, 2);
    // J10 lies in no section. The refresh empties the tree and disables 确 定 but leaves the kind as
    // it was.
    book->sheet(1)->cells(10, 10).select();   // J10: no section
    button(panel, "ComRef")->click();
    EXPECT_FALSE(button(panel, "ComOk")->isEnabled());
    EXPECT_EQ(control<QTreeWidget>(panel, "TreeView2")->topLevelItemCount(), 0);
    EXPECT_EQ(panel->materialKind(), "0");   // a refresh that finds none keeps the kind
    showTab(panel, 0);
    EXPECT_FALSE(button(panel, "ComRef")->isEnabled());
    EXPECT_FALSE(button(panel, "ComOk")->isEnabled());
}

// Each insertion writes the name to column N and the code to column O of the active row, then
// moves the cursor one row down in the same column. The last case shows that this holds on a
// page's last row too.
TEST_F(PanelTest, ProfilesFillConsecutiveRows)
{
    Workbook *book = excel.workbooks()->add();
    Worksheet *sheet = book->sheet(1);
    sheet->cells(10, 16).select();   // P10
    screenForm *panel = open();
    showTab(panel, 2);
    QTreeWidget *tree = control<QTreeWidget>(panel, "TreeView2");
    // Two price rows with the same series, name and code give one node.
    EXPECT_EQ(treeLines(tree), (QStringList{"70推拉窗", "  上滑", "    TL7001", "  下滑", "    TL7002", "A\\B系列", "  外框",
                                            "    AB01"}));
    EXPECT_EQ(node(tree, {"70推拉窗"})->data(0, cutledger::rolePicture).toInt(), cutledger::picGroup);
    EXPECT_EQ(node(tree, {"70推拉窗", "上滑", "TL7001"})->data(0, cutledger::rolePicture).toInt(), cutledger::picMaterial);

    tree->setCurrentItem(node(tree, {"70推拉窗", "上滑", "TL7001"}));
    button(panel, "ComOk")->click();
    EXPECT_EQ(sheet->cells(10, 14).value().toString(), "上滑");
    EXPECT_EQ(fx::vb::CStr(sheet->cells(10, 15).value()), "TL7001");
    EXPECT_EQ(excel.activeCell().address(false, false), "P11");

    // The node's record is written, whatever its texts hold: a series with "\" in its name.
    tree->setCurrentItem(node(tree, {"A\\B系列", "外框", "AB01"}));
    // A double click on a code node writes just as 确 定 does. The series text holding "\" does not
    // stop the lookup.
    emit tree->itemDoubleClicked(tree->currentItem(), 0);
    EXPECT_EQ(sheet->cells(11, 14).value().toString(), "外框");
    EXPECT_EQ(sheet->cells(11, 15).value().toString(), "AB01");
    EXPECT_EQ(excel.activeCell().address(false, false), "P12");

    // A double click on a group only opens it.
    tree->setCurrentItem(node(tree, {"70推拉窗", "下滑"}));
    // Double-clicking a group node only toggles it open: nothing is written and the cursor stays
    // put. The group's picture role then switches to the open icon.
    emit tree->itemDoubleClicked(tree->currentItem(), 0);
    EXPECT_TRUE(sheet->cells(12, 14).value().isNull());
    EXPECT_EQ(excel.activeCell().address(false, false), "P12");
    tree->expandItem(node(tree, {"70推拉窗"}));
    EXPECT_EQ(node(tree, {"70推拉窗"})->data(0, cutledger::rolePicture).toInt(), cutledger::picGroupOpen);

    // The last page row of a page is in the profile section; the next cell is on the next page.
    sheet->cells(34, 14).select();
    tree->setCurrentItem(node(tree, {"70推拉窗", "下滑", "TL7002"}));
    button(panel, "ComOk")->click();
    EXPECT_EQ(sheet->cells(34, 15).value().toString(), "TL7002");
    EXPECT_EQ(excel.activeCell().address(false, false), "N35");
}

TEST_F(PanelTest, GlassNameAndASectionChangeWithoutRefresh)
{
    Workbook *book = excel.workbooks()->add();
    Worksheet *sheet = book->sheet(1);
    sheet->cells(5, 11).select();   // K5
    screenForm *panel = open();
    showTab(panel, 2);
    QTreeWidget *tree = control<QTreeWidget>(panel, "TreeView2");
    // The glass tree repeats each name as its own child. Only the level-2 node is a material that
    // can be written to K.
    EXPECT_EQ(treeLines(tree), (QStringList{"5mm白玻", "  5mm白玻", "5+9A+5中空玻璃", "  5+9A+5中空玻璃"}));
    EXPECT_EQ(panel->materialKind(), "1");
    // The level-1 node only opens.
    tree->setCurrentItem(node(tree, {"5mm白玻"}));
    emit tree->itemDoubleClicked(tree->currentItem(), 0);
    EXPECT_TRUE(sheet->cells(5, 11).value().isNull());
    tree->setCurrentItem(node(tree, {"5+9A+5中空玻璃", "5+9A+5中空玻璃"}));
    emit tree->itemDoubleClicked(tree->currentItem(), 0);
    EXPECT_EQ(sheet->cells(5, 11).value().toString(), "5+9A+5中空玻璃");
    // After writing K5, the cursor moves down to K6.
    EXPECT_EQ(excel.activeCell().address(false, false), "K6");

    // K17 lies in no section: nothing is written and "确 定" disables itself.
    sheet->cells(17, 11).select();
    button(panel, "ComOk")->click();
    EXPECT_TRUE(sheet->cells(17, 11).value().isNull());
    EXPECT_FALSE(button(panel, "ComOk")->isEnabled());
    // The profile section with the glass tree: refused the same way.
    sheet->cells(10, 16).select();
    // P10 is a profile cell but the tree holds glass, so the double click writes nothing into N10.
    emit tree->itemDoubleClicked(tree->currentItem(), 0);
    EXPECT_TRUE(sheet->cells(10, 14).value().isNull());
}

TEST_F(PanelTest, HardwareFillsTheBlockOfTheActiveColumn)
{
    Workbook *book = excel.workbooks()->add();
    Worksheet *sheet = book->sheet(1);
    // G24 selects the left hardware block, B to F. A selection in H selects the right block, H to
    // L.
    sheet->cells(24, 7).select();   // G24: the left block
    sheet->cells(25, 6).setValue("旧要求");
    screenForm *panel = open();
    showTab(panel, 2);
    QTreeWidget *tree = control<QTreeWidget>(panel, "TreeView2");
    EXPECT_EQ(treeLines(tree), (QStringList{"五金", "  执手", "    ZS-01", "  合页", "    HY-3寸"}));
    tree->setCurrentItem(node(tree, {"五金", "执手", "ZS-01"}));
    button(panel, "ComOk")->click();
    QStringList left;
    for (int c = 2; c <= 6; ++c)
        left << fx::vb::CStr(sheet->cells(24, c).value());
    // The block is filled as name, specification, unit, an empty fourth column, and requirement,
    // taken from the pjName row.
    EXPECT_EQ(left, (QStringList{"执手", "ZS-01", "把", "", "白色"}));
    EXPECT_EQ(excel.activeCell().address(false, false), "G25");

    // A Null requirement leaves F as it was.
    tree->setCurrentItem(node(tree, {"五金", "合页", "HY-3寸"}));
    // HY-3寸's requirement is Null, so F25 keeps the "旧要求" written before the panel opened.
    button(panel, "ComOk")->click();
    EXPECT_EQ(sheet->cells(25, 2).value().toString(), "合页");
    EXPECT_EQ(sheet->cells(25, 6).value().toString(), "旧要求");

    // H..L: the right block.
    sheet->cells(26, 8).select();
    tree->setCurrentItem(node(tree, {"五金", "执手", "ZS-01"}));
    button(panel, "ComOk")->click();
    QStringList right;
    for (int c = 8; c <= 12; ++c)
        right << fx::vb::CStr(sheet->cells(26, c).value());
    EXPECT_EQ(right, (QStringList{"执手", "ZS-01", "把", "", "白色"}));
    // Filling the right block leaves the left block of the same row untouched.
    EXPECT_TRUE(sheet->cells(26, 2).value().isNull());

    // A material gone from the price table writes nothing.
    fx::db::Connection prices = fx::db::Connection::open(pt + "/mdb", "newdb.mdb");
    // The node still shows 执手, but its row is gone from the price table. The insertion writes
    // nothing, and the cursor stays on H28.
    prices.execute("DELETE FROM pjName WHERE 名称 = ?", {"执手"});
    prices.close();
    sheet->cells(28, 8).select();
    button(panel, "ComOk")->click();
    EXPECT_TRUE(sheet->cells(28, 8).value().isNull());
    EXPECT_EQ(excel.activeCell().address(false, false), "H28");

    // A group node chosen: told, nothing written.
    tree->setCurrentItem(node(tree, {"五金"}));
    // A group node is no material. The message asks for one, and nothing is written.
    button(panel, "ComOk")->click();
    EXPECT_TRUE(sheet->cells(28, 8).value().isNull());
    EXPECT_EQ(transcript().last(), "msgbox 系统提示 | 请先在材料列表中选择一种材料! -> OK");
}

// --------------------------------------------------------------- list browser

class BrowserTest : public PanelTest {
protected:
    // Pages with the given window numbers from row 1.
    Worksheet *pagesOf(Worksheet *sheet, const QStringList &numbers)
    {
        // Each page is 34 rows: the marker goes in column A of the top row, the window number in G
        // of the second row, and a text in N of the fourth row. Consecutive pages with the same
        // number form one list.
        int top = 1;
        for (const QString &n : numbers) {
            sheet->cells(top, 1).setValue("门窗立面");
            sheet->cells(top + 1, 7).setValue(n);
            sheet->cells(top + 3, 14).setValue(n + "-料");
            top += 34;
        }
        return sheet;
    }
    Shape *picture(Worksheet *sheet, int row, double extraHeight = 0, QColor colour = Qt::red)
    {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The picture is placed 2 points below the top of the given row, so it falls on that row's
        // page.
        const double top = sheet->cells(row, 1).top() + 2;
        Shape *s = sheet->shapes().addPicture(png, "png", 10, top, 60, 40);
        // Unlocking the aspect ratio lets the height grow without the width, so the picture can
        // reach past its page's rows.
        if (extraHeight > 0) {
            s->setLockAspectRatio(false);
            s->setHeight(40 + extraHeight);
        }
        return s;
    }
};

TEST_F(BrowserTest, ListsChainWorkbookSheetAndListAndLeaveTheUserSheetInFront)
{
    Workbook *first = excel.workbooks()->add();
    // The pages C1, C1, C2, C1 give three lists: the first C1 covers rows 1 to 68, C2 covers 69 to
    // 102, and the last C1 covers 103 to 136.
    pagesOf(first->sheet(1), {"C1", "C1", "C2", "C1"});
    Workbook *second = excel.workbooks()->add();
    second->saveAs(pt + "/JOB.XLS");
    Workbook *third = excel.workbooks()->add();
    third->saveAs(pt + "/plan.xlsx");
    third->sheet(2)->select();
    third->sheet(2)->cells(3, 3).select();

    screenForm *panel = open();
    showTab(panel, 1);
    auto *c1 = control<QComboBox>(panel, "Combo1");
    auto *c2 = control<QComboBox>(panel, "Combo2");
    auto *c3 = control<QComboBox>(panel, "Combo3");
    QStringList books;
    for (int i = 0; i < c1->count(); ++i)
        books << c1->itemText(i);
    // JOB.XLS is listed without its extension, while plan.xlsx keeps its own.
    EXPECT_EQ(books, (QStringList{first->name(), "JOB", "plan.xlsx"}));
    EXPECT_EQ(c1->currentIndex(), 0);
    EXPECT_EQ(c2->currentText(), first->sheet(1)->name());
    QStringList lists;
    for (int i = 0; i < c3->count(); ++i)
        lists << c3->itemText(i);
    EXPECT_EQ(lists, (QStringList{"C1", "C2", "C1"}));
    EXPECT_EQ(c3->currentText(), "C1");
    // The user's workbook and sheet are in front again.
    EXPECT_EQ(excel.activeWorkbook(), third);
    EXPECT_EQ(excel.activeSheet(), third->sheet(2));

    // "选 择" works on the active sheet: the first list C1 is rows 1 to 68.
    first->activate();
    first->sheet(1)->select();
    button(panel, "Command5")->click();
    // A list is selected over columns A to R for all its pages. Here that is two pages of 34 rows,
    // rows 1 to 68.
    EXPECT_EQ(excel.selectionRange().address(false, false), "A1:R68");
    // "复 制" copies the same cells and says so.
    c3->setCurrentIndex(1);
    button(panel, "Command2")->click();
    EXPECT_EQ(excel.selectionRange().address(false, false), "A69:R102");
    EXPECT_EQ(transcript().last(), "msgbox 系统提示 | 当前下料单已复制到粘贴板,请选择要插入的位置后插入! -> OK");
    // After the copy, Excel's cut-copy mode is no longer false, so the cells are on the clipboard.
    EXPECT_NE(excel.cutCopyMode(), QVariant(false));
    // A list the active sheet does not hold is told, nothing selected.
    second->activate();
    // "选 择" searches the active sheet. The second workbook has no C2, so the message names the
    // list and nothing is selected.
    button(panel, "Command5")->click();
    EXPECT_EQ(transcript().last(), "msgbox 系统提示 | 当前工作表中没有找到下料单“C2”! -> OK");
}

TEST_F(BrowserTest, ASheetWithoutMarkListsNothingAndTheLastListEndsAtAnEmptyPage)
{
    Workbook *book = excel.workbooks()->add();
    Worksheet *marked = pagesOf(book->sheet(1), {"C1", "C2"});
    // This row-69 page has a marker but its G70 is empty.
    marked->cells(69, 1).setValue("门窗立面");   // a would-be page with an empty window number
    book->sheet(2)->cells(2, 7).setValue("C9"); // no mark in row 1
    screenForm *panel = open();
    showTab(panel, 1);
    auto *c2 = control<QComboBox>(panel, "Combo2");
    auto *c3 = control<QComboBox>(panel, "Combo3");
    EXPECT_EQ(c3->count(), 3);
    c3->setCurrentIndex(1);
    button(panel, "Command5")->click();
    // C2 still selects only A35:R68: the marked page at 69 with no number does not extend the
    // list.
    EXPECT_EQ(excel.selectionRange().address(false, false), "A35:R68");
    c2->setCurrentIndex(1);
    // Sheet2 has no marker in A1, so choosing it lists nothing.
    EXPECT_EQ(c3->count(), 0);
}

// The lists after a page that left the 34-row grid are not listed, and
// choosing the sheet says where and why.
TEST_F(BrowserTest, ASheetWhosePagesLeftTheGridSaysWhereItsListsEnd)
{
    Workbook *book = excel.workbooks()->add();
    Worksheet *sheet = pagesOf(book->sheet(1), {"C1", "C2"});
    // The inserted row moves the second page's marker from A35 to A36. The walk stops at 35, and
    // only C1 is listed.
    sheet->rows(10).insert();
    screenForm *panel = open();
    showTab(panel, 1);
    EXPECT_EQ(control<QComboBox>(panel, "Combo3")->count(), 1);
    EXPECT_TRUE(transcript().contains("msgbox 系统提示 | 文件:" + book->name() + "中,工作表:" + sheet->name()
                                      + "中,第35行应是一页下料单的首行,但A列没有“门窗立面”,而第36行的A列是“门窗立面”"
                                        "(表中插入或删除了行,其后各页已不在每34行一页的位置上),第35行以后的下料单没有列出。 -> OK"))
        << transcript().join('\n').toStdString();
}

// A list whose first page has its frame off (a row inserted and one deleted
// inside it) is found by its second page but not taken from there: select
// names the page and selects nothing, delete asks nothing and removes nothing.
TEST_F(BrowserTest, AListWhoseFirstPageHasItsFrameOffIsNotTakenHalf)
{
    Workbook *book = excel.workbooks()->add();
    Worksheet *sheet = pagesOf(book->sheet(1), {"C1", "C1", "C2"});
    // Each page gets its frame labels and 技术要求: at page row 17. The insert at row 10 then moves
    // that row-17 text to row 18. The delete at row 25 brings the marker at 35 back into place, so
    // the page at 35 looks whole.
    for (int top : {1, 35, 69}) {
        for (const fenwright::pages::FrameLabel &l : fenwright::pages::kFrameLabels)
            sheet->cells(top + l.pageRow - 1, l.column).setValue(QString::fromUtf16(l.text));
        sheet->cells(top + 16, 1).setValue("技术要求:");
    }
    sheet->rows(10).insert();
    sheet->rows(25).deleteCells();
    screenForm *panel = open();
    showTab(panel, 1);
    auto *c3 = control<QComboBox>(panel, "Combo3");
    ASSERT_EQ(c3->itemText(0), "C1");
    c3->setCurrentIndex(0);
    const QString off = "msgbox 系统提示 | 文件:" + book->name() + "中,工作表:" + sheet->name()
                        + "中,第1行起的下料单中,A列的“技术要求:”应在第17行,却在第18行"
                          "(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上),下料单“C1”请先改正后再操作。 -> OK";
    // Choosing it went to its first page whose frame stands (its picture);
    // select leaves that as it is.
    EXPECT_EQ(excel.selectionRange().address(false, false), "A35");
    button(panel, "Command5")->click();
    EXPECT_EQ(transcript().last(), off);
    // The refusal leaves the selection at A35, where choosing the list put it.
    EXPECT_EQ(excel.selectionRange().address(false, false), "A35");
    button(panel, "Command3")->click();
    EXPECT_EQ(transcript().last(), off);
    // The delete button refuses with the same message, so C1's second page is still in place.
    EXPECT_EQ(sheet->cells(36, 7).value().toString(), "C1");
}

TEST_F(BrowserTest, TheListPictureIsTheFirstWithinThePage)
{
    Workbook *book = excel.workbooks()->add();
    Worksheet *sheet = pagesOf(book->sheet(1), {"C1", "C2", "C3"});
    // C1's picture reaches below the top of its page's 34th row: not shown.
    picture(sheet, 2, sheet->cells(34, 1).top());
    picture(sheet, 36, 0, Qt::green);
    // A drawn shape on C3's page is not a picture, so C3 shows none.
    sheet->shapes().addShape(1, 10, sheet->cells(70, 1).top() + 2, 30, 30);   // a drawn shape is no picture
    screenForm *panel = open();
    showTab(panel, 1);
    auto *c3 = control<QComboBox>(panel, "Combo3");
    auto *pic = control<QLabel>(panel, "Picture1");
    EXPECT_TRUE(pic->pixmap().isNull());
    c3->setCurrentIndex(1);
    ASSERT_FALSE(pic->pixmap().isNull());
    EXPECT_EQ(pic->pixmap().toImage().pixelColor(pic->pixmap().width() / 2, pic->pixmap().height() / 2), QColor(Qt::green));
    // Choosing C2 moves the cursor to its first page's A cell, A35.
    EXPECT_EQ(excel.activeCell().address(false, false), "A35");
    c3->setCurrentIndex(2);
    EXPECT_TRUE(pic->pixmap().isNull());
}

TEST_F(BrowserTest, DeleteAsksAndRemovesTheListWithItsPictures)
{
    Workbook *book = excel.workbooks()->add();
    Worksheet *sheet = pagesOf(book->sheet(1), {"C1", "C2", "C2", "C3"});
    // The pictures at rows 40 and 75 lie within C2's rows 35 to 102. The one at 110 is on C3's
    // page.
    picture(sheet, 40);
    picture(sheet, 75);
    Shape *next = picture(sheet, 110);
    next->setName("Picture of C3");
    Workbook *other = excel.workbooks()->add();

    screenForm *panel = open();
    showTab(panel, 1);
    auto *c3 = control<QComboBox>(panel, "Combo3");
    c3->setCurrentIndex(1);   // C2
    other->activate();        // delete acts on the sheet the lists show, not the active one

    s.ui.answer("No");
    button(panel, "Command3")->click();
    // Answering No keeps all three pictures and every row.
    EXPECT_EQ(sheet->shapeList().size(), 3);
    EXPECT_EQ(transcript().last(), QString("msgbox 系统提示 | 确定要删除%1 / Sheet1中的下料单“C2”(第35行至第102行)吗? -> No")
                                       .arg(book->name()));

    s.ui.answer("Yes");
    button(panel, "Command3")->click();
    EXPECT_EQ(transcript().last(), "msgbox 系统提示 | 下料单删除成功! -> OK");
    // Deleting activates the list's workbook, even though the other workbook was in front.
    EXPECT_EQ(excel.activeWorkbook(), book);
    ASSERT_EQ(sheet->shapeList().size(), 1);
    EXPECT_EQ(sheet->shapeList().first()->name(), "Picture of C3");
    // C2's 68 rows are removed, so C3's page moves up from 103 to 35 and its number from G104 to
    // G36. Its picture stays.
    EXPECT_EQ(sheet->cells(36, 7).value().toString(), "C3");
    EXPECT_TRUE(other->sheet(1)->usedRange().isNull() || other->sheet(1)->cells(1, 1).value().isNull());
}

// The list's second page lost its marker: the panel's walk lists the list
// by its first page, and "删 除" refuses naming the second page (it took the
// first page alone under "下料单删除成功!").
TEST_F(BrowserTest, DeleteRefusesAListWhoseSecondPageLostItsMarker)
{
    Workbook *book = excel.workbooks()->add();
    Worksheet *sheet = pagesOf(book->sheet(1), {"C1", "C2", "C2", "C3"});
    // The frame labels make every page's frame stand. Only the marker of C2's second page, at A69,
    // is cleared next.
    for (int top : {1, 35, 69, 103})
        for (const fenwright::pages::FrameLabel &l : fenwright::pages::kFrameLabels)
            sheet->cells(top + l.pageRow - 1, l.column).setValue(QString::fromUtf16(l.text));
    sheet->cells(69, 1).clearContents();
    // The OK answer covers the message shown when the sheet is chosen, naming where the walk
    // stopped. The walk stops at 69, so C3 is not listed.
    s.ui.answer("OK");   // choosing the sheet names where its walk ended
    screenForm *panel = open();
    showTab(panel, 1);
    auto *c3 = control<QComboBox>(panel, "Combo3");
    ASSERT_EQ(c3->count(), 2);
    c3->setCurrentIndex(1);   // C2
    s.ui.clearTranscript();
    button(panel, "Command3")->click();
    // The delete shows one message and asks no question.
    ASSERT_EQ(transcript().size(), 1);
    EXPECT_EQ(transcript().last(),
              "msgbox 系统提示 | 文件:" + book->name() + "中,工作表:Sheet1中,第69行起的下料单中,A69应是“门窗立面”,却是空的"
              "(这页下料单的各栏都在页面格式的位置上,只是首行A列没有“门窗立面”),下料单“C2”请先改正后再操作。 -> OK");
    EXPECT_EQ(sheet->cells(35, 1).text(), "门窗立面");
    EXPECT_EQ(sheet->cells(70, 7).text(), "C2");
    // Nothing was deleted: the marker at 35 and the numbers in G70 and G104 are still in place.
    EXPECT_EQ(sheet->cells(104, 7).text(), "C3");
}

TEST_F(BrowserTest, AWorkbookClosedUnderThePanelEmptiesItsLists)
{
    Workbook *book = excel.workbooks()->add();
    pagesOf(book->sheet(1), {"C1"});
    excel.workbooks()->add();
    screenForm *panel = open();
    showTab(panel, 1);
    auto *c1 = control<QComboBox>(panel, "Combo1");
    EXPECT_EQ(c1->count(), 2);
    // Closing the workbook while the panel is loaded empties the workbook and list combos.
    book->close(false);
    EXPECT_EQ(c1->count(), 0);
    EXPECT_EQ(control<QComboBox>(panel, "Combo3")->count(), 0);
    // The buttons then fail gracefully.
    button(panel, "Command3")->click();
    // With no list chosen, delete asks for one. Select reports that no list was found.
    EXPECT_EQ(transcript().last(), "msgbox 系统提示 | 请先选择要删除的下料单! -> OK");
    button(panel, "Command5")->click();
    EXPECT_TRUE(transcript().last().startsWith("msgbox 系统提示 | 当前工作表中没有找到下料单"));
}

TEST_F(BrowserTest, ASheetOfMoreThan963PagesEndsTheScanWithOverflow)
{
    Workbook *book = excel.workbooks()->add();
    Worksheet *sheet = book->sheet(1);
    // Markers every 34 rows from 1 to 32743 give 964 pages. The last page would end on row 32776,
    // past 32767, so the scan ends with the overflow message.
    for (int top = 1; top <= 32743; top += 34)
        sheet->cells(top, 1).setValue("门窗立面");
    screenForm *panel = open();
    showTab(panel, 1);
    EXPECT_TRUE(transcript().last().contains("溢出")) << transcript().last().toStdString();
}

// --------------------------------------------------------------- template tab

TEST_F(PanelTest, TemplateClickWritesTheScratchFilesAndShowsThePicture)
{
    // Two rows share 70推拉窗 and 双扇. The tree shows one node for them, and the click shows the first
    // row's description.
    addTemplate("70推拉窗", "双扇", "两扇推拉窗");
    for (const char *name : {"一", "二", "三", "四", "五"})
        addTemplate("50平开窗", QString::fromUtf8(name), QVariant(), Qt::green);
    addTemplate("70推拉窗", "双扇", "重复");
    screenForm *panel = open();
    QTreeWidget *tree = control<QTreeWidget>(panel, "TreeView1");
    EXPECT_EQ(treeLines(tree), (QStringList{"70推拉窗", "  双扇", "50平开窗", "  一", "  二", "  三", "  四", "  五"}));
    auto *image = control<QLabel>(panel, "Image1");

    tree->setCurrentItem(node(tree, {"70推拉窗", "双扇"}));
    emit tree->itemClicked(tree->currentItem(), 0);
    EXPECT_TRUE(button(panel, "ComOk")->isEnabled());
    EXPECT_FALSE(image->pixmap().isNull());
    EXPECT_EQ(image->toolTip(), "两扇推拉窗");
    // The files are this program's own, not the install folder's temp\Tu1.xls.
    QFile xls(cutledger::scratchFile("Tu1.xls"));
    ASSERT_TRUE(xls.open(QIODevice::ReadOnly));
    EXPECT_EQ(xls.readAll(), QByteArray("workbook of 双扇"));
    EXPECT_EQ(QImage(cutledger::scratchFile("Tu1.bmp")).pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_FALSE(QFile::exists(pt + "/temp/Tu1.xls"));

    // A Null description keeps the tooltip.
    tree->setCurrentItem(node(tree, {"50平开窗", "三"}));
    // The template 三 has a Null description, so the tooltip stays as it was. The picture file is
    // rewritten green.
    emit tree->itemClicked(tree->currentItem(), 0);
    EXPECT_EQ(image->toolTip(), "两扇推拉窗");
    EXPECT_EQ(QImage(cutledger::scratchFile("Tu1.bmp")).pixelColor(1, 1), QColor(Qt::green));

    // A series click clears the picture and disables "确 定".
    tree->setCurrentItem(node(tree, {"50平开窗"}));
    // A series node is no template, so the preview is cleared and 确 定 is disabled.
    emit tree->itemClicked(tree->currentItem(), 0);
    EXPECT_TRUE(image->pixmap().isNull());
    EXPECT_FALSE(button(panel, "ComOk")->isEnabled());
}

TEST_F(PanelTest, AnEmptyLibraryKeepsTheTree)
{
    screenForm *panel = open();
    QTreeWidget *tree = control<QTreeWidget>(panel, "TreeView1");
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    addTemplate("70推拉窗", "双扇", QVariant());
    showTab(panel, 1);
    // Coming back to tab 0 reloads the tree, so the template added in the meantime appears.
    showTab(panel, 0);
    EXPECT_EQ(tree->topLevelItemCount(), 1);
    library.execute("DELETE FROM data");
    showTab(panel, 2);
    // Once the library is empty, the reload keeps the tree as it was instead of emptying it.
    showTab(panel, 0);
    EXPECT_EQ(treeLines(tree), (QStringList{"70推拉窗", "  双扇"}));
}

} // namespace

namespace {

TEST_F(PanelTest, DoubleClickOnATemplateInsertsItAtTheActiveRow)
{
    // A template of one page, written by the workbook engine.
    {
        // A separate Application builds a real one-page workbook, so the inserted template has
        // cells to copy.
        Application maker;
        Workbook *t = maker.workbooks()->add();
        t->sheet(1)->cells(1, 1).setValue("门窗立面");
        t->sheet(1)->cells(5, 14).setValue("上滑");
        t->saveAs(pt + "/template.xlsx");
    }
    QFile file(pt + "/template.xlsx");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    library.execute("INSERT INTO data (mc, xl, bmp, xls, bz) VALUES (?, ?, ?, ?, ?)",
                    {"70推拉窗", "双扇", QByteArray(), file.readAll(), QVariant()});
    Workbook *book = excel.workbooks()->add();
    Worksheet *sheet = book->sheet(1);
    sheet->cells(35, 3).select();

    screenForm *panel = open();
    QTreeWidget *tree = control<QTreeWidget>(panel, "TreeView1");
    s.ui.clearTranscript();
    // The answers are used in order: No to saving the file, Yes to inserting at row 1. The xlForm
    // fields give the window number C7 and the count 2.
    s.ui.answer("No");
    s.ui.answer("Yes");
    s.ui.formSet("xlForm", "Text1", "C7");
    s.ui.formSet("xlForm", "Text2", "2");
    s.ui.formClick("xlForm", "Command1");
    QTreeWidgetItem *item = node(tree, {"70推拉窗", "双扇"});
    tree->setCurrentItem(item);
    // The click comes first, as it would in a real double click. That click writes Tu1.xls, which
    // the double click then inserts.
    emit tree->itemClicked(item, 0);          // the first click of the double click
    emit tree->itemDoubleClicked(item, 0);
    // A sheet without pages: the page goes on the first page row.
    EXPECT_EQ(transcript(), QStringList({"msgbox 运行提示 | 新建下料图之前,建议选将原文件保存,需要保存吗? -> No",
                                         "msgbox 运行提示 | 即将在第1行插入新的下料图,是否继续? -> Yes",
                                         "dialog xlForm shown", "dialog xlForm closed",
                                         "msgbox 运行提示 | 引用成功! -> OK"}));
    // The sheet has no pages, so the template goes to row 1 and not to the selected row 35.
    EXPECT_EQ(sheet->cells(1, 1).text(), "门窗立面");
    EXPECT_EQ(sheet->cells(5, 14).text(), "上滑");
    EXPECT_EQ(sheet->cells(2, 7).text(), "C7");
    EXPECT_EQ(sheet->cells(2, 9).value(), QVariant(2.0));
    // The scratch file is the template's workbook; the panel stays docked.
    EXPECT_TRUE(QFile::exists(cutledger::scratchFile("Tu1.xls")));
    EXPECT_EQ(cutledger::loadedScreenForm(), panel);

    // Gone from the library: the click says so, and the double click after
    // it inserts nothing (Tu1.xls still holds the template picked before).
    library.execute("DELETE FROM data");
    s.ui.clearTranscript();
    // With the row deleted, the click reports it. The double click that follows inserts nothing at
    // row 35, although Tu1.xls still holds the earlier template.
    emit tree->itemClicked(item, 0);
    emit tree->itemDoubleClicked(item, 0);
    EXPECT_EQ(transcript(), QStringList({"msgbox 系统提示 | 图库中已没有模板“双扇”,请切换到其他页后再回到图库刷新! -> OK"}));
    EXPECT_EQ(sheet->cells(35, 1).text(), "");
}

} // namespace

namespace {

TEST_F(PanelTest, ThePanelFollowsTheApplicationOfTheLatestCommand)
{
    Workbook *book = excel.workbooks()->add();
    book->sheet(1)->cells(10, 10).select();   // no section here
    screenForm *panel = open();
    Application other;
    Workbook *otherBook = other.workbooks()->add();
    otherBook->sheet(1)->cells(6, 11).select();   // glass in the other application
    // xldFind with the second Application makes the panel read that application's selection. K6
    // there is glass, so the kind becomes "1".
    call("xldFind", {QVariant::fromValue<QObject *>(&other)});
    showTab(panel, 2);
    EXPECT_EQ(panel->materialKind(), "1");
    EXPECT_TRUE(button(panel, "ComOk")->isEnabled());
    // Myapp is set back, so TearDown and later tests use this fixture's application again.
    state().Myapp = appArg();
}

TEST_F(PanelTest, SeriesNodesShowTheirStateAndClearThePreview)
{
    addTemplate("70推拉窗", "双扇", QVariant());
    screenForm *panel = open();
    QTreeWidget *tree = control<QTreeWidget>(panel, "TreeView1");
    QTreeWidgetItem *series = node(tree, {"70推拉窗"});
    EXPECT_EQ(series->data(0, cutledger::rolePicture).toInt(), cutledger::picSeries);
    EXPECT_EQ(node(tree, {"70推拉窗", "双扇"})->data(0, cutledger::rolePicture).toInt(), cutledger::picTemplate);
    tree->expandItem(series);
    emit tree->itemClicked(node(tree, {"70推拉窗", "双扇"}), 0);
    EXPECT_TRUE(button(panel, "ComOk")->isEnabled());
    // Collapsing the series clears the template preview and disables 确 定. Expanding it switches
    // the picture role to the open icon.
    tree->collapseItem(series);
    EXPECT_EQ(series->data(0, cutledger::rolePicture).toInt(), cutledger::picSeries);
    EXPECT_FALSE(button(panel, "ComOk")->isEnabled());
    tree->expandItem(series);
    EXPECT_EQ(series->data(0, cutledger::rolePicture).toInt(), cutledger::picSeriesOpen);
}

} // namespace

// The template browser opened or rolled up over the docked screen-menu panel
// moves right of it, so it never covers the panel's buttons.
TEST_F(PanelTest, TheTemplateBrowserKeepsOffThePanel)
{
    addTemplate("70推拉窗", "双扇", "两扇");
    screenForm *panel = open();
    ASSERT_NE(panel, nullptr);
    // The panel is undocked, moved and shown, so it has a known rectangle on the screen for the
    // overlap checks.
    panel->setParent(nullptr);
    panel->move(0, 120);
    panel->resize(220, 500);
    panel->show();
    QCoreApplication::processEvents();
    // The covered rectangle is in global coordinates, as the browser's frame geometry is.
    const QRect covered(panel->mapToGlobal(QPoint(0, 0)), panel->size());

    call("xldRead", {appArg(), pt});
    cutledger::OutForm *browser = cutledger::templateBrowser();
    ASSERT_NE(browser, nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(browser->frameGeometry().intersects(covered));
    // Beside the panel, not above it: its title bar stays on the screen.
    EXPECT_GE(browser->frameGeometry().top(), covered.top());

    // The browser is moved over the panel before it is rolled up. The roll-up must still move it
    // clear of the panel.
    browser->move(10, 10); // dragged over the panel by the user, then rolled up
    browser->Command4_Click();
    EXPECT_TRUE(browser->rolledUp());
    EXPECT_FALSE(browser->frameGeometry().intersects(covered));
    browser->restore();
    // Restoring puts the browser back where it was rolled up from, even though that spot overlaps
    // the panel.
    EXPECT_EQ(browser->pos(), QPoint(10, 10)); // back where it was rolled up from
    browser->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
