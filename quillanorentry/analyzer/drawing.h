// The analysis lists drawn as vector objects of the view and read back from them, and the diagnostics.
#pragma once

#include <cstdint>

#include "quillanorentry/analyzer/analysisview.h"
#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// Image objects (boxes in reading order, then polygons), number and complex labels, header, footer
// and scale boxes, each with its kind, name and colours.
void DrawObjects(AnalysisView& view, const AnalysisLists& lists);

// The frame box (an empty box at the origin when there is no frame) and the sub-frame polygons.
void DrawFrame(AnalysisView& view, const AnalysisLists& lists);

// Rebuilds the lists from the view's objects. Automatic: the image-object boxes are the boxes of the
// polygons (same index), followed by the boxes drawn as such, and the links are attached by their
// ends; Manual: both orders become the identity.
void GetObjectsFromImageEnVect(const AnalysisView& view, AnalysisLists& lists, WorkMode mode);

// Adds objects of the view that the lists do not hold (those of the user that Analyze leaves in
// place) as GetObjectsFromImageEnVect reads them in work mode Automatic: a polygon with its box at its
// own index, before the boxes drawn as such; labels and links after those of the lists. The reading
// orders go on with them.
void AddObjectsToLists(const std::vector<VectorObject>& objects, AnalysisLists& lists);

// FrameRect := the rectangle and name of the last frame object (unchanged without one).
void GetFrameAndLabels(const AnalysisView& view, AnalysisLists& lists);

// One line object per link, pen width 5.
void DrawShortestDistancesAsLinks(AnalysisView& view, const TLinks& links, std::uint32_t colour);

// Diagnostics painted into the scan.
void DrawLinks(AnalysisView& view, const TLinks& links, std::uint32_t colour);
void DrawRectangles(AnalysisView& view, const TRectangles& boxes, std::uint32_t colour, bool useOldNumbers);
void DrawPolyline(AnalysisView& view, const TPolyline& polyline, std::uint32_t colour);
void DrawPolylineWithNumbers(AnalysisView& view, const TPolyline& polyline, std::uint32_t colour);

} // namespace analyzer
