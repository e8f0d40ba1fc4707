// Tests of frame detection, sub-frames and the removals relative to the frame, on hand-made outlines
// and on traced drawings of frame lines and of figures with long straight edges.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "quillanorentry/analyzer/frame.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/outlines.h"
#include "quillanorentry/analyzer/outlinetracer.h"

using namespace analyzer;

namespace {

TPolyline outline(const geometry::Polygon& points) {
    TPolyline p;
    setPolygon(p, points);
    p.Area = geometry::signedArea(points);
    p.Typ = ObjType::ImageObjectPoly;
    return p;
}

// A clockwise rectangle whose edges bend by one pixel halfway, as scanned lines do.
geometry::Polygon frameLine(Real l, Real t, Real r, Real b) {
    const Real mx = (l + r) / 2, my = (t + b) / 2;
    return {{l, t}, {mx, t + 1}, {r, t}, {r + 1, my}, {r, b}, {mx, b + 1}, {l, b}, {l + 1, my}};
}

geometry::Polygon frameBox(Real l, Real t, Real r, Real b) {
    return {{l, t}, {r, t}, {r, b}, {l, b}};
}

TEST(Frame, FrameCandidates) {
    struct Case {
        const char* name;
        geometry::Polygon points;
        bool frame, deleted;
    } cases[] = {
        {"bent rectangle", frameLine(100, 100, 1100, 900), true, false},
        // Four corners: only segments 1 and 2 are examined, and they make no pair.
        {"perfect rectangle has too few segments", frameBox(100, 100, 1100, 900), false, false},
        {"small outline", frameLine(100, 100, 180, 170), false, false},
        {"tilted by 5 degrees",
         {{100, 100}, {600, 144}, {1100, 188}, {1050, 600}, {1000, 1000}, {500, 956}, {100, 912}, {150, 500}},
         false,
         false},
        {"large outline touching the top", frameLine(100, 0, 1100, 900), false, true},
        {"large outline touching the left at a middle point",
         {{100, 100}, {500, 101}, {1000, 100}, {1001, 500}, {1000, 900}, {0, 901}, {100, 900}, {101, 500}},
         false,
         true},
        {"small outline touching the top at its first point", frameBox(10, 0, 40, 30), false, true},
        // Small outlines are examined at their first point only.
        {"small outline touching the top later",
         {{10, 5}, {20, 0}, {40, 5}, {40, 30}, {10, 30}},
         false,
         false},
    };
    for (const Case& c : cases) {
        TPolylines list;
        list.append(outline(c.points));
        markFrameCandidates(list);
        EXPECT_EQ(list[1].Typ == ObjType::Frame, c.frame) << c.name;
        EXPECT_EQ(list[1].Delete, c.deleted) << c.name;
    }
}

// A frame line: the outer and inner boundary; the inner one is no sub-frame on its own.
TEST(Frame, SingleFrameLineGivesFramePolygonOfTheOuterBoundary) {
    AnalysisLists l;
    l.OutlinePolylines.append(outline(frameLine(100, 100, 1100, 900)));
    l.OutlinePolylines.append(outline(frameBox(300, 300, 400, 400)));
    l.OutlinePolylines.append(outline(frameLine(105, 105, 1095, 895)));
    markFrameCandidates(l.OutlinePolylines);
    findFrame(l);
    EXPECT_TRUE(l.OutlinePolylines[1].Delete);
    EXPECT_FALSE(l.OutlinePolylines[2].Delete);
    EXPECT_TRUE(l.OutlinePolylines[3].Delete);
    EXPECT_EQ(l.FramePieces.count, 0u);
    EXPECT_EQ(l.SubFramePolygons.count, 0u);
    EXPECT_EQ(polygonOf(l.FramePolygon), geometry::convexHull(frameLine(100, 100, 1100, 900)));
    EXPECT_GT(l.FramePolygon.Area, 0);
    EXPECT_EQ(l.FrameRect.left, 100);
    EXPECT_EQ(l.FrameRect.top, 100);
    EXPECT_EQ(l.FrameRect.right, 1101);
    EXPECT_EQ(l.FrameRect.bottom, 901);
}

TEST(Frame, PanelsThatNearlyTouchBecomeSubFrames) {
    AnalysisLists l;
    l.OutlinePolylines.append(outline(frameLine(0 + 100, 100, 1300, 1100))); // outer boundary: piece 1
    // Four panels divided by lines 6 pixels wide: corners of neighbours 6 apart.
    const geometry::Polygon panels[4] = {frameLine(105, 105, 697, 597), frameLine(703, 105, 1295, 597),
                                         frameLine(105, 603, 697, 1095), frameLine(703, 603, 1295, 1095)};
    for (const auto& p : panels)
        l.OutlinePolylines.append(outline(p));
    markFrameCandidates(l.OutlinePolylines);
    findFrame(l);
    ASSERT_EQ(l.FramePieces.count, 4u);
    EXPECT_EQ(polygonOf(l.FramePieces[1]), panels[0]); // the piece itself is left as it was
    ASSERT_EQ(l.SubFramePolygons.count, 4u);
    // The hull of the panels, not of the outer boundary.
    EXPECT_EQ(l.FrameRect.left, 105);
    EXPECT_EQ(l.FrameRect.right, 1296);
    EXPECT_EQ(l.FrameRect.bottom, 1096);

    // Corners: where the walk turns between horizontal and vertical, wrapping over the start.
    const TPolyline& corners = l.SubFramePolygons[1];
    ASSERT_GE(corners.count, 4u);
    makeSubFrameRects(l);
    EXPECT_EQ(l.SubFrameRects[1].left, 105);
    EXPECT_EQ(l.SubFrameRects[1].top, 105);
    EXPECT_EQ(l.SubFrameRects[1].MiddleX, 0); // a plain rectangle has no inner corner
    EXPECT_EQ(l.SubFrameRects[1].MiddleY, 0);
}

TEST(Frame, InnerCornerOfAnLShapedSubFrame) {
    AnalysisLists l;
    TPolyline corners;
    setPolygon(corners, {{0, 0}, {400, 0}, {400, 200}, {250, 200}, {250, 600}, {0, 600}});
    l.SubFramePolygons.append(corners);
    makeSubFrameRects(l);
    EXPECT_EQ(l.SubFrameRects[1].MiddleX, 250);
    EXPECT_EQ(l.SubFrameRects[1].MiddleY, 200);
}

TEST(Frame, NoFrameLeavesAnInvertedBoxAndNoPolygon) {
    AnalysisLists l;
    l.OutlinePolylines.append(outline(frameBox(300, 300, 400, 400)));
    markFrameCandidates(l.OutlinePolylines);
    findFrame(l);
    EXPECT_EQ(l.FramePolygon.count, 0u);
    EXPECT_EQ(l.FrameRect.left, 10000000);
    EXPECT_EQ(l.FrameRect.right, -10000000);
}

// Candidates with their hulls and boxes, as the pipeline holds them before a removal.
AnalysisLists withCandidates(const std::vector<geometry::Polygon>& polygons) {
    AnalysisLists l;
    for (const auto& p : polygons)
        l.CandidatePolylines.append(outline(p));
    numberPolylines(l.CandidatePolylines);
    Polylines2BoundingPolygons(l.CandidatePolylines, l.BoundingPolygons);
    boundingBoxes(l.CandidatePolylines, l.CandidateRects);
    boxValues(l.CandidateRects);
    return l;
}

std::vector<std::uint32_t> survivors(const AnalysisLists& l) {
    EXPECT_EQ(l.BoundingPolygons.count, l.CandidatePolylines.count);
    EXPECT_EQ(l.CandidateRects.count, l.CandidatePolylines.count);
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 1; i <= l.CandidatePolylines.count; ++i) {
        EXPECT_EQ(l.CandidateRects[i].oldNumber, l.CandidatePolylines[i].oldNumber);
        out.push_back(l.CandidatePolylines[i].oldNumber);
    }
    return out;
}

void setFrame(AnalysisLists& l, Real left, Real top, Real right, Real bottom, bool withPolygon) {
    if (withPolygon) setPolygon(l.FramePolygon, frameBox(left, top, right, bottom));
    l.FrameRect.left = left, l.FrameRect.top = top, l.FrameRect.right = right, l.FrameRect.bottom = bottom;
    boxValues(l.FrameRect);
}

TEST(Frame, TooLargeRemoval) {
    const std::vector<geometry::Polygon> shapes = {frameBox(10, 10, 990, 990), frameBox(995, 20, 999, 100)};
    struct Case {
        const char* name;
        Real size;
        bool framePolygon;
        std::vector<std::uint32_t> kept;
    } cases[] = {
        {"a frame: the near-frame-size outline goes", 1000, true, {2}},
        // Without a frame the box only encloses the candidates: the page's large figure stays.
        {"no frame", 999, false, {1, 2}},
        // A frame box of at most 100000 would make the threshold negative: nothing is too large.
        {"small frame", 300, true, {1, 2}},
        {"empty frame box", 0, true, {1, 2}},
    };
    for (const Case& c : cases) {
        AnalysisLists l = withCandidates(shapes);
        setFrame(l, 0, 0, c.size, c.size, c.framePolygon);
        removeTooLarge(l);
        EXPECT_EQ(survivors(l), c.kept) << c.name;
    }
    // Without a frame, an outline that encloses others (a frame line not recognised as one) goes.
    AnalysisLists l = withCandidates({frameBox(10, 10, 990, 990), frameBox(20, 20, 100, 100)});
    setFrame(l, 10, 10, 990, 990, false);
    removeTooLarge(l);
    EXPECT_EQ(survivors(l), (std::vector<std::uint32_t>{2}));
}

TEST(Frame, OutsideRemovalKeepsTheBorder) {
    AnalysisLists l = withCandidates({frameBox(0, 0, 50, 50), frameBox(-1, 0, 50, 50),
                                      frameBox(60, 60, 100, 101), frameBox(60, 60, 100, 100)});
    setFrame(l, 0, 0, 100, 100, true);
    removeOutsideFrame(l);
    EXPECT_EQ(survivors(l), (std::vector<std::uint32_t>{1, 4}));
}

TEST(Frame, NestedRemoval) {
    // 1 holds 2 (a hole) and 3 (a figure in its concavity: inside the hull); 4 overlaps 1 partly;
    // 5 sits inside 4; 6 equals 1, and neither holds the other: their right and bottom points lie on
    // the hull's border, which the crossing rule leaves outside.
    const geometry::Polygon u = {{0, 0},  {30, 0},  {30, 100},  {70, 100},
                                 {70, 0}, {100, 0}, {100, 110}, {0, 110}};
    AnalysisLists l = withCandidates({u, frameBox(10, 10, 20, 20), frameBox(40, 20, 60, 40),
                                      frameBox(90, 50, 200, 150), frameBox(150, 120, 160, 130), u});
    removeNested(l);
    EXPECT_EQ(survivors(l), (std::vector<std::uint32_t>{1, 4, 6}));
}

// Outlines of a drawing as PrepareAnalyze makes them, with the frame candidates marked.
TPolylines tracedFrame(const QImage& page) {
    TPolylines o;
    ContoursToPolylines(traceOutlines(page, 4), o);
    CreateSimplifiedPolylines(o);
    areaAndCentroid(o);
    numberPolylines(o);
    areaFilter(o, 40);
    markFrameCandidates(o, 1.5);
    return o;
}

struct Drawing {
    QImage image;
    QPainter painter;
    explicit Drawing(double degrees = 0, int width = 1700) : image(width, 2400, QImage::Format_Grayscale8) {
        image.fill(255);
        painter.begin(&image);
        painter.translate(width / 2.0, 1200);
        painter.rotate(degrees);
        painter.translate(-width / 2.0, -1200);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
    }
    // A line drawn as a ring of the given width just inside the box.
    void rectLine(const QRectF& r, double width) {
        QPainterPath p;
        p.addRect(r);
        p.addRect(r.adjusted(width, width, -width, -width));
        p.setFillRule(Qt::OddEvenFill);
        painter.drawPath(p);
    }
    void fill(const QRectF& r) { painter.drawRect(r); }
    void blob(const QRectF& r) { painter.drawEllipse(r); }
    // A pot drawn the usual way: outline box with rim, base and the centre axis, the wall section filled.
    void vessel(const QRectF& r) {
        rectLine(r, 4);
        fill(QRectF(r.center().x() - 2, r.top(), 4, r.height()));
        fill(QRectF(r.left(), r.top(), 18, r.height()));
    }
    QImage done() {
        painter.end();
        return image;
    }
};

std::vector<std::uint32_t> ofType(const TPolylines& o, ObjType typ) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 1; i <= o.count; ++i)
        if (o[i].Typ == typ && !o[i].Delete) out.push_back(i);
    return out;
}

// A closed frame line, however clean or thick or askew, gives two frame-like outlines: its outer and
// its inner boundary. A clean rectangle traced from its top-left corner has its left side as the last
// segment of the contour, which the pair count must see.
TEST(Frame, TracedFrameLinesGiveTwoFrameOutlines) {
    struct Case {
        const char* name;
        double width, degrees;
    } cases[] = {
        {"clean, thin", 2, 0},     {"clean, thick", 14, 0},         {"one pixel", 1, 0},
        {"askew 2 degrees", 4, 2}, {"askew -1.5 degrees", 3, -1.5}, {"askew 0.3 degrees", 6, 0.3},
    };
    for (const Case& c : cases) {
        Drawing d(c.degrees);
        d.rectLine(QRectF(150, 200, 1400, 2000), c.width);
        d.blob(QRectF(500, 600, 300, 200)); // a figure inside
        const TPolylines o = tracedFrame(d.done());
        EXPECT_EQ(ofType(o, ObjType::Frame).size(), 2u) << c.name;
    }
}

// A frame encloses the figures; a figure does not. The halves of a vessel drawn around its axis are
// rectangles with long straight sides, frame-like to the pair count, but they enclose no figure.
TEST(Frame, FrameEnclosesTheFiguresAFigureDoesNot) {
    struct Case {
        const char* name;
        bool frame, panels;
        std::size_t pieces;
    } cases[] = {
        {"no frame", false, false, 0},
        {"a frame", true, false, 2},
        {"a frame with 2 x 2 panels", true, true, 5},
    };
    for (const Case& c : cases) {
        Drawing d;
        if (c.frame) d.rectLine(QRectF(150, 200, 1400, 2000), 4);
        if (c.panels) {
            d.fill(QRectF(848, 200, 4, 2000));
            d.fill(QRectF(150, 1198, 1400, 4));
        }
        d.vessel(QRectF(300, 400, 450, 600));
        d.blob(QRectF(1000, 450, 300, 250));
        d.blob(QRectF(300, 1500, 350, 300));
        d.blob(QRectF(1000, 1500, 250, 400));
        TPolylines o = tracedFrame(d.done());
        // The vessel's halves are frame-like to the pair count.
        EXPECT_GE(ofType(o, ObjType::Frame).size(), c.pieces + 2) << c.name;
        EXPECT_EQ(confirmFrames(o, 1700, 2400, 100), c.frame) << c.name;
        const std::vector<std::uint32_t> pieces = ofType(o, ObjType::Frame);
        EXPECT_EQ(pieces.size(), c.pieces) << c.name;
        for (std::uint32_t i : pieces) {
            EXPECT_GT(std::fabs(double(o[i].Area)), 500000.0) << c.name; // frame and panels only
        }
        AnalysisLists l;
        l.OutlinePolylines = o;
        findFrame(l);
        EXPECT_EQ(l.FramePolygon.count > 0, c.frame) << c.name;
        EXPECT_EQ(l.SubFramePolygons.count, c.panels ? 4u : 0u) << c.name;
        // Each panel's corner polygon runs round once: no corner twice, the four corners among them.
        for (std::uint32_t k = 1; k <= l.SubFramePolygons.count; ++k) {
            const geometry::Polygon corners = polygonOf(l.SubFramePolygons[k]);
            EXPECT_GE(corners.size(), 4u) << c.name;
            for (std::size_t i = 0; i < corners.size(); ++i)
                for (std::size_t j = i + 1; j < corners.size(); ++j)
                    EXPECT_FALSE(corners[i] == corners[j]) << c.name << " panel " << k;
        }
    }
}

// A second frame line just inside the first would enclose every figure; it is no figure either.
TEST(Frame, DoubleFrameLineLeavesNoEnclosingOutline) {
    Drawing d;
    d.rectLine(QRectF(150, 200, 1400, 2000), 4);
    d.rectLine(QRectF(165, 215, 1370, 1970), 2);
    d.blob(QRectF(500, 600, 300, 200));
    d.blob(QRectF(500, 1600, 300, 200));
    TPolylines o = tracedFrame(d.done());
    EXPECT_TRUE(confirmFrames(o, 1700, 2400, 100));
    for (std::uint32_t i = 1; i <= o.count; ++i) {
        if (o[i].Delete || o[i].Typ == ObjType::Frame) continue;
        EXPECT_LT(std::fabs(double(o[i].Area)), 200000.0) << i;
    }
}

// A frame line broken in a coarse scan is no frame and no figure: a line round the figures goes;
// a line drawing of a vessel as large does not (its outline encloses its box).
TEST(Frame, BrokenFrameLineIsNoFigure) {
    Drawing d;
    // Three sides of a frame, the fourth missing.
    d.fill(QRectF(150, 200, 1400, 4));
    d.fill(QRectF(150, 200, 4, 2000));
    d.fill(QRectF(1546, 200, 4, 2000));
    d.blob(QRectF(400, 500, 300, 300));
    d.blob(QRectF(900, 1300, 300, 300));
    TPolylines o = tracedFrame(d.done());
    EXPECT_FALSE(confirmFrames(o, 1700, 2400, 100));
    std::size_t left = 0;
    for (std::uint32_t i = 1; i <= o.count; ++i)
        left += !o[i].Delete;
    EXPECT_EQ(left, 2u);

    Drawing v;
    v.vessel(QRectF(300, 400, 900, 1200));
    v.blob(QRectF(500, 700, 200, 200));
    TPolylines w = tracedFrame(v.done());
    std::size_t before = 0, after = 0;
    for (std::uint32_t i = 1; i <= w.count; ++i)
        before += !w[i].Delete;
    dropLinesAroundTheFigures(w, 1700, 2400, 100);
    for (std::uint32_t i = 1; i <= w.count; ++i)
        after += !w[i].Delete;
    EXPECT_EQ(after, before);
}

// A scan cut through the frame: the frame's line, open on the cut side, runs off the scan round every
// figure; it goes, and so do the inner boundaries it leaves closed (its panels), on whichever side it
// is cut, askew or not. A rectangular figure inside (a photograph) stays, and a frame within the scan
// is left to the frame tests. The panels left closed are told (their letters stand in their corners);
// a frame without panels has none.
TEST(Frame, FrameCutByTheScanIsNoFigure) {
    struct Case {
        const char* name;
        QRectF frame;
        bool panels;
        double degrees;
        bool cut;
        std::size_t closedPanels;
    } cases[] = {
        {"panels cut at the bottom", QRectF(150, 200, 1400, 2300), true, 0, true, 2},
        {"panels cut on the right", QRectF(150, 200, 1600, 2000), true, 0.5, true, 2},
        {"panels cut on the left", QRectF(-20, 200, 1560, 2000), true, -0.4, true, 2},
        {"panels cut at the top", QRectF(150, -10, 1400, 2200), true, 0, true, 2},
        {"panels cut at a corner", QRectF(-20, -10, 1600, 2300), true, 0, true, 1},
        {"a frame cut on the right", QRectF(150, 200, 1600, 2000), false, 0.3, true, 0},
        {"panels within the scan", QRectF(150, 200, 1400, 2000), true, 0, false, 0},
    };
    for (const Case& c : cases) {
        Drawing d(c.degrees);
        d.rectLine(c.frame, 5);
        if (c.panels) {
            d.fill(QRectF(848, c.frame.top(), 5, c.frame.height()));
            d.fill(QRectF(c.frame.left(), 1198, c.frame.width(), 5));
        }
        d.blob(QRectF(400, 500, 300, 300));
        d.blob(QRectF(1000, 1400, 300, 250));
        d.blob(QRectF(400, 1500, 250, 350));
        d.rectLine(QRectF(1000, 500, 350, 400), 3); // a photograph's edge, its inside blank
        d.fill(QRectF(1100, 600, 150, 200));
        TPolylines o = tracedFrame(d.done());
        std::size_t before = 0;
        for (std::uint32_t i = 1; i <= o.count; ++i)
            before += !o[i].Delete;
        const std::vector<TRectangle> panels = dropFramesCutByTheScan(o, 1700, 2400, 1.5, 20);
        EXPECT_EQ(panels.size(), c.closedPanels) << c.name;
        for (const TRectangle& panel : panels) {
            // A quarter of the frame, more or less as the cut leaves it.
            EXPECT_GT(double(panel.right - panel.left), 500.0) << c.name;
            EXPECT_GT(double(panel.bottom - panel.top), 800.0) << c.name;
        }
        std::vector<Real> left;
        for (std::uint32_t i = 1; i <= o.count; ++i)
            if (!o[i].Delete) left.push_back(std::fabs(o[i].Area));
        if (!c.cut) {
            EXPECT_EQ(left.size(), before) << c.name;
            continue;
        }
        // The three blobs and the photograph's outer and inner boundaries and its fill; no outline as
        // large as a panel.
        EXPECT_EQ(left.size(), 6u) << c.name;
        for (Real area : left)
            EXPECT_LT(double(area), 200000.0) << c.name;
    }
}

// Several frames on one scan, each judged by what it encloses: the two pages of a spread (a frame
// with panels beside a plain frame, or beside a page without one), two plates one above the other.
// The parts they are read in are the panels, a frame's inner boundary, or a page's print, page by page
// from the left.
TEST(Frame, EveryFrameIsJudgedByWhatItEncloses) {
    TRectangle left, right, whole;
    left.right = 1700;
    right.left = 1700;
    right.right = whole.right = 3400;
    left.bottom = right.bottom = whole.bottom = 2400;
    struct Case {
        const char* name;
        bool leftFrame, rightFrame, rightPanels;
        std::size_t frames, parts;
    } cases[] = {
        {"framed pages", true, true, false, 2, 2},
        {"a plain frame beside panels", true, true, true, 2, 5},
        {"a frame beside a page without one", true, false, false, 1, 2},
    };
    for (const Case& c : cases) {
        Drawing d(0, 3400);
        if (c.leftFrame) d.rectLine(QRectF(150, 200, 1400, 2000), 4);
        if (c.rightFrame) d.rectLine(QRectF(1850, 200, 1400, 2000), 4);
        if (c.rightPanels) {
            d.fill(QRectF(2548, 200, 4, 2000));
            d.fill(QRectF(1850, 1198, 1400, 4));
        }
        for (double x : {0.0, 1700.0}) {
            d.blob(QRectF(x + 300, 400, 300, 250));
            d.blob(QRectF(x + 1000, 450, 300, 250));
            d.blob(QRectF(x + 300, 1500, 350, 300));
            d.blob(QRectF(x + 1000, 1500, 250, 400));
        }
        TPolylines o = tracedFrame(d.done());
        // Read as one page, a frame beside a page of figures without one holds too few of them.
        if (!c.rightFrame) {
            TPolylines asOnePage = o;
            EXPECT_TRUE(confirmFrameOutlines(asOnePage, {whole}, 100).empty()) << c.name;
        }
        const std::vector<ConfirmedFrame> frames = confirmFrameOutlines(o, {left, right}, 100);
        ASSERT_EQ(frames.size(), c.frames) << c.name;
        AnalysisLists l;
        l.OutlinePolylines = o;
        findPageFrames(l, frames, {left, right}, 10);
        ASSERT_EQ(l.FramePieces.count, c.parts) << c.name;
        ASSERT_EQ(l.SubFramePolygons.count, c.parts) << c.name;
        TRectangles parts;
        boundingBoxes(l.SubFramePolygons, parts);
        // Left page first; every part on one page, holding its figures.
        EXPECT_LT(parts[1].right, 1700) << c.name;
        for (std::uint32_t k = 2; k <= parts.count; ++k)
            EXPECT_GT(parts[k].left, 1700) << c.name;
        EXPECT_LT(l.FrameRect.left, 300) << c.name;
        EXPECT_GT(l.FrameRect.right, c.rightFrame ? 3240 : 2990) << c.name;
        if (!c.rightFrame) {
            // The page without a frame: its print, a little grown.
            EXPECT_NEAR(double(parts[2].left), 2000, 15) << c.name;
            EXPECT_NEAR(double(parts[2].bottom), 1900, 15) << c.name;
        }
        // The frames' outlines leave the outlines.
        for (const ConfirmedFrame& f : frames)
            EXPECT_TRUE(l.OutlinePolylines[f.outline].Delete) << c.name;
    }
    // Two plates one above the other on one page.
    Drawing d;
    d.rectLine(QRectF(150, 200, 1400, 950), 4);
    d.rectLine(QRectF(150, 1250, 1400, 950), 4);
    d.blob(QRectF(400, 400, 300, 300));
    d.blob(QRectF(900, 400, 300, 300));
    d.blob(QRectF(400, 1500, 300, 300));
    d.blob(QRectF(900, 1500, 300, 300));
    TPolylines o = tracedFrame(d.done());
    TRectangle page;
    page.right = 1700;
    page.bottom = 2400;
    EXPECT_EQ(confirmFrameOutlines(o, {page}, 100).size(), 2u);
}

} // namespace

namespace {

// The boxes of the outlines left frame-like.
std::vector<QRect> frameBoxesLeft(const TPolylines& o) {
    std::vector<QRect> out;
    for (std::uint32_t i : ofType(o, ObjType::Frame)) {
        Real left = o[i].PointArr[1].x, top = o[i].PointArr[1].y, right = left, bottom = top;
        for (std::uint32_t k = 2; k <= o[i].count; ++k) {
            left = std::min(left, o[i].PointArr[k].x);
            top = std::min(top, o[i].PointArr[k].y);
            right = std::max(right, o[i].PointArr[k].x);
            bottom = std::max(bottom, o[i].PointArr[k].y);
        }
        out.push_back(QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom))));
    }
    return out;
}

} // namespace

// A page on a dark scanner's bed: the paper's edge is a large rectangle round every figure, but the bed
// lies beyond it; it goes, and the printed frame, with paper round it, stays. A frame close to the
// scan's edge, with paper on the sides within the scan, stays as well.
TEST(Frame, TheEdgeOfTheBedIsNoFrame) {
    struct Case {
        const char* name;
        int bed;      // the bed's width round the page (pixels), 0: none
        QRectF frame; // the printed frame
        double degrees;
    } cases[] = {
        {"a page on a dark bed", 100, QRectF(250, 300, 1200, 1800), 0},
        {"askew on a dark bed", 120, QRectF(250, 300, 1200, 1800), 1.5},
        {"a frame close to the scan's edge", 0, QRectF(40, 40, 1620, 2320), 0},
    };
    for (const Case& c : cases) {
        Drawing d(c.degrees);
        d.rectLine(c.frame, 5);
        d.blob(QRectF(400, 500, 300, 300));
        d.blob(QRectF(900, 1400, 300, 250));
        d.painter.resetTransform();
        if (c.bed > 0) d.rectLine(QRectF(0, 0, 1700, 2400), c.bed);
        const QImage page = d.done();
        TPolylines o = tracedFrame(page);
        dropEdgesOfTheBed(o, darkMask(page), 35);
        const std::vector<QRect> left = frameBoxesLeft(o);
        // The frame line's outer and inner boundary, and nothing as large as the paper.
        EXPECT_EQ(left.size(), 2u) << c.name;
        for (const QRect& r : left)
            EXPECT_LE(r.width(), int(c.frame.width()) + 60) << c.name;
    }
}

namespace {

geometry::Polygon circle(Real cx, Real cy, Real r) {
    geometry::Polygon out;
    for (int k = 0; k < 48; ++k)
        out.push_back({cx + r * std::cos(k * M_PI / 24), cy + r * std::sin(k * M_PI / 24)});
    return out;
}

} // namespace

// A number circled by a reader, in a scan without grey to tell the pencil by: the ring and its inner
// boundary go, the number stays. A ring drawn as a find (thick, or holding nothing but paper or a
// figure), and a ring larger than a reader draws round a number, stay.
TEST(Frame, ARingRoundANumberGoes) {
    struct Case {
        const char* name;
        Real radius, line;
        std::vector<geometry::Polygon> inside;
        bool goes;
    } cases[] = {
        {"a pencil ring round a number", 40, 4, {frameBox(488, 485, 508, 515)}, true},
        {"a pencil ring round two characters",
         45,
         5,
         {frameBox(470, 485, 490, 515), frameBox(495, 485, 515, 515)},
         true},
        {"a bead drawn as a thick ring", 40, 15, {}, false},
        {"a wire ring holding nothing", 40, 4, {}, false},
        // A bead seen from above drawn in two lines: the inner line's circle is of a digit's height.
        {"a bead drawn in two lines", 40, 4, {circle(500, 500, 14), circle(500, 500, 11)}, false},
        // A find drawn in outline, of a number's size, with lines of its own inside.
        {"the dashes of an axis one above the other",
         40,
         4,
         {frameBox(498, 470, 502, 492), frameBox(498, 508, 502, 530)},
         false},
        {"a lying stroke inside", 40, 4, {frameBox(475, 490, 525, 512)}, false},
        {"a number small in the ring's corner", 40, 4, {frameBox(470, 505, 480, 525)}, false},
        {"a thin ring round a figure taller than a number", 40, 4, {frameBox(480, 475, 520, 525)}, false},
        {"a thick ring round a number", 40, 12, {frameBox(490, 488, 506, 512)}, false},
        {"a ring larger than a reader draws", 120, 4, {frameBox(488, 485, 508, 515)}, false},
    };
    for (const Case& c : cases) {
        std::vector<geometry::Polygon> shapes{frameBox(100, 100, 300, 300), circle(500, 500, c.radius),
                                              circle(500, 500, c.radius - c.line)};
        shapes.insert(shapes.end(), c.inside.begin(), c.inside.end());
        AnalysisLists l = withCandidates(shapes);
        removeRingsRoundNumbers(l, 8, 180, 20, 40);
        EXPECT_EQ(l.CandidatePolylines.count, shapes.size() - (c.goes ? 2 : 0)) << c.name;
        EXPECT_EQ(survivors(l).size(), l.CandidatePolylines.count) << c.name;
    }
}

// A pencil ring round a number broken open where the pencil ran light is one thin stroke round the
// digits, with no inner boundary: it goes, the number stays. A letter whose outline holds its own
// counter (an "A"), thin as it is, is no ring round a number: the counter lies within its outline.
TEST(Frame, ARingBrokenOpenRoundANumberGoes) {
    // A ring of the radius and line, open over the gap (degrees) on its right.
    auto brokenRing = [](Real radius, Real line, Real gap) {
        geometry::Polygon p;
        const Real from = gap / 2 * std::numbers::pi_v<Real> / 180, to = 2 * std::numbers::pi_v<Real> - from;
        for (int k = 0; k <= 32; ++k) {
            const Real a = from + (to - from) * k / 32;
            p.push_back({500 + radius * std::cos(a), 500 + radius * std::sin(a)});
        }
        for (int k = 32; k >= 0; --k) {
            const Real a = from + (to - from) * k / 32;
            p.push_back({500 + (radius - line) * std::cos(a), 500 + (radius - line) * std::sin(a)});
        }
        return p;
    };
    struct Case {
        const char* name;
        std::vector<geometry::Polygon> shapes; // the first the ring or letter
        bool goes;
    } cases[] = {
        {"a ring broken open round a number", {brokenRing(40, 4, 20), frameBox(488, 485, 508, 515)}, true},
        {"a ring broken open round two digits",
         {brokenRing(45, 5, 30), frameBox(470, 485, 490, 515), frameBox(495, 485, 515, 515)},
         true},
        {"a ring broken open holding nothing", {brokenRing(40, 4, 20)}, false},
        {"an A and its counter",
         {{{470, 540}, {476, 540}, {482, 522}, {518, 522}, {524, 540}, {530, 540}, {503, 460}, {497, 460}},
          {{486, 516}, {514, 516}, {500, 476}}},
         false},
    };
    for (const Case& c : cases) {
        std::vector<geometry::Polygon> shapes{frameBox(100, 100, 300, 300)};
        shapes.insert(shapes.end(), c.shapes.begin(), c.shapes.end());
        AnalysisLists l = withCandidates(shapes);
        removeRingsRoundNumbers(l, 16, 180, 20, 40);
        EXPECT_EQ(l.CandidatePolylines.count, shapes.size() - (c.goes ? 1 : 0)) << c.name;
        EXPECT_EQ(survivors(l).size(), l.CandidatePolylines.count) << c.name;
    }
}
