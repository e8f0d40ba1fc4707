// Union of two polygons through the Clipper library, as a list of contours.
#pragma once

#include <vector>

#include "platform/geometry/geometry.h"

namespace geometry {

// The union of a and b (even-odd filling of each input) as contours: outer boundaries run clockwise
// on the screen, holes the other way. Clipper works on whole numbers, so coordinates are carried on
// a grid of 1/1024 pixel; an input of fewer than 3 points adds nothing. Coordinates beyond Clipper's
// range throw.
std::vector<Polygon> unitePolygons(const Polygon& a, const Polygon& b);
// The same for two polygons of several contours each (each set filled even-odd, so a union's
// holes given back as contours stay holes).
std::vector<Polygon> uniteContours(const std::vector<Polygon>& a, const std::vector<Polygon>& b);

} // namespace geometry
