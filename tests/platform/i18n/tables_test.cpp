// Tests of the shipped translation tables in all twenty languages: every cell filled, the marks
// that code and Qt give meaning to kept as the English text has them, and the fixed texts fixed.
#include <gtest/gtest.h>

#include <map>

#include <QDir>
#include <QRegularExpression>

#include "platform/i18n/dispatcher.h"
#include "platform/i18n/languages.h"
#include "platform/i18n/table.h"

namespace {

std::map<QString, i18n::Table> shippedTables() {
    std::map<QString, i18n::Table> tables;
    const QDir dir(i18n::kBuiltInTables);
    for (const QString& file : dir.entryList({QStringLiteral("*.tsv")}, QDir::Files)) {
        QString error;
        auto t = i18n::Table::load(dir.filePath(file), error);
        EXPECT_TRUE(t.has_value()) << error.toStdString();
        if (t) tables.emplace(file.chopped(4), std::move(*t));
    }
    EXPECT_GE(tables.size(), 7u);
    return tables;
}

std::string where(const QString& table, const QString& key, int language) {
    return (table + QStringLiteral(" ") + key + QStringLiteral(" ") + i18n::languageName(language))
        .toStdString();
}

// What a text must keep from the English one: the arguments code fills in, the line breaks that
// messages are laid out by, Qt's accelerator marks ("&" marks, "&&" shows one), and the blank at
// either end where code joins the text to a value ("Image Path: " + path).
struct Marks {
    QStringList arguments;
    qsizetype lineBreaks = 0;
    qsizetype tabs = 0;
    qsizetype literalAmpersands = 0;
    qsizetype accelerators = 0;
    bool leadingBlank = false;
    bool trailingBlank = false;

    bool operator==(const Marks&) const = default;

    static Marks of(const QString& text) {
        Marks m;
        static const QRegularExpression argument(QStringLiteral("%(\\d+|[sdn])"));
        for (auto it = argument.globalMatch(text); it.hasNext();)
            m.arguments << it.next().captured();
        m.arguments.sort();
        m.lineBreaks = text.count(u'\n');
        m.tabs = text.count(u'\t');
        m.literalAmpersands = text.count(QStringLiteral("&&"));
        m.accelerators = QString(text).remove(QStringLiteral("&&")).count(u'&');
        m.leadingBlank = text.startsWith(u' ') || text.startsWith(QChar(0x00A0));
        m.trailingBlank = text.endsWith(u' ') || text.endsWith(QChar(0x00A0));
        return m;
    }

    std::string show() const {
        return QStringLiteral("args [%1] breaks %2 tabs %3 && %4 & %5 blanks %6%7")
            .arg(arguments.join(u','))
            .arg(lineBreaks)
            .arg(tabs)
            .arg(literalAmpersands)
            .arg(accelerators)
            .arg(leadingBlank ? "<" : "-")
            .arg(trailingBlank ? ">" : "-")
            .toStdString();
    }
};

TEST(ShippedTables, EveryCellOfEveryLanguageIsFilled) {
    for (const auto& [name, table] : shippedTables())
        for (const QString& key : table.keys())
            for (int language = 1; language <= i18n::kLanguageCount; ++language)
                EXPECT_FALSE(table.cell(key, language).trimmed().isEmpty()) << where(name, key, language);
}

TEST(ShippedTables, TextsKeepTheMarksOfTheEnglishText) {
    for (const auto& [name, table] : shippedTables()) {
        for (const QString& key : table.keys()) {
            const Marks english = Marks::of(table.cell(key, i18n::kEnglish));
            for (int language = i18n::kGerman; language <= i18n::kLanguageCount; ++language) {
                const QString text = table.cell(key, language);
                if (text.isEmpty()) continue; // shows the English text
                Marks marks = Marks::of(text);
                // German texts may keep blanks of their own at either end; every other mark matches.
                if (language == i18n::kGerman) {
                    marks.leadingBlank = english.leadingBlank;
                    marks.trailingBlank = english.trailingBlank;
                }
                EXPECT_EQ(marks, english) << where(name, key, language) << ": " << text.toStdString()
                                          << "\n  " << marks.show() << "\n  English: " << english.show();
            }
        }
    }
}

// Texts that are names of folders, files, data values or the product, or that the program shows
// the same in every language: a translation would break a lookup or a path.
TEST(ShippedTables, FixedTextsAreTheSameInEveryLanguage) {
    const struct {
        const char* table;
        const char* key;
        const char* text;
    } fixed[] = {
        {"mainform", "InputMode2", "Input Mode"},
        {"mainform", "IDS_0", "\\Excel"},
        {"mainform", "IDS_2", "*.xls"},
        {"mask", "IDS_0", "1"},
        {"mask", "IDS_58", "Strf"},
        {"mask", "IDS_99", "Awaren"},
        {"xlsform", "IDS_19", "Strf"},
        {"xlsform", "IDS_20", "1"},
        {"xlsform", "IDS_22", ".xls"},
        {"browsequillanor", "IDS_3", "\\Images"},
        {"browsequillanor", "HistoryBack", " <-"},
        {"browsequillanor", "HistoryForward", "-> "},
        {"aboutbox", "IDS_0", "QuillanorEntry "},
        {"myqeconfig", "ArabicButton", "ArabicButton"},
    };
    const auto tables = shippedTables();
    for (const auto& row : fixed) {
        const auto it = tables.find(QString::fromLatin1(row.table));
        ASSERT_NE(it, tables.end()) << row.table;
        for (int language = 1; language <= i18n::kLanguageCount; ++language)
            EXPECT_EQ(it->second.text(QString::fromLatin1(row.key), language), QString::fromUtf8(row.text))
                << where(it->first, QString::fromLatin1(row.key), language);
    }
    // The language choice names each language as the English and German columns do, in every
    // language (the Arabic button's caption is its object name, above).
    const i18n::Table& config = tables.at(QStringLiteral("myqeconfig"));
    for (const i18n::Language& l : i18n::languages()) {
        const QString key = QString::fromLatin1(l.name) + QStringLiteral("Button");
        if (key == QLatin1String("ArabicButton")) continue;
        ASSERT_TRUE(config.contains(key)) << key.toStdString();
        for (int language = 1; language <= i18n::kLanguageCount; ++language)
            EXPECT_EQ(config.text(key, language), QString::fromLatin1(l.name))
                << where("myqeconfig", key, language);
    }
}

} // namespace
