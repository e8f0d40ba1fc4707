// Rows and reading order of boxes by one-dimensional clustering of their centres, and sub-frame numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "common/hugearrays.h"
#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// The order array for n boxes in list order (1-based: entry i = i).
void resetOrder(std::vector<std::uint32_t>& order, std::uint32_t n);

// Box values, then the order sorted by centre height, rows assigned, rows that share a figure's height
// merged, and the order sorted by row and within a row left to right: by the gaps between the boxes,
// columns left to right and the bands of a column top-down (a stack beside a tall figure is read
// top-down), by centre x where no gap parts them. The caller resets the order first.
void orderByRows(TRectangles& boxes, std::vector<std::uint32_t>& order);

// orderByRows on the two pages of a spread, each alone: the boxes whose centre lies left of the fold
// first, then those right of it. Rows are numbered on each page from 1.
void orderByRowsPageByPage(TRectangles& boxes, std::vector<std::uint32_t>& order, Real fold);

// Row of every box from the clustering of the centre heights taken in the given order (ascending).
// With fewer than 2 boxes the rows are left as they are.
void AssignRows(TRectangles& boxes, const std::vector<std::uint32_t>& order);

// Rows clustered from the centre heights alone split a row of figures of unequal height aligned at
// their tops or feet; rows in which a box overlaps a box of another (of the same sub-frame) by half
// the lower one's height are merged and the rows numbered again top-down.
void mergeOverlappingRows(TRectangles& boxes, const std::vector<std::uint32_t>& order);

// Clusters the ascending values v[1..n] in place (z-scores merged closest first while a merge stays
// cheap) and returns the group number of each position (1-based; group 1 holds the smallest values).
std::vector<std::uint32_t> ClusterValues(HugeRealArray& values, int n);

// Complex of every image object and number label (outline and box) := the last frame piece that holds
// all its points; objects in no piece keep theirs.
void assignSubFrameNumbers(AnalysisLists& lists);

} // namespace analyzer
