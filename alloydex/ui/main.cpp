// Alloydex, the metal handbook.
#include "alloydex/ui/main_window.h"
#include "alloydex/ui/texts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(alloydex::kProgramTitle);
    alloydex::TfrmMetalManual window(QApplication::applicationFilePath());
    window.show();
    return app.exec();
}
