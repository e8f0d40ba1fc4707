// The analysis pipeline of one scan: PrepareAnalyze, Analyze, Redraw and Clear.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include <QByteArray>

#include "quillanorentry/analyzer/analysisview.h"
#include "quillanorentry/analyzer/outlines.h"
#include "quillanorentry/analyzer/outlinetracer.h"
#include "quillanorentry/analyzer/pages.h"
#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// The resolution of a scan judged from its size alone: a plate page is about eleven inches long.
int estimatedScanDpi(const QImage& scan);

// The parameters as they serve a scan of that resolution: when SizesDpi is set, every size is scaled
// from SizesDpi to it (areas by the square), so that one workbook serves scans of 300 and 600 dpi.
AnalyzerParams paramsForScan(const AnalyzerParams& params, int dpi);
// The same for the resolution judged from the scan's size.
AnalyzerParams paramsForScan(const AnalyzerParams& params, const QImage& scan);

// Runs the analysis steps in their order on the lists of the open scan and draws through the view.
// Owned by the analyzer window, which sets the parameters and flags before each command.
class AnalysisPipeline {
public:
    explicit AnalysisPipeline(AnalysisView& view) : view_(view) {}

    AnalysisLists lists;
    AnalyzerParams params;
    bool FrameFileLoaded = false; // a ".frame" file was loaded: PrepareAnalyze draws no frame
    bool ManualLinks = false;     // links were drawn or changed by hand: Redraw attaches them
    WorkMode workMode = WorkMode::Manual;
    Real InitialLabelDistance = kDefaultInitialLabelDistance;

    // Traces the scan, finds the frame and sub-frames, and leaves cleaned, joined candidates;
    // draws the frame unless one was loaded. An error ends it with the cursor restored.
    void PrepareAnalyze();

    // Characters, labels, image objects, rows, links; draws them. Does nothing unless prepared.
    // Every run starts from the candidates and sub-frames PrepareAnalyze left and replaces the objects
    // an earlier run drew (as they were drawn), so pressing it again gives the same objects once.
    // The objects the user drew or changed stay, and the run draws no figure or label where one of
    // them stands. The header, footer and scale boxes are taken as they stand in the view and drawn
    // again once. The run is one undo step of the objects.
    void Analyze();

    // Rebuilds the lists from the view's objects, orders, links and draws them again.
    void Redraw();

    // Background colour: the picked colour when there is one, else white; a selected area of the
    // scan is filled with it and the selection removed.
    void Clear(bool colourPicked, std::uint32_t pickedColour);

    // The frame pieces PrepareAnalyze found (empty without sub-frames); reading the lists back from the
    // view empties FramePieces, so Separate takes the sub-frames from here.
    const TPolylines& PreparedFramePieces() const { return preparedPieces_; }

    // The resolution PrepareAnalyze took for the scan (from its size, or its type where that tells
    // otherwise by far), and the pages it found on it.
    int scanDpi() const { return dpi_; }
    const ScanPages& pages() const { return pages_; }
    // The distance within which a figure's label stands: InitialLabelDistance at 300 dpi, scaled to the
    // scan.
    Real labelReach() const;
    // Resets and makes the reading order of the objects and labels: by rows, on a spread page by page.
    void orderForReading(AnalysisLists& lists) const;

private:
    static std::set<int> handlesOf(const std::vector<VectorObject>& objects);
    // An object's kind and place in whole pixels: what tells an object the analysis drew.
    static QByteArray shapeKey(const VectorObject& o);
    // Remembers the analysis objects (or the links only) the view holds beyond the handles before.
    void rememberDrawn(const std::set<int>& before, bool linksOnly);
    void drawJoin(const TPoint& from, const TPoint& to, const TPolyline& bridge, std::uint32_t colour);
    // The bridges of joins: 5 pixels at 300 dpi, wider on finer scans, never under 2.
    Real bridgeWidth() const;

    AnalysisView& view_;
    // The parameters as they serve the prepared scan, and its size against a page of 300 dpi.
    AnalyzerParams scanParams_;
    Real scale_ = 1;
    int dpi_ = 300;
    ScanPages pages_;
    // The prepared scan's dark pixels, as the tracer saw them.
    DarkMask mask_;
    // Its traced contours before they become outlines, their memory kept for the next scan.
    TracedOutlines traced_;
    // The candidates and sub-frames as PrepareAnalyze left them.
    TPolylines preparedCandidates_, preparedHulls_, preparedPieces_, preparedSubFrames_;
    TRectangles preparedBoxes_;
    // The rules that part the page, as PrepareAnalyze found them.
    TPolylines preparedRules_;
    // The panels of a frame the scan cut through (dropped with it).
    std::vector<TRectangle> cutPanels_;
    // The objects the analysis drew for this scan (Analyze, and the links of a Redraw), as the view
    // gives them back; an object the user changed is no longer among them.
    std::set<QByteArray> drawnShapes_;
};

} // namespace analyzer
