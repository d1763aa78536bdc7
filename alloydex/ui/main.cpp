// Alloydex, the metal handbook.
#include "alloydex/ui/main_window.h"
#include "alloydex/ui/texts.h"

#include "common/save_file.h"
#include "platform/ui/first_window.h"
#include "platform/ui/ui_services.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    fx::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    fx::installChineseTranslations();
    QApplication::setApplicationName(alloydex::kProgramTitle);
    // The window gets the program's own path; its constructor derives the system and user data
    // file names and the help folder from it.
    alloydex::TfrmMetalManual window(QApplication::applicationFilePath());
    fx::fitFirstWindow(&window);
    window.show();
    return app.exec();
}
