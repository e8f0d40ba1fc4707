// Reducing the number of colours and converting to true colour.
#pragma once

#include <QImage>

namespace imaging {

// The editor's "Reduce colors" with n colours: n < 3 converts to black and white (luminance above
// 127 is white); 3 ≤ n ≤ 1024 leaves at most n colours (median cut; images that already have at
// most n colours keep them exactly); n > 1024 leaves the image unchanged. A result of at most 256
// colours is Indexed8 with one colour-table entry per colour, a larger one RGB32. Alpha is dropped.
QImage reduceColors(const QImage& img, int n);

// 24-bit colour: RGB32, or ARGB32 for images with alpha.
QImage convertToTrueColor(const QImage& img);

} // namespace imaging
