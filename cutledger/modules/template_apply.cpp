#include "template_apply.h"

#include "cutledger/forms/xl_form.h"
#include "cutledger/modules/page_insert.h"
#include "cutledger/modules/shared_state.h"
#include "common/vb.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/ui/ui_services.h"

#include <QFileInfo>
#include <QPointer>

namespace cutledger {

namespace pages = fenwright::pages;
using namespace fx::excel;

namespace {

const QString kTitle = QStringLiteral("运行提示");

bool ask(const QString &question)
{
    return fx::ui().messageBox(question, kTitle, fx::MsgButtons::YesNo, fx::MsgIcon::Question) == fx::MsgAnswer::Yes;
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
        if (!ask(stoppedPagesNotice(stopped) + QStringLiteral("即将在第%1行插入新的下料图,是否继续?").arg(row))) {
            app->setScreenUpdating(true);
            return;
        }
        if (xlsPath.isEmpty() || !QFileInfo(xlsPath).isFile())
            throw fx::VbError(1004, QStringLiteral("找不到模板文件 %1").arg(xlsPath));
        templateBook = app->workbooks()->open(xlsPath, true);
        const xlForm::Fields f = askPageInformation();
        app->setScreenUpdating(true);

        Worksheet *source = templateBook->activeSheet();
        int t = 1;
        while (fx::vb::CStr(source->cells(t, pages::colA).value()) != QString()) {
            writePageInformation(source, t, f);
            t += pages::kPageRows;
        }
        app->setScreenUpdating(false);
        if (t == 1)
            throw fx::VbError(1004, QStringLiteral("模板的第一页没有下料图 (A1 为空)"));
        insertCopiedRows(*source, 1, t - 1, *targetSheet, row);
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
