// Barprint: shows and prints a bar plan report; started with the report's path.
#include "common/save_file.h"
#include "printing/barprint/main_form.h"
#include "printing/common/plan_common.h"

#include "platform/ui/ui_services.h"

#include <QApplication>

int main(int argc, char **argv)
{
    fx::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    fx::installChineseTranslations();
    printing::PlanWindow form(barprint::mainFormConfig(), QString());
    form.show();
    form.load(printing::commandLineText(app.arguments().mid(1)));
    return app.exec();
}
