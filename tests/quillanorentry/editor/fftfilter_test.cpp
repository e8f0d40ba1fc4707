// The FFT page's filter: removing or keeping marked frequencies on images of any size, and the
// spectrum showing a pattern's frequency where the marks find it.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "editortestsupport.h"
#include "quillanorentry/editor/fftfilter.h"

using namespace editor;

namespace {

// Grey 100 with vertical stripes of `cycles` periods across the image (amplitude 60), plus a
// horizontal ramp in blue so that the channels differ.
QImage stripes(int w, int h, int cycles) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int s =
                static_cast<int>(std::lround(100 + 60 * std::cos(2 * std::numbers::pi * cycles * x / w)));
            img.setPixel(x, y, qRgb(s, s, 40 + y * 100 / h));
        }
    return img;
}

int maxChannelDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace

TEST(FftFilter, AreasWithoutFrequenciesKeepTheImageAtAnySize) {
    // Powers of two, odd and prime sides go through different transforms.
    for (const QSize size : {QSize(16, 8), QSize(37, 23), QSize(1, 5), QSize(97, 64)}) {
        const QImage img = editortest::gradient(size.width(), size.height());
        const QImage same = fftFilter(img, {FrequencyArea{1000, 1000, 1100, 1100}}, false);
        EXPECT_EQ(same.size(), img.size());
        EXPECT_LE(maxChannelDifference(same, img), 1) << size.width() << "x" << size.height();
        EXPECT_EQ(fftFilter(img, {}, false), img);
    }
}

TEST(FftFilter, RemovesOrKeepsTheMarkedStripes) {
    const QImage img = stripes(60, 30, 6);
    // Removing 5 to 7 cycles across takes the stripes out and leaves the mean and the blue ramp.
    const QImage removed = fftFilter(img, {FrequencyArea{5, -0.5, 7, 0.5}}, false);
    for (int x = 0; x < 60; x += 7) {
        EXPECT_NEAR(qRed(removed.pixel(x, 10)), 100, 2) << x;
        EXPECT_EQ(qRed(removed.pixel(x, 10)), qGreen(removed.pixel(x, 10)));
    }
    EXPECT_LE(std::abs(qBlue(removed.pixel(3, 10)) - qBlue(img.pixel(3, 10))), 1);
    // Keeping only them keeps the stripes (and the mean) but flattens the blue ramp to its mean.
    const QImage kept = fftFilter(img, {FrequencyArea{-7, -0.5, -5, 0.5}}, true); // the mirror area alike
    for (int x = 0; x < 60; x += 7)
        EXPECT_NEAR(qRed(kept.pixel(x, 10)), qRed(img.pixel(x, 10)), 2) << x;
    EXPECT_NEAR(qBlue(kept.pixel(3, 2)), qBlue(kept.pixel(3, 27)), 1);
}

TEST(FftFilter, SpectrumShowsThePatternWhereItsAreaMarksIt) {
    const QImage img = stripes(64, 64, 8);
    const QSize display(128, 128);
    const QImage spectrum = fftSpectrum(img, display);
    ASSERT_EQ(spectrum.size(), display);
    const QPointF peak = frequencyToSpectrum(QPointF(8.5, 0.5), display, img.size());
    const QPointF mirror = frequencyToSpectrum(QPointF(-7.5, 0.5), display, img.size());
    const QPointF elsewhere = frequencyToSpectrum(QPointF(20.5, 10.5), display, img.size());
    const auto at = [&spectrum](QPointF p) { return qGray(spectrum.pixel(p.toPoint())); };
    EXPECT_GT(at(peak), 150);
    EXPECT_GT(at(mirror), 150);
    EXPECT_LT(at(elsewhere), at(peak) / 3);
    // A point of the display maps back to the frequency it shows.
    const QPointF f = spectrumToFrequency(peak, display, img.size());
    EXPECT_NEAR(f.x(), 8.5, 1e-9);
    EXPECT_NEAR(f.y(), 0.5, 1e-9);
    EXPECT_TRUE(fftSpectrum(QImage(), display).isNull());
}
