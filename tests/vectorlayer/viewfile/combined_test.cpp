// Tests of the combined file of a view's layers and its vector objects.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

#include "vectorlayer/viewfile/viewfile.h"

using imageview::ImageView;

namespace {

QApplication& App() {
    static int argc = 1;
    static char name[] = "combined_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Fills the image with one colour and then gives pixel (0, 0) another colour, with alpha 40 in the
// ARGB case. A round trip that loses single pixels or alpha therefore fails SamePixels, which a
// uniform fill could hide.
QImage Image(int w, int h, QRgb colour, bool alpha = false) {
    QImage img(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    img.fill(colour);
    img.setPixel(0, 0, alpha ? qRgba(1, 2, 3, 40) : qRgb(1, 2, 3));
    return img;
}

// Both images are converted to ARGB32 before comparing, so an image read back in another format
// still counts as equal when its pixels match.
bool SamePixels(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// A page with a base image, two layers above it and objects on the base and on a layer.
struct Page {
    ImageView view;
    TImageEnVectModel objects;
    Page() {
        view.setImage(Image(40, 30, qRgb(200, 200, 200)));
        // The non-ASCII character in the name checks that layer names keep their characters
        // through the stream.
        view.addLayer(Image(10, 8, qRgb(255, 0, 0), true), QPoint(5, 6), QStringLiteral("Stempel ä"));
        const int hidden =
            view.addLayer(Image(4, 4, qRgb(0, 0, 255)), QPoint(-3, 20), QStringLiteral("hidden"));
        // The hidden layer's size of 12x9 differs from its 4x4 image, and its x position is
        // negative. Size, position and visibility are therefore each checked on their own by
        // ExpectSame.
        view.setLayerSize(hidden, QSize(12, 9));
        view.setLayerVisible(hidden, false);
        view.setCurrentLayer(1);
        const int frame = objects.AddObjectOfKind(iekBOX, TIEVRect{0, 0, 39, 29}, 0xFF0000);
        objects.SetMyObjKind(frame, myiekFrame);
        const int label = objects.AddObjectOfKind(iekBOX, TIEVRect{1, 1, 5, 5}, 0x008000);
        objects.SetMyObjKind(label, myiekOCRLabel);
        // The label is tied to layer 1, which the first test reads back through ObjLayer(1).
        objects.SetObjLayer(label, 1);
        // The scale of 0.5 comes back through MeasureScale in the first test.
        objects.SetMeasureScale(0.5);
    }
};

// What reading could disturb in a view and its objects.
struct State {
    std::vector<imageview::ViewLayer> layers;
    int current;
    QByteArray objects;
};
// The objects are captured as their serialized stream, so a change to any object, to its layer or
// to the measure scale shows up as a byte difference.
State Take(const ImageView& view, TImageEnVectModel& objects) {
    return State{view.layers().layers(), view.currentLayer(), objects.ObjectsToStream()};
}
// Layer names are not compared here; the first test checks them on their own.
void ExpectSame(const State& a, const State& b) {
    ASSERT_EQ(a.layers.size(), b.layers.size());
    for (size_t i = 0; i < a.layers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(SamePixels(a.layers[i].image, b.layers[i].image));
        EXPECT_EQ(a.layers[i].position, b.layers[i].position);
        EXPECT_EQ(a.layers[i].size, b.layers[i].size);
        EXPECT_EQ(a.layers[i].visible, b.layers[i].visible);
    }
    EXPECT_EQ(a.current, b.current);
    EXPECT_EQ(a.objects, b.objects);
}

// Writes four little-endian bytes, the same byte order in which the tests read the stream's
// integers with qFromLittleEndian.
QByteArray I32(qint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Overwrites bytes.size() bytes starting at at and keeps the length. For example, Patched(good, 0,
// I32(-4)) replaces only the leading offset.
QByteArray Patched(QByteArray s, qsizetype at, const QByteArray& bytes) {
    s.replace(at, bytes.size(), bytes);
    return s;
}

} // namespace

class CombinedFile : public ::testing::Test {
protected:
    // Building the fixture first makes sure the one QApplication exists before any Page creates
    // views or images.
    CombinedFile() { App(); }
};

TEST_F(CombinedFile, LayersAndObjectsComeBackAsTheyWere) {
    Page page;
    QByteArray data;
    QBuffer out(&data);
    out.open(QIODevice::WriteOnly);
    out.write("ab"); // the stream need not start at the device's first byte
    ievview::WriteViewAndObjectsToStream(out, page.view, page.objects);

    // The offset, the layers stream right after it, the object stream at the offset.
    const QByteArray s = data.mid(2);
    // The first four bytes hold the object stream's offset. It is counted from the start of the
    // combined stream, not from the device's first byte.
    const qint32 at = qFromLittleEndian<qint32>(s.constData());
    EXPECT_EQ(s.mid(4, 13), QByteArray("IMAGEENLAYERS"));
    // The 13-byte magic starts at 4 and is followed by the byte at 17, so the length field is at
    // 18. Its value equals at - 4 because the layers fill exactly the space between the offset and
    // the object stream.
    EXPECT_EQ(qFromLittleEndian<qint32>(s.constData() + 4 + 14), at - 4); // the layers stream's length
    EXPECT_EQ(s.mid(at, 4), QByteArray("IEVT"));
    EXPECT_EQ(s.mid(at), page.objects.ObjectsToStream());

    // The bytes after the stream must stay unread: the read has to stop at 2 + s.size().
    data.append("trailing");
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    in.seek(2);
    EXPECT_TRUE(ievview::IsViewAndObjectsStream(in));
    EXPECT_EQ(in.pos(), 2);

    ImageView view;
    TImageEnVectModel objects;
    // This leftover object must be replaced by the read, not added to, since the count afterwards
    // is 2.
    objects.AddObjectOfKind(iekLINE, TIEVRect{0, 0, 1, 1}, 0);
    QString why;
    ASSERT_TRUE(ievview::ReadViewAndObjectsFromStream(in, view, objects, &why)) << why.toStdString();
    EXPECT_EQ(in.pos(), 2 + s.size());
    ExpectSame(Take(view, objects), Take(page.view, page.objects));
    EXPECT_EQ(view.layers().layer(1).name, QStringLiteral("Stempel ä"));
    EXPECT_EQ(view.layers().layer(2).name, QStringLiteral("hidden"));
    EXPECT_EQ(objects.ObjectCount(), 2);
    EXPECT_EQ(objects.MyObjKind(0), myiekFrame);
    EXPECT_EQ(objects.ObjLayer(1), 1);
    EXPECT_DOUBLE_EQ(objects.MeasureScale(), 0.5);
}

TEST_F(CombinedFile, RecognisesOnlyWholeHeads) {
    Page page;
    const QByteArray good = ievview::EncodeViewAndObjects(page.view, page.objects);
    const qint32 at = qFromLittleEndian<qint32>(good.constData());
    struct Case {
        const char* name;
        QByteArray data;
        bool expected;
    };
    const Case cases[] = {
        {"a combined stream", good, true},
        {"empty", QByteArray(), false},
        {"a plain object stream", page.objects.ObjectsToStream(), false},
        {"offset beyond the end", Patched(good, 0, I32(good.size() + 1)), false},
        {"negative offset", Patched(good, 0, I32(-4)), false},
        {"offset not at an object stream", Patched(good, 0, I32(at - 1)), false},
        {"damaged layers magic", Patched(good, 4, "IMAGEENLAYERX"), false},
        {"unknown layers version", Patched(good, 17, QByteArray(1, 2)), false},
        {"object stream of version 85", Patched(good, at + 3, QByteArray(1, 85)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ievview::IsViewAndObjectsBytes(c.data), c.expected);
        QByteArray copy = c.data;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        EXPECT_EQ(ievview::IsViewAndObjectsStream(buf), c.expected);
        // Recognising a stream must not move the device; each case starts at position 0 and must
        // end there.
        EXPECT_EQ(buf.pos(), 0);
    }
}

TEST_F(CombinedFile, DamagedStreamsLeaveViewAndObjectsAsTheyWere) {
    Page page;
    const QByteArray good = ievview::EncodeViewAndObjects(page.view, page.objects);
    const qint32 at = qFromLittleEndian<qint32>(good.constData());
    // Offsets in the layers stream (which starts at 4): length at 18, count at 22, current at 26,
    // the base layer's record at 30 (name length at 47, image length at 51, PNG at 55).
    const qint32 basePng = qFromLittleEndian<qint32>(good.constData() + 51);
    // Guards the offsets listed above. If the layout shifts, the test stops here instead of
    // patching the wrong bytes.
    ASSERT_EQ(good.mid(55, 4), QByteArray("\x89PNG"));
    QByteArray badPng = good;
    // Flips bits 20 bytes into the PNG, so every length still fits and only the image data itself
    // is damaged.
    badPng[55 + 20] = static_cast<char>(badPng[55 + 20] ^ 0x55);
    QByteArray badZlib = good;
    // Five bytes from the end lies inside the object stream, so only its content is damaged, not
    // any offset.
    badZlib[good.size() - 5] = static_cast<char>(badZlib[good.size() - 5] ^ 0x55);

    struct Case {
        const char* name;
        QByteArray data;
    };
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"offset only", good.left(4)},
        {"cut inside the layers", good.left(at / 2)},
        {"cut inside the objects", good.left(good.size() - 3)},
        {"offset beyond the end", Patched(good, 0, I32(good.size() + 1))},
        {"offset inside the layers", Patched(good, 0, I32(at - 8))},
        {"layers longer than their room", Patched(good, 18, I32(at))},
        {"no layers", Patched(good, 22, I32(0))},
        {"huge layer count", Patched(good, 22, I32(0x7FFFFFFF))},
        {"current layer beyond the layers", Patched(good, 26, I32(3))},
        {"huge name", Patched(good, 47, I32(0x7FFFFFF0))},
        {"image longer than the stream", Patched(good, 51, I32(basePng + 100000))},
        {"damaged image", badPng},
        {"damaged compressed objects", badZlib},
        {"objects of version 48", Patched(good, at + 3, QByteArray(1, 48))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh Page, so damage from one case cannot carry into the next.
        Page target;
        const State before = Take(target.view, target.objects);
        int changes = 0;
        // Counting vectorialChanged means a failed read must emit nothing at all, not merely end
        // in the same state.
        QObject::connect(&target.objects, &TImageEnVectModel::vectorialChanged, [&changes] { ++changes; });
        QString why;
        EXPECT_FALSE(ievview::ReadViewAndObjectsFromBytes(c.data, target.view, target.objects, &why));
        EXPECT_FALSE(why.isEmpty());
        QByteArray copy = c.data;
        QBuffer buf(&copy);
        buf.open(QIODevice::ReadOnly);
        EXPECT_FALSE(ievview::ReadViewAndObjectsFromStream(buf, target.view, target.objects));
        EXPECT_EQ(buf.pos(), 0);
        EXPECT_EQ(changes, 0);
        ExpectSame(Take(target.view, target.objects), before);
    }
}

TEST_F(CombinedFile, Files) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("page.ievl");
    Page page;
    EXPECT_TRUE(ievview::SaveViewAndObjectsToFile(QString(), page.view, page.objects).ok);
    ASSERT_TRUE(ievview::SaveViewAndObjectsToFile(path, page.view, page.objects).ok);

    ImageView view;
    TImageEnVectModel objects;
    ASSERT_TRUE(ievview::LoadViewAndObjectsFromFile(path, view, objects));
    ExpectSame(Take(view, objects), Take(page.view, page.objects));

    QString why;
    // A failed load, whether from an empty path or a missing file, must leave the view as the
    // earlier load left it: 3 layers.
    EXPECT_FALSE(ievview::LoadViewAndObjectsFromFile(QString(), view, objects, &why));
    EXPECT_FALSE(ievview::LoadViewAndObjectsFromFile(dir.filePath("missing"), view, objects, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(view.layerCount(), 3);
    EXPECT_FALSE(
        ievview::SaveViewAndObjectsToFile(dir.filePath("no/such/folder/x"), page.view, page.objects).ok);
}
