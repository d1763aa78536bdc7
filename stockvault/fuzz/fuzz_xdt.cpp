// Fuzz target for quotation data files (.xdt): the input is the file. A load
// either fails with a message and leaves the tables as they were, or
// succeeds; then what is saved from the tables must load and save again to
// the same bytes.
#include "common/vb.h"
#include "platform/db/db.h"
#include "stockvault/core/xdt_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Scratch {
    QString folder;
    fx::db::Connection conn;
    Scratch()
    {
        folder = QDir::tempPath() + QStringLiteral("/fx-fuzz-xdt-%1").arg(QCoreApplication::applicationPid());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        conn = fx::db::Connection::open(folder, QStringLiteral("newdb.mdb"), fx::db::OpenMode::CreateIfMissing);
        conn.createMissingTables(fx::db::quotationTables());
        conn.execute(QStringLiteral("PRAGMA synchronous=OFF"));
        conn.execute(QStringLiteral("INSERT INTO LcTemp VALUES (?,?,?)"), {1, QStringLiteral("A-63"), 850.0});
    }
    QString path(const char *name) const { return folder + '/' + QLatin1String(name); }
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 200000)
        return 0;
    static Scratch s;
    {
        QFile f(s.path("in.xdt"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        stockvault::loadXdtFile(s.conn, s.path("in.xdt"));
    } catch (const fx::VbError &) {
    }
    try {
        stockvault::saveXdtFile(s.conn, s.path("once.xdt"));
    } catch (const fx::VbError &) {
        return 0; // a text the file format cannot hold: refused before writing
    }
    stockvault::loadXdtFile(s.conn, s.path("once.xdt")); // what was saved must load
    stockvault::saveXdtFile(s.conn, s.path("twice.xdt"));
    if (readAll(s.path("once.xdt")) != readAll(s.path("twice.xdt")))
        abort();
    return 0;
}
