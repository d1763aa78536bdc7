/*
 * Fills in the configuration printing::PlanWindow uses for Barprint: caption, file filter and
 * extension, report name, the Bardoc document program, the order of the menu entries and the
 * layout step. The window calls the layout callback with its preview document and the plan's path.
 */
#include "main_form.h"

#include "printing/barprint/bar_layout.h"

namespace barprint {

printing::PlanWindowConfig mainFormConfig()
{
    printing::PlanWindowConfig c;
    c.caption = QStringLiteral("线材优化打印");
    c.filter = QStringLiteral("线材优化报告 (*.xxt)");
    c.extension = QStringLiteral("xxt");
    c.reportName = QStringLiteral("线材优化报告");
    c.documentProgram = QStringLiteral("Bardoc");
    c.menuOrder = {QStringLiteral("open"), QStringLiteral("a1"), QStringLiteral("outFile"), QStringLiteral("save"),
                   QStringLiteral("a2"), QStringLiteral("printf"), QStringLiteral("a"), QStringLiteral("exit")};
    c.aboutName = QStringLiteral("About");
    // The callback's third argument is not used; layoutBarPlan shows its own messages.
    c.layout = [](fx::preview::Document &doc, const QString &path, QString &) { layoutBarPlan(doc, path); };
    return c;
}

} // namespace barprint
