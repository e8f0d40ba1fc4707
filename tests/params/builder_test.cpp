// Tests of the parameter-workbook generator: what it writes and how it refuses bad sources.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "params/builder.h"

namespace {

// Makes the file's folders first, as QFile makes none. A failed open ends only this helper, since
// ASSERT_TRUE returns from the void function it is in; the test is marked failed but runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each test gets a folder of its own that QTemporaryDir removes at the end of the test. Only the
// manifest and the sources are written into it, so out/Params and its subfolders exist afterwards
// only if buildAll makes them.
struct Tree {
    QTemporaryDir dir;
    QString manifest() const { return dir.filePath("workbooks.tsv"); }
    QString sources() const { return dir.filePath("sources"); }
    QString params() const { return dir.filePath("out/Params"); }
};

} // namespace

TEST(ParamsBuilder, WritesSheetsCellsAndFoldersAsTheSourcesSay) {
    Tree t;
    ASSERT_TRUE(t.dir.isValid());
    // A manifest line is workbook, sheet, source and an optional option. The two Book.xls lines
    // are expected to give one workbook with its sheets in the manifest's order, and the "#" line
    // is skipped.
    writeFile(t.manifest(), "# two workbooks, one in a subfolder\n"
                            "Book.xls\tFields\tbook/Fields.tsv\ttranspose\n"
                            "Book.xls\tIndices\tbook/Indices.tsv\n"
                            "Cultures/Urgeschichte/Other.xls\tSites\tother/Sites.tsv\n");
    // This source is transposed. Its third line, "Tafel Plate 6 #", becomes the sheet's column 2:
    // 6 is read as a number, while "#" stays text.
    writeFile(t.sources() + "/book/Fields.tsv", "Key\tDisplay name\tMask index\tType\n"
                                                "Kultur\tCulture\t1\tText\n"
                                                "Tafel\tPlate\t6\t#\n");
    writeFile(t.sources() + "/book/Indices.tsv", "Bearbeiter\tQuote\n");
    writeFile(t.sources() + "/other/Sites.tsv", "ID\tSite\tLatitude\tCode\n"
                                                "1\tHallstatt\t47.5622\t'12\n"
                                                "2\t\t\t007\n");
    // Expected in the order the workbooks first appear in the manifest, with the subfolder of
    // Other.xls kept under the output folder.
    QStringList written;
    params::SourceError error;
    ASSERT_TRUE(params::buildAll(t.manifest(), t.sources(), t.params(), written, error))
        << error.text().toStdString();
    EXPECT_EQ(written,
              QStringList({t.params() + "/Book.xls", t.params() + "/Cultures/Urgeschichte/Other.xls"}));

    xls::Workbook book;
    ASSERT_TRUE(book.load(t.params() + "/Book.xls"));
    EXPECT_EQ(book.sheetNames(), QStringList({"Fields", "Indices"}));
    // Three lines of four fields give four rows (lastRow 3) and three columns (lastCol 2), both
    // counted from 0.
    const xls::Sheet& fields = book.sheet(0);
    // Transposed: the source's lines are the sheet's columns.
    EXPECT_EQ(fields.lastRow(), 3);
    EXPECT_EQ(fields.lastCol(), 2);
    EXPECT_EQ(fields.text(0, 0), "Key");
    EXPECT_EQ(fields.text(1, 2), "Plate");
    EXPECT_EQ(fields.cellType(2, 2), xls::CellType::Number);
    EXPECT_EQ(fields.value(2, 2).number, 6);
    EXPECT_EQ(fields.cellType(3, 2), xls::CellType::Text);
    EXPECT_EQ(fields.text(3, 2), "#");
    // A width above 0 is expected, so the builder has to set the column's width and not leave it
    // out.
    EXPECT_GT(fields.columnWidth(0), 0);

    xls::Workbook other;
    ASSERT_TRUE(other.load(t.params() + "/Cultures/Urgeschichte/Other.xls"));
    // Not transposed: row 1 is the Hallstatt line. Row 2's empty fields give empty cells, and its
    // leading zeros keep "007" a text.
    const xls::Sheet& sites = other.sheet(0);
    EXPECT_EQ(sites.cellType(1, 0), xls::CellType::Number);
    EXPECT_EQ(sites.cellType(1, 2), xls::CellType::Number);
    EXPECT_DOUBLE_EQ(sites.value(1, 2).number, 47.5622);
    EXPECT_EQ(sites.cellType(1, 3), xls::CellType::Text); // the apostrophe keeps 12 a text
    EXPECT_EQ(sites.text(1, 3), "12");
    EXPECT_EQ(sites.cellType(2, 1), xls::CellType::Empty);
    EXPECT_EQ(sites.cellType(2, 3), xls::CellType::Text);
    EXPECT_EQ(sites.text(2, 3), "007");
}

// The workbooks are built in the manifest's order. A.xls is written and stays written. b.tsv fails
// on its second line, whose 0xFF byte is not UTF-8, so missing.tsv is never reached and the error
// names b.tsv, not it.
TEST(ParamsBuilder, ABadSourceStopsTheBuildAndNamesItself) {
    Tree t;
    ASSERT_TRUE(t.dir.isValid());
    writeFile(t.manifest(), "A.xls\tOne\ta.tsv\n"
                            "B.xls\tOne\tb.tsv\n"
                            "C.xls\tOne\tmissing.tsv\n");
    writeFile(t.sources() + "/a.tsv", "fine\n");
    writeFile(t.sources() + "/b.tsv", "fine\nnot \xFF utf-8\n");
    QStringList written;
    params::SourceError error;
    EXPECT_FALSE(params::buildAll(t.manifest(), t.sources(), t.params(), written, error));
    EXPECT_EQ(error.file, t.sources() + "/b.tsv");
    EXPECT_EQ(error.line, 2);
    EXPECT_EQ(written, QStringList({t.params() + "/A.xls"}));
    EXPECT_FALSE(QFileInfo::exists(t.params() + "/B.xls"));
}

// A sheet holds 256 columns at most. Without transpose, the same 257 lines would be 257 rows and
// would fit.
TEST(ParamsBuilder, ATransposedSourceWiderThanASheetIsRefused) {
    Tree t;
    ASSERT_TRUE(t.dir.isValid());
    writeFile(t.manifest(), "A.xls\tOne\ta.tsv\ttranspose\n");
    // 257 lines become 257 columns, one more than a sheet holds.
    QByteArray lines;
    for (int i = 0; i < 257; ++i)
        lines += "x\n";
    writeFile(t.sources() + "/a.tsv", lines);
    QStringList written;
    params::SourceError error;
    EXPECT_FALSE(params::buildAll(t.manifest(), t.sources(), t.params(), written, error));
    EXPECT_TRUE(error.message.contains("columns")) << error.text().toStdString();
    EXPECT_TRUE(written.isEmpty());
}
