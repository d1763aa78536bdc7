#pragma once
// Quotation data files (.xdt): the four hand-over tables of the quotation
// database as text, one record a line, code page 936, CR LF line ends.
// A record is its kind (1 LcTemp, 2 BlTemp, 3 PjTemp, 4 MjTemp) followed by
// the row's values in the table's column order, all separated by "|".
// Numbers are written in ordinary decimal form (no exponent, no grouping);
// the quantities (lengths, areas, counts) are single-precision numbers with
// seven significant digits, as "2.072602" or "0.00001". The reader also
// takes numbers with an exponent ("1E-05").
#include "common/save_file.h"
#include "platform/db/db.h"

#include <QString>

#include <functional>

namespace stockvault {

// The file's bytes for every row of LcTemp, BlTemp, PjTemp and MjTemp (in
// that order, rows in table order). A text holding "|", CR or LF cannot be
// stored in a record: fx::VbError naming the window, the item and the field
// in the editor's words.
QByteArray xdtFileBytes(fx::db::Connection &conn);
// Writes xdtFileBytes to path, replacing the file only once all of it is
// written; a refused text leaves the file untouched.
void saveXdtFile(fx::db::Connection &conn, const QString &path);

// A job file as it was on disk when this program read or wrote it: a save
// compares it with the file as it is now, so that it never writes over
// what another program saved there since without asking.
using XdtFileState = fx::FileState;
// The state of the bytes a program read or wrote.
inline XdtFileState xdtFileStateOf(const QByteArray &bytes) { return fx::fileStateOf(bytes); }
// The file as it is on disk now (not there: exists false).
inline XdtFileState xdtFileState(const QString &path) { return fx::fileState(path); }

// What a load read, and what of the file it did not.
struct XdtLoad {
    // The user declined the question before another running workspace's
    // content was replaced: nothing was read or replaced.
    bool declined = false;
    qint64 generation = 0; // the tables' new generation
    XdtFileState file;     // the file as it was read
    // Lines of a kind other than 1 to 4 (not read) and lines with values
    // behind the last one their kind uses (those values not read): how many,
    // and the first few line numbers.
    int skipped = 0;
    QList<int> firstSkipped;
    int longer = 0;
    QList<int> firstLonger;
    // The number and text of the last line when it has no line end (a file
    // cut short); 0 otherwise.
    int unterminatedLine = 0;
    QString unterminatedText;
    // Lines ended by a LF alone and by a CR alone (read as lines; a save
    // writes CR LF).
    int lfEnds = 0;
    int crEnds = 0;
    // Lines read but named: an ID beyond the whole numbers a double holds
    // exactly (2^53, the 17 digits and more of a number that was not made
    // here) and a negative length or area.
    int bigIds = 0;
    QList<int> firstBigIds;
    int negatives = 0;
    QList<int> firstNegatives;
};

// Replaces the content of the four tables with the records of the file.
// The file is read under the database's write lock, after the question of
// fx::db::replaceHandOverGuarded (`ask`; without it nobody is asked), so a
// save of another workspace, which writes its file under that lock too,
// lands either wholly before the load (and is read) or after it.
// Lines end at CR LF, at a CR alone or at a LF alone. Kinds other than 1 to 4 are skipped,
// fields behind the last one a kind uses are ignored, an empty number field
// loads as Null; the result names those lines. Any failure raises
// fx::VbError (description naming the line) and leaves the tables as they
// were before the load; a file with a UTF-8 byte-order mark is refused as
// UTF-8 text. The load raises the generation of the tables' mark
// (platform/db/hand_over.h) in the same transaction. When another program
// keeps the database locked past the wait, the error says which quotation
// programs have the tables open.
XdtLoad loadXdtFile(fx::db::Connection &conn, const QString &path,
                    const std::function<bool(const QString &held)> &ask = {});

// What the user is told after a load that left lines or values of the file
// unread, or read a file that may be cut short; empty when there is nothing
// to tell.
QString xdtLoadNotes(const QString &path, const XdtLoad &load);

// The file name a file dialog returned, with ".xdt" appended unless its last
// three characters are "xdt" in any letter case.
QString withXdtExtension(const QString &name);

// The path a program's command line names: when it is not empty and its last
// character, in lower case, is not "t", its first and last characters are
// dropped (the quotation marks of a quoted path). A single character other
// than "t" cannot lose two: fx::VbError 5.
QString commandLinePath(const QString &commandLine);

} // namespace stockvault
