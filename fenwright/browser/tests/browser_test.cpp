// The cutting-list browser "料单浏览": what its boxes list and what choosing in
// them activates and selects (on the loaded form), and select, copy and
// delete driven through the scripted UI from xlbView.
#include "fixture.h"

#include "fenwright/browser/list_browser.h"
#include "fenwright/browser/xld_form.h"
#include "fenwright/public_class/main_sub.h"

#include <QBuffer>
#include <QComboBox>
#include <QPushButton>
#include <QImage>
#include <QLabel>

using namespace fx::excel;
using namespace fenwright::pages;
using namespace wbtest;
using fenwright::browser::xldForm;

namespace {

QStringList entries(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class BrowserTest : public browsertest::BrowserFixture {
protected:
    std::unique_ptr<xldForm> loaded()
    {
        fenwright::state().MyApp = appVar();
        fenwright::state().pt = pt;
        auto form = std::make_unique<xldForm>();
        form->load();
        return form;
    }
    // Shows the browser from xlbView with the queued actions: {control, value}
    // sets a box, {control, ""} clicks a button.
    void show(const QList<QPair<QString, QString>> &actions)
    {
        for (const auto &a : actions) {
            if (a.second.isEmpty())
                ui.ui.formClick("xldForm", a.first);
            else
                ui.ui.formSet("xldForm", a.first, a.second);
        }
        ui.ui.formClick("xldForm", "Command4");
        fenwright::MainSub().xlbView(appVar(), pt);
        EXPECT_FALSE(ui.ui.unanswered()) << ui.ui.transcript().join("\n").toStdString();
    }
    Area selected() { return app.activeSheet()->selectionAreas().first(); }
    // A small picture named name from the top of row `row` (plus a point), height in points.
    Shape *picture(const QString &name, int row, double height)
    {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        Shape *shape = sheet->shapes().addPicture(png, "png", 20, sheet->cells(row, 1).top() + 1, 40, height);
        shape->setName(name);
        return shape;
    }
    // Sheet 1: lists A0 (35 rows), C7 over two pages (rows 35-102), C9 (103-136).
    void threeLists()
    {
        writePages(*sheet, {page("A0"), page("C7"), page("C7", 0), page("C9")});
    }
};

TEST_F(BrowserTest, LoadingListsWorkbooksSheetsAndWindowNumbersAndRestoresTheActiveSheet)
{
    book->saveAs(pt + "/Book1.xls");
    Workbook *plan = app.workbooks()->add();
    plan->saveAs(pt + "/Plan.XLS");
    Workbook *data = app.workbooks()->add();
    data->saveAs(pt + "/Data");
    // Window numbers C1, C1, C2, C1; the count-0 page still gives its entry.
    writePages(*sheet, {page("C1"), page("C1"), page("C2", 0), page("C1")});
    data->activate();
    data->sheet(2)->select();

    auto form = loaded();
    EXPECT_EQ(entries(form->Combo1), (QStringList{"Book1", "Plan", "Data"}));
    EXPECT_EQ(entries(form->Combo2), (QStringList{"Sheet1", "Sheet2", "Sheet3"}));
    EXPECT_EQ(entries(form->Combo3), (QStringList{"C1", "C2", "C1"}));
    EXPECT_EQ(form->Combo3->currentText(), "C1");
    EXPECT_EQ(app.activeWorkbook(), data);
    EXPECT_EQ(app.activeSheet(), data->sheet(2));

    // Choosing the second C1 finds the list it stands for: the fourth page.
    form->Combo3->setCurrentIndex(2);
    EXPECT_EQ(app.activeSheet(), sheet);
    EXPECT_EQ(selected(), (Area{103, 1, 103, 1}));
    EXPECT_EQ(form->Combo3->currentIndex(), 2);
    form->Command1->click();
    EXPECT_EQ(selected(), (Area{103, 1, 136, 18}));
    form->Combo3->setCurrentIndex(1);
    EXPECT_EQ(selected(), (Area{69, 1, 69, 1}));
    form->Combo3->setCurrentIndex(0);
    form->Command1->click();
    EXPECT_EQ(selected(), (Area{1, 1, 68, 18}));

    // Another workbook lists its sheets; a sheet without pages lists nothing.
    form->Combo1->setCurrentIndex(1);
    EXPECT_EQ(app.activeWorkbook(), plan);
    EXPECT_EQ(entries(form->Combo3), QStringList{});
    form->Combo1->setCurrentIndex(0);
    sheet->range("A1").setValue("立面");
    form->Combo2->setCurrentIndex(1);
    form->Combo2->setCurrentIndex(0);
    EXPECT_EQ(entries(form->Combo3), QStringList{});
}

TEST_F(BrowserTest, SelectCopyAndDeleteActOnTheListOfTheActiveSheet)
{
    threeLists();
    sheet->range("A103").setValue("门窗立面");
    sheet->range("B140").setValue("下面");
    show({{"Combo3", "C7"}, {"Command1", ""}});
    EXPECT_EQ(selected(), (Area{35, 1, 102, 18}));

    show({{"Combo3", "C7"}, {"Command2", ""}});
    EXPECT_EQ(app.clipboard().area, (Area{35, 1, 102, 18}));
    EXPECT_EQ(app.clipboard().source, sheet);
    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | 当前下料单已复制到粘贴板,请选择要插入的位置后插入! -> OK"});

    // The delete asks first, naming where; No keeps the list.
    const QString question = "msgbox 系统提示 | 确定要删除工作簿1 / Sheet1中的下料单“C7”(第35行至第102行)吗? -> ";
    ui.ui.clearTranscript();
    ui.ui.answer("No");
    show({{"Combo3", "C7"}, {"Command3", ""}});
    EXPECT_EQ(messages(), QStringList{question + "No"});
    EXPECT_EQ(cellText(*sheet, 36, colG), "C7");
    ui.ui.clearTranscript();
    ui.ui.answer("Yes");
    show({{"Combo3", "C7"}, {"Command3", ""}});
    EXPECT_EQ(messages(), (QStringList{question + "Yes", "msgbox 系统提示 | 下料单删除成功! -> OK"}));
    EXPECT_EQ(cellText(*sheet, 36, colG), "C9");      // the former row 104
    EXPECT_EQ(cellText(*sheet, 72, colB), "下面");     // the former row 140
    EXPECT_EQ(cellText(*sheet, 2, colG), "A0");
}

TEST_F(BrowserTest, ATypedWindowNumberThatNamesNoListDeletesNothingAndSaysSo)
{
    threeLists();
    sheet->range("C40").select();
    show({{"Combo3", "C8"}, {"Command1", ""}, {"Command2", ""}, {"Command3", ""}});
    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | 当前活动的工作表(工作簿1 / Sheet1)中没有下料单“C8”,没有删除任何内容。\\n"
                                      "请先在“文件选择”和“工作表选择”中选择下料单所在的文件和工作表。 -> OK"});
    EXPECT_EQ(cellText(*sheet, 36, colG), "C7");
    EXPECT_EQ(selected(), (Area{1, 1, 1, 1}));   // where choosing the first list left it
}

TEST_F(BrowserTest, DeleteWithAnotherWorkbookActiveTellsWhereItLookedAndLeavesBothBooks)
{
    // The boxes show the first workbook's lists after loading; the user's
    // active workbook holds none of them.
    threeLists();
    Workbook *other = app.workbooks()->add();
    other->sheet(1)->range("A1").setValue("别的内容");
    other->activate();
    show({{"Command3", ""}});
    EXPECT_EQ(messages(), QStringList{QStringLiteral("msgbox 系统提示 | 当前活动的工作表(%1 / Sheet1)中没有下料单“A0”,没有删除任何内容。\\n"
                                                     "请先在“文件选择”和“工作表选择”中选择下料单所在的文件和工作表。 -> OK")
                                          .arg(other->name())});
    EXPECT_EQ(cellText(*sheet, 2, colG), "A0");
    EXPECT_EQ(other->sheet(1)->range("A1").value().toString(), "别的内容");

    // Choosing the workbook in the boxes makes it active: the list is found and asked about.
    ui.ui.clearTranscript();
    ui.ui.answer("Yes");
    show({{"Combo1", "工作簿1"}, {"Combo3", "C9"}, {"Command3", ""}});
    EXPECT_EQ(messages(), (QStringList{"msgbox 系统提示 | 确定要删除工作簿1 / Sheet1中的下料单“C9”(第103行至第136行)吗? -> Yes",
                                       "msgbox 系统提示 | 下料单删除成功! -> OK"}));
    EXPECT_EQ(cellText(*sheet, 104, colG), "");
}

TEST_F(BrowserTest, ChoosingAListShowsThePictureInsideItsFirstPage)
{
    threeLists();
    const double rowHeight = sheet->standardHeight();
    picture("图片 1", 36, 20);                         // not a picture shape by its name
    picture("Picture 9", 40, 33 * rowHeight - 2);      // reaches into row 34 of the page
    Shape *shown = picture("Picture 7", 37, 20);
    picture("Object 3", 75, 20);                       // on the second page of C7
    auto form = loaded();
    EXPECT_TRUE(form->Picture1->pixmap().isNull());    // A0 holds none
    form->Combo3->setCurrentIndex(1);
    EXPECT_FALSE(form->Picture1->pixmap().isNull());
    EXPECT_EQ(app.selection().value<QObject *>(), shown);
    ASSERT_TRUE(app.clipboardShape());
    EXPECT_EQ(app.clipboardShape()->imageData(), shown->imageData());
    form->Combo3->setCurrentIndex(2);                  // C9: nothing inside its page
    EXPECT_TRUE(form->Picture1->pixmap().isNull());
    picture("Object 4", 104, 20);
    form->Combo3->setCurrentIndex(1);
    form->Combo3->setCurrentIndex(2);
    EXPECT_FALSE(form->Picture1->pixmap().isNull());
}

TEST_F(BrowserTest, DeleteRemovesThePicturesInsideTheListOnly)
{
    threeLists();
    picture("Object 2", 80, 20);
    picture("Picture 1", 10, 20);
    picture("Object 5", 110, 20);
    ui.ui.answer("Yes");
    show({{"Combo3", "C7"}, {"Command3", ""}});
    QStringList left;
    for (Shape *s : sheet->shapeList())
        left << s->name();
    EXPECT_EQ(left, (QStringList{"Picture 1", "Object 5"}));
    EXPECT_EQ(cellText(*sheet, 36, colG), "C9");
}

// The lists after a page that left the 34-row grid are not offered, and
// choosing the sheet says where and why.
TEST_F(BrowserTest, ASheetWhosePagesLeftTheGridSaysWhereItsListsEnd)
{
    writePages(*sheet, {page("C1"), page("C2")});
    sheet->rows(33).insert();
    auto form = loaded();
    EXPECT_EQ(entries(form->Combo3), QStringList{"C1"});
    const QString place = QStringLiteral("文件:%1中,工作表:Sheet1中,第35行应是一页下料单的首行,但A列没有“门窗立面”,而第36行的A列是“门窗立面”"
                          "(表中插入或删除了行,其后各页已不在每34行一页的位置上)")
                .arg(book->name());
    EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | " + place + ",第35行以后的下料单没有列出。 -> OK"});
}

// A page whose frame is off (a row inserted and one deleted inside it, so the
// later pages stay on the grid) is not offered, but its window number still
// parts the lists: the lists on either side of another window's page are two.
// Delete removes exactly the rows named in its question; a list the page
// continues is not deleted (its rows are out of place) and the page is named.
TEST_F(BrowserTest, APageWhoseFrameIsOffPartsTheListsAsItsWindowNumberDoes)
{
    const QString off = "文件:工作簿1中,工作表:Sheet1中,第35行起的下料单中,A列的“技术要求”应在第51行,却在第52行"
                        "(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上)";
    struct Case {
        const char *name;
        QStringList numbers;   // of the pages at 1, 35, 69; the one at 35 is off
        QStringList entries;
        QString told;          // what deleting the first entry says
        QString left;          // G2, G36 after the delete
    };
    const QList<Case> cases = {
        {"another window between two lists of one number", {"C1", "C2", "C1"}, {"C1", "C1"},
         "确定要删除工作簿1 / Sheet1中的下料单“C1”(第1行至第34行)吗? -> Yes", "C2 C1"},
        {"the list's second page", {"C1", "C1", "C2"}, {"C1", "C2"}, off + ",下料单“C1”没有删除,请先改正后再删除。 -> OK",
         "C1 C1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sheet->range(QStringLiteral("1:300")).deleteCells();
        QList<Page> pages;
        for (const QString &number : c.numbers) {
            pages << page(number);
            pages.last().frame = true;
        }
        writePages(*sheet, pages);
        sheet->rows(40).insert();
        sheet->rows(60).deleteCells();
        // Loading names the page that is not offered.
        ui.ui.clearTranscript();
        ui.ui.answer("OK");
        EXPECT_EQ(entries(loaded()->Combo3), c.entries);
        EXPECT_EQ(messages(), QStringList{"msgbox 系统提示 | " + off + ",这页下料单没有列出。 -> OK"});
        ui.ui.clearTranscript();
        ui.ui.answer("OK");
        ui.ui.answer(c.told.endsWith("-> Yes") ? "Yes" : "OK");
        show({{"Combo3", c.entries.first()}, {"Command3", ""}});
        EXPECT_EQ(messages().value(1), "msgbox 系统提示 | " + c.told);
        EXPECT_EQ(cellText(*sheet, 2, colG) + " " + cellText(*sheet, 36, colG), c.left);
    }
}

// 删除 takes a list's rows from the page reader, from its first marker to the
// row before the next page's marker, or nothing. A row deleted or inserted
// inside the list's last page (its frame off; a row inserted at its second
// row moves its window number too), or its last row deleted (its 审核 row:
// the page is cut short and the next window's marker stands in its 34 rows),
// refuses the delete, naming the page, and the next window's page stays
// whole; so does a second page of the list pushed off the grid by a row
// inserted before it.
TEST_F(BrowserTest, DeleteTakesTheListsRowsFromThePageReader)
{
    struct Case {
        const char *name;
        std::function<void()> edit;
        QString told;   // the delete's message, after "msgbox 系统提示 | "
        QString left;   // the marker rows and window numbers of the pages left
    };
    const QString place = "文件:工作簿1中,工作表:Sheet1中,";
    const QList<Case> cases = {
        {"whole pages", [] {}, "确定要删除工作簿1 / Sheet1中的下料单“C2”(第35行至第102行)吗? -> Yes", "1 C1, 35 C3"},
        // The page is cut short: its 审核 and 日期 went with the row.
        {"its last page's 审核 row deleted", [this] { sheet->rows(102).deleteCells(); },
         place + "第69行起的下料单中,A102应是“审核”,这页的各行中却没有(表中插入或删除了行或列,或改动了页面格式,"
                 "这页下料单的各栏已不在页面格式的位置上),下料单“C2”没有删除,请先改正后再删除。 -> OK",
         "1 C1, 35 C2, 69 C2, 102 C3"},
        {"a row deleted inside its last page", [this] { sheet->rows(80).deleteCells(); },
         place + "第69行起的下料单中,A列的“技术要求”应在第85行,却在第84行(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上),"
                 "下料单“C2”没有删除,请先改正后再删除。 -> OK",
         "1 C1, 35 C2, 69 C2, 102 C3"},
        {"a row inserted inside its last page", [this] { sheet->rows(70).insert(); },
         place + "第69行起的下料单中,O列的“代号”应在第70行,却在第71行(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上),"
                 "下料单“C2”没有删除,请先改正后再删除。 -> OK",
         "1 C1, 35 C2, 69 , 104 C3"},
        // The list's second page lost its marker: the walks end there, but
        // the page is the list's own; the first page alone was deleted.
        {"its second page's marker cleared", [this] { sheet->range("A69").clearContents(); },
         place + "第69行起的下料单中,A69应是“门窗立面”,却是空的(这页下料单的各栏都在页面格式的位置上,只是首行A列没有“门窗立面”),"
                 "下料单“C2”没有删除,请先改正后再删除。 -> OK",
         "1 C1, 35 C2, 103 C3"},
        {"its second page's marker written over", [this] { sheet->range("A69").setValue("门窗立面图"); },
         place + "第69行起的下料单中,A69应是“门窗立面”,却是“门窗立面图”(这页下料单的各栏都在页面格式的位置上,只是首行A列没有“门窗立面”),"
                 "下料单“C2”没有删除,请先改正后再删除。 -> OK",
         "1 C1, 35 C2, 103 C3"},
        {"a row inserted before its second page", [this] { sheet->rows(69).insert(); },
         place + "第69行应是一页下料单的首行,但A列没有“门窗立面”,而第70行的A列是“门窗立面”(表中插入或删除了行,其后各页已不在每34行一页的位置上),"
                 "下料单“C2”没有删除,请先改正后再删除。 -> OK",
         "1 C1, 35 C2, 70 C2, 104 C3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sheet->range(QStringLiteral("1:300")).deleteCells();
        QList<Page> pages = {page("C1"), page("C2"), page("C2"), page("C3")};
        for (Page &p : pages)
            p.frame = true;
        writePages(*sheet, pages);
        c.edit();
        // Loading names the places the walk passed over or ended at, if any.
        bool loadTells = false;
        {
            const PagingFaults places;
            fenwright::browser::listEntries(*sheet);
            loadTells = !places.isEmpty();
        }
        ui.ui.clearTranscript();
        if (loadTells)
            ui.ui.answer("OK");
        ui.ui.answer(c.told.endsWith("-> Yes") ? "Yes" : "OK");
        ui.ui.answer("OK");
        show({{"Combo3", "C2"}, {"Command3", ""}});
        EXPECT_EQ(messages().value(loadTells ? 1 : 0), "msgbox 系统提示 | " + c.told);
        QStringList left;
        for (int row = 1; row <= 140; ++row)
            if (cellText(*sheet, row, colA) == QStringLiteral("门窗立面"))
                left << QStringLiteral("%1 %2").arg(row).arg(cellText(*sheet, row + 1, colG));
        EXPECT_EQ(left.join(", "), c.left);
    }
}

} // namespace
