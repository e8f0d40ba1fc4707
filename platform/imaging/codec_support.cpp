// Pixel-layout helpers shared by the codecs.
#include "platform/imaging/codec_support.h"

#include <algorithm>
#include <cmath>

namespace imaging::codec {

// Both sides must be positive and at most kMaxSide before the product is tested, and && stops the
// multiplication from running when a side fails.
bool sizeAllowed(qint64 width, qint64 height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

QString sizeError(qint64 width, qint64 height) {
    // Non-positive sizes are reported as invalid, and the rest as too large.
    if (width <= 0 || height <= 0) return QStringLiteral("invalid image size %1 x %2").arg(width).arg(height);
    return QStringLiteral("image size %1 x %2 is too large").arg(width).arg(height);
}

// Refills the buffer from the next unread offset and resets the read index; returns false when
// nothing more could be read.
bool SourceCursor::fill() {
    const qint64 got = source_.read(next_, buffer_, qint64(sizeof buffer_));
    next_ += got;
    at_ = 0;
    filled_ = got;
    return got > 0;
}

namespace {

// QImage leaves the bits after the last pixel of a Mono row undefined; files get them as zeros.
QImage clearMonoPadding(QImage image) {
    // Width 10: rest is 2, keep is 0xC0, and byte 1 holds the last pixels.
    const int rest = image.width() % 8;
    if (rest == 0) return image;
    const uchar keep = uchar(0xff << (8 - rest));
    const int last = image.width() / 8;
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        if ((row[last] & ~keep) != 0) row[last] &= keep;
    }
    return image;
}

} // namespace

// Maps any image to a format the encoders handle: Mono with cleared padding, Indexed8, Grayscale8,
// RGB32 or ARGB32.
QImage writableLayout(const QImage& image) {
    switch (image.format()) {
    case QImage::Format_Mono:
        return clearMonoPadding(image);
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return image;
    case QImage::Format_MonoLSB:
        return clearMonoPadding(image.convertToFormat(QImage::Format_Mono));
    case QImage::Format_Grayscale16:
        return image.convertToFormat(QImage::Format_Grayscale8);
    default:
        return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
}

int paletteBits(int colorCount) {
    if (colorCount <= 2) return 1;
    if (colorCount <= 4) return 2;
    if (colorCount <= 16) return 4;
    return 8;
}

// Finds the highest index in use, stopping once 255 is seen, and sizes for the larger of that plus
// one and the palette: 3 colours with index 5 in use give 6, and so 4 bits.
int indexedBits(const QImage& image) {
    int highest = 0;
    for (int y = 0; y < image.height() && highest < 255; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            highest = std::max(highest, int(row[x]));
    }
    return paletteBits(std::max(int(image.colorCount()), highest + 1));
}

QList<QRgb> paddedTable(const QImage& image, int bits) {
    QList<QRgb> table = image.colorTable();
    padTable(table, bits);
    return table;
}

bool isBlackWhite(const QList<QRgb>& table) {
    if (table.size() != 2) return false;
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    return (table[0] == black && table[1] == white) || (table[0] == white && table[1] == black);
}

bool isGreyTable(const QList<QRgb>& table) {
    for (QRgb c : table)
        if (qAlpha(c) != 255 || qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) return false;
    return true;
}

// Evenly spaced from black to white, reversed when whiteFirst is set: 2 bits give 0, 85, 170, 255.
QList<QRgb> greyLevels(int bits, bool whiteFirst) {
    const int n = 1 << bits;
    QList<QRgb> table(n);
    for (int i = 0; i < n; ++i) {
        int v = i * 255 / (n - 1);
        if (whiteFirst) v = 255 - v;
        table[i] = qRgb(v, v, v);
    }
    return table;
}

// Cuts to exactly 2^bits entries or pads with opaque black.
void padTable(QList<QRgb>& table, int bits) {
    const int n = 1 << bits;
    if (table.size() > n) table.resize(n);
    while (table.size() < n)
        table.append(qRgb(0, 0, 0));
}

int dpiFromPerMetre(double perMetre) {
    // 3937 per metre times 0.0254 is 99.99, which rounds to 100.
    return usableDpi(perMetre * 0.0254);
}

quint32 perMetreFromDpi(int dpi) {
    // 300 dpi gives 11811 per metre; zero or a negative value gives 0.
    return dpi > 0 ? quint32(std::lround(dpi / 0.0254)) : 0;
}

int usableDpi(double dpi) {
    // Non-finite values, values under 0.5 and values over a million fall back to the default.
    if (!std::isfinite(dpi) || dpi < 0.5 || dpi > 1e6) return kDefaultDpi;
    return int(std::lround(dpi));
}

} // namespace imaging::codec
