// Mirroring images through Qt's mirror, which keeps every format including 1-bit.
#include "platform/imaging/flip.h"

namespace imaging {

QImage flipHorizontal(const QImage& img) {
    return img.mirrored(true, false);
}

QImage flipVertical(const QImage& img) {
    return img.mirrored(false, true);
}

} // namespace imaging
