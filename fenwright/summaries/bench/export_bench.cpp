// The statistics pass and the quotation data export over one sheet holding the
// most pages a sheet holds (963, rows 1 to 32742): one window per page, with
// two profile rows, one glass row and one hardware slot. Each job writes about
// 3,900 rows into its database in one transaction.
#include "fenwright/modules/settings_catalog.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/summaries/summaries.h"
#include "fenwright/workbook_tools/tests/page_fixture.h"
#include "platform/db/db.h"
#include "platform/ui/scripted_ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace fx::excel;
using namespace fenwright::pages;

namespace {

// The page count; the checks after each run expect per-page row counts multiplied by it.
constexpr int kPages = 963;

// One benchmark's fixture: a scripted UI, an application, a temporary install folder and one sheet
// full of pages. The shared state points at the application and folder; the destructor clears both
// so later code does not see them.
struct JobSetup {
    fx::ScopedScriptedUi ui;
    Application app;
    QTemporaryDir folder;
    Worksheet *sheet = nullptr;

    JobSetup()
    {
        QDir(folder.path()).mkpath(QStringLiteral("mdb"));
        QDir(folder.path()).mkpath(QStringLiteral("temp"));
        for (const QString &name : {QStringLiteral("sysInfo.ini"), QStringLiteral("mdb/temp.mdb"), QStringLiteral("mdb/newdb.mdb")}) {
            // sysInfo.ini and the two databases are copied from the build's install folder into
            // the temporary one.
            QFile::copy(QStringLiteral(FX_INSTALL_DIR "/") + name, folder.filePath(name));
            // Owner read and write are set on each copy, so the copies can be written even when
            // the installed files are read-only.
            QFile::setPermissions(folder.filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        Workbook *book = app.workbooks()->add();
        sheet = book->sheet(1);
        for (int p = 0; p < kPages; ++p)
            wbtest::writePage(*sheet, 1 + p * kPageRows, wbtest::page(QStringLiteral("C%1").arg(p + 1)));
        sheet->select();
        fenwright::state().MyApp = QVariant::fromValue<QObject *>(&app);
        fenwright::state().pt = folder.path();
    }
    ~JobSetup()
    {
        fenwright::state().MyApp = QVariant();
        fenwright::state().pt.clear();
    }
    // Counts the rows of one table in a database of the fixture's mdb folder.
    int rows(const char *database, const char *table)
    {
        fx::db::Connection db = fx::db::Connection::open(folder.filePath(QStringLiteral("mdb")), QString::fromLatin1(database));
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)).toInt();
    }
};

} // namespace

static void BM_ExportQuotationData963Pages(benchmark::State &state)
{
    wbtest::ensureApp();
    JobSetup s;
    for (auto _ : state)
        fenwright::ExportQuotationData(2);
    // Expected counts per page: two profile rows, and one row in the second table.
    if (s.rows("newdb.mdb", "LcTemp") != 2 * kPages || s.rows("newdb.mdb", "MjTemp") != kPages)
        state.SkipWithError("the export wrote other rows than expected");
}
BENCHMARK(BM_ExportQuotationData963Pages)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_CollectMaterials963Pages(benchmark::State &state)
{
    wbtest::ensureApp();
    JobSetup s;
    // Scope 2 with all three kinds of item. The counts are read from temp.mdb, which the pass
    // fills from its own run database after committing.
    for (auto _ : state)
        fenwright::CollectMaterials(2, true, true, true);
    if (s.rows("temp.mdb", "lcTemp") != 2 * kPages || s.rows("temp.mdb", "pjTemp") != kPages)
        state.SkipWithError("the statistics pass wrote other rows than expected");
}
BENCHMARK(BM_CollectMaterials963Pages)->Unit(benchmark::kMillisecond)->Iterations(3);
