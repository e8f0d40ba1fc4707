// Heap sort of 100,000 record-like keys in the user's collation, as the job store sorts its records.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <QString>

#include "common/hugearrays.h"
#include "common/sorthash.h"
#include "common/strings.h"

namespace {

constexpr int kRecords = 100000;

// Keys shaped like the quote order's: quote, plate prefix, padded plate, letter, padded figure.
// About one in fifty is empty, which sorts last.
std::vector<QString> makeKeys() {
    static const char16_t* const authors[] = {u"Müller", u"Öztürk", u"Andersson", u"van Dijk", u"Łukasiewicz",
                                              u"Smith",  u"Ågren",  u"d'Errico",  u"Bóna",     u"Zeller"};
    std::mt19937 random(20130305);
    std::vector<QString> keys(kRecords + 1);
    for (int i = 1; i <= kRecords; ++i) {
        if (random() % 50 == 0) continue;
        keys[i] = QStringLiteral("%1 %2, %3 Taf.%4%5 Abb.%6")
                      .arg(QString::fromUtf16(authors[random() % 10]))
                      .arg(1950 + random() % 70)
                      .arg(random() % 400)
                      .arg(random() % 300, 3, 10, QLatin1Char('0'))
                      .arg(QChar(char16_t(u'a' + random() % 4)))
                      .arg(random() % 60, 4, 10, QLatin1Char('0'));
    }
    return keys;
}

void BM_HeapSortCompareStrings(benchmark::State& state) {
    const std::vector<QString> keys = makeKeys();
    CompareStrings(keys[1], keys[2]); // build the collator outside the timing
    for (auto _ : state) {
        HugeCardArray index(kRecords + 1);
        for (int i = 1; i <= kRecords; ++i)
            index[i] = std::uint32_t(i);
        HeapSort(
            kRecords,
            [&](int i, int j, bool) { return CompareStrings(keys[index[i]], keys[index[j]]) == -1; },
            [&](int i, int j) { std::swap(index[i], index[j]); });
        benchmark::DoNotOptimize(index[1]);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_HeapSortCompareStrings)->Unit(benchmark::kMillisecond);

// The same order through keys computed once per record.
void BM_HeapSortPrecomputedKeys(benchmark::State& state) {
    const std::vector<QString> keys = makeKeys();
    for (auto _ : state) {
        std::vector<StringSortKey> sortKeys;
        sortKeys.reserve(keys.size());
        for (const QString& k : keys)
            sortKeys.push_back(MakeSortKey(k));
        HugeCardArray index(kRecords + 1);
        for (int i = 1; i <= kRecords; ++i)
            index[i] = std::uint32_t(i);
        HeapSort(
            kRecords,
            [&](int i, int j, bool) { return sortKeys[index[i]].compare(sortKeys[index[j]]) == -1; },
            [&](int i, int j) { std::swap(index[i], index[j]); });
        benchmark::DoNotOptimize(index[1]);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_HeapSortPrecomputedKeys)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
