// Histogram of an image's luminance or of one colour channel.
#pragma once

#include <array>

#include <QImage>

namespace imaging {

// In the order of the histogram dialog's channel list ("RGB (Gray)", "Red", "Green", "Blue").
enum class HistogramChannel { Gray, Red, Green, Blue };

// How many pixels have each value 0 to 255 of the channel (Gray: the luminance).
std::array<quint32, 256> histogram(const QImage& img, HistogramChannel channel);

} // namespace imaging
