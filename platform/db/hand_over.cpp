#include "platform/db/hand_over.h"

#include "common/paths.h"
#include "common/vb.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <unistd.h>

namespace fx::db {

namespace {

// The start time of a process (clock ticks after boot, /proc/PID/stat field
// 22), or -1 when no such process runs.
qint64 processStart(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = f.readAll();
    const qsizetype close = text.lastIndexOf(')'); // the name may hold blanks
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    return fields.size() > 19 ? fields[19].toLongLong() : -1;
}

qint64 ownPid() { return qint64(::getpid()); }

QString host() { return QSysInfo::machineHostName(); }

QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

} // namespace

QList<TableSchema> handOverTables()
{
    return {
        {QStringLiteral("HandOver"), QStringLiteral("\"代次\" INTEGER, \"来源\" TEXT, \"时间\" TEXT")},
        {QStringLiteral("HandOverHolder"),
         QStringLiteral("\"进程\" INTEGER, \"启动\" INTEGER, \"电脑\" TEXT, \"代次\" INTEGER, \"文件\" TEXT")},
        {QStringLiteral("HandOverSource"),
         QStringLiteral("\"代次\" INTEGER, \"种类\" TEXT, \"名称\" TEXT, \"时间\" TEXT")},
    };
}

void createHandOverTables(Connection &c) { c.createMissingTables(handOverTables()); }

HandOverMark handOverMark(Connection &c)
{
    HandOverMark m;
    QSqlQuery q = c.query(QStringLiteral("SELECT 代次, 来源, 时间 FROM HandOver ORDER BY rowid LIMIT 1"));
    if (q.next()) {
        m.generation = q.value(0).toLongLong();
        m.source = q.value(1).toString();
        m.time = q.value(2).toString();
    }
    return m;
}

namespace {

// Raises the generation and records the source.
qint64 raiseGeneration(Connection &c, const QString &source)
{
    if (c.execute(QStringLiteral("UPDATE HandOver SET 代次 = IFNULL(代次, 0) + 1, 来源 = ?, 时间 = ?"), {source, now()}) == 0)
        c.execute(QStringLiteral("INSERT INTO HandOver (代次, 来源, 时间) VALUES (1, ?, ?)"), {source, now()});
    return handOverMark(c).generation;
}

} // namespace

qint64 markHandOverReplaced(Connection &c, const QString &source)
{
    c.execute(QStringLiteral("DELETE FROM HandOverSource"));
    return raiseGeneration(c, source);
}

namespace {

// The kinds of source on record, as HandOverSource's 种类 holds them.
const QString kExported = QStringLiteral("报价数据导出");
const QString kOpened = QStringLiteral("打开文件");
const QString kSaved = QStringLiteral("保存文件");

// The one record of where the content came from (HandOverSource): its kind,
// the generation it was recorded at, the names (workbooks or the file) one a
// line, the time.
struct SourceRecord {
    bool known = false;
    QString kind;
    qint64 generation = 0;
    QStringList names;
    QString time;
};

void writeSourceRecord(Connection &c, const QString &kind, const QStringList &names)
{
    c.execute(QStringLiteral("DELETE FROM HandOverSource"));
    c.execute(QStringLiteral("INSERT INTO HandOverSource (代次, 种类, 名称, 时间) VALUES (?, ?, ?, ?)"),
              {handOverMark(c).generation, kind, names.join(QLatin1Char('\n')), now()});
}

SourceRecord readSourceRecord(Connection &c)
{
    SourceRecord r;
    // A database whose tables were last made before the source was recorded.
    if (!c.tableExists(QStringLiteral("HandOverSource")))
        return r;
    QSqlQuery q = c.query(QStringLiteral("SELECT 种类, 代次, 名称, 时间 FROM HandOverSource ORDER BY rowid LIMIT 1"));
    if (q.next()) {
        r.known = true;
        r.kind = q.value(0).toString();
        r.generation = q.value(1).toLongLong();
        r.names = q.value(2).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.time = q.value(3).toString();
    }
    return r;
}

// A record in words: what ("报价数据导出:工作簿", "打开文件:"), the files'
// names and the time first, their folders last, so that a caption too
// narrow for a long folder still shows whose data and when.
QString sourceRecordText(Connection &c, const SourceRecord &r, const QString &what, const QString &whatAlone)
{
    QStringList names, folders;
    for (const QString &path : r.names) {
        const QFileInfo info(path);
        names << QStringLiteral("“%1”").arg(info.fileName());
        const QString folder = info.path() == QLatin1String(".") ? QString() : QStringLiteral("“%1”").arg(shownPath(info.path()));
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    QString text = names.isEmpty() ? whatAlone + r.time : what + names.join(QStringLiteral("、")) + QLatin1Char(',') + r.time;
    if (handOverMark(c).generation != r.generation)
        text += QStringLiteral(",之后有过修改");
    if (!folders.isEmpty())
        text += QStringLiteral(",位于") + folders.join(QStringLiteral("、"));
    return text;
}

} // namespace

void recordHandOverExport(Connection &c, const QStringList &workbooks) { writeSourceRecord(c, kExported, workbooks); }

void recordHandOverFile(Connection &c, const QString &file)
{
    writeSourceRecord(c, kOpened, {fx::resolvedFilePath(file)});
}

HandOverExport handOverExport(Connection &c)
{
    const SourceRecord r = readSourceRecord(c);
    if (r.kind != kExported)
        return {};
    return {r.known, r.generation, r.names, r.time};
}

QString handOverSourceText(Connection &c)
{
    const SourceRecord r = readSourceRecord(c);
    if (!r.known)
        return QString();
    if (r.kind == kExported)
        return sourceRecordText(c, r, kExported + QStringLiteral(":工作簿"), kExported + QLatin1Char(':'));
    return sourceRecordText(c, r, r.kind + QLatin1Char(':'), r.kind + QLatin1Char(':'));
}

namespace {
// The source of content a program changed: "进程 1234“删除数据”之后".
const QString kWrittenSource = QStringLiteral("进程 %1“%2”之后");
const QString kWrittenPattern = QStringLiteral("^进程 \\d+“.*”之后$");
} // namespace

qint64 markHandOverWritten(Connection &c, const QString &command)
{
    const qint64 generation = raiseGeneration(c, kWrittenSource.arg(ownPid()).arg(command));
    c.execute(QStringLiteral("UPDATE HandOverHolder SET 代次 = ? WHERE 进程 = ? AND 电脑 = ?"),
              {generation, ownPid(), host()});
    return generation;
}

void recordHandOverSaved(Connection &c, qint64 generation, const QString &file)
{
    createHandOverTables(c);
    Transaction tx(c, TransactionMode::Immediate);
    // Another program replaced or changed the content since: what was saved
    // is no longer what the tables hold, and their record stays theirs.
    if (handOverMark(c).generation != generation)
        return;
    c.execute(QStringLiteral("UPDATE HandOver SET 来源 = ? WHERE 代次 = ?"), {handOverFileSource(file), generation});
    writeSourceRecord(c, kSaved, {fx::resolvedFilePath(file)});
    tx.commit();
}

namespace {

// A file's path as two programs can compare it and name it.
QString comparablePath(const QString &file) { return fx::resolvedFilePath(file); }

} // namespace

void holdHandOver(Connection &c, qint64 generation, const QString &file)
{
    Transaction tx(c);
    releaseHandOver(c);
    c.execute(QStringLiteral("INSERT INTO HandOverHolder (进程, 启动, 电脑, 代次, 文件) VALUES (?, ?, ?, ?, ?)"),
              {ownPid(), processStart(ownPid()), host(), generation, file.isEmpty() ? file : comparablePath(file)});
    tx.commit();
}

void releaseHandOver(Connection &c)
{
    c.execute(QStringLiteral("DELETE FROM HandOverHolder WHERE 进程 = ? AND 电脑 = ?"), {ownPid(), host()});
}

namespace {

// The running holders other than this process, of one generation or (-1) of
// any; with dropEnded the rows of processes that ended are deleted.
QList<HandOverHolder> runningHolders(Connection &c, qint64 generation, bool dropEnded)
{
    QList<HandOverHolder> out;
    QList<qint64> ended;
    QSqlQuery q = c.query(QStringLiteral("SELECT rowid, 进程, 启动, 电脑, 代次, 文件 FROM HandOverHolder ORDER BY rowid"));
    while (q.next()) {
        const qint64 pid = q.value(1).toLongLong();
        const QString computer = q.value(3).toString();
        // A process of this computer is looked up; one of another computer
        // sharing the database cannot be, and is taken as running.
        if (computer == host()) {
            if (pid == ownPid())
                continue;
            if (processStart(pid) != q.value(2).toLongLong()) {
                ended << q.value(0).toLongLong();
                continue;
            }
        }
        if (generation < 0 || q.value(4).toLongLong() == generation)
            out.append({pid, computer, q.value(5).toString()});
    }
    q.finish();
    if (dropEnded)
        for (qint64 rowid : std::as_const(ended))
            c.execute(QStringLiteral("DELETE FROM HandOverHolder WHERE rowid = ?"), {rowid});
    return out;
}

} // namespace

QList<HandOverHolder> otherHandOverHolders(Connection &c)
{
    return runningHolders(c, handOverMark(c).generation, true);
}

QList<HandOverHolder> handOverHoldersOfFile(Connection &c, const QString &file)
{
    QList<HandOverHolder> out;
    if (file.isEmpty())
        return out;
    const QString wanted = comparablePath(file);
    for (const HandOverHolder &h : runningHolders(c, -1, true))
        if (!h.file.isEmpty() && comparablePath(h.file) == wanted)
            out << h;
    return out;
}

bool replaceHandOverGuarded(Connection &c, const std::function<bool(const QString &held)> &ask,
                            const std::function<void()> &replace)
{
    // What the question (or the absence of one) was about: the content's
    // generation and the programs that held it.
    auto state = [&c](QList<HandOverHolder> *holders) {
        QList<HandOverHolder> found;
        qint64 generation = 0;
        try {
            generation = handOverMark(c).generation;
            found = runningHolders(c, generation, true);
        } catch (const BusyError &) {
            throw; // who holds the content is not known: nothing is replaced unasked
        } catch (const VbError &) {
            generation = -1; // a database without the mark (read-only): nobody can be named
        }
        QStringList key{QString::number(generation)};
        for (const HandOverHolder &h : std::as_const(found))
            key << QStringLiteral("%1@%2").arg(h.pid).arg(h.host);
        if (holders)
            *holders = found;
        return key.join(QLatin1Char(' '));
    };
    try {
        createHandOverTables(c);
    } catch (const BusyError &) {
        throw;
    } catch (const VbError &) {
    }
    for (;;) {
        QList<HandOverHolder> holders;
        const QString asked = state(&holders);
        if (!holders.isEmpty() && ask && !ask(handOverHeldText(c, holders)))
            return false;
        Transaction tx(c, TransactionMode::Immediate);
        if (state(nullptr) != asked)
            continue; // changed since the look-up: rolled back, looked up and asked again
        replace();
        tx.commit();
        return true;
    }
}

BusyError handOverBusyError(Connection &c, const QString &what, const BusyError &cause)
{
    // Who runs: read with a short wait (the holder may be writing), and
    // without dropping the rows of ended programs (that would be a write).
    QList<HandOverHolder> holders;
    try {
        c.setWaitLimit(1000);
        holders = runningHolders(c, -1, false);
    } catch (const VbError &) {
    }
    c.setWaitLimit(kBusyTimeoutMs);
    // The program that kept the lock, as the system's lock table names it.
    const QString writer = cause.holder.isEmpty() ? QString() : QStringLiteral("(%1)").arg(cause.holder);
    BusyError out = [&] {
        if (holders.isEmpty())
            return BusyError(kDatabaseError,
                             QStringLiteral("报价数据表正被另一个程序%1使用,等待%2秒后仍未放开,%3没有进行,"
                                            "报价数据表保持原来的内容。请等那个程序做完后再试。")
                                 .arg(writer)
                                 .arg(cause.waitedSeconds)
                                 .arg(what));
        return BusyError(kDatabaseError, QStringLiteral("报价数据表正被另一个报价程序%1使用,等待%2秒后仍未放开,%3没有进行,"
                                                        "报价数据表保持原来的内容。运行中的报价程序:\n%4\n"
                                                        "请等它做完正在进行的操作后再试。")
                                             .arg(writer)
                                             .arg(cause.waitedSeconds)
                                             .arg(what, handOverHoldersText(holders)));
    }();
    out.waitedSeconds = cause.waitedSeconds;
    out.holder = cause.holder;
    return out;
}

QString handOverHeldText(Connection &c, const QList<HandOverHolder> &holders)
{
    // A load or an export records where the content came from, a save the
    // file it went to; only an edit leaves the source of a change.
    static const QRegularExpression written(kWrittenPattern);
    const HandOverMark m = handOverMark(c);
    QString text = handOverHoldersText(holders);
    if (written.match(m.source).hasMatch())
        text += QStringLiteral("\n这些数据有尚未保存到文件的修改(%1,%2),替换后这些修改将丢失。").arg(m.source, m.time);
    return text;
}

QString handOverHoldersText(const QList<HandOverHolder> &holders)
{
    QStringList lines;
    for (const HandOverHolder &h : holders) {
        QString who = QStringLiteral("进程 %1").arg(h.pid);
        if (h.host != host())
            who += QStringLiteral("(电脑 %1)").arg(h.host);
        lines << who + QStringLiteral(":")
                     + (h.file.isEmpty() ? QStringLiteral("检索的数据,尚未保存为文件") : handOverFileSource(h.file));
    }
    return lines.join(QLatin1Char('\n'));
}

QString handOverFileSource(const QString &file)
{
    return QStringLiteral("文件“%1”").arg(fx::shownPath(fx::resolvedFilePath(file)));
}

} // namespace fx::db
