// The plane-geometry kit: areas, centroids, containment, distances, intersections, angles, hulls.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace geometry {

// The analyzer measures in 80-bit floating point; the kit follows it.
using Real = long double;

struct Point {
    Real x = 0;
    Real y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A polygon is its points in order, 0-based, closed implicitly from the last point to the first.
using Polygon = std::vector<Point>;

// Half the sum of x_prev*y_cur - y_prev*x_cur over all consecutive pairs, closing pair included.
// With y growing downwards a polygon that runs clockwise on the screen is positive. Under 3 points: 0.
Real signedArea(const Polygon& polygon);

// The polygon centroid; (0, 0) under 3 points. When the summed cross products vanish (|sum| <= 1e-12)
// the two weighted sums are returned undivided (the analyzer's rules expect that value).
Point centroid(const Polygon& polygon);

// Crossing rule: inside when an odd number of edges cross the ray to the right of the point. An edge
// counts when y lies in [smaller y, larger y) of its ends and its x at that y is greater than the
// point's x; horizontal edges never count. Under 3 points nothing is inside.
bool pointInPolygon(const Point& point, const Polygon& polygon);

// One polygon's edges sorted into bands of rows, for many points tested against it: the answer of
// pointInPolygon, read from the edges whose rows reach the point's band only (an outline that took in
// thousands of others was read whole for each of their points).
class PolygonBands {
public:
    explicit PolygonBands(const Polygon& polygon);
    bool contains(const Point& point) const;
    const Polygon& polygon() const { return polygon_; }

private:
    std::size_t bandOf(Real y) const;

    Polygon polygon_;
    Real top_ = 0, bottom_ = 0, bandHeight_ = 1;
    std::size_t bands_ = 0;
    // Band k's edges (by their first point) are edges_[first_[k], first_[k + 1]).
    std::vector<std::size_t> first_, edges_;
};

// No two non-adjacent edges intersect; touching at an end counts as intersecting.
// A polygon of fewer than 3 points is not simple.
bool isSimplePolygon(const Polygon& polygon);

Real distance(const Point& a, const Point& b);

// The distance of a point to the closed segment ab and the closest point on it (the projection onto
// the segment's line, clamped to its ends).
struct SegmentProjection {
    Real distance = 0;
    Point closest;
};
SegmentProjection pointToSegment(const Point& point, const Point& a, const Point& b);
// Whether the point lies further than limit from the box of the segment ab (or of any points spanning
// that box), and so from the segment, by more than pointToSegment's rounding: a nearest-segment search
// skips such a segment without its square root and finds the same one.
// Inline: such a search asks it of every segment.
inline bool beyondSegmentsBox(const Point& point, const Point& a, const Point& b, Real limit) {
    // Coordinates of a page are below a million: the distances measured are off by far less than this.
    constexpr Real kMargin = 1e-6L;
    const Real dx = std::max({Real(0), std::min(a.x, b.x) - point.x, point.x - std::max(a.x, b.x)});
    const Real dy = std::max({Real(0), std::min(a.y, b.y) - point.y, point.y - std::max(a.y, b.y)});
    const Real reach = limit + kMargin;
    return dx * dx + dy * dy > reach * reach;
}

// Whether the closed segments a1a2 and b1b2 share a point.
bool segmentsIntersect(const Point& a1, const Point& a2, const Point& b1, const Point& b2);

// A common point of two closed segments: the crossing point when they cross, otherwise (touching or
// collinear overlap) the first of b1, b2, a1, a2 that lies on the other segment. False when disjoint.
bool segmentIntersectionPoint(const Point& a1, const Point& a2, const Point& b1, const Point& b2, Point& out);

// The intersection of the infinite lines through a1a2 and b1b2; false for parallel lines.
bool lineIntersection(const Point& a1, const Point& a2, const Point& b1, const Point& b2, Point& out);

// The angle at vertex between the directions to a and to b, in degrees from 0 to 180;
// 0 when either direction has length 0.
Real vertexAngle(const Point& vertex, const Point& a, const Point& b);

// Quadrant of the vector (dx, dy): 1 dx > 0 and dy >= 0; 2 dx <= 0 and dy > 0; 3 dx < 0 and dy <= 0;
// 4 dx >= 0 and dy < 0; 0 for (0, 0).
int quadrant(Real dx, Real dy);

// The convex hull: it starts at its topmost (then leftmost) point and runs clockwise on the screen
// (positive signed area); points on a hull edge and duplicates are left out. One or two distinct
// points give themselves. Exact for whole pixels and for points on the polygon union's grid.
Polygon convexHull(const Polygon& points);

} // namespace geometry
