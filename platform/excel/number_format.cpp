#include "platform/excel/number_format.h"
#include "platform/excel/formula.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"
#include "platform/excel/xl_types.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace fx::excel {

namespace {

QStringList splitSections(const QString &fmt)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < fmt.size(); ++i) {
        QChar c = fmt[i];
        if (c == '"')
            quoted = !quoted;
        if (!quoted && c == '\\' && i + 1 < fmt.size()) {
            cur += c;
            cur += fmt[++i];
            continue;
        }
        if (!quoted && c == ';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// Removes [Red], [$-804] and similar tags; keeps a currency symbol of [$¥-804].
QString stripTags(const QString &sec, bool *hadCondition = nullptr)
{
    QString out;
    bool quoted = false;
    for (int i = 0; i < sec.size(); ++i) {
        QChar c = sec[i];
        if (c == '"')
            quoted = !quoted;
        if (!quoted && c == '[') {
            int j = sec.indexOf(']', i);
            if (j < 0)
                break;
            QString tag = sec.mid(i + 1, j - i - 1);
            if (tag.startsWith('$')) {
                QString sym = tag.mid(1).section('-', 0, 0);
                if (!sym.isEmpty())
                    out += '"' + sym + '"';
            } else if (hadCondition && (tag.startsWith('<') || tag.startsWith('>') || tag.startsWith('=')))
                *hadCondition = true;
            i = j;
            continue;
        }
        out += c;
    }
    return out;
}

// Literal characters of a section: returns the pattern with literals replaced by \x1 markers and the literals.
struct Piece {
    bool literal;
    QString text;
};

QList<Piece> pieces(const QString &sec)
{
    QList<Piece> out;
    auto lit = [&](const QString &t) {
        if (!out.isEmpty() && out.last().literal)
            out.last().text += t;
        else
            out.append({true, t});
    };
    auto code = [&](QChar c) {
        if (!out.isEmpty() && !out.last().literal)
            out.last().text += c;
        else
            out.append({false, QString(c)});
    };
    for (int i = 0; i < sec.size(); ++i) {
        QChar c = sec[i];
        if (c == '"') {
            int j = sec.indexOf('"', i + 1);
            if (j < 0)
                j = sec.size();
            lit(sec.mid(i + 1, j - i - 1));
            i = j;
        } else if (c == '\\' && i + 1 < sec.size()) {
            lit(QString(sec[++i]));
        } else if (c == '_' && i + 1 < sec.size()) {
            lit(QStringLiteral(" "));
            ++i;
        } else if (c == '*' && i + 1 < sec.size()) {
            ++i;
        } else if (QStringLiteral("0#?.,%Ee+-").contains(c) || c == '@') {
            // '-' and '+' are literal unless inside an exponent; handled by the number formatter.
            if ((c == '-' || c == '+') && !(i > 0 && (sec[i - 1] == 'E' || sec[i - 1] == 'e')))
                lit(QString(c));
            else if ((c == 'E' || c == 'e') && !(i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-')))
                lit(QString(c));
            else
                code(c);
        } else {
            lit(QString(c));
        }
    }
    return out;
}

QString groupThousands(const QString &digits)
{
    QString out;
    int n = digits.size();
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0)
            out += ',';
    }
    return out;
}

QString formatNumberSection(double v, const QString &section, bool autoMinus)
{
    QList<Piece> ps = pieces(section);
    QString code;
    for (const Piece &p : ps)
        if (!p.literal)
            code += p.text;
    bool percent = code.contains('%');
    if (percent)
        v *= 100;
    // Trailing commas after the last digit placeholder scale by 1000.
    int lastDigit = -1;
    for (int i = 0; i < code.size(); ++i)
        if (code[i] == '0' || code[i] == '#' || code[i] == '?')
            lastDigit = i;
    int scaleCommas = 0;
    for (int i = lastDigit + 1; i < code.size() && code[i] == ','; ++i)
        ++scaleCommas;
    for (int i = 0; i < scaleCommas; ++i)
        v /= 1000;
    bool sci = code.contains('E', Qt::CaseInsensitive);
    QString mantCode = sci ? code.left(code.indexOf(QRegularExpression(QStringLiteral("[Ee]")))) : code;
    int dot = mantCode.indexOf('.');
    QString intCode = dot >= 0 ? mantCode.left(dot) : mantCode;
    QString decCode = dot >= 0 ? mantCode.mid(dot + 1) : QString();
    bool thousands = intCode.contains(',') && lastDigit >= 0;
    int minInt = int(intCode.count('0'));
    int minDec = 0, maxDec = 0;
    for (QChar c : decCode) {
        if (c == '0' || c == '?') {
            ++minDec;
            ++maxDec;
        } else if (c == '#')
            ++maxDec;
    }
    bool neg = v < 0;
    double a = std::fabs(v);
    int exponent = 0;
    if (sci && a != 0) {
        int intDigits = std::max(1, int(intCode.count('0') + intCode.count('#')));
        exponent = int(std::floor(std::log10(a))) - (intDigits - 1);
        a /= std::pow(10.0, exponent);
        if (std::round(a * std::pow(10.0, maxDec)) / std::pow(10.0, maxDec) >= std::pow(10.0, intDigits)) {
            a /= 10;
            ++exponent;
        }
    }
    // Round half away from zero, as the display does.
    double scale = std::pow(10.0, maxDec);
    double rounded = std::floor(a * scale + 0.5 + 1e-9) / scale;
    QString fixed = QString::number(rounded, 'f', maxDec);
    QString ip = fixed.section('.', 0, 0);
    QString dp = maxDec > 0 ? fixed.section('.', 1, 1) : QString();
    while (dp.size() > minDec && dp.endsWith('0'))
        dp.chop(1);
    if (ip == "0" && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend('0');
    if (thousands)
        ip = groupThousands(ip);
    QString num = ip;
    // A format with a decimal point keeps it, also when no decimals are left ("0.").
    if (dot >= 0)
        num += '.' + dp;
    if (sci) {
        QString expCode = code.mid(code.indexOf(QRegularExpression(QStringLiteral("[Ee]"))) + 2);
        int expDigits = std::max(1, int(expCode.count('0')));
        QString es = QString::number(std::abs(exponent)).rightJustified(expDigits, '0');
        bool plus = code.contains(QLatin1String("E+")) || code.contains(QLatin1String("e+"));
        num += 'E' + QString(exponent < 0 ? "-" : (plus ? "+" : "")) + es;
    }
    bool allZero = true;
    for (QChar c : num)
        if (c.isDigit() && c != '0')
            allZero = false;
    // Assemble: literals before the first code piece, the number, literals after.
    QString out;
    bool placed = false;
    for (const Piece &p : ps) {
        if (p.literal)
            out += p.text;
        else if (!placed) {
            out += num;
            if (percent)
                out += '%';
            placed = true;
        }
    }
    if (!placed)
        out += num;
    if (neg && autoMinus && !allZero)
        out.prepend('-');
    return out;
}

bool sectionIsDate(const QString &sec)
{
    bool quoted = false;
    for (int i = 0; i < sec.size(); ++i) {
        QChar c = sec[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == '\\') {
            ++i;
            continue;
        }
        QChar l = c.toLower();
        if (l == 'y' || l == 'd' || l == 'h' || l == 's' || l == 'm')
            return true;
        if (c == '0' || c == '#')
            return false;
    }
    return false;
}

QString formatDate(double serial, const QString &sec)
{
    static const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    qint64 ms = qint64(std::llround(serial * 86400000.0));
    QDateTime dt = base.addMSecs(ms);
    QString out;
    bool ampm = sec.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive);
    bool lastWasHour = false;
    for (int i = 0; i < sec.size(); ++i) {
        QChar c = sec[i];
        QChar l = c.toLower();
        auto run = [&]() {
            int j = i;
            while (j < sec.size() && sec[j].toLower() == l)
                ++j;
            int n = j - i;
            i = j - 1;
            return n;
        };
        if (c == '"') {
            int j = sec.indexOf('"', i + 1);
            if (j < 0)
                j = sec.size();
            out += sec.mid(i + 1, j - i - 1);
            i = j;
        } else if (c == '\\' && i + 1 < sec.size()) {
            out += sec[++i];
        } else if (l == 'y') {
            int n = run();
            out += n <= 2 ? QString::number(dt.date().year() % 100).rightJustified(2, '0')
                          : QString::number(dt.date().year());
            lastWasHour = false;
        } else if (l == 'd') {
            int n = run();
            static const char *days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
            QString name = QString::fromLatin1(days[dt.date().dayOfWeek() - 1]);
            out += n == 1 ? QString::number(dt.date().day())
                 : n == 2 ? QString::number(dt.date().day()).rightJustified(2, '0')
                 : n == 3 ? name.left(3) : name;
        } else if (l == 'h') {
            int n = run();
            int h = dt.time().hour();
            if (ampm) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n == 1 ? QString::number(h) : QString::number(h).rightJustified(2, '0');
            lastWasHour = true;
        } else if (l == 'm') {
            int n = run();
            // Minutes after an hour or before seconds.
            int k = i + 1;
            while (k < sec.size() && !sec[k].isLetter())
                ++k;
            bool beforeSeconds = k < sec.size() && sec[k].toLower() == 's';
            if ((lastWasHour || beforeSeconds) && n <= 2) {
                out += n == 1 ? QString::number(dt.time().minute())
                              : QString::number(dt.time().minute()).rightJustified(2, '0');
            } else {
                static const char *months[] = {"January", "February", "March", "April", "May", "June", "July",
                                               "August", "September", "October", "November", "December"};
                QString name = QString::fromLatin1(months[dt.date().month() - 1]);
                out += n == 1 ? QString::number(dt.date().month())
                     : n == 2 ? QString::number(dt.date().month()).rightJustified(2, '0')
                     : n == 3 ? name.left(3) : name;
            }
            lastWasHour = false;
        } else if (l == 's') {
            int n = run();
            out += n == 1 ? QString::number(dt.time().second())
                          : QString::number(dt.time().second()).rightJustified(2, '0');
        } else if (sec.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            out += dt.time().hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 4;
        } else if (c == '[' ) {
            int j = sec.indexOf(']', i);
            i = j < 0 ? sec.size() : j;
        } else {
            out += c;
        }
    }
    return out;
}

// The section of a format that shows v (sections for positive, negative, zero
// numbers) without its tags; `autoMinus` false when that section is the
// negative one, whose text shows no sign of its own.
QString sectionFor(double v, const QString &numberFormat, bool *autoMinus = nullptr)
{
    const QStringList secs = splitSections(numberFormat);
    QString sec;
    bool minus = true;
    if (v > 0 || secs.size() == 1) {
        sec = secs[0];
    } else if (v < 0) {
        sec = secs.size() >= 2 ? secs[1] : secs[0];
        minus = secs.size() < 2;
    } else {
        sec = secs.size() >= 3 ? secs[2] : secs[0];
    }
    if (autoMinus)
        *autoMinus = minus;
    return stripTags(sec);
}

bool isGeneralSection(const QString &sec)
{
    return sec.isEmpty() || sec.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
        || sec.compare(QStringLiteral("G/通用格式"), Qt::CaseInsensitive) == 0;
}

QString trimmedFixed(double v, int decimals)
{
    QString s = QString::number(v, 'f', decimals);
    if (s.contains('.')) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString exponentText(double v, int decimals)
{
    const QString s = QString::number(v, 'E', decimals);
    const int e = s.indexOf('E');
    QString mant = s.left(e);
    if (mant.contains('.')) {
        while (mant.endsWith('0'))
            mant.chop(1);
        if (mant.endsWith('.'))
            mant.chop(1);
    }
    const int exp = s.mid(e + 1).toInt();
    return mant + 'E' + (exp < 0 ? '-' : '+') + QString::number(std::abs(exp)).rightJustified(2, '0');
}

// The shorter forms of a General number, longest first: fewer decimals while a
// digit of the number still shows, then the exponent form with fewer digits.
QStringList shorterGeneralForms(double v, const QString &full)
{
    QStringList forms;
    if (!full.contains('E')) {
        const int dot = full.indexOf('.');
        for (int d = dot < 0 ? -1 : int(full.size()) - dot - 2; d >= 0; --d) {
            const QString s = trimmedFixed(v, d);
            if (s != QLatin1String("0") && !forms.contains(s) && s != full)
                forms << s;
        }
    }
    for (int d = 5; d >= 0; --d) {
        const QString s = exponentText(v, d);
        if (!forms.contains(s) && s != full)
            forms << s;
    }
    return forms;
}

} // namespace

QString generalNumberText(double v)
{
    if (v == 0)
        return QStringLiteral("0");
    const double a = std::fabs(v);
    // Large numbers, and small ones whose decimals would begin with more than
    // four zeros, take the exponent form (1.5E-07, not 0.00000015).
    if (a >= 1e11 || a < 1e-5) {
        for (int p = 5; p >= 0; --p) {
            const QString r = exponentText(v, p);
            if (r.size() <= 11 || p == 0)
                return r;
        }
    }
    for (int d = 10; d >= 0; --d) {
        const QString s = trimmedFixed(v, d);
        if (s.size() <= 11)
            return s;
    }
    return formula::numberText(v);
}

namespace {

// The significant digits a form of a number shows ("0.0000001" one, "1.5E-07" two).
int significantDigits(const QString &form)
{
    int n = 0;
    bool leading = true;
    for (QChar c : form) {
        if (c == 'E')
            break;
        if (!c.isDigit())
            continue;
        if (leading && c == '0')
            continue;
        leading = false;
        ++n;
    }
    return n;
}

} // namespace

QString fittedNumberText(double v, const QString &numberFormat, const std::function<bool(const QString &)> &fits)
{
    const QString full = formatValue(v, numberFormat);
    if (fits(full))
        return full;
    bool autoMinus = true;
    if (isGeneralSection(sectionFor(v, numberFormat, &autoMinus))) {
        // Of the shorter forms that fit, the one that shows the most of the
        // number: fewer decimals first, the exponent form where rounding the
        // decimals would show fewer digits (1.5E-07 rather than 0.0000001).
        QString best;
        for (const QString &form : shorterGeneralForms(autoMinus ? v : -v, full))
            if (fits(form) && (best.isEmpty() || significantDigits(form) > significantDigits(best)))
                best = form;
        if (!best.isEmpty())
            return best;
    }
    // No form fits: as many "#" as the cell holds, at least one.
    int n = 1;
    while (n < 255 && fits(QString(n + 1, QLatin1Char('#'))))
        ++n;
    return QString(n, QLatin1Char('#'));
}

bool isDateFormat(const QString &numberFormat)
{
    QString f = stripTags(splitSections(numberFormat).value(0));
    if (f.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return false;
    return sectionIsDate(f);
}

QString formatValue(const QVariant &value, const QString &numberFormat)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (isError(value))
        return value.value<CellError>().text();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    QStringList secs = splitSections(numberFormat);
    if (value.typeId() == QMetaType::QString) {
        QString s = value.toString();
        QString sec = secs.size() >= 4 ? secs[3] : (secs[0].contains('@') ? secs[0] : QString());
        if (sec.isEmpty())
            return s;
        QString out;
        for (const Piece &p : pieces(stripTags(sec)))
            out += p.literal ? p.text : QString(p.text).replace('@', s);
        return out;
    }
    bool ok = false;
    double v = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    bool autoMinus = true;
    const QString sec = sectionFor(v, numberFormat, &autoMinus);
    if (!autoMinus)
        v = -v;
    if (isGeneralSection(sec))
        return generalNumberText(v);
    if (sec.contains(QLatin1String("General"), Qt::CaseInsensitive)) {
        QString s = sec;
        s.replace(QLatin1String("General"), QStringLiteral("\x01"), Qt::CaseInsensitive);
        QString out;
        for (const Piece &p : pieces(s))
            out += p.literal ? p.text : p.text;
        return out.replace(QChar(1), generalNumberText(v));
    }
    if (sec == "@")
        return generalNumberText(v);
    if (sectionIsDate(sec))
        return formatDate(v, sec);
    return formatNumberSection(v, sec, autoMinus);
}

} // namespace fx::excel

namespace fx::excel {

double textWidthInDigits(const QString &text)
{
    double w = 0;
    for (QChar c : text)
        w += c.unicode() >= 0x2E80 ? 2 : 1;
    return w;
}

QString columnNumberText(double v, const QString &numberFormat, double columnChars, double fontScale)
{
    // A whole character of the width is needed for each character of the
    // text; a tenth is allowed for widths carried through pixels or points.
    return fittedNumberText(v, numberFormat, [&](const QString &text) {
        return textWidthInDigits(text) * fontScale <= columnChars + 0.1;
    });
}

QString cellNumberText(const Worksheet *sheet, int firstColumn, int lastColumn, double v, const QString &numberFormat,
                       double fontSize)
{
    double chars = 0;
    bool any = false;
    for (int c = firstColumn; c <= lastColumn; ++c) {
        const auto it = sheet->columnMap().find(c);
        const double width = sheet->columnWidthAt(c);
        if ((it != sheet->columnMap().end() && it->second.hidden) || width <= 0)
            continue;
        chars += width + (any ? 5.0 / 7 : 0);
        any = true;
    }
    const double standard = sheet->workbook() ? sheet->workbook()->styles().at(0).fontSize : 0;
    return columnNumberText(v, numberFormat, chars, standard > 0 && fontSize > 0 ? fontSize / standard : 1);
}

} // namespace fx::excel
