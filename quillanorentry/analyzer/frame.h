// Frame detection (frame pieces, sub-frames, frame polygon and box) and removals relative to the frame.
#pragma once

#include <vector>

#include "quillanorentry/analyzer/outlinetracer.h"
#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// Flags outlines with a point on the page's left or top edge, and gives Typ Frame to large outlines
// with more than 3 pairs of long, nearly axis-parallel segments (every listed segment examined, the
// last one that closes a traced contour included), or, for lines printed slightly askew whose steps cut
// them into short pieces, with four such sides once straightened to within straighten pixels (0: not
// tried).
void markFrameCandidates(TPolylines& outlines, Real straighten = 0);

// A frame cut by the edge of the scan (cropped through its line) is no frame and no figure: its line,
// open on one side, runs off the scan round the figures, and its hull would hold them all. A large
// outline with long straight sides (straightened to within straighten pixels) that spans the scan
// (width x height) and reaches its edge is flagged, and so are the inner boundaries it left closed:
// the rectangles in it with a quarter of their points or more within near pixels of its outline (its
// panels, its inner boundary), where a figure in the frame stands further off. Returns the boxes of
// those that are panels (no frame nor panels are read, but a panel's letter still stands in its corner).
std::vector<TRectangle> dropFramesCutByTheScan(TPolylines& outlines, Real width, Real height, Real straighten,
                                               Real near);

// The edge of a page lying on a dark scanner's bed is no frame: the bed closes round the paper, and
// the paper's edge is a large rectangle enclosing every figure, which then took the frame's place (the
// printed frame inside it went as a second line). A frame-like outline whose surroundings, reach
// pixels beyond its box on every side, are dark (the cells of the scan there, 80 in a hundred or more)
// is flagged.
void dropEdgesOfTheBed(TPolylines& outlines, const DarkMask& mask, Real reach);

// Of the frame-like outlines, keeps Typ Frame only on those that make a frame: a large, rectangular
// outline that encloses the page's figures (far more of the outlines larger than minFigure lie inside
// it than outside), and inside it the largest rectangular outlines when together they fill it (its
// inner boundary, or its panels). A figure with long straight edges (a vessel drawn around its axis, a
// sherd, a slab) encloses no figures and goes back to being an outline; a second frame line just inside
// the kept ones is flagged. Returns whether a frame was kept.
bool confirmFrames(TPolylines& outlines, Real pageWidth, Real pageHeight, Real minFigure);

// A frame confirmed: the outline of its line's outer boundary and, inside it, the outlines of its inner
// boundary or of its panels (none when they do not fill it).
struct ConfirmedFrame {
    std::uint32_t outline = 0;
    std::vector<std::uint32_t> pieces;
};

// confirmFrames on a scan of one or more pages side by side: every frame on them, each judged by what
// it encloses against what lies on its own page outside every frame (a second plate on the page, the
// other page of a spread do not count against it); in list order.
std::vector<ConfirmedFrame> confirmFrameOutlines(TPolylines& outlines, const std::vector<TRectangle>& pages,
                                                 Real minFigure);

// The parts a scan of several frames or pages is read in, as sub-frames: page by page from the left,
// frame by frame from the top, the panels of a frame, or its inner boundary, or its line; a page of a
// spread without a frame is one part, the box of its print (grown by touchDistance). The frames'
// outlines are flagged in OutlinePolylines; FramePolygon is the hull of all parts and FrameRect its box.
void findPageFrames(AnalysisLists& lists, const std::vector<ConfirmedFrame>& frames,
                    const std::vector<TRectangle>& pages, Real touchDistance);

// A frame line broken in a coarse scan is no closed outline, and no figure either: outlines that are
// mere lines (enclosing a tenth of their box at most) spanning the page around most of the outlines
// larger than minFigure are flagged. confirmFrames does it on the outlines; the pipeline again on the
// image objects, where joins may have put the pieces of such a line together.
void dropLinesAroundTheFigures(TPolylines& outlines, Real pageWidth, Real pageHeight, Real minFigure);

// Moves the Frame outlines to FramePieces (flagging them in OutlinePolylines), decides between one
// frame and sub-frames (pieces with vertices nearer than touchDistance), makes the sub-frames' corner
// polygons, FramePolygon (a convex hull) and FrameRect (its box; left inverted when there is no frame
// polygon).
void findFrame(AnalysisLists& lists, Real touchDistance = 10);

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
// A number circled by a reader in pencil, where the scan holds no grey to tell the pencil by (1-bit,
// coarse): the ring would take the number into itself as nested. A ring (an outline with its inner
// boundary, most of its box) no larger than largest whose line is no wider than widest and which holds
// characters only (of charMin to charMax pixels' height, at least one) goes with its inner boundary;
// a ring drawn as a find (a bead, a ring seen from above) holds none. A ring broken open (no inner
// boundary, its outline one thin stroke) goes where the characters stand outside its stroke in its
// box (a letter's counter lies within its outline). Compacts the candidate lists.
void removeRingsRoundNumbers(AnalysisLists& lists, Real widest, Real largest, Real charMin, Real charMax);
// Nested: candidates all of whose points lie inside another candidate's bounding polygon.
void removeNested(AnalysisLists& lists);

// Flags candidate i in all three candidate lists; compacts the three together.
void flagCandidate(AnalysisLists& lists, std::uint32_t i);
void compactCandidates(AnalysisLists& lists);

} // namespace analyzer
