#include "common/typed_number.h"

#include <QRegularExpression>

#include <cmath>

namespace fx {

std::optional<TypedNumber> readTypedNumber(const QString &text)
{
    // Sign, then the whole part (plain digits, or groups of three after the
    // first), then the point and its digits; at least one digit in all.
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)([0-9]+|[0-9]{1,3}(?:,[0-9]{3})+)?(?:\\.([0-9]*))?$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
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
    if (!ok || !std::isfinite(n.value))
        return std::nullopt;
    return n;
}

} // namespace fx
