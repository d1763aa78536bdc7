// The screen and the printed page of a workbook another program wrote, at
// its own column widths, beside LibreOffice's page of the same book.
#include "host/sheet_view.h"
#include "host/shell.h"
#include "host/testing/shell_run.h"

#include "platform/excel/application.h"
#include "platform/excel/sheet_print.h"
#include "platform/excel/workbook.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fx::shell;

namespace {

int argc = 1;
char arg0[] = "shell_window_tests";
char *argv[] = {arg0, nullptr};

// The text of every page of a PDF, one list of its non-empty lines (each
// trimmed) a page, as pdftotext reads it.
QList<QStringList> pdfPages(const QString &pdf)
{
    const auto run = fx::shelltest::runPython(QStringLiteral(R"py(
import subprocess, sys
text = subprocess.run(["pdftotext", "-layout", sys.argv[1], "-"], check=True, capture_output=True, text=True).stdout
for page in text.split("\f"):
    print("|".join(line.strip() for line in page.splitlines() if line.strip()))
)py"),
                                               {pdf});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    QList<QStringList> pages;
    for (const QString &line : run.out.split(QLatin1Char('\n')))
        if (!line.isEmpty())
            pages << line.split(QLatin1Char('|'));
    return pages;
}

// A figure of "#" alone, however many: the programs fill a cell differently.
QString form(const QString &text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && t.count(QLatin1Char('#')) == t.size() ? QStringLiteral("#") : t;
}

TEST(SheetView, ABooksOwnColumnWidthsShowAndPrintItsNumbersAsLibreOfficeDoes)
{
    // Written by openpyxl with widths of its own (a file's width holds the
    // column's padding: 4 is 3.29 characters of digits); LibreOffice prints
    // the same book, and the screen, the page and LibreOffice's page show
    // each number in one form ("#" filling a cell alike, however many).
    if (!QApplication::instance())
        new QApplication(argc, argv);   // left to the end of the process, as Qt wants
    QTemporaryDir tmp;
    const QString book = tmp.filePath("widths.xlsx");
    const auto written = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
cells = [(160.90256, 4), (1234567.891, 6), (160.90256, 5), (1234567.891, 5), (160.90256, 6), (1234567.891, 8),
         (-160.90256, 5), (12345.678, 7), (0.25, 5), (160.90256, 10)]
for i, (v, w) in enumerate(cells, 1):
    ws.cell(1, i, v)
    ws.column_dimensions[openpyxl.utils.get_column_letter(i)].width = w
wb.save(sys.argv[1])
)py"),
                                                    {book});
    ASSERT_EQ(written.status, 0) << written.err.toStdString();
    const auto lo = fx::shelltest::printWithLibreOffice(book, tmp.filePath("libreoffice.pdf"));
    ASSERT_EQ(lo.status, 0) << lo.err.toStdString();
    auto forms = [](const QStringList &texts) {
        QStringList out;
        for (const QString &t : texts)
            out << form(t);
        return out.join(QLatin1Char(' '));
    };
    const QList<QStringList> pages = pdfPages(tmp.filePath("libreoffice.pdf"));
    ASSERT_EQ(pages.size(), 1);
    const QString libreOffice = forms(pages[0].join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    EXPECT_EQ(libreOffice.toStdString(), "161 1E+06 161 # 160.9 1234568 -161 12346 0.25 160.90256");

    Shell shell(tmp.path());
    fx::excel::Workbook *opened = shell.application()->workbooks()->open(book);
    fx::excel::Worksheet *sheet = opened->sheet(1);
    SheetView view;
    view.resize(900, 300);
    view.showSheet(sheet);
    view.show();
    QStringList screen;
    for (int c = 0; c < 10; ++c)
        screen << view.cellText(view.sheetModel()->index(0, c)).text;
    fx::preview::Document doc;
    ASSERT_EQ(fx::excel::layoutSheets({sheet}, doc), 1);
    QStringList printed;
    for (const auto &t : doc.pages().item(1).texts())
        printed << t.text;
    EXPECT_EQ(forms(screen).toStdString(), libreOffice.toStdString());
    EXPECT_EQ(forms(printed).toStdString(), libreOffice.toStdString());
    view.grab().save(QStringLiteral(FX_TEST_TMP "/shell_file_widths.png"));
    shell.application()->setPrintTarget(std::make_shared<fx::excel::PdfPrintTarget>(QStringLiteral(FX_TEST_TMP "/shell_file_widths.pdf")));
    sheet->printOut();
}

TEST(SheetView, FormattedFiguresShowAndPrintAsLibreOfficePrintsThem)
{
    // The summary sheets' Comma style and other formats in columns of
    // several widths, in the book's font (宋体 12) and others: the screen,
    // the printed PDF and LibreOffice's PDF of the saved book show each
    // figure in one form, "#" where it does not fit. Each sheet holds one
    // column of one width. Figures are measured by the widths of their
    // characters: "1,036.00" with the Comma style's blanks is about eight
    // digits wide. LibreOffice sets 宋体's digits in another font here than
    // the suite (DejaVu Sans, narrower commas), so the cases keep a fifth
    // of a digit or more from a cell's edge in both.
    if (!QApplication::instance())
        new QApplication(argc, argv);
    struct Figure {
        double value;
        const char *format;   // "Comma": the built-in style
        const char *face;     // nullptr: the book's font
        double size;
        bool bold;
    };
    struct Column {
        double width;
        std::vector<Figure> figures;
    };
    const std::vector<Column> columns = {
        {7, {{99.5, "Comma", nullptr, 12, false}, {999, "Comma", nullptr, 12, false},
             {1036, "Comma", nullptr, 12, false}, {-1036, "Comma", nullptr, 12, false},
             {0, "Comma", nullptr, 12, false}, {1036, "#,##0.00", nullptr, 12, false},
             {1036, "0.00", nullptr, 12, false}, {1036, "Comma", "黑体", 12, false}}},
        {8, {{1036, "Comma", nullptr, 12, false}, {9999.99, "Comma", nullptr, 12, false},
             {-1036, "Comma", nullptr, 12, false}, {10360, "Comma", nullptr, 12, false},
             {1036, "Comma", "黑体", 12, false}, {1036, "Comma", nullptr, 14, false},
             {12345.6, "#,##0.00", nullptr, 12, false}}},
        {8.5, {{99.5, "Comma", nullptr, 12, false}, {1036, "Comma", nullptr, 12, false},
               {9999.99, "Comma", nullptr, 12, false}, {-1036, "Comma", nullptr, 12, false},
               {123456, "Comma", nullptr, 12, false}, {0, "Comma", nullptr, 12, false},
               {1036, "Comma", nullptr, 14, false}, {1036.8, "Comma", nullptr, 12, true}}},
        {9, {{10360, "Comma", nullptr, 12, false}, {99999.5, "Comma", nullptr, 12, false},
             {123456, "Comma", nullptr, 12, false}, {12345.6, "#,##0.00", nullptr, 12, false}}},
        {10, {{123456, "Comma", nullptr, 12, false}, {1234567, "Comma", nullptr, 12, false},
              {-10360, "Comma", nullptr, 12, false}, {1036, "Comma", nullptr, 14, false}}},
        {12, {{1234567, "Comma", nullptr, 12, false}, {-123456, "Comma", nullptr, 12, false}}},
    };
    QTemporaryDir tmp;
    Shell shell(tmp.path());
    fx::excel::Workbook *book = shell.application()->workbooks()->add();
    while (book->sheetsCount() < int(columns.size()))
        book->addSheet(nullptr, book->sheet(book->sheetsCount()));
    for (int i = 0; i < int(columns.size()); ++i) {
        fx::excel::Worksheet *sheet = book->sheet(i + 1);
        sheet->setName(QStringLiteral("宽%1").arg(columns[size_t(i)].width));
        sheet->cells(1, 1).setColumnWidth(columns[size_t(i)].width);
        int row = 1;
        for (const Figure &f : columns[size_t(i)].figures) {
            const fx::excel::Range cell = sheet->cells(row++, 1);
            cell.setValue(f.value);
            if (QString::fromLatin1(f.format) == QLatin1String("Comma"))
                cell.setStyle(QStringLiteral("Comma"));
            else
                cell.setNumberFormat(QString::fromLatin1(f.format));
            if (f.face)
                cell.font().setName(QString::fromUtf8(f.face));
            cell.font().setSize(f.size);
            cell.font().setBold(f.bold);
        }
    }
    const QString path = tmp.filePath("figures.xlsx");
    book->saveAs(path);
    const auto printedThere = fx::shelltest::printWithLibreOffice(path, tmp.filePath("libreoffice.pdf"));
    ASSERT_EQ(printedThere.status, 0) << printedThere.err.toStdString();
    const QList<QStringList> libreOffice = pdfPages(tmp.filePath("libreoffice.pdf"));
    ASSERT_EQ(libreOffice.size(), int(columns.size()));

    const QString printed = tmp.filePath("printed.pdf");
    shell.application()->setPrintTarget(std::make_shared<fx::excel::PdfPrintTarget>(printed));
    book->printOut();
    const QList<QStringList> paper = pdfPages(printed);
    ASSERT_EQ(paper.size(), int(columns.size()));

    SheetView view;
    view.resize(400, 400);
    view.show();
    for (int i = 0; i < int(columns.size()); ++i) {
        const Column &col = columns[size_t(i)];
        view.showSheet(book->sheet(i + 1));
        ASSERT_EQ(libreOffice[i].size(), qsizetype(col.figures.size())) << libreOffice[i].join(' ').toStdString();
        ASSERT_EQ(paper[i].size(), qsizetype(col.figures.size())) << paper[i].join(' ').toStdString();
        for (int r = 0; r < int(col.figures.size()); ++r) {
            const Figure &f = col.figures[size_t(r)];
            const QString screen = view.cellText(view.sheetModel()->index(r, 0)).text;
            const std::string what = QStringLiteral("%1 %2 %3 %4%5 in %6")
                                         .arg(f.value)
                                         .arg(QString::fromLatin1(f.format), QString::fromUtf8(f.face ? f.face : "宋体"))
                                         .arg(f.size)
                                         .arg(f.bold ? QStringLiteral(" bold") : QString())
                                         .arg(col.width)
                                         .toStdString();
            EXPECT_EQ(form(screen).toStdString(), form(libreOffice[i][r]).toStdString()) << what;
            EXPECT_EQ(form(paper[i][r]).toStdString(), form(libreOffice[i][r]).toStdString()) << what;
        }
        if (col.width == 8.5)
            view.grab().save(QStringLiteral(FX_TEST_TMP "/shell_comma_widths.png"));
    }
    QFile::remove(QStringLiteral(FX_TEST_TMP "/shell_comma_widths.pdf"));
    QFile::copy(printed, QStringLiteral(FX_TEST_TMP "/shell_comma_widths.pdf"));
}

} // namespace
