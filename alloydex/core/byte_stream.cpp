/*
 * Implements the stream's primitives over one byte array and a position: reads consume from the
 * position and writes append at the end. Every read checks remaining() before touching the data
 * and throws StreamError when too few bytes are left. The direction-aware wrappers let one record
 * routine serve both loading and saving; a direction that is neither Read nor Write leaves v
 * untouched. The item count and the nesting depth are kept in the stream, so their limits apply
 * across a whole read, not per call.
 */
#include "alloydex/core/byte_stream.h"

#include <QtEndian>
#include <cstring>

namespace alloydex {

void ByteStream::int32(int dir, qint32 &v)
{
    if (dir == Read)
        v = readInt32();
    else if (dir == Write)
        writeInt32(v);
}

void ByteStream::real(int dir, double &v)
{
    if (dir == Read)
        v = readDouble();
    else if (dir == Write)
        writeDouble(v);
}

void ByteStream::byte(int dir, quint8 &v)
{
    if (dir == Read)
        v = readByte();
    else if (dir == Write)
        writeByte(v);
}

void ByteStream::string(int dir, QByteArray &v)
{
    if (dir == Read)
        v = readString();
    else if (dir == Write)
        writeString(v);
}

qint32 ByteStream::readInt32()
{
    if (remaining() < 4)
        throw StreamError("data end before a whole number");
    // The value is assembled from little-endian bytes at any alignment, whatever the host's byte
    // order.
    const qint32 v = qFromLittleEndian<qint32>(m_data.constData() + m_pos);
    m_pos += 4;
    return v;
}

double ByteStream::readDouble()
{
    if (remaining() < 8)
        throw StreamError("data end before a real number");
    // The eight bytes are read as an integer and their bits copied into the double, which fixes
    // the byte order without a pointer cast.
    const quint64 bits = qFromLittleEndian<quint64>(m_data.constData() + m_pos);
    m_pos += 8;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

quint8 ByteStream::readByte()
{
    if (remaining() < 1)
        throw StreamError("data end before a byte");
    return quint8(m_data[m_pos++]);
}

QByteArray ByteStream::readBytes(qint64 n)
{
    // n is 64-bit, so a negative int32 length and one beyond the remaining bytes are both rejected
    // before any allocation.
    if (n < 0 || n > remaining())
        throw StreamError("length outside the data");
    const QByteArray b = m_data.mid(m_pos, qsizetype(n));
    m_pos += qsizetype(n);
    return b;
}

QByteArray ByteStream::readString()
{
    // For example, the bytes 03 00 00 00 61 62 63 read as the 3-byte string "abc".
    return readBytes(readInt32());
}

qint32 ByteStream::readCount(int minRecordBytes)
{
    const qint32 n = readInt32();
    // For example, a count of 1000 with minRecordBytes 8 needs at least 8000 bytes left. The
    // product is taken in 64 bits, so counts near 2^31 cannot overflow it.
    if (n < 0 || qint64(n) * minRecordBytes > remaining())
        throw StreamError("count outside the data");
    return n;
}

void ByteStream::writeInt32(qint32 v)
{
    char b[4];
    qToLittleEndian<qint32>(v, b);
    writeBytes(QByteArray(b, 4));
}

void ByteStream::writeDouble(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof v);
    char b[8];
    qToLittleEndian<quint64>(bits, b);
    writeBytes(QByteArray(b, 8));
}

void ByteStream::writeByte(quint8 v)
{
    writeBytes(QByteArray(1, char(v)));
}

void ByteStream::writeString(const QByteArray &s)
{
    // The length prefix is written first, matching what readString expects.
    writeInt32(qint32(s.size()));
    writeBytes(s);
}

void ByteStream::spend(qint64 items)
{
    // The total adds up over every call on this stream.
    m_items += items;
    if (m_items > MaxItems)
        throw StreamError("too many items");
}

ByteStream::Nest::Nest(ByteStream &s) : m_s(s)
{
    // The depth is raised first and undone on failure, because a constructor that throws never
    // runs its destructor.
    if (++m_s.m_depth > MaxNesting) {
        --m_s.m_depth;
        throw StreamError("nesting too deep");
    }
}

} // namespace alloydex
