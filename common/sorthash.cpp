// Heap sort through two callbacks and string hash tables with open addressing over 1-based keys.
#include "common/sorthash.h"

#include <stdexcept>
#include <string>

#include "common/strings.h"

namespace {

// 64-bit positions so that 2i cannot overflow for the largest n.
void siftDown(std::int64_t i, std::int64_t last, const TSortLess& less, const TSortSwap& swap) {
    for (;;) {
        const std::int64_t c = 2 * i;
        std::int64_t m = i;
        if (c <= last && less(int(i), int(c), false)) m = c;
        if (c + 1 <= last && less(int(m), int(c + 1), false)) m = c + 1;
        if (m == i) return;
        swap(int(i), int(m));
        i = m;
    }
}

enum class Probe { Found, Empty, Full };

// Walks the slots from the key's hash value on, wrapping to slot 0, and visits each slot at most
// once. slot := the found or the first empty slot.
Probe probe(const HugeStringArray& keys, const HugeCardArray& table, const QString& key, int order,
            qsizetype& slot) {
    const qsizetype slotCount = table.length();
    if (slotCount == 0) return Probe::Full;
    qsizetype p = HashValue(key, order, slotCount - 1);
    for (qsizetype visited = 0; visited < slotCount; ++visited) {
        const std::uint32_t index = table[p];
        slot = p;
        if (index == 0) return Probe::Empty;
        if (CompareStrings(keys[index], key) == 0) return Probe::Found;
        p = p + 1 == slotCount ? 0 : p + 1;
    }
    return Probe::Full;
}

} // namespace

void HeapSort(int n, const TSortLess& less, const TSortSwap& swap) {
    // Building from 2n down would only add sift-downs of leaves, which call nothing.
    for (std::int64_t i = n / 2; i >= 1; --i)
        siftDown(i, n, less, swap);
    for (std::int64_t k = n; k >= 2; --k) {
        swap(1, int(k));
        siftDown(1, k - 1, less, swap);
    }
}

qint64 HashValue(const QString& s, int order, qint64 modulus) {
    if (modulus <= 0) return 0;
    std::uint64_t sum = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        std::uint64_t factor = 1;
        for (int k = 1; k <= order; ++k)
            factor *= static_cast<std::uint64_t>(i + k);
        sum += static_cast<std::uint64_t>(s[i].unicode()) * factor;
    }
    return static_cast<qint64>(sum % static_cast<std::uint64_t>(modulus));
}

void InitHashTable(HugeCardArray& table, int factor, int count) {
    if (factor < 0 || count < 0)
        throw std::invalid_argument("InitHashTable: negative size " + std::to_string(factor) + " x " +
                                    std::to_string(count));
    table.clear();
    table.setLength(qsizetype(factor) * count + 1);
}

void Insert2HashTable(HugeStringArray& keys, HugeCardArray& table, int /*factor*/, int index,
                      const QString& key, int order) {
    if (index < 1)
        throw std::invalid_argument("Insert2HashTable: key index " + std::to_string(index) + " is below 1");
    qsizetype slot = 0;
    switch (probe(keys, table, key, order, slot)) {
    case Probe::Found:
        return;
    case Probe::Full:
        throw std::length_error("Insert2HashTable: the hash table of " + std::to_string(table.length()) +
                                " slots is full");
    case Probe::Empty:
        keys[index] = key; // first, so that an index outside keys leaves the table as it was
        table[slot] = static_cast<std::uint32_t>(index);
        return;
    }
}

void FillHashTable(HugeStringArray& keys, HugeCardArray& table, int factor, int count, int order) {
    for (int i = 1; i <= count; ++i) {
        const QString key = keys[i];
        Insert2HashTable(keys, table, factor, i, key, order);
    }
}

void FillHashTable2(HugeStringArray& keys, HugeCardArray& table, int factor, int count, int order) {
    FillHashTable(keys, table, factor, count, order);
}

bool FindInHashTable(const HugeStringArray& keys, const HugeCardArray& table, const QString& key, int& index,
                     int order) {
    qsizetype slot = 0;
    if (probe(keys, table, key, order, slot) != Probe::Found) {
        index = 0;
        return false;
    }
    index = static_cast<int>(table[slot]);
    return true;
}

bool GetFromHashTable(const HugeStringArray& keys, const HugeCardArray& values, const HugeCardArray& table,
                      std::uint32_t& value, int order, const QString& key) {
    int index = 0;
    if (!FindInHashTable(keys, table, key, index, order)) return false;
    value = values[index];
    return true;
}
