// The window schedule: one row per cutting list met in the scope, with the
// columns that "mcb1" to "mcb9" of "Option4" switch on.
#include "cutting_list_page.h"
#include "workbook_tools.h"

#include "common/paths.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"

#include <QStringList>

namespace fenwright {

using namespace fx::excel;
using namespace pages;

namespace {

const QString kOption4 = QStringLiteral("Option4");

// The values of a schedule row, all texts, from the first page of a list.
struct ScheduleRow {
    QString windowNumber, width, height, count, openingArea, frameArea, colour, series, elevation, drawingNumber;
    QString requirements[4];
};

// Width and height of a size text: split at the first of "*", "X", "x", "×"
// that occurs (tried in that order); empty both when none does.
void splitSize(const QString &size, QString &width, QString &height)
{
    width.clear();
    height.clear();
    for (const QString &sep : {QStringLiteral("*"), QStringLiteral("X"), QStringLiteral("x"), QStringLiteral("×")}) {
        const int p = size.indexOf(sep);
        if (p >= 0) {
            width = size.left(p);
            height = size.mid(p + 1);
            return;
        }
    }
}

ScheduleRow readPage(Worksheet &sheet, int top)
{
    const int header = sheetRow(top, kHeaderRow);
    ScheduleRow row;
    row.windowNumber = cellText(sheet, header, colG);
    splitSize(cellText(sheet, header, colL), row.width, row.height);
    row.count = cellText(sheet, header, colI);
    row.openingArea = cellText(sheet, header, colS);
    row.frameArea = cellText(sheet, header, colT);
    row.colour = cellText(sheet, header, colJ);
    row.series = cellText(sheet, top, colF);
    row.elevation = cellText(sheet, top, colC);
    row.drawingNumber = cellText(sheet, sheetRow(top, kDrawingNumberRow), colG);
    for (int k = 0; k < 4; ++k)
        row.requirements[k] = cellText(sheet, sheetRow(top, kRequirementRow + k), colA);
    return row;
}

// The switched-on columns' texts in key order: per key its header texts (first)
// or its values (second).
QStringList columnTexts(const QString &installFolder, const ScheduleRow *row)
{
    QStringList out;
    auto on = [&](int k) { return readTruthSetting(installFolder, kOption4, QStringLiteral("mcb%1").arg(k)); };
    if (on(1))
        out << (row ? QStringList{row->width, row->height} : QStringList{QStringLiteral("外形宽"), QStringLiteral("外形高")});
    if (on(2))
        out << (row ? row->count : QStringLiteral("数量"));
    if (on(3))
        out << (row ? row->openingArea : QStringLiteral("洞口面积"));
    if (on(4))
        out << (row ? row->frameArea : QStringLiteral("铝框面积"));
    if (on(5))
        out << (row ? row->colour : QStringLiteral("颜色"));
    if (on(6))
        out << (row ? row->series : QStringLiteral("门窗系列"));
    if (on(7))
        out << (row ? row->elevation : QStringLiteral("门窗立面"));
    if (on(8))
        out << (row ? row->drawingNumber : QStringLiteral("图号"));
    if (on(9)) {
        if (row)
            out << row->requirements[0] << row->requirements[1] << row->requirements[2] << row->requirements[3];
        else
            out << QStringLiteral("技术要求一") << QStringLiteral("技术要求二") << QStringLiteral("技术要求三")
                << QStringLiteral("技术要求四");
    }
    return out;
}

class ScheduleWriter {
public:
    ScheduleWriter(Worksheet &out, const QString &installFolder) : m_out(out), m_pt(installFolder) {}

    void header()
    {
        m_out.cells(1, 1).setValue(QStringLiteral("序号"));
        m_out.cells(1, 2).setValue(QStringLiteral("窗号"));
        const QStringList texts = columnTexts(m_pt, nullptr);
        int c = 3;
        for (const QString &t : texts)
            m_out.cells(1, c++).setValue(t);
        m_out.cells(1, c).setValue(QStringLiteral("备注"));
    }

    void write(const ScheduleRow &row)
    {
        m_out.cells(m_next, 1).setValue(double(m_next - 1));
        m_out.cells(m_next, 2).setValue(row.windowNumber);
        int c = 3;
        for (const QString &t : columnTexts(m_pt, &row))
            m_out.cells(m_next, c++).setValue(t);
        ++m_next;
    }

private:
    Worksheet &m_out;
    QString m_pt;
    int m_next = 2;
};

} // namespace

void BuildWindowSchedule(qint16 scope, const QString &workFolder)
{
    Application &app = storedApplication();
    const QString pt = state().pt;
    const WalkStart start = WalkStart::remember(app);

    Workbook *book = app.workbooks()->add();
    book->saveAs(fx::joinPath(workFolder, QStringLiteral("\\门窗表.xls")), -4143);
    Worksheet *out = book->sheet(QStringLiteral("Sheet1"));
    out->setName(QStringLiteral("门窗表"));

    ScheduleWriter writer(*out, pt);
    writer.header();

    if (scope == 3) {
        // The page of the active cell alone, whatever its column A holds.
        if (selectStartSheet(start)) {
            const int top = PageTopRow(start.activeRow);
            if (framed(*start.sheet, top) && pageCounts(*start.sheet, top)) {
                const ScheduleRow row = readPage(*start.sheet, top);
                if (!row.windowNumber.isEmpty())
                    writer.write(row);
            }
        }
    } else {
        // The header of the list's first page whose frame stands.
        forEachCuttingList(start, scope,
                           [&](const CuttingList &list) { writer.write(readPage(*list.sheet, list.countedPages.first())); });
    }

    book->activate();
    out->select();
}

} // namespace fenwright
