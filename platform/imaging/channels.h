// Splitting an image into its colour channels, each as an 8-bit grey image.
#pragma once

#include <array>

#include <QImage>

namespace imaging {

// Red, green and blue.
std::array<QImage, 3> splitRgbChannels(const QImage& img);

// Hue, saturation and value. Hue (degrees, 0 up to 360) is spread over 0 to 255 (grey value
// round(hue × 255 / 360), so that hues just below 360 meet 0 again at 255); saturation and value are
// 0 to 255; pixels without colour have hue 0.
std::array<QImage, 3> splitHsvChannels(const QImage& img);

} // namespace imaging
