// Sashmill: the window strength calculator.
#include "sashmill/ui/main_form.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    sashmill::MainForm form;
    form.showMaximized();
    return app.exec();
}
