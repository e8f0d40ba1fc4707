// Frame detection and removals relative to the frame.
#include "quillanorentry/analyzer/frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "platform/geometry/geometry.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/outlines.h"

namespace analyzer {

namespace {

constexpr Real kSegmentLength = 50;
constexpr Real kFrameArea = 10000;
constexpr Real kInnerCornerMargin = 50;
constexpr Real kTooLargeMargin = 100000;
constexpr int kWrapPoints = 6;
constexpr Real kStraightSideSkew = 3;
// A frame spans this share of the page's width and height at least; a mere line's outline encloses at
// most this share of its box.
constexpr Real kFrameWidthShare = 0.4L;
constexpr Real kFrameHeightShare = 0.25L;
constexpr Real kLineShare = 0.1L;
// Inside a frame: rectangles of at least this share of it may be panels; the largest together must
// fill this share of it; one of this share that is no panel is a second frame line.
constexpr Real kPanelShare = 0.02L;
constexpr Real kFilledShare = 0.75L;
constexpr Real kSecondLineShare = 0.5L;
// A closed boundary inside a frame cut by the scan that fills less than this share of what the scan
// shows of the frame is one of its panels (its inner boundary fills nearly all of it).
constexpr Real kCutPanelShare = 0.6L;

bool nearlyAxisParallel(long long truncatedAngle) {
    const long long r = truncatedAngle % 90;
    return r < 3 || r > 87;
}

// A segment long enough whose direction is within two degrees of an axis.
bool qualifies(const TPoint& a, const TPoint& b) {
    if (geometry::distance(a, b) < kSegmentLength) return false;
    Real angle = (std::atan2(b.y - a.y, b.x - a.x) / std::numbers::pi_v<Real> + 1) * 180;
    if (angle >= 360) angle -= 360;
    return nearlyAxisParallel(static_cast<long long>(angle));
}

// Pairs of long, nearly axis-parallel segments. Every listed segment is examined, the last one
// included: a traced contour ends on its start, so its last segment is the side that leads back to the
// start (the left side of a rectangle), which the frame of a clean, straight line cannot do without.
bool isFrameLike(const TPolyline& p) {
    const std::uint32_t n = p.count;
    std::vector<std::uint32_t> segments;
    for (std::uint32_t j = 1; j + 1 <= n; ++j)
        if (qualifies(p.PointArr[j], p.PointArr[j + 1])) segments.push_back(j);
    std::uint32_t pairs = 0;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const TPoint& a1 = p.PointArr[segments[s]];
        const TPoint& a2 = p.PointArr[segments[s] + 1];
        for (std::size_t t = s + 1; t < segments.size(); ++t) {
            const std::uint32_t l = segments[t];
            if (l < segments[s] + 2) continue;
            const TPoint& b1 = p.PointArr[l];
            const TPoint& b2 = p.PointArr[l + 1];
            Real angle = -1;
            TPoint at;
            if (geometry::segmentIntersectionPoint(a1, a2, b1, b2, at))
                angle = geometry::vertexAngle(at, a1, b2);
            if (nearlyAxisParallel(static_cast<long long>(std::fabs(angle)))) ++pairs;
        }
    }
    return pairs > 3;
}

// The outline straightened: Douglas-Peucker with the tolerance, on whole pixels.
TPolyline straightened(const TPolyline& p, Real tolerance) {
    std::vector<ContourPoint> points, kept;
    for (std::uint32_t k = 1; k <= p.count; ++k)
        points.push_back(
            {static_cast<std::int32_t>(p.PointArr[k].x), static_cast<std::int32_t>(p.PointArr[k].y)});
    SimplifyPolyline(points, kept, tolerance);
    TPolyline out = p;
    geometry::Polygon polygon;
    for (const ContourPoint& c : kept)
        polygon.push_back({Real(c.x), Real(c.y)});
    setPolygon(out, polygon);
    return out;
}

// Long, nearly axis-parallel sides. A rectangle straightened to its four sides has only three pairs
// of them, too few for the pair count; its four sides tell it.
// Within 3 degrees of an axis either way: a page scanned up to 2 degrees askew, whose corners the
// straightening may move by a pixel (the pair count's truncated angles allow only 2 degrees one way).
std::uint32_t longStraightSides(const TPolyline& p) {
    std::uint32_t sides = 0;
    for (std::uint32_t j = 1; j + 1 <= p.count; ++j) {
        const TPoint& a = p.PointArr[j];
        const TPoint& b = p.PointArr[j + 1];
        if (geometry::distance(a, b) < kSegmentLength) continue;
        const Real degrees = std::fabs(std::atan2(b.y - a.y, b.x - a.x)) * 180 / std::numbers::pi_v<Real>;
        const Real offAxis = std::fabs(degrees - 90 * std::round(degrees / 90));
        sides += offAxis < kStraightSideSkew;
    }
    return sides;
}

struct FrameBox {
    Real left, top, right, bottom;
    Real width() const { return right - left; }
    Real height() const { return bottom - top; }
    Real area() const { return width() * height(); }
    bool contains(const FrameBox& b) const {
        return left <= b.left && b.right <= right && top <= b.top && b.bottom <= bottom;
    }
    bool meets(const FrameBox& b) const {
        return left <= b.right && b.left <= right && top <= b.bottom && b.top <= bottom;
    }
};

FrameBox frameBoxOf(const TPolyline& p) {
    FrameBox b{1e18L, 1e18L, -1e18L, -1e18L};
    for (std::uint32_t k = 1; k <= p.count; ++k) {
        b.left = std::min(b.left, p.PointArr[k].x);
        b.top = std::min(b.top, p.PointArr[k].y);
        b.right = std::max(b.right, p.PointArr[k].x);
        b.bottom = std::max(b.bottom, p.PointArr[k].y);
    }
    return b;
}

// A frame line's boundaries are rectangles, however askew: they fill the smallest rectangle around them.
bool rectangular(const TPolyline& p) {
    const Real rect = smallestRectangle(polygonOf(p)).area();
    return rect > 0 && std::fabs(p.Area) >= 0.9L * rect;
}

bool piecesNearlyTouch(const TPolylines& pieces, Real touchDistance) {
    TRectangles boxes;
    boundingBoxes(pieces, boxes);
    for (std::uint32_t a = 2; a <= pieces.count; ++a)
        for (std::uint32_t b = a + 1; b <= pieces.count; ++b) {
            // Boxes further apart than the distance cannot hold a close pair.
            if (boxes[a].left - boxes[b].right >= touchDistance ||
                boxes[b].left - boxes[a].right >= touchDistance ||
                boxes[a].top - boxes[b].bottom >= touchDistance ||
                boxes[b].top - boxes[a].bottom >= touchDistance)
                continue;
            for (std::uint32_t i = 1; i <= pieces[a].count; ++i)
                for (std::uint32_t k = 1; k <= pieces[b].count; ++k)
                    if (geometry::distance(pieces[a].PointArr[i], pieces[b].PointArr[k]) < touchDistance)
                        return true;
        }
    return false;
}

// The points where the piece turns between horizontal and vertical. The walk runs over the piece
// followed by its first six points again, so that corners at the start are found. The piece itself
// is not changed: the repeated points would form a second loop over its start, which the crossing
// rule of the later point-in-piece tests (complex labels, sub-frame numbers) would cut out of the
// piece; a plain rectangle, all of whose points would repeat, would contain nothing at all.
TPolyline cornerPolygon(const TPolyline& piece) {
    std::vector<TPoint> walk(piece.PointArr.begin() + 1, piece.PointArr.begin() + 1 + piece.count);
    const std::uint32_t wrap = std::min<std::uint32_t>(kWrapPoints, piece.count);
    walk.insert(walk.end(), piece.PointArr.begin() + 1, piece.PointArr.begin() + 1 + wrap);
    enum { None, Horizontal, Vertical } last = None;
    TPolyline corners;
    for (std::size_t k = 0; k + 1 < walk.size(); ++k) {
        const Real dx = std::fabs(walk[k].x - walk[k + 1].x);
        const Real dy = std::fabs(walk[k].y - walk[k + 1].y);
        const auto dir = dy < dx ? Horizontal : dy > dx ? Vertical : None;
        if (dir == None) continue;
        if (last != None && dir != last) {
            // The walk wraps over the start; a corner met again closes the polygon, which must not run
            // round twice (a piece of few points is wrapped whole).
            if (corners.count > 1 && walk[k] == corners.PointArr[1]) break;
            appendPoint(corners, walk[k]);
        }
        last = dir;
    }
    return corners;
}

// Whether all points of some other candidate lie inside candidate i's bounding polygon.
bool enclosesAnother(const AnalysisLists& l, std::uint32_t i) {
    const geometry::Polygon hull = polygonOf(l.BoundingPolygons[i]);
    for (std::uint32_t j = 1; j <= l.CandidatePolylines.count; ++j) {
        if (j == i || l.CandidatePolylines[j].count == 0) continue;
        bool inside = true;
        const TPolyline& other = l.CandidatePolylines[j];
        for (std::uint32_t k = 1; k <= other.count && inside; ++k)
            inside = geometry::pointInPolygon(other.PointArr[k], hull);
        if (inside) return true;
    }
    return false;
}

} // namespace

void markFrameCandidates(TPolylines& outlines, Real straighten) {
    for (std::uint32_t i = 1; i <= outlines.count; ++i) {
        TPolyline& p = outlines[i];
        bool examine = false;
        for (std::uint32_t j = 1; j + 2 <= p.count; ++j) {
            if (p.PointArr[j].x == 0 || p.PointArr[j].y == 0) {
                p.Delete = true;
                examine = false;
                break;
            }
            if (p.Area <= kFrameArea) break;
            examine = true; // a large outline is judged once no point touches the edge
        }
        if (examine &&
            (isFrameLike(p) || (straighten > 0 && longStraightSides(straightened(p, straighten)) >= 4)))
            p.Typ = ObjType::Frame;
    }
}

std::vector<TRectangle> dropFramesCutByTheScan(TPolylines& outlines, Real width, Real height, Real straighten,
                                               Real near) {
    const std::uint32_t n = outlines.count;
    std::vector<FrameBox> boxes(n + 1);
    for (std::uint32_t i = 1; i <= n; ++i)
        boxes[i] = frameBoxOf(outlines[i]);
    std::vector<bool> inner(n + 1, false);
    std::vector<TRectangle> panels;
    for (std::uint32_t f = 1; f <= n; ++f) {
        const TPolyline& line = outlines[f];
        const FrameBox& b = boxes[f];
        if (std::fabs(line.Area) <= kFrameArea || b.width() < kFrameWidthShare * width ||
            b.height() < kFrameHeightShare * height)
            continue;
        // The contour runs through the light cells round the print: on the scan's first row or column,
        // or one beyond its last.
        if (b.left > 0 && b.top > 0 && b.right < width && b.bottom < height) continue;
        if (!isFrameLike(line) && longStraightSides(straightened(line, straighten)) < 4) continue;
        outlines[f].Delete = true;
        // A point more than near (and a pixel, for rounding) off a segment's box is not near it: only the
        // segments about a point are measured (an outline along the scan's edge may be a photograph's of
        // thousands of points, and so may the one inside it).
        std::vector<FrameBox> reach(line.count + 1);
        for (std::uint32_t m = 1; m + 1 <= line.count; ++m) {
            const TPoint &s = line.PointArr[m], &e = line.PointArr[m + 1];
            reach[m] = {std::min(s.x, e.x) - near - 1, std::min(s.y, e.y) - near - 1,
                        std::max(s.x, e.x) + near + 1, std::max(s.y, e.y) + near + 1};
        }
        for (std::uint32_t g = 1; g <= n; ++g) {
            if (g == f || inner[g] || !b.contains(boxes[g]) || boxes[g].area() < kPanelShare * b.area() ||
                !rectangular(outlines[g]))
                continue;
            std::uint32_t close = 0;
            for (std::uint32_t k = 1; k <= outlines[g].count; ++k) {
                const TPoint& q = outlines[g].PointArr[k];
                for (std::uint32_t m = 1; m + 1 <= line.count; ++m) {
                    const FrameBox& r = reach[m];
                    if (q.x < r.left || q.x > r.right || q.y < r.top || q.y > r.bottom) continue;
                    if (geometry::pointToSegment(q, line.PointArr[m], line.PointArr[m + 1]).distance < near) {
                        ++close;
                        break;
                    }
                }
            }
            inner[g] = 4 * close >= outlines[g].count;
            // A panel fills a part of what is left of the frame; its inner boundary nearly all of it.
            if (inner[g] && boxes[g].area() < kCutPanelShare * b.area()) {
                TRectangle panel;
                panel.Typ = ObjType::Frame;
                panel.left = boxes[g].left;
                panel.top = boxes[g].top;
                panel.right = boxes[g].right;
                panel.bottom = boxes[g].bottom;
                panels.push_back(panel);
            }
        }
    }
    for (std::uint32_t g = 1; g <= n; ++g)
        if (inner[g]) outlines[g].Delete = true;
    return panels;
}

void dropEdgesOfTheBed(TPolylines& outlines, const DarkMask& mask, Real reach) {
    constexpr int kSamples = 16; // a side's
    for (std::uint32_t i = 1; i <= outlines.count; ++i) {
        TPolyline& p = outlines[i];
        if (p.Delete || p.Typ != ObjType::Frame) continue;
        const FrameBox b = frameBoxOf(p);
        int seen = 0, dark = 0;
        auto sample = [&](Real x, Real y) {
            const int cx = int(std::lround(x)), cy = int(std::lround(y));
            if (cx < 1 || cy < 1 || cx > mask.width - 2 || cy > mask.height - 2) return;
            ++seen;
            dark += mask.dark(cx, cy);
        };
        for (int k = 1; k <= kSamples; ++k) {
            const Real t = Real(k) / (kSamples + 1);
            const Real x = b.left + t * (b.right - b.left), y = b.top + t * (b.bottom - b.top);
            sample(x, b.top - reach);
            sample(x, b.bottom + reach);
            sample(b.left - reach, y);
            sample(b.right + reach, y);
        }
        if (seen >= kSamples && 5 * dark >= 4 * seen) p.Delete = true;
    }
}

std::vector<ConfirmedFrame> confirmFrameOutlines(TPolylines& outlines, const std::vector<TRectangle>& pages,
                                                 Real minFigure) {
    const std::uint32_t n = outlines.count;
    std::vector<FrameBox> boxes(n + 1);
    std::vector<bool> candidate(n + 1, false);
    for (std::uint32_t i = 1; i <= n; ++i) {
        boxes[i] = frameBoxOf(outlines[i]);
        candidate[i] = outlines[i].Typ == ObjType::Frame && !outlines[i].Delete;
    }
    auto larger = [&](std::uint32_t g) {
        return !outlines[g].Delete && std::max(boxes[g].width(), boxes[g].height()) >= minFigure;
    };
    // The page an outline lies on: the one holding its middle.
    auto pageOf = [&](std::uint32_t g) {
        const Real x = (boxes[g].left + boxes[g].right) / 2;
        for (std::size_t k = 0; k < pages.size(); ++k)
            if (x >= pages[k].left && x <= pages[k].right) return k;
        return pages.size();
    };
    // Frames in shape: large for their page and rectangular.
    std::vector<bool> shaped(n + 1, false);
    for (std::uint32_t f = 1; f <= n; ++f) {
        if (!candidate[f]) continue;
        const std::size_t k = pageOf(f);
        if (k == pages.size()) continue;
        const FrameBox& b = boxes[f];
        shaped[f] = b.width() >= kFrameWidthShare * (pages[k].right - pages[k].left) &&
                    b.height() >= kFrameHeightShare * (pages[k].bottom - pages[k].top) &&
                    rectangular(outlines[f]);
    }
    // Each frame is judged by what it encloses: far more of the larger outlines of its page lie inside
    // it than outside it and outside every other frame in shape (a second plate on the page, the other
    // page of a spread).
    std::vector<ConfirmedFrame> frames;
    for (std::uint32_t f = 1; f <= n; ++f) {
        if (!shaped[f]) continue;
        const FrameBox& b = boxes[f];
        bool within = false;
        for (const ConfirmedFrame& c : frames)
            within = within || boxes[c.outline].contains(b);
        if (within) continue;
        const std::size_t page = pageOf(f);
        Real inside = 0, outside = 0;
        for (std::uint32_t g = 1; g <= n; ++g) {
            if (g == f || !larger(g) || candidate[g]) continue;
            if (b.contains(boxes[g])) {
                inside += boxes[g].area();
                continue;
            }
            if (b.meets(boxes[g]) || pageOf(g) != page) continue;
            bool framed = false;
            for (std::uint32_t h = 1; h <= n && !framed; ++h)
                framed = h != f && shaped[h] && !b.contains(boxes[h]) && boxes[h].contains(boxes[g]);
            if (!framed) outside += boxes[g].area();
        }
        if (inside > 0 && inside >= 3 * outside) frames.push_back({f, {}});
    }
    // Inside each, the largest rectangular frame-like outlines: its inner boundary or its panels, when
    // they fill it.
    for (ConfirmedFrame& c : frames) {
        const std::uint32_t frame = c.outline;
        // Rectangles inside it, frame-like to the pair count or not: a line askew may keep its inner
        // boundary from the count while its outer one passes.
        std::vector<std::uint32_t> inner;
        const Real frameArea = std::fabs(outlines[frame].Area);
        for (std::uint32_t g = 1; g <= n; ++g)
            if (g != frame && !outlines[g].Delete && boxes[frame].contains(boxes[g]) &&
                std::fabs(outlines[g].Area) >= kPanelShare * frameArea && rectangular(outlines[g]))
                inner.push_back(g);
        Real filled = 0;
        for (std::uint32_t g : inner) {
            bool outermost = true;
            for (std::uint32_t h : inner)
                outermost = outermost && !(h != g && boxes[h].contains(boxes[g]));
            if (!outermost) continue;
            c.pieces.push_back(g);
            filled += std::fabs(outlines[g].Area);
        }
        if (filled < kFilledShare * frameArea) c.pieces.clear();
        // A second line just inside the frame would enclose every figure.
        for (std::uint32_t g : inner)
            if (std::find(c.pieces.begin(), c.pieces.end(), g) == c.pieces.end() &&
                std::fabs(outlines[g].Area) >= kSecondLineShare * frameArea)
                outlines[g].Delete = true;
    }
    for (std::uint32_t i = 1; i <= n; ++i) {
        bool piece = false;
        for (const ConfirmedFrame& c : frames)
            piece =
                piece || c.outline == i || std::find(c.pieces.begin(), c.pieces.end(), i) != c.pieces.end();
        if (piece)
            outlines[i].Typ = ObjType::Frame;
        else if (candidate[i])
            outlines[i].Typ = TPolyline{}.Typ;
    }
    // Lines round the figures are judged on each page alone.
    if (pages.size() == 1) {
        dropLinesAroundTheFigures(outlines, pages[0].right - pages[0].left, pages[0].bottom - pages[0].top,
                                  minFigure);
    } else {
        for (std::size_t k = 0; k < pages.size(); ++k) {
            TPolylines onPage;
            std::vector<std::uint32_t> index;
            for (std::uint32_t i = 1; i <= n; ++i)
                if (pageOf(i) == k) {
                    onPage.append(outlines[i]);
                    index.push_back(i);
                }
            dropLinesAroundTheFigures(onPage, pages[k].right - pages[k].left, pages[k].bottom - pages[k].top,
                                      minFigure);
            for (std::size_t j = 0; j < index.size(); ++j)
                outlines[index[j]].Delete = onPage[std::uint32_t(j) + 1].Delete;
        }
    }
    return frames;
}

bool confirmFrames(TPolylines& outlines, Real pageWidth, Real pageHeight, Real minFigure) {
    TRectangle page;
    page.right = pageWidth;
    page.bottom = pageHeight;
    return !confirmFrameOutlines(outlines, {page}, minFigure).empty();
}

void dropLinesAroundTheFigures(TPolylines& outlines, Real pageWidth, Real pageHeight, Real minFigure) {
    const std::uint32_t n = outlines.count;
    std::vector<FrameBox> boxes(n + 1);
    for (std::uint32_t i = 1; i <= n; ++i)
        boxes[i] = frameBoxOf(outlines[i]);
    for (std::uint32_t f = 1; f <= n; ++f) {
        if (outlines[f].Delete || outlines[f].Typ == ObjType::Frame) continue;
        const FrameBox& b = boxes[f];
        const Real area = std::fabs(geometry::signedArea(polygonOf(outlines[f])));
        if (b.width() < kFrameWidthShare * pageWidth || b.height() < kFrameHeightShare * pageHeight ||
            area > kLineShare * b.area())
            continue;
        Real inside = 0, outside = 0;
        for (std::uint32_t g = 1; g <= n; ++g) {
            if (g == f || outlines[g].Delete || std::max(boxes[g].width(), boxes[g].height()) < minFigure)
                continue;
            if (b.contains(boxes[g]))
                inside += boxes[g].area();
            else if (!b.meets(boxes[g]))
                outside += boxes[g].area();
        }
        if (inside > 0 && inside >= 3 * outside) outlines[f].Delete = true;
    }
}

void findFrame(AnalysisLists& l, Real touchDistance) {
    l.FramePieces.clear();
    for (std::uint32_t i = 1; i <= l.OutlinePolylines.count; ++i) {
        TPolyline& p = l.OutlinePolylines[i];
        if (p.Typ != ObjType::Frame || p.Delete) continue;
        l.FramePieces.append(p);
        p.Delete = true;
    }
    l.FramePolygon = TPolyline{};
    if (l.FramePieces.count > 0) {
        if (!piecesNearlyTouch(l.FramePieces, touchDistance)) {
            l.FramePolygon = l.FramePieces[1];
            l.FramePieces.clear();
        } else {
            l.FramePieces.Arr.erase(l.FramePieces.Arr.begin() + 1);
            --l.FramePieces.count;
        }
    }
    l.SubFramePolygons.clear();
    for (std::uint32_t k = 1; k <= l.FramePieces.count; ++k)
        l.SubFramePolygons.append(cornerPolygon(l.FramePieces[k]));
    if (l.FramePieces.count > 0) {
        geometry::Polygon all;
        for (std::uint32_t k = 1; k <= l.FramePieces.count; ++k) {
            const geometry::Polygon piece = polygonOf(l.FramePieces[k]);
            all.insert(all.end(), piece.begin(), piece.end());
        }
        setPolygon(l.FramePolygon, all);
    }
    if (l.FramePolygon.count > 0) {
        setPolygon(l.FramePolygon, geometry::convexHull(polygonOf(l.FramePolygon)));
        l.FramePolygon.Area = geometry::signedArea(polygonOf(l.FramePolygon));
    }
    TPolylines one;
    one.append(l.FramePolygon);
    TRectangles box;
    boundingBoxes(one, box);
    const TRectangle old = l.FrameRect;
    l.FrameRect = TRectangle{};
    l.FrameRect.Name = old.Name;
    l.FrameRect.Typ = ObjType::Frame;
    l.FrameRect.left = box[1].left;
    l.FrameRect.top = box[1].top;
    l.FrameRect.right = box[1].right;
    l.FrameRect.bottom = box[1].bottom;
}

void findPageFrames(AnalysisLists& l, const std::vector<ConfirmedFrame>& frames,
                    const std::vector<TRectangle>& pages, Real touchDistance) {
    TPolylines& outlines = l.OutlinePolylines;
    l.FramePieces.clear();
    auto middleX = [](const FrameBox& b) { return (b.left + b.right) / 2; };
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const TRectangle& page = pages[k];
        auto onPage = [&](const FrameBox& b) { return middleX(b) >= page.left && middleX(b) <= page.right; };
        std::vector<const ConfirmedFrame*> own;
        for (const ConfirmedFrame& c : frames)
            if (onPage(frameBoxOf(outlines[c.outline]))) own.push_back(&c);
        std::sort(own.begin(), own.end(), [&](const ConfirmedFrame* a, const ConfirmedFrame* b) {
            return frameBoxOf(outlines[a->outline]).top < frameBoxOf(outlines[b->outline]).top;
        });
        for (const ConfirmedFrame* c : own) {
            // Its panels, its inner boundary, or the frame line itself.
            if (c->pieces.empty()) {
                l.FramePieces.append(outlines[c->outline]);
            } else {
                for (std::uint32_t g : c->pieces)
                    l.FramePieces.append(outlines[g]);
            }
            for (std::uint32_t g : c->pieces)
                outlines[g].Delete = true;
            outlines[c->outline].Delete = true;
        }
        if (!own.empty() || pages.size() < 2) continue;
        // A page without a frame is read as one part: the print on it.
        FrameBox print{1e18L, 1e18L, -1e18L, -1e18L};
        for (std::uint32_t i = 1; i <= outlines.count; ++i) {
            const FrameBox b = frameBoxOf(outlines[i]);
            if (outlines[i].Delete || outlines[i].count == 0 || !onPage(b) || b.left <= 1 || b.top <= 1)
                continue;
            print = {std::min(print.left, b.left), std::min(print.top, b.top), std::max(print.right, b.right),
                     std::max(print.bottom, b.bottom)};
        }
        if (print.right < print.left) continue;
        const Real margin = touchDistance;
        print = {std::max(page.left, print.left - margin), std::max(page.top, print.top - margin),
                 std::min(page.right, print.right + margin), std::min(page.bottom, print.bottom + margin)};
        TPolyline part;
        part.Typ = ObjType::Frame;
        setPolygon(part, {{print.left, print.top},
                          {print.right, print.top},
                          {print.right, print.bottom},
                          {print.left, print.bottom},
                          {print.left, print.top}});
        part.Area = geometry::signedArea(polygonOf(part));
        l.FramePieces.append(part);
    }
    l.SubFramePolygons.clear();
    for (std::uint32_t k = 1; k <= l.FramePieces.count; ++k)
        l.SubFramePolygons.append(cornerPolygon(l.FramePieces[k]));
    geometry::Polygon all;
    for (std::uint32_t k = 1; k <= l.FramePieces.count; ++k) {
        const geometry::Polygon piece = polygonOf(l.FramePieces[k]);
        all.insert(all.end(), piece.begin(), piece.end());
    }
    l.FramePolygon = TPolyline{};
    if (!all.empty()) {
        setPolygon(l.FramePolygon, geometry::convexHull(all));
        l.FramePolygon.Area = geometry::signedArea(polygonOf(l.FramePolygon));
    }
    const FrameBox b = frameBoxOf(l.FramePolygon);
    const TRectangle old = l.FrameRect;
    l.FrameRect = TRectangle{};
    l.FrameRect.Name = old.Name;
    l.FrameRect.Typ = ObjType::Frame;
    l.FrameRect.left = l.FramePolygon.count > 0 ? b.left : 10000000;
    l.FrameRect.top = l.FramePolygon.count > 0 ? b.top : 10000000;
    l.FrameRect.right = l.FramePolygon.count > 0 ? b.right : -10000000;
    l.FrameRect.bottom = l.FramePolygon.count > 0 ? b.bottom : -10000000;
}

void makeSubFrameRects(AnalysisLists& l) {
    boundingBoxes(l.SubFramePolygons, l.SubFrameRects);
    for (std::uint32_t k = 1; k <= l.SubFrameRects.count; ++k) {
        TRectangle& r = l.SubFrameRects[k];
        r.MiddleX = r.MiddleY = 0;
        const TPolyline& corners = l.SubFramePolygons[k];
        for (std::uint32_t i = 1; i <= corners.count; ++i) {
            const TPoint& p = corners.PointArr[i];
            if (r.left + kInnerCornerMargin < p.x && p.x < r.right - kInnerCornerMargin) r.MiddleX = p.x;
            if (r.top + kInnerCornerMargin < p.y && p.y < r.bottom - kInnerCornerMargin) r.MiddleY = p.y;
        }
    }
}

// A ring's inner boundary fills at least this share of its box.
constexpr Real kRingHoleShare = 0.4L;
// A mark whose width and height differ by less than this share of the larger is round.
constexpr Real kRoundShare = 0.15L;
// Digits are no wider than this many times their height (two run together).
constexpr Real kWideMark = 1.3L;
// A number circled by a reader fills this share of the ring's height at least.
constexpr Real kRingNumberShare = 0.35L;

void flagCandidate(AnalysisLists& l, std::uint32_t i) {
    l.CandidatePolylines[i].Delete = true;
    l.BoundingPolygons[i].Delete = true;
    l.CandidateRects[i].Delete = true;
}

void compactCandidates(AnalysisLists& l) {
    compact(l.CandidatePolylines);
    compact(l.BoundingPolygons);
    compact(l.CandidateRects);
}

void removeTooLarge(AnalysisLists& l) {
    if (l.FrameRect.Area <= kTooLargeMargin) return;
    const Real limit = l.FrameRect.Area - kTooLargeMargin;
    const bool framed = l.FramePolygon.count > 0;
    for (std::uint32_t i = 1; i <= l.CandidatePolylines.count; ++i) {
        if (l.CandidatePolylines[i].Area <= limit) continue;
        if (framed || enclosesAnother(l, i)) flagCandidate(l, i);
    }
    compactCandidates(l);
}

void removeOutsideFrame(AnalysisLists& l) {
    const TRectangle& f = l.FrameRect;
    for (std::uint32_t i = 1; i <= l.CandidatePolylines.count; ++i) {
        const TPolyline& p = l.CandidatePolylines[i];
        for (std::uint32_t k = 1; k <= p.count; ++k) {
            const TPoint& q = p.PointArr[k];
            if (q.x < f.left || q.x > f.right || q.y < f.top || q.y > f.bottom) {
                flagCandidate(l, i);
                break;
            }
        }
    }
    compactCandidates(l);
}

void removeRingsRoundNumbers(AnalysisLists& l, Real widest, Real largest, Real charMin, Real charMax) {
    const std::uint32_t n = l.CandidatePolylines.count;
    auto length = [](const TPolyline& p) {
        Real sum = 0;
        for (std::uint32_t k = 1; k <= p.count; ++k) {
            const TPoint& a = p.PointArr[k];
            const TPoint& b = p.PointArr[k == p.count ? 1 : k + 1];
            sum += std::hypot(b.x - a.x, b.y - a.y);
        }
        return sum;
    };
    auto within = [](const TRectangle& inner, const TRectangle& outer) {
        return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
               inner.bottom <= outer.bottom;
    };
    auto area = [](const TRectangle& r) { return (r.right - r.left) * (r.bottom - r.top); };
    // Outlines by their left side: what lies within a ring starts within its width, so a page of
    // thousands of characters is not searched once for each of them.
    std::vector<std::uint32_t> byLeft(n);
    for (std::uint32_t k = 0; k < n; ++k)
        byLeft[k] = k + 1;
    std::sort(byLeft.begin(), byLeft.end(), [&](std::uint32_t a, std::uint32_t b) {
        return l.CandidateRects[a].left < l.CandidateRects[b].left;
    });
    auto startingWithin = [&](const TRectangle& r) {
        auto first = std::lower_bound(byLeft.begin(), byLeft.end(), r.left,
                                      [&](std::uint32_t k, Real x) { return l.CandidateRects[k].left < x; });
        auto last = std::upper_bound(first, byLeft.end(), r.right,
                                     [&](Real x, std::uint32_t k) { return x < l.CandidateRects[k].left; });
        return std::pair(first, last);
    };
    for (std::uint32_t i = 1; i <= n; ++i) {
        const TRectangle& ring = l.CandidateRects[i];
        const Real w = ring.right - ring.left, h = ring.bottom - ring.top;
        if (l.CandidatePolylines[i].Delete || std::max(w, h) > largest) continue;
        // Its inner boundary: the largest outline within it, most of its box.
        std::uint32_t hole = 0;
        const auto [ringFirst, ringLast] = startingWithin(ring);
        for (auto it = ringFirst; it != ringLast; ++it) {
            const std::uint32_t j = *it;
            if (j != i && !l.CandidatePolylines[j].Delete && within(l.CandidateRects[j], ring) &&
                area(l.CandidateRects[j]) >= kRingHoleShare * area(ring) &&
                (hole == 0 || area(l.CandidateRects[j]) > area(l.CandidateRects[hole]) ||
                 (area(l.CandidateRects[j]) == area(l.CandidateRects[hole]) && j < hole)))
                hole = j;
        }
        const TPolyline& outer = l.CandidatePolylines[i];
        TRectangle room;
        if (hole != 0) {
            const TPolyline& inner = l.CandidatePolylines[hole];
            const Real line = 2 *
                              (std::fabs(geometry::signedArea(polygonOf(outer))) -
                               std::fabs(geometry::signedArea(polygonOf(inner)))) /
                              std::max<Real>(1, length(outer) + length(inner));
            if (line > widest) continue;
            room = l.CandidateRects[hole];
        } else {
            // A ring the scan broke open where the pencil ran light: a thin stroke round the number,
            // whose outline runs along both its sides (twice its length round its area).
            const Real line =
                2 * std::fabs(geometry::signedArea(polygonOf(outer))) / std::max<Real>(1, length(outer));
            if (line > widest) continue;
            room = ring;
            room.left += line;
            room.top += line;
            room.right -= line;
            room.bottom -= line;
        }
        // What it holds: characters only, standing side by side in its middle and filling much of
        // its height, as a reader circles a number. A find drawn in outline holds lines of its own
        // (lying strokes, the dashes of its axis one above the other, a bead's inner circle).
        std::vector<std::uint32_t> marks;
        bool other = false;
        const auto [roomFirst, roomLast] = startingWithin(room);
        for (auto it = roomFirst; it != roomLast && !other; ++it) {
            const std::uint32_t k = *it;
            if (k == i || k == hole || l.CandidatePolylines[k].Delete || !within(l.CandidateRects[k], room))
                continue;
            const Real kh = l.CandidateRects[k].bottom - l.CandidateRects[k].top,
                       kw = l.CandidateRects[k].right - l.CandidateRects[k].left;
            // No digit is as wide as tall: a round mark is the hole of a bead drawn in two lines.
            other =
                kh > charMax || kw > kWideMark * kh || std::fabs(kw - kh) <= kRoundShare * std::max(kw, kh);
            // Round a ring broken open, the number stands outside its stroke; a letter's counter (an
            // "A"'s) lies within its outline.
            if (hole == 0 && !other)
                other = geometry::pointInPolygon({(l.CandidateRects[k].left + l.CandidateRects[k].right) / 2,
                                                  (l.CandidateRects[k].top + l.CandidateRects[k].bottom) / 2},
                                                 polygonOf(outer));
            marks.push_back(k);
        }
        if (other || marks.empty()) continue;
        TRectangle held = l.CandidateRects[marks[0]];
        for (std::uint32_t k : marks) {
            held.left = std::min(held.left, l.CandidateRects[k].left);
            held.top = std::min(held.top, l.CandidateRects[k].top);
            held.right = std::max(held.right, l.CandidateRects[k].right);
            held.bottom = std::max(held.bottom, l.CandidateRects[k].bottom);
        }
        const Real middle = (held.top + held.bottom) / 2, centreX = (held.left + held.right) / 2;
        bool row = held.bottom - held.top >= charMin &&
                   held.bottom - held.top >= kRingNumberShare * (room.bottom - room.top) &&
                   std::fabs(middle - (room.top + room.bottom) / 2) <= (room.bottom - room.top) / 6 &&
                   std::fabs(centreX - (room.left + room.right) / 2) <= (room.right - room.left) / 6;
        for (std::uint32_t k : marks)
            row = row && l.CandidateRects[k].top <= middle && l.CandidateRects[k].bottom >= middle;
        if (!row) continue;
        flagCandidate(l, i);
        if (hole != 0) flagCandidate(l, hole);
    }
    compactCandidates(l);
}

void removeNested(AnalysisLists& l) {
    const std::uint32_t n = l.CandidatePolylines.count;
    // Only an outline whose box starts within another's can lie inside it: the candidates are sought by
    // their box's left edge (a page of thousands of outlines made the pairs of all of them quadratic). An
    // outline without points lies inside any.
    std::vector<std::uint32_t> byLeft, empty;
    for (std::uint32_t j = 1; j <= n; ++j)
        (l.CandidatePolylines[j].count > 0 ? byLeft : empty).push_back(j);
    const auto leftOf = [&](std::uint32_t j) { return l.CandidateRects[j].left; };
    std::sort(byLeft.begin(), byLeft.end(), [&](std::uint32_t a, std::uint32_t b) {
        return leftOf(a) < leftOf(b) || (leftOf(a) == leftOf(b) && a < b);
    });
    for (std::uint32_t i = 1; i <= n; ++i) {
        if (l.BoundingPolygons[i].Delete) continue;
        const TRectangle& outer = l.CandidateRects[i];
        // The hull's edges in bands, made for the first outline within its box: a find's hull holds the
        // hundreds of pieces of its hatching, each point of them tested.
        std::optional<geometry::PolygonBands> hull;
        const auto inside = [&](std::uint32_t j) {
            if (j == i || l.BoundingPolygons[j].Delete) return;
            const TPolyline& inner = l.CandidatePolylines[j];
            const TRectangle& box = l.CandidateRects[j];
            // A point inside a polygon lies within its box: boxes that do not nest cannot contain.
            if (inner.count > 0 && (box.left < outer.left || box.right > outer.right || box.top < outer.top ||
                                    box.bottom > outer.bottom))
                return;
            if (!hull) hull.emplace(polygonOf(l.BoundingPolygons[i]));
            bool allInside = true;
            for (std::uint32_t k = 1; k <= inner.count && allInside; ++k)
                allInside = hull->contains(inner.PointArr[k]);
            if (allInside) flagCandidate(l, j);
        };
        auto it = std::lower_bound(byLeft.begin(), byLeft.end(), outer.left,
                                   [&](std::uint32_t j, Real left) { return leftOf(j) < left; });
        for (; it != byLeft.end() && leftOf(*it) <= outer.right; ++it)
            inside(*it);
        for (const std::uint32_t j : empty)
            inside(j);
    }
    compactCandidates(l);
}

} // namespace analyzer
