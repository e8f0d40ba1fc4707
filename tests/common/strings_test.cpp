// Tests of the string primitives: 1-based positions, -1 for not found, edge rules and the collation.
#include <gtest/gtest.h>

#include <QStringList>

#include "common/strings.h"

namespace {

const QString kBs = QStringLiteral("\\");

TEST(Strings, AssignAppendPrepend) {
    QString s = "mid";
    AppendStr(s, "End");
    PrependStr(s, "Start");
    EXPECT_EQ(s, "StartmidEnd");
    AssignStr(s, "");
    EXPECT_EQ(s, "");
}

TEST(Strings, DeleteStr) {
    struct Case {
        int index, count;
        const char* expected;
    };
    // Positions are 1-based. An index outside 1..length or a count of 0 or less leaves the text
    // alone, and a count running past the end cuts to the end, so 5 with 100 gives "abcd".
    const Case cases[] = {
        {-1, 2, "abcdef"}, {0, 2, "abcdef"}, {7, 1, "abcdef"}, {2, 0, "abcdef"}, {2, -3, "abcdef"},
        {1, 1, "bcdef"},   {2, 2, "adef"},   {6, 1, "abcde"},  {5, 100, "abcd"}, {1, 6, ""},
    };
    for (const Case& c : cases) {
        QString s = "abcdef";
        DeleteStr(s, c.index, c.count);
        EXPECT_EQ(s, c.expected) << "index " << c.index << " count " << c.count;
    }
}

TEST(Strings, InsertStr) {
    // A position of 1 or less inserts at the front, and one past the length or more appends; 2
    // puts the text before the second character.
    const std::pair<int, const char*> cases[] = {{-5, "Xabc"}, {0, "Xabc"}, {1, "Xabc"}, {2, "aXbc"},
                                                 {3, "abXc"},  {4, "abcX"}, {99, "abcX"}};
    for (const auto& [p, expected] : cases) {
        QString s = "abc";
        InsertStr(s, "X", p);
        EXPECT_EQ(s, expected) << "p " << p;
    }
}

TEST(Strings, CopyStr) {
    struct Case {
        int from, count;
        const char* expected;
    };
    // A start below 1 counts as 1 and a count past the end is cut. A start beyond the end, or a
    // count of 0 or less, gives an empty result, and the destination is replaced in every case.
    const Case cases[] = {
        {0, 3, "abc"}, {-3, 2, "ab"}, {1, 3, "abc"}, {2, 3, "bcd"}, {5, 10, "ef"},
        {6, 1, "f"},   {7, 1, ""},    {2, 0, ""},    {2, -1, ""},
    };
    for (const Case& c : cases) {
        QString dest = "old";
        CopyStr(dest, "abcdef", c.from, c.count);
        EXPECT_EQ(dest, c.expected) << "from " << c.from << " count " << c.count;
    }
}

TEST(Strings, PosStr) {
    struct Case {
        const char* s;
        const char* sub;
        int expected;
    };
    // The result is the 1-based position of the first match, case-sensitive; an empty searched
    // text gives -1, even in an empty string.
    const Case cases[] = {
        {"abcabc", "ca", 3}, {"abcabc", "", -1},  {"", "a", -1},      {"", "", -1},
        {"abc", "abc", 1},   {"abc", "abcd", -1}, {"abcabc", "c", 3}, {"aA", "A", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosStr(c.s, c.sub), c.expected) << c.s << " / " << c.sub;
}

TEST(Strings, PosStrFrom) {
    const QString path = "a\\b\\c";
    // The backslashes are at 2 and 4. The start position itself is searched, so starting at 2
    // finds 2 and starting at 5 finds none.
    const std::pair<int, int> cases[] = {{1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, -1}, {99, -1}};
    for (const auto& [start, expected] : cases)
        EXPECT_EQ(PosStrFrom(path, u'\\', start), expected) << "start " << start;
    EXPECT_EQ(PosStrFrom("", u'x', 1), -1);
}

TEST(Strings, LastCharPosNeverLooksAtTheFinalCharacter) {
    // The final character is skipped: "C:\A\B\" has separators at 3, 5 and 7, so 5 comes back, and
    // "ab\" gives -1 because its only backslash is last.
    const std::pair<const char*, int> cases[] = {
        {"C:\\A\\B\\", 5}, {"C:\\A\\B", 5}, {"\\", -1}, {"", -1}, {"ab\\", -1}, {"\\\\", 1},
    };
    for (const auto& [s, expected] : cases)
        EXPECT_EQ(LastCharPos(s, u'\\'), expected) << s;

    // Path code removes the last component whether or not the path ends with a separator.
    for (QString path : {QString("C:\\A\\B\\"), QString("C:\\A\\B")}) {
        DeleteStr(path, LastCharPos(path, u'\\'), 100);
        EXPECT_EQ(path, "C:\\A");
    }
}

TEST(Strings, ContainsStr) {
    int pos = 42;
    // An empty text or an empty searched text returns false without touching pos; a search that
    // runs and fails sets pos to -1, and a hit sets the 1-based position.
    EXPECT_FALSE(ContainsStr("", "a", pos));
    EXPECT_EQ(pos, 42);
    EXPECT_FALSE(ContainsStr("abc", "", pos));
    EXPECT_EQ(pos, 42);
    EXPECT_FALSE(ContainsStr("abc", "x", pos));
    EXPECT_EQ(pos, -1);
    EXPECT_TRUE(ContainsStr("abcabc", "ca", pos));
    EXPECT_EQ(pos, 3);
}

TEST(Strings, ExtractWord) {
    const DelimiterSet blank(" ");
    const QString s = "  12  34 ";
    // Words are counted from 0. Leading delimiters and runs of delimiters act as one separator,
    // and a word number beyond the last word or below 0 gives an empty word.
    const std::pair<int, const char*> cases[] = {{0, "12"}, {1, "34"}, {2, ""}, {7, ""}, {-1, ""}};
    for (const auto& [n, expected] : cases) {
        QString dest = "old";
        ExtractWord(dest, s, blank, n);
        EXPECT_EQ(dest, expected) << "n " << n;
    }

    QString dest;
    // The two semicolons form one separator, so "c" is word 2.
    ExtractWord(dest, "a,b;;c", DelimiterSet(",;"), 2);
    EXPECT_EQ(dest, "c");
    ExtractWord(dest, "", blank, 0);
    EXPECT_EQ(dest, "");
}

TEST(Strings, ExtractWordDelimitersAreEightBitCodes) {
    QString dest;
    // U+2003 has the low byte 0x03, but no character above 255 is ever a delimiter.
    DelimiterSet set(" \x03");
    ExtractWord(dest, QString::fromUtf16(u"a\u2003b c"), set, 0);
    EXPECT_EQ(dest, QString::fromUtf16(u"a\u2003b"));
    // A Latin-1 character is a code like any other.
    ExtractWord(dest, QString::fromUtf16(u"x\u00e4y"), DelimiterSet("\xe4"), 1);
    EXPECT_EQ(dest, "y");
}

TEST(Strings, SubstituteFirst) {
    QString s = "abcabc";
    int pos = 99;
    // With no match or an empty searched text nothing changes and pos becomes 0; a replacement
    // sets pos to the 1-based start of the match, 2 for "bc".
    SubstituteFirst(s, "x", "y", pos);
    EXPECT_EQ(s, "abcabc");
    EXPECT_EQ(pos, 0);
    SubstituteFirst(s, "", "y", pos);
    EXPECT_EQ(s, "abcabc");
    EXPECT_EQ(pos, 0);
    SubstituteFirst(s, "bc", "XYZ", pos);
    EXPECT_EQ(s, "aXYZabc");
    EXPECT_EQ(pos, 2);
}

TEST(Strings, SubstituteAll) {
    struct Case {
        QString s, sub, newText, expected;
    };
    // Trace of "aab" with "ab" to "ba": the match at 2 gives "aba", then the search starts over
    // and the match at 1 gives "baa".
    const Case cases[] = {
        // The search starts again at the front, so replacements that form a new occurrence go on.
        {"a  \\b", " \\", "\\", "a\\b"},
        {"a    b", "  ", " ", "a b"},
        {"aab", "ab", "ba", "baa"},
        {"abb", "ab", "xa", "xxa"},
        {"x.y.z", ".", "", "xyz"},
        {"abc", "", "y", "abc"},
        {"", "a", "b", ""},
        // A replacement containing the searched text: each original occurrence is replaced once.
        {"aaa", "a", "aa", "aaaaaa"},
        {"abc", "b", "b", "abc"},
        {"a\\b\\", "\\", "\\\\", "a\\\\b\\\\"},
    };
    for (const Case& c : cases) {
        QString s = c.s;
        SubstituteAll(s, c.sub, c.newText);
        EXPECT_EQ(s, c.expected) << qPrintable(c.s) << " / " << qPrintable(c.sub) << " / "
                                 << qPrintable(c.newText);
    }
}

TEST(Strings, SubstituteMayBeGivenTheTextItself) {
    QString s = "abc";
    // Passing the text itself as the searched or the new text acts as if its value were taken
    // before the text changes: "b" replaced by "abc" in "abc" gives "aabcc".
    SubstituteAll(s, s, "x");
    EXPECT_EQ(s, "x");
    s = "abc";
    SubstituteAll(s, "b", s);
    EXPECT_EQ(s, "aabcc");
    s = "abc";
    int pos = 0;
    // The "c" at position 3 is replaced by the whole old text "abc", so pos is 3.
    SubstituteFirst(s, "c", s, pos);
    EXPECT_EQ(s, "ababc");
    EXPECT_EQ(pos, 3);
}

TEST(Strings, SubstituteAllStopsOnSelfFeedingReplacements) {
    // Each "ab" -> "bbaa" forms a new "ab" further right; the exact rewrite would need millions of
    // steps. It must come back with a text of bounded length.
    QString s = QString(30, u'a') + "b";
    SubstituteAll(s, "ab", "bbaa");
    // Only a bound on the length is checked, not the exact result.
    EXPECT_LT(s.size(), 1000);
}

TEST(Strings, SplitLetterNumber) {
    struct Case {
        QString s, first, digits, rest;
    };
    // The first character is split off whatever it is, then the run of digits right after it, then
    // the rest, which is cut to 100 characters. Every out-parameter is overwritten, and the result
    // is 1 in each case.
    const Case cases[] = {
        {"P217a", "P", "217", "a"},
        {"", "", "", ""},
        {"P", "P", "", ""},
        {"Pabc", "P", "", "abc"},
        {"P12", "P", "12", ""},
        {"7a1", "7", "", "a1"},
        {"X1" + QString(150, u'y'), "X", "1", QString(100, u'y')},
    };
    for (const Case& c : cases) {
        QString first = "f", digits = "d", rest = "r";
        EXPECT_EQ(SplitLetterNumber(c.s, first, digits, rest), 1);
        EXPECT_EQ(first, c.first) << qPrintable(c.s);
        EXPECT_EQ(digits, c.digits) << qPrintable(c.s);
        EXPECT_EQ(rest, c.rest) << qPrintable(c.s);
    }
}

TEST(Strings, SplitNumber) {
    struct Case {
        QString s, digits, rest;
    };
    // Leading zeros stay in the digits, and the rest is again cut to 100 characters.
    const Case cases[] = {
        {"12", "12", ""}, {"12a3", "12", "a3"}, {"abc", "", "abc"},
        {"", "", ""},     {"007b", "007", "b"}, {"5" + QString(120, u'z'), "5", QString(100, u'z')},
    };
    for (const Case& c : cases) {
        QString digits = "d", rest = "r";
        EXPECT_EQ(SplitNumber(c.s, digits, rest), 1);
        EXPECT_EQ(digits, c.digits) << qPrintable(c.s);
        EXPECT_EQ(rest, c.rest) << qPrintable(c.s);
    }
    // The text may be passed as its own out-parameter.
    QString s = "34x";
    QString digits;
    SplitNumber(s, digits, s);
    EXPECT_EQ(digits, "34");
    EXPECT_EQ(s, "x");
}

TEST(Strings, SpacesAreBlanksOnly) {
    struct Case {
        void (*op)(QString&);
        QString s, expected;
    };
    // Only the blank counts as a space, so tabs stay. StripLeadingZeros keeps one zero when all
    // digits are zeros and removes the zeros before a non-digit, so "0a" gives "a".
    const Case cases[] = {
        {CollapseSpaces, "a    b", "a b"},
        {CollapseSpaces, "  a  b  ", " a b "},
        {CollapseSpaces, "a\t\tb", "a\t\tb"},
        {TrimLeadingSpaces, "  a b  ", "a b  "},
        {TrimTrailingSpaces, "  a b  ", "  a b"},
        {TrimSpaces, "  a b  ", "a b"},
        {TrimSpaces, "   ", ""},
        {TrimSpaces, "\ta \t", "\ta \t"},
        {StripLeadingZeros, "007", "7"},
        {StripLeadingZeros, "000", "0"},
        {StripLeadingZeros, "0", "0"},
        {StripLeadingZeros, "", ""},
        {StripLeadingZeros, "0a", "a"},
        {StripLeadingZeros, "100", "100"},
    };
    for (const Case& c : cases) {
        QString s = c.s;
        c.op(s);
        EXPECT_EQ(s, c.expected) << '"' << qPrintable(c.s) << '"';
    }
}

TEST(Strings, CompareStringsPutsTheEmptyTextLast) {
    // The empty text sorts after every non-empty text, even a single blank, and the result is
    // exactly -1, 0 or 1.
    EXPECT_EQ(CompareStrings("", "a"), 1);
    EXPECT_EQ(CompareStrings("", " "), 1);
    EXPECT_EQ(CompareStrings("a", ""), -1);
    EXPECT_EQ(CompareStrings("", ""), 0);
    EXPECT_EQ(CompareStrings("Abc", "Abc"), 0);
}

TEST(Strings, CompareStringsIsLinguisticAndCaseSensitive) {
    // Code-unit order would put "B" (66) before "a" (97); every locale's collation, and the
    // fallback for C and POSIX, puts a before B.
    EXPECT_EQ(CompareStrings("a", "B"), -1);
    EXPECT_EQ(CompareStrings("B", "a"), 1);
    // Texts that differ only in case never compare equal, and swapping the arguments flips the
    // sign.
    EXPECT_NE(CompareStrings("a", "A"), 0);
    EXPECT_EQ(CompareStrings("a", "A"), -CompareStrings("A", "a"));
}

TEST(Strings, CollationFollowsTheLocale) {
    const QString ae = QString::fromUtf16(u"\u00e4");
    // German puts ä before b and Swedish puts it after z; the empty text still goes last under a
    // locale collation.
    EXPECT_EQ(TextCollation(QLocale("de_DE")).compare(ae, "b"), -1);
    EXPECT_EQ(TextCollation(QLocale("sv_SE")).compare(ae, "z"), 1);
    EXPECT_EQ(TextCollation(QLocale("de_DE")).compare("", ae), 1);
}

TEST(Strings, CAndPosixLocalesGetAFixedLinguisticOrder) {
    // The C and POSIX locales map to an English collation, so ä still sorts before b.
    for (const QLocale& l : {QLocale::c(), QLocale("POSIX"), QLocale("C")}) {
        const TextCollation c(l);
        EXPECT_EQ(c.locale().language(), QLocale::English);
        EXPECT_EQ(c.compare("a", "B"), -1);
        EXPECT_EQ(c.compare(QString::fromUtf16(u"\u00e4"), "b"), -1);
    }
    // A real locale keeps its own language for collation.
    EXPECT_EQ(TextCollation::collationLocaleFor(QLocale("de_DE")).language(), QLocale::German);
}

TEST(Strings, SortKeysOrderExactlyAsCompareStrings) {
    const QStringList texts = {"",      "a",   "A",    "b",       "B",      "ab",
                               "a b",   "a-b", "Taf.", "Taf. 12", "Taf. 2", QString::fromUtf16(u"\u00c4pfel"),
                               "Apfel", "zz",  "10",   "9",       " ",      "\\"};
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            // Each pair must give the very same -1, 0 or 1 from the keys as from the direct
            // comparison, including pairs with the empty text, which sorts last.
            EXPECT_EQ(MakeSortKey(a).compare(MakeSortKey(b)), CompareStrings(a, b))
                << qPrintable(a) << " / " << qPrintable(b);
        }
    }
    const TextCollation swedish(QLocale("sv_SE"));
    for (const QString& a : texts) {
        for (const QString& b : texts)
            EXPECT_EQ(swedish.sortKey(a).compare(swedish.sortKey(b)), swedish.compare(a, b));
    }
}

} // namespace
