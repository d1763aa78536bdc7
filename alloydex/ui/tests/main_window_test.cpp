/*
 * Tests the handbook main window TfrmMetalManual, opened on a program folder from programFolder().
 * The tests cover its group bar, the grid contents for each selected item, editing and marking
 * rows, row insertion and deletion, find and F3, user profile types, and the save-on-close path,
 * including a save by another process between this window's load and its save. Fixture helpers
 * such as addCategory, addSubItem, clickItem and addUserType drive the window through its scripted
 * dialogs. fx::ScopedScriptedUi hands out queued answers and form values in the order the window
 * asks, and records each message box in a transcript. Grid row counts exceed table row counts by
 * one, so tests map grid row r to table row r − 1.
 */
#include "ui_fixture.h"

#include "host/testing/test_files.h"
#include "platform/help/help.h"
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QShortcut>
#include <QToolButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>

using namespace alloydex;
using namespace alloydex::test;

namespace {
// Captions of the steel group, the basic-data group and the formula-list item of the basic-data
// group, shared by several tests.
const QString kSteel = QStringLiteral("型钢");
const QString kBasic = QStringLiteral("基本资料");
const QString kFormulas = QStringLiteral("常用型材计算公式");

// A user category with one user table of the type "方钢" (variable a).
tshmatelData *userTable(TfrmMetalManual &w, fx::ScriptedUi &ui)
{
    addCategory(w, ui, QStringLiteral("铝材"));
    addSubItem(w, ui, QStringLiteral("铝材"), QStringLiteral("方管"), QStringLiteral("方钢"), QStringLiteral("2.7"));
    // Returns the table that addSubItem leaves current, that is, the new table.
    return w.CurrentTable;
}
} // namespace

TEST(HandbookWindow, StartsWithBothDataFilesAndTheGroupBar)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    // With both data files present, construction shows no message.
    EXPECT_TRUE(s.ui.transcript().isEmpty());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("五金手册"));
    GroupBar &bar = *w.RzGroupBar;
    ASSERT_GE(bar.groupCount(), 3);
    EXPECT_EQ(bar.groupCaption(0), kBasic);
    // The formula list is the last item of the basic-data group.
    EXPECT_EQ(bar.itemCaption(0, bar.itemCount(0) - 1), kFormulas);
    EXPECT_EQ(bar.groupCaption(1), kSteel);
    const int last = bar.groupCount() - 1;
    // The last group holds the category and sub-item commands rather than data.
    EXPECT_EQ(bar.groupCaption(last), QStringLiteral("自定义"));
    QStringList commands;
    for (int i = 0; i < bar.itemCount(last); ++i)
        commands << bar.itemCaption(last, i);
    EXPECT_EQ(commands, QStringList({QStringLiteral("增加分类"), QStringLiteral("增加子目"), QStringLiteral("删除分类"),
                                     QStringLiteral("删除子目")}));
    // The basic data and the commands open, the categories closed; each
    // group opens and closes on a click on its caption, the others staying.
    EXPECT_TRUE(bar.isOpen(0));
    EXPECT_TRUE(bar.isOpen(last));
    for (int g = 1; g < last; ++g)
        EXPECT_FALSE(bar.isOpen(g)) << bar.groupCaption(g).toStdString();
    // Opening group 1 leaves the others as they were, so several groups can be open at once.
    bar.groupCaptionBar(1)->click();
    EXPECT_TRUE(bar.isOpen(1));
    EXPECT_TRUE(bar.isOpen(0));
    EXPECT_TRUE(bar.isOpen(last));
    bar.groupCaptionBar(0)->click();
    EXPECT_FALSE(bar.isOpen(0));
    EXPECT_TRUE(bar.isOpen(1));
    // These two clicks restore the starting state: group 0 open, group 1 closed.
    bar.groupCaptionBar(0)->click();
    bar.groupCaptionBar(1)->click();
    // The first basic-data table is shown, editable, without the weight panel.
    ASSERT_EQ(w.Selected.kind, GroupData::BasicTable);
    EXPECT_EQ(w.Selected.ptr, w.Data.BasicData->Items(0));
    EXPECT_EQ(w.Grid->colCount(), w.Data.BasicData->Items(0)->Columns.VisibleCount());
    // One grid row more than the table has, matching the header row.
    EXPECT_EQ(w.Grid->rowCount(), w.Data.BasicData->Items(0)->RowCount() + 1);
    EXPECT_TRUE(w.Grid->cellEditing());
    EXPECT_TRUE(w.PnlBottom->isHidden());
    EXPECT_TRUE(w.actFind->isVisible());
    EXPECT_FALSE(w.actFindNext->isEnabled());
    EXPECT_FALSE(w.Modified);

    // The formula list: system types, then user types.
    ASSERT_TRUE(clickItem(w, kBasic, kFormulas));
    EXPECT_TRUE(w.IsFormulaList());
    EXPECT_EQ(w.Grid->colCount(), 4);
    EXPECT_EQ(w.Grid->rowCount(), w.Data.SystemTypes->Count() + 1);
    EXPECT_EQ(w.Grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("横截面计算公式"));
    EXPECT_EQ(w.CellText(0, 1), QStringLiteral("系统"));
    EXPECT_EQ(w.CellText(1, 1), U(w.Data.SystemTypes->Items(0)->Name));
    EXPECT_FALSE(w.actFind->isVisible());
    EXPECT_EQ(w.Grid->colWidth(0), 30);

    // A built-in table is read-only and shows the weight panel.
    ASSERT_TRUE(clickItem(w, kSteel, QStringLiteral("工字钢")));
    EXPECT_FALSE(w.Grid->cellEditing());
    EXPECT_FALSE(w.PnlBottom->isHidden());
    // A built-in table's TypeIndex indexes SystemTypes directly.
    EXPECT_EQ(w.CurrentType, w.Data.SystemTypes->Items(w.CurrentTable->TypeIndex));
}

// F1 opens the manual's handbook chapter beside the program.
TEST(HandbookWindow, F1OpensTheManual)
{
    fx::ScopedScriptedUi s;
    const QString program = programFolder();
    TfrmMetalManual w(program);
    // The help page lives beside the program folder. An empty file is created there so that the
    // page exists when F1 is pressed.
    const QString page = fx::help::pagePath(QFileInfo(program).absolutePath(), fx::help::kAlloydex);
    QDir().mkpath(QFileInfo(page).absolutePath());
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto *f1 = w.findChild<QShortcut *>(QStringLiteral("helpKey"));
    ASSERT_TRUE(f1);
    EXPECT_EQ(f1->key(), QKeySequence(QKeySequence::HelpContents));
    // Emitting activated directly stands for the key press; the scripted UI records the help
    // request as "help <page>".
    emit f1->activated();
    EXPECT_EQ(s.ui.transcript(), QStringList{"help " + page});
    // Independently, the installed manual page must exist under FX_INSTALL_DIR.
    EXPECT_TRUE(QFileInfo(fx::help::pagePath(FX_INSTALL_DIR, fx::help::kAlloydex)).isFile());
}

TEST(HandbookWindow, MissingUserFileIsReportedOnce)
{
    fx::ScopedScriptedUi s;
    // With false, the folder lacks the user file, as the single message and the empty UserTypes
    // below show.
    TfrmMetalManual w(programFolder(false));
    EXPECT_EQ(s.ui.transcript(), QStringList{info(QStringLiteral("无法打开文件!"))});
    EXPECT_EQ(w.Data.UserTypes->Count(), 0);
    EXPECT_GT(w.Data.SystemTypes->Count(), 0);
}

TEST(HandbookWindow, UserCategoryOfAnExistingCaptionJoinsItsGroup)
{
    const QString program = programFolder();
    {
        // A user file with a category named like a system one.
        HandbookData d;
        auto cat = std::make_unique<TshMatelDataList>();
        cat->Name = G(kSteel);
        auto t = std::make_unique<tshmatelData>();
        t->Name = G(QStringLiteral("自制型钢"));
        cat->AddTable(std::move(t));
        d.UserRoot->AddChild(std::move(cat));
        ASSERT_TRUE(d.SaveDataFile(DataFileName(program, UserFile), UserFile));
    }
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(program);
    int steelGroups = 0;
    for (int g = 0; g < w.RzGroupBar->groupCount(); ++g)
        steelGroups += w.RzGroupBar->groupCaption(g) == kSteel;
    // The user category merges into the system group of the same caption instead of adding a
    // second one.
    EXPECT_EQ(steelGroups, 1);
    EXPECT_GE(itemOf(*w.RzGroupBar, w.RzGroupBar->findGroup(kSteel), QStringLiteral("自制型钢")), 0);
}

TEST(HandbookWindow, EditingACellMarksItsRow)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    tshmatelData *t = userTable(w, s.ui);
    ASSERT_NE(t, nullptr);
    // Setup marked the window modified, so the flag is reset to see what the edit alone does.
    w.Modified = false;
    // Blanks into the empty row store nothing.
    w.DrawGridSetEditText(0, 1, QStringLiteral("  "));
    EXPECT_EQ(t->RowCount(), 0);
    EXPECT_FALSE(w.Modified);
    // An unmarked row is drawn white.
    EXPECT_EQ(RowColour(w.ShownColumns, 1), QColor(Qt::white));

    // Typing into the cell editor creates the first row and marks it.
    w.Grid->setFocus();
    w.Grid->setRow(1);
    ASSERT_TRUE(w.Grid->openCellEditor());
    QLineEdit *editor = w.Grid->cellEditor();
    ASSERT_NE(editor, nullptr);
    // The first typed text creates row 0: column 1 takes "12", and column 0 takes "1", the mark
    // that turns the row teal.
    typeText(editor, QStringLiteral("12"));
    ASSERT_EQ(t->RowCount(), 1);
    EXPECT_EQ(t->Columns.Items(1)->GetValue(0), QByteArray("12"));
    EXPECT_EQ(t->Columns.Items(0)->GetValue(0), QByteArray("1"));
    EXPECT_TRUE(w.Modified);
    EXPECT_EQ(RowColour(w.ShownColumns, 1), QColor(0, 128, 128));
    w.Grid->closeCellEditor();

    // A built-in table's rows keep an empty mark, so they are white.
    ASSERT_TRUE(clickItem(w, kSteel, QStringLiteral("圆钢")));
    EXPECT_EQ(RowColour(w.ShownColumns, 1), QColor(Qt::white));
    // No column list at all also yields white.
    EXPECT_EQ(RowColour(nullptr, 1), QColor(Qt::white));
}

TEST(HandbookWindow, InsertsAndDeletesRowsAfterAsking)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    ASSERT_TRUE(clickItem(w, kBasic, U(w.Data.BasicData->Items(1)->Name)));
    TshMaterialData *b = w.CurrentBasicTable;
    const int rows = b->RowCount();
    ASSERT_GT(rows, 2);
    // Grid row 2 is table row 1, whose value is kept to check that the insertion leaves it alone.
    w.Grid->setRow(2);
    const QByteArray second = b->Columns.VisibleColumn(0)->GetValue(1);
    // The new empty row becomes table row 2, and the grid cursor moves onto it at grid row 3.
    w.N2Click();   // an empty row after the cursor's row
    EXPECT_EQ(b->RowCount(), rows + 1);
    EXPECT_EQ(w.Grid->rowCount(), rows + 2);
    EXPECT_EQ(w.Grid->row(), 3);
    EXPECT_TRUE(b->Columns.VisibleColumn(0)->GetValue(2).isEmpty());
    EXPECT_EQ(b->Columns.VisibleColumn(0)->GetValue(1), second);
    EXPECT_TRUE(w.Modified);

    // "No" keeps the row, "Yes" deletes it; each N3Click asks once, hence two questions in all.
    s.ui.answer(QStringLiteral("No"));
    w.N3Click();
    EXPECT_EQ(b->RowCount(), rows + 1);
    s.ui.answer(QStringLiteral("Yes"));
    w.N3Click();
    EXPECT_EQ(b->RowCount(), rows);
    EXPECT_EQ(w.Grid->rowCount(), rows + 1);
    EXPECT_EQ(s.ui.transcript().filter(QStringLiteral("确定删除当前记录吗？")).size(), 2);

    // The only row of a user table: deleting it leaves one empty row.
    tshmatelData *t = userTable(w, s.ui);
    // A new user table starts empty; N1Click gives it one row.
    w.N1Click();
    EXPECT_EQ(t->RowCount(), 1);
    w.DrawGridSetEditText(0, 1, QStringLiteral("5"));
    w.PMenu_MetalDataPopup();
    EXPECT_TRUE(w.N6->isEnabled());
    s.ui.answer(QStringLiteral("Yes"));
    // Deleting the only row leaves one emptied row rather than none, so the grid keeps a header
    // row and one data row.
    w.N6Click();
    EXPECT_EQ(t->RowCount(), 1);
    EXPECT_TRUE(t->Columns.Items(1)->GetValue(0).isEmpty());
    EXPECT_EQ(w.Grid->rowCount(), 2);
    EXPECT_FALSE(s.ui.unanswered());
}

TEST(HandbookWindow, FindsAndFindsAgainWithF3)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    ASSERT_TRUE(clickItem(w, kSteel, QStringLiteral("等边角钢")));
    // Visible column 1 is the column captioned b(mm); expected collects every row whose value
    // contains "36".
    const TshColumn *b = w.ShownColumns->VisibleColumn(1);
    QList<int> expected;
    for (int r = 0; r < b->ValueCount(); ++r)
        if (b->GetValue(r).contains("36"))
            expected << r;
    ASSERT_GE(expected.size(), 2);

    // F3 does nothing before a find.
    pressKey(w.Grid, Qt::Key_F3);
    // Row 1 is where the grid stood before the key press.
    EXPECT_EQ(w.Grid->row(), 1);

    const QString f = QStringLiteral("frmSearch");
    s.ui.formSet(f, QStringLiteral("cbbText"), QStringLiteral("36"));
    s.ui.formSet(f, QStringLiteral("cbbColumn"), QStringLiteral("b(mm)"));
    // Whole-table search from the start, forward by default.
    s.ui.formSet(f, QStringLiteral("rdbEntire"), QStringLiteral("True"));
    s.ui.formClick(f, QStringLiteral("btnOk"));
    w.btnSearchClick();
    EXPECT_EQ(w.Grid->col(), 1);
    QList<int> visited{w.Grid->row() - 1};
    // The cap of 100 ends the loop if find-next never gets disabled. The final F3 that finds
    // nothing disables the action and is not recorded.
    while (w.actFindNext->isEnabled() && visited.size() < 100) {
        pressKey(w.Grid, Qt::Key_F3);
        if (w.actFindNext->isEnabled())
            visited << w.Grid->row() - 1;
    }
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(w.SearchPosition, -1);   // the failed search disabled the button

    // Backward from the current row, on the last row.
    w.Grid->setRow(w.Grid->rowCount() - 1);
    s.ui.formSet(f, QStringLiteral("cbbText"), QStringLiteral("36"));
    s.ui.formSet(f, QStringLiteral("rdbfromcurr"), QStringLiteral("True"));
    s.ui.formSet(f, QStringLiteral("rdbBackward"), QStringLiteral("True"));
    s.ui.formClick(f, QStringLiteral("btnOk"));
    w.btnSearchClick();
    EXPECT_EQ(w.Grid->row() - 1, expected.last());
    w.btnNextClick();
    EXPECT_EQ(w.Grid->row() - 1, expected[expected.size() - 2]);
    // The combo keeps "36" once, beside the entry present at the first find.
    EXPECT_EQ(w.Search->cbbText->count(), 2);   // "36" and the preset of the first find
    EXPECT_FALSE(s.ui.unanswered());
}

TEST(HandbookWindow, UserProfileTypesAreAddedAndDeletedSafely)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    // User types follow the S system types, so T1 is type S and T2 is type S + 1.
    const int S = w.Data.SystemTypes->Count();
    addUserType(w, QStringLiteral("T1"), QStringLiteral("a*a"), {{"a", "a(mm)"}});
    TshMatelType *t2 = addUserType(w, QStringLiteral("T2"), QStringLiteral("b*2"), {{"b", "b(mm)"}});
    addCategory(w, s.ui, QStringLiteral("铝材"));
    addSubItem(w, s.ui, QStringLiteral("铝材"), QStringLiteral("T2表"), QStringLiteral("T2"), QStringLiteral("2.7"));
    tshmatelData *table = w.CurrentTable;
    ASSERT_EQ(table->TypeIndex, S + 1);
    // The sub-item built on T2 counts one use of it.
    EXPECT_EQ(t2->UsageCount, 1);

    ASSERT_TRUE(clickItem(w, kBasic, kFormulas));
    // Header row, S system rows and the two user types.
    EXPECT_EQ(w.Grid->rowCount(), S + 3);
    w.Grid->setRow(1);
    w.PMenuMetaltypePopup();
    // Row 1 is a system type, which cannot be deleted.
    EXPECT_FALSE(w.Mitem_DeleteMetaltype->isEnabled());

    // T2 is in use.
    w.Grid->setRow(S + 2);
    s.ui.clearTranscript();
    s.ui.answer(QStringLiteral("Yes"));
    w.Mitem_DeleteMetaltypeClick();
    // The confirmation comes first, and the refusal follows after "Yes".
    EXPECT_EQ(s.ui.transcript(), QStringList({info(QStringLiteral("确定删除吗？"), QStringLiteral("Yes")),
                                              info(QStringLiteral("有自定义的数据是该种型材，无法删除！"))}));
    EXPECT_EQ(w.Data.UserTypes->Count(), 2);

    // T1 goes; the table of T2 still finds T2.
    w.Grid->setRow(S + 1);
    s.ui.answer(QStringLiteral("No"));
    w.Mitem_DeleteMetaltypeClick();
    EXPECT_EQ(w.Data.UserTypes->Count(), 2);
    s.ui.answer(QStringLiteral("Yes"));
    w.Mitem_DeleteMetaltypeClick();
    ASSERT_EQ(w.Data.UserTypes->Count(), 1);
    // Removing T1 shifts T2 down, and the table's TypeIndex follows from S + 1 to S, so TypeOf
    // still resolves it to T2.
    EXPECT_EQ(table->TypeIndex, S);
    EXPECT_EQ(w.Data.TypeOf(*table), t2);
    EXPECT_EQ(w.Grid->rowCount(), S + 2);

    // A type stays undeletable after its tables are gone: its count never drops.
    const QString f = QStringLiteral("frmDeleteMetalType");
    // Removes the T2 table through the delete dialog; afterwards T2 sits at grid row S + 1.
    s.ui.formSet(f, QStringLiteral("cbbFL"), QStringLiteral("铝材"));
    s.ui.formSet(f, QStringLiteral("CbbZM"), QStringLiteral("T2表"));
    s.ui.formClick(f, QStringLiteral("btnOk"));
    w.TrvMenuItem_DeletezimuClick();
    ASSERT_TRUE(clickItem(w, kBasic, kFormulas));
    w.Grid->setRow(S + 1);
    s.ui.clearTranscript();
    s.ui.answer(QStringLiteral("Yes"));
    w.Mitem_DeleteMetaltypeClick();
    EXPECT_TRUE(contains(s.ui.transcript(), info(QStringLiteral("有自定义的数据是该种型材，无法删除！"))));
    EXPECT_FALSE(s.ui.unanswered());
}

TEST(HandbookWindow, ClosingAsksToSaveAfterAChange)
{
    const QString program = programFolder();
    const QString userFile = DataFileName(program, UserFile);
    // An unreadable or missing file reads as empty, so a file that appears after saving still
    // counts as changed.
    auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes(userFile);
    {
        fx::ScopedScriptedUi s;
        TfrmMetalManual w(program);
        EXPECT_TRUE(w.FormCloseQuery());   // no change: no question
        EXPECT_TRUE(s.ui.transcript().isEmpty());
        addCategory(w, s.ui, QStringLiteral("铝材"));
        const QString question = QStringLiteral("数据已经修改过，是否要保存？");
        s.ui.answer(QStringLiteral("Cancel"));
        // Cancel at the save question refuses the close.
        EXPECT_FALSE(w.close());
        EXPECT_TRUE(contains(s.ui.transcript(), info(question, QStringLiteral("Cancel"))));
        s.ui.answer(QStringLiteral("No"));
        // "No" allows closing without writing the user file.
        EXPECT_TRUE(w.FormCloseQuery());
        EXPECT_EQ(bytes(userFile), before);
        s.ui.answer(QStringLiteral("Yes"));
        // "Yes" writes the user file and allows closing.
        EXPECT_TRUE(w.FormCloseQuery());
        EXPECT_NE(bytes(userFile), before);
        EXPECT_FALSE(s.ui.unanswered());
    }
    fx::ScopedScriptedUi s;
    // A new window loads the saved category without any message.
    TfrmMetalManual again(program);
    EXPECT_TRUE(s.ui.transcript().isEmpty());
    EXPECT_GE(again.RzGroupBar->findGroup(QStringLiteral("铝材")), 0);
}

// Two handbooks, each a process of its own, on one program folder: both
// open; A renames 公顷 in the unit table and closes with 是; then B, which
// renamed 亩, closes with 是. B is asked before its save would undo A's
// change, naming the file and the table A changed; 取消 keeps B open with its
// change, and 是 at the next close replaces A's save knowingly. A, saving
// first, is asked only the handbook's own question.
TEST(HandbookWindow, TwoHandbookProcessesSavingInTurnAskBeforeAChangeIsLost)
{
    const QString program = programFolder();
    const QString dir = QFileInfo(program).absolutePath();
    // Marker files order the two processes: B edits, then touches b-ready. A waits for it, edits,
    // saves and closes, then touches a-done. Only then does B try to close.
    const QString ready = dir + QStringLiteral("/b-ready"), done = dir + QStringLiteral("/a-done");
    auto start = [&](const QString &name, const QString &script, QProcess &p) {
        QFile f(dir + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
        f.close();
        // The driver runs the window on the program folder and executes the script's commands one
        // per line, printing what happens to its standard output.
        p.start(QStringLiteral(FX_ALLOYDEX_DRIVER), {program, f.fileName()});
        ASSERT_TRUE(p.waitForStarted(fx::shelltest::kTestWaitMs));
    };
    QProcess a, b;
    start(QStringLiteral("b.txt"),
          QStringLiteral("item 基本资料 常用单位转换\ncell 1 3 BBB亩\ntouch \"%1\"\nwaitfile \"%2\"\n"
                         "answer Yes\nanswer Cancel\nclose\nanswer Yes\nanswer Yes\nclose\n")
              .arg(ready, done),
          b);
    start(QStringLiteral("a.txt"),
          QStringLiteral("waitfile \"%1\"\nitem 基本资料 常用单位转换\ncell 1 2 AAA公顷\nanswer Yes\nclose\ntouch \"%2\"\n")
              .arg(ready, done),
          a);
    for (QProcess *p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(fx::shelltest::kTestWaitMs));
        // Standard error is shown on failure to explain a nonzero exit.
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    const QStringList aLines = QString::fromUtf8(a.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList bLines = QString::fromUtf8(b.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString saveQuestion = info(QStringLiteral("数据已经修改过，是否要保存？"), QStringLiteral("Yes"));
    // A, saving first, meets only the save question.
    EXPECT_EQ(aLines, QStringList({QStringLiteral("waitfile ") + ready, saveQuestion, QStringLiteral("closed")}));

    // The conflict question names the system data file by its absolute path.
    const QString file = QFileInfo(DataFileName(program, SystemFile)).absoluteFilePath();
    const QStringList asked = bLines.filter(QStringLiteral("已被另一个程序"));
    ASSERT_EQ(asked.size(), 2) << bLines.join('\n').toStdString();
    for (const QString &q : asked) {
        EXPECT_TRUE(q.startsWith(QStringLiteral("msgbox 信息提示 | 文件“%1”在本窗口打开之后已被另一个程序改动并保存(").arg(file)))
            << q.toStdString();
        EXPECT_TRUE(q.contains(QStringLiteral("另一个程序改动的有:“基本资料”中的“常用单位转换”。"))) << q.toStdString();
    }
    // The first close is cancelled at the conflict question; the second accepts it.
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("-> Cancel")));
    EXPECT_TRUE(asked[1].endsWith(QStringLiteral("-> Yes")));
    // The cancelled close keeps B open; the second close succeeds.
    EXPECT_EQ(bLines.filter(QRegularExpression(QStringLiteral("^(closed|kept open)$"))),
              QStringList({QStringLiteral("kept open"), QStringLiteral("closed")}));

    // What B saved knowingly: its 亩 change over A's save.
    HandbookData after;
    ASSERT_TRUE(after.LoadDataFile(DataFileName(program, SystemFile), SystemFile));
    const TshColumn *unit1 = after.BasicData->Items(0)->Columns.Items(2);
    // B's save replaced the whole file, so A's "AAA" prefix is gone from 公顷 while B's "BBB亩"
    // stands.
    EXPECT_EQ(U(unit1->GetValue(1)), QStringLiteral("公顷"));
    EXPECT_EQ(U(unit1->GetValue(2)), QStringLiteral("BBB亩"));
}

// The question before this window's save replaces another program's
// defaults to 否: Enter keeps the other's save (it defaulted to 是, and Enter
// lost the other's change). Here another handbook saved its notes in the
// user file after this window added a category.
TEST(HandbookWindow, EnterAtTheReplaceQuestionKeepsTheOthersSave)
{
    const QString program = programFolder();
    const QString userFile = DataFileName(program, UserFile);
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(program);
    addCategory(w, s.ui, QStringLiteral("铝材"));
    // Loading, adding a note and saving with a separate HandbookData stands in for another program
    // saving the user file after this window loaded it.
    HandbookData other;
    ASSERT_TRUE(other.LoadDataFile(userFile, UserFile));
    other.Notes << QByteArrayLiteral("B's note");
    ASSERT_TRUE(other.SaveDataFile(userFile, UserFile));
    s.ui.clearTranscript();
    // Answers are used in order: "Yes" for the save question, "Enter" for the replace question.
    s.ui.answer(QStringLiteral("Yes"));   // save the changes
    s.ui.answer(QStringLiteral("Enter")); // replace the other's save?
    EXPECT_TRUE(w.FormCloseQuery());
    const QStringList asked = s.ui.transcript().filter(QStringLiteral("已被另一个程序"));
    ASSERT_EQ(asked.size(), 1) << s.ui.transcript().join('\n').toStdString();
    // Enter takes the question's default, No, so this window does not overwrite the other save.
    EXPECT_TRUE(asked[0].endsWith(QStringLiteral("-> No"))) << asked[0].toStdString();
    HandbookData after;
    ASSERT_TRUE(after.LoadDataFile(userFile, UserFile));
    // The other program's note survives.
    EXPECT_EQ(after.Notes, QList<QByteArray>{QByteArrayLiteral("B's note")});
}

TEST(HandbookWindow, FailedSaveKeepsTheWindowOpenWithTheChanges)
{
    const QString program = programFolder(false);
    // A directory at the user file's path makes the save fail.
    QDir().mkpath(DataFileName(program, UserFile));   // a folder where the user file belongs
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(program);
    addCategory(w, s.ui, QStringLiteral("铝材"));
    s.ui.clearTranscript();
    s.ui.answer(QStringLiteral("Yes"));
    // "Yes" tries to save; the failure shows a message and refuses the close, keeping the changes
    // and the new category.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(contains(s.ui.transcript(), info(QStringLiteral("无法保存文件!"))));
    EXPECT_TRUE(w.Modified);
    EXPECT_GE(w.RzGroupBar->findGroup(QStringLiteral("铝材")), 0);
    // Declining to save then lets the window close.
    s.ui.answer(QStringLiteral("No"));
    EXPECT_TRUE(w.close());
}

TEST(HandbookWindow, ScreenshotOfASteelTableWithItsWeight)
{
    fx::ScopedScriptedUi s;
    TfrmMetalManual w(programFolder());
    w.show();
    ASSERT_TRUE(clickItem(w, kSteel, QStringLiteral("等边角钢")));
    w.Grid->setRow(3);
    // Values go into the first four weight inputs. ComputeWeight is called with the first of them,
    // and it fills Edits[5].
    const char *values[] = {"50", "5", "5.5", "3"};
    for (int i = 0; i < 4; ++i)
        w.Edits[i]->setText(QString::fromLatin1(values[i]));
    w.ComputeWeight(w.Edits[0]);
    EXPECT_EQ(w.Edits[5]->text(), QStringLiteral("3.7499"));
    // Pending layout and paint events run first, so the grab and the geometry checks see the final
    // layout.
    QApplication::processEvents();
    EXPECT_TRUE(w.grab().save(QStringLiteral(FX_TEST_TMP "/alloydex_main_window.png")));
    // The formula's three lines stand whole inside the panel, the panel inside the window.
    EXPECT_LE(w.lblMemo->geometry().bottom(), w.PnlBottom->height() - 2);
    EXPECT_LE(w.PnlBottom->mapTo(&w, QPoint(0, w.PnlBottom->height())).y(), w.height());
}
