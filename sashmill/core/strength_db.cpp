/*
 * Reads and writes the strength-data database through the one connection StrengthDb holds: wind
 * pressures by region and city from table cs, and the profile library in table xc. OpenStrengthDb
 * must run before any query, and every query binds its values as ? parameters. Writes to xc name
 * their columns in the order of kProfileColumns, so the bound values and the column list must stay
 * in step. Updates or deletes that touch no row raise error 3021.
 */
#include "sashmill/core/strength_db.h"

#include "common/ini.h"
#include "common/vb.h"
#include "sashmill/core/pub_function.h"

#include <QSqlQuery>

namespace sashmill {

namespace {
// Collects column 0 of every row the query yields, as text, in the order the query returns them;
// an empty result gives an empty list.
QStringList firstColumn(QSqlQuery q)
{
    QStringList out;
    while (q.next())
        out << fx::vb::CStr(q.value(0));
    return out;
}
} // namespace

void StrengthDb::OpenStrengthDb()
{
    if (m_conn.isOpen())
        m_conn.close();
    // An open connection is closed first, so calling this twice leaves one connection open, not
    // two.
    m_conn = fx::db::Connection::open(programPath(QStringLiteral("\\mdb")), QStringLiteral("jscs.mdb"));
}

void StrengthDb::CloseStrengthDb()
{
    if (m_conn.isOpen())
        m_conn.close();
}

// In the order the table lists them, as the load code does (北京, 天津, 上海,
// 重庆, 河北 …), not in the order of their character codes.
QStringList StrengthDb::regions()
{
    // Grouping by station and ordering by min(rowid) places each region at its first row, so a
    // region first seen in row 1 comes before one first seen in row 5, whatever their character
    // codes.
    return firstColumn(m_conn.query(QStringLiteral("select station from cs group by station order by min(rowid)")));
}

QStringList StrengthDb::cities(const QString &region)
{
    return firstColumn(m_conn.query(QStringLiteral("select city from cs where station=? order by rowid"), {region}));
}

QString StrengthDb::basicPressure(const QString &region, const QString &city)
{
    // Where several rows match, the one earliest in the table is taken.
    return fx::vb::CStr(
        m_conn.scalar(QStringLiteral("select wp50 from cs where station=? and city=? order by rowid"), {region, city}));
}

fx::VbError noCurrentRecord()
{
    return fx::VbError(3021, QStringLiteral("BOF 或 EOF 中有一个是“真”，或者当前记录已被删除，所要求的操作要求一个当前的记录。"));
}

namespace {
// The 15 numeric columns between mc and pic; insert and update both rely on numbers() yielding
// exactly one value per entry here.
const char *const kProfileColumns[] = {"fa", "fv", "t", "A", "E", "Ix", "Iy", "Wx1", "Wx2", "Wy1", "Wy2",
                                       "Sx1", "Sx2", "Sy1", "Sy2"};

QVariantList numbers(const QStringList &values)
{
    QVariantList out;
    // Always 15 values: a short list is padded with empty text and extra entries are ignored, so
    // the placeholders still match the columns.
    for (int i = 0; i < 15; ++i)
        out << fx::vb::CDbl(QVariant(i < values.size() ? values[i] : QString()));
    return out;
}
} // namespace

QStringList StrengthDb::profileSeries() { return firstColumn(m_conn.query(QStringLiteral("select xl from xc group by xl"))); }

QStringList StrengthDb::profileNumbers(const QString &series)
{
    return firstColumn(m_conn.query(QStringLiteral("select mc from xc where xl=? order by mc"), {series}));
}

bool StrengthDb::profile(const QString &series, const QString &number, QSqlRecord &row)
{
    QSqlQuery q = m_conn.query(QStringLiteral("select * from xc where xl=? and mc=? order by rowid"), {series, number});
    if (!q.next())
        return false;
    row = q.record();
    return true;
}

void StrengthDb::addProfile(const QString &series, const QString &number, const QStringList &values, const QByteArray &picture)
{
    QStringList cols{QStringLiteral("xl"), QStringLiteral("mc")};
    for (const char *c : kProfileColumns)
        cols << QString::fromLatin1(c);
    cols << QStringLiteral("pic");
    QVariantList bound{series, number};
    // Bound in the order xl, mc, the 15 numbers, pic, which gives 18 values for 18 columns; a null
    // picture is stored as an empty byte array.
    bound << numbers(values) << QVariant(picture.isNull() ? QByteArray("") : picture);
    m_conn.execute(QStringLiteral("insert into xc (%1) values (%2)")
                       .arg(cols.join(QLatin1Char(',')), QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                   bound);
}

void StrengthDb::updateProfile(const QString &oldSeries, const QString &oldNumber, const QString &series, const QString &number,
                               const QStringList &values, const QByteArray &picture)
{
    QStringList sets{QStringLiteral("xl=?"), QStringLiteral("mc=?")};
    for (const char *c : kProfileColumns)
        sets << QString::fromLatin1(c) + QStringLiteral("=?");
    sets << QStringLiteral("pic=?");
    QVariantList bound{series, number};
    // The last two values fill the where clause's placeholders, after the 18 set placeholders.
    bound << numbers(values) << QVariant(picture.isNull() ? QByteArray("") : picture) << oldSeries << oldNumber;
    // Zero rows changed means no profile oldSeries/oldNumber is stored, which is reported as the
    // missing-current-record error.
    if (m_conn.execute(QStringLiteral("update xc set %1 where xl=? and mc=?").arg(sets.join(QLatin1Char(','))), bound) == 0)
        throw noCurrentRecord();
}

void StrengthDb::deleteProfile(const QString &series, const QString &number)
{
    if (m_conn.execute(QStringLiteral("delete from xc where xl=? and mc=?"), {series, number}) == 0)
        throw noCurrentRecord();
}

} // namespace sashmill
