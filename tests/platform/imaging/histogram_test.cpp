// Tests of the histogram per channel.
#include <gtest/gtest.h>

#include <numeric>

#include "imagetestsupport.h"
#include "platform/imaging/histogram.h"

namespace {

using imaging::HistogramChannel;

// Eight pixels: six keep (10, 20, 30) and two are pure red, so each channel's counts split 6 and 2
// between two bins.
TEST(Histogram, CountsEachChannel) {
    QImage img(4, 2, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 1, qRgb(255, 0, 0));
    const auto red = imaging::histogram(img, HistogramChannel::Red);
    EXPECT_EQ(red[255], 2u);
    EXPECT_EQ(red[10], 6u);
    EXPECT_EQ(imaging::histogram(img, HistogramChannel::Green)[20], 6u);
    EXPECT_EQ(imaging::histogram(img, HistogramChannel::Blue)[0], 2u);
    const auto grey = imaging::histogram(img, HistogramChannel::Gray);
    EXPECT_EQ(grey[76], 2u); // luminance of pure red
    // The six background pixels all fall in one grey bin, 18.
    EXPECT_EQ(grey[18], 6u);
}

// Checked for 1-bit, indexed, grey, 24-bit and alpha formats: each channel's bins must add up to
// 13 × 11 = 143.
TEST(Histogram, EveryPixelCountedOnceInEveryFormat) {
    for (QImage::Format f : {QImage::Format_Mono, QImage::Format_Indexed8, QImage::Format_Grayscale8,
                             QImage::Format_RGB888, QImage::Format_ARGB32}) {
        const QImage img = imagetest::randomImage(13, 11, f);
        for (HistogramChannel c : {HistogramChannel::Gray, HistogramChannel::Red, HistogramChannel::Green,
                                   HistogramChannel::Blue}) {
            const auto h = imaging::histogram(img, c);
            EXPECT_EQ(std::accumulate(h.begin(), h.end(), 0u), 13u * 11u) << f;
        }
    }
    // randomImage gives 1-bit images a black and white colour table, so every grey count lands in
    // bin 0 or 255.
    const auto mono =
        imaging::histogram(imagetest::randomImage(13, 11, QImage::Format_Mono), HistogramChannel::Gray);
    EXPECT_EQ(mono[0] + mono[255], 13u * 11u);
}

} // namespace
