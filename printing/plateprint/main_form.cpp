#include "main_form.h"

#include "printing/plateprint/sheet_layout.h"

namespace plateprint {

namespace {

printing::PlanWindowConfig config()
{
    printing::PlanWindowConfig c;
    c.caption = QStringLiteral("板材优化打印");
    c.filter = QStringLiteral("板材优化报告 (*.bxt)");
    c.extension = QStringLiteral("bxt");
    c.documentProgram = QStringLiteral("Platedoc");
    c.menuOrder = {QStringLiteral("open"), QStringLiteral("a1"), QStringLiteral("outFile"), QStringLiteral("save"),
                   QStringLiteral("a"), QStringLiteral("printf"), QStringLiteral("a2"), QStringLiteral("exit")};
    c.aboutName = QStringLiteral("about");
    c.fixedSize = true;
    return c;
}

} // namespace

MainForm::MainForm(const QString &programFolder, QWidget *parent)
    : printing::PlanWindow(config(), programFolder, parent)
{
}

void MainForm::openFile(const QString &path)
{
    QString plan = planFile();
    openPlan(preview().document(), path, plan);
    setPlanFile(plan);
    preview().show();
}

} // namespace plateprint
