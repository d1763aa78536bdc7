#pragma once
// The template library xltDb.mdb: one record a stored cutting list (table
// data: ID, mc series, xl name, bmp elevation picture, xls workbook, bz
// description) and the two pick lists of the page-information dialog (xmName
// project names, xcys profile colours). Every command of the add-in that
// reads or stores templates goes through this class: the template export,
// the template browser, the panel's template tab and the page-information
// dialog. Every series, name and description travels as a bound parameter,
// so an apostrophe in them is just a character.
//
// The library's folder is the key Text1 of section Option of pt\sysInfo.ini
// (the settings editor's "下料模板数据库"), resolved against the install
// folder like every folder setting; the key Text2 is the quotation database.
#include "platform/db/db.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace cutledger {

// The folder of a database that key (section Option of pt\sysInfo.ini)
// names, resolved against the install folder. An empty setting raises
// VbError 76 naming the setting: the settings file or the key missing, or no
// folder given for the database fileName.
QString databaseFolderSetting(const QString &pt, const QString &key, const QString &fileName);

// The folder that holds pt's template library (Text1).
QString templateLibraryFolder(const QString &pt);

// Series and name of one record, as the trees list them.
struct TemplateEntry {
    QString series;
    QString name;
};

// One whole record of data.
struct TemplateRecord {
    qint64 id = 0;
    QString series;          // mc
    QString name;            // xl
    QByteArray bmp;          // the bytes of a bitmap file (may be empty)
    QByteArray xls;          // the bytes of the template's workbook file
    QVariant description;    // bz: a text, or null when the user gave none
};

class TemplateLibrary {
public:
    // Opens xltDb.mdb in the library folder of pt (see above). The folder and
    // the file must exist: VbError 76 or the database's error otherwise.
    static TemplateLibrary open(const QString &pt);
    static TemplateLibrary openFolder(const QString &folder);

    // The series, each once, in the order of their first record.
    QStringList seriesNames();
    // The template names of one series, each once, in the order of their first record.
    QStringList templateNames(const QString &series);
    // Series and name of every record, in stored order (repeated pairs included).
    QList<TemplateEntry> entries();
    // The IDs of the records of one series, in stored order: a browser pages
    // through them and reads each record with record().
    QList<qint64> templateIds(const QString &series);
    // One record by ID; nothing when no record has it.
    std::optional<TemplateRecord> record(qint64 id);
    // The first record of a series and name; nothing when there is none.
    std::optional<TemplateRecord> find(const QString &series, const QString &name);
    // Adds a record (a second one with the same series and name is allowed);
    // an empty description is stored as null. Returns the new ID.
    qint64 add(const TemplateRecord &record);

    // The pick lists, each value once, in the order they were added.
    QStringList projectNames(); // xmName
    QStringList colours();      // xcys

    fx::db::Connection &connection() { return m_conn; }

private:
    explicit TemplateLibrary(fx::db::Connection conn) : m_conn(std::move(conn)) {}
    QStringList column(const QString &sql, const QVariantList &values = {});
    std::optional<TemplateRecord> firstRecord(const QString &where, const QVariantList &values);

    fx::db::Connection m_conn;
};

} // namespace cutledger
