// Conversion to grey, on the colour table when the whole of an indexed image is converted.
#include "platform/imaging/grey.h"

#include "platform/imaging/pixelsupport.h"

namespace imaging {

QImage convertToGray(const QImage& img, const QRect& area) {
    // An empty area means the whole image; otherwise the area is clipped to the image, so an area
    // lying wholly outside returns the image as it is.
    const QRect rect = area.isEmpty() ? img.rect() : area & img.rect();
    if (img.isNull() || rect.isEmpty() || isGreyImage(img)) return img;
    // Greying the colour table changes every pixel that shares an index, so this is done only when
    // the whole image is converted.
    if (rect == img.rect() && img.depth() <= 8 && !img.colorTable().isEmpty()) {
        QImage out = img;
        QList<QRgb> table = out.colorTable();
        for (QRgb& c : table) {
            const int l = luma(c);
            c = qRgba(l, l, l, qAlpha(c));
        }
        out.setColorTable(table);
        return out;
    }
    QImage out = toRgb32(img);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        QRgb* p = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const int l = luma(p[x]);
            p[x] = qRgba(l, l, l, qAlpha(p[x]));
        }
    }
    return out;
}

} // namespace imaging
