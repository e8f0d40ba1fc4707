// Tests of turning and mirroring: exact turns and flips across pixel formats, free rotation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "imagetestsupport.h"
#include "platform/imaging/flip.h"
#include "platform/imaging/rotate.h"

namespace {

using imagetest::differences;
using imagetest::randomImage;

// A format paired with the name shown in trace messages.
struct FormatCase {
    QImage::Format format;
    const char* name;
};

// Ten layouts, from 1-bit in both bit orders to 16 bits per channel.
const FormatCase kFormats[] = {
    {QImage::Format_Mono, "Mono"},          {QImage::Format_MonoLSB, "MonoLSB"},
    {QImage::Format_Indexed8, "Indexed8"},  {QImage::Format_Grayscale8, "Grayscale8"},
    {QImage::Format_Grayscale16, "Grey16"}, {QImage::Format_RGB16, "RGB16"},
    {QImage::Format_RGB888, "RGB888"},      {QImage::Format_RGB32, "RGB32"},
    {QImage::Format_ARGB32, "ARGB32"},      {QImage::Format_RGBA64, "RGBA64"},
};

// Sizes with widths and heights off the byte and block boundaries of the 1-bit path.
const QSize kSizes[] = {{1, 1}, {13, 7}, {8, 16}, {37, 20}, {70, 3}};

// Where the pixel (x, y) of a w × h image lands after q counter-clockwise quarter turns.
QPoint landing(int q, int x, int y, int w, int h) {
    // For example, with q = 1 on a 13 × 7 image, (0, 0) lands at (0, 12): the top-left corner goes
    // to the bottom-left. Any q other than 1 or 2 takes the three-turn branch.
    switch (q) {
    case 1:
        return {y, w - 1 - x};
    case 2:
        return {w - 1 - x, h - 1 - y};
    default:
        return {h - 1 - y, x};
    }
}

bool samePixel(const QImage& a, QPoint pa, const QImage& b, QPoint pb) {
    // Indexed and 1-bit images are compared by index, since the colour tables were asserted equal.
    // The others are compared at 16 bits per channel, so Grey16 and RGBA64 lose nothing to an
    // 8-bit comparison.
    if (a.depth() <= 8 && !a.colorTable().isEmpty()) return a.pixelIndex(pa) == b.pixelIndex(pb);
    return a.pixelColor(pa).rgba64() == b.pixelColor(pb).rgba64();
}

TEST(Rotate, ExactTurnsKeepFormatAndPlacePixels) {
    for (const FormatCase& f : kFormats) {
        for (QSize size : kSizes) {
            SCOPED_TRACE(testing::Message() << f.name << " " << size.width() << "x" << size.height());
            const QImage img = randomImage(size.width(), size.height(), f.format);
            for (int q : {1, 2, 3}) {
                const QImage out = imaging::rotateQuarterTurns(img, q);
                ASSERT_EQ(out.format(), img.format());
                ASSERT_EQ(out.colorTable(), img.colorTable());
                ASSERT_EQ(out.size(), q == 2 ? img.size() : img.size().transposed());
                // A quarter turn also swaps the horizontal and vertical resolution.
                EXPECT_EQ(out.dotsPerMeterX(), q == 2 ? img.dotsPerMeterX() : img.dotsPerMeterY());
                int wrong = 0;
                for (int y = 0; y < img.height(); ++y)
                    for (int x = 0; x < img.width(); ++x)
                        wrong += !samePixel(img, {x, y}, out, landing(q, x, y, img.width(), img.height()));
                EXPECT_EQ(wrong, 0) << "quarter turns " << q;
            }
        }
    }
}

// Colour pages are turned in tiles many rows tall, with the destination lines a tile covers whole
// written past the cache: every pixel lands where it belongs whatever the size (tile edges, sizes off
// the 4 × 4 blocks and the 16-byte lines) and whatever the source's alignment in memory.
TEST(Rotate, ColourTurnsInTilesPlaceEveryPixelWhateverTheAlignment) {
    // Most of these sides are off the 4 × 4 blocks and 16-byte lines; 2048 × 1024 lies on them,
    // for the case where every tile is whole.
    for (QSize size : {QSize(1031, 1029), QSize(1028, 1100), QSize(260, 2053), QSize(2048, 1024)}) {
        const QImage img = randomImage(size.width(), size.height(), QImage::Format_RGB32, 5);
        // The same pixels four bytes into a buffer of its own, with lines of an odd number of words.
        const qsizetype bpl = qsizetype(size.width()) * 4 + 4;
        // The extra 4 bytes hold the offset start, so the last line still fits.
        std::vector<uchar> buffer(std::size_t(bpl) * std::size_t(size.height()) + 4);
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(buffer.data() + 4 + y * bpl, img.constScanLine(y), std::size_t(size.width()) * 4);
        // A QImage built on an external buffer uses it without copying, so the buffer must outlive
        // shifted; both live to the end of this size's loop.
        const QImage shifted(buffer.data() + 4, size.width(), size.height(), bpl, QImage::Format_RGB32);
        for (const QImage* source : {&img, &shifted})
            for (int q : {1, 3}) {
                SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " q " << q);
                const QImage out = imaging::rotateQuarterTurns(*source, q);
                ASSERT_EQ(out.size(), size.transposed());
                int wrong = 0;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        const QPoint to = landing(q, x, y, size.width(), size.height());
                        wrong += out.pixel(to) != source->pixel(x, y);
                    }
                EXPECT_EQ(wrong, 0);
            }
    }
}

TEST(Rotate, FourTurnsAndTwoFlipsGiveTheOriginal) {
    for (const FormatCase& f : kFormats) {
        for (QSize size : kSizes) {
            SCOPED_TRACE(testing::Message() << f.name << " " << size.width() << "x" << size.height());
            const QImage img = randomImage(size.width(), size.height(), f.format, 7);
            QImage turned = img;
            for (int i = 0; i < 4; ++i)
                turned = imaging::rotateQuarterTurns(turned, 1);
            EXPECT_EQ(differences(turned, img), "");
            // A count of -1 is accepted and must undo one counter-clockwise turn.
            EXPECT_EQ(differences(imaging::rotateQuarterTurns(imaging::rotateQuarterTurns(img, -1), 1), img),
                      "");
            EXPECT_EQ(differences(imaging::flipHorizontal(imaging::flipHorizontal(img)), img), "");
            EXPECT_EQ(differences(imaging::flipVertical(imaging::flipVertical(img)), img), "");
            // A horizontal and a vertical flip together are a half turn.
            EXPECT_EQ(differences(imaging::flipVertical(imaging::flipHorizontal(img)),
                                  imaging::rotateQuarterTurns(img, 2)),
                      "");
        }
    }
}

TEST(Rotate, FlipsMirrorPixels) {
    // A 13-pixel 1-bit line ends mid-byte, so the flip has to move bits across byte boundaries.
    const QImage img = randomImage(13, 5, QImage::Format_Mono);
    const QImage h = imaging::flipHorizontal(img), v = imaging::flipVertical(img);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x) {
            EXPECT_EQ(h.pixelIndex(12 - x, y), img.pixelIndex(x, y));
            EXPECT_EQ(v.pixelIndex(x, 4 - y), img.pixelIndex(x, y));
        }
}

// Multiples of 90° must take the exact path. Mono stays Mono here, though a 12.5° turn of Mono
// gives grey; 540° is one full turn plus a half.
TEST(Rotate, RightAnglesThroughFreeRotationAreExact) {
    const QImage img = randomImage(21, 9, QImage::Format_Mono);
    EXPECT_EQ(differences(imaging::rotate(img, 90.0, 0xFFFFFFFF), imaging::rotateQuarterTurns(img, 1)), "");
    EXPECT_EQ(differences(imaging::rotate(img, -90.0, 0xFFFFFFFF), imaging::rotateQuarterTurns(img, 3)), "");
    EXPECT_EQ(differences(imaging::rotate(img, 540.0, 0xFFFFFFFF), imaging::rotateQuarterTurns(img, 2)), "");
    EXPECT_EQ(differences(imaging::rotate(img, 0.0, 0xFFFFFFFF), img), "");
}

// Position of the darkest pixel of a grey image.
QPoint darkest(const QImage& img) {
    QPoint best;
    // Starting above every grey level means the first pixel is always taken; ties keep the first
    // pixel in row order.
    int lowest = 256;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < lowest) {
                lowest = qGray(img.pixel(x, y));
                best = {x, y};
            }
    return best;
}

TEST(Rotate, FreeRotationTurnsCounterClockwise) {
    // A dark dot 20 pixels right of the centre of a white 61 × 61 image.
    QImage img(61, 61, QImage::Format_Grayscale8);
    img.fill(255);
    // The centre of a 61-pixel side is 30, so (50, 30) is 20 pixels right of centre.
    img.setPixel(50, 30, qRgb(0, 0, 0));
    for (double angle : {30.0, 135.0, -60.0}) {
        SCOPED_TRACE(angle);
        const QImage out = imaging::rotate(img, angle, 0xFFFFFFFF);
        ASSERT_EQ(out.format(), QImage::Format_Grayscale8);
        const double rad = angle * M_PI / 180.0;
        // Counter-clockwise on screen, where y grows downwards.
        const double ex = out.width() / 2.0 + 20 * std::cos(rad) - 0.5;
        const double ey = out.height() / 2.0 - 20 * std::sin(rad) - 0.5;
        const QPoint got = darkest(out);
        EXPECT_NEAR(got.x(), ex, 1.0);
        EXPECT_NEAR(got.y(), ey, 1.0);
    }
}

TEST(Rotate, FreeRotationSizeCornersAndInterior) {
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(qRgb(10, 200, 30));
    const QRgb bg = qRgb(255, 0, 0);
    const QImage out = imaging::rotate(img, 30.0, bg);
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    // 40 · cos 30° + 20 · sin 30° = 34.64 + 10 = 44.64, rounded up to 45. The height is 40 · 0.5 +
    // 20 · 0.866 = 37.32, rounded up to 38.
    EXPECT_EQ(out.width(), int(std::ceil(40 * std::cos(M_PI / 6) + 20 * 0.5)));
    EXPECT_EQ(out.height(), int(std::ceil(40 * 0.5 + 20 * std::cos(M_PI / 6))));
    for (QPoint corner : {QPoint(0, 0), QPoint(out.width() - 1, 0), QPoint(0, out.height() - 1),
                          QPoint(out.width() - 1, out.height() - 1)})
        EXPECT_EQ(out.pixel(corner), bg) << corner.x() << "," << corner.y();
    EXPECT_EQ(out.pixel(out.width() / 2, out.height() / 2), qRgb(10, 200, 30));
    // Antialiased: the edge between image and background has mixed pixels.
    bool mixed = false;
    for (int x = 0; x < out.width(); ++x) {
        // Six rows above the centre, the row crosses both slanted edges of the turned rectangle.
        const QRgb p = out.pixel(x, out.height() / 2 - 6);
        mixed |= p != bg && p != qRgb(10, 200, 30);
    }
    EXPECT_TRUE(mixed);
}

TEST(Rotate, FreeRotationResultFormats) {
    struct Case {
        // The background decides the output format: grey keeps a grey result, a coloured one
        // forces RGB32, and 1-bit input becomes grey.
        QImage::Format in;
        QRgb bg;
        QImage::Format out;
    } cases[] = {
        {QImage::Format_Mono, 0xFFFFFFFF, QImage::Format_Grayscale8},
        {QImage::Format_Grayscale8, 0xFF808080, QImage::Format_Grayscale8},
        {QImage::Format_Grayscale8, 0xFFFF0000, QImage::Format_RGB32},
        {QImage::Format_Indexed8, 0xFFFFFFFF, QImage::Format_RGB32},
        {QImage::Format_RGB888, 0xFFFFFFFF, QImage::Format_RGB32},
        {QImage::Format_ARGB32, 0xFFFFFFFF, QImage::Format_ARGB32},
    };
    for (const Case& c : cases) {
        const QImage out = imaging::rotate(randomImage(9, 5, c.in), 12.5, c.bg);
        EXPECT_EQ(out.format(), c.out) << c.in;
        // Every result is expected to carry 11811 dots per metre horizontally, whatever the input.
        EXPECT_EQ(out.dotsPerMeterX(), 11811);
    }
}

// Bilinear sample of one channel at a fractional position.
double sampleAt(const QImage& img, double x, double y, int (*channel)(QRgb)) {
    // Nothing is clamped: x + 1 and y + 1 must lie inside the image, which the interior-only
    // caller below ensures.
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto v = [&](int px, int py) { return double(channel(img.pixel(px, py))); };
    return (v(x0, y0) * (1 - fx) + v(x0 + 1, y0) * fx) * (1 - fy) +
           (v(x0, y0 + 1) * (1 - fx) + v(x0 + 1, y0 + 1) * fx) * fy;
}

TEST(Rotate, TurningThereAndBackKeepsTheInterior) {
    QImage img(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            img.setPixel(x, y, qRgb(x * 4, y * 6, 128));
    // The round trip enlarges the canvas and fills its new margins with black.
    const QImage back = imaging::rotate(imaging::rotate(img, 17.0, 0xFF000000), -17.0, 0xFF000000);
    // The centres of both images coincide.
    const double ox = (back.width() - 60) / 2.0, oy = (back.height() - 40) / 2.0;
    // Only the interior is compared, away from edges blended with the black margins. The tolerance
    // of 2 absorbs two rounds of interpolation.
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 50; ++x) {
            const QRgb a = img.pixel(x, y);
            ASSERT_NEAR(qRed(a), sampleAt(back, x + ox, y + oy, qRed), 2.0) << x << "," << y;
            ASSERT_NEAR(qGreen(a), sampleAt(back, x + ox, y + oy, qGreen), 2.0) << x << "," << y;
        }
}

TEST(Rotate, RejectsAngleThatIsNoNumber) {
    const QImage img = randomImage(4, 4, QImage::Format_RGB32);
    // A NaN angle throws, but a null image is no error and gives a null result.
    EXPECT_THROW(imaging::rotate(img, std::nan(""), 0xFFFFFFFF), std::invalid_argument);
    EXPECT_TRUE(imaging::rotate(QImage(), 10.0, 0xFFFFFFFF).isNull());
}

} // namespace

// A colour page large enough to be turned by several threads, with sides off every block and tile
// boundary: every pixel lands where a quarter turn puts it.
TEST(Rotate, LargeColourTurnsPlaceEveryPixel) {
    // 1031 × 517 is off the block and tile sizes in both directions.
    const QImage img = randomImage(1031, 517, QImage::Format_RGB32, 3);
    for (int q : {1, 3}) {
        const QImage out = imaging::rotateQuarterTurns(img, q);
        ASSERT_EQ(out.size(), img.size().transposed());
        int wrong = 0;
        for (int y = 0; y < img.height(); ++y) {
            // RGB32 stores one QRgb per pixel, so rows are read directly instead of through
            // pixel().
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                const QPoint to = landing(q, x, y, img.width(), img.height());
                wrong += reinterpret_cast<const QRgb*>(out.constScanLine(to.y()))[to.x()] != row[x];
            }
        }
        EXPECT_EQ(wrong, 0) << "quarter turns " << q;
    }
}
