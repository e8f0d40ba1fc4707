// The language list and the primary-language table.
#include "platform/i18n/languages.h"

namespace i18n {

namespace {

// Windows primary identifier, Qt language and interface language, in the table's order.
struct PrimaryLanguage {
    int primaryId;
    QLocale::Language qt;
    int language;
};

constexpr PrimaryLanguage kPrimary[] = {
    {1, QLocale::Arabic, 19},     {4, QLocale::Chinese, 16},         {7, QLocale::German, 2},
    {8, QLocale::Greek, 11},      {9, QLocale::English, 1},          {10, QLocale::Spanish, 10},
    {11, QLocale::Finnish, 13},   {12, QLocale::French, 6},          {14, QLocale::Hungarian, 12},
    {16, QLocale::Italian, 7},    {17, QLocale::Japanese, 17},       {18, QLocale::Korean, 18},
    {19, QLocale::Dutch, 3},      {20, QLocale::NorwegianBokmal, 5}, {21, QLocale::Polish, 15},
    {22, QLocale::Portuguese, 8}, {24, QLocale::Romanian, 9},        {25, QLocale::Russian, 14},
    {29, QLocale::Swedish, 4},    {31, QLocale::Turkish, 20},
};

} // namespace

const std::array<Language, kLanguageCount>& languages() {
    static const std::array<Language, kLanguageCount> list = {{
        {1, "English"},  {2, "German"},     {3, "Dutch"},      {4, "Swedish"},  {5, "Norwegian"},
        {6, "French"},   {7, "Italian"},    {8, "Portuguese"}, {9, "Romanian"}, {10, "Spanish"},
        {11, "Greek"},   {12, "Hungarian"}, {13, "Finnish"},   {14, "Russian"}, {15, "Polish"},
        {16, "Chinese"}, {17, "Japanese"},  {18, "Korean"},    {19, "Arabic"},  {20, "Turkish"},
    }};
    return list;
}

QString languageName(int n) {
    if (n < 1 || n > kLanguageCount) return {};
    return QString::fromLatin1(languages()[static_cast<std::size_t>(n - 1)].name);
}

int primaryLanguageId(QLocale::Language language) {
    // Windows has one primary identifier for both written forms of Norwegian.
    if (language == QLocale::NorwegianNynorsk) language = QLocale::NorwegianBokmal;
    for (const PrimaryLanguage& p : kPrimary)
        if (p.qt == language) return p.primaryId;
    return 0;
}

int languageForPrimaryId(int primaryId) {
    for (const PrimaryLanguage& p : kPrimary)
        if (p.primaryId == primaryId) return p.language;
    return kEnglish;
}

int languageForLocale(const QLocale& locale) {
    return languageForPrimaryId(primaryLanguageId(locale.language()));
}

} // namespace i18n
