#include "template_apply.h"

#include "cutledger/forms/xl_form.h"
#include "cutledger/modules/page_insert.h"
#include "cutledger/modules/shared_state.h"
#include "common/vb.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/ui/ui_services.h"

#include <QFileInfo>
#include <algorithm>
#include <QPointer>

namespace cutledger {

namespace pages = fenwright::pages;
using namespace fx::excel;

namespace {

const QString kTitle = QStringLiteral("运行提示");

bool ask(const QString &question, fx::MsgDefault defaultButton = fx::MsgDefault::First)
{
    return fx::ui().messageBox(question, kTitle, fx::MsgButtons::YesNo, fx::MsgIcon::Question, defaultButton)
        == fx::MsgAnswer::Yes;
}

// The number of pages of a template workbook's sheet: its rows from row 1
// down to the last one holding a value or formula, in pages of 34 rows, each
// with the marker in column A of its first row. VbError 1004 naming the first
// page without it (nothing is inserted).
int templatePages(Worksheet &source)
{
    int lastRow = 0;
    for (const auto &[row, data] : source.rowMap())
        if (std::any_of(data.cells.begin(), data.cells.end(),
                        [](const fx::excel::Cell &c) { return c.hasFormula() || c.hasValue(); }))
            lastRow = row;
    const QVariant a1 = source.cellValue(1, pages::colA);
    if (!isError(a1) && fx::vb::Trim(fx::vb::CStr(a1)).isEmpty())
        throw fx::VbError(1004, QStringLiteral("模板的第一页没有下料图 (A1 为空)"));
    int count = 0;
    for (int t = 1; t <= lastRow; t += pages::kPageRows, ++count)
        if (!pages::isMarkerValue(source.cellValue(t, pages::colA)))
            throw fx::VbError(1004, QStringLiteral("模板的第%1页(第%2行起)A列没有“门窗立面”,这个模板不完整,没有引用任何内容,"
                                                   "请从完整的下料单重新导出它")
                                        .arg(count + 1)
                                        .arg(t));
    return count;
}

} // namespace

void ApplyTemplate(const QString &xlsPath, const std::function<void()> &onFailure)
{
    Application *app = nullptr;
    Workbook *templateBook = nullptr;
    QPointer<Workbook> target;
    QPointer<Worksheet> targetSheet;
    try {
        app = &storedApplication();
        target = app->activeWorkbook();
        targetSheet = app->activeSheet();
        if (!target || !targetSheet)
            throw fx::VbError::standard(91);
        // The row is kept whole: the engine's sheets are longer than 32767
        // rows. Where the reader finds no page boundary there, nothing is
        // asked or inserted.
        QList<pages::PagingFault> stopped;
        const int row = pageInsertionRow(*targetSheet, app->activeCell().row(), &stopped);
        if (row == 0) {
            fx::ui().messageBox(insertionRefusedText(stopped, app->activeCell().row()), kTitle, fx::MsgButtons::OK,
                                fx::MsgIcon::Exclamation);
            return;
        }
        if (ask(QStringLiteral("新建下料图之前,建议选将原文件保存,需要保存吗?"))) {
            // The shell's Save: a workbook without a file of its own, or a
            // read-only one, asks where it goes; cancelling that ends the
            // command unchanged.
            if (!app->userSave(target))
                return;
        }
        app->setScreenUpdating(false);
        if (!ask(stoppedPagesNotice(stopped) + QStringLiteral("即将在第%1行插入新的下料图,是否继续?").arg(row),
                 insertionQuestionDefault(stopped))) {
            app->setScreenUpdating(true);
            return;
        }
        if (xlsPath.isEmpty() || !QFileInfo(xlsPath).isFile())
            throw fx::VbError(1004, QStringLiteral("找不到模板文件 %1").arg(xlsPath));
        templateBook = app->workbooks()->open(xlsPath, true);
        Worksheet *source = templateBook->activeSheet();
        // The template's pages: 34 rows each from row 1 down to its last row
        // in use, each beginning with the marker. A page without it would be
        // left behind (the rows up to it went in alone under "引用成功!") or
        // go in as a page no command reads: the template is refused whole.
        const int pagesHeld = templatePages(*source);
        app->setScreenUpdating(true);
        const xlForm::Fields f = askPageInformation();
        for (int t = 1; t < 1 + pagesHeld * pages::kPageRows; t += pages::kPageRows)
            writePageInformation(source, t, f);
        app->setScreenUpdating(false);
        insertCopiedRows(*source, 1, pagesHeld * pages::kPageRows, *targetSheet, row);
        templateBook->close(false);
        templateBook = nullptr;
        app->setScreenUpdating(true);
        fx::ui().messageBox(QStringLiteral("引用成功!"), kTitle, fx::MsgButtons::OK, fx::MsgIcon::Information);
    } catch (const fx::VbError &e) {
        if (templateBook) {
            templateBook->close(false);
            // The user's workbook stays the active one.
            if (target && targetSheet) {
                target->activate();
                targetSheet->select();
            }
        }
        if (app)
            app->setScreenUpdating(true);
        showMessage(QStringLiteral("当前错误:") + e.description());
        if (onFailure)
            onFailure();
    }
}

} // namespace cutledger
