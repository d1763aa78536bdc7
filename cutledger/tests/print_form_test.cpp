// The page-printing dialog: which pages of which sheets go to the printer,
// each as its own job with its own print area.
#include "cutledger/forms/print_form.h"
#include "common/ini.h"
#include "common/vb.h"
#include "platform/excel/sheet_print.h"
#include "test_support.h"

namespace {

// A printer that notes, for every job, the sheet printed and its print area then.
struct RecordingPrinter : fx::excel::PrintTarget {
    explicit RecordingPrinter(fx::excel::Application *app) : app(app) {}
    void print(const fx::preview::Document &doc, const QString &, int copies, bool collate) override
    {
        fx::excel::Worksheet *s = app->activeSheet();
        jobs << s->name() + QLatin1Char('!') + s->pageSetup().printArea();
        EXPECT_EQ(copies, 1);
        EXPECT_TRUE(collate);
        EXPECT_GE(doc.pages().count(), 1);
    }
    fx::excel::Application *app;
    QStringList jobs;
};

class PrintFormTest : public cltest::CutledgerTest {
protected:
    void SetUp() override
    {
        CutledgerTest::SetUp();
        printer = std::make_shared<RecordingPrinter>(&excel);
        excel.setPrintTarget(printer);
    }
    // Chooses the scope (1-3), the page filter (4 or 5) and the page setup box, and runs the dialog.
    void run(int scope, int filter, bool pageSetup = false)
    {
        for (int i = 1; i <= 5; ++i)
            fx::WriteIni(ini(), "cs5", QStringLiteral("Op%1").arg(i), i == scope || i == filter ? "True" : "False");
        fx::WriteIni(ini(), "cs5", "Ch1", pageSetup ? "1" : "0");
        s.ui.formClick("PrintForm", "Command1");
        call("xldPrint", {appArg(), pt});
    }
    QString lastMessage() const
    {
        for (qsizetype i = transcript().size() - 1; i >= 0; --i)
            if (transcript()[i].startsWith("msgbox"))
                return transcript()[i];
        return QString();
    }
    std::shared_ptr<RecordingPrinter> printer;
};

TEST_F(PrintFormTest, EachPageIsOneJobWithItsPrintArea)
{
    fx::excel::Workbook *book = excel.workbooks()->add();
    sheetWithPages(book, 1, {1, 35, 103});   // no marker at 69: the page at 103 is not reached
    run(3, 4);
    EXPECT_EQ(printer->jobs, (QStringList{"Sheet1!$A$1:$R$34", "Sheet1!$A$35:$R$68"}));
    EXPECT_EQ(lastMessage(), "msgbox 系统提示 | 任务完成,但有下料单没有打印:\\n文件:" + book->name()
                                 + "中,工作表:Sheet1中,第69行应是一页下料单的首行,但A列没有“门窗立面”,而第103行的A列是“门窗立面”"
                                   "(其间有没有“门窗立面”的页),第69行以后的下料单没有打印。 -> OK");
    // The sheet keeps the print area of its last page.
    EXPECT_EQ(book->sheet(1)->pageSetup().printArea(), "$A$35:$R$68");
}

// A page whose last row was deleted ends before the next page's marker: its
// print area stops there, so no row of the next page prints with it.
TEST_F(PrintFormTest, APageCutShortPrintsUpToTheNextPagesMarker)
{
    fx::excel::Workbook *book = excel.workbooks()->add();
    sheetWithPages(book, 1, {1, 35, 69});
    book->sheet(1)->rows(68).deleteCells();
    run(3, 4);
    EXPECT_EQ(printer->jobs, (QStringList{"Sheet1!$A$1:$R$34", "Sheet1!$A$35:$R$67"}));
}

TEST_F(PrintFormTest, OnlyPagesWithWindowsWhenAsked)
{
    fx::excel::Workbook *book = excel.workbooks()->add();
    fx::excel::Worksheet *sheet = sheetWithPages(book, 1, {1, 35, 69, 103, 137, 171, 205});
    const QVariant counts[] = {QVariant(), 0.0, -2.0, "樘", 3.0, "3樘", "0.5"};
    for (int i = 0; i < 7; ++i)
        sheet->cells(1 + 34 * i + 1, 9).setValue(counts[i]);
    run(3, 5);
    EXPECT_EQ(printer->jobs, (QStringList{"Sheet1!$A$137:$R$170", "Sheet1!$A$171:$R$204", "Sheet1!$A$205:$R$238"}));

    printer->jobs.clear();
    run(3, 4);
    EXPECT_EQ(printer->jobs.size(), 7);
}

TEST_F(PrintFormTest, ScopesAndThePageSetup)
{
    fx::excel::Workbook *first = excel.workbooks()->add();
    sheetWithPages(first, 1, {1});
    sheetWithPages(first, 3, {1, 35});
    fx::excel::Workbook *second = excel.workbooks()->add();
    sheetWithPages(second, 2, {1});
    second->sheet(1)->activate();

    run(1, 4, true);
    EXPECT_EQ(printer->jobs, (QStringList{"Sheet1!$A$1:$R$34", "Sheet3!$A$1:$R$34", "Sheet3!$A$35:$R$68", "Sheet2!$A$1:$R$34"}));
    // Every sheet visited got the fixed page setup, pages or not.
    for (fx::excel::Workbook *book : {first, second})
        for (fx::excel::Worksheet *s : book->sheets()) {
            fx::excel::PageSetup ps = s->pageSetup();
            EXPECT_EQ(ps.orientation(), fx::excel::xlLandscape);
            EXPECT_EQ(ps.leftMargin(), 28);
            EXPECT_EQ(ps.rightMargin(), 28);
            EXPECT_EQ(ps.topMargin(), 30);
            EXPECT_EQ(ps.bottomMargin(), 30);
            EXPECT_EQ(ps.footerMargin(), 18);
            EXPECT_NEAR(ps.headerMargin(), 0.3 * 72, 1e-9);   // not touched
        }
    EXPECT_EQ(excel.activeWorkbook(), second);

    printer->jobs.clear();
    run(2, 4);   // the active workbook is the second one
    EXPECT_EQ(printer->jobs, (QStringList{"Sheet2!$A$1:$R$34"}));
    EXPECT_EQ(fx::ReadIni(ini(), "cs5", "Op2"), "True");
    EXPECT_EQ(fx::ReadIni(ini(), "cs5", "Ch1"), "0");
}

TEST_F(PrintFormTest, FailuresStopTheRunAndSaySo)
{
    // A hidden sheet cannot be selected: the pages before it stay printed.
    fx::excel::Workbook *book = excel.workbooks()->add();
    sheetWithPages(book, 1, {1});
    book->sheet(2)->setVisible(fx::excel::xlSheetHidden);
    sheetWithPages(book, 3, {1});
    run(2, 4);
    EXPECT_EQ(printer->jobs, (QStringList{"Sheet1!$A$1:$R$34"}));
    EXPECT_TRUE(lastMessage().startsWith("msgbox 系统提示 | 出现错误:")) << lastMessage().toStdString();
    EXPECT_TRUE(excel.screenUpdating());

    // A window count holding an error value, with the filter on: the page
    // is named and the others are printed.
    printer->jobs.clear();
    sheetWithPages(book, 1, {1, 35});
    book->sheet(1)->cells(2, 9).setFormula("=1/0");
    book->sheet(1)->cells(36, 9).setValue(4);
    book->sheet(1)->activate();
    run(3, 5);
    EXPECT_EQ(printer->jobs, (QStringList{"Sheet1!$A$35:$R$68"}));
    EXPECT_EQ(lastMessage(), "msgbox 系统提示 | 任务完成,但有下料单没有打印:\\n文件:" + book->name()
                                 + "中,工作表:Sheet1中,第1行起的下料单中,数量I2是错误值#DIV/0!,这页下料单没有打印。 -> OK");

    // A page whose last row would pass the 16-bit row number.
    printer->jobs.clear();
    fx::excel::Worksheet *far = book->sheet(3);
    for (int top = 1; top <= 32743; top += 34)
        far->cells(top, 1).setValue(QStringLiteral("门窗立面"));
    far->activate();
    auto big = std::make_shared<RecordingPrinter>(&excel);
    excel.setPrintTarget(big);
    run(3, 4);
    EXPECT_EQ(big->jobs.size(), 963);   // the pages at 1 ... 32709
    EXPECT_TRUE(lastMessage().startsWith("msgbox 系统提示 | 出现错误:"));
}

TEST_F(PrintFormTest, NoWorkbookAndBadSettings)
{
    run(1, 4);
    EXPECT_TRUE(printer->jobs.isEmpty());
    EXPECT_EQ(lastMessage(), "msgbox 系统提示 | 任务完成! -> OK");

    fx::WriteIni(ini(), "cs5", "Op3", "yes");
    EXPECT_THROW(call("xldPrint", {appArg(), pt}), fx::VbError);
}

} // namespace
