// Draws the load diagrams of the member check form into the install folder:
// image/2.jpg (a vertical member between two load units) and image/1.jpg (a
// horizontal member between two load units), with the 45° lines from the
// corners that bound each unit's load on the member and that load hatched.
//   sashmill_mkimages IMAGEFOLDER
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// A 150 × 150 window at (30, 14) in a 200 × 184 image. This leaves 30 px on the left for the Hsk
// or Hsk1 label, 14 px above for the top labels, and 20 px on the right for the horizontal
// diagram's Hsk.
constexpr int kW = 200, kH = 184;
const QRect kWindow(30, 14, 150, 150);

// Draws the text in blue, then sets the black 1 px pen back so that lines drawn after it are not
// blue.
void drawLabel(QPainter &p, const QRect &r, const QString &text)
{
    p.setPen(Qt::blue);
    p.drawText(r, Qt::AlignCenter, text);
    p.setPen(QPen(Qt::black, 1));
}

QImage diagram(bool vertical)
{
    QImage img(kW, kH, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setPixelSize(11);
    p.setFont(f);
    const QRect w = kWindow;
    QRectF unit1, unit2;
    // The member splits the window. Vertically it splits at x = 94 into units 64 and 85 px wide
    // (QRect::right() is 179); horizontally it splits at y = 76 into units 62 and 87 px high.
    if (vertical) {
        const int x = w.left() + 64;
        unit1 = QRectF(w.left(), w.top(), x - w.left(), w.height());
        unit2 = QRectF(x, w.top(), w.right() - x, w.height());
    } else {
        const int y = w.top() + 62;
        unit1 = QRectF(w.left(), w.top(), w.width(), y - w.top());
        unit2 = QRectF(w.left(), y, w.width(), w.bottom() - y);
    }
    // The share of each unit that the member carries: the part beyond the
    // 45° lines from the unit's corners, on the member's side.
    QPainterPath load;
    for (const QRectF &u : {unit1, unit2}) {
        // The 45° lines from the corners meet half the shorter side in from the long sides: 32 px
        // for the 64 × 150 left unit.
        const double half = std::min(u.width(), u.height()) / 2;
        QPolygonF poly;
        if (vertical) {
            // The unit touching the window's left side has the member on its right.
            const bool left = u.left() < w.left() + 1;
            const double edge = left ? u.right() : u.left();
            const double inner = left ? edge - half : edge + half;
            // A trapezoid standing on the member's edge; for the left vertical unit its corners
            // are (94, 14), (62, 46), (62, 132) and (94, 164).
            poly << QPointF(edge, u.top()) << QPointF(inner, u.top() + half) << QPointF(inner, u.bottom() - half)
                 << QPointF(edge, u.bottom());
        } else {
            const bool top = u.top() < w.top() + 1;
            const double edge = top ? u.bottom() : u.top();
            const double inner = top ? edge - half : edge + half;
            poly << QPointF(u.left(), edge) << QPointF(u.left() + half, inner) << QPointF(u.right() - half, inner)
                 << QPointF(u.right(), edge);
        }
        load.addPolygon(poly);
        load.closeSubpath();
    }
    // Filled before the outlines so that the hatch lies under them.
    p.fillPath(load, QBrush(QColor(90, 90, 90), Qt::BDiagPattern));
    p.setPen(QPen(Qt::black, 1));
    for (const QRectF &u : {unit1, unit2}) {
        p.drawRect(u);
        const double half = std::min(u.width(), u.height()) / 2;
        p.drawLine(u.topLeft(), u.topLeft() + QPointF(half, half));
        p.drawLine(u.bottomLeft(), u.bottomLeft() + QPointF(half, -half));
        p.drawLine(u.topRight(), u.topRight() + QPointF(-half, half));
        p.drawLine(u.bottomRight(), u.bottomRight() + QPointF(-half, -half));
        // Joins the two points where the corner lines meet, running along the unit's longer side.
        if (u.width() > u.height()) {
            p.drawLine(u.topLeft() + QPointF(half, half), u.topRight() + QPointF(-half, half));
        } else {
            p.drawLine(u.topLeft() + QPointF(half, half), u.bottomLeft() + QPointF(half, -half));
        }
    }
    // The member itself: a red 3 px line on the edge the two units share.
    p.setPen(QPen(Qt::red, 3));
    if (vertical)
        p.drawLine(QPointF(unit1.right(), w.top()), QPointF(unit1.right(), w.bottom()));
    else
        p.drawLine(QPointF(w.left(), unit1.bottom()), QPointF(w.right(), unit1.bottom()));
    p.setPen(QPen(Qt::black, 1));
    if (vertical) {
        drawLabel(p, QRect(int(unit1.left()), 0, int(unit1.width()), 14), QStringLiteral("Wsk1"));
        drawLabel(p, QRect(int(unit2.left()), 0, int(unit2.width()), 14), QStringLiteral("Wsk2"));
        drawLabel(p, QRect(0, w.top(), 30, w.height()), QStringLiteral("Hsk"));
    } else {
        drawLabel(p, QRect(w.left(), 0, w.width(), 14), QStringLiteral("Wsk"));
        drawLabel(p, QRect(0, int(unit1.top()), 30, int(unit1.height())), QStringLiteral("Hsk1"));
        drawLabel(p, QRect(w.right() + 1, w.top(), 20, w.height()), QStringLiteral("Hsk"));
    }
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the QGuiApplication is made, so the tool runs without a display; the application
    // object is needed for the fonts the labels use.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Wrong arguments exit with 2; a diagram that cannot be saved exits with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: sashmill_mkimages IMAGEFOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Its result is not checked; a folder that cannot be made shows up as a failed save.
    QDir().mkpath(folder);
    // Saved as JPEG at quality 92; if 1.jpg fails, 2.jpg is not attempted.
    if (!diagram(false).save(folder + QStringLiteral("/1.jpg"), "JPG", 92)
        || !diagram(true).save(folder + QStringLiteral("/2.jpg"), "JPG", 92)) {
        std::fprintf(stderr, "cannot write the diagrams in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
