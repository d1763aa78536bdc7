// A new empty page from the standard-format workbook, with its header filled
// in through the page-information dialog.
#include "cutledger/forms/xl_form.h"
#include "cutledger/modules/page_insert.h"
#include "cutledger/modules/shared_state.h"
#include "common/ini.h"
#include "common/vb.h"
#include "fenwright/workbook_tools/page_grid.h"
#include "platform/db/db.h"
#include "test_support.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>

namespace {

using fx::excel::Worksheet;

class EmptyPage : public cltest::CutledgerTest {
protected:
    void SetUp() override
    {
        CutledgerTest::SetUp();
        cutledger::unloadPageInformation();
        QDir(pt).mkpath("标准格式");
        QDir(pt).mkpath("mdb");
        ASSERT_TRUE(QFile::copy(FX_INSTALL_DIR "/标准格式/下料图框格式.xls", pt + "/标准格式/下料图框格式.xls"));
        // An empty library: the pick lists hold only what a test puts there.
        fx::db::Connection::open(pt + "/mdb", "xltDb.mdb", fx::db::OpenMode::CreateIfMissing)
            .createMissingTables(fx::db::templateTables());
        fx::WriteIni(ini(), "Option", "Text1", pt + "/mdb");
        book = excel.workbooks()->add();
        sheet = book->sheet(1);
    }
    void TearDown() override { cutledger::unloadPageInformation(); }

    void fill(const QList<QPair<QString, QString>> &fields, bool confirm = true)
    {
        for (const auto &f : fields)
            s.ui.formSet("xlForm", f.first, f.second);
        if (confirm)
            s.ui.formClick("xlForm", "Command1");
    }
    QString text(int row, int column) { return sheet->cells(row, column).text(); }

    fx::excel::Workbook *book = nullptr;
    Worksheet *sheet = nullptr;
};

TEST_F(EmptyPage, ThePageGoesAfterTheActiveWindowsListWithItsHeader)
{
    // C1's list is two pages; the active cell in its first page.
    for (int top : {1, 35}) {
        sheet->cells(top, 1).setValue(QStringLiteral("门窗立面"));
        sheet->cells(top + 1, 7).setValue(QStringLiteral("C1"));
    }
    sheet->cells(10, 3).select();
    sheet->cells(90, 1).setValue(QStringLiteral("below"));
    s.ui.answer("Yes");
    fill({{"Combo1", "新城花园"}, {"Combo2", "50平开窗"}, {"Combo3", "白色"}, {"Text1", "C7"}, {"Text3", "T-01"}});
    call("newEmptyXld", {appArg(), pt});

    EXPECT_EQ(transcript(), QStringList({"msgbox 运行提示 | 即将在第69行插空下料表,是否继续? -> Yes",
                                         "dialog xlForm shown", "dialog xlForm closed",
                                         "msgbox 系统提示 | 下料图表引用成功! -> OK"}));
    EXPECT_EQ(text(36, 7), "C1");
    EXPECT_EQ(text(69, 1), "门窗立面");
    EXPECT_EQ(text(69, 6), "50平开窗");
    EXPECT_EQ(text(70, 7), "C7");
    EXPECT_EQ(sheet->cells(70, 9).value(), QVariant(1.0));
    EXPECT_EQ(text(70, 10), "白色");
    EXPECT_EQ(text(100, 3), "新城花园");
    EXPECT_EQ(text(100, 7), "C7");
    EXPECT_EQ(text(101, 7), "T-01");
    EXPECT_EQ(text(90 + 34, 1), "below"); // inserted: the rows below moved down
    EXPECT_EQ(excel.workbooks()->count(), 1); // the format workbook is closed again
    EXPECT_EQ(excel.activeSheet(), sheet);
    EXPECT_TRUE(excel.screenUpdating());

    // With the active cell below the pages the next one goes on the next
    // page row, where the page walks find it.
    s.ui.clearTranscript();
    sheet->cells(150, 5).select();
    s.ui.answer("Yes");
    fill({{"Text1", "C8"}});
    call("newEmptyXld", {appArg(), pt});
    EXPECT_EQ(transcript().first(), "msgbox 运行提示 | 即将在第103行插空下料表,是否继续? -> Yes");
    EXPECT_EQ(text(104, 7), "C8");
    EXPECT_EQ(text(90 + 68, 1), "below");
}

TEST_F(EmptyPage, WhereANewPageGoesIn)
{
    // Pages: C1 (two pages), C2, C1 again; then nothing.
    const QStringList numbers = {"C1", "C1", "C2", "C1"};
    for (int i = 0; i < numbers.size(); ++i) {
        sheet->cells(1 + 34 * i, 1).setValue(QStringLiteral("门窗立面"));
        sheet->cells(2 + 34 * i, 7).setValue(numbers[i]);
    }
    const struct { int active, at; } cases[] = {
        {1, 1},      // the first row of a list: before it
        {20, 69},    // the first page of C1's list: after the whole list
        {35, 69},    // the first row of the list's second page: after the list
        {69, 69},    // the first row of C2's list
        {80, 103},   // inside C2's page
        {103, 103},  // the first row of C1's second list
        {110, 137},  // inside the last page
        {137, 137},  // the row after the pages
        {500, 137},  // far below the pages: on the next page row
    };
    for (const auto &c : cases)
        EXPECT_EQ(cutledger::pageInsertionRow(*sheet, c.active), c.at) << c.active;
    Worksheet *empty = book->addSheet();
    EXPECT_EQ(cutledger::pageInsertionRow(*empty, 40), 1);
}

TEST_F(EmptyPage, NoLeavesTheSheetAndOpensNothing)
{
    s.ui.answer("No");
    call("newEmptyXld", {appArg(), pt});
    EXPECT_EQ(transcript(), QStringList{"msgbox 运行提示 | 即将在第1行插空下料表,是否继续? -> No"});
    EXPECT_EQ(text(1, 1), "");
    EXPECT_EQ(excel.workbooks()->count(), 1);
}

// The question names a page whose frame is off below the new page: Enter
// answers No and nothing changes. Without a fault named Enter goes on, as
// before. A list whose next page lost its marker is not parted: no page goes
// in between its pages.
TEST_F(EmptyPage, AQuestionThatNamesAFaultAnswersNoOnEnter)
{
    auto pages = [&](const QStringList &numbers) {
        sheet->range(QStringLiteral("1:300")).deleteCells();
        for (int i = 0; i < numbers.size(); ++i) {
            const int top = 1 + 34 * i;
            sheet->cells(top, 1).setValue(QStringLiteral("门窗立面"));
            for (const fenwright::pages::FrameLabel &l : fenwright::pages::kFrameLabels)
                sheet->cells(top + l.pageRow - 1, l.column).setValue(QString::fromUtf16(l.text));
            sheet->cells(top + 1, 7).setValue(numbers[i]);
        }
    };
    pages({"C1", "C2"});
    sheet->rows(40).insert();
    sheet->cells(1, 3).select();
    s.ui.answer("Enter");
    call("newEmptyXld", {appArg(), pt});
    ASSERT_EQ(transcript().size(), 1);
    EXPECT_TRUE(transcript().first().endsWith("即将在第1行插空下料表,是否继续? -> No")) << transcript().first().toStdString();
    EXPECT_TRUE(transcript().first().contains("第35行起的下料单中,")) << transcript().first().toStdString();
    EXPECT_EQ(text(1, 1), "门窗立面");
    EXPECT_EQ(text(2, 7), "C1");
    EXPECT_EQ(excel.workbooks()->count(), 1);

    // M1's second page without its marker: below M1's first page nothing goes in.
    pages({"M1", "M1", "C2"});
    sheet->cells(35, 1).clearContents();
    for (int active : {20, 35, 40})
        EXPECT_EQ(cutledger::pageInsertionRow(*sheet, active), 0) << active;
    s.ui.clearTranscript();
    sheet->cells(20, 3).select();
    call("newEmptyXld", {appArg(), pt});
    ASSERT_EQ(transcript().size(), 1);
    EXPECT_TRUE(transcript().first().contains("当前单元格在第20行,它所在的下料单或其上的分页已不完整")) << transcript().first().toStdString();
    EXPECT_EQ(text(35, 1), "");
    EXPECT_EQ(text(36, 7), "M1");
}

// Pages made from the standard format hold no caption over their area cells:
// eleven to fifteen columns deleted at A leave only their profile headings in
// row 2, yet the sheet's pages are there, unread. No new page goes in at row
// 1 over them; the refusal names the headings that moved.
TEST_F(EmptyPage, NoPageGoesInOverStandardPagesThatLostColumnsAtA)
{
    for (int deleted : {11, 12, 15}) {
        SCOPED_TRACE(deleted);
        sheet->range(QStringLiteral("1:300")).deleteCells();
        for (const auto &[active, number] : {std::pair{1, "C1"}, std::pair{40, "C2"}}) {
            sheet->cells(active, 1).select();
            s.ui.answer("Yes");
            fill({{"Text1", QString::fromUtf8(number)}});
            call("newEmptyXld", {appArg(), pt});
        }
        ASSERT_EQ(text(35, 1), "门窗立面");
        ASSERT_EQ(text(36, 7), "C2");
        sheet->range(QStringLiteral("A:%1").arg(fx::excel::columnLetters(deleted))).entireColumn().deleteCells();
        s.ui.clearTranscript();
        sheet->cells(5, 2).select();
        s.ui.answer("Enter");
        call("newEmptyXld", {appArg(), pt});
        ASSERT_EQ(transcript().size(), 1);
        EXPECT_TRUE(transcript().first().contains("第1行应是一页下料单的首行,但A列没有“门窗立面”,而第2行的“"))
            << transcript().first().toStdString();
        EXPECT_TRUE(transcript().first().contains("找不到插入新下料单的分页位置")) << transcript().first().toStdString();
        EXPECT_FALSE(transcript().first().contains("即将在")) << transcript().first().toStdString();
        EXPECT_EQ(text(1, 1), "");
        EXPECT_EQ(excel.workbooks()->count(), 1);
    }
}

TEST_F(EmptyPage, TheDialogKeepsItsEntriesUntilItIsClosedByItsBox)
{
    {
        fx::db::Connection lib = fx::db::Connection::open(pt + "/mdb", "xltDb.mdb");
        lib.execute("INSERT INTO xmName (xmName) VALUES ('滨江一期'), ('滨江二期')");
        lib.execute("INSERT INTO xcys (xcys) VALUES ('香槟色')");
    }
    s.ui.answer("Yes");
    fill({{"Combo1", "不在列表中的工程"}, {"Text1", "M2"}, {"Text2", "3"}});
    call("newEmptyXld", {appArg(), pt});
    // The second page: the dialog offers the first entries again.
    sheet->cells(35, 1).select();
    s.ui.answer("Yes");
    fill({});
    call("newEmptyXld", {appArg(), pt});
    EXPECT_EQ(text(36, 7), "M2");
    EXPECT_EQ(text(36, 9), "3");
    EXPECT_EQ(text(66, 3), "不在列表中的工程");

    // Closed by its close box: read afresh, empty with the count 1.
    sheet->cells(69, 1).select();
    s.ui.answer("Yes");
    fill({{"Text1", "lost"}}, false);
    call("newEmptyXld", {appArg(), pt});
    EXPECT_EQ(text(69, 1), "门窗立面");
    EXPECT_EQ(text(70, 7), "");
    EXPECT_EQ(text(70, 9), "1");

    // The pick lists come from the template library; a typed name is not added to it.
    cutledger::xlForm form;
    form.Form_Load();
    EXPECT_EQ(form.Combo1->count(), 2);
    EXPECT_EQ(form.Combo1->itemText(1), "滨江二期");
    EXPECT_EQ(form.Combo2->count(), 0);
    EXPECT_EQ(form.Combo3->itemText(0), "香槟色");
    EXPECT_EQ(form.Text2->text(), "1");
    // Offered, not chosen: the boxes start empty.
    for (QComboBox *c : {form.Combo1, form.Combo2, form.Combo3})
        EXPECT_EQ(c->currentText(), "") << c->objectName().toStdString();
}

// A count that is no whole number from 0 to what a page holds (99999) is
// refused with what a count is; the largest one goes in.
TEST_F(EmptyPage, AWindowCountThatIsNoNumberIsRefused)
{
    {
        fx::db::Connection lib = fx::db::Connection::open(pt + "/mdb", "xltDb.mdb");
        lib.execute("INSERT INTO xmName (xmName) VALUES ('滨江一期')");
    }
    s.ui.answer("Yes");
    fill({{"Text1", "C3"}, {"Text2", "三樘"}});
    fill({{"Text2", "-3"}});
    fill({{"Text2", "100000"}});
    fill({{"Text2", "99,999"}});
    call("newEmptyXld", {appArg(), pt});
    const QString refused = "msgbox 系统提示 | 数量“%1”不能使用:门窗数量是0至99999的整数,请输入门窗数量! -> OK";
    EXPECT_EQ(transcript(), QStringList({"msgbox 运行提示 | 即将在第1行插空下料表,是否继续? -> Yes",
                                         "dialog xlForm shown",
                                         refused.arg("三樘"),
                                         refused.arg("-3"),
                                         refused.arg("100000"),
                                         "dialog xlForm closed",
                                         "msgbox 系统提示 | 下料图表引用成功! -> OK"}));
    EXPECT_EQ(sheet->cells(2, 9).value(), QVariant(99999.0));
    // The project was offered but not chosen.
    EXPECT_EQ(text(32, 3), "");
}

TEST_F(EmptyPage, AMissingStandardFormatFailsTheCommand)
{
    QFile::remove(pt + "/标准格式/下料图框格式.xls");
    s.ui.answer("Yes");
    EXPECT_THROW(call("newEmptyXld", {appArg(), pt}), fx::VbError);
    EXPECT_EQ(excel.workbooks()->count(), 1);
}

} // namespace
