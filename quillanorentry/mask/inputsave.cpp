// The Save of input mode: from the mask to a moved image and a new row; the row operations.
#include <algorithm>

#include <QFileInfo>

#include "common/fio.h"
#include "common/fiol.h"
#include "common/numbers.h"
#include "platform/files/files.h"
#include "platform/xls/workbook.h"
#include "quillanorentry/mask/imagenaming.h"
#include "quillanorentry/mask/mask.h"

// One sheet row is the header, so a job workbook holds the sheet's row count minus one records.
std::uint32_t TMask::MaxRecords() {
    return std::uint32_t(xls::kMaxRows - 1);
}

// Writes ActualDataSet over row CurrentRow from column 1. A refused write returns false before the
// indices are re-sorted or change flag 0 is set, so a failure leaves both as they were.
bool TMask::RewriteRecordRow() {
    TXLSForm& x = store_.xls;
    if (!x.WriteDataSet(x.CurrentRow, 1, store_.records.ActualDataSet)) return false;
    x.SortAllIndices();
    store_.records.ChangeFlags[0] = true;
    return true;
}

bool TMask::AppendRecordRow() {
    TXLSForm& x = store_.xls;
    // Both counters are saved because RewriteRecordRow writes at CurrentRow. For example, with 41
    // records the new row goes to 42, and a refusal or exception puts 41 and the old current row
    // back.
    const std::uint32_t count = x.RecordCount, row = x.CurrentRow;
    x.RecordCount += 1;
    x.CurrentRow = x.RecordCount;
    bool written = false;
    try {
        written = RewriteRecordRow();
    } catch (...) {
        x.RecordCount = count;
        x.CurrentRow = row;
        // The exception is passed on after the counters are restored, so callers see the
        // workbook's reason.
        throw;
    }
    if (!written) {
        x.RecordCount = count;
        x.CurrentRow = row;
    }
    return written;
}

// Puts the record directly after WritePosition. With WritePosition 7 the record lands at 8, the
// former records from 8 on move down one, and shiftAppended(8, 1) moves the remembered numbers
// with them.
bool TMask::InsertRecordAfter() {
    TXLSForm& x = store_.xls;
    std::uint32_t at = WritePosition + 1;
    if (!x.AppendDataSet(at, store_.records.ActualDataSet)) return false;
    WritePosition = at;
    x.RecordCount += 1;
    shiftAppended(at, 1);
    x.SortAllIndices();
    store_.records.ChangeFlags[0] = true;
    return true;
}

// Deletes the row numbered by the shown record's nIndex, then drops that record from the appended
// list and moves the later entries up.
bool TMask::DeleteRecordRow() {
    TXLSForm& x = store_.xls;
    std::uint32_t n = store_.records.ActualDataSet.nIndex;
    if (!x.DeleteDataSetRow(n)) return false;
    x.RecordCount -= 1;
    shiftAppended(n, -1);
    x.SortAllIndices();
    store_.records.ChangeFlags[0] = true;
    return true;
}

// Keeps AppendedThisRun and appendedKeys_ parallel, entry for entry. With entries {5, 9, 12},
// deleting 9 gives {5, 11}, and inserting at 9 gives {5, 10, 13}: an entry equal to n shifts on
// insertion because its record moved down.
void TMask::shiftAppended(std::uint32_t n, int delta) {
    std::vector<std::uint32_t> kept;
    std::vector<QString> keys;
    for (std::size_t i = 0; i < AppendedThisRun.size(); ++i) {
        const std::uint32_t r = AppendedThisRun[i];
        if (delta < 0 && r == n) continue; // that record is gone
        kept.push_back(r >= n ? std::uint32_t(std::int64_t(r) + delta) : r);
        keys.push_back(appendedKeys_[i]);
    }
    AppendedThisRun = std::move(kept);
    appendedKeys_ = std::move(keys);
}

// Only a source ending in ".png" changes the name: target "T001.gif" becomes "T001.png", and any
// folder in TargetFileName is dropped with the extension.
QString TMask::landedFileName() const {
    if (!SourceFileName.endsWith(QStringLiteral(".png"))) return TargetFileName;
    return QFileInfo(TargetFileName).completeBaseName() + QStringLiteral(".png");
}

void TMask::reportNameProblem() {
    reportError(tx("IDS_62") + u' ' + ImageNameProblem, tx("IDS_63") + u' ' + ImageNameProblem);
}

void TMask::reportSheetFull() {
    const QString count = QString::number(MaxRecords());
    reportError(QStringLiteral("The job workbook is full: it holds ") + count +
                    QStringLiteral(" records, no more. The record was not saved; its image still waits."),
                QStringLiteral("Die Auftragsdatei ist voll: sie fasst ") + count +
                    QStringLiteral(" Datens\u00e4tze, nicht mehr. Der Datensatz wurde nicht gespeichert; sein "
                                   "Bild wartet weiter."));
}

void TMask::reportRowRefused() {
    reportError(QStringLiteral("The workbook took no row for this record; it was not saved."),
                QStringLiteral("Die Auftragsdatei hat f\u00fcr diesen Datensatz keine Zeile angenommen; er "
                               "wurde nicht gespeichert."));
}

// Three cases count as NotAttempted and leave the file untouched: source and target are the same
// file, the source is gone, or the target name is taken under either extension. Only a FileMove
// result of 1 counts as Moved.
TMask::MoveOutcome TMask::moveWaitingImage() {
    const QString src = SourceDir + SourceFileName;
    const QString dstName = landedFileName();
    const QString dst = files::withTrailingSep(TargetDir) + dstName;
    // The lookup finds an image by ".gif" and ".png" alike: either one is an existing image.
    if (QFileInfo(src).absoluteFilePath() == QFileInfo(dst).absoluteFilePath() || !files::existsFile(src) ||
        ImageNameTaken(TargetDir, dstName))
        return MoveOutcome::NotAttempted;
    return FileMove(src, dst) == 1 ? MoveOutcome::Moved : MoveOutcome::Failed;
}

// Compares each field that has a mask slot with its value before the check. Only fields the check
// changed are written back, and a slot with no control is skipped.
void TMask::showCheckedValues(const DATASET& typed) {
    const DATASET& rec = store_.records.ActualDataSet;
    for (int k = 1; k <= kFieldCount; ++k) {
        const int slot = store_.fields.FieldMaskIndex[std::size_t(k)];
        if (slot < 1 || rec.Field[std::size_t(k)] == typed.Field[std::size_t(k)]) continue;
        const QString control = ControlOfSlot(slot);
        if (control.isEmpty()) continue;
        buffer()[std::size_t(slot)] = rec.Field[std::size_t(k)];
        controls[control].text = rec.Field[std::size_t(k)];
    }
}

// CheckRecord throws to refuse a record, and the exception text becomes the reported reason in
// both languages.
bool TMask::checkRecordWrite(const DATASET& rec, std::uint32_t n) {
    try {
        store_.xls.CheckRecord(rec, n);
        return true;
    } catch (const std::exception& e) {
        const QString why = QString::fromStdString(e.what());
        reportError(QStringLiteral("The record was not saved: ") + why,
                    QStringLiteral("Der Datensatz wurde nicht gespeichert: ") + why);
        return false;
    }
}

bool TMask::CopyAndCheckAll(InputSaveHooks& hooks) {
    DATASET& rec = store_.records.ActualDataSet;
    // CheckValues edits rec in place, so this copy is what showCheckedValues compares against.
    const DATASET typed = rec;
    if (!CheckValues()) {
        // Nothing is written and no image moves; the mask keeps what was typed, with the
        // characters the check replaced, so that Save goes through once the field is mended.
        showCheckedValues(typed);
        return false;
    }

    // With no complex at all, the letter field gets the text IDS_58. Whenever a letter is present,
    // the number is padded to width 4, even when it is empty.
    if (rec.Field[fld::KomplexNr].isEmpty() && rec.Field[fld::KomplexAlpha].isEmpty())
        rec.Field[fld::KomplexAlpha] = tx("IDS_58");
    if (!rec.Field[fld::KomplexAlpha].isEmpty())
        rec.Field[fld::KomplexNr] = PadWithZeros(rec.Field[fld::KomplexNr], 4);
    // The image is named by the fields as the row will give them back (numbers without leading
    // zeros, padded to their widths), so that every later lookup of the record finds it there.
    store_.xls.AsReadBack(rec);

    // This may rewrite the range sign in rec and sets FigureCount before the name is built from
    // rec.
    CheckFigureRange(rec.Field[fld::Abb1], rec.Field[fld::Abb1Alpha], rec.Field[fld::Abb2],
                     rec.Field[fld::Abb2Alpha], rec.Field[fld::Bis]);

    // No waiting image means nothing to save.
    const QStringList waiting = hooks.UpdateTemp();
    if (waiting.isEmpty()) return false;
    TXLSForm& x = store_.xls;
    // The capacity check and the record check come before any file moves, so a refused record
    // leaves its image waiting.
    if (x.RecordCount >= MaxRecords()) {
        reportSheetFull();
        return false;
    }
    // A record the workbook would refuse is refused before its image moves.
    if (!checkRecordWrite(rec)) return false;
    // The first waiting image is the one saved. SourceDir keeps a trailing separator so SourceDir
    // + SourceFileName is a full path.
    const QFileInfo first(waiting.first());
    SourceFileName = first.fileName();
    SourceDir = files::withTrailingSep(first.path());

    if (!BuildTargetName(TargetDir, TargetFileName, rec)) {
        reportNameProblem();
        return false;
    }
    // Retries until the image moves. Failed returns at once; NotAttempted asks the user what to do
    // with the existing image.
    for (;;) {
        const MoveOutcome outcome = moveWaitingImage();
        if (outcome == MoveOutcome::Failed)
            return false; // the file layer has said why; the image waits for the next Save
        if (outcome == MoveOutcome::Moved) break;
        QString folder = TargetDir, file = landedFileName();
        // FindImageFile finds the name actually on disk (either extension), so the dialog shows
        // the real image.
        FindImageFile(folder, file);
        const QString existing = folder + file;
        // Preset to Cancel so that an exception from the dialog leaves Cancel as the last answer.
        ImageAnswer = ExistingImageAnswer::Cancel;
        ImageAnswer =
            hooks.AskImageAlreadyExists(QStringLiteral("Image already Exists?") + existing, existing);
        switch (ImageAnswer) {
        // Steps the figure numbers, rebuilds the target name from rec and tries the move again.
        case ExistingImageAnswer::Increment:
            AutoIncrementFiguresGesamt();
            if (!BuildTargetName(TargetDir, TargetFileName, rec)) {
                reportNameProblem();
                return false;
            }
            continue;
        // A replacement appends no row, so the result is false even when the image was replaced.
        case ExistingImageAnswer::Replace: {
            const QString landed = files::withTrailingSep(TargetDir) + landedFileName();
            if (CheckAndReplace(SourceFileName, TargetFileName, SourceDir, TargetDir)) {
                // The image replaced goes under either extension, so the lookup shows the new one.
                const QString other = files::withTrailingSep(TargetDir) + SwapGifPng(landedFileName());
                if (other != landed && files::existsFile(other)) files::removeFile(other);
            }
            return false;
        }
        case ExistingImageAnswer::Cancel:
        default:
            return false;
        }
    }

    // Date and time are stamped only once the image has been moved.
    GetDateTimeStr(rec.Field[fld::Datum], rec.Field[fld::Zeit]);
    x.RecordPosition = x.RecordCount;
    rec.Field[fld::LfdNr] = QString::number(x.RecordPosition);
    QString refused;
    try {
        if (!AppendRecordRow()) refused = QStringLiteral("no row");
    } catch (const std::exception& e) {
        refused = QString::fromStdString(e.what());
    }
    // A refused row moves the image back from its landed name to its waiting name before the error
    // is reported.
    if (!refused.isEmpty()) {
        // The row was refused: the image goes back to wait, so that record and image stay together.
        FileMove(files::withTrailingSep(TargetDir) + landedFileName(), SourceDir + SourceFileName);
        reportError(QStringLiteral("The record was not saved: ") + refused,
                    QStringLiteral("Der Datensatz wurde nicht gespeichert: ") + refused);
        return false;
    }
    // The record number and its cell texts are remembered so Undo can find this entry again.
    AppendedThisRun.push_back(x.CurrentRow);
    appendedKeys_.push_back(rowKey(x.CurrentRow));
    saveWorkbook();
    // PreviousDataSet is set twice: first to the saved record, then to the mask's next record,
    // which has stepped figures and the next running number.
    store_.records.PreviousDataSet = rec;
    AutoIncrementFiguresGesamt();
    x.RecordPosition = x.RecordCount + 1;
    rec.Field[fld::LfdNr] = QString::number(x.RecordPosition);
    ShowActualDataSet();
    store_.records.PreviousDataSet = rec;
    return true;
}
