// The small list operations every analysis step uses.
#include "quillanorentry/analyzer/lists.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace analyzer {

// List elements are numbered from 1; slot 0 of Arr is never touched here.
void numberPolylines(TPolylines& list) {
    for (std::uint32_t i = 1; i <= list.count; ++i)
        list.Arr[i].oldNumber = i;
}

void boundingBoxes(const TPolylines& polylines, TRectangles& boxes) {
    boxes.resize(polylines.count);
    for (std::uint32_t i = 1; i <= polylines.count; ++i) {
        const TPolyline& p = polylines.Arr[i];
        TRectangle& box = boxes.Arr[i];
        // The edges start inverted so the first point sets all four. A single point (3, 4) gives
        // the zero-size box 3..3, 4..4.
        box.left = box.top = 10000000;
        box.right = box.bottom = -10000000;
        for (std::uint32_t k = 1; k <= p.count; ++k) {
            box.left = std::min(box.left, p.PointArr[k].x);
            box.top = std::min(box.top, p.PointArr[k].y);
            box.right = std::max(box.right, p.PointArr[k].x);
            box.bottom = std::max(box.bottom, p.PointArr[k].y);
        }
        box.Typ = ObjType::ImageObjectPoly;
        box.oldNumber = p.oldNumber;
    }
}

// The edges are used as they stand, without clamping. The inverted box of an empty polyline gives
// (-2e7) * (-2e7), a positive Area of 4e14.
void boxValues(TRectangle& box) {
    box.Area = (box.right - box.left) * (box.bottom - box.top);
    box.MeanX = (box.left + box.right) / 2;
    box.MeanY = (box.top + box.bottom) / 2;
}

void boxValues(TRectangles& boxes) {
    for (std::uint32_t i = 1; i <= boxes.count; ++i)
        boxValues(boxes.Arr[i]);
}

void uniteBoxes(TRectangle& a, TRectangle& b) {
    a.left = std::min(a.left, b.left);
    a.top = std::min(a.top, b.top);
    a.right = std::max(a.right, b.right);
    a.bottom = std::max(a.bottom, b.bottom);
    // Only b is flagged, so a later compact() of the list removes it and keeps a in place.
    a.Delete = false;
    b.Delete = true;
    boxValues(a);
}

void Polylines2BoundingPolygons(const TPolylines& polylines, TPolylines& hulls) {
    hulls.resize(polylines.count);
    for (std::uint32_t i = 1; i <= polylines.count; ++i) {
        TPolyline& hull = hulls.Arr[i];
        setPolygon(hull, geometry::convexHull(polygonOf(polylines.Arr[i])));
        hull.Area = geometry::signedArea(polygonOf(hull));
        hull.oldNumber = polylines.Arr[i].oldNumber;
    }
}

void Polylines2BoundingPolygons2(const TPolylines& from, TPolylines& to) {
    // The whole-list assignment also overwrites Name, so the target's own name is saved first and
    // put back.
    const QString name = to.Name;
    to = from;
    to.Name = name;
}

void areaAndCentroid(TPolylines& list) {
    for (std::uint32_t i = 1; i <= list.count; ++i) {
        const geometry::Polygon polygon = polygonOf(list.Arr[i]);
        list.Arr[i].Area = geometry::signedArea(polygon);
        list.Arr[i].Centroid = geometry::centroid(polygon);
    }
}

geometry::Polygon polygonOf(const TPolyline& polyline) {
    // PointArr[0] is a placeholder, so the polygon takes the elements 1..count.
    return geometry::Polygon(polyline.PointArr.begin() + 1, polyline.PointArr.begin() + 1 + polyline.count);
}

geometry::Polygon openPolygonOf(const TPolyline& polyline) {
    geometry::Polygon polygon = polygonOf(polyline);
    // The size check keeps a one-point polygon from being emptied, since its front equals its
    // back.
    if (polygon.size() > 1 && polygon.front() == polygon.back()) polygon.pop_back();
    return polygon;
}

void setPolygon(TPolyline& polyline, const geometry::Polygon& polygon) {
    // Shrinking to one element keeps the placeholder slot and drops every old point before the new
    // ones are appended from index 1.
    polyline.PointArr.resize(1);
    polyline.PointArr.insert(polyline.PointArr.end(), polygon.begin(), polygon.end());
    polyline.count = static_cast<std::uint32_t>(polygon.size());
}

void appendPoint(TPolyline& polyline, const TPoint& point) {
    // Any entries beyond count are cut off first, so the pushed point lands at index count + 1.
    polyline.PointArr.resize(std::size_t(polyline.count) + 1);
    polyline.PointArr.push_back(point);
    ++polyline.count;
}

void emptyAnalysis(AnalysisLists& l) {
    l.FramePieces.clear();
    l.SubFramePolygons.clear();
    l.SubFramePolygonsDrawing.clear();
    l.SubFrameRects.clear();
    for (TPolylines* p :
         {&l.OutlinePolylines, &l.BoundingPolygons, &l.ImageObjectPolylines, &l.OCRCharPolylines,
          &l.ComplexCharPolylines, &l.OCRLabelPolylines, &l.ComplexLabelPolylines})
        p->clear();
    for (TRectangles* r :
         {&l.CandidateRects, &l.ImageObjectRects, &l.OCRCharRects, &l.ComplexCharRects, &l.OCRLabelRects,
          &l.ComplexLabelRects, &l.HeaderRects, &l.FooterRects, &l.ScaleRects})
        r->clear();
    l.Links.clear();
}

std::uint32_t ColorByIndex(std::uint32_t i) {
    static constexpr std::uint32_t kColours[10] = {0x0000FF, 0xFF0000, 0x008000, 0x00FFFF, 0x800080,
                                                   0x00FF00, 0xFF00FF, 0xFFFF00, 0x800080, 0x800000};
    // The colours repeat every ten items: item 13 takes entry 3.
    return kColours[i % 10];
}

OrientedBox smallestRectangle(const geometry::Polygon& points) {
    const geometry::Polygon hull = geometry::convexHull(points);
    OrientedBox best;
    // With fewer than three hull points no rectangle is fitted, and the box stays all zero.
    if (hull.size() < 3) return best;
    bool found = false;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const TPoint& a = hull[i];
        const TPoint& b = hull[(i + 1) % hull.size()];
        const Real len = geometry::distance(a, b);
        // A zero-length edge gives no direction to measure along.
        if (len == 0) continue;
        const Real ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
        // lo and hi start at 0 because a itself projects to 0. The across value is the distance
        // from the edge's line, taken from the cross product with the unit vector.
        Real lo = 0, hi = 0, across = 0;
        for (const TPoint& p : hull) {
            const Real along = (p.x - a.x) * ux + (p.y - a.y) * uy;
            lo = std::min(lo, along);
            hi = std::max(hi, along);
            across = std::max(across, std::fabs((p.x - a.x) * uy - (p.y - a.y) * ux));
        }
        const Real extent = hi - lo;
        // The first usable edge is always taken, and a later edge replaces it only with a strictly
        // smaller area, so ties keep the earlier edge.
        if (found && extent * across >= best.area()) continue;
        found = true;
        Real degrees = std::atan2(uy, ux) * 180 / std::numbers::pi_v<Real>;
        // When the side across the edge is the longer one, the long side runs perpendicular to the
        // edge. An edge along x with extent 2 and across 5 gives 90 degrees.
        if (across > extent) degrees += 90;
        // atan2 lies in (-180, 180], and adding 90 can bring it up to 270, so the angle is folded
        // into [0, 180): -45 becomes 135.
        while (degrees < 0)
            degrees += 180;
        while (degrees >= 180)
            degrees -= 180;
        best = {std::max(extent, across), std::min(extent, across), degrees};
    }
    return best;
}

} // namespace analyzer
