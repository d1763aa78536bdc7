#include "common/typed_number.h"

#include <QRegularExpression>

#include <cmath>

namespace fx {

QString foldWidth(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E) // full-width ASCII forms
            c = QChar(char16_t(u - 0xFF01 + 0x21));
        else if (u == 0x3000)
            c = QLatin1Char(' ');
    }
    return out;
}

QString foldTypedWidth(const QString &text)
{
    QString out = foldWidth(text);
    for (QChar &c : out)
        if (c.unicode() == 0x3002 || c.unicode() == 0xFF61) // 。 and the half-width ｡: the point of an input method
            c = QLatin1Char('.');
    return out;
}

std::optional<TypedNumber> readTypedNumber(const QString &text, bool *tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    // Sign, then the whole part (plain digits, or groups of three after the
    // first), then the point and its digits; at least one digit in all.
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)([0-9]+|[0-9]{1,3}(?:,[0-9]{3})+)?(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = number.match(foldTypedWidth(text).trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    TypedNumber n;
    n.negative = m.captured(1) == QLatin1String("-");
    n.whole = m.captured(2).remove(QLatin1Char(','));
    n.fraction = m.captured(3);
    const QString plain = (n.negative ? QStringLiteral("-") : QString()) + (n.whole.isEmpty() ? QStringLiteral("0") : n.whole)
        + QLatin1Char('.') + (n.fraction.isEmpty() ? QStringLiteral("0") : n.fraction);
    bool ok = false;
    n.value = plain.toDouble(&ok);
    if (!ok && n.whole.count(QLatin1Char('0')) == n.whole.size()) {
        n.value = 0; // digits far below 1: no double tells them from 0
        ok = true;
    }
    if (!ok || !std::isfinite(n.value)) {
        if (tooLarge)
            *tooLarge = true;
        return std::nullopt;
    }
    return n;
}

} // namespace fx
