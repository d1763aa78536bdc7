/*
 * Converts between GIF bytes in memory and QImage through giflib, and keeps a GifPicture's bytes
 * and decoded image in step. Decoding feeds giflib from a MemoryReader, reads past extension
 * records while noting the transparent index, and turns only the first image into an 8-bit indexed
 * image. Encoding reduces the image to at most 256 colours and collects giflib's output in a
 * QByteArray. Every GifPicture load goes through LoadFromData, so the stored image is always what
 * the stored bytes decode to.
 */
#include "alloydex/core/gif_picture.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <vector>

namespace alloydex {

namespace {

struct MemoryReader {
    const GifByteType *data;
    size_t size;
    size_t pos;
};

// giflib read callback: copies at most len bytes from the current position and advances it; near
// the end it returns fewer bytes than asked, so truncated data end the decode with an error.
int readFromMemory(GifFileType *gif, GifByteType *buf, int len)
{
    auto *r = static_cast<MemoryReader *>(gif->UserData);
    const size_t n = std::min(size_t(len < 0 ? 0 : len), r->size - r->pos);
    std::memcpy(buf, r->data + r->pos, n);
    r->pos += n;
    return int(n);
}

// giflib write callback: appends the bytes to the QByteArray given to EGifOpen and reports all of
// them written.
int writeToMemory(GifFileType *gif, const GifByteType *buf, int len)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(buf), len);
    return len;
}

struct GifCloser {
    void operator()(GifFileType *g) const
    {
        int err;
        DGifCloseFile(g, &err);
    }
};

// The local colour map wins over the global one. The palette is padded to 256 opaque black entries
// so every pixel index has a colour, and the transparent entry loses its alpha. Interlaced rows
// arrive in four passes: for 5 rows the order is 0, 4, 2, then 1 and 3.
QImage decodeImage(GifFileType *gif, int transparent, qint64 maxPixels)
{
    const int w = gif->Image.Width, h = gif->Image.Height;
    if (w <= 0 || h <= 0 || w > MaxGifSide || h > MaxGifSide || qint64(w) * h > maxPixels)
        return QImage();
    const ColorMapObject *map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0 || !map->Colors)
        return QImage();
    QImage img(w, h, QImage::Format_Indexed8);
    if (img.isNull())
        return QImage();
    QList<QRgb> table(256, qRgb(0, 0, 0));
    for (int i = 0; i < map->ColorCount && i < 256; ++i)
        table[i] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    if (transparent >= 0 && transparent < 256)
        table[transparent] &= 0x00FFFFFF;
    img.setColorTable(table);
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    auto readRow = [&](int y) {
        if (DGifGetLine(gif, line.data(), w) != GIF_OK)
            return false;
        std::memcpy(img.scanLine(y), line.data(), size_t(w));
        return true;
    };
    if (gif->Image.Interlace) {
        static const int offset[4] = {0, 4, 2, 1};
        static const int step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = offset[pass]; y < h; y += step[pass])
                if (!readRow(y))
                    return QImage();
    } else {
        for (int y = 0; y < h; ++y)
            if (!readRow(y))
                return QImage();
    }
    return img;
}

} // namespace

QImage DecodeGif(const QByteArray &data, qint64 maxPixels)
{
    MemoryReader reader{reinterpret_cast<const GifByteType *>(data.constData()), size_t(data.size()), 0};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readFromMemory, &err));
    if (!gif)
        return QImage();
    if (gif->SWidth > MaxGifSide || gif->SHeight > MaxGifSide)
        return QImage();
    int transparent = -1;
    // At most 4096 records are read before giving up. A graphics control block of at least 4 bytes
    // sets the transparent index from its fourth byte when bit 0 of its first byte is set, and
    // clears it otherwise, so the last such block before the image applies.
    for (int records = 0; records < 4096; ++records) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK)
            return QImage();
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) != GIF_OK)
                return QImage();
            return decodeImage(gif.get(), transparent, maxPixels);
        }
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) != GIF_OK)
                return QImage();
            while (ext) {
                if (code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4)
                    transparent = (ext[1] & 1) ? ext[4] : -1;
                if (DGifGetExtensionNext(gif.get(), &ext) != GIF_OK)
                    return QImage();
            }
            continue;
        }
        return QImage();   // end of data or an unknown record before any image
    }
    return QImage();
}

// GIF sides are 16-bit, hence the 65535 limit. Images that are not indexed are flattened to RGB32
// and quantised without dithering. Any failed step, the close included, gives empty output.
QByteArray EncodeGif(const QImage &image)
{
    if (image.isNull() || image.width() > 65535 || image.height() > 65535)
        return QByteArray();
    QImage img = image.format() == QImage::Format_Indexed8
        ? image
        : image.convertToFormat(QImage::Format_RGB32)
              .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    const QList<QRgb> colors = img.colorTable();
    if (colors.isEmpty() || colors.size() > 256)
        return QByteArray();
    // The map size must be a power of two: bits is the smallest value of at least 1 with 2^bits ≥
    // colours, so 5 colours give 8 entries, the last 3 black.
    int bits = 1;
    while ((1 << bits) < colors.size())
        ++bits;
    ColorMapObject *map = GifMakeMapObject(1 << bits, nullptr);
    if (!map)
        return QByteArray();
    for (int i = 0; i < map->ColorCount; ++i) {
        const QRgb c = i < colors.size() ? colors[i] : qRgb(0, 0, 0);
        map->Colors[i] = GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    QByteArray out;
    int err = 0;
    GifFileType *gif = EGifOpen(&out, writeToMemory, &err);
    bool ok = gif != nullptr;
    ok = ok && EGifPutScreenDesc(gif, img.width(), img.height(), bits, 0, map) == GIF_OK;
    ok = ok && EGifPutImageDesc(gif, 0, 0, img.width(), img.height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < img.height(); ++y)
        ok = EGifPutLine(gif, img.scanLine(y), img.width()) == GIF_OK;
    if (gif && EGifCloseFile(gif, &err) != GIF_OK)
        ok = false;
    GifFreeMapObject(map);
    return ok ? out : QByteArray();
}

// Members change only after a successful decode, so a failed load leaves the picture as it was.
bool GifPicture::LoadFromData(const QByteArray &gif, qint64 maxPixels)
{
    QImage img = DecodeGif(gif, maxPixels);
    if (img.isNull())
        return false;
    m_data = gif;
    m_image = img;
    return true;
}

// The encoded bytes go back through LoadFromData, so the image kept is the palette-reduced one
// that the GIF decodes to, not the image passed.
bool GifPicture::SetImage(const QImage &image)
{
    const QByteArray gif = EncodeGif(image);
    if (gif.isEmpty())
        return false;
    return LoadFromData(gif);
}

// Reads at most 64 MiB. Data with the GIF signature are kept byte for byte, and do not fall back
// to Qt if they fail to decode. Anything else is decoded by Qt and re-encoded; a null image from
// Qt makes this return false.
bool GifPicture::LoadFromFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.read(64 * 1024 * 1024);
    if (bytes.startsWith("GIF8"))
        return LoadFromData(bytes);
    return SetImage(QImage::fromData(bytes));
}

void GifPicture::Clear()
{
    m_data.clear();
    m_image = QImage();
}

} // namespace alloydex
