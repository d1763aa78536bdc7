/*
 * Paints the splash picture with QPainter on a 480 × 323 image, a sky gradient under a window, a
 * sawn profile bar and the suite's title lines, and builds Form1, a frameless splash window.
 * Form1's label shows that picture scaled into a fixed 360 × 237 window. A single-shot two-second
 * timer closes it, and the window is centred on the primary screen when one exists.
 */
#include "splash.h"

#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace portico {

QImage splashPicture()
{
    QImage img(480, 323, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 323);
    sky.setColorAt(0, QColor(28, 58, 94));
    sky.setColorAt(1, QColor(120, 160, 196));
    // RGB32 has no alpha and QImage leaves its pixels uninitialised, so this fill must cover the
    // whole image before anything else is drawn.
    p.fillRect(img.rect(), sky);

    // An aluminium casement window: frame, mullion, transom and glass.
    const QRectF frame(300, 50, 140, 200);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 204, 210));
    p.drawRect(frame);
    QColor glass(150, 200, 230, 220);
    // The panes sit 10 pixels inside the frame (300 to 440 by 50 to 250), leaving a gap from 365
    // to 375 for the mullion and from 115 to 125 for the transom.
    const QRectF panes[] = {{310, 60, 55, 55}, {375, 60, 55, 55}, {310, 125, 55, 115}, {375, 125, 55, 115}};
    for (const QRectF &r : panes) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, glass.lighter(130));
        g.setColorAt(1, glass.darker(110));
        p.setBrush(g);
        p.drawRect(r);
    }
    // Two white diagonal strokes over the lower panes draw the glare on the glass.
    p.setPen(QPen(QColor(255, 255, 255, 160), 2));
    p.drawLine(QPointF(320, 230), QPointF(355, 135));
    p.drawLine(QPointF(385, 230), QPointF(420, 135));

    // A cut profile bar with saw marks beneath the window.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 214, 220));
    p.drawRect(QRectF(40, 262, 400, 14));
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    // Each saw mark runs from 260 to 278, two pixels past the bar's top (262) and bottom (276).
    for (double x : {120.0, 230.0, 300.0, 385.0})
        p.drawLine(QPointF(x, 260), QPointF(x, 278));

    p.setPen(Qt::white);
    // When this face is not installed, Qt's font matching substitutes another.
    QFont title(QStringLiteral("Noto Sans CJK SC"));
    title.setPixelSize(46);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(30, 70, 260, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Fenestrix"));
    QFont sub(QStringLiteral("Noto Sans CJK SC"));
    sub.setPixelSize(20);
    p.setFont(sub);
    p.drawText(QRectF(32, 135, 260, 30), Qt::AlignLeft, QStringLiteral("铝门窗设计下料报价"));
    sub.setPixelSize(13);
    p.setFont(sub);
    p.setPen(QColor(230, 236, 244));
    p.drawText(QRectF(32, 172, 260, 60), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("下料单 · 门窗表 · 材料统计\n型材优化 · 板材优化 · 报价"));
    // The painter must end before the image is returned.
    p.end();
    return img;
}

Form1::Form1(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::SplashScreen)
{
    setObjectName(QStringLiteral("Form1"));
    // 5400 x 3555 twips at 96 dots per inch.
    setFixedSize(360, 237);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 360, 237);
    // The picture is 480 × 323 and the label 360 × 237, so it is shrunk by 0.75 across and
    // slightly more down.
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap::fromImage(splashPicture()));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    Timer1->setSingleShot(true);
    // close() only hides the window; main connects the same timeout to quit and keeps
    // WA_DeleteOnClose off, so the form is not deleted.
    connect(Timer1, &QTimer::timeout, this, &QWidget::close);
    Timer1->start();
    // Moves the window so its centre meets the screen's centre.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

} // namespace portico
