/*
 * Implements VB-style conversions, number formatting, Like matching and text helpers over QVariant
 * and QString, throwing VbError with a VB error number and the text from standardDescription when
 * an input cannot be converted. CDbl, CInt, CLng, CBool and IsNumeric share parseNumber, which
 * accepts only a literal that spans the whole trimmed text, whereas Val reads a leading number and
 * stops. An invalid QVariant is treated as Empty and a valid null one as Null. CStr formats by
 * significant digits through cstrDigits, while Format builds rounded decimal digit strings through
 * roundedDigits. Round ties go to even, and Format's ties go away from zero.
 */
#include "vb.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace fx {

// The description is kept twice: as the std::string behind what(), and as the QString returned by
// description().
VbError::VbError(int number, const QString &description)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description)
{
}

// Unknown numbers get the same text as 1004.
QString VbError::standardDescription(int number)
{
    switch (number) {
    case 5: return QStringLiteral("无效的过程调用或参数");
    case 6: return QStringLiteral("溢出");
    case 7: return QStringLiteral("内存溢出");
    case 9: return QStringLiteral("下标越界");
    case 11: return QStringLiteral("除数为零");
    case 13: return QStringLiteral("类型不匹配");
    case 52: return QStringLiteral("文件名或文件号错误");
    case 53: return QStringLiteral("文件未找到");
    case 55: return QStringLiteral("文件已打开");
    case 58: return QStringLiteral("文件已存在");
    case 62: return QStringLiteral("输入超出文件尾");
    case 70: return QStringLiteral("拒绝的权限");
    case 75: return QStringLiteral("路径/文件访问错误");
    case 76: return QStringLiteral("路径未找到");
    case 91: return QStringLiteral("对象变量或 With 块变量没有设置");
    case 93: return QStringLiteral("无效的模式字符串");
    case 94: return QStringLiteral("无效使用 Null");
    case 424: return QStringLiteral("要求对象");
    case 429: return QStringLiteral("ActiveX 部件不能创建对象");
    case 438: return QStringLiteral("对象不支持该属性或方法");
    case 1004: return QStringLiteral("应用程序定义或对象定义错误");
    default: return QStringLiteral("应用程序定义或对象定义错误");
    }
}

// Every throw in this file goes through here, so each error carries its table text.
VbError VbError::standard(int number)
{
    return VbError(number, standardDescription(number));
}

namespace vb {

namespace {

// Declared ahead because parseNumber uses it before its definition in the later anonymous
// namespace.
double radixLiteral(quint64 v);

// Parses a VB numeric literal of the whole (trimmed) text; false when it is not one.
bool parseNumber(const QString &text, double &out)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    // Every character after the prefix must be a digit of the base, or toULongLong fails ("&Hxyz",
    // or "&H" alone). Values over 32 bits are refused here, so radixLiteral never throws on this
    // path.
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)
        || s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        bool ok = false;
        const quint64 v = s.mid(2).toULongLong(&ok, s[1].toUpper() == QLatin1Char('H') ? 16 : 8);
        if (!ok || v > 0xFFFFFFFFull)
            return false;
        out = radixLiteral(v);
        return true;
    }
    // A thousands separator stands before a group of exactly three digits
    // ("1,200", "12,345.5"); "1,5" or "1,2000" are not numbers.
    static const QRegularExpression re(
        QStringLiteral("^[+-]?\\s*(\\d+(?:,\\d{3})*(?:\\.\\d*)?|\\.\\d+)([eEdD][+-]?\\d+)?$"));
    if (!re.match(s).hasMatch())
        return false;
    s.remove(QLatin1Char(','));
    // Removing blanks joins a sign typed apart from its digits ("- 5" becomes "-5"), which the
    // pattern allows.
    s.remove(QLatin1Char(' '));
    s.replace(QLatin1Char('d'), QLatin1Char('e'));
    s.replace(QLatin1Char('D'), QLatin1Char('e'));
    bool ok = false;
    out = s.toDouble(&ok);
    return ok;
}

// Significant-digit formatting as VB's CStr (the "%.<digits>G" form): at most
// `digits` significant digits, no trailing zeros, the scientific form
// "1.5E+20" / "1E-05" when the exponent is below -4 or not below `digits`.
QString cstrDigits(double v, int digits)
{
    // Both zeros, negative zero included, and NaN print as "0".
    if (v == 0 || std::isnan(v))
        return QStringLiteral("0");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("1.#INF") : QStringLiteral("-1.#INF");
    // The 'e' form with digits-1 decimals rounds to `digits` significant digits; 1/3 at 15 digits
    // gives "3.33333333333333e-01".
    QString g = QString::number(v, 'e', digits - 1); // d.ddddde±XX
    int epos = g.indexOf(QLatin1Char('e'));
    QString mant = g.left(epos);
    int exp = g.mid(epos + 1).toInt();
    bool neg = mant.startsWith(QLatin1Char('-'));
    if (neg)
        mant.remove(0, 1);
    // mant becomes the bare digit run with trailing zeros cut, keeping at least one digit: 6000
    // gives "6" with exp 3.
    mant.remove(QLatin1Char('.'));
    while (mant.size() > 1 && mant.endsWith(QLatin1Char('0')))
        mant.chop(1);
    QString out;
    // 0.00001 has exp -5, which is below -4, so it prints as "1E-05"; the exponent is padded to at
    // least two digits.
    if (exp >= digits || exp < -4) {
        out = mant.left(1);
        if (mant.size() > 1)
            out += QLatin1Char('.') + mant.mid(1);
        out += QLatin1Char('E') + QString(exp < 0 ? QLatin1Char('-') : QLatin1Char('+'))
            + QStringLiteral("%1").arg(std::abs(exp), 2, 10, QLatin1Char('0'));
    } else if (exp >= 0) {
        // With fewer digits than integer places the number is padded with zeros (6000 becomes "6"
        // + "000"); otherwise the point goes after exp + 1 digits (mant "12345" with exp 3 gives
        // "1234.5").
        if (mant.size() <= exp + 1)
            out = mant + QString(exp + 1 - mant.size(), QLatin1Char('0'));
        else
            out = mant.left(exp + 1) + QLatin1Char('.') + mant.mid(exp + 1);
    } else {
        // 0.000123 has exp -4, giving "0." + "000" + "123".
        out = QLatin1String("0.") + QString(-exp - 1, QLatin1Char('0')) + mant;
    }
    if (neg)
        out.prepend(QLatin1Char('-'));
    return out;
}

// |x| rounded half away from zero to `decimals` places, the way Format does
// it: on the number's 15 significant decimal digits, so that 2.675 (stored as
// 2.67499999...) rounds to 2.68. Returns plain digits with a point when
// decimals > 0, e.g. "12.50".
QString roundedDigits(double x, int decimals)
{
    x = std::fabs(x);
    QString digits; // the integer x * 10^decimals, as a digit string
    if (x == 0) {
        digits = QStringLiteral("0");
    } else {
        // Fourteen decimals in 'e' form give 15 significant digits, so 2.675 shows as
        // "2.67500000000000e+00" and its half becomes visible.
        const QString e = QString::number(x, 'e', 14);
        const int epos = e.indexOf(QLatin1Char('e'));
        QString mant = e.left(epos);
        mant.remove(QLatin1Char('.'));
        const int exp = e.mid(epos + 1).toInt();
        // For 2.675 at 2 places, exp is 0 and keep is 3; mant[3] is '5', so "267" rounds up to
        // "268".
        const int keep = exp + 1 + decimals; // digits of mant that stay
        // No digit is dropped, so the number is only padded: 1e20 at 0 places keeps 15 digits and
        // adds 6 zeros.
        if (keep >= mant.size()) {
            digits = mant + QString(keep - mant.size(), QLatin1Char('0'));
        } else if (keep < 0) {
            digits = QStringLiteral("0");
        } else {
            digits = mant.left(keep);
            // Rounds half up on the first dropped digit, carrying through nines. For 0.05 at one
            // place keep is 0, digits is empty and mant[0] is '5', so the prepended '1' yields
            // "1", that is 0.1.
            if (mant[keep] >= QLatin1Char('5')) {
                int i = digits.size() - 1;
                while (i >= 0 && digits[i] == QLatin1Char('9')) {
                    digits[i] = QLatin1Char('0');
                    --i;
                }
                if (i < 0)
                    digits.prepend(QLatin1Char('1'));
                else
                    digits[i] = QChar(digits[i].unicode() + 1);
            }
            // keep 0 without a carry leaves nothing, which is zero.
            if (digits.isEmpty())
                digits = QStringLiteral("0");
        }
    }
    // At least one integer digit stays: "5" at two places becomes "005" and then "0.05".
    while (digits.size() < decimals + 1)
        digits.prepend(QLatin1Char('0'));
    if (decimals > 0)
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    return digits;
}

// Literal text of a Format pattern: "\x" and "quoted" parts lose their marks.
QString patternLiteral(const QString &text)
{
    // A backslash takes the next character as it is, and a quote runs to the next quote, or to the
    // end when unclosed.
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            out += text[++i];
        } else if (text[i] == QLatin1Char('"')) {
            int close = text.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                close = text.size();
            out += text.mid(i + 1, close - i - 1);
            i = close;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

namespace {
// VB's Empty is an invalid QVariant; Null is a valid but null one (a database
// Null, for instance).
bool isEmptyVariant(const QVariant &v) { return !v.isValid(); }
// An invalid variant also reports isNull, so the validity test keeps it in Empty only.
bool isNullVariant(const QVariant &v) { return v.isValid() && v.isNull(); }

bool isNumberType(int id)
{
    switch (id) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The value of a &H / &O literal: up to 16 bits it is an Integer, up to 32 a
// Long, so &HFFFF is -1 as in VB.
double radixLiteral(quint64 v)
{
    // Reinterpreted as signed: 0xFFFF is -1 as 16 bits, 0x10000 is 65536 as 32 bits and 0xFFFFFFFF
    // is -1. Only Val can pass a wider value, which overflows.
    if (v <= 0xFFFF)
        return double(qint16(quint16(v)));
    if (v <= 0xFFFFFFFFull)
        return double(qint32(quint32(v)));
    throw VbError::standard(6);
}
} // namespace

double Val(const QString &text)
{
    // Val ignores spaces, tabs and line feeds anywhere and stops at the first
    // character that cannot continue the number.
    QString s;
    // CR and other whitespace are not removed, so they end the number.
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s += c;
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)
        || s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        const bool hex = s[1].toUpper() == QLatin1Char('H');
        const QString allowed = hex ? QStringLiteral("0123456789abcdefABCDEF") : QStringLiteral("01234567");
        int i = 2;
        while (i < s.size() && allowed.contains(s[i]))
            ++i;
        // A prefix with no valid digit after it ("&Hxyz") gives 0.
        if (i == 2)
            return 0;
        bool ok = false;
        const quint64 v = s.mid(2, i - 2).toULongLong(&ok, hex ? 16 : 8);
        // All the digits are valid here, so a failure can only mean a value beyond 64 bits.
        if (!ok)
            throw VbError::standard(6);
        return radixLiteral(v);
    }
    // The pattern is anchored only at the start: "1.2.3" gives 1.2, and "1e" gives 1 because an
    // exponent needs digits.
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?"));
    auto m = re.match(s);
    if (!m.hasMatch())
        return 0;
    QString num = m.captured(0);
    num.replace(QLatin1Char('d'), QLatin1Char('e'));
    num.replace(QLatin1Char('D'), QLatin1Char('e'));
    const double d = num.toDouble();
    // A result beyond the double range ("1e400") is reported as overflow instead of being
    // returned.
    if (std::isinf(d))
        throw VbError::standard(6);
    return d;
}

// Single uses 7 significant digits and double uses 15.
QString CStrSingle(float v) { return cstrDigits(double(v), 7); }
QString CStrDouble(double v) { return cstrDigits(v, 15); }

QString CStr(const QVariant &v)
{
    // Empty and Null give "" (Null as Null & "" does).
    if (!v.isValid() || v.isNull())
        return QString();
    // Integer types print through toLongLong; any other type, ULongLong among them, uses
    // QVariant::toString.
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Float: return CStrSingle(v.toFloat());
    case QMetaType::Double: return CStrDouble(v.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
        return QString::number(v.toLongLong());
    default: return v.toString();
    }
}

// The checks run in order: Empty gives 0, Null throws 94, Bool gives -1 or 0, then strings, then
// the number types; anything else throws 13.
double CDbl(const QVariant &v)
{
    if (isEmptyVariant(v))
        return 0;
    if (isNullVariant(v))
        throw VbError::standard(94);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1 : 0;
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString t = v.toString().trimmed();
        double d = 0;
        if (parseNumber(t, d))
            return d;
        // Strings that are not literals may still be the words True (-1) or False (0).
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return -1;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return 0;
        throw VbError::standard(13);
    }
    if (!isNumberType(v.typeId()))
        throw VbError::standard(13);
    return v.toDouble();
}

qint16 CInt(const QVariant &v)
{
    // Rounding comes before the range check, so 32767.4 passes and 32767.5 becomes 32768 and
    // overflows. The negated test also sends NaN to error 6.
    double d = Round(CDbl(v));
    if (!(d >= -32768 && d <= 32767))
        throw VbError::standard(6);
    return qint16(d);
}

qint32 CLng(const QVariant &v)
{
    // Same order as CInt at 32 bits: 2147483647.5 rounds to 2147483648 and overflows.
    double d = Round(CDbl(v));
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        throw VbError::standard(6);
    return qint32(d);
}

bool CBool(const QVariant &v)
{
    if (isEmptyVariant(v))
        return false;
    if (isNullVariant(v))
        throw VbError::standard(94);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        QString t = v.toString().trimmed();
        // The words are checked before numbers; after them any literal counts as true when nonzero
        // ("0.5" is true), and other text throws 13.
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (parseNumber(t, d))
            return d != 0;
        throw VbError::standard(13);
    }
    if (!isNumberType(v.typeId()))
        throw VbError::standard(13);
    return v.toDouble() != 0;
}

bool IsNumeric(const QVariant &v)
{
    if (isEmptyVariant(v))
        return true; // IsNumeric(Empty) is True
    if (isNullVariant(v))
        return false; // IsNumeric(Null) is False
    if (isNumberType(v.typeId()))
        return true;
    // A string counts only if parseNumber takes the whole trimmed text; the words True/False are
    // not numeric here.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        double d = 0;
        return parseNumber(v.toString(), d);
    }
    return false;
}

double Round(double v, int decimals)
{
    if (decimals < 0)
        throw VbError::standard(5);
    // Under the default rounding mode nearbyint sends ties to even (2.5 gives 2).
    if (decimals == 0)
        return std::nearbyint(v); // the default rounding mode: half to even
    const double scale = std::pow(10.0, decimals);
    const double x = v * scale;
    // When scaling overflows, the value comes back unrounded.
    if (!std::isfinite(x))
        return v;
    // A decimal half whose product came out a few units of the last place off
    // (2.675 * 100 = 267.49999999999997) still counts as a half.
    const double t = std::trunc(x);
    const double frac = std::fabs(x - t);
    double r;
    // The tolerance grows with |x|. For 267.49999999999997 the distance from .5 is about 3e-14,
    // well within 4 * 2.2e-16 * 267.5 (about 2.4e-13). Since t = 267 is odd, the result is 268.
    if (std::fabs(frac - 0.5) <= 4 * std::numeric_limits<double>::epsilon() * std::fabs(x))
        r = std::fmod(std::fabs(t), 2.0) == 0 ? t : t + (x > 0 ? 1 : -1);
    else
        r = std::nearbyint(x);
    return r / scale;
}

double Int(double v) { return std::floor(v); }
double Fix(double v) { return std::trunc(v); }

QString Format(double v, const QString &pattern)
{
    // Sections separated by ';' : positive;negative;zero.
    QStringList sections = pattern.split(QLatin1Char(';'));
    QString pat = sections.value(0);
    bool negSection = false;
    // The negative section is used only when present and non-empty; it then replaces the minus
    // sign.
    if (v < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        pat = sections[1];
        negSection = true;
    } else if (v == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        pat = sections[2];
    }
    if (pat.isEmpty())
        return CStrDouble(v);
    // Locate the numeric part: from the first digit placeholder to the last,
    // outside quoted and escaped literal text.
    int first = -1, last = -1;
    bool quoted = false;
    // Quoted and escaped characters are skipped, so in "\"L=\"0" the numeric span is only the
    // final 0.
    for (int i = 0; i < pat.size(); ++i) {
        QChar c = pat[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return patternLiteral(pat);
    // A '%' anywhere in the chosen section multiplies the value by 100: 0.8765 becomes 87.65 and
    // then "87.7" with "0.0%".
    const bool percent = pat.contains(QLatin1Char('%'));
    const double x = std::fabs(v) * (percent ? 100.0 : 1.0);
    QString prefix = patternLiteral(pat.left(first)), suffix = patternLiteral(pat.mid(last + 1));
    QString num = pat.mid(first, last - first + 1);
    int dot = num.indexOf(QLatin1Char('.'));
    QString intPat = dot >= 0 ? num.left(dot) : num;
    QString fracPat = dot >= 0 ? num.mid(dot + 1) : QString();
    // A comma in the integer part turns on grouping; commas are then dropped from both parts.
    bool thousands = intPat.contains(QLatin1Char(','));
    intPat.remove(QLatin1Char(','));
    fracPat.remove(QLatin1Char(','));
    // fracMax is the number of places rounded to, and fracMin reaches the last '0' after the
    // point: "#0.####" has 4 and 0, "0.00%" has 2 and 2.
    int fracMax = fracPat.size();
    int fracMin = 0;
    for (int i = 0; i < fracPat.size(); ++i)
        if (fracPat[i] == QLatin1Char('0'))
            fracMin = i + 1;
    // intMin counts from the first '0' to the point: "#,##0" without commas is "###0", giving 1.
    int intMin = 0;
    for (int i = 0; i < intPat.size(); ++i)
        if (intPat[i] == QLatin1Char('0')) {
            intMin = intPat.size() - i;
            break;
        }
    // Round half away from zero, as Format does.
    const QString digits = roundedDigits(x, fracMax);
    QString ip = digits, fp;
    int d = digits.indexOf(QLatin1Char('.'));
    if (d >= 0) {
        ip = digits.left(d);
        fp = digits.mid(d + 1);
    }
    // Tested on the rounded digits, so -0.01 with "0.0" becomes "0.0" without a minus sign.
    const bool isZero = !digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    // Optional zeros are cut down to fracMin: 12.5 with "#0.####" gives "5000", which is cut to
    // "5".
    while (fp.size() > fracMin && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // A lone 0 is dropped when no '0' placeholder comes before the point: 0.5 with "#.##" gives
    // ".5".
    if (ip == QLatin1String("0") && intMin == 0)
        ip.clear();
    while (ip.size() < intMin)
        ip.prepend(QLatin1Char('0'));
    if (thousands && ip.size() > 3) {
        // Commas go every three digits from the right: "1234567" becomes "1,234,567".
        for (int i = ip.size() - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    }
    QString body = ip;
    if (dot >= 0)
        body += QLatin1Char('.') + fp; // VB keeps the point when "#.##" has no decimals left
    QString out = prefix + body + suffix;
    if (v < 0 && !negSection && !isZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

namespace {
// Works by recursion. A '*' tries every remaining split of the text, including the empty one,
// against the rest of the pattern.
bool likeAt(const QString &t, int ti, const QString &p, int pi)
{
    while (pi < p.size()) {
        QChar pc = p[pi];
        if (pc == QLatin1Char('*')) {
            for (int k = ti; k <= t.size(); ++k)
                if (likeAt(t, k, p, pi + 1))
                    return true;
            return false;
        }
        // Every other pattern character needs one text character, so "" does not match "?".
        if (ti >= t.size())
            return false;
        QChar tc = t[ti];
        if (pc == QLatin1Char('?')) {
            ++ti;
            ++pi;
            continue;
        }
        if (pc == QLatin1Char('#')) {
            // ASCII digits only; the full-width "１" is not a digit here.
            if (tc < QLatin1Char('0') || tc > QLatin1Char('9'))
                return false;
            ++ti;
            ++pi;
            continue;
        }
        if (pc == QLatin1Char('[')) {
            // The set runs to the first ']', and a leading '!' negates it. "x-y" is a range only
            // when a character follows the hyphen, so "[-]" holds a hyphen. Ranges compare UTF-16
            // code units.
            int close = p.indexOf(QLatin1Char(']'), pi + 1);
            if (close < 0)
                throw VbError::standard(93);
            QString set = p.mid(pi + 1, close - pi - 1);
            bool negate = set.startsWith(QLatin1Char('!'));
            if (negate)
                set.remove(0, 1);
            bool hit = false;
            for (int k = 0; k < set.size(); ++k) {
                if (k + 2 < set.size() && set[k + 1] == QLatin1Char('-')) {
                    if (tc >= set[k] && tc <= set[k + 2])
                        hit = true;
                    k += 2;
                } else if (tc == set[k]) {
                    hit = true;
                }
            }
            // A character passes when it is in a plain set, or absent from a negated one.
            if (hit == negate)
                return false;
            ++ti;
            pi = close + 1;
            continue;
        }
        // The literal comparison is case-sensitive: "ABC" does not match "abc".
        if (tc != pc)
            return false;
        ++ti;
        ++pi;
    }
    // The pattern matches only when the text is used up as well.
    return ti == t.size();
}
} // namespace

bool Like(const QString &text, const QString &pattern) { return likeAt(text, 0, pattern, 0); }

QString LTrim(const QString &s)
{
    int i = 0;
    // Only U+0020 is removed; tabs stay.
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    return s.mid(i);
}

QString RTrim(const QString &s)
{
    int n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    return s.left(n);
}

QString Trim(const QString &s) { return LTrim(RTrim(s)); }

QStringList Split(const QString &s, const QString &delimiter)
{
    // Empty text gives an empty list; otherwise QString::split keeps the empty pieces between,
    // before and after delimiters.
    if (s.isEmpty())
        return {};
    if (delimiter.isEmpty())
        return {s}; // a zero-length delimiter gives the whole text as one element
    return s.split(delimiter);
}

} // namespace vb
} // namespace fx
