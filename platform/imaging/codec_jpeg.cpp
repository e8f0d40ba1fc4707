// JPEG through libjpeg(-turbo): grey, YCbCr/RGB and CMYK reading; grey and colour writing with JFIF density.
//
// libjpeg reports fatal errors by longjmp. The functions that call setjmp below hold no object with a
// destructor, and the libjpeg state lives in plain structs owned by the caller, so a jump never skips one.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <jpeglib.h>
#include <jerror.h>

#include <QtGlobal>

#include "platform/imaging/codec_support.h"
#include "platform/imaging/pagememory.h"

namespace imaging::codec {

namespace {

// pub must stay first: libjpeg hands back only a pointer to it, and the handlers cast that pointer
// to the whole ErrorManager.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Called by libjpeg on a fatal error. The text is formatted into the manager before the jump,
// where decodeJpeg and encodeJpeg read it once setjmp has returned nonzero.
void onFatal(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings that mean the data is cut short or corrupt end the read; the others (stray bytes between
// markers and the like) are tolerated as libjpeg tolerates them.
void onMessage(j_common_ptr cinfo, int level) {
    // Negative levels are warnings; zero and above are trace messages and are ignored.
    if (level >= 0) return;
    const int code = cinfo->err->msg_code;
    // These four warnings are made fatal, ending in the same jump as an error.
    if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
        code == JWRN_MUST_RESYNC)
        onFatal(cinfo);
}

void installErrors(ErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = onFatal;
    err.pub.emit_message = onMessage;
    err.message[0] = '\0';
}

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// The colour space whose four-byte pixels match a QRgb's byte order on this host, so rows are read
// into and written from QImage memory directly.
constexpr J_COLOR_SPACE kQRgbSpace = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE kQRgbSpace = JCS_EXT_XRGB;
#endif

// A file read a piece at a time as libjpeg asks for it.
struct FileSource {
    jpeg_source_mgr pub;
    ImageSource* source;
    qint64 pos;
    // Where the header must have ended: libjpeg looks for the next marker through any bytes between
    // markers, so a file of gigabytes that holds none would be read to its end before it is refused.
    qint64 headerLimit;
    // Data reaches libjpeg 32 KiB at a time.
    JOCTET buffer[1 << 15];
};

constexpr qint64 kMaxHeaderBytes = qint64(64) << 20;

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// Called by libjpeg whenever its buffer runs empty. Once pos reaches headerLimit, the read ends
// with this file's own message, written before the jump.
boolean fillInput(j_decompress_ptr cinfo) {
    auto* s = reinterpret_cast<FileSource*>(cinfo->src);
    if (s->pos >= s->headerLimit) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "no image header in the first %lld MB",
                      static_cast<long long>(s->headerLimit >> 20));
        std::longjmp(err->jump, 1);
    }
    const qint64 got = s->source->read(s->pos, s->buffer, qint64(sizeof s->buffer));
    if (got <= 0) {
        // As libjpeg's own sources do at the end of the data: a warning (which ends the read here) and
        // an end marker.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        s->buffer[0] = JOCTET(0xFF);
        s->buffer[1] = JOCTET(JPEG_EOI);
        s->pub.next_input_byte = s->buffer;
        s->pub.bytes_in_buffer = 2;
        return TRUE;
    }
    s->pos += got;
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = size_t(got);
    return TRUE;
}

// A skip within the buffer only moves the pointers. A longer one empties the buffer and moves pos
// past the rest, so the next fillInput reads after the skipped bytes.
void skipInput(j_decompress_ptr cinfo, long n) {
    auto* s = reinterpret_cast<FileSource*>(cinfo->src);
    if (n <= 0) return;
    if (size_t(n) <= s->pub.bytes_in_buffer) {
        s->pub.next_input_byte += n;
        s->pub.bytes_in_buffer -= size_t(n);
        return;
    }
    s->pos += qint64(n) - qint64(s->pub.bytes_in_buffer);
    s->pub.bytes_in_buffer = 0;
}

// cinfo keeps a pointer to file->pub, so the FileSource must live as long as cinfo; Reader holds
// both.
void useFile(j_decompress_ptr cinfo, FileSource* file, ImageSource* source) {
    file->source = source;
    file->pos = 0;
    file->headerLimit = kMaxHeaderBytes;
    file->pub.init_source = initSource;
    file->pub.fill_input_buffer = fillInput;
    file->pub.skip_input_data = skipInput;
    file->pub.resync_to_restart = jpeg_resync_to_restart;
    file->pub.term_source = termSource;
    file->pub.bytes_in_buffer = 0;
    file->pub.next_input_byte = nullptr;
    cinfo->src = &file->pub;
}

// decodeJpeg zeroes a Reader before use, so created starts false. created tells whether
// jpeg_destroy_decompress may be called after a jump.
struct Reader {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    bool created;
    FileSource file;
};

// The smallest scaled decoding (1/2, 1/4 or 1/8) that still covers the image brought within the box.
void reduceTo(j_decompress_ptr cinfo, unsigned boxW, unsigned boxH) {
    // The image's fit into the box, worked out in 64 bits: the width is the limiting side when w/h
    // >= boxW/boxH.
    const quint64 w = cinfo->image_width, h = cinfo->image_height;
    const bool byHeight = w * boxH >= h * boxW;
    const quint64 fitW = byHeight ? boxW : std::max<quint64>(1, w * boxH / h);
    const quint64 fitH = byHeight ? std::max<quint64>(1, h * boxW / w) : boxH;
    // Tries 1/8, then 1/4, then 1/2, and keeps the first output that still covers the fit, else
    // full size. Example: 4000 x 3000 in a 500 x 500 box fits to 500 x 375, and 1/8 gives exactly
    // 500 x 375.
    for (unsigned denom = 8; denom > 1; denom /= 2) {
        cinfo->scale_num = 1;
        cinfo->scale_denom = denom;
        jpeg_calc_output_dimensions(cinfo);
        if (cinfo->output_width >= fitW && cinfo->output_height >= fitH) return;
    }
    cinfo->scale_num = 1;
    cinfo->scale_denom = 1;
}

int readHeader(Reader* r, ImageSource* source, unsigned boxW, unsigned boxH) {
    // Returns -1 after a libjpeg error with its text in r->err.message, 1 when the image is too
    // large, and 0 once decompression has started.
    if (setjmp(r->err.jump)) return -1;
    jpeg_create_decompress(&r->cinfo);
    r->created = true;
    // Sources already in memory are handed over whole; others go through FileSource.
    if (const unsigned char* bytes = source->memory())
        jpeg_mem_src(&r->cinfo, bytes, static_cast<unsigned long>(source->size()));
    else
        useFile(&r->cinfo, &r->file, source);
    jpeg_read_header(&r->cinfo, TRUE);
    // The limit applies only while the header is read; image data may run to any length.
    r->file.headerLimit = std::numeric_limits<qint64>::max();
    switch (r->cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        r->cinfo.out_color_space = JCS_GRAYSCALE;
        break;
    // CMYK and YCCK are both decoded to CMYK, which decodeJpeg converts to RGB after the read.
    case JCS_CMYK:
    case JCS_YCCK:
        r->cinfo.out_color_space = JCS_CMYK;
        break;
    default:
        r->cinfo.out_color_space = kQRgbSpace;
        break;
    }
    // Checked before jpeg_start_decompress, which allocates for the image.
    if (!sizeAllowed(r->cinfo.image_width, r->cinfo.image_height)) return 1;
    if (boxW > 0 && boxH > 0 && (r->cinfo.image_width > boxW || r->cinfo.image_height > boxH))
        reduceTo(&r->cinfo, boxW, boxH);
    jpeg_start_decompress(&r->cinfo);
    return 0;
}

// Rows go straight into the image buffer, up to 16 per call. libjpeg may return fewer, so
// output_scanline says where to continue.
int readRows(Reader* r, unsigned char* bits, long bytesPerLine) {
    if (setjmp(r->err.jump)) return -1;
    JSAMPROW rows[16];
    while (r->cinfo.output_scanline < r->cinfo.output_height) {
        const JDIMENSION first = r->cinfo.output_scanline;
        JDIMENSION count = r->cinfo.output_height - first;
        if (count > 16) count = 16;
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = bits + long(first + i) * bytesPerLine;
        jpeg_read_scanlines(&r->cinfo, rows, count);
    }
    jpeg_finish_decompress(&r->cinfo);
    return 0;
}

// buffer and size are set by jpeg_mem_dest, which allocates the output; encodeJpeg copies it and
// then frees it.
struct Writer {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    bool created;
    unsigned char* buffer;
    unsigned long size;
};

struct WriteJob {
    const unsigned char* bits;
    long bytesPerLine;
    int width;
    int height;
    bool grey;
    int quality;
    int dpiX;
    int dpiY;
};

int writeAll(Writer* w, const WriteJob* s) {
    // Returns -1 after a libjpeg error and 0 on success. created tells the caller whether to
    // destroy the compressor.
    if (setjmp(w->err.jump)) return -1;
    jpeg_create_compress(&w->cinfo);
    w->created = true;
    jpeg_mem_dest(&w->cinfo, &w->buffer, &w->size);
    w->cinfo.image_width = JDIMENSION(s->width);
    w->cinfo.image_height = JDIMENSION(s->height);
    w->cinfo.input_components = s->grey ? 1 : 4;
    w->cinfo.in_color_space = s->grey ? JCS_GRAYSCALE : kQRgbSpace;
    jpeg_set_defaults(&w->cinfo);
    jpeg_set_quality(&w->cinfo, s->quality, TRUE);
    w->cinfo.write_JFIF_header = TRUE;
    // Density unit 1 is dots per inch; resolutions that are not positive or do not fit 16 bits
    // keep libjpeg's default density.
    if (s->dpiX > 0 && s->dpiY > 0 && s->dpiX <= 65535 && s->dpiY <= 65535) {
        w->cinfo.density_unit = 1;
        w->cinfo.X_density = UINT16(s->dpiX);
        w->cinfo.Y_density = UINT16(s->dpiY);
    }
    jpeg_start_compress(&w->cinfo, TRUE);
    JSAMPROW rows[16];
    while (w->cinfo.next_scanline < w->cinfo.image_height) {
        const JDIMENSION first = w->cinfo.next_scanline;
        JDIMENSION count = w->cinfo.image_height - first;
        if (count > 16) count = 16;
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = const_cast<unsigned char*>(s->bits + long(first + i) * s->bytesPerLine);
        jpeg_write_scanlines(&w->cinfo, rows, count);
    }
    jpeg_finish_compress(&w->cinfo);
    return 0;
}

// CMYK pixels (four bytes each) turned into QRgb in place; Adobe's files store the inks inverted.
void cmykToRgb(QImage& image, bool inverted) {
    // Each pixel's four CMYK bytes occupy the same bytes as its QRgb, and all four are read before
    // that QRgb is written.
    for (int y = 0; y < image.height(); ++y) {
        uchar* p = image.scanLine(y);
        auto* out = reinterpret_cast<QRgb*>(p);
        for (int x = 0; x < image.width(); ++x) {
            int c = p[4 * x], m = p[4 * x + 1], ye = p[4 * x + 2], k = p[4 * x + 3];
            // After this step 255 means no ink, and each channel is scaled by the black. Example:
            // c 0 and k 0 in a plain file give 255 x 255 / 255 = 255, full red.
            if (!inverted) {
                c = 255 - c;
                m = 255 - m;
                ye = 255 - ye;
                k = 255 - k;
            }
            out[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
        }
    }
}

} // namespace

IoResult decodeJpeg(ImageSource& source, QImage& image, IOParams& params, QSize reduce) {
    Reader r;
    // Zeroing makes created false and the pointers null before any libjpeg call.
    std::memset(&r, 0, sizeof r);
    r.cinfo.err = &r.err.pub;
    installErrors(r.err);
    const bool reducing = reduce.isValid() && !reduce.isEmpty();
    const int head = readHeader(&r, &source, reducing ? unsigned(reduce.width()) : 0,
                                reducing ? unsigned(reduce.height()) : 0);
    if (head != 0) {
        const QString msg = head > 0 ? sizeError(r.cinfo.image_width, r.cinfo.image_height)
                                     : QString::fromLocal8Bit(r.err.message);
        if (r.created) jpeg_destroy_decompress(&r.cinfo);
        return IoResult::failure(msg);
    }
    const bool grey = r.cinfo.out_color_space == JCS_GRAYSCALE;
    const bool cmyk = r.cinfo.out_color_space == JCS_CMYK;
    image = newPageImage(int(r.cinfo.output_width), int(r.cinfo.output_height),
                         grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull()) {
        jpeg_destroy_decompress(&r.cinfo);
        return IoResult::failure(QStringLiteral("out of memory for the image"));
    }
    const int rows = readRows(&r, image.bits(), long(image.bytesPerLine()));
    // The message and the header fields are copied out before jpeg_destroy_decompress releases
    // cinfo.
    const QString msg = QString::fromLocal8Bit(r.err.message);
    const bool adobe = r.cinfo.saw_Adobe_marker;
    const int unit = r.cinfo.density_unit, dx = r.cinfo.X_density, dy = r.cinfo.Y_density;
    const int components = r.cinfo.num_components;
    const int fullW = int(r.cinfo.image_width), fullH = int(r.cinfo.image_height);
    jpeg_destroy_decompress(&r.cinfo);
    if (rows != 0) {
        image = QImage();
        return IoResult::failure(msg);
    }
    // After a CMYK read the four-byte pixels hold CMYK, not QRgb, until they are converted here.
    if (cmyk) cmykToRgb(image, adobe);

    // Unit 1 is dots per inch and unit 2 dots per centimetre, hence the 2.54. Unit 0 gives only an
    // aspect ratio, so factor 0 passes 0 to usableDpi.
    const double factor = unit == 1 ? 1.0 : (unit == 2 ? 2.54 : 0.0);
    params.dpiX = usableDpi(dx * factor);
    params.dpiY = usableDpi(dy * factor);
    // The full image size is reported even when the decode was scaled down.
    params.width = fullW;
    params.height = fullH;
    params.bitsPerSample = 8;
    params.samplesPerPixel = components;
    return IoResult::success();
}

IoResult encodeJpeg(const QImage& source, const IOParams& params, QByteArray& out) {
    QImage img = writableLayout(source);
    // Alpha is dropped, since the JPEG written here holds none.
    if (img.format() == QImage::Format_Mono || img.format() == QImage::Format_Indexed8)
        img = img.convertToFormat(isGreyTable(img.colorTable()) ? QImage::Format_Grayscale8
                                                                : QImage::Format_RGB32);
    else if (img.format() == QImage::Format_ARGB32)
        img = img.convertToFormat(QImage::Format_RGB32);
    const bool grey = img.format() == QImage::Format_Grayscale8;

    WriteJob job{img.constBits(),
                 long(img.bytesPerLine()),
                 img.width(),
                 img.height(),
                 grey,
                 qBound(1, params.jpegQuality, 100),
                 params.dpiX,
                 params.dpiY};
    Writer w;
    std::memset(&w, 0, sizeof w);
    w.cinfo.err = &w.err.pub;
    installErrors(w.err);
    const int rc = writeAll(&w, &job);
    const QString msg = QString::fromLocal8Bit(w.err.message);
    // The bytes are copied out before the libjpeg buffer is freed.
    if (rc == 0) out = QByteArray(reinterpret_cast<const char*>(w.buffer), qsizetype(w.size));
    if (w.created) jpeg_destroy_compress(&w.cinfo);
    // Freed on failure too, since jpeg_mem_dest may have allocated it before the jump.
    std::free(w.buffer);
    if (rc != 0) return IoResult::failure(msg);
    return IoResult::success();
}

} // namespace imaging::codec
