// Loading the shipped system data file (read, inflate, parse, decode the
// pictures), as the handbook does at every start.
#include "alloydex/core/data_files.h"

#include <QFile>
#include <benchmark/benchmark.h>

using namespace alloydex;

// Each iteration loads the whole file into a new HandbookData, so the timing covers the complete
// read, inflate, parse and picture decoding and not a reuse of earlier state.
static void BM_LoadShippedSystemFile(benchmark::State &state)
{
    // FX_INSTALL_DIR is pasted in front of the file name as a string literal, so the path is fixed
    // when the benchmark is built.
    const QString path = QStringLiteral(FX_INSTALL_DIR "/Alloydex.Dat");
    for (auto _ : state) {
        HandbookData d;
        // A failed load stops the run with an error instead of timing a partial load.
        if (!d.LoadDataFile(path, SystemFile)) {
            state.SkipWithError("Alloydex.Dat does not load");
            break;
        }
        // Using the catalogue count keeps the compiler from dropping the load as unused work.
        benchmark::DoNotOptimize(d.SystemCatalog->Count());
    }
    // Throughput counts the file's size on disk, not the size of the inflated data.
    state.SetBytesProcessed(state.iterations() * QFile(path).size());
}
BENCHMARK(BM_LoadShippedSystemFile)->Unit(benchmark::kMicrosecond);

static void BM_SaveSystemPayload(benchmark::State &state)
{
    HandbookData d;
    d.LoadDataFile(QStringLiteral(FX_INSTALL_DIR "/Alloydex.Dat"), SystemFile);
    // Only the serialisation is timed here; the file is loaded once before the loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(d.DataFileBytes(SystemFile));
}
BENCHMARK(BM_SaveSystemPayload)->Unit(benchmark::kMicrosecond);
