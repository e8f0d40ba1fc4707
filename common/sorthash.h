// The modules SortLib (heap sort through two callbacks) and Hashing (string hash tables, open addressing).
#pragma once

#include <cstdint>
#include <functional>

#include <QString>

#include "common/hugearrays.h"

// True when item i sorts before item j; HeapSort passes flag false.
using TSortLess = std::function<bool(int i, int j, bool flag)>;
// Exchanges items i and j in whatever data the caller sorts.
using TSortSwap = std::function<void(int i, int j)>;

// Sorts items 1..n ascending by less, moving them only through swap. Not stable; the order of the
// callback calls is fixed (parent against left child first, then the chosen one against the right
// child), and so is the order in which equal items end up.
void HeapSort(int n, const TSortLess& less, const TSortSwap& swap);

// The slot at which probing for s starts: the sum over characters of code unit times
// (i+1)(i+2)...(i+order) for 0-based position i, modulo modulus; 0 for a modulus of 0 or less.
// The sum wraps modulo 2^64 instead of overflowing, so every key gives a slot in range.
qint64 HashValue(const QString& s, int order, qint64 modulus);

// table := factor * count + 1 slots, all empty (0).
void InitHashTable(HugeCardArray& table, int factor, int count);

// Enters key under key index index (>= 1; 0 marks an empty slot): keys[index] := key. A key equal by
// CompareStrings to one already entered changes nothing. A full table throws std::length_error
// rather than probe forever.
void Insert2HashTable(HugeStringArray& keys, HugeCardArray& table, int factor, int index, const QString& key,
                      int order);

// Insert2HashTable(keys, table, factor, i, keys[i], order) for i = 1..count in that order.
void FillHashTable(HugeStringArray& keys, HugeCardArray& table, int factor, int count, int order);
void FillHashTable2(HugeStringArray& keys, HugeCardArray& table, int factor, int count, int order);

// True with index := the key index when key is in the table; false with index := 0 otherwise.
bool FindInHashTable(const HugeStringArray& keys, const HugeCardArray& table, const QString& key, int& index,
                     int order);

// As FindInHashTable; when found, value := values[key index]. Otherwise value is left alone.
bool GetFromHashTable(const HugeStringArray& keys, const HugeCardArray& values, const HugeCardArray& table,
                      std::uint32_t& value, int order, const QString& key);
