// Distances of vector objects, the Ctrl constraint and resizing by grips.
#include "vectorlayer/view/vecthittest.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ievview {

// Projects p onto the line through a and b. The parameter t is clamped to [0, 1] so the nearest
// point stays on the segment. A zero-length segment gives t = 0, which is the distance to a.
// Example: a (0,0), b (10,0), p (15,3) gives t = 1.5, clamped to 1, so the result is the distance
// from (10,0), √34 ≈ 5.83.
double DistanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return QLineF(p, a + t * d).length();
}

// The corners run a, b, c, d around the rectangle and the inside test includes the edges.
// Unfilled, a point in the middle is still measured to the nearest edge, so clicking inside an
// empty box does not hit it.
double DistanceToRect(QPointF p, const QRectF& r, bool filled) {
    const QPointF a = r.topLeft(), b(r.right(), r.top()), c = r.bottomRight(), d(r.left(), r.bottom());
    const bool inside = p.x() >= r.left() && p.x() <= r.right() && p.y() >= r.top() && p.y() <= r.bottom();
    if (inside && filled) return 0.0;
    return std::min({DistanceToSegment(p, a, b), DistanceToSegment(p, b, c), DistanceToSegment(p, c, d),
                     DistanceToSegment(p, d, a)});
}

// The filled test uses normalised coordinates: p is inside when (dx/ax)² + (dy/ay)² ≤ 1. A
// rectangle of zero width or height skips it and is measured to the outline only.
double DistanceToEllipse(QPointF p, const QRectF& r, bool filled) {
    const QPointF c = r.center();
    const double ax = r.width() / 2, ay = r.height() / 2;
    if (filled && ax > 0 && ay > 0) {
        const double nx = (p.x() - c.x()) / ax, ny = (p.y() - c.y()) / ay;
        if (nx * nx + ny * ny <= 1.0) return 0.0;
    }
    // The outline as a fine polygon: exact enough for picking at a pixel.
    constexpr int kSteps = 128;
    double best = std::numeric_limits<double>::max();
    // The polygon starts at angle 0 and i runs up to kSteps, so the last segment ends back at the
    // first point and closes the outline.
    QPointF prev(c.x() + ax, c.y());
    for (int i = 1; i <= kSteps; ++i) {
        const double t = 2 * std::numbers::pi * i / kSteps;
        const QPointF q(c.x() + ax * std::cos(t), c.y() + ay * std::sin(t));
        best = std::min(best, DistanceToSegment(p, prev, q));
        prev = q;
    }
    return best;
}

// Swapped edges are sorted: left 10, right 2 gives x from 2 to 10.
QRectF OrderedRectF(const TIEVRect& r) {
    return QRectF(QPointF(std::min(r.left, r.right), std::min(r.top, r.bottom)),
                  QPointF(std::max(r.left, r.right), std::max(r.top, r.bottom)));
}

namespace {

// For pens wider than one pixel the distance is measured from the stroke's edge, not its centre
// line, and never drops below 0. Example: d 5 with pen 4 gives 3.
double LessHalfPen(double d, int penWidth) {
    return penWidth > 1 ? std::max(0.0, d - penWidth / 2.0) : d;
}

// An angle point counts as placed only when neither coordinate equals kUnsetAnglePoint.
bool Set(TIEVPoint p) {
    return p.x != kUnsetAnglePoint && p.y != kUnsetAnglePoint;
}

} // namespace

// An unknown handle or kind returns the largest double, so it never wins as the nearest object.
// The start and end points keep the raw corner order, which gives a line its direction.
double ObjectDistance(const TImageEnVectModel& m, int h, QPointF p) {
    const TIEVObject* o = m.GetObjRecord(h);
    if (!o) return std::numeric_limits<double>::max();
    const QPointF start(o->rect.left, o->rect.top), end(o->rect.right, o->rect.bottom);
    const QRectF r = OrderedRectF(o->rect);
    const bool filled = o->brushStyle != bsClear;
    switch (o->kind) {
    case iekLINE:
    case iekLINELABEL: {
        double d = LessHalfPen(DistanceToSegment(p, start, end), o->penWidth);
        // The label counts only when its rectangle has positive width, and it is always treated as
        // filled.
        if (o->kind == iekLINELABEL && o->view.labelRect.right > o->view.labelRect.left)
            d = std::min(d, DistanceToRect(p, OrderedRectF(o->view.labelRect), true));
        return d;
    }
    case iekBOX:
        return DistanceToRect(p, r, filled);
    case iekELLIPSE:
        return DistanceToEllipse(p, r, filled);
    case iekARC:
        // An arc is measured to the whole ellipse outline and never counts as filled.
        return DistanceToEllipse(p, r, false);
    case iekBITMAP: {
        const double d = DistanceToRect(p, r, true);
        // Inside the rectangle, the pixel under p is sampled. The scale uses width + 1 because
        // right is the last pixel's coordinate. Example: a width of 99 (100 pixels) over a
        // 200-pixel image with p 50 in gives x = 100. A fully transparent pixel returns 1000, so
        // the click misses this object.
        if (d == 0.0) {
            const QImage pic = m.ObjBitmap(h);
            if (!pic.isNull() && pic.hasAlphaChannel() && r.width() > 0 && r.height() > 0) {
                const int x =
                    std::clamp(int((p.x() - r.left()) * pic.width() / (r.width() + 1)), 0, pic.width() - 1);
                const int y =
                    std::clamp(int((p.y() - r.top()) * pic.height() / (r.height() + 1)), 0, pic.height() - 1);
                if (qAlpha(pic.pixel(x, y)) == 0) return 1000.0;
            }
        }
        return d;
    }
    case iekTEXT:
    case iekMEMO:
    case iekEXTENDED:
        return DistanceToRect(p, r, true);
    case iekRULER:
        return DistanceToSegment(p, start, end);
    case iekPOLYLINE: {
        const int n = m.ObjPolylinePointsCount(h);
        // A polyline without points can never be hit.
        if (n == 0) return std::numeric_limits<double>::max();
        QPolygonF poly;
        for (int i = 0; i < n; ++i) {
            const TIEVPoint q = m.ObjPolylinePoints(h, i);
            poly << QPointF(q.x, q.y);
        }
        // A closed, filled polyline containing p (odd-even rule) is hit at distance 0.
        if (o->polylineClosed && filled && poly.containsPoint(p, Qt::OddEvenFill)) return 0.0;
        // A single point is measured to itself. Otherwise each consecutive pair is a segment, plus
        // the closing segment when the polyline is closed and has more than two points.
        double d = n == 1 ? QLineF(p, poly[0]).length() : std::numeric_limits<double>::max();
        for (int i = 0; i + 1 < n; ++i)
            d = std::min(d, DistanceToSegment(p, poly[i], poly[i + 1]));
        if (o->polylineClosed && n > 2) d = std::min(d, DistanceToSegment(p, poly[n - 1], poly[0]));
        return LessHalfPen(d, o->penWidth);
    }
    case iekANGLE: {
        // The two arms are points 0–1 and 1–2. An arm counts only when both of its ends are
        // placed, so with no arm placed the result stays at the largest double.
        const auto& a = o->anglePoints;
        double d = std::numeric_limits<double>::max();
        for (int i = 0; i < 2; ++i)
            if (Set(a[i]) && Set(a[i + 1]))
                d = std::min(d,
                             DistanceToSegment(p, QPointF(a[i].x, a[i].y), QPointF(a[i + 1].x, a[i + 1].y)));
        return d;
    }
    default:
        return std::numeric_limits<double>::max();
    }
}

// When one offset exceeds the other by more than 30, p snaps to that axis. Otherwise p moves to
// the diagonal of length max(dx, dy) in its own quadrant. Example: anchor (0,0) and p (50,40)
// gives (50,50), while p (100,20) gives (100,0).
QPoint ConstrainAngle(QPoint p, QPoint anchor) {
    const int dx = std::abs(p.x() - anchor.x()), dy = std::abs(p.y() - anchor.y());
    if (dy - dx > 30) return QPoint(anchor.x(), p.y());
    if (dx - dy > 30) return QPoint(p.x(), anchor.y());
    const int m = std::max(dx, dy);
    return QPoint(anchor.x() + (p.x() >= anchor.x() ? m : -m), anchor.y() + (p.y() >= anchor.y() ? m : -m));
}

// Each grip moves only its own edges. Any other grip, gripMove included, returns r untouched and
// skips the aspect step.
TIEVRect ResizeByGrip(TIEVRect r, int grip, int dx, int dy, bool keepAspect, const TIEVRect& saved) {
    switch (grip) {
    case gripStart:
        r.left += dx, r.top += dy;
        break;
    case gripEnd:
        r.right += dx, r.bottom += dy;
        break;
    case gripRightTop:
        r.right += dx, r.top += dy;
        break;
    case gripLeftBottom:
        r.left += dx, r.bottom += dy;
        break;
    case gripLeft:
        r.left += dx;
        break;
    case gripRight:
        r.right += dx;
        break;
    case gripTop:
        r.top += dy;
        break;
    case gripBottom:
        r.bottom += dy;
        break;
    default:
        return r;
    }
    // The saved size and products use 64 bits so they cannot overflow. The top and bottom grips
    // derive the width from the new height, moving left for top or right for bottom. All other
    // grips derive the height from the width, moving top for start and right-top, bottom
    // otherwise. Example: saved 200×100, right grip to width 300 gives h = 300·100/200 = 150.
    if (!keepAspect) return r;
    const qint64 W = qint64(saved.right) - saved.left, H = qint64(saved.bottom) - saved.top;
    // A saved rectangle of zero width or height, or a new zero dimension, keeps the rectangle as
    // the grip moved it.
    if (W == 0 || H == 0) return r;
    if (grip == gripTop || grip == gripBottom) {
        const qint64 product = (qint64(r.bottom) - r.top) * W;
        if (product == 0) return r;
        const qint64 w = product / H;
        if (grip == gripTop)
            r.left = static_cast<qint32>(r.right - w);
        else
            r.right = static_cast<qint32>(r.left + w);
    } else {
        const qint64 product = (qint64(r.right) - r.left) * H;
        if (product == 0) return r;
        const qint64 h = product / W;
        if (grip == gripStart || grip == gripRightTop)
            r.top = static_cast<qint32>(r.bottom - h);
        else
            r.bottom = static_cast<qint32>(r.top + h);
    }
    return r;
}

// a and b are the arms at p1, and c lies opposite it. The cosine is clamped against rounding, and
// a zero-length arm gives 0. Example: p0 (1,0), p1 (0,0), p2 (0,1) gives cos 0, so 90°. The cross
// product is −1, so the result is 270.
double AngleAtVertex(QPointF p0, QPointF p1, QPointF p2) {
    const double a = QLineF(p1, p0).length(), b = QLineF(p1, p2).length(), c = QLineF(p0, p2).length();
    if (a == 0 || b == 0) return 0.0;
    const double cosv = std::clamp((a * a + b * b - c * c) / (2 * a * b), -1.0, 1.0);
    double deg = std::acos(cosv) * 180.0 / std::numbers::pi;
    const double cross = (p1.x() - p0.x()) * (p2.y() - p0.y()) - (p1.y() - p0.y()) * (p2.x() - p0.x());
    if (cross < 0) deg = 360.0 - deg;
    return deg;
}

} // namespace ievview
