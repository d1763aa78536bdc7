// The drawing commands: where a picture goes on its page and how it is sized,
// cropped and styled; the messages; a DXF or picture file offered when the
// clipboard holds no picture, kept with the workbook; and the editing of a
// drawing's source with the picture refreshed when the file is saved.
#include "fenwright/drawings/drawing_commands.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/tests/page_fixture.h"
#include "host/testing/test_files.h"
#include "platform/dxf/dxf.h"
#include "platform/ui/drawing_program.h"
#include "platform/ui/progress_window.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QThread>

using namespace fx::excel;
using namespace fenwright;

namespace {

QByteArray dxfText(double width, double height)
{
    QByteArray t = "0\nSECTION\n2\nENTITIES\n";
    auto pair = [&](int code, const QByteArray &value) { t += QByteArray::number(code) + "\n" + value + "\n"; };
    auto num = [&](int code, double v) { pair(code, QByteArray::number(v)); };
    // The frame as a closed polyline, a mullion, an arched fanlight, a handle, the window number.
    pair(0, "LWPOLYLINE"); pair(8, "0"); num(90, 4); num(70, 1);
    num(10, 0); num(20, 0); num(10, width); num(20, 0); num(10, width); num(20, height); num(10, 0); num(20, height);
    pair(0, "LINE"); pair(8, "0"); num(10, width / 2); num(20, 0); num(11, width / 2); num(21, height);
    pair(0, "ARC"); pair(8, "0"); num(10, width / 2); num(20, height * 0.8); num(40, height * 0.2); num(50, 0); num(51, 180);
    pair(0, "CIRCLE"); pair(8, "0"); num(10, width * 0.45); num(20, height * 0.4); num(40, width * 0.02);
    pair(0, "LWPOLYLINE"); pair(8, "0"); num(90, 2); num(70, 0);
    num(10, width * 0.1); num(20, height * 0.1); num(42, 0.5); num(10, width * 0.3); num(20, height * 0.1);
    pair(0, "TEXT"); pair(8, "0"); num(10, width * 0.6); num(20, height * 0.1); num(40, height * 0.06); pair(1, "C1515");
    t += "0\nENDSEC\n0\nEOF\n";
    return t;
}

// An open polyline of n random vertices over a 1000 x 1000 field: its
// pieces cross each other everywhere.
QByteArray crossingPolyline(int n)
{
    QByteArray t = "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\n0\n90\n" + QByteArray::number(n) + "\n70\n0\n";
    unsigned seed = 50;
    auto next = [&] { return QByteArray::number((seed = seed * 1103515245u + 12345u) / 65536u % 100000u / 100.0, 'f', 2); };
    for (int i = 0; i < n; ++i)
        t += "10\n" + next() + "\n20\n" + next() + "\n";
    return t + "0\nENDSEC\n0\nEOF\n";
}

QImage image(int w, int h)
{
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(Qt::darkGreen);
    return i;
}

QByteArray png(int w, int h)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    image(w, h).save(&buf, "PNG");
    return b;
}

class DrawingCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        wbtest::ensureApp();
        tmp = std::make_unique<QTemporaryDir>();
        // The shell's settings and the working folder of edited drawings under the test's folder.
        qputenv("XDG_CONFIG_HOME", tmp->filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", tmp->filePath("data").toUtf8());
        fx::setDrawingProgramSetting(QString());
        book = app.workbooks()->add();
        sheet = book->sheet(1);
        wbtest::writePages(*sheet, {wbtest::page("C1"), wbtest::page("C2")});
        state().MyApp = QVariant::fromValue<QObject *>(&app);
    }
    void TearDown() override
    {
        drawings::stopWatching();
        state().MyApp = QVariant();
    }
    QVariant appArg() { return QVariant::fromValue<QObject *>(&app); }
    QStringList transcript() const { return ui.ui.transcript(); }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString p = tmp->filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }
    Shape *insertAt(int row, int column = 3)
    {
        sheet->cells(row, column).select();
        const int before = sheet->shapes().count();
        InsertDrawing(appArg());
        return sheet->shapes().count() > before ? sheet->shapes().item(sheet->shapes().count()) : nullptr;
    }
    // Waits until the condition holds (at most as long as the test may run), letting the watcher run.
    static bool eventually(const std::function<bool()> &condition)
    {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < fx::shelltest::kTestWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
        return condition();
    }

    fx::ScopedScriptedUi ui;
    Application app;
    std::unique_ptr<QTemporaryDir> tmp;
    Workbook *book = nullptr;
    Worksheet *sheet = nullptr;
};

} // namespace

TEST_F(DrawingCommands, APictureIsSizedCroppedAndPlacedOnThePageOfTheActiveCell)
{
    struct Case {
        const char *what;
        std::function<void()> copy;
    };
    const QList<Case> cases = {
        // 400 x 100 pixels of another program's picture are 300 x 75 points.
        {"desktop clipboard", [&] { ui.ui.setClipboardImage(image(400, 100)); }},
        {"picture copied in the workbook", [&] {
             Worksheet *other = book->addSheet();
             Shape *s = other->shapes().addPicture(png(40, 10), "png", 10, 10, 440, 110);
             s->select();
             s->copy();
             book->activate();
             sheet->select();
         }},
    };
    for (const Case &c : cases) {
        c.copy();
        app.setScreenUpdating(true);
        Shape *p = insertAt(50);
        ASSERT_TRUE(p) << c.what;
        // 440 x 110 becomes 880 x 220, less 96 on each side.
        EXPECT_NEAR(p->width(), 880 - 2 * 96, 1e-6) << c.what;
        EXPECT_NEAR(p->height(), 220, 1e-6) << c.what;
        EXPECT_NEAR(p->cropLeft(), 96, 1e-9);
        EXPECT_NEAR(p->cropRight(), 96, 1e-9);
        EXPECT_NEAR(p->top(), sheet->cells(36, 1).top() + 3, 1e-9) << c.what;
        EXPECT_NEAR(p->left(), 3, 1e-9) << c.what;
        EXPECT_TRUE(p->fill().visible);
        EXPECT_EQ(p->fill().foreRgb, 0xFFFFFFu);
        EXPECT_TRUE(p->line().visible);
        EXPECT_EQ(p->line().weight, 0.75);
        EXPECT_EQ(p->line().backRgb, 0xFFFFFFu);
        EXPECT_TRUE(p->sourceData().isEmpty());
        EXPECT_EQ(app.selectionRange().address(false, false), "A35") << c.what;
        EXPECT_TRUE(app.screenUpdating());
        p->deleteShape();
    }
    EXPECT_TRUE(transcript().isEmpty()) << transcript().join('\n').toStdString();
}

TEST_F(DrawingCommands, Messages)
{
    // Above the first page: nothing found, nothing pasted.
    Worksheet *shifted = book->addSheet();
    wbtest::writePage(*shifted, 36, wbtest::page("C9"));
    ui.ui.setClipboardImage(image(40, 40));
    sheet = shifted;
    state().MyApp = QVariant();
    EXPECT_EQ(insertAt(20), nullptr);
    EXPECT_EQ(state().MyApp.value<QObject *>(), &app);   // the command keeps the application
    EXPECT_EQ(transcript().value(0), "msgbox 系统提示 | 在当前表格未找到正确格式的下料图！ -> OK");
    // A page starting at row 36: the warning, and the picture below row 36 all the same.
    ui.ui.clearTranscript();
    Shape *p = insertAt(40);
    ASSERT_TRUE(p);
    EXPECT_EQ(transcript().value(0), "msgbox 系统提示 | 下料图格式不对或表格中有多余空行！ -> OK");
    EXPECT_NEAR(p->top(), shifted->cells(37, 1).top() + 3, 1e-9);
    // Nothing on the clipboard and no file chosen.
    ui.ui.clearTranscript();
    ui.ui.setClipboardText(QString());
    ui.ui.answerCancel();
    EXPECT_EQ(insertAt(40), nullptr);
    EXPECT_EQ(transcript().value(1), "open-file 粘贴板中没有图片,请选择要插入的大样图形文件 -> <cancel>");
    EXPECT_EQ(transcript().value(2), "msgbox 系统提示 | 您未把所需要插入的图片拷贝到粘贴板！ -> OK");
    // Copied cells are no picture either: a file is offered, not the text pasted into the page.
    ui.ui.clearTranscript();
    shifted->cells(1, 1).setValue("文字");
    shifted->cells(1, 1).copy();
    ui.ui.answerCancel();
    EXPECT_EQ(insertAt(40), nullptr);
    EXPECT_EQ(transcript().value(1), "open-file 粘贴板中没有图片,请选择要插入的大样图形文件 -> <cancel>");
    EXPECT_EQ(pages::cellText(*shifted, 37, 1), "");
}

TEST_F(DrawingCommands, ADxfFileIsDrawnAndKeptWithTheWorkbook)
{
    const QString dxf = file("立面.dxf", dxfText(1500, 1500));
    ui.ui.answer(dxf);
    Shape *p = insertAt(5);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sourceData(), dxfText(1500, 1500));
    EXPECT_EQ(p->sourcePath(), QFileInfo(dxf).absoluteFilePath());
    EXPECT_NEAR(p->height(), 220, 1e-6);
    // The white bands the crops take off leave the drawing whole: 220 points square less its margin.
    EXPECT_NEAR(p->width(), 220, 1.5);
    EXPECT_NEAR(p->top(), sheet->cells(2, 1).top() + 3, 1e-9);
    QImage shown;
    ASSERT_TRUE(shown.loadFromData(p->imageData()));
    const int pad = int(96.0 / 220 * shown.height());
    auto inkIn = [&](int x0, int x1) {
        int ink = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < shown.height(); y += 2)
                ink += qGray(shown.pixel(x, y)) < 128;
        return ink;
    };
    EXPECT_EQ(inkIn(0, pad - 1), 0);
    EXPECT_EQ(inkIn(shown.width() - pad + 1, shown.width()), 0);
    EXPECT_GT(inkIn(pad, shown.width() - pad), 1000);

    const QString saved = tmp->filePath("job.xlsx");
    book->saveAs(saved);
    book->close(false);
    Workbook *again = app.workbooks()->open(saved);
    ASSERT_EQ(again->sheet(1)->shapes().count(), 1);
    EXPECT_EQ(again->sheet(1)->shapes().item(1)->sourceData(), dxfText(1500, 1500));

    // A broken DXF file: its reason, nothing inserted.
    sheet = again->sheet(1);
    ui.ui.clearTranscript();
    ui.ui.answer(file("broken.dxf", "0\nSECTION\n2\nENTITIES\nX\nLINE\n"));
    EXPECT_EQ(insertAt(40), nullptr);
    EXPECT_TRUE(transcript().value(1).startsWith("msgbox 系统提示 | DXF 图形“broken.dxf”无法读取：")) << transcript().join('\n').toStdString();

    // A file larger than a workbook keeps is refused, saying so.
    const QString big = file("big.dxf", dxfText(10, 10));
    ASSERT_TRUE(QFile(big).resize(kMaxPictureBytes + 1)); // sparse: no 64 MB written
    ui.ui.clearTranscript();
    ui.ui.answer(big);
    EXPECT_EQ(insertAt(40), nullptr);
    EXPECT_EQ(transcript().value(1), QStringLiteral("msgbox 系统提示 | 图形文件“%1”太大(64.0 MB),不能插入:插入的文件最大为 64 MB。 -> OK")
                                         .arg(QDir::toNativeSeparators(big)));
}

// A polyline of 10,000 random vertices crossing each other is drawn and
// inserted; a drawing whose lines would only blacken the picture is refused
// with a message; a drawing cancelled in its progress window leaves the page
// as it was, without a message.
TEST_F(DrawingCommands, CrossingPolylinesAreDrawnDenseOnesRefusedAndCancelled)
{
    ui.ui.answer(file("zigzag.dxf", crossingPolyline(10000)));
    Shape *p = insertAt(5);
    ASSERT_TRUE(p) << transcript().join('\n').toStdString();
    EXPECT_NEAR(p->height(), 220, 1e-6);
    QImage shown;
    ASSERT_TRUE(shown.loadFromData(p->imageData()));
    const int pad = int(96.0 / 220 * shown.height());
    int ink = 0, all = 0;
    for (int x = pad + 40; x < shown.width() - pad - 40; x += 3)
        for (int y = 40; y < shown.height() - 40; y += 3, ++all)
            ink += qGray(shown.pixel(x, y)) < 128;
    EXPECT_GT(ink, all / 2);
    EXPECT_EQ(transcript().filter("msgbox"), QStringList());

    // 150,000 vertices: some 60 million pixels of line in a picture of 1.5 million.
    ui.ui.clearTranscript();
    ui.ui.answer(file("dense.dxf", crossingPolyline(150000)));
    EXPECT_EQ(insertAt(40), nullptr);
    EXPECT_TRUE(transcript().value(1).startsWith(QStringLiteral("msgbox 系统提示 | DXF 图形“dense.dxf”的线条太密(画成大样图片共 ")))
        << transcript().join('\n').toStdString();

    // The progress window shows at once here, and its "取消" is clicked.
    const int before = sheet->shapes().count();
    const int showAfter = fx::ProgressWindow::showAfterMs;
    fx::ProgressWindow::showAfterMs = 0;
    ui.ui.clearTranscript();
    ui.ui.answer(file("zigzag2.dxf", crossingPolyline(10000)));
    ui.ui.formClick("frmProgress", "Command1");
    EXPECT_EQ(insertAt(40), nullptr);
    fx::ProgressWindow::showAfterMs = showAfter;
    EXPECT_EQ(sheet->shapes().count(), before);
    EXPECT_EQ(transcript(), QStringList({transcript().value(0), "window frmProgress shown"}))
        << transcript().join('\n').toStdString();
}

TEST_F(DrawingCommands, EditFindsThePagesDrawing)
{
    auto add = [&](const QString &name, double top, double height) {
        Shape *s = sheet->shapes().addPicture(png(8, 8), "png", 3, top, 50, height);
        s->setName(name);
        return s;
    };
    const double row2 = sheet->cells(36, 1).top(), row34 = sheet->cells(68, 1).top();
    add("picture 1", row2 + 10, 20);               // lower case
    add("Picture 2", row34 - 10, 20);              // reaches into the page's last row
    add("Rectangle 3", row2 + 10, 20);
    sheet->cells(60, 4).select();
    EditDrawingObject(appArg());
    EXPECT_EQ(transcript().value(0), "msgbox 系统提示 | 当前错误:对象不支持该属性或方法 -> OK");
    EXPECT_EQ(app.selectionRange().address(false, false), "A35");

    // The first one in the sheet's order: a pasted picture, without a source file.
    ui.ui.clearTranscript();
    add("Picture 4", row2 + 30, 20);
    Shape *second = add("Object 5", row2 + 60, 20);
    second->setSource(dxfText(10, 10), file("e.dxf", dxfText(10, 10)));
    sheet->cells(60, 4).select();
    EditDrawingObject(appArg());
    EXPECT_TRUE(transcript().value(0).startsWith("msgbox 系统提示 | 当前错误:该大样是从粘贴板粘贴的图片，没有可编辑的源文件。"))
        << transcript().join('\n').toStdString();
    EXPECT_EQ(drawings::watchedFiles(), 0);
}

TEST_F(DrawingCommands, EditOpensTheSourceAndThePictureFollowsItsFile)
{
    const QString dxf = file("立面.dxf", dxfText(1500, 1500));
    ui.ui.answer(dxf);
    Shape *p = insertAt(5);
    ASSERT_TRUE(p);
    const double top = p->top(), left = p->left(), width = p->width();
    const QByteArray before = p->imageData();

    // No drawing program chosen: the desktop's program for the type opens the user's own file.
    sheet->cells(10, 2).select();
    EditDrawingObject(appArg());
    EXPECT_EQ(transcript().value(1), "open-document " + QFileInfo(dxf).absoluteFilePath());
    EXPECT_EQ(drawings::watchedFiles(), 1);

    // The program saves a wider drawing: the picture follows, in its place and height.
    QThread::msleep(20);
    file("立面.dxf", dxfText(3000, 1500));
    ASSERT_TRUE(eventually([&] { return p->sourceData() == dxfText(3000, 1500); }));
    EXPECT_NE(p->imageData(), before);
    EXPECT_NEAR(p->top(), top, 1e-9);
    EXPECT_NEAR(p->left(), left, 1e-9);
    EXPECT_NEAR(p->height(), 220, 1e-6);
    // 3000 by 1500 with a margin of 3% of its longer side: 3180 by 1680 shown 220 high.
    EXPECT_NEAR(p->width(), 220 * 3180.0 / 1680.0, 1.5);
    EXPECT_NEAR(width, 220, 1.5);
    EXPECT_TRUE(book->saved() == false);

    // The user's file is gone: a copy of the kept drawing opens in the chosen program.
    QFile::remove(dxf);
    fx::setDrawingProgramSetting("/opt/cad/bin/cad");
    ui.ui.clearTranscript();
    EditDrawingObject(appArg());
    const QString line = transcript().value(0);
    ASSERT_TRUE(line.startsWith("start /opt/cad/bin/cad ")) << line.toStdString();
    const QString copy = line.mid(QStringLiteral("start /opt/cad/bin/cad ").size());
    EXPECT_TRUE(copy.endsWith("/drawings/立面.dxf")) << copy.toStdString();
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), dxfText(3000, 1500));
}

TEST_F(DrawingCommands, AKeptSourceNeverNamesWhereItsCopyIsWritten)
{
    // The path kept in a workbook from elsewhere gives only a plain file name
    // in the working folder, with the suffix of a drawing or picture.
    const QString folder = tmp->filePath("work");
    struct Case {
        QString path;
        QByteArray bytes;
        QString expected;
    };
    const QList<Case> cases = {
        {"../../escape/立面.dxf", dxfText(10, 10), "立面.dxf"},
        {"/usr/share/applications/run.desktop", dxfText(10, 10), "run.dxf"},
        {"C:\\图纸\\a:b?.dxf", dxfText(10, 10), "C__图纸_a_b_.dxf"},
        {"..dxf", dxfText(10, 10), "大样.dxf"},
        {"", png(4, 4), "大样.png"},
        {"/tmp/shot.desktop", png(4, 4), "shot.png"},
    };
    for (const Case &c : cases) {
        Shape *s = sheet->shapes().addPicture(png(8, 8), "png", 3, 40, 50, 50);
        s->setSource(c.bytes, c.path);
        const QString path = drawings::editableFile(*s, folder);
        EXPECT_EQ(path, QDir(folder).filePath(c.expected)) << c.path.toStdString();
        s->deleteShape();
    }
}
