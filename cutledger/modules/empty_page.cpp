#include "empty_page.h"

#include "cutledger/forms/xl_form.h"
#include "cutledger/modules/page_insert.h"
#include "cutledger/modules/shared_state.h"
#include "common/paths.h"
#include "common/vb.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/ui/ui_services.h"

namespace cutledger {

namespace pages = fenwright::pages;
using namespace fx::excel;

void InsertEmptyList()
{
    Application &app = storedApplication();
    Workbook *book = app.activeWorkbook();
    Worksheet *sheet = app.activeSheet();
    if (!book || !sheet)
        throw fx::VbError::standard(91);
    // The row is kept whole: the engine's sheets are longer than 32767 rows.
    QList<pages::PagingFault> stopped;
    const int row = pageInsertionRow(*sheet, app.activeCell().row(), &stopped);
    if (row == 0) {
        fx::ui().messageBox(insertionRefusedText(stopped, app.activeCell().row()), QStringLiteral("运行提示"),
                            fx::MsgButtons::OK, fx::MsgIcon::Exclamation);
        return;
    }
    // A question that names a fault of the pages answers No on Enter.
    const QString question = stoppedPagesNotice(stopped) + QStringLiteral("即将在第%1行插空下料表,是否继续?").arg(row);
    if (fx::ui().messageBox(question, QStringLiteral("运行提示"), fx::MsgButtons::YesNo, fx::MsgIcon::Question,
                            insertionQuestionDefault(stopped))
        != fx::MsgAnswer::Yes)
        return;

    app.setScreenUpdating(false);
    Workbook *format = app.workbooks()->open(fx::joinPath(state().pt, QStringLiteral("\\标准格式\\下料图框格式.xls")), true);
    const xlForm::Fields f = askPageInformation();
    app.setScreenUpdating(true);

    // The header cells of the page, in this order, on the format's active sheet "gs".
    Worksheet *gs = format->activeSheet();
    writePageInformation(gs, 1, f);

    app.setScreenUpdating(false);
    Worksheet *source = format->sheet(QStringLiteral("gs"));
    source->select();
    insertCopiedRows(*source, 1, pages::kPageRows, *sheet, row);
    format->close(false);
    app.setScreenUpdating(true);
    showMessage(QStringLiteral("下料图表引用成功!"));
}

} // namespace cutledger
