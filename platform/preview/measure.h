#pragma once
// Sizes of texts as the pages draw them, in inches: for layouts that fit a
// text to its box (continuation lines, a smaller size, a turned label) before
// they place it.
#include "platform/preview/page_model.h"

namespace fx::preview {

// The advance width of text in the font (its size in points, angle ignored).
double textWidthInches(const Font &font, const QString &text);
// The height of one line of the font (ascent + descent), as a text's box
// is filled when it is drawn.
double lineHeightInches(const Font &font);
// The height of the font above its baseline.
double ascentInches(const Font &font);

// Where the characters of text are inked, relative to the top left corner
// of the box a text set from that corner (DrawText code 6) fills: the
// baseline lies ascentInches below it. Turned by -90 degrees (running
// downward), the box is the line height wide and the advance high.
QRectF inkInches(const Font &font, const QString &text);

// The largest size, at most font.size and not below minSize, at which text
// is no wider than width inches; minSize when even that is wider.
double sizeToFit(const Font &font, const QString &text, double width, double minSize);

} // namespace fx::preview
