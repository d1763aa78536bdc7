/*
 * Checks how the engine reads and writes xlsx packages: library- and desktop-written fixtures open
 * with their values, formulas and styles, a save keeps the parts and elements the engine does not
 * model, and damaged, foreign, oversized or malformed packages are refused with a message that
 * names the file and the part. Other tests cover how a save behaves: scratch copies left by a
 * killed save, kept permissions, writing through links, read-only files and folders, and refusing
 * a workbook too large to be read again. The Xlsx fixture gives each test a scripted UI, an
 * Application and a scratch folder. openError turns a refused open into its message, and package
 * builds the one-sheet workbook of hostile_packages.h with chosen parts replaced. The memory-bound
 * checks fork a child under an address space limit and read its outcome back through a pipe.
 */
#include "platform/excel/excel.h"
#include "platform/excel/xlsx.h"
#include "host/testing/test_files.h"

#include "common/vb.h"
#include "platform/ui/scripted_ui.h"
#include "hostile_packages.h"
#include "zip_parts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <functional>
#include <utime.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fx::excel;
using excel_test::writeZip;
using excel_test::zipParts;

namespace {

// The folder of the fixture files, taken from the build's source directory. Tests that open a
// fixture as a workbook go through fx::shelltest::privateCopy; tests that only need its bytes or
// entries read this path directly.
const QString kFixtures = QStringLiteral(FX_SOURCE_DIR "/platform/excel/tests/fixtures/");

// Members are built in declaration order, so the scripted UI is in place before the Application
// exists, and they are destroyed in reverse order: the scratch folder goes first, then the
// Application, then the scripted UI.
struct Xlsx : ::testing::Test {
    fx::ScopedScriptedUi scripted;
    Application app;
    QTemporaryDir tmp;
    // Only joins the name to the scratch folder; no file is created.
    QString path(const QString &name) { return tmp.filePath(name); }
    // Returns the description of the VbError that opening the file throws, and also expects its
    // number to be 1004. An empty result means the file opened, so any contains() check of a
    // non-empty expected message fails.
    QString openError(const QString &file)
    {
        try {
            // A workbook that opens stays open here, which the later workbooks()->count() checks
            // would notice.
            app.workbooks()->open(file);
        } catch (const fx::VbError &e) {
            EXPECT_EQ(e.number(), 1004);
            return e.description();
        }
        return QString();
    }
    // A package of the one-sheet workbook of hostile_packages.h with these parts replaced.
    QString package(const QString &name, const QMap<QString, QByteArray> &parts)
    {
        // The map is walked in key order, so the replacing parts reach workbookParts sorted by
        // their names.
        std::vector<excel_test::GeneratedPart> replacing;
        for (auto it = parts.begin(); it != parts.end(); ++it)
            replacing.push_back(excel_test::fixedPart(it.key(), it.value()));
        // A failed write only marks the test failed; the path is returned either way, and the open
        // that follows then reports the missing file.
        EXPECT_TRUE(excel_test::writeGeneratedPackage(path(name), excel_test::workbookParts(replacing)));
        return path(name);
    }
};

// The opening of a worksheet part in the main namespace, up to <sheetData>. Callers append the
// rows and close both sheetData and worksheet themselves.
const QByteArray kSheetHead = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";

// The resident and virtual memory of this process now, in bytes.
qint64 statusBytes(const char *key)
{
    // Reads the Linux /proc status file. The result is 0 when the file cannot be opened or the key
    // is not found, so a caller gets a limit based on 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line looks like "VmSize:   123456 kB". The text after the key is trimmed, its first word
    // is read as kilobytes and multiplied by 1024; 123456 kB gives 126418944 bytes. The key must
    // include its colon, or the colon would become part of the number's word.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}


} // namespace

// The values keep their types: 1200 as a double, TRUE as a bool, "001" as text rather than the
// number 1, and spaces around a text are kept. Styles are read back through the VBA-style color
// indexes and constants.
TEST_F(Xlsx, OpensAWorkbookWrittenByALibraryWithValuesFormulasStylesAndMerges)
{
    Workbook *book = app.workbooks()->open(fx::shelltest::privateCopy(kFixtures + "styled.xlsx"));
    ASSERT_EQ(book->sheetsCount(), 3);
    EXPECT_EQ(book->name(), "styled.xlsx");
    EXPECT_EQ(book->activeSheet()->name(), "Sheet2");
    EXPECT_EQ(book->sheet(3)->visible(), xlSheetHidden);
    // Sheets can be looked up by their (Chinese) name as well as by position.
    Worksheet *ws = book->sheet("门窗表");
    EXPECT_EQ(ws->range("A1").value().toString(), "门窗立面");
    EXPECT_EQ(ws->range("A3").value(), QVariant(1200.0));
    EXPECT_EQ(ws->range("A4").value(), QVariant(true));
    EXPECT_EQ(ws->range("B4").value(), QVariant(QString("001")));
    EXPECT_EQ(ws->range("A5").value().toString(), "  spaced  ");
    // formula() gives the cell's formula with its leading "=", and text() gives the cached value
    // as the number format shows it, here with two decimals.
    EXPECT_EQ(ws->range("C3").formula(), "=A3*B3/1000000");
    EXPECT_EQ(ws->range("C3").text(), "1.80");
    EXPECT_EQ(ws->range("C4").value().toDouble(), 2700.25);
    EXPECT_EQ(errorCode(ws->range("D4").value()), xlErrDiv0);
    EXPECT_EQ(ws->range("B5").value().toString(), "5x");
    EXPECT_TRUE(ws->range("A1").font().bold());
    EXPECT_EQ(ws->range("A1").font().size(), 14);
    EXPECT_EQ(ws->range("A1").font().name(), "宋体");
    EXPECT_EQ(ws->range("A1").horizontalAlignment().toInt(), xlCenter);
    EXPECT_TRUE(ws->range("A1").wrapText());
    // Asked from B1, the merge area reports the whole merged block, in absolute form.
    EXPECT_EQ(ws->range("B1").mergeArea().address(), "$A$1:$C$1");
    EXPECT_EQ(ws->range("A3").interior().colorIndex().toInt(), 6);
    EXPECT_EQ(ws->range("B3").interior().colorIndex().toInt(), 4);
    EXPECT_EQ(ws->range("B3").font().colorIndex().toInt(), 3);
    EXPECT_TRUE(ws->range("B3").font().italic());
    EXPECT_EQ(ws->range("A3").borders(xlEdgeLeft).lineStyle().toInt(), xlContinuous);
    EXPECT_EQ(ws->range("A3").borders(xlEdgeBottom).weight().toInt(), xlMedium);
    EXPECT_EQ(ws->range("A3").borders(xlEdgeBottom).colorIndex().toInt(), 3);
    EXPECT_EQ(ws->range("A1").columnWidth(), 20);
    EXPECT_EQ(ws->range("A3").rowHeight(), 30);
}

// The edit made before saving is read back after the reopen, so the saved file holds the engine's
// own data together with the kept parts.
TEST_F(Xlsx, ARoundTripKeepsWhatTheEngineDoesNotModel)
{
    Workbook *book = app.workbooks()->open(fx::shelltest::privateCopy(kFixtures + "styled.xlsx"));
    book->sheet(1)->range("A2").setValue("改过");
    // Saved under an .xls name, yet the result is read below as a zip package, so the extension
    // does not choose the format. The workbook takes the new name.
    const QString out = path("材料统计.xls");
    book->saveAs(out);
    EXPECT_EQ(book->name(), "材料统计.xls");
    book->close(false);
    // zipParts maps each entry name of the saved package to its bytes.
    auto parts = zipParts(out);
    EXPECT_TRUE(parts.contains("xl/comments/comment1.xml"));
    EXPECT_TRUE(parts.contains("xl/drawings/commentsDrawing1.vml"));
    EXPECT_TRUE(parts.contains("xl/worksheets/_rels/sheet1.xml.rels"));
    const QByteArray sheet = parts.value("xl/worksheets/sheet1.xml");
    // Elements the engine does not model stay in sheet1.xml, and in the order the worksheet schema
    // requires: mergeCells before conditionalFormatting, pageMargins before legacyDrawing.
    EXPECT_TRUE(sheet.contains("<conditionalFormatting sqref=\"A3:A10\">"));
    EXPECT_TRUE(sheet.contains("<dataValidations"));
    EXPECT_TRUE(sheet.contains("r:id=\"anysvml\""));
    EXPECT_LT(sheet.indexOf("<mergeCells"), sheet.indexOf("<conditionalFormatting"));
    EXPECT_LT(sheet.indexOf("<pageMargins"), sheet.indexOf("<legacyDrawing"));
    // A defined name with a Chinese name, and the content type of the kept comments part, survive
    // as well.
    EXPECT_TRUE(parts.value("xl/workbook.xml").contains("<definedName name=\"数量\">"));
    EXPECT_TRUE(parts.value("[Content_Types].xml").contains("/xl/comments/comment1.xml"));

    // The reopen checks that the saved copy is readable and that the modelled formatting, merges,
    // widths, hidden state and active sheet came through.
    Workbook *again = app.workbooks()->open(out);
    Worksheet *ws = again->sheet(1);
    EXPECT_EQ(ws->range("A2").value().toString(), "改过");
    EXPECT_EQ(ws->range("C3").formula(), "=A3*B3/1000000");
    EXPECT_EQ(ws->range("B3").interior().colorIndex().toInt(), 4);
    EXPECT_EQ(ws->range("A3").borders(xlEdgeBottom).weight().toInt(), xlMedium);
    EXPECT_EQ(ws->range("B1").mergeArea().address(), "$A$1:$C$1");
    EXPECT_EQ(ws->range("A1").columnWidth(), 20);
    EXPECT_EQ(again->sheet(3)->visible(), xlSheetHidden);
    EXPECT_EQ(again->activeSheet()->name(), "Sheet2");
    // No temporary file is left beside the saved one (only the lock file of
    // the workbook, open again).
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({".~" + QFileInfo(out).fileName() + ".lock", QFileInfo(out).fileName()}));
}

// A file written by a desktop program, with a chart sheet beside a worksheet.
TEST_F(Xlsx, ReadsSharedStringsSharedFormulasAndChartSheets)
{
    Workbook *book = app.workbooks()->open(fx::shelltest::privateCopy(kFixtures + "desktop.xlsx"));
    ASSERT_EQ(book->sheetsCount(), 2);
    EXPECT_TRUE(book->sheet(2)->isChartSheet());
    // sheetsCount counts the chart sheet, while worksheets() holds only the one worksheet.
    EXPECT_EQ(book->worksheets().size(), 1);
    Worksheet *ws = book->sheet("铝材");
    EXPECT_EQ(ws->range("D1").value().toString(), "重量");
    EXPECT_EQ(ws->range("A2").value().toString(), "框料");
    EXPECT_EQ(ws->range("A4").value().toString(), " 扇料 ");
    EXPECT_EQ(ws->range("D3").formula(), "=B3*C3");
    EXPECT_EQ(ws->range("D3").value().toDouble(), 3202);
    EXPECT_EQ(ws->range("D3").text(), "3202.00");
    // The displayed text of B3 comes from its number format, trailing space included.
    EXPECT_EQ(ws->range("B3").text(), "800.5 ");
    EXPECT_EQ(errorCode(ws->range("D4").value()), xlErrNA);
    // Only the presence of a fill is checked here, not its exact index.
    EXPECT_EQ(ws->range("B2").interior().colorIndex().toInt() > 0, true);
    EXPECT_EQ(ws->range("B2").borders(xlEdgeTop).lineStyle().toInt(), xlContinuous);
    EXPECT_EQ(ws->range("A1").rowHeight(), 14.25);
    EXPECT_EQ(ws->range("A2").rowHeight(), 18);
    // The active cell comes from the file's selection on its active sheet.
    EXPECT_EQ(app.activeCell().address(), "$C$3");
    // D3 is =B3*C3: 800.5 × 4 gives the 3202 above, so with B3 set to 1000 it must recalculate to
    // 4000.
    ws->range("B3").setValue(1000);
    EXPECT_EQ(ws->range("D3").value().toDouble(), 4000);

    const QString out = path("desktop-out.xlsx");
    book->saveAs(out);
    auto parts = zipParts(out);
    // The calculation chain is dropped on save, together with its content type, while an unknown
    // custom part is kept byte for byte along with its relationship.
    EXPECT_FALSE(parts.contains("xl/calcChain.xml"));
    EXPECT_FALSE(parts.value("[Content_Types].xml").contains("calcChain"));
    EXPECT_EQ(parts.value("xl/custom/keep.xml"), QByteArray("<keep>unmodelled part</keep>"));
    EXPECT_TRUE(parts.value("xl/_rels/workbook.xml.rels").contains("custom/keep.xml"));
    EXPECT_TRUE(parts.contains("xl/chartsheets/sheet1.xml"));
    EXPECT_TRUE(parts.contains("xl/drawings/drawing1.xml"));
    const QByteArray sheet = parts.value("xl/worksheets/sheet1.xml");
    // View, page setup, drawing and tab color settings of the worksheet are written back as they
    // were read.
    EXPECT_TRUE(sheet.contains("state=\"frozen\""));
    EXPECT_TRUE(sheet.contains("view=\"pageBreakPreview\""));
    EXPECT_TRUE(sheet.contains("<pageSetup paperSize=\"9\" orientation=\"landscape\"/>"));
    EXPECT_TRUE(sheet.contains("<drawing r:id=\"rId1\"/>"));
    EXPECT_TRUE(sheet.contains("<tabColor rgb=\"FFFF0000\"/>"));
    EXPECT_TRUE(parts.value("xl/sharedStrings.xml").contains("<rFont val=\"宋体\"/>"));
    EXPECT_TRUE(parts.value("xl/styles.xml").contains("x14:slicerStyles"));
    book->close(false);
    // The reopened copy still holds the recalculated 4000 and the chart sheet.
    Workbook *again = app.workbooks()->open(out);
    EXPECT_EQ(again->sheet(1)->range("D3").value().toDouble(), 4000);
    EXPECT_TRUE(again->sheet(2)->isChartSheet());
}

TEST_F(Xlsx, ANewWorkbookSavesAndReadsBack)
{
    // A new workbook has at least two sheets, since sheet(2) is hidden below.
    Workbook *book = app.workbooks()->add();
    Worksheet *ws = book->sheet(1);
    ws->setName("统计表_主材");
    ws->range("A1").setValue("主材名称");
    ws->range("B2").setValue(12.5);
    ws->range("B3").setValue(7);
    ws->range("B4").setFormula("=SUM(B2:B3)");
    ws->range("C2").setValue(true);
    ws->range("C3").setFormula("=NA()");
    ws->range("A1:C4").interior().setColorIndex(36);
    ws->range("A1").font().setColorIndex(5);
    // Only the bottom edge of each cell in A1:C4 gets a border, so B4's bottom edge is checked
    // after the reopen.
    ws->range("A1:C4").borders(xlEdgeBottom).setLineStyle(xlContinuous);
    ws->range("B1").setColumnWidth(15.5);
    ws->range("A1:B1").setMergeCells(true);
    ws->range("B2").setNumberFormat("0.000");
    book->sheet(2)->setVisible(xlSheetHidden);
    const QString out = path("new.xlsx");
    book->saveAs(out);
    book->close(false);
    Workbook *again = app.workbooks()->open(out);
    Worksheet *w = again->sheet("统计表_主材");
    EXPECT_EQ(w->range("A1").value().toString(), "主材名称");
    EXPECT_EQ(w->range("B4").formula(), "=SUM(B2:B3)");
    // The SUM is recalculated from the saved cells: 12.5 + 7 = 19.5.
    EXPECT_EQ(w->range("B4").value().toDouble(), 19.5);
    EXPECT_EQ(w->range("C2").value(), QVariant(true));
    EXPECT_EQ(errorCode(w->range("C3").value()), xlErrNA);
    EXPECT_EQ(w->range("C4").interior().colorIndex().toInt(), 36);
    EXPECT_EQ(w->range("A1").font().colorIndex().toInt(), 5);
    EXPECT_EQ(w->range("B4").borders(xlEdgeBottom).lineStyle().toInt(), xlContinuous);
    EXPECT_EQ(w->range("B1").columnWidth(), 15.5);
    EXPECT_TRUE(w->range("B1").mergeCells());
    // The "0.000" format shows 12.5 as 12.500, so the number format was saved and read back.
    EXPECT_EQ(w->range("B2").text(), "12.500");
    EXPECT_EQ(again->sheet(2)->visible(), xlSheetHidden);
}

TEST_F(Xlsx, DamagedAndForeignFilesGiveAClearError)
{
    // The fixture's bytes are read once; the first case is built from them.
    QByteArray good;
    {
        QFile f(kFixtures + "styled.xlsx");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }
    // The write is not checked. A failed write leaves a missing or short file, which the open then
    // refuses anyway.
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path(name);
    };
    // The first half of a valid package loses the zip directory at its end and must be reported as
    // damaged (损坏).
    EXPECT_TRUE(openError(write("cut.xlsx", good.left(good.size() / 2))).contains("损坏"));
    // A tab-separated text file under an .xls name is treated as damaged, not as foreign.
    EXPECT_TRUE(openError(write("text.xls", "序号\t窗号\r\n")).contains("损坏"));
    // These 8 bytes followed by 504 zeros make a 512-byte file. It gets its own message,
    // containing 旧版, rather than the damaged one.
    EXPECT_TRUE(openError(write("old.xls", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, 0))).contains("旧版"));
    // A path that does not exist gives the not-found message (找不到), not the damaged one.
    EXPECT_TRUE(openError(path("missing.xlsx")).contains("找不到"));

    // Packages with a part missing or with sizes beyond the sheet.
    auto repack = [&](const QString &name, const QString &drop, const QString &part, const QByteArray &replacement) {
        // Starts from the fixture's entries, drops one (an empty name drops nothing), and adds or
        // replaces an entry when a part name is given.
        auto parts = zipParts(kFixtures + "styled.xlsx");
        parts.remove(drop);
        if (!part.isEmpty())
            parts.insert(part, replacement);
        int err = 0;
        // The package is written with libzip directly; the open's error code is not checked.
        zip_t *za = zip_open(QFile::encodeName(path(name)).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        // zip_source_buffer with freep 0 does not copy the data, and the data is read only at
        // zip_close. The std::list keeps each buffer alive, and at a fixed address, until then.
        std::list<QByteArray> keep;
        for (auto it = parts.begin(); it != parts.end(); ++it) {
            keep.push_back(it.value());
            zip_file_add(za, it.key().toUtf8().constData(),
                         zip_source_buffer(za, keep.back().constData(), zip_uint64_t(keep.back().size()), 0), 0);
        }
        // The entries are compressed and written out here.
        zip_close(za);
        return path(name);
    };
    // A package without workbook.xml, or without a sheet part that the workbook lists, is damaged.
    EXPECT_TRUE(openError(repack("noworkbook.xlsx", "xl/workbook.xml", QString(), {})).contains("损坏"));
    EXPECT_TRUE(openError(repack("nosheet.xlsx", "xl/worksheets/sheet2.xml", QString(), {})).contains("损坏"));
    // The dimension claims the whole grid, and the only row is numbered 2000000, beyond the last
    // row 1048576.
    const QByteArray huge = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                            "<dimension ref=\"A1:XFD1048576\"/><sheetData><row r=\"2000000\"><c r=\"A2000000\"><v>1</v></c></row>"
                            "</sheetData></worksheet>";
    EXPECT_TRUE(openError(repack("huge.xlsx", QString(), "xl/worksheets/sheet2.xml", huge)).contains("损坏"));
    // XFE is one column past the last column, XFD.
    const QByteArray wide = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                            "<sheetData><row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row></sheetData></worksheet>";
    EXPECT_TRUE(openError(repack("wide.xlsx", QString(), "xl/worksheets/sheet2.xml", wide)).contains("损坏"));
    // A shared-string index of 99, beyond the strings the package holds.
    const QByteArray badString = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                 "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>99</v></c></row></sheetData></worksheet>";
    EXPECT_TRUE(openError(repack("sst.xlsx", QString(), "xl/worksheets/sheet2.xml", badString)).contains("损坏"));
    // A DTD whose entities expand into each other must be refused, not expanded.
    const QByteArray entity = "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                              "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData/></worksheet>";
    EXPECT_TRUE(openError(repack("dtd.xlsx", QString(), "xl/worksheets/sheet2.xml", entity)).contains("损坏"));
    // A second cell table would hold the same cell twice (found by fuzzing:
    // the saved copy could not be read again).
    const QByteArray twice = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                             "<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c></row></sheetData>"
                             "<sheetData><row r=\"1\"><c r=\"A1\"><v>5</v></c></row></sheetData></worksheet>";
    // Here the message names the repeated element rather than saying the file is damaged.
    EXPECT_TRUE(openError(repack("twice.xlsx", QString(), "xl/worksheets/sheet2.xml", twice)).contains("sheetData"));
    // None of the refused opens left a workbook open.
    EXPECT_EQ(app.workbooks()->count(), 0);
    // A good file still opens after all that.
    EXPECT_EQ(app.workbooks()->open(fx::shelltest::privateCopy(kFixtures + "styled.xlsx"))->sheetsCount(), 3);
}

TEST_F(Xlsx, CraftedTextsAndFormulasBeyondTheCellLimitsAreRefusedNamingThePart)
{
    Workbook *book = app.workbooks()->add();
    book->sheet(1)->range("A1").setValue("门窗");
    // Alerts are off so saveAs does not ask before writing.
    app.setDisplayAlerts(false);
    book->saveAs(path("base.xlsx"));
    book->close(false);
    // The package the engine wrote; each case below replaces one entry of a copy of it.
    const auto base = zipParts(path("base.xlsx"));
    ASSERT_TRUE(base.contains("xl/sharedStrings.xml"));
    ASSERT_TRUE(base.contains("xl/worksheets/sheet1.xml"));
    // A shared-strings part holding exactly one string.
    auto sst = [](const QByteArray &text) {
        return "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"1\" uniqueCount=\"1\"><si><t>"
            + text + "</t></si></sst>";
    };
    // A worksheet with a single cell in row 3, so the messages can name cells such as A3, C3 and
    // D3.
    auto sheet = [](const QByteArray &cell) {
        return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"3\">" + cell
            + "</row></sheetData></worksheet>";
    };
    // 70 parentheses around 1 nest deeper than the 64 levels the message names.
    QByteArray deep = QByteArray(70, '(') + "1" + QByteArray(70, ')');
    // "1" and 4500 copies of "+1" make 9001 characters, beyond the 8192 in the message.
    QByteArray longFormula = "1" + QByteArray("+1").repeated(4500);
    // The file name is also expected in each message, by the check below the table.
    struct Case { const char *file; const char *part; QByteArray data; QString expect; };
    // 32 << 20 is 33554432 bytes of one letter, which compresses to a small entry. It gets a
    // different message from the 40000-character string, because it is caught before parsing.
    const Case cases[] = {
        // One 32 MB string from a file of some 40 KB: refused before it is parsed.
        {"huge.xlsx", "xl/sharedStrings.xml", sst(QByteArray(32 << 20, 'a')), "xl/sharedStrings.xml 中有一段文字超过"},
        {"long.xlsx", "xl/sharedStrings.xml", sst(QByteArray(40000, 'b')), "xl/sharedStrings.xml：第 1 个字符串超过"},
        {"entities.xlsx", "xl/sharedStrings.xml", sst(QByteArray("&amp;").repeated(40000)), "第 1 个字符串超过"},
        {"inline.xlsx", "xl/worksheets/sheet1.xml",
         sheet("<c r=\"A3\" t=\"inlineStr\"><is><t>" + QByteArray(40000, 'c') + "</t></is></c>"),
         "xl/worksheets/sheet1.xml：单元格 A3 的文字超过"},
        {"deep.xlsx", "xl/worksheets/sheet1.xml", sheet("<c r=\"C3\"><f>" + deep + "</f><v>1</v></c>"), "单元格 C3：公式的括号和函数嵌套超过 64 层"},
        {"longf.xlsx", "xl/worksheets/sheet1.xml", sheet("<c r=\"D3\"><f>" + longFormula + "</f></c>"), "单元格 D3：公式长度超过 8192"},
    };
    // Each case starts from a fresh copy of base, so only its own part differs.
    for (const Case &c : cases) {
        auto parts = base;
        parts.insert(c.part, c.data);
        writeZip(path(c.file), parts);
        const QString error = openError(path(c.file));
        EXPECT_TRUE(error.contains(c.expect)) << c.file << ": " << error.toStdString();
        // The message names the workbook file as well as the part.
        EXPECT_TRUE(error.contains(c.file)) << error.toStdString();
    }
    // None of the crafted files stayed open.
    EXPECT_EQ(app.workbooks()->count(), 0);

    // A text of exactly the cell limit opens.
    auto parts = base;
    // 32767 characters is accepted: the cell limit is inclusive. The text is ASCII, so its QString
    // size equals its byte count.
    parts.insert("xl/sharedStrings.xml", sst(QByteArray(32767, 'd')));
    writeZip(path("limit.xlsx"), parts);
    EXPECT_EQ(app.workbooks()->open(path("limit.xlsx"))->sheet(1)->range("A1").value().toString().size(), 32767);
}

TEST_F(Xlsx, EntriesWhoseNamesClimbOutOfThePackageAreDroppedOnRead)
{
    // The fixture's entries are read and written back, each with one added entry whose name climbs
    // out of the package.
    auto parts = zipParts(kFixtures + "styled.xlsx");
    // Parent steps, an absolute path, backslash separators and a drive letter each try to leave
    // the package.
    for (const char *name : {"../evil.txt", "xl/../../evil.txt", "/etc/evil.txt", "xl\\..\\..\\evil.txt", "C:/evil.txt"})
        parts.insert(name, "not a part");
    writeZip(path("climb.xlsx"), parts);
    Workbook *book = app.workbooks()->open(path("climb.xlsx"));
    // Set after the open and before saveAs, so the save does not ask.
    app.setDisplayAlerts(false);
    book->saveAs(path("saved.xlsx"));
    const auto saved = zipParts(path("saved.xlsx"));
    for (const QString &name : saved.keys())
        EXPECT_FALSE(name.contains("evil")) << name.toStdString();
    EXPECT_TRUE(saved.contains("xl/theme/theme1.xml")); // parts the engine does not model are still kept
    // Nothing was written one level above the scratch folder.
    EXPECT_FALSE(QFile::exists(QDir(tmp.path()).absoluteFilePath("../evil.txt")));
}

TEST_F(Xlsx, ASaveKilledBeforeItsRenameKeepsTheOldFilePrivateAndALaterSaveClearsItsLeftovers)
{
    app.setDisplayAlerts(false);
    Workbook *book = app.workbooks()->add();
    book->sheet(1)->range("A1").setValue("旧");
    book->saveAs(path("job.xlsx"));
    // Owner-only permissions, so the check below can see that the scratch copy takes the
    // workbook's permissions.
    ASSERT_TRUE(QFile::setPermissions(path("job.xlsx"), QFile::ReadOwner | QFile::WriteOwner));
    // A change, so the killed save has new content to write.
    book->sheet(1)->range("A1").setValue("新");
    // Sets the access and modification times an hour back, so the leftovers look old rather than
    // in use.
    auto age = [&](const QString &name) {
        struct utimbuf t = {::time(nullptr) - 3600, ::time(nullptr) - 3600};
        ::utime(QFile::encodeName(path(name)).constData(), &t);
    };
    // Writes a short partial file and ages it.
    auto touch = [&](const QString &name) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("partial");
        f.close();
        age(name);
    };
    touch(".~job.xlsx.0badf00d.tmp.Ab12Cd");   // the zip library's scratch file of an older kill
    touch(".~other.xlsx.0123abcd.tmp");        // another workbook's: not ours to clear
    touch("~job.xlsx.tmp");                    // a user's file of a similar name

    // The save runs in a child process that is killed between writing and renaming.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // In the child, the hook kills the process with SIGKILL after the scratch copy is written and
    // before it is renamed, so no cleanup runs. The catch and the _exit(0) are reached only if the
    // hook never fired, and the parent then sees a normal exit and fails.
    if (pid == 0) {
        setBeforeRenameHookForTests([](const QString &) { ::kill(::getpid(), SIGKILL); });
        try {
            book->save();
        } catch (...) {
        }
        // _exit skips the destructors of the child's copies of the fixture; QTemporaryDir's would
        // remove the scratch folder the parent still checks.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A death by SIGKILL proves that the save got as far as the rename hook.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The pattern matches this workbook's scratch names with any random suffix, and leaves out
    // .~other.xlsx and ~job.xlsx.tmp.
    const QStringList ours = {QStringLiteral(".~job.xlsx.*.tmp*")};
    const auto hidden = QDir::Files | QDir::Hidden;
    // The killed save cleared the older scratch file first; its own complete
    // copy is left, as private as the workbook it was to replace.
    const QStringList left = QDir(tmp.path()).entryList(ours, hidden);
    ASSERT_EQ(left.size(), 1);
    // 0x7077 keeps Qt's owner, group and other bits and drops the current-user bits (0x0700), so
    // the comparison is of the file mode alone.
    EXPECT_EQ(QFile::permissions(path(left[0])) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    {
        // A separate Application in its own scope is destroyed before the next save. It still
        // reads the old value, so the file was not replaced.
        Application other;
        EXPECT_EQ(other.workbooks()->open(path("job.xlsx"))->sheet(1)->range("A1").value(), QVariant("旧"));
    }

    // The next save clears it at once: no process holds it, so its save is gone.
    book->save();
    // Only this workbook's scratch files are cleared; the other workbook's file and the user's
    // file of a similar name stay.
    EXPECT_TRUE(QDir(tmp.path()).entryList(ours, hidden).isEmpty());
    EXPECT_TRUE(QFile::exists(path(".~other.xlsx.0123abcd.tmp")));
    EXPECT_TRUE(QFile::exists(path("~job.xlsx.tmp")));
    Application other;
    // A fresh Application reads the new value, so the second save did replace the file.
    EXPECT_EQ(other.workbooks()->open(path("job.xlsx"))->sheet(1)->range("A1").value(), QVariant("新"));
}

TEST_F(Xlsx, ASaveKeepsTheFilesPermissionsAndWritesThroughALink)
{
    app.setDisplayAlerts(false);
    Workbook *book = app.workbooks()->add();
    book->sheet(1)->range("A1").setValue("旧");
    const QString file = path("private.xlsx");
    book->saveAs(file);
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    // Two modes in turn: each save must leave the file with the mode it had before.
    for (const QFile::Permissions mode : {owner, owner | QFile::ReadGroup}) {
        ASSERT_TRUE(QFile::setPermissions(file, mode));
        // A different value on each pass, so each save writes new content.
        book->sheet(1)->range("A1").setValue(int(mode));
        book->save();
        EXPECT_EQ(QFile::permissions(file) & 0x7077, mode) << std::hex << int(mode);
    }

    // Saved through a link (and a link to that link): the link stays a link,
    // the file it names gets the new content and keeps its permissions.
    ASSERT_TRUE(QFile::link(file, path("link.xlsx")));
    ASSERT_TRUE(QFile::link(path("link.xlsx"), path("link2.xlsx")));
    // Opened through the outer link; the save must follow both links to the real file.
    Workbook *linked = app.workbooks()->open(path("link2.xlsx"));
    linked->sheet(1)->range("A1").setValue("新");
    linked->save();
    EXPECT_TRUE(QFileInfo(path("link.xlsx")).isSymLink());
    EXPECT_TRUE(QFileInfo(path("link2.xlsx")).isSymLink());
    // The mode left by the loop's last pass is kept through the linked save.
    EXPECT_EQ(QFile::permissions(file) & 0x7077, owner | QFile::ReadGroup);
    // No scratch copy is left after the saves.
    EXPECT_TRUE(QDir(tmp.path()).entryList({QStringLiteral(".~*.tmp*")}, QDir::Files | QDir::Hidden).isEmpty());
    Application other;
    EXPECT_EQ(other.workbooks()->open(file)->sheet(1)->range("A1").value(), QVariant("新"));
}

// A workbook file the user may not write (mode 444; the superuser is held
// to it too) opens read-only and is never replaced: not by Save (also when
// it was made read-only after opening), not by another workbook's Save As or
// SaveCopyAs. The user's Save says so and asks a new name.
TEST_F(Xlsx, AReadOnlyFileOpensReadOnlyAndNoSaveReplacesIt)
{
    // Gives empty bytes when the file cannot be read.
    auto bytes = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Read for owner, group and others, write for none: mode 444.
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    Workbook *book = app.workbooks()->add();
    book->sheet(1)->range("A1").setValue("旧");
    // job.xlsx and later.xlsx get the same content; the workbook is then closed so both can be
    // opened afresh.
    book->saveAs(path("job.xlsx"));
    book->saveAs(path("later.xlsx"));
    book->close(false);
    ASSERT_TRUE(QFile::setPermissions(path("job.xlsx"), readOnly));
    const QByteArray before = bytes(path("job.xlsx"));
    // The refusal names the file and asks for Save As under another name.
    const QString refusal = QStringLiteral("“job.xlsx”为只读文件。若要保存修改，请用“另存为”换一个名称保存。");
    // Returns the VbError's description, or "saved" when nothing was thrown.
    auto saveError = [](const std::function<void()> &save) {
        try {
            save();
        } catch (const fx::VbError &e) {
            return e.description();
        }
        return QStringLiteral("saved");
    };

    book = app.workbooks()->open(path("job.xlsx"));
    EXPECT_TRUE(book->readOnly());
    // No lock file, because a read-only workbook is not opened for editing.
    EXPECT_FALSE(QFile::exists(path(".~job.xlsx.lock"))); // not opened for editing
    book->sheet(1)->range("A1").setValue("改");
    // Save, and Save As onto its own path, are refused with the same message.
    EXPECT_EQ(saveError([&] { book->save(); }), refusal);
    EXPECT_EQ(saveError([&] { book->saveAs(path("job.xlsx")); }), refusal);
    // Queues the answer the scripted save-file dialog gives, so userSave can go on after its
    // message box.
    scripted.ui.answer(path("copy.xlsx"));
    EXPECT_TRUE(app.userSave(book));
    // The transcript shows the message box first, then the Save As dialog with the queued path.
    EXPECT_EQ(scripted.ui.transcript(),
              (QStringList{"msgbox Fenestrix | " + refusal + " -> OK", "save-file 另存为 -> " + path("copy.xlsx")}));
    EXPECT_EQ(book->name(), "copy.xlsx");
    // After the Save As, the workbook has the new name and is no longer read-only.
    EXPECT_FALSE(book->readOnly());

    // Another workbook is not saved over it, and nothing is asked first.
    scripted.ui.clearTranscript();
    const QString targetRefusal =
        QStringLiteral("无法保存“job.xlsx”：它是只读文件，不能替换。请换一个名称保存。磁盘上原来的文件保持不变。");
    // The workbook is now copy.xlsx. Saving it over job.xlsx gets a different message and no
    // overwrite prompt, as the empty transcript shows.
    EXPECT_EQ(saveError([&] { book->saveAs(path("job.xlsx")); }), targetRefusal);
    EXPECT_EQ(saveError([&] { book->saveCopyAs(path("job.xlsx")); }), targetRefusal);
    EXPECT_EQ(scripted.ui.transcript(), QStringList());

    // A file made read-only after it was opened: the save refuses and the
    // workbook is read-only from then on.
    Workbook *later = app.workbooks()->open(path("later.xlsx"));
    // This file was writable when opened.
    EXPECT_FALSE(later->readOnly());
    ASSERT_TRUE(QFile::setPermissions(path("later.xlsx"), readOnly));
    const QByteArray laterBefore = bytes(path("later.xlsx"));
    later->sheet(1)->range("A1").setValue("改");
    // Its save finds the file read-only now, and refuses with the same wording as for job.xlsx.
    EXPECT_EQ(saveError([&] { later->save(); }), QStringLiteral("“later.xlsx”为只读文件。若要保存修改，请用“另存为”换一个名称保存。"));
    // The workbook is read-only from this refusal on.
    EXPECT_TRUE(later->readOnly());

    // Neither read-only file changed, and no scratch copy was left behind.
    EXPECT_EQ(bytes(path("job.xlsx")), before);
    EXPECT_EQ(bytes(path("later.xlsx")), laterBefore);
    EXPECT_TRUE(QDir(tmp.path()).entryList({QStringLiteral(".~*.tmp*")}, QDir::Files | QDir::Hidden).isEmpty());
}

// A writable workbook in a folder the user may not write is refused by the
// save, which says why and asks a new name, as for a read-only file; the
// file stays as it was. Run as an ordinary user, whom the folder's
// permissions bind.
TEST_F(Xlsx, AWorkbookInAFolderTheUserMayNotWriteIsOfferedSaveAs)
{
    auto bytes = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QString why;
    // An empty result, with a reason in why, means no such folder can be had here, and the test is
    // skipped.
    const QString folder = fx::shelltest::ordinaryUserFolder(QStringLiteral("xlsx-folder-not-writable"), &why);
    if (folder.isEmpty())
        GTEST_SKIP() << "no folder an ordinary user may enter: " << why.toStdString();
    // locked holds the workbook and will be made unwritable; mine is where the copy may be saved.
    const QString locked = folder + "/locked", mine = folder + "/mine", job = locked + "/job.xlsx", copy = mine + "/copy.xlsx";
    ASSERT_TRUE(QDir().mkpath(locked) && QDir().mkpath(mine));
    Workbook *book = app.workbooks()->add();
    book->sheet(1)->range("A1").setValue("旧");
    book->saveAs(job);
    book->close(false);
    const QByteArray before = bytes(job);
    // Read and enter for everyone, write for no one: the file in it can be read, but no entry can
    // be added, renamed or removed.
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                      | QFile::ReadOther | QFile::ExeOther;
    // The ordinary user owns the workbook and the mine folder, so the file itself is writable for
    // them and the copy can be written in mine.
    ASSERT_TRUE(fx::shelltest::giveToOrdinaryUser(job) && fx::shelltest::giveToOrdinaryUser(mine));
    ASSERT_TRUE(QFile::setPermissions(locked, readable));
    // The lambda runs as the ordinary user; its returned text and exit status come back in r.
    const fx::shelltest::ChildRun r = fx::shelltest::runAsOrdinaryUser([&] {
        Workbook *b = app.workbooks()->open(job);
        b->sheet(1)->range("A1").setValue("改");
        scripted.ui.answer(copy);
        const bool saved = app.userSave(b);
        // The transcript, then whether userSave saved and under which full name.
        return scripted.ui.transcript().join('\n') + (saved ? "\nsaved as " + b->fullName() : QStringLiteral("\nnot saved"));
    });
    QFile::setPermissions(locked, readable | QFile::WriteOwner); // the scratch folder can be removed
    ASSERT_EQ(r.status, 0) << qPrintable(r.text);
    // The message says that write permission is missing, the Save As dialog follows, and the copy
    // is saved.
    EXPECT_EQ(r.text, "msgbox Fenestrix | 无法保存“job.xlsx”：没有写入权限。磁盘上原来的文件保持不变。 -> OK\n"
                      "save-file 另存为 -> " + copy + "\nsaved as " + copy);
    // The workbook in the locked folder is unchanged, and the copy the ordinary user wrote holds
    // the edit.
    EXPECT_EQ(bytes(job), before);
    EXPECT_EQ(app.workbooks()->open(copy)->sheet(1)->range("A1").value(), QVariant("改"));
}

TEST_F(Xlsx, SavingIntoAMissingFolderFailsWithoutLeavingFiles)
{
    Workbook *book = app.workbooks()->add();
    book->sheet(1)->range("A1").setValue(1);
    // A missing folder fails the saveAs and leaves the workbook marked unsaved.
    EXPECT_THROW(book->saveAs(path("nofolder/x.xlsx")), fx::VbError);
    EXPECT_FALSE(book->saved());
    // Overwriting an existing file asks first when alerts are on.
    QFile f(path("exists.xls"));
    f.open(QIODevice::WriteOnly);
    f.write("old");
    f.close();
    // The answer to the overwrite prompt. No throws, and the old bytes stay.
    scripted.ui.answer("No");
    EXPECT_THROW(book->saveAs(path("exists.xls")), fx::VbError);
    QFile check(path("exists.xls"));
    check.open(QIODevice::ReadOnly);
    EXPECT_EQ(check.readAll(), QByteArray("old"));
    app.setDisplayAlerts(false);
    // With alerts off the same saveAs replaces the file without asking.
    book->saveAs(path("exists.xls"));
    EXPECT_TRUE(book->saved());
    // Opening the path of an open workbook gives that same workbook.
    EXPECT_EQ(app.workbooks()->open(path("exists.xls")), book); // already open
}

TEST_F(Xlsx, DefinedNamesFollowRenamedSheetsAndMovedRows)
{
    Workbook *book = app.workbooks()->open(fx::shelltest::privateCopy(kFixtures + "desktop.xlsx"));
    Worksheet *ws = book->sheet("铝材");
    // The rename, the deleted row and the insert all happen before the save; the print area is
    // then read from workbook.xml.
    ws->setName("型材");
    ws->range("2:2").deleteCells();
    ws->range("A1").insert(xlShiftToRight);
    const QString out = path("names.xlsx");
    book->saveAs(out);
    const QByteArray wb = zipParts(out).value("xl/workbook.xml");
    // The saved print area carries the new sheet name and its range after the deleted row.
    EXPECT_TRUE(wb.contains("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">型材!$A$1:$D$3</definedName>"))
        << wb.toStdString();
}

TEST_F(Xlsx, ConditionalFormatsAndValidationsMoveWithTheirCells)
{
    Workbook *book = app.workbooks()->open(fx::shelltest::privateCopy(kFixtures + "styled.xlsx"));
    Worksheet *ws = book->sheet(1);
    // Deleting row 1 moves the conditional format's A3:A10 up to A2:A9.
    ws->range("1:1").deleteCells();
    ws->range("A1").insert(xlShiftToRight); // row 1 only: A2:A9 stays
    const QString out = path("moved.xlsx");
    book->saveAs(out);
    const QByteArray sheet = zipParts(out).value("xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("<conditionalFormatting sqref=\"A2:A9\">")) << sheet.toStdString();
    EXPECT_TRUE(sheet.contains("<dataValidation sqref=\"C1\"")) << sheet.toStdString(); // B2, up one row, right one column
    // The 1200 of A3 is now in A2.
    EXPECT_TRUE(app.workbooks()->open(out)->sheet(1)->range("A2").value().toDouble() == 1200);
}

TEST_F(Xlsx, SharedFormulasOfAFileAreReadMovedToEachCell)
{
    // B1 is the master of shared formula 0 over B1:B4, and D4 the master of shared formula 1 over
    // D4:D5. Each follower takes its master's formula moved by its own offset from the master, C5
    // and A7 included.
    const QString file = package("shared.xlsx", {{"xl/worksheets/sheet1.xml",
        kSheetHead + "<row r=\"1\"><c r=\"A1\"><v>2</v></c><c r=\"B1\"><f t=\"shared\" ref=\"B1:B4\" si=\"0\">A1*$A$1+C1</f></c>"
                     "<c r=\"C1\"><v>1</v></c></row>"
                     "<row r=\"2\"><c r=\"A2\"><v>3</v></c><c r=\"B2\"><f t=\"shared\" si=\"0\"/></c></row>"
                     "<row r=\"4\"><c r=\"A4\"><v>5</v></c><c r=\"B4\"><f t=\"shared\" si=\"0\"/></c>"
                     "<c r=\"D4\"><f t=\"shared\" ref=\"D4:D5\" si=\"1\">B3</f></c></row>"
                     "<row r=\"5\"><c r=\"A5\"><f>SUM(A1:A4)</f></c><c r=\"B5\"><f>SUM(A2:A5)</f></c><c r=\"C5\"><f t=\"shared\" si=\"1\"/></c></row>"
                     "<row r=\"7\"><c r=\"A7\"><f t=\"shared\" si=\"1\"/></c></row>"
                     "</sheetData></worksheet>"}});
    Worksheet *ws = app.workbooks()->open(file)->sheet(1);
    // One row down from B1: A1*$A$1+C1 becomes A2*$A$1+C2; the absolute $A$1 stays.
    EXPECT_EQ(ws->range("B2").formula(), "=A2*$A$1+C2");
    EXPECT_EQ(ws->range("B4").formula(), "=A4*$A$1+C4");
    // A4*$A$1+C4 = 5 × 2 + 0 (C4 is blank) = 10.
    EXPECT_EQ(ws->range("B4").value(), QVariant(10.0));
    // C5 is one row below and one column left of D4, so B3 becomes A4.
    EXPECT_EQ(ws->range("C5").formula(), "=A4");
    EXPECT_EQ(ws->range("A7").formula(), "=#REF!"); // moved off the sheet's left
    // A formula read like the one above it, moved a row, is that formula.
    EXPECT_EQ(ws->range("B5").formula(), "=SUM(A2:A5)");
    // SUM(A1:A4) = 2 + 3 + 5 = 10, with A3 blank.
    EXPECT_EQ(ws->range("A5").value(), QVariant(10.0));
}

// The engine writes a part's root start tag again and closes it by its name:
// a root of another name is refused, and a root with a prefix or written as
// an empty element still gives a copy the engine reads again.
TEST_F(Xlsx, PartsWhoseRootIsNotPlainAreRefusedOrSavedWithTheEnginesOwnRoot)
{
    // The same namespace, once as the default and once bound to the prefix x.
    const QByteArray main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray prefixed = "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    // Each case replaces one part. With no refusal, A1 must read a1 in the saved copy: 5 for the
    // prefixed cell, 0 for the blank sheets.
    const struct {
        const char *part;
        QByteArray xml;
        const char *refusal; // empty: opens, and its saved copy opens with the same A1
        double a1;
    } cases[] = {
        {"xl/worksheets/sheet1.xml", "<sst " + main + "><si><t>a</t></si></sst>", "xl/worksheets/sheet1.xml：根元素不是 worksheet", 0},
        {"xl/styles.xml", "<sst " + main + "/>", "styles.xml：根元素不是 styleSheet", 0},
        {"xl/workbook.xml", "<worksheet " + main + "/>", "xl/workbook.xml：根元素不是 workbook", 0},
        {"xl/sharedStrings.xml", "<worksheet " + main + "><si><t>a</t></si></worksheet>", "xl/sharedStrings.xml：根元素不是 sst", 0},
        {"[Content_Types].xml", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>",
         "[Content_Types].xml：根元素不是 Types", 0},
        {"_rels/.rels", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>", "_rels/.rels：根元素不是 Relationships", 0},
        {"xl/_rels/workbook.xml.rels", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>",
         "xl/_rels/workbook.xml.rels：根元素不是 Relationships", 0},
        {"xl/worksheets/sheet1.xml", "<worksheet " + main + "/>", "", 0},
        {"xl/worksheets/sheet1.xml",
         "<x:worksheet " + prefixed + "><x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>5</x:v></x:c></x:row></x:sheetData></x:worksheet>", "", 5},
        {"xl/styles.xml", "<x:styleSheet " + prefixed + "/>", "", 0},
    };
    // Numbers the files, so each case writes its own package and copy.
    int n = 0;
    for (const auto &c : cases) {
        const QString file = package(QStringLiteral("root%1.xlsx").arg(++n), {{QString::fromLatin1(c.part), c.xml}});
        Workbook *book = nullptr;
        QString error;
        try {
            book = app.workbooks()->open(file);
        } catch (const fx::VbError &e) {
            error = e.description();
        }
        // A refused case is checked by its message and not saved.
        if (*c.refusal) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.refusal))) << c.xml.toStdString() << ": " << error.toStdString();
            continue;
        }
        // A case without a refusal must open.
        ASSERT_TRUE(book) << c.xml.toStdString() << ": " << error.toStdString();
        const QString copy = path(QStringLiteral("root%1-copy.xlsx").arg(n));
        book->saveAs(copy);
        book->close(false);
        Workbook *again = nullptr;
        // The copy saved with the engine's own root must open again.
        EXPECT_NO_THROW(again = app.workbooks()->open(copy)) << c.xml.toStdString();
        if (again) {
            EXPECT_EQ(again->sheet(1)->range("A1").value().toDouble(), c.a1) << c.xml.toStdString();
            again->close(false);
        }
    }
}

// A program may write the spreadsheet's own parts with a prefix for their
// namespace (<x:workbook xmlns:x="…">). What the engine keeps of them as read
// (defined names, a conditional format, a rich string) stays in that
// namespace under the roots it writes, and is understood: the name is read.
TEST_F(Xlsx, PartsWrittenWithAPrefixKeepWhatIsKeptInItsNamespace)
{
    // The spreadsheet namespace bound to the prefix x, used by all three parts.
    const QByteArray x = "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QString file = package(QStringLiteral("prefixed.xlsx"), {
        {"xl/workbook.xml", "<x:workbook " + x + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                            "<x:sheets><x:sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets>"
                            "<x:definedNames><x:definedName name=\"rate\">Sheet1!$A$1</x:definedName></x:definedNames></x:workbook>"},
        {"xl/worksheets/sheet1.xml", "<x:worksheet " + x + "><x:sheetData><x:row r=\"1\"><x:c r=\"A1\"><x:v>5</x:v></x:c>"
                                     "<x:c r=\"B1\"><x:f>rate*2</x:f><x:v>10</x:v></x:c><x:c r=\"C1\" t=\"s\"><x:v>0</x:v></x:c></x:row></x:sheetData>"
                                     "<x:conditionalFormatting sqref=\"A1\"><x:cfRule type=\"expression\" priority=\"1\">"
                                     "<x:formula>A1&gt;1</x:formula></x:cfRule></x:conditionalFormatting></x:worksheet>"},
        {"xl/sharedStrings.xml", "<x:sst " + x + "><x:si><x:r><x:rPr><x:b/></x:rPr><x:t>粗</x:t></x:r><x:r><x:t>体</x:t></x:r></x:si></x:sst>"},
    });
    Workbook *book = app.workbooks()->open(file);
    Worksheet *ws = book->sheet(1);
    ws->range("A1").setValue(7.0);
    // rate names Sheet1!$A$1, so B1 = rate*2 = 7 × 2 = 14 once A1 is set.
    EXPECT_EQ(ws->range("B1").value(), QVariant(14.0)); // rate is understood
    // The two runs of the rich string are joined into one value: 粗 then 体.
    EXPECT_EQ(ws->range("C1").value(), QVariant(QStringLiteral("粗体")));
    const QString out = path("prefixed-saved.xlsx");
    book->saveAs(out);
    // Every element of the saved parts is in a namespace its part declares;
    // the kept ones in the spreadsheet's.
    QStringList kept;
    const auto parts = zipParts(out);
    // Only .xml parts are scanned. Each must parse without error, and each kept element's
    // namespace is recorded.
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        if (!it.key().endsWith(QLatin1String(".xml")))
            continue;
        QXmlStreamReader r(it.value());
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && (r.name() == u"definedName" || r.name() == u"cfRule" || r.name() == u"b"))
                kept << r.name().toString() + QLatin1Char(' ') + r.namespaceUri().toString();
        EXPECT_FALSE(r.hasError()) << it.key().toStdString() << ": " << r.errorString().toStdString();
    }
    const QString main = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    // Sorted so the comparison does not depend on the order of the parts.
    kept.sort();
    EXPECT_EQ(kept.join(QStringLiteral(", ")).toStdString(),
              QStringList({"b " + main, "cfRule " + main, "definedName " + main}).join(QStringLiteral(", ")).toStdString());
    Workbook *again = app.workbooks()->open(out);
    again->sheet(1)->range("A1").setValue(8.0);
    // After the reopen the defined name still works: 8 × 2 = 16.
    EXPECT_EQ(again->sheet(1)->range("B1").value(), QVariant(16.0));
}

// Cells written without their reference take the next column, up to the
// last one (XFD): a row of them that reaches XFD opens and its saved copy
// opens again; one more is refused, naming the part and the row.
TEST_F(Xlsx, CellsWithoutReferencesStopAtTheLastColumn)
{
    // 16383 cells and one more make 16384, every column from A to XFD, so the last value, 7, lands
    // in XFD.
    const QByteArray cells = QByteArray("<c><v>1</v></c>").repeated(16383) + "<c><v>7</v></c>";
    Workbook *book = app.workbooks()->open(
        package(QStringLiteral("xfd.xlsx"), {{"xl/worksheets/sheet1.xml", kSheetHead + "<row r=\"3\">" + cells + "</row></sheetData></worksheet>"}}));
    EXPECT_EQ(book->sheet(1)->range("XFD3").value(), QVariant(7.0));
    book->saveAs(path(QStringLiteral("xfd-copy.xlsx")));
    book->close(false);
    Workbook *again = app.workbooks()->open(path(QStringLiteral("xfd-copy.xlsx")));
    EXPECT_EQ(again->sheet(1)->range("XFD3").value(), QVariant(7.0));
    // The first cell without a reference takes column A.
    EXPECT_EQ(again->sheet(1)->range("A3").value(), QVariant(1.0));
    again->close(false);
    // After a referenced cell in XFD, one without a reference has no column left.
    const QString error = openError(package(QStringLiteral("past.xlsx"),
        {{"xl/worksheets/sheet1.xml", kSheetHead + "<row r=\"5\"><c r=\"XFD5\"><v>1</v></c><c><v>2</v></c></row></sheetData></worksheet>"}}));
    EXPECT_TRUE(error.contains(QStringLiteral("xl/worksheets/sheet1.xml 第 5 行：单元格超出最后一列 XFD"))) << error.toStdString();
}

// A save never writes a workbook the reader would refuse for its size: it
// says so, and the file it would replace stays as it was.
TEST_F(Xlsx, ASaveBeyondTheReadersLimitsIsRefusedAndKeepsTheFile)
{
    Workbook *book = app.workbooks()->add();
    const QString file = path(QStringLiteral("big.xlsx"));
    // A first, small save, whose bytes are kept for the comparison at the end.
    book->saveAs(file);
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // One cell past the limit (three columns, a row more than a third).
    book->sheet(1)->range(QStringLiteral("A1:C%1").arg(kMaxCells / 3 + 1)).setValue(1.0);
    try {
        book->saveAs(file);
        // Reached only if the save did not refuse.
        ADD_FAILURE() << "saved";
    } catch (const fx::VbError &e) {
        EXPECT_EQ(e.number(), 1004);
        EXPECT_TRUE(e.description().contains(QStringLiteral("工作簿有 %1 个单元格，多于能再打开的 %2 个").arg(3 * (kMaxCells / 3 + 1)).arg(kMaxCells)))
            << e.description().toStdString();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The refused save left the earlier file byte for byte.
    EXPECT_EQ(f.readAll(), before);
    book->close(false);
}

TEST_F(Xlsx, APartThatIsNoUtf8IsRefusedNamingThePart)
{
    const struct {
        const char *part;
        QByteArray xml;
        const char *fault;
    } cases[] = {
        {"xl/worksheets/sheet1.xml", kSheetHead + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>\xC3\x28</t></is></c></row></sheetData></worksheet>",
         "不是有效的 UTF-8 编码"},
        {"xl/sharedStrings.xml", "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>\xE9\x97</t></si></sst>",
         "不是有效的 UTF-8 编码"},
        {"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                            "<sheet name=\"\xFF\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
         "不是有效的 UTF-8 编码"},
        {"docProps/core.xml", "<cp:coreProperties xmlns:cp=\"urn:x\"><title>\xC0\xAF</title></cp:coreProperties>", "不是有效的 UTF-8 编码"},
        {"xl/styles.xml", QByteArray("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\x01</styleSheet>"),
         "控制字符"},
    };
    for (const auto &c : cases) {
        // Every case rewrites bad.xlsx. The message must name the file, the part and the fault.
        const QString error = openError(package(QStringLiteral("bad.xlsx"), {{c.part, c.xml}}));
        EXPECT_TRUE(error.contains(QStringLiteral("bad.xlsx")) && error.contains(QString::fromLatin1(c.part))
                    && error.contains(QString::fromUtf8(c.fault)))
            << c.part << ": " << error.toStdString();
    }
    // None of the refused packages stayed open.
    EXPECT_EQ(app.workbooks()->count(), 0);
    // The same texts in UTF-8 open.
    Workbook *book = app.workbooks()->open(package(QStringLiteral("good.xlsx"), {{"xl/worksheets/sheet1.xml",
        kSheetHead + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>\xE9\x97\xA8</t></is></c></row></sheetData></worksheet>"}}));
    EXPECT_EQ(book->sheet(1)->range("A1").value(), QVariant(QStringLiteral("门")));
}

// Each small package that holds far too much is opened or refused by a reader
// that may not take 1 GB beyond what the process held (a child process under
// an address space limit; an allocation beyond it fails the child).
TEST_F(Xlsx, SmallPackagesHoldingFarTooMuchAreOpenedOrRefusedWithinTheirMemory)
{
    // Each expected message is a substring of the child's outcome; an empty refusal means the
    // package must open.
    const struct {
        const char *name;
        const char *refusal; // empty: opens
    } expected[] = {
        {"3m-distinct-strings", "xl/sharedStrings.xml：字符串多于 1000000 个"},
        {"15m-strings", "解压后的 XML 内容超过 160 MB（读到 xl/sharedStrings.xml 时）"},
        {"6m-strings", "xl/sharedStrings.xml：字符串多于 1000000 个"},
        {"3m-cell-formats", "styles.xml：格式多于 200000 个"},
        {"3m-kept-formats", "styles.xml：格式多于 200000 个"},
        {"6m-formatted-cells", "工作簿的单元格多于 1000000 个（读到 xl/worksheets/sheet1.xml 时）"},
        {"600k-distinct-formulas", "工作簿中各不相同的公式多于 250000 个（读到 xl/worksheets/sheet1.xml 时）"},
        {"long-distinct-formulas", "工作簿中各不相同的公式共多于 8388608 个字符（读到 xl/worksheets/sheet1.xml 时）"},
        {"xml-beyond-the-limit", "解压后的 XML 内容超过 160 MB（读到 xl/worksheets/sheet1.xml 时）"},
        {"1m-merges", ""},
        {"7m-hyperlinks", "xl/worksheets/sheet1.xml：保留的元素多于 1000000 个"},
        {"tiny-cells-at-the-limit", ""},
        {"8-sheets-of-1m-cells", "工作簿的单元格多于 1000000 个（读到 xl/worksheets/sheet2.xml 时）"},
        {"row-99999999", "xl/worksheets/sheet1.xml：行号“99999999”无效或超出最后一行 1048576"},
        {"cells-past-xfd", "xl/worksheets/sheet1.xml 第 1 行：单元格超出最后一列 XFD（一行最多 16384 个单元格）"},
        {"overlapping-cols", "xl/worksheets/sheet1.xml：列的设置彼此重叠，共设置了多于 65536 列"},
        {"deep-content-types", "[Content_Types].xml: 元素嵌套超过 256 层"},
        {"deep-relationships", "_rels/.rels: 元素嵌套超过 256 层"},
        {"deep-drawing", "xl/drawings/drawing1.xml：元素嵌套超过 256 层"},
        {"kept-part-of-zeros", "图片等保留的部件解压后共 200 MB，超过这个文件的上限"},
        {"distinct-formulas-at-the-limit", ""},
        {"distinct-texts-in-cells-at-the-limit", ""},
        {"every-limit-at-once", ""},
        {"one-cell-rows-at-the-limit", ""},
    };
    // hostilePackages must list its packages in the same order as this table; the names are
    // compared one by one.
    const auto all = excel_test::hostilePackages();
    ASSERT_EQ(all.size(), std::size(expected));
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_STREQ(all[i].name, expected[i].name);
        const QString file = path(QString::fromLatin1(all[i].name) + ".xlsx");
        ASSERT_TRUE(excel_test::writeGeneratedPackage(file, excel_test::workbookParts(all[i].replacing), 1));
        // 10 << 20 is 10485760 bytes: each package must stay under 10 MB on disk.
        EXPECT_LT(QFile(file).size(), 10 << 20) << all[i].name;
        // The child writes its outcome to the pipe; the parent reads it.
        int pipeFd[2];
        ASSERT_EQ(pipe(pipeFd), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFd[0]);
            // The limit is the child's virtual size at this point plus 1 << 30 bytes (1 GiB).
            const rlim_t limit = rlim_t(statusBytes("VmSize:") + (qint64(1) << 30));
            const rlimit as{limit, limit};
            // With RLIMIT_AS set, allocations beyond the limit fail; the catch below turns a
            // std::bad_alloc into "out of memory".
            setrlimit(RLIMIT_AS, &as);
            QByteArray outcome;
            try {
                // A fresh Application in the child, so the parent's workbooks play no part.
                Application childApp;
                childApp.workbooks()->open(file);
                outcome = "opened";
            } catch (const fx::VbError &e) {
                outcome = e.description().toUtf8();
            } catch (const std::bad_alloc &) {
                outcome = "out of memory";
            }
            (void)!write(pipeFd[1], outcome.constData(), size_t(outcome.size()));
            // _exit leaves without running the destructors of the parent's fixture copy in the
            // child.
            _exit(0);
        }
        // The parent closes its write end, so read returns 0 once the child has exited.
        close(pipeFd[1]);
        QByteArray outcome;
        char buf[4096];
        ssize_t n;
        // Reads until end of file and joins the pieces into one outcome.
        while ((n = read(pipeFd[0], buf, sizeof buf)) > 0)
            outcome.append(buf, qsizetype(n));
        close(pipeFd[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // A child that crashed or was killed gives a non-zero or signalled status and fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << all[i].name << " ended with status " << status;
        const QString got = QString::fromUtf8(outcome);
        if (*expected[i].refusal) {
            EXPECT_TRUE(got.contains(QString::fromUtf8(expected[i].refusal))) << all[i].name << ": " << got.toStdString();
            // A package past a limit is a workbook larger than the engine opens;
            // one that breaks the file format is damaged.
            const bool broken = QByteArray(all[i].name).startsWith("deep-") || QByteArray(all[i].name) == "row-99999999"
                                || QByteArray(all[i].name) == "cells-past-xfd" || QByteArray(all[i].name) == "overlapping-cols";
            // The outcome must use exactly one of the two phrasings, the damaged one or the
            // too-large one, as the package's kind requires.
            EXPECT_EQ(got.contains(QStringLiteral("已损坏")), broken) << all[i].name << ": " << got.toStdString();
            EXPECT_EQ(got.contains(QStringLiteral("工作簿大于本程序能打开的上限")), !broken) << all[i].name;
        } else
            EXPECT_EQ(got, "opened") << all[i].name;
        // Each package is removed after its check, so only one is on disk at a time.
        QFile::remove(file);
    }
}
