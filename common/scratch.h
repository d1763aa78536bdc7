#pragma once
// A program's own scratch files. Every program started from one install
// folder (two workbook shells, a shell and Stockvault, two optimiser runs)
// shares its scratch folder "temp". What a program keeps there for itself
// (the template picked last, a report before it is shown, a calculation's
// text) goes into a folder of its own inside it,
// ".~scratch.PROGRAM.XXXXXX", made on first use and locked (flock) for as
// long as the program runs. No other program writes into it, and a program
// started later never takes the folder of one that ended for its own, so a
// scratch file is only ever read by the program that wrote it.
//
// Folders whose program has ended (its lock is free) are removed by the next
// program that makes its own folder beside them, once nothing in them has
// changed for a minute and no program holds one of their files
// (ScratchFileHold: a plan window showing the report it was started with).
// A running program's run files (newRunScratchFile) go the same way, at its
// next run.
#include <QByteArray>
#include <QString>

#include <functional>

namespace fx {

// This program's own folder inside the shared scratch folder, made when
// missing (and made anew when something removed it). Raises VbError 76
// naming the shared folder when that is not there, 75 with the reason when
// the own folder cannot be made.
QString ownScratchFolder(const QString &sharedFolder);

// A file of this program's own scratch folder: ownScratchFolder(shared)/name.
QString ownScratchFile(const QString &sharedFolder, const QString &name);

// Clears what ended programs left in the shared scratch folder, as a
// program starts: their folders, as the first use of a folder clears them
// (quiet for a minute, no file held). Where `ownKindAtOnce`, the folders of
// programs of this one's kind go without the minute's wait: for a program
// that hands none of its scratch files to another program, whose ended
// run's folder no one will open. Nothing when the folder is not there.
void clearEndedScratch(const QString &sharedFolder, bool ownKindAtOnce);

// The path of a new file of this program's own scratch folder for the
// output of one run (a plan report that a window is started with): the name
// with a number of its own before the extension ("temp.xxt" gives
// "temp-1.xxt", "temp-2.xxt" ...), never given before in this process, so
// that no two runs of the program share a file and a window shows and saves
// its own run's output whatever later runs write. The caller writes it. The
// run files this program was given earlier are tidied first: those no
// program holds (ScratchFileHold) and in which nothing changed for a minute,
// so that a program started on one has had time to hold it. Raises VbError
// as ownScratchFolder.
QString newRunScratchFile(const QString &sharedFolder, const QString &name);

// Puts a copy of a scratch file of this program's under its shared name in
// the scratch folder, replaced whole (fx::writeFileAtomic), for the programs
// that find that file by its name rather than by a path handed to them.
// False, with the failure in words naming the file, when it could not.
bool publishScratchFile(const QString &ownFile, const QString &sharedFile, QString *error = nullptr);

// Whether the path lies in the shared scratch folder itself or in a
// program's own folder inside it.
bool inScratchFolder(const QString &sharedFolder, const QString &path);

// Keeps a file open with a shared lock while it lives, so that the tidying
// of an ended program's scratch folder leaves the folder alone: a program
// handed the path of another's scratch file keeps it while it shows it.
class ScratchFileHold {
public:
    ScratchFileHold() = default;
    explicit ScratchFileHold(const QString &path) { hold(path); }
    ~ScratchFileHold() { release(); }
    ScratchFileHold(const ScratchFileHold &) = delete;
    ScratchFileHold &operator=(const ScratchFileHold &) = delete;
    // Holds the file at the path instead (nothing when it cannot be opened).
    void hold(const QString &path);
    void release();
    bool holding() const { return m_fd >= 0; }
    // The held file's content, read through the hold: the file it opened,
    // even after another file took its name (a report published anew is put
    // in place by a rename). False when nothing is held or it cannot be read.
    bool contents(QByteArray &bytes) const;

private:
    int m_fd = -1;
};

// The first free name of a numbered file in the folder ("计算书%1.docx" with
// 1, 2 …), taken by creating it empty: two programs picking a name at the
// same moment get two names. Empty, with the reason in *error, when no file
// can be made there.
QString reserveNumberedFile(const QString &folder, const QString &pattern, QString *error = nullptr);

// Writes a new numbered file in the folder ("计算书%1.docx"): write(path,
// error) fills a hidden file (".计算书0.docx.PID-K.part") of `workFolder`,
// the folder itself when that is empty, which then takes the first free
// name at once (a hard link that fails on a name taken, then the hidden
// name removed), so no numbered file ever stands empty or half written,
// whenever the program stops, and two programs never take one name. Where
// the file system has no hard links, the name is reserved empty and the
// file renamed over it. Gives the path; empty, with the reason in *error,
// where the file cannot be written or named. A work folder that is the
// program's own scratch folder (on the folder's file system) keeps the
// hidden file of a run stopped while it wrote out of the folder: it goes
// with the ended program's scratch folder (clearEndedScratch).
QString saveNumberedFile(const QString &folder, const QString &pattern, const std::function<bool(const QString &, QString *)> &write,
                         QString *error = nullptr, const QString &workFolder = QString());

// Removes the hidden files of numbered saves of the pattern that a process
// which has ended left in the folder (written there, beside the numbered
// files, by earlier versions): those whose process id no running process
// has.
void clearEndedNumberedSaves(const QString &folder, const QString &pattern);

} // namespace fx
