// Counting the colours of an image ("Calc Image colors").
#pragma once

#include <QImage>

namespace imaging {

// The number of distinct colours: 2 for a 1-bit image, the distinct RGB values of an image with
// 8 bits per colour channel (alpha not counted), 0 for every other kind of image (grey, indexed,
// 16-bit channels), which is what the editor's colour count shows.
int countColors(const QImage& img);

} // namespace imaging
