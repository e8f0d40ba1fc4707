// The analyzer's editing commands on a real vector view: templates, delete, joins, kinds, measuring.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include <QApplication>

#include "platform/geometry/geometry.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/vectview/analysiseditor.h"
#include "quillanorentry/analyzer/vectview/vectanalysisview.h"

using namespace analyzer;
using namespace analyzer::vectview;

namespace {

// Builds one QApplication for the whole test binary on first call. The offscreen platform is set
// before it is constructed. argc and argv are static because QApplication keeps references to them
// for as long as it lives. The application is heap-allocated and never deleted, so it outlives
// every window a test creates.
QApplication& EditorApp() {
    static int argc = 1;
    static char name[] = "analysiseditor_test";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Members are constructed in declaration order, and each later initializer takes references to
// earlier members: the view needs vect and composition, the pipeline needs the view, and the
// editor needs all three. Reordering the fields would hand a constructor objects that are not yet
// built.
struct EditorWindow {
    TImageEnVect vect;
    imageview::ImageView composition;
    VectAnalysisView view{vect, composition};
    AnalysisPipeline pipeline{view};
    AnalysisEditor editor{vect, view, pipeline};
    // The scan is an 800 by 800 white image with one coloured pixel at (10, 20), which the
    // colour-pick test reads back through MouseDown.
    EditorWindow() {
        QImage scan(800, 800, QImage::Format_RGB32);
        scan.fill(qRgb(255, 255, 255));
        scan.setPixel(10, 20, qRgb(12, 34, 56));
        vect.setImage(scan);
        pipeline.workMode = WorkMode::Manual;
    }
    TImageEnVectModel& model() { return vect.model(); }

    // Adds one object through the view and returns the handle that select() later takes. A link is
    // drawn as a line and every other kind as a box, using the given left, top, right and bottom.
    int box(MyObjKind kind, int l, int t, int r, int b) {
        VectorObject o;
        o.kind = kind == MyObjKind::myiekLink ? DrawKind::Line : DrawKind::Box;
        o.myKind = kind;
        o.left = l, o.top = t, o.right = r, o.bottom = b;
        return view.addObject(o);
    }
    // Adds a closed polyline tagged as an image-object polygon and returns its handle.
    int polygon(std::vector<QPoint> points) {
        VectorObject o;
        o.kind = DrawKind::Polyline;
        o.myKind = MyObjKind::myiekImgObjPolygon;
        o.points = std::move(points);
        o.closed = true;
        return view.addObject(o);
    }
    // Clears the selection first so that only the given handles end up selected, picked in the
    // order given. The join tests rely on this order, because the first selected object decides
    // what the others join into.
    void select(std::initializer_list<int> handles) {
        model().DeselectAllObjs();
        for (int h : handles)
            model().SelectObj(h);
    }
    // Filters the view's current objects by analyzer kind and returns copies. A result taken
    // before an edit keeps its old contents.
    std::vector<VectorObject> ofKind(MyObjKind kind) const {
        std::vector<VectorObject> out;
        for (const VectorObject& o : view.objects())
            if (o.myKind == kind) out.push_back(o);
        return out;
    }
};

// Ensures the application exists before any widget in EditorWindow is constructed.
std::unique_ptr<EditorWindow> MakeWindow() {
    EditorApp();
    return std::make_unique<EditorWindow>();
}

// Compares vertex lists as sets, so neither the start vertex, the direction nor repeated points
// matter. For example, {(1,2),(3,4),(1,2)} becomes two pairs.
std::set<std::pair<int, int>> pointSet(const std::vector<QPoint>& points) {
    std::set<std::pair<int, int>> out;
    for (const QPoint& p : points)
        out.insert({p.x(), p.y()});
    return out;
}

// Each Insert is expected to switch the mouse mode and set the template for the next drawn object,
// which the model reports through index -1. Only Link turns ManualLinks on.
TEST(AnalysisEditor, InsertItemsSetModeAndTemplateAndKeepEarlierSettings) {
    auto w = MakeWindow();
    struct Case {
        InsertItem item;
        unsigned mode;
        TColor brush;
        int transparency;
        MyObjKind kind;
    };
    const std::vector<Case> cases = {
        {InsertItem::Rectangle, miPutBox, 0x008000, 40, MyObjKind::myiekImgObj},
        {InsertItem::Polygon, miPutPolyLine, 0x0000FF, 40, MyObjKind::myiekImgObjPolygon},
        {InsertItem::SubFramePolygon, miPutPolyLine, 0x808000, 10, MyObjKind::myieksubFramePolygon},
        {InsertItem::Header, miPutBox, 0x00FFFF, 40, MyObjKind::myiekHeaderLabel},
        {InsertItem::Footer, miPutBox, 0x808080, 40, MyObjKind::myiekFooterLabel},
        {InsertItem::Label, miPutBox, 0xFF0000, 40, MyObjKind::myiekOCRLabel},
        {InsertItem::ComplexLabel, miPutBox, 0x00FFFF, 100, MyObjKind::myiekComplexLabel},
        {InsertItem::Scale, miPutBox, 0xFF00FF, 40, MyObjKind::myiekScale},
        {InsertItem::Frame, miPutBox, 0x008000, 20, MyObjKind::myiekFrame},
        {InsertItem::Link, miPutLine, 0x008000, 80, MyObjKind::myiekLink},
    };
    for (const Case& c : cases) {
        // Names a failing case by the item's enum value.
        SCOPED_TRACE(int(c.item));
        w->editor.Insert(c.item);
        EXPECT_EQ(w->pipeline.ManualLinks, c.item == InsertItem::Link);
        // The mouse mode is a flag set, so only the expected bit is tested.
        EXPECT_TRUE(w->vect.MouseInteractVt() & c.mode);
        EXPECT_EQ(w->model().ObjBrushColor(-1), c.brush);
        EXPECT_EQ(w->model().ObjBrushStyle(-1), bsSolid);
        EXPECT_EQ(w->model().ObjTransparency(-1), c.transparency);
        EXPECT_EQ(MyObjKind(w->model().MyObjKind(-1)), c.kind);
    }
    // Pen width and colour are checked once, after Link, the last item inserted.
    EXPECT_EQ(w->model().ObjPenWidth(-1), 5);
    EXPECT_EQ(w->model().ObjPenColor(-1), 0x008000u);
    // The closed flag of "Polygon" stays for a box drawn later.
    w->editor.Insert(InsertItem::Rectangle);
    EXPECT_TRUE(w->model().ObjPolylineClosed(-1));
}

// The first selected box grows to the bounding rectangle of itself and the polygon. Its corners
// 100,100 to 200,200 joined with the polygon's 250..350 by 150..300 give 100,100,350,300. The
// polygon is removed, and the join marks links as hand-made.
TEST(AnalysisEditor, JoinGrowsAFirstBoxOverTheOthersAndRemovesThem) {
    auto w = MakeWindow();
    const int box = w->box(MyObjKind::myiekImgObj, 100, 100, 200, 200);
    const int poly = w->polygon({{250, 150}, {350, 150}, {350, 300}, {250, 300}});
    w->box(MyObjKind::myiekOCRLabel, 500, 500, 520, 520); // not selected, stays
    w->select({box, poly});
    w->editor.JoinSelection();
    const auto boxes = w->ofKind(MyObjKind::myiekImgObj);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::tie(boxes[0].left, boxes[0].top, boxes[0].right, boxes[0].bottom),
              std::make_tuple(100, 100, 350, 300));
    EXPECT_TRUE(w->ofKind(MyObjKind::myiekImgObjPolygon).empty());
    EXPECT_EQ(w->ofKind(MyObjKind::myiekOCRLabel).size(), 1u);
    EXPECT_TRUE(w->pipeline.ManualLinks);
}

// With a polygon first, the result is expected to be the convex hull of the polygon's vertices
// plus the four corners of each selected label. The expected hull is built here with the same
// geometry::convexHull and compared as a set.
TEST(AnalysisEditor, JoinOfAPolygonWithLabelsGivesTheHullOfAllPointsAndCorners) {
    auto w = MakeWindow();
    const std::vector<QPoint> shape{{100, 100}, {200, 120}, {150, 160}, {110, 200}};
    const int poly = w->polygon(shape);
    const int l1 = w->box(MyObjKind::myiekOCRLabel, 300, 300, 330, 320);
    const int l2 = w->box(MyObjKind::myiekOCRLabel, 50, 250, 70, 270);
    w->select({poly, l1, l2});
    w->editor.JoinSelection();

    geometry::Polygon all;
    for (QPoint p : shape)
        all.push_back({Real(p.x()), Real(p.y())});
    // Each label contributes its corners in the order (l,t), (l,b), (r,b), (r,t).
    for (auto [l, t, r, b] : {std::tuple{300, 300, 330, 320}, std::tuple{50, 250, 70, 270}})
        for (auto [x, y] : {std::pair{l, t}, std::pair{l, b}, std::pair{r, b}, std::pair{r, t}})
            all.push_back({Real(x), Real(y)});
    std::vector<QPoint> hull;
    // The int casts truncate, but all inputs are whole numbers, so hull vertices convert exactly.
    for (const geometry::Point& p : geometry::convexHull(all))
        hull.push_back(QPoint(int(p.x), int(p.y)));

    const auto polys = w->ofKind(MyObjKind::myiekImgObjPolygon);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(pointSet(polys[0].points), pointSet(hull));
    // (50, 270) has both the smallest x and the largest y of all the points, so it must be a hull
    // vertex.
    EXPECT_TRUE(pointSet(polys[0].points).count({50, 270})); // a label corner is on the hull
    EXPECT_TRUE(w->ofKind(MyObjKind::myiekOCRLabel).empty());
}

// JoinObjects on a single polygon is expected to do nothing: no object is removed and ManualLinks
// stays false.
TEST(AnalysisEditor, JoinObjectsJoinsEverySelectedPolygonAndRemovesOnlyThose) {
    auto w = MakeWindow();
    const int a = w->polygon({{100, 100}, {200, 100}, {200, 200}, {100, 200}});
    w->select({a});
    w->editor.JoinObjects();
    EXPECT_FALSE(w->pipeline.ManualLinks); // nothing happened
    EXPECT_EQ(w->view.objects().size(), 1u);

    const int b = w->polygon({{210, 120}, {300, 120}, {300, 180}, {210, 180}});
    const int c = w->polygon({{600, 600}, {700, 600}, {700, 700}, {600, 700}});
    w->select({a, b, c});
    w->editor.JoinObjects();
    const auto polys = w->ofKind(MyObjKind::myiekImgObjPolygon);
    ASSERT_EQ(polys.size(), 1u); // the third is joined too, however far it lies
    // left starts at 1000, beyond any coordinate on the 800-pixel scan, so the first std::min
    // takes a real vertex. The extremes 100, 700 and 700 can only come from polygons a and c
    // together.
    int right = 0, left = 1000, bottom = 0;
    for (QPoint p : polys[0].points)
        right = std::max(right, p.x()), left = std::min(left, p.x()), bottom = std::max(bottom, p.y());
    EXPECT_EQ(left, 100);
    EXPECT_EQ(right, 700);
    EXPECT_EQ(bottom, 700);
    EXPECT_TRUE(w->pipeline.ManualLinks);
}

// JoinObjects is expected to act only on polygons. Both a box selected before a polygon and a
// label selected after one leave the two objects, and the polygon's four points, unchanged.
TEST(AnalysisEditor, JoinObjectsLeavesASelectionOfOtherKindsAsItIs) {
    // A box first, a polygon second; a polygon first and a label second.
    for (bool boxFirst : {true, false}) {
        SCOPED_TRACE(boxFirst);
        auto v = MakeWindow();
        const int poly = v->polygon({{100, 100}, {200, 100}, {200, 200}, {100, 200}});
        const int other =
            v->box(boxFirst ? MyObjKind::myiekImgObj : MyObjKind::myiekOCRLabel, 10, 10, 60, 60);
        // The ternary only chooses the selection order; the handles are the same in both branches.
        v->select(boxFirst ? std::initializer_list<int>{other, poly}
                           : std::initializer_list<int>{poly, other});
        v->editor.JoinObjects();
        EXPECT_FALSE(v->pipeline.ManualLinks);
        ASSERT_EQ(v->view.objects().size(), 2u);
        const auto polys = v->ofKind(MyObjKind::myiekImgObjPolygon);
        ASSERT_EQ(polys.size(), 1u);
        EXPECT_EQ(pointSet(polys[0].points), pointSet({{100, 100}, {200, 100}, {200, 200}, {100, 200}}));
    }
}

TEST(AnalysisEditor, JoinKeepsWhatItDoesNotJoin) {
    // A polygon first: a header adds nothing to the hull and stays; the label goes into it.
    auto w = MakeWindow();
    // The header spans 10..400 by 10..40, and the label's corner (230, 230) lies outside the
    // square, so it must show up on the joined hull.
    const int poly = w->polygon({{100, 100}, {200, 100}, {200, 200}, {100, 200}});
    const int header = w->box(MyObjKind::myiekHeaderLabel, 10, 10, 400, 40);
    const int label = w->box(MyObjKind::myiekOCRLabel, 210, 210, 230, 230);
    w->select({poly, header, label});
    w->editor.JoinSelection();
    EXPECT_EQ(w->ofKind(MyObjKind::myiekHeaderLabel).size(), 1u);
    EXPECT_TRUE(w->ofKind(MyObjKind::myiekOCRLabel).empty());
    const auto polys = w->ofKind(MyObjKind::myiekImgObjPolygon);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_TRUE(pointSet(polys[0].points).count({230, 230}));

    // A label first: nothing joins into it, and nothing is removed.
    auto v = MakeWindow();
    // The label is selected first and is not a join target, so the polygon stays as it is.
    const int l1 = v->box(MyObjKind::myiekOCRLabel, 10, 10, 30, 30);
    const int p1 = v->polygon({{100, 100}, {200, 100}, {200, 200}, {100, 200}});
    v->select({l1, p1});
    v->editor.JoinSelection();
    EXPECT_EQ(v->view.objects().size(), 2u);
    EXPECT_FALSE(v->pipeline.ManualLinks);
}

// A fresh window per case keeps the counts starting at three complex labels.
TEST(AnalysisEditor, ChangeOfKindAppliesToEverySelectedObject) {
    const std::vector<std::pair<KindChange, MyObjKind>> cases = {
        {KindChange::ToRectangle, MyObjKind::myiekImgObj},
        {KindChange::ToLabel, MyObjKind::myiekOCRLabel},
        {KindChange::ToHeader, MyObjKind::myiekHeaderLabel},
        {KindChange::ToFooter, MyObjKind::myiekFooterLabel},
        {KindChange::ToScale, MyObjKind::myiekScale}};
    for (const auto& [change, kind] : cases) {
        auto w = MakeWindow();
        const int a = w->box(MyObjKind::myiekComplexLabel, 10, 10, 60, 60);
        const int b = w->box(MyObjKind::myiekComplexLabel, 100, 100, 160, 160);
        w->box(MyObjKind::myiekComplexLabel, 300, 300, 360, 360);
        // With nothing selected, ChangeKind is expected to be a no-op. After that only the two
        // selected objects change, and the third, unselected one keeps its kind.
        w->editor.ChangeKind(change); // nothing selected: nothing changes
        EXPECT_EQ(w->ofKind(MyObjKind::myiekComplexLabel).size(), 3u);
        w->select({a, b});
        w->editor.ChangeKind(change);
        EXPECT_EQ(w->ofKind(kind).size(), 2u) << int(kind);
        EXPECT_EQ(w->ofKind(MyObjKind::myiekComplexLabel).size(), 1u);
    }
}

// SelectionToPolygon turns each selected label into a polygon of its four corners. A selected box
// keeps its kind.
TEST(AnalysisEditor, LabelsBecomePolygonsOfTheirCornersOtherKindsStay) {
    auto w = MakeWindow();
    const int label = w->box(MyObjKind::myiekOCRLabel, 100, 100, 140, 130);
    const int box = w->box(MyObjKind::myiekImgObj, 300, 300, 400, 400);
    w->select({label, box});
    w->editor.SelectionToPolygon();
    const auto polys = w->ofKind(MyObjKind::myiekImgObjPolygon);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_EQ(pointSet(polys[0].points), pointSet({{100, 100}, {100, 130}, {140, 130}, {140, 100}}));
    EXPECT_TRUE(w->ofKind(MyObjKind::myiekOCRLabel).empty());
    EXPECT_EQ(w->ofKind(MyObjKind::myiekImgObj).size(), 1u);
    EXPECT_EQ(w->pipeline.lists.ImageObjectRects.count, 1u); // Redraw read the page back
}

// Deleting an ordinary object leaves ManualLinks false. Deleting a link is expected to set it.
TEST(AnalysisEditor, DeletingALinkMakesTheLinksHandMade) {
    auto w = MakeWindow();
    const int a = w->box(MyObjKind::myiekImgObj, 10, 10, 60, 60);
    w->box(MyObjKind::myiekImgObj, 100, 100, 160, 160);
    const int link = w->box(MyObjKind::myiekLink, 30, 30, 200, 200);
    w->editor.DeleteSelection(); // nothing selected
    EXPECT_EQ(w->view.objects().size(), 3u);
    w->select({a});
    w->editor.DeleteSelection();
    EXPECT_FALSE(w->pipeline.ManualLinks);
    EXPECT_EQ(w->ofKind(MyObjKind::myiekImgObj).size(), 1u);
    std::vector<VectorObject> links = w->ofKind(MyObjKind::myiekLink);
    ASSERT_EQ(links.size(), 1u);
    // The link's handle is read back from the view after the first delete instead of reusing the
    // value addObject returned.
    w->select({links[0].handle});
    w->editor.DeleteSelection();
    EXPECT_TRUE(w->pipeline.ManualLinks);
    EXPECT_TRUE(w->ofKind(MyObjKind::myiekLink).empty());
    (void)link;
}

// Two polylines that both name label 1 as NextLabel, with one OCR label, are expected to be drawn
// as one polygon, the label and one link between them. ImageObjectRects then gains one rectangle
// whose right edge is the second polyline's 200 + 120 = 320.
TEST(AnalysisEditor, JoinPolygonsOfTheSameLabelDrawsOneObjectLinkedToIt) {
    auto w = MakeWindow();
    AnalysisLists& l = w->pipeline.lists;
    TPolyline p;
    for (auto [x, y] : {std::pair{100, 100}, std::pair{200, 100}, std::pair{200, 200}, std::pair{100, 200}})
        appendPoint(p, {Real(x), Real(y)});
    p.NextLabel = 1;
    l.ImageObjectPolylines.append(p);
    // Shifts every point by 120, so the second polyline spans x 220..320.
    for (TPoint& q : p.PointArr)
        q.x += 120;
    l.ImageObjectPolylines.append(p);
    TRectangle label;
    label.Typ = ObjType::OCRlabel;
    label.left = 150, label.right = 180, label.top = 260, label.bottom = 280;
    l.OCRLabelRects.append(label);
    w->editor.JoinPolygonsFromSameLabel();
    EXPECT_EQ(w->ofKind(MyObjKind::myiekImgObjPolygon).size(), 1u);
    EXPECT_EQ(w->ofKind(MyObjKind::myiekOCRLabel).size(), 1u);
    EXPECT_EQ(w->ofKind(MyObjKind::myiekLink).size(), 1u);
    EXPECT_EQ(l.ImageObjectRects.count, 1u);
    EXPECT_EQ(int(l.ImageObjectRects[1].right), 320);
}

// A rectangle typed ImageObjectPoly stands for the polyline, while the untyped drawn rectangle is
// expected to come back as a box at its own coordinates (left 400, bottom 480).
TEST(AnalysisEditor, JoinPolygonsOfTheSameLabelKeepsTheBoxesDrawnAsSuch) {
    auto w = MakeWindow();
    AnalysisLists& l = w->pipeline.lists;
    TPolyline p;
    for (auto [x, y] : {std::pair{100, 100}, std::pair{200, 100}, std::pair{200, 200}, std::pair{100, 200}})
        appendPoint(p, {Real(x), Real(y)});
    l.ImageObjectPolylines.append(p);
    TRectangle polyBox;
    polyBox.Typ = ObjType::ImageObjectPoly;
    l.ImageObjectRects.append(polyBox);
    TRectangle drawn;
    drawn.left = 400, drawn.top = 400, drawn.right = 500, drawn.bottom = 480;
    l.ImageObjectRects.append(drawn);
    w->editor.JoinPolygonsFromSameLabel();
    const auto boxes = w->ofKind(MyObjKind::myiekImgObj);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::tie(boxes[0].left, boxes[0].bottom), std::make_tuple(400, 480));
    EXPECT_EQ(w->ofKind(MyObjKind::myiekImgObjPolygon).size(), 1u);
}

// Each measure puts the widget into drag-length mode. EndMeasure stores the last hinted length,
// truncated, into the current field, returns the caption of the next field and restores the
// earlier mouse mode. The fields cycle XMax, XMin, YMax, YMin and back to XMax, so 11.9 stores 11
// in OCRCharXMax and returns "OCRCharXMin".
TEST(AnalysisEditor, MeasuringSetsTheFourCharacterSizesInTurn) {
    auto w = MakeWindow();
    w->vect.SetMouseInteractVt(miObjectSelect);
    const unsigned before = w->vect.MouseInteractVt();
    struct Step {
        double length;
        // A pointer to member lets one loop check a different parameter in each step.
        std::uint32_t AnalyzerParams::*field;
        QString caption;
    };
    const std::vector<Step> steps = {{11.9, &AnalyzerParams::OCRCharXMax, "OCRCharXMin"},
                                     {7.2, &AnalyzerParams::OCRCharXMin, "OCRCharYMax"},
                                     {15.5, &AnalyzerParams::OCRCharYMax, "OCRCharYMin"},
                                     {9.0, &AnalyzerParams::OCRCharYMin, "OCRCharXMax"},
                                     {13.1, &AnalyzerParams::OCRCharXMax, "OCRCharXMin"}};
    for (const Step& s : steps) {
        w->editor.StartMeasure();
        EXPECT_EQ(w->vect.MouseInteractVt(), unsigned(miDragLen));
        // The first hint is overwritten by the second, which shows that only the latest length
        // counts.
        w->editor.MeasureHint(s.length + 3);
        w->editor.MeasureHint(s.length);
        EXPECT_EQ(w->editor.EndMeasure(), s.caption);
        EXPECT_EQ(w->pipeline.params.*s.field, std::uint32_t(s.length));
        EXPECT_EQ(w->vect.MouseInteractVt(), before);
    }
    // After a reset, 4.7 is expected to land as 4.
    w->editor.ResetMeasure();
    w->editor.MeasureHint(4.7);
    EXPECT_EQ(w->editor.EndMeasure(), "OCRCharXMax"); // a drag end without the button sets OCRCharYMin
    EXPECT_EQ(w->pipeline.params.OCRCharYMin, 4u);
}

// With the flag true, a press at (10, 20) picks the pixel set in the EditorWindow constructor.
// With it false, the pick is cleared to 0.
TEST(AnalysisEditor, APressPicksTheScanColourOnlyWithTheBoxTicked) {
    auto w = MakeWindow();
    w->editor.MouseDown({10, 20}, true);
    EXPECT_TRUE(w->editor.ScanColorPicked);
    EXPECT_EQ(w->editor.PickedScanColor, 0x38220Cu); // 12, 34, 56 with red in the lowest byte
    w->editor.MouseDown({10, 20}, false);
    EXPECT_FALSE(w->editor.ScanColorPicked);
    EXPECT_EQ(w->editor.PickedScanColor, 0u);
}

// The undo limit and auto-undo are enabled before the objects are added, so RemoveAll is recorded
// as one step that Undo restores with both objects.
TEST(AnalysisEditor, RemoveAllCanBeUndone) {
    auto w = MakeWindow();
    w->model().SetObjUndoLimit(5);
    w->model().SetObjAutoUndo(true);
    w->box(MyObjKind::myiekImgObj, 10, 10, 60, 60);
    w->box(MyObjKind::myiekOCRLabel, 100, 100, 160, 160);
    w->editor.RemoveAll();
    EXPECT_TRUE(w->view.objects().empty());
    w->editor.Undo();
    EXPECT_EQ(w->view.objects().size(), 2u);
}

// The first pressed button in array order decides the mode, and later ones are ignored. For
// example, buttons one and four give miSelect, not miScroll. Only button five gives zoom plus
// scroll. With no button down, anyDown is false and both modes and cursor are 0.
TEST(AnalysisEditor, TheFirstToolButtonDownDecidesTheMouseMode) {
    struct Case {
        std::array<bool, 5> down;
        bool any;
        unsigned modes;
        int cursor;
    };
    for (const Case& c : std::vector<Case>{
             {{false, false, false, false, false}, false, 0, 0},
             {{true, false, false, true, false}, true, imageview::miSelect, 1785},
             {{false, true, false, false, true}, true, imageview::miSelectPolygon, 1785},
             {{false, false, true, false, false}, true, imageview::miSelectCircle, 1785},
             {{false, false, false, true, true}, true, imageview::miScroll, 1782},
             {{false, false, false, false, true}, true, imageview::miZoom | imageview::miScroll, 1779},
         }) {
        const ToolMode m = toolModeFor(c.down);
        EXPECT_EQ(m.anyDown, c.any);
        EXPECT_EQ(unsigned(m.modes.toInt()), c.modes);
        EXPECT_EQ(m.cursor, c.cursor);
    }
    // With default parameters the link item is visible. Setting LinkRule1 to NoLabel hides it.
    AnalyzerParams p;
    EXPECT_TRUE(linkItemVisible(p));
    p.LinkRule1 = LabelPosition::NoLabel;
    EXPECT_FALSE(linkItemVisible(p));
}

} // namespace
