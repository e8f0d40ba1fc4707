// Tests of drawing the analysis into the view's objects, reading it back, and the diagnostic paintings.
#include <gtest/gtest.h>

#include "quillanorentry/analyzer/drawing.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/pipeline.h"
#include "testsupport/fakeview.h"

using namespace analyzer;
using analyzertest::FakeView;

namespace {

// Builds an analysis rectangle with real coordinates; the type defaults to a plain image-object
// box.
TRectangle drawnRect(Real l, Real t, Real r, Real b, ObjType typ = ObjType::ImageObjectRect) {
    TRectangle x;
    x.left = l, x.top = t, x.right = r, x.bottom = b;
    x.Typ = typ;
    return x;
}

// Polyline whose points are set through setPolygon.
TPolyline drawnPoly(const geometry::Polygon& points) {
    TPolyline p;
    setPolygon(p, points);
    return p;
}

// Builds an object as it would sit in the view, with an integer box, a kind and an optional name,
// for the read-back tests.
VectorObject object(MyObjKind kind, int l, int t, int r, int b, const QString& name = {}) {
    VectorObject o;
    o.myKind = kind;
    o.left = l, o.top = t, o.right = r, o.bottom = b;
    o.name = name;
    return o;
}

TEST(Drawing, ObjectsWithTheirKindsNamesAndColours) {
    AnalysisLists l;
    l.ImageObjectRects.append(drawnRect(10.7, 20.2, 30.9, 40.5));
    l.ImageObjectRects.append(
        drawnRect(50, 60, 70, 80, ObjType::ImageObjectPoly)); // drawn as its polygon only
    l.ImageObjectRects.append(drawnRect(90, 10, 99, 19));
    // After the leading 0, the order lists positions counted from 1. Rect 3 is drawn first, rect 2
    // is skipped because its type is ImageObjectPoly, then rect 1 follows.
    l.ImageObjectOrder = {0, 3, 2, 1};
    // The polyline is drawn after the boxes.
    l.ImageObjectPolylines.append(drawnPoly({{1.9, 2}, {8, 2}, {8, 9.99}}));
    l.OCRLabelRects.append(drawnRect(1, 1, 5, 5));
    l.ComplexLabelRects.append(drawnRect(2, 2, 6, 6));
    l.HeaderRects.append(drawnRect(3, 3, 7, 7));
    l.FooterRects.append(drawnRect(4, 4, 8, 8));
    l.ScaleRects.append(drawnRect(5, 5, 9, 9));
    FakeView view;
    DrawObjects(view, l);
    const std::vector<VectorObject> all = view.objects();
    // Eight objects: two boxes, the polygon, and one each for the OCR, complex, header, footer and
    // scale rects.
    ASSERT_EQ(all.size(), 8u);
    struct Expected {
        MyObjKind kind;
        const char* name;
        std::uint32_t pen, brush;
        int transparency;
    } expected[] = {
        {MyObjKind::myiekImgObj, "ImgObj003", 0x0000FF, 0x008000, 40}, // in reading order, named by index
        {MyObjKind::myiekImgObj, "ImgObj001", 0x0000FF, 0x008000, 40},
        {MyObjKind::myiekImgObjPolygon, "ImgObj001", 0xFF0000, 0x0000FF, 40},
        {MyObjKind::myiekOCRLabel, "OCRLabel001", 0x008000, 0xFF0000, 100},
        {MyObjKind::myiekComplexLabel, "ComplexLabel001", 0x008000, 0x00FFFF, 100},
        {MyObjKind::myiekHeaderLabel, "HeaderLabel001", 0x000080, 0x00FFFF, 40},
        {MyObjKind::myiekFooterLabel, "HeaderLabel001", 0x800000, 0x808080, 40},
        {MyObjKind::myiekScale, "HeaderLabel001", 0x808000, 0xFF00FF, 40},
    };
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].myKind, expected[i].kind) << i;
        EXPECT_EQ(all[i].name, expected[i].name) << i;
        EXPECT_EQ(all[i].penColor, expected[i].pen) << i;
        EXPECT_EQ(all[i].brushColor, expected[i].brush) << i;
        EXPECT_TRUE(all[i].solidBrush) << i;
        EXPECT_EQ(all[i].transparency, expected[i].transparency) << i;
    }
    // Coordinates are truncated; the polygon is closed, visible, 4 wide and put on top.
    EXPECT_EQ(all[1].left, 10);
    // 40.5 truncates to 40.
    EXPECT_EQ(all[1].bottom, 40);
    EXPECT_EQ(all[2].kind, DrawKind::Polyline);
    // Points truncate too: 1.9 to 1 and 9.99 to 9.
    EXPECT_EQ(all[2].points, (std::vector<QPoint>{{1, 2}, {8, 2}, {8, 9}}));
    EXPECT_TRUE(all[2].closed);
    EXPECT_TRUE(all[2].onTop);
    EXPECT_EQ(all[2].penWidth, 4);
    EXPECT_EQ(all[3].fontHeight, 18);
    // One DrawObjects call prepares the objects once and clears the composition once.
    EXPECT_EQ(view.objectPreparations, 1);
    EXPECT_EQ(view.compositionClears, 1);
}

TEST(Drawing, FrameAndSubFrames) {
    AnalysisLists l;
    // A frame box and two sub-frame polygons, each covering one half of it.
    l.FrameRect = drawnRect(100, 120, 900, 1000);
    l.SubFramePolygonsDrawing.append(drawnPoly({{100, 120}, {500, 120}, {500, 1000}}));
    l.SubFramePolygonsDrawing.append(drawnPoly({{500, 120}, {900, 120}, {900, 1000}}));
    FakeView view;
    DrawFrame(view, l);
    const auto frames = view.ofKind(MyObjKind::myiekFrame);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].left, 100);
    EXPECT_EQ(frames[0].bottom, 1000);
    EXPECT_EQ(frames[0].penColor, 0xFF0000u);
    EXPECT_TRUE(frames[0].name.startsWith("Frame"));
    const auto subs = view.ofKind(MyObjKind::myieksubFramePolygon);
    ASSERT_EQ(subs.size(), 2u);
    // Sub-frame names count from 001, so the second one is subFramePolygon002.
    EXPECT_EQ(subs[1].name, "subFramePolygon002");
    EXPECT_EQ(subs[1].penWidth, 10);
    EXPECT_EQ(subs[1].brushColor, 0x808000u);
    EXPECT_TRUE(subs[1].softShadow);
    EXPECT_TRUE(subs[1].closed);
}

TEST(Drawing, ReadBackFrameAndFooters) {
    FakeView view;
    // The frame object fills FrameRect, footers fill FooterRects in drawing order, and the OCR
    // text and untyped objects are skipped.
    view.draw(object(MyObjKind::myiekFooterLabel, 10, 900, 200, 950, "HeaderLabel001"));
    view.draw(object(MyObjKind::myiekFrame, 5, 6, 700, 800, "Frame001"));
    view.draw(object(MyObjKind::myiekFooterLabel, 300, 900, 500, 950, "HeaderLabel002"));
    VectorObject text = object(MyObjKind::myiekOCRText, 1, 1, 2, 2);
    view.draw(text);
    view.draw(object(MyObjKind::myiekNONE, 1, 1, 2, 2));
    AnalysisLists l;
    // The lists are emptied before reading, so this OCR label is gone afterwards.
    l.OCRLabelRects.append(drawnRect(1, 1, 2, 2)); // emptied by the reading
    GetObjectsFromImageEnVect(view, l, WorkMode::Automatic);
    EXPECT_EQ(l.FrameRect.left, 5);
    EXPECT_EQ(l.FrameRect.bottom, 800);
    EXPECT_EQ(l.FrameRect.Name, "Frame001");
    EXPECT_EQ(l.FrameRect.Typ, ObjType::Frame);
    ASSERT_EQ(l.FooterRects.count, 2u);
    // Lists count from 1, so index 2 is the second footer drawn.
    EXPECT_EQ(l.FooterRects[2].left, 300);
    EXPECT_EQ(l.FooterRects[2].Typ, ObjType::Footer);
    EXPECT_EQ(l.OCRLabelRects.count, 0u);
    EXPECT_EQ(l.ImageObjectRects.count, 0u);
    EXPECT_EQ(l.HeaderRects.count, 0u);
    EXPECT_EQ(l.Links.count, 0u);
}

TEST(Drawing, ReadBackByWorkMode) {
    FakeView view;
    view.draw(object(MyObjKind::myiekImgObj, 10, 10, 100, 100));
    view.draw(object(MyObjKind::myiekImgObj, 200, 10, 300, 100));
    view.draw(object(MyObjKind::myiekOCRLabel, 40, 120, 60, 140));
    AnalysisLists l;
    // The polygon is drawn after the boxes, yet in Automatic mode it is read first.
    VectorObject poly;
    poly.kind = DrawKind::Polyline;
    poly.myKind = MyObjKind::myiekImgObjPolygon;
    poly.points = {{400, 400}, {500, 400}, {500, 450}, {400, 450}};
    view.draw(poly);
    // Automatic: the polygon's box comes first, then the boxes the user drew, which stay boxes.
    GetObjectsFromImageEnVect(view, l, WorkMode::Automatic);
    ASSERT_EQ(l.ImageObjectRects.count, 3u);
    EXPECT_EQ(l.ImageObjectRects[1].Typ, ObjType::ImageObjectPoly);
    EXPECT_EQ(l.ImageObjectRects[1].left, 400);
    // MeanY 425 is the middle of 400 and 450; below, MeanX 50 is the middle of 40 and 60.
    EXPECT_EQ(l.ImageObjectRects[1].MeanY, 425);
    EXPECT_EQ(l.ImageObjectRects[2].Typ, ObjType::ImageObjectRect);
    EXPECT_EQ(l.ImageObjectRects[2].left, 10);
    EXPECT_EQ(l.ImageObjectRects[3].left, 200);
    EXPECT_EQ(l.OCRLabelRects.count, 1u);
    EXPECT_EQ(l.OCRLabelRects[1].MeanX, 50);
    // Manual: the boxes stay, in list order.
    GetObjectsFromImageEnVect(view, l, WorkMode::Manual);
    // Manual mode keeps the polygon only as a polyline, so the two drawn boxes take positions 1
    // and 2. Reading into the same lists replaces their contents.
    ASSERT_EQ(l.ImageObjectRects.count, 2u);
    EXPECT_EQ(l.ImageObjectPolylines.count, 1u);
    EXPECT_EQ(l.ImageObjectRects[2].left, 200);
    EXPECT_EQ(l.ImageObjectRects[2].Typ, ObjType::ImageObjectRect);
    // Orders start with 0 followed by each position in list order.
    EXPECT_EQ(l.ImageObjectOrder, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(l.OCRLabelOrder, (std::vector<std::uint32_t>{0, 1}));
}

TEST(Drawing, RedrawInAutomaticModeKeepsTheBoxesTheUserDrew) {
    FakeView view;
    AnalysisPipeline pipeline(view);
    pipeline.workMode = WorkMode::Automatic;
    VectorObject poly;
    poly.kind = DrawKind::Polyline;
    poly.myKind = MyObjKind::myiekImgObjPolygon;
    poly.points = {{400, 400}, {500, 400}, {500, 450}, {400, 450}};
    view.draw(poly);
    view.draw(object(MyObjKind::myiekImgObj, 10, 10, 100, 100));
    // Each of two redraws in a row must leave exactly one user box at its drawn coordinates and
    // one polygon, so redrawing neither duplicates nor loses them.
    for (int pass = 0; pass < 2; ++pass) {
        pipeline.Redraw();
        const auto boxes = view.ofKind(MyObjKind::myiekImgObj);
        ASSERT_EQ(boxes.size(), 1u) << "pass " << pass;
        EXPECT_EQ(std::tie(boxes[0].left, boxes[0].top, boxes[0].right, boxes[0].bottom),
                  std::make_tuple(10, 10, 100, 100));
        EXPECT_EQ(view.ofKind(MyObjKind::myiekImgObjPolygon).size(), 1u);
    }
}

TEST(Drawing, LinksThereAndBack) {
    AnalysisLists l;
    TLink link;
    // Values truncate toward zero to left 10, top 20, width -5 and height 30, so the line ends at
    // x 5 and y 20 + 30 = 50.
    link.Left = 10.6, link.Top = 20.4, link.Width = -5.5, link.Height = 30.9;
    l.Links.append(link);
    FakeView view;
    // The pen colour is the one passed in, while width 5 and transparency 80 are set by the
    // function.
    DrawShortestDistancesAsLinks(view, l.Links, 0x008000);
    const auto lines = view.ofKind(MyObjKind::myiekLink);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, DrawKind::Line);
    EXPECT_EQ(lines[0].left, 10);
    EXPECT_EQ(lines[0].top, 20);
    EXPECT_EQ(lines[0].right, 5); // 10 + trunc(-5.5)
    EXPECT_EQ(lines[0].bottom, 50);
    EXPECT_EQ(lines[0].penWidth, 5);
    EXPECT_EQ(lines[0].transparency, 80);

    AnalysisLists back;
    // The line reads back as a link whose width and height are the truncated extents, -5 and 30.
    GetObjectsFromImageEnVect(view, back, WorkMode::Manual);
    ASSERT_EQ(back.Links.count, 1u);
    EXPECT_EQ(back.Links[1].Left, 10);
    EXPECT_EQ(back.Links[1].Width, -5);
    EXPECT_EQ(back.Links[1].Height, 30);
    EXPECT_EQ(back.Links[1].Typ, ObjType::Link);
}

TEST(Drawing, FrameFromTheLastFrameObject) {
    FakeView view;
    AnalysisLists l;
    l.FrameRect = drawnRect(1, 2, 3, 4);
    // Without a frame object, FrameRect is left as it was.
    GetFrameAndLabels(view, l);
    EXPECT_EQ(l.FrameRect.right, 3); // no frame object: unchanged
    view.draw(object(MyObjKind::myiekFrame, 10, 10, 20, 20, "Frame001"));
    view.draw(object(MyObjKind::myiekFrame, 30, 30, 40, 40, "Frame002"));
    // With two frame objects, the one drawn last sets FrameRect.
    GetFrameAndLabels(view, l);
    EXPECT_EQ(l.FrameRect.left, 30);
    EXPECT_EQ(l.FrameRect.Name, "Frame002");
}

TEST(Drawing, DiagnosticPaintings) {
    TLinks links;
    TLink link;
    link.Left = 10, link.Top = 10, link.Width = 100, link.Height = 50, link.imageObject = 3,
    link.OCRLabel = 7;
    links.append(link);
    FakeView view;
    // Colour 0 gives paintings in ColorByIndex(1). One link yields four paintings: the
    // image-object number "3", the text "1", the line, and the OCR-label number "7".
    DrawLinks(view, links, 0);
    ASSERT_EQ(view.paintings.size(), 4u);
    for (const auto& p : view.paintings)
        EXPECT_EQ(p.colour, ColorByIndex(1));
    EXPECT_EQ(view.paintings[0].text, "3");
    EXPECT_EQ(view.paintings[0].a, QPointF(30, 10));
    EXPECT_EQ(view.paintings[1].text, "1");
    EXPECT_EQ(view.paintings[1].a, QPointF(80, 35));
    EXPECT_EQ(view.paintings[2].kind, FakeView::Painting::Line);
    // The line ends at left + width and top + height: (110, 60).
    EXPECT_EQ(view.paintings[2].b, QPointF(110, 60));
    EXPECT_EQ(view.paintings[3].text, "7");

    TRectangles boxes;
    boxes.append(drawnRect(10, 10, 20, 20));
    boxes[1].oldNumber = 42;
    view.paintings.clear();
    // With true the box is labelled with its oldNumber, 42. With false, below, the text is "1",
    // and colour 0 again gives ColorByIndex(1).
    DrawRectangles(view, boxes, 0xFF0000, true);
    ASSERT_EQ(view.paintings.size(), 2u);
    EXPECT_EQ(view.paintings[0].a, QPointF(9, 9)); // one pixel up and left
    EXPECT_EQ(view.paintings[1].text, "42");
    view.paintings.clear();
    DrawRectangles(view, boxes, 0, false);
    EXPECT_EQ(view.paintings[1].text, "1");
    EXPECT_EQ(view.paintings[1].colour, ColorByIndex(1));
}

} // namespace
