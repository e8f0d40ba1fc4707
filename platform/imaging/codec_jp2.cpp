// JPEG 2000 through OpenJPEG, as JP2 files or bare code streams: grey (1 to 16 bits), RGB and RGB with
// alpha; lossless writing, with the JP2 resolution box that OpenJPEG itself neither reads nor writes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include <openjpeg.h>

#include "platform/imaging/codec_support.h"

namespace imaging::codec {

namespace {

struct Stream {
    ImageSource* source = nullptr; // reading
    QByteArray* out = nullptr;     // writing
    qint64 size = 0;
    qint64 pos = 0;
};

// Reads at pos straight from the source, so OpenJPEG's seeks cost nothing. A short or failed read
// returns OPJ_SIZE_T(-1), which is how an OpenJPEG read callback signals the end of the stream. A
// position at or past size ends the stream the same way.
OPJ_SIZE_T jp2ReadData(void* buf, OPJ_SIZE_T n, void* user) {
    auto* s = static_cast<Stream*>(user);
    const qint64 count = s->pos < s->size ? s->source->read(s->pos, buf, qint64(n)) : 0;
    if (count <= 0) return OPJ_SIZE_T(-1);
    s->pos += count;
    return OPJ_SIZE_T(count);
}

// Writes at pos, growing the buffer first when the write reaches past its end. Any gap between the
// old end and pos, left by a seek or skip beyond the data, is zeroed. Example: old size 100, pos
// 120, n 10: the buffer grows to 130, bytes 100 to 119 become zero and bytes 120 to 129 get the
// data.
OPJ_SIZE_T jp2WriteData(void* buf, OPJ_SIZE_T n, void* user) {
    auto* s = static_cast<Stream*>(user);
    const qint64 end = s->pos + qint64(n);
    if (end > s->out->size()) {
        const qsizetype old = s->out->size();
        s->out->resize(qsizetype(end));
        std::memset(s->out->data() + old, 0, size_t(end - old));
    }
    std::memcpy(s->out->data() + s->pos, buf, n);
    s->pos = end;
    s->size = std::max(s->size, end);
    return n;
}

// Moves pos by n, forward or back; only a move to before the start is refused. A move past the end
// is allowed: a later read there ends the stream, and a later write zero-fills the gap.
OPJ_OFF_T jp2SkipData(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<Stream*>(user);
    if (s->pos + n < 0) return -1;
    s->pos += n;
    return n;
}

// Reading refuses a target beyond the source size. Writing, where source is null, accepts any
// non-negative offset, since jp2WriteData extends the buffer.
OPJ_BOOL jp2SeekData(OPJ_OFF_T n, void* user) {
    auto* s = static_cast<Stream*>(user);
    if (n < 0 || (s->source && n > s->size)) return OPJ_FALSE;
    s->pos = n;
    return OPJ_TRUE;
}

// user is the QString each codec collects its error text in. The first message is kept, and later
// ones leave it unchanged.
void jp2OnError(const char* msg, void* user) {
    auto* text = static_cast<QString*>(user);
    if (text->isEmpty()) *text = QString::fromLocal8Bit(msg).trimmed();
}

// Installed for warnings and info messages so that they are discarded.
void onQuiet(const char*, void*) {}

// Deleters that release the codec, stream and image on every return path, including the many early
// failures in decodeJp2 and encodeJp2.
struct CodecDeleter {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageDeleter {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageDeleter>;

// Big-endian reads, the byte order of JP2 box headers and code stream markers.
quint32 be32(const uchar* p) {
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}
quint16 be16(const uchar* p) {
    return quint16(p[0] << 8 | p[1]);
}

// Copies n bytes at an offset into out; false when they are not all there.
using ReadAt = std::function<bool(qint64 at, qint64 n, uchar* out)>;

// The lambda keeps a reference, so the source must outlive the returned ReadAt; each caller uses
// it only within its own call.
ReadAt readerOf(ImageSource& source) {
    return [&source](qint64 at, qint64 n, uchar* out) { return source.read(at, out, n) == n; };
}

ReadAt readerOf(const QByteArray& bytes) {
    return [&bytes](qint64 at, qint64 n, uchar* out) {
        // The bound is checked as n > size - at rather than at + n > size, so a huge at or n
        // cannot overflow.
        if (at < 0 || n < 0 || n > bytes.size() - at) return false;
        std::memcpy(out, bytes.constData() + at, size_t(n));
        return true;
    };
}

// Walks the boxes in [from, to) and returns the content range of the first box of the given type.
bool findBox(const ReadAt& read, qint64 from, qint64 to, const char* type, qint64& begin, qint64& end) {
    // Each box starts with a four-byte length and a four-byte type, and the length counts the
    // header too.
    qint64 at = from;
    uchar h[16];
    while (at + 8 <= to) {
        if (!read(at, 8, h)) return false;
        qint64 length = be32(h);
        qint64 header = 8;
        // Length 1 means a 64-bit length follows the type, making the header 16 bytes. It is
        // checked against the room left before it is narrowed to qint64, so a value beyond the
        // signed range cannot turn negative.
        if (length == 1) {
            if (at + 16 > to || !read(at + 8, 8, h + 8)) return false;
            const quint64 wide = quint64(be32(h + 8)) << 32 | be32(h + 12);
            if (wide > quint64(to - at)) return false;
            length = qint64(wide);
            header = 16;
        } else if (length == 0) {
            length = to - at;
        }
        // A length shorter than its own header would not advance at and would loop forever, and
        // one past to would read outside the range; both end the walk as a failure.
        if (length < header || length > to - at) return false;
        if (std::memcmp(h + 4, type, 4) == 0) {
            begin = at + header;
            end = at + length;
            return true;
        }
        // Sibling boxes are visited in order; a nested box is found by calling again with its
        // parent's content range.
        at += length;
    }
    return false;
}

// The most channels of any palette box in the JP2 header boxes. OpenJPEG turns a palette into that many
// new components, each as large as the one it maps.
int paletteChannels(ImageSource& source) {
    // Every jp2h box is searched, and every pclr box within each. Byte 2 of a palette box's
    // content is its channel count, so a header claiming 255 channels is charged as 255 against
    // the pixel budget in decodeJp2.
    const ReadAt read = readerOf(source);
    int channels = 0;
    qint64 at = 0, hb = 0, he = 0;
    while (findBox(read, at, source.size(), "jp2h", hb, he)) {
        qint64 sub = hb, pb = 0, pe = 0;
        uchar head[3];
        while (findBox(read, sub, he, "pclr", pb, pe)) {
            if (pe - pb >= 3 && read(pb, 3, head)) channels = std::max(channels, int(head[2]));
            sub = pe;
        }
        at = he;
    }
    return channels;
}

// What the size marker of a code stream says. OpenJPEG sets up every tile of every component while it
// reads the header, so a few bytes with tiles of one pixel can cost gigabytes before any check of ours.
struct CodeStreamSize {
    qint64 width = 0;
    qint64 height = 0;
    qint64 tiles = 0;
    int components = 0;
};

// Limits checked in decodeJp2 before OpenJPEG reads the header. kMaxTiles caps the tile count,
// kMaxTileComponents caps tiles times components, and kMaxHeaderBox caps the jp2h content at 16
// MiB.
constexpr qint64 kMaxTiles = 16384;
constexpr qint64 kMaxHeaderBox = qint64(16) << 20;
constexpr qint64 kMaxTileComponents = 65536;

// Reads the size marker, which must follow the start of the code stream (inside the first "jp2c" box of a
// JP2 file). False when it is not there or does not make sense; OpenJPEG then refuses the file itself.
bool readCodeStreamSize(ImageSource& source, bool jp2, CodeStreamSize& size) {
    // A bare code stream is read from the start of the source; a JP2 file only from the content of
    // its first jp2c box.
    const ReadAt read = readerOf(source);
    qint64 begin = 0, end = source.size();
    if (jp2 && !findBox(read, 0, source.size(), "jp2c", begin, end)) return false;
    uchar p[42];
    // The 42 bytes are the start-of-code-stream marker 0xff4f, then the size marker 0xff51 with
    // its length and capabilities, the fields below, and the two-byte component count at offset
    // 40.
    if (end - begin < 42 || !read(begin, 42, p) || be16(p) != 0xff4f || be16(p + 2) != 0xff51) return false;
    // Offsets 8 to 36 hold the image extent x1 and y1, the origin x0 and y0, the tile width and
    // height, and the tile grid origin tx0 and ty0.
    const qint64 x1 = be32(p + 8), y1 = be32(p + 12), x0 = be32(p + 16), y0 = be32(p + 20);
    const qint64 tw = be32(p + 24), th = be32(p + 28), tx0 = be32(p + 32), ty0 = be32(p + 36);
    // Empty images, zero tile sides and tile origins beyond the image are rejected, which keeps
    // the subtractions and divisions below positive.
    if (x1 <= x0 || y1 <= y0 || tw == 0 || th == 0 || tx0 >= x1 || ty0 >= y1) return false;
    size.width = x1 - x0;
    size.height = y1 - y0;
    // Tiles per row and per column, rounded up from the tile origin. Example: x1 1000, tx0 0 and
    // tw 256 give 4 across; y1 600, ty0 0 and th 256 give 3 down, 12 tiles in all.
    size.tiles = ((x1 - tx0 + tw - 1) / tw) * ((y1 - ty0 + th - 1) / th);
    size.components = be16(p + 40);
    return true;
}

// The resolution of a JP2 file from its display (else capture) resolution box, in dots per inch.
bool readResolution(ImageSource& source, double& dpiX, double& dpiY) {
    // Only the first jp2h box and the first res box within it are looked at.
    const ReadAt read = readerOf(source);
    qint64 hb = 0, he = 0, rb = 0, re = 0, b = 0, e = 0;
    if (!findBox(read, 0, source.size(), "jp2h", hb, he) || !findBox(read, hb, he, "res ", rb, re))
        return false;
    // The display resolution box is preferred and the capture one is the fallback.
    if (!findBox(read, rb, re, "resd", b, e) && !findBox(read, rb, re, "resc", b, e)) return false;
    uchar p[10];
    if (e - b < 10 || !read(b, 10, p)) return false;
    // Each direction is a numerator, a denominator and a signed decimal exponent giving grid
    // points per metre, vertical first.
    const double vn = be16(p), vd = be16(p + 2), hn = be16(p + 4), hd = be16(p + 6);
    const int ve = qint8(p[8]), he2 = qint8(p[9]);
    if (vd == 0 || hd == 0) return false;
    // Points per metre times 0.0254 gives dots per inch. Example: the 15000/127 with exponent 2
    // that resolutionFields writes for 300 dpi is 11811.02 per metre, which gives 300.0.
    dpiY = vn / vd * std::pow(10.0, ve) * 0.0254;
    dpiX = hn / hd * std::pow(10.0, he2) * 0.0254;
    return true;
}

// The most resolution levels that can be dropped while the image stays no smaller than its fit in box:
// each level halves both sides. 0 when the code stream allows none.
int reductionFor(opj_codec_t* codec, qint64 w, qint64 h, QSize box) {
    // The resolution count is the smallest over all components of the default tile's coding
    // parameters, so that every component can drop as many levels as the result.
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    if (!info) return 0;
    OPJ_UINT32 resolutions = 0;
    const opj_tccp_info_t* tccp = info->m_default_tile_info.tccp_info;
    for (OPJ_UINT32 i = 0; tccp && i < info->nbcomps; ++i)
        resolutions = i == 0 ? tccp[i].numresolutions : std::min(resolutions, tccp[i].numresolutions);
    opj_destroy_cstr_info(&info);
    // The target is the image scaled to fit the box with its aspect ratio kept, at least one pixel
    // each way.
    const QSize fit = QSize(int(w), int(h)).scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    int levels = 0;
    // At most resolutions - 1 levels can be dropped; the cap of 30 keeps the shift below within
    // range.
    while (levels + 1 < int(resolutions) && levels < 30) {
        const qint64 step = qint64(1) << (levels + 1);
        // Reduced sizes round up. Example: 4000 x 3000 into a 500 x 500 box fits to 500 x 375.
        // Steps 2, 4 and 8 give 2000 x 1500, 1000 x 750 and 500 x 375, all large enough, while
        // step 16 gives 250 wide. So 3 levels are dropped if the code stream has more than 3.
        if ((w + step - 1) / step < fit.width() || (h + step - 1) / step < fit.height()) break;
        ++levels;
    }
    return levels;
}

// Grid points per metre as numerator, denominator and exponent: dpi / 0.0254 = dpi * 5000 / 127.
void resolutionFields(int dpi, quint16& num, quint16& den, qint8& exp) {
    // den stays 127 and num takes the largest multiplier that fits 16 bits. Example: 300 dpi gives
    // 15000/127 x 10^2. Above 1310 dpi the multiplier becomes 5 with exponent 3. Above 13107 dpi
    // it becomes half the dpi with exponent 4, capped at 65535.
    den = 127;
    if (dpi * 50 <= 65535) {
        num = quint16(dpi * 50);
        exp = 2;
    } else if (dpi * 5 <= 65535) {
        num = quint16(dpi * 5);
        exp = 3;
    } else {
        num = quint16(std::min(65535, (dpi + 1) / 2));
        exp = 4;
    }
}

// Big-endian writers for the box that addResolution builds.
void putBe32(QByteArray& b, quint32 v) {
    for (int s = 24; s >= 0; s -= 8)
        b.append(char((v >> s) & 0xff));
}
void putBe16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xff));
}

// Appends a capture resolution box to the header box of a JP2 file written by OpenJPEG.
bool addResolution(QByteArray& file, int dpiX, int dpiY) {
    // d points into file as it was before the insert below, and it is only used before it.
    const auto* d = reinterpret_cast<const uchar*>(file.constData());
    qint64 hb = 0, he = 0;
    // The jp2h box must have an ordinary 8-byte header whose length matches its content, since
    // only that four-byte length is rewritten. An extended-length header fails this check, and the
    // caller then fails the write.
    if (!findBox(readerOf(file), 0, file.size(), "jp2h", hb, he) || hb < 8 ||
        be32(d + hb - 8) != quint32(he - hb + 8))
        return false;
    quint16 vn, vd, hn, hd;
    qint8 ve, hexp;
    resolutionFields(dpiY, vn, vd, ve);
    resolutionFields(dpiX, hn, hd, hexp);
    QByteArray res;
    // The res box is 26 bytes: its own 8-byte header plus a resc box of an 8-byte header and 10
    // bytes of content.
    putBe32(res, 8 + 8 + 10);
    res.append("res ", 4);
    putBe32(res, 8 + 10);
    res.append("resc", 4);
    // The resc content is the vertical numerator and denominator, then the horizontal ones, then
    // the vertical and horizontal exponents, the order readResolution expects.
    putBe16(res, vn);
    putBe16(res, vd);
    putBe16(res, hn);
    putBe16(res, hd);
    res.append(char(ve));
    res.append(char(hexp));
    // The res box goes at the end of the jp2h content, so only the jp2h length changes (it grows
    // by 26) and everything after the box shifts.
    const qint64 headerAt = hb - 8;
    const quint32 newLength = quint32(he - headerAt + res.size());
    file.insert(qsizetype(he), res);
    // The pointer is taken after the insert because inserting can reallocate the array.
    auto* w = reinterpret_cast<uchar*>(file.data()) + headerAt;
    w[0] = uchar(newLength >> 24);
    w[1] = uchar(newLength >> 16);
    w[2] = uchar(newLength >> 8);
    w[3] = uchar(newLength);
    return true;
}

// A component's sample as eight bits.
struct ComponentScale {
    // add shifts signed samples to start at zero, shift drops the low bits of samples wider than
    // eight, and precisions below eight are stretched instead. Example: a 4-bit 15 becomes 255, a
    // 12-bit 4095 shifted by 4 becomes 255, and a signed 8-bit -128 plus 128 becomes 0.
    int add = 0;
    int shift = 0;
    int prec = 8;
    int operator()(OPJ_INT32 v) const {
        v += add;
        if (prec < 8)
            v = v * 255 / ((1 << prec) - 1);
        else
            v >>= shift;
        return std::clamp(int(v), 0, 255);
    }
};

ComponentScale scaleOf(const opj_image_comp_t& c) {
    ComponentScale s;
    // prec is clamped to 1..31 so the shifts here and in operator() stay within an int.
    s.prec = int(std::clamp<OPJ_UINT32>(c.prec, 1, 31));
    s.add = c.sgnd ? 1 << (s.prec - 1) : 0;
    s.shift = s.prec > 8 ? s.prec - 8 : 0;
    return s;
}

} // namespace

IoResult decodeJp2(ImageSource& source, QImage& image, IOParams& params, QSize reduceTo) {
    // The first 12 bytes decide between a JP2 container and a bare code stream; anything not
    // detected as JP2 goes to the code stream reader.
    const bool jp2 = detectFileType(source.bytes(0, 12)) == FileType::Jp2;
    // OpenJPEG reads the header box whole before it looks at it: one as large as the file itself (a
    // sparse file of gigabytes) is refused first.
    qint64 hb = 0, he = 0;
    if (jp2 && findBox(readerOf(source), 0, source.size(), "jp2h", hb, he) && he - hb > kMaxHeaderBox)
        return IoResult::failure(QStringLiteral("a header box of %1 bytes is too large").arg(he - hb));
    QString error;
    // error collects the first OpenJPEG message through jp2OnError and serves as the failure text
    // where it is set.
    CodecPtr codec(opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec) return IoResult::failure(QStringLiteral("cannot start the JPEG 2000 reader"));
    opj_set_error_handler(codec.get(), jp2OnError, &error);
    opj_set_warning_handler(codec.get(), onQuiet, nullptr);
    opj_set_info_handler(codec.get(), onQuiet, nullptr);
    opj_dparameters_t dp;
    opj_set_default_decoder_parameters(&dp);
    if (!opj_setup_decoder(codec.get(), &dp)) return IoResult::failure(error);
    // Strict mode makes OpenJPEG fail on a truncated code stream instead of returning a partial
    // decode.
    opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE);

    // The stream keeps only a pointer to src. src is declared first, so it is destroyed after the
    // stream.
    Stream src;
    src.source = &source;
    src.size = source.size();
    StreamPtr stream(opj_stream_create(1 << 16, OPJ_TRUE));
    if (!stream) return IoResult::failure(QStringLiteral("cannot start the JPEG 2000 reader"));
    opj_stream_set_user_data(stream.get(), &src, nullptr);
    opj_stream_set_user_data_length(stream.get(), OPJ_UINT64(src.size));
    opj_stream_set_read_function(stream.get(), jp2ReadData);
    opj_stream_set_skip_function(stream.get(), jp2SkipData);
    opj_stream_set_seek_function(stream.get(), jp2SeekData);

    // These checks come before opj_read_header, which allocates per tile and component. When the
    // size marker cannot be parsed they are skipped and OpenJPEG judges the file. Example: 16384
    // tiles may have at most 4 components each.
    CodeStreamSize siz;
    if (readCodeStreamSize(source, jp2, siz)) {
        if (!sizeAllowed(siz.width, siz.height)) return IoResult::failure(sizeError(siz.width, siz.height));
        if (siz.tiles > kMaxTiles || siz.tiles * siz.components > kMaxTileComponents)
            return IoResult::failure(
                QStringLiteral("%1 tiles of %2 components are too many").arg(siz.tiles).arg(siz.components));
    }
    opj_image_t* raw = nullptr;
    // Whatever raw holds after a failed read is released here, since ImagePtr only takes it on
    // success.
    if (!opj_read_header(stream.get(), codec.get(), &raw)) {
        opj_image_destroy(raw);
        return IoResult::failure(error.isEmpty() ? QStringLiteral("damaged header") : error);
    }
    ImagePtr img(raw);
    // Extents are computed in 64 bits from the unsigned fields.
    const qint64 w = qint64(img->x1) - img->x0, h = qint64(img->y1) - img->y0;
    if (!sizeAllowed(w, h) || img->numcomps == 0) return IoResult::failure(sizeError(w, h));
    // OpenJPEG holds every component as 32-bit samples, filled even where the code stream has no data:
    // a header of a hundred bytes can ask for gigabytes. All components together get one image's budget.
    qint64 samples = 0, largest = 0;
    // Subsampled components can be smaller than the image, so each one's own width times height is
    // counted.
    for (OPJ_UINT32 i = 0; i < img->numcomps; ++i) {
        const qint64 one = qint64(img->comps[i].w) * img->comps[i].h;
        samples += one;
        largest = std::max(largest, one);
    }
    const int channels = jp2 ? paletteChannels(source) : 0;
    // Palette expansion adds that many components the size of the largest one. Example: a 1000 x
    // 1000 grey image with a three-channel palette counts 1,000,000 + 3,000,000 samples.
    samples += channels * largest;
    if (samples > kMaxPixels)
        return IoResult::failure(QStringLiteral("image size %1 x %2 with %3 components is too large")
                                     .arg(w)
                                     .arg(h)
                                     .arg(qint64(img->numcomps) + channels));
    // Reduction is requested only when the image exceeds the box on some side.
    if (reduceTo.isValid() && !reduceTo.isEmpty() && (w > reduceTo.width() || h > reduceTo.height())) {
        const int levels = reductionFor(codec.get(), w, h, reduceTo);
        if (levels > 0 && !opj_set_decoded_resolution_factor(codec.get(), OPJ_UINT32(levels)))
            return IoResult::failure(error.isEmpty() ? QStringLiteral("damaged header") : error);
    }
    if (!opj_decode(codec.get(), stream.get(), img.get()) || !opj_end_decompress(codec.get(), stream.get()))
        return IoResult::failure(error.isEmpty() ? QStringLiteral("damaged image data") : error);

    // From here the component count and sizes are those after decoding, including palette
    // expansion and any reduction.
    const OPJ_UINT32 n = img->numcomps;
    const opj_image_comp_t* c = img->comps;
    // Every component must hold data and share the first one's size, so one stride serves them all
    // below.
    for (OPJ_UINT32 i = 0; i < n; ++i)
        if (!c[i].data || c[i].w != c[0].w || c[i].h != c[0].h)
            return IoResult::failure(QStringLiteral("components of different sizes are not supported"));
    const int cw = int(c[0].w), ch = int(c[0].h);
    if (!sizeAllowed(cw, ch)) return IoResult::failure(sizeError(cw, ch));
    int alphaIndex = -1;
    // If several components are marked as alpha, the last one is used.
    for (OPJ_UINT32 i = 0; i < n; ++i)
        if (c[i].alpha) alphaIndex = int(i);
    // Three or more non-alpha components are read as colour. One or two are grey, and grey with
    // alpha takes the colour path below.
    const OPJ_UINT32 colours = n - (alphaIndex >= 0 ? 1 : 0);
    const bool colour = colours >= 3;
    // sYCC is converted to RGB per pixel below. sRGB, unspecified and unknown spaces are taken as
    // RGB, and any other colour space is refused.
    const bool ycc = colour && img->color_space == OPJ_CLRSPC_SYCC;
    if (colour && img->color_space != OPJ_CLRSPC_SRGB && img->color_space != OPJ_CLRSPC_SYCC &&
        img->color_space != OPJ_CLRSPC_UNSPECIFIED && img->color_space != OPJ_CLRSPC_UNKNOWN)
        return IoResult::failure(QStringLiteral("unsupported colour space"));

    QImage out;
    const size_t stride = c[0].w;
    // One-bit grey without alpha becomes a mono image where 0 is black and 1 is white.
    if (!colour && c[0].prec == 1 && alphaIndex < 0) {
        out = QImage(cw, ch, QImage::Format_Mono);
        out.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        if (out.isNull()) return IoResult::failure(QStringLiteral("out of memory for the image"));
        // A signed one-bit sample is -1 or 0; adding 1 maps it to 0 or 1 before its low bit is
        // tested.
        const int add = c[0].sgnd ? 1 : 0;
        for (int y = 0; y < ch; ++y) {
            uchar* dst = out.scanLine(y);
            // Each row is cleared first because bits are only ever set, which also leaves the
            // padding bits at the row's end zero.
            std::memset(dst, 0, size_t(out.bytesPerLine()));
            const OPJ_INT32* src = c[0].data + size_t(y) * stride;
            for (int x = 0; x < cw; ++x)
                if ((src[x] + add) & 1) dst[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    } else if (!colour && alphaIndex < 0) {
        out = QImage(cw, ch, QImage::Format_Grayscale8);
        if (out.isNull()) return IoResult::failure(QStringLiteral("out of memory for the image"));
        const ComponentScale s = scaleOf(c[0]);
        for (int y = 0; y < ch; ++y) {
            uchar* dst = out.scanLine(y);
            const OPJ_INT32* src = c[0].data + size_t(y) * stride;
            for (int x = 0; x < cw; ++x)
                dst[x] = uchar(s(src[x]));
        }
    } else {
        out = QImage(cw, ch, alphaIndex >= 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (out.isNull()) return IoResult::failure(QStringLiteral("out of memory for the image"));
        // For grey with alpha all three colour indices are 0, so red, green and blue repeat the
        // grey value.
        const int ri = 0, gi = colour ? 1 : 0, bi = colour ? 2 : 0;
        const ComponentScale sr = scaleOf(c[ri]), sg = scaleOf(c[gi]), sb = scaleOf(c[bi]);
        const ComponentScale sa = alphaIndex >= 0 ? scaleOf(c[alphaIndex]) : ComponentScale{};
        for (int y = 0; y < ch; ++y) {
            auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
            const size_t row = size_t(y) * stride;
            for (int x = 0; x < cw; ++x) {
                int r = sr(c[ri].data[row + size_t(x)]), g = sg(c[gi].data[row + size_t(x)]),
                    b = sb(c[bi].data[row + size_t(x)]);
                if (ycc) {
                    // Full-range YCbCr to RGB with the BT.601 coefficients, applied after scaling
                    // to 8 bits, so the chroma offset is 128.
                    const double yy = r, cb = g - 128.0, cr = b - 128.0;
                    r = std::clamp(int(std::lround(yy + 1.402 * cr)), 0, 255);
                    g = std::clamp(int(std::lround(yy - 0.344136 * cb - 0.714136 * cr)), 0, 255);
                    b = std::clamp(int(std::lround(yy + 1.772 * cb)), 0, 255);
                }
                const int a = alphaIndex >= 0 ? sa(c[alphaIndex].data[row + size_t(x)]) : 255;
                dst[x] = qRgba(r, g, b, a);
            }
        }
    }

    double dx = 0, dy = 0;
    // Only JP2 files carry resolution boxes; bare code streams get the default dpi.
    const bool hasRes = jp2 && readResolution(source, dx, dy);
    image = out;
    // The size of the image read at full resolution, a reduced read's too: that of its components,
    // which a code stream may sample more coarsely than its grid (all of them alike, as checked above).
    const auto full = [](OPJ_UINT32 from, OPJ_UINT32 to, OPJ_UINT32 step) {
        const qint64 d = std::max<OPJ_UINT32>(step, 1);
        return int((qint64(to) + d - 1) / d - (qint64(from) + d - 1) / d);
    };
    params.width = full(img->x0, img->x1, c[0].dx);
    params.height = full(img->y0, img->y1, c[0].dy);
    params.dpiX = hasRes ? usableDpi(dx) : kDefaultDpi;
    params.dpiY = hasRes ? usableDpi(dy) : kDefaultDpi;
    // Precision and sample count describe the decoded components, palette expansion included.
    params.bitsPerSample = int(c[0].prec);
    params.samplesPerPixel = int(n);
    return IoResult::success();
}

IoResult encodeJp2(const QImage& source, const IOParams& params, bool codeStream, QByteArray& out) {
    QImage img = writableLayout(source);
    // A mono image with a pure black-and-white table stays one-bit. Any other mono or indexed
    // image is converted by its table to grey, ARGB or RGB.
    const bool bilevel = img.format() == QImage::Format_Mono && isBlackWhite(img.colorTable());
    if (!bilevel && (img.format() == QImage::Format_Mono || img.format() == QImage::Format_Indexed8))
        img = img.convertToFormat(isGreyTable(img.colorTable()) ? QImage::Format_Grayscale8
                                  : img.hasAlphaChannel()       ? QImage::Format_ARGB32
                                                                : QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    const bool grey = bilevel || img.format() == QImage::Format_Grayscale8;
    const bool alpha = img.format() == QImage::Format_ARGB32;
    // Grey gives one component, RGB three, and ARGB four, with the fourth marked as alpha below.
    const OPJ_UINT32 n = grey ? 1 : (alpha ? 4 : 3);

    // All four entries are zeroed, but only the first n are filled and used.
    opj_image_cmptparm_t parms[4];
    std::memset(parms, 0, sizeof parms);
    for (OPJ_UINT32 i = 0; i < n; ++i) {
        parms[i].dx = parms[i].dy = 1;
        parms[i].w = OPJ_UINT32(w);
        parms[i].h = OPJ_UINT32(h);
        parms[i].prec = bilevel ? 1 : 8;
        parms[i].sgnd = 0;
    }
    ImagePtr image(opj_image_create(n, parms, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    if (!image) return IoResult::failure(QStringLiteral("out of memory for the image"));
    image->x0 = image->y0 = 0;
    image->x1 = OPJ_UINT32(w);
    image->y1 = OPJ_UINT32(h);
    if (alpha) image->comps[3].alpha = 1;

    // One-bit samples are written with 1 meaning white, the meaning decodeJp2 gives them. A table
    // that starts with white therefore has its bits flipped, because its bit 0 is white.
    const bool whiteFirst = bilevel && img.colorTable()[0] == qRgb(255, 255, 255);
    for (int y = 0; y < h; ++y) {
        const uchar* src = img.constScanLine(y);
        const size_t row = size_t(y) * size_t(w);
        if (bilevel) {
            for (int x = 0; x < w; ++x) {
                // Mono rows pack eight pixels per byte, with the first pixel in the top bit.
                const int bit = (src[x >> 3] >> (7 - (x & 7))) & 1;
                image->comps[0].data[row + size_t(x)] = whiteFirst ? 1 - bit : bit;
            }
        } else if (grey) {
            for (int x = 0; x < w; ++x)
                image->comps[0].data[row + size_t(x)] = src[x];
        } else {
            const auto* px = reinterpret_cast<const QRgb*>(src);
            for (int x = 0; x < w; ++x) {
                image->comps[0].data[row + size_t(x)] = qRed(px[x]);
                image->comps[1].data[row + size_t(x)] = qGreen(px[x]);
                image->comps[2].data[row + size_t(x)] = qBlue(px[x]);
                if (alpha) image->comps[3].data[row + size_t(x)] = qAlpha(px[x]);
            }
        }
    }

    opj_cparameters_t cp;
    opj_set_default_encoder_parameters(&cp);
    // One quality layer with rate 0 and the reversible wavelet keeps the encoding lossless.
    cp.tcp_numlayers = 1;
    cp.tcp_rates[0] = 0; // lossless
    cp.cp_disto_alloc = 1;
    cp.irreversible = 0;
    // The reversible colour transform is used only when there are three or more components.
    cp.tcp_mct = n >= 3 ? 1 : 0;
    // Every further resolution level halves the image; the smallest one must keep at least one pixel.
    int levels = 6;
    while (levels > 1 && (1 << (levels - 1)) > std::min(w, h))
        --levels;
    cp.numresolution = levels;

    QString error;
    CodecPtr codec(opj_create_compress(codeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    if (!codec) return IoResult::failure(QStringLiteral("cannot start the JPEG 2000 writer"));
    opj_set_error_handler(codec.get(), jp2OnError, &error);
    opj_set_warning_handler(codec.get(), onQuiet, nullptr);
    opj_set_info_handler(codec.get(), onQuiet, nullptr);
    if (!opj_setup_encoder(codec.get(), &cp, image.get())) return IoResult::failure(error);

    out.clear();
    Stream dst;
    dst.out = &out;
    // OPJ_FALSE makes this an output stream.
    StreamPtr stream(opj_stream_create(1 << 16, OPJ_FALSE));
    if (!stream) return IoResult::failure(QStringLiteral("cannot start the JPEG 2000 writer"));
    opj_stream_set_user_data(stream.get(), &dst, nullptr);
    opj_stream_set_write_function(stream.get(), jp2WriteData);
    opj_stream_set_skip_function(stream.get(), jp2SkipData);
    opj_stream_set_seek_function(stream.get(), jp2SeekData);
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get()))
        return IoResult::failure(error.isEmpty() ? QStringLiteral("cannot encode the image") : error);
    stream.reset();
    out.resize(qsizetype(dst.size));
    // The resolution box is added only to JP2 files, and only when both resolutions are positive.
    if (!codeStream && params.dpiX > 0 && params.dpiY > 0 && !addResolution(out, params.dpiX, params.dpiY))
        return IoResult::failure(QStringLiteral("cannot add the resolution box"));
    return IoResult::success();
}

} // namespace imaging::codec
