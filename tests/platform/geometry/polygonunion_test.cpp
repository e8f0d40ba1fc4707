// Tests of the polygon union through Clipper: overlapping, touching, disjoint and degenerate inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/geometry/polygonunion.h"

using geometry::Point;
using geometry::Polygon;

namespace {

Polygon box(geometry::Real l, geometry::Real t, geometry::Real r, geometry::Real b) {
    return {{l, t}, {r, t}, {r, b}, {l, b}};
}

geometry::Real totalArea(const std::vector<Polygon>& contours) {
    geometry::Real sum = 0;
    for (const Polygon& c : contours)
        sum += geometry::signedArea(c);
    return sum;
}

TEST(PolygonUnion, OverlappingBoxesGiveOneClockwiseContour) {
    const auto result = geometry::unitePolygons(box(0, 0, 10, 10), box(5, 5, 15, 15));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].size(), 8u);
    EXPECT_EQ(geometry::signedArea(result[0]), 175);
}

TEST(PolygonUnion, DisjointInputsStaySeparate) {
    const auto result = geometry::unitePolygons(box(0, 0, 10, 10), box(20, 0, 25, 4));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(totalArea(result), 120);
    for (const Polygon& c : result)
        EXPECT_GT(geometry::signedArea(c), 0);
}

TEST(PolygonUnion, HoleComesBackAsNegativeContour) {
    // A ring built from two U shapes that meet: the union keeps the hole.
    const Polygon upper = {{0, 0}, {30, 0}, {30, 15}, {20, 15}, {20, 10}, {10, 10}, {10, 15}, {0, 15}};
    const Polygon lower = {{0, 15}, {10, 15}, {10, 20}, {20, 20}, {20, 15}, {30, 15}, {30, 30}, {0, 30}};
    const auto result = geometry::unitePolygons(upper, lower);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(totalArea(result), 900 - 100);
    EXPECT_TRUE(std::any_of(result.begin(), result.end(),
                            [](const Polygon& c) { return geometry::signedArea(c) < 0; }));
}

TEST(PolygonUnion, ContourSetsKeepTheirHoles) {
    // A ring given as outer boundary and hole, united with a box inside the hole that touches nothing.
    const std::vector<Polygon> ring = {box(0, 0, 30, 30), {{10, 10}, {10, 20}, {20, 20}, {20, 10}}};
    const auto result = geometry::uniteContours(ring, {box(12, 12, 18, 18)});
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(totalArea(result), 900 - 100 + 36);
}

TEST(PolygonUnion, FractionalCoordinatesSurvive) {
    const Polygon bridge = {{9.5, 4.25}, {20.5, 4.25}, {20.5, 5.75}, {9.5, 5.75}};
    const auto result = geometry::unitePolygons(box(0, 0, 10, 10), bridge);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_NEAR(static_cast<double>(geometry::signedArea(result[0])), 100 + 10.5 * 1.5, 1e-9);
    EXPECT_TRUE(std::any_of(result[0].begin(), result[0].end(), [](const Point& p) {
        return p == Point{20.5, 4.25};
    }));
}

TEST(PolygonUnion, DegenerateInputsAddNothing) {
    auto result = geometry::unitePolygons(box(0, 0, 10, 10), {{1, 1}, {2, 2}});
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(geometry::signedArea(result[0]), 100);
    EXPECT_TRUE(geometry::unitePolygons({}, {}).empty());
    // A counter-clockwise input unites the same way (even-odd filling ignores orientation).
    result = geometry::unitePolygons({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, box(10, 0, 20, 10));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(geometry::signedArea(result[0]), 200);
}

// Points between the grid's steps (1/1024 pixel) go to the nearest step, halves away from zero, also
// those finer than a double holds.
TEST(PolygonUnion, PointsGoToTheNearestStepOfTheGrid) {
    const geometry::Real step = geometry::Real(1) / 1024, fine = std::ldexp(geometry::Real(1), -60);
    struct Case {
        geometry::Real x, expected;
    } cases[] = {
        {5 + step / 2, 5 + step},
        {5 + step * 0.4999L, 5},
        {5 + step * 1.5L, 5 + 2 * step},
        {5 + step / 2 - fine, 5},
        {5 + step / 2 + fine, 5 + step},
        {-5 - step / 2, -5 - step},
        {-5 - step / 2 + fine, -5},
        {7, 7},
    };
    for (const Case& c : cases) {
        // A triangle whose apex lies at x, below the line from (-10, 0) to (10, 0).
        const auto result = geometry::unitePolygons({{-10, 0}, {10, 0}, {c.x, 10}}, {});
        ASSERT_EQ(result.size(), 1u);
        EXPECT_TRUE(std::any_of(result[0].begin(), result[0].end(),
                                [&](const Point& p) { return p == Point{c.expected, 10}; }))
            << double(c.x);
    }
}

} // namespace
