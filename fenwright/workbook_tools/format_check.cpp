// The page format check: header cells filled and equal on every page of a
// cutting list, item rows complete and free of error values, quantities tied
// to the window count by formula. Faulty cells are filled with colour 39,
// unlinked quantities get font colour 33, and each faulty list adds one text
// to gsErr.
#include "cutting_list_page.h"
#include "workbook_tools.h"

#include "common/helpers.h"
#include "common/vb.h"
#include "fenwright/modules/error_texts.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "platform/excel/workbook_helpers.h"

#include <QStringList>

namespace fenwright {

using namespace fx::excel;
using namespace pages;

namespace {

constexpr int kMarkFill = 39;
constexpr int kMarkQuantityFont = 33;

// Sections of a page: the prefix of their items.
const QString kProfilePrefix = QStringLiteral("铝材栏中第");
const QString kGlassPrefix = QStringLiteral("玻璃栏中第");
const QString kHardwarePrefix = QStringLiteral("配件栏中第");

class ListChecker {
public:
    // The list's pages whose frame stands; the first of them holds the
    // header the others are compared with.
    ListChecker(const CuttingList &list, const FormatChecks &checks)
        : m_sheet(*list.sheet), m_top(list.pages.first()), m_firstCountRow(list.firstRow + 1), m_lastRow(list.lastRow),
          m_pages(list.pages), m_checks(checks)
    {
    }

    QString run()
    {
        if (m_checks.windowNumber && bad(m_top + 1, colG, false)) {
            m_groups << QStringLiteral("窗号为空或存在错误");
            mark(m_top + 1, colG);
        }
        if (m_checks.series)
            agreement(0, colF, QStringLiteral("系列为空或存在错误"), QStringLiteral("同一窗号下料单中前后系列不一致"));
        if (m_checks.count)
            countTest();
        if (m_checks.colour)
            agreement(1, colJ, QStringLiteral("颜色为空或存在错误"), QStringLiteral("同一窗号下料单中前后颜色不一致"));
        if (m_checks.size)
            agreement(1, colL, QStringLiteral("尺寸为空或存在错误"), QStringLiteral("同一窗号下料单中前后尺寸不一致"));
        if (m_checks.areas)
            areaTest();
        sectionTests();
        if (m_groups.isEmpty())
            return QString();
        return QStringLiteral("窗号") + cellText(m_sheet, m_top + 1, colG) + QStringLiteral("存在以下错误:")
            + m_groups.join(QLatin1Char(';'));
    }

private:
    Range cell(int row, int column) { return m_sheet.cells(row, column); }
    QVariant value(int row, int column) { return m_sheet.cellValue(row, column); }
    bool bad(int row, int column, bool mustBeNumber) { return fx::IsBadCell(cell(row, column), mustBeNumber); }
    bool isErrorValue(int row, int column) { return isError(value(row, column)); }
    // "Holds no value at all": an empty cell, not one of blanks.
    bool holdsNothing(int row, int column)
    {
        const QVariant v = value(row, column);
        return !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
    }
    void mark(int row, int column) { mark(row, column, row, column); }
    void mark(int row, int firstColumn, int lastRow, int lastColumn)
    {
        Range(&m_sheet, Area{row, firstColumn, lastRow, lastColumn}).interior().setColorIndex(kMarkFill);
    }
    const QList<int> &pageTops() const { return m_pages; }
    void addGroup(const QStringList &items)
    {
        if (!items.isEmpty())
            m_groups << items.join(QLatin1Char(','));
    }

    // A header cell of every page (page row 1 + rowOffset) filled and equal to the first page's.
    void agreement(int rowOffset, int column, const QString &blank, const QString &differs)
    {
        const QString ref = cellText(m_sheet, m_top + rowOffset, column);
        QStringList items;
        for (int top : pageTops()) {
            const int row = top + rowOffset;
            if (bad(row, column, false))
                items << blank;
            else if (cellText(m_sheet, row, column) != ref)
                items << differs;
            else
                continue;
            mark(row, column);
        }
        addGroup(items);
    }

    void countTest()
    {
        const QString ref = cellText(m_sheet, m_top + 1, colI);
        QStringList items;
        for (int top : pageTops()) {
            const int row = top + 1;
            if (bad(row, colI, false)) {
                items << QStringLiteral("数量为空或存在错误");
                mark(row, colI);
                continue;
            }
            const QString text = cellText(m_sheet, row, colI);
            if (text.contains(QLatin1Char('.')) || !fx::vb::IsNumeric(text)) {
                items << QStringLiteral("数量栏不为数值或非法数值");
                mark(row, colI);
            }
            if (text != ref) {
                items << QStringLiteral("同一窗号下料单中前后数量不一致");
                mark(row, colI);
            }
        }
        addGroup(items);
    }

    void areaTest()
    {
        QStringList items;
        if (bad(m_top + 1, colS, false)) {
            items << QStringLiteral("洞口面积为空或存在错误");
            mark(m_top + 1, colS);
        }
        if (bad(m_top + 1, colT, false)) {
            items << QStringLiteral("铝框面积为空或存在错误");
            mark(m_top + 1, colT);
        }
        // An area that is a formula over another list's count cell and not
        // over this list's (a page copied from that list for a new window)
        // counts that list's windows, as its quantities do.
        for (int top : pageTops())
            for (const auto &[column, word] : {std::pair{int(colS), QStringLiteral("洞口面积")},
                                                std::pair{int(colT), QStringLiteral("铝框面积")}}) {
                const Range area = cell(top + 1, column);
                if (!area.hasFormula() || dependsOnCount(area, top))
                    continue;
                const QList<int> rows = foreignCountRows(area.formula(), m_sheet.name(), m_firstCountRow - 1, m_lastRow);
                if (rows.isEmpty())
                    continue;
                items << QStringLiteral("第%1行的%2未与本下料单的数量相关联(读的是I%3)").arg(top + 1).arg(word).arg(rows.first());
                area.font().setColorIndex(kMarkQuantityFont);
            }
        addGroup(items);
    }

    // The formula test of a quantity: a number, a formula, and one that
    // depends on the window count of the list's first page or of its own page.
    void quantityLink(int row, int column, const QString &prefix, int m, int pageTop, QStringList &items)
    {
        const Range q = cell(row, column);
        QString tail;
        if (fx::IsBadCell(q, true))
            tail = QStringLiteral("行中数量为非法数值");
        else if (!fx::IsLetterFormula(q.formula()))
            tail = QStringLiteral("行中数量不是公式");
        else if (!dependsOnCount(q, pageTop))
            tail = QStringLiteral("行中数量末与总数相关联");
        if (tail.isEmpty())
            return;
        items << prefix + QString::number(m) + tail;
        q.font().setColorIndex(kMarkQuantityFont);
    }

    // Whether the cells the formula depends on include I of the first page's
    // second row or of this page's second row (the cells themselves are
    // compared: I20 is not I2).
    bool dependsOnCount(const Range &q, int pageTop)
    {
        Range precedents;
        try {
            precedents = q.precedents();
        } catch (const fx::VbError &) {
            return false;   // a formula over constants depends on no cell
        }
        const int firstCount = m_firstCountRow;
        const int ownCount = pageTop + 1;
        for (const Area &a : precedents.areaList())
            if (a.contains(firstCount, colI) || a.contains(ownCount, colI))
                return true;
        return false;
    }

    void profileRows(int top, QStringList &items)
    {
        for (int p = kProfileFirstRow; p <= kProfileLastRow; ++p) {
            const int row = sheetRow(top, p);
            if (holdsNothing(row, colN))
                break;
            const int m = p - 2;
            if (m_checks.errorValues) {
                for (int c = colN; c <= colR; ++c)
                    if (isErrorValue(row, c)) {
                        items << kProfilePrefix + QString::number(m) + QStringLiteral("行中存在非法数值");
                        mark(row, colN, row, colR);
                        break;
                    }
            }
            if (m_checks.quantityLink)
                quantityLink(row, colQ, kProfilePrefix, m, top, items);
            if (m_checks.profiles
                && ((bad(row, colQ, true) && bad(row, colP, true)) || bad(row, colR, false) || bad(row, colO, false)
                    || bad(row, colN, false))) {
                items << kProfilePrefix + QString::number(m) + QStringLiteral("行中数据不完整");
                mark(row, colN, row, colR);
            }
        }
    }

    void glassRows(int top, QStringList &items)
    {
        for (int p = kGlassFirstRow; p <= kGlassLastRow; ++p) {
            const int row = sheetRow(top, p);
            if (holdsNothing(row, colK))
                break;
            const int m = p - 4;
            if (m_checks.errorValues
                && (isErrorValue(row, colK) || isErrorValue(row, colH) || isErrorValue(row, colI)
                    || isErrorValue(row, colJ))) {
                items << kGlassPrefix + QString::number(m) + QStringLiteral("行中存在非法数值");
                mark(row, colH, row, colK);
            }
            if (m_checks.quantityLink)
                quantityLink(row, colJ, kGlassPrefix, m, top, items);
            if (m_checks.glass
                && (bad(row, colK, false) || bad(row, colJ, true) || bad(row, colI, true) || bad(row, colH, true))) {
                items << kGlassPrefix + QString::number(m) + QStringLiteral("行中数据不完整");
                mark(row, colH, row, colK);
            }
        }
    }

    void hardwareSlots(int top, QStringList &items)
    {
        for (int slot = 0; slot < kHardwareSlots; ++slot) {
            const HardwareSlot h = hardwareSlot(top, slot);
            if (holdsNothing(h.row, h.nameColumn))
                break;
            const int m = slot % 8 + 1;
            const int last = h.requirementColumn();
            if (m_checks.errorValues) {
                for (int c = h.nameColumn; c <= last; ++c)
                    if (isErrorValue(h.row, c)) {
                        items << kHardwarePrefix + QString::number(m) + QStringLiteral("行中存在非法数值");
                        mark(h.row, h.nameColumn, h.row, last);
                        break;
                    }
            }
            if (m_checks.quantityLink)
                quantityLink(h.row, h.quantityColumn(), kHardwarePrefix, m, top, items);
            if (m_checks.hardware
                && (isErrorValue(h.row, h.requirementColumn()) || isErrorValue(h.row, h.codeColumn())
                    || bad(h.row, h.quantityColumn(), true) || bad(h.row, h.unitColumn(), false)
                    || bad(h.row, h.nameColumn, false))) {
                items << kHardwarePrefix + QString::number(m) + QStringLiteral("行中数据不完整");
                mark(h.row, h.nameColumn, h.row, last);
            }
        }
    }

    void sectionTests()
    {
        const bool anyItemTest = m_checks.errorValues || m_checks.quantityLink;
        QStringList items;
        for (int top : pageTops()) {
            if (anyItemTest || m_checks.profiles)
                profileRows(top, items);
            if (anyItemTest || m_checks.glass)
                glassRows(top, items);
            if (anyItemTest || m_checks.hardware)
                hardwareSlots(top, items);
        }
        addGroup(items);
    }

    Worksheet &m_sheet;
    int m_top;
    int m_firstCountRow;   // I of the list's first page
    int m_lastRow;         // the list's last row
    QList<int> m_pages;
    FormatChecks m_checks;
    QStringList m_groups;
};

} // namespace

FormatChecks FormatChecks::all()
{
    return from([](int) { return true; });
}

FormatChecks FormatChecks::from(const std::function<bool(int)> &on)
{
    FormatChecks c;
    c.windowNumber = on(1);
    c.series = on(2);
    c.count = on(3);
    c.colour = on(4);
    c.size = on(5);
    c.errorValues = on(6);
    c.quantityLink = on(7);
    c.areas = on(8);
    c.glass = on(9);
    c.profiles = on(10);
    c.hardware = on(11);
    return c;
}

FormatChecks FormatChecks::read(const QString &installFolder)
{
    return from([&](int k) { return readTruthSetting(installFolder, QStringLiteral("Option4"), QStringLiteral("gs%1").arg(k)); });
}

QString CheckCuttingList(const CuttingList &list, const FormatChecks &checks)
{
    if (!list.sheet || list.pages.isEmpty())
        return QString();
    return ListChecker(list, checks).run();
}

void CheckCuttingLists(qint16 scope, const QString &workFolder)
{
    (void)workFolder;
    SharedState &s = state();
    s.errors.gsErr.clear();
    Application &app = storedApplication();
    // Pages with a blank window number are checked too: their faults are
    // logged like any other list's.
    forEachCuttingList(WalkStart::remember(app), scope, [&](const CuttingList &list) {
        const QString text = CheckCuttingList(list, FormatChecks::read(s.pt));
        if (!text.isEmpty())
            appendErrorLine(s.errors.gsErr, text, QStringLiteral(".\r\n"));
    }, BlankLists::Include);
}

} // namespace fenwright
