#pragma once
// A picture kept as GIF data: the bytes as loaded or encoded, and the image
// they decode to. Reading and writing GIF goes through giflib.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace alloydex {

constexpr int MaxGifSide = 4096;

// Decodes the first image of GIF data; a null image when the data are not a
// decodable GIF, a side exceeds MaxGifSide or the image has more than
// maxPixels pixels.
QImage DecodeGif(const QByteArray &data, qint64 maxPixels = qint64(MaxGifSide) * MaxGifSide);
// Encodes an image as GIF (at most 256 colours); empty on failure.
QByteArray EncodeGif(const QImage &image);

class GifPicture {
public:
    bool IsEmpty() const { return m_data.isEmpty(); }
    const QByteArray &Data() const { return m_data; }
    const QImage &Image() const { return m_image; }

    // Takes GIF data; false (picture unchanged) when they do not decode
    // within maxPixels.
    bool LoadFromData(const QByteArray &gif, qint64 maxPixels = qint64(MaxGifSide) * MaxGifSide);
    // Takes any image, stored as GIF; false when it cannot be encoded.
    bool SetImage(const QImage &image);
    // Reads a file: GIF data are kept as they are, other formats that Qt
    // reads are converted to GIF. False when nothing usable was read.
    bool LoadFromFile(const QString &path);
    void Clear();

private:
    QByteArray m_data;
    QImage m_image;
};

} // namespace alloydex
