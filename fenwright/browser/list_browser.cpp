#include "list_browser.h"

namespace fenwright::browser {

using namespace fenwright::pages;

QString bookEntry(const QString &name)
{
    if (name.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        return name.left(name.size() - 4);
    return name;
}

QStringList listEntries(Worksheet &sheet)
{
    QStringList entries;
    for (int top : pageTops(sheet)) {
        const QString number = windowNumber(sheet, top);
        if (entries.isEmpty() || entries.last() != number)
            entries << number;
    }
    return entries;
}

bool findList(Worksheet &sheet, const QString &number, int &first, int &last)
{
    const QList<int> tops = pageTops(sheet);
    int i = 0;
    while (i < tops.size() && windowNumber(sheet, tops[i]) != number)
        ++i;
    if (i == tops.size())
        return false;
    first = tops[i];
    while (i + 1 < tops.size() && windowNumber(sheet, tops[i + 1]) == number)
        ++i;
    last = tops[i] + kPageRows - 1;
    return true;
}

} // namespace fenwright::browser
