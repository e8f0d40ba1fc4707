// The job workbook store: opening, saving, cells, records and navigation.
#include "quillanorentry/store/xlsform.h"

#include <algorithm>
#include <stdexcept>

#include <QFileInfo>

#include "common/numbers.h"
#include "common/strings.h"
#include "platform/files/files.h"
#include "quillanorentry/store/jobstore.h"

namespace {

// Name of the second sheet, which holds one column of record numbers per sort order;
// ensureJobSheets adds it with a number appended when an earlier sheet already has the name.
const QString kIndicesSheet = QStringLiteral("Indices");
// The program name recorded in the document lock, so another instance that finds the lock can say
// who holds it.
const QString kProgram = QStringLiteral("QuillanorEntry");
// Name of the third sheet of every job workbook; it is added like the Indices sheet.
const QString kOrphanSheet = QStringLiteral("OrphanImages");

// The checks of Copy2ExcelAsNumberX: the text as it will be stored.
QString checkedWholeNumber(const QString& text) {
    // Strips leading zeros, then lets Str2IntStrict throw ConvertError for text that is no whole
    // number, so no cell is written with it; "0042" is returned as "42".
    QString s = text;
    StripLeadingZeros(s);
    bool ok = false;
    Str2IntStrict(s, 10, ok); // throws ConvertError for text that is no whole number
    return s;
}

} // namespace

// Holds a reference to the job store: the store must outlive the form.
TXLSForm::TXLSForm(JobStore& store) : store_(store) {}

// Sheets are numbered from 1 here (1 data, 2 Indices, 3 OrphanImages) and from 0 in the workbook.
xls::Sheet& TXLSForm::sheetAt(int sheet) {
    return DataXlsFile.sheet(sheet - 1);
}

const xls::Sheet& TXLSForm::sheetAt(int sheet) const {
    return DataXlsFile.sheet(sheet - 1);
}

// An error dialog with only an OK button; its answer is not used.
void TXLSForm::report(const QString& text) {
    store_.messages().MessageDlg(text, MsgDlgType::Error, mbOK);
}

// Keeps the count's text in step with the count: every change of RecordCount goes through here.
void TXLSForm::setRecordCount(std::uint32_t count) {
    RecordCount = count;
    RecordCountText = QString::number(count);
}

// Copies the workbook, the counts, the position, every index array with its built flag, and the
// first change flag, so that RestoreSnapshot can undo a failed change as a whole.
TXLSForm::Snapshot TXLSForm::TakeSnapshot() const {
    return Snapshot{DataXlsFile, RecordCount,  RecordPosition,
                    CurrentRow,  SortRowCount, SortOrder,
                    index_,      built_,       store_.records.ChangeFlags[0]};
}

// Goes through setRecordCount so that RecordCountText matches the restored count.
void TXLSForm::RestoreSnapshot(Snapshot snapshot) {
    DataXlsFile = std::move(snapshot.book);
    setRecordCount(snapshot.recordCount);
    RecordPosition = snapshot.recordPosition;
    CurrentRow = snapshot.currentRow;
    SortRowCount = snapshot.sortRowCount;
    SortOrder = snapshot.sortOrder;
    index_ = std::move(snapshot.index);
    built_ = snapshot.built;
    store_.records.ChangeFlags[0] = snapshot.changed;
}

// Indices built for an earlier workbook would name its rows, so every order is marked unbuilt
// until it is sorted again.
void TXLSForm::resetIndices() {
    for (auto& index : index_)
        index.clear();
    built_.fill(false);
    SortRowCount = 0;
    SortOrder = {soUnsorted, soUnsorted};
}

// The data sheet is followed by "Indices" and "OrphanImages"; missing ones are added.
bool TXLSForm::ensureJobSheets() {
    // Tries the plain name first, then the name with 1 to 99 appended; false when all of them are
    // taken.
    const auto add = [&](const QString& name) {
        if (DataXlsFile.addSheet(name)) return true;
        // The name is taken by an earlier sheet: a numbered one keeps the sheet order.
        for (int i = 1; i < 100; ++i)
            if (DataXlsFile.addSheet(name + QString::number(i))) return true;
        return false;
    };
    // Each step adds a sheet only while the workbook is short of it, so a one-sheet workbook gains
    // Indices and OrphanImages as sheets 2 and 3, and a three-sheet workbook is left as it is.
    if (DataXlsFile.sheetCount() < 1 && !add(QStringLiteral("Data"))) return false;
    if (DataXlsFile.sheetCount() < 2 && !add(kIndicesSheet)) return false;
    if (DataXlsFile.sheetCount() < 3 && !add(kOrphanSheet)) return false;
    return true;
}

// Replaces the workbook in memory with the header template from ParamsDir. The name is looked up
// whatever its letter case; when no file matches, the name as built is loaded so that the error
// names it.
bool TXLSForm::ReadHeader() {
    const QString name =
        files::withTrailingSep(store_.settings.ParamsDir) + QStringLiteral("QuillanorEntry.Header.xls");
    const QString existing = files::resolveCaseInsensitive(name);
    const xls::Result r = DataXlsFile.load(existing.isEmpty() ? name : existing);
    if (!r) {
        report(r.error.message);
        return false;
    }
    return true;
}

// A file opened read-only is refused first; the two names are compared by their lock files.
// Otherwise the lock is acquired: Taken allows the save, HeldElsewhere names the holder, and
// Failed falls through to the final report.
bool TXLSForm::lockForWriting(const QString& file) {
    if (readOnly_ &&
        files::DocumentLock::lockFileOf(file) == files::DocumentLock::lockFileOf(readOnlyFile_)) {
        report(QStringLiteral("The job workbook \"%1\" was opened read-only; the change is not saved.")
                   .arg(file));
        return false;
    }
    files::LockHolder holder;
    files::Result error;
    switch (lock_.acquire(file, kProgram, holder, error)) {
    case files::DocumentLock::Outcome::Taken:
        return true;
    case files::DocumentLock::Outcome::HeldElsewhere:
        report(QStringLiteral("The job workbook \"%1\" is not saved: it is open in %2.")
                   .arg(file, holder.describe()));
        return false;
    case files::DocumentLock::Outcome::Failed:
        break;
    }
    report(
        QStringLiteral("The job workbook \"%1\" cannot be locked for writing: %2").arg(file, error.message));
    return false;
}

// Clears the read-only state of any earlier workbook before deciding anew. When the file is held
// elsewhere and the user agrees, the file is opened read-only without a lock.
bool TXLSForm::lockForOpening(const QString& file) {
    readOnly_ = false;
    readOnlyFile_.clear();
    files::LockHolder holder;
    files::Result error;
    switch (lock_.acquire(file, kProgram, holder, error)) {
    case files::DocumentLock::Outcome::Taken:
        break;
    case files::DocumentLock::Outcome::HeldElsewhere: {
        const MsgDlgButton answer = store_.messages().MessageDlg(
            QStringLiteral("The job workbook \"%1\" is open in %2.\n\nOpen it read-only? Nothing can then be "
                           "saved to it.\n\nIf that program has ended, its lock file \"%3\" may be deleted.")
                .arg(file, holder.describe(), files::DocumentLock::lockFileOf(file)),
            MsgDlgType::Confirmation, mbYes | mbNo);
        // Any answer but Yes, including a dialog closed without one, cancels the opening.
        if (answer != mbYes) return false;
        readOnly_ = true;
        readOnlyFile_ = file;
        return true;
    }
    case files::DocumentLock::Outcome::Failed:
        report(QStringLiteral("The job workbook \"%1\" cannot be written: %2").arg(file, error.message));
        return false;
    }
    // The lock just taken is released again, so an open refused here leaves no lock behind.
    if (const files::Result writable = files::checkWritable(file); !writable) {
        lock_.release();
        report(QStringLiteral("The job workbook \"%1\" cannot be written: %2").arg(file, writable.message));
        return false;
    }
    // What a run killed while it saved the job left beside it: no one else writes the job while
    // this lock is held.
    files::removeStaleTemporaries(file);
    files::removeStaleTemporaries(BookmarkFileOf(file));
    return true;
}

// Saves only the current job's file, and only when it has a name, was not refused at opening, is
// not read-only and can be locked.
bool TXLSForm::SaveExcelFile() {
    const QString& path = store_.jobs.CurrentJob.ExcelFileName;
    if (path.isEmpty()) return false;
    if (!refusedFile_.isEmpty() &&
        files::DocumentLock::lockFileOf(path) == files::DocumentLock::lockFileOf(refusedFile_)) {
        // The workbook in memory is not that file's: it would overwrite the file with another job.
        report(
            QStringLiteral("The job workbook \"%1\" could not be opened; nothing is saved to it.").arg(path));
        return false;
    }
    if (!lockForWriting(path)) return false;
    // What a row insertion or deletion could not take along, said before the save that writes it.
    QStringList fresh;
    // Each loss is told once per opening: with A and B told, a save that finds A, B and C warns
    // only of C.
    for (const QString& loss : DataXlsFile.losses())
        if (!lossesTold_.contains(loss)) fresh << loss;
    if (!fresh.isEmpty()) {
        lossesTold_ << fresh;
        store_.messages().MessageDlg(
            QStringLiteral("Saving the job workbook \"%1\" changes what the program could not keep as it "
                           "was:\n%2")
                .arg(path, fresh.join(u'\n')),
            MsgDlgType::Warning, mbOK);
    }
    const xls::Result r = DataXlsFile.save(path);
    if (!r) {
        report(r.error.message);
        return false;
    }
    return true;
}

// The record count is the data sheet's row count minus the header row. The running numbers are
// then rewritten 1 to n, and a cell that already holds its number is left, keeping its format;
// with 4 rows, rows 1 to 3 get 1 to 3.
void TXLSForm::UpdateIndex() {
    xls::Sheet& data = sheetAt(1);
    setRecordCount(std::uint32_t(std::max(0, data.rowCount() - 1)));
    for (std::uint32_t n = 1; n <= RecordCount; ++n) {
        const int row = int(n); // 0-based row of record n
        const xls::CellValue v = data.value(row, fld::LfdNr - 1);
        if (v.type == xls::CellType::Number && v.number == double(n)) continue; // already right
        data.setInteger(row, fld::LfdNr - 1, n);
    }
}

// Row is the 1-based sheet row, and row 1 is the header. Success is judged by the row count
// falling by exactly one.
bool TXLSForm::DeleteRowFromExcel(int row) {
    if (row < 1) return false;
    xls::Sheet& data = sheetAt(1);
    const int before = data.rowCount();
    data.deleteRow(row - 1);
    return data.rowCount() == before - 1;
}

// Row and column are 1-based, like the sheet number.
void TXLSForm::CopyFromExcelData(int sheet, QString& text, int row, int col) const {
    text = CellText(sheet, row, col);
}

QString TXLSForm::CellText(int sheet, int row, int col) const {
    return sheetAt(sheet).text(row - 1, col - 1);
}

// Kind 0 writes text, 1 and 2 write a checked whole number, and any other kind writes nothing.
void TXLSForm::Copy2Excel(int kind, int sheet, int row, int col, const QString& text) {
    switch (kind) {
    case 0:
        Copy2ExcelAsString(sheet, text, row, col);
        break;
    case 1:
        Copy2ExcelAsNumberX(sheet, text, row, col);
        break;
    case 2:
        Copy2ExcelAsIntegerX(sheet, text, row, col);
        break;
    default:
        break;
    }
}

void TXLSForm::Copy2ExcelAsString(int sheet, const QString& text, int row, int col) {
    sheetAt(sheet).setText(row - 1, col - 1, text);
}

// A text that is no whole number throws ConvertError before the cell is touched.
void TXLSForm::Copy2ExcelAsNumberX(int sheet, const QString& text, int row, int col) {
    const QString s = checkedWholeNumber(text);
    sheetAt(sheet).setNumberFromText(row - 1, col - 1, s);
}

// An Int field is stored exactly like a number field.
void TXLSForm::Copy2ExcelAsIntegerX(int sheet, const QString& text, int row, int col) {
    Copy2ExcelAsNumberX(sheet, text, row, col);
}

void TXLSForm::Copy2ExcelAsTrueInteger(int sheet, qint64 value, int row, int col) {
    sheetAt(sheet).setInteger(row - 1, col - 1, value);
}

// An existing file is locked, loaded and given its job sheets, and its last record becomes the
// current one. A missing file is made from the header template and saved at once. Both paths then
// prepare the next record, numbered RecordCount + 1.
bool TXLSForm::OpenExcelFile() {
    RecordVariables& r = store_.records;
    JobHistory& job = store_.jobs.CurrentJob;
    QString f = job.ExcelFileName;
    // The file is found as Windows would find it, whatever the letter case of its name.
    const QString existing = f.isEmpty() ? QString() : files::resolveCaseInsensitive(f);
    // The name stored in the job, and its bookmark file, follow the spelling found on disk.
    if (!existing.isEmpty() && existing != f && files::existsFile(existing)) {
        f = existing;
        job.ExcelFileName = f;
        job.BookmarkFile = BookmarkFileOf(f);
    }

    // refusedFile_ is cleared only once this file's contents are in memory with their sheets;
    // after any earlier return SaveExcelFile still refuses the file.
    lossesTold_.clear();
    // Until the workbook in memory is this file's, no save may reach the file.
    refusedFile_ = f;
    if (!f.isEmpty() && files::existsFile(f)) {
        // After a read-only answer this returns true, and the file is loaded without a lock.
        if (!lockForOpening(f)) return false;
        const xls::Result loaded = DataXlsFile.load(f);
        if (!loaded) {
            // The lock is released on every failure after it was taken.
            lock_.release();
            report(loaded.error.message);
            return false;
        }
        if (!ensureJobSheets()) {
            lock_.release();
            report(
                QStringLiteral("The workbook \"%1\" cannot take the sheets \"Indices\" and \"OrphanImages\".")
                    .arg(f));
            return false;
        }
        refusedFile_.clear();
        resetIndices();
        UpdateIndex();
        // Also a workbook without records is named: the line must never go on naming the job
        // opened before it.
        store_.mask().ShowStatusText(2, 0, Texts.IDS_21);
        store_.mask().ShowStatusText(2, 1, f);
        if (RecordCount > 0) {
            // The last record becomes ActualDataSet and is stored as the settings' lastDataSet.
            ReadLastRecord(r.ActualDataSet);
            store_.WriteLastDataSet(r.ActualDataSet);
            const QString& culture = r.ActualDataSet.Field[fld::Culture];
            TParams& params = store_.settings.Params;
            // The record's culture becomes the project; SetupPaths re-derives the folders and
            // throws std::runtime_error when a folder cannot be created.
            if (culture != params.ProjectName) {
                params.ProjectName = culture;
                store_.settings.SetupPaths();
                // FindCulture runs only when the data sheet has any column; the three texts it
                // gives back are not used here.
                if (sheetAt(1).lastCol() >= 0) {
                    QString thesaurus, frequencies, col5;
                    store_.refs.FindCulture(culture, thesaurus, frequencies, col5);
                }
            }
        } else {
            // A workbook without records starts from the data-set defaults.
            store_.SetDataSetDefaults();
        }
    } else if (!f.isEmpty()) {
        // A name without a suffix gets IDS_22 appended, and the bookmark file and the refused name
        // follow the new name.
        if (QFileInfo(f).suffix().isEmpty()) {
            f += Texts.IDS_22;
            job.ExcelFileName = f;
            job.BookmarkFile = BookmarkFileOf(f);
            refusedFile_ = f;
        }
        // A newly made file has no lock to respect, so an earlier read-only state is cleared.
        readOnly_ = false;
        readOnlyFile_.clear();
        if (!ReadHeader()) return false;
        if (!ensureJobSheets()) {
            report(QStringLiteral(
                "The header template cannot take the sheets \"Indices\" and \"OrphanImages\"."));
            return false;
        }
        refusedFile_.clear();
        resetIndices();
        // The template is written to the job file at once; if that fails, the opening fails.
        if (!SaveExcelFile()) return false;
        store_.mask().ShowStatusText(2, 0, Texts.IDS_21);
        store_.mask().ShowStatusText(2, 1, f);
        store_.SetDataSetDefaults();
        setRecordCount(0);
    }

    // Sets up the record to be entered next: the plate defaults to "1" and is padded to "001", and
    // with 5 records the running number becomes "6".
    DATASET& rec = r.ActualDataSet;
    r.PreviousDataSet = rec;
    QString& plate = rec.Field[fld::Tafel];
    if (plate.isEmpty()) plate = QStringLiteral("1");
    plate = PadWithZeros(plate, 3);
    store_.mask().AutoIncrementFiguresGesamt();
    RecordPosition = RecordCount + 1;
    rec.Field[fld::LfdNr] = QString::number(RecordPosition);
    return true;
}

// Returns whether the record's image was found; false also when n is 0. ShownDataSet is set to the
// record even when no image is found.
bool TXLSForm::ReadDataSet(std::uint32_t n, int sheet, DATASET& rec) {
    if (!ReadDataSetFields(n, sheet, rec)) return false;
    // The record read is the one whose image is looked up: another record's lookup (the mask's
    // current one, without an image yet) would set the picture-name mode by an image not looked for.
    const bool found = store_.mask().FindImageOfDataSet(rec);
    store_.records.ShownDataSet = rec;
    return found;
}

// Record n is the 0-based row n, below the header. A number at or beyond kMaxRows reads row -1,
// which gives empty fields. Fields are 1-based and lose their trailing blanks; the old Gegenstand
// and Typ are kept, and nIndex is taken from the running number.
bool TXLSForm::ReadDataSetFields(std::uint32_t n, int sheet, DATASET& rec) {
    if (n < 1) return false;
    const xls::Sheet& s = sheetAt(sheet);
    const int row = n < std::uint32_t(xls::kMaxRows) ? int(n) : -1; // 0-based row of record n; -1 reads empty
    auto& f = rec.Field;
    for (int i = 1; i <= kFieldCount; ++i) {
        QString text = s.text(row, i - 1);
        TrimTrailingBlanks(text);
        f[std::size_t(i)] = std::move(text);
    }
    rec.oldGegenstand = f[fld::Gegenstand];
    rec.oldTyp = f[fld::Typ];
    bool ok = false;
    rec.nIndex = std::uint32_t(Str2Int(f[fld::LfdNr], 10, ok));
    padNumberFields(rec);
    ComputeDerivedTexts(rec);
    return true;
}

// Reads only the listed fields, skipping numbers outside 1 to kFieldCount; unlike the full read,
// it sets neither nIndex, the old texts nor the derived texts.
bool TXLSForm::ReadDataSetFields(std::uint32_t n, int sheet, DATASET& rec, std::span<const int> fields) {
    if (n < 1) return false;
    const xls::Sheet& s = sheetAt(sheet);
    const int row = n < std::uint32_t(xls::kMaxRows) ? int(n) : -1;
    for (int i : fields) {
        if (i < 1 || i > kFieldCount) continue;
        QString text = s.text(row, i - 1);
        TrimTrailingBlanks(text);
        rec.Field[std::size_t(i)] = std::move(text);
        padNumberField(rec, i);
    }
    return true;
}

// Pads only a value that Str2Int reads as nonzero and that is shorter than its width: Tafel "7"
// becomes "007", while "0" and "12345" stay as they are.
void TXLSForm::padNumberField(DATASET& rec, int field) {
    int width = 0;
    switch (field) {
    case fld::KomplexNr:
        width = 4;
        break;
    case fld::Tafel:
        width = 3;
        break;
    case fld::Abb1:
    case fld::Abb2:
    case fld::Charge:
        width = 2;
        break;
    default:
        return;
    }
    bool ok = false;
    QString& v = rec.Field[std::size_t(field)];
    if (Str2Int(v, 10, ok) != 0 && v.size() < width) v = PadWithZeros(v, width);
}

void TXLSForm::padNumberFields(DATASET& rec) {
    for (int field : {fld::KomplexNr, fld::Abb1, fld::Abb2, fld::Tafel, fld::Charge})
        padNumberField(rec, field);
}

// Gives rec the texts it would have after a write and a re-read: for number fields "007" becomes
// "7", trailing blanks go, and the number fields are padded again, so a "#" Tafel "007" ends up as
// "007" once more.
void TXLSForm::AsReadBack(DATASET& rec) const {
    const FieldMappings& m = store_.fields;
    for (int i = 1; i <= kFieldCount; ++i) {
        QString& v = rec.Field[std::size_t(i)];
        const QString& type = m.FieldType[std::size_t(i)];
        if ((type == u"#" || type == u"Int") && !v.isEmpty()) {
            // Written as a number, it comes back as the number's own text; a text that is no whole
            // number is refused by the writer and left as it is here.
            try {
                bool ok = false;
                v = QString::number(Str2IntStrict(checkedWholeNumber(v), 10, ok));
            } catch (const ConvertError&) {
            }
        }
        TrimTrailingBlanks(v);
    }
    padNumberFields(rec);
    ComputeDerivedTexts(rec);
}

// Plans every cell write of a record without touching the sheet, so that a too-long text
// (std::length_error) or a bad number (ConvertError) is thrown before anything changes. A null
// sheet means the record is compared with an empty row.
std::vector<TXLSForm::CellWrite> TXLSForm::planRecordWrite(const xls::Sheet* sheet, int row,
                                                           const DATASET& rec) const {
    std::vector<CellWrite> writes;
    const FieldMappings& m = store_.fields;
    for (int i = 1; i <= kFieldCount; ++i) {
        QString value = rec.Field[std::size_t(i)];
        const QString& type = m.FieldType[std::size_t(i)];
        int kind = 0;
        if (type == u"#") {
            StripLeadingZeros(value);
            kind = 1;
        } else if (type == u"Int") {
            kind = 2;
        }
        const QString old = sheet ? sheet->text(row, i - 1) : QString();
        if (value == old) continue; // unchanged cells keep their format and type
        // A cell "abc  " is read as "abc", so a field still "abc" leaves the cell with its blanks.
        if (old.endsWith(u' ')) {
            // A record is read without its cells' trailing blanks: a field as read leaves its cell be.
            QString shown = old;
            TrimTrailingBlanks(shown);
            if (value == shown) continue;
        }
        // The file could not be saved with it: refused here, before the row or an image moves.
        if (value.size() > kMaxCellText)
            throw std::length_error(
                QStringLiteral("Field %1 (%2) holds %3 characters; a cell of the workbook holds at most %4.")
                    .arg(i)
                    .arg(m.FieldDisplayName[std::size_t(i)])
                    .arg(value.size())
                    .arg(kMaxCellText)
                    .toStdString());
        // The error names the field by number and display name and quotes the text as entered,
        // before its zeros were stripped.
        if (kind != 0) {
            try {
                value = checkedWholeNumber(value);
            } catch (const ConvertError&) {
                throw ConvertError(QStringLiteral("Field %1 (%2): \"%3\" is not a whole number")
                                       .arg(i)
                                       .arg(m.FieldDisplayName[std::size_t(i)], rec.Field[std::size_t(i)])
                                       .toStdString());
            }
        }
        // The column is 0-based, as the sheet takes it.
        writes.push_back(CellWrite{i - 1, kind, value});
    }
    return writes;
}

// Writes the planned cells in order; number cells get the text already checked by the plan.
void TXLSForm::applyRecordWrite(int sheet, int row, const std::vector<CellWrite>& writes) {
    xls::Sheet& s = sheetAt(sheet);
    for (const CellWrite& w : writes) {
        if (w.kind == 0)
            s.setText(row, w.col, w.text);
        else
            s.setNumberFromText(row, w.col, w.text); // checked by planRecordWrite
    }
}

// Throws instead of returning false, so a caller cannot mistake the refusal for a rejected row
// number.
void TXLSForm::refuseWhenReadOnly() const {
    if (readOnly_)
        throw std::runtime_error(
            QStringLiteral("The job workbook \"%1\" was opened read-only: no record is written to it.")
                .arg(readOnlyFile_)
                .toStdString());
}

// A dry run of a write: it throws what WriteDataSet would throw, comparing with the existing row
// when n lies within the sheet and with an empty row otherwise.
void TXLSForm::CheckRecord(const DATASET& rec, std::uint32_t n) const {
    const bool over = n >= 1 && int(n) <= sheetAt(1).lastRow();
    planRecordWrite(over ? &sheetAt(1) : nullptr, int(n), rec);
}

// The whole plan is made before any cell is written, so a throw leaves the row unchanged; unlike
// appending, this does not set the change flag.
bool TXLSForm::WriteDataSet(std::uint32_t n, int sheet, const DATASET& rec) {
    refuseWhenReadOnly();
    if (n < 1 || n >= std::uint32_t(xls::kMaxRows)) return false;
    const int row = int(n);
    applyRecordWrite(sheet, row, planRecordWrite(&sheetAt(sheet), row, rec));
    return true;
}

// A row already in use is moved down by an insertion, and the record is then written into the
// empty row; a row beyond the last is written directly. Either way the first change flag is set.
bool TXLSForm::AppendDataSet(std::uint32_t& n, const DATASET& rec) {
    refuseWhenReadOnly();
    if (n < 1 || n >= std::uint32_t(xls::kMaxRows)) return false;
    xls::Sheet& data = sheetAt(1);
    const int row = int(n);
    if (row <= data.lastRow()) {
        // Checked against an empty row, as the record will meet it after the insertion.
        const std::vector<CellWrite> writes = planRecordWrite(nullptr, row, rec);
        // With the last row at kMaxRows - 1, an insertion would push it off the sheet.
        if (data.lastRow() >= xls::kMaxRows - 1)
            throw std::length_error("The data sheet is full: no record can be inserted");
        data.insertRow(row);
        applyRecordWrite(1, row, writes);
    } else {
        applyRecordWrite(1, row, planRecordWrite(&data, row, rec));
    }
    store_.records.ChangeFlags[0] = true;
    return true;
}

// Record n sits on 0-based row n, which is sheet row n + 1: record 3 is deleted by
// DeleteRowFromExcel(4), which deletes row 3.
bool TXLSForm::DeleteDataSetRow(std::uint32_t& nIndex) {
    refuseWhenReadOnly();
    if (nIndex < 1 || nIndex >= std::uint32_t(xls::kMaxRows)) return false;
    const bool deleted = DeleteRowFromExcel(int(nIndex) + 1);
    if (deleted) store_.records.ChangeFlags[0] = true;
    return deleted;
}

// p is clamped to 1..RecordCount and written back to the caller, then mapped through the current
// sort order, which can throw std::out_of_range. With no records, rec is left as it is.
void TXLSForm::showPosition(std::uint32_t& p, DATASET& rec) {
    if (RecordCount == 0) {
        CurrentRow = 0;
        return;
    }
    p = std::clamp<std::uint32_t>(p, 1, RecordCount);
    CurrentRow = GetRowOfSortPosition(p);
    ReadDataSet(CurrentRow, 1, rec);
    store_.CopyDataSetToMaskBuffer();
    store_.records.ShownDataSet = rec;
}

void TXLSForm::ReadFirstRecord(DATASET& rec) {
    RecordPosition = 1;
    // Without a built Complex order, browsing from the first record falls back to the unsorted
    // order.
    if (!built_[soComplex]) SortOrder[0] = soUnsorted;
    showPosition(RecordPosition, rec);
}

void TXLSForm::ReadPreviousRecord(DATASET& rec) {
    // At position 1 the same record is shown again.
    if (RecordPosition > 1) --RecordPosition;
    showPosition(RecordPosition, rec);
}

void TXLSForm::ReadNextRecord(std::uint32_t& pos, DATASET& rec) {
    // Moves the caller's position rather than RecordPosition; at the last record it stays.
    if (pos < RecordCount) ++pos;
    showPosition(pos, rec);
}

// An empty workbook sets the position to 0, and showPosition then only clears CurrentRow.
void TXLSForm::ReadLastRecord(DATASET& rec) {
    RecordPosition = RecordCount;
    showPosition(RecordPosition, rec);
}

// Always reports success without searching.
bool TXLSForm::FindItem() {
    return true;
}
