// Conversions to black and white: by a threshold, by an automatic threshold and by ordered dither.
#pragma once

#include <QImage>

namespace imaging {

// Every conversion gives a 1-bit image (Format_Mono, index 0 black, index 1 white) with the
// source's resolution; colours count by their luminance (0 to 255).

// White where the luminance is above the threshold, black elsewhere; any integer is accepted
// (below 0 everything is white, from 255 on everything black).
QImage convertToBlackWhite(const QImage& img, int threshold);

// The threshold that separates the image's luminances best into two classes (Otsu's method).
int automaticThreshold(const QImage& img);

// convertToBlackWhite with the automatic threshold.
QImage convertToBlackWhiteAuto(const QImage& img);

// Ordered dither with an 8 × 8 Bayer matrix: the share of white pixels follows the luminance.
QImage convertToBlackWhiteOrdered(const QImage& img);

} // namespace imaging
