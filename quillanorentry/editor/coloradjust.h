// The colour adjustments of the editor's "Color Adjust" dialog: contrast and brightness, HSV and HSL
// shifts, RGB shifts, equalisation, gamma correction and sharpening. Each keeps the image's size; the
// result is RGB32 (ARGB32 when the image has alpha, which is kept).
#pragma once

#include <QImage>

namespace editor {

// contrast −100 to 100 (0 unchanged; 100 stretches the channels about the middle fourfold), brightness
// −255 to 255 added afterwards. Values outside the ranges throw std::invalid_argument.
QImage adjustContrast(const QImage& img, int contrast, int brightness);
// Hue turned by hue degrees (−180 to 180); saturation and value (or lightness with hsl) shifted by −255
// to 255.
QImage adjustHsv(const QImage& img, int hue, int saturation, int value, bool hsl = false);
// Each channel shifted by −255 to 255.
QImage adjustRgb(const QImage& img, int red, int green, int blue);
// The luminance histogram spread evenly over 0 to 255 (each channel mapped by the luminance's
// cumulative share).
QImage equalize(const QImage& img);
// out = 255 × (in / 255)^(1 / gamma), gamma 0.1 to 10.
QImage gammaCorrection(const QImage& img, double gamma);
// Unsharp mask over the 3 × 3 neighbourhood with strength 0 to 100 percent.
QImage sharpen(const QImage& img, int strength);

} // namespace editor
