// The job workbook store (TXLSForm): the job's workbook in memory, its cells and records, the
// running numbers and the sort indices.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <QString>

#include "platform/files/filelock.h"
#include "platform/xls/workbook.h"

class JobStore;
struct DATASET;

// The texts of the workbook window's translation table that the store uses (English by default;
// the application puts in those of the active language).
struct XLSFormTexts {
    QString IDS_7 = QStringLiteral("Sorting...");
    QString IDS_9 = QStringLiteral("Image Path: ");
    QString IDS_19 = QStringLiteral("Strf");
    QString IDS_20 = QStringLiteral("1");
    QString IDS_21 = QStringLiteral("Excel File");
    QString IDS_22 = QStringLiteral(".xls");
};

// Sort orders: the value of SortOrder[0].
enum SortOrders : std::uint8_t {
    soWorker = 0,
    soComplex = 1,
    soDateTime = 2,
    soQuote = 3,
    soQuoteByComplex = 4,
    soUnsorted = 6,
};

// The workbook window of the program, never shown: the store's operations on the job workbook.
// Owned by the JobStore, whose record variables, field mappings, settings and job list it uses.
// Sheets, rows and columns are numbered from 1 as the program numbers them; record n is data row
// n + 1 of sheet 1.
class TXLSForm {
public:
    explicit TXLSForm(JobStore& store);

    XLSFormTexts Texts;

    xls::Workbook DataXlsFile;     // the current job's workbook
    std::uint32_t RecordCount = 0; // data rows of sheet 1 below the header
    QString RecordCountText = QStringLiteral("0");
    std::uint32_t RecordPosition = 0; // position of the shown record in the current sort order
    std::uint32_t CurrentRow = 0;     // record number of the shown record

    // [0] the current order, [1] the order kept while all indices are rebuilt.
    std::array<std::uint8_t, 2> SortOrder{soUnsorted, soUnsorted};
    std::uint32_t SortRowCount = 0; // records that the indices cover

    // Opens the current job's workbook, or creates it from the header template when it does not
    // exist; prepares ActualDataSet as the template of the next entry. A workbook or template that
    // cannot be read or written is reported and gives false. Opening writes nothing to the
    // workbook: it locks it (a lock file beside it) and checks that it can be written, and removes
    // the temporary files that a run killed while it saved the job left beside it (only with the
    // lock: never those of a run that still works). A workbook that another program holds is
    // opened read-only when the user says so, else not at all.
    bool OpenExcelFile();
    // The workbook was opened read-only: its records are not written and it is never saved.
    bool ReadOnly() const { return readOnly_; }
    // Loads the header template into DataXlsFile; a missing or damaged template is reported, false.
    bool ReadHeader();
    // Writes the whole workbook to the current job's file through an atomic rewrite; a failure is
    // reported, leaves the old file as it was and gives false. The first save after an open says
    // what of the loaded workbook a save leaves out, when anything. A workbook opened read-only or
    // locked by another program is not saved (reported, false), nor one whose open failed.
    bool SaveExcelFile();
    // The workbook in memory with its counts, positions and sort indices, as a change that must
    // reach the file before anything else happens is taken back when its save fails.
    struct Snapshot {
        xls::Workbook book;
        std::uint32_t recordCount = 0, recordPosition = 0, currentRow = 0, sortRowCount = 0;
        std::array<std::uint8_t, 2> sortOrder{};
        std::array<std::vector<std::uint32_t>, 5> index;
        std::array<bool, 5> built{};
        bool changed = false; // ChangeFlags[0]
    };
    Snapshot TakeSnapshot() const;
    void RestoreSnapshot(Snapshot snapshot);
    // Rewrites column 35 of every data row with its running number and sets RecordCount.
    void UpdateIndex();
    // Deletes a row of sheet 1; true when the row count dropped by one.
    bool DeleteRowFromExcel(int row);

    void CopyFromExcelData(int sheet, QString& text, int row, int col) const;
    QString CellText(int sheet, int row, int col) const;
    // kind 0 text, 1 number, 2 integer; other kinds write nothing.
    void Copy2Excel(int kind, int sheet, int row, int col, const QString& text);
    void Copy2ExcelAsString(int sheet, const QString& text, int row, int col);
    // Leading zeros stripped, checked to be a whole number (ConvertError otherwise; the empty text
    // and a single blank pass), stored so that a whole number becomes a number cell.
    void Copy2ExcelAsNumberX(int sheet, const QString& text, int row, int col);
    void Copy2ExcelAsIntegerX(int sheet, const QString& text, int row, int col);
    void Copy2ExcelAsTrueInteger(int sheet, qint64 value, int row, int col);

    // Reads record n of the sheet into rec, lets the mask locate the image of rec and
    // copies rec into ShownDataSet; returns whether the image was found. n = 0 (the header row)
    // reads nothing and gives false.
    bool ReadDataSet(std::uint32_t n, int sheet, DATASET& rec);
    // Reads record n of the sheet into rec as ReadDataSet does, for a walk that never uses the
    // image: no lookup, and ShownDataSet stays. False for n = 0.
    bool ReadDataSetFields(std::uint32_t n, int sheet, DATASET& rec);
    // The same for the fields given alone (each as the whole record's reading gives it), for a
    // walk that compares records by a few fields; rec's other fields stay as they are.
    bool ReadDataSetFields(std::uint32_t n, int sheet, DATASET& rec, std::span<const int> fields);
    // The most characters a cell of the workbook format holds.
    static constexpr int kMaxCellText = 32767;
    // Brings rec's fields into the form in which the workbook gives them back once the record is
    // written: the numbers of number fields as numbers (no leading zeros, no sign), then padded to
    // the reader's fixed widths (complex 4, figures 2, plate 3, batch 2). An image named from the
    // record so is found again under the record read back.
    void AsReadBack(DATASET& rec) const;
    // The three record writers throw std::runtime_error while the workbook is open read-only.
    // Writes rec over record n of the sheet, touching only the cells whose text changes. Every
    // field is checked before any cell is written: a "#" or "Int" field that is no whole number
    // throws ConvertError, a field longer than a cell holds std::length_error, and the row stays
    // as it was. n = 0 (the header row) writes nothing.
    bool WriteDataSet(std::uint32_t n, int sheet, const DATASET& rec);
    // Runs the writers' checks of rec as it would be written over record n of sheet 1 (0: into a
    // new row) and throws as they would; writes nothing. A save calls it before an image moves.
    void CheckRecord(const DATASET& rec, std::uint32_t n = 0) const;
    // Inserts rec as record n of sheet 1 (data row n + 1): the records from n on move down by one,
    // so none is overwritten. n is the new record's running number as the inserting caller counts
    // and shows it, one past the record it goes after. Sets ChangeFlags[0]. n = 0 writes nothing
    // and gives false.
    bool AppendDataSet(std::uint32_t& n, const DATASET& rec);
    // Deletes the row of the record with running number nIndex (data row nIndex + 1); a number
    // below 1 would hit the header row and is refused (false). Sets ChangeFlags[0] when deleted.
    bool DeleteDataSetRow(std::uint32_t& nIndex);

    // Record navigation in the current sort order; each shows the position (CurrentRow, reading
    // the record into rec, CopyDataSetToMaskBuffer, ShownDataSet). A position beyond the records
    // shows the last one; with no records nothing is read and CurrentRow is 0.
    void ReadFirstRecord(DATASET& rec);
    void ReadPreviousRecord(DATASET& rec);
    void ReadNextRecord(std::uint32_t& pos, DATASET& rec);
    void ReadLastRecord(DATASET& rec);

    // The search entry point of the mask's search button: does nothing.
    bool FindItem();

    // Each rebuilds its order's index from the data sheet and writes its column of "Indices".
    void SortRowsByWorker();
    void SortRowsByQuote();
    void SortRowsByQuoteByComplex();
    void SortRowsByQuoteByComplex_TAlpha();
    void SortRowsByComplex();
    void SortRowsByDateTime();
    // Rebuilds every index but the one without the plate letter and renumbers the records. It does
    // not save: the caller saves once for the change that called for the rebuild.
    void SortAllIndices();

    // The record number at 1-based position p of the current order (p itself when unsorted).
    // Throws std::out_of_range for p = 0 and, in a sorted order, for a p beyond its index.
    std::uint32_t GetRowOfSortPosition(std::uint32_t p) const;
    // Whether the index of an order (0 to 4) has been built since the workbook was opened.
    bool IndexBuilt(std::uint8_t order) const;

private:
    // The reader's zero padding of the number fields the program needs at fixed widths.
    static void padNumberFields(DATASET& rec);
    static void padNumberField(DATASET& rec, int field);
    struct CellWrite {
        int col;  // 0-based
        int kind; // as Copy2Excel
        QString text;
    };
    enum class SortKind { Worker, Quote, QuoteByComplex, QuoteByComplexTA, Complex, DateTime };
    class RankCache;

    xls::Sheet& sheetAt(int sheet);
    const xls::Sheet& sheetAt(int sheet) const;
    bool ensureJobSheets();
    void resetIndices();
    void setRecordCount(std::uint32_t count);
    // Checks every field of rec against the cells of the 0-based row (an empty row when sheet is
    // null) and lists the writes; throws ConvertError before anything is written.
    std::vector<CellWrite> planRecordWrite(const xls::Sheet* sheet, int row, const DATASET& rec) const;
    void applyRecordWrite(int sheet, int row, const std::vector<CellWrite>& writes);
    void showPosition(std::uint32_t& p, DATASET& rec);
    void report(const QString& text);
    // Takes the lock of file for writing; a lock held elsewhere is reported, false.
    bool lockForWriting(const QString& file);
    // Locks an existing workbook at opening; asks for read-only when another program holds it.
    bool lockForOpening(const QString& file);
    // Throws std::runtime_error while the workbook is open read-only.
    void refuseWhenReadOnly() const;

    void sortBy(SortKind kind, RankCache& ranks);
    void sortOne(SortKind kind);

    JobStore& store_;
    // Indices of orders 0 to 4, 1-based (element 0 unused).
    std::array<std::vector<std::uint32_t>, 5> index_;
    std::array<bool, 5> built_{};

    files::DocumentLock lock_;
    bool readOnly_ = false;
    QString readOnlyFile_;
    QString refusedFile_;    // whose open failed: the workbook in memory is not its
    QStringList lossesTold_; // what the workbook layer could not keep, said once each
};
