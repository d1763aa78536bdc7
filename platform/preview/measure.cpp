#include "platform/preview/measure.h"

#include "platform/preview/fonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace fx::preview {

namespace {

// Texts are measured at a large pixel size and scaled, as the pages draw
// them at their resolution without hinting.
constexpr int kPixels = 1000;

QFont measuringFont(const Font &font)
{
    QFont f = makeFont(font.face, font.bold);
    f.setPixelSize(kPixels);
    return f;
}

} // namespace

double textWidthInches(const Font &font, const QString &text)
{
    const double em = font.size / 72.0;
    if (!QGuiApplication::instance()) {
        // No font database without an application: Chinese characters an
        // em wide, others a little over half of one.
        double w = 0;
        for (QChar ch : text)
            w += ch.unicode() >= 0x2E80 ? em : 0.6 * em;
        return w;
    }
    return QFontMetricsF(measuringFont(font)).horizontalAdvance(text) * em / kPixels;
}

double lineHeightInches(const Font &font)
{
    const double em = font.size / 72.0;
    if (!QGuiApplication::instance())
        return 1.45 * em;
    return QFontMetricsF(measuringFont(font)).height() * em / kPixels;
}

double ascentInches(const Font &font)
{
    const double em = font.size / 72.0;
    if (!QGuiApplication::instance())
        return 1.15 * em;
    return QFontMetricsF(measuringFont(font)).ascent() * em / kPixels;
}

QRectF inkInches(const Font &font, const QString &text)
{
    const double scale = font.size / 72.0 / kPixels;
    QRectF ink;
    if (QGuiApplication::instance()) {
        const QFontMetricsF fm(measuringFont(font));
        const QRectF r = fm.tightBoundingRect(text);
        ink = QRectF(r.left() * scale, (r.top() + fm.ascent()) * scale, r.width() * scale, r.height() * scale);
    } else {
        // Digits and Latin capitals: from the cap height to the baseline.
        const double em = font.size / 72.0;
        ink = QRectF(0, 0.43 * em, textWidthInches(font, text), 0.73 * em);
    }
    if (font.angle != -90)
        return ink;
    const double h = lineHeightInches(font);
    return QRectF(h - ink.bottom(), ink.left(), ink.height(), ink.width());
}

double sizeToFit(const Font &font, const QString &text, double width, double minSize)
{
    const double w = textWidthInches(font, text);
    if (w <= width || w <= 0)
        return font.size;
    // Width grows with the size in proportion; a tenth of a point lower
    // keeps rounding of the drawn pixel size from going over.
    const double size = std::floor(font.size * width / w * 10) / 10;
    return std::max(minSize, std::min(font.size, size));
}

} // namespace fx::preview
