// Plateprint: shows and prints a sheet plan (report or tagged plan); started with the report's path.
#include "common/save_file.h"
#include "printing/plateprint/main_form.h"
#include "printing/common/plan_common.h"

#include "platform/ui/ui_services.h"

#include <QApplication>

int main(int argc, char **argv)
{
    fx::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    fx::installChineseTranslations();
    printing::PlanWindow form(plateprint::mainFormConfig(), QString());
    form.show();
    form.load(printing::commandLineText(app.arguments().mid(1)));
    return app.exec();
}
