#include "common/vb.h"
#include "host/testing/test_files.h"
#include "platform/preview/fonts.h"
#include "platform/preview/pdf_text.h"
#include "platform/preview/preview.h"
#include "platform/preview/preview_widget.h"
#include "platform/preview/render.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace fx::preview;

namespace {
int argc = 1;
char arg0[] = "preview_tests";
char *argv[] = {arg0, nullptr};
QApplication &app()
{
    // Never destroyed: the print support must not outlive it at exit.
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

QString tmpDir()
{
    QString d = QStringLiteral(FX_TEST_TMP) + QStringLiteral("/preview");
    QDir().mkpath(d);
    return d;
}

// Dark pixels of an image inside a rectangle given in inches.
int darkPixels(const QImage &img, double dpi, QRectF inches)
{
    int n = 0;
    const QRect r(int(inches.left() * dpi), int(inches.top() * dpi), int(inches.width() * dpi),
                  int(inches.height() * dpi));
    for (int y = std::max(0, r.top()); y <= std::min(img.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(img.width() - 1, r.right()); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                ++n;
    return n;
}

// The text pdftotext reads from a PDF file ("" when it cannot run).
QString pdfText(const QString &path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return QString();
    QProcess p;
    p.start(tool, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    p.waitForFinished(fx::shelltest::kTestWaitMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

TEST(PageModel, PageSettingsAndFontsApplyToPagesAddedLater)
{
    Document doc;
    Pages &pages = doc.pages();
    pages.setScaleMode(5);
    pages.setWidth(8.5);
    pages.setHeight(11);
    pages.setPaperSize(9);
    Page &p1 = pages.add();
    EXPECT_EQ(&pages.activePage(), &p1);
    p1.setFont(QStringLiteral("宋体"), 16, true);
    p1.drawText(QStringLiteral("报价单"), 0.6, 0.6, 7.3, 0.3, AlignCentre);
    p1.drawLine(0.6, 1, 7.9, 1);
    pages.setWidth(11); // later pages only
    Page &p2 = pages.add();
    EXPECT_EQ(&pages.activePage(), &p2);
    EXPECT_EQ(pages.count(), 2);
    EXPECT_DOUBLE_EQ(p1.width(), 8.5);
    EXPECT_DOUBLE_EQ(p2.width(), 11);
    EXPECT_EQ(p2.paperSize(), 9);
    // A page added later keeps the font set last.
    EXPECT_EQ(p2.font(), (Font{QStringLiteral("宋体"), 16, true, 0}));
    ASSERT_EQ(p1.texts().size(), 1u);
    EXPECT_EQ(p1.texts()[0].font.size, 16);
    EXPECT_EQ(p1.texts()[0].align, AlignCentre);
    EXPECT_EQ(p1.lines().size(), 1u);

    EXPECT_EQ(&pages.item(2), &p2);
    for (int bad : {0, 3}) {
        try {
            pages.item(bad);
            ADD_FAILURE() << bad;
        } catch (const fx::VbError &e) {
            EXPECT_EQ(e.number(), 9);
        }
    }
    doc.cls();
    EXPECT_TRUE(p1.isEmpty());
    EXPECT_EQ(pages.count(), 2);
    pages.clear();
    EXPECT_EQ(pages.count(), 0);
    EXPECT_THROW(pages.activePage(), fx::VbError);
}

TEST(PageModel, TrailingEmptyPagesGoButTheFirstPageStays)
{
    Document doc;
    doc.pages().add().drawText("a", 0, 0, 1, 1, AlignLeft);
    doc.pages().add();
    doc.pages().add();
    doc.pages().removeTrailingEmpty();
    EXPECT_EQ(doc.pages().count(), 1);
    Document empty;
    empty.pages().add();
    empty.pages().add();
    empty.pages().removeTrailingEmpty();
    EXPECT_EQ(empty.pages().count(), 1);
}

TEST(Fonts, WindowsFacesMapToInstalledChineseFonts)
{
    app();
    const QChar song(0x5B8B); // 宋
    for (const char *face : {"宋体", "黑体", "楷体_GB2312", "仿宋_GB2312", "SimSun", "无此字体"}) {
        QFont f = makeFont(QString::fromUtf8(face), false);
        f.setPixelSize(20);
        QFontInfo info(f);
        EXPECT_TRUE(info.family().contains(QStringLiteral("CJK")) || QFontMetrics(f).inFont(song))
            << face << " -> " << info.family().toStdString();
        EXPECT_TRUE(QFontMetrics(f).inFont(song)) << face;
    }
    EXPECT_EQ(substituteFamilies(QStringLiteral("宋体")).first(), QStringLiteral("Noto Serif CJK SC"));
    EXPECT_EQ(substituteFamilies(QStringLiteral("黑体")).first(), QStringLiteral("Noto Sans CJK SC"));
}

TEST(Render, TextsAndLinesLandWhereThePageSaysInInches)
{
    app();
    Document doc;
    Page &p = doc.pages().add();
    p.setFont(QStringLiteral("宋体"), 11);
    p.drawText(QStringLiteral("线材优化"), 0.6, 1.0, 7.3, 0.3, AlignLeft);
    p.setFont(QStringLiteral("宋体"), 9);
    p.drawText(QStringLiteral("共1页,第1页    "), 0.6, 10.5, 7.3, 0.3, AlignFooter);
    p.drawLine(1, 5, 4, 5);
    p.setFont(QStringLiteral("宋体"), 8, false, -90);
    p.drawText(QStringLiteral("1220"), 6, 6, 0.4, 0.3, AlignCorner);
    const double dpi = 100;
    QImage img = renderPage(p, dpi);
    EXPECT_EQ(img.size(), QSize(850, 1100));
    // Left-aligned text starts at 0.6 in, in its row.
    EXPECT_GT(darkPixels(img, dpi, QRectF(0.6, 1.0, 0.8, 0.3)), 20);
    EXPECT_EQ(darkPixels(img, dpi, QRectF(0.0, 0.9, 0.55, 0.5)), 0);
    // The footer is set against the right end of its box, left of the four blanks.
    EXPECT_GT(darkPixels(img, dpi, QRectF(6.5, 10.5, 1.2, 0.3)), 20);
    EXPECT_EQ(darkPixels(img, dpi, QRectF(0.6, 10.5, 4.0, 0.3)), 0);
    EXPECT_EQ(darkPixels(img, dpi, QRectF(7.85, 10.5, 0.6, 0.3)), 0);
    // The line runs from 1 in to 4 in.
    EXPECT_GT(darkPixels(img, dpi, QRectF(1.05, 4.97, 2.9, 0.06)), 250);
    EXPECT_EQ(darkPixels(img, dpi, QRectF(4.1, 4.9, 1.5, 0.2)), 0);
    // Text turned by -90 runs downward from its corner and stays right of it.
    EXPECT_GT(darkPixels(img, dpi, QRectF(6.0, 6.0, 0.15, 0.3)), 10);
    EXPECT_EQ(darkPixels(img, dpi, QRectF(5.5, 5.5, 0.49, 1.0)), 0);
    EXPECT_EQ(darkPixels(img, dpi, QRectF(6.25, 5.5, 1.0, 1.0)), 0);
}

TEST(Render, CentredTextsAreCentredOnWhatShows)
{
    app();
    // The same title with and without blanks behind it lands on the same pixels.
    Document doc;
    Page &a = doc.pages().add();
    a.setFont(QStringLiteral("宋体"), 16, true);
    a.drawText(QStringLiteral("工程报价单"), 0.6, 0.6, 7.3, 0.3, AlignCentre);
    Page &b = doc.pages().add();
    b.drawText(QStringLiteral("工程报价单     "), 0.6, 0.6, 7.3, 0.3, AlignCentre);
    EXPECT_EQ(renderPage(a, 100), renderPage(b, 100));
}

TEST(Render, PdfHasOnePageAPageAndIsWrittenWhole)
{
    app();
    Document doc;
    doc.pages().add().drawText(QStringLiteral("第一页"), 1, 1, 2, 0.3, AlignLeft);
    doc.pages().add().drawLine(1, 1, 2, 2);
    const QString path = tmpDir() + QStringLiteral("/two.pdf");
    QFile::remove(path);
    QString error;
    ASSERT_TRUE(savePdf(doc, path, &error)) << error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // Two pages laid out on 8.5 x 11 inches without a paper code go on A4 paper (595 x 842 points).
    EXPECT_EQ(pdf.count("/MediaBox [0 0 595"), 2) << pdf.left(1500).toStdString();
    EXPECT_FALSE(savePdf(doc, tmpDir() + QStringLiteral("/no/such/folder/x.pdf"), &error));
}

TEST(PreviewWindow, ShowsPagesInItsContainerAndPagesThrough)
{
    app();
    QWidget host;
    host.resize(800, 600);
    Preview preview;
    preview.setContainer(&host);
    for (int i = 0; i < 3; ++i)
        preview.pages().add();
    preview.show();
    PreviewWidget *view = preview.view();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->parentWidget(), &host);
    auto *label = view->findChild<QLabel *>(QStringLiteral("pageLabel"));
    EXPECT_EQ(label->text(), QStringLiteral("第 1 页 / 共 3 页"));
    view->findChild<QToolButton *>(QStringLiteral("nextPage"))->click();
    EXPECT_EQ(view->currentPage(), 2);
    view->findChild<QToolButton *>(QStringLiteral("lastPage"))->click();
    EXPECT_EQ(view->currentPage(), 3);
    EXPECT_FALSE(view->findChild<QToolButton *>(QStringLiteral("nextPage"))->isEnabled());
    view->setZoom(2);
    EXPECT_DOUBLE_EQ(view->pixelsPerInch(), 2 * view->logicalDpiX());
    // A new layout with fewer pages starts again at page 1.
    preview.pages().clear();
    preview.pages().add();
    preview.show();
    EXPECT_EQ(label->text(), QStringLiteral("第 1 页 / 共 1 页"));
}

// Without a plan there is no page: the desk shows nothing on it (no stray
// grey square of margins), and the first page laid out shows again.
TEST(PreviewWindow, WithoutPagesTheDeskIsEmpty)
{
    app();
    QWidget host;
    host.resize(600, 400);
    Preview preview;
    preview.setContainer(&host);
    preview.show();
    host.show();
    PreviewWidget *view = preview.view();
    ASSERT_TRUE(view);
    auto *area = view->findChild<QScrollArea *>(QStringLiteral("pageArea"));
    ASSERT_TRUE(area && area->widget());
    EXPECT_FALSE(area->widget()->isVisible());
    const QImage shot = host.grab().toImage();
    const QPoint deskTop = area->viewport()->mapTo(&host, QPoint(area->viewport()->width() / 2, 20));
    EXPECT_EQ(shot.pixelColor(deskTop), shot.pixelColor(area->viewport()->mapTo(&host, QPoint(5, 5))));
    preview.pages().add();
    preview.show();
    EXPECT_TRUE(area->widget()->isVisible());
}

TEST(PreviewWindow, PdfSaveAsksBeforeReplacingAFile)
{
    app();
    Document doc;
    doc.pages().add().drawLine(0, 0, 1, 1);
    PreviewWidget view(&doc);
    const QString path = tmpDir() + QStringLiteral("/asked.pdf");
    QFile::remove(path);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    fx::ScopedScriptedUi s;
    s.ui.answer(tmpDir() + QStringLiteral("/asked")); // ".pdf" is added
    s.ui.answer(QStringLiteral("No"));
    view.savePdfInteractive();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
    f.close();
    s.ui.answer(path);
    s.ui.answer(QStringLiteral("Yes"));
    view.savePdfInteractive();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    EXPECT_FALSE(s.ui.unanswered());
    EXPECT_TRUE(s.ui.transcript().filter(QStringLiteral("已存在")).size() == 2);
}

// Save As PDF starts where the document says, with its name made a file name;
// without a folder in the home folder.
TEST(PreviewWindow, PdfSaveStartsAtTheDocumentsFolderAndName)
{
    app();
    Document doc;
    doc.pages().add().drawLine(0, 0, 1, 1);
    PreviewWidget view(&doc);
    EXPECT_EQ(view.pdfStartPath(), QDir::homePath());
    const QString folder = tmpDir() + QStringLiteral("/made");
    QDir(folder).removeRecursively();
    doc.setSaveSuggestion(folder, QStringLiteral(" 1#楼/2#楼:报价 "));
    EXPECT_EQ(view.pdfStartPath(), folder + QStringLiteral("/1#楼_2#楼_报价.pdf"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    doc.setSaveSuggestion(folder, QString());
    EXPECT_EQ(view.pdfStartPath(), folder);
}

TEST(Render, PrintingFollowsThePaperSizeCode)
{
    app();
    Document doc;
    doc.pages().setPaperSize(9);
    doc.pages().add().drawText(QStringLiteral("板材"), 1, 1, 2, 0.3, AlignLeft);
    doc.pages().add().drawLine(1, 1, 2, 2);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = tmpDir() + QStringLiteral("/printed.pdf");
    QFile::remove(path);
    printer.setOutputFileName(path);
    ASSERT_TRUE(printDocument(doc, printer));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    // A4 is 595 x 842 points.
    EXPECT_EQ(pdf.count("/MediaBox [0 0 595"), 2) << pdf.left(1500).toStdString();

    // From the preview, printing goes through the print dialog; cancelled, nothing prints.
    fx::ScopedScriptedUi s;
    Preview preview;
    preview.pages().add();
    EXPECT_FALSE(preview.printPages());
    EXPECT_EQ(s.ui.transcript().value(0), QStringLiteral("dialog PrintDialog shown"));
}

// Text copied or searched in a PDF reads as it was drawn, in both Chinese
// faces, through Save As PDF and through printing to a PDF file.
TEST(Render, PdfTextReadsBackAsDrawn)
{
    app();
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        << "pdftotext (poppler-utils, scripts/setup.sh) is needed";
    // Characters whose glyphs the fonts share with radicals or a control character,
    // and codes whose digits stand beside letters (the fonts' Latin forms).
    const QStringList lines = {QStringLiteral("下料方式 型材优化方案"), QStringLiteral("共3页,第1页"),
                               QStringLiteral("长度 2440 一二"), QStringLiteral("门窗 高 见 风 龙 黄"),
                               QStringLiteral("C1515 TL90-01 5mm白玻"), QStringLiteral("5+9A+5 Kg/m2 ZS-01 PS1T office")};
    Document doc;
    doc.pages().setPaperSize(9);
    Page &page = doc.pages().add();
    for (int face = 0; face < 2; ++face) {
        page.setFont(face == 0 ? QStringLiteral("宋体") : QStringLiteral("黑体"), 12);
        for (int i = 0; i < lines.size(); ++i)
            page.drawText(lines[i], 1, 1 + 0.5 * (face * lines.size() + i), 6, 0.3, AlignLeft);
    }
    doc.pages().add().drawText(QStringLiteral("方案"), 1, 1, 2, 0.3, AlignLeft);

    const QString saved = tmpDir() + QStringLiteral("/text.pdf");
    QString error;
    ASSERT_TRUE(savePdf(doc, saved, &error)) << error.toStdString();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = tmpDir() + QStringLiteral("/text-printed.pdf");
    printer.setOutputFileName(printed);
    ASSERT_TRUE(printDocument(doc, printer));

    for (const QString &path : {saved, printed}) {
        const QString text = pdfText(path);
        for (const QString &line : lines)
            EXPECT_EQ(text.count(line), 2) << path.toStdString() << ": " << line.toStdString() << " in\n"
                                            << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("方案")), 3) << text.toStdString();
    }
}

TEST(Render, RadicalsStandForTheOrdinaryCharacters)
{
    app();
    const struct {
        char16_t from, to;
    } cases[] = {
        {0x2F45, u'方'}, {0x2EDA, u'页'}, {0x2ED3, u'长'}, {0x2F00, u'一'}, {0x0009, u' '},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ordinaryCharacterFor(c.from), c.to) << std::hex << int(c.from);
    for (char16_t plain : {u'方', u'A', u'，', u'、'})
        EXPECT_EQ(ordinaryCharacterFor(plain), 0) << std::hex << int(plain);
    // A file not laid out as expected comes back as it was.
    const QByteArray odd("%PDF-1.4\nbegincmap without a stream\n%%EOF\n");
    EXPECT_EQ(repairPdfText(odd), odd);
}
