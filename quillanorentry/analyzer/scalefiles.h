// The analyzer's scale commands: saving a selected scale, opening one, removing it; each keeps the
// program's scale record and the scale's quarter-turned copy in step.
#pragma once

#include <QImage>
#include <QString>

#include "platform/imaging/imageio.h"
#include "platform/imaging/scale.h"

namespace analyzer {

// The folder the scale dialogs start in, and the name the save dialog proposes there.
QString ScaleFolder(const QString& tempDir);
QString ProposedScaleFile(const QString& tempDir);

// Writes the selected part of the scan as the scale file, then (with autoRotateScale) its copy turned
// clockwise by a quarter under MakeRotatedScaleName. The record takes the new file, its size and the
// turned copy's name only once every write succeeded; without autoRotateScale no turned copy belongs to
// the new scale, so its name is emptied. The scale folder is made when missing.
imaging::IoResult SaveScale(const QImage& selection, const QString& file, bool autoRotateScale,
                            imaging::TScale& scale);

// Takes an existing scale image as the chosen scale; its turned copy is written only when missing.
// preview receives the image. On a read or write error the record is unchanged.
imaging::IoResult OpenScale(const QString& file, imaging::TScale& scale, QImage& preview);

// No scale is appended any more; the folder and size stay.
void RemoveScale(imaging::TScale& scale);

} // namespace analyzer
