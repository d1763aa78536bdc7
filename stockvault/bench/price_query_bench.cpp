// The price queries of a large job, with and without the quotation indexes:
// 2,000 windows with 20 profile pieces, 8 hardware items and 3 panes each,
// against price tables of 600 profiles, 400 hardware items and 60 glasses.
#include "platform/db/db.h"
#include "stockvault/core/quotation.h"
#include "stockvault/ui/data_form.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct Job {
    QTemporaryDir dir;
    fx::db::Connection conn;
};

std::unique_ptr<Job> makeJob(bool indexed)
{
    auto job = std::make_unique<Job>();
    job->conn = fx::db::Connection::open(job->dir.path(), QStringLiteral("newdb.mdb"), fx::db::OpenMode::CreateIfMissing);
    fx::db::Connection &c = job->conn;
    c.createMissingTables(fx::db::quotationTables());
    c.createMissingViews(fx::db::quotationViews());
    if (indexed)
        c.createMissingIndexes(fx::db::quotationIndexes());
    fx::db::Transaction tx(c);
    for (int i = 0; i < 600; ++i)
        c.execute(QStringLiteral("INSERT INTO lcName VALUES (?,?,?,?,?,0,'普通铝材',NULL)"),
                  {i, QStringLiteral("S%1").arg(i % 12), QStringLiteral("料%1").arg(i), QStringLiteral("P%1").arg(i), 0.5 + i % 7 * 0.1});
    for (int i = 0; i < 400; ++i)
        c.execute(QStringLiteral("INSERT INTO pjName VALUES (?,'五金',?,?,NULL,'个',?,1,NULL)"),
                  {i, QStringLiteral("件%1").arg(i / 2), QStringLiteral("G%1").arg(i % 2), 3.0 + i % 9});
    for (int i = 0; i < 60; ++i)
        c.execute(QStringLiteral("INSERT INTO blName VALUES (?,?,?,1,NULL)"), {i, QStringLiteral("玻%1").arg(i), 40.0 + i});
    for (int w = 1; w <= 2000; ++w) {
        c.execute(QStringLiteral("INSERT INTO MjTemp VALUES (?,?,?,2.0,2.4)"),
                  {w, QStringLiteral("S%1").arg(w % 12), QStringLiteral("C%1").arg(w)});
        for (int p = 0; p < 20; ++p)
            c.execute(QStringLiteral("INSERT INTO LcTemp VALUES (?,?,?)"), {w, QStringLiteral("P%1").arg((w * 7 + p) % 650), 600.0 + p * 50});
        for (int h = 0; h < 8; ++h)
            c.execute(QStringLiteral("INSERT INTO PjTemp VALUES (?,?,?,NULL,2)"),
                      {w, QStringLiteral("件%1").arg((w + h) % 210), QStringLiteral("G%1").arg(h % 2)});
        for (int g = 0; g < 3; ++g)
            c.execute(QStringLiteral("INSERT INTO BlTemp VALUES (?,?,0.8)"), {w, QStringLiteral("玻%1").arg((w + g) % 64)});
    }
    tx.commit();
    return job;
}

Job &job(bool indexed)
{
    static std::unique_ptr<Job> jobs[2];
    if (!jobs[indexed])
        jobs[indexed] = makeJob(indexed);
    return *jobs[indexed];
}

int readAll(fx::db::Connection &c, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = c.query(sql, values);
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

// What the quotation reads: every row of each price query, and the sums of one series.
void BM_PriceQueries(benchmark::State &state)
{
    fx::db::Connection &c = job(state.range(0) != 0).conn;
    for (auto _ : state) {
        int n = readAll(c, QStringLiteral("SELECT * FROM PriceLc"));
        n += readAll(c, QStringLiteral("SELECT * FROM PricePj"));
        n += readAll(c, QStringLiteral("SELECT * FROM PriceBl"));
        n += readAll(c, QStringLiteral("SELECT 隔热, 材料类别, SUM(长度*线重) FROM PriceLc WHERE 门窗系列 = ? GROUP BY 隔热, 材料类别"),
                     {QStringLiteral("S3")});
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(state.range(0) ? "indexed" : "no indexes");
}
BENCHMARK(BM_PriceQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One window's rows, as the editor's filter and the quotation per window read them.
void BM_OneWindow(benchmark::State &state)
{
    fx::db::Connection &c = job(state.range(0) != 0).conn;
    int w = 0;
    for (auto _ : state) {
        const QString number = QStringLiteral("C%1").arg(1 + (w++ % 2000));
        int n = readAll(c, QStringLiteral("SELECT * FROM PriceLc WHERE 窗号 = ?"), {number});
        n += readAll(c, QStringLiteral("SELECT ID FROM MjTemp WHERE 门窗系列 = ? AND 窗号 = ?"), {QStringLiteral("S1"), number});
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(state.range(0) ? "indexed" : "no indexes");
}
BENCHMARK(BM_OneWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The raw data editor's profile grid: the price query with each row's key.
void BM_EditorProfileGrid(benchmark::State &state)
{
    fx::db::Connection &c = job(true).conn;
    for (auto _ : state)
        benchmark::DoNotOptimize(readAll(c, stockvault::keyedSource(0) + QStringLiteral(" ORDER BY fx_key")));
}
BENCHMARK(BM_EditorProfileGrid)->Unit(benchmark::kMillisecond);

// The checks of the price records before a quotation (indexed): the items
// without a price, items with several records, and figures a shop can
// hardly mean (weights, prices and discounts of the records used).
void BM_PriceChecks(benchmark::State &state)
{
    fx::db::Connection &c = job(true).conn;
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(stockvault::missingPrices(c).size()); break;
        case 1: benchmark::DoNotOptimize(stockvault::priceDuplicates(c).size()); break;
        default: benchmark::DoNotOptimize(stockvault::priceFigureDoubt(c).size()); break;
        }
    }
    static const char *const labels[] = {"missingPrices", "priceDuplicates", "priceFigureDoubt"};
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_PriceChecks)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
