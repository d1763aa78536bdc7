/*
 * Gives each test its own copy of the install's settings file and two databases in a fresh
 * temporary folder, and points the settings and the shared state at that copy. SetUp must run
 * before any helper, since every helper resolves its paths from pt. TearDown empties the shared
 * state again. The helpers open one connection per call to read or change the copied databases,
 * pick the message-box lines out of the UI transcript, and check a cell's font colour.
 */
#include "summaries_fixture.h"

#include "common/ini.h"
#include "common/vb.h"
#include "fenwright/modules/settings_catalog.h"
#include "fenwright/modules/shared_state.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

namespace sumtest {

using namespace fx::excel;

void SummariesTest::SetUp()
{
    ensureApp();
    QDir().mkpath(QStringLiteral(FX_TEST_TMP));
    // QTemporaryDir deletes the folder when tmp is destroyed, and the XXXXXX suffix gives every
    // test a unique name.
    tmp = std::make_unique<QTemporaryDir>(QStringLiteral(FX_TEST_TMP "/summaries-XXXXXX"));
    pt = tmp->path();
    QDir(pt).mkpath(QStringLiteral("mdb"));
    QDir(pt).mkpath(QStringLiteral("temp"));
    for (const QString &name : {QStringLiteral("sysInfo.ini"), QStringLiteral("mdb/temp.mdb"), QStringLiteral("mdb/newdb.mdb")}) {
        if (!QFile::copy(QStringLiteral(FX_INSTALL_DIR "/") + name, pt + '/' + name))
            ADD_FAILURE() << "no shipped " << name.toStdString() << " in " FX_INSTALL_DIR;
        // Copied files keep the source's permissions, so owner read and write are set here to let
        // tests change the databases and settings.
        QFile::setPermissions(pt + '/' + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Points the database folder at the copied mdb, so no test touches the shipped databases.
    setSetting("Option", "Text2", pt + "/mdb");
    fenwright::SharedState &s = fenwright::state();
    s.MyApp = QVariant::fromValue<QObject *>(&app);
    s.pt = pt;
    // The shared state outlives a single test, so errors and collected materials are cleared here
    // to keep one test's leftovers out of the next.
    s.errors.clear();
    s.collectedMaterials.clear();
}

void SummariesTest::TearDown()
{
    fenwright::SharedState &s = fenwright::state();
    s.MyApp = QVariant();
    s.pt.clear();
    s.errors.clear();
    s.collectedMaterials.clear();
    s.ownLog.reset();
}

Workbook *SummariesTest::newBook()
{
    Workbook *book = app.workbooks()->add();
    book->activate();
    book->sheet(1)->select();
    return book;
}

void SummariesTest::setSetting(const QString &section, const QString &key, const QString &value)
{
    fx::WriteIni(fenwright::settingsPath(pt), section, key, value);
}

QStringList SummariesTest::messages() const
{
    QStringList out;
    for (const QString &line : ui.ui.transcript())
        if (line.startsWith(QStringLiteral("msgbox")))
            out << line;
    return out;
}

QStringList SummariesTest::rows(const QString &database, const QString &sql) const
{
    QStringList out;
    fx::db::Connection db = fx::db::Connection::open(pt + "/mdb", database);
    {
        QSqlQuery q = db.query(sql);
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i)
                fields << (q.value(i).isNull() ? QStringLiteral("NULL") : fx::vb::CStr(q.value(i)));
            out << fields.join('|');
        }
    }
    db.close();
    return out;
}

void SummariesTest::execute(const QString &database, const QString &sql, const QVariantList &values) const
{
    fx::db::Connection db = fx::db::Connection::open(pt + "/mdb", database);
    db.execute(sql, values);
    db.close();
}

bool SummariesTest::isRed(Worksheet &sheet, int row, int column) const
{
    // Colour index 3 is red in Excel's default palette.
    return sheet.cells(row, column).font().colorIndex().toInt() == 3;
}

} // namespace sumtest
