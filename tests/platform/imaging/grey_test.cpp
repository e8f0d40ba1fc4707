// Tests of the conversion to grey, whole and within an area.
#include <gtest/gtest.h>

#include "imagetestsupport.h"
#include "platform/imaging/grey.h"

namespace {

bool grey(QRgb c) {
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
}

TEST(Grey, WholeImageTakesLuminance) {
    QImage img(3, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(255, 0, 0, 255));
    img.setPixel(1, 0, qRgba(0, 255, 0, 128));
    img.setPixel(2, 0, qRgba(77, 77, 77, 255));
    const QImage out = imaging::convertToGray(img);
    ASSERT_EQ(out.format(), QImage::Format_ARGB32);
    EXPECT_EQ(out.pixel(0, 0), qRgba(76, 76, 76, 255));
    EXPECT_EQ(out.pixel(1, 0), qRgba(149, 149, 149, 128));
    EXPECT_EQ(out.pixel(2, 0), qRgba(77, 77, 77, 255)); // a grey stays exactly
}

TEST(Grey, AreaOnlyAndIndexedImages) {
    const QImage img = imagetest::randomImage(10, 8, QImage::Format_Indexed8);
    const QRect area(2, 3, 4, 2);
    const QImage part = imaging::convertToGray(img, area);
    EXPECT_EQ(part.format(), QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            if (area.contains(x, y))
                EXPECT_TRUE(grey(part.pixel(x, y)));
            else
                EXPECT_EQ(part.pixel(x, y), img.pixel(x, y));
        }
    // As a whole, an indexed image keeps its indices and gets a grey colour table.
    const QImage whole = imaging::convertToGray(img);
    ASSERT_EQ(whole.format(), QImage::Format_Indexed8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(whole.pixelIndex(x, y), img.pixelIndex(x, y));
            EXPECT_TRUE(grey(whole.pixel(x, y)));
        }
    // An area outside the image changes nothing.
    EXPECT_EQ(imagetest::differences(imaging::convertToGray(img, QRect(20, 20, 3, 3)), img), "");
}

} // namespace
