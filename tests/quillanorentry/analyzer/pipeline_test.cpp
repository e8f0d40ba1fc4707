// Tests of the analysis pipeline on generated plates against their ground truth, and of its commands.
#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>

#include <QFile>
#include <QTemporaryDir>

#include "platform/imaging/imageio.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/pipeline.h"
#include "testsupport/fakeview.h"
#include "testsupport/plategenerator.h"

using namespace analyzer;
using namespace analyzertest;

namespace {

QRectF boxOf(const TRectangle& r) {
    return QRectF(QPointF(double(r.left), double(r.top)), QPointF(double(r.right), double(r.bottom)));
}

double overlapRatio(const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    const double u = a.width() * a.height() + b.width() * b.height() - i.width() * i.height();
    return u > 0 ? i.width() * i.height() / u : 0;
}

// The truth figure that best matches a box, or -1.
int matchFigure(const Plate& plate, const QRectF& box) {
    int best = -1;
    double bestRatio = 0.85;
    for (std::size_t f = 0; f < plate.figures.size(); ++f) {
        const double r = overlapRatio(plate.figures[f].box, box);
        if (r > bestRatio) {
            bestRatio = r;
            best = int(f);
        }
    }
    return best;
}

// Labels are small and thin: compare their corners with a few pixels of play.
bool sameLabel(const QRectF& truth, const QRectF& found) {
    const double tolerance = 4;
    return std::fabs(truth.left() - found.left()) <= tolerance &&
           std::fabs(truth.top() - found.top()) <= tolerance &&
           std::fabs(truth.right() - found.right()) <= tolerance &&
           std::fabs(truth.bottom() - found.bottom()) <= tolerance;
}

// Checks every stage's result against the plate's truth.
void expectTruth(const Plate& plate, const AnalysisLists& l, const FakeView& view, const std::string& name) {
    SCOPED_TRACE(name);
    const std::size_t n = plate.figures.size();
    ASSERT_EQ(l.ImageObjectRects.count, n);
    ASSERT_EQ(l.ImageObjectPolylines.count, n);
    EXPECT_EQ(l.OCRLabelRects.count, n);
    EXPECT_EQ(l.ComplexLabelRects.count, plate.complexLabels.size());
    EXPECT_EQ(l.Links.count, n);
    EXPECT_EQ(l.SubFramePolygons.count, plate.panels.size());

    // Reading order gives the figures in the order of their numbers; each object is linked to its label.
    ASSERT_EQ(l.ImageObjectOrder.size(), n + 1);
    std::vector<int> numbers;
    for (std::size_t k = 1; k <= n; ++k) {
        const std::uint32_t i = l.ImageObjectOrder[k];
        const int f = matchFigure(plate, boxOf(l.ImageObjectRects[i]));
        ASSERT_GE(f, 0) << "object " << i << " matches no figure";
        const TruthFigure& truth = plate.figures[f];
        numbers.push_back(truth.number);
        const std::uint32_t label = l.ImageObjectRects[i].NextLabel;
        ASSERT_GE(label, 1u) << "figure " << truth.number << " has no label";
        EXPECT_TRUE(sameLabel(truth.labelBox, boxOf(l.OCRLabelRects[label]))) << "figure " << truth.number;
        EXPECT_EQ(l.ImageObjectPolylines[i].Complex, std::uint32_t(truth.panel)) << "figure " << truth.number;
    }
    std::vector<int> expected(n);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(numbers, expected);

    for (const QRectF& truth : plate.complexLabels) {
        bool found = false;
        for (std::uint32_t i = 1; i <= l.ComplexLabelRects.count; ++i)
            found = found || sameLabel(truth, boxOf(l.ComplexLabelRects[i]));
        EXPECT_TRUE(found) << "complex label at " << truth.left() << "," << truth.top();
    }

    // What the view received: the frame with its sub-frames, then every object, label and link once.
    EXPECT_EQ(view.ofKind(MyObjKind::myiekFrame).size(), 1u);
    EXPECT_EQ(view.ofKind(MyObjKind::myieksubFramePolygon).size(), plate.panels.size());
    EXPECT_EQ(view.ofKind(MyObjKind::myiekImgObjPolygon).size(), n);
    EXPECT_EQ(view.ofKind(MyObjKind::myiekImgObj).size(), 0u); // automatic objects are polygons only
    EXPECT_EQ(view.ofKind(MyObjKind::myiekOCRLabel).size(), n);
    EXPECT_EQ(view.ofKind(MyObjKind::myiekComplexLabel).size(), plate.complexLabels.size());
    EXPECT_EQ(view.ofKind(MyObjKind::myiekLink).size(), n);
    EXPECT_FALSE(view.busy);
}

struct Session {
    FakeView view;
    AnalysisPipeline pipeline{view};
    explicit Session(const QImage& scan, const AnalyzerParams& params) : view(scan) {
        pipeline.params = params;
        pipeline.workMode = WorkMode::Automatic;
    }
};

// The scan as the analyzer opens it: written by the codecs, read back.
QImage throughFile(const QImage& image, imaging::FileType type) {
    imaging::IOParams io;
    io.jpegQuality = 90;
    QByteArray bytes;
    EXPECT_TRUE(imaging::encodeImage(image, type, io, bytes));
    QImage back;
    EXPECT_TRUE(imaging::decodeImage(bytes, back, io));
    return back;
}

TEST(Pipeline, PlatesMatchTheirTruth) {
    struct Case {
        const char* name;
        bool frame, panels;
        double skew;
        imaging::FileType format;
        int dpi = 200;
        int rows = 3, columns = 3;
    } cases[] = {
        {"frame, grey PNG", true, false, 0, imaging::FileType::Png},
        {"2 x 2 panels, skewed, 1-bit TIFF", true, true, 0.4, imaging::FileType::Tiff},
        {"frame, skewed the other way, colour JPEG", true, false, -0.3, imaging::FileType::Jpeg},
        {"panels, colour JPEG", true, true, 0, imaging::FileType::Jpeg},
        {"no frame, 1-bit TIFF", false, false, 0, imaging::FileType::Tiff},
        {"600 dpi, twenty figures, skewed, 1-bit TIFF", true, false, 0.2, imaging::FileType::Tiff, 600, 5, 4},
    };
    unsigned seed = 3;
    for (const Case& c : cases) {
        PlateOptions o;
        o.frame = c.frame;
        o.panels = c.panels;
        o.skewDegrees = c.skew;
        o.seed = seed++;
        o.complexLabels = c.frame;
        o.dpi = c.dpi;
        o.rows = c.rows;
        o.columns = c.columns;
        const Plate plate = makePlate(o);
        const QImage scan = throughFile(c.format == imaging::FileType::Tiff   ? plate.mono()
                                        : c.format == imaging::FileType::Jpeg ? plate.colour()
                                                                              : plate.page,
                                        c.format);
        Session run(scan, plate.params);
        run.pipeline.PrepareAnalyze();
        run.pipeline.Analyze();
        expectTruth(plate, run.pipeline.lists, run.view, c.name);
    }
}

TEST(Pipeline, PrepareAnalyzeLeavesCleanCandidates) {
    PlateOptions o;
    o.panels = true;
    const Plate plate = makePlate(o);
    Session run(plate.page, plate.params);
    run.pipeline.PrepareAnalyze();
    const AnalysisLists& l = run.pipeline.lists;
    EXPECT_EQ(l.AnalysisState, kAnalysisPrepared);
    EXPECT_EQ(l.FramePieces.count, 4u);
    // Candidates: every figure (the two strokes still apart, the ring without its hole), every digit
    // (holes of 0, 6, 8, 9 gone), no speck, nothing on the top edge, nothing outside the frame.
    std::uint32_t digits = 0;
    for (const TruthFigure& f : plate.figures)
        digits += f.number >= 10 ? 2 : 1;
    EXPECT_EQ(l.CandidatePolylines.count, plate.figures.size() + 1 + digits + plate.complexLabels.size());
    EXPECT_EQ(l.BoundingPolygons.count, l.CandidatePolylines.count);
    EXPECT_EQ(l.CandidateRects.count, l.CandidatePolylines.count);
    for (std::uint32_t i = 1; i <= l.CandidateRects.count; ++i) {
        EXPECT_GE(l.CandidateRects[i].left, l.FrameRect.left);
        EXPECT_LE(l.CandidateRects[i].bottom, l.FrameRect.bottom);
    }
    // Only the frame is drawn so far.
    EXPECT_EQ(run.view.live.size(), 1u + 4u);
    EXPECT_FALSE(run.view.busy);
}

// What the lists hold of each kind against what the view shows: figures (polygons with their boxes,
// then boxes drawn as such), labels and links, as the window's counters count them.
std::vector<std::size_t> listedAndShown(const AnalysisLists& l, FakeView& view) {
    const std::size_t polygons = view.ofKind(MyObjKind::myiekImgObjPolygon).size();
    return {l.ImageObjectRects.count,
            polygons + view.ofKind(MyObjKind::myiekImgObj).size(),
            l.ImageObjectPolylines.count,
            polygons,
            l.OCRLabelRects.count,
            view.ofKind(MyObjKind::myiekOCRLabel).size(),
            l.ComplexLabelRects.count,
            view.ofKind(MyObjKind::myiekComplexLabel).size(),
            l.Links.count,
            view.ofKind(MyObjKind::myiekLink).size(),
            l.ImageObjectOrder.size() - 1,
            l.ImageObjectRects.count,
            l.OCRLabelOrder.size() - 1,
            l.OCRLabelRects.count};
}

// Each listed number beside the number shown: equal in pairs.
void expectListsShowTheView(const AnalysisLists& l, FakeView& view, const char* when) {
    SCOPED_TRACE(when);
    const std::vector<std::size_t> n = listedAndShown(l, view);
    for (std::size_t i = 0; i + 1 < n.size(); i += 2)
        EXPECT_EQ(n[i], n[i + 1]) << "pair " << i / 2;
}

TEST(Pipeline, SecondAnalyzeDrawsEveryObjectOnce) {
    PlateOptions o;
    o.panels = true;
    const Plate plate = makePlate(o);
    Session run(plate.page, plate.params);
    run.pipeline.PrepareAnalyze();
    run.pipeline.Analyze();
    const std::size_t objects = run.view.live.size();
    run.pipeline.Analyze();
    EXPECT_EQ(run.view.live.size(), objects);
    expectTruth(plate, run.pipeline.lists, run.view, "second run");
    expectListsShowTheView(run.pipeline.lists, run.view, "second run");
    // Also after a Redraw, which empties the sub-frame lists.
    run.pipeline.Redraw();
    run.pipeline.Analyze();
    EXPECT_EQ(run.view.live.size(), objects);
    expectTruth(plate, run.pipeline.lists, run.view, "after redraw");
}

// A second run replaces only what the earlier one drew: a figure the user corrected, a box, a label
// and a link the user drew stay, and the run draws nothing where the user's objects stand; the lists
// (and so the window's counters) hold the user's objects beside the run's. Each run is one undo step
// of the objects.
TEST(Pipeline, SecondAnalyzeKeepsTheUsersObjects) {
    const Plate plate = makePlate(PlateOptions{});
    const std::size_t n = plate.figures.size();
    ASSERT_GE(n, 2u);
    Session run(plate.page, plate.params);
    run.pipeline.PrepareAnalyze();
    run.view.undoStates.clear();
    run.pipeline.Analyze();
    ASSERT_EQ(run.view.undoStates.size(), 1u);
    EXPECT_TRUE(run.view.undoStates[0].size() < run.view.live.size()); // the state before the run

    // The user moves the first figure's polygon by 3 pixels (the command ends with a Redraw), then
    // draws a box where nothing was found, a label beside it and a link between them, and runs
    // Analyze again.
    VectorObject corrected = run.view.ofKind(MyObjKind::myiekImgObjPolygon).front();
    for (QPoint& p : corrected.points)
        p += QPoint(3, 0);
    run.view.removeObject(corrected.handle);
    run.view.draw(corrected);
    run.pipeline.Redraw();
    VectorObject box;
    box.myKind = MyObjKind::myiekImgObj;
    box.left = 5, box.top = 5, box.right = 25, box.bottom = 25;
    run.view.draw(box);
    VectorObject label = box;
    label.myKind = MyObjKind::myiekOCRLabel;
    label.left = 30, label.right = 40;
    run.view.draw(label);
    VectorObject link;
    link.kind = DrawKind::Line;
    link.myKind = MyObjKind::myiekLink;
    link.left = 15, link.top = 15, link.right = 35, link.bottom = 15;
    run.view.draw(link);
    run.pipeline.ManualLinks = true;

    run.view.undoStates.clear();
    const auto beforeRun = run.view.live;
    run.pipeline.Analyze();
    ASSERT_EQ(run.view.undoStates.size(), 1u);
    EXPECT_EQ(run.view.undoStates[0].size(), beforeRun.size());

    const auto polygons = run.view.ofKind(MyObjKind::myiekImgObjPolygon);
    EXPECT_EQ(polygons.size(), n); // the corrected one and n - 1 of this run
    EXPECT_EQ(std::count_if(polygons.begin(), polygons.end(),
                            [&](const VectorObject& o) { return o.points == corrected.points; }),
              1);
    // The n - 1 figures of this run, the corrected one and the box.
    EXPECT_EQ(run.pipeline.lists.ImageObjectRects.count, n + 1);
    expectListsShowTheView(run.pipeline.lists, run.view, "second run");
    const auto boxes = run.view.ofKind(MyObjKind::myiekImgObj);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].left, 5);
    const auto labels = run.view.ofKind(MyObjKind::myiekOCRLabel);
    EXPECT_EQ(labels.size(), n + 1);
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [](const VectorObject& o) { return o.left == 30; }),
              1);
    const auto links = run.view.ofKind(MyObjKind::myiekLink);
    EXPECT_EQ(std::count_if(links.begin(), links.end(),
                            [](const VectorObject& o) { return o.left == 15 && o.right == 35; }),
              1);
    EXPECT_EQ(links.size(), n); // the user's and n - 1 of this run

    // A third run changes nothing more.
    const std::size_t objects = run.view.live.size();
    run.pipeline.Analyze();
    EXPECT_EQ(run.view.live.size(), objects);
    expectListsShowTheView(run.pipeline.lists, run.view, "third run");
}

// Header, footer and scale boxes are the user's: Analyze leaves each of them once in the view, however
// they got there, and brings back none that the user removed.
TEST(Pipeline, AnalyzeKeepsMarkedBoxesOnce) {
    const Plate plate = makePlate(PlateOptions{});
    struct Case {
        const char* name;
        bool redrawBefore; // the marking command's Redraw puts the boxes into their lists
        int analyzeRuns;
        bool removeFooterBeforeLastRun;
        std::size_t headers, footers, scales;
    } cases[] = {
        {"marked after PrepareAnalyze", false, 1, false, 1, 2, 1},
        {"marked and redrawn", true, 1, false, 1, 2, 1},
        {"marked, redrawn, analyzed twice", true, 2, false, 1, 2, 1},
        {"a footer removed before the second run", true, 2, true, 1, 1, 1},
    };
    for (const Case& c : cases) {
        Session run(plate.page, plate.params);
        run.pipeline.PrepareAnalyze();
        VectorObject box;
        box.left = 20, box.top = 20, box.right = 200, box.bottom = 60;
        box.myKind = MyObjKind::myiekHeaderLabel;
        run.view.draw(box);
        box.myKind = MyObjKind::myiekFooterLabel;
        box.top = 900, box.bottom = 940;
        const int footer = run.view.draw(box);
        box.top = 950, box.bottom = 990;
        run.view.draw(box);
        box.myKind = MyObjKind::myiekScale;
        box.top = 1000, box.bottom = 1010;
        run.view.draw(box);
        if (c.redrawBefore) run.pipeline.Redraw();
        for (int k = 0; k < c.analyzeRuns; ++k) {
            if (c.removeFooterBeforeLastRun && k + 1 == c.analyzeRuns) {
                const auto footers = run.view.ofKind(MyObjKind::myiekFooterLabel);
                ASSERT_FALSE(footers.empty()) << c.name;
                run.view.removeObject(c.redrawBefore ? footers.front().handle : footer);
            }
            run.pipeline.Analyze();
        }
        EXPECT_EQ(run.view.ofKind(MyObjKind::myiekHeaderLabel).size(), c.headers) << c.name;
        EXPECT_EQ(run.view.ofKind(MyObjKind::myiekFooterLabel).size(), c.footers) << c.name;
        EXPECT_EQ(run.view.ofKind(MyObjKind::myiekScale).size(), c.scales) << c.name;
        EXPECT_EQ(run.pipeline.lists.FooterRects.count, c.footers) << c.name;
        // The analysis itself is not disturbed by them.
        EXPECT_EQ(run.pipeline.lists.ImageObjectRects.count, plate.figures.size()) << c.name;
    }
}

TEST(Pipeline, AnalyzeBeforePrepareOnlyTouchesTheCursor) {
    Session run(QImage(50, 50, QImage::Format_Grayscale8), AnalyzerParams{});
    run.pipeline.Analyze();
    EXPECT_TRUE(run.view.live.empty());
    EXPECT_EQ(run.view.busyChanges, 2);
    EXPECT_FALSE(run.view.busy);
}

TEST(Pipeline, BlankPage) {
    QImage blank(400, 600, QImage::Format_Grayscale8);
    blank.fill(255);
    Session run(blank, makePlate(PlateOptions{}).params);
    run.pipeline.PrepareAnalyze();
    const AnalysisLists& l = run.pipeline.lists;
    EXPECT_EQ(l.OutlinePolylines.count, 0u);
    EXPECT_EQ(l.CandidatePolylines.count, 0u);
    EXPECT_EQ(l.FramePolygon.count, 0u);
    // The frame box is drawn empty at the origin.
    const auto frames = run.view.ofKind(MyObjKind::myiekFrame);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].left, 0);
    EXPECT_EQ(frames[0].right, 0);
    run.pipeline.Analyze();
    EXPECT_EQ(l.ImageObjectRects.count, 0u);
    EXPECT_EQ(l.Links.count, 0u);
    EXPECT_EQ(run.view.live.size(), 1u);
}

TEST(Pipeline, OnlyLargeFigureOfAPageWithoutFrameStays) {
    QImage page(1200, 1600, QImage::Format_Grayscale8);
    page.fill(255);
    for (int y = 200; y < 1300; ++y)
        for (int x = 150; x < 1050; ++x)
            page.scanLine(y)[x] = 0;
    AnalyzerParams p = makePlate(PlateOptions{}).params;
    p.LinkRule1 = LabelPosition::NoLabel;
    Session run(page, p);
    run.pipeline.PrepareAnalyze();
    run.pipeline.Analyze();
    EXPECT_EQ(run.pipeline.lists.ImageObjectRects.count, 1u);
}

TEST(Pipeline, LoadedFrameIsNotDrawnAgain) {
    const Plate plate = makePlate(PlateOptions{});
    Session run(plate.page, plate.params);
    run.pipeline.FrameFileLoaded = true;
    run.pipeline.PrepareAnalyze();
    EXPECT_TRUE(run.view.live.empty());
}

TEST(Pipeline, NoLabelRuleMakesAndDrawsNoLinks) {
    const Plate plate = makePlate(PlateOptions{});
    AnalyzerParams p = plate.params;
    p.LinkRule1 = LabelPosition::NoLabel;
    Session run(plate.page, p);
    run.pipeline.PrepareAnalyze();
    run.pipeline.Analyze();
    EXPECT_EQ(run.pipeline.lists.Links.count, 0u);
    EXPECT_TRUE(run.view.ofKind(MyObjKind::myiekLink).empty());
    // A link drawn by hand is neither attached nor drawn again.
    VectorObject link;
    link.kind = DrawKind::Line;
    link.myKind = MyObjKind::myiekLink;
    run.view.draw(link);
    run.pipeline.ManualLinks = true;
    run.pipeline.Redraw();
    EXPECT_TRUE(run.view.ofKind(MyObjKind::myiekLink).empty());
}

TEST(Pipeline, RedrawRebuildsAndDrawsTheSameAnalysis) {
    const Plate plate = makePlate(PlateOptions{});
    Session run(plate.page, plate.params);
    run.pipeline.PrepareAnalyze();
    run.pipeline.Analyze();
    run.pipeline.Redraw();
    expectTruth(plate, run.pipeline.lists, run.view, "after redraw");
}

TEST(Pipeline, RedrawInManualModeWithoutHandLinksMakesNoLinks) {
    QImage page(1000, 1000, QImage::Format_Grayscale8);
    page.fill(255);
    FakeView view(page);
    AnalysisPipeline pipeline(view);
    pipeline.params = makePlate(PlateOptions{}).params;
    pipeline.workMode = WorkMode::Manual;
    auto box = [&](MyObjKind kind, int l, int t, int r, int b) {
        VectorObject o;
        o.myKind = kind;
        o.left = l, o.top = t, o.right = r, o.bottom = b;
        view.draw(o);
    };
    box(MyObjKind::myiekImgObj, 500, 100, 600, 200); // row 1, right
    box(MyObjKind::myiekImgObj, 100, 500, 200, 600); // row 2
    box(MyObjKind::myiekImgObj, 100, 110, 200, 190); // row 1, left
    box(MyObjKind::myiekOCRLabel, 140, 220, 160, 240);
    pipeline.Redraw();
    EXPECT_EQ(pipeline.lists.Links.count, 0u);
    EXPECT_TRUE(view.ofKind(MyObjKind::myiekLink).empty());
    // Drawn in reading order, named by their index in the list.
    const auto boxes = view.ofKind(MyObjKind::myiekImgObj);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].name, "ImgObj003");
    EXPECT_EQ(boxes[1].name, "ImgObj001");
    EXPECT_EQ(boxes[2].name, "ImgObj002");
    EXPECT_EQ(view.ofKind(MyObjKind::myiekOCRLabel).size(), 1u);
}

TEST(Pipeline, ClearFillsTheSelection) {
    Session run(QImage(10, 10, QImage::Format_Grayscale8), AnalyzerParams{});
    run.pipeline.Clear(false, 0);
    EXPECT_EQ(run.view.background, 0xFFFFFFu);
    EXPECT_EQ(run.view.fills, 0);
    run.view.selected = true;
    run.pipeline.Clear(true, 0x123456);
    EXPECT_EQ(run.view.background, 0x123456u);
    EXPECT_EQ(run.view.fills, 1);
    EXPECT_FALSE(run.view.selected);
}

TEST(Pipeline, SavedPlatesReadBack) {
    QTemporaryDir dir;
    PlateOptions o;
    o.panels = true;
    const Plate plate = makePlate(o);
    ASSERT_TRUE(savePlate(plate, dir.path(), "Taf001"));
    for (const char* ext : {".tif", ".png", ".jpg"}) {
        QImage image;
        imaging::IOParams io;
        ASSERT_TRUE(imaging::readImageFile(dir.filePath(QString("Taf001") + ext), image, io)) << ext;
        EXPECT_EQ(image.size(), plate.page.size()) << ext;
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("Taf001.truth.json")));
}

TEST(Pipeline, DiagnosticsPaintWithoutChangingTheResult) {
    const Plate plate = makePlate(PlateOptions{});
    AnalyzerParams p = plate.params;
    p.ShowDiagnostics = true;
    Session run(plate.page, p);
    run.pipeline.PrepareAnalyze();
    run.pipeline.Analyze();
    expectTruth(plate, run.pipeline.lists, run.view, "with diagnostics");
    // Character boxes in blue and a bridge for the two-stroke figure's join.
    int blueBoxes = 0, bridgeAxes = 0;
    for (const auto& painting : run.view.paintings) {
        if (painting.kind == FakeView::Painting::Rect && painting.colour == 0xFF0000) ++blueBoxes;
        if (painting.kind == FakeView::Painting::Line && painting.colour == 0xFF0000) ++bridgeAxes;
    }
    EXPECT_GE(blueBoxes, int(plate.figures.size()));
    EXPECT_GE(bridgeAxes, 1);
}

// A view whose scan can break: the error leaves PrepareAnalyze, the cursor does not stay busy, and
// nothing of the scan prepared before is analyzed afterwards.
class BreakingView : public FakeView {
public:
    using FakeView::FakeView;
    bool broken = false;
    const QImage& image() const override {
        if (broken) throw std::runtime_error("scan unavailable");
        return scan;
    }
};

TEST(Pipeline, FailureInPrepareRestoresTheCursor) {
    const Plate plate = makePlate(PlateOptions{});
    BreakingView view(plate.page);
    AnalysisPipeline pipeline(view);
    pipeline.params = plate.params;
    pipeline.PrepareAnalyze();
    view.broken = true;
    EXPECT_THROW(pipeline.PrepareAnalyze(), std::runtime_error);
    EXPECT_FALSE(view.busy);
    EXPECT_NE(pipeline.lists.AnalysisState, kAnalysisPrepared);
    pipeline.Analyze();
    EXPECT_EQ(pipeline.lists.ImageObjectRects.count, 0u);
    EXPECT_TRUE(view.ofKind(MyObjKind::myiekImgObjPolygon).empty());
}

// One parameter workbook serves scans of every resolution: with SizesDpi set, the sizes follow the
// scan's resolution (judged from its length, about eleven inches), areas by the square.
TEST(Pipeline, SizesFollowTheScanResolution) {
    AnalyzerParams p;
    p.MinArea = 40;
    p.OCRCharYMin = 15;
    p.OCRCharYMax = 80;
    p.OCRCharXMin = 3;
    p.CharBoxYMax = 100;
    p.JoinDistance = 15;
    p.ComplexCharXMin = 0;
    p.SizesDpi = 300;
    struct Case {
        const char* name;
        int length; // of the scan's longer side
        std::uint32_t sizesDpi, minArea, yMin, yMax, xMin, join;
    } cases[] = {
        {"600 dpi", 6600, 300, 160, 30, 160, 6, 30},
        {"300 dpi", 3300, 300, 40, 15, 80, 3, 15},
        {"150 dpi", 1650, 300, 10, 8, 40, 2, 8},
        {"sizes given in pixels", 6600, 0, 40, 15, 80, 3, 15},
    };
    for (const Case& c : cases) {
        p.SizesDpi = c.sizesDpi;
        const QImage scan(c.length / 3, c.length, QImage::Format_Mono);
        const AnalyzerParams s = paramsForScan(p, scan);
        EXPECT_EQ(s.MinArea, c.minArea) << c.name;
        EXPECT_EQ(s.OCRCharYMin, c.yMin) << c.name;
        EXPECT_EQ(s.OCRCharYMax, c.yMax) << c.name;
        EXPECT_EQ(s.OCRCharXMin, c.xMin) << c.name;
        EXPECT_EQ(s.JoinDistance, c.join) << c.name;
        EXPECT_EQ(s.ComplexCharXMin, 0u) << c.name; // nothing stays nothing
        EXPECT_EQ(s.LinkRule1, p.LinkRule1) << c.name;
    }
}

} // namespace
