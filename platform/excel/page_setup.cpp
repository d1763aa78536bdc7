#include "platform/excel/page_setup.h"
#include "platform/excel/workbook.h"
#include "platform/excel/worksheet.h"

#include "common/vb.h"

#include <cmath>

namespace fx::excel {

static VbError cannotSet(const char *what)
{
    return VbError(1004, QStringLiteral("不能设置 PageSetup 类的 %1 属性").arg(QLatin1String(what)));
}

PageSetupData &PageSetup::d() const
{
    if (!m_sheet)
        throw VbError(424, QStringLiteral("要求对象"));
    return m_sheet->pageSetupData();
}

static void touched(Worksheet *s)
{
    if (s->workbook())
        s->workbook()->touch();
}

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

QVariant PageSetup::zoom() const { return d().zoom > 0 ? QVariant(d().zoom) : QVariant(false); }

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

} // namespace fx::excel
