// TIFF through libtiff, read from its source and written in memory: bilevel (both photometrics, fax and other
// compressions), grey, palette and RGB(A); any other layout libtiff can render is read through its RGBA
// interface.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include <tiffio.h>

#include "platform/imaging/codec_support.h"
#include "platform/imaging/pagememory.h"

namespace imaging::codec {

namespace {

// The client I/O of one open handle: the source read, or a growing output buffer.
struct MemFile {
    // Only one of source and out is set by the callers here: source for decodeTiff, out for
    // encodeTiff. size is the logical end of the data, which memWrite extends, and pos is where
    // libtiff's next read or write starts.
    ImageSource* source = nullptr;
    QByteArray* out = nullptr;
    qint64 size = 0;
    qint64 pos = 0;
};

// A read handle reads from the source at pos. A write handle reads back bytes already written to
// out. A read at or past size returns 0, which libtiff takes as the end of the data.
tmsize_t memRead(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<MemFile*>(h);
    if (n < 0 || f->pos >= f->size) return 0;
    if (f->source) {
        const qint64 got = f->source->read(f->pos, buf, n);
        f->pos += got;
        return tmsize_t(got);
    }
    if (!f->out) return 0;
    // This clamps the copy to the bytes that exist. For example, with size 100, pos 90 and n 32,
    // only 10 bytes are copied and pos becomes 100.
    const tmsize_t count = tmsize_t(std::min<qint64>(n, f->size - f->pos));
    std::memcpy(buf, f->out->constData() + f->pos, size_t(count));
    f->pos += count;
    return count;
}

// Returns -1 on a read handle, which has no out. A write that ends past the buffer grows it and
// zeroes everything from the old end. For example, with out at 10 bytes, pos 20 and n 4, out is
// resized to 24, bytes 10 to 23 are zeroed, and then the 4 bytes land at 20. A seek past the end
// followed by a write therefore leaves no uninitialised gap.
tmsize_t memWrite(thandle_t h, void* buf, tmsize_t n) {
    auto* f = static_cast<MemFile*>(h);
    if (!f->out || n < 0) return -1;
    const qint64 end = f->pos + n;
    if (end > f->out->size()) {
        const qsizetype old = f->out->size();
        f->out->resize(qsizetype(end));
        std::memset(f->out->data() + old, 0, size_t(end - old));
    }
    std::memcpy(f->out->data() + f->pos, buf, size_t(n));
    f->pos = end;
    // size only grows, so rewriting bytes inside the data keeps the end where it was.
    f->size = std::max(f->size, end);
    return n;
}

// SEEK_SET uses base 0. toff_t is unsigned, so a backward SEEK_CUR offset arrives as a huge value
// and becomes negative again through the qint64 conversion. A target past the end is allowed:
// memWrite fills the gap, and memRead returns 0 there.
toff_t memSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<MemFile*>(h);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = f->pos;
    else if (whence == SEEK_END)
        base = f->size;
    const qint64 target = base + qint64(off);
    if (target < 0) return toff_t(-1);
    f->pos = target;
    return toff_t(target);
}

// Nothing to release here: the source and the output buffer belong to the caller, and Handle owns
// the TIFF.
int memClose(thandle_t) {
    return 0;
}

toff_t memSize(thandle_t h) {
    return toff_t(static_cast<MemFile*>(h)->size);
}

// Bytes in memory are used in place; a file is read strip by strip.
int memMap(thandle_t h, void** base, toff_t* size) {
    // A write handle, or a source without a memory view, returns 0. libtiff then treats the file
    // as unmapped and reads it through memRead.
    auto* f = static_cast<MemFile*>(h);
    const uchar* bytes = f->source ? f->source->memory() : nullptr;
    if (!bytes) return 0;
    *base = const_cast<uchar*>(bytes);
    *size = toff_t(f->size);
    return 1;
}

// Mapping only borrows the source's memory, so there is nothing to undo.
void memUnmap(thandle_t, void*, toff_t) {}

// Only the first error is kept, so a failure reports the message that started it rather than its
// follow-ups. The message is formatted into 512 bytes, so longer text is cut off, and it is
// prefixed with the module name when there is one. Returning 1 marks the error as handled for
// libtiff.
int tiffOnError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* text = static_cast<QString*>(user);
    if (text->isEmpty()) {
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        *text = module && *module
                    ? QString::fromLocal8Bit(module) + QStringLiteral(": ") + QString::fromLocal8Bit(buf)
                    : QString::fromLocal8Bit(buf);
    }
    return 1;
}

// Warnings are dropped.
int tiffOnWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// One open libtiff handle with its client I/O and its first error text; closes on destruction.
class Handle {
public:
    // libtiff is given the address of the member copy file_, so a Handle must stay where it is;
    // copying is deleted for that reason. The error handler writes into error_. The maximum single
    // allocation caps any one buffer libtiff allocates for a damaged header at 1 GiB.
    Handle(MemFile file, const char* mode) : file_(file) {
        TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(opts, tiffOnError, &error_);
        TIFFOpenOptionsSetWarningHandlerExtR(opts, tiffOnWarning, nullptr);
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t(1) << 30);
        tif_ = TIFFClientOpenExt("image", mode, &file_, memRead, memWrite, memSeek, memClose, memSize, memMap,
                                 memUnmap, opts);
        TIFFOpenOptionsFree(opts);
    }
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // After closing, tif_ is null, so a later close or the destructor does nothing. encodeTiff
    // closes explicitly so that libtiff has finished with out before the caller gets it.
    void close() {
        if (tif_) TIFFClose(tif_);
        tif_ = nullptr;
    }
    TIFF* get() const { return tif_; }
    QString error(const char* fallback) const {
        return error_.isEmpty() ? QString::fromLatin1(fallback) : error_;
    }
    // Callers check this after calls that returned success, because libtiff can report an error
    // and still hand back data.
    bool failed() const { return !error_.isEmpty(); }

private:
    MemFile file_;
    QString error_;
    TIFF* tif_ = nullptr;
};

// A cap on every buffer readBands allocates, so a header claiming huge strips or tiles is refused
// instead.
constexpr tmsize_t kMaxBuffer = tmsize_t(1) << 30;

// Reads the image as bands of rows (a strip, or one row of tiles) of `stride` bytes each and hands every
// band to `sink`. Only for contiguous samples of the given bits per pixel.
bool readBands(TIFF* tif, uint32_t width, uint32_t height, int bitsPerPixel, tmsize_t stride,
               const std::function<void(uint32_t, uint32_t, const uchar*)>& sink) {
    // The strip path. Each strip index is computed from the strip's first row, and the last strip
    // may hold fewer rows. For example, height 50 with 16 rows per strip reads strips at y 0, 16,
    // 32 and 48, and the last one has 2 rows.
    if (!TIFFIsTiled(tif)) {
        uint32_t rps = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
        // A rows-per-strip of 0, or one beyond the height, is treated as one strip holding the
        // whole image.
        if (rps == 0 || rps > height) rps = height;
        // need is what the sink reads for a full strip, for example 16 rows × 100 bytes = 1600.
        // The buffer is the larger of need and libtiff's strip size, so both libtiff's decode and
        // the sink's reads stay inside it.
        const tmsize_t need = tmsize_t(rps) * stride;
        const tmsize_t stripSize = TIFFStripSize(tif);
        if (need <= 0 || need > kMaxBuffer || stripSize <= 0 || stripSize > kMaxBuffer) return false;
        // Not cleared ahead: a header may claim a strip of the whole image over a few bytes of data, and
        // clearing it cost a second and the memory of the whole image before the data ran out. What a
        // short strip leaves unwritten is cleared after the read.
        const size_t size = size_t(std::max(need, stripSize));
        const std::unique_ptr<uchar[]> buf(new (std::nothrow) uchar[size]);
        if (!buf) return false;
        for (uint32_t y = 0; y < height; y += rps) {
            const uint32_t rows = std::min(rps, height - y);
            const tmsize_t got =
                TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, 0), buf.get(), tmsize_t(size));
            // A strip that fails to decode fails the whole read.
            if (got < 0) return false;
            const size_t used = size_t(rows) * size_t(stride);
            // A short strip leaves the end of the buffer holding bytes from the previous strip or
            // never written. Those rows are zeroed before the sink sees them.
            if (size_t(got) < used) std::memset(buf.get() + got, 0, used - size_t(got));
            sink(y, rows, buf.get());
        }
        return true;
    }
    // The tiled path. Tiles are assembled into a band of full-width rows, one tile row high, and
    // each band is passed on once all its tiles are copied.
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const tmsize_t tileSize = TIFFTileSize(tif);
    const tmsize_t tileRow = TIFFTileRowSize(tif);
    if (tw == 0 || th == 0 || tileSize <= 0 || tileSize > kMaxBuffer || tileRow <= 0) return false;
    // Every tile column must start on a whole byte in the band. For example, with 1-bit samples, a
    // tile width of 12 is refused.
    if ((qint64(tw) * bitsPerPixel) % 8 != 0) return false;
    // The band is allocated once, at tile height or at the image height if that is smaller.
    const uint32_t bandRows = std::min(th, height);
    if (qint64(bandRows) * stride > kMaxBuffer) return false;
    std::vector<uchar> tile(size_t(tileSize), 0);
    std::vector<uchar> band(size_t(bandRows) * size_t(stride), 0);
    for (uint32_t y = 0; y < height; y += th) {
        const uint32_t rows = std::min(th, height - y);
        for (uint32_t x = 0; x < width; x += tw) {
            if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, 0), tile.data(), tileSize) < 0)
                return false;
            // offset is the byte where tile column x starts in a band row. count clips the last
            // tile column, which can reach past the image. For example, with width 100, tile width
            // 64 and 8 bits, the second tile starts at 64 and copies min(64, 36) = 36 bytes per
            // row.
            const tmsize_t offset = tmsize_t(qint64(x) * bitsPerPixel / 8);
            const tmsize_t count = std::min(tileRow, stride - offset);
            // This stops the copy from reading past the end of the tile buffer when libtiff's tile
            // row size and tile size disagree.
            if ((qint64(rows) - 1) * tileRow + count > tileSize) return false;
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(band.data() + r * stride + offset, tile.data() + r * tileRow, size_t(count));
        }
        // For the last band of tiles, only the rows inside the image are passed on.
        sink(y, rows, band.data());
    }
    return true;
}

// Reads 2^bits entries from each of the three 16-bit channel arrays. Returns an empty table when
// the file has no colour map, and the caller then fails.
QList<QRgb> colorMap(TIFF* tif, int bits) {
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    QList<QRgb> table;
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) || !r || !g || !b) return table;
    const int n = 1 << bits;
    // Some writers store 8-bit values in the 16-bit map; they never exceed 255.
    bool eightBit = true;
    for (int i = 0; i < n; ++i)
        if (r[i] > 255 || g[i] > 255 || b[i] > 255) eightBit = false;
    // With a 16-bit map, only the high byte is kept: 65535 gives 255 and 32896 gives 128. An 8-bit
    // map is used as it stands.
    const int shift = eightBit ? 0 : 8;
    for (int i = 0; i < n; ++i)
        table.append(qRgb(r[i] >> shift, g[i] >> shift, b[i] >> shift));
    return table;
}

// Deflate under either code counts as Deflate, run-length fax counts as G3, and any other code
// becomes Other.
TiffCompression compressionOf(uint16_t c) {
    switch (c) {
    case COMPRESSION_NONE:
        return TiffCompression::None;
    case COMPRESSION_LZW:
        return TiffCompression::Lzw;
    case COMPRESSION_PACKBITS:
        return TiffCompression::PackBits;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        return TiffCompression::Deflate;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
        return TiffCompression::CcittG3;
    case COMPRESSION_CCITTFAX4:
        return TiffCompression::CcittG4;
    default:
        return TiffCompression::Other;
    }
}

// Layouts that are copied or unpacked band by band; everything else goes through the RGBA interface.
IoResult readDirect(TIFF* tif, Handle& h, uint32_t w, uint32_t hgt, uint16_t bps, uint16_t spp,
                    uint16_t photo, uint16_t extra, QImage& image) {
    // Each sink reads w × bps × spp bits per row, rounded up to bytes. For example, 10 one-bit
    // pixels need 2 bytes, so libtiff's scanline must be at least that long.
    const tmsize_t stride = TIFFScanlineSize(tif);
    if (stride <= 0 || stride < (qint64(w) * bps * spp + 7) / 8)
        return IoResult::failure(h.error("bad scanline size"));
    const int bpp = bps * spp;
    std::function<void(uint32_t, uint32_t, const uchar*)> sink;
    // For 1-bit data, the photometric chooses the colour table and the bits are copied unchanged.
    // Min-is-white maps bit 0 to white, and a palette image takes its two entries from the colour
    // map.
    if (spp == 1 && bps == 1) {
        image = newPageImage(int(w), int(hgt), QImage::Format_Mono);
        QList<QRgb> table;
        if (photo == PHOTOMETRIC_PALETTE)
            table = colorMap(tif, 1);
        else if (photo == PHOTOMETRIC_MINISWHITE)
            table = {qRgb(255, 255, 255), qRgb(0, 0, 0)};
        else
            table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
        if (table.size() != 2) return IoResult::failure(QStringLiteral("palette image without a colour map"));
        image.setColorTable(table);
        // Only the bytes the width needs are copied, so any bits past the width in the last byte
        // come from the file.
        const size_t rowBytes = (w + 7) / 8;
        // The sinks capture image, stride and w by reference. That is sound only because readBands
        // calls them before this function returns.
        sink = [&, rowBytes](uint32_t y0, uint32_t rows, const uchar* data) {
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(image.scanLine(int(y0 + r)), data + r * stride, rowBytes);
        };
    } else if (spp == 1 && bps == 8 && photo != PHOTOMETRIC_PALETTE) {
        image = newPageImage(int(w), int(hgt), QImage::Format_Grayscale8);
        const bool invert = photo == PHOTOMETRIC_MINISWHITE;
        sink = [&, invert](uint32_t y0, uint32_t rows, const uchar* data) {
            for (uint32_t r = 0; r < rows; ++r) {
                uchar* dst = image.scanLine(int(y0 + r));
                const uchar* src = data + r * stride;
                if (invert)
                    for (uint32_t x = 0; x < w; ++x)
                        dst[x] = uchar(255 - src[x]);
                else
                    std::memcpy(dst, src, w);
            }
        };
    } else if (spp == 1) { // 2, 4 or 8 bits of palette, or 2 and 4 bits of grey
        image = newPageImage(int(w), int(hgt), QImage::Format_Indexed8);
        QList<QRgb> table = photo == PHOTOMETRIC_PALETTE ? colorMap(tif, bps)
                                                         : greyLevels(bps, photo == PHOTOMETRIC_MINISWHITE);
        if (table.isEmpty()) return IoResult::failure(QStringLiteral("palette image without a colour map"));
        image.setColorTable(table);
        const int perByte = 8 / bps;
        const uchar mask = uchar((1 << bps) - 1);
        sink = [&, perByte, mask](uint32_t y0, uint32_t rows, const uchar* data) {
            for (uint32_t r = 0; r < rows; ++r) {
                uchar* dst = image.scanLine(int(y0 + r));
                const uchar* src = data + r * stride;
                if (bps == 8) {
                    std::memcpy(dst, src, w);
                    continue;
                }
                for (uint32_t x = 0; x < w; ++x) {
                    // Samples are unpacked most significant bits first. With 4 bits there are 2
                    // per byte: x = 2 takes the high nibble of byte 1 (shift 4), and x = 3 takes
                    // the low nibble (shift 0).
                    const int shift = 8 - bps * int(x % uint32_t(perByte) + 1);
                    dst[x] = uchar((src[x / uint32_t(perByte)] >> shift) & mask);
                }
            }
        };
    } else { // 8-bit RGB, with or without alpha
        // Samples are interleaved as R, G, B and optionally A. Associated alpha means the stored
        // colours are already premultiplied, so the image is built premultiplied and converted to
        // straight ARGB32 after reading. Any other type of extra sample is treated as straight
        // alpha.
        const bool alpha = spp == 4;
        const bool premultiplied = alpha && extra == EXTRASAMPLE_ASSOCALPHA;
        image = newPageImage(
            int(w), int(hgt),
            !alpha ? QImage::Format_RGB32
                   : (premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32));
        sink = [&, alpha](uint32_t y0, uint32_t rows, const uchar* data) {
            for (uint32_t r = 0; r < rows; ++r) {
                auto* dst = reinterpret_cast<QRgb*>(image.scanLine(int(y0 + r)));
                const uchar* src = data + r * stride;
                if (alpha)
                    for (uint32_t x = 0; x < w; ++x, src += 4)
                        dst[x] = qRgba(src[0], src[1], src[2], src[3]);
                else
                    for (uint32_t x = 0; x < w; ++x, src += 3)
                        dst[x] = qRgb(src[0], src[1], src[2]);
            }
        };
    }
    // newPageImage giving a null image is reported as out of memory, before any band is read.
    if (image.isNull()) return IoResult::failure(QStringLiteral("out of memory for the image"));
    // The error flag is checked even after a successful read, and a partly filled image is
    // dropped.
    if (!readBands(tif, w, hgt, bpp, stride, sink) || h.failed()) {
        image = QImage();
        return IoResult::failure(h.error("damaged image data"));
    }
    if (image.format() == QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32);
    return IoResult::success();
}

// Handles every layout the direct path does not, as long as libtiff's RGBA interface accepts it;
// its refusal message becomes the error.
IoResult readRgba(TIFF* tif, Handle& h, uint32_t w, uint32_t hgt, uint16_t photo, bool alpha, QImage& image) {
    char emsg[1024] = "";
    if (!TIFFRGBAImageOK(tif, emsg)) return IoResult::failure(QString::fromLocal8Bit(emsg));
    // libtiff fills the image's own rows (32-bit rows have no padding) and the pixels are converted in
    // place: a separate cleared raster would cost as much again before a damaged file is even read. It
    // stops at the first damaged strip rather than spreading its cleared buffer over the whole image.
    image = newPageImage(int(w), int(hgt), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return IoResult::failure(QStringLiteral("out of memory for the image"));
    // The raster is treated as w × hgt contiguous words, so the rows must have no padding.
    if (image.bytesPerLine() != qsizetype(w) * 4)
        return IoResult::failure(QStringLiteral("bad scanline size"));
    auto* raster = reinterpret_cast<uint32_t*>(image.bits());
    // ORIENTATION_TOPLEFT puts the file's top row first, matching QImage rows, whatever the file's
    // orientation tag says.
    if (!TIFFReadRGBAImageOriented(tif, w, hgt, raster, ORIENTATION_TOPLEFT, 1) || h.failed()) {
        image = QImage();
        return IoResult::failure(h.error("damaged image data"));
    }
    // libtiff packs red in the low byte of each word, while QRgb keeps blue there. The channels
    // are therefore unpacked and repacked in place. Without alpha, alpha is forced to 255.
    for (uint32_t y = 0; y < hgt; ++y) {
        uint32_t* row = raster + size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x)
            row[x] = qRgba(int(TIFFGetR(row[x])), int(TIFFGetG(row[x])), int(TIFFGetB(row[x])),
                           alpha ? int(TIFFGetA(row[x])) : 255);
    }
    // Grey without alpha ends as Grayscale8. Grey with alpha stays ARGB32, where this conversion
    // changes nothing.
    if (photo == PHOTOMETRIC_MINISBLACK || photo == PHOTOMETRIC_MINISWHITE)
        image = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_Grayscale8);
    return IoResult::success();
}

} // namespace

// Reads the first directory only: it reads the tags with libtiff's defaults, picks the direct or
// RGBA path, then fills params with resolution and the file's sample layout.
IoResult decodeTiff(ImageSource& source, QImage& image, IOParams& params) {
    MemFile file;
    file.source = &source;
    file.size = source.size();
    Handle h(file, "r");
    TIFF* tif = h.get();
    if (!tif) return IoResult::failure(h.error("not a readable TIFF file"));

    uint32_t w = 0, hgt = 0;
    uint16_t bps = 1, spp = 1, photo = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT, comp = 1;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &hgt);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &comp);
    // With no photometric tag, the code guesses: RGB for 3 or more samples, min-is-white for 1
    // bit, and min-is-black otherwise.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo))
        photo = spp >= 3 ? PHOTOMETRIC_RGB : (bps == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    uint16_t extra = EXTRASAMPLE_UNSPECIFIED;
    // Only the first extra sample's type is kept; it decides whether RGBA data is premultiplied.
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraCount > 0 && extraTypes)
        extra = extraTypes[0];
    // The size is checked before anything is allocated for pixels.
    if (!sizeAllowed(w, hgt)) return IoResult::failure(sizeError(w, hgt));

    const bool grey = photo == PHOTOMETRIC_MINISBLACK || photo == PHOTOMETRIC_MINISWHITE;
    // With one sample per pixel, the planar setting makes no difference to the layout.
    const bool contig = planar == PLANARCONFIG_CONTIG || spp == 1;
    // The direct path takes unsigned, contiguous samples in two cases: one sample of 1, 2, 4 or 8
    // bits that is grey or palette, or 8-bit RGB with 3 or 4 samples. Anything else, such as
    // 16-bit grey, planar RGB or CMYK, goes to readRgba.
    const bool direct = format == SAMPLEFORMAT_UINT && contig &&
                        ((spp == 1 && (bps == 1 || bps == 2 || bps == 4 || bps == 8) &&
                          (grey || photo == PHOTOMETRIC_PALETTE)) ||
                         (bps == 8 && photo == PHOTOMETRIC_RGB && (spp == 3 || spp == 4)));
    IoResult r = direct ? readDirect(tif, h, w, hgt, bps, spp, photo, extra, image)
                        : readRgba(tif, h, w, hgt, photo, extraCount > 0, image);
    if (!r) {
        image = QImage();
        return r;
    }

    float xres = 0, yres = 0;
    uint16_t unit = RESUNIT_INCH;
    const bool hasX = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    const bool hasY = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Centimetres are converted to inches with a factor of 2.54, so 118.11 per cm gives 300 dpi.
    // RESUNIT_NONE gives a factor of 0, and usableDpi then supplies its default.
    const double factor = unit == RESUNIT_CENTIMETER ? 2.54 : (unit == RESUNIT_NONE ? 0.0 : 1.0);
    params.dpiX = hasX ? usableDpi(xres * factor) : kDefaultDpi;
    // A file with no Y resolution takes the X value.
    params.dpiY = hasY ? usableDpi(yres * factor) : params.dpiX;
    // These describe the file, not the decoded image. For example, 16-bit grey decoded through
    // RGBA still reports 16 bits.
    params.bitsPerSample = bps;
    params.samplesPerPixel = spp;
    params.tiffCompression = compressionOf(comp);
    // Palette, RGB and every other photometric are reported as Default.
    params.tiffPhotometric = photo == PHOTOMETRIC_MINISWHITE   ? TiffPhotometric::MinIsWhite
                             : photo == PHOTOMETRIC_MINISBLACK ? TiffPhotometric::MinIsBlack
                                                               : TiffPhotometric::Default;
    return IoResult::success();
}

namespace {

// The CCITT codes only apply to bilevel images; a grey or colour image that asks for them gets
// LZW. Default and Other mean G4 for bilevel and LZW otherwise.
uint16_t compressionCode(TiffCompression c, bool bilevel) {
    switch (c) {
    case TiffCompression::None:
        return COMPRESSION_NONE;
    case TiffCompression::Lzw:
        return COMPRESSION_LZW;
    case TiffCompression::PackBits:
        return COMPRESSION_PACKBITS;
    case TiffCompression::Deflate:
        return COMPRESSION_ADOBE_DEFLATE;
    case TiffCompression::CcittG3:
        return bilevel ? COMPRESSION_CCITTFAX3 : COMPRESSION_LZW;
    case TiffCompression::CcittG4:
    case TiffCompression::Default:
    case TiffCompression::Other:
        return bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;
    }
    // Reached only for a value outside the listed enumerators.
    return COMPRESSION_LZW;
}

} // namespace

// The image is brought to one of the five writable layouts, the sample layout and photometric are
// chosen, the tags are set, and rows are written one scanline at a time into out.
IoResult encodeTiff(const QImage& source, const IOParams& params, QByteArray& out) {
    const QImage img = writableLayout(source);
    const int w = img.width(), hgt = img.height();
    const QImage::Format fmt = img.format();
    const QList<QRgb> table = img.colorTable();
    // Mono with any table other than black and white is written as a 1-bit palette image.
    const bool bilevel = fmt == QImage::Format_Mono && isBlackWhite(table);

    uint16_t bps = 8, spp = 1, photo = PHOTOMETRIC_MINISBLACK;
    bool invert = false; // bilevel and grey rows whose values are flipped on the way out
    QList<QRgb> palette;
    if (bilevel) {
        bps = 1;
        // When no photometric is requested, it follows the table, so the bits are copied
        // unchanged. invert is set when the request and the table disagree. For example, a table
        // of {white, black} written as MinIsBlack has every bit flipped.
        const bool whiteFirst = table[0] == qRgb(255, 255, 255);
        bool minIsWhite = whiteFirst;
        if (params.tiffPhotometric != TiffPhotometric::Default)
            minIsWhite = params.tiffPhotometric == TiffPhotometric::MinIsWhite;
        photo = minIsWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
        invert = minIsWhite != whiteFirst;
    } else if (fmt == QImage::Format_Mono || fmt == QImage::Format_Indexed8) {
        // The colour map tag is read as 2^bps entries per channel, so the palette is padded to
        // that count. For example, 5 colours with bits 4 give 16 entries.
        bps = uint16_t(fmt == QImage::Format_Mono ? 1 : indexedBits(img));
        photo = PHOTOMETRIC_PALETTE;
        palette = table;
        padTable(palette, bps);
    } else if (fmt == QImage::Format_Grayscale8) {
        // Min-is-white grey stores 255 − v.
        invert = params.tiffPhotometric == TiffPhotometric::MinIsWhite;
        photo = invert ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    } else {
        // ARGB32 gets 4 samples, marked as unassociated alpha. RGB32 gets 3, and its alpha byte is
        // not written.
        spp = fmt == QImage::Format_ARGB32 ? 4 : 3;
        photo = PHOTOMETRIC_RGB;
    }

    // memWrite grows out from its current size, and file.size starts at 0, so out must start
    // empty.
    out.clear();
    MemFile file;
    file.out = &out;
    Handle h(file, "w");
    TIFF* tif = h.get();
    if (!tif) return IoResult::failure(h.error("cannot start the TIFF writer"));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(hgt));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photo);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compressionCode(params.tiffCompression, bilevel));
    if (spp == 4) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    std::vector<uint16_t> mapR, mapG, mapB;
    if (photo == PHOTOMETRIC_PALETTE) {
        for (QRgb c : palette) {
            // Multiplying by 257 spreads 0 to 255 over 0 to 65535: 255 gives 65535 and 128 gives
            // 32896. colorMap's shift by 8 turns that back into 128.
            mapR.push_back(uint16_t(qRed(c) * 257));
            mapG.push_back(uint16_t(qGreen(c) * 257));
            mapB.push_back(uint16_t(qBlue(c) * 257));
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, mapR.data(), mapG.data(), mapB.data());
    }
    // Resolution tags are written only when both values are positive.
    if (params.dpiX > 0 && params.dpiY > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(params.dpiX));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(params.dpiY));
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    // This must come after the width and sample tags, because libtiff's default strip size depends
    // on the row size.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));

    // The stride follows from the tags set above, so they must be in place first.
    const tmsize_t stride = TIFFScanlineSize(tif);
    if (stride <= 0) return IoResult::failure(h.error("bad scanline size"));
    std::vector<uchar> row(size_t(stride), 0);
    for (int y = 0; y < hgt; ++y) {
        const uchar* src = img.constScanLine(y);
        uchar* dst = row.data();
        // Row bytes are built by OR, so the row is cleared first. Indexes are packed most
        // significant bits first: with 2 bits, x = 5 goes into byte 1 at shift 4.
        if (bps < 8 && photo == PHOTOMETRIC_PALETTE && fmt == QImage::Format_Indexed8) {
            std::fill(row.begin(), row.end(), uchar(0));
            const int perByte = 8 / bps;
            for (int x = 0; x < w; ++x)
                dst[x / perByte] |= uchar(src[x] << (8 - bps * (x % perByte + 1)));
        } else if (bps == 1) {
            // Mono rows are already most significant bit first, so the bytes are copied as they
            // are. The Mono scanline is at least stride bytes long.
            for (tmsize_t i = 0; i < stride; ++i)
                dst[i] = invert ? uchar(~src[i]) : src[i];
            // Inverting also sets the padding bits past the width, so they are cleared again. For
            // example, w = 10 gives dst[1] &= 0xC0.
            if (invert && w % 8) dst[w / 8] &= uchar(0xff << (8 - w % 8));
        } else if (spp == 1) {
            for (int x = 0; x < w; ++x)
                dst[x] = invert ? uchar(255 - src[x]) : src[x];
        } else {
            const auto* px = reinterpret_cast<const QRgb*>(src);
            for (int x = 0; x < w; ++x) {
                *dst++ = uchar(qRed(px[x]));
                *dst++ = uchar(qGreen(px[x]));
                *dst++ = uchar(qBlue(px[x]));
                if (spp == 4) *dst++ = uchar(qAlpha(px[x]));
            }
        }
        // Rows go out in increasing y, one call each, and a failed write ends the encode.
        if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
            return IoResult::failure(h.error("cannot write the image data"));
    }
    // The directory is written before the handle closes. An early return leaves closing to the
    // Handle destructor.
    if (!TIFFWriteDirectory(tif) || h.failed())
        return IoResult::failure(h.error("cannot write the TIFF directory"));
    h.close();
    return IoResult::success();
}

} // namespace imaging::codec
