// The user's road: elevation drawings drawn in another program (DXF files
// written with ezdxf) inserted into the sample job's pages with Indwg, the job
// saved, then the control panel's drawing sheet built and saved; both
// workbooks read back with openpyxl and their drawing parts.
#include "common/ini.h"
#include "host/testing/shell_run.h"
#include "host/testing/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using fx::shelltest::ShellRun;

QString installFolder()
{
    const QString d = fx::shelltest::copyOfAssembledInstall(
        QStringLiteral(FX_TEST_TMP "/drawings-shell/")
        + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    QFile::copy(QStringLiteral(FX_INSTALL_DIR "/libfenwright.so"), d + "/libfenwright.so");
    fx::WriteIni(d + "/sysInfo.ini", "Option", "Text4", d + "/output");
    return d;
}

// Two window elevations drawn with ezdxf: frame, sashes, an arc and the window number.
void writeDrawings(const QString &folder)
{
    const fx::shelltest::PythonRun w = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, ezdxf
for name, width, height in (("C1515.dxf", 1500, 1500), ("C1815.dxf", 1800, 1500), ("ZC3618.dxf", 3600, 1800)):
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (width, 0), (width, height), (0, height)], close=True)
    msp.add_lwpolyline([(40, 40), (width / 2, 40), (width / 2, height - 40), (40, height - 40)], close=True)
    msp.add_lwpolyline([(width / 2, 40), (width - 40, 40), (width - 40, height - 40), (width / 2, height - 40)], close=True)
    msp.add_line((width / 2, 0), (width / 2, height))
    msp.add_arc((width / 2, height - 300), 200, 0, 180)
    msp.add_circle((width / 2 - 80, height / 2), 25)
    msp.add_lwpolyline([(100, 100, 0, 0, 0.4), (300, 100, 0, 0, 0)], format="xyseb")
    msp.add_text(name[:-4], dxfattribs={"height": 80}).set_placement((width * 0.6, 120))
    doc.saveas(sys.argv[1] + "/" + name)
)PY"),
                                                                {folder});
    ASSERT_EQ(w.status, 0) << w.err.toStdString();
}

// The pictures of a workbook's sheets as the package holds them: one line a
// picture, "sheet part | name | from col,row,colOff,rowOff | has source".
QStringList picturesOf(const QString &path)
{
    const fx::shelltest::PythonRun r = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, zipfile, re, posixpath
z = zipfile.ZipFile(sys.argv[1])
names = z.namelist()
for part in sorted(n for n in names if n.startswith("xl/drawings/drawing") and n.endswith(".xml")):
    x = z.read(part).decode("utf-8")
    rels = z.read(posixpath.join("xl/drawings/_rels", posixpath.basename(part) + ".rels")).decode("utf-8")
    for anchor in re.findall(r"<xdr:twoCellAnchor.*?</xdr:twoCellAnchor>", x, re.S):
        if "<xdr:pic>" not in anchor:
            continue
        f = re.search(r"<xdr:from><xdr:col>(\d+)</xdr:col><xdr:colOff>(\d+)</xdr:colOff><xdr:row>(\d+)</xdr:row><xdr:rowOff>(\d+)</xdr:rowOff>", anchor)
        name = re.search(r'<xdr:cNvPr id="\d+" name="([^"]*)"', anchor).group(1)
        src = re.search(r'<fxd:source [^>]*r:id="([^"]*)"', anchor)
        target = ""
        if src:
            target = re.search(r'Id="%s"[^>]*Target="([^"]*)"' % src.group(1), rels).group(1)
            data = z.read(posixpath.normpath(posixpath.join("xl/drawings", target)))
            target = "source %d bytes" % len(data)
        print("%s | %s | %s,%s,%s,%s | %s" % (part, name, f.group(1), f.group(3), f.group(2), f.group(4), target))
)PY"),
                                                                {path});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    return r.out.split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(DrawingsShell, DrawingsInsertedIntoTheSampleJobAndItsDrawingSheet)
{
    const QString install = installFolder();
    writeDrawings(install);
    const QString job = install + "/job.xlsx";
    const QString script = QStringLiteral("open \"%3\"\n"
        "sheet 1#楼\n"
        // The clipboard holds no picture: the file is asked for.
        "select C10\nanswer \"%1/C1515.dxf\"\nmacro Indwg\n"
        "select H50\nanswer \"%1/C1815.dxf\"\nmacro Indwg\n"
        // The second page of ZC3618: not the page its list is shown by.
        "select C250\nanswer \"%1/C1515.dxf\"\nmacro Indwg\n"
        // The first page's drawing opens with the desktop's program for DXF files.
        "select D20\nmacro xldEdit\n"
        "save \"%2\"\n"
        "form MainForm Check11 1\n"
        "form MainForm Option3 True\n"
        "form MainForm click Command1\n"
        "macro FormShow\n"
        "save\n").arg(install, job, fx::shelltest::sampleJob());
    const QString withOthers = [&] {
        QString s = script;
        for (int i = 1; i <= 14; ++i)
            if (i != 11)
                s.replace("form MainForm Check11 1\n", QStringLiteral("form MainForm Check%1 0\nform MainForm Check11 1\n").arg(i));
        return s;
    }();
    const ShellRun r = fx::shelltest::runShellScript(install + "/script.txt", withOthers, install);
    const std::string all = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << all;
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成! -> OK")) << all;
    EXPECT_EQ(r.lines.filter("msgbox").size(), 1) << all;
    EXPECT_TRUE(r.lines.contains("open-document " + install + "/C1515.dxf")) << all;

    // The job: three pictures, each 3 points right of column A and 3 points below
    // its page's second row, with its DXF file kept beside it.
    const QStringList jobPictures = picturesOf(job);
    ASSERT_EQ(jobPictures.size(), 3) << jobPictures.join('\n').toStdString();
    EXPECT_TRUE(jobPictures[0].contains("| Picture 1 | 0,1,38100,38100 | source ")) << jobPictures[0].toStdString();
    EXPECT_TRUE(jobPictures[1].contains("| Picture 2 | 0,35,38100,38100 | source ")) << jobPictures[1].toStdString();
    EXPECT_TRUE(jobPictures[2].contains("| Picture 3 | 0,239,38100,38100 | source ")) << jobPictures[2].toStdString();
    const QStringList jobCells = fx::shelltest::readXlsxWithOpenpyxl(job);
    EXPECT_TRUE(jobCells.contains("1#楼!G2\t'C1515'")) << jobCells.mid(0, 20).join('\n').toStdString();

    // The drawing sheet: eight lists on 1#楼, three slots a band, all six captions on.
    const QString out = install + "/output/窗号大样统计.xls";
    ASSERT_TRUE(QFileInfo(out).isFile());
    QFile::copy(out, install + "/drawings.xlsx");
    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(install + "/drawings.xlsx");
    const std::string cellText = cells.join('\n').toStdString();
    for (const char *expected : {
             "sheet\t统计表_大样\tvisible",
             "统计表_大样!A16\t'门窗系列'", "统计表_大样!B16\t'90系列推拉窗'", "统计表_大样!C16\t'门窗编号'",
             "统计表_大样!D16\t'C1515'", "统计表_大样!A17\t'颜色'", "统计表_大样!B17\t'白色'",
             "统计表_大样!C17\t'数量'", "统计表_大样!D17\t24", "统计表_大样!A18\t'外形尺寸'",
             "统计表_大样!B18\t'1500*1500'", "统计表_大样!C18\t'图纸编号'", "统计表_大样!D18\t'YG-MC-01'",
             "统计表_大样!I16\t'C1815'", "统计表_大样!N16\t'C0915'", "统计表_大样!D33\t'C0609'",
             "统计表_大样!D50\t'ZC3618'", "统计表_大样!I50\t'C2115'", "统计表_大样!I52\t'YG-MC-08'",
         })
        EXPECT_TRUE(cells.contains(QString::fromUtf8(expected))) << expected << "\n" << cellText;
    // openpyxl's view of the pictures: anchored 3 points into A3 and F3, the
    // pictures the DXF drawings were rendered to (880 pixels high).
    const fx::shelltest::PythonRun images = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1])["统计表_大样"]
for img in ws._images:
    a = img.anchor
    print(a._from.col, a._from.row, a._from.colOff, a._from.rowOff, img.height)
)PY"),
                                                                     {install + "/drawings.xlsx"});
    ASSERT_EQ(images.status, 0) << images.err.toStdString();
    EXPECT_EQ(images.out.split('\n', Qt::SkipEmptyParts),
              (QStringList{"0 2 38100 38100 880", "5 2 38100 38100 880"}))
        << images.out.toStdString();
    const QStringList pictures = picturesOf(install + "/drawings.xlsx");
    // Slots 0 and 1 (C1515, C1815) in A3 and F3, 3 points in; ZC3618's first page has none.
    ASSERT_EQ(pictures.size(), 2) << pictures.join('\n').toStdString();
    EXPECT_TRUE(pictures[0].contains("| 0,2,38100,38100 |")) << pictures[0].toStdString();
    EXPECT_TRUE(pictures[1].contains("| 5,2,38100,38100 |")) << pictures[1].toStdString();
}

namespace {

// The text of a PDF's page n (every page for 0), as another program reads it.
QString pdfText(const QString &file, int page = 0)
{
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), args << file << QStringLiteral("-"));
    EXPECT_TRUE(text.waitForFinished(fx::shelltest::kTestWaitMs)) << "pdftotext (poppler-utils, scripts/setup.sh) is needed";
    return QString::fromUtf8(text.readAllStandardOutput());
}

} // namespace

// The drawing sheet on paper: a square, a wide and a wider elevation drawn in
// another program inserted into every page of the sample job's first sheet,
// the control panel's drawing sheet built and printed through the shell's
// File ▸ Print to a PDF. Each slot shows what its page showed (the same share
// of the picture cropped, the same proportions); the pages are landscape,
// a band's three slots on one page and the bands in window order; every
// caption and value comes back whole from the PDF's text.
TEST(DrawingsShell, TheDrawingSheetPrintsEveryFigureWhole)
{
    const QString install = installFolder();
    writeDrawings(install);
    const QString job = install + "/job.xlsx";
    const QString pdf = install + "/sheet.pdf";
    QString script = "open \"" + fx::shelltest::sampleJob() + "\"\nsheet 1#楼\n";
    const char *drawings[] = {"C1515", "C1815", "ZC3618"};
    for (int page = 0; page < 9; ++page)
        script += QStringLiteral("select C%1\nanswer \"%2/%3.dxf\"\nmacro Indwg\n")
                      .arg(34 * page + 10)
                      .arg(install, QString::fromLatin1(drawings[page % 3]));
    script += QStringLiteral("save \"%1\"\n").arg(job);
    for (int i = 1; i <= 14; ++i)
        script += QStringLiteral("form MainForm Check%1 %2\n").arg(i).arg(i == 11 ? 1 : 0);
    script += QStringLiteral("form MainForm Option3 True\nform MainForm click Command1\nmacro FormShow\n"
                             "printer pdf \"%1\"\nprintout\nsave\n").arg(pdf);
    const ShellRun r = fx::shelltest::runShellScript(install + "/script.txt", script, install);
    const std::string all = r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 0) << all;
    EXPECT_TRUE(r.lines.contains("msgbox 系统提示 | 当前任务完成! -> OK")) << all;
    // One job of two pages: bands 0 and 1 (six slots), then band 2.
    EXPECT_TRUE(r.lines.contains(QStringLiteral("printed 1 %1 2").arg(pdf))) << all;

    // The pictures of the pages and of the drawing sheet as the packages hold
    // them: the share cropped on the left and the right (srcRect, in
    // thousandths of a percent) and the shown size's proportions.
    const QString sheet = install + "/drawings.xlsx";
    ASSERT_TRUE(QFile::copy(install + "/output/窗号大样统计.xls", sheet));
    const fx::shelltest::PythonRun crops = fx::shelltest::runPython(QStringLiteral(R"PY(
import sys, zipfile, re
for kind, path in zip(("page", "slot"), sys.argv[1:]):
    z = zipfile.ZipFile(path)
    x = z.read(sorted(n for n in z.namelist() if n.startswith("xl/drawings/drawing") and n.endswith(".xml"))[0]).decode("utf-8")
    for anchor in re.findall(r"<xdr:twoCellAnchor.*?</xdr:twoCellAnchor>", x, re.S):
        crop = re.search(r'<a:srcRect l="(-?\d+)" t="(-?\d+)" r="(-?\d+)" b="(-?\d+)"', anchor)
        ext = re.search(r'<a:ext cx="(\d+)" cy="(\d+)"', anchor)
        print(kind, crop.group(1), crop.group(3), "%.3f" % (int(ext.group(1)) / int(ext.group(2))))
)PY"),
                                                                  {job, sheet});
    ASSERT_EQ(crops.status, 0) << crops.err.toStdString();
    const QStringList lines = crops.out.split('\n', Qt::SkipEmptyParts);
    const QStringList pages = lines.filter(QRegularExpression(QStringLiteral("^page ")));
    const QStringList slotLines = lines.filter(QRegularExpression(QStringLiteral("^slot ")));
    ASSERT_EQ(pages.size(), 9) << crops.out.toStdString();
    // Slots 0-7 take the first page of each list: pages 1-7 and 9 (ZC3618 has pages 7 and 8).
    const int firstPages[] = {0, 1, 2, 3, 4, 5, 6, 8};
    ASSERT_EQ(slotLines.size(), 8) << crops.out.toStdString();
    for (int k = 0; k < 8; ++k) {
        const QStringList slot = slotLines[k].split(' '), page = pages[firstPages[k]].split(' ');
        EXPECT_EQ(slot.mid(1, 2), page.mid(1, 2)) << k << "\n" << crops.out.toStdString();
        EXPECT_NEAR(slot[3].toDouble(), page[3].toDouble(), 0.005) << k << "\n" << crops.out.toStdString();
    }

    // Two landscape pages; the window numbers of slots 0-5 on the first, in
    // window order (across each band, then the next band), 6 and 7 on the second.
    const QString text1 = pdfText(pdf, 1), text2 = pdfText(pdf, 2);
    const QStringList cells = fx::shelltest::readXlsxWithOpenpyxl(sheet);
    auto value = [&](const QString &address) {
        for (const QString &line : cells)
            if (line.startsWith(QStringLiteral("统计表_大样!") + address + '\t'))
                return line.section('\t', 1).remove('\'');
        return QString();
    };
    QStringList numbers;
    for (int k = 0; k < 8; ++k)
        numbers << value(QStringLiteral("%1%2").arg(QChar('D' + 5 * (k % 3))).arg(17 * (k / 3) + 16));
    EXPECT_EQ(numbers.mid(0, 3), (QStringList{"C1515", "C1815", "C0915"}));
    QString order;
    for (const QString &line : (text1 + text2).split('\n'))
        for (const QString &word : line.split(' ', Qt::SkipEmptyParts))
            if (numbers.contains(word))
                order += word + ' ';
    EXPECT_EQ(order.trimmed(), numbers.join(' ')) << (text1 + text2).toStdString();
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE((k < 6 ? text1 : text2).contains(numbers[k])) << numbers[k].toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]"));
    const auto m = box.match(QString::fromLatin1(file.readAll()));
    ASSERT_TRUE(m.hasMatch());
    EXPECT_GT(m.captured(1).toDouble(), m.captured(2).toDouble());

    // Every caption and value of every slot that the screen shows whole is a
    // word of the printed text, and ends before the next word of its line
    // begins (a text cut at its cell's edge is still in the PDF whole, but
    // reaches under its neighbour).
    const QStringList words = fx::shelltest::pdfWords(pdf);
    QStringList texts;
    for (const QString &word : words)
        texts << word.section('\t', 2);
    for (const QString &line : cells) {
        const QString text = line.section('\t', 1).remove('\'');
        // Series names of six characters are cut on the screen too (98 of 80 pixels).
        if (!line.startsWith(QStringLiteral("统计表_大样!")) || text.contains(QStringLiteral("系列")))
            continue;
        EXPECT_TRUE(texts.contains(text)) << line.toStdString() << "\n" << words.join('\n').toStdString();
    }
    for (const char *text : {"门窗系列", "1500*1500", "YG-MC-03", "900*1500"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
    for (int i = 0; i + 1 < words.size(); ++i) {
        const QStringList a = words[i].split('\t'), b = words[i + 1].split('\t');
        if (a[0] == b[0] && !a[2].contains(QStringLiteral("系列")))
            EXPECT_LE(a[1].section(' ', 1).toDouble(), b[1].section(' ', 0, 0).toDouble() + 0.5)
                << a[2].toStdString() << " runs under " << b[2].toStdString();
    }
}
