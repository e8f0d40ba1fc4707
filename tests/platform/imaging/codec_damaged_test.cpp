// Truncated, damaged and hostile files of every format end in a clear error, never a crash (these tests
// run under AddressSanitizer and UndefinedBehaviorSanitizer).
#include <gtest/gtest.h>

#include <random>

#include <QTemporaryDir>

#include "codec_test_images.h"
#include "platform/imaging/imageio.h"

using namespace imaging;
using codectest::Kind;

namespace {

// One encoded sample: a name for failure messages, the file type, the kind of test picture and
// os2, which is passed to the encoder as bmpOs2.
struct Sample {
    const char* name;
    FileType type;
    Kind kind;
    bool os2 = false;
};

// Several formats appear with more than one pixel layout, so the damaged-file tests reach
// different decoder paths.
const Sample kSamples[] = {
    {"tiff-g4", FileType::Tiff, Kind::WhiteBlack},
    {"tiff-rgb", FileType::Tiff, Kind::Rgb},
    {"tiff-palette", FileType::Tiff, Kind::Palette16},
    {"jpeg", FileType::Jpeg, Kind::Photo},
    {"jpeg-grey", FileType::Jpeg, Kind::Grey},
    {"png-rgb", FileType::Png, Kind::Rgb},
    {"png-palette", FileType::Png, Kind::Palette16},
    {"png-bilevel", FileType::Png, Kind::BlackWhite},
    {"gif", FileType::Gif, Kind::Palette256},
    {"gif-bilevel", FileType::Gif, Kind::BlackWhite},
    {"bmp", FileType::Bmp, Kind::Rgb},
    {"bmp-palette", FileType::Bmp, Kind::Palette16},
    {"bmp-os2", FileType::Bmp, Kind::Palette256, true},
    {"pcx", FileType::Pcx, Kind::Palette256},
    {"pcx-rgb", FileType::Pcx, Kind::Rgb},
    {"pcx-bilevel", FileType::Pcx, Kind::BlackWhite},
    {"jp2", FileType::Jp2, Kind::Rgb},
    {"j2k", FileType::J2k, Kind::Grey},
};

// Encodes a 64×48 picture of the sample's kind in memory; a failed encode is reported but still
// returns its bytes, so callers check for empty.
QByteArray encoded(const Sample& s) {
    IOParams p;
    p.bmpOs2 = s.os2;
    QByteArray bytes;
    const IoResult r = encodeImage(codectest::makeImage(s.kind, 64, 48), s.type, p, bytes);
    EXPECT_TRUE(r.ok) << s.name << ": " << r.message.toStdString();
    return bytes;
}

TEST(Damaged, TruncatedFilesOfEveryFormatGiveAnError) {
    for (const Sample& s : kSamples) {
        const QByteArray whole = encoded(s);
        ASSERT_FALSE(whole.isEmpty()) << s.name;
        // Cuts at 1/8 to 7/8 of the file: a 2000-byte file is tried at 250, 500, 1000, 1500 and
        // 1750 bytes.
        for (int eighths : {1, 2, 4, 6, 7}) {
            const QByteArray cut = whole.left(whole.size() * eighths / 8);
            QImage img;
            IOParams p;
            // An odd preset value, so that any write by a failed read shows up.
            p.dpiX = 1234;
            const IoResult r = decodeImage(cut, img, p);
            EXPECT_FALSE(r.ok) << s.name << " cut to " << eighths << "/8";
            EXPECT_FALSE(r.message.isEmpty()) << s.name;
            // A failed read must leave the image null, not half filled.
            EXPECT_TRUE(img.isNull()) << s.name;
            EXPECT_EQ(p.dpiX, 1234) << s.name << ": params change only on success";
        }
    }
}

// Random byte changes anywhere: the decoder may succeed or fail, but must stay within its buffers and
// report a consistent result.
TEST(Damaged, CorruptedBytesNeverCrash) {
    // A fixed seed makes each run change the same bytes, so a failure can be repeated.
    std::mt19937 random(20240611);
    for (const Sample& s : kSamples) {
        const QByteArray whole = encoded(s);
        for (int round = 0; round < 60; ++round) {
            QByteArray bad = whole;
            // One to eight bytes change per round, in 60 rounds per sample.
            const int changes = 1 + int(random() % 8);
            for (int i = 0; i < changes; ++i) {
                // Headers hold the fields that steer allocation and indexing: hit them more often.
                const qsizetype at = (random() % 2)
                                         ? qsizetype(random() % std::min<qsizetype>(bad.size(), 160))
                                         : qsizetype(random() % bad.size());
                // Half the changes fall in the first 160 bytes, or anywhere in a shorter file; the
                // new byte value is random.
                bad[at] = char(random());
            }
            QImage img;
            IOParams p;
            const IoResult r = decodeImage(bad, img, p);
            // On success the reported width must agree with the image, so a decode cannot succeed
            // with stale parameters.
            if (r.ok) {
                EXPECT_FALSE(img.isNull()) << s.name;
                EXPECT_EQ(p.width, img.width()) << s.name;
            } else {
                EXPECT_FALSE(r.message.isEmpty()) << s.name;
            }
        }
    }
}

// A 16-bit field with its low byte first, the order these BMP, PCX and GIF headers use; le32Field
// joins two of them, low half first.
QByteArray le16Field(int v) {
    QByteArray b;
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
    return b;
}
QByteArray le32Field(quint32 v) {
    return le16Field(int(v & 0xffff)) + le16Field(int(v >> 16));
}

// Headers whose sizes would need gigabytes or make no sense are refused before any allocation.
TEST(Damaged, HostileHeadersAreRefused) {
    // A BMP info header claiming 200000×200000 pixels at 24 bits, about 120 GB, with no pixel data
    // after it.
    QByteArray hugeBmp = "BM" + le32Field(0) + le32Field(0) + le32Field(54) + le32Field(40) +
                         le32Field(200000) + le32Field(200000) + le16Field(1) + le16Field(24) + le32Field(0) +
                         le32Field(0) + le32Field(0) + le32Field(0) + le32Field(0) + le32Field(0);
    QByteArray hugePcx(128, '\0');
    hugePcx[0] = 0x0a;
    hugePcx[1] = 5;
    hugePcx[2] = 1;
    hugePcx[3] = 8;
    hugePcx.replace(8, 4, le16Field(65535) + le16Field(65535));
    // The PCX window runs from 0 to 65535 both ways, with 3 planes of 65535 bytes per line.
    hugePcx[65] = 3;
    hugePcx.replace(66, 2, le16Field(65535));
    QByteArray backwardsPcx = hugePcx;
    backwardsPcx.replace(4, 8, le16Field(10) + le16Field(10) + le16Field(5) + le16Field(5)); // xmax < xmin
    QByteArray badBits = hugeBmp;
    // A 4×4 BMP whose bit count, at offset 28, is 7, a depth the format does not define.
    badBits.replace(18, 8, le32Field(4) + le32Field(4));
    badBits.replace(28, 2, le16Field(7));
    // A 65535×65535 screen and an image of the same size, with nothing after the descriptor.
    QByteArray hugeGif =
        QByteArray("GIF89a") + le16Field(65535) + le16Field(65535) + QByteArray(3, '\0') + ",";
    hugeGif += le16Field(0) + le16Field(0) + le16Field(65535) + le16Field(65535) + QByteArray(1, '\0');

    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"one byte", QByteArray(1, 'B')},
        {"png signature only", QByteArray("\x89PNG\r\n\x1a\n", 8)},
        {"jpeg start only", QByteArray("\xff\xd8\xff", 3)},
        {"tiff header only", QByteArray("II*\0\x08\0\0\0", 8)},
        {"gif header only", QByteArray("GIF89a")},
        {"huge bmp", hugeBmp},
        {"bmp with 7 bits", badBits},
        {"huge pcx", hugePcx},
        {"backwards pcx", backwardsPcx},
        {"huge gif", hugeGif},
        {"not an image", QByteArray("hello, this is text and no picture at all")},
    };
    // Each case must fail with a message and leave no image.
    for (const auto& c : cases) {
        QImage img;
        IOParams p;
        const IoResult r = decodeImage(c.data, img, p);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_FALSE(r.message.isEmpty()) << c.name;
        EXPECT_TRUE(img.isNull()) << c.name;
    }
}

// A few bytes that declare a logical screen of 9235 x 22015 around one pixel: the image is what the
// file draws, not the screen, so the read takes neither seconds nor hundreds of megabytes.
TEST(Damaged, ATinyGifInAHugeLogicalScreenIsReadAsWhatItDraws) {
    // The pixel is placed at the screen's corner and at 9000,18000 far inside it, and both must
    // give a 1×1 red image.
    for (const int left : {0, 9000}) {
        QByteArray gif =
            QByteArray("GIF89a") + le16Field(9235) + le16Field(22015) + QByteArray("\x80\x00\x00", 3);
        gif += QByteArray("\x00\x00\x00\xff\x00\x00", 6); // black, red
        gif += QByteArray(",") + le16Field(quint16(left)) + le16Field(quint16(left * 2)) + le16Field(1) +
               le16Field(1) + QByteArray(1, '\0');
        gif += QByteArray("\x02\x02\x4c\x01\x00;", 6); // one pixel of colour 1
        // The file stays under 50 bytes, so it is a small input that declares a huge screen.
        ASSERT_LT(gif.size(), 50);
        QImage img;
        IOParams p;
        const IoResult r = decodeImage(gif, img, p);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(img.size(), QSize(1, 1)) << left;
        EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0)) << left;
    }
}

TEST(Damaged, ErrorsNameTheFile) {
    // The temporary directory is removed with its files; the file holds the first 100 bytes of the
    // png-rgb sample.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.png"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(encoded(kSamples[5]).left(100));
    f.close();
    QImage img;
    IOParams p;
    const IoResult r = readImageFile(path, img, p);
    EXPECT_FALSE(r.ok);
    // The message must name both the path and the format PNG.
    EXPECT_TRUE(r.message.contains(path)) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(QStringLiteral("PNG"))) << r.message.toStdString();

    // A missing file must fail too, with its name in the message.
    const IoResult missing = readImageFile(dir.filePath(QStringLiteral("none.png")), img, p);
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.contains(QStringLiteral("none.png")));
}

} // namespace
