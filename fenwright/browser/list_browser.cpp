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

bool findList(Worksheet &sheet, const QString &number, int &first, int &last, int occurrence)
{
    const QList<int> tops = pageTops(sheet);
    for (int i = 0; i < tops.size();) {
        // One list: a run of consecutive pages with one window number.
        const QString runNumber = windowNumber(sheet, tops[i]);
        int j = i;
        while (j + 1 < tops.size() && windowNumber(sheet, tops[j + 1]) == runNumber)
            ++j;
        if (runNumber == number && occurrence-- == 0) {
            first = tops[i];
            last = tops[j] + kPageRows - 1;
            return true;
        }
        i = j + 1;
    }
    return false;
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
