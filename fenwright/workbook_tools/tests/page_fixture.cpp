/*
 * Writes the fixture's cutting-list pages into a worksheet. writePages stacks pages one page
 * height apart from row 1, and writePage places each field at its page row and column through
 * sheetRow and hardwareSlot. put skips invalid values, so a field left unset keeps its cell blank.
 * An item with no quantity gets a formula on its page's count cell. ensureApp creates the
 * process's single QApplication.
 */
#include "page_fixture.h"

#include "common/ini.h"
#include "fenwright/modules/settings_catalog.h"
#include "fenwright/modules/shared_state.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace wbtest {

using namespace fx::excel;
using namespace fenwright::pages;

void ensureApp()
{
    // Kept static because QApplication holds on to argc and argv for its whole life; the
    // application is built on the first call only and never deleted.
    static int argc = 1;
    static char arg0[] = "workbook_tools_tests";
    static char *argv[] = {arg0, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
}

namespace {

void put(Worksheet &sheet, int row, int column, const QVariant &v)
{
    // An invalid value writes nothing, so the cell keeps whatever it held; an empty marker leaves
    // column A blank rather than writing an empty text.
    if (v.isValid())
        sheet.cells(row, column).setValue(v);
}

QVariant quantityOr(const QVariant &q, int top) { return q.isValid() ? q : QVariant(QStringLiteral("=2*I%1").arg(top + 1)); }

} // namespace

void writePage(Worksheet &sheet, int top, const Page &p)
{
    // An empty marker becomes an invalid value, so the page gets no marker; the format tests use
    // this to make a gap page.
    put(sheet, top, colA, p.marker.isEmpty() ? QVariant() : QVariant(p.marker));
    put(sheet, top, colC, p.elevation);
    put(sheet, top, colF, p.series);
    // The header row sits one below the page's top row.
    const int h = top + 1;
    put(sheet, h, colG, p.windowNumber);
    put(sheet, h, colI, p.count);
    put(sheet, h, colJ, p.colour);
    put(sheet, h, colL, p.size);
    put(sheet, h, colS, p.openingArea);
    put(sheet, h, colT, p.frameArea);
    put(sheet, sheetRow(top, kDrawingNumberRow), colG, p.drawingNumber);
    // The frame labels are written only when the page asks for them; otherwise those cells stay
    // blank.
    if (p.frame)
        for (const FrameLabel &l : kFrameLabels)
            put(sheet, sheetRow(top, l.pageRow), l.column, QString::fromUtf16(l.text));
    for (int k = 0; k < 4; ++k)
        put(sheet, sheetRow(top, kRequirementRow + k), colA, p.requirements[k]);
    for (int i = 0; i < p.profiles.size(); ++i) {
        const ProfileRow &r = p.profiles[i];
        const int row = sheetRow(top, kProfileFirstRow + i);
        put(sheet, row, colN, r.name);
        put(sheet, row, colO, r.code);
        put(sheet, row, colP, r.length);
        put(sheet, row, colQ, quantityOr(r.quantity, top));
        put(sheet, row, colR, r.angle);
    }
    for (int i = 0; i < p.glass.size(); ++i) {
        const GlassRow &r = p.glass[i];
        const int row = sheetRow(top, kGlassFirstRow + i);
        put(sheet, row, colH, r.width);
        put(sheet, row, colI, r.height);
        put(sheet, row, colJ, quantityOr(r.quantity, top));
        put(sheet, row, colK, r.name);
    }
    for (int i = 0; i < p.hardware.size(); ++i) {
        const HardwareRow &r = p.hardware[i];
        const HardwareSlot s = hardwareSlot(top, i);
        put(sheet, s.row, s.nameColumn, r.name);
        put(sheet, s.row, s.codeColumn(), r.code);
        put(sheet, s.row, s.unitColumn(), r.unit);
        put(sheet, s.row, s.quantityColumn(), quantityOr(r.quantity, top));
        put(sheet, s.row, s.requirementColumn(), r.requirement);
    }
}

void writePages(Worksheet &sheet, const QList<Page> &pages)
{
    // The first page starts at row 1 and each later one kPageRows further down.
    for (int i = 0; i < pages.size(); ++i)
        writePage(sheet, 1 + i * kPageRows, pages[i]);
}

Page page(const QString &windowNumber, const QVariant &count)
{
    Page p;
    p.windowNumber = windowNumber;
    p.count = count;
    return p;
}

} // namespace wbtest
