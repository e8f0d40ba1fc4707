// The 20 interface languages and the choice of one from the system's language.
#pragma once

#include <array>

#include <QLocale>
#include <QString>

namespace i18n {

inline constexpr int kLanguageCount = 20;
inline constexpr int kEnglish = 1;
inline constexpr int kGerman = 2;

// One interface language: its number in the dispatcher's list (1 to 20) and its English name,
// which is also its column title in the translation tables.
struct Language {
    int number;
    const char* name;
};

// English 1, German 2, Dutch 3, ... Turkish 20, in the dispatcher's order.
const std::array<Language, kLanguageCount>& languages();

// The English name of language n, empty when n is not 1 to 20.
QString languageName(int n);

// The Windows primary language identifier (LANG_GERMAN is 7) of a Qt language, for the
// languages of the table below; 0 (LANG_NEUTRAL) for every other one, which the table maps to
// English.
int primaryLanguageId(QLocale::Language language);

// The interface language chosen for a primary language identifier: Arabic 1 -> 19, Chinese 4 ->
// 16, German 7 -> 2, ... Turkish 31 -> 20; any identifier not in the table -> 1 (English).
int languageForPrimaryId(int primaryId);

// The interface language for a locale (the system's at start: QLocale::system()).
int languageForLocale(const QLocale& locale);

} // namespace i18n
