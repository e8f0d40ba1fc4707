// Turning images: exact quarter turns that keep the pixel format, and free antialiased rotation.
#pragma once

#include <QImage>
#include <QRgb>

namespace imaging {

// Turns the image by quarterTurns × 90 degrees, counter-clockwise for positive counts. The pixel
// format, colour table and resolution are kept (a 1-bit image stays 1-bit); horizontal and vertical
// resolution swap on odd turns.
QImage rotateQuarterTurns(const QImage& img, int quarterTurns);

// Rotates by angle degrees, counter-clockwise positive, antialiased (bilinear). The result holds
// the whole turned image; its uncovered corners take the background colour. Multiples of 90 degrees
// are exact turns (rotateQuarterTurns). Grey images on a grey background stay 8-bit grey, images
// with alpha become ARGB32, others RGB32. A non-finite angle throws std::invalid_argument.
QImage rotate(const QImage& img, double angle, QRgb background);

} // namespace imaging
