// Fuzz target for setting files: the input is the file. Keys are read from
// it, one is written, and what was written must read back while every other
// value stays as it was.
#include "common/ini.h"
#include "common/vb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fx-fuzz-ini-%1.ini").arg(QCoreApplication::applicationPid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const QString sections[] = {QStringLiteral("sysPath"), QStringLiteral("SYSPATH"), QStringLiteral("优化"), QStringLiteral("a")};
    const QString keys[] = {QStringLiteral("path1"), QStringLiteral("Path1"), QStringLiteral("锯口"), QStringLiteral("b")};
    QString before[4][4];
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 4; ++k)
            before[s][k] = fx::ReadIni(path, sections[s], keys[k]);
    const QString value = QStringLiteral("D:\\门窗\\新值");
    try {
        fx::WriteIni(path, QStringLiteral("优化"), QStringLiteral("锯口"), value);
    } catch (const fx::VbError &) {
        return 0; // the file could not be written: nothing to check
    }
    if (fx::ReadIni(path, QStringLiteral("优化"), QStringLiteral("锯口")) != value)
        abort();
    for (int s = 0; s < 4; ++s)
        for (int k = 0; k < 4; ++k)
            if (!(s == 2 && k == 2) && fx::ReadIni(path, sections[s], keys[k]) != before[s][k])
                abort();
    return 0;
}
