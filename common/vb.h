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

// Variants: an invalid QVariant is VB's Empty, a valid null one (a database
// Null) is VB's Null.
// Val: the leading number of a text ("12abc" -> 12, "" -> 0, " 1 2" -> 12,
// "&H10" -> 16, "&HFFFF" -> -1, "&O17" -> 15).
double Val(const QString &text);
// CStr of a Single (7 significant digits) and of a Double (15), as VB prints
// them: "0.0001", "1E-05", "123456789012345", "1E+15", never "-0".
QString CStrSingle(float v);
QString CStrDouble(double v);
// CStr of a Variant: numbers as CStrDouble, booleans "True"/"False", Empty and Null "".
QString CStr(const QVariant &v);
// CDbl of a Variant: numbers, numeric texts, Empty 0; Null error 94; anything else error 13.
double CDbl(const QVariant &v);
// CInt / CLng: round half to even, error 6 on overflow, error 13 on a non-numeric text.
qint16 CInt(const QVariant &v);
qint32 CLng(const QVariant &v);
// CBool: "True"/"False" in any case, numbers (0 false), Empty false; Null error 94; anything else error 13.
bool CBool(const QVariant &v);
// IsNumeric of a Variant (numbers, booleans, numeric texts with spaces, signs, exponents).
bool IsNumeric(const QVariant &v);
// Round half to even to the given number of decimals (a decimal half that the
// binary product misses by a few units of the last place counts as a half);
// negative decimals raise error 5.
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
// Split: an empty text gives an empty list (VB's Split("") has no elements); an
// empty delimiter gives the whole text as one element.
QStringList Split(const QString &s, const QString &delimiter);

} // namespace vb
} // namespace fx
