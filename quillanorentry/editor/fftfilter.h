// The FFT page of the "Color Adjust" dialog: the spectrum of an image and the filtering of chosen
// frequency areas.
#pragma once

#include <vector>

#include <QImage>
#include <QPointF>
#include <QSize>

namespace editor {

// An area of the spectrum in cycles per image, centred on the mean: u runs from −width / 2 to
// width / 2 across, v likewise down. Cycles per image mean the same pattern at every image size, so an
// area chosen on a smaller copy filters the full image alike.
struct FrequencyArea {
    double u0 = 0, v0 = 0, u1 = 0, v1 = 0; // corners, in any order
    bool contains(double u, double v) const;
};

// The log-scaled magnitude of the image's luminance spectrum, the mean in the middle, as 8-bit grey of
// displaySize (each display pixel shows the strongest frequency it covers, so narrow peaks stay
// visible). A null image gives a null result.
QImage fftSpectrum(const QImage& img, QSize displaySize);

// Maps a point of the spectrum display to cycles per image of an image of imageSize.
QPointF spectrumToFrequency(QPointF displayPoint, QSize displaySize, QSize imageSize);
QPointF frequencyToSpectrum(QPointF frequency, QSize displaySize, QSize imageSize);

// Filters every colour channel: with keep false the frequencies inside the areas are removed, with keep
// true all others are (the mean always stays, so the brightness does). Each area takes its mirror
// through the mean with it, so the result stays a real image. No areas leave the image unchanged (in
// RGB32, or ARGB32 with its alpha kept).
QImage fftFilter(const QImage& img, const std::vector<FrequencyArea>& areas, bool keep);

} // namespace editor
