#pragma once
// The strength-data database jscs.mdb in the program's database folder:
// table cs (basic wind pressures by region and city) and table xc (the
// profile library). Each working window owns one StrengthDb.
#include "common/vb.h"
#include "platform/db/db.h"

#include <QSqlRecord>
#include <QString>
#include <QStringList>

namespace sashmill {

// The database's error for a missing current row.
fx::VbError noCurrentRecord();

class StrengthDb {
public:
    // Opens "<program folder>\mdb\jscs.mdb", closing an open connection first.
    // Failures raise fx::VbError.
    void OpenStrengthDb();
    void CloseStrengthDb();
    bool isOpen() const { return m_conn.isOpen(); }
    fx::db::Connection &connection() { return m_conn; }

    // Every region once, in the order the query returns them.
    QStringList regions();
    // The cities of a region, one per row, in table order.
    QStringList cities(const QString &region);
    // The basic wind pressure (Pa) of a city as text; empty when no row matches.
    QString basicPressure(const QString &region, const QString &city);

    // Table xc, the profile library. Series and number go in exactly as typed.
    QStringList profileSeries();
    QStringList profileNumbers(const QString &series);
    // The full row of a profile (positions 0 … 17); false when none is stored.
    bool profile(const QString &series, const QString &number, QSqlRecord &row);
    // values: the texts of positions 2 … 16; each must be a number (error 13).
    void addProfile(const QString &series, const QString &number, const QStringList &values, const QByteArray &picture);
    // Rewrites the stored profile oldSeries/oldNumber; error 3021 when there is none.
    void updateProfile(const QString &oldSeries, const QString &oldNumber, const QString &series, const QString &number,
                       const QStringList &values, const QByteArray &picture);
    // Error 3021 when there is no such profile.
    void deleteProfile(const QString &series, const QString &number);

private:
    fx::db::Connection m_conn;
};

} // namespace sashmill
