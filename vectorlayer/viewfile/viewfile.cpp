// Writing and reading the combined file of a view's layers and its vector objects.
#include "vectorlayer/viewfile/viewfile.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <stdexcept>

#include "vectorlayer/ievstream.h"

namespace ievview {

namespace {

// The header: magic, version, length, layer count, current layer.
constexpr qint64 kLayersHeaderBytes = kLayersMagicSize + 1 + 4 + 4 + 4;
// The smallest layer record: position, size, visibility, name length, image length.
constexpr qint64 kMinLayerBytes = 4 * 4 + 1 + 4 + 4;

// Appends v as four little-endian bytes.
void PutI32(QByteArray& out, qint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Throws when a size does not fit a signed 32-bit field. The throw propagates out of the encoders,
// so nothing is written.
qint32 ToI32(qsizetype n, const char* what) {
    if (n > std::numeric_limits<qint32>::max()) throw std::runtime_error(std::string(what) + " exceeds 2 GB");
    return static_cast<qint32>(n);
}

// A null image encodes as an empty array, which is written with length 0. ParseLayers reads that
// length back as a layer without an image.
QByteArray EncodePng(const QImage& image) {
    QByteArray png;
    if (image.isNull()) return png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("a layer's image could not be encoded as PNG");
    return png;
}

// Carries the byte offset of the faulty field inside the parsed data. ParseLayers turns it into
// the "(byte N)" text.
struct Failure {
    qint64 offset;
    QString what;
};

// Reads little-endian values and checks every length against what remains.
class Reader {
public:
    explicit Reader(QByteArrayView data) : data_(data) {}
    qint64 offset() const { return pos_; }
    qint64 remaining() const { return data_.size() - pos_; }
    // The error offset is the position before the read, which is where the missing field starts.
    QByteArrayView bytes(qint64 n, const char* what) {
        if (n < 0 || n > remaining())
            throw Failure{pos_,
                          QStringLiteral("the layers stream ends inside the %1").arg(QLatin1String(what))};
        const QByteArrayView v = data_.sliced(pos_, n);
        pos_ += n;
        return v;
    }
    qint32 i32(const char* what) { return qFromLittleEndian<qint32>(bytes(4, what).data()); }
    quint8 u8(const char* what) { return static_cast<quint8>(bytes(1, what)[0]); }
    // A length of bytes that must fit into what remains.
    QByteArrayView block(const char* what) {
        const qint64 at = pos_;
        const qint32 n = i32(what);
        if (n < 0 || n > remaining())
            throw Failure{at, QStringLiteral("%1 of %2 bytes does not fit into the %3 bytes left")
                                  .arg(QLatin1String(what))
                                  .arg(n)
                                  .arg(remaining())};
        return bytes(n, what);
    }

private:
    QByteArrayView data_;
    qint64 pos_ = 0;
};

// Replaces every layer of the view by the parsed ones, through the view's own operations.
void ApplyLayers(imageview::ImageView& view, const ParsedLayers& parsed) {
    // The base layer is written into index 0 rather than added. Every later layer is added, using
    // the index addLayer returns. The current layer is set last so that its index exists. front()
    // relies on ParseLayers accepting at least one layer.
    view.blank();
    const imageview::ViewLayer& base = parsed.layers.front();
    view.setLayerImage(0, base.image);
    view.setLayerVisible(0, base.visible);
    for (size_t i = 1; i < parsed.layers.size(); ++i) {
        const imageview::ViewLayer& l = parsed.layers[i];
        const int index = view.addLayer(l.image, l.position, l.name);
        view.setLayerSize(index, l.size);
        view.setLayerVisible(index, l.visible);
    }
    view.setCurrentLayer(parsed.current);
}

void SetWhy(QString* why, const QString& text) {
    if (why) *why = text;
}

// The combined stream in data, checked whole: its layers and the offset of its "IEV" stream.
bool ParseCombined(QByteArrayView data, ParsedLayers& layers, qint64& objectsAt, qint64& end, QString& why) {
    // The first four bytes give the offset of the object stream. It must lie past those four bytes
    // and within data.
    if (data.size() < 4) {
        why = QStringLiteral("the stream ends inside its offset (byte 0)");
        return false;
    }
    const qint32 at = qFromLittleEndian<qint32>(data.data());
    if (at < 4 || at > data.size()) {
        why = QStringLiteral("the objects' offset %1 lies outside the %2 bytes (byte 0)")
                  .arg(at)
                  .arg(data.size());
        return false;
    }
    // The layers part is the bytes between the offset field and the objects' offset. Bytes there
    // beyond the layers stream's own length are not read.
    if (!ParseLayers(data.sliced(4, at - 4), layers, why)) {
        why = QStringLiteral("layers: %1").arg(why);
        return false;
    }
    iev::ParsedStream objects;
    iev::StreamError err;
    // The objects are only parsed here. end, the offset plus their length, limits what Commit
    // passes on, so bytes after the combined stream are left out.
    if (!iev::ParseObjectStream(data.sliced(at), iev::ParseDefaults{}, objects, err)) {
        why = QStringLiteral("objects at byte %1: %2").arg(at).arg(err.text());
        return false;
    }
    objectsAt = at;
    end = at + objects.length;
    return true;
}

} // namespace

// ---------------------------------------------------------------- the layers stream

QByteArray EncodeLayers(const imageview::LayerStack& layers) {
    // The length field sits right after the magic and version byte and is written as 0. It is
    // patched once the total size is known, at offset kLayersMagicSize + 1.
    QByteArray out(kLayersMagic, kLayersMagicSize);
    out.append(static_cast<char>(kLayersVersion));
    PutI32(out, 0); // the length, filled in at the end
    PutI32(out, ToI32(layers.count(), "the layer count"));
    // Layer records follow in stack order. ParseLayers rebuilds them in this order, and
    // ApplyLayers makes the first one layer 0.
    PutI32(out, layers.current());
    for (const imageview::ViewLayer& l : layers.layers()) {
        PutI32(out, l.position.x());
        PutI32(out, l.position.y());
        PutI32(out, l.size.width());
        PutI32(out, l.size.height());
        out.append(static_cast<char>(l.visible ? 1 : 0));
        const QByteArray name = l.name.toUtf8();
        PutI32(out, ToI32(name.size(), "a layer's name"));
        out.append(name);
        const QByteArray png = EncodePng(l.image);
        PutI32(out, ToI32(png.size(), "a layer's image"));
        out.append(png);
    }
    qToLittleEndian(ToI32(out.size(), "the layers stream"), out.data() + kLayersMagicSize + 1);
    return out;
}

bool LooksLikeLayers(QByteArrayView data) {
    return data.size() >= kLayersMagicSize + 1 &&
           std::memcmp(data.data(), kLayersMagic, kLayersMagicSize) == 0 &&
           static_cast<quint8>(data[kLayersMagicSize]) == kLayersVersion;
}

// out is reset first and again on any failure, so the caller never sees a partial parse.
bool ParseLayers(QByteArrayView data, ParsedLayers& out, QString& why) {
    out = ParsedLayers{};
    if (!LooksLikeLayers(data)) {
        why = QStringLiteral("not a layers stream of version %1 (byte 0)").arg(kLayersVersion);
        return false;
    }
    try {
        // The first reader runs over all of data only to read the claimed length. The second
        // reader is cut to that length, so every later read is bounded by it.
        Reader head(data);
        head.bytes(kLayersMagicSize + 1, "header");
        const qint64 lengthAt = head.offset();
        const qint32 length = head.i32("length");
        // The claimed length must cover at least the 26-byte header and may not exceed the bytes
        // present.
        if (length < kLayersHeaderBytes || length > data.size())
            throw Failure{lengthAt, QStringLiteral("the layers stream claims %1 bytes, %2 are there")
                                        .arg(length)
                                        .arg(data.size())};
        Reader r(data.first(length));
        r.bytes(kLayersMagicSize + 1 + 4, "header");
        const qint64 countAt = r.offset();
        const qint32 count = r.i32("layer count");
        const qint32 current = r.i32("current layer");
        // Every layer record takes at least 25 bytes, which bounds the count before anything is
        // allocated. Example: 100 bytes left allow at most 4 layers.
        if (count < 1 || count > r.remaining() / kMinLayerBytes)
            throw Failure{
                countAt,
                QStringLiteral("%1 layers do not fit into the %2 bytes left").arg(count).arg(r.remaining())};
        if (current < 0 || current >= count)
            throw Failure{countAt + 4,
                          QStringLiteral("current layer %1 of %2 layers").arg(current).arg(count)};
        out.layers.resize(static_cast<size_t>(count));
        for (imageview::ViewLayer& l : out.layers) {
            const qint32 x = r.i32("layer position");
            const qint32 y = r.i32("layer position");
            const qint32 w = r.i32("layer size");
            const qint32 h = r.i32("layer size");
            l.position = QPoint(x, y);
            l.size = QSize(w, h);
            l.visible = r.u8("layer visibility") != 0;
            l.name = QString::fromUtf8(r.block("layer name"));
            const qint64 imageAt = r.offset();
            const QByteArrayView png = r.block("layer image");
            // An empty image block leaves the layer without an image. A non-empty block must
            // decode as PNG to a non-null image.
            if (!png.isEmpty() && (!l.image.loadFromData(png, "PNG") || l.image.isNull()))
                throw Failure{imageAt, QStringLiteral("a layer's image cannot be decoded")};
        }
        // The layer records must use up the claimed length exactly.
        if (r.remaining() != 0)
            throw Failure{r.offset(), QStringLiteral("%1 bytes follow the last layer").arg(r.remaining())};
        out.current = current;
        out.length = length;
    } catch (const Failure& f) {
        out = ParsedLayers{};
        why = QStringLiteral("%1 (byte %2)").arg(f.what).arg(f.offset);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the combined stream

QByteArray EncodeViewAndObjects(const imageview::ImageView& view, TImageEnVectModel& objects) {
    const QByteArray layers = EncodeLayers(view.layers());
    const QByteArray iev = objects.ObjectsToStream();
    QByteArray out;
    // The objects' offset counts its own four bytes plus the layers stream, so the object stream
    // starts right after them.
    PutI32(out, ToI32(4 + layers.size(), "the layers stream"));
    out.append(layers);
    out.append(iev);
    // The result is discarded. The call only throws when the whole stream exceeds the 32-bit
    // limit.
    ToI32(out.size(), "the combined stream");
    return out;
}

void WriteViewAndObjectsToStream(QIODevice& stream, const imageview::ImageView& view,
                                 TImageEnVectModel& objects) {
    const QByteArray data = EncodeViewAndObjects(view, objects);
    // A short write throws with the device's error text. Bytes already written stay on the device.
    if (stream.write(data) != data.size())
        throw std::runtime_error("the layers and objects could not be written: " +
                                 stream.errorString().toStdString());
}

namespace {

// Both parts of data are whole: the view's layers go first, then the objects (which read the
// same bytes again and so cannot fail now).
bool Commit(QByteArrayView data, const ParsedLayers& layers, qint64 objectsAt, imageview::ImageView& view,
            TImageEnVectModel& objects, QString* why) {
    ApplyLayers(view, layers);
    if (!objects.ReadObjectsFromBytes(data.sliced(objectsAt), false)) {
        SetWhy(why, objects.LastStreamError().text());
        return false;
    }
    return true;
}

} // namespace

// The whole combined stream is parsed before anything is applied, so a parse failure leaves the
// view and the objects as they were.
bool ReadViewAndObjectsFromBytes(QByteArrayView data, imageview::ImageView& view, TImageEnVectModel& objects,
                                 QString* why) {
    ParsedLayers layers;
    qint64 objectsAt = 0;
    qint64 end = 0;
    QString reason;
    if (!ParseCombined(data, layers, objectsAt, end, reason)) {
        SetWhy(why, reason);
        return false;
    }
    return Commit(data.first(end), layers, objectsAt, view, objects, why);
}

bool ReadViewAndObjectsFromStream(QIODevice& stream, imageview::ImageView& view, TImageEnVectModel& objects,
                                  QString* why) {
    // Everything from the current position is read, and the layers and objects may end before the
    // data does.
    const qint64 start = stream.pos();
    const QByteArray data = stream.readAll();
    ParsedLayers layers;
    qint64 objectsAt = 0;
    qint64 end = 0;
    QString reason;
    if (!ParseCombined(data, layers, objectsAt, end, reason)) {
        if (!stream.isSequential()) stream.seek(start);
        SetWhy(why, reason);
        return false;
    }
    const bool ok = Commit(QByteArrayView(data).first(end), layers, objectsAt, view, objects, why);
    // On success a seekable device is left right after the combined stream, so any following data
    // stays readable. On failure it goes back to where reading began. A sequential device keeps
    // whatever readAll consumed.
    if (!stream.isSequential()) stream.seek(ok ? start + end : start);
    return ok;
}

bool IsViewAndObjectsBytes(QByteArrayView data) {
    if (data.size() < 4) return false;
    const qint32 at = qFromLittleEndian<qint32>(data.data());
    // Only the offset, the layers magic with its version, and the start of the object stream are
    // checked, not the whole content.
    return at >= 4 && at <= data.size() && LooksLikeLayers(data.sliced(4)) &&
           iev::LooksLikeObjectStream(data.sliced(at));
}

bool IsViewAndObjectsStream(QIODevice& stream) {
    if (stream.isSequential()) {
        const QByteArray head = stream.peek(4);
        if (head.size() < 4) return false;
        const qint32 at = qFromLittleEndian<qint32>(head.constData());
        // A sequential device cannot be rewound, so the check peeks at the offset plus four bytes.
        // Offsets beyond 64 MiB are rejected rather than peeked.
        constexpr qint32 kLongestPeek = 64 << 20;
        return at >= 4 && at <= kLongestPeek && IsViewAndObjectsBytes(stream.peek(qint64(at) + 4));
    }
    const qint64 start = stream.pos();
    const QByteArray head = stream.read(4);
    bool ok = false;
    if (head.size() == 4) {
        const qint32 at = qFromLittleEndian<qint32>(head.constData());
        // A seekable device reads only the magic and version byte and the first four bytes at the
        // offset. The final seek restores the position on every path.
        if (at >= 4 && at <= stream.size() - start) {
            const QByteArray layers = stream.read(kLayersMagicSize + 1);
            ok = LooksLikeLayers(layers) && stream.seek(start + at) &&
                 iev::LooksLikeObjectStream(stream.read(4));
        }
    }
    stream.seek(start);
    return ok;
}

files::Result SaveViewAndObjectsToFile(const QString& fileName, const imageview::ImageView& view,
                                       TImageEnVectModel& objects) {
    if (fileName.isEmpty()) return files::Result::success();
    // The whole stream is encoded in memory before the file is replaced. Any throw from the
    // encoders leaves the file untouched.
    return files::writeAtomic(fileName, EncodeViewAndObjects(view, objects));
}

bool LoadViewAndObjectsFromFile(const QString& fileName, imageview::ImageView& view,
                                TImageEnVectModel& objects, QString* why) {
    if (fileName.isEmpty()) {
        SetWhy(why, QStringLiteral("no file name"));
        return false;
    }
    QByteArray data;
    // The whole file is read into memory and parsed from its first byte.
    const files::Result r = files::readAll(fileName, data);
    if (!r) {
        SetWhy(why, r.message);
        return false;
    }
    return ReadViewAndObjectsFromBytes(data, view, objects, why);
}

} // namespace ievview
