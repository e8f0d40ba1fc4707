// Conversions to black and white on the image's luminance.
#include "platform/imaging/blackwhite.h"

#include <array>
#include <cstring>
#include <new>

#include "platform/imaging/histogram.h"
#include "platform/imaging/pixelsupport.h"
#include "platform/imaging/progress.h"

namespace imaging {

namespace {

// Builds the 1-bit image; white(x, y, luminance) decides each pixel.
template <typename White> QImage toMono(const QImage& img, White white) {
    if (img.isNull()) return {};
    const QImage grey = toLuma8(img);
    QImage out(img.width(), img.height(), QImage::Format_Mono);
    if (out.isNull()) throw std::bad_alloc();
    out.setColorTable({0xFF000000u, 0xFFFFFFFFu});
    out.setDotsPerMeterX(img.dotsPerMeterX());
    out.setDotsPerMeterY(img.dotsPerMeterY());
    const int w = img.width();
    for (int y = 0; y < img.height(); ++y) {
        reportProgress(y, img.height());
        const uchar* s = grey.constScanLine(y);
        uchar* d = out.scanLine(y);
        std::memset(d, 0, size_t(out.bytesPerLine()));
        for (int x = 0; x < w; ++x)
            if (white(x, y, s[x])) d[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return out;
}

// Bayer's 8 × 8 ordered-dither matrix (values 0 to 63).
constexpr std::array<std::array<uint8_t, 8>, 8> kBayer = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

} // namespace

QImage convertToBlackWhite(const QImage& img, int threshold) {
    return toMono(img, [threshold](int, int, int l) { return l > threshold; });
}

int automaticThreshold(const QImage& img) {
    const std::array<quint32, 256> hist = histogram(img, HistogramChannel::Gray);
    double total = 0, sumAll = 0;
    for (int i = 0; i < 256; ++i) {
        total += hist[size_t(i)];
        sumAll += double(i) * hist[size_t(i)];
    }
    // The threshold t puts luminances 0..t in the dark class; the best t maximises the variance
    // between the two classes. Where several thresholds tie (a gap between the classes) the middle
    // one is taken; a one-colour image keeps the middle, so that it turns white when light.
    double countDark = 0, sumDark = 0, best = -1;
    int first = 127, last = 127;
    for (int t = 0; t < 255; ++t) {
        countDark += hist[size_t(t)];
        sumDark += double(t) * hist[size_t(t)];
        const double countLight = total - countDark;
        if (countDark == 0 || countLight == 0) continue;
        const double meanDark = sumDark / countDark, meanLight = (sumAll - sumDark) / countLight;
        const double between = countDark * countLight * (meanDark - meanLight) * (meanDark - meanLight);
        if (between > best * (1 + 1e-12)) {
            best = between;
            first = last = t;
        } else if (between >= best * (1 - 1e-12)) {
            last = t;
        }
    }
    return (first + last) / 2;
}

QImage convertToBlackWhiteAuto(const QImage& img) {
    return convertToBlackWhite(img, automaticThreshold(img));
}

QImage convertToBlackWhiteOrdered(const QImage& img) {
    return toMono(img, [](int x, int y, int l) { return l > 4 * kBayer[size_t(y & 7)][size_t(x & 7)] + 2; });
}

} // namespace imaging
