// The mask's side of the waiting images: counting, listing and showing them, clearing the folder.
#include <utility>

#include <QFileInfo>

#include "platform/files/files.h"
#include "quillanorentry/mask/mask.h"
#include "quillanorentry/mask/waitingimages.h"

// Each file whose name could not be made readable is reported only once per mask, as
// unreadableTold_ remembers it. The PNG names are then counted and kept for ListTempImages. With
// none, the views are cleared, Save is disabled and the result is false.
bool TMask::CountTempImages(int& count, MaskImageViews& views) {
    QStringList untold;
    for (const QString& name : GiveReadableNames(store_.settings.TempDir))
        if (!unreadableTold_.contains(name)) untold << name;
    if (!untold.isEmpty()) {
        unreadableTold_ << untold;
        const QString names = untold.join(u'\n');
        reportError(
            QStringLiteral("These files of the temporary folder have names that are not valid text and "
                           "could not be renamed; they are not listed until they are renamed:\n") +
                names,
            QStringLiteral("Diese Dateien im Temp-Verzeichnis haben Namen, die kein g\u00fcltiger Text "
                           "sind, und konnten nicht umbenannt werden; sie erscheinen erst nach dem "
                           "Umbenennen:\n") +
                names);
    }
    // These names let the listing that follows skip a second read of the folder.
    countedTempNames_ = TempPngNames(store_.settings.TempDir);
    count = int(countedTempNames_.size());
    TempImageCount = count;
    if (count > 0) return true;
    views.ClearImageViews();
    controls["SaveButton"].enabled = false;
    return false;
}

bool TMask::ListTempImages(int& count, const QString& word) {
    TempImageFiles.clear();
    TempImageTimes.clear();
    ImageDir = store_.settings.TempDir;
    // The names of the count just made; any other count set TempImageCount itself, and the folder
    // is read again.
    QStringList names = std::exchange(countedTempNames_, {});
    // A missing set of names, or one whose size no longer matches TempImageCount (another count
    // set it), is read from the folder afresh.
    if (names.isEmpty() || names.size() != TempImageCount) names = TempPngNames(store_.settings.TempDir);
    // The capacity is TempImageCount + 1. A count of 3, for example, lists at most 4 images, so a
    // folder that grew since the count cannot overrun the list.
    for (const WaitingImage& w : ListLoadableTempImages(store_.settings.TempDir, names, TempImageCount + 1)) {
        TempImageFiles << w.path;
        TempImageTimes << w.time;
    }
    count = int(TempImageFiles.size());
    // Only the "Normal" call reports an empty list. LoadTempImagesIntoMask passes "Show" and
    // handles the empty case itself.
    if (count == 0 && word == QLatin1String("Normal")) {
        reportError(tx("IDS_38"), tx("IDS_39"));
        return false;
    }
    return count >= 1;
}

bool TMask::UpdateTemp(MaskImageViews& views) {
    int count = 0;
    // A failed count leaves no stale file list behind.
    if (!CountTempImages(count, views)) {
        TempImageFiles.clear();
        TempImageTimes.clear();
        return false;
    }
    if (!ListTempImages(count, QStringLiteral("Normal"))) return false;
    // ListTempImages returned true only with a count of at least 1, so first() has an entry.
    ShowTempImage(TempImageFiles.first(), views);
    return true;
}

void TMask::ShowTempImage(const QString& path, MaskImageViews& views) {
    const QFileInfo fi(path);
    QString folder = fi.path(), file = fi.fileName();
    // Save is enabled only once an image is actually shown.
    if (!FindImageFile(folder, file)) {
        controls["SaveButton"].enabled = false;
        return;
    }
    const QString found = folder + file;
    views.ShowMaskImage(found);
    if (store_.settings.WorkMode == wmAutomatic) {
        // Labels are shown only in automatic mode. The complex label path is empty when the name
        // has no "ImageObject", hence the extra check before looking for the file.
        const QString objectLabel = ObjectLabelOf(found), complexLabel = ComplexLabelOf(found);
        if (files::existsFile(objectLabel)) views.ShowObjectLabel(objectLabel);
        if (!complexLabel.isEmpty() && files::existsFile(complexLabel)) views.ShowComplexLabel(complexLabel);
    }
    StatusTexts[{1, 0}] = QStringLiteral("ImagePath:");
    StatusTexts[{1, 1}] = found;
    controls["SaveButton"].enabled = true;
}

bool TMask::LoadTempImagesIntoMask(MaskImageViews& views) {
    int count = 0;
    if (CountTempImages(count, views) && ListTempImages(count, QStringLiteral("Show"))) {
        views.ClearImageViews();
        ShowTempImage(TempImageFiles.first(), views);
        // In replace mode the record position is set back from WritePosition after the images are
        // shown.
        if (ReplaceImageMode) store_.xls.RecordPosition = positionOfRecord(WritePosition);
        return true;
    }
    TempImageFiles.clear();
    TempImageTimes.clear();
    // Clone and replace modes still succeed without waiting images, and they show the current
    // record instead.
    if (CloneMode || ReplaceImageMode) {
        store_.xls.RecordPosition = positionOfRecord(WritePosition);
        ShowActualDataSet();
        return true;
    }
    views.ClearImageViews();
    return false;
}

bool TMask::ClearTempButton1Click(MaskImageViews& views) {
    QStringList left;
    // Success means no file was left. The lists, count and views are cleared either way, so the
    // mask shows nothing even when some files remain.
    const bool cleared = ClearTempFolder(store_.settings.TempDir, &left) == 0;
    if (!cleared) {
        const QString names = left.join(u'\n');
        reportError(
            QStringLiteral("These files of the temporary folder could not be deleted:\n") + names,
            QStringLiteral("Diese Dateien im Temp-Verzeichnis konnten nicht gel\u00f6scht werden:\n") +
                names);
    }
    TempImageFiles.clear();
    TempImageTimes.clear();
    TempImageCount = 0;
    views.ClearImageViews();
    ToggleEditImageGroup(false);
    return cleared;
}
