// Splitting an image into RGB or HSV channels.
#include "platform/imaging/channels.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/imaging/pixelsupport.h"

namespace imaging {

namespace {

// Three Grayscale8 planes of the source's size and resolution; a failed allocation throws
// std::bad_alloc rather than returning null planes.
std::array<QImage, 3> greyPlanes(const QImage& img) {
    std::array<QImage, 3> planes;
    for (QImage& p : planes) {
        p = QImage(img.size(), QImage::Format_Grayscale8);
        if (p.isNull()) throw std::bad_alloc();
        p.setDotsPerMeterX(img.dotsPerMeterX());
        p.setDotsPerMeterY(img.dotsPerMeterY());
    }
    return planes;
}

// Hue in degrees [0, 360) of a colour with max > min (the usual hexagon formula).
double hueOf(int r, int g, int b, int max, int min) {
    const double delta = max - min;
    double h;
    if (max == r)
        h = 60.0 * (g - b) / delta;
    else if (max == g)
        h = 120.0 + 60.0 * (b - r) / delta;
    else
        h = 240.0 + 60.0 * (r - g) / delta;
    // A negative hue arises when red is the maximum and blue exceeds green: r = 255, g = 0, b = 51
    // gives 60 × (-51) / 255 = -12, returned as 348.
    return h < 0 ? h + 360.0 : h;
}

template <typename Split> std::array<QImage, 3> splitWith(const QImage& img, Split split) {
    if (img.isNull()) return {};
    // Converting to RGB32 lets every source format be read as one QRgb word per pixel.
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    std::array<QImage, 3> planes = greyPlanes(img);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* d[3] = {planes[0].scanLine(y), planes[1].scanLine(y), planes[2].scanLine(y)};
        // The lambda writes one pixel's three components into the same column of the three planes.
        for (int x = 0; x < rgb.width(); ++x)
            split(s[x], d[0][x], d[1][x], d[2][x]);
    }
    return planes;
}

} // namespace

std::array<QImage, 3> splitRgbChannels(const QImage& img) {
    return splitWith(img, [](QRgb c, uchar& r, uchar& g, uchar& b) {
        r = uchar(qRed(c));
        g = uchar(qGreen(c));
        b = uchar(qBlue(c));
    });
}

std::array<QImage, 3> splitHsvChannels(const QImage& img) {
    return splitWith(img, [](QRgb c, uchar& h, uchar& s, uchar& v) {
        const int r = qRed(c), g = qGreen(c), b = qBlue(c);
        const int max = std::max({r, g, b}), min = std::min({r, g, b});
        v = uchar(max);
        // Adding max / 2 before dividing rounds to nearest: max 200, min 50 gives (150 × 255 +
        // 100) / 200 = 191.
        s = uchar(max == 0 ? 0 : ((max - min) * 255 + max / 2) / max);
        // Pixels with max == min skip hueOf, which would divide by zero; a hue of 359 degrees maps
        // to round(254.3) = 254.
        h = uchar(max == min ? 0 : std::lround(hueOf(r, g, b, max, min) * 255.0 / 360.0));
    });
}

} // namespace imaging
