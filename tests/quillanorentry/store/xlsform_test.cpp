// Tests of the job workbook store: opening and creating, saving, cells, the row reader and the
// cell writer, insertion, deletion and renumbering, and record navigation.
#include <cstdio>

#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "common/numbers.h"
#include "platform/files/filelock.h"
#include "platform/files/files.h"
#include "store_fixture.h"

using namespace storetest;

namespace {

class XlsFormTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        loadShippedMappings();
    }

    // Three records with quotes A, B and C and their running numbers.
    void writeThree(const QString& file) {
        writeJob(file, {recordRow({{35, "1"}, {53, "'A"}}), recordRow({{35, "2"}, {53, "'B"}}),
                        recordRow({{35, "3"}, {53, "'C"}})});
    }
};

TEST_F(XlsFormTest, OpeningAWorkbookWithOnlyTheDataSheetAddsTheOthersAndWritesThemAtTheNextSave) {
    const QString file = path("job.xls");
    writeJob(file,
             {recordRow({{1, "'Hallstatt"}, {37, "5"}, {53, "'Q1"}}),
              recordRow({{1, "'Roman Iron Age"}, {37, "7"}, {38, "'a"}, {53, "'Q2"}})},
             false);
    ASSERT_TRUE(store.refs.LoadCultureMappings());
    mask.plate = {"T", "007", "a"};
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();

    ASSERT_TRUE(openJob(file));

    // Opening writes nothing; the sheets and running numbers are in memory until the next save.
    QFile opened(file);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), bytes);
    EXPECT_EQ(store.xls.DataXlsFile.sheetNames(), QStringList({"Data", "Indices", "OrphanImages"}));
    ASSERT_TRUE(store.xls.SaveExcelFile());
    const xls::Workbook saved = readBook(file);
    EXPECT_EQ(saved.sheetNames(), QStringList({"Data", "Indices", "OrphanImages"}));
    EXPECT_EQ(saved.sheet(0).value(1, 34).type, xls::CellType::Number); // running numbers written
    EXPECT_EQ(saved.sheet(0).text(1, 34), "1");
    EXPECT_EQ(saved.sheet(0).text(2, 34), "2");

    TXLSForm& x = store.xls;
    EXPECT_EQ(x.RecordCount, 2u);
    EXPECT_EQ(x.RecordCountText, "2");
    EXPECT_EQ(x.SortOrder[0], soUnsorted);
    EXPECT_EQ(x.CurrentRow, 2u); // the last record was shown
    EXPECT_EQ(x.RecordPosition, 3u);
    EXPECT_EQ((mask.status[{2, 0}]), "Excel File");
    EXPECT_EQ((mask.status[{2, 1}]), file);
    EXPECT_EQ(mask.autoIncrements, 1);

    // The last record is the template of the next entry.
    const DATASET& rec = store.records.ActualDataSet;
    EXPECT_EQ(rec.Field[53], "Q2");
    EXPECT_EQ(rec.Field[37], "007");
    EXPECT_EQ(rec.Field[35], "3");
    EXPECT_EQ(store.records.PreviousDataSet.Field[53], "Q2");

    // Its culture became the current one and selected its thesaurus.
    EXPECT_EQ(store.settings.Params.ProjectName, "Roman Iron Age");
    EXPECT_TRUE(store.settings.CultureDir.endsWith("Cultures/Roman Iron Age"));
    EXPECT_EQ(store.refs.ThesaurusName, "Fruehgeschichte");
    EXPECT_EQ(store.refs.ThesaurusIndex, 2);

    // And it was stored as the last record, with the mask's plate to open.
    DATASET stored;
    PlateToOpen plate;
    ASSERT_TRUE(store.settings.ReadLastDataSet(stored, store.fields, plate));
    EXPECT_EQ(stored.Field[53], "Q2");
    EXPECT_EQ(stored.Field[1], "Roman Iron Age");
    EXPECT_EQ(plate, (PlateToOpen{"T", "007", "a"}));
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(XlsFormTest, ASaveAfterOpeningKeepsEverythingTheReaderKeeps) {
    const QString file = path("kept.xls");
    {
        xls::Workbook book = xls::Workbook::createEmpty("Data");
        ASSERT_TRUE(book.addSheet("Indices"));
        ASSERT_TRUE(book.addSheet("OrphanImages"));
        ASSERT_TRUE(book.addSheet("Notes"));
        fillSheet(book.sheet(0), {headerRow(), recordRow({{35, "1"}, {53, "'Q"}, {37, "7"}})});
        book.sheet(0).setNumber(1, 57, 47.5622);
        book.sheet(0).setColumnWidth(52, 9000);
        book.sheet(0).setProtectionFlags(xls::ProtectFormatCells | xls::ProtectSort);
        fillSheet(book.sheet(3), {{"'remark", "12"}, {"", "'second"}});
        book.sheet(3).setColumnWidth(0, 5000);
        ASSERT_TRUE(book.save(file).ok);
    }
    const xls::Workbook before = readBook(file);
    QByteArray expected;
    ASSERT_TRUE(before.toBytes(expected).ok);

    ASSERT_TRUE(openJob(file));
    ASSERT_TRUE(store.xls.SaveExcelFile());

    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), expected); // what was loaded is written back unchanged
    const xls::Workbook after = readBook(file);
    EXPECT_EQ(after.sheetNames(), QStringList({"Data", "Indices", "OrphanImages", "Notes"}));
    EXPECT_EQ(after.sheet(0).text(1, 57), "47.5622");
    EXPECT_EQ(after.sheet(0).columnWidth(52), 9000);
    EXPECT_EQ(after.sheet(0).protectionFlags(), xls::ProtectFormatCells | xls::ProtectSort);
    EXPECT_EQ(after.sheet(3).text(0, 0), "remark");
    EXPECT_EQ(after.sheet(3).value(0, 1).type, xls::CellType::Number);
    EXPECT_EQ(after.sheet(3).columnWidth(0), 5000);
}

TEST_F(XlsFormTest, AHeaderOnlyWorkbookGivesTheDefaultsOfAnEmptyJob) {
    const QString file = path("empty.xls");
    writeJob(file, {});
    store.settings.Params.Quote = "Q";
    ASSERT_TRUE(openJob(file));
    const TXLSForm& x = store.xls;
    EXPECT_EQ(x.RecordCount, 0u);
    EXPECT_EQ(x.RecordPosition, 1u);
    const DATASET& rec = store.records.ActualDataSet;
    EXPECT_EQ(rec.Field[35], "1");
    EXPECT_EQ(rec.Field[30], "Strf");
    EXPECT_EQ(rec.Field[36], "1");
    EXPECT_EQ(rec.Field[37], "001");
    EXPECT_EQ(rec.Field[53], "Q");
    EXPECT_EQ(mask.findCalls, 0); // no record was read
    EXPECT_EQ((mask.status[{2, 0}]), "Excel File");
    EXPECT_EQ((mask.status[{2, 1}]), file);
}

// The mask's line of the job workbook names the workbook just opened, whatever was open before it
// and also when it holds no record yet.
TEST_F(XlsFormTest, TheMaskNamesTheWorkbookJustOpened) {
    const QString empty = path("empty.xls");
    writeJob(empty, {});
    const QString withRecords = path("three.xls");
    writeThree(withRecords);
    const QString created = path("created.xls");
    for (const QString& before : {withRecords, created, empty}) {
        SCOPED_TRACE(before.toStdString());
        ASSERT_TRUE(openJob(before));
        EXPECT_EQ((mask.status[{2, 1}]), before);
        ASSERT_TRUE(openJob(empty));
        EXPECT_EQ((mask.status[{2, 0}]), "Excel File");
        EXPECT_EQ((mask.status[{2, 1}]), empty);
    }
}

TEST_F(XlsFormTest, ANewJobNameWithoutExtensionIsCreatedFromTheTemplateAsXls) {
    const QString given = path("NewJob");
    store.jobs.CurrentJob.ExcelFileName = given;
    ASSERT_TRUE(store.xls.OpenExcelFile());

    const QString file = given + ".xls";
    EXPECT_EQ(store.jobs.CurrentJob.ExcelFileName, file);
    EXPECT_EQ(store.jobs.CurrentJob.BookmarkFile, given + ".bookMark");
    EXPECT_FALSE(QFile::exists(given));
    const xls::Workbook created = readBook(file);
    const xls::Workbook header = readBook(kParamsDir + "/QuillanorEntry.Header.xls");
    EXPECT_EQ(created.sheetNames(), header.sheetNames());
    for (int c = 0; c < kFieldCount; ++c)
        EXPECT_EQ(created.sheet(0).text(0, c), header.sheet(0).text(0, c)) << "column " << c + 1;
    EXPECT_EQ(created.sheet(0).rowCount(), 1);
    EXPECT_EQ(store.xls.RecordCount, 0u);
    EXPECT_EQ(store.xls.RecordCountText, "0");
    EXPECT_EQ(store.records.ActualDataSet.Field[35], "1");
    EXPECT_EQ((mask.status[{2, 1}]), file);

    // A name that has its extension keeps it.
    store.jobs.CurrentJob.ExcelFileName = path("Other.xls");
    ASSERT_TRUE(store.xls.OpenExcelFile());
    EXPECT_EQ(store.jobs.CurrentJob.ExcelFileName, path("Other.xls"));
    EXPECT_TRUE(QFile::exists(path("Other.xls")));
}

TEST_F(XlsFormTest, AJobWorkbookIsFoundWhateverTheCaseOfItsName) {
    const QString onDisk = path("Jobs/Job.XLS");
    writeThree(onDisk);
    ASSERT_TRUE(openJob(path("jobs/job.xls")));
    EXPECT_EQ(store.xls.RecordCount, 3u);
    EXPECT_EQ(store.jobs.CurrentJob.ExcelFileName, onDisk);
    EXPECT_EQ(store.jobs.CurrentJob.BookmarkFile, path("Jobs/Job.bookMark"));
    EXPECT_EQ(
        QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).filter("obs", Qt::CaseInsensitive),
        QStringList({"Jobs"})); // no second workbook was created
}

TEST_F(XlsFormTest, AnEmptyJobNameOpensNothingButPreparesTheTemplate) {
    store.records.ActualDataSet.Field[37] = "";
    ASSERT_TRUE(openJob(QString()));
    EXPECT_EQ(store.records.ActualDataSet.Field[37], "001");
    EXPECT_EQ(store.xls.RecordPosition, 1u);
    EXPECT_EQ(store.xls.DataXlsFile.sheetCount(), 0); // nothing was loaded
}

// A damaged workbook is reported and never written: not by the open, nor by a save after it, which
// would put the job open before it over the file.
TEST_F(XlsFormTest, ADamagedWorkbookIsReportedAndLeftAlone) {
    QFile cut(QStringLiteral(QE_SOURCE_DIR "/tests/platform/xls/fixtures/truncated_file.xls"));
    ASSERT_TRUE(cut.open(QIODevice::ReadOnly));
    const QByteArray damaged[] = {QByteArray(3000, 'x'), cut.readAll()};
    const QString good = path("good.xls");
    writeThree(good);
    for (const QByteArray& bytes : damaged) {
        ASSERT_TRUE(openJob(good));
        messages.shown.clear();
        const QString file = path("damaged.xls");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        EXPECT_FALSE(openJob(file));
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].type, MsgDlgType::Error);

        EXPECT_FALSE(store.xls.SaveExcelFile());
        ASSERT_EQ(messages.shown.size(), 2u);
        EXPECT_EQ(messages.shown[1].type, MsgDlgType::Error);
        EXPECT_TRUE(messages.shown[1].text.contains(file)) << messages.shown[1].text.toStdString();
        QFile again(file);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), bytes);

        // The job that opens next is saved again.
        ASSERT_TRUE(openJob(good));
        EXPECT_TRUE(store.xls.SaveExcelFile());
    }
}

TEST_F(XlsFormTest, TheRowReaderTrimsPadsAndDerives) {
    struct Case {
        int field;
        const char* cell; // as written (see Row)
        const char* read;
    };
    const Case cases[] = {
        {29, "12", "0012"}, {40, "5", "05"},         {43, "'5", "05"},   {55, "3", "03"},
        {38, "'a", "a"},    {28, "'Site  ", "Site"}, {4, "'Axe", "Axe"}, {5, "'Flat axe", "Flat axe"},
        {37, "7", "007"},   {30, "'  ", ""},         {39, "'T", "T"},    {41, "'b", "b"},
    };
    Row row(kFieldCount);
    for (const Case& c : cases)
        row[std::size_t(c.field - 1)] = QString::fromUtf8(c.cell);
    const QString file = path("reader.xls");
    writeJob(file, {recordRow({}), row});
    ASSERT_TRUE(openJob(file));

    DATASET rec;
    mask.imageFound = false;
    const int callsBefore = mask.findCalls;
    EXPECT_FALSE(store.xls.ReadDataSet(2, 1, rec));
    for (const Case& c : cases)
        EXPECT_EQ(rec.Field[std::size_t(c.field)], QString::fromUtf8(c.read)) << "field " << c.field;
    EXPECT_EQ(rec.nIndex, 2u); // the running number as renumbered at opening
    EXPECT_EQ(rec.Field[35], "2");
    EXPECT_EQ(rec.oldGegenstand, "Axe");
    EXPECT_EQ(rec.oldTyp, "Flat axe");
    EXPECT_EQ(rec.KomplexGesamt, "0012");
    EXPECT_EQ(rec.TafelGesamt, "007a");
    EXPECT_EQ(rec.AbbGesamt, "T007a.05b05");
    EXPECT_EQ(mask.findCalls, callsBefore + 1);
    EXPECT_EQ(store.records.ShownDataSet, rec);

    // Read by some fields alone: those as the whole row gives them, the others untouched, no lookup.
    DATASET some;
    some.Field[4] = "kept";
    const int fields[] = {29, 40, 43, 55, 28, 37, 30};
    ASSERT_TRUE(store.xls.ReadDataSetFields(2, 1, some, fields));
    for (int f : fields)
        EXPECT_EQ(some.Field[std::size_t(f)], rec.Field[std::size_t(f)]) << "field " << f;
    EXPECT_EQ(some.Field[4], "kept");
    EXPECT_EQ(some.Field[38], "");
    EXPECT_EQ(mask.findCalls, callsBefore + 1);
}

TEST_F(XlsFormTest, OnlyNonZeroNumbersShorterThanTheWidthArePadded) {
    const struct {
        const char* cell;
        const char* read;
    } plates[] = {{"7", "007"}, {"'0", "0"}, {"'7a", "7a"}, {"", ""}, {"1234", "1234"}, {"'07", "007"}};
    std::vector<Row> rows;
    for (const auto& p : plates)
        rows.push_back(recordRow({{37, QString::fromUtf8(p.cell)}, {38, "'a"}}));
    const QString file = path("plates.xls");
    writeJob(file, rows);
    ASSERT_TRUE(openJob(file));
    for (std::uint32_t n = 1; n <= std::size(plates); ++n) {
        DATASET rec;
        store.xls.ReadDataSet(n, 1, rec);
        EXPECT_EQ(rec.Field[37], QString::fromUtf8(plates[n - 1].read)) << plates[n - 1].cell;
        EXPECT_EQ(rec.TafelGesamt, QString::fromUtf8(plates[n - 1].read) + "a") << plates[n - 1].cell;
    }
}

TEST_F(XlsFormTest, TheCellWriterTouchesOnlyChangedCells) {
    const QString file = path("writer.xls");
    // Column 37 is "#": its 7 is a text cell here, so a rewrite would turn it into a number.
    // Column 53 is text: its 12 is a number cell, which a rewrite would turn into text.
    // Columns 24, 47 ("#") and 5 end in blanks, which the record is read without.
    writeJob(file, {recordRow({{37, "'7"},
                               {53, "12"},
                               {40, "3"},
                               {28, "'Old site"},
                               {36, "2"},
                               {24, "'Remark  "},
                               {47, "'30 "},
                               {5, "'   "}})});
    store.fields.FieldType[36] = "Int";
    ASSERT_TRUE(openJob(file));
    DATASET rec;
    store.xls.ReadDataSet(1, 1, rec);
    rec.Field[37] = "007";      // same number as the cell shows
    rec.Field[40] = "0015";     // changed "#": stored as the number 15
    rec.Field[28] = "New site"; // changed text
    rec.Field[36] = "";         // emptied "Int"
    ASSERT_TRUE(store.xls.WriteDataSet(1, 1, rec));

    const xls::Sheet& s = store.xls.DataXlsFile.sheet(0);
    EXPECT_EQ(s.value(1, 36).type, xls::CellType::Text); // untouched
    EXPECT_EQ(s.text(1, 36), "7");
    EXPECT_EQ(s.value(1, 52).type, xls::CellType::Number); // untouched
    EXPECT_EQ(s.value(1, 39).type, xls::CellType::Number);
    EXPECT_EQ(s.text(1, 39), "15");
    EXPECT_EQ(s.value(1, 27).type, xls::CellType::Text);
    EXPECT_EQ(s.text(1, 27), "New site");
    EXPECT_EQ(s.value(1, 35).type, xls::CellType::Empty);
    for (const auto& [col, text] : {std::pair{23, "Remark  "}, {46, "30 "}, {4, "   "}}) {
        EXPECT_EQ(s.value(1, col).type, xls::CellType::Text) << col;
        EXPECT_EQ(s.text(1, col), text) << col;
    }
}

TEST_F(XlsFormTest, ARecordWithABadNumberWritesNoCellAtAll) {
    const QString file = path("bad.xls");
    writeThree(file);
    ASSERT_TRUE(openJob(file));
    DATASET rec;
    store.xls.ReadDataSet(2, 1, rec);
    rec.Field[4] = "Sword"; // a text column before the bad one
    rec.Field[43] = "5x";   // "#" column
    try {
        store.xls.WriteDataSet(2, 1, rec);
        FAIL() << "a bad number was written";
    } catch (const ConvertError& e) {
        const QString what = QString::fromUtf8(e.what());
        EXPECT_TRUE(what.contains("43")) << e.what();
        EXPECT_TRUE(what.contains("5x")) << e.what();
    }
    EXPECT_EQ(cell(1, 3, 4), ""); // the row is as it was
    EXPECT_EQ(cell(1, 3, 53), "B");

    // An insertion with the same record inserts no row either.
    std::uint32_t n = 2;
    EXPECT_THROW(store.xls.AppendDataSet(n, rec), ConvertError);
    EXPECT_EQ(store.xls.DataXlsFile.sheet(0).rowCount(), 4);
    EXPECT_FALSE(store.records.ChangeFlags[0]);
}

TEST_F(XlsFormTest, AppendingIntoTheRecordsInsertsARowAndOverwritesNone) {
    const QString file = path("insert.xls");
    writeThree(file);
    ASSERT_TRUE(openJob(file));
    DATASET rec;
    rec.Field[53] = "X";
    std::uint32_t n = 2; // after the shown record 1
    ASSERT_TRUE(store.xls.AppendDataSet(n, rec));
    EXPECT_TRUE(store.records.ChangeFlags[0]);
    QStringList quotes;
    for (int row = 2; row <= 5; ++row)
        quotes << cell(1, row, 53);
    EXPECT_EQ(quotes, QStringList({"A", "X", "B", "C"}));

    // At the end it is a plain append.
    n = 5;
    rec.Field[53] = "Y";
    ASSERT_TRUE(store.xls.AppendDataSet(n, rec));
    EXPECT_EQ(cell(1, 6, 53), "Y");
    EXPECT_EQ(cell(1, 5, 53), "C");

    // Record 0 would be the header.
    n = 0;
    EXPECT_FALSE(store.xls.AppendDataSet(n, rec));
    EXPECT_EQ(cell(1, 1, 53), "H53");
}

TEST_F(XlsFormTest, DeletingARecordMovesTheOthersUpAndRenumbersThem) {
    const QString file = path("delete.xls");
    writeThree(file);
    ASSERT_TRUE(openJob(file));
    std::uint32_t n = 1;
    ASSERT_TRUE(store.xls.DeleteDataSetRow(n));
    EXPECT_TRUE(store.records.ChangeFlags[0]);
    store.xls.UpdateIndex();
    EXPECT_EQ(store.xls.RecordCount, 2u);
    EXPECT_EQ(cell(1, 1, 53), "H53");
    EXPECT_EQ(cell(1, 2, 53), "B");
    EXPECT_EQ(cell(1, 2, 35), "1");
    EXPECT_EQ(cell(1, 3, 53), "C");
    EXPECT_EQ(cell(1, 3, 35), "2");
}

TEST_F(XlsFormTest, RunningNumberZeroNeverReachesTheHeaderRow) {
    const QString file = path("header.xls");
    writeThree(file);
    ASSERT_TRUE(openJob(file));
    std::uint32_t zero = 0;
    EXPECT_FALSE(store.xls.DeleteDataSetRow(zero));
    EXPECT_FALSE(store.records.ChangeFlags[0]);
    DATASET rec;
    rec.Field[53] = "X";
    EXPECT_FALSE(store.xls.WriteDataSet(0, 1, rec));
    EXPECT_FALSE(store.xls.ReadDataSet(0, 1, rec));
    EXPECT_EQ(rec.Field[53], "X");
    EXPECT_EQ(cell(1, 1, 53), "H53");
    EXPECT_EQ(store.xls.DataXlsFile.sheet(0).rowCount(), 4);
    EXPECT_FALSE(store.xls.DeleteRowFromExcel(0));
}

TEST_F(XlsFormTest, NavigationStopsAtBothEnds) {
    const QString file = path("walk.xls");
    writeThree(file);
    ASSERT_TRUE(openJob(file));
    TXLSForm& x = store.xls;
    DATASET& rec = store.records.ActualDataSet;

    x.ReadFirstRecord(rec);
    EXPECT_EQ(x.SortOrder[0], soUnsorted); // no index built yet
    EXPECT_EQ(rec.Field[53], "A");
    EXPECT_EQ(x.CurrentRow, 1u);
    EXPECT_EQ(store.records.MaskBuffer[23], "A"); // quote slot
    x.ReadPreviousRecord(rec);
    EXPECT_EQ(x.RecordPosition, 1u);
    EXPECT_EQ(rec.Field[53], "A");

    x.ReadNextRecord(x.RecordPosition, rec);
    EXPECT_EQ(rec.Field[53], "B");
    x.ReadLastRecord(rec);
    EXPECT_EQ(x.RecordPosition, 3u);
    x.ReadNextRecord(x.RecordPosition, rec);
    EXPECT_EQ(x.RecordPosition, 3u);
    EXPECT_EQ(rec.Field[53], "C");
    EXPECT_EQ(store.records.ShownDataSet, rec);

    // The position of the next entry lies beyond the records: the last one is shown.
    std::uint32_t beyond = x.RecordCount + 1;
    x.ReadNextRecord(beyond, rec);
    EXPECT_EQ(beyond, 3u);
    EXPECT_EQ(x.CurrentRow, 3u);
}

TEST_F(XlsFormTest, NavigationInAnEmptyJobReadsNothing) {
    const QString file = path("none.xls");
    writeJob(file, {});
    ASSERT_TRUE(openJob(file));
    DATASET& rec = store.records.ActualDataSet;
    rec.Field[53] = "kept";
    const int calls = mask.findCalls;
    store.xls.ReadLastRecord(rec);
    store.xls.ReadFirstRecord(rec);
    EXPECT_EQ(store.xls.CurrentRow, 0u);
    EXPECT_EQ(rec.Field[53], "kept");
    EXPECT_EQ(mask.findCalls, calls);
}

TEST_F(XlsFormTest, SavingReplacesTheFileAtomically) {
    const QString file = path("atomic.xls");
    writeThree(file);
    ASSERT_TRUE(openJob(file));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const qint64 oldSize = old.size();

    store.xls.Copy2ExcelAsString(1, "changed", 2, 53);
    ASSERT_TRUE(store.xls.SaveExcelFile());

    // A reader that had the old file open still reads all of the old file: the new one was
    // written beside it and renamed into place, never written over it.
    const QByteArray oldBytes = old.readAll();
    EXPECT_EQ(oldBytes.size(), oldSize);
    xls::Workbook oldBook;
    ASSERT_TRUE(oldBook.loadFromBytes(oldBytes).ok);
    EXPECT_EQ(oldBook.sheet(0).text(1, 52), "A");
    EXPECT_EQ(readBook(file).sheet(0).text(1, 52), "changed");
    // No temporary left: the workbook and its lock alone.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).filter("atomic"),
              QStringList({"atomic.xls", "atomic.xls.lock"}));

    // A save that cannot be written is reported and leaves nothing behind.
    store.jobs.CurrentJob.ExcelFileName = path("gone/atomic.xls");
    EXPECT_FALSE(store.xls.SaveExcelFile());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains("gone")) << messages.shown[0].text.toStdString();
    EXPECT_FALSE(QDir(path("gone")).exists());
}

// The second process: this test program again, saving one job workbook over and over (the atomic
// rewrite every save goes through) until it is killed.
TEST(SaveLoopChild, Run) {
    const QString job = qEnvironmentVariable("QE_SAVE_LOOP_JOB");
    if (job.isEmpty()) GTEST_SKIP() << "runs only as a second process";
    QByteArray bytes;
    ASSERT_TRUE(files::readAll(job, bytes).ok);
    std::printf("saving\n");
    std::fflush(stdout);
    for (;;)
        files::writeAtomic(job, bytes);
}

// A run killed while it saved leaves its temporary file beside the job: the next open removes it
// (and one of the job's bookmark), but only with the job's lock, never while another program
// holds the job; the temporaries of other files and whatever only looks like one stay.
TEST_F(XlsFormTest, TheTemporaryFilesOfAKilledSaveGoAtTheNextOpenButNotWhileTheJobIsHeld) {
    static int argc = 1;
    static char name[] = "xlsform_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    const QString file = path("killed.xls");
    std::vector<Row> rows;
    for (int n = 1; n <= 3000; ++n)
        rows.push_back(
            recordRow({{35, QString::number(n)}, {53, "'" + QString(300, u'q') + QString::number(n)}}));
    writeJob(file, rows);
    const auto temporaries = [&] {
        return QDir(tmp.path()).entryList({".killed.*.qe-tmp-*"}, QDir::Files | QDir::Hidden | QDir::System);
    };
    for (int attempt = 0; attempt < 20 && temporaries().isEmpty(); ++attempt) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QE_SAVE_LOOP_JOB", file);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SaveLoopChild.*"});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        while (!out.contains("saving") && child.waitForReadyRead(30000))
            out += child.readAllStandardOutput();
        ASSERT_TRUE(out.contains("saving")) << out.toStdString();
        QThread::msleep(20 + 7 * attempt);
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
    }
    const QStringList left = temporaries();
    ASSERT_FALSE(left.isEmpty()) << "no kill came during a save";
    ASSERT_TRUE(readBook(file).sheet(0).rowCount() == 3001) << "the job itself is whole";

    // The job's bookmark, killed while it was written, and what must stay.
    const QString randomPart = left.first().mid(QStringLiteral(".killed.xls.qe-tmp-").size());
    const QString bookmarkTemp =
        path("." + QFileInfo(BookmarkFileOf(file)).fileName() + ".qe-tmp-" + randomPart);
    QFile(bookmarkTemp).open(QIODevice::WriteOnly);
    const QStringList kept = {".other.xls.qe-tmp-" + randomPart, ".qe-tmp-" + randomPart,
                              ".killed.xls.qe-tmp-not.ours", "killed.xls.qe-tmp-" + randomPart};
    for (const QString& k : kept)
        QFile(path(k)).open(QIODevice::WriteOnly);
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("precious");
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    const QString link = path(".killed.xls.qe-tmp-zz" + randomPart.left(5));
    ASSERT_TRUE(QFile::link(outside, link));

    // While another program holds the job, its temporary file may be its save in progress.
    files::DocumentLock holder;
    files::LockHolder who;
    files::Result error;
    ASSERT_EQ(holder.acquire(file, "QuillanorEntry", who, error), files::DocumentLock::Outcome::Taken);
    messages.answer = mbYes;
    ASSERT_TRUE(openJob(file));
    ASSERT_TRUE(store.xls.ReadOnly());
    for (const QString& t : left)
        EXPECT_TRUE(QFile::exists(path(t))) << t.toStdString();
    EXPECT_TRUE(QFile::exists(bookmarkTemp));

    holder.release();
    ASSERT_TRUE(openJob(file));
    EXPECT_FALSE(store.xls.ReadOnly());
    EXPECT_EQ(temporaries(), QStringList({".killed.xls.qe-tmp-not.ours", QFileInfo(link).fileName()}));
    EXPECT_FALSE(QFile::exists(bookmarkTemp));
    for (const QString& k : kept)
        EXPECT_TRUE(QFile::exists(path(k))) << k.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "precious");
    EXPECT_EQ(store.xls.RecordCount, 3000u);
}

// Two programs never write one job workbook: the second is told who holds it and opens it
// read-only or not at all; the holder's lock goes with it.
TEST_F(XlsFormTest, AJobWorkbookOpenElsewhereOpensReadOnlyOrNotAtAll) {
    const QString file = path("shared.xls");
    writeThree(file);
    ASSERT_TRUE(openJob(file));
    EXPECT_FALSE(store.xls.ReadOnly());
    EXPECT_TRUE(QFile::exists(file + ".lock"));

    FakeMask otherMask;
    FakeMessages otherMessages;
    settings::Store otherRegistry(tmp.path() + "/settings2");
    {
        JobStore other(otherRegistry, otherMask, otherMessages);
        other.settings.ProgramFile = store.settings.ProgramFile;
        other.settings.ReadParamsFromRegistry();
        ASSERT_TRUE(other.LoadFieldMappings());
        other.jobs.CurrentJob.ExcelFileName = file;
        otherMessages.answer = mbNo;
        EXPECT_FALSE(other.xls.OpenExcelFile());
        ASSERT_EQ(otherMessages.shown.size(), 1u);
        const QString question = otherMessages.shown[0].text;
        EXPECT_EQ(otherMessages.shown[0].type, MsgDlgType::Confirmation);
        EXPECT_TRUE(question.contains(file));
        EXPECT_TRUE(question.contains(QStringLiteral("QuillanorEntry of user ")));
        EXPECT_TRUE(question.contains(QStringLiteral("(process %1)").arg(QCoreApplication::applicationPid())))
            << question.toStdString();

        otherMessages.answer = mbYes;
        ASSERT_TRUE(other.xls.OpenExcelFile());
        EXPECT_TRUE(other.xls.ReadOnly());
        EXPECT_EQ(other.xls.RecordCount, 3u);
        other.xls.ReadFirstRecord(other.records.ActualDataSet);
        EXPECT_EQ(other.records.ActualDataSet.Field[53], "A");
        DATASET rec;
        std::uint32_t n = 4;
        EXPECT_THROW(other.xls.AppendDataSet(n, rec), std::runtime_error);
        EXPECT_THROW(other.xls.WriteDataSet(1, 1, rec), std::runtime_error);
        std::uint32_t gone = 1;
        EXPECT_THROW(other.xls.DeleteDataSetRow(gone), std::runtime_error);
        otherMessages.shown.clear();
        EXPECT_FALSE(other.xls.SaveExcelFile());
        ASSERT_EQ(otherMessages.shown.size(), 1u);
        EXPECT_TRUE(otherMessages.shown[0].text.contains("read-only"));
    }
    // The holder still saves; once it lets go, the other opens the workbook for writing.
    store.xls.Copy2ExcelAsString(1, "mine", 2, 53);
    ASSERT_TRUE(store.xls.SaveExcelFile());
    EXPECT_EQ(readBook(file).sheet(0).text(1, 52), "mine");
    store.jobs.CurrentJob.ExcelFileName = path("next.xls");
    ASSERT_TRUE(store.xls.OpenExcelFile());
    EXPECT_FALSE(QFile::exists(file + ".lock"));
    JobStore other(otherRegistry, otherMask, otherMessages);
    other.settings.ProgramFile = store.settings.ProgramFile;
    other.settings.ReadParamsFromRegistry();
    ASSERT_TRUE(other.LoadFieldMappings());
    other.jobs.CurrentJob.ExcelFileName = file;
    otherMessages.shown.clear();
    ASSERT_TRUE(other.xls.OpenExcelFile());
    EXPECT_FALSE(other.xls.ReadOnly());
    EXPECT_TRUE(otherMessages.shown.empty());
    ASSERT_TRUE(other.xls.SaveExcelFile());
}

TEST_F(XlsFormTest, AWorkbookThatCannotBeWrittenIsNotOpened) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write anything";
    const QString file = path("readonly.xls");
    writeThree(file);
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
    EXPECT_FALSE(openJob(file));
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_TRUE(messages.shown[0].text.contains("cannot be written")) << messages.shown[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(file + ".lock"));
}

// The notes of a job workbook as python3-xlrd reads them: "row,col: note | text of its cell".
QStringList notesOf(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, xlrd\n"
                            "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
                            "for (r, c), n in sorted(s.cell_note_map.items()):\n"
                            "    print('%d,%d: %s | %s' % (r, c, n.text, s.cell_value(r, c)))\n"),
             file});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// A record that the mask inserts before others leaves every note on the cell it was written to,
// and a saved workbook keeps what the user added in the spreadsheet program.
TEST_F(XlsFormTest, ARecordInsertedBeforeOthersKeepsTheirNotesOnTheirCells) {
    for (const QString program : {"calc", "gnumeric"}) {
        SCOPED_TRACE(program.toStdString());
        const QString file = path(program + "_features.xls");
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(QE_SOURCE_DIR "/tests/platform/xls/fixtures/") + program + "_features.xls", file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        const QStringList before = notesOf(file);
        ASSERT_EQ(before.size(), 3); // on the descriptions of three records
        messages.shown.clear();
        ASSERT_TRUE(openJob(file));
        DATASET rec;
        rec.Field[1] = "Eisenzeit";
        rec.Field[4] = "Neuer Fund";
        std::uint32_t n = 2; // before record 2, and so before every noted record
        ASSERT_TRUE(store.xls.AppendDataSet(n, rec));
        store.xls.UpdateIndex();
        ASSERT_TRUE(store.xls.SaveExcelFile());
        EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text.toStdString();

        QStringList moved;
        for (const QString& note : before) {
            const int row = note.section(u',', 0, 0).toInt();
            moved << QString::number(row >= 2 ? row + 1 : row) + u',' + note.section(u',', 1);
        }
        EXPECT_EQ(notesOf(file), moved);
        EXPECT_EQ(readBook(file).sheet(0).text(2, 3), "Neuer Fund");
    }
}

// What a deleted record takes along that the user added (a note, a web link) is said once, at the
// save that writes it.
TEST_F(XlsFormTest, ASaveSaysOnceWhatADeletedRecordTookAlong) {
    const QString file = path("features.xls");
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(QE_SOURCE_DIR "/tests/platform/xls/fixtures/calc_features.xls"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(openJob(file));
    ASSERT_TRUE(store.xls.SaveExcelFile());
    EXPECT_TRUE(messages.shown.empty()); // opening and saving loses nothing

    std::uint32_t n = 7; // the record in row 8, whose description has a note
    ASSERT_TRUE(store.xls.DeleteDataSetRow(n));
    store.xls.UpdateIndex();
    ASSERT_TRUE(store.xls.SaveExcelFile());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].type, MsgDlgType::Warning);
    EXPECT_TRUE(messages.shown[0].text.contains("the note on cell V8 was removed with its row"))
        << messages.shown[0].text.toStdString();
    ASSERT_TRUE(store.xls.SaveExcelFile());
    EXPECT_EQ(messages.shown.size(), 1u);

    n = 5; // a web link on its cell W6
    ASSERT_TRUE(store.xls.DeleteDataSetRow(n));
    ASSERT_TRUE(store.xls.SaveExcelFile());
    ASSERT_EQ(messages.shown.size(), 2u);
    EXPECT_TRUE(messages.shown[1].text.contains("the web link on cell W6 was removed with its row"))
        << messages.shown[1].text.toStdString();
    EXPECT_FALSE(messages.shown[1].text.contains("V8"));
    EXPECT_EQ(notesOf(file).size(), 2); // of the three
}

// A job workbook that a user edited and saved in LibreOffice Calc or Gnumeric opens with its
// records as the program showed them, and saves without a word.
TEST_F(XlsFormTest, AJobWorkbookSavedByLibreOfficeOrGnumericOpensWithItsRecords) {
    for (const QString program : {"calc", "gnumeric"}) {
        SCOPED_TRACE(program.toStdString());
        const QString file = path(program + ".xls");
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(QE_SOURCE_DIR "/tests/platform/xls/fixtures/") + program + "_job.xls", file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        messages.shown.clear();
        ASSERT_TRUE(openJob(file));
        EXPECT_TRUE(messages.shown.empty());
        EXPECT_EQ(store.xls.RecordCount, 14u); // with the empty row and the row of merged cells

        DATASET rec;
        store.xls.ReadDataSet(2, 1, rec);
        EXPECT_EQ(rec.Field[4], "Grabhügel Nr. 3 – Nachbestattung 0");
        EXPECT_EQ(rec.Field[7], "17.5");
        EXPECT_EQ(rec.Field[12], "35"); // a formula's result
        EXPECT_EQ(rec.Field[20], "06.01.2024");
        EXPECT_EQ(rec.Field[22].size(), 9299); // the long text whole, without its trailing blank
        EXPECT_EQ(rec.Field[24], "Grabhügel Nr. 3 – Nachbestattung 0 / Bronzezeit");
        const xls::Workbook before = store.xls.DataXlsFile;
        rec.Field[25] = "Gräberfeld";
        ASSERT_TRUE(store.xls.WriteDataSet(2, 1, rec));
        ASSERT_TRUE(store.xls.SaveExcelFile());
        EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text.toStdString(); // nothing is left out

        const xls::Workbook saved = readBook(file);
        EXPECT_EQ(saved.sheet(0).text(2, 24), "Gräberfeld");
        // Every other cell is as it was, the long text with its trailing blank too.
        EXPECT_EQ(saved.sheet(0).text(2, 21), rec.Field[22] + u' ');
        const xls::Sheet &was = before.sheet(0), &is = saved.sheet(0);
        ASSERT_EQ(is.lastRow(), was.lastRow());
        for (int r = 0; r <= was.lastRow(); ++r)
            for (int c = 0; c <= std::max(was.lastCol(), is.lastCol()); ++c) {
                if (r == 2 && c == 24) continue;
                EXPECT_EQ(is.cellType(r, c), was.cellType(r, c)) << r << "," << c;
                EXPECT_EQ(is.text(r, c), was.text(r, c)) << r << "," << c;
            }
        EXPECT_EQ(saved.sheet(0).text(12, 3), "陶器の破片 0");
        EXPECT_TRUE(saved.losses().isEmpty());
    }
}

TEST_F(XlsFormTest, Copy2ExcelStoresByKind) {
    const QString file = path("cells.xls");
    writeJob(file, {});
    ASSERT_TRUE(openJob(file));
    struct Case {
        int kind;
        const char* text;
        xls::CellType type;
        const char* shown;
    };
    const Case cases[] = {
        {0, "007", xls::CellType::Text, "007"}, {1, "007", xls::CellType::Number, "7"},
        {2, "12", xls::CellType::Number, "12"}, {1, "000", xls::CellType::Number, "0"},
        {1, "", xls::CellType::Empty, ""},      {2, " ", xls::CellType::Text, " "},
        {7, "9", xls::CellType::Empty, ""},
    };
    int row = 2;
    for (const Case& c : cases) {
        store.xls.Copy2Excel(c.kind, 3, row, 1, QString::fromLatin1(c.text));
        const xls::Sheet& s = store.xls.DataXlsFile.sheet(2);
        EXPECT_EQ(s.value(row - 1, 0).type, c.type) << c.kind << " " << c.text;
        EXPECT_EQ(s.text(row - 1, 0), QString::fromLatin1(c.shown)) << c.kind << " " << c.text;
        ++row;
    }
    EXPECT_THROW(store.xls.Copy2Excel(1, 3, row, 1, "12a"), ConvertError);
    EXPECT_THROW(store.xls.Copy2ExcelAsIntegerX(3, "1.5", row, 1), ConvertError);
    QString text;
    store.xls.CopyFromExcelData(3, text, 3, 1);
    EXPECT_EQ(text, "7");
    store.xls.Copy2ExcelAsTrueInteger(3, 42, row, 1);
    EXPECT_EQ(store.xls.CellText(3, row, 1), "42");
}

} // namespace
