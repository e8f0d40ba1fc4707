// The effects of the editor's "Effects" dialog.
#include "quillanorentry/editor/effects.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace editor {

namespace {

// Converts to a 32-bit format so each pixel is one QRgb reachable through a scan-line cast; each
// effect reads this copy and writes into a second copy of it, so a written pixel never feeds a
// neighbour's result.
QImage pixelCopy(const QImage& img) {
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

// Coordinates outside the image are clamped, so x = −1 reads column 0 and y = height reads the
// last row; that is how the effects repeat the border.
QRgb at(const QImage& src, int x, int y) {
    return reinterpret_cast<const QRgb*>(
        src.constScanLine(std::clamp(y, 0, src.height() - 1)))[std::clamp(x, 0, src.width() - 1)];
}

void check(bool ok, const std::string& what) {
    if (!ok) throw std::invalid_argument(what);
}

} // namespace

QImage userFilter(const QImage& img, const std::array<int, 9>& kernel, int divisor, int bias) {
    check(divisor != 0, "the filter's divisor must not be 0");
    const QImage src = pixelCopy(img);
    QImage out = src;
    for (int y = 0; y < src.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            long r = 0, g = 0, b = 0;
            for (int k = 0; k < 9; ++k) {
                // k walks the 3 × 3 window row by row: k = 0 is the upper-left neighbour, k = 4
                // the pixel itself, k = 8 the lower-right.
                const QRgb q = at(src, x + k % 3 - 1, y + k / 3 - 1);
                const int f = kernel[static_cast<size_t>(k)];
                r += f * qRed(q);
                g += f * qGreen(q);
                b += f * qBlue(q);
            }
            const auto ch = [divisor, bias](long v) {
                // The sum is divided first, truncating toward zero, and the bias added after: nine
                // factors 1, divisor 9 and bias 0 over values summing 450 give 50; a sum of −7
                // with divisor 2 gives −3 before the bias.
                return std::clamp(static_cast<int>(v / divisor) + bias, 0, 255);
            };
            // out began as a copy of src, so line[x] still holds the source alpha.
            line[x] = qRgba(ch(r), ch(g), ch(b), qAlpha(line[x]));
        }
    }
    return out;
}

QImage morphFilter(const QImage& img, bool dilate, int radius) {
    check(radius >= 1 && radius <= 10, "the window radius must lie within 1 to 10");
    const QImage src = pixelCopy(img);
    QImage out = src;
    for (int y = 0; y < src.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            // Starting at 0 for a maximum and 255 for a minimum lets the first window pixel
            // replace it; radius 1 scans 9 pixels, radius 10 scans 441. Channels are taken
            // separately, so the result may be a colour no window pixel has.
            int r = dilate ? 0 : 255, g = r, b = r;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    const QRgb q = at(src, x + dx, y + dy);
                    r = dilate ? std::max(r, qRed(q)) : std::min(r, qRed(q));
                    g = dilate ? std::max(g, qGreen(q)) : std::min(g, qGreen(q));
                    b = dilate ? std::max(b, qBlue(q)) : std::min(b, qBlue(q));
                }
            line[x] = qRgba(r, g, b, qAlpha(line[x]));
        }
    }
    return out;
}

QImage wave(const QImage& img, int amplitude, int wavelength, bool horizontal) {
    check(amplitude >= 0 && amplitude <= 100, "the amplitude must lie within 0 to 100");
    check(wavelength >= 2 && wavelength <= 1000, "the wavelength must lie within 2 to 1000");
    const QImage src = pixelCopy(img);
    QImage out = src;
    for (int y = 0; y < src.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            // Horizontal waves take the shift from the row index and slide the row sideways;
            // otherwise the column index sets it and the column slides up or down. Amplitude 10,
            // wavelength 40: row 10 gets sin(π/2) = 1, so x reads source x − 10.
            const int pos = horizontal ? y : x;
            const int shift = static_cast<int>(
                std::lround(amplitude * std::sin(2.0 * std::numbers::pi * pos / wavelength)));
            line[x] = horizontal ? at(src, x - shift, y) : at(src, x, y - shift);
        }
    }
    return out;
}

QImage bumpMap(const QImage& img, int azimuth, int elevation, int depth, int mix) {
    check(azimuth >= 0 && azimuth <= 359, "the azimuth must lie within 0 to 359");
    check(elevation >= 1 && elevation <= 90, "the elevation must lie within 1 to 90");
    check(depth >= 1 && depth <= 100, "the depth must lie within 1 to 100");
    check(mix >= 0 && mix <= 100, "the mix must lie within 0 to 100");
    const QImage src = pixelCopy(img);
    QImage out = src;
    const int w = src.width(), h = src.height();
    std::vector<int> height(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            height[static_cast<size_t>(y) * w + x] = qGray(at(src, x, y));
    const auto hAt = [&](int x, int y) {
        return height[static_cast<size_t>(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
    };
    const double az = azimuth * std::numbers::pi / 180, el = elevation * std::numbers::pi / 180;
    // y grows downwards, so a light from above-right has a negative y component.
    const double lx = std::cos(el) * std::cos(az), ly = -std::cos(el) * std::sin(az), lz = std::sin(el);
    const double scale = depth / (4.0 * 255.0); // a Sobel step over a full black-white edge gives 4 × 255
    const double m = mix / 100.0;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Sobel gradients: gx is the right column minus the left, gy the lower row minus the
            // upper, weighted 1, 2, 1; both are 0 on a flat area.
            const int gx = hAt(x + 1, y - 1) + 2 * hAt(x + 1, y) + hAt(x + 1, y + 1) - hAt(x - 1, y - 1) -
                           2 * hAt(x - 1, y) - hAt(x - 1, y + 1);
            const int gy = hAt(x - 1, y + 1) + 2 * hAt(x, y + 1) + hAt(x + 1, y + 1) - hAt(x - 1, y - 1) -
                           2 * hAt(x, y - 1) - hAt(x + 1, y - 1);
            const double nx = -gx * scale, ny = -gy * scale;
            // The surface normal (nx, ny, 1) dotted with the unit light vector and divided by the
            // normal's length; slopes facing away come out negative and are cut to 0.
            const double shade = std::max(0.0, (nx * lx + ny * ly + lz) / std::sqrt(nx * nx + ny * ny + 1.0));
            // Elevation is at least 1 degree, so lz > 0. Mix 50 and shade / lz = 1.4 give f = 0.5
            // + 0.7 = 1.2, turning channel 100 into 120.
            const double f = (1.0 - m) + m * shade / lz; // a flat area keeps its colour
            const QRgb p = line[x];
            const auto ch = [f](int c) { return std::clamp(static_cast<int>(std::lround(c * f)), 0, 255); };
            line[x] = qRgba(ch(qRed(p)), ch(qGreen(p)), ch(qBlue(p)), qAlpha(p));
        }
    }
    return out;
}

QImage lens(const QImage& img, int radius, double refraction) {
    check(radius >= 1, "the lens radius must be at least 1");
    check(refraction >= 1.0 && refraction <= 5.0, "the refraction must lie within 1 to 5");
    const QImage src = pixelCopy(img);
    QImage out = src;
    const double cx = (src.width() - 1) / 2.0;
    const double cy = (src.height() - 1) / 2.0;
    for (int y = 0; y < src.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < src.width(); ++x) {
            const double dx = x - cx;
            const double dy = y - cy;
            const double d = std::hypot(dx, dy);
            // Pixels at or past the radius keep the value copied into out.
            if (d >= radius) continue;
            // Inside the lens the distance from the centre shrinks most at the centre.
            const double scale = std::pow(d / radius, refraction - 1.0);
            line[x] = at(src, static_cast<int>(std::lround(cx + dx * scale)),
                         static_cast<int>(std::lround(cy + dy * scale)));
        }
    }
    return out;
}

} // namespace editor
