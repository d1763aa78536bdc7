#include "shape_layer.h"

#include "sheet_view.h"

#include "platform/excel/excel.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QSet>

namespace fx::shell {

ShapeLayer::ShapeLayer(SheetView *view) : QWidget(view), m_view(view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Every repaint of the cells repaints the shapes over them; a resize of the viewport resizes the layer.
    view->viewport()->installEventFilter(this);
    setGeometry(view->viewport()->geometry());
    raise();
}

bool ShapeLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show) {
            setGeometry(m_view->viewport()->geometry());
            raise();
        } else if (event->type() == QEvent::Paint) {
            update();
        }
    }
    return QWidget::eventFilter(watched, event);
}

QPointF ShapeLayer::toViewport(double x, double y) const
{
    excel::Worksheet *sheet = m_view->sheetModel()->sheet();
    double cellLeft = 0, cellTop = 0;
    const excel::Range cell = excel::cellAtPoint(sheet, x, y, &cellLeft, &cellTop);
    const int c = cell.column() - 1, r = cell.row() - 1;
    const double cellWidth = cell.width(), cellHeight = cell.height();
    const double px = m_view->columnViewportPosition(c)
        + (cellWidth > 0 ? (x - cellLeft) * m_view->columnWidth(c) / cellWidth : 0);
    const double py = m_view->rowViewportPosition(r)
        + (cellHeight > 0 ? (y - cellTop) * m_view->rowHeight(r) / cellHeight : 0);
    return {px, py};
}

const QImage &ShapeLayer::imageOf(const excel::Shape &shape)
{
    Cached &c = m_images[&shape];
    if (c.data.constData() != shape.imageData().constData() || c.data.size() != shape.imageData().size()) {
        c.data = shape.imageData();
        c.image = QImage::fromData(c.data);
    }
    return c.image;
}

void ShapeLayer::paintEvent(QPaintEvent *)
{
    excel::Worksheet *sheet = m_view->sheetModel()->sheet();
    if (!sheet || sheet->shapeList().isEmpty()) {
        m_images.clear();
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF visible(rect());
    QSet<const excel::Shape *> shown;
    for (const excel::Shape *s : sheet->shapeList()) {
        shown.insert(s);
        const QPointF a = toViewport(s->left(), s->top());
        const QPointF b = toViewport(s->left() + s->width(), s->top() + s->height());
        const QRectF box(a, b);
        if (!box.intersects(visible) && s->type() != excel::msoLine)
            continue;
        const double scale = s->height() > 0 ? box.height() / s->height() : 1;
        if (s->type() == excel::msoLine) {
            p.setPen(QPen(QColor(QRgb(s->line().foreRgb)), std::max(1.0, s->line().weight * scale)));
            p.drawLine(a, b);
            continue;
        }
        const bool oval = s->type() == excel::msoAutoShape && s->autoShapeType() == excel::msoShapeOval;
        if (s->fill().visible) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(QRgb(s->fill().foreRgb)));
            if (oval)
                p.drawEllipse(box);
            else
                p.drawRect(box);
        }
        if (s->type() == excel::msoPicture) {
            const QImage &image = imageOf(*s);
            if (!image.isNull()) {
                // The crops in points of the shown size cut the same share off the picture.
                const double fullW = s->width() + s->cropLeft() + s->cropRight();
                const double fullH = s->height() + s->cropTop() + s->cropBottom();
                const QRectF source(fullW > 0 ? s->cropLeft() / fullW * image.width() : 0,
                                    fullH > 0 ? s->cropTop() / fullH * image.height() : 0,
                                    fullW > 0 ? s->width() / fullW * image.width() : image.width(),
                                    fullH > 0 ? s->height() / fullH * image.height() : image.height());
                p.drawImage(box, image, source);
            }
        }
        if (!s->text().isEmpty()) {
            p.setPen(Qt::black);
            p.drawText(box.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, s->text());
        }
        if (s->line().visible) {
            p.setPen(QPen(QColor(QRgb(s->line().foreRgb)), std::max(1.0, s->line().weight * scale)));
            p.setBrush(Qt::NoBrush);
            if (oval)
                p.drawEllipse(box);
            else
                p.drawRect(box);
        }
    }
    for (auto it = m_images.begin(); it != m_images.end();)
        it = shown.contains(it.key()) ? std::next(it) : m_images.erase(it);
}

} // namespace fx::shell
