// The image editor's commands on one image view: saving, turning, colour operations, clipboard, crop.
#pragma once

#include <array>

#include <QImage>
#include <QRgb>
#include <QString>

#include "platform/imageview/imageview.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/resample.h"

namespace editor {

using imageview::ImageView;

// Merges the layers (when there are several), drops the selection and writes the image to path in the
// format of its extension, atomically. A single layer is written as it is, so the file keeps its
// bit depth; the view's file parameters keep the resolution.
imaging::IoResult saveViewToFile(ImageView& view, const QString& path);

// The folder and name that Save As in Temp proposes: the caption's base name with ".png" in tempDir,
// numbered ("name_2.png" ...) while a waiting image of that name exists, so no waiting image is
// overwritten.
QString proposeTempSaveName(const QString& tempDir, const QString& caption);

// Rotation by an angle in degrees, counter-clockwise positive; quarter turns are exact, other angles
// anti-aliased with corners in the view's background colour. One undo step.
void rotateView(ImageView& view, double angle);
void flipView(ImageView& view, bool vertical);

// The commands that work on the selection (the whole image without one).
void negativeCommand(ImageView& view);
void grayCommand(ImageView& view);
void colorFillCommand(ImageView& view, QRgb colour);
void removeRedEyesCommand(ImageView& view);

// Whole-image conversions.
void reduceColorsCommand(ImageView& view, const QString& text); // text read as n (0 when no number)
void convertBlackWhiteCommand(ImageView& view, bool ordered, bool automatic, const QString& thresholdText);
void trueColorCommand(ImageView& view);
void edgeDetectionCommand(ImageView& view);
// Resize: the canvas gets the size, the image at the top-left, new area in the background colour.
// Resample: the image scaled with the filter. Both do nothing unless width > 0 and height > 0.
void resizeCommand(ImageView& view, int width, int height);
void resampleCommand(ImageView& view, int width, int height, imaging::ResampleFilter filter);
void clearImageCommand(ImageView& view); // the whole image in the background colour
// The "Clear" button: the background becomes white, the selection is filled with it and dropped.
void clearSelectionCommand(ImageView& view);
// Skew detection, white background, rotation by the angle found; returns the angle.
double skewCommand(ImageView& view);
// Mixes the other image in with the active image's share in percent (within the selection).
void mergeWithCommand(ImageView& view, const QImage& chosen, int activeShare);

// Clipboard: Copy puts the selected pixels (the whole image without a selection) on the clipboard; Cut
// then fills the selection with the background colour; Paste drops the selection and draws the
// clipboard's image at (0, 0); Paste Rect stretches it into the selection's bounding rectangle.
void copyCommand(const ImageView& view);
void cutCommand(ImageView& view);
bool pasteCommand(ImageView& view);
bool pasteRectCommand(ImageView& view);
// Puts the picture on the clipboard and gives back what the clipboard then holds (the picture
// itself when the clipboard keeps none): the scale's way into its preview.
QImage throughClipboard(const QImage& picture);
// Merge (pop-up): all layers into one image, the selection dropped.
void mergeLayersCommand(ImageView& view);
// The tool panel's Copy and Move: the selection onto a new layer (Move clears its place); the base
// layer stays current and the mouse mode becomes moving of layers. False without a selection.
bool copyToLayerCommand(ImageView& view, bool move);

// The channel split: red, green and blue or hue, saturation and value as grey images, and their
// captions (the window's name followed by the channel's).
struct ChannelSplit {
    std::array<QImage, 3> images;
    std::array<QString, 3> captions;
};
ChannelSplit splitChannels(const QImage& image, const QString& windowName, bool hsv);

// The colour of the image pixel under a press (bitmap coordinates); nullopt outside the image.
bool pickColor(const QImage& image, QPoint pixel, QRgb& colour);

} // namespace editor
