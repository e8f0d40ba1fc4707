// Tests of the parameter workbook: the choice of workbook for a scan and the reading of its rows.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/fio.h"
#include "platform/xls/workbook.h"
#include "quillanorentry/analyzer/paramsworkbook.h"

using namespace analyzer;

namespace {

// Column 2 of rows 2..26 as texts; an empty entry leaves the cell empty.
using Rows = std::map<int, QString>;

// Gives rows 2 to 26 texts that all read without a fault: row 2 is MinArea (100), rows 6 to 9 the
// ComplexChar bounds, 12 ShowDiagnostics, 18 to 21 the OCRChar bounds, 22 to 24 LinkRule1 to
// LinkRule3, 25 the real read into unused25. Each row case changes one row of this set.
Rows validRows() {
    return {{2, "100"},    {3, "0"},      {4, "0"},        {5, "0"},           {6, "40"},
            {7, "4"},      {8, "70"},     {9, "50"},       {10, "RightBelow"}, {11, "RightMiddle"},
            {12, "True"},  {13, "150"},   {14, "90"},      {15, "0"},          {16, "24"},
            {17, "4"},     {18, "20"},    {19, "2"},       {20, "34"},         {21, "19"},
            {22, "Below"}, {23, "Right"}, {24, "NoLabel"}, {25, "1"},          {26, "0"}};
}

// Row r goes to zero-based sheet row r - 1 with its value in column index 1, so the numbers here
// match the reader's "Row %1" messages. An empty text writes no value cell at all, so the reader
// meets a missing cell, not an empty string.
void writeWorkbook(const QString& path, const Rows& rows) {
    xls::Workbook book = xls::Workbook::createEmpty("Params");
    xls::Sheet& sheet = book.sheet(0);
    sheet.setText(0, 0, "Parameter");
    for (const auto& [row, text] : rows) {
        sheet.setText(row - 1, 0, QString("row %1").arg(row));
        if (!text.isEmpty()) sheet.setText(row - 1, 1, text);
    }
    ASSERT_TRUE(book.save(path));
}

// messages is declared before reader, so it already exists when reader is built with a lambda that
// captures this. Every report of the reader lands in messages, and a clean read leaves it empty.
struct Reader {
    QStringList messages;
    ParamsReader reader{[this](const QString& text) { messages << text; }};
};

// The scan's extension, .tif or .tiff alike, is dropped and its base name goes between "Params."
// and ".QIA.xls". A folder given with or without a trailing slash yields one separator.
TEST(ParamsWorkbook, NamesOfTheWorkbooks) {
    EXPECT_EQ(paramsScanPath("/scans/", "Taf012a.tif"),
              "/scans/QuillanorImageAnalyzer.Params.Taf012a.QIA.xls");
    EXPECT_EQ(paramsScanPath("/scans", "Taf012a.tiff"),
              "/scans/QuillanorImageAnalyzer.Params.Taf012a.QIA.xls");
    EXPECT_EQ(paramsFolderPath("/scans"), "/scans/QuillanorImageAnalyzer.Params.QIA.xls");
    EXPECT_EQ(paramsTemplatePath("/root/Params"),
              "/root/Params/QuillanorImageAnalyzer.Params.Template.QIA.xls");
}

// The order of choice is the scan's own workbook, then the folder's workbook, which is copied from
// the template when it is missing.
TEST(ParamsWorkbook, ChoiceOfWorkbook) {
    QTemporaryDir params, scans;
    writeWorkbook(paramsTemplatePath(params.path()), validRows());
    QFile::copy(paramsTemplatePath(params.path()), paramsScanPath(scans.path(), "A.tif"));
    const QString perFolder = paramsFolderPath(scans.path());

    // A has its own workbook: nothing is copied.
    EXPECT_EQ(chooseParamsWorkbook(params.path(), scans.filePath("A.tif")),
              paramsScanPath(scans.path(), "A.tif"));
    // This must be checked before B's call, because that call is what creates the folder workbook.
    EXPECT_FALSE(QFile::exists(perFolder));
    // B has none: the template becomes the folder's workbook.
    EXPECT_EQ(chooseParamsWorkbook(params.path(), scans.filePath("B.png")), perFolder);
    EXPECT_TRUE(QFile::exists(perFolder));
    // An existing folder workbook is never overwritten.
    QFile f(perFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mine");
    f.close();
    // C has no workbook of its own, so the folder's is chosen, and the "mine" content read back
    // below shows the copy was not repeated.
    EXPECT_EQ(chooseParamsWorkbook(params.path(), scans.filePath("C.jpg")), perFolder);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "mine");

    // Without a template and without workbooks, the folder's name is read (and fails to open).
    QTemporaryDir empty, noTemplate;
    // With no template to copy, the folder path is still returned, so the caller's read is what
    // reports the failure.
    EXPECT_EQ(chooseParamsWorkbook(noTemplate.path(), empty.filePath("D.tif")),
              paramsFolderPath(empty.path()));
    EXPECT_FALSE(QFile::exists(paramsFolderPath(empty.path())));
}

// A record's image opened to be cut lies among images only: no workbook is made beside it, the
// template itself is read; a scan beside the image folders still gets its folder's copy.
TEST(ParamsWorkbook, NoWorkbookIsMadeAmongTheImages) {
    QTemporaryDir params, root;
    writeWorkbook(paramsTemplatePath(params.path()), validRows());
    const QString images = root.filePath("images"), temp = root.filePath("temp");
    for (const char* sub : {"images/Bea/02/Q", "images2", "temp/Flat/Q", "scans"})
        ASSERT_TRUE(QDir(root.path()).mkpath(sub));
    // The entries are the images folder with a trailing slash, temp without one, and an empty
    // entry. The cases show that both forms match, and that the empty entry does not put
    // scans/T007.tif among the images.
    const QStringList imageFolders = {images + "/", temp, QString()};
    const struct {
        const char* image;
        bool amongImages;
    } cases[] = {
        {"images/Bea/02/Q/T007.03.gif", true},
        {"images/T007.01.png", true},
        {"temp/Flat/Q/T007.04.gif", true},
        {"images/../images/Bea/T007.05.gif", true},
        {"images2/T007.03.gif", false}, // a name that only begins like an image folder
        {"scans/T007.tif", false},
    };
    // A scan among the images gets the template's path and no file is created beside it. Any other
    // scan gets its folder workbook, copied there by the call. The "images/../images" case shows
    // the path is resolved before it is compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const QString image = root.filePath(c.image);
        const QString folder = QFileInfo(image).absolutePath();
        const QString chosen = chooseParamsWorkbook(params.path(), image, imageFolders);
        EXPECT_EQ(chosen, c.amongImages ? paramsTemplatePath(params.path()) : paramsFolderPath(folder));
        EXPECT_EQ(QFile::exists(paramsFolderPath(folder)), !c.amongImages);
    }
    // A link into the image folders is judged by where it leads.
    ASSERT_TRUE(QFile::link(images, root.filePath("linked")));
    EXPECT_EQ(chooseParamsWorkbook(params.path(), root.filePath("linked/Bea/02/Q/T007.03.gif"), imageFolders),
              paramsTemplatePath(params.path()));
    EXPECT_FALSE(QFile::exists(paramsFolderPath(images + "/Bea/02/Q")));
    // A workbook the user put there is still read.
    writeWorkbook(paramsFolderPath(images + "/Bea/02/Q"), validRows());
    EXPECT_EQ(chooseParamsWorkbook(params.path(), images + "/Bea/02/Q/T007.03.gif", imageFolders),
              paramsFolderPath(images + "/Bea/02/Q"));
}

// Each expectation below pins one row of validRows to its field, so moving a row in the reader
// breaks exactly one line here.
TEST(ParamsWorkbook, ReadsEveryRow) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.xls");
    writeWorkbook(path, validRows());
    Reader r;
    AnalyzerParams p;
    ASSERT_TRUE(r.reader.ReadAnalyzerParams(path, p));
    EXPECT_EQ(p.MinArea, 100u);
    EXPECT_EQ(p.ComplexCharXMax, 40u);
    EXPECT_EQ(p.ComplexCharXMin, 4u);
    EXPECT_EQ(p.ComplexCharYMax, 70u);
    EXPECT_EQ(p.ComplexCharYMin, 50u);
    EXPECT_EQ(p.ComplexLabelPosition, LabelPosition::RightBelow);
    EXPECT_EQ(p.ComplexLabelPosition2, LabelPosition::RightMiddle);
    EXPECT_TRUE(p.ShowDiagnostics);
    EXPECT_EQ(p.CharBoxXMax, 150u);
    EXPECT_EQ(p.CharBoxYMax, 90u);
    EXPECT_EQ(p.JoinDistance, 24u);
    EXPECT_EQ(p.MaxRows, 4u);
    EXPECT_EQ(p.OCRCharXMax, 20u);
    EXPECT_EQ(p.OCRCharXMin, 2u);
    EXPECT_EQ(p.OCRCharYMax, 34u);
    EXPECT_EQ(p.OCRCharYMin, 19u);
    EXPECT_EQ(p.LinkRule1, LabelPosition::Below);
    EXPECT_EQ(p.LinkRule2, LabelPosition::Right);
    EXPECT_EQ(p.LinkRule3, LabelPosition::NoLabel);
    // A clean workbook reports nothing through the message callback.
    EXPECT_TRUE(r.messages.isEmpty());
}

TEST(ParamsWorkbook, RowCases) {
    struct Case {
        const char* name;
        int row;
        QString text;
        bool ok;
        QString message;
        std::function<bool(const AnalyzerParams&)> check;
    } cases[] = {
        {"lower-case true switches the diagnostics off", 12, "true", true, "OnOffVariable with wrong value",
         [](const AnalyzerParams& p) {
             // Row 21 comes after the bad row 12 and still reads as 19, which shows that a wrong
             // on/off value is only reported and reading goes on.
             return !p.ShowDiagnostics && p.OCRCharYMin == 19;
         }}, // and reading goes on
        {"RightMiddle is a rule of its own", 22, "RightMiddle", true, "",
         [](const AnalyzerParams& p) { return p.LinkRule1 == LabelPosition::RightMiddle; }},
        {"an unknown position keeps the old one", 22, "below", true, "",
         [](const AnalyzerParams& p) { return p.LinkRule1 == LabelPosition::LeftBelow; }},
        {"an empty position keeps the old one", 23, "", true, "",
         [](const AnalyzerParams& p) { return p.LinkRule2 == LabelPosition::LeftBelow; }},
        {"an empty size is an error", 18, "", false, "", nullptr},
        {"a size that is no number is an error", 2, "ten", false, "", nullptr},
        {"a negative size is refused", 19, "-2", false, "", nullptr},
        {"a real that is no number is an error", 25, "x", false, "", nullptr},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("p.xls");
        Rows rows = validRows();
        rows[c.row] = c.text;
        writeWorkbook(path, rows);
        Reader r;
        AnalyzerParams p;
        // These starting values differ from those in validRows (LeftBelow against Below and Right,
        // 7 against 100, 9 against 2), so any field written before a failure would show.
        p.LinkRule1 = p.LinkRule2 = LabelPosition::LeftBelow;
        p.MinArea = 7;
        p.OCRCharXMin = 9;
        const ParamsResult result = r.reader.ReadAnalyzerParams(path, p);
        EXPECT_EQ(result.ok, c.ok) << c.name << ": " << result.message.toStdString();
        // The check lambda is only called on success; failing cases carry nullptr.
        if (c.ok) {
            EXPECT_TRUE(c.check(p)) << c.name;
            EXPECT_EQ(r.messages.join("|"), c.message) << c.name;
        } else {
            // A failed reading leaves every value as it was, the rows before the fault included.
            EXPECT_EQ(p.MinArea, 7u) << c.name;
            EXPECT_EQ(p.OCRCharXMin, 9u) << c.name;
            EXPECT_EQ(p.LinkRule1, LabelPosition::LeftBelow) << c.name;
            // The failure message must name the row at fault, in the same numbering used by Rows.
            EXPECT_TRUE(result.message.contains(QString("Row %1").arg(c.row))) << c.name;
        }
    }
}

// Made with xlwt: sizes as number cells shown with two decimals ("25.00"), row 12 a boolean cell,
// row 25 the number 1.5.
TEST(ParamsWorkbook, NumberAndBooleanCellsAreReadByValue) {
    Reader r;
    AnalyzerParams p;
    // The workbook comes from the test data folder rather than writeWorkbook, which writes only
    // text cells.
    ASSERT_TRUE(r.reader.ReadAnalyzerParams(QE_TEST_DATA_DIR "/params_by_value.xls", p));
    EXPECT_EQ(p.MinArea, 25u);
    EXPECT_EQ(p.OCRCharYMax, 34u);
    EXPECT_TRUE(p.ShowDiagnostics);
    // Row 25's number cell 1.5 is read as a real, not cut to an integer.
    EXPECT_EQ(p.unused25, 1.5);
    EXPECT_EQ(p.ComplexLabelPosition2, LabelPosition::RightMiddle);
    EXPECT_TRUE(r.messages.isEmpty());
}

// A missing file and a file that is no workbook both return ok false and leave the parameters
// untouched.
TEST(ParamsWorkbook, UnreadableWorkbookKeepsTheParameters) {
    QTemporaryDir dir;
    Reader r;
    AnalyzerParams p;
    p.MinArea = 5;
    ParamsResult result = r.reader.ReadAnalyzerParams(dir.filePath("missing.xls"), p);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.message.isEmpty());
    QFile bad(dir.filePath("bad.xls"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a workbook");
    bad.close();
    result = r.reader.ReadAnalyzerParams(bad.fileName(), p);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(p.MinArea, 5u);
    // The same reader goes on serving good workbooks.
    writeWorkbook(dir.filePath("good.xls"), validRows());
    // The reader keeps no state from the failed reads that would stop a later good one, and row
    // 2's 100 replaces the 5.
    EXPECT_TRUE(r.reader.ReadAnalyzerParams(dir.filePath("good.xls"), p));
    EXPECT_EQ(p.MinArea, 100u);
}

} // namespace
