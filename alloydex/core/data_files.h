#pragma once
// The handbook's two data files. Each is the 4-byte little-endian length of
// the uncompressed payload followed by one zlib stream (level 9) of the
// payload:
//   system file ("<program>.Dat"): system catalogue, system types, basic data;
//   user file ("Client.Dat"): notes text, user categories root, user types.
#include "alloydex/core/handbook_model.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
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
};

} // namespace alloydex
