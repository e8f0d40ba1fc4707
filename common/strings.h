// String primitives: 1-based positions (-1 for not found), in-out texts, the user locale's order.
#pragma once

#include <bitset>
#include <optional>
#include <string_view>

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>

// A set of 8-bit character codes; a character above 255 never belongs to it.
class DelimiterSet {
public:
    DelimiterSet() = default;
    // Every byte of chars is a member (Latin-1 codes).
    explicit DelimiterSet(std::string_view chars);

    void add(unsigned char c) { bits_.set(c); }
    bool contains(QChar c) const { return c.unicode() <= 255 && bits_.test(c.unicode()); }

private:
    std::bitset<256> bits_;
};

void AssignStr(QString& s, const QString& t);
void AppendStr(QString& s, const QString& t);
void PrependStr(QString& s, const QString& t);

// Removes count characters from index on; nothing happens for an index outside the text (a failed
// search's -1 included) or a count below 1.
void DeleteStr(QString& s, int index, int count);

// Inserts t before position p; p below 1 counts as 1, a p beyond the end appends.
void InsertStr(QString& s, const QString& t, int p);

// dest := at most count characters of s from position from (below 1 counts as 1, count kept).
void CopyStr(QString& dest, const QString& s, int from, int count);

// Position of the first sub in s; -1 when it does not occur or sub is empty.
int PosStr(const QString& s, const QString& sub);

// Position of the first c at or after start; -1 when there is none.
int PosStrFrom(const QString& s, QChar c, int start);

// Position of the last c among characters 1 to length-1: the final character is never looked at,
// so a path's trailing separator does not count.
int LastCharPos(const QString& s, QChar c);

// False (pos untouched) when s or sub is empty; otherwise pos := PosStr(s, sub).
bool ContainsStr(const QString& s, const QString& sub, int& pos);

// -1, 0 or +1 by the user locale's case-sensitive collation; the empty text sorts after every other.
int CompareStrings(const QString& a, const QString& b);

// dest := the n-th word (from 0) of s; runs of delimiters separate words, empty words do not exist.
void ExtractWord(QString& dest, const QString& s, const DelimiterSet& delimiters, int n);

// pos := position of the first sub (0 when none or sub empty), which is then replaced by newText.
void SubstituteFirst(QString& s, const QString& sub, const QString& newText, int& pos);

// Replaces sub by newText, searching again from the start after each replacement, until sub no
// longer occurs. A newText that contains sub would feed itself forever: then every occurrence in s
// is replaced once, left to right. Replacements that keep creating new occurrences stop after a
// bounded amount of work (see strings.cpp).
void SubstituteAll(QString& s, const QString& sub, const QString& newText);

// first := first character; digits := the run of "0".."9" after it; rest := at most 100
// characters from the first non-digit on. Returns 1.
int SplitLetterNumber(const QString& s, QString& first, QString& digits, QString& rest);
// As SplitLetterNumber without the first character. Returns 1.
int SplitNumber(const QString& s, QString& digits, QString& rest);

// Blanks are U+0020 only.
void CollapseSpaces(QString& s);
void TrimLeadingSpaces(QString& s);
void TrimTrailingSpaces(QString& s);
void TrimSpaces(QString& s);

// "007" gives "7", "000" gives "0", "0" stays.
void StripLeadingZeros(QString& s);

// A precomputed key of one text that orders exactly as CompareStrings, for sorting many texts.
class StringSortKey {
public:
    // -1, 0 or +1, as CompareStrings of the two texts.
    int compare(const StringSortKey& other) const;
    friend bool operator<(const StringSortKey& a, const StringSortKey& b) { return a.compare(b) < 0; }

private:
    friend class TextCollation;
    std::optional<QCollatorSortKey> key_; // none for the empty text
};

// The collation behind CompareStrings for one locale. A C or POSIX locale has no linguistic order
// of its own; it gets the CLDR root order (through English, which does not tailor it), so that
// sorting does not fall back to raw code units. Const use from several threads is safe.
class TextCollation {
public:
    explicit TextCollation(const QLocale& locale);

    // The locale whose collation is used for the given user locale.
    static QLocale collationLocaleFor(const QLocale& userLocale);

    int compare(const QString& a, const QString& b) const;
    StringSortKey sortKey(const QString& s) const;
    const QLocale& locale() const { return locale_; }

private:
    QLocale locale_;
    QCollator collator_;
};

// The collation of the current user's locale (its collation category), built on first use.
const TextCollation& UserCollation();

// The key of s under the user's collation.
StringSortKey MakeSortKey(const QString& s);
