/*
 * Keeps the running progress in one file-wide pointer that ScopedRunProgress sets and later
 * restores, so scopes can nest; pageWords turns a sheet position into words, and the two report
 * functions pass words on only while a pointer is set.
 */
#include "run_progress.h"

#include "platform/excel/workbook.h"

namespace fenwright {

namespace {
RunProgress *g_progress = nullptr;
}

RunProgress *runProgress() { return g_progress; }

ScopedRunProgress::ScopedRunProgress(RunProgress *progress) : m_previous(g_progress) { g_progress = progress; }

ScopedRunProgress::~ScopedRunProgress() { g_progress = m_previous; }

QString pageWords(fx::excel::Worksheet &sheet, int top)
{
    const QString book = sheet.workbook() ? sheet.workbook()->name() : QString();
    QString words = QStringLiteral("工作簿 %1，工作表 %2").arg(book, sheet.name());
    // Worked: top 35 gives (34 / 34) + 1 = page 2, "第 2 页(第 35 行)"; tops 1 to 34 give page 1.
    if (top > 0)
        words += QStringLiteral("，第 %1 页(第 %2 行)").arg((top - 1) / 34 + 1).arg(top);
    return words;
}

void reportPage(fx::excel::Worksheet &sheet, int top)
{
    if (g_progress)
        g_progress->at(pageWords(sheet, top));
}

void reportStep(const QString &words)
{
    if (g_progress)
        g_progress->at(words);
}

} // namespace fenwright
