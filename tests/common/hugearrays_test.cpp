// Tests of the growable 1-based arrays and of the two statistics over reals.
#include <gtest/gtest.h>

#include <cmath>

#include "common/hugearrays.h"

namespace {

// setLength keeps existing items and zero-fills new ones. Shrinking keeps the first items, and new
// strings start empty and reals at 0.
TEST(HugeArrays, GrowKeepsItemsAndZeroesNewOnes) {
    HugeCardArray a(3);
    a[1] = 7;
    a[2] = 9;
    a.setLength(6);
    EXPECT_EQ(a.length(), 6);
    EXPECT_EQ(a[1], 7u);
    EXPECT_EQ(a[2], 9u);
    EXPECT_EQ(a[5], 0u);
    a.setLength(2);
    EXPECT_EQ(a[1], 7u);

    HugeStringArray s(2);
    EXPECT_TRUE(s[1].isEmpty());
    HugeRealArray r(2);
    EXPECT_EQ(r[1], 0.0L);
}

// Valid indices run from 0 to length() - 1. A negative length throws and leaves the array as it
// was.
TEST(HugeArrays, AccessOutsideTheArrayThrows) {
    HugeCardArray a(4);
    EXPECT_THROW(a[4], std::out_of_range);
    EXPECT_THROW(a[-1], std::out_of_range);
    const HugeStringArray empty;
    EXPECT_THROW(empty[0], std::out_of_range);
    EXPECT_THROW(a.setLength(-1), std::length_error);
    EXPECT_EQ(a.length(), 4);
}

TEST(HugeArrays, MinMaxRangeLooksAtItemsOneToN) {
    const HugeRealArray a = {100, 3, -1, 7, 2, -50};
    long double min = 0, max = 0, range = 0;
    // Only items 1 to n count. With n = 4 these are 3, -1, 7 and 2, giving min -1, max 7 and range
    // 8; n = 0 throws.
    MinMaxRange(a, 4, min, max, range);
    EXPECT_EQ(min, -1);
    EXPECT_EQ(max, 7);
    EXPECT_EQ(range, 8);
    MinMaxRange(a, 1, min, max, range);
    EXPECT_EQ(min, 3);
    EXPECT_EQ(max, 3);
    EXPECT_EQ(range, 0);
    EXPECT_THROW(MinMaxRange(a, 0, min, max, range), std::invalid_argument);
}

TEST(HugeArrays, StandardizeGivesSampleZScores) {
    HugeRealArray a = {42, 1, 2, 3};
    // This uses the sample deviation with n - 1. For 1, 2, 3 the mean is 2, the squares sum to 2,
    // and 2 / 2 = 1, so the scores are -1, 0 and 1.
    ASSERT_TRUE(Standardize(a, 3));
    EXPECT_EQ(a[0], 42); // element 0 is not an item
    EXPECT_NEAR(double(a[1]), -1, 1e-15);
    EXPECT_NEAR(double(a[2]), 0, 1e-15);
    EXPECT_NEAR(double(a[3]), 1, 1e-15);

    HugeRealArray b = {0, 2, 4, 4, 4, 5, 5, 7, 9};
    ASSERT_TRUE(Standardize(b, 8));
    const double sd = std::sqrt(32.0 / 7.0); // mean 5, squared deviations 32, n - 1 = 7
    EXPECT_NEAR(double(b[1]), -3 / sd, 1e-12);
    EXPECT_NEAR(double(b[8]), 4 / sd, 1e-12);
}

TEST(HugeArrays, StandardizeWithoutSpreadLeavesTheValues) {
    const HugeRealArray cases[] = {
        {0, 5},             // one value
        {0, 5, 5, 5},       // all equal
        {0, 0.1, 0.1, 0.1}, // equal, but the sums do not cancel exactly
        {0, 1e300, 1e300},
    };
    for (const HugeRealArray& c : cases) {
        HugeRealArray a = c;
        // Without spread the call returns false and every element stays as it was.
        EXPECT_FALSE(Standardize(a, int(a.length() - 1)));
        for (qsizetype i = 0; i < a.length(); ++i)
            EXPECT_EQ(a[i], c[i]);
    }
}

} // namespace
