// The statistics pass: every profile row, glass row and hardware slot of the
// counted pages in scope becomes one row of the run's own scratch database,
// which the summary sheets group afterwards and which then replaces the
// rows of the install folder's temp.mdb. Values are bound: texts as the
// trimmed cell texts, the cells that passed the number test as the number the
// test accepted (cellNumber): quantities as numbers, lengths and sizes in
// their text columns as that number's text.
#include "job_support.h"
#include "summaries.h"

#include "common/paths.h"
#include "common/scratch.h"
#include "common/vb.h"
#include "fenwright/modules/error_texts.h"
#include "fenwright/modules/shared_state.h"
#include "fenwright/workbook_tools/cutting_list_page.h"
#include "platform/db/db.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <optional>

namespace fenwright {

using namespace fx::excel;
using namespace pages;
using namespace summaries;

namespace {

class Collector {
public:
    Collector(fx::db::Connection &db, Application &app, qint16 scope) : m_db(db), m_app(app), m_scope(scope) {}

    const QList<CollectedProfile> &profilesTaken() const { return m_profiles; }

    void profiles(Worksheet &sheet, int top)
    {
        forEachProfileRow(sheet, top, [&](int r, bool faulty) {
            if (faulty)
                return appendErrorLine(state().errors.lcErr, faultLine(r), kCr);
            CollectedProfile p{m_app.activeWorkbook()->name(), sheet.name(), r, itemText(sheet, r, colN),
                               itemText(sheet, r, colO), numberText(sheet, r, colP), itemText(sheet, r, colR),
                               cellNumber(sheet, r, colQ)};
            m_db.execute(QStringLiteral("INSERT INTO lcTemp (lcmc,lcdh,lcgg,lcsl,lcjd) VALUES(?,?,?,?,?)"),
                         {p.name, p.code, p.length, p.quantity, p.angle});
            m_profiles << p;
            markRed(sheet, r, colN, colR);
        });
    }

    void glass(Worksheet &sheet, int top)
    {
        forEachGlassRow(sheet, top, [&](int r, bool faulty) {
            if (faulty)
                return appendErrorLine(state().errors.blErr, faultLine(r), kCr);
            m_db.execute(QStringLiteral("INSERT INTO blTemp (blmc,blw,blh,blsl) VALUES(?,?,?,?)"),
                         {itemText(sheet, r, colK), numberText(sheet, r, colH), numberText(sheet, r, colI),
                          cellNumber(sheet, r, colJ)});
            markRed(sheet, r, colH, colK);
        });
    }

    void hardware(Worksheet &sheet, int top)
    {
        forEachHardwareSlot(sheet, top, [&](const HardwareSlot &s, bool faulty) {
            // Under scope 0 the hardware lines are joined with CR LF.
            if (faulty)
                return appendErrorLine(state().errors.pjErr, faultLine(s.row), m_scope == 0 ? kCrLf : kCr);
            const int c = s.nameColumn;
            m_db.execute(QStringLiteral("INSERT INTO pjTemp (pjmc,pjdh,pjdw,pjsl,pjjs) VALUES(?,?,?,?,?)"),
                         {itemText(sheet, s.row, c), itemText(sheet, s.row, c + 1), itemText(sheet, s.row, c + 2),
                          cellNumber(sheet, s.row, c + 3), itemText(sheet, s.row, c + 4)});
            markRed(sheet, s.row, c, c + 4);
        });
    }

private:
    QString faultLine(int row) const
    {
        return statisticsFaultLine(m_app.activeWorkbook()->name(), m_app.activeSheet()->name(), row);
    }

    // A number for a text column: as VB writes the number ("1,200" -> "1200").
    static QString numberText(Worksheet &sheet, int row, int column)
    {
        return fx::vb::CStr(cellNumber(sheet, row, column));
    }

    fx::db::Connection &m_db;
    Application &m_app;
    qint16 m_scope;
    QList<CollectedProfile> m_profiles;
};

// The tables of the scratch database and the columns the job writes.
struct ScratchTable {
    const char *name;
    const char *columns;
};
constexpr ScratchTable kScratchTables[] = {
    {"lcTemp", "lcmc,lcdh,lcgg,lcsl,lcjd"},
    {"blTemp", "blmc,blw,blh,blsl"},
    {"pjTemp", "pjmc,pjdh,pjdw,pjsl,pjjs"},
};

QString scratchDatabaseFolder() { return fx::joinPath(state().pt, QStringLiteral("\\mdb")); }

// This run's own scratch database: a new file in this program's own scratch
// folder with the tables as the install folder's temp.mdb defines them.
// Every program started from one install folder collects into its own, so
// another program's collection never empties or fills the tables this run's
// summary reads. The columns the job writes are read in temp.mdb first, so
// a database or a table that is not there is named as before.
fx::db::Connection makeRunDatabase(QString &path)
{
    QStringList schema;
    {
        fx::db::Connection shared = fx::db::Connection::open(scratchDatabaseFolder(), QStringLiteral("temp.mdb"));
        for (const ScratchTable &t : kScratchTables)
            shared.queryForward(QStringLiteral("SELECT %1 FROM %2 LIMIT 0")
                                    .arg(QString::fromLatin1(t.columns), QString::fromLatin1(t.name)));
        QSqlQuery q = shared.queryForward(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite~_%' ESCAPE '~' ORDER BY rowid"));
        while (q.next())
            schema << q.value(0).toString();
    }
    const QString folder = fx::ownScratchFolder(fx::joinPath(state().pt, QStringLiteral("\\temp")));
    path = folder + QStringLiteral("/temp.mdb");
    for (const QString &file : {path, path + QStringLiteral("-journal")})
        if (QFileInfo::exists(file) && !QFile::remove(file))
            throw fx::VbError(75, QStringLiteral("路径/文件访问错误:“%1”").arg(fx::shownPath(file)));
    fx::db::Connection run = fx::db::Connection::open(folder, QStringLiteral("temp.mdb"), fx::db::OpenMode::CreateIfMissing);
    fx::db::Transaction t(run);
    for (const QString &sql : schema)
        run.execute(sql);
    t.commit();
    return run;
}

// Puts the rows of this run's database into the install folder's temp.mdb,
// whole: its three tables are emptied and filled in one transaction (a
// program that holds the database is waited for, as the database layer
// shows), so temp.mdb holds one collection's rows, never a mix of two.
void publishRunDatabase(const QString &path)
{
    fx::db::Connection shared = fx::db::Connection::open(scratchDatabaseFolder(), QStringLiteral("temp.mdb"));
    shared.execute(QStringLiteral("ATTACH DATABASE ? AS run"), {path});
    {
        fx::db::Transaction t(shared, fx::db::TransactionMode::Immediate);
        for (const ScratchTable &table : kScratchTables) {
            const QString name = QString::fromLatin1(table.name), columns = QString::fromLatin1(table.columns);
            shared.execute(QStringLiteral("DELETE FROM main.%1").arg(name));
            shared.execute(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM run.%1").arg(name, columns));
        }
        t.commit();
    }
    shared.execute(QStringLiteral("DETACH DATABASE run"));
    shared.close();
}

} // namespace

void CollectMaterials(qint16 scope, bool doProfiles, bool doGlass, bool doHardware)
{
    std::optional<fx::db::Connection> db;
    QString runDatabase;
    state().collectedMaterials.clear();
    state().collectedProfiles.clear();
    try {
        Application &app = storedApplication();
        const WalkStart start = WalkStart::remember(app);
        db = makeRunDatabase(runDatabase);
        state().errors.lcErr.clear();
        // One transaction for the job: one write to disk at the end, and an
        // error leaves the tables as they were before the run.
        db->begin();
        Collector collector(*db, app, scope);
        forEachPage(start, scope, CountTest::On, [&](Worksheet &sheet, int top) {
            if (doProfiles)
                collector.profiles(sheet, top);
            if (doGlass)
                collector.glass(sheet, top);
            if (doHardware)
                collector.hardware(sheet, top);
        }, RowLimit::SixteenBit);
        db->commit();
        db->close();
        state().collectedMaterials = runDatabase;
        state().collectedProfiles = collector.profilesTaken();
    } catch (const std::exception &e) {
        recordJobError(e);
        if (db && db->isOpen()) {
            db->rollback();
            db->close();
        }
        JobErrorTexts &texts = state().errors;
        noteRolledBack(doProfiles ? texts.lcErr : doGlass ? texts.blErr : texts.pjErr,
                       QStringLiteral("材料统计因错误中止(当前错误:%1),材料数据表保持运行前的内容:"
                                      "本次标红的单元格没有计入,材料统计汇总表没有生成。")
                           .arg(jobErrorDescription(e)));
        texts.collectionRolledBack = true;
        return;
    }
    // The run's summary reads the run's own rows whatever becomes of temp.mdb;
    // a temp.mdb that could not take them keeps the rows it had, and the run
    // does not end as if it held this run's.
    try {
        publishRunDatabase(runDatabase);
    } catch (const fx::VbError &e) {
        state().errors.notes << QStringLiteral("材料数据表没有更新(当前错误:%1),其中仍是此前的数据;"
                                               "本次的材料统计汇总表照常由本次统计的数据生成。")
                                    .arg(e.description());
    }
}

} // namespace fenwright
