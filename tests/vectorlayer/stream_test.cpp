// Tests of the "IEV" object stream: exact bytes, round trips, older versions and refused streams.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "iev_test_util.h"
#include "vectorlayer/imageenvectmodel.h"

using ievtest::Bytes;

namespace {

// Fills the whole image with one colour and then paints pixel (1, 1) yellow, so no picture is
// uniform. With the default 5x4 size that pixel sits inside the image; with 2x2 it is the
// bottom-right corner.
QImage StreamPicture(QRgb colour, int w = 5, int h = 4) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    img.setPixel(1, 1, qRgb(255, 255, 0));
    return img;
}

// Encodes the image as PNG bytes in memory, for tests that write a picture entry by hand rather
// than through the model.
QByteArray Png(const QImage& img) {
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png;
}

// Both sides are converted to ARGB32 first because QImage equality also compares formats. A
// picture read back from a stream need not have the RGB32 format it was created with.
bool SamePixels(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

// Everything a reader could disturb: the stream of the objects, the selection and the scale.
struct Snapshot {
    // The written stream covers every object field, so comparing it catches changes that the
    // counts alone would miss.
    QByteArray stream;
    int records;
    int selected;
    double scale;
    // The defaulted comparison checks all four members exactly. The scale is compared as a double
    // without tolerance, which holds because a refused read must not touch it at all.
    bool operator==(const Snapshot&) const = default;
};
// Takes a non-const model because ObjectsToStream can renumber the shared picture entries (see
// PictureEntriesCountTheirObjectsOnly). Both snapshots of a comparison therefore go through the
// same write.
Snapshot Take(TImageEnVectModel& m) {
    return Snapshot{m.ObjectsToStream(), m.RecordCount(), m.SelectedCount(), m.MeasureScale()};
}

// A view with one object of every kind, each with fields away from their defaults.
void FillEveryKind(TImageEnVectModel& m) {
    // n is both the running index of the added object and the seed that makes each object's values
    // differ. It runs from 0 to 13, matching the handles that later tests use (5 picture, 10 memo,
    // 11 line label, 13 last box).
    int n = 0;
    const auto add = [&](TIEVObjectKind kind, TIEVRect r) {
        // The pen colour is 0x80 plus the index, so every object has a distinct colour.
        const int h = m.AddObjectOfKind(kind, r, 0x000080 + TColor(n));
        m.SetMyObjKind(h, TIEVMyObjectKind(n % 17));
        m.SetObjAspectRatio(h, n % 2 == 0);
        // The blend value is n + 1, so no object keeps operation 0.
        m.SetObjBlendOperation(h, TIERenderOperation(n + 1));
        m.SetObjLayer(h, n % 3);
        *m.ObjSoftShadow(h) = TIEVSoftShadow{true, 4.5 + n, 3, -2, 60, 0x112233};
        m.SetObjName(h, "object " + QByteArray::number(n));
        m.SetObjID(h, 1000 + n);
        m.SetObjPenStyle(h, psDashDot);
        m.SetObjPenWidth(h, 3 + n);
        m.SetObjBrushColor(h, 0x00FF00);
        m.SetObjBrushStyle(h, bsCross);
        m.SetObjStyle(h, ievsSelectable | ievsVisible | ievsHideGrips);
        m.SetObjTransparency(h, 128 - n);
        m.SetObjBoxHighlight(h, kind == iekBOX);
        m.SetObjFontQuality(h, iefqClearType);
        // The explicit length 9 keeps the embedded NUL in the byte array. Object 0 therefore
        // stores the 10 bytes "user\0data0", which the refused-stream test looks for at offset 93.
        m.SetObjUserData(h, QByteArray("user\0data", 9) + QByteArray::number(n));
        m.SetObjTextEditable(h, false);
        ++n;
        return h;
    };
    // Object 0 has kind none, and its record layout fixes the byte offsets (kind 24, name 56,
    // group count 107) that the refused-stream cases patch.
    add(iekNONE, {1, 2, 3, 4});
    const int line = add(iekLINE, {100, 10, 5, 50});
    m.SetObjBeginShape(line, iesINARROW);
    m.SetObjEndShape(line, iesOUTARROW);
    m.SetObjShapeWidth(line, 12);
    m.SetObjShapeHeight(line, 24);
    add(iekBOX, {10, 10, 40, 30});
    add(iekELLIPSE, {0, 0, 8, 9});
    const int arc = add(iekARC, {0, 0, 20, 20});
    m.SetObjArcStartingAngle(arc, 0.25);
    m.SetObjArcEndingAngle(arc, 3.5);
    const int bitmap = add(iekBITMAP, {5, 5, 25, 25});
    // Blue with the yellow pixel; the memo later receives an equal picture, which the round trip
    // expects to share one entry.
    m.SetObjBitmap(bitmap, StreamPicture(qRgb(0, 0, 255)));
    m.SetObjBitmapBorder(bitmap, true);
    m.SetObjText(bitmap, "caption");
    const int text = add(iekTEXT, {0, 0, 120, 20});
    m.SetObjText(text, "Fig. 12");
    m.SetObjTextAlign(text, iejCenter);
    m.SetObjTextAutoSize(text, true);
    m.SetObjFontName(text, "DejaVu Sans");
    m.SetObjFontHeight(text, -20);
    m.SetObjFontStyles(text, fsBold | fsItalic);
    m.SetObjFontAngle(text, 45);
    m.SetObjTextMaintainAlignmentOnRotate(text, true);
    const int ruler = add(iekRULER, {0, 0, 300, 0});
    m.SetObjRulerUnit(ruler, ieuMILLIMETERS);
    m.SetObjRulerType(ruler, iertQUOTEEND);
    const int poly = add(iekPOLYLINE, {0, 0, 0, 0});
    // Four points, including a negative x, plus the closed flag, so both point storage and the
    // flag are exercised.
    m.SetObjPolylinePoints(poly, {{10, 10}, {50, 12}, {44, 70}, {-3, 40}});
    m.SetObjPolylineClosed(poly, true);
    const int angle = add(iekANGLE, {0, 0, 10, 10});
    // Three separate points are set by index 0 to 2, so each slot of the angle is written and read
    // independently.
    m.SetObjAnglePoint(angle, 0, {1, 2});
    m.SetObjAnglePoint(angle, 1, {30, 40});
    m.SetObjAnglePoint(angle, 2, {50, 6});
    const int memo = add(iekMEMO, {0, 0, 200, 100});
    m.SetObjText(memo, "two\nlines");
    m.SetObjFontLocked(memo, false);
    m.SetObjMemoLineSpace(memo, 2);
    m.SetObjMemoBorderColor(memo, 0x404040);
    m.SetObjMemoBorderStyle(memo, psDot);
    m.SetObjTextAlign(memo, iejJustify);
    m.SetObjMemoFixedHeight(memo, 90);
    m.SetObjMemoHasBitmap(memo, true);
    m.SetObjBitmap(memo, StreamPicture(qRgb(0, 0, 255))); // shared with the picture object
    m.SetObjMemoMarginLeft(memo, 1.5);
    m.SetObjMemoMarginTop(memo, 2.5);
    m.SetObjMemoMarginRight(memo, 3.5);
    m.SetObjMemoMarginBottom(memo, 4.5);
    m.SetObjMemoCharsBrushStyle(memo, bsClear);
    const int label = add(iekLINELABEL, {200, 200, 100, 150});
    m.SetObjLabelBrushColor(label, 0x00FFFF);
    m.SetObjLabelBrushStyle(label, bsVertical);
    m.SetObjLabelPosition(label, ielBegin);
    m.SetObjLabelBorder(label, ielEllipse);
    m.SetObjBeginShape(label, iesOUTARROW);
    m.SetObjEndShape(label, iesINARROW);
    m.SetObjShapeWidth(label, 7);
    m.SetObjShapeHeight(label, 9);
    m.SetObjText(label, "12 mm");
    const int ext = add(iekEXTENDED, {0, 0, 30, 30});
    m.SetObjText(ext, "extended");
    add(iekBOX, {60, 60, 70, 70}); // after every other kind, to show the records stay in step
    // 0.125 is exact in binary and differs from the empty view's scale of 1.0, so the round trip
    // can compare it exactly.
    m.SetMeasureScale(0.125);
}

} // namespace

// Pins the exact bytes of an empty model. Any change to the header, the picture entries or the
// compression settings changes this hex string.
TEST(IevStream, EmptyViewGoldenBytes) {
    TImageEnVectModel m;
    // "IEV", version 84, length 36, scale 1.0, one entry (the template's picture, count 0) and
    // the deflated int32 0.
    EXPECT_EQ(m.ObjectsToStream().toHex(),
              QByteArray("4945565424000000000000000000f03f0100000000000000789c63606060000000040001"));
}

// Pins one box record with a non-default own kind, name, brush and transparency. The compressed
// tail is compared byte for byte too, so this fails if the deflate output changes even when
// reading still works.
TEST(IevStream, OneBoxGoldenBytes) {
    TImageEnVectModel m;
    const int h = m.AddObjectOfKind(iekBOX, TIEVRect{10, 20, 110, 70}, 0x0000FF);
    m.SetMyObjKind(h, myiekImgObj);
    m.SetObjName(h, "ImgObj001");
    m.SetObjBrushStyle(h, bsSolid);
    m.SetObjBrushColor(h, 0x008000);
    m.SetObjTransparency(h, 40);
    EXPECT_EQ(m.ObjectsToStream().toHex(),
              QByteArray(
                  "4945565453000000000000000000f03f0100000000000000789c636480002e201601e23c207603622606460624"
                  "c0e10063a540284e20f6cc4df74fca3230300409fc0711603d0d40ccaf01d7ca0800f23b060d"));
}

TEST(IevStream, EveryKindSurvivesARoundTrip) {
    TImageEnVectModel a;
    FillEveryKind(a);
    const QByteArray first = a.ObjectsToStream();
    // The length field at offset 4 counts the whole stream, header included.
    EXPECT_EQ(qFromLittleEndian<qint32>(first.constData() + 4), first.size());

    TImageEnVectModel b;
    // A second argument of false makes the read replace the view's objects. FilesAreReplacedWhole
    // shows a loaded view ending with only the file's objects.
    ASSERT_TRUE(b.ReadObjectsFromBytes(first, false)) << b.LastStreamError().text().toStdString();
    const QByteArray second = b.ObjectsToStream();
    // Only the object lists are compared, extracted by the test helper from both streams.
    EXPECT_EQ(ievtest::ObjectList(first), ievtest::ObjectList(second));

    ASSERT_EQ(b.ObjectCount(), a.ObjectCount());
    for (int h = 0; h < a.ObjectCount(); ++h) {
        SCOPED_TRACE(h);
        EXPECT_EQ(b.MyObjKind(h), a.MyObjKind(h));
        EXPECT_EQ(b.ObjAspectRatio(h), a.ObjAspectRatio(h));
        EXPECT_EQ(b.ObjUserData(h), a.ObjUserData(h));
        EXPECT_EQ(*b.ObjSoftShadow(h), *a.ObjSoftShadow(h));
        EXPECT_EQ(b.GetObjRect(h), a.GetObjRect(h));
    }
    EXPECT_DOUBLE_EQ(b.MeasureScale(), 0.125);
    // The line label keeps its shapes, and the box after it is read in step.
    EXPECT_EQ(b.ObjBeginShape(11), iesOUTARROW);
    EXPECT_EQ(b.ObjEndShape(11), iesINARROW);
    EXPECT_EQ(b.ObjLabelBorder(11), ielEllipse);
    EXPECT_EQ(b.ObjText(5), QByteArray("caption"));
    // Handle 13 is the box added after every other kind. Its kind and rectangle only come out
    // right if every earlier record was consumed to its exact length.
    EXPECT_EQ(b.ObjKind(13), iekBOX);
    EXPECT_EQ(b.GetObjRect(13), (TIEVRect{60, 60, 70, 70}));
    // The picture and the memo's background share one entry, written once.
    EXPECT_EQ(b.GetObjRecord(5)->bitmapIndex, b.GetObjRecord(10)->bitmapIndex);
    EXPECT_TRUE(SamePixels(b.ObjBitmap(10), StreamPicture(qRgb(0, 0, 255))));
    // The count is 2, one for the picture object and one for the memo, because the two equal
    // images were stored as one entry.
    EXPECT_EQ(b.SharedBitmaps()[static_cast<size_t>(b.GetObjRecord(5)->bitmapIndex)].refCount, 2);
}

// Header layout used here: the entry count at offset 16, then each entry's object count followed
// by its image. Entry 0 belongs to the template, has count 0 and no image bytes, so entry 1's
// count sits at 24 and its PNG signature at 28.
TEST(IevStream, PictureEntriesCountTheirObjectsOnly) {
    TImageEnVectModel m;
    const int a = m.AddObjectOfKind(iekBITMAP, TIEVRect{0, 0, 9, 9}, 0);
    const int b = m.AddObjectOfKind(iekBITMAP, TIEVRect{0, 0, 9, 9}, 0);
    m.SetObjBitmap(a, StreamPicture(qRgb(1, 2, 3)));
    m.SetObjBitmap(b, StreamPicture(qRgb(1, 2, 3)));
    QByteArray s = m.ObjectsToStream();
    EXPECT_EQ(qFromLittleEndian<qint32>(s.constData() + 16), 2); // two entries
    EXPECT_EQ(qFromLittleEndian<qint32>(s.constData() + 20), 0); // the template's: no image
    EXPECT_EQ(qFromLittleEndian<qint32>(s.constData() + 24), 2); // one image for both objects
    EXPECT_EQ(s.mid(28, 4), QByteArray("\x89PNG"));

    // An object that takes the template's own picture makes it count once.
    m.SetObjKind(IEV_TEMPLATE, iekBITMAP);
    // The template has just been switched to the picture kind, so this new object takes the
    // template's own picture. That is what raises entry 0's count from 0 to 1.
    m.AddNewObject();
    s = m.ObjectsToStream();
    EXPECT_EQ(qFromLittleEndian<qint32>(s.constData() + 20), 1);

    // Writing numbers the entries that hold a picture from 0 without gaps.
    TImageEnVectModel c;
    int h[3];
    for (int i = 0; i < 3; ++i) {
        h[i] = c.AddObjectOfKind(iekBITMAP, TIEVRect{0, 0, 9, 9}, 0);
        c.SetObjBitmap(h[i], StreamPicture(qRgb(i * 50, 0, 0)));
    }
    c.RemoveObject(h[1]);
    // Four entries: the template's plus one per picture. Removing an object does not drop its
    // entry by itself.
    ASSERT_EQ(c.SharedBitmaps().size(), 4u);
    // Writing drops the unused entry and packs the rest. The third picture moves from index 3 to
    // 2, and its red value 100 (2 × 50) confirms that the right image followed it.
    c.ObjectsToStream();
    EXPECT_EQ(c.SharedBitmaps().size(), 3u);
    EXPECT_EQ(c.GetObjRecord(h[2])->bitmapIndex, 2);
    EXPECT_TRUE(SamePixels(c.ObjBitmap(h[2]), StreamPicture(qRgb(100, 0, 0))));
}

TEST(IevStream, CurvesAndCharacterAttributesAreReadAndWrittenBackExactly) {
    Bytes list;
    list.i32(3);
    // Writes the fields every kind shares, in version-84 order: handle, rectangle, kind, aspect
    // flag, own kind, blend, layer, the shadow (on, radius, two offsets, intensity, three colour
    // bytes), then name and pen/brush/style data, transparency, highlight, font quality and an
    // empty user-data text.
    const auto common = [&](int handle, int kind, int myKind) {
        list.i32(handle).i32(1).i32(2).i32(30).i32(40).u8(kind).u8(1).u8(myKind).u8(0).i32(0);
        list.u8(0).f64(3.0).i32(0).i32(0).i32(100).u8(0).u8(0).u8(0);
        list.text("n").i32(7).i32(0xFF).u8(0).i32(1).i32(0xFFFFFF).u8(1).u8(15).i32(255).u8(0).u8(0).i32(0);
    };
    common(0, iekTEXT, myiekOCRText);
    // Text block: alignment, auto size, the text and font, then a curve of 2 points given as four
    // doubles. The second point is (1.0, 0.25).
    list.u8(iejRight).u8(0).text("abc").font(-12, "Arial", 300).i32(2).f64(0.0).f64(0.5).f64(1.0).f64(0.25);
    // 55 is the curve character rotation, followed by the keep-alignment flag and the editable
    // flag.
    list.i32(55).u8(1).u8(1);
    common(1, iekMEMO, myiekHeaderText);
    Bytes attr;
    // Byte i of each attribute block holds i & 0xFF. A read-back value at position 279 of 279 &
    // 0xFF (23) shows the second block arrived whole and in place.
    for (int i = 0; i < kMemoAttributeSize; ++i)
        attr.u8(i & 0xFF);
    // Memo: text and font, a flag, character indexes 1 and 0, then a block count of 2 followed by
    // two blocks of kMemoAttributeSize bytes each.
    list.text("xy").font(-10, "Arial").u8(1).i32(1).i32(0).i32(2).raw(attr.b).raw(attr.b);
    list.u8(0).u8(1).i32(3).i32(0x010203).u8(2).u8(iejCenter).i32(50).u8(0);
    // The four memo margins, the character brush style and the editable flag.
    list.f64(1).f64(2).f64(3).f64(4).u8(bsClear).u8(1);
    common(2, iekTEXT, myiekNONE); // no curve: the rotation is not stored
    // With a curve count of 0, no rotation follows. The record goes straight on to the
    // keep-alignment and editable flags.
    list.u8(0).u8(0).text("").u8(0).i32(0).u8(0).u8(1);

    TImageEnVectModel m;
    // One picture entry holding only a count of 0, i.e. the template's entry with no image.
    ASSERT_TRUE(m.ReadObjectsFromBytes(ievtest::Stream(84, Bytes().i32(0).b, 1, list.b), false))
        << m.LastStreamError().text().toStdString();
    const TIEVObject* text = m.GetObjRecord(0);
    ASSERT_EQ(text->curvePoints.size(), 2u);
    EXPECT_EQ(text->curvePoints[1], (TIEVPointF{1.0, 0.25}));
    EXPECT_EQ(text->curveCharRot, 55);
    EXPECT_DOUBLE_EQ(m.ObjFontAngle(0), 30.0);
    EXPECT_EQ(m.ObjTextAlign(0), iejRight);
    const TIEVObject* memo = m.GetObjRecord(1);
    ASSERT_TRUE(memo->memoCharIndexes.has_value());
    EXPECT_EQ(*memo->memoCharIndexes, (std::vector<qint32>{1, 0}));
    ASSERT_EQ(memo->memoAttributes.size(), 2u);
    EXPECT_EQ(memo->memoAttributes[1][279], 279 & 0xFF);
    EXPECT_TRUE(m.GetObjRecord(2)->curvePoints.empty());
    // With no curve stored, the rotation accessor reports -1.0.
    EXPECT_DOUBLE_EQ(m.ObjTextCurveCharRot(2), -1.0);

    // The rewritten list must equal the hand-built bytes exactly, so reader and writer agree on
    // every field, including both attribute blocks.
    EXPECT_EQ(ievtest::ObjectList(m.ObjectsToStream()), list.b);
}

TEST(IevStream, Version60DefaultsAndItsAlphaPlane) {
    // Picture entry 0: a PNG followed by its alpha rows, the last row first.
    const QImage rgb = StreamPicture(qRgb(0, 128, 0), 2, 2);
    Bytes entries;
    // Entry 0 has object count 1, the PNG, and a deflated alpha plane of four bytes. Since the
    // last row comes first, 0x30 and 0x40 become row 1 and 0x10 and 0x20 row 0.
    entries.i32(1).raw(Png(rgb)).text(ievtest::Deflate(QByteArray("\x30\x40\x10\x20", 4)));
    Bytes list;
    list.i32(2);
    // Version-60 records: a handle, the rectangle, kind and own kind, with no aspect, blend, layer
    // or shadow fields.
    list.i32(0).i32(0).i32(0).i32(9).i32(9).u8(iekBITMAP).u8(myiekScale);
    // The closing 0 is the picture index. In this version entry 0 holds the picture itself rather
    // than a template's.
    list.text("pic").i32(1).i32(0xFF).u8(0).i32(1).i32(0xFFFFFF).u8(1).u8(15).i32(0);
    list.i32(1).i32(1).i32(1).i32(90).i32(20).u8(iekTEXT).u8(myiekFrameText);
    list.text("txt").i32(2).i32(0).u8(0).i32(1).i32(0).u8(1).u8(15);
    // Version 60 has alignment (from 52) and auto size (from 57) but no curve and no editable
    // flag, so those take their defaults.
    list.u8(iejCenter).u8(1).text("hello").font(-14, "Arial");

    TImageEnVectModel m;
    ASSERT_TRUE(m.ReadObjectsFromBytes(ievtest::Stream(60, entries.b, 1, list.b), false))
        << m.LastStreamError().text().toStdString();
    ASSERT_EQ(m.ObjectCount(), 2);
    for (int h : {0, 1}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(m.ObjTransparency(h), 255);
        EXPECT_EQ(*m.ObjSoftShadow(h), (TIEVSoftShadow{false, 3.0, 2, 2, 100, clBlack}));
        EXPECT_TRUE(m.ObjTextEditable(h));
        EXPECT_FALSE(m.ObjAspectRatio(h));
        EXPECT_EQ(m.ObjBlendOperation(h), ielNormal);
    }
    EXPECT_EQ(m.MyObjKind(0), myiekScale);
    EXPECT_EQ(m.MyObjKind(1), myiekFrameText);
    EXPECT_EQ(m.ObjText(1), QByteArray("hello"));
    EXPECT_EQ(m.ObjTextAlign(1), iejCenter);
    EXPECT_TRUE(m.GetObjRecord(1)->curvePoints.empty());
    // With no curve stored, an old record keeps a rotation of -10.
    EXPECT_EQ(m.GetObjRecord(1)->curveCharRot, -10);
    const QImage pic = m.ObjBitmap(0);
    ASSERT_FALSE(pic.isNull());
    EXPECT_EQ(qAlpha(pic.pixel(0, 1)), 0x30);
    EXPECT_EQ(qAlpha(pic.pixel(1, 1)), 0x40);
    EXPECT_EQ(qAlpha(pic.pixel(0, 0)), 0x10);
    EXPECT_EQ(qGreen(pic.pixel(0, 0)), 128);
}

TEST(IevStream, Version49DefaultsBmpPicturesAndIntegerScale) {
    const QImage rgb = StreamPicture(qRgb(200, 10, 10), 3, 2);
    QByteArray bmp;
    QBuffer buf(&bmp);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(rgb.save(&buf, "BMP"));
    Bytes entries;
    // Version-49 picture entries carry BMP bytes and no alpha plane.
    entries.i32(1).raw(bmp);

    Bytes list;
    list.i32(6);
    const auto common = [&](int kind, int myKind) {
        // Version 49 has no handle, so each record starts with the rectangle.
        list.i32(0).i32(0).i32(50).i32(60).u8(kind).u8(myKind);
        list.text("").i32(0).i32(0).u8(0).i32(2).i32(0xFFFFFF).u8(1).u8(15);
    };
    common(iekBITMAP, myiekImgObj);
    // Picture index 0 for the picture object.
    list.i32(0);
    // The ruler, angle and polyline records carry only the shared fields in version 49, so
    // everything kind-specific takes a default.
    common(iekRULER, myiekScale);
    common(iekANGLE, myiekNONE);
    common(iekPOLYLINE, myiekImgObjPolygon);
    common(iekMEMO, myiekObjText);
    Bytes attr;
    for (int i = 0; i < kMemoAttributeSize; ++i)
        attr.u8(3);
    // Version 49 already stores the two character indexes and the attribute block count, here 0, 0
    // and 1 block of 3s.
    list.text("ab").font(-9, "Arial").i32(0).i32(0).i32(1).raw(attr.b); // indexes always present
    list.u8(1).u8(0).i32(0).i32(0xFFFFFF).u8(0).u8(iejLeft).i32(0);
    common(iekLINELABEL, myiekLink);
    // Line label: brush colour and style, position, begin and end shapes, shape width 8 and height
    // 16. It has no border byte (from 80), so the border reads as a rectangle.
    list.i32(0x00FF00).u8(0).u8(ielBegin).u8(iesOUTARROW).u8(iesNONE).i32(8).i32(16);
    list.text("label").font(-11, "Arial");

    TImageEnVectModel m;
    // A ruler record without its own unit takes this view unit.
    m.SetMUnit(ieuCENTIMETERS);
    // The scale 3.0 is whole, and the read must return exactly 3.0 for the version-49 header.
    ASSERT_TRUE(m.ReadObjectsFromBytes(ievtest::Stream(49, entries.b, 1, list.b, 3.0), false))
        << m.LastStreamError().text().toStdString();
    EXPECT_DOUBLE_EQ(m.MeasureScale(), 3.0);
    ASSERT_EQ(m.ObjectCount(), 6);
    EXPECT_TRUE(SamePixels(m.ObjBitmap(0), rgb));
    // The ruler takes the view's unit and the template's font at height 12.
    EXPECT_EQ(m.ObjRulerUnit(1), ieuCENTIMETERS);
    EXPECT_EQ(m.ObjRulerType(1), iertQUOTECENTER);
    EXPECT_EQ(m.ObjFontHeight(1), 12);
    EXPECT_EQ(m.ObjFontName(1), QByteArray("Arial"));
    // The angle has no points yet and the font at height 10.
    EXPECT_EQ(m.ObjAnglePoints(2, 0), (TIEVPoint{kUnsetAnglePoint, kUnsetAnglePoint}));
    EXPECT_EQ(m.ObjFontHeight(2), 10);
    EXPECT_EQ(m.ObjPolylinePointsCount(3), 0);
    EXPECT_FALSE(m.ObjPolylineClosed(3));
    EXPECT_EQ(*m.GetObjRecord(4)->memoCharIndexes, (std::vector<qint32>{0, 0}));
    EXPECT_FALSE(m.ObjMemoHasBitmap(4));
    EXPECT_EQ(m.ObjMemoCharsBrushStyle(4), bsSolid);
    EXPECT_EQ(m.ObjLabelPosition(5), ielBegin);
    EXPECT_EQ(m.ObjLabelBorder(5), ielRectangle);
    EXPECT_EQ(m.ObjBeginShape(5), iesOUTARROW);
    EXPECT_EQ(m.ObjShapeHeight(5), 16);
    EXPECT_EQ(m.ObjText(5), QByteArray("label"));
    for (int h = 0; h < 6; ++h)
        EXPECT_EQ(m.ObjTransparency(h), 255);

    // The picture of the old stream is written anew as PNG in a version-84 stream.
    TImageEnVectModel again;
    // Rewriting produces a version-84 stream; reading it again must give the same pixels.
    ASSERT_TRUE(again.ReadObjectsFromBytes(m.ObjectsToStream(), false));
    EXPECT_TRUE(SamePixels(again.ObjBitmap(0), rgb));
}

TEST(IevStream, AppendedPicturesFollowTheExistingEntries) {
    TImageEnVectModel target;
    for (QRgb c : {qRgb(1, 1, 1), qRgb(2, 2, 2)}) {
        const int h = target.AddObjectOfKind(iekBITMAP, TIEVRect{0, 0, 9, 9}, 0);
        target.SetObjBitmap(h, StreamPicture(c));
    }
    // Three entries: the template's plus the two pictures.
    ASSERT_EQ(target.SharedBitmaps().size(), 3u);

    TImageEnVectModel source;
    // An empty template picture is not numbered on writing, so the one real picture becomes entry
    // 0.
    source.SetObjBitmap(IEV_TEMPLATE, QImage()); // so that the stream's object uses entry 0
    const int s = source.AddObjectOfKind(iekBITMAP, TIEVRect{0, 0, 9, 9}, 0);
    source.SetObjBitmap(s, StreamPicture(qRgb(3, 3, 3)));
    source.SetMyObjKind(s, myiekFrame);
    const QByteArray stream = source.ObjectsToStream();
    ASSERT_EQ(source.GetObjRecord(s)->bitmapIndex, 0);

    // Appending places the new object after the existing two and its picture after the target's
    // three entries. That is why index 0 in the stream becomes 3 here.
    ASSERT_TRUE(target.ReadObjectsFromBytes(stream, true));
    EXPECT_EQ(target.ObjectCount(), 3);
    EXPECT_EQ(target.ObjectAtDrawIndex(2), 2);
    EXPECT_EQ(target.MyObjKind(2), myiekFrame);
    EXPECT_EQ(target.GetObjRecord(2)->bitmapIndex, 3);
    EXPECT_EQ(target.SharedBitmaps()[3].refCount, 1);
    EXPECT_EQ(target.GetObjRecord(IEV_TEMPLATE)->bitmapIndex, 0); // the template's picture is back
    // The target's template picture, 64x64, is what entry 0 still holds.
    EXPECT_EQ(target.ObjBitmap(IEV_TEMPLATE).size(), QSize(64, 64));
}

TEST(IevStream, RefusedStreamsLeaveTheViewAsItWas) {
    TImageEnVectModel sample;
    FillEveryKind(sample);
    const QByteArray good = sample.ObjectsToStream();
    const QByteArray goodList = ievtest::ObjectList(good);
    // Header layout: magic at 0, version byte at 3, length at 4, scale double at 8, entry count at
    // 16, entries from 20 up to the compressed object list.
    const qsizetype packedAt = ievtest::CompressedPartOffset(good);
    const QByteArray entries = good.mid(20, packedAt - 20);
    const qint32 entryCount = qFromLittleEndian<qint32>(good.constData() + 16);

    const auto withList = [&](const QByteArray& list) {
        // Rebuilds a valid version-84 stream around the given list, so damage inside the list
        // reaches the object parser instead of being stopped by the length or checksum.
        return ievtest::Stream(84, entries, entryCount, list);
    };
    const auto patched = [](QByteArray s, qsizetype at, const QByteArray& bytes) {
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    const auto i32 = [](qint32 v) { return Bytes().i32(v).b; };
    // Offsets in the object list: the count, then the first record (kind none): handle,
    // rectangle, kind at 24, ..., name length at 56, ..., its group count at 107.
    ASSERT_EQ(goodList.mid(56, 12), Bytes().text("object 0").b);
    // Worked offsets for object 0: the name text occupies 56 to 67; id, pen, brush, style,
    // transparency, highlight and quality take 68 to 92; user data runs 93 + 4 + 10 = 107, where
    // the group count begins.
    ASSERT_EQ(goodList.mid(93, 18), Bytes().text(QByteArray("user\0data0", 10)).i32(0).b);
    Bytes oneBitmap;
    // A single picture record followed by a chosen index. The stream's only entry is the
    // template's, with count 0 and no image.
    oneBitmap.i32(1).i32(0).i32(0).i32(0).i32(9).i32(9).u8(iekBITMAP).u8(0).u8(0).u8(0).i32(0);
    oneBitmap.u8(0).f64(3).i32(0).i32(0).i32(100).u8(0).u8(0).u8(0).text("").i32(0).i32(0).u8(0).i32(1);
    oneBitmap.i32(0).u8(1).u8(15).i32(255).u8(0).u8(0).i32(0);
    const auto bitmapIndex = [&](qint32 index) {
        return ievtest::Stream(84, Bytes().i32(0).b, 1, Bytes(oneBitmap).i32(index).u8(0).text("").u8(1).b);
    };
    QByteArray damagedZlib = good;
    // XORs one byte twenty bytes into the compressed part, so decompression or its check must
    // fail.
    damagedZlib[packedAt + 20] = static_cast<char>(damagedZlib[packedAt + 20] ^ 0x5A);
    QByteArray badAdler = good;
    // The last bytes of a zlib stream are its Adler-32 checksum, so flipping the final bit leaves
    // the data intact but the checksum wrong.
    badAdler[good.size() - 1] = static_cast<char>(badAdler[good.size() - 1] ^ 1);

    struct Case {
        const char* name;
        QByteArray stream;
    };
    // Versions 48 and 85 lie just outside the range 49 to 84 that the gate test reads. A claimed
    // object count of 15 is one more than the 14 records FillEveryKind writes.
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"not a stream", QByteArray("IEX\x54 and then some more bytes")},
        {"version 48", patched(good, 3, QByteArray(1, 48))},
        {"version 85", patched(good, 3, QByteArray(1, 85))},
        {"length beyond the data", patched(good, 4, i32(good.size() + 1))},
        {"length inside the header", patched(good, 4, i32(12))},
        {"scale not a number", patched(good, 8, Bytes().f64(std::nan("")).b)},
        {"huge picture count", patched(good, 16, i32(0x7FFFFFFF))},
        {"damaged compressed part", damagedZlib},
        {"wrong checksum", badAdler},
        {"compressed part cut", good.left(good.size() - 6)},
        {"huge object count", withList(patched(goodList, 0, i32(0x7FFFFFFF)))},
        {"one object more than there are", withList(patched(goodList, 0, i32(15)))},
        {"huge name", withList(patched(goodList, 56, i32(0x7FFFFFF0)))},
        {"negative name length", withList(patched(goodList, 56, i32(-1)))},
        {"unknown kind", withList(patched(goodList, 24, QByteArray(1, 13)))},
        {"group with members", withList(patched(goodList, 107, i32(1)))},
        {"picture index beyond the entries", bitmapIndex(1)},
        {"picture index of an empty entry", bitmapIndex(0)},
    };
    // Every case starts from a full view with object 2 selected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImageEnVectModel m;
        FillEveryKind(m);
        m.SelectObj(2);
        const Snapshot before = Take(m);
        int changes = 0;
        // A refusal must emit no change signal, not only leave the data alone.
        QObject::connect(&m, &TImageEnVectModel::vectorialChanged, [&changes] { ++changes; });
        EXPECT_FALSE(m.ReadObjectsFromBytes(c.stream, false));
        // Each refusal must report a reason.
        EXPECT_FALSE(m.LastStreamError().what.isEmpty());
        EXPECT_EQ(changes, 0);
        EXPECT_TRUE(Take(m) == before);
    }

    // A list cut anywhere, and a stream cut anywhere with its length patched to match.
    TImageEnVectModel m;
    m.SelectObj(m.AddObjectOfKind(iekBOX, TIEVRect{1, 1, 5, 5}, 0));
    const Snapshot before = Take(m);
    // Every prefix of the list shorter than the whole is refused, wherever the cut falls inside a
    // field.
    for (qsizetype n = 0; n < goodList.size(); ++n)
        ASSERT_FALSE(m.ReadObjectsFromBytes(withList(goodList.left(n)), true)) << "list cut at " << n;
    // Cuts start at 8 so the length field at 4 to 7 exists to be patched. With the length matching
    // the cut, the refusal must come from the data itself.
    for (qsizetype n = 8; n < good.size(); ++n)
        ASSERT_FALSE(m.ReadObjectsFromBytes(patched(good.left(n), 4, i32(static_cast<qint32>(n))), true))
            << "stream cut at " << n;
    // These reads append, and a refused append must still leave the view unchanged.
    EXPECT_TRUE(Take(m) == before);
}

TEST(IevStream, RefusalsSayWhatAndWhere) {
    TImageEnVectModel m;
    Bytes list;
    // An extended-kind record with the same shared fields as elsewhere, followed by a text block
    // with no curve.
    list.i32(1).i32(0).i32(0).i32(0).i32(9).i32(9).u8(iekEXTENDED).u8(0).u8(0).u8(0).i32(0);
    list.u8(0).f64(3).i32(0).i32(0).i32(100).u8(0).u8(0).u8(0).text("").i32(0).i32(0).u8(0).i32(1);
    list.i32(0).u8(1).u8(15).i32(255).u8(0).u8(0).i32(0);
    list.u8(0).u8(0).text("").u8(0).i32(0).u8(0).u8(1);
    // The flag's offset within the list, which the error must report.
    const qint64 flagAt = list.b.size();
    // A set flag followed by a class name; the reader refuses it and names the class in its
    // message.
    list.u8(1).text("TIEPolygonObject");
    EXPECT_FALSE(m.ReadObjectsFromBytes(ievtest::Stream(84, Bytes().i32(0).b, 1, list.b), false));
    EXPECT_TRUE(m.LastStreamError().inObjectList);
    EXPECT_EQ(m.LastStreamError().offset, flagAt);
    EXPECT_TRUE(m.LastStreamError().what.contains("TIEPolygonObject"));

    // The same object without an extended object is read.
    list.b.truncate(flagAt);
    list.u8(0);
    EXPECT_TRUE(m.ReadObjectsFromBytes(ievtest::Stream(84, Bytes().i32(0).b, 1, list.b), false));
    EXPECT_EQ(m.ObjKind(0), iekEXTENDED);
}

TEST(IevStream, DeviceReadingStopsAtTheStreamsEnd) {
    TImageEnVectModel src;
    src.AddObjectOfKind(iekLINE, TIEVRect{0, 0, 10, 10}, 0);
    const QByteArray stream = src.ObjectsToStream();
    QByteArray data = "xyz" + stream + "trailing";
    QBuffer buf(&data);
    buf.open(QIODevice::ReadOnly);
    buf.seek(3);
    // Detecting the stream must leave the device position where it was.
    EXPECT_TRUE(TImageEnVectModel::IsObjectStream(buf));
    EXPECT_EQ(buf.pos(), 3);
    TImageEnVectModel m;
    ASSERT_TRUE(m.ReadObjectsFromStream(buf, false));
    // Reading consumes exactly the stream's bytes, leaving the trailing data unread.
    EXPECT_EQ(buf.pos(), 3 + stream.size());
    EXPECT_EQ(m.ObjKind(0), iekLINE);

    QByteArray broken = "xyz" + stream.left(stream.size() - 3);
    QBuffer bad(&broken);
    bad.open(QIODevice::ReadOnly);
    bad.seek(3);
    // A cut stream is refused, the device is put back at offset 3, and the model keeps its one
    // line.
    EXPECT_FALSE(m.ReadObjectsFromStream(bad, false));
    EXPECT_EQ(bad.pos(), 3);
    EXPECT_EQ(m.ObjectCount(), 1);

    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    m.WriteObjectsToStream(out);
    // Writing to a device gives the same bytes as ObjectsToStream.
    EXPECT_EQ(written, stream);
}

TEST(IevStream, FilesAreReplacedWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("page.qiavf");
    TImageEnVectModel m;
    const int frame = m.AddObjectOfKind(iekBOX, TIEVRect{0, 0, 500, 700}, 0xFF0000);
    m.SetMyObjKind(frame, myiekFrame);
    m.SetObjAspectRatio(frame, true);
    // With an empty path the save reports success and writes no file.
    EXPECT_TRUE(m.SaveObjectsToFile(QString()).ok);
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(m.SaveObjectsToFile(path).ok);
    m.AddObjectOfKind(iekBOX, TIEVRect{1, 1, 2, 2}, 0);
    ASSERT_TRUE(m.SaveObjectsToFile(path).ok); // replaces the first file

    TImageEnVectModel loaded;
    loaded.AddObjectOfKind(iekLINE, TIEVRect{0, 0, 1, 1}, 0);
    // Loading replaces the line already in the view with the file's two objects.
    ASSERT_TRUE(loaded.LoadObjectsFromFile(path, false));
    EXPECT_EQ(loaded.ObjectCount(), 2);
    EXPECT_EQ(loaded.MyObjKind(0), myiekFrame);
    EXPECT_TRUE(loaded.ObjAspectRatio(0));
    EXPECT_EQ(loaded.ObjPenColor(0), 0xFF0000u);

    // Failed loads leave the view's objects unchanged.
    EXPECT_FALSE(loaded.LoadObjectsFromFile(QString(), false));
    EXPECT_FALSE(loaded.LoadObjectsFromFile(dir.filePath("missing.qiavf"), false));
    EXPECT_FALSE(loaded.LastStreamError().what.isEmpty());
    EXPECT_EQ(loaded.ObjectCount(), 2);
    EXPECT_FALSE(loaded.SaveObjectsToFile(dir.filePath("no/such/folder/x.frame")).ok);
}

namespace {

// A device that hands out its bytes like a pipe and remembers the largest read it was asked for.
class Pipe : public QIODevice {
public:
    explicit Pipe(QByteArray data) : data_(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // QIODevice::bytesAvailable counts the bytes Qt has already buffered; the rest is what
    // readData has not yet handed out.
    qint64 bytesAvailable() const override { return data_.size() - pos_ + QIODevice::bytesAvailable(); }
    // Public so the test can check, after reading, that no single request exceeded 1 MiB.
    qint64 largestRequest = 0;

protected:
    qint64 readData(char* out, qint64 max) override {
        largestRequest = std::max(largestRequest, max);
        // Returns at most what remains and 0 at the end, like a drained pipe.
        const qint64 n = std::min<qint64>(max, data_.size() - pos_);
        if (n > 0) std::memcpy(out, data_.constData() + pos_, static_cast<size_t>(n));
        pos_ += n;
        return n;
    }
    // Returns -1 because the device is read-only.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 pos_ = 0;
};

} // namespace

TEST(IevStream, SequentialDevicesAreReadInPieces) {
    TImageEnVectModel src;
    src.AddObjectOfKind(iekBOX, TIEVRect{0, 0, 10, 10}, 0);
    const QByteArray stream = src.ObjectsToStream();

    struct Case {
        const char* name;
        qint32 claimedLength; // 0: the stream's own
        bool read;
    };
    const Case cases[] = {
        {"the stream as written", 0, true},
        {"a claimed length of nearly 2 GB", 0x7FFFFFF0, false},
        {"a claimed length one byte too long", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray data = stream;
        // A claimed length of 0 means the true size. In the third case that size plus one is
        // written, so the pipe runs dry one byte early.
        qint32 length = c.claimedLength ? c.claimedLength : static_cast<qint32>(stream.size());
        if (!c.read && !c.claimedLength) ++length;
        qToLittleEndian(length, data.data() + 4);
        Pipe pipe(data);
        TImageEnVectModel m;
        m.AddObjectOfKind(iekLINE, TIEVRect{0, 0, 1, 1}, 0);
        EXPECT_EQ(m.ReadObjectsFromStream(pipe, false), c.read);
        // Even for a claim near 2 GB the reader must ask for no more than 1 MiB at a time.
        EXPECT_LE(pipe.largestRequest, qint64(1) << 20);
        // A refused read leaves the line that was added before.
        EXPECT_EQ(m.ObjKind(0), c.read ? iekBOX : iekLINE);
    }
}

namespace {

// One object of each kind whose fields a version gates, written by the field table of the
// format for version v, each field away from its default.
QByteArray GatedObjectList(int v) {
    Bytes l;
    const auto common = [&](int kind) {
        // Each gate mirrors the first version that holds the field. Every record stores the same
        // value 7 here from version 60 on, while the test reads the objects at 0 to 6.
        if (v >= 60) l.i32(7);
        l.i32(1).i32(2).i32(30).i32(40).u8(kind);
        if (v >= 77) l.u8(1);
        l.u8(myiekScaleText);
        if (v >= 82) l.u8(5);
        if (v >= 83) l.i32(2);
        if (v >= 61) l.u8(1).f64(7.5).i32(4).i32(5);
        if (v >= 79) l.i32(60).u8(0x11).u8(0x22).u8(0x33);
        l.text("nm").i32(9).i32(0x0000FF).u8(psDot).i32(3).i32(0x00FF00).u8(bsSolid).u8(0x1F);
        if (v >= 61) l.i32(100);
        if (v >= 64) l.u8(1);
        if (v >= 81) l.u8(iefqDraft);
        if (v >= 73) l.text("ud");
    };
    const auto textBlock = [&] {
        if (v >= 52) l.u8(iejCenter);
        if (v >= 57) l.u8(1);
        l.text("tx").font(-15, "Courier");
        // A curve of one point (0.5, 0.25) and a rotation of 30.
        if (v >= 63) l.i32(1).f64(0.5).f64(0.25).i32(30);
        if (v >= 84) l.u8(1);
    };
    const auto editable = [&] {
        if (v >= 74) l.u8(0);
    };
    l.i32(7);
    common(iekTEXT); // 0
    textBlock();
    editable();
    common(iekLINELABEL); // 1
    l.i32(0x123456).u8(bsCross).u8(ielBegin);
    if (v >= 80) l.u8(ielEllipse);
    l.u8(iesOUTARROW).u8(iesINARROW).i32(11).i32(22);
    textBlock();
    editable();
    common(iekMEMO); // 2
    l.text("ab").font(-9, "Arial");
    if (v >= 67) l.u8(1);
    l.i32(0).i32(0).i32(1).raw(QByteArray(kMemoAttributeSize, '\x05'));
    l.u8(0).u8(1).i32(4).i32(0x010101).u8(psDash).u8(iejJustify).i32(50);
    if (v >= 73) l.u8(0);
    if (v >= 72) l.f64(1).f64(2).f64(3).f64(4);
    if (v >= 76) l.u8(bsClear);
    editable();
    common(iekRULER); // 3
    editable();
    if (v >= 53) l.u8(ieuMILLIMETERS).u8(iertRULER);
    if (v >= 65) l.font(-20, "Ruler");
    common(iekPOLYLINE); // 4
    editable();
    if (v >= 56) l.i32(2).i32(1).i32(2).i32(3).i32(4).i32(1).i32(2).i32(3).i32(4);
    if (v >= 59) l.u8(1);
    common(iekANGLE); // 5
    editable();
    // Three points as x,y pairs, so the vertex at index 1 is (12, 13) and its x is 12.
    if (v >= 58) l.i32(10).i32(11).i32(12).i32(13).i32(14).i32(15);
    if (v >= 75) l.font(-21, "Angle");
    common(iekBITMAP); // 6
    // Picture index -1 with no entries in the stream; the read must still succeed.
    l.i32(-1);
    if (v >= 66) l.u8(1);
    if (v >= 70) l.text("cap");
    editable();
    return l.b;
}

} // namespace

TEST(IevStream, EveryVersionGateReadsTheFieldOrItsDefault) {
    using Get = std::function<double(TImageEnVectModel&)>;
    struct Field {
        const char* name;
        int since; // first version that holds the field
        Get get;
        double written;
        double fallback; // what an older stream gives
    };
    const std::vector<Field> fields = {
        {"aspect ratio", 77, [](TImageEnVectModel& m) { return double(m.ObjAspectRatio(0)); }, 1, 0},
        {"blend operation", 82, [](TImageEnVectModel& m) { return double(m.ObjBlendOperation(0)); }, 5, 0},
        {"layer", 83, [](TImageEnVectModel& m) { return double(m.ObjLayer(0)); }, 2, 0},
        {"shadow on", 61, [](TImageEnVectModel& m) { return double(m.ObjSoftShadow(0)->enabled); }, 1, 0},
        {"shadow radius", 61, [](TImageEnVectModel& m) { return m.ObjSoftShadow(0)->radius; }, 7.5, 3.0},
        {"shadow offset", 61, [](TImageEnVectModel& m) { return double(m.ObjSoftShadow(0)->offsetY); }, 5, 2},
        {"shadow intensity", 79, [](TImageEnVectModel& m) { return double(m.ObjSoftShadow(0)->intensity); },
         60, 100},
        {"shadow colour", 79, [](TImageEnVectModel& m) { return double(m.ObjSoftShadow(0)->color); },
         0x112233, 0},
        {"transparency", 61, [](TImageEnVectModel& m) { return double(m.ObjTransparency(0)); }, 100, 255},
        {"box highlight", 64, [](TImageEnVectModel& m) { return double(m.ObjBoxHighlight(0)); }, 1, 0},
        {"font quality", 81, [](TImageEnVectModel& m) { return double(m.ObjFontQuality(0)); }, iefqDraft, 0},
        {"user data", 73, [](TImageEnVectModel& m) { return double(m.ObjUserDataLength(0)); }, 2, 0},
        {"text editable", 74, [](TImageEnVectModel& m) { return double(m.ObjTextEditable(6)); }, 0, 1},
        {"text alignment", 52, [](TImageEnVectModel& m) { return double(m.ObjTextAlign(0)); }, iejCenter,
         iejLeft},
        {"text auto size", 57, [](TImageEnVectModel& m) { return double(m.ObjTextAutoSize(1)); }, 1, 0},
        {"curve points", 63,
         [](TImageEnVectModel& m) { return double(m.GetObjRecord(0)->curvePoints.size()); }, 1, 0},
        {"curve rotation", 63, [](TImageEnVectModel& m) { return double(m.GetObjRecord(1)->curveCharRot); },
         30, -10},
        {"keep alignment", 84,
         [](TImageEnVectModel& m) { return double(m.ObjTextMaintainAlignmentOnRotate(0)); }, 1, 0},
        {"label border", 80, [](TImageEnVectModel& m) { return double(m.ObjLabelBorder(1)); }, ielEllipse,
         ielRectangle},
        {"memo margins", 72, [](TImageEnVectModel& m) { return m.ObjMemoMarginBottom(2); }, 4, 0},
        {"memo character brush", 76, [](TImageEnVectModel& m) { return double(m.ObjMemoCharsBrushStyle(2)); },
         bsClear, bsSolid},
        {"ruler unit", 53, [](TImageEnVectModel& m) { return double(m.ObjRulerUnit(3)); }, ieuMILLIMETERS,
         ieuMETERS},
        {"ruler type", 53, [](TImageEnVectModel& m) { return double(m.ObjRulerType(3)); }, iertRULER,
         iertQUOTECENTER},
        {"ruler font", 65, [](TImageEnVectModel& m) { return double(m.ObjFontHeight(3)); }, -20, 12},
        {"polyline points", 56, [](TImageEnVectModel& m) { return double(m.ObjPolylinePointsCount(4)); }, 2,
         0},
        {"polyline closed", 59, [](TImageEnVectModel& m) { return double(m.ObjPolylineClosed(4)); }, 1, 0},
        {"angle vertex", 58, [](TImageEnVectModel& m) { return double(m.ObjAnglePoints(5, 1).x); }, 12,
         kUnsetAnglePoint},
        {"angle font", 75, [](TImageEnVectModel& m) { return double(m.ObjFontHeight(5)); }, -21, 10},
        {"bitmap border", 66, [](TImageEnVectModel& m) { return double(m.ObjBitmapBorder(6)); }, 1, 0},
        {"bitmap text", 70, [](TImageEnVectModel& m) { return double(m.ObjText(6).size()); }, 3, 0},
        // Fields of every version, read in step whatever came before them.
        {"own kind", 49, [](TImageEnVectModel& m) { return double(m.MyObjKind(6)); }, myiekScaleText, 0},
        {"pen width", 49, [](TImageEnVectModel& m) { return double(m.ObjPenWidth(6)); }, 3, 0},
        {"line label shapes", 49, [](TImageEnVectModel& m) { return double(m.ObjShapeHeight(1)); }, 22, 0},
        {"memo fixed height", 49, [](TImageEnVectModel& m) { return double(m.ObjMemoFixedHeight(2)); }, 50,
         0},
        {"memo attributes", 49,
         [](TImageEnVectModel& m) { return double(m.GetObjRecord(2)->memoAttributes.size()); }, 1, 0},
        {"text font", 49, [](TImageEnVectModel& m) { return double(m.ObjFontHeight(1)); }, -15, 0},
    };
    // Each version from 49 to 84 is read. Every field must hold its written value from its first
    // version on, and its fallback before that.
    for (int v = 49; v <= 84; ++v) {
        SCOPED_TRACE(::testing::Message() << "version " << v);
        TImageEnVectModel m;
        // Metres is the fallback the ruler-unit row expects from versions before 53.
        m.SetMUnit(ieuMETERS); // what a ruler without its own unit takes
        ASSERT_TRUE(m.ReadObjectsFromBytes(ievtest::Stream(v, QByteArray(), 0, GatedObjectList(v)), false))
            << m.LastStreamError().text().toStdString();
        ASSERT_EQ(m.ObjectCount(), 7);
        for (const Field& f : fields) {
            SCOPED_TRACE(f.name);
            EXPECT_DOUBLE_EQ(f.get(m), v >= f.since ? f.written : f.fallback);
        }
    }
}
