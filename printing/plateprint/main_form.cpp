/*
 * Fills Plateprint's window settings: sheet-plan caption, filter and report name, Platedoc as
 * document program, a fixed-size window.
 */
#include "main_form.h"

#include "printing/plateprint/sheet_layout.h"

namespace plateprint {

printing::PlanWindowConfig mainFormConfig()
{
    printing::PlanWindowConfig c;
    c.caption = QStringLiteral("板材优化打印");
    c.filter = QStringLiteral("板材优化报告 (*.bxt)");
    c.extension = QStringLiteral("bxt");
    c.reportName = QStringLiteral("板材优化报告");
    c.documentProgram = QStringLiteral("Platedoc");
    c.menuOrder = {QStringLiteral("open"), QStringLiteral("a1"), QStringLiteral("outFile"), QStringLiteral("save"),
                   QStringLiteral("a"), QStringLiteral("printf"), QStringLiteral("a2"), QStringLiteral("exit")};
    c.aboutName = QStringLiteral("about");
    c.fixedSize = true;
    // openPlan lays out patterns when the first line is inside, else draws a tagged plan for .bxt
    // files.
    c.layout = openPlan;
    return c;
}

} // namespace plateprint
