// The raw data editor and the record dialogs through the scripted UI on a
// small job: add, modify, step and delete raw rows, the column filter, the
// price entry from a row without a price, the price dialogs of the
// price-table window, and the export of a grid to a workbook.
#include "common/ini.h"
#include "host/testing/shell_run.h"
#include "platform/ui/scripted_ui.h"
#include "stockvault/tests/fixture.h"
#include "stockvault/ui/data_form.h"
#include "stockvault/ui/dis_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_sub.h"
#include "stockvault/ui/lc_form.h"
#include "stockvault/ui/own_hand_over.h"
#include "stockvault/ui/record_dialogs.h"
#include "stockvault/core/xdt_file.h"
#include "common/gbk.h"

#include <QAction>
#include <QTabWidget>
#include <QBrush>
#include <QTableView>

namespace stockvault::test {

namespace {

class RawEditor : public ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        freshProgramState();
        writeBytes(QStringLiteral("cllb.txt"), fx::toGbk(QStringLiteral("普通铝材\r\n\r\n断桥铝材\r\n")));
        for (const char *sql : {
                 "INSERT INTO MjTemp VALUES (1,'平开窗','C1',1.5,1.8),(2,'推拉窗','T''1',2.0,2.4)",
                 // two identical pieces, one piece without a price record
                 "INSERT INTO LcTemp VALUES (1,'PK5001',900),(1,'PK5001',900),(1,'XX-9',1200),(2,'TL01',1500)",
                 "INSERT INTO PjTemp VALUES (1,'执手',NULL,NULL,2),(1,'合页','100','不锈钢',4),(2,'滑轮',NULL,NULL,4)",
                 "INSERT INTO BlTemp VALUES (1,'5mm白玻',1.2),(2,'5mm白玻',2.0)",
                 "INSERT INTO lcName VALUES (4,'50平开窗','外框','PK5001',0.862,0,'普通铝材',NULL)",
             })
            conn.execute(QString::fromUtf8(sql));
        form = std::make_unique<MainForm>(folder, QString());
        form->toolbarClick(1);
        data = qobject_cast<DataForm *>(loadedForm(QStringLiteral("dataForm")));
        ASSERT_TRUE(data);
        s.ui.clearTranscript();
    }
    void TearDown() override
    {
        form.reset();
        shared().MyConn.reset();
        ProgramFolder::TearDown();
    }
    void showTab(int t) { data->findChild<QTabWidget *>(QStringLiteral("Tab1"))->setCurrentIndex(t); }
    void selectRow(int t, int row) { setCurrentCell(data->grid(t), row - 1, 0); }
    static int rowsOf(QTableView *g) { return g->model()->rowCount(); }
    static QString cell(QTableView *g, int row, int column) { return g->model()->index(row, column).data().toString(); }
    QStringList messages() const
    {
        QStringList out;
        for (const QString &l : s.ui.transcript())
            if (l.startsWith(QStringLiteral("msgbox ")))
                out << l.mid(QStringLiteral("msgbox 系统提示 | ").size());
        return out;
    }

    fx::ScopedScriptedUi s;
    std::unique_ptr<MainForm> form;
    DataForm *data = nullptr;
};

TEST_F(RawEditor, TabsToolbarAndTheEmptyFilter)
{
    const QStringList tabs{QStringLiteral("主材数据"), QStringLiteral("附件数据"), QStringLiteral("玻璃数据"),
                           QStringLiteral("门窗面积数据")};
    auto *tab = data->findChild<QTabWidget *>(QStringLiteral("Tab1"));
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(tab->tabText(t), tabs[t]);
    EXPECT_EQ(rowsOf(data->grid(0)), 4);
    EXPECT_EQ(data->grid(0)->model()->columnCount(), 8); // the key of each row is kept, not shown
    // Row 1 has a weight: no price entry; a row without one offers it; the window tab never.
    EXPECT_FALSE(data->button(9)->isEnabled());
    selectRow(0, 3);
    EXPECT_TRUE(data->button(9)->isEnabled());
    selectRow(0, 1);
    EXPECT_FALSE(data->button(9)->isEnabled());
    showTab(3);
    EXPECT_FALSE(data->button(9)->isEnabled());
    showTab(1);
    EXPECT_TRUE(data->button(9)->isEnabled());
    EXPECT_EQ(data->OldRow, 1);
}

TEST_F(RawEditor, ColumnFilterBindsItsValuesAndCutsItsConditions)
{
    QTableView *g = data->grid(0);
    setCurrentCell(g, 0, 0);
    data->pick(QStringLiteral("平开窗"));
    EXPECT_EQ(form->panelText(3), QStringLiteral("当前筛选:门窗系列为“平开窗”"));
    EXPECT_EQ(rowsOf(g), 3);
    setCurrentCell(g, 0, 3);
    data->pick(QStringLiteral("1200"));
    EXPECT_EQ(form->panelText(3), QStringLiteral("当前筛选:门窗系列为“平开窗”，长度为“1200”"));
    EXPECT_EQ(rowsOf(g), 1);
    EXPECT_EQ(cell(g, 0, 2), QStringLiteral("XX-9"));
    data->pick(QStringLiteral("全部")); // on 长度: only the series condition stays
    EXPECT_EQ(rowsOf(g), 3);
    // A window number with an apostrophe is a value like any other.
    setCurrentCell(g, 0, 1);
    data->pick(QStringLiteral("T'1"));
    EXPECT_EQ(rowsOf(g), 0 + 1); // 平开窗 has no window T'1: one blank row
    EXPECT_EQ(form->panelText(2), QStringLiteral("当前记录数:0"));
    // The refresh drops the filter.
    data->toolbarClick(1);
    EXPECT_EQ(rowsOf(g), 4);
    EXPECT_EQ(form->panelText(3), QString());
}

TEST_F(RawEditor, ModifyStepAndDeleteActOnTheRowChosen)
{
    // Row 2 is the second of two identical pieces: modify it, not the first.
    selectRow(0, 2);
    s.ui.formSet(QStringLiteral("LcForm"), QStringLiteral("Text4"), QStringLiteral(" 950 "));
    s.ui.formClick(QStringLiteral("LcForm"), QStringLiteral("Command1"));
    // Then step down to the third row and change its code too.
    s.ui.formClick(QStringLiteral("LcForm"), QStringLiteral("Command4"));
    s.ui.formSet(QStringLiteral("LcForm"), QStringLiteral("Text3"), QStringLiteral("XX-10"));
    s.ui.formClick(QStringLiteral("LcForm"), QStringLiteral("Command1"));
    data->toolbarClick(4);
    EXPECT_EQ(rows(QStringLiteral("LcTemp")),
              (QStringList{QStringLiteral("1|PK5001|900"), QStringLiteral("1|PK5001|950"), QStringLiteral("1|XX-10|1200"),
                           QStringLiteral("2|TL01|1500")}));
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("数据修改成功! -> OK"), QStringLiteral("数据修改成功! -> OK")}));

    // Delete the first of the pieces: the one chosen goes, by its own key.
    s.ui.clearTranscript();
    selectRow(0, 1);
    s.ui.answer(QStringLiteral("Yes"));
    data->toolbarClick(5);
    EXPECT_EQ(rows(QStringLiteral("LcTemp")),
              (QStringList{QStringLiteral("1|PK5001|950"), QStringLiteral("1|XX-10|1200"), QStringLiteral("2|TL01|1500")}));
    EXPECT_EQ(messages().last(), QStringLiteral("记录删除成功! -> OK"));
    EXPECT_EQ(rowsOf(data->grid(0)), 3); // refreshed

    // No keeps everything; the clear asks with the tab's caption.
    s.ui.clearTranscript();
    s.ui.answer(QStringLiteral("No"));
    data->toolbarClick(6);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("是否确定清除主材数据中所有记录? -> No")});
    EXPECT_EQ(rows(QStringLiteral("LcTemp")).size(), 3);
}

TEST_F(RawEditor, AddRefusesWhatIsNotANumberAndTakesTheWindowOfTheRow)
{
    struct Case {
        int tab;
        int row;
        QList<QPair<const char *, const char *>> boxes;
        const char *message;
        const char *table;
        const char *added; // the new last row, or nullptr when nothing is added
    };
    const Case cases[] = {
        {0, 4, {{"Text3", "TL02"}, {"Text4", "12mm"}}, "当前错误:“主材长度”必须填写数字", "LcTemp", nullptr},
        {0, 4, {{"Text3", "TL02"}, {"Text4", " 1600 "}}, "数据添加成功!", "LcTemp", "2|TL02|1600"},
        {0, 4, {{"Text3", " "}, {"Text4", "1600"}}, "项目填写不完整!请填定完整后重试!", "LcTemp", nullptr},
        {1, 1, {{"Text3", "锁"}, {"Text4", ""}, {"Text5", ""}, {"Text6", "1"}}, "数据添加成功!", "PjTemp", "1|锁|<null>|<null>|1"},
        {1, 1, {{"Text3", "锁"}, {"Text6", "两个"}}, "当前错误:“数量”必须填写数字", "PjTemp", nullptr},
        {2, 2, {{"Text3", "6mm白玻"}, {"Text4", "abc"}}, "当前错误:“面积”必须填写数字", "BlTemp", nullptr},
        {3, 1, {{"Text2", "平开门"}, {"Text3", "M1"}, {"Text4", "2.1"}, {"Text5", "2.5"}}, "数据添加成功!", "MjTemp",
         "3|平开门|M1|2.1|2.5"},
        {3, 1, {{"Text2", "平开门"}, {"Text3", "M2"}, {"Text4", ""}, {"Text5", "2.5"}}, "项目填写不完整!请填定完整后重试!",
         "MjTemp", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        showTab(c.tab);
        selectRow(c.tab, c.row);
        const QStringList before = rows(QString::fromUtf8(c.table));
        for (const auto &[box, value] : c.boxes)
            s.ui.formSet(QStringLiteral("LcForm"), QString::fromUtf8(box), QString::fromUtf8(value));
        s.ui.formClick(QStringLiteral("LcForm"), QStringLiteral("Command1"));
        s.ui.clearTranscript();
        data->toolbarClick(3);
        EXPECT_EQ(messages().value(0), QString::fromUtf8(c.message) + QStringLiteral(" -> OK"));
        const QStringList after = rows(QString::fromUtf8(c.table));
        if (c.added) {
            EXPECT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(after.last(), QString::fromUtf8(c.added));
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

// A job file may hold window IDs that are not whole or not 32-bit: an item
// joins the window of its row under that very ID, and a window added gets
// the next whole number above them all.
TEST_F(RawEditor, WindowIdsStayAsTheFileHoldsThem)
{
    conn.execute(QStringLiteral("INSERT INTO MjTemp VALUES (1.5,'平开窗','C15',1,1.2),(3000000000,'推拉窗','T3',2,2.4)"));
    conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (1.5,'PK5001',600),(3000000000,'TL01',700)"));
    data->toolbarClick(1);
    showTab(0);
    const struct {
        int row;         // the grid row of the window's piece
        const char *code;
        const char *added;
    } cases[] = {{5, "PK9", "1.5|PK9|800"}, {6, "TL9", "3000000000|TL9|800"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        selectRow(0, c.row);
        s.ui.formSet(QStringLiteral("LcForm"), QStringLiteral("Text3"), QString::fromUtf8(c.code));
        s.ui.formSet(QStringLiteral("LcForm"), QStringLiteral("Text4"), QStringLiteral("800"));
        s.ui.formClick(QStringLiteral("LcForm"), QStringLiteral("Command1"));
        s.ui.clearTranscript();
        data->toolbarClick(3);
        EXPECT_EQ(messages(), QStringList{QStringLiteral("数据添加成功! -> OK")});
        EXPECT_EQ(rows(QStringLiteral("LcTemp")).last(), QString::fromUtf8(c.added));
    }
    // The grid shows each new piece under its own window.
    QTableView *g = data->grid(0);
    QStringList shown;
    for (int r = 0; r < rowsOf(g); ++r)
        if (cell(g, r, 2) == QLatin1String("PK9") || cell(g, r, 2) == QLatin1String("TL9"))
            shown << cell(g, r, 1) + QLatin1Char(' ') + cell(g, r, 2);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("C15 PK9"), QStringLiteral("T3 TL9")}));

    showTab(3);
    selectRow(3, 1);
    for (const auto &[box, value] : {std::pair{"Text2", "平开窗"}, {"Text3", "C16"}, {"Text4", "1"}, {"Text5", "1.2"}})
        s.ui.formSet(QStringLiteral("LcForm"), QString::fromUtf8(box), QString::fromUtf8(value));
    s.ui.formClick(QStringLiteral("LcForm"), QStringLiteral("Command1"));
    s.ui.clearTranscript();
    data->toolbarClick(3);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("数据添加成功! -> OK")});
    EXPECT_EQ(rows(QStringLiteral("MjTemp")).last(), QStringLiteral("3000000001|平开窗|C16|1|1.2"));
}

// Two sheets of one job each hold a window 平开窗 C1515 (IDs 3 and 4): an
// item added on the second one's row joins window 4, the row's own, on each
// item tab (the look-up by series and number found window 3).
TEST_F(RawEditor, AnItemAddedOnARowJoinsThatRowsWindowWhenTwoWindowsShareSeriesAndNumber)
{
    for (const char *sql : {
             "INSERT INTO MjTemp VALUES (3,'平开窗','C1515',1.5,1.8),(4,'平开窗','C1515',1.5,1.8)",
             "INSERT INTO LcTemp VALUES (3,'PK5001',1500),(4,'PK5001',1500)",
             "INSERT INTO PjTemp VALUES (3,'执手',NULL,NULL,1),(4,'执手',NULL,NULL,1)",
             "INSERT INTO BlTemp VALUES (3,'5mm白玻',2.1),(4,'5mm白玻',2.1)",
         })
        conn.execute(QString::fromUtf8(sql));
    data->toolbarClick(1);
    const struct {
        int tab, row; // window 4's item in the grid
        QList<QPair<const char *, const char *>> boxes;
        const char *table, *added;
    } cases[] = {
        {0, 6, {{"Text3", "PK9"}, {"Text4", "800"}}, "LcTemp", "4|PK9|800"},
        {1, 5, {{"Text3", "锁"}, {"Text6", "1"}}, "PjTemp", "4|锁|<null>|<null>|1"},
        {2, 4, {{"Text3", "6mm白玻"}, {"Text4", "1"}}, "BlTemp", "4|6mm白玻|1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        showTab(c.tab);
        selectRow(c.tab, c.row);
        ASSERT_EQ(cell(data->grid(c.tab), c.row - 1, 1), QStringLiteral("C1515"));
        for (const auto &[box, value] : c.boxes)
            s.ui.formSet(QStringLiteral("LcForm"), QString::fromUtf8(box), QString::fromUtf8(value));
        s.ui.formClick(QStringLiteral("LcForm"), QStringLiteral("Command1"));
        s.ui.clearTranscript();
        data->toolbarClick(3);
        EXPECT_EQ(messages(), QStringList{QStringLiteral("数据添加成功! -> OK")});
        EXPECT_EQ(rows(QString::fromUtf8(c.table)).last(), QString::fromUtf8(c.added));
    }
}

// A requirement brought from a cell of two lines may end in a CR the box
// does not show: the file refuses it, and 修改数据 with 修 改 takes it away
// as that refusal advises, so the job saves.
TEST_F(RawEditor, ModifyTakesALineEndTheBoxDoesNotShow)
{
    conn.execute(QStringLiteral("INSERT INTO PjTemp VALUES (1,'拉手','LS-1',?,2)"), {QStringLiteral("左开\r")});
    data->toolbarClick(1);
    const QString file = path(QStringLiteral("job.xdt"));
    EXPECT_THROW(saveXdtFile(conn, file), fx::VbError);
    showTab(1);
    selectRow(1, 4);
    ASSERT_EQ(cell(data->grid(1), 3, 2), QStringLiteral("拉手"));
    s.ui.formClick(QStringLiteral("LcForm"), QStringLiteral("Command1"));
    s.ui.clearTranscript();
    data->toolbarClick(4);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("数据修改成功! -> OK")});
    EXPECT_EQ(rows(QStringLiteral("PjTemp")).last(), QStringLiteral("1|拉手|LS-1|左开|2"));
    saveXdtFile(conn, file);
    EXPECT_TRUE(readBytes(QStringLiteral("job.xdt")).contains(fx::toGbk(QStringLiteral("3|1|拉手|LS-1|左开|2\r\n"))));
}

TEST_F(RawEditor, DeletingAWindowTakesItsItemsAndTheFirstWindowOfAnEmptyTableIsOne)
{
    showTab(3);
    selectRow(3, 1);
    s.ui.answer(QStringLiteral("Yes"));
    data->toolbarClick(5);
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList{QStringLiteral("2|推拉窗|T'1|2|2.4")});
    for (const char *t : {"LcTemp", "PjTemp", "BlTemp"})
        for (const QString &r : rows(QString::fromUtf8(t)))
            EXPECT_TRUE(r.startsWith(QStringLiteral("2|"))) << t << " " << qPrintable(r);
    // Clearing the windows keeps the items; a window added then is number 1.
    s.ui.answer(QStringLiteral("Yes"));
    data->toolbarClick(6);
    EXPECT_TRUE(rows(QStringLiteral("MjTemp")).isEmpty());
    EXPECT_FALSE(rows(QStringLiteral("LcTemp")).isEmpty());
    for (const auto &[box, value] : {std::pair{"Text2", "平开窗"}, {"Text3", "C9"}, {"Text4", "1"}, {"Text5", "1.2"}})
        s.ui.formSet(QStringLiteral("LcForm"), QString::fromUtf8(box), QString::fromUtf8(value));
    s.ui.formClick(QStringLiteral("LcForm"), QStringLiteral("Command1"));
    data->toolbarClick(3);
    EXPECT_EQ(rows(QStringLiteral("MjTemp")), QStringList{QStringLiteral("1|平开窗|C9|1|1.2")});
}

// A size cleared in 修改数据 is stored as an empty text (the Part stores
// Null, which ended every later quotation in "无效使用 Null" after the
// prices were asked); the other rows keep theirs, Nulls from the file too.
TEST_F(RawEditor, HardwareModifyClearsSizeToAnEmptyTextAndKeepsOtherRows)
{
    showTab(1);
    selectRow(1, 2);
    s.ui.formSet(QStringLiteral("LcForm"), QStringLiteral("Text4"), QStringLiteral("  "));
    s.ui.formSet(QStringLiteral("LcForm"), QStringLiteral("Text6"), QStringLiteral("６"));
    s.ui.formClick(QStringLiteral("LcForm"), QStringLiteral("Command1"));
    data->toolbarClick(4);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("数据修改成功! -> OK")});
    EXPECT_EQ(rows(QStringLiteral("PjTemp")),
              (QStringList{QStringLiteral("1|执手|<null>|<null>|2"), QStringLiteral("1|合页||不锈钢|6"),
                           QStringLiteral("2|滑轮|<null>|<null>|4")}));
    EXPECT_EQ(conn.scalar(QStringLiteral("SELECT COUNT(*) FROM PjTemp WHERE 规格 = ''")).toInt(), 1);
}

// Every figure box of the row editor reads its text whole: full-width digits
// and points as the figure they show, anything else refused with the box
// named; a length beyond a single-precision number (modify stores one) is
// the overflow error, where 1e39 was stored as 0 under "数据修改成功!".
TEST_F(RawEditor, FiguresAreReadWholeAndALengthBeyondRangeIsAnOverflow)
{
    const QString huge = QStringLiteral("1") + QString(39, QLatin1Char('0'));
    struct Case {
        int tab, row, mode;
        const char *box;
        QString text;
        QString message;
        const char *table;
        QString row0; // the table's first row afterwards ("" when unchanged)
    };
    const QString lengthOverflow = QStringLiteral("当前错误:溢出:“主材长度”的数值超出了可以保存的范围(单精度数,最大约为3.4E+38) -> OK");
    const Case cases[] = {
        {0, 1, 2, "Text4", QStringLiteral("９５０。５"), QStringLiteral("数据修改成功! -> OK"), "LcTemp", QStringLiteral("1|PK5001|950.5")},
        {0, 1, 2, "Text4", QStringLiteral("1e39"), QStringLiteral("当前错误:“主材长度”必须填写数字 -> OK"), "LcTemp", {}},
        {0, 1, 2, "Text4", huge, lengthOverflow, "LcTemp", {}},
        {0, 1, 2, "Text4", QStringLiteral("1,2"), QStringLiteral("当前错误:“主材长度”必须填写数字 -> OK"), "LcTemp", {}},
        {0, 1, 2, "Text4", QStringLiteral("1,200"), QStringLiteral("数据修改成功! -> OK"), "LcTemp", QStringLiteral("1|PK5001|1200")},
        {2, 1, 2, "Text4", QStringLiteral("&H10"), QStringLiteral("当前错误:“面积”必须填写数字 -> OK"), "BlTemp", {}},
        {2, 1, 2, "Text4", QStringLiteral("1．25"), QStringLiteral("数据修改成功! -> OK"), "BlTemp", QStringLiteral("1|5mm白玻|1.25")},
        {3, 1, 2, "Text4", QStringLiteral("1.5m"), QStringLiteral("当前错误:“框面积”必须填写数字 -> OK"), "MjTemp", {}},
        {3, 1, 2, "Text5", QStringLiteral("１"), QStringLiteral("数据修改成功! -> OK"), "MjTemp", QStringLiteral("1|平开窗|C1|1.5|1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        showTab(c.tab);
        selectRow(c.tab, c.row);
        const QStringList before = rows(QString::fromUtf8(c.table));
        s.ui.formSet(QStringLiteral("LcForm"), QString::fromUtf8(c.box), c.text);
        s.ui.formClick(QStringLiteral("LcForm"), QStringLiteral("Command1"));
        s.ui.clearTranscript();
        data->toolbarClick(c.mode == 1 ? 3 : 4);
        EXPECT_EQ(messages(), QStringList{c.message});
        const QStringList after = rows(QString::fromUtf8(c.table));
        if (c.row0.isEmpty())
            EXPECT_EQ(after, before);
        else
            EXPECT_EQ(after.value(0), c.row0);
    }
}

TEST_F(RawEditor, PriceEntryFromAProfileRowWithoutAWeight)
{
    selectRow(0, 3); // XX-9 has no price record
    ASSERT_TRUE(data->button(9)->isEnabled());
    s.ui.formSet(QStringLiteral("inData"), QStringLiteral("Combo2"), QStringLiteral("新料"));
    s.ui.formSet(QStringLiteral("inData"), QStringLiteral("Text3"), QStringLiteral("1.50"));
    s.ui.formSet(QStringLiteral("inData"), QStringLiteral("Combo3"), QStringLiteral("断桥铝材"));
    s.ui.formClick(QStringLiteral("inData"), QStringLiteral("Command3"));
    data->toolbarClick(9);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("记录添加成功! -> OK")});
    // The series and the code come from the row; the number follows the highest.
    EXPECT_EQ(rows(QStringLiteral("lcName")).last(), QStringLiteral("5|平开窗|新料|XX-9|1.5|1|断桥铝材|<null>"));
    QTableView *g = data->grid(0);
    EXPECT_EQ(cell(g, 2, 4), QStringLiteral("1.5"));
    selectRow(0, 3);
    EXPECT_FALSE(data->button(9)->isEnabled());
}

TEST_F(RawEditor, ExportWritesTheGridIntoTheFirstFreeWorkbook)
{
    QDir().mkpath(path(QStringLiteral("temp")));
    writeBytes(QStringLiteral("temp/工作簿1.xlsx"), "taken");
    data->toolbarClick(8);
    const QString book = path(QStringLiteral("temp/工作簿2.xlsx"));
    EXPECT_TRUE(s.ui.transcript().contains(QStringLiteral("open-document ") + book)) << qPrintable(s.ui.transcript().join('\n'));
    EXPECT_EQ(messages().last(), QStringLiteral("数据导出至Excel成功!\\n文件:") + book + QStringLiteral(" -> OK"));
    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(book);
    EXPECT_TRUE(cells.contains(QStringLiteral("Sheet1!A1\t'门窗系列'")));
    EXPECT_TRUE(cells.contains(QStringLiteral("Sheet1!H1\t'备注'")));
    EXPECT_TRUE(cells.contains(QStringLiteral("Sheet1!C4\t'XX-9'")));
    EXPECT_TRUE(cells.contains(QStringLiteral("Sheet1!D4\t1200"))) << qPrintable(cells.join('\n'));
    EXPECT_TRUE(cells.contains(QStringLiteral("Sheet1!B5\t\"T'1\"")));

    // A folder that cannot be written is reported, never shown as success.
    QDir(path(QStringLiteral("temp"))).removeRecursively();
    writeBytes(QStringLiteral("temp"), "a file where the folder should be");
    s.ui.clearTranscript();
    data->toolbarClick(8);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("数据导出至Excel失败:")));
}

} // namespace

} // namespace stockvault::test

namespace stockvault::test {
namespace {

// Each window at its first showing, saved as a picture for a person to look at.
// A grid of many rows keeps their keys and reads the rows in view: the rows
// far down show their own cells and keys, and the current row's colour
// follows the current row there.
TEST_F(RawEditor, AGridOfManyRowsShowsEveryRowItReads)
{
    {
        fx::db::Transaction tx(conn);
        for (int i = 0; i < 3000; ++i)
            conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (2,?,?)"), {QStringLiteral("L%1").arg(i), 1000 + i});
        tx.commit();
    }
    data->toolbarClick(1);
    QTableView *g = data->grid(0);
    ASSERT_EQ(rowsOf(g), 3004);
    EXPECT_EQ(form->panelText(2), QStringLiteral("当前记录数:3004"));
    // Grid row 2004 is the 2001st added piece; row 1 still the first piece.
    EXPECT_EQ(cell(g, 2004, 2), QStringLiteral("L2000"));
    EXPECT_EQ(cell(g, 2004, 3), QStringLiteral("3000"));
    EXPECT_EQ(cell(g, 2004, 1), QStringLiteral("T'1"));
    EXPECT_EQ(cell(g, 0, 2), QStringLiteral("PK5001"));
    EXPECT_EQ(flexKey(g, 2005), QVariant(qint64(2005)));
    EXPECT_EQ(cell(g, 3003, 2), QStringLiteral("L2999"));
    EXPECT_EQ(flexText(g, 0, 2), QStringLiteral("代号"));

    form->resize(1100, 640);
    form->show();
    selectRow(0, 2005);
    g->scrollTo(g->currentIndex());
    QApplication::processEvents();
    EXPECT_EQ(g->model()->index(2004, 3).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 255, 192));
    EXPECT_FALSE(g->model()->index(0, 3).data(Qt::BackgroundRole).isValid());
    const QString shots = QStringLiteral(FX_TEST_TMP "/stockvault_shots");
    QDir().mkpath(shots);
    EXPECT_TRUE(form->grab().save(shots + QStringLiteral("/dataForm-row2005.png")));
    // The filter reads the keys again: the pieces of one code.
    setCurrentCell(g, 0, 2);
    data->pick(QStringLiteral("L1234"));
    EXPECT_EQ(rowsOf(g), 1);
    EXPECT_EQ(cell(g, 0, 3), QStringLiteral("2234"));
}

TEST_F(RawEditor, WindowsAtTheirFirstShowing)
{
    const QString shots = QStringLiteral(FX_TEST_TMP "/stockvault_shots");
    QDir().mkpath(shots);
    form->resize(1100, 640);
    form->show();
    QApplication::processEvents();
    form->toolbarClick(1); // opened again over the shown window: it fills the inner area
    data = qobject_cast<DataForm *>(loadedForm(QStringLiteral("dataForm")));
    ASSERT_TRUE(data);
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(shots + QStringLiteral("/dataForm.png")));
    selectRow(0, 2);
    shared().MyEditMode = 2;
    for (int t : {0, 1, 3}) {
        showTab(t);
        selectRow(t, 1);
        LcForm editor(data);
        editor.setWindowTitle(QStringLiteral("修改数据"));
        editor.show();
        QApplication::processEvents();
        EXPECT_TRUE(editor.grab().save(shots + QStringLiteral("/LcForm-tab%1.png").arg(t)));
    }
    showTab(0);
    selectRow(0, 3);
    shared().MyFrom = 2;
    shared().MyMode = 1;
    shared().MyTableNo = 1;
    InData profile(data);
    profile.setWindowTitle(QStringLiteral("添加数据"));
    profile.setStepButtonsVisible(false);
    profile.show();
    QApplication::processEvents();
    EXPECT_TRUE(profile.grab().save(shots + QStringLiteral("/inData.png")));
    shared().MyTableNo = 2;
    showTab(1);
    InData1 hardware(data);
    hardware.setWindowTitle(QStringLiteral("添加数据"));
    hardware.show();
    QApplication::processEvents();
    EXPECT_TRUE(hardware.grab().save(shots + QStringLiteral("/inData1.png")));
    shared().MyTableNo = 3;
    showTab(2);
    InData2 glass(data);
    glass.setWindowTitle(QStringLiteral("添加数据"));
    glass.show();
    QApplication::processEvents();
    EXPECT_TRUE(glass.grab().save(shots + QStringLiteral("/inData2.png")));
}

// This program's own write moves the generation on (other programs' views
// of the content are out of date from then) but keeps its own grids
// readable: rows not read before the write show as they are now, not blank.
TEST_F(RawEditor, ThisProgramsOwnWriteKeepsItsGridReadable)
{
    conn.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                                "INSERT INTO LcTemp SELECT 1, 'PK' || i, i FROM n"));
    data->toolbarClick(1);
    QTableView *g = data->grid(0);
    ASSERT_EQ(rowsOf(g), 604);
    EXPECT_EQ(cell(g, 0, 2), QStringLiteral("PK5001"));
    ASSERT_EQ(onOwnHandOver(QStringLiteral("修改数据"), HandOverUse::Write,
                            [](fx::db::Connection &c) { c.execute(QStringLiteral("UPDATE LcTemp SET 长度 = 7 WHERE 代号 = 'PK600'")); }),
              HandOverRun::Done);
    EXPECT_TRUE(shared().handOverChanged);
    EXPECT_EQ(cell(g, 603, 2), QStringLiteral("PK600"));
    EXPECT_EQ(cell(g, 603, 3), QStringLiteral("7"));
}

} // namespace
} // namespace stockvault::test
