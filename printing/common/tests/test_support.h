#pragma once
// What the printing tests share: one application object and a scratch
// folder per test program under the build's test folder.
#include <QApplication>
#include <QDir>
#include <QString>

namespace printing_test {

inline QApplication &app()
{
    static int argc = 1;
    static char arg0[] = "printing_tests";
    static char *argv[] = {arg0, nullptr};
    // Never destroyed: the print support must not outlive it at exit.
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

// folder/name under the test folder (the folder is made); name "" gives the folder.
inline QString tmpPath(const QString &folder, const QString &name = QString())
{
    const QString d = QStringLiteral(FX_TEST_TMP) + QLatin1Char('/') + folder;
    QDir().mkpath(d);
    return name.isEmpty() ? d : d + QLatin1Char('/') + name;
}

} // namespace printing_test
