#pragma once
// What the workbook fuzz targets share: a scratch folder of the process, a
// scripted user interface (a circular reference or a question must not open
// a window), and a run of the reader over a file with everything read back.
#include "platform/excel/excel.h"
#include "platform/ui/scripted_ui.h"

#include "common/vb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace excel_fuzz {

inline const QString &scratchFolder()
{
    static const QString folder = [] {
        QString f = QDir::tempPath() + QStringLiteral("/fx-fuzz-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

inline void useScriptedUi()
{
    static fx::ScriptedUi ui;
    fx::setUi(&ui);
    ui.clearTranscript();
}

// Opens path, reads every cell value, saves a copy and opens that again.
inline void openReadAndSave(const QString &path)
{
    useScriptedUi();
    fx::excel::Application app;
    app.setDisplayAlerts(false);
    fx::excel::Workbook *book = nullptr;
    try {
        book = app.workbooks()->open(path);
    } catch (const fx::VbError &) {
        return; // refused with a message: what a damaged file must give
    }
    book->calculate();
    for (fx::excel::Worksheet *ws : book->worksheets())
        (void)ws->usedRange().value();
    const QString copy = scratchFolder() + QStringLiteral("/copy.xlsx");
    try {
        book->saveCopyAs(copy);
    } catch (const fx::VbError &) {
        return;
    }
    fx::excel::Application again;
    again.setDisplayAlerts(false);
    fx::excel::Workbook *back = again.workbooks()->open(copy); // what the engine writes, it must read
    back->calculate();
}

inline void writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(reinterpret_cast<const char *>(data), qint64(size));
}

} // namespace excel_fuzz
