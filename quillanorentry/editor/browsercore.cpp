// The image browser's rules without widgets.
#include "quillanorentry/editor/browsercore.h"

#include <cmath>

#include <QFileInfo>

#include "platform/imaging/rotate.h"

namespace editor {

// An empty marker would match at index 0, so the base is returned whole instead.
QString browserRootFor(const QString& imageBase, const QString& imagesMarker) {
    if (imagesMarker.isEmpty()) return imageBase;
    const qsizetype at = imageBase.indexOf(imagesMarker);
    if (at < 0) return imageBase;
    QString root = imageBase;
    // Example: base "D:/Jobs/A/Images/x" with marker "/Images" finds it at 9. Removing from 10
    // keeps "D:/Jobs/A/", the folder above with its separator.
    root.remove(at + 1, 100);
    return root;
}

QString imagesRootForWorkbook(const QString& workbookPath) {
    // std::min stops chopped from asking for more characters than the path has. A path of six or
    // fewer characters gives an empty string, and a 20-character path gives its first 14.
    return workbookPath.chopped(std::min<qsizetype>(6, workbookPath.size()));
}

int thumbnailSideFor(int sliderPosition, int current) {
    // Positions up to 10 keep the current side. Otherwise, 50 gives 700 × 50 / 100 = 350 and 11
    // gives 77, so the slider never sets a side below 77.
    if (sliderPosition <= 10) return current;
    return kMaxThumbnail * sliderPosition / 100;
}

QString selectionCountText(int selected, const QString& translatedSuffix) {
    return QString::number(selected) + translatedSuffix;
}

bool opensInEditor(const QString& path) {
    // The type is judged from the path's text alone, so without the isDir check a folder named
    // like an image would pass.
    return imaging::fileTypeForPath(path) != imaging::FileType::Unknown && !QFileInfo(path).isDir();
}

imaging::IoResult turnFileInPlace(const QString& path, double angle) {
    QImage img;
    imaging::IOParams params;
    imaging::IoResult r = imaging::readImageFile(path, img, params);
    // A failed read returns its result unchanged and the file is not written.
    if (!r) return r;
    const double turns = angle / 90.0;
    QImage turned;
    // A whole number of quarter turns takes the exact path. fmod keeps the sign, so −90 passes −1
    // and 450 passes 1, while 45 is resampled with white corners.
    if (turns == std::round(turns))
        turned = imaging::rotateQuarterTurns(img, static_cast<int>(std::fmod(turns, 4.0)));
    else
        turned = imaging::rotate(img, angle, qRgb(255, 255, 255));
    // The file's own type and options; a different extension than content is written as the extension says.
    return imaging::writeImageFile(path, turned, params);
}

} // namespace editor
