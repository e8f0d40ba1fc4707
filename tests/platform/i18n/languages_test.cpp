// Tests of the language list and the choice of the interface language from the system's language.
#include <gtest/gtest.h>

#include <QLocale>

#include "platform/i18n/languages.h"

namespace {

// Language numbers run from 1 to 20 in list order. languageName gives an empty string for any
// number outside that range.
TEST(Languages, TwentyInTheDispatchersOrder) {
    const char* expected[] = {"English", "German",    "Dutch",      "Swedish",  "Norwegian",
                              "French",  "Italian",   "Portuguese", "Romanian", "Spanish",
                              "Greek",   "Hungarian", "Finnish",    "Russian",  "Polish",
                              "Chinese", "Japanese",  "Korean",     "Arabic",   "Turkish"};
    ASSERT_EQ(i18n::languages().size(), 20u);
    for (int n = 1; n <= 20; ++n) {
        EXPECT_EQ(i18n::languages()[static_cast<std::size_t>(n - 1)].number, n);
        EXPECT_EQ(i18n::languageName(n), QString::fromLatin1(expected[n - 1])) << n;
    }
    EXPECT_EQ(i18n::languageName(0), "");
    EXPECT_EQ(i18n::languageName(21), "");
}

// Maps a system primary language id to a dispatcher language number. Every id without a row,
// including 0, negative and large values, falls back to English (1).
TEST(Languages, PrimaryLanguageTable) {
    const struct {
        int primaryId;
        int language;
    } table[] = {
        {1, 19},
        {4, 16},
        {7, 2},
        {8, 11},
        {9, 1},
        {10, 10},
        {11, 13},
        {12, 6},
        {14, 12},
        {16, 7},
        {17, 17},
        {18, 18},
        {19, 3},
        {20, 5},
        {21, 15},
        {22, 8},
        {24, 9},
        {25, 14},
        {29, 4},
        {31, 20},
        // not in the table: English
        {0, 1},
        {2, 1},
        {5, 1},
        {13, 1},
        {15, 1},
        {23, 1},
        {30, 1},
        {32, 1},
        {-1, 1},
        {1033, 1},
    };
    for (const auto& row : table)
        EXPECT_EQ(i18n::languageForPrimaryId(row.primaryId), row.language) << "primary id " << row.primaryId;
}

// Regional variants share one primary id: de_DE and de_AT both give 7, and zh_CN and zh_TW both
// give 4, so they land on the same language. Locales with no mapped id, including "C", give 0 and
// therefore English.
TEST(Languages, LocaleGivesLanguageThroughItsPrimaryId) {
    const struct {
        const char* locale;
        int primaryId;
        int language;
    } table[] = {
        {"de_DE", 7, 2},  {"de_AT", 7, 2},  {"en_GB", 9, 1},   {"pl_PL", 21, 15}, {"ja_JP", 17, 17},
        {"zh_CN", 4, 16}, {"zh_TW", 4, 16}, {"nb_NO", 20, 5},  {"nn_NO", 20, 5},  {"pt_BR", 22, 8},
        {"ro_RO", 24, 9}, {"ar_EG", 1, 19}, {"tr_TR", 31, 20}, {"sv_SE", 29, 4},  {"ko_KR", 18, 18},
        {"cs_CZ", 0, 1},  {"he_IL", 0, 1},  {"C", 0, 1},
    };
    for (const auto& row : table) {
        const QLocale locale(QString::fromLatin1(row.locale));
        EXPECT_EQ(i18n::primaryLanguageId(locale.language()), row.primaryId) << row.locale;
        EXPECT_EQ(i18n::languageForLocale(locale), row.language) << row.locale;
    }
}

} // namespace
