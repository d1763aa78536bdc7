#include "render.h"

#include "platform/preview/fonts.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTransform>

#include <cmath>

namespace fx::preview {

namespace {

// Line width of the drawings: about half a point, whatever the resolution.
constexpr double kLineWidthInches = 0.008;

void paintText(QPainter &p, const TextItem &t, double s)
{
    QFont font = makeFont(t.font.face, t.font.bold);
    font.setPixelSize(std::max(1, int(std::lround(t.font.size / 72.0 * s))));
    p.setFont(font);
    const QFontMetricsF fm(font, p.device());
    const double textW = fm.horizontalAdvance(t.text); // trailing blanks count
    const double textH = fm.height();
    const double boxW = t.width * s, boxH = t.height * s;

    double left = 0, top = 0;
    switch (t.align) {
    case AlignFooter: left = boxW - textW; top = (boxH - textH) / 2; break;
    case AlignCentre: left = (boxW - textW) / 2; top = (boxH - textH) / 2; break;
    case AlignLeft: top = (boxH - textH) / 2; break;
    default: break;
    }

    p.save();
    if (t.align == AlignCorner) {
        // The turned text's bounding box starts at (x, y).
        const QRectF turned = QTransform().rotate(-t.font.angle).mapRect(QRectF(0, 0, textW, textH));
        p.translate(t.x * s - turned.left(), t.y * s - turned.top());
    } else {
        p.translate(t.x * s, t.y * s);
    }
    p.rotate(-t.font.angle); // the angle counts counter-clockwise, Qt turns clockwise
    p.drawText(QPointF(left, top + fm.ascent()), t.text);
    p.restore();
}

QPageSize pageSizeOf(const Page &page)
{
    if (page.paperSize() == 9)
        return QPageSize(QPageSize::A4);
    return QPageSize(QSizeF(page.width(), page.height()), QPageSize::Inch, QString(), QPageSize::ExactMatch);
}

} // namespace

void paintPage(QPainter &painter, const Page &page, double pixelsPerInch)
{
    const double s = pixelsPerInch;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QPen pen(Qt::black);
    pen.setWidthF(std::max(1.0, kLineWidthInches * s));
    painter.setPen(pen);
    for (const Item &it : page.items()) {
        if (auto *l = std::get_if<LineItem>(&it))
            painter.drawLine(QPointF(l->x1 * s, l->y1 * s), QPointF(l->x2 * s, l->y2 * s));
        else
            paintText(painter, std::get<TextItem>(it), s);
    }
    painter.restore();
}

QImage renderPage(const Page &page, double dotsPerInch)
{
    QImage img(int(std::ceil(page.width() * dotsPerInch)), int(std::ceil(page.height() * dotsPerInch)),
               QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dotsPerInch / 0.0254));
    img.setDotsPerMeterY(int(dotsPerInch / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    paintPage(p, page, dotsPerInch);
    return img;
}

bool printDocument(const Document &doc, QPrinter &printer)
{
    const Pages &pages = doc.pages();
    if (pages.count() == 0)
        return true;
    printer.setFullPage(true);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageSize(pageSizeOf(pages.item(1)));
    QPainter p;
    if (!p.begin(&printer))
        return false;
    for (int i = 1; i <= pages.count(); ++i) {
        if (i > 1) {
            printer.setPageSize(pageSizeOf(pages.item(i)));
            if (!printer.newPage())
                return false;
        }
        paintPage(p, pages.item(i), printer.resolution());
    }
    return p.end();
}

bool savePdf(const Document &doc, const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    {
        const Pages &pages = doc.pages();
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Fenestrix"));
        auto sizeOf = [](const Page &pg) {
            return QPageSize(QSizeF(pg.width(), pg.height()), QPageSize::Inch, QString(), QPageSize::ExactMatch);
        };
        writer.setPageLayout(QPageLayout(pages.count() ? sizeOf(pages.item(1)) : QPageSize(QPageSize::Letter),
                                         QPageLayout::Portrait, QMarginsF()));
        QPainter p;
        if (!p.begin(&writer)) {
            if (error)
                *error = QStringLiteral("PDF");
            file.cancelWriting();
            return false;
        }
        for (int i = 1; i <= pages.count(); ++i) {
            if (i > 1) {
                writer.setPageLayout(QPageLayout(sizeOf(pages.item(i)), QPageLayout::Portrait, QMarginsF()));
                writer.newPage();
            }
            paintPage(p, pages.item(i), writer.resolution());
        }
        p.end();
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace fx::preview
