// Tests of the list operations: compaction, boxes, hulls, emptying and the index colours.
#include <gtest/gtest.h>

#include "quillanorentry/analyzer/lists.h"

using namespace analyzer;

namespace {

TEST(Lists, CompactKeepsUnflaggedInOrder) {
    TRectangles boxes;
    boxes.resize(4);
    // resize(4) makes indices 1 to 4 usable and leaves element 0 unused, so Arr holds count + 1
    // entries, as the size checks below show.
    for (std::uint32_t i = 1; i <= 4; ++i)
        boxes[i].oldNumber = 10 * i;
    boxes[1].Delete = boxes[3].Delete = true;
    // Entries 1 and 3 are flagged, so entries 2 and 4 (oldNumber 20 and 40) keep their order and
    // move to indices 1 and 2. Arr then shrinks to 3.
    compact(boxes);
    ASSERT_EQ(boxes.count, 2u);
    EXPECT_EQ(boxes.Arr.size(), 3u);
    EXPECT_EQ(boxes[1].oldNumber, 20u);
    EXPECT_EQ(boxes[2].oldNumber, 40u);

    // Flagging every remaining entry empties the list but leaves the unused element 0.
    boxes[1].Delete = boxes[2].Delete = true;
    compact(boxes);
    EXPECT_EQ(boxes.count, 0u);
    EXPECT_EQ(boxes.Arr.size(), 1u); // the unused element 0 stays
}

TEST(Lists, BoundingBoxesAndBoxValues) {
    TPolylines polys;
    polys.resize(2);
    // The points span x 3 to 9 and y 2 to 8. That gives left 3, top 2, right 9, bottom 8 below.
    setPolygon(polys[1], {{3, 8}, {9, 2}, {5, 4}});
    polys[1].oldNumber = 7;
    // polys[2] has no points.
    TRectangles boxes;
    boxes.resize(1);
    boxes[1].Row = 5; // fields other than the box survive
    // The box list is grown to the polyline count of 2. Each box takes its outline's oldNumber and
    // the polygon type. An outline with no points gets the inverted box left 10000000, right
    // -10000000.
    boundingBoxes(polys, boxes);
    ASSERT_EQ(boxes.count, 2u);
    EXPECT_EQ(boxes[1].left, 3);
    EXPECT_EQ(boxes[1].top, 2);
    EXPECT_EQ(boxes[1].right, 9);
    EXPECT_EQ(boxes[1].bottom, 8);
    EXPECT_EQ(boxes[1].oldNumber, 7u);
    EXPECT_EQ(boxes[1].Row, 5u);
    EXPECT_EQ(boxes[1].Typ, ObjType::ImageObjectPoly);
    EXPECT_EQ(boxes[2].left, 10000000);
    EXPECT_EQ(boxes[2].right, -10000000);
    boxValues(boxes);
    // 36 is (9 - 3) * (8 - 2), and the means are (3 + 9) / 2 = 6 and (2 + 8) / 2 = 5.
    EXPECT_EQ(boxes[1].Area, 36);
    EXPECT_EQ(boxes[1].MeanX, 6);
    EXPECT_EQ(boxes[1].MeanY, 5);
    EXPECT_LT(boxes[2].right - boxes[2].left, 0); // the inverted box of an empty outline

    TRectangle a = boxes[1], b;
    b.left = 0, b.top = 5, b.right = 4, b.bottom = 20;
    a.Delete = true;
    // a grows to cover b: left min(3, 0) = 0, top min(2, 5) = 2, right 9, bottom 20. The area
    // becomes 9 * 18. a is kept and b is flagged.
    uniteBoxes(a, b);
    EXPECT_FALSE(a.Delete);
    EXPECT_TRUE(b.Delete);
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.top, 2);
    EXPECT_EQ(a.right, 9);
    EXPECT_EQ(a.bottom, 20);
    EXPECT_EQ(a.Area, 9 * 18);
}

TEST(Lists, BoundingPolygonsAreHullsWithArea) {
    TPolylines polys, hulls;
    polys.resize(1);
    // (5, 5) is a notch inside the square, so the hull drops it and keeps the four corners, with
    // area 100.
    setPolygon(polys[1], {{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}});
    polys[1].oldNumber = 3;
    Polylines2BoundingPolygons(polys, hulls);
    ASSERT_EQ(hulls.count, 1u);
    EXPECT_EQ(polygonOf(hulls[1]), (geometry::Polygon{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_EQ(hulls[1].Area, 100);
    EXPECT_EQ(hulls[1].oldNumber, 3u);

    TPolylines copy;
    copy.Name = "mine";
    // This variant fills the list but keeps the destination's own Name.
    Polylines2BoundingPolygons2(polys, copy);
    EXPECT_EQ(copy.count, 1u);
    EXPECT_EQ(copy[1].oldNumber, 3u);
    EXPECT_EQ(copy.Name, "mine");
}

TEST(Lists, EmptyingLeavesCandidatesAndFrame) {
    AnalysisLists l;
    for (TPolylines* p : {&l.OutlinePolylines, &l.CandidatePolylines, &l.FramePieces, &l.SubFramePolygons})
        p->resize(2);
    for (TRectangles* r : {&l.ImageObjectRects, &l.OCRLabelRects, &l.HeaderRects, &l.ScaleRects})
        r->resize(3);
    l.Links.resize(1);
    setPolygon(l.FramePolygon, {{0, 0}, {1, 0}, {1, 1}});
    l.FrameRect.right = 50;
    l.AnalysisState = kAnalysisPrepared;
    emptyAnalysis(l);
    EXPECT_EQ(l.OutlinePolylines.count, 0u);
    EXPECT_EQ(l.FramePieces.count, 0u);
    EXPECT_EQ(l.SubFramePolygons.count, 0u);
    EXPECT_EQ(l.ImageObjectRects.count, 0u);
    EXPECT_EQ(l.OCRLabelRects.count, 0u);
    EXPECT_EQ(l.HeaderRects.count, 0u);
    EXPECT_EQ(l.ScaleRects.count, 0u);
    EXPECT_EQ(l.Links.count, 0u);
    EXPECT_EQ(l.CandidatePolylines.count, 2u);
    EXPECT_EQ(l.FramePolygon.count, 3u);
    EXPECT_EQ(l.FrameRect.right, 50);
    EXPECT_EQ(l.AnalysisState, kAnalysisPrepared);
}

TEST(Lists, ColorByIndexCyclesThroughTen) {
    const std::uint32_t expected[10] = {0x0000FF, 0xFF0000, 0x008000, 0x00FFFF, 0x800080,
                                        0x00FF00, 0xFF00FF, 0xFFFF00, 0x800080, 0x800000};
    // Running 25 indices checks that the colours wrap at 10 and again at 20.
    for (std::uint32_t i = 0; i < 25; ++i)
        EXPECT_EQ(ColorByIndex(i), expected[i % 10]) << i;
}

} // namespace
