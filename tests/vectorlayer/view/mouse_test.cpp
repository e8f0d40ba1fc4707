// Mouse interaction of the vector view: creating, selecting, moving, resizing, modes, events, undo.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/vectorlayer/view/view_test_util.h"

using namespace vecttest;
using namespace ievview;

namespace {

// Returns the handle of a new box with colour 0x0000FF; the solid brush is set after creation, so
// the box is filled rather than outlined only.
int AddFilledBoxForMouse(TImageEnVect& v, TIEVRect r) {
    const int h = v.model().AddObjectOfKind(iekBOX, r, 0x0000FF);
    v.model().SetObjBrushStyle(h, bsSolid);
    return h;
}

} // namespace

// Each put mode runs at zooms 100 and 200; dragging from bitmap (10,12) to (40,30) must create
// exactly one object of that mode's kind whose rectangle is in bitmap coordinates, the same at
// both zooms.
TEST(VectMouse, DragCreatesObjectOfCurrentKindWithBitmapRectangle) {
    struct Case {
        TIEMouseInteractVt mode;
        TIEVObjectKind kind;
    } cases[] = {
        {miPutBox, iekBOX}, {miPutLine, iekLINE}, {miPutEllipse, iekELLIPSE}, {miPutRuler, iekRULER}};
    for (const Case& c : cases) {
        // At maps bitmap points to view points, so at zoom 200 the same drag covers twice as many
        // view pixels while the expected rectangle stays {10,12,40,30}.
        for (double zoom : {100.0, 200.0}) {
            auto v = MakeView(100, 80, zoom);
            v->model().SetObjAutoUndo(true);
            v->SetMouseInteractVt(c.mode);
            QSignalSpy created(v.get(), &TImageEnVect::newObject);
            Drag(*v, At(*v, 10, 12), At(*v, 40, 30));
            ASSERT_EQ(created.count(), 1) << c.kind << " zoom " << zoom;
            // The newObject signal's first argument is the new object's handle.
            const int h = created.at(0).at(0).toInt();
            EXPECT_EQ(v->model().ObjKind(h), c.kind);
            EXPECT_EQ(v->model().GetObjRect(h), (TIEVRect{10, 12, 40, 30})) << c.kind << " zoom " << zoom;
            EXPECT_TRUE(v->model().IsObjSelected(h));
            EXPECT_EQ(v->model().SelectedCount(), 1);
            // With auto undo on, the creation is one undo state, so a single UndoObjects leaves no
            // live object.
            v->model().UndoObjects();
            EXPECT_EQ(v->model().LiveHandles().size(), 0u);
        }
    }
}

TEST(VectMouse, ClickWithoutMovementPlacesTemplateSizeUnlessUnstamping) {
    auto v = MakeView();
    v->SetMouseInteractVt(miPutBox);
    // A press and release at one point uses the template object's size: with a template of width w
    // and height h the box becomes {5, 6, 5+w, 6+h}.
    Click(*v, At(*v, 5, 6));
    ASSERT_EQ(v->model().LiveHandles().size(), 1u);
    const TIEVRect t = v->model().GetObjRect(IEV_TEMPLATE);
    EXPECT_EQ(v->model().GetObjRect(v->model().LiveHandles()[0]),
              (TIEVRect{5, 6, 5 + t.right - t.left, 6 + t.bottom - t.top}));

    // With miUnStampMode added, the same click adds no object, so the count stays at one.
    v->SetMouseInteractVt(miPutBox | miUnStampMode);
    Click(*v, At(*v, 30, 30));
    EXPECT_EQ(v->model().LiveHandles().size(), 1u);
}

// Only one vector mode is kept: OR-ing miObjectSelect onto miPutBox leaves miObjectSelect alone,
// miUnStampMode survives next to a put mode, and switching the base view to zoom drops the vector
// mode but keeps miUnStampMode.
TEST(VectMouse, AddingAModeReplacesThePrevious) {
    auto v = MakeView();
    v->SetMouseInteractVt(miPutBox);
    v->SetMouseInteractVt(v->MouseInteractVt() | miObjectSelect);
    EXPECT_EQ(v->MouseInteractVt(), TIEMouseInteractVt(miObjectSelect));
    v->SetMouseInteractVt(miPutLine | miUnStampMode);
    EXPECT_EQ(v->MouseInteractVt(), TIEMouseInteractVt(miPutLine | miUnStampMode));
    v->setMouseInteract(imageview::miZoom);
    EXPECT_EQ(v->MouseInteractVt(), TIEMouseInteractVt(miUnStampMode));
}

TEST(VectMouse, ClickSelectsTopmostAndShiftToggles) {
    auto v = MakeView();
    v->SetMouseInteractVt(miObjectSelect);
    const int below = AddFilledBoxForMouse(*v, TIEVRect{10, 10, 50, 50});
    const int above = AddFilledBoxForMouse(*v, TIEVRect{30, 30, 70, 70});
    QSignalSpy selected(v.get(), &TImageEnVect::userSelectObject);
    QSignalSpy deselected(v.get(), &TImageEnVect::userDeselectObject);
    // (40,40) lies inside both boxes, where they overlap from 30 to 50; the box added last wins.
    Click(*v, At(*v, 40, 40));
    EXPECT_TRUE(v->model().IsObjSelected(above));
    EXPECT_FALSE(v->model().IsObjSelected(below));
    EXPECT_EQ(selected.count(), 1);
    // (20,25) is only inside the lower box, so Shift adds it and a second Shift click removes it
    // again, firing userDeselectObject once.
    Click(*v, At(*v, 20, 25), Qt::ShiftModifier);
    EXPECT_EQ(v->model().SelectedCount(), 2);
    Click(*v, At(*v, 20, 25), Qt::ShiftModifier);
    EXPECT_FALSE(v->model().IsObjSelected(below));
    EXPECT_EQ(deselected.count(), 1);
    // A click far from every object still picks the nearest.
    Click(*v, At(*v, 95, 5));
    EXPECT_TRUE(v->model().IsObjSelected(above));
    EXPECT_EQ(v->model().SelectedCount(), 1);
}

TEST(VectMouse, DragMovesAndNotifiesAtStartAndEnd) {
    auto v = MakeView(100, 80, 200);
    v->model().SetObjAutoUndo(true);
    v->SetMouseInteractVt(miObjectSelect);
    const int h = AddFilledBoxForMouse(*v, TIEVRect{10, 10, 30, 20});
    QSignalSpy changed(v.get(), &TImageEnVect::vectorialChanged);
    // At zoom 200 the drag moves 10 by 5 bitmap pixels, so {10,10,30,20} becomes {20,15,40,25};
    // vectorialChanged comes once when the move starts and once when it ends.
    Drag(*v, At(*v, 20, 15), At(*v, 30, 20));
    EXPECT_EQ(v->model().GetObjRect(h), (TIEVRect{20, 15, 40, 25}));
    EXPECT_EQ(changed.count(), 2);
    v->model().UndoObjects();
    // The undone object is read back through LiveHandles rather than through h.
    EXPECT_EQ(v->model().GetObjRect(v->model().LiveHandles()[0]), (TIEVRect{10, 10, 30, 20}));
}

// With the centre grip on, only a press on the centre diamond moves the object; the box
// {10,10,50,50} has its centre at (30,30).
TEST(VectMouse, MoveByCenterGripOnlyMovesFromTheDiamond) {
    auto v = MakeView();
    v->SetMouseInteractVt(miObjectSelect);
    v->SetMoveByCenterGrip(true);
    const int h = AddFilledBoxForMouse(*v, TIEVRect{10, 10, 50, 50});
    v->model().SelectObj(h);
    Drag(*v, At(*v, 20, 20), At(*v, 25, 20)); // inside, away from the centre: an area drag
    EXPECT_EQ(v->model().GetObjRect(h), (TIEVRect{10, 10, 50, 50}));
    // The area drag before this may have changed the selection, so the box is selected again
    // before the centre drag, which moves it 5 pixels right.
    v->model().SelectObj(h);
    Drag(*v, At(*v, 30, 30), At(*v, 35, 30));
    EXPECT_EQ(v->model().GetObjRect(h), (TIEVRect{15, 10, 55, 50}));
}

// Each case drags one grip of {20,20,50,40} by (10,5): the end and start corners move both edges,
// the middle of the right side at (50,30) moves only the right edge to 60, and the middle of the
// bottom side at (35,40) moves only the bottom edge to 45.
TEST(VectMouse, GripDragResizes) {
    struct Case {
        QPoint grip; // bitmap point of the grip
        TIEVRect expected;
    } cases[] = {
        {{50, 40}, {20, 20, 60, 45}}, // end (right, bottom)
        {{20, 20}, {30, 25, 50, 40}}, // start (left, top)
        {{50, 30}, {20, 20, 60, 40}}, // right side: only x
        {{35, 40}, {20, 20, 50, 45}}, // bottom side: only y
    };
    for (const Case& c : cases) {
        auto v = MakeView();
        v->SetMouseInteractVt(miObjectSelect);
        const int h = AddFilledBoxForMouse(*v, TIEVRect{20, 20, 50, 40});
        v->model().SelectObj(h);
        QSignalSpy changed(v.get(), &TImageEnVect::vectorialChanged);
        Drag(*v, At(*v, c.grip.x(), c.grip.y()), At(*v, c.grip.x() + 10, c.grip.y() + 5));
        EXPECT_EQ(v->model().GetObjRect(h), c.expected) << c.grip.x() << "," << c.grip.y();
        EXPECT_EQ(changed.count(), 2);
    }
}

TEST(VectMouse, ObjectMoveResizeHandlerMayChangeOffsets) {
    auto v = MakeView();
    v->SetMouseInteractVt(miObjectSelect);
    const int h = AddFilledBoxForMouse(*v, TIEVRect{10, 10, 30, 30});
    int calls = 0;
    // The handler receives the offsets by reference; zeroing dy keeps the drag of (10,10)
    // horizontal, so {10,10,30,30} becomes {20,10,40,30}. It may be called on every move, hence
    // the test of at least one call.
    v->OnObjectMoveResize = [&](TImageEnVect*, int hobj, int grip, int& dx, int& dy) {
        EXPECT_EQ(hobj, h);
        EXPECT_EQ(grip, gripMove);
        dy = 0; // horizontal moves only
        Q_UNUSED(dx);
        ++calls;
    };
    Drag(*v, At(*v, 20, 20), At(*v, 30, 30));
    EXPECT_GE(calls, 1);
    EXPECT_EQ(v->model().GetObjRect(h), (TIEVRect{20, 10, 40, 30}));
}

TEST(VectMouse, PolylineByClicksFinishedByEsc) {
    auto v = MakeView();
    v->SetMouseInteractVt(miPutPolyLine);
    QSignalSpy created(v.get(), &TImageEnVect::newObject);
    // Each click adds a vertex without creating the object; Esc, sent to the view widget, ends the
    // polyline and emits newObject once.
    Click(*v, At(*v, 10, 10));
    Click(*v, At(*v, 40, 10));
    Click(*v, At(*v, 40, 30));
    EXPECT_EQ(created.count(), 0);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(v.get(), &esc);
    ASSERT_EQ(created.count(), 1);
    const int h = created.at(0).at(0).toInt();
    EXPECT_EQ(v->model().ObjKind(h), iekPOLYLINE);
    ASSERT_EQ(v->model().ObjPolylinePointsCount(h), 3);
    EXPECT_EQ(v->model().ObjPolylinePoints(h, 2), (TIEVPoint{40, 30}));
    EXPECT_TRUE(v->model().IsObjSelected(h));
}

TEST(VectMouse, AngleByThreeClicks) {
    auto v = MakeView();
    v->SetMouseInteractVt(miPutAngle);
    QSignalSpy created(v.get(), &TImageEnVect::newObject);
    // The angle is created on the third click; the second click is its vertex, point 1, and the
    // object's rectangle collapses to that vertex point.
    Click(*v, At(*v, 10, 40));
    Click(*v, At(*v, 30, 40));
    Click(*v, At(*v, 30, 10));
    ASSERT_EQ(created.count(), 1);
    const int h = created.at(0).at(0).toInt();
    EXPECT_EQ(v->model().ObjAnglePoints(h, 1), (TIEVPoint{30, 40}));
    EXPECT_EQ(v->model().GetObjRect(h), (TIEVRect{30, 40, 30, 40}));
}

TEST(VectMouse, EditPolylineDeletesWithCtrlAndInsertsOnSegment) {
    auto v = MakeView();
    const int h = v->model().AddObjectOfKind(iekPOLYLINE, TIEVRect{}, 0x0000FF);
    v->model().SetObjPolylinePoints(h, {{10, 10}, {50, 10}, {50, 50}});
    v->model().SelectObj(h);
    v->SetMouseInteractVt(miEditPolyline);
    // Each click below is preceded by a render, because painting records the edit points that the
    // clicks hit.
    Render(*v); // painting records the edit points
    // (30,10) is the middle of the segment from (10,10) to (50,10), so a plain click inserts a
    // fourth point there.
    Click(*v, At(*v, 30, 10));
    EXPECT_EQ(v->model().ObjPolylinePointsCount(h), 4);
    Render(*v);
    // Ctrl clicks on points delete them: first the point just inserted, then (50,50), leaving 2.
    Click(*v, At(*v, 30, 10), Qt::ControlModifier);
    Render(*v);
    Click(*v, At(*v, 50, 50), Qt::ControlModifier);
    EXPECT_EQ(v->model().ObjPolylinePointsCount(h), 2);
    Render(*v);
    // Deleting below two points is refused, so this Ctrl click leaves the count at 2.
    Click(*v, At(*v, 50, 10), Qt::ControlModifier);
    EXPECT_EQ(v->model().ObjPolylinePointsCount(h), 2); // two points stay
}

TEST(VectMouse, CtrlConstraintAndAspectResize) {
    // From the origin, (100,20) snaps to horizontal, (100,90) to the 45° diagonal and (20,-100) to
    // vertical.
    EXPECT_EQ(ConstrainAngle(QPoint(100, 20), QPoint(0, 0)), QPoint(100, 0));
    EXPECT_EQ(ConstrainAngle(QPoint(100, 90), QPoint(0, 0)), QPoint(100, 100));
    EXPECT_EQ(ConstrainAngle(QPoint(20, -100), QPoint(0, 0)), QPoint(0, -100));
    // The saved rectangle is 40 by 20, an aspect of 2 to 1, which the proportional cases keep.
    const TIEVRect saved{0, 0, 40, 20};
    // The bottom grip changes the width in proportion; the right grip the height.
    EXPECT_EQ(ResizeByGrip(saved, gripBottom, 0, 10, true, saved), (TIEVRect{0, 0, 60, 30}));
    EXPECT_EQ(ResizeByGrip(saved, gripRight, 20, 0, true, saved), (TIEVRect{0, 0, 60, 30}));
    // Moving the start grip 20 right with the aspect kept also moves the top by 20×20/40 = 10.
    EXPECT_EQ(ResizeByGrip(saved, gripStart, 20, 0, true, saved), (TIEVRect{20, 10, 40, 20}));
    // Without keeping the aspect, the bottom grip changes the height only.
    EXPECT_EQ(ResizeByGrip(saved, gripBottom, 0, 10, false, saved), (TIEVRect{0, 0, 40, 30}));
}
