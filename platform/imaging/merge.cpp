// Mixing two images by a percentage.
#include "platform/imaging/merge.h"

#include "platform/imaging/pixelsupport.h"
#include "platform/imaging/resample.h"

namespace imaging {

QImage mergeImages(const QImage& active, const QImage& chosen, int activeShare, const QRect& area) {
    requireRange("merge share", activeShare, 0, 100);
    // A nonempty area is clipped to the image, so an area wholly outside it becomes empty and the
    // active image comes back unchanged.
    const QRect rect = area.isEmpty() ? active.rect() : area & active.rect();
    if (active.isNull() || chosen.isNull() || rect.isEmpty()) return active;
    QImage other = chosen.size() == rect.size()
                       ? chosen
                       : resample(chosen, rect.width(), rect.height(), ResampleFilter::Triangle);
    // After this the chosen image's rows are area-sized and read from column 0, while the output's
    // rows are offset by the area's top-left corner.
    other = other.convertToFormat(QImage::Format_RGB32);
    QImage out = toRgb32(active);
    const int s = activeShare, t = 100 - activeShare;
    // All terms are non-negative, so adding 50 before the division rounds half away from zero.
    auto mix = [s, t](int a, int b) { return (a * s + b * t + 50) / 100; };
    for (int y = 0; y < rect.height(); ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(rect.top() + y)) + rect.left();
        const QRgb* o = reinterpret_cast<const QRgb*>(other.constScanLine(y));
        for (int x = 0; x < rect.width(); ++x)
            d[x] = qRgba(mix(qRed(d[x]), qRed(o[x])), mix(qGreen(d[x]), qGreen(o[x])),
                         mix(qBlue(d[x]), qBlue(o[x])), qAlpha(d[x]));
    }
    return out;
}

} // namespace imaging
