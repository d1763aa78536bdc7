#include "alloydex/core/data_files.h"

#include "common/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <zlib.h>

namespace alloydex {

namespace {

// Deflate cannot expand data by more than about 1032 to 1, so a stated
// length beyond that ratio cannot be genuine.
constexpr qint64 kMaxInflateRatio = 1032;

QString blockKey(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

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
    static const int levels[4] = {0, 1, -1, 9};
    if (levelIndex < 0 || levelIndex > 3)
        throw StreamError("compression level");
    if (data.size() > MaxPayloadBytes)
        throw StreamError("data too large");
    uLongf outLen = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(4 + outLen), Qt::Uninitialized);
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
    if (pos < 0 || source.size() - pos < 4)
        throw StreamError("no length");
    const qint32 n = qFromLittleEndian<qint32>(source.constData() + pos);
    const qint64 compressed = source.size() - pos - 4;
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
    while (zs.avail_out > 0 && rc == Z_OK)
        rc = inflate(&zs, Z_NO_FLUSH);
    bool whole = zs.avail_out == 0;
    // The stream must end right after the N bytes, with its check value
    // intact: a damaged stream that still yields N bytes is refused too.
    if (whole && rc == Z_OK) {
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
    CompressStream(data, 3);
    return data;
}

void HandbookData::ReadDataFileBytes(const QByteArray &file, int flag)
{
    ReadPayload(DecompressStream(file), flag);
}

bool HandbookData::LoadDataFile(const QString &path, int flag)
{
    QFile f(path);
    const bool exists = f.exists();
    try {
        if (!f.open(QIODevice::ReadOnly) || f.size() > MaxDataFileBytes)
            throw StreamError("cannot open");
        const QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError)
            throw StreamError("cannot read");
        ReadDataFileBytes(bytes, flag);
        m_blocked.remove(blockKey(path));
        return true;
    } catch (const std::exception &) {
        if (exists)
            m_blocked.insert(blockKey(path));
        return false;
    }
}

bool HandbookData::SaveDataFile(const QString &path, int flag, QString *error)
{
    if (IsSaveBlocked(path))
        return false;
    try {
        return fx::writeFileAtomic(path, DataFileBytes(flag), error);
    } catch (const std::exception &) {
        return false;
    }
}

bool HandbookData::IsSaveBlocked(const QString &path) const
{
    return m_blocked.contains(blockKey(path));
}

} // namespace alloydex
