// Tests of resampling with the twelve filters: sizes, flat colours, averaging, interpolation, alpha.
#include <gtest/gtest.h>

#include "imagetestsupport.h"
#include "platform/imaging/resample.h"

namespace {

using imaging::ResampleFilter;

// The filters in the order resampleFilterAt is expected to give them. The loops below index this
// array by position up to kResampleFilterCount, so the count may not exceed its twelve entries.
const ResampleFilter kAll[] = {
    ResampleFilter::None,    ResampleFilter::Triangle,   ResampleFilter::Hermite,  ResampleFilter::Bell,
    ResampleFilter::BSpline, ResampleFilter::Lanczos3,   ResampleFilter::Mitchell, ResampleFilter::Nearest,
    ResampleFilter::Linear,  ResampleFilter::FastLinear, ResampleFilter::Bilinear, ResampleFilter::Bicubic,
};

TEST(Resample, FilterListPositions) {
    for (int i = 0; i < imaging::kResampleFilterCount; ++i)
        EXPECT_EQ(imaging::resampleFilterAt(i), kAll[i]);
    // 12 is one past the twelve listed positions and -1 is below the first; both must throw rather
    // than wrap or clamp.
    EXPECT_THROW(imaging::resampleFilterAt(12), std::invalid_argument);
    EXPECT_THROW(imaging::resampleFilterAt(-1), std::invalid_argument);
}

TEST(Resample, ZeroSizeChangesNothing) {
    const QImage img = imagetest::randomImage(10, 6, QImage::Format_RGB32);
    // A zero or negative side in either direction is expected to return the input as it is, not an
    // empty image.
    for (QSize size : {QSize(0, 5), QSize(5, 0), QSize(-3, 4)}) {
        const QImage out = imaging::resample(img, size.width(), size.height(), ResampleFilter::Bicubic);
        EXPECT_EQ(imagetest::differences(out, img), "");
    }
}

// Exact equality leaves no room for rounding drift: a constant passes through only if the weights
// behind each output pixel add up to one, including the negative lobes of the wider filters.
TEST(Resample, FlatColourStaysExactWithEveryFilter) {
    QImage rgb(23, 17, QImage::Format_RGB32);
    rgb.fill(qRgb(12, 200, 77));
    QImage grey(23, 17, QImage::Format_Grayscale8);
    grey.fill(93);
    for (int i = 0; i < imaging::kResampleFilterCount; ++i) {
        // 23 × 17 to 50 × 9 enlarges along x and reduces along y, 7 × 40 does the opposite, and 1
        // × 1 folds the whole image into one pixel.
        for (QSize size : {QSize(50, 9), QSize(7, 40), QSize(1, 1)}) {
            SCOPED_TRACE(testing::Message()
                         << "filter " << i << " to " << size.width() << "x" << size.height());
            const QImage a = imaging::resample(rgb, size.width(), size.height(), kAll[i]);
            ASSERT_EQ(a.size(), size);
            EXPECT_EQ(a.format(), QImage::Format_RGB32);
            const QImage b = imaging::resample(grey, size.width(), size.height(), kAll[i]);
            // The grey input must come back as 8-bit grey, not widened to colour.
            EXPECT_EQ(b.format(), QImage::Format_Grayscale8);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    ASSERT_EQ(a.pixel(x, y), qRgb(12, 200, 77)) << x << "," << y;
                    // The result is grey, so its red, green and blue are equal and qGray gives
                    // back 93 exactly.
                    ASSERT_EQ(qGray(b.pixel(x, y)), 93) << x << "," << y;
                }
        }
    }
}

// With None, 11 × 7 to 22 × 21 repeats each pixel twice across and three times down. For example,
// out(5, 8) must equal img(2, 2). Format and colour table are kept, including both 1-bit orders
// and indexed images.
TEST(Resample, NoneKeepsFormatAndRepeatsPixels) {
    for (QImage::Format f : {QImage::Format_Mono, QImage::Format_MonoLSB, QImage::Format_Indexed8,
                             QImage::Format_RGB888, QImage::Format_ARGB32}) {
        const QImage img = imagetest::randomImage(11, 7, f);
        const QImage out = imaging::resample(img, 22, 21, ResampleFilter::None);
        ASSERT_EQ(out.format(), f);
        EXPECT_EQ(out.colorTable(), img.colorTable());
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 22; ++x)
                ASSERT_EQ(out.pixel(x, y), img.pixel(x / 2, y / 3)) << f;
        // Halving takes every second pixel.
        const QImage half = imaging::resample(out, 11, 7, ResampleFilter::None);
        // Going back down must land on the source pixels exactly: columns 0, 2, 4 … and rows 0, 3,
        // 6 … of the enlarged copy are all original pixels.
        EXPECT_EQ(imagetest::differences(half, img), "");
    }
}

TEST(Resample, ReducingFiltersAverageFineDetail) {
    // A one-pixel checkerboard reduced four times becomes even grey with every filter that widens.
    QImage board(64, 64, QImage::Format_Grayscale8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            board.scanLine(y)[x] = (x + y) % 2 ? 255 : 0;
    // None, Linear and FastLinear are left out; only the filters listed here are required to
    // average the board.
    for (ResampleFilter f : {ResampleFilter::Triangle, ResampleFilter::Hermite, ResampleFilter::Bell,
                             ResampleFilter::BSpline, ResampleFilter::Lanczos3, ResampleFilter::Mitchell,
                             ResampleFilter::Nearest, ResampleFilter::Bilinear, ResampleFilter::Bicubic}) {
        // 64 to 16 is a factor of four. Each output covers a 4 × 4 block of eight 0s and eight
        // 255s, mean 127.5, and the tolerance of 8 allows for the filter tails reaching
        // neighbouring blocks.
        const QImage out = imaging::resample(board, 16, 16, f);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_NEAR(qGray(out.pixel(x, y)), 128, 8) << int(f) << " " << x << "," << y;
    }
    // Nearest halving averages each 2 × 2 block (within the rounding of the two passes).
    QImage img = imagetest::randomImage(8, 6, QImage::Format_Grayscale8, 3);
    const QImage half = imaging::resample(img, 4, 3, ResampleFilter::Nearest);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const int sum = qGray(img.pixel(2 * x, 2 * y)) + qGray(img.pixel(2 * x + 1, 2 * y)) +
                            qGray(img.pixel(2 * x, 2 * y + 1)) + qGray(img.pixel(2 * x + 1, 2 * y + 1));
            // For example, a block summing to 510 must give 127 or 128, since each pass rounds to
            // a byte.
            EXPECT_NEAR(qGray(half.pixel(x, y)), sum / 4.0, 1.0);
        }
}

TEST(Resample, LinearFiltersInterpolateWhenEnlarging) {
    QImage img(2, 1, QImage::Format_Grayscale8);
    img.scanLine(0)[0] = 0;
    img.scanLine(0)[1] = 255;
    for (ResampleFilter f : {ResampleFilter::Linear, ResampleFilter::FastLinear, ResampleFilter::Triangle,
                             ResampleFilter::Bilinear}) {
        // With pixel centres aligned, the four outputs sit at source positions -0.25, 0.25, 0.75
        // and 1.25. Clamped to 0…1, these give weights of 0, 0.25, 0.75 and 1 on the right pixel.
        const QImage out = imaging::resample(img, 4, 1, f);
        // Traced from those weights: 0, 63.75 rounded to 64, 191.25 rounded to 191, and 255.
        const int expected[] = {0, 64, 191, 255};
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(qGray(out.pixel(x, 0)), expected[x]) << int(f) << " at " << x;
    }
}

TEST(Resample, TransparentPixelsLendNoColour) {
    // Left half transparent red, right half opaque green.
    QImage img(8, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            img.setPixel(x, y, x < 4 ? qRgba(255, 0, 0, 0) : qRgba(0, 255, 0, 255));
    for (ResampleFilter f :
         {ResampleFilter::Triangle, ResampleFilter::Lanczos3, ResampleFilter::FastLinear}) {
        // 8 to 13 is a non-integer enlargement, so most outputs mix both halves.
        const QImage out = imaging::resample(img, 13, 4, f);
        ASSERT_EQ(out.format(), QImage::Format_ARGB32);
        for (int x = 0; x < 13; ++x) {
            const QRgb p = out.pixel(x, 1);
            // Fully transparent outputs carry no meaningful colour and are skipped.
            if (qAlpha(p) > 0) {
                // Transparent red must carry no weight in the colour; at most 2 is allowed for
                // rounding.
                EXPECT_LE(qRed(p), 2) << int(f) << " at " << x;
            }
        }
        // The rightmost output lies wholly over the opaque green half.
        EXPECT_EQ(qAlpha(out.pixel(12, 1)), 255);
    }
}

} // namespace

// Colour pages go through four channels at once and grey ones through one: each channel of a colour
// result is the grey result of that channel alone, at odd sizes, single lines, reductions large enough
// to be split among threads, and enlargements. Colour stays opaque.
TEST(Resample, ColourChannelsMatchTheirGreyResults) {
    // The cases cover single pixels, single rows and columns, 3 × 3 to 2 × 2, an enlargement in
    // both directions, and 1000 × 800 halved.
    const struct {
        QSize from, to;
    } cases[] = {{{1, 1}, {3, 2}},   {{7, 5}, {3, 2}},      {{97, 61}, {48, 30}}, {{33, 1}, {16, 1}},
                 {{1, 33}, {1, 16}}, {{50, 40}, {123, 77}}, {{3, 3}, {2, 2}},     {{1000, 800}, {500, 400}}};
    for (ResampleFilter filter : {ResampleFilter::Lanczos3, ResampleFilter::Bicubic, ResampleFilter::Triangle,
                                  ResampleFilter::Mitchell}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << int(filter) << ": " << c.from.width() << "x" << c.from.height()
                                            << " to " << c.to.width() << "x" << c.to.height());
            const QImage colour =
                imagetest::randomImage(c.from.width(), c.from.height(), QImage::Format_RGB32, 7);
            const QImage out = imaging::resample(colour, c.to.width(), c.to.height(), filter);
            ASSERT_EQ(out.size(), c.to);
            // Only red, green and blue are compared channel by channel; alpha is checked for every
            // pixel at the same time.
            for (int channel = 0; channel < 3; ++channel) {
                QImage grey(colour.size(), QImage::Format_Grayscale8);
                for (int y = 0; y < colour.height(); ++y)
                    for (int x = 0; x < colour.width(); ++x) {
                        const QRgb p = colour.pixel(x, y);
                        grey.scanLine(y)[x] = uchar(channel == 0   ? qRed(p)
                                                    : channel == 1 ? qGreen(p)
                                                                   : qBlue(p));
                    }
                // Each expected plane is that channel alone, resampled with the same filter and
                // the same sizes.
                const QImage expected = imaging::resample(grey, c.to.width(), c.to.height(), filter);
                int wrong = 0;
                for (int y = 0; y < c.to.height(); ++y)
                    for (int x = 0; x < c.to.width(); ++x) {
                        const QRgb p = out.pixel(x, y);
                        const int v = channel == 0 ? qRed(p) : channel == 1 ? qGreen(p) : qBlue(p);
                        // Mismatches are counted rather than asserted, so a failure reports how
                        // many pixels differ instead of stopping at the first.
                        wrong += v != expected.constScanLine(y)[x];
                        wrong += qAlpha(p) != 255;
                    }
                EXPECT_EQ(wrong, 0) << "channel " << channel;
            }
        }
    }
}

namespace {

// Every layout is filtered from its lines converted one at a time: the result is that of the image
// converted whole to the work layout first (8-bit grey for grey images, RGB32 or premultiplied ARGB32
// for the others), both when reducing (lines along y first) and enlarging (along x first), and on
// images tall enough to be split between threads.
TEST(Resample, LinesConvertedOneAtATimeGiveTheWholeConversion) {
    struct Case {
        QImage::Format format;
        // greyTable chooses the work layout: 8-bit grey when true, colour otherwise.
        bool greyTable;
    } cases[] = {{QImage::Format_Mono, true},     {QImage::Format_MonoLSB, true},
                 {QImage::Format_Indexed8, true}, {QImage::Format_Indexed8, false},
                 {QImage::Format_RGB888, false},  {QImage::Format_ARGB32, false},
                 {QImage::Format_RGB16, false},   {QImage::Format_Grayscale16, false}};
    for (const Case& c : cases) {
        QImage img = imagetest::randomImage(301, 777, c.format, 11);
        // The table is replaced by an inverted ramp, so index i is grey 255 − i. A path that took
        // indices as grey levels would give the mirror image of the expected values.
        if (c.format == QImage::Format_Indexed8 && c.greyTable) {
            QList<QRgb> grey;
            for (int i = 0; i < 256; ++i)
                grey.append(qRgb(255 - i, 255 - i, 255 - i));
            img.setColorTable(grey);
        }
        const bool grey = c.greyTable;
        // Images with alpha are compared with their premultiplied form, the others with RGB32.
        const QImage whole =
            grey ? img.convertToFormat(QImage::Format_Grayscale8)
                 : img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
        for (ResampleFilter f :
             {ResampleFilter::Lanczos3, ResampleFilter::Nearest, ResampleFilter::FastLinear})
            for (QSize to : {QSize(97, 203), QSize(640, 1500)}) {
                QImage a = imaging::resample(img, to.width(), to.height(), f);
                QImage b = imaging::resample(whole, to.width(), to.height(), f);
                // The premultiplied input comes back premultiplied, so it is brought to ARGB32
                // here; QImage equality also compares the format.
                if (b.format() == QImage::Format_ARGB32_Premultiplied)
                    b = b.convertToFormat(QImage::Format_ARGB32);
                EXPECT_EQ(a, b) << "format " << c.format << " filter " << int(f) << " to " << to.width();
            }
    }
}

} // namespace
