#include "render.h"

#include "platform/preview/fonts.h"
#include "platform/preview/pdf_text.h"

#include <QBuffer>

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include "common/gbk.h"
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
    font.setItalic(t.italic);
    p.setFont(font);
    const QFontMetricsF fm(font, p.device());
    // Footers are set with their trailing blanks; a centred text is centred
    // on what shows, so blanks padded behind it do not push it to the left.
    const double textW = fm.horizontalAdvance(t.text);
    QString shown = t.text;
    while (t.align == AlignCentre && shown.endsWith(QLatin1Char(' ')))
        shown.chop(1);
    const double centredW = fm.horizontalAdvance(shown);
    const double textH = fm.height();
    const double boxW = t.width * s, boxH = t.height * s;

    // Vertically a text is centred in its box, or, set from the box's top,
    // centred on the first em of the box, so that its characters stand
    // inside the box's top em whatever the face's line spacing.
    const double middle = t.fromTop ? font.pixelSize() / 2.0 : boxH / 2;
    double left = 0, top = 0;
    switch (t.align) {
    case AlignFooter: left = boxW - textW; top = (boxH - textH) / 2; break;
    case AlignCentre: left = (boxW - centredW) / 2; top = middle - textH / 2; break;
    case AlignLeft: top = middle - textH / 2; break;
    default: break;
    }

    p.save();
    if (t.rgb != 0)
        p.setPen(QColor::fromRgb(t.rgb));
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

void paintStyledLine(QPainter &p, const LineItem &l, double s)
{
    p.save();
    QPen pen(QColor::fromRgb(l.rgb));
    pen.setWidthF(std::max(1.0, (l.weight > 0 ? l.weight / 72.0 : kLineWidthInches) * s));
    pen.setCapStyle(Qt::FlatCap);
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    pen.setStyle(l.dash >= 0 && l.dash < 5 ? styles[l.dash] : Qt::SolidLine);
    p.setPen(pen);
    p.drawLine(QPointF(l.x1 * s, l.y1 * s), QPointF(l.x2 * s, l.y2 * s));
    p.restore();
}

// The paper a page goes on. The layout's inches are drawn from the paper's top
// left corner at their true size. Code 9 and no code at all mean A4, the
// shops' paper; another code is a Windows paper number; an unknown one takes
// the page's own size.
QPageSize pageSizeOf(const Page &page)
{
    const int code = page.paperSize();
    if (code == 0 || code == 9)
        return QPageSize(QPageSize::A4);
    const QPageSize::PageSizeId id = QPageSize::id(code);
    if (id != QPageSize::Custom)
        return QPageSize(id);
    return QPageSize(QSizeF(page.width(), page.height()), QPageSize::Inch, QString(), QPageSize::ExactMatch);
}

// Portrait unless the page is wider than high.
QPageLayout::Orientation orientationOf(const Page &page)
{
    return page.width() > page.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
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
        if (auto *l = std::get_if<LineItem>(&it)) {
            if (l->weight > 0 || l->rgb != 0 || l->dash != DashSolid)
                paintStyledLine(painter, *l, s);
            else
                painter.drawLine(QPointF(l->x1 * s, l->y1 * s), QPointF(l->x2 * s, l->y2 * s));
        } else if (auto *r = std::get_if<RectItem>(&it)) {
            painter.fillRect(QRectF(r->x * s, r->y * s, r->width * s, r->height * s), QColor::fromRgb(r->rgb));
        } else if (auto *pic = std::get_if<PictureItem>(&it)) {
            const QRectF target(pic->x * s, pic->y * s, pic->width * s, pic->height * s);
            painter.drawImage(target, pic->image, pic->source.isEmpty() ? QRectF(pic->image.rect()) : pic->source);
        } else {
            const TextItem &t = std::get<TextItem>(it);
            if (t.clip) {
                painter.save();
                painter.setClipRect(QRectF(t.x * s, t.y * s, t.width * s, t.height * s), Qt::IntersectClip);
                paintText(painter, t, s);
                painter.restore();
            } else {
                paintText(painter, t, s);
            }
        }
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
    printer.setPageOrientation(orientationOf(pages.item(1)));
    printer.setPageSize(pageSizeOf(pages.item(1)));
    QPainter p;
    if (!p.begin(&printer))
        return false;
    for (int i = 1; i <= pages.count(); ++i) {
        if (i > 1) {
            printer.setPageOrientation(orientationOf(pages.item(i)));
            printer.setPageSize(pageSizeOf(pages.item(i)));
            if (!printer.newPage())
                return false;
        }
        paintPage(p, pages.item(i), printer.resolution());
    }
    if (!p.end())
        return false;
    // Printed to a PDF file: its text is made searchable as the suite's own PDFs are.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return repairPdfTextFile(printer.outputFileName());
    return true;
}

bool savePdf(const Document &doc, const QString &path, QString *error)
{
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        const Pages &pages = doc.pages();
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Fenestrix"));
        auto layoutOf = [](const Page &pg) { return QPageLayout(pageSizeOf(pg), orientationOf(pg), QMarginsF()); };
        writer.setPageLayout(pages.count() ? layoutOf(pages.item(1))
                                           : QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p;
        if (!p.begin(&writer)) {
            if (error)
                *error = QStringLiteral("PDF");
            return false;
        }
        for (int i = 1; i <= pages.count(); ++i) {
            if (i > 1) {
                writer.setPageLayout(layoutOf(pages.item(i)));
                writer.newPage();
            }
            paintPage(p, pages.item(i), writer.resolution());
        }
        p.end();
    }
    pdf = repairPdfText(pdf);
    // Written whole or not at all; the error names the file and why.
    return fx::writeFileAtomic(path, pdf, error);
}

} // namespace fx::preview
