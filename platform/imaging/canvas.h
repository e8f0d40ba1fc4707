// Resizing the canvas of an image without scaling it.
#pragma once

#include <QImage>
#include <QRgb>

namespace imaging {

// Gives the image the size width × height: the old pixels stay at the top-left corner, new area
// takes the background colour, fully opaque. The pixel format is kept when it can hold the
// background colour (a 1-bit image with a white background stays 1-bit); otherwise the result is
// RGB32 (ARGB32 for images with alpha). A width or height below 1 leaves the image unchanged.
QImage resizeCanvas(const QImage& img, int width, int height, QRgb background);

} // namespace imaging
