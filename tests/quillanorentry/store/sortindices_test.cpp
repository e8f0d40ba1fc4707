// Tests of the sort indices: every order on a small job of known order, the "Indices" sheet, the
// rebuild of all orders and the bounds of GetRowOfSortPosition.
#include <stdexcept>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "store_fixture.h"

using namespace storetest;

namespace {

// Six records whose orders all differ. Plates 7 and 10 (007 < 010), dates across a year end
// (31.12.2012 before 01.02.2013), one empty co-worker (a blank, before every name).
std::vector<Row> sixRecords() {
    const auto rec = [](const char* worker, const char* batch, const char* quote, const char* plate,
                        const char* plateLetter, const char* figure, const char* site, const char* complex,
                        const char* date, const char* time) {
        // recordRow puts each value in the column of its field number. The leading "'" keeps
        // worker, quote, plate letter, site, date and time as text cells, so a date such as
        // "01.02.2013" is never turned into a number. Batch, plate, figure and complex have no
        // "'", so as whole numbers they become number cells.
        return recordRow({{54, QStringLiteral("'") + worker},
                          {55, batch},
                          {53, QStringLiteral("'") + quote},
                          {39, "'T"},
                          {37, plate},
                          {38, QStringLiteral("'") + plateLetter},
                          {40, figure},
                          {26, "'AT"},
                          {27, "'R1"},
                          {28, QStringLiteral("'") + site},
                          {29, complex},
                          {56, QStringLiteral("'") + date},
                          {57, QStringLiteral("'") + time}});
    };
    // The trailing numbers are the records' running numbers, which are also their data rows. Every
    // expected Order below lists these numbers.
    return {
        rec("bob", "1", "Q1", "10", "", "1", "S0", "5", "01.02.2013", "10:00:00"),   // 1
        rec("anna", "1", "Q1", "7", "", "2", "S1", "12", "31.12.2012", "09:00:00"),  // 2
        rec("carl", "1", "Q0", "7", "b", "1", "S1", "5", "31.12.2012", "08:00:00"),  // 3
        rec("anna", "1", "Q1", "7", "a", "3", "S1", "13", "15.06.2012", "12:00:00"), // 4
        rec("", "2", "Q2", "3", "", "1", "S1", "5", "01.01.2014", "00:00:01"),       // 5
        rec("anna", "1", "Q1", "7", "", "1", "S2", "5", "20.06.2012", "11:00:00"),   // 6
    };
}

class SortIndicesTest : public StoreTest {
protected:
    // Each test starts from a freshly written and opened job with these six records and empty
    // Indices and OrphanImages sheets.
    void SetUp() override {
        StoreTest::SetUp();
        file = path("sort.xls");
        writeJob(file, sixRecords());
        ASSERT_TRUE(openJob(file));
    }

    // Switches the current order as a side effect, so later navigation and lookups in the same
    // test use it. It then maps positions 1..SortRowCount to rows; an order whose index is not
    // built throws out_of_range.
    std::vector<std::uint32_t> order(std::uint8_t sortOrder) {
        store.xls.SortOrder[0] = sortOrder;
        std::vector<std::uint32_t> rows;
        for (std::uint32_t p = 1; p <= store.xls.SortRowCount; ++p)
            rows.push_back(store.xls.GetRowOfSortPosition(p));
        return rows;
    }

    // col is 1-based as in the sheet, hence col - 1. Row 0 holds the titles and is skipped. Empty
    // cells are dropped, so the result has one entry per sorted record.
    std::vector<std::uint32_t> indicesColumn(const xls::Workbook& book, int col) {
        std::vector<std::uint32_t> rows;
        const xls::Sheet& s = book.sheet(1);
        for (int r = 1; r <= s.lastRow(); ++r)
            if (!s.text(r, col - 1).isEmpty()) rows.push_back(s.text(r, col - 1).toUInt());
        return rows;
    }

    QString file;
};

using Order = std::vector<std::uint32_t>;

TEST_F(SortIndicesTest, EveryOrderSortsByItsKeys) {
    store.xls.SortOrder[0] = soComplex;
    store.xls.SortAllIndices();
    // SortAllIndices goes through every order but leaves the current one as it found it.
    EXPECT_EQ(store.xls.SortOrder[0], soComplex); // the order current before
    EXPECT_EQ(store.xls.SortRowCount, 6u);

    // Record 5's blank co-worker sorts before every name, and anna's three records come before
    // bob's and carl's.
    EXPECT_EQ(order(soWorker), (Order{5, 6, 2, 4, 1, 3}));
    // Q0 (record 3) comes first and Q2 (record 5) last. Within Q1, the plate-7 records 6, 2 and 4
    // come before record 1 on plate 10.
    EXPECT_EQ(order(soQuote), (Order{3, 6, 2, 4, 1, 5}));
    EXPECT_EQ(order(soQuoteByComplex), (Order{3, 2, 6, 4, 1, 5}));
    EXPECT_EQ(order(soComplex), (Order{3, 1, 2, 4, 6, 5}));
    // Dates compare as dates, not as text: as text "01.02.2013" would come before "15.06.2012". On
    // the shared date 31.12.2012, the time puts 08:00 (record 3) before 09:00 (record 2).
    EXPECT_EQ(order(soDateTime), (Order{4, 6, 3, 2, 1, 5}));
    // Without an index, each position is its own row.
    EXPECT_EQ(order(soUnsorted), (Order{1, 2, 3, 4, 5, 6}));

    // The order without the plate letter replaces order 4's index until that is rebuilt.
    store.xls.SortOrder[0] = soQuoteByComplex;
    // Under this order, record 4 with plate letter "a" moves ahead of record 6.
    store.xls.SortRowsByQuoteByComplex_TAlpha();
    EXPECT_EQ(order(soQuoteByComplex), (Order{3, 2, 4, 6, 1, 5}));
    store.xls.SortRowsByQuoteByComplex();
    EXPECT_EQ(order(soQuoteByComplex), (Order{3, 2, 6, 4, 1, 5}));
}

TEST_F(SortIndicesTest, TheIndicesSheetHoldsTitlesAndRecordNumbersAndIsSaved) {
    store.xls.SortAllIndices();
    store.xls.SortRowsByQuoteByComplex_TAlpha();
    ASSERT_TRUE(store.xls.SaveExcelFile());
    const xls::Workbook saved = readBook(file);
    const xls::Sheet& indices = saved.sheet(1);
    const char* titles[] = {"Bearbeiter ",        "Quote ",   "QuoteByComplex ",
                            "QuoteByComplex_TA ", "Complex ", "DateTime "};
    for (int c = 0; c < 6; ++c) {
        const QString title = indices.text(0, c);
        EXPECT_TRUE(title.startsWith(QString::fromLatin1(titles[c]))) << title.toStdString();
        // followed by the date and time of the sort, "dd.MM.yyyy hh:mm:ss"
        EXPECT_EQ(title.size(), int(strlen(titles[c])) + 19) << title.toStdString();
    }
    // Columns 1 to 6 follow the titles above. Column 4 holds the order that
    // SortRowsByQuoteByComplex_TAlpha wrote at the start of this test.
    EXPECT_EQ(indicesColumn(saved, 1), (Order{5, 6, 2, 4, 1, 3}));
    EXPECT_EQ(indicesColumn(saved, 2), (Order{3, 6, 2, 4, 1, 5}));
    EXPECT_EQ(indicesColumn(saved, 3), (Order{3, 2, 6, 4, 1, 5}));
    EXPECT_EQ(indicesColumn(saved, 4), (Order{3, 2, 4, 6, 1, 5}));
    EXPECT_EQ(indicesColumn(saved, 5), (Order{3, 1, 2, 4, 6, 5}));
    EXPECT_EQ(indicesColumn(saved, 6), (Order{4, 6, 3, 2, 1, 5}));
    // Record numbers are stored as number cells, not as text.
    EXPECT_EQ(indices.value(1, 0).type, xls::CellType::Number);
    // The running numbers were rewritten by the rebuild.
    EXPECT_EQ(saved.sheet(0).text(6, 34), "6");

    // During the sort, status bar 1 panel 0 showed "Sorting..."; afterwards it holds the image
    // path label and panel 1 is cleared.
    EXPECT_TRUE(mask.statusLog.contains("1/0:Sorting..."));
    EXPECT_EQ((mask.status[{1, 0}]), "Image Path: ");
    EXPECT_EQ((mask.status[{1, 1}]), "");
}

// A record costs one save: the rebuild that follows it leaves the saving to its caller.
TEST_F(SortIndicesTest, TheRebuildWritesNothingToTheFile) {
    QFile before(file);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    const QDateTime modified = QFileInfo(file).lastModified();
    // Record 1's quote is changed in memory only. A save made by the rebuild would therefore
    // change the file's bytes.
    store.xls.Copy2ExcelAsString(1, "changed", 2, 53);
    store.xls.SortAllIndices();
    QFile after(file);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_EQ(QFileInfo(file).lastModified(), modified);
    // Shows that the rebuild did run even though nothing was written.
    EXPECT_TRUE(store.xls.IndexBuilt(soQuote));
}

TEST_F(SortIndicesTest, RowsOfDeletedRecordsLeaveTheIndices) {
    store.xls.SortAllIndices();
    // Deleting 2 first would move the old record 6 into row 5, so the second call would delete the
    // wrong record.
    for (std::uint32_t n : {5u, 2u}) { // the later one first, so that both are the records meant
        std::uint32_t gone = n;
        ASSERT_TRUE(store.xls.DeleteDataSetRow(gone));
    }
    // Renumbers the running numbers after the deletions, before the indices are rebuilt.
    store.xls.UpdateIndex();
    store.xls.SortAllIndices();
    ASSERT_TRUE(store.xls.SaveExcelFile());
    EXPECT_EQ(store.xls.SortRowCount, 4u);
    const xls::Workbook saved = readBook(file);
    // Column 4 is left out because SortAllIndices does not write it; only its own sort does.
    for (int col : {1, 2, 3, 5, 6}) {
        const Order rows = indicesColumn(saved, col);
        EXPECT_EQ(rows.size(), 4u) << "column " << col;
        for (std::uint32_t r : rows)
            EXPECT_LE(r, 4u) << "column " << col;
    }
    // Records 1, 3, 4, 6 are now 1, 2, 3, 4.
    EXPECT_EQ(order(soDateTime), (Order{3, 4, 2, 1}));
}

TEST_F(SortIndicesTest, PositionsOutsideAnIndexAreRefused) {
    store.xls.SortAllIndices();
    store.xls.SortOrder[0] = soQuote;
    // In quote order, the last position holds record 5 (Q2).
    EXPECT_EQ(store.xls.GetRowOfSortPosition(6), 5u);
    EXPECT_THROW(store.xls.GetRowOfSortPosition(7), std::out_of_range);
    EXPECT_THROW(store.xls.GetRowOfSortPosition(0), std::out_of_range);
    store.xls.SortOrder[0] = soUnsorted;
    // The unsorted order maps any position above 0 to itself, even beyond the six records.
    EXPECT_EQ(store.xls.GetRowOfSortPosition(7), 7u);
    EXPECT_THROW(store.xls.GetRowOfSortPosition(0), std::out_of_range);
}

TEST_F(SortIndicesTest, AnIndexNotBuiltSinceOpeningIsRefused) {
    store.xls.SortAllIndices();
    ASSERT_TRUE(openJob(file)); // the indices belong to the workbook as it was
    // Reopening resets the current order to unsorted and forgets every built index.
    EXPECT_EQ(store.xls.SortOrder[0], soUnsorted);
    EXPECT_FALSE(store.xls.IndexBuilt(soQuote));
    store.xls.SortOrder[0] = soQuote;
    EXPECT_THROW(store.xls.GetRowOfSortPosition(1), std::out_of_range);
    // Reading the first record falls back to the stored order.
    store.xls.ReadFirstRecord(store.records.ActualDataSet);
    EXPECT_EQ(store.xls.SortOrder[0], soUnsorted);
    EXPECT_EQ(store.xls.CurrentRow, 1u);
}

TEST_F(SortIndicesTest, NavigationFollowsTheCurrentOrder) {
    store.xls.SortOrder[0] = soDateTime;
    store.xls.SortAllIndices();
    DATASET& rec = store.records.ActualDataSet;
    store.xls.ReadFirstRecord(rec);
    // The earliest date, 15.06.2012, belongs to record 4. RecordPosition is passed by reference
    // and moved to the next position.
    EXPECT_EQ(store.xls.CurrentRow, 4u);
    EXPECT_EQ(rec.Field[56], "15.06.2012");
    store.xls.ReadNextRecord(store.xls.RecordPosition, rec);
    EXPECT_EQ(store.xls.CurrentRow, 6u);
    store.xls.ReadLastRecord(rec);
    // The latest date, 01.01.2014, belongs to record 5.
    EXPECT_EQ(store.xls.CurrentRow, 5u);
    EXPECT_EQ(rec.Field[56], "01.01.2014");
}

TEST_F(StoreTest, SortingAJobWithoutRecordsWritesOnlyTheTitles) {
    const QString file = path("empty.xls");
    writeJob(file, {});
    ASSERT_TRUE(openJob(file));
    store.xls.SortAllIndices();
    ASSERT_TRUE(store.xls.SaveExcelFile());
    // With no records, every index is empty and only the title row is written.
    EXPECT_EQ(store.xls.SortRowCount, 0u);
    const xls::Workbook saved = readBook(file);
    const xls::Sheet& indices = saved.sheet(1);
    EXPECT_EQ(indices.lastRow(), 0);
    EXPECT_TRUE(indices.text(0, 0).startsWith("Bearbeiter "));
    EXPECT_TRUE(indices.text(0, 3).isEmpty()); // written by its own sort only
    store.xls.SortOrder[0] = soQuote;
    // Position 1 already lies beyond an index of zero records.
    EXPECT_THROW(store.xls.GetRowOfSortPosition(1), std::out_of_range);
    store.xls.ReadFirstRecord(store.records.ActualDataSet); // nothing to show, nothing fails
    EXPECT_EQ(store.xls.CurrentRow, 0u);
}

} // namespace
