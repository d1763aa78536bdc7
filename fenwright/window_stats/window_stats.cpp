// The per-window statistics jobs. The three share one run (filter, output
// workbook, walk, blocks) and differ only in the values of their Member:
// where the items of a page stand, which cells they test and which cell the
// filter compares.
#include "window_stats.h"

#include "common/paths.h"
#include "common/vb.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/excel/excel.h"
#include "platform/excel/workbook_helpers.h"
#include "platform/ui/ui_services.h"

#include <QList>
#include <QStringList>

namespace fenwright {

using namespace fx::excel;
using namespace pages;

namespace {

const QString kSection = QStringLiteral("Option3");
const QString kTitle = QStringLiteral("系统提示");

// What an item's field must hold for the item to be counted.
enum class CellTest {
    NoError,   // anything but an error value
    NotBlank,  // no error value, not blank after trimming
    Number,    // no error value, not blank, a number
};

// The cells of one item on the page: its sheet row and the column of each field.
struct ItemCells {
    int row;
    QList<int> columns;
};

// One member of the family: everything in which the profile, glass and
// hardware jobs differ.
struct Member {
    QString JobErrorTexts::*errorText;
    QString caseKey;              // on: texts compared as typed
    QString prompt;               // first line, by the settings
    QString promptTail;           // after CR LF
    QString defaultAnswer;
    bool starCountsAll;           // a filter of "*" alone counts every item
    int filterField;              // the field whose text the filter compares
    int stopField;                // a blank one ends the page's items
    QList<CellTest> tests;        // one per field
    QString fileName, sheetName;
    QStringList header;
    bool countTestInList;         // scope 3 reads only the list's counted pages
    QList<ItemCells> (*items)(int top);
};

// The answer of the input box, trimmed (an empty text on Cancel).
QString askFilter(const Member &m)
{
    const fx::InputResult r = fx::ui().inputBox(m.prompt + QStringLiteral("\r\n") + m.promptTail, kTitle, m.defaultAnswer);
    return r.cancelled ? QString() : fx::vb::Trim(r.text);
}

bool failsTest(const Range &cell, CellTest test)
{
    switch (test) {
    case CellTest::NoError:
        return isError(cell.value());
    case CellTest::NotBlank:
        return fx::IsBadCell(cell, false);
    case CellTest::Number:
        return fx::IsBadCell(cell, true);
    }
    return true;
}

// One run of a member: the filter, the blocks being gathered, the output sheet.
class StatisticsRun {
public:
    StatisticsRun(const Member &m, bool caseSensitive, const QString &filter, Worksheet &out)
        : m_member(m), m_caseSensitive(caseSensitive), m_filter(filter), m_out(out)
    {
    }

    void header()
    {
        for (int c = 0; c < m_member.header.size(); ++c)
            m_out.cells(1, c + 1).setValue(m_member.header[c]);
    }

    // The items of the given pages of one list, written as one block. A list
    // without a window number gives no block, but its faulty rows are logged.
    void list(Worksheet &sheet, const QString &windowNumber, int firstRow, const QList<int> &tops)
    {
        const bool collect = !windowNumber.isEmpty();
        QList<QStringList> items;
        for (int top : tops)
            readPage(sheet, top, items, collect);
        if (collect)
            writeBlock(cellText(sheet, firstRow, colF), windowNumber, items);
    }

private:
    QString folded(const QString &text) const { return m_caseSensitive ? text : text.toUpper(); }

    // A blank key (a hardware slot without a code) matches only "*".
    bool accepts(const QString &key) const
    {
        if (m_member.starCountsAll && m_filter == QStringLiteral("*"))
            return true;
        return !key.isEmpty() && m_filter.contains(key);
    }

    void readPage(Worksheet &sheet, int top, QList<QStringList> &items, bool collect)
    {
        for (const ItemCells &item : m_member.items(top)) {
            if (cellText(sheet, item.row, item.columns[m_member.stopField]).isEmpty())
                return;
            bool bad = false;
            for (int f = 0; f < item.columns.size() && !bad; ++f)
                bad = failsTest(sheet.cells(item.row, item.columns[f]), m_member.tests[f]);
            if (bad) {
                appendErrorLine(state().errors.*m_member.errorText,
                                statisticsFaultLine(sheet.workbook()->name(), sheet.name(), item.row), kCr);
                continue;
            }
            if (!collect)
                continue;
            if (!accepts(folded(cellText(sheet, item.row, item.columns[m_member.filterField]))))
                continue;
            QStringList fields;
            for (int column : item.columns) {
                fields << cellText(sheet, item.row, column);
                sheet.cells(item.row, column).font().setColorIndex(3);
            }
            items << fields;
        }
    }

    // Series and window number on the block's first row only; a window with
    // no counted item writes nothing.
    void writeBlock(const QString &series, const QString &windowNumber, const QList<QStringList> &items)
    {
        if (items.isEmpty())
            return;
        m_out.cells(m_row, 1).setValue(series);
        m_out.cells(m_row, 2).setValue(windowNumber);
        for (const QStringList &fields : items) {
            for (int f = 0; f < fields.size(); ++f)
                m_out.cells(m_row, 3 + f).setValue(fields[f]);
            ++m_row;
        }
    }

    const Member &m_member;
    bool m_caseSensitive;
    QString m_filter;
    Worksheet &m_out;
    int m_row = 2;
};

void runMember(const Member &m, bool caseSensitive, qint16 scope, const QString &workFolder)
{
    QString filter = askFilter(m);
    if (!caseSensitive)
        filter = filter.toUpper();
    if (filter.isEmpty())
        return;

    Application &app = storedApplication();
    const WalkStart start = WalkStart::remember(app);

    Workbook *book = app.workbooks()->add();
    book->saveAs(fx::joinPath(workFolder, QStringLiteral("\\") + m.fileName), -4143);
    Worksheet *out = book->sheet(QStringLiteral("Sheet1"));
    out->setName(m.sheetName);

    StatisticsRun run(m, caseSensitive, filter, *out);
    run.header();
    forEachCuttingList(start, scope, [&](const CuttingList &list) {
        const bool everyPage = scope == 3 && !m.countTestInList;
        run.list(*list.sheet, list.windowNumber, list.pages.first(), everyPage ? list.pages : list.countedPages);
    }, BlankLists::Include);

    book->activate();
    out->select();
}

bool setting(const QString &key) { return readTruthSetting(state().pt, kSection, key); }

QList<ItemCells> profileItems(int top)
{
    QList<ItemCells> items;
    for (int p = kProfileFirstRow; p <= kProfileLastRow; ++p)
        items.append({sheetRow(top, p), {colN, colO, colP, colQ, colR}});
    return items;
}

QList<ItemCells> glassItems(int top)
{
    QList<ItemCells> items;
    for (int p = kGlassFirstRow; p <= kGlassLastRow; ++p)
        items.append({sheetRow(top, p), {colK, colH, colI, colJ}});
    return items;
}

QList<ItemCells> hardwareItems(int top)
{
    QList<ItemCells> items;
    for (int s = 0; s < kHardwareSlots; ++s) {
        const HardwareSlot slot = hardwareSlot(top, s);
        items.append({slot.row, {slot.nameColumn, slot.codeColumn(), slot.unitColumn(), slot.quantityColumn(),
                                 slot.requirementColumn()}});
    }
    return items;
}

const QString kCountAllTail = QStringLiteral("统计多种','作分隔,统计所有用'*'表示.");

} // namespace

void BuildWindowProfileStats(qint16 scope, const QString &workFolder)
{
    state().errors.chlcErr.clear();
    const bool caseSensitive = setting(QStringLiteral("chlc1"));
    const bool byName = setting(QStringLiteral("chlc2"));
    const bool byCode = setting(QStringLiteral("chlc3"));

    Member m;
    m.errorText = &JobErrorTexts::chlcErr;
    m.prompt = byName ? QStringLiteral("请输入要统计的主材名称;") : QStringLiteral("请输入要统计的主材代号;");
    m.promptTail = QStringLiteral("统计多种','作分隔.");
    m.starCountsAll = false;
    // Settings with neither button on filter on the code, as the prompt then asks.
    m.filterField = byName && !byCode ? 0 : 1;
    m.stopField = 1;
    m.tests = {CellTest::NotBlank, CellTest::NotBlank, CellTest::Number, CellTest::Number, CellTest::NoError};
    m.fileName = QStringLiteral("窗号主材统计.xls");
    m.sheetName = QStringLiteral("统计表_主材");
    m.header = {QStringLiteral("门窗系列"), QStringLiteral("门窗代号"), QStringLiteral("型材名称"), QStringLiteral("型材代号"),
                QStringLiteral("长度"),     QStringLiteral("数量"),     QStringLiteral("角度")};
    m.countTestInList = false;
    m.items = profileItems;
    runMember(m, caseSensitive, scope, workFolder);
}

void BuildWindowGlassStats(qint16 scope, const QString &workFolder)
{
    state().errors.chblErr.clear();
    const bool caseSensitive = setting(QStringLiteral("chbl1"));
    const bool byName = setting(QStringLiteral("chbl2"));
    const bool byWidth = setting(QStringLiteral("chbl3"));
    const bool byHeight = setting(QStringLiteral("chbl4"));

    Member m;
    m.errorText = &JobErrorTexts::chblErr;
    m.prompt = byName ? QStringLiteral("请输入要统计的玻璃名称;")
                      : byWidth ? QStringLiteral("请输入要统计的玻璃宽;") : QStringLiteral("请输入要统计的玻璃高;");
    m.promptTail = kCountAllTail;
    m.defaultAnswer = QStringLiteral("*");
    m.starCountsAll = true;
    // Fields: name, width, height, quantity. A later button replaces an earlier
    // one; with none on the height is compared, as the prompt then asks.
    m.filterField = byHeight ? 2 : byWidth ? 1 : byName ? 0 : 2;
    m.stopField = 1;
    m.tests = {CellTest::NotBlank, CellTest::Number, CellTest::Number, CellTest::Number};
    m.fileName = QStringLiteral("窗号玻璃统计.xls");
    m.sheetName = QStringLiteral("统计表_玻璃");
    m.header = {QStringLiteral("门窗系列"), QStringLiteral("门窗代号"), QStringLiteral("玻璃名称"),
                QStringLiteral("玻璃宽"),   QStringLiteral("玻璃高"),   QStringLiteral("数量")};
    m.countTestInList = true;
    m.items = glassItems;
    runMember(m, caseSensitive, scope, workFolder);
}

void BuildWindowHardwareStats(qint16 scope, const QString &workFolder)
{
    state().errors.chpjErr.clear();
    const bool caseSensitive = setting(QStringLiteral("chpj1"));
    const bool byName = setting(QStringLiteral("chpj2"));
    const bool byCode = setting(QStringLiteral("chpj3"));

    Member m;
    m.errorText = &JobErrorTexts::chpjErr;
    m.prompt = byName ? QStringLiteral("请输入要统计的配件名称;") : QStringLiteral("请输入要统计的配件代号;");
    m.promptTail = kCountAllTail;
    m.defaultAnswer = QStringLiteral("*");
    m.starCountsAll = true;
    // Fields: name, code, unit, quantity, requirement; with neither button on the code.
    m.filterField = byName && !byCode ? 0 : 1;
    m.stopField = 0;
    m.tests = {CellTest::NoError, CellTest::NoError, CellTest::NoError, CellTest::Number, CellTest::NoError};
    m.fileName = QStringLiteral("窗号配件统计.xls");
    m.sheetName = QStringLiteral("统计表_配件");
    m.header = {QStringLiteral("门窗系列"), QStringLiteral("门窗代号"), QStringLiteral("配件名称"), QStringLiteral("配件代号"),
                QStringLiteral("单位"),     QStringLiteral("数量"),     QStringLiteral("技术要求")};
    m.countTestInList = true;
    m.items = hardwareItems;
    runMember(m, caseSensitive, scope, workFolder);
}

} // namespace fenwright
