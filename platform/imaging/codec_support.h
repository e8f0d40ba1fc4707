// Shared by the codecs: their entry points and the pixel-layout helpers they have in common.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include "platform/imaging/imageio.h"
#include "platform/imaging/imagesource.h"

namespace imaging::codec {

// The decoders read from a source at the offsets they need. JPEG and JPEG 2000 decode an image larger
// than reduceTo (when it is given) at a reduced size no smaller than it brought within that box; their
// params then keep the file's own width and height.
IoResult decodeTiff(ImageSource& source, QImage& image, IOParams& params);
IoResult encodeTiff(const QImage& image, const IOParams& params, QByteArray& out);
IoResult decodeJpeg(ImageSource& source, QImage& image, IOParams& params, QSize reduceTo);
IoResult encodeJpeg(const QImage& image, const IOParams& params, QByteArray& out);
IoResult decodePng(ImageSource& source, QImage& image, IOParams& params);
IoResult encodePng(const QImage& image, const IOParams& params, QByteArray& out);
IoResult decodeGif(ImageSource& source, QImage& image, IOParams& params);
IoResult encodeGif(const QImage& image, const IOParams& params, QByteArray& out);
IoResult decodeBmp(ImageSource& source, QImage& image, IOParams& params);
IoResult encodeBmp(const QImage& image, const IOParams& params, QByteArray& out);
IoResult decodePcx(ImageSource& source, QImage& image, IOParams& params);
IoResult encodePcx(const QImage& image, const IOParams& params, QByteArray& out);
IoResult decodeJp2(ImageSource& source, QImage& image, IOParams& params, QSize reduceTo);
IoResult encodeJp2(const QImage& image, const IOParams& params, bool codeStream, QByteArray& out);

// A source read byte after byte from an offset, a piece at a time (run-length data of unknown length).
class SourceCursor {
public:
    SourceCursor(ImageSource& source, qint64 offset) : source_(source), next_(offset) {}
    // The next byte; false at the end of the source.
    bool next(uchar& byte) {
        if (at_ == filled_ && !fill()) return false;
        byte = buffer_[at_++];
        return true;
    }

private:
    bool fill();
    ImageSource& source_;
    qint64 next_; // the offset of the byte after the buffer
    uchar buffer_[16384];
    qint64 at_ = 0;
    qint64 filled_ = 0;
};

// Damaged headers can claim any size; larger images than this are refused before allocating.
inline constexpr qint64 kMaxPixels = qint64(1) << 28;
inline constexpr int kMaxSide = 1 << 17;
bool sizeAllowed(qint64 width, qint64 height);
QString sizeError(qint64 width, qint64 height);

// The writers work on five layouts only: Mono (MSB first), Indexed8, Grayscale8, RGB32 and ARGB32.
QImage writableLayout(const QImage& image);

// Smallest of 1, 2, 4, 8 bits that indexes colourCount entries.
int paletteBits(int colorCount);

// Bits an Indexed8 image needs: enough for its colour table and for every index its pixels use.
int indexedBits(const QImage& image);
// The colour table padded to 2^bits entries.
QList<QRgb> paddedTable(const QImage& image, int bits);

// True when the table is exactly black and white (in either order), opaque.
bool isBlackWhite(const QList<QRgb>& table);
// True when every entry is opaque grey.
bool isGreyTable(const QList<QRgb>& table);
// 2^bits evenly spaced grey levels, black first (or white first when inverted).
QList<QRgb> greyLevels(int bits, bool whiteFirst = false);
// Pads a palette to 2^bits entries with opaque black, so that every index a file holds is valid.
void padTable(QList<QRgb>& table, int bits);

// Resolution conversions for formats that store pixels per metre.
int dpiFromPerMetre(double perMetre);
quint32 perMetreFromDpi(int dpi);
// A read resolution rounded to whole dots per inch, or the default when the file gives none that makes sense.
int usableDpi(double dpi);

} // namespace imaging::codec
