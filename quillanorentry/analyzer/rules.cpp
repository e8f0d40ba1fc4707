// Rules that part a page, and the test of a segment crossing one.
#include "quillanorentry/analyzer/rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/geometry/geometry.h"
#include "quillanorentry/analyzer/frame.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/outlines.h"

namespace analyzer {

namespace {

// A rule lies along the page's lines within this many degrees (a page askew by two at most).
constexpr Real kRuleSkew = 4;
// A line's contour steps by a cell where it runs askew: straight within this many pixels.
constexpr Real kStraightWithin = 1.5L;
// Of a network of rules this share of its contour at least runs in long straight sides.
constexpr Real kRuleShare = 0.8L;
// A rule parts two outlines in line when it runs across this share of the extent they share.
constexpr Real kParting = 0.5L;
// A rule under the running header (or over the foot) runs across this share of the figures' extent.
constexpr Real kRunningRule = 0.5L;
// Along an axis that far askew a line's box is at least this share of its length.
constexpr Real kAlong = 0.99L;

struct Axis {
    TPoint from, to;
    Real length = 0, thickness = 0, degrees = 0;
};

// The long axis through an outline's points, its length along it and its thickness across.
Axis axisOf(const TPolyline& p) {
    Axis a;
    const std::uint32_t n = p.count;
    if (n < 2) return a;
    Real cx = 0, cy = 0;
    for (std::uint32_t k = 1; k <= n; ++k) {
        cx += p.PointArr[k].x;
        cy += p.PointArr[k].y;
    }
    cx /= Real(n);
    cy /= Real(n);
    Real xx = 0, yy = 0, xy = 0;
    for (std::uint32_t k = 1; k <= n; ++k) {
        const Real dx = p.PointArr[k].x - cx, dy = p.PointArr[k].y - cy;
        xx += dx * dx;
        yy += dy * dy;
        xy += dx * dy;
    }
    const Real angle = std::atan2(2 * xy, xx - yy) / 2;
    const Real ux = std::cos(angle), uy = std::sin(angle);
    Real lo = kFar, hi = -kFar, across = 0;
    for (std::uint32_t k = 1; k <= n; ++k) {
        const Real dx = p.PointArr[k].x - cx, dy = p.PointArr[k].y - cy;
        const Real along = dx * ux + dy * uy;
        lo = std::min(lo, along);
        hi = std::max(hi, along);
        across = std::max(across, std::fabs(dy * ux - dx * uy));
    }
    a.from = {cx + lo * ux, cy + lo * uy};
    a.to = {cx + hi * ux, cy + hi * uy};
    a.length = hi - lo;
    a.thickness = 2 * across;
    const Real degrees = std::fmod(std::fabs(angle) * 180 / std::numbers::pi_v<Real>, 90);
    a.degrees = std::min(degrees, 90 - degrees);
    return a;
}

} // namespace

void addRule(AnalysisLists& l, const TPolyline& outline) {
    const Axis a = axisOf(outline);
    TPolyline rule;
    setPolygon(rule, {a.from, a.to});
    l.Rules.append(rule);
}

bool takeOutRuleNetwork(TPolyline& outline, AnalysisLists& l, Real shortest, Real thickest, Real side) {
    if (outline.count < 4 || outline.Typ == ObjType::Frame) return false;
    Real left = kFar, top = kFar, right = -kFar, bottom = -kFar;
    for (std::uint32_t k = 1; k <= outline.count; ++k) {
        left = std::min(left, outline.PointArr[k].x);
        top = std::min(top, outline.PointArr[k].y);
        right = std::max(right, outline.PointArr[k].x);
        bottom = std::max(bottom, outline.PointArr[k].y);
    }
    if (std::max(right - left, bottom - top) < shortest) return false;
    const geometry::Polygon polygon = polygonOf(outline);
    Real perimeter = 0;
    for (std::size_t k = 0; k < polygon.size(); ++k)
        perimeter += geometry::distance(polygon[k], polygon[(k + 1) % polygon.size()]);
    // Lines without a closed cell: twice the area over the way round is their width.
    if (perimeter <= 0 || 2 * std::fabs(geometry::signedArea(polygon)) / perimeter > thickest) return false;
    std::vector<ContourPoint> points, straight;
    for (const TPoint& q : polygon)
        points.push_back({std::int32_t(std::lround(q.x)), std::int32_t(std::lround(q.y))});
    points.push_back(points.front());
    SimplifyPolyline(points, straight, kStraightWithin);
    std::vector<std::pair<TPoint, TPoint>> sides;
    Real along = 0;
    const Real skew = std::tan(kRuleSkew * std::numbers::pi_v<Real> / 180);
    for (std::size_t k = 0; k + 1 < straight.size(); ++k) {
        const TPoint a{Real(straight[k].x), Real(straight[k].y)},
            b{Real(straight[k + 1].x), Real(straight[k + 1].y)};
        const Real dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
        if (std::max(dx, dy) < side || std::min(dx, dy) > skew * std::max(dx, dy)) continue;
        sides.push_back({a, b});
        along += std::hypot(dx, dy);
    }
    if (along < kRuleShare * perimeter) return false;
    for (const auto& [a, b] : sides) {
        TPolyline rule;
        setPolygon(rule, {a, b});
        l.Rules.append(rule);
    }
    outline.Delete = true;
    return true;
}

void takeOutRules(AnalysisLists& l, Real shortest, Real thickest) {
    bool any = false;
    for (std::uint32_t c = 1; c <= l.CandidatePolylines.count; ++c) {
        const TRectangle& box = l.CandidateRects[c];
        if (std::max(box.right - box.left, box.bottom - box.top) < kAlong * shortest) continue;
        const Axis a = axisOf(l.CandidatePolylines[c]);
        if (a.length < shortest || a.thickness > thickest || a.degrees > kRuleSkew) continue;
        addRule(l, l.CandidatePolylines[c]);
        flagCandidate(l, c);
        any = true;
    }
    if (any) compactCandidates(l);
}

bool partedByRule(const AnalysisLists& l, const TPoint& a, const TPoint& b, Real aLeft, Real aTop,
                  Real aRight, Real aBottom, Real bLeft, Real bTop, Real bRight, Real bBottom) {
    const Real left = std::max(aLeft, bLeft), right = std::min(aRight, bRight);
    const Real top = std::max(aTop, bTop), bottom = std::min(aBottom, bBottom);
    const bool stacked = right > left && bottom<top, besides = bottom> top && right < left;
    if (!stacked && !besides) return crossesRule(l, a, b);
    for (std::uint32_t r = 1; r <= l.Rules.count; ++r) {
        const TPolyline& rule = l.Rules[r];
        if (rule.count < 2) continue;
        const TPoint& p = rule.PointArr[1];
        const TPoint& q = rule.PointArr[2];
        if (stacked) {
            // One above the other: a lying rule in the gap across most of the width they share.
            const Real y = (p.y + q.y) / 2;
            const Real across = std::min(right, std::max(p.x, q.x)) - std::max(left, std::min(p.x, q.x));
            if (std::fabs(q.y - p.y) < std::fabs(q.x - p.x) && y >= bottom && y <= top &&
                across >= kParting * (right - left))
                return true;
        } else {
            const Real x = (p.x + q.x) / 2;
            const Real down = std::min(bottom, std::max(p.y, q.y)) - std::max(top, std::min(p.y, q.y));
            if (std::fabs(q.x - p.x) < std::fabs(q.y - p.y) && x >= right && x <= left &&
                down >= kParting * (bottom - top))
                return true;
        }
    }
    return false;
}

void dropBeyondTheRules(AnalysisLists& l, Real figureSize) {
    const std::uint32_t objects = std::min(l.ImageObjectPolylines.count, l.ImageObjectRects.count);
    Real left = kFar, right = -kFar;
    for (std::uint32_t i = 1; i <= objects; ++i) {
        left = std::min(left, l.ImageObjectRects[i].left);
        right = std::max(right, l.ImageObjectRects[i].right);
    }
    if (objects == 0 || right <= left) return;
    bool any = false;
    for (std::uint32_t r = 1; r <= l.Rules.count; ++r) {
        const TPolyline& rule = l.Rules[r];
        if (rule.count < 2) continue;
        const TPoint& p = rule.PointArr[1];
        const TPoint& q = rule.PointArr[2];
        if (std::fabs(q.y - p.y) >= std::fabs(q.x - p.x) ||
            std::fabs(q.x - p.x) < kRunningRule * (right - left))
            continue;
        const Real y = (p.y + q.y) / 2;
        int above = 0, below = 0;
        for (std::uint32_t i = 1; i <= objects; ++i) {
            const TRectangle& b = l.ImageObjectRects[i];
            if (std::max(b.right - b.left, b.bottom - b.top) < figureSize) continue;
            ((b.top + b.bottom) / 2 < y ? above : below)++;
        }
        // The figures all on one side: the other is the running header's (or the foot's), and so is
        // what stands level with the rule at its end (the page number).
        if ((above > 0) == (below > 0)) continue;
        const bool header = below > 0;
        auto beyond = [&](const TRectangle& b) {
            const Real reach = b.bottom - b.top;
            return header ? (b.top + b.bottom) / 2 < y + reach : (b.top + b.bottom) / 2 > y - reach;
        };
        for (std::uint32_t k = 1; k <= l.OCRLabelRects.count; ++k)
            if (beyond(l.OCRLabelRects[k])) {
                l.OCRLabelRects[k].Delete = any = true;
                if (k <= l.OCRLabelPolylines.count) l.OCRLabelPolylines[k].Delete = true;
            }
        for (std::uint32_t i = 1; i <= objects; ++i)
            if (beyond(l.ImageObjectRects[i]) &&
                std::max(l.ImageObjectRects[i].right - l.ImageObjectRects[i].left,
                         l.ImageObjectRects[i].bottom - l.ImageObjectRects[i].top) < figureSize)
                l.ImageObjectRects[i].Delete = l.ImageObjectPolylines[i].Delete = any = true;
    }
    if (!any) return;
    compact(l.OCRLabelRects);
    compact(l.OCRLabelPolylines);
    compact(l.ImageObjectRects);
    compact(l.ImageObjectPolylines);
}

bool crossesRule(const AnalysisLists& l, const TPoint& a, const TPoint& b) {
    for (std::uint32_t r = 1; r <= l.Rules.count; ++r) {
        const TPolyline& rule = l.Rules[r];
        if (rule.count >= 2 && geometry::segmentsIntersect(a, b, rule.PointArr[1], rule.PointArr[2]))
            return true;
    }
    return false;
}

} // namespace analyzer
