// Wexmoor's quick sort and insertion pass.
#include "tools/renaming/wexmoor/quicksort.h"

void QuickSort(int n, const TSortLess& less, const TSortSwap& swap) {
    if (n <= 1) return;
    QuickSortRange(1, n, less, swap);
    InsertionPass(n, less, swap);
}

void QuickSortRange(int lo, int hi, const TSortLess& less, const TSortSwap& swap) {
    while (hi - lo > 10) {
        // Median of three: afterwards item lo+1 <= pivot (item lo) <= item hi, which bound the scans.
        swap((lo + hi) / 2, lo + 1);
        if (less(hi, lo + 1, false)) swap(hi, lo + 1);
        if (less(hi, lo, false)) swap(hi, lo);
        if (less(lo, lo + 1, false)) swap(lo, lo + 1);
        int i = lo + 1;
        int j = hi;
        do {
            ++i;
            while (i < hi && !less(lo, i, false))
                ++i;
            --j;
            while (j > lo && !less(j, lo, false))
                --j;
            if (j > i) swap(i, j);
        } while (j >= i);
        swap(lo, j);
        // Recursing into the smaller part keeps the stack depth logarithmic.
        if (j - lo < hi - j) {
            QuickSortRange(lo, j - 1, less, swap);
            lo = j + 1;
        } else {
            QuickSortRange(j + 1, hi, less, swap);
            hi = j - 1;
        }
    }
}

void InsertionPass(int n, const TSortLess& less, const TSortSwap& swap) {
    for (int i = 2; i <= n; ++i)
        for (int j = i; j > 1 && less(j, j - 1, false); --j)
            swap(j, j - 1);
}
