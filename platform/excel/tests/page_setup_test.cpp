/*
 * Checks worksheet page setup in two steps. The first covers its defaults and the setters' range
 * checks; the second covers how margins, orientation, zoom or fit-to-page and the print area are
 * written into a saved xlsx and read back on reopening. Saved files go to the fixture's temporary
 * directory, and zipParts returns the file's XML parts by name, so the tests can look for exact
 * elements.
 */
#include "platform/excel/excel.h"

#include "common/vb.h"
#include "platform/ui/scripted_ui.h"
#include "zip_parts.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fx::excel;
using excel_test::zipParts;

namespace {

struct PageSetupTest : ::testing::Test {
    fx::ScopedScriptedUi scripted;
    Application app;
    QTemporaryDir tmp;
};

} // namespace

TEST_F(PageSetupTest, PropertiesCheckTheirValues)
{
    Workbook *book = app.workbooks()->add();
    PageSetup ps = book->sheet(1)->pageSetup();
    EXPECT_EQ(ps.orientation(), xlPortrait);
    EXPECT_EQ(ps.zoom().toInt(), 100);
    EXPECT_TRUE(ps.printArea().isEmpty());
    ps.setPrintArea("a1:r34");
    EXPECT_EQ(ps.printArea(), "$A$1:$R$34");
    ps.setPrintArea("");
    EXPECT_TRUE(ps.printArea().isEmpty());
    // Zoom false means the sheet is fitted to pages instead of scaled. fitToPagesTall(false) is
    // kept as false, while the width stays at its default of 1 page.
    ps.setZoom(false);
    EXPECT_EQ(ps.zoom(), QVariant(false));
    ps.setFitToPagesTall(false);
    EXPECT_EQ(ps.fitToPagesTall(), QVariant(false));
    EXPECT_EQ(ps.fitToPagesWide().toInt(), 1);
    struct Bad { const char *what; std::function<void()> set; };
    const Bad bad[] = {
        {"orientation 3", [&] { ps.setOrientation(3); }},
        {"zoom 5", [&] { ps.setZoom(5); }},
        {"zoom true", [&] { ps.setZoom(true); }},
        {"negative margin", [&] { ps.setLeftMargin(-1); }},
        {"fit 0 pages", [&] { ps.setFitToPagesWide(0); }},
        {"print area not a range", [&] { ps.setPrintArea("no such"); }},
    };
    // Each setter in the table must refuse its value with a VbError.
    for (const Bad &b : bad)
        EXPECT_THROW(b.set(), fx::VbError) << b.what;
}

TEST_F(PageSetupTest, IsStoredAsMarginsSetupAndPrintAreaAndReadBack)
{
    Workbook *book = app.workbooks()->add();
    Worksheet *ws = book->sheet(2);
    ws->setName("门窗'表");
    PageSetup ps = ws->pageSetup();
    ps.setLeftMargin(28);
    ps.setRightMargin(28);
    ps.setBottomMargin(30);
    ps.setTopMargin(30);
    ps.setFooterMargin(18);
    ps.setOrientation(xlLandscape);
    ps.setPrintArea("$A$1:$R$34");
    book->sheet(1)->pageSetup().setZoom(false);
    book->sheet(1)->pageSetup().setFitToPagesTall(false);
    book->sheet(3)->pageSetup().setZoom(85);
    const QString file = tmp.filePath("setup.xlsx");
    book->saveAs(file);

    const QByteArray s2 = zipParts(file).value("xl/worksheets/sheet2.xml");
    // Margins are set in points and stored in inches: 28 / 72 = 0.388888888889, 30 / 72 =
    // 0.416666666667, and the footer's 18 / 72 = 0.25. The header margin, never set, is written as
    // 0.3.
    EXPECT_TRUE(s2.contains("<pageMargins left=\"0.388888888889\" right=\"0.388888888889\" top=\"0.416666666667\" "
                            "bottom=\"0.416666666667\" header=\"0.3\" footer=\"0.25\"/>")) << s2.toStdString();
    EXPECT_TRUE(s2.contains("<pageSetup paperSize=\"9\" orientation=\"landscape\"/>"));
    const QByteArray s1 = zipParts(file).value("xl/worksheets/sheet1.xml");
    // Sheet 1 has zoom off, so it is marked fitToPage, and its fitToPagesTall(false) is written as
    // fitToHeight="0".
    EXPECT_TRUE(s1.contains("<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>"));
    EXPECT_TRUE(s1.contains("<pageSetup paperSize=\"9\" fitToHeight=\"0\" orientation=\"portrait\"/>"));
    EXPECT_TRUE(zipParts(file).value("xl/worksheets/sheet3.xml").contains("scale=\"85\""));
    // The print area becomes a defined name scoped by localSheetId. That id counts from 0, so
    // sheet 2 gives 1, and the quote in 门窗'表 is doubled inside the quoted sheet name.
    EXPECT_TRUE(zipParts(file).value("xl/workbook.xml")
                    .contains("<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">'门窗''表'!$A$1:$R$34</definedName></definedNames>"));
    book->close(false);

    Workbook *again = app.workbooks()->open(file);
    PageSetup rp = again->sheet(2)->pageSetup();
    EXPECT_NEAR(rp.leftMargin(), 28, 1e-6);
    EXPECT_NEAR(rp.topMargin(), 30, 1e-6);
    EXPECT_NEAR(rp.footerMargin(), 18, 1e-6);
    // The unset header margin of 0.3 inch reads back as 0.3 × 72 = 21.6 points.
    EXPECT_NEAR(rp.headerMargin(), 21.6, 1e-6);
    EXPECT_EQ(rp.orientation(), xlLandscape);
    EXPECT_EQ(rp.printArea(), "$A$1:$R$34");
    EXPECT_EQ(again->sheet(1)->pageSetup().zoom(), QVariant(false));
    EXPECT_EQ(again->sheet(1)->pageSetup().fitToPagesTall(), QVariant(false));
    EXPECT_EQ(again->sheet(3)->pageSetup().zoom().toInt(), 85);
    EXPECT_TRUE(again->sheet(1)->pageSetup().printArea().isEmpty());

    // Saved again, the print area is written once and a fitted sheet becomes zoomed.
    again->sheet(1)->pageSetup().setZoom(90);
    const QString file2 = tmp.filePath("setup2.xlsx");
    again->saveAs(file2);
    EXPECT_EQ(zipParts(file2).value("xl/workbook.xml").count("_xlnm.Print_Area"), 1);
    EXPECT_TRUE(zipParts(file2).value("xl/worksheets/sheet1.xml").contains("fitToPage=\"0\""));
}
