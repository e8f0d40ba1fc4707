// Tests of joining outlines: closest pairs, overlap, bridges and the three joining passes.
#include <gtest/gtest.h>

#include <cmath>

#include "quillanorentry/analyzer/joining.h"
#include "quillanorentry/analyzer/lists.h"
#include "testsupport/inkmask.h"

using namespace analyzer;

namespace {

geometry::Polygon joinBox(Real l, Real t, Real r, Real b) {
    return {{l, t}, {r, t}, {r, b}, {l, b}};
}

TPolyline joinPoly(const geometry::Polygon& points) {
    TPolyline p;
    setPolygon(p, points);
    p.Typ = ObjType::ImageObjectPoly;
    return p;
}

Real area(const TPolyline& p) {
    return geometry::signedArea(polygonOf(p));
}

bool covers(const TPolyline& p, const TPoint& point) {
    return geometry::pointInPolygon(point, polygonOf(p));
}

void addJoinCandidates(AnalysisLists& l, const std::vector<geometry::Polygon>& polygons) {
    for (const auto& p : polygons)
        l.CandidatePolylines.append(joinPoly(p));
    numberPolylines(l.CandidatePolylines);
    Polylines2BoundingPolygons(l.CandidatePolylines, l.BoundingPolygons);
    boundingBoxes(l.CandidatePolylines, l.CandidateRects);
}

TEST(Joining, PairSearches) {
    const TPolyline a = joinPoly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const TPolyline b = joinPoly({{13, 0}, {13, 10}, {30, 10}}); // (10,0)-(13,0) and (10,10)-(13,10) tie at 3
    TPoint p, q;
    Real d = 0;
    ASSERT_TRUE(nearestPoints(a, b, p, q, d));
    EXPECT_EQ(p, (TPoint{10, 0})); // the first closest pair wins
    EXPECT_EQ(q, (TPoint{13, 0}));
    EXPECT_EQ(d, 3);
    ASSERT_TRUE(closeVertices(a, b, 4, p, q, d));
    EXPECT_EQ(p, (TPoint{10, 10})); // the last close pair is reported
    EXPECT_EQ(q, (TPoint{13, 10}));
    EXPECT_FALSE(closeVertices(a, b, 3, p, q, d)); // strictly closer than the limit
    EXPECT_FALSE(closeVertices(a, b, 0, p, q, d));
    EXPECT_FALSE(nearestPoints(a, TPolyline{}, p, q, d));

    EXPECT_FALSE(overlap(a, b));
    EXPECT_TRUE(overlap(a, joinPoly(joinBox(5, 5, 20, 20))));
    EXPECT_TRUE(overlap(joinPoly(joinBox(2, 2, 4, 4)), a)); // wholly inside
    EXPECT_FALSE(overlap(a, TPolyline{}));
}

TEST(Joining, BridgeCoversTheGap) {
    struct Case {
        const char* name;
        TPoint p, q;
    } cases[] = {{"long bridge", {10, 5}, {30, 5}},
                 {"diagonal", {10, 10}, {20, 25}},
                 {"short bridge, one pixel", {10, 5}, {11, 5}},
                 {"short bridge, same point", {10, 5}, {10, 5}}};
    for (const Case& c : cases) {
        const Real d = geometry::distance(c.p, c.q);
        TPoint from, to;
        const TPolyline bridge = bridgePolygon(c.p, c.q, d, from, to);
        ASSERT_EQ(bridge.count, 5u) << c.name;
        EXPECT_EQ(bridge.PointArr[1], bridge.PointArr[5]) << c.name;
        // Both ends and the middle lie inside, with some margin across the axis.
        for (Real t : {0.0L, 0.5L, 1.0L}) {
            const TPoint m{c.p.x + t * (c.q.x - c.p.x), c.p.y + t * (c.q.y - c.p.y)};
            EXPECT_TRUE(covers(bridge, m)) << c.name << " at " << double(t);
        }
        EXPECT_TRUE(std::isfinite(double(bridge.PointArr[2].x))) << c.name;
    }
}

// The bridge is as wide as asked on either side of its axis, however short the gap: a gap of 3 pixels
// does not give a bridge that bulges 20 pixels out of the outlines it joins.
TEST(Joining, BridgeWidthDoesNotGrowAsTheGapShrinks) {
    for (Real gap : {Real(3), Real(10), Real(40)})
        for (Real width : {Real(2.5), Real(5), Real(10)}) {
            TPoint from, to;
            const TPolyline bridge = bridgePolygon({100, 50}, {100 + gap, 50}, gap, from, to, width);
            Real top = 1e9, bottom = -1e9;
            for (std::uint32_t k = 1; k <= bridge.count; ++k) {
                top = std::min(top, bridge.PointArr[k].y);
                bottom = std::max(bottom, bridge.PointArr[k].y);
            }
            EXPECT_NEAR(double(bottom - top), double(2 * width), 1e-9) << double(gap) << " " << double(width);
            EXPECT_NEAR(double(to.x - from.x), double(gap + 2 * width), 1e-9);
        }
}

TEST(Joining, JoinUnitesOverTheBridge) {
    TPolyline a = joinPoly(joinBox(0, 0, 10, 10)), b = joinPoly(joinBox(30, 0, 40, 10));
    JoinPolylinePair(a, b, {10, 5}, {30, 5}, 20, 0xFF0000);
    EXPECT_TRUE(b.Delete);
    EXPECT_FALSE(a.Delete);
    EXPECT_TRUE(covers(a, {5, 5}));
    EXPECT_TRUE(covers(a, {20, 5}));
    EXPECT_TRUE(covers(a, {35, 5}));
    EXPECT_GT(area(a), 200);
    EXPECT_LT(area(a), 200 + 30 * 15);
}

TEST(Joining, UnionInTwoPiecesKeepsTheLargerContour) {
    // The bridge points away from b, so the union has two contours: a with the bridge, and b.
    TPolyline a = joinPoly(joinBox(0, 0, 10, 10)), b = joinPoly(joinBox(100, 0, 110, 10));
    JoinPolylinePair(a, b, {10, 5}, {30, 5}, 20, 0xFF0000);
    EXPECT_TRUE(b.Delete);
    EXPECT_TRUE(covers(a, {20, 5}));
    EXPECT_FALSE(covers(a, {105, 5}));
}

TEST(Joining, OverlappingCandidatesAreJoined) {
    AnalysisLists l;
    addJoinCandidates(l, {joinBox(0, 0, 100, 100), joinBox(200, 0, 300, 100), joinBox(90, 90, 150, 150),
                          joinBox(140, 140, 160, 160)});
    int drawn = 0;
    joinOverlappingOutlines(l, [&](const TPoint&, const TPoint&, const TPolyline&, std::uint32_t colour) {
        EXPECT_EQ(colour, 0xFF0000u);
        ++drawn;
    });
    // 3 overlaps 1 and joins it; 4 overlaps the grown 1 and joins it as well.
    ASSERT_EQ(l.CandidatePolylines.count, 2u);
    EXPECT_EQ(l.BoundingPolygons.count, 2u);
    EXPECT_EQ(l.CandidateRects.count, 2u);
    EXPECT_EQ(l.CandidatePolylines[1].oldNumber, 1u);
    EXPECT_TRUE(covers(l.CandidatePolylines[1], {155, 155}));
    EXPECT_EQ(l.CandidatePolylines[2].oldNumber, 2u);
    EXPECT_EQ(drawn, 2);
}

// A number broken in two by a coarse scan (the pieces of a "2", of "15" run together), its pieces
// overlapping: the joined outline keeps to the box of its pieces; the bridge's half-width sticking out
// grew a small number past its type's height and width.
TEST(Joining, OverlappingPiecesKeepToTheirBox) {
    struct Case {
        const char* what;
        geometry::Polygon a, b;
    };
    const Case cases[] = {
        {"a digit's two pieces, one over the other", joinBox(10, 10, 16, 16), joinBox(11, 15, 17, 19)},
        {"two digits run together side by side", joinBox(10, 10, 19, 22), joinBox(18, 10, 27, 22)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisLists l;
        addJoinCandidates(l, {c.a, c.b});
        joinOverlappingOutlines(l, {}, 2);
        ASSERT_EQ(l.CandidatePolylines.count, 1u);
        boundingBoxes(l.CandidatePolylines, l.CandidateRects);
        const TRectangle& r = l.CandidateRects[1];
        EXPECT_EQ(r.left, std::min(c.a[0].x, c.b[0].x));
        EXPECT_EQ(r.top, std::min(c.a[0].y, c.b[0].y));
        EXPECT_EQ(r.right, std::max(c.a[2].x, c.b[2].x));
        EXPECT_EQ(r.bottom, std::max(c.a[2].y, c.b[2].y));
    }
}

TEST(Joining, CloseCandidatesAreJoinedWithinTheDistance) {
    for (std::uint32_t limit : {0u, 6u, 7u}) {
        AnalysisLists l;
        addJoinCandidates(l, {joinBox(0, 0, 100, 100), joinBox(106, 0, 200, 100), joinBox(400, 0, 500, 100)});
        joinCloseOutlines(l, limit);
        EXPECT_EQ(l.CandidatePolylines.count, limit > 6 ? 2u : 3u) << limit;
    }
    // A candidate that has grown by a join is tested as it now stands: 1 takes in 3, and 2's hull
    // then comes within the distance of the grown 1 (through 3's points), though never of 1 alone.
    struct Grown {
        const char* name;
        std::vector<geometry::Polygon> candidates;
        std::uint32_t left;
        std::vector<std::uint32_t> survivors;
    } grown[] = {
        {"grown candidate reaches a later one",
         {joinBox(0, 0, 100, 100), joinBox(300, 0, 400, 100), joinBox(106, 0, 294, 100)},
         1,
         {2}},
        {"grown candidate still too far",
         {joinBox(0, 0, 100, 100), joinBox(310, 0, 400, 100), joinBox(106, 0, 294, 100)},
         2,
         {1, 2}},
    };
    for (const Grown& c : grown) {
        AnalysisLists l;
        addJoinCandidates(l, c.candidates);
        joinCloseOutlines(l, 7);
        ASSERT_EQ(l.CandidatePolylines.count, c.left) << c.name;
        std::vector<std::uint32_t> survivors;
        for (std::uint32_t i = 1; i <= l.CandidatePolylines.count; ++i)
            survivors.push_back(l.CandidatePolylines[i].oldNumber);
        EXPECT_EQ(survivors, c.survivors) << c.name;
        // The survivor covers every candidate it took in.
        if (c.left == 1) {
            for (const TPoint& inside : {TPoint{50, 50}, TPoint{200, 50}, TPoint{350, 50}})
                EXPECT_TRUE(covers(l.CandidatePolylines[1], inside)) << c.name;
        }
    }
    // A number label among the candidates does not draw others to it, but can be drawn in.
    AnalysisLists l;
    addJoinCandidates(l, {joinBox(0, 0, 20, 20), joinBox(23, 0, 100, 100)});
    l.CandidatePolylines[1].Typ = ObjType::OCRlabel;
    joinCloseOutlines(l, 10);
    ASSERT_EQ(l.CandidatePolylines.count, 1u);
    EXPECT_EQ(l.CandidatePolylines[1].oldNumber, 2u);
    EXPECT_TRUE(covers(l.CandidatePolylines[1], {10, 10}));
}

// A sherd and its section drawn side by side: their long straight edges come within the distance,
// their corners do not.
TEST(Joining, CloseEdgesJoinAsWellAsCloseCorners) {
    struct Case {
        const char* name;
        geometry::Polygon section;
        std::uint32_t left;
    } cases[] = {
        {"section 10 beside the sherd, corners offset", joinBox(110, 60, 130, 340), 1},
        {"section 20 beside the sherd", joinBox(120, 60, 140, 340), 2},
    };
    for (const Case& c : cases) {
        AnalysisLists l;
        addJoinCandidates(l, {joinBox(0, 0, 100, 400), c.section});
        joinCloseOutlines(l, 15);
        ASSERT_EQ(l.CandidatePolylines.count, c.left) << c.name;
        if (c.left == 1) {
            EXPECT_TRUE(covers(l.CandidatePolylines[1], {50, 200})) << c.name;
            EXPECT_TRUE(covers(l.CandidatePolylines[1], {120, 200})) << c.name;
        }
    }
}

TEST(Joining, ObjectsOfTheSameLabel) {
    AnalysisLists l;
    for (const auto& b : {joinBox(0, 0, 100, 100), joinBox(150, 0, 250, 100), joinBox(0, 300, 100, 400),
                          joinBox(100, 100, 120, 120)})
        l.ImageObjectPolylines.append(joinPoly(b));
    l.OCRLabelRects.resize(2);
    l.ImageObjectPolylines[1].NextLabel = 1;
    l.ImageObjectPolylines[2].NextLabel = 1;
    l.ImageObjectPolylines[3].NextLabel = 2;
    joinOutlinesOfSameLabel(l);
    ASSERT_EQ(l.ImageObjectPolylines.count, 3u);
    EXPECT_TRUE(covers(l.ImageObjectPolylines[1], {200, 50}));

    // Nearest points that coincide: not joined. Labels beyond the list's count: not joined.
    AnalysisLists t;
    t.ImageObjectPolylines.append(joinPoly(joinBox(0, 0, 100, 100)));
    t.ImageObjectPolylines.append(joinPoly(joinBox(100, 100, 120, 120)));
    t.ImageObjectPolylines.append(joinPoly(joinBox(300, 0, 320, 20)));
    t.ImageObjectPolylines.append(joinPoly(joinBox(400, 0, 420, 20)));
    t.OCRLabelRects.resize(1);
    t.ImageObjectPolylines[1].NextLabel = t.ImageObjectPolylines[2].NextLabel = 1;
    t.ImageObjectPolylines[3].NextLabel = t.ImageObjectPolylines[4].NextLabel = 2;
    joinOutlinesOfSameLabel(t);
    EXPECT_EQ(t.ImageObjectPolylines.count, 4u);
}

// Image objects and number labels as Analyze holds them after AnalyzePolygons.
AnalysisLists withObjectsAndLabels(const std::vector<geometry::Polygon>& objects,
                                   const std::vector<geometry::Polygon>& labels) {
    AnalysisLists l;
    for (const auto& o : objects)
        l.ImageObjectPolylines.append(joinPoly(o));
    boundingBoxes(l.ImageObjectPolylines, l.ImageObjectRects);
    areaAndCentroid(l.ImageObjectPolylines);
    for (const auto& b : labels)
        l.OCRLabelPolylines.append(joinPoly(b));
    boundingBoxes(l.OCRLabelPolylines, l.OCRLabelRects);
    boxValues(l.OCRLabelRects);
    return l;
}

std::vector<std::pair<Real, Real>> objectCorners(const AnalysisLists& l) {
    std::vector<std::pair<Real, Real>> out;
    for (std::uint32_t i = 1; i <= l.ImageObjectRects.count; ++i)
        out.push_back({l.ImageObjectRects[i].left, l.ImageObjectRects[i].top});
    return out;
}

// A figure drawn in parts has one label: a part without a label of its own joins the labelled figure
// near it; a speck without a label goes; figures with labels of their own stay apart however close.
TEST(Joining, PartsOfFiguresAndSpecks) {
    struct Case {
        const char* name;
        std::vector<geometry::Polygon> objects, labels;
        std::vector<std::pair<Real, Real>> left; // top-left corners of the objects left
    } cases[] = {
        {"a section beside its sherd joins it",
         {joinBox(100, 100, 300, 400), joinBox(70, 120, 90, 380)},
         {joinBox(180, 430, 210, 460)},
         {{70, 100}}},
        // The label is nearer the section: the section takes it and the sherd joins the section.
        {"the label beside the section",
         {joinBox(100, 100, 300, 400), joinBox(70, 120, 90, 380)},
         {joinBox(20, 240, 50, 270)},
         {{70, 100}}},
        // Views of one find side by side: the profile at the far end is out of reach of the labelled
        // view, but in reach of the middle view once that has joined it, in whatever order they lie.
        {"views side by side join one through the other",
         {joinBox(100, 100, 200, 400), joinBox(300, 100, 340, 400), joinBox(250, 100, 280, 400)},
         {joinBox(130, 430, 160, 460)},
         {{100, 95}}}, // a bridge across the top corners stands out by its half-width
        {"two labelled figures stay apart",
         {joinBox(100, 100, 300, 400), joinBox(320, 100, 500, 400)},
         {joinBox(180, 430, 210, 460), joinBox(400, 430, 430, 460)},
         {{100, 100}, {320, 100}}},
        {"an unlabelled figure far off stays",
         {joinBox(100, 100, 300, 400), joinBox(700, 100, 900, 400)},
         {joinBox(180, 430, 210, 460)},
         {{100, 100}, {700, 100}}},
        {"a speck without a label goes",
         {joinBox(100, 100, 300, 400), joinBox(600, 600, 606, 605)},
         {joinBox(180, 430, 210, 460)},
         {{100, 100}}},
        // Without a label, a mark of a few label heights (a panel's letter) is no figure; a larger one is.
        {"a stray mark goes",
         {joinBox(100, 100, 300, 400), joinBox(600, 600, 660, 670)},
         {joinBox(180, 430, 210, 460)},
         {{100, 100}}},
        // Without a label, a mark about as tall as a label but far wider is a word run together.
        {"a word run together goes",
         {joinBox(100, 100, 300, 400), joinBox(600, 600, 700, 630)},
         {joinBox(180, 430, 210, 460)},
         {{100, 100}}},
        {"a small figure without label stays",
         {joinBox(100, 100, 300, 400), joinBox(600, 600, 690, 700)},
         {joinBox(180, 430, 210, 460)},
         {{100, 100}, {600, 600}}},
        // A stray number far off (a page number) labels no part.
        {"a stray number labels no part",
         {joinBox(100, 100, 300, 400), joinBox(70, 120, 90, 380)},
         {joinBox(180, 430, 210, 460), joinBox(40, 900, 70, 930)},
         {{70, 100}}},
        // A find without a number: a grave plan and its section drawn below it, as wide as the plan and
        // further off than a part stands from its labelled figure.
        {"a plan and its section without a number join",
         {joinBox(100, 100, 500, 400), joinBox(102, 480, 498, 520)},
         {},
         {{97, 100}}}, // the bridge across the corners stands out by its half-width
        {"a narrower mark below an unlabelled plan stays apart",
         {joinBox(100, 100, 500, 400), joinBox(250, 480, 350, 560)},
         {},
         {{100, 100}, {250, 480}}},
        {"something between keeps plan and section apart",
         {joinBox(100, 100, 500, 400), joinBox(102, 480, 498, 520), joinBox(200, 430, 400, 450)},
         {},
         {{100, 100}, {102, 480}, {200, 430}}},
        // Unlabelled views of a find side by side join each other, and as one the labelled view beside
        // them; a whole find does not become the part of a labelled find below it.
        {"a whole find keeps off the find below it",
         {joinBox(100, 100, 500, 400), joinBox(102, 440, 498, 480), joinBox(200, 500, 400, 800)},
         {joinBox(410, 780, 440, 810)},
         {{97, 100}, {200, 500}}},
        {"a whole find takes the small section below it",
         {joinBox(100, 100, 200, 400), joinBox(220, 100, 300, 400), joinBox(120, 420, 280, 470)},
         {joinBox(150, 490, 180, 520)},
         {{100, 95}}},
    };
    for (const Case& c : cases) {
        AnalysisLists l = withObjectsAndLabels(c.objects, c.labels);
        joinPartsOfFigures(l, 60, 20, 500);
        EXPECT_EQ(objectCorners(l), c.left) << c.name;
        EXPECT_EQ(l.ImageObjectPolylines.count, l.ImageObjectRects.count) << c.name;
    }
    // The joined figure covers both parts.
    AnalysisLists l = withObjectsAndLabels({joinBox(100, 100, 300, 400), joinBox(70, 120, 90, 380)},
                                           {joinBox(180, 430, 210, 460)});
    joinPartsOfFigures(l, 60, 20, 500);
    ASSERT_EQ(l.ImageObjectPolylines.count, 1u);
    EXPECT_TRUE(covers(l.ImageObjectPolylines[1], {80, 250}));
    EXPECT_TRUE(covers(l.ImageObjectPolylines[1], {200, 250}));
    EXPECT_EQ(l.ImageObjectRects[1].right, 300);
}

// Without a label, a running header's word in type larger than the labels (half again as tall), its
// letters run together into one wide mark, goes when its rows cross a stroke at every stem; drawn as a
// figure's outline it stays, as does a mark of many strokes three label heights tall (a hatched dish),
// and without the scan's mask nothing is judged so.
TEST(Joining, AHeadersWordInLargerTypeGoes) {
    struct Case {
        const char* what;
        int right, bottom; // of the mark, from 600,600
        bool strokes;      // drawn as a word's stems, else as a figure's outline
        bool withMask;
        bool goes;
    };
    const Case cases[] = {
        {"a word half again as tall as the labels", 760, 650, true, true, true},
        {"the same mark drawn as an outline", 760, 650, false, true, false},
        {"many strokes three label heights tall", 900, 690, true, true, false},
        {"a word without the mask", 760, 650, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DarkMask mask = analyzertest::blankMask(1000, 800);
        auto ink = [&](int l, int t, int r, int b) { analyzertest::inkBox(mask, l, t, r, b); };
        if (c.strokes) {
            for (int x = 602; x < c.right; x += 12)
                ink(x, 601, x + 3, c.bottom - 1);
        } else {
            ink(600, 600, c.right, 602);
            ink(600, c.bottom - 2, c.right, c.bottom);
            ink(600, 600, 602, c.bottom);
            ink(c.right - 2, 600, c.right, c.bottom);
        }
        AnalysisLists l =
            withObjectsAndLabels({joinBox(100, 100, 300, 400), joinBox(600, 600, c.right, c.bottom)},
                                 {joinBox(180, 430, 210, 460)});
        joinPartsOfFigures(l, 60, 20, 500, {}, kBridgeWidth, c.withMask ? &mask : nullptr);
        EXPECT_EQ(l.ImageObjectPolylines.count, c.goes ? 1u : 2u);
    }
}

} // namespace

namespace {

// The outline round a stroke of the given width along the points (the sides offset by half the width
// from each point, along the mean of its segments' normals).
geometry::Polygon strokeAlong(const std::vector<TPoint>& points, Real width) {
    std::vector<TPoint> left, right;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const TPoint& a = points[k == 0 ? 0 : k - 1];
        const TPoint& b = points[k + 1 == points.size() ? k : k + 1];
        const Real dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        const Real nx = -dy / length * width / 2, ny = dx / length * width / 2;
        left.push_back({points[k].x + nx, points[k].y + ny});
        right.push_back({points[k].x - nx, points[k].y - ny});
    }
    geometry::Polygon out(left.begin(), left.end());
    out.insert(out.end(), right.rbegin(), right.rend());
    return out;
}

geometry::Polygon ringOutline(Real cx, Real cy, Real r) {
    geometry::Polygon out;
    for (int k = 0; k < 36; ++k)
        out.push_back({cx + r * std::cos(k * M_PI / 18), cy + r * std::sin(k * M_PI / 18)});
    return out;
}

} // namespace

// A reader's pencil line (a stroke in the margin, a tick, a line under a number) takes no number and is
// no figure; what is drawn wider, a ring, the open line of a vessel drawn in part and a needle with a
// number of its own are.
TEST(Joining, PencilLinesAreNoFigures) {
    const geometry::Polygon figure = joinBox(100, 100, 300, 400), label = joinBox(180, 430, 210, 460);
    struct Case {
        const char* name;
        geometry::Polygon mark;
        std::vector<geometry::Polygon> labels;
        bool stays;
    } cases[] = {
        {"a wavering stroke in the margin",
         strokeAlong({{900, 100}, {903, 200}, {899, 300}, {902, 400}, {904, 500}}, 6),
         {},
         false},
        {"a slanting stroke", strokeAlong({{500, 600}, {700, 800}}, 5), {}, false},
        {"a tick", strokeAlong({{600, 640}, {620, 690}, {660, 590}}, 6), {}, false},
        {"a bar drawn wider", joinBox(600, 600, 800, 640), {}, true},
        {"a thin ring round its hole", ringOutline(700, 700, 60), {}, true},
        // A vessel preserved in part: the open line of its profile runs round it, as thin as pencil.
        {"the open line of a vessel, with its number",
         strokeAlong({{600, 600}, {600, 800}, {700, 850}, {800, 800}, {800, 600}}, 5),
         {joinBox(690, 870, 710, 900)},
         true},
        {"a needle drawn wider, with its number",
         strokeAlong({{900, 100}, {900, 400}}, 12),
         {joinBox(890, 430, 910, 460)},
         true},
        // Nearer to the number than its figure, the line would take the number in its place.
        {"a line under the figure's number", strokeAlong({{175, 468}, {215, 467}}, 5), {}, false},
    };
    for (const Case& c : cases) {
        std::vector<geometry::Polygon> labels = c.labels;
        labels.push_back(label);
        AnalysisLists l = withObjectsAndLabels({figure, c.mark}, labels);
        joinPartsOfFigures(l, 60, 20, 500, {}, kBridgeWidth, nullptr, 8);
        EXPECT_EQ(l.ImageObjectPolylines.count, c.stays ? 2u : 1u) << c.name;
        EXPECT_EQ(l.ImageObjectPolylines.count, l.ImageObjectRects.count) << c.name;
        // Without a stroke width no mark is taken for a pencil line.
        AnalysisLists all = withObjectsAndLabels({figure, c.mark}, labels);
        joinPartsOfFigures(all, 60, 20, 500);
        EXPECT_EQ(all.ImageObjectPolylines.count, 2u) << c.name;
    }
}

// A coarse scan's blur widens a pencil's line past the width of a pencil stroke, as wide as a needle
// drawn as one stroke: with the scan's levels a stroke up to twice that width whose ink stays far lighter
// than the labels' is pencil and goes; a needle of print reaches as dark as the digits and keeps its
// number, as it does without the levels; a wider grey stroke stays.
TEST(Joining, AGreyStrokeBlurredWiderIsPencil) {
    struct Case {
        const char* what;
        int halfWidth;   // of the stroke, pixels
        int level;       // its darkness (the labels' 240)
        bool withNumber; // a label under its foot
        bool levels;     // the scan's levels known
        bool stays;
    } cases[] = {
        {"a grey stroke in the margin", 6, 120, false, true, false},
        {"a needle of print with its number", 6, 240, true, true, true},
        {"a grey stroke without the levels", 6, 120, false, false, true},
        {"a grey stroke wider still", 10, 120, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DarkMask mask = analyzertest::blankMask(1000, 800);
        auto ink = [&](int l, int t, int r, int b, int level) {
            for (int y = t; y <= b; ++y)
                for (int x = l; x <= r; ++x)
                    mask.cells[std::size_t(y) * std::size_t(mask.width) + std::size_t(x)] =
                        std::uint8_t(level);
        };
        ink(100, 100, 300, 400, 240);
        ink(184, 432, 190, 458, 240); // the figure's number, "11"
        ink(200, 432, 206, 458, 240);
        ink(900 - c.halfWidth, 100, 900 + c.halfWidth, 500, c.level);
        std::vector<geometry::Polygon> labels{joinBox(180, 430, 210, 460)};
        if (c.withNumber) {
            labels.push_back(joinBox(890, 530, 910, 560));
            ink(894, 532, 900, 558, 240);
        }
        AnalysisLists l = withObjectsAndLabels(
            {joinBox(100, 100, 300, 400), strokeAlong({{900, 100}, {900, 500}}, 2 * c.halfWidth)}, labels);
        const QImage none;
        const MaskDarkness darkness(mask, none);
        ASSERT_TRUE(darkness.hasLevels());
        joinPartsOfFigures(l, 60, 20, 500, {}, kBridgeWidth, &mask, 8, c.levels ? &darkness : nullptr);
        EXPECT_EQ(l.ImageObjectPolylines.count, c.stays ? 2u : 1u);
    }
}
