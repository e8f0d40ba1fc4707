// Geometry of the vector view without widgets: distances of objects, grips, the Ctrl constraint.
#pragma once

#include <QPointF>
#include <QRectF>

#include "vectorlayer/imageenvectmodel.h"

namespace ievview {

// The grips of an object as the mouse uses them.
enum Grip : int {
    gripNone = 0,
    gripStart = 1, // (left, top)
    gripEnd = 2,   // (right, bottom)
    gripMove = 3,
    gripRightTop = 4,
    gripLeftBottom = 5,
    gripLeft = 6,
    gripRight = 7,
    gripTop = 8,
    gripBottom = 9,
    gripAngle0 = 10,
    gripAngle1 = 11,
    gripAngle2 = 12,
};

double DistanceToSegment(QPointF p, QPointF a, QPointF b);
// Distance to the outline of r; 0 inside when filled.
double DistanceToRect(QPointF p, const QRectF& r, bool filled);
// Distance to the ellipse inscribed in r; 0 inside when filled.
double DistanceToEllipse(QPointF p, const QRectF& r, bool filled);

// The ordered rectangle (left <= right, top <= bottom) of a layer rectangle, as a QRectF whose
// right and bottom are the last pixel's coordinates.
QRectF OrderedRectF(const TIEVRect& r);

// The distance in bitmap pixels from p to the object as the hit test measures it.
double ObjectDistance(const TImageEnVectModel& model, int hobj, QPointF p);

// Ctrl's constraint of p relative to the anchor: vertical, horizontal or the 45° diagonal.
QPoint ConstrainAngle(QPoint p, QPoint anchor);

// The rectangle after a grip moved by (dx, dy); with keepAspect the saved rectangle's ratio is kept.
TIEVRect ResizeByGrip(TIEVRect r, int grip, int dx, int dy, bool keepAspect, const TIEVRect& saved);

// The angle at the vertex p1 in degrees (0 to 360): the law of cosines, taken as 360 minus it when
// the cross product (p1 − p0) × (p2 − p0) is negative.
double AngleAtVertex(QPointF p0, QPointF p1, QPointF p2);

} // namespace ievview
