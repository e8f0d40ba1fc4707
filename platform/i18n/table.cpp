// Reading translation tables.
#include "platform/i18n/table.h"

#include <QFile>

#include "platform/i18n/languages.h"

namespace i18n {

namespace {

bool unescape(const QString& raw, QString& out, QString& error) {
    out.clear();
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (i + 1 >= raw.size()) {
            error = QStringLiteral("a backslash ends the cell (write \\\\ for one)");
            return false;
        }
        const QChar e = raw[++i];
        if (e == u'\\')
            out += u'\\';
        else if (e == u'n')
            out += u'\n';
        else if (e == u't')
            out += u'\t';
        else if (e == u's')
            out += u' ';
        else {
            error = QStringLiteral("unknown escape \\%1 (write \\\\ for a backslash)").arg(e);
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<Table> Table::parse(const QByteArray& utf8, QString& error) {
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const QStringList lines = text.split(u'\n');

    Table table;
    qsizetype columns = 0; // languages in the header
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        const QString where = QStringLiteral("line %1: ").arg(n + 1);
        const QStringList cells = line.split(u'\t');

        if (columns == 0) {
            if (cells.size() < 2 || cells[0] != QLatin1String("key")) {
                error = where + QStringLiteral("the header must start with \"key\" and \"English\"");
                return std::nullopt;
            }
            if (cells.size() - 1 > kLanguageCount) {
                error = where + QStringLiteral("the header has more than %1 languages").arg(kLanguageCount);
                return std::nullopt;
            }
            for (qsizetype c = 1; c < cells.size(); ++c) {
                const QString expected = languageName(static_cast<int>(c));
                if (cells[c] != expected) {
                    error = where + QStringLiteral("column %1 of the header must be \"%2\", not \"%3\"")
                                        .arg(c + 1)
                                        .arg(expected, cells[c]);
                    return std::nullopt;
                }
            }
            columns = cells.size() - 1;
            continue;
        }

        const QString& key = cells[0];
        if (key.isEmpty()) {
            error = where + QStringLiteral("a row without a key");
            return std::nullopt;
        }
        if (cells.size() - 1 > columns) {
            error = where + QStringLiteral("the row of %1 has %2 cells, the header %3")
                                .arg(key)
                                .arg(cells.size() - 1)
                                .arg(columns);
            return std::nullopt;
        }
        if (table.rows_.contains(key)) {
            error = where + QStringLiteral("the key %1 appears twice").arg(key);
            return std::nullopt;
        }
        std::vector<QString> row(static_cast<std::size_t>(columns));
        for (qsizetype c = 1; c < cells.size(); ++c) {
            QString why;
            if (!unescape(cells[c], row[static_cast<std::size_t>(c - 1)], why)) {
                error = where + QStringLiteral("%1, %2: ").arg(key, languageName(static_cast<int>(c))) + why;
                return std::nullopt;
            }
        }
        table.keys_.append(key);
        table.rows_.insert(key, std::move(row));
    }
    if (columns == 0) {
        error = QStringLiteral("the table has no header");
        return std::nullopt;
    }
    return table;
}

std::optional<Table> Table::load(const QString& path, QString& error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + f.errorString();
        return std::nullopt;
    }
    auto table = parse(f.readAll(), error);
    if (!table) error = path + QStringLiteral(", ") + error;
    return table;
}

QString Table::cell(const QString& key, int language) const {
    const auto it = rows_.constFind(key);
    if (it == rows_.constEnd() || language < 1) return {};
    const auto index = static_cast<std::size_t>(language - 1);
    return index < it->size() ? (*it)[index] : QString();
}

QString Table::text(const QString& key, int language) const {
    const QString t = cell(key, language);
    return t.isEmpty() ? cell(key, kEnglish) : t;
}

} // namespace i18n
