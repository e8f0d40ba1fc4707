// Zoom, scrolling and the bitmap/view mapping of the image view.
#include "platform/imageview/viewgeometry.h"

#include <algorithm>
#include <cmath>

namespace imageview {

namespace {
// Far below a view pixel, far above the error of a product of a coordinate and a zoom factor.
constexpr double kTolerance = 1e-7;
} // namespace

// Adding the tolerance lets 2.99999999 floor to 3, while 2.5 still floors to 2.
int floorTolerant(double v) {
    return static_cast<int>(std::floor(v + kTolerance));
}

// Subtracting the tolerance keeps 3.00000001 at 3 instead of 4.
int ceilTolerant(double v) {
    return static_cast<int>(std::ceil(v - kTolerance));
}

double ViewGeometry::clampZoom(double percent) {
    // NaN would pass std::clamp unchanged and poison every mapping, so non-finite input falls back
    // to 100.
    if (!std::isfinite(percent)) return 100.0;
    return std::clamp(percent, kMinZoom, kMaxZoom);
}

void ViewGeometry::setImageSize(QSize size) {
    image_ = QSize(std::max(0, size.width()), std::max(0, size.height()));
    // Re-clamping keeps the scroll position within the new maxScroll when the image or viewport
    // shrinks.
    setScroll(scroll_);
}

void ViewGeometry::setViewportSize(QSize size) {
    viewport_ = QSize(std::max(0, size.width()), std::max(0, size.height()));
    setScroll(scroll_);
}

QSize ViewGeometry::extentAt(double percent) const {
    const double f = clampZoom(percent) / 100.0;
    // Example: width 10 at 33 % gives 3.3, ceiled to 4 view pixels so the partly covered last
    // pixel counts.
    return QSize(ceilTolerant(image_.width() * f), ceilTolerant(image_.height() * f));
}

QPoint ViewGeometry::origin() const {
    const QSize e = extent();
    // Integer halving: viewport 101 and extent 50 put the image at x 25; an extent wider than the
    // viewport gives 0 and scrolling takes over.
    return QPoint(std::max(0, (viewport_.width() - e.width()) / 2),
                  std::max(0, (viewport_.height() - e.height()) / 2));
}

QPoint ViewGeometry::maxScroll() const {
    const QSize e = extent();
    return QPoint(std::max(0, e.width() - viewport_.width()), std::max(0, e.height() - viewport_.height()));
}

void ViewGeometry::setScroll(QPoint scroll) {
    const QPoint m = maxScroll();
    scroll_ = QPoint(std::clamp(scroll.x(), 0, m.x()), std::clamp(scroll.y(), 0, m.y()));
}

void ViewGeometry::setZoom(double percent) {
    zoomAt(percent, QPoint(viewport_.width() / 2, viewport_.height() / 2));
}

void ViewGeometry::zoomAt(double percent, QPoint viewPoint) {
    // The point under the view pixel's centre stays under it.
    const QPointF centre(viewPoint.x() + 0.5, viewPoint.y() + 0.5);
    // The bitmap point is read before the zoom changes, since the mapping depends on zoom_;
    // placeAt then reads origin() at the new zoom.
    const QPointF b = viewToBitmapF(centre);
    zoom_ = clampZoom(percent);
    placeAt(b, centre);
}

void ViewGeometry::placeAt(QPointF b, QPointF v) {
    const QPoint o = origin();
    const double f = factor();
    // Solves v = origin − scroll + b × f for scroll and rounds to whole pixels, so the point may
    // land up to half a view pixel off before clamping.
    setScroll(QPoint(static_cast<int>(std::lround(b.x() * f + o.x() - v.x())),
                     static_cast<int>(std::lround(b.y() * f + o.y() - v.y()))));
}

QPointF ViewGeometry::bitmapToViewF(QPointF b) const {
    const QPoint o = origin();
    const double f = factor();
    return QPointF(o.x() - scroll_.x() + b.x() * f, o.y() - scroll_.y() + b.y() * f);
}

QPointF ViewGeometry::viewToBitmapF(QPointF v) const {
    const QPoint o = origin();
    const double f = factor();
    return QPointF((v.x() - o.x() + scroll_.x()) / f, (v.y() - o.y() + scroll_.y()) / f);
}

QPoint ViewGeometry::bitmapToView(QPoint b) const {
    const QPoint o = origin();
    const double f = factor();
    // Example at f = 1.5: bitmap pixel 3 begins at 4.5, so its first whole view pixel is 5, and
    // viewToBitmap(5) = floor(3.33) = 3 maps back.
    return QPoint(o.x() - scroll_.x() + ceilTolerant(b.x() * f),
                  o.y() - scroll_.y() + ceilTolerant(b.y() * f));
}

QPoint ViewGeometry::viewToBitmap(QPoint v) const {
    const QPoint o = origin();
    const double f = factor();
    return QPoint(floorTolerant((v.x() - o.x() + scroll_.x()) / f),
                  floorTolerant((v.y() - o.y() + scroll_.y()) / f));
}

QRect ViewGeometry::bitmapToView(const QRect& r) const {
    if (r.isEmpty()) return {};
    const QPoint a = bitmapToView(r.topLeft());
    // The end is the next pixel's start minus one: at f = 1.5 bitmap pixels 2..3 give view 3..5;
    // when both ends round to the same pixel the rectangle is empty.
    const QPoint b = bitmapToView(r.bottomRight() + QPoint(1, 1));
    return QRect(a, b - QPoint(1, 1));
}

QRect ViewGeometry::viewToBitmap(const QRect& r) const {
    if (r.isEmpty()) return {};
    return QRect(viewToBitmap(r.topLeft()), viewToBitmap(r.bottomRight()));
}

double ViewGeometry::fitZoom(QSize area) const {
    if (image_.isEmpty() || area.isEmpty()) return 100.0;
    return clampZoom(
        std::min(100.0 * area.width() / image_.width(), 100.0 * area.height() / image_.height()));
}

double ViewGeometry::fitWidthZoom(QSize area, int barExtent) const {
    if (image_.isEmpty() || area.isEmpty()) return 100.0;
    double z = 100.0 * area.width() / image_.width();
    // If fitting the width makes the image taller than the area, a vertical bar takes barExtent of
    // the width, so the zoom is recomputed on the narrower width, at least 1 pixel.
    if (barExtent > 0 && extentAt(z).height() > area.height())
        z = 100.0 * std::max(1, area.width() - barExtent) / image_.width();
    return clampZoom(z);
}

double ViewGeometry::fitHeightZoom(QSize area, int barExtent) const {
    if (image_.isEmpty() || area.isEmpty()) return 100.0;
    double z = 100.0 * area.height() / image_.height();
    if (barExtent > 0 && extentAt(z).width() > area.width())
        z = 100.0 * std::max(1, area.height() - barExtent) / image_.height();
    return clampZoom(z);
}

} // namespace imageview
