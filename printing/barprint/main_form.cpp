#include "main_form.h"

#include "printing/barprint/bar_layout.h"

namespace barprint {

namespace {

printing::PlanWindowConfig config()
{
    printing::PlanWindowConfig c;
    c.caption = QStringLiteral("线材优化打印");
    c.filter = QStringLiteral("线材优化报告 (*.xxt)");
    c.extension = QStringLiteral("xxt");
    c.documentProgram = QStringLiteral("Bardoc");
    c.menuOrder = {QStringLiteral("open"), QStringLiteral("a1"), QStringLiteral("outFile"), QStringLiteral("save"),
                   QStringLiteral("a2"), QStringLiteral("printf"), QStringLiteral("a"), QStringLiteral("exit")};
    c.aboutName = QStringLiteral("About");
    return c;
}

} // namespace

MainForm::MainForm(const QString &programFolder, QWidget *parent)
    : printing::PlanWindow(config(), programFolder, parent)
{
}

void MainForm::openFile(const QString &path)
{
    layoutBarPlan(preview().document(), path);
    preview().show();
}

} // namespace barprint
