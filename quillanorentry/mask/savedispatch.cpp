// The Save button's dispatch to the input, clone and edit saves, the input-mode button, insertion
// from the waiting images, and the program's hooks of the input save.
#include <QFileInfo>

#include "common/numbers.h"
#include "platform/files/files.h"
#include "quillanorentry/mask/mask.h"
#include "quillanorentry/mask/waitingimages.h"

QStringList MaskSaveHooks::UpdateTemp() {
    if (!mask_.UpdateTemp(views_)) return {};
    return mask_.TempImageFiles;
}

void MaskSaveHooks::ClearImageViews() {
    views_.ClearImageViews();
}

void MaskSaveHooks::LoadTempImages() {
    mask_.LoadTempImagesIntoMask(views_);
}

ExistingImageAnswer MaskSaveHooks::AskImageAlreadyExists(const QString& caption,
                                                         const QString& existingImage) {
    return dialog_.AskImageAlreadyExists(caption, existingImage);
}

void TMask::SaveButtonClick(InputSaveHooks& hooks) {
    if (refuseReadOnly()) return;
    controls["EditRadioButton"].enabled = true;
    controls["EditMode1"].enabled = true; // the main window's menu item follows the mask
    try {
        if (!ImageDeleted) {
            GetAllFromMask();
            store_.CopyMaskBufferToDataSet();
            TParams& params = store_.settings.Params;
            params.Prefix = buffer()[7];
            params.Quote = buffer()[23];
            params.User = buffer()[24];
            if (EntryMode == 0) {
                store_.xls.RecordPosition = store_.xls.RecordCount;
                store_.records.ActualDataSet.Field[fld::LfdNr] = QString::number(store_.xls.RecordPosition);
            }
        }
        MaskResultCode = 100;
        if (CloneMode)
            cloneSave(hooks);
        else if (EntryMode == 0)
            inputSave(hooks);
        else
            editSave(hooks);
    } catch (const std::exception& e) {
        // A save never ends the program: what was refused is said, the rest stays as it was.
        const QString why = QString::fromStdString(e.what());
        reportError(QStringLiteral("The record was not saved: ") + why,
                    QStringLiteral("Der Datensatz wurde nicht gespeichert: ") + why);
    }
}

void TMask::inputSave(InputSaveHooks& hooks) {
    if (store_.refs.AddNewSite(controls.text("CodeEdit"), controls.text("RegionComboBox"),
                               controls.text("FuOComboBox")) == 1)
        SitesChanged = true;
    store_.CopyMaskBufferToDataSet();
    store_.WriteLastDataSet(store_.records.ActualDataSet);
    CopyAndCheckAll(hooks);
    hooks.ClearImageViews();
    hooks.LoadTempImages();
}

void TMask::cloneSave(InputSaveHooks& hooks) {
    TXLSForm& x = store_.xls;
    x.RecordPosition += 1;
    store_.CopyMaskBufferToDataSet();
    int count = CountPngFiles(store_.settings.TempDir);
    TempImageCount = count;
    ListTempImages(count, QStringLiteral("Normal"));
    InsertClonedRecord();
    hooks.ClearImageViews();
    hooks.LoadTempImages();
    ShowActualDataSet();
    EditRadioButtonClick();
    CloneMode = false;
    saveWorkbook();
}

void TMask::editSave(InputSaveHooks& hooks) {
    TXLSForm& x = store_.xls;
    if (ReplaceImageMode) {
        store_.CopyMaskBufferToDataSet();
        // The old image goes only once the new one is in place, and the error image never.
        const QString oldImage = RecordImageFound ? ShownImagePath : QString();
        replaced_ = ReplaceRecordImage();
        if (replaced_) {
            const QString newImage = files::withTrailingSep(TargetDir) + landedFileName();
            if (!oldImage.isEmpty() && !oldImage.contains(QLatin1String("Fehler.gif")) &&
                QFileInfo(oldImage).absoluteFilePath() != QFileInfo(newImage).absoluteFilePath())
                files::removeFile(oldImage);
        }
        hooks.ClearImageViews();
        hooks.LoadTempImages();
        if (store_.jobs.CurrentJob.CountMode != 0)
            x.SortRowsByQuote();
        else
            x.SortRowsByQuoteByComplex();
        // The replacement is done: the next Save of this or another record is an edit again.
        ReplaceImageMode = false;
        saveWorkbook();
        ShowRecordImage();
    } else if (ImageDeleted) {
        // Delete comes through here: nothing is written, whatever MaskUnchanged says, so that the
        // next edit is saved again.
        ImageDeleted = false;
    } else if (!MaskUnchanged) {
        store_.CopyMaskBufferToDataSet();
        bool ok = false;
        const qint64 row = Str2Int(store_.records.ActualDataSet.Field[fld::LfdNr], 10, ok);
        // A running number that names no record would write a row of its own.
        if (row < 1 || row > qint64(x.RecordCount)) {
            reportRowRefused();
            MaskUnchanged = false;
            return;
        }
        x.CurrentRow = std::uint32_t(row);
        const bool rewritten = SaveEditedRecord();
        SetSaveEnabled(false);
        bool saved = rewritten;
        if (!rewritten && lastEditSave_ == EditSaveOutcome::Rewrite) saved = RewriteRecordRow();
        if (saved) {
            saveWorkbook();
            // The image may have moved with the record: shown from where it lies now, its path in
            // the status bar.
            if (rewritten) ShowRecordImage();
        } else if (lastEditSave_ == EditSaveOutcome::Rewrite)
            reportRowRefused();
    }
    MaskUnchanged = false;
}

void TMask::HideEditModeControls() {
    SetNavigationEnabled(false);
    for (const char* name :
         {"GoLastError",   "GoNextError",    "SearchOrphans",    "SortGroupBox",  "ZitatButton",
          "KomplexButton", "DateTimeButton", "BearbeiterButton", "SortedByLabel", "SortiertNach",
          "FirstButton",   "BackButton",     "ForeButton",       "LastButton",    "GotoButton",
          "RecordEdit",    "GoNextItem",     "GoLastItem",       "GoNextSubItem", "GoLastSubItem"})
        controls[QString::fromLatin1(name)].visible = false;
    if (!store_.settings.Config.StandardUser)
        for (const char* name :
             {"AdministrationGroupBox", "DataErrors", "DeleteDoubles", "MissingFiguresButton1",
              "CreateSubplates", "Move2FlatButton1", "Move2QuillanorButton1"})
            controls[QString::fromLatin1(name)].visible = false;
}

void TMask::InputRadioButtonClick(InputSaveHooks& hooks) {
    TConfig& config = store_.settings.Config;
    TXLSForm& x = store_.xls;
    DATASET& rec = store_.records.ActualDataSet;
    config.PictureNameMode = config.LastFoundPictureNameMode;
    if (CutMode) return;
    if (ReplaceImageMode) {
        ReplacePosition = x.RecordPosition;
        WritePosition = shownRecordNumber();
        store_.records.PreviousDataSet = rec;
        ShowActualDataSet();
        MaskUnchanged = false;
        MaskResultCode = 100;
        // The record's old image stays until the new one is in place (the edit save removes it).
        hooks.LoadTempImages();
        EntryMode = 1;
        controls["SaveButton"].enabled = true;
        return;
    }
    if (CloneMode) {
        WritePosition = shownRecordNumber();
        for (int k = 7; k <= 24; ++k)
            rec.Field[std::size_t(k)].clear();
        rec.Field[51].clear();
        store_.records.PreviousDataSet = rec;
        ShowActualDataSet();
        MaskUnchanged = false;
        MaskResultCode = 100;
        hooks.ClearImageViews();
        ToggleEditImageGroup(false);
        hooks.LoadTempImages();
        AutoIncrementFiguresGesamt();
        EntryMode = 1;
        controls["SaveButton"].enabled = true;
        return;
    }
    if (EntryMode != 1) return;
    if (store_.records.ChangeFlags[0]) saveWorkbook();
    HideEditModeControls();
    x.ReadLastRecord(rec);
    store_.ReadLastDataSet(rec);
    CheckMoveButtons();
    store_.records.PreviousDataSet = rec;
    rec.Field[fld::LfdNr] = QString::number(x.RecordCount + 1);
    AutoIncrementFiguresGesamt();
    rec.Field[fld::Anzahl] = QStringLiteral("1");
    ShowActualDataSet();
    MaskResultCode = 100;
    hooks.LoadTempImages();
    MaskUnchanged = true;
}

void TMask::InsertImageFromTempClick(InputSaveHooks& hooks) {
    if (refuseReadOnly()) return;
    CloneMode = true;
    SetNavigationEnabled(false);
    SaveButtonClick(hooks);
}

bool TMask::FormClose() {
    bool saved = true;
    // A change whose save failed waits in the workbook in memory until now.
    if (store_.records.ChangeFlags[0] && !store_.jobs.CurrentJob.ExcelFileName.isEmpty())
        saved = saveWorkbook();
    if (SitesChanged) {
        const bool sites = store_.refs.SaveSitesDatabase();
        if (sites) SitesChanged = false;
        saved = sites && saved;
    }
    MaskResultCode = 102;
    return saved;
}

bool TMask::saveWorkbook() {
    if (!store_.xls.SaveExcelFile()) return false;
    store_.records.ChangeFlags[0] = false;
    return true;
}
