// Characters, labels and image objects.
#include "quillanorentry/analyzer/labels.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <numbers>
#include <numeric>
#include <vector>

#include <QRect>

#include "platform/geometry/geometry.h"
#include "quillanorentry/analyzer/frame.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/rules.h"

namespace analyzer {

namespace {

constexpr Real kCornerWidth = 300;
constexpr Real kCornerHeight = 100;
constexpr Real kGapFactor = 1.5;
constexpr Real kCentreOffset = 5;
constexpr long long kHeightTolerance = 2;
constexpr Real kBaselineTolerance = 2;
constexpr Real kBaselineShare = 0.1L;
// Text lines: items side by side at most this many heights apart; a line of three items this many
// heights wide is text, a line holding words run together one of this many items.
constexpr Real kWordGap = 1.5;
constexpr int kTextItems = 4;
constexpr Real kTextWidth = 3.5;
constexpr Real kTypeAspect = 2.5;
constexpr Real kLineHeights = 1.8L;
constexpr Real kWordsLine = 2.5;
// Lines of type at most this many of their heights apart, overlapping by this share of the shorter,
// are a block of text when there are this many of them.
constexpr Real kBlockGap = 1.0L;
constexpr Real kBlockOverlap = 0.5L;
constexpr int kBlockLines = 3;
// Letters of a word stand at most this many of their heights apart.
constexpr Real kLetterSpacing = 0.35L;
// A line of type reaches this many of its heights up and down; a candidate this much within lines of
// type is type.
constexpr Real kLineReach = 0.6L;
constexpr Real kWithinLines = 0.7L;
// Scale bars: at most this share of a character's height thick, this many times longer than thick,
// this many degrees off the page's axes, their hull filling this share of the rectangle around them,
// their numbers within this many of their own heights above or below.
constexpr Real kBarThickness = 0.6L;
constexpr Real kBarElongation = 6;
constexpr Real kBarSkew = 4;
constexpr Real kBarFill = 0.9L;
constexpr Real kBarTextGap = 1.5;
// A scale's words reach at most this many of their heights past its bar's ends ("5 cm" at its end).
constexpr Real kScaleWordsBeyond = 4;
// A bar this share of the frame's (or the figures') width long is a rule.
constexpr Real kRuleShare = 0.6L;
constexpr Real kHairline = 0.15L;
// Type fills at most about two thirds of its box (bold "8" in a condensed face); a solid roundish blob
// fills more than three quarters.
constexpr Real kBlobAspect = 0.45L;
constexpr Real kBlobFill = 0.75L;
constexpr Real kBlobConvex = 0.9L;
// A bold digit fills its box as a section does only when a few cells tall (its counters close up); its
// bays then hold this many light cells at least (a notch two cells deep and two wide). A larger mark as
// full and notched is a find's small view (a bead's side with its hole drawn).
constexpr Real kFilledDigitCells = 16;
constexpr int kDigitBay = 4;
// A solid ellipse this much longer than wide fills at least this share of its box in a scan.
constexpr Real kEllipseElongation = 1.25L;
constexpr double kEllipseFill = 0.68;
// A round mark is at most this much wider than tall or taller than wide, its hull within this share
// of its radius from the ellipse in its box.
constexpr Real kRoundAspect = 0.85L;
constexpr Real kRoundTolerance = 0.12L;
// A small solid ellipse's edge is cut by the cells of a coarse scan by up to a pixel on either axis,
// allowed for up to this share of its radius: in a smaller mark the cells tell an ellipse from the
// clipped corners of a bold digit no more.
constexpr Real kCellCut = std::numbers::sqrt2_v<Real>;
constexpr Real kCutTolerance = 0.2L;
// The number labels of a page share one type size: a letter joining a label is at most this many
// times its height, a character this many times the page's middle character height (a letter's
// ascender stands a few hundredths above the digits; a bead's side view of label size is taller).
constexpr Real kLetterHeight = 1.2L;
// A mark takes a character in only this many character heights from it at most (a bracket's
// spacing), where a label stands from its figure by a gap.
constexpr Real kAbsorbGap = 0.25L;
constexpr Real kOversizedCharacter = 1.2L;
// Two characters touching are about twice the middle width; a small figure of character height, a
// brooch lying, is wider.
constexpr Real kOversizedWidth = 2.5;
// Digits run together in a coarse scan ("16" one mark) are hardly wider than tall; a small figure lying
// at character height is more than this.
constexpr Real kLyingAspect = 1.8L;
// A label's lower-case letter stands two thirds of its digits' height at least: a mark of half their
// height is a speck or a piece of a figure (an axis ending below the foot).
constexpr Real kUndersizedCharacter = 0.5L;
// A cross: at most this much longer than wide, its corners (thirds of its box) at most this dark, its
// middle and its arms at least this dark.
constexpr Real kCrossAspect = 1.6L;
constexpr double kCrossCorner = 0.12;
constexpr double kCrossMiddle = 0.3;
constexpr double kCrossArm = 0.15;
// A coarse scan draws a cross in as few as this many cells each way.
constexpr int kTinyCross = 3;
// The marks of a section's line: a letter within this many of its heights of the cross ending the line
// ("A", "B"), a dash lying on the line of the cross's arm within this many of the cross's sizes of it.
constexpr Real kMarkerGap = 1;
constexpr Real kMarkerDash = 2.5L;
constexpr Real kMarkerDashThin = 0.25L;
// A cross of a letter's scale, at most this many times its height.
constexpr Real kMarkerCross = 1.8L;
// A number holds a digit: a label lower than this share of the labels' digits (a cross or a tick
// ending a section's line, a lone lower-case letter) numbers nothing.
constexpr Real kLowLabel = 0.75L;
constexpr Real kSameHeight = 0.1L;
// Characters of one type: heights within this share of each other, at most this many heights apart.
constexpr Real kSameType = 0.85L;
constexpr Real kTypeSpacing = 0.6L;
// A full stop after a number ("3."): at most this share of the label's height, about as wide as tall,
// on its baseline and tucked at most this far under an italic digit's overhang.
constexpr Real kStopSize = 0.3L;
constexpr Real kStopAspect = 1.8L;
constexpr Real kStopBaseline = 0.15L;
constexpr Real kStopOverhang = 0.3L;
// Dashes of a line (the reconstructed part of a vessel): strokes at most this thick for their length,
// end to end in one direction (within this many degrees), apart by at most this share of their length
// and off each other's line by at most half of it; this many make a line.
constexpr Real kDashThin = 0.6L;
constexpr Real kDashTurn = 45;
constexpr Real kDashGap = 1.5;
constexpr Real kDashOffset = 0.5L;
constexpr std::size_t kDashesInLine = 3;
constexpr Real kDashCells = 1.5L;
// A digit "1": a standing stroke (its axis within this of upright) with a mark beside it at most this many
// heights off, as tall within this share, level at top and foot within this share of its height.
constexpr Real kStanding = 0.9L;
constexpr Real kDigitGap = 0.35L;
constexpr Real kDigitAlike = 0.75L;
constexpr Real kDigitLevel = 0.1L;
// Words run together: rows at these shares of the height cross this many strokes at least, one per
// this share of the width over the height; no taller than this many times a narrow item of the line,
// its top or its foot within this share of that item's height of the item's.
constexpr std::array<Real, 3> kWordRows{0.35L, 0.5L, 0.65L};
constexpr int kWordStrokes = 5;
constexpr Real kStrokesPerHeight = 1.6L;
constexpr Real kWordHeight = 1.4L;
constexpr Real kWordLevel = 0.2L;
// Within this share of its height from its top and from its foot, no run of a word's ink reaches this share
// of its width.
constexpr Real kWordEdgeBand = 1.0L / 3;
constexpr Real kWordEdgeRun = 0.4L;
// A reader's pencil beside a number stays grey: its ink reaches less than this share of the way the
// number's does from the paper.
constexpr Real kPencilReach = 0.7L;
// A number label holds at most a few characters: three digits, a letter or two and a full stop.
constexpr int kWordCharacters = 7;
// A find's code ("M5-11544", "Obj. 2633/1") is a word or two of four to twelve characters: from this
// many to that many of its height long (letters run together in a coarse scan count by their length),
// under its find within this many of its heights (its top may reach this share of them into the find's
// box). One gap between its characters may be wider than a letter's spacing, up to this share of their
// height (a word space where a full stop or a hyphen too small to be traced stood); a letter with a
// descender ("j") stands this much taller than the digits, run together with its neighbours.
constexpr Real kCodeShortest = 2.5L;
constexpr Real kCodeLongest = 11;
constexpr Real kCodeReach = 3;
constexpr Real kCodeOverlap = 0.3L;
constexpr Real kCodeGap = 1.2L;
constexpr Real kCodeTallest = 1.45L;
// A code stands centred under its find, within this share of its height, or starts at the find's left
// edge, within this share.
constexpr Real kCodeCentred = 0.5L;
constexpr Real kCodeAligned = 0.25L;

Real width(const TRectangle& b) {
    return b.right - b.left;
}
Real height(const TRectangle& b) {
    return b.bottom - b.top;
}

// Fits one or two characters of the given size range; products taken wide, never wrapped.
bool fitsCharacterSize(const TRectangle& box, std::uint32_t xMin, std::uint32_t xMax, std::uint32_t yMin,
                       std::uint32_t yMax) {
    const Real w = width(box), h = height(box);
    for (int n = 1; n <= 2; ++n)
        if (Real(yMin) <= h && h <= Real(yMax) && Real(n * (long long)xMin) <= w &&
            w <= Real(n * (long long)xMax))
            return true;
    return false;
}

bool cornersInside(const TRectangle& box, const geometry::Polygon& polygon) {
    const Real l = std::trunc(box.left), t = std::trunc(box.top), r = std::trunc(box.right),
               b = std::trunc(box.bottom);
    return geometry::pointInPolygon({l, t}, polygon) && geometry::pointInPolygon({r, t}, polygon) &&
           geometry::pointInPolygon({r, b}, polygon) && geometry::pointInPolygon({l, b}, polygon);
}

// The neighbour test, tried both ways: A's right edge near B's left edge, and the two level: centres
// within 5 pixels, or standing on one baseline, as a digit and a lower-case letter do ("3a": their
// centres part by a tenth of the type size, more than 5 pixels in a large label or a fine scan).
bool neighboursOneWay(const TRectangle& a, const TRectangle& b, std::uint32_t xMax) {
    if (std::fabs(a.right - b.left) > kGapFactor * xMax) return false;
    if (std::fabs(a.MeanY - b.MeanY) <= kCentreOffset) return true;
    const Real baseline = std::max<Real>(kBaselineTolerance, kBaselineShare * std::max(height(a), height(b)));
    return std::fabs(a.bottom - b.bottom) <= baseline;
}
bool neighbours(const TRectangle& a, const TRectangle& b, std::uint32_t xMax) {
    return neighboursOneWay(a, b, xMax) || neighboursOneWay(b, a, xMax);
}

void addPoints(TPolyline& target, const TPolyline& source) {
    geometry::Polygon all = polygonOf(target);
    const geometry::Polygon more = polygonOf(source);
    all.insert(all.end(), more.begin(), more.end());
    setPolygon(target, geometry::convexHull(all));
}

} // namespace

bool isNumberCharacter(const TRectangle& box, const AnalyzerParams& p) {
    return fitsCharacterSize(box, p.OCRCharXMin, p.OCRCharXMax, p.OCRCharYMin, p.OCRCharYMax);
}

bool isComplexCharacter(const TRectangle& box, const AnalysisLists& l, const AnalyzerParams& p) {
    if (!fitsCharacterSize(box, p.ComplexCharXMin, p.ComplexCharXMax, p.ComplexCharYMin, p.ComplexCharYMax))
        return false;
    if (p.ComplexLabelPosition == LabelPosition::All) return true;
    const Real meanX = (box.left + box.right) / 2, meanY = (box.top + box.bottom) / 2;
    if (l.SubFrameRects.count > 0) {
        const std::uint32_t pieces = std::min(l.SubFrameRects.count, l.FramePieces.count);
        if (p.ComplexLabelPosition == LabelPosition::RightBelow)
            for (std::uint32_t k = 1; k <= pieces; ++k) {
                const TRectangle& s = l.SubFrameRects[k];
                if (cornersInside(box, polygonOf(l.FramePieces[k])) && s.right - kCornerWidth < meanX &&
                    meanX < s.right && s.bottom - kCornerHeight < meanY && meanY < s.bottom)
                    return true;
            }
        if (p.ComplexLabelPosition2 == LabelPosition::RightMiddle)
            for (std::uint32_t k = 1; k <= pieces; ++k) {
                const TRectangle& s = l.SubFrameRects[k];
                if (s.MiddleY != 0 && cornersInside(box, polygonOf(l.FramePieces[k])) &&
                    s.right - kCornerWidth < meanX && meanX < s.right && s.MiddleY - kCornerHeight < meanY &&
                    meanY < s.bottom)
                    return true;
            }
        return false;
    }
    if (p.ComplexLabelPosition == LabelPosition::RightBelow) {
        const TRectangle& f = l.FrameRect;
        return cornersInside(box, polygonOf(l.FramePolygon)) && f.right - kCornerWidth < meanX &&
               meanX < f.right && f.bottom - kCornerHeight < meanY && meanY < f.bottom;
    }
    return false;
}

namespace {

// A convex hull of six points or more lying within the round tolerance of the ellipse its box holds.
bool onEllipseOfBox(const TRectangle& box, const geometry::Polygon& hull, Real cut = 0) {
    const Real w = width(box), h = height(box);
    if (w <= 0 || h <= 0 || hull.size() < 6) return false;
    const Real cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    const Real tolerance = std::max(kRoundTolerance, std::min(kCutTolerance, cut / (std::min(w, h) / 2)));
    for (const geometry::Point& q : hull) {
        const Real dx = (q.x - cx) / (w / 2), dy = (q.y - cy) / (h / 2);
        if (std::fabs(std::sqrt(dx * dx + dy * dy) - 1) > tolerance) return false;
    }
    return true;
}

// The light parts that the dark cells of a box enclose (the counters of a letter), each as the box of
// its cells, at most `most` + 1 of them: light cells that no path of light cells joins to the box's
// edge.
std::vector<QRect> enclosedLightParts(const DarkMask& mask, int left, int top, int right, int bottom,
                                      std::size_t most) {
    std::vector<QRect> parts;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, mask.width - 1);
    bottom = std::min(bottom, mask.height - 1);
    const int w = right - left + 1, h = bottom - top + 1;
    if (w < 3 || h < 3) return parts;
    // 0: light and not reached yet, 1: dark, 2: reached.
    std::vector<std::uint8_t> state(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            state[std::size_t(y) * std::size_t(w) + std::size_t(x)] = mask.dark(left + x, top + y) ? 1 : 0;
    std::vector<int> stack;
    auto flood = [&](int start) {
        QRect reached(start % w + left, start / w + top, 1, 1);
        state[std::size_t(start)] = 2;
        stack.push_back(start);
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            const int x = c % w, y = c / w;
            reached |= QRect(x + left, y + top, 1, 1);
            for (const int n :
                 {x > 0 ? c - 1 : -1, x + 1 < w ? c + 1 : -1, y > 0 ? c - w : -1, y + 1 < h ? c + w : -1})
                if (n >= 0 && state[std::size_t(n)] == 0) {
                    state[std::size_t(n)] = 2;
                    stack.push_back(n);
                }
        }
        return reached;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && state[std::size_t(y * w + x)] == 0)
                flood(y * w + x);
    for (int c = 0; c < w * h && parts.size() <= most; ++c)
        if (state[std::size_t(c)] == 0) parts.push_back(flood(c));
    return parts;
}

// A bold "8" in a coarse scan: the ink fills its box as a section's does, but its two counters stay
// open, one above the other, and its sides draw in between them, the left as well as the right (a "B"
// has a straight back, a section no counters).
bool boldEight(const DarkMask& mask, int left, int top, int right, int bottom) {
    const std::vector<QRect> counters = enclosedLightParts(mask, left, top, right, bottom, 2);
    if (counters.size() != 2) return false;
    const bool firstAbove = counters[0].top() <= counters[1].top();
    const QRect& upper = firstAbove ? counters[0] : counters[1];
    const QRect& lower = firstAbove ? counters[1] : counters[0];
    if (upper.bottom() + 1 >= lower.top()) return false;
    // The ink's leftmost and rightmost cells along each bowl; a row of the waist between the counters
    // lies within both on either side (a page askew shifts a straight back by a cell between them).
    struct Span {
        int first = INT_MAX, last = INT_MIN;
    };
    auto inkOf = [&](int y) {
        Span s;
        for (int x = std::max(left, 0); x <= std::min(right, mask.width - 1); ++x)
            if (mask.dark(x, y)) {
                s.first = std::min(s.first, x);
                s.last = std::max(s.last, x);
            }
        return s;
    };
    Span upperBowl, lowerBowl;
    for (int y = std::max(top, 0); y <= std::min(bottom, mask.height - 1); ++y) {
        if (y > upper.bottom() && y < lower.top()) continue;
        Span& bowl = y <= upper.bottom() ? upperBowl : lowerBowl;
        const Span s = inkOf(y);
        bowl.first = std::min(bowl.first, s.first);
        bowl.last = std::max(bowl.last, s.last);
    }
    for (int y = upper.bottom() + 1; y < lower.top(); ++y) {
        const Span s = inkOf(y);
        if (s.first > std::max(upperBowl.first, lowerBowl.first) &&
            s.last < std::min(upperBowl.last, lowerBowl.last))
            return true;
    }
    return false;
}

// The light cells of a box's bays: reached from the box's edge through light cells, yet lying between
// dark cells along their row or their column. A bold digit of a coarse scan fills its box, but the bays
// between its strokes ("5", "6", "9") stay open; a section has none, a "B" only the notch of its waist.
int bayCells(const DarkMask& mask, int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, mask.width - 1);
    bottom = std::min(bottom, mask.height - 1);
    const int w = right - left + 1, h = bottom - top + 1;
    if (w < 3 || h < 3) return 0;
    // 0: light, 1: dark, 2: light reached from the edge.
    std::vector<std::uint8_t> state(std::size_t(w) * std::size_t(h));
    auto at = [&](int x, int y) -> std::uint8_t& {
        return state[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            at(x, y) = mask.dark(left + x, top + y) ? 1 : 0;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && at(x, y) == 0) {
                at(x, y) = 2;
                stack.push_back({x, y});
            }
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        for (const auto& [nx, ny] :
             {std::pair{x - 1, y}, std::pair{x + 1, y}, std::pair{x, y - 1}, std::pair{x, y + 1}})
            if (nx >= 0 && ny >= 0 && nx < w && ny < h && at(nx, ny) == 0) {
                at(nx, ny) = 2;
                stack.push_back({nx, ny});
            }
    }
    auto darkBefore = [&](int x, int y, int dx, int dy) {
        for (x += dx, y += dy; x >= 0 && y >= 0 && x < w && y < h; x += dx, y += dy)
            if (at(x, y) == 1) return true;
        return false;
    };
    int bays = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bays += at(x, y) == 2 && ((darkBefore(x, y, -1, 0) && darkBefore(x, y, 1, 0)) ||
                                      (darkBefore(x, y, 0, -1) && darkBefore(x, y, 0, 1)));
    return bays;
}

// A roundish, convex shape filled solid: a blob, not a stroke of type. Bold type in a coarse scan may
// fill its box as much, but its outline is not convex (its hull holds much more than the outline), or
// its counters stay open (a bold "8"), or, a few cells tall, its bays do.
bool solidBlob(const TRectangle& box, const TPolyline& outline, const DarkMask& mask) {
    const Real w = width(box), h = height(box);
    if (w < kBlobAspect * h || h < kBlobAspect * w) return false;
    const geometry::Polygon points = polygonOf(outline);
    const geometry::Polygon hull = geometry::convexHull(points);
    const Real hullArea = std::fabs(geometry::signedArea(hull));
    if (hullArea <= 0 || std::fabs(geometry::signedArea(points)) < kBlobConvex * hullArea) return false;
    const int left = int(box.left), top = int(box.top), right = int(std::ceil(box.right)),
              bottom = int(std::ceil(box.bottom));
    const double share = darkShare(mask, left, top, right, bottom);
    if (share > kBlobFill)
        return !boldEight(mask, left, top, right, bottom) &&
               (h > kFilledDigitCells || bayCells(mask, left, top, right, bottom) < kDigitBay);
    // A small section drawn as a solid ellipse (a handle's, a ring's) fills less of its box once its edge
    // is cut into cells; an upright or lying ellipse without a counter is no digit.
    return share > kEllipseFill && std::max(w, h) >= kEllipseElongation * std::min(w, h) &&
           onEllipseOfBox(box, hull, kCellCut) &&
           enclosedLightParts(mask, left, top, right, bottom, 0).empty();
}

// A solid ellipse without a counter (a bead's side view): no letter, even of a bold face whose
// solid letters (a bold "B" of a coarse scan) fill their boxes as much but keep straight sides.
bool solidEllipse(const TRectangle& box, const TPolyline& outline, const DarkMask& mask) {
    const int left = int(box.left), top = int(box.top), right = int(std::ceil(box.right)),
              bottom = int(std::ceil(box.bottom));
    return darkShare(mask, left, top, right, bottom) > kEllipseFill &&
           onEllipseOfBox(box, geometry::convexHull(polygonOf(outline)), kCellCut) &&
           enclosedLightParts(mask, left, top, right, bottom, 0).empty();
}

// A reader's tick beside a number: one thin stroke bent once at its foot, a short arm and a long one
// rising from it, the long one alone reaching the top. No digit nor a label's letter is drawn so: a
// "7", "1" or "4" stands on one stroke, a "v" reaches its top with both arms, a "2" or a round foot
// is wide, an "A" stands on two. Read along rows of its own outline (the page's ink in its box may
// hold a figure's line crossing it).
bool tickMark(const TRectangle& box, const TPolyline& outline) {
    const Real w = width(box), h = height(box);
    if (w < 5 || h < 5 || w < h / 2 || outline.count < 4) return false;
    // First its lowest point and its highest: the foot within the box, the top at a side.
    const TPoint* lowest = &outline.PointArr[1];
    const TPoint* highest = lowest;
    for (std::uint32_t k = 2; k <= outline.count; ++k) {
        if (outline.PointArr[k].y > lowest->y) lowest = &outline.PointArr[k];
        if (outline.PointArr[k].y < highest->y) highest = &outline.PointArr[k];
    }
    if (lowest->x < box.left + w / 6 || lowest->x > box.right - w / 6) return false;
    if (highest->x > box.left + w / 3 && highest->x < box.right - w / 3) return false;
    struct Row {
        int runs = 0;
        Real widest = 0, first = 0, last = 0, gap = 0;
    };
    std::vector<Real> xs;
    // The runs where the row at y crosses the outline (inside between odd and even crossings).
    auto rowAt = [&](Real y) {
        xs.clear();
        for (std::uint32_t k = 1; k <= outline.count; ++k) {
            const TPoint& a = outline.PointArr[k];
            const TPoint& b = outline.PointArr[k == outline.count ? 1 : k + 1];
            if ((a.y <= y) == (b.y <= y)) continue;
            xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        Row r;
        for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
            if (r.runs > 0) r.gap = std::max(r.gap, xs[k] - r.last);
            if (r.runs == 0) r.first = xs[k];
            r.last = xs[k + 1];
            r.widest = std::max(r.widest, xs[k + 1] - xs[k]);
            ++r.runs;
        }
        return r;
    };
    // Rows through the middle of the scan's cells, from the foot up.
    const Real foot = box.bottom - 1.5L;
    const Row footRow = rowAt(foot);
    if (footRow.runs != 1 || footRow.widest > std::max<Real>(3, w / 4)) return false;
    // The two arms part just above the foot, further the higher they rise.
    int two = 0, rows = 0;
    Real lowGap = -1, highGap = -1;
    const Real from = foot - std::max<Real>(1, h * 0.15L), to = foot - std::max<Real>(2, h * 0.45L);
    const int all = int(from - to) + 1;
    for (Real y = from; y >= to; y -= 1) {
        const Row r = rowAt(y);
        ++rows;
        if (r.runs != 2 || r.widest > w / 3) {
            if (2 * (rows - two) > all) return false;
            continue;
        }
        ++two;
        if (lowGap < 0) lowGap = r.gap;
        highGap = r.gap;
    }
    if (2 * two < rows + 1 || highGap <= lowGap) return false;
    // One arm alone reaches the top, at a side of the box.
    for (Real y = box.top + 1.5L; y < box.top + std::max<Real>(2, h * 0.2L); y += 1) {
        const Row r = rowAt(y);
        if (r.runs == 0) continue;
        if (r.runs != 1 || r.widest > w / 3) return false;
        const Real centre = (r.first + r.last) / 2;
        if (centre > box.left + w / 3 && centre < box.right - w / 3) return false;
    }
    return true;
}

// A cross ("+") marking the end of a section's line: its ink runs across the box's middle both ways and
// leaves the four corners empty. No digit is drawn so (a "4" reaches a corner with its diagonal or its
// stem).
bool crossMark(const TRectangle& box, const DarkMask& mask) {
    const int left = int(box.left) + 1, top = int(box.top) + 1, right = int(std::ceil(box.right)) - 1,
              bottom = int(std::ceil(box.bottom)) - 1;
    const int w = right - left + 1, h = bottom - top + 1;
    if (w < kTinyCross || h < kTinyCross || w > kCrossAspect * h || h > kCrossAspect * w) return false;
    if (w < 5 || h < 5) {
        // A few cells, five at least one way (a round full stop of four cells inks a row and two columns
        // through its middle): its ink is a row band across the whole box and a column band down it, both
        // inside the box and no wider than half of it, and nothing else (a small "4" inks a cell of its
        // diagonal, a "1" a row at its foot).
        if (std::max(w, h) < 5) return false;
        auto dark = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < mask.width && y < mask.height && mask.dark(x, y);
        };
        std::vector<bool> fullRow(std::size_t(h), true), fullColumn(std::size_t(w), true);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (!dark(left + x, top + y)) fullRow[std::size_t(y)] = fullColumn[std::size_t(x)] = false;
        const int rows = int(std::count(fullRow.begin(), fullRow.end(), true)),
                  columns = int(std::count(fullColumn.begin(), fullColumn.end(), true));
        if (rows == 0 || columns == 0 || 2 * rows > h || 2 * columns > w || fullRow.front() ||
            fullRow.back() || fullColumn.front() || fullColumn.back())
            return false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (dark(left + x, top + y) && !fullRow[std::size_t(y)] && !fullColumn[std::size_t(x)])
                    return false;
        return true;
    }
    auto share = [&](int cx, int cy) {
        const int x0 = left + cx * w / 3, x1 = left + (cx + 1) * w / 3, y0 = top + cy * h / 3,
                  y1 = top + (cy + 1) * h / 3;
        int dark = 0, all = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, mask.height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, mask.width); ++x) {
                dark += mask.dark(x, y);
                ++all;
            }
        return all > 0 ? double(dark) / all : 0.0;
    };
    for (const auto& [cx, cy] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{0, 2}, std::pair{2, 2}})
        if (share(cx, cy) > kCrossCorner) return false;
    if (share(1, 1) < kCrossMiddle) return false;
    for (const auto& [cx, cy] : {std::pair{1, 0}, std::pair{1, 2}, std::pair{0, 1}, std::pair{2, 1}})
        if (share(cx, cy) < kCrossArm) return false;
    return true;
}

// A round outline of character height is a bead or a ring seen from above: no digit is as wide as
// tall, and a round capital or lower-case letter belongs to type, which goes with its line.
bool roundMark(const TRectangle& box, const TPolyline& outline) {
    const Real w = width(box), h = height(box);
    if (w <= 0 || h <= 0 || w < kRoundAspect * h || h < kRoundAspect * w) return false;
    return onEllipseOfBox(box, geometry::convexHull(polygonOf(outline)));
}

int findRoot(std::vector<int>& parent, int i);

// A stroke's long axis through its outline's points: centre, direction, length along it and thickness.
struct Stroke {
    Real cx = 0, cy = 0, ux = 1, uy = 0, length = 0, thickness = 0;
};

Stroke strokeOf(const TPolyline& outline) {
    Stroke s;
    const std::uint32_t n = outline.count;
    if (n < 2) return s;
    for (std::uint32_t k = 1; k <= n; ++k) {
        s.cx += outline.PointArr[k].x;
        s.cy += outline.PointArr[k].y;
    }
    s.cx /= Real(n);
    s.cy /= Real(n);
    Real xx = 0, yy = 0, xy = 0;
    for (std::uint32_t k = 1; k <= n; ++k) {
        const Real dx = outline.PointArr[k].x - s.cx, dy = outline.PointArr[k].y - s.cy;
        xx += dx * dx;
        yy += dy * dy;
        xy += dx * dy;
    }
    const Real angle = std::atan2(2 * xy, xx - yy) / 2;
    s.ux = std::cos(angle);
    s.uy = std::sin(angle);
    Real lo = kFar, hi = -kFar, across = 0;
    for (std::uint32_t k = 1; k <= n; ++k) {
        const Real dx = outline.PointArr[k].x - s.cx, dy = outline.PointArr[k].y - s.cy;
        const Real along = dx * s.ux + dy * s.uy;
        lo = std::min(lo, along);
        hi = std::max(hi, along);
        across = std::max(across, std::fabs(dy * s.ux - dx * s.uy));
    }
    s.length = hi - lo;
    s.thickness = 2 * across;
    return s;
}

// Two dashes of one line: both thin, lying in one direction, one after the other along it.
bool dashesOfOneLine(const Stroke& a, const Stroke& b) {
    const Real dot = std::fabs(a.ux * b.ux + a.uy * b.uy);
    if (dot < std::cos(kDashTurn * std::numbers::pi_v<Real> / 180)) return false;
    const Real dx = b.cx - a.cx, dy = b.cy - a.cy;
    const Real along = std::fabs(dx * a.ux + dy * a.uy), off = std::fabs(dy * a.ux - dx * a.uy);
    const Real longer = std::max(a.length, b.length);
    const Real gap = along - (a.length + b.length) / 2;
    // Each outline runs a cell outside its dash: dashes a cell apart measure as overlapping by about one.
    return gap > -kDashCells && gap <= kDashGap * longer && off <= kDashOffset * longer;
}

// A standing stroke with a mark of its height level beside it is a digit "1" of a number ("11", "17"):
// the dashes of a line have their neighbours along it, not across.
// small: the candidates of character size, by their left edges.
bool besideALikeMark(const AnalysisLists& l, const std::vector<std::uint32_t>& small, std::uint32_t i,
                     const Stroke& s, Real widest) {
    if (std::fabs(s.uy) < kStanding) return false;
    const TRectangle& a = l.CandidateRects[i];
    const Real h = height(a);
    auto from = std::lower_bound(small.begin(), small.end(), a.left - kDigitGap * h - widest,
                                 [&](std::uint32_t j, Real x) { return l.CandidateRects[j].left < x; });
    for (auto it = from; it != small.end() && l.CandidateRects[*it].left <= a.right + kDigitGap * h; ++it) {
        const TRectangle& b = l.CandidateRects[*it];
        if (*it == i) continue;
        const Real gap = std::max(b.left - a.right, a.left - b.right);
        if (gap > kDigitGap * h || height(b) < kDigitAlike * h || h < kDigitAlike * height(b)) continue;
        if (std::fabs(b.top - a.top) <= kDigitLevel * h && std::fabs(b.bottom - a.bottom) <= kDigitLevel * h)
            return true;
    }
    return false;
}

// The candidates of character size that are dashes of a line: thin strokes, three or more end to end.
// Digits "1" stand side by side, never end to end.
std::vector<bool> dashedLines(const AnalysisLists& l, const AnalyzerParams& p) {
    const std::uint32_t n = l.CandidatePolylines.count;
    std::vector<bool> dash(n + 1, false);
    std::vector<std::uint32_t> thin, small;
    std::vector<Stroke> strokes;
    for (std::uint32_t i = 1; i <= n; ++i) {
        const TRectangle& box = l.CandidateRects[i];
        if (height(box) <= Real(p.CharBoxYMax) && width(box) <= Real(p.CharBoxXMax)) small.push_back(i);
    }
    std::sort(small.begin(), small.end(), [&](std::uint32_t a, std::uint32_t b) {
        return l.CandidateRects[a].left < l.CandidateRects[b].left;
    });
    for (const std::uint32_t i : small) {
        const Stroke s = strokeOf(l.CandidatePolylines[i]);
        // The outline runs a cell outside the stroke: a coarse scan's short dash of two or three cells
        // measures thick for its length.
        if (s.length <= 1 || s.thickness - 1 > kDashThin * (s.length - 1)) continue;
        if (besideALikeMark(l, small, i, s, Real(p.CharBoxXMax))) continue;
        thin.push_back(i);
        strokes.push_back(s);
    }
    // By their centres from the left: a pair lies at most the longest dash's reach apart.
    std::vector<std::size_t> byX(thin.size());
    std::iota(byX.begin(), byX.end(), 0);
    std::sort(byX.begin(), byX.end(),
              [&](std::size_t a, std::size_t b) { return strokes[a].cx < strokes[b].cx; });
    Real longest = 0;
    for (const Stroke& s : strokes)
        longest = std::max(longest, s.length);
    std::vector<int> parent(thin.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (std::size_t oa = 0; oa < byX.size(); ++oa)
        for (std::size_t ob = oa + 1;
             ob < byX.size() && strokes[byX[ob]].cx - strokes[byX[oa]].cx <= (1 + kDashGap) * longest; ++ob) {
            const std::size_t a = byX[oa], b = byX[ob];
            const Real reach = (1 + kDashGap) * std::max(strokes[a].length, strokes[b].length);
            if (std::fabs(strokes[a].cx - strokes[b].cx) > reach ||
                std::fabs(strokes[a].cy - strokes[b].cy) > reach)
                continue;
            if (dashesOfOneLine(strokes[a], strokes[b]))
                parent[std::size_t(findRoot(parent, int(a)))] = findRoot(parent, int(b));
        }
    std::vector<std::size_t> members(thin.size(), 0);
    for (std::size_t a = 0; a < thin.size(); ++a)
        ++members[std::size_t(findRoot(parent, int(a)))];
    for (std::size_t a = 0; a < thin.size(); ++a)
        dash[thin[a]] = members[std::size_t(findRoot(parent, int(a)))] >= kDashesInLine;
    return dash;
}

// No mark of a letter's size stands beside a candidate on its line, within half its height, but crosses.
bool alone(const AnalysisLists& l, std::uint32_t i, const std::vector<bool>& cross) {
    const TRectangle& b = l.CandidateRects[i];
    const Real h = height(b);
    for (std::uint32_t j = 1; j <= l.CandidateRects.count; ++j) {
        const TRectangle& n = l.CandidateRects[j];
        if (j == i || cross[j] || n.Delete || height(n) < h / 2 || height(n) > 2 * h) continue;
        const Real level = std::min(n.bottom, b.bottom) - std::max(n.top, b.top);
        const Real gap = std::max(n.left - b.right, b.left - n.right);
        if (level >= h / 2 && gap <= h / 2) return false;
    }
    return true;
}

// The marks of a section's line beside the crosses ending it: a dash lying on the line of a cross's arm
// close by (a dash-dot line runs out of the cross) is one more dash; a mark of a letter's size within a
// letter's height of a cross, no cross nor dash itself, is the section's letter ("A", "B") and goes: as
// labels the letters and dashes took the links of the plans and sections they mark.
void markSectionMarks(AnalysisLists& l, const AnalyzerParams& p, const std::vector<bool>& cross,
                      std::vector<bool>& dash) {
    std::vector<std::uint32_t> crosses;
    for (std::uint32_t i = 1; i < cross.size(); ++i)
        if (cross[i]) crosses.push_back(i);
    if (crosses.empty()) return;
    for (std::uint32_t i = 1; i <= l.CandidatePolylines.count; ++i) {
        const TRectangle& b = l.CandidateRects[i];
        if (cross[i] || dash[i] || height(b) > Real(p.CharBoxYMax) || width(b) > Real(p.CharBoxXMax))
            continue;
        // A dash of a line drawn thin, its ink (a cell inside its outline either side) a few cells wide.
        const Stroke s = strokeOf(l.CandidatePolylines[i]);
        const bool thin = s.length > 1 && s.thickness - 2 <= std::max<Real>(2, kMarkerDashThin * s.length);
        for (const std::uint32_t c : crosses) {
            const TRectangle& x = l.CandidateRects[c];
            const Real size = std::max(width(x), height(x));
            const Real cx = (x.left + x.right) / 2, cy = (x.top + x.bottom) / 2;
            if (thin) {
                // Along a stroke's axis to the cross's centre, off it by less than half the cross.
                const Real dx = cx - s.cx, dy = cy - s.cy;
                const Real along = std::fabs(dx * s.ux + dy * s.uy), off = std::fabs(dy * s.ux - dx * s.uy);
                const bool armWise = std::fabs(s.ux) > kStanding || std::fabs(s.uy) > kStanding;
                if (armWise && off <= size / 2 && along - s.length / 2 <= kMarkerDash * size) {
                    dash[i] = true;
                    break;
                }
                continue;
            }
            // Straight beyond the cross, above or below it or beside it, and standing alone: a letter of a
            // word ("Obj.") has letters beside it.
            const Real gap =
                std::max({x.left - b.right, b.left - x.right, x.top - b.bottom, b.top - x.bottom});
            const Real across = std::min(x.right, b.right) - std::max(x.left, b.left),
                       level = std::min(x.bottom, b.bottom) - std::max(x.top, b.top);
            if (isNumberCharacter(b, p) && gap <= kMarkerGap * height(b) &&
                size <= kMarkerCross * height(b) && (across >= width(x) / 2 || level >= height(x) / 2) &&
                alone(l, i, cross)) {
                flagCandidate(l, i);
                break;
            }
        }
    }
}

// A full stop after a number ("3."): a small mark about as wide as tall, standing on the label's
// baseline just right of it.
bool fullStop(const TRectangle& label, const TRectangle& mark) {
    const Real h = height(label), w = width(mark), mh = height(mark);
    if (h <= 0 || w <= 0 || mh <= 0 || std::max(w, mh) > kStopSize * h) return false;
    if (w > kStopAspect * mh || mh > kStopAspect * w) return false;
    if (mark.left < label.right - kStopOverhang * h || mark.left - label.right > kAbsorbGap * h) return false;
    return std::fabs(mark.bottom - label.bottom) <= kStopBaseline * h;
}

} // namespace

void sortCandidatesIntoCharacters(AnalysisLists& l, const AnalyzerParams& p, const DarkMask* mask) {
    // The dashes of a line stay candidates, to be joined into the figure they draw; so do the crosses ending
    // a section's line and its dashes beside them, and the section's letters go.
    std::vector<bool> dash = dashedLines(l, p);
    std::vector<bool> cross(l.CandidatePolylines.count + 1, false);
    if (mask) {
        for (std::uint32_t i = 1; i <= l.CandidatePolylines.count; ++i) {
            const TRectangle& box = l.CandidateRects[i];
            cross[i] = height(box) <= Real(p.CharBoxYMax) && width(box) <= Real(p.CharBoxXMax) &&
                       crossMark(box, *mask);
        }
        markSectionMarks(l, p, cross, dash);
    }
    for (std::uint32_t i = 1; i <= l.CandidatePolylines.count; ++i) {
        TRectangle& box = l.CandidateRects[i];
        if (box.Delete || height(box) > Real(p.CharBoxYMax) || width(box) > Real(p.CharBoxXMax)) continue;
        if (dash[i] || cross[i]) continue;
        if (mask && solidBlob(box, l.CandidatePolylines[i], *mask)) continue;
        if (roundMark(box, l.CandidatePolylines[i])) continue;
        if (tickMark(box, l.CandidatePolylines[i])) continue;
        ObjType typ;
        if (isNumberCharacter(box, p))
            typ = ObjType::OCRChar;
        else if (isComplexCharacter(box, l, p))
            typ = ObjType::ComplexChar;
        else
            continue;
        box.Typ = typ;
        l.CandidatePolylines[i].Typ = typ;
    }
    for (std::uint32_t i = 1; i <= l.CandidatePolylines.count; ++i) {
        const ObjType typ = l.CandidatePolylines[i].Typ;
        if (typ == ObjType::OCRChar) {
            l.OCRCharPolylines.append(l.CandidatePolylines[i]);
            l.OCRCharRects.append(l.CandidateRects[i]);
        } else if (typ == ObjType::ComplexChar) {
            l.ComplexCharPolylines.append(l.CandidatePolylines[i]);
            l.ComplexCharRects.append(l.CandidateRects[i]);
        } else {
            continue;
        }
        flagCandidate(l, i);
    }
    compactCandidates(l);
    l.OCRCharPolylines.Name = l.OCRCharRects.Name = "OCRChar";
    l.ComplexCharPolylines.Name = l.ComplexCharRects.Name = "ComplexChar";
    boundingBoxes(l.OCRCharPolylines, l.OCRCharRects);
    boundingBoxes(l.ComplexCharPolylines, l.ComplexCharRects);
}

void removeCharactersInsideCandidates(AnalysisLists& l) {
    TRectangles candidateBoxes;
    boundingBoxes(l.CandidatePolylines, candidateBoxes);
    std::vector<geometry::Polygon> candidates(l.CandidatePolylines.count + 1);
    for (std::uint32_t c = 1; c <= l.CandidatePolylines.count; ++c)
        candidates[c] = polygonOf(l.CandidatePolylines[c]);
    for (auto [polys, rects] : {std::pair{&l.OCRCharPolylines, &l.OCRCharRects},
                                std::pair{&l.ComplexCharPolylines, &l.ComplexCharRects}}) {
        TRectangles charBoxes;
        boundingBoxes(*polys, charBoxes);
        for (std::uint32_t i = 1; i <= polys->count; ++i) {
            const TPolyline& ch = (*polys)[i];
            const TRectangle& cb = charBoxes[i];
            for (std::uint32_t c = 1; c <= l.CandidatePolylines.count; ++c) {
                const TRectangle& box = candidateBoxes[c];
                // A point inside an outline lies within its box.
                if (ch.count > 0 && (cb.left < box.left || cb.right > box.right || cb.top < box.top ||
                                     cb.bottom > box.bottom))
                    continue;
                bool inside = true;
                for (std::uint32_t k = 1; k <= ch.count && inside; ++k)
                    inside = geometry::pointInPolygon(ch.PointArr[k], candidates[c]);
                if (inside) {
                    (*polys)[i].Delete = true;
                    (*rects)[i].Delete = true;
                    break;
                }
            }
        }
        compact(*polys);
        compact(*rects);
    }
}

namespace {

// Items that may be set in type: the characters of both kinds and the candidates no taller than a
// number character (punctuation, dashes, letters that failed the character tests, touching letters).
struct TypeItem {
    TRectangle box;
    enum Source { Number, Complex, Candidate } source;
    std::uint32_t index;
};

std::vector<TypeItem> typeItems(const AnalysisLists& l, const AnalyzerParams& p, bool words = false) {
    std::vector<TypeItem> items;
    for (std::uint32_t i = 1; i <= l.OCRCharRects.count; ++i)
        items.push_back({l.OCRCharRects[i], TypeItem::Number, i});
    for (std::uint32_t i = 1; i <= l.ComplexCharRects.count; ++i)
        items.push_back({l.ComplexCharRects[i], TypeItem::Complex, i});
    // A candidate far wider than tall is a small figure lying, not a letter (nor a word at the
    // resolutions plates are scanned at).
    for (std::uint32_t i = 1; i <= l.CandidateRects.count; ++i) {
        const TRectangle& b = l.CandidateRects[i];
        if (height(b) <= Real(p.OCRCharYMax) + kHeightTolerance &&
            (words || width(b) <= kTypeAspect * height(b)) && !roundMark(b, l.CandidatePolylines[i]))
            items.push_back({b, TypeItem::Candidate, i});
    }
    for (TypeItem& t : items)
        boxValues(t.box);
    return items;
}

void dropItem(AnalysisLists& l, const TypeItem& t) {
    switch (t.source) {
    case TypeItem::Number:
        l.OCRCharPolylines[t.index].Delete = l.OCRCharRects[t.index].Delete = true;
        break;
    case TypeItem::Complex:
        l.ComplexCharPolylines[t.index].Delete = l.ComplexCharRects[t.index].Delete = true;
        break;
    case TypeItem::Candidate:
        flagCandidate(l, t.index);
        break;
    }
}

void compactAfterDrops(AnalysisLists& l) {
    compact(l.OCRCharPolylines);
    compact(l.OCRCharRects);
    compact(l.ComplexCharPolylines);
    compact(l.ComplexCharRects);
    compactCandidates(l);
}

int findRoot(std::vector<int>& parent, int i) {
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

} // namespace

namespace {

// Items chained side by side into lines of type: neighbours at most a word gap apart (in heights of
// the taller) and level with each other (overlapping by half the lower one's height). Entry i is
// the chain of items[i], numbered from 0.
std::vector<int> typeLines(const std::vector<TypeItem>& items) {
    const int n = int(items.size());
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return items[a].box.left < items[b].box.left; });
    std::vector<int> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    Real tallest = 0;
    for (const TypeItem& t : items)
        tallest = std::max(tallest, height(t.box));
    for (int oa = 0; oa < n; ++oa) {
        const TRectangle& A = items[order[oa]].box;
        for (int ob = oa + 1; ob < n && items[order[ob]].box.left <= A.right + kWordGap * tallest; ++ob) {
            const TRectangle& B = items[order[ob]].box;
            const Real ha = height(A), hb = height(B);
            // Letters of one line differ by their ascenders at most: a mark far taller than the
            // character beside it that is no character itself (a small figure beside its label) sets
            // no line of type with it; a period beside a letter does.
            const TypeItem& taller = ha >= hb ? items[order[oa]] : items[order[ob]];
            if (taller.source == TypeItem::Candidate && std::max(ha, hb) > kLineHeights * std::min(ha, hb))
                continue;
            const Real gap = std::max(B.left - A.right, A.left - B.right);
            if (gap > kWordGap * std::max(ha, hb)) continue;
            const Real overlap = std::min(A.bottom, B.bottom) - std::max(A.top, B.top);
            if (overlap < 0.5L * std::min(ha, hb)) continue;
            parent[findRoot(parent, order[oa])] = findRoot(parent, order[ob]);
        }
    }
    std::vector<int> line(n);
    for (int i = 0; i < n; ++i)
        line[i] = findRoot(parent, i);
    return line;
}

} // namespace

void removeScaleBars(AnalysisLists& l, const AnalyzerParams& p, const DarkMask* mask,
                     const MaskDarkness* darkness) {
    const std::vector<TypeItem> items = typeItems(l, p);
    const std::vector<int> line = typeLines(items);
    const Real charHeight = Real(p.OCRCharYMax);
    std::vector<bool> dropLine(items.size(), false);
    // The extent of each item's line along the page, words run together counted: a scale's words stand at
    // its bar, a caption's line runs far past it.
    std::vector<std::pair<Real, Real>> lineExtent(items.size(), {kFar, -kFar});
    {
        const std::vector<TypeItem> words = typeItems(l, p, true);
        const std::vector<int> wordLine = typeLines(words);
        std::vector<std::pair<Real, Real>> extent(words.size(), {kFar, -kFar});
        for (std::size_t t = 0; t < words.size(); ++t) {
            auto& [from, to] = extent[std::size_t(wordLine[t])];
            from = std::min(from, words[t].box.left);
            to = std::max(to, words[t].box.right);
        }
        // Both lists hold the characters first, then the candidates in order, the words among them.
        for (std::size_t t = 0, w = 0; t < items.size(); ++t, ++w) {
            while (w < words.size() &&
                   (words[w].source != items[t].source || words[w].index != items[t].index))
                ++w;
            if (w < words.size()) lineExtent[t] = extent[std::size_t(wordLine[w])];
        }
    }
    bool any = false;
    for (std::uint32_t c = 1; c <= l.CandidatePolylines.count; ++c) {
        const TRectangle& bar = l.CandidateRects[c];
        const OrientedBox r = smallestRectangle(polygonOf(l.CandidatePolylines[c]));
        // Lying along the lines of the page: a tall thin strip is a sherd's section far more often
        // than a scale bar, and the number above it is the sherd's.
        const Real offAxis = std::min(r.degrees, 180 - r.degrees);
        if (r.width <= 0 || r.width > kBarThickness * charHeight || r.length < charHeight ||
            r.length < kBarElongation * r.width || offAxis > kBarSkew)
            continue;
        const bool filled =
            std::fabs(geometry::signedArea(polygonOf(l.BoundingPolygons[c]))) >= kBarFill * r.area();
        // A rule across most of the page (under the running header, between groups of figures) is
        // no figure, with numbers or without; a hairline's hull is too thin to fill its rectangle.
        const Real across = width(l.FrameRect);
        if (across > 0 && r.length >= kRuleShare * across && (filled || r.width <= kHairline * charHeight)) {
            addRule(l, l.CandidatePolylines[c]);
            flagCandidate(l, c);
            any = true;
            continue;
        }
        if (!filled) continue;
        // Its numbers stand right above or below it; the words they belong to ("5 cm") go with them.
        std::vector<int> near;
        bool character = false, atStart = false, atEnd = false;
        Real numbersReach = 0;
        for (std::size_t t = 0; t < items.size(); ++t) {
            const TRectangle& b = items[t].box;
            if (items[t].source == TypeItem::Candidate && items[t].index == c) continue;
            const Real h = height(b);
            const bool across = b.right >= bar.left - h && b.left <= bar.right + h;
            if (!across || b.top > bar.bottom + kBarTextGap * h || b.bottom < bar.top - kBarTextGap * h)
                continue;
            // Above or below the bar where it passes (a bar askew rises along its length): the
            // item's nearer edge within the gap of the bar's outline.
            const TPolyline& outline = l.CandidatePolylines[c];
            Real gap = kFar;
            for (const TPoint& corner :
                 {TPoint{b.left, b.top}, TPoint{b.right, b.top}, TPoint{b.left, b.bottom},
                  TPoint{b.right, b.bottom}, TPoint{b.MeanX, b.top}, TPoint{b.MeanX, b.bottom}})
                for (std::uint32_t k = 1; k <= outline.count; ++k)
                    gap = std::min(gap,
                                   geometry::pointToSegment(corner, outline.PointArr[k],
                                                            outline.PointArr[k == outline.count ? 1 : k + 1])
                                       .distance);
            if (gap > kBarTextGap * h) continue;
            const auto& [from, to] = lineExtent[std::size_t(line[t])];
            if (from < bar.left - kScaleWordsBeyond * h || to > bar.right + kScaleWordsBeyond * h) continue;
            near.push_back(line[t]);
            character = character || items[t].source != TypeItem::Candidate;
            atStart = atStart || std::fabs(b.MeanX - bar.left) <= h;
            atEnd = atEnd || std::fabs(b.MeanX - bar.right) <= h;
            if (items[t].source != TypeItem::Candidate && mask && darkness && darkness->hasLevels())
                numbersReach = std::max(numbersReach, inkReach(b, *mask, *darkness));
        }
        // Its numbers may be too small to be taken for characters (a coarse scan's "0" runs solid); then
        // they stand at both its ends.
        if (!character && !(atStart && atEnd)) continue;
        // A bar is printed with its numbers in one ink; a reader's pencil line under a number stays
        // grey beside the number's ink.
        if (numbersReach > 0 && inkReach(bar, *mask, *darkness) < kPencilReach * numbersReach) continue;
        for (int k : near)
            dropLine[std::size_t(k)] = true;
        flagCandidate(l, c);
        any = true;
    }
    for (std::size_t t = 0; t < items.size(); ++t)
        if (dropLine[std::size_t(line[t])]) {
            dropItem(l, items[t]);
            any = true;
        }
    if (any) compactAfterDrops(l);
}

// A word run together in a coarse scan: a row through its middle crosses a stroke at least every five
// eighths of its height (two or three stems a letter; the wide letters of a bold or monospaced face
// cross fewer for their height), five or more; a small figure lying at type height crosses a few lines
// of its drawing.
bool wordRunTogether(const TRectangle& b, const DarkMask& mask) {
    const Real h = height(b);
    if (h <= 0) return false;
    int most = 0;
    for (const Real at : {kWordRows[0], kWordRows[1], kWordRows[2]}) {
        const int y = int(b.top + at * h);
        if (y < 0 || y >= mask.height) continue;
        int strokes = 0;
        bool inStroke = false;
        for (int x = std::max(0, int(b.left)); x <= std::min(mask.width - 1, int(std::ceil(b.right))); ++x) {
            const bool dark = mask.dark(x, y);
            strokes += dark && !inStroke;
            inStroke = dark;
        }
        most = std::max(most, strokes);
    }
    if (most < kWordStrokes || Real(most) < kStrokesPerHeight * width(b) / h) return false;
    // Letters never run along a word's top and its foot for long: a mark whose ink does, over much of its
    // width along both, is a drawing closed round its hatching (a flint's section under its views), and
    // with the number beside it made a line of type.
    auto longestRun = [&](int fromY, int toY) {
        int longest = 0;
        for (int y = std::max(fromY, 0); y <= std::min(toY, mask.height - 1); ++y) {
            int run = 0;
            for (int x = std::max(0, int(b.left)); x <= std::min(mask.width - 1, int(std::ceil(b.right)));
                 ++x) {
                run = mask.dark(x, y) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return Real(longest);
    };
    const int band = int(h * kWordEdgeBand);
    return std::min(longestRun(int(b.top), int(b.top) + band),
                    longestRun(int(b.bottom) - band, int(b.bottom))) < kWordEdgeRun * width(b);
}

namespace {

// The find a line of type stands under: the figures (candidates larger than a character box) standing
// over part of it whose feet lie at most a few of its heights above it, the views of one find side by
// side (a code centred under a flint's views falls between them). The line names that find when it
// stands centred under it or starts at its left edge, and no figure below it stands nearer: a heading
// stands above the figures it names, further below the ones before it, and begins its block at the
// left, off them.
bool underAFigure(const AnalysisLists& l, const AnalyzerParams& p, const TRectangle& word) {
    const Real h = height(word), cx = (word.left + word.right) / 2;
    const Real figure = Real(std::max(p.CharBoxXMax, p.CharBoxYMax));
    Real left = kFar, right = -kFar, above = kFar;
    for (std::uint32_t c = 1; c <= l.CandidateRects.count; ++c) {
        const TRectangle& f = l.CandidateRects[c];
        if (f.Delete || std::max(width(f), height(f)) <= figure || f.right < word.left || f.left > word.right)
            continue;
        const Real below = word.top - f.bottom;
        if (below < -kCodeOverlap * h || below > kCodeReach * h) continue;
        left = std::min(left, f.left);
        right = std::max(right, f.right);
        above = std::min(above, std::max<Real>(below, 0));
    }
    if (left > right) return false;
    if ((cx < left || cx > right) && std::fabs(word.left - left) > h) return false;
    // Starting left of the find with its centre left of the find's: a heading.
    if (word.left < left - kCodeAligned * h && cx < (left + right) / 2 - kCodeCentred * h) return false;
    for (std::uint32_t c = 1; c <= l.CandidateRects.count; ++c) {
        const TRectangle& f = l.CandidateRects[c];
        if (f.Delete || std::max(width(f), height(f)) <= figure || f.right < word.left || f.left > word.right)
            continue;
        const Real gap = f.top - word.bottom;
        if (gap >= -kCodeOverlap * h && gap < above) return false;
    }
    return true;
}

// A line of type that is a find's code: a word or two of a few characters of one height (descenders
// aside), no gap between them wider than a letter's spacing but one, under a find.
bool codeOfAFigure(const AnalysisLists& l, const AnalyzerParams& p, const std::vector<TypeItem>& items,
                   const std::vector<int>& line, int r) {
    std::vector<std::pair<Real, Real>> spans;
    std::vector<Real> heights;
    TRectangle extent;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (line[i] != r) continue;
        const TRectangle& b = items[i].box;
        if (spans.empty()) extent = b;
        extent.left = std::min(extent.left, b.left);
        extent.right = std::max(extent.right, b.right);
        extent.top = std::min(extent.top, b.top);
        extent.bottom = std::max(extent.bottom, b.bottom);
        spans.push_back({b.left, b.right});
        heights.push_back(height(b));
    }
    if (spans.size() < 2) return false;
    std::sort(heights.begin(), heights.end());
    const Real h = heights[heights.size() / 2];
    // Digits and capitals of one height; a hyphen or a full stop is lower.
    if (h <= 0 || heights.back() > kCodeTallest * h) return false;
    if (width(extent) < kCodeShortest * h || width(extent) > kCodeLongest * h) return false;
    std::sort(spans.begin(), spans.end());
    Real reached = spans[0].second;
    int wide = 0;
    for (const auto& [left, right] : spans) {
        if (left - reached > kCodeGap * h || (left - reached > kLetterSpacing * h && ++wide > 1))
            return false;
        reached = std::max(reached, right);
    }
    return underAFigure(l, p, extent);
}

} // namespace

void removeTextLines(AnalysisLists& l, const AnalyzerParams& p, const DarkMask* mask) {
    // Words run together in a coarse scan are items too, wide ones; a wide mark of a letter's height that
    // crosses no stroke at a letter's pitch (a grave's section drawn as a flat outline) is none, nor joins
    // the heading beside it to itself (a hyphen is lower).
    std::vector<TypeItem> items = typeItems(l, p, true);
    if (mask)
        std::erase_if(items, [&](const TypeItem& t) {
            return t.source == TypeItem::Candidate && width(t.box) > kTypeAspect * height(t.box) &&
                   height(t.box) >= Real(p.OCRCharYMin) && !wordRunTogether(t.box, *mask);
        });
    const std::vector<int> line = typeLines(items);
    const std::size_t n = items.size();
    std::vector<int> members(n, 0);
    std::vector<TRectangle> extent(n);
    std::vector<Real> tallest(n, 0), widestAspect(n, 0), widest(n, 0);
    std::vector<std::vector<Real>> heights(n);
    std::vector<std::vector<std::pair<Real, Real>>> spans(n);
    std::vector<bool> characters(n, true);
    // Lines holding words run together: every wide item a word standing on the line as its other
    // items do (its capitals and ascenders about as high as a digit beside it, its top or its foot
    // level with that digit's); a label set beside a small figure lying at type height stands level with
    // the figure's middle or apart from its top.
    std::vector<int> words(n, 0), wideOthers(n, 0);
    std::vector<std::vector<std::size_t>> narrowOf(n);
    for (std::size_t i = 0; i < n; ++i)
        if (width(items[i].box) <= kTypeAspect * height(items[i].box))
            narrowOf[std::size_t(line[i])].push_back(i);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = std::size_t(line[i]);
        const TRectangle& b = items[i].box;
        // A short word run together ("Tafel", "afeln" beside its capital) may lie no wider than a label
        // run together would; such a mark counts only when it is a word, and may have been taken for a
        // character.
        const bool wide = width(b) > kTypeAspect * height(b);
        if (!wide && width(b) <= kLyingAspect * height(b)) continue;
        bool onTheLine = false;
        for (std::size_t k : narrowOf[r]) {
            if (k == i) continue;
            const TRectangle& c = items[k].box;
            const Real h = height(c);
            // Level within a pixel or two of a coarse scan's grain on either edge of a small digit or word.
            const Real grain = kHeightTolerance;
            onTheLine = onTheLine || (height(b) <= kWordHeight * h &&
                                      (std::fabs(b.top - c.top) <= kWordLevel * h + grain ||
                                       std::fabs(b.bottom - c.bottom) <= kWordLevel * h + grain));
        }
        if (onTheLine && mask && wordRunTogether(b, *mask))
            ++words[r];
        else if (wide)
            ++wideOthers[r];
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = std::size_t(line[i]);
        const TRectangle& b = items[i].box;
        spans[r].push_back({b.left, b.right});
        characters[r] = characters[r] && items[i].source != TypeItem::Candidate;
        widestAspect[r] = std::max(widestAspect[r], width(b) / std::max<Real>(height(b), 1));
        widest[r] = std::max(widest[r], width(b));
        heights[r].push_back(height(b));
        if (members[r]++ == 0) {
            extent[r] = b;
        } else {
            extent[r].left = std::min(extent[r].left, b.left);
            extent[r].right = std::max(extent[r].right, b.right);
            extent[r].top = std::min(extent[r].top, b.top);
            extent[r].bottom = std::max(extent[r].bottom, b.bottom);
        }
        tallest[r] = std::max(tallest[r], height(b));
    }
    // A word is characters close together (a label's figure close beside it is none): its height is
    // its middle letter's (the lower of two), so that a tall letter (an italic "f", a ligature "fi")
    // does not make it short for its height.
    std::vector<Real> wordHeight(n, 0);
    for (std::size_t r = 0; r < n; ++r) {
        if (heights[r].size() < std::size_t(kTextItems) || !characters[r]) continue;
        const std::ptrdiff_t middle = std::ptrdiff_t(heights[r].size() - 1) / 2;
        std::nth_element(heights[r].begin(), heights[r].begin() + middle, heights[r].end());
        const Real h = heights[r][std::size_t(middle)];
        std::sort(spans[r].begin(), spans[r].end());
        Real reached = spans[r][0].second, widestGap = 0;
        for (const auto& [left, right] : spans[r]) {
            widestGap = std::max(widestGap, left - reached);
            reached = std::max(reached, right);
        }
        if (widestGap <= kLetterSpacing * h) wordHeight[r] = h;
    }
    bool any = false;
    std::vector<TRectangle> lines; // the lines of type, reaching half a line up and down
    std::vector<bool> reached(n, false);
    std::vector<int> codeLine(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = std::size_t(line[i]);
        // A line holding a word run together is text only when long and no item of it fills much of
        // it: a label beside a small figure lying at type height is no line. Nor is a short one of
        // narrow items: a label "12a" and the side view of its bead.
        const bool text = widestAspect[r] > kTypeAspect
                              ? members[r] >= kTextItems && width(extent[r]) > kWordsLine * widest[r]
                              : members[r] >= 3 && width(extent[r]) > kTextWidth * tallest[r];
        const bool word = wordHeight[r] > 0 && width(extent[r]) > kTextWidth * wordHeight[r];
        const bool heading = words[r] > 0 && wideOthers[r] == 0;
        if (!text && !word && !heading) continue;
        // A find's code printed under it ("M5-11544") names it as a number would.
        if (codeLine[r] < 0) codeLine[r] = codeOfAFigure(l, p, items, line, r) ? 1 : 0;
        if (codeLine[r] == 1) continue;
        if (!reached[r]) {
            TRectangle reach = extent[r];
            reach.top -= kLineReach * tallest[r];
            reach.bottom += kLineReach * tallest[r];
            lines.push_back(reach);
            reached[r] = true;
        }
        dropItem(l, items[i]);
        any = true;
    }
    // A code is one label however many characters it holds, whatever its letters ran together into: as
    // characters its lower letters went back as low labels beside the numbers set larger, and its
    // candidates joined the find above it.
    for (std::size_t r = 0; r < n; ++r) {
        if (codeLine[r] != 1) continue;
        geometry::Polygon points;
        for (std::size_t i = 0; i < n; ++i) {
            if (std::size_t(line[i]) != r) continue;
            const TypeItem& t = items[i];
            const TPolyline& outline = t.source == TypeItem::Number    ? l.OCRCharPolylines[t.index]
                                       : t.source == TypeItem::Complex ? l.ComplexCharPolylines[t.index]
                                                                       : l.CandidatePolylines[t.index];
            const geometry::Polygon more = polygonOf(outline);
            points.insert(points.end(), more.begin(), more.end());
            dropItem(l, t);
        }
        TPolyline label;
        setPolygon(label, geometry::convexHull(points));
        label.Typ = ObjType::OCRlabel;
        l.OCRLabelPolylines.append(label);
        TRectangle box;
        box.Typ = ObjType::OCRlabel;
        l.OCRLabelRects.append(box);
        any = true;
    }
    if (l.OCRLabelPolylines.count > 0) boundingBoxes(l.OCRLabelPolylines, l.OCRLabelRects);
    // Lines of type stacked close one above the other are a block of text (body text, a caption of
    // several lines): its box holds type only.
    std::vector<TRectangle> blocks;
    {
        const int m = int(lines.size());
        std::vector<int> parent(static_cast<std::size_t>(m));
        std::iota(parent.begin(), parent.end(), 0);
        for (int a = 0; a < m; ++a)
            for (int b = a + 1; b < m; ++b) {
                const TRectangle& A = lines[std::size_t(a)];
                const TRectangle& B = lines[std::size_t(b)];
                const Real h = std::min(height(A), height(B));
                const Real across = std::min(A.right, B.right) - std::max(A.left, B.left);
                const Real apart = std::max(A.top, B.top) - std::min(A.bottom, B.bottom);
                if (across >= kBlockOverlap * std::min(width(A), width(B)) && apart <= kBlockGap * h)
                    parent[std::size_t(findRoot(parent, a))] = findRoot(parent, b);
            }
        std::vector<int> count(static_cast<std::size_t>(m), 0);
        std::vector<TRectangle> box(static_cast<std::size_t>(m));
        for (int a = 0; a < m; ++a) {
            const std::size_t r = std::size_t(findRoot(parent, a));
            const TRectangle& A = lines[std::size_t(a)];
            if (count[r]++ == 0) {
                box[r] = A;
                continue;
            }
            box[r].left = std::min(box[r].left, A.left);
            box[r].top = std::min(box[r].top, A.top);
            box[r].right = std::max(box[r].right, A.right);
            box[r].bottom = std::max(box[r].bottom, A.bottom);
        }
        for (int a = 0; a < m; ++a)
            if (count[std::size_t(a)] >= kBlockLines) blocks.push_back(box[std::size_t(a)]);
    }
    auto coveredBy = [](const TRectangle& b, const std::vector<TRectangle>& areas) {
        Real covered = 0;
        for (const TRectangle& r : areas) {
            const Real w = std::min(b.right, r.right) - std::max(b.left, r.left);
            const Real h = std::min(b.bottom, r.bottom) - std::max(b.top, r.top);
            if (w > 0 && h > 0) covered += w * h;
        }
        return covered >= kWithinLines * width(b) * height(b);
    };
    // Letters of body text run together in a coarse scan, over the lines too: what lies within the
    // lines of type is type, whatever its shape, and so are the characters within a block of text.
    for (std::uint32_t c = 1; c <= l.CandidateRects.count && !lines.empty(); ++c) {
        const TRectangle& b = l.CandidateRects[c];
        if (b.Delete || !(coveredBy(b, lines) || coveredBy(b, blocks))) continue;
        flagCandidate(l, c);
        any = true;
    }
    for (auto [polylines, boxes] : {std::pair{&l.OCRCharPolylines, &l.OCRCharRects},
                                    std::pair{&l.ComplexCharPolylines, &l.ComplexCharRects}})
        for (std::uint32_t c = 1; c <= boxes->count && !blocks.empty(); ++c) {
            TRectangle& b = (*boxes)[c];
            if (b.Delete || !coveredBy(b, blocks)) continue;
            b.Delete = (*polylines)[c].Delete = true;
            any = true;
        }
    if (any) compactAfterDrops(l);
}

void returnOversizedCharacters(AnalysisLists& l) {
    const std::uint32_t n = l.OCRCharRects.count;
    if (n < 2) return;
    std::vector<Real> heights, widths;
    for (std::uint32_t i = 1; i <= n; ++i) {
        heights.push_back(height(l.OCRCharRects[i]));
        widths.push_back(width(l.OCRCharRects[i]));
    }
    // The labels' digits are the page's tallest characters in number (a label's letters and the
    // digits of smaller type left over stand below them): their height is the upper quartile's.
    const std::size_t upper = (heights.size() - 1) * 3 / 4;
    std::nth_element(heights.begin(), heights.begin() + upper, heights.end());
    std::nth_element(widths.begin(), widths.begin() + widths.size() / 2, widths.end());
    // A pixel or two of the scan's grain on a small digit of a coarse scan make it no taller.
    const Real tallest =
        std::max(kOversizedCharacter * heights[upper], heights[upper] + 2 * kHeightTolerance);
    const Real widest = kOversizedWidth * widths[widths.size() / 2];
    std::vector<std::uint32_t> oversized, small;
    for (std::uint32_t i = 1; i <= n; ++i)
        if (height(l.OCRCharRects[i]) < kUndersizedCharacter * heights[upper])
            small.push_back(i);
        else if (height(l.OCRCharRects[i]) > tallest ||
                 (width(l.OCRCharRects[i]) > widest &&
                  width(l.OCRCharRects[i]) > kLyingAspect * height(l.OCRCharRects[i])))
            oversized.push_back(i);
    // Characters of one larger type side by side (a page number, the words of a scale or a heading
    // set larger than the labels) are type, neither labels nor figures.
    std::vector<int> parent(oversized.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (std::size_t a = 0; a < oversized.size(); ++a)
        for (std::size_t b = a + 1; b < oversized.size(); ++b) {
            const TRectangle& A = l.OCRCharRects[oversized[a]];
            const TRectangle& B = l.OCRCharRects[oversized[b]];
            const Real h = std::max(height(A), height(B));
            if (std::min(height(A), height(B)) < kSameType * h) continue;
            if (std::fabs(A.bottom - B.bottom) > (1 - kSameType) * h) continue;
            if (std::max(B.left - A.right, A.left - B.right) > kTypeSpacing * h) continue;
            parent[std::size_t(findRoot(parent, int(a)))] = findRoot(parent, int(b));
        }
    std::vector<int> members(oversized.size(), 0);
    for (std::size_t a = 0; a < oversized.size(); ++a)
        ++members[std::size_t(findRoot(parent, int(a)))];
    bool any = false;
    // Small marks go back to the candidates, where they join the figure they belong to or go as specks.
    for (std::uint32_t i : small) {
        oversized.push_back(i);
        members.push_back(1);
        parent.push_back(int(parent.size()));
    }
    for (std::size_t a = 0; a < oversized.size(); ++a) {
        const std::uint32_t i = oversized[a];
        any = true;
        if (members[std::size_t(findRoot(parent, int(a)))] > 1) {
            l.OCRCharPolylines[i].Delete = l.OCRCharRects[i].Delete = true;
            continue;
        }
        TPolyline outline = l.OCRCharPolylines[i];
        outline.Typ = TPolyline{}.Typ;
        TPolyline hull;
        setPolygon(hull, geometry::convexHull(polygonOf(outline)));
        hull.Area = geometry::signedArea(polygonOf(hull));
        hull.oldNumber = outline.oldNumber;
        TRectangle box = l.OCRCharRects[i];
        box.Typ = ObjType::ImageObjectPoly;
        box.Delete = false;
        l.CandidatePolylines.append(outline);
        l.BoundingPolygons.append(hull);
        l.CandidateRects.append(box);
        l.OCRCharPolylines[i].Delete = l.OCRCharRects[i].Delete = true;
    }
    if (!any) return;
    compact(l.OCRCharPolylines);
    compact(l.OCRCharRects);
}

Real inkReach(const TRectangle& b, const DarkMask& mask, const MaskDarkness& darkness) {
    const int left = std::max(int(b.left), 1), top = std::max(int(b.top), 1),
              right = std::min(int(std::ceil(b.right)), mask.width - 2),
              bottom = std::min(int(std::ceil(b.bottom)), mask.height - 2);
    std::vector<int> ink, paper;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* row = darkness.row(y);
        for (int x = left; x <= right; ++x)
            (mask.dark(x, y) ? ink : paper).push_back(darkness.at(row, x));
    }
    if (ink.empty()) return 0;
    const std::size_t darkest = std::max<std::size_t>(1, ink.size() / 4);
    std::nth_element(ink.begin(), ink.begin() + std::ptrdiff_t(darkest - 1), ink.end(), std::greater<int>());
    const Real reach =
        std::accumulate(ink.begin(), ink.begin() + std::ptrdiff_t(darkest), 0.0L) / Real(darkest);
    Real ground = 0;
    if (!paper.empty()) {
        std::nth_element(paper.begin(), paper.begin() + std::ptrdiff_t(paper.size() / 2), paper.end());
        ground = paper[paper.size() / 2];
    }
    return std::max<Real>(0, reach - ground);
}

void dropPencilBesideNumbers(AnalysisLists& l, const AnalyzerParams& p, const DarkMask& mask,
                             const MaskDarkness& darkness) {
    if (!darkness.hasLevels()) return;
    const std::uint32_t n = l.OCRCharRects.count;
    std::vector<Real> reach(n + 1, 0);
    for (std::uint32_t i = 1; i <= n; ++i)
        reach[i] = inkReach(l.OCRCharRects[i], mask, darkness);
    bool any = false;
    for (std::uint32_t i = 1; i <= n; ++i)
        for (std::uint32_t j = 1; j <= n; ++j) {
            TRectangle& mark = l.OCRCharRects[j];
            if (j == i || mark.Delete || !neighbours(l.OCRCharRects[i], mark, p.OCRCharXMax)) continue;
            if (reach[j] >= kPencilReach * reach[i]) continue;
            mark.Delete = l.OCRCharPolylines[j].Delete = true;
            any = true;
        }
    if (any) {
        compact(l.OCRCharPolylines);
        compact(l.OCRCharRects);
    }
}

void uniteCharactersIntoLabels(AnalysisLists& l, const AnalyzerParams& p, LabelKind kind,
                               const DarkMask* mask) {
    const bool number = kind == LabelKind::Number;
    TPolylines& chars = number ? l.OCRCharPolylines : l.ComplexCharPolylines;
    TRectangles& boxes = number ? l.OCRCharRects : l.ComplexCharRects;
    const std::uint32_t xMax = number ? p.OCRCharXMax : p.ComplexCharXMax;
    const long long yMin = number ? p.OCRCharYMin : p.ComplexCharYMin;
    const long long yMax = number ? p.OCRCharYMax : p.ComplexCharYMax;
    const TRectangles characters = boxes;

    for (bool united = true; united;) {
        united = false;
        for (std::uint32_t i = 1; i <= chars.count; ++i) {
            if (boxes[i].Delete) continue;
            for (std::uint32_t j = 1; j <= chars.count; ++j) {
                if (j == i || boxes[j].Delete || boxes[i].Delete) continue;
                if (!neighbours(boxes[i], boxes[j], xMax)) continue;
                uniteBoxes(boxes[i], boxes[j]);
                addPoints(chars[i], chars[j]);
                setPolygon(chars[j], {});
                chars[j].Delete = true;
                united = true;
            }
        }
        if (united) {
            compact(chars);
            compact(boxes);
        }
    }

    for (bool changed = true; changed;) {
        changed = false;
        for (std::uint32_t i = 1; i <= chars.count; ++i) {
            for (std::uint32_t j = 1; j <= l.CandidatePolylines.count; ++j) {
                if (boxes[i].Delete) break;
                TRectangle& cand = l.CandidateRects[j];
                if (cand.Delete || !neighbours(boxes[i], cand, xMax)) continue;
                if (number && fullStop(boxes[i], cand)) {
                    uniteBoxes(boxes[i], cand);
                    addPoints(chars[i], l.BoundingPolygons[j]);
                    flagCandidate(l, j);
                    changed = true;
                    continue;
                }
                // Heights on signed integers: a minimum below 2 must not wrap round.
                const long long h = static_cast<long long>(height(cand));
                if (h > yMax + kHeightTolerance || h < yMin - kHeightTolerance) {
                    // Only a mark of character scale (a bracket, a stroke) close by takes the
                    // character in; a label beside a figure, level with its middle or its foot, stays
                    // a label, however small the figure, and beside a bead or ring seen from above.
                    if (height(cand) > Real(p.CharBoxYMax) || width(cand) > Real(p.CharBoxXMax) ||
                        roundMark(cand, l.CandidatePolylines[j]))
                        continue;
                    const Real gap = std::max(cand.left - boxes[i].right, boxes[i].left - cand.right);
                    if (gap > kAbsorbGap * height(boxes[i])) continue;
                    uniteBoxes(cand, boxes[i]);
                    addPoints(l.BoundingPolygons[j], chars[i]);
                    chars[i].Delete = true;
                } else if (width(cand) > 2 * Real(xMax) || height(cand) > kLetterHeight * height(boxes[i]) ||
                           height(cand) < kUndersizedCharacter * height(boxes[i]) ||
                           roundMark(cand, l.CandidatePolylines[j]) ||
                           (mask && solidEllipse(cand, l.CandidatePolylines[j], *mask)) ||
                           tickMark(cand, l.CandidatePolylines[j])) {
                    // Of character height but wider than two characters, well taller than the label,
                    // round or a solid ellipse (a bead's side view): a small figure beside the label,
                    // not a letter of it. Under half its height: a dash of a line ending beside it, a
                    // speck (a full stop was taken above).
                    continue;
                } else {
                    uniteBoxes(boxes[i], cand);
                    addPoints(chars[i], l.BoundingPolygons[j]);
                    flagCandidate(l, j);
                }
                changed = true;
            }
        }
        compact(chars);
        compact(boxes);
        compactCandidates(l);
    }

    // A number holds a few characters, digits and a letter or two: more side by side are a word.
    if (number) {
        bool any = false;
        for (std::uint32_t i = 1; i <= chars.count; ++i) {
            int inside = 0;
            for (std::uint32_t c = 1; c <= characters.count; ++c) {
                const Real x = (characters[c].left + characters[c].right) / 2,
                           y = (characters[c].top + characters[c].bottom) / 2;
                inside +=
                    x >= boxes[i].left && x <= boxes[i].right && y >= boxes[i].top && y <= boxes[i].bottom;
            }
            if (inside >= kWordCharacters && !underAFigure(l, p, boxes[i]))
                chars[i].Delete = boxes[i].Delete = any = true;
        }
        if (any) {
            compact(chars);
            compact(boxes);
        }
    }

    TPolylines& labels = number ? l.OCRLabelPolylines : l.ComplexLabelPolylines;
    TRectangles& labelBoxes = number ? l.OCRLabelRects : l.ComplexLabelRects;
    for (std::uint32_t i = 1; i <= chars.count; ++i) {
        TPolyline label = chars[i];
        label.Typ = number ? ObjType::OCRlabel : ObjType::Complexlabel;
        labels.append(label);
    }
    boundingBoxes(labels, labelBoxes);
}

void returnLowLabels(AnalysisLists& l) {
    const std::uint32_t n = l.OCRLabelRects.count;
    if (n < 2) return;
    std::vector<Real> heights;
    for (std::uint32_t k = 1; k <= n; ++k)
        heights.push_back(height(l.OCRLabelRects[k]));
    // The numbers share one height: the height most labels share (within a tenth), the lower of two
    // groups as large (panel letters set larger, as many as the numbers).
    Real digits = 0;
    std::size_t most = 0;
    for (const Real h : heights) {
        const std::size_t near = std::size_t(std::count_if(heights.begin(), heights.end(), [h](Real g) {
            return g >= (1 - kSameHeight) * h && g <= (1 + kSameHeight) * h;
        }));
        if (near > most || (near == most && h < digits)) {
            most = near;
            digits = h;
        }
    }
    const Real lowest = kLowLabel * digits;
    bool any = false;
    for (std::uint32_t k = 1; k <= n; ++k) {
        TRectangle& box = l.OCRLabelRects[k];
        if (height(box) >= lowest) continue;
        // A code set in smaller type than the numbers beside it is a word, long for its height.
        if (width(box) >= kCodeShortest * height(box) && height(box) >= kUndersizedCharacter * digits)
            continue;
        TPolyline outline = l.OCRLabelPolylines[k];
        outline.Typ = TPolyline{}.Typ;
        TPolyline hull;
        setPolygon(hull, geometry::convexHull(polygonOf(outline)));
        hull.Area = geometry::signedArea(polygonOf(hull));
        TRectangle candidate = box;
        candidate.Typ = ObjType::ImageObjectPoly;
        l.CandidatePolylines.append(outline);
        l.BoundingPolygons.append(hull);
        l.CandidateRects.append(candidate);
        box.Delete = l.OCRLabelPolylines[k].Delete = any = true;
    }
    if (!any) return;
    compact(l.OCRLabelPolylines);
    compact(l.OCRLabelRects);
}

void AnalyzePolygons(AnalysisLists& l) {
    const std::uint32_t n = l.CandidatePolylines.count;
    l.ImageObjectPolylines.resize(n);
    l.ImageObjectRects.resize(n);
    l.ImageObjectPolylines.Name = "ImageObjectRectangles";
    for (std::uint32_t k = 1; k <= n; ++k) {
        TPolyline& cand = l.CandidatePolylines[k];
        cand.Typ = ObjType::ImageObjectPoly;
        l.CandidateRects[k].Typ = ObjType::ImageObjectPoly;
        // A contour that closes itself is simple when its points without the repeated one are.
        TPolyline object = geometry::isSimplePolygon(openPolygonOf(cand)) ? cand : l.BoundingPolygons[k];
        object.Typ = ObjType::ImageObjectPoly;
        l.ImageObjectPolylines[k] = object;
        l.ImageObjectRects[k] = l.CandidateRects[k];
    }
}

} // namespace analyzer
