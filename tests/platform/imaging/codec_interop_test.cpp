// Files exchanged with independent readers and writers: Qt's own image plugins, libpng, libjpeg and
// giflib used directly, and bitmaps laid out by hand, so that a fault shared by our reader and writer
// cannot hide in a round trip.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <QBuffer>
#include <QImageWriter>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "codec_test_images.h"
#include "platform/imaging/imageio.h"

using namespace imaging;
using codectest::Kind;

namespace {

QImage decoded(const QByteArray& bytes, IOParams* params = nullptr) {
    QImage img;
    IOParams p;
    const IoResult r = decodeImage(bytes, img, p);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    if (params) *params = p;
    return img;
}

TEST(Interop, QtReadsWhatWeWrite) {
    const struct {
        FileType type;
        const char* qtFormat;
        Kind kind;
        int tolerance;
        bool dpi;
    } cases[] = {
        {FileType::Png, "png", Kind::BlackWhite, 0, true},
        {FileType::Png, "png", Kind::WhiteBlack, 0, true},
        {FileType::Png, "png", Kind::Palette4, 0, true},
        {FileType::Png, "png", Kind::Grey, 0, true},
        {FileType::Png, "png", Kind::Argb, 0, true},
        {FileType::Bmp, "bmp", Kind::BlackWhite, 0, true},
        {FileType::Bmp, "bmp", Kind::Palette16, 0, true},
        {FileType::Bmp, "bmp", Kind::Palette256, 0, true},
        {FileType::Bmp, "bmp", Kind::Rgb, 0, true},
        {FileType::Gif, "gif", Kind::WhiteBlack, 0, false},
        {FileType::Gif, "gif", Kind::Palette16, 0, false},
        {FileType::Gif, "gif", Kind::Grey, 0, false},
        {FileType::Tiff, "tiff", Kind::WhiteBlack, 0, true},
        {FileType::Tiff, "tiff", Kind::BlackWhite, 0, true},
        {FileType::Tiff, "tiff", Kind::Palette256, 0, true},
        {FileType::Tiff, "tiff", Kind::Grey, 0, true},
        {FileType::Tiff, "tiff", Kind::Rgb, 0, true},
        {FileType::Jpeg, "jpeg", Kind::Photo, 6, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.qtFormat) + " " + codectest::kindName(c.kind).toStdString());
        const QImage img = codectest::makeImage(c.kind, 37, 23);
        IOParams p;
        p.dpiX = p.dpiY = 254; // 10000 dots per metre
        QByteArray bytes;
        ASSERT_TRUE(encodeImage(img, c.type, p, bytes).ok);
        const QImage theirs = QImage::fromData(bytes, c.qtFormat);
        ASSERT_FALSE(theirs.isNull());
        EXPECT_LE(codectest::maxDifference(img, theirs), c.tolerance);
        if (c.dpi) {
            EXPECT_NEAR(theirs.dotsPerMeterX(), 10000, 1);
        }
    }
}

TEST(Interop, WeReadWhatQtWrites) {
    const struct {
        const char* qtFormat;
        Kind kind;
        QImage::Format qtLayout;
        int bits;
        int tolerance;
    } cases[] = {
        {"png", Kind::BlackWhite, QImage::Format_Mono, 1, 0},
        {"png", Kind::Palette16, QImage::Format_Indexed8, 8, 0},
        {"png", Kind::Grey, QImage::Format_Grayscale8, 8, 0},
        {"png", Kind::Rgb, QImage::Format_RGB32, 8, 0},
        {"png", Kind::Argb, QImage::Format_ARGB32, 8, 0},
        {"bmp", Kind::WhiteBlack, QImage::Format_Mono, 1, 0},
        {"bmp", Kind::Palette256, QImage::Format_Indexed8, 8, 0},
        {"bmp", Kind::Rgb, QImage::Format_RGB32, 8, 0},
        {"tiff", Kind::WhiteBlack, QImage::Format_Mono, 1, 0},
        {"tiff", Kind::Rgb, QImage::Format_RGB32, 8, 0},
        {"tiff", Kind::Grey, QImage::Format_Grayscale8, 8, 0},
        {"jpeg", Kind::Photo, QImage::Format_RGB32, 8, 6},
        {"jpeg", Kind::Grey, QImage::Format_Grayscale8, 8, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.qtFormat) + " " + codectest::kindName(c.kind).toStdString());
        QImage img = codectest::makeImage(c.kind, 37, 23).convertToFormat(c.qtLayout);
        img.setDotsPerMeterX(11811); // 300 dpi
        img.setDotsPerMeterY(23622);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        QImageWriter writer(&buffer, c.qtFormat);
        writer.setQuality(95);
        if (QByteArray(c.qtFormat) == "jpeg") writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(img)) << writer.errorString().toStdString();
        IOParams p;
        const QImage ours = decoded(bytes, &p);
        EXPECT_LE(codectest::maxDifference(img, ours), c.tolerance);
        EXPECT_EQ(p.bitsPerSample, c.bits);
        EXPECT_EQ(p.dpiX, 300);
        EXPECT_EQ(p.dpiY, 600);
    }
}

// libpng used directly for what neither we nor Qt write: an interlaced 16-bit grey file with a
// transparent grey value. Holds nothing with a destructor, so the error jump is safe.
struct PngOut {
    std::vector<unsigned char> bytes;
};
void pngAppend(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<PngOut*>(png_get_io_ptr(png));
    out->bytes.insert(out->bytes.end(), data, data + n);
}
bool writeInterlacedGrey16(PngOut* out, int w, int h) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, pngAppend, nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_16 transparent = {0, 0, 0, 0, 0x1200};
    png_set_tRNS(png, info, nullptr, 0, &transparent);
    png_write_info(png, info);
    png_set_swap(png);
    const int passes = png_set_interlace_handling(png);
    unsigned short row[64];
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                row[x] = (unsigned short)((x * 16 + y) << 8);
            png_write_row(png, reinterpret_cast<png_bytep>(row));
        }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

TEST(Interop, ReadsInterlacedSixteenBitPngWithTransparentGrey) {
    PngOut out;
    ASSERT_TRUE(writeInterlacedGrey16(&out, 13, 9));
    IOParams p;
    const QImage img =
        decoded(QByteArray(reinterpret_cast<const char*>(out.bytes.data()), qsizetype(out.bytes.size())), &p);
    ASSERT_EQ(img.size(), QSize(13, 9));
    EXPECT_EQ(p.bitsPerSample, 16);
    EXPECT_EQ(img.format(), QImage::Format_ARGB32);
    EXPECT_EQ(img.pixel(1, 2), qRgba(0x12, 0x12, 0x12, 0)); // the transparent value
    EXPECT_EQ(img.pixel(3, 4), qRgba(0x34, 0x34, 0x34, 255));
    EXPECT_NEAR(qGray(img.pixel(12, 8)), 0xc8, 1); // 16 bits scaled to 8
    EXPECT_EQ(qAlpha(img.pixel(12, 8)), 255);
}

// libjpeg used directly for a CMYK file (libjpeg's default error handler is fine for a writer that
// cannot fail here).
QByteArray cmykJpeg(int w, int h, bool adobe) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    c.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(w) * 4);
    while (c.next_scanline < c.image_height) {
        for (int x = 0; x < w; ++x) {
            // Cyan ink only, half strength: red drops to half, green and blue stay full.
            const unsigned char cyan = 128, none = 0;
            row[size_t(4 * x)] = adobe ? 255 - cyan : cyan;
            row[size_t(4 * x + 1)] = row[size_t(4 * x + 2)] = row[size_t(4 * x + 3)] =
                adobe ? 255 - none : none;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    QByteArray bytes(reinterpret_cast<const char*>(mem), qsizetype(size));
    jpeg_destroy_compress(&c);
    free(mem);
    return bytes;
}

TEST(Interop, ReadsCmykJpegAsRgb) {
    for (bool adobe : {true, false}) {
        IOParams p;
        const QImage img = decoded(cmykJpeg(16, 8, adobe), &p);
        ASSERT_EQ(img.format(), QImage::Format_RGB32);
        EXPECT_EQ(p.samplesPerPixel, 4);
        const QRgb px = img.pixel(5, 5);
        EXPECT_NEAR(qRed(px), 127, 3) << adobe;
        EXPECT_NEAR(qGreen(px), 255, 3) << adobe;
        EXPECT_NEAR(qBlue(px), 255, 3) << adobe;
    }
}

// giflib used directly for an interlaced file: rows are handed over in the four interlace passes.
int gifAppend(GifFileType* gif, const GifByteType* data, int n) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), n);
    return n;
}

TEST(Interop, ReadsInterlacedGif) {
    const int w = 10, h = 13;
    QByteArray bytes;
    int err = 0;
    GifFileType* gif = EGifOpen(&bytes, gifAppend, &err);
    ASSERT_NE(gif, nullptr);
    GifColorType colors[16];
    for (int i = 0; i < 16; ++i)
        colors[i] = GifColorType{GifByteType(i * 16), GifByteType(255 - i * 16), GifByteType(i * 7)};
    ColorMapObject* map = GifMakeMapObject(16, colors);
    ASSERT_EQ(EGifPutScreenDesc(gif, w, h, 4, 0, map), GIF_OK);
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, w, h, true, nullptr), GIF_OK);
    GifPixelType line[w];
    static constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < h; y += step[pass]) {
            for (int x = 0; x < w; ++x)
                line[x] = GifPixelType((x + y) % 16);
            ASSERT_EQ(EGifPutLine(gif, line, w), GIF_OK);
        }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);

    IOParams p;
    const QImage img = decoded(bytes, &p);
    ASSERT_EQ(img.size(), QSize(w, h));
    EXPECT_EQ(p.bitsPerSample, 4);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int i = (x + y) % 16;
            wrong += img.pixel(x, y) != qRgb(i * 16, 255 - i * 16, i * 7);
        }
    EXPECT_EQ(wrong, 0);
}

QByteArray le16Bytes(int v) {
    QByteArray b;
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
    return b;
}
QByteArray le32Bytes(quint32 v) {
    return le16Bytes(int(v & 0xffff)) + le16Bytes(int(v >> 16));
}
QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

// A Windows bitmap of the given header variant, laid out byte by byte.
QByteArray bitmap(int w, int h, int bits, quint32 compression, const QByteArray& extraHeader,
                  const QByteArray& palette, const QByteArray& pixels, int headerSize = 40) {
    QByteArray info = le32Bytes(quint32(headerSize)) + le32Bytes(quint32(w)) + le32Bytes(quint32(h)) +
                      le16Bytes(1) + le16Bytes(bits) + le32Bytes(compression) +
                      le32Bytes(quint32(pixels.size())) + le32Bytes(3937) + le32Bytes(3937) +
                      le32Bytes(quint32(palette.size() / 4)) + le32Bytes(0) + extraHeader;
    const quint32 off = quint32(14 + info.size() + palette.size());
    return "BM" + le32Bytes(off + quint32(pixels.size())) + le32Bytes(0) + le32Bytes(off) + info + palette +
           pixels;
}

TEST(Interop, ReadsHandMadeBitmapVariants) {
    const QByteArray pal4 = hex("0000ff00"
                                "00ff0000"
                                "ff000000"
                                "ffffff00"); // red, green, blue, white
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255),
               white = qRgb(255, 255, 255);
    // v4 header part: masks R, G, B, A, colour space and the rest zero (108 bytes in all).
    const QByteArray v4Masks = le32Bytes(0x00ff0000) + le32Bytes(0x0000ff00) + le32Bytes(0x000000ff) +
                               le32Bytes(0xff000000) + QByteArray(108 - 56, '\0');
    const struct {
        const char* name;
        QByteArray file;
        int w, h;
        std::vector<QRgb> expected; // row by row from the top
        int bits;
    } cases[] = {
        // RLE8: bottom row "0 0 1", top row "2 3 3" (runs and an absolute run are both used).
        {"rle8",
         bitmap(3, 2, 8, 1, {}, pal4,
                hex("02000101"
                    "0000"
                    "0003020303"
                    "00"
                    "0001")),
         3,
         2,
         {blue, white, white, red, red, green},
         8},
        // RLE4: bottom row pixels 1 2 1 2, top row 3 3 3 3 after an end of line.
        {"rle4",
         bitmap(4, 2, 4, 2, {}, pal4,
                hex("0412"
                    "0000"
                    "0433"
                    "0001")),
         4,
         2,
         {white, white, white, white, green, blue, green, blue},
         4},
        // 16 bits with 5-6-5 masks after the header: pure red and pure blue.
        {"565",
         bitmap(2, 1, 16, 3, le32Bytes(0xf800) + le32Bytes(0x07e0) + le32Bytes(0x001f), {}, hex("00f81f00")),
         2,
         1,
         {red, blue},
         5},
        // Version 4 header with an alpha mask: one half transparent green pixel.
        {"v4 alpha",
         bitmap(1, 1, 32, 3, v4Masks, {}, hex("00ff0080"), 108),
         1,
         1,
         {qRgba(0, 255, 0, 0x80)},
         8},
        // Negative height: rows stored from the top.
        {"top-down",
         bitmap(1, -2, 24, 0, {}, {},
                hex("0000ff00"
                    "ff000000")),
         1,
         2,
         {red, blue},
         8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IOParams p;
        const QImage img = decoded(c.file, &p);
        ASSERT_EQ(img.size(), QSize(c.w, c.h));
        EXPECT_EQ(p.bitsPerSample, c.bits);
        EXPECT_EQ(p.dpiX, 100); // 3937 per metre
        for (int i = 0; i < int(c.expected.size()); ++i)
            EXPECT_EQ(img.pixel(i % c.w, i / c.w), c.expected[size_t(i)]) << "pixel " << i;
    }
}

TEST(Interop, ReadsHandMadeOs2BitmapAndPlanarPcx) {
    // OS/2 1.x: 12-byte header, three-byte palette entries, 1 bit, rows bottom-up padded to 4 bytes.
    const QByteArray os2 = "BM" + le32Bytes(14 + 12 + 6 + 8) + le32Bytes(0) + le32Bytes(14 + 12 + 6) +
                           le32Bytes(12) + le16Bytes(3) + le16Bytes(2) + le16Bytes(1) + le16Bytes(1) +
                           hex("00ff00"
                               "000000") +
                           hex("a0000000"
                               "40000000");
    IOParams p;
    QImage img = decoded(os2, &p);
    ASSERT_EQ(img.size(), QSize(3, 2));
    EXPECT_TRUE(p.bmpOs2);
    const QRgb black = qRgb(0, 0, 0), green = qRgb(0, 255, 0);
    // Index 0 is green and 1 black; the top row (bits 010) is stored last.
    const QRgb expected[2][3] = {{green, black, green}, {black, green, black}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(img.pixel(x, y), expected[y][x]) << x << "," << y;

    // PCX with four bit planes: plane p holds bit p of each index. Pixels 0..7 get indices 0, 1, 2, 4, 8,
    // 15, 5, 10.
    QByteArray pcx(128, '\0');
    pcx[0] = 0x0a;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 1;
    pcx.replace(8, 4, le16Bytes(7) + le16Bytes(0));
    pcx.replace(12, 4, le16Bytes(200) + le16Bytes(100));
    for (int i = 0; i < 16; ++i) {
        pcx[16 + 3 * i] = char(i * 16);
        pcx[17 + 3 * i] = char(i);
        pcx[18 + 3 * i] = char(255 - i);
    }
    pcx[65] = 4;
    pcx.replace(66, 2, le16Bytes(2));
    // Plane bytes (bit 7 is pixel 0), each line two bytes, run-length coded where a byte has its top bits
    // set.
    const unsigned char plane0 = 0x46, plane1 = 0x25, plane2 = 0x16, plane3 = 0x0d; // bits of indices
    for (unsigned char b : {plane0, plane1, plane2, plane3}) {
        pcx.append(char(b));
        pcx.append(char(0));
    }
    img = decoded(pcx, &p);
    ASSERT_EQ(img.size(), QSize(8, 1));
    EXPECT_EQ(p.bitsPerSample, 4);
    EXPECT_EQ(p.dpiX, 200);
    EXPECT_EQ(p.dpiY, 100);
    const int indices[8] = {0, 1, 2, 4, 8, 15, 5, 10};
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(img.pixel(x, 0), qRgb(indices[x] * 16, indices[x], 255 - indices[x])) << x;
}

} // namespace
