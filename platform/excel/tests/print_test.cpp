#include "platform/excel/excel.h"
#include "platform/excel/number_format.h"
#include "platform/excel/sheet_print.h"

#include "common/vb.h"
#include "host/testing/shell_run.h"
#include "platform/ui/scripted_ui.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fx::excel;
namespace preview = fx::preview;

namespace {

// Font metrics for header runs need the GUI application.
QGuiApplication *guiApp()
{
    static int argc = 1;
    static char name[] = "print_test";
    static char *argv[] = {name, nullptr};
    static QGuiApplication *app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    return app;
}

struct PrintTest : ::testing::Test {
    void SetUp() override { guiApp(); }
    fx::ScopedScriptedUi scripted;
    Application app;
    QTemporaryDir tmp;

    Worksheet *sheetWithRows(int rows, int columns = 2)
    {
        Workbook *book = app.workbooks()->add();
        Worksheet *s = book->sheet(1);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c)
                s->cells(r, c).setValue(QStringLiteral("R%1C%2").arg(r).arg(c));
        return s;
    }
};

QStringList textsOf(const preview::Page &page)
{
    QStringList out;
    for (const auto &t : page.texts())
        out << t.text;
    return out;
}

// The cell texts of a page, top to bottom (the header and footer left out).
QString firstCellText(const preview::Page &page)
{
    for (const auto &t : page.texts())
        if (t.clip)
            return t.text;
    return QString();
}

} // namespace

// The page header of the cutting schedule: page P of N in Chinese words, the
// numbers in Times New Roman, the words in 宋体.
TEST_F(PrintTest, HeaderCodesGiveRunsWithTheirFonts)
{
    HeaderContext ctx;
    ctx.page = 1;
    ctx.pages = 2;
    ctx.sheetName = QStringLiteral("下料表");
    ctx.fileName = QStringLiteral("材料统计.xls");
    ctx.font = preview::Font{QStringLiteral("宋体"), 12, false, 0};
    const auto runs = headerRuns(QStringLiteral("第&\"Times New Roman,常规\" &P &\"宋体,常规\"页，共&\"Times New Roman,常规\" &N &\"宋体,常规\"页"), ctx);
    QStringList texts, faces;
    for (const HeaderRun &r : runs) {
        texts << r.text;
        faces << r.font.face;
    }
    EXPECT_EQ(texts, (QStringList{"第", " 1 ", "页，共", " 2 ", "页"}));
    EXPECT_EQ(faces, (QStringList{"宋体", "Times New Roman", "宋体", "Times New Roman", "宋体"}));

    struct Case { const char *section; QStringList texts; bool bold; double size; };
    const Case cases[] = {
        {"&A-&F", {"下料表-材料统计.xls"}, false, 12},
        {"&B&14粗体&&", {"粗体&"}, true, 14},
        {"&\"-,加粗\"页&P+1", {"页2"}, true, 12},
        {"&K00FF00绿", {"绿"}, false, 12},
    };
    for (const Case &c : cases) {
        const auto got = headerRuns(QString::fromUtf8(c.section), ctx);
        QStringList t;
        for (const HeaderRun &r : got)
            t << r.text;
        EXPECT_EQ(t, c.texts) << c.section;
        ASSERT_FALSE(got.isEmpty()) << c.section;
        EXPECT_EQ(got.back().font.bold, c.bold) << c.section;
        EXPECT_EQ(got.back().font.size, c.size) << c.section;
    }
}

TEST_F(PrintTest, PagesFollowPrintAreaBreaksTitlesAndScaling)
{
    struct Case {
        const char *what;
        std::function<void(Worksheet *)> setup;
        int pages;
        QStringList firstTexts;   // the first cell text of each page
    };
    const Case cases[] = {
        {"print area", [](Worksheet *s) { s->pageSetup().setPrintArea("$B$3:$B$5"); }, 1, {"R3C2"}},
        {"two print areas print apart",
         [](Worksheet *s) { s->pageSetup().setPrintArea("A1:A2,A7:A8"); }, 2, {"R1C1", "R7C1"}},
        {"manual breaks",
         [](Worksheet *s) {
             s->pageSetup().setPrintArea("A1:B30");
             s->hPageBreaks().add(s->range("A11"));
             s->hPageBreaks().add(s->range("A21"));
         },
         3, {"R1C1", "R11C1", "R21C1"}},
        {"a column break prints down, then over",
         [](Worksheet *s) {
             s->pageSetup().setPrintArea("A1:B10");
             s->vPageBreaks().add(s->range("B1"));
         },
         2, {"R1C1", "R1C2"}},
        {"title rows repeat from the second page (51 rows of 14.25 points a page)",
         [](Worksheet *s) {
             s->pageSetup().setPrintArea("A1:B100");
             s->pageSetup().setPrintTitleRows("$1:$1");
         },
         2, {"R1C1", "R1C1"}},
        {"fit to one page", [](Worksheet *s) {
             s->pageSetup().setPrintArea("A1:B120");
             s->pageSetup().setZoom(false);
             s->pageSetup().setFitToPagesWide(1);
             s->pageSetup().setFitToPagesTall(1);
         }, 1, {"R1C1"}},
    };
    for (const Case &c : cases) {
        Worksheet *s = sheetWithRows(120);
        c.setup(s);
        preview::Document doc;
        EXPECT_EQ(layoutSheets({s}, doc), c.pages) << c.what;
        ASSERT_EQ(doc.pages().count(), c.pages) << c.what;
        QStringList first;
        for (int i = 1; i <= c.pages; ++i)
            first << firstCellText(doc.pages().item(i));
        EXPECT_EQ(first, c.firstTexts) << c.what;
    }

    // Titles come above the page's own rows; the rows follow without a gap.
    Worksheet *s = sheetWithRows(120);
    s->pageSetup().setPrintTitleRows("1:1");
    preview::Document doc;
    layoutSheets({s}, doc);
    const auto texts = doc.pages().item(2).texts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[2].text, "R52C1");
    EXPECT_NEAR(texts[2].y - texts[0].y, 14.25 / 72, 1e-6);
}

TEST_F(PrintTest, ScalingPaperAndOrientationSizeThePages)
{
    Worksheet *s = sheetWithRows(300);
    preview::Document normal;
    const int atFull = layoutSheets({s}, normal);
    EXPECT_EQ(atFull, 6);   // 300 rows of 14.25 points on A4 with the default margins: 51 a page
    EXPECT_NEAR(normal.pages().item(1).width(), 595.28 / 72, 1e-3);

    s->pageSetup().setZoom(50);
    preview::Document half;
    EXPECT_EQ(layoutSheets({s}, half), 3);
    EXPECT_NEAR(half.pages().item(1).texts().front().font.size, 6, 1e-9);

    s->pageSetup().setZoom(100);
    s->pageSetup().setOrientation(xlLandscape);
    s->pageSetup().setPaperSize(xlPaperA3);
    preview::Document wide;
    layoutSheets({s}, wide);
    EXPECT_NEAR(wide.pages().item(1).width(), 1190.55 / 72, 1e-3);
    EXPECT_NEAR(wide.pages().item(1).height(), 841.9 / 72, 1e-3);

    s->pageSetup().setZoom(false);
    s->pageSetup().setFitToPagesWide(1);
    s->pageSetup().setFitToPagesTall(2);
    preview::Document fitted;
    EXPECT_EQ(layoutSheets({s}, fitted), 2);
}

TEST_F(PrintTest, HeadersNumberThePagesOfTheJobAndFromToPicksPages)
{
    Worksheet *s = sheetWithRows(120);
    s->pageSetup().setCenterFooter(QStringLiteral("第 &P 页，共 &N 页"));
    preview::Document doc;
    ASSERT_EQ(layoutSheets({s}, doc, 2, 3), 2);
    EXPECT_TRUE(textsOf(doc.pages().item(1)).contains("第 2 页，共 3 页"));
    EXPECT_TRUE(textsOf(doc.pages().item(2)).contains("第 3 页，共 3 页"));
    // The footer stands below the cells, its bottom at the footer margin.
    const auto footer = doc.pages().item(1).texts().back();
    EXPECT_NEAR(footer.y + footer.height, (841.89 - 0.3 * 72) / 72, 1e-3);

    // A workbook's visible sheets make one job; page numbers run on.
    Workbook *book = s->workbook();
    book->sheet(2)->cells(1, 1).setValue("second");
    book->sheet(2)->pageSetup().setCenterFooter("&P/&N");
    preview::Document both;
    EXPECT_EQ(layoutSheets({s, book->sheet(2), book->sheet(3)}, both), 4);   // sheet 3 is empty
    EXPECT_TRUE(textsOf(both.pages().item(4)).contains("4/4"));
}

// Pages on which nothing of the sheet stands are not printed, nor counted:
// cells in use at A1 and T100 span four pages, two of them blank; a border
// alone, or a picture, makes a page.
TEST_F(PrintTest, BlankPagesAreNeitherPrintedNorCounted)
{
    Workbook *book = app.workbooks()->add();
    Worksheet *s = book->sheet(1);
    s->cells(1, 1).setValue(QStringLiteral("左上"));
    s->cells(100, 20).setValue(QStringLiteral("右下"));
    s->pageSetup().setCenterFooter("&P/&N");
    preview::Document doc;
    ASSERT_EQ(layoutSheets({s}, doc), 2);
    EXPECT_EQ(textsOf(doc.pages().item(1)), (QStringList{"左上", "1/2"}));
    EXPECT_EQ(textsOf(doc.pages().item(2)), (QStringList{"右下", "2/2"}));

    s->cells(100, 1).borders(xlEdgeBottom).setLineStyle(xlContinuous);
    s->shapes().addPicture(QStringLiteral(FX_SOURCE_DIR "/install/help/img/control-panel.png"), 600, 10, 40, 30);
    preview::Document more;
    EXPECT_EQ(layoutSheets({s}, more), 4);
}

TEST_F(PrintTest, CellsPrintWithFillsBordersAndPictures)
{
    Workbook *book = app.workbooks()->add();
    Worksheet *s = book->sheet(1);
    s->cells(1, 1).setValue("门窗立面");
    s->range("A1:C1").merge();
    s->range("A1").interior().setColorIndex(6);
    s->range("A2:C2").borders(xlEdgeBottom).setLineStyle(xlContinuous);
    s->cells(2, 2).setValue(12.5);
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    s->shapes().addPicture(png, "png", 10, 40, 80, 40);

    preview::Document doc;
    ASSERT_EQ(layoutSheets({s}, doc), 1);
    const preview::Page &page = doc.pages().item(1);
    int fills = 0, pictures = 0, borders = 0;
    double mergedWidth = 0;
    for (const auto &it : page.items()) {
        if (auto *r = std::get_if<preview::RectItem>(&it)) {
            ++fills;
            EXPECT_EQ(r->rgb, 0xFFFF00u);
            mergedWidth = r->width;
        } else if (std::get_if<preview::PictureItem>(&it)) {
            ++pictures;
        } else if (auto *l = std::get_if<preview::LineItem>(&it)) {
            borders += l->weight > 0;
        }
    }
    EXPECT_EQ(fills, 1);
    EXPECT_NEAR(mergedWidth, 3 * 48.0 / 72, 1e-6);   // the merged cell fills three columns
    EXPECT_EQ(pictures, 1);
    EXPECT_EQ(borders, 3);
    const auto texts = page.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "12.5");
    EXPECT_EQ(texts[1].align, preview::AlignFooter);   // numbers stand at the right

    preview::Document empty;
    EXPECT_EQ(layoutSheets({book->sheet(2)}, empty), 0);
}

// A number shows as many digits as its cell holds: the General format gives
// up decimals, then takes the exponent form; "#" fills a cell that no form fits.
TEST(NumberFormat, NumbersTakeTheFormThatFitsTheirCell)
{
    const struct {
        double value;
        const char *format;
        int characters;   // the cell holds this many characters
        const char *shown;
    } cases[] = {
        {160.90256, "General", 11, "160.90256"},
        {160.90256, "General", 8, "160.9026"},
        {160.90256, "General", 7, "160.903"},
        {160.90256, "General", 6, "160.9"},     // "160.90" loses its zero
        {160.90256, "General", 4, "161"},
        {160.90256, "General", 2, "##"},
        {-160.90256, "General", 6, "-160.9"},
        {0.01234567, "General", 6, "0.0123"},
        {0.000123456, "General", 6, "0.0001"},
        {0.000123456, "General", 5, "1E-04"},    // "0.000" would show no digit of it
        {1234567, "General", 7, "1234567"},
        {1234567, "General", 6, "1E+06"},
        {12345678, "General", 7, "1.2E+07"},
        {123456789012.0, "General", 11, "1.23457E+11"},
        {123456789012.0, "General", 8, "1.23E+11"},
        {0.9817, "G/通用格式", 4, "0.98"},
        {160.9, "0.00", 6, "160.90"},
        {160.9, "0.00", 5, "#####"},            // a fixed format keeps its decimals
        {0.9817, "0.00%", 5, "#####"},
        {45000, "yyyy-m-d", 6, "######"},
    };
    for (const auto &c : cases) {
        const auto oneDigitEach = [](QChar) { return 1.0; };
        EXPECT_EQ(fittedNumberText(c.value, QString::fromUtf8(c.format), c.characters, oneDigitEach),
                  QString::fromLatin1(c.shown))
            << c.value << " " << c.format << " in " << c.characters;
    }
}

// A number's text is measured by its characters, as a spreadsheet measures
// it: here a digit 1, a comma, point or blank 0.5, a minus or ")" 0.6. The
// Comma style's " 1,036.00 " takes 8 (it was counted 10 and showed "#"),
// its "*" fill nothing, a "_x" blank the width of x, a "?" place a digit's.
TEST(NumberFormat, AFormattedNumberIsMeasuredCharacterByCharacter)
{
    const auto width = [](QChar c) {
        switch (c.unicode()) {
        case ',': case '.': case ' ': return 0.5;
        case '-': case ')': return 0.6;
        default: return 1.0;
        }
    };
    const QString comma = commaStyleFormat();
    const struct {
        double value;
        QString format;
        double room;
        const char *shown;
    } cases[] = {
        {1036, comma, 8, " 1,036.00 "},
        {1036, comma, 7.9, "#######"},
        {-1036, comma, 8.6, " -1,036.00 "},
        {-1036, comma, 8.5, "########"},
        {0, comma, 3.6, " -   "},          // "-" and two digit places of blank
        {0, comma, 3.5, "###"},
        {1036, QStringLiteral("#,##0.00_)"), 7.6, "1,036.00 "},
        {1036, QStringLiteral("#,##0.00_)"), 7.5, "#######"},
        {1.5, QStringLiteral("0.0?"), 3.5, "1.5 "},  // a "?" place is blank, not a zero
        {1.25, QStringLiteral("0.0?"), 3.5, "1.25"},
        {12, QStringLiteral("??0"), 3, " 12"},
        // A General number keeps as many characters as digits fit, and
        // what its point is narrower than a digit is given back: 7.5 holds
        // seven characters, then eight.
        {160.90256, QStringLiteral("General"), 7.5, "160.9026"},
        {160.90256, QStringLiteral("General"), 7.4, "160.903"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fittedNumberText(c.value, c.format, c.room, width), QString::fromUtf8(c.shown))
            << c.value << " " << c.format.toStdString() << " in " << c.room;
}

// On paper a number takes the form the screen shows, by the column's width
// in characters (a column w wide holds w characters); where the printed font
// makes it wider than its cell it is set in a smaller type. Worked by hand
// for the new workbook's font, 宋体 (Noto Serif CJK SC) at 12 points: digits
// 6.68 points, the point 3.92; a column of w characters prints (7w + 5) ×
// 0.75 points wide, 2 points of it kept free on each side (w = 9: 51 points
// for "160.90256", 47 points wide, so it is set smaller).
TEST_F(PrintTest, NumbersPrintInTheFormThatFitsTheirColumn)
{
    Workbook *book = app.workbooks()->add();
    Worksheet *s = book->sheet(1);
    const struct {
        double width;
        const char *shown;
        bool smaller;
    } columns[] = {{11, "160.90256", false}, {9, "160.90256", true}, {8, "160.9026", true}, {6, "160.9", false},
                   {4, "161", false}, {3, "161", true}, {2, "##", true}};
    int c = 1;
    for (const auto &col : columns) {
        s->cells(1, c).setValue(160.90256);
        s->cells(1, c).setColumnWidth(col.width);
        ++c;
    }
    // A merged cell counts its columns and the padding between them: 2 + 2.5
    // + 5/7 characters hold "1E+06".
    s->cells(2, 7).setValue(1234567.0);
    s->cells(2, 8).setColumnWidth(2.5);
    s->range("G2:H2").merge();
    preview::Document doc;
    ASSERT_EQ(layoutSheets({s}, doc), 1);
    QStringList shown;
    for (const auto &col : columns)
        shown << QString::fromLatin1(col.shown);
    const auto texts = doc.pages().item(1).texts();
    ASSERT_EQ(int(texts.size()), 8);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(texts[i].text, shown[i]) << columns[i].width;
        EXPECT_EQ(texts[i].font.size < 12, columns[i].smaller) << columns[i].width;
    }
    EXPECT_EQ(texts[7].text, "1E+06");
}

TEST_F(PrintTest, PdfPrinterWritesOneFilePerJob)
{
    Worksheet *s = sheetWithRows(10);
    auto target = std::make_shared<PdfPrintTarget>(tmp.filePath("out.pdf"));
    auto taken = [&] {
        QStringList told;
        for (const PdfPrintTarget::Job &job : target->takeJobs()) {
            told << QStringLiteral("%1 %2 %3").arg(job.number).arg(QFileInfo(job.file).fileName()).arg(job.pages);
            EXPECT_TRUE(QFile::exists(job.file)) << job.file.toStdString();
        }
        return told;
    };
    app.setPrintTarget(target);
    s->printOut();
    EXPECT_TRUE(QFile::exists(tmp.filePath("out.pdf")));
    s->pageSetup().setPrintArea("A1:A2");
    s->workbook()->printOut();
    s->printOut();
    // Several jobs: each file carries its job's number, the first one's too.
    EXPECT_FALSE(QFile::exists(tmp.filePath("out.pdf")));
    for (const char *name : {"out1.pdf", "out2.pdf", "out3.pdf"}) {
        QFile f(tmp.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        EXPECT_TRUE(f.read(5) == "%PDF-") << name;
    }
    EXPECT_EQ(taken(), (QStringList{"1 out1.pdf 1", "2 out2.pdf 1", "3 out3.pdf 1"}));
    EXPECT_EQ(app.printSelectedSheets(), 1);
    EXPECT_EQ(target->jobs(), 4);
    EXPECT_EQ(taken(), QStringList{"4 out4.pdf 1"});

    // A single job handed out as FILE keeps that name when more jobs follow.
    QFile::remove(tmp.filePath("one1.pdf"));
    auto one = std::make_shared<PdfPrintTarget>(tmp.filePath("one.pdf"));
    app.setPrintTarget(one);
    s->printOut();
    ASSERT_EQ(one->takeJobs().value(0).file, tmp.filePath("one.pdf"));
    s->printOut();
    EXPECT_TRUE(QFile::exists(tmp.filePath("one.pdf")));
    EXPECT_FALSE(QFile::exists(tmp.filePath("one1.pdf")));
    EXPECT_EQ(one->takeJobs().value(0).file, tmp.filePath("one2.pdf"));
    EXPECT_TRUE(QFile::exists(tmp.filePath("one2.pdf")));
    app.setPrintTarget(target);

    // An empty sheet sends no job; bad arguments are refused.
    s->workbook()->sheet(2)->printOut();
    EXPECT_EQ(target->jobs(), 4);
    EXPECT_THROW(s->printOut(3, 2), fx::VbError);
}

// Print titles, headers, footers and page breaks of a workbook written by
// another program are read, kept through a save and read back by it.
TEST_F(PrintTest, PrintSettingsTravelThroughTheFile)
{
    const QString path = tmp.filePath("titles.xlsx");
    const auto wrote = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
from openpyxl.worksheet.pagebreak import Break
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "下料单"
for r in range(1, 61):
    ws.cell(row=r, column=1, value="行%d" % r)
ws.print_title_rows = "1:2"
ws.print_title_cols = "A:A"
ws.oddHeader.left.text = "第&P页"
ws.oddFooter.center.text = "共&N页"
ws.row_breaks.append(Break(id=30))
wb.save(sys.argv[1])
)"), {path});
    ASSERT_EQ(wrote.status, 0) << wrote.err.toStdString();

    Workbook *book = app.workbooks()->open(path);
    Worksheet *s = book->sheet(1);
    PageSetup ps = s->pageSetup();
    EXPECT_EQ(ps.printTitleRows(), "$1:$2");
    EXPECT_EQ(ps.printTitleColumns(), "$A:$A");
    EXPECT_EQ(ps.leftHeader(), "第&P页");
    EXPECT_EQ(ps.centerFooter(), "共&N页");
    ASSERT_EQ(s->hPageBreaks().count(), 1);
    EXPECT_EQ(s->hPageBreaks().location(1), 31);
    preview::Document doc;
    EXPECT_EQ(layoutSheets({s}, doc), 2);
    EXPECT_TRUE(textsOf(doc.pages().item(2)).contains("第2页"));

    ps.setRightHeader("&A");
    s->hPageBreaks().add(s->range("A41"));
    s->range("1:1").insert(xlShiftDown);            // the titles move with their rows
    const QString saved = tmp.filePath("saved.xlsx");
    book->saveAs(saved);
    const auto read = fx::shelltest::runPython(QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws.print_title_rows, ws.print_title_cols)
print(ws.oddHeader.left.text, ws.oddHeader.right.text, ws.oddFooter.center.text)
print(sorted(b.id for b in ws.row_breaks.brk))
)"), {saved});
    ASSERT_EQ(read.status, 0) << read.err.toStdString();
    EXPECT_EQ(read.out.trimmed().split('\n'), (QStringList{"$2:$3 $A:$A", "第&P页 &A 共&N页", "[31, 41]"}));
}
