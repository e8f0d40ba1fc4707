// Union of two polygons through the Clipper library.
#include "platform/geometry/polygonunion.h"

#include <cmath>

#include <polyclipping/clipper.hpp>

namespace geometry {

namespace {

constexpr Real kScale = 1024;

ClipperLib::Path toPath(const Polygon& polygon) {
    ClipperLib::Path path;
    path.reserve(polygon.size());
    for (const Point& p : polygon)
        path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * kScale)),
                          static_cast<ClipperLib::cInt>(std::llround(p.y * kScale)));
    return path;
}

Polygon toPolygon(const ClipperLib::Path& path) {
    Polygon polygon;
    polygon.reserve(path.size());
    for (const ClipperLib::IntPoint& p : path)
        polygon.push_back({static_cast<Real>(p.X) / kScale, static_cast<Real>(p.Y) / kScale});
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
