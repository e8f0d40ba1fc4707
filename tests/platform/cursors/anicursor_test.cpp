// Tests of the cursor files: round trips of our own writer, files in the forms other writers make
// (palette and 24-bit frames, PNG frames, icons, no sequence or rates, extra chunks, odd padding) and
// damaged or hostile files, which are refused with a reason.
#include <gtest/gtest.h>

#include <functional>

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>

#include "platform/cursors/anicursor.h"

using namespace cursors;

namespace {

// Builds cursor files byte by byte, little-endian, both in the RIFF animated-cursor layout and in
// the icon/cursor directory layout with DIB or PNG images. These files are passed to readCursor,
// and the frames, hot spots, sequence and step times it returns are compared. The builders nest:
// dib or pngOf makes an image, iconFile wraps it, chunk frames it under an id, and riff closes the
// whole body. Files from writeAni are read back as they are, and also patched at fixed offsets to
// damage one field each, which must be refused with a reason that names that field.
void put16(QByteArray& out, int v) {
    out += char(v & 0xff);
    out += char((v >> 8) & 0xff);
}
// Writes the low 16 bits first, so 0x00010028 becomes the bytes 28 00 01 00.
void put32(QByteArray& out, qint64 v) {
    put16(out, int(v & 0xffff));
    put16(out, int((v >> 16) & 0xffff));
}

// A frame that tells its place: a diagonal of the step's colour on transparent ground.
QImage frameImage(int side, QRgb colour) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int i = 0; i < side; ++i)
        image.setPixel(i, i, colour);
    return image;
}

// An icon resource as other writers make it: bits per pixel 1, 4, 8 or 24 with a palette where one
// is needed, and the AND mask (1 where transparent). Pixels index into the palette for <= 8 bits.
QByteArray dib(int w, int h, int bits, const std::vector<QRgb>& palette,
               const std::function<int(int, int)>& pixel, const std::function<bool(int, int)>& transparent) {
    QByteArray out;
    // A 40-byte info header: its size, the width, then twice the height because the image and the
    // AND mask are stacked, one plane, and the bit count.
    put32(out, 40);
    put32(out, w);
    put32(out, 2 * h);
    put16(out, 1);
    put16(out, bits);
    // Compression 0 and image size 0, which an uncompressed image allows.
    put32(out, 0);
    put32(out, 0);
    for (int i = 0; i < 4; ++i)
        put32(out, i == 2 ? qint64(palette.size()) : 0);
    for (QRgb c : palette) {
        // Palette entries are stored as blue, green, red and a zero byte.
        out += char(qBlue(c));
        out += char(qGreen(c));
        out += char(qRed(c));
        out += char(0);
    }
    // Rows are padded to whole 32-bit words: 20 pixels of 4 bits are 80 bits, and (80 + 31) / 32 *
    // 4 = 12 bytes.
    const int stride = (w * bits + 31) / 32 * 4;
    // Rows are written bottom-up, starting with the last image row.
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < w; ++x) {
            const int v = pixel(x, y);
            if (bits == 24) {
                row[x * 3] = char(qBlue(QRgb(v)));
                row[x * 3 + 1] = char(qGreen(QRgb(v)));
                row[x * 3 + 2] = char(qRed(QRgb(v)));
            } else {
                const int bit = x * bits;
                // Smaller pixels are packed from the high bits down. At 4 bits, x = 1 gives bit =
                // 4 and a shift of 8 - 4 - 4 = 0, which is the low nibble of byte 0.
                row[bit / 8] = char(row[bit / 8] | (v << (8 - bits - bit % 8)));
            }
        }
        out += row;
    }
    // The 1-bit mask follows with its own row padding, bottom-up with the leftmost pixel in the
    // most significant bit; 20 pixels give (20 + 31) / 32 * 4 = 4 bytes.
    const int maskStride = (w + 31) / 32 * 4;
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < w; ++x)
            if (transparent(x, y)) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out += row;
    }
    return out;
}

// A cursor (type 2) or icon (type 1) file around one image resource.
QByteArray iconFile(const QByteArray& image, int type, int w, int h, QPoint hotspot) {
    // A 6-byte directory (reserved 0, the type, one image) is followed by one 16-byte entry, so
    // the image starts at offset 22.
    QByteArray out;
    put16(out, 0);
    put16(out, type);
    put16(out, 1);
    out += char(w);
    out += char(h);
    out += char(0);
    out += char(0);
    // For a cursor these two fields are the hot spot; for an icon they are 1 plane and 32 bits per
    // pixel.
    put16(out, type == 2 ? hotspot.x() : 1);
    put16(out, type == 2 ? hotspot.y() : 32);
    put32(out, image.size());
    put32(out, 22);
    return out + image;
}

// The size field counts only the data, and an odd size gets a pad byte after it, so "abc" is
// written with size 3 followed by four bytes.
void chunk(QByteArray& out, const char* id, const QByteArray& data) {
    out += QByteArray(id, 4);
    put32(out, data.size());
    out += data;
    if (data.size() & 1) out += char(0);
}

// Header fields in order: its size 36, frames, steps, four zero fields, the rate in sixtieths of a
// second, and the flags. The rate therefore sits at offset 28 and the flags at offset 32.
QByteArray anih(int frames, int steps, int rate, int flags) {
    QByteArray h;
    put32(h, 36);
    put32(h, frames);
    put32(h, steps);
    for (int i = 0; i < 4; ++i)
        put32(h, 0);
    put32(h, rate);
    put32(h, flags);
    return h;
}

QByteArray riff(const QByteArray& body) {
    QByteArray out = "RIFF";
    // The RIFF size covers the form type "ACON" plus the body.
    put32(out, body.size() + 4);
    return out + "ACON" + body;
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// Three frames sized 32, 48 and 1, with hot spots (0,0), (5,0) and (0,0). The half-transparent
// green frame tests alpha, and the extra pixel at (31, 0) makes frame 0 differ from its own
// transposition, so a turned frame fails the comparison.
TEST(AniCursor, OurWriterReadsBackFrameForFrame) {
    AnimatedCursor c;
    const QRgb colours[] = {qRgb(200, 0, 0), qRgba(0, 120, 0, 128), qRgb(0, 0, 255)};
    const int sides[] = {32, 48, 1};
    for (int i = 0; i < 3; ++i)
        c.frames.push_back({frameImage(sides[i], colours[i]), QPoint(i * 5 % sides[i], 0)});
    c.frames[0].image.setPixel(31, 0, qRgba(10, 20, 30, 255));
    c.sequence = {0, 1, 2, 1, 0};
    c.stepsMs = {50, 100, 33, 200, 1000};

    AnimatedCursor back;
    QString error;
    ASSERT_TRUE(readCursor(writeAni(c), back, error)) << error.toStdString();
    ASSERT_EQ(back.frames.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.frames[std::size_t(i)].image, c.frames[std::size_t(i)].image);
        EXPECT_EQ(back.frames[std::size_t(i)].hotspot, c.frames[std::size_t(i)].hotspot);
    }
    EXPECT_EQ(back.sequence, c.sequence);
    EXPECT_EQ(back.stepsMs, (std::vector<int>{50, 100, 33, 200, 1000}));
}

TEST(AniCursor, FilesOfOtherWriters) {
    const std::vector<QRgb> twoColours = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    std::vector<QRgb> grey16, grey256;
    for (int i = 0; i < 16; ++i)
        grey16.push_back(qRgb(i * 17, i * 17, i * 17));
    for (int i = 0; i < 256; ++i)
        grey256.push_back(qRgb(i, i, i));
    // Frame 0: 1 bit, 32 x 32, a white square on black, the left column transparent.
    const QByteArray mono = dib(
        32, 32, 1, twoColours, [](int x, int y) { return x >= 8 && x < 24 && y >= 8 && y < 24; },
        [](int x, int) { return x == 0; });
    // Frame 1: 4 bits, 20 x 20 (rows padded), grey by column.
    const QByteArray four = dib(
        20, 20, 4, grey16, [](int x, int) { return x % 16; }, [](int, int y) { return y == 19; });
    // Frame 2: 8 bits.
    const QByteArray eight = dib(
        16, 16, 8, grey256, [](int x, int y) { return x * 16 + y; }, [](int, int) { return false; });
    // Frame 3: 24 bits.
    const QByteArray rgb = dib(
        8, 8, 24, {}, [](int x, int y) { return int(qRgb(x * 30, y * 30, 99)); },
        [](int x, int y) { return x == y; });
    // Frame 4: PNG inside an icon (type 1: no hot spot).
    const QImage png = frameImage(24, qRgb(1, 2, 3));

    QByteArray frames = "fram";
    chunk(frames, "icon", iconFile(mono, 2, 32, 32, QPoint(16, 15)));
    chunk(frames, "icon", iconFile(four, 2, 20, 20, QPoint(40, 40))); // a hot spot outside is clamped
    chunk(frames, "icon", iconFile(eight, 2, 16, 16, QPoint(0, 0)));
    chunk(frames, "icon", iconFile(rgb, 2, 8, 8, QPoint(1, 1)));
    chunk(frames, "icon", iconFile(pngOf(png), 1, 24, 24, QPoint()));
    QByteArray info = "INFO";
    chunk(info, "INAM", "abc"); // odd-sized, padded
    QByteArray body;
    chunk(body, "LIST", info);
    chunk(body, "anih", anih(5, 0, 6, 1)); // no sequence, no rates: the frames in order, 6 jiffies each
    chunk(body, "LIST", frames);

    AnimatedCursor c;
    QString error;
    ASSERT_TRUE(readCursor(riff(body), c, error)) << error.toStdString();
    ASSERT_EQ(c.frames.size(), 5u);
    EXPECT_EQ(c.sequence, (std::vector<int>{0, 1, 2, 3, 4}));
    // Six jiffies are 6 / 60 s, which is 100 ms per step.
    EXPECT_EQ(c.stepsMs, (std::vector<int>(5, 100)));

    const QImage& m = c.frames[0].image;
    EXPECT_EQ(m.size(), QSize(32, 32));
    EXPECT_EQ(m.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_EQ(m.pixel(30, 2), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(m.pixel(0, 5)), 0);
    EXPECT_EQ(c.frames[0].hotspot, QPoint(16, 15));
    // Frame 1 at x = 5 takes palette entry 5, grey 5 * 17 = 85, and its row 19 is masked.
    EXPECT_EQ(c.frames[1].image.pixel(5, 0), qRgb(85, 85, 85));
    EXPECT_EQ(qAlpha(c.frames[1].image.pixel(5, 19)), 0);
    // The hot spot (40, 40) of a 20 x 20 frame ends at the frame's last pixel, (19, 19).
    EXPECT_EQ(c.frames[1].hotspot, QPoint(19, 19));
    // The pixel value 3 * 16 + 7 = 55 picks grey 55 from the 256-entry palette.
    EXPECT_EQ(c.frames[2].image.pixel(3, 7), qRgb(55, 55, 55));
    // The 24-bit frame gives 2 * 30, 5 * 30 and 99.
    EXPECT_EQ(c.frames[3].image.pixel(2, 5), qRgb(60, 150, 99));
    EXPECT_EQ(qAlpha(c.frames[3].image.pixel(4, 4)), 0);
    EXPECT_EQ(c.frames[4].image, png.convertToFormat(QImage::Format_ARGB32));
    // An icon entry carries no hot spot, so the PNG frame gets (0, 0).
    EXPECT_EQ(c.frames[4].hotspot, QPoint(0, 0));

    // A plain cursor file is a still cursor.
    AnimatedCursor still;
    // A bare cursor file without a RIFF wrapper.
    ASSERT_TRUE(readCursor(iconFile(mono, 2, 32, 32, QPoint(3, 4)), still, error)) << error.toStdString();
    ASSERT_EQ(still.frames.size(), 1u);
    EXPECT_EQ(still.sequence, std::vector<int>{0});
    EXPECT_EQ(still.frames[0].hotspot, QPoint(3, 4));
}

// Steps named by "seq " and timed by "rate" take precedence over the header's.
TEST(AniCursor, SequenceAndRatesOfTheFile) {
    AnimatedCursor c;
    c.frames = {{frameImage(4, qRgb(9, 9, 9)), {}}, {frameImage(4, qRgb(8, 8, 8)), {}}};
    c.sequence = {1, 1, 0};
    // The 17 ms and 1 ms steps are near or below one sixtieth of a second, the file's time unit.
    c.stepsMs = {500, 17, 1};
    AnimatedCursor back;
    QString error;
    ASSERT_TRUE(readCursor(writeAni(c), back, error));
    EXPECT_EQ(back.sequence, (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(back.stepsMs, (std::vector<int>{500, 16, 16})); // at least one sixtieth of a second
}

TEST(AniCursor, DamagedFilesAreRefusedWithAReason) {
    AnimatedCursor good;
    good.frames = {{frameImage(16, qRgb(1, 1, 1)), {}}, {frameImage(16, qRgb(2, 2, 2)), {}}};
    good.sequence = {0, 1};
    good.stepsMs = {100, 100};
    const QByteArray file = writeAni(good);

    // Cut anywhere: refused or read, never beyond the bytes (the sanitizer build checks).
    for (qsizetype n = 0; n < file.size(); ++n) {
        AnimatedCursor c;
        QString error;
        // A prefix may also read successfully; only a refusal must carry a reason.
        if (!readCursor(file.left(n), c, error)) {
            EXPECT_FALSE(error.isEmpty()) << n;
        }
    }

    // indexOf finds the first occurrence of each id, and adding 8 skips the id and size to reach
    // the chunk's data.
    const qsizetype anihAt = file.indexOf("anih") + 8;
    const qsizetype seqAt = file.indexOf("seq ") + 8;
    const qsizetype iconAt = file.indexOf("icon") + 8;
    // Returns a copy of the file whose 4 bytes at offset at are replaced by value, little-endian.
    const auto patched = [&](qsizetype at, qint64 value) {
        QByteArray f = file;
        QByteArray v;
        put32(v, value);
        f.replace(at, 4, v);
        return f;
    };
    // Offsets used: anih data + 4 is the frame count, + 8 the step count and + 32 the flags; seq
    // data + 4 is the second step; LIST + 4 is the first list's size; icon data + 18 is the
    // entry's image offset, and + 22 starts the image header, whose width is at + 4 and
    // compression at + 16.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"frames beyond those held", patched(anihAt + 4, 3), "names 3 frames"},
        {"a huge frame count", patched(anihAt + 4, 0x7fffffff), "frames"},
        {"a huge step count", patched(anihAt + 8, 0x7fffffff), "steps"},
        {"a step showing no frame", patched(seqAt + 4, 7), "shows frame 7"},
        {"frames that are no cursors", patched(anihAt + 32, 2), "no cursor images"},
        {"a chunk past the end", patched(file.indexOf("LIST") + 4, 0x7ffffff0), "past its end"},
        {"an image lying outside its file", patched(iconAt + 18, 0x7ffffff0), "outside"},
        {"an image 0 pixels wide", patched(iconAt + 22 + 4, 0), "0 x 16"},
        {"an image of 4000 pixels", patched(iconAt + 22 + 4, 4000), "4000 x 16"},
        {"a compressed image", patched(iconAt + 22 + 16, 1), "compression 1"},
        {"no header", QByteArray("RIFF\4\0\0\0ACON", 12), "anih"},
        {"no cursor at all", QByteArray("GIF89a"), "no cursor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnimatedCursor out;
        QString error;
        EXPECT_FALSE(readCursor(c.bytes, out, error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        // A refused file leaves the output null.
        EXPECT_TRUE(out.isNull());
    }

    QTemporaryDir dir;
    AnimatedCursor none;
    QString error;
    // A missing file is refused with its name in the reason.
    EXPECT_FALSE(readCursorFile(dir.path() + "/missing.ani", none, error));
    EXPECT_TRUE(error.contains("missing.ani"));
}

} // namespace
