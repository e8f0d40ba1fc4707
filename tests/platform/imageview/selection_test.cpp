// Selection masks of the image view: rectangle, ellipse, polygon, magic wand, joining, and edits through
// the mask.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QStringList>

#include "platform/imageview/selection.h"

using imageview::Selection;

namespace {

// The mask as rows of '#' (selected) and '.'.
QStringList art(const Selection& s) {
    // Rows run top-down, one string each, so a failed comparison prints the whole mask as a
    // picture.
    QStringList rows;
    for (int y = 0; y < s.imageSize().height(); ++y) {
        QString row;
        for (int x = 0; x < s.imageSize().width(); ++x)
            row += s.contains(QPoint(x, y)) ? '#' : '.';
        rows << row;
    }
    return rows;
}

// The selection needs a size before use, since each shape is clipped to it.
Selection sized(int w, int h) {
    Selection s;
    s.reset(QSize(w, h));
    return s;
}

} // namespace

TEST(Selection, RectangleIncludesBothCornersInAnyOrderAndIsClipped) {
    struct Case {
        QPoint a, b;
        int count;
        QRect bounds;
    };
    // Corners are inclusive in either order. (−5, −5)–(1, 0) clips to columns 0..1 of row 0, which
    // is 2 pixels; (4, 3)–(100, 100) clips to columns 4..5 of row 3, also 2. A box wholly outside
    // selects nothing and its bounding rect is a null QRect.
    const Case cases[] = {
        {{1, 1}, {3, 2}, 6, QRect(1, 1, 3, 2)},     {{3, 2}, {1, 1}, 6, QRect(1, 1, 3, 2)},
        {{2, 2}, {2, 2}, 1, QRect(2, 2, 1, 1)},     {{-5, -5}, {1, 0}, 2, QRect(0, 0, 2, 1)},
        {{4, 3}, {100, 100}, 2, QRect(4, 3, 2, 1)}, {{10, 10}, {20, 20}, 0, QRect()},
    };
    for (const Case& c : cases) {
        Selection s = sized(6, 4);
        s.selectRect(c.a, c.b);
        EXPECT_EQ(s.selectedCount(), c.count);
        EXPECT_EQ(s.boundingRect(), c.bounds);
        EXPECT_EQ(s.isEmpty(), c.count == 0);
    }
    Selection s = sized(6, 4);
    s.selectRect({1, 1}, {3, 2});
    EXPECT_EQ(art(s), QStringList({"......", ".###..", ".###..", "......"}));
    ASSERT_EQ(s.polygons().size(), 1u);
    // The outline runs through the corner pixels' own coordinates, not through their outer edges.
    EXPECT_EQ(s.polygons()[0], QPolygon({QPoint(1, 1), QPoint(3, 1), QPoint(3, 2), QPoint(1, 2)}));
}

TEST(Selection, EllipseMasks) {
    Selection s = sized(5, 5);
    s.selectEllipse({0, 0}, {4, 4});
    EXPECT_EQ(art(s), QStringList({"..#..", ".###.", "#####", ".###.", "..#.."}));
    // An ellipse leaves no polygon outline, only mask pixels.
    EXPECT_TRUE(s.polygons().empty());

    Selection wide = sized(9, 5);
    wide.selectEllipse({8, 4}, {0, 0});
    // Corners given in reverse order still work; the rows hold 1 + 7 + 9 + 7 + 1 = 25 pixels.
    EXPECT_EQ(art(wide), QStringList({"....#....", ".#######.", "#########", ".#######.", "....#...."}));

    // A rectangle one pixel wide gives a line.
    Selection line = sized(7, 7);
    line.selectEllipse({3, 1}, {3, 5});
    EXPECT_EQ(line.selectedCount(), 5);
    EXPECT_EQ(line.boundingRect(), QRect(3, 1, 1, 5));
}

TEST(Selection, PolygonSelectsInsideAndOnItsEdges) {
    // A right triangle: every pixel with x + y <= 6, the slanted edge included.
    Selection s = sized(8, 8);
    // Expected count is 7·8/2 = 28; ASSERT stops at the first wrong pixel and reports its
    // coordinates.
    s.selectPolygon(QPolygon({QPoint(0, 0), QPoint(6, 0), QPoint(0, 6)}));
    int expected = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            expected += x + y <= 6;
            ASSERT_EQ(s.contains(QPoint(x, y)), x + y <= 6) << x << "," << y;
        }
    EXPECT_EQ(s.selectedCount(), expected);

    // A concave outline leaves its notch out.
    Selection u = sized(7, 5);
    u.selectPolygon(QPolygon({{0, 0}, {2, 0}, {2, 2}, {4, 2}, {4, 0}, {6, 0}, {6, 4}, {0, 4}}));
    // Only column 3 in rows 0..1 stays out; columns 2 and 4 are the notch's edges and are
    // included.
    EXPECT_EQ(art(u), QStringList({"###.###", "###.###", "#######", "#######", "#######"}));

    // Crossing edges make two triangles that meet at the crossing.
    Selection bow = sized(5, 5);
    // Edge (0,0)–(4,4) crosses edge (4,0)–(0,4) at (2,2); the two triangles open left and right,
    // and the centre pixel joins them.
    bow.selectPolygon(QPolygon({{0, 0}, {4, 4}, {4, 0}, {0, 4}}));
    EXPECT_EQ(art(bow), QStringList({"#...#", "##.##", "#####", "##.##", "#...#"}));

    // Fewer than three points select nothing.
    Selection two = sized(5, 5);
    // A two-point polygon still replaces the earlier rectangle, so the result is empty rather than
    // unchanged.
    two.selectRect({0, 0}, {4, 4});
    two.selectPolygon(QPolygon({{0, 0}, {4, 4}}));
    EXPECT_TRUE(two.isEmpty());
}

TEST(Selection, MagicWandJoinsConnectedSimilarColours) {
    // W white, R red, r a red 10 away from R, B a red pixel touching the area only diagonally.
    const QStringList rows = {"WWWWWWW", "WRRWWWW", "WRrWWBW", "WWRWBWW", "WWWWWWW"};
    QImage img(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const QChar c = rows[y][x];
            img.setPixel(x, y,
                         c == 'W'   ? qRgb(255, 255, 255)
                         : c == 'r' ? qRgb(245, 10, 0)
                                    : qRgb(255, 0, 0));
        }
    struct Case {
        QPoint seed;
        int tolerance;
        QStringList mask;
    };
    const Case cases[] = {
        {{1, 1}, 15, {".......", ".##....", ".##....", "..#....", "......."}},
        {{1, 1}, 5, {".......", ".##....", ".#.....", ".......", "......."}},
        {{5, 2}, 0, {".......", ".......", ".....#.", ".......", "......."}},
        {{0, 0}, 0, {"#######", "#..####", "#..##.#", "##.#.##", "#######"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seed.x() << "," << c.seed.y() << " tolerance " << c.tolerance);
        Selection s = sized(7, 5);
        s.magicWand(img, c.seed, c.tolerance);
        EXPECT_EQ(art(s), c.mask);
    }
    // The same on a palette image.
    Selection indexed = sized(7, 5);
    // The wand gives the same 5 pixels on a palette image as on RGB32.
    indexed.magicWand(img.convertToFormat(QImage::Format_Indexed8), {1, 1}, 15);
    EXPECT_EQ(indexed.selectedCount(), 5);
    // A seed outside the image selects nothing.
    Selection outside = sized(7, 5);
    // x = 9 is past the width of 7.
    outside.magicWand(img, {9, 1}, 15);
    EXPECT_TRUE(outside.isEmpty());
}

TEST(Selection, AddJoinsAndReplaceStartsAnew) {
    Selection s = sized(6, 4);
    s.selectRect({0, 0}, {1, 1});
    s.selectRect({1, 1}, {2, 2}, true);
    // Two 2×2 squares overlap at (1,1): 4 + 4 − 1 = 7 pixels, and each keeps its own outline.
    EXPECT_EQ(s.selectedCount(), 7);
    EXPECT_EQ(s.boundingRect(), QRect(0, 0, 3, 3));
    EXPECT_EQ(s.polygons().size(), 2u);
    // Adding a one-pixel ellipse at (4,0) adds a pixel but no outline, so there are still 2
    // polygons.
    s.selectEllipse({4, 0}, {4, 0}, true);
    EXPECT_EQ(s.selectedCount(), 8);
    EXPECT_EQ(s.polygons().size(), 2u);

    // Without the add flag the earlier shapes and outlines are dropped.
    s.selectRect({5, 3}, {5, 3});
    EXPECT_EQ(s.selectedCount(), 1);
    EXPECT_EQ(s.polygons().size(), 1u);
    s.clear();
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(s.contains({5, 3}));
}

TEST(Selection, FillComposeAndExtractWorkThroughTheMask) {
    Selection s = sized(5, 5);
    s.selectEllipse({0, 0}, {4, 4});

    // A palette that holds the colour keeps its format.
    QImage indexed(5, 5, QImage::Format_Indexed8);
    // Index 1 is white, so filling with white can keep the palette.
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    indexed.fill(0);
    const QImage filledIndexed = s.filled(indexed, qRgb(255, 255, 255));
    EXPECT_EQ(filledIndexed.format(), QImage::Format_Indexed8);
    // A colour it lacks makes it 32-bit.
    const QImage filledRgb = s.filled(indexed, qRgb(0, 0, 255));
    // Blue is not in the palette, so the image becomes RGB32; pixels outside the mask keep their
    // black.
    EXPECT_EQ(filledRgb.format(), QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool in = s.contains({x, y});
            EXPECT_EQ(filledIndexed.pixelIndex(x, y), in ? 1 : 0);
            EXPECT_EQ(filledRgb.pixel(x, y), in ? qRgb(0, 0, 255) : qRgb(0, 0, 0));
        }

    QImage original(5, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            original.setPixel(x, y, qRgb(x * 50, y * 50, 7));
    QImage processed = original;
    processed.invertPixels();
    // Inside the mask the processed pixel is taken, outside it the original.
    const QImage composed = s.composed(original, processed);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(composed.pixel(x, y), (s.contains({x, y}) ? processed : original).pixel(x, y));

    Selection corner = sized(5, 5);
    corner.selectPolygon(QPolygon({{1, 1}, {3, 1}, {1, 3}}));
    // The cut is the triangle's 3×3 bounding box, with cut (0,0) at bitmap (1,1).
    const QImage cut = corner.extracted(original);
    ASSERT_EQ(cut.size(), QSize(3, 3));
    EXPECT_EQ(cut.pixel(0, 0), original.pixel(1, 1));
    EXPECT_EQ(cut.pixel(2, 0), original.pixel(3, 1));
    // Cut (2,2) is bitmap (3,3), outside the triangle, so it is transparent; cut (1,1) is bitmap
    // (2,2), on the slanted edge, so it is opaque.
    EXPECT_EQ(qAlpha(cut.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(cut.pixel(1, 1)), 255);

    // Without a selection nothing changes.
    Selection none = sized(5, 5);
    // An empty mask returns the image unchanged from filled and a null image from extracted.
    EXPECT_EQ(none.filled(original, qRgb(1, 2, 3)), original);
    EXPECT_TRUE(none.extracted(original).isNull());
}
