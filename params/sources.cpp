// Reading the manifest and the sheet tables of the parameter-workbook sources.
#include "params/sources.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace params {

namespace {

// The grid of one BIFF8 sheet.
constexpr int kMaxRows = 65536;
constexpr int kMaxCols = 256;

bool fail(SourceError& error, const QString& file, int line, const QString& message) {
    error = SourceError{file, line, message};
    return false;
}

// A relative "/" path that cannot leave the folder it is read against.
bool isSafeRelativePath(const QString& path) {
    // A colon is refused so drive-letter prefixes cannot appear, and a backslash so "/" is the
    // only separator.
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\') || path.contains(u':')) return false;
    const QStringList parts = path.split(u'/');
    for (const QString& part : parts) {
        // Empty parts catch "a//b" and a trailing "/"; "." and ".." parts are refused outright,
        // not resolved.
        if (part.isEmpty() || part == u"." || part == u"..") return false;
    }
    return true;
}

QString sheetNameProblem(const QString& name) {
    if (name.isEmpty() || name.size() > 31)
        return QStringLiteral("a sheet name must have 1 to 31 characters: \"%1\"").arg(name);
    static const QString forbidden = QStringLiteral(":\\/?*[]");
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return QStringLiteral("a sheet name must not contain %1: \"%2\"").arg(c).arg(name);
    }
    return {};
}

} // namespace

// A line of 0 means the whole file, so the number is left out: "m.tsv:3: unknown option" against
// "m.tsv: the manifest names no sheet".
QString SourceError::text() const {
    if (line > 0) return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
    return QStringLiteral("%1: %2").arg(file, message);
}

SourceCell parseCell(const QString& field) {
    SourceCell cell;
    // An empty field stays Kind::Empty, which the builder writes as no cell.
    if (field.isEmpty()) return cell;
    // The apostrophe forces text even for number-like fields: "'007" gives the text 007, and a
    // lone "'" gives an empty Text cell.
    if (field.startsWith(u'\'')) {
        cell.kind = SourceCell::Kind::Text;
        cell.text = field.mid(1);
        return cell;
    }
    // Leading zeros mark codes ("007"), which stay text; "0" and "0.5" are numbers.
    static const QRegularExpression integer(QStringLiteral("^-?(0|[1-9][0-9]*)$"));
    // Fields such as "1e5", ".5", "5." or "+3" match neither pattern and end as text; "-0" matches
    // the integer pattern and becomes 0.
    static const QRegularExpression decimal(QStringLiteral("^-?(0|[1-9][0-9]*)\\.[0-9]+$"));
    if (integer.match(field).hasMatch()) {
        bool ok = false;
        // toLongLong fails on values beyond 64 bits, and a 16-digit value such as 1234567890123456
        // fails the range test; both fall through to the text case below.
        const qint64 value = field.toLongLong(&ok);
        // Beyond 15 digits a double no longer holds every whole number exactly.
        if (ok && value >= -999'999'999'999'999LL && value <= 999'999'999'999'999LL) {
            cell.kind = SourceCell::Kind::Integer;
            cell.integer = value;
            return cell;
        }
    } else if (decimal.match(field).hasMatch()) {
        bool ok = false;
        const double value = field.toDouble(&ok);
        if (ok) {
            cell.kind = SourceCell::Kind::Decimal;
            cell.decimal = value;
            return cell;
        }
    }
    // Anything not taken as a number, including out-of-range integers, keeps its exact spelling as
    // text.
    cell.kind = SourceCell::Kind::Text;
    cell.text = field;
    return cell;
}

bool readTable(const QString& path, Table& table, SourceError& error) {
    table.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, path, 0, QStringLiteral("cannot read the file: %1").arg(file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll can stop short even though open succeeded, so the device error is checked as well.
    if (file.error() != QFileDevice::NoError)
        return fail(error, path, 0, QStringLiteral("cannot read the file: %1").arg(file.errorString()));

    // Decoding line by line names the line of a bad byte for the author.
    QString content;
    // Splitting the raw bytes at '\n' is sound for UTF-8, where that byte never occurs inside a
    // multi-byte sequence.
    const QList<QByteArray> rawLines = bytes.split('\n');
    for (int i = 0; i < rawLines.size(); ++i) {
        // A fresh stateless decoder for each line means a broken sequence at one line's end is
        // neither completed by nor blamed on the next line.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(rawLines[i]);
        if (decoder.hasError())
            return fail(error, path, i + 1, QStringLiteral("the text is not valid UTF-8"));
        if (i > 0) content += u'\n';
        content += decoded;
    }
    // The byte-order mark is removed after decoding, as the single character U+FEFF at the very
    // start.
    if (content.startsWith(QChar(0xFEFF))) content.remove(0, 1);

    QStringList lines = content.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast(); // the file's final line break
    // The row limit is checked before any line is parsed; the error points at the first line
    // beyond it.
    if (lines.size() > kMaxRows)
        return fail(error, path, kMaxRows + 1, QStringLiteral("more than %1 lines").arg(kMaxRows));

    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Only a "\r" just before the line end is dropped, so CRLF sources read like LF ones.
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.contains(QChar(0)))
            return fail(error, path, i + 1, QStringLiteral("the line holds a NUL character"));
        if (line.contains(u'\r'))
            return fail(error, path, i + 1, QStringLiteral("the line holds a carriage return inside it"));
        // An empty line becomes an empty row, not one empty field, because split would otherwise
        // return [""].
        QStringList fields = line.isEmpty() ? QStringList() : line.split(u'\t');
        // Trailing empty fields are no cells; dropping them keeps the column count honest.
        while (!fields.isEmpty() && fields.last().isEmpty())
            fields.removeLast();
        if (fields.size() > kMaxCols)
            return fail(error, path, i + 1, QStringLiteral("more than %1 fields").arg(kMaxCols));
        table.append(fields);
    }
    return true;
}

// The result has one row per field position, up to the longest line. Example: lines [a, b] and [c]
// give rows [a, c] and [b].
Table transpose(const Table& table) {
    int width = 0;
    for (const QStringList& row : table)
        width = std::max(width, static_cast<int>(row.size()));
    Table result(width);
    for (int c = 0; c < table.size(); ++c) {
        for (int r = 0; r < table[c].size(); ++r) {
            QStringList& out = result[r];
            // Shorter earlier lines leave gaps, so empty strings pad the row until the field lands
            // in column c: lines [x] and [y, z] give row 1 as ["", z].
            while (out.size() < c)
                out.append(QString());
            out.append(table[c][r]);
        }
    }
    // Empty fields inside a source line become trailing cells once transposed (a lone line ["", b]
    // gives row 0 as [""]), so rows are trimmed again as readTable does.
    for (QStringList& row : result) {
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
    }
    return result;
}

bool readManifest(const QString& path, QList<WorkbookSpec>& workbooks, SourceError& error) {
    workbooks.clear();
    Table lines;
    // The manifest is read as a table, so it is held to the same UTF-8, line and field limits as
    // the sources.
    if (!readTable(path, lines, error)) return false;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList& fields = lines[i];
        const int lineNo = i + 1;
        // A line whose first field starts with "#" is a comment, whatever fields follow it.
        if (fields.isEmpty() || fields.first().startsWith(u'#')) continue;
        if (fields.size() < 3 || fields.size() > 4)
            return fail(error, path, lineNo,
                        QStringLiteral("expected workbook, sheet, source and an optional \"transpose\""));
        SheetSpec spec;
        spec.workbook = fields[0];
        spec.sheet = fields[1];
        spec.source = fields[2];
        // Kept so that a later duplicate sheet name can cite the line that first used it.
        spec.line = lineNo;
        if (fields.size() == 4) {
            if (fields[3] != u"transpose")
                return fail(error, path, lineNo, QStringLiteral("unknown option \"%1\"").arg(fields[3]));
            spec.transpose = true;
        }
        if (!isSafeRelativePath(spec.workbook) || !spec.workbook.endsWith(QStringLiteral(".xls")))
            return fail(error, path, lineNo,
                        QStringLiteral("the workbook must be a relative path ending in .xls: \"%1\"")
                            .arg(spec.workbook));
        if (!isSafeRelativePath(spec.source))
            return fail(error, path, lineNo,
                        QStringLiteral("the source must be a relative path: \"%1\"").arg(spec.source));
        const QString problem = sheetNameProblem(spec.sheet);
        if (!problem.isEmpty()) return fail(error, path, lineNo, problem);

        // Workbooks are grouped by exact path and kept in order of first mention; their sheets
        // follow manifest order.
        auto it = std::find_if(workbooks.begin(), workbooks.end(),
                               [&](const WorkbookSpec& w) { return w.workbook == spec.workbook; });
        if (it == workbooks.end()) {
            workbooks.append(WorkbookSpec{spec.workbook, {}});
            it = workbooks.end() - 1;
        }
        for (const SheetSpec& other : it->sheets) {
            // Names are compared ignoring case, so "Data" and "data" in one workbook are refused;
            // the same name in two workbooks is allowed.
            if (other.sheet.compare(spec.sheet, Qt::CaseInsensitive) == 0)
                return fail(
                    error, path, lineNo,
                    QStringLiteral("sheet \"%1\" already named on line %2").arg(spec.sheet).arg(other.line));
        }
        it->sheets.append(spec);
    }
    // A manifest holding only comments or blank lines is an error, not an empty build.
    if (workbooks.isEmpty()) return fail(error, path, 0, QStringLiteral("the manifest names no sheet"));
    return true;
}

} // namespace params
