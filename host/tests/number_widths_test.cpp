// The screen and the printed page of a workbook another program wrote, at
// its own column widths, beside LibreOffice's page of the same book.
#include "host/sheet_view.h"
#include "host/shell.h"
#include "host/testing/shell_run.h"

#include "platform/excel/application.h"
#include "platform/excel/sheet_print.h"
#include "platform/excel/workbook.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fx::shell;

namespace {

int argc = 1;
char arg0[] = "shell_window_tests";
char *argv[] = {arg0, nullptr};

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
    const auto lo = fx::shelltest::runPython(QStringLiteral(R"py(
import sys, os, subprocess, tempfile, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
cells = [(160.90256, 4), (1234567.891, 6), (160.90256, 5), (1234567.891, 5), (160.90256, 6), (1234567.891, 8),
         (-160.90256, 5), (12345.678, 7), (0.25, 5), (160.90256, 10)]
for i, (v, w) in enumerate(cells, 1):
    ws.cell(1, i, v)
    ws.column_dimensions[openpyxl.utils.get_column_letter(i)].width = w
wb.save(sys.argv[1])
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                    "--convert-to", "pdf", "--outdir", tmp, sys.argv[1]], check=True, capture_output=True)
    text = subprocess.run(["pdftotext", "-layout", os.path.join(tmp, "widths.pdf"), "-"], check=True,
                          capture_output=True, text=True).stdout
print(" ".join(text.split()))
)py"),
                                               {book});
    ASSERT_EQ(lo.status, 0) << lo.err.toStdString();
    auto forms = [](QStringList texts) {
        for (QString &t : texts)
            if (t.count(QLatin1Char('#')) == t.size())
                t = QStringLiteral("#");
        return texts.join(QLatin1Char(' '));
    };
    const QString libreOffice = forms(lo.out.trimmed().split(QLatin1Char(' ')));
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

} // namespace
