#pragma once
// The pictures and drawn shapes of the sheet shown in a SheetView, painted
// over its cells: a transparent layer on top of the view's viewport and its
// frozen panes that places every shape by the cells under its corners, so
// that it follows scrolling, column widths and row heights. Each pane draws
// the shapes at its own scrolling, clipped to its area, so a picture in the
// frozen cells stays with them and the scrolling ones never cover them; the
// selected shape's frame is drawn the same way. It takes no mouse input.
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QWidget>

class QPainter;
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
    const QImage &imageOf(const excel::Shape &shape);
    void paintShape(QPainter &p, const excel::Shape &shape, const QPointF &a, const QPointF &b);
    void paintSelection(QPainter &p, const QRectF &box);

    SheetView *m_view;
    struct Cached {
        QByteArray data;
        QImage image;
    };
    QHash<const excel::Shape *, Cached> m_images;
};

} // namespace fx::shell
