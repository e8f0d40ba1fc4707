// Hiding bytes in the low bits of pixels, behind a header with signature, length and checksum.
#include "platform/imaging/hiddentext.h"

#include <algorithm>
#include <array>
#include <vector>

namespace imaging {

namespace {

constexpr std::array<uchar, 4> kSignature = {'Q', 'E', 'h', 't'};
// Data start after these 10 header bytes; the capacity subtracts them, and reading takes them
// first.
constexpr qsizetype kHeaderBytes = 4 + 4 + 2; // signature, length (big-endian), CRC-16 of the data

// The bytes of one row that carry hidden bits, and how many there are per pixel.
int carrierBytesPerPixel(const QImage& img) {
    // Carrier channels per pixel; zero marks a format that takes no hidden data, and both the
    // capacity and writeHiddenText test for it.
    switch (img.format()) {
    case QImage::Format_Grayscale8:
        return 1;
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return 3;
    default:
        return 0;
    }
}

// Visits the carrier bytes (the colour channels, never alpha) in a fixed order.
template <typename Byte, typename Visit>
void forEachCarrier(Byte* bits, qsizetype bytesPerLine, const QImage& img, qsizetype limit, Visit visit) {
    const int per = carrierBytesPerPixel(img);
    // stride is the bytes per pixel, and only the first per bytes of each pixel are visited,
    // stopping after limit bytes in all.
    const int stride = img.depth() / 8;
    qsizetype n = 0;
    for (int y = 0; y < img.height() && n < limit; ++y) {
        Byte* row = bits + y * bytesPerLine;
        for (int x = 0; x < img.width() && n < limit; ++x)
            for (int c = 0; c < per && n < limit; ++c, ++n)
                visit(row[x * stride + c]);
    }
}

QByteArray header(const QByteArray& data) {
    QByteArray h(reinterpret_cast<const char*>(kSignature.data()), 4);
    const quint32 len = quint32(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        h.append(char((len >> shift) & 0xFF));
    // The checksum covers the data only, not the signature or length.
    const quint16 crc = qChecksum(data);
    h.append(char(crc >> 8));
    h.append(char(crc & 0xFF));
    return h;
}

// Reads the first count hidden bytes.
QByteArray readBytes(const QImage& img, qsizetype count) {
    QByteArray out(count, '\0');
    qsizetype bit = 0;
    forEachCarrier(img.constBits(), img.bytesPerLine(), img, count * 8, [&](const uchar& b) {
        // Bits are filled most significant first: carrier low bits 1,0,1,1,0,0,0,0 give the byte
        // 0xB0.
        out[bit / 8] = char(uchar(out[bit / 8]) | ((b & 1) << (7 - bit % 8)));
        ++bit;
    });
    return out;
}

} // namespace

qsizetype hiddenTextCapacity(const QImage& img) {
    // A 100×10 RGB32 image has 3000 carrier bits, which is 375 bytes, leaving 365 for data after
    // the header.
    const qsizetype bits = qsizetype(img.width()) * img.height() * carrierBytesPerPixel(img);
    return std::max<qsizetype>(0, bits / 8 - kHeaderBytes);
}

bool writeHiddenText(QImage& img, const QByteArray& data) {
    // Both checks come before any write, so a refused image stays untouched.
    if (data.size() > hiddenTextCapacity(img) || carrierBytesPerPixel(img) == 0) return false;
    const QByteArray payload = header(data) + data;
    qsizetype bit = 0;
    forEachCarrier(img.bits(), img.bytesPerLine(), img, payload.size() * 8, [&](uchar& b) {
        const int v = (uchar(payload[bit / 8]) >> (7 - bit % 8)) & 1;
        // Only the lowest bit is replaced by the payload bit.
        b = uchar((b & 0xFE) | v);
        ++bit;
    });
    return true;
}

QByteArray readHiddenText(const QImage& img) {
    const qsizetype capacity = hiddenTextCapacity(img);
    // An image too small for a header holds nothing.
    if (qsizetype(img.width()) * img.height() * carrierBytesPerPixel(img) / 8 < kHeaderBytes) return {};
    const QByteArray h = readBytes(img, kHeaderBytes);
    if (!std::equal(kSignature.begin(), kSignature.end(), reinterpret_cast<const uchar*>(h.constData())))
        return {};
    quint32 len = 0;
    for (int i = 4; i < 8; ++i)
        len = (len << 8) | uchar(h[i]);
    // A stored length larger than the capacity is rejected, so reading never asks for more than
    // the image holds.
    if (qint64(len) > capacity) return {};
    // The read starts over from the first carrier, header included, because the carrier order is
    // fixed.
    const QByteArray all = readBytes(img, kHeaderBytes + qsizetype(len));
    const QByteArray data = all.mid(kHeaderBytes);
    const quint16 crc = quint16((uchar(h[8]) << 8) | uchar(h[9]));
    return qChecksum(data) == crc ? data : QByteArray();
}

} // namespace imaging
