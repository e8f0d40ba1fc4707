// Size and resolution of an image file read from its header alone, for the browser's details view.
#pragma once

#include <QByteArray>
#include <QString>

namespace editor {

// What the browser shows of an image besides its thumbnail. A resolution of 0 means the file gives
// none.
struct ImageInfo {
    int width = 0;
    int height = 0;
    int dpiX = 0;
    int dpiY = 0;
    bool valid() const { return width > 0 && height > 0; }
};

// Reads the header of TIFF, PNG, JPEG, BMP, PCX and JPEG 2000 bytes (the first part of a file is
// enough): size and resolution. Nothing is decoded; damaged or truncated headers give an invalid result.
ImageInfo parseImageHeader(const QByteArray& head);

// The header of a file: the formats above from their first bytes, any other format Qt reads by its
// size alone. Invalid when the file is no readable image or no regular file (a pipe under an image's
// name is never opened for long).
ImageInfo probeImageFile(const QString& path);

} // namespace editor
