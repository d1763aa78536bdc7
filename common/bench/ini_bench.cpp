// Reading the settings of a large settings file: the editor reads some three
// hundred keys one by one from a sysInfo.ini grown to 10 MB.
#include "common/ini.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_ReadKeysOfALargeSettingsFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sysInfo.ini");
    {
        QByteArray text;
        for (int s = 0; text.size() < state.range(0) << 20; ++s) {
            text += "[Section" + QByteArray::number(s) + "]\r\n";
            for (int k = 0; k < 50; ++k)
                text += "key" + QByteArray::number(k) + "=D:\\\\门窗\\\\value " + QByteArray::number(s * 50 + k) + "\r\n";
        }
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
    }
    for (auto _ : state)
        for (int i = 0; i < 300; ++i)
            benchmark::DoNotOptimize(fx::ReadIni(path, QStringLiteral("Section%1").arg(i * 7), QStringLiteral("key%1").arg(i % 50)));
}
BENCHMARK(BM_ReadKeysOfALargeSettingsFile)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace
