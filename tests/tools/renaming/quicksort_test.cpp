// Tests of Wexmoor's quick sort: sorted permutations for any size and key spread, and equal keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tools/renaming/wexmoor/quicksort.h"

namespace {

// Items 1..n of keys (index 0 unused) sorted through the callbacks, with a count of the calls.
struct Sorted {
    std::vector<int> keys;
    long calls = 0;
};

Sorted sortWith(std::vector<int> keys, bool insertionOnly) {
    Sorted out;
    const int n = static_cast<int>(keys.size());
    keys.insert(keys.begin(), -1);
    auto less = [&](int i, int j, bool) {
        ++out.calls;
        EXPECT_TRUE(i >= 1 && i <= n && j >= 1 && j <= n) << i << " " << j;
        return keys[std::size_t(i)] < keys[std::size_t(j)];
    };
    auto swap = [&](int i, int j) {
        EXPECT_TRUE(i >= 1 && i <= n && j >= 1 && j <= n) << i << " " << j;
        std::swap(keys[std::size_t(i)], keys[std::size_t(j)]);
    };
    if (insertionOnly)
        InsertionPass(n, less, swap);
    else
        QuickSort(n, less, swap);
    out.keys.assign(keys.begin() + 1, keys.end());
    return out;
}

TEST(QuickSort, SortsEveryPermutationOfKeys) {
    std::mt19937 random(7);
    // Sizes around the insertion threshold and beyond; key ranges from all-equal to all-distinct.
    for (int n : {0, 1, 2, 3, 10, 11, 12, 13, 25, 100, 1000}) {
        for (int spread : {1, 2, 5, 1000000}) {
            std::vector<int> keys(static_cast<std::size_t>(n));
            for (int& k : keys)
                k = static_cast<int>(random() % unsigned(spread));
            std::vector<int> expected = keys;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(sortWith(keys, false).keys, expected) << "n=" << n << " spread=" << spread;
        }
    }
}

TEST(QuickSort, SortedAndReversedInputs) {
    for (int n : {12, 50, 257}) {
        std::vector<int> up(static_cast<std::size_t>(n)), down;
        for (int i = 0; i < n; ++i)
            up[std::size_t(i)] = i;
        down.assign(up.rbegin(), up.rend());
        EXPECT_EQ(sortWith(up, false).keys, up);
        EXPECT_EQ(sortWith(down, false).keys, up);
    }
}

TEST(QuickSort, EqualKeysEnd) {
    // All-equal keys make every partition lopsided; the sort must still end, in bounded work.
    for (int n : {12, 13, 200}) {
        const Sorted s = sortWith(std::vector<int>(static_cast<std::size_t>(n), 4), false);
        EXPECT_EQ(s.keys, std::vector<int>(static_cast<std::size_t>(n), 4));
        EXPECT_LT(s.calls, long(n) * n * 2);
    }
}

TEST(QuickSort, InsertionPassAloneSortsSmallRanges) {
    std::vector<int> keys = {9, 3, 7, 3, 11, 1, 0, 5, 8, 2, 6};
    std::vector<int> expected = keys;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sortWith(keys, true).keys, expected);
}

} // namespace
