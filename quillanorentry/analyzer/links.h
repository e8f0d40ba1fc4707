// Links between image objects and number labels: automatic linking and links read back from the view.
#pragma once

#include <vector>

#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// A figure's own label stands within this many label heights of its outline.
inline constexpr Real kOwnLabelHeights = 6;

// The distance from c to the object's outline (segments between consecutive points, the closing one
// left out) and the link start S: halfway between the closest point and the outline's centroid.
// 10,000,000 when the outline has no segment.
Real outlineDistance(const TPolyline& object, const TPoint& c, TPoint& start);

// A box as the label assignment sees it.
struct Extent {
    Real left, top, right, bottom;
};

// How a number label can be the object's own: its centre lies within six label heights of the
// object's outline (outlineDistance), or only of its box: a number set under an empty corner of its
// figure's box (under a handle, beside a narrow foot) lies far from the ink but close to the box.
enum class LabelReach { Beyond, Outline, Box };
LabelReach ownLabelReach(const Extent& objectBox, Real outlineDistance, const TRectangle& label);

// Whether a link rule accepts a label box L for an object box O, q being the quadrant of the vector
// from the link start to the label's centre.
bool ruleAccepts(LabelPosition rule, const TRectangle& object, const TRectangle& label, int q);

// Links every image object to the closest number label that one of the three link rules accepts,
// nearer than initialLabelDistance (and, with sub-frames, in the object's own sub-frame). Then the
// labels are assigned to the objects one each, with the least sum of distances over the qualifying
// pairs within a figure's reach of its own label (ownLabelReach): an object the assignment gives a
// label links to it instead, one it leaves without keeps its closest label (shared with an equally
// near or nearer object).
void linkObjectsToLabels(AnalysisLists& lists, const AnalyzerParams& params, Real initialLabelDistance);

// Drops the number labels that stand off every figure of their sub-frame (of the page, without
// sub-frames) in both directions: beyond their extent sideways and above or below it, as a panel's
// letter in its corner does. A figure's own number stands beside, above or below it; the letter,
// taken for the number of a section drawn apart from its body, kept the section from joining it.
// cutPanels: the panels of a frame cut by the scan, which are no sub-frames but hold their letters
// as well. A letter set larger than the numbers, taken for a small figure (no larger than 1.6 of the
// labels' middle height), goes from the figures where it stands so and no number stands beside it.
void dropLabelsInTheCorners(AnalysisLists& lists, const std::vector<TRectangle>& cutPanels = {});

// Drops the number labels lying within a figure's outline: a grave plan's numbers of its bones and
// layers, a mark of a figure's own drawing, are part of it and number no find.
void dropLabelsWithinTheFigures(AnalysisLists& lists);

// Drops the number labels that no figure takes as its own in that assignment and that lie wholly
// outside the extent of the figures they could number (those of their sub-frame, when there are
// sub-frames): a page number in the margin, a panel's letter above its figures; and those lying within
// a figure's outline (part of it, as nested outlines are).
void dropLabelsOutsideTheFigures(AnalysisLists& lists, const AnalyzerParams& params,
                                 Real initialLabelDistance);

// The assignment of columns (labels) to rows (objects), at most one each, with the least sum of costs,
// a row left without a column costing the limit; pairs at or beyond the limit are never assigned.
// Entry r is the column of row r, or -1.
std::vector<int> assignLabels(const std::vector<std::vector<Real>>& cost, Real limit);

// The assignment of labels to objects as assignLabels makes it; but when the pairs it takes show the
// page's side of its numbers clearly (left of their figures three times as often as right, or above
// three times as often as below, or the other way), the pairs on the side few use are taken out and
// the labels assigned again: a number on that side belongs to the neighbouring figure. The pairs marked
// in boxOnly (the label within reach of the object's box only, far from its ink) come after: they
// are assigned among the objects and labels the others leave over, and only where the label does not
// stand on a side opposite the page's.
std::vector<int> assignLabelsOnThePagesSide(const std::vector<std::vector<Real>>& cost, Real limit,
                                            const std::vector<Extent>& objects,
                                            const std::vector<Extent>& labels,
                                            const std::vector<std::vector<bool>>& boxOnly = {});

// Attaches links read back from the view by their ends: the start inside an object, the end within
// 40 pixels of a label box; each attached link is moved onto the object's outline and the label's centre.
// Of several links of one object only the first stays; links attached to no object are kept.
void AssignLinks2OCRLabelsAndImageObjects(AnalysisLists& lists);

} // namespace analyzer
