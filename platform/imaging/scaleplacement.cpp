// Where a scale bar goes beside an image.
#include "platform/imaging/scaleplacement.h"

namespace imaging {

ScalePlacement placeScale(int imageWidth, int imageHeight, quint32 scaleWidth, bool autoRotateScale) {
    const qint64 w = imageWidth, h = imageHeight, sw = scaleWidth;
    ScalePlacement p;
    p.turned = autoRotateScale && sw >= w && h > w;
    if (p.turned) {
        // The turned scale's height is the plain scale's width.
        p.position = QPoint(int(w + 1), int(sw / 2 < h / 2 ? h / 2 - sw / 2 : 1));
    } else {
        p.position = QPoint(int(sw / 2 < w / 2 ? w / 2 - sw / 2 : 1), int(h + 1));
    }
    return p;
}

} // namespace imaging
