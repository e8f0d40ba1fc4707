// The numbering and writing of screenshots, shared by the analyzer and the entry mask.
#pragma once

#include <QImage>
#include <QString>

#include "platform/imaging/imageio.h"

namespace analyzer {

// folder := MainDataDir + the program's name + "\ScreenShots\" (made when missing; it becomes the
// process's current folder); number := the four digits before ".png" of the last "*.png" name in
// name order, plus one, padded to four digits ("0001" for an empty folder or a name without digits
// there). Returns false with the error when the folder cannot be made.
bool NextScreenShotNumber(const QString& mainDataDir, const QString& programName, QString& folder,
                          QString& number, QString& error);

// Writes the captured image as folder + "ScreenShot." + number + ".png" under the next number whose
// file does not exist yet, so that no earlier screenshot is replaced. path receives the file written.
imaging::IoResult WriteScreenShot(const QImage& capture, const QString& mainDataDir,
                                  const QString& programName, QString& path);

} // namespace analyzer
