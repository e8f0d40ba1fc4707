// The sort indices of the job workbook: six orders built by heap sort, written to "Indices".
#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>

#include "common/numbers.h"
#include "common/sorthash.h"
#include "common/strings.h"
#include "quillanorentry/store/jobstore.h"
#include "quillanorentry/store/xlsform.h"

namespace {

// One sort key: a data-sheet column and how its text is prepared before the comparison.
struct Key {
    enum Form { Padded, Date, Time };
    int col;       // 1-based
    int width = 0; // zero padding (Padded only); 0 none
    Form form = Padded;
};

// The prepared text of a key, as the comparison sees it.
QString prepared(const QString& text, const Key& key) {
    switch (key.form) {
    case Key::Date:
        // day.month.year becomes year.month.day; an empty date gives ".."
        return text.mid(6, 4) + u'.' + text.mid(3, 2) + u'.' + text.mid(0, 2);
    case Key::Time:
        return text;
    case Key::Padded:
        break;
    }
    QString s = key.width > 0 ? PadWithZeros(text, key.width) : text;
    if (s.isEmpty()) s = QStringLiteral(" ");
    return s;
}

std::mt19937& sortRandom() {
    static std::mt19937 random{std::random_device{}()};
    return random;
}

} // namespace

// Per rebuild, each key column's texts ranked once: records compare by rank exactly as their
// prepared texts compare by CompareStrings (equal texts, and texts the collation holds equal,
// share a rank), so a collation key is computed once per distinct cell, not per comparison.
class TXLSForm::RankCache {
public:
    RankCache(const xls::Sheet& sheet, int records) : sheet_(sheet), records_(records) {}

    const std::vector<int>& ranks(const Key& key) {
        const auto id = std::make_tuple(key.col, key.width, int(key.form));
        auto it = cache_.find(id);
        if (it != cache_.end()) return it->second;
        return cache_.emplace(id, compute(key)).first->second;
    }

private:
    std::vector<int> compute(const Key& key) const {
        // Each distinct cell is read, prepared and given its collation key once; equal texts from
        // different cells share a rank all the same, as their keys compare equal.
        const xls::Sheet::ColumnTexts column = sheet_.columnTexts(key.col - 1, 1, records_);
        std::vector<StringSortKey> sortKeys;
        sortKeys.reserve(column.texts.size());
        for (const QString& text : column.texts)
            sortKeys.push_back(MakeSortKey(prepared(text, key)));
        std::vector<int> order(sortKeys.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return sortKeys[std::size_t(a)].compare(sortKeys[std::size_t(b)]) < 0;
        });
        std::vector<int> rankOfCell(sortKeys.size());
        int rank = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && sortKeys[std::size_t(order[i - 1])].compare(sortKeys[std::size_t(order[i])]) != 0)
                ++rank;
            rankOfCell[std::size_t(order[i])] = rank;
        }
        std::vector<int> ranks(static_cast<std::size_t>(records_));
        for (int r = 0; r < records_; ++r)
            ranks[std::size_t(r)] = rankOfCell[std::size_t(column.ofRow[std::size_t(r)])];
        return ranks;
    }

    const xls::Sheet& sheet_;
    int records_;
    std::map<std::tuple<int, int, int>, std::vector<int>> cache_;
};

namespace {

struct OrderSpec {
    int slot;          // index array: the order's number (both quote-and-complex orders share 4)
    int indicesColumn; // column of "Indices"
    const char* title;
    std::vector<Key> keys;
};

const OrderSpec& specOf(int kind) {
    using K = Key;
    static const OrderSpec specs[] = {
        {soWorker, 1, "Bearbeiter ", {{54}, {55, 2}, {53}, {39}, {37, 3}, {38}, {40, 4}, {41}}},
        {soQuote, 2, "Quote ", {{53}, {39}, {37, 3}, {38}, {40, 4}, {41}}},
        {soQuoteByComplex,
         3,
         "QuoteByComplex ",
         {{53}, {39}, {37, 3}, {38}, {26}, {27}, {28}, {29, 4}, {30}, {40, 4}, {41}}},
        {soQuoteByComplex,
         4,
         "QuoteByComplex_TA ",
         {{53}, {39}, {37, 3}, {26}, {27}, {28}, {29, 4}, {30}, {40, 4}, {41}}},
        {soComplex, 5, "Complex ", {{53}, {26}, {28}, {29, 4}, {30}, {39}, {37, 3}, {38}, {40, 4}, {41}}},
        {soDateTime, 6, "DateTime ", {{56, 0, K::Date}, {57, 0, K::Time}}},
    };
    return specs[kind];
}

} // namespace

void TXLSForm::sortBy(SortKind kind, RankCache& cache) {
    const OrderSpec& spec = specOf(int(kind));
    MaskHooks& mask = store_.mask();
    mask.ShowStatusText(1, 0, Texts.IDS_7);

    const xls::Sheet& data = sheetAt(1);
    const int n = std::max(0, data.rowCount() - 1);
    SortRowCount = std::uint32_t(n);

    // One rank per record for the whole order (its key ranks taken in turn), so that a comparison
    // of the heap sort is one comparison of two numbers.
    const std::size_t keyCount = spec.keys.size();
    std::vector<const std::vector<int>*> keyRanks;
    for (const Key& key : spec.keys)
        keyRanks.push_back(&cache.ranks(key));
    std::vector<int> byKeys(static_cast<std::size_t>(n));
    std::iota(byKeys.begin(), byKeys.end(), 0);
    const auto keysLess = [&](int a, int b) {
        for (std::size_t k = 0; k < keyCount; ++k) {
            const std::vector<int>& r = *keyRanks[k];
            if (r[std::size_t(a)] != r[std::size_t(b)]) return r[std::size_t(a)] < r[std::size_t(b)];
        }
        return false;
    };
    std::sort(byKeys.begin(), byKeys.end(), keysLess);
    std::vector<int> rank(static_cast<std::size_t>(n));
    for (std::size_t i = 0, current = 0; i < byKeys.size(); ++i) {
        if (i > 0 && keysLess(byKeys[i - 1], byKeys[i])) ++current;
        rank[std::size_t(byKeys[i])] = int(current);
    }

    // Any uniform start order will do: ties have no defined order.
    std::vector<std::uint32_t>& index = index_[std::size_t(spec.slot)];
    index.assign(std::size_t(n) + 1, 0);
    std::iota(index.begin() + 1, index.end(), 1u);
    std::shuffle(index.begin() + 1, index.end(), sortRandom());

    HeapSort(
        n,
        [&](int i, int j, bool) { return rank[index[std::size_t(i)] - 1] < rank[index[std::size_t(j)] - 1]; },
        [&](int i, int j) { std::swap(index[std::size_t(i)], index[std::size_t(j)]); });
    built_[std::size_t(spec.slot)] = true;

    xls::Sheet& indices = sheetAt(2);
    const int col = spec.indicesColumn - 1;
    QString date, time;
    GetDateTimeStr(date, time);
    indices.setText(0, col, QString::fromLatin1(spec.title) + date + u' ' + time);
    for (int p = 1; p <= n; ++p)
        indices.setInteger(p, col, index[std::size_t(p)]);
    // Entries of an earlier, longer index would name records that no longer exist.
    for (int r = indices.lastRow(); r > n; --r)
        indices.clear(r, col);

    mask.ShowStatusText(1, 0, Texts.IDS_9);
    mask.ShowStatusText(1, 1, QString());
}

void TXLSForm::sortOne(SortKind kind) {
    const xls::Sheet& data = sheetAt(1);
    RankCache cache(data, std::max(0, data.rowCount() - 1));
    sortBy(kind, cache);
}

void TXLSForm::SortRowsByWorker() {
    sortOne(SortKind::Worker);
}
void TXLSForm::SortRowsByQuote() {
    sortOne(SortKind::Quote);
}
void TXLSForm::SortRowsByQuoteByComplex() {
    sortOne(SortKind::QuoteByComplex);
}
void TXLSForm::SortRowsByQuoteByComplex_TAlpha() {
    sortOne(SortKind::QuoteByComplexTA);
}
void TXLSForm::SortRowsByComplex() {
    sortOne(SortKind::Complex);
}
void TXLSForm::SortRowsByDateTime() {
    sortOne(SortKind::DateTime);
}

void TXLSForm::SortAllIndices() {
    SortRowCount = RecordCount;
    SortOrder[1] = SortOrder[0];
    // The texts are the same for every order of one rebuild.
    const xls::Sheet& data = sheetAt(1);
    RankCache cache(data, std::max(0, data.rowCount() - 1));

    SortOrder[0] = soWorker;
    sortBy(SortKind::Worker, cache);
    SortOrder[0] = soQuote;
    sortBy(SortKind::Quote, cache);
    SortOrder[0] = soQuoteByComplex;
    sortBy(SortKind::QuoteByComplex, cache);
    SortOrder[0] = soComplex;
    sortBy(SortKind::Complex, cache);
    SortOrder[0] = soDateTime;
    sortBy(SortKind::DateTime, cache);
    UpdateIndex();
    SortOrder[0] = SortOrder[1];
    // No save here: the change that called for the rebuild is saved once by its caller.
}

std::uint32_t TXLSForm::GetRowOfSortPosition(std::uint32_t p) const {
    if (p < 1) throw std::out_of_range("sort position 0: positions start at 1");
    const std::uint8_t order = SortOrder[0];
    if (order > soQuoteByComplex) return p;
    const std::vector<std::uint32_t>& index = index_[order];
    if (!built_[order] || std::size_t(p) >= index.size())
        throw std::out_of_range("sort position " + std::to_string(p) + " is beyond the " +
                                std::to_string(index.empty() ? 0 : index.size() - 1) +
                                " entries of sort order " + std::to_string(order));
    return index[p];
}

bool TXLSForm::IndexBuilt(std::uint8_t order) const {
    return order <= soQuoteByComplex && built_[order];
}
