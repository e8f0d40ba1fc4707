// The mask's scans and images: the plate's scan for the analyzer, the scans folder, the browse
// folder, the symbol image, leaving the mask, and the job's bookmark file.
#include <QDir>
#include <QFileInfo>

#include "common/fiol.h"
#include "common/numbers.h"
#include "platform/files/files.h"
#include "quillanorentry/mask/imagenaming.h"
#include "quillanorentry/mask/mask.h"

// The five paths are tried in this order by OpenScanClick. The first two use the job's own
// extension, with and without the plate letter, and the last three use the letter with fixed
// extensions. The plate goes through PadWithZeros to width 3, and an empty plate stays empty, so
// the stem is then the prefix alone.
QStringList TMask::OpenScanCandidates() const {
    const JobHistory& job = store_.jobs.CurrentJob;
    const QString folder = files::withTrailingSep(job.ScansDirectory);
    const QString plate = controls.text("Tafel1Edit");
    // The controls' texts become one plain file name, so no candidate leaves the scans folder.
    const QString stem =
        controls.text("Prefix1ComboBox") + (plate.isEmpty() ? plate : PadWithZeros(plate, 3));
    const QString withLetter = SafeNameComponent(stem + controls.text("Tafel1AlphaEdit"));
    const QString withoutLetter = SafeNameComponent(stem);
    return {folder + withLetter + job.ScansExtension, folder + withoutLetter + job.ScansExtension,
            folder + withLetter + QStringLiteral(".tiff"), folder + withLetter + QStringLiteral(".jpg"),
            folder + withLetter + QStringLiteral(".png")};
}

// The first candidate that exists goes to the analyzer, and the temp images are reloaded whether
// or not it opened. The analyzer's answer is returned.
bool TMask::OpenScanClick(AnalyzerHooks& hooks) {
    const QStringList candidates = OpenScanCandidates();
    for (const QString& scan : candidates) {
        if (!files::existsFile(scan)) continue;
        const bool opened = hooks.OpenScanInAnalyzer(scan);
        hooks.LoadTempImages();
        return opened;
    }
    // The message names the last candidate, the ".png" one, and its folder stands for all five.
    const QFileInfo last(candidates.last());
    messages_->showMessage(QStringLiteral("Scan ") + last.fileName() +
                           QStringLiteral(" does not exist, neither as tif, tiff, jpg or png at path: ") +
                           files::withTrailingSep(last.path()) + QStringLiteral("!!!"));
    // With no candidate found, the user picks a file themselves. An empty choice ends the click
    // with nothing changed.
    const QString chosen = hooks.ChooseImageFile(store_.jobs.CurrentJob.ScansDirectory, QString());
    if (chosen.isEmpty()) return false;
    const bool opened = hooks.OpenScanInAnalyzer(chosen);
    const QFileInfo fi(chosen);
    // The chosen file's folder becomes the scans folder, so later candidates are built there.
    // Unlike BrowseForScansDirectory, this path does not write the jobs to the registry.
    store_.jobs.CurrentJob.ScansDirectory = fi.absolutePath();
    StatusTexts[{3, 1}] = store_.jobs.CurrentJob.ScansDirectory;
    QString prefix, plate, letter;
    // The picked name fills the prefix, plate and letter controls, so the mask matches the scan
    // that was opened.
    AnalyzeScanName(fi.fileName(), prefix, plate, letter);
    controls["Prefix1ComboBox"].text = prefix;
    controls["Tafel1Edit"].text = plate;
    controls["Tafel1AlphaEdit"].text = letter;
    hooks.LoadTempImages();
    return opened;
}

// Both the scans folder and the extension come from one chosen file. For example,
// "C:/scans/A012b.tif" gives ".tif" and "C:/scans". A file with no suffix gives an empty
// extension, so the candidates are then built without one.
bool TMask::BrowseForScansDirectory(AnalyzerHooks& hooks) {
    JobHistory& job = store_.jobs.CurrentJob;
    const QString chosen = hooks.ChooseImageFile(
        job.ScansDirectory,
        QStringLiteral("\u00d6ffne das Verzeichnis, in dem sich die zu bearbeitenden Scans befinden!"));
    if (chosen.isEmpty()) return false;
    const QFileInfo fi(chosen);
    ChosenScanPath = chosen;
    ChosenScanName = fi.fileName();
    const QString suffix = fi.suffix();
    job.ScansExtension = suffix.isEmpty() ? QString() : u'.' + suffix;
    job.ScansDirectory = fi.absolutePath();
    StatusTexts[{3, 1}] = job.ScansDirectory;
    store_.settings.WriteJobsToRegistry(store_.jobs);
    return true;
}

QString TMask::BrowseKomplexPath() {
    GetAllFromMask();
    store_.CopyMaskBufferToDataSet();
    std::uint8_t mode = store_.settings.Config.PictureNameMode;
    // Any mode above pnmFlatAdmin is handled as pnmFlatEntry, so BuildImageName always gets a mode
    // with a base folder.
    if (mode > pnmFlatAdmin) mode = pnmFlatEntry;
    const QString base = mode == pnmQuillanor   ? store_.settings.Params.QuillanorDir
                         : mode == pnmFlatAdmin ? store_.settings.FlatDir
                                                : store_.settings.Params.ImagePath;
    QString folder, file;
    BuildImageName(mode, base, store_.records.ActualDataSet, folder, file);
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Up to the deepest level that exists; the file system's root always does.
    while (!files::existsDir(path)) {
        const QString parent = QFileInfo(path).path();
        if (parent == path) break;
        path = parent;
    }
    BrowsePath = path;
    return BrowsePath;
}

bool TMask::btnBrowseForSymbolClick(AnalyzerHooks& hooks) {
    // SymbolExt and SymbolDir take the chosen file's values even when no copy follows.
    const QString chosen = hooks.ChooseImageFile(SymbolDir, QString());
    if (chosen.isEmpty()) return false;
    const QFileInfo fi(chosen);
    SymbolExt = u'.' + fi.suffix();
    SymbolDir = files::withTrailingSep(fi.absolutePath());
    const QString target = files::withTrailingSep(store_.settings.TempDir) + QStringLiteral("Symbol.01.png");
    // An existing "Symbol.01.png" in the temp folder is kept, and the click returns false without
    // copying.
    if (files::existsFile(target)) return false;
    return files::copyFile(chosen, target, false).ok;
}

QString TMask::BookmarkFileName() const {
    const JobHistory& job = store_.jobs.CurrentJob;
    // The job's own bookmark file wins, and only an empty one falls back to a name derived from
    // the workbook's file name.
    return job.BookmarkFile.isEmpty() ? BookmarkFileOf(job.ExcelFileName) : job.BookmarkFile;
}

bool TMask::WriteBookmark() {
    TFileL f;
    if (!RewriteL(BookmarkFileName(), f)) return false;
    // The record position is written as an integer of width 5, so it is read back as one number by
    // ReadBookmark.
    WriteIntL(f, std::int32_t(store_.xls.RecordPosition), 5);
    try {
        CloseWriteL(f);
    } catch (const std::exception& e) {
        CloseReadL(f); // frees the slot; the old bookmark stays as it was
        messages_->show(dialogs::MsgType::Error, QString::fromStdString(e.what()), dialogs::Button::OK);
        return false;
    }
    return true;
}

void TMask::ReadBookmark() {
    const QString name = BookmarkFileName();
    if (!files::existsFile(name)) return;
    TFileL f;
    try {
        if (!ResetL(name, f)) return;
    } catch (const std::exception&) {
        return; // an unreadable bookmark leaves the position as it was
    }
    const std::int32_t position = ReadIntL(f);
    // A failed read or a position of zero or below sets the bookmark to 0. A missing or unreadable
    // file returns earlier and leaves it as it was.
    BookmarkPosition = FiolOk && position > 0 ? std::uint32_t(position) : 0;
    CloseReadL(f);
}

bool TMask::ExitButtonClick() {
    // A workbook open read-only was not changed: there is nothing to save and nothing to refuse.
    bool saved = WorkbookReadOnly() || store_.xls.SaveExcelFile();
    if (SitesChanged) saved = store_.refs.SaveSitesDatabase() && saved;
    saved = WriteBookmark() && saved;
    MaskResultCode = 102;
    return saved;
}

QString TMask::BrowseTemp1() {
    BrowsePath = store_.settings.TempDir;
    return BrowsePath;
}

bool TMask::EditImageClick(AnalyzerHooks& hooks, MaskImageViews& views) {
    if (EntryMode == 1 && !RecordImageFound) {
        // The view shows the program's error image then: the record has no image to edit.
        reportError(QStringLiteral("The record's image was not found: ") + StatusImagePath +
                        QStringLiteral("\nThere is no image to edit."),
                    QStringLiteral("Das Bild des Datensatzes wurde nicht gefunden: ") + StatusImagePath +
                        QStringLiteral("\nEs gibt kein Bild zu bearbeiten."));
        return false;
    }
    // In edit mode (EntryMode 1) the record's shown image is edited, otherwise the first temp
    // image. With no temp images, the path is empty and the click returns false.
    const QString image =
        EntryMode == 1 ? ShownImagePath : (TempImageFiles.isEmpty() ? QString() : TempImageFiles.first());
    if (image.isEmpty() || !files::existsFile(image)) return false;
    hooks.EditImageFile(image);
    views.ShowMaskImage(image);
    // The edit-image group opens only in edit mode, where the edited image belongs to a saved
    // record.
    if (EntryMode == 1) ToggleEditImageGroup(true);
    return true;
}
