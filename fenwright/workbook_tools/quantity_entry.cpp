// Window quantity and area entry: the selected table (window number, count,
// frame area, opening area) is copied into the header cells I2, S2 and T2 of
// the pages of a cutting list carrying that window number, as "slsr1" to
// "slsr3" of "Option3" choose; a narrower table fills only the cells of the
// columns it has. A number's n-th table row fills its n-th list (pages of one
// number in a row on a sheet), in the order of workbooks, sheets and pages. Used
// table cells turn blue, written page cells red; pages without a table row
// and table rows used by no page are listed in slsrErr.
#include "cutting_list_page.h"
#include "workbook_tools.h"

#include "common/vb.h"
#include "fenwright/modules/error_texts.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "platform/ui/ui_services.h"

#include <QHash>
#include <QList>
#include <QPointer>

namespace fenwright {

using namespace fx::excel;
using namespace pages;

namespace {

const QString kTitle = QStringLiteral("系统提示");
constexpr int kBlack = 1;
constexpr int kBlue = 5;
constexpr int kRed = 3;

// Key, table column read and page cell written (column of the page's second row).
struct EntrySwitch {
    const char *key;
    int tableColumn;
    int pageColumn;
};
constexpr EntrySwitch kSwitches[] = {{"slsr1", 2, colI}, {"slsr2", 3, colS}, {"slsr3", 4, colT}};

} // namespace

void EnterWindowQuantities(qint16 scope, const QString &workFolder)
{
    (void)workFolder;
    Application &app = storedApplication();
    SharedState &s = state();
    const WalkStart start = WalkStart::remember(app);
    const Range table = app.selectionRange();

    // A refused table is a line of slsrErr too, so the run does not end as
    // if the quantities had been entered.
    auto refuse = [&](const QString &text, fx::MsgIcon icon) {
        fx::ui().messageBox(text, kTitle, fx::MsgButtons::OK, icon);
        s.errors.slsrErr = QStringLiteral("数量没有录入:") + text;
    };
    if (table.isNull() || table.columnsCount() < 2 || table.columnsCount() > 4) {
        refuse(QStringLiteral("当前所选区域少于2列或多于4列,请重新选择!"), fx::MsgIcon::Exclamation);
        return;
    }
    // The table's rows are counted in 16 bits: a larger selection (whole
    // columns) overflows before anything changes.
    if (table.rowsCount() > 32767)
        throw fx::VbError::standard(6);

    table.font().setColorIndex(kBlack);
    s.errors.slsrErr.clear();

    if (scope == 3) {
        refuse(QStringLiteral("窗号数量/面积输入不支持此项功能,请确认是否正确选择后重试!"), fx::MsgIcon::Information);
        return;
    }

    const int width = table.columnsCount();
    const int n = table.rowsCount();
    QList<bool> used(n, false);
    // The table's rows of each window number, in table order: the k-th row of
    // a number belongs to the k-th cutting list of that number in the walk's
    // order of workbooks, sheets and pages.
    QHash<QString, QList<int>> rowsOf;
    QStringList numbers;
    for (int i = 1; i <= n; ++i) {
        const QString number = valueText(table.cells(i, 1).value());
        if (!rowsOf.contains(number))
            numbers << number;
        rowsOf[number] << i;
    }
    QHash<QString, int> listsOf;       // lists of each number met so far
    QPointer<Worksheet> previousSheet; // the page before on the same sheet
    QString previousNumber;

    forEachPage(start, scope, CountTest::Off, [&](Worksheet &sheet, int top) {
        const QString number = windowNumber(sheet, top);
        // A page continues the list of the page before it on the same sheet
        // when both carry the same number (the walk hands over every marked
        // page of a sheet in turn, passing over only pages whose frame is off).
        const bool continues = previousSheet == &sheet && previousNumber == number;
        previousSheet = &sheet;
        previousNumber = number;
        if (!continues)
            ++listsOf[number];
        const int list = listsOf.value(number);
        const QList<int> candidates = rowsOf.value(number);
        auto pageLine = [&](const QString &tail) {
            appendErrorLine(s.errors.slsrErr,
                            QStringLiteral("文件:") + sheet.workbook()->name() + QStringLiteral("中,工作表:")
                                + sheet.name() + QStringLiteral("中,第") + QString::number(top)
                                + QStringLiteral("行窗号为") + number + tail,
                            kCrLf);
        };
        if (candidates.isEmpty()) {
            pageLine(QStringLiteral("的下料单没有找对应窗号,对应项没有进行录入!"));
            return;
        }
        if (list > candidates.size()) {
            pageLine(QStringLiteral("的下料单是该窗号的第%1个下料单,表中该窗号只有%2行,对应项没有进行录入!")
                         .arg(list)
                         .arg(candidates.size()));
            return;
        }
        const int found = candidates.at(list - 1);
        for (const EntrySwitch &sw : kSwitches) {
            if (!readTruthSetting(s.pt, QStringLiteral("Option3"), QLatin1String(sw.key)))
                continue;
            // The row is used by this page whatever the table's width.
            table.cells(found, 1).font().setColorIndex(kBlue);
            used[found - 1] = true;
            // Only the columns the table has are copied: the cells right of a
            // narrower table (a remark, another list) are the user's, not
            // values for this page, and the page cell keeps what it holds.
            if (sw.tableColumn > width)
                continue;
            const Range source = table.cells(found, sw.tableColumn);
            const Range target = sheet.cells(sheetRow(top, kHeaderRow), sw.pageColumn);
            target.setValue(source.value());
            source.font().setColorIndex(kBlue);
            target.font().setColorIndex(kRed);
        }
    });

    for (int i = 1; i <= n; ++i)
        if (!used[i - 1])
            appendErrorLine(s.errors.slsrErr,
                            QStringLiteral("窗号:") + untrimmedValueText(table.cells(i, 1).value())
                                + QStringLiteral("末找到对应下料单!"),
                            kCrLf);
    // A number whose rows and lists do not pair up is named once more as such.
    for (const QString &number : numbers) {
        const int rows = rowsOf.value(number).size();
        const int lists = listsOf.value(number);
        if (lists > 0 && rows != lists)
            appendErrorLine(s.errors.slsrErr,
                            QStringLiteral("窗号:") + number + QStringLiteral("在表中有%1行,在下料单中有%2个下料单,行与下料单不能一一对应!")
                                                                  .arg(rows)
                                                                  .arg(lists),
                            kCrLf);
    }
}

} // namespace fenwright
