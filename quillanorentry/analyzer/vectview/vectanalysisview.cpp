// The analyzer's view for the analysis: the vector view of the scan and the hidden composition view.
#include "quillanorentry/analyzer/vectview/vectanalysisview.h"

#include <QGuiApplication>
#include <QPainter>

#include "platform/cursors/screencursors.h"
#include "quillanorentry/analyzer/vectview/vectobjects.h"

namespace analyzer::vectview {

QRgb toRgb(std::uint32_t c) {
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

VectAnalysisView::VectAnalysisView(TImageEnVect& vect, imageview::ImageView& composition)
    : vect_(vect), composition_(composition) {}

VectAnalysisView::~VectAnalysisView() {
    // An override cursor left behind would stay for the whole program.
    while (busyDepth_ > 0) {
        QGuiApplication::restoreOverrideCursor();
        --busyDepth_;
    }
}

const QImage& VectAnalysisView::image() const {
    return vect_.image();
}

void VectAnalysisView::setBusy(bool busy) {
    if (busy) {
        cursors::beginBusy();
        ++busyDepth_;
    } else if (busyDepth_ > 0) {
        cursors::endBusy();
        --busyDepth_;
    }
}

void VectAnalysisView::removeAllObjects() {
    vect_.model().RemoveAllObjects();
}

void VectAnalysisView::removeObject(int handle) {
    // Only a live object: the layer's special handles (-2, -9) must not reach it from here.
    if (handle >= 0 && vect_.model().IsLiveObject(handle)) vect_.model().RemoveObject(handle);
}

void VectAnalysisView::prepareObjectDrawing() {
    // The clear brush of the scan's canvas belongs to the view's own painting: every painting below
    // draws outlines only.
    vect_.SetMouseInteractVt(vect_.MouseInteractVt() | miObjectSelect);
    vect_.SetMoveByCenterGrip(true);
}

int VectAnalysisView::addObject(const VectorObject& object) {
    return addVectorObject(vect_.model(), object);
}

std::vector<VectorObject> VectAnalysisView::objects() const {
    return readVectorObjects(vect_.model());
}

void VectAnalysisView::saveUndoState() {
    vect_.model().SaveObjectsState();
}

void VectAnalysisView::clearComposition() {
    composition_.setBackground(qRgb(255, 255, 255));
    composition_.blank();
}

bool VectAnalysisView::hasSelection() const {
    return !vect_.selection().isEmpty();
}

void VectAnalysisView::removeSelection() {
    vect_.deselect();
}

void VectAnalysisView::fillSelection(std::uint32_t colour) {
    if (vect_.image().isNull()) return;
    vect_.changeImage(vect_.selection().filled(vect_.image(), toRgb(colour)));
}

void VectAnalysisView::setBackgroundColour(std::uint32_t colour) {
    vect_.setBackground(toRgb(colour));
}

void VectAnalysisView::paint(const std::function<void(QPainter&)>& f) {
    if (vect_.image().isNull()) return;
    QImage canvas = vect_.image();
    // Indexed and 1-bit scans cannot take a painter; diagnostics need colour anyway.
    if (canvas.format() == QImage::Format_Indexed8 || canvas.format() == QImage::Format_Mono ||
        canvas.format() == QImage::Format_MonoLSB || canvas.format() == QImage::Format_Grayscale8 ||
        canvas.format() == QImage::Format_Grayscale16)
        canvas = canvas.convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&canvas);
        p.setBrush(Qt::NoBrush);
        f(p);
    }
    vect_.setImage(canvas);
}

void VectAnalysisView::paintLine(const QPointF& from, const QPointF& to, std::uint32_t colour) {
    paint([&](QPainter& p) {
        p.setPen(QColor(toRgb(colour)));
        p.drawLine(from, to);
    });
}

void VectAnalysisView::paintRectOutline(const QRectF& rect, std::uint32_t colour) {
    paint([&](QPainter& p) {
        p.setPen(QColor(toRgb(colour)));
        p.drawRect(rect);
    });
}

void VectAnalysisView::paintText(const QPointF& at, const QString& text, std::uint32_t colour, int fontSize) {
    paint([&](QPainter& p) {
        p.setPen(QColor(toRgb(colour)));
        if (fontSize > 0) {
            QFont font = p.font();
            font.setPointSize(fontSize);
            p.setFont(font);
        }
        p.drawText(at, text);
    });
}

void VectAnalysisView::refreshCounters() {
    if (onCountersChanged) onCountersChanged();
}

void VectAnalysisView::refresh() {
    vect_.viewport()->update();
}

} // namespace analyzer::vectview
