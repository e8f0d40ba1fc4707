// The image browser's rules without widgets: its root folder, thumbnail size, selection count, what a
// double click does and the turning of files in place.
#pragma once

#include <QString>

#include "platform/imaging/imageio.h"

namespace editor {

// The tree's root for an image base: the base cut after the separator before the images folder marker
// (at most 100 characters removed), so it keeps the folder above it with its trailing separator; the
// base whole when the marker does not occur.
QString browserRootFor(const QString& imageBase, const QString& imagesMarker);
// The "Images" command's root: the job workbook's path less its last six characters.
QString imagesRootForWorkbook(const QString& workbookPath);

inline constexpr int kMaxThumbnail = 700;
inline constexpr int kStartThumbnail = 150;
// The thumbnail side for a slider position above 10 (700 × p div 100); current otherwise.
int thumbnailSideFor(int sliderPosition, int current);

// The lower status bar's text for a selection.
QString selectionCountText(int selected, const QString& translatedSuffix);

// A double click opens the editor on an image file of any format the editor reads, whatever the letter
// case of its extension (a folder named like an image is still a folder).
bool opensInEditor(const QString& path);

// Turns a file in place by the angle (quarter turns exact, other angles anti-aliased with white
// corners) and rewrites it in the format of its extension, keeping its resolution.
imaging::IoResult turnFileInPlace(const QString& path, double angle);

} // namespace editor
