/*
 * Builds the logical-font record for a font object at a rotation and screen resolution, and
 * CLogFont keeps one such record with a handle. Each setter drops the handle on a change and
 * rebuilds only while a font is held, so a non-zero handle matches the current font and rotation.
 */
#include "log_font.h"

#include "common/gbk.h"
#include "common/vb.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace platedoc {

LogFontRecord buildLogFont(const FontObject &font, float rotation, int pixelsPerInch)
{
    LogFontRecord r;
    // The size is a fixed-point number of four decimals: the product with
    // the resolution is exact, the division by 72 in double precision.
    const qint64 sizeUnits = std::llround(font.size * 10000);
    const double points = double(sizeUnits * pixelsPerInch) / 10000.0;
    // Worked: 10.5 pt at 96 ppi is 105000 units, times 96 over 10000 is 1008, over 72 is 14, so
    // height -14; vb Round takes halves to even.
    r.height = int(fx::vb::Round(-points / 72.0));
    r.width = 0;
    r.escapement = r.orientation = int(fx::vb::Round(double(rotation) * 10));
    r.weight = font.weight;
    r.italic = font.italic ? 255 : 0;
    r.underline = font.underline ? 255 : 0;
    r.strikeOut = font.strikethrough ? 255 : 0;
    // Whole rounded degrees modulo 360: 360 and 0.25 count as unturned, 90 and -90 as turned.
    const bool turned = qint64(fx::vb::Round(double(rotation))) % 360 != 0;
    r.charSet = (font.charset == 255 && turned) ? 0 : font.charset;
    r.outPrecision = turned ? 7 : 0;
    r.clipPrecision = 0;
    r.quality = 2;
    r.pitchAndFamily = 0;
    QByteArray face = fx::toGbk(font.name) + '\0';
    face = face.size() >= 32 ? face.left(32) : face + QByteArray(32 - face.size(), ' ');
    r.faceName = face;
    return r;
}

CLogFont::CLogFont(int pixelsPerInch) : m_ppi(pixelsPerInch)
{
    if (m_ppi <= 0) {
        const QScreen *s = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                               ? QGuiApplication::primaryScreen()
                               : nullptr;
        // Without a GUI application or a screen the resolution falls back to 96.
        m_ppi = s ? int(std::lround(s->logicalDotsPerInchY())) : 96;
    }
}

void CLogFont::setLogFont(const std::optional<FontObject> &font)
{
    m_handle = 0;
    if (!font) {
        m_font.reset();
        return;
    }
    m_font = font;
    build();
}

void CLogFont::setRotation(float degrees)
{
    if (degrees == m_rotation)
        return;
    m_rotation = degrees;
    m_handle = 0;
    if (m_font)
        build();
}

void CLogFont::build()
{
    // One counter for all instances, incremented before use, so the first handle is 1 and each
    // build gets a new one.
    static quint32 nextHandle = 0;
    m_record = buildLogFont(*m_font, m_rotation, m_ppi);
    m_handle = ++nextHandle;
}

} // namespace platedoc
