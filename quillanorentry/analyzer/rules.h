// Rules: long thin straight lines that part a page (under the running header, between panels, a
// table's lines), taken out of the candidates before anything is joined.
#pragma once

#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// Candidates that are straight lines at least shortest long and no thicker than thickest, lying along
// the page's lines, leave the candidates; their axes go to Rules. No find is drawn as such a line, and
// joined to the figures it passed near, a rule made one outline of a grave plan and three vessels.
// Compacts the candidate lists.
void takeOutRules(AnalysisLists& lists, Real shortest, Real thickest);

// A network of rules (a table's lines, panel rules meeting, a rule under the running header joined to
// one between panels): an outline of lines no thicker than thickest, without a closed cell, reaching
// shortest across, whose contour runs in straight sides along the page's lines (each at least side long)
// for most of its length. Its sides go to Rules and the outline is flagged (one flagged already, touching
// the scan's edge, parts the page as well). A frame encloses its
// panels, and is no network.
bool takeOutRuleNetwork(TPolyline& outline, AnalysisLists& lists, Real shortest, Real thickest, Real side);

// Adds the axis of a rule's outline to Rules.
void addRule(AnalysisLists& lists, const TPolyline& outline);

// A lying rule across half the figures' extent or more with every figure (an image object of figureSize
// or larger) on one side of it parts the running header (or the foot) from the plate: the number
// labels and the smaller image objects beyond it, or level with it (the page number at its end), go.
void dropBeyondTheRules(AnalysisLists& lists, Real figureSize);

// Whether the segment from a to b crosses one of the page's rules: what lies on either side of a rule
// belongs apart (no join, no number across it).
bool crossesRule(const AnalysisLists& lists, const TPoint& a, const TPoint& b);

// Whether a rule parts two outlines (boxes a and b, nearest points pa and pb): lying one above the other
// (or side by side), a rule in the gap across half the extent they share or more (a table's rule may
// end short of a grave plan's section below it); otherwise the segment between the points crossing one.
bool partedByRule(const AnalysisLists& lists, const TPoint& pa, const TPoint& pb, Real aLeft, Real aTop,
                  Real aRight, Real aBottom, Real bLeft, Real bTop, Real bRight, Real bBottom);

} // namespace analyzer
