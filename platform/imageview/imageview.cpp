// The shared image view widget: binds the view's models to painting, scroll bars, wheel and mouse.
#include "platform/imageview/imageview.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "platform/imaging/pagememory.h"

namespace imageview {

ImageView::ImageView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The timer backs the delayed zoom filter. Each viewChanged sets filterHeld_ and restarts it,
    // so scrolling or zooming paints without the filter. Once the view has been still for
    // kDelayedFilterMs, the timeout releases the hold and repaints with zoomFilter_.
    filterTimer_.setSingleShot(true);
    filterTimer_.setInterval(kDelayedFilterMs);
    connect(&filterTimer_, &QTimer::timeout, this, [this] {
        filterHeld_ = false;
        viewport()->update();
    });
    geometry_.setViewportSize(viewport()->size());
    // The selection starts sized to an empty image. resetSelectionIfResized compares this size
    // with image().size(), so the first image of any size resets it.
    selection_.reset(QSize());
}

ImageView::~ImageView() = default;

// ---- image

void ImageView::imageGeometryChanged() {
    // Only layer 0 gives the bitmap size that zoom, fitting and the scroll ranges work from. The
    // scroll bars are synced before viewChanged repaints.
    geometry_.setImageSize(layers_.base().image.size());
    syncScrollBars();
    viewChanged();
}

void ImageView::resetSelectionIfResized() {
    // A mask whose size still matches image() is kept. Otherwise it is rebuilt empty at the new
    // size, and selectionChanged is emitted only if something had been selected.
    if (selection_.imageSize() == image().size()) return;
    const bool had = !selection_.isEmpty();
    selection_.reset(image().size());
    if (had) emit selectionChanged();
}

void ImageView::setImage(const QImage& image) {
    // The new pixels go to the current layer, which is layer 0 only while that is current.
    layers_.setImage(layers_.current(), image);
    resetSelectionIfResized();
    imageGeometryChanged();
}

imaging::IoResult ImageView::loadFromFile(const QString& path) {
    QImage img;
    imaging::IOParams params;
    const imaging::IoResult r = imaging::readImageFile(path, img, params);
    // On failure neither the image nor ioParams_ changes. The params are taken only together with
    // a successfully read image.
    if (!r) return r;
    ioParams_ = params;
    setImage(img);
    emit ioParamsChanged();
    return r;
}

void ImageView::setIOParams(const imaging::IOParams& params) {
    ioParams_ = params;
    emit ioParamsChanged();
}

imaging::IoResult ImageView::saveToFile(const QString& path) const {
    // The file is written with the params of the last successful load or setIOParams call.
    return imaging::writeImageFile(path, image(), ioParams_);
}

void ImageView::blank() {
    polygon_.clear();
    drag_ = Drag::None;
    // An empty layer list with current 0. No undo state is saved, so blanking cannot be undone
    // here.
    layers_.assign({}, 0);
    const bool had = !selection_.isEmpty();
    selection_.reset(QSize());
    if (had) emit selectionChanged();
    imageGeometryChanged();
    emit layersChanged();
}

void ImageView::changeImage(const QImage& result) {
    // The undo state is taken before setImage, so undo brings back the layers as they were before
    // the change.
    saveUndo();
    setImage(result);
    emit imageChanged();
}

void ImageView::processSelection(const std::function<QImage(const QImage&)>& op) {
    const QImage before = image();
    QImage after = op(before);
    // The op always sees the whole image. A result of another size skips the composing: for
    // example, a 100×50 image turned into 50×100 replaces everything whatever the selection.
    if (!selection_.isEmpty() && after.size() == before.size()) after = selection_.composed(before, after);
    changeImage(after);
}

QImage ImageView::selectedImage() const {
    // Without a selection the whole image counts as selected.
    if (selection_.isEmpty()) return image();
    return selection_.extracted(image());
}

void ImageView::cropToSelection() {
    if (selection_.isEmpty()) return;
    const QRect r = selection_.boundingRect();
    QImage result = image().copy(r);
    // Pixels of the rectangle that are not selected take the background colour; a rectangular
    // selection keeps the pixel format.
    if (selection_.selectedCount() != r.width() * r.height()) {
        result = result.convertToFormat((result.hasAlphaChannel() || qAlpha(background_) != 255)
                                            ? QImage::Format_ARGB32
                                            : QImage::Format_RGB32);
        for (int y = 0; y < result.height(); ++y) {
            // The mask is in image coordinates, so each row is offset by the rectangle's top and
            // left.
            const uchar* m = selection_.mask().constScanLine(r.top() + y) + r.left();
            QRgb* row = reinterpret_cast<QRgb*>(result.scanLine(y));
            for (int x = 0; x < result.width(); ++x)
                if (!m[x]) row[x] = background_;
        }
    }
    // The undo state is saved before anything changes. The selection is reset to the cropped size
    // before setImage, so resetSelectionIfResized finds the sizes equal and does nothing. That is
    // why selectionChanged is emitted here itself.
    saveUndo();
    selection_.reset(result.size());
    setImage(result);
    emit selectionChanged();
    emit imageChanged();
}

int ImageView::copySelectionToLayer(bool cut) {
    if (selection_.isEmpty()) return -1;
    const int source = layers_.current();
    const QImage pixels = selection_.extracted(image());
    // The copy's position is the bounding rectangle's corner in the source layer, converted to
    // bitmap coordinates and rounded to whole pixels.
    const QPointF at = layers_.layerToBitmap(source, selection_.boundingRect().topLeft());
    UndoGroup group(*this);
    // One undo step is taken before both the cut and the new layer, so undoing restores the cut
    // pixels and the former layer list together.
    saveUndo();
    if (cut) setImage(selection_.filled(image(), background_));
    layers_.add(pixels, QPoint(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y()))));
    // add appends at the end. For example, with layers 0 to 2 and source 0 the copy lands at 3 and
    // is moved to 1.
    const int added = layers_.count() - 1;
    // The new layer sits just above the source layer.
    if (added != source + 1) layers_.move(added, source + 1);
    // The source stays the current layer; the returned index names the copy.
    layers_.setCurrent(source);
    viewport()->update();
    emit layersChanged();
    emit imageChanged();
    return source + 1;
}

void ImageView::setBackground(QRgb colour) {
    // Only the view is repainted. The colour takes effect in later cuts, crops and merges, not in
    // pixels already made.
    background_ = colour;
    viewport()->update();
}

// ---- zoom and scrolling

void ImageView::syncScrollBars() {
    // syncing_ tells resizeEvent, viewportEvent and scrollContentsBy to keep out while the bars
    // are being set, so they neither resync recursively nor read half-set bar values back into the
    // geometry.
    syncing_ = true;
    // Ranges first: a bar that appears or goes resizes the viewport, which clamps the scroll.
    for (int pass = 0; pass < 3; ++pass) {
        geometry_.setViewportSize(viewport()->size());
        const QPoint m = geometry_.maxScroll();
        horizontalScrollBar()->setRange(0, m.x());
        verticalScrollBar()->setRange(0, m.y());
        // The page step is at least 1 even for a viewport of no size. Arrow steps are 20 view
        // pixels.
        horizontalScrollBar()->setPageStep(std::max(1, geometry_.viewportSize().width()));
        verticalScrollBar()->setPageStep(std::max(1, geometry_.viewportSize().height()));
        horizontalScrollBar()->setSingleStep(20);
        verticalScrollBar()->setSingleStep(20);
        // The scroll area shows or hides its bars later through a queued call; lay them out now so
        // that the viewport has its final size before the scroll position is placed.
        QEvent layout(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &layout);
        if (viewport()->size() == geometry_.viewportSize()) break;
    }
    geometry_.setViewportSize(viewport()->size());
    // The values are set only after the ranges are final, so the geometry's scroll is not cut by a
    // range that is about to grow.
    horizontalScrollBar()->setValue(geometry_.scroll().x());
    verticalScrollBar()->setValue(geometry_.scroll().y());
    syncing_ = false;
}

void ImageView::viewChanged() {
    // Holding is pointless when the filter is None, so no timer runs then.
    if (delayedFilter_ && zoomFilter_ != imaging::ResampleFilter::None) {
        filterHeld_ = true;
        filterTimer_.start();
    }
    viewport()->update();
}

void ImageView::setZoom(double percent) {
    // Zooming keeps the viewport's centre fixed.
    zoomAt(percent, QPoint(geometry_.viewportSize().width() / 2, geometry_.viewportSize().height() / 2));
}

void ImageView::zoomAt(double percent, QPoint viewPoint) {
    // The pixel's centre (+0.5) is the point that should stay under the cursor. Its bitmap
    // position b is taken before the zoom.
    const QPointF at(viewPoint.x() + 0.5, viewPoint.y() + 0.5);
    const QPointF b = geometry_.viewToBitmapF(at);
    const double before = geometry_.zoom();
    const QPoint scrollBefore = geometry_.scroll();
    geometry_.zoomAt(percent, viewPoint);
    syncScrollBars();
    // The scroll bars may have come or gone: place the point again on the final viewport.
    geometry_.placeAt(b, at);
    // The second sync pushes the scroll that placeAt chose into the bars.
    syncScrollBars();
    viewChanged();
    // Signals go out only for real changes, so a zoom or scroll that ends where it started stays
    // silent.
    if (geometry_.zoom() != before) emit zoomChanged(geometry_.zoom());
    if (geometry_.scroll() != scrollBefore) emit viewScrolled(geometry_.scroll());
}

namespace {
// The area that fitting may fill: the viewport with the bars that show only when needed taken away.
QSize fitArea(const QAbstractScrollArea& area, const QSize& viewport) {
    QSize s = viewport;
    // Only bars shown under the as-needed policy are given back, since fitting may make them
    // disappear. For example, an 800×580 viewport with a visible 20 px as-needed horizontal bar
    // fits into 800×600. An always-on bar stays outside the area.
    if (area.horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded && area.horizontalScrollBar()->isVisible())
        s.rheight() += area.horizontalScrollBar()->sizeHint().height();
    if (area.verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && area.verticalScrollBar()->isVisible())
        s.rwidth() += area.verticalScrollBar()->sizeHint().width();
    return s;
}
} // namespace

void ImageView::fit() {
    geometry_.setViewportSize(viewport()->size());
    setZoom(geometry_.fitZoom(fitArea(*this, viewport()->size())));
    // setZoom keeps the centre, so the scroll is reset afterwards to start at the image's corner.
    setScrollPosition(QPoint(0, 0));
}

void ImageView::fitToWidth() {
    geometry_.setViewportSize(viewport()->size());
    // The bar's width is passed only under the as-needed policy. An always-on bar is already
    // outside the viewport, and an always-off one never shows.
    const int bar =
        verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded ? verticalScrollBar()->sizeHint().width() : 0;
    setZoom(geometry_.fitWidthZoom(fitArea(*this, viewport()->size()), bar));
    setScrollPosition(QPoint(0, 0));
}

void ImageView::fitToHeight() {
    geometry_.setViewportSize(viewport()->size());
    const int bar =
        horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded ? horizontalScrollBar()->sizeHint().height() : 0;
    setZoom(geometry_.fitHeightZoom(fitArea(*this, viewport()->size()), bar));
    setScrollPosition(QPoint(0, 0));
}

void ImageView::setZoomFilter(imaging::ResampleFilter filter) {
    zoomFilter_ = filter;
    viewport()->update();
}

void ImageView::setDelayedZoomFilter(bool on) {
    delayedFilter_ = on;
    // Turning the delay off releases a hold at once, so the next paint is filtered without waiting
    // for the timer.
    if (!on) filterHeld_ = false;
    viewport()->update();
}

void ImageView::setScrollPosition(QPoint position) {
    const QPoint before = geometry_.scroll();
    // The geometry may move the position it is given. The signal and repaint follow only if the
    // resulting scroll differs from before.
    geometry_.setScroll(position);
    syncScrollBars();
    if (geometry_.scroll() != before) {
        viewChanged();
        emit viewScrolled(geometry_.scroll());
    }
}

QSize ImageView::idealSize() const {
    const double f = geometry_.factor();
    const QSize img = geometry_.imageSize();
    // The image at the current factor plus one pixel and the frame on both sides. For example,
    // 400×300 at factor 0.5 with no frame gives 201×151. Only always-on bars are added, since at
    // this size as-needed bars would not show.
    int w = static_cast<int>(std::lround(img.width() * f)) + 1 + 2 * frameWidth();
    int h = static_cast<int>(std::lround(img.height() * f)) + 1 + 2 * frameWidth();
    if (verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) w += verticalScrollBar()->sizeHint().width();
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) h += horizontalScrollBar()->sizeHint().height();
    return QSize(w, h);
}

QPointF ImageView::viewToLayer(int layer, QPointF v) const {
    // View and layer coordinates are related through bitmap (layer 0) coordinates, the layer's
    // placement being applied by layers_.
    return layers_.bitmapToLayer(layer, geometry_.viewToBitmapF(v));
}

QPointF ImageView::layerToView(int layer, QPointF p) const {
    return geometry_.bitmapToViewF(layers_.layerToBitmap(layer, p));
}

// ---- layers

void ImageView::setCurrentLayer(int index) {
    // Choosing the current layer again keeps the polygon and selection. Any other choice drops
    // both, since their points are pixels of the old layer.
    if (index == layers_.current()) return;
    layers_.setCurrent(index);
    polygon_.clear();
    const bool had = !selection_.isEmpty();
    // The selection is emptied even when the new layer has the same size.
    selection_.reset(image().size());
    if (had) emit selectionChanged();
    viewport()->update();
    emit layersChanged();
}

int ImageView::addLayer(const QImage& image, QPoint position, const QString& name) {
    const int index = layers_.add(image, position, name);
    // Layer edits from here to setLayerVisible save no undo state and emit only layersChanged, not
    // imageChanged.
    resetSelectionIfResized();
    viewport()->update();
    emit layersChanged();
    return index;
}

void ImageView::setLayerImage(int index, const QImage& image) {
    layers_.setImage(index, image);
    resetSelectionIfResized();
    // Only layer 0 sets the bitmap size and scroll ranges; other layers just need a repaint.
    if (index == 0)
        imageGeometryChanged();
    else
        viewport()->update();
}

void ImageView::removeLayer(int index) {
    layers_.remove(index);
    resetSelectionIfResized();
    viewport()->update();
    emit layersChanged();
}

void ImageView::moveLayer(int from, int to) {
    layers_.move(from, to);
    viewport()->update();
    emit layersChanged();
}

void ImageView::setLayerPosition(int index, QPoint position) {
    layers_.setPosition(index, position);
    viewport()->update();
    emit layersChanged();
}

void ImageView::setLayerSize(int index, QSize size) {
    layers_.setSize(index, size);
    viewport()->update();
    emit layersChanged();
}

void ImageView::setLayerVisible(int index, bool visible) {
    layers_.setVisible(index, visible);
    viewport()->update();
    emit layersChanged();
}

void ImageView::mergeAllLayers() {
    // The undo state keeps the separate layers, so undoing splits the merge again. The merge uses
    // background_.
    saveUndo();
    layers_.mergeAll(background_);
    resetSelectionIfResized();
    imageGeometryChanged();
    emit layersChanged();
    emit imageChanged();
}

// ---- selection

void ImageView::selectRect(QPoint a, QPoint b, bool add) {
    // Points are pixels of the current layer. With add the shape joins the existing selection
    // instead of replacing it.
    selection_.selectRect(a, b, add);
    viewport()->update();
    emit selectionChanged();
}

void ImageView::selectEllipse(QPoint a, QPoint b, bool add) {
    selection_.selectEllipse(a, b, add);
    viewport()->update();
    emit selectionChanged();
}

void ImageView::selectPolygon(const QPolygon& points, bool add) {
    selection_.selectPolygon(points, add);
    viewport()->update();
    emit selectionChanged();
}

void ImageView::magicWand(QPoint seed, bool add) {
    // The seed is a pixel of image(), and wandTolerance_ limits how far a pixel's colour may
    // differ from the seed's to join.
    selection_.magicWand(image(), seed, wandTolerance_, add);
    viewport()->update();
    emit selectionChanged();
}

void ImageView::deselect() {
    // An unfinished polygon is dropped even when nothing is selected. selectionChanged goes out
    // only if a selection existed.
    polygon_.clear();
    if (selection_.isEmpty()) return;
    selection_.clear();
    viewport()->update();
    emit selectionChanged();
}

void ImageView::setSelectionVisible(bool visible) {
    selectionVisible_ = visible;
    viewport()->update();
}

// ---- undo

UndoState ImageView::imageState() const {
    // An image snapshot holds the whole layer list and the current index, with no objects data.
    return UndoState{UndoSource::Image, layers_.layers(), layers_.current(), {}};
}

void ImageView::restoreImageState(const UndoState& state) {
    layers_.assign(state.layers, state.currentLayer);
    resetSelectionIfResized();
    imageGeometryChanged();
    emit layersChanged();
    emit imageChanged();
}

void ImageView::restoreState(const UndoState& state) {
    if (state.source == UndoSource::Image)
        restoreImageState(state);
    else
        restoreObjectsState(state.objects);
}

void ImageView::setUndoLimit(int limit) {
    undo_.setLimit(limit);
    emit undoChanged();
}

void ImageView::saveUndo() {
    // Inside a group only the first call pushes, so a group of changes undoes in one step. Outside
    // a group each call pushes.
    if (undoGroupDepth_ > 0) {
        if (undoGroupSaved_) return;
        undoGroupSaved_ = true;
    }
    undo_.push(imageState());
    emit undoChanged();
}

void ImageView::saveObjectsUndo(const QByteArray& state) {
    // Objects states are pushed every time, groups or not.
    undo_.push(UndoState{UndoSource::Objects, {}, 0, state});
    emit undoChanged();
}

bool ImageView::undo() {
    const UndoState* newest = undo_.newest();
    if (!newest) return false;
    // The state taken now is of the same kind as the entry being undone, either an image snapshot
    // or the captured objects data. It is handed to the stack in exchange for the state to
    // restore.
    UndoState current = newest->source == UndoSource::Image
                            ? imageState()
                            : UndoState{UndoSource::Objects, {}, 0, captureObjectsState()};
    std::optional<UndoState> state = undo_.undo(std::move(current));
    restoreState(*state);
    emit undoChanged();
    return true;
}

bool ImageView::redo() {
    const UndoState* newest = undo_.newestRedo();
    if (!newest) return false;
    // Mirrors undo, with the newest redo entry deciding which kind of state to capture.
    UndoState current = newest->source == UndoSource::Image
                            ? imageState()
                            : UndoState{UndoSource::Objects, {}, 0, captureObjectsState()};
    std::optional<UndoState> state = undo_.redo(std::move(current));
    restoreState(*state);
    emit undoChanged();
    return true;
}

bool ImageView::discardNewestUndo(UndoSource source) {
    // The stack decides, by the given source, whether there is an entry to drop. undoChanged goes
    // out only if one was dropped.
    const bool done = undo_.discardNewest(source);
    if (done) emit undoChanged();
    return done;
}

void ImageView::clearUndo() {
    undo_.clear();
    emit undoChanged();
}

// ---- painting

void ImageView::renderView(QPainter& painter, const QRect& area) {
    if (area.isEmpty()) return;
    // The image is painted in the device's pixels (two to a view pixel on a 200 % screen), so that a
    // scan shows as sharp as the screen can show it; what lies over it is painted in view
    // coordinates through the canvas's pixel ratio.
    const double scale = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // The area is rounded outward to device pixels. For example, area (10,10) 5×5 at ratio 1.5
    // spans 15 to 22, which is eight pixels for 7.5 scaled ones.
    const QRect pixels = scale == 1.0
                             ? area
                             : QRect(QPoint(static_cast<int>(std::floor(area.left() * scale)),
                                            static_cast<int>(std::floor(area.top() * scale))),
                                     QPoint(static_cast<int>(std::ceil((area.right() + 1) * scale)) - 1,
                                            static_cast<int>(std::ceil((area.bottom() + 1) * scale)) - 1));
    // canvas_ only grows and is reused across paints. If it cannot be had, nothing is painted.
    if (canvas_.width() < pixels.width() || canvas_.height() < pixels.height())
        canvas_ = imaging::newPageImage(std::max(canvas_.width(), pixels.width()),
                                        std::max(canvas_.height(), pixels.height()),
                                        QImage::Format_ARGB32_Premultiplied);
    if (canvas_.isNull()) return;
    // Two headers on the same pixels: the renderer's, one pixel to a pixel, and the painters' in
    // view coordinates.
    QImage canvas(canvas_.bits(), pixels.width(), pixels.height(), canvas_.bytesPerLine(),
                  QImage::Format_ARGB32_Premultiplied);
    QImage scaled(canvas_.bits(), pixels.width(), pixels.height(), canvas_.bytesPerLine(),
                  QImage::Format_ARGB32_Premultiplied);
    scaled.setDevicePixelRatio(scale);
    // topLeft is the device rectangle's corner in view coordinates. Painters on scaled are moved
    // by it, and the finished image is drawn there.
    const QPointF topLeft = QPointF(pixels.topLeft()) / scale;
    // While held, layers are resampled with None, the cheap path during scrolling and zooming.
    const imaging::ResampleFilter filter = filterHeld_ ? imaging::ResampleFilter::None : zoomFilter_;
    // The renderer calls back with a layer index. Each call opens a fresh painter in view
    // coordinates on the same pixels, so what paintOverLayer draws lies between that layer and the
    // ones after it.
    renderer_.renderLayers(canvas, pixels, scale, geometry_, layers_, background_, filter, [&](int layer) {
        QPainter p(&scaled);
        p.translate(-topLeft);
        paintOverLayer(p, layer, area);
    });
    // The outline is drawn into the device pixels after all layers, around the current layer's
    // selection.
    if (selectionVisible_)
        renderer_.renderSelectionOutline(canvas, pixels, scale, geometry_, layers_, layers_.current(),
                                         selection_);
    painter.drawImage(topLeft, scaled);
    // The overlay is clipped to the repainted area, and the painter's state is restored so nothing
    // it sets reaches the interaction drawing.
    painter.save();
    painter.setClipRect(area);
    paintOverImage(painter, area);
    painter.restore();
    paintInteraction(painter);
}

void ImageView::paintOverImage(QPainter& painter, const QRect& area) {
    Q_UNUSED(painter);
    Q_UNUSED(area);
}

void ImageView::paintOverLayer(QPainter& painter, int layer, const QRect& area) {
    Q_UNUSED(painter);
    Q_UNUSED(layer);
    Q_UNUSED(area);
}

void ImageView::paintInteraction(QPainter& painter) {
    QPen pen(Qt::black, 1, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const int cur = layers_.current();
    // centre maps a current-layer pixel to its centre in the view, so outlines run through pixel
    // centres at any zoom.
    auto centre = [&](QPoint px) { return layerToView(cur, QPointF(px) + QPointF(0.5, 0.5)); };
    // The rubber band shows only after the mouse has moved, so a plain click draws nothing.
    if ((drag_ == Drag::SelectRect || drag_ == Drag::SelectEllipse) && moved_) {
        const QRectF r(centre(pressPixel_), centre(currentPixel_));
        if (drag_ == Drag::SelectRect)
            painter.drawRect(r.normalized());
        else
            painter.drawEllipse(r.normalized());
    }
    if (!polygon_.isEmpty()) {
        QPolygonF line;
        for (const QPoint& p : polygon_)
            line << centre(p);
        // The open line ends at the last mouse position, to show the next edge while the outline
        // is being built.
        line << QPointF(lastView_);
        painter.drawPolyline(line);
    }
    // Layer 0 gets no frame: it is never moved or resized by mouse.
    if (cur > 0 && (mouseInteract_ & (miMoveLayers | miResizeLayers))) {
        const ViewLayer& l = layers_.layer(cur);
        const QRectF r(geometry_.bitmapToViewF(l.position),
                       geometry_.bitmapToViewF(l.position + QPoint(l.size.width(), l.size.height())));
        painter.drawRect(r);
        if (mouseInteract_ & miResizeLayers) {
            painter.setPen(Qt::black);
            painter.setBrush(Qt::white);
            // The grips are squares of 2·kLayerGripSize centred on the corners, the same reach
            // that layerGripAt tests.
            for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()})
                painter.drawRect(QRectF(c - QPointF(kLayerGripSize, kLayerGripSize),
                                        QSizeF(2 * kLayerGripSize, 2 * kLayerGripSize)));
        }
    }
}

void ImageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    renderView(painter, event->rect());
}

void ImageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // syncScrollBars sends a layout request that may resize the area, and it already updates the
    // geometry itself.
    if (syncing_) return;
    geometry_.setViewportSize(viewport()->size());
    syncScrollBars();
}

bool ImageView::viewportEvent(QEvent* event) {
    // The viewport also changes size when the scroll area lays out its bars on its own.
    if (event->type() == QEvent::Resize && !syncing_) {
        geometry_.setViewportSize(viewport()->size());
        syncScrollBars();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ImageView::scrollContentsBy(int dx, int dy) {
    Q_UNUSED(dx);
    Q_UNUSED(dy);
    // The bars are set from the geometry during a sync, so their values are not read back then.
    // The view repaints from the geometry, so dx and dy are not needed.
    if (syncing_) return;
    const QPoint before = geometry_.scroll();
    geometry_.setScroll(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    if (geometry_.scroll() != before) {
        viewChanged();
        emit viewScrolled(geometry_.scroll());
    }
}

// ---- mouse and keys

void ImageView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // An event with no vertical turn, such as a horizontal-only wheel, is ignored so that it goes
    // on to the parent.
    if (delta == 0) {
        event->ignore();
        return;
    }
    // 120 units are one notch, and zoom changes by kWheelZoomStep per notch. For example, −120
    // divides the zoom by the step once, and 60 multiplies it by the step's square root.
    const double steps = delta / 120.0;
    const QPoint at = wheelAboutCursor_ ? event->position().toPoint()
                                        : QPoint(geometry_.viewportSize().width() / 2,
                                                 geometry_.viewportSize().height() / 2);
    zoomAt(geometry_.zoom() * std::pow(kWheelZoomStep, steps), at);
    event->accept();
}

QPoint ImageView::layerPixel(QPoint viewPoint) const {
    // Not clamped: the point may lie outside the layer, as the magic wand's seed may.
    return layers_.layerPixelAt(layers_.current(), geometry_.viewToBitmapF(viewPoint));
}

QPoint ImageView::clampedLayerPixel(QPoint viewPoint) const {
    const QPoint p = layerPixel(viewPoint);
    const QSize s = image().size();
    // For example, a 100×50 image and a point at (120,−3) give (99,0). An empty image clamps to
    // (0,0).
    return QPoint(std::clamp(p.x(), 0, std::max(0, s.width() - 1)),
                  std::clamp(p.y(), 0, std::max(0, s.height() - 1)));
}

int ImageView::layerGripAt(QPoint viewPoint) const {
    const int cur = layers_.current();
    if (cur == 0) return -1;
    const ViewLayer& l = layers_.layer(cur);
    const QPointF a = geometry_.bitmapToViewF(l.position);
    const QPointF b = geometry_.bitmapToViewF(l.position + QPoint(l.size.width(), l.size.height()));
    // Corner indices run clockwise from top-left: 0 top-left, 1 top-right, 2 bottom-right, 3
    // bottom-left. The resize drag relies on this order. Where corners overlap on a tiny layer,
    // the first match wins.
    const QPointF corners[4] = {a, QPointF(b.x(), a.y()), b, QPointF(a.x(), b.y())};
    for (int i = 0; i < 4; ++i)
        if (std::abs(viewPoint.x() - corners[i].x()) <= kLayerGripSize &&
            std::abs(viewPoint.y() - corners[i].y()) <= kLayerGripSize)
            return i;
    return -1;
}

void ImageView::setMouseInteract(MouseInteract modes) {
    // Setting the same modes keeps a drag or polygon in progress. A change abandons them and turns
    // mouse tracking off, which only the polygon uses.
    if (modes == mouseInteract_) return;
    mouseInteract_ = modes;
    drag_ = Drag::None;
    polygon_.clear();
    viewport()->setMouseTracking(false);
    viewport()->update();
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    lastView_ = pos;
    if (event->button() == Qt::RightButton) {
        // A right click zooms out one step about the cursor and starts no drag.
        if (mouseInteract_ & miZoom) zoomAt(geometry_.zoom() / kWheelZoomStep, pos);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    pressView_ = pos;
    pressScroll_ = geometry_.scroll();
    moved_ = false;
    // Shift is read at the press, and the release or the finished polygon uses that choice.
    addToSelection_ = event->modifiers() & Qt::ShiftModifier;

    // Grips win over everything else. grip_ is set by the test itself and tells the drag which
    // corner moves.
    if ((mouseInteract_ & miResizeLayers) && (grip_ = layerGripAt(pos)) >= 0) {
        drag_ = Drag::ResizeLayer;
        layerStart_ = layers_.layer(layers_.current()).rect();
        return;
    }
    if (mouseInteract_ & miMoveLayers) {
        const int hit = layers_.layerAt(geometry_.viewToBitmapF(pos));
        // Only layers above layer 0 can be picked and moved. Picking one also empties the
        // selection through setCurrentLayer.
        if (hit > 0) {
            setCurrentLayer(hit);
            drag_ = Drag::MoveLayer;
            layerStart_ = layers_.layer(hit).rect();
            return;
        }
    }
    if (image().isNull()) {
        if (mouseInteract_ & (miScroll | miZoom)) drag_ = Drag::Scroll;
        return;
    }
    const QPoint px = clampedLayerPixel(pos);
    // A polygon already begun takes the click as its next point even when other selection modes
    // are on. A point equal to the last one is not repeated.
    if (!polygon_.isEmpty() && (mouseInteract_ & miSelectPolygon)) {
        if (polygon_.back() != px) polygon_ << px;
        drag_ = Drag::SelectPolygon;
        viewport()->update();
    } else if (mouseInteract_ & miSelect) {
        drag_ = Drag::SelectRect;
        pressPixel_ = currentPixel_ = px;
    } else if (mouseInteract_ & miSelectCircle) {
        drag_ = Drag::SelectEllipse;
        pressPixel_ = currentPixel_ = px;
    } else if (mouseInteract_ & miSelectPolygon) {
        polygon_ = QPolygon({px});
        drag_ = Drag::SelectPolygon;
        // Tracking delivers moves without a button, so the line to the cursor follows between
        // clicks.
        viewport()->setMouseTracking(true);
        viewport()->update();
    } else if (mouseInteract_ & miSelectMagicWand) {
        magicWand(layerPixel(pos), addToSelection_);
    } else if (mouseInteract_ & (miScroll | miZoom)) {
        drag_ = Drag::Scroll;
    }
}

void ImageView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    lastView_ = pos;
    // moved_ stays set once the mouse has left the press point, even if it comes back.
    if (pos != pressView_) moved_ = true;
    switch (drag_) {
    case Drag::None:
        if (!polygon_.isEmpty()) viewport()->update();
        break;
    case Drag::Scroll:
        // The content follows the cursor: dragging 30 px to the right lowers the scroll by 30.
        setScrollPosition(pressScroll_ - (pos - pressView_));
        break;
    case Drag::SelectRect:
    case Drag::SelectEllipse:
        currentPixel_ = clampedLayerPixel(pos);
        viewport()->update();
        break;
    case Drag::SelectPolygon: {
        // A drag draws the outline freehand.
        const QPoint px = clampedLayerPixel(pos);
        if ((event->buttons() & Qt::LeftButton) && polygon_.back() != px) polygon_ << px;
        viewport()->update();
        break;
    }
    case Drag::MoveLayer: {
        // The offset is computed from the start of the drag each time, so rounding does not add
        // up. For example, at factor 2 a drag of 5 view pixels moves the layer 3 pixels (2.5
        // rounded).
        const QPointF d = QPointF(pos - pressView_) / geometry_.factor();
        setLayerPosition(layers_.current(),
                         layerStart_.topLeft() + QPoint(static_cast<int>(std::lround(d.x())),
                                                        static_cast<int>(std::lround(d.y()))));
        break;
    }
    case Drag::ResizeLayer: {
        const QPointF d = QPointF(pos - pressView_) / geometry_.factor();
        const QPoint off(static_cast<int>(std::lround(d.x())), static_cast<int>(std::lround(d.y())));
        // Edges as exclusive coordinates; the dragged corner moves, the opposite one stays.
        int left = layerStart_.left(), top = layerStart_.top();
        int right = left + layerStart_.width(), bottom = top + layerStart_.height();
        (grip_ == 0 || grip_ == 3 ? left : right) += off.x();
        (grip_ == 0 || grip_ == 1 ? top : bottom) += off.y();
        const QRect r(QPoint(std::min(left, right), std::min(top, bottom)),
                      QSize(std::max(1, std::abs(right - left)), std::max(1, std::abs(bottom - top))));
        // Position and size are set separately, so each emits layersChanged and a repaint.
        setLayerPosition(layers_.current(), r.topLeft());
        setLayerSize(layers_.current(), r.size());
        break;
    }
    }
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const Drag drag = drag_;
    // A polygon stays in progress over several clicks and ends only by double click, Escape or a
    // change of mode.
    if (drag != Drag::SelectPolygon) drag_ = Drag::None;
    switch (drag) {
    case Drag::SelectRect:
    case Drag::SelectEllipse:
        currentPixel_ = clampedLayerPixel(pos);
        // A click without a change of pixel empties the selection, unless Shift asked to add.
        if (currentPixel_ != pressPixel_) {
            if (drag == Drag::SelectRect)
                selectRect(pressPixel_, currentPixel_, addToSelection_);
            else
                selectEllipse(pressPixel_, currentPixel_, addToSelection_);
        } else if (!addToSelection_) {
            deselect();
        }
        viewport()->update();
        break;
    case Drag::Scroll:
        // A left click that did not move zooms in one step, the counterpart of the right click's
        // zoom out.
        if (!moved_ && (mouseInteract_ & miZoom)) zoomAt(geometry_.zoom() * kWheelZoomStep, pos);
        break;
    default:
        break;
    }
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The double click supplies the last point and closes the outline. Other double clicks count
    // as a second press.
    if (event->button() == Qt::LeftButton && !polygon_.isEmpty()) {
        const QPoint px = clampedLayerPixel(event->position().toPoint());
        if (polygon_.back() != px) polygon_ << px;
        finishPolygon();
        return;
    }
    mousePressEvent(event);
}

void ImageView::finishPolygon() {
    const QPolygon points = polygon_;
    polygon_.clear();
    drag_ = Drag::None;
    viewport()->setMouseTracking(false);
    // Fewer than three points enclose nothing and are dropped without a selection change.
    if (points.size() >= 3)
        selectPolygon(points, addToSelection_);
    else
        viewport()->update();
}

void ImageView::keyPressEvent(QKeyEvent* event) {
    // Escape abandons an unfinished polygon without selecting. All other keys, and Escape without
    // a polygon, go to the scroll area.
    if (event->key() == Qt::Key_Escape && !polygon_.isEmpty()) {
        polygon_.clear();
        drag_ = Drag::None;
        viewport()->setMouseTracking(false);
        viewport()->update();
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace imageview

#include "moc_imageview.cpp" // moc's code for imageview.h, compiled with this file
