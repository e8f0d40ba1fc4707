// Image headers read without decoding.
#include "quillanorentry/editor/imageheader.h"

#include <cmath>
#include <functional>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "platform/imaging/imagesource.h"

namespace editor {

namespace {

// Bytes of a header read with range checks; every read outside the bytes fails the whole parse.
class Bytes {
public:
    // Bytes keeps only a reference, so the array it is built over must outlive it. Here each one
    // is built over a local or parameter of the function that parses.
    explicit Bytes(const QByteArray& b) : b_(b) {}
    // For example, with 10 bytes has(8, 2) holds but has(9, 2) does not; a negative offset or
    // count never holds.
    bool has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at + n <= b_.size(); }
    // A read outside the bytes gives 0 and marks the parse failed, so the parser can go on reading
    // without checks. Every wider read is built from u8, so a value that straddles the end also
    // fails.
    quint32 u8(qint64 at) { return has(at, 1) ? static_cast<quint8>(b_[at]) : fail(); }
    // Bytes 0x01 0x02 give 258 here and 513 through le16.
    quint32 be16(qint64 at) { return (u8(at) << 8) | u8(at + 1); }
    quint32 le16(qint64 at) { return u8(at) | (u8(at + 1) << 8); }
    quint32 be32(qint64 at) { return (be16(at) << 16) | be16(at + 2); }
    quint32 le32(qint64 at) { return le16(at) | (le16(at + 2) << 16); }
    bool ok() const { return ok_; }
    qint64 size() const { return b_.size(); }
    bool startsWith(const char* s) const { return b_.startsWith(s); }

private:
    quint32 fail() {
        ok_ = false;
        return 0;
    }
    const QByteArray& b_;
    bool ok_ = true;
};

// Only values in (0, 1e6) count; anything else gives 0, read as no resolution. For example, 2835
// per metre times 0.0254 is 72.009, which rounds to 72.
int roundDpi(double v) {
    return v > 0 && v < 1e6 ? static_cast<int>(std::lround(v)) : 0;
}

// Any failed read, or a result that ImageInfo::valid rejects, gives an empty ImageInfo, so a
// half-read header is never passed on.
ImageInfo finish(Bytes& b, ImageInfo i) {
    return b.ok() && i.valid() ? i : ImageInfo{};
}

// Walks the chunks after the 8-byte signature; each is a length, a type, the data and 4 more
// bytes, hence the step of 12 plus length. The walk stops at image data or the end, and a length
// past the buffer ends it when has fails.
ImageInfo png(Bytes& b) {
    ImageInfo i;
    qint64 at = 8;
    while (b.has(at, 8)) {
        const quint32 length = b.be32(at);
        const quint32 type = b.be32(at + 4);
        if (type == 0x49484452u) { // IHDR
            i.width = static_cast<int>(b.be32(at + 8));
            i.height = static_cast<int>(b.be32(at + 12));
        } else if (type == 0x70485973u && length >= 9) { // pHYs
            if (b.u8(at + 16) == 1) {                    // per metre
                // 3780 per metre gives 96.012, so 96.
                i.dpiX = roundDpi(b.be32(at + 8) * 0.0254);
                i.dpiY = roundDpi(b.be32(at + 12) * 0.0254);
            }
        } else if (type == 0x49444154u || type == 0x49454E44u) { // IDAT, IEND
            break;
        }
        at += 12 + static_cast<qint64>(length);
    }
    return finish(b, i);
}

// Walks the segments after the 2-byte start marker: an 0xFF, a marker byte and a 16-bit length
// that counts itself. The next segment lies 2 + length further on. A segment without 0xFF, or with
// a length below 2, makes the whole parse empty.
ImageInfo jpeg(Bytes& b) {
    ImageInfo i;
    qint64 at = 2;
    while (b.has(at, 4)) {
        if (b.u8(at) != 0xFF) return {};
        const quint32 marker = b.u8(at + 1);
        if (marker == 0xFF) { // fill bytes
            ++at;
            continue;
        }
        const quint32 length = b.be16(at + 2);
        if (length < 2) return {};
        // has(at + 4, 12) makes sure every density field up to at + 15 exists before the signature
        // is compared.
        if (marker == 0xE0 && b.has(at + 4, 12) && b.be32(at + 4) == 0x4A464946u) { // APP0 "JFIF"
            const quint32 units = b.u8(at + 11);
            const double x = b.be16(at + 12), y = b.be16(at + 14);
            // Unit 1 is per inch and unit 2 is per centimetre, so 28 per cm gives 71.12, which
            // rounds to 71. Any other unit gives 0.
            const double perInch = units == 1 ? 1.0 : units == 2 ? 2.54 : 0.0;
            i.dpiX = roundDpi(x * perInch);
            i.dpiY = roundDpi(y * perInch);
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            i.height = static_cast<int>(b.be16(at + 5));
            i.width = static_cast<int>(b.be16(at + 7));
            break; // the frame header comes after the density
        } else if (marker == 0xDA || marker == 0xD9) {
            break;
        }
        at += 2 + length;
    }
    return finish(b, i);
}

// A TIFF's first directory, which may lie anywhere: read(at, n) gives the file's bytes there (fewer at
// its end).
ImageInfo tiff(const std::function<QByteArray(qint64, qint64)>& read) {
    // The first 8 bytes hold the byte order, 42 in that order and the offset of the first
    // directory. The directory's 2-byte entry count and its 12-byte entries are then read where
    // that offset points.
    const QByteArray header = read(0, 8);
    Bytes h(header);
    // Anything but "II" is read big-endian; isTiff has already let through only "II" or "MM".
    const bool le = header.startsWith("II");
    const auto u16 = [le](Bytes& b, qint64 at) { return le ? b.le16(at) : b.be16(at); };
    const auto u32 = [le](Bytes& b, qint64 at) { return le ? b.le32(at) : b.be32(at); };
    if (u16(h, 2) != 42) return {};
    const qint64 ifd = u32(h, 4);
    const QByteArray countBytes = read(ifd, 2);
    Bytes c(countBytes);
    const quint32 count = u16(c, 0);
    if (!c.ok() || count == 0) return {};
    // The count is at most 65535, so at most 786420 bytes are asked for; a shorter read fails at
    // the has check below.
    const QByteArray entries = read(ifd + 2, static_cast<qint64>(count) * 12);
    Bytes b(entries);
    if (!b.has(0, static_cast<qint64>(count) * 12)) return {};
    ImageInfo i;
    double xres = 0, yres = 0;
    quint32 unit = 2; // inches unless said otherwise
    for (quint32 k = 0; k < count; ++k) {
        const qint64 e = static_cast<qint64>(k) * 12;
        const quint32 tag = u16(b, e), type = u16(b, e + 2);
        // With type 3 the 16-bit value sits in the entry's value field; otherwise that field is
        // read as 32 bits.
        const auto value = [&]() -> quint32 { return type == 3 ? u16(b, e + 8) : u32(b, e + 8); };
        // Type 5 points at 8 bytes holding a numerator and a denominator, so 300/1 gives 300. A
        // short read or a zero denominator gives 0 for that value only.
        const auto rational = [&]() -> double {
            if (type != 5) return 0.0;
            const QByteArray r = read(u32(b, e + 8), 8);
            Bytes rb(r);
            const double num = u32(rb, 0), den = u32(rb, 4);
            return rb.ok() && den > 0 ? num / den : 0.0;
        };
        switch (tag) {
        case 256:
            i.width = static_cast<int>(value());
            break;
        case 257:
            i.height = static_cast<int>(value());
            break;
        case 282:
            xres = rational();
            break;
        case 283:
            yres = rational();
            break;
        case 296:
            unit = value();
            break;
        default:
            break;
        }
    }
    // Unit 2 is per inch and 3 is per centimetre, so 118.11 per cm gives 299.9994, which rounds to
    // 300. Any other unit gives no resolution.
    const double perInch = unit == 2 ? 1.0 : unit == 3 ? 2.54 : 0.0;
    i.dpiX = roundDpi(xres * perInch);
    i.dpiY = roundDpi(yres * perInch);
    return b.ok() && h.ok() && i.valid() ? i : ImageInfo{};
}

bool isTiff(const QByteArray& head) {
    return head.startsWith("II*") || head.startsWith(QByteArray("MM\0*", 4));
}

// The info header's size sits at 14. A size of 12 means 16-bit sizes at 18 and 20; any other size
// means 32-bit sizes at 18 and 22 and pixels per metre at 38 and 42.
ImageInfo bmp(Bytes& b) {
    ImageInfo i;
    const quint32 headerSize = b.le32(14);
    if (headerSize == 12) { // OS/2 1.x: 16-bit sizes, no resolution
        i.width = static_cast<int>(b.le16(18));
        i.height = static_cast<int>(b.le16(20));
        return finish(b, i);
    }
    i.width = static_cast<int>(b.le32(18));
    i.height = std::abs(static_cast<int>(b.le32(22))); // negative for rows top down
    i.dpiX = roundDpi(static_cast<int>(b.le32(38)) * 0.0254);
    i.dpiY = roundDpi(static_cast<int>(b.le32(42)) * 0.0254);
    return finish(b, i);
}

// JP2: the image header box and the resolution box inside the header box; a bare code stream: its size
// marker.
ImageInfo jp2(Bytes& b) {
    // box scans boxes of a 32-bit length and a type. A length of 1 means a 64-bit length follows
    // and the header is 16 bytes; 0 means the box runs to the end of the range. A length below its
    // header or past the range stops the search.
    ImageInfo i;
    // The content [begin, end) of the first box of the type in [from, to).
    const auto box = [&b](qint64 from, qint64 to, quint32 type, qint64& begin, qint64& end) {
        for (qint64 at = from; b.has(at, 8) && at + 8 <= to;) {
            qint64 length = b.be32(at);
            qint64 header = 8;
            if (length == 1) {
                const quint64 wide = (static_cast<quint64>(b.be32(at + 8)) << 32) | b.be32(at + 12);
                if (wide > static_cast<quint64>(to - at)) return false;
                length = static_cast<qint64>(wide);
                header = 16;
            } else if (length == 0) {
                length = to - at;
            }
            if (length < header || length > to - at) return false;
            if (b.be32(at + 4) == type) {
                begin = at + header;
                end = at + length;
                return true;
            }
            at += length;
        }
        return false;
    };
    qint64 hb = 0, he = 0, ib = 0, ie = 0;
    // The image header is looked for only inside the jp2h box's content; its first 8 bytes are the
    // height, then the width.
    if (!box(0, b.size(), 0x6A703268u, hb, he) || !box(hb, he, 0x69686472u, ib, ie)) return {}; // jp2h, ihdr
    i.height = static_cast<int>(b.be32(ib));
    i.width = static_cast<int>(b.be32(ib + 4));
    qint64 rb = 0, re = 0, db = 0, de = 0;
    // resd is preferred to resc, and 10 bytes are needed: four 16-bit values and two exponent
    // bytes.
    if (box(hb, he, 0x72657320u, rb, re) && // "res "
        (box(rb, re, 0x72657364u, db, de) || box(rb, re, 0x72657363u, db, de)) &&
        de - db >= 10) { // resd, resc
        // Grid points per metre: numerator, denominator, exponent of ten.
        const auto perInch = [&b](qint64 num, qint64 den, qint64 exp) {
            const double d = b.be16(den);
            // The exponent byte is signed, so 0xFE is -2. Numerator 3780, denominator 1 and
            // exponent 0 give 96.012 per inch.
            return d > 0 ? b.be16(num) / d * std::pow(10.0, static_cast<qint8>(b.u8(exp))) * 0.0254 : 0.0;
        };
        const double y = perInch(db, db + 2, db + 8), x = perInch(db + 4, db + 6, db + 9);
        i.dpiX = roundDpi(x);
        i.dpiY = roundDpi(y);
    }
    return finish(b, i);
}

// The width and height are each the difference of two 32-bit fields (8 less 16, 12 less 20); there
// is no resolution.
ImageInfo codeStream(Bytes& b) {
    ImageInfo i;
    i.width = static_cast<int>(static_cast<qint64>(b.be32(8)) - b.be32(16));
    i.height = static_cast<int>(static_cast<qint64>(b.be32(12)) - b.be32(20));
    return finish(b, i);
}

ImageInfo pcx(Bytes& b) {
    ImageInfo i;
    // The bounds are inclusive, so 0 to 639 gives 640.
    i.width = static_cast<int>(b.le16(8)) - static_cast<int>(b.le16(4)) + 1;
    i.height = static_cast<int>(b.le16(10)) - static_cast<int>(b.le16(6)) + 1;
    i.dpiX = static_cast<int>(b.le16(12));
    i.dpiY = static_cast<int>(b.le16(14));
    return finish(b, i);
}

} // namespace

// The format is chosen by the leading bytes. The PCX test is the loosest, since it checks only two
// bytes, so it comes last. TIFF reads here stay inside head, and an offset outside it gives no
// bytes.
ImageInfo parseImageHeader(const QByteArray& head) {
    Bytes b(head);
    if (head.startsWith("\x89PNG\r\n\x1a\n")) return png(b);
    if (head.startsWith("\xFF\xD8")) return jpeg(b);
    if (isTiff(head))
        return tiff([&head](qint64 at, qint64 n) {
            return at >= 0 && at < head.size() ? head.mid(at, n) : QByteArray();
        });
    if (head.startsWith("BM")) return bmp(b);
    if (head.startsWith(QByteArray("\0\0\0\x0cjP  \r\n\x87\n", 12))) return jp2(b);
    if (head.startsWith("\xFF\x4F\xFF\x51")) return codeStream(b);
    // The size check comes before head[2] is looked at.
    if (head.size() >= 4 && static_cast<quint8>(head[0]) == 0x0A && static_cast<quint8>(head[2]) == 1)
        return pcx(b);
    return {};
}

ImageInfo probeImageFile(const QString& path) {
    // Only a regular file: a pipe under an image's name would hold the worker that asks.
    imaging::ImageSource source;
    if (!source.open(path)) return {};
    // JPEG's density and frame header may follow a large Exif block; the rest lie near the start.
    const QByteArray head = source.bytes(0, 256 * 1024);
    // A TIFF is read through the source rather than head, so a directory beyond the first 256 KiB
    // is still found.
    if (isTiff(head)) return tiff([&source](qint64 at, qint64 n) { return source.bytes(at, n); });
    const ImageInfo i = parseImageHeader(head);
    if (i.valid()) return i;
    QFile file;
    // With DontCloseHandle the QFile leaves the descriptor open, so the source still holds it.
    if (!file.open(source.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) return {};
    // The lower-cased suffix is given as the format hint, so the reader's format follows the name.
    QImageReader reader(&file, QFileInfo(path).suffix().toLower().toLatin1());
    const QSize size = reader.size();
    if (!size.isValid()) return {};
    // Only the size is known from the reader, so both resolutions are 0.
    return ImageInfo{size.width(), size.height(), 0, 0};
}

} // namespace editor
