// One window's translation table: text keys by 20 languages, read from a UTF-8 TSV file.
#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace i18n {

// The texts of one window: one row per key ("IDS_0", or the object name of a control whose
// caption it holds), one column per language. A value object.
//
// File format (UTF-8, one file per window): lines starting with "#" and empty lines are skipped;
// the first other line is the header "key", "English", "German", ... separated by tabs, the
// language names of languages() in their order (the header may stop after any language, at
// least English); then one row per key, cells separated by tabs. A row may have fewer cells than
// the header (the missing ones are empty), never more. Inside a cell "\\" is a backslash, "\n" a
// line break, "\t" a tab and "\s" a blank (for a text that ends in one, which editors would
// strip); any other backslash sequence is an error. Blanks are kept as they are.
class Table {
public:
    Table() = default;

    // The table in text; std::nullopt with error set ("line 4: ...") when the text is broken.
    static std::optional<Table> parse(const QByteArray& utf8, QString& error);
    // The table in a file (a Qt resource path too); the error names the file.
    static std::optional<Table> load(const QString& path, QString& error);

    bool contains(const QString& key) const { return rows_.contains(key); }
    // The key's text in language (1 to 20); an empty cell, a column that the file lacks or a
    // language outside 1 to 20 gives the English text. An unknown key gives the empty text.
    QString text(const QString& key, int language) const;
    // The cell as written, without falling back to English.
    QString cell(const QString& key, int language) const;
    // The keys in file order.
    const QStringList& keys() const { return keys_; }
    bool isEmpty() const { return keys_.isEmpty(); }

private:
    QStringList keys_;
    QHash<QString, std::vector<QString>> rows_; // cells for languages 1..n
};

} // namespace i18n
