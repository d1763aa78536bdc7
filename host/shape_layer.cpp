/*
 * Paints the sheet's pictures and drawn shapes over the cells of a SheetView, as a transparent
 * child widget that the event filter keeps on top of the viewport and the same size as it. Each
 * paint places every shape's corners in grid coordinates once. Then, for each pane that
 * SheetView::panes reports, it clips to the pane's area, shifts by that pane's scrolling and draws
 * the shapes and the selection frame. Decoded pictures are cached per shape address in m_images,
 * and the cache is pruned to the shapes on the sheet after every paint.
 */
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
    // Mouse presses fall through to the cells below; SheetView finds shapes under a click itself
    // through shapeAt.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // A resize of the viewport resizes the layer. The layer needs no update of
    // its own when the cells repaint: a repaint of the cells repaints every
    // widget over them, the layer included (updating it from their paint
    // would repaint the cells again, without end).
    view->viewport()->installEventFilter(this);
    // The layer starts out covering the viewport exactly, and raise() puts it above the cells,
    // which the viewport paints.
    setGeometry(view->viewport()->geometry());
    raise();
}

bool ShapeLayer::eventFilter(QObject *watched, QEvent *event)
{
    // Only the viewport's own resize, move and show events move the layer; every event is still
    // passed on, so the viewport handles it as usual.
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show) {
            setGeometry(m_view->viewport()->geometry());
            raise();
        }
    }
    return QWidget::eventFilter(watched, event);
}

const QImage &ShapeLayer::imageOf(const excel::Shape &shape)
{
    // The hash's operator[] adds an empty entry for a shape seen the first time. The picture is
    // decoded again only when the stored bytes differ from the shape's by data pointer or size;
    // their contents are never compared. A failed decode leaves a null image, which paintShape
    // skips.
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
    // With no sheet or no shapes there is nothing to draw, and the whole cache is dropped.
    if (!sheet || sheet->shapeList().isEmpty()) {
        m_images.clear();
        return;
    }
    // Each shape's box in the grid scrolled to its start; every pane shows it shifted by its own scrolling.
    struct Placed {
        const excel::Shape *shape;
        QPointF a, b;
    };
    QList<Placed> placed;
    QSet<const excel::Shape *> shown;
    // The corners are worked out once per paint and reused by every pane, since only the shift
    // differs between panes.
    for (const excel::Shape *s : sheet->shapeList()) {
        shown.insert(s);
        placed.append({s, m_view->sheetToGrid(s->left(), s->top()),
                       m_view->sheetToGrid(s->left() + s->width(), s->top() + s->height())});
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    // The selected shape is looked up only while the sheet still has a workbook.
    const excel::Shape *selected = sheet->workbook() ? sheet->selectedShape() : nullptr;
    for (const SheetView::Pane &pane : m_view->panes()) {
        // A pane of zero size, such as the scrolling pane when the frozen rows fill the viewport,
        // draws nothing.
        if (pane.area.isEmpty())
            continue;
        p.save();
        p.setClipRect(pane.area);
        p.translate(pane.shift);
        // The grid region the pane shows is its area moved back by its shift. Example: a pane at
        // (0,0) of 400x300 with shift (-100,-50) shows grid (100,50) to (500,350).
        const QRectF visible = QRectF(pane.area).translated(-QPointF(pane.shift));
        for (const Placed &at : placed) {
            const excel::Shape *s = at.shape;
            const QRectF box(at.a, at.b);
            // A shape is skipped when its box, grown by a pixel each side, misses the pane's
            // region. Lines are never skipped.
            if (!box.normalized().adjusted(-1, -1, 1, 1).intersects(visible) && s->type() != excel::msoLine)
                continue;
            paintShape(p, *s, at.a, at.b);
        }
        // The frame is drawn after all the shapes of the pane, so no shape covers it.
        if (selected)
            for (const Placed &at : placed)
                if (at.shape == selected)
                    paintSelection(p, QRectF(at.a, at.b));
        p.restore();
    }
    // Cached images of shapes that are no longer in the sheet's list are erased.
    for (auto it = m_images.begin(); it != m_images.end();)
        it = shown.contains(it.key()) ? std::next(it) : m_images.erase(it);
}

void ShapeLayer::paintShape(QPainter &p, const excel::Shape &shape, const QPointF &a, const QPointF &b)
{
    const excel::Shape *s = &shape;
    const QRectF box(a, b);
    // The pixels per point come from the box height. Example: a shape 20 points tall in a 40-pixel
    // box gives scale 2, so a 0.75-point line is drawn 1.5 pixels wide. A shape of zero height
    // uses 1, and a pen is never thinner than 1 pixel.
    const double scale = s->height() > 0 ? box.height() / s->height() : 1;
    // A line goes from corner a to corner b, with no fill, picture, text or outline.
    if (s->type() == excel::msoLine) {
        p.setPen(QPen(QColor(QRgb(s->line().foreRgb)), std::max(1.0, s->line().weight * scale)));
        p.drawLine(a, b);
        return;
    }
    const bool oval = s->type() == excel::msoAutoShape && s->autoShapeType() == excel::msoShapeOval;
    // The layers go fill, picture, text and then outline, so the outline is never covered.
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
        // The text is black, set 3 pixels in from the sides and 2 from top and bottom, and wrapped
        // at word breaks.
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

void ShapeLayer::paintSelection(QPainter &p, const QRectF &box)
{
    // The selected picture or shape: a frame with handles just outside it.
    const QRectF r = box.normalized().adjusted(-3, -3, 3, 3);
    // The frame and handles are drawn without antialiasing so they stay sharp. It is switched back
    // on at the end, as paintEvent set it.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor(33, 115, 70));
    pen.setStyle(Qt::DashLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.setPen(QColor(33, 115, 70));
    p.setBrush(Qt::white);
    for (const QPointF &c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        p.drawRect(QRectF(c - QPointF(3, 3), QSizeF(6, 6)));
    p.setRenderHint(QPainter::Antialiasing, true);
}

} // namespace fx::shell
