// libFuzzer target of the "IEV" object stream reader.
//
// The first byte chooses what the rest is: a whole stream, or (to get past the checksum of the
// compressed part) an object list that is wrapped into a stream of the version in the second byte.
//
// With QE_IEV_SEEDS=<folder> in the environment the target writes its seed files there with our
// own writer and ends: streams of an object of every kind, read whole and appended, and their
// object list to be wrapped, as the current version and as the oldest.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vectorlayer/imageenvectmodel.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "iev_stream_fuzz: %s\n", what);
    std::abort();
}

// ---- seed files ----

// Objects of every kind with fields away from their defaults; a picture only with pictures.
void fill(TImageEnVectModel& m, bool pictures) {
    int n = 0;
    const auto add = [&](TIEVObjectKind kind, TIEVRect r) {
        const int h = m.AddObjectOfKind(kind, r, 0x000080 + TColor(n));
        m.SetMyObjKind(h, TIEVMyObjectKind(n % 17));
        m.SetObjName(h, "object " + QByteArray::number(n));
        m.SetObjPenWidth(h, 1 + n);
        m.SetObjLayer(h, n % 3);
        m.SetObjTransparency(h, 200 - n);
        m.SetObjUserData(h, QByteArray("data", 4) + QByteArray::number(n));
        ++n;
        return h;
    };
    add(iekNONE, {1, 2, 3, 4});
    const int line = add(iekLINE, {100, 10, 5, 50});
    m.SetObjBeginShape(line, iesINARROW);
    add(iekBOX, {10, 10, 40, 30});
    add(iekELLIPSE, {0, 0, 8, 9});
    const int arc = add(iekARC, {0, 0, 20, 20});
    m.SetObjArcStartingAngle(arc, 0.25);
    m.SetObjArcEndingAngle(arc, 3.5);
    if (pictures) {
        QImage picture(5, 4, QImage::Format_RGB32);
        picture.fill(qRgb(0, 0, 255));
        const int bitmap = add(iekBITMAP, {5, 5, 25, 25});
        m.SetObjBitmap(bitmap, picture);
    }
    const int text = add(iekTEXT, {0, 0, 120, 20});
    m.SetObjText(text, "Fig. 12");
    m.SetObjFontName(text, "DejaVu Sans");
    m.SetObjFontHeight(text, -20);
    const int ruler = add(iekRULER, {0, 0, 300, 0});
    m.SetObjRulerUnit(ruler, ieuMILLIMETERS);
    const int poly = add(iekPOLYLINE, {0, 0, 0, 0});
    m.SetObjPolylinePoints(poly, {{10, 10}, {50, 12}, {44, 70}, {-3, 40}});
    m.SetObjPolylineClosed(poly, true);
    const int angle = add(iekANGLE, {0, 0, 10, 10});
    m.SetObjAnglePoint(angle, 1, {30, 40});
    const int memo = add(iekMEMO, {0, 0, 200, 100});
    m.SetObjText(memo, "two\nlines");
    const int label = add(iekLINELABEL, {200, 200, 100, 150});
    m.SetObjText(label, "12 mm");
    const int ext = add(iekEXTENDED, {0, 0, 30, 30});
    m.SetObjText(ext, "extended");
    m.SetMeasureScale(0.125);
}

void save(const QString& dir, const QString& name, char first, char second, const QByteArray& rest) {
    QFile f(dir + QLatin1Char('/') + name);
    const QByteArray bytes = QByteArray(1, first) + second + rest;
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) fail("cannot write a seed file");
}

// The object list of a stream without pictures: what follows its header and its (empty) picture
// entries, inflated.
QByteArray objectList(const QByteArray& stream) {
    const qint32 entries = qFromLittleEndian<qint32>(stream.constData() + 16);
    qsizetype at = 20;
    for (qint32 i = 0; i < entries; ++i, at += 4)
        if (qFromLittleEndian<qint32>(stream.constData() + at) != 0) fail("a seed without pictures has one");
    const QByteArray packed = stream.mid(at);
    for (QByteArray out(packed.size() * 16, '\0');; out.resize(out.size() * 4)) {
        uLongf size = uLongf(out.size());
        const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                                  reinterpret_cast<const Bytef*>(packed.data()), uLong(packed.size()));
        if (rc == Z_OK) {
            out.truncate(qsizetype(size));
            return out;
        }
        if (rc != Z_BUF_ERROR) fail("cannot open a seed's object list");
    }
}

void seeds(const QString& dir) {
    TImageEnVectModel withPictures, plain, empty;
    fill(withPictures, true);
    fill(plain, false);
    const QByteArray every = withPictures.ObjectsToStream(), list = objectList(plain.ObjectsToStream());
    save(dir, QStringLiteral("stream-every-kind"), 0, 0, every);
    save(dir, QStringLiteral("stream-appended"), 2, 0, every);
    save(dir, QStringLiteral("stream-empty"), 0, 0, empty.ObjectsToStream());
    save(dir, QStringLiteral("list-version84"), 1, 35, list);
    save(dir, QStringLiteral("list-version49"), 1, 0, list);
}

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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("QE_IEV_SEEDS");
    if (!folder || !*folder) return 0;
    const QString dir = QString::fromLocal8Bit(folder);
    if (!QDir().mkpath(dir)) fail("cannot make the seed folder");
    seeds(dir);
    std::exit(0);
}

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
