#pragma once
// The byte stream that the handbook's records read themselves from and write
// themselves to. Every primitive is little-endian; reading past the end, a
// negative or oversized length or count, too deep a nesting and too many
// items all fail with StreamError, so a damaged or hostile file can neither
// crash the reader nor make it allocate without bound.
#include <QByteArray>
#include <QtGlobal>
#include <stdexcept>
#include <string>

namespace alloydex {

class StreamError : public std::runtime_error {
public:
    explicit StreamError(const std::string &what) : std::runtime_error(what) {}
};

class ByteStream {
public:
    // Direction codes of StreamData.
    static constexpr int Read = 0;
    static constexpr int Write = 1;

    // Categories and chained lists nest at most this deep (both directions).
    static constexpr int MaxNesting = 200;
    // A read creates at most this many values and records, and decodes
    // pictures of at most this many pixels in all.
    static constexpr qint64 MaxItems = 4'000'000;
    static constexpr qint64 MaxPixels = 64LL * 1024 * 1024;

    ByteStream() = default;
    explicit ByteStream(const QByteArray &data) : m_data(data) {}

    const QByteArray &data() const { return m_data; }
    qsizetype pos() const { return m_pos; }
    void setPos(qsizetype p) { m_pos = qBound<qsizetype>(0, p, m_data.size()); }
    qsizetype remaining() const { return m_data.size() - m_pos; }

    // Direction-aware primitives: Read fills v, Write appends v.
    void int32(int dir, qint32 &v);
    void real(int dir, double &v);
    void byte(int dir, quint8 &v);
    void string(int dir, QByteArray &v);

    qint32 readInt32();
    double readDouble();
    quint8 readByte();
    QByteArray readBytes(qint64 n);   // n checked against what remains
    QByteArray readString();          // int32 length, then the bytes
    // A record count: not negative, and not more records than the remaining
    // bytes can hold when each takes at least minRecordBytes.
    qint32 readCount(int minRecordBytes);

    void writeInt32(qint32 v);
    void writeDouble(double v);
    void writeByte(quint8 v);
    void writeBytes(const QByteArray &b) { m_data.append(b); m_pos = m_data.size(); }
    void writeString(const QByteArray &s);

    // Counts items created while reading; fails beyond MaxItems.
    void spend(qint64 items);
    // Pixels that pictures may still take; spendPixels counts decoded ones.
    qint64 pixelsLeft() const { return MaxPixels - m_pixels; }
    void spendPixels(qint64 n) { m_pixels += n; }

    // Scope guard for one level of nesting.
    class Nest {
    public:
        explicit Nest(ByteStream &s);
        ~Nest() { --m_s.m_depth; }
        Nest(const Nest &) = delete;
        Nest &operator=(const Nest &) = delete;

    private:
        ByteStream &m_s;
    };

private:
    QByteArray m_data;
    qsizetype m_pos = 0;
    int m_depth = 0;
    qint64 m_items = 0;
    qint64 m_pixels = 0;
};

} // namespace alloydex
