// The image editor's module state and its small rules: zoom text, angle field, counting, names, texts.
#pragma once

#include <array>

#include <QLocale>
#include <QRgb>
#include <QString>

#include "platform/imaging/imageio.h"

namespace editor {

// The editor's state, one set for the whole program (all empty, zero or false at start).
struct EditorState {
    QString OpenedFile;         // the file given to the last image window opened
    double RotationAngle = 0.0; // the last angle read from an angle field (editor or browser)
    double LastZoom = 0.0;      // the zoom last set with the zoom track bar
    bool CountingOn = false;
    int ItemCount = 0;
    QRgb PickedColor = 0; // black until Pick Color takes one
};

// The program's one editor state.
extern EditorState Editor;

// The size and resolution of the image whose properties were shown last; the editor, the browser, the
// entry mask and the analyzer fill them the same way.
struct LastImageValues {
    int LastImageWidth = 0;
    int LastImageHeight = 0;
    int LastImageResolution = 0;
};

// The program's one set of last image values.
extern LastImageValues LastImage;

// ---- zoom: the track bar runs 1 to 20000 and shows tenths of a percent
inline constexpr int kZoomTrackMin = 1;
inline constexpr int kZoomTrackMax = 20000;
// The zoom combo box's list.
QStringList zoomChoices();
// The track-bar position for a typed zoom text other than "Fit": round(z × 10), or 100 (10 %) when
// the text is not a decimal number in the locale.
int zoomTrackPositionForText(const QString& text, const QLocale& locale);
// The zoom percent of a track-bar position.
inline double zoomForTrackPosition(int position) {
    return position / 10.0;
}
// The zoom as the combo box shows it.
QString zoomText(double zoom, const QLocale& locale);

// ---- decimal fields in the user's locale
// Reads a decimal number; throws std::invalid_argument with the conversion error's text otherwise.
double readDecimal(const QString& text, const QLocale& locale);
QString writeDecimal(double value, const QLocale& locale);
// One click of the angle field's spin button: the field read, delta added, stored in RotationAngle
// and returned as the field's new text. A text that is no number throws and changes nothing.
QString stepAngleField(EditorState& state, const QString& text, double delta, const QLocale& locale);
// Reads the angle field into RotationAngle (throws as readDecimal) and returns it.
double readAngleField(EditorState& state, const QString& text, const QLocale& locale);

// ---- counting items
// "Count Items": toggles counting; the counter field's new text ("0").
QString toggleCounting(EditorState& state);
// A click on the frame's surface: while counting, the counter field's number + 1 (ItemCount) as its
// new text; otherwise the text unchanged.
QString countClick(EditorState& state, const QString& counterText);

// ---- names and texts
// The name of a new image when n image windows are open: "New" + (n + 1) + ".png".
QString newImageName(int openWindows);
// The caption of a window on a new image, and of Crop's temporary window, which never asks.
inline const QString kNewWindowCaption = QStringLiteral("MDI Child");
inline const QString kInternalWindowCaption = QStringLiteral("Only internal");
// Whether closing a window must ask, and the question.
bool closeMustAsk(const QString& caption, bool changed);
QString saveChangesQuestion(const QString& caption);
// The message of "Calc Image colors".
QString colorCountMessage(int colors);
// The caption of the merge dialog's second group for a slider position: " Merge " + (100 − p) + "%".
QString mergeGroupCaption(int sliderPosition);

// ---- properties dialog
// The eight labels of the properties dialog, in the order txtFilename, txtSize, txtColors, txtmem,
// txtFileType, txtDPI, txtDPIY, txtColorMapCount.
struct PropertyTexts {
    QString txtFilename, txtSize, txtColors, txtmem, txtFileType, txtDPI, txtDPIY, txtColorMapCount;
};
// Fills the texts from an image's parameters (all empty without them) and stores width, height and
// horizontal resolution in the last image values.
PropertyTexts propertyTexts(const imaging::IOParams* params, LastImageValues& last);

// ---- resize dialog
// The other side kept in proportion: round(value × other0 / this0), ties to even; 0 when this0 is 0.
int proportionalSide(int value, int thisSide0, int otherSide0);
// A number field's value; text that is no number counts as 0.
int fieldNumber(const QString& text);

} // namespace editor
