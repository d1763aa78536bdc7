/*
 * Checks how worksheet pictures, autoshapes and lines behave: how they are added, named, sized,
 * cropped, anchored to cells, copied, pasted, styled and exported, and how they survive a save to
 * xlsx and a reload. Each test gets a fresh Shapes_ fixture, which holds a scripted UI scope, an
 * Application and a temporary directory for picture files and saved workbooks. Several tests save
 * a workbook, edit its zip parts in memory with zipParts and writeZip, and reopen the result to
 * see how the reader handles drawings written by other programs or damaged ones.
 */
#include "platform/excel/excel.h"
#include "platform/excel/sheet_print.h"

#include "common/vb.h"
#include "platform/ui/scripted_ui.h"
#include "zip_parts.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace fx::excel;
using excel_test::writeZip;
using excel_test::zipParts;

namespace {

// Paints a w by h RGB32 image in one colour and encodes it as PNG into the returned array through
// a QBuffer, so tests can compare these exact bytes with imageData() and saved media parts.
QByteArray pngBytes(int w, int h, QRgb colour = qRgb(200, 30, 30))
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return out;
}

// Members are built in declaration order and destroyed in reverse, so the scripted UI scope exists
// before the Application and outlives it.
struct Shapes_ : ::testing::Test {
    fx::ScopedScriptedUi scripted;
    Application app;
    // The temporary directory and every file written into it are removed when the fixture is
    // destroyed.
    QTemporaryDir tmp;
    QString path(const QString &name) { return tmp.filePath(name); }
    // Writes a PNG of the given size to pic<w>x<h>.png and returns its path; asking twice for the
    // same size rewrites the same file.
    QString pictureFile(int w, int h)
    {
        QString p = path(QStringLiteral("pic%1x%2.png").arg(w).arg(h));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(pngBytes(w, h));
        return p;
    }
};

} // namespace

TEST_F(Shapes_, PicturesAndShapesAreCountedNamedPlacedAndDeleted)
{
    Workbook *book = app.workbooks()->add();
    Worksheet *ws = book->sheet(1);
    Shape *pic = ws->shapes().addPicture(pictureFile(80, 40), 3, 20);
    EXPECT_EQ(pic->type(), msoPicture);
    // Default names join the shape kind to a counter shared by the whole sheet, which is why the
    // rectangle added second becomes "Rectangle 2".
    EXPECT_EQ(pic->name(), "Picture 1");
    EXPECT_DOUBLE_EQ(pic->width(), 60);     // 80 pixels at 96 dpi
    EXPECT_DOUBLE_EQ(pic->height(), 30);
    Shape *box = ws->shapes().addShape(msoShapeRectangle, 100, 100, 50, 20);
    // The line runs from (10, 50) to (0, 10); its box is normalised, so left is the smaller x (0)
    // and height is 50 - 10 = 40.
    Shape *line = ws->shapes().addLine(10, 50, 0, 10);
    EXPECT_EQ(box->name(), "Rectangle 2");
    EXPECT_EQ(line->type(), msoLine);
    EXPECT_DOUBLE_EQ(line->left(), 0);
    EXPECT_DOUBLE_EQ(line->height(), 40);
    EXPECT_EQ(ws->shapes().count(), 3);
    EXPECT_EQ(ws->pictures().count(), 1);
    EXPECT_EQ(ws->shapes().item(2), box);
    // Lookup by name ignores case: "picture 1" finds "Picture 1".
    EXPECT_EQ(ws->shapes().item("picture 1"), pic);
    EXPECT_EQ(box->index(), 2);
    // Indices are 1-based, so with three shapes index 4 is out of range, as is an unknown name.
    EXPECT_THROW(ws->shapes().item(4), fx::VbError);
    EXPECT_THROW(ws->shapes().item("Object 9"), fx::VbError);
    // A name already used on the sheet is rejected.
    EXPECT_THROW(box->setName("Picture 1"), fx::VbError);

    // The aspect ratio of a picture is locked: Width then Height ends at the height's proportions.
    pic->setWidth(260);
    // The picture is 60 by 30 points, so a width of 260 keeps the 2:1 ratio and gives a height of
    // 130.
    EXPECT_DOUBLE_EQ(pic->height(), 130);
    pic->setHeight(200);
    // Setting the height to 200 rescales the width to 400, so the most recent dimension decides.
    EXPECT_DOUBLE_EQ(pic->width(), 400);
    box->setWidth(80);
    // A rectangle has no aspect lock, so changing its width leaves the height at 20.
    EXPECT_DOUBLE_EQ(box->height(), 20);

    // Crops shrink the shown part; a crop on the left moves the left edge.
    pic->setCropRight(96);
    pic->setCropLeft(96);
    // The picture is 400 wide at left 3: cropping 96 from the right gives 304, and cropping 96
    // from the left gives 208 and moves the left edge to 3 + 96 = 99.
    EXPECT_DOUBLE_EQ(pic->width(), 208);
    EXPECT_DOUBLE_EQ(pic->left(), 99);
    // Cropping is only allowed on pictures.
    EXPECT_THROW(box->setCropLeft(5), fx::VbError);

    // Anchoring cells follow the row heights (14.25) and column widths (48 points).
    ws->range("2:2").setRowHeight(30);
    // Row 1 is 14.25 high and row 2 is now 30, so a top of 45.25 lies 1 point into row 3, and a
    // left of 60 lies past column A (48) in column B; the 8-pixel picture is 6 points, which keeps
    // both corners in B3.
    Shape *p2 = ws->shapes().addPicture(pictureFile(8, 8), 60, 14.25 + 30 + 1);
    EXPECT_EQ(p2->topLeftCell().address(), "$B$3");
    EXPECT_EQ(p2->bottomRightCell().address(), "$B$3");

    box->deleteShape();
    // Deleting the rectangle leaves the picture, the line and p2, and the indices close up, so the
    // line moves to index 2.
    EXPECT_EQ(ws->shapes().count(), 3);
    EXPECT_EQ(ws->shapes().item(2), line);
    // A missing file and a .png file that holds text both raise a VbError.
    EXPECT_THROW(ws->shapes().addPicture(path("missing.png"), 0, 0), fx::VbError);
    QFile notPic(path("note.png"));
    notPic.open(QIODevice::WriteOnly);
    notPic.write("plain text");
    notPic.close();
    EXPECT_THROW(ws->shapes().addPicture(notPic.fileName(), 0, 0), fx::VbError);
}

// A picture of 100 by 50 pixels, its 20-pixel red bands on the left and the
// right cropped off (15 points each at 75 by 37.5 points): made smaller, with
// its aspect lock or without, it shows the same blue middle, in proportion.
TEST_F(Shapes_, APicturesCropsScaleWithIt)
{
    // Red everywhere except the blue columns 20 to 79, so any red pixel in the rendered result
    // shows a crop that was lost.
    QImage banded(100, 50, QImage::Format_RGB32);
    banded.fill(Qt::red);
    for (int x = 20; x < 80; ++x)
        for (int y = 0; y < 50; ++y)
            banded.setPixel(x, y, qRgb(0, 0, 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    banded.save(&buffer, "PNG");
    Worksheet *ws = app.workbooks()->add()->sheet(1);
    struct Case {
        bool lock;
        double width, height;   // set in this order
        double shownWidth, shownHeight, crop;
    };
    // The width and height fields hold 0 where that dimension is left alone; the shown part starts
    // at 75 - 15 - 15 = 45 by 37.5, so halving it gives 22.5 by 18.75 with 7.5-point crops, and
    // doubling it gives 90 by 75 with 30-point crops.
    const Case cases[] = {
        {true, 0, 18.75, 22.5, 18.75, 7.5},    // half as high: half as wide, half the crops
        {true, 90, 0, 90, 75, 30},             // twice as wide
        {false, 22.5, 18.75, 22.5, 18.75, 7.5},
        {false, 45, 18.75, 45, 18.75, 15},     // only the height: the side crops stay
    };
    for (const Case &c : cases) {
        // Passing an explicit size of 75 by 37.5 overrides the 100 by 50 pixel size of the image.
        Shape *pic = ws->shapes().addPicture(png, "png", 0, 0, 75, 37.5);
        pic->setCropLeft(15);
        pic->setCropRight(15);
        pic->setLockAspectRatio(c.lock);
        if (c.width > 0)
            pic->setWidth(c.width);
        if (c.height > 0)
            pic->setHeight(c.height);
        EXPECT_DOUBLE_EQ(pic->width(), c.shownWidth) << c.lock << c.width;
        EXPECT_DOUBLE_EQ(pic->height(), c.shownHeight) << c.lock << c.width;
        EXPECT_DOUBLE_EQ(pic->cropLeft(), c.crop) << c.lock << c.width;
        EXPECT_DOUBLE_EQ(pic->cropRight(), c.crop) << c.lock << c.width;
        // What is drawn: the 60 blue pixels and no red ones.
        const QImage shown = shapeImage(*pic);
        EXPECT_EQ(shown.width(), 60) << c.lock << c.width;
        EXPECT_EQ(shown.pixel(0, 25), qRgb(0, 0, 255)) << c.lock << c.width;
        EXPECT_EQ(shown.pixel(shown.width() - 1, 25), qRgb(0, 0, 255)) << c.lock << c.width;
        // Each case deletes its picture, so the next one starts from an empty sheet.
        pic->deleteShape();
    }
}

TEST_F(Shapes_, AnElevationPictureIsCopiedAndPastedAtTheSelectedCellThenStyled)
{
    Workbook *src = app.workbooks()->add();
    Worksheet *page = src->sheet(1);
    // Placed 3 points below the top of A36 and stretched to 330 by 220, which is not the 2:1 shape
    // of the 300 by 150 image.
    Shape *pic = page->shapes().addPicture(pngBytes(300, 150), QString(), 3, page->range("A36").top() + 3, 330, 220);
    pic->setName("Object 2");
    pic->select();
    // After select(), the application's selection is a QVariant that holds the shape as a QObject
    // pointer.
    ASSERT_TRUE(app.selection().canConvert<QObject *>());
    EXPECT_EQ(qobject_cast<Shape *>(app.selection().value<QObject *>()), pic);
    qobject_cast<Shape *>(app.selection().value<QObject *>())->copy();

    Workbook *outBook = app.workbooks()->add();
    Worksheet *out = outBook->sheet(1);
    out->range("D5").select();
    // Pasting a shape while a cell is selected places it at that cell's top-left corner and makes
    // the copy the new selection.
    out->paste();
    app.setCutCopyMode(false);
    // The pasted shape is still the selection after copy mode is turned off.
    Shape *pasted = qobject_cast<Shape *>(app.selection().value<QObject *>());
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->worksheet(), out);
    EXPECT_EQ(out->shapes().count(), 1);
    EXPECT_EQ(pasted->imageData(), pic->imageData());
    EXPECT_DOUBLE_EQ(pasted->left(), out->range("D5").left());
    EXPECT_DOUBLE_EQ(pasted->top(), out->range("D5").top());

    pasted->setTop(out->cells(5, 4).top() + 3);
    pasted->setLeft(out->cells(5, 4).left() + 3);
    pasted->setWidth(260);
    // With the aspect locked, a width of 260 gives a height of 260 * 220 / 330 ≈ 173.33; setting
    // the height to 200 then scales the width to 300, as the expected value below works out.
    pasted->setHeight(200);
    // An empty QVariant leaves the fill hidden; only solid() makes it visible again.
    pasted->fill().setVisible(QVariant());
    EXPECT_FALSE(pasted->fill().visible);
    pasted->fill().solid();
    pasted->fill().setForeSchemeColor(65);
    pasted->fill().transparency = 0;
    pasted->line().weight = 0.75;
    pasted->line().dashStyle = msoLineSolid;
    // The line stays hidden even though its weight, dash style and colours are set around this
    // call.
    pasted->line().setVisible(QVariant());
    pasted->line().setForeSchemeColor(64);
    pasted->line().backRgb = 0xFFFFFF;
    EXPECT_TRUE(pasted->fill().visible);
    EXPECT_EQ(pasted->fill().foreRgb, 0xFFFFFFu);
    EXPECT_FALSE(pasted->line().visible);
    EXPECT_EQ(pasted->line().foreRgb, 0x000000u);
    EXPECT_DOUBLE_EQ(pasted->height(), 200);
    EXPECT_DOUBLE_EQ(pasted->width(), 260.0 * 200 / (260.0 * 220 / 330));
    // Scheme colour 70 is outside the accepted range, while 64 and 65 map to black and white.
    EXPECT_THROW(pasted->fill().setForeSchemeColor(70), fx::VbError);
    // Scheme colours 8-63 are the palette shifted by seven: a drawing's
    // outline in scheme colour 9 is white, not the palette's ninth colour.
    const struct { int scheme; unsigned rgb; } schemes[] = {
        {8, 0x000000}, {9, 0xFFFFFF}, {10, 0xFF0000}, {12, 0x0000FF}, {13, 0xFFFF00}, {64, 0x000000}, {65, 0xFFFFFF}};
    for (const auto &c : schemes) {
        pasted->line().setForeSchemeColor(c.scheme);
        EXPECT_EQ(pasted->line().foreRgb, c.rgb) << c.scheme;
    }

    // Copying cells replaces the picture on the clipboard; a sheet copy takes its shapes along.
    out->range("A1").copy();
    out->range("A3").select();
    out->paste();
    // Copying cells replaced the picture on the clipboard, so pasting at A3 adds no shape.
    EXPECT_EQ(out->shapes().count(), 1);
    // Copying the sheet gives new shape objects that keep their original names.
    Worksheet *copy = page->copy(nullptr, page);
    EXPECT_EQ(copy->shapes().count(), 1);
    EXPECT_EQ(copy->shapes().item(1)->name(), "Object 2");
    EXPECT_NE(copy->shapes().item(1), pic);

    // Export writes the picture's bytes, or converts them for another format.
    EXPECT_TRUE(pic->exportPicture(path("elev.png")));
    QFile f(path("elev.png"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), pic->imageData());
    EXPECT_TRUE(pic->exportPicture(path("elev.bmp")));
    EXPECT_EQ(QImage(path("elev.bmp")).size(), QSize(300, 150));
    pic->deleteShape();
    EXPECT_EQ(page->shapes().count(), 0);
    // Once the picture is deleted, the selection holds no shape object.
    EXPECT_FALSE(app.selection().canConvert<QObject *>() && app.selection().value<QObject *>());
}

TEST_F(Shapes_, PicturesAndShapesAreWrittenAsADrawingAndReadBack)
{
    Workbook *book = app.workbooks()->add();
    Worksheet *ws = book->sheet(1);
    ws->range("C:C").setColumnWidth(20);
    const QByteArray png = pngBytes(40, 20);
    // The crop set next moves the shown left edge from 60 to 70 and the width from 260 to 250; the
    // read-back checks below expect exactly these values.
    Shape *pic = ws->shapes().addPicture(png, QString(), 60, 30, 260, 130);
    pic->setCropLeft(10);
    pic->fill().solid();
    pic->fill().setForeSchemeColor(65);
    pic->line().visible = true;
    pic->line().weight = 0.75;
    pic->line().setForeSchemeColor(10);
    pic->line().transparency = 0.5;
    Shape *oval = ws->shapes().addShape(msoShapeOval, 300, 10, 40, 40);
    oval->setText("窗 & 门");
    oval->line().dashStyle = msoLineDash;
    ws->shapes().addLine(0, 0, 100, 50);

    const QString file = path("pictures.xlsx");
    book->saveAs(file);
    auto parts = zipParts(file);
    const QByteArray sheet = parts.value("xl/worksheets/sheet1.xml");
    EXPECT_TRUE(sheet.contains("<drawing r:id=\"rId1\"/>"));
    EXPECT_TRUE(parts.value("xl/worksheets/_rels/sheet1.xml.rels").contains("Target=\"../drawings/drawing1.xml\""));
    const QByteArray drawing = parts.value("xl/drawings/drawing1.xml");
    // The anchor starts at 0-based column 1 (B), 70 - 48 = 22 points in, which is 22 * 12700 =
    // 279400 EMU, and at 0-based row 2, 30 - 2 * 14.25 = 1.5 points in, which is 19050 EMU.
    EXPECT_TRUE(drawing.contains("<xdr:twoCellAnchor editAs=\"oneCell\"><xdr:from><xdr:col>1</xdr:col><xdr:colOff>279400</xdr:colOff>"
                                 "<xdr:row>2</xdr:row><xdr:rowOff>19050</xdr:rowOff></xdr:from>"));
    EXPECT_TRUE(drawing.contains("<a:blip r:embed=\"rId1\"/>"));
    EXPECT_TRUE(drawing.contains("<a:picLocks noChangeAspect=\"1\"/>"));
    EXPECT_TRUE(drawing.contains("prst=\"ellipse\""));
    // The ampersand in the oval's text must be escaped, and the CJK characters must survive
    // unchanged.
    EXPECT_TRUE(drawing.contains("<a:t>窗 &amp; 门</a:t>"));
    EXPECT_TRUE(drawing.contains("<a:prstDash val=\"dash\"/>"));
    // A line transparency of 0.5 is written as an alpha of 50000 on the red colour.
    EXPECT_TRUE(drawing.contains("<a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr>"));
    EXPECT_TRUE(parts.value("xl/drawings/_rels/drawing1.xml.rels").contains("Target=\"../media/image1.png\""));
    EXPECT_EQ(parts.value("xl/media/image1.png"), png);
    const QByteArray types = parts.value("[Content_Types].xml");
    EXPECT_TRUE(types.contains("<Default Extension=\"png\" ContentType=\"image/png\"/>"));
    EXPECT_TRUE(types.contains("PartName=\"/xl/drawings/drawing1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawing+xml\""));
    book->close(false);

    // The reopened sheet must give back each property written above, including the cropped
    // geometry, aspect lock, colours, text and dash style.
    Workbook *again = app.workbooks()->open(file);
    Worksheet *rs = again->sheet(1);
    ASSERT_EQ(rs->shapes().count(), 3);
    Shape *p = rs->shapes().item(1);
    EXPECT_EQ(p->type(), msoPicture);
    EXPECT_EQ(p->name(), "Picture 1");
    EXPECT_EQ(p->imageData(), png);
    EXPECT_NEAR(p->left(), 70, 0.01);
    EXPECT_NEAR(p->top(), 30, 0.01);
    EXPECT_NEAR(p->width(), 250, 0.01);
    EXPECT_NEAR(p->height(), 130, 0.01);
    EXPECT_NEAR(p->cropLeft(), 10, 0.01);
    EXPECT_TRUE(p->lockAspectRatio());
    EXPECT_TRUE(p->fill().visible);
    EXPECT_EQ(p->fill().foreRgb, 0xFFFFFFu);
    EXPECT_EQ(p->line().foreRgb, 0xFF0000u);
    EXPECT_NEAR(p->line().transparency, 0.5, 1e-6);
    Shape *o = rs->shapes().item(2);
    EXPECT_EQ(o->autoShapeType(), msoShapeOval);
    EXPECT_EQ(o->text(), "窗 & 门");
    EXPECT_EQ(o->line().dashStyle, msoLineDash);
    EXPECT_EQ(rs->shapes().item(3)->type(), msoLine);

    // Saving again writes the pictures once, not beside their old copies.
    rs->shapes().item(2)->deleteShape();
    const QString file2 = path("pictures2.xlsx");
    again->saveAs(file2);
    auto parts2 = zipParts(file2);
    int media = 0;
    for (const QString &name : parts2.keys())
        media += name.startsWith("xl/media/");
    // After reading and saving again there is exactly one xl/media part, so the picture is not
    // written next to its earlier copy.
    EXPECT_EQ(media, 1);
    EXPECT_FALSE(parts2.value("xl/drawings/drawing1.xml").contains("ellipse"));
}

TEST_F(Shapes_, AnchorsTheEngineDoesNotModelAreKeptWithTheirRelationships)
{
    Workbook *book = app.workbooks()->add();
    book->sheet(1)->shapes().addPicture(pngBytes(10, 10), QString(), 0, 0, 30, 30);
    const QString file = path("base.xlsx");
    book->saveAs(file);
    book->close(false);
    // zipParts maps each part name to its bytes; the edits below add a chart anchor, its
    // relationship, its part and its content type before the parts are zipped again.
    auto parts = zipParts(file);
    // A chart anchored beside the picture, as a spreadsheet program writes it.
    const QByteArray chartAnchor =
        "<xdr:twoCellAnchor><xdr:from><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>"
        "<xdr:to><xdr:col>9</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>12</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>"
        "<xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr><xdr:cNvPr id=\"7\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
        "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
        "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" r:id=\"rId9\"/></a:graphicData></a:graphic></xdr:graphicFrame>"
        "<xdr:clientData/></xdr:twoCellAnchor>";
    QByteArray &drawing = parts["xl/drawings/drawing1.xml"];
    drawing.replace("</xdr:wsDr>", chartAnchor + "</xdr:wsDr>");
    parts["xl/drawings/_rels/drawing1.xml.rels"].replace(
        "</Relationships>", "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart\" "
                            "Target=\"../charts/chart1.xml\"/></Relationships>");
    parts["xl/charts/chart1.xml"] = "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>";
    parts["[Content_Types].xml"].replace(
        "</Types>", "<Override PartName=\"/xl/charts/chart1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\"/></Types>");
    const QString withChart = path("chart.xlsx");
    writeZip(withChart, parts);

    Workbook *b = app.workbooks()->open(withChart);
    // The chart anchor is not counted as a shape; only the picture is.
    EXPECT_EQ(b->sheet(1)->shapes().count(), 1);
    // Adding a rectangle makes the drawing change, so it has to be written out rather than copied
    // as it was read.
    b->sheet(1)->shapes().addShape(msoShapeRectangle, 10, 10, 10, 10);
    const QString out = path("chart-out.xlsx");
    b->saveAs(out);
    auto outParts = zipParts(out);
    const QByteArray d = outParts.value("xl/drawings/drawing1.xml");
    // The chart anchor, its rId9 relationship, the chart part and its content type all come
    // through byte for byte next to the picture and the new rectangle.
    EXPECT_TRUE(d.contains(chartAnchor));
    EXPECT_TRUE(outParts.value("xl/drawings/_rels/drawing1.xml.rels").contains("Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart\" Target=\"../charts/chart1.xml\""));
    EXPECT_TRUE(outParts.contains("xl/charts/chart1.xml"));
    EXPECT_TRUE(outParts.value("[Content_Types].xml").contains("/xl/charts/chart1.xml"));
    EXPECT_EQ(d.count("<xdr:pic>"), 1);
    EXPECT_EQ(d.count("<xdr:sp "), 1);
    Workbook *again = app.workbooks()->open(out);
    EXPECT_EQ(again->sheet(1)->shapes().count(), 2);
}

TEST_F(Shapes_, OutOfRangeAnchorsAndMissingMediaAreBounded)
{
    Workbook *book = app.workbooks()->add();
    book->sheet(1)->shapes().addPicture(pngBytes(10, 10), QString(), 0, 0, 30, 30);
    const QString file = path("base.xlsx");
    book->saveAs(file);
    book->close(false);
    auto parts = zipParts(file);
    QByteArray &drawing = parts["xl/drawings/drawing1.xml"];
    // Column 99999999 and a row offset of 1e300 are outside any real sheet.
    drawing.replace("<xdr:col>0</xdr:col>", "<xdr:col>99999999</xdr:col>");
    drawing.replace("<xdr:rowOff>0</xdr:rowOff>", "<xdr:rowOff>1e300</xdr:rowOff>");
    const QString bad = path("bad.xlsx");
    writeZip(bad, parts);
    Workbook *b = app.workbooks()->open(bad);
    ASSERT_EQ(b->sheet(1)->shapes().count(), 1);
    // The picture still loads, and its left edge is bounded at zero or more.
    EXPECT_GE(b->sheet(1)->shapes().item(1)->left(), 0);
    b->close(false);

    // A picture whose media is missing is kept as read, not lost.
    parts.remove("xl/media/image1.png");
    const QString noMedia = path("nomedia.xlsx");
    writeZip(noMedia, parts);
    Workbook *c = app.workbooks()->open(noMedia);
    // With its media part gone the picture is not offered as a shape, yet the saved drawing still
    // holds its pic element.
    EXPECT_EQ(c->sheet(1)->shapes().count(), 0);
    c->saveAs(path("nomedia-out.xlsx"));
    EXPECT_TRUE(zipParts(path("nomedia-out.xlsx")).value("xl/drawings/drawing1.xml").contains("<xdr:pic>"));
}

TEST_F(Shapes_, APicturesSourceFileTravelsWithTheWorkbook)
{
    Workbook *book = app.workbooks()->add();
    Worksheet *ws = book->sheet(1);
    Shape *pic = ws->shapes().addPicture(pngBytes(40, 20), QString(), 10, 10, 80, 40);
    // A minimal DXF text stands in as the picture's source bytes.
    const QByteArray dxf = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    // The path contains CJK characters, spaces and double quotes, so its round trip also checks
    // escaping.
    pic->setSource(dxf, "/home/user/图/立面 \"A\".dxf");
    ws->shapes().addPicture(pngBytes(10, 10), QString(), 10, 100);   // pasted: no source
    const QString file = path("source.xlsx");
    book->saveAs(file);
    book->close(false);

    // The second round opens the file written by the first, so the source has to survive a read,
    // save and reread chain.
    for (int round = 0; round < 2; ++round) {
        Workbook *again = app.workbooks()->open(file);
        Worksheet *rs = again->sheet(1);
        ASSERT_EQ(rs->shapes().count(), 2);
        EXPECT_EQ(rs->shapes().item(1)->sourceData(), dxf);
        EXPECT_EQ(rs->shapes().item(1)->sourcePath(), "/home/user/图/立面 \"A\".dxf");
        EXPECT_TRUE(rs->shapes().item(2)->sourceData().isEmpty());
        // A copy pasted elsewhere keeps its source.
        rs->shapes().item(1)->copy();
        rs->cells(20, 2).select();
        rs->paste();
        // The pasted copy is the third shape, and it carries the same source bytes.
        EXPECT_EQ(rs->shapes().item(3)->sourceData(), dxf);
        rs->shapes().item(3)->deleteShape();
        // Saved again: one source part, not beside its old copy.
        const QString next = path(QStringLiteral("source%1.xlsx").arg(round));
        again->saveAs(next);
        again->close(false);
        int sources = 0;
        for (const QString &name : zipParts(next).keys())
            sources += name.startsWith("xl/embeddings/");
        // Only one xl/embeddings part remains, so the source is not stored next to its earlier
        // copy.
        EXPECT_EQ(sources, 1);
        QFile::remove(file);
        // The file saved in this round becomes the input for the next one.
        QFile::copy(next, file);
    }
}

// Other programs write the drawing part without XML declaration and with the
// drawing namespace as the default one: its pictures are read all the same.
TEST_F(Shapes_, ADrawingWithoutDeclarationOrPrefixesIsRead)
{
    Workbook *book = app.workbooks()->add();
    book->sheet(1)->shapes().addPicture(pngBytes(10, 10), QString(), 0, 0, 30, 30);
    const QString file = path("plain.xlsx");
    book->saveAs(file);
    book->close(false);
    auto parts = zipParts(file);
    QByteArray &drawing = parts["xl/drawings/drawing1.xml"];
    const qsizetype declEnd = drawing.indexOf("?>");
    // Removes the XML declaration and trims the whitespace after it.
    if (drawing.startsWith("<?xml") && declEnd > 0)
        drawing = drawing.mid(declEnd + 2).trimmed();
    ASSERT_TRUE(drawing.startsWith("<xdr:wsDr"));
    // Makes the drawing namespace the default and strips the xdr prefixes; the a: and r: prefixes
    // are left as they are.
    drawing.replace("xmlns:xdr=", "xmlns=").replace("<xdr:", "<").replace("</xdr:", "</");
    // The relationships prefix declared on the drawing element only.
    const QByteArray rns = "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    QByteArray &sheet = parts["xl/worksheets/sheet1.xml"];
    ASSERT_TRUE(sheet.contains(rns));
    // Moves the relationships namespace declaration from the worksheet root onto the drawing
    // element alone.
    sheet.replace(" " + rns, "").replace("<drawing r:id=", "<drawing " + rns + " r:id=");
    writeZip(path("plain2.xlsx"), parts);
    Workbook *b = app.workbooks()->open(path("plain2.xlsx"));
    ASSERT_EQ(b->sheet(1)->shapes().count(), 1);
    EXPECT_EQ(b->sheet(1)->shapes().item(1)->type(), msoPicture);

    // Written back, the sheet declares every prefix it uses.
    b->sheet(1)->shapes().addShape(msoShapeRectangle, 10, 10, 10, 10);
    b->saveAs(path("plain3.xlsx"));
    QXmlStreamReader r(zipParts(path("plain3.xlsx")).value("xl/worksheets/sheet1.xml"));
    // Reading to the end makes QXmlStreamReader report any undeclared prefix as an error.
    while (!r.atEnd())
        r.readNext();
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(app.workbooks()->open(path("plain3.xlsx"))->sheet(1)->shapes().count(), 2);
}
