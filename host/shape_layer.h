#pragma once
// The pictures and drawn shapes of the sheet shown in a SheetView, painted
// over its cells: a transparent layer on top of the view's viewport that
// places every shape by the cells under its corners, so that it follows
// scrolling, column widths and row heights. It takes no mouse input.
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QTableView;

namespace fx::excel {
class Shape;
}

namespace fx::shell {

class SheetView;

class ShapeLayer : public QWidget {
public:
    explicit ShapeLayer(SheetView *view);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The viewport position of a point of the sheet (in points from its top-left corner).
    QPointF toViewport(double x, double y) const;
    const QImage &imageOf(const excel::Shape &shape);

    SheetView *m_view;
    struct Cached {
        QByteArray data;
        QImage image;
    };
    QHash<const excel::Shape *, Cached> m_images;
};

} // namespace fx::shell
