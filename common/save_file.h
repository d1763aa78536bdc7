#pragma once
// Replacing a user's file whole or not at all. The new bytes go to a
// temporary file beside the target (".~NAME.xxxxxxxx.tmp"), created private
// and given the target's access before a byte is written, every write and
// the sync checked, and only a complete file is renamed over the target. A
// failure leaves the old file as it was, removes the temporary file and
// gives the errno of the step that failed.
//
// A running save holds a lock on its temporary file from the moment it owns
// it (a file it created whose lock it could not take first is given up), so
// a temporary file no process holds locked is the leftover of a save that
// was killed: the next save of the same file clears it at once, and another
// program's save in progress never.
//
// A file the user may not write is not replaced (EACCES), though the folder
// would let a new file be renamed over it.
#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <functional>

namespace fx {

// The file a save writes: a symbolic link is followed to the file it names,
// so that saving through a link writes the linked file and keeps the link.
// A link to a file not there yet names the file to create.
QFileInfo savedFileOf(const QString &path);

// Writes the bytes over the file (see above). 0 on success, else the errno
// of the failed step (ENOSPC for a full disk, EFBIG, EACCES, ENOENT for a
// missing folder ...). beforeRename, when given, runs with the complete
// temporary file just before the rename (tests kill the process there).
int replaceFileBytes(const QString &path, const QByteArray &bytes,
                     const std::function<void(const QString &)> &beforeRename = {});

// Whether the file is there and read-only for this user: its permission
// bits do not let him write it. The superuser, whom the system lets write
// any file, is held to the bits too: a file without any write bit is
// read-only for him, as it is for every careful program.
bool isReadOnlyFile(const QString &path);

// Whether a save of the file is refused for want of permission, so that the
// user must save under another name: the file is read-only for him (as
// above), or its folder does not let him make files in it (a save writes a
// new file there and renames it over the old one; read-only file systems
// included).
bool isWriteProtected(const QString &path);

// Whether the open file fd is still the one under the (encoded) name: not
// removed or renamed, and the name not given to another file since.
bool openFileIsNamed(int fd, const QByteArray &path);

// A file as a program read or wrote it (there or not, its size, a hash of
// its content): a save compares it with the file as it is now, so that it
// never writes over what another program saved there since without asking.
struct FileState {
    bool exists = false;
    qint64 size = 0;
    QByteArray digest; // a hash of the whole content
    bool operator==(const FileState &o) const { return exists == o.exists && size == o.size && digest == o.digest; }
    bool operator!=(const FileState &o) const { return !(*this == o); }
};
// The state of the bytes a program read or wrote.
FileState fileStateOf(const QByteArray &bytes);
// The file as it is on disk now (not there: exists false; a file that cannot
// be read has no digest, so it never equals a state read).
FileState fileState(const QString &path);

// A turn at writing a file that programs rewrite whole: holds the file's
// lock (flock) from the comparison or read before a write to the rename
// that ends it, so that programs writing one file take turns and each sees
// what the other wrote. A write replaces the file by a rename, so a lock is
// the file's only while its name still leads to the locked file; otherwise
// the new file is locked instead. A missing file is written without a lock
// (the first write makes it whole), and so is every file of a file system
// without locks.
class FileWriteTurn {
public:
    explicit FileWriteTurn(const QString &path);
    ~FileWriteTurn();
    FileWriteTurn(const FileWriteTurn &) = delete;
    FileWriteTurn &operator=(const FileWriteTurn &) = delete;

private:
    int m_fd = -1;
};

// The reason for an errno of replaceFileBytes in words: "磁盘已满" ...
QString saveErrorReason(int errnum);

// Lets a write past the file-size limit (ulimit -f) fail with EFBIG, which
// the save paths report, instead of the signal SIGXFSZ ending the program
// without a word. Every program calls it first thing in main().
void ignoreFileSizeSignal();

// True for the name of a temporary file that a save of `fileName` writes
// (".~NAME.xxxxxxxx.tmp", and ".~NAME.xxxxxxxx.tmp.XXXXXX" of older versions).
bool isSaveTemporaryOf(const QString &name, const QString &fileName);

} // namespace fx
