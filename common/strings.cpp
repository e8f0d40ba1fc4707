// String primitives: 1-based positions (-1 for not found), in-out texts, the user locale's order.
#include "common/strings.h"

#include <algorithm>

namespace {

constexpr QChar kBlank = u' ';
constexpr qsizetype kMaxRest = 100;

int sign(int v) {
    return (v > 0) - (v < 0);
}

// Position (1-based) from a Qt index, which is -1 for not found as well.
int toPos(qsizetype index) {
    return index < 0 ? -1 : static_cast<int>(index + 1);
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

qsizetype leadingDigits(QStringView s) {
    qsizetype i = 0;
    while (i < s.size() && isAsciiDigit(s[i]))
        ++i;
    return i;
}

} // namespace

DelimiterSet::DelimiterSet(std::string_view chars) {
    for (char c : chars)
        add(static_cast<unsigned char>(c));
}

void AssignStr(QString& s, const QString& t) {
    s = t;
}

void AppendStr(QString& s, const QString& t) {
    s.append(t);
}

void PrependStr(QString& s, const QString& t) {
    s.prepend(t);
}

void DeleteStr(QString& s, int index, int count) {
    if (index < 1 || index > s.size() || count < 1) return;
    s.remove(index - 1, count);
}

void InsertStr(QString& s, const QString& t, int p) {
    const qsizetype at = std::clamp<qsizetype>(qsizetype(p) - 1, 0, s.size());
    s.insert(at, t);
}

void CopyStr(QString& dest, const QString& s, int from, int count) {
    const qsizetype start = from < 1 ? 0 : qsizetype(from) - 1;
    if (start >= s.size() || count < 0) {
        dest.clear();
        return;
    }
    dest = s.mid(start, count);
}

int PosStr(const QString& s, const QString& sub) {
    if (sub.isEmpty()) return -1;
    return toPos(s.indexOf(sub, 0, Qt::CaseSensitive));
}

int PosStrFrom(const QString& s, QChar c, int start) {
    const qsizetype from = start < 1 ? 0 : qsizetype(start) - 1;
    if (from >= s.size()) return -1;
    return toPos(s.indexOf(c, from, Qt::CaseSensitive));
}

int LastCharPos(const QString& s, QChar c) {
    for (qsizetype i = s.size() - 1; i >= 1; --i) {
        if (s[i - 1] == c) return static_cast<int>(i);
    }
    return -1;
}

bool ContainsStr(const QString& s, const QString& sub, int& pos) {
    if (s.isEmpty() || sub.isEmpty()) return false;
    pos = PosStr(s, sub);
    return pos >= 1 && pos <= s.size();
}

int CompareStrings(const QString& a, const QString& b) {
    return UserCollation().compare(a, b);
}

void ExtractWord(QString& dest, const QString& s, const DelimiterSet& delimiters, int n) {
    dest.clear();
    qsizetype i = 0;
    const qsizetype len = s.size();
    for (;;) {
        while (i < len && delimiters.contains(s[i]))
            ++i;
        const qsizetype start = i;
        while (i < len && !delimiters.contains(s[i]))
            ++i;
        if (n == 0) {
            dest = s.mid(start, i - start);
            return;
        }
        if (i >= len) return;
        --n;
    }
}

void SubstituteFirst(QString& s, const QString& sub, const QString& newText, int& pos) {
    const int found = PosStr(s, sub);
    pos = found < 0 ? 0 : found;
    if (pos > 0) s.replace(pos - 1, sub.size(), QString(newText)); // newText may be s itself
}

void SubstituteAll(QString& s, const QString& subArg, const QString& newArg) {
    // Shared copies: either argument may be s itself, which changes below.
    const QString sub = subArg;
    const QString newText = newArg;
    if (sub.isEmpty()) return;
    if (newText.contains(sub, Qt::CaseSensitive)) {
        // Searching from the start again would find the inserted text forever.
        QString out;
        qsizetype from = 0;
        for (qsizetype k; (k = s.indexOf(sub, from, Qt::CaseSensitive)) >= 0; from = k + sub.size())
            out.append(QStringView(s).mid(from, k - from)).append(newText);
        out.append(QStringView(s).mid(from));
        s = out;
        return;
    }
    // Bounds for replacements that keep forming new occurrences across their edges (sub "ab" by
    // "bbaa" grows without end in practice): a growing text may reach twice what one pass over
    // every possible occurrence could give; a text that does not grow gets a quadratic number of
    // steps, more than any ordinary rewrite needs.
    const qsizetype n = s.size();
    const qsizetype growth = (newText.size() + sub.size() - 1) / sub.size();
    const qsizetype maxLength = 2 * (n + 1) * std::max<qsizetype>(growth, 1) + newText.size();
    const qsizetype maxSteps = (n + 1) * (n + 1);
    qsizetype steps = 0;
    qsizetype from = 0;
    for (qsizetype k; (k = s.indexOf(sub, from, Qt::CaseSensitive)) >= 0;) {
        if (++steps > maxSteps || s.size() - sub.size() + newText.size() > maxLength) return;
        s.replace(k, sub.size(), newText);
        // Nothing before k changed, so the first occurrence now cannot start before this.
        from = std::max<qsizetype>(0, k - sub.size() + 1);
    }
}

int SplitLetterNumber(const QString& s, QString& first, QString& digits, QString& rest) {
    const QString remainder = s.mid(1); // s may be one of the out-parameters
    first = s.left(1);
    return SplitNumber(remainder, digits, rest);
}

int SplitNumber(const QString& s, QString& digits, QString& rest) {
    const qsizetype d = leadingDigits(s);
    // Copy first: s may be one of the out-parameters.
    QString newRest = s.mid(d, kMaxRest);
    digits = s.left(d);
    rest = std::move(newRest);
    return 1;
}

void CollapseSpaces(QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == kBlank && i + 1 < s.size() && s[i + 1] == kBlank) continue;
        out.append(s[i]);
    }
    s = out;
}

void TrimLeadingSpaces(QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == kBlank)
        ++i;
    s.remove(0, i);
}

void TrimTrailingSpaces(QString& s) {
    qsizetype end = s.size();
    while (end > 0 && s[end - 1] == kBlank)
        --end;
    s.truncate(end);
}

void TrimSpaces(QString& s) {
    TrimLeadingSpaces(s);
    TrimTrailingSpaces(s);
}

void StripLeadingZeros(QString& s) {
    qsizetype i = 0;
    while (s.size() - i >= 2 && s[i] == u'0')
        ++i;
    s.remove(0, i);
}

int StringSortKey::compare(const StringSortKey& other) const {
    if (!key_ || !other.key_) return int(!key_) - int(!other.key_);
    return sign(key_->compare(*other.key_));
}

QLocale TextCollation::collationLocaleFor(const QLocale& userLocale) {
    if (userLocale.language() == QLocale::C) return QLocale(QLocale::English, QLocale::UnitedStates);
    return userLocale;
}

TextCollation::TextCollation(const QLocale& locale)
    : locale_(collationLocaleFor(locale)), collator_(locale_) {
    collator_.setCaseSensitivity(Qt::CaseSensitive);
    collator_.setNumericMode(false);
    collator_.setIgnorePunctuation(false);
    // The collator sets itself up on first use; do it now so that later const use from several
    // threads only reads.
    (void)collator_.compare(QStringLiteral("a"), QStringLiteral("b"));
}

int TextCollation::compare(const QString& a, const QString& b) const {
    if (a.isEmpty() || b.isEmpty()) return int(a.isEmpty()) - int(b.isEmpty());
    if (a == b) return 0;
    return sign(collator_.compare(a, b));
}

StringSortKey TextCollation::sortKey(const QString& s) const {
    StringSortKey key;
    if (!s.isEmpty()) key.key_.emplace(collator_.sortKey(s));
    return key;
}

const TextCollation& UserCollation() {
    static const TextCollation collation(QLocale::system().collation());
    return collation;
}

StringSortKey MakeSortKey(const QString& s) {
    return UserCollation().sortKey(s);
}
