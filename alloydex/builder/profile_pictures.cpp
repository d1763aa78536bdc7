/*
 * Draws the cross-section sketches of the built-in profile types into fixed-size white images and
 * writes each one as a GIF file. draw() prepares the painter with antialiasing off and a 10-pixel
 * italic font, so every pixel is white or one of the three set colours. Each sketch fills and
 * outlines its shape through section() and adds measurements through dimension(), which places
 * arrowHead() at both ends of its line. DrawProfilePictures maps file names to images, and
 * WriteProfilePictures encodes and writes them one at a time, stopping at the first failure.
 */
#include "alloydex/builder/profile_pictures.h"
#include "common/gbk.h"

#include "alloydex/core/gif_picture.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <functional>

namespace alloydex {

namespace {

// The size of the picture box in the type editor.
constexpr int kWidth = 97;
// All coordinates in the sketch functions are absolute pixels inside this 97 by 84 canvas.
constexpr int kHeight = 84;

// Besides the white background there are only these colours: grey section fill, black outlines,
// and blue dimension lines, arrows and labels.
const QColor kSection(200, 200, 200);
const QColor kOutline(0, 0, 0);
const QColor kDimension(0, 0, 192);

// Fills a triangle whose point is at tip and which points away from from; it is 4 pixels long and
// 4 wide. When both points are equal there is no direction, so nothing is drawn.
void arrowHead(QPainter &p, QPointF tip, QPointF from)
{
    const QPointF d = tip - from;
    const double len = std::hypot(d.x(), d.y());
    if (len == 0)
        return;
    // u is the unit vector from from to tip; n is u turned a quarter turn, and it spreads the two
    // back corners of the head.
    const QPointF u = d / len, n(-u.y(), u.x());
    const QPolygonF head({tip, tip - u * 4 + n * 2, tip - u * 4 - n * 2});
    p.setBrush(kDimension);
    p.drawPolygon(head);
}

// A dimension line from a to b with arrows at both ends and its label at
// labelPos.
void dimension(QPainter &p, QPointF a, QPointF b, const QString &label, QPointF labelPos)
{
    p.setPen(QPen(kDimension, 1));
    p.drawLine(a, b);
    // Each arrow is aimed from the opposite end, so both heads point outward along the line.
    arrowHead(p, a, b);
    arrowHead(p, b, a);
    p.setPen(kDimension);
    // The label is centred in a 16 by 14 box around labelPos, which has room for about one letter.
    p.drawText(QRectF(labelPos.x() - 8, labelPos.y() - 7, 16, 14), Qt::AlignCenter, label);
}

void section(QPainter &p, const QPainterPath &path)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(kSection);
    p.drawPath(path);
}

// Closing the subpath makes the outline draw the edge from the last point back to the first.
QPainterPath polygonPath(const QList<QPointF> &points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    path.closeSubpath();
    return path;
}

void drawRound(QPainter &p)
{
    QPainterPath path;
    // The circle has radius 30 around (48, 44), and the dimension runs across the full diameter,
    // from x 18 to x 78.
    path.addEllipse(QPointF(48, 44), 30, 30);
    section(p, path);
    dimension(p, QPointF(18, 44), QPointF(78, 44), "d", QPointF(48, 36));
}

void drawSquare(QPainter &p)
{
    QPainterPath path;
    path.addRect(QRectF(23, 10, 50, 50));
    section(p, path);
    // Dotted extension lines drop from the square's lower corners to y 72, and the dimension
    // between them sits at y 69.
    p.setPen(QPen(kOutline, 1, Qt::DotLine));
    p.drawLine(QPointF(23, 60), QPointF(23, 72));
    p.drawLine(QPointF(73, 60), QPointF(73, 72));
    dimension(p, QPointF(23, 69), QPointF(73, 69), "a", QPointF(48, 77));
}

void drawHexagon(QPainter &p)
{
    // Flats left and right; a is the width across the flats.
    const QPointF c(48, 38);
    const double s = 26;   // half the width across flats
    // For s = 26 this gives h ≈ 30.02, the distance from the centre to each corner.
    const double h = s / std::sqrt(3.0) * 2;   // circumradius
    QList<QPointF> pts;
    for (int i = 0; i < 6; ++i) {
        const double ang = M_PI / 3 * i + M_PI / 6;
        // In exact arithmetic h·cos 30° equals s, so the x factor is 1; it places the corners at
        // 30°, 150°, 210° and 330° exactly on x = c.x ± s. The points are (74, 53.01), (48,
        // 68.02), (22, 53.01), (22, 22.99), (48, 7.98) and (74, 22.99); with y pointing down, 90°
        // is the bottom corner.
        pts << QPointF(c.x() + h * std::cos(ang) * (s / (h * std::cos(M_PI / 6))), c.y() + h * std::sin(ang));
    }
    section(p, polygonPath(pts));
    p.setPen(QPen(kOutline, 1, Qt::DotLine));
    // The extension lines start at c.y + h/2, the lower end of each vertical flat.
    p.drawLine(QPointF(c.x() - s, c.y() + h / 2), QPointF(c.x() - s, 76));
    p.drawLine(QPointF(c.x() + s, c.y() + h / 2), QPointF(c.x() + s, 76));
    dimension(p, QPointF(c.x() - s, 72), QPointF(c.x() + s, 72), "a", QPointF(c.x(), 79));
}

// An angle with its corner at the lower left; legs of length w (horizontal)
// and hgt (vertical), thickness t, inner fillet r.
void drawAngle(QPainter &p, double w, double hgt, const QString &longLabel, const QString &shortLabel)
{
    // The outer corner sits at (24, 68). For picture 4 (w = 56) the horizontal leg reaches x 80
    // and the vertical leg reaches y 12.
    const double x0 = 24, y0 = 68, t = 8, r = 6;
    QPainterPath path;
    path.moveTo(x0, y0);
    path.lineTo(x0 + w, y0);
    path.lineTo(x0 + w, y0 - t);
    path.lineTo(x0 + t + r, y0 - t);
    // The control point is the sharp inner corner, so the curve rounds that corner over r pixels
    // along each leg.
    path.quadTo(x0 + t, y0 - t, x0 + t, y0 - t - r);
    path.lineTo(x0 + t, y0 - hgt);
    path.lineTo(x0, y0 - hgt);
    path.closeSubpath();
    section(p, path);
    dimension(p, QPointF(x0 - 8, y0), QPointF(x0 - 8, y0 - hgt), longLabel, QPointF(x0 - 16, y0 - hgt / 2));
    dimension(p, QPointF(x0, y0 + 7), QPointF(x0 + w, y0 + 7), shortLabel, QPointF(x0 + w / 2, y0 + 13));
    // The thickness dimension sits 6 pixels to the right of the horizontal leg's end.
    dimension(p, QPointF(x0 + w + 6, y0), QPointF(x0 + w + 6, y0 - t), "d", QPointF(x0 + w + 13, y0 - t / 2));
    p.setPen(kDimension);
    p.drawText(QRectF(x0 + t + 2, y0 - t - r - 14, 16, 12), Qt::AlignCenter, "r");
}

// An I-beam (both flanges whole) or a channel (flanges to the right only).
void drawBeam(QPainter &p, bool channel)
{
    const double top = 8, bottom = 70, flangeT = 8, web = 7;
    const double left = channel ? 34 : 22, right = channel ? 72 : 74;
    // The I-beam web is centred: (22 + 74 − 7) / 2 = 44.5, so it spans 44.5 to 51.5. A channel's
    // web lies against its left edge, from 34 to 41.
    const double webL = channel ? left : (left + right - web) / 2, webR = webL + web;
    QList<QPointF> pts;
    // The inner flange faces meet the web 2 pixels further in than the flange thickness, which
    // gives them a slight slope. For a channel the polygon closes from (left, bottom) straight
    // back to (left, top), which forms the solid back.
    pts << QPointF(left, top) << QPointF(right, top) << QPointF(right, top + flangeT)
        << QPointF(webR, top + flangeT + 2) << QPointF(webR, bottom - flangeT - 2)
        << QPointF(right, bottom - flangeT) << QPointF(right, bottom) << QPointF(left, bottom);
    // For an I-beam, these four points trace the left halves of both flanges and the left face of
    // the web.
    if (!channel)
        pts << QPointF(left, bottom - flangeT) << QPointF(webL, bottom - flangeT - 2)
            << QPointF(webL, top + flangeT + 2) << QPointF(left, top + flangeT);
    section(p, polygonPath(pts));
    dimension(p, QPointF(left - 8, top), QPointF(left - 8, bottom), "h", QPointF(left - 15, (top + bottom) / 2));
    dimension(p, QPointF(left, bottom + 6), QPointF(right, bottom + 6), "b", QPointF((left + right) / 2, bottom + 11));
    dimension(p, QPointF(right + 6, top), QPointF(right + 6, top + flangeT), "t", QPointF(right + 13, top + 4));
    p.setPen(kDimension);
    // The d label marks the web thickness; it sits just right of the web at mid height.
    p.drawText(QRectF(webR + 2, (top + bottom) / 2 - 7, 14, 14), Qt::AlignCenter, "d");
}

QImage draw(const std::function<void(QPainter &)> &f)
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    font.setItalic(true);
    font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    f(p);
    // Painting is ended before the image is returned, so the returned image holds the finished
    // drawing.
    p.end();
    return img;
}

} // namespace

QMap<QString, QImage> DrawProfilePictures()
{
    QMap<QString, QImage> pictures;
    // The keys are the file names written to disk. QMap keeps them sorted, so pictures are written
    // in key order.
    pictures["1.gif"] = draw(drawRound);
    pictures["2.gif"] = draw(drawSquare);
    pictures["3.gif"] = draw(drawHexagon);
    // Equal legs of 56 pixels, both labelled b; picture 5 has unequal legs of 44 and 60, and the
    // longer one is labelled B.
    pictures["4.gif"] = draw([](QPainter &p) { drawAngle(p, 56, 56, "b", "b"); });
    pictures["5.gif"] = draw([](QPainter &p) { drawAngle(p, 44, 60, "B", "b"); });
    pictures["6.gif"] = draw([](QPainter &p) { drawBeam(p, false); });
    pictures["cao.gif"] = draw([](QPainter &p) { drawBeam(p, true); });
    return pictures;
}

bool WriteProfilePictures(const QString &folder)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return false;
    const QMap<QString, QImage> pictures = DrawProfilePictures();
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        const QByteArray gif = EncodeGif(it.value());
        // An empty GIF counts as a failure. Files written before a failure stay on disk.
        if (gif.isEmpty() || !fx::writeFileAtomic(QDir(folder).filePath(it.key()), gif))
            return false;
    }
    return true;
}

} // namespace alloydex
