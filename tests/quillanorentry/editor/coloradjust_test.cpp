// The colour adjustments: neutral settings keep the image, each adjustment moves pixels the stated way.
#include <stdexcept>

#include <gtest/gtest.h>

#include "editortestsupport.h"
#include "quillanorentry/editor/coloradjust.h"

using namespace editor;
using editortest::gradient;

TEST(ColorAdjust, NeutralSettingsKeepTheImage) {
    const QImage img = gradient(8, 5);
    EXPECT_EQ(adjustContrast(img, 0, 0), img);
    EXPECT_EQ(adjustRgb(img, 0, 0, 0), img);
    EXPECT_EQ(gammaCorrection(img, 1.0), img);
    EXPECT_EQ(sharpen(img, 0), img);
    EXPECT_EQ(adjustHsv(img, 0, 0, 0), img);
    // The trailing true on adjustHsv is neutral as well when all three settings are zero.
    EXPECT_EQ(adjustHsv(img, 0, 0, 0, true), img);
}

TEST(ColorAdjust, EachAdjustmentMovesPixels) {
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(100, 100, 100));
    img.setPixel(1, 0, qRgb(200, 50, 0));
    // A brightness of 30 with contrast 0 takes grey 100 to 130.
    EXPECT_EQ(adjustContrast(img, 0, 30).pixel(0, 0), qRgb(130, 130, 130));
    EXPECT_LT(qRed(adjustContrast(img, 100, 0).pixel(0, 0)), 100); // darker than the middle goes darker
    // Each channel moves by its own amount and is clamped: 200 + 100 goes to 255, 50 − 100 to 0, 0
    // + 10 to 10.
    EXPECT_EQ(adjustRgb(img, 100, -100, 10).pixel(1, 0), qRgb(255, 0, 10));
    EXPECT_GT(qRed(gammaCorrection(img, 2.0).pixel(0, 0)), 100);
    const QRgb turned = adjustHsv(img, 120, 0, 0).pixel(1, 0); // red-orange turned towards green
    EXPECT_GT(qGreen(turned), qRed(turned));
    const QImage eq = equalize(img);
    EXPECT_EQ(qRed(eq.pixel(1, 0)), 255); // the brighter of two pixels goes to white
}

// Both sides of the 50 → 200 step overshoot: the dark pixel beside it falls below 50 and the light
// one rises above 200.
TEST(ColorAdjust, SharpenRaisesAnEdge) {
    QImage img(3, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(50, 50, 50));
    img.setPixel(1, 0, qRgb(50, 50, 50));
    img.setPixel(2, 0, qRgb(200, 200, 200));
    const QImage out = sharpen(img, 100);
    EXPECT_LT(qRed(out.pixel(1, 0)), 50);
    EXPECT_GT(qRed(out.pixel(2, 0)), 200);
}

// Contrast 100 passes (see above) and 101 throws; gamma must be above 0; hue 181 and a negative
// sharpen amount are rejected, while hue 120 and sharpen 0 or 100 pass.
TEST(ColorAdjust, SettingsOutsideTheirRangesThrow) {
    const QImage img = gradient(2, 2);
    EXPECT_THROW(adjustContrast(img, 101, 0), std::invalid_argument);
    EXPECT_THROW(gammaCorrection(img, 0.0), std::invalid_argument);
    EXPECT_THROW(adjustHsv(img, 181, 0, 0), std::invalid_argument);
    EXPECT_THROW(sharpen(img, -1), std::invalid_argument);
}
