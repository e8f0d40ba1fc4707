// Joining outlines: a narrow bridge between their closest points, united through the polygon clipper.
#pragma once

#include <cstdint>
#include <functional>

#include "quillanorentry/analyzer/outlinetracer.h"
#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// Draws a join for the diagnostics: the bridge's axis from p to q and the bridge with its point numbers.
using JoinDiagnostics =
    std::function<void(const TPoint& from, const TPoint& to, const TPolyline& bridge, std::uint32_t colour)>;

// The pair (vertex of a, vertex of b) of least distance; the first closest pair in the order (a's
// vertices, then b's) wins. False when either has no points.
bool nearestPoints(const TPolyline& a, const TPolyline& b, TPoint& p, TPoint& q, Real& distance);

// Whether a vertex of either lies inside the other (crossing rule). False when either has no points.
bool overlap(const TPolyline& a, const TPolyline& b);

// Whether some vertex pair is closer than limit; reports the last such pair in the order (a's
// vertices, then b's). False when either has no points.
bool closeVertices(const TPolyline& a, const TPolyline& b, Real limit, TPoint& p, TPoint& q, Real& distance);

// The bridge's half-width and the lengthening of its ends at 300 dpi.
inline constexpr Real kBridgeWidth = 5;

// The bridge polygon (five points, closed) between p and q at distance d, width on either side of
// its axis.
TPolyline bridgePolygon(const TPoint& p, const TPoint& q, Real d, TPoint& from, TPoint& to,
                        Real width = kBridgeWidth);

// Joins b into a over p (of a) and q (of b): a becomes the largest contour of the union of a, the
// bridge and b; b is flagged. An empty union leaves a as it was.
void JoinPolylinePair(TPolyline& a, TPolyline& b, const TPoint& p, const TPoint& q, Real d,
                      std::uint32_t colour, const JoinDiagnostics& diagnostics = {},
                      Real width = kBridgeWidth, bool keepToBox = false);

// PrepareAnalyze: candidates that overlap are joined (blue); compacts the candidate lists.
void joinOverlappingOutlines(AnalysisLists& lists, const JoinDiagnostics& diagnostics = {},
                             Real width = kBridgeWidth);

// Analyze: candidates whose vertices come closer than JoinDistance to a candidate's hull are joined
// (red), and so are candidates whose outlines' edges come that close; nothing is joined across a rule.
// Compacts the candidate lists.
void joinCloseOutlines(AnalysisLists& lists, std::uint32_t joinDistance,
                       const JoinDiagnostics& diagnostics = {}, Real width = kBridgeWidth);

// Figures drawn in parts (a vessel and its handle's section, a sherd and its section, a bead seen from
// two sides) and specks, on the image objects: each number label goes to its nearest object (outline
// distance below labelDistance), nearest pairs first, one object a label; an object left without a
// label that lies within partGap of a labelled one is a part of the nearest such and is joined to it
// (red); one whose larger side is below tiny, or below two and a half times the page's middle label
// height, is a speck or a stray mark (a panel's letter), and one about as tall as a label but far
// wider than tall a word whose letters run together, and one drawn as a single stroke no wider than
// strokeWidth (0: none) a reader's pencil line; they go. With the scan's mask, so does one far wider
// than tall whose rows cross a stroke at every letter's stem (wordRunTogether) and no taller than a
// stray mark: a running header's word in larger type. With the scan's levels (darkness), a single
// stroke up to twice strokeWidth wide whose ink stays far lighter than the labels' is pencil as well.
// Compacts the object lists and makes the boxes of the joined objects again.
void joinPartsOfFigures(AnalysisLists& lists, Real partGap, Real tiny, Real labelDistance,
                        const JoinDiagnostics& diagnostics = {}, Real width = kBridgeWidth,
                        const DarkMask* mask = nullptr, Real strokeWidth = 0,
                        const MaskDarkness* darkness = nullptr);

// Image objects linked to the same number label are joined (green); compacts ImageObjectPolylines.
void joinOutlinesOfSameLabel(AnalysisLists& lists, const JoinDiagnostics& diagnostics = {});

} // namespace analyzer
