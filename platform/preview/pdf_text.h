#pragma once
// Text that a reader copies or searches in the suite's PDF files. Qt names
// each glyph of an embedded font by the lowest code point the font maps to
// it; the Chinese fonts map radicals and strokes (U+2E80..U+33FF) to the
// glyphs of ordinary characters, so "方" came back as the radical "⽅" and
// "页" as "⻚". These functions put the ordinary characters back into the
// files' text maps (ToUnicode CMaps); the pages themselves are unchanged.
#include <QByteArray>
#include <QString>

namespace fx::preview {

// The PDF with every text map corrected; a file that needs nothing, or that is
// not laid out as Qt writes it, comes back unchanged.
QByteArray repairPdfText(const QByteArray &pdf);

// The same for a PDF file written by a printer; the file is replaced whole.
// False when it could not be read or written.
bool repairPdfTextFile(const QString &path);

// The ordinary character that a radical or stroke code point stands for in
// the suite's fonts, or 0 when there is none.
char16_t ordinaryCharacterFor(char16_t codePoint);

} // namespace fx::preview
