// TIFF specifics checked against files made and inspected with libtiff directly: both bilevel
// photometrics, fax and other compressions, strips and tiles, grey orders and the layouts read through
// libtiff's RGBA interface.
#include <gtest/gtest.h>

#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include <tiffio.h>

#include "codec_test_images.h"
#include "platform/imaging/imageio.h"

using namespace imaging;

namespace {

// 45 is not a multiple of 8 or 16, so bilevel rows end in a partial byte and right-hand tiles are
// partial. 23 rows in 5-row strips leave a last strip of 3 rows.
constexpr int W = 45, H = 23;

// Where the bilevel test pattern has ink (a black pixel).
bool ink(int x, int y) {
    // For example, (0, 0) gives 0, which is ink; (1, 0) gives 1, ink; (2, 0) gives 4, paper.
    return (x * x + 3 * y + x * y) % 7 < 3;
}

class TiffTest : public ::testing::Test {
protected:
    // The fixture gets a fresh directory per test, and it is removed when the fixture ends. Tests
    // that loop reuse one file name, so each round overwrites the previous file.
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

struct Layout {
    // With no changes, the layout is 1-bit, one-sample, MinIsWhite, uncompressed strips of 5 rows.
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, compression = COMPRESSION_NONE;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint32_t rowsPerStrip = 5;
    // Any non-zero value switches the writer to square tiles, and rowsPerStrip is then not
    // written.
    uint32_t tile = 0; // tile side, 0 for strips
};

// Writes a file with libtiff whose sample bytes come from `sample(x, y, s)` (bits packed MSB first).
template <typename Fn> void writeWithLibtiff(const QString& file, const Layout& l, Fn sample) {
    TIFF* t = TIFFOpen(QFile::encodeName(file).constData(), "w");
    // In a void helper, a failed ASSERT returns from the helper only; the calling test records the
    // failure and carries on.
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(W));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(H));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, l.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.planar);
    // These per-centimetre values produce the per-inch figures the reader test expects: 118 × 2.54
    // = 299.72 and 236 × 2.54 = 599.44.
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 118.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 236.0f);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    // In a contiguous layout one row interleaves every sample of each pixel. In a separate layout
    // each plane is its own run of rows holding one sample.
    const int perPixel = l.planar == PLANARCONFIG_CONTIG ? l.samples : 1;
    const int planes = l.planar == PLANARCONFIG_CONTIG ? 1 : l.samples;
    // Bits are rounded up to whole bytes. For example, 1-bit gives (45 + 7) / 8 = 6, contiguous
    // 8-bit RGB gives 135, and 4-bit gives (180 + 7) / 8 = 23.
    const size_t rowBytes = (size_t(W) * l.bits * perPixel + 7) / 8;
    auto rowOf = [&](int y, int plane) {
        std::vector<uchar> row(rowBytes, 0);
        for (int x = 0; x < W; ++x)
            for (int s = 0; s < perPixel; ++s) {
                // In a contiguous layout plane is 0 and s walks the samples. In a separate layout
                // perPixel is 1, so s is 0 and plane picks the sample.
                const int v = sample(x, y, plane + s);
                const size_t bit = (size_t(x) * perPixel + size_t(s)) * l.bits;
                if (l.bits == 16) {
                    row[bit / 8] = uchar(v & 0xff); // native little-endian order
                    row[bit / 8 + 1] = uchar(v >> 8);
                } else if (l.bits == 8) {
                    row[bit / 8] = uchar(v);
                } else {
                    // Packing is MSB first, and v must fit in l.bits or it spills into the
                    // neighbouring sample. For example, 1-bit at x = 3 shifts by 8 - 1 - 3 = 4;
                    // 4-bit at bit offset 4 shifts by 0, into the low nibble.
                    row[bit / 8] |= uchar(v << (8 - l.bits - bit % 8));
                }
            }
        return row;
    };
    if (l.tile) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, l.tile);
        TIFFSetField(t, TIFFTAG_TILELENGTH, l.tile);
        // TIFFTileSize depends on the tile tags just set, so this buffer is sized after them. It
        // holds one full tile.
        std::vector<uchar> tile(size_t(TIFFTileSize(t)), 0);
        // For example, a 16-pixel tile row is 48 bytes for 8-bit RGB and 2 bytes for bilevel.
        const size_t tileRow = size_t(TIFFTileRowSize(t));
        for (uint32_t ty = 0; ty < uint32_t(H); ty += l.tile)
            for (uint32_t tx = 0; tx < uint32_t(W); tx += l.tile) {
                // Clearing before each tile means the area beyond the image in edge tiles is zeros
                // rather than the previous tile's data.
                std::fill(tile.begin(), tile.end(), uchar(0));
                for (uint32_t r = 0; r < l.tile && ty + r < uint32_t(H); ++r) {
                    const auto row = rowOf(int(ty + r), 0);
                    // tx is a multiple of 16, so even 1-bit columns start on a byte boundary. For
                    // example, tx = 32 starts at byte 4 in bilevel and byte 96 in RGB.
                    const size_t from = tx * l.bits * perPixel / 8;
                    std::copy(row.begin() + std::ptrdiff_t(from),
                              row.begin() + std::ptrdiff_t(std::min(rowBytes, from + tileRow)),
                              tile.begin() + std::ptrdiff_t(r * tileRow));
                }
                ASSERT_GE(TIFFWriteTile(t, tile.data(), tx, ty, 0, 0), 0);
            }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip);
        // Rows go in increasing order within a plane, and one whole plane is written before the
        // next. Compressed strips are written sequentially.
        for (int p = 0; p < planes; ++p)
            for (int y = 0; y < H; ++y) {
                auto row = rowOf(y, p);
                ASSERT_GE(TIFFWriteScanline(t, row.data(), uint32_t(y), uint16_t(p)), 0);
            }
    }
    // The directory and any buffered data reach the file only on close, so the file is complete
    // only after this call.
    TIFFClose(t);
}

// There are 2 photometrics × 6 compressions, giving 12 files written to the same name in turn.
TEST_F(TiffTest, ReadsBilevelFilesOfBothPhotometricsAndEveryCompression) {
    const struct {
        uint16_t compression;
        TiffCompression expected;
    } compressions[] = {{COMPRESSION_NONE, TiffCompression::None},
                        {COMPRESSION_CCITTFAX4, TiffCompression::CcittG4},
                        {COMPRESSION_CCITTFAX3, TiffCompression::CcittG3},
                        {COMPRESSION_LZW, TiffCompression::Lzw},
                        {COMPRESSION_PACKBITS, TiffCompression::PackBits},
                        {COMPRESSION_ADOBE_DEFLATE, TiffCompression::Deflate}};
    for (uint16_t photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK})
        for (const auto& c : compressions) {
            SCOPED_TRACE(testing::Message()
                         << "photometric " << photometric << " compression " << c.compression);
            Layout l;
            l.photometric = photometric;
            l.compression = c.compression;
            const QString file = path("bilevel.tif");
            // The stored bit is 1 for ink under MinIsWhite and for paper under MinIsBlack.
            writeWithLibtiff(file, l, [&](int x, int y, int) {
                return (photometric == PHOTOMETRIC_MINISWHITE) == ink(x, y) ? 1 : 0;
            });
            QImage img;
            IOParams p;
            const IoResult r = readImageFile(file, img, p);
            ASSERT_TRUE(r.ok) << r.message.toStdString();
            EXPECT_EQ(img.format(), QImage::Format_Mono);
            EXPECT_EQ(p.bitsPerSample, 1);
            EXPECT_EQ(p.samplesPerPixel, 1);
            EXPECT_EQ(p.tiffCompression, c.expected);
            EXPECT_EQ(p.tiffPhotometric, photometric == PHOTOMETRIC_MINISWHITE ? TiffPhotometric::MinIsWhite
                                                                               : TiffPhotometric::MinIsBlack);
            EXPECT_EQ(p.dpiX, 300); // 118 per centimetre
            // 236 per centimetre is 599.44 per inch.
            EXPECT_EQ(p.dpiY, 599);
            int wrong = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    wrong += (img.pixel(x, y) == qRgb(0, 0, 0)) != ink(x, y);
            EXPECT_EQ(wrong, 0);
        }
}

// Reads the written file back with libtiff and checks its tags and what each stored bit means.
TEST_F(TiffTest, WritesBilevelAsG4WithTheChosenPhotometric) {
    // Default keeps the image's table order: index 0 white gives MinIsWhite and index 0 black
    // gives MinIsBlack. An explicit choice forces the photometric, which inverts the stored bits
    // where needed.
    const struct {
        codectest::Kind kind;
        TiffPhotometric asked;
        uint16_t stored;
    } cases[] = {
        {codectest::Kind::WhiteBlack, TiffPhotometric::Default, PHOTOMETRIC_MINISWHITE},
        {codectest::Kind::BlackWhite, TiffPhotometric::Default, PHOTOMETRIC_MINISBLACK},
        {codectest::Kind::BlackWhite, TiffPhotometric::MinIsWhite, PHOTOMETRIC_MINISWHITE},
        {codectest::Kind::WhiteBlack, TiffPhotometric::MinIsBlack, PHOTOMETRIC_MINISBLACK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(codectest::kindName(c.kind).toStdString() + " asked " + std::to_string(int(c.asked)));
        const QImage img = codectest::makeImage(c.kind, W, H);
        IOParams p;
        p.tiffPhotometric = c.asked;
        // Unequal resolutions make a swapped X and Y show. They are expected back in inches.
        p.dpiX = 600;
        p.dpiY = 300;
        const QString file = path("out.tif");
        ASSERT_TRUE(writeImageFile(file, img, p).ok);

        TIFF* t = TIFFOpen(QFile::encodeName(file).constData(), "r");
        ASSERT_NE(t, nullptr);
        uint16_t photometric = 0, compression = 0, bits = 0, unit = 0;
        float xres = 0, yres = 0;
        TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
        TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
        TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &unit);
        EXPECT_EQ(photometric, c.stored);
        EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
        EXPECT_EQ(bits, 1);
        EXPECT_EQ(unit, RESUNIT_INCH);
        EXPECT_FLOAT_EQ(xres, 600.0f);
        EXPECT_FLOAT_EQ(yres, 300.0f);
        std::vector<uchar> row(size_t(TIFFScanlineSize(t)));
        int wrong = 0;
        for (int y = 0; y < H; ++y) {
            ASSERT_GE(TIFFReadScanline(t, row.data(), uint32_t(y), 0), 0);
            for (int x = 0; x < W; ++x) {
                // Bits are read MSB first. For example, x = 9 reads byte 1 and shifts by 6.
                const bool bit = (row[size_t(x / 8)] >> (7 - x % 8)) & 1;
                // The stored bit is interpreted by the photometric actually written, so each case
                // is judged against the image's own black pixels.
                const bool black = photometric == PHOTOMETRIC_MINISWHITE ? bit : !bit;
                wrong += black != (img.pixel(x, y) == qRgb(0, 0, 0));
            }
        }
        TIFFClose(t);
        EXPECT_EQ(wrong, 0);
    }
}

// Fax compressions apply only to one-bit images, so RGB asking for G4 falls back to LZW, as does
// RGB asking for Default. Every stored compression here is lossless, so the read-back must match
// exactly.
TEST_F(TiffTest, WriterHonoursTheCompressionItCanUse) {
    const struct {
        codectest::Kind kind;
        TiffCompression asked;
        uint16_t stored;
    } cases[] = {
        {codectest::Kind::BlackWhite, TiffCompression::None, COMPRESSION_NONE},
        {codectest::Kind::BlackWhite, TiffCompression::CcittG3, COMPRESSION_CCITTFAX3},
        {codectest::Kind::BlackWhite, TiffCompression::PackBits, COMPRESSION_PACKBITS},
        {codectest::Kind::Rgb, TiffCompression::Default, COMPRESSION_LZW},
        {codectest::Kind::Rgb, TiffCompression::Deflate, COMPRESSION_ADOBE_DEFLATE},
        {codectest::Kind::Rgb, TiffCompression::CcittG4, COMPRESSION_LZW}, // fax codes hold one bit only
        {codectest::Kind::Grey, TiffCompression::None, COMPRESSION_NONE},
    };
    for (const auto& c : cases) {
        const QImage img = codectest::makeImage(c.kind, W, H);
        IOParams p;
        p.tiffCompression = c.asked;
        const QString file = path("c.tif");
        ASSERT_TRUE(writeImageFile(file, img, p).ok);
        TIFF* t = TIFFOpen(QFile::encodeName(file).constData(), "r");
        ASSERT_NE(t, nullptr);
        uint16_t compression = 0;
        TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
        TIFFClose(t);
        EXPECT_EQ(compression, c.stored) << int(c.asked);
        QImage back;
        IOParams in;
        ASSERT_TRUE(readImageFile(file, back, in).ok);
        EXPECT_EQ(codectest::maxDifference(img, back), 0);
    }
}

TEST_F(TiffTest, GreyMinIsWhiteIsReadAsGreyAndWrittenBackInverted) {
    Layout l;
    l.bits = 8;
    l.photometric = PHOTOMETRIC_MINISWHITE;
    l.compression = COMPRESSION_LZW;
    const QString file = path("grey.tif");
    // At (3, 2) the stored sample is 3 * 5 + 2 = 17. Under MinIsWhite that is 17 steps down from
    // white, so the grey read back is 238.
    writeWithLibtiff(file, l, [](int x, int y, int) { return (x * 5 + y) % 256; });
    QImage img;
    IOParams p;
    ASSERT_TRUE(readImageFile(file, img, p).ok);
    ASSERT_EQ(img.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(p.tiffPhotometric, TiffPhotometric::MinIsWhite);
    EXPECT_EQ(img.pixel(3, 2), qRgb(255 - 17, 255 - 17, 255 - 17));

    const QString again = path("again.tif");
    // p still says MinIsWhite after the read, so the writer inverts 238 back to the stored value
    // 17.
    ASSERT_TRUE(writeImageFile(again, img, p).ok);
    TIFF* t = TIFFOpen(QFile::encodeName(again).constData(), "r");
    ASSERT_NE(t, nullptr);
    uint16_t photometric = 0;
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    std::vector<uchar> row(size_t(TIFFScanlineSize(t)));
    bool read = true;
    for (uint32_t y = 0; y <= 2; ++y) // compressed strips are read in order
        read = read && TIFFReadScanline(t, row.data(), y, 0) >= 0;
    TIFFClose(t);
    ASSERT_TRUE(read);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISWHITE);
    // row[3] is pixel (3, 2), which is back at its original stored value.
    EXPECT_EQ(row[3], 17);
}

TEST_F(TiffTest, ReadsTiledAndUnusualLayouts) {
    // The samples stay within 8 bits: red reaches 220, green 242 and blue 198.
    const auto rgb = [](int x, int y, int s) { return s == 0 ? x * 5 : s == 1 ? y * 11 : (x + y) * 3; };
    const struct {
        const char* name;
        Layout layout;
        int bits, samples;
        QImage::Format format;
    } cases[] = {
        {"tiled rgb",
         {8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, PLANARCONFIG_CONTIG, 0, 16},
         8,
         3,
         QImage::Format_RGB32},
        {"tiled bilevel",
         {1, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 0, 16},
         1,
         1,
         QImage::Format_Mono},
        {"planar rgb",
         {8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, PLANARCONFIG_SEPARATE, 4, 0},
         8,
         3,
         QImage::Format_RGB32},
        {"16-bit grey",
         {16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, PLANARCONFIG_CONTIG, 4, 0},
         16,
         1,
         QImage::Format_Grayscale8},
        {"4-bit grey",
         {4, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_PACKBITS, PLANARCONFIG_CONTIG, 7, 0},
         4,
         1,
         QImage::Format_Indexed8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("layout.tif");
        const bool bilevel = c.bits == 1, grey16 = c.bits == 16, grey4 = c.bits == 4;
        writeWithLibtiff(file, c.layout, [&](int x, int y, int s) {
            // MinIsBlack bilevel stores 0 for ink.
            if (bilevel) return ink(x, y) ? 0 : 1;
            // The largest sample is 44000 + 6600 = 50600, below 65536, so no value wraps.
            if (grey16) return (x * 1000 + y * 300) % 65536;
            if (grey4) return (x + y) % 16;
            return rgb(x, y, s);
        });
        QImage img;
        IOParams p;
        const IoResult r = readImageFile(file, img, p);
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(img.format(), c.format);
        EXPECT_EQ(p.bitsPerSample, c.bits);
        EXPECT_EQ(p.samplesPerPixel, c.samples);
        ASSERT_EQ(img.size(), QSize(W, H));
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const QRgb px = img.pixel(x, y);
                if (bilevel)
                    wrong += (px == qRgb(0, 0, 0)) != ink(x, y);
                else if (grey16)
                    wrong += qGray(px) != ((x * 1000 + y * 300) % 65536) >> 8;
                else if (grey4)
                    wrong += qGray(px) != (x + y) % 16 * 17;
                else
                    wrong += px != qRgb(rgb(x, y, 0), rgb(x, y, 1), rgb(x, y, 2));
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
