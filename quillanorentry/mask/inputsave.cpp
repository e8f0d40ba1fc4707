// The Save of input mode: from the mask to a moved image and a new row; the row operations.
#include <QFileInfo>

#include "common/fio.h"
#include "common/fiol.h"
#include "common/numbers.h"
#include "platform/files/files.h"
#include "quillanorentry/mask/mask.h"

void TMask::RewriteRecordRow() {
    TXLSForm& x = store_.xls;
    x.WriteDataSet(x.CurrentRow, 1, store_.records.ActualDataSet);
    x.SortAllIndices();
    store_.records.ChangeFlags[0] = true;
}

void TMask::AppendRecordRow() {
    TXLSForm& x = store_.xls;
    const std::uint32_t count = x.RecordCount, row = x.CurrentRow;
    x.RecordCount += 1;
    x.CurrentRow = x.RecordCount;
    try {
        RewriteRecordRow();
    } catch (...) {
        x.RecordCount = count;
        x.CurrentRow = row;
        throw;
    }
}

void TMask::InsertRecordAfter() {
    TXLSForm& x = store_.xls;
    std::uint32_t at = WritePosition + 1;
    if (!x.AppendDataSet(at, store_.records.ActualDataSet)) return;
    WritePosition = at;
    x.RecordCount += 1;
    x.SortAllIndices();
    store_.records.ChangeFlags[0] = true;
}

void TMask::DeleteRecordRow() {
    TXLSForm& x = store_.xls;
    std::uint32_t n = store_.records.ActualDataSet.nIndex;
    if (!x.DeleteDataSetRow(n)) return;
    x.RecordCount -= 1;
    x.SortAllIndices();
    store_.records.ChangeFlags[0] = true;
}

TMask::MoveOutcome TMask::moveWaitingImage() {
    const QString src = SourceDir + SourceFileName;
    QString dstName = TargetFileName;
    if (SourceFileName.endsWith(QStringLiteral(".png")))
        dstName = QFileInfo(dstName).completeBaseName() + QStringLiteral(".png");
    const QString dst = files::withTrailingSep(TargetDir) + dstName;
    if (QFileInfo(src).absoluteFilePath() == QFileInfo(dst).absoluteFilePath() || !CanCopyL(src, dst))
        return MoveOutcome::NotAttempted;
    return FileMove(src, dst) == 1 ? MoveOutcome::Moved : MoveOutcome::Failed;
}

bool TMask::CopyAndCheckAll(InputSaveHooks& hooks) {
    DATASET& rec = store_.records.ActualDataSet;
    const bool checksPassed = CheckValues();

    if (rec.Field[fld::KomplexNr].isEmpty() && rec.Field[fld::KomplexAlpha].isEmpty())
        rec.Field[fld::KomplexAlpha] = tx("IDS_58");
    if (!rec.Field[fld::KomplexAlpha].isEmpty())
        rec.Field[fld::KomplexNr] = PadWithZeros(rec.Field[fld::KomplexNr], 4);
    ComputeDerivedTexts(rec);

    CheckFigureRange(rec.Field[fld::Abb1], rec.Field[fld::Abb1Alpha], rec.Field[fld::Abb2],
                     rec.Field[fld::Abb2Alpha], rec.Field[fld::Bis]);

    const QStringList waiting = hooks.UpdateTemp();
    if (waiting.isEmpty()) return false;
    const QFileInfo first(waiting.first());
    SourceFileName = first.fileName();
    SourceDir = files::withTrailingSep(first.path());

    BuildTargetName(TargetDir, TargetFileName, rec);
    for (;;) {
        const MoveOutcome outcome = moveWaitingImage();
        if (outcome == MoveOutcome::Failed)
            return false; // the file layer has said why; the image waits for the next Save
        if (outcome == MoveOutcome::Moved) break;
        QString folder = TargetDir, file = TargetFileName;
        FindImageFile(folder, file);
        const QString existing = folder + file;
        ImageAnswer = ExistingImageAnswer::Cancel;
        ImageAnswer =
            hooks.AskImageAlreadyExists(QStringLiteral("Image already Exists?") + existing, existing);
        switch (ImageAnswer) {
        case ExistingImageAnswer::Increment:
            AutoIncrementFiguresGesamt();
            BuildTargetName(TargetDir, TargetFileName, rec);
            continue;
        case ExistingImageAnswer::Replace:
            CheckAndReplace(SourceFileName, file, SourceDir, folder);
            return false;
        case ExistingImageAnswer::Cancel:
        default:
            return false;
        }
    }

    TXLSForm& x = store_.xls;
    GetDateTimeStr(rec.Field[fld::Datum], rec.Field[fld::Zeit]);
    x.RecordPosition = x.RecordCount;
    rec.Field[fld::LfdNr] = QString::number(x.RecordPosition);
    try {
        AppendRecordRow();
    } catch (const std::exception& e) {
        // The row was refused: the image goes back to wait, so that record and image stay together.
        QString back = TargetFileName;
        if (SourceFileName.endsWith(QStringLiteral(".png")))
            back = QFileInfo(back).completeBaseName() + QStringLiteral(".png");
        FileMove(files::withTrailingSep(TargetDir) + back, SourceDir + SourceFileName);
        reportError(QString::fromStdString(e.what()), QString::fromStdString(e.what()));
        return false;
    }
    if (checksPassed)
        x.SaveExcelFile();
    else
        store_.records.ChangeFlags[0] = true;
    store_.records.PreviousDataSet = rec;
    AutoIncrementFiguresGesamt();
    x.RecordPosition = x.RecordCount + 1;
    rec.Field[fld::LfdNr] = QString::number(x.RecordPosition);
    ShowActualDataSet();
    store_.records.PreviousDataSet = rec;
    return true;
}

void TMask::SaveInputMode(InputSaveHooks& hooks) {
    controls["EditRadioButton"].enabled = true;
    DATASET& rec = store_.records.ActualDataSet;
    if (!ImageDeleted) {
        GetAllFromMask();
        store_.CopyMaskBufferToDataSet();
        TParams& params = store_.settings.Params;
        params.Prefix = buffer()[7];
        params.Quote = buffer()[23];
        params.User = buffer()[24];
        store_.xls.RecordPosition = store_.xls.RecordCount;
        rec.Field[fld::LfdNr] = QString::number(store_.xls.RecordPosition);
    }
    MaskResultCode = 100;

    if (store_.refs.AddNewSite(controls.text("CodeEdit"), controls.text("RegionComboBox"),
                               controls.text("FuOComboBox")) == 1)
        SitesChanged = true;
    store_.CopyMaskBufferToDataSet();
    store_.WriteLastDataSet(rec);
    CopyAndCheckAll(hooks);
    hooks.ClearImageViews();
    hooks.LoadTempImages();
}
