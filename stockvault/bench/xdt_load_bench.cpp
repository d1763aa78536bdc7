// Loading a large quotation data file: a job of 50,000 windows written as
// one million records (each window: 14 profile pieces, 2 panes, 3 hardware
// items and its window row), loaded into a quotation database with the
// shipped tables, price queries and indexes. Reports the file's size, the
// time of one load and the memory the load took beyond what the process
// held before it (peak resident set, from the kernel's accounting).
#include "common/gbk.h"
#include "platform/db/db.h"
#include "stockvault/core/xdt_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <memory>

namespace {

constexpr int kWindows = 50000;

// Resident set now and at its peak so far, in bytes.
qint64 residentNow()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return qint64(resident) * 4096;
}

qint64 residentPeak()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return qint64(u.ru_maxrss) * 1024;
}

struct Job {
    QTemporaryDir dir;
    QString file;
    qint64 bytes = 0;
    int lines = 0;
};

// Written record by record, so that making the file does not raise the peak.
std::unique_ptr<Job> writeJob()
{
    auto job = std::make_unique<Job>();
    job->file = job->dir.filePath(QStringLiteral("job.xdt"));
    QFile f(job->file);
    if (!f.open(QIODevice::WriteOnly))
        return nullptr;
    const QByteArray series[] = {fx::toGbk(QStringLiteral("90系列推拉窗")), fx::toGbk(QStringLiteral("50系列平开窗")),
                                 fx::toGbk(QStringLiteral("70系列推拉门"))};
    const QByteArray glass = fx::toGbk(QStringLiteral("5+9A+5中空玻璃"));
    const QByteArray handle = fx::toGbk(QStringLiteral("执手")), roller = fx::toGbk(QStringLiteral("滑轮"));
    QByteArray out;
    for (int w = 1; w <= kWindows; ++w) {
        const QByteArray id = QByteArray::number(w);
        for (int p = 0; p < 14; ++p)
            out += "1|" + id + "|TL90-" + QByteArray::number(p % 11 + 1).rightJustified(2, '0') + '|'
                + QByteArray::number(0.6 + (w * 7 + p) % 900 / 100.0, 'g', 7) + "\r\n";
        for (int g = 0; g < 2; ++g)
            out += "2|" + id + '|' + glass + '|' + QByteArray::number(0.3 + (w + g) % 50 / 100.0, 'g', 7) + "\r\n";
        out += "3|" + id + '|' + handle + "|ZS-50|" + fx::toGbk(QStringLiteral("铝合金")) + "|2\r\n";
        out += "3|" + id + '|' + roller + "|HL-90||4\r\n";
        out += "3|" + id + "|" + fx::toGbk(QStringLiteral("毛条")) + "|5*7||12.4\r\n";
        out += "4|" + id + '|' + series[w % 3] + "|C" + id + "|2.19|2.25\r\n";
        job->lines += 20;
        if (out.size() > (1 << 20)) {
            f.write(out);
            out.clear();
        }
    }
    f.write(out);
    job->bytes = f.size();
    return job;
}

void BM_LoadMillionLineXdt(benchmark::State &state)
{
    const std::unique_ptr<Job> job = writeJob();
    if (!job) {
        state.SkipWithError("cannot write the file");
        return;
    }
    fx::db::Connection conn =
        fx::db::Connection::open(job->dir.path(), QStringLiteral("newdb.mdb"), fx::db::OpenMode::CreateIfMissing);
    conn.createMissingTables(fx::db::quotationTables());
    conn.createMissingViews(fx::db::quotationViews());
    conn.createMissingIndexes(fx::db::quotationIndexes());
    double seconds = 0;
    qint64 extra = 0;
    for (auto _ : state) {
        const qint64 before = residentNow();
        const auto start = std::chrono::steady_clock::now();
        stockvault::loadXdtFile(conn, job->file);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        extra = std::max<qint64>(extra, residentPeak() - before);
    }
    state.counters["lines"] = job->lines;
    state.counters["file_MB"] = double(job->bytes) / (1 << 20);
    state.counters["load_s"] = seconds;
    state.counters["peak_extra_MB"] = double(extra) / (1 << 20);
    state.counters["rows"] = conn.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM LcTemp) + (SELECT COUNT(*) FROM BlTemp)"
                                                        " + (SELECT COUNT(*) FROM PjTemp) + (SELECT COUNT(*) FROM MjTemp)"))
                                 .toDouble();
}
BENCHMARK(BM_LoadMillionLineXdt)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
