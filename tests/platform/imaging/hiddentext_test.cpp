// Tests of hiding text in the low bits of pixels.
#include <gtest/gtest.h>

#include "imagetestsupport.h"
#include "platform/imaging/hiddentext.h"

namespace {

TEST(HiddenText, RoundTripInEachCarrierFormat) {
    struct Case {
        QImage::Format format;
        int bitsPerPixel;
    } cases[] = {{QImage::Format_Grayscale8, 1},
                 {QImage::Format_RGB888, 3},
                 {QImage::Format_RGB32, 3},
                 {QImage::Format_ARGB32, 3}};
    const QByteArray text = "Fundstelle 12\r\nTafel 3, Abb. 4\r\n\xe4\xf6\xfc";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        QImage img = imagetest::randomImage(40, 30, c.format);
        const QImage before = img;
        EXPECT_EQ(imaging::hiddenTextCapacity(img), 40 * 30 * c.bitsPerPixel / 8 - 10);
        ASSERT_TRUE(imaging::writeHiddenText(img, text));
        EXPECT_EQ(imaging::readHiddenText(img), text);
        // Only the lowest bits change, and alpha not at all.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const QRgb a = before.pixel(x, y), b = img.pixel(x, y);
                ASSERT_LE(std::abs(qRed(a) - qRed(b)), 1);
                ASSERT_LE(std::abs(qBlue(a) - qBlue(b)), 1);
                ASSERT_EQ(qAlpha(a), qAlpha(b));
            }
        // A shorter text replaces it.
        ASSERT_TRUE(imaging::writeHiddenText(img, "kurz"));
        EXPECT_EQ(imaging::readHiddenText(img), "kurz");
    }
}

TEST(HiddenText, BoundedByCapacity) {
    QImage img = imagetest::randomImage(10, 10, QImage::Format_RGB32); // 300 bits: 37 bytes, 27 for text
    ASSERT_EQ(imaging::hiddenTextCapacity(img), 27);
    const QImage before = img;
    EXPECT_FALSE(imaging::writeHiddenText(img, QByteArray(28, 'x')));
    EXPECT_EQ(imagetest::differences(img, before), "");
    EXPECT_TRUE(imaging::writeHiddenText(img, QByteArray(27, 'x')));
    EXPECT_EQ(imaging::readHiddenText(img), QByteArray(27, 'x'));
}

TEST(HiddenText, ImagesWithoutHiddenTextReadAsNone) {
    for (unsigned seed = 1; seed <= 20; ++seed)
        EXPECT_TRUE(
            imaging::readHiddenText(imagetest::randomImage(64, 64, QImage::Format_RGB32, seed)).isEmpty());
    QImage white(64, 64, QImage::Format_RGB32);
    white.fill(0xFFFFFFFF);
    EXPECT_TRUE(imaging::readHiddenText(white).isEmpty());
    // Formats without carrier bits hold nothing and accept nothing.
    for (QImage::Format f : {QImage::Format_Mono, QImage::Format_Indexed8, QImage::Format_RGBA64}) {
        QImage img = imagetest::randomImage(64, 64, f);
        EXPECT_EQ(imaging::hiddenTextCapacity(img), 0);
        EXPECT_FALSE(imaging::writeHiddenText(img, "x"));
        EXPECT_TRUE(imaging::readHiddenText(img).isEmpty());
    }
    QImage tiny = imagetest::randomImage(2, 2, QImage::Format_RGB32);
    EXPECT_EQ(imaging::hiddenTextCapacity(tiny), 0);
    EXPECT_TRUE(imaging::readHiddenText(tiny).isEmpty());
    // A damaged bit in the text is caught by the checksum.
    QImage img = imagetest::randomImage(20, 20, QImage::Format_Grayscale8);
    ASSERT_TRUE(imaging::writeHiddenText(img, "abc"));
    img.scanLine(4)[2] ^= 1; // pixel 82 of 20-wide rows: inside the text (bits 80 to 103)
    EXPECT_TRUE(imaging::readHiddenText(img).isEmpty());
}

} // namespace
