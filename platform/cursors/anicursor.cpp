// Reading and writing animated cursor files and single cursor files.
#include "platform/cursors/anicursor.h"

#include <algorithm>
#include <cstdint>

#include <QFile>

namespace cursors {

namespace {

// Bits of the flags field, the last word of the "anih" header; readAni requires kIconFlag and
// honours a sequence only when kSequenceFlag is set.
constexpr std::uint32_t kIconFlag = 1;     // the frames are icon or cursor files
constexpr std::uint32_t kSequenceFlag = 2; // a "seq " chunk orders the steps
// 1000 / 60 truncates to 16 ms; writeAni uses it for a step without a stated time, which rounds
// back to 1 jiffy.
constexpr int kJiffyMs = 1000 / 60;

// Little-endian readers with no bounds checks of their own; fits is the test callers use before
// reading.
std::uint16_t u16(QByteArrayView d, qsizetype at) {
    return std::uint16_t(std::uint8_t(d[at]) | std::uint8_t(d[at + 1]) << 8);
}
std::uint32_t u32(QByteArrayView d, qsizetype at) {
    return std::uint32_t(u16(d, at)) | std::uint32_t(u16(d, at + 2)) << 16;
}
std::int32_t s32(QByteArrayView d, qsizetype at) {
    return std::int32_t(u32(d, at));
}
void put16(QByteArray& out, std::uint32_t v) {
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}
void put32(QByteArray& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
// Written as a subtraction so at + size cannot overflow: true when bytes [at, at + size) lie
// inside d.
bool fits(QByteArrayView d, qsizetype at, qsizetype size) {
    return at >= 0 && size >= 0 && at <= d.size() && size <= d.size() - at;
}

// The pixels of a device-independent bitmap of an icon resource: colours, then the AND mask.
bool readDib(QByteArrayView d, QImage& image, QString& error) {
    if (!fits(d, 0, 40) || u32(d, 0) < 40) {
        error = QStringLiteral("a cursor image has no bitmap header");
        return false;
    }
    const qsizetype header = qsizetype(u32(d, 0));
    const std::int32_t width = s32(d, 4);
    const std::int32_t doubled = s32(d, 8);
    const int bits = u16(d, 14);
    const std::uint32_t compression = u32(d, 16);
    std::uint32_t colours = u32(d, 32);
    const std::int32_t height = doubled / 2;
    if (width < 1 || width > kMaxCursorSide || height < 1 || height > kMaxCursorSide) {
        error = QStringLiteral("a cursor image of %1 x %2 pixels").arg(width).arg(doubled / 2);
        return false;
    }
    if (compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
        error =
            QStringLiteral("a cursor image of %1 bits per pixel, compression %2").arg(bits).arg(compression);
        return false;
    }
    // A colour count of 0, or more than the bit depth can index, means a full palette: 8 bits with
    // 0 colours reads 256 entries, so the pixels start 1024 bytes after the header.
    if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
    if (bits > 8) colours = 0;
    const qsizetype paletteAt = header;
    const qsizetype pixelsAt = paletteAt + qsizetype(colours) * 4;
    // Rows are padded to 4 bytes: 24 bits at width 32 take (768 + 31) / 32 * 4 = 96 bytes, and the
    // 1-bit mask row (32 + 31) / 32 * 4 = 4.
    const qsizetype stride = (qsizetype(width) * bits + 31) / 32 * 4;
    const qsizetype maskStride = (qsizetype(width) + 31) / 32 * 4;
    const qsizetype maskAt = pixelsAt + stride * height;
    if (!fits(d, paletteAt, pixelsAt - paletteAt) || !fits(d, pixelsAt, stride * height)) {
        error = QStringLiteral("a cursor image is cut short");
        return false;
    }
    // A 32-bit image carries its alpha; some writers leave its mask out.
    const bool hasMask = fits(d, maskAt, maskStride * height);
    // A 32-bit image without a mask is still accepted; if it also has no alpha set, its pixels are
    // made opaque below.
    if (!hasMask && bits != 32) {
        error = QStringLiteral("a cursor image has no mask");
        return false;
    }
    std::vector<QRgb> palette(colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
        const qsizetype at = paletteAt + qsizetype(i) * 4;
        // Palette entries are stored blue, green, red, then a byte that is ignored.
        palette[i] = qRgb(std::uint8_t(d[at + 2]), std::uint8_t(d[at + 1]), std::uint8_t(d[at]));
    }
    image = QImage(width, height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const qsizetype row = pixelsAt + stride * (height - 1 - y); // bottom-up
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb c = 0;
            switch (bits) {
            case 32: {
                const qsizetype at = row + qsizetype(x) * 4;
                c = qRgba(std::uint8_t(d[at + 2]), std::uint8_t(d[at + 1]), std::uint8_t(d[at]),
                          std::uint8_t(d[at + 3]));
                anyAlpha = anyAlpha || qAlpha(c) != 0;
                break;
            }
            case 24: {
                const qsizetype at = row + qsizetype(x) * 3;
                c = qRgb(std::uint8_t(d[at + 2]), std::uint8_t(d[at + 1]), std::uint8_t(d[at]));
                break;
            }
            default: {
                const qsizetype bit = qsizetype(x) * bits;
                const int byte = std::uint8_t(d[row + bit / 8]);
                // Packed pixels are read high bits first: 4 bits at x = 3 gives bit 12, the second
                // byte, shift 8 - 4 - 4 = 0, so the low nibble.
                const int index = (byte >> (8 - bits - int(bit % 8))) & ((1 << bits) - 1);
                // An index past a short palette gives black.
                c = std::uint32_t(index) < colours ? palette[std::size_t(index)] : qRgb(0, 0, 0);
                break;
            }
            }
            out[x] = c;
        }
    }
    // A 32-bit image with any non-zero alpha keeps its own alpha and ignores the mask; otherwise
    // the mask decides transparency and every other pixel is made fully opaque.
    if (bits == 32 && anyAlpha) return true;
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        const qsizetype row = maskAt + maskStride * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            // Mask bits run high bit first; a set bit marks a transparent pixel.
            const bool transparent = hasMask && (std::uint8_t(d[row + x / 8]) >> (7 - x % 8) & 1);
            out[x] = transparent ? qRgba(0, 0, 0, 0) : (out[x] | 0xff000000u);
        }
    }
    return true;
}

// An icon or cursor file: its first image and, for a cursor, the hot spot.
bool readIconFile(QByteArrayView d, CursorFrame& frame, QString& error) {
    if (!fits(d, 0, 6) || u16(d, 0) != 0 || (u16(d, 2) != 1 && u16(d, 2) != 2) || u16(d, 4) == 0) {
        error = QStringLiteral("a frame is no cursor or icon file");
        return false;
    }
    const bool cursor = u16(d, 2) == 2;
    if (!fits(d, 6, 16)) {
        error = QStringLiteral("a cursor file is cut short");
        return false;
    }
    const qsizetype size = qsizetype(u32(d, 6 + 8));
    const qsizetype at = qsizetype(u32(d, 6 + 12));
    if (!fits(d, at, size)) {
        error = QStringLiteral("a cursor file's image lies outside it");
        return false;
    }
    const QByteArrayView image = d.sliced(at, size);
    // An image that starts with the PNG signature is decoded as PNG and held to the same side
    // limit; any other is read as a bitmap.
    if (image.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8))) {
        frame.image = QImage::fromData(image, "PNG");
        if (frame.image.isNull() || frame.image.width() > kMaxCursorSide ||
            frame.image.height() > kMaxCursorSide) {
            error = QStringLiteral("a cursor file's PNG image does not load");
            return false;
        }
        frame.image = frame.image.convertToFormat(QImage::Format_ARGB32);
    } else if (!readDib(image, frame.image, error)) {
        return false;
    }
    // Icons have no hot spot and use the top-left corner; a hot spot outside the image is clamped
    // onto its edge.
    frame.hotspot = cursor ? QPoint(u16(d, 6 + 4), u16(d, 6 + 6)) : QPoint(0, 0);
    frame.hotspot.setX(std::clamp(frame.hotspot.x(), 0, frame.image.width() - 1));
    frame.hotspot.setY(std::clamp(frame.hotspot.y(), 0, frame.image.height() - 1));
    return true;
}

struct Chunk {
    QByteArray id;
    QByteArrayView data;
};

// The chunks of a RIFF body; false when one runs past the end.
bool chunksOf(QByteArrayView body, std::vector<Chunk>& chunks, QString& error) {
    qsizetype at = 0;
    while (at + 8 <= body.size()) {
        const qsizetype size = qsizetype(u32(body, at + 4));
        if (!fits(body, at + 8, size)) {
            error = QStringLiteral("a chunk of the cursor file runs past its end");
            return false;
        }
        chunks.push_back({body.sliced(at, 4).toByteArray(), body.sliced(at + 8, size)});
        // The count is capped at four per allowed frame plus 16.
        if (chunks.size() > std::size_t(4 * kMaxFrames + 16)) {
            error = QStringLiteral("the cursor file holds too many chunks");
            return false;
        }
        at += 8 + size + (size & 1);
    }
    return true;
}

bool readAni(QByteArrayView d, AnimatedCursor& out, QString& error) {
    const qsizetype riffSize = qsizetype(u32(d, 4));
    // The body skips "RIFF", the size and "ACON"; the RIFF size counts "ACON", hence the minus 4,
    // and is cut to the bytes actually present.
    const QByteArrayView body = d.sliced(12, std::min(d.size() - 12, std::max<qsizetype>(0, riffSize - 4)));
    std::vector<Chunk> chunks;
    if (!chunksOf(body, chunks, error)) return false;
    QByteArrayView header, rates, sequence;
    std::vector<QByteArrayView> icons;
    for (const Chunk& c : chunks) {
        // When an id repeats the last chunk wins, while icons from every "fram" list are collected
        // in order.
        if (c.id == "anih") header = c.data;
        if (c.id == "rate") rates = c.data;
        if (c.id == "seq ") sequence = c.data;
        if (c.id == "LIST" && c.data.size() >= 4 && c.data.first(4) == QByteArrayView("fram")) {
            std::vector<Chunk> frames;
            if (!chunksOf(c.data.sliced(4), frames, error)) return false;
            for (const Chunk& f : frames)
                if (f.id == "icon") icons.push_back(f.data);
        }
    }
    if (header.size() < 36) {
        error = QStringLiteral("the cursor file has no \"anih\" header");
        return false;
    }
    // anih fields: frame count at 4, step count at 8, default rate in jiffies at 28, flags at 32.
    const std::uint32_t frameCount = u32(header, 4);
    std::uint32_t steps = u32(header, 8);
    const std::uint32_t defaultRate = u32(header, 28);
    const std::uint32_t flags = u32(header, 32);
    if (!(flags & kIconFlag)) {
        error = QStringLiteral("the cursor file's frames are no cursor images");
        return false;
    }
    // More icons than frames are tolerated; only the first frameCount are decoded.
    if (frameCount == 0 || frameCount > std::uint32_t(kMaxFrames) || icons.size() < frameCount) {
        error =
            QStringLiteral("the cursor file names %1 frames and holds %2").arg(frameCount).arg(icons.size());
        return false;
    }
    // A step count of 0 shows each frame once, in order.
    if (steps == 0) steps = frameCount;
    if (steps > std::uint32_t(kMaxSteps)) {
        error = QStringLiteral("the cursor file has %1 steps").arg(steps);
        return false;
    }
    AnimatedCursor c;
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        CursorFrame f;
        if (!readIconFile(icons[i], f, error)) return false;
        c.frames.push_back(std::move(f));
    }
    // The sequence and rate tables are used only when they hold an entry for every step; otherwise
    // steps cycle through the frames and all use the default rate.
    const bool ordered = (flags & kSequenceFlag) && sequence.size() >= qsizetype(steps) * 4;
    const bool timed = rates.size() >= qsizetype(steps) * 4;
    for (std::uint32_t s = 0; s < steps; ++s) {
        const std::uint32_t frame = ordered ? u32(sequence, qsizetype(s) * 4) : s % frameCount;
        if (frame >= frameCount) {
            error = QStringLiteral("step %1 shows frame %2 of %3").arg(s).arg(frame).arg(frameCount);
            return false;
        }
        // Rates are clamped to 1 to 600 jiffies, then turned into ms: 6 jiffies give 6 * 1000 / 60
        // = 100 ms.
        const std::uint32_t jiffies =
            std::clamp<std::uint32_t>(timed ? u32(rates, qsizetype(s) * 4) : defaultRate, 1, 600);
        c.sequence.push_back(int(frame));
        c.stepsMs.push_back(int(jiffies) * 1000 / 60);
    }
    out = std::move(c);
    return true;
}

// One frame as a 32-bit cursor file.
QByteArray curFile(const CursorFrame& frame) {
    const QImage image = frame.image.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    const qsizetype maskStride = (w + 31) / 32 * 4;
    QByteArray dib;
    put32(dib, 40);
    put32(dib, std::uint32_t(w));
    put32(dib, std::uint32_t(2 * h));
    put16(dib, 1);
    put16(dib, 32);
    put32(dib, 0);
    put32(dib, std::uint32_t(qsizetype(w) * h * 4 + maskStride * h));
    for (int i = 0; i < 4; ++i)
        put32(dib, 0);
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            dib += char(qBlue(row[x]));
            dib += char(qGreen(row[x]));
            dib += char(qRed(row[x]));
            dib += char(qAlpha(row[x]));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray mask(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) == 0) mask[x / 8] = char(mask[x / 8] | (0x80 >> (x % 8)));
        dib += mask;
    }
    QByteArray out;
    put16(out, 0);
    put16(out, 2);
    put16(out, 1);
    // The entry's width and height are single bytes, written as 0 for sides of 256 and up.
    out += char(w >= 256 ? 0 : w);
    out += char(h >= 256 ? 0 : h);
    out += char(0);
    out += char(0);
    put16(out, std::uint32_t(frame.hotspot.x()));
    put16(out, std::uint32_t(frame.hotspot.y()));
    put32(out, std::uint32_t(dib.size()));
    put32(out, 22);
    return out + dib;
}

// Appends id, little-endian size and data, plus a pad byte for an odd size; the size field leaves
// out the pad.
void putChunk(QByteArray& out, const char* id, const QByteArray& data) {
    out += QByteArray(id, 4);
    put32(out, std::uint32_t(data.size()));
    out += data;
    if (data.size() & 1) out += char(0);
}

} // namespace

// A RIFF file of form "ACON" is read as an animated cursor; anything else must be a single icon or
// cursor file, wrapped as a one-frame, one-step animation.
bool readCursor(QByteArrayView data, AnimatedCursor& out, QString& error) {
    error.clear();
    if (data.size() >= 12 && data.first(4) == QByteArrayView("RIFF") &&
        data.sliced(8, 4) == QByteArrayView("ACON"))
        return readAni(data, out, error);
    CursorFrame frame;
    if (!readIconFile(data, frame, error)) return false;
    out = AnimatedCursor{{frame}, {0}, {1000}};
    return true;
}

bool readCursorFile(const QString& path, AnimatedCursor& out, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    // A cursor of the largest frames allowed stays far below this.
    constexpr qint64 kMaxBytes = qint64(kMaxFrames) * (kMaxCursorSide * kMaxCursorSide * 5 + 1024) + 65536;
    // Checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kMaxBytes) {
        error = QStringLiteral("%1 is too large for a cursor").arg(path);
        return false;
    }
    const QByteArray data = file.readAll();
    if (!readCursor(data, out, error)) {
        // The path is prefixed so that messages from readCursor name the file.
        error = path + QStringLiteral(": ") + error;
        return false;
    }
    return true;
}

// The header always sets the sequence flag and a default rate of 1 jiffy, and a rate and a
// sequence entry are written for every step, so readAni honours both tables.
QByteArray writeAni(const AnimatedCursor& cursor) {
    QByteArray header;
    put32(header, 36);
    put32(header, std::uint32_t(cursor.frames.size()));
    put32(header, std::uint32_t(cursor.sequence.size()));
    for (int i = 0; i < 4; ++i)
        put32(header, 0); // width, height, bits and planes: the frames tell their own
    put32(header, 1);
    put32(header, kIconFlag | kSequenceFlag);
    QByteArray rates, sequence, frames = "fram";
    for (std::size_t s = 0; s < cursor.sequence.size(); ++s) {
        const int ms = s < cursor.stepsMs.size() ? cursor.stepsMs[s] : kJiffyMs;
        // Milliseconds are rounded to the nearest jiffy, at least 1: 100 ms gives (6000 + 500) /
        // 1000 = 6, which readAni turns back into 100 ms.
        put32(rates, std::uint32_t(std::max(1, (ms * 60 + 500) / 1000)));
        put32(sequence, std::uint32_t(cursor.sequence[s]));
    }
    for (const CursorFrame& f : cursor.frames)
        putChunk(frames, "icon", curFile(f));
    QByteArray body = "ACON";
    putChunk(body, "anih", header);
    putChunk(body, "rate", rates);
    putChunk(body, "seq ", sequence);
    putChunk(body, "LIST", frames);
    // The RIFF size counts everything after its own field, starting with "ACON".
    QByteArray out = "RIFF";
    put32(out, std::uint32_t(body.size()));
    return out + body;
}

} // namespace cursors
