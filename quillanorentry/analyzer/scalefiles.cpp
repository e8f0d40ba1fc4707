// The analyzer's scale commands: saving a selected scale, opening one, removing it.
#include "quillanorentry/analyzer/scalefiles.h"

#include <QFileInfo>

#include "platform/files/files.h"
#include "platform/imaging/rotate.h"

namespace analyzer {

namespace {

// The folder of a path with its trailing separator, and its file name.
QString folderOf(const QString& path) {
    // Absolute folder of the path with a trailing separator, the form ScaleDir is kept in, so a
    // file name can be appended to it directly.
    return files::withTrailingSep(QFileInfo(path).absolutePath());
}
QString nameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

// Writes the image turned by rotateQuarterTurns with a count of -1 to path, with default I/O
// parameters; SaveScale and OpenScale both make the turned copy through here.
imaging::IoResult writeTurned(const QImage& image, const QString& path) {
    return imaging::writeImageFile(path, imaging::rotateQuarterTurns(image, -1), imaging::IOParams{});
}

} // namespace

QString ScaleFolder(const QString& tempDir) {
    return files::withTrailingSep(tempDir) + "Scale";
}

QString ProposedScaleFile(const QString& tempDir) {
    // ScaleFolder ends without a separator, so one is added here: tempDir T gives T, separator,
    // "Scale", separator, "ActualScale01.png".
    return ScaleFolder(tempDir) + QString(files::kSep) + "ActualScale01.png";
}

imaging::IoResult SaveScale(const QImage& selection, const QString& file, bool autoRotateScale,
                            imaging::TScale& scale) {
    // A null selection fails before any folder or file is made.
    if (selection.isNull())
        return imaging::IoResult::failure(QStringLiteral("No area of the scan is selected"));
    const QString folder = QFileInfo(file).absolutePath();
    if (!files::existsDir(folder)) {
        const files::Result made = files::makePath(folder);
        if (!made) return imaging::IoResult::failure(made.message);
    }
    imaging::IoResult r = imaging::writeImageFile(file, selection, imaging::IOParams{});
    if (!r) return r;
    // The size is the one the written file reports, as the properties of the file show it.
    QImage written;
    imaging::IOParams params;
    r = imaging::readImageFile(file, written, params);
    if (!r) return r;
    QString turnedName;
    if (autoRotateScale) {
        // The turned copy is written from the selection in memory, not from the file just read
        // back.
        const QString turned = imaging::MakeRotatedScaleName(file);
        r = writeTurned(selection, turned);
        if (!r) return r;
        turnedName = nameOf(turned);
    }
    // The record changes only from here on, after every write and read succeeded; on an earlier
    // failure the scale file may already be on disk while the record still names the old scale.
    scale.ScaleFile = nameOf(file);
    scale.ScaleDir = folderOf(file);
    scale.Width = quint32(params.width);
    scale.Height = quint32(params.height);
    scale.RotatedScaleFile = turnedName;
    return imaging::IoResult::success();
}

imaging::IoResult OpenScale(const QString& file, imaging::TScale& scale, QImage& preview) {
    QImage image;
    imaging::IOParams params;
    imaging::IoResult r = imaging::readImageFile(file, image, params);
    if (!r) return r;
    const QString turned = imaging::MakeRotatedScaleName(file);
    // An existing turned copy is kept as it is and not rewritten from this image.
    if (!files::existsFile(turned)) {
        r = writeTurned(image, turned);
        if (!r) return r;
    }
    scale.ScaleFile = nameOf(file);
    scale.ScaleDir = folderOf(file);
    scale.RotatedScaleFile = nameOf(turned);
    // Unlike SaveScale, the size here is the decoded image's, not the one in the read parameters.
    scale.Width = quint32(image.width());
    scale.Height = quint32(image.height());
    preview = image;
    return imaging::IoResult::success();
}

void RemoveScale(imaging::TScale& scale) {
    // ScaleDir, Width and Height stay; with both names empty, appendScaleIfAvailable finds no file
    // to merge.
    scale.ScaleFile.clear();
    scale.RotatedScaleFile.clear();
}

} // namespace analyzer
