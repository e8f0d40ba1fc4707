// Zoom, scrolling and the mapping between bitmap and view coordinates of the image view, without widgets.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

namespace imageview {

// Zoom limits in percent.
inline constexpr double kMinZoom = 0.01;
inline constexpr double kMaxZoom = 10000.0;

// The geometry of one view: the image's size in bitmap pixels, the visible area (viewport) in view
// pixels, the zoom and the scroll position. Owned by the view; tests drive it directly.
//
// One rule maps both ways: bitmap point b lies at the continuous view position
//     v = origin − scroll + b × zoom / 100,
// and a view pixel shows the bitmap pixel under its top-left corner, floor((v − origin + scroll) / f)
// with f = zoom / 100. So bitmap pixel b fills the view pixels from ceil(b × f) to ceil((b + 1) × f) − 1
// (after the origin and scroll shift), the image covers ceil(width × f) × ceil(height × f) view pixels,
// and at zooms of 100 % and above a bitmap pixel mapped to the view and back is itself. The origin
// centres an image smaller than the viewport; the scroll position is whole view pixels.
class ViewGeometry {
public:
    QSize imageSize() const { return image_; }
    void setImageSize(QSize size);
    QSize viewportSize() const { return viewport_; }
    void setViewportSize(QSize size);

    double zoom() const { return zoom_; }           // percent
    double factor() const { return zoom_ / 100.0; } // view pixels per bitmap pixel
    // Sets the zoom (clamped to kMinZoom..kMaxZoom) keeping the bitmap point at the viewport's centre
    // where it was.
    void setZoom(double percent);
    // Sets the zoom keeping the bitmap point under the view point where it was (as far as the
    // scroll range allows).
    void zoomAt(double percent, QPoint viewPoint);

    // Scrolls so that the bitmap point lies at the view position (as far as the scroll range allows).
    void placeAt(QPointF bitmapPoint, QPointF viewPosition);

    QPoint scroll() const { return scroll_; }
    void setScroll(QPoint scroll); // clamped to 0..maxScroll()
    QPoint maxScroll() const;

    // View pixels covered by the whole image at the current zoom.
    QSize extent() const { return extentAt(zoom_); }
    QSize extentAt(double percent) const;
    // Where bitmap (0, 0) lies when the scroll position is 0: centres an image narrower or lower than
    // the viewport.
    QPoint origin() const;

    QPointF bitmapToViewF(QPointF b) const;
    QPointF viewToBitmapF(QPointF v) const;
    // The first view pixel that shows bitmap pixel b.
    QPoint bitmapToView(QPoint b) const;
    // The bitmap pixel that view pixel v shows (may lie outside the image).
    QPoint viewToBitmap(QPoint v) const;
    // The view pixels that show the bitmap rectangle (empty when they are none at this zoom).
    QRect bitmapToView(const QRect& r) const;
    // The bitmap pixels shown by the view rectangle.
    QRect viewToBitmap(const QRect& r) const;

    // Zoom that fits the image into an area of view pixels: whole, by width, by height. The area is
    // the viewport without scroll bars that show only when needed; when fitting one side makes the
    // other overflow, the bar of the other side (barExtent pixels thick) takes its room first.
    // 100 for an empty image or area.
    double fitZoom(QSize area) const;
    double fitWidthZoom(QSize area, int barExtent = 0) const;
    double fitHeightZoom(QSize area, int barExtent = 0) const;

    static double clampZoom(double percent);

private:
    QSize image_;
    QSize viewport_;
    double zoom_ = 100.0;
    QPoint scroll_;
};

// floor and ceil of view and bitmap positions with a tolerance, so that products such as 100 × 0.33
// that miss a whole number by a rounding error land on it.
int floorTolerant(double v);
int ceilTolerant(double v);

} // namespace imageview
