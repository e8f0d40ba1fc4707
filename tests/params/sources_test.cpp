// Tests of reading the parameter-workbook sources: cells, tables, transposition and the manifest.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include "params/sources.h"

using params::parseCell;
using params::SourceCell;
using params::SourceError;
using params::Table;
using Kind = SourceCell::Kind;

namespace {

// EXPECT_TRUE is used here because ASSERT_TRUE needs a void function. The path is returned even
// when writing fails, so the test goes on and fails when it reads the file.
QString writeSource(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

TEST(ParamsSources, CellsBecomeNumbersOnlyWhenTheyAreNumbers) {
    struct Case {
        const char* field;
        Kind kind;
        const char* text;
        double value;
    };
    // Expected rules: a field is an Integer when it is digits with an optional leading minus, with
    // no leading zero unless it is "0" alone, and at most 15 digits (the 16-digit field becomes
    // text). It is a Decimal when it also has one dot with digits on both sides. Any other field
    // is text, kept whole. A leading apostrophe forces text and only that first apostrophe is
    // dropped, so "''x" gives "'x" and "'" gives an empty text.
    const Case cases[] = {
        {"", Kind::Empty, "", 0},
        {"0", Kind::Integer, "", 0},
        {"300", Kind::Integer, "", 300},
        {"-12", Kind::Integer, "", -12},
        {"999999999999999", Kind::Integer, "", 999999999999999.0},
        {"1234567890123456", Kind::Text, "1234567890123456", 0}, // beyond what a double holds exactly
        {"47.5622", Kind::Decimal, "", 47.5622},
        {"0.5", Kind::Decimal, "", 0.5},
        {"-0.25", Kind::Decimal, "", -0.25},
        {"007", Kind::Text, "007", 0}, // leading zeros mark a code
        {"00.5", Kind::Text, "00.5", 0},
        {"'12", Kind::Text, "12", 0},
        {"'", Kind::Text, "", 0},
        {"''x", Kind::Text, "'x", 0},
        {"12a", Kind::Text, "12a", 0},
        {" 12", Kind::Text, " 12", 0},
        {"1.", Kind::Text, "1.", 0},
        {".5", Kind::Text, ".5", 0},
        {"1e5", Kind::Text, "1e5", 0},
        {"+5", Kind::Text, "+5", 0},
        {"#", Kind::Text, "#", 0},
        {"y/n", Kind::Text, "y/n", 0},
        {"Únětice", Kind::Text, "Únětice", 0},
    };
    // SCOPED_TRACE puts the field into any failure's message. Only the member that belongs to the
    // kind is checked, and an Empty cell is checked by its kind alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const SourceCell cell = parseCell(QString::fromUtf8(c.field));
        EXPECT_EQ(cell.kind, c.kind);
        if (c.kind == Kind::Text) {
            EXPECT_EQ(cell.text, QString::fromUtf8(c.text));
        } else if (c.kind == Kind::Integer) {
            // The integer is compared as a double: 999999999999999 is exact in a double, so the
            // comparison is exact.
            EXPECT_EQ(static_cast<double>(cell.integer), c.value);
        } else if (c.kind == Kind::Decimal) {
            EXPECT_DOUBLE_EQ(cell.decimal, c.value);
        }
    }
}

// Expected: the byte-order mark is dropped, and so is the CR of each CRLF. Trailing tabs are
// dropped, so "\tAxe\t\t" gives {"", "Axe"}. Leading tabs keep their empty cells. The empty line
// stays an empty row, spaces inside a field are kept, and the final line break adds no row.
TEST(ParamsSources, TableKeepsRowsAndDropsOnlyLineEndNoise) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A byte-order mark, CRLF line ends, trailing tabs, an empty line and a final line break.
    const QString path = writeSource(dir, "t.tsv",
                                     "\xEF\xBB\xBF"
                                     "Typologie\r\n\tAxe\t\t\r\n\r\n\t\tFlat axe\n  spaced  \tx\n");
    Table table;
    SourceError error;
    ASSERT_TRUE(params::readTable(path, table, error)) << error.text().toStdString();
    const Table expected = {
        {"Typologie"}, {"", "Axe"}, {}, {"", "", "Flat axe"}, {"  spaced  ", "x"},
    };
    EXPECT_EQ(table, expected);
}

TEST(ParamsSources, BadTablesNameFileAndLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        QByteArray bytes;
        int line;
        const char* words;
    };
    const Case cases[] = {
        {"latin1.tsv",
         QByteArray("ok\nStra\xDF"
                    "e\n"),
         2, "UTF-8"},
        {"nul.tsv", QByteArray("a\nb\0c\n", 6), 2, "NUL"},
        {"cr.tsv", QByteArray("a\rb\n"), 1, "carriage return"},
        {"wide.tsv", QByteArray("x").append(QByteArray(256, '\t')).append("y\n"), 1, "fields"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes a file of its own name in the shared folder, so error.file must be that
        // file's path.
        const QString path = writeSource(dir, c.name, c.bytes);
        Table table;
        SourceError error;
        EXPECT_FALSE(params::readTable(path, table, error));
        EXPECT_EQ(error.file, path);
        EXPECT_EQ(error.line, c.line);
        EXPECT_TRUE(error.message.contains(c.words)) << error.message.toStdString();
    }
    Table table;
    SourceError error;
    // A file that cannot be opened fails too, and the error's text names it.
    EXPECT_FALSE(params::readTable(dir.filePath("missing.tsv"), table, error));
    EXPECT_TRUE(error.text().contains("missing.tsv"));
}

// Worked: column 1 of the lines is "German", "" and nothing, and its trailing empty cell is
// dropped, which leaves {"German"}. Transposing twice gives back a table only when it has no
// trailing empty cells, as expected has none. An empty table stays empty.
TEST(ParamsSources, TransposeTurnsLinesIntoColumns) {
    // Lines of different lengths: the gaps stay empty cells and nothing trails a row.
    const Table lines = {{"Key", "German", "Display"}, {"Kultur", "", "Culture"}, {"Typ"}};
    const Table expected = {{"Key", "Kultur", "Typ"}, {"German"}, {"Display", "Culture"}};
    EXPECT_EQ(params::transpose(lines), expected);
    EXPECT_EQ(params::transpose(params::transpose(expected)), expected);
    EXPECT_TRUE(params::transpose(Table{}).isEmpty());
}

TEST(ParamsSources, ManifestGroupsSheetsByWorkbookInOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A.xls's two sheets are split by a line of B.xls; they are still expected under one workbook,
    // the books in the order they first appear and the sheets in manifest order.
    const QString path = writeSource(dir, "m.tsv",
                                     "# comment\n"
                                     "\n"
                                     "A.xls\tData\ta/Data.tsv\ttranspose\n"
                                     "Cultures/X/B.xls\tOne\tb/One.tsv\n"
                                     "A.xls\tIndices\ta/Indices.tsv\n");
    QList<params::WorkbookSpec> books;
    SourceError error;
    ASSERT_TRUE(params::readManifest(path, books, error)) << error.text().toStdString();
    ASSERT_EQ(books.size(), 2);
    EXPECT_EQ(books[0].workbook, "A.xls");
    ASSERT_EQ(books[0].sheets.size(), 2);
    EXPECT_EQ(books[0].sheets[0].sheet, "Data");
    EXPECT_TRUE(books[0].sheets[0].transpose);
    EXPECT_EQ(books[0].sheets[1].sheet, "Indices");
    EXPECT_FALSE(books[0].sheets[1].transpose);
    // The line number counts the comment and the empty line, so the Indices line is 5, not 3.
    EXPECT_EQ(books[0].sheets[1].line, 5);
    EXPECT_EQ(books[1].workbook, "Cultures/X/B.xls");
    EXPECT_EQ(books[1].sheets[0].source, "b/One.tsv");
}

TEST(ParamsSources, ManifestFaultsNameTheirLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* line;
        const char* words;
    };
    const Case cases[] = {
        {"A.xls\tData", "expected workbook"},
        {"A.xls\tData\ta.tsv\tsideways", "unknown option"},
        {"A.xlsx\tData\ta.tsv", "ending in .xls"},
        {"../A.xls\tData\ta.tsv", "relative path"},
        {"/tmp/A.xls\tData\ta.tsv", "relative path"},
        {"A.xls\tData\t../../etc/passwd", "relative path"},
        {"A.xls\tData\tsub\\a.tsv", "relative path"},
        {"A.xls\tData/2\ta.tsv", "must not contain"},
        {"A.xls\t[Data]\ta.tsv", "must not contain"},
        {"A.xls\tA sheet name of thirty-two chars\ta.tsv", "1 to 31"},
        {"A.xls\tdata\ta.tsv", "already named on line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QString path =
            writeSource(dir, "m.tsv", QByteArray("A.xls\tData\ta.tsv\n").append(c.line).append('\n'));
        QList<params::WorkbookSpec> books;
        SourceError error;
        EXPECT_FALSE(params::readManifest(path, books, error));
        EXPECT_EQ(error.line, 2);
        EXPECT_TRUE(error.message.contains(c.words)) << error.message.toStdString();
    }
    // A manifest with only comments names no workbook and is refused.
    const QString empty = writeSource(dir, "empty.tsv", "# nothing\n");
    QList<params::WorkbookSpec> books;
    SourceError error;
    EXPECT_FALSE(params::readManifest(empty, books, error));
}

// The shipped manifest reads, every source it names reads, and no source lies unused.
TEST(ParamsSources, ShippedManifestNamesEverySource) {
    // QE_SOURCE_DIR comes from the build, so this test reads the real params folder of the source
    // tree.
    const QString paramsDir = QStringLiteral(QE_SOURCE_DIR "/params");
    QList<params::WorkbookSpec> books;
    SourceError error;
    ASSERT_TRUE(params::readManifest(paramsDir + "/workbooks.tsv", books, error))
        << error.text().toStdString();
    QSet<QString> named;
    for (const params::WorkbookSpec& book : books) {
        for (const params::SheetSpec& sheet : book.sheets) {
            Table table;
            EXPECT_TRUE(params::readTable(paramsDir + "/sources/" + sheet.source, table, error))
                << error.text().toStdString();
            EXPECT_FALSE(table.isEmpty()) << sheet.source.toStdString();
            named.insert(sheet.source);
        }
    }
    // Every file found under sources must have been named in the manifest. relativeFilePath gives
    // "/" separators, the form the manifest's paths must take, so the strings compare as they are.
    QDirIterator it(paramsDir + "/sources", {"*"}, QDir::Files, QDirIterator::Subdirectories);
    const QDir base(paramsDir + "/sources");
    while (it.hasNext()) {
        const QString rel = base.relativeFilePath(it.next());
        EXPECT_TRUE(named.contains(rel)) << "not in the manifest: " << rel.toStdString();
    }
}
