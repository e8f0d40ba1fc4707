// Statistics over 1-based arrays of reals.
#include "common/hugearrays.h"

#include <cmath>

#include "common/numbers.h"

// The values sit at indexes 1 to n; for example {3, -1, 4} gives min -1, max 4, range 5.
void MinMaxRange(const HugeRealArray& a, int n, long double& min, long double& max, long double& range) {
    if (n < 1)
        throw std::invalid_argument("MinMaxRange: needs at least one value, got n = " + std::to_string(n));
    min = a[1];
    max = a[1];
    for (int i = 2; i <= n; ++i) {
        min = MinReal(min, a[i]);
        max = MaxReal(max, a[i]);
    }
    range = max - min;
}

// A single pass sums the values and their squares, and the variance divides by n - 1. For example,
// {1, 2, 3} gives mean 2, variance (14 - 12) / 2 = 1 and results -1, 0, 1. With fewer than two
// values the array stays unchanged.
bool Standardize(HugeRealArray& a, int n) {
    if (n < 2) return false;
    bool allEqual = true;
    long double sum = 0;
    long double squares = 0;
    for (int i = 1; i <= n; ++i) {
        allEqual = allEqual && a[i] == a[1];
        sum += a[i];
        squares += a[i] * a[i];
    }
    const long double mean = sum / n;
    const long double variance = (squares - n * mean * mean) / (n - 1);
    // Rounding can leave a tiny or negative variance for equal values; they have no z-scores.
    if (allEqual || !(variance > 0) || !std::isfinite(variance)) return false;
    const long double sd = std::sqrt(variance);
    for (int i = 1; i <= n; ++i)
        a[i] = (a[i] - mean) / sd;
    return true;
}
