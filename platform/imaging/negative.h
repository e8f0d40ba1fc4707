// Inverting the colours of an image.
#pragma once

#include <QImage>
#include <QRect>

namespace imaging {

// Inverts the colours of the area (the whole image when the area is empty); alpha is kept.
// An indexed image inverted as a whole keeps its format with an inverted colour table; 8- and
// 16-bit grey images keep their format; other images become RGB32 (ARGB32 with alpha).
QImage negative(const QImage& img, const QRect& area = {});

} // namespace imaging
