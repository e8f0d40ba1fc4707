// Tests of the row clustering, the reading order and the sub-frame numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/rows.h"

using namespace analyzer;

namespace {

TRectangles boxesAt(const std::vector<std::pair<Real, Real>>& centres) {
    TRectangles boxes;
    for (const auto& [x, y] : centres) {
        TRectangle r;
        r.left = x - 10, r.right = x + 10, r.top = y - 10, r.bottom = y + 10;
        boxes.append(r);
    }
    return boxes;
}

// Rows by list index, and the reading order.
struct Result {
    std::vector<std::uint32_t> rows, order;
};

Result order(TRectangles boxes) {
    std::vector<std::uint32_t> order;
    resetOrder(order, boxes.count);
    orderByRows(boxes, order);
    Result r;
    for (std::uint32_t i = 1; i <= boxes.count; ++i)
        r.rows.push_back(boxes[i].Row);
    r.order.assign(order.begin() + 1, order.end());
    return r;
}

TEST(Rows, ClusteringIntoRows) {
    struct Case {
        const char* name;
        std::vector<Real> heights;
        std::vector<std::uint32_t> rows;
    } cases[] = {
        {"four heights stay four rows", {100, 400, 700, 1000}, {1, 2, 3, 4}},
        // A target of four rows would merge two of these.
        {"five clearly separate rows stay five", {100, 1100, 2100, 3100, 4100}, {1, 2, 3, 4, 5}},
        {"equal heights are one row", {500, 500, 500}, {1, 1, 1}},
        {"close heights join", {100, 104, 600, 1100, 1600, 2100}, {1, 1, 2, 3, 4, 5}},
        // A 2 x 2 plate whose centres differ by a few pixels: four distinct heights, two rows.
        {"two rows of slightly uneven figures", {300, 303, 797, 800}, {1, 1, 2, 2}},
        {"three rows of three",
         {200, 210, 195, 700, 690, 705, 1200, 1203, 1190},
         {1, 1, 1, 2, 2, 2, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<Real, Real>> centres;
        for (std::size_t i = 0; i < c.heights.size(); ++i)
            centres.push_back({100 + 50 * Real(i), c.heights[i]});
        EXPECT_EQ(order(boxesAt(centres)).rows, c.rows) << c.name;
    }
}

TEST(Rows, ReadingOrderIsRowThenX) {
    // Row 1 at y 100 (x 300, 100), row 2 at y 500 (x 50, 200); listed out of order.
    const Result r = order(boxesAt({{200, 505}, {300, 100}, {50, 495}, {100, 103}}));
    EXPECT_EQ(r.rows, (std::vector<std::uint32_t>{2, 1, 2, 1}));
    EXPECT_EQ(r.order, (std::vector<std::uint32_t>{4, 2, 3, 1}));
}

TRectangles boxesOf(const std::vector<std::array<Real, 4>>& edges) {
    TRectangles boxes;
    for (const auto& e : edges) {
        TRectangle r;
        r.left = e[0], r.top = e[1], r.right = e[2], r.bottom = e[3];
        boxes.append(r);
    }
    return boxes;
}

// Figures of unequal height aligned at their tops or feet are one row, whatever their centres; a
// stack beside a tall figure is read top-down; a tall figure beside two rows of smaller ones (in the
// next panel) does not mix those rows up.
TEST(Rows, RowsOfFiguresOfUnequalHeight) {
    struct Case {
        const char* name;
        std::vector<std::array<Real, 4>> boxes;
        std::vector<std::uint32_t> order;
    } cases[] = {
        {"tops aligned",
         {{100, 100, 300, 200}, {400, 100, 600, 700}, {700, 100, 900, 250}, {1000, 100, 1100, 600}},
         {1, 2, 3, 4}},
        {"feet aligned, listed out of order",
         {{700, 550, 900, 700}, {100, 600, 300, 700}, {400, 100, 600, 700}},
         {2, 3, 1}},
        {"a stack beside a tall figure",
         {{500, 420, 700, 600}, {100, 100, 400, 600}, {500, 100, 700, 300}},
         {2, 3, 1}},
        {"two rows beside a tall figure",
         {{100, 100, 400, 300}, {900, 200, 1100, 800}, {100, 500, 200, 600}, {250, 500, 350, 600}},
         {1, 3, 4, 2}},
        {"two clear rows",
         {{100, 600, 300, 800}, {100, 100, 300, 300}, {400, 120, 600, 280}, {400, 620, 600, 780}},
         {2, 3, 1, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(order(boxesOf(c.boxes)).order, c.order) << c.name;
}

// A tall figure in the panel beside does not make the two rows of a panel one: rows merge only
// within a sub-frame.
TEST(Rows, RowsMergeWithinASubFrame) {
    // Panel 1: a row of two at the top (one to the right), one figure below, in the middle column.
    TRectangles boxes =
        boxesOf({{100, 100, 200, 200}, {300, 110, 400, 190}, {180, 350, 240, 480}, {700, 150, 760, 470}});
    for (std::uint32_t i = 1; i <= 3; ++i)
        boxes[i].Complex = 1;
    boxes[4].Complex = 2;
    const std::vector<std::uint32_t> read = order(boxes).order;
    const auto at = [&](std::uint32_t i) { return std::find(read.begin(), read.end(), i) - read.begin(); };
    EXPECT_LT(at(1), at(2));
    EXPECT_LT(at(2), at(3)); // the figure below is read after the row above it, in its own panel
}

TEST(Rows, OneBoxKeepsItsRow) {
    TRectangles boxes = boxesAt({{10, 10}});
    boxes[1].Row = 7;
    const Result r = order(boxes);
    EXPECT_EQ(r.rows, (std::vector<std::uint32_t>{7}));
    EXPECT_EQ(r.order, (std::vector<std::uint32_t>{1}));
    EXPECT_TRUE(order(TRectangles{}).order.empty());
}

TEST(Rows, SubFrameNumbers) {
    AnalysisLists l;
    auto add = [](TPolylines& polys, TRectangles& boxes, const geometry::Polygon& points) {
        TPolyline p;
        setPolygon(p, points);
        polys.append(p);
        boxes.append(TRectangle{});
    };
    add(l.FramePieces, l.SubFrameRects, {{0, 0}, {500, 0}, {500, 500}, {0, 500}});
    add(l.FramePieces, l.SubFrameRects, {{510, 0}, {1000, 0}, {1000, 500}, {510, 500}});
    add(l.ImageObjectPolylines, l.ImageObjectRects, {{600, 100}, {700, 100}, {700, 200}}); // in piece 2
    add(l.ImageObjectPolylines, l.ImageObjectRects, {{400, 100}, {600, 100}, {600, 200}}); // across both
    add(l.ImageObjectPolylines, l.ImageObjectRects, {{10, 10}, {20, 10}, {20, 20}});       // in piece 1
    add(l.OCRLabelPolylines, l.OCRLabelRects, {{900, 400}, {950, 400}, {950, 450}});
    assignSubFrameNumbers(l);
    EXPECT_EQ(l.ImageObjectPolylines[1].Complex, 2u);
    EXPECT_EQ(l.ImageObjectRects[1].Complex, 2u);
    EXPECT_EQ(l.ImageObjectPolylines[2].Complex, 0u);
    EXPECT_EQ(l.ImageObjectRects[3].Complex, 1u);
    EXPECT_EQ(l.OCRLabelPolylines[1].Complex, 2u);
    EXPECT_EQ(l.OCRLabelRects[1].Complex, 2u);
}

} // namespace
