// Scale bars and appended images: saving a scale image, choosing and removing it, and appending it
// (or any image) to a picture in the editor or to files in the browser.
#pragma once

#include <QImage>
#include <QString>

#include "platform/imageview/imageview.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/scale.h"

namespace editor {

// Appends a file's image one pixel below the view's image and one pixel from the left, as a layer named
// after the file, then merges all layers over the background colour. On a read failure the view is
// unchanged.
imaging::IoResult appendImageBelow(imageview::ImageView& view, const QString& file);

// The file of the chosen scale: ScaleDir joined with ScaleFile (empty when no scale is chosen).
QString scalePath(const imaging::TScale& scale);
// Takes the folder and name of a chosen scale file (editor's Change Scale and the choice of Add Scale).
void chooseScale(imaging::TScale& scale, const QString& path);
// Editor's Remove Scale; the browser's also forgets the turned copy.
void removeScale(imaging::TScale& scale, bool alsoRotated);

// Save Scale: writes the scale image to path, sets ScaleFile, ScaleDir, Width and Height; with
// autoRotate writes its copy turned by −90 degrees beside it and sets RotatedScaleFile. turned receives
// that copy (null when none was written).
imaging::IoResult saveScale(const QImage& scaleImage, const QString& path, bool autoRotate, QRgb background,
                            imaging::TScale& scale, QImage* turned = nullptr);

// The browser's ChangeScale: takes the file as the scale, its size as Width and Height, the name of the
// turned copy as RotatedScaleFile, and writes that copy when it does not exist yet.
imaging::IoResult changeScaleFromFile(const QString& path, imaging::TScale& scale, QImage* image = nullptr);

// The browser's AddScale on one file: the scale (plain below, or turned beside a tall image) is merged
// onto the file's image over white and the file is rewritten. skipped is set when there is no scale
// file to add (the file is then untouched).
imaging::IoResult addScaleToFile(const QString& file, const imaging::TScale& scale, bool autoRotateScale,
                                 bool& skipped);

} // namespace editor
