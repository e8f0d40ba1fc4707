// Tests of automatic linking, the link rules and the attaching of links read back from the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "quillanorentry/analyzer/links.h"
#include "quillanorentry/analyzer/lists.h"

using namespace analyzer;

namespace {

geometry::Polygon linkBox(Real l, Real t, Real r, Real b) {
    return {{l, t}, {r, t}, {r, b}, {l, b}};
}

TRectangle linkRect(Real l, Real t, Real r, Real b) {
    TRectangle x;
    x.left = l, x.top = t, x.right = r, x.bottom = b;
    boxValues(x);
    return x;
}

// Image objects as outlines (with centroids) and boxes, labels as boxes.
AnalysisLists scene(const std::vector<geometry::Polygon>& objects, const std::vector<TRectangle>& labels) {
    AnalysisLists l;
    for (const auto& o : objects) {
        TPolyline p;
        setPolygon(p, o);
        l.ImageObjectPolylines.append(p);
    }
    areaAndCentroid(l.ImageObjectPolylines);
    boundingBoxes(l.ImageObjectPolylines, l.ImageObjectRects);
    boxValues(l.ImageObjectRects);
    for (const auto& r : labels)
        l.OCRLabelRects.append(r);
    return l;
}

AnalyzerParams rules(LabelPosition a, LabelPosition b = LabelPosition::NoLabel,
                     LabelPosition c = LabelPosition::NoLabel) {
    AnalyzerParams p;
    p.LinkRule1 = a;
    p.LinkRule2 = b;
    p.LinkRule3 = c;
    return p;
}

// The label linked to each object (0 none), in object order.
std::vector<std::uint32_t> linked(const AnalysisLists& l) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 1; i <= l.ImageObjectRects.count; ++i) {
        std::uint32_t label = 0;
        for (std::uint32_t k = 1; k <= l.Links.count; ++k)
            if (l.Links[k].imageObject == i) label = l.Links[k].OCRLabel;
        out.push_back(label);
    }
    return out;
}

TEST(Links, OutlineDistanceAndStart) {
    TPolyline p;
    setPolygon(p, linkBox(0, 0, 100, 100));
    p.Centroid = {50, 50};
    TPoint s;
    // The closing segment (0,100)-(0,0) is not used: a point left of the box measures to a corner.
    EXPECT_EQ(outlineDistance(p, {-30, 50}, s), std::sqrt(Real(30 * 30 + 50 * 50)));
    EXPECT_EQ(outlineDistance(p, {50, 130}, s), 30);
    EXPECT_EQ(s, (TPoint{50, 75})); // halfway between (50,100) and the centroid
    TPolyline dot;
    setPolygon(dot, {{5, 5}});
    EXPECT_EQ(outlineDistance(dot, {0, 0}, s), 10000000);
}

TEST(Links, RuleTable) {
    const TRectangle o = linkRect(100, 100, 200, 200);
    struct Case {
        LabelPosition rule;
        TRectangle label;
        int q;
        bool accepts;
    } cases[] = {
        {LabelPosition::All, linkRect(0, 0, 1, 1), 0, true},
        {LabelPosition::Left, linkRect(50, 120, 99, 140), 3, true},
        {LabelPosition::Left, linkRect(50, 120, 100, 140), 3, false}, // touching is not left of it
        {LabelPosition::Right, linkRect(201, 120, 220, 140), 1, true},
        {LabelPosition::Above, linkRect(120, 50, 140, 99), 4, true},
        {LabelPosition::Below, linkRect(120, 201, 140, 220), 1, true},
        {LabelPosition::Below, linkRect(120, 190, 140, 220), 1, false},
        {LabelPosition::LeftAbove, o, 3, true},
        {LabelPosition::RightAbove, o, 4, true},
        {LabelPosition::LeftBelow, o, 2, true},
        {LabelPosition::RightBelow, o, 1, true},
        {LabelPosition::RightBelow, o, 2, false},
        {LabelPosition::NoLabel, o, 1, false},
        {LabelPosition::RightMiddle, o, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ruleAccepts(c.rule, o, c.label, c.q), c.accepts) << int(c.rule) << " q " << c.q;
}

TEST(Links, ClosestQualifyingLabelWins) {
    // Label 1 right of the object at 30, label 2 below it at 50, label 3 below at 40.
    const auto labels = {linkRect(120, 40, 140, 60), linkRect(40, 140, 60, 160), linkRect(70, 130, 90, 150)};
    struct Case {
        const char* name;
        AnalyzerParams params;
        std::uint32_t label;
    } cases[] = {
        {"below, then all: the rules only qualify, the closest wins",
         rules(LabelPosition::Below, LabelPosition::All), 1},
        {"below only", rules(LabelPosition::Below), 3},
        {"right only", rules(LabelPosition::Right), 1},
        {"right middle never accepts", rules(LabelPosition::RightMiddle, LabelPosition::NoLabel), 0},
    };
    for (const Case& c : cases) {
        AnalysisLists l = scene({linkBox(0, 0, 100, 100)}, labels);
        linkObjectsToLabels(l, c.params, 500);
        EXPECT_EQ(linked(l), (std::vector<std::uint32_t>{c.label})) << c.name;
        EXPECT_EQ(l.Links.count, c.label ? 1u : 0u) << c.name;
        EXPECT_EQ(l.Links.Arr.size(), l.Links.count + 1) << c.name;
    }
    AnalysisLists l = scene({linkBox(0, 0, 100, 100)}, labels);
    linkObjectsToLabels(l, rules(LabelPosition::Below), 500);
    const TLink& link = l.Links[1];
    EXPECT_EQ(link.Typ, ObjType::Link);
    EXPECT_EQ(link.Left, 65); // halfway between (80,100) on the outline and the centroid (50,50)
    EXPECT_EQ(link.Top, 75);
    EXPECT_EQ(link.Left + link.Width, 80); // ends at the label's centre
    EXPECT_EQ(link.Top + link.Height, 140);
    EXPECT_EQ(l.ImageObjectRects[1].NextLabel, 3u);
    EXPECT_EQ(l.ImageObjectRects[1].LabelDistance, 40);
    EXPECT_EQ(l.ImageObjectPolylines[1].NextLabel, 3u);
    EXPECT_EQ(l.OCRLabelRects[3].NextLabel, 1u);
}

TEST(Links, DistanceLimitIsStrict) {
    for (auto [offset, linksMade] : {std::pair{Real(500), 0u}, std::pair{Real(499.9L), 1u}}) {
        // The label's centre lies offset below the bottom edge.
        AnalysisLists l = scene({linkBox(0, 0, 100, 100)}, {linkRect(40, 90 + offset, 60, 110 + offset)});
        linkObjectsToLabels(l, rules(LabelPosition::All), 500);
        EXPECT_EQ(l.Links.count, linksMade) << double(offset);
    }
}

TEST(Links, TwoObjectsMayShareALabel) {
    AnalysisLists l =
        scene({linkBox(0, 0, 100, 100), linkBox(200, 0, 300, 100)}, {linkRect(140, 40, 160, 60)});
    linkObjectsToLabels(l, rules(LabelPosition::All), 500);
    EXPECT_EQ(linked(l), (std::vector<std::uint32_t>{1, 1}));
    EXPECT_EQ(l.OCRLabelRects[1].NextLabel, 2u); // the last object that took it
}

// A number printed between two rows is nearest to the figure above it, which holds its own number
// further off; one label for each figure, with the least sum of distances, gives each its own.
TEST(Links, LabelsGoOneToEachFigure) {
    // Object 1 above, object 2 below; label 1 above object 1 at 60; label 2 between them, 30 below
    // object 1 and 40 above object 2.
    AnalysisLists l = scene({linkBox(0, 0, 100, 100), linkBox(0, 170, 100, 270)},
                            {linkRect(40, -60, 60, -40), linkRect(40, 120, 60, 140)});
    linkObjectsToLabels(l, rules(LabelPosition::All), 500);
    EXPECT_EQ(linked(l), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(l.Links.count, 2u);
    for (std::uint32_t n = 1; n <= l.Links.count; ++n) {
        const TLink& link = l.Links[n];
        const TRectangle& label = l.OCRLabelRects[link.OCRLabel];
        EXPECT_EQ(link.Left + link.Width, label.MeanX); // the moved link ends at its label's centre
        EXPECT_EQ(link.Top + link.Height, label.MeanY);
        EXPECT_EQ(l.ImageObjectRects[link.imageObject].NextLabel, link.OCRLabel);
    }
    // With one label only, both keep it.
    AnalysisLists one =
        scene({linkBox(0, 0, 100, 100), linkBox(0, 170, 100, 270)}, {linkRect(40, 120, 60, 140)});
    linkObjectsToLabels(one, rules(LabelPosition::All), 500);
    EXPECT_EQ(linked(one), (std::vector<std::uint32_t>{1, 1}));
}

// A ring drawn smaller than the room its layout gives it, its number under the room's empty corner:
// beyond six label heights of the ring's ink, within them of its box. The number of the figure above
// stands nearer to the ring's ink than the ring's own.
TEST(Links, ANumberUnderAnEmptyCornerOfTheBoxIsTheFiguresOwn) {
    geometry::Polygon ring;
    for (int a = 0; a < 16; ++a)
        ring.push_back(
            {100 + 50 * std::cos(a * std::numbers::pi / 8), 100 + 50 * std::sin(a * std::numbers::pi / 8)});
    // Labels 10 high: a reach of 60. Label 1, the ring's, is 47 from its box and 67 from its ink; label
    // 2, of the figure above, is 51 from the ring's ink and 20 below its own figure.
    AnalysisLists l =
        scene({ring, linkBox(60, -200, 160, -5)}, {linkRect(185, 170, 195, 180), linkRect(150, 10, 160, 20)});
    linkObjectsToLabels(l, rules(LabelPosition::All), 500);
    EXPECT_EQ(linked(l), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(l.Links[1].Left + l.Links[1].Width, 190); // the link reaches the ring's own number
    // The same number further off the box (70, beyond the reach) is no longer the ring's: it keeps the
    // nearest, as the closest-label link gave it.
    AnalysisLists far =
        scene({ring, linkBox(60, -200, 160, -5)}, {linkRect(205, 190, 215, 200), linkRect(150, 10, 160, 20)});
    linkObjectsToLabels(far, rules(LabelPosition::All), 500);
    EXPECT_EQ(linked(far), (std::vector<std::uint32_t>{2, 2}));
}

// A number within reach of a figure's box only is taken after the numbers near the figures' ink, by a
// figure left without one, and only on the side where the page sets its numbers (here below).
TEST(Links, NumbersNearTheBoxOnlyComeLastAndOnThePagesSide) {
    struct Case {
        const char* what;
        std::vector<Extent> labels;               // the first object's candidates
        std::vector<std::pair<Real, bool>> pairs; // their costs and whether near its box only
        int expected;
    };
    const Case cases[] = {
        {"under the empty corner of its box", {{110, 110, 120, 125}}, {{60, true}}, 0},
        {"above the figure and left of it (a panel's letter)", {{-30, -40, -15, -25}}, {{60, true}}, -1},
        {"a number near the ink wins over a nearer one near the box only",
         {{40, 110, 55, 130}, {110, 110, 120, 125}},
         {{50, false}, {40, true}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Extent> objects{{0, 0, 100, 100}}, labels = c.labels;
        // Nine rows below, each a figure with its number below it.
        for (int r = 1; r <= 9; ++r) {
            const Real top = 200 * r;
            objects.push_back({100, top, 200, top + 100});
            labels.push_back({140, top + 110, 160, top + 130});
        }
        const Real limit = 200;
        std::vector<std::vector<Real>> cost(objects.size(), std::vector<Real>(labels.size(), limit));
        std::vector<std::vector<bool>> boxOnly(objects.size(), std::vector<bool>(labels.size(), false));
        for (std::size_t k = 0; k < c.pairs.size(); ++k) {
            cost[0][k] = c.pairs[k].first;
            boxOnly[0][k] = c.pairs[k].second;
        }
        for (std::size_t i = 1; i < objects.size(); ++i)
            cost[i][c.labels.size() + i - 1] = 10;
        const std::vector<int> match = assignLabelsOnThePagesSide(cost, limit, objects, labels, boxOnly);
        EXPECT_EQ(match[0], c.expected);
        for (std::size_t i = 1; i < objects.size(); ++i)
            EXPECT_EQ(match[i], int(c.labels.size() + i - 1));
    }
}

TEST(Links, AssignmentOfLeastSum) {
    const Real limit = 100;
    struct Case {
        const char* name;
        std::vector<std::vector<Real>> cost;
        std::vector<int> expected;
    } cases[] = {
        {"the nearest pairs", {{10, 50}, {60, 20}}, {0, 1}},
        {"the least sum, not the nearest first", {{10, 20}, {15, 90}}, {1, 0}},
        {"more objects than labels", {{10}, {5}, {30}}, {-1, 0, -1}},
        {"nothing within the limit", {{100, 150}}, {-1}},
        // Leaving an object without a label costs the limit: a shift to a far label is made only when
        // the sum comes out less.
        {"no shift to a far label", {{10, 95}, {20, 100}}, {0, -1}},
        {"a far label rather than none", {{40, 99}, {30, 100}}, {1, 0}},
        {"no labels", {{}, {}}, {-1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assignLabels(c.cost, limit), c.expected) << c.name;
}

TEST(Links, SubFramesKeepLinksInside) {
    AnalysisLists l = scene({linkBox(0, 0, 100, 100), linkBox(600, 0, 700, 100), linkBox(0, 600, 100, 700)},
                            {linkRect(120, 40, 140, 60), linkRect(540, 40, 560, 60)});
    l.FramePieces.resize(2);
    l.ImageObjectPolylines[1].Complex = 1;
    l.ImageObjectPolylines[2].Complex = 2;
    l.ImageObjectPolylines[3].Complex = 0; // outside every sub-frame
    l.OCRLabelRects[1].Complex = 2;        // closer to object 1, but in the other sub-frame
    l.OCRLabelRects[2].Complex = 1;
    linkObjectsToLabels(l, rules(LabelPosition::All), 500);
    EXPECT_EQ(linked(l), (std::vector<std::uint32_t>{2, 1, 0}));
}

TEST(Links, LinksReadBackAreAttachedByTheirEnds) {
    AnalysisLists l = scene({linkBox(0, 0, 100, 100), linkBox(300, 0, 400, 100)},
                            {linkRect(150, 40, 170, 60), linkRect(450, 40, 470, 60)});
    auto addLink = [&](Real x0, Real y0, Real x1, Real y1) {
        TLink link;
        link.Left = x0, link.Top = y0, link.Width = x1 - x0, link.Height = y1 - y0;
        l.Links.append(link);
    };
    addLink(50, 50, 195, 50);   // ends 35 right of label 1: within its 40-pixel margin
    addLink(350, 50, 470, 99);  // object 2 to label 2
    addLink(60, 60, 160, 50);   // a second link of object 1: dropped
    addLink(500, 500, 160, 50); // starts in no object: kept as it is
    addLink(550, 550, 460, 50); // another one in no object: also kept
    AssignLinks2OCRLabelsAndImageObjects(l);
    ASSERT_EQ(l.Links.count, 4u);
    EXPECT_EQ(l.Links[1].imageObject, 1u);
    EXPECT_EQ(l.Links[1].OCRLabel, 1u);
    EXPECT_EQ(l.Links[1].Left + l.Links[1].Width, 160); // moved to the label's centre
    EXPECT_EQ(l.Links[1].Left, 75);                     // halfway between (100,50)... and the centroid
    EXPECT_EQ(l.Links[2].imageObject, 2u);
    EXPECT_EQ(l.Links[2].OCRLabel, 2u);
    EXPECT_EQ(l.Links[3].imageObject, 0u);
    EXPECT_EQ(l.Links[3].Left, 500);
    EXPECT_EQ(l.ImageObjectPolylines[1].NextLabel, 1u);
    EXPECT_EQ(l.OCRLabelRects[2].NextLabel, 2u);
}

// Two figures side by side with their numbers below; one more number placed as each case says. A
// number no figure claims goes only when it lies outside the figures' extent.
TEST(Links, NumbersNoFigureClaimsOutsideTheFiguresGo) {
    struct Case {
        const char* what;
        TRectangle extra;
        bool kept;
    };
    const Case cases[] = {
        {"page number above the figures, beside the running header", linkRect(560, 20, 600, 45), false},
        {"page number centred below the figures", linkRect(330, 900, 370, 925), false},
        {"page number in the side margin", linkRect(900, 300, 930, 325), false},
        {"number between the figures (its figure lost)", linkRect(330, 300, 370, 325), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisLists l = scene({linkBox(100, 200, 300, 500), linkBox(400, 200, 600, 500)},
                                {linkRect(180, 520, 220, 545), linkRect(480, 520, 520, 545), c.extra});
        for (std::uint32_t k = 1; k <= 3; ++k) {
            TPolyline outline;
            setPolygon(outline, linkBox(l.OCRLabelRects[k].left, l.OCRLabelRects[k].top,
                                        l.OCRLabelRects[k].right, l.OCRLabelRects[k].bottom));
            l.OCRLabelPolylines.append(outline);
        }
        dropLabelsOutsideTheFigures(l, rules(LabelPosition::All), 500);
        ASSERT_EQ(l.OCRLabelRects.count, c.kept ? 3u : 2u);
        ASSERT_EQ(l.OCRLabelPolylines.count, l.OCRLabelRects.count);
        // The figures' own numbers stay, even the one below the lowest figure.
        EXPECT_EQ(l.OCRLabelRects[1].left, 180);
        EXPECT_EQ(l.OCRLabelRects[2].left, 480);
    }
}

// A grave plan's numbers of its bones and layers stand within its outline: they go before its parts are
// joined, and the plan keeps no number; a number beside it, or in the bay of a figure's outline but
// outside it, stays. A line across the rule from its figure is none of its numbers.
TEST(Links, NumbersWithinAFigureGo) {
    // A plan with a bay cut into its right side.
    AnalysisLists l = scene(
        {{{100, 100}, {600, 100}, {600, 300}, {450, 300}, {450, 360}, {600, 360}, {600, 500}, {100, 500}}},
        {linkRect(200, 200, 215, 220), linkRect(300, 400, 315, 420), linkRect(500, 320, 515, 340),
         linkRect(620, 480, 635, 500)});
    for (std::uint32_t k = 1; k <= l.OCRLabelRects.count; ++k) {
        TPolyline outline;
        setPolygon(outline, linkBox(l.OCRLabelRects[k].left, l.OCRLabelRects[k].top, l.OCRLabelRects[k].right,
                                    l.OCRLabelRects[k].bottom));
        l.OCRLabelPolylines.append(outline);
    }
    dropLabelsWithinTheFigures(l);
    ASSERT_EQ(l.OCRLabelRects.count, 2u);
    EXPECT_EQ(l.OCRLabelPolylines.count, 2u);
    EXPECT_EQ(l.OCRLabelRects[1].left, 500);
    EXPECT_EQ(l.OCRLabelRects[2].left, 620);
    // The number beside the plan is its own, unless a rule runs between them.
    linkObjectsToLabels(l, rules(LabelPosition::All), 500);
    EXPECT_EQ(linked(l), std::vector<std::uint32_t>{2});
    TPolyline rule;
    setPolygon(rule, {{610, 0}, {610, 900}});
    l.Rules.append(rule);
    linkObjectsToLabels(l, rules(LabelPosition::All), 500);
    EXPECT_EQ(linked(l), std::vector<std::uint32_t>{1});
}

// A number printed far from its figure is still its number; with panels, a letter above a panel's
// figures goes although figures of the other panel lie level with it.
TEST(Links, FarNumbersStayAndPanelLettersGo) {
    AnalysisLists l =
        scene({linkBox(100, 200, 300, 500), linkBox(400, 200, 600, 500), linkBox(100, 700, 300, 900)},
              {linkRect(180, 520, 220, 545), linkRect(800, 300, 830, 325), linkRect(180, 920, 220, 945),
               linkRect(100, 610, 130, 640)});
    // Panels: the first two figures in panel 1, the third and the letter in panel 2.
    l.FramePieces.append(TPolyline{});
    const std::uint32_t panel[] = {1, 1, 2};
    for (std::uint32_t i = 1; i <= 3; ++i)
        l.ImageObjectPolylines[i].Complex = l.ImageObjectRects[i].Complex = panel[i - 1];
    const std::uint32_t labelPanel[] = {1, 1, 2, 2};
    for (std::uint32_t k = 1; k <= 4; ++k)
        l.OCRLabelRects[k].Complex = labelPanel[k - 1];
    dropLabelsOutsideTheFigures(l, rules(LabelPosition::All), 500);
    ASSERT_EQ(l.OCRLabelRects.count, 3u);
    EXPECT_EQ(l.OCRLabelRects[2].left, 800); // 200 pixels from its figure, the only one without a number
    EXPECT_EQ(l.OCRLabelRects[3].left, 180);
}

// On a spread read page by page, a page number under a page's frame lies in no part, and the number of
// the page of text beside the plate lies in a part without figures: neither numbers anything, however
// near a figure it stands. Both figures keep their own numbers.
TEST(Links, NumbersOutsideThePartsOrInPartsWithoutFiguresGo) {
    AnalysisLists l = scene({linkBox(100, 200, 300, 500), linkBox(100, 600, 300, 800)},
                            {linkRect(180, 510, 220, 535), linkRect(180, 810, 220, 835),
                             linkRect(190, 880, 230, 905), linkRect(900, 880, 940, 905)});
    l.FramePieces.append(TPolyline{});
    l.FramePieces.append(TPolyline{});
    for (std::uint32_t i = 1; i <= 2; ++i)
        l.ImageObjectPolylines[i].Complex = l.ImageObjectRects[i].Complex = 1;
    // The figures' numbers in the plate's part, the page number under it in none, the text page's
    // number in part 2.
    const std::uint32_t labelPart[] = {1, 1, 0, 2};
    for (std::uint32_t k = 1; k <= 4; ++k)
        l.OCRLabelRects[k].Complex = labelPart[k - 1];
    dropLabelsOutsideTheFigures(l, rules(LabelPosition::All), 500);
    ASSERT_EQ(l.OCRLabelRects.count, 2u);
    EXPECT_EQ(l.OCRLabelRects[1].top, 510);
    EXPECT_EQ(l.OCRLabelRects[2].top, 810);
}

// A panel's letter in its corner, off the panel's figures sideways and above them, goes before the
// parts of figures are joined: there it kept a sherd's section drawn apart from its body as a figure
// of its own, the letter its number. A number off the corner of its figure's box (below right) stands
// nearer the figure than the panel's corner and stays, as does a mark level with the figures; without
// panels nothing is judged so. The panels a frame cut by the scan leaves closed are no sub-frames, but
// hold their letters as well.
TEST(Links, PanelLettersInTheCornersGo) {
    enum Panels { SubFrame, CutFrame, None };
    for (const Panels panels : {SubFrame, CutFrame, None}) {
        SCOPED_TRACE(panels == SubFrame   ? "a panel"
                     : panels == CutFrame ? "a cut frame's panel"
                                          : "no panels");
        // A section (300-340) and the body beside it; the letter top left, the number below right of
        // the body, a mark left of the section level with it, a number under the section.
        AnalysisLists l = scene({linkBox(300, 200, 340, 600), linkBox(360, 200, 700, 600)},
                                {linkRect(40, 40, 70, 70), linkRect(710, 610, 740, 640),
                                 linkRect(40, 300, 70, 330), linkRect(305, 620, 335, 650)});
        std::vector<TRectangle> cutPanels;
        if (panels == SubFrame) {
            TPolyline piece;
            setPolygon(piece, linkBox(0, 0, 1000, 1000));
            l.FramePieces.append(piece);
        } else if (panels == CutFrame) {
            cutPanels.push_back(linkRect(0, 0, 1000, 1000));
        }
        dropLabelsInTheCorners(l, cutPanels);
        ASSERT_EQ(l.OCRLabelRects.count, panels != None ? 3u : 4u);
        EXPECT_EQ(l.OCRLabelRects[1].left, panels != None ? 710 : 40);
    }
}

// A panel's letter set larger than the numbers is taken for a small figure: in its panel's corner, off
// the panel's figures sideways and above them and with no number beside it, it goes. A small figure
// with its number beside it, one level with the figures, or one on a page without panels stays.
TEST(Links, PanelLettersTakenForFiguresGo) {
    struct Case {
        const char* what;
        geometry::Polygon mark;
        TRectangle extra; // a third label
        bool panels;
        bool markStays;
    };
    const Case cases[] = {
        {"a letter in the panel's corner", linkBox(40, 40, 70, 70), linkRect(305, 660, 335, 690), true,
         false},
        {"a bead in the corner with its number beside it", linkBox(40, 40, 70, 70), linkRect(40, 80, 70, 110),
         true, true},
        {"a bead level with the figures", linkBox(40, 300, 70, 330), linkRect(305, 660, 335, 690), true,
         true},
        {"a letter on a page without panels", linkBox(40, 40, 70, 70), linkRect(305, 660, 335, 690), false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisLists l = scene({linkBox(300, 200, 340, 600), linkBox(360, 200, 700, 600), c.mark},
                                {linkRect(710, 610, 740, 640), linkRect(305, 620, 335, 650), c.extra});
        if (c.panels) {
            TPolyline piece;
            setPolygon(piece, linkBox(0, 0, 1000, 1000));
            l.FramePieces.append(piece);
        }
        dropLabelsInTheCorners(l);
        ASSERT_EQ(l.ImageObjectRects.count, c.markStays ? 3u : 2u);
        ASSERT_EQ(l.ImageObjectPolylines.count, l.ImageObjectRects.count);
        EXPECT_EQ(l.ImageObjectRects[2].left, 360);
        EXPECT_EQ(l.OCRLabelRects.count, 3u);
    }
}

// A mark of a digit's size lying within a figure's outline (dots of a photograph's screen run together)
// is part of the figure and no number; a number under the empty corner of a figure's box (under a
// handle), outside its outline, stays, as does the figure's number below it.
TEST(Links, LabelsWithinAFiguresOutlineGo) {
    // A vessel with its handle: the box's lower right corner empty.
    const geometry::Polygon vessel = {{100, 100}, {400, 100}, {400, 250}, {250, 250}, {250, 400}, {100, 400}};
    AnalysisLists l = scene({vessel, linkBox(600, 100, 800, 400)},
                            {linkRect(160, 420, 190, 445), linkRect(320, 330, 350, 360),
                             linkRect(150, 150, 180, 180), linkRect(680, 420, 710, 445)});
    for (std::uint32_t k = 1; k <= l.OCRLabelRects.count; ++k) {
        TPolyline outline;
        const TRectangle& r = l.OCRLabelRects[k];
        setPolygon(outline, linkBox(r.left, r.top, r.right, r.bottom));
        l.OCRLabelPolylines.append(outline);
    }
    dropLabelsOutsideTheFigures(l, rules(LabelPosition::All), 500);
    ASSERT_EQ(l.OCRLabelRects.count, 3u);
    ASSERT_EQ(l.OCRLabelPolylines.count, 3u);
    EXPECT_EQ(l.OCRLabelRects[1].left, 160);
    EXPECT_EQ(l.OCRLabelRects[2].left, 320);
    EXPECT_EQ(l.OCRLabelRects[3].left, 680);
}

// Assignments on pages whose numbers stand left of their figures (or right), with the gaps between the
// boxes as costs. Each case lists the labels its first objects must get (-1 none).
TEST(Links, NumbersFollowThePagesSide) {
    auto gap = [](const Extent& a, const Extent& b) {
        const Real dx = std::max<Real>({0, b.left - a.right, a.left - b.right});
        const Real dy = std::max<Real>({0, b.top - a.bottom, a.top - b.bottom});
        return std::hypot(dx, dy);
    };
    struct Case {
        const char* what;
        std::vector<Extent> objects, labels;
        bool numbersLeft; // the other rows' numbers stand left of their figures (else right)
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"a sherd's section and body apart and a bead's side view taken for a number: the numbers do not "
         "shift along the row",
         {{100, 0, 120, 100}, {130, 0, 200, 100}, {240, 0, 300, 100}, {340, 0, 400, 100}},
         {{80, 0, 95, 20}, {215, 0, 232, 20}, {315, 0, 332, 20}, {403, 40, 410, 60}},
         true,
         {0, -1, 1, 2}},
        {"a number left of its figure on a page of numbers on the right stays, though right of another",
         {{0, 0, 100, 100}, {170, 0, 270, 100}, {300, 0, 400, 100}},
         {{40, 110, 55, 130}, {150, 0, 165, 20}, {410, 0, 425, 20}},
         false,
         {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Extent> objects = c.objects, labels = c.labels;
        // Nine rows below, each a figure with its number on the page's side.
        for (int r = 1; r <= 9; ++r) {
            const Real top = 200 * r;
            objects.push_back({100, top, 200, top + 100});
            labels.push_back(c.numbersLeft ? Extent{80, top, 95, top + 20} : Extent{205, top, 220, top + 20});
        }
        const Real limit = 200;
        std::vector<std::vector<Real>> cost(objects.size(), std::vector<Real>(labels.size(), limit));
        for (std::size_t i = 0; i < objects.size(); ++i)
            for (std::size_t k = 0; k < labels.size(); ++k)
                cost[i][k] = std::min(limit, gap(objects[i], labels[k]));
        const std::vector<int> match = assignLabelsOnThePagesSide(cost, limit, objects, labels);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(match[i], c.expected[i]) << "object " << i;
        for (std::size_t i = c.expected.size(); i < objects.size(); ++i)
            EXPECT_EQ(match[i], int(i - c.expected.size() + c.labels.size()));
    }
}

} // namespace
