// The plane-geometry kit: standard formulas with the boundary rules the analyzer fixes.
#include "platform/geometry/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace geometry {

namespace {

// Twice the signed area of the triangle abc; > 0 when c lies to the left of ab in raw coordinates.
Real cross(const Point& a, const Point& b, const Point& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

int sign(Real v) {
    return (v > 0) - (v < 0);
}

// For a point known to be collinear with ab: whether it lies within the segment's box.
bool onSegmentBox(const Point& p, const Point& a, const Point& b) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

bool onSegment(const Point& p, const Point& a, const Point& b) {
    return cross(a, b, p) == 0 && onSegmentBox(p, a, b);
}

// Graham's scan of points whose first is the pivot (defined below).
Polygon hullOfSorted(Polygon pts);

} // namespace

Real signedArea(const Polygon& polygon) {
    const size_t n = polygon.size();
    if (n < 3) return 0;
    Real sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const Point& prev = polygon[(i + n - 1) % n];
        const Point& cur = polygon[i];
        sum += prev.x * cur.y - prev.y * cur.x;
    }
    return sum / 2;
}

Point centroid(const Polygon& polygon) {
    const size_t n = polygon.size();
    if (n < 3) return {};
    Real sumC = 0, sumX = 0, sumY = 0;
    for (size_t i = 0; i < n; ++i) {
        const Point& prev = polygon[(i + n - 1) % n];
        const Point& cur = polygon[i];
        const Real c = prev.x * cur.y - prev.y * cur.x;
        sumC += c;
        sumX += c * (prev.x + cur.x);
        sumY += c * (prev.y + cur.y);
    }
    if (std::fabs(sumC) <= 1e-12L) return {sumX, sumY};
    return {sumX / (3 * sumC), sumY / (3 * sumC)};
}

namespace {

// Whether the edge from polygon[i] to the next point crosses the ray right of the point.
bool crossesRightOf(const Point& point, const Polygon& polygon, size_t i) {
    Point a = polygon[i];
    Point b = polygon[(i + 1) % polygon.size()];
    if (a.y > b.y) std::swap(a, b);
    if (!(a.y <= point.y && point.y < b.y)) return false; // also drops horizontal edges
    // The edge's x at the point's y lies right of the point; kept exact on whole coordinates.
    return (a.x - point.x) * (b.y - a.y) + (point.y - a.y) * (b.x - a.x) > 0;
}

} // namespace

bool pointInPolygon(const Point& point, const Polygon& polygon) {
    const size_t n = polygon.size();
    if (n < 3) return false;
    bool inside = false;
    for (size_t i = 0; i < n; ++i)
        if (crossesRightOf(point, polygon, i)) inside = !inside;
    return inside;
}

PolygonBands::PolygonBands(const Polygon& polygon) : polygon_(polygon) {
    const size_t n = polygon_.size();
    if (n < 3) return;
    top_ = bottom_ = polygon_[0].y;
    for (const Point& p : polygon_) {
        top_ = std::min(top_, p.y);
        bottom_ = std::max(bottom_, p.y);
    }
    // About four edges a band on an outline of short edges.
    bands_ = std::clamp<size_t>(n / 4, 1, 4096);
    bandHeight_ = std::max<Real>((bottom_ - top_) / Real(bands_), 1e-6L);
    // The bands' edges in one list, counted first (an outline is banded each time it grows by a join).
    first_.assign(bands_ + 1, 0);
    const auto span = [&](size_t i) {
        const Real y0 = polygon_[i].y, y1 = polygon_[(i + 1) % n].y;
        return std::pair(bandOf(std::min(y0, y1)), bandOf(std::max(y0, y1)));
    };
    for (size_t i = 0; i < n; ++i) {
        if (polygon_[i].y == polygon_[(i + 1) % n].y) continue; // a horizontal edge never counts
        for (auto [k, last] = span(i); k <= last; ++k)
            ++first_[k + 1];
    }
    for (size_t k = 0; k < bands_; ++k)
        first_[k + 1] += first_[k];
    edges_.resize(first_[bands_]);
    std::vector<size_t> at(first_.begin(), first_.end() - 1);
    for (size_t i = 0; i < n; ++i) {
        if (polygon_[i].y == polygon_[(i + 1) % n].y) continue;
        for (auto [k, last] = span(i); k <= last; ++k)
            edges_[at[k]++] = i;
    }
}

size_t PolygonBands::bandOf(Real y) const {
    const Real k = std::floor((y - top_) / bandHeight_);
    return k <= 0 ? 0 : std::min(bands_ - 1, size_t(k));
}

bool PolygonBands::contains(const Point& point) const {
    // An edge that counts spans the point's y, so it was filed in the point's band; a point outside the
    // rows of every edge is inside none.
    if (first_.empty() || point.y < top_ || point.y >= bottom_) return false;
    bool inside = false;
    const size_t band = bandOf(point.y);
    for (size_t e = first_[band]; e < first_[band + 1]; ++e)
        if (crossesRightOf(point, polygon_, edges_[e])) inside = !inside;
    return inside;
}

bool segmentsIntersect(const Point& a1, const Point& a2, const Point& b1, const Point& b2) {
    const int d1 = sign(cross(b1, b2, a1));
    const int d2 = sign(cross(b1, b2, a2));
    const int d3 = sign(cross(a1, a2, b1));
    const int d4 = sign(cross(a1, a2, b2));
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    return (d1 == 0 && onSegmentBox(a1, b1, b2)) || (d2 == 0 && onSegmentBox(a2, b1, b2)) ||
           (d3 == 0 && onSegmentBox(b1, a1, a2)) || (d4 == 0 && onSegmentBox(b2, a1, a2));
}

bool lineIntersection(const Point& a1, const Point& a2, const Point& b1, const Point& b2, Point& out) {
    const Real dax = a2.x - a1.x, day = a2.y - a1.y;
    const Real dbx = b2.x - b1.x, dby = b2.y - b1.y;
    const Real den = dax * dby - day * dbx;
    if (den == 0) return false;
    const Real t = ((b1.x - a1.x) * dby - (b1.y - a1.y) * dbx) / den;
    out = {a1.x + t * dax, a1.y + t * day};
    return true;
}

bool segmentIntersectionPoint(const Point& a1, const Point& a2, const Point& b1, const Point& b2,
                              Point& out) {
    if (!segmentsIntersect(a1, a2, b1, b2)) return false;
    const Point* candidates[4][3] = {{&b1, &a1, &a2}, {&b2, &a1, &a2}, {&a1, &b1, &b2}, {&a2, &b1, &b2}};
    for (const auto& c : candidates) {
        if (onSegment(*c[0], *c[1], *c[2])) {
            out = *c[0];
            return true;
        }
    }
    return lineIntersection(a1, a2, b1, b2, out);
}

SegmentProjection pointToSegment(const Point& point, const Point& a, const Point& b) {
    const Real ux = b.x - a.x, uy = b.y - a.y;
    const Real len2 = ux * ux + uy * uy;
    Point closest = a;
    if (len2 > 0) {
        Real t = ((point.x - a.x) * ux + (point.y - a.y) * uy) / len2;
        t = std::clamp(t, Real(0), Real(1));
        closest = {a.x + t * ux, a.y + t * uy};
    }
    return {distance(point, closest), closest};
}

Real distance(const Point& a, const Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

Real vertexAngle(const Point& vertex, const Point& a, const Point& b) {
    const Real ax = a.x - vertex.x, ay = a.y - vertex.y;
    const Real bx = b.x - vertex.x, by = b.y - vertex.y;
    if ((ax == 0 && ay == 0) || (bx == 0 && by == 0)) return 0;
    const Real angle = std::atan2(std::fabs(ax * by - ay * bx), ax * bx + ay * by);
    return angle * 180 / std::numbers::pi_v<Real>;
}

int quadrant(Real dx, Real dy) {
    if (dx > 0 && dy >= 0) return 1;
    if (dx <= 0 && dy > 0) return 2;
    if (dx < 0 && dy <= 0) return 3;
    if (dx >= 0 && dy < 0) return 4;
    return 0;
}

bool isSimplePolygon(const Polygon& polygon) {
    const size_t n = polygon.size();
    if (n < 3) return false;
    struct Edge {
        Real minX, maxX, minY, maxY;
        size_t index;
    };
    std::vector<Edge> edges(n);
    for (size_t i = 0; i < n; ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % n];
        edges[i] = {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y), i};
    }
    // Sweep by x so that only edges whose boxes overlap are tested; the result is that of all pairs.
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.minX < r.minX; });
    for (size_t s = 0; s < n; ++s) {
        const Edge& e = edges[s];
        for (size_t t = s + 1; t < n && edges[t].minX <= e.maxX; ++t) {
            const Edge& f = edges[t];
            if (f.minY > e.maxY || f.maxY < e.minY) continue;
            const size_t i = std::min(e.index, f.index), j = std::max(e.index, f.index);
            if (j == i + 1 || (i == 0 && j == n - 1)) continue; // adjacent edges share a vertex
            if (segmentsIntersect(polygon[i], polygon[(i + 1) % n], polygon[j], polygon[(j + 1) % n]))
                return false;
        }
    }
    return true;
}

namespace {

// Points carried on a grid of 1/1024 pixel (the clipper's, whose unions give such points; traced
// contours are whole pixels) become exact integers; the hull is then found in integers.
constexpr Real kGridScale = 1024;
// Below this on the grid, differences and their products fit 64 bits.
constexpr double kGridLimit = double(1LL << 30);

struct GridPoint {
    long long x, y;
};

long long cross(const GridPoint& a, const GridPoint& b, const GridPoint& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The hull of points on the grid, or false when a point lies off it (or beyond its range). Exact
// arithmetic leaves one hull: its corners only (no point on a side, no repeat), starting at the topmost,
// leftmost point and turning one way. The scan by angle gives the same one, slower: it sorts by angle in
// long double products, where this sorts integer keys by x and y (Andrew's monotone chain).
bool gridHull(const Polygon& points, Polygon& hull) {
    thread_local std::vector<GridPoint> grid;
    thread_local std::vector<unsigned long long> keys;
    thread_local std::vector<GridPoint> chain;
    grid.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Through double, which holds every point of the grid: a long double's conversion to an integer
        // switches the rounding mode there and back, which cost more than the rest of the hull.
        const Real x = points[i].x * kGridScale, y = points[i].y * kGridScale;
        const double dx = double(x), dy = double(y);
        // (A negative zero would come back positive.)
        if (Real(dx) != x || Real(dy) != y || !(std::fabs(dx) < kGridLimit && std::fabs(dy) < kGridLimit) ||
            (dx == 0 && std::signbit(dx)) || (dy == 0 && std::signbit(dy)))
            return false;
        grid[i] = {static_cast<long long>(dx), static_cast<long long>(dy)};
        if (double(grid[i].x) != dx || double(grid[i].y) != dy) return false;
    }
    // A point strictly inside the polygon of the extreme points in eight directions (top, top left,
    // left ... round the way of a negative turn) is no corner: most points of a traced contour go before
    // the sort.
    // Least y, x + y, x, x - y and greatest y, x + y, x, x - y.
    std::size_t extremes[8] = {};
    long long least[4] = {grid[0].y, grid[0].x + grid[0].y, grid[0].x, grid[0].x - grid[0].y};
    long long most[4] = {least[0], least[1], least[2], least[3]};
    for (std::size_t i = 1; i < grid.size(); ++i) {
        const GridPoint& p = grid[i];
        const long long v[4] = {p.y, p.x + p.y, p.x, p.x - p.y};
        for (int e = 0; e < 4; ++e) {
            if (v[e] < least[e]) {
                least[e] = v[e];
                extremes[e] = i;
            }
            if (v[e] > most[e]) {
                most[e] = v[e];
                extremes[4 + e] = i;
            }
        }
    }
    GridPoint corners[8];
    int count = 0;
    for (const std::size_t i : extremes)
        if (const GridPoint& p = grid[i];
            count == 0 || p.x != corners[count - 1].x || p.y != corners[count - 1].y)
            corners[count++] = p;
    while (count > 1 && corners[count - 1].x == corners[0].x && corners[count - 1].y == corners[0].y)
        --count;
    constexpr long long kOffset = 1LL << 31;
    keys.clear();
    for (const GridPoint& p : grid) {
        bool inside = count >= 3;
        for (int e = 0; e < count && inside; ++e)
            inside = cross(corners[e], corners[(e + 1) % count], p) < 0;
        if (!inside)
            keys.push_back((static_cast<unsigned long long>(p.x + kOffset) << 32) |
                           static_cast<unsigned long long>(p.y + kOffset));
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const auto at = [](unsigned long long key) {
        return GridPoint{static_cast<long long>(key >> 32) - kOffset,
                         static_cast<long long>(key & 0xffffffffULL) - kOffset};
    };
    chain.clear();
    if (keys.size() <= 2) {
        for (const unsigned long long key : keys)
            chain.push_back(at(key));
    } else {
        // Lower and upper chains by x; a turn that does not go the hull's way drops the middle point.
        for (const unsigned long long key : keys) {
            const GridPoint p = at(key);
            while (chain.size() >= 2 && cross(chain[chain.size() - 2], chain.back(), p) >= 0)
                chain.pop_back();
            chain.push_back(p);
        }
        const std::size_t lower = chain.size();
        for (std::size_t i = keys.size() - 1; i-- > 0;) {
            const GridPoint p = at(keys[i]);
            while (chain.size() > lower && cross(chain[chain.size() - 2], chain.back(), p) >= 0)
                chain.pop_back();
            chain.push_back(p);
        }
        chain.pop_back(); // the first point again
    }
    // From the topmost, leftmost corner, the way that makes the signed area positive.
    std::size_t start = 0;
    for (std::size_t i = 1; i < chain.size(); ++i)
        if (chain[i].y < chain[start].y || (chain[i].y == chain[start].y && chain[i].x < chain[start].x))
            start = i;
    hull.clear();
    hull.reserve(chain.size());
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const GridPoint& p = chain[(start + chain.size() - k) % chain.size()];
        hull.push_back({Real(p.x) / kGridScale, Real(p.y) / kGridScale});
    }
    return true;
}

// Graham's scan by angle round a pivot, for points off the grid.
Polygon scanHull(const Polygon& points) {
    // The pivot: the topmost point, leftmost among them; every other lies at or below it.
    const auto above = [](const Point& a, const Point& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); };
    // Whole pixels (as traced) give exact products below, and so one order by angle whatever order the
    // points come in; other points are put in order and rid of repeats first, as their products may
    // round.
    const auto whole = [](Real v) { return std::fabs(v) < Real(1 << 30) && v == std::floor(v); };
    std::size_t at = 0;
    bool exact = true;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (above(points[i], points[at])) at = i;
        exact = exact && whole(points[i].x) && whole(points[i].y);
    }
    if (!exact) {
        Polygon pts = points;
        std::sort(pts.begin(), pts.end(), above);
        pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
        return pts.size() < 3 ? pts : hullOfSorted(std::move(pts));
    }
    const Point pivot = points[at];
    // Fewer than three distinct points are their own hull, from the pivot.
    const Point* second = nullptr;
    bool third = false;
    for (const Point& p : points) {
        if (p == pivot) continue;
        if (!second) {
            second = &p;
        } else if (!(p == *second)) {
            third = true;
            break;
        }
    }
    if (!third) return second ? Polygon{pivot, *second} : Polygon{pivot};
    // Repeated points need not go: a repeat of the pivot sorts first and of any other point beside
    // it, and the scan drops each as it comes.
    Polygon pts;
    pts.reserve(points.size());
    pts.push_back(pivot);
    for (std::size_t i = 0; i < points.size(); ++i)
        if (i != at) pts.push_back(points[i]);
    return hullOfSorted(std::move(pts));
}

Polygon hullOfSorted(Polygon pts) {
    const Point pivot = pts.front();
    // By angle around the pivot (all lie at or below it), nearer first on equal angles.
    std::sort(pts.begin() + 1, pts.end(), [&pivot](const Point& a, const Point& b) {
        const Real c = cross(pivot, a, b);
        if (c != 0) return c > 0;
        const Real da = (a.x - pivot.x) * (a.x - pivot.x) + (a.y - pivot.y) * (a.y - pivot.y);
        const Real db = (b.x - pivot.x) * (b.x - pivot.x) + (b.y - pivot.y) * (b.y - pivot.y);
        return da < db;
    });
    Polygon hull;
    hull.reserve(pts.size());
    for (const Point& p : pts) {
        while (hull.size() >= 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0)
            hull.pop_back();
        hull.push_back(p);
    }
    return hull;
}

} // namespace

Polygon convexHull(const Polygon& points) {
    if (points.empty()) return {};
    Polygon hull;
    return gridHull(points, hull) ? hull : scanHull(points);
}

} // namespace geometry
