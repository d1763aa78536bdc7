/*
 * Reads and writes the handbook's data files. Each file holds a payload of streamed records behind
 * a four-byte little-endian length and a zlib stream. The system file holds the catalogue, the
 * formula types and the basic data; the client file holds the notes, the user root and the user
 * types. LoadDataFile records, for each flag, what was read. It also blocks later saves to a path
 * whose existing file could not be read. SaveDataFileGuarded compares the file on disk with what
 * was last read or written, lists the parts another program changed by comparing their streamed
 * records, asks whether to replace it, and writes inside the file's write turn after one more
 * state check.
 */
#include "alloydex/core/data_files.h"

#include "common/gbk.h"
#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <zlib.h>

namespace alloydex {

namespace {

// Deflate cannot expand data by more than about 1032 to 1, so a stated
// length beyond that ratio cannot be genuine.
constexpr qint64 kMaxInflateRatio = 1032;

// Blocked paths are keyed by absolute path, so a relative and an absolute spelling of one file
// share a single entry.
QString blockKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

// For SystemFile the data file sits beside the program with its last suffix replaced, e.g.
// "/opt/hb/Handbook.exe" gives "/opt/hb/Handbook.Dat". Any other flag gives "Client.Dat" in the
// same folder.
QString DataFileName(const QString &programFilePath, int flag)
{
    const QFileInfo fi(programFilePath);
    if (flag == SystemFile) {
        const QString dir = fi.path();
        const QString base = fi.completeSuffix().isEmpty() ? fi.fileName()
                                                           : fi.fileName().left(fi.fileName().lastIndexOf('.'));
        return dir + '/' + base + ".Dat";
    }
    return fi.path() + '/' + "Client.Dat";
}

void CompressStream(QByteArray &data, int levelIndex)
{
    // levelIndex 0..3 picks the zlib level: 0 stores, 1 is fastest, -1 is zlib's default, 9 is
    // best.
    static const int levels[4] = {0, 1, -1, 9};
    if (levelIndex < 0 || levelIndex > 3)
        throw StreamError("compression level");
    if (data.size() > MaxPayloadBytes)
        throw StreamError("data too large");
    // The buffer holds the four-byte length prefix plus compressBound's worst case, and is
    // truncated to the real size after compress2 reports it in outLen.
    uLongf outLen = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(4 + outLen), Qt::Uninitialized);
    // The prefix is the uncompressed size, which DecompressStream uses both to size its output and
    // to check the stream's length.
    qToLittleEndian<qint32>(qint32(data.size()), out.data());
    if (compress2(reinterpret_cast<Bytef *>(out.data() + 4), &outLen,
                  reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()),
                  levels[levelIndex]) != Z_OK)
        throw StreamError("compression failed");
    out.truncate(qsizetype(4 + outLen));
    data = out;
}

QByteArray DecompressStream(const QByteArray &source, qsizetype pos)
{
    // pos lets the stream start inside a larger buffer; fewer than four bytes after pos leave no
    // length to read.
    if (pos < 0 || source.size() - pos < 4)
        throw StreamError("no length");
    const qint32 n = qFromLittleEndian<qint32>(source.constData() + pos);
    const qint64 compressed = source.size() - pos - 4;
    // The stated length is checked before anything is allocated. Example: 10 compressed bytes
    // allow at most 10*1032+64 = 10384 stated bytes.
    if (n < 0 || n > MaxPayloadBytes || n > compressed * kMaxInflateRatio + 64)
        throw StreamError("length out of range");
    QByteArray out(n, Qt::Uninitialized);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw StreamError("inflate");
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(source.constData() + pos + 4));
    zs.avail_in = uInt(compressed);
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(n);
    int rc = Z_OK;
    // The loop stops once N bytes are out, or when inflate reports the stream's end or an error.
    while (zs.avail_out > 0 && rc == Z_OK)
        rc = inflate(&zs, Z_NO_FLUSH);
    bool whole = zs.avail_out == 0;
    // The stream must end right after the N bytes, with its check value
    // intact: a damaged stream that still yields N bytes is refused too.
    if (whole && rc == Z_OK) {
        // A one-byte spare buffer probes for output beyond N bytes. If inflate writes into it,
        // whole becomes false; Z_FINISH must also reach Z_STREAM_END, which checks the stream's
        // check value.
        char extra;
        zs.next_out = reinterpret_cast<Bytef *>(&extra);
        zs.avail_out = 1;
        rc = inflate(&zs, Z_FINISH);
        whole = zs.avail_out == 1;
    }
    // Nothing may follow the stream: bytes after its end mean a damaged file.
    const bool trailing = zs.avail_in != 0;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || !whole)
        throw StreamError("damaged or short data");
    if (trailing)
        throw StreamError("data after the compressed stream");
    return out;
}

namespace {

// The named parts of a payload read into data, each with its record's bytes,
// in file order; a name met twice is numbered ("（第2个）").
class Parts {
public:
    // A repeated label is numbered by occurrence, e.g. the second "X" becomes "X（第2个）", so
    // duplicates are matched by position and do not overwrite each other.
    void add(const QString &label, const QByteArray &bytes)
    {
        const int n = ++m_seen[label];
        const QString key = n == 1 ? label : QStringLiteral("%1（第%2个）").arg(label).arg(n);
        m_order << key;
        m_bytes.insert(key, bytes);
    }
    // A record is compared by its byte image, written with StreamData in write direction into a
    // fresh ByteStream.
    template <class T> void addRecord(const QString &label, T &record)
    {
        ByteStream s;
        record.StreamData(ByteStream::Write, s);
        add(label, s.data());
    }
    // A category's tables and sub-categories, under its name.
    void addCategory(TshMatelDataList &category, const QString &parent)
    {
        const QString name = parent.isEmpty() ? fx::fromGbk(category.Name)
                                              : parent + QLatin1Char('/') + fx::fromGbk(category.Name);
        // A category gets an entry with empty bytes, so adding, removing or renaming even an empty
        // category shows as a change. Nested names carry the path, e.g. "A/B".
        add(QStringLiteral("类别“%1”").arg(name), QByteArray());
        addTables(category, name);
        for (int c = 0; c < category.ChildCount(); ++c)
            addCategory(*category.Children(c), name);
    }
    // A catalogue's root: its own tables under its name, its categories as
    // the window lists them (by their names alone).
    void addRoot(TshMatelDataList &root)
    {
        addTables(root, fx::fromGbk(root.Name));
        for (int c = 0; c < root.ChildCount(); ++c)
            addCategory(*root.Children(c), QString());
    }
    void addTables(TshMatelDataList &list, const QString &name)
    {
        for (int t = 0; t < list.TableCount(); ++t)
            addRecord(QStringLiteral("“%1”中的“%2”").arg(name, fx::fromGbk(list.Tables(t)->Name)), *list.Tables(t));
    }
    void addTypes(tshmateltypelist &types)
    {
        for (int i = 0; i < types.Count(); ++i)
            addRecord(QStringLiteral("型材计算公式“%1”").arg(fx::fromGbk(types.Items(i)->Name)), *types.Items(i));
    }
    const QStringList &order() const { return m_order; }
    QByteArray bytes(const QString &key) const { return m_bytes.value(key); }
    bool has(const QString &key) const { return m_bytes.contains(key); }

private:
    QStringList m_order;
    QHash<QString, QByteArray> m_bytes;
    QHash<QString, int> m_seen;
};

Parts partsOf(HandbookData &d, int flag)
{
    Parts parts;
    // The parts follow the same order as streamPayload: for the system file the catalogue roots,
    // the system types, then each basic-data list along the Next chain; otherwise the notes, the
    // user root and the user types.
    if (flag == SystemFile) {
        for (int i = 0; i < d.SystemCatalog->Count(); ++i)
            parts.addRoot(*d.SystemCatalog->Items(i));
        parts.addTypes(*d.SystemTypes);
        for (TshMaterialList *list = d.BasicData.get(); list; list = list->Next.get())
            for (int i = 0; i < list->Count(); ++i)
                parts.addRecord(QStringLiteral("“%1”中的“%2”").arg(fx::fromGbk(list->Name), fx::fromGbk(list->Items(i)->Name)),
                                *list->Items(i));
    } else {
        parts.add(QStringLiteral("备注"), JoinLines(d.Notes));
        parts.addRoot(*d.UserRoot);
        parts.addTypes(*d.UserTypes);
    }
    return parts;
}

} // namespace

// Lists first the keys that are new or differ in after, in after's order, then the keys found only
// in before. Either payload failing to read gives an empty list, the same as no change.
QStringList ChangedParts(const QByteArray &before, const QByteArray &after, int flag)
{
    HandbookData was, is;
    try {
        was.ReadPayload(before, flag);
        is.ReadPayload(after, flag);
    } catch (const std::exception &) {
        return {};
    }
    const Parts a = partsOf(was, flag), b = partsOf(is, flag);
    QStringList changed;
    for (const QString &key : b.order())
        if (!a.has(key) || a.bytes(key) != b.bytes(key))
            changed << key;
    for (const QString &key : a.order())
        if (!b.has(key))
            changed << key;
    return changed;
}

HandbookData::HandbookData()
    : SystemCatalog(std::make_unique<TshMatelList>()),
      SystemTypes(std::make_unique<tshmateltypelist>()),
      BasicData(std::make_unique<TshMaterialList>()),
      UserRoot(std::make_unique<TshMatelDataList>()),
      UserTypes(std::make_unique<tshmateltypelist>())
{
}

TshMatelType *HandbookData::TypeOf(const tshmatelData &table) const
{
    return TypeOfTable(table, *SystemTypes, *UserTypes);
}

// One routine serves both directions, so its order of fields is the file layout for reading and
// writing alike. In the client layout an int32 note length comes first, and the note bytes are
// present only when that length is above zero.
void HandbookData::streamPayload(int dir, ByteStream &s, int flag)
{
    if (flag == SystemFile) {
        SystemCatalog->StreamData(dir, s);
        SystemTypes->StreamData(dir, s);
        BasicData->StreamData(dir, s);
        return;
    }
    if (dir == ByteStream::Read) {
        const qint32 n = s.readInt32();
        if (n > 0) {
            const QByteArray block = s.readBytes(n);
            s.spend(block.count('\n') + block.count('\r') + 1);
            Notes = SplitLines(block);
        }
    } else {
        const QByteArray block = JoinLines(Notes);
        s.writeInt32(qint32(block.size()));
        s.writeBytes(block);
    }
    UserRoot->StreamData(dir, s);
    UserTypes->StreamData(dir, s);
}

QByteArray HandbookData::Payload(int flag)
{
    ByteStream s;
    streamPayload(ByteStream::Write, s, flag);
    // The limit is checked on the serialised payload, so no payload is written that
    // DecompressStream's own MaxPayloadBytes check would refuse on reading.
    if (s.data().size() > MaxPayloadBytes)
        throw StreamError("data too large");
    return s.data();
}

void HandbookData::ReadPayload(const QByteArray &payload, int flag)
{
    ByteStream s(payload);
    streamPayload(ByteStream::Read, s, flag);
    // The records end where the data end: bytes left over (a file of zeros
    // reads as empty lists and leaves nearly all of it) mean a damaged file.
    if (s.remaining() != 0)
        throw StreamError("data after the records");
}

QByteArray HandbookData::DataFileBytes(int flag)
{
    QByteArray data = Payload(flag);
    // Level index 3 selects zlib level 9.
    CompressStream(data, 3);
    return data;
}

void HandbookData::ReadDataFileBytes(const QByteArray &file, int flag)
{
    ReadPayload(DecompressStream(file), flag);
}

namespace {

// The whole file; false when it cannot be read or is beyond the limit.
bool readDataFile(const QString &path, QByteArray &bytes)
{
    QFile f(path);
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxDataFileBytes)
        return false;
    bytes = f.readAll();
    return f.error() == QFileDevice::NoError;
}

} // namespace

bool HandbookData::LoadDataFile(const QString &path, int flag)
{
    // Slot 1 holds the system file and slot 0 all other flags. The slot is reset first, so a
    // failed load leaves known false unless the file was missing.
    DataFileRead &read = m_read[flag == SystemFile ? 1 : 0];
    read = DataFileRead();
    const bool exists = QFile::exists(path);
    try {
        QByteArray bytes;
        if (!readDataFile(path, bytes))
            throw StreamError("cannot open");
        const QByteArray payload = DecompressStream(bytes);
        ReadPayload(payload, flag);
        // A successful load lifts a block set by an earlier failed load of the same path.
        m_blocked.remove(blockKey(path));
        read = {true, false, fx::fileStateOf(bytes), payload};
        return true;
    } catch (const std::exception &) {
        // An existing but unreadable file blocks saving to that path. A missing file blocks
        // nothing and leaves a known read with a default file state and an empty payload.
        if (exists)
            m_blocked.insert(blockKey(path));
        else
            read.known = true; // not there: any file there at the save was made since
        return false;
    }
}

bool HandbookData::SaveDataFile(const QString &path, int flag, QString *error)
{
    // Unlike the guarded save, this writes whenever the path is not blocked. An exception while
    // serialising returns false without setting error.
    if (IsSaveBlocked(path))
        return false;
    try {
        return fx::writeFileAtomic(path, DataFileBytes(flag), error);
    } catch (const std::exception &) {
        return false;
    }
}

GuardedSave HandbookData::SaveDataFileGuarded(const QString &path, int flag,
                                              const std::function<ReplaceAnswer(const QString &)> &ask,
                                              QString *error)
{
    DataFileRead &read = m_read[flag == SystemFile ? 1 : 0];
    // A load of this flag must have succeeded or found no file; otherwise there is nothing to
    // compare the disk against.
    if (IsSaveBlocked(path) || !read.known)
        return GuardedSave::Failed;
    QByteArray payload, bytes;
    try {
        payload = Payload(flag);
        // A payload identical to the one read or last written means nothing is written.
        if (payload == read.payload)
            return GuardedSave::Unchanged;
        bytes = payload;
        CompressStream(bytes, 3);
    } catch (const std::exception &) {
        return GuardedSave::Failed;
    }
    // The file as this window read it, or as the user was last asked about.
    fx::FileState expected = read.file;
    // Each round checks the disk against the expected state, asks if needed, takes the file's
    // write turn and checks once more. A save that slips in between starts another round; after
    // 1000 rounds the save fails.
    for (int round = 0; round < 1000; ++round) {
        QByteArray disk;
        fx::FileState now = fx::fileState(path);
        // A file that no longer exists is not asked about and is written directly.
        if (now != expected && now.exists) {
            // Another program saved here since. Content equal to what this
            // window read (saved unchanged) replaces nothing of anyone's.
            QByteArray diskPayload;
            bool readable = readDataFile(path, disk);
            if (readable) {
                // The state is taken from the bytes actually read, so the expected state matches
                // the content just judged.
                now = fx::fileStateOf(disk);
                try {
                    diskPayload = DecompressStream(disk);
                } catch (const std::exception &) {
                    readable = false;
                }
            }
            if (!readable || diskPayload != read.payload) {
                const QString when = QFileInfo(path).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                const QStringList parts = readable ? ChangedParts(read.payload, diskPayload, flag) : QStringList();
                QString question =
                    QStringLiteral("文件“%1”在本窗口%2之后已被另一个程序%3(%4)。\n")
                        .arg(fx::shownPath(path), read.written ? QStringLiteral("上次保存") : QStringLiteral("打开"),
                             read.file.exists ? QStringLiteral("改动并保存") : QStringLiteral("建立"), when);
                if (!parts.isEmpty()) {
                    // At most eight part names are shown. With more, a total follows, e.g. 12
                    // parts show eight names and then "等12处".
                    const int shown = int(qMin<qsizetype>(parts.size(), 8));
                    question += QStringLiteral("另一个程序改动的有:%1%2。\n")
                                    .arg(parts.mid(0, shown).join(QStringLiteral("、")),
                                         parts.size() > shown ? QStringLiteral("等%1处").arg(parts.size()) : QString());
                } else if (!readable) {
                    question += QStringLiteral("它现在的内容无法读出。\n");
                }
                question += QStringLiteral("若保存,本窗口的数据将替换这个文件,另一个程序的这些修改将丢失。是否替换?\n"
                                           "(选“否”不保存这个文件,本窗口对它的修改将丢失;选“取消”回到窗口,不再保存。)");
                switch (ask(question)) {
                case ReplaceAnswer::Replace: break;
                case ReplaceAnswer::Keep: return GuardedSave::Kept;
                case ReplaceAnswer::Cancel: return GuardedSave::Cancelled;
                }
            }
        }
        // After Replace, or when the disk content equals what was read, the present state becomes
        // the expected one. Only a change after this point causes another question.
        expected = now;
        // Compared once more in the file's turn: a save that came in between
        // is asked about as well.
        const fx::FileWriteTurn turn(path);
        if (fx::fileState(path) != expected)
            continue;
        if (!fx::writeFileAtomic(path, bytes, error))
            return GuardedSave::Failed;
        // The slot now records a written file with the written bytes' state and payload, so the
        // next guarded save compares against this save.
        read = {true, true, fx::fileStateOf(bytes), payload};
        return GuardedSave::Saved;
    }
    return GuardedSave::Failed;
}

bool HandbookData::IsSaveBlocked(const QString &path) const
{
    return m_blocked.contains(blockKey(path));
}

} // namespace alloydex
