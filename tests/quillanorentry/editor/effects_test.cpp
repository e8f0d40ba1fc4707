// The effects: the identity filter and zero amplitude keep the image; each effect moves pixels the
// stated way; bad settings throw.
#include <stdexcept>

#include <gtest/gtest.h>

#include "editortestsupport.h"
#include "quillanorentry/editor/effects.h"

using namespace editor;
using editortest::gradient;

TEST(Effects, NeutralSettingsKeepTheImage) {
    const QImage img = gradient(7, 5);
    EXPECT_EQ(userFilter(img, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 0), img);
    EXPECT_EQ(wave(img, 0, 10, true), img);
    EXPECT_EQ(lens(img, 3, 1.0), img);
    EXPECT_EQ(bumpMap(img, 135, 45, 50, 0), img);
}

TEST(Effects, FiltersMovePixels) {
    QImage dot(5, 5, QImage::Format_RGB32);
    dot.fill(Qt::black);
    dot.setPixel(2, 2, qRgb(255, 255, 255));
    const QImage blurred = userFilter(dot, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, 0);
    EXPECT_EQ(qRed(blurred.pixel(1, 1)), 28);
    EXPECT_EQ(qRed(blurred.pixel(2, 2)), 28);
    const QImage grown = morphFilter(dot, true, 1);
    EXPECT_EQ(grown.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(grown.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(morphFilter(dot, false, 1).pixel(2, 2), qRgb(0, 0, 0));
    const QImage img = gradient(20, 8);
    const QImage waved = wave(img, 2, 4, true); // row 1 shifted right by 2
    EXPECT_EQ(waved.pixel(5, 1), img.pixel(3, 1));
    EXPECT_EQ(waved.pixel(5, 0), img.pixel(5, 0));
    const QImage magnified = lens(gradient(9, 9), 4, 3.0);
    EXPECT_EQ(magnified.pixel(5, 4), gradient(9, 9).pixel(4, 4)); // near the centre: taken from the centre
}

TEST(Effects, BadSettingsThrow) {
    const QImage img = gradient(3, 3);
    EXPECT_THROW(userFilter(img, {}, 0, 0), std::invalid_argument);
    EXPECT_THROW(morphFilter(img, true, 0), std::invalid_argument);
    EXPECT_THROW(wave(img, 5, 1, true), std::invalid_argument);
    EXPECT_THROW(lens(img, 2, 0.5), std::invalid_argument);
    EXPECT_THROW(bumpMap(img, 360, 45, 3, 100), std::invalid_argument);
    EXPECT_THROW(bumpMap(img, 0, 0, 3, 100), std::invalid_argument);
    EXPECT_THROW(bumpMap(img, 0, 45, 0, 100), std::invalid_argument);
}

TEST(Effects, BumpMapLightsTheSlopesThatFaceTheLight) {
    // A flat grey area keeps its colour under any light.
    QImage flat(6, 6, QImage::Format_RGB32);
    flat.fill(qRgb(120, 90, 60));
    for (int azimuth : {0, 90, 200})
        EXPECT_EQ(bumpMap(flat, azimuth, 30, 20, 100), flat);
    // A step up from a dark left half to a light right half is a slope facing left.
    QImage step(8, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            step.setPixel(x, y, x < 4 ? qRgb(100, 100, 100) : qRgb(160, 160, 160));
    const QImage fromLeft = bumpMap(step, 180, 45, 10, 100);
    const QImage fromRight = bumpMap(step, 0, 45, 10, 100);
    EXPECT_GT(qRed(fromLeft.pixel(4, 1)), 160);
    EXPECT_LT(qRed(fromRight.pixel(4, 1)), 160);
    EXPECT_EQ(fromLeft.pixel(0, 1), step.pixel(0, 1)); // far from the step the ground is flat
    // Half the mix lies half way between the original and the full shading.
    const int half = qRed(bumpMap(step, 0, 45, 10, 50).pixel(4, 1));
    EXPECT_NEAR(half, (160 + qRed(fromRight.pixel(4, 1))) / 2.0, 1.0);
}
