// The vector view's measure hint: the area or length measured now, in a box beside the mouse.
#include "vectorlayer/view/imageenvect.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QFontMetrics>
#include <QPainter>

#include "vectorlayer/measure.h"

// ---- the measure hint

void TImageEnVect::refreshMeasureHint(QPoint at) {
    // Units per image pixel come from the model; the area and length functions scale by them, so
    // the hint is in model units and not in pixels.
    const double ux = model_.UnitsPerPixelX(), uy = model_.UnitsPerPixelY();
    const imageview::Selection& sel = selection();
    double value = 0.0;
    TIEVValType type = ievtLENGTH;
    // Area mode is tested first, so if both measure flags are set the hint shows the area.
    if (mouseVt_ & miArea) {
        type = ievtAREA;
        // Each selection polygon is copied point by point into floating-point form, keeping one
        // inner vector per polygon.
        std::vector<std::vector<QPointF>> polygons;
        for (const QPolygon& poly : sel.polygons()) {
            polygons.emplace_back();
            for (const QPoint& q : poly)
                polygons.back().emplace_back(q);
        }
        // An empty selection leaves the count unset, so SelectionArea gets std::nullopt rather
        // than a count of zero.
        std::optional<qint64> mask;
        if (!sel.isEmpty()) mask = sel.selectedCount();
        value = iev::SelectionArea(polygons, mask, ux, uy);
    } else if (mouseVt_ & miLineLen) {
        const QPolygon& drawing = polygonInProgress();
        std::vector<QPointF> points;
        // While a polyline is being drawn, its length runs open to the mouse, clamped into the
        // image; with no polyline, the last selection polygon is measured closed. With neither,
        // the value stays 0.
        if (!drawing.isEmpty()) {
            for (const QPoint& q : drawing)
                points.emplace_back(q);
            value = iev::PolylineLength(points, false, QPointF(bitmapAt(at)), ux, uy);
        } else if (!sel.polygons().empty()) {
            for (const QPoint& q : sel.polygons().back())
                points.emplace_back(q);
            value = iev::PolylineLength(points, true, std::nullopt, ux, uy);
        }
    }
    hintText_ = model_.PresentMeasure(value, type);
    hintAt_ = at;
    viewport()->update();
}

QRect TImageEnVect::MeasureHintRect() const {
    if (!hintVisible_ || hintText_.isEmpty()) return {};
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // Six pixels of padding on every side, matching the adjusted(6, 6, -6, -6) text rectangle in
    // paintMeasureHint.
    const QSize box(fm.horizontalAdvance(hintText_) + 12, fm.height() + 12);
    // At the mouse, moved so that the whole box stays inside the view.
    const QRect view = viewport()->rect();
    // Example: a view 400 wide, a box 100 wide and the mouse at x 350 give clamp(350, 0, 300), so
    // x is 300. std::max keeps the upper bound at least the lower one when the box is wider than
    // the view, as std::clamp requires.
    const int x = std::clamp(hintAt_.x(), view.left(), std::max(view.left(), view.right() + 1 - box.width()));
    const int y = std::clamp(hintAt_.y(), view.top(), std::max(view.top(), view.bottom() + 1 - box.height()));
    return QRect(QPoint(x, y), box);
}

void TImageEnVect::paintMeasureHint(QPainter& p) {
    const QRect box = MeasureHintRect();
    // The rectangle is empty when the hint is hidden or has no text, and then nothing is drawn.
    if (box.isEmpty()) return;
    // The state is saved so the composition mode, pens and font set here do not leak into the rest
    // of the paint.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(box, QColor(255, 255, 96));
    // A raised frame: light above and left, grey below and right.
    p.setPen(Qt::white);
    p.drawLine(box.topLeft(), box.topRight());
    p.drawLine(box.topLeft(), box.bottomLeft());
    p.setPen(Qt::gray);
    p.drawLine(box.bottomLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomRight());
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::black);
    p.drawText(box.adjusted(6, 6, -6, -6), Qt::AlignLeft | Qt::AlignTop, hintText_);
    p.restore();
}
