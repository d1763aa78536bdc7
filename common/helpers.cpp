/*
 * Small text helpers: SQL quoting, picking a field out of ";" and "," lists, and spotting
 * formulas.
 */
#include "helpers.h"
#include "vb.h"

#include <QStringList>

namespace fx {

QString SqlText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString ListField(const QString &list, int entry, int field)
{
    QString item = list;
    // With entry -1 the ";" split is skipped and the whole list is the item. For example,
    // ListField("a,b;c", 1, 0) selects "c", and field 1 there raises error 9.
    if (entry != -1) {
        // VB's Split: an empty text has no pieces at all.
        const QStringList entries = vb::Split(list, QStringLiteral(";"));
        if (entry < 0 || entry >= entries.size())
            throw VbError::standard(9);
        item = entries[entry];
    }
    const QStringList pieces = vb::Split(item, QStringLiteral(","));
    if (field < 0 || field >= pieces.size())
        throw VbError::standard(9);
    return pieces[field];
}

bool IsLetterFormula(const QString &text)
{
    if (!text.contains(QLatin1Char('=')))
        return false;
    // The letter or comma may come before or after the "=".
    for (QChar c : text) {
        ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == ',')
            return true;
    }
    return false;
}

} // namespace fx
