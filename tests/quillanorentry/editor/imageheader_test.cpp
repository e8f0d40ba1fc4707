// Sizes and resolutions read from image headers alone: every format the scans come in, with the
// resolution units each format knows, and damaged headers that give nothing.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "editortestsupport.h"
#include "platform/imaging/imageio.h"
#include "quillanorentry/editor/imageheader.h"

using namespace editor;

namespace {

QImage grey(int w, int h) {
    QImage img(w, h, QImage::Format_Grayscale8);
    img.fill(200);
    return img;
}

} // namespace

TEST(ImageHeader, SizeAndResolutionOfEachFormat) {
    editortest::app();
    QTemporaryDir dir;
    QImage mono(2480, 3508, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    const struct {
        const char* name;
        QImage image;
        int dpi;
        imaging::TiffCompression compression;
    } cases[] = {
        {"scan.png", grey(123, 45), 300, imaging::TiffCompression::Default},
        {"scan.tif", mono, 600, imaging::TiffCompression::CcittG4},
        {"scan.TIFF", grey(77, 31), 150, imaging::TiffCompression::Lzw},
        {"scan.jpg", grey(640, 480), 200, imaging::TiffCompression::Default},
        {"scan.bmp", grey(33, 12), 96, imaging::TiffCompression::Default},
        {"scan.pcx", grey(50, 20), 300, imaging::TiffCompression::Default},
        {"scan.jp2", grey(64, 40), 400, imaging::TiffCompression::Default},
    };
    for (const auto& c : cases) {
        imaging::IOParams p;
        p.dpiX = p.dpiY = c.dpi;
        p.tiffCompression = c.compression;
        const QString file = dir.filePath(c.name);
        ASSERT_TRUE(imaging::writeImageFile(file, c.image, p)) << c.name;
        const ImageInfo info = probeImageFile(file);
        EXPECT_EQ(info.width, c.image.width()) << c.name;
        EXPECT_EQ(info.height, c.image.height()) << c.name;
        EXPECT_EQ(info.dpiX, c.dpi) << c.name;
        EXPECT_EQ(info.dpiY, c.dpi) << c.name;
    }
    // A format without resolution gives its size only.
    ASSERT_TRUE(imaging::writeImageFile(dir.filePath("fig.gif"), grey(20, 10), imaging::IOParams{}));
    const ImageInfo gif = probeImageFile(dir.filePath("fig.gif"));
    EXPECT_EQ(gif.width, 20);
    EXPECT_EQ(gif.dpiX, 0);
    ASSERT_TRUE(imaging::writeImageFile(dir.filePath("fig.j2k"), grey(21, 11), imaging::IOParams{}));
    const ImageInfo j2k = probeImageFile(dir.filePath("fig.j2k"));
    EXPECT_EQ(j2k.width, 21);
    EXPECT_EQ(j2k.height, 11);
    EXPECT_EQ(j2k.dpiX, 0);
}

TEST(ImageHeader, BigEndianTiffWithCentimetres) {
    // One directory of five entries: width 10, height 7, 118.11 pixels per centimetre (300 dpi).
    QByteArray t("MM");
    const auto u16 = [&t](quint32 v) { t.append(char(v >> 8 & 0xFF)).append(char(v & 0xFF)); };
    const auto u32 = [&u16](quint32 v) {
        u16(v >> 16);
        u16(v & 0xFFFF);
    };
    u16(42);
    u32(8);
    u16(5);
    const auto entry = [&](quint32 tag, quint32 type, quint32 value) {
        u16(tag);
        u16(type);
        u32(1);
        u32(value);
    };
    const quint32 rationals = 8 + 2 + 5 * 12 + 4;
    entry(256, 4, 10);
    entry(257, 4, 7);
    entry(282, 5, rationals);
    entry(283, 5, rationals + 8);
    entry(296, 3, 3u << 16); // a short sits in the first two bytes of the value
    u32(0);                  // no further directory
    for (int i = 0; i < 2; ++i) {
        u32(11811);
        u32(100);
    }
    const ImageInfo info = parseImageHeader(t);
    EXPECT_EQ(info.width, 10);
    EXPECT_EQ(info.height, 7);
    EXPECT_EQ(info.dpiX, 300);
    EXPECT_EQ(info.dpiY, 300);
}

TEST(ImageHeader, DamagedHeadersGiveNothing) {
    const QByteArray broken[] = {
        QByteArray(),
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16),   // cut in IHDR
        QByteArray("\xFF\xD8\xFF\xC0\0\x11", 6),             // cut in the frame header
        QByteArray("II*\0\xFF\xFF\xFF\x7F", 8),              // directory beyond the bytes
        QByteArray("MM\0*\0\0\0\x08\0\x01\0\x01\0\x04", 14), // an entry cut short
        QByteArray("BM\0\0", 4),
        QByteArray("not an image at all"),
    };
    for (const QByteArray& b : broken)
        EXPECT_FALSE(parseImageHeader(b).valid()) << b.toHex().toStdString();
    EXPECT_FALSE(probeImageFile("/no/such/file.png").valid());
}
