#pragma once
// Displayed text of a cell value under a number format (Range.Text):
// "General", "0", "0.00", "#,##0.00", "0%", "0.00E+00", "@", sections with
// ";", literal texts, colours, and date/time patterns (yyyy-m-d, h:mm ...).
#include <QString>
#include <QVariant>

#include <functional>

namespace fx::excel {

class Worksheet;

QString formatValue(const QVariant &value, const QString &numberFormat);
// The General format of a number in a standard-width cell (at most 11
// characters; the exponent form from 1E+11 and below 1E-05).
QString generalNumberText(double v);
// The text a number shows in a cell of limited width, on screen and on paper;
// `fits` tells whether a text fits the cell. A number in the General format
// gives up decimals as the width asks (160.90256 shows 160.9 in a narrow
// column), or takes the exponent form (1.6E+02) where that shows more of it
// (1.5E-07 rather than 0.0000001); a number that fits in no form, and one in
// another format that does not fit, fills the cell with "#".
QString fittedNumberText(double v, const QString &numberFormat, const std::function<bool(const QString &)> &fits);
// The text a number shows in a cell `columnChars` wide, counted as column
// widths are (characters of the default font's digits): the one rule the
// screen and the printed page both follow, so a column shows the same digits
// on both. Each character of the text takes one digit's width (two for a
// Chinese character), times fontScale, the cell's font size over the
// default's.
QString columnNumberText(double v, const QString &numberFormat, double columnChars, double fontScale = 1);
// The same for a cell of a sheet over the columns first..last (more than one
// when merged) in a font of fontSize points: their width in characters is
// the column widths as the sheet holds them (a file's widths without their
// padding) and the padding between two columns (5 of the 7 pixels of a
// digit); hidden columns count nothing. The screen and the printed page both
// take this, whatever the pixels or points the columns come to.
QString cellNumberText(const Worksheet *sheet, int firstColumn, int lastColumn, double v, const QString &numberFormat,
                       double fontSize);
// The width of a text in the default font's digits, as columnNumberText counts it.
double textWidthInDigits(const QString &text);
// True when the format shows dates or times.
bool isDateFormat(const QString &numberFormat);

} // namespace fx::excel
