// libFuzzer target of the "IEV" object stream reader.
//
// The first byte chooses what the rest is: a whole stream, or (to get past the checksum of the
// compressed part) an object list that is wrapped into a stream of the version in the second byte.
#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "vectorlayer/imageenvectmodel.h"

namespace {

QByteArray WrapObjectList(int version, QByteArrayView list) {
    uLongf size = compressBound(static_cast<uLong>(list.size()));
    QByteArray packed(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(list.data()),
              static_cast<uLong>(list.size()), Z_DEFAULT_COMPRESSION);
    packed.truncate(static_cast<qsizetype>(size));
    QByteArray s("IEV");
    s.append(static_cast<char>(version));
    char b[8];
    const qint32 headerBytes = version == 49 ? 16 : 20;
    qToLittleEndian(static_cast<qint32>(headerBytes + packed.size()), b);
    s.append(b, 4);
    if (version == 49) {
        qToLittleEndian(qint32(1), b);
        s.append(b, 4);
    } else {
        const double one = 1.0;
        quint64 bits;
        std::memcpy(&bits, &one, 8);
        qToLittleEndian(bits, b);
        s.append(b, 8);
    }
    qToLittleEndian(qint32(0), b); // no picture entries
    s.append(b, 4);
    return s + packed;
}

// Every accessor a view uses on what it read must hold for any read stream.
void Walk(TImageEnVectModel& m) {
    for (int h : m.LiveHandles()) {
        m.ObjWidth(h);
        m.ObjHeight(h);
        m.ObjFontName(h);
        m.ObjFontStyles(h);
        m.ObjBitmapAlpha(h);
        for (int i = 0; i < m.ObjPolylinePointsCount(h) && i < 64; ++i)
            m.ObjPolylinePoints(h, i);
        m.ObjAnglePoints(h, 2);
    }
    m.ObjectsBoundingRect();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 2, static_cast<qsizetype>(size - 2));
    const QByteArray stream = (data[0] & 1) ? WrapObjectList(49 + data[1] % 36, rest) : rest.toByteArray();

    TImageEnVectModel m;
    const int kept = m.AddObjectOfKind(iekBOX, TIEVRect{1, 2, 3, 4}, 0);
    const bool append = data[0] & 2;
    if (!m.ReadObjectsFromBytes(stream, append)) {
        // A refused stream leaves the view as it was.
        if (m.ObjectCount() != 1 || m.ObjKind(kept) != iekBOX) std::abort();
        return 0;
    }
    Walk(m);
    // What was read is written again and reads back to the same object list.
    const QByteArray again = m.ObjectsToStream();
    TImageEnVectModel copy;
    if (!copy.ReadObjectsFromBytes(again, false)) std::abort();
    if (copy.ObjectCount() != m.ObjectCount()) std::abort();
    return 0;
}
