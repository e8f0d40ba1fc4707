// The effects of the editor's "Effects" dialog: a user's 3 × 3 filter, morphological filters, waves
// and a lens. Each keeps the image's size; the result is RGB32 (ARGB32 when the image has alpha).
#pragma once

#include <array>

#include <QImage>

namespace editor {

// Each channel becomes (Σ kernel × neighbour) / divisor + bias, limited to 0 to 255; edges repeat the
// border pixels. A divisor of 0 throws std::invalid_argument.
QImage userFilter(const QImage& img, const std::array<int, 9>& kernel, int divisor, int bias);
// Each channel becomes the largest (dilate) or smallest (erode) value in the square window of the
// given radius (1 to 10).
QImage morphFilter(const QImage& img, bool dilate, int radius);
// Rows (horizontal) or columns shifted by amplitude × sin(2π × position / wavelength); uncovered
// pixels repeat the border. amplitude 0 to 100, wavelength 2 to 1000.
QImage wave(const QImage& img, int amplitude, int wavelength, bool horizontal);
// Bump map: the image's luminance taken as a relief lit from the azimuth (degrees, counter-clockwise
// from the right, 0 to 359) at the elevation (1 to 90 degrees); depth (1 to 100) steepens the relief.
// Flat areas keep their colour, slopes facing the light brighten and the others darken; mix (0 to
// 100 percent) blends the shaded result over the original.
QImage bumpMap(const QImage& img, int azimuth, int elevation, int depth, int mix);
// A lens of the radius at the image's centre: points inside are taken from nearer the centre by the
// refraction (1.0 none, up to 5.0 strongest).
QImage lens(const QImage& img, int radius, double refraction);

} // namespace editor
