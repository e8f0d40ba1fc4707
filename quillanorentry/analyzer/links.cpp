// Links between image objects and number labels.
#include "quillanorentry/analyzer/links.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <limits>

#include "platform/geometry/geometry.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/rules.h"

namespace analyzer {

namespace {

constexpr Real kLabelMargin = 40;
// A panel's letter taken for a figure is no larger than this many label heights, and no number stands
// within this many of them from it.
constexpr Real kLetterSize = 1.6L;
constexpr Real kLetterFree = 2;
// A page's numbers stand on one side of their figures when at least this many do and this many times
// as many as on the other side.
constexpr int kClearSide = 4;
constexpr int kSideDominance = 3;

bool qualifiesFor(const AnalysisLists& l, const AnalyzerParams& p, std::uint32_t i, std::uint32_t k, Real& d,
                  TPoint& s) {
    const TPolyline& object = l.ImageObjectPolylines[i];
    const TRectangle& label = l.OCRLabelRects[k];
    if (l.FramePieces.count > 0 && (object.Complex != label.Complex || object.Complex == 0)) return false;
    const TPoint c{label.MeanX, label.MeanY};
    d = outlineDistance(object, c, s);
    if (crossesRule(l, c, s)) return false;
    const int q = geometry::quadrant(c.x - s.x, c.y - s.y);
    const TRectangle& box = l.ImageObjectRects[i];
    return ruleAccepts(p.LinkRule1, box, label, q) || ruleAccepts(p.LinkRule2, box, label, q) ||
           ruleAccepts(p.LinkRule3, box, label, q);
}

Extent extentOf(const TRectangle& r) {
    return {r.left, r.top, r.right, r.bottom};
}

std::vector<Extent> extents(const TRectangles& boxes, std::uint32_t count) {
    std::vector<Extent> out;
    for (std::uint32_t i = 1; i <= count; ++i)
        out.push_back(extentOf(boxes[i]));
    return out;
}

// The distances of the qualifying object-label pairs nearer than the limit and, when near, within a
// figure's reach of its own label (in boxOnly the pairs reached through the object's box only); the
// limit elsewhere.
std::vector<std::vector<Real>> labelCosts(const AnalysisLists& l, const AnalyzerParams& p, Real limit,
                                          bool near, std::vector<std::vector<TPoint>>* start = nullptr,
                                          std::vector<std::vector<bool>>* boxOnly = nullptr) {
    const std::uint32_t objects = std::min(l.ImageObjectPolylines.count, l.ImageObjectRects.count);
    const std::uint32_t labels = l.OCRLabelRects.count;
    std::vector<std::vector<Real>> cost(objects, std::vector<Real>(labels, limit));
    if (start) start->assign(objects, std::vector<TPoint>(labels));
    if (boxOnly) boxOnly->assign(objects, std::vector<bool>(labels, false));
    for (std::uint32_t i = 1; i <= objects; ++i)
        for (std::uint32_t k = 1; k <= labels; ++k) {
            Real d;
            TPoint s;
            // A figure's own number stands within a few of its heights; a page number far off takes
            // no part in the assignment.
            if (!qualifiesFor(l, p, i, k, d, s) || !(d < limit)) continue;
            const LabelReach reach =
                near ? ownLabelReach(extentOf(l.ImageObjectRects[i]), d, l.OCRLabelRects[k])
                     : LabelReach::Outline;
            if (reach == LabelReach::Beyond) continue;
            cost[i - 1][k - 1] = d;
            if (start) (*start)[i - 1][k - 1] = s;
            if (boxOnly) (*boxOnly)[i - 1][k - 1] = reach == LabelReach::Box;
        }
    return cost;
}

// After the closest-label links, every object and every label take part in one assignment of labels
// to objects, one each, with the least sum of outline distances (only qualifying pairs nearer than the
// limit). An object the assignment gives a label links to it; one it leaves without keeps its closest
// label, which it then shares. Two figures whose closest label is the same (a number printed between
// two rows) thus get a number each, and two equally near objects of one label still both link to it.
void linkByAssignment(AnalysisLists& l, const AnalyzerParams& p, Real limit) {
    const std::uint32_t objects = std::min(l.ImageObjectPolylines.count, l.ImageObjectRects.count);
    const std::uint32_t labels = l.OCRLabelRects.count;
    if (objects == 0 || labels == 0) return;
    std::vector<std::vector<TPoint>> start;
    std::vector<std::vector<bool>> boxOnly;
    const std::vector<std::vector<Real>> cost = labelCosts(l, p, limit, true, &start, &boxOnly);
    const std::vector<int> match = assignLabelsOnThePagesSide(
        cost, limit, extents(l.ImageObjectRects, objects), extents(l.OCRLabelRects, labels), boxOnly);
    // One link per object, in object order, as the closest-label linking makes them.
    std::vector<std::uint32_t> linkOf(objects + 1, 0);
    for (std::uint32_t n = 1; n <= l.Links.count; ++n)
        if (l.Links[n].imageObject >= 1 && l.Links[n].imageObject <= objects)
            linkOf[l.Links[n].imageObject] = n;
    for (std::uint32_t i = 1; i <= objects; ++i) {
        const int m = match[i - 1];
        if (m < 0 || linkOf[i] == 0) continue;
        const std::uint32_t k = std::uint32_t(m) + 1;
        if (l.ImageObjectRects[i].NextLabel == k) continue;
        const TRectangle& label = l.OCRLabelRects[k];
        const TPoint& s = start[i - 1][k - 1];
        const Real d = cost[i - 1][k - 1];
        l.OCRLabelRects[k].NextLabel = i;
        l.ImageObjectRects[i].NextLabel = k;
        l.ImageObjectRects[i].LabelDistance = d;
        l.ImageObjectPolylines[i].NextLabel = k;
        l.ImageObjectPolylines[i].LabelDistance = d;
        TLink& link = l.Links[linkOf[i]];
        link.Left = s.x;
        link.Top = s.y;
        link.Width = label.MeanX - s.x;
        link.Height = label.MeanY - s.y;
        link.OCRLabel = k;
    }
}

// A label's box and its outline run side by side in their lists and go together.
void dropLabel(AnalysisLists& l, std::uint32_t k) {
    l.OCRLabelRects[k].Delete = true;
    if (k <= l.OCRLabelPolylines.count) l.OCRLabelPolylines[k].Delete = true;
}

void compactLabels(AnalysisLists& l) {
    compact(l.OCRLabelPolylines);
    compact(l.OCRLabelRects);
}

} // namespace

Real outlineDistance(const TPolyline& object, const TPoint& c, TPoint& start) {
    Real best = kFar;
    TPoint closest;
    for (std::uint32_t m = 1; m + 1 <= object.count; ++m) {
        // A segment whose box lies further than the nearest so far is no nearer.
        if (geometry::beyondSegmentsBox(c, object.PointArr[m], object.PointArr[m + 1], best)) continue;
        const geometry::SegmentProjection s =
            geometry::pointToSegment(c, object.PointArr[m], object.PointArr[m + 1]);
        if (s.distance < best) {
            best = s.distance;
            closest = s.closest;
        }
    }
    start = {(closest.x + object.Centroid.x) / 2, (closest.y + object.Centroid.y) / 2};
    return best;
}

LabelReach ownLabelReach(const Extent& o, Real outlineDistance, const TRectangle& label) {
    const Real reach = kOwnLabelHeights * (label.bottom - label.top);
    if (outlineDistance < reach) return LabelReach::Outline;
    const Real x = (label.left + label.right) / 2, y = (label.top + label.bottom) / 2;
    const Real dx = std::max<Real>({0, o.left - x, x - o.right});
    const Real dy = std::max<Real>({0, o.top - y, y - o.bottom});
    return std::hypot(dx, dy) < reach ? LabelReach::Box : LabelReach::Beyond;
}

bool ruleAccepts(LabelPosition rule, const TRectangle& o, const TRectangle& l, int q) {
    switch (rule) {
    case LabelPosition::All:
        return true;
    case LabelPosition::Left:
        return l.right < o.left;
    case LabelPosition::Right:
        return l.left > o.right;
    case LabelPosition::Above:
        return l.bottom < o.top;
    case LabelPosition::Below:
        return l.top > o.bottom;
    case LabelPosition::LeftAbove:
        return q == 3;
    case LabelPosition::RightAbove:
        return q == 4;
    case LabelPosition::LeftBelow:
        return q == 2;
    case LabelPosition::RightBelow:
        return q == 1;
    case LabelPosition::NoLabel:
    case LabelPosition::RightMiddle:
        return false;
    }
    return false;
}

void linkObjectsToLabels(AnalysisLists& l, const AnalyzerParams& p, Real initialLabelDistance) {
    const std::uint32_t objects = std::min(l.ImageObjectPolylines.count, l.ImageObjectRects.count);
    l.Links.resize(objects);
    std::uint32_t counter = 0;
    const bool subFrames = l.FramePieces.count > 0;
    for (std::uint32_t i = 1; i <= objects; ++i) {
        TPolyline& object = l.ImageObjectPolylines[i];
        TRectangle& box = l.ImageObjectRects[i];
        box.LabelDistance = initialLabelDistance;
        for (std::uint32_t k = 1; k <= l.OCRLabelRects.count; ++k) {
            TRectangle& label = l.OCRLabelRects[k];
            if (subFrames && (object.Complex != label.Complex || object.Complex == 0)) continue;
            const TPoint c{label.MeanX, label.MeanY};
            TPoint s;
            const Real d = outlineDistance(object, c, s);
            // A number across a rule (the page number above the running header's) is none of its.
            if (crossesRule(l, c, s)) continue;
            const int q = geometry::quadrant(c.x - s.x, c.y - s.y);
            if (!ruleAccepts(p.LinkRule1, box, label, q) && !ruleAccepts(p.LinkRule2, box, label, q) &&
                !ruleAccepts(p.LinkRule3, box, label, q))
                continue;
            if (!(d < box.LabelDistance)) continue;
            if (box.LabelDistance == initialLabelDistance) ++counter;
            label.NextLabel = i;
            box.NextLabel = k;
            box.LabelDistance = d;
            object.NextLabel = k;
            object.LabelDistance = d;
            TLink& link = l.Links[counter];
            link.Left = s.x;
            link.Top = s.y;
            link.Width = c.x - s.x;
            link.Height = c.y - s.y;
            link.OCRLabel = k;
            link.imageObject = i;
            link.Typ = ObjType::Link;
        }
    }
    l.Links.resize(counter);
    linkByAssignment(l, p, initialLabelDistance);
}

// A mark off the figures of its panel both sideways and above or below them, and nearer a corner of the
// panel than to them (extent: the box round those figures).
static bool inThePanelsCorner(const TRectangle& mark, Real left, Real top, Real right, Real bottom,
                              const TRectangle& p) {
    const bool sideways = mark.right < left || mark.left > right;
    const bool aboveOrBelow = mark.bottom < top || mark.top > bottom;
    if (!(sideways && aboveOrBelow)) return false;
    auto gap = [&](Real l0, Real t0, Real r0, Real b0) {
        const Real dx = std::max<Real>({0, l0 - mark.right, mark.left - r0});
        const Real dy = std::max<Real>({0, t0 - mark.bottom, mark.top - b0});
        return std::hypot(dx, dy);
    };
    const Real corner =
        std::min({gap(p.left, p.top, p.left, p.top), gap(p.right, p.top, p.right, p.top),
                  gap(p.left, p.bottom, p.left, p.bottom), gap(p.right, p.bottom, p.right, p.bottom)});
    return corner < gap(left, top, right, bottom);
}

void dropLabelsInTheCorners(AnalysisLists& l, const std::vector<TRectangle>& cutPanels) {
    const std::uint32_t objects = std::min(l.ImageObjectPolylines.count, l.ImageObjectRects.count);
    const std::uint32_t labels = l.OCRLabelRects.count;
    if (objects == 0 || labels == 0) return;
    TRectangles pieces, own;
    boundingBoxes(l.FramePieces, pieces);
    for (const TRectangle& panel : cutPanels)
        pieces.append(panel);
    boundingBoxes(l.ImageObjectPolylines, own);
    auto within = [](const TRectangle& r, const TRectangle& piece) {
        return r.left >= piece.left && r.right <= piece.right && r.top >= piece.top &&
               r.bottom <= piece.bottom;
    };
    // The sub-frame holding a box (0: none, or no sub-frames).
    auto pieceOf = [&](const TRectangle& r) {
        for (std::uint32_t a = 1; a <= pieces.count; ++a)
            if (within(r, pieces[a])) return a;
        return 0u;
    };
    bool dropped = false;
    for (std::uint32_t k = 1; k <= labels; ++k) {
        const TRectangle& label = l.OCRLabelRects[k];
        const std::uint32_t piece = pieceOf(label);
        if (piece == 0) continue;
        // The figures it could number; a speck smaller than its digits is none.
        const Real least = label.bottom - label.top;
        bool any = false;
        Real left = 0, top = 0, right = 0, bottom = 0;
        for (std::uint32_t i = 1; i <= objects; ++i) {
            const TRectangle& o = own[i];
            if (std::max(o.right - o.left, o.bottom - o.top) < least) continue;
            if (pieceOf(o) != piece) continue;
            left = any ? std::min(left, o.left) : o.left;
            top = any ? std::min(top, o.top) : o.top;
            right = any ? std::max(right, o.right) : o.right;
            bottom = any ? std::max(bottom, o.bottom) : o.bottom;
            any = true;
        }
        // A number set off a figure's corner (under a handle, beside a narrow foot) stands nearer the
        // figure than the panel's corner.
        if (!any || !inThePanelsCorner(label, left, top, right, bottom, pieces[piece])) continue;
        dropLabel(l, k);
        dropped = true;
    }
    // A panel's letter set larger than the numbers is taken for a small figure: a mark of type size in
    // the corner, off every figure of its panel and with no number beside it, goes as well.
    bool droppedFigures = false;
    std::vector<Real> heights;
    for (std::uint32_t k = 1; k <= labels; ++k)
        if (!l.OCRLabelRects[k].Delete) heights.push_back(l.OCRLabelRects[k].bottom - l.OCRLabelRects[k].top);
    if (!heights.empty()) {
        std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(heights.size() / 2),
                         heights.end());
        const Real type = heights[heights.size() / 2];
        auto larger = [&](const TRectangle& r) {
            return std::max(r.right - r.left, r.bottom - r.top) > kLetterSize * type;
        };
        for (std::uint32_t m = 1; m <= objects; ++m) {
            const TRectangle& mark = own[m];
            if (larger(mark)) continue;
            const std::uint32_t piece = pieceOf(mark);
            if (piece == 0) continue;
            auto gapTo = [&](Real l0, Real t0, Real r0, Real b0) {
                const Real dx = std::max<Real>({0, l0 - mark.right, mark.left - r0});
                const Real dy = std::max<Real>({0, t0 - mark.bottom, mark.top - b0});
                return std::hypot(dx, dy);
            };
            bool numbered = false;
            for (std::uint32_t k = 1; k <= labels && !numbered; ++k) {
                const TRectangle& n = l.OCRLabelRects[k];
                numbered = !n.Delete && gapTo(n.left, n.top, n.right, n.bottom) <= kLetterFree * type;
            }
            if (numbered) continue;
            bool any = false;
            Real left = 0, top = 0, right = 0, bottom = 0;
            for (std::uint32_t i = 1; i <= objects; ++i) {
                const TRectangle& o = own[i];
                if (i == m || !larger(o) || pieceOf(o) != piece) continue;
                left = any ? std::min(left, o.left) : o.left;
                top = any ? std::min(top, o.top) : o.top;
                right = any ? std::max(right, o.right) : o.right;
                bottom = any ? std::max(bottom, o.bottom) : o.bottom;
                any = true;
            }
            if (!any || !inThePanelsCorner(mark, left, top, right, bottom, pieces[piece])) continue;
            l.ImageObjectRects[m].Delete = l.ImageObjectPolylines[m].Delete = true;
            droppedFigures = true;
        }
    }
    if (dropped) compactLabels(l);
    if (droppedFigures) {
        compact(l.ImageObjectPolylines);
        compact(l.ImageObjectRects);
    }
}

namespace {

// Flags the labels lying within an object's outline (all four corners inside it); true when any went.
bool dropLabelsWithin(AnalysisLists& l, std::uint32_t objects) {
    bool dropped = false;
    // A mark lying within a figure's outline is part of it, as outlines nested in another went before
    // the figures were joined: dots of a photograph's screen run together into a digit's size.
    for (std::uint32_t k = 1; k <= l.OCRLabelRects.count; ++k) {
        const TRectangle& label = l.OCRLabelRects[k];
        for (std::uint32_t i = 1; i <= objects; ++i) {
            const TRectangle& o = l.ImageObjectRects[i];
            if (label.left < o.left || label.right > o.right || label.top < o.top || label.bottom > o.bottom)
                continue;
            const geometry::Polygon figure = polygonOf(l.ImageObjectPolylines[i]);
            bool inside = true;
            for (const Real x : {label.left, label.right})
                for (const Real y : {label.top, label.bottom})
                    inside = inside && geometry::pointInPolygon({x, y}, figure);
            if (!inside) continue;
            dropLabel(l, k);
            dropped = true;
            break;
        }
    }
    return dropped;
}

} // namespace

void dropLabelsWithinTheFigures(AnalysisLists& l) {
    const std::uint32_t objects = std::min(l.ImageObjectPolylines.count, l.ImageObjectRects.count);
    if (objects == 0 || l.OCRLabelRects.count == 0) return;
    if (dropLabelsWithin(l, objects)) compactLabels(l);
}

void dropLabelsOutsideTheFigures(AnalysisLists& l, const AnalyzerParams& p, Real initialLabelDistance) {
    const std::uint32_t objects = std::min(l.ImageObjectPolylines.count, l.ImageObjectRects.count);
    const std::uint32_t labels = l.OCRLabelRects.count;
    if (objects == 0 || labels == 0) return;
    boxValues(l.OCRLabelRects);
    boxValues(l.ImageObjectRects);
    // Any figure within the linking distance may claim a label here: a number printed far from its
    // figure is still its number.
    const std::vector<int> match =
        assignLabelsOnThePagesSide(labelCosts(l, p, initialLabelDistance, false), initialLabelDistance,
                                   extents(l.ImageObjectRects, objects), extents(l.OCRLabelRects, labels));
    std::vector<bool> used(labels + 1, false);
    for (int m : match)
        if (m >= 0) used[std::size_t(m) + 1] = true;
    const bool subFrames = l.FramePieces.count > 0;
    bool dropped = dropLabelsWithin(l, objects);
    for (std::uint32_t k = 1; k <= labels; ++k) {
        if (used[k] || l.OCRLabelRects[k].Delete) continue;
        const TRectangle& label = l.OCRLabelRects[k];
        // The extent of the figures this label could number: those of its own panel, or the page's.
        bool any = false;
        Real left = 0, top = 0, right = 0, bottom = 0;
        for (std::uint32_t i = 1; i <= objects; ++i) {
            const TRectangle& o = l.ImageObjectRects[i];
            if (subFrames && o.Complex != label.Complex) continue;
            left = any ? std::min(left, o.left) : o.left;
            top = any ? std::min(top, o.top) : o.top;
            right = any ? std::max(right, o.right) : o.right;
            bottom = any ? std::max(bottom, o.bottom) : o.bottom;
            any = true;
        }
        // A number outside every panel, or in a panel without figures (a page number under a spread's
        // page, the number of a page of text beside the plate), numbers nothing.
        const bool numbersNothing = subFrames && (label.Complex == 0 || !any);
        if (numbersNothing ||
            (any && (label.bottom < top || label.top > bottom || label.right < left || label.left > right))) {
            dropLabel(l, k);
            dropped = true;
        }
    }
    if (dropped) compactLabels(l);
}

void AssignLinks2OCRLabelsAndImageObjects(AnalysisLists& l) {
    std::vector<geometry::Polygon> objects(l.ImageObjectPolylines.count + 1);
    for (std::uint32_t j = 1; j <= l.ImageObjectPolylines.count; ++j)
        objects[j] = polygonOf(l.ImageObjectPolylines[j]);
    for (std::uint32_t i = 1; i <= l.Links.count; ++i) {
        TLink& link = l.Links[i];
        const TPoint start{link.Left, link.Top};
        const TPoint end{link.Left + link.Width, link.Top + link.Height};
        bool attached = false;
        for (std::uint32_t j = 1; j <= l.ImageObjectPolylines.count && !attached; ++j) {
            if (!geometry::pointInPolygon(start, objects[j])) continue;
            link.imageObject = j;
            for (std::uint32_t k = 1; k <= l.OCRLabelRects.count; ++k) {
                TRectangle& label = l.OCRLabelRects[k];
                if (end.x < label.left - kLabelMargin || end.x > label.right + kLabelMargin ||
                    end.y < label.top - kLabelMargin || end.y > label.bottom + kLabelMargin)
                    continue;
                const TPoint c{label.MeanX, label.MeanY};
                TPoint s;
                outlineDistance(l.ImageObjectPolylines[j], c, s);
                link.OCRLabel = k;
                label.NextLabel = j;
                l.ImageObjectPolylines[j].NextLabel = k;
                link.Left = s.x;
                link.Top = s.y;
                link.Width = c.x - s.x;
                link.Height = c.y - s.y;
                attached = true;
                break;
            }
        }
    }
    // Only the first link of an object stays. Links that lie on no object carry object 0 and are no
    // duplicates of each other: the user's lines are kept.
    for (std::uint32_t i = 1; i <= l.Links.count; ++i) {
        if (l.Links[i].imageObject == 0) continue;
        for (std::uint32_t k = 1; k < i; ++k)
            if (l.Links[k].imageObject == l.Links[i].imageObject && !l.Links[k].Delete) {
                l.Links[i].Delete = true;
                break;
            }
    }
    compact(l.Links);
}

namespace {

enum Side { Left, Right, Above, Below };
constexpr std::array<std::size_t, 4> kOpposite{Right, Left, Below, Above};

// The sides of the object on which the label lies.
std::array<bool, 4> sidesOf(const Extent& o, const Extent& l) {
    return {l.right <= o.left, l.left >= o.right, l.bottom <= o.top, l.top >= o.bottom};
}

// The assignment, with the pairs on a side the page's numbers clearly avoid taken out as
// assignLabelsOnThePagesSide says; pageSide tells the sides the page's numbers clearly keep to.
std::vector<int> assignOnThePagesSide(std::vector<std::vector<Real>> cost, Real limit,
                                      const std::vector<Extent>& objects, const std::vector<Extent>& labels,
                                      std::array<bool, 4>& pageSide) {
    std::vector<int> match = assignLabels(cost, limit);
    auto sides = [&](std::size_t i, std::size_t k) { return sidesOf(objects[i], labels[k]); };
    std::array<int, 4> count{};
    for (std::size_t i = 0; i < match.size(); ++i)
        if (match[i] >= 0) {
            const std::array<bool, 4> s = sides(i, std::size_t(match[i]));
            for (int d = 0; d < 4; ++d)
                count[std::size_t(d)] += s[std::size_t(d)];
        }
    std::array<bool, 4> few{};
    for (std::size_t side = 0; side < 4; ++side) {
        const std::size_t opposite = kOpposite[side];
        pageSide[side] = count[side] >= kClearSide && count[opposite] * kSideDominance <= count[side];
        few[opposite] = pageSide[side] && count[opposite] > 0;
    }
    if (!few[Left] && !few[Right] && !few[Above] && !few[Below]) return match;
    // Each label's nearest object.
    const std::size_t rows = cost.size(), cols = rows ? cost[0].size() : 0;
    std::vector<std::size_t> nearest(cols, rows);
    for (std::size_t k = 0; k < cols; ++k)
        for (std::size_t i = 0; i < rows; ++i)
            if (cost[i][k] < limit && (nearest[k] == rows || cost[i][k] < cost[nearest[k]][k]))
                nearest[k] = i;
    const std::vector<std::vector<Real>> first = cost;
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t k = 0; k < cols; ++k) {
            if (first[i][k] >= limit) continue;
            const std::array<bool, 4> s = sides(i, k);
            for (std::size_t d = 0; d < 4; ++d) {
                if (!few[d] || !s[d]) continue;
                // The number stands on the page's side of a figure at least as near: it is that one's.
                bool other = false;
                for (std::size_t j = 0; j < rows && !other; ++j)
                    other = j != i && first[j][k] <= first[i][k] && sides(j, k)[kOpposite[d]];
                // The figure has a number of its own on the page's side.
                for (std::size_t m = 0; m < cols && !other; ++m)
                    other = m != k && nearest[m] == i && sides(i, m)[kOpposite[d]];
                if (other) cost[i][k] = limit;
            }
        }
    return assignLabels(cost, limit);
}

} // namespace

std::vector<int> assignLabelsOnThePagesSide(const std::vector<std::vector<Real>>& cost, Real limit,
                                            const std::vector<Extent>& objects,
                                            const std::vector<Extent>& labels,
                                            const std::vector<std::vector<bool>>& boxOnly) {
    std::array<bool, 4> pageSide{};
    if (boxOnly.empty()) return assignOnThePagesSide(cost, limit, objects, labels, pageSide);
    // The numbers near the figures' ink first; a number near a figure's box only is taken where that
    // leaves a figure and a number over, on the page's side.
    std::vector<std::vector<Real>> nearInk = cost;
    for (std::size_t i = 0; i < nearInk.size(); ++i)
        for (std::size_t k = 0; k < nearInk[i].size(); ++k)
            if (boxOnly[i][k]) nearInk[i][k] = limit;
    std::vector<int> match = assignOnThePagesSide(nearInk, limit, objects, labels, pageSide);
    const std::size_t rows = cost.size(), cols = rows ? cost[0].size() : 0;
    std::vector<bool> used(cols, false);
    for (int m : match)
        if (m >= 0) used[std::size_t(m)] = true;
    std::vector<std::vector<Real>> rest(rows, std::vector<Real>(cols, limit));
    bool any = false;
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t k = 0; k < cols && match[i] < 0; ++k) {
            if (used[k] || !boxOnly[i][k] || cost[i][k] >= limit) continue;
            const std::array<bool, 4> s = sidesOf(objects[i], labels[k]);
            bool offSide = false;
            for (std::size_t d = 0; d < 4; ++d)
                offSide = offSide || (s[d] && pageSide[kOpposite[d]]);
            if (offSide) continue;
            rest[i][k] = cost[i][k];
            any = true;
        }
    if (!any) return match;
    const std::vector<int> more = assignLabels(rest, limit);
    for (std::size_t i = 0; i < rows; ++i)
        if (match[i] < 0) match[i] = more[i];
    return match;
}

std::vector<int> assignLabels(const std::vector<std::vector<Real>>& cost, Real limit) {
    // Hungarian method on a square matrix: the real pairs, and beside them one place per row for
    // leaving that row without a label (at the cost limit) and one per column for leaving that label
    // unused (free). Pairs at or beyond the limit are never taken.
    const std::size_t rows = cost.size(), cols = rows ? cost[0].size() : 0;
    std::vector<int> result(rows, -1);
    const std::size_t n = rows + cols;
    if (rows == 0 || cols == 0) return result;
    const Real never = 1e6L * (limit + 1);
    auto at = [&](std::size_t r, std::size_t c) -> Real {
        if (r < rows && c < cols) return cost[r][c] < limit ? cost[r][c] : never;
        if (r < rows) return c - cols == r ? limit : never;
        if (c < cols) return r - rows == c ? 0 : never;
        return 0;
    };
    std::vector<Real> u(n + 1, 0), v(n + 1, 0);
    std::vector<std::size_t> owner(n + 1, 0), way(n + 1, 0);
    for (std::size_t r = 1; r <= n; ++r) {
        owner[0] = r;
        std::size_t column = 0;
        std::vector<Real> least(n + 1, std::numeric_limits<Real>::infinity());
        std::vector<bool> used(n + 1, false);
        do {
            used[column] = true;
            const std::size_t row = owner[column];
            Real delta = std::numeric_limits<Real>::infinity();
            std::size_t next = 0;
            for (std::size_t c = 1; c <= n; ++c) {
                if (used[c]) continue;
                const Real reduced = at(row - 1, c - 1) - u[row] - v[c];
                if (reduced < least[c]) {
                    least[c] = reduced;
                    way[c] = column;
                }
                if (least[c] < delta) {
                    delta = least[c];
                    next = c;
                }
            }
            for (std::size_t c = 0; c <= n; ++c) {
                if (used[c]) {
                    u[owner[c]] += delta;
                    v[c] -= delta;
                } else {
                    least[c] -= delta;
                }
            }
            column = next;
        } while (owner[column] != 0);
        do {
            const std::size_t previous = way[column];
            owner[column] = owner[previous];
            column = previous;
        } while (column != 0);
    }
    for (std::size_t c = 1; c <= cols; ++c) {
        const std::size_t r = owner[c];
        if (r >= 1 && r <= rows && cost[r - 1][c - 1] < limit) result[r - 1] = int(c - 1);
    }
    return result;
}

} // namespace analyzer
