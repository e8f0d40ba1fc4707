// Rows, reading order and sub-frame numbers.
#include "quillanorentry/analyzer/rows.h"

#include <functional>
#include <map>
#include <numeric>
#include <utility>

#include "common/sorthash.h"
#include "platform/geometry/geometry.h"
#include "quillanorentry/analyzer/lists.h"

namespace analyzer {

namespace {

constexpr Real kSsqIncrease = 0.1L;
constexpr Real kLargestGap = 500;
constexpr Real kNoGap = 500000;
// Two rows are one when a box of one shares this share of the lower box's height with a box of the
// other.
constexpr Real kRowOverlap = 0.5L;

std::uint32_t countGroups(const HugeRealArray& v, int n) {
    std::uint32_t groups = 1;
    for (int k = 1; k + 1 <= n; ++k)
        if (v[k + 1] - v[k] != 0) ++groups;
    return groups;
}

// Merges the two runs around the smallest non-zero gap into their count-weighted mean; false when no
// gap may be merged.
bool mergeStep(HugeRealArray& v, int n) {
    Real smallest = kNoGap;
    int at = 0;
    for (int k = 1; k + 1 <= n; ++k) {
        const Real gap = v[k + 1] - v[k];
        if (gap != 0 && gap < smallest) {
            smallest = gap;
            at = k;
        }
    }
    if (at == 0 || smallest > kLargestGap) return false;
    const Real a = v[at], b = v[at + 1];
    int first = at, last = at + 1;
    while (first > 1 && v[first - 1] == a)
        --first;
    while (last < n && v[last + 1] == b)
        ++last;
    const Real left = at - first + 1, right = last - at;
    const Real mean = (left * a + right * b) / (left + right);
    for (int k = first; k <= last; ++k)
        v[k] = mean;
    return true;
}

void sortOrder(std::vector<std::uint32_t>& order,
               const std::function<bool(const TRectangle&, const TRectangle&)>& less,
               const TRectangles& boxes) {
    const int n = static_cast<int>(order.size()) - 1;
    HeapSort(
        n, [&](int i, int j, bool) { return less(boxes[order[i]], boxes[order[j]]); },
        [&](int i, int j) { std::swap(order[i], order[j]); });
}

bool allInside(const TPolyline& p, const geometry::Polygon& polygon) {
    for (std::uint32_t k = 1; k <= p.count; ++k)
        if (!geometry::pointInPolygon(p.PointArr[k], polygon)) return false;
    return true;
}

void numberBySubFrame(TPolylines& polylines, TRectangles& boxes, const TPolylines& pieces) {
    TRectangles pieceBoxes, ownBoxes;
    boundingBoxes(pieces, pieceBoxes);
    boundingBoxes(polylines, ownBoxes);
    std::vector<geometry::Polygon> polygons(pieces.count + 1);
    for (std::uint32_t a = 1; a <= pieces.count; ++a)
        polygons[a] = polygonOf(pieces[a]);
    const std::uint32_t n = std::min(polylines.count, boxes.count);
    for (std::uint32_t i = 1; i <= n; ++i)
        for (std::uint32_t a = 1; a <= pieces.count; ++a) {
            const TRectangle& own = ownBoxes[i];
            const TRectangle& piece = pieceBoxes[a];
            // Points inside a polygon lie within its box.
            if (polylines[i].count > 0 && (own.left < piece.left || own.right > piece.right ||
                                           own.top < piece.top || own.bottom > piece.bottom))
                continue;
            if (allInside(polylines[i], polygons[a])) polylines[i].Complex = boxes[i].Complex = a;
        }
}

// The boxes split at the gaps of their projection on x (columns) or on y (bands), in reading order.
std::vector<std::vector<std::uint32_t>> splitAtGaps(const TRectangles& boxes,
                                                    std::vector<std::uint32_t> items, bool columns) {
    auto lo = [&](std::uint32_t i) { return columns ? boxes[i].left : boxes[i].top; };
    auto hi = [&](std::uint32_t i) { return columns ? boxes[i].right : boxes[i].bottom; };
    std::stable_sort(items.begin(), items.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return lo(a) < lo(b); });
    std::vector<std::vector<std::uint32_t>> parts;
    Real reach = 0;
    for (std::uint32_t i : items) {
        if (parts.empty() || lo(i) > reach) {
            parts.emplace_back();
            reach = hi(i);
        }
        parts.back().push_back(i);
        reach = std::max(reach, hi(i));
    }
    return parts;
}

void readByCuts(const TRectangles& boxes, const std::vector<std::uint32_t>& items, bool columnsFirst,
                std::vector<std::uint32_t>& read) {
    if (items.size() <= 1) {
        read.insert(read.end(), items.begin(), items.end());
        return;
    }
    for (bool columns : {columnsFirst, !columnsFirst}) {
        const auto parts = splitAtGaps(boxes, items, columns);
        if (parts.size() < 2) continue;
        for (const auto& part : parts)
            readByCuts(boxes, part, !columns, read);
        return;
    }
    // No gap either way: left to right by centre.
    std::vector<std::uint32_t> rest = items;
    std::stable_sort(rest.begin(), rest.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return boxes[a].MeanX < boxes[b].MeanX; });
    read.insert(read.end(), rest.begin(), rest.end());
}

} // namespace

void resetOrder(std::vector<std::uint32_t>& order, std::uint32_t n) {
    order.resize(std::size_t(n) + 1);
    std::iota(order.begin(), order.end(), 0u);
}

std::vector<std::uint32_t> ClusterValues(HugeRealArray& v, int n) {
    // Equal values have no z-scores; they stay as they are and form one group.
    Standardize(v, n);
    const HugeRealArray start = v;
    // Heights merge, closest first, for as long as a merge raises the sum of squares (against the
    // starting values) by at most 0.1; a dearer merge would join two rows, so it is undone and the
    // merging ends. No fixed number of rows is aimed at: with four rows as a target, plates of
    // two or three rows whose centres differ by a few pixels came out one figure per row, and a plate
    // of five clearly separate rows lost one.
    Real previous = 0;
    while (countGroups(v, n) > 1) {
        const HugeRealArray before = v;
        if (!mergeStep(v, n)) break;
        Real ssq = 0;
        for (int k = 1; k <= n; ++k)
            ssq += (v[k] - start[k]) * (v[k] - start[k]);
        if (ssq - previous > kSsqIncrease) {
            v = before;
            break;
        }
        previous = ssq;
    }
    std::vector<std::uint32_t> group(std::size_t(n) + 1, 0);
    for (int k = 1; k <= n; ++k)
        group[k] = k == 1 ? 1 : group[k - 1] + (v[k] != v[k - 1] ? 1 : 0);
    return group;
}

void AssignRows(TRectangles& boxes, const std::vector<std::uint32_t>& order) {
    const int n = static_cast<int>(order.size()) - 1;
    if (n < 2) return;
    HugeRealArray values(n + 1);
    for (int k = 1; k <= n; ++k)
        values[k] = boxes[order[k]].MeanY;
    const std::vector<std::uint32_t> group = ClusterValues(values, n);
    for (int k = 1; k <= n; ++k)
        boxes[order[k]].Row = group[k];
}

void mergeOverlappingRows(TRectangles& boxes, const std::vector<std::uint32_t>& order) {
    const std::size_t n = order.size() - 1;
    if (n < 2) return;
    std::uint32_t rows = 0;
    for (std::size_t k = 1; k <= n; ++k)
        rows = std::max(rows, boxes[order[k]].Row);
    // Rows (numbered top-down) that share a figure's height are one row.
    std::vector<std::uint32_t> into(rows + 1);
    std::iota(into.begin(), into.end(), 0u);
    auto root = [&into](std::uint32_t r) {
        while (into[r] != r)
            r = into[r];
        return r;
    };
    for (std::size_t a = 1; a <= n; ++a)
        for (std::size_t b = 1; b <= n; ++b) {
            const TRectangle& A = boxes[order[a]];
            const TRectangle& B = boxes[order[b]];
            if (A.Row >= B.Row || A.Row == 0 || A.Complex != B.Complex) continue;
            const Real overlap = std::min(A.bottom, B.bottom) - std::max(A.top, B.top);
            const Real lower = std::min(A.bottom - A.top, B.bottom - B.top);
            if (overlap > 0 && overlap >= kRowOverlap * lower) {
                const std::uint32_t ra = root(A.Row), rb = root(B.Row);
                into[std::max(ra, rb)] = std::min(ra, rb);
            }
        }
    std::vector<std::uint32_t> number(rows + 1, 0);
    std::uint32_t next = 0;
    for (std::uint32_t r = 1; r <= rows; ++r)
        if (root(r) == r) number[r] = ++next;
    for (std::size_t k = 1; k <= n; ++k) {
        TRectangle& b = boxes[order[k]];
        if (b.Row >= 1 && b.Row <= rows) b.Row = number[root(b.Row)];
    }
}

void orderByRows(TRectangles& boxes, std::vector<std::uint32_t>& order) {
    boxValues(boxes);
    sortOrder(
        order, [](const TRectangle& a, const TRectangle& b) { return a.MeanY < b.MeanY; }, boxes);
    AssignRows(boxes, order);
    mergeOverlappingRows(boxes, order);
    // Within a row, the boxes are read by cuts along the gaps between them: columns left to right,
    // within a column its bands top-down, and so on; a stack beside a tall figure is read top-down.
    const std::size_t n = order.size() - 1;
    std::vector<std::uint32_t> rank(std::size_t(boxes.count) + 1, 0);
    std::map<std::uint32_t, std::vector<std::uint32_t>> rows;
    for (std::size_t k = 1; k <= n; ++k)
        rows[boxes[order[k]].Row].push_back(order[k]);
    for (auto& [row, members] : rows) {
        std::vector<std::uint32_t> read;
        readByCuts(boxes, members, true, read);
        for (std::size_t k = 0; k < read.size(); ++k)
            rank[read[k]] = std::uint32_t(k);
    }
    HeapSort(
        static_cast<int>(n),
        [&](int i, int j, bool) {
            const std::uint32_t a = order[i], b = order[j];
            return boxes[a].Row < boxes[b].Row || (boxes[a].Row == boxes[b].Row && rank[a] < rank[b]);
        },
        [&](int i, int j) { std::swap(order[i], order[j]); });
}

void orderByRowsPageByPage(TRectangles& boxes, std::vector<std::uint32_t>& order, Real fold) {
    boxValues(boxes);
    std::vector<std::uint32_t> result(1);
    for (int side = 0; side < 2; ++side) {
        TRectangles page;
        std::vector<std::uint32_t> index;
        for (std::uint32_t i = 1; i <= boxes.count; ++i)
            if ((boxes[i].MeanX < fold) == (side == 0)) {
                page.append(boxes[i]);
                index.push_back(i);
            }
        std::vector<std::uint32_t> pageOrder;
        resetOrder(pageOrder, page.count);
        orderByRows(page, pageOrder);
        for (std::uint32_t k = 1; k <= page.count; ++k) {
            boxes[index[k - 1]].Row = page[k].Row;
            result.push_back(index[pageOrder[k] - 1]);
        }
    }
    order = result;
}

void assignSubFrameNumbers(AnalysisLists& l) {
    numberBySubFrame(l.ImageObjectPolylines, l.ImageObjectRects, l.FramePieces);
    numberBySubFrame(l.OCRLabelPolylines, l.OCRLabelRects, l.FramePieces);
}

} // namespace analyzer
