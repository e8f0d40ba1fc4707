// Zoom, fit, scrolling and the bitmap/view mapping rule of the image view.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/imageview/viewgeometry.h"

using imageview::ViewGeometry;

namespace {

ViewGeometry make(QSize image, QSize viewport, double zoom, QPoint scroll = {}) {
    ViewGeometry g;
    g.setImageSize(image);
    g.setViewportSize(viewport);
    g.setZoom(zoom);
    g.setScroll(scroll);
    return g;
}

} // namespace

TEST(ViewGeometry, MappingTable) {
    struct Case {
        double zoom;
        QPoint scroll;
        QPoint view;   // a view pixel ...
        QPoint bitmap; // ... shows this bitmap pixel
        QPoint first;  // the first view pixel that shows that bitmap pixel
    };
    const Case cases[] = {
        {100, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
        {100, {0, 0}, {399, 299}, {399, 299}, {399, 299}},
        {100, {30, 40}, {5, 6}, {35, 46}, {5, 6}},
        {200, {100, 50}, {0, 0}, {50, 25}, {0, 0}},
        {200, {100, 50}, {3, 1}, {51, 25}, {2, 0}},
        // 150 %: pixel 0 fills view 0-1, pixel 1 view 2, pixel 2 view 3-4, pixel 3 view 5.
        {150, {0, 0}, {1, 1}, {0, 0}, {0, 0}},
        {150, {0, 0}, {2, 2}, {1, 1}, {2, 2}},
        {150, {0, 0}, {4, 3}, {2, 2}, {3, 3}},
        {150, {0, 0}, {5, 5}, {3, 3}, {5, 5}},
        // A product that misses the whole number by a rounding error still lands on it.
        {33, {0, 0}, {33, 66}, {100, 200}, {33, 66}},
        {50, {0, 0}, {1, 1}, {2, 2}, {1, 1}},
        {50, {10, 0}, {0, 3}, {20, 6}, {0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " view " << c.view.x() << "," << c.view.y());
        const ViewGeometry g = make(QSize(3000, 2400), QSize(400, 300), c.zoom, c.scroll);
        ASSERT_EQ(g.scroll(), c.scroll);
        EXPECT_EQ(g.viewToBitmap(c.view), c.bitmap);
        EXPECT_EQ(g.bitmapToView(c.bitmap), c.first);
    }
}

TEST(ViewGeometry, EveryViewPixelLiesInTheSpanOfItsBitmapPixel) {
    for (double zoom : {12.5, 33.0, 50.0, 66.6, 100.0, 150.0, 233.0, 400.0}) {
        SCOPED_TRACE(zoom);
        const ViewGeometry g = make(QSize(3000, 3000), QSize(500, 400), zoom, QPoint(37, 11));
        for (int v = 0; v < 500; ++v) {
            const QPoint b = g.viewToBitmap(QPoint(v, v % 400));
            const QPoint first = g.bitmapToView(b);
            const QPoint next = g.bitmapToView(b + QPoint(1, 1));
            ASSERT_LE(first.x(), v);
            ASSERT_LT(v, next.x());
            ASSERT_LE(first.y(), v % 400);
            ASSERT_LT(v % 400, next.y());
            // The continuous mapping agrees with the pixel rule at the pixel's corner.
            ASSERT_EQ(std::floor(g.viewToBitmapF(QPointF(v, 0)).x() + 1e-7), b.x());
        }
        if (zoom >= 100.0) {
            for (int b = 0; b < 300; ++b)
                ASSERT_EQ(g.viewToBitmap(g.bitmapToView(QPoint(b + 20, b + 5))), QPoint(b + 20, b + 5));
        }
    }
}

TEST(ViewGeometry, ExtentCentringAndRects) {
    struct Case {
        QSize image;
        double zoom;
        QSize extent;
        QPoint origin; // in a 400 × 300 viewport
    };
    const Case cases[] = {
        {{1000, 800}, 33, {330, 264}, {35, 18}}, {{1001, 801}, 12.5, {126, 101}, {137, 99}},
        {{100, 80}, 50, {50, 40}, {175, 130}},   {{1000, 800}, 100, {1000, 800}, {0, 0}},
        {{0, 0}, 100, {0, 0}, {200, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        const ViewGeometry g = make(c.image, QSize(400, 300), c.zoom);
        EXPECT_EQ(g.extent(), c.extent);
        EXPECT_EQ(g.origin(), c.origin);
        EXPECT_EQ(g.bitmapToView(QPoint(0, 0)), c.origin);
    }
    // A centred image: the view pixel left of it shows no image pixel.
    const ViewGeometry g = make(QSize(100, 80), QSize(400, 300), 50);
    EXPECT_EQ(g.viewToBitmap(QPoint(174, 129)), QPoint(-2, -2));
    // A bitmap rectangle covers the view pixels from its first pixel's to the one before the next.
    const ViewGeometry z = make(QSize(1000, 800), QSize(400, 300), 150);
    EXPECT_EQ(z.bitmapToView(QRect(1, 1, 2, 2)), QRect(QPoint(2, 2), QPoint(4, 4)));
    EXPECT_EQ(z.viewToBitmap(QRect(QPoint(2, 2), QPoint(4, 4))), QRect(1, 1, 2, 2));
}

TEST(ViewGeometry, FitTable) {
    struct Case {
        QSize image;
        QSize area;
        int bar;
        double fit, width, height;
    };
    const Case cases[] = {
        // An A4 page at 600 dpi in a landscape window: fitting the width makes the height overflow, so the
        // vertical bar takes its room first.
        {{4960, 7016}, {1000, 800}, 17, 100.0 * 800 / 7016, 100.0 * 983 / 4960, 100.0 * 800 / 7016},
        {{4960, 7016}, {1000, 800}, 0, 100.0 * 800 / 7016, 100.0 * 1000 / 4960, 100.0 * 800 / 7016},
        // A landscape image in a tall window: fitting the height makes the width overflow.
        {{800, 400}, {300, 600}, 15, 100.0 * 300 / 800, 100.0 * 300 / 800, 100.0 * 585 / 400},
        // A small image is enlarged to fit.
        {{50, 40}, {500, 400}, 15, 1000.0, 1000.0, 1000.0},
        {{0, 0}, {500, 400}, 15, 100.0, 100.0, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.width() << "x" << c.image.height());
        const ViewGeometry g = make(c.image, c.area, 100);
        EXPECT_DOUBLE_EQ(g.fitZoom(c.area), c.fit);
        EXPECT_DOUBLE_EQ(g.fitWidthZoom(c.area, c.bar), c.width);
        EXPECT_DOUBLE_EQ(g.fitHeightZoom(c.area, c.bar), c.height);
        // The fitted image never exceeds the area on the fitted side.
        ViewGeometry f = g;
        f.setZoom(g.fitZoom(c.area));
        if (!c.image.isEmpty()) {
            EXPECT_LE(f.extent().width(), c.area.width());
            EXPECT_LE(f.extent().height(), c.area.height());
        }
    }
}

TEST(ViewGeometry, ScrollIsClampedToTheImage) {
    ViewGeometry g = make(QSize(1000, 800), QSize(400, 300), 100);
    EXPECT_EQ(g.maxScroll(), QPoint(600, 500));
    g.setScroll(QPoint(-5, 9999));
    EXPECT_EQ(g.scroll(), QPoint(0, 500));
    // Zooming out until the image fits leaves nothing to scroll.
    g.setZoom(25);
    EXPECT_EQ(g.scroll(), QPoint(0, 0));
    // A smaller viewport widens the range again; a smaller image narrows it.
    g.setZoom(100);
    g.setScroll(QPoint(600, 500));
    g.setImageSize(QSize(500, 400));
    EXPECT_EQ(g.scroll(), QPoint(100, 100));
}

TEST(ViewGeometry, ZoomAtKeepsTheBitmapPointUnderTheViewPoint) {
    const QPoint points[] = {{123, 77}, {0, 0}, {399, 299}, {200, 150}};
    for (double to : {50.0, 133.0, 250.0, 1600.0}) {
        for (QPoint p : points) {
            SCOPED_TRACE(testing::Message() << "zoom " << to << " at " << p.x() << "," << p.y());
            ViewGeometry g = make(QSize(4000, 4000), QSize(400, 300), 100, QPoint(1500, 1500));
            const QPointF before = g.viewToBitmapF(QPointF(p) + QPointF(0.5, 0.5));
            g.zoomAt(to, p);
            ASSERT_DOUBLE_EQ(g.zoom(), to);
            const QPointF after = g.viewToBitmapF(QPointF(p) + QPointF(0.5, 0.5));
            // Whole scroll positions keep the point within half a view pixel.
            EXPECT_NEAR(after.x(), before.x(), 0.5 / g.factor() + 1e-9);
            EXPECT_NEAR(after.y(), before.y(), 0.5 / g.factor() + 1e-9);
        }
    }
    // Where the scroll range does not reach, the view stops at the image's edge.
    ViewGeometry edge = make(QSize(4000, 4000), QSize(400, 300), 100, QPoint(1500, 1500));
    edge.zoomAt(12, QPoint(0, 0));
    EXPECT_EQ(edge.scroll(), edge.maxScroll());

    // setZoom keeps the viewport's centre.
    ViewGeometry g = make(QSize(4000, 4000), QSize(400, 300), 100, QPoint(1000, 2000));
    g.setZoom(300);
    EXPECT_NEAR(g.viewToBitmapF(QPointF(200.5, 150.5)).x(), 1200.5, 0.5 / 3);
    EXPECT_NEAR(g.viewToBitmapF(QPointF(200.5, 150.5)).y(), 2150.5, 0.5 / 3);
}

TEST(ViewGeometry, ZoomIsClamped) {
    ViewGeometry g = make(QSize(100, 100), QSize(50, 50), 100);
    g.setZoom(0);
    EXPECT_DOUBLE_EQ(g.zoom(), imageview::kMinZoom);
    g.setZoom(1e9);
    EXPECT_DOUBLE_EQ(g.zoom(), imageview::kMaxZoom);
    g.setZoom(std::nan(""));
    EXPECT_DOUBLE_EQ(g.zoom(), 100.0);
}
