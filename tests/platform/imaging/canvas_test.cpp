// Tests of the canvas resize: the old pixels at the top-left corner, new area in the background.
#include <gtest/gtest.h>

#include "imagetestsupport.h"
#include "platform/imaging/canvas.h"

namespace {

// Shrinking crops: the result must equal the top-left 200×150 of the source pixel for pixel, and
// the test reads an empty string from differences as a match.
TEST(Canvas, ShrinkKeepsTheTopLeftPart) {
    const QImage img = imagetest::randomImage(400, 300, QImage::Format_RGB32);
    const QImage out = imaging::resizeCanvas(img, 200, 150, qRgb(255, 255, 255));
    ASSERT_EQ(out.size(), QSize(200, 150));
    EXPECT_EQ(imagetest::differences(out, img.copy(0, 0, 200, 150)), "");
}

TEST(Canvas, GrowFillsNewAreaAndKeepsFormatWhenPossible) {
    // Each case gives the source format, the background and the format expected back: white or
    // black keeps a 1-bit format, grey keeps Grayscale8, and red or green forces RGB32.
    struct Case {
        QImage::Format in;
        QRgb background;
        QImage::Format out;
    } cases[] = {
        {QImage::Format_Mono, 0xFFFFFFFF, QImage::Format_Mono},
        {QImage::Format_MonoLSB, 0xFF000000, QImage::Format_MonoLSB},
        {QImage::Format_Mono, 0xFFFF0000, QImage::Format_RGB32},
        {QImage::Format_Grayscale8, 0xFF808080, QImage::Format_Grayscale8},
        {QImage::Format_Grayscale8, 0xFF00FF00, QImage::Format_RGB32},
        {QImage::Format_RGB888, 0xFF102030, QImage::Format_RGB888},
        {QImage::Format_ARGB32, 0x00102030, QImage::Format_ARGB32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.in);
        // Widths off byte boundaries check the 1-bit copy of a partial last byte.
        const QImage img = imagetest::randomImage(13, 5, c.in);
        const QImage out = imaging::resizeCanvas(img, 21, 9, c.background);
        ASSERT_EQ(out.format(), c.out);
        ASSERT_EQ(out.size(), QSize(21, 9));
        // The resolution of the source carries over to the new image.
        EXPECT_EQ(out.dotsPerMeterX(), img.dotsPerMeterX());
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 21; ++x) {
                // The new area must read as the background made opaque, so the transparent
                // 0x00102030 is expected as 0xFF102030 in the ARGB32 case.
                const QRgb expected = x < 13 && y < 5 ? img.pixel(x, y) : (c.background | 0xFF000000u);
                ASSERT_EQ(out.pixel(x, y), expected) << x << "," << y;
            }
        // Narrower and taller: the kept columns end inside a byte.
        const QImage narrow = imaging::resizeCanvas(img, 5, 7, c.background);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(narrow.pixel(x, y), y < 5 ? img.pixel(x, y) : (c.background | 0xFF000000u));
    }
}

// A width of 0 or a height of -1 returns the image unchanged, not an empty one.
TEST(Canvas, ZeroSizeChangesNothing) {
    const QImage img = imagetest::randomImage(6, 4, QImage::Format_Mono);
    EXPECT_EQ(imagetest::differences(imaging::resizeCanvas(img, 0, 10, 0xFFFFFFFF), img), "");
    EXPECT_EQ(imagetest::differences(imaging::resizeCanvas(img, 10, -1, 0xFFFFFFFF), img), "");
}

} // namespace
