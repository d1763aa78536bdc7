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

#include <cstdio>
#include <cstdlib>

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

// Runs one step of the engine. The engine's errors (VbError: what a user
// sees as a message, such as a damaged file refused or a range too large to
// read) end that step and are no finding; anything else escapes to the
// fuzzer as one.
template <class Step>
bool engineStep(Step &&step)
{
    try {
        step();
        return true;
    } catch (const fx::VbError &) {
        return false;
    }
}

// Opens path, reads every cell value, saves a copy and opens that again.
// Each step stands alone: a sheet whose cells cannot all be read at once
// (its used range is the whole sheet) is still recalculated and saved.
inline void openReadAndSave(const QString &path)
{
    useScriptedUi();
    fx::excel::Application app;
    app.setDisplayAlerts(false);
    fx::excel::Workbook *book = nullptr;
    if (!engineStep([&] { book = app.workbooks()->open(path); }))
        return; // refused with a message: what a damaged file must give
    engineStep([&] { book->calculate(); });
    for (fx::excel::Worksheet *ws : book->worksheets())
        engineStep([&] { (void)ws->usedRange().value(); });
    const QString copy = scratchFolder() + QStringLiteral("/copy.xlsx");
    if (!engineStep([&] { book->saveCopyAs(copy); }))
        return;
    // What the engine writes, it must read: a refusal here is a finding.
    fx::excel::Application again;
    again.setDisplayAlerts(false);
    fx::excel::Workbook *back = nullptr;
    try {
        back = again.workbooks()->open(copy);
    } catch (const fx::VbError &e) {
        fprintf(stderr, "the engine does not read the copy it saved: %s\n", qPrintable(e.description()));
        abort();
    }
    engineStep([&] { back->calculate(); });
}

inline void writeFile(const QString &path, const uint8_t *data, size_t size)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(reinterpret_cast<const char *>(data), qint64(size));
}

} // namespace excel_fuzz
