// Tests of the character tests, the uniting of characters into labels and the image objects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include <QImage>
#include <QPainter>

#include "quillanorentry/analyzer/labels.h"
#include "quillanorentry/analyzer/lists.h"
#include "testsupport/inkmask.h"

using namespace analyzer;

namespace {

geometry::Polygon labelBox(Real l, Real t, Real r, Real b) {
    return {{l, t}, {r, t}, {r, b}, {l, b}};
}

geometry::Polygon ellipse(Real cx, Real cy, Real rx, Real ry) {
    geometry::Polygon e;
    for (int k = 0; k < 24; ++k) {
        const Real a = Real(k) * 2 * 3.14159265358979L / 24;
        e.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return e;
}

TRectangle labelRect(Real l, Real t, Real r, Real b) {
    TRectangle x;
    x.left = l, x.top = t, x.right = r, x.bottom = b;
    boxValues(x);
    return x;
}

AnalyzerParams params() {
    AnalyzerParams p;
    p.CharBoxXMax = 100;
    p.CharBoxYMax = 100;
    p.OCRCharXMin = 10;
    p.OCRCharXMax = 20;
    p.OCRCharYMin = 20;
    p.OCRCharYMax = 30;
    p.ComplexCharXMin = 10;
    p.ComplexCharXMax = 30;
    p.ComplexCharYMin = 35;
    p.ComplexCharYMax = 50;
    p.ComplexLabelPosition = LabelPosition::All;
    p.ComplexLabelPosition2 = LabelPosition::All;
    return p;
}

// Candidates as the pipeline holds them before Analyze sorts them: outlines, hulls, boxes.
void addLabelCandidates(AnalysisLists& l, const std::vector<geometry::Polygon>& polygons) {
    for (const auto& poly : polygons) {
        TPolyline p;
        setPolygon(p, poly);
        p.Typ = ObjType::ImageObjectPoly;
        l.CandidatePolylines.append(p);
    }
    numberPolylines(l.CandidatePolylines);
    Polylines2BoundingPolygons(l.CandidatePolylines, l.BoundingPolygons);
    boundingBoxes(l.CandidatePolylines, l.CandidateRects);
    boxValues(l.CandidateRects);
}

// The steps of Analyze from the sorting to both label kinds.
void makeLabels(AnalysisLists& l, const AnalyzerParams& p) {
    sortCandidatesIntoCharacters(l, p);
    removeCharactersInsideCandidates(l);
    boxValues(l.OCRCharRects);
    boxValues(l.ComplexCharRects);
    uniteCharactersIntoLabels(l, p, LabelKind::Number);
    uniteCharactersIntoLabels(l, p, LabelKind::Complex);
}

std::vector<TRectangle> labelBoxes(const TRectangles& r) {
    return {r.Arr.begin() + 1, r.Arr.end()};
}

void expectBox(const TRectangle& r, Real l, Real t, Real rr, Real b, const char* what) {
    EXPECT_EQ(r.left, l) << what;
    EXPECT_EQ(r.top, t) << what;
    EXPECT_EQ(r.right, rr) << what;
    EXPECT_EQ(r.bottom, b) << what;
}

TEST(Labels, NumberCharacterSizes) {
    const AnalyzerParams p = params();
    struct Case {
        Real w, h;
        bool number;
    } cases[] = {{15, 25, true}, {10, 20, true}, {20, 30, true},  {9, 25, false},  {21, 25, true}, // 21: two
                 {35, 25, true}, {40, 25, true}, {41, 25, false}, {45, 25, false}, {15, 19, false},
                 {15, 31, false}};
    for (const Case& c : cases)
        EXPECT_EQ(isNumberCharacter(labelRect(0, 0, c.w, c.h), p), c.number) << c.w << "x" << c.h;
}

TEST(Labels, ComplexCharacterPositions) {
    AnalyzerParams p = params();
    const TRectangle corner = labelRect(880, 940, 900, 980); // bottom-right region of a 1000 x 1000 frame
    const TRectangle middle = labelRect(500, 500, 520, 540);
    AnalysisLists none;
    EXPECT_TRUE(isComplexCharacter(middle, none, p)); // All: anywhere
    p.ComplexLabelPosition = LabelPosition::RightBelow;
    EXPECT_FALSE(isComplexCharacter(corner, none, p)); // no frame polygon: nothing passes

    AnalysisLists framed;
    setPolygon(framed.FramePolygon, labelBox(0, 0, 1000, 1000));
    framed.FrameRect = labelRect(0, 0, 1000, 1000);
    EXPECT_TRUE(isComplexCharacter(corner, framed, p));
    EXPECT_FALSE(isComplexCharacter(middle, framed, p));
    EXPECT_FALSE(isComplexCharacter(labelRect(880, 840, 900, 880), framed, p)); // 100 above the bottom
    p.ComplexLabelPosition = LabelPosition::Left;
    EXPECT_FALSE(isComplexCharacter(corner, framed, p));

    // Two sub-frames side by side; the right one is L-shaped with its inner corner at y 400.
    AnalysisLists subs;
    TPolyline left, right;
    setPolygon(left, labelBox(0, 0, 490, 1000));
    setPolygon(right, {{510, 0}, {1000, 0}, {1000, 400}, {800, 400}, {800, 1000}, {510, 1000}});
    subs.FramePieces.append(left);
    subs.FramePieces.append(right);
    subs.SubFrameRects.append(labelRect(0, 0, 490, 1000));
    TRectangle r = labelRect(510, 0, 1000, 1000);
    r.MiddleY = 400;
    subs.SubFrameRects.append(r);
    p.ComplexLabelPosition = LabelPosition::RightBelow;
    EXPECT_TRUE(isComplexCharacter(labelRect(400, 940, 420, 980), subs, p));  // corner of the left sub-frame
    EXPECT_FALSE(isComplexCharacter(labelRect(880, 940, 900, 980), subs, p)); // outside the L
    EXPECT_FALSE(isComplexCharacter(labelRect(900, 330, 920, 370), subs, p));
    p.ComplexLabelPosition2 = LabelPosition::RightMiddle;
    EXPECT_TRUE(
        isComplexCharacter(labelRect(900, 330, 920, 370), subs, p)); // below-right of the inner corner
    EXPECT_FALSE(isComplexCharacter(labelRect(900, 280, 920, 290), subs, p)); // more than 100 above it
}

TEST(Labels, SortingPrefersNumberCharactersAndKeepsLargeBoxes) {
    AnalyzerParams p = params();
    p.ComplexCharYMin = 20; // a 15 x 25 box now passes both tests
    AnalysisLists l;
    addLabelCandidates(l, {labelBox(0, 0, 15, 25), labelBox(100, 0, 120, 40), labelBox(300, 0, 500, 200),
                           labelBox(600, 0, 615, 25)});
    p.CharBoxXMax = 14; // ...but the last box is wider than any character box; so is the first
    sortCandidatesIntoCharacters(l, p);
    EXPECT_EQ(l.OCRCharPolylines.count, 0u);
    p.CharBoxXMax = 100;
    l = AnalysisLists{};
    addLabelCandidates(l, {labelBox(0, 0, 15, 25), labelBox(100, 0, 120, 40), labelBox(300, 0, 500, 200),
                           labelBox(600, 0, 615, 25)});
    sortCandidatesIntoCharacters(l, p);
    ASSERT_EQ(l.OCRCharPolylines.count, 2u);
    ASSERT_EQ(l.ComplexCharPolylines.count, 1u);
    EXPECT_EQ(l.OCRCharPolylines.Name, "OCRChar");
    EXPECT_EQ(l.OCRCharRects[2].oldNumber, 4u);
    EXPECT_EQ(l.ComplexCharRects[1].oldNumber, 2u);
    EXPECT_EQ(l.OCRCharRects[1].Typ, ObjType::ImageObjectPoly); // boxes made again from the outlines
    ASSERT_EQ(l.CandidatePolylines.count, 1u);
    EXPECT_EQ(l.CandidatePolylines[1].oldNumber, 3u);
    EXPECT_EQ(l.BoundingPolygons.count, 1u);
    EXPECT_EQ(l.CandidateRects.count, 1u);
}

TEST(Labels, CharactersUniteIntoLabels) {
    const AnalyzerParams p = params(); // gap unit 1.5 x 20 = 30
    AnalysisLists l;
    addLabelCandidates(l, {
                              labelBox(100, 100, 115, 125), labelBox(130, 100, 145, 125),
                              labelBox(170, 101, 185, 126), // "123"
                              labelBox(100, 300, 115, 325),
                              labelBox(125, 306, 140, 331), // centres 6 apart: two labels
                              labelBox(500, 500, 515, 525), // alone, still a label
                          });
    makeLabels(l, p);
    ASSERT_EQ(l.OCRLabelRects.count, 4u);
    const auto boxes = labelBoxes(l.OCRLabelRects);
    expectBox(boxes[0], 100, 100, 185, 126, "three in a row");
    expectBox(boxes[1], 100, 300, 115, 325, "first of the offset pair");
    expectBox(boxes[2], 125, 306, 140, 331, "second of the offset pair");
    expectBox(boxes[3], 500, 500, 515, 525, "single");
    EXPECT_EQ(l.OCRLabelPolylines[1].Typ, ObjType::OCRlabel);
    geometry::Polygon all = labelBox(100, 100, 115, 125);
    for (const auto& b : {labelBox(130, 100, 145, 125), labelBox(170, 101, 185, 126)})
        all.insert(all.end(), b.begin(), b.end());
    EXPECT_EQ(polygonOf(l.OCRLabelPolylines[1]), geometry::convexHull(all));
    EXPECT_EQ(l.CandidatePolylines.count, 0u);
}

TEST(Labels, CharactersAndNeighbouringCandidates) {
    struct Case {
        const char* name;
        std::uint32_t yMin;
        geometry::Polygon candidate;
        Real labelRight; // the label's right edge afterwards; 0 when no label is left
        std::uint32_t candidates;
    } cases[] = {
        // A thin "1" (too narrow for a character) of character height joins the character.
        {"candidate of character height joins", 20, labelBox(130, 100, 134, 125), 134, 0},
        // A tall mark of character scale (a bracket) right next to the character takes it in; the
        // character is gone.
        {"tall mark takes the character", 20, labelBox(118, 80, 124, 145), 0, 1},
        // A bead seen from above, within a character box and taller than the digits, as close as the
        // bracket: a small figure, which leaves the label.
        {"bead from above close by leaves the label", 20, ellipse(150, 112.5, 30, 30), 115, 1},
        // A small figure a gap away (as labels stand from their figures) leaves the label.
        {"small figure a gap away leaves the label", 20, labelBox(130, 80, 160, 145), 115, 1},
        // A figure (larger than a character box) beside the label, level with its middle, leaves it a label.
        {"figure beside the label leaves it", 20, labelBox(130, 80, 330, 145), 115, 1},
        // Minimum height 1: the lower bound is -1 on signed numbers, so a 15-pixel mark joins the label.
        {"small minimum does not wrap round", 1, labelBox(130, 105, 134, 120), 134, 0},
        // A mark under half the character's height beside it (a dash of a line ending there) is no letter.
        {"dash beside the label stays apart", 1, labelBox(120, 110, 128, 115), 115, 1},
        // A full stop ("3.") on the label's baseline belongs to the label.
        {"full stop joins the label", 20, labelBox(118, 120, 123, 125), 123, 0},
        // The same dot level with the label's middle is a mark that takes the character, as before.
        {"dot at mid height is no full stop", 20, labelBox(118, 110, 123, 115), 0, 1},
    };
    for (const Case& c : cases) {
        AnalyzerParams p = params();
        p.OCRCharYMin = c.yMin;
        p.OCRCharXMin = 10;
        AnalysisLists l;
        addLabelCandidates(l, {labelBox(100, 100, 115, 125), c.candidate});
        makeLabels(l, p);
        EXPECT_EQ(l.CandidatePolylines.count, c.candidates) << c.name;
        if (c.labelRight == 0) {
            EXPECT_EQ(l.OCRLabelRects.count, 0u) << c.name;
            ASSERT_EQ(l.CandidateRects.count, 1u) << c.name;
            EXPECT_EQ(l.CandidateRects[1].left, 100) << c.name; // the candidate's box grew over the character
        } else {
            ASSERT_EQ(l.OCRLabelRects.count, 1u) << c.name;
            EXPECT_EQ(l.OCRLabelRects[1].right, c.labelRight) << c.name;
        }
    }
}

// The dashes of a reconstructed profile are strokes of a digit's size; lying end to end they are a
// line and stay candidates, where digits "1" stand side by side.
TEST(Labels, DashedLinesAreNoCharacters) {
    auto dash = [](Real x, Real y, Real dx, Real dy) { // a stroke 4 pixels thick from (x, y) by (dx, dy)
        const Real n = std::hypot(dx, dy), px = -dy / n * 2, py = dx / n * 2;
        return geometry::Polygon{
            {x + px, y + py}, {x + dx + px, y + dy + py}, {x + dx - px, y + dy - py}, {x - px, y - py}};
    };
    struct Case {
        const char* name;
        std::vector<geometry::Polygon> strokes;
        std::uint32_t labels, candidates;
    } cases[] = {
        {"a standing dashed line",
         {dash(100, 100, 0, 25), dash(100, 135, 0, 25), dash(100, 170, 0, 25), dash(100, 205, 0, 25)},
         0,
         4},
        {"a slanting dashed line bending",
         {dash(100, 100, 16, 18), dash(122, 126, 14, 20), dash(141, 155, 10, 22)},
         0,
         3},
        // A coarse scan: dashes of a few cells, thick for their length, their outlines a cell apart
        // (each runs a cell outside its dash).
        {"a coarse scan's short dashes a cell apart",
         {labelBox(100, 100, 104, 122), labelBox(100, 121, 104, 143), labelBox(101, 142, 105, 164)},
         0,
         3},
        {"ones side by side are a label", {dash(100, 100, 0, 25), dash(112, 100, 0, 25)}, 1, 0},
        {"three ones side by side are a label",
         {dash(100, 100, 0, 25), dash(112, 100, 0, 25), dash(124, 100, 0, 25)},
         1,
         0},
    };
    for (const Case& c : cases) {
        AnalyzerParams p = params();
        p.OCRCharXMin = 3;
        AnalysisLists l;
        addLabelCandidates(l, c.strokes);
        makeLabels(l, p);
        EXPECT_EQ(l.OCRLabelRects.count, c.labels) << c.name;
        EXPECT_EQ(l.CandidatePolylines.count, c.candidates) << c.name;
    }
}

// A number holds a digit of the labels' height: a label far lower (a cross ending a section's line, a
// lone lower-case letter, a dash lying) goes back to the candidates; a panel letter set larger does not
// make the numbers low, nor is a find's code set in smaller type a mark: it is long for its height.
TEST(Labels, LabelsFarLowerThanTheNumbersGoBack) {
    struct Case {
        const char* name;
        std::vector<TRectangle> labels;
        std::uint32_t left, returned;
    } cases[] = {
        {"a cross beside the numbers",
         {labelRect(0, 0, 10, 20), labelRect(50, 0, 60, 20), labelRect(100, 0, 120, 21),
          labelRect(200, 0, 210, 11)},
         3,
         1},
        {"panel letters set larger",
         {labelRect(0, 0, 10, 20), labelRect(50, 0, 60, 20), labelRect(100, 0, 110, 20),
          labelRect(200, 0, 220, 34), labelRect(300, 0, 320, 34)},
         5,
         0},
        {"as many panel letters as numbers",
         {labelRect(0, 0, 10, 20), labelRect(50, 0, 60, 20), labelRect(200, 0, 220, 30),
          labelRect(300, 0, 320, 31)},
         4,
         0},
        {"numbers of one height", {labelRect(0, 0, 10, 20), labelRect(50, 0, 60, 19)}, 2, 0},
        {"a code set smaller than the numbers",
         {labelRect(0, 0, 10, 20), labelRect(50, 0, 60, 20), labelRect(100, 0, 110, 20),
          labelRect(200, 0, 290, 13), labelRect(300, 0, 330, 4)},
         4,
         1},
    };
    for (const Case& c : cases) {
        AnalysisLists l;
        for (const TRectangle& r : c.labels) {
            TPolyline p;
            setPolygon(p, labelBox(r.left, r.top, r.right, r.bottom));
            p.Typ = ObjType::OCRlabel;
            l.OCRLabelPolylines.append(p);
            l.OCRLabelRects.append(r);
        }
        returnLowLabels(l);
        EXPECT_EQ(l.OCRLabelRects.count, c.left) << c.name;
        EXPECT_EQ(l.OCRLabelPolylines.count, c.left) << c.name;
        EXPECT_EQ(l.CandidatePolylines.count, c.returned) << c.name;
        EXPECT_EQ(l.BoundingPolygons.count, c.returned) << c.name;
        EXPECT_EQ(l.CandidateRects.count, c.returned) << c.name;
    }
}

TEST(Labels, CharactersInsideCandidatesAreDropped) {
    AnalysisLists l;
    // A digit drawn inside a ring-like candidate outline, and one outside.
    addLabelCandidates(
        l, {labelBox(0, 0, 400, 400), labelBox(100, 100, 115, 125), labelBox(500, 100, 515, 125)});
    sortCandidatesIntoCharacters(l, params());
    ASSERT_EQ(l.OCRCharPolylines.count, 2u);
    removeCharactersInsideCandidates(l);
    ASSERT_EQ(l.OCRCharPolylines.count, 1u);
    EXPECT_EQ(l.OCRCharRects.count, 1u);
    EXPECT_EQ(l.OCRCharRects[1].left, 500);
}

TEST(Labels, ImageObjectsAreOutlinesOrHulls) {
    AnalysisLists l;
    const geometry::Polygon bowTie = {{0, 0}, {200, 200}, {200, 0}, {0, 200}};
    const geometry::Polygon concave = {{300, 0}, {500, 0}, {400, 100}, {500, 200}, {300, 200}};
    addLabelCandidates(l, {bowTie, concave});
    AnalyzePolygons(l);
    ASSERT_EQ(l.ImageObjectPolylines.count, 2u);
    EXPECT_EQ(l.ImageObjectPolylines.Name, "ImageObjectRectangles");
    EXPECT_EQ(polygonOf(l.ImageObjectPolylines[1]), geometry::convexHull(bowTie));
    EXPECT_EQ(polygonOf(l.ImageObjectPolylines[2]), concave);
    EXPECT_EQ(l.ImageObjectPolylines[2].Typ, ObjType::ImageObjectPoly);
    EXPECT_EQ(l.ImageObjectRects[2].left, 300);
    EXPECT_EQ(l.CandidatePolylines[1].Typ, ObjType::ImageObjectPoly);
}

// A digit and a lower-case letter ("3a") stand on one baseline; their centres part by more than the
// 5 pixels of the centre rule in a large label or a fine scan.
TEST(Labels, DigitAndLetterOnOneBaselineUnite) {
    struct Case {
        const char* name;
        geometry::Polygon second;
        std::uint32_t labels;
    } cases[] = {
        {"letter on the digit's baseline", labelBox(120, 108, 135, 130), 1}, // centres 8 apart, bottoms level
        {"letter a little off the baseline", labelBox(120, 106, 135, 128), 1},
        {"letter well below the baseline", labelBox(120, 116, 135, 138), 2},
    };
    for (const Case& c : cases) {
        AnalysisLists l;
        addLabelCandidates(l, {labelBox(100, 100, 115, 130), c.second});
        AnalyzerParams p = params();
        p.OCRCharYMax = 32;
        makeLabels(l, p);
        EXPECT_EQ(l.OCRLabelRects.count, c.labels) << c.name;
    }
}

// Lines of type that are no number labels leave the lists whole: a caption's words with their
// punctuation; a number label of one to three characters stays.
TEST(Labels, TextLinesAreNoLabels) {
    AnalysisLists l;
    std::vector<geometry::Polygon> shapes;
    // "Taf. 12 ..." : letters 15 wide, 8 apart, in a line at y 500; a period (a small candidate).
    for (int k = 0; k < 6; ++k)
        shapes.push_back(labelBox(100 + 23 * k, 500, 115 + 23 * k, 525));
    shapes.push_back(labelBox(240, 520, 244, 525));
    // Labels "12b" and "7" elsewhere.
    shapes.push_back(labelBox(600, 100, 615, 125));
    shapes.push_back(labelBox(620, 100, 635, 125));
    shapes.push_back(labelBox(640, 105, 655, 125));
    shapes.push_back(labelBox(900, 100, 915, 125));
    // A figure beside the caption stays a candidate.
    shapes.push_back(labelBox(300, 400, 500, 700));
    addLabelCandidates(l, shapes);
    const AnalyzerParams p = params();
    sortCandidatesIntoCharacters(l, p);
    boxValues(l.OCRCharRects);
    removeTextLines(l, p);
    EXPECT_EQ(l.OCRCharRects.count, 4u);
    ASSERT_EQ(l.CandidateRects.count, 1u);
    EXPECT_EQ(l.CandidateRects[1].left, 300);
    uniteCharactersIntoLabels(l, p, LabelKind::Number);
    ASSERT_EQ(l.OCRLabelRects.count, 2u);
    expectBox(l.OCRLabelRects[1], 600, 100, 655, 125, "12b");
    expectBox(l.OCRLabelRects[2], 900, 100, 915, 125, "7");
}

// A find's code printed under it ("M5-11544", "Obj. 9823/2") is its label, one however many characters
// it holds, whatever they ran together into, and set in smaller type than the numbers of the page; a
// heading beginning its block at the left, off the figure before it, a heading under a figure but nearer
// the one it stands above, and a caption's line are type.
TEST(Labels, CodesUnderTheirFindsAreTheirLabels) {
    // Pieces of a line as (left, width, top, height); the find stands from 300 to 600 across, its foot
    // at 400; the page's numbers stand elsewhere, 28 high.
    struct Piece {
        Real left, width, top, height;
    };
    struct Case {
        const char* what;
        std::vector<Piece> line;
        bool figureBelow; // a figure under the line, nearer than the find above it
        bool label;       // the line is one label
    };
    auto word = [](Real left, int letters, Real top = 410, Real h = 22, Real w = 15, Real gap = 3) {
        std::vector<Piece> pieces;
        for (int k = 0; k < letters; ++k)
            pieces.push_back({left + k * (w + gap), w, top, h});
        return pieces;
    };
    auto join = [](std::vector<Piece> a, const std::vector<Piece>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"a code of eight characters centred under its find", word(378, 8), false, true},
        {"a code whose full stop was too small to be traced", join(word(346, 3), word(346 + 3 * 18 + 22, 6)),
         false, true},
        {"a code whose letters ran together in a coarse scan",
         {{400, 26, 410, 22}, {429, 14, 410, 22}, {446, 48, 410, 22}},
         false,
         true},
        {"a code set smaller than the numbers, its letters lower than characters", word(400, 6, 410, 16, 11),
         false, true},
        {"a code starting at its find's left edge, wider than the find's half", word(300, 10), false, true},
        {"a heading beginning its block left of the figure before it", word(250, 8), false, false},
        {"a heading above the figure it names, under another", word(378, 8), true, false},
        {"a caption's line", word(100, 30), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisLists l;
        std::vector<geometry::Polygon> shapes = {labelBox(300, 100, 600, 400)};
        if (c.figureBelow) shapes.push_back(labelBox(300, 440, 600, 700));
        Real left = kFar, right = -kFar;
        for (const Piece& piece : c.line) {
            shapes.push_back(
                labelBox(piece.left, piece.top, piece.left + piece.width, piece.top + piece.height));
            left = std::min(left, piece.left);
            right = std::max(right, piece.left + piece.width);
        }
        for (int k = 0; k < 3; ++k)
            shapes.push_back(labelBox(700 + 100 * k, 300, 715 + 100 * k, 328));
        addLabelCandidates(l, shapes);
        const AnalyzerParams p = params();
        sortCandidatesIntoCharacters(l, p);
        boxValues(l.OCRCharRects);
        removeTextLines(l, p);
        returnOversizedCharacters(l);
        uniteCharactersIntoLabels(l, p, LabelKind::Number);
        returnLowLabels(l);
        std::vector<TRectangle> codes;
        for (const TRectangle& r : labelBoxes(l.OCRLabelRects))
            if (r.left < 650) codes.push_back(r);
        EXPECT_EQ(l.OCRLabelRects.count - codes.size(), 3u) << "the page's numbers";
        if (!c.label) {
            EXPECT_TRUE(codes.empty());
            continue;
        }
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_EQ(codes[0].left, left);
        EXPECT_EQ(codes[0].right, right);
        EXPECT_EQ(l.CandidateRects.count, c.figureBelow ? 2u : 1u)
            << "nothing of the code is left a candidate";
    }
}

// A scale bar with its numbers is neither figure nor label, also where its numbers are too small to be
// taken for characters (a coarse scan): then they stand at both its ends. A thin pointed object with its
// label, a bar with nothing written at it, or with a small mark at one end, is left alone, and a caption's
// line under a bar is none of its words.
TEST(Labels, ScaleBarsAndTheirNumbers) {
    enum class Written { Nothing, Numbers, SmallNumbers, SmallMarkAtOneEnd, CaptionUnder };
    struct Case {
        const char* name;
        geometry::Polygon bar;
        Written written;
        std::uint32_t candidates, characters;
    } cases[] = {
        {"bar with 0 and 5 cm", labelBox(100, 500, 500, 512), Written::Numbers, 0, 0},
        {"bar alone", labelBox(100, 500, 500, 512), Written::Nothing, 1, 0},
        {"needle with its label", {{100, 506}, {500, 500}, {500, 512}}, Written::Numbers, 1, 4},
        {"thick block", labelBox(100, 450, 500, 512), Written::Numbers, 1, 4},
        {"bar with its numbers too small for characters at its ends", labelBox(100, 500, 500, 512),
         Written::SmallNumbers, 0, 0},
        {"bar with a small mark at one end", labelBox(100, 500, 500, 512), Written::SmallMarkAtOneEnd, 2, 0},
        {"bar above a caption's line", labelBox(100, 500, 500, 512), Written::CaptionUnder, 1, 40},
    };
    // A sherd's section standing, its number above its top: no scale bar.
    {
        AnalysisLists l;
        addLabelCandidates(l, {labelBox(100, 300, 112, 700), labelBox(95, 265, 110, 290)});
        const AnalyzerParams p = params();
        sortCandidatesIntoCharacters(l, p);
        boxValues(l.OCRCharRects);
        removeScaleBars(l, p);
        EXPECT_EQ(l.CandidatePolylines.count, 1u);
        EXPECT_EQ(l.OCRCharRects.count, 1u);
    }
    for (const Case& c : cases) {
        AnalysisLists l;
        std::vector<geometry::Polygon> shapes = {c.bar};
        switch (c.written) {
        case Written::Numbers:
            shapes.push_back(labelBox(92, 520, 107, 545));  // "0" under the left end
            shapes.push_back(labelBox(490, 520, 505, 545)); // "5"
            shapes.push_back(labelBox(515, 525, 530, 545)); // "c"
            shapes.push_back(labelBox(535, 525, 555, 545)); // "m"
            break;
        case Written::SmallNumbers:
            shapes.push_back(labelBox(95, 485, 103, 497)); // "0" above the left end
            shapes.push_back(labelBox(495, 485, 503, 497));
            break;
        case Written::SmallMarkAtOneEnd:
            shapes.push_back(labelBox(95, 485, 103, 497));
            break;
        case Written::CaptionUnder:
            for (int k = 0; k < 40; ++k)
                shapes.push_back(labelBox(20 + 18 * k, 520, 35 + 18 * k, 545));
            break;
        case Written::Nothing:
            break;
        }
        addLabelCandidates(l, shapes);
        const AnalyzerParams p = params();
        sortCandidatesIntoCharacters(l, p);
        boxValues(l.OCRCharRects);
        removeScaleBars(l, p);
        EXPECT_EQ(l.CandidatePolylines.count, c.candidates) << c.name;
        EXPECT_EQ(l.OCRCharRects.count, c.characters) << c.name;
    }
}

// A reader's pencil line under a number on a grey or colour scan lies as a scale bar does under its
// "0", but stays grey where the number reaches the ink: no scale bar, and the number stays a character.
// A bar of the numbers' own ink, faded or not, is a scale bar; a 1-bit scan holds no levels to tell by.
TEST(Labels, APencilLineUnderANumberIsNoScaleBar) {
    struct Case {
        const char* what;
        QImage::Format format;
        int numberGrey, barGrey;
        bool scaleBar;
    };
    const Case cases[] = {
        {"a grey pencil line under a black number", QImage::Format_Grayscale8, 0, 130, false},
        {"a darker pencil line on a colour scan", QImage::Format_RGB32, 20, 100, false},
        {"a printed bar under its number", QImage::Format_Grayscale8, 0, 0, true},
        {"bar and number of faded print", QImage::Format_Grayscale8, 110, 120, true},
        {"a printed bar on a colour scan", QImage::Format_RGB32, 20, 30, true},
        {"a bar on a 1-bit scan", QImage::Format_Mono, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage page(300, 120, QImage::Format_Grayscale8);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            const QColor number(c.numberGrey, c.numberGrey, c.numberGrey),
                bar(c.barGrey, c.barGrey, c.barGrey);
            // A bold "0", four strokes three pixels thick, and the line four pixels under it.
            painter.fillRect(100, 40, 14, 3, number);
            painter.fillRect(100, 62, 14, 3, number);
            painter.fillRect(100, 40, 3, 25, number);
            painter.fillRect(111, 40, 3, 25, number);
            painter.fillRect(60, 69, 140, 4, bar);
        }
        const QImage scan = page.convertToFormat(c.format);
        const DarkMask mask = darkMask(scan);
        AnalysisLists l;
        // Boxes in the mask's grid (a pixel's cell lies one right and one down), running a cell outside.
        addLabelCandidates(l, {labelBox(60, 69, 201, 74), labelBox(100, 40, 115, 66)});
        const AnalyzerParams p = params();
        sortCandidatesIntoCharacters(l, p);
        ASSERT_EQ(l.OCRCharRects.count, 1u);
        boxValues(l.OCRCharRects);
        const MaskDarkness darkness(mask, scan);
        removeScaleBars(l, p, &mask, &darkness);
        EXPECT_EQ(l.CandidatePolylines.count, c.scaleBar ? 0u : 1u);
        EXPECT_EQ(l.OCRCharRects.count, c.scaleBar ? 0u : 1u);
    }
}

// A solid blob of character size (a handle's section drawn beside the handle) is no character; a
// digit drawn in strokes is, however bold.
TEST(Labels, SolidBlobsAreNoCharacters) {
    DarkMask mask = analyzertest::blankMask(400, 200);
    auto ink = [&](int l, int t, int r, int b) { analyzertest::inkBox(mask, l, t, r, b); };
    ink(11, 11, 29, 39);     // a solid block
    ink(111, 111, 129, 115); // a bold "0": four thick strokes with a hole
    ink(111, 135, 129, 139);
    ink(111, 111, 115, 139);
    ink(125, 111, 129, 139);
    ink(211, 11, 215, 39); // a "1": a lone stroke is narrow, not a blob
    AnalysisLists l;
    addLabelCandidates(l,
                       {labelBox(10, 10, 30, 40), labelBox(110, 110, 130, 140), labelBox(210, 10, 216, 40)});
    AnalyzerParams p = params();
    p.OCRCharXMin = 3;
    sortCandidatesIntoCharacters(l, p, &mask);
    ASSERT_EQ(l.OCRCharRects.count, 2u);
    EXPECT_EQ(l.OCRCharRects[1].left, 110);
    EXPECT_EQ(l.OCRCharRects[2].left, 210);
    ASSERT_EQ(l.CandidateRects.count, 1u);
    EXPECT_EQ(l.CandidateRects[1].left, 10);
}

// A cross ending a section's line ("+") has the size of a digit, but its corners stay empty: it is no
// character (as a label it took the section's link). A "4" reaches a corner with its stem.
TEST(Labels, ACrossIsNoCharacter) {
    DarkMask mask = analyzertest::blankMask(400, 200);
    auto ink = [&](int l, int t, int r, int b) { analyzertest::inkBox(mask, l, t, r, b); };
    ink(11, 23, 29, 26); // a cross: a bar across and one upright through the middle
    ink(18, 11, 21, 39);
    ink(111, 11, 114, 30); // a "4": the upright on the left, the bar, the stem reaching the foot
    ink(111, 27, 129, 30);
    ink(122, 11, 125, 39);
    AnalysisLists l;
    addLabelCandidates(l, {labelBox(10, 10, 30, 40), labelBox(110, 10, 130, 40)});
    AnalyzerParams p = params();
    sortCandidatesIntoCharacters(l, p, &mask);
    ASSERT_EQ(l.OCRCharRects.count, 1u);
    EXPECT_EQ(l.OCRCharRects[1].left, 110);
    ASSERT_EQ(l.CandidateRects.count, 1u);
    EXPECT_EQ(l.CandidateRects[1].left, 10);
}

// A coarse scan draws a cross in a few cells: a row band across its box and a column band down it, and
// nothing else; it is no character. A small "4" inks a cell of its diagonal, a "1" a row at its foot, a
// round full stop of four cells a row and two columns through its middle: they stay characters.
TEST(Labels, ACrossOfAFewCellsIsNoCharacter) {
    struct Case {
        const char* what;
        std::vector<const char*> cells;
        bool character;
    };
    const Case cases[] = {
        {"a cross of five by four cells", {"..#..", "#####", "#####", "..#.."}, false},
        {"a cross of five by five cells", {"..#..", "..#..", "#####", "..#..", "..#.."}, false},
        {"a small 4", {"..#.", ".##.", "####", "..#."}, true},
        {"a small 1", {".#.", "##.", ".#.", ".#.", "###"}, true},
        {"a round full stop", {".##.", "####", ".##."}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DarkMask mask = analyzertest::blankMask(40, 40);
        const int w = int(std::strlen(c.cells[0])), h = int(c.cells.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (c.cells[std::size_t(y)][x] == '#')
                    analyzertest::inkBox(mask, 10 + x, 10 + y, 10 + x, 10 + y);
        AnalysisLists l;
        // The traced outline runs a cell outside the ink.
        addLabelCandidates(l, {labelBox(9, 9, 10 + w, 10 + h)});
        AnalyzerParams p = params();
        p.OCRCharXMin = 1, p.OCRCharXMax = 8, p.OCRCharYMin = 3, p.OCRCharYMax = 10;
        sortCandidatesIntoCharacters(l, p, &mask);
        EXPECT_EQ(l.OCRCharRects.count, c.character ? 1u : 0u);
    }
}

// The marks of a section's line: the letter standing straight beyond the cross that ends the line goes
// (as a label it took the link of the plan it marks), and a dash lying on the line of the cross's arm
// stays a candidate, as the cross does, to join the plan. A letter of a heading beside the cross's
// corner, with its word's letters beside it, and a number a gap off a cross stay characters.
TEST(Labels, TheLettersAndDashesOfASectionsLineAreNoCharacters) {
    DarkMask mask = analyzertest::blankMask(400, 300);
    auto ink = [&](int l, int t, int r, int b) { analyzertest::inkBox(mask, l, t, r, b); };
    // Letters 11 by 21 cells drawn in strokes (two stems and a bar).
    auto letter = [&](int l, int t) {
        ink(l, t, l + 2, t + 20);
        ink(l + 8, t, l + 10, t + 20);
        ink(l, t + 9, l + 10, t + 11);
    };
    // A cross at the upper end of a section's line, a dash of the line under it, the letter over it.
    ink(100, 102, 112, 104);
    ink(105, 96, 107, 110);
    ink(105, 116, 107, 128);
    letter(101, 70);
    // A cross by a heading's first letter, corner to corner, and by a number three heights off.
    ink(200, 102, 212, 104);
    ink(205, 96, 207, 110);
    letter(215, 113);
    letter(230, 113);
    letter(245, 113);
    ink(300, 102, 312, 104);
    ink(305, 96, 307, 110);
    letter(375, 96);
    AnalysisLists l;
    addLabelCandidates(
        l, {labelBox(99, 95, 113, 111), labelBox(104, 115, 108, 129), labelBox(100, 69, 112, 91),
            labelBox(199, 95, 213, 111), labelBox(214, 112, 226, 134), labelBox(229, 112, 241, 134),
            labelBox(244, 112, 256, 134), labelBox(299, 95, 313, 111), labelBox(374, 95, 386, 117)});
    AnalyzerParams p = params();
    p.OCRCharXMin = 3, p.OCRCharXMax = 15, p.OCRCharYMin = 10, p.OCRCharYMax = 25;
    sortCandidatesIntoCharacters(l, p, &mask);
    std::vector<Real> characters, candidates;
    for (const TRectangle& r : labelBoxes(l.OCRCharRects))
        characters.push_back(r.left);
    for (const TRectangle& r : labelBoxes(l.CandidateRects))
        candidates.push_back(r.left);
    EXPECT_EQ(characters, (std::vector<Real>{214, 229, 244, 374}));
    EXPECT_EQ(candidates, (std::vector<Real>{99, 104, 199, 299}));
}

// A bead's side view drawn solid beside its number, of the number's height, is no letter of it: the
// label stays the digit's and the bead a candidate, to be joined with its view from above (without
// the page's ink it was taken in). A bold letter run solid in a coarse scan ("6B") fills its box as
// much but keeps straight sides, and stays the label's letter.
TEST(Labels, ASolidBeadBesideItsNumberIsNoLetter) {
    for (const bool bead : {true, false}) {
        SCOPED_TRACE(bead ? "a bead's side view" : "a bold letter run solid");
        DarkMask mask = analyzertest::blankMask(200, 100);
        auto ink = [&](int l, int t, int r, int b) { analyzertest::inkBox(mask, l, t, r, b); };
        ink(71, 11, 89, 15); // a bold "0" in strokes round its counter
        ink(71, 35, 89, 39);
        ink(71, 11, 75, 39);
        ink(85, 11, 89, 39);
        // The mark left of it, 20 x 30: an upright ellipse, or a block with straight sides.
        geometry::Polygon mark = labelBox(40, 10, 60, 40);
        if (bead) {
            for (int y = 10; y <= 40; ++y)
                for (int x = 40; x <= 60; ++x)
                    mask.cells[std::size_t(y) * mask.width + std::size_t(x)] =
                        std::pow((x - 50) / 10.5, 2) + std::pow((y - 25) / 15.5, 2) <= 1;
            mark.clear();
            for (int k = 0; k < 24; ++k) {
                const Real a = 2 * std::numbers::pi_v<Real> * k / 24;
                mark.push_back({50 + 10 * std::cos(a), 25 + 15 * std::sin(a)});
            }
        } else {
            ink(41, 11, 59, 39);
        }
        AnalyzerParams p = params();
        p.OCRCharXMin = 3;
        for (const bool withInk : {true, false}) {
            SCOPED_TRACE(withInk ? "the page's ink" : "no ink");
            AnalysisLists l;
            addLabelCandidates(l, {mark, labelBox(70, 10, 90, 40)});
            sortCandidatesIntoCharacters(l, p, &mask);
            ASSERT_EQ(l.OCRCharRects.count, 1u);
            boxValues(l.OCRCharRects);
            uniteCharactersIntoLabels(l, p, LabelKind::Number, withInk ? &mask : nullptr);
            ASSERT_EQ(l.OCRLabelRects.count, 1u);
            const bool letter = !bead || !withInk;
            EXPECT_EQ(l.OCRLabelRects[1].left, letter ? 40 : 70);
            EXPECT_EQ(l.CandidateRects.count, letter ? 0u : 1u);
        }
    }
}

// A reader's tick beside a number, drawn as one thin stroke bent at its foot with a short arm and a
// long one, is no character nor a letter of the number beside it. A "7" stands on one stroke, a "v"
// reaches its top with both arms: both stay characters.
TEST(Labels, APencilTickIsNoCharacter) {
    const geometry::Polygon seven = {{100, 100}, {118, 100}, {118, 103}, {107, 128},
                                     {103, 128}, {114, 103}, {100, 103}};
    const geometry::Polygon tick = {{124, 108}, {127, 106}, {131, 118}, {140, 96},
                                    {143, 98},  {132, 124}, {129, 124}};
    const geometry::Polygon vee = {{200, 100}, {204, 100}, {209, 122}, {214, 100},
                                   {218, 100}, {211, 128}, {207, 128}};
    const AnalyzerParams p = params();
    AnalysisLists l;
    addLabelCandidates(l, {seven, tick, vee});
    sortCandidatesIntoCharacters(l, p);
    boxValues(l.OCRCharRects);
    ASSERT_EQ(l.OCRCharRects.count, 2u);
    EXPECT_EQ(l.OCRCharRects[1].left, 100);
    EXPECT_EQ(l.OCRCharRects[2].left, 200);
    ASSERT_EQ(l.CandidateRects.count, 1u);
    uniteCharactersIntoLabels(l, p, LabelKind::Number);
    ASSERT_EQ(l.OCRLabelRects.count, 2u);
    expectBox(l.OCRLabelRects[1], 100, 100, 118, 128, "the 7 without the tick");
    EXPECT_EQ(l.CandidateRects.count, 1u);
}

// A bold "8" in a coarse scan fills its box as much as a section drawn solid, but keeps its two counters
// open and draws in its sides between them: it stays a character, upright or askew. A section filled
// solid, and a "B" with its straight back, are no "8"; nor is a small section drawn as an ellipse, which
// fills less of its box once the cells cut its edge, even where the cells cut its outline off the
// ellipse by a pixel (a handle's section at 133 dpi). A bold "2" of seven cells, its corners clipped by
// the cells, stays a character, and so does a bold "5" of ten whose counters closed: its notches stay
// open between its strokes. A bead's side view, as full and crossed by the lines of its hole, is far
// taller than a digit whose counters close.
TEST(Labels, ABoldEightWithOpenCountersIsACharacter) {
    struct Case {
        const char* what;
        std::vector<const char*> rows; // the contour's box runs through the light cells around the ink
        bool character;
        bool ellipse = false;                          // the outline an ellipse in its box, else the box
        std::vector<std::pair<int, int>> outline = {}; // else the outline traced, in the rows' cells
    };
    const Case cases[] = {
        {"a bold 8 at 129 dpi",
         {"..........", "..######..", ".########.", ".###..###.", ".###..###.", "..######..", "..######..",
          ".###..###.", ".###..###.", ".###..###.", ".########.", "..######..", ".........."},
         true},
        {"a bold 8 askew",
         {".................", "...#########.....", "..###########....", ".#############...",
          ".######.#######..", ".#####....#####..", ".#####....#####..", ".#####...#####...",
          ".#############...", "..###########....", "...##########....", ".#############...",
          ".######...#####..", ".#####....#####..", ".#####....#####..", ".#####....######.",
          ".######..######..", ".##############..", ".##############..", "...#########.....",
          "................."},
         true},
        {"a section filled solid",
         {"..........", "...####...", "..######..", ".########.", ".########.", ".########.", ".########.",
          ".########.", ".########.", ".########.", "..######..", "...####...", ".........."},
         false},
        {"a bold B",
         {"..........", ".#######..", ".###..###.", ".###..###.", ".#######..", ".#######..", ".###..###.",
          ".###..###.", ".###..###.", ".########.", ".#######..", ".........."},
         false},
        {"a small section, an ellipse filling less than three quarters of its box",
         {"............", ".....##.....", "...######...", "...######...", "..########..", "..########..",
          ".##########.", ".##########.", ".##########.", ".##########.", ".##########.", "..########..",
          "..########..", "...######...", "...######...", ".....##.....", "............"},
         false,
         true},
        {"the same ellipse with a counter, a digit 0",
         {"............", ".....##.....", "...######...", "...######...", "..########..", "..###..###..",
          ".###....###.", ".###....###.", ".###....###.", ".###....###.", ".###....###.", "..###..###..",
          "..########..", "...######...", "...######...", ".....##.....", "............"},
         true,
         true},
        {"a handle's section whose traced outline the cells cut off the ellipse",
         {"............", ".....##.....", "...######...", "..########..", "..########..", "..########..",
          ".##########.", ".##########.", ".##########.", ".##########.", "..########..", "..########..",
          "..########..", "...######...", ".....##.....", "............"},
         false,
         false,
         {{2, 0}, {6, 0}, {9, 1}, {11, 7}, {10, 12}, {7, 15}, {5, 15}, {2, 14}, {0, 12}, {0, 4}}},
        {"a bold 5 of ten cells at 94 dpi, its notches open across two cells",
         {".........", ".######..", ".######..", ".#####...", ".#####...", ".######..", ".#######.",
          ".....###.", ".....###.", ".#######.", ".######..", "........."},
         true},
        {"a bead's side view as full, with the lines of its hole, but far taller than a filled-in digit",
         {"............", "...######...", "..########..", ".##########.", ".##########.", ".##########.",
          ".##########.", ".#........#.", ".##########.", ".##########.", ".##########.", ".##########.",
          ".##########.", ".#........#.", ".##########.", ".##########.", ".##########.", ".##########.",
          "..########..", "...######...", "............"},
         false},
        {"a small bold 2 whose corners the cells clip",
         {".......", "..###..", ".##.##.", "....##.", "...###.", "..###..", ".###...", ".#####.", ".#####.",
          "......."},
         true,
         false,
         {{0, 0}, {4, 0}, {6, 2}, {6, 8}, {5, 9}, {1, 9}, {0, 8}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int w = int(std::strlen(c.rows[0])), h = int(c.rows.size());
        DarkMask mask;
        mask.width = w + 20, mask.height = h + 20;
        mask.cells.assign(std::size_t(mask.width) * mask.height, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                mask.cells[std::size_t(y + 10) * mask.width + std::size_t(x + 10)] = c.rows[y][x] == '#';
        AnalysisLists l;
        geometry::Polygon outline = labelBox(10, 10, 10 + w - 1, 10 + h - 1);
        if (c.ellipse) {
            outline.clear();
            const Real cx = 10 + (w - 1) / 2.0L, cy = 10 + (h - 1) / 2.0L;
            for (int k = 0; k < 24; ++k) {
                const Real a = 2 * std::numbers::pi_v<Real> * k / 24;
                outline.push_back({cx + (w - 1) / 2.0L * std::cos(a), cy + (h - 1) / 2.0L * std::sin(a)});
            }
        }
        if (!c.outline.empty()) {
            outline.clear();
            for (const auto& [x, y] : c.outline)
                outline.push_back({Real(10 + x), Real(10 + y)});
        }
        addLabelCandidates(l, {outline});
        AnalyzerParams p = params();
        p.OCRCharXMin = 3;
        p.OCRCharYMin = 5;
        sortCandidatesIntoCharacters(l, p, &mask);
        EXPECT_EQ(l.OCRCharRects.count, c.character ? 1u : 0u);
    }
}

// A reader's tick beside a number on a grey or colour scan: its pencil stays grey where the printed
// number reaches the ink, so it is no letter of the label, whichever side it stands. Characters of one
// print reach alike and stay, faded or not; a 1-bit scan holds no levels and keeps them all.
TEST(Labels, PencilBesideANumberIsNoLetterOfIt) {
    struct Case {
        const char* what;
        QImage::Format format;
        int numberGrey, markGrey;
        bool markLeft;
        bool markStays;
    };
    const Case cases[] = {
        {"a grey tick right of a black number", QImage::Format_Grayscale8, 0, 130, false, false},
        {"a darker tick left of it", QImage::Format_Grayscale8, 0, 90, true, false},
        {"on a colour scan", QImage::Format_RGB32, 20, 150, false, false},
        {"a second digit of the same print", QImage::Format_Grayscale8, 0, 0, false, true},
        {"both digits of faded print", QImage::Format_Grayscale8, 110, 120, false, true},
        {"a tick on a 1-bit scan", QImage::Format_Mono, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage page(80, 50, QImage::Format_Grayscale8);
        page.fill(Qt::white);
        const int number = c.markLeft ? 40 : 20, mark = c.markLeft ? 20 : 40;
        {
            QPainter painter(&page);
            // The number: a bold "0", four strokes three pixels thick.
            painter.fillRect(number, 15, 12, 3, QColor(c.numberGrey, c.numberGrey, c.numberGrey));
            painter.fillRect(number, 32, 12, 3, QColor(c.numberGrey, c.numberGrey, c.numberGrey));
            painter.fillRect(number, 15, 3, 20, QColor(c.numberGrey, c.numberGrey, c.numberGrey));
            painter.fillRect(number + 9, 15, 3, 20, QColor(c.numberGrey, c.numberGrey, c.numberGrey));
            // The other mark: a tick drawn in one-pixel strokes (a "1" where both are print).
            painter.setPen(QColor(c.markGrey, c.markGrey, c.markGrey));
            painter.drawLine(mark, 24, mark + 3, 34);
            painter.drawLine(mark + 3, 34, mark + 10, 15);
        }
        const QImage scan = page.convertToFormat(c.format);
        const DarkMask mask = darkMask(scan);
        AnalysisLists l;
        // Boxes in the mask's grid (a pixel's cell lies one right and one down), running a cell outside.
        addLabelCandidates(l, {labelBox(number, 15, number + 13, 36), labelBox(mark, 15, mark + 12, 36)});
        AnalyzerParams p = params();
        p.OCRCharXMin = 3;
        p.OCRCharYMin = 5;
        sortCandidatesIntoCharacters(l, p);
        EXPECT_EQ(l.OCRCharRects.count, 2u);
        dropPencilBesideNumbers(l, p, mask, MaskDarkness(mask, scan));
        EXPECT_EQ(l.OCRCharRects.count, c.markStays ? 2u : 1u);
        if (l.OCRCharRects.count > 0) {
            EXPECT_EQ(l.OCRCharRects[1].left, c.markStays ? 20 : number);
        }
    }
}

// The number labels of a page share one type size: a bead of twice their height, or a brooch lying
// at their height but far wider, is a small figure, not a character of a label.
TEST(Labels, CharactersFarLargerThanThePagesAreFigures) {
    AnalysisLists l;
    addLabelCandidates(l, {labelBox(100, 100, 115, 125), labelBox(118, 100, 133, 125),
                           labelBox(300, 100, 315, 125), labelBox(500, 100, 515, 125),
                           labelBox(600, 80, 645, 130), labelBox(800, 100, 850, 125)});
    AnalyzerParams p = params();
    p.OCRCharYMax = 60;
    p.OCRCharXMax = 30;
    sortCandidatesIntoCharacters(l, p);
    ASSERT_EQ(l.OCRCharRects.count, 6u);
    returnOversizedCharacters(l);
    ASSERT_EQ(l.OCRCharRects.count, 4u);
    ASSERT_EQ(l.CandidateRects.count, 2u);
    EXPECT_EQ(l.CandidateRects[1].left, 600);
    EXPECT_EQ(l.CandidateRects[2].left, 800);
    EXPECT_EQ(l.BoundingPolygons.count, 2u);
    EXPECT_EQ(l.CandidatePolylines.count, 2u);
}

// A label beside a small figure lying at type height is no line of type.
TEST(Labels, LabelBesideASmallFigureIsNoTextLine) {
    AnalysisLists l;
    addLabelCandidates(l, {labelBox(100, 100, 115, 125), labelBox(125, 98, 260, 127)});
    const AnalyzerParams p = params();
    sortCandidatesIntoCharacters(l, p);
    boxValues(l.OCRCharRects);
    removeTextLines(l, p);
    EXPECT_EQ(l.OCRCharRects.count, 1u);
    EXPECT_EQ(l.CandidateRects.count, 1u);
}

} // namespace

namespace {

// A bead or ring seen from above, of the labels' height: neither a character, nor a letter of the
// label beside it, nor with that label a line of type. A digit's oval and a square block of the same
// size stay characters.
TEST(Labels, RoundMarksBesideALabelAreFigures) {
    struct Case {
        const char* what;
        geometry::Polygon mark;
        bool character;
    };
    const std::vector<Case> cases = {
        {"bead from above", ellipse(180, 112.5, 13, 12.5), false},
        {"ring slightly oval", ellipse(180, 112.5, 11.5, 12.5), false},
        {"a zero", ellipse(180, 112.5, 7.5, 12.5), true},
        {"a square block", labelBox(167, 100, 193, 125), true},
    };
    const AnalyzerParams p = params();
    for (const Case& c : cases) {
        AnalysisLists l;
        addLabelCandidates(l, {labelBox(100, 100, 115, 125), labelBox(118, 100, 133, 125), c.mark});
        sortCandidatesIntoCharacters(l, p);
        boxValues(l.OCRCharRects);
        EXPECT_EQ(l.OCRCharRects.count, c.character ? 3u : 2u) << c.what;
        if (c.character) continue;
        removeTextLines(l, p);
        ASSERT_EQ(l.OCRCharRects.count, 2u) << c.what;
        ASSERT_EQ(l.CandidateRects.count, 1u) << c.what;
        uniteCharactersIntoLabels(l, p, LabelKind::Number);
        ASSERT_EQ(l.OCRLabelRects.count, 1u) << c.what;
        expectBox(l.OCRLabelRects[1], 100, 100, 133, 125, c.what);
        EXPECT_EQ(l.CandidateRects.count, 1u) << c.what;
    }
}

// Characters well above the labels' size: a lone one (a bead's side view) goes back to the candidates
// as a small figure; several of one larger type side by side (a page number, the words of a scale)
// are type and go altogether. A mark a fifth taller than the label is no letter of it.
TEST(Labels, LargerTypeIsNoLabelNorFigure) {
    AnalysisLists l;
    // Fourteen digits of the labels and a letter with its ascender, ...
    std::vector<geometry::Polygon> shapes;
    for (int k = 0; k < 14; ++k)
        shapes.push_back(labelBox(100 + 40 * k, 100, 112 + 40 * k, 120));
    shapes.push_back(labelBox(700, 98, 712, 120));
    // ... the page number "255" and a bead's side view, a fifth taller.
    for (const auto& b : {labelBox(900, 100, 913, 126), labelBox(916, 100, 929, 126),
                          labelBox(932, 101, 945, 126), labelBox(1100, 100, 1112, 126)})
        shapes.push_back(b);
    addLabelCandidates(l, shapes);
    const AnalyzerParams p = params();
    sortCandidatesIntoCharacters(l, p);
    boxValues(l.OCRCharRects);
    ASSERT_EQ(l.OCRCharRects.count, 19u);
    returnOversizedCharacters(l);
    ASSERT_EQ(l.OCRCharRects.count, 15u);
    ASSERT_EQ(l.CandidateRects.count, 1u);
    EXPECT_EQ(l.CandidateRects[1].left, 1100);

    // A stroke of character height beside a label, but a fifth taller than it, is no letter of it.
    for (const Real top : {96.0L, 101.0L}) {
        AnalysisLists m;
        addLabelCandidates(
            m, {labelBox(100, 100, 112, 120), labelBox(116, top, 119, top + (top < 100 ? 26 : 18))});
        sortCandidatesIntoCharacters(m, p);
        boxValues(m.OCRCharRects);
        ASSERT_EQ(m.OCRCharRects.count, 1u);
        uniteCharactersIntoLabels(m, p, LabelKind::Number);
        ASSERT_EQ(m.OCRLabelRects.count, 1u);
        EXPECT_EQ(m.OCRLabelRects[1].right, top < 100 ? 112 : 119) << "stroke at " << double(top);
        EXPECT_EQ(m.CandidateRects.count, top < 100 ? 1u : 0u) << "stroke at " << double(top);
    }
}

} // namespace

namespace {

// Lines of type against labels beside small figures: words run together in a coarse scan make a line
// of type when it is long for its widest word; a label beside a figure lying at type height, or
// beside a figure twice its height, makes none.
TEST(Labels, LinesOfWordsAndLabelsBesideFigures) {
    struct Case {
        const char* what;
        std::vector<geometry::Polygon> shapes;
        std::uint32_t chars, candidates; // left after the lines of type go
    };
    const std::vector<Case> cases = {
        {"words run together",
         {labelBox(100, 500, 180, 520), labelBox(190, 500, 230, 520), labelBox(240, 500, 330, 520),
          labelBox(340, 505, 352, 520), labelBox(360, 500, 460, 520)},
         0,
         0},
        {"label 12b beside a figure lying",
         {labelBox(100, 100, 115, 125), labelBox(118, 100, 133, 125), labelBox(136, 105, 150, 125),
          labelBox(160, 100, 420, 125)},
         3,
         1},
        {"label 12a beside its bead's side view",
         {labelBox(100, 100, 108, 125), labelBox(125, 100, 137, 125), labelBox(140, 100, 152, 125),
          labelBox(155, 108, 166, 125)},
         2,
         2},
        {"labels 18 and 19 beside a figure twice as tall",
         {labelBox(100, 100, 115, 125), labelBox(118, 100, 133, 125), labelBox(150, 85, 250, 140),
          labelBox(265, 100, 280, 125), labelBox(283, 100, 298, 125)},
         4,
         1},
    };
    AnalyzerParams p = params();
    p.OCRCharYMax = 60;
    for (const Case& c : cases) {
        AnalysisLists l;
        addLabelCandidates(l, c.shapes);
        sortCandidatesIntoCharacters(l, p);
        boxValues(l.OCRCharRects);
        removeTextLines(l, p);
        EXPECT_EQ(l.OCRCharRects.count, c.chars) << c.what;
        EXPECT_EQ(l.CandidateRects.count, c.candidates) << c.what;
    }
}

// A short heading "Haus 235" in a coarse scan: the word runs together into one wide mark that crosses
// a stroke at every letter's stem, standing on the line as the digits beside it do; the line is type,
// though the word takes most of it, also in a bold monospaced face, whose wide letters cross fewer
// stems for their height. A small figure lying at type height beside its number (a few lines
// of its drawing crossed), a mark drawn with many strokes but half again as tall as the digits and
// level with their middle (a brooch's spring beside its number), or many strokes within an outline closed
// round them along its top and foot (a flint's hatched section), leaves the number a label.
TEST(Labels, AShortHeadingWithAWordRunTogetherIsType) {
    struct Case {
        const char* what;
        int top, bottom; // of the wide mark; the digits stand from 100 to 125
        bool strokes;    // drawn as a word's stems, else as a figure's outline
        std::uint32_t chars, candidates;
        int pitch = 6;       // of the stems
        bool closed = false; // the stems drawn within an outline closed round them
    };
    const Case cases[] = {
        {"a number beside a flint's section drawn closed round its hatching", 100, 125, true, 3, 1, 6, true},
        {"a heading", 100, 125, true, 0, 0},
        {"a heading whose word reaches below the line (a descender)", 100, 129, true, 0, 0},
        {"a number beside a small figure lying", 100, 125, false, 3, 1},
        {"a number beside a brooch's spring half again as tall", 88, 126, true, 3, 1},
        {"a heading in a bold monospaced face, its letters wide", 100, 125, true, 0, 0, 14},
        {"a number beside a small figure lying, crossed by five lines", 100, 125, true, 3, 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DarkMask mask = analyzertest::blankMask(400, 200);
        auto ink = [&](int l, int t, int r, int b) { analyzertest::inkBox(mask, l, t, r, b); };
        if (c.strokes) {
            for (int x = 102; x < 198; x += c.pitch)
                ink(x, c.top + 2, x + 2, c.bottom - 2);
        }
        if (!c.strokes || c.closed) {
            ink(101, c.top + 1, 199, c.top + 2);
            ink(101, c.bottom - 2, 199, c.bottom - 1);
            ink(101, c.top + 1, 102, c.bottom - 1);
            ink(198, c.top + 1, 199, c.bottom - 1);
        }
        AnalysisLists l;
        addLabelCandidates(l, {labelBox(100, c.top, 200, c.bottom), labelBox(210, 100, 225, 125),
                               labelBox(228, 100, 243, 125), labelBox(246, 100, 261, 125)});
        AnalyzerParams p = params();
        p.OCRCharYMax = 60;
        sortCandidatesIntoCharacters(l, p, &mask);
        boxValues(l.OCRCharRects);
        ASSERT_EQ(l.OCRCharRects.count, 3u);
        removeTextLines(l, p, &mask);
        EXPECT_EQ(l.OCRCharRects.count, c.chars);
        EXPECT_EQ(l.CandidateRects.count, c.candidates);
    }
}

// A running header "Tafel 84" in a coarse scan (digits ten pixels tall): the short word runs together
// into one mark no wider than two digits run together, taken for a character (also where it is lower
// than the digits and so far wider than tall); it crosses a stroke at
// every stem and stands on the line with the number, within a pixel or two of a coarse scan's grain.
// A small figure lying as long at type height, or a mark of many strokes standing half again as tall as
// the digits (a brooch's spring), leaves the number a label.
TEST(Labels, AShortWordRunTogetherBesideItsNumberIsType) {
    struct Case {
        const char* what;
        int top, bottom; // of the word's mark, 22 pixels wide; the digits stand from 100 to 110
        bool strokes;    // drawn as a word's stems, else as a figure's outline
        bool type;
    };
    const Case cases[] = {
        {"a short word level with its number", 100, 111, true, true},
        {"a short word lower than the number, far wider than tall, taken for a character", 103, 111, true,
         true},
        {"the word's box three pixels off the digits' at top and foot (grain)", 103, 114, true, true},
        {"a small figure lying beside its number", 100, 111, false, false},
        {"a spring of many strokes half again as tall, level with the number's middle", 96, 114, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DarkMask mask = analyzertest::blankMask(200, 160);
        auto ink = [&](int l, int t, int r, int b) { analyzertest::inkBox(mask, l, t, r, b); };
        if (c.strokes) {
            for (int x = 101; x < 122; x += 4)
                ink(x, c.top + 1, x, c.bottom - 1);
        } else {
            ink(101, c.top + 1, 121, c.top + 1);
            ink(101, c.bottom - 1, 121, c.bottom - 1);
            ink(101, c.top + 1, 101, c.bottom - 1);
            ink(121, c.top + 1, 121, c.bottom - 1);
        }
        AnalysisLists l;
        addLabelCandidates(l, {labelBox(100, c.top, 122, c.bottom), labelBox(130, 100, 142, 110)});
        AnalyzerParams p = params();
        p.OCRCharXMin = 4, p.OCRCharXMax = 12, p.OCRCharYMin = 8, p.OCRCharYMax = 20;
        sortCandidatesIntoCharacters(l, p, &mask);
        boxValues(l.OCRCharRects);
        const std::uint32_t chars = l.OCRCharRects.count, candidates = l.CandidateRects.count;
        ASSERT_GE(chars, 1u);
        removeTextLines(l, p, &mask);
        EXPECT_EQ(l.OCRCharRects.count, c.type ? 0u : chars);
        EXPECT_EQ(l.CandidateRects.count, c.type ? 0u : candidates);
    }
}

} // namespace

namespace {

// A rule across most of the page goes, hairline or bar, with no numbers near; a short strip without
// numbers stays a candidate.
TEST(Labels, RulesAcrossThePageAreNoFigures) {
    AnalysisLists l;
    addLabelCandidates(l, {
                              {{100, 50}, {1100, 50}, {1100, 52}, {100, 52}}, // hairline under the header
                              labelBox(100, 900, 1000, 910),                  // a bar between groups
                              labelBox(300, 300, 500, 600),                   // a figure
                              labelBox(600, 300, 800, 310),                   // a short strip
                          });
    l.FrameRect = labelRect(100, 50, 1100, 910);
    const AnalyzerParams p = params();
    removeScaleBars(l, p);
    ASSERT_EQ(l.CandidateRects.count, 2u);
    EXPECT_EQ(l.CandidateRects[1].left, 300);
    EXPECT_EQ(l.CandidateRects[2].left, 600);
}

// Digits 25 high: a lower-case letter of a label ("3a") stays a character, a mark under half their
// height (the end of a vessel's axis below its foot, a speck) goes back to the candidates.
TEST(Labels, MarksFarSmallerThanTheDigitsAreNoCharacters) {
    AnalysisLists l;
    addLabelCandidates(l, {labelBox(100, 100, 115, 125), labelBox(300, 100, 315, 125),
                           labelBox(318, 108, 330, 125), labelBox(500, 100, 515, 125),
                           labelBox(700, 110, 706, 122)});
    AnalyzerParams p = params();
    p.OCRCharYMin = 5;
    p.OCRCharXMin = 3;
    sortCandidatesIntoCharacters(l, p);
    boxValues(l.OCRCharRects);
    ASSERT_EQ(l.OCRCharRects.count, 5u);
    returnOversizedCharacters(l);
    ASSERT_EQ(l.OCRCharRects.count, 4u);
    EXPECT_EQ(l.OCRCharRects[3].left, 318);
    ASSERT_EQ(l.CandidateRects.count, 1u);
    EXPECT_EQ(l.CandidateRects[1].left, 700);
    EXPECT_EQ(l.BoundingPolygons.count, 1u);
    EXPECT_EQ(l.CandidatePolylines.count, 1u);
}

} // namespace
