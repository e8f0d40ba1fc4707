// The sort indices of the job workbook: six orders built by heap sort, written to "Indices".
#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>

#include <QHash>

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
// share a rank), so a collation key is computed once per distinct text, not per comparison.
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
        QHash<QString, int> ids;
        std::vector<QString> distinct;
        std::vector<int> idOfRecord(static_cast<std::size_t>(records_));
        for (int r = 0; r < records_; ++r) {
            const QString text = prepared(sheet_.text(r + 1, key.col - 1), key);
            auto it = ids.constFind(text);
            if (it == ids.constEnd()) {
                it = ids.insert(text, int(distinct.size()));
                distinct.push_back(text);
            }
            idOfRecord[std::size_t(r)] = it.value();
        }
        std::vector<StringSortKey> sortKeys;
        sortKeys.reserve(distinct.size());
        for (const QString& s : distinct)
            sortKeys.push_back(MakeSortKey(s));
        std::vector<int> order(distinct.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return sortKeys[std::size_t(a)].compare(sortKeys[std::size_t(b)]) < 0;
        });
        std::vector<int> rankOfId(distinct.size());
        int rank = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i > 0 && sortKeys[std::size_t(order[i - 1])].compare(sortKeys[std::size_t(order[i])]) != 0)
                ++rank;
            rankOfId[std::size_t(order[i])] = rank;
        }
        std::vector<int> ranks(static_cast<std::size_t>(records_));
        for (int r = 0; r < records_; ++r)
            ranks[std::size_t(r)] = rankOfId[std::size_t(idOfRecord[std::size_t(r)])];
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

    // The ranks of each record side by side, so that a comparison reads one short run of memory.
    const std::size_t keyCount = spec.keys.size();
    std::vector<int> ranks(std::size_t(n) * keyCount);
    for (std::size_t k = 0; k < keyCount; ++k) {
        const std::vector<int>& column = cache.ranks(spec.keys[k]);
        for (std::size_t r = 0; r < std::size_t(n); ++r)
            ranks[r * keyCount + k] = column[r];
    }

    // Any uniform start order will do: ties have no defined order.
    std::vector<std::uint32_t>& index = index_[std::size_t(spec.slot)];
    index.assign(std::size_t(n) + 1, 0);
    std::iota(index.begin() + 1, index.end(), 1u);
    std::shuffle(index.begin() + 1, index.end(), sortRandom());

    HeapSort(
        n,
        [&](int i, int j, bool) {
            const int* a = ranks.data() + (index[std::size_t(i)] - 1) * keyCount;
            const int* b = ranks.data() + (index[std::size_t(j)] - 1) * keyCount;
            for (std::size_t k = 0; k < keyCount; ++k)
                if (a[k] != b[k]) return a[k] < b[k];
            return false;
        },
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
