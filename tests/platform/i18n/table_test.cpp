// Tests of reading translation tables: fallback to English, escapes, broken files, the shipped tables.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/i18n/languages.h"
#include "platform/i18n/table.h"

namespace {

// Checks how i18n::Table reads tab-separated translation text. parse returns an optional table and
// fills the error string when it refuses input. text(key, language) falls back to the English
// column, while cell returns the raw cell. Language numbers count header columns from 1, so with
// this header 1 is English, 2 German and 3 Dutch. Later tests cover escapes, refused input with
// messages that name the line, load prefixing the file path, and the tables shipped under the Qt
// resource path.
const QByteArray kHeader3 = "key\tEnglish\tGerman\tDutch\n";

// Reports a parse failure through EXPECT_TRUE so the test goes on, and returns a default Table so
// later checks fail instead of dereferencing an empty optional.
i18n::Table parseOk(const QByteArray& text) {
    QString error;
    auto t = i18n::Table::parse(text, error);
    EXPECT_TRUE(t.has_value()) << error.toStdString();
    return t.value_or(i18n::Table{});
}

TEST(Table, EmptyOrMissingCellsFallBackToEnglish) {
    const i18n::Table t = parseOk(kHeader3 + "IDS_0\tFile\tDatei\tBestand\n"
                                             "IDS_1\tExit\t\tAfsluiten\n"
                                             "IDS_2\tHelp\n");
    // Language 0, 15 and 21 lie outside the three columns, and IDS_2 has only its English cell;
    // every such case expects the English text, and an unknown key expects an empty string.
    const struct {
        const char* key;
        int language;
        const char* text;
    } table[] = {
        {"IDS_0", 1, "File"},      {"IDS_0", 2, "Datei"}, {"IDS_0", 3, "Bestand"},
        {"IDS_0", 15, "File"},                                              // a column the file lacks
        {"IDS_1", 2, "Exit"},                                               // an empty cell
        {"IDS_1", 3, "Afsluiten"}, {"IDS_2", 2, "Help"},                    // a short row
        {"IDS_0", 0, "File"},      {"IDS_0", 21, "File"}, {"IDS_9", 1, ""}, // unknown key
    };
    for (const auto& row : table)
        EXPECT_EQ(t.text(row.key, row.language), QString::fromUtf8(row.text))
            << row.key << " " << row.language;
    // The raw cell stays empty even though text() shows "Exit" for it, so cell is what the
    // completeness tests below must use.
    EXPECT_EQ(t.cell("IDS_1", 2), "");
    EXPECT_EQ(t.keys(), QStringList({"IDS_0", "IDS_1", "IDS_2"}));
    EXPECT_TRUE(t.contains("IDS_2"));
    EXPECT_FALSE(t.contains("IDS_9"));
}

TEST(Table, CellsKeepBlanksAndUnescape) {
    const i18n::Table t = parseOk("\xEF\xBB\xBF# comment line\r\n"
                                  "key\tEnglish\tGerman\r\n"
                                  "\r\n"
                                  "a\t was removed.\t\xC2\xA0wurde entfernt.\r\n"
                                  "b\t\\\\Excel\tC:\\\\x\\\\y\n"
                                  "c\tone\\ntwo\ttab\\there\n"
                                  "d\tQuillanorEntry\\s\tÜber...\n");
    // Cells are not trimmed: the leading space here and the leading non-breaking space in German
    // both survive.
    EXPECT_EQ(t.text("a", 1), " was removed.");
    EXPECT_EQ(t.text("a", 2), QString(QChar(0xA0)) + "wurde entfernt.");
    // Escapes traced: "\\" gives one backslash, "\n" a line break, "\t" a tab and "\s" a space, so
    // "QuillanorEntry\s" keeps its trailing blank.
    EXPECT_EQ(t.text("b", 1), "\\Excel");
    EXPECT_EQ(t.text("b", 2), "C:\\x\\y");
    EXPECT_EQ(t.text("c", 1), "one\ntwo");
    EXPECT_EQ(t.text("c", 2), "tab\there");
    EXPECT_EQ(t.text("d", 1), "QuillanorEntry ");
    EXPECT_EQ(t.text("d", 2), QString::fromUtf8("Über..."));
    EXPECT_EQ(t.keys().size(), 4);
}

TEST(Table, BrokenTablesAreRefusedWithTheLine) {
    // The header must start with "key", then "English", then the remaining languages in their
    // fixed order. A row may be shorter than the header but not longer, and keys must be non-empty
    // and unique. Each message gives the line number counted from the file's first line.
    const struct {
        const char* text;
        const char* error; // a part of the message
    } table[] = {
        {"", "no header"},
        {"# only a comment\n", "no header"},
        {"name\tEnglish\n", "line 1: the header must start"},
        {"key\n", "line 1: the header must start"},
        {"key\tGerman\n", "line 1: column 2 of the header must be \"English\""},
        {"key\tEnglish\tDutch\n", "column 3 of the header must be \"German\""},
        {"key\tEnglish\tGerman\nIDS_0\ta\tb\tc\n", "line 2: the row of IDS_0 has 3 cells, the header 2"},
        {"key\tEnglish\nIDS_0\ta\nIDS_0\tb\n", "line 3: the key IDS_0 appears twice"},
        {"key\tEnglish\n\tlost\n", "line 2: a row without a key"},
        {"key\tEnglish\tGerman\nIDS_0\tok\tC:\\x\n", "line 2: IDS_0, German: unknown escape \\x"},
        {"key\tEnglish\nIDS_0\tends in \\\n", "a backslash ends the cell"},
    };
    for (const auto& row : table) {
        QString error;
        EXPECT_FALSE(i18n::Table::parse(row.text, error).has_value()) << row.text;
        EXPECT_TRUE(error.contains(QString::fromUtf8(row.error)))
            << row.text << " gave " << error.toStdString();
    }
    // A header of all 20 languages and one more.
    QByteArray header = "key";
    // Builds a header naming languages 1 to 20 through languageName, so it passes the order check
    // and only the count decides the next parse.
    for (int n = 1; n <= 20; ++n)
        header += "\t" + i18n::languageName(n).toLatin1();
    QString error;
    EXPECT_TRUE(i18n::Table::parse(header + "\n", error).has_value()) << error.toStdString();
    EXPECT_FALSE(i18n::Table::parse(header + "\tLatin\n", error).has_value());
    EXPECT_TRUE(error.contains("more than 20 languages"));
}

TEST(Table, LoadNamesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("w.tsv");
    QString error;
    // The temporary directory is empty, so opening the file fails, and the message starts with the
    // path.
    EXPECT_FALSE(i18n::Table::load(path, error).has_value());
    EXPECT_TRUE(error.startsWith(path)) << error.toStdString();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("key\tEnglish\nx\tbad \\q\n");
    f.close();
    EXPECT_FALSE(i18n::Table::load(path, error).has_value());
    EXPECT_TRUE(error.startsWith(path + ", line 2")) << error.toStdString();
}

// The shipped tables: each loads, every key has an English and a German text, and the texts
// that other code depends on are there.
TEST(Table, ShippedTablesAreCompleteInEnglishAndGerman) {
    const QDir dir(QStringLiteral(":/i18n"));
    // The tables are read from the application's compiled-in resources, so this test depends on
    // the resource file being linked into the test binary.
    const QStringList files = dir.entryList({"*.tsv"}, QDir::Files);
    for (const char* window : {"mainform", "myqeconfig", "aboutbox", "selectdataset", "xlsform"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(window) + ".tsv")) << window;
    for (const QString& file : files) {
        QString error;
        const auto t = i18n::Table::load(dir.filePath(file), error);
        ASSERT_TRUE(t.has_value()) << error.toStdString();
        EXPECT_FALSE(t->isEmpty()) << file.toStdString();
        for (const QString& key : t->keys()) {
            // Uses cell rather than text, because text would hide an empty cell behind the English
            // fallback.
            EXPECT_FALSE(t->cell(key, i18n::kEnglish).isEmpty())
                << file.toStdString() << " " << key.toStdString();
            EXPECT_FALSE(t->cell(key, i18n::kGerman).isEmpty())
                << file.toStdString() << " " << key.toStdString();
        }
    }

    // Languages 15, 17 and 19 expect the English or fixed text, which pins the values code looks
    // up by these keys.
    const struct {
        const char* window;
        const char* key;
        int language;
        const char* text;
    } table[] = {
        {"mainform", "IDS_0", 1, "\\Excel"},
        {"mainform", "IDS_2", 2, "*.xls"},
        {"mainform", "N5", 2, "Installiere Update!"},
        {"mainform", "Select", 2, "Wähle aus der Geschichte aus"},
        {"mainform", "InputMode2", 15, "Input Mode"},
        {"mainform", "About1", 2, "Über..."},
        {"aboutbox", "IDS_0", 1, "QuillanorEntry "},
        {"aboutbox", "TAboutBox", 2, "Über QuillanorEntry"},
        {"myqeconfig", "TMyQEConfig", 2, "QuillanorEntry Konfiguration"},
        {"myqeconfig", "ArabicButton", 19, "ArabicButton"},
        {"xlsform", "IDS_19", 17, "Strf"},
        {"xlsform", "IDS_7", 2, "Sortieren…"},
    };
    for (const auto& row : table) {
        QString error;
        const auto t = i18n::Table::load(dir.filePath(QString::fromLatin1(row.window) + ".tsv"), error);
        ASSERT_TRUE(t.has_value()) << error.toStdString();
        EXPECT_EQ(t->text(row.key, row.language), QString::fromUtf8(row.text))
            << row.window << " " << row.key;
    }
}

} // namespace
