#pragma once
// Displayed text of a cell value under a number format (Range.Text):
// "General", "0", "0.00", "#,##0.00", "0%", "0.00E+00", "@", sections with
// ";", literal texts, colours, and date/time patterns (yyyy-m-d, h:mm ...).
#include <QString>
#include <QVariant>

namespace fx::excel {

QString formatValue(const QVariant &value, const QString &numberFormat);
// The General format of a number in a standard-width cell (at most 11 characters).
QString generalNumberText(double v);
// True when the format shows dates or times.
bool isDateFormat(const QString &numberFormat);

} // namespace fx::excel
