// GIF through giflib: the first image of a file (with its transparent colour), and writing with an exact
// palette when the image has at most 256 colours, else the median-cut quantiser of colors.h.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

#include "platform/imaging/codec_support.h"
#include "platform/imaging/colors.h"

namespace imaging::codec {

namespace {

// Read position for giflib's input callback, kept with the source in the handle's UserData.
struct Source {
    ImageSource* source;
    qint64 pos;
};

// Reads at the current position and advances it by the bytes actually read, which is fewer than n
// at the end of the source.
int readData(GifFileType* gif, GifByteType* buf, int n) {
    auto* s = static_cast<Source*>(gif->UserData);
    const qint64 count = s->source->read(s->pos, buf, n);
    s->pos += count;
    return int(count);
}

// Appends to the QByteArray passed to EGifOpen as UserData and reports all n bytes as written.
int writeData(GifFileType* gif, const GifByteType* buf, int n) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(buf), n);
    return n;
}

// When GifErrorString gives no text, the bare code is shown.
QString gifError(int code) {
    const char* text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("error %1").arg(code);
}

// Closes a decoder or encoder handle on every path.
struct DecoderHandle {
    GifFileType* gif = nullptr;
    ~DecoderHandle() {
        int err = 0;
        // The close error is ignored; this runs only after reading is done or has failed.
        if (gif) DGifCloseFile(gif, &err);
    }
};

struct EncoderHandle {
    GifFileType* gif = nullptr;
    // Returns 0 on success or giflib's error code; clearing gif keeps the destructor from closing
    // twice, and encodeGif calls this directly to learn whether the final write failed.
    int close() {
        int err = 0;
        const int rc = gif ? EGifCloseFile(gif, &err) : GIF_OK;
        gif = nullptr;
        return rc == GIF_OK ? 0 : err;
    }
    ~EncoderHandle() { close(); }
};

QList<QRgb> tableOf(const ColorMapObject* map) {
    QList<QRgb> table;
    // A file without any colour map gets greyLevels(8) as its table.
    if (!map) return greyLevels(8);
    for (int i = 0; i < map->ColorCount; ++i)
        table.append(qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
    return table;
}

// Packs an Indexed8 image into Format_Mono, the low bit of each index selecting table entry 0 or
// 1, first pixel in the top bit.
QImage packMono(const QImage& indexed) {
    QImage mono(indexed.width(), indexed.height(), QImage::Format_Mono);
    mono.setColorTable(indexed.colorTable());
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* src = indexed.constScanLine(y);
        uchar* dst = mono.scanLine(y);
        std::memset(dst, 0, size_t(mono.bytesPerLine()));
        for (int x = 0; x < indexed.width(); ++x)
            if (src[x] & 1) dst[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return mono;
}

} // namespace

IoResult decodeGif(ImageSource& source, QImage& image, IOParams& params) {
    Source src{&source, 0};
    int err = 0;
    DecoderHandle h;
    h.gif = DGifOpen(&src, readData, &err);
    if (!h.gif) return IoResult::failure(gifError(err));
    GifFileType* gif = h.gif;

    // Stays NO_TRANSPARENT_COLOR unless a graphics control extension before the first image names
    // an index.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return IoResult::failure(gifError(gif->Error));
        if (type == TERMINATE_RECORD_TYPE)
            return IoResult::failure(QStringLiteral("the file holds no image"));
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                return IoResult::failure(gifError(gif->Error));
            // ext[0] is the block's length; a graphics control block needs four bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks of each extension are read and dropped until giflib returns
            // none.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    return IoResult::failure(gifError(gif->Error));
            }
            continue;
        }
        // Other record types are skipped; the first image descriptor ends the loop.
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return IoResult::failure(gifError(gif->Error));
        break;
    }

    // The image is the first frame alone: a logical screen far larger than the frame would only
    // add background, and a few bytes of file could ask for hundreds of megabytes.
    const GifImageDesc& desc = gif->Image;
    const int fw = desc.Width, fh = desc.Height;
    if (!sizeAllowed(fw, fh)) return IoResult::failure(sizeError(fw, fh));
    // A frame's local colour map takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    // Bits per pixel is kept within 1 to 8; with no map at all the image is 8-bit.
    const int bits = map ? std::clamp(map->BitsPerPixel, 1, 8) : 8;

    QImage img(fw, fh, QImage::Format_Indexed8);
    if (img.isNull()) return IoResult::failure(QStringLiteral("out of memory for the image"));
    QList<QRgb> table = tableOf(map);
    padTable(table, bits);
    // Clearing the alpha of the transparent entry keeps its colour but makes it fully transparent;
    // an index outside the table is ignored.
    if (transparent >= 0 && transparent < table.size()) table[transparent] &= 0x00ffffff;
    img.setColorTable(table);

    std::vector<GifPixelType> line(static_cast<size_t>(fw));
    auto readLine = [&](int y) -> bool {
        if (DGifGetLine(gif, line.data(), fw) == GIF_ERROR) return false;
        uchar* dst = img.scanLine(y);
        // Indices beyond the table are clamped to its last entry, so every pixel refers to a
        // defined colour.
        for (int x = 0; x < fw; ++x)
            dst[x] = uchar(std::min<int>(line[size_t(x)], int(table.size()) - 1));
        return true;
    };
    if (desc.Interlace) {
        // Interlaced rows come in four passes: every eighth row from 0, every eighth from 4, every
        // fourth from 2, then the odd rows.
        static constexpr int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < fh; y += step[pass])
                if (!readLine(y)) return IoResult::failure(gifError(gif->Error));
    } else {
        for (int y = 0; y < fh; ++y)
            if (!readLine(y)) return IoResult::failure(gifError(gif->Error));
    }

    // Two-colour files are returned as Format_Mono.
    image = bits == 1 ? packMono(img) : img;
    params.bitsPerSample = bits;
    params.samplesPerPixel = 1;
    // GIF carries no resolution here, so the default dpi is reported.
    params.dpiX = params.dpiY = kDefaultDpi;
    return IoResult::success();
}

namespace {

// A palette and the index of every pixel.
struct Indexed {
    QList<QRgb> palette;
    std::vector<uchar> pixels;
    // Index of the transparent palette entry, or -1 when there is none.
    int transparent = -1;
};

// Reduces an RGB image to at most 256 entries (255 and a transparent one when pixels are transparent)
// with the quantiser of "Reduce colors": exact when the image has few enough colours.
Indexed quantize(const QImage& img) {
    Indexed result;
    const int w = img.width(), h = img.height();
    const bool alpha = img.format() == QImage::Format_ARGB32;
    bool anyTransparent = false;
    // A pixel with alpha below 128 counts as transparent; the scan stops at the first one.
    for (int y = 0; alpha && y < h && !anyTransparent; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) < 128) {
                anyTransparent = true;
                break;
            }
    }
    const ColorPalette palette(img, anyTransparent ? 255 : 256, true);
    result.palette = QList<QRgb>(palette.colors().begin(), palette.colors().end());
    if (anyTransparent) {
        // The transparent entry is appended after the quantised colours, so with 255 colours it
        // gets index 255.
        result.transparent = int(result.palette.size());
        result.palette.append(qRgba(0, 0, 0, 0));
    }
    result.pixels.resize(size_t(w) * size_t(h));
    QRgb last = 0;
    int lastIndex = 0;
    bool known = false; // runs of one colour skip the lookup
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        uchar* out = result.pixels.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            if (!known || row[x] != last) {
                known = true;
                last = row[x];
                // Transparent pixels take the transparent entry, others the index palette.indexOf
                // gives for their colour.
                lastIndex = alpha && qAlpha(last) < 128 ? result.transparent : palette.indexOf(last);
            }
            out[x] = uchar(lastIndex);
        }
    }
    return result;
}

Indexed fromPalette(const QImage& img) {
    Indexed result;
    const int w = img.width(), h = img.height();
    result.pixels.resize(size_t(w) * size_t(h));
    if (img.format() == QImage::Format_Mono) {
        result.palette = img.colorTable();
        for (int y = 0; y < h; ++y) {
            const uchar* row = img.constScanLine(y);
            // Each bit, first pixel in the top bit, becomes one index byte of 0 or 1.
            for (int x = 0; x < w; ++x)
                result.pixels[size_t(y) * size_t(w) + size_t(x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
    } else {
        result.palette = img.format() == QImage::Format_Grayscale8 ? greyLevels(8) : img.colorTable();
        for (int y = 0; y < h; ++y)
            std::memcpy(result.pixels.data() + size_t(y) * size_t(w), img.constScanLine(y), size_t(w));
    }
    // The first palette entry with alpha 0 becomes the transparent index.
    for (int i = 0; i < result.palette.size(); ++i)
        if (qAlpha(result.palette[i]) == 0) {
            result.transparent = i;
            break;
        }
    return result;
}

} // namespace

IoResult encodeGif(const QImage& source, const IOParams&, QByteArray& out) {
    const QImage img = writableLayout(source);
    // GIF stores width and height in 16 bits.
    if (img.width() > 65535 || img.height() > 65535)
        return IoResult::failure(sizeError(img.width(), img.height()));
    const bool palette = img.format() == QImage::Format_Mono || img.format() == QImage::Format_Indexed8 ||
                         img.format() == QImage::Format_Grayscale8;
    Indexed ix = palette ? fromPalette(img) : quantize(img);
    // The table must also cover the highest index any pixel uses, which can exceed the palette's
    // length.
    int highest = 0;
    for (uchar p : ix.pixels)
        highest = std::max(highest, int(p));
    const int bits = paletteBits(std::max(int(ix.palette.size()), highest + 1));
    padTable(ix.palette, bits);

    std::vector<GifColorType> colors;
    for (QRgb c : ix.palette)
        colors.push_back(GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))});
    // GifMakeMapObject takes 1 << bits entries from colors; a null result means no map could be
    // built.
    ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
    if (!map) return IoResult::failure(QStringLiteral("cannot build the colour map"));

    out.clear();
    int err = 0;
    EncoderHandle h;
    h.gif = EGifOpen(&out, writeData, &err);
    if (!h.gif) {
        // The map is freed on this early return as well as right after the screen descriptor is
        // written.
        GifFreeMapObject(map);
        return IoResult::failure(gifError(err));
    }
    GifFileType* gif = h.gif;
    // GIF89 is asked for only when a transparent index needs a graphics control extension.
    EGifSetGifVersion(gif, ix.transparent >= 0);
    const int w = img.width(), hgt = img.height();
    bool ok = EGifPutScreenDesc(gif, w, hgt, bits, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    if (ok && ix.transparent >= 0) {
        // No disposal, no user input, zero delay, and the transparent index.
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, ix.transparent};
        GifByteType ext[4];
        const size_t len = EGifGCBToExtension(&gcb, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext) == GIF_OK;
    }
    // One image at the origin covering the whole screen, with no local colour map and no
    // interlace.
    ok = ok && EGifPutImageDesc(gif, 0, 0, w, hgt, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < hgt; ++y)
        ok = EGifPutLine(gif, ix.pixels.data() + size_t(y) * size_t(w), w) == GIF_OK;
    // The line error is taken before close, which frees the handle.
    const int lineError = ok ? 0 : gif->Error;
    const int closeError = h.close();
    // A write error is reported in preference to a close error.
    if (!ok) return IoResult::failure(gifError(lineError));
    if (closeError) return IoResult::failure(gifError(closeError));
    return IoResult::success();
}

} // namespace imaging::codec
