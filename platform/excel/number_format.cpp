#include "platform/excel/number_format.h"
#include "platform/excel/formula.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"
#include "platform/excel/xl_types.h"

#include "platform/preview/fonts.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <map>
#include <memory>

namespace fx::excel {

namespace {

// Marks in a formatted text for what is measured otherwise than it shows:
// the blank of "_x" (followed by x, as wide as x), the fill of "*x"
// (followed by x; it shrinks to nothing where room is short) and the blank
// of a "?" digit place (as wide as a digit). The shown text has a blank for
// the first and the last and nothing for the fill.
constexpr char16_t kPadMark = 0xE000;
constexpr char16_t kFillMark = 0xE001;
constexpr char16_t kDigitBlank = 0xE002;

QString shownText(const QString &marked)
{
    QString out;
    out.reserve(marked.size());
    for (qsizetype i = 0; i < marked.size(); ++i) {
        const char16_t c = marked[i].unicode();
        if (c == kPadMark || c == kFillMark) {
            if (c == kPadMark)
                out += QLatin1Char(' ');
            ++i;
        } else {
            out += c == kDigitBlank ? QChar(QLatin1Char(' ')) : marked[i];
        }
    }
    return out;
}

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
            lit(QString(QChar(kPadMark)) + sec[++i]);
        } else if (c == '*' && i + 1 < sec.size()) {
            lit(QString(QChar(kFillMark)) + sec[++i]);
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
    // A "?" place shows a digit's width of blank where no digit stands.
    const int blankInt = int(intCode.count('?'));
    int minDec = 0, maxDec = 0, blankDec = 0;
    for (QChar c : decCode) {
        if (c == '0') {
            ++minDec;
            ++maxDec;
        } else if (c == '?') {
            ++blankDec;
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
    const qsizetype intDigitsShown = ip.size();
    if (thousands)
        ip = groupThousands(ip);
    for (qsizetype i = intDigitsShown; i < minInt + blankInt; ++i)
        ip.prepend(QChar(kDigitBlank));
    while (dp.size() < minDec + blankDec)
        dp += QChar(kDigitBlank);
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

} // namespace

bool isGeneralSection(const QString &sec)
{
    return sec.isEmpty() || sec.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
        || sec.compare(QStringLiteral("G/通用格式"), Qt::CaseInsensitive) == 0;
}

namespace {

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

namespace {

// The text of a value under a format with the marks of its blanks and fills
// (shownText gives what the cell shows).
QString markedText(const QVariant &value, const QString &numberFormat)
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
            out += p.text;
        return out.replace(QChar(1), generalNumberText(v));
    }
    if (sec == "@")
        return generalNumberText(v);
    if (sectionIsDate(sec))
        return formatDate(v, sec);
    return formatNumberSection(v, sec, autoMinus);
}

// The width of a marked text: each character at its width, the blank of
// "_x" at the width of x, a "?" place at a digit's, a fill at nothing.
double markedWidth(const QString &marked, const CharWidth &width)
{
    double w = 0;
    for (qsizetype i = 0; i < marked.size(); ++i) {
        const char16_t c = marked[i].unicode();
        if (c == kPadMark || c == kFillMark) {
            if (c == kPadMark && i + 1 < marked.size())
                w += width(marked[i + 1]);
            ++i;
        } else {
            w += width(c == kDigitBlank ? QChar(QLatin1Char('0')) : marked[i]);
        }
    }
    return w;
}

// The widest of the ten digits.
double digitWidth(const CharWidth &width)
{
    double w = 0;
    for (char c = '0'; c <= '9'; ++c)
        w = std::max(w, width(QLatin1Char(c)));
    return w;
}

// Of the shorter General forms of v no longer than `characters`, the one
// that shows the most of the number: fewer decimals first, the exponent
// form where rounding the decimals would show fewer digits (1.5E-07 rather
// than 0.0000001); empty when none is so short.
QString generalFormWithin(double v, const QString &full, int characters)
{
    QString best;
    for (const QString &form : shorterGeneralForms(v, full))
        if (form.size() <= characters && (best.isEmpty() || significantDigits(form) > significantDigits(best)))
            best = form;
    return best;
}

} // namespace

QString formatValue(const QVariant &value, const QString &numberFormat)
{
    return shownText(markedText(value, numberFormat));
}

QString fittedNumberText(double v, const QString &numberFormat, double room, const CharWidth &width)
{
    constexpr double kSlack = 1e-9;
    const QString marked = markedText(v, numberFormat);
    const QString full = shownText(marked);
    if (markedWidth(marked, width) <= room + kSlack)
        return full;
    bool autoMinus = true;
    if (isGeneralSection(sectionFor(v, numberFormat, &autoMinus))) {
        // As many characters as digits fit the room; the point, a minus and
        // the E of that form give back (or take) what they are narrower (or
        // wider) than a digit, for a form of more (or fewer) characters.
        const double digit = digitWidth(width);
        const double shown = autoMinus ? v : -v;
        auto within = [&](double r) { return generalFormWithin(shown, full, int(std::floor(r / digit + kSlack))); };
        QString best = digit > 0 ? within(room) : QString();
        double r = room;
        bool narrower = false;
        for (QChar c : best)
            if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('E')) {
                r += digit - width(c);
                narrower = true;
            }
        if (narrower)
            best = within(r);
        if (!best.isEmpty() && markedWidth(best, width) <= r + kSlack)
            return best;
    }
    // No form fits: as many "#" as the cell holds, at least one.
    const double hash = width(QLatin1Char('#'));
    int n = 1;
    while (n < 255 && (n + 1) * hash <= room + kSlack)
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

} // namespace fx::excel

namespace fx::excel {

namespace {

// Column widths hold the padding of 5 pixels of a 7-pixel digit beside
// their characters, and a cell keeps a point free on either side of its text.
constexpr double kColumnPadding = 5.0 / 7;
constexpr double kMarginPoints = 2;

// A character's advance in ems without a font at hand: a Chinese
// character one em, any other 0.55 (the digit of the standard faces).
double plainEms(QChar c) { return c.unicode() >= 0x2E80 ? 1.0 : 0.55; }

// The advances of a face's characters in ems, as the sheet view and the
// printed page draw the face (the installed font it stands for,
// preview::makeFont); while no GUI application runs, plainEms.
class FaceWidths {
public:
    static FaceWidths &of(const QString &face, bool bold, bool italic)
    {
        static std::map<QString, std::unique_ptr<FaceWidths>> faces;
        const QString key = face + QLatin1Char(bold ? 'b' : '-') + QLatin1Char(italic ? 'i' : '-');
        auto it = faces.find(key);
        if (it == faces.end())
            it = faces.emplace(key, std::unique_ptr<FaceWidths>(new FaceWidths(face, bold, italic))).first;
        return *it->second;
    }

    double ems(QChar c)
    {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return plainEms(c);
        auto known = m_ems.constFind(c.unicode());
        if (known != m_ems.constEnd())
            return *known;
        // The font is made for the character the face has not measured yet
        // and let go: no font outlives the application that loaded it.
        QFont f = preview::makeFont(m_face, m_bold);
        f.setItalic(m_italic);
        f.setPixelSize(kPixels);
        f.setHintingPreference(QFont::PreferNoHinting);
        const double ems = QFontMetricsF(f).horizontalAdvance(c) / kPixels;
        m_ems.insert(c.unicode(), ems);
        return ems;
    }

private:
    static constexpr int kPixels = 256;

    FaceWidths(const QString &face, bool bold, bool italic) : m_face(face), m_bold(bold), m_italic(italic) {}

    const QString m_face;
    const bool m_bold, m_italic;
    QHash<char16_t, double> m_ems;
};

QString faceOf(const CellStyle &style) { return style.fontName.isEmpty() ? QStringLiteral("宋体") : style.fontName; }

double sizeOf(const CellStyle &style) { return style.fontSize > 0 ? style.fontSize : 11; }

// The room for the text of a cell `columnChars` wide, in digits `digitPoints` wide.
double roomOf(double columnChars, double digitPoints)
{
    return columnChars + kColumnPadding - kMarginPoints / digitPoints;
}

} // namespace

QString columnNumberText(double v, const QString &numberFormat, double columnChars, double fontScale)
{
    const double digitPoints = plainEms(QLatin1Char('0')) * 12;
    return fittedNumberText(v, numberFormat, roomOf(columnChars, digitPoints), [&](QChar c) {
        return plainEms(c) / plainEms(QLatin1Char('0')) * fontScale;
    });
}

QString cellNumberText(const Worksheet *sheet, int firstColumn, int lastColumn, double v, const CellStyle &style)
{
    double chars = 0;
    bool any = false;
    for (int c = firstColumn; c <= lastColumn; ++c) {
        const auto it = sheet->columnMap().find(c);
        const double width = sheet->columnWidthAt(c);
        if ((it != sheet->columnMap().end() && it->second.hidden) || width <= 0)
            continue;
        chars += width + (any ? kColumnPadding : 0);
        any = true;
    }
    // Column widths count digits of the standard font (the workbook's first style).
    const CellStyle standard = sheet->workbook() ? sheet->workbook()->styles().at(0) : CellStyle();
    const double digitPoints = FaceWidths::of(faceOf(standard), false, false).ems(QLatin1Char('0')) * sizeOf(standard);
    FaceWidths &font = FaceWidths::of(faceOf(style), style.bold, style.italic);
    const double points = sizeOf(style);
    return fittedNumberText(v, style.numberFormat, roomOf(chars, digitPoints),
                            [&](QChar c) { return font.ems(c) * points / digitPoints; });
}

} // namespace fx::excel
