// Fuzz target for the plan reports that Barprint and Plateprint read: the
// first byte picks the reader (bar plan, sheet plan report, tagged sheet
// plan), the rest is the file in code page 936.
#include "platform/ui/scripted_ui.h"
#include "printing/barprint/bar_layout.h"
#include "printing/plateprint/sheet_layout.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    static fx::ScriptedUi ui;
    fx::setUi(&ui);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 100000)
        return 0;
    static const QString folder = [] {
        QString f = QDir::tempPath() + QStringLiteral("/fx-fuzz-plans-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(f);
        return f;
    }();
    const int kind = data[0] % 3;
    const QString path = folder + (kind == 2 ? QStringLiteral("/plan.bxt") : QStringLiteral("/plan.txt"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    fx::preview::Document doc;
    QString planFile;
    try {
        if (kind == 0)
            barprint::layoutBarPlan(doc, path);
        else
            plateprint::openPlan(doc, path, planFile);
    } catch (const std::exception &) {
    }
    return 0;
}
