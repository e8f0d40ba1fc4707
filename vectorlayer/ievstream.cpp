// Writer and reader of the "IEV" object stream (versions 49 to 84 read, 84 written).
#include "vectorlayer/ievstream.h"

#include <QBuffer>
#include <QtEndian>

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace iev {

// The offset counts from the start of the inflated object list when inObjectList is set, and from
// the start of the stream otherwise.
QString StreamError::text() const {
    return inObjectList ? QStringLiteral("%1 (object list, byte %2)").arg(what).arg(offset)
                        : QStringLiteral("%1 (byte %2)").arg(what).arg(offset);
}

namespace {

constexpr char kMagic[3] = {'I', 'E', 'V'};
// The standard eight-byte signature that begins every PNG file; ReadPng checks a picture against
// it.
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The smallest record any version writes (rectangle, kind, own kind, name length, id, pen,
// brush, style); counts are checked against it before anything is reserved.
constexpr qint64 kMinRecordBytes = 41;
// No inflated part may exceed this (ten thousand objects take a few megabytes); deflate never
// packs more than 1032 bytes into one.
constexpr qint64 kMaxInflated = qint64(256) << 20;
constexpr qint64 kMaxDeflateRatio = 1032;

// ---------------------------------------------------------------- writing

class ByteWriter {
public:
    // Appends to the caller's array in little-endian order, with no limits of its own; the caller
    // owns the array and must keep it alive while the writer is in use.
    explicit ByteWriter(QByteArray& out) : out_(out) {}
    void u8(quint8 v) { out_.append(static_cast<char>(v)); }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void i32(qint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out_.append(b, 4);
    }
    // Writes the same four bytes as i32, so a colour's bit pattern survives unchanged.
    void u32(quint32 v) { i32(static_cast<qint32>(v)); }
    // Copies the IEEE bits of the double into an integer, so the byte order can be fixed without
    // converting the value.
    void f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        out_.append(b, 8);
    }
    void raw(const char* p, qsizetype n) { out_.append(p, n); }
    // Writes a four-byte length and then the bytes, with no terminator; ByteReader::text reads
    // this same layout.
    void text(const QByteArray& t) {
        i32(static_cast<qint32>(t.size()));
        out_.append(t);
    }
    // Writes a flag byte and, if a font is present, five i32, eight u8 and the 32 face bytes: 60
    // bytes in all. ReadFont reads them in the same order.
    void font(const std::optional<TLogFontA>& f) {
        boolean(f.has_value());
        if (!f) return;
        i32(f->height);
        i32(f->width);
        i32(f->escapement);
        i32(f->orientation);
        i32(f->weight);
        u8(f->italic);
        u8(f->underline);
        u8(f->strikeOut);
        u8(f->charSet);
        u8(f->outPrecision);
        u8(f->clipPrecision);
        u8(f->quality);
        u8(f->pitchAndFamily);
        // All 32 bytes are written, including anything after the first NUL.
        raw(f->faceName.data(), 32);
    }

private:
    QByteArray& out_;
};

// Throws on failure, and EncodeObjectStream lets the exception pass to its caller.
QByteArray EncodePng(const QImage& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "PNG")) throw std::runtime_error("a picture could not be encoded as PNG");
    return png;
}

// The field order must match what ReadRecord reads for the written version. Every branch here has
// a matching branch there, and a field moved on one side shifts every later field of the record.
// The handle comes first because readers from version 60 on read it and drop it.
void WriteRecord(ByteWriter& w, qint32 handle, const TIEVObject& o) {
    w.i32(handle);
    w.i32(o.rect.left);
    w.i32(o.rect.top);
    w.i32(o.rect.right);
    w.i32(o.rect.bottom);
    w.u8(o.kind);
    w.boolean(o.aspectRatio);
    w.u8(o.myKind);
    w.u8(o.blendOperation);
    w.i32(o.layer);
    w.boolean(o.softShadow.enabled);
    w.f64(o.softShadow.radius);
    w.i32(o.softShadow.offsetX);
    w.i32(o.softShadow.offsetY);
    w.i32(o.softShadow.intensity);
    // Writes the colour's three low bytes, highest first. ReadRecord rebuilds the colour from
    // them, so 0x112233 is written as 0x11, 0x22, 0x33 and read back as 0x112233.
    w.u8((o.softShadow.color >> 16) & 0xFF);
    w.u8((o.softShadow.color >> 8) & 0xFF);
    w.u8(o.softShadow.color & 0xFF);
    w.text(o.name);
    w.i32(o.id);
    w.u32(o.penColor);
    w.u8(o.penStyle);
    w.i32(o.penWidth);
    w.u32(o.brushColor);
    w.u8(o.brushStyle);
    w.u8(o.style);
    w.i32(o.transparency);
    w.boolean(o.boxHighlight);
    w.u8(o.fontQuality);
    w.text(o.userData);
    if (o.kind == iekNONE) w.i32(0); // a group without members, so that the reader reads it back

    if (o.kind == iekLINELABEL) {
        w.u32(o.labelBrushColor);
        w.u8(o.labelBrushStyle);
        w.u8(o.labelPosition);
        w.u8(o.labelBorder);
    }
    if (o.kind == iekLINE || o.kind == iekLINELABEL) {
        w.u8(o.beginShape);
        w.u8(o.endShape);
        w.i32(o.shapeWidth);
        w.i32(o.shapeHeight);
    }
    if (o.kind == iekARC) {
        w.f64(o.arcStartAngle);
        w.f64(o.arcEndAngle);
    }
    if (o.kind == iekBITMAP) {
        w.i32(o.bitmapIndex);
        w.boolean(o.bitmapBorder);
        w.text(o.text);
    }
    // IsTextKind includes iekLINELABEL, so a line label writes both the line block above and this
    // text block.
    if (IsTextKind(o.kind)) {
        w.u8(o.textAlign);
        w.boolean(o.textAutoSize);
        w.text(o.text);
        w.font(o.font);
        w.i32(static_cast<qint32>(o.curvePoints.size()));
        // The rotation is written only when points exist, matching the reader, which reads it only
        // for a non-zero point count.
        if (!o.curvePoints.empty()) {
            for (const TIEVPointF& p : o.curvePoints) {
                w.f64(p.x);
                w.f64(p.y);
            }
            w.i32(o.curveCharRot);
        }
        w.boolean(o.textMaintainAlignmentOnRotate);
    }
    if (o.kind == iekMEMO) {
        w.text(o.text);
        w.font(o.font);
        w.boolean(o.memoCharIndexes.has_value());
        if (o.memoCharIndexes) {
            // One index per character, whatever the list holds.
            const std::vector<qint32>& ix = *o.memoCharIndexes;
            // The reader takes the number of indexes from the text length, since no count is
            // stored, so exactly text.size() values must follow.
            for (qsizetype i = 0; i < o.text.size(); ++i)
                w.i32(i < static_cast<qsizetype>(ix.size()) ? ix[static_cast<size_t>(i)] : 0);
        }
        w.i32(static_cast<qint32>(o.memoAttributes.size()));
        for (const TIEMemoAttribute& a : o.memoAttributes)
            w.raw(reinterpret_cast<const char*>(a.data()), kMemoAttributeSize);
        w.boolean(o.fontLocked);
        w.boolean(o.textAutoSize);
        w.i32(o.memoLineSpace);
        w.u32(o.memoBorderColor);
        w.u8(o.memoBorderStyle);
        w.u8(o.textAlign);
        w.i32(o.memoFixedHeight);
        w.boolean(o.memoHasBitmap);
        if (o.memoHasBitmap) {
            w.i32(o.bitmapIndex);
            w.boolean(o.bitmapBorder);
        }
        w.f64(o.memoMarginLeft);
        w.f64(o.memoMarginTop);
        w.f64(o.memoMarginRight);
        w.f64(o.memoMarginBottom);
        w.u8(o.memoCharsBrushStyle);
    }
    // Written for every kind, between the memo and ruler blocks, because ReadRecord reads it at
    // that point for any kind.
    w.boolean(o.textEditable);
    if (o.kind == iekRULER) {
        w.u8(o.rulerUnit);
        w.u8(o.rulerType);
        w.font(o.font);
    }
    if (o.kind == iekPOLYLINE) {
        w.i32(static_cast<qint32>(o.polyPoints.size()));
        for (const TIEVPoint& p : o.polyPoints) {
            w.i32(p.x);
            w.i32(p.y);
        }
        w.i32(o.polyMinX);
        w.i32(o.polyMinY);
        w.i32(o.polyMaxX);
        w.i32(o.polyMaxY);
        w.boolean(o.polylineClosed);
    }
    if (o.kind == iekANGLE) {
        for (const TIEVPoint& p : o.anglePoints) {
            w.i32(p.x);
            w.i32(p.y);
        }
        w.font(o.font);
    }
    if (o.kind == iekEXTENDED) w.boolean(false); // no extended-object class exists here
}

// compressBound gives the worst-case output size, and the array is cut to the size compress2
// reports. The zlib format that compress2 produces is what Inflate's inflateInit expects.
QByteArray Deflate(const QByteArray& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(plain.constData()),
                             static_cast<uLong>(plain.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) throw std::runtime_error("the object list could not be compressed");
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

// ---------------------------------------------------------------- reading

struct ParseFailure {
    qint64 offset;
    QString what;
};

// Reads from a view it does not own, so the data must outlive the reader. Every read goes through
// need, so running past the end throws a ParseFailure instead of reading outside the view.
class ByteReader {
public:
    ByteReader(QByteArrayView data, qint64 base) : data_(data), base_(base) {}

    qint64 offset() const { return base_ + pos_; }
    qint64 remaining() const { return data_.size() - pos_; }
    QByteArrayView rest() const { return data_.sliced(pos_); }
    // Checks first and then advances, so a failed skip leaves the position where it was.
    void skip(qint64 n) { need(n, "data"), pos_ += n; }

    quint8 u8(const char* what) {
        need(1, what);
        return static_cast<quint8>(data_[pos_++]);
    }
    bool boolean(const char* what) { return u8(what) != 0; }
    qint32 i32(const char* what) {
        need(4, what);
        const qint32 v = qFromLittleEndian<qint32>(data_.data() + pos_);
        pos_ += 4;
        return v;
    }
    quint32 u32(const char* what) { return static_cast<quint32>(i32(what)); }
    double f64(const char* what) {
        need(8, what);
        const quint64 bits = qFromLittleEndian<quint64>(data_.data() + pos_);
        pos_ += 8;
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    QByteArrayView bytes(qint64 n, const char* what) {
        need(n, what);
        QByteArrayView v = data_.sliced(pos_, n);
        pos_ += n;
        return v;
    }
    // A count of items of itemBytes each that must fit into what remains.
    qint64 count(const char* what, qint64 itemBytes) {
        const qint64 at = offset();
        const qint32 n = i32(what);
        if (n < 0 || n > remaining() / itemBytes)
            throw ParseFailure{at, QStringLiteral("%1 %2 does not fit into the %3 bytes left")
                                       .arg(QString::fromLatin1(what))
                                       .arg(n)
                                       .arg(remaining())};
        return n;
    }
    // A count with one-byte items is exactly a length that must fit into what remains; the bytes
    // are then copied out of the view.
    QByteArray text(const char* what) {
        const qint64 n = count(what, 1);
        return bytes(n, what).toByteArray();
    }
    [[noreturn]] void fail(qint64 at, const QString& what) const { throw ParseFailure{at, what}; }

private:
    // A negative n fails as well as one larger than what remains.
    void need(qint64 n, const char* what) const {
        if (n < 0 || n > remaining())
            throw ParseFailure{
                offset(), QStringLiteral("the stream ends inside the %1").arg(QString::fromLatin1(what))};
    }

    QByteArrayView data_;
    qint64 base_ = 0;
    qint64 pos_ = 0;
};

// An enumeration byte outside its range takes the safe default.
template <typename E> E EnumOr(quint8 v, int last, E fallback) {
    // last is inclusive. For example, with last 3, a byte of 3 is kept and a byte of 4 gives
    // fallback.
    return v <= last ? static_cast<E>(v) : fallback;
}

// Inflates one zlib stream from the start of in; fails on a damaged stream, one that ends early,
// or one that inflates beyond cap bytes. Bytes after the end of the zlib stream are ignored.
bool Inflate(QByteArrayView in, qint64 cap, QByteArray& out, QString& why) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        why = QStringLiteral("the decompressor could not be started");
        return false;
    }
    out.clear();
    // Starts at four times the input size, at least 4096 bytes, never above cap. For example, 500
    // input bytes with a cap of 10000 start at 4096 and double to 8192 and then 10000.
    qint64 chunk = std::min<qint64>(cap, std::max<qint64>(4096, in.size() * 4));
    out.resize(static_cast<qsizetype>(chunk));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(std::min<qint64>(in.size(), std::numeric_limits<uInt>::max()));
    qint64 produced = 0;
    int rc = Z_OK;
    for (;;) {
        // A full buffer grows by doubling up to cap; once a buffer of cap bytes is full without
        // the stream's end, inflating stops with an error.
        if (produced == out.size()) {
            if (out.size() >= cap) {
                rc = Z_BUF_ERROR;
                why = QStringLiteral("the compressed part inflates beyond %1 bytes").arg(cap);
                break;
            }
            out.resize(static_cast<qsizetype>(std::min<qint64>(cap, out.size() * 2)));
        }
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        zs.avail_out =
            static_cast<uInt>(std::min<qint64>(out.size() - produced, std::numeric_limits<uInt>::max()));
        const uInt before = zs.avail_out;
        rc = inflate(&zs, Z_NO_FLUSH);
        produced += before - zs.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            why = QStringLiteral("the compressed part is damaged (%1)")
                      .arg(QString::fromLatin1(zs.msg ? zs.msg : "zlib error"));
            break;
        }
        // With no input left and output room still free, zlib can make no progress, so the stream
        // is cut short.
        if (zs.avail_in == 0 && zs.avail_out != 0) {
            rc = Z_DATA_ERROR;
            why = QStringLiteral("the compressed part ends early");
            break;
        }
    }
    inflateEnd(&zs);
    // On failure, out is left untrimmed and why holds the reason; only success trims out to the
    // produced bytes.
    if (rc != Z_STREAM_END) return false;
    out.truncate(static_cast<qsizetype>(produced));
    return true;
}

// Bounds the inflated size by the deflate ratio plus 64 bytes for small inputs. For example, 1000
// compressed bytes allow 1032064, and any large input is held to kMaxInflated.
qint64 InflateCap(qint64 compressedBytes) {
    return std::min(kMaxInflated, compressedBytes * kMaxDeflateRatio + 64);
}

// A PNG image has no length in front of it: its end is found by walking its chunks to IEND.
QImage ReadPng(ByteReader& r) {
    // Each chunk is a four-byte big-endian length and a four-byte type, then its data and a
    // four-byte CRC, hence the len + 4 skip. The walk stops after the IEND chunk; checking the
    // CRCs is left to the decoder.
    const qint64 start = r.offset();
    const QByteArrayView all = r.rest();
    const QByteArrayView sig = r.bytes(8, "PNG signature");
    if (std::memcmp(sig.data(), kPngSignature, 8) != 0)
        r.fail(start, QStringLiteral("a picture is not a PNG image"));
    for (;;) {
        const QByteArrayView head = r.bytes(8, "PNG chunk header");
        const quint32 len = qFromBigEndian<quint32>(head.data());
        // PNG limits chunk lengths to 2^31 - 1, and rejecting anything larger also keeps len + 4
        // from growing without bound.
        if (len > 0x7FFFFFFFu)
            r.fail(r.offset() - 8, QStringLiteral("a PNG chunk is %1 bytes long").arg(len));
        r.bytes(static_cast<qint64>(len) + 4, "PNG chunk");
        if (std::memcmp(head.data() + 4, "IEND", 4) == 0) break;
    }
    // Exactly the bytes from the signature through IEND's CRC go to the decoder.
    const QByteArrayView png = all.first(r.offset() - start);
    QImage img;
    if (!img.loadFromData(png, "PNG") || img.isNull())
        r.fail(start, QStringLiteral("a PNG picture cannot be decoded"));
    return img;
}

// Streams of version 50 and earlier hold a BMP file; its header gives its size.
QImage ReadBmp(ByteReader& r) {
    const qint64 start = r.offset();
    const QByteArrayView all = r.rest();
    const QByteArrayView head = r.bytes(14, "BMP header");
    if (head[0] != 'B' || head[1] != 'M') r.fail(start, QStringLiteral("a picture is not a BMP image"));
    // The file size sits in bytes 2 to 5 of the 14-byte file header. It is checked against what
    // remains before use, so a size of 1000 reads the header and then skips 986 more bytes.
    const quint32 size = qFromLittleEndian<quint32>(head.data() + 2);
    if (size < 26 || size > static_cast<quint64>(all.size()))
        r.fail(start, QStringLiteral("a BMP picture claims %1 bytes").arg(size));
    r.bytes(size - 14, "BMP picture");
    QImage img;
    if (!img.loadFromData(all.first(size), "BMP") || img.isNull())
        r.fail(start, QStringLiteral("a BMP picture cannot be decoded"));
    return img;
}

// Versions 55 to 60: the alpha rows, last row first, one byte per pixel, deflated.
void ReadAlphaPlane(ByteReader& r, QImage& img) {
    const qint64 at = r.offset();
    const qint64 len = r.count("alpha plane length", 1);
    const QByteArrayView packed = r.bytes(len, "alpha plane");
    const qint64 w = img.width();
    const qint64 h = img.height();
    QByteArray alpha;
    QString why;
    // A cap of one byte more than the plane needs lets the size check below report a slightly
    // oversized plane with its numbers, while anything larger stops inflating early.
    if (!Inflate(packed, std::min(InflateCap(len), w * h + 1), alpha, why)) r.fail(at, why);
    if (alpha.size() != w * h)
        r.fail(at, QStringLiteral("the alpha plane holds %1 bytes for %2 × %3 pixels")
                       .arg(alpha.size())
                       .arg(w)
                       .arg(h));
    // ARGB32 gives each pixel a 32-bit QRgb whose alpha can be set directly.
    img = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        // The plane stores rows bottom-up, so image row y takes plane row h - 1 - y; with h = 3,
        // row 0 takes plane row 2.
        const uchar* src = reinterpret_cast<const uchar*>(alpha.constData()) + (h - 1 - y) * w;
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), src[x]);
    }
}

std::optional<TLogFontA> ReadFont(ByteReader& r) {
    if (!r.boolean("font flag")) return std::nullopt;
    TLogFontA f;
    f.height = r.i32("font");
    f.width = r.i32("font");
    f.escapement = r.i32("font");
    f.orientation = r.i32("font");
    f.weight = r.i32("font");
    f.italic = r.u8("font");
    f.underline = r.u8("font");
    f.strikeOut = r.u8("font");
    f.charSet = r.u8("font");
    f.outPrecision = r.u8("font");
    f.clipPrecision = r.u8("font");
    f.quality = r.u8("font");
    f.pitchAndFamily = r.u8("font");
    const QByteArrayView face = r.bytes(32, "font face name");
    // The face is copied as 32 raw bytes; FaceName later stops at the first NUL, or takes all 32
    // bytes if there is none.
    std::memcpy(f.faceName.data(), face.data(), 32);
    return f;
}

// Gives ruler and angle records that carry no font the template's font with the given height and
// the face "Arial".
TLogFontA OlderFont(const TLogFontA& templateFont, qint32 height) {
    TLogFontA f = templateFont;
    f.height = height;
    SetFaceName(f, "Arial");
    return f;
}

// A negative index means no picture and becomes -1. A non-negative index must name a picture that
// was actually read; entries with a reference count of 0 stay null and are refused. For example,
// with 3 entries, index 3 fails.
qint32 ReadPictureIndex(ByteReader& r, const std::vector<QImage>& pictures) {
    const qint64 at = r.offset();
    const qint32 index = r.i32("picture index");
    if (index < 0) return -1;
    if (index >= static_cast<qint64>(pictures.size()) || pictures[static_cast<size_t>(index)].isNull())
        r.fail(at, QStringLiteral("picture index %1 refers to no picture (%2 entries)")
                       .arg(index)
                       .arg(pictures.size()));
    return index;
}

// Fields that a version does not store keep the values in d.base. Some, such as the soft shadow,
// user data, curve and memo margins, are instead set to fixed values, so the base cannot change
// them for old streams.
TIEVObject ReadRecord(ByteReader& r, int v, const ParseDefaults& d, const std::vector<QImage>& pictures) {
    TIEVObject o = d.base;
    // The handle is read only to step over it.
    if (v >= 60) r.i32("handle");
    o.rect.left = r.i32("rectangle");
    o.rect.top = r.i32("rectangle");
    o.rect.right = r.i32("rectangle");
    o.rect.bottom = r.i32("rectangle");
    const qint64 kindAt = r.offset();
    const quint8 kind = r.u8("kind");
    // An unknown kind fails, unlike the other enumeration bytes, because the kind decides which
    // blocks follow and the rest of the record could not be found.
    if (kind >= kObjectKindCount) r.fail(kindAt, QStringLiteral("unknown object kind %1").arg(kind));
    o.kind = static_cast<TIEVObjectKind>(kind);
    o.aspectRatio = v >= 77 ? r.boolean("aspect ratio") : false;
    o.myKind = r.u8("own kind");
    o.blendOperation =
        v >= 82 ? EnumOr<TIERenderOperation>(r.u8("blend operation"), kLastRenderOperation, ielNormal)
                : ielNormal;
    o.layer = v >= 83 ? r.i32("layer") : 0;
    if (v >= 61) {
        o.softShadow.enabled = r.boolean("soft shadow");
        o.softShadow.radius = r.f64("soft shadow");
        o.softShadow.offsetX = r.i32("soft shadow");
        o.softShadow.offsetY = r.i32("soft shadow");
    } else {
        o.softShadow.enabled = false;
        o.softShadow.radius = 3.0;
        o.softShadow.offsetX = 2;
        o.softShadow.offsetY = 2;
    }
    if (v >= 79) {
        o.softShadow.intensity = r.i32("soft shadow");
        const quint8 b = r.u8("soft shadow colour");
        const quint8 g = r.u8("soft shadow colour");
        const quint8 red = r.u8("soft shadow colour");
        // Rebuilds the colour from the three bytes that WriteRecord writes, highest first.
        o.softShadow.color = (TColor(b) << 16) | (TColor(g) << 8) | red;
    } else {
        o.softShadow.intensity = 100;
        o.softShadow.color = clBlack;
    }
    o.name = r.text("name");
    o.id = r.i32("id");
    o.penColor = r.u32("pen colour");
    o.penStyle = EnumOr<TPenStyle>(r.u8("pen style"), psAlternate, psSolid);
    o.penWidth = r.i32("pen width");
    o.brushColor = r.u32("brush colour");
    o.brushStyle = EnumOr<TBrushStyle>(r.u8("brush style"), bsDiagCross, bsSolid);
    // Bits outside the known style flags are dropped.
    o.style = r.u8("style") & kAllStyleBits;
    o.transparency = v >= 61 ? r.i32("transparency") : 255;
    o.boxHighlight = v >= 64 ? r.boolean("box highlight") : false;
    o.fontQuality =
        v >= 81 ? EnumOr<TIEFontQuality>(r.u8("font quality"), iefqProof, iefqAntialiased) : iefqAntialiased;
    o.userData.clear();
    if (v >= 73) o.userData = r.text("user data");
    if (o.kind == iekNONE) {
        const qint64 at = r.offset();
        // A non-zero member count fails, since no member records can be read; EncodeObjectStream
        // always writes 0.
        const qint32 members = r.i32("group count");
        if (members != 0)
            r.fail(at, QStringLiteral("a group of %1 objects (groups are not supported)").arg(members));
    }

    if (o.kind == iekLINELABEL) {
        o.labelBrushColor = r.u32("label brush colour");
        o.labelBrushStyle = EnumOr<TBrushStyle>(r.u8("label brush style"), bsDiagCross, bsSolid);
        o.labelPosition = EnumOr<TIELabelPos>(r.u8("label position"), ielEnd, ielEnd);
        // Before version 80 the border is not stored and keeps the base's value.
        if (v >= 80) o.labelBorder = EnumOr<TIELabelBorder>(r.u8("label border"), ielEllipse, ielRectangle);
    }
    if (o.kind == iekLINE || o.kind == iekLINELABEL) {
        o.beginShape = EnumOr<TIEShape>(r.u8("begin shape"), iesOUTARROW, iesNONE);
        o.endShape = EnumOr<TIEShape>(r.u8("end shape"), iesOUTARROW, iesNONE);
        o.shapeWidth = r.i32("shape width");
        o.shapeHeight = r.i32("shape height");
    }
    if (o.kind == iekARC) {
        o.arcStartAngle = r.f64("arc start angle");
        o.arcEndAngle = r.f64("arc end angle");
    }
    if (o.kind == iekBITMAP) {
        o.bitmapIndex = ReadPictureIndex(r, pictures);
        o.bitmapBorder = v >= 66 ? r.boolean("bitmap border") : false;
        o.text = v >= 70 ? r.text("bitmap text") : QByteArray();
    }
    if (IsTextKind(o.kind)) {
        // Before version 52 the alignment is not stored, so the base's alignment stays.
        if (v >= 52) o.textAlign = EnumOr<TIEAlignment>(r.u8("text alignment"), iejJustify, iejLeft);
        if (v >= 57) o.textAutoSize = r.boolean("text auto size");
        o.text = r.text("text");
        o.font = ReadFont(r);
        o.curvePoints.clear();
        o.curveCharRot = -10;
        if (v >= 63) {
            // Each curve point is two doubles, 16 bytes, and the count is checked against that.
            const qint64 k = r.count("curve point count", 16);
            if (k > 0) {
                o.curvePoints.resize(static_cast<size_t>(k));
                for (TIEVPointF& p : o.curvePoints) {
                    p.x = r.f64("curve point");
                    p.y = r.f64("curve point");
                }
                o.curveCharRot = r.i32("curve character rotation");
            }
        }
        if (v >= 84) o.textMaintainAlignmentOnRotate = r.boolean("keep alignment on rotate");
    }
    if (o.kind == iekMEMO) {
        o.text = r.text("memo text");
        o.font = ReadFont(r);
        // Streams before version 67 have no flag, and their indexes are always there.
        const bool hasIndexes = v >= 67 ? r.boolean("character attribute flag") : true;
        const qint64 indexesAt = r.offset();
        o.memoCharIndexes.reset();
        if (hasIndexes) {
            // The number of indexes comes from the text length, so it is checked against the
            // remaining bytes, four each, before the vector is allocated.
            if (o.text.size() > r.remaining() / 4)
                r.fail(indexesAt,
                       QStringLiteral("%1 character attribute indexes do not fit").arg(o.text.size()));
            std::vector<qint32> ix(static_cast<size_t>(o.text.size()));
            for (qint32& i : ix)
                i = r.i32("character attribute index");
            o.memoCharIndexes = std::move(ix);
        }
        const qint64 a = r.count("attribute count", kMemoAttributeSize);
        o.memoAttributes.resize(static_cast<size_t>(a));
        for (TIEMemoAttribute& rec : o.memoAttributes) {
            const QByteArrayView b = r.bytes(kMemoAttributeSize, "attribute record");
            std::memcpy(rec.data(), b.data(), kMemoAttributeSize);
        }
        // The indexes can only be checked once the attribute count is known. The error points at
        // where the indexes began.
        if (o.memoCharIndexes)
            for (qint32 i : *o.memoCharIndexes)
                if (i < 0 || i >= a)
                    r.fail(indexesAt, QStringLiteral("character attribute index %1 outside the %2 attributes")
                                          .arg(i)
                                          .arg(a));
        o.fontLocked = r.boolean("font locked");
        o.textAutoSize = r.boolean("text auto size");
        o.memoLineSpace = r.i32("line spacing");
        o.memoBorderColor = r.u32("border colour");
        o.memoBorderStyle = EnumOr<TPenStyle>(r.u8("border style"), psAlternate, psSolid);
        o.textAlign = EnumOr<TIEAlignment>(r.u8("text alignment"), iejJustify, iejLeft);
        o.memoFixedHeight = r.i32("fixed height");
        o.memoHasBitmap = false;
        if (v >= 73) {
            o.memoHasBitmap = r.boolean("memo has bitmap");
            if (o.memoHasBitmap) {
                o.bitmapIndex = ReadPictureIndex(r, pictures);
                o.bitmapBorder = r.boolean("bitmap border");
            }
        }
        if (v >= 72) {
            o.memoMarginLeft = r.f64("margin");
            o.memoMarginTop = r.f64("margin");
            o.memoMarginRight = r.f64("margin");
            o.memoMarginBottom = r.f64("margin");
        } else {
            o.memoMarginLeft = o.memoMarginTop = o.memoMarginRight = o.memoMarginBottom = 0.0;
        }
        o.memoCharsBrushStyle =
            v >= 76 ? EnumOr<TBrushStyle>(r.u8("character brush style"), bsDiagCross, bsSolid) : bsSolid;
    }
    // Read for every kind; streams before version 74 leave text editable.
    o.textEditable = v >= 74 ? r.boolean("text editable") : true;
    if (o.kind == iekRULER) {
        if (v >= 53) {
            o.rulerUnit = EnumOr<TIEUnits>(r.u8("ruler unit"), ieuMILES, ieuPIXELS);
            o.rulerType = EnumOr<TIEVRulerType>(r.u8("ruler type"), iertQUOTEEND, iertQUOTECENTER);
        }
        // A ruler without a stored font, either before version 65 or with the flag clear, gets the
        // template font at height 12; an angle gets height 10 below.
        o.font = v >= 65 ? ReadFont(r) : std::nullopt;
        if (!o.font) o.font = OlderFont(d.templateFont, 12);
    }
    if (o.kind == iekPOLYLINE) {
        o.polyPoints.clear();
        if (v >= 56) {
            const qint64 p = r.count("polyline point count", 8);
            o.polyPoints.resize(static_cast<size_t>(p));
            for (TIEVPoint& pt : o.polyPoints) {
                pt.x = r.i32("polyline point");
                pt.y = r.i32("polyline point");
            }
            o.polyMinX = r.i32("polyline bounds");
            o.polyMinY = r.i32("polyline bounds");
            o.polyMaxX = r.i32("polyline bounds");
            o.polyMaxY = r.i32("polyline bounds");
        }
        o.polylineClosed = v >= 59 ? r.boolean("polyline closed") : false;
    }
    if (o.kind == iekANGLE) {
        if (v >= 58)
            for (TIEVPoint& p : o.anglePoints) {
                p.x = r.i32("angle point");
                p.y = r.i32("angle point");
            }
        o.font = v >= 75 ? ReadFont(r) : std::nullopt;
        if (!o.font) o.font = OlderFont(d.templateFont, 10);
    }
    // Extended records before version 78 have no flag byte. A set flag fails, since its class
    // cannot be read.
    if (o.kind == iekEXTENDED && v >= 78) {
        const qint64 at = r.offset();
        if (r.boolean("extended object flag")) {
            const QByteArray cls = r.text("extended object class");
            r.fail(at,
                   QStringLiteral("extended object class \"%1\" is not known").arg(QString::fromLatin1(cls)));
        }
    }
    return o;
}

} // namespace

// The layout is "IEV", a version byte, an i32 total length, an f64 scale, and an i32 picture
// count. Each entry is an i32 reference count followed by a PNG if the count is positive. The
// deflated object list ends the stream. The length covers the whole stream and is patched in last.
QByteArray EncodeObjectStream(double measureScale, const std::vector<PictureOut>& pictures,
                              const std::vector<ObjectOut>& objects) {
    QByteArray out;
    ByteWriter w(out);
    w.raw(kMagic, 3);
    w.u8(kWriteVersion);
    w.i32(0); // the length, filled in at the end
    w.f64(measureScale);
    w.i32(static_cast<qint32>(pictures.size()));
    for (const PictureOut& p : pictures) {
        w.i32(p.count);
        // An entry with a count of 0 writes no image, and the reader leaves that slot null. A
        // positive count needs a non-null picture pointer.
        if (p.count > 0) out.append(EncodePng(*p.picture));
    }
    QByteArray list;
    ByteWriter lw(list);
    lw.i32(static_cast<qint32>(objects.size()));
    for (const ObjectOut& o : objects)
        WriteRecord(lw, o.handle, *o.object);
    out.append(Deflate(list));
    if (out.size() > std::numeric_limits<qint32>::max())
        throw std::runtime_error("the object stream exceeds 2 GB");
    // Patches the length over the zero written at byte 4.
    qToLittleEndian(static_cast<qint32>(out.size()), out.data() + 4);
    return out;
}

// Needs the three magic bytes and a version byte between kOldestVersion and kWriteVersion.
bool LooksLikeObjectStream(QByteArrayView head) {
    if (head.size() < 4 || std::memcmp(head.data(), kMagic, 3) != 0) return false;
    const quint8 v = static_cast<quint8>(head[3]);
    return v >= kOldestVersion && v <= kWriteVersion;
}

// On failure, out may already hold the version, length and pictures read so far, and err tells
// where parsing stopped and whether that was inside the object list.
bool ParseObjectStream(QByteArrayView data, const ParseDefaults& defaults, ParsedStream& out,
                       StreamError& err) {
    out = ParsedStream{};
    if (!LooksLikeObjectStream(data)) {
        err = StreamError{0, false, QStringLiteral("not an IEV object stream of version 49 to 84")};
        return false;
    }
    const int v = static_cast<quint8>(data[3]);
    out.version = v;
    bool inList = false;
    try {
        ByteReader head(data, 0);
        head.skip(4);
        const qint32 length = head.i32("stream length");
        // Version 49 stores the scale as an i32, so the header is 3 + 1 + 4 + 4 + 4 = 16 bytes;
        // later versions use an f64, making 20.
        const qint64 headerBytes = v == 49 ? 16 : 20;
        if (length < headerBytes || length > data.size())
            head.fail(
                4, QStringLiteral("the stream claims %1 bytes, %2 are there").arg(length).arg(data.size()));
        out.length = length;
        // Reading is limited to the claimed length, and out.length tells the caller where the
        // stream ended inside data.
        ByteReader r(data.first(length), 0);
        // Steps over the magic, the version byte and the length.
        r.skip(8);
        out.measureScale = v == 49 ? double(r.i32("measure scale")) : r.f64("measure scale");
        // NaN and infinite scales are refused.
        if (!std::isfinite(out.measureScale)) r.fail(8, QStringLiteral("the measure scale is not a number"));
        // Each entry has at least its four-byte reference count, which bounds the number of
        // entries.
        const qint64 n = r.count("picture count", 4);
        out.pictures.resize(static_cast<size_t>(n));
        for (QImage& picture : out.pictures) {
            if (r.i32("picture reference count") <= 0) continue;
            // Versions up to 50 store BMP files and later ones PNG; versions 55 to 60 also follow
            // each picture with an alpha plane.
            picture = v <= 50 ? ReadBmp(r) : ReadPng(r);
            if (v >= 55 && v <= 60) ReadAlphaPlane(r, picture);
        }

        const qint64 listAt = r.offset();
        // Everything after the pictures is taken as the deflated list; bytes after the end of the
        // zlib stream are ignored.
        const QByteArrayView packed = r.rest();
        QByteArray list;
        QString why;
        if (!Inflate(packed, InflateCap(packed.size()), list, why)) r.fail(listAt, why);

        // Set only after inflating, so errors from here on are reported as offsets into the
        // inflated list.
        inList = true;
        ByteReader lr(list, 0);
        // Checking the count against the smallest record size bounds the reserve. For example, 410
        // list bytes allow at most 10 objects.
        const qint64 m = lr.count("object count", kMinRecordBytes);
        out.objects.reserve(static_cast<size_t>(m));
        for (qint64 i = 0; i < m; ++i)
            out.objects.push_back(ReadRecord(lr, v, defaults, out.pictures));
    } catch (const ParseFailure& f) {
        err = StreamError{f.offset, inList, f.what};
        return false;
    }
    return true;
}

} // namespace iev
