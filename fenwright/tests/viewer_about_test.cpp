// The error-report viewer and the about box.
#include "test_support.h"
#include "host/testing/test_files.h"

#include "common/gbk.h"
#include "fenwright/forms/about_form.h"
#include "fenwright/forms/rport_form.h"
#include "fenwright/modules/error_texts.h"
#include "fenwright/modules/shared_state.h"
#include "platform/com/com.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include "common/vb.h"
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextEdit>

using namespace fenwright;

namespace {

class Viewer : public fwtest::FenwrightTest {
protected:
    // Publishes log into the test folder and expects an empty error text back, then opens the
    // viewer. Returns the viewer held in the shared state, or null if none opened.
    RportForm *open(const QString &log)
    {
        state().pt = pt;
        EXPECT_EQ(publishErrorLog(pt, log), QString());
        showErrorReport();
        return static_cast<RportForm *>(state().RportForm.data());
    }
};

TEST_F(Viewer, ShowsTheLogOneLinePerBreak)
{
    // The log mixes "\r\n" with a lone "\r". The expected text shows each becomes one "\n", so
    // "行5\r行7" gives two lines with no blank line between them.
    RportForm *v = open("主材统计错误:\r\n行5\r行7\r\n");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->windowTitle(), "错误报告");
    EXPECT_EQ(v->RtBox->toPlainText(), "主材统计错误:\n行5\n行7\n");
    EXPECT_EQ(v->File->title(), "文件&F");
    EXPECT_EQ(v->FileSave->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(v->FileClose->shortcut(), QKeySequence("Ctrl+Q"));
    s.ui.formClick("RportForm", "FileClose");
    s.ui.applyFormActions(v);
    // Closing goes through deferred deletion, so the QPointer only turns null after the posted
    // DeferredDelete events are run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(state().RportForm);
}

TEST_F(Viewer, SaveWritesCodePage936TextAddsTheExtensionAndAsksBeforeReplacing)
{
    RportForm *v = open("格式检查存在以下错误:\r\n窗号C1\r\n");
    const QString target = pt + "/报告";
    struct Step {
        QStringList answers;   // save dialog, then the overwrite question
        QString expectFile;    // content of 报告.txt afterwards ("" = absent)
        QString message;
    };
    const QString saved = "格式检查存在以下错误:\r\n窗号C1\r\n";
    // Answers are used in order. Cancel writes nothing and shows a message. A bare name gets
    // ".txt" added and is saved. An existing name answered No leaves the file unchanged.
    const QList<Step> steps = {
        {{"<cancel>"}, "", "msgbox 系统提示 | 请选择要保存的文件名后重试! -> OK"},
        {{target}, saved, ""},
        {{target + ".txt", "No"}, saved, "msgbox 系统提示 | " + target + ".txt已经存在!是否覆盖? -> No"},
    };
    for (const Step &st : steps) {
        for (const QString &a : st.answers)
            a == "<cancel>" ? s.ui.answerCancel() : s.ui.answer(a);
        s.ui.formClick("RportForm", "FileSave");
        s.ui.applyFormActions(v);
        QByteArray bytes;
        QFile f(target + ".txt");
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
        // A file that was never written reads as empty bytes, which is why "" stands for an absent
        // file.
        EXPECT_EQ(fx::fromGbk(bytes), st.expectFile);
        if (!st.message.isEmpty()) {
            EXPECT_EQ(transcript().last(), st.message);
        }
    }
    // Yes replaces the file with the text now shown.
    v->RtBox->setPlainText("新的");
    // Both answers are queued before the click: the file name for the save dialog, then Yes for
    // the overwrite question.
    s.ui.answer(target + ".txt");
    s.ui.answer("Yes");
    s.ui.formClick("RportForm", "FileSave");
    s.ui.applyFormActions(v);
    EXPECT_EQ(fwtest::readFileGbk(target + ".txt"), "新的");
    // Two characters encode to 4 bytes in code page 936, whereas UTF-8 would give 6, so matching
    // the raw bytes proves the encoding.
    EXPECT_EQ(fx::toGbk("新的").size(), 4); // two bytes a character on disk
    QFile raw(target + ".txt");
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_EQ(raw.readAll(), fx::toGbk("新的"));
    // Fails if any queued answer was never asked for.
    EXPECT_FALSE(s.ui.unanswered());
}

// The viewer shows the log this program wrote, never the log.txt another
// program started from the same install folder wrote since; before this
// program wrote one there is nothing to show.
TEST_F(Viewer, ShowsThisProgramsLogNotTheOneAnotherProgramWroteSince)
{
    state().pt = pt;
    // The log is written directly, not through publishErrorLog. With nothing published by this
    // program, showErrorReport throws VbError and opens no form.
    fwtest::writeFileGbk(errorLogPath(pt), "另一个程序的日志\r\n");
    EXPECT_THROW(showErrorReport(), fx::VbError);
    EXPECT_FALSE(state().RportForm);

    ASSERT_EQ(publishErrorLog(pt, "主材统计错误:\r\n本程序的行\r\n"), QString());
    EXPECT_EQ(fwtest::readFileGbk(errorLogPath(pt)), "主材统计错误:\r\n本程序的行\r\n");
    // After publishing, the file is overwritten. The viewer still shows the published text, with
    // its breaks turned to "\n".
    fwtest::writeFileGbk(errorLogPath(pt), "另一个程序的日志\r\n");
    showErrorReport();
    ASSERT_TRUE(state().RportForm);
    EXPECT_EQ(static_cast<RportForm *>(state().RportForm.data())->RtBox->toPlainText(), "主材统计错误:\n本程序的行\n");
}

int pdfPages(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray pdf = f.readAll();
    // Counts page objects: "/Type /Page" followed by a newline, carriage return, space or slash,
    // so "/Type /Pages" is not counted. A file that cannot be opened counts 0 pages.
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ") + pdf.count("/Type /Page/"));
}

TEST_F(Viewer, PrintsOnAsManyPagesAsTheTextNeeds)
{
    QString log;
    for (int i = 1; i <= 200; ++i)
        log += QStringLiteral("文件:a.xls中,工作表:Sheet1中,行:%1中有错误存在,未统计!\r\n").arg(i);
    RportForm *v = open(log);
    // The 200 long lines must fill between 3 and 20 pages, while an empty text still prints
    // exactly one page.
    for (const auto &[text, minPages, maxPages] : {std::tuple{log, 3, 20}, std::tuple{QString(), 1, 1}}) {
        v->RtBox->setPlainText(text);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = pt + "/out.pdf";
        printer.setOutputFileName(pdf);
        PrintRichText(v->RtBox, 1440, 1440, 1440, 1440, printer);
        const int pages = pdfPages(pdf);
        EXPECT_GE(pages, minPages);
        EXPECT_LE(pages, maxPages);
    }
}

// The log printed to a PDF file gives its own Chinese text back to a reader.
TEST_F(Viewer, PrintedPdfGivesBackItsText)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils, scripts/setup.sh) is needed";
    RportForm *v = open(QStringLiteral("下料方案第1页:方向有错误\r\n窗号:C1515 型材:TL90-01 玻璃:5mm白玻\r\n"));
    // The printer as the viewer's print command makes it.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = pt + "/text.pdf";
    printer.setOutputFileName(pdf);
    PrintRichText(v->RtBox, 1440, 1440, 1440, 1440, printer);
    QProcess text;
    // The "-" argument sends the extracted text to standard output, encoded as UTF-8.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(fx::shelltest::kTestWaitMs));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *line : {"下料方案第1页:方向有错误", "窗号:C1515 型材:TL90-01 玻璃:5mm白玻"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(line))) << line << " in " << out.toStdString();
}

TEST_F(Viewer, PrintingWithoutAPrinterIsReported)
{
    // Runs only on a machine with no printers, where FilePrint must report the printer error
    // message.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    RportForm *v = open("x\r\n");
    s.ui.formClick("RportForm", "FilePrint");
    s.ui.applyFormActions(v);
    EXPECT_EQ(transcript().last(), "msgbox 系统提示 | 当前错误:打印机错误 -> OK");
}

TEST_F(Viewer, AboutBoxTextsAndTheMissingSystemInformation)
{
    // The clicks are queued before About runs. The scripted UI presses System Info and then OK in
    // that order, which gives the four-line transcript checked below.
    s.ui.formClick("frmAbout", "cmdSysInfo");
    s.ui.formClick("frmAbout", "cmdOK");
    auto obj = newMainSub();
    QStringList texts;
    // Read the loaded texts while the box is up: a fresh box loaded the same way.
    frmAbout box;
    box.load();
    fx::com::callMethod(obj.get(), "About");
    EXPECT_EQ(transcript(), (QStringList{"dialog frmAbout shown", "dialog frmSysInfo shown", "dialog frmSysInfo closed",
                                         "dialog frmAbout closed"}));
    EXPECT_FALSE(state().frmAbout);
    EXPECT_EQ(box.windowTitle(), "关于Fenestrix");
    EXPECT_EQ(box.lblTitle->text(), "关于Fenestrix");
    EXPECT_EQ(box.lblVersion->text(), "版本:V3.1");
    EXPECT_EQ(box.lblDescription->text(),
              "应用程序描述\r\n\r\n    本软件可用作门窗幕墙企业辅助设计，可方便迅速的实现材料统计、汇总及报价，强"
              "大的图库功能可以迅速的建立下料单，更多的自定义功能满足实际工作中的需要。");
    EXPECT_TRUE(box.lblDisclaimer->text().startsWith("警告: "));
    EXPECT_EQ(box.cmdOK->text(), "确  定");
    EXPECT_EQ(box.cmdSysInfo->text(), "系统信息(&S)");
}

} // namespace
