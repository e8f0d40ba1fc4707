// Painting the layers and the selection outline of the image view into a pixel buffer, without widgets.
#pragma once

#include <functional>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include "platform/imageview/layerstack.h"
#include "platform/imageview/selection.h"
#include "platform/imageview/viewgeometry.h"
#include "platform/imaging/resample.h"

namespace imageview {

// Paints what a view shows, in the pixels of the device: `scale` device pixels to a view pixel (the
// screen's device pixel ratio, 1 on most screens, 2 on a 200 % screen), so that on a screen of
// more pixels a scan shows its own pixels rather than view pixels enlarged. Without a zoom filter
// every device pixel takes exactly the pixel that the view's mapping (ViewGeometry, LayerStack)
// gives the point at its top-left corner, so at scale 1 what is seen is what a click picks. With a
// filter, layers shown at another scale are resampled with it. Keeps the last conversions and
// resamplings for the next paint. Owned by the view.
class ViewRenderer {
public:
    // Paints the device pixels `area` (the view's pixels times scale) into canvas
    // (ARGB32_Premultiplied, area's size, its own pixel ratio 1): background colour everywhere,
    // then every visible layer in order, alpha blended; afterLayer (when given) runs after each
    // visible layer is painted, with its index.
    void renderLayers(QImage& canvas, const QRect& area, double scale, const ViewGeometry& g,
                      const LayerStack& layers, QRgb background, imaging::ResampleFilter filter,
                      const std::function<void(int)>& afterLayer = {});
    // Marks the border pixels of the selection (made on the given layer's image) in alternating black
    // and white dashes.
    void renderSelectionOutline(QImage& canvas, const QRect& area, double scale, const ViewGeometry& g,
                                const LayerStack& layers, int layerIndex, const Selection& selection) const;

private:
    struct Tables {
        std::vector<int> cols; // layer pixel column of each canvas column, -1 outside the layer
        std::vector<int> rows;
        int firstCol = -1, lastCol = -1, firstRow = -1, lastRow = -1; // canvas range inside the layer
    };
    static Tables tablesFor(const QRect& area, double scale, const ViewGeometry& g, const LayerStack& layers,
                            int index);
    void sampleLayer(QImage& canvas, const Tables& t, const QImage& image);
    void filterLayer(QImage& canvas, const QRect& area, double scale, const ViewGeometry& g,
                     const LayerStack& layers, int index, const Tables& t, imaging::ResampleFilter filter);
    const QImage& premultiplied(const QImage& image);

    qint64 convertedKey_ = 0;
    QImage converted_;
    struct Filtered {
        qint64 key = 0;
        QRect source;
        QSize size;
        imaging::ResampleFilter filter = imaging::ResampleFilter::None;
        QImage image;
    } filtered_;
};

} // namespace imageview
