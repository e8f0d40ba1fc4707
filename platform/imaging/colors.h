// Reducing the number of colours and converting to true colour.
#pragma once

#include <unordered_map>
#include <vector>

#include <QImage>
#include <QRgb>

namespace imaging {

// The colours that stand for an image's colours, and which of them each colour maps to: the
// quantiser behind "Reduce colors" and the GIF writer. When the counted pixels have at most
// maxColors colours, the palette is exactly those colours (in order of first appearance);
// otherwise it is built by median cut over a histogram of 6 bits per channel: the box of
// histogram cells with the most pixels is split at the pixel median of its longest side until
// there are maxColors boxes, and each box's colour is the rounded mean of its pixels. Palette
// colours are opaque.
class ColorPalette {
public:
    // maxColors from 1 up; pixels whose alpha is below 128 are left out when skipTransparent is
    // set (they then take no part in the palette). Throws std::invalid_argument for maxColors < 1.
    ColorPalette(const QImage& img, int maxColors, bool skipTransparent = false);

    const std::vector<QRgb>& colors() const { return colors_; }
    // True when the palette holds the counted pixels' colours exactly.
    bool exact() const { return exact_; }
    // The palette entry that stands for the colour (its alpha is ignored). For an exact palette
    // the colour must be one of the counted pixels' colours.
    int indexOf(QRgb color) const;

private:
    std::vector<QRgb> colors_;
    bool exact_ = false;
    std::unordered_map<QRgb, int> exactIndex_;
    std::vector<int> cellIndex_;
};

// The editor's "Reduce colors" with n colours: n < 3 converts to black and white (luminance above
// 127 is white); 3 ≤ n ≤ 1024 leaves at most n colours (median cut; images that already have at
// most n colours keep them exactly); n > 1024 leaves the image unchanged. A result of at most 256
// colours is Indexed8 with one colour-table entry per colour, a larger one RGB32. Alpha is dropped.
QImage reduceColors(const QImage& img, int n);

// 24-bit colour: RGB32, or ARGB32 for images with alpha.
QImage convertToTrueColor(const QImage& img);

} // namespace imaging
