// Painting the layers and the selection outline of the image view.
#include "platform/imageview/viewrenderer.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace imageview {

namespace {

// Source-over blend of premultiplied pixels: each channel is src plus dst scaled by 255 − src
// alpha, rounded and capped at 255; opaque and fully transparent sources skip the arithmetic.
inline QRgb over(QRgb src, QRgb dst) {
    const uint a = qAlpha(src);
    if (a == 255) return src;
    if (a == 0) return dst;
    const uint inv = 255 - a;
    // Example: src alpha 128 gives inv 127; a dst channel of 200 contributes (200 × 127 + 127) /
    // 255 = 100.
    auto mix = [&](uint s, uint d) { return std::min(255u, s + (d * inv + 127) / 255); };
    return qRgba(int(mix(qRed(src), qRed(dst))), int(mix(qGreen(src), qGreen(dst))),
                 int(mix(qBlue(src), qBlue(dst))), int(mix(a, qAlpha(dst))));
}

} // namespace

// One table per axis suffices because a canvas column's layer column does not depend on the row,
// and the reverse; the first and last fields let later loops skip the uncovered margins.
ViewRenderer::Tables ViewRenderer::tablesFor(const QRect& area, double scale, const ViewGeometry& g,
                                             const LayerStack& layers, int index) {
    const ViewLayer& l = layers.layer(index);
    Tables t;
    t.cols.assign(static_cast<size_t>(area.width()), -1);
    t.rows.assign(static_cast<size_t>(area.height()), -1);
    // A null or sizeless layer leaves every entry and range at -1, which callers take as nothing
    // to draw.
    if (l.image.isNull() || l.size.isEmpty()) return t;
    // sx and sy are the layer image's pixels per unit of l.size, for an image stored at another
    // resolution than its size.
    const double sx = double(l.image.width()) / l.size.width();
    const double sy = double(l.image.height()) / l.size.height();
    const QPoint o = g.origin();
    const QPoint s = g.scroll();
    const double f = g.factor();
    // Each device pixel shows the layer pixel under its top-left corner (the view's one mapping rule).
    for (int c = 0; c < area.width(); ++c) {
        // The device column is divided by scale to get a view position, then taken to bitmap units
        // by the inverse of v = origin − scroll + b × f.
        const double bx = ((area.left() + c) / scale - o.x() + s.x()) / f;
        // Layer 0 is mapped as the bitmap itself; other layers are shifted by their position and
        // scaled by sx.
        const int x = index == 0 ? floorTolerant(bx) : floorTolerant((bx - l.position.x()) * sx);
        if (x < 0 || x >= l.image.width()) continue;
        t.cols[static_cast<size_t>(c)] = x;
        if (t.firstCol < 0) t.firstCol = c;
        t.lastCol = c;
    }
    for (int r = 0; r < area.height(); ++r) {
        const double by = ((area.top() + r) / scale - o.y() + s.y()) / f;
        const int y = index == 0 ? floorTolerant(by) : floorTolerant((by - l.position.y()) * sy);
        if (y < 0 || y >= l.image.height()) continue;
        t.rows[static_cast<size_t>(r)] = y;
        if (t.firstRow < 0) t.firstRow = r;
        t.lastRow = r;
    }
    return t;
}

const QImage& ViewRenderer::premultiplied(const QImage& image) {
    // One conversion is cached by the image's cacheKey, so repainting an unchanged image of
    // another format converts it once.
    if (convertedKey_ != image.cacheKey() || converted_.isNull()) {
        converted_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        convertedKey_ = image.cacheKey();
    }
    return converted_;
}

void ViewRenderer::sampleLayer(QImage& canvas, const Tables& t, const QImage& image) {
    if (t.firstCol < 0 || t.firstRow < 0) return;
    QList<QRgb> table;
    // The table is premultiplied to match the canvas and padded with opaque black to 256 entries,
    // so any index byte reads a valid entry.
    for (QRgb c : image.colorTable())
        table.append(qPremultiply(c));
    while (table.size() < 256)
        table.append(qRgba(0, 0, 0, 255));
    const QImage::Format format = image.format();
    // These formats are read straight from their bytes below; any other goes through the
    // premultiplied ARGB copy.
    const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                        format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_Indexed8 ||
                        format == QImage::Format_Mono || format == QImage::Format_MonoLSB ||
                        format == QImage::Format_Grayscale8;
    const QImage& src = direct ? image : premultiplied(image);
    const QImage::Format sf = src.format();
    for (int r = t.firstRow; r <= t.lastRow; ++r) {
        const int y = t.rows[static_cast<size_t>(r)];
        if (y < 0) continue;
        const uchar* line = src.constScanLine(y);
        QRgb* out = reinterpret_cast<QRgb*>(canvas.scanLine(r));
        for (int c = t.firstCol; c <= t.lastCol; ++c) {
            const int x = t.cols[static_cast<size_t>(c)];
            if (x < 0) continue;
            QRgb p;
            switch (sf) {
            case QImage::Format_RGB32:
                // The top byte is forced to 0xFF so the pixel is opaque.
                p = reinterpret_cast<const QRgb*>(line)[x] | 0xFF000000u;
                break;
            case QImage::Format_ARGB32:
                p = qPremultiply(reinterpret_cast<const QRgb*>(line)[x]);
                break;
            case QImage::Format_Indexed8:
                p = table[line[x]];
                break;
            case QImage::Format_Mono:
                // Mono keeps the leftmost pixel in a byte's most significant bit, MonoLSB in its
                // least.
                p = table[(line[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case QImage::Format_MonoLSB:
                p = table[(line[x >> 3] >> (x & 7)) & 1];
                break;
            case QImage::Format_Grayscale8:
                p = qRgb(line[x], line[x], line[x]);
                break;
            default:
                // Only ARGB32_Premultiplied reaches here, listed directly or made by the
                // conversion, already in the canvas's format.
                p = reinterpret_cast<const QRgb*>(line)[x];
                break;
            }
            out[c] = over(p, out[c]);
        }
    }
}

void ViewRenderer::filterLayer(QImage& canvas, const QRect& area, double scale, const ViewGeometry& g,
                               const LayerStack& layers, int index, const Tables& t,
                               imaging::ResampleFilter filter) {
    if (t.firstCol < 0 || t.firstRow < 0) return;
    const ViewLayer& l = layers.layer(index);
    // An inverted range lets the first valid column or row set both bounds.
    int x0 = l.image.width(), x1 = -1, y0 = l.image.height(), y1 = -1;
    for (int c = t.firstCol; c <= t.lastCol; ++c)
        if (const int x = t.cols[static_cast<size_t>(c)]; x >= 0) x0 = std::min(x0, x), x1 = std::max(x1, x);
    for (int r = t.firstRow; r <= t.lastRow; ++r)
        if (const int y = t.rows[static_cast<size_t>(r)]; y >= 0) y0 = std::min(y0, y), y1 = std::max(y1, y);
    // Only the layer pixels that the visible canvas needs are resampled.
    const QRect source(QPoint(x0, y0), QPoint(x1, y1));
    const QPointF a = g.bitmapToViewF(layers.layerToBitmap(index, source.topLeft())) * scale;
    const QPointF b =
        g.bitmapToViewF(layers.layerToBitmap(index, source.bottomRight() + QPoint(1, 1))) * scale;
    // The target corners are the rounded device positions of the source's outer edges, at least
    // one pixel apart.
    const QPoint topLeft(static_cast<int>(std::lround(a.x())), static_cast<int>(std::lround(a.y())));
    const QSize size(std::max(1, static_cast<int>(std::lround(b.x())) - topLeft.x()),
                     std::max(1, static_cast<int>(std::lround(b.y())) - topLeft.y()));
    // Resampling reruns only when the layer image, the visible part, the target size or the filter
    // has changed.
    if (filtered_.key != l.image.cacheKey() || filtered_.source != source || filtered_.size != size ||
        filtered_.filter != filter) {
        filtered_.image = imaging::resample(l.image.copy(source), size.width(), size.height(), filter)
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        filtered_.key = l.image.cacheKey();
        filtered_.source = source;
        filtered_.size = size;
        filtered_.filter = filter;
    }
    QPainter p(&canvas);
    // Drawn at its device position relative to the canvas, over what earlier layers painted, by
    // QPainter's default source-over.
    p.drawImage(topLeft - area.topLeft(), filtered_.image);
}

void ViewRenderer::renderLayers(QImage& canvas, const QRect& area, double scale, const ViewGeometry& g,
                                const LayerStack& layers, QRgb background, imaging::ResampleFilter filter,
                                const std::function<void(int)>& afterLayer) {
    canvas.fill(QColor::fromRgba(background));
    // Example: zoom 200 % on a 2× screen gives f = 4.
    const double f = g.factor() * scale; // device pixels per bitmap pixel
    for (int i = 0; i < layers.count(); ++i) {
        const ViewLayer& l = layers.layer(i);
        if (!l.visible || l.image.isNull()) continue;
        const Tables t = tablesFor(area, scale, g, layers, i);
        // A layer counts as scaled when one image pixel does not cover exactly one device pixel;
        // only then does the filter apply, else direct sampling keeps pixels exact.
        const bool scaled = std::abs(f * l.size.width() / l.image.width() - 1.0) > 1e-9 ||
                            std::abs(f * l.size.height() / l.image.height() - 1.0) > 1e-9;
        if (filter != imaging::ResampleFilter::None && scaled)
            filterLayer(canvas, area, scale, g, layers, i, t, filter);
        else
            sampleLayer(canvas, t, l.image);
        if (afterLayer) afterLayer(i);
    }
}

void ViewRenderer::renderSelectionOutline(QImage& canvas, const QRect& area, double scale,
                                          const ViewGeometry& g, const LayerStack& layers, int layerIndex,
                                          const Selection& selection) const {
    if (selection.isEmpty() || layerIndex < 0 || layerIndex >= layers.count()) return;
    // The mask's rows and columns are indexed with the layer's pixel coordinates, so the sizes
    // must match.
    if (layers.layer(layerIndex).image.size() != selection.imageSize()) return;
    // What each device pixel shows of the mask, over one pixel more on every side so that a border is
    // found only where the selection really ends.
    const QRect ext = area.adjusted(-1, -1, 1, 1);
    const Tables t = tablesFor(ext, scale, g, layers, layerIndex);
    if (t.firstCol < 0 || t.firstRow < 0) return;
    const int w = area.width(), h = area.height();
    // sel is indexed like ext, one pixel wider on each side than the area, so neighbour tests at
    // the area's edges stay inside the buffer.
    std::vector<uchar> sel(static_cast<size_t>(w + 2) * (h + 2), 0);
    const QRect bounds = selection.boundingRect();
    for (int r = t.firstRow; r <= t.lastRow; ++r) {
        const int y = t.rows[static_cast<size_t>(r)];
        // Rows outside the bounding rectangle, including -1 for rows off the layer, stay 0 without
        // reading the mask.
        if (y < bounds.top() || y > bounds.bottom()) continue;
        const uchar* m = selection.mask().constScanLine(y);
        uchar* row = sel.data() + static_cast<size_t>(r) * (w + 2);
        for (int c = t.firstCol; c <= t.lastCol; ++c) {
            const int x = t.cols[static_cast<size_t>(c)];
            if (x >= bounds.left() && x <= bounds.right()) row[c] = m[x] ? 1 : 0;
        }
    }
    for (int r = 0; r < h; ++r) {
        const uchar* above = sel.data() + static_cast<size_t>(r) * (w + 2) + 1;
        const uchar* row = above + (w + 2);
        const uchar* below = row + (w + 2);
        QRgb* out = reinterpret_cast<QRgb*>(canvas.scanLine(r));
        for (int c = 0; c < w; ++c) {
            // A selected pixel is a border pixel when any 4-neighbour is unselected; interior and
            // unselected pixels keep what was painted.
            if (!row[c] || (row[c - 1] && row[c + 1] && above[c] && below[c])) continue;
            // Dashes run along diagonals: device x + y in blocks of four alternates colour, so
            // sums 0–3 are black and 4–7 white.
            const bool dark = (((area.left() + c + area.top() + r) >> 2) & 1) == 0;
            out[c] = dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
    }
}

} // namespace imageview
