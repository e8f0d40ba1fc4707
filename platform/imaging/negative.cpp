// Inverting colours: on the colour table for whole indexed images, on the pixels otherwise.
#include "platform/imaging/negative.h"

#include "platform/imaging/pixelsupport.h"

namespace imaging {

QImage negative(const QImage& img, const QRect& area) {
    const QRect rect = area.isEmpty() ? img.rect() : area & img.rect();
    if (img.isNull() || rect.isEmpty()) return img;
    const QImage::Format f = img.format();
    // Only a whole indexed image is inverted through its table: a partial area would also change
    // pixels outside it that share an index, so it takes the pixel path below.
    if (rect == img.rect() && img.depth() <= 8 && !img.colorTable().isEmpty()) {
        QImage out = img;
        QList<QRgb> table = out.colorTable();
        for (QRgb& c : table)
            c = (c & 0xFF000000u) | (~c & 0x00FFFFFFu);
        out.setColorTable(table);
        return out;
    }
    if (f == QImage::Format_Grayscale8 || f == QImage::Format_Grayscale16) {
        QImage out = img;
        // The loops run to rect.bottom() and rect.right() inclusive, because QRect's right and
        // bottom are its last pixels.
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            if (f == QImage::Format_Grayscale8) {
                uchar* p = out.scanLine(y);
                for (int x = rect.left(); x <= rect.right(); ++x)
                    p[x] = uchar(255 - p[x]);
            } else {
                quint16* p = reinterpret_cast<quint16*>(out.scanLine(y));
                for (int x = rect.left(); x <= rect.right(); ++x)
                    p[x] = quint16(65535 - p[x]);
            }
        }
        return out;
    }
    QImage out = toRgb32(img);
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        QRgb* p = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x)
            p[x] ^= 0x00FFFFFFu;
    }
    return out;
}

} // namespace imaging
