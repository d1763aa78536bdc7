// make-sample-job OUTPUT.xlsx: writes the sample job (see sample_job.h).
#include "sample_job.h"

#include "common/vb.h"
#include "platform/excel/application.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication qapp(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: make-sample-job OUTPUT.xlsx\n";
        return 2;
    }
    try {
        fx::excel::Application app;
        fx::excel::Workbook *book = app.workbooks()->add();
        fx::samples::buildSampleJob(book);
        app.setDisplayAlerts(false); // the sample is written again over its last version
        book->saveAs(args[1]);
    } catch (const fx::VbError &e) {
        QTextStream(stderr) << "make-sample-job: " << e.description() << "\n";
        return 1;
    }
    return 0;
}
