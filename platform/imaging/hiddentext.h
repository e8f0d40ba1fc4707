// Hiding bytes in the low bits of an image's pixels (the editor's "Hidden text").
#pragma once

#include <QByteArray>
#include <QImage>

namespace imaging {

// The hidden data sit in the lowest bit of each colour channel (one bit per pixel for 8-bit grey,
// three for 24- and 32-bit colour), in pixel order, behind a short header with a signature, the
// length and a checksum, so that an image without hidden data reads as none. Other pixel formats
// (1-bit, indexed, 16-bit channels) hold none. Saving as JPEG or reducing colours destroys them.

// How many bytes of hidden data the image can hold (0 when it can hold none).
qsizetype hiddenTextCapacity(const QImage& img);

// Hides the data in the image. False, with the image untouched, when they do not fit.
bool writeHiddenText(QImage& img, const QByteArray& data);

// The hidden data of the image; empty when it holds none.
QByteArray readHiddenText(const QImage& img);

} // namespace imaging
