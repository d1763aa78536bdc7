// Pictures through the clipboard: ranges and shapes copied as pictures, a
// picture or text copied in another program pasted onto a sheet, whole rows
// carrying their pictures, and workbooks opened read-only.
#include "platform/excel/excel.h"

#include "common/vb.h"
#include "platform/ui/scripted_ui.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace fx::excel;

namespace {

void needGui()
{
    static int argc = 1;
    static char name[] = "clipboard_test";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QImage filled(int w, int h, Qt::GlobalColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct ClipboardTest : ::testing::Test {
    void SetUp() override { needGui(); }
    fx::ScopedScriptedUi scripted;
    Application app;
    QTemporaryDir tmp;
    fx::ScriptedUi &desktop() { return scripted.ui; }
    Shape *selectedShape() { return qobject_cast<Shape *>(app.selection().value<QObject *>()); }
};

} // namespace

TEST_F(ClipboardTest, RangePictureGoesToBothClipboardsAndPastesAsAPicture)
{
    Workbook *book = app.workbooks()->add();
    Worksheet *s = book->sheet(1);
    s->cells(1, 1).setValue("门窗立面");
    s->range("A1:B2").interior().setColorIndex(6);   // yellow
    s->range("A1:B2").copyPicture();
    // Two default columns (64 pixels) by two default rows (19 pixels) at 96 dots per inch.
    const QImage image = desktop().clipboardImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(128, 19 * 2));
    EXPECT_EQ(image.pixelColor(100, 30), QColor(255, 255, 0));

    Worksheet *other = book->sheet(2);
    other->activate();
    other->range("C3").select();
    other->paste();
    Shape *pic = selectedShape();
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->type(), msoPicture);
    EXPECT_EQ(pic->topLeftCell().address(), "$C$3");
    EXPECT_DOUBLE_EQ(pic->width(), s->range("A1:B2").width());
    EXPECT_DOUBLE_EQ(pic->height(), s->range("A1:B2").height());
    EXPECT_EQ(app.cutCopyMode(), QVariant(false));   // a picture, not marked cells
}

TEST_F(ClipboardTest, ShapeCopyPutsItsPictureOnTheDesktopClipboard)
{
    Workbook *book = app.workbooks()->add();
    Worksheet *s = book->sheet(1);
    Shape *pic = s->shapes().addPicture(pngOf(filled(40, 20, Qt::red)), "png", 10, 10, 80, 40);
    pic->copy();
    EXPECT_EQ(desktop().clipboardImage().size(), QSize(40, 20));
    Shape *box = s->shapes().addShape(msoShapeRectangle, 0, 100, 30, 15);
    box->copy();
    EXPECT_EQ(desktop().clipboardImage().size(), QSize(40, 20));   // 30 x 15 points at 96 per inch
    // The last copy is what pastes.
    s->range("E5").select();
    s->paste();
    ASSERT_TRUE(selectedShape());
    EXPECT_EQ(selectedShape()->type(), msoAutoShape);
}

TEST_F(ClipboardTest, PasteTakesWhatAnotherProgramCopiedLast)
{
    Workbook *book = app.workbooks()->add();
    Worksheet *s = book->sheet(1);
    s->cells(1, 1).setValue(7.0);
    s->range("A1").copy();

    struct Case {
        const char *what;
        std::function<void()> copyElsewhere;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a picture: its pixels at 96 per inch",
         [&] { desktop().setClipboardImage(filled(200, 100, Qt::green)); },
         [&] {
             ASSERT_TRUE(selectedShape());
             EXPECT_EQ(selectedShape()->width(), 150);
             EXPECT_EQ(selectedShape()->height(), 75);
             EXPECT_EQ(selectedShape()->topLeftCell().address(), "$D$4");
         }},
        {"text: typed into cells, a row a line",
         [&] { desktop().setClipboardText("1\t甲\r\n\t2\r\n"); },
         [&] {
             EXPECT_EQ(s->cells(4, 4).value(), QVariant(1.0));
             EXPECT_EQ(s->cells(4, 5).value(), QVariant("甲"));
             EXPECT_EQ(s->cells(5, 5).value(), QVariant(2.0));
             const Area sel = s->selectionAreas().first();
             EXPECT_EQ(QList<int>({sel.top, sel.left, sel.bottom, sel.right}), QList<int>({4, 4, 5, 5}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.copyElsewhere();
        s->range("D4").select();
        s->paste();
        c.check();
    }

    // The engine's own copy pastes while nobody copied after it.
    s->range("A1").copy();
    s->range("H1").select();
    s->paste();
    EXPECT_EQ(s->cells(1, 8).value(), QVariant(7.0));

    // Nothing on either clipboard: Paste fails, as it does for the add-ins' messages.
    app.setCutCopyMode(false);
    desktop().setClipboardText(QString());
    EXPECT_THROW(s->paste(), fx::VbError);
}

TEST_F(ClipboardTest, WholeRowsCarryTheirPictures)
{
    Workbook *book = app.workbooks()->add();
    Worksheet *s = book->sheet(1);
    const double row = s->standardHeight();
    auto pictureAtRow = [&](int r) {
        return s->shapes().addPicture(pngOf(filled(10, 10, Qt::red)), "png", 3, (r - 1) * row + 3, 30, 30);
    };
    Shape *inDeleted = pictureAtRow(5);
    Shape *below = pictureAtRow(20);
    Shape *above = pictureAtRow(2);
    (void)inDeleted;

    s->range("4:6").deleteCells();
    EXPECT_EQ(s->shapes().count(), 2);   // the picture in row 5 went with its row
    EXPECT_DOUBLE_EQ(below->top(), 16 * row + 3);
    EXPECT_DOUBLE_EQ(above->top(), row + 3);

    s->range("2:3").insert();
    EXPECT_DOUBLE_EQ(below->top(), 18 * row + 3);
    EXPECT_DOUBLE_EQ(above->top(), 3 * row + 3);   // row 2 moved down to row 4

    // Rows 19:21 copied and pasted at row 40, by the clipboard and directly.
    s->range("19:21").copy();
    s->range("A40").select();
    s->paste();
    s->range("19:21").copy(s->range("A60"));
    ASSERT_EQ(s->shapes().count(), 4);
    EXPECT_DOUBLE_EQ(s->shapes().item(3)->top(), 39 * row + 3);   // row 40's top, and 3
    EXPECT_DOUBLE_EQ(s->shapes().item(4)->top(), 59 * row + 3);
    EXPECT_NE(s->shapes().item(3)->name(), below->name());
    // A copy of cells that are not whole rows takes no picture along.
    s->range("A19:C21").copy(s->range("A80"));
    EXPECT_EQ(s->shapes().count(), 4);
}

TEST_F(ClipboardTest, PicturesCarriedByRowsStayInTheCellsTheyAreAnchoredTo)
{
    // A template sheet with narrow columns; the job's sheet has a wide column A
    // and a narrow column C.
    Worksheet *from = app.workbooks()->add()->sheet(1);
    Worksheet *to = app.workbooks()->add()->sheet(1);
    from->range("A:A").setColumnWidth(4);
    from->range("C:C").setColumnWidth(12);
    from->range("3:3").setRowHeight(40);
    to->range("A:A").setColumnWidth(30);
    to->range("C:C").setColumnWidth(2);
    auto picture = [&](const char *cell, double dx, double dy) {
        const Range r = from->range(cell);
        return from->shapes().addPicture(pngOf(filled(10, 10, Qt::blue)), "png", r.left() + dx, r.top() + dy, 30, 30);
    };
    picture("B2", 3, 2);      // fits its cells either way
    picture("C3", 40, 30);    // further into column C than the target's is wide
    from->range("2:3").copy(to->range("A10"));

    ASSERT_EQ(to->shapes().count(), 2);
    Shape *inB = to->shapes().item(1);
    Shape *inC = to->shapes().item(2);
    EXPECT_EQ(inB->topLeftCell().address(), "$B$10");
    EXPECT_DOUBLE_EQ(inB->left(), to->range("B10").left() + 3);
    EXPECT_DOUBLE_EQ(inB->top(), to->range("B10").top() + 2);
    // Shrunk in proportion to the narrower column; the row came with its height.
    EXPECT_EQ(inC->topLeftCell().address(), "$C$11");
    EXPECT_DOUBLE_EQ(inC->left(), to->range("C11").left() + 40 * to->range("C11").width() / from->range("C3").width());
    EXPECT_DOUBLE_EQ(to->range("C11").height(), 40);
    EXPECT_DOUBLE_EQ(inC->top(), to->range("C11").top() + 30);
    EXPECT_DOUBLE_EQ(inC->width(), 30);
    EXPECT_DOUBLE_EQ(inC->height(), 30);
}

// Rows inserted and filled with copied rows of other heights, as a template
// page goes in between pages: the pictures below stay in their cells.
TEST_F(ClipboardTest, PicturesKeepTheirCellsWhenPastedRowsChangeHeight)
{
    Worksheet *from = app.workbooks()->add()->sheet(1);
    Worksheet *to = app.workbooks()->add()->sheet(1);
    from->range("1:2").setRowHeight(40);
    from->range("A1").setValue("模板");
    to->range("12:12").setRowHeight(30);
    auto picture = [&](const char *cell, double dy) {
        const Range r = to->range(cell);
        return to->shapes().addPicture(pngOf(filled(10, 10, Qt::red)), "png", r.left() + 3, r.top() + dy, 20, 20);
    };
    Shape *above = picture("B2", 2);
    Shape *below = picture("B12", 25);

    to->range("5:8").insert();
    from->range("1:4").copy();
    to->range("A5").select();
    to->paste(to->range("A5"));

    EXPECT_DOUBLE_EQ(to->range("A5").height(), 40);
    EXPECT_EQ(above->topLeftCell().address(), "$B$2");
    EXPECT_DOUBLE_EQ(above->top(), to->range("B2").top() + 2);
    EXPECT_EQ(below->topLeftCell().address(), "$B$16");
    EXPECT_DOUBLE_EQ(below->top(), to->range("B16").top() + 25);
}

TEST_F(ClipboardTest, ReadOnlyWorkbookIsNotWrittenBack)
{
    const QString path = tmp.filePath("format.xlsx");
    {
        Workbook *b = app.workbooks()->add();
        b->sheet(1)->cells(1, 1).setValue("原样");
        b->saveAs(path);
        b->close(false);
    }
    Workbook *b = app.workbooks()->open(path, true);
    EXPECT_TRUE(b->readOnly());
    b->sheet(1)->cells(1, 1).setValue("改动");
    EXPECT_THROW(b->save(), fx::VbError);
    EXPECT_THROW(b->saveAs(path), fx::VbError);
    const QString copy = tmp.filePath("copy.xlsx");
    b->saveAs(copy);
    EXPECT_FALSE(b->readOnly());
    b->close(false);
    EXPECT_EQ(app.workbooks()->open(path)->sheet(1)->cells(1, 1).value(), QVariant("原样"));
    EXPECT_EQ(app.workbooks()->open(copy)->sheet(1)->cells(1, 1).value(), QVariant("改动"));
}
