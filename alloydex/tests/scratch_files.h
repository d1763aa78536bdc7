#pragma once
// Scratch folders and files for the tests that read and write data files.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace alloydex::test {

// An empty folder area/name under the build's test folder.
inline QString scratchDir(const char *area, const char *name)
{
    const QString dir = QStringLiteral(FX_TEST_TMP "/") + QLatin1String(area) + QLatin1Char('/') + QLatin1String(name);
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace alloydex::test
