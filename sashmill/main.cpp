// Sashmill: the window strength calculator.
#include "sashmill/ui/main_form.h"

#include "platform/ui/ui_services.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    fx::installChineseTranslations();
    sashmill::MainForm form;
    form.showMaximized();
    return app.exec();
}
