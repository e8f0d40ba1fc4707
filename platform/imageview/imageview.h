// The shared image view: a scrollable, zoomable widget with layers, pixel selection and image undo.
#pragma once

#include <algorithm>
#include <functional>

#include <QAbstractScrollArea>
#include <QFlags>
#include <QImage>
#include <QPolygon>
#include <QRgb>
#include <QTimer>

#include "platform/imageview/layerstack.h"
#include "platform/imageview/selection.h"
#include "platform/imageview/undostack.h"
#include "platform/imageview/viewgeometry.h"
#include "platform/imageview/viewrenderer.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/resample.h"

namespace imageview {

// What the left mouse button does in the view; several may be on at once (a selection mode with
// moving and resizing of layers, zoom with scroll).
enum MouseInteractItem : unsigned {
    miZoom = 0x01,            // click zooms in about the point, right click zooms out
    miScroll = 0x02,          // drag scrolls
    miSelect = 0x04,          // drag selects a rectangle
    miSelectPolygon = 0x08,   // clicks (or a drag) add polygon points; a double click closes it
    miSelectCircle = 0x10,    // drag selects the ellipse inside the dragged rectangle
    miSelectMagicWand = 0x20, // click selects the area of similar colour
    miMoveLayers = 0x40,      // drag on a layer above the base moves it (and makes it current)
    miResizeLayers = 0x80,    // drag on a corner of the current layer resizes it
};
Q_DECLARE_FLAGS(MouseInteract, MouseInteractItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(MouseInteract)

// One image view. Holds the layers (the image), the selection on the current layer, the undo lists
// and the zoom and scroll state, and paints them; the logic lives in ViewGeometry, LayerStack,
// Selection and UndoStack, which this widget binds to the mouse, the wheel and the scroll bars.
// The vector layer derives from it and paints its objects in paintOverImage.
// Shift with a selection mode adds to the selection; Esc drops a polygon being drawn.
class ImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Each wheel notch multiplies or divides the zoom by this.
    static constexpr double kWheelZoomStep = 1.2;
    // Half size in view pixels of the corner grips of a layer being resized.
    static constexpr int kLayerGripSize = 4;
    // How long the view waits after a zoom or scroll before painting with a delayed zoom filter.
    static constexpr int kDelayedFilterMs = 250;

    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    // ---- the image: the current layer's
    const QImage& image() const { return layers_.currentImage(); }
    // Replaces the current layer's image without an undo state (loading, a new image). The selection
    // stays when the size is unchanged.
    void setImage(const QImage& image);
    // The image's file parameters (resolution, bit depth, file type), set by loading.
    const imaging::IOParams& ioParams() const { return ioParams_; }
    void setIOParams(const imaging::IOParams& params);
    // Reads a file into the current layer; on failure the view is unchanged.
    imaging::IoResult loadFromFile(const QString& path);
    // Writes the current layer's image with the view's file parameters, the format by the extension.
    imaging::IoResult saveToFile(const QString& path) const;
    // Empties the view: one base layer without image, no selection (the undo lists are kept).
    void blank();

    // A user's change of the current layer's image: the state before goes on the undo list.
    void changeImage(const QImage& result);
    // Runs op on the current layer's image and keeps its result within the selection (the whole result
    // without a selection or when op changed the size), as one undoable change. An exception of op
    // leaves everything as it was.
    void processSelection(const std::function<QImage(const QImage&)>& op);
    // The selected pixels (unselected ones transparent), or the whole image without a selection.
    QImage selectedImage() const;
    // Replaces the image by the selection's bounding rectangle, unselected pixels in the background
    // colour; drops the selection. Nothing without a selection.
    void cropToSelection();
    // Puts the selected pixels on a new layer at their place above the current one, whose selected area
    // takes the background colour when cut is set; the current layer stays current. One undoable change.
    // Returns the new layer, or -1 without a selection.
    int copySelectionToLayer(bool cut);

    QRgb background() const { return background_; }
    void setBackground(QRgb colour);

    // ---- zoom and scrolling
    double zoom() const { return geometry_.zoom(); } // percent
    void setZoom(double percent);                    // keeps the point at the viewport's centre
    void zoomAt(double percent, QPoint viewPoint);   // keeps the point under viewPoint
    void fit();
    void fitToWidth();
    void fitToHeight();
    // Whether the wheel zooms about the mouse position (else about the viewport's centre, the default).
    bool wheelZoomAboutCursor() const { return wheelAboutCursor_; }
    void setWheelZoomAboutCursor(bool on) { wheelAboutCursor_ = on; }
    imaging::ResampleFilter zoomFilter() const { return zoomFilter_; }
    void setZoomFilter(imaging::ResampleFilter filter);
    bool delayedZoomFilter() const { return delayedFilter_; }
    void setDelayedZoomFilter(bool on);
    QPoint scrollPosition() const { return geometry_.scroll(); }
    void setScrollPosition(QPoint position);
    // The widget size that shows the whole image at the current zoom: round(size × zoom / 100) + 1
    // plus the frame and the scroll bars that are always on.
    QSize idealSize() const;

    // ---- mapping (the rule is ViewGeometry's; view coordinates are the viewport's)
    const ViewGeometry& viewGeometry() const { return geometry_; }
    QPoint viewToBitmap(QPoint v) const { return geometry_.viewToBitmap(v); }
    QPoint bitmapToView(QPoint b) const { return geometry_.bitmapToView(b); }
    QPointF viewToBitmapF(QPointF v) const { return geometry_.viewToBitmapF(v); }
    QPointF bitmapToViewF(QPointF b) const { return geometry_.bitmapToViewF(b); }
    QRect bitmapToView(const QRect& r) const { return geometry_.bitmapToView(r); }
    // Between view coordinates and the pixels of a layer's own image.
    QPointF viewToLayer(int layer, QPointF v) const;
    QPointF layerToView(int layer, QPointF p) const;

    // ---- layers
    const LayerStack& layers() const { return layers_; }
    int layerCount() const { return layers_.count(); }
    int currentLayer() const { return layers_.current(); }
    void setCurrentLayer(int index);
    int addLayer(const QImage& image, QPoint position, const QString& name = {});
    // Replaces a layer's image without an undo state (a layer above the base takes the image's size as
    // its display size).
    void setLayerImage(int index, const QImage& image);
    // Removes a layer above the base. Virtual so that a view that keeps things per layer can drop
    // them first.
    virtual void removeLayer(int index);
    void moveLayer(int from, int to);
    void setLayerPosition(int index, QPoint position);
    void setLayerSize(int index, QSize size);
    void setLayerVisible(int index, bool visible);
    // Merges every layer into the base image (over the background colour) as one undoable change.
    void mergeAllLayers();

    // ---- selection (in pixels of the current layer's image)
    const Selection& selection() const { return selection_; }
    void selectRect(QPoint a, QPoint b, bool add = false);
    void selectEllipse(QPoint a, QPoint b, bool add = false);
    void selectPolygon(const QPolygon& points, bool add = false);
    void magicWand(QPoint seed, bool add = false);
    void deselect();
    int magicWandTolerance() const { return wandTolerance_; }
    void setMagicWandTolerance(int tolerance) { wandTolerance_ = std::clamp(tolerance, 0, 255); }
    bool selectionVisible() const { return selectionVisible_; }
    void setSelectionVisible(bool visible);

    // ---- undo
    const UndoStack& undoStack() const { return undo_; }
    int undoLimit() const { return undo_.limit(); }
    void setUndoLimit(int limit);
    bool canUndo() const { return undo_.canUndo(); }
    bool canRedo() const { return undo_.canRedo(); }
    // Saves the image (all layers) as an undo state; inside an UndoGroup only the first call counts.
    void saveUndo();
    // Saves a vector layer's state on the view's undo list (restored through restoreObjectsState).
    void saveObjectsUndo(const QByteArray& state);
    bool undo();
    bool redo();
    bool discardNewestUndo(UndoSource source);
    void clearUndo();

    // Several changes that undo as one: while a group is open, only the first saveUndo keeps a state.
    class UndoGroup {
    public:
        explicit UndoGroup(ImageView& view) : view_(view) { ++view_.undoGroupDepth_; }
        ~UndoGroup() {
            if (--view_.undoGroupDepth_ == 0) view_.undoGroupSaved_ = false;
        }
        UndoGroup(const UndoGroup&) = delete;
        UndoGroup& operator=(const UndoGroup&) = delete;

    private:
        ImageView& view_;
    };

    // ---- mouse
    MouseInteract mouseInteract() const { return mouseInteract_; }
    virtual void setMouseInteract(MouseInteract modes);
    // A polygon selection being drawn, in pixels of the current layer (empty when none).
    const QPolygon& polygonInProgress() const { return polygon_; }

    // Paints the view rectangle: background, each layer followed by paintOverLayer, the selection
    // outline, then paintOverImage, then what the mouse is drawing. paintEvent calls it on the viewport.
    void renderView(QPainter& painter, const QRect& area);

signals:
    void zoomChanged(double percent);
    void viewScrolled(QPoint position);
    void imageChanged();     // the image's pixels or layers changed by a user's change or an undo
    void layersChanged();    // layers added, removed, moved, resized, shown or hidden, or current changed
    void selectionChanged(); // made, extended or dropped
    void undoChanged();      // the undo or redo list changed
    void ioParamsChanged();  // the file parameters (resolution among them) were set or loaded

protected:
    // The paint hook: called on every paint after the image and the selection outline, with the
    // painter in view coordinates, so that a vector layer draws over the image.
    virtual void paintOverImage(QPainter& painter, const QRect& area);
    // Called after each visible layer is painted and before the next one, with the painter in view
    // coordinates, for things that belong to that layer and lie under the layers above it.
    virtual void paintOverLayer(QPainter& painter, int layer, const QRect& area);
    // A vector layer's state for the redo list when one of its undo states is taken back, and its
    // restoring.
    virtual QByteArray captureObjectsState() const { return {}; }
    virtual void restoreObjectsState(const QByteArray& state) { Q_UNUSED(state); }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Drag { None, Scroll, SelectRect, SelectEllipse, SelectPolygon, MoveLayer, ResizeLayer };

    void imageGeometryChanged();
    void syncScrollBars();
    void viewChanged();
    UndoState imageState() const;
    void restoreImageState(const UndoState& state);
    void restoreState(const UndoState& state);
    void resetSelectionIfResized();
    QPoint layerPixel(QPoint viewPoint) const;
    QPoint clampedLayerPixel(QPoint viewPoint) const;
    int layerGripAt(QPoint viewPoint) const;
    void finishPolygon();
    void paintInteraction(QPainter& painter);

    LayerStack layers_;
    Selection selection_;
    UndoStack undo_;
    ViewGeometry geometry_;
    ViewRenderer renderer_;
    // The pixels of a paint before they go to the screen, kept from one paint to the next (fresh memory
    // of a viewport's size is costly to touch); a paint uses its top left part.
    QImage canvas_;
    imaging::IOParams ioParams_;
    QRgb background_ = qRgb(255, 255, 255);
    bool wheelAboutCursor_ = false;
    imaging::ResampleFilter zoomFilter_ = imaging::ResampleFilter::None;
    bool delayedFilter_ = false;
    bool filterHeld_ = false; // a delayed filter waits for the view to stand still
    QTimer filterTimer_;
    bool selectionVisible_ = true;
    int wandTolerance_ = kDefaultMagicWandTolerance;
    int undoGroupDepth_ = 0;
    bool undoGroupSaved_ = false;
    bool syncing_ = false;

    MouseInteract mouseInteract_;
    Drag drag_ = Drag::None;
    QPoint pressView_;
    QPoint lastView_;
    QPoint pressScroll_;
    bool moved_ = false;
    bool addToSelection_ = false;
    QPolygon polygon_;
    QPoint pressPixel_;
    QPoint currentPixel_;
    QRect layerStart_;
    int grip_ = -1;
};

using TImageEnView = ImageView;

} // namespace imageview
