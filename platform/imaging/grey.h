// Conversion to grey.
#pragma once

#include <QImage>
#include <QRect>

namespace imaging {

// Gives every pixel of the area (the whole image when the area is empty) the grey of its luminance;
// alpha is kept. Grey images come back unchanged; an indexed image converted as a whole keeps its
// format with a grey colour table; other images become RGB32 (ARGB32 with alpha).
QImage convertToGray(const QImage& img, const QRect& area = {});

} // namespace imaging
