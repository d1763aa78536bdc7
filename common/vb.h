#pragma once
// The VB run-time semantics the suite's stored data and reports depend on:
// conversions, rounding, number formatting, Like, Trim and Split. Run-time
// errors are VbError, carrying VB's error number and the description VB
// shows (so "当前错误:" & description reads as the user would see it).
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

namespace fx {

class VbError : public std::runtime_error {
public:
    VbError(int number, const QString &description);
    int number() const { return m_number; }
    QString description() const { return m_description; }
    // Error with VB's standard description for the number (13, 6, 11, 9, 53, 76, 5, 429 ...).
    static VbError standard(int number);
    static QString standardDescription(int number);

private:
    int m_number;
    QString m_description;
};

namespace vb {

// Val: the leading number of a text ("12abc" -> 12, "" -> 0, " 1 2" -> 12, "&H10" -> 16).
double Val(const QString &text);
// CStr of a Single (7 significant digits) and of a Double (15), as VB prints them.
QString CStrSingle(float v);
QString CStrDouble(double v);
// CStr of a Variant: numbers as CStrDouble, booleans "True"/"False", empty "".
QString CStr(const QVariant &v);
// CDbl of a Variant: numbers, numeric texts; anything else error 13.
double CDbl(const QVariant &v);
// CInt / CLng: round half to even, error 6 on overflow, error 13 on a non-numeric text.
qint16 CInt(const QVariant &v);
qint32 CLng(const QVariant &v);
// CBool: "True"/"False" in any case, numbers (0 false); anything else error 13.
bool CBool(const QVariant &v);
// IsNumeric of a Variant (numbers, booleans, numeric texts with spaces, signs, exponents).
bool IsNumeric(const QVariant &v);
// Round half to even to the given number of decimals.
double Round(double v, int decimals = 0);
double Int(double v); // floor
double Fix(double v); // truncate toward zero
// Format(number, pattern) for the patterns the suite uses: "0", "0.0", "0.00",
// "0.000", "0.0%", "#0.####", "#,##0.00", "0.00%" ... (digit placeholders 0 and #,
// thousands separator, percent, literal text).
QString Format(double v, const QString &pattern);
// Like with VB's patterns: * ? # [list] [!list] [A-Z], compared by character code.
bool Like(const QString &text, const QString &pattern);
// Trim removes spaces only (not tabs), as VB does.
QString Trim(const QString &s);
QString LTrim(const QString &s);
QString RTrim(const QString &s);
// Split: an empty text gives an empty list (VB's Split("") has no elements).
QStringList Split(const QString &s, const QString &delimiter);

} // namespace vb
} // namespace fx
