// The image editor's commands on one image view.
#include "quillanorentry/editor/editorcommands.h"

#include <algorithm>
#include <cmath>

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>

#include "platform/files/files.h"
#include "platform/imaging/blackwhite.h"
#include "platform/imaging/canvas.h"
#include "platform/imaging/channels.h"
#include "platform/imaging/colors.h"
#include "platform/imaging/edges.h"
#include "platform/imaging/flip.h"
#include "platform/imaging/grey.h"
#include "platform/imaging/merge.h"
#include "platform/imaging/negative.h"
#include "platform/imaging/rotate.h"
#include "platform/imaging/skew.h"
#include "quillanorentry/editor/editorstate.h"

namespace editor {

imaging::IoResult saveViewToFile(ImageView& view, const QString& path) {
    // Layers are merged and the selection dropped before writing, so both changes stay in the view
    // even when saveToFile fails.
    if (view.layerCount() > 1) view.mergeAllLayers();
    view.deselect();
    return view.saveToFile(path);
}

QString proposeTempSaveName(const QString& tempDir, const QString& caption) {
    QString base = QFileInfo(caption).completeBaseName();
    // A caption without a base name, such as an empty one or ".png", falls back to "Image".
    if (base.isEmpty()) base = QStringLiteral("Image");
    const QString dir = files::withTrailingSep(tempDir);
    QString name = dir + base + ".png";
    // Numbering starts at 2 and skips folders as well as files. With Scan.png and Scan_2.png
    // present, Scan_3.png is proposed.
    for (int n = 2; files::existsFile(name) || files::existsDir(name); ++n)
        name = dir + base + "_" + QString::number(n) + ".png";
    return name;
}

void rotateView(ImageView& view, double angle) {
    const double turns = angle / 90.0;
    if (turns == std::round(turns)) {
        // fmod keeps the sign of turns, so −90° passes −1. 360° gives 0, which returns without
        // changing the image.
        const int q = static_cast<int>(std::fmod(turns, 4.0));
        if (q == 0) return;
        view.changeImage(imaging::rotateQuarterTurns(view.image(), q));
        return;
    }
    // Other angles are resampled with corners in the view's background colour.
    view.changeImage(imaging::rotate(view.image(), angle, view.background()));
}

void flipView(ImageView& view, bool vertical) {
    view.changeImage(vertical ? imaging::flipVertical(view.image()) : imaging::flipHorizontal(view.image()));
}

void negativeCommand(ImageView& view) {
    view.processSelection([](const QImage& img) { return imaging::negative(img); });
}

void grayCommand(ImageView& view) {
    view.processSelection([](const QImage& img) { return imaging::convertToGray(img); });
}

void colorFillCommand(ImageView& view, QRgb colour) {
    view.processSelection([colour](const QImage& img) {
        // QColor::fromRgb(QRgb) ignores the alpha byte, so the fill is opaque even in an ARGB32
        // copy.
        QImage out =
            img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        out.fill(QColor::fromRgb(colour));
        return out;
    });
}

// Red eyes: pixels whose red clearly outweighs green and blue take the mean of those two as red.
static QImage withoutRedEyes(const QImage& img) {
    QImage out = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            // Example: red 200 with green 80 and blue 50 is above both 160 and 60, so red becomes
            // (80 + 50) / 2 = 65. Red 100 against green 60 stays, since 100 is not above 120.
            if (r > 2 * std::max(g, b) && r > 60) line[x] = qRgba((g + b) / 2, g, b, qAlpha(p));
        }
    }
    return out;
}

void removeRedEyesCommand(ImageView& view) {
    view.processSelection(withoutRedEyes);
}

void reduceColorsCommand(ImageView& view, const QString& text) {
    const int n = fieldNumber(text);
    // Counts above 1024 leave the image as it is. Text without a number gives 0, which reaches
    // reduceColors unchanged.
    if (n > 1024) return;
    view.changeImage(imaging::reduceColors(view.image(), n));
}

void convertBlackWhiteCommand(ImageView& view, bool ordered, bool automatic, const QString& thresholdText) {
    const QImage& img = view.image();
    // ordered takes precedence over automatic. Only when both are off is the threshold text read,
    // and a non-numeric text gives 0.
    if (ordered)
        view.changeImage(imaging::convertToBlackWhiteOrdered(img));
    else if (automatic)
        view.changeImage(imaging::convertToBlackWhiteAuto(img));
    else
        view.changeImage(imaging::convertToBlackWhite(img, fieldNumber(thresholdText)));
}

void trueColorCommand(ImageView& view) {
    view.changeImage(imaging::convertToTrueColor(view.image()));
}

void edgeDetectionCommand(ImageView& view) {
    imaging::ShenCastanParams p;
    p.ratio = 0.99;
    p.smoothing = 0.9;
    p.windowSize = 7;
    p.thinning = 0;
    p.hysteresis = true;
    view.changeImage(imaging::detectEdgesShenCastan(view.image(), p));
}

void resizeCommand(ImageView& view, int width, int height) {
    if (width <= 0 || height <= 0) return;
    // The background's alpha byte is dropped, so new canvas area is opaque.
    const QRgb opaque = qRgb(qRed(view.background()), qGreen(view.background()), qBlue(view.background()));
    view.changeImage(imaging::resizeCanvas(view.image(), width, height, opaque));
}

void resampleCommand(ImageView& view, int width, int height, imaging::ResampleFilter filter) {
    if (width <= 0 || height <= 0) return;
    view.changeImage(imaging::resample(view.image(), width, height, filter));
}

void clearImageCommand(ImageView& view) {
    // Converting to RGB32 drops any alpha, so the cleared image is opaque and keeps its size.
    QImage out = view.image().convertToFormat(QImage::Format_RGB32);
    out.fill(QColor::fromRgb(view.background()));
    view.changeImage(out);
}

void clearSelectionCommand(ImageView& view) {
    // The background becomes white before the fill, so the filled area is white whatever the
    // background was. Without a selection the image is unchanged, but the background still
    // changes.
    view.setBackground(qRgb(255, 255, 255));
    if (!view.selection().isEmpty())
        view.changeImage(view.selection().filled(view.image(), view.background()));
    view.deselect();
}

double skewCommand(ImageView& view) {
    imaging::SkewParams p;
    p.sampleWidth = 300;
    p.range = 15.0;
    p.precision = 0.1;
    p.edgeDetection = true;
    // The angle found goes to rotateView, so a whole multiple of 90 turns exactly and any other
    // value is resampled with white corners.
    const double angle = imaging::detectSkew(view.image(), p);
    view.setBackground(qRgb(255, 255, 255));
    rotateView(view, angle);
    return angle;
}

void mergeWithCommand(ImageView& view, const QImage& chosen, int activeShare) {
    if (chosen.isNull()) return;
    // An empty QRect is passed when nothing is selected.
    const QRect area = view.selection().isEmpty() ? QRect() : view.selection().boundingRect();
    view.changeImage(imaging::mergeImages(view.image(), chosen, activeShare, area));
}

void copyCommand(const ImageView& view) {
    // Without a clipboard, as when no GUI application exists, nothing is copied.
    if (auto* cb = QGuiApplication::clipboard()) cb->setImage(view.selectedImage());
}

void cutCommand(ImageView& view) {
    copyCommand(view);
    // Without a selection, the copy above takes the whole image and then the whole image is
    // cleared to the background colour.
    if (view.selection().isEmpty())
        clearImageCommand(view);
    else
        view.changeImage(view.selection().filled(view.image(), view.background()));
}

static QImage clipboardImage() {
    auto* cb = QGuiApplication::clipboard();
    return cb ? cb->image() : QImage();
}

QImage throughClipboard(const QImage& picture) {
    auto* cb = QGuiApplication::clipboard();
    if (!cb) return picture;
    cb->setImage(picture);
    // Reading back gives the image in the form the clipboard converted it to, so the preview
    // matches what a paste then gets.
    const QImage pasted = cb->image();
    // A clipboard that keeps no image (no display to hold it) must not lose the picture.
    return pasted.isNull() ? picture : pasted;
}

bool pasteCommand(ImageView& view) {
    const QImage pasted = clipboardImage();
    // The selection is dropped even when the clipboard holds no image and false is returned.
    view.deselect();
    if (pasted.isNull()) return false;
    // Drawing on an ARGB32 copy lets pasted alpha blend. The result goes back to RGB32 when the
    // view's image had no alpha.
    QImage out = view.image().convertToFormat(QImage::Format_ARGB32);
    {
        QPainter p(&out);
        // The pasted image is drawn unscaled at the top-left, and any part beyond the image is
        // clipped.
        p.drawImage(QPoint(0, 0), pasted);
    }
    view.changeImage(view.image().hasAlphaChannel() ? out : out.convertToFormat(QImage::Format_RGB32));
    return true;
}

bool pasteRectCommand(ImageView& view) {
    const QImage pasted = clipboardImage();
    if (pasted.isNull() || view.selection().isEmpty()) return false;
    const QRect r = view.selection().boundingRect();
    QImage out = view.image().convertToFormat(QImage::Format_ARGB32);
    {
        QPainter p(&out);
        // Drawing into a QRect stretches the clipboard image to the bounding rectangle without
        // keeping its aspect ratio.
        p.drawImage(r, pasted);
    }
    view.changeImage(view.image().hasAlphaChannel() ? out : out.convertToFormat(QImage::Format_RGB32));
    return true;
}

void mergeLayersCommand(ImageView& view) {
    view.mergeAllLayers();
    view.deselect();
}

bool copyToLayerCommand(ImageView& view, bool move) {
    // A negative index from copySelectionToLayer counts as failure and leaves the current layer
    // and mouse mode unchanged.
    if (view.copySelectionToLayer(move) < 0) return false;
    view.setCurrentLayer(0);
    view.setMouseInteract(imageview::miMoveLayers);
    return true;
}

ChannelSplit splitChannels(const QImage& image, const QString& windowName, bool hsv) {
    ChannelSplit s;
    s.images = hsv ? imaging::splitHsvChannels(image) : imaging::splitRgbChannels(image);
    const std::array<const char*, 3> rgb{" Red", " Green", " Blue"};
    const std::array<const char*, 3> hsvNames{" Hue", " Saturation", " Value"};
    // Each caption joins the window name and the space-led channel name, so "Scan" gives "Scan
    // Red" or "Scan Hue".
    for (size_t i = 0; i < 3; ++i)
        s.captions[i] = windowName + QString::fromLatin1(hsv ? hsvNames[i] : rgb[i]);
    return s;
}

bool pickColor(const QImage& image, QPoint pixel, QRgb& colour) {
    if (!image.valid(pixel)) return false;
    // Outside the image, colour is left untouched. Inside, the alpha byte is masked off, so the
    // returned value carries zero alpha.
    colour = image.pixel(pixel) & 0xFFFFFFu;
    return true;
}

} // namespace editor
