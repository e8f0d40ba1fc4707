// The vector view's grips: painted on the selected objects, and found under the mouse.
#include "vectorlayer/view/imageenvect.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "vectorlayer/view/imageenvectdraw.h"

using namespace ievview;

namespace {

// Both grip colours are partly transparent (alpha 180), so the image shows through them.
const QColor kGripFill(255, 255, 186, 180);
const QColor kGripPen(0, 0, 0, 180);

} // namespace

// A custom grip image replaces only the round grips and is centred on c. The diamond centre grip
// is always drawn, and when an image is set its half size is half the image's larger side: 12 by 8
// gives 6.
void TImageEnVect::paintGrip(QPainter& p, QPointF c, bool diamond) {
    if (!gripImage_.isNull() && !diamond) {
        p.drawImage(QPointF(c.x() - gripImage_.width() / 2.0, c.y() - gripImage_.height() / 2.0), gripImage_);
        return;
    }
    const double g =
        gripImage_.isNull() ? kGripSize : std::max(gripImage_.width(), gripImage_.height()) / 2.0;
    p.setPen(QPen(kGripPen, 1));
    p.setBrush(kGripFill);
    if (diamond)
        p.drawPolygon(QPolygonF{QPointF(c.x(), c.y() - g), QPointF(c.x() + g, c.y()),
                                QPointF(c.x(), c.y() + g), QPointF(c.x() - g, c.y())});
    else
        p.drawEllipse(c, g, g);
}

void TImageEnVect::paintGrips(QPainter& p) {
    // Hidden objects show no grips. Grips are drawn only for selected objects that are alive,
    // visible, in view and not flagged to hide them.
    if (model_.ObjectsHidden()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, antialias_ && !fastDrawing_);
    const Target t;
    for (int i = 0; i < model_.SelectedCount(); ++i) {
        const int h = model_.SelObjects(i);
        const TIEVObject* o = model_.GetObjRecord(h);
        if (!o || !o->alive || (o->style & ievsHideGrips) || !(o->style & ievsVisible) || !objectInView(h))
            continue;
        // Grips sit on the centre of the object's corner pixel, which keeps them aligned with the
        // object's 1-pixel outlines.
        const auto at = [&](double x, double y) { return Centre(toView(o->layer, QPointF(x, y), t)); };
        // Selectable angles get one grip per set point. Lines, rulers and line labels get only
        // their two ends, and every other kind gets eight: the corners and the middles of the
        // sides.
        if (o->style & ievsSelectable) {
            if (o->kind == iekANGLE) {
                for (const TIEVPoint& q : o->anglePoints)
                    if (AngleSet(q)) paintGrip(p, at(q.x, q.y), false);
            } else {
                const TIEVRect r = o->rect;
                paintGrip(p, at(r.left, r.top), false);
                paintGrip(p, at(r.right, r.bottom), false);
                if (o->kind != iekLINE && o->kind != iekRULER && o->kind != iekLINELABEL) {
                    const double mx = (r.left + r.right) / 2.0, my = (r.top + r.bottom) / 2.0;
                    for (const QPointF& q : {at(r.right, r.top), at(r.left, r.bottom), at(r.left, my),
                                             at(r.right, my), at(mx, r.top), at(mx, r.bottom)})
                        paintGrip(p, q, false);
                }
            }
        }
        // The centre diamond is drawn whether or not the object is selectable.
        if (moveByCenterGrip_) {
            const TIEVRect r = o->rect;
            paintGrip(p, at((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0), true);
        }
    }
    // Point grips of the polyline being edited.
    if ((mouseVt_ & miEditPolyline) && model_.SelectedCount() == 1 &&
        model_.ObjKind(model_.SelObjects(0)) == iekPOLYLINE) {
        // Edit points are drawn at their stored coordinates as view pixels, with no mapping
        // through the zoom.
        const TIEVViewState* vs = model_.ObjViewState(model_.SelObjects(0));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::red);
        if (vs)
            for (const TIEVPoint& q : vs->editPoints)
                p.drawEllipse(Centre(QPoint(q.x, q.y)), 3.0, 3.0);
    }
    p.restore();
}

// Selected objects are tried in selection order and the first with a hit wins. A hit is a square
// of ±g around the grip's pixel centre: with g = 5 and a grip at (100.5, 50.5), a mouse at (104,
// 53) hits (dx 4, dy 3) but one at (106, 53) misses (dx 5.5).
int TImageEnVect::FindGripAt(QPoint v, int& hobj) const {
    hobj = IEV_NO_OBJECT;
    const Target t;
    const double g =
        gripImage_.isNull() ? kGripSize : std::max(gripImage_.width(), gripImage_.height()) / 2.0;
    const QPointF pv = Centre(v);
    for (int i = 0; i < model_.SelectedCount(); ++i) {
        const int h = model_.SelObjects(i);
        const TIEVObject* o = model_.GetObjRecord(h);
        if (!o || !o->alive || !objectInView(h)) continue;
        const auto near = [&](double x, double y) {
            const QPointF c = Centre(toView(o->layer, QPointF(x, y), t));
            return std::abs(c.x() - pv.x()) <= g && std::abs(c.y() - pv.y()) <= g;
        };
        const TIEVRect r = o->rect;
        const double mx = (r.left + r.right) / 2.0, my = (r.top + r.bottom) / 2.0;
        int grip = gripNone;
        // Later tests override earlier ones: on a small box whose corners crowd together, a side
        // or corner grip tested below replaces the start, end or move found here.
        if (near(r.left, r.top))
            grip = gripStart;
        else if (near(r.right, r.bottom))
            grip = gripEnd;
        else if (moveByCenterGrip_ ? near(mx, my) : [&] {
                     const QPointF b = layersInUse() ? viewToLayer(o->layer, v) : viewToBitmapF(v);
                     // The mouse's bitmap point is floored to its pixel, and the body counts as
                     // hit within less than one pixel of the object.
                     return ObjectDistance(model_, h, QPointF(std::floor(b.x()), std::floor(b.y()))) < 1.0;
                 }())
            grip = gripMove;
        if (o->kind != iekLINE && o->kind != iekRULER && o->kind != iekLINELABEL) {
            if (near(r.right, r.top))
                grip = gripRightTop;
            else if (near(r.left, r.bottom))
                grip = gripLeftBottom;
            else if (near(r.left, my))
                grip = gripLeft;
            else if (near(r.right, my))
                grip = gripRight;
            else if (near(mx, r.top))
                grip = gripTop;
            else if (near(mx, r.bottom))
                grip = gripBottom;
        }
        if (o->kind == iekANGLE) {
            // For an angle any rectangle grip only moves it; a set angle point under the mouse
            // selects that point's grip instead.
            grip = grip != gripNone ? gripMove : gripNone;
            for (int k = 0; k < 3; ++k)
                if (AngleSet(o->anglePoints[size_t(k)]) &&
                    near(o->anglePoints[size_t(k)].x, o->anglePoints[size_t(k)].y)) {
                    grip = gripAngle0 + k;
                    break;
                }
        }
        if (o->kind == iekLINELABEL) {
            const QPointF b = viewToBitmapF(v);
            const QRectF lr = OrderedRectF(o->view.labelRect);
            // The label rectangle counts only once it has width (right past left); a point inside
            // it grabs the label's end.
            if (o->view.labelRect.right > o->view.labelRect.left && lr.contains(b)) grip = gripEnd;
        }
        // An object that cannot be resized is only moved, whichever grip was hit.
        if (grip != gripNone && !(o->style & ievsSizeable)) grip = gripMove;
        if (grip != gripNone) {
            hobj = h;
            return grip;
        }
    }
    // No selected object has a grip here; hobj keeps IEV_NO_OBJECT.
    return gripNone;
}
