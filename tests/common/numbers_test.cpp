// Tests of the number and date texts: unsigned text of integers, ok-flag rules, padding, reals, dates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QLocale>

#include "common/fiol.h"
#include "common/numbers.h"

namespace {

TEST(Numbers, Int2StrReadsTheValueAsUnsigned) {
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "0"}, {42, "42"}, {-1, "4294967295"}, {INT32_MAX, "2147483647"}, {INT32_MIN, "2147483648"},
    };
    for (const auto& [value, expected] : cases) {
        QString s = "old";
        bool ok = false;
        // The 32-bit pattern is read as unsigned, so INT32_MIN gives 2147483648. The old text is
        // replaced and ok is set.
        Int2Str(value, s, 10, ok);
        EXPECT_EQ(s, expected);
        EXPECT_TRUE(ok);
    }
}

TEST(Numbers, Str2IntNeverRaisesAndKeepsTheFlagOnlyForItsSpecialTexts) {
    struct Case {
        const char* s;
        std::int32_t expected;
        bool okAfterFalse; // ok when it was false before
    };
    // Anything other than a whole signed number fitting 32 bits gives 0, including a trailing
    // blank and overflow. ok is never cleared, and from false it turns true except for "", " " and
    // "b".
    const Case cases[] = {
        {"", 0, false},
        {" ", 0, false},
        {"b", 0, false},
        {"12x", 0, true},
        {"x", 0, true},
        {"-5", -5, true},
        {"007", 7, true},
        {"+8", 8, true},
        {"  3", 3, true},
        {"2147483647", INT32_MAX, true},
        {"-2147483648", INT32_MIN, true},
        {"2147483648", 0, true},
        {"4294967295", 0, true},
        {"3 ", 0, true},
        {"-", 0, true},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Str2Int(c.s, 10, ok), c.expected) << '"' << c.s << '"';
        EXPECT_EQ(ok, c.okAfterFalse) << '"' << c.s << '"';
        ok = true;
        Str2Int(c.s, 10, ok);
        EXPECT_TRUE(ok) << '"' << c.s << '"';
    }
}

TEST(Numbers, Str2IntStrict) {
    bool ok = true;
    // Empty or blank text gives 0 with ok false and no exception. Other bad text and overflow
    // throw ConvertError.
    EXPECT_EQ(Str2IntStrict(" ", 10, ok), 0);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(Str2IntStrict("", 10, ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Str2IntStrict("-5", 10, ok), -5);
    EXPECT_TRUE(ok);
    for (const char* bad : {"x", "12x", "b", "2147483648", "-2147483649", "1.5", "--1"}) {
        ok = true;
        EXPECT_THROW(Str2IntStrict(bad, 10, ok), ConvertError) << bad;
    }
}

TEST(Numbers, ZeroPad) {
    struct Case {
        std::int32_t value;
        int width;
        const char* expected;
    };
    // The value is padded with zeros to the width and never cut. A width of 0 or below adds
    // nothing, and negatives show as unsigned.
    const Case cases[] = {{5, 3, "005"}, {5, 0, "5"},           {7, 3, "007"}, {1234, 3, "1234"},
                          {0, 2, "00"},  {-1, 3, "4294967295"}, {12, -1, "12"}};
    for (const Case& c : cases) {
        QString s = "old";
        ZeroPad(c.value, c.width, s);
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(ZeroPadStr(c.value, c.width), c.expected);
    }
}

TEST(Numbers, IncAndDecNumStr) {
    // Non-numbers and empty text count as 0. Leading zeros go, and INT32_MAX steps on to
    // 2147483648.
    const std::pair<const char*, const char*> inc[] = {
        {"009", "10"}, {"", "1"}, {"abc", "1"}, {"-1", "0"}, {"2147483647", "2147483648"},
    };
    for (const auto& [s, expected] : inc) {
        QString t = s;
        bool ok = false;
        IncNumStr(t, ok);
        EXPECT_EQ(t, expected) << s;
        EXPECT_TRUE(ok);
    }
    // Decrement stops at 0, and INT32_MIN and non-numbers also give 0.
    const std::pair<const char*, const char*> dec[] = {
        {"10", "9"}, {"1", "0"}, {"0", "0"}, {"abc", "0"}, {"", "0"}, {"-2147483648", "0"}, {"000", "0"},
    };
    for (const auto& [s, expected] : dec) {
        QString t = s;
        bool ok = false;
        DecNumStr(t, ok);
        EXPECT_EQ(t, expected) << s;
    }
}

// Without an ok argument, the flag set is FiolOk.
TEST(Numbers, IncAndDecNumStrWithTheLineFilesFlag) {
    QString s = "41";
    FiolOk = false;
    IncNumStr(s);
    EXPECT_EQ(s, "42");
    EXPECT_TRUE(FiolOk);
    FiolOk = false;
    DecNumStr(s);
    DecNumStr(s);
    EXPECT_EQ(s, "40");
    EXPECT_TRUE(FiolOk);
}

TEST(Numbers, CountTrailingDigits) {
    // Only the digits at the very end are counted, so "a1b22" gives 2 and "12a" gives 0.
    const std::pair<const char*, int> cases[] = {{"Taf12", 2}, {"12", 2},    {"12a", 0},
                                                 {"", 0},      {"a1b22", 2}, {"0", 1}};
    for (const auto& [s, expected] : cases)
        EXPECT_EQ(CountTrailingDigits(s), expected) << s;
}

TEST(Numbers, IsNumberUsesThePointWhateverTheLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Only '.' is a decimal point. Commas, inf, nan and the out-of-range 1e999 are rejected.
    const std::pair<const char*, bool> cases[] = {
        {"1.5", true},  {"-3", true}, {"1e3", true},   {"0", true},    {"1,5", false}, {"1.000,5", false},
        {"abc", false}, {"", false},  {"1.5x", false}, {"inf", false}, {"nan", false}, {"1e999", false},
    };
    for (const auto& [s, expected] : cases)
        EXPECT_EQ(IsNumber(s), expected) << s;
    QLocale::setDefault(saved);
}

TEST(Numbers, MaxRealAndMinReal) {
    EXPECT_EQ(MaxReal(2.5L, 2.5L), 2.5L);
    EXPECT_EQ(MinReal(2.5L, 2.5L), 2.5L);
    EXPECT_EQ(MaxReal(1, 2), 2);
    EXPECT_EQ(MaxReal(2, 1), 2);
    EXPECT_EQ(MinReal(1, 2), 1);
    EXPECT_EQ(MinReal(2, 1), 1);
    // The comparison rule decides which side an unordered value comes from.
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    // The results match a > b ? a : b for MaxReal and a > b ? b : a for MinReal.
    EXPECT_EQ(MaxReal(nan, 1), 1);
    EXPECT_TRUE(std::isnan(MaxReal(1, nan)));
    EXPECT_TRUE(std::isnan(MinReal(nan, 1)));
    EXPECT_EQ(MinReal(1, nan), 1);
}

TEST(Numbers, DateAndTimeTexts) {
    struct Case {
        QDateTime moment;
        const char *date, *time;
    };
    // Fixed dd.MM.yyyy and HH:mm:ss texts, padded with zeros.
    const Case cases[] = {
        {QDateTime(QDate(2013, 3, 5), QTime(9, 7, 45)), "05.03.2013", "09:07:45"},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), "31.12.2024", "23:59:59"},
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)), "01.01.2000", "00:00:00"},
    };
    for (const Case& c : cases) {
        QString date, time;
        DateTimeStrOf(c.moment, date, time);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
}

TEST(Numbers, GetDateTimeStrReadsTheLocalClock) {
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QString date, time;
    GetDateTimeStr(date, time);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    const QDateTime read = QDateTime::fromString(date + " " + time, "dd.MM.yyyy HH:mm:ss");
    ASSERT_TRUE(read.isValid()) << qPrintable(date) << ' ' << qPrintable(time);
    EXPECT_EQ(date.size(), 10);
    EXPECT_EQ(time.size(), 8);
    // The lower bound drops the milliseconds because the text holds only whole seconds.
    EXPECT_GE(read, before.addMSecs(-before.time().msec()));
    EXPECT_LE(read, after);
}

} // namespace
