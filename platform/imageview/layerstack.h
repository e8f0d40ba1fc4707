// The layers of the image view: the base image and the images placed above it, without widgets.
#pragma once

#include <vector>

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

namespace imageview {

// One layer. Its image is shown stretched to its display size with its top-left corner at its position
// (bitmap coordinates of the base image). The base layer (index 0) always lies at (0, 0) at its
// image's size.
struct ViewLayer {
    QImage image;
    QPoint position;
    QSize size; // display size in bitmap pixels
    bool visible = true;
    QString name;

    QRect rect() const { return QRect(position, size); }
};

// The ordered layers of one view (first drawn first) and the current one, on which image changes,
// loading and the selection act. Never empty: layer 0 is the base image. Owned by the view.
class LayerStack {
public:
    LayerStack();

    int count() const { return static_cast<int>(layers_.size()); }
    const ViewLayer& layer(int index) const; // std::out_of_range outside 0..count()-1
    const std::vector<ViewLayer>& layers() const { return layers_; }
    const ViewLayer& base() const { return layers_.front(); }

    int current() const { return current_; }
    void setCurrent(int index); // std::out_of_range outside 0..count()-1
    const QImage& currentImage() const { return layers_[static_cast<size_t>(current_)].image; }

    // Replaces every layer (a restored undo state); an empty list leaves one empty base layer, and a
    // current index outside the list becomes 0.
    void assign(std::vector<ViewLayer> layers, int current);

    // Replaces a layer's image; a layer other than the base keeps its position and takes the new
    // image's size as its display size.
    void setImage(int index, const QImage& image);

    // Appends a layer on top, shown at its image's size, and makes it current. Returns its index.
    int add(const QImage& image, QPoint position, const QString& name = {});
    // Removes a layer other than the base; the current layer stays the same layer when it remains,
    // else the one below the removed one becomes current.
    void remove(int index);
    // Moves a layer other than the base to another place in the drawing order (1..count()-1).
    void move(int from, int to);
    void setPosition(int index, QPoint position); // the base stays at (0, 0)
    void setSize(int index, QSize size);          // sizes below 1 become 1; the base keeps its image's
    void setVisible(int index, bool visible);
    void setName(int index, const QString& name);

    // Every visible layer drawn into one image over the background colour: the image spans all visible
    // layers (layers at negative positions widen it to the left and top); a layer shown at another size
    // than its image's is scaled first.
    QImage merged(QRgb background) const;
    // Replaces all layers by the merged image as the base layer; returns where the old base image's
    // (0, 0) now lies in it.
    QPoint mergeAll(QRgb background);

    // The topmost visible layer that covers the bitmap point, or -1.
    int layerAt(QPointF bitmapPoint) const;
    // Between bitmap coordinates and the pixels of a layer's own image.
    QPointF bitmapToLayer(int index, QPointF b) const;
    QPointF layerToBitmap(int index, QPointF p) const;
    // The pixel of the layer's image under a bitmap point (may lie outside the image).
    QPoint layerPixelAt(int index, QPointF b) const;

private:
    ViewLayer& at(int index);
    std::vector<ViewLayer> layers_;
    int current_ = 0;
};

} // namespace imageview
