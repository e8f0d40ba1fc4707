// Tests of inverting colours across formats, whole and within an area.
#include <gtest/gtest.h>

#include "imagetestsupport.h"
#include "platform/imaging/negative.h"

namespace {

// The expected colour: each of red, green and blue becomes 255 minus itself, and alpha is kept.
QRgb inverted(QRgb c) {
    return qRgba(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c), qAlpha(c));
}

// The test compares colours through pixel(), so indexed and 1-bit images are judged by what their
// colour tables show. Inverting a second time must give back every original colour.
TEST(Negative, InvertsEveryFormatAndTwiceGivesTheOriginalColours) {
    for (QImage::Format f : {QImage::Format_Mono, QImage::Format_Indexed8, QImage::Format_Grayscale8,
                             QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_ARGB32}) {
        SCOPED_TRACE(testing::Message() << "format " << f);
        const QImage img = imagetest::randomImage(9, 6, f);
        const QImage out = imaging::negative(img);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(out.pixel(x, y), inverted(img.pixel(x, y))) << x << "," << y;
        const QImage twice = imaging::negative(out);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(twice.pixel(x, y), img.pixel(x, y));
    }
    // A 1-bit image stays 1-bit.
    EXPECT_EQ(imaging::negative(imagetest::randomImage(4, 4, QImage::Format_Mono)).format(),
              QImage::Format_Mono);
}

// Only the pixels inside the 5 × 4 rectangle at (3, 1) are inverted. This is checked for 1-bit,
// 8-bit grey and 32-bit images.
TEST(Negative, AreaOnly) {
    for (QImage::Format f : {QImage::Format_Mono, QImage::Format_Grayscale8, QImage::Format_RGB32}) {
        const QImage img = imagetest::randomImage(12, 7, f);
        const QRect area(3, 1, 5, 4);
        const QImage out = imaging::negative(img, area);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_EQ(out.pixel(x, y), area.contains(x, y) ? inverted(img.pixel(x, y)) : img.pixel(x, y))
                    << f;
    }
}

} // namespace
