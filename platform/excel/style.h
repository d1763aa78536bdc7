#pragma once
// Cell formats of the workbook engine. A workbook keeps every distinct
// CellStyle once in its StyleTable; a cell stores only the index. Colours
// keep their kind (automatic, palette index, rgb, theme) so that a file's
// colours are written back as they were read; ColorIndex reads the palette
// index (the nearest one for an rgb colour).
#include <QHash>
#include <QString>
#include <vector>

namespace fx::excel {

struct XlColor {
    enum Kind : quint8 { Auto, Indexed, Rgb, Theme };
    Kind kind = Auto;
    quint32 value = 0;   // palette index (xlsx numbering: 8 = ColorIndex 1), 0xAARRGGBB, or theme number
    double tint = 0;
    bool operator==(const XlColor &o) const { return kind == o.kind && value == o.value && tint == o.tint; }
    // ColorIndex as the object model reads it: 1..56, or xlColorIndexAutomatic.
    int colorIndex() const;
    static XlColor fromColorIndex(int index); // 1..56; other values give Auto
};

// Border line as stored in the file (ST_BorderStyle order).
enum class BorderLine : quint8 {
    None, Thin, Medium, Dashed, Dotted, Thick, Double, Hair, MediumDashed, DashDot,
    MediumDashDot, DashDotDot, MediumDashDotDot, SlantDashDot,
};

struct BorderSide {
    BorderLine line = BorderLine::None;
    XlColor color;
    bool operator==(const BorderSide &o) const { return line == o.line && color == o.color; }
};

struct CellStyle {
    // Font.
    QString fontName;
    double fontSize = 11;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    quint8 underline = 0;      // 0 none, 1 single, 2 double, 3 singleAccounting, 4 doubleAccounting
    XlColor fontColor;
    int fontFamily = 0;        // kept as read
    int fontCharset = -1;      // kept as read (-1: none)
    QString fontScheme;        // kept as read
    // Fill.
    QString pattern;           // "" (none), "solid", "gray125" ...
    XlColor fillFg;
    XlColor fillBg;
    // Borders: left, right, top, bottom, diagonal.
    BorderSide left, right, top, bottom, diagonal;
    bool diagonalUp = false;
    bool diagonalDown = false;
    // Number format text ("General", "0.00", "@" ...).
    QString numberFormat = QStringLiteral("General");
    // Alignment (file names: "", "left", "center" ...).
    QString hAlign;
    QString vAlign;
    bool wrapText = false;
    bool shrinkToFit = false;
    int indent = 0;
    int textRotation = 0;
    // Protection.
    bool locked = true;
    bool hiddenFormula = false;
    // The built-in named style the cell carries: "" (Normal), "Comma",
    // "Percent" or "Currency"; saved as the file's cell style.
    QString namedStyle;

    bool operator==(const CellStyle &o) const;
};

size_t qHash(const CellStyle &s, size_t seed = 0);

// The number formats of the built-in named styles "Comma" and "Currency"
// ("Percent" is "0%").
QString commaStyleFormat();
QString currencyStyleFormat();

// The distinct styles of a workbook; index 0 is the workbook's default style.
class StyleTable {
public:
    explicit StyleTable(const CellStyle &defaultStyle = CellStyle());
    const CellStyle &at(quint32 index) const { return m_styles[index < m_styles.size() ? index : 0]; }
    quint32 intern(const CellStyle &style);
    quint32 size() const { return quint32(m_styles.size()); }
    void reset(const CellStyle &defaultStyle);

private:
    std::vector<CellStyle> m_styles;
    QHash<CellStyle, quint32> m_index;
};

// The default style of a new workbook: 宋体, 12 points, General.
CellStyle defaultWorkbookStyle();

} // namespace fx::excel
