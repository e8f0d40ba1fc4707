// TImageEnVect: the vector view's creation, its drawing settings, the mapping of bitmap to view
// points and the objects' undo state. Painting, effects, grips, mouse, keys, the measure hint and
// text editing each lie in a file of their own beside it.
#include "vectorlayer/view/imageenvect.h"

#include <algorithm>
#include <cmath>

#include <QGuiApplication>
#include <QLineEdit>
#include <QTextEdit>

// The model never paints or touches widgets itself: it asks through these signals, and the view
// repaints, ends drags, forwards the selection and the change, and stores undo state. The image's
// resolution is pushed into the model so measures follow the image's DPI.
TImageEnVect::TImageEnVect(QWidget* parent) : imageview::ImageView(parent) {
    connect(&model_, &TImageEnVectModel::updateRequested, this, [this] { viewport()->update(); });
    connect(&model_, &TImageEnVectModel::interactionEndRequested, this, &TImageEnVect::EndInteraction);
    connect(&model_, &TImageEnVectModel::selectionChanged, this, &TImageEnVect::selectObject);
    connect(&model_, &TImageEnVectModel::vectorialChanged, this, &TImageEnVect::vectorialChanged);
    connect(&model_, &TImageEnVectModel::sharedUndoStateTaken, this,
            [this](const QByteArray& state) { saveObjectsUndo(state); });
    connect(this, &ImageView::ioParamsChanged, this,
            [this] { model_.SetMeasureDpi(ioParams().dpiX, ioParams().dpiY); });
    // The hint follows the measure's settings and the selection it measures.
    connect(&model_, &TImageEnVectModel::measureSettingsChanged, this, [this] {
        // Only the area and line-length modes measure the selection, so only they recompute the
        // hint, at the point where it was last shown.
        if (hintVisible_ && (mouseVt_ & (miArea | miLineLen))) refreshMeasureHint(hintAt_);
    });
    connect(this, &ImageView::selectionChanged, this, [this] {
        if (hintVisible_ && (mouseVt_ & (miArea | miLineLen))) refreshMeasureHint(hintAt_);
    });
    // While the left button is held the timer restarts itself every 50 ms, so fast drawing lasts
    // until 50 ms after release; then fastDrawing_ is cleared and a full-quality repaint follows.
    fastTimer_.setInterval(50);
    fastTimer_.setSingleShot(true);
    connect(&fastTimer_, &QTimer::timeout, this, [this] {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
            fastTimer_.start();
            return;
        }
        fastDrawing_ = false;
        viewport()->update();
    });
    setFocusPolicy(Qt::StrongFocus);

    // Both editors are hidden children of the viewport with this view as event filter, so every
    // key typed into them passes through eventFilter first, where OnTextKeyDown can change or drop
    // it.
    lineEdit_ = new QLineEdit(viewport());
    lineEdit_->setFrame(false);
    lineEdit_->hide();
    lineEdit_->installEventFilter(this);
    connect(lineEdit_, &QLineEdit::textChanged, this, [this] { textEditorChanged(); });
    memoEdit_ = new QTextEdit(viewport());
    memoEdit_->setFrameShape(QFrame::NoFrame);
    memoEdit_->setAcceptRichText(false);
    memoEdit_->hide();
    memoEdit_->installEventFilter(this);
    connect(memoEdit_, &QTextEdit::cursorPositionChanged, this, [this] {
        // loadingEditor_ keeps the cursor moves made while the editor is filled from being
        // reported as the user's.
        if (editing_ >= 0 && !loadingEditor_) emit textEditCursorMoved();
    });
    // The editor lies over the object in view coordinates, so it is placed again whenever the zoom
    // changes.
    connect(this, &ImageView::zoomChanged, this, [this] { placeTextEditor(); });
}

TImageEnVect::~TImageEnVect() {
    // StopTextEdit writes any open editor's text back into its object before the view goes.
    destroying_ = true;
    StopTextEdit();
}

// Each drawing setting only stores its value and repaints; none emits a signal.
void TImageEnVect::SetObjAntialias(bool v) {
    antialias_ = v;
    viewport()->update();
}
void TImageEnVect::SetZoomObjectsWidth(bool v) {
    zoomWidth_ = v;
    viewport()->update();
}
void TImageEnVect::SetBitmapResampleFilter(imaging::ResampleFilter f) {
    bitmapFilter_ = f;
    viewport()->update();
}
void TImageEnVect::SetObjGripImage(const QImage& picture) {
    gripImage_ = picture;
    viewport()->update();
}
void TImageEnVect::SetMoveByCenterGrip(bool v) {
    moveByCenterGrip_ = v;
    viewport()->update();
}

int TImageEnVect::ViewPenWidth(int width, double zoom) const {
    // Without zoomed widths the stored width is drawn as it is, negative widths as 0.
    if (!zoomWidth_) return std::max(width, 0);
    // The zoomed width is rounded up with a 1e-9 tolerance and never falls below 1: width 3 at
    // zoom 0.5 gives ceil(1.5) = 2, width 0 gives 1, and a product of 3.0000000001 from rounding
    // error gives 3, not 4.
    return static_cast<int>(std::ceil(std::max(zoom * width, 1.0) - 1e-9));
}

// ---- mapping

double TImageEnVect::layerFactor(int layer) const {
    // Layer 0, or any layer when only one layer exists, uses the view factor. Another layer also
    // scales by its size over its image's width: factor 2 with a 400-wide layer holding a 200-wide
    // image gives 4.
    double f = viewGeometry().factor();
    if (layersInUse() && layer > 0 && layer < layerCount()) {
        const imageview::ViewLayer& l = layers().layer(layer);
        if (!l.image.isNull() && l.image.width() > 0) f *= double(l.size.width()) / l.image.width();
    }
    return f;
}

QPointF TImageEnVect::toViewF(int layer, QPointF b, const Target& t) const {
    // Into an image the view's scroll and layers play no part: the point is offset, then scaled by
    // the target's zoom.
    if (t.intoBitmap) return (b + QPointF(t.offset)) * t.zoom;
    if (layersInUse() && layer > 0 && layer < layerCount()) return layerToView(layer, b);
    return bitmapToViewF(b);
}

QPoint TImageEnVect::toView(int layer, QPointF b, const Target& t) const {
    const QPointF v = toViewF(layer, b, t);
    // Rounds up, with a 1e-7 tolerance so that 3.0000000001 stays 3 while 3.2 becomes 4.
    return QPoint(static_cast<int>(std::ceil(v.x() - 1e-7)), static_cast<int>(std::ceil(v.y() - 1e-7)));
}

bool TImageEnVect::objectInView(int h) const {
    const TIEVRect r = model_.GetObjRecord(h)->rect;
    const int layer = model_.ObjLayer(h);
    Target t;
    // The record's corners may be reversed, so min and max build the top-left and bottom-right
    // before mapping.
    const QRect v = QRect(toView(layer, QPointF(std::min(r.left, r.right), std::min(r.top, r.bottom)), t),
                          toView(layer, QPointF(std::max(r.left, r.right), std::max(r.top, r.bottom)), t));
    // A pen width of 3 gives a margin of 46 view pixels around the rectangle.
    const int margin = model_.ObjPenWidth(h) * 2 + 40; // shapes, labels and ruler ticks reach beyond
    return v.adjusted(-margin, -margin, margin, margin).intersects(viewport()->rect());
}

QByteArray TImageEnVect::captureObjectsState() const {
    // The model's ObjectsToStream is not const, hence the cast in this const override.
    return const_cast<TImageEnVectModel&>(model_).ObjectsToStream();
}

void TImageEnVect::restoreObjectsState(const QByteArray& state) {
    // Together with captureObjectsState, the pair of overrides through which ImageView takes and
    // gives back the objects for undo.
    model_.ReadObjectsFromBytes(state, false);
}

#include "moc_imageenvect.cpp" // moc's code for imageenvect.h, compiled with this file
