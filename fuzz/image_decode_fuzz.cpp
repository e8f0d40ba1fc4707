// libFuzzer target of the image readers: any bytes through decodeImage (the format comes from the content);
// what was read must be a well-formed image, and small ones are written again in their own format and
// must read back at the same size.
//
// With QE_IMAGE_SEEDS=<folder> in the environment the target writes its seed files there and ends: tiny
// images of every format from our own writers, and a few layouts our writers never produce (tiled,
// 16-bit and planar TIFF, progressive and CMYK JPEG, interlaced and 16-bit PNG, interlaced GIF, RLE and
// bit-field BMP, 2-bit PCX).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include "platform/imaging/imageio.h"

using namespace imaging;

namespace {

// Small enough that writing every decoded image again keeps the runs fast.
constexpr qint64 kRewritePixels = qint64(1) << 15;

// Aborting makes libFuzzer keep the input as a crash, with the reason on standard error.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "image_decode_fuzz: %s\n", what);
    std::abort();
}

// Every pixel of the decoded image is reachable in its format, and every index has a colour.
void checkImage(const QImage& img) {
    // Only these five formats are accepted from decodeImage; any other format counts as a failure.
    const QImage::Format f = img.format();
    if (f != QImage::Format_Mono && f != QImage::Format_Indexed8 && f != QImage::Format_Grayscale8 &&
        f != QImage::Format_RGB32 && f != QImage::Format_ARGB32)
        fail("unexpected pixel format");
    if (f == QImage::Format_Mono && img.colorCount() != 2) fail("bilevel image without two colours");
    if (f == QImage::Format_Indexed8) {
        const int colours = img.colorCount();
        // An indexed image must have between 1 and 256 colours, and every pixel is scanned: with 4
        // colours a pixel value of 4 fails.
        if (colours < 1 || colours > 256) fail("palette size out of range");
        for (int y = 0; y < img.height(); ++y) {
            const uchar* row = img.constScanLine(y);
            for (int x = 0; x < img.width(); ++x)
                if (row[x] >= colours) fail("pixel index beyond the colour table");
        }
    }
}

void rewrite(const QImage& img, const IOParams& params) {
    QByteArray again;
    // The image is written in the file type and with the parameters its own read recorded, and
    // then read into a fresh record.
    const IoResult w = encodeImage(img, params.fileType, params, again);
    if (!w) fail(qPrintable(QStringLiteral("a read image cannot be written again: ") + w.message));
    QImage back;
    IOParams bp;
    const IoResult r = decodeImage(again, back, bp);
    if (!r) fail(qPrintable(QStringLiteral("a written image does not read back: ") + r.message));
    // Only the size is compared, not the pixels.
    if (back.size() != img.size()) fail("a written image reads back at another size");
}

// ---- seed files ----

QImage pattern(QImage::Format format, int w, int h, int colours) {
    // The colour table is set before the pixels, so setPixel on the Mono and Indexed8 images takes
    // indices into it.
    QImage img(w, h, format);
    if (format == QImage::Format_Mono) {
        img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    } else if (format == QImage::Format_Indexed8) {
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i)
            table.append(qRgb((i * 67) % 256, (i * 131 + 17) % 256, (i * 29 + 200) % 256));
        img.setColorTable(table);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For x = 1, y = 2 the value is (3 + 10 + 3) % 256 = 16; Mono keeps its low bit,
            // Indexed8 takes it modulo the colour count so every index lies in the table, and only
            // ARGB uses it as alpha.
            const int v = (x * 3 + y * 5 + (x ^ y)) % 256;
            if (format == QImage::Format_Mono)
                img.setPixel(x, y, uint(v & 1));
            else if (format == QImage::Format_Indexed8)
                img.setPixel(x, y, uint(v % colours));
            else if (format == QImage::Format_Grayscale8)
                img.scanLine(y)[x] = uchar(v);
            else
                img.setPixel(x, y,
                             qRgba(v, 255 - v, (x * 16) % 256, format == QImage::Format_ARGB32 ? v : 255));
        }
    return img;
}

void save(const QString& dir, const QString& name, const QByteArray& bytes) {
    QFile f(dir + QLatin1Char('/') + name);
    // A file that cannot be opened or is written short stops the run.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) fail("cannot write a seed file");
}

void saveEncoded(const QString& dir, const QString& name, const QImage& img, FileType type, IOParams p = {}) {
    QByteArray bytes;
    // Any writer failure stops the seed run, so every listed format must be writable from these
    // images.
    if (!encodeImage(img, type, p, bytes)) fail("our writer failed on a seed image");
    save(dir, name, bytes);
}

void ourWriters(const QString& dir) {
    const QImage mono = pattern(QImage::Format_Mono, 19, 11, 2);
    // Same bits with the table reversed, so index 0 is white, which is what the MinIsWhite seeds
    // pair it with.
    QImage whiteFirst = mono.copy();
    whiteFirst.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const QImage pal4 = pattern(QImage::Format_Indexed8, 13, 9, 4);
    const QImage pal16 = pattern(QImage::Format_Indexed8, 13, 9, 16);
    const QImage pal256 = pattern(QImage::Format_Indexed8, 17, 10, 256);
    const QImage grey = pattern(QImage::Format_Grayscale8, 15, 9, 0);
    const QImage rgb = pattern(QImage::Format_RGB32, 16, 12, 0);
    const QImage argb = pattern(QImage::Format_ARGB32, 14, 10, 0);

    // One bilevel TIFF seed for each compression in this table.
    const struct {
        const char* name;
        TiffCompression compression;
    } tiffBilevel[] = {{"g4", TiffCompression::CcittG4},        {"g3", TiffCompression::CcittG3},
                       {"none", TiffCompression::None},         {"lzw", TiffCompression::Lzw},
                       {"packbits", TiffCompression::PackBits}, {"deflate", TiffCompression::Deflate}};
    for (const auto& t : tiffBilevel) {
        IOParams p;
        p.tiffCompression = t.compression;
        saveEncoded(dir, QStringLiteral("tiff-bilevel-%1.tif").arg(QLatin1String(t.name)), mono,
                    FileType::Tiff, p);
    }
    IOParams minIsWhite;
    minIsWhite.tiffPhotometric = TiffPhotometric::MinIsWhite;
    saveEncoded(dir, QStringLiteral("tiff-bilevel-miniswhite.tif"), whiteFirst, FileType::Tiff, minIsWhite);
    saveEncoded(dir, QStringLiteral("tiff-grey-miniswhite.tif"), grey, FileType::Tiff, minIsWhite);
    saveEncoded(dir, QStringLiteral("tiff-grey.tif"), grey, FileType::Tiff);
    saveEncoded(dir, QStringLiteral("tiff-palette4.tif"), pal4, FileType::Tiff);
    saveEncoded(dir, QStringLiteral("tiff-palette16.tif"), pal16, FileType::Tiff);
    saveEncoded(dir, QStringLiteral("tiff-palette256.tif"), pal256, FileType::Tiff);
    saveEncoded(dir, QStringLiteral("tiff-rgb.tif"), rgb, FileType::Tiff);
    saveEncoded(dir, QStringLiteral("tiff-argb.tif"), argb, FileType::Tiff);

    saveEncoded(dir, QStringLiteral("jpeg-rgb.jpg"), rgb, FileType::Jpeg);
    saveEncoded(dir, QStringLiteral("jpeg-grey.jpg"), grey, FileType::Jpeg);

    saveEncoded(dir, QStringLiteral("png-bilevel.png"), mono, FileType::Png);
    saveEncoded(dir, QStringLiteral("png-palette4.png"), pal4, FileType::Png);
    saveEncoded(dir, QStringLiteral("png-palette16.png"), pal16, FileType::Png);
    saveEncoded(dir, QStringLiteral("png-palette256.png"), pal256, FileType::Png);
    QImage transparentPal = pal16.copy();
    // Making colour 3 fully transparent gives the PNG palette a transparent entry.
    transparentPal.setColor(3, qRgba(10, 20, 30, 0));
    saveEncoded(dir, QStringLiteral("png-palette-trns.png"), transparentPal, FileType::Png);
    saveEncoded(dir, QStringLiteral("png-grey.png"), grey, FileType::Png);
    saveEncoded(dir, QStringLiteral("png-rgb.png"), rgb, FileType::Png);
    saveEncoded(dir, QStringLiteral("png-argb.png"), argb, FileType::Png);

    saveEncoded(dir, QStringLiteral("gif-bilevel.gif"), mono, FileType::Gif);
    saveEncoded(dir, QStringLiteral("gif-palette16.gif"), pal16, FileType::Gif);
    saveEncoded(dir, QStringLiteral("gif-palette256.gif"), pal256, FileType::Gif);
    saveEncoded(dir, QStringLiteral("gif-argb.gif"), argb, FileType::Gif);

    IOParams os2;
    // Only the two seeds that name OS/2 pass this record; the other BMPs use default parameters.
    os2.bmpOs2 = true;
    saveEncoded(dir, QStringLiteral("bmp-bilevel.bmp"), mono, FileType::Bmp);
    saveEncoded(dir, QStringLiteral("bmp-palette16.bmp"), pal16, FileType::Bmp);
    saveEncoded(dir, QStringLiteral("bmp-palette256.bmp"), pal256, FileType::Bmp);
    saveEncoded(dir, QStringLiteral("bmp-rgb.bmp"), rgb, FileType::Bmp);
    saveEncoded(dir, QStringLiteral("bmp-os2-palette256.bmp"), pal256, FileType::Bmp, os2);
    saveEncoded(dir, QStringLiteral("bmp-os2-rgb.bmp"), rgb, FileType::Bmp, os2);

    saveEncoded(dir, QStringLiteral("pcx-bilevel.pcx"), mono, FileType::Pcx);
    saveEncoded(dir, QStringLiteral("pcx-palette16.pcx"), pal16, FileType::Pcx);
    saveEncoded(dir, QStringLiteral("pcx-palette256.pcx"), pal256, FileType::Pcx);
    saveEncoded(dir, QStringLiteral("pcx-rgb.pcx"), rgb, FileType::Pcx);

    saveEncoded(dir, QStringLiteral("jp2-rgb.jp2"), rgb, FileType::Jp2);
    saveEncoded(dir, QStringLiteral("jp2-argb.jp2"), argb, FileType::Jp2);
    saveEncoded(dir, QStringLiteral("jp2-grey.jp2"), grey, FileType::Jp2);
    saveEncoded(dir, QStringLiteral("jp2-bilevel.jp2"), mono, FileType::Jp2);
    saveEncoded(dir, QStringLiteral("j2k-grey.j2k"), grey, FileType::J2k);
    saveEncoded(dir, QStringLiteral("j2k-rgb.j2k"), rgb, FileType::J2k);

    // The interlace flag of the image descriptor of a GIF without a graphic control block: the same
    // lines, read in four passes.
    QByteArray gif;
    // The result is not checked here; the size and marker test below decides whether the patch is
    // made.
    encodeImage(pal16, FileType::Gif, {}, gif);
    // The low three bits N of the packed screen byte give a global table of 2^(N+1) three-byte
    // colours; for N = 3 that is 16 colours, 48 bytes, and the image descriptor starts after the
    // 13 header bytes at 61.
    const int table = 3 << ((uchar(gif[10]) & 7) + 1);
    const int descriptor = 13 + table;
    // Byte 9 of the descriptor holds the interlace bit; without a ',' at the expected place no
    // interlaced seed is written.
    if (gif.size() > descriptor + 10 && gif[descriptor] == ',') {
        gif[descriptor + 9] = char(uchar(gif[descriptor + 9]) | 0x40);
        save(dir, QStringLiteral("gif-interlaced.gif"), gif);
    }
}

// ---- layouts our writers never produce ----

void tiffSeed(const QString& path, int w, int h, int bps, int spp, int photo, int planar, int compression,
              int tile) {
    // libtiff writes straight to the path, so these seeds bypass save.
    TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif) fail("cannot open a TIFF seed");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bps));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(photo));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(planar));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression));
    if (compression == COMPRESSION_JPEG) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    if (photo == PHOTOMETRIC_SEPARATED) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    // With separate planes each plane holds one sample; with contiguous samples there is one plane
    // of spp samples per pixel.
    const int planes = planar == PLANARCONFIG_SEPARATE ? spp : 1;
    const int samples = planar == PLANARCONFIG_SEPARATE ? 1 : spp;
    // The value is kept to 16 bits; the 8-bit writers below take only its low byte.
    auto value = [](int x, int y, int s) { return (x * 37 + y * 11 + s * 90) & 0xffff; };
    if (tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(tile));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(tile));
        // Tiles are always written whole, so edge tiles run past the image: 40 x 24 with 16-pixel
        // tiles gives 3 x 2 tiles, the last column covering x 32 to 47.
        std::vector<uchar> buf(size_t(TIFFTileSize(tif)), 0);
        for (int plane = 0; plane < planes; ++plane)
            for (int ty = 0; ty < h; ty += tile)
                for (int tx = 0; tx < w; tx += tile) {
                    for (int y = 0; y < tile; ++y)
                        for (int x = 0; x < tile * samples; ++x)
                            buf[size_t(y * tile * samples + x)] = uchar(value(tx + x, ty + y, plane));
                    TIFFWriteTile(tif, buf.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(plane));
                }
    } else {
        // Strips hold 16 rows with JPEG compression and 4 otherwise.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(compression == COMPRESSION_JPEG ? 16 : 4));
        std::vector<uchar> row(size_t(TIFFScanlineSize(tif)), 0);
        for (int plane = 0; plane < planes; ++plane)
            for (int y = 0; y < h; ++y) {
                // At 16 bits byte i is half of sample i / 2, low byte first: byte 3 holds the high
                // byte of sample 1; other depths take one value per byte.
                for (size_t i = 0; i < row.size(); ++i)
                    row[i] = uchar(bps == 16 ? value(int(i) / 2, y, plane) >> ((i & 1) * 8)
                                             : value(int(i), y, plane));
                TIFFWriteScanline(tif, row.data(), uint32_t(y), uint16_t(plane));
            }
    }
    TIFFClose(tif);
}

void jpegSeed(const QString& path, bool cmyk, bool progressive) {
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) fail("cannot open a JPEG seed");
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = 21;
    c.image_height = 13;
    c.input_components = cmyk ? 4 : 3;
    // CMYK input is stored in the YCCK colour space, and the progressive seed uses libjpeg's
    // simple progression script.
    c.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    if (cmyk) jpeg_set_colorspace(&c, JCS_YCCK);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uchar> row(size_t(c.image_width) * size_t(c.input_components));
    while (c.next_scanline < c.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uchar(i * 7 + c.next_scanline * 13);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

void pngSeed(const QString& path, int colorType, int depth, bool interlaced) {
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) fail("cannot open a PNG seed");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng errors jump back here, and fail then aborts.
    if (setjmp(png_jmpbuf(png))) fail("libpng failed on a seed");
    png_init_io(png, f);
    const int w = 11, h = 9;
    png_set_IHDR(png, info, w, h, depth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Only the grey seed gets a transparent grey level, 3.
    if (colorType == PNG_COLOR_TYPE_GRAY) {
        png_color_16 trans{};
        trans.gray = 3;
        png_set_tRNS(png, info, nullptr, 0, &trans);
    }
    // A physical resolution is stored, so the reader finds one in the file.
    png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // The row size comes from libpng after the header is set, so it accounts for depth and channel
    // count.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_byte> data(rowBytes * h);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = png_byte(i * 29 + i / rowBytes * 3);
    std::vector<png_bytep> rows(h);
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = data.data() + size_t(y) * rowBytes;
    // png_write_image writes the interlace passes itself from the full rows.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// Little-endian, low byte first; put32 writes the low half first.
void put16(QByteArray& b, quint32 v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}

void put32(QByteArray& b, quint32 v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// A Windows bitmap with an info header of headerSize bytes (masks inside it when they fit).
QByteArray bmp(int w, int h, int bits, quint32 compression, const QList<quint32>& masks, int colours,
               const QByteArray& pixels, int headerSize = 40) {
    // The info header fields follow in order: size, width, height, planes, bits, compression,
    // image size, two resolutions, colours used and important.
    QByteArray header;
    put32(header, quint32(headerSize));
    put32(header, quint32(w));
    put32(header, quint32(h));
    put16(header, 1);
    put16(header, quint32(bits));
    put32(header, compression);
    put32(header, quint32(pixels.size()));
    put32(header, 3780);
    put32(header, 3780);
    put32(header, quint32(colours));
    put32(header, 0);
    // Masks go after the first 40 bytes; with a 40-byte header they sit beyond it (52 bytes for
    // three masks), and a larger header such as 108 is padded with zeros.
    for (quint32 m : masks)
        put32(header, m);
    while (header.size() < headerSize)
        header.append('\0');
    QByteArray table;
    for (int i = 0; i < colours; ++i)
        put32(table, quint32(i * 0x102030) & 0xffffff);
    QByteArray file("BM");
    // Pixel data starts after the 14-byte file header, the info header and the table: the RLE8
    // seed gives 14 + 40 + 32 = 86, and a file size of 86 + 22 = 108.
    const quint32 offBits = quint32(14 + header.size() + table.size());
    put32(file, offBits + quint32(pixels.size()));
    put32(file, 0);
    put32(file, offBits);
    return file + header + table + pixels;
}

void handMade(const QString& dir) {
    tiffSeed(dir + QStringLiteral("/tiff-tiled-grey.tif"), 40, 24, 8, 1, PHOTOMETRIC_MINISBLACK,
             PLANARCONFIG_CONTIG, COMPRESSION_LZW, 16);
    tiffSeed(dir + QStringLiteral("/tiff-tiled-rgb.tif"), 20, 18, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG,
             COMPRESSION_NONE, 16);
    tiffSeed(dir + QStringLiteral("/tiff-grey16.tif"), 9, 7, 16, 1, PHOTOMETRIC_MINISBLACK,
             PLANARCONFIG_CONTIG, COMPRESSION_NONE, 0);
    tiffSeed(dir + QStringLiteral("/tiff-grey4.tif"), 9, 7, 4, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG,
             COMPRESSION_PACKBITS, 0);
    tiffSeed(dir + QStringLiteral("/tiff-planar-rgb.tif"), 10, 9, 8, 3, PHOTOMETRIC_RGB,
             PLANARCONFIG_SEPARATE, COMPRESSION_DEFLATE, 0);
    tiffSeed(dir + QStringLiteral("/tiff-cmyk.tif"), 10, 9, 8, 4, PHOTOMETRIC_SEPARATED, PLANARCONFIG_CONTIG,
             COMPRESSION_LZW, 0);
    tiffSeed(dir + QStringLiteral("/tiff-jpeg-ycbcr.tif"), 16, 16, 8, 3, PHOTOMETRIC_YCBCR,
             PLANARCONFIG_CONTIG, COMPRESSION_JPEG, 0);

    jpegSeed(dir + QStringLiteral("/jpeg-progressive.jpg"), false, true);
    jpegSeed(dir + QStringLiteral("/jpeg-cmyk.jpg"), true, false);

    pngSeed(dir + QStringLiteral("/png-interlaced-rgb.png"), PNG_COLOR_TYPE_RGB, 8, true);
    pngSeed(dir + QStringLiteral("/png-rgb16.png"), PNG_COLOR_TYPE_RGB_ALPHA, 16, false);
    pngSeed(dir + QStringLiteral("/png-grey-alpha.png"), PNG_COLOR_TYPE_GRAY_ALPHA, 8, false);
    pngSeed(dir + QStringLiteral("/png-grey2-trns.png"), PNG_COLOR_TYPE_GRAY, 2, true);

    // 8x4 RLE8: a run, an absolute run, a delta, end of line and end of bitmap.
    const QByteArray rle8("\x04\x01\x00\x04\x02\x03\x04\x05\x00\x00"
                          "\x00\x02\x01\x01\x03\x07\x00\x00"
                          "\x08\x06\x00\x01",
                          22);
    // Compression 1 is RLE8, 2 below is RLE4 and 3 is bit fields.
    save(dir, QStringLiteral("bmp-rle8.bmp"), bmp(8, 4, 8, 1, {}, 8, rle8));
    const QByteArray rle4("\x06\x12\x00\x03\x34\x56\x00\x00"
                          "\x00\x00\x08\xab\x00\x01",
                          14);
    save(dir, QStringLiteral("bmp-rle4.bmp"), bmp(8, 3, 4, 2, {}, 16, rle4));
    QByteArray px16, px32;
    // Twelve pixels fill the 4 x 3 bitfield and top-down seeds.
    for (int i = 0; i < 4 * 3; ++i) {
        put16(px16, quint32(i * 0x0842));
        put32(px32, quint32(i * 0x11223344u));
    }
    save(dir, QStringLiteral("bmp-bitfields16.bmp"), bmp(4, 3, 16, 3, {0xf800, 0x07e0, 0x001f}, 0, px16));
    save(dir, QStringLiteral("bmp-bitfields32-alpha.bmp"),
         bmp(4, 3, 32, 3, {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000}, 0, px32, 108));
    // A negative height stores the rows top-down.
    save(dir, QStringLiteral("bmp-topdown.bmp"), bmp(4, -3, 32, 0, {}, 0, px32));

    // 2-bit packed PCX, uncompressed, palette in the header.
    QByteArray pcx(128, '\0');
    pcx[0] = 0x0a;
    pcx[1] = 3;
    pcx[2] = 0;
    pcx[3] = 2;
    pcx[8] = 6; // 7 x 3 pixels
    pcx[10] = 2;
    pcx[65] = 1;
    pcx[66] = 2;
    // Twelve bytes from offset 16 give four three-byte colours, as many as 2-bit pixels can index.
    for (int i = 16; i < 28; ++i)
        pcx[i] = char(i * 20);
    // Seven 2-bit pixels fit into the 2 bytes per line set at offset 66, so the three rows take
    // these 6 bytes.
    pcx.append("\x1b\xe4\x4e\x93\x39\xc6", 6);
    save(dir, QStringLiteral("pcx-packed2.pcx"), pcx);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* seeds = std::getenv("QE_IMAGE_SEEDS");
    // Without the variable, or with it empty, the fuzzer runs normally; with it, seeds are written
    // and checked and the process exits before any fuzzing.
    if (!seeds || !*seeds) return 0;
    const QString dir = QString::fromLocal8Bit(seeds);
    if (!QDir().mkpath(dir)) fail("cannot make the seed folder");
    ourWriters(dir);
    handMade(dir);
    // A seed that does not read starts the fuzzer nowhere useful.
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        QFile f(dir + QLatin1Char('/') + name);
        QImage img;
        IOParams p;
        const IoResult r =
            f.open(QIODevice::ReadOnly) ? decodeImage(f.readAll(), img, p) : IoResult::failure({});
        if (!r) fail(qPrintable(name + QStringLiteral(" does not read: ") + r.message));
    }
    std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // fromRawData does not copy, so the bytes live only as long as libFuzzer's input for this
    // call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QImage img;
    IOParams params;
    // A value no read would produce, so a failed read that touches the record shows up.
    params.dpiX = 4321; // a read that fails must leave the caller's record alone
    const IoResult r = decodeImage(bytes, img, params);
    if (!r) {
        // A failed read must give a null image, a reason and an untouched record.
        if (!img.isNull()) fail("a failed read returned an image");
        if (r.message.isEmpty()) fail("a failed read gave no reason");
        if (params.dpiX != 4321) fail("a failed read changed the I/O record");
        return 0;
    }
    if (img.isNull()) fail("a successful read returned no image");
    // A successful read must record the image's size, the type detectFileType gives for the same
    // bytes and a positive resolution in both directions.
    if (params.width != img.width() || params.height != img.height())
        fail("the record's size is not the image's");
    if (params.fileType != detectFileType(bytes)) fail("the record's file type is not the detected one");
    if (params.dpiX <= 0 || params.dpiY <= 0) fail("a read gave no usable resolution");
    checkImage(img);
    // The product is taken in 64 bits so large sizes cannot overflow; 200 x 200 = 40000 pixels
    // exceeds 32768 and is not written again.
    if (qint64(img.width()) * img.height() <= kRewritePixels) rewrite(img, params);
    return 0;
}
