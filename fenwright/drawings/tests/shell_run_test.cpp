// The user's road: elevation drawings drawn in another program (DXF files
// written with ezdxf) inserted into the sample job's pages with Indwg, the job
// saved, then the control panel's drawing sheet built and saved; both
// workbooks read back with openpyxl and their drawing parts.
#include "common/ini.h"
#include "host/testing/shell_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
for name, width, height in (("C1515.dxf", 1500, 1500), ("C1815.dxf", 1800, 1500)):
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
    const ShellRun r = fx::shelltest::runShellScript(install + "/script.txt", withOthers, install, 120000);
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
