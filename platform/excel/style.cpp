/*
 * Gives CellStyle the equality and hash that let StyleTable keep each distinct style once. intern
 * looks a style up in the hash from style to index; when the style is not there, intern appends it
 * to the vector and records its position, so a style's index never changes once given. reset
 * empties both containers and puts the default style back at index 0. Also supplies the number
 * formats of the Comma and Currency named styles and the style of a new workbook.
 */
#include "platform/excel/style.h"

namespace fx::excel {

bool CellStyle::operator==(const CellStyle &o) const
{
    return fontName == o.fontName && fontSize == o.fontSize && bold == o.bold && italic == o.italic
        && strike == o.strike && underline == o.underline && fontColor == o.fontColor
        && fontFamily == o.fontFamily && fontCharset == o.fontCharset && fontScheme == o.fontScheme
        && pattern == o.pattern && fillFg == o.fillFg && fillBg == o.fillBg && left == o.left
        && right == o.right && top == o.top && bottom == o.bottom && diagonal == o.diagonal
        && diagonalUp == o.diagonalUp && diagonalDown == o.diagonalDown && numberFormat == o.numberFormat
        && hAlign == o.hAlign && vAlign == o.vAlign && wrapText == o.wrapText && shrinkToFit == o.shrinkToFit
        && indent == o.indent && textRotation == o.textRotation && locked == o.locked
        && hiddenFormula == o.hiddenFormula && namedStyle == o.namedStyle;
}

static size_t colorHash(const XlColor &c, size_t seed)
{
    // The tint is left out of the hash; colours that operator== finds equal still hash alike.
    return qHashMulti(seed, int(c.kind), c.value);
}

size_t qHash(const CellStyle &s, size_t seed)
{
    // Hashes only some of the fields that operator== compares. Styles equal under == therefore
    // always hash equal, while styles that differ only in the other fields share a hash and are
    // told apart by operator==.
    size_t h = qHashMulti(seed, s.fontName, s.fontSize, s.bold, s.italic, s.underline, s.pattern, s.numberFormat,
                          s.hAlign, s.vAlign, s.wrapText, s.namedStyle);
    h = colorHash(s.fontColor, h);
    h = colorHash(s.fillFg, h);
    h = qHashMulti(h, int(s.left.line), int(s.right.line), int(s.top.line), int(s.bottom.line), int(s.diagonal.line));
    return h;
}

QString commaStyleFormat() { return QStringLiteral("_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ "); }

QString currencyStyleFormat()
{
    return QStringLiteral("_ \"¥\"* #,##0.00_ ;_ \"¥\"* \\-#,##0.00_ ;_ \"¥\"* \"-\"??_ ;_ @_ ");
}

StyleTable::StyleTable(const CellStyle &defaultStyle) { reset(defaultStyle); }

// Both containers are cleared together so that the vector and the hash keep the same indices;
// afterwards interning the default style returns 0.
void StyleTable::reset(const CellStyle &defaultStyle)
{
    m_styles.clear();
    m_index.clear();
    m_styles.push_back(defaultStyle);
    m_index.insert(defaultStyle, 0);
}

quint32 StyleTable::intern(const CellStyle &style)
{
    auto it = m_index.constFind(style);
    if (it != m_index.constEnd())
        return it.value();
    // The new index is the vector's size before the push. With the default and two other styles
    // stored, the next new style gets 3.
    quint32 i = quint32(m_styles.size());
    m_styles.push_back(style);
    m_index.insert(style, i);
    return i;
}

CellStyle defaultWorkbookStyle()
{
    CellStyle s;
    s.fontName = QStringLiteral("宋体");
    s.fontSize = 12;
    s.fontFamily = 0;
    s.fontCharset = 134;
    return s;
}

} // namespace fx::excel
