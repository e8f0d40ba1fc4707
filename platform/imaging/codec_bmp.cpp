// Windows and OS/2 bitmaps: reading 1, 4, 8, 16, 24 and 32 bits (with RLE and bit fields), writing 1, 4,
// 8 and 24 bits with the Windows or the OS/2 1.x header.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/imaging/codec_support.h"

namespace imaging::codec {

namespace {

constexpr int kFileHeader = 14;
constexpr int kCoreHeader = 12; // OS/2 1.x
constexpr int kInfoHeader = 40;
// 96 bytes cover the 14-byte file header with 56 bytes of info header, and also the masks after a
// header shorter than 52 bytes: at most 14 + 51 + 16 = 81.
constexpr qint64 kHeadBytes = 96;
// Values of the header's compression field that this reader understands.
constexpr quint32 kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// Little-endian readers; the caller must make sure the two or four bytes exist.
quint16 u16(const uchar* p) {
    return quint16(p[0] | p[1] << 8);
}
quint32 u32(const uchar* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
qint32 s32(const uchar* p) {
    return qint32(u32(p));
}

// A channel described by a bit mask: where it starts and how to scale it to eight bits.
struct Channel {
    quint32 mask = 0;
    int shift = 0;
    int bits = 0;
    // A missing mask yields 255, so an absent alpha channel reads as opaque. Wider channels keep
    // their top eight bits; narrower ones are scaled: a 5-bit 31 gives 255 and 16 gives 16 × 255 /
    // 31 = 131.
    int value(quint32 px) const {
        if (!mask) return 255;
        const quint32 v = (px & mask) >> shift;
        if (bits >= 8) return int(v >> (bits - 8));
        return int(v * 255 / ((1u << bits) - 1));
    }
};

// The shift is the mask's lowest set bit and bits the run of set bits above it: 0x03e0 gives shift
// 5 and bits 5; a zero mask keeps both at 0.
Channel channel(quint32 mask) {
    Channel c;
    c.mask = mask;
    if (!mask) return c;
    while (!((mask >> c.shift) & 1))
        ++c.shift;
    while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1))
        ++c.bits;
    return c;
}

// Expands RLE8/RLE4 data into one index byte per pixel, rows stored bottom-up like the file. Pixels that
// the stream skips keep index 0.
bool decodeRle(SourceCursor& in, bool four, int w, int h, std::vector<uchar>& out) {
    out.assign(size_t(w) * size_t(h), 0);
    int x = 0, y = 0;
    // Writes outside w × h are dropped but still advance x, so a run that overflows a row does not
    // wrap into the next.
    auto put = [&](int v) {
        if (x < w && y < h) out[size_t(y) * size_t(w) + size_t(x)] = uchar(v);
        ++x;
    };
    uchar count = 0, value = 0;
    while (in.next(count) && in.next(value)) {
        if (count > 0) {
            // In RLE4 a run alternates the high and low nibble of value: count 3 with 0x12 gives
            // 1, 2, 1.
            for (int k = 0; k < count; ++k)
                put(four ? ((k & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            return true;
        } else if (value == 2) { // delta
            uchar dx = 0, dy = 0;
            if (!in.next(dx) || !in.next(dy)) return false;
            x += dx;
            y += dy;
        } else { // absolute run, padded to 16 bits
            // An absolute run of value pixels takes value bytes in RLE8 or half that rounded up in
            // RLE4; value is at most 255, which fits run.
            const int bytes = four ? (value + 1) / 2 : value;
            uchar run[255];
            for (int k = 0; k < bytes; ++k)
                if (!in.next(run[k])) return false;
            for (int k = 0; k < value; ++k)
                put(four ? ((k & 1) ? run[k / 2] & 15 : run[k / 2] >> 4) : run[k]);
            uchar pad = 0;
            // An odd byte count is followed by one padding byte: an RLE4 run of 5 pixels takes 3
            // bytes and a pad.
            if ((bytes & 1) && !in.next(pad)) return false;
        }
        // Once y is past the last row nothing more can be stored, so decoding ends with what it
        // has.
        if (y > h) return true;
    }
    return false; // the stream ended without its end-of-bitmap mark
}

} // namespace

IoResult decodeBmp(ImageSource& source, QImage& image, IOParams& params) {
    const qint64 n = source.size();
    // Fourteen bytes of file header and the four-byte header size are the least that can be read.
    if (n < kFileHeader + 4) return IoResult::failure(QStringLiteral("the file is truncated"));
    // Every field read below lies in the first 56 bytes of the info header or in the colour masks
    // after a shorter one.
    const QByteArray head = source.bytes(0, kHeadBytes);
    // The head must hold 96 bytes, or the whole file when the file is shorter.
    if (head.size() < std::min<qint64>(n, kHeadBytes))
        return IoResult::failure(QStringLiteral("the file is truncated"));
    const auto* d = reinterpret_cast<const uchar*>(head.constData());
    const quint32 offBits = u32(d + 10);
    const quint32 headerSize = u32(d + 14);
    // A 12-byte header is the OS/2 1.x layout with 16-bit width and height; other sizes from 16 up
    // are read as an info header whose later fields are used only when the size covers them.
    const bool core = headerSize == kCoreHeader;
    if (!core && headerSize < 16)
        return IoResult::failure(QStringLiteral("unknown header size %1").arg(headerSize));
    if (kFileHeader + qint64(headerSize) > n)
        return IoResult::failure(QStringLiteral("the file is truncated"));
    const uchar* hd = d + kFileHeader;

    qint64 w = 0, h = 0;
    int bits = 0;
    quint32 compression = kRgb, colorsUsed = 0;
    double dpiX = 0, dpiY = 0;
    if (core) {
        w = u16(hd + 4);
        h = u16(hd + 6);
        bits = u16(hd + 10);
    } else {
        w = s32(hd + 4);
        h = s32(hd + 8);
        bits = u16(hd + 14);
        if (headerSize >= 20) compression = u32(hd + 16);
        if (headerSize >= 32) {
            // Pixels per metre times 0.0254 gives dpi: 2835 becomes 72.009.
            dpiX = s32(hd + 24) * 0.0254;
            dpiY = s32(hd + 28) * 0.0254;
        }
        if (headerSize >= 36) colorsUsed = u32(hd + 32);
    }
    // A negative height marks rows stored top-down; its absolute value is the height.
    const bool topDown = h < 0;
    h = std::abs(h);
    if (!sizeAllowed(w, h)) return IoResult::failure(sizeError(w, h));
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return IoResult::failure(QStringLiteral("unsupported %1 bits per pixel").arg(bits));
    const bool rle = compression == kRle8 || compression == kRle4;
    if (!(compression == kRgb || (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4) ||
          ((compression == kBitFields || compression == kAlphaBitFields) && (bits == 16 || bits == 32))))
        return IoResult::failure(QStringLiteral("unsupported compression %1").arg(compression));
    // The RLE path below treats the decoded rows as bottom-up and flips them, so a top-down
    // compressed file is refused.
    if (rle && topDown)
        return IoResult::failure(QStringLiteral("compressed bitmaps cannot be stored top-down"));

    // Colour masks: inside a version 4/5 header, or right after an info header.
    quint32 masks[4] = {0, 0, 0, 0};
    qint64 afterHeader = kFileHeader + qint64(headerSize);
    if (compression == kBitFields || compression == kAlphaBitFields) {
        const int count = compression == kAlphaBitFields ? 4 : 3;
        // Headers of 52 bytes or more carry the red, green and blue masks from offset 40 and, from
        // 56 bytes, alpha at 52; a shorter header is followed in the file by three or four masks.
        if (headerSize >= 52) {
            for (int i = 0; i < count && 40 + 4 * i + 4 <= int(headerSize); ++i)
                masks[i] = u32(hd + 40 + 4 * i);
            if (headerSize >= 56) masks[3] = u32(hd + 52);
        } else {
            if (afterHeader + 4 * count > n)
                return IoResult::failure(QStringLiteral("the file is truncated"));
            for (int i = 0; i < count; ++i)
                masks[i] = u32(d + afterHeader + 4 * i);
            afterHeader += 4 * count;
        }
    } else if (bits == 16) {
        // Without bit fields, 16 bits mean 5-5-5 and 32 bits 8-8-8, with alpha only when the
        // header holds an alpha mask.
        masks[0] = 0x7c00;
        masks[1] = 0x03e0;
        masks[2] = 0x001f;
    } else if (bits == 32) {
        masks[0] = 0x00ff0000;
        masks[1] = 0x0000ff00;
        masks[2] = 0x000000ff;
        if (headerSize >= 56) masks[3] = u32(hd + 52);
    }

    QList<QRgb> table;
    if (bits <= 8) {
        const int entry = core ? 3 : 4;
        // A colours-used count of 0 means the full 2^bits, and larger counts are capped there;
        // OS/2 entries are 3 bytes, Windows ones 4, both blue first.
        qint64 count = colorsUsed ? qint64(colorsUsed) : (qint64(1) << bits);
        count = std::min<qint64>(count, qint64(1) << bits);
        const QByteArray colours = source.bytes(afterHeader, count * entry);
        if (colours.size() != count * entry)
            return IoResult::failure(QStringLiteral("the file is truncated"));
        for (qint64 i = 0; i < count; ++i) {
            const uchar* e = reinterpret_cast<const uchar*>(colours.constData()) + i * entry;
            table.append(qRgb(e[2], e[1], e[0]));
        }
        padTable(table, bits);
        afterHeader += count * entry;
    }
    // The pixel offset from the file header is used only when it lies after the palette and inside
    // the file; otherwise pixels are taken to follow the palette.
    const qint64 pixels = offBits >= afterHeader && offBits < n ? qint64(offBits) : afterHeader;

    // Rows are padded to four bytes: width 10 at 24 bits gives (240 + 31) / 32 × 4 = 32 bytes.
    const qint64 stride = ((w * bits + 31) / 32) * 4;
    const bool hasAlpha = bits == 32 && masks[3] != 0;
    QImage img;
    if (bits == 1)
        img = QImage(int(w), int(h), QImage::Format_Mono);
    else if (bits <= 8)
        img = QImage(int(w), int(h), QImage::Format_Indexed8);
    else
        img = QImage(int(w), int(h), hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (img.isNull()) return IoResult::failure(QStringLiteral("out of memory for the image"));
    if (bits <= 8) img.setColorTable(table);

    if (rle) {
        std::vector<uchar> idx;
        SourceCursor in(source, pixels);
        if (!decodeRle(in, compression == kRle4, int(w), int(h), idx))
            return IoResult::failure(QStringLiteral("the compressed data is truncated or damaged"));
        // The decoded indices are bottom-up, so decoded row y lands on image row h - 1 - y.
        for (qint64 y = 0; y < h; ++y)
            std::memcpy(img.scanLine(int(h - 1 - y)), idx.data() + y * w, size_t(w));
    } else {
        if (pixels + stride * h > n) return IoResult::failure(QStringLiteral("the file is truncated"));
        const Channel ch[4] = {channel(masks[0]), channel(masks[1]), channel(masks[2]), channel(masks[3])};
        bool anyAlpha = false;
        // Only the bytes that carry pixels are read from each row; the padding up to stride is
        // skipped.
        const qint64 used = (w * bits + 7) / 8;
        std::vector<uchar> line(static_cast<size_t>(used));
        const uchar* src = line.data();
        for (qint64 y = 0; y < h; ++y) {
            if (source.read(pixels + (topDown ? y : h - 1 - y) * stride, line.data(), used) != used)
                return IoResult::failure(QStringLiteral("the file is truncated"));
            uchar* dst = img.scanLine(int(y));
            if (bits == 1 || bits == 8) {
                // 1-bit rows share Format_Mono's layout (first pixel in the top bit) and 8-bit
                // rows Indexed8's, so both are copied as they are.
                std::memcpy(dst, src, size_t((w * bits + 7) / 8));
            } else if (bits == 4) {
                // Each byte holds two 4-bit indices, the left pixel in the high nibble.
                for (qint64 x = 0; x < w; ++x)
                    dst[x] = (x & 1) ? src[x / 2] & 15 : src[x / 2] >> 4;
            } else {
                auto* out = reinterpret_cast<QRgb*>(dst);
                for (qint64 x = 0; x < w; ++x) {
                    if (bits == 24) {
                        // 24-bit pixels are stored blue, green, red.
                        out[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                        continue;
                    }
                    const quint32 px = bits == 16 ? u16(src + 2 * x) : u32(src + 4 * x);
                    const int a = hasAlpha ? ch[3].value(px) : 255;
                    anyAlpha = anyAlpha || a != 0;
                    out[x] = qRgba(ch[0].value(px), ch[1].value(px), ch[2].value(px), a);
                }
            }
        }
        // A mask with every alpha zero comes from writers that leave the byte unused.
        if (hasAlpha && !anyAlpha) {
            // Such an image is read as opaque: converted to RGB32 and every alpha byte set to
            // 0xFF.
            img = img.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < img.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x)
                    row[x] |= 0xff000000u;
            }
        }
    }

    image = img;
    params.dpiX = usableDpi(dpiX);
    params.dpiY = usableDpi(dpiY);
    // 16-bit pixels report 5 bits per sample, others their own depth up to 8.
    params.bitsPerSample = bits <= 8 ? bits : (bits == 16 ? 5 : 8);
    params.samplesPerPixel = bits <= 8 ? 1 : (image.hasAlphaChannel() ? 4 : 3);
    // Remembering the OS/2 header lets encodeBmp write the same header when given these params.
    params.bmpOs2 = core;
    return IoResult::success();
}

namespace {

void put16(QByteArray& b, quint32 v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}

void put32(QByteArray& b, quint32 v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

} // namespace

IoResult encodeBmp(const QImage& source, const IOParams& params, QByteArray& out) {
    QImage img = writableLayout(source);
    // Grey images become Indexed8 with greyLevels(8) as palette, and ARGB32 drops to RGB32, as
    // this writer stores no alpha.
    if (img.format() == QImage::Format_Grayscale8) {
        img = img.convertToFormat(QImage::Format_Indexed8, greyLevels(8));
    } else if (img.format() == QImage::Format_ARGB32) {
        img = img.convertToFormat(QImage::Format_RGB32);
    }
    const bool os2 = params.bmpOs2;
    const int w = img.width(), h = img.height();
    // The OS/2 header stores width and height in 16 bits.
    if (os2 && (w > 65535 || h > 65535)) return IoResult::failure(sizeError(w, h));

    // Format_Mono is written with 1 bit, Indexed8 with 4 bits when indexedBits reports at most 4
    // and else 8, and every other layout with 24.
    int bits = 24;
    if (img.format() == QImage::Format_Mono)
        bits = 1;
    else if (img.format() == QImage::Format_Indexed8)
        bits = indexedBits(img) <= 4 ? 4 : 8;
    QList<QRgb> table;
    if (bits <= 8) table = paddedTable(img, bits);

    const int headerSize = os2 ? kCoreHeader : kInfoHeader;
    const int entry = os2 ? 3 : 4;
    const qint64 stride = ((qint64(w) * bits + 31) / 32) * 4;
    const qint64 offBits = kFileHeader + headerSize + qint64(table.size()) * entry;
    const qint64 fileSize = offBits + stride * h;
    // The file-size field is 32 bits; larger files are refused.
    if (fileSize > 0x7fffffff)
        return IoResult::failure(QStringLiteral("the image is too large for a bitmap"));

    out.clear();
    out.reserve(qsizetype(fileSize));
    out.append("BM", 2);
    put32(out, quint32(fileSize));
    put32(out, 0);
    put32(out, quint32(offBits));
    put32(out, quint32(headerSize));
    if (os2) {
        put16(out, quint32(w));
        put16(out, quint32(h));
        put16(out, 1);
        put16(out, quint32(bits));
    } else {
        put32(out, quint32(w));
        put32(out, quint32(h));
        put16(out, 1);
        put16(out, quint32(bits));
        put32(out, kRgb);
        // Compression kRgb, then the size of the pixel data, stride × h.
        put32(out, quint32(stride * h));
        put32(out, perMetreFromDpi(params.dpiX));
        put32(out, perMetreFromDpi(params.dpiY));
        // Colours used is the palette's length; the next field, important colours, is 0.
        put32(out, bits <= 8 ? quint32(table.size()) : 0);
        put32(out, 0);
    }
    for (QRgb c : table) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        if (!os2) out.append('\0');
    }
    std::vector<char> row(size_t(stride), 0);
    // Rows are written bottom-up, each zeroed first so padding and unused bits are 0.
    for (int y = h - 1; y >= 0; --y) {
        std::fill(row.begin(), row.end(), 0);
        const uchar* src = img.constScanLine(y);
        if (bits == 1 || bits == 8) {
            std::memcpy(row.data(), src, size_t((qint64(w) * bits + 7) / 8));
        } else if (bits == 4) {
            // Even x fills the high nibble and odd x the low one, the layout decodeBmp reads.
            for (int x = 0; x < w; ++x)
                row[size_t(x / 2)] = char(row[size_t(x / 2)] | ((src[x] & 15) << ((x & 1) ? 0 : 4)));
        } else {
            const auto* px = reinterpret_cast<const QRgb*>(src);
            for (int x = 0; x < w; ++x) {
                row[size_t(3 * x)] = char(qBlue(px[x]));
                row[size_t(3 * x + 1)] = char(qGreen(px[x]));
                row[size_t(3 * x + 2)] = char(qRed(px[x]));
            }
        }
        out.append(row.data(), qsizetype(stride));
    }
    return IoResult::success();
}

} // namespace imaging::codec
