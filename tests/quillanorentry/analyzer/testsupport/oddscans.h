// Odd and hostile scan files: pages no publication prints (blank, black, noise, a single line of
// pixels), layouts of every kind the readers take, and files cut short, damaged or claiming a size they
// do not hold.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include "platform/imaging/imageio.h"

namespace analyzertest {

// What a page shows.
enum class OddPage {
    White,       // nothing printed
    Black,       // nothing but ink
    NoiseGrey,   // every pixel a random grey
    NoiseMono,   // every pixel black or white at random
    NoiseColour, // every pixel a random colour
    Checker,     // alternate pixels black: every ink pixel an outline of its own
    FrameOnly,   // a frame line round the very edge, nothing inside
    FramedBlack, // a page filled by a frame's black ground
    TextOnly,    // lines of body text, no figure
    Specks,      // thousands of dots of one to three pixels
    Stripes,     // a bar code of lines one pixel apart
    Maze,        // winding black and white paths of a few pixels, close together all over the page
};

inline const char* oddPageName(OddPage k) {
    static const char* const kNames[] = {"white",        "black",   "noise-grey", "noise-mono",
                                         "noise-colour", "checker", "frame-only", "framed-black",
                                         "text-only",    "specks",  "stripes",    "maze"};
    return kNames[int(k)];
}

// The page as 8-bit grey (colour for NoiseColour), ink dark on white paper.
inline QImage oddPage(OddPage kind, int w, int h, std::mt19937& random) {
    QImage img(w, h, kind == OddPage::NoiseColour ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    img.fill(kind == OddPage::NoiseColour ? qRgb(255, 255, 255) : 0xffffffff);
    if (kind == OddPage::NoiseColour) img.fill(Qt::white);
    auto grey = [&](int x, int y, int v) { img.scanLine(y)[x] = uchar(v); };
    switch (kind) {
    case OddPage::White:
        break;
    case OddPage::Black:
        img.fill(Qt::black);
        break;
    case OddPage::NoiseGrey:
    case OddPage::NoiseMono:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                grey(x, y, kind == OddPage::NoiseGrey ? int(random() % 256) : (random() % 2 ? 255 : 0));
        break;
    case OddPage::NoiseColour:
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] = qRgb(int(random() % 256), int(random() % 256), int(random() % 256));
        }
        break;
    case OddPage::Checker:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                grey(x, y, (x + y) % 2 ? 255 : 0);
        break;
    case OddPage::Maze: {
        // Noise smoothed over a few pixels and cut at its middle grey.
        const int cell = 3 + int(random() % 6);
        QImage coarse(std::max(1, w / cell), std::max(1, h / cell), QImage::Format_Grayscale8);
        for (int y = 0; y < coarse.height(); ++y)
            for (int x = 0; x < coarse.width(); ++x)
                coarse.scanLine(y)[x] = uchar(random() % 256);
        const QImage smooth = coarse.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                grey(x, y, smooth.constScanLine(y)[x] < 128 ? 0 : 255);
        break;
    }
    case OddPage::Stripes:
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                grey(x, y, x % 2 ? 255 : 0);
        break;
    case OddPage::FrameOnly:
    case OddPage::FramedBlack: {
        QPainter p(&img);
        const int line = std::max(1, std::min(w, h) / 60);
        if (kind == OddPage::FramedBlack) p.fillRect(0, 0, w, h, Qt::black);
        p.fillRect(line, line, std::max(0, w - 2 * line), std::max(0, h - 2 * line),
                   kind == OddPage::FramedBlack ? Qt::black : Qt::white);
        if (kind == OddPage::FrameOnly) {
            p.fillRect(0, 0, w, line, Qt::black);
            p.fillRect(0, h - line, w, line, Qt::black);
            p.fillRect(0, 0, line, h, Qt::black);
            p.fillRect(w - line, 0, line, h, Qt::black);
        } else {
            // A few white figures on the black ground.
            p.setBrush(Qt::white);
            p.setPen(Qt::NoPen);
            for (int i = 0; i < 6; ++i)
                p.drawEllipse(
                    QRectF(w * (0.1 + 0.3 * (i % 3)), h * (0.15 + 0.4 * (i / 3)), w * 0.2, h * 0.2));
        }
        break;
    }
    case OddPage::TextOnly: {
        QPainter p(&img);
        QFont font(random() % 2 ? "DejaVu Serif" : "Liberation Sans");
        font.setPixelSize(std::max(4, h / 60));
        p.setFont(font);
        p.setPen(Qt::black);
        static const char* const kWords[] = {"Grube", "Befund", "Scherbe", "Randstück",  "Keramik", "12",
                                             "Abb.",  "3a",     "Taf.",    "Bodenstück", "Haus",    "7"};
        const int lineHeight = std::max(5, font.pixelSize() * 3 / 2);
        for (int y = lineHeight; y < h - lineHeight / 2; y += lineHeight) {
            QString line;
            while (line.size() < w / std::max(1, font.pixelSize() / 2))
                line += QString::fromUtf8(kWords[random() % 12]) + ' ';
            p.drawText(QPoint(w / 20, y), line);
        }
        break;
    }
    case OddPage::Specks:
        for (int i = 0; i < w * h / 40; ++i) {
            const int s = 1 + int(random() % 3), x = int(random() % unsigned(w)),
                      y = int(random() % unsigned(h));
            for (int dy = 0; dy < s && y + dy < h; ++dy)
                for (int dx = 0; dx < s && x + dx < w; ++dx)
                    grey(x + dx, y + dy, 0);
        }
        break;
    }
    return img;
}

inline QImage asMono(const QImage& grey) {
    return grey.convertToFormat(QImage::Format_Grayscale8)
        .convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
}

// The image in one of the formats our writers make, at the given resolution.
inline QByteArray encodedAs(const QImage& img, imaging::FileType type, int dpi = 300) {
    imaging::IOParams p;
    p.dpiX = p.dpiY = dpi;
    QByteArray bytes;
    (void)imaging::encodeImage(img, type, p, bytes);
    return bytes;
}

// ---- layouts our writers do not make, through the libraries directly

namespace oddscans_detail {

struct PngOut {
    QByteArray bytes;
};
inline void pngAppend(png_structp png, png_bytep data, size_t n) {
    static_cast<PngOut*>(png_get_io_ptr(png))
        ->bytes.append(reinterpret_cast<const char*>(data), qsizetype(n));
}
inline void pngFlush(png_structp) {}

} // namespace oddscans_detail

// Writes the rows with libpng; holds nothing with a destructor across its error jump.
inline bool writePngRows(oddscans_detail::PngOut* out, int w, int h, int colorType, int bitDepth,
                         long perMetre, unsigned char* const* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, oddscans_detail::pngAppend, oddscans_detail::pngFlush);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), bitDepth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < 16; ++i)
            palette[i].red = palette[i].green = palette[i].blue = png_byte(i * 17);
        png_set_PLTE(png, info, palette, 16);
    }
    if (perMetre >= 0)
        png_set_pHYs(png, info, png_uint_32(perMetre), png_uint_32(perMetre), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, rows[y]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A PNG of any colour type and depth from the grey page (16-bit samples repeat the byte; alpha is opaque
// where there is ink and half transparent elsewhere; a palette holds 16 greys); pHYs in pixels per metre
// (negative: none).
inline QByteArray libpngFile(const QImage& grey, int colorType, int bitDepth, long perMetre = -1) {
    const QImage g = grey.convertToFormat(QImage::Format_Grayscale8);
    const int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
    std::vector<std::vector<unsigned char>> rows(size_t(g.height()),
                                                 std::vector<unsigned char>(size_t(g.width()) * 8 + 8, 0));
    std::vector<unsigned char*> rowPointers;
    for (int y = 0; y < g.height(); ++y) {
        const uchar* src = g.constScanLine(y);
        std::vector<unsigned char>& row = rows[size_t(y)];
        rowPointers.push_back(row.data());
        for (int x = 0; x < g.width(); ++x) {
            const unsigned char v = src[x];
            switch (colorType) {
            case PNG_COLOR_TYPE_GRAY:
                if (bitDepth == 16) {
                    row[size_t(2 * x)] = v;
                    row[size_t(2 * x + 1)] = v;
                } else if (bitDepth == 8) {
                    row[size_t(x)] = v;
                } else { // 1, 2 or 4 bits, MSB first
                    const int level = v >> (8 - bitDepth);
                    row[size_t(x * bitDepth / 8)] |=
                        (unsigned char)(level << (8 - bitDepth - x * bitDepth % 8));
                }
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                row[size_t(2 * x)] = v;
                row[size_t(2 * x + 1)] = v < 128 ? 255 : 128;
                break;
            case PNG_COLOR_TYPE_PALETTE:
                row[size_t(x / 2)] |= (unsigned char)((v >> 4) << (x % 2 ? 0 : 4));
                break;
            default: // RGB or RGB with alpha, 16 bits
                for (int c = 0; c < channels; ++c) {
                    const unsigned char s = c == 3 ? 255 : v;
                    row[size_t((x * channels + c) * 2)] = s;
                    row[size_t((x * channels + c) * 2 + 1)] = s;
                }
            }
        }
    }
    oddscans_detail::PngOut out;
    if (!writePngRows(&out, g.width(), g.height(), colorType, bitDepth, perMetre, rowPointers.data()))
        return {};
    return out.bytes;
}

// A CMYK JPEG of the grey page (black ink only; Adobe's files store the inks inverted).
inline QByteArray cmykJpeg(const QImage& grey, bool adobe) {
    const QImage g = grey.convertToFormat(QImage::Format_Grayscale8);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = JDIMENSION(g.width());
    c.image_height = JDIMENSION(g.height());
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    c.write_Adobe_marker = adobe ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(size_t(g.width()) * 4);
    while (c.next_scanline < c.image_height) {
        const uchar* src = g.constScanLine(int(c.next_scanline));
        for (int x = 0; x < g.width(); ++x) {
            const unsigned char k = (unsigned char)(255 - src[x]);
            row[size_t(4 * x)] = row[size_t(4 * x + 1)] = row[size_t(4 * x + 2)] = adobe ? 255 : 0;
            row[size_t(4 * x + 3)] = adobe ? (unsigned char)(255 - k) : k;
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

// A JPEG with an Exif block whose Orientation tag says how the camera was held (6: turned a quarter).
inline QByteArray withExifOrientation(const QByteArray& jpeg, int orientation) {
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    auto be16 = [&](int v) {
        tiff.append(char((v >> 8) & 0xff));
        tiff.append(char(v & 0xff));
    };
    be16(1);                                 // one entry
    be16(0x0112), be16(3), be16(0), be16(1); // Orientation, SHORT, count 1
    be16(orientation), be16(0);
    be16(0), be16(0); // no next IFD
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xff\xe1", 2);
    app1.append(char(((body.size() + 2) >> 8) & 0xff));
    app1.append(char((body.size() + 2) & 0xff));
    return jpeg.left(2) + app1 + body + jpeg.mid(2);
}

// A TIFF through libtiff: 1-bit (both photometrics, either fill order), 8- or 16-bit grey, with the
// resolution tags given (xres <= 0 writes the value as it stands; NaN writes none), and as many pages
// as asked (each page the same image).
struct TiffLayout {
    int bits = 1;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    uint16_t compression = COMPRESSION_CCITTFAX4;
    float xres = 300, yres = 300;
    uint16_t unit = RESUNIT_INCH;
    int pages = 1;
};

inline QByteArray libtiffFile(const QImage& greyPage, const TiffLayout& l) {
    QTemporaryDir dir;
    const QString file = dir.filePath("odd.tif");
    TIFF* t = TIFFOpen(QFile::encodeName(file).constData(), "w");
    if (!t) return {};
    const QImage g = greyPage.convertToFormat(QImage::Format_Grayscale8);
    const int w = g.width(), h = g.height();
    for (int page = 0; page < l.pages; ++page) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(l.bits));
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, l.photometric);
        TIFFSetField(t, TIFFTAG_FILLORDER, l.fillOrder);
        TIFFSetField(t, TIFFTAG_COMPRESSION, l.bits == 1 ? l.compression : uint16_t(COMPRESSION_LZW));
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, uint32_t(64));
        if (!std::isnan(l.xres)) {
            TIFFSetField(t, TIFFTAG_XRESOLUTION, l.xres);
            TIFFSetField(t, TIFFTAG_YRESOLUTION, l.yres);
            TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, l.unit);
        }
        if (l.pages > 1) {
            TIFFSetField(t, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
            TIFFSetField(t, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(l.pages));
        }
        const bool minIsBlack = l.photometric == PHOTOMETRIC_MINISBLACK;
        std::vector<unsigned char> row(size_t(w) * 2 + 1);
        for (int y = 0; y < h; ++y) {
            std::fill(row.begin(), row.end(), 0);
            const uchar* src = g.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                const int v = minIsBlack ? src[x] : 255 - src[x];
                if (l.bits == 1) {
                    if (v >= 128) row[size_t(x / 8)] |= (unsigned char)(0x80 >> (x % 8));
                } else if (l.bits == 8) {
                    row[size_t(x)] = (unsigned char)v;
                } else {
                    row[size_t(2 * x)] = (unsigned char)v; // 16 bits, native little-endian
                    row[size_t(2 * x + 1)] = (unsigned char)v;
                }
            }
            TIFFWriteScanline(t, row.data(), uint32_t(y), 0);
        }
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- files that claim what they do not hold

// A PNG whose header claims w x h grey pixels, followed by a few compressed rows and its end.
inline QByteArray pngClaiming(quint32 w, quint32 h) {
    auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray c;
        c.resize(4);
        qToBigEndian(quint32(data.size()), c.data());
        const QByteArray typed = QByteArray(type, 4) + data;
        c += typed;
        QByteArray crc(4, '\0');
        qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))),
                     crc.data());
        return c + crc;
    };
    QByteArray ihdr(13, '\0');
    qToBigEndian(w, ihdr.data());
    qToBigEndian(h, ihdr.data() + 4);
    ihdr[8] = 8; // 8-bit grey
    const QByteArray rows(int(std::min<quint32>(w, 4096) + 1) * 4, '\0');
    const QByteArray packed = qCompress(rows).mid(4); // a zlib stream without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", packed) +
           chunk("IEND", {});
}

// A little-endian TIFF of w x h 8-bit grey pixels in one uncompressed strip that holds a few bytes.
inline QByteArray tiffClaiming(quint32 w, quint32 h, quint16 compression = 1) {
    QByteArray b("II\x2a\0", 4);
    auto le16 = [&](quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto le32 = [&](quint32 v) { le16(quint16(v & 0xffff)), le16(quint16(v >> 16)); };
    le32(8);
    const quint16 entries = 8;
    le16(entries);
    const quint32 dataAt = 8 + 2 + entries * 12 + 4;
    auto entry = [&](quint16 tag, quint16 type, quint32 value) {
        le16(tag), le16(type), le32(1);
        if (type == 3)
            le16(quint16(value)), le16(0);
        else
            le32(value);
    };
    entry(256, 4, w);
    entry(257, 4, h);
    entry(258, 3, 8);
    entry(259, 3, compression);
    entry(262, 3, 1);
    entry(273, 4, dataAt);
    entry(278, 4, h);
    entry(279, 4, 64);
    le32(0);
    b.append(QByteArray(64, '\x80'));
    return b;
}

// A JPEG whose frame header claims w x h (the scan data is the small image's).
inline QByteArray jpegClaiming(quint16 w, quint16 h) {
    QImage small(16, 16, QImage::Format_Grayscale8);
    small.fill(200);
    QByteArray bytes = encodedAs(small, imaging::FileType::Jpeg);
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0) return bytes;
    qToBigEndian(h, bytes.data() + sof + 5);
    qToBigEndian(w, bytes.data() + sof + 7);
    return bytes;
}

// ---- damage

// The first n bytes.
inline QByteArray cutAt(const QByteArray& bytes, qsizetype n) {
    return bytes.left(std::clamp<qsizetype>(n, 0, bytes.size()));
}

// Some bytes changed at random, most in the first few hundred (where the headers lie).
inline QByteArray flipped(QByteArray bytes, std::mt19937& random, int changes) {
    if (bytes.isEmpty()) return bytes;
    for (int i = 0; i < changes; ++i) {
        const qsizetype span = random() % 2 ? std::min<qsizetype>(bytes.size(), 400) : bytes.size();
        bytes[qsizetype(random() % quint64(span))] = char(random());
    }
    return bytes;
}

} // namespace analyzertest
