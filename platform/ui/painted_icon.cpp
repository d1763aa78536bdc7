/*
 * Turns a painting routine into a two-size icon, and builds the round-jointed pen the toolbar
 * pictures share.
 */
#include "platform/ui/painted_icon.h"

#include <QPainter>
#include <QPixmap>

namespace fx {

QIcon paintedIcon(const std::function<void(QPainter &)> &paint)
{
    QIcon icon;
    for (int scale : {1, 2}) {
        QPixmap pixmap(kPaintedIconSize * scale, kPaintedIconSize * scale);
        // With the device pixel ratio set to the scale, the painter counts in 24-point units on
        // both the 24- and 48-pixel pixmaps.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QPen icon::pen(const QColor &colour, qreal width)
{
    QPen p(colour, width);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

} // namespace fx
