// Tests of the RGB and HSV channel split.
#include <gtest/gtest.h>

#include "imagetestsupport.h"
#include "platform/imaging/channels.h"

namespace {

// Reads the byte at column x, which in a Grayscale8 plane is the channel value.
int at(const QImage& img, int x, int y) {
    return img.constScanLine(y)[x];
}

TEST(Channels, RgbSplitGivesOneGreyImagePerChannel) {
    const QImage img = imagetest::randomImage(7, 5, QImage::Format_RGB888);
    // Three planes come back, in the order red, green, blue, as the checks below expect.
    const auto planes = imaging::splitRgbChannels(img);
    for (const QImage& p : planes) {
        ASSERT_EQ(p.format(), QImage::Format_Grayscale8);
        ASSERT_EQ(p.size(), img.size());
    }
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const QRgb c = img.pixel(x, y);
            EXPECT_EQ(at(planes[0], x, y), qRed(c));
            EXPECT_EQ(at(planes[1], x, y), qGreen(c));
            EXPECT_EQ(at(planes[2], x, y), qBlue(c));
        }
}

// Hue is scaled from 360° to 255: 120° gives 85, 240° gives 170 and 300° gives 212.5, expected as
// 213; for (200,100,100), saturation (200-100)/200 gives 127.5, expected as 128, and value is the
// largest channel.
TEST(Channels, HsvSplitOfKnownColours) {
    struct Case {
        QRgb colour;
        int h, s, v;
    } cases[] = {
        {qRgb(255, 0, 0), 0, 255, 255},     {qRgb(0, 255, 0), 85, 255, 255},    // 120°
        {qRgb(0, 0, 255), 170, 255, 255},   {qRgb(255, 0, 255), 213, 255, 255}, // 240°, 300°
        {qRgb(128, 128, 128), 0, 0, 128},   {qRgb(0, 0, 0), 0, 0, 0},
        {qRgb(200, 100, 100), 0, 128, 200},
    };
    // One pixel per case, in table order, along a single row.
    QImage img(int(std::size(cases)), 1, QImage::Format_RGB32);
    for (int i = 0; i < img.width(); ++i)
        img.setPixel(i, 0, cases[i].colour);
    const auto planes = imaging::splitHsvChannels(img);
    for (int i = 0; i < img.width(); ++i) {
        EXPECT_EQ(at(planes[0], i, 0), cases[i].h) << i;
        EXPECT_EQ(at(planes[1], i, 0), cases[i].s) << i;
        EXPECT_EQ(at(planes[2], i, 0), cases[i].v) << i;
    }
    // Against Qt's own HSV for random colours, within rounding.
    const QImage rnd = imagetest::randomImage(16, 16, QImage::Format_RGB32);
    const auto p = imaging::splitHsvChannels(rnd);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QColor c = rnd.pixelColor(x, y);
            // Value must match Qt exactly, and saturation within 1.
            EXPECT_NEAR(at(p[2], x, y), c.value(), 0);
            EXPECT_NEAR(at(p[1], x, y), c.hsvSaturation(), 1);
            // Qt gives hue -1 for greys, which have no hue, so those pixels are skipped.
            if (c.hsvHue() >= 0) {
                // Hue is circular: 255 and 0 both stand for red.
                const double d = std::abs(at(p[0], x, y) - c.hsvHue() * 255.0 / 360.0);
                // For example, a plane value of 254 against 359° (254.3) differs by 0.3, and 254
                // against 0° gives d = 254 but 255 - d = 1, which also passes.
                EXPECT_LE(std::min(d, 255.0 - d), 1.5) << c.hsvHue();
            }
        }
}

} // namespace
