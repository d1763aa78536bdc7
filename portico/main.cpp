#include "splash.h"

#include "common/save_file.h"
#include "platform/ui/ui_services.h"

#include <QApplication>

int main(int argc, char **argv)
{
    fx::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    fx::installChineseTranslations();
    portico::Form1 form;
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    // The splash is the program's only window, and a splash window does not
    // count as the last window closing: the program ends with its timer.
    QObject::connect(form.Timer1, &QTimer::timeout, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    form.show();
    return app.exec();
}
