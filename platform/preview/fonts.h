#pragma once
// The one substitution table from the Windows face names the programs ask
// for ("宋体", "黑体" ...) to fonts installed here (fonts-noto-cjk), so Chinese
// text never renders as empty boxes.
#include <QFont>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace fx::preview {

// The installed families to try for a face, best first; unknown faces get
// the face itself followed by the Chinese sans-serif font.
QStringList substituteFamilies(const QString &windowsFace);

// A QFont for the face with the given bold flag; the size is set by the caller.
// Its glyphs are those of the font's character map (see plainGlyphs).
QFont makeFont(const QString &windowsFace, bool bold);

// The font drawing each character with the glyph its character map gives it.
// A PDF names a glyph by the character that maps to it, and the Chinese fonts'
// Latin substitutions ("locl": the digits of "C1515", "Kg/m2") and ligatures
// ("fi") give glyphs that no character maps to: their text was lost. Latin
// and Chinese text need no shaping to look right; scripts that do are still
// shaped.
QFont plainGlyphs(QFont font);

// The same for every text of a document printed through Qt's text layout.
void usePlainGlyphs(QTextDocument &document);

} // namespace fx::preview
