/*
 * Checks that the item quantities and the area formulas of cutting lists depend on a window-count
 * cell in column I, collecting messages and colouring faulty cells. ListCheck visits each page of
 * one list. It checks the S and T areas of the page's second row, then the profile, glass and
 * hardware rows up to the first empty name cell, and hands each quantity to quantity(). quantity()
 * sorts a cell into invalid, not a formula, or not linked. With autoLink, rewrite either re-points
 * a foreign count reference or multiplies the formula by the list's count. checkScope runs Numgl
 * over every list in the chosen scope with screen updating off, then appends the paging faults.
 */
#include "quantity_link.h"

#include "common/gbk.h"
#include "common/helpers.h"
#include "common/vb.h"
#include "fenwright/modules/error_texts.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/excel/excel.h"
#include "platform/excel/workbook_helpers.h"

#include <QFile>

namespace fenwright::browser {

using namespace fenwright::pages;
using fx::excel::Area;
using fx::excel::Range;

namespace {

// Colour index for faulty quantities; a glass formula that is only unlinked gets 33 instead.
constexpr int kFaultFont = 3;       // red
constexpr int kGlassUnlinkedFont = 33; // sky blue

// An invalid variant or an empty string both count as empty; the row loops in run stop at such a
// cell.
bool holdsNothing(const Range &cell)
{
    const QVariant v = cell.value();
    return !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

class ListCheck {
public:
    ListCheck(const CuttingList &list, bool autoLink) : m_list(list), m_autoLink(autoLink)
    {
        m_listCountRow = list.firstRow + 1;
    }

    QString run(bool doGlass, bool doHardware, bool doProfiles)
    {
        Worksheet &sheet = *m_list.sheet;
        auto cell = [&](int row, int column) { return sheet.cells(row, column); };
        for (int top : m_list.pages) {
            // This must be set before any check of the page, because linked also accepts this
            // page's own count cell.
            m_pageCountRow = top + 1;
            areas(top);
            if (doProfiles) {
                // Profile rows end at the first empty name cell in N. The item number in the
                // message is j - 2.
                for (int j = kProfileFirstRow; j <= kProfileLastRow; ++j) {
                    const int row = sheetRow(top, j);
                    if (holdsNothing(cell(row, colN)))
                        break;
                    quantity(cell(row, colQ), QStringLiteral("铝材栏中第"), j - 2, false);
                }
            }
            if (doGlass) {
                // Glass rows are keyed on column K, their quantity is in J, and they are numbered
                // j - 4 in the message.
                for (int j = kGlassFirstRow; j <= kGlassLastRow; ++j) {
                    const int row = sheetRow(top, j);
                    if (holdsNothing(cell(row, colK)))
                        break;
                    quantity(cell(row, colJ), QStringLiteral("玻璃栏中第"), j - 4, true);
                }
            }
            if (doHardware) {
                for (int slot = 0; slot < kHardwareSlots; ++slot) {
                    const HardwareSlot h = hardwareSlot(top, slot);
                    if (holdsNothing(cell(h.row, h.nameColumn)))
                        break;
                    // Hardware items are numbered 1 to 8 within each group of eight, so slot 9 is
                    // reported as item 2.
                    quantity(cell(h.row, h.quantityColumn()), QStringLiteral("配件栏中第"), slot % 8 + 1, false);
                }
            }
        }
        // The window number comes from column G of the first page's second row.
        if (m_messages.isEmpty() || m_list.pages.isEmpty())
            return QString();
        return QStringLiteral("窗号") + cellText(sheet, m_list.pages.first() + 1, colG) + QStringLiteral("存在以下错误:")
               + m_messages;
    }

private:
    // Messages are separated by commas. The autoLink notes are appended straight after the message
    // they belong to, without a comma.
    void add(const QString &word, int item, const QString &text)
    {
        if (!m_messages.isEmpty())
            m_messages += QLatin1Char(',');
        m_messages += word + QString::number(item) + text;
    }

    // A quantity that reads another list's count cell (a page copied from
    // that list for a new window) reads this list's instead; any other is
    // multiplied by the list's count.
    void rewrite(const Range &c)
    {
        const QString formula = c.formula();
        // A formula that reads another list's count cell is re-pointed to this list's count row
        // and is not multiplied as well.
        if (!foreignCounts(formula).isEmpty()) {
            c.setFormula(repointCountReferences(formula, m_list.sheet->name(), m_list.firstRow, m_list.lastRow,
                                                m_listCountRow));
            return;
        }
        // Text without a leading = is used as it stands. With the list starting at row 35, "=2*3"
        // becomes "=(2*3)*I36".
        QString e = formula;
        if (e.startsWith(QLatin1Char('=')))
            e.remove(0, 1);
        c.setFormula(QStringLiteral("=(") + e + QStringLiteral(")*I") + QString::number(m_listCountRow));
    }

    QList<int> foreignCounts(const QString &formula) const
    {
        // Only text starting with = is searched; the sheet name and the list's row span decide
        // which count references count as foreign.
        return formula.startsWith(QLatin1Char('='))
            ? foreignCountRows(formula, m_list.sheet->name(), m_list.firstRow, m_list.lastRow)
            : QList<int>();
    }

    // The areas of a page (S and T of its second row), as far as they are
    // formulas over a window count: one reading another list's count cell
    // and not this list's gives that list's windows' area. Named, and with
    // automatic linking re-pointed to this list's count.
    void areas(int top)
    {
        for (const auto &[column, word] : {std::pair{int(colS), QStringLiteral("洞口面积")},
                                            std::pair{int(colT), QStringLiteral("铝框面积")}}) {
            const Range c = m_list.sheet->cells(top + 1, column);
            // Constants and areas already linked pass without a message.
            if (!c.hasFormula() || linked(c))
                continue;
            const QList<int> rows = foreignCounts(c.formula());
            if (rows.isEmpty())
                continue;
            if (!m_messages.isEmpty())
                m_messages += QLatin1Char(',');
            // Only the first foreign count row is named; a formula copied from a list whose count
            // is in row 70 gives I70.
            m_messages += QStringLiteral("第%1行的%2未与本下料单的数量相关联(读的是I%3)").arg(top + 1).arg(word).arg(rows.first());
            if (m_autoLink) {
                rewrite(c);
                m_messages += QStringLiteral(",已关联");
            }
            // The cell is coloured red whether or not it was re-linked.
            c.font().setColorIndex(kFaultFont);
        }
    }

    // Whether the cells the formula depends on include the list's or this
    // page's count cell. The cells themselves are compared, so a reference to
    // I20 does not pass for I2, and a range over the count cell does.
    bool linked(const Range &c) const
    {
        Range precedents;
        try {
            // precedents raises when nothing on this sheet is referenced, and that case is treated
            // as not linked.
            precedents = c.precedents();
        } catch (const fx::VbError &) {
            return false;   // a formula over constants or other sheets only
        }
        for (const Area &a : precedents.areaList())
            if (a.contains(m_listCountRow, colI) || a.contains(m_pageCountRow, colI))
                return true;
        return false;
    }

    void quantity(const Range &c, const QString &word, int item, bool glass)
    {
        // An invalid value is reported first and is never rewritten; only valid cells reach the
        // formula and link checks.
        if (fx::IsBadCell(c, true)) {
            add(word, item, QStringLiteral("行中数量为非法数值"));
            c.font().setColorIndex(kFaultFont);
        } else if (!fx::IsLetterFormula(c.formula())) {
            add(word, item, QStringLiteral("行中数量不是公式"));
            if (m_autoLink) {
                rewrite(c);
                m_messages += QStringLiteral(",已与总数关联");
            }
            c.font().setColorIndex(kFaultFont);
        } else if (!linked(c)) {
            add(word, item, QStringLiteral("行中数量末与总数相关联"));
            if (m_autoLink) {
                rewrite(c);
                m_messages += QStringLiteral(",已关联");
            }
            // A glass quantity that is a formula but unlinked gets sky blue; every other fault is
            // red.
            c.font().setColorIndex(glass ? kGlassUnlinkedFont : kFaultFont);
        }
    }

    const CuttingList &m_list;
    bool m_autoLink;
    // Both are overwritten before use: the list row in the constructor, the page row per page.
    int m_listCountRow = 2, m_pageCountRow = 2;
    QString m_messages;
};

} // namespace

QString Numgl(const CuttingList &list, bool autoLink, bool doGlass, bool doHardware, bool doProfiles)
{
    return ListCheck(list, autoLink).run(doGlass, doHardware, doProfiles);
}

QString checkScope(const LinkChoices &choices, QStringList *stopped)
{
    Application &app = storedApplication();
    const WalkStart start = WalkStart::remember(app);
    QString log;
    // faults is constructed before the walk so that it gathers the places the walk passes over or
    // stops at; its lines are read afterwards.
    PagingFaults faults;
    app.setScreenUpdating(false);
    try {
        forEachCuttingList(start, choices.scope, [&](const CuttingList &list) {
            // Check4 is autoLink, Check2 glass, Check3 hardware and Check1 profiles. Any nonzero
            // value, including 2, turns a check on.
            const QString result = Numgl(list, choices.check[4] != 0, choices.check[2] != 0,
                                         choices.check[3] != 0, choices.check[1] != 0);
            if (!result.isEmpty())
                appendErrorLine(log, result, QStringLiteral(".") + kCrLf);
        });
    } catch (...) {
        app.setScreenUpdating(true);
        throw;
    }
    app.setScreenUpdating(true);
    const QStringList lines = faults.lines(QStringLiteral(",第%1行以后的下料单没有检查数量关联"),
                                           QStringLiteral(",这页下料单没有检查数量关联"));
    for (const QString &line : lines)
        appendErrorLine(log, line, QStringLiteral(".") + kCrLf);
    // The fault lines go both into the log and to the caller for the closing message.
    if (stopped)
        *stopped = lines;
    return log;
}

void writeLinkageLog(const QString &installFolder, const QString &log)
{
    // Replaced whole; a failure (full disk …) is error 75 naming the file and why.
    const QString text = log.isEmpty() ? QString() : QStringLiteral("数量关联操作日志:") + kCrLf + log + kCrLf;
    // An empty log writes an empty text, not a file with only the heading.
    const QString error = publishErrorLog(installFolder, text);
    if (!error.isEmpty())
        throw fx::VbError(75, error);
}

} // namespace fenwright::browser
