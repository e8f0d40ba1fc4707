// PNG through libpng: bilevel, grey, palette (with transparency), RGB and RGB with alpha, and the pHYs
// resolution.
//
// libpng reports fatal errors by longjmp. The functions that call setjmp below hold no object with a
// destructor, and the libpng state lives in plain structs owned by the caller, so a jump never skips one.
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include <QtGlobal>

#include "platform/imaging/codec_support.h"
#include "platform/imaging/pagememory.h"

namespace imaging::codec {

namespace {

// What a file becomes in memory.
enum class Layout { Mono, Indexed, Grey, Rgb, Argb };

// Holds the libpng handles, the read position and the header fields that readPngHeader fills; it
// is zeroed with memset before use, so it must stay plain data.
struct PngReader {
    png_structp png;
    png_infop info;
    ImageSource* source;
    // Offset of the next byte pngReadData fetches, starting at zero.
    qint64 pos;
    // Receives libpng's error text, because it is registered as the error pointer.
    char message[256];
    // header
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    int channels;
    // Whether a tRNS chunk is present; this decides between alpha in the colour table and
    // expanding to Argb.
    bool hasTrns;
    Layout layout;
};

// Copies at most 255 characters with a terminator, then longjmps to the setjmp of whichever
// function called libpng; it does not return.
void pngOnError(png_structp png, png_const_charp msg) {
    auto* text = static_cast<char*>(png_get_error_ptr(png));
    if (text) {
        std::strncpy(text, msg ? msg : "error", 255);
        text[255] = '\0';
    }
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors reach the caller.
void pngOnWarning(png_structp, png_const_charp) {}

// Serves libpng's reads from the source at pos; a short read raises a libpng error, which jumps
// out through pngOnError.
void pngReadData(png_structp png, png_bytep out, size_t n) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (r->source->read(r->pos, out, qint64(n)) != qint64(n)) png_error(png, "the file is truncated");
    r->pos += qint64(n);
}

// Returns -1 after a libpng error, with the text in message; 1 when the size is refused; and 0
// once the transforms for the chosen layout are set and libpng's row info is updated.
int readPngHeader(PngReader* r) {
    if (setjmp(png_jmpbuf(r->png))) return -1;
    png_set_read_fn(r->png, r, pngReadData);
    // libpng itself refuses sides above kMaxSide while it reads the header.
    png_set_user_limits(r->png, kMaxSide, kMaxSide);
    png_read_info(r->png, r->info);
    int interlace = 0;
    png_get_IHDR(r->png, r->info, &r->width, &r->height, &r->bitDepth, &r->colorType, &interlace, nullptr,
                 nullptr);
    // Taken before any transform, so these describe the file rather than the rows delivered.
    r->channels = png_get_channels(r->png, r->info);
    r->hasTrns = png_get_valid(r->png, r->info, PNG_INFO_tRNS) != 0;
    if (!sizeAllowed(r->width, r->height)) return 1;

    const int type = r->colorType;
    // Palette files stay indexed with alpha in the colour table; 1-bit palette and 1-bit grey map
    // directly onto Mono's one bit per pixel; grey or RGB with a tRNS key, and every alpha type,
    // become Argb.
    if (type == PNG_COLOR_TYPE_PALETTE) {
        r->layout = r->bitDepth == 1 ? Layout::Mono : Layout::Indexed;
    } else if (type == PNG_COLOR_TYPE_GRAY && !r->hasTrns) {
        r->layout = r->bitDepth == 1 ? Layout::Mono : (r->bitDepth < 8 ? Layout::Indexed : Layout::Grey);
    } else if (type == PNG_COLOR_TYPE_RGB && !r->hasTrns) {
        r->layout = Layout::Rgb;
    } else {
        r->layout = Layout::Argb;
    }

    // Packing spreads 2- and 4-bit indices to one byte each, as Indexed8 needs.
    if (r->layout == Layout::Indexed && r->bitDepth < 8) png_set_packing(r->png);
    // 16-bit samples are scaled down to 8.
    if (r->bitDepth == 16) png_set_scale_16(r->png);
    if (r->layout == Layout::Rgb || r->layout == Layout::Argb) {
        if (r->hasTrns) png_set_tRNS_to_alpha(r->png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) {
            if (r->bitDepth < 8) png_set_expand_gray_1_2_4_to_8(r->png);
            png_set_gray_to_rgb(r->png);
        }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // On little-endian hosts a QRgb is B, G, R, A in memory, so channels are swapped and
        // opaque RGB gets 0xff after them; on big-endian the filler or alpha goes first, giving A,
        // R, G, B.
        png_set_bgr(r->png);
        if (r->layout == Layout::Rgb) png_set_filler(r->png, 0xff, PNG_FILLER_AFTER);
#else
        if (r->layout == Layout::Rgb)
            png_set_filler(r->png, 0xff, PNG_FILLER_BEFORE);
        else
            png_set_swap_alpha(r->png);
#endif
    }
    // Interlaced images need libpng's pass handling so that png_read_image delivers complete rows.
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(r->png);
    // Must come after every transform so that libpng applies them to the rows read later.
    png_read_update_info(r->png, r->info);
    return 0;
}

// Reads every row into the given pointers and the rest of the file; returns -1 after a libpng
// error.
int readPngRows(PngReader* r, png_bytepp rows) {
    if (setjmp(png_jmpbuf(r->png))) return -1;
    png_read_image(r->png, rows);
    png_read_end(r->png, nullptr);
    return 0;
}

struct PngWriter {
    png_structp png;
    png_infop info;
    char message[256];
};

// One encode's inputs: row pointers, IHDR values, optional palette and tRNS arrays, and pHYs in
// pixels per metre; the pointers refer to buffers that encodePng keeps alive until writePngRows
// returns.
struct PngWriteJob {
    png_bytepp rows;
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    bool packIndexed; // one byte per index, packed by libpng into fewer bits
    bool fromQRgb;    // 32-bit QRgb rows
    const png_color* palette;
    int paletteSize;
    const png_byte* trns;
    int trnsSize;
    png_uint_32 ppmX;
    png_uint_32 ppmY;
};

// Appends each block libpng emits to the QByteArray registered as the io pointer.
void pngWriteData(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), qsizetype(n));
}

// Output goes to memory, so there is nothing to flush.
void flushData(png_structp) {}

// Returns -1 after a libpng error; PLTE, tRNS and pHYs are set before png_write_info, and the
// transforms after it, before the rows.
int writePngRows(PngWriter* w, const PngWriteJob* s, QByteArray* out) {
    if (setjmp(png_jmpbuf(w->png))) return -1;
    png_set_write_fn(w->png, out, pngWriteData, flushData);
    png_set_IHDR(w->png, w->info, s->width, s->height, s->bitDepth, s->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (s->palette) png_set_PLTE(w->png, w->info, s->palette, s->paletteSize);
    if (s->trns) png_set_tRNS(w->png, w->info, s->trns, s->trnsSize, nullptr);
    // pHYs is written only when both resolutions are positive.
    if (s->ppmX > 0 && s->ppmY > 0) png_set_pHYs(w->png, w->info, s->ppmX, s->ppmY, PNG_RESOLUTION_METER);
    png_write_info(w->png, w->info);
    if (s->packIndexed) png_set_packing(w->png);
    if (s->fromQRgb) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_bgr(w->png);
        // Input rows are QRgb: on little-endian hosts B, G, R, X, so bgr plus a trailing filler
        // strips the fourth byte for RGB, while RGBA keeps it as alpha.
        if (s->colorType == PNG_COLOR_TYPE_RGB) png_set_filler(w->png, 0, PNG_FILLER_AFTER);
#else
        if (s->colorType == PNG_COLOR_TYPE_RGB)
            png_set_filler(w->png, 0, PNG_FILLER_BEFORE);
        else
            png_set_swap_alpha(w->png);
#endif
    }
    png_write_image(w->png, s->rows);
    png_write_end(w->png, w->info);
    return 0;
}

} // namespace

// Refuses oversized images from the raw header, sets up libpng and its transforms, allocates the
// image with a colour table if indexed, has libpng write rows straight into its scan lines, then
// reads pHYs and frees the libpng state on every path.
IoResult decodePng(ImageSource& source, QImage& image, IOParams& params) {
    // The header chunk comes first: an image too large is refused before libpng reads the chunks after it.
    uchar ihdr[24];
    // The 8-byte signature and 4-byte length come before the chunk type at 12, with width and
    // height as big-endian 32-bit values at 16 and 20; a file that does not match is left for
    // libpng to reject.
    if (source.read(0, ihdr, 24) == 24 && std::memcmp(ihdr + 12, "IHDR", 4) == 0) {
        const auto be32 = [](const uchar* p) {
            return qint64(quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]);
        };
        const qint64 w = be32(ihdr + 16), h = be32(ihdr + 20);
        if (!sizeAllowed(w, h)) return IoResult::failure(sizeError(w, h));
    }
    PngReader r;
    std::memset(&r, 0, sizeof r);
    r.source = &source;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r.message, pngOnError, pngOnWarning);
    if (!r.png) return IoResult::failure(QStringLiteral("cannot start the PNG reader"));
    r.info = png_create_info_struct(r.png);
    if (!r.info) {
        png_destroy_read_struct(&r.png, nullptr, nullptr);
        return IoResult::failure(QStringLiteral("cannot start the PNG reader"));
    }
    const int head = readPngHeader(&r);
    if (head != 0) {
        // A positive result means the size check failed, so the message comes from the dimensions
        // rather than from libpng.
        const QString msg = head > 0 ? sizeError(r.width, r.height) : QString::fromLocal8Bit(r.message);
        png_destroy_read_struct(&r.png, &r.info, nullptr);
        return IoResult::failure(msg);
    }

    QImage::Format format = QImage::Format_ARGB32;
    switch (r.layout) {
    case Layout::Mono:
        format = QImage::Format_Mono;
        break;
    case Layout::Indexed:
        format = QImage::Format_Indexed8;
        break;
    case Layout::Grey:
        format = QImage::Format_Grayscale8;
        break;
    case Layout::Rgb:
        format = QImage::Format_RGB32;
        break;
    case Layout::Argb:
        format = QImage::Format_ARGB32;
        break;
    }
    QImage img = newPageImage(int(r.width), int(r.height), format);
    if (img.isNull()) {
        png_destroy_read_struct(&r.png, &r.info, nullptr);
        return IoResult::failure(QStringLiteral("out of memory for the image"));
    }
    if (r.layout == Layout::Mono || r.layout == Layout::Indexed) {
        const int bits = r.bitDepth;
        QList<QRgb> table;
        // Palette entries take alpha from tRNS by index and entries past it are opaque: 4 colours
        // with a 2-entry tRNS give alphas a0, a1, 255, 255.
        if (r.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_colorp pal = nullptr;
            int count = 0;
            png_get_PLTE(r.png, r.info, &pal, &count);
            png_bytep alpha = nullptr;
            int alphaCount = 0;
            if (r.hasTrns) png_get_tRNS(r.png, r.info, &alpha, &alphaCount, nullptr);
            for (int i = 0; i < count && pal; ++i)
                table.append(
                    qRgba(pal[i].red, pal[i].green, pal[i].blue, i < alphaCount && alpha ? alpha[i] : 255));
        } else {
            table = greyLevels(bits);
        }
        padTable(table, bits);
        img.setColorTable(table);
    }
    // One pointer per scan line, so libpng decodes straight into the image.
    std::vector<png_bytep> rows(r.height);
    for (png_uint_32 y = 0; y < r.height; ++y)
        rows[y] = img.scanLine(int(y));
    const int rc = readPngRows(&r, rows.data());
    const QString msg = QString::fromLocal8Bit(r.message);
    png_uint_32 resX = 0, resY = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    // Read before the struct is destroyed, after the rows have been read.
    const bool hasPhys = png_get_pHYs(r.png, r.info, &resX, &resY, &unit) != 0;
    png_destroy_read_struct(&r.png, &r.info, nullptr);
    if (rc != 0) return IoResult::failure(msg);

    params.bitsPerSample = r.bitDepth;
    params.samplesPerPixel = r.channels;
    // Only a metre unit gives a real resolution; any other unit falls back to the default on both
    // axes.
    const bool metres = hasPhys && unit == PNG_RESOLUTION_METER;
    params.dpiX = metres ? dpiFromPerMetre(resX) : kDefaultDpi;
    params.dpiY = metres ? dpiFromPerMetre(resY) : kDefaultDpi;
    image = img;
    return IoResult::success();
}

// Normalises the image's layout, picks the PNG colour type and depth from it, builds palette and
// tRNS arrays for palette output, then writes through libpng into out, which is cleared again on
// failure.
IoResult encodePng(const QImage& source, const IOParams& params, QByteArray& out) {
    QImage img = writableLayout(source);
    const QList<QRgb> table = img.colorTable();
    // PNG grey has black at 0; a white-first bilevel image is inverted here rather than by libpng,
    // which would set the padding bits after each row as well.
    if (img.format() == QImage::Format_Mono && isBlackWhite(table) && table[0] == qRgb(255, 255, 255)) {
        img = img.copy();
        img.invertPixels();
        img = writableLayout(img);
    }
    PngWriteJob job{};
    job.width = png_uint_32(img.width());
    job.height = png_uint_32(img.height());
    job.ppmX = perMetreFromDpi(params.dpiX);
    job.ppmY = perMetreFromDpi(params.dpiY);
    std::vector<png_color> palette;
    std::vector<png_byte> trns;
    switch (img.format()) {
    case QImage::Format_Mono:
        job.bitDepth = 1;
        // A black-and-white table is written as 1-bit grey, and any other two colours as a 1-bit
        // palette.
        if (isBlackWhite(table)) {
            job.colorType = PNG_COLOR_TYPE_GRAY;
        } else {
            job.colorType = PNG_COLOR_TYPE_PALETTE;
        }
        break;
    case QImage::Format_Indexed8:
        // The depth follows the larger of the highest index used and the palette size: a 10-colour
        // image is written at 4 bits.
        job.bitDepth = indexedBits(img);
        job.colorType = PNG_COLOR_TYPE_PALETTE;
        // Indexed8 holds one byte per index, so libpng packs them for depths below 8.
        job.packIndexed = job.bitDepth < 8;
        break;
    case QImage::Format_Grayscale8:
        job.bitDepth = 8;
        job.colorType = PNG_COLOR_TYPE_GRAY;
        break;
    case QImage::Format_ARGB32:
        job.bitDepth = 8;
        job.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        job.fromQRgb = true;
        break;
    default:
        job.bitDepth = 8;
        job.colorType = PNG_COLOR_TYPE_RGB;
        job.fromQRgb = true;
        break;
    }
    if (job.colorType == PNG_COLOR_TYPE_PALETTE) {
        // Padded to 2^depth entries so that every possible index has a colour.
        QList<QRgb> padded = table;
        padTable(padded, job.bitDepth);
        int lastTransparent = -1;
        for (int i = 0; i < padded.size(); ++i) {
            palette.push_back(png_color{png_byte(qRed(padded[i])), png_byte(qGreen(padded[i])),
                                        png_byte(qBlue(padded[i]))});
            trns.push_back(png_byte(qAlpha(padded[i])));
            // tRNS is cut after the last non-opaque entry, because entries past it default to
            // opaque; no tRNS is written when all entries are opaque.
            if (qAlpha(padded[i]) != 255) lastTransparent = i;
        }
        job.palette = palette.data();
        job.paletteSize = int(palette.size());
        if (lastTransparent >= 0) {
            job.trns = trns.data();
            job.trnsSize = lastTransparent + 1;
        }
    }
    std::vector<png_bytep> rows(job.height);
    for (png_uint_32 y = 0; y < job.height; ++y)
        rows[y] = const_cast<png_bytep>(img.constScanLine(int(y)));
    job.rows = rows.data();

    PngWriter w;
    std::memset(&w, 0, sizeof w);
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, w.message, pngOnError, pngOnWarning);
    if (!w.png) return IoResult::failure(QStringLiteral("cannot start the PNG writer"));
    w.info = png_create_info_struct(w.png);
    if (!w.info) {
        png_destroy_write_struct(&w.png, nullptr);
        return IoResult::failure(QStringLiteral("cannot start the PNG writer"));
    }
    out.clear();
    const int rc = writePngRows(&w, &job, &out);
    const QString msg = QString::fromLocal8Bit(w.message);
    png_destroy_write_struct(&w.png, &w.info);
    if (rc != 0) {
        // Partial output is discarded on failure.
        out.clear();
        return IoResult::failure(msg);
    }
    return IoResult::success();
}

} // namespace imaging::codec
