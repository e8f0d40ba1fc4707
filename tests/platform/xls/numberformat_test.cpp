// Tests of the displayed text of numbers under number-format codes.
#include <gtest/gtest.h>

#include "platform/xls/numberformat.h"
#include "platform/xls/workbook.h"

namespace {

// One expected rendering: a format code, the number fed to it and the text it must produce, kept
// as UTF-16 so signs and letters outside Latin-1 can be written inline.
struct Case {
    const char* code;
    double value;
    const char16_t* shown;
};

// Runs each case through xls::formatNumber in the chosen date system; the streamed code and value
// name the failing row among many unrelated ones.
void expectAll(std::initializer_list<Case> cases, bool date1904 = false) {
    for (const Case& c : cases)
        EXPECT_EQ(xls::formatNumber(c.value, QString::fromUtf8(c.code), date1904),
                  QString::fromUtf16(c.shown))
            << c.code << " with " << c.value;
}

TEST(NumberFormat, General) {
    // The rows pin the General cutoffs: 99999999999 (11 digits) still prints whole while
    // 123456789012 (12 digits) turns scientific, 0.1 + 0.2 must not show its binary tail, and an
    // empty code behaves as General.
    expectAll({
        {"General", 0, u"0"},
        {"General", 7, u"7"},
        {"General", -7, u"-7"},
        {"General", 2.5, u"2.5"},
        {"General", 0.1 + 0.2, u"0.3"},
        {"General", 1.0 / 3, u"0.333333333"},
        {"General", 1234.56789012, u"1234.56789"},
        {"General", 99999999999.0, u"99999999999"},
        {"General", 123456789012.0, u"1.23457E+11"},
        {"General", 0.00001234, u"1.234E-05"},
        {"", 42, u"42"},
    });
}

TEST(NumberFormat, DigitsDecimalsAndSeparators) {
    // Rounding is half away from zero on the decimal value: 2.5 gives 3, -2.5 gives -3, and 2.675
    // and 1.005 round up although their doubles lie just below the half; a negative that rounds to
    // zero loses its minus. A trailing comma divides by 1000, so 1234567 shows as 1,235, and
    // "##0.0E+0" keeps the exponent a multiple of three, so 12345 becomes 12.3E+3.
    expectAll({
        {"0", 2.5, u"3"},
        {"0", -2.5, u"-3"},
        {"0", 0.4, u"0"},
        {"0", -0.4, u"0"},
        {"0.00", 2.675, u"2.68"},
        {"0.00", 1.005, u"1.01"},
        {"000", 7, u"007"},
        {"000", 1234, u"1234"},
        {"0000", 12, u"0012"},
        {"#,##0", 1234567, u"1,234,567"},
        {"#,##0", 0, u"0"},
        {"#,##0", -1234, u"-1,234"},
        {"#,##0.00", 1234.5, u"1,234.50"},
        {"#,##0,", 1234567, u"1,235"},
        {"#.##", 5, u"5."},
        {"#.00", 0.5, u".50"},
        {"0.0#", 1.5, u"1.5"},
        {"0.0?", 1.5, u"1.5 "},
        {"0%", 0.125, u"13%"},
        {"0.0%", 0.125, u"12.5%"},
        {"0.00E+00", 12345.678, u"1.23E+04"},
        {"0.00E+00", 0.00012, u"1.20E-04"},
        {"##0.0E+0", 12345, u"12.3E+3"},
        {"# ?/?", 1.5, u"1 1/2"},
        {"?/8", 0.375, u"3/8"},
    });
}

TEST(NumberFormat, LiteralsSectionsAndConditions) {
    // In the second section a negative loses its own sign, so -5 under "0;(0)" shows (5), and an
    // empty third section makes zero print nothing; "@" passes a number through as plain text.
    expectAll({
        {"\"Nr. \"0", 5, u"Nr. 5"},
        {"0\" kg\"", 5, u"5 kg"},
        {"0\\m", 5, u"5m"},
        {"_(#,##0_)", 5, u" 5 "},
        {"[$\u20ac-407] #,##0.00", 3, u"\u20ac 3.00"},
        {"0;(0);\"zero\"", -5, u"(5)"},
        {"0;(0);\"zero\"", 0, u"zero"},
        {"0;(0);\"zero\"", 5, u"5"},
        {"#,##0.00;(#,##0.00)", -1234.5, u"(1,234.50)"},
        {"[Red]0;[Blue]-0", -3, u"-3"},
        {"[<100]\"small\";\"big\"", 50, u"small"},
        {"[<100]\"small\";\"big\"", 150, u"big"},
        {"0;-0;;@", 0, u""},
        {"@", 12, u"12"},
    });
}

TEST(NumberFormat, DatesAndTimes) {
    // Serial 60 is the 29 February 1900 that this date system counts, so 59 and 61 fall on the
    // days around it. Times round to the nearest second first, which is why 41274.99999999 rolls
    // into the next day; [h] and [mm] count elapsed units without wrapping, so 1.75 days is 42
    // hours.
    expectAll({
        {"dd.mm.yyyy", 41306, u"01.02.2013"},
        {"d/m/yy", 60, u"29/2/00"}, // the spreadsheet's own 29 February 1900
        {"dd.mm.yyyy", 59, u"28.02.1900"},
        {"dd.mm.yyyy", 61, u"01.03.1900"},
        {"mmmm d, yyyy", 44016, u"July 4, 2020"},
        {"ddd dd mmm", 44016, u"Sat 04 Jul"},
        {"dddd", 1, u"Sunday"},
        {"mmmmm", 44016, u"J"},
        {"m/d/yyyy", 41306, u"2/1/2013"},
        {"hh:mm:ss", 0.5452430555555555, u"13:05:09"},
        {"hh:mm:ss", 0.99999999, u"00:00:00"},
        {"dd.mm.yyyy hh:mm", 41274.99999999, u"01.01.2013 00:00"},
        {"h:mm AM/PM", 0, u"12:00 AM"},
        {"h:mm a/p", 0.75, u"6:00 p"},
        {"[h]:mm", 1.75, u"42:00"},
        {"[mm]:ss", 0.5, u"720:00"},
        {"mm:ss.0", 1.5 / 86400, u"00:01.5"},
        {"yyyy-mm-dd hh:mm", 41274.99930555555, u"2012-12-31 23:59"},
        {"dd.mm.yyyy", -1, u"-1"},
    });
    // In the 1904 system the same day has a serial 1462 lower (39844 against 41306), and serial 0
    // is 1 January 1904.
    expectAll({{"dd.mm.yyyy", 39844, u"01.02.2013"}, {"dd.mm.yyyy", 0, u"01.01.1904"}}, true);
}

TEST(NumberFormat, BuiltInFormats) {
    struct Builtin {
        int index;
        double value;
        const char16_t* shown;
    };
    for (const Builtin& b :
         {Builtin{1, 7.4, u"7"}, Builtin{2, 7.4, u"7.40"}, Builtin{3, 1234, u"1,234"},
          Builtin{9, 0.5, u"50%"}, Builtin{14, 41306, u"2/1/2013"}, Builtin{20, 0.5, u"12:00"},
          Builtin{37, -1234, u"(1,234)"}, Builtin{49, 3, u"3"}})
        EXPECT_EQ(xls::NumberFormat(xls::builtinFormatCode(b.index)).format(b.value, false, u'.', u','),
                  QString::fromUtf16(b.shown))
            << b.index;
    // An index with no built-in code yields an empty string rather than a fallback format.
    EXPECT_TRUE(xls::builtinFormatCode(200).isEmpty());
}

TEST(NumberFormat, RegionalSeparators) {
    EXPECT_EQ(xls::formatNumber(1234.5, QStringLiteral("#,##0.00"), false, u',', u'.'),
              QStringLiteral("1.234,50"));
    EXPECT_EQ(xls::formatNumber(2.5, QStringLiteral("General"), false, u','), QStringLiteral("2,5"));
}

TEST(NumberFormat, OddValuesAndCodesDoNotBreak) {
    // Infinity and NaN show as #NUM!; the malformed codes below are only required not to throw on
    // a huge value, their text is not checked.
    EXPECT_EQ(xls::formatNumber(std::numeric_limits<double>::infinity(), QStringLiteral("0")),
              QStringLiteral("#NUM!"));
    EXPECT_EQ(xls::formatNumber(std::nan(""), QStringLiteral("General")), QStringLiteral("#NUM!"));
    for (const char* code : {"\"", "[", "0.0.0", "E+", "////", "[h", "0;0;0;0;0", "#,##0,,,,", "yyyyyyyy"})
        EXPECT_NO_THROW(xls::formatNumber(1e300, QString::fromLatin1(code))) << code;
}

} // namespace
