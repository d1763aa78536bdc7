/*
 * Tests the catalogue dialogs of the handbook window: adding and deleting categories and sub-item
 * tables, the formula type editor, the search dialog and the grid's column widths. Each test first
 * scripts a dialog's field values and button clicks, then runs the window command that opens that
 * dialog. The dialog takes the scripted steps in order, and the test compares the transcript of
 * shown dialogs and info messages with the expected sequence. Checks on the group bar, the data
 * trees, the grid and the Modified flag follow.
 */
#include "ui_fixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QLineEdit>
#include <QTreeWidget>

using namespace alloydex;
using namespace alloydex::test;

namespace {
// A built-in category in the loaded data, used both as a name that already exists and as the
// parent of new tables.
const QString kSteel = QStringLiteral("型钢");
}

TEST(CatalogDialogs, AddCategoryChecksItsName)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    const QString f = QStringLiteral("frmAddmetaltype");
    // Three names are each refused by their own OK click. The whitespace-only name gets the
    // empty-name message, so the name is trimmed before that check. The existing name and the same
    // name padded with spaces both get the duplicate message.
    for (const QString &name : {QStringLiteral(" \t"), kSteel, QStringLiteral(" 型钢 ")}) {
        s.ui.formSet(f, QStringLiteral("edtType"), name);
        s.ui.formClick(f, QStringLiteral("btnOk"));
    }
    // The fourth attempt is accepted and closes the dialog, which ends the transcript.
    s.ui.formSet(f, QStringLiteral("edtType"), QStringLiteral("Alu"));
    s.ui.formClick(f, QStringLiteral("btnOk"));
    // The group count is read before the command so the new group's position can be checked
    // against it.
    const int groups = w.RzGroupBar->groupCount();
    w.sdhhf1Click();
    EXPECT_EQ(s.ui.transcript(),
              QStringList({QStringLiteral("dialog frmAddmetaltype shown"), info(QStringLiteral("分类名称为空!请输入分类名称")),
                           info(QStringLiteral("分类名称已经存在，请另输入一个分类名称")),
                           info(QStringLiteral("分类名称已经存在，请另输入一个分类名称")),
                           QStringLiteral("dialog frmAddmetaltype closed")}));
    ASSERT_EQ(w.RzGroupBar->groupCount(), groups + 1);
    // The new category is inserted before the last group, not appended: index groups-1 holds it
    // and the last group moves to index groups.
    EXPECT_EQ(w.RzGroupBar->groupCaption(groups - 1), QStringLiteral("Alu"));   // before "自定义"
    EXPECT_EQ(w.RzGroupBar->groupCaption(groups), QStringLiteral("自定义"));
    // Only user categories go under UserRoot, so one addition gives one child.
    EXPECT_EQ(w.Data.UserRoot->ChildCount(), 1);
    EXPECT_TRUE(w.Modified);

    // Letters A to Z compare without regard to case.
    s.ui.clearTranscript();
    // "ALU" differs from "Alu" only in case, so it is refused and UserRoot keeps one child.
    addCategory(w, s.ui, QStringLiteral("ALU"));
    EXPECT_TRUE(contains(s.ui.transcript(), info(QStringLiteral("分类名称已经存在，请另输入一个分类名称"))));
    EXPECT_EQ(w.Data.UserRoot->ChildCount(), 1);
}

TEST(CatalogDialogs, AddSubItemChecksInOrderAndBuildsTheTable)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    const QString f = QStringLiteral("frmzimu");
    auto set = [&](const char *control, const QString &v) { s.ui.formSet(f, QString::fromLatin1(control), v); };
    auto ok = [&] { s.ui.formClick(f, QStringLiteral("btnOk")); };
    // Each OK is refused at the first failing field, in the order name, category, formula type,
    // density, and lastly duplicate name. The expected list below traces one message per click.
    ok();
    set("edtName", QStringLiteral("T1"));
    ok();
    set("cbbParent", kSteel);
    ok();
    set("cbbType", QStringLiteral("方钢"));
    ok();
    // "0.0" and "abc" are both refused with the zero-density message, as is the empty density
    // before them.
    for (const QString &d : {QStringLiteral("0.0"), QStringLiteral("abc")}) {
        set("edtDensity", d);
        ok();
    }
    set("edtDensity", QStringLiteral("7.85"));
    set("edtName", QStringLiteral("圆钢"));   // a table of that name in the category
    // The duplicate-name check runs only after the density passes, so this click gives the
    // duplicate message and the next one, with T1, is accepted.
    ok();
    set("edtName", QStringLiteral("T1"));
    ok();
    // Read before the command so the increase in the chosen formula type's usage count can be
    // checked; TypeIndex 0 below shows that type is the first system type.
    const int s0 = w.Data.SystemTypes->Items(0)->UsageCount;
    w.sds1Click();
    const QStringList expected = {
        QStringLiteral("dialog frmzimu shown"),
        info(QStringLiteral("子目名称不能为空!")),
        info(QStringLiteral("子目类型不能为空!")),
        info(QStringLiteral("子目应用截面计算公式不能为空!")),
        info(QStringLiteral("子目密度不能为0!")),   // empty
        info(QStringLiteral("子目密度不能为0!")),
        info(QStringLiteral("子目密度不能为0!")),
        info(QStringLiteral("子目名称已经存在，请另输入一个子目名称")),
        QStringLiteral("dialog frmzimu closed"),
    };
    EXPECT_EQ(s.ui.transcript(), expected);

    const int g = w.RzGroupBar->findGroup(kSteel);
    const int item = itemOf(*w.RzGroupBar, g, QStringLiteral("T1"));
    ASSERT_GE(item, 0);
    tshmatelData *t = w.RzGroupBar->itemData(g, item).as<tshmatelData>();
    EXPECT_EQ(t, w.CurrentTable);
    EXPECT_EQ(t->BuiltIn, 0);
    EXPECT_EQ(t->TypeIndex, 0);
    EXPECT_DOUBLE_EQ(t->Density, 7.85);
    // For this type the new table gets three columns: a hidden ModifyFlag column first, then the
    // type's variable a, then the weight column captioned G(kg/m).
    ASSERT_EQ(t->ColumnCount(), 3);
    EXPECT_EQ(t->Columns.Items(0)->Name, QByteArray("ModifyFlag"));
    EXPECT_EQ(t->Columns.Items(0)->Visible, 0);
    EXPECT_EQ(t->Columns.Items(1)->Name, QByteArray("a"));
    EXPECT_EQ(t->Columns.Items(1)->Alignment, 1);
    EXPECT_EQ(t->Columns.Items(2)->Caption, QByteArray("G(kg/m)"));
    EXPECT_EQ(w.Data.SystemTypes->Items(0)->UsageCount, s0 + 1);
    // A new table shows one empty data row under the header row, so the grid has two rows.
    EXPECT_EQ(w.Grid->rowCount(), 2);   // one empty row shows
    // The new table becomes the selected one, so the weight panel shows and its group is open.
    EXPECT_FALSE(w.PnlBottom->isHidden());
    EXPECT_TRUE(w.RzGroupBar->isOpen(g));
    EXPECT_TRUE(w.Modified);

    // The same name in another category is allowed.
    s.ui.clearTranscript();
    // Arguments are category, table name, formula type and density; T1 already exists under
    // kSteel, but the other category accepts it.
    addSubItem(w, s.ui, QStringLiteral("钢板"), QStringLiteral("T1"), QStringLiteral("方钢"), QStringLiteral("2.7"));
    EXPECT_GE(itemOf(*w.RzGroupBar, w.RzGroupBar->findGroup(QStringLiteral("钢板")), QStringLiteral("T1")), 0);
}

// The delete dialog is the question: its OK deletes at once, its cancel
// deletes nothing, and no second question follows.
TEST(CatalogDialogs, DeleteSubItemListsUserTablesAndDeletesOnOk)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    // A separate instance of the delete dialog, filled from the same group bar, is used only to
    // check which tables its sub-item list offers.
    TfrmDeleteMetalType probe;
    probe.FillCategories(w.RzGroupBar);
    probe.SetMode(1);
    probe.cbbFL->setCurrentIndex(probe.cbbFL->findText(kSteel));
    EXPECT_EQ(probe.CbbZM->count(), 0);   // built-in tables cannot be chosen

    addSubItem(w, s.ui, kSteel, QStringLiteral("T1"), QStringLiteral("方钢"), QStringLiteral("7.85"));
    addSubItem(w, s.ui, kSteel, QStringLiteral("T2"), QStringLiteral("方钢"), QStringLiteral("7.85"));
    // Moving the selection away and back fills the list again for the category that now holds T1
    // and T2.
    probe.cbbFL->setCurrentIndex(-1);
    probe.cbbFL->setCurrentIndex(probe.cbbFL->findText(kSteel));
    EXPECT_EQ(probe.CbbZM->count(), 2);

    const QString f = QStringLiteral("frmDeleteMetalType");
    const int g = w.RzGroupBar->findGroup(kSteel);
    const int items = w.RzGroupBar->itemCount(g);
    s.ui.clearTranscript();
    s.ui.formSet(f, QStringLiteral("cbbFL"), kSteel);
    s.ui.formSet(f, QStringLiteral("CbbZM"), QStringLiteral("T2"));
    // Cancel after choosing T2 deletes nothing and asks nothing further.
    s.ui.formClick(f, QStringLiteral("btnCancel"));
    w.TrvMenuItem_DeletezimuClick();
    EXPECT_EQ(w.RzGroupBar->itemCount(g), items);

    s.ui.clearTranscript();
    // OK with no category gives the choose-category message, and OK with only the category gives
    // the choose-sub-item message. The third OK, with T2 chosen, deletes it.
    s.ui.formClick(f, QStringLiteral("btnOk"));
    s.ui.formSet(f, QStringLiteral("cbbFL"), kSteel);
    s.ui.formClick(f, QStringLiteral("btnOk"));
    s.ui.formSet(f, QStringLiteral("CbbZM"), QStringLiteral("T2"));
    s.ui.formClick(f, QStringLiteral("btnOk"));
    // (A queued answer would be taken by the dialog's OK boxes first.)
    s.ui.answer(QStringLiteral("OK"));
    s.ui.answer(QStringLiteral("OK"));
    w.TrvMenuItem_DeletezimuClick();
    EXPECT_EQ(s.ui.transcript(),
              QStringList({QStringLiteral("dialog frmDeleteMetalType shown"),
                           info(QStringLiteral("请选择要删除的分类结点!")), info(QStringLiteral("请选择要删除的子目")),
                           QStringLiteral("dialog frmDeleteMetalType closed")}));
    // T2 was the selected table: deleting it selects the group's first item.
    EXPECT_EQ(w.RzGroupBar->itemCount(g), items - 1);
    EXPECT_EQ(itemOf(*w.RzGroupBar, g, QStringLiteral("T2")), -1);
    // Both the selection and CurrentTable point at the group's item 0 after the selected table is
    // removed.
    EXPECT_EQ(w.Selected.ptr, w.RzGroupBar->itemData(g, 0).ptr);
    EXPECT_EQ(w.CurrentTable, w.RzGroupBar->itemData(g, 0).ptr);
    EXPECT_TRUE(w.Modified);
    EXPECT_FALSE(s.ui.unanswered());
    EXPECT_EQ(s.ui.pendingAnswers(), 0);
}

TEST(CatalogDialogs, DeleteCategoryOnlyWhenEmpty)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    addCategory(w, s.ui, QStringLiteral("铝材"));
    addSubItem(w, s.ui, QStringLiteral("铝材"), QStringLiteral("T1"), QStringLiteral("方钢"), QStringLiteral("2.7"));
    const QString f = QStringLiteral("frmDeleteMetalType");
    s.ui.clearTranscript();
    s.ui.formSet(f, QStringLiteral("cbbFL"), QStringLiteral("铝材"));
    s.ui.formClick(f, QStringLiteral("btnOk"));
    // A category that still holds a table is refused with the delete-its-sub-items-first message,
    // and its group stays.
    w.TrvMenuItem_DeleteTypeClick();
    EXPECT_TRUE(contains(s.ui.transcript(), info(QStringLiteral("请先删除它的子目!"))));
    EXPECT_GE(w.RzGroupBar->findGroup(QStringLiteral("铝材")), 0);

    s.ui.formSet(f, QStringLiteral("cbbFL"), QStringLiteral("铝材"));
    s.ui.formSet(f, QStringLiteral("CbbZM"), QStringLiteral("T1"));
    s.ui.formClick(f, QStringLiteral("btnOk"));
    // T1 is deleted first through the sub-item command; the category deletion that follows runs
    // without any message.
    w.TrvMenuItem_DeletezimuClick();
    s.ui.clearTranscript();
    s.ui.formSet(f, QStringLiteral("cbbFL"), QStringLiteral("铝材"));
    s.ui.formClick(f, QStringLiteral("btnOk"));
    w.TrvMenuItem_DeleteTypeClick();
    EXPECT_EQ(s.ui.transcript(),
              QStringList({QStringLiteral("dialog frmDeleteMetalType shown"), QStringLiteral("dialog frmDeleteMetalType closed")}));
    EXPECT_EQ(w.RzGroupBar->findGroup(QStringLiteral("铝材")), -1);
    // Removing the only user category leaves UserRoot without children.
    EXPECT_EQ(w.Data.UserRoot->ChildCount(), 0);
    EXPECT_FALSE(s.ui.unanswered());
}

TEST(CatalogDialogs, DeleteDialogModes)
{
    app();
    TfrmDeleteMetalType d;
    // Mode 1 asks for a category and a sub-item. Mode 2 asks only for the category, hides the
    // sub-item box and makes the dialog shorter.
    d.SetMode(1);
    EXPECT_EQ(d.GroupBoxFL->title(), QStringLiteral("选择分类"));
    EXPECT_EQ(d.GroupBoxZM->title(), QStringLiteral("选择删除子目"));
    EXPECT_FALSE(d.GroupBoxZM->isHidden());
    d.SetMode(2);
    EXPECT_EQ(d.GroupBoxFL->title(), QStringLiteral("选择删除分类"));
    EXPECT_TRUE(d.GroupBoxZM->isHidden());
    EXPECT_LT(d.height(), 194);
}

TEST(CatalogDialogs, TypeEditorShowsTheSymbolsAndChecksItsFields)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    // Selecting the formula list fills the grid with the types; the row count is kept to find the
    // new type's row.
    ASSERT_TRUE(clickItem(w, QStringLiteral("基本资料"), QStringLiteral("常用型材计算公式")));
    const int rows = w.Grid->rowCount();
    const QString f = QStringLiteral("frmMetalTypeEditor");
    // OK with no name, then OK with a name but no area formula. SpeedButton1 then opens the
    // formula editor, whose Memo_Expr text becomes the formula.
    s.ui.formClick(f, QStringLiteral("btnOk"));
    s.ui.formSet(f, QStringLiteral("edtName"), QStringLiteral("扁管"));
    s.ui.formClick(f, QStringLiteral("btnOk"));
    s.ui.formClick(f, QStringLiteral("SpeedButton1"));
    s.ui.formSet(QStringLiteral("fmExpr"), QStringLiteral("Memo_Expr"), QStringLiteral("2*3"));
    s.ui.formClick(QStringLiteral("fmExpr"), QStringLiteral("btnOk"));
    s.ui.formClick(f, QStringLiteral("btnOk"));
    w.mItem_AddMetaltypeClick();
    EXPECT_EQ(s.ui.transcript(),
              QStringList({QStringLiteral("dialog frmMetalTypeEditor shown"), info(QStringLiteral("名称不能为空")),
                           info(QStringLiteral("断面积公式不能为空")), QStringLiteral("dialog fmExpr shown"),
                           QStringLiteral("dialog fmExpr closed"), QStringLiteral("dialog frmMetalTypeEditor closed")}));
    ASSERT_EQ(w.Data.UserTypes->Count(), 1);
    TshMatelType *t = w.Data.UserTypes->Items(0);
    EXPECT_EQ(t->Name, G(QStringLiteral("扁管")));
    EXPECT_EQ(t->System, 0);
    // The stored formula text ends with CR LF.
    EXPECT_EQ(t->FormulaText(), QByteArray("2*3\r\n"));
    EXPECT_EQ(w.Grid->rowCount(), rows + 1);
    // The new user type is the grid's last row, with 自定义 in column 0 and its name in column 1.
    EXPECT_EQ(w.CellText(0, rows), QStringLiteral("自定义"));
    EXPECT_EQ(w.CellText(1, rows), QStringLiteral("扁管"));
    EXPECT_TRUE(w.Modified);

    // A description shows one line per symbol, symbol and meaning apart.
    TfrmMetalTypeEditor ed;
    ed.LoadType(t);
    // "symbol:meaning" pairs separated by ';' become one tree row each; ParamsSpecLines joins each
    // pair with a tab. The description is also written into the loaded type, as t->Description
    // shows.
    ed.SetDescription(QStringLiteral("a:边宽;r:圆角半径"));
    ASSERT_EQ(ed.ParamsSpec->topLevelItemCount(), 2);
    EXPECT_EQ(ed.ParamsSpec->topLevelItem(1)->text(0), QStringLiteral("r"));
    EXPECT_EQ(ed.ParamsSpec->topLevelItem(1)->text(1), QStringLiteral("圆角半径"));
    EXPECT_EQ(ed.ParamsSpecLines(), QStringList({QStringLiteral("a\t边宽"), QStringLiteral("r\t圆角半径")}));
    EXPECT_EQ(t->Description, G(QStringLiteral("a:边宽;r:圆角半径")));
}

TEST(CatalogDialogs, TypeEditorChangesFromTheFormulaEditorStayOnCancel)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    TshMatelType *t = addUserType(w, QStringLiteral("扁钢"), QStringLiteral("a*d"), {{"a", "a(mm)"}, {"d", "d(mm)"}});
    t->Description = G(QStringLiteral("a:边宽;d:厚度"));
    ASSERT_TRUE(clickItem(w, QStringLiteral("基本资料"), QStringLiteral("常用型材计算公式")));
    // Row 0 is the header and the system types follow it, so this row is the first user type;
    // selecting a user type enables the modify item.
    w.Grid->setRow(w.Data.SystemTypes->Count() + 1);
    w.PMenuMetaltypePopup();
    EXPECT_TRUE(w.Mitem_ModifyMetalType->isEnabled());
    s.ui.formClick(QStringLiteral("frmMetalTypeEditor"), QStringLiteral("SpeedButton1"));
    s.ui.formSet(QStringLiteral("fmExpr"), QStringLiteral("Memo_Expr"), QStringLiteral("a*d*2"));
    s.ui.formClick(QStringLiteral("fmExpr"), QStringLiteral("btnOk"));
    // Cancelling the type editor after the formula editor's OK keeps the new formula on the type
    // but leaves the description as it was.
    s.ui.formClick(QStringLiteral("frmMetalTypeEditor"), QStringLiteral("btnCancel"));
    w.Mitem_ModifyMetalTypeClick();
    EXPECT_EQ(t->FormulaText(), QByteArray("a*d*2\r\n"));
    EXPECT_EQ(t->Description, G(QStringLiteral("a:边宽;d:厚度")));
    EXPECT_TRUE(w.Modified);   // so closing offers to save the change
}

TEST(CatalogDialogs, SearchDialogNeedsATextAndKeepsItsHistory)
{
    fx::ScopedScriptedUi s;
    app();
    TfrmSearch d;
    // An empty search text gives an info message and leaves the dialog not accepted.
    d.Button1Click();
    EXPECT_EQ(s.ui.transcript(), QStringList{info(QStringLiteral("查找不能为空！"))});
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.SetSearchText(QStringLiteral("abc"));
    d.SetSearchText(QStringLiteral("36"));
    // "ABC" matches the earlier "abc" without regard to case, so the history keeps two entries and
    // the current text stays "abc".
    d.SetSearchText(QStringLiteral("ABC"));
    EXPECT_EQ(d.cbbText->count(), 2);
    EXPECT_EQ(d.cbbText->currentText(), QStringLiteral("abc"));
    d.Button1Click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The defaults are to search from the current position, forwards.
    EXPECT_TRUE(d.rdbfromcurr->isChecked());
    EXPECT_TRUE(d.rdbForward->isChecked());
}

TEST(CatalogDialogs, ColumnWidths)
{
    app();
    // The arguments are layout name, column index, grid width and column count. For layout 类 in a
    // 466-wide, 4-column grid, column 0 is 30 and column 2 is 108; layout 型号 gives 109 for the
    // same column 0.
    EXPECT_EQ(ColumnWidthFor(QStringLiteral("类"), 0, 466, 4), 30);
    EXPECT_EQ(ColumnWidthFor(QStringLiteral("类"), 2, 466, 4), 108);
    EXPECT_EQ(ColumnWidthFor(QStringLiteral("型号"), 0, 466, 4), 109);
    EXPECT_EQ(ColumnWidthFor(QString(), 1, 466, 2), 150);
    EXPECT_EQ(ColumnWidthFor(QStringLiteral("类"), 1, 1000, 4), 170);
    DrawGrid g;
    g.resize(466, 200);
    g.setColCount(4);
    g.setRowCount(3);
    // For a 466-wide grid with 4 columns this gives the same widths as the direct calls, with
    // column 3 at 108.
    SetColumnWidths(QStringLiteral("类"), g);
    EXPECT_EQ(g.colWidth(0), 30);
    EXPECT_EQ(g.colWidth(3), 108);
}
