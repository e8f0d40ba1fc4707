// The pixel selection of the image view: a mask with the outlines it was made from, without widgets.
#pragma once

#include <vector>

#include <QImage>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRgb>
#include <QSize>

namespace imageview {

// Tolerance of the magic wand when the caller gives none: the largest difference of any colour
// channel from the clicked pixel that still joins the area.
inline constexpr int kDefaultMagicWandTolerance = 15;

// The selected pixels of one image (the view's current layer): a mask of the image's size, one byte
// per pixel, 255 selected and 0 not, and the polygons of the rectangle and polygon selections that made
// it (one sub-polygon per selection added; ellipse and magic-wand selections have a mask only).
// Each maker either replaces the selection or, with add, joins the new pixels to it.
//
// Pixels are selected by their index points: a rectangle from corner pixel a to corner pixel b selects
// both corners and everything between; a polygon selects the pixels whose index point lies inside it or
// on its edges; an ellipse selects the pixels inside or on the ellipse inscribed in the rectangle of
// index points. Everything is clipped to the image.
class Selection {
public:
    // Drops the selection and sizes the mask for an image of this size.
    void reset(QSize imageSize);
    QSize imageSize() const { return size_; }

    bool isEmpty() const { return count_ == 0; }
    int selectedCount() const { return count_; }
    QRect boundingRect() const { return bounds_; }
    bool contains(QPoint p) const;
    const QImage& mask() const { return mask_; } // Format_Grayscale8, or null when nothing was ever selected
    const std::vector<QPolygon>& polygons() const { return polygons_; }

    void selectRect(QPoint a, QPoint b, bool add = false);
    void selectEllipse(QPoint a, QPoint b, bool add = false);
    // At least three points; fewer select nothing (and, without add, clear).
    void selectPolygon(const QPolygon& points, bool add = false);
    // The pixels 4-connected to the seed whose every channel differs by at most tolerance from the
    // seed's colour (alpha counts as a channel). A seed outside the image selects nothing.
    void magicWand(const QImage& image, QPoint seed, int tolerance = kDefaultMagicWandTolerance,
                   bool add = false);
    void clear();

    // The image with every selected pixel set to the colour (the format kept when it can hold the
    // colour, else 32-bit).
    QImage filled(const QImage& image, QRgb colour) const;
    // The processed image through the mask: selected pixels from processed, others from original
    // (the two must have the same size; the result is 32-bit unless both share a format).
    QImage composed(const QImage& original, const QImage& processed) const;
    // The selected pixels cut out: the bounding rectangle as ARGB32, unselected pixels transparent.
    QImage extracted(const QImage& image) const;

private:
    void begin(bool add);
    void finish();
    QImage mask_;
    QSize size_;
    std::vector<QPolygon> polygons_;
    int count_ = 0;
    QRect bounds_;
};

} // namespace imageview
