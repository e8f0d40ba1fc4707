// Shared by the codecs: their entry points and the pixel-layout helpers they have in common.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include "platform/imaging/imageio.h"

namespace imaging::codec {

IoResult decodeTiff(const QByteArray& data, QImage& image, IOParams& params);
IoResult encodeTiff(const QImage& image, const IOParams& params, QByteArray& out);
IoResult decodeJpeg(const QByteArray& data, QImage& image, IOParams& params);
IoResult encodeJpeg(const QImage& image, const IOParams& params, QByteArray& out);
IoResult decodePng(const QByteArray& data, QImage& image, IOParams& params);
IoResult encodePng(const QImage& image, const IOParams& params, QByteArray& out);
IoResult decodeGif(const QByteArray& data, QImage& image, IOParams& params);
IoResult encodeGif(const QImage& image, const IOParams& params, QByteArray& out);
IoResult decodeBmp(const QByteArray& data, QImage& image, IOParams& params);
IoResult encodeBmp(const QImage& image, const IOParams& params, QByteArray& out);
IoResult decodePcx(const QByteArray& data, QImage& image, IOParams& params);
IoResult encodePcx(const QImage& image, const IOParams& params, QByteArray& out);
IoResult decodeJp2(const QByteArray& data, QImage& image, IOParams& params);
IoResult encodeJp2(const QImage& image, const IOParams& params, bool codeStream, QByteArray& out);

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
