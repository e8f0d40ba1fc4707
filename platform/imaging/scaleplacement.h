// Where a scale bar goes beside an image: below it, or turned to its right for tall images.
#pragma once

#include <QPoint>
#include <QtGlobal>

namespace imaging {

struct ScalePlacement {
    bool turned = false; // the scale's quarter-turned copy is used
    QPoint position;     // top-left corner of the scale's layer relative to the image
};

// The turned scale is used when autoRotateScale is on, the scale is at least as wide as the image
// and the image is taller than wide. The plain scale goes one pixel below the image, centred when it
// is narrower than the image, else at x = 1; the turned one goes one pixel right of the image,
// centred when half its length is less than half the image's height, else at y = 1. Halves are
// whole-number halves (rounded down).
ScalePlacement placeScale(int imageWidth, int imageHeight, quint32 scaleWidth, bool autoRotateScale);

} // namespace imaging
