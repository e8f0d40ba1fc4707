// Tests of the heap sort's callback order and of the string hash tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/sorthash.h"

namespace {

// Sorts a 1-based vector through the callbacks and records every call as "L(i,j)" or "S(i,j)".
template <typename T, typename Less>
std::vector<std::string> sortAndTrace(std::vector<T>& items, Less itemLess) {
    std::vector<std::string> trace;
    // Slot 0 is a padding entry, so n counts the items in slots 1..n that HeapSort is given.
    const int n = int(items.size()) - 1;
    HeapSort(
        n,
        [&](int i, int j, bool flag) {
            // Every less call must get false as its flag and both indices within 1..n.
            EXPECT_FALSE(flag);
            EXPECT_TRUE(i >= 1 && i <= n && j >= 1 && j <= n) << i << ", " << j;
            trace.push_back("L(" + std::to_string(i) + "," + std::to_string(j) + ")");
            return itemLess(items[i], items[j]);
        },
        [&](int i, int j) {
            trace.push_back("S(" + std::to_string(i) + "," + std::to_string(j) + ")");
            std::swap(items[i], items[j]);
        });
    return trace;
}

const auto intLess = [](int a, int b) { return a < b; };

TEST(HeapSort, NoItemOrOneItemCallsNothing) {
    // These are zero items, with only the padding slot, and one item; neither callback is called
    // for them.
    for (std::vector<int> items : {std::vector<int>{0}, std::vector<int>{0, 5}})
        EXPECT_TRUE(sortAndTrace(items, intLess).empty());
}

TEST(HeapSort, CallbackOrderIsFixed) {
    struct Case {
        std::vector<int> items; // 1-based
        std::vector<std::string> trace;
    };
    // Trace of {2,1,3}: L(1,2) finds 2 not less than 1, so slot 1 stays chosen; L(1,3) finds 2 <
    // 3, so S(1,3) makes 3 the root; S(1,3) then moves the maximum to the end, giving 2,1,3; the
    // two-item heap is compared by L(1,2) and closed by S(1,2).
    const Case cases[] = {
        {{0, 1, 2}, {"L(1,2)", "S(1,2)", "S(1,2)"}},
        {{0, 2, 1}, {"L(1,2)", "S(1,2)"}},
        // The right child is tested against the one chosen so far, not against the left child.
        {{0, 2, 1, 3}, {"L(1,2)", "L(1,3)", "S(1,3)", "S(1,3)", "L(1,2)", "S(1,2)"}},
        {{0, 1, 3, 2}, {"L(1,2)", "L(2,3)", "S(1,2)", "S(1,3)", "L(1,2)", "S(1,2)"}},
    };
    for (Case c : cases) {
        std::vector<int> items = c.items;
        EXPECT_EQ(sortAndTrace(items, intLess), c.trace);
        // Only slots 1..n are checked; slot 0 lies outside the sort.
        EXPECT_TRUE(std::is_sorted(items.begin() + 1, items.end()));
    }
}

TEST(HeapSort, OrderOfEqualItemsIsDetermined) {
    using Item = std::pair<int, char>; // key, identity
    const auto keyLess = [](const Item& a, const Item& b) { return a.first < b.first; };
    struct Case {
        std::vector<Item> items;
        std::string identities;
    };
    // Trace of three equal keys a,b,c: no less call returns true, so building the heap swaps
    // nothing; S(1,3) gives c,b,a, L(1,2) is false and S(1,2) gives b,c,a, so equal items do not
    // keep their input order but always end the same way.
    const Case cases[] = {
        {{{0, '-'}, {1, 'a'}, {1, 'b'}, {1, 'c'}}, "bca"},
        {{{0, '-'}, {1, 'a'}, {5, 'b'}, {5, 'c'}}, "acb"},
        {{{0, '-'}, {2, 'a'}, {2, 'b'}, {1, 'c'}, {2, 'd'}}, "cbda"},
    };
    for (Case c : cases) {
        sortAndTrace(c.items, keyLess);
        std::string ids;
        for (std::size_t i = 1; i < c.items.size(); ++i)
            ids += c.items[i].second;
        EXPECT_EQ(ids, c.identities);
    }
}

TEST(HeapSort, SortsRandomItemsWithRepeats) {
    // A fixed seed gives the same data on every run, and values below 20 force many repeats even
    // at n = 3.
    std::mt19937 random(12345);
    for (int n : {3, 4, 7, 16, 100, 777}) {
        // Slot 0 also gets a random value, but it is left out of both the expected range and the
        // compared range.
        std::vector<int> items(std::size_t(n) + 1);
        for (int& v : items)
            v = int(random() % 20);
        std::vector<int> expected(items.begin() + 1, items.end());
        std::sort(expected.begin(), expected.end());
        sortAndTrace(items, intLess);
        EXPECT_EQ(std::vector<int>(items.begin() + 1, items.end()), expected) << "n " << n;
    }
}

// The expectations fit a sum with weight (order + k)! for the character at 0-based position k,
// taken modulo the modulus: for "ab", order 0 gives 97 + 98 = 195 and order 1 gives 97·1 + 98·2 =
// 293.
TEST(HashValue, Values) {
    struct Case {
        QString s;
        int order;
        qint64 modulus, expected;
    };
    // The emoji is hashed as its two UTF-16 units 55357 and 56832 with weights 1 and 2: 55357 +
    // 113664 = 169021, which is 69021 modulo 100000. A modulus of 0 or below gives 0.
    const Case cases[] = {
        {"ab", 5, 1000, 200}, // 97 * 120 + 98 * 720
        {"a", 5, 1000, 640},
        {"ab", 0, 1000, 195},
        {"ab", 1, 1000, 293},
        {"", 5, 1000, 0},
        {"anything", 5, 0, 0},
        {"anything", 5, -7, 0},
        {QString::fromUtf16(u"\U0001F600"), 1, 100000, 69021}, // two UTF-16 code units
        {"Taf. 12 Fig. 3a", 5, (qint64(1) << 62) + 1, 317237400},
        // The exact sum passes 2^63; it wraps modulo 2^64 instead of overflowing.
        {QString(5000, u'z'), 5, 999983, 121799},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HashValue(c.s, c.order, c.modulus), c.expected) << qPrintable(c.s.left(20));
}

// Keys 1..n in a 1-based array.
HugeStringArray makeKeys(std::initializer_list<QString> texts) {
    // One extra entry leaves slot 0 unused, so key indexes start at 1.
    HugeStringArray keys(qsizetype(texts.size()) + 1);
    qsizetype i = 1;
    for (const QString& t : texts)
        keys[i++] = t;
    return keys;
}

// A slot holds the index of its key, and 0 marks an empty slot, since key indexes start at 1.
int usedSlots(const HugeCardArray& table) {
    return int(std::count_if(table.begin(), table.end(), [](std::uint32_t v) { return v != 0; }));
}

TEST(HashTable, TableWithoutKeysHasOneSlot) {
    HugeCardArray table;
    // The expected lengths fit the first argument times the key count plus one: 30·0+1 = 1 here,
    // 30·2+1 = 61 below, and 1·2+1 = 3 in the wrapping test.
    InitHashTable(table, 30, 0);
    EXPECT_EQ(table.length(), 1);
    const HugeStringArray keys = makeKeys({});
    int index = 9;
    EXPECT_FALSE(FindInHashTable(keys, table, "x", index, 5));
    // A miss resets the index to 0, whatever it held before.
    EXPECT_EQ(index, 0);

    InitHashTable(table, 30, 2);
    EXPECT_EQ(table.length(), 61);
    EXPECT_EQ(usedSlots(table), 0);
}

TEST(HashTable, EqualKeysKeepTheFirstIndex) {
    HugeStringArray keys = makeKeys({"x", "y", "x", "X"});
    HugeCardArray table;
    InitHashTable(table, 30, 4);
    // The second "x" finds the slot of the first and leaves it, so only three slots are used and
    // "x" maps to 1.
    FillHashTable(keys, table, 30, 4, 5);
    EXPECT_EQ(usedSlots(table), 3); // "X" differs in case
    const std::pair<const char*, int> found[] = {{"x", 1}, {"y", 2}, {"X", 4}};
    for (const auto& [key, expected] : found) {
        int index = 0;
        EXPECT_TRUE(FindInHashTable(keys, table, key, index, 5)) << key;
        EXPECT_EQ(index, expected) << key;
    }
    int index = 5;
    EXPECT_FALSE(FindInHashTable(keys, table, "z", index, 5));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(FindInHashTable(keys, table, "", index, 5));
}

TEST(HashTable, ProbingWrapsFromTheLastSlotToSlotZero) {
    // Order 0 hashes a one-character key to its code; with 3 slots (modulus 2) every odd code
    // starts at slot 1, the next goes to slot 2 (the last), the third wraps to slot 0.
    HugeStringArray keys = makeKeys({"a", "c", "e"});
    HugeCardArray table;
    InitHashTable(table, 1, 2);
    ASSERT_EQ(table.length(), 3);
    FillHashTable2(keys, table, 1, 3, 0);
    EXPECT_EQ(table[1], 1u);
    EXPECT_EQ(table[2], 2u);
    EXPECT_EQ(table[0], 3u);
    int index = 0;
    // The search for "e" follows the same wrapped probe sequence from slot 1 to slot 0.
    EXPECT_TRUE(FindInHashTable(keys, table, "e", index, 0));
    EXPECT_EQ(index, 3);
}

TEST(HashTable, FullTableNeverLoops) {
    HugeStringArray keys = makeKeys({"a", ""});
    HugeCardArray table;
    InitHashTable(table, 30, 0);
    // The table has one slot, which "a" fills with index 1.
    Insert2HashTable(keys, table, 30, 1, "a", 5);
    int index = 0;
    EXPECT_FALSE(FindInHashTable(keys, table, "b", index, 5));
    // Inserting a different key into the full table throws length_error instead of probing without
    // end.
    EXPECT_THROW(Insert2HashTable(keys, table, 30, 2, "b", 5), std::length_error);
    EXPECT_EQ(keys[2], ""); // nothing half-entered
    EXPECT_TRUE(FindInHashTable(keys, table, "a", index, 5));
    EXPECT_EQ(index, 1);
    // An equal key is found before the table counts as full.
    EXPECT_NO_THROW(Insert2HashTable(keys, table, 30, 2, "a", 5));

    const HugeCardArray noSlots;
    // A table with no slots at all gives false instead of probing.
    EXPECT_FALSE(FindInHashTable(keys, noSlots, "a", index, 5));
}

TEST(HashTable, BadKeyIndexChangesNothing) {
    HugeStringArray keys = makeKeys({"a"});
    HugeCardArray table;
    InitHashTable(table, 30, 1);
    // Index 0 is rejected as invalid, and index 2 is past the two-entry key array; neither throw
    // leaves a slot used.
    EXPECT_THROW(Insert2HashTable(keys, table, 30, 0, "a", 5), std::invalid_argument);
    EXPECT_THROW(Insert2HashTable(keys, table, 30, 2, "b", 5), std::out_of_range);
    EXPECT_EQ(usedSlots(table), 0);
}

TEST(HashTable, GetFromHashTableGivesTheParallelValue) {
    HugeStringArray keys = makeKeys({"Taf1", "Taf2"});
    // Values are indexed like keys, so values[2] belongs to "Taf2"; slot 0 is padding.
    HugeCardArray values = {0, 101, 202};
    HugeCardArray table;
    InitHashTable(table, 30, 2);
    FillHashTable(keys, table, 30, 2, 5);
    std::uint32_t value = 7;
    EXPECT_TRUE(GetFromHashTable(keys, values, table, value, 5, "Taf2"));
    EXPECT_EQ(value, 202u);
    value = 7;
    EXPECT_FALSE(GetFromHashTable(keys, values, table, value, 5, "Taf3"));
    // A miss leaves the value untouched.
    EXPECT_EQ(value, 7u);
}

TEST(HashTable, ManyKeysAreAllFound) {
    const int n = 2000;
    HugeStringArray keys(n + 1);
    for (int i = 1; i <= n; ++i)
        keys[i] = QStringLiteral("Fig%1_Taf%2.gif").arg(i % 97).arg(i);
    HugeCardArray table;
    InitHashTable(table, 30, n);
    FillHashTable(keys, table, 30, n, 5);
    EXPECT_EQ(usedSlots(table), n);
    for (int i = 1; i <= n; ++i) {
        int index = 0;
        ASSERT_TRUE(FindInHashTable(keys, table, keys[i], index, 5)) << i;
        EXPECT_EQ(index, i);
    }
    int index = 0;
    // Taf numbers start at 1, so this key was never entered.
    EXPECT_FALSE(FindInHashTable(keys, table, "Fig1_Taf0.gif", index, 5));
}

} // namespace
