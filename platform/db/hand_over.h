#pragma once
// Who has the hand-over tables of newdb.mdb (MjTemp, LcTemp, BlTemp, PjTemp).
// They are one set shared by every program on the database: the quotation
// export of the add-ins fills them, each running quotation workspace loads a
// quotation data file into them. So that a workspace never saves or prices
// another job's rows under its own file's name, the database keeps a mark:
//
// - HandOver: one row, the generation of the tables' content (raised by each
//   program that replaces or changes them, in the transaction that does) and
//   what that content came from ("文件“/jobs/a.xdt”", "报价数据导出 …").
// - HandOverSource: at most one row, where the content came from, so that
//   every other workspace can say whose windows the tables hold: the
//   add-ins' quotation export (种类 "报价数据导出", the workbooks it read),
//   the quotation data file a workspace loaded ("打开文件") or the file the
//   content was last saved to ("保存文件"), with the generation and time it
//   was recorded at. A replacement drops it and records its own; edits keep
//   it (the text then says the content changed since).
// - HandOverHolder: one row a running workspace that has the tables' content
//   loaded: its process (id and start time, so a reused id is not taken for
//   it), computer, the generation it loaded and its file.
//
// A workspace keeps the generation it loaded and compares it before it writes
// or prices the tables; a program about to replace them asks first when
// another running workspace holds the current content. Rows of programs that
// ended without a word (killed) are dropped when found.
#include "platform/db/db.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace fx::db {

// The hand-over tables (also part of quotationTables()).
QList<TableSchema> handOverTables();
// Adds the tables to a database made before they existed.
void createHandOverTables(Connection &c);

struct HandOverMark {
    qint64 generation = 0; // 0: never replaced since the mark was added
    QString source;        // what the content came from, in words
    QString time;          // when it was replaced, "2026-12-13 10:40"
};
HandOverMark handOverMark(Connection &c);

// Raises the generation and records the source; run inside the transaction
// that replaces the tables. The record of an earlier export goes (the
// content no longer came from it). Returns the new generation.
qint64 markHandOverReplaced(Connection &c, const QString &source);

// The quotation export whose content the tables hold.
struct HandOverExport {
    bool known = false;     // false: the content came from no export on record
    qint64 generation = 0;  // the generation the export made
    QStringList workbooks;  // the workbooks it read, by their full names
    QString time;           // when it ran, "2026-12-13 10:40"
};
// Records the export that is replacing the tables: the workbooks it reads,
// the present time and the generation markHandOverReplaced gave it. Run in
// the export's transaction, after markHandOverReplaced.
void recordHandOverExport(Connection &c, const QStringList &workbooks);
HandOverExport handOverExport(Connection &c);
// Records the quotation data file (its full name) that is replacing the
// tables' content, and the present time. Run in the load's transaction,
// after markHandOverReplaced.
void recordHandOverFile(Connection &c, const QString &file);
// Where the content came from in words, for the windows that show it: the
// export ("报价数据导出:工作簿“B.xlsx”,2026-12-13 10:40,位于“/jobs”") or the
// file loaded ("打开文件:“a.xdt”,2026-12-13 10:40,位于“/jobs”") or saved to
// ("保存文件:“b.xdt”,…"), with ",之后有过修改" before the folders when the
// content was changed since (the generation moved on); empty when none is
// on record.
QString handOverSourceText(Connection &c);
// Raises the generation after this process changed the tables' content (an
// edit, not a replacement), so that every other program that holds the
// content as it was finds its view out of date, and moves this process's
// holder row to the new generation. The source tells who changed it and how
// ("进程 1234“删除数据”之后"). Run inside the transaction that wrote the
// tables. Returns the new generation.
qint64 markHandOverWritten(Connection &c, const QString &command);
// The content of the generation was saved to the quotation data file (its
// full name): it becomes the content's source, with the present time, in
// place of the export or file it came from, so that the other programs'
// windows name the file that now holds it rather than an earlier one, or
// that one "changed since" when the changes are in the file. Its own
// transaction; nothing when the tables moved on to another generation.
void recordHandOverSaved(Connection &c, qint64 generation, const QString &file);

struct HandOverHolder {
    qint64 pid = 0;
    QString host;
    QString file; // the holder's quotation data file, empty when it has none
};
// This process holds the generation, with its file (recorded by its whole
// path, links resolved, however the program was given it: another program
// in another folder compares it with the files it writes).
void holdHandOver(Connection &c, qint64 generation, const QString &file);
// This process holds nothing any more.
void releaseHandOver(Connection &c);
// The running programs other than this one that hold the current generation.
QList<HandOverHolder> otherHandOverHolders(Connection &c);
// The running programs other than this one that have this quotation data
// file open, whatever content of the tables they hold: a save over the file
// replaces the job they opened (once another program replaced the tables,
// the file is the only copy of it).
QList<HandOverHolder> handOverHoldersOfFile(Connection &c, const QString &file);

// Replaces the tables' content, guarded. The running programs that hold
// the present content are looked up and, when there are any, `ask` is asked
// with their lines (handOverHeldText) whether to go on; no transaction is
// open while it asks. `replace` then runs in a transaction that takes the
// database's write lock first and, under it, finds the content and its
// holders still as they were looked up: when another program edited,
// saved under a new generation, replaced or took up the content in between,
// the transaction is rolled back and the holders are looked up (and asked
// about) again, so a question's answer always covers what is replaced.
// `replace` deletes and fills the tables and raises the generation; the
// transaction is committed when it returns, rolled back when it throws.
// False when `ask` declined: nothing was replaced.
bool replaceHandOverGuarded(Connection &c, const std::function<bool(const QString &held)> &ask,
                            const std::function<void()> &replace);
// The error to report when `what` (words: "打开文件“…”", "报价数据导出")
// failed because another program kept the database locked past the wait
// (cause): in words, that another quotation program is busy with the
// hand-over tables (the one the system names as holding the lock), which
// of them run (process and file, any generation), the seconds really waited,
// and that nothing was changed. Call it once the failed transaction is
// rolled back; it looks the holders up with a short wait of its own.
BusyError handOverBusyError(Connection &c, const QString &what, const BusyError &cause);

// For the question before the current content is replaced: the holders'
// lines, and when a program changed the content (markHandOverWritten) and it
// was not saved to a file since, a last line saying that those changes go
// ("这些数据有尚未保存到文件的修改(进程 1234“删除数据”之后,…),替换后这些修改将丢失。").
QString handOverHeldText(Connection &c, const QList<HandOverHolder> &holders);
// The holders in words, one line each: "进程 1234(电脑 shop-pc):文件“/jobs/a.xdt”".
QString handOverHoldersText(const QList<HandOverHolder> &holders);
// The source of a file's content: "文件“/jobs/a.xdt”".
QString handOverFileSource(const QString &file);

} // namespace fx::db
