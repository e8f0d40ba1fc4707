// Tests of the black-and-white conversions and of the colour reduction that leads to them.
#include <gtest/gtest.h>

#include "imagetestsupport.h"
#include "platform/imaging/blackwhite.h"

namespace {

// True only for opaque pure white; pixel() of a Mono result gives the colour-table entry, which
// the first test pins to 0xFF000000 and 0xFFFFFFFF.
bool white(const QImage& img, int x, int y) {
    return img.pixel(x, y) == 0xFFFFFFFFu;
}

// Column x holds grey level x on every row, so each threshold splits a row at one column.
QImage greyRamp() {
    QImage img(256, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 256; ++x)
            img.scanLine(y)[x] = uchar(x);
    return img;
}

TEST(BlackWhite, ThresholdSplitsAboveTheValue) {
    const QImage ramp = greyRamp();
    // Thresholds outside 0–255 are included: -5 makes every pixel white, and 255 or 300 make every
    // one black, because white means strictly above the threshold.
    for (int threshold : {-5, 0, 100, 254, 255, 300}) {
        const QImage out = imaging::convertToBlackWhite(ramp, threshold);
        ASSERT_EQ(out.format(), QImage::Format_Mono);
        ASSERT_EQ(out.colorTable(), (QList<QRgb>{0xFF000000u, 0xFFFFFFFFu}));
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(white(out, x, 2), x > threshold) << threshold << " at " << x;
    }
    // Colour counts by luminance: pure red (76) is black at 100, white at 50.
    QImage red(1, 1, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    EXPECT_FALSE(white(imaging::convertToBlackWhite(red, 100), 0, 0));
    EXPECT_TRUE(white(imaging::convertToBlackWhite(red, 50), 0, 0));
}

TEST(BlackWhite, AutomaticThresholdSeparatesTwoLevels) {
    // Dark text (40) on a light page (210) with some noise.
    QImage page(50, 50, QImage::Format_Grayscale8);
    // A fixed seed gives the same noise, and so the same threshold, on every run.
    std::mt19937 rng(5);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x) {
            // Blocks 5 wide and 7 tall, with every fourth diagonal step dark; the noise of -10 to
            // +10 keeps the levels within 30–50 and 200–220.
            const int base = (x / 5 + y / 7) % 4 == 0 ? 40 : 210;
            page.scanLine(y)[x] = uchar(base + int(rng() % 21) - 10);
        }
    const int t = imaging::automaticThreshold(page);
    // The bounds sit at the edges of the two noisy bands, so any threshold they allow splits dark
    // from light.
    EXPECT_GT(t, 50);
    EXPECT_LT(t, 200);
    const QImage out = imaging::convertToBlackWhiteAuto(page);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(white(out, x, y), (x / 5 + y / 7) % 4 != 0);
    // One colour: a white page stays white, a black one black.
    QImage flat(8, 8, QImage::Format_Grayscale8);
    // A single level gives no second group to separate from, so these checks show which side a
    // uniform image falls on.
    flat.fill(255);
    EXPECT_TRUE(white(imaging::convertToBlackWhiteAuto(flat), 3, 3));
    flat.fill(0);
    EXPECT_FALSE(white(imaging::convertToBlackWhiteAuto(flat), 3, 3));
}

TEST(BlackWhite, OrderedDitherFollowsBrightness) {
    for (int level : {0, 32, 128, 200, 255}) {
        QImage img(64, 64, QImage::Format_Grayscale8);
        img.fill(uint(level));
        const QImage out = imaging::convertToBlackWhiteOrdered(img);
        int whites = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                whites += white(out, x, y);
        // The white share must be within 1/64 of level/255: for 128 that allows 1992 to 2120
        // whites out of 4096, and for 0 up to 64.
        EXPECT_NEAR(whites / 4096.0, level / 255.0, 1.0 / 64 + 1e-9) << level;
    }
}

} // namespace
