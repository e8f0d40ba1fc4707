// Tests of the object store: handles, dead slots, drawing order, selection, properties and pictures.
#include <gtest/gtest.h>

#include <QImage>

#include <stdexcept>

#include "vectorlayer/imageenvectmodel.h"

namespace {

// Counts emissions of the four model signals that the store tests watch.
struct SignalCounts {
    int selection = 0;
    int changed = 0;
    int update = 0;
    int endInteraction = 0;
};

// The lambdas hold c by reference, so every emission after this call is counted into the caller's
// counters.
void Count(TImageEnVectModel& m, SignalCounts& c) {
    QObject::connect(&m, &TImageEnVectModel::selectionChanged, [&c] { ++c.selection; });
    QObject::connect(&m, &TImageEnVectModel::vectorialChanged, [&c] { ++c.changed; });
    QObject::connect(&m, &TImageEnVectModel::updateRequested, [&c] { ++c.update; });
    QObject::connect(&m, &TImageEnVectModel::interactionEndRequested, [&c] { ++c.endInteraction; });
}

// Adds a box with pen colour 0x0000FF and returns its handle.
int AddBox(TImageEnVectModel& m, int l, int t, int r, int b) {
    return m.AddObjectOfKind(iekBOX, TIEVRect{l, t, r, b}, 0x0000FF);
}

// Lists the handles from draw index 0 upward.
std::vector<int> DrawOrder(const TImageEnVectModel& m) {
    std::vector<int> order;
    for (int i = 0; i < m.ObjectCount(); ++i)
        order.push_back(m.ObjectAtDrawIndex(i));
    return order;
}

// A solid RGB32 picture. Two calls with the same colour give equal images, which the
// picture-sharing tests rely on.
QImage StorePicture(QRgb colour, int w = 8, int h = 6) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

} // namespace

TEST(VectorStore, NewViewHasTemplateDefaultsAndNoObjects) {
    TImageEnVectModel m;
    EXPECT_EQ(m.ObjectCount(), 0);
    EXPECT_EQ(m.RecordCount(), 0);
    // With no objects, the special handles for the last object, all objects and no object read as
    // null. Only the template has a record.
    EXPECT_EQ(m.GetObjRecord(IEV_LAST_OBJECT), nullptr);
    EXPECT_EQ(m.GetObjRecord(IEV_ALL_OBJECTS), nullptr);
    EXPECT_EQ(m.GetObjRecord(IEV_NO_OBJECT), nullptr);
    const TIEVObject* t = m.GetObjRecord(IEV_TEMPLATE);
    ASSERT_NE(t, nullptr);
    // Rectangles are inclusive, so 0 to 63 is 64 pixels wide, matching the 64×64 stock picture
    // below.
    EXPECT_EQ(t->rect, (TIEVRect{0, 0, 63, 63}));
    EXPECT_EQ(t->kind, iekNONE);
    EXPECT_EQ(t->transparency, 255);
    EXPECT_EQ(t->style, ievsSelectable | ievsMoveable | ievsSizeable | ievsVisible);
    EXPECT_EQ(t->brushStyle, bsClear);
    EXPECT_EQ(t->shapeWidth, 10);
    EXPECT_EQ(t->shapeHeight, 20);
    EXPECT_EQ(t->labelPosition, ielEnd);
    EXPECT_EQ(t->labelBorder, ielRectangle);
    EXPECT_EQ(t->rulerType, iertQUOTECENTER);
    EXPECT_EQ(t->curveCharRot, -10);
    EXPECT_TRUE(t->textEditable);
    EXPECT_TRUE(t->fontLocked);
    EXPECT_DOUBLE_EQ(t->arcEndAngle, 2 * M_PI);
    ASSERT_TRUE(t->font.has_value());
    EXPECT_EQ(m.ObjFontName(IEV_TEMPLATE), QByteArray("Arial"));
    // The template refers to the stock picture, which counts as one reference.
    ASSERT_EQ(m.SharedBitmaps().size(), 1u);
    EXPECT_EQ(t->bitmapIndex, 0);
    EXPECT_EQ(m.SharedBitmaps()[0].refCount, 1);
    EXPECT_EQ(m.ObjBitmap(IEV_TEMPLATE).size(), QSize(64, 64));
    EXPECT_EQ(m.ObjBitmap(IEV_TEMPLATE).depth(), 24);
}

TEST(VectorStore, HandlesSurviveRemovalAndOnlyTheHighestSlotIsReused) {
    TImageEnVectModel m;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(AddBox(m, i, i, 10 + i, 10 + i), i);
        // For i = 1 this is myiekImgObj + 1, which the check below shows to be myiekImgObjPolygon.
        m.SetMyObjKind(i, TIEVMyObjectKind(myiekImgObj + i));
        m.SetObjName(i, "obj" + QByteArray::number(i));
    }
    m.RemoveObject(1); // not the highest: its slot stays dead
    EXPECT_EQ(m.ObjectCount(), 2);
    // RecordCount still counts the dead slot, while ObjectCount does not.
    EXPECT_EQ(m.RecordCount(), 3);
    EXPECT_FALSE(m.IsLiveObject(1));
    const TIEVObject* dead = m.GetObjRecord(1);
    ASSERT_NE(dead, nullptr);
    EXPECT_FALSE(dead->alive);
    EXPECT_EQ(m.MyObjKind(1), myiekImgObjPolygon); // plain fields keep their last values
    EXPECT_EQ(m.ObjKind(1), iekBOX);
    EXPECT_EQ(m.ObjName(1), QByteArray()); // owned data is gone
    EXPECT_EQ(m.ObjName(2), QByteArray("obj2"));

    EXPECT_EQ(AddBox(m, 0, 0, 5, 5), 3); // the next object follows the highest record
    EXPECT_EQ(m.LiveHandles(), (std::vector<int>{0, 2, 3}));
    // IEV_LAST_OBJECT resolves to the highest record, handle 3.
    EXPECT_EQ(m.GetObjRecord(IEV_LAST_OBJECT), m.GetObjRecord(3));

    m.RemoveObject(3); // the highest: its index is taken again
    // Removing the highest record takes the record count from 4 back down to 3.
    EXPECT_EQ(m.RecordCount(), 3);
    EXPECT_EQ(AddBox(m, 0, 0, 5, 5), 3);

    m.SetObjName(1, "ghost"); // setters leave a dead slot alone
    EXPECT_EQ(m.ObjName(1), QByteArray());
}

// Special handles and out-of-range handles (7, -100) read as defaults: no kind, colour 0, empty
// text, width 0, point (-1, -1) and no shadow. The setters, removal and selection on them change
// nothing.
TEST(VectorStore, SpecialAndInvalidHandlesReadEmptyAndChangeNothing) {
    TImageEnVectModel m;
    const int h = AddBox(m, 1, 2, 3, 4);
    for (int bad : {IEV_ALL_OBJECTS, IEV_NO_OBJECT, IEV_SELECTED_OBJECTS, 7, -100}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(m.ObjKind(bad), iekNONE);
        EXPECT_EQ(m.ObjPenColor(bad), 0u);
        EXPECT_EQ(m.ObjText(bad), QByteArray());
        EXPECT_EQ(m.ObjWidth(bad), 0);
        EXPECT_EQ(m.ObjPolylinePoints(bad, 0), (TIEVPoint{-1, -1}));
        EXPECT_EQ(m.ObjSoftShadow(bad), nullptr);
        m.SetObjPenColor(bad, 0x123456);
        m.SetObjText(bad, "x");
        m.SetObjBitmap(bad, StorePicture(qRgb(1, 2, 3)));
        m.RemoveObject(bad);
        m.SelectObj(bad);
    }
    EXPECT_EQ(m.ObjectCount(), 1);
    EXPECT_EQ(m.SelectedCount(), 0);
    // The picture set through a bad handle added no entry; only the template's remains.
    EXPECT_EQ(m.SharedBitmaps().size(), 1u);
    EXPECT_EQ(m.ObjPenColor(h), 0x0000FFu);
}

// MoveObjInDrawOrder(hobj, after) takes after = -1 for the top, -2 for one step up, or a handle to
// place the object just above. A handle that is not drawn leaves the order as it is.
TEST(VectorStore, DrawingOrderMoves) {
    struct Case {
        const char* name;
        std::vector<int> select;
        int hobj;
        int after;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"to the top", {}, 1, -1, {0, 2, 3, 1}},
        {"one up", {}, 1, -2, {0, 2, 1, 3}},
        {"topmost one up stays on top", {}, 3, -2, {0, 1, 2, 3}},
        {"above another", {}, 0, 2, {1, 2, 0, 3}},
        {"down above the bottom one", {}, 3, 0, {0, 3, 1, 2}},
        {"highest record to the top", {}, IEV_LAST_OBJECT, -1, {0, 1, 2, 3}},
        {"the selection in selection order", {2, 0}, IEV_SELECTED_OBJECTS, -1, {1, 3, 2, 0}},
        {"after an object not drawn", {}, 1, 99, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImageEnVectModel m;
        for (int i = 0; i < 4; ++i)
            AddBox(m, 0, 0, 10, 10);
        for (int h : c.select)
            m.SelectObj(h);
        // For example, moving 0 after 2 in {0, 1, 2, 3} gives {1, 2, 0, 3}. Moving the selection
        // {2, 0} to the top appends them in selection order, giving {1, 3, 2, 0}.
        m.MoveObjInDrawOrder(c.hobj, c.after);
        EXPECT_EQ(DrawOrder(m), c.expected);
    }
    TImageEnVectModel m;
    AddBox(m, 0, 0, 1, 1);
    AddBox(m, 0, 0, 1, 1);
    m.MoveObjInDrawOrder(0, -1);
    // After object 0 is moved to the top of two objects, its draw index is 1. An unknown handle or
    // an out-of-range draw index gives -1.
    EXPECT_EQ(m.DrawIndexOfObject(0), 1);
    EXPECT_EQ(m.DrawIndexOfObject(5), -1);
    EXPECT_EQ(m.ObjectAtDrawIndex(2), -1);
    EXPECT_EQ(m.ObjectAtDrawIndex(-1), -1);
}

TEST(VectorStore, SelectionRulesAndSignals) {
    TImageEnVectModel m;
    SignalCounts c;
    Count(m, c);
    const int a = AddBox(m, 0, 0, 10, 10);
    const int b = AddBox(m, 20, 20, 30, 30);
    const int fixed = AddBox(m, 40, 40, 50, 50);
    // The style lacks ievsSelectable, so SelectObj refuses this object.
    m.SetObjStyle(fixed, ievsVisible); // not selectable

    m.SelectObj(b);
    m.SelectObj(b); // no duplicate
    m.SelectObj(fixed);
    m.SelectObj(a);
    // Of four calls, the repeat and the unselectable object are skipped, leaving b then a, and
    // only those two emit selectionChanged.
    EXPECT_EQ(m.SelectedCount(), 2);
    EXPECT_EQ(m.SelObjects(0), b);
    EXPECT_EQ(m.SelObjects(1), a);
    // Reading past the end of the selection gives 0.
    EXPECT_EQ(m.SelObjects(m.SelectedCount()), 0);
    EXPECT_EQ(c.selection, 2);

    // Losing ievsSelectable takes the object out of the selection and says so.
    m.SetObjStyle(b, ievsVisible | ievsMoveable);
    EXPECT_FALSE(m.IsObjSelected(b));
    EXPECT_EQ(c.selection, 3);

    m.DeselectAllObjs();
    EXPECT_EQ(m.SelectedCount(), 0);
    EXPECT_EQ(c.selection, 4);

    // Only objects wholly inside the area; a line drawn right to left counts by its extent.
    const int line = m.AddObjectOfKind(iekLINE, TIEVRect{90, 95, 60, 65}, 0);
    m.SetObjStyle(b, ievsSelectable | ievsVisible);
    // The area is given with its corners reversed, 100,100 to 15,15. Box a starts at 0, outside
    // it. The line's extent 60–90 by 65–95 lies inside, and fixed is inside but not selectable.
    m.SelectObjsInRect(IEV_ALL_OBJECTS, 100, 100, 15, 15);
    EXPECT_FALSE(m.IsObjSelected(a));
    EXPECT_TRUE(m.IsObjSelected(b));
    EXPECT_FALSE(m.IsObjSelected(fixed));
    EXPECT_TRUE(m.IsObjSelected(line));

    // Removing the selection fires one change notification per object.
    const int changedBefore = c.changed;
    m.RemoveObject(IEV_SELECTED_OBJECTS);
    EXPECT_EQ(m.SelectedCount(), 0);
    // b and the line go, and a and fixed remain, with one vectorialChanged each for the two
    // removed objects.
    EXPECT_EQ(m.LiveHandles(), (std::vector<int>{a, fixed}));
    EXPECT_EQ(c.changed - changedBefore, 2);
    EXPECT_GE(c.endInteraction, 1);
}

TEST(VectorStore, GeometryProperties) {
    TImageEnVectModel m;
    const int h = AddBox(m, 50, 40, 10, 20); // set after the copy: kept as given
    EXPECT_EQ(m.GetObjRect(h), (TIEVRect{50, 40, 10, 20}));
    // Width and height count both ends: 50 − 10 + 1 = 41 and 40 − 20 + 1 = 21, even though the
    // rectangle is stored reversed.
    EXPECT_EQ(m.ObjWidth(h), 41);
    EXPECT_EQ(m.ObjHeight(h), 21);
    m.SetObjRect(h, TIEVRect{10, 20, 50, 40});
    m.SetObjLeft(h, 100); // moves, the size stays
    m.SetObjTop(h, 0);
    // The 41×21 rectangle keeps its size: left 100 gives right 140, and top 0 gives bottom 20.
    EXPECT_EQ(m.GetObjRect(h), (TIEVRect{100, 0, 140, 20}));
    m.SetObjWidth(h, 5);
    m.SetObjHeight(h, 1);
    // Width 5 from left 100 puts the right edge at 104; height 1 puts the bottom at 0.
    EXPECT_EQ(m.GetObjRect(h), (TIEVRect{100, 0, 104, 0}));

    // A new object is a copy of the template, its rectangle put in order unless it is a line.
    m.SetObjRect(IEV_TEMPLATE, TIEVRect{30, 30, 0, 0});
    const int box = m.AddNewObject();
    EXPECT_EQ(m.GetObjRect(box), (TIEVRect{0, 0, 30, 30}));
    m.SetObjKind(IEV_TEMPLATE, iekLINE);
    const int line = m.AddNewObject();
    EXPECT_EQ(m.GetObjRect(line), (TIEVRect{30, 30, 0, 0}));

    // Objects running right to left still count by their far end.
    EXPECT_EQ(m.ObjectsBoundingRect(), (TIEVRect{0, 0, 105, 31}));
}

TEST(VectorStore, TextAndFontProperties) {
    TImageEnVectModel m;
    const int box = AddBox(m, 0, 0, 10, 10);
    EXPECT_EQ(m.GetObjRecord(box)->font, std::nullopt); // boxes get no font
    m.SetObjFontHeight(box, 30);
    // A box has no font record, so font setters do nothing and getters read 0 or empty.
    EXPECT_EQ(m.ObjFontHeight(box), 0);
    EXPECT_EQ(m.ObjFontName(box), QByteArray());

    const int text = m.AddObjectOfKind(iekTEXT, TIEVRect{0, 0, 100, 20}, 0);
    ASSERT_TRUE(m.GetObjRecord(text)->font.has_value()); // from the template
    EXPECT_EQ(m.ObjFontName(text), QByteArray("Arial"));
    m.SetObjFontName(text, QByteArray(40, 'F'));
    // A 40-character name is cut to 31 characters.
    EXPECT_EQ(m.ObjFontName(text), QByteArray(31, 'F'));
    m.SetObjFontAngle(text, 12.34);
    // The angle is stored in tenths of a degree: 12.34 becomes 123 and reads back as 12.3.
    EXPECT_EQ(m.GetObjRecord(text)->font->escapement, 123);
    EXPECT_DOUBLE_EQ(m.ObjFontAngle(text), 12.3);
    m.SetObjFontStyles(text, fsBold | fsUnderline);
    // Bold sets weight 700; a style set without bold puts it back to 400.
    EXPECT_EQ(m.GetObjRecord(text)->font->weight, 700);
    EXPECT_EQ(m.ObjFontStyles(text), fsBold | fsUnderline);
    m.SetObjFontStyles(text, fsItalic);
    EXPECT_EQ(m.GetObjRecord(text)->font->weight, 400);
    EXPECT_EQ(m.ObjFontStyles(text), fsItalic);

    m.SetObjText(text, "one\r\ntwo\r\n");
    // "\r\n" pairs are stored as "\n".
    EXPECT_EQ(m.ObjText(text), QByteArray("one\ntwo\n"));
    m.SetObjTextCurveCharRot(text, -1.04);
    // Like the font angle, this is kept in tenths: -1.04 becomes -10 and reads back as -1.0.
    EXPECT_EQ(m.GetObjRecord(text)->curveCharRot, -10);
    EXPECT_DOUBLE_EQ(m.ObjTextCurveCharRot(text), -1.0);

    for (TIEVObjectKind k : {iekRULER, iekANGLE, iekMEMO, iekLINELABEL}) {
        const int h = m.AddObjectOfKind(k, TIEVRect{0, 0, 5, 5}, 0);
        EXPECT_TRUE(m.GetObjRecord(h)->font.has_value()) << int(k);
    }
}

TEST(VectorStore, AnglePointsAndUserData) {
    TImageEnVectModel m;
    const int h = m.AddObjectOfKind(iekANGLE, TIEVRect{0, 0, 10, 10}, 0);
    // An angle object starts with its points at kUnsetAnglePoint.
    EXPECT_EQ(m.ObjAnglePoints(h, 0), (TIEVPoint{kUnsetAnglePoint, kUnsetAnglePoint}));
    m.SetObjAnglePoint(h, 1, TIEVPoint{4, 5});
    EXPECT_EQ(m.ObjAnglePoints(h, 1), (TIEVPoint{4, 5}));
    // Indices 0 to 2 are valid; -1 and 3 throw std::out_of_range.
    for (int bad : {-1, 3}) {
        try {
            m.ObjAnglePoints(h, bad);
            ADD_FAILURE() << "no exception for index " << bad;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Invalid index");
        }
    }

    m.SetObjUserData(h, QByteArray("abc"));
    EXPECT_EQ(m.ObjUserDataLength(h), 3);
    m.SetObjUserDataLength(h, 5);
    // Growing the user data pads it with zero bytes, and shrinking cuts it.
    EXPECT_EQ(m.ObjUserData(h), QByteArray("abc\0\0", 5));
    m.SetObjUserDataLength(h, 1);
    EXPECT_EQ(m.ObjUserData(h), QByteArray("a"));
    m.SetObjUserDataLength(h, -4);
    // A negative length leaves the data empty.
    EXPECT_EQ(m.ObjUserDataLength(h), 0);
}

TEST(VectorStore, PolylinePointsMapIntoTheRectangle) {
    TImageEnVectModel m;
    const int h = m.AddNewObject();
    m.SetObjKind(h, iekPOLYLINE);
    m.SetObjPolylinePoints(h, {{10, 10}, {10, 10}, {30, 10}, {30, 20}, {10, 20}});
    EXPECT_EQ(m.ObjPolylinePointsCount(h), 4); // the repeated point is dropped
    // The rectangle becomes the bounds of the stored points.
    EXPECT_EQ(m.GetObjRect(h), (TIEVRect{10, 10, 30, 20}));
    EXPECT_EQ(m.ObjPolylinePoints(h, 2), (TIEVPoint{30, 20}));
    // Index 4 is past the four points, so it reads (-1, -1).
    EXPECT_EQ(m.ObjPolylinePoints(h, 4), (TIEVPoint{-1, -1}));

    m.SetObjRect(h, TIEVRect{100, 100, 140, 110}); // twice as wide, as high
    // Stored x 10..30 now spans 100..140, a factor of 2. Stored (30, 10) maps to (100 + 20 × 2,
    // 100) = (140, 100).
    EXPECT_EQ(m.ObjPolylinePoints(h, 1), (TIEVPoint{140, 100}));
    EXPECT_EQ(m.ObjPolylinePoints(h, 2), (TIEVPoint{140, 110}));

    // Editing moves the stored point as it is, then the rectangle follows the mapped points.
    m.MovePolylinePoint(h, 2, 10, 0); // stored (40, 20) maps to (160, 110) with the old scale
    EXPECT_EQ(m.GetObjRect(h), (TIEVRect{100, 100, 160, 110}));
    EXPECT_EQ(m.ObjPolylinePoints(h, 2), (TIEVPoint{160, 110}));
    // Point 1 keeps its mapped place, because the scale between stored and mapped points is still
    // 2.
    EXPECT_EQ(m.ObjPolylinePoints(h, 1), (TIEVPoint{140, 100}));

    m.InsertPolylinePoint(h, 0, TIEVPoint{120, 100});
    ASSERT_EQ(m.ObjPolylinePointsCount(h), 5);
    // The new point goes in after index 0, at index 1, given in mapped coordinates.
    EXPECT_EQ(m.ObjPolylinePoints(h, 1), (TIEVPoint{120, 100}));

    m.DeletePolylinePoint(h, 1);
    m.DeletePolylinePoint(h, 1);
    m.DeletePolylinePoint(h, 1);
    // Starting from five points, the three deletions stop at two.
    EXPECT_EQ(m.ObjPolylinePointsCount(h), 2); // never below two points
    m.DeletePolylinePoint(h, 0);
    EXPECT_EQ(m.ObjPolylinePointsCount(h), 2);

    // A polyline without points keeps the empty bounds.
    m.SetObjPolylinePoints(h, {});
    // The empty bounds are ±1000000, with the left edge above the right.
    EXPECT_EQ(m.GetObjRect(h), (TIEVRect{1000000, 1000000, -1000000, -1000000}));
}

TEST(VectorStore, EqualPicturesAreSharedAndReleased) {
    TImageEnVectModel m;
    const int a = m.AddObjectOfKind(iekBITMAP, TIEVRect{0, 0, 10, 10}, 0);
    const int b = m.AddObjectOfKind(iekBITMAP, TIEVRect{0, 0, 10, 10}, 0);
    m.SetObjBitmap(a, StorePicture(qRgb(10, 20, 30)));
    m.SetObjBitmap(b, StorePicture(qRgb(10, 20, 30)));
    const auto& t = m.SharedBitmaps();
    // Equal pictures share one entry while sharing is on.
    ASSERT_EQ(m.GetObjRecord(a)->bitmapIndex, m.GetObjRecord(b)->bitmapIndex);
    const int e = m.GetObjRecord(a)->bitmapIndex;
    EXPECT_EQ(t[static_cast<size_t>(e)].refCount, 2);
    m.RemoveObject(a);
    // Removing a releases one of its two references.
    EXPECT_EQ(t[static_cast<size_t>(e)].refCount, 1);
    EXPECT_EQ(m.ObjBitmap(b), StorePicture(qRgb(10, 20, 30)));
    m.SetObjBitmap(b, QImage()); // releasing the last reference frees the entry
    EXPECT_TRUE(t[static_cast<size_t>(e)].picture.isNull());
    // Handle -1 means the object has no picture.
    EXPECT_EQ(m.GetObjRecord(b)->bitmapIndex, -1);

    m.SetShareBitmaps(false);
    const int c = m.AddObjectOfKind(iekBITMAP, TIEVRect{0, 0, 10, 10}, 0);
    m.SetObjBitmap(b, StorePicture(qRgb(1, 1, 1)));
    m.SetObjBitmap(c, StorePicture(qRgb(1, 1, 1)));
    // With sharing off, equal pictures each get their own entry.
    EXPECT_NE(m.GetObjRecord(b)->bitmapIndex, m.GetObjRecord(c)->bitmapIndex);

    // The alpha channel is read and written through the object.
    QImage alpha(8, 6, QImage::Format_Grayscale8);
    alpha.fill(77);
    // Before an alpha channel is set, the object reads as fully opaque (255). Setting 77 then also
    // shows in the picture's own alpha.
    EXPECT_EQ(m.ObjBitmapAlpha(c).pixelColor(3, 3).red(), 255);
    m.SetObjBitmapAlpha(c, alpha);
    EXPECT_EQ(m.ObjBitmapAlpha(c).pixelColor(3, 3).red(), 77);
    EXPECT_EQ(qAlpha(m.ObjBitmap(c).pixel(0, 0)), 77);

    // Removing all objects keeps only the template's picture.
    m.RemoveAllObjects();
    ASSERT_EQ(m.SharedBitmaps().size(), 1u);
    EXPECT_EQ(m.SharedBitmaps()[0].refCount, 1);
    EXPECT_EQ(m.GetObjRecord(IEV_TEMPLATE)->bitmapIndex, 0);
    // RemoveAllObjects frees every record, not only marks them dead.
    EXPECT_EQ(m.RecordCount(), 0);
}

TEST(VectorStore, CopyAndAssignGiveTheOtherViewItsOwnPictures) {
    TImageEnVectModel src;
    const int pic = src.AddObjectOfKind(iekBITMAP, TIEVRect{0, 0, 10, 10}, 0);
    src.SetObjBitmap(pic, StorePicture(qRgb(9, 9, 9)));
    const int poly = src.AddNewObject();
    src.SetObjKind(poly, iekPOLYLINE);
    src.SetObjPolylinePoints(poly, {{1, 1}, {5, 1}, {5, 5}});
    src.SetMyObjKind(poly, myieksubFramePolygon);
    src.SetMeasureScale(2.5);

    TImageEnVectModel dst;
    // dst already holds a box at handle 0, so the copied picture and polyline become handles 1 and
    // 2.
    AddBox(dst, 0, 0, 1, 1);
    src.CopyObjectsTo(dst);
    EXPECT_EQ(dst.ObjectCount(), 3);
    EXPECT_EQ(dst.ObjBitmap(1), StorePicture(qRgb(9, 9, 9)));
    // The copied picture has its own entry in dst, referenced only by dst's object.
    EXPECT_EQ(dst.SharedBitmaps()[static_cast<size_t>(dst.GetObjRecord(1)->bitmapIndex)].refCount, 1);
    EXPECT_EQ(dst.MyObjKind(2), myieksubFramePolygon);
    EXPECT_EQ(dst.ObjPolylinePointsCount(2), 3);

    SignalCounts c;
    Count(dst, c);
    // Assign replaces dst's objects with src's two and also takes the measure scale. Assigning
    // nullptr leaves no objects.
    dst.Assign(&src);
    EXPECT_EQ(dst.ObjectCount(), 2);
    EXPECT_DOUBLE_EQ(dst.MeasureScale(), 2.5);
    EXPECT_GE(c.changed, 1);
    dst.Assign(nullptr);
    EXPECT_EQ(dst.ObjectCount(), 0);
}

TEST(VectorStore, RemovingALayerRemovesItsObjectsAndLowersTheOthers) {
    TImageEnVectModel m;
    // Boxes 0 to 3 sit on layers 0, 1, 2 and 1. Removing layer 1 drops handles 1 and 3, and layer
    // 2 becomes layer 1.
    for (int layer : {0, 1, 2, 1}) {
        const int h = AddBox(m, 0, 0, 1, 1);
        m.SetObjLayer(h, layer);
    }
    m.RemoveLayerObjects(1);
    EXPECT_EQ(m.LiveHandles(), (std::vector<int>{0, 2}));
    EXPECT_EQ(m.ObjLayer(0), 0);
    EXPECT_EQ(m.ObjLayer(2), 1);
}

TEST(VectorStore, HiddenFlagRepaintsOnlyWhenItChanges) {
    TImageEnVectModel m;
    SignalCounts c;
    Count(m, c);
    m.SetObjectsHidden(true);
    // Setting the same flag again requests no repaint.
    m.SetObjectsHidden(true);
    EXPECT_TRUE(m.ObjectsHidden());
    EXPECT_EQ(c.update, 1);
    // Writing to the template never repaints.
    m.SetObjPenColor(IEV_TEMPLATE, 0xFF);
    EXPECT_EQ(c.update, 1);
    m.SetObjMemoFixedHeight(AddBox(m, 0, 0, 1, 1), 4);
    EXPECT_EQ(c.update, 4); // the box's kind, rectangle and pen colour; the height none
}

TEST(VectorStore, RemovingALayerTakesOneUndoStateForAllItsObjects) {
    TImageEnVectModel m;
    m.SetObjAutoUndo(true); // the default limit of one state
    int saved = 0;
    QObject::connect(&m, &TImageEnVectModel::undoSaved, [&saved] { ++saved; });
    // Layers 1, 0, 1, 1: handles 0, 2 and 3 go and handle 1 remains, all saved as a single undo
    // state.
    for (int layer : {1, 0, 1, 1}) {
        const int h = AddBox(m, 0, 0, 1, 1);
        m.SetObjLayer(h, layer);
    }
    m.RemoveLayerObjects(1);
    EXPECT_EQ(m.LiveHandles(), (std::vector<int>{1}));
    EXPECT_EQ(saved, 1);
    m.UndoObjects(); // every object of the layer comes back, not only the last one removed
    EXPECT_EQ(m.ObjectCount(), 4);

    m.RemoveLayerObjects(7); // a layer without objects: no state
    EXPECT_EQ(saved, 1);
}

// The bounds start at the origin and reach the largest right and bottom plus one; with no objects,
// all four are 0. Objects wholly left of and above the origin add nothing, and a polyline without
// points does not count.
TEST(VectorStore, BoundingRectangleOfTheObjects) {
    struct Case {
        const char* name;
        std::vector<std::pair<TIEVObjectKind, TIEVRect>> objects;
        TIEVRect expected;
    };
    const Case cases[] = {
        {"no objects", {}, {0, 0, 0, 0}},
        {"a box", {{iekBOX, {10, 20, 30, 40}}}, {0, 0, 31, 41}},
        {"a line drawn right to left", {{iekLINE, {100, 10, 5, 50}}}, {0, 0, 101, 51}},
        {"a polyline without points beside a box",
         {{iekPOLYLINE, {0, 0, 0, 0}}, {iekBOX, {1, 1, 8, 9}}},
         {0, 0, 9, 10}},
        {"objects left of and above the origin", {{iekBOX, {-50, -40, -10, -5}}}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TImageEnVectModel m;
        for (const auto& [kind, rect] : c.objects) {
            const int h = m.AddObjectOfKind(kind, rect, 0);
            // Clearing the points gives the polyline the empty bounds, whatever rectangle it was
            // added with.
            if (kind == iekPOLYLINE) m.SetObjPolylinePoints(h, {});
        }
        EXPECT_EQ(m.ObjectsBoundingRect(), c.expected);
    }
    // A removed object no longer counts.
    TImageEnVectModel m;
    AddBox(m, 0, 0, 5, 5);
    const int far = AddBox(m, 0, 0, 500, 600);
    AddBox(m, 0, 0, 7, 3);
    m.RemoveObject(far);
    // Once the 500×600 box is gone, the remaining rights 5 and 7 and bottoms 5 and 3 give 8 by 6.
    EXPECT_EQ(m.ObjectsBoundingRect(), (TIEVRect{0, 0, 8, 6}));
}
