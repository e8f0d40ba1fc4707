// Tests of the plane-geometry kit: the boundary rules of each measure, case by case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "platform/geometry/geometry.h"

using geometry::Point;
using geometry::Polygon;
using geometry::Real;

namespace {

const Polygon kSquareCw = {{0, 0}, {10, 0}, {10, 10}, {0, 10}}; // clockwise on the screen
const Polygon kSquareCcw = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};

TEST(Geometry, SignedAreaSignFollowsScreenOrientation) {
    struct Case {
        Polygon polygon;
        Real area;
    } cases[] = {
        {kSquareCw, 100},
        {kSquareCcw, -100},
        {{{0, 0}, {4, 0}, {0, 3}}, 6},
        {{{0, 0}, {5, 5}}, 0},                              // under 3 points
        {{{0, 0}, {5, 0}, {10, 0}}, 0},                     // collinear
        {{{0, 0}, {10, 0}, {0, 10}, {10, 10}}, 0},          // a bow tie cancels out
        {{{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}}, 75}, // concave
    };
    for (const Case& c : cases)
        EXPECT_EQ(geometry::signedArea(c.polygon), c.area);
}

TEST(Geometry, CentroidOfShapes) {
    Point c = geometry::centroid(kSquareCw);
    EXPECT_NEAR(c.x, 5, 1e-12);
    EXPECT_NEAR(c.y, 5, 1e-12);
    c = geometry::centroid(kSquareCcw); // orientation does not move it
    EXPECT_NEAR(c.x, 5, 1e-12);
    EXPECT_NEAR(c.y, 5, 1e-12);
    c = geometry::centroid({{0, 0}, {6, 0}, {0, 9}});
    EXPECT_NEAR(c.x, 2, 1e-12);
    EXPECT_NEAR(c.y, 3, 1e-12);
    // An L of two unit-weighted squares: 2x1 bar on top of a 1x1 square at the left.
    c = geometry::centroid({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    EXPECT_NEAR(c.x, 5.0 / 6, 1e-12);
    EXPECT_NEAR(c.y, 5.0 / 6, 1e-12);

    EXPECT_EQ(geometry::centroid({{3, 4}, {5, 6}}), (Point{0, 0}));
    // Zero total area: the sums come back undivided (here both 0 for a degenerate run).
    EXPECT_EQ(geometry::centroid({{0, 0}, {5, 0}, {10, 0}}), (Point{0, 0}));
    c = geometry::centroid({{0, 0}, {10, 0}, {0, 10}, {10, 10}}); // bow tie: the sums 0 and -1000
    EXPECT_EQ(c, (Point{0, -1000}));
}

TEST(Geometry, PointInPolygonHalfOpenRule) {
    struct Case {
        Point p;
        bool inside;
    } cases[] = {
        {{5, 5}, true},   {{-1, 5}, false},  {{11, 5}, false},
        {{0, 5}, true},   // left edge: the right edge lies beyond it
        {{10, 5}, false}, // right edge: nothing strictly to the right
        {{5, 0}, true},   // top edge: the vertical edges count from y = 0
        {{5, 10}, false}, // bottom edge: y = 10 is outside [0, 10)
        {{0, 0}, true},   {{10, 10}, false}, {{0, 10}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(geometry::pointInPolygon(c.p, kSquareCw), c.inside) << c.p.x << "," << c.p.y;
        EXPECT_EQ(geometry::pointInPolygon(c.p, kSquareCcw), c.inside) << c.p.x << "," << c.p.y;
    }
    EXPECT_FALSE(geometry::pointInPolygon({1, 1}, {{0, 0}, {5, 5}}));
    // A vertex exactly at the ray's height counts once, not twice.
    const Polygon diamond = {{5, 0}, {10, 5}, {5, 10}, {0, 5}};
    EXPECT_TRUE(geometry::pointInPolygon({2, 5}, diamond));
    EXPECT_FALSE(geometry::pointInPolygon({-2, 5}, diamond));
    // Concave notch: the notch point is outside.
    const Polygon u = {{0, 0}, {3, 0}, {3, 8}, {6, 8}, {6, 0}, {9, 0}, {9, 10}, {0, 10}};
    EXPECT_FALSE(geometry::pointInPolygon({4.5, 4}, u));
    EXPECT_TRUE(geometry::pointInPolygon({4.5, 9}, u));
}

// The banded edges answer as the whole polygon does, on its vertices, edges and rows above and below
// them too: ragged outlines of many points (whole and half coordinates), a square, a few points.
TEST(Geometry, PolygonBandsAnswerAsTheWholePolygon) {
    std::mt19937 random(77);
    std::vector<Polygon> polygons = {kSquareCw, kSquareCcw, {{0, 0}, {5, 5}}, {{1, 1}, {4, 1}, {8, 1}}, {}};
    for (int n : {3, 7, 40, 400, 900}) {
        Polygon p;
        for (int i = 0; i < n; ++i) {
            const Real angle = 2 * std::numbers::pi_v<Real> * i / n;
            const Real radius = 20 + Real(random() % 40) / (random() % 2 ? 1 : 2);
            p.push_back(
                {std::round(60 + radius * std::cos(angle)), std::round(60 + radius * std::sin(angle))});
        }
        polygons.push_back(p);
    }
    for (const Polygon& polygon : polygons) {
        const geometry::PolygonBands bands(polygon);
        std::vector<Point> probes;
        for (const Point& v : polygon)
            for (Real d : {-1.0L, -0.5L, 0.0L, 0.5L})
                probes.push_back({v.x + d, v.y}), probes.push_back({v.x, v.y + d});
        for (int i = 0; i < 2000; ++i)
            probes.push_back({Real(random() % 260) / 2 - 5, Real(random() % 260) / 2 - 5});
        for (const Point& q : probes)
            ASSERT_EQ(bands.contains(q), geometry::pointInPolygon(q, polygon))
                << polygon.size() << " points, at " << double(q.x) << "," << double(q.y);
    }
}

TEST(Geometry, SimplePolygonTest) {
    struct Case {
        Polygon polygon;
        bool simple;
    } cases[] = {
        {kSquareCw, true},
        {{{0, 0}, {10, 0}, {0, 10}, {10, 10}}, false},             // bow tie
        {{{0, 0}, {10, 0}, {5, 5}}, true},                         // triangle: all edges adjacent
        {{{0, 0}, {4, 0}, {4, 4}, {2, 0}, {0, 4}}, false},         // vertex touches an edge
        {{{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}}, false}, // repeated vertex
        {{{0, 0}, {10, 0}, {10, 10}, {5, 5}, {0, 10}}, true},      // concave
        {{{0, 0}, {5, 0}}, false},                                 // too few points
        {{{0, 0}, {10, 0}, {10, 10}, {10, 5}, {0, 10}}, false},    // backtracking along an edge
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(geometry::isSimplePolygon(cases[i].polygon), cases[i].simple) << "case " << i;
}

// The sweep must agree with the plain all-pairs rule on random polygons.
TEST(Geometry, SimplePolygonAgreesWithAllPairs) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 12);
    for (int round = 0; round < 400; ++round) {
        Polygon p(3 + round % 6);
        for (Point& q : p)
            q = {Real(coord(rng)), Real(coord(rng))};
        bool simple = true;
        const size_t n = p.size();
        for (size_t i = 0; i < n && simple; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                if (j == i + 1 || (i == 0 && j == n - 1)) continue;
                if (geometry::segmentsIntersect(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) {
                    simple = false;
                    break;
                }
            }
        EXPECT_EQ(geometry::isSimplePolygon(p), simple) << "round " << round;
    }
}

TEST(Geometry, DistancesAndProjection) {
    EXPECT_EQ(geometry::distance({0, 0}, {3, 4}), 5);
    struct Case {
        Point p, a, b;
        Real d;
        Point closest;
    } cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, 3, {5, 0}},   // foot inside
        {{-3, 4}, {0, 0}, {10, 0}, 5, {0, 0}},  // clamped to the start
        {{13, 4}, {0, 0}, {10, 0}, 5, {10, 0}}, // clamped to the end
        {{3, 4}, {0, 0}, {0, 0}, 5, {0, 0}},    // a point segment
        {{0, 10}, {0, 0}, {10, 10}, std::sqrt(Real(50)), {5, 5}},
    };
    for (const Case& c : cases) {
        const geometry::SegmentProjection r = geometry::pointToSegment(c.p, c.a, c.b);
        EXPECT_NEAR(r.distance, c.d, 1e-12);
        EXPECT_NEAR(r.closest.x, c.closest.x, 1e-12);
        EXPECT_NEAR(r.closest.y, c.closest.y, 1e-12);
    }
}

// A segment beyond the limit by its box is beyond it by its distance: a search that skips it finds the
// same nearest segment. Points at the limit (or just inside it) are never taken for beyond.
TEST(Geometry, ASegmentBeyondALimitByItsBoxIsBeyondIt) {
    struct Case {
        Point p, a, b;
        Real limit;
        bool beyond;
    } cases[] = {
        {{0, 0}, {10, 0}, {20, 0}, 9.5L, true},  {{0, 0}, {10, 0}, {20, 0}, 10, false}, // at the limit
        {{0, 0}, {3, 4}, {3, 40}, 5, false},    // at the limit, diagonally
        {{0, 0}, {3, 4}, {3, 40}, 4.99L, true}, // just beyond it
        {{5, 5}, {0, 0}, {10, 10}, 0, false},   // on the segment
        {{0, 10}, {0, 0}, {10, 10}, 1, false},  // within the box, far from the segment: not told
        {{-1, 5}, {10, 0}, {0, 10}, 0.5L, true},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(geometry::beyondSegmentsBox(c.p, c.a, c.b, c.limit), c.beyond) << "case " << i;
        EXPECT_EQ(geometry::beyondSegmentsBox(c.p, c.b, c.a, c.limit), c.beyond) << "case " << i;
    }
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coordinate(-5000, 5000), length(-40, 40);
    for (int n = 0; n < 100000; ++n) {
        const Point p{std::round(coordinate(rng)), std::round(coordinate(rng))};
        const Point a{p.x + std::round(length(rng)), p.y + std::round(length(rng))};
        const Point b{a.x + length(rng), a.y + length(rng)};
        const Real d = geometry::pointToSegment(p, a, b).distance;
        // The limit at the distance itself, a hair below it, and between.
        for (const Real limit : {d, d * (1 - 1e-15L), d - 1e-9L, d / 2})
            if (geometry::beyondSegmentsBox(p, a, b, limit)) {
                ASSERT_GT(d, limit) << n;
            }
    }
}

TEST(Geometry, SegmentIntersection) {
    struct Case {
        Point a1, a2, b1, b2;
        bool meet;
        Point at;
    } cases[] = {
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}}, // crossing
        {{0, 0}, {10, 0}, {10, 0}, {10, 5}, true, {10, 0}}, // touching at ends
        {{0, 0}, {10, 0}, {5, 0}, {5, 5}, true, {5, 0}},    // T junction
        {{0, 0}, {10, 0}, {5, 1}, {5, 5}, false, {}},       // short of the segment
        {{0, 0}, {10, 0}, {0, 1}, {10, 1}, false, {}},      // parallel
        {{0, 0}, {10, 0}, {5, 0}, {15, 0}, true, {5, 0}},   // collinear overlap
        {{0, 0}, {10, 0}, {11, 0}, {15, 0}, false, {}},     // collinear apart
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(geometry::segmentsIntersect(c.a1, c.a2, c.b1, c.b2), c.meet) << "case " << i;
        EXPECT_EQ(geometry::segmentsIntersect(c.b1, c.b2, c.a1, c.a2), c.meet) << "case " << i;
        Point at;
        ASSERT_EQ(geometry::segmentIntersectionPoint(c.a1, c.a2, c.b1, c.b2, at), c.meet) << "case " << i;
        if (c.meet) {
            EXPECT_NEAR(at.x, c.at.x, 1e-12) << "case " << i;
            EXPECT_NEAR(at.y, c.at.y, 1e-12) << "case " << i;
        }
    }
    Point at;
    EXPECT_TRUE(geometry::lineIntersection({0, 0}, {1, 0}, {5, 5}, {5, 6}, at));
    EXPECT_EQ(at, (Point{5, 0}));
    EXPECT_FALSE(geometry::lineIntersection({0, 0}, {1, 0}, {0, 1}, {1, 1}, at));
}

TEST(Geometry, AnglesAndQuadrants) {
    EXPECT_NEAR(geometry::vertexAngle({0, 0}, {1, 0}, {0, 1}), 90, 1e-12);
    EXPECT_NEAR(geometry::vertexAngle({0, 0}, {1, 0}, {-1, 0}), 180, 1e-12);
    EXPECT_NEAR(geometry::vertexAngle({0, 0}, {1, 0}, {5, 0}), 0, 1e-12);
    EXPECT_NEAR(geometry::vertexAngle({0, 0}, {1, 0}, {1, -1}), 45, 1e-12);
    EXPECT_EQ(geometry::vertexAngle({2, 2}, {2, 2}, {5, 0}), 0);

    struct Case {
        Real dx, dy;
        int q;
    } cases[] = {{1, 0, 1},   {1, 1, 1},  {0, 1, 2},  {-1, 1, 2}, {-1, 0, 3},
                 {-1, -1, 3}, {0, -1, 4}, {1, -1, 4}, {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(geometry::quadrant(c.dx, c.dy), c.q) << c.dx << "," << c.dy;
}

TEST(Geometry, ConvexHullIsClockwiseFromTopLeft) {
    const Polygon points = {{5, 5}, {0, 10}, {10, 10}, {10, 0}, {0, 0}, {5, 0}, {3, 7}, {0, 0}, {10, 5}};
    const Polygon hull = geometry::convexHull(points);
    const Polygon expected = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(hull, expected);
    EXPECT_GT(geometry::signedArea(hull), 0);

    EXPECT_EQ(geometry::convexHull({{3, 3}, {3, 3}}), (Polygon{{3, 3}}));
    EXPECT_EQ(geometry::convexHull({{0, 0}, {2, 2}, {1, 1}, {4, 4}}), (Polygon{{0, 0}, {4, 4}}));
    EXPECT_TRUE(geometry::convexHull({}).empty());
}

// The hull of a set of points is one polygon whatever order the points come in and however often
// one repeats: whole pixels, points on the hull's sides and on the pivot's rays, and fractions.
TEST(Geometry, ConvexHullIsTheSameForAnyOrderAndRepeats) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(0, 12);
    for (int round = 0; round < 300; ++round) {
        Polygon pts(3 + round % 25);
        for (Point& p : pts)
            p = {Real(coord(rng)), Real(coord(rng) / 3)}; // many on a line
        if (round % 3 == 0)
            for (Point& p : pts)
                p.x += Real(0.25) * (coord(rng) % 3);
        const Polygon hull = geometry::convexHull(pts);
        Polygon again = pts;
        again.insert(again.end(), pts.begin(), pts.begin() + std::ptrdiff_t(pts.size() / 2));
        again.push_back(pts.front());
        std::shuffle(again.begin(), again.end(), rng);
        ASSERT_EQ(geometry::convexHull(again), hull) << round;
    }
}

// Every input point lies inside or on the hull, and the hull turns one way only.
TEST(Geometry, ConvexHullContainsAllPoints) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> coord(-50, 50);
    for (int round = 0; round < 100; ++round) {
        Polygon pts(20);
        for (Point& p : pts)
            p = {Real(coord(rng)), Real(coord(rng))};
        const Polygon hull = geometry::convexHull(pts);
        ASSERT_GE(hull.size(), 3u);
        const size_t n = hull.size();
        for (size_t i = 0; i < n; ++i) {
            const Point& a = hull[i];
            const Point& b = hull[(i + 1) % n];
            for (const Point& p : pts)
                EXPECT_GE((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x), 0);
        }
        for (const Point& p : pts)
            EXPECT_TRUE(hull[0].y < p.y || (hull[0].y == p.y && hull[0].x <= p.x));
    }
}

// The hull is the set's corners and nothing else, whatever the points' grid: whole pixels, the union's
// 1/1024 pixel, fractions off that grid, coordinates near a page's largest and a contour's many points
// in a thin strip (whose inner points all go before the sort). Together with the containment above
// this leaves one polygon.
TEST(Geometry, ConvexHullHoldsCornersOnly) {
    std::mt19937 rng(17);
    struct Case {
        const char* name;
        Real step;   // the points' grid
        int range;   // of whole steps
        Real offset; // added to every coordinate
    };
    const Case cases[] = {{"whole pixels", 1, 40, 0},          {"union grid", Real(1) / 1024, 40000, 0},
                          {"off the grid", Real(0.1), 400, 0}, {"far out", 1, 40, 900000},
                          {"negative", 1, 40, -500},           {"beyond the grid", 1, 40, Real(3e6)}};
    for (const Case& c : cases)
        for (int round = 0; round < 200; ++round) {
            std::uniform_int_distribution<int> coord(0, c.range);
            Polygon pts(3 + round % 40);
            for (Point& p : pts)
                p = {c.offset + c.step * coord(rng),
                     c.offset + c.step * (round % 4 == 0 ? coord(rng) % 3 : coord(rng))};
            const Polygon hull = geometry::convexHull(pts);
            const size_t n = hull.size();
            ASSERT_GE(n, 1u) << c.name;
            for (const Point& v : hull)
                ASSERT_NE(std::find(pts.begin(), pts.end(), v), pts.end()) << c.name << " " << round;
            for (const Point& p : pts)
                ASSERT_TRUE(hull[0].y < p.y || (hull[0].y == p.y && hull[0].x <= p.x)) << c.name;
            if (n < 3) continue;
            for (size_t i = 0; i < n; ++i) {
                const Point& a = hull[i];
                const Point& b = hull[(i + 1) % n];
                const Point& next = hull[(i + 2) % n];
                ASSERT_GT((b.x - a.x) * (next.y - a.y) - (b.y - a.y) * (next.x - a.x), 0)
                    << c.name << " " << round;
                for (const Point& p : pts)
                    ASSERT_GE((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x), 0)
                        << c.name << " " << round;
            }
        }
    // A traced ring's points: the corners of its outer side only.
    Polygon ring;
    for (int k = 0; k < 360; ++k) {
        const Real t = k * std::numbers::pi_v<Real> / 180;
        ring.push_back({std::round(200 + 100 * std::cos(t)), std::round(200 + 60 * std::sin(t))});
        ring.push_back({std::round(200 + 90 * std::cos(t)), std::round(200 + 50 * std::sin(t))});
    }
    const Polygon hull = geometry::convexHull(ring);
    ASSERT_GE(hull.size(), 8u);
    for (const Point& v : hull)
        EXPECT_GT(std::hypot((v.x - 200) / 100, (v.y - 200) / 60), 0.95L);
}

} // namespace
