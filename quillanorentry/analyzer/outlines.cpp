// From the contour list to outline polylines: conversion, Douglas-Peucker simplification, area filter.
#include "quillanorentry/analyzer/outlines.h"

#include <cmath>
#include <utility>

#include "quillanorentry/analyzer/lists.h"

namespace analyzer {

void ContoursToPolylines(const std::vector<ContourPoint>& contours, TPolylines& outlines) {
    std::uint32_t separators = 0;
    bool previousWasSeparator = false;
    for (const ContourPoint& p : contours) {
        const bool sep = p == kSeparator;
        if (sep && !previousWasSeparator) ++separators;
        previousWasSeparator = sep;
    }
    outlines.Arr.assign(std::size_t(separators) + 1, TPolyline{});
    std::uint32_t i = 0;
    previousWasSeparator = false;
    for (const ContourPoint& p : contours) {
        const bool sep = p == kSeparator;
        if (sep) {
            if (!previousWasSeparator) ++i;
        } else if (i > 0) {
            TPolyline& polyline = outlines.Arr[i];
            ++polyline.count;
            polyline.PointArr.push_back({Real(p.x), Real(p.y)});
        }
        previousWasSeparator = sep;
    }
    outlines.count = i;
}

std::uint32_t SimplifyPolyline(const std::vector<ContourPoint>& p, std::vector<ContourPoint>& output,
                               Real tolerance) {
    const std::size_t n = p.size();
    if (n < 2) return 0;
    const Real limit = tolerance * tolerance;
    std::vector<bool> keep(n, false);
    keep[0] = keep[n - 1] = true;
    std::vector<std::pair<std::size_t, std::size_t>> sections{{0, n - 1}};
    while (!sections.empty()) {
        const auto [i, j] = sections.back();
        sections.pop_back();
        if (j <= i + 1) continue;
        const long long ux = (long long)p[j].x - p[i].x, uy = (long long)p[j].y - p[i].y;
        const Real len2 = Real(ux * ux + uy * uy);
        Real best = 0;
        std::size_t winner = i;
        for (std::size_t k = i + 1; k < j; ++k) {
            const long long wx = (long long)p[k].x - p[i].x, wy = (long long)p[k].y - p[i].y;
            const long long b = wx * ux + wy * uy;
            long long dx, dy;
            if (b <= 0) {
                dx = wx;
                dy = wy;
            } else if (Real(b) > len2) {
                dx = (long long)p[k].x - p[j].x;
                dy = (long long)p[k].y - p[j].y;
            } else {
                const Real t = Real(b) / len2;
                // Rounded to the nearest whole number, halves to the even one (the default rounding mode).
                const long long qx = std::llrint(static_cast<double>(Real(ux) * t + p[i].x));
                const long long qy = std::llrint(static_cast<double>(Real(uy) * t + p[i].y));
                dx = p[k].x - qx;
                dy = p[k].y - qy;
            }
            const Real d = Real(dx * dx + dy * dy);
            if (d > best) {
                best = d;
                winner = k;
            }
        }
        if (best > limit) {
            keep[winner] = true;
            sections.push_back({winner, j});
            sections.push_back({i, winner});
        }
    }
    output.clear();
    for (std::size_t k = 0; k < n; ++k)
        if (keep[k]) output.push_back(p[k]);
    return static_cast<std::uint32_t>(output.size());
}

void CreateSimplifiedPolylines(TPolylines& outlines) {
    std::vector<ContourPoint> points, kept;
    for (std::uint32_t i = 1; i <= outlines.count; ++i) {
        TPolyline& polyline = outlines.Arr[i];
        if (polyline.count <= 2) continue;
        points.clear();
        for (std::uint32_t k = 1; k <= polyline.count; ++k)
            points.push_back({static_cast<std::int32_t>(polyline.PointArr[k].x),
                              static_cast<std::int32_t>(polyline.PointArr[k].y)});
        const std::uint32_t n = SimplifyPolyline(points, kept, 0);
        polyline.PointArr.resize(1);
        for (std::uint32_t k = 0; k < n; ++k)
            polyline.PointArr.push_back({Real(kept[k].x), Real(kept[k].y)});
        polyline.count = n;
    }
}

void areaFilter(TPolylines& list, std::uint32_t minArea) {
    for (std::uint32_t i = 1; i <= list.count; ++i) {
        TPolyline& polyline = list.Arr[i];
        polyline.Area = geometry::signedArea(polygonOf(polyline));
        if (polyline.Area <= Real(minArea)) polyline.Delete = true;
    }
    compact(list);
}

} // namespace analyzer
