// The pixel selection of the image view.
#include "platform/imageview/selection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "platform/imageview/viewgeometry.h"

namespace imageview {

namespace {

// Sets bytes x0..x1 inclusive of row y to 255 in an 8-bit mask, one byte per pixel. The span is
// clipped to the mask, and rows or spans wholly outside are dropped, so callers may pass shapes
// that reach off the image.
void fillSpan(QImage& mask, int y, int x0, int x1) {
    if (y < 0 || y >= mask.height()) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, mask.width() - 1);
    if (x0 > x1) return;
    std::fill_n(mask.scanLine(y) + x0, x1 - x0 + 1, uchar(255));
}

// Points outside the mask are ignored.
void setMaskPixel(QImage& mask, int x, int y) {
    if (x >= 0 && y >= 0 && x < mask.width() && y < mask.height()) mask.scanLine(y)[x] = 255;
}

// The rectangle with both points as corners, whatever their order (QRect::normalized keeps a one-pixel
// rectangle given backwards as empty).
QRect spanning(QPoint a, QPoint b) {
    // For example, a = (7, 2) and b = (3, 9) give left 3, top 2, right 7, bottom 9, a rectangle of
    // 5 × 8 pixels, since the corner point is inclusive.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

bool is32Bit(const QImage& img) {
    return img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32;
}

QImage to32Bit(const QImage& img) {
    if (is32Bit(img)) return img;
    // Any other format is converted, keeping whether it has alpha, so rows can be read as QRgb.
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace

void Selection::reset(QSize imageSize) {
    // Negative sizes clamp to 0. The mask is only dropped here; begin allocates it again when a
    // selection is made.
    size_ = QSize(std::max(0, imageSize.width()), std::max(0, imageSize.height()));
    mask_ = QImage();
    polygons_.clear();
    count_ = 0;
    bounds_ = QRect();
}

void Selection::clear() {
    reset(size_);
}

bool Selection::contains(QPoint p) const {
    // The bounds test also keeps the mask read inside the mask. With no selected pixels the mask
    // may be null, so count_ is tested first.
    if (count_ == 0 || !bounds_.contains(p)) return false;
    return mask_.constScanLine(p.y())[p.x()] != 0;
}

void Selection::begin(bool add) {
    if (!add) polygons_.clear();
    // A mask that is missing or of another size is replaced by a zeroed one even when add is set.
    // Otherwise, add keeps the pixels already selected.
    if (mask_.isNull() || mask_.size() != size_) {
        mask_ = QImage(size_, QImage::Format_Grayscale8);
        mask_.fill(0);
    } else if (!add) {
        mask_.fill(0);
    }
}

// Recounts from the mask after every selection method, so count_ and bounds_ always match the
// mask. It scans every pixel of the mask each time.
void Selection::finish() {
    count_ = 0;
    int left = size_.width(), top = size_.height(), right = -1, bottom = -1;
    for (int y = 0; y < mask_.height(); ++y) {
        const uchar* row = mask_.constScanLine(y);
        int first = -1, last = -1;
        for (int x = 0; x < mask_.width(); ++x)
            if (row[x]) {
                if (first < 0) first = x;
                last = x;
                ++count_;
            }
        if (first < 0) continue;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    // An empty rectangle when nothing is selected makes contains() fail at once.
    bounds_ = count_ ? QRect(QPoint(left, top), QPoint(right, bottom)) : QRect();
}

void Selection::selectRect(QPoint a, QPoint b, bool add) {
    begin(add);
    const QRect r = spanning(a, b);
    for (int y = r.top(); y <= r.bottom(); ++y)
        fillSpan(mask_, y, r.left(), r.right());
    // The outline is stored as the clipped rectangle's four corners. The fill itself was clipped
    // by fillSpan, so a rectangle reaching off the image still selects its visible part.
    polygons_.push_back(QPolygon({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}));
    finish();
}

void Selection::selectEllipse(QPoint a, QPoint b, bool add) {
    begin(add);
    const QRect r = spanning(a, b);
    // For example, a = (0, 0) and b = (4, 2) give cx 2, cy 1, ra 2, rb 1. Rows 0 and 2 have t = 0,
    // so only pixel 2 is filled; row 1 has t = 1 and half = 2, so pixels 0..4 are filled.
    const double cx = (r.left() + r.right()) / 2.0;
    const double cy = (r.top() + r.bottom()) / 2.0;
    const double ra = (r.right() - r.left()) / 2.0;
    const double rb = (r.bottom() - r.top()) / 2.0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        double half = ra;
        // A single-row rectangle (rb 0) fills its whole width. A negative t means the row misses
        // the ellipse.
        if (rb > 0) {
            const double t = 1.0 - ((y - cy) / rb) * ((y - cy) / rb);
            if (t < -1e-9) continue;
            half = ra * std::sqrt(std::max(0.0, t));
        }
        fillSpan(mask_, y, ceilTolerant(cx - half), floorTolerant(cx + half));
    }
    finish();
}

void Selection::selectPolygon(const QPolygon& points, bool add) {
    begin(add);
    // Fewer than three points select nothing new. Without add this drops the selection; with add
    // the old one stays.
    if (points.size() < 3) {
        finish();
        return;
    }
    const QRect box = points.boundingRect();
    const int n = static_cast<int>(points.size());
    std::vector<double> xs;
    // Inside by the even-odd rule, each edge counted over a half-open span of rows.
    for (int y = std::max(box.top(), 0); y <= std::min(box.bottom(), size_.height() - 1); ++y) {
        xs.clear();
        for (int i = 0; i < n; ++i) {
            const QPoint p = points[i];
            const QPoint q = points[(i + 1) % n];
            // Horizontal edges match neither condition, so the division below never has a zero
            // q.y() - p.y(). For example, edge (0, 0)-(4, 4) crosses row 2 at x = 2.
            if ((p.y() <= y && y < q.y()) || (q.y() <= y && y < p.y()))
                xs.push_back(p.x() + double(y - p.y()) * (q.x() - p.x()) / (q.y() - p.y()));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up as inside spans (first with second, third with fourth). The
        // ceil and floor keep only pixels whose index lies within each span.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            fillSpan(mask_, y, ceilTolerant(xs[i]), floorTolerant(xs[i + 1]));
    }
    // Index points exactly on an edge belong to the polygon too.
    for (int i = 0; i < n; ++i) {
        const QPoint p = points[i];
        const QPoint d = points[(i + 1) % n] - p;
        // Stepping by d / g visits every whole-pixel point on the edge. For example, (0, 0) to (4,
        // 2) gives g = 2 and the pixels (0, 0), (2, 1), (4, 2). g = 0 means a repeated point.
        const int g = std::gcd(std::abs(d.x()), std::abs(d.y()));
        if (g == 0) {
            setMaskPixel(mask_, p.x(), p.y());
            continue;
        }
        for (int k = 0; k <= g; ++k)
            setMaskPixel(mask_, p.x() + k * d.x() / g, p.y() + k * d.y() / g);
    }
    polygons_.push_back(points);
    finish();
}

void Selection::magicWand(const QImage& image, QPoint seed, int tolerance, bool add) {
    begin(add);
    // A seed outside the image, or an image of a size other than the selection's, selects nothing
    // new.
    if (image.size() != size_ || !QRect(QPoint(0, 0), size_).contains(seed)) {
        finish();
        return;
    }
    const QImage img = to32Bit(image);
    const int w = img.width(), h = img.height();
    const QRgb s = reinterpret_cast<const QRgb*>(img.constScanLine(seed.y()))[seed.x()];
    // Each channel, alpha included, is compared with the seed's colour, not with its neighbour's.
    // For example, tolerance 10 and a seed red of 100 accept reds 90..110.
    auto matches = [&](QRgb c) {
        return std::abs(qRed(c) - qRed(s)) <= tolerance && std::abs(qGreen(c) - qGreen(s)) <= tolerance &&
               std::abs(qBlue(c) - qBlue(s)) <= tolerance && std::abs(qAlpha(c) - qAlpha(s)) <= tolerance;
    };
    // Scanline flood fill; visited pixels are marked in a mask of their own so that a joined selection
    // does not stop the fill.
    std::vector<uchar> seen(static_cast<size_t>(w) * h, 0);
    std::vector<QPoint> stack{seed};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(p.y()));
        uchar* seenRow = seen.data() + static_cast<size_t>(p.y()) * w;
        // A point can be pushed more than once before its row is filled, so it is checked again
        // when popped.
        if (seenRow[p.x()] || !matches(row[p.x()])) continue;
        int x0 = p.x(), x1 = p.x();
        while (x0 > 0 && !seenRow[x0 - 1] && matches(row[x0 - 1]))
            --x0;
        while (x1 + 1 < w && !seenRow[x1 + 1] && matches(row[x1 + 1]))
            ++x1;
        std::fill(seenRow + x0, seenRow + x1 + 1, uchar(1));
        fillSpan(mask_, p.y(), x0, x1);
        // For the rows above and below, only one point is pushed per run of matching unvisited
        // pixels within x0..x1. Parts of a run beyond that range are reached by the left and right
        // extension when the point is popped. Neighbours are joined across edges only, not across
        // corners.
        for (int ny : {p.y() - 1, p.y() + 1}) {
            if (ny < 0 || ny >= h) continue;
            const QRgb* nrow = reinterpret_cast<const QRgb*>(img.constScanLine(ny));
            const uchar* nseen = seen.data() + static_cast<size_t>(ny) * w;
            bool inRun = false;
            for (int x = x0; x <= x1; ++x) {
                const bool ok = !nseen[x] && matches(nrow[x]);
                if (ok && !inRun) stack.emplace_back(x, ny);
                inRun = ok;
            }
        }
    }
    finish();
}

QImage Selection::filled(const QImage& image, QRgb colour) const {
    // Returns a copy with the selected pixels set to colour, or the image unchanged when nothing
    // is selected or the sizes differ.
    if (count_ == 0 || image.size() != size_) return image;
    QImage out = image;
    const bool indexed = out.format() == QImage::Format_Indexed8 || out.format() == QImage::Format_Mono ||
                         out.format() == QImage::Format_MonoLSB;
    if (indexed) {
        const int index = static_cast<int>(out.colorTable().indexOf(colour));
        // An indexed image is filled in place only when the colour is already in its colour table;
        // otherwise it falls through to the 32-bit conversion below and changes format.
        if (index >= 0) {
            for (int y = bounds_.top(); y <= bounds_.bottom(); ++y) {
                const uchar* m = mask_.constScanLine(y);
                for (int x = bounds_.left(); x <= bounds_.right(); ++x)
                    if (m[x]) out.setPixel(x, y, static_cast<uint>(index));
            }
            return out;
        }
    }
    // Grey-level images keep their format only for an opaque grey colour.
    if (out.format() == QImage::Format_Grayscale8 && qAlpha(colour) == 255 &&
        qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour)) {
        for (int y = bounds_.top(); y <= bounds_.bottom(); ++y) {
            const uchar* m = mask_.constScanLine(y);
            uchar* row = out.scanLine(y);
            for (int x = bounds_.left(); x <= bounds_.right(); ++x)
                if (m[x]) row[x] = static_cast<uchar>(qRed(colour));
        }
        return out;
    }
    // The result is 32-bit, with alpha when the image has it or the colour is translucent.
    const bool alpha = out.hasAlphaChannel() || qAlpha(colour) != 255;
    out = out.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = bounds_.top(); y <= bounds_.bottom(); ++y) {
        const uchar* m = mask_.constScanLine(y);
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = bounds_.left(); x <= bounds_.right(); ++x)
            if (m[x]) row[x] = colour;
    }
    return out;
}

QImage Selection::composed(const QImage& original, const QImage& processed) const {
    // Copies processed pixels over the original under the mask. When nothing is selected or either
    // size differs, the original is returned untouched.
    if (count_ == 0 || original.size() != size_ || processed.size() != size_) return original;
    const bool sameLayout =
        original.format() == processed.format() && original.colorTable() == processed.colorTable();
    // With the same format and colour table, raw pixel bytes can be copied. For example, in 32-bit
    // x = 5 copies bytes 20..23.
    if (sameLayout && (original.depth() == 8 || original.depth() == 32)) {
        QImage out = original;
        const int bytes = original.depth() / 8;
        for (int y = bounds_.top(); y <= bounds_.bottom(); ++y) {
            const uchar* m = mask_.constScanLine(y);
            const uchar* src = processed.constScanLine(y);
            uchar* dst = out.scanLine(y);
            for (int x = bounds_.left(); x <= bounds_.right(); ++x)
                if (m[x]) std::copy_n(src + x * bytes, bytes, dst + x * bytes);
        }
        return out;
    }
    // One-bit pixels share bytes, so they are copied by index, one pixel at a time.
    if (sameLayout && original.depth() == 1) {
        QImage out = original;
        for (int y = bounds_.top(); y <= bounds_.bottom(); ++y) {
            const uchar* m = mask_.constScanLine(y);
            for (int x = bounds_.left(); x <= bounds_.right(); ++x)
                if (m[x]) out.setPixel(x, y, static_cast<uint>(processed.pixelIndex(x, y)));
        }
        return out;
    }
    // Other mixes convert both images to one 32-bit format, so the result may differ in format
    // from the original.
    const bool alpha = original.hasAlphaChannel() || processed.hasAlphaChannel();
    const QImage::Format f = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    QImage out = original.convertToFormat(f);
    const QImage src = processed.convertToFormat(f);
    for (int y = bounds_.top(); y <= bounds_.bottom(); ++y) {
        const uchar* m = mask_.constScanLine(y);
        const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = bounds_.left(); x <= bounds_.right(); ++x)
            if (m[x]) d[x] = s[x];
    }
    return out;
}

QImage Selection::extracted(const QImage& image) const {
    // The result is cropped to the bounding rectangle and made ARGB32. With no selection, or a
    // size mismatch, it is a null image.
    if (count_ == 0 || image.size() != size_) return {};
    QImage out = image.copy(bounds_).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        // The mask row is offset by the bounds, because the cropped image's (0, 0) is
        // bounds_.topLeft().
        const uchar* m = mask_.constScanLine(bounds_.top() + y) + bounds_.left();
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (!m[x]) row[x] = qRgba(0, 0, 0, 0);
    }
    return out;
}

} // namespace imageview
