#include "sashmill/core/strength_db.h"

#include "common/ini.h"
#include "common/vb.h"
#include "sashmill/core/pub_function.h"

#include <QSqlQuery>

namespace sashmill {

namespace {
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
    // SQLite files carry no password of their own; the setting stays the one
    // place the password lives, beside the connection it belongs to.
    m_password = fx::ReadIni(programPath(QStringLiteral("\\info.ini")), QStringLiteral("mdb"), QStringLiteral("PassWord"));
    m_conn = fx::db::Connection::open(programPath(QStringLiteral("\\mdb")), QStringLiteral("jscs.mdb"));
}

void StrengthDb::CloseStrengthDb()
{
    if (m_conn.isOpen())
        m_conn.close();
}

QStringList StrengthDb::regions() { return firstColumn(m_conn.query(QStringLiteral("select station from cs group by station"))); }

QStringList StrengthDb::cities(const QString &region)
{
    return firstColumn(m_conn.query(QStringLiteral("select city from cs where station=? order by rowid"), {region}));
}

QString StrengthDb::basicPressure(const QString &region, const QString &city)
{
    return fx::vb::CStr(
        m_conn.scalar(QStringLiteral("select wp50 from cs where station=? and city=? order by rowid"), {region, city}));
}

} // namespace sashmill
