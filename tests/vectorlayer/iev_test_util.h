// Helpers of the vector-layer tests: building streams byte by byte and opening their parts.
#pragma once

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace ievtest {

// Appends little-endian values, as the stream stores them.
class Bytes {
public:
    Bytes& u8(int v) {
        b.append(static_cast<char>(v));
        return *this;
    }
    Bytes& i32(qint32 v) {
        char c[4];
        qToLittleEndian(v, c);
        b.append(c, 4);
        return *this;
    }
    Bytes& f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char c[8];
        qToLittleEndian(bits, c);
        b.append(c, 8);
        return *this;
    }
    Bytes& raw(const QByteArray& d) {
        b.append(d);
        return *this;
    }
    Bytes& text(const QByteArray& t) {
        i32(static_cast<qint32>(t.size()));
        return raw(t);
    }
    // A font record: flag 1, height, the other int32 fields, 8 bytes and the face name.
    Bytes& font(qint32 height, const QByteArray& face, qint32 escapement = 0, qint32 weight = 400) {
        u8(1).i32(height).i32(0).i32(escapement).i32(0).i32(weight);
        for (int i = 0; i < 8; ++i)
            u8(i == 3 ? 1 : 0);
        QByteArray name = face.left(31);
        name.append(QByteArray(32 - name.size(), '\0'));
        return raw(name);
    }
    QByteArray b;
};

inline QByteArray Deflate(const QByteArray& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(plain.constData()), static_cast<uLong>(plain.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

inline QByteArray Inflate(const QByteArray& packed) {
    QByteArray out(static_cast<qsizetype>(packed.size()) * 20 + 1024, '\0');
    for (;;) {
        uLongf size = static_cast<uLongf>(out.size());
        const int rc =
            uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(packed.constData()), static_cast<uLong>(packed.size()));
        if (rc == Z_OK) {
            out.truncate(static_cast<qsizetype>(size));
            return out;
        }
        if (rc != Z_BUF_ERROR) throw std::runtime_error("uncompress failed");
        out.resize(out.size() * 4);
    }
}

// A whole stream: header of the given version, picture entries as given (already encoded,
// count included) and the object list, compressed.
inline QByteArray Stream(int version, const QByteArray& entries, int entryCount, const QByteArray& objectList,
                         double scale = 1.0) {
    Bytes body;
    if (version == 49)
        body.i32(static_cast<qint32>(scale));
    else
        body.f64(scale);
    body.i32(entryCount).raw(entries).raw(Deflate(objectList));
    Bytes s;
    s.raw("IEV").u8(version).i32(static_cast<qint32>(8 + body.b.size())).raw(body.b);
    return s.b;
}

// The offset of the compressed part of a stream written with PNG pictures.
inline qsizetype CompressedPartOffset(const QByteArray& s) {
    qsizetype pos = 16;
    const qint32 n = qFromLittleEndian<qint32>(s.constData() + pos);
    pos += 4;
    for (qint32 i = 0; i < n; ++i) {
        const qint32 count = qFromLittleEndian<qint32>(s.constData() + pos);
        pos += 4;
        if (count <= 0) continue;
        pos += 8; // PNG signature
        for (;;) {
            const quint32 len = qFromBigEndian<quint32>(s.constData() + pos);
            const QByteArray type = s.mid(pos + 4, 4);
            pos += 12 + static_cast<qsizetype>(len);
            if (type == "IEND") break;
        }
    }
    return pos;
}

// The inflated object list of a stream.
inline QByteArray ObjectList(const QByteArray& s) {
    return Inflate(s.mid(CompressedPartOffset(s)));
}

} // namespace ievtest
