// The price-table browser: opening per table, the column filter, the row
// highlight, deleting and emptying.
#include "platform/ui/scripted_ui.h"
#include "stockvault/tests/fixture.h"
#include "stockvault/ui/dis_form.h"
#include "stockvault/ui/main_form.h"
#include "stockvault/ui/public_sub.h"
#include "common/ini.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTableWidget>

namespace stockvault::test {

namespace {

class PriceBrowser : public ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        freshProgramState();
        const char *rows[][5] = {{"3", "推拉窗", "边框", "A-1", "1.2"},
                                 {"1", "推拉窗", "扇料", "A-2", "1.5"},
                                 {"2", "平开窗", "框'料", "B-1", "1.2"},
                                 {"4", "推拉窗", "中梃", "A-3", "1.2"}};
        for (const auto &r : rows)
            conn.execute(QStringLiteral("INSERT INTO lcName VALUES (?,?,?,?,?,0,'铝材',NULL)"),
                         {QString::fromUtf8(r[0]).toInt(), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]),
                          QString::fromUtf8(r[3]), QString::fromUtf8(r[4]).toDouble()});
        form = std::make_unique<MainForm>(folder, QString());
        form->toolbarClick(6);
        dis = static_cast<DisForm *>(loadedForm(QStringLiteral("DisForm")));
        ASSERT_TRUE(dis);
        flex = dis->findChild<QTableWidget *>(QStringLiteral("Flex"));
        s.ui.clearTranscript();
    }
    void TearDown() override
    {
        form.reset();
        shared().MyConn.reset();
        ProgramFolder::TearDown();
    }
    int column(const QString &field)
    {
        for (int c = 0; c < flex->columnCount(); ++c)
            if (flex->horizontalHeaderItem(c)->text() == field)
                return c;
        return -1;
    }
    // Double-click on the first data row of the column, then pick the entry.
    QStringList pickIn(const QString &field, const QString &entry)
    {
        flex->setCurrentCell(0, column(field));
        dis->dblClick();
        auto *combo = dis->findChild<QComboBox *>(QStringLiteral("Combo1"));
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        dis->pick(entry);
        return items;
    }
    QStringList column0()
    {
        QStringList out;
        for (int r = 0; r < flex->rowCount(); ++r)
            out << (flex->item(r, 0) ? flex->item(r, 0)->text() : QString());
        return out;
    }

    fx::ScopedScriptedUi s;
    std::unique_ptr<MainForm> form;
    DisForm *dis = nullptr;
    QTableWidget *flex = nullptr;
};

} // namespace

TEST_F(PriceBrowser, OpensTheTableInItsOrderAndReopensOnAnother)
{
    EXPECT_EQ(dis->windowTitle(), QStringLiteral("主材线重属性编辑"));
    EXPECT_EQ(column0(), (QStringList{"2", "4", "1", "3"})); // 系列, 名称
    EXPECT_EQ(form->panelText(2), QStringLiteral("当前记录数:4"));
    form->toolbarClick(7);
    EXPECT_EQ(shared().MyTable, QStringLiteral("pjName"));
    auto *other = loadedForm(QStringLiteral("DisForm"));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->windowTitle(), QStringLiteral("配件价格编辑"));
    auto *grid = other->findChild<QTableWidget *>(QStringLiteral("Flex"));
    EXPECT_EQ(grid->rowCount(), 1); // empty table: one blank row under the field names
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("规格"));
    EXPECT_EQ(form->panelText(2), QStringLiteral("当前记录数:0"));
}

TEST_F(PriceBrowser, ColumnFilterBuildsAndCutsItsConditions)
{
    EXPECT_EQ(pickIn(QStringLiteral("系列"), QStringLiteral("推拉窗")),
              (QStringList{"全部", "平开窗", "推拉窗"}));
    EXPECT_EQ(dis->FilterText(), QStringLiteral(" WHERE 系列='推拉窗'"));
    EXPECT_EQ(form->panelText(3), QStringLiteral("当前筛选:系列为“推拉窗”")); // in words, not as SQL
    EXPECT_EQ(flex->rowCount(), 3);
    // The list offers only what the filter leaves.
    EXPECT_EQ(pickIn(QStringLiteral("线重"), QStringLiteral("1.2")), (QStringList{"全部", "1.2", "1.5"}));
    EXPECT_EQ(dis->FilterText(), QStringLiteral(" WHERE 系列='推拉窗' AND 线重=1.2"));
    EXPECT_EQ(form->panelText(3), QStringLiteral("当前筛选:系列为“推拉窗”，线重为“1.2”"));
    EXPECT_EQ(flex->rowCount(), 2);
    pickIn(QStringLiteral("名称"), QStringLiteral("边框"));
    EXPECT_EQ(flex->rowCount(), 1);
    // A new value in 线重 replaces its condition and drops the one behind it.
    pickIn(QStringLiteral("线重"), QStringLiteral("1.5"));
    EXPECT_EQ(dis->FilterText(), QStringLiteral(" WHERE 系列='推拉窗' AND 线重=1.5"));
    EXPECT_EQ(column0(), QStringList{"1"});
    // "全部" cuts the text back to its first 16 characters: the blank before
    // the dropped " AND " stays, and stays inside a condition added later.
    pickIn(QStringLiteral("线重"), QStringLiteral("全部"));
    EXPECT_EQ(dis->FilterText(), QStringLiteral(" WHERE 系列='推拉窗' "));
    EXPECT_EQ(dis->FilterText().size(), 16);
    EXPECT_EQ(flex->rowCount(), 3);
    // The window with the cut filter in its status bar, for a person to look at.
    QDir().mkpath(QStringLiteral(FX_TEST_TMP "/stockvault_shots"));
    form->resize(1000, 560);
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QStringLiteral(FX_TEST_TMP "/stockvault_shots/DisForm-filter.png")));
    pickIn(QStringLiteral("名称"), QStringLiteral("边框"));
    EXPECT_EQ(dis->FilterText(), QStringLiteral(" WHERE 系列='推拉窗'  AND 名称='边框'"));
    pickIn(QStringLiteral("名称"), QStringLiteral("全部"));
    EXPECT_EQ(dis->FilterText(), QStringLiteral(" WHERE 系列='推拉窗'  "));
    pickIn(QStringLiteral("系列"), QStringLiteral("全部"));
    EXPECT_TRUE(dis->FilterText().isEmpty());
    EXPECT_TRUE(form->panelText(3).isEmpty());
    EXPECT_EQ(flex->rowCount(), 4);

    // Reloading all rows drops the filter and its words; the next pick starts afresh.
    pickIn(QStringLiteral("系列"), QStringLiteral("推拉窗"));
    dis->toolbarClick(1);
    EXPECT_EQ(flex->rowCount(), 4);
    EXPECT_TRUE(dis->FilterText().isEmpty());
    EXPECT_TRUE(form->panelText(3).isEmpty());
    pickIn(QStringLiteral("名称"), QStringLiteral("边框"));
    EXPECT_EQ(dis->FilterText(), QStringLiteral(" WHERE 名称='边框'"));
    pickIn(QStringLiteral("名称"), QStringLiteral("全部"));

    // An apostrophe is doubled in the text shown and matched as it is.
    pickIn(QStringLiteral("名称"), QStringLiteral("框'料"));
    EXPECT_EQ(dis->FilterText(), QStringLiteral(" WHERE 名称='框''料'"));
    EXPECT_EQ(column0(), QStringList{"2"});
    // "全部" in a column without a condition clears the whole filter.
    pickIn(QStringLiteral("代号"), QStringLiteral("全部"));
    EXPECT_TRUE(dis->FilterText().isEmpty());
    EXPECT_TRUE(s.ui.transcript().isEmpty()) << qPrintable(s.ui.transcript().join('\n'));
}

// The yes/no field reads "True"/"False" in the grid and the filter list, and
// picking one finds its rows; number-like texts (a code 0063, a size 1.50)
// are matched as the texts they are.
TEST_F(PriceBrowser, YesNoFieldShowsTrueFalseAndNumberLikeTextsAreFound)
{
    conn.execute(QStringLiteral("INSERT INTO lcName VALUES (5,'平开窗','隔热框','0063',1.8,1,'断桥',NULL)"));
    dis->toolbarClick(1);
    const int insulated = column(QStringLiteral("隔热"));
    ASSERT_GE(insulated, 0);
    QStringList shown;
    for (int r = 0; r < flex->rowCount(); ++r)
        shown << flex->item(r, insulated)->text();
    EXPECT_EQ(shown, (QStringList{"False", "True", "False", "False", "False"}));

    EXPECT_EQ(pickIn(QStringLiteral("隔热"), QStringLiteral("True")), (QStringList{"全部", "False", "True"}));
    EXPECT_EQ(dis->FilterText(), QStringLiteral(" WHERE 隔热=True"));
    EXPECT_EQ(column0(), QStringList{"5"});
    pickIn(QStringLiteral("隔热"), QStringLiteral("False"));
    EXPECT_EQ(flex->rowCount(), 4);
    pickIn(QStringLiteral("隔热"), QStringLiteral("全部"));

    pickIn(QStringLiteral("代号"), QStringLiteral("0063"));
    EXPECT_EQ(dis->FilterText(), QStringLiteral(" WHERE 代号=0063")); // shown bare, as before
    EXPECT_EQ(column0(), QStringList{"5"});
    pickIn(QStringLiteral("代号"), QStringLiteral("全部"));
    // Number columns still find their numbers, the record number too.
    pickIn(QStringLiteral("线重"), QStringLiteral("1.8"));
    EXPECT_EQ(column0(), QStringList{"5"});
    pickIn(QStringLiteral("线重"), QStringLiteral("全部"));
    pickIn(QStringLiteral("编号"), QStringLiteral("4"));
    EXPECT_EQ(column0(), QStringList{"4"});

    conn.execute(QStringLiteral("INSERT INTO pjName VALUES (1,'五金','螺钉','1.50',NULL,'个',0.2,1,NULL)"));
    conn.execute(QStringLiteral("INSERT INTO pjName VALUES (2,'五金','螺钉','1.5',NULL,'个',0.3,1,NULL)"));
    form->toolbarClick(7);
    s.ui.clearTranscript();
    dis = static_cast<DisForm *>(loadedForm(QStringLiteral("DisForm")));
    flex = dis->findChild<QTableWidget *>(QStringLiteral("Flex"));
    pickIn(QStringLiteral("规格"), QStringLiteral("1.50"));
    EXPECT_EQ(column0(), QStringList{"1"});
    EXPECT_TRUE(s.ui.transcript().isEmpty()) << qPrintable(s.ui.transcript().join('\n'));
}

TEST_F(PriceBrowser, RowHighlightFollowsTheCurrentRow)
{
    flex->setCurrentCell(2, 1);
    EXPECT_EQ(dis->OldRow, 3);
    EXPECT_EQ(flex->item(2, 0)->background().color(), QColor(255, 255, 192));
    flex->setCurrentCell(1, 1);
    EXPECT_EQ(dis->OldRow, 2);
    EXPECT_NE(flex->item(2, 0)->background().color(), QColor(255, 255, 192));
    EXPECT_EQ(flex->item(1, 3)->background().color(), QColor(255, 255, 192));
}

TEST_F(PriceBrowser, DeleteAndEmpty)
{
    flex->setCurrentCell(1, 0); // 编号 4
    s.ui.answer(QStringLiteral("No"));
    dis->toolbarClick(5);
    EXPECT_EQ(rows(QStringLiteral("lcName")).size(), 4);
    s.ui.answer(QStringLiteral("Yes"));
    dis->toolbarClick(5);
    EXPECT_EQ(column0(), (QStringList{"2", "1", "3"}));
    EXPECT_EQ(s.ui.transcript().last(), QStringLiteral("msgbox 系统提示 | 数据删除成功! -> OK"));

    s.ui.clearTranscript();
    s.ui.answer(QStringLiteral("Yes"));
    dis->toolbarClick(6);
    EXPECT_EQ(s.ui.transcript(),
              QStringList{QStringLiteral("msgbox 系统提示 | 是否确定清除'主材线重表'中所有记录? -> Yes")});
    EXPECT_TRUE(rows(QStringLiteral("lcName")).isEmpty());
    EXPECT_EQ(flex->rowCount(), 3); // the grid shows the old rows until the next load
    dis->toolbarClick(1);
    EXPECT_EQ(flex->rowCount(), 1);
    // Deleting the blank row finds no record and says so.
    s.ui.clearTranscript();
    s.ui.answer(QStringLiteral("Yes"));
    dis->toolbarClick(5);
    ASSERT_EQ(s.ui.transcript().size(), 2);
    EXPECT_TRUE(s.ui.transcript()[1].startsWith(QStringLiteral("msgbox 系统提示 | 当前错误:")));

    dis->toolbarClick(10);
    EXPECT_FALSE(IsFormLoaded(QStringLiteral("DisForm")));
}

TEST_F(PriceBrowser, FeeTableDeletesByNameWithAnApostrophe)
{
    conn.execute(QStringLiteral("INSERT INTO FyTable VALUES ('运输''费',5,0)"));
    conn.execute(QStringLiteral("INSERT INTO FyTable VALUES ('安装费',10,0)"));
    form->toolbarClick(9);
    auto *fee = static_cast<DisForm *>(loadedForm(QStringLiteral("DisForm")));
    ASSERT_TRUE(fee);
    auto *grid = fee->findChild<QTableWidget *>(QStringLiteral("Flex"));
    grid->setCurrentCell(1, 0);
    ASSERT_EQ(grid->item(1, 0)->text(), QStringLiteral("运输'费"));
    s.ui.answer(QStringLiteral("Yes"));
    fee->toolbarClick(5);
    EXPECT_EQ(rows(QStringLiteral("FyTable")), QStringList{QStringLiteral("安装费|10|0")});
}

} // namespace stockvault::test
