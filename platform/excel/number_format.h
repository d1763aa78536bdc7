#pragma once
// Displayed text of a cell value under a number format (Range.Text):
// "General", "0", "0.00", "#,##0.00", "0%", "0.00E+00", "@", sections with
// ";", literal texts, colours, and date/time patterns (yyyy-m-d, h:mm ...).
#include <QString>
#include <QVariant>

#include <functional>

namespace fx::excel {

class Worksheet;
struct CellStyle;

QString formatValue(const QVariant &value, const QString &numberFormat);
// The General format of a number in a standard-width cell (at most 11
// characters; the exponent form from 1E+11 and below 1E-05).
QString generalNumberText(double v);
// The advance of a character in the font of a cell, in digits of the
// sheet's standard font (the unit of column widths).
using CharWidth = std::function<double(QChar)>;
// The text a number shows in a cell whose room for its text is `room`
// digits of the standard font, on screen and on paper, measured as a
// spreadsheet program measures it: each character at its width in the
// cell's font, the blank of "_x" as wide as x and that of a "?" place as a
// digit, and a "*" fill shrinking to nothing. A General number that does
// not fit keeps as many characters as digits fit (a point, a minus or an E
// giving back what it is narrower than a digit): it gives up decimals
// (160.90256 shows 160.9 in a narrow column), or takes the exponent form
// where that shows more of it (1.5E-07 rather than 0.0000001); a number
// that fits in no form, and one in another format that does not fit, fills
// the cell with "#".
QString fittedNumberText(double v, const QString &numberFormat, double room, const CharWidth &width);
// The same for a cell `columnChars` wide (a column's width, as the sheet
// counts it) without a font at hand: every character a digit wide, a
// Chinese one about two, times fontScale (the cell's font size over the
// standard font's).
QString columnNumberText(double v, const QString &numberFormat, double columnChars, double fontScale = 1);
// The one rule of the sheet view and the printed page: the text of a
// number in a cell of a sheet over the columns first..last (more than one
// when merged), in the cell's style (format and font). The room is the
// column widths as the sheet holds them (a file's widths without their
// padding), the padding of each column (5 of the 7 pixels of a digit) and
// a point each side kept free; the characters are measured in
// the font the face is drawn with, in digits of the standard font (the
// workbook's first style); hidden columns count nothing. Both take this,
// whatever the pixels or points the columns come to.
QString cellNumberText(const Worksheet *sheet, int firstColumn, int lastColumn, double v, const CellStyle &style);
// True for the General format (also written empty or "G/通用格式").
bool isGeneralSection(const QString &sec);
// True when the format shows dates or times.
bool isDateFormat(const QString &numberFormat);

} // namespace fx::excel
