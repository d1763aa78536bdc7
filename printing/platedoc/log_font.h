#pragma once
// CLogFont: a rotated screen font made from a font object. It keeps its own
// copy of the font, the rotation in degrees and the handle of the font built
// from both, rebuilt whenever either changes. The font record it builds is
// the system's logical-font record (height in pixels of the screen,
// escapement in tenths of a degree, character set, precision, face name).
#include <QByteArray>
#include <QString>

#include <optional>

namespace platedoc {

// A standard font object.
struct FontObject {
    QString name = QStringLiteral("宋体");
    double size = 9;       // points, kept to four decimals
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    int weight = 400;
    int charset = 134;     // GB2312
};

struct LogFontRecord {
    int height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    int italic = 0, underline = 0, strikeOut = 0, charSet = 0;
    int outPrecision = 0, clipPrecision = 0, quality = 0, pitchAndFamily = 0;
    QByteArray faceName; // 32 bytes, code page 936
};

// The record for a font turned by rotation degrees on a screen of the given
// vertical resolution (pixels per inch).
LogFontRecord buildLogFont(const FontObject &font, float rotation, int pixelsPerInch);

class CLogFont {
public:
    // pixelsPerInch: vertical resolution of the desktop; 0 takes the screen's.
    explicit CLogFont(int pixelsPerInch = 0);

    void setLogFont(const std::optional<FontObject> &font);
    const std::optional<FontObject> &logFont() const { return m_font; }
    void setRotation(float degrees);
    float rotation() const { return m_rotation; }
    // The handle of the built font, 0 when there is none.
    quint32 handle() const { return m_handle; }
    const LogFontRecord &record() const { return m_record; }

private:
    void build();
    int m_ppi;
    std::optional<FontObject> m_font;
    float m_rotation = 0;
    quint32 m_handle = 0;
    LogFontRecord m_record;
};

} // namespace platedoc
