// The grid shows the sheet's pictures over its cells, cropped as they are.
#include "host/sheet_view.h"

#include "platform/excel/excel.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace fx::shell;

TEST(ShapeLayer, DrawsTheSheetsPicturesOverItsCells)
{
    static int argc = 1;
    static char arg0[] = "shape_layer_tests";
    static char *argv[] = {arg0, nullptr};
    static QApplication *qapp = new QApplication(argc, argv);
    (void)qapp;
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
