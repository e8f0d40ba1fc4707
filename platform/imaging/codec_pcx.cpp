// PCX (ZSoft run-length bitmaps): 1-bit, 16-colour planar, 2/4/8-bit palette and 24-bit three-plane files.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/imaging/codec_support.h"

namespace imaging::codec {

namespace {

// Header length in bytes; the pixel stream starts right after it, and the encoder writes exactly
// this many header bytes.
constexpr int kHeader = 128;
constexpr int kVgaPalette = 769; // marker byte 12 and 256 RGB triples at the end of the file

// Header words are little-endian: bytes 0x34 0x12 give 0x1234.
quint16 pcxWord(const uchar* p) {
    return quint16(p[0] | p[1] << 8);
}

// The header palette is 16 RGB triples in bytes 16 to 63, so any count above 16 still yields 16
// entries and padTable fills the rest.
QList<QRgb> headerPalette(const uchar* d, int count) {
    QList<QRgb> table;
    for (int i = 0; i < count && i < 16; ++i)
        table.append(qRgb(d[16 + 3 * i], d[17 + 3 * i], d[18 + 3 * i]));
    return table;
}

} // namespace

// Reads the header, expands the whole pixel stream into one buffer, then unpacks each scan line
// into a QImage whose format follows the layout; image and params are written only once every step
// has succeeded.
IoResult decodePcx(ImageSource& source, QImage& image, IOParams& params) {
    const qint64 n = source.size();
    const QByteArray header = source.bytes(0, kHeader);
    if (header.size() < kHeader) return IoResult::failure(QStringLiteral("the file is truncated"));
    const auto* d = reinterpret_cast<const uchar*>(header.constData());
    const int encoding = d[2], bpp = d[3], planes = d[65];
    const qint64 xmin = pcxWord(d + 4), ymin = pcxWord(d + 6), xmax = pcxWord(d + 8), ymax = pcxWord(d + 10);
    const int hdpi = pcxWord(d + 12), vdpi = pcxWord(d + 14);
    const qint64 bytesPerLine = pcxWord(d + 66);
    // Bounds are inclusive, so xmin 0 and xmax 639 give a width of 640; an xmax below xmin gives
    // zero or less, which sizeAllowed refuses.
    const qint64 w = xmax - xmin + 1, h = ymax - ymin + 1;
    if (!sizeAllowed(w, h)) return IoResult::failure(sizeError(w, h));
    // Four layouts are accepted: one-bit mono; one bit in two to four planes combined into an
    // index; 2, 4 or 8 packed bits per pixel; and three 8-bit planes for red, green and blue.
    const bool mono = bpp == 1 && planes == 1;
    const bool planar16 = bpp == 1 && planes >= 2 && planes <= 4;
    const bool packed = (bpp == 2 || bpp == 4 || bpp == 8) && planes == 1;
    const bool rgb = bpp == 8 && planes == 3;
    if (!mono && !planar16 && !packed && !rgb)
        return IoResult::failure(
            QStringLiteral("unsupported layout: %1 bits in %2 planes").arg(bpp).arg(planes));
    // Each plane's line must hold the width's bits, so 100 pixels at 4 bits need 50 bytes; the
    // unpacking below stays within bytesPerLine on this basis.
    if (bytesPerLine < (w * bpp + 7) / 8) return IoResult::failure(QStringLiteral("bad bytes per line"));

    // The run-length stream; runs may cross scan lines, so it is expanded as a whole.
    const qint64 lineBytes = bytesPerLine * planes;
    // Each scan line holds every plane's bytes one after another, so total counts all planes of
    // all lines, padding included.
    const qint64 total = lineBytes * h;
    if (total > kMaxPixels * 4) return IoResult::failure(sizeError(w, h));
    // A run of two bytes gives at most 63: a file too short for its header's size is refused before the
    // buffer is made, not after a gigabyte of it has been cleared.
    const qint64 most = encoding == 0 ? n - kHeader : (n - kHeader) * 32;
    if (total > most)
        return IoResult::failure(
            QStringLiteral("the file is truncated: %1 x %2 pixels need more data than its %3 bytes")
                .arg(w)
                .arg(h)
                .arg(n));
    std::vector<uchar> raw(static_cast<size_t>(total));
    qint64 filled = 0;
    if (encoding == 0) {
        // Uncompressed data is copied in one read straight after the header.
        if (source.read(kHeader, raw.data(), total) != total)
            return IoResult::failure(QStringLiteral("the file is truncated"));
    } else {
        SourceCursor in(source, kHeader);
        while (filled < total) {
            uchar b = 0;
            if (!in.next(b)) return IoResult::failure(QStringLiteral("the file is truncated"));
            // A byte with both top bits set is a run: its low six bits are the count and the next
            // byte is the value, so C3 07 writes three 07 bytes; a count of zero consumes the
            // value and writes nothing.
            if ((b & 0xc0) == 0xc0) {
                uchar value = 0;
                if (!in.next(value)) return IoResult::failure(QStringLiteral("the file is truncated"));
                // The count is cut to the space left, so a run past the last line ends the stream
                // instead of overrunning raw.
                const qint64 count = std::min<qint64>(b & 0x3f, total - filled);
                std::memset(raw.data() + filled, value, size_t(count));
                filled += count;
            } else {
                // Any other byte is one literal data byte.
                raw[size_t(filled++)] = b;
            }
        }
    }

    QImage img;
    int bits = bpp;
    if (mono) {
        img = QImage(int(w), int(h), QImage::Format_Mono);
        QList<QRgb> table = headerPalette(d, 2);
        // Two equal entries would make the image a single colour, so black and white are used
        // instead.
        if (table[0] == table[1]) table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        img.setColorTable(table);
    } else if (rgb) {
        img = QImage(int(w), int(h), QImage::Format_RGB32);
    } else {
        // For planar images the index width is the plane count: three planes give indices 0 to 7
        // and an 8-entry header palette.
        bits = planar16 ? planes : bpp;
        img = QImage(int(w), int(h), QImage::Format_Indexed8);
        QList<QRgb> table;
        if (bits == 8) {
            const qint64 at = n - kVgaPalette;
            const QByteArray tail = at >= kHeader ? source.bytes(at, kVgaPalette) : QByteArray();
            const auto* v = reinterpret_cast<const uchar*>(tail.constData());
            // Without the marker byte 12, a version-5 file is refused and any other version falls
            // back to a grey ramp.
            if (tail.size() == kVgaPalette && v[0] == 12) {
                for (int i = 0; i < 256; ++i)
                    table.append(qRgb(v[1 + 3 * i], v[2 + 3 * i], v[3 + 3 * i]));
            } else if (d[1] == 5) { // this version always ends with its palette
                return IoResult::failure(QStringLiteral("the palette at the end of the file is missing"));
            } else {
                table = greyLevels(8);
            }
        } else {
            table = headerPalette(d, 1 << bits);
        }
        // A table shorter than 2^bits gets opaque black entries, so every index in the data maps
        // to a colour.
        padTable(table, bits);
        img.setColorTable(table);
    }
    if (img.isNull()) return IoResult::failure(QStringLiteral("out of memory for the image"));

    for (qint64 y = 0; y < h; ++y) {
        // Lines lie lineBytes apart in raw, and within a line the planes lie bytesPerLine apart.
        const uchar* line = raw.data() + y * lineBytes;
        uchar* dst = img.scanLine(int(y));
        if (mono) {
            // Mono rows share QImage's most-significant-bit-first order, so the bytes are copied
            // unchanged.
            std::memcpy(dst, line, size_t((w + 7) / 8));
        } else if (rgb) {
            auto* out = reinterpret_cast<QRgb*>(dst);
            for (qint64 x = 0; x < w; ++x)
                out[x] = qRgb(line[x], line[bytesPerLine + x], line[2 * bytesPerLine + x]);
        } else if (planar16) {
            for (qint64 x = 0; x < w; ++x) {
                int v = 0;
                for (int p = 0; p < planes; ++p)
                    v |= ((line[p * bytesPerLine + x / 8] >> (7 - x % 8)) & 1) << p;
                dst[x] = uchar(v);
            }
        } else if (bpp == 8) {
            std::memcpy(dst, line, size_t(w));
        } else {
            const int perByte = 8 / bpp, mask = (1 << bpp) - 1;
            for (qint64 x = 0; x < w; ++x)
                dst[x] = uchar((line[x / perByte] >> (8 - bpp * (x % perByte + 1))) & mask);
        }
    }

    image = img;
    // A zero horizontal resolution falls back to the default, and a zero vertical one to whatever
    // horizontal value was chosen.
    params.dpiX = hdpi > 0 ? hdpi : kDefaultDpi;
    params.dpiY = vdpi > 0 ? vdpi : params.dpiX;
    // Records the file's per-sample depth: 8 for three-plane files, otherwise the index width.
    params.bitsPerSample = rgb ? 8 : bits;
    params.samplesPerPixel = rgb ? 3 : 1;
    return IoResult::success();
}

namespace {

// One plane's bytes of one scan line, run-length encoded; runs never cross the line.
void encodeLine(const uchar* p, qint64 n, QByteArray& out) {
    // Counts equal bytes from i, stopping at 63 because a count has only six bits.
    for (qint64 i = 0; i < n;) {
        qint64 run = 1;
        while (i + run < n && run < 63 && p[i + run] == p[i])
            ++run;
        // A run, or a lone byte whose top two bits are set and would otherwise read as a count,
        // gets a count prefix: a single C5 becomes C1 C5.
        if (run > 1 || (p[i] & 0xc0) == 0xc0) out.append(char(0xc0 | run));
        out.append(char(p[i]));
        i += run;
    }
}

} // namespace

// Writes run-length PCX: mono as one plane, palettes of at most 16 colours as four bit planes with
// the palette in the header, larger palettes as 8-bit with a trailing 256-colour palette, and
// everything else as three 8-bit planes.
IoResult encodePcx(const QImage& source, const IOParams& params, QByteArray& out) {
    QImage img = writableLayout(source);
    // Grey becomes 8-bit indexed with a grey ramp and alpha is dropped, so only Mono, Indexed8 and
    // RGB32 reach the layout choice below.
    if (img.format() == QImage::Format_Grayscale8)
        img = img.convertToFormat(QImage::Format_Indexed8, greyLevels(8));
    else if (img.format() == QImage::Format_ARGB32)
        img = img.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // Bounds are stored as 16-bit header words.
    if (w > 65535 || h > 65535) return IoResult::failure(sizeError(w, h));

    int bpp = 8, planes = 1;
    QList<QRgb> table;
    if (img.format() == QImage::Format_Mono) {
        bpp = 1;
        table = paddedTable(img, 1);
    } else if (img.format() == QImage::Format_Indexed8) {
        const int bits = indexedBits(img);
        if (bits <= 4) { // 16 colours in four bit planes, palette in the header
            bpp = 1;
            planes = 4;
            table = paddedTable(img, 4);
        } else {
            table = paddedTable(img, 8);
        }
    } else {
        planes = 3;
    }
    // Padded to an even count: 101 mono pixels need 13 bytes and are stored as 14.
    qint64 bytesPerLine = (qint64(w) * bpp + 7) / 8;
    bytesPerLine += bytesPerLine & 1;

    out.clear();
    QByteArray header(kHeader, '\0');
    auto* hd = reinterpret_cast<uchar*>(header.data());
    // Manufacturer marker, then version 5, which the decoder expects to end with a 256-colour
    // palette when it is 8-bit, then run-length encoding.
    hd[0] = 0x0a;
    hd[1] = 5;
    hd[2] = 1;
    hd[3] = uchar(bpp);
    // xmin and ymin stay zero, so xmax and ymax are the width and height minus one.
    hd[8] = uchar((w - 1) & 0xff);
    hd[9] = uchar((w - 1) >> 8);
    hd[10] = uchar((h - 1) & 0xff);
    hd[11] = uchar((h - 1) >> 8);
    // Resolutions are clamped to fit the 16-bit fields.
    const int dx = std::clamp(params.dpiX, 0, 65535), dy = std::clamp(params.dpiY, 0, 65535);
    hd[12] = uchar(dx & 0xff);
    hd[13] = uchar(dx >> 8);
    hd[14] = uchar(dy & 0xff);
    hd[15] = uchar(dy >> 8);
    // The header palette is filled for mono and four-plane images; an 8-bit palette goes at the
    // end of the file instead.
    if (planes == 4 || bpp == 1)
        for (int i = 0; i < int(table.size()) && i < 16; ++i) {
            hd[16 + 3 * i] = uchar(qRed(table[i]));
            hd[17 + 3 * i] = uchar(qGreen(table[i]));
            hd[18 + 3 * i] = uchar(qBlue(table[i]));
        }
    hd[65] = uchar(planes);
    hd[66] = uchar(bytesPerLine & 0xff);
    hd[67] = uchar(bytesPerLine >> 8);
    hd[68] = 1; // colour or black-and-white palette
    out.append(header);

    std::vector<uchar> plane(static_cast<size_t>(bytesPerLine));
    for (int y = 0; y < h; ++y) {
        const uchar* src = img.constScanLine(y);
        for (int p = 0; p < planes; ++p) {
            // Cleared for each plane so that pad bytes and unset bits are zero.
            std::fill(plane.begin(), plane.end(), uchar(0));
            if (planes == 3) {
                const auto* px = reinterpret_cast<const QRgb*>(src);
                for (int x = 0; x < w; ++x)
                    plane[size_t(x)] = uchar(p == 0 ? qRed(px[x]) : p == 1 ? qGreen(px[x]) : qBlue(px[x]));
            } else if (planes == 4) {
                for (int x = 0; x < w; ++x)
                    if ((src[x] >> p) & 1) plane[size_t(x / 8)] |= uchar(0x80 >> (x % 8));
            } else {
                // Mono and 8-bit rows are copied as they are; only the used bytes are copied, so
                // the padding stays zero.
                std::memcpy(plane.data(), src, size_t((qint64(w) * bpp + 7) / 8));
            }
            // Each plane of each line is encoded on its own, which keeps runs from spanning lines
            // or planes.
            encodeLine(plane.data(), bytesPerLine, out);
        }
    }
    // The table was padded to 256 entries, so the marker and triples make up the 769 bytes the
    // decoder looks for at the end.
    if (bpp == 8 && planes == 1) {
        out.append(char(12));
        for (QRgb c : table) {
            out.append(char(qRed(c)));
            out.append(char(qGreen(c)));
            out.append(char(qBlue(c)));
        }
    }
    return IoResult::success();
}

} // namespace imaging::codec
