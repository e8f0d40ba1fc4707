// From the contour list to outline polylines: conversion, Douglas-Peucker simplification, area filter.
#include "quillanorentry/analyzer/outlines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/geometry/geometry.h"
#include "quillanorentry/analyzer/lists.h"

namespace analyzer {

void traceOutlineSpans(DarkMask& mask, int quality, TracedOutlines& traced) {
    traceOutlinesOnMask(mask, quality, traced.contours);
    traced.deleted.assign(traced.contours.spans.size(), 0);
    traced.simplified.assign(traced.contours.spans.size(), 0);
    traced.joined.clear();
}

void traceSpans(const std::vector<ContourPoint>& contours, TracedOutlines& traced) {
    traced.contours.points = contours;
    std::vector<ContourSpan>& spans = traced.contours.spans;
    spans.clear();
    // A run of separators opens the next contour; points before the first belong to none.
    bool previousWasSeparator = false;
    for (std::size_t k = 0; k < contours.size(); ++k) {
        const bool sep = contours[k] == kSeparator;
        if (sep) {
            if (!previousWasSeparator) spans.push_back({std::uint32_t(k + 1), 0});
        } else if (!spans.empty()) {
            if (spans.back().count++ == 0) spans.back().first = std::uint32_t(k);
        }
        previousWasSeparator = sep;
    }
    traced.deleted.assign(spans.size(), 0);
    traced.simplified.assign(spans.size(), 0);
    traced.joined.clear();
}

void tracedToPolylines(const TracedOutlines& traced, TPolylines& outlines) {
    const std::vector<ContourSpan>& spans = traced.contours.spans;
    outlines.Arr.clear();
    outlines.Arr.reserve(spans.size() + 1 + traced.joined.count);
    outlines.Arr.emplace_back();
    for (std::size_t i = 0; i < spans.size(); ++i) {
        TPolyline& polyline = outlines.Arr.emplace_back();
        polyline.count = spans[i].count;
        polyline.Delete = traced.deleted[i] != 0;
        polyline.PointArr.reserve(std::size_t(spans[i].count) + 1);
        for (std::uint32_t k = 0; k < spans[i].count; ++k) {
            const ContourPoint& q = traced.contours.points[spans[i].first + k];
            polyline.PointArr.push_back({Real(q.x), Real(q.y)});
        }
    }
    for (std::uint32_t i = 1; i <= traced.joined.count; ++i)
        outlines.Arr.push_back(traced.joined.Arr[i]);
    outlines.count = std::uint32_t(outlines.Arr.size() - 1);
}

void ContoursToPolylines(const std::vector<ContourPoint>& contours, TPolylines& outlines) {
    TracedOutlines traced;
    traceSpans(contours, traced);
    tracedToPolylines(traced, outlines);
}

namespace {

// Douglas-Peucker's marks and sections, kept from one contour to the next.
struct SimplifyWork {
    std::vector<bool> keep;
    std::vector<std::pair<std::size_t, std::size_t>> sections;
};

// Points of a page lie from 0 to below this each way: the sums below fit 64 bits and doubles hold them
// whole.
constexpr std::int32_t kPagePoints = 1 << 16;
// Half a pixel's diagonal and a little more.
constexpr double kHalfDiagonal = 0.70711;

// The nearest whole number to n / d (n >= 0, d > 0) into q, or false when it lies halfway between two.
// For n below 2^51 the double quotient is off by far less than a half, so the whole number nearest to it
// is off by one at most (only beside a half), which one step mends.
bool roundedQuotient(long long n, long long d, double inverse, long long& q) {
    long long whole = static_cast<long long>(double(n) * inverse + 0.5);
    long long rest = n - whole * d;
    if (2 * rest > d) {
        ++whole;
        rest -= d;
    } else if (2 * rest < -d) {
        --whole;
        rest += d;
    }
    if (2 * rest == d || 2 * rest == -d) return false;
    q = whole;
    return true;
}

// The kept points of p[0, n) written to out in order (out may be p: a point is written at or before its
// own place, once every point is judged); their number.
// The foot of a point on the chord is rounded as the long double quotient and the double it is carried
// in round it: on a page (points below kPagePoints) its exact value n / len2 lies 1 / (2 len2) or more
// off a half, or on one, and that arithmetic errs by far less (under 2^-45): away from a half the
// integer quotient rounds it alike, and on a half the floating arithmetic itself is asked. Every point
// of every section is judged, and the long double division was most of the simplification's cost.
std::uint32_t simplify(const ContourPoint* p, std::size_t n, ContourPoint* out, Real tolerance,
                       SimplifyWork& work) {
    if (n < 2) return 0;
    const Real limit = tolerance * tolerance;
    bool onPage = true;
    for (std::size_t k = 0; k < n && onPage; ++k)
        onPage = p[k].x >= 0 && p[k].y >= 0 && p[k].x < kPagePoints && p[k].y < kPagePoints;
    std::vector<bool>& keep = work.keep;
    keep.assign(n, false);
    keep[0] = keep[n - 1] = true;
    auto& sections = work.sections;
    sections.assign(1, {0, n - 1});
    while (!sections.empty()) {
        const auto [i, j] = sections.back();
        sections.pop_back();
        if (j <= i + 1) continue;
        const long long ux = (long long)p[j].x - p[i].x, uy = (long long)p[j].y - p[i].y;
        const long long len2 = ux * ux + uy * uy;
        const double inverse = len2 > 0 ? 1.0 / double(len2) : 0.0, chord = std::sqrt(double(len2));
        long long best = 0;
        // A point whose rounded foot lies no further from it than best: its distance from the chord
        // (|cross| / chord) is at most this many chords' lengths (the rounding moves the foot by half a
        // pixel each way at most), so it can take no point's place.
        double within = -1;
        std::size_t winner = i;
        for (std::size_t k = i + 1; k < j; ++k) {
            const long long wx = (long long)p[k].x - p[i].x, wy = (long long)p[k].y - p[i].y;
            const long long b = wx * ux + wy * uy;
            long long dx, dy;
            if (b <= 0) {
                dx = wx;
                dy = wy;
            } else if (b > len2) {
                dx = (long long)p[k].x - p[j].x;
                dy = (long long)p[k].y - p[j].y;
            } else {
                const long long cross = wx * uy - wy * ux;
                if (onPage && double(cross < 0 ? -cross : cross) <= within) continue;
                long long qx = 0, qy = 0;
                if (!onPage || !roundedQuotient(p[i].x * len2 + ux * b, len2, inverse, qx) ||
                    !roundedQuotient(p[i].y * len2 + uy * b, len2, inverse, qy)) {
                    const Real t = Real(b) / Real(len2);
                    // Rounded to the nearest whole number, halves to the even one (the default rounding
                    // mode).
                    qx = std::llrint(static_cast<double>(Real(ux) * t + p[i].x));
                    qy = std::llrint(static_cast<double>(Real(uy) * t + p[i].y));
                }
                dx = p[k].x - qx;
                dy = p[k].y - qy;
            }
            const long long d = dx * dx + dy * dy;
            if (d > best) {
                best = d;
                winner = k;
                within = (std::sqrt(double(best)) - kHalfDiagonal) * chord * (1 - 1e-9);
            }
        }
        if (Real(best) > limit) {
            keep[winner] = true;
            sections.push_back({winner, j});
            sections.push_back({i, winner});
        }
    }
    std::uint32_t kept = 0;
    for (std::size_t k = 0; k < n; ++k)
        if (keep[k]) out[kept++] = p[k];
    return kept;
}

} // namespace

std::uint32_t SimplifyPolyline(const std::vector<ContourPoint>& p, std::vector<ContourPoint>& output,
                               Real tolerance) {
    if (p.size() < 2) return 0;
    SimplifyWork work;
    output.resize(p.size());
    const std::uint32_t n = simplify(p.data(), p.size(), output.data(), tolerance, work);
    output.resize(n);
    return n;
}

void CreateSimplifiedPolylines(TPolylines& outlines) {
    std::vector<ContourPoint> points, kept;
    for (std::uint32_t i = 1; i <= outlines.count; ++i) {
        TPolyline& polyline = outlines.Arr[i];
        if (polyline.count <= 2) continue;
        points.clear();
        for (std::uint32_t k = 1; k <= polyline.count; ++k)
            points.push_back({static_cast<std::int32_t>(polyline.PointArr[k].x),
                              static_cast<std::int32_t>(polyline.PointArr[k].y)});
        const std::uint32_t n = SimplifyPolyline(points, kept, 0);
        polyline.PointArr.resize(1);
        for (std::uint32_t k = 0; k < n; ++k)
            polyline.PointArr.push_back({Real(kept[k].x), Real(kept[k].y)});
        polyline.count = n;
    }
}

namespace {

void simplifySpan(TracedOutlines& traced, std::size_t i, SimplifyWork& work) {
    if (traced.simplified[i]) return;
    traced.simplified[i] = 1;
    ContourSpan& span = traced.contours.spans[i];
    if (span.count <= 2) return;
    ContourPoint* p = traced.contours.points.data() + span.first;
    span.count = simplify(p, span.count, p, 0, work);
}

} // namespace

void simplifyOutlines(TracedOutlines& traced) {
    SimplifyWork work;
    for (std::size_t i = 0; i < traced.contours.spans.size(); ++i)
        simplifySpan(traced, i, work);
}

void areaFilter(TPolylines& list, std::uint32_t minArea) {
    for (std::uint32_t i = 1; i <= list.count; ++i) {
        TPolyline& polyline = list.Arr[i];
        polyline.Area = geometry::signedArea(polygonOf(polyline));
        if (polyline.Area <= Real(minArea)) polyline.Delete = true;
    }
    compact(list);
}

namespace {

// Every fifth cell of every fifth row tells the paper's and the ink's levels.
constexpr int kLevelStep = 5;
constexpr double kOutlineInkShare = 0.01;
constexpr double kStrongShare = 0.45;
constexpr double kStrongCells = 0.1;
// A pencil's stroke: fewer than this share of its dark cells reach kInkLike of the way to the ink, on
// scans of kPencilDpi and finer, its stroke at least kPencilWidthMm wide: a hairline of print, blurred
// by the scanner, lies as grey over two pixels.
constexpr double kInkLike = 0.8;
constexpr double kInkLikeCells = 0.01;
constexpr int kPencilDpi = 200;
constexpr double kPencilWidthMm = 0.2;
// A pencil's stroke is no wider than this (millimetres); wider grey is a photograph's.
constexpr double kPencilWidestMm = 0.6;
// A pencil's ring round a number: its box holds the number's ink, so the ring is judged by the cells
// within kPencilWidestMm of its contour, when its box is no wider nor higher than kRingMm and
// dark in less than kRingFill of its cells (a letter or a digit of print fills more). Its stroke is
// then no wider than kRingWidestMm: wider grey by the contour is a photograph's.
constexpr double kRingMm = 15;
constexpr double kRingFill = 0.35;
constexpr double kRingWidestMm = 0.5;
// A ring's inner boundary fills at least this share of its box.
constexpr Real kRingHoleShare = 0.4L;
// A ring's contour runs along pencil over this share of its length at least, along print over this
// share at most; its inner boundary over kHolePrintTrace (where the ring touches or crosses a figure's
// line: round the outside the pencil is cut off the figure instead).
constexpr Real kAllRoundShare = 0.6L;
constexpr Real kPrintTrace = 0.05L;
constexpr Real kHolePrintTrace = 0.25L;
// The line beside a contour is sampled this far apart along it (millimetres).
constexpr double kBesideStepMm = 0.2;
// A ring round a number is this wide and high at least (millimetres); a letter's counter is smaller.
constexpr Real kRingLeastMm = 2.5L;
// A pencil's line cut off print: the stretch off the print runs along pencil over this share of it, is
// this long at least (millimetres), its ends no further apart than this share of its extent; the rest
// of the outline runs along print over this share of it. Outlines smaller than kCutOutlineMm each way
// are type.
constexpr Real kCutPencilShare = 0.7L;
constexpr Real kCutLeastMm = 3;
constexpr Real kCutChord = 0.5L;
constexpr Real kCutPrintShare = 0.5L;
constexpr Real kCutOutlineMm = 5;
constexpr double kLargeShare = 0.1;
// Boxes of more cells than this are read on every second cell, of sixteen times as many every fourth.
constexpr double kSampledCells = 4096;
// Below this contrast between paper and ink the levels tell nothing.
constexpr int kLeastContrast = 40;

} // namespace

namespace {

// The outlines the steps below judge, as polylines or as traced spans: count() of them, numbered from 1,
// outline i of size(i) points point(i, 1) to point(i, size(i)), all whole pixels in a traced page.
struct PolylineOutlines {
    TPolylines& list;
    std::uint32_t count() const { return list.count; }
    std::uint32_t size(std::uint32_t i) const { return list.Arr[i].count; }
    const TPoint& point(std::uint32_t i, std::uint32_t k) const { return list.Arr[i].PointArr[k]; }
    // The box of its points; false when it has none.
    bool box(std::uint32_t i, Real& left, Real& top, Real& right, Real& bottom) const {
        const TPolyline& p = list.Arr[i];
        if (p.count == 0) return false;
        left = right = p.PointArr[1].x;
        top = bottom = p.PointArr[1].y;
        for (std::uint32_t k = 2; k <= p.count; ++k) {
            left = std::min(left, p.PointArr[k].x);
            top = std::min(top, p.PointArr[k].y);
            right = std::max(right, p.PointArr[k].x);
            bottom = std::max(bottom, p.PointArr[k].y);
        }
        return true;
    }
    bool deleted(std::uint32_t i) const { return list.Arr[i].Delete; }
    void remove(std::uint32_t i) { list.Arr[i].Delete = true; }
    void replace(std::uint32_t i, const std::vector<TPoint>& points) {
        TPolyline& p = list.Arr[i];
        p.PointArr.assign(1, TPoint{});
        p.PointArr.insert(p.PointArr.end(), points.begin(), points.end());
        p.count = std::uint32_t(points.size());
    }
    void compact() { analyzer::compact(list); }
    void append(const TPolyline& p) { list.append(p); }
};

// A span's points are read simplified; its box is the same before (simplifying with tolerance 0 drops a
// point only where it lies on the chord between the points kept about it, rounded).
struct SpanOutlines {
    explicit SpanOutlines(TracedOutlines& t) : traced(t) {}
    TracedOutlines& traced;
    SimplifyWork work;
    std::uint32_t count() const { return std::uint32_t(traced.contours.spans.size()); }
    std::uint32_t size(std::uint32_t i) {
        simplifySpan(traced, i - 1, work);
        return traced.contours.spans[i - 1].count;
    }
    TPoint point(std::uint32_t i, std::uint32_t k) {
        simplifySpan(traced, i - 1, work);
        const ContourPoint& q = traced.contours.points[traced.contours.spans[i - 1].first + k - 1];
        return {Real(q.x), Real(q.y)};
    }
    bool box(std::uint32_t i, Real& left, Real& top, Real& right, Real& bottom) const {
        const ContourSpan& span = traced.contours.spans[i - 1];
        if (span.count == 0) return false;
        const ContourPoint* p = traced.contours.points.data() + span.first;
        int l = p[0].x, t = p[0].y, r = l, b = t;
        for (std::uint32_t k = 1; k < span.count; ++k) {
            l = std::min(l, p[k].x);
            t = std::min(t, p[k].y);
            r = std::max(r, p[k].x);
            b = std::max(b, p[k].y);
        }
        left = l, top = t, right = r, bottom = b;
        return true;
    }
    bool deleted(std::uint32_t i) const { return traced.deleted[i - 1] != 0; }
    void remove(std::uint32_t i) { traced.deleted[i - 1] = 1; }
    // Its points from now on are these (whole pixels), already simplified.
    void replace(std::uint32_t i, const std::vector<TPoint>& points) {
        std::vector<ContourPoint>& all = traced.contours.points;
        traced.contours.spans[i - 1] = {std::uint32_t(all.size()), std::uint32_t(points.size())};
        for (const TPoint& q : points)
            all.push_back({std::int32_t(std::lround(q.x)), std::int32_t(std::lround(q.y))});
        traced.simplified[i - 1] = 1;
    }
    void compact() {
        std::vector<ContourSpan>& spans = traced.contours.spans;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (traced.deleted[i]) continue;
            spans[kept] = spans[i];
            traced.simplified[kept] = traced.simplified[i];
            ++kept;
        }
        spans.resize(kept);
        traced.simplified.resize(kept);
        traced.deleted.assign(kept, 0);
    }
    void append(const TPolyline& p) { traced.joined.append(p); }
};

} // namespace

namespace {

// Whether the cells along an outline's contour (within kPencilWidestMm of it) hold a pencil's stroke:
// hardly any of them as dark as ink, the stroke between kPencilWidthMm and kRingWidestMm wide (the dark
// cells of a square about each point of the contour over its side).
template <typename Outlines>
bool pencilRing(Outlines& o, std::uint32_t i, const DarkMask& mask, const MaskDarkness& darkness, int inkLike,
                int dpi) {
    const int r = std::max(1, int(std::ceil(kPencilWidestMm * dpi / 25.4)));
    // Print reaches the ink along its contour at once: as soon as the squares still to read could not
    // hold dark cells enough to make the ink-like ones few, the outline is no pencil's.
    auto stepsOf = [](const TPoint& a, const TPoint& b) {
        return std::max(1, int(std::hypot(b.x - a.x, b.y - a.y) / 2));
    };
    std::uint64_t left = 0;
    for (std::uint32_t k = 2; k <= o.size(i); ++k)
        left += std::uint64_t(stepsOf(o.point(i, k - 1), o.point(i, k)));
    const std::uint64_t square = std::uint64_t(2 * r + 1) * std::uint64_t(2 * r + 1);
    std::uint64_t dark = 0, inky = 0, samples = 0;
    for (std::uint32_t k = 2; k <= o.size(i); ++k) {
        const TPoint a = o.point(i, k - 1), b = o.point(i, k);
        const Real ax = a.x, ay = a.y, bx = b.x, by = b.y;
        const int steps = stepsOf(a, b);
        for (int t = 0; t < steps; ++t) {
            if (double(inky) >= kInkLikeCells * double(dark + left * square)) return false;
            --left;
            const int cx = int(std::lround(ax + (bx - ax) * t / steps)),
                      cy = int(std::lround(ay + (by - ay) * t / steps));
            ++samples;
            for (int y = std::max(1, cy - r); y <= std::min(mask.height - 2, cy + r); ++y) {
                const std::uint8_t* row = darkness.row(y);
                for (int x = std::max(1, cx - r); x <= std::min(mask.width - 2, cx + r); ++x) {
                    const int level = darkness.at(row, x);
                    dark += level >= mask.threshold;
                    inky += level >= inkLike;
                }
            }
        }
    }
    if (samples == 0 || dark == 0 || double(inky) >= kInkLikeCells * double(dark)) return false;
    const double width = double(dark) / (double(samples) * (2 * r + 1));
    return width >= kPencilWidthMm * dpi / 25.4 && width <= kRingWidestMm * dpi / 25.4;
}

// The inner boundary of ring i, its line at most `line` wide: the largest outline whose box lies inside
// the ring's within the line's width on three sides at least (a stroke touching the ring, an
// underline, widens its box on the fourth) and fills much of it. Its cells by the contour hold a
// number circled tightly (the ink of its digits), which kept it, and with it the digits as nested in
// it. Contours come in raster order of their tops: the hole's starts within the line's width below
// the ring's.
template <typename Outlines> void dropRingsHole(Outlines& outlines, std::uint32_t i, Real line) {
    Real left = 0, top = 0, right = 0, bottom = 0;
    if (!outlines.box(i, left, top, right, bottom)) return;
    std::uint32_t hole = 0;
    Real largest = kRingHoleShare * (right - left) * (bottom - top);
    for (std::uint32_t j = i + 1; j <= outlines.count(); ++j) {
        Real l = 0, t = 0, r = 0, b = 0;
        if (!outlines.box(j, l, t, r, b)) continue;
        if (t > top + line) break;
        if (outlines.deleted(j) || l <= left || t <= top || r >= right || b >= bottom) continue;
        const int near = (l - left <= line) + (t - top <= line) + (right - r <= line) + (bottom - b <= line);
        if (near >= 3 && (r - l) * (b - t) > largest) {
            hole = j;
            largest = (r - l) * (b - t);
        }
    }
    if (hole != 0) outlines.remove(hole);
}

template <typename Outlines> Real signedAreaOf(Outlines& o, std::uint32_t i) {
    const std::uint32_t n = o.size(i);
    Real sum = 0;
    for (std::uint32_t k = 1; k <= n; ++k) {
        const TPoint a = o.point(i, k), b = o.point(i, k == n ? 1 : k + 1);
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

// What lies along a stretch of contour, told by the dark run across the line beside it: a pencil's
// stroke (kPencilWidthMm to kPencilWidestMm wide, none of its cells as dark as ink), print (its run
// reaches the ink) or neither (a hairline, a grey photograph, nothing dark).
enum class Beside : std::uint8_t { Neither, Pencil, Print };

struct ContourStretch {
    Beside beside = Beside::Neither;
    Real length = 0;
    int darkSide = 0; // +1 where the dark run lies along (-dy, dx) of the way the contour runs, -1 against
};

// std::lround of a point on the page, without the call into the library that cost more than the rest of
// the reading beside a contour: the fraction is exact below 2^52, and halves go away from zero.
int roundedHalfAway(double v) {
    const long long whole = static_cast<long long>(v);
    const double fraction = v - double(whole);
    return int(whole + (fraction >= 0.5) - (fraction <= -0.5));
}

// The stretches between the contour's points, the last one leading back to its first. Sampled every
// second pixel across the line: the contour runs through light cells beside its shape, whose dark cells
// begin within a step or two on one side.
template <typename Outlines>
std::vector<ContourStretch> besideContour(Outlines& o, std::uint32_t i, const DarkMask& mask,
                                          const MaskDarkness& darkness, int inkLike, int dpi) {
    const std::uint32_t n = o.size(i);
    std::vector<ContourStretch> stretches(n);
    const double widest = kPencilWidestMm * dpi / 25.4 + 2, narrowest = kPencilWidthMm * dpi / 25.4;
    const int threshold = mask.threshold, lastX = mask.width - 2, lastY = mask.height - 2;
    auto level = [&](double x, double y) {
        const int cx = roundedHalfAway(x), cy = roundedHalfAway(y);
        if (cx < 1 || cy < 1 || cx > lastX || cy > lastY) return -1;
        return int(darkness.at(darkness.row(cy), cx));
    };
    // The steps across the line, each the normal times its count as the walk below takes it (a side's
    // sign changes no rounding).
    const int steps = 2 + int(widest);
    std::vector<double> acrossX(std::size_t(steps) + 1), acrossY(std::size_t(steps) + 1);
    std::vector<TPoint> points(n);
    for (std::uint32_t k = 0; k < n; ++k)
        points[k] = o.point(i, k + 1);
    // Sampled about every kBesideStepMm, at least once on each stretch.
    const double spacing = std::max(2.0, kBesideStepMm * dpi / 25.4);
    for (std::uint32_t k = 1; k <= n; ++k) {
        const TPoint a = points[k - 1], b = points[k == n ? 0 : k];
        const double ax = double(a.x), ay = double(a.y), dx = double(b.x) - ax, dy = double(b.y) - ay;
        const double length = std::hypot(dx, dy);
        ContourStretch& stretch = stretches[k - 1];
        stretch.length = Real(length);
        if (length == 0) continue;
        const double nx = -dy / length, ny = dx / length;
        for (int step = 1; step <= steps; ++step) {
            acrossX[std::size_t(step)] = nx * step;
            acrossY[std::size_t(step)] = ny * step;
        }
        int pencil = 0, print = 0, left = 0;
        const int samples = std::max(1, int(length / spacing));
        for (int t = 0; t < samples; ++t) {
            const double cx = ax + dx * (t + 0.5) / samples, cy = ay + dy * (t + 0.5) / samples;
            for (const int side : {1, -1}) {
                const auto at = [&](int step) {
                    const double ox = acrossX[std::size_t(step)], oy = acrossY[std::size_t(step)];
                    return side > 0 ? level(cx + ox, cy + oy) : level(cx - ox, cy - oy);
                };
                int first = 0;
                for (int step = 1; step <= 2 && first == 0; ++step)
                    if (at(step) >= threshold) first = step;
                if (first == 0) continue;
                // A run reaching the ink is print however long it runs on.
                int run = 0, deepest = 0;
                for (int step = first; step <= first + int(widest) && deepest < inkLike; ++step) {
                    const int v = at(step);
                    if (v < threshold) break;
                    ++run;
                    deepest = std::max(deepest, v);
                }
                left += side;
                if (deepest >= inkLike)
                    ++print;
                else if (run >= narrowest && run <= widest)
                    ++pencil;
                break;
            }
        }
        stretch.darkSide = left > 0 ? 1 : left < 0 ? -1 : 0;
        stretch.beside = print >= pencil && print > 0 ? Beside::Print
                         : pencil > 0                 ? Beside::Pencil
                                                      : Beside::Neither;
    }
    return stretches;
}

// Whether a small outline runs along a pencil's stroke all round (its inner boundary too: its stroke
// lies outside it), told by the line beside the contour rather than by the cells near it, which hold the
// ink of a number circled tightly. *hole tells which of the two it is.
bool pencilAllRound(const std::vector<ContourStretch>& stretches, Real signedArea, bool* hole) {
    Real total = 0, pencil = 0, print = 0;
    int side = 0;
    for (const ContourStretch& s : stretches) {
        total += s.length;
        pencil += s.beside == Beside::Pencil ? s.length : 0;
        print += s.beside == Beside::Print ? s.length : 0;
        side += s.darkSide;
    }
    // The dark side of an outer boundary is its inside, (-dy, dx) of a positive area's way round.
    *hole = (signedArea > 0) != (side > 0);
    return total > 0 && pencil >= kAllRoundShare * total &&
           print <= (*hole ? kHolePrintTrace : kPrintTrace) * total;
}

// A pencil's line touching print (a ring round a number touching its figure, a line under a number
// running into it) makes one outline of both: the stretches of contour along pencil, running out from
// the print and back to it close by, are cut off by the chord between their ends. The print must be the
// most of the outline and the pencil's part no larger than a ring round a number; the contour of a find
// drawn in thin grey lines runs along no ink for long.
template <typename Outlines>
void cutPencilOff(Outlines& o, std::uint32_t i, const std::vector<ContourStretch>& stretches, int dpi) {
    const std::size_t n = stretches.size();
    Real total = 0, print = 0;
    std::size_t start = n;
    for (std::size_t j = 0; j < n; ++j) {
        total += stretches[j].length;
        if (stretches[j].beside == Beside::Print) {
            print += stretches[j].length;
            if (start == n) start = j;
        }
    }
    if (start == n || n < 4) return;
    std::vector<TPoint> points(n);
    for (std::size_t k = 0; k < n; ++k)
        points[k] = o.point(i, std::uint32_t(k + 1));
    std::vector<bool> cut(n, false);
    bool any = false;
    // The runs of stretches off the print, from the first stretch along print round once.
    for (std::size_t step = 1; step < n;) {
        const std::size_t a = (start + step) % n;
        if (stretches[a].beside == Beside::Print) {
            ++step;
            continue;
        }
        Real length = 0, pencil = 0;
        std::size_t count = 0;
        while (step < n && stretches[(start + step) % n].beside != Beside::Print) {
            const ContourStretch& s = stretches[(start + step) % n];
            length += s.length;
            pencil += s.beside == Beside::Pencil ? s.length : 0;
            ++count;
            ++step;
        }
        const Real rest = total - length, restPrint = print;
        if (pencil < kCutPencilShare * length || length < kCutLeastMm * dpi / 25.4 || length > rest ||
            restPrint < kCutPrintShare * rest)
            continue;
        // From point a to point a + count: the ends stay, the points between go.
        Real left = points[a].x, top = points[a].y, right = left, bottom = top;
        for (std::size_t k = 1; k <= count; ++k) {
            const TPoint& q = points[(a + k) % n];
            left = std::min(left, q.x);
            top = std::min(top, q.y);
            right = std::max(right, q.x);
            bottom = std::max(bottom, q.y);
        }
        const Real extent = std::max(right - left, bottom - top);
        const TPoint& from = points[a];
        const TPoint& to = points[(a + count) % n];
        if (extent > kRingMm * dpi / 25.4 || std::hypot(to.x - from.x, to.y - from.y) > kCutChord * extent)
            continue;
        for (std::size_t k = 1; k < count; ++k)
            cut[(a + k) % n] = true;
        any = true;
    }
    if (!any) return;
    std::vector<TPoint> kept;
    for (std::size_t k = 0; k < n; ++k)
        if (!cut[k]) kept.push_back(points[k]);
    if (kept.size() >= 3) o.replace(i, kept);
}

template <typename Outlines>
void dropFaint(Outlines& outlines, const DarkMask& mask, const QImage& image, int dpi) {
    if (mask.threshold <= 1 || mask.threshold > 255 || mask.width < 3 || mask.height < 3) return;
    const MaskDarkness darkness(mask, image);
    if (!darkness.hasLevels()) return;
    std::array<std::uint64_t, 256> histogram{};
    std::uint64_t n = 0;
    for (int y = 1; y < mask.height - 1; y += kLevelStep) {
        const std::uint8_t* row = darkness.row(y);
        for (int x = 1; x < mask.width - 1; x += kLevelStep) {
            ++histogram[darkness.at(row, x)];
            ++n;
        }
    }
    if (n == 0) return;
    auto darkest = [&](double share) {
        std::uint64_t seen = 0;
        for (int v = 255; v >= 0; --v) {
            seen += histogram[std::size_t(v)];
            if (double(seen) >= share * double(n)) return v;
        }
        return 0;
    };
    const int paper = darkest(0.5), ink = darkest(kOutlineInkShare);
    if (ink - paper < kLeastContrast) return;
    const int strong = std::max(mask.threshold, paper + int(std::ceil(kStrongShare * (ink - paper))));
    const int inkLike = std::max(strong, paper + int(std::ceil(kInkLike * (ink - paper))));
    const bool pencil = dpi >= kPencilDpi;
    const double largest = kLargeShare * double(mask.width) * double(mask.height);
    for (std::uint32_t i = 1; i <= outlines.count(); ++i) {
        Real left = 0, top = 0, right = 0, bottom = 0;
        if (outlines.deleted(i) || !outlines.box(i, left, top, right, bottom)) continue;
        if (double(right - left) * double(bottom - top) > largest) continue;
        // The contour runs through the light cells round its shape: its cells lie strictly inside.
        const int x0 = std::max(1, int(left) + 1), x1 = std::min(mask.width - 2, int(std::ceil(right)) - 1);
        const int y0 = std::max(1, int(top) + 1), y1 = std::min(mask.height - 2, int(std::ceil(bottom)) - 1);
        // A large box tells its share from every second or fourth cell: a line missed so leaves the
        // outline as it is.
        const double cells = double(x1 - x0 + 1) * double(y1 - y0 + 1);
        const int step = cells > kSampledCells * 16 ? 4 : cells > kSampledCells ? 2 : 1;
        std::uint64_t dark = 0, deep = 0, inky = 0;
        for (int y = y0; y <= y1; y += step) {
            const std::uint8_t* row = darkness.row(y);
            for (int x = x0; x <= x1; x += step) {
                const int level = darkness.at(row, x);
                dark += level >= mask.threshold;
                deep += level >= strong;
                inky += level >= inkLike;
            }
        }
        if (dark == 0) continue;
        if (double(deep) < kStrongCells * double(dark)) {
            outlines.remove(i);
        } else if (pencil && double(inky) < kInkLikeCells * double(dark)) {
            Real length = 0;
            for (std::uint32_t k = 2; k <= outlines.size(i); ++k) {
                const TPoint a = outlines.point(i, k - 1), b = outlines.point(i, k);
                length += std::hypot(b.x - a.x, b.y - a.y);
            }
            const double width = 2 * double(dark) * step * step / std::max(1.0, double(length));
            if (width >= kPencilWidthMm * dpi / 25.4 && width <= kPencilWidestMm * dpi / 25.4)
                outlines.remove(i);
        } else if (pencil && std::max(right - left, bottom - top) <= kRingMm * dpi / 25.4 &&
                   double(dark) < kRingFill * cells) {
            bool hole = false;
            if (pencilRing(outlines, i, mask, darkness, inkLike, dpi)) {
                outlines.remove(i);
                dropRingsHole(outlines, i, kRingWidestMm * dpi / 25.4 + 2);
            } else if (std::min(right - left, bottom - top) >= kRingLeastMm * dpi / 25.4 &&
                       pencilAllRound(besideContour(outlines, i, mask, darkness, inkLike, dpi),
                                      signedAreaOf(outlines, i), &hole)) {
                outlines.remove(i);
                if (!hole) dropRingsHole(outlines, i, kRingWidestMm * dpi / 25.4 + 2);
            }
        }
        if (pencil && !outlines.deleted(i) &&
            std::max(right - left, bottom - top) >= kCutOutlineMm * dpi / 25.4)
            cutPencilOff(outlines, i, besideContour(outlines, i, mask, darkness, inkLike, dpi), dpi);
    }
}

} // namespace

void dropFaintOutlines(TPolylines& outlines, const DarkMask& mask, const QImage& image, int dpi) {
    PolylineOutlines o{outlines};
    dropFaint(o, mask, image, dpi);
}

void dropFaintOutlines(TracedOutlines& outlines, const DarkMask& mask, const QImage& image, int dpi) {
    SpanOutlines o{outlines};
    dropFaint(o, mask, image, dpi);
}

namespace {

// The grid the screen's dots are counted in, its cells this wide (millimetres); a dot is no larger
// than kScreenDotMm each way; a cell holding kDotsInCell dots lies in a screen (a 50-line screen puts
// about nine dots in a cell, its lightest grey too). A field spans kFieldCells cells each way at least
// and fills at least kFieldFill of its box's cells.
constexpr Real kFieldCellMm = 1.5L;
constexpr Real kScreenDotMm = 0.6L;
constexpr Real kDotAspect = 1.5L;
constexpr int kDotsInCell = 4;
constexpr int kFieldCells = 3;
// On a grey or colour scan the scan's grain, where the paper darkens past the threshold (a fold's
// shadow, the edge of the bed), breaks up into specks as dense, over a narrow band: a field there
// spans this many cells each way.
constexpr int kGreyFieldCells = 6;
constexpr Real kFieldFill = 0.5L;

// In single precision: the points are whole pixels, and a screen brings hundreds of thousands.
struct OutlineBox {
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
};

OutlineBox boxOf(const PolylineOutlines& o, std::uint32_t i) {
    OutlineBox b;
    const TPolyline& p = o.list.Arr[i];
    for (std::uint32_t k = 1; k <= p.count; ++k) {
        const float x = float(p.PointArr[k].x), y = float(p.PointArr[k].y);
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
    }
    return b;
}
// A traced page's points are whole pixels, far below float's 2^24.
OutlineBox boxOf(const SpanOutlines& o, std::uint32_t i) {
    OutlineBox b;
    const ContourSpan& span = o.traced.contours.spans[i - 1];
    const ContourPoint* p = o.traced.contours.points.data() + span.first;
    for (std::uint32_t k = 0; k < span.count; ++k) {
        const float x = float(p[k].x), y = float(p[k].y);
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x);
        b.bottom = std::max(b.bottom, y);
    }
    return b;
}

// A dot of the screen: small and round, or a pixel or two; the pieces of a thin line broken in the
// scan are as small, but longer than wide.
bool screenDot(const OutlineBox& b, float dot) {
    const float w = b.right - b.left, h = b.bottom - b.top;
    if (w < 0 || w > dot || h > dot) return false;
    return std::max(w, h) <= float(kDotAspect) * std::min(w, h) + 0.5f;
}

} // namespace

namespace {

template <typename Outlines> void joinFields(Outlines& outlines, Real pixelsPerMm, bool bilevel) {
    if (pixelsPerMm <= 0 || outlines.count() == 0) return;
    const int leastCells = bilevel ? kFieldCells : kGreyFieldCells;
    const float cell = float(std::max<Real>(3, kFieldCellMm * pixelsPerMm));
    const float dot = float(kScreenDotMm * pixelsPerMm);
    std::vector<OutlineBox> boxes(std::size_t(outlines.count()) + 1);
    float right = 0, bottom = 0;
    for (std::uint32_t i = 1; i <= outlines.count(); ++i) {
        boxes[i] = boxOf(outlines, i);
        right = std::max(right, boxes[i].right);
        bottom = std::max(bottom, boxes[i].bottom);
    }
    const int cols = int(right / cell) + 1, rows = int(bottom / cell) + 1;
    // Each outline's cell, that of its box's middle; the dots among them.
    std::vector<std::uint32_t> cells(boxes.size(), 0);
    std::vector<std::uint32_t> dotList;
    std::vector<std::uint16_t> dots(std::size_t(cols) * std::size_t(rows), 0);
    bool anyDense = false;
    for (std::uint32_t i = 1; i <= outlines.count(); ++i) {
        const OutlineBox& b = boxes[i];
        const int cx = std::clamp(int((b.left + b.right) / 2 / cell), 0, cols - 1);
        const int cy = std::clamp(int((b.top + b.bottom) / 2 / cell), 0, rows - 1);
        cells[i] = std::uint32_t(cy) * std::uint32_t(cols) + std::uint32_t(cx);
        if (!screenDot(b, dot)) continue;
        dotList.push_back(i);
        std::uint16_t& n = dots[cells[i]];
        if (n < 0xffff) ++n;
        anyDense = anyDense || n >= kDotsInCell;
    }
    if (!anyDense) return;
    // The dense cells, joined where they touch (also corner to corner), are the fields.
    std::vector<int> field(dots.size(), -1);
    struct Field {
        int left = 0, top = 0, right = 0, bottom = 0, cells = 0;
        bool screen = false;
        std::vector<std::size_t> touched; // the cells holding its small pieces
        geometry::Polygon points;
    };
    std::vector<Field> fields;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < dots.size(); ++start) {
        if (dots[start] < kDotsInCell || field[start] >= 0) continue;
        const int id = int(fields.size());
        Field f;
        f.left = f.right = int(start % std::size_t(cols));
        f.top = f.bottom = int(start / std::size_t(cols));
        field[start] = id;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t c = stack.back();
            stack.pop_back();
            const int x = int(c % std::size_t(cols)), y = int(c / std::size_t(cols));
            ++f.cells;
            f.left = std::min(f.left, x);
            f.right = std::max(f.right, x);
            f.top = std::min(f.top, y);
            f.bottom = std::max(f.bottom, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= cols || ny >= rows) continue;
                    const std::size_t n = std::size_t(ny) * std::size_t(cols) + std::size_t(nx);
                    if (dots[n] < kDotsInCell || field[n] >= 0) continue;
                    field[n] = id;
                    stack.push_back(n);
                }
        }
        const int w = f.right - f.left + 1, h = f.bottom - f.top + 1;
        f.screen = w >= leastCells && h >= leastCells && Real(f.cells) >= kFieldFill * Real(w) * Real(h);
        fields.push_back(std::move(f));
    }
    // The dots' extent: a number set close beside the photograph lies outside it.
    std::vector<OutlineBox> extent(fields.size());
    for (const std::uint32_t i : dotList) {
        const int id = field[cells[i]];
        if (id < 0) continue;
        const OutlineBox& b = boxes[i];
        OutlineBox& e = extent[std::size_t(id)];
        e = {std::min(e.left, b.left), std::min(e.top, b.top), std::max(e.right, b.right),
             std::max(e.bottom, b.bottom)};
    }
    std::vector<OutlineBox> cellBoxes(dots.size());
    std::vector<int> cellOwner(dots.size(), -1);
    bool any = false;
    for (std::uint32_t i = 1; i <= outlines.count(); ++i) {
        const OutlineBox& b = boxes[i];
        if (b.right < b.left) continue;
        // The photograph's own outlines lie in its dense cells, or beside them where its dots run together
        // into clumps (its darker parts, the moire of a screen finer than the scan).
        const std::size_t c = cells[i];
        int id = field[c];
        if (id < 0) {
            const int cx = int(c % std::size_t(cols)), cy = int(c / std::size_t(cols));
            for (int dy = -1; dy <= 1 && id < 0; ++dy)
                for (int dx = -1; dx <= 1 && id < 0; ++dx) {
                    const int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= cols || ny >= rows) continue;
                    const int n = field[std::size_t(ny) * std::size_t(cols) + std::size_t(nx)];
                    if (n >= 0 && fields[std::size_t(n)].screen) id = n;
                }
        }
        if (id < 0 || !fields[std::size_t(id)].screen) continue;
        Field& f = fields[std::size_t(id)];
        const OutlineBox& e = extent[std::size_t(id)];
        const float mx = (b.left + b.right) / 2, my = (b.top + b.bottom) / 2;
        if (mx < e.left || mx > e.right || my < e.top || my > e.bottom) continue;
        if (b.left < float(f.left) * cell || b.right > float(f.right + 1) * cell ||
            b.top < float(f.top) * cell || b.bottom > float(f.bottom + 1) * cell)
            continue;
        // The hull is taken of the boxes of the small pieces cell by cell (their corners, a few points a
        // cell) and of the larger pieces' own points: a screen's hundreds of thousands of dots stay cheap.
        if (b.right - b.left <= cell && b.bottom - b.top <= cell &&
            (cellOwner[c] < 0 || cellOwner[c] == id)) {
            OutlineBox& cb = cellBoxes[c];
            if (cellOwner[c] < 0) f.touched.push_back(c);
            cellOwner[c] = id;
            cb = {std::min(cb.left, b.left), std::min(cb.top, b.top), std::max(cb.right, b.right),
                  std::max(cb.bottom, b.bottom)};
        } else {
            for (std::uint32_t k = 1; k <= outlines.size(i); ++k)
                f.points.push_back(outlines.point(i, k));
        }
        outlines.remove(i);
        any = true;
    }
    if (!any) return;
    outlines.compact();
    for (Field& f : fields) {
        for (const std::size_t c : f.touched) {
            const OutlineBox& cb = cellBoxes[c];
            f.points.insert(f.points.end(), {TPoint{cb.left, cb.top}, TPoint{cb.right, cb.top},
                                             TPoint{cb.right, cb.bottom}, TPoint{cb.left, cb.bottom}});
        }
        if (f.points.size() < 3) continue;
        TPolyline hull;
        setPolygon(hull, geometry::convexHull(f.points));
        hull.Area = geometry::signedArea(polygonOf(hull));
        outlines.append(hull);
    }
}

} // namespace

void joinScreenedFields(TPolylines& outlines, Real pixelsPerMm, bool bilevel) {
    PolylineOutlines o{outlines};
    joinFields(o, pixelsPerMm, bilevel);
}

void joinScreenedFields(TracedOutlines& outlines, Real pixelsPerMm, bool bilevel) {
    SpanOutlines o{outlines};
    joinFields(o, pixelsPerMm, bilevel);
}

} // namespace analyzer
