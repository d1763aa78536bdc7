// Stockvault: the quotation workspace. The command line names one quotation
// data file to load at start.
#include "stockvault/ui/main_form.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    stockvault::MainForm form(QCoreApplication::applicationDirPath(), app.arguments().mid(1).join(QLatin1Char(' ')));
    form.show();
    return app.exec();
}
