// Tests of colour reduction, true colour and the colour count.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <stdexcept>

#include "imagetestsupport.h"
#include "platform/imaging/colorcount.h"
#include "platform/imaging/colors.h"

namespace {

// pixel() resolves indexed images through their table, so the set holds displayed colours, not
// indices.
std::set<QRgb> coloursOf(const QImage& img) {
    std::set<QRgb> s;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            s.insert(img.pixel(x, y));
    return s;
}

// A smooth colour field with many colours.
QImage colourField() {
    // Red rises strictly with x and green with y, so all 96 × 64 = 6144 pixels are distinct
    // colours.
    QImage img(96, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            img.setPixel(x, y, qRgb(x * 255 / 95, y * 4, (x + y) % 256));
    return img;
}

TEST(ReduceColors, LeavesAtMostNColoursCloseToTheOriginal) {
    const QImage img = colourField();
    for (int n : {3, 16, 256, 300, 1024}) {
        SCOPED_TRACE(n);
        const QImage out = imaging::reduceColors(img, n);
        ASSERT_EQ(out.size(), img.size());
        // Counts above 256 cannot fit an 8-bit index, so 300 and 1024 are expected back as RGB32.
        EXPECT_EQ(out.format(), n <= 256 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
        EXPECT_LE(int(coloursOf(out).size()), n);
        if (n <= 256) {
            EXPECT_LE(out.colorCount(), n);
        }
        // The mean error shrinks as colours are added.
        double error = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 96; ++x) {
                const QRgb a = img.pixel(x, y), b = out.pixel(x, y);
                error += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                         std::abs(qBlue(a) - qBlue(b));
            }
        error /= 96.0 * 64 * 3;
        // The threshold is a mean per-channel error. It tightens in steps as n grows, with 4 at
        // 256 or more, 20 at 16 or more and 60 below.
        EXPECT_LT(error, n >= 256 ? 4.0 : (n >= 16 ? 20.0 : 60.0));
    }
}

TEST(ReduceColors, FewColoursStayExact) {
    QImage img(20, 10, QImage::Format_RGB32);
    const QRgb palette[] = {qRgb(1, 2, 3), qRgb(200, 10, 10), qRgb(10, 200, 10), qRgb(250, 250, 251)};
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            img.setPixel(x, y, palette[(x * 3 + y) % 4]);
    const QImage out = imaging::reduceColors(img, 5);
    ASSERT_EQ(out.format(), QImage::Format_Indexed8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(out.pixel(x, y), img.pixel(x, y));
}

TEST(ReduceColors, OutsideTheRange) {
    const QImage img = colourField();
    // The field's 6144 colours exceed 2000, yet this count is expected to give back the field
    // itself.
    EXPECT_EQ(imagetest::differences(imaging::reduceColors(img, 2000), img), "");
    // Two, zero and negative counts are all expected to give a two-colour Mono image.
    for (int n : {2, 0, -4}) {
        const QImage bw = imaging::reduceColors(img, n);
        EXPECT_EQ(bw.format(), QImage::Format_Mono) << n;
        EXPECT_EQ(imaging::countColors(bw), 2);
    }
}

TEST(ColorPalette, ExactOrMedianCutWithinTheLimit) {
    const QImage field = colourField();
    struct Case {
        int maxColors;
        bool exact;
    } cases[] = {{1, false}, {7, false}, {256, false}, {6144, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxColors);
        const imaging::ColorPalette palette(field, c.maxColors);
        EXPECT_EQ(palette.exact(), c.exact);
        EXPECT_LE(int(palette.colors().size()), c.maxColors);
        EXPECT_GE(int(palette.colors().size()), std::min(c.maxColors, 2));
        // A sparse grid of every 7th row and 5th column keeps the check quick while covering the
        // field.
        for (int y = 0; y < field.height(); y += 7)
            for (int x = 0; x < field.width(); x += 5) {
                const int i = palette.indexOf(field.pixel(x, y));
                ASSERT_GE(i, 0);
                ASSERT_LT(i, int(palette.colors().size()));
                if (c.exact) {
                    ASSERT_EQ(palette.colors()[size_t(i)], field.pixel(x, y));
                }
            }
    }
    // A limit of 0 is rejected by throwing rather than returning an empty palette.
    EXPECT_THROW(imaging::ColorPalette(field, 0), std::invalid_argument);
}

TEST(ColorPalette, TransparentPixelsTakeNoEntries) {
    // Three opaque colours among transparent pixels of 400 different colours.
    QImage img(40, 20, QImage::Format_ARGB32);
    const QRgb opaque[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            img.setPixel(x, y, (x + y) % 2 ? opaque[(x / 2) % 3] : qRgba(x * 6, y * 12, x + y, 20));
    const imaging::ColorPalette skipping(img, 4, true);
    EXPECT_TRUE(skipping.exact());
    EXPECT_EQ(std::set<QRgb>(skipping.colors().begin(), skipping.colors().end()),
              std::set<QRgb>(std::begin(opaque), std::end(opaque)));
    // Counting every pixel, the transparent ones crowd the palette.
    EXPECT_FALSE(imaging::ColorPalette(img, 4, false).exact());
}

TEST(CountColors, ByKindOfImage) {
    QImage rgb(10, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            rgb.setPixel(x, y, qRgb(x, y % 3, 0));
    // Red takes 10 values and green 3, giving 30 colours.
    EXPECT_EQ(imaging::countColors(rgb), 30);
    EXPECT_EQ(imaging::countColors(rgb.convertToFormat(QImage::Format_RGB888)), 30);
    // Alpha does not make a colour of its own.
    QImage argb = rgb.convertToFormat(QImage::Format_ARGB32);
    // Pixel (0, 0) was black already, so only its alpha changes and the count stays 30.
    argb.setPixel(0, 0, qRgba(0, 0, 0, 10));
    EXPECT_EQ(imaging::countColors(argb), 30);
    EXPECT_EQ(imaging::countColors(imagetest::randomImage(9, 9, QImage::Format_Mono)), 2);
    // Grey and indexed images, like the null image below, are expected to report 0.
    EXPECT_EQ(imaging::countColors(imagetest::randomImage(9, 9, QImage::Format_Grayscale8)), 0);
    EXPECT_EQ(imaging::countColors(imagetest::randomImage(9, 9, QImage::Format_Indexed8)), 0);
    EXPECT_EQ(imaging::countColors(QImage()), 0);
}

TEST(TrueColor, KeepsPixelsAndAlpha) {
    const QImage mono = imagetest::randomImage(9, 4, QImage::Format_Mono);
    const QImage out = imaging::convertToTrueColor(mono);
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(out.pixel(x, y), mono.pixel(x, y));
    // An RGBA64 source carries alpha, so the true colour result is expected as ARGB32 rather than
    // RGB32.
    EXPECT_EQ(imaging::convertToTrueColor(imagetest::randomImage(3, 3, QImage::Format_RGBA64)).format(),
              QImage::Format_ARGB32);
}

} // namespace
