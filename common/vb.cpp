#include "vb.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace fx {

VbError::VbError(int number, const QString &description)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description)
{
}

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
    case 424: return QStringLiteral("要求对象");
    case 429: return QStringLiteral("ActiveX 部件不能创建对象");
    case 438: return QStringLiteral("对象不支持该属性或方法");
    case 1004: return QStringLiteral("应用程序定义或对象定义错误");
    default: return QStringLiteral("应用程序定义或对象定义错误");
    }
}

VbError VbError::standard(int number)
{
    return VbError(number, standardDescription(number));
}

namespace vb {

namespace {

// Parses a VB numeric literal of the whole (trimmed) text; false when it is not one.
bool parseNumber(const QString &text, double &out)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        bool ok = false;
        qlonglong v = s.mid(2).toLongLong(&ok, 16);
        if (!ok)
            return false;
        out = double(v);
        return true;
    }
    static const QRegularExpression re(
        QStringLiteral("^[+-]?\\s*(\\d[\\d,]*\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?$"));
    if (!re.match(s).hasMatch())
        return false;
    s.remove(QLatin1Char(','));
    s.remove(QLatin1Char(' '));
    s.replace(QLatin1Char('d'), QLatin1Char('e'));
    s.replace(QLatin1Char('D'), QLatin1Char('e'));
    bool ok = false;
    out = s.toDouble(&ok);
    return ok;
}

QString stripExponentZeros(const QString &s)
{
    return s;
}

// Significant-digit formatting as VB's CStr: up to `digits` digits, no
// trailing zeros, scientific form "1.5E+20" beyond the range VB prints plainly.
QString cstrDigits(double v, int digits)
{
    if (v == 0 || std::isnan(v))
        return QStringLiteral("0");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("1.#INF") : QStringLiteral("-1.#INF");
    QString g = QString::number(v, 'e', digits - 1); // d.ddddde±XX
    int epos = g.indexOf(QLatin1Char('e'));
    QString mant = g.left(epos);
    int exp = g.mid(epos + 1).toInt();
    bool neg = mant.startsWith(QLatin1Char('-'));
    if (neg)
        mant.remove(0, 1);
    mant.remove(QLatin1Char('.'));
    while (mant.size() > 1 && mant.endsWith(QLatin1Char('0')))
        mant.chop(1);
    QString out;
    if (exp >= digits || exp < -digits) {
        out = mant.left(1);
        if (mant.size() > 1)
            out += QLatin1Char('.') + mant.mid(1);
        out += QLatin1Char('E') + QString(exp < 0 ? QLatin1Char('-') : QLatin1Char('+'))
            + QStringLiteral("%1").arg(std::abs(exp), 2, 10, QLatin1Char('0'));
    } else if (exp >= 0) {
        if (mant.size() <= exp + 1)
            out = mant + QString(exp + 1 - mant.size(), QLatin1Char('0'));
        else
            out = mant.left(exp + 1) + QLatin1Char('.') + mant.mid(exp + 1);
    } else {
        out = QLatin1String("0.") + QString(-exp - 1, QLatin1Char('0')) + mant;
    }
    if (neg && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return stripExponentZeros(out);
}

} // namespace

double Val(const QString &text)
{
    // Val ignores spaces, tabs and line feeds anywhere and stops at the first
    // character that cannot continue the number.
    QString s;
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            s += c;
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        int i = 2;
        while (i < s.size() && QStringLiteral("0123456789abcdefABCDEF").contains(s[i]))
            ++i;
        return double(s.mid(2, i - 2).toLongLong(nullptr, 16));
    }
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?"));
    auto m = re.match(s);
    if (!m.hasMatch())
        return 0;
    QString num = m.captured(0);
    num.replace(QLatin1Char('d'), QLatin1Char('e'));
    num.replace(QLatin1Char('D'), QLatin1Char('e'));
    return num.toDouble();
}

QString CStrSingle(float v) { return cstrDigits(double(v), 7); }
QString CStrDouble(double v) { return cstrDigits(v, 15); }

QString CStr(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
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

double CDbl(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? -1 : 0;
    case QMetaType::QString: {
        double d = 0;
        if (v.toString().trimmed().isEmpty() || !parseNumber(v.toString(), d)) {
            QString t = v.toString().trimmed();
            if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return -1;
            if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return 0;
            throw VbError::standard(13);
        }
        return d;
    }
    default: {
        bool ok = false;
        double d = v.toDouble(&ok);
        if (!ok)
            throw VbError::standard(13);
        return d;
    }
    }
}

qint16 CInt(const QVariant &v)
{
    double d = Round(CDbl(v));
    if (d < -32768 || d > 32767)
        throw VbError::standard(6);
    return qint16(d);
}

qint32 CLng(const QVariant &v)
{
    double d = Round(CDbl(v));
    if (d < -2147483648.0 || d > 2147483647.0)
        throw VbError::standard(6);
    return qint32(d);
}

bool CBool(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (parseNumber(t, d))
            return d != 0;
        throw VbError::standard(13);
    }
    if (!v.isValid() || v.isNull())
        return false;
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok)
        throw VbError::standard(13);
    return d != 0;
}

bool IsNumeric(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true; // VB: IsNumeric(Empty) is True
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
        return true;
    case QMetaType::QString: {
        double d = 0;
        return parseNumber(v.toString(), d);
    }
    default: return false;
    }
}

double Round(double v, int decimals)
{
    double scale = std::pow(10.0, decimals);
    double x = v * scale;
    // Correct representation noise (2.675 * 100 = 267.49999...) before banker's rounding.
    double r = std::nearbyint(x); // FE_TONEAREST: half to even
    double diff = std::fabs(x - std::trunc(x));
    if (std::fabs(diff - 0.5) < 1e-9 * std::max(1.0, std::fabs(x))) {
        double t = std::trunc(x);
        double up = t + (x > 0 ? 1 : -1);
        r = (std::fmod(std::fabs(t), 2.0) == 0) ? t : up;
    }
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
    if (v < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        pat = sections[1];
        negSection = true;
    } else if (v == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        pat = sections[2];
    }
    if (pat.isEmpty())
        return CStrDouble(v);
    bool percent = pat.contains(QLatin1Char('%'));
    double x = std::fabs(v) * (percent ? 100.0 : 1.0);
    // Locate the numeric part: from the first digit placeholder to the last.
    int first = -1, last = -1;
    for (int i = 0; i < pat.size(); ++i) {
        QChar c = pat[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return pat;
    QString prefix = pat.left(first), suffix = pat.mid(last + 1), num = pat.mid(first, last - first + 1);
    int dot = num.indexOf(QLatin1Char('.'));
    QString intPat = dot >= 0 ? num.left(dot) : num;
    QString fracPat = dot >= 0 ? num.mid(dot + 1) : QString();
    bool thousands = intPat.contains(QLatin1Char(','));
    intPat.remove(QLatin1Char(','));
    fracPat.remove(QLatin1Char(','));
    int fracMax = fracPat.size();
    int fracMin = 0;
    for (int i = 0; i < fracPat.size(); ++i)
        if (fracPat[i] == QLatin1Char('0'))
            fracMin = i + 1;
    int intMin = 0;
    for (int i = 0; i < intPat.size(); ++i)
        if (intPat[i] == QLatin1Char('0')) {
            intMin = intPat.size() - i;
            break;
        }
    // Round half away from zero, as Format does.
    double scale = std::pow(10.0, fracMax);
    double rounded = std::floor(x * scale + 0.5 + 1e-9) / scale;
    QString digits = QString::number(rounded, 'f', fracMax);
    QString ip = digits, fp;
    int d = digits.indexOf(QLatin1Char('.'));
    if (d >= 0) {
        ip = digits.left(d);
        fp = digits.mid(d + 1);
    }
    while (fp.size() > fracMin && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    if (ip == QLatin1String("0") && intMin == 0)
        ip.clear();
    while (ip.size() < intMin)
        ip.prepend(QLatin1Char('0'));
    if (thousands && ip.size() > 3) {
        for (int i = ip.size() - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    }
    QString body = ip;
    if (dot >= 0 && (!fp.isEmpty() || fracMin > 0))
        body += QLatin1Char('.') + fp;
    else if (dot >= 0 && fp.isEmpty())
        body += QLatin1Char('.'); // VB keeps the point when "#.##" has no decimals left
    bool isZero = (rounded == 0);
    QString out = prefix + body + suffix;
    if (v < 0 && !negSection && !isZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

namespace {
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
        if (ti >= t.size())
            return false;
        QChar tc = t[ti];
        if (pc == QLatin1Char('?')) {
            ++ti;
            ++pi;
            continue;
        }
        if (pc == QLatin1Char('#')) {
            if (!tc.isDigit())
                return false;
            ++ti;
            ++pi;
            continue;
        }
        if (pc == QLatin1Char('[')) {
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
            if (hit == negate)
                return false;
            ++ti;
            pi = close + 1;
            continue;
        }
        if (tc != pc)
            return false;
        ++ti;
        ++pi;
    }
    return ti == t.size();
}
} // namespace

bool Like(const QString &text, const QString &pattern) { return likeAt(text, 0, pattern, 0); }

QString LTrim(const QString &s)
{
    int i = 0;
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
    if (s.isEmpty())
        return {};
    return s.split(delimiter);
}

} // namespace vb
} // namespace fx
