/*
 * Gives access to the template database xltDb.mdb. Its folder comes from the Option section of
 * pt\sysInfo.ini, and a TemplateLibrary wraps one connection to it. Queries read the data table
 * (series mc, name xl, picture bmp, workbook xls, note bz) and the xmName and xcys lists. Name
 * lists keep first-appearance order through rowid; record lookups give the earliest matching row
 * or nothing.
 */
#include "template_library.h"

#include "common/ini.h"
#include "common/paths.h"

#include <QSqlQuery>

namespace cutledger {

QString databaseFolderSetting(const QString &pt, const QString &key, const QString &fileName)
{
    const QString ini = fx::joinPath(pt, QStringLiteral("\\sysInfo.ini"));
    const QString value = fx::ReadIni(ini, QStringLiteral("Option"), key);
    // An empty setting raises error 76 naming the ini file, section, key and the database file; a
    // non-empty one is resolved by fx::settingFolder against pt.
    if (value.isEmpty())
        throw fx::VbError(76, fx::IniValueError(ini, QStringLiteral("Option"), key, value,
                                                QStringLiteral("没有给出数据库“%1”所在的文件夹").arg(fileName)));
    return fx::settingFolder(pt, value);
}

QString templateLibraryFolder(const QString &pt)
{
    return databaseFolderSetting(pt, QStringLiteral("Text1"), QStringLiteral("xltDb.mdb"));
}

TemplateLibrary TemplateLibrary::open(const QString &pt) { return openFolder(templateLibraryFolder(pt)); }

TemplateLibrary TemplateLibrary::openFolder(const QString &folder)
{
    return TemplateLibrary(fx::db::Connection::open(folder, QStringLiteral("xltDb.mdb")));
}

// Only the first column of each row is read, as text; no rows give an empty list.
QStringList TemplateLibrary::column(const QString &sql, const QVariantList &values)
{
    QStringList out;
    QSqlQuery q = m_conn.query(sql, values);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// DISTINCT in SQL promises no order; grouping and sorting by the first rowid
// of each value gives the order in which the values first came.
QStringList TemplateLibrary::seriesNames()
{
    // Rows with mc B, A, B give B, A.
    return column(QStringLiteral("SELECT mc FROM data GROUP BY mc ORDER BY MIN(rowid)"));
}

QStringList TemplateLibrary::templateNames(const QString &series)
{
    return column(QStringLiteral("SELECT xl FROM data WHERE mc = ? GROUP BY xl ORDER BY MIN(rowid)"), {series});
}

QList<TemplateEntry> TemplateLibrary::entries()
{
    QList<TemplateEntry> out;
    QSqlQuery q = m_conn.query(QStringLiteral("SELECT mc, xl FROM data ORDER BY rowid"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

QList<qint64> TemplateLibrary::templateIds(const QString &series)
{
    QList<qint64> out;
    // Every matching row's ID, duplicates of names included, oldest row first.
    QSqlQuery q = m_conn.query(QStringLiteral("SELECT ID FROM data WHERE mc = ? ORDER BY rowid"), {series});
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

std::optional<TemplateRecord> TemplateLibrary::firstRecord(const QString &where, const QVariantList &values)
{
    // The where text is joined in as it stands; the callers here pass fixed clauses with ?
    // placeholders and bind the values. When several rows match, such as two with the same series
    // and name, ORDER BY rowid LIMIT 1 takes the earliest.
    QSqlQuery q = m_conn.query(QStringLiteral("SELECT ID, mc, xl, bmp, xls, bz FROM data WHERE ") + where
                                   + QStringLiteral(" ORDER BY rowid LIMIT 1"),
                               values);
    if (!q.next())
        return std::nullopt;
    TemplateRecord r;
    r.id = q.value(0).toLongLong();
    r.series = q.value(1).toString();
    r.name = q.value(2).toString();
    r.bmp = q.value(3).toByteArray();
    r.xls = q.value(4).toByteArray();
    // A NULL note stays an invalid QVariant, so it differs from an empty string.
    r.description = q.value(5).isNull() ? QVariant() : QVariant(q.value(5).toString());
    return r;
}

std::optional<TemplateRecord> TemplateLibrary::record(qint64 id)
{
    return firstRecord(QStringLiteral("ID = ?"), {id});
}

std::optional<TemplateRecord> TemplateLibrary::find(const QString &series, const QString &name)
{
    return firstRecord(QStringLiteral("mc = ? AND xl = ?"), {series, name});
}

qint64 TemplateLibrary::add(const TemplateRecord &record)
{
    const QString description = record.description.toString();
    // An empty note is bound as a typed null string, stored as NULL; firstRecord then reads it
    // back as an invalid QVariant, so "" does not round-trip as "".
    m_conn.execute(QStringLiteral("INSERT INTO data (mc, xl, bmp, xls, bz) VALUES (?, ?, ?, ?, ?)"),
                   {record.series, record.name, record.bmp, record.xls,
                    description.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(description)});
    // Returns the rowid the connection reports for this insert, read on the same connection right
    // after it.
    return m_conn.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

QStringList TemplateLibrary::projectNames()
{
    return column(QStringLiteral("SELECT xmName FROM xmName GROUP BY xmName ORDER BY MIN(rowid)"));
}

QStringList TemplateLibrary::colours()
{
    // Same first-appearance order as projectNames, over the xcys list.
    return column(QStringLiteral("SELECT xcys FROM xcys GROUP BY xcys ORDER BY MIN(rowid)"));
}

} // namespace cutledger
