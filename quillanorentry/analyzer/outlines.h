// From the contour list to outline polylines: conversion, Douglas-Peucker simplification, area filter.
#pragma once

#include <cstdint>
#include <vector>

#include "quillanorentry/analyzer/outlinetracer.h"
#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// Fills outlines with one polyline per contour. A run of separators opens one polyline; the
// trailing separator leaves an empty last polyline, which the area filter drops. Points before the
// first separator belong to no polyline and are skipped.
void ContoursToPolylines(const std::vector<ContourPoint>& contours, TPolylines& outlines);

// Douglas-Peucker on whole-number points with the given tolerance (compared squared; foot points
// rounded half to even). Writes the kept points in order to output and returns their number; fewer
// than 2 input points give 0. Works with its own stack, so no input is too long for it.
std::uint32_t SimplifyPolyline(const std::vector<ContourPoint>& points, std::vector<ContourPoint>& output,
                               Real tolerance);

// Simplifies every polyline of more than 2 points in place with tolerance 0 (points truncated).
void CreateSimplifiedPolylines(TPolylines& outlines);

// Recomputes each Area and drops (flags, then compacts) those with Area <= minArea.
void areaFilter(TPolylines& list, std::uint32_t minArea);

} // namespace analyzer
