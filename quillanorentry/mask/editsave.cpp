// The edit-mode saves: a corrected record's image moved to its new name, a record's image
// replaced by a waiting image, records inserted with waiting images, and a record cut into figures.
#include <QFileInfo>

#include "common/numbers.h"
#include "platform/files/files.h"
#include "quillanorentry/mask/imagenaming.h"
#include "quillanorentry/mask/mask.h"

namespace {

// The name a move really writes: a ".png" source keeps ".png".
QString landedImageName(const QString& srcFile, const QString& dstFile) {
    if (!srcFile.endsWith(QStringLiteral(".png"))) return dstFile;
    return QFileInfo(dstFile).completeBaseName() + QStringLiteral(".png");
}

bool sameFilePlace(const QString& dirA, const QString& fileA, const QString& dirB, const QString& fileB) {
    return QFileInfo(files::withTrailingSep(dirA) + fileA).absoluteFilePath() ==
           QFileInfo(files::withTrailingSep(dirB) + fileB).absoluteFilePath();
}

} // namespace

bool TMask::SaveEditedRecord() {
    DATASET& rec = store_.records.ActualDataSet;
    // Without a move the dispatch rewrites the row, as it does for an unchecked record.
    lastEditSave_ = EditSaveOutcome::Rewrite;
    if (!CheckValues()) return false;
    if (!RecordImageFound) return false;
    if (!checkRecordWrite(rec, store_.xls.CurrentRow)) {
        lastEditSave_ = EditSaveOutcome::Keep;
        return false;
    }
    QString srcDir, srcFile;
    FindImageOfDataSet(store_.records.ShownDataSet, srcDir, srcFile);
    for (;;) {
        // Named by the fields as the row will give them back, so that the image is found again.
        store_.xls.AsReadBack(rec);
        if (!BuildTargetName(TargetDir, TargetFileName, rec)) {
            reportNameProblem();
            lastEditSave_ = EditSaveOutcome::Keep;
            return false;
        }
        const QString srcExt = QFileInfo(srcFile).suffix();
        if (srcExt != QFileInfo(TargetFileName).suffix())
            TargetFileName = QFileInfo(TargetFileName).completeBaseName() + u'.' + srcExt;
        if (sameFilePlace(srcDir, srcFile, TargetDir, TargetFileName)) {
            if (!RewriteRecordRow()) return false;
            lastEditSave_ = EditSaveOutcome::Rewritten;
            return true;
        }
        QString dir = srcDir, file = srcFile;
        if (!ImageExistsInDir(dir, file)) {
            reportError(tx("IDS_62"), tx("IDS_63") + dir + file);
            return false;
        }
        srcDir = dir;
        srcFile = file;
        if (MoveImageIfNew(srcFile, TargetFileName, srcDir, TargetDir)) {
            const QString moved =
                files::withTrailingSep(TargetDir) + landedImageName(srcFile, TargetFileName);
            bool written = false;
            try {
                written = RewriteRecordRow();
            } catch (...) {
                files::moveNoReplace(moved, srcDir + srcFile);
                throw;
            }
            if (!written) {
                // The row keeps the old name: so does the image.
                files::moveNoReplace(moved, srcDir + srcFile);
                lastEditSave_ = EditSaveOutcome::Keep;
                reportRowRefused();
                return false;
            }
            lastEditSave_ = EditSaveOutcome::Rewritten;
            return true;
        }
        lastEditSave_ = EditSaveOutcome::Keep;
        // Only a target that is there is a question; any other failure ends the save unmoved.
        if (!ImageNameTaken(TargetDir, TargetFileName)) {
            reportError(tx("IDS_62"), tx("IDS_63") + files::withTrailingSep(TargetDir) + TargetFileName);
            return false;
        }
        const dialogs::Button answer = dialogs::BilingualMessageDlg(
            *messages_, store_.settings.Params.Language,
            QStringLiteral("Picture already exists! Inc FAlpha1!!!!"),
            QStringLiteral("Das Bild dieses Namens gibt es schon! Inc FAlpha1!!!"),
            dialogs::Button::Yes | dialogs::Button::No, dialogs::MsgType::Error);
        if (answer != dialogs::Button::Yes) return false;
        IncrementFigures1Alpha();
        rec.Field[fld::Abb1Alpha] = buffer()[14];
    }
}

bool TMask::ReplaceRecordImage() {
    DATASET& rec = store_.records.ActualDataSet;
    store_.xls.AsReadBack(rec);
    store_.settings.Config.PictureNameMode = store_.settings.Config.LastFoundPictureNameMode;
    if (TempImageFiles.isEmpty()) {
        reportError(tx("IDS_64"), tx("IDS_77"));
        return false;
    }
    const QFileInfo first(TempImageFiles.first());
    SourceDir = files::withTrailingSep(first.path());
    SourceFileName = first.fileName();
    if (!BuildTargetName(TargetDir, TargetFileName, rec)) {
        reportNameProblem();
        return false;
    }
    if (sameFilePlace(SourceDir, SourceFileName, TargetDir, TargetFileName)) return false;
    QString dir = SourceDir, file = SourceFileName;
    if (!ImageExistsInDir(dir, file)) {
        reportError(tx("IDS_64"), tx("IDS_77"));
        return false;
    }
    if (!checkRecordWrite(rec, store_.xls.CurrentRow)) return false;
    if (!MoveImageReplacing(file, TargetFileName, dir, TargetDir)) {
        // The waiting image stays; the record keeps what it had.
        reportError(tx("IDS_64"), tx("IDS_77"));
        return false;
    }
    if (!RewriteRecordRow()) reportRowRefused();
    AutoIncrementFiguresGesamt();
    return true;
}

bool TMask::InsertClonedRecord() {
    if (!CheckValues()) return false;
    if (TempImageFiles.isEmpty()) {
        reportError(tx("IDS_64"), tx("IDS_77"));
        return false;
    }
    if (store_.xls.RecordCount >= MaxRecords()) {
        reportSheetFull();
        return false;
    }
    if (!checkRecordWrite(store_.records.ActualDataSet)) return false;
    const QFileInfo first(TempImageFiles.first());
    SourceDir = files::withTrailingSep(first.path());
    SourceFileName = first.fileName();
    for (;;) {
        store_.xls.AsReadBack(store_.records.ActualDataSet);
        if (!BuildTargetName(TargetDir, TargetFileName, store_.records.ActualDataSet)) {
            reportNameProblem();
            return false;
        }
        if (sameFilePlace(SourceDir, SourceFileName, TargetDir, TargetFileName)) {
            RewriteRecordRow();
            return false;
        }
        QString dir = SourceDir, file = SourceFileName;
        if (!ImageExistsInDir(dir, file)) {
            reportError(tx("IDS_64"), tx("IDS_77"));
            return false;
        }
        if (MoveImageIfNew(file, TargetFileName, dir, TargetDir)) {
            const QString landed = files::withTrailingSep(TargetDir) + landedImageName(file, TargetFileName);
            controls["LfdNrEdit"].text = QString::number(WritePosition);
            TXLSForm& x = store_.xls;
            const std::uint32_t before = x.RecordCount;
            try {
                InsertRecordAfter();
            } catch (const std::exception& e) {
                reportError(QString::fromStdString(e.what()), QString::fromStdString(e.what()));
            }
            if (x.RecordCount != before) return true;
            // No row took the image: it goes back to wait, so that no image is left without record.
            files::moveNoReplace(landed, dir + file);
            return false;
        }
        if (!ImageNameTaken(TargetDir, landedImageName(file, TargetFileName))) {
            reportError(tx("IDS_64"), tx("IDS_77"));
            return false;
        }
        const dialogs::Button answer = dialogs::BilingualMessageDlg(
            *messages_, store_.settings.Params.Language, tx("IDS_60"), tx("IDS_61"),
            dialogs::Button::Yes | dialogs::Button::No, dialogs::MsgType::Error);
        if (answer != dialogs::Button::Yes) return false;
        IncrementLastFigure();
    }
}

void TMask::AnalyzeScanName(const QString& name, QString& prefix, QString& plate, QString& letter) {
    const QString base = QFileInfo(name).completeBaseName();
    prefix = base.left(1);
    plate = base.mid(1, 3);
    letter = base.mid(4, 100);
}

QStringList TMask::PlateScanCandidates() const {
    return OpenScanCandidates().mid(0, 2);
}

void TMask::InsertImageFromPlateClick(AnalyzerHooks& hooks) {
    if (refuseReadOnly()) return;
    CloneMode = true;
    WritePosition = shownRecordNumber();
    SetNavigationEnabled(false);
    const QStringList candidates = PlateScanCandidates();
    for (const QString& scan : candidates) {
        if (files::existsFile(scan)) {
            hooks.OpenScanInAnalyzer(scan);
            hooks.LoadTempImages();
            return;
        }
    }
    messages_->showMessage(QStringLiteral("Scan does not exist:") + candidates.first());
    BrowseForScansDirectory(hooks);
}

void TMask::SeparateImageClick(AnalyzerHooks& hooks) {
    if (refuseReadOnly()) return;
    TXLSForm& x = store_.xls;
    DATASET& rec = store_.records.ActualDataSet;
    CutMode = true;
    SetNavigationEnabled(false);
    const bool placeholder = ShownImagePath.contains(QLatin1String("Fehler.gif"));
    if (files::existsFile(ShownImagePath)) {
        // The record and its image go only once the analyzer holds the image to cut.
        if (!hooks.OpenScanInAnalyzer(ShownImagePath)) return;
        hooks.LoadTempImages();
    } else {
        messages_->showMessage(QStringLiteral("image does not exist:") + ShownImagePath);
    }
    // The record's own number: the figures cut from it go in where it was.
    WritePosition = rec.nIndex;
    store_.records.PreviousDataSet = rec;
    x.RecordPosition = x.RecordCount + 1;
    rec.Field[fld::LfdNr] = QString::number(x.RecordPosition);
    ShowActualDataSet();
    MaskUnchanged = false;
    MaskResultCode = 100;
    // The rebuild after the deletion saves nothing: the deletion is saved here. The cut figures take
    // the cut record's place, before the record that followed it.
    if (DeleteRecordRow()) {
        if (WritePosition > 0) --WritePosition;
        saveWorkbook();
    }
    if (!placeholder && files::existsFile(ShownImagePath)) files::removeFile(ShownImagePath);
    hooks.LoadTempImages();
    ClearFigureRange();
}
