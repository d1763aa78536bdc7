/*
 * Converts cell error values to and from their display texts, maps colours of every kind to the
 * 56-entry palette, and turns column numbers into letters and back. Both directions of the error
 * mapping search the one kErrors table. Indexed, rgb and theme colours, with any tint applied, end
 * up as a palette index through nearestColorIndex. Column letters are bounded by kMaxColumns.
 */
#include "platform/excel/xl_types.h"
#include "platform/excel/style.h"

#include <cmath>

namespace fx::excel {

namespace {
// Entry i holds the 0xRRGGBB of colour index i + 1, so paletteRgb subtracts one and
// nearestColorIndex adds one when crossing between the two numberings.
const unsigned kPalette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};
// The default theme's colours by theme index (lt1, dk1, lt2, dk2, accent1..6).
const unsigned kTheme[10] = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD,
                             0xC0504D, 0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646};

struct ErrorName { int code; const char *text; };
const ErrorName kErrors[] = {
    {xlErrNull, "#NULL!"}, {xlErrDiv0, "#DIV/0!"}, {xlErrValue, "#VALUE!"}, {xlErrRef, "#REF!"},
    {xlErrName, "#NAME?"}, {xlErrNum, "#NUM!"}, {xlErrNA, "#N/A"},
};
} // namespace

QString CellError::text() const
{
    for (const auto &e : kErrors)
        if (e.code == code)
            return QString::fromLatin1(e.text);
    return QStringLiteral("#VALUE!");
}

bool CellError::fromText(const QString &text, CellError &out)
{
    for (const auto &e : kErrors)
        if (text.compare(QLatin1String(e.text), Qt::CaseInsensitive) == 0) {
            out.code = e.code;
            return true;
        }
    return false;
}

bool isError(const QVariant &v) { return v.metaType() == QMetaType::fromType<CellError>(); }

int errorCode(const QVariant &v) { return isError(v) ? v.value<CellError>().code : 0; }

unsigned paletteRgb(int colorIndex)
{
    return colorIndex >= 1 && colorIndex <= 56 ? kPalette[colorIndex - 1] : 0;
}

int nearestColorIndex(unsigned rgb)
{
    int best = 1;
    long bestD = -1;
    for (int i = 0; i < 56; ++i) {
        long dr = long((rgb >> 16) & 0xFF) - long((kPalette[i] >> 16) & 0xFF);
        long dg = long((rgb >> 8) & 0xFF) - long((kPalette[i] >> 8) & 0xFF);
        long db = long(rgb & 0xFF) - long(kPalette[i] & 0xFF);
        long d = dr * dr + dg * dg + db * db;
        // Strict less-than keeps the earlier entry on ties, so an rgb listed twice in the palette
        // maps to its lower index.
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i + 1;
        }
    }
    return best;
}

QString columnLetters(int column)
{
    QString s;
    while (column > 0) {
        // Bijective base 26: subtracting one before each digit makes 26 come out as Z rather than
        // a carry. Example: 27 gives m = 0 (A) and column 1, then m = 0 again, so AA; 26 gives m =
        // 25 (Z) and column 0, so Z.
        int m = (column - 1) % 26;
        s.prepend(QChar('A' + m));
        column = (column - 1) / 26;
    }
    return s;
}

int columnNumber(const QString &letters)
{
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int n = 0;
    for (QChar ch : letters) {
        char c = ch.toUpper().toLatin1();
        if (c < 'A' || c > 'Z')
            return 0;
        n = n * 26 + (c - 'A' + 1);
    }
    return n <= kMaxColumns ? n : 0;
}

// ---- colours ----

int XlColor::colorIndex() const
{
    switch (kind) {
    case Auto:
        return xlColorIndexAutomatic;
    case Indexed:
        // Values 8..63 are palette indices 1..56, the inverse of fromColorIndex's +7. Values 0..7
        // move up by one. Anything from 64 up is automatic. Example: 8 gives 1, 63 gives 56, 0
        // gives 1.
        if (value >= 8 && value <= 63)
            return int(value) - 7;
        if (value < 8)
            return int(value) + 1;
        return xlColorIndexAutomatic;
    case Rgb:
        return nearestColorIndex(value & 0xFFFFFF);
    case Theme: {
        unsigned rgb = value < 10 ? kTheme[value] : 0;
        if (tint != 0) {
            auto adj = [&](unsigned c) {
                double v = c;
                // A negative tint scales the channel down by (1 + tint), and a positive one moves
                // it toward 255 by that fraction. Example: 64 with tint 0.5 becomes 64 + 191 × 0.5
                // = 159.5, rounded to 160; 200 with tint -0.25 becomes 150.
                v = tint < 0 ? v * (1 + tint) : v + (255 - v) * tint;
                return unsigned(std::lround(std::clamp(v, 0.0, 255.0)));
            };
            rgb = (adj((rgb >> 16) & 0xFF) << 16) | (adj((rgb >> 8) & 0xFF) << 8) | adj(rgb & 0xFF);
        }
        return nearestColorIndex(rgb);
    }
    }
    return xlColorIndexAutomatic;
}

XlColor XlColor::fromColorIndex(int index)
{
    XlColor c;
    if (index >= 1 && index <= 56) {
        c.kind = Indexed;
        c.value = quint32(index + 7);
    }
    return c;
}

} // namespace fx::excel
