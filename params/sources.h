// The text sources of the shipped parameter workbooks: the manifest, the sheet tables and their cells.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace params {

// A fault in a source file, with the line where it was found (0 when it concerns the whole file).
struct SourceError {
    QString file;
    int line = 0;
    QString message;
    QString text() const;
};

// One cell as a source writes it. A whole number without leading zeros ("0", "-12", "300") and a
// decimal number ("47.5622") become number cells; a leading apostrophe keeps what follows as text
// ("'12" is the text 12); anything else is text. An empty field is no cell at all.
struct SourceCell {
    enum class Kind { Empty, Text, Integer, Decimal };
    Kind kind = Kind::Empty;
    QString text;       // Text
    qint64 integer = 0; // Integer
    double decimal = 0; // Decimal
};
SourceCell parseCell(const QString& field);

// A sheet table: lines split at tabs, as they stand in the file (a line may be shorter than others).
using Table = QList<QStringList>;

// Reads a UTF-8 tab-separated table. A byte-order mark and "\r" before line ends are dropped;
// invalid UTF-8, a NUL character or more rows or columns than a sheet holds is an error.
bool readTable(const QString& path, Table& table, SourceError& error);

// Lines become columns: cell (r, c) of the result is field r of line c.
Table transpose(const Table& table);

// One sheet of the manifest.
struct SheetSpec {
    QString workbook; // path below the Params folder, "/" separated
    QString sheet;    // sheet name
    QString source;   // table below the sources folder, "/" separated
    bool transpose = false;
    int line = 0; // line in the manifest
};

// The sheets of one workbook in their order.
struct WorkbookSpec {
    QString workbook;
    QList<SheetSpec> sheets;
};

// Reads the manifest: one sheet a line, tab separated; "#" lines and empty lines are skipped.
// Checks sheet names (1 to 31 characters, none of : \ / ? * [ ], unique within their workbook)
// and relative paths that stay below their folder.
bool readManifest(const QString& path, QList<WorkbookSpec>& workbooks, SourceError& error);

} // namespace params
