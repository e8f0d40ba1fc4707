// Every format written and read back: pixels, bit depth, samples per pixel, resolution and file type.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "codec_test_images.h"
#include "platform/imaging/colors.h"
#include "platform/imaging/imageio.h"

using namespace imaging;
using codectest::Kind;

namespace {

// Most fields describe what the read reports, not what was written. For example, Kind::Grey
// written as GIF, BMP or PCX comes back as Indexed8, while as TIFF, PNG or JP2 it comes back as
// Grayscale8.
struct Case {
    FileType type;
    // Sets IOParams::bmpOs2 for the write and is expected back from the read; only BMP rows set
    // it.
    bool os2;
    Kind kind;
    int width;
    int height;
    int bits;              // bits per sample read back
    int samples;           // samples per pixel read back
    QImage::Format format; // layout read back
    bool keepsDpi;         // the format stores a resolution
    int tolerance;         // 0 for lossless formats
};

// An entry of names is chosen by the numeric value of c.type, with "unknown" at 0. For example, an
// OS/2 BMP row of BlackWhite at 37 x 23 gives "bmp-os2-", then the kind name, then "-37x23".
std::string caseName(const Case& c) {
    static const char* names[] = {"unknown", "tiff", "jpeg", "png", "gif", "bmp", "pcx", "jp2", "j2k"};
    return std::string(names[int(c.type)]) + (c.os2 ? "-os2" : "") + "-" +
           codectest::kindName(c.kind).toStdString() + "-" + std::to_string(c.width) + "x" +
           std::to_string(c.height);
}

// Short aliases for the layout column of kCases.
constexpr auto Mono = QImage::Format_Mono;
constexpr auto Idx = QImage::Format_Indexed8;
constexpr auto Grey = QImage::Format_Grayscale8;
constexpr auto Rgb = QImage::Format_RGB32;
constexpr auto Argb = QImage::Format_ARGB32;

// Rows with keepsDpi false are GIF, OS/2 BMP and J2K; these read back kDefaultDpi. Only the two
// JPEG rows allow a difference: 8 for grey and 6 for the photo, both at quality 95. Palette4
// appears only for PNG, where it reads back as 2 bits.
const Case kCases[] = {
    {FileType::Tiff, false, Kind::BlackWhite, 37, 23, 1, 1, Mono, true, 0},
    {FileType::Tiff, false, Kind::WhiteBlack, 37, 23, 1, 1, Mono, true, 0},
    {FileType::Tiff, false, Kind::Palette16, 37, 23, 4, 1, Idx, true, 0},
    {FileType::Tiff, false, Kind::Palette256, 37, 23, 8, 1, Idx, true, 0},
    {FileType::Tiff, false, Kind::Grey, 37, 23, 8, 1, Grey, true, 0},
    {FileType::Tiff, false, Kind::Rgb, 37, 23, 8, 3, Rgb, true, 0},
    {FileType::Tiff, false, Kind::Argb, 37, 23, 8, 4, Argb, true, 0},
    {FileType::Png, false, Kind::BlackWhite, 37, 23, 1, 1, Mono, true, 0},
    {FileType::Png, false, Kind::WhiteBlack, 37, 23, 1, 1, Mono, true, 0},
    {FileType::Png, false, Kind::Palette4, 37, 23, 2, 1, Idx, true, 0},
    {FileType::Png, false, Kind::Palette16, 37, 23, 4, 1, Idx, true, 0},
    {FileType::Png, false, Kind::Palette256, 37, 23, 8, 1, Idx, true, 0},
    {FileType::Png, false, Kind::Grey, 37, 23, 8, 1, Grey, true, 0},
    {FileType::Png, false, Kind::Rgb, 37, 23, 8, 3, Rgb, true, 0},
    {FileType::Png, false, Kind::Argb, 37, 23, 8, 4, Argb, true, 0},
    {FileType::Gif, false, Kind::BlackWhite, 37, 23, 1, 1, Mono, false, 0},
    {FileType::Gif, false, Kind::WhiteBlack, 37, 23, 1, 1, Mono, false, 0},
    {FileType::Gif, false, Kind::Palette16, 37, 23, 4, 1, Idx, false, 0},
    {FileType::Gif, false, Kind::Palette256, 37, 23, 8, 1, Idx, false, 0},
    {FileType::Gif, false, Kind::Grey, 37, 23, 8, 1, Idx, false, 0},
    {FileType::Bmp, false, Kind::BlackWhite, 37, 23, 1, 1, Mono, true, 0},
    {FileType::Bmp, false, Kind::WhiteBlack, 37, 23, 1, 1, Mono, true, 0},
    {FileType::Bmp, false, Kind::Palette16, 37, 23, 4, 1, Idx, true, 0},
    {FileType::Bmp, false, Kind::Palette256, 37, 23, 8, 1, Idx, true, 0},
    {FileType::Bmp, false, Kind::Grey, 37, 23, 8, 1, Idx, true, 0},
    {FileType::Bmp, false, Kind::Rgb, 37, 23, 8, 3, Rgb, true, 0},
    {FileType::Bmp, true, Kind::BlackWhite, 37, 23, 1, 1, Mono, false, 0},
    {FileType::Bmp, true, Kind::Palette16, 37, 23, 4, 1, Idx, false, 0},
    {FileType::Bmp, true, Kind::Palette256, 37, 23, 8, 1, Idx, false, 0},
    {FileType::Bmp, true, Kind::Rgb, 37, 23, 8, 3, Rgb, false, 0},
    {FileType::Pcx, false, Kind::BlackWhite, 37, 23, 1, 1, Mono, true, 0},
    {FileType::Pcx, false, Kind::WhiteBlack, 37, 23, 1, 1, Mono, true, 0},
    {FileType::Pcx, false, Kind::Palette16, 37, 23, 4, 1, Idx, true, 0},
    {FileType::Pcx, false, Kind::Palette256, 37, 23, 8, 1, Idx, true, 0},
    {FileType::Pcx, false, Kind::Grey, 37, 23, 8, 1, Idx, true, 0},
    {FileType::Pcx, false, Kind::Rgb, 37, 23, 8, 3, Rgb, true, 0},
    {FileType::Jp2, false, Kind::BlackWhite, 37, 23, 1, 1, Mono, true, 0},
    {FileType::Jp2, false, Kind::WhiteBlack, 37, 23, 1, 1, Mono, true, 0},
    {FileType::Jp2, false, Kind::Grey, 37, 23, 8, 1, Grey, true, 0},
    {FileType::Jp2, false, Kind::Rgb, 37, 23, 8, 3, Rgb, true, 0},
    {FileType::Jp2, false, Kind::Argb, 37, 23, 8, 4, Argb, true, 0},
    {FileType::J2k, false, Kind::Rgb, 37, 23, 8, 3, Rgb, false, 0},
    // Images smaller than the default number of resolution levels allows.
    {FileType::Jp2, false, Kind::Rgb, 1, 1, 8, 3, Rgb, true, 0},
    {FileType::Jp2, false, Kind::Grey, 5, 3, 8, 1, Grey, true, 0},
    {FileType::Jp2, false, Kind::Rgb, 31, 31, 8, 3, Rgb, true, 0},
    {FileType::J2k, false, Kind::BlackWhite, 2, 17, 1, 1, Mono, false, 0},
    {FileType::Jpeg, false, Kind::Grey, 37, 23, 8, 1, Grey, true, 8},
    {FileType::Jpeg, false, Kind::Photo, 37, 23, 8, 3, Rgb, true, 6},
};

// The fixture adds nothing; each row of kCases becomes one run of the TEST_P below.
class RoundTrip : public ::testing::TestWithParam<Case> {};

// Encodes in memory, checks that the bytes alone identify the type, then decodes into a fresh
// IOParams. Every field compared is therefore taken from the file.
TEST_P(RoundTrip, KeepsPixelsDepthAndResolution) {
    const Case& c = GetParam();
    const QImage original = codectest::makeImage(c.kind, c.width, c.height);
    IOParams out;
    // Different values for x and y make a swapped pair of resolutions fail the check.
    out.dpiX = 300;
    out.dpiY = 600;
    out.bmpOs2 = c.os2;
    // The JPEG tolerances in kCases hold at this quality.
    out.jpegQuality = 95;
    QByteArray bytes;
    const IoResult w = encodeImage(original, c.type, out, bytes);
    ASSERT_TRUE(w.ok) << w.message.toStdString();
    EXPECT_EQ(detectFileType(bytes), c.type);

    QImage back;
    IOParams in;
    const IoResult r = decodeImage(bytes, back, in);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(back.format(), c.format);
    EXPECT_EQ(in.fileType, c.type);
    EXPECT_EQ(in.width, c.width);
    EXPECT_EQ(in.height, c.height);
    EXPECT_EQ(in.bitsPerSample, c.bits);
    EXPECT_EQ(in.samplesPerPixel, c.samples);
    EXPECT_EQ(in.bmpOs2, c.os2);
    if (c.keepsDpi) {
        EXPECT_EQ(in.dpiX, 300);
        EXPECT_EQ(in.dpiY, 600);
    } else {
        EXPECT_EQ(in.dpiX, kDefaultDpi);
        EXPECT_EQ(in.dpiY, kDefaultDpi);
    }
    // Both bounds are checked, so a negative result fails as well as one above the row's
    // tolerance.
    const int diff = codectest::maxDifference(original, back);
    EXPECT_GE(diff, 0);
    EXPECT_LE(diff, c.tolerance);
}

// Test names may hold only letters, digits and underscores, so each other character of caseName
// becomes '_'. For example, "bmp-os2-..." becomes "bmp_os2_...".
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n = caseName(info.param);
                             // The cast to uchar keeps a char with its high bit set from reaching
                             // isalnum as a negative value.
                             for (char& ch : n)
                                 if (!isalnum(uchar(ch))) ch = '_';
                             return n;
                         });

// A second round trip must not drift: what was read is written back the same way.
TEST(RoundTrip, ReadParamsWriteTheSameFileAgain) {
    // Only these five lossless formats are checked for drift. The params read from the first file
    // drive the second write: depth, samples per pixel and the 400 dpi.
    for (FileType type : {FileType::Tiff, FileType::Png, FileType::Bmp, FileType::Pcx, FileType::Gif}) {
        for (Kind kind : {Kind::WhiteBlack, Kind::Palette16}) {
            QByteArray first, second;
            IOParams p;
            p.dpiX = p.dpiY = 400;
            ASSERT_TRUE(encodeImage(codectest::makeImage(kind, 19, 11), type, p, first).ok);
            QImage img;
            IOParams readBack;
            ASSERT_TRUE(decodeImage(first, img, readBack).ok);
            ASSERT_TRUE(encodeImage(img, type, readBack, second).ok);
            // Byte equality means the read params reproduce every choice the writer made from p.
            EXPECT_EQ(first, second) << int(type) << " " << codectest::kindName(kind).toStdString();
        }
    }
}

// A 120 x 90 photo has more colours than a GIF palette holds. The read must give an indexed image
// of at most 256 colours at 8 bits, with each channel within 24 of the original.
TEST(RoundTrip, GifQuantisesManyColoursClosely) {
    const QImage photo = codectest::makePhoto(120, 90);
    QByteArray bytes;
    ASSERT_TRUE(encodeImage(photo, FileType::Gif, IOParams{}, bytes).ok);
    QImage back;
    IOParams p;
    ASSERT_TRUE(decodeImage(bytes, back, p).ok);
    EXPECT_EQ(back.format(), QImage::Format_Indexed8);
    EXPECT_LE(back.colorCount(), 256);
    EXPECT_EQ(p.bitsPerSample, 8);
    EXPECT_LE(codectest::maxDifference(photo, back), 24);
}

// Every pixel must equal the one from reduceColors(photo, 256). A change to the quantiser
// therefore shows up in both places.
TEST(RoundTrip, GifQuantisesAsReduceColors) {
    // One quantiser serves both: a GIF of many colours holds the pixels of "Reduce colors" with 256.
    const QImage photo = codectest::makePhoto(120, 90);
    QByteArray bytes;
    ASSERT_TRUE(encodeImage(photo, FileType::Gif, IOParams{}, bytes).ok);
    QImage back;
    IOParams p;
    ASSERT_TRUE(decodeImage(bytes, back, p).ok);
    const QImage reduced = imaging::reduceColors(photo, 256);
    ASSERT_EQ(back.size(), reduced.size());
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
            ASSERT_EQ(back.pixel(x, y), reduced.pixel(x, y)) << x << "," << y;
}

// Odd columns are opaque, with 20 values of x*6 times 5 values of 255-(y%5)*40, so at most 100
// colours, fewer than 256. They can be kept exactly only if the varied colours under the
// transparent even columns are kept out of the palette. The transparent pixels are checked for
// alpha alone.
TEST(RoundTrip, GifKeepsOpaqueColoursExactlyBesideTransparentOnes) {
    // The colours hidden under transparent pixels must not push the opaque ones into quantisation.
    QImage img(40, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            img.setPixel(x, y, x % 2 ? qRgb(x * 6, 255 - (y % 5) * 40, 77) : qRgba(x * 3, y * 12, x ^ y, 0));
    QByteArray bytes;
    ASSERT_TRUE(encodeImage(img, FileType::Gif, IOParams{}, bytes).ok);
    QImage back;
    IOParams p;
    ASSERT_TRUE(decodeImage(bytes, back, p).ok);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            if (x % 2)
                ASSERT_EQ(back.pixel(x, y), img.pixel(x, y)) << x << "," << y;
            else
                ASSERT_EQ(qAlpha(back.pixel(x, y)), 0) << x << "," << y;
        }
}

// A Palette16 image turned into RGB32 still has at most 16 colours. The GIF must keep them exactly
// and be read back at 4 bits, a depth that follows from the count of colours.
TEST(RoundTrip, GifKeepsAnRgbImageOfFewColoursExactly) {
    const QImage rgb = codectest::makeImage(Kind::Palette16, 30, 20).convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    ASSERT_TRUE(encodeImage(rgb, FileType::Gif, IOParams{}, bytes).ok);
    QImage back;
    IOParams p;
    ASSERT_TRUE(decodeImage(bytes, back, p).ok);
    EXPECT_EQ(p.bitsPerSample, 4);
    EXPECT_EQ(codectest::maxDifference(rgb, back), 0);
}

// Row 1 has transparent pixels at even x. Pixel (1,1) must stay opaque beside them, and (3,2)
// checks the full colour of a pixel not touched.
TEST(RoundTrip, GifAndPngKeepTransparency) {
    QImage img(8, 4, QImage::Format_ARGB32);
    img.fill(qRgba(10, 200, 30, 255));
    for (int x = 0; x < 8; x += 2)
        img.setPixel(x, 1, qRgba(0, 0, 0, 0));
    for (FileType type : {FileType::Gif, FileType::Png}) {
        QByteArray bytes;
        ASSERT_TRUE(encodeImage(img, type, IOParams{}, bytes).ok);
        QImage back;
        IOParams p;
        ASSERT_TRUE(decodeImage(bytes, back, p).ok);
        EXPECT_TRUE(back.hasAlphaChannel()) << int(type);
        EXPECT_EQ(qAlpha(back.pixel(0, 1)), 0) << int(type);
        EXPECT_EQ(qAlpha(back.pixel(1, 1)), 255) << int(type);
        EXPECT_EQ(back.pixel(3, 2), qRgba(10, 200, 30, 255)) << int(type);
    }
}

// Only the sizes of the two encodings are compared; their pixels are not read back.
TEST(RoundTrip, JpegQualityChangesTheSize) {
    const QImage photo = codectest::makePhoto(200, 150);
    IOParams low, high;
    low.jpegQuality = 20;
    high.jpegQuality = 98;
    QByteArray a, b;
    ASSERT_TRUE(encodeImage(photo, FileType::Jpeg, low, a).ok);
    ASSERT_TRUE(encodeImage(photo, FileType::Jpeg, high, b).ok);
    EXPECT_LT(a.size(), b.size());
}

// writeImageFile picks the type from the extension, which may be mixed case ("a.TIF", "d.Gif") or
// an alias ("tiff", "jpeg"). readImageFile then detects it again from the content.
TEST(RoundTrip, FilesAreWrittenByExtensionAndReadBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage img = codectest::makeImage(Kind::Palette16, 16, 9);
    IOParams p;
    p.dpiX = p.dpiY = 150;
    const struct {
        const char* name;
        FileType type;
    } files[] = {{"a.TIF", FileType::Tiff}, {"b.tiff", FileType::Tiff}, {"c.png", FileType::Png},
                 {"d.Gif", FileType::Gif},  {"e.bmp", FileType::Bmp},   {"f.pcx", FileType::Pcx},
                 {"g.jp2", FileType::Jp2},  {"h.j2k", FileType::J2k},   {"i.jpeg", FileType::Jpeg}};
    for (const auto& f : files) {
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        const IoResult w = writeImageFile(path, img, p);
        ASSERT_TRUE(w.ok) << w.message.toStdString();
        QImage back;
        IOParams in;
        const IoResult r = readImageFile(path, back, in);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(in.fileType, f.type) << f.name;
        EXPECT_EQ(back.size(), img.size()) << f.name;
    }
}

} // namespace

namespace {

// Callers hand over whatever layout their operations produced; the writers convert it, keeping colours.
TEST(RoundTrip, WritersAcceptOtherQImageLayouts) {
    // Each source is the test image turned into another Qt layout. readBack is the layout the
    // decoder gives for it; for example, RGB888 and BGR888 both come back as RGB32, and
    // Grayscale16 comes back as Grayscale8.
    const struct {
        Kind from;
        QImage::Format layout;
        QImage::Format readBack;
    } cases[] = {
        {Kind::BlackWhite, QImage::Format_MonoLSB, QImage::Format_Mono},
        {Kind::Rgb, QImage::Format_RGB888, QImage::Format_RGB32},
        {Kind::Rgb, QImage::Format_BGR888, QImage::Format_RGB32},
        {Kind::Argb, QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32},
        {Kind::Argb, QImage::Format_RGBA8888, QImage::Format_ARGB32},
        {Kind::Grey, QImage::Format_Grayscale16, QImage::Format_Grayscale8},
    };
    // Every layout is written as PNG, TIFF and JP2.
    for (FileType type : {FileType::Png, FileType::Tiff, FileType::Jp2})
        for (const auto& c : cases) {
            const QImage source = codectest::makeImage(c.from, 21, 13).convertToFormat(c.layout);
            QByteArray bytes;
            ASSERT_TRUE(encodeImage(source, type, IOParams{}, bytes).ok) << int(type) << " " << int(c.layout);
            QImage back;
            IOParams p;
            ASSERT_TRUE(decodeImage(bytes, back, p).ok);
            EXPECT_EQ(back.format(), c.readBack) << int(type) << " " << int(c.layout);
            // Premultiplied pixels unpremultiply with rounding, so they are compared after Qt's conversion.
            EXPECT_EQ(codectest::maxDifference(source.convertToFormat(c.readBack), back), 0)
                << int(type) << " " << int(c.layout);
        }
}

} // namespace
