// Merging image layers into one image (the view's layers, appended images and scale bars).
#pragma once

#include <vector>

#include <QImage>
#include <QPoint>
#include <QRgb>

namespace imaging {

// One layer above the base image: its image and the position of its top-left corner relative to
// the base image's top-left corner.
struct Layer {
    QImage image;
    QPoint position;
    bool visible = true;
};

// Merges the base image (at 0, 0) and the visible layers into one image that spans all of them:
// right and bottom edges are the largest x + width and y + height (the base included), and layers
// at negative positions widen it to the left or top. The image is first filled with the background
// colour; then the base and each layer, in order, are drawn at their positions (alpha blended).
// The result is RGB32, or ARGB32 when the background is not opaque.
QImage mergeLayers(const QImage& base, const std::vector<Layer>& layers, QRgb background);

// Appends an image below another: as a layer at x = 1, y = height + 1, merged.
QImage appendBelow(const QImage& image, const QImage& appended, QRgb background);

} // namespace imaging
