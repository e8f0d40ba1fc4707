// Tests of mixing two images by a percentage.
#include <gtest/gtest.h>

#include "imagetestsupport.h"
#include "platform/imaging/merge.h"

namespace {

// An opaque RGB32 image of one colour, so any pixel can stand for the whole result.
QImage flatImage(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The share is the active image's percentage and the rest comes from the chosen one: 100 gives the
// active colour unchanged and 0 gives the chosen colour.
TEST(Merge, ChannelsMixByTheShare) {
    struct Case {
        int share;
        QRgb expected;
    } cases[] = {
        {80, qRgb(84, 60, 201)}, // round(100·0.8 + 20·0.2) = 84, round(50·0.8 + 100·0.2) = 60, round(250·0.8
                                 // + 5·0.2) = 201
        {50, qRgb(60, 75, 128)}, // 127.5 rounds up
        {100, qRgb(100, 50, 250)},
        {0, qRgb(20, 100, 5)},
    };
    // Both images are flat, so the single pixel at (2, 1) checks the whole mix.
    const QImage active = flatImage(4, 3, qRgb(100, 50, 250)), chosen = flatImage(4, 3, qRgb(20, 100, 5));
    for (const Case& c : cases) {
        const QImage out = imaging::mergeImages(active, chosen, c.share);
        EXPECT_EQ(out.pixel(2, 1), c.expected) << c.share;
    }
}

// Without an area, the 3 × 3 chosen image is stretched over all of the 10 × 8 image, so even the
// corner (9, 7) mixes to 100. With an area, only the 5 × 4 rectangle at (2, 2) mixes and the rest
// stays black.
TEST(Merge, ChosenImageIsScaledToTheArea) {
    const QImage active = flatImage(10, 8, qRgb(0, 0, 0));
    const QImage chosen = flatImage(3, 3, qRgb(200, 200, 200));
    const QRect area(2, 2, 5, 4);
    const QImage out = imaging::mergeImages(active, chosen, 50);
    EXPECT_EQ(out.pixel(9, 7), qRgb(100, 100, 100));
    const QImage part = imaging::mergeImages(active, chosen, 50, area);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(part.pixel(x, y), area.contains(x, y) ? qRgb(100, 100, 100) : qRgb(0, 0, 0));
}

// Red (200 + 0) / 2 = 100 and blue (0 + 200) / 2 = 100, while alpha 40 and the ARGB32 format come
// from the active image. A share outside 0 to 100 throws, and a null chosen image leaves the
// active image as it was.
TEST(Merge, KeepsAlphaAndChecksInput) {
    QImage active(2, 2, QImage::Format_ARGB32);
    active.fill(qRgba(200, 0, 0, 40));
    const QImage out = imaging::mergeImages(active, flatImage(2, 2, qRgb(0, 0, 200)), 50);
    EXPECT_EQ(out.format(), QImage::Format_ARGB32);
    EXPECT_EQ(out.pixel(0, 0), qRgba(100, 0, 100, 40));
    EXPECT_THROW(imaging::mergeImages(active, active, 101), std::invalid_argument);
    EXPECT_THROW(imaging::mergeImages(active, active, -1), std::invalid_argument);
    EXPECT_EQ(imagetest::differences(imaging::mergeImages(active, QImage(), 50), active), "");
}

} // namespace
