#pragma once
// The strength-data database jscs.mdb in the program's database folder:
// table cs (basic wind pressures by region and city) and table xc (the
// profile library). Each working window owns one StrengthDb.
#include "platform/db/db.h"

#include <QString>
#include <QStringList>

namespace sashmill {

class StrengthDb {
public:
    // Opens "<program folder>\mdb\jscs.mdb", closing an open connection first.
    // The database password is the setting "PassWord" of section "mdb" in
    // info.ini, never a text of the program. Failures raise fx::VbError.
    void OpenStrengthDb();
    void CloseStrengthDb();
    bool isOpen() const { return m_conn.isOpen(); }
    fx::db::Connection &connection() { return m_conn; }
    QString password() const { return m_password; }

    // Every region once, in the order the query returns them.
    QStringList regions();
    // The cities of a region, one per row, in table order.
    QStringList cities(const QString &region);
    // The basic wind pressure (Pa) of a city as text; empty when no row matches.
    QString basicPressure(const QString &region, const QString &city);

private:
    fx::db::Connection m_conn;
    QString m_password;
};

} // namespace sashmill
