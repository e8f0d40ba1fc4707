// The module HugeArrays: growable arrays used 1-based (element 0 unused) and two statistics over reals.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>

// A growable array whose every access is checked: an index outside it throws std::out_of_range.
// The system uses it 1-based, so an array for n items has length n + 1.
template <typename T> class HugeArray {
public:
    HugeArray() = default;
    explicit HugeArray(qsizetype length) { setLength(length); }
    HugeArray(std::initializer_list<T> items) : items_(items) {}

    qsizetype length() const { return static_cast<qsizetype>(items_.size()); }

    // Keeps the first items; new items are zero (empty texts).
    void setLength(qsizetype length) {
        if (length < 0) throw std::length_error("HugeArray: negative length " + std::to_string(length));
        items_.resize(static_cast<std::size_t>(length));
    }
    void clear() { items_.clear(); }

    T& operator[](qsizetype i) { return items_[checked(i)]; }
    const T& operator[](qsizetype i) const { return items_[checked(i)]; }

    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::size_t checked(qsizetype i) const {
        if (i < 0 || i >= length())
            throw std::out_of_range("HugeArray: index " + std::to_string(i) + " outside 0.." +
                                    std::to_string(length() - 1));
        return static_cast<std::size_t>(i);
    }

    std::vector<T> items_;
};

using HugeCardArray = HugeArray<std::uint32_t>;
using HugeRealArray = HugeArray<long double>;
using HugeStringArray = HugeArray<QString>;

// The smallest and largest of a[1..n] and their difference. n must be at least 1.
void MinMaxRange(const HugeRealArray& a, int n, long double& min, long double& max, long double& range);

// Replaces a[1..n] by their z-scores with the sample standard deviation. With fewer than two values
// or values that are all equal the deviation is 0: then a is left as it is and the result is false.
bool Standardize(HugeRealArray& a, int n);
