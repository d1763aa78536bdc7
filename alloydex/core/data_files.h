#pragma once
// The handbook's two data files. Each is the 4-byte little-endian length of
// the uncompressed payload followed by one zlib stream (level 9) of the
// payload:
//   system file ("<program>.Dat"): system catalogue, system types, basic data;
//   user file ("Client.Dat"): notes text, user categories root, user types.
#include "alloydex/core/handbook_model.h"
#include "common/save_file.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace alloydex {

// Texts of the handbook's messages (UTF-8 here; the window shows them).
inline constexpr char kMessageTitle[] = "信息提示";
inline constexpr char kOpenFailedMessage[] = "无法打开文件!";
inline constexpr char kSaveFailedMessage[] = "无法保存文件!";

inline constexpr int SystemFile = 1;
inline constexpr int UserFile = 0;

// Limits on what a load accepts; a file beyond them fails to open.
inline constexpr qint64 MaxDataFileBytes = 64 * 1024 * 1024;
inline constexpr qint64 MaxPayloadBytes = 64 * 1024 * 1024;

// flag 1: the program file's path with its extension replaced by ".Dat";
// flag 0: the program's folder followed by "Client.Dat".
QString DataFileName(const QString &programFilePath, int flag);

// Replaces data by the 4-byte length of data followed by its zlib
// compression. levelIndex picks from 0, 1, -1, 9 (none, fastest, default,
// best); the handbook always passes 3. Throws StreamError on failure.
void CompressStream(QByteArray &data, int levelIndex);
// Reads the length N at source[pos] and inflates exactly N bytes from the
// zlib stream that follows, which must end the source. Throws StreamError
// when the stream gives fewer bytes, is damaged, is followed by other bytes,
// or N is negative or beyond the limits.
QByteArray DecompressStream(const QByteArray &source, qsizetype pos = 0);

// What a window last read of a data file (at its load) or wrote there (at
// its last save): the file as it was and the payload it held.
struct DataFileRead {
    bool known = false;   // read whole, or written by this window
    bool written = false; // by this window's save (else read at the load)
    fx::FileState file;
    QByteArray payload;
};

// What a guarded save of a data file did.
enum class GuardedSave {
    Saved,     // written
    Unchanged, // this window changed nothing in it: not written
    Kept,      // another program's save kept, as the user chose: not written
    Cancelled, // the user cancelled at the question: not written
    Failed     // the write failed (or the file's load did): not written
};
// The user's answer to the question before another program's save is replaced.
enum class ReplaceAnswer { Replace, Keep, Cancel };

// The named parts of a data file whose content differs between two of its
// payloads, in the window's words: a category (类别“钢材”), a table of a
// category or of the basic data (“基本资料”中的“面积单位”), a profile type's
// formula (型材计算公式“角钢”), the notes (备注). Empty when either payload
// cannot be read.
QStringList ChangedParts(const QByteArray &before, const QByteArray &after, int flag);

// The handbook's whole data state, as the window holds it.
class HandbookData {
public:
    HandbookData();

    std::unique_ptr<TshMatelList> SystemCatalog;
    std::unique_ptr<tshmateltypelist> SystemTypes;
    std::unique_ptr<TshMaterialList> BasicData;
    std::unique_ptr<TshMatelDataList> UserRoot;
    std::unique_ptr<tshmateltypelist> UserTypes;
    QList<QByteArray> Notes;       // lines of the user file's notes text

    // The profile type of a table (system types first, then user types).
    TshMatelType *TypeOf(const tshmatelData &table) const;

    // Reads a data file into the (empty) objects. False on any failure; what
    // was read before the failure stays. When the file exists but did not
    // load completely, later saves to that path are refused, so a partly
    // loaded file is never written over.
    bool LoadDataFile(const QString &path, int flag);
    // Writes the data file atomically (temporary file, then rename). False on
    // any failure, the old file then being left as it was; a write that failed
    // says in *error (when given) which file and why.
    bool SaveDataFile(const QString &path, int flag, QString *error = nullptr);

    // Saves the data file as the window does on closing with 是, guarded
    // against another program's save of the file since this window read it
    // (or last wrote it). A file whose payload this window did not change is
    // not written (Unchanged). Before a write the file is compared with what
    // this window read: when another program saved other content there
    // since (another handbook window on the same folder), `ask` is asked,
    // naming the file, when and what that program changed (ChangedParts),
    // whether to replace it; Keep leaves the file as the other program saved
    // it, Cancel saves nothing more. The last comparison and the write are
    // one turn of the file's lock (fx::FileWriteTurn), so a save that came
    // in between is asked about in its turn. A write that failed says in
    // *error which file and why.
    GuardedSave SaveDataFileGuarded(const QString &path, int flag,
                                    const std::function<ReplaceAnswer(const QString &question)> &ask,
                                    QString *error = nullptr);
    // What this window last read or wrote of the file of the flag.
    const DataFileRead &ReadOf(int flag) const { return m_read[flag == SystemFile ? 1 : 0]; }

    // The file bytes of one file, as SaveDataFile writes them. Throws.
    QByteArray DataFileBytes(int flag);
    // Reads file bytes as LoadDataFile does, without the file. Throws.
    void ReadDataFileBytes(const QByteArray &file, int flag);
    // Payload only (no length, no compression).
    QByteArray Payload(int flag);
    void ReadPayload(const QByteArray &payload, int flag);

    // True when a save to path is refused because its load failed.
    bool IsSaveBlocked(const QString &path) const;

private:
    void streamPayload(int dir, ByteStream &s, int flag);
    QSet<QString> m_blocked;
    DataFileRead m_read[2]; // [0] the user file, [1] the system file
};

} // namespace alloydex
