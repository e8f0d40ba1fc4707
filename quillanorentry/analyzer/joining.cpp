// Joining outlines over a bridge through the polygon clipper.
#include "quillanorentry/analyzer/joining.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/geometry/polygonunion.h"
#include "quillanorentry/analyzer/colours.h"
#include "quillanorentry/analyzer/frame.h"
#include "quillanorentry/analyzer/labels.h"
#include "quillanorentry/analyzer/links.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/rules.h"

namespace analyzer {

namespace {

constexpr Real kBridge = 5;
constexpr Real kShortBridge = 2;
// An object without a label whose larger side is below this many label heights is a stray mark.
constexpr Real kStrayLabelHeights = 2.5;
// ... and one no taller than this many label heights but this many times wider than tall is a word.
constexpr Real kWordHeights = 1.3L;
constexpr Real kWordAspect = 2.5;
// ... and one drawn as a single stroke (its outline about as long as this many of its widths) a
// reader's pencil line: a tick, a line under a number, a stroke in the margin.
constexpr Real kStrokeLengths = 6;
// ... and no longer than this many of its box's diagonals.
constexpr Real kStrokeAcross = 1.5;
// A scan's blur widens a pencil's line (a coarse one's to about a millimetre): a stroke up to this many
// times the width is pencil where its ink reaches less than kPencilInk of the way the labels' does
// (the middle label's): as wide as the digits' strokes or wider, print reaches as dark as they do (a
// needle or a pin drawn as one stroke), pencil stays grey.
constexpr Real kBlurredStroke = 2;
constexpr Real kPencilInk = 0.7L;
// Parts of a find without a number lie in line: across the gap they share this much of their extent;
// one above the other they join from this many part gaps, side by side from this many.
constexpr Real kInLine = 0.8L;
constexpr Real kStackedParts = 1.5L;
constexpr Real kBesideParts = 0.5L;
// Boxes drawn close may overlap by this share of the smaller's extent and still stand side by side.
constexpr Real kTouching = 0.1L;
// A part below or above a whole find is at most this share of its height.
constexpr Real kSmallPart = 0.6L;
// Between two parts in line lies what reaches into the middle of the gap's extent (without this share at
// either end).
constexpr Real kBandEnds = 0.1L;

struct Bounds {
    Real left, top, right, bottom;
};

Bounds boundsOf(const TPolyline& p) {
    Bounds b{kFar, kFar, -kFar, -kFar};
    for (std::uint32_t k = 1; k <= p.count; ++k) {
        b.left = std::min(b.left, p.PointArr[k].x);
        b.top = std::min(b.top, p.PointArr[k].y);
        b.right = std::max(b.right, p.PointArr[k].x);
        b.bottom = std::max(b.bottom, p.PointArr[k].y);
    }
    return b;
}

Real largerSide(const Bounds& b) {
    return std::max(b.right - b.left, b.bottom - b.top);
}

// What lies on either side of a rule is not joined.
bool parted(const AnalysisLists& l, const TPoint& p, const TPoint& q, const Bounds& a, const Bounds& b) {
    return partedByRule(l, p, q, a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom);
}

bool boxesMeet(const Bounds& a, const Bounds& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The outlines by the cells of a coarse grid their boxes cover: those whose boxes meet a box share a cell
// with it.
class BoxGrid {
public:
    explicit BoxGrid(const std::vector<Bounds>& boxes) {
        Real right = 0, bottom = 0;
        for (std::size_t i = 1; i < boxes.size(); ++i)
            if (boxes[i].left <= boxes[i].right) {
                right = std::max(right, boxes[i].right);
                bottom = std::max(bottom, boxes[i].bottom);
            }
        cols_ = int(right / kCell) + 1;
        rows_ = int(bottom / kCell) + 1;
        cells_.resize(std::size_t(cols_) * std::size_t(rows_));
        for (std::size_t i = 1; i < boxes.size(); ++i)
            add(std::uint32_t(i), boxes[i]);
    }
    // Outline i covers the box as well (a box only grows).
    void add(std::uint32_t i, const Bounds& b) {
        forCells(b, [&](std::vector<std::uint32_t>& cell) {
            if (cell.empty() || cell.back() != i) cell.push_back(i);
        });
    }
    // The outlines after the given one sharing a cell with the box, in their order.
    void near(const Bounds& b, std::uint32_t after, std::vector<std::uint32_t>& out) {
        out.clear();
        forCells(b, [&](std::vector<std::uint32_t>& cell) {
            for (const std::uint32_t j : cell)
                if (j > after) out.push_back(j);
        });
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    static constexpr Real kCell = 128;
    template <typename F> void forCells(const Bounds& b, F&& f) {
        if (b.left > b.right || b.top > b.bottom) return;
        const int x0 = std::clamp(int(std::floor(b.left / kCell)), 0, cols_ - 1),
                  x1 = std::clamp(int(std::floor(b.right / kCell)), 0, cols_ - 1),
                  y0 = std::clamp(int(std::floor(b.top / kCell)), 0, rows_ - 1),
                  y1 = std::clamp(int(std::floor(b.bottom / kCell)), 0, rows_ - 1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                f(cells_[std::size_t(y) * std::size_t(cols_) + std::size_t(x)]);
    }
    int cols_ = 1, rows_ = 1;
    std::vector<std::vector<std::uint32_t>> cells_;
};

// Whether the boxes come closer than limit on both axes (a necessary condition for a close pair).
bool boxesWithin(const Bounds& a, const Bounds& b, Real limit) {
    return b.left - a.right < limit && a.left - b.right < limit && b.top - a.bottom < limit &&
           a.top - b.bottom < limit;
}

// Squared distances order the pairs exactly as the distances do, and cost no square root.
Real squaredDistance(const TPoint& a, const TPoint& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// An outline's edges by bands of rows: edge k (from point k to the next) is listed in every band its
// rows reach. Bands of the distance sought: the edges within it of a point's row lie in a few.
class EdgeBands {
public:
    EdgeBands(const TPolyline& p, Real height) {
        const std::uint32_t n = p.count;
        Real bottom = 0;
        if (n > 0) top_ = bottom = p.PointArr[1].y;
        for (std::uint32_t k = 1; k <= n; ++k) {
            top_ = std::min(top_, p.PointArr[k].y);
            bottom = std::max(bottom, p.PointArr[k].y);
        }
        height_ = std::max({height, (bottom - top_) / kMostBands, Real(1)});
        bands_ = std::size_t(std::floor((bottom - top_) / height_)) + 1;
        first_.assign(bands_ + 1, 0);
        const auto span = [&](std::uint32_t k) {
            const Real y0 = p.PointArr[k].y, y1 = p.PointArr[k == n ? 1 : k + 1].y;
            return std::pair(bandOf(std::min(y0, y1)), bandOf(std::max(y0, y1)));
        };
        for (std::uint32_t k = 1; k <= n; ++k)
            for (auto [b, last] = span(k); b <= last; ++b)
                ++first_[b + 1];
        for (std::size_t b = 0; b < bands_; ++b)
            first_[b + 1] += first_[b];
        edges_.resize(first_[bands_]);
        std::vector<std::size_t> at(first_.begin(), first_.end() - 1);
        for (std::uint32_t k = 1; k <= n; ++k)
            for (auto [b, last] = span(k); b <= last; ++b)
                edges_[at[b]++] = k;
    }
    // The edges whose rows may come within reach of row y, each once, in their order.
    void near(Real y, Real reach, std::vector<std::uint32_t>& out) const {
        out.clear();
        const std::size_t from = bandOf(y - reach), to = bandOf(y + reach);
        for (std::size_t b = from; b <= to; ++b)
            out.insert(out.end(), edges_.begin() + std::ptrdiff_t(first_[b]),
                       edges_.begin() + std::ptrdiff_t(first_[b + 1]));
        if (from != to) {
            std::sort(out.begin(), out.end());
            out.erase(std::unique(out.begin(), out.end()), out.end());
        }
    }

private:
    static constexpr Real kMostBands = 1024;
    std::size_t bandOf(Real y) const {
        const Real b = std::floor((y - top_) / height_);
        if (!(b > 0)) return 0;
        return b >= Real(bands_ - 1) ? bands_ - 1 : std::size_t(b);
    }
    Real top_ = 0, height_ = 1;
    std::size_t bands_ = 1;
    std::vector<std::size_t> first_; // band b's edges are edges_[first_[b], first_[b + 1])
    std::vector<std::uint32_t> edges_;
};

// The nearest points of two outlines, on their edges (not only at vertices): the least distance of a
// vertex of either to an edge of the other, the first such pair in the order of the vertices, then the
// edges.
// Vertices and edges further from the other outline's box, or from the edge's own, than the nearest pair
// found so far are passed over: they would not be nearer. A caller that takes only a gap below `within`
// gets `within` (and the points as they were) when none is; one below it is found as without the limit.
// The edges near a vertex are taken from bands of rows `within` high, still in their order, made once a
// vertex comes near the other outline's box: two finds of hundreds of points side by side on a dense
// plate measured each vertex against every edge.
Real outlineGap(const TPolyline& a, const TPolyline& b, TPoint& onA, TPoint& onB, Real within = kFar) {
    // Past any rounding in the distances measured (as the boxes' test allows).
    constexpr Real kReachMargin = 1e-3L;
    Real best = within;
    auto edge = [](const TPolyline& p, std::uint32_t k) { return p.PointArr[k == p.count ? 1 : k + 1]; };
    const Bounds boxA = boundsOf(a), boxB = boundsOf(b);
    const TPoint cornersA[2] = {{boxA.left, boxA.top}, {boxA.right, boxA.bottom}};
    const TPoint cornersB[2] = {{boxB.left, boxB.top}, {boxB.right, boxB.bottom}};
    std::optional<EdgeBands> bandsA, bandsB;
    std::vector<std::uint32_t> near;
    for (std::uint32_t i = 1; i <= a.count; ++i) {
        if (geometry::beyondSegmentsBox(a.PointArr[i], cornersB[0], cornersB[1], best)) continue;
        if (!bandsB) bandsB.emplace(b, within);
        bandsB->near(a.PointArr[i].y, best + kReachMargin, near);
        for (const std::uint32_t k : near) {
            if (geometry::beyondSegmentsBox(a.PointArr[i], b.PointArr[k], edge(b, k), best)) continue;
            const geometry::SegmentProjection pr =
                geometry::pointToSegment(a.PointArr[i], b.PointArr[k], edge(b, k));
            if (pr.distance < best) {
                best = pr.distance;
                onA = a.PointArr[i];
                onB = pr.closest;
            }
        }
    }
    for (std::uint32_t k = 1; k <= b.count; ++k) {
        if (geometry::beyondSegmentsBox(b.PointArr[k], cornersA[0], cornersA[1], best)) continue;
        if (!bandsA) bandsA.emplace(a, within);
        bandsA->near(b.PointArr[k].y, best + kReachMargin, near);
        for (const std::uint32_t i : near) {
            if (geometry::beyondSegmentsBox(b.PointArr[k], a.PointArr[i], edge(a, i), best)) continue;
            const geometry::SegmentProjection pr =
                geometry::pointToSegment(b.PointArr[k], a.PointArr[i], edge(a, i));
            if (pr.distance < best) {
                best = pr.distance;
                onA = pr.closest;
                onB = b.PointArr[k];
            }
        }
    }
    return best;
}

} // namespace

bool nearestPoints(const TPolyline& a, const TPolyline& b, TPoint& p, TPoint& q, Real& distance) {
    if (a.count == 0 || b.count == 0) return false;
    Real best = kFar * kFar;
    for (std::uint32_t i = 1; i <= a.count; ++i)
        for (std::uint32_t k = 1; k <= b.count; ++k) {
            const Real d = squaredDistance(a.PointArr[i], b.PointArr[k]);
            if (d < best) {
                best = d;
                p = a.PointArr[i];
                q = b.PointArr[k];
            }
        }
    if (best < kFar * kFar)
        distance = geometry::distance(p, q);
    else
        distance = kFar;
    return true;
}

bool overlap(const TPolyline& a, const TPolyline& b) {
    if (a.count == 0 || b.count == 0) return false;
    const geometry::Polygon pa = polygonOf(a), pb = polygonOf(b);
    for (const TPoint& v : pa)
        if (geometry::pointInPolygon(v, pb)) return true;
    for (const TPoint& v : pb)
        if (geometry::pointInPolygon(v, pa)) return true;
    return false;
}

namespace {

// Whether either outline holds a vertex of the other, as overlap() tells it, with their edges banded:
// an outline grows with every join and is tested against every outline near it.
bool overlapBanded(const geometry::PolygonBands& a, const geometry::PolygonBands& b) {
    for (const TPoint& v : a.polygon())
        if (b.contains(v)) return true;
    for (const TPoint& v : b.polygon())
        if (a.contains(v)) return true;
    return false;
}

} // namespace

bool closeVertices(const TPolyline& a, const TPolyline& b, Real limit, TPoint& p, TPoint& q, Real& distance) {
    if (a.count == 0 || b.count == 0) return false;
    bool found = false;
    const Real limit2 = limit * limit;
    for (std::uint32_t i = 1; i <= a.count; ++i)
        for (std::uint32_t k = 1; k <= b.count; ++k) {
            if (limit <= 0 || squaredDistance(a.PointArr[i], b.PointArr[k]) >= limit2) continue;
            found = true;
            p = a.PointArr[i];
            q = b.PointArr[k];
        }
    if (found) distance = geometry::distance(p, q);
    return found;
}

TPolyline bridgePolygon(const TPoint& p, const TPoint& q, Real d, TPoint& from, TPoint& to, Real width) {
    TPoint n;
    if (d > kShortBridge) {
        const Real ux = (q.x - p.x) / d, uy = (q.y - p.y) / d;
        from = {p.x - width * ux, p.y - width * uy};
        to = {q.x + width * ux, q.y + width * uy};
        // Across the axis by the half-width. (Scaled by the lengthened axis over the distance, as first
        // written, a bridge over a gap of 3 pixels was more than 40 wide and bulged far out of both
        // outlines.)
        n = {-uy * width, ux * width};
    } else {
        const Real sx = q.x > p.x ? 1 : -1, sy = q.y > p.y ? 1 : -1;
        from = {p.x - width * sx, p.y - width * sy};
        to = {q.x + width * sx, q.y + width * sy};
        n = {width * sy, -width * sx}; // (5, -5) turned across the diagonal the ends moved along
    }
    TPolyline bridge;
    setPolygon(bridge, {{from.x + n.x, from.y + n.y},
                        {from.x - n.x, from.y - n.y},
                        {to.x - n.x, to.y - n.y},
                        {to.x + n.x, to.y + n.y},
                        {from.x + n.x, from.y + n.y}});
    return bridge;
}

void JoinPolylinePair(TPolyline& a, TPolyline& b, const TPoint& p, const TPoint& q, Real d,
                      std::uint32_t colour, const JoinDiagnostics& diagnostics, Real width, bool keepToBox) {
    TPoint from, to;
    TPolyline bridge = bridgePolygon(p, q, d, from, to, width);
    const Bounds ba = boundsOf(a), bb = boundsOf(b);
    for (std::uint32_t k = 1; keepToBox && k <= bridge.count; ++k) {
        TPoint& v = bridge.PointArr[k];
        v.x = std::clamp(v.x, std::min(ba.left, bb.left), std::max(ba.right, bb.right));
        v.y = std::clamp(v.y, std::min(ba.top, bb.top), std::max(ba.bottom, bb.bottom));
    }
    if (diagnostics) diagnostics(from, to, bridge, colour);
    const std::vector<geometry::Polygon> t = geometry::unitePolygons(polygonOf(a), polygonOf(bridge));
    const std::vector<geometry::Polygon> r = geometry::uniteContours(t, {polygonOf(b)});
    const geometry::Polygon* largest = nullptr;
    for (const geometry::Polygon& c : r)
        if (!largest || c.size() > largest->size()) largest = &c;
    if (largest) setPolygon(a, *largest);
    b.Delete = true;
}

void joinOverlappingOutlines(AnalysisLists& l, const JoinDiagnostics& diagnostics, Real width) {
    const std::uint32_t n = l.CandidatePolylines.count;
    std::vector<Bounds> boxes(n + 1);
    for (std::uint32_t i = 1; i <= n; ++i)
        boxes[i] = boundsOf(l.CandidatePolylines[i]);
    // The outlines whose boxes meet an outline's are found through a grid of the boxes (a page of
    // thousands of outlines made the pairs of all of them quadratic), and taken in their order as every
    // pair was: a join grows the outline's box, and those after it are sought again in the larger box.
    BoxGrid grid(boxes);
    // Each outline's edges in bands, made when first tested and again after it grew.
    std::vector<std::optional<geometry::PolygonBands>> banded(n + 1);
    auto bandsOf = [&](std::uint32_t k) -> const geometry::PolygonBands& {
        if (!banded[k]) banded[k].emplace(polygonOf(l.CandidatePolylines[k]));
        return *banded[k];
    };
    std::vector<std::uint32_t> near;
    for (std::uint32_t i = 1; i <= n; ++i) {
        if (l.BoundingPolygons[i].Delete) continue;
        std::uint32_t after = 0;
        for (bool grown = true; grown;) {
            grown = false;
            grid.near(boxes[i], after, near);
            for (const std::uint32_t j : near) {
                after = j;
                if (j == i || l.BoundingPolygons[j].Delete) continue;
                // A vertex inside the other outline lies within its box.
                if (!boxesMeet(boxes[i], boxes[j])) continue;
                TPolyline& a = l.CandidatePolylines[i];
                TPolyline& b = l.CandidatePolylines[j];
                if (!overlapBanded(bandsOf(i), bandsOf(j))) continue;
                TPoint p, q;
                Real d;
                nearestPoints(a, b, p, q, d);
                // Pieces of one mark overlapping (a number broken in two by a coarse scan): sticking out
                // of their box, the bridge grew the number by its half-width on every side, past its type.
                JoinPolylinePair(a, b, p, q, d, kBlue, diagnostics, width, true);
                banded[i].reset();
                flagCandidate(l, j);
                boxes[i] = boundsOf(a);
                grid.add(i, boxes[i]);
                grown = true;
                break;
            }
        }
    }
    compactCandidates(l);
}

void joinCloseOutlines(AnalysisLists& l, std::uint32_t joinDistance, const JoinDiagnostics& diagnostics,
                       Real width) {
    const std::uint32_t n = l.CandidatePolylines.count;
    const Real limit = joinDistance;
    std::vector<Bounds> hullBoxes(n + 1), boxes(n + 1);
    for (std::uint32_t i = 1; i <= n; ++i) {
        hullBoxes[i] = boundsOf(l.BoundingPolygons[i]);
        boxes[i] = boundsOf(l.CandidatePolylines[i]);
    }
    for (std::uint32_t i = 1; i <= n; ++i) {
        if (l.CandidatePolylines[i].Typ == ObjType::OCRlabel || l.CandidatePolylines[i].Delete) continue;
        for (std::uint32_t j = 1; j <= n; ++j) {
            if (j == i || l.CandidatePolylines[j].Delete) continue;
            if (!boxesWithin(hullBoxes[i], boxes[j], limit)) continue;
            TPoint p, q;
            Real d;
            if (!closeVertices(l.BoundingPolygons[i], l.CandidatePolylines[j], limit, p, q, d)) {
                // Two long straight edges close side by side (a sherd and its section) meet no vertex of
                // each other; their edges do.
                d = outlineGap(l.CandidatePolylines[i], l.CandidatePolylines[j], p, q, limit);
                if (!(d < limit)) continue;
                d = std::max<Real>(d, 1);
            }
            if (parted(l, p, q, boundsOf(l.CandidatePolylines[i]), boxes[j])) continue;
            JoinPolylinePair(l.CandidatePolylines[i], l.CandidatePolylines[j], p, q, d, kRed, diagnostics,
                             width);
            flagCandidate(l, j);
            // Candidate i has grown; a later candidate's hull is tested against it as it now stands.
            boxes[i] = boundsOf(l.CandidatePolylines[i]);
        }
    }
    compactCandidates(l);
}

namespace {

// A word whose letters run together in a coarse scan: no taller than a label and far wider than tall.
bool typeLike(const Bounds& b, Real labelHeight) {
    const Real h = b.bottom - b.top, w = b.right - b.left;
    return h <= kWordHeights * labelHeight && w > kWordAspect * h;
}

TRectangle boxOf(const Bounds& b) {
    TRectangle r;
    r.left = b.left, r.top = b.top, r.right = b.right, r.bottom = b.bottom;
    return r;
}

// Whether an outline hugs a single stroke no wider than widest that runs across its box: twice its
// area over its length round is the stroke's width, and the stroke is long for it but hardly longer
// than its box's diagonal (a tick, a line, a long wavering stroke). A ring's outline holds its hole
// and a figure's the lines inside it, so both are wide; the open line of a vessel drawn in part (its
// reconstruction dashed) is as thin, but runs round the vessel.
bool singleStroke(const TPolyline& p, Real widest) {
    if (widest <= 0 || p.count < 3) return false;
    Real area = 0, length = 0;
    Real left = p.PointArr[1].x, top = p.PointArr[1].y, right = left, bottom = top;
    for (std::uint32_t k = 1; k <= p.count; ++k) {
        const TPoint& a = p.PointArr[k];
        const TPoint& b = p.PointArr[k == p.count ? 1 : k + 1];
        area += a.x * b.y - b.x * a.y;
        length += std::hypot(b.x - a.x, b.y - a.y);
        left = std::min(left, a.x);
        top = std::min(top, a.y);
        right = std::max(right, a.x);
        bottom = std::max(bottom, a.y);
    }
    const Real width = std::abs(area) / std::max<Real>(1, length);
    return width <= widest && length / 2 >= kStrokeLengths * std::max<Real>(1, width) &&
           length / 2 <= kStrokeAcross * std::hypot(right - left, bottom - top);
}

// Two boxes one above the other whose widths overlap by most of the wider, or side by side whose heights
// do by most of the taller.
bool sameExtent(const Bounds& a, const Bounds& b) {
    const Real across = std::min(a.right, b.right) - std::max(a.left, b.left);
    const Real down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Drawn close, their boxes may overlap by a little.
    if (down < kTouching * std::min(a.bottom - a.top, b.bottom - b.top) &&
        across >= kInLine * std::max(a.right - a.left, b.right - b.left))
        return true;
    return across < kTouching * std::min(a.right - a.left, b.right - b.left) &&
           down >= kInLine * std::max(a.bottom - a.top, b.bottom - b.top);
}

// Two boxes one above the other whose widths overlap by most of the narrower, or side by side whose
// heights do by most of the lower.
bool inLine(const Bounds& a, const Bounds& b) {
    const Real across = std::min(a.right, b.right) - std::max(a.left, b.left);
    const Real down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    if (down < kTouching * std::min(a.bottom - a.top, b.bottom - b.top) &&
        across >= kInLine * std::min(a.right - a.left, b.right - b.left))
        return true;
    return across < kTouching * std::min(a.right - a.left, b.right - b.left) &&
           down >= kInLine * std::min(a.bottom - a.top, b.bottom - b.top);
}

// The space between two boxes in line: the gap over the middle of the extent they share (a figure
// beside them may reach into its end).
Bounds gapBand(const Bounds& a, const Bounds& b) {
    const Real left = std::max(a.left, b.left), right = std::min(a.right, b.right);
    const Real top = std::max(a.top, b.top), bottom = std::min(a.bottom, b.bottom);
    const Real inX = kBandEnds * (right - left), inY = kBandEnds * (bottom - top);
    if (right >= left) return {left + inX, std::min(a.bottom, b.bottom), right - inX, std::max(a.top, b.top)};
    return {std::min(a.right, b.right), top + inY, std::max(a.left, b.left), bottom - inY};
}

// Whether a labelled figure may take a whole find as its part: beside it, a view of the same height (the
// views of a find side by side); below or above it, a small part far lower than it (the section below a
// flint's two views), never a find of its own.
bool partOfWhole(const Bounds& part, const Bounds& whole) {
    if (!inLine(part, whole)) return false;
    const bool stacked = std::min(part.right, whole.right) - std::max(part.left, whole.left) >
                         std::min(part.bottom, whole.bottom) - std::max(part.top, whole.top);
    return stacked ? part.bottom - part.top <= kSmallPart * (whole.bottom - whole.top)
                   : sameExtent(part, whole);
}

Real boxGap(const Bounds& a, const Bounds& b) {
    const Real dx = std::max<Real>({0, b.left - a.right, a.left - b.right});
    const Real dy = std::max<Real>({0, b.top - a.bottom, a.top - b.bottom});
    return std::hypot(dx, dy);
}

} // namespace

void joinPartsOfFigures(AnalysisLists& l, Real partGap, Real tiny, Real labelDistance,
                        const JoinDiagnostics& diagnostics, Real width, const DarkMask* mask,
                        Real strokeWidth, const MaskDarkness* darkness) {
    TPolylines& objects = l.ImageObjectPolylines;
    const std::uint32_t n = objects.count;
    if (n == 0) return;
    std::vector<Bounds> boxes(n + 1);
    std::vector<bool> small(n + 1, false), stroke(n + 1, false);
    for (std::uint32_t i = 1; i <= n; ++i) {
        boxes[i] = boundsOf(objects[i]);
        small[i] = largerSide(boxes[i]) < tiny;
        stroke[i] = singleStroke(objects[i], strokeWidth);
    }
    // Grey strokes, wider in the scan's blur, told by the ink of the labels.
    if (mask && darkness && darkness->hasLevels() && strokeWidth > 0 && l.OCRLabelRects.count > 0) {
        Real labelsInk = -1;
        for (std::uint32_t i = 1; i <= n; ++i) {
            if (stroke[i] || small[i] || !singleStroke(objects[i], kBlurredStroke * strokeWidth)) continue;
            if (labelsInk < 0) {
                std::vector<Real> reach;
                for (std::uint32_t k = 1; k <= l.OCRLabelRects.count; ++k)
                    reach.push_back(inkReach(l.OCRLabelRects[k], *mask, *darkness));
                std::nth_element(reach.begin(), reach.begin() + std::ptrdiff_t(reach.size() / 2),
                                 reach.end());
                labelsInk = reach[reach.size() / 2];
            }
            stroke[i] = inkReach(boxOf(boxes[i]), *mask, *darkness) < kPencilInk * labelsInk;
        }
    }
    // Labels to objects, one each, with the least sum of distances.
    const std::uint32_t labels = l.OCRLabelRects.count;
    // Without a label, a mark no larger than a few number heights is no figure: a speck, a letter of
    // type larger than the labels (a panel's letter), a stray stroke.
    Real stray = 0, labelHeight = 0;
    if (labels > 0) {
        std::vector<Real> heights;
        for (std::uint32_t k = 1; k <= labels; ++k)
            heights.push_back(l.OCRLabelRects[k].bottom - l.OCRLabelRects[k].top);
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        labelHeight = heights[heights.size() / 2];
        stray = kStrayLabelHeights * labelHeight;
    }
    std::vector<bool> labelled(n + 1, false);
    if (labels > 0) {
        std::vector<std::vector<Real>> cost(n, std::vector<Real>(labels, labelDistance));
        std::vector<std::vector<bool>> boxOnly(n, std::vector<bool>(labels, false));
        for (std::uint32_t i = 1; i <= n; ++i) {
            // A line under a number, or a tick beside it, is nearer to it than its figure.
            if (small[i] || stroke[i]) continue;
            for (std::uint32_t k = 1; k <= labels; ++k) {
                const TRectangle& label = l.OCRLabelRects[k];
                const TPoint c{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
                if (boxGap(boxes[i], Bounds{c.x, c.y, c.x, c.y}) >= labelDistance) continue;
                TPoint start;
                const Real d = outlineDistance(objects[i], c, start);
                // A stray number (a page number, the words of a scale) further off labels no part.
                if (!(d < labelDistance) || crossesRule(l, c, start)) continue;
                const LabelReach reach =
                    ownLabelReach({boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom}, d, label);
                if (reach == LabelReach::Beyond) continue;
                cost[i - 1][k - 1] = d;
                boxOnly[i - 1][k - 1] = reach == LabelReach::Box;
            }
        }
        std::vector<Extent> objectExtents, labelExtents;
        for (std::uint32_t i = 1; i <= n; ++i)
            objectExtents.push_back({boxes[i].left, boxes[i].top, boxes[i].right, boxes[i].bottom});
        for (std::uint32_t k = 1; k <= labels; ++k)
            labelExtents.push_back({l.OCRLabelRects[k].left, l.OCRLabelRects[k].top, l.OCRLabelRects[k].right,
                                    l.OCRLabelRects[k].bottom});
        const std::vector<int> match =
            assignLabelsOnThePagesSide(cost, labelDistance, objectExtents, labelExtents, boxOnly);
        for (std::uint32_t i = 1; i <= n; ++i)
            labelled[i] = match[i - 1] >= 0;
    }
    // The parts of a find without a number (a grave plan and its section drawn below it, the views of a
    // flint side by side), or whose number was not found, lie in line with each other: across the gap
    // between them they span the same extent, and nothing stands between them. One above the other they
    // join from further than a part joins its labelled figure (a scale bar may stand between a plan and
    // its section),
    // and make a whole find, which joins a labelled figure in line with it only where that is a view of
    // the same find beside it or a small part below or above it, not a find of its own.
    bool changed = false;
    std::vector<bool> whole(n + 1, false);
    for (bool joined = true; joined;) {
        joined = false;
        for (std::uint32_t j = 1; j <= n; ++j) {
            if (labelled[j] || objects[j].Delete || small[j] || stroke[j]) continue;
            std::uint32_t host = 0;
            Real best = kStackedParts * partGap;
            TPoint p, q;
            for (std::uint32_t i = 1; i <= n; ++i) {
                if (i == j || labelled[i] || objects[i].Delete || small[i] || stroke[i] ||
                    boxGap(boxes[i], boxes[j]) >= best || !sameExtent(boxes[i], boxes[j]))
                    continue;
                // Views side by side stand close (finds side by side on a dense plate hardly further
                // apart); a section below its plan may stand further off.
                const bool stacked =
                    std::min(boxes[i].right, boxes[j].right) - std::max(boxes[i].left, boxes[j].left) >
                    std::min(boxes[i].bottom, boxes[j].bottom) - std::max(boxes[i].top, boxes[j].top);
                const Real reach = stacked ? best : std::min(best, kBesideParts * partGap);
                if (boxGap(boxes[i], boxes[j]) >= reach) continue;
                bool between = false;
                for (std::uint32_t k = 1; k <= n && !between; ++k)
                    between = k != i && k != j && !objects[k].Delete && !small[k] &&
                              boxesMeet(gapBand(boxes[i], boxes[j]), boxes[k]);
                if (between) continue;
                TPoint a, b;
                const Real d = outlineGap(objects[i], objects[j], a, b, reach);
                if (d < reach && !parted(l, a, b, boxes[i], boxes[j])) {
                    best = d;
                    host = i;
                    p = a;
                    q = b;
                }
            }
            if (host == 0) continue;
            JoinPolylinePair(objects[host], objects[j], p, q, std::max<Real>(best, 1), kRed, diagnostics,
                             width);
            boxes[host] = boundsOf(objects[host]);
            whole[host] = changed = joined = true;
        }
    }
    // Parts without a label of their own join the nearest labelled object close by; a part joined
    // brings the next one within reach (the views of a find side by side, its profile last).
    for (bool joined = true; joined;) {
        joined = false;
        for (std::uint32_t j = 1; j <= n; ++j) {
            if (labelled[j] || objects[j].Delete) continue;
            std::uint32_t host = 0;
            Real best = partGap;
            TPoint p, q;
            for (std::uint32_t i = 1; i <= n; ++i) {
                if (!labelled[i] || objects[i].Delete || boxGap(boxes[i], boxes[j]) >= best) continue;
                if (whole[j] && !partOfWhole(boxes[i], boxes[j])) continue;
                TPoint a, b;
                const Real d = outlineGap(objects[i], objects[j], a, b, best);
                if (d < best && !parted(l, a, b, boxes[i], boxes[j])) {
                    best = d;
                    host = i;
                    p = a;
                    q = b;
                }
            }
            if (host == 0) continue;
            JoinPolylinePair(objects[host], objects[j], p, q, std::max<Real>(best, 1), kRed, diagnostics,
                             width);
            boxes[host] = boundsOf(objects[host]);
            changed = joined = true;
        }
    }
    for (std::uint32_t j = 1; j <= n; ++j) {
        if (labelled[j] || objects[j].Delete) continue;
        // A running header's word in larger type than the labels, its letters run together.
        const Bounds& b = boxes[j];
        const bool word = mask && stray > 0 && b.bottom - b.top <= stray &&
                          b.right - b.left > kWordAspect * (b.bottom - b.top) &&
                          wordRunTogether(boxOf(b), *mask);
        if (small[j] || (stray > 0 && largerSide(boxes[j]) < stray) ||
            (labelHeight > 0 && typeLike(boxes[j], labelHeight)) || word || stroke[j]) {
            objects[j].Delete = true;
            changed = true;
        }
    }
    if (!changed) return;
    for (std::uint32_t i = 1; i <= n; ++i)
        l.ImageObjectRects[i].Delete = objects[i].Delete;
    compact(objects);
    compact(l.ImageObjectRects);
    TRectangles remade;
    boundingBoxes(objects, remade);
    for (std::uint32_t i = 1; i <= objects.count; ++i) {
        TRectangle& r = l.ImageObjectRects[i];
        r.left = remade[i].left;
        r.top = remade[i].top;
        r.right = remade[i].right;
        r.bottom = remade[i].bottom;
    }
    boxValues(l.ImageObjectRects);
}

void joinOutlinesOfSameLabel(AnalysisLists& l, const JoinDiagnostics& diagnostics) {
    TPolylines& objects = l.ImageObjectPolylines;
    const std::uint32_t labels = l.OCRLabelRects.count;
    for (std::uint32_t i = 1; i <= objects.count; ++i) {
        if (objects[i].Delete) continue;
        for (std::uint32_t j = 1; j <= objects.count; ++j) {
            if (j == i || objects[j].Delete) continue;
            const std::uint32_t k = objects[i].NextLabel;
            if (k < 1 || k > labels || objects[j].NextLabel != k) continue;
            TPoint p, q;
            Real d;
            if (!nearestPoints(objects[i], objects[j], p, q, d) || p == q) continue;
            JoinPolylinePair(objects[i], objects[j], p, q, d, kGreen, diagnostics);
        }
    }
    compact(objects);
}

} // namespace analyzer
