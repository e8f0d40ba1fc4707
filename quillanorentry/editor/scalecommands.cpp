// Scale bars and appended images.
#include "quillanorentry/editor/scalecommands.h"

#include <vector>

#include <QFileInfo>

#include "platform/files/files.h"
#include "platform/imaging/layers.h"
#include "platform/imaging/rotate.h"
#include "platform/imaging/scaleplacement.h"

namespace editor {

imaging::IoResult appendImageBelow(imageview::ImageView& view, const QString& file) {
    QImage appended;
    imaging::IOParams params;
    // A failed read returns before the undo group exists, so the view keeps its image and undo
    // history.
    const imaging::IoResult read = imaging::readImageFile(file, appended, params);
    if (!read) return read;
    // The height is taken before the layer is added. For an image 400 high, the appended one
    // starts at y 401, one row below the last.
    const int h = view.image().height();
    // The group stays open until return, so the undo save, the new layer and the merge all happen
    // inside it.
    imageview::ImageView::UndoGroup group(view);
    view.saveUndo();
    view.addLayer(appended, QPoint(1, h + 1), QFileInfo(file).fileName());
    view.mergeAllLayers();
    return imaging::IoResult::success();
}

QString scalePath(const imaging::TScale& scale) {
    // A folder alone is no scale: without a file name the path is empty.
    if (scale.ScaleFile.isEmpty()) return {};
    return files::withTrailingSep(scale.ScaleDir) + scale.ScaleFile;
}

void chooseScale(imaging::TScale& scale, const QString& path) {
    const QFileInfo info(path);
    scale.ScaleFile = info.fileName();
    // A relative path is made absolute against the current directory. For example, "/a/b/bar.png"
    // gives ScaleDir "/a/b" with a trailing separator.
    scale.ScaleDir = files::withTrailingSep(info.absolutePath());
}

void removeScale(imaging::TScale& scale, bool alsoRotated) {
    scale.ScaleFile.clear();
    if (alsoRotated) scale.RotatedScaleFile.clear();
}

imaging::IoResult saveScale(const QImage& scaleImage, const QString& path, bool autoRotate, QRgb background,
                            imaging::TScale& scale, QImage* turned) {
    // turned is cleared first, so every early return leaves it null.
    if (turned) *turned = QImage();
    if (scaleImage.isNull())
        return imaging::IoResult::failure(QStringLiteral("There is no scale image to save."));
    imaging::IOParams params;
    imaging::IoResult r = imaging::writeImageFile(path, scaleImage, params);
    if (!r) return r;
    // The scale fields change only after the plain image is written. If the turned copy then fails
    // to write, they already name the new file while RotatedScaleFile keeps its old value.
    chooseScale(scale, path);
    scale.Width = static_cast<quint32>(scaleImage.width());
    scale.Height = static_cast<quint32>(scaleImage.height());
    if (!autoRotate) return r;
    const QString rotatedPath = imaging::MakeRotatedScaleName(path);
    // Rotating by −90 degrees swaps width and height; the background colour is passed along with
    // the image.
    const QImage t = imaging::rotate(scaleImage, -90.0, background);
    r = imaging::writeImageFile(rotatedPath, t, params);
    if (!r) return r;
    scale.RotatedScaleFile = QFileInfo(rotatedPath).fileName();
    if (turned) *turned = t;
    return r;
}

imaging::IoResult changeScaleFromFile(const QString& path, imaging::TScale& scale, QImage* image) {
    QImage img;
    imaging::IOParams params;
    imaging::IoResult r = imaging::readImageFile(path, img, params);
    if (!r) return r;
    chooseScale(scale, path);
    // Width and Height come from what the read reported in params, not from the QImage.
    scale.Width = static_cast<quint32>(params.width);
    scale.Height = static_cast<quint32>(params.height);
    // The turned name is built from the absolute path that chooseScale just stored.
    const QString rotatedPath =
        imaging::MakeRotatedScaleName(files::withTrailingSep(scale.ScaleDir) + scale.ScaleFile);
    scale.RotatedScaleFile = QFileInfo(rotatedPath).fileName();
    if (image) *image = img;
    // An existing turned copy is neither read nor rewritten, so image then holds the plain scale.
    // Otherwise the copy is made over white, and on success image receives that copy.
    if (!files::existsFile(rotatedPath)) {
        const QImage t = imaging::rotate(img, -90.0, qRgb(255, 255, 255));
        r = imaging::writeImageFile(rotatedPath, t, imaging::IOParams{});
        if (r && image) *image = t;
    }
    return r;
}

imaging::IoResult addScaleToFile(const QString& file, const imaging::TScale& scale, bool autoRotateScale,
                                 bool& skipped) {
    // skipped stays true on every return before the final write, read failures included.
    skipped = true;
    const QString plain = scalePath(scale);
    if (plain.isEmpty() || !files::existsFile(plain)) return imaging::IoResult::success();
    QImage img;
    imaging::IOParams params;
    imaging::IoResult r = imaging::readImageFile(file, img, params);
    if (!r) return r;
    const imaging::ScalePlacement place =
        imaging::placeScale(img.width(), img.height(), scale.Width, autoRotateScale);
    const QString scaleFile =
        place.turned ? files::withTrailingSep(scale.ScaleDir) + scale.RotatedScaleFile : plain;
    // A turned placement with no turned copy on disk is treated like a missing scale: success,
    // file untouched.
    if (place.turned && (scale.RotatedScaleFile.isEmpty() || !files::existsFile(scaleFile)))
        return imaging::IoResult::success();
    QImage bar;
    imaging::IOParams barParams;
    r = imaging::readImageFile(scaleFile, bar, barParams);
    if (!r) return r;
    const QImage merged = imaging::mergeLayers(
        img, std::vector<imaging::Layer>{imaging::Layer{bar, place.position, true}}, qRgb(255, 255, 255));
    skipped = false;
    // The file is rewritten with the params its own read filled in.
    return imaging::writeImageFile(file, merged, params);
}

} // namespace editor
