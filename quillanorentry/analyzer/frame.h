// Frame detection (frame pieces, sub-frames, frame polygon and box) and removals relative to the frame.
#pragma once

#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// Flags outlines with a point on the page's left or top edge, and gives Typ Frame to large outlines
// with more than 3 pairs of long, nearly axis-parallel segments.
void markFrameCandidates(TPolylines& outlines);

// Moves the Frame outlines to FramePieces (flagging them in OutlinePolylines), decides between one
// frame and sub-frames, makes the sub-frames' corner polygons, FramePolygon (a convex hull) and
// FrameRect (its box; left inverted when there is no frame polygon).
void findFrame(AnalysisLists& lists);

// SubFrameRects: the boxes of the corner polygons with their inner corners (MiddleX, MiddleY).
void makeSubFrameRects(AnalysisLists& lists);

// Removals on the candidates (CandidatePolylines, BoundingPolygons, CandidateRects flagged and
// compacted together).
// Too large: candidates whose Area exceeds FrameRect.Area - 100000, when the frame box is larger than
// 100000 (a smaller box would make the threshold negative and take every candidate). Without a frame
// polygon the box merely encloses the candidates, so such a candidate goes only when it encloses
// another one, as a frame line that was not recognised does; a page's only large figure stays.
void removeTooLarge(AnalysisLists& lists);
// Outside: candidates with a point outside FrameRect (borders inside).
void removeOutsideFrame(AnalysisLists& lists);
// Nested: candidates all of whose points lie inside another candidate's bounding polygon.
void removeNested(AnalysisLists& lists);

// Flags candidate i in all three candidate lists; compacts the three together.
void flagCandidate(AnalysisLists& lists, std::uint32_t i);
void compactCandidates(AnalysisLists& lists);

} // namespace analyzer
