// The analysis pipeline: the steps of each command in their order.
#include "quillanorentry/analyzer/pipeline.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include <QRect>

#include "quillanorentry/analyzer/colours.h"
#include "quillanorentry/analyzer/drawing.h"
#include "quillanorentry/analyzer/frame.h"
#include "quillanorentry/analyzer/joining.h"
#include "quillanorentry/analyzer/labels.h"
#include "quillanorentry/analyzer/links.h"
#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/outlines.h"
#include "quillanorentry/analyzer/outlinetracer.h"
#include "quillanorentry/analyzer/pages.h"
#include "quillanorentry/analyzer/rows.h"
#include "quillanorentry/analyzer/rules.h"

namespace analyzer {

namespace {

constexpr int kQuality = 4;

// The busy cursor for the lifetime of the guard, whatever way the step ends.
class BusyCursor {
public:
    explicit BusyCursor(AnalysisView& view) : view_(view) { view_.setBusy(true); }
    ~BusyCursor() { view_.setBusy(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    AnalysisView& view_;
};

// The box of all candidates' points; inverted when there are none.
TRectangle candidateBounds(const TPolylines& candidates) {
    TRectangle b;
    b.left = b.top = INT_MAX;
    b.right = b.bottom = -INT_MAX;
    for (std::uint32_t i = 1; i <= candidates.count; ++i)
        for (std::uint32_t k = 1; k <= candidates[i].count; ++k) {
            const TPoint& p = candidates[i].PointArr[k];
            b.left = std::min(b.left, p.x);
            b.top = std::min(b.top, p.y);
            b.right = std::max(b.right, p.x);
            b.bottom = std::max(b.bottom, p.y);
        }
    return b;
}

void remakeHullsAndBoxes(AnalysisLists& l) {
    Polylines2BoundingPolygons(l.CandidatePolylines, l.BoundingPolygons);
    boundingBoxes(l.CandidatePolylines, l.CandidateRects);
}

// The header, footer and scale boxes are the user's marks, which Analyze draws again with the
// analysis: they are taken from the view into their lists and their objects removed, so that each is
// drawn once, and none comes back that the user removed since the lists were last read.
void takeMarkedBoxesBack(AnalysisView& view, AnalysisLists& l) {
    l.HeaderRects.clear();
    l.FooterRects.clear();
    l.ScaleRects.clear();
    for (const VectorObject& o : view.objects()) {
        TRectangles* list = nullptr;
        TRectangle r;
        switch (o.myKind) {
        case MyObjKind::myiekHeaderLabel:
            list = &l.HeaderRects;
            r.Typ = ObjType::Header;
            break;
        case MyObjKind::myiekFooterLabel:
            list = &l.FooterRects;
            r.Typ = ObjType::Footer;
            break;
        case MyObjKind::myiekScale:
            list = &l.ScaleRects;
            r.Typ = ObjType::Scale;
            break;
        default:
            continue;
        }
        r.left = o.left;
        r.top = o.top;
        r.right = o.right;
        r.bottom = o.bottom;
        r.Name = o.name;
        list->append(r);
        view.removeObject(o.handle);
    }
}

bool isAnalysisObject(MyObjKind kind) {
    return kind == MyObjKind::myiekImgObj || kind == MyObjKind::myiekImgObjPolygon ||
           kind == MyObjKind::myiekOCRLabel || kind == MyObjKind::myiekComplexLabel ||
           kind == MyObjKind::myiekLink;
}

// The box of an object (of a polyline its points' box).
QRect figureRectOf(const VectorObject& o) {
    if (o.kind != DrawKind::Polyline || o.points.empty())
        return QRect(QPoint(std::min(o.left, o.right), std::min(o.top, o.bottom)),
                     QPoint(std::max(o.left, o.right), std::max(o.top, o.bottom)));
    QRect b(o.points.front(), o.points.front());
    for (const QPoint p : o.points)
        b = b.united(QRect(p, p));
    return b;
}

qint64 areaOf(const QRect& r) {
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

// A box of the analysis that a user's object already stands for: they overlap by at least half of
// the smaller one.
bool coveredBy(const TRectangle& r, const std::vector<QRect>& boxes) {
    const QRect mine(QPoint(int(std::floor(r.left)), int(std::floor(r.top))),
                     QPoint(int(std::ceil(r.right)), int(std::ceil(r.bottom))));
    for (const QRect& b : boxes) {
        const qint64 smaller = std::min(areaOf(mine), areaOf(b));
        if (smaller > 0 && 2 * areaOf(mine.intersected(b)) >= smaller) return true;
    }
    return false;
}

// Drops the items of a list (and of its parallel polyline list) that a user's object stands for.
void giveWay(TRectangles& rects, TPolylines& polylines, const std::vector<QRect>& users) {
    if (users.empty()) return;
    for (std::uint32_t i = 1; i <= rects.count; ++i) {
        if (!coveredBy(rects[i], users)) continue;
        rects[i].Delete = true;
        if (i <= polylines.count) polylines[i].Delete = true;
    }
    compact(rects);
    compact(polylines);
}

// The analysis's fixed pixel distances hold for pages of about 300 dpi; other scans get them scaled.
constexpr Real kBaseDpi = 300;
constexpr Real kDpiPerMillimetre = 25.4L;
// No letter of type is lower than this at the resolution the scan's size tells, half of it or more
// off; dots of stippling and of a halftone screen are.
constexpr Real kLowestLetterMm = 0.5L;
constexpr Real kTouchDistance = 10;
// A part of a figure lies within this many join distances of it; a speck is smaller than this many
// of the smallest character heights.
constexpr Real kPartGapJoins = 2;
constexpr Real kSpeckChars = 2;
// A single stroke no wider than this (millimetres) and without a number is a reader's pencil line; the
// traced outline runs a cell outside the stroke.
constexpr Real kPencilLineMm = 0.6L;
// A dark scanner's bed lies this far (millimetres) beyond the paper's edge; a printed frame has paper
// round it.
constexpr Real kBedReachMm = 3;
// A rule parting the page is a straight line at least this long and no thicker than this (millimetres).
constexpr Real kRuleMm = 40;
constexpr Real kRuleWidthMm = 0.6L;
// Rules meeting in a network reach this far across, in straight sides this long at least.
constexpr Real kRuleNetworkMm = 60;
constexpr Real kRuleSideMm = 10;
// A reader's ring round a number is no larger than this (millimetres).
constexpr Real kRingMm = 15;

} // namespace

int estimatedScanDpi(const QImage& scan) {
    return dpiFromSize(scan.width(), scan.height(), false);
}

AnalyzerParams paramsForScan(const AnalyzerParams& params, const QImage& scan) {
    if (scan.isNull()) return params;
    return paramsForScan(params, estimatedScanDpi(scan));
}

AnalyzerParams paramsForScan(const AnalyzerParams& params, int dpi) {
    AnalyzerParams p = params;
    if (params.SizesDpi == 0 || dpi <= 0) return p;
    const double s = double(dpi) / params.SizesDpi;
    auto size = [s](std::uint32_t& v) {
        if (v > 0) v = std::uint32_t(std::max(1.0, std::round(v * s)));
    };
    for (std::uint32_t* v :
         {&p.ComplexCharXMax, &p.ComplexCharXMin, &p.ComplexCharYMax, &p.ComplexCharYMin, &p.CharBoxXMax,
          &p.CharBoxYMax, &p.JoinDistance, &p.OCRCharXMax, &p.OCRCharXMin, &p.OCRCharYMax, &p.OCRCharYMin})
        size(*v);
    if (p.MinArea > 0) p.MinArea = std::uint32_t(std::max(1.0, std::round(p.MinArea * s * s)));
    return p;
}

void AnalysisPipeline::drawJoin(const TPoint& from, const TPoint& to, const TPolyline& bridge,
                                std::uint32_t colour) {
    view_.paintLine(QPointF(double(from.x), double(from.y)), QPointF(double(to.x), double(to.y)), kBlue);
    DrawPolylineWithNumbers(view_, bridge, colour);
}

Real AnalysisPipeline::bridgeWidth() const {
    return std::max<Real>(2, kBridgeWidth * scale_);
}

Real AnalysisPipeline::labelReach() const {
    return InitialLabelDistance * scale_;
}

void AnalysisPipeline::orderForReading(AnalysisLists& l) const {
    resetOrder(l.ImageObjectOrder, l.ImageObjectRects.count);
    resetOrder(l.OCRLabelOrder, l.OCRLabelRects.count);
    if (pages_.spread) {
        // A spread is read page by page.
        orderByRowsPageByPage(l.ImageObjectRects, l.ImageObjectOrder, pages_.fold);
        orderByRowsPageByPage(l.OCRLabelRects, l.OCRLabelOrder, pages_.fold);
        return;
    }
    orderByRows(l.ImageObjectRects, l.ImageObjectOrder);
    orderByRows(l.OCRLabelRects, l.OCRLabelOrder);
}

void AnalysisPipeline::PrepareAnalyze() {
    BusyCursor busy(view_);
    AnalysisLists& l = lists;
    drawnShapes_.clear();
    // Nothing of an earlier scan may be analyzed should this preparation fail half-way.
    l.AnalysisState = 0;
    preparedCandidates_.clear();
    preparedHulls_.clear();
    preparedBoxes_.clear();
    preparedPieces_.clear();
    preparedRules_.clear();
    preparedSubFrames_.clear();
    cutPanels_.clear();
    view_.removeSelection();
    view_.removeAllObjects();
    view_.refreshCounters();

    emptyAnalysis(l);
    l.Rules.clear();

    const QImage& scan = view_.image();
    // The shadow of a book's fold darkens the paper around it: lifted, only the print stays dark. A
    // colour page is lifted row by row as its mask is made, its levels kept in the mask; a grey page's
    // mask holds bits, so the lifted page it is made from is kept until its faint marks are judged.
    ShadowLift lift = shadowLift(scan);
    QImage masked = scan;
    if (!lift.empty() && scan.format() == QImage::Format_RGB32) {
        darkMask(scan, mask_, {lift.firstColumn(), lift.endColumn(), [&lift](int y, uchar* line) {
                                   lift.liftRow(y, line);
                               }});
    } else {
        if (!lift.empty()) masked = liftedShadows(scan, lift);
        darkMask(masked, mask_);
    }
    // A first resolution from the scan's size; a landscape scan may hold the two pages of a spread.
    const int sizeDpi = dpiFromSize(scan.width(), scan.height(), scan.width() > scan.height());
    scale_ = Real(sizeDpi) / kBaseDpi;
    // The chain is thinned to every fourth point at 300 dpi; a coarser scan keeps more of its points,
    // or the outlines of small type would turn into crude shapes that overlap their neighbours.
    const int quality = std::clamp(int(std::lround(kQuality * scale_)), 1, kQuality);
    // A screen's dots are judged and joined before they would each become a polyline.
    traceOutlineSpans(mask_, quality, traced_);
    dropFaintOutlines(traced_, mask_, masked, sizeDpi);
    masked = QImage();
    joinScreenedFields(traced_, Real(sizeDpi) / kDpiPerMillimetre, scan.depth() == 1);
    simplifyOutlines(traced_);
    tracedToPolylines(traced_, l.OutlinePolylines);
    areaAndCentroid(l.OutlinePolylines);
    numberPolylines(l.OutlinePolylines);
    // Specks go before the pages and the type are judged; what is a speck at the scan's resolution goes
    // once that is known.
    areaFilter(l.OutlinePolylines, paramsForScan(params, std::max(1, sizeDpi / 2)).MinArea);
    pages_ = findPages(l.OutlinePolylines, scan.width(), scan.height(), Real(sizeDpi) / kDpiPerMillimetre);
    for (std::uint32_t i : pages_.foldOutlines)
        l.OutlinePolylines[i].Delete = true;
    compact(l.OutlinePolylines);
    dpi_ = analyzer::scanDpi(dpiFromSize(scan.width(), scan.height(), pages_.spread),
                             dpiFromType(l.OutlinePolylines, scan.width(), scan.height(),
                                         kLowestLetterMm * sizeDpi / kDpiPerMillimetre));
    scale_ = Real(dpi_) / kBaseDpi;
    scanParams_ = paramsForScan(params, dpi_);
    const AnalyzerParams& p = scanParams_;
    areaFilter(l.OutlinePolylines, p.MinArea);

    l.AnalysisState = kAnalysisPrepared;

    boundingBoxes(l.OutlinePolylines, l.CandidateRects);
    markFrameCandidates(l.OutlinePolylines, std::max<Real>(1.5, 1.5 * scale_));
    cutPanels_ = dropFramesCutByTheScan(l.OutlinePolylines, scan.width(), scan.height(),
                                        std::max<Real>(1.5, 1.5 * scale_),
                                        2 * std::max(kTouchDistance, kTouchDistance * scale_));
    dropEdgesOfTheBed(l.OutlinePolylines, mask_, kBedReachMm * dpi_ / kDpiPerMillimetre);
    const std::vector<ConfirmedFrame> frames =
        confirmFrameOutlines(l.OutlinePolylines, pages_.pages, std::max(p.CharBoxXMax, p.CharBoxYMax));
    // Several frames, or the two pages of a spread, are read part by part; a single frame as one whole.
    if (frames.size() > 1 || pages_.spread)
        findPageFrames(l, frames, pages_.pages, std::max(kTouchDistance, kTouchDistance * scale_));
    else
        findFrame(l, std::max(kTouchDistance, kTouchDistance * scale_));

    // Rules, also those running off the scan's edge: they part what lies beside them.
    for (std::uint32_t i = 1; i <= l.OutlinePolylines.count; ++i)
        takeOutRuleNetwork(l.OutlinePolylines[i], l, kRuleNetworkMm * dpi_ / kDpiPerMillimetre,
                           std::max<Real>(3, kRuleWidthMm * dpi_ / kDpiPerMillimetre + 1),
                           kRuleSideMm * dpi_ / kDpiPerMillimetre);
    preparedRules_ = l.Rules;
    compact(l.OutlinePolylines);
    l.SubFramePolygonsDrawing = l.SubFramePolygons;

    Polylines2BoundingPolygons(l.OutlinePolylines, l.BoundingPolygons);
    Polylines2BoundingPolygons2(l.OutlinePolylines, l.CandidatePolylines);
    boundingBoxes(l.CandidatePolylines, l.CandidateRects);
    l.CandidateBounds = candidateBounds(l.CandidatePolylines);
    if (l.FramePolygon.count == 0) {
        l.FrameRect = l.CandidateBounds;
        // A page without candidates has no bounds: its frame box is empty, not inverted.
        if (l.FrameRect.right < l.FrameRect.left) l.FrameRect = TRectangle{};
        l.FrameRect.Typ = ObjType::Frame;
    }

    compact(l.CandidateRects);
    compact(l.BoundingPolygons);
    compact(l.CandidatePolylines);
    boxValues(l.CandidateRects);
    areaAndCentroid(l.BoundingPolygons);
    areaAndCentroid(l.CandidatePolylines);
    boxValues(l.FrameRect);

    removeTooLarge(l);
    removeOutsideFrame(l);

    remakeHullsAndBoxes(l);
    removeRingsRoundNumbers(l, kPencilLineMm * dpi_ / kDpiPerMillimetre + 1,
                            kRingMm * dpi_ / kDpiPerMillimetre, p.OCRCharYMin, p.OCRCharYMax);
    removeNested(l);

    remakeHullsAndBoxes(l);
    JoinDiagnostics diagnostics;
    if (params.ShowDiagnostics)
        diagnostics = [this](const TPoint& f, const TPoint& t, const TPolyline& b, std::uint32_t c) {
            drawJoin(f, t, b, c);
        };
    joinOverlappingOutlines(l, diagnostics, bridgeWidth());

    remakeHullsAndBoxes(l);
    boxValues(l.CandidateRects);

    preparedCandidates_ = l.CandidatePolylines;
    preparedHulls_ = l.BoundingPolygons;
    preparedBoxes_ = l.CandidateRects;
    preparedPieces_ = l.FramePieces;
    preparedSubFrames_ = l.SubFramePolygons;

    if (!FrameFileLoaded) {
        DrawFrame(view_, l);
        view_.refresh();
    }
}

void AnalysisPipeline::Analyze() {
    BusyCursor busy(view_);
    AnalysisLists& l = lists;
    if (l.AnalysisState != kAnalysisPrepared) return;
    scanParams_ = paramsForScan(params, dpi_);
    const AnalyzerParams& p = scanParams_;

    // Start from the prepared candidates and sub-frames (a Redraw in between empties the latter); the
    // objects of an earlier run give way to the new ones.
    l.CandidatePolylines = preparedCandidates_;
    l.BoundingPolygons = preparedHulls_;
    l.CandidateRects = preparedBoxes_;
    l.FramePieces = preparedPieces_;
    l.SubFramePolygons = preparedSubFrames_;
    for (TPolylines* p : {&l.OCRCharPolylines, &l.ComplexCharPolylines, &l.OCRLabelPolylines,
                          &l.ComplexLabelPolylines, &l.ImageObjectPolylines})
        p->clear();
    for (TRectangles* r :
         {&l.OCRCharRects, &l.ComplexCharRects, &l.OCRLabelRects, &l.ComplexLabelRects, &l.ImageObjectRects})
        r->clear();
    l.Links.clear();
    l.Rules = preparedRules_;
    // The whole run is one step of the objects' undo.
    view_.saveUndoState();
    // What an earlier run drew gives way to this run; the objects the user drew, or changed since,
    // stay, and this run draws nothing in their place.
    std::vector<QRect> usersFigures, usersLabels, usersComplexLabels;
    std::vector<VectorObject> usersObjects;
    for (const VectorObject& o : view_.objects()) {
        if (!isAnalysisObject(o.myKind)) continue;
        if (drawnShapes_.count(shapeKey(o))) {
            view_.removeObject(o.handle);
            continue;
        }
        usersObjects.push_back(o);
        if (o.myKind == MyObjKind::myiekImgObj || o.myKind == MyObjKind::myiekImgObjPolygon)
            usersFigures.push_back(figureRectOf(o));
        else if (o.myKind == MyObjKind::myiekOCRLabel)
            usersLabels.push_back(figureRectOf(o));
        else if (o.myKind == MyObjKind::myiekComplexLabel)
            usersComplexLabels.push_back(figureRectOf(o));
    }
    takeMarkedBoxesBack(view_, l);

    GetFrameAndLabels(view_, l);

    boundingBoxes(l.CandidatePolylines, l.CandidateRects);
    makeSubFrameRects(l);

    sortCandidatesIntoCharacters(l, p, &mask_);
    removeCharactersInsideCandidates(l);
    if (params.ShowDiagnostics) {
        DrawRectangles(view_, l.OCRCharRects, kBlue, true);
        DrawRectangles(view_, l.ComplexCharRects, kGreen, true);
    }

    compact(l.OCRCharPolylines);
    compact(l.OCRCharRects);
    compact(l.ComplexCharPolylines);
    compact(l.ComplexCharRects);
    boxValues(l.OCRCharRects);
    boxValues(l.ComplexCharRects);
    compactCandidates(l);
    const MaskDarkness darkness(mask_, view_.image());
    removeScaleBars(l, p, &mask_, &darkness);
    removeTextLines(l, p, &mask_);
    takeOutRules(l, kRuleMm * dpi_ / kDpiPerMillimetre,
                 std::max<Real>(3, kRuleWidthMm * dpi_ / kDpiPerMillimetre + 1));
    returnOversizedCharacters(l);

    dropPencilBesideNumbers(l, p, mask_, darkness);
    uniteCharactersIntoLabels(l, p, LabelKind::Number, &mask_);
    uniteCharactersIntoLabels(l, p, LabelKind::Complex, &mask_);
    returnLowLabels(l);
    giveWay(l.OCRLabelRects, l.OCRLabelPolylines, usersLabels);
    giveWay(l.ComplexLabelRects, l.ComplexLabelPolylines, usersComplexLabels);

    boundingBoxes(l.CandidatePolylines, l.CandidateRects);
    JoinDiagnostics diagnostics;
    if (params.ShowDiagnostics)
        diagnostics = [this](const TPoint& f, const TPoint& t, const TPolyline& b, std::uint32_t c) {
            drawJoin(f, t, b, c);
        };
    joinCloseOutlines(l, p.JoinDistance, diagnostics, bridgeWidth());
    remakeHullsAndBoxes(l);

    AnalyzePolygons(l);
    // A number within a figure (a grave plan's bones, its layers) would keep the figure from taking
    // its parts (the plan's section below it).
    dropBeyondTheRules(l, p.CharBoxYMax);
    if (params.LinkRule1 != LabelPosition::NoLabel) {
        dropLabelsWithinTheFigures(l);
        dropLabelsInTheCorners(l, cutPanels_);
    }
    joinPartsOfFigures(l, kPartGapJoins * p.JoinDistance, kSpeckChars * p.OCRCharYMin, labelReach(),
                       diagnostics, bridgeWidth(), &mask_, kPencilLineMm * dpi_ / kDpiPerMillimetre + 1,
                       &darkness);
    dropLinesAroundTheFigures(l.ImageObjectPolylines, view_.image().width(), view_.image().height(),
                              std::max(p.CharBoxXMax, p.CharBoxYMax));
    for (std::uint32_t i = 1; i <= l.ImageObjectPolylines.count; ++i)
        l.ImageObjectRects[i].Delete = l.ImageObjectPolylines[i].Delete;
    compact(l.ImageObjectPolylines);
    compact(l.ImageObjectRects);
    // The view keeps whole pixels; the links measured now must be those a Redraw measures again.
    for (std::uint32_t i = 1; i <= l.ImageObjectPolylines.count; ++i)
        for (std::uint32_t k = 1; k <= l.ImageObjectPolylines[i].count; ++k) {
            TPoint& q = l.ImageObjectPolylines[i].PointArr[k];
            q = {std::trunc(q.x), std::trunc(q.y)};
        }
    giveWay(l.ImageObjectRects, l.ImageObjectPolylines, usersFigures);

    // Sub-frame numbers before the rows: a tall figure in one panel must not merge two rows of the
    // panel beside it into one.
    if (l.FramePieces.count > 0) assignSubFrameNumbers(l);
    if (params.LinkRule1 != LabelPosition::NoLabel) dropLabelsOutsideTheFigures(l, params, labelReach());

    orderForReading(l);

    compact(l.ImageObjectRects);
    compact(l.ImageObjectPolylines);
    areaAndCentroid(l.ImageObjectPolylines);

    const std::set<int> before = handlesOf(view_.objects());
    if (params.LinkRule1 != LabelPosition::NoLabel) {
        linkObjectsToLabels(l, params, labelReach());
        DrawShortestDistancesAsLinks(view_, l.Links, kGreen);
    }

    DrawObjects(view_, l);
    rememberDrawn(before, false);
    // The user's objects stay in the view as they are, and the lists hold them as they hold what this
    // run drew: the counters count them, and what works on the lists keeps them.
    AddObjectsToLists(usersObjects, l);
    view_.refreshCounters();
    view_.refresh();
}

std::set<int> AnalysisPipeline::handlesOf(const std::vector<VectorObject>& objects) {
    std::set<int> handles;
    for (const VectorObject& o : objects)
        handles.insert(o.handle);
    return handles;
}

QByteArray AnalysisPipeline::shapeKey(const VectorObject& o) {
    QByteArray key;
    key += char(o.myKind);
    key += char(o.kind);
    const auto add = [&key](int v) { key += QByteArray::number(v) + ','; };
    if (o.kind == DrawKind::Polyline) {
        for (const QPoint p : o.points) {
            add(p.x());
            add(p.y());
        }
    } else {
        for (const int v : {o.left, o.top, o.right, o.bottom})
            add(v);
    }
    return key;
}

void AnalysisPipeline::rememberDrawn(const std::set<int>& before, bool linksOnly) {
    // As the view gives them back, so that a Redraw's round trip finds them again.
    for (const VectorObject& o : view_.objects()) {
        if (before.count(o.handle) || !isAnalysisObject(o.myKind)) continue;
        if (linksOnly && o.myKind != MyObjKind::myiekLink) continue;
        drawnShapes_.insert(shapeKey(o));
    }
}

void AnalysisPipeline::Redraw() {
    AnalysisLists& l = lists;
    GetObjectsFromImageEnVect(view_, l, workMode);
    view_.removeAllObjects();

    orderForReading(l);
    compact(l.ImageObjectRects);
    compact(l.ImageObjectPolylines);

    const bool linking = params.LinkRule1 != LabelPosition::NoLabel;
    const bool linkedAutomatically = linking && !ManualLinks && workMode == WorkMode::Automatic;
    if (linking) {
        if (linkedAutomatically)
            linkObjectsToLabels(l, params, labelReach());
        else if (ManualLinks)
            AssignLinks2OCRLabelsAndImageObjects(l);
    }

    DrawFrame(view_, l);
    DrawObjects(view_, l);

    if (linking) {
        DrawShortestDistancesAsLinks(view_, l.Links, kGreen);
        // Links made here are the analysis' as much as those of Analyze.
        if (linkedAutomatically) rememberDrawn({}, true);
        if (params.ShowDiagnostics) {
            DrawLinks(view_, l.Links, kGreen);
            DrawLinks(view_, l.Links, kRed);
        }
    }

    view_.refreshCounters();
    view_.refresh();
}

void AnalysisPipeline::Clear(bool colourPicked, std::uint32_t pickedColour) {
    const std::uint32_t background = colourPicked ? pickedColour : kWhite;
    view_.setBackgroundColour(background);
    if (view_.hasSelection()) {
        view_.fillSelection(background);
        view_.removeSelection();
    }
}

} // namespace analyzer
