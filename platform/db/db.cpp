#include "db.h"
#include "common/gbk.h"
#include "common/paths.h"
#include "common/save_file.h"
#include "common/vb.h"
#include "common/wait_notice.h"

#include <QAtomicInteger>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlIndex>

#include <sqlite3.h>

#include <cerrno>
#include <memory>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fx::db {

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw VbError(kDatabaseError, message);
}

// What the user was doing with the database, as the message's first words:
// the statement's first keyword tells a read from a write or a change of
// the tables.
QString actionOn(const QString &path, const QString &sql)
{
    const QString shown = fx::shownPath(path);
    static const QRegularExpression firstWord(QStringLiteral("^\\s*\\(*\\s*([A-Za-z]+)"));
    const QString verb = firstWord.match(sql).captured(1).toUpper();
    if (verb == u"SELECT" || verb == u"WITH")
        return QStringLiteral("读取数据库“%1”").arg(shown);
    if (verb == u"INSERT" || verb == u"UPDATE" || verb == u"DELETE" || verb == u"REPLACE")
        return QStringLiteral("写入数据库“%1”").arg(shown);
    if (verb == u"CREATE" || verb == u"DROP" || verb == u"ALTER")
        return QStringLiteral("修改数据库“%1”的表结构").arg(shown);
    return QStringLiteral("使用数据库“%1”").arg(shown);
}

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant h = db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

// A failed read or write of the database file by the system's reason, in the
// words of a failed save (fx::saveErrorReason): a file that may grow no
// further (a file-size limit) or a full disk is said to be one, where SQLite
// reports both as a plain I/O error.
QString fileErrorReason(int systemError)
{
    switch (systemError) {
    case EFBIG:
    case ENOSPC:
    case EDQUOT:
    case EACCES:
    case EPERM:
    case EROFS:
    case EIO:
        return fx::saveErrorReason(systemError);
    default:
        return QStringLiteral("读写数据库文件时出错");
    }
}

} // namespace

// The program other than this one that holds a lock on the database file at
// path, in words ("进程 1234(Stockvault)"), read from the system's table of
// file locks (/proc/locks); a writer's lock is preferred to a reader's. Empty
// when none can be read. The file is not opened: closing a descriptor of it
// would drop this process's own locks on it.
QString lockHolderText(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const qint64 own = qint64(::getpid());
    qint64 reader = 0, writer = 0;
    for (const QByteArray &line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 1073741824 1073741825";
        // lines of blocked requests start with "->" and are left out.
        if (f.size() < 8 || f[0] == "->" || f[1] != "POSIX")
            continue;
        const QList<QByteArray> id = f[5].split(':');
        if (id.size() != 3 || id[2].toULongLong() != quint64(st.st_ino)
            || id[0].toUInt(nullptr, 16) != major(st.st_dev) || id[1].toUInt(nullptr, 16) != minor(st.st_dev))
            continue;
        const qint64 pid = f[4].toLongLong();
        if (pid <= 0 || pid == own)
            continue;
        if (f[3] == "WRITE" && !writer)
            writer = pid;
        else if (!reader)
            reader = pid;
    }
    const qint64 pid = writer ? writer : reader;
    if (!pid)
        return QString();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("进程 %1").arg(pid) : QStringLiteral("进程 %1(%2)").arg(pid).arg(name);
}

namespace {

// How a connection waits for another program's lock. SQLite's own timeout
// waited silently and each statement anew, so a command of several
// statements could wait many times the limit without a word. The handler
// below waits the limit for the waits in a row (statements that wait one
// after another; counted afresh after a statement that ran at once or a
// pause), and once a wait lasts longer than a moment it is shown
// (fx::showWaitNotice) with the program that holds the lock, how long it
// has waited and how long it may still wait; the time really waited is kept
// for the message of a wait in vain.
struct WaitState {
    QString path;
    int limitMs = kBusyTimeoutMs;
    QElapsedTimer clock;      // of the present wait
    bool waiting = false;     // a wait of the present statement runs
    bool waited = false;      // the present statement has waited
    bool shown = false;       // the wait is shown to the user
    qint64 waitedInRowMs = 0; // the waits since a statement last ran without one
    QElapsedTimer sinceStatement; // since the last statement ended
    qint64 shownSecond = -1;
    qint64 holderAt = -1;
    QString holder;
};

QMutex g_waitLock;
QHash<sqlite3 *, std::shared_ptr<WaitState>> g_waits;

std::shared_ptr<WaitState> waitStateOf(sqlite3 *handle)
{
    QMutexLocker lock(&g_waitLock);
    return g_waits.value(handle);
}

// The wait of the present statement has ended (it got the lock or gave up).
void endWait(WaitState &w)
{
    if (!w.waiting)
        return;
    w.waitedInRowMs += w.clock.elapsed();
    w.waiting = false;
    if (w.shown) {
        w.shown = false;
        endWaitNotice();
    }
}

int busyHandler(void *data, int count)
{
    WaitState &w = *static_cast<WaitState *>(data);
    if (count == 0 || !w.waiting) {
        if (!w.waiting) {
            w.clock.start();
            // A wait after a pause belongs to a new command: counted afresh.
            if (w.sinceStatement.isValid() && w.sinceStatement.elapsed() > 1000)
                w.waitedInRowMs = 0;
        }
        w.waiting = true;
        w.waited = true;
    }
    const qint64 ms = w.clock.elapsed();
    // The limit holds for the waits in a row, not for each statement: a
    // command whose statements wait one after another waits no longer in
    // all, so the notice can say truly how long it may still wait.
    const qint64 leftMs = w.limitMs - w.waitedInRowMs - ms;
    if (leftMs <= 0) {
        endWait(w);
        return 0;
    }
    if (ms >= kWaitShownMs) {
        if (!w.shown || ms - w.holderAt >= 2000) {
            w.holder = lockHolderText(w.path);
            w.holderAt = ms;
        }
        const qint64 second = (w.waitedInRowMs + ms) / 1000;
        if (!w.shown || second != w.shownSecond) {
            const bool first = !w.shown;
            w.shown = true;
            w.shownSecond = second;
            showWaitNotice(QStringLiteral("数据库“%1”正被%2使用,正在等待它放开(已等待%3秒,最多再等%4秒)……")
                               .arg(fx::shownPath(w.path), w.holder.isEmpty() ? QStringLiteral("另一个程序") : w.holder)
                               .arg(second)
                               .arg((leftMs + 999) / 1000),
                           first);
        }
    }
    ::usleep(ms < 200 ? 5000 : 25000);
    return 1;
}

// After each statement: a wait that was shown is over, and a statement that
// ran without waiting starts the count of waited time afresh.
void statementOver(const QSqlDatabase &db)
{
    sqlite3 *handle = handleOf(db);
    if (!handle)
        return;
    const std::shared_ptr<WaitState> w = waitStateOf(handle);
    if (!w)
        return;
    endWait(*w);
    if (!w->waited)
        w->waitedInRowMs = 0;
    w->waited = false;
    w->sinceStatement.start();
}

void watchWaits(const QSqlDatabase &db, const QString &path)
{
    sqlite3 *handle = handleOf(db);
    if (!handle)
        return;
    auto w = std::make_shared<WaitState>();
    w->path = path;
    {
        QMutexLocker lock(&g_waitLock);
        g_waits.insert(handle, w);
    }
    sqlite3_busy_handler(handle, busyHandler, w.get());
}

void unwatchWaits(const QSqlDatabase &db)
{
    sqlite3 *handle = handleOf(db);
    if (!handle)
        return;
    sqlite3_busy_handler(handle, nullptr, nullptr);
    QMutexLocker lock(&g_waitLock);
    g_waits.remove(handle);
}

// The database's failure in the user's words: by SQLite's result code, and
// for the statement errors the programs can meet (a table or field the file
// lacks, a value a column refuses) with the name SQLite gives. Anything
// else keeps SQLite's own text after a Chinese lead. systemError is the
// system's error number of the failed file access (0 when not known).
QString reasonOf(const QSqlError &error, int systemError)
{
    const QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff; // primary code of an extended one
    auto match = [&](const char *pattern) {
        return QRegularExpression(QString::fromLatin1(pattern)).match(text);
    };
    if (numeric) {
        switch (code) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("它正被另一个程序使用，等待 %1 秒后仍未释放").arg(kBusyTimeoutMs / 1000);
        case SQLITE_READONLY:
            return QStringLiteral("数据库文件是只读的，或没有写入它的权限");
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return QStringLiteral("没有访问它的权限");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return QStringLiteral("文件已损坏或不是数据库");
        case SQLITE_FULL:
            return QStringLiteral("磁盘已满");
        case SQLITE_IOERR:
            return fileErrorReason(systemError);
        case SQLITE_CANTOPEN:
            return QStringLiteral("无法打开数据库文件");
        case SQLITE_NOMEM:
            return QStringLiteral("内存不足");
        case SQLITE_TOOBIG:
            return QStringLiteral("数据太大");
        case SQLITE_MISMATCH:
            return QStringLiteral("数据的类型与字段不符");
        case SQLITE_CONSTRAINT:
            if (const auto m = match("UNIQUE constraint failed: (.+)"); m.hasMatch())
                return QStringLiteral("“%1”中已有相同的值").arg(m.captured(1));
            if (const auto m = match("NOT NULL constraint failed: (.+)"); m.hasMatch())
                return QStringLiteral("“%1”不能为空").arg(m.captured(1));
            return QStringLiteral("数据不符合表的规定（%1）").arg(text);
        default:
            break;
        }
    }
    if (const auto m = match("^no such table: (.+)$"); m.hasMatch())
        return QStringLiteral("找不到表“%1”").arg(m.captured(1));
    if (const auto m = match("^no such column: (.+)$"); m.hasMatch())
        return QStringLiteral("找不到字段“%1”").arg(m.captured(1));
    if (const auto m = match("^table (.+) has no column named (.+)$"); m.hasMatch())
        return QStringLiteral("表“%1”中没有字段“%2”").arg(m.captured(1), m.captured(2));
    if (const auto m = match("^table (.+) already exists$"); m.hasMatch())
        return QStringLiteral("表“%1”已经存在").arg(m.captured(1));
    if (const auto m = match("^near \"(.*)\": syntax error$"); m.hasMatch())
        return QStringLiteral("语句在“%1”附近有语法错误").arg(m.captured(1));
    if (text.isEmpty())
        return QStringLiteral("原因不明");
    return QStringLiteral("数据库报告：%1").arg(text);
}

// Raises the failure of what was done: BusyError when another program kept
// the database locked, else VbError. db gives the system's reason of a failed
// file access.
[[noreturn]] void failOn(const QString &action, const QSqlError &error, const QSqlDatabase &db = QSqlDatabase())
{
    sqlite3 *handle = handleOf(db);
    const int systemError = handle ? sqlite3_system_errno(handle) : 0;
    bool numeric = false;
    const int code = error.nativeErrorCode().toInt(&numeric) & 0xff;
    if (numeric && (code == SQLITE_BUSY || code == SQLITE_LOCKED)) {
        // The time really waited, and for whom when that can be read.
        const std::shared_ptr<WaitState> w = handle ? waitStateOf(handle) : nullptr;
        qint64 waitedMs = 0;
        QString holder;
        if (w) {
            endWait(*w);
            waitedMs = w->waitedInRowMs;
            holder = w->holder;
            w->waited = false; // the next statement counts afresh unless it waits too
            w->sinceStatement.start();
        }
        if (holder.isEmpty())
            holder = lockHolderText(handle ? QString::fromUtf8(sqlite3_db_filename(handle, "main")) : QString());
        const int seconds = waitedMs > 0 ? qMax(1, int((waitedMs + 500) / 1000)) : 0;
        BusyError busy(kDatabaseError,
                       QStringLiteral("%1失败：它正被%2使用，等待 %3 秒后仍未释放。")
                           .arg(action, holder.isEmpty() ? QStringLiteral("另一个程序") : holder)
                           .arg(seconds));
        busy.waitedSeconds = seconds;
        busy.holder = holder;
        throw busy;
    }
    fail(QStringLiteral("%1失败：%2。").arg(action, reasonOf(error, systemError)));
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
    sqlite3 *handle = handleOf(db);
    if (!handle)
        fail(QStringLiteral("数据库驱动不是 SQLite，或数据库没有打开"));
    if (sqlite3_create_function_v2(handle, "FIRST", 1, SQLITE_UTF8, nullptr, nullptr, firstStep,
                                   firstFinal, nullptr)
        != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(handle)));
}

// Runs sql on the database of the file at path; a failure names the file.
QSqlQuery prepared(const QString &path, const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                   bool scrollable = false)
{
    QSqlQuery q(db);
    q.setForwardOnly(!scrollable);
    if (!q.prepare(sql))
        failOn(actionOn(path, sql), q.lastError(), db);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        failOn(actionOn(path, sql), q.lastError(), db);
    statementOver(db);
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
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir())
        throw VbError(76, missingFolderText(folder));
    throw VbError(75, QStringLiteral("路径/文件访问错误:“%1”").arg(shownPath(path)));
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
    if (dir.isEmpty())
        throw VbError(76, QStringLiteral("路径未找到:数据库“%1”所在的文件夹没有给出").arg(fileName));
    if (!QFileInfo(dir).isDir())
        throw VbError(76, missingFolderText(dir));
    const QString path = joinPath(dir, fileName);
    if (mode == OpenMode::MustExist && !QFileInfo(path).isFile())
        fail(QStringLiteral("找不到数据库“%1”。").arg(fx::shownPath(path)));

    Connection c;
    c.m_name = nextConnectionName();
    c.m_path = path;
    QSqlError error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c.m_name);
        db.setDatabaseName(path);
        // Another program may hold the same database (the quotation workspace
        // keeps its connection open while the add-in exports): wait for its lock.
        if (db.open()) {
            registerFunctions(db);
            watchWaits(db, path);
        }
        else
            error = db.lastError();
    }
    if (error.isValid())
        failOn(QStringLiteral("打开数据库“%1”").arg(fx::shownPath(path)), error); // c closes and removes the connection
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
        unwatchWaits(db);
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
    QSqlQuery q = prepared(m_path, database(), sql, values);
    return q.numRowsAffected();
}

QSqlQuery Connection::query(const QString &sql, const QVariantList &values)
{
    return prepared(m_path, database(), sql, values, true);
}

QSqlQuery Connection::queryForward(const QString &sql, const QVariantList &values)
{
    return prepared(m_path, database(), sql, values);
}

QVariant Connection::scalar(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = prepared(m_path, database(), sql, values);
    if (!q.next())
        return QVariant();
    return q.value(0);
}

Statement::Statement(Connection &c, const QString &sql)
    : m_db(c.database()), m_query(m_db), m_action(actionOn(c.path(), sql))
{
    m_query.setForwardOnly(true);
    if (!m_query.prepare(sql))
        failOn(m_action, m_query.lastError(), c.database());
}

void Statement::execute(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        m_query.bindValue(i, values[i]);
    if (!m_query.exec())
        failOn(m_action, m_query.lastError(), m_db);
    statementOver(m_db);
}

QSqlRecord Connection::record(const QString &table) const
{
    QSqlRecord r = database().record(table);
    if (r.isEmpty())
        fail(QStringLiteral("数据库“%1”中找不到表“%2”。").arg(fx::shownPath(m_path), table));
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
    QSqlQuery q = prepared(m_path, database(),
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

// BEGIN and COMMIT run as statements, so that a failure keeps SQLite's code
// (a lock another program keeps is told as such, not as "database is locked").
void Connection::begin(TransactionMode mode)
{
    const QSqlDatabase db = database();
    QSqlQuery q(db);
    if (!q.exec(mode == TransactionMode::Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN")))
        failOn(QStringLiteral("开始数据库“%1”的事务").arg(fx::shownPath(m_path)), q.lastError(), db);
    statementOver(db);
}

void Connection::commit()
{
    const QSqlDatabase db = database();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("COMMIT")))
        failOn(QStringLiteral("保存对数据库“%1”的修改").arg(fx::shownPath(m_path)), q.lastError(), db);
    statementOver(db);
}

void Connection::setWaitLimit(int ms)
{
    if (sqlite3 *handle = handleOf(database()))
        if (const std::shared_ptr<WaitState> w = waitStateOf(handle))
            w->limitMs = ms;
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
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        fileError(path);
    // Written whole, every write checked: a full disk is error 75 naming the file and why.
    fx::writeFileOrThrow(path, data);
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
