// Sashmill: the window strength calculator.
#include "common/save_file.h"
#include "sashmill/ui/main_form.h"

#include "platform/ui/ui_services.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Runs before the application object and any window exist, so the setting holds from the start
    // of the run.
    fx::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    fx::installChineseTranslations();
    sashmill::MainForm form;
    fx::setProgramWindow(&form);
    form.showMaximized();
    return app.exec();
}
