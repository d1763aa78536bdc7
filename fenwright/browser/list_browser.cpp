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

namespace {

// One list of the browser: a run of consecutive marked pages of the walk that
// carry one window number, a page whose frame is off among them. Such a page
// is not read, but its header still places the lists as the other walks take
// it: a list of another number ends before it, so select, copy and delete
// never reach into another window's page.
struct ListRun {
    QString number;
    QList<int> tops;
    bool framed = false;   // a page of it has its frame standing
};

QList<ListRun> listRuns(Worksheet &sheet)
{
    QList<ListRun> runs;
    auto place = [&](int top, bool framed) {
        const QString number = windowNumber(sheet, top);
        if (runs.isEmpty() || runs.last().number != number)
            runs.append({number, {}, false});
        runs.last().tops << top;
        runs.last().framed = runs.last().framed || framed;
    };
    walkSheetPages(
        sheet, RowLimit::Sheet, [&](int top) { place(top, true); }, [&](int top) { place(top, false); });
    // A list none of whose pages has its frame standing is not offered.
    runs.removeIf([](const ListRun &r) { return !r.framed; });
    return runs;
}

} // namespace

QStringList listEntries(Worksheet &sheet)
{
    QStringList entries;
    for (const ListRun &r : listRuns(sheet))
        entries << r.number;
    return entries;
}

bool findList(Worksheet &sheet, const QString &number, ListRows &rows, int occurrence)
{
    for (const ListRun &r : listRuns(sheet))
        if (r.number == number && occurrence-- == 0) {
            rows = listRows(sheet, r.tops, number);
            return true;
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
