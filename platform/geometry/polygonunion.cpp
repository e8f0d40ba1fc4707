// Union of two polygons through the Clipper library.
#include "platform/geometry/polygonunion.h"

#include <cmath>

#include <polyclipping/clipper.hpp>

namespace geometry {

namespace {

constexpr Real kScale = 1024;

// Beyond this the library's rounding is asked (and the clipper throws where its range ends).
constexpr double kInlineRange = double(1LL << 52);

// std::llround (halves away from zero) without the call into the library, which cost as much as the
// rest of the conversion. Through double where that holds the value (a long double's conversion to an
// integer switches the rounding mode there and back); the fraction of a double below 2^53 is exact.
long long rounded(Real v) {
    const double d = double(v);
    if (Real(d) != v || !(std::fabs(d) < kInlineRange)) return std::llround(v);
    const long long whole = static_cast<long long>(d);
    const double fraction = d - double(whole);
    return whole + (fraction >= 0.5) - (fraction <= -0.5);
}

ClipperLib::Path toPath(const Polygon& polygon) {
    ClipperLib::Path path;
    path.reserve(polygon.size());
    for (const Point& p : polygon)
        path.emplace_back(static_cast<ClipperLib::cInt>(rounded(p.x * kScale)),
                          static_cast<ClipperLib::cInt>(rounded(p.y * kScale)));
    return path;
}

Polygon toPolygon(const ClipperLib::Path& path) {
    // Times the inverse of a power of two: exactly the quotient.
    constexpr Real kInverse = 1 / kScale;
    Polygon polygon;
    polygon.reserve(path.size());
    for (const ClipperLib::IntPoint& p : path)
        polygon.push_back({static_cast<Real>(p.X) * kInverse, static_cast<Real>(p.Y) * kInverse});
    return polygon;
}

} // namespace

std::vector<Polygon> unitePolygons(const Polygon& a, const Polygon& b) {
    return uniteContours(std::vector<Polygon>{a}, std::vector<Polygon>{b});
}

std::vector<Polygon> uniteContours(const std::vector<Polygon>& a, const std::vector<Polygon>& b) {
    ClipperLib::Clipper clipper;
    for (const Polygon& p : a)
        if (p.size() >= 3) clipper.AddPath(toPath(p), ClipperLib::ptSubject, true);
    for (const Polygon& p : b)
        if (p.size() >= 3) clipper.AddPath(toPath(p), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    std::vector<Polygon> result;
    result.reserve(solution.size());
    for (const ClipperLib::Path& path : solution)
        result.push_back(toPolygon(path));
    return result;
}

} // namespace geometry
