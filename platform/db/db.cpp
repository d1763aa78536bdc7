#include "db.h"
#include "common/paths.h"
#include "common/vb.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>

#include <sqlite3.h>

namespace fx::db {

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw VbError(kDatabaseError, message);
}

[[noreturn]] void failQuery(const QSqlQuery &q)
{
    QString text = q.lastError().databaseText();
    if (text.isEmpty())
        text = q.lastError().text();
    fail(text);
}

QString nextConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("fx.db.%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

// FIRST(x): the value of the first row fed to the group, NULL included.
struct FirstState {
    sqlite3_value *value;
    int seen;
};

void firstStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *st = static_cast<FirstState *>(sqlite3_aggregate_context(ctx, sizeof(FirstState)));
    if (!st || st->seen)
        return;
    st->seen = 1;
    st->value = sqlite3_value_dup(argv[0]);
}

void firstFinal(sqlite3_context *ctx)
{
    auto *st = static_cast<FirstState *>(sqlite3_aggregate_context(ctx, 0));
    if (!st || !st->value) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_value(ctx, st->value);
    sqlite3_value_free(st->value);
    st->value = nullptr;
}

void registerFunctions(QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        fail(QStringLiteral("数据库驱动不是 SQLite"));
    sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData());
    if (!handle)
        fail(QStringLiteral("数据库没有打开"));
    if (sqlite3_create_function_v2(handle, "FIRST", 1, SQLITE_UTF8, nullptr, nullptr, firstStep,
                                   firstFinal, nullptr)
        != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(handle)));
}

QSqlQuery prepared(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                   bool scrollable = false)
{
    QSqlQuery q(db);
    q.setForwardOnly(!scrollable);
    if (!q.prepare(sql))
        failQuery(q);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        failQuery(q);
    return q;
}

QString quoted(const QString &identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

[[noreturn]] void notLongField()
{
    throw VbError(kNotLongField, QStringLiteral("Field doesn't support the GetChunk method."));
}

bool isLongField(const QSqlField &field)
{
    return field.metaType().id() == QMetaType::QByteArray;
}

// File errors as VB reports them: a missing folder is 76, other failures 75.
[[noreturn]] void fileError(const QString &path)
{
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw VbError::standard(76);
    throw VbError::standard(75);
}

} // namespace

Connection::Connection(Connection &&other) noexcept
    : m_name(std::move(other.m_name)), m_path(std::move(other.m_path))
{
    other.m_name.clear();
    other.m_path.clear();
}

Connection &Connection::operator=(Connection &&other) noexcept
{
    if (this != &other) {
        close();
        m_name = std::move(other.m_name);
        m_path = std::move(other.m_path);
        other.m_name.clear();
        other.m_path.clear();
    }
    return *this;
}

Connection::~Connection() { close(); }

Connection Connection::open(const QString &folder, const QString &fileName, OpenMode mode)
{
    if (!isPlainFileName(fileName))
        throw VbError::standard(5);
    const QString dir = normalFolder(folder);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        throw VbError::standard(76);
    const QString path = joinPath(dir, fileName);
    if (mode == OpenMode::MustExist && !QFileInfo(path).isFile())
        fail(QStringLiteral("找不到文件 '%1'。").arg(fx::shownPath(path)));

    Connection c;
    c.m_name = nextConnectionName();
    c.m_path = path;
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c.m_name);
        db.setDatabaseName(path);
        // Another program may hold the same database (the quotation workspace
        // keeps its connection open while the add-in exports): wait for its lock.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (db.open())
            registerFunctions(db);
        else
            error = db.lastError().text();
    }
    if (!error.isEmpty())
        fail(error); // c closes and removes the connection
    return c;
}

bool Connection::isOpen() const
{
    return !m_name.isEmpty() && QSqlDatabase::database(m_name, false).isOpen();
}

void Connection::close()
{
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

QSqlDatabase Connection::database() const
{
    if (m_name.isEmpty())
        fail(QStringLiteral("数据库连接没有打开"));
    return QSqlDatabase::database(m_name, false);
}

int Connection::execute(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = prepared(database(), sql, values);
    return q.numRowsAffected();
}

QSqlQuery Connection::query(const QString &sql, const QVariantList &values)
{
    return prepared(database(), sql, values, true);
}

QVariant Connection::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = prepared(database(), sql, values);
    if (!q.next())
        return QVariant();
    return q.value(0);
}

QSqlRecord Connection::record(const QString &table) const
{
    QSqlRecord r = database().record(table);
    if (r.isEmpty())
        fail(QStringLiteral("找不到表 '%1'。").arg(table));
    return r;
}

void Connection::insertRecord(const QString &table, const QSqlRecord &record)
{
    QStringList names, marks;
    QVariantList values;
    for (int i = 0; i < record.count(); ++i) {
        if (record.isNull(i))
            continue;
        names << quoted(record.fieldName(i));
        marks << QStringLiteral("?");
        values << record.value(i);
    }
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quoted(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    execute(sql, values);
}

bool Connection::tableExists(const QString &name) const
{
    QSqlQuery q = prepared(database(),
                           QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') "
                                          "AND name = ? COLLATE NOCASE"),
                           {name});
    return q.next();
}

void Connection::createMissingTables(const QList<TableSchema> &tables)
{
    for (const TableSchema &t : tables)
        execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoted(t.name), t.columns));
}

void Connection::createMissingViews(const QList<ViewSchema> &views)
{
    for (const ViewSchema &v : views)
        execute(QStringLiteral("CREATE VIEW IF NOT EXISTS %1 AS %2").arg(quoted(v.name), v.select));
}

void Connection::createMissingIndexes(const QList<IndexSchema> &indexes)
{
    for (const IndexSchema &i : indexes)
        if (tableExists(i.table))
            execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)").arg(quoted(i.name), quoted(i.table), i.columns));
}

void Connection::begin()
{
    if (!database().transaction())
        fail(database().lastError().text());
}

void Connection::commit()
{
    if (!database().commit())
        fail(database().lastError().text());
}

void Connection::rollback()
{
    // Also called from ~Transaction: never throws.
    if (!m_name.isEmpty())
        QSqlDatabase::database(m_name, false).rollback();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_c.rollback();
}

void Transaction::commit()
{
    m_c.commit();
    m_done = true;
}

QString sameText(const QString &column)
{
    return column + QStringLiteral(" = ? COLLATE NOCASE");
}

bool sameTextValue(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    auto fold = [](QChar c) { return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c; };
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

void ReadBlobToFile(const QSqlField &field, const QString &path, qint64 chunkSize)
{
    if (!isLongField(field))
        notLongField();
    const QByteArray data = field.value().toByteArray();
    if (!data.isEmpty() && chunkSize < 1)
        throw VbError::standard(5);
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw VbError::standard(75);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        fileError(path);
    qint64 done = 0;
    qint64 remaining = data.size();
    while (remaining != 0) {
        const qint64 n = std::min(remaining, chunkSize);
        if (f.write(data.constData() + done, n) != n)
            throw VbError::standard(75);
        done += n;
        remaining -= n;
    }
    f.close();
}

void FileToBlob(QSqlField &field, const QString &path, qint64 chunkSize)
{
    if (!isLongField(field))
        notLongField();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(path))
            throw VbError::standard(53);
        fileError(path);
    }
    qint64 remaining = f.size();
    if (remaining == 0)
        return;
    if (chunkSize < 1)
        throw VbError::standard(5);
    QByteArray data = field.isNull() ? QByteArray() : field.value().toByteArray();
    while (remaining != 0) {
        const QByteArray piece = f.read(std::min(remaining, chunkSize));
        if (piece.isEmpty())
            throw VbError::standard(62);
        data += piece;
        remaining -= piece.size();
    }
    field.setValue(data);
}

} // namespace fx::db
