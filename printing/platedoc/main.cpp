// Platedoc: a new, empty document with 2 cm side margins beside a sheet plan.
#include "common/save_file.h"
#include "printing/common/plan_common.h"
#include "printing/platedoc/start_document.h"

#include "platform/ui/ui_services.h"

#include <QApplication>

int main(int argc, char **argv)
{
    fx::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    fx::installChineseTranslations();
    const QString doc = platedoc::startDocument(printing::commandLineText(app.arguments().mid(1)),
                                                QCoreApplication::applicationDirPath());
    return doc.isEmpty() ? 1 : 0;
}
