// Mixing two images by a percentage (the editor's "Merge...").
#pragma once

#include <QImage>
#include <QRect>

namespace imaging {

// Mixes the chosen image into the active one within the area (the whole image when the area is
// empty): the chosen image is scaled to the area's size, and each colour channel becomes
// round(active × activeShare / 100 + chosen × (100 − activeShare) / 100). The active image's alpha
// is kept; the result is RGB32 (ARGB32 when the active image has alpha). A null chosen image or an
// area outside the image leaves the active image unchanged; a share outside 0 to 100 throws
// std::invalid_argument.
QImage mergeImages(const QImage& active, const QImage& chosen, int activeShare, const QRect& area = {});

} // namespace imaging
