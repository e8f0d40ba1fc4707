// The layers of the image view.
#include "platform/imageview/layerstack.h"

#include <stdexcept>

#include "platform/imageview/viewgeometry.h"
#include "platform/imaging/layers.h"
#include "platform/imaging/resample.h"

namespace imageview {

// The stack is never empty: it starts with a default base layer, so current() (0) and base()
// always name a real element before any image is set.
LayerStack::LayerStack() {
    layers_.push_back(ViewLayer{});
}

const ViewLayer& LayerStack::layer(int index) const {
    // Shared bounds check for the public const accessor; the message carries the rejected index.
    if (index < 0 || index >= count()) throw std::out_of_range("layer index " + std::to_string(index));
    return layers_[static_cast<size_t>(index)];
}

ViewLayer& LayerStack::at(int index) {
    if (index < 0 || index >= count()) throw std::out_of_range("layer index " + std::to_string(index));
    return layers_[static_cast<size_t>(index)];
}

void LayerStack::setCurrent(int index) {
    // Called only for its range check, which throws before current_ is touched, so a bad index
    // leaves the current layer as it was.
    at(index);
    current_ = index;
}

void LayerStack::assign(std::vector<ViewLayer> layers, int current) {
    layers_ = std::move(layers);
    if (layers_.empty()) layers_.push_back(ViewLayer{});
    // Forced whatever the restored list holds, so the base always keeps the rule of lying at (0,
    // 0) at its own image's size.
    layers_.front().position = QPoint(0, 0);
    layers_.front().size = layers_.front().image.size();
    // An index the list cannot hold falls back to the base; for example current 5 with three
    // layers becomes 0.
    current_ = current >= 0 && current < count() ? current : 0;
}

void LayerStack::setImage(int index, const QImage& image) {
    ViewLayer& l = at(index);
    l.image = image;
    // For the base this keeps its size equal to its image's; a layer above loses any display size
    // set by setSize.
    l.size = image.size();
}

int LayerStack::add(const QImage& image, QPoint position, const QString& name) {
    layers_.push_back(ViewLayer{image, position, image.size(), true, name});
    current_ = count() - 1;
    return current_;
}

void LayerStack::remove(int index) {
    if (index == 0) throw std::invalid_argument("the base layer cannot be removed");
    at(index);
    layers_.erase(layers_.begin() + index);
    // The index is at least 1 here, so current never becomes -1. For example, with layers 0..3 and
    // current 2, removing 2 makes 1 current; removing 1 makes current 1, which is still the same
    // layer, now shifted down.
    if (current_ == index)
        current_ = index - 1;
    else if (current_ > index)
        --current_;
}

void LayerStack::move(int from, int to) {
    // Both indices are checked before anything changes. The size is the same after the erase and
    // insert, so checking `to` against the old count is valid.
    if (from == 0 || to == 0) throw std::invalid_argument("the base layer stays at the bottom");
    at(from);
    at(to);
    ViewLayer l = std::move(layers_[static_cast<size_t>(from)]);
    layers_.erase(layers_.begin() + from);
    layers_.insert(layers_.begin() + to, std::move(l));
    // For example, moving 1 to 3 with current 2 shifts that layer down to 1; moving 3 to 1 with
    // current 2 shifts it up to 3.
    if (current_ == from)
        current_ = to;
    else if (from < current_ && to >= current_)
        --current_;
    else if (from > current_ && to <= current_)
        ++current_;
}

void LayerStack::setPosition(int index, QPoint position) {
    ViewLayer& l = at(index);
    // A call on the base is accepted and ignored rather than rejected.
    if (index != 0) l.position = position;
}

void LayerStack::setSize(int index, QSize size) {
    ViewLayer& l = at(index);
    if (index != 0) l.size = QSize(std::max(1, size.width()), std::max(1, size.height()));
}

void LayerStack::setVisible(int index, bool visible) {
    at(index).visible = visible;
}

void LayerStack::setName(int index, const QString& name) {
    at(index).name = name;
}

QImage LayerStack::merged(QRgb background) const {
    std::vector<imaging::Layer> above;
    // Layers without an image are left out; the base is passed separately as the layer everything
    // is drawn onto.
    for (int i = 1; i < count(); ++i) {
        const ViewLayer& l = layers_[static_cast<size_t>(i)];
        if (l.image.isNull()) continue;
        QImage img = l.image;
        if (l.size != img.size())
            img = imaging::resample(img, l.size.width(), l.size.height(), imaging::ResampleFilter::Bilinear);
        above.push_back(imaging::Layer{img, l.position, l.visible});
    }
    const ViewLayer& b = base();
    if (b.visible) return imaging::mergeLayers(b.image, above, background);
    // A hidden base still sets the extent from (0, 0); it is drawn as background.
    QImage blank(b.image.size(), QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return imaging::mergeLayers(blank, above, background);
}

QPoint LayerStack::mergeAll(QRgb background) {
    // Starting at 0 keeps the old base's origin inside the extent. Only visible layers with an
    // image can widen it; for example, a layer at (-10, 5) gives (10, 0).
    int left = 0;
    int top = 0;
    for (int i = 1; i < count(); ++i) {
        const ViewLayer& l = layers_[static_cast<size_t>(i)];
        if (!l.visible || l.image.isNull()) continue;
        left = std::min(left, l.position.x());
        top = std::min(top, l.position.y());
    }
    QImage result = merged(background);
    // Every old layer is dropped, names and positions included, and the merged base becomes
    // current.
    layers_.clear();
    layers_.push_back(ViewLayer{result, QPoint(0, 0), result.size(), true, {}});
    current_ = 0;
    return QPoint(-left, -top);
}

int LayerStack::layerAt(QPointF b) const {
    // Scans from the top of the drawing order down so the uppermost covering layer wins. Right and
    // bottom edges are exclusive.
    for (int i = count() - 1; i >= 0; --i) {
        const ViewLayer& l = layers_[static_cast<size_t>(i)];
        if (!l.visible || l.size.isEmpty()) continue;
        if (b.x() >= l.position.x() && b.y() >= l.position.y() && b.x() < l.position.x() + l.size.width() &&
            b.y() < l.position.y() + l.size.height())
            return i;
    }
    return -1;
}

QPointF LayerStack::bitmapToLayer(int index, QPointF b) const {
    const ViewLayer& l = layer(index);
    // sx is image pixels per display pixel. For example, an image 200 wide shown 100 wide gives sx
    // = 2, so a bitmap point 10 right of the position maps to layer x 20. An empty display size
    // falls back to 1.
    const double sx = l.size.width() > 0 ? double(l.image.width()) / l.size.width() : 1.0;
    const double sy = l.size.height() > 0 ? double(l.image.height()) / l.size.height() : 1.0;
    return QPointF((b.x() - l.position.x()) * sx, (b.y() - l.position.y()) * sy);
}

QPointF LayerStack::layerToBitmap(int index, QPointF p) const {
    const ViewLayer& l = layer(index);
    // This is the inverse scale, display pixels per image pixel, with the same fallback of 1 for
    // an image of zero size.
    const double sx = l.image.width() > 0 ? double(l.size.width()) / l.image.width() : 1.0;
    const double sy = l.image.height() > 0 ? double(l.size.height()) / l.image.height() : 1.0;
    return QPointF(l.position.x() + p.x() * sx, l.position.y() + p.y() * sy);
}

QPoint LayerStack::layerPixelAt(int index, QPointF b) const {
    const QPointF p = bitmapToLayer(index, b);
    return QPoint(floorTolerant(p.x()), floorTolerant(p.y()));
}

} // namespace imageview
