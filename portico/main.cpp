#include "splash.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    portico::Form1 form;
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    return app.exec();
}
