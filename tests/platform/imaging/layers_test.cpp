// Tests of merging layers, appending images below and placing scale bars.
#include <gtest/gtest.h>

#include "imagetestsupport.h"
#include "platform/imaging/layers.h"
#include "platform/imaging/scaleplacement.h"

namespace {

QImage flatLayer(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

const QRgb kImage = qRgb(10, 20, 30), kScale = qRgb(200, 0, 0), kBack = qRgb(255, 255, 255);

// Checks that the rectangle r of img is filled with c and reports the first pixel that is not.
::testing::AssertionResult filled(const QImage& img, QRect r, QRgb c) {
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixel(x, y) != c) return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    return ::testing::AssertionSuccess();
}

TEST(Layers, AppendBelowLeavesAOnePixelStrip) {
    // A 300 × 200 image with a 200 × 40 scale gives 300 × 241, the scale at (1, 201).
    const QImage out = imaging::appendBelow(flatLayer(300, 200, kImage), flatLayer(200, 40, kScale), kBack);
    ASSERT_EQ(out.size(), QSize(300, 241));
    EXPECT_TRUE(filled(out, QRect(0, 0, 300, 200), kImage));
    EXPECT_TRUE(filled(out, QRect(0, 200, 300, 1), kBack));
    EXPECT_TRUE(filled(out, QRect(0, 201, 1, 40), kBack));
    EXPECT_TRUE(filled(out, QRect(1, 201, 200, 40), kScale));
    EXPECT_TRUE(filled(out, QRect(201, 201, 99, 40), kBack));
    // A wider appended image widens the result to 1 + its width.
    EXPECT_EQ(imaging::appendBelow(flatLayer(100, 50, kImage), flatLayer(150, 10, kScale), kBack).size(),
              QSize(151, 61));
}

TEST(Layers, MergeSpansAllVisibleLayers) {
    const QImage base = flatLayer(10, 10, kImage);
    std::vector<imaging::Layer> layers = {
        {flatLayer(4, 4, kScale), QPoint(-3, 2), true},
        {flatLayer(5, 5, qRgb(0, 255, 0)), QPoint(8, -2), true},
        {flatLayer(50, 50, qRgb(0, 0, 255)), QPoint(30, 30), false},
    };
    const QImage out = imaging::mergeLayers(base, layers, kBack);
    ASSERT_EQ(out.size(), QSize(16, 12)); // x from -3 to 13, y from -2 to 10
    EXPECT_TRUE(filled(out, QRect(0, 0, 3, 2), kBack));
    EXPECT_TRUE(filled(out, QRect(0, 4, 4, 4), kScale));
    EXPECT_TRUE(filled(out, QRect(4, 2, 7, 10), kImage));
    EXPECT_TRUE(filled(out, QRect(11, 0, 5, 5), qRgb(0, 255, 0))); // later layers lie on top
    EXPECT_TRUE(filled(out, QRect(13, 5, 3, 7), kBack));
    // A 1-bit layer draws with its colours.
    const QImage mono = imagetest::randomImage(8, 3, QImage::Format_Mono);
    const QImage m = imaging::mergeLayers(base, {{mono, QPoint(1, 11), true}}, kBack);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(m.pixel(x + 1, 12), mono.pixel(x, 1));
}

TEST(ScalePlacement, PlainBelowOrTurnedBeside) {
    struct Case {
        int w, h;
        quint32 scaleWidth;
        bool autoRotate;
        bool turned;
        QPoint position;
    } cases[] = {
        {1000, 800, 200, true, false, {400, 801}}, // centred below
        {150, 400, 200, true, true, {151, 100}},   // turned, centred to the right
        {150, 400, 200, false, false, {1, 401}},   // setting off: plain scale wider than the image
        {400, 150, 200, true, false, {100, 151}},  // wide image: plain
        {150, 300, 150, true, true, {151, 75}},    // scale exactly as wide as the image
        {150, 300, 100, true, false, {25, 301}},   // narrower scale: plain
        {100, 120, 300, true, true, {101, 1}},     // long turned scale: from the top
        {301, 500, 0, true, false, {150, 501}},    // no scale size yet: every image counts as wider
        {201, 80, 200, false, false, {1, 81}},     // halves are whole numbers: 100 is not below 100
    };
    for (const Case& c : cases) {
        const imaging::ScalePlacement p = imaging::placeScale(c.w, c.h, c.scaleWidth, c.autoRotate);
        EXPECT_EQ(p.turned, c.turned) << c.w << "x" << c.h;
        EXPECT_EQ(p.position, c.position) << c.w << "x" << c.h;
    }
}

TEST(ScalePlacement, MergedResultGrowsAsExpected) {
    // With the setting off, a 150 × 400 image gets the plain 200-wide scale and grows to 201 wide.
    const imaging::ScalePlacement p = imaging::placeScale(150, 400, 200, false);
    const QImage out = imaging::mergeLayers(flatLayer(150, 400, kImage),
                                            {{flatLayer(200, 40, kScale), p.position, true}}, kBack);
    EXPECT_EQ(out.size(), QSize(201, 441));
}

} // namespace
