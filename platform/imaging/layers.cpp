// Merging image layers into one image.
#include "platform/imaging/layers.h"

#include <new>

#include <QPainter>

namespace imaging {

QImage mergeLayers(const QImage& base, const std::vector<Layer>& layers, QRgb background) {
    // The bounds start as the base's rectangle and only grow, so the base's origin always stays
    // inside. Example: a 100×50 base and a 20×10 layer at (-5, 45) give left -5, top 0, right 100,
    // bottom 55, so the result is 105×55.
    int left = 0, top = 0, right = base.width(), bottom = base.height();
    for (const Layer& l : layers) {
        if (!l.visible || l.image.isNull()) continue;
        left = std::min(left, l.position.x());
        top = std::min(top, l.position.y());
        right = std::max(right, l.position.x() + l.image.width());
        bottom = std::max(bottom, l.position.y() + l.image.height());
    }
    if (right - left < 1 || bottom - top < 1) return {};
    QImage out(right - left, bottom - top,
               qAlpha(background) == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // A null image here means its pixels could not be allocated, and that is reported as
    // bad_alloc.
    if (out.isNull()) throw std::bad_alloc();
    out.setDotsPerMeterX(base.dotsPerMeterX());
    out.setDotsPerMeterY(base.dotsPerMeterY());
    out.fill(QColor::fromRgba(background));
    {
        QPainter p(&out);
        // Everything is shifted by (-left, -top), so that a layer at a negative position lands
        // inside the image.
        if (!base.isNull()) p.drawImage(QPoint(-left, -top), base);
        for (const Layer& l : layers)
            if (l.visible && !l.image.isNull()) p.drawImage(l.position - QPoint(left, top), l.image);
    }
    if (out.format() != QImage::Format_RGB32) out = std::move(out).convertToFormat(QImage::Format_ARGB32);
    return out;
}

QImage appendBelow(const QImage& image, const QImage& appended, QRgb background) {
    // The appended image starts one column in and one row below the image, and that gap keeps the
    // background colour.
    return mergeLayers(image, {Layer{appended, QPoint(1, image.height() + 1), true}}, background);
}

} // namespace imaging
