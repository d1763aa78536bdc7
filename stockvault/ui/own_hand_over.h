#pragma once
// The one way the workspace's commands read or write the hand-over tables
// (MjTemp, LcTemp, BlTemp, PjTemp). They are one set for every program on
// newdb.mdb: another workspace opening a job, or the add-ins' quotation
// export, replaces their content (platform/db/hand_over.h). A command reads
// or writes them in one transaction that starts by making sure they still
// hold the content this program loaded (its generation); a write takes the
// database's write lock before that check, so no other program replaces the
// tables between the check and the write, and a read sees one content from
// the check to its end. The check runs where the data is touched: after the
// command's own questions and dialogs.
//
// A write that changes rows is an edit of the content every holder of that
// generation shows: it raises the generation in the same transaction, the
// writer takes the new one (and its content counts as changed since it was
// loaded or saved), and every other program's next command finds its view
// out of date, as after a replacement.
#include "platform/db/db.h"
#include "platform/db/hand_over.h"

#include <QString>

#include <functional>

namespace stockvault {

enum class HandOverUse {
    Read,
    Write,
    // A read under the database's write lock, for a read that the command
    // writes a job file from: no other program replaces or changes the
    // tables, or loads a job file (which it reads under that lock), until it
    // ends. Writes nothing, so the content's generation stays.
    ReadLocked,
};

enum class HandOverRun {
    Done,         // the tables hold this program's job: the work ran and was committed
    Refused,      // another program replaced them: nothing ran, the user was told
    ReloadWanted, // as Refused, and the user asked to load the job again
};

// Runs `work` (nothing for a bare check) on the program's connection as told
// above. When the tables were replaced the user is told that `command` did
// not run, with what and when they were replaced, and asked whether to open
// the job's file again (without a file: to retrieve the tables again). No
// transaction is open while a message shows. Errors of the work roll it back
// and propagate (fx::VbError); a lock another program keeps past the wait is
// told as the quotation programs that have the tables open.
HandOverRun onOwnHandOver(const QString &command, HandOverUse use,
                          const std::function<void(fx::db::Connection &)> &work = {});

// When this program had changed its content and not saved it and another
// program has since replaced or changed the tables: what the user is told,
// once (the flag is cleared). Empty otherwise. `mark` is the tables' mark as
// read now.
QString unsavedChangesGoneText(const fx::db::HandOverMark &mark);

// Where the tables' content came from, in words for a window's caption: this
// program's job file while the tables hold the job it loaded from or saved
// to that file, else the quotation export or the quotation data file
// (loaded by another program, or by this one before) on record, by its
// names and time (fx::db::handOverSourceText); empty when none is known.
QString handOverOriginText(fx::db::Connection &c);

// Loads the job again (MainForm::reloadJob) once the command that asks for it,
// and any dialog it runs in, is over: a command refused in a window or dialog
// that the reload closes asks for it and returns.
void reloadJobLater();

} // namespace stockvault
