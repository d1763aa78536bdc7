// Window quantity and area entry: the selected table (window number, count,
// frame area, opening area) is copied into the header cells I2, S2 and T2 of
// every page carrying that window number, as "slsr1" to "slsr3" of "Option3"
// choose; a narrower table fills only the cells of the columns it has. Used
// table cells turn blue, written page cells red; pages without a table row
// and table rows used by no page are listed in slsrErr.
#include "cutting_list_page.h"
#include "workbook_tools.h"

#include "common/vb.h"
#include "fenwright/modules/error_texts.h"
#include "fenwright/modules/setting_values.h"
#include "fenwright/modules/shared_state.h"
#include "platform/ui/ui_services.h"

#include <QList>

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

    if (table.isNull() || table.columnsCount() < 2 || table.columnsCount() > 4) {
        fx::ui().messageBox(QStringLiteral("当前所选区域少于2列或多于4列,请重新选择!"), kTitle, fx::MsgButtons::OK,
                            fx::MsgIcon::Exclamation);
        return;
    }
    // The table's rows are counted in 16 bits: a larger selection (whole
    // columns) overflows before anything changes.
    if (table.rowsCount() > 32767)
        throw fx::VbError::standard(6);

    table.font().setColorIndex(kBlack);
    s.errors.slsrErr.clear();

    if (scope == 3) {
        fx::ui().messageBox(QStringLiteral("窗号数量/面积输入不支持此项功能,请确认是否正确选择后重试!"), kTitle,
                            fx::MsgButtons::OK, fx::MsgIcon::Information);
        return;
    }

    const int width = table.columnsCount();
    QList<bool> used(table.rowsCount(), false);

    forEachPage(start, scope, CountTest::Off, [&](Worksheet &sheet, int top) {
        const QString number = windowNumber(sheet, top);
        const int n = table.rowsCount();
        int found = 0;
        for (int i = 1; i <= n && !found; ++i)
            if (valueText(table.cells(i, 1).value()) == number)
                found = i;
        if (!found) {
            appendErrorLine(s.errors.slsrErr,
                            QStringLiteral("文件:") + sheet.workbook()->name() + QStringLiteral("中,工作表:")
                                + sheet.name() + QStringLiteral("中,第") + QString::number(top)
                                + QStringLiteral("行窗号为") + number
                                + QStringLiteral("的下料单没有找对应窗号,对应项没有进行录入!"),
                            kCrLf);
            return;
        }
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

    const int n = table.rowsCount();
    for (int i = 1; i <= n; ++i)
        if (i > used.size() || !used[i - 1])
            appendErrorLine(s.errors.slsrErr,
                            QStringLiteral("窗号:") + untrimmedValueText(table.cells(i, 1).value())
                                + QStringLiteral("末找到对应下料单!"),
                            kCrLf);
}

} // namespace fenwright
