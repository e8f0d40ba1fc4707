// Scaling images to a new size with one of the twelve resample filters of the editor.
#pragma once

#include <QImage>

namespace imaging {

// In the order of the editor's filter list ("None" … "Bicubic", index 0 to 11).
enum class ResampleFilter {
    None,       // point sampling, no filtering; keeps the pixel format
    Triangle,   // tent kernel, widened when reducing
    Hermite,    // Hermite cubic
    Bell,       // quadratic bell
    BSpline,    // cubic B-spline (smooth, no ringing)
    Lanczos3,   // windowed sinc over three lobes
    Mitchell,   // Mitchell–Netravali cubic (B = C = 1/3)
    Nearest,    // box kernel: nearest pixel when enlarging, area average when reducing
    Linear,     // tent interpolation between the two nearest pixels, never widened
    FastLinear, // as Linear, 2 × 2 pixels in fixed point
    Bilinear,   // tent kernel, widened when reducing (as Triangle)
    Bicubic,    // Catmull–Rom cubic
};
inline constexpr int kResampleFilterCount = 12;
// The name under which the vector layer and the views know the filters.
using TResampleFilter = ResampleFilter;

// The filter at a position of the editor's list; std::invalid_argument outside 0 to 11.
ResampleFilter resampleFilterAt(int index);

// Scales the image to width × height. A width or height below 1 leaves the image unchanged.
// "None" keeps the pixel format; the other filters give 8-bit grey for grey images, ARGB32 for
// images with alpha and RGB32 otherwise. Resolution is kept.
QImage resample(const QImage& img, int width, int height, ResampleFilter filter);

} // namespace imaging
