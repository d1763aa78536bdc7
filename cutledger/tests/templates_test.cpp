// Templates stored from a sheet, browsed six a page and applied at a row.
#include "cutledger/forms/in_form.h"
#include "cutledger/forms/out_form.h"
#include "cutledger/forms/xl_form.h"
#include "cutledger/modules/template_apply.h"
#include "cutledger/modules/shared_state.h"
#include "cutledger/modules/template_library.h"
#include "common/ini.h"
#include "common/scratch.h"
#include "fenwright/workbook_tools/page_grid.h"
#include "test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using cutledger::TemplateLibrary;
using fx::excel::Workbook;
using fx::excel::Worksheet;

QByteArray pngOf(QColor colour, int w = 40, int h = 30)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    image.save(&buf, "PNG");
    return bytes;
}

class Templates : public cltest::CutledgerTest {
protected:
    void SetUp() override
    {
        CutledgerTest::SetUp();
        cutledger::unloadPageInformation();
        QDir(pt).mkpath("temp");
        QDir(pt).mkpath("lib");
        fx::db::Connection::open(pt + "/lib", "xltDb.mdb", fx::db::OpenMode::CreateIfMissing)
            .createMissingTables(fx::db::templateTables());
        fx::WriteIni(ini(), "Option", "Text1", "lib");
        book = excel.workbooks()->add();
        sheet = book->sheet(1);
    }
    void TearDown() override
    {
        delete cutledger::templateBrowser();
        cutledger::unloadPageInformation();
    }

    // A scratch file of this program's own in the install folder's temp.
    QString own(const QString &name) const { return fx::ownScratchFile(pt + "/temp", name); }

    // A page at top carrying a window number, with a marker in its rows.
    void page(int top, const QString &number, const QString &mark = QString())
    {
        sheet->cells(top, 1).setValue(QStringLiteral("门窗立面"));
        sheet->cells(top + 1, 7).setValue(number);
        sheet->cells(top + 2, 14).setValue(mark.isEmpty() ? number + QString::number(top) : mark);
    }
    TemplateLibrary lib() { return TemplateLibrary::open(pt); }
    // The cells of a stored template's workbook, read back by the engine.
    Workbook *openStored(const QByteArray &xls)
    {
        const QString path = pt + QStringLiteral("/stored%1.xlsx").arg(++stored);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(xls);
        f.close();
        return excel.workbooks()->open(path, true);
    }
    void exportAt(int row, const QString &series, const QString &name, const QString &desc = QString())
    {
        book->activate();
        sheet->activate();
        sheet->cells(row, 3).select();
        s.ui.formSet("InForm", "Combo1", series);
        s.ui.formSet("InForm", "Combo2", name);
        if (!desc.isEmpty())
            s.ui.formSet("InForm", "Text1", desc);
        s.ui.formClick("InForm", "Command1");
        call("xldOut", {appArg(), pt});
    }

    Workbook *book = nullptr;
    Worksheet *sheet = nullptr;
    int stored = 0;
};

TEST_F(Templates, ExportStoresTheUnbrokenRunOfPagesWithTheirPicture)
{
    page(1, "C1");
    page(35, "C1");
    page(69, "C1");
    page(103, "C2");
    // In the list's rows: taken. A picture of another list is not.
    sheet->shapes().addPicture(pngOf(Qt::red), "png", 10, sheet->cells(40, 1).top(), 40, 30);
    sheet->shapes().addPicture(pngOf(Qt::blue), "png", 10, sheet->cells(110, 1).top(), 40, 30);

    exportAt(80, "90推拉", "C1 两樘", "三页");
    EXPECT_EQ(transcript(), QStringList({"dialog InForm shown", "msgbox 系统提示 | 模板导出成功! -> OK",
                                         "dialog InForm closed"}));
    const auto rec = lib().find("90推拉", "C1 两樘");
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->description.toString(), "三页");
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(rec->bmp, "BMP"));
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::red));
    Workbook *t = openStored(rec->xls);
    Worksheet *ts = t->activeSheet();
    EXPECT_EQ(ts->cells(1, 1).text(), "门窗立面");
    EXPECT_EQ(ts->cells(71, 14).text(), "C169");
    EXPECT_EQ(ts->cells(103, 1).text(), "");   // C2 is another list
    EXPECT_EQ(ts->shapes().count(), 1);        // the pictures of the rows came along
    EXPECT_EQ(excel.workbooks()->count(), 2);  // the scratch workbook is closed again
    EXPECT_FALSE(QFile::exists(own("temp.xls")));
    EXPECT_TRUE(excel.screenUpdating());

    // From the C2 page: its rows only, and without picture a blank bitmap.
    // Its formulas that name its own rows name the template's rows; the
    // user's workbook stays active though another was opened after it.
    s.ui.clearTranscript();
    sheet->shapes().item(2)->setTop(sheet->cells(135, 1).top() - 10); // reaches below the top of the last row
    sheet->cells(104, 9).setValue(3);
    sheet->cells(105, 17).setFormula("=$I$104*2");
    sheet->cells(106, 17).setFormula("=SUM($Q$105:Q105)+$I$2");
    Workbook *later = excel.workbooks()->add();
    exportAt(103, "90推拉", "C2");
    EXPECT_EQ(excel.activeWorkbook(), book);
    EXPECT_EQ(excel.activeSheet(), sheet);
    EXPECT_EQ(excel.activeCell().row(), 103);
    later->close(false);
    const auto c2 = lib().find("90推拉", "C2");
    ASSERT_TRUE(c2);
    EXPECT_TRUE(c2->description.isNull());
    ASSERT_TRUE(picture.loadFromData(c2->bmp, "BMP"));
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::white));
    ts = openStored(c2->xls)->activeSheet();
    EXPECT_EQ(ts->cells(1, 14).text(), "");
    EXPECT_EQ(ts->cells(3, 14).text(), "C2103");
    EXPECT_EQ(ts->cells(35, 1).text(), "");
    EXPECT_EQ(ts->cells(3, 17).formula(), "=$I$2*2");
    EXPECT_EQ(ts->cells(3, 17).value(), QVariant(6.0));
    EXPECT_EQ(ts->cells(4, 17).formula(), "=SUM($Q$3:Q3)+$I$2");   // $I$2 lies outside the list: kept

    // The same name again asks first: No stores nothing, Yes a second record.
    const QString question = "msgbox 运行提示 | 系列“90推拉”中已有名为“C2”的模板,仍要再存入一个同名的模板吗? -> ";
    auto countOf = [&] {
        int n = 0;
        for (const auto &e : lib().entries())
            n += e.series == "90推拉" && e.name == "C2";
        return n;
    };
    for (const char *answer : {"No", "Yes"}) {
        s.ui.clearTranscript();
        s.ui.answer(answer);
        exportAt(103, "90推拉", "C2");
        EXPECT_EQ(transcript().value(1), question + answer);
    }
    EXPECT_EQ(countOf(), 2);
    EXPECT_TRUE(transcript().contains("msgbox 系统提示 | 模板导出成功! -> OK"));
}

TEST_F(Templates, ExportDialogListsAndRefusals)
{
    page(1, "C1");
    page(35, "C1");
    page(69, "C2");
    exportAt(80, "50平开", "C2");
    // Active cell on row 34 of a page without window number: export off, lists empty.
    sheet->cells(1 + 34 * 3, 1).setValue(QStringLiteral("门窗立面"));
    sheet->cells(103 + 33, 1).select();
    {
        cutledger::InForm form;
        form.Form_Load();
        EXPECT_FALSE(form.Command1->isEnabled());
        EXPECT_EQ(form.Combo1->count(), 0);
    }
    // The C1 list from its second page: rows 1 to 68; the series list is
    // filled and its first series chosen, whose names are listed.
    sheet->cells(68, 2).select();
    cutledger::InForm form;
    form.Form_Load();
    EXPECT_EQ(form.listFirstRow(), 1);
    EXPECT_EQ(form.listLastRow(), 68);
    EXPECT_EQ(form.Combo1->currentText(), "50平开");
    EXPECT_EQ(form.Combo2->count(), 1);
    EXPECT_EQ(form.Combo2->currentText(), "");
    // Choosing an existing name shows its stored picture and description.
    form.Combo2->setCurrentIndex(0);
    EXPECT_FALSE(form.picture().isNull());
    // An empty name is refused with a message, nothing stored.
    form.Combo2->setEditText(QString());
    s.ui.clearTranscript();
    form.Command1_Click();
    EXPECT_EQ(transcript(), QStringList{"msgbox 系统提示 | 请将分类填写清楚后再添加! -> OK"});
    EXPECT_EQ(lib().entries().size(), 1);
}

// A row inserted inside C1's first page (pages without the frame's labels)
// moves the next page a row below the 34-row grid. The export takes the
// list's rows from the page reader, to the row before that page's marker,
// and names the place; a next page that carries C1's number refuses the
// export (the list goes on where no walk reads it), and so does the active
// cell on the moved page.
TEST_F(Templates, ExportNamesAListThatEndsAtAPageOffTheGrid)
{
    const QString place = "文件:" + book->name() + "中,工作表:" + sheet->name()
                          + "中,第35行应是一页下料单的首行,但A列没有“门窗立面”,而第36行的A列是“门窗立面”"
                            "(表中插入或删除了行,其后各页已不在每34行一页的位置上)";
    struct Case {
        const char *next;   // the window number of the page at 35
        int activeRow;
        int lastRow;        // 0 where nothing can be exported
        QString told;
    };
    const QList<Case> cases = {
        {"C2", 5, 35, place + ",导出的下料单“C1”只取第1行至第35行,如果它还有以后的页,请先改正分页再导出。 -> OK"},
        {"C1", 5, 0, place + ",下料单“C1”不能导出,请先改正这页下料单。 -> OK"},
        {"C1", 40, 0, place + ",当前单元格所在的第35行至第68行不是一页完整的下料单,不能导出。 -> OK"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.next)).arg(c.activeRow).toStdString());
        sheet->range(QStringLiteral("1:200")).deleteCells();
        page(1, "C1");
        page(35, c.next);
        sheet->rows(20).insert();
        cutledger::state().Myapp = appArg();
        cutledger::state().pt = pt;
        sheet->cells(c.activeRow, 2).select();
        s.ui.clearTranscript();
        cutledger::InForm form;
        form.Form_Load();
        EXPECT_EQ(form.Command1->isEnabled(), c.lastRow != 0);
        if (c.lastRow)
            EXPECT_EQ(form.listLastRow(), c.lastRow);
        EXPECT_EQ(transcript(), QStringList{"msgbox 系统提示 | " + c.told});
    }
}

TEST_F(Templates, ExportRefusesThePageOffTheGridWhateverItsG2Holds)
{
    page(1, "C1");
    page(35, "C2");
    for (int top : {1, 35})
        sheet->cells(top, 7).setValue(QStringLiteral("窗号"));
    sheet->rows(20).insert();
    cutledger::state().Myapp = appArg();
    cutledger::state().pt = pt;
    sheet->cells(40, 2).select();
    cutledger::InForm form;
    form.Form_Load();
    EXPECT_FALSE(form.Command1->isEnabled());
    EXPECT_EQ(transcript(),
              QStringList{"msgbox 系统提示 | 文件:" + book->name() + "中,工作表:" + sheet->name()
                          + "中,第35行应是一页下料单的首行,但A列没有“门窗立面”,而第36行的A列是“门窗立面”"
                            "(表中插入或删除了行,其后各页已不在每34行一页的位置上),当前单元格所在的第35行至第68行不是一页完整的下料单,不能导出。 -> OK"});
}

// A list whose second page holds the frame's labels a row out (a row
// inserted inside it and one deleted lower down, so the pages stay on the
// grid) is not exported: a template would carry its rows out of place.
TEST_F(Templates, ExportRefusesAListWithAPageWhoseFrameIsOff)
{
    page(1, "C1");
    page(35, "C1");
    for (int top : {1, 35})
        for (const fenwright::pages::FrameLabel &l : fenwright::pages::kFrameLabels)
            sheet->cells(top + l.pageRow - 1, l.column).setValue(QString::fromUtf16(l.text));
    sheet->rows(40).insert();
    sheet->rows(60).deleteCells();
    cutledger::state().Myapp = appArg();
    cutledger::state().pt = pt;
    sheet->cells(5, 2).select();
    cutledger::InForm form;
    form.Form_Load();
    EXPECT_FALSE(form.Command1->isEnabled());
    EXPECT_EQ(transcript(),
              QStringList{"msgbox 系统提示 | 文件:" + sheet->workbook()->name() + "中,工作表:" + sheet->name()
                          + "中,第35行起的下料单中,A列的“技术要求”应在第51行,却在第52行"
                            "(表中插入或删除了行,这页下料单的各栏已不在页面格式的位置上),下料单“C1”不能导出,请先改正这页下料单。 -> OK"});
}

// A page of the list without its marker (cleared or written over; the
// list's first, a middle or its only page) is one no walk reads: the export
// names it and stores nothing, where it stored the list ("模板导出成功!")
// and the template then lost that page, or failed when applied.
TEST_F(Templates, ExportRefusesAListWithAPageWithoutItsMarker)
{
    const QString place = "文件:" + book->name() + "中,工作表:" + sheet->name() + "中,";
    const struct {
        int markerRow;
        const char *marker;
        int activeRow;
        QString told;
    } cases[] = {
        {35, "", 5, "第35行起的下料单中,A35应是“门窗立面”,却是空的(这页下料单的各栏都在页面格式的位置上,只是首行A列没有“门窗立面”),"
                    "下料单“C1”不能导出,请先改正这页下料单。"},
        {35, "门窗立面图", 40, "第35行起的下料单中,A35应是“门窗立面”,却是“门窗立面图”(这页下料单的各栏都在页面格式的位置上,"
                              "只是首行A列没有“门窗立面”),下料单“C1”不能导出,请先改正这页下料单。"},
        {1, "", 40, "第1行起的下料单中,A1应是“门窗立面”,却是空的(这页下料单的各栏都在页面格式的位置上,只是首行A列没有“门窗立面”),"
                    "下料单“C1”不能导出,请先改正这页下料单。"},
        {69, "", 80, "第69行起的下料单中,A69应是“门窗立面”,却是空的(这页下料单的各栏都在页面格式的位置上,只是首行A列没有“门窗立面”),"
                     "下料单“C2”不能导出,请先改正这页下料单。"},
    };
    cutledger::state().Myapp = appArg();
    cutledger::state().pt = pt;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.markerRow);
        sheet->range(QStringLiteral("1:200")).deleteCells();
        page(1, "C1");
        page(35, "C1");
        page(69, "C2");
        for (int top : {1, 35, 69})
            for (const fenwright::pages::FrameLabel &l : fenwright::pages::kFrameLabels)
                sheet->cells(top + l.pageRow - 1, l.column).setValue(QString::fromUtf16(l.text));
        sheet->cells(c.markerRow, 1).setValue(QString::fromUtf8(c.marker));
        sheet->cells(c.activeRow, 2).select();
        s.ui.clearTranscript();
        cutledger::InForm form;
        form.Form_Load();
        EXPECT_FALSE(form.Command1->isEnabled());
        EXPECT_EQ(transcript(), QStringList{"msgbox 系统提示 | " + place + c.told + " -> OK"});
    }
}

// A template one of whose pages lost its marker (stored before the export
// refused such a list) is refused whole when applied, naming the page: the
// rows up to that page went in alone under "引用成功!", the others were lost.
TEST_F(Templates, ATemplateWithAPageWithoutItsMarkerIsNotApplied)
{
    cutledger::state().Myapp = appArg();
    cutledger::state().pt = pt;
    {
        Workbook *t = excel.workbooks()->add();
        Worksheet *w = t->activeSheet();
        w->cells(1, 1).setValue(QStringLiteral("门窗立面"));
        w->cells(35, 1).setValue(QStringLiteral("门窗立面图"));
        w->cells(37, 14).setValue(QStringLiteral("中梃"));
        w->cells(69, 1).setValue(QStringLiteral("门窗立面"));
        w->cells(71, 14).setValue(QStringLiteral("压线"));
        t->saveAs(pt + "/three.xlsx");
        t->close(false);
    }
    sheet->cells(1, 1).select();
    s.ui.clearTranscript();
    s.ui.answer("No");
    s.ui.answer("Yes");
    cutledger::ApplyTemplate(pt + "/three.xlsx");
    EXPECT_EQ(transcript(), (QStringList{"msgbox 运行提示 | 新建下料图之前,建议选将原文件保存,需要保存吗? -> No",
                                         "msgbox 运行提示 | 即将在第1行插入新的下料图,是否继续? -> Yes",
                                         "msgbox 系统提示 | 当前错误:模板的第2页(第35行起)A列没有“门窗立面”,这个模板不完整,"
                                         "没有引用任何内容,请从完整的下料单重新导出它 -> OK"}));
    EXPECT_EQ(sheet->cells(1, 1).text(), "");
    EXPECT_EQ(sheet->cells(37, 14).text(), "");
    EXPECT_EQ(excel.workbooks()->count(), 1);
    EXPECT_EQ(excel.activeSheet(), sheet);
}

// Columns deleted at A move another column's text into G2 ("角度" after
// eleven): the page is named as a place, not as a list of that name.
TEST_F(Templates, ExportAfterColumnsDeletedAtANamesNoListByAnotherColumnsText)
{
    cutledger::state().Myapp = appArg();
    cutledger::state().pt = pt;
    // Template pages, and pages of the standard format (no captions over
    // their area cells): eleven or twelve columns deleted leave these only
    // their profile headings, eighteen leave template pages their two area
    // captions; nothing is stored as a template of "角度" or of rows 1 to 68.
    const std::pair<int, bool> cases[] = {{1, true}, {11, true}, {11, false}, {12, false}, {18, true}};
    for (const auto &[deleted, templatePages] : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(deleted).arg(templatePages).toStdString());
        sheet->range(QStringLiteral("1:200")).deleteCells();
        for (int top : {1, 35}) {
            page(top, "C1");
            for (const fenwright::pages::FrameLabel &l : fenwright::pages::kFrameLabels)
                if (templatePages || !l.templateOnly)
                    sheet->cells(top + l.pageRow - 1, l.column).setValue(QString::fromUtf16(l.text));
        }
        sheet->range(QStringLiteral("A:%1").arg(fx::excel::columnLetters(deleted))).entireColumn().deleteCells();
        sheet->cells(5, 2).select();
        s.ui.clearTranscript();
        cutledger::InForm form;
        form.Form_Load();
        EXPECT_FALSE(form.Command1->isEnabled());
        ASSERT_EQ(transcript().size(), 1);
        EXPECT_TRUE(transcript().first().endsWith(",当前单元格所在的第1行至第34行不是一页完整的下料单,不能导出。 -> OK"))
            << transcript().first().toStdString();
        EXPECT_FALSE(transcript().first().contains(QStringLiteral("下料单“"))) << transcript().first().toStdString();
    }
}

TEST_F(Templates, AnExportThatFailsLeavesNoScratchFiles)
{
    page(1, "C1");
    // The picture's scratch name is taken by a folder: its write really fails
    // after the workbook's scratch file has been saved.
    const QString bmp = own("temp.bmp");
    ASSERT_TRUE(QDir().mkpath(bmp));
    exportAt(1, "90推拉", "C1");
    const QString said = transcript().join('\n');
    EXPECT_TRUE(said.contains("无法写入文件“" + QDir::toNativeSeparators(bmp) + "”：同名的是一个文件夹"))
        << said.toStdString();
    EXPECT_FALSE(said.contains("模板导出成功")) << said.toStdString();
    EXPECT_FALSE(lib().find("90推拉", "C1"));
    EXPECT_FALSE(QFile::exists(own("temp.xls")));
    EXPECT_EQ(QDir(QFileInfo(bmp).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(pt + "/temp").entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(excel.workbooks()->count(), 1);  // the scratch workbook is closed again
    EXPECT_TRUE(excel.screenUpdating());
}

class Browser : public Templates {
protected:
    // count templates of a series, each a one-page workbook with its name in N3.
    void fill(const QString &series, int count, int firstNo = 1)
    {
        TemplateLibrary l = lib();
        for (int i = 0; i < count; ++i) {
            Workbook *b = excel.workbooks()->add();
            Worksheet *w = b->activeSheet();
            w->cells(1, 1).setValue(QStringLiteral("门窗立面"));
            w->cells(3, 14).setValue(QStringLiteral("T%1").arg(firstNo + i));
            if (i == 0)
                w->cells(35, 1).setValue(QStringLiteral("门窗立面")), w->cells(37, 14).setValue("page2");
            const QString path = pt + QStringLiteral("/t%1.xlsx").arg(firstNo + i);
            b->saveAs(path);
            b->close(false);
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            QByteArray bmp;
            QBuffer buf(&bmp);
            buf.open(QIODevice::WriteOnly);
            QImage img(20, 20, QImage::Format_RGB32);
            img.fill(QColor::fromHsv((firstNo + i) * 30 % 360, 200, 200));
            img.save(&buf, "BMP");
            l.add({0, series, QStringLiteral("T%1").arg(firstNo + i), bmp, f.readAll(),
                   i % 2 ? QVariant() : QVariant(QStringLiteral("说明%1").arg(firstNo + i))});
        }
    }
    cutledger::OutForm *open()
    {
        call("xldRead", {appArg(), pt});
        return cutledger::templateBrowser();
    }
    QStringList shown(cutledger::OutForm *f)
    {
        QStringList out;
        for (int k = 0; k < 6; ++k)
            out << (f->Tu[k]->isVisibleTo(f) ? f->La[k]->text() : QStringLiteral("-"));
        return out;
    }
    QTreeWidgetItem *series(cutledger::OutForm *f, int i) { return f->TreeView1->topLevelItem(i); }
};

TEST_F(Browser, SevenTemplatesPageAsSixAndOne)
{
    fill("推拉", 7);
    fill("平开", 6, 20);
    fill("推拉", 1, 30);   // a later record of the first series: one node per series
    lib().add({0, "平开", "T20", {}, {}, {}}); // a repeated pair: one node, two boxes
    cutledger::OutForm *f = open();
    ASSERT_TRUE(f);
    ASSERT_EQ(f->TreeView1->topLevelItemCount(), 2);
    EXPECT_EQ(series(f, 0)->childCount(), 8);
    EXPECT_EQ(series(f, 1)->childCount(), 6);
    // Above the workbook program it was opened over, not above every other program.
    EXPECT_FALSE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(f->Command1->isEnabled());
    EXPECT_FALSE(f->Command2->isEnabled());

    series(f, 0)->setExpanded(true);
    EXPECT_EQ(shown(f), QStringList({"T1", "T2", "T3", "T4", "T5", "T6"}));
    EXPECT_FALSE(f->Command1->isEnabled());
    EXPECT_TRUE(f->Command2->isEnabled());
    s.ui.formClick("OutForm", "Command2");
    s.ui.applyFormActions(f);
    EXPECT_EQ(shown(f), QStringList({"T7", "T30", "-", "-", "-", "-"}));
    EXPECT_TRUE(f->Command1->isEnabled());
    EXPECT_FALSE(f->Command2->isEnabled());
    s.ui.formClick("OutForm", "Command1");
    s.ui.applyFormActions(f);
    EXPECT_EQ(shown(f), QStringList({"T1", "T2", "T3", "T4", "T5", "T6"}));
    EXPECT_FALSE(f->Command1->isEnabled());
    EXPECT_TRUE(f->Command2->isEnabled());

    // Exactly six, plus the repeated pair: seven boxes' worth.
    series(f, 1)->setExpanded(true);
    EXPECT_EQ(shown(f), QStringList({"T20", "T21", "T22", "T23", "T24", "T25"}));
    EXPECT_TRUE(f->Command2->isEnabled());
    // The box's files are the browser's own; its description shows when chosen.
    f->chooseBox(1);
    EXPECT_EQ(f->Text1->toPlainText(), "说明20");
    EXPECT_EQ(f->chosenXls(), own("OutForm/Tu1.xls"));
    EXPECT_TRUE(QFile::exists(own("OutForm/Tu6.bmp")));
    f->chooseBox(2);
    EXPECT_EQ(f->Text1->toPlainText(), "");
    EXPECT_TRUE(f->Tu[1]->framed());
    EXPECT_FALSE(f->Tu[0]->framed());
    // A page change clears the choice: "引 用" then only says so.
    f->Command2_Click();
    EXPECT_EQ(f->chosenXls(), "");
    s.ui.clearTranscript();
    f->Command3_Click();
    EXPECT_EQ(transcript(), QStringList{"msgbox 系统提示 | 请先单击选择要引用的模板! -> OK"});
    // Collapsing the expanded series clears the previews and turns paging off.
    series(f, 1)->setExpanded(false);
    EXPECT_EQ(shown(f), QStringList(6, "-"));
    EXPECT_FALSE(f->Command1->isEnabled());
    EXPECT_FALSE(f->Command2->isEnabled());
}

TEST_F(Browser, EmptyLibraryZoomAndRollUp)
{
    cutledger::OutForm *f = open();
    EXPECT_EQ(f->TreeView1->topLevelItemCount(), 0);
    EXPECT_FALSE(f->windowFlags() & Qt::WindowStaysOnTopHint);

    // Box 6 enlarged moves up and left; reduced goes back; the zoom stays through page loads.
    const QRect before = f->Tu[5]->geometry();
    f->zoomBox(6);
    EXPECT_EQ(f->Tu[5]->geometry(), QRect(148, before.y() - before.height(), before.width() * 2, before.height() * 2));
    f->zoomBox(6);
    EXPECT_EQ(f->Tu[5]->geometry(), before);

    f->move(200, 150);
    const QSize full = f->size();
    f->Command4_Click();
    EXPECT_TRUE(f->rolledUp());
    // 2000 twips, or wider where the title would be cut ("模…").
    QFont bold = f->font();
    bold.setBold(true);
    EXPECT_GE(f->width(), 2000 / 15);
    EXPECT_GE(f->width(), QFontMetrics(bold).horizontalAdvance(f->windowTitle()) + 100);
    f->move(300, 300);
    f->restore();
    EXPECT_EQ(f->size(), full);
    EXPECT_EQ(f->pos(), QPoint(200, 150));
}

// A click on a template's name in the tree chooses it as a click on its
// picture does: its series opens at the page that shows it.
TEST_F(Browser, AClickOnATemplatesNameChoosesItsBox)
{
    fill("推拉", 7);
    fill("平开", 2, 20);
    cutledger::OutForm *f = open();
    ASSERT_TRUE(f);
    QTreeWidgetItem *t7 = series(f, 0)->child(6);
    ASSERT_EQ(t7->text(0), "T7");
    emit f->TreeView1->itemClicked(t7, 0);
    EXPECT_TRUE(series(f, 0)->isExpanded());
    EXPECT_EQ(shown(f), QStringList({"T7", "-", "-", "-", "-", "-"}));
    EXPECT_TRUE(f->Tu[0]->framed());
    EXPECT_EQ(f->chosenXls(), own("OutForm/Tu1.xls"));
    EXPECT_EQ(f->Text1->toPlainText(), "说明7");
    EXPECT_TRUE(f->Command1->isEnabled());
    EXPECT_FALSE(f->Command2->isEnabled());
    // Another series' template: that series' first page, its second box.
    emit f->TreeView1->itemClicked(series(f, 1)->child(1), 0);
    EXPECT_EQ(shown(f), QStringList({"T20", "T21", "-", "-", "-", "-"}));
    EXPECT_TRUE(f->Tu[1]->framed());
    EXPECT_FALSE(f->Tu[0]->framed());
    EXPECT_EQ(f->chosenXls(), own("OutForm/Tu2.xls"));
    // A series' own node chooses nothing.
    emit f->TreeView1->itemClicked(series(f, 0), 0);
    EXPECT_EQ(f->chosenXls(), own("OutForm/Tu2.xls"));
}

// The tree is as wide as its longest name needs; the rest moves right.
TEST_F(Browser, TheTreeIsWideEnoughForTheNames)
{
    const QString longName = QStringLiteral("双扇推拉窗带纱窗及固定亮子C1518");
    lib().add({0, "90系列推拉窗", longName, {}, {}, {}});
    cutledger::OutForm *f = open();
    ASSERT_TRUE(f);
    const QFontMetrics fm(f->TreeView1->font());
    EXPECT_GT(f->TreeView1->width(), fm.horizontalAdvance(longName) + 2 * f->TreeView1->indentation());
    auto *frame = f->findChild<QWidget *>("Frame1");
    ASSERT_NE(frame, nullptr);
    EXPECT_GT(frame->x(), f->TreeView1->geometry().right());
    EXPECT_GT(f->width(), frame->geometry().right());
    f->show();
    series(f, 0)->setExpanded(true);
    QDir().mkpath(FX_TEST_TMP);
    EXPECT_TRUE(f->grab().save(FX_TEST_TMP "/template_browser_long_names.png"));
    const QSize full = f->size();
    f->Command4_Click();
    f->restore();
    EXPECT_EQ(f->size(), full);
}

TEST_F(Browser, ApplyPastesTheChosenTemplateWithItsHeaderAtTheActiveRow)
{
    fill("推拉", 2);
    cutledger::OutForm *f = open();
    series(f, 0)->setExpanded(true);
    f->chooseBox(1);
    const QByteArray before = [&] { QFile x(f->chosenXls()); x.open(QIODevice::ReadOnly); return x.readAll(); }();
    sheet->cells(10, 2).select();
    sheet->cells(80, 1).setValue("below");
    s.ui.clearTranscript();
    s.ui.answer("No");
    s.ui.answer("Yes");
    s.ui.formSet("xlForm", "Combo1", "滨江");
    s.ui.formSet("xlForm", "Combo2", "90推拉");
    s.ui.formSet("xlForm", "Combo3", "白色");
    s.ui.formSet("xlForm", "Text1", "C9");
    s.ui.formSet("xlForm", "Text2", "4");
    s.ui.formSet("xlForm", "Text3", "T-9");
    s.ui.formClick("xlForm", "Command1");
    f->Command3_Click();
    EXPECT_EQ(transcript(), QStringList({"msgbox 运行提示 | 新建下料图之前,建议选将原文件保存,需要保存吗? -> No",
                                         "msgbox 运行提示 | 即将在第1行插入新的下料图,是否继续? -> Yes",
                                         "dialog xlForm shown", "dialog xlForm closed",
                                         "msgbox 运行提示 | 引用成功! -> OK"}));
    EXPECT_TRUE(f->rolledUp());
    // A sheet without pages: the two pages go on the first page rows, 1 to
    // 68, both with the header.
    for (int t : {1, 35}) {
        EXPECT_EQ(sheet->cells(t, 1).text(), "门窗立面");
        EXPECT_EQ(sheet->cells(t, 6).text(), "90推拉");
        EXPECT_EQ(sheet->cells(t + 1, 7).text(), "C9");
        EXPECT_EQ(sheet->cells(t + 1, 9).value(), QVariant(4.0));
        EXPECT_EQ(sheet->cells(t + 1, 10).text(), "白色");
        EXPECT_EQ(sheet->cells(t + 31, 3).text(), "滨江");
        EXPECT_EQ(sheet->cells(t + 31, 7).text(), "C9");
        EXPECT_EQ(sheet->cells(t + 32, 7).text(), "T-9");
    }
    EXPECT_EQ(sheet->cells(3, 14).text(), "T1");
    EXPECT_EQ(sheet->cells(37, 14).text(), "page2");
    EXPECT_EQ(sheet->cells(80 + 68, 1).text(), "below");   // moved down by the two pages, not overwritten
    EXPECT_EQ(excel.workbooks()->count(), 1);   // the template workbook is closed
    EXPECT_TRUE(excel.screenUpdating());
    QFile x(f->chosenXls());
    x.open(QIODevice::ReadOnly);
    EXPECT_EQ(x.readAll(), before);              // the scratch copy is unchanged

    // "No" to the row question: nothing changes, screen updating on.
    s.ui.clearTranscript();
    sheet->cells(200, 1).select();
    s.ui.answer("No");
    s.ui.answer("No");
    f->Command3_Click();
    EXPECT_EQ(transcript().size(), 2);
    EXPECT_EQ(sheet->cells(200, 1).text(), "");
    EXPECT_TRUE(excel.screenUpdating());
}

// A two-page template whose formulas refer to its own rows, applied to a
// sheet of two pages: where it goes in, and what its formulas count there.
TEST_F(Templates, AppliedPagesGoInWithoutOverwritingAndCountTheirOwnWindows)
{
    cutledger::state().Myapp = appArg();
    cutledger::state().pt = pt;
    {
        Workbook *t = excel.workbooks()->add();
        Worksheet *w = t->activeSheet();
        w->cells(1, 1).setValue(QStringLiteral("门窗立面"));
        w->cells(2, 9).setValue(1);
        w->cells(3, 16).setValue(1500);
        w->cells(3, 17).setFormula("=$I$2*2");
        w->cells(4, 17).setFormula("=$I$2*1");
        w->cells(3, 18).setFormula("=SUM($Q$3:$Q$4)");
        w->cells(4, 18).setFormula("=$Z$200");          // outside the template: left as it is
        w->cells(5, 8).setFormula("=$P3-100");          // a size from the page
        w->cells(5, 10).setFormula("=I2*3");            // relative: moves with the copy
        w->cells(35, 1).setValue(QStringLiteral("门窗立面"));
        w->cells(36, 9).setFormula("=$I$2");
        w->cells(37, 17).setFormula("=$I$2*3");         // the second page counts the first page's windows
        t->saveAs(pt + "/two.xlsx");
        t->close(false);
    }
    const struct {
        int active;      // the active row
        int at;          // where the template goes in
        int oldSecond;   // where the sheet's second page is afterwards
    } cases[] = {
        {50, 69, 35},    // inside the second page: after it
        {35, 35, 103},   // at its first row: before it
        {2, 35, 103},    // inside the first page: after it
        {90, 69, 35},    // below the pages: on the next page row
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.active);
        Workbook *b = excel.workbooks()->add();
        Worksheet *w = b->activeSheet();
        for (int top : {1, 35}) {
            w->cells(top, 1).setValue(QStringLiteral("门窗立面"));
            w->cells(top + 1, 7).setValue(top == 1 ? "C1" : "C2");
            w->cells(top + 2, 17).setFormula(QStringLiteral("=$I$%1*5").arg(top + 1));
        }
        w->cells(2, 9).setValue(7);
        w->cells(36, 9).setValue(9);
        w->cells(200, 2).setFormula("=Q37");
        w->cells(c.active, 3).select();
        s.ui.clearTranscript();
        s.ui.answer("No");
        s.ui.answer("Yes");
        s.ui.formSet("xlForm", "Text1", "C9");
        s.ui.formSet("xlForm", "Text2", "4");
        s.ui.formClick("xlForm", "Command1");
        cutledger::ApplyTemplate(pt + "/two.xlsx");
        EXPECT_EQ(transcript().value(1), QStringLiteral("msgbox 运行提示 | 即将在第%1行插入新的下料图,是否继续? -> Yes").arg(c.at));
        EXPECT_EQ(transcript().last(), "msgbox 运行提示 | 引用成功! -> OK");

        const int r = c.at;
        EXPECT_EQ(w->cells(r + 1, 7).text(), "C9");
        EXPECT_EQ(w->cells(r + 2, 17).formula(), QStringLiteral("=$I$%1*2").arg(r + 1));
        EXPECT_EQ(w->cells(r + 2, 17).value(), QVariant(8.0));
        EXPECT_EQ(w->cells(r + 3, 17).value(), QVariant(4.0));
        EXPECT_EQ(w->cells(r + 2, 18).value(), QVariant(12.0));
        EXPECT_EQ(w->cells(r + 3, 18).formula(), "=$Z$200");
        EXPECT_EQ(w->cells(r + 4, 8).value(), QVariant(1400.0));
        EXPECT_EQ(w->cells(r + 4, 10).value(), QVariant(12.0));
        EXPECT_EQ(w->cells(r + 36, 17).formula(), QStringLiteral("=$I$%1*3").arg(r + 1));
        EXPECT_EQ(w->cells(r + 36, 17).value(), QVariant(12.0));
        // The sheet's own pages are whole and count their own windows.
        EXPECT_EQ(w->cells(3, 17).value(), QVariant(35.0));
        EXPECT_EQ(w->cells(c.oldSecond + 1, 7).text(), "C2");
        EXPECT_EQ(w->cells(c.oldSecond + 2, 17).value(), QVariant(45.0));
        // A reference from below follows the cell it named.
        EXPECT_EQ(w->cells(200 + 68, 2).value(), QVariant(45.0));
        EXPECT_EQ(excel.activeSheet(), w);
        b->close(false);
    }
}

// Yes to saving first: a workbook never saved asks where it goes (and a
// cancelled choice ends the command with nothing changed); one with a file
// is saved there.
TEST_F(Templates, SavingBeforeApplyingAsksWhereANewWorkbookGoes)
{
    cutledger::state().Myapp = appArg();
    cutledger::state().pt = pt;
    {
        Workbook *t = excel.workbooks()->add();
        t->activeSheet()->cells(1, 1).setValue(QStringLiteral("门窗立面"));
        t->saveAs(pt + "/one.xlsx");
        t->close(false);
    }
    const QString cwdFile = QDir::current().filePath(book->name() + ".xlsx");
    sheet->cells(5, 1).setValue("typed");
    s.ui.answer("Yes");
    s.ui.answerCancel();
    cutledger::ApplyTemplate(pt + "/one.xlsx");
    EXPECT_EQ(transcript(), QStringList({"msgbox 运行提示 | 新建下料图之前,建议选将原文件保存,需要保存吗? -> Yes",
                                         "save-file 另存为 -> <cancel>"}));
    EXPECT_EQ(sheet->cells(1, 1).text(), "");
    EXPECT_TRUE(book->path().isEmpty());
    EXPECT_TRUE(excel.screenUpdating());

    s.ui.clearTranscript();
    s.ui.answer("Yes");
    s.ui.answer(pt + "/job.xlsx");
    s.ui.answer("Yes");
    s.ui.formClick("xlForm", "Command1");
    cutledger::ApplyTemplate(pt + "/one.xlsx");
    EXPECT_EQ(transcript().value(1), "save-file 另存为 -> " + pt + "/job.xlsx");
    EXPECT_EQ(transcript().last(), "msgbox 运行提示 | 引用成功! -> OK");
    EXPECT_EQ(book->fullName(), pt + "/job.xlsx");
    EXPECT_FALSE(QFile::exists(cwdFile));
    {
        // The file holds the workbook as it was before the page went in.
        fx::excel::Application other;
        Worksheet *saved = other.workbooks()->open(pt + "/job.xlsx", true)->sheet(1);
        EXPECT_EQ(saved->cells(5, 1).text(), "typed");
        EXPECT_EQ(saved->cells(1, 1).text(), "");
    }

    // Saved before: the next Yes saves to the same file without asking.
    s.ui.clearTranscript();
    sheet->cells(500, 1).select();
    s.ui.answer("Yes");
    s.ui.answer("Yes");
    s.ui.formClick("xlForm", "Command1");
    cutledger::ApplyTemplate(pt + "/one.xlsx");
    // Far below the one page: on the next page row.
    EXPECT_EQ(transcript().value(1), "msgbox 运行提示 | 即将在第35行插入新的下料图,是否继续? -> Yes");
}

TEST_F(Browser, ApplicationFailuresAreToldAndCleanedUp)
{
    bool closed = false;
    // No such file.
    s.ui.answer("No");
    s.ui.answer("Yes");
    cutledger::ApplyTemplate(pt + "/nothing.xls", [&] { closed = true; });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(transcript().last().startsWith("msgbox 系统提示 | 当前错误:")) << transcript().last().toStdString();
    EXPECT_TRUE(excel.screenUpdating());

    // A file that is no workbook.
    QFile bad(pt + "/bad.xls");
    bad.open(QIODevice::WriteOnly);
    bad.write("not a workbook");
    bad.close();
    closed = false;
    s.ui.answer("No");
    s.ui.answer("Yes");
    cutledger::ApplyTemplate(bad.fileName(), [&] { closed = true; });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(transcript().last().startsWith("msgbox 系统提示 | 当前错误:"));

    // A template whose A1 is empty: told, and its workbook closed again.
    Workbook *b = excel.workbooks()->add();
    b->saveAs(pt + "/empty.xlsx");
    b->close(false);
    sheet->activate();
    s.ui.answer("No");
    s.ui.answer("Yes");
    s.ui.formClick("xlForm", "Command1");
    cutledger::ApplyTemplate(pt + "/empty.xlsx");
    EXPECT_TRUE(transcript().last().startsWith("msgbox 系统提示 | 当前错误:"));
    EXPECT_EQ(excel.workbooks()->count(), 1);
    EXPECT_TRUE(excel.screenUpdating());
}

// The browser on the shipped starter library, its first series expanded and
// the first box chosen; and the export dialog on a list with its picture.
TEST_F(Browser, ScreenshotsOfTheBrowserAndTheExportDialog)
{
    QFile::remove(pt + "/lib/xltDb.mdb");
    ASSERT_TRUE(QFile::copy(FX_INSTALL_DIR "/mdb/xltDb.mdb", pt + "/lib/xltDb.mdb"));
    QFile::setPermissions(pt + "/lib/xltDb.mdb", QFile::ReadOwner | QFile::WriteOwner);
    cutledger::OutForm *f = open();
    series(f, 0)->setExpanded(true);
    f->chooseBox(2);
    EXPECT_EQ(shown(f), QStringList({"C1515 TC1 卧室推拉窗", "ZC3618 ZC1 客厅转角组合窗", "-", "-", "-", "-"}));
    QApplication::processEvents();
    EXPECT_TRUE(f->grab().save(QStringLiteral(FX_TEST_TMP "/template_browser.png")));

    page(1, "C1515");
    sheet->shapes().addPicture(lib().find("90系列推拉窗", "C1515 TC1 卧室推拉窗")->bmp, "bmp", 10,
                               sheet->cells(3, 1).top(), 120, 100);
    sheet->cells(5, 5).select();
    cutledger::InForm form;
    form.Form_Load();
    form.Combo2->setEditText(QStringLiteral("C1515 新模板"));
    form.Text1->setPlainText(QStringLiteral("卧室两扇推拉窗"));
    form.show();
    QApplication::processEvents();
    EXPECT_FALSE(form.picture().isNull());
    EXPECT_TRUE(form.grab().save(QStringLiteral(FX_TEST_TMP "/template_export.png")));
}

} // namespace
