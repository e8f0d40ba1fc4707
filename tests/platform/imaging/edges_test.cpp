// Tests of the Shen–Castan edge detection.
#include <gtest/gtest.h>

#include <random>

#include "platform/imaging/edges.h"

namespace {

// A dark 40 × 30 rectangle at (30, 25) on a light 100 × 80 image, with mild noise.
QImage rectangleImage(QImage::Format format) {
    QImage img(100, 80, QImage::Format_RGB32);
    // The fixed seed makes the ±3 noise, and so the detector's output, the same on every run.
    std::mt19937 rng(9);
    // The rectangle covers x 30..69 and y 25..54, because QRect's right and bottom are left +
    // width - 1 and top + height - 1.
    const QRect box(30, 25, 40, 30);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) {
            const int v = (box.contains(x, y) ? 50 : 200) + int(rng() % 7) - 3;
            img.setPixel(x, y, qRgb(v, v, v));
        }
    return img.convertToFormat(format);
}

// Distance in pixels from (x, y) to the outline of the rectangle.
int distanceToOutline(int x, int y) {
    const QRect box(30, 25, 40, 30);
    // Outside the box the distance is the larger axis gap; inside it is the gap to the nearest
    // side. For example, (28, 40) gives 2 and (35, 40) gives min(5, 34, 15, 14) = 5.
    const int dx = std::max({box.left() - x, x - box.right(), 0});
    const int dy = std::max({box.top() - y, y - box.bottom(), 0});
    if (dx > 0 || dy > 0) return std::max(dx, dy);
    return std::min({x - box.left(), box.right() - x, y - box.top(), box.bottom() - y});
}

TEST(Edges, OutlineOfARectangle) {
    for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_Grayscale8}) {
        const QImage out = imaging::detectEdgesShenCastan(rectangleImage(f));
        ASSERT_EQ(out.format(), QImage::Format_Grayscale8);
        ASSERT_EQ(out.size(), QSize(100, 80));
        int edges = 0, stray = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                const int v = out.constScanLine(y)[x];
                ASSERT_TRUE(v == 0 || v == 255);
                if (!v) continue;
                ++edges;
                // Edge pixels more than one step from the outline count as stray.
                stray += distanceToOutline(x, y) > 1;
            }
        EXPECT_EQ(stray, 0) << f;
        // The outline is found nearly all the way round: each side's middle stretch has edge pixels.
        int covered = 0, probes = 0;
        auto near = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (out.pixelColor(x + dx, y + dy).value() == 255) return true;
            return false;
        };
        // The probes skip three pixels at each corner. That gives 34 columns × 2 + 24 rows × 2 =
        // 116 probes, so the 90% check needs at least 104 covered.
        for (int x = 33; x <= 66; ++x, probes += 2)
            covered += near(x, 25) + near(x, 54);
        for (int y = 28; y <= 51; ++y, probes += 2)
            covered += near(30, y) + near(69, y);
        EXPECT_GE(covered, probes * 9 / 10) << f;
        EXPECT_GT(edges, 100);
    }
}

int countEdges(const QImage& out) {
    int n = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            n += out.constScanLine(y)[x] == 255;
    return n;
}

TEST(Edges, ThinningKeepsEveryNthPointOfATracedEdge) {
    const QImage img = rectangleImage(QImage::Format_Grayscale8);
    imaging::ShenCastanParams params; // the editor's settings: thinning factor 0
    // With thinning 0, the first run gives the unthinned reference that every case is measured
    // against.
    EXPECT_EQ(params.thinning, 0);
    const QImage full = imaging::detectEdgesShenCastan(img, params);
    const int all = countEdges(full);
    ASSERT_GT(all, 100);
    struct Case {
        int thinning;
        double lo, hi; // share of the unthinned edge pixels kept
    } cases[] = {{1, 1.0, 1.0}, {2, 0.4, 0.65}, {3, 0.25, 0.5}, {5, 0.12, 0.35}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thinning);
        params.thinning = c.thinning;
        const QImage thin = imaging::detectEdgesShenCastan(img, params);
        const int kept = countEdges(thin);
        EXPECT_GE(kept, int(all * c.lo));
        EXPECT_LE(kept, int(all * c.hi));
        // Thinning only removes: every kept pixel is an edge of the unthinned result.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                if (thin.constScanLine(y)[x]) {
                    ASSERT_EQ(full.constScanLine(y)[x], 255) << x << "," << y;
                }
    }
}

TEST(Edges, FlatImageHasNoEdges) {
    QImage img(40, 40, QImage::Format_Grayscale8);
    // On Grayscale8, fill(128) sets every byte to 128, so there is no gradient anywhere.
    img.fill(128);
    const QImage out = imaging::detectEdgesShenCastan(img);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(out.constScanLine(y)[x], 0);
}

TEST(Edges, RejectsBadParameters) {
    const QImage img = rectangleImage(QImage::Format_Grayscale8);
    // Each list changes one value from 0.99, 0.9, 7, true. The last two add a fifth value of -1 or
    // 101.
    for (imaging::ShenCastanParams p :
         {imaging::ShenCastanParams{1.0, 0.9, 7, true}, imaging::ShenCastanParams{0.99, 0.0, 7, true},
          imaging::ShenCastanParams{0.99, 0.9, 6, true}, imaging::ShenCastanParams{0.99, 0.9, 1, true},
          imaging::ShenCastanParams{0.99, 0.9, 7, true, -1},
          imaging::ShenCastanParams{0.99, 0.9, 7, true, 101}})
        EXPECT_THROW(imaging::detectEdgesShenCastan(img, p), std::invalid_argument);
}

} // namespace
