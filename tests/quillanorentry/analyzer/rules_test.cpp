// Tests of the rules that part a page: found among the outlines and candidates, and what they part.
#include <gtest/gtest.h>

#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/rules.h"

using namespace analyzer;

namespace {

geometry::Polygon ruleBox(Real l, Real t, Real r, Real b) {
    return {{l, t}, {r, t}, {r, b}, {l, b}};
}

TPolyline outline(const geometry::Polygon& points) {
    TPolyline p;
    setPolygon(p, points);
    p.Typ = ObjType::ImageObjectPoly;
    return p;
}

// The outline round a T of lines 2 pixels thick: a rule across, another hanging from its middle.
geometry::Polygon tee(Real left, Real y, Real right, Real down) {
    const Real mid = (left + right) / 2;
    return {{left, y},       {right, y},      {right, y + 2},   {mid + 1, y + 2},
            {mid + 1, down}, {mid - 1, down}, {mid - 1, y + 2}, {left, y + 2}};
}

TEST(Rules, NetworksOfThinStraightLinesAreRules) {
    struct Case {
        const char* name;
        geometry::Polygon points;
        bool rule;
    } cases[] = {
        {"a table's rules meeting", tee(0, 100, 800, 600), true},
        {"a rule under the running header", ruleBox(0, 50, 900, 52), true},
        // A frame's outline encloses its panels: no lines without a closed cell.
        {"a frame", ruleBox(0, 0, 800, 600), false},
        {"lines too short", tee(0, 100, 200, 150), false},
        {"a thick bar", ruleBox(0, 50, 900, 70), false},
        {"a line askew", {{0, 0}, {800, 80}, {800, 82}, {0, 2}}, false},
    };
    for (const Case& c : cases) {
        AnalysisLists l;
        TPolyline o = outline(c.points);
        EXPECT_EQ(takeOutRuleNetwork(o, l, 300, 4, 100), c.rule) << c.name;
        EXPECT_EQ(o.Delete, c.rule) << c.name;
        EXPECT_EQ(l.Rules.count > 0, c.rule) << c.name;
    }
    // A network already flagged (touching the scan's edge) parts the page as well.
    AnalysisLists l;
    TPolyline o = outline(tee(0, 100, 800, 600));
    o.Delete = true;
    EXPECT_TRUE(takeOutRuleNetwork(o, l, 300, 4, 100));
}

TEST(Rules, StraightRulesLeaveTheCandidates) {
    AnalysisLists l;
    for (const geometry::Polygon& p : {ruleBox(0, 100, 600, 103), ruleBox(0, 200, 100, 203),
                                       ruleBox(0, 300, 600, 330), ruleBox(50, 400, 53, 900)})
        l.CandidatePolylines.append(outline(p));
    Polylines2BoundingPolygons(l.CandidatePolylines, l.BoundingPolygons);
    boundingBoxes(l.CandidatePolylines, l.CandidateRects);
    takeOutRules(l, 400, 5);
    // The short line and the bar stay; the lying and the standing rule go.
    ASSERT_EQ(l.CandidatePolylines.count, 2u);
    EXPECT_EQ(l.CandidateRects[1].top, 200);
    EXPECT_EQ(l.CandidateRects[2].top, 300);
    EXPECT_EQ(l.Rules.count, 2u);
}

TEST(Rules, WhatARuleParts) {
    AnalysisLists l;
    TPolyline rule;
    setPolygon(rule, {{100, 500}, {700, 500}});
    l.Rules.append(rule);
    struct Case {
        const char* name;
        TPoint a, b;
        Real aBox[4], bBox[4];
        bool parted;
    } cases[] = {
        {"a plan above, another below the rule",
         {300, 480},
         {300, 520},
         {200, 100, 600, 480},
         {200, 520, 600, 900},
         true},
        // The rule runs across less than half the width they share: a table's rule ending short of a
        // section below its plan.
        {"a rule ending short", {300, 480}, {300, 520}, {500, 100, 1500, 480}, {500, 520, 1500, 900}, false},
        {"side by side above the rule",
         {300, 300},
         {350, 300},
         {100, 100, 300, 480},
         {350, 100, 600, 480},
         false},
        // A number across the rule from its figure's nearest point.
        {"a segment across", {650, 450}, {650, 550}, {600, 400, 700, 450}, {600, 550, 700, 560}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(partedByRule(l, c.a, c.b, c.aBox[0], c.aBox[1], c.aBox[2], c.aBox[3], c.bBox[0], c.bBox[1],
                               c.bBox[2], c.bBox[3]),
                  c.parted)
            << c.name;
    EXPECT_TRUE(crossesRule(l, {400, 400}, {400, 600}));
    EXPECT_FALSE(crossesRule(l, {800, 400}, {800, 600}));
}

// The running header above its rule: the page number at the rule's end is no figure's number, and a small
// mark there no figure; the figures below keep their numbers.
TEST(Rules, TheRunningHeaderBeyondItsRuleGoes) {
    AnalysisLists l;
    TPolyline rule;
    setPolygon(rule, {{0, 100}, {900, 100}});
    l.Rules.append(rule);
    for (const geometry::Polygon& p :
         {ruleBox(100, 200, 400, 600), ruleBox(500, 200, 800, 600), ruleBox(920, 95, 940, 104)})
        l.ImageObjectPolylines.append(outline(p));
    boundingBoxes(l.ImageObjectPolylines, l.ImageObjectRects);
    for (const geometry::Polygon& p :
         {ruleBox(910, 90, 930, 110), ruleBox(200, 610, 220, 630), ruleBox(600, 610, 620, 630)})
        l.OCRLabelPolylines.append(outline(p));
    boundingBoxes(l.OCRLabelPolylines, l.OCRLabelRects);
    dropBeyondTheRules(l, 100);
    ASSERT_EQ(l.OCRLabelRects.count, 2u);
    EXPECT_EQ(l.OCRLabelRects[1].top, 610);
    EXPECT_EQ(l.OCRLabelPolylines.count, 2u);
    ASSERT_EQ(l.ImageObjectRects.count, 2u);
    EXPECT_EQ(l.ImageObjectPolylines.count, 2u);
    // A rule between two rows of figures parts no header: nothing goes.
    AnalysisLists rows;
    setPolygon(rule, {{0, 400}, {900, 400}});
    rows.Rules.append(rule);
    for (const geometry::Polygon& p : {ruleBox(100, 100, 400, 350), ruleBox(100, 450, 400, 700)})
        rows.ImageObjectPolylines.append(outline(p));
    boundingBoxes(rows.ImageObjectPolylines, rows.ImageObjectRects);
    for (const geometry::Polygon& p : {ruleBox(200, 360, 220, 380), ruleBox(200, 710, 220, 730)})
        rows.OCRLabelPolylines.append(outline(p));
    boundingBoxes(rows.OCRLabelPolylines, rows.OCRLabelRects);
    dropBeyondTheRules(rows, 100);
    EXPECT_EQ(rows.OCRLabelRects.count, 2u);
    EXPECT_EQ(rows.ImageObjectRects.count, 2u);
}

} // namespace
