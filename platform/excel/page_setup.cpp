/*
 * Implements Worksheet.PageSetup and the page-break collections as views over the sheet's
 * PageSetupData, reached through d() or set(). Each setter checks its argument, raises a 1004
 * error naming the property when the value is refused, stores the value and then marks the
 * workbook changed through touched(). splitHeaderFooter and joinHeaderFooter convert between the
 * file's single &L/&C/&R text and the three section strings the data keeps.
 */
#include "platform/excel/page_setup.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"

#include "common/vb.h"

#include <cmath>

namespace fx::excel {

// The property name is put into the error 1004 message, so callers see which property refused the
// value.
static VbError cannotSet(const char *what)
{
    return VbError(1004, QStringLiteral("不能设置 PageSetup 类的 %1 属性").arg(QLatin1String(what)));
}

// Every getter and most setters go through here, so a PageSetup with no sheet raises error 424
// instead of dereferencing null.
PageSetupData &PageSetup::d() const
{
    if (!m_sheet)
        throw VbError(424, QStringLiteral("要求对象"));
    return m_sheet->pageSetupData();
}

// A sheet with no workbook is changed without marking anything as modified.
static void touched(Worksheet *s)
{
    if (s->workbook())
        s->workbook()->touch();
}

// The limit is 49 * 72 = 3528 points; NaN and infinities fail isfinite, and any out-of-range value
// leaves the field unchanged.
void PageSetup::setMargin(double &field, double v)
{
    // Margins are in points; a page is at most about 49 inches.
    if (!std::isfinite(v) || v < 0 || v > 49 * 72)
        throw cannotSet("Margin");
    field = v;
    touched(m_sheet);
}

void PageSetup::setOrientation(int o)
{
    if (o != xlPortrait && o != xlLandscape)
        throw cannotSet("Orientation");
    d().orientation = o;
    touched(m_sheet);
}

void PageSetup::setPaperSize(int size)
{
    if (size < 1 || size > 118)
        throw cannotSet("PaperSize");
    d().paperSize = size;
    touched(m_sheet);
}

// A stored 0 means the page is fitted, and it is reported as False.
QVariant PageSetup::zoom() const { return d().zoom > 0 ? QVariant(d().zoom) : QVariant(false); }

// Of the booleans only False is accepted, and it stores 0. Any other value goes through toInt, so
// a value that does not convert becomes 0 and fails the 10..400 check.
void PageSetup::setZoom(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool) {
        if (v.toBool())
            throw cannotSet("Zoom");
        d().zoom = 0;
    } else {
        int z = v.toInt();
        if (z < 10 || z > 400)
            throw cannotSet("Zoom");
        d().zoom = z;
    }
    touched(m_sheet);
}

static QVariant pagesValue(int n) { return n > 0 ? QVariant(n) : QVariant(false); }
// False stores 0 (no limit). True is not caught by the first test: toInt gives 1, so it sets one
// page.
static int pagesFrom(const QVariant &v, const char *what)
{
    if (v.typeId() == QMetaType::Bool && !v.toBool())
        return 0;
    int n = v.toInt();
    if (n < 1 || n > 32767)
        throw cannotSet(what);
    return n;
}

QVariant PageSetup::fitToPagesWide() const { return pagesValue(d().fitWide); }
QVariant PageSetup::fitToPagesTall() const { return pagesValue(d().fitTall); }
void PageSetup::setFitToPagesWide(const QVariant &v) { d().fitWide = pagesFrom(v, "FitToPagesWide"); touched(m_sheet); }
void PageSetup::setFitToPagesTall(const QVariant &v) { d().fitTall = pagesFrom(v, "FitToPagesTall"); touched(m_sheet); }

QString PageSetup::printArea() const { return d().printArea; }

// A leading "=" and any sheet prefix are dropped. The rest is parsed on this sheet, and each
// area's address is joined with commas, so a multi-area print area keeps all of its parts.
void PageSetup::setPrintArea(const QString &address)
{
    QString a = address.trimmed();
    if (a.startsWith('='))
        a = a.mid(1);
    if (a.isEmpty()) {
        d().printArea.clear();
    } else {
        Range r;
        try {
            // With no "!", lastIndexOf gives -1 and mid(0) keeps the whole text.
            r = m_sheet->range(a.mid(a.lastIndexOf('!') + 1));
        } catch (const VbError &) {
            throw cannotSet("PrintArea");
        }
        QStringList parts;
        for (const Area &ar : r.areaList())
            parts.append(Range(m_sheet, ar).address());
        d().printArea = parts.join(',');
    }
    touched(m_sheet);
}

void PageSetup::setText(QString &field, const QString &t)
{
    // The error names Header whichever header or footer section is being set.
    if (t.size() > 255)
        throw cannotSet("Header");
    field = t;
    touched(m_sheet);
}

// Whole rows ("$1:$2", "3") or whole columns ("$A:$B", "C") in the absolute form.
static QString titleAddress(Worksheet *sheet, const QString &address, bool rows)
{
    QString a = address.trimmed();
    if (a.startsWith('='))
        a = a.mid(1);
    a = a.mid(a.lastIndexOf('!') + 1);
    if (a.isEmpty())
        return QString();
    Range r;
    try {
        // A single row or column such as "3" or "C" becomes "3:3" or "C:C", so it parses as a
        // whole row or column. Only the first area is kept.
        r = sheet->range(a.contains(':') ? a : a + ':' + a);
    } catch (const VbError &) {
        throw cannotSet(rows ? "PrintTitleRows" : "PrintTitleColumns");
    }
    const Area ar = r.firstArea();
    if (rows)
        return QStringLiteral("$%1:$%2").arg(ar.top).arg(ar.bottom);
    return QStringLiteral("$%1:$%2").arg(columnLetters(ar.left), columnLetters(ar.right));
}

void PageSetup::setPrintTitleRows(const QString &address)
{
    d().printTitleRows = titleAddress(m_sheet, address, true);
    touched(m_sheet);
}

void PageSetup::setPrintTitleColumns(const QString &address)
{
    d().printTitleColumns = titleAddress(m_sheet, address, false);
    touched(m_sheet);
}

std::set<int> &PageBreaks::set() const
{
    if (!m_sheet)
        throw VbError(424, QStringLiteral("要求对象"));
    // std::set keeps breaks sorted and unique, so break i is the i-th smallest location.
    return m_rows ? m_sheet->pageSetupData().rowBreaks : m_sheet->pageSetupData().columnBreaks;
}

int PageBreaks::count() const { return int(set().size()); }

int PageBreaks::location(int index) const
{
    const auto &s = set();
    if (index < 1 || index > int(s.size()))
        throw VbError::standard(9);
    return *std::next(s.begin(), index - 1);
}

void PageBreaks::add(const Range &before)
{
    if (before.isNull())
        throw VbError(1004, QStringLiteral("Add 方法无效"));
    const int at = m_rows ? before.row() : before.column();
    // A break at row or column 1 would start no new page. Inserting an existing location changes
    // nothing, but the workbook is still marked as modified.
    if (at <= 1)
        throw VbError(1004, QStringLiteral("Add 方法无效"));
    set().insert(at);
    touched(m_sheet);
}

void PageBreaks::remove(int index)
{
    auto &s = set();
    if (index < 1 || index > int(s.size()))
        throw VbError::standard(9);
    s.erase(std::next(s.begin(), index - 1));
    touched(m_sheet);
}

void splitHeaderFooter(const QString &text, QString &left, QString &center, QString &right)
{
    left.clear();
    center.clear();
    right.clear();
    // Text before any &L, &C or &R goes to the center section.
    QString *cur = &center;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A lone "&" at the very end is kept as plain text.
        if (c != '&' || i + 1 >= text.size()) {
            cur->append(c);
            continue;
        }
        const QChar n = text[i + 1];
        if (n == 'L' || n == 'C' || n == 'R') {
            cur = n == 'L' ? &left : n == 'C' ? &center : &right;
            ++i;
        } else if (n == '"') {
            // A font code: copied up to its closing quote, whatever it holds.
            const qsizetype end = text.indexOf('"', i + 2);
            const qsizetype stop = end < 0 ? text.size() : end + 1;
            cur->append(text.mid(i, stop - i));
            i = stop - 1;
        } else {
            // Other codes, such as &P, &N or &&, stay together as a pair, so the second character
            // is never read as a section switch.
            cur->append(c);
            cur->append(n);
            ++i;
        }
    }
}

// Empty sections are left out, so "abc" with no codes splits and then joins back as "&Cabc".
QString joinHeaderFooter(const QString &left, const QString &center, const QString &right)
{
    QString out;
    if (!left.isEmpty())
        out += QStringLiteral("&L") + left;
    if (!center.isEmpty())
        out += QStringLiteral("&C") + center;
    if (!right.isEmpty())
        out += QStringLiteral("&R") + right;
    return out;
}

} // namespace fx::excel
