#pragma once
// The suite's databases: SQLite files under the names the programs know
// (newdb.mdb, temp.mdb, xltDb.mdb, jscs.mdb), opened through Qt SQL by folder
// and fixed file name. The layer gives the programs what their statements
// expect of the database:
// - text columns compare without regard to letter case: shared tables declare
//   them "TEXT COLLATE NOCASE"; sameText() writes the comparison for others;
// - a FIRST(x) aggregate: the value of the first row of each group, in the
//   order the rows are read (rowid order for a plain table scan);
// - the natural row order: every table is a rowid table, "ORDER BY rowid"
//   gives the order in which rows were added;
// - long binary fields: BLOB columns, QByteArray values, and the chunked
//   copies between such a field and a file (ReadBlobToFile, FileToBlob).
// Every value travels as a bound parameter. Failures raise fx::VbError whose
// description says in Chinese what was done with which database file and
// what went wrong ("读取数据库“…/newdb.mdb”失败：找不到表“LcTemp”。").
#include "common/vb.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace fx::db {

// Error number of failures reported by the database itself (the generic
// number the original data access layer raised).
constexpr int kDatabaseError = -2147467259;
// Error raised by the chunk routines for a field that is not long binary.
constexpr int kNotLongField = 1001;
// How long a command waits for another program's lock before it fails: the
// waits of its statements that wait one after another, in all.
constexpr int kBusyTimeoutMs = 10000;
// A wait for a lock that lasts longer than this is shown to the user
// (fx::showWaitNotice, common/wait_notice.h), naming the program that holds
// the lock when the system's lock table names it.
constexpr int kWaitShownMs = 1000;

// A statement failed because another program kept the database locked for
// longer than the wait. Its text names the holder when it could be read
// ("进程 1234(Stockvault)", else "另一个程序") and the seconds really
// waited: the waits of the statements that waited one after another, up to
// the last one that ran without waiting. Callers that know which programs
// may hold the database say so in their own words (platform/db/hand_over.h).
class BusyError : public VbError {
public:
    using VbError::VbError;
    int waitedSeconds = 0;
    QString holder; // empty when it could not be read
};

// The program other than this one holding a lock on the database file at
// path, in words ("进程 1234(Stockvault)"); empty when none can be read.
QString lockHolderText(const QString &path);

enum class TransactionMode {
    Deferred,  // locks are taken by the statements as they need them
    Immediate, // the write lock is taken at once (waiting for it like any statement)
};

enum class OpenMode {
    MustExist,       // the file must be there (the programs' case: the database ships)
    CreateIfMissing, // an empty database is created (the install folder's generator, tests)
};

// One table: its name and the SQL column definitions between the parentheses
// of CREATE TABLE.
struct TableSchema {
    QString name;
    QString columns;
};

// One index: its name, its table and the column list between the parentheses.
struct IndexSchema {
    QString name;
    QString table;
    QString columns;
};

// One stored query: its name and its SELECT statement.
struct ViewSchema {
    QString name;
    QString select;
};

class Connection {
public:
    Connection() = default;
    Connection(Connection &&other) noexcept;
    Connection &operator=(Connection &&other) noexcept;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();

    // Opens folder/fileName. The folder must exist (error 76 otherwise), the
    // file name must be a plain name (error 5 otherwise); with MustExist a
    // missing file is an error and nothing is created. Every connection gets a
    // name of its own, so any number may be open at once.
    static Connection open(const QString &folder, const QString &fileName,
                           OpenMode mode = OpenMode::MustExist);

    bool isOpen() const;
    // Closes the connection; queries made from it must be gone by then.
    void close();
    QString path() const { return m_path; }
    // How long the statements that wait one after another wait for another
    // program's lock in all (kBusyTimeoutMs unless set).
    void setWaitLimit(int ms);
    QSqlDatabase database() const;

    // Runs one statement with its values bound to the "?" placeholders in
    // order; returns the number of rows changed.
    int execute(const QString &sql, const QVariantList &values = {});
    // Runs a SELECT; the result stands before its first row and can be
    // moved in both directions (last(), previous(), seek()), as a recordset.
    QSqlQuery query(const QString &sql, const QVariantList &values = {});
    // Runs a SELECT that is read once from its first row to its last: no row
    // is kept once the next one is read (results of many rows).
    QSqlQuery queryForward(const QString &sql, const QVariantList &values = {});
    // The first column of the first row, or an invalid QVariant for no rows.
    QVariant scalar(const QString &sql, const QVariantList &values = {});

    // An empty record of the table, field types from the table definition
    // (BLOB columns are QByteArray fields).
    QSqlRecord record(const QString &table) const;
    // Adds one row from the fields of record that hold a value; fields left
    // null keep the column's default.
    void insertRecord(const QString &table, const QSqlRecord &record);

    bool tableExists(const QString &name) const; // tables and views, any letter case
    void createMissingTables(const QList<TableSchema> &tables);
    void createMissingViews(const QList<ViewSchema> &views);
    // Creates the indexes a database lacks; one whose table is missing is skipped.
    void createMissingIndexes(const QList<IndexSchema> &indexes);

    // Transactions for many statements in a row (one disk sync at the end).
    void begin(TransactionMode mode = TransactionMode::Deferred);
    void commit();
    void rollback();

private:
    QString m_name;
    QString m_path;
};

// One statement prepared once and run again and again with new values, for
// loads of many rows: the statement is parsed once, not once a row. It must
// be gone before its connection closes.
class Statement {
public:
    Statement(Connection &c, const QString &sql);
    // Runs the statement with the values bound to its "?" placeholders in order.
    void execute(const QVariantList &values);

private:
    QSqlDatabase m_db;
    QSqlQuery m_query;
    QString m_action; // what a failure says was done, naming the database
};

// Rolls back unless committed; for a run of statements that must land together.
class Transaction {
public:
    explicit Transaction(Connection &c, TransactionMode mode = TransactionMode::Deferred) : m_c(c) { m_c.begin(mode); }
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection &m_c;
    bool m_done = false;
};

// "column = ? COLLATE NOCASE": a code compared without regard to letter case.
QString sameText(const QString &column);
// True when two texts are equal as a NOCASE column compares them: the letters
// A-Z and a-z without regard to case, every other character as it is.
bool sameTextValue(const QString &a, const QString &b);

// Writes a long binary field to a file: error 1001 "Field doesn't support the
// GetChunk method." for a field that is not long binary, raised before the file
// is touched; otherwise an existing file is deleted and the field's bytes are
// written in pieces of at most chunkSize bytes. An empty field gives an empty file.
void ReadBlobToFile(const QSqlField &field, const QString &path, qint64 chunkSize);
// Appends the bytes of a file to a long binary field, in pieces of at most
// chunkSize bytes (error 1001 as above, error 53 for a missing file). An empty
// file appends nothing and the field keeps its value.
void FileToBlob(QSqlField &field, const QString &path, qint64 chunkSize);

// The hand-over and price tables of the quotation database newdb.mdb, and
// its stored price queries PriceLc, PricePj and PriceBl.
QList<TableSchema> quotationTables();
QList<ViewSchema> quotationViews();
// The indexes of the quotation database: the columns the price queries join
// on and the editors look rows up by (window ID, series and window number,
// code, name and size).
QList<IndexSchema> quotationIndexes();
// The template library xltDb.mdb: the templates (data) and the two pick
// lists of the page-information dialog (xmName, xcys). Cutledger stores and
// applies templates; Stockvault's library manager and pick-list window
// browse and edit them.
QList<TableSchema> templateTables();
// The three tables of the scratch database temp.mdb.
QList<TableSchema> scratchTables();

} // namespace fx::db
