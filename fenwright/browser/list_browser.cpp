#include "list_browser.h"

namespace fenwright::browser {

using namespace fenwright::pages;
using fx::excel::Shape;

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

QList<Shape *> picturesBetween(Worksheet &sheet, int fromRow, int toRow)
{
    const double top = sheet.cells(fromRow, colA).top();
    const double bottom = sheet.cells(toRow, colA).top();
    QList<Shape *> out;
    for (Shape *shape : sheet.shapeList()) {
        const QString name = shape->name();
        if (!name.startsWith(QStringLiteral("Object")) && !name.startsWith(QStringLiteral("Picture")))
            continue;
        if (shape->top() > top && shape->top() + shape->height() < bottom)
            out << shape;
    }
    return out;
}

} // namespace fenwright::browser
