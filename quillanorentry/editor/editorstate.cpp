// The image editor's module state and its small rules.
#include "quillanorentry/editor/editorstate.h"

#include <cmath>
#include <stdexcept>

#include <QStringList>

namespace editor {

// These are global instances; the functions below take the state they change as a parameter.
EditorState Editor;
LastImageValues LastImage;

QStringList zoomChoices() {
    // Every choice but "Fit" is a plain integer text.
    return {"Fit", "10",  "25",  "33",  "50",  "75",  "100", "133",
            "150", "200", "250", "300", "400", "600", "1600"};
}

int zoomTrackPositionForText(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double z = locale.toDouble(text.trimmed(), &ok);
    // Text that does not parse, or parses to infinity or NaN, yields position 100.
    if (!ok || !std::isfinite(z)) return 100;
    // The track bar cannot stand outside its range; a huge text must not overflow the conversion.
    const double pos = std::round(z * 10.0);
    if (pos < kZoomTrackMin) return kZoomTrackMin;
    if (pos > kZoomTrackMax) return kZoomTrackMax;
    return static_cast<int>(pos);
}

QString zoomText(double zoom, const QLocale& locale) {
    // Up to 15 significant digits with the locale's decimal sign, so 33.3 shows as 33.3.
    return locale.toString(zoom, 'g', 15);
}

double readDecimal(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double v = locale.toDouble(text.trimmed(), &ok);
    // Both a parse failure and an infinite or NaN result throw, so callers only ever get finite
    // values.
    if (!ok || !std::isfinite(v))
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid floating point value").arg(text).toStdString());
    return v;
}

QString writeDecimal(double value, const QLocale& locale) {
    // Steps of 0.1 accumulate binary noise; fifteen digits show the value the user expects.
    QString s = locale.toString(value, 'g', 15);
    return s;
}

QString stepAngleField(EditorState& state, const QString& text, double delta, const QLocale& locale) {
    // A bad text throws before RotationAngle is touched. "1.5" with delta 0.1 stores 1.6 and
    // returns "1.6".
    const double angle = readDecimal(text, locale) + delta;
    state.RotationAngle = angle;
    return writeDecimal(angle, locale);
}

double readAngleField(EditorState& state, const QString& text, const QLocale& locale) {
    state.RotationAngle = readDecimal(text, locale);
    return state.RotationAngle;
}

QString toggleCounting(EditorState& state) {
    state.CountingOn = !state.CountingOn;
    // Each toggle, on or off, resets the counter text to 0.
    return QStringLiteral("0");
}

QString countClick(EditorState& state, const QString& counterText) {
    // While counting is off, the text comes back unchanged and ItemCount keeps its value.
    if (!state.CountingOn) return counterText;
    bool ok = false;
    // A counter text that is not a number restarts at 1. Otherwise the click adds one, so "7"
    // gives 8.
    const int n = counterText.trimmed().toInt(&ok);
    state.ItemCount = (ok ? n : 0) + 1;
    return QString::number(state.ItemCount);
}

QString newImageName(int openWindows) {
    // With 2 windows open the name is New3.png.
    return QStringLiteral("New%1.png").arg(openWindows + 1);
}

bool closeMustAsk(const QString& caption, bool changed) {
    // The internal window never asks, even when changed.
    return changed && caption != kInternalWindowCaption;
}

QString saveChangesQuestion(const QString& caption) {
    return "Save Changes to " + caption + "?";
}

QString colorCountMessage(int colors) {
    return "The active images has " + QString::number(colors) + " colors.";
}

QString mergeGroupCaption(int sliderPosition) {
    // The caption shows 100 minus the slider position, so slider 30 gives " Merge 70%".
    return " Merge " + QString::number(100 - sliderPosition) + "%";
}

PropertyTexts propertyTexts(const imaging::IOParams* params, LastImageValues& last) {
    PropertyTexts t;
    // Without params every text stays empty and last is not updated.
    if (!params) return t;
    const int w = params->width;
    const int h = params->height;
    t.txtSize = QString::number(w) + " x " + QString::number(h) + " pixel";
    last.LastImageWidth = w;
    last.LastImageHeight = h;
    last.LastImageResolution = params->dpiX;
    t.txtDPI = QString::number(params->dpiX) + " x " + QString::number(params->dpiY) + " dpi";
    const int s = params->samplesPerPixel;
    const int b = params->bitsPerSample;
    const unsigned bits = static_cast<unsigned>(s * b);
    QString colours;
    // Four 8-bit samples are reported by name. Otherwise the count is 2 to the power of the bits,
    // so 3 × 8 = 24 bits gives 16777216 and 1 × 1 gives 2.
    if (s == 4 && b == 8) {
        colours = QStringLiteral(" 16 million colors ");
    } else {
        // The exponent wraps at 32: the count is computed in 32 bits.
        colours = QString::number(static_cast<quint64>(1) << (bits % 32));
    }
    t.txtColors = colours + QString::number(bits) + " bit)";
    return t;
}

int proportionalSide(int value, int thisSide0, int otherSide0) {
    // A zero original side returns 0 instead of dividing by zero. Otherwise the ratio is kept:
    // value 400 with sides 800 and 600 gives 300.
    if (thisSide0 == 0) return 0;
    return static_cast<int>(std::nearbyint(static_cast<double>(value) * otherSide0 / thisSide0));
}

int fieldNumber(const QString& text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Surrounding blanks are ignored, and any text toInt rejects, an empty field included, gives
    // 0.
    return ok ? n : 0;
}

} // namespace editor
