// The small list operations every analysis step uses: compaction, numbering, boxes, hulls, copies.
#pragma once

#include <cstdint>

#include "platform/geometry/geometry.h"
#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// Keeps the elements whose Delete is false, in order, from index 1.
template <typename T> void compact(TList<T>& list) {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 1; i <= list.count; ++i) {
        if (list.Arr[i].Delete) continue;
        ++kept;
        if (kept != i) list.Arr[kept] = std::move(list.Arr[i]);
    }
    list.resize(kept);
}

// oldNumber of element i becomes i.
void numberPolylines(TPolylines& list);

// The box list gets the polyline list's count; box i spans polyline i's points (an empty polyline
// gives the inverted box 10,000,000 / -10,000,000), Typ ImageObjectPoly, the polyline's oldNumber;
// its other fields keep what the box held.
void boundingBoxes(const TPolylines& polylines, TRectangles& boxes);

// Area, MeanX and MeanY from the box's edges.
void boxValues(TRectangle& box);
void boxValues(TRectangles& boxes);

// a becomes the union of a and b; a stays, b is flagged; a's box values are recomputed.
void uniteBoxes(TRectangle& a, TRectangle& b);

// Entry i of hulls: the convex hull of polyline i, its signed area and the polyline's oldNumber.
void Polylines2BoundingPolygons(const TPolylines& polylines, TPolylines& hulls);

// Element by element copy (oldNumber included); the target keeps its Name.
void Polylines2BoundingPolygons2(const TPolylines& from, TPolylines& to);

// Area and Centroid of every element from its polygon.
void areaAndCentroid(TPolylines& list);

// The points 1..count as a 0-based polygon, and back (count becomes the polygon's size).
geometry::Polygon polygonOf(const TPolyline& polyline);
// The points without a last one that repeats the first (a traced contour closes itself).
geometry::Polygon openPolygonOf(const TPolyline& polyline);
void setPolygon(TPolyline& polyline, const geometry::Polygon& polygon);
void appendPoint(TPolyline& polyline, const TPoint& point);

// The smallest rectangle at any angle around a point set (one side lies on a hull edge): its long and
// short side and the direction of the long side in degrees (0 to 180, 0 along x).
struct OrientedBox {
    Real length = 0, width = 0, degrees = 0;
    Real area() const { return length * width; }
};
OrientedBox smallestRectangle(const geometry::Polygon& points);

// Empties every analysis list (the frame lists first) with the header, footer and scale boxes.
// CandidatePolylines, FramePolygon, FrameRect, CandidateBounds, the orders and AnalysisState stay.
void emptyAnalysis(AnalysisLists& lists);

// The pen colour for item i, 24-bit with red in the lowest byte, by i mod 10.
std::uint32_t ColorByIndex(std::uint32_t i);

} // namespace analyzer
