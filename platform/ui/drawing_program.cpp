/*
 * Reads and writes the chosen drawing program as the CadProgram value in one fixed settings store;
 * an unset value reads back as an empty string.
 */
#include "drawing_program.h"

#include <QSettings>

namespace fx {

namespace {
QSettings shellSettings() { return QSettings(QStringLiteral("Fenestrix"), QStringLiteral("fenestrix-shell")); }
} // namespace

QString drawingProgramSetting() { return shellSettings().value(QStringLiteral("CadProgram")).toString(); }

void setDrawingProgramSetting(const QString &program)
{
    QSettings s = shellSettings();
    s.setValue(QStringLiteral("CadProgram"), program);
}

} // namespace fx
