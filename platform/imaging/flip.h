// Mirroring images; the pixel format, colour table and resolution are kept.
#pragma once

#include <QImage>

namespace imaging {

// Mirrors left to right ("Horizontal flip").
QImage flipHorizontal(const QImage& img);

// Mirrors top to bottom ("Vertical flip").
QImage flipVertical(const QImage& img);

} // namespace imaging
