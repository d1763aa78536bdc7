// The grid shows the sheet's pictures over its cells, cropped as they are.
#include "host/sheet_view.h"

#include "platform/excel/excel.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace fx::shell;

namespace {

void needApp()
{
    static int argc = 1;
    static char arg0[] = "shape_layer_tests";
    static char *argv[] = {arg0, nullptr};
    static QApplication *qapp = new QApplication(argc, argv);
    (void)qapp;
}

QByteArray pngOf(QColor color)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(color);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

TEST(ShapeLayer, DrawsTheSheetsPicturesOverItsCells)
{
    needApp();
    fx::excel::Application excelApp;
    fx::excel::Worksheet *sheet = excelApp.workbooks()->add()->sheet(1);
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    // The right half of the picture is cropped off: 80 by 40 points of red from B3 on.
    fx::excel::Shape *pic =
        sheet->shapes().addPicture(png, "png", sheet->cells(3, 2).left(), sheet->cells(3, 2).top(), 160, 40);
    pic->setCropRight(80);
    SheetView view;
    view.resize(600, 300);
    view.showSheet(sheet);
    view.show();
    const QImage shot = view.grab().toImage();
    const QPoint topLeft = view.viewport()->mapTo(&view, view.visualRect(view.sheetModel()->index(2, 1)).topLeft());
    // The grid's own scale: pixels of column B and row 3 for their points.
    const double xScale = view.columnWidth(1) / sheet->cells(1, 2).width();
    const double yScale = view.rowHeight(2) / sheet->cells(3, 1).height();
    EXPECT_EQ(shot.pixelColor(topLeft + QPoint(int(70 * xScale), int(20 * yScale))), QColor(Qt::red));
    // Past its cropped width the cells show again.
    EXPECT_NE(shot.pixelColor(topLeft + QPoint(int(90 * xScale), int(20 * yScale))), QColor(Qt::red));
    shot.save(QStringLiteral(FX_TEST_TMP "/shell_grid_picture.png"));
}

// With rows 1-2 and column A frozen and the grid scrolled both ways, a picture
// in the frozen rows, one in the frozen column, one across the column's edge
// and one in the scrolling cells: each is drawn where its cells are shown,
// the scrolling ones never over the frozen cells, and a click hits it there.
TEST(ShapeLayer, PicturesFollowTheFrozenPanes)
{
    needApp();
    fx::excel::Application excelApp;
    fx::excel::Worksheet *sheet = excelApp.workbooks()->add()->sheet(1);
    auto at = [&](int row, int column) { return sheet->cells(row, column); };
    fx::excel::Shape *red = sheet->shapes().addPicture(pngOf(Qt::red), "png", at(1, 3).left() + 2, at(1, 3).top() + 2, 30, 20);
    fx::excel::Shape *green = sheet->shapes().addPicture(pngOf(Qt::green), "png", at(8, 1).left() + 2, at(8, 1).top() + 2, 30, 20);
    fx::excel::Shape *yellow =
        sheet->shapes().addPicture(pngOf(Qt::yellow), "png", at(12, 1).left() + 10, at(12, 1).top() + 2, 80, 20);
    fx::excel::Shape *blue = sheet->shapes().addPicture(pngOf(Qt::blue), "png", at(4, 3).left(), at(4, 3).top(), 60, 60);
    SheetView view;
    view.resize(640, 420);
    view.showSheet(sheet);
    view.setFrozen(2, 1);
    view.show();
    QApplication::processEvents();

    // Positions in the unscrolled grid, in pixels.
    const int frozenHeight = view.rowHeight(0) + view.rowHeight(1);
    const int frozenWidth = view.columnWidth(0);
    const auto gridAt = [&](const fx::excel::Shape *s) { return view.sheetToViewport(s->left(), s->top()).toPoint(); };
    const QPoint redAt = gridAt(red), greenAt = gridAt(green), yellowAt = gridAt(yellow), blueAt = gridAt(blue);
    const QPoint yellowEnd = view.sheetToViewport(yellow->left() + yellow->width(), yellow->top()).toPoint();
    ASSERT_LT(redAt.y() + 20, frozenHeight);
    ASSERT_GT(yellowEnd.x(), frozenWidth + 30);
    // Scrolled right by 20 pixels and down until the blue picture's top 10 pixels lie under the frozen rows.
    const int dx = 20, dy = blueAt.y() - frozenHeight + 10;
    view.horizontalScrollBar()->setValue(dx);
    view.verticalScrollBar()->setValue(dy);
    QApplication::processEvents();
    ASSERT_EQ(view.horizontalScrollBar()->value(), dx);
    ASSERT_EQ(view.verticalScrollBar()->value(), dy);

    const QImage shot = view.grab().toImage();
    QDir().mkpath(QStringLiteral(FX_TEST_TMP));
    shot.save(QStringLiteral(FX_TEST_TMP "/shell_grid_frozen_pictures.png"));
    const auto pixel = [&](QPoint p) { return shot.pixelColor(view.viewport()->mapTo(&view, p)); };
    struct Case {
        const char *what;
        QPoint point; // in the viewport
        QColor color;
        bool is;
    };
    const Case cases[] = {
        {"the frozen rows' picture moves across only", redAt + QPoint(-dx + 5, 5), Qt::red, true},
        {"the frozen column's picture moves down only", greenAt + QPoint(5, -dy + 5), Qt::green, true},
        {"a spanning picture's frozen part stays", QPoint(frozenWidth - 3, yellowAt.y() - dy + 5), Qt::yellow, true},
        {"a spanning picture's scrolling part moves", QPoint(frozenWidth + 3, yellowAt.y() - dy + 5), Qt::yellow, true},
        {"the scrolling part ends where the picture ends", QPoint(yellowEnd.x() - dx + 3, yellowAt.y() - dy + 5), Qt::yellow, false},
        {"a scrolling picture shows below the frozen rows", QPoint(blueAt.x() - dx + 5, frozenHeight + 3), Qt::blue, true},
        {"a scrolling picture never covers the frozen rows", QPoint(blueAt.x() - dx + 5, frozenHeight - 3), Qt::blue, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pixel(c.point) == c.color, c.is) << c.what << " at " << c.point.x() << "," << c.point.y();
    // What the window shows after scrolling (its painted pixels, not a fresh rendering) agrees.
    QApplication::processEvents();
    const QImage onScreen = view.screen()->grabWindow(view.winId()).toImage();
    ASSERT_FALSE(onScreen.isNull());
    for (const Case &c : cases)
        EXPECT_EQ(onScreen.pixelColor(view.viewport()->mapTo(&view, c.point)) == c.color, c.is)
            << "on screen: " << c.what;

    // A click where a picture is drawn selects it, in a frozen pane too; where a picture lies hidden it does not.
    const auto click = [&](QPoint p) {
        const QPoint inView = view.viewport()->mapTo(&view, p);
        QWidget *target = view.childAt(inView);
        EXPECT_NE(target, nullptr);
        if (!target)
            return;
        const QPointF local = target->mapFrom(&view, inView);
        QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    };
    click(redAt + QPoint(-dx + 5, 5));
    EXPECT_EQ(sheet->selectedShape(), red);
    view.grab().save(QStringLiteral(FX_TEST_TMP "/shell_grid_frozen_picture_selected.png"));
    click(greenAt + QPoint(5, -dy + 5));
    EXPECT_EQ(sheet->selectedShape(), green);
    click(QPoint(frozenWidth + 3, yellowAt.y() - dy + 5));
    EXPECT_EQ(sheet->selectedShape(), yellow);
    click(QPoint(blueAt.x() - dx + 5, frozenHeight + 5));
    EXPECT_EQ(sheet->selectedShape(), blue);
    click(QPoint(blueAt.x() - dx + 5, frozenHeight - 5));
    EXPECT_EQ(sheet->selectedShape(), nullptr);
}
