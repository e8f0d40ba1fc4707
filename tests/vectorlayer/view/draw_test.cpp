// Drawing of vector objects: where outlines, fills and grips land at known zooms, and into the image.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/vectorlayer/view/view_test_util.h"

using namespace vecttest;

namespace {

// TColor keeps red in its low byte and blue in its high byte, so 0x0000FF paints as qRgb(255, 0,
// 0), as the bitmap test further down checks.
constexpr TColor kRed = 0x0000FF;
constexpr TColor kBlue = 0xFF0000;

// Returns the handle from AddObjectOfKind so tests can change the box further; the pen width is in
// image pixels and is scaled by the view's zoom when painted.
int AddBox(TImageEnVect& v, TIEVRect r, TColor pen, int width = 1) {
    const int h = v.model().AddObjectOfKind(iekBOX, r, pen);
    v.model().SetObjPenWidth(h, width);
    return h;
}

// Loose thresholds accept a red that antialiasing or blending has softened slightly, where an
// exact comparison would fail.
bool IsRed(QRgb c) {
    return qRed(c) > 230 && qGreen(c) < 30 && qBlue(c) < 30;
}

} // namespace

TEST(VectDraw, BoxOutlineLandsOnMappedPixelsAtEachZoom) {
    // pen width, zoom: the drawn width is ceil(zoom × width) centred on the mapped pixel.
    struct Case {
        double zoom;
        int width, drawn;
    } cases[] = {{100, 1, 1}, {300, 1, 3}, {100, 3, 3}, {25, 1, 1}};
    for (const Case& c : cases) {
        auto v = MakeView(100, 80, c.zoom);
        AddBox(*v, TIEVRect{20, 10, 60, 50}, kRed, c.width);
        const QImage img = Render(*v);
        const QPoint left = At(*v, 20, 30);
        // For drawn 3 (zoom 300, width 1), half is 1: the pixels at dx -1, 0 and 1 must be red and
        // those at ±2 white. For drawn 1, only the centre pixel is checked as red.
        const int half = c.drawn / 2;
        for (int dx = -half; dx <= half; ++dx)
            EXPECT_TRUE(IsRed(img.pixel(left + QPoint(dx, 0)))) << "zoom " << c.zoom << " dx " << dx;
        // A white pixel just past each side shows the stroke is no wider than drawn.
        EXPECT_EQ(img.pixel(left + QPoint(half + 1, 0)), qRgb(255, 255, 255)) << "zoom " << c.zoom;
        EXPECT_EQ(img.pixel(left - QPoint(half + 1, 0)), qRgb(255, 255, 255)) << "zoom " << c.zoom;
        const QPoint right = At(*v, 60, 30);
        EXPECT_TRUE(IsRed(img.pixel(right))) << "zoom " << c.zoom;
    }
}

TEST(VectDraw, PenWidthFollowsZoomOnlyWhenAsked) {
    auto v = MakeView();
    // A width that would scale below one pixel stays at 1; 2 at 1.5 gives 3.
    EXPECT_EQ(v->ViewPenWidth(1, 0.25), 1);
    EXPECT_EQ(v->ViewPenWidth(3, 2.0), 6);
    EXPECT_EQ(v->ViewPenWidth(2, 1.5), 3);
    // With scaling turned off, the pen width is returned as given, whatever the zoom.
    v->SetZoomObjectsWidth(false);
    EXPECT_EQ(v->ViewPenWidth(3, 2.0), 3);
}

TEST(VectDraw, LineThicknessDoublesWithZoom) {
    for (double zoom : {100.0, 200.0}) {
        auto v = MakeView(100, 80, zoom);
        // Antialiasing is off so each row of the line is either fully red or not, which makes the
        // row count exact: width 3 gives 3 rows at zoom 100 and 6 at zoom 200.
        v->SetObjAntialias(false);
        const int h = v->model().AddObjectOfKind(iekLINE, TIEVRect{10, 40, 90, 40}, kRed);
        v->model().SetObjPenWidth(h, 3);
        const QImage img = Render(*v);
        const QPoint mid = At(*v, 50, 40);
        int rows = 0;
        for (int y = mid.y() - 20; y <= mid.y() + 20; ++y)
            rows += IsRed(img.pixel(mid.x(), y));
        EXPECT_EQ(rows, zoom == 100 ? 3 : 6) << zoom;
    }
}

TEST(VectDraw, FilledEllipseFillsInsideOnly) {
    auto v = MakeView(100, 80, 200);
    const int h = v->model().AddObjectOfKind(iekELLIPSE, TIEVRect{10, 10, 50, 40}, kRed);
    v->model().SetObjBrushStyle(h, bsSolid);
    v->model().SetObjBrushColor(h, kBlue);
    const QImage img = Render(*v);
    EXPECT_EQ(img.pixel(At(*v, 30, 25)), qRgb(0, 0, 255));
    // The ellipse is inscribed in the rectangle 10..50 × 10..40, so the point (12, 12) near the
    // corner lies outside the fill.
    EXPECT_EQ(img.pixel(At(*v, 12, 12)), qRgb(255, 255, 255)); // the rectangle's corner is outside
    EXPECT_TRUE(IsRed(img.pixel(At(*v, 30, 10))));             // top of the outline
}

TEST(VectDraw, HiddenAndInvisibleObjectsAreNotPainted) {
    auto v = MakeView();
    const int a = AddBox(*v, TIEVRect{10, 10, 30, 30}, kRed);
    AddBox(*v, TIEVRect{50, 10, 70, 30}, kRed);
    // Clearing only the ievsVisible bit hides this one box while the second box is still painted.
    v->model().SetObjStyle(a, v->model().ObjStyle(a) & ~ievsVisible);
    QImage img = Render(*v);
    EXPECT_EQ(img.pixel(At(*v, 10, 20)), qRgb(255, 255, 255));
    EXPECT_TRUE(IsRed(img.pixel(At(*v, 50, 20))));

    // Hiding all objects blanks the render, and drawing into the bitmap still reports success but
    // leaves the image untouched.
    v->model().SetObjectsHidden(true);
    img = Render(*v);
    EXPECT_EQ(img.pixel(At(*v, 50, 20)), qRgb(255, 255, 255));
    const QImage before = v->image();
    ASSERT_TRUE(v->DrawObjectsIntoBitmap(true, true, false));
    EXPECT_EQ(v->image(), before);
}

TEST(VectDraw, DrawIntoBitmapPaintsAtBitmapPixelsAndAdaptsFormat) {
    // The box edges land on bitmap columns 20 and 60 exactly, with white at 19 and 21, so the
    // bitmap is drawn at the object's own coordinates with a one-pixel pen.
    auto v = MakeView(100, 80, 300); // the view's zoom plays no part
    AddBox(*v, TIEVRect{20, 10, 60, 50}, kRed);
    ASSERT_TRUE(v->DrawObjectsIntoBitmap(false, false, true));
    const QImage& img = v->image();
    EXPECT_EQ(img.format(), QImage::Format_RGB888);
    EXPECT_EQ(img.pixel(20, 30), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(60, 30), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(21, 30), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(19, 30), qRgb(255, 255, 255));
}

TEST(VectDraw, GripsOfSelectedObjectsOnly) {
    auto v = MakeView();
    const int a = AddBox(*v, TIEVRect{10, 10, 40, 40}, kRed);
    AddBox(*v, TIEVRect{50, 10, 80, 40}, kRed);
    v->model().SelectObj(a);
    const QImage img = Render(*v);
    // The right-middle grip of the selected box: light yellow at opacity 180 over white.
    const QRgb grip = img.pixel(At(*v, 40, 25) + QPoint(2, 0));
    EXPECT_GT(qRed(grip), 240);
    EXPECT_GT(qGreen(grip), 240);
    // The blend is alpha compositing of the grip over white: blue 186 at alpha 180 plus 255 at 75
    // gives (33480 + 19125) / 255 ≈ 206.
    EXPECT_NEAR(qBlue(grip), (186 * 180 + 255 * 75) / 255, 8);
    // The unselected box has no grip, so the same offset from its edge stays white.
    EXPECT_EQ(img.pixel(At(*v, 80, 25) + QPoint(2, 0)), qRgb(255, 255, 255));
}

// The law of cosines gives the angle at p1 between 0 and 180 degrees. The sign of the cross
// product picks the turn, and the other turn is reported as 360 minus that angle, so 45 degrees
// comes out as 315.
TEST(VectDraw, AngleAtVertexByLawOfCosinesAndCrossProduct) {
    struct Case {
        QPointF p0, p1, p2;
        double degrees;
    } cases[] = {
        {{0, 10}, {0, 0}, {10, 0}, 90},
        {{10, 0}, {0, 0}, {0, 10}, 270}, // the other turn
        {{-10, 0}, {0, 0}, {10, 0}, 180},
        {{10, 0}, {0, 0}, {10, 10}, 315},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ievview::AngleAtVertex(c.p0, c.p1, c.p2), c.degrees, 1e-9);
}

// Dark pixels of a render within a view rectangle.
static int DarkIn(const QImage& img, QRect r) {
    // Points outside the image are skipped, so a rectangle that overhangs the render counts only
    // its visible part.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.rect().contains(x, y) && qGray(img.pixel(x, y)) < 128) ++n;
    return n;
}

TEST(VectDraw, RulerRubberBandShowsTheTemplatesTicks) {
    for (double zoom : {100.0, 200.0}) {
        auto v = MakeView(100, 80, zoom);
        v->model().SetObjRulerType(IEV_TEMPLATE, iertRULER);
        v->SetMouseInteractVt(miPutRuler);
        const QPoint from = At(*v, 10, 40), to = At(*v, 60, 40);
        Send(*v, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Send(*v, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        const QImage img = Render(*v);
        // In pixel units the ticks fall 0.1 pixel apart: a band below the line, 12 × zoom deep at least.
        const int f = int(zoom / 100);
        for (int x : {10, 20, 30, 40, 50})
            EXPECT_GT(DarkIn(img, QRect(At(*v, x, 40) + QPoint(-1, 8 * f), QSize(3 * f, 3 * f))), 0)
                << "tick at " << x << " zoom " << zoom;
        Send(*v, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
}

TEST(VectDraw, AngleRubberBandFollowsTheMouseAndKeepsDrawnLegs) {
    auto v = MakeView(100, 80, 100);
    v->SetMouseInteractVt(miPutAngle);
    // The two clicks fix the first leg from (10, 60) to the vertex at (50, 60). The move that
    // follows without a button drags the second leg toward (50, 20).
    Click(*v, At(*v, 10, 60));
    Click(*v, At(*v, 50, 60));
    Send(*v, QEvent::MouseMove, At(*v, 50, 20), Qt::NoButton, Qt::NoButton);
    const QImage img = Render(*v);
    EXPECT_GT(DarkIn(img, QRect(At(*v, 30, 60), QSize(1, 1))), 0);   // first leg stays drawn
    EXPECT_GT(DarkIn(img, QRect(At(*v, 50, 35), QSize(1, 1))), 0);   // leg to the mouse
    EXPECT_GT(DarkIn(img, QRect(At(*v, 52, 48), QSize(30, 14))), 0); // the angle's text at the vertex
}
