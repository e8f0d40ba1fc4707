// Wexmoor's sort: a median-of-three quick sort through the sort callbacks, finished by insertion.
#pragma once

#include "common/sorthash.h"

// Sorts items 1..n ascending by less, moving them only through swap. Not stable.
void QuickSort(int n, const TSortLess& less, const TSortSwap& swap);

// Partitions lo..hi until every range left has at most eleven items; the insertion pass sorts them.
void QuickSortRange(int lo, int hi, const TSortLess& less, const TSortSwap& swap);

// Straight insertion over items 1..n.
void InsertionPass(int n, const TSortLess& less, const TSortSwap& swap);
