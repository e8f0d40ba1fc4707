// Outline extraction: the contours of the dark shapes of a page as one list of integer points.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include <QImage>

#include "platform/imaging/pagememory.h"

namespace analyzer {

// A point of the contour list; a separator has x = y = kContourSeparator.
struct ContourPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const ContourPoint&, const ContourPoint&) = default;
};
inline constexpr std::int32_t kContourSeparator = 2147483647;
inline constexpr ContourPoint kSeparator{kContourSeparator, kContourSeparator};

// The page's object pixels as a mask with a one-pixel light margin: (width + 2) x (height + 2) cells.
// Image pixel (x, y) is mask cell (x + 1, y + 1). Dark pixels:
//  - 1-bit images: the pixels whose palette colour is dark (grey below 128).
//  - colour images of 8 bits per channel: grey (21 R + 71 G + 8 B) div 100 below the grey of the mean
//    colour, each mean channel being the integer mean of the integer row means.
//  - any other format: grey below 200.
// In colour and grey images never a pixel as light as the paper: the grey must also lie below the
// paper's level (the median grey) less four times its noise, and at least 10 levels below it.
// A cell of a colour page holds the pixel's darkness (255 less the grey) and is dark when that reaches
// the threshold, which the paper's level and the mean colour set once the page has been read: so the
// page is read once and every cell written once. 1-bit and grey pages (8-bit grey or a palette) keep
// a bit per cell instead, dark or not, the threshold of a grey page taken from every third line first:
// an eighth of the memory, which a page's first tracing touches afresh, traced 64 cells at a time.
// The margin is 0. Owned by its user, who keeps it for the next page: its planes keep their memory.
struct DarkMask {
    int width = 0;  // of the padded grid
    int height = 0; // of the padded grid
    // One byte per cell, row by row; empty when the cells are bits.
    imaging::PageBytes cells;
    int threshold = 1; // 1 to 256; 256: no cell is dark
    // One bit per cell, row by row in 64-bit words (cell x of a row is bit x % 64 of its word x / 64),
    // when wordsPerRow is above 0; the bits of a row beyond its cells are 0.
    imaging::PageBytes bits;
    int wordsPerRow = 0;
    // The top edges already followed (one bit per cell), the tracer's own marks.
    imaging::PageBytes traced;

    bool packed() const { return wordsPerRow > 0; }
    const std::uint64_t* bitRow(int y) const {
        return reinterpret_cast<const std::uint64_t*>(bits.data()) +
               std::size_t(y) * std::size_t(wordsPerRow);
    }
    bool dark(int x, int y) const {
        if (packed()) return (bitRow(y)[x >> 6] >> (x & 63)) & 1;
        return cells[std::size_t(y) * std::size_t(width) + std::size_t(x)] >= threshold;
    }
};
DarkMask darkMask(const QImage& image);
// The same into a mask that is kept, reusing its memory.
void darkMask(const QImage& image, DarkMask& mask);
// The same of a page of 32-bit RGB pixels whose rows are changed as they are read (a fold's shadow
// lifted): change(y, line) changes columns from .. to - 1 of a copy of row y (line is its column 0) in
// place, the only columns copied.
struct RowChange {
    int from = 0, to = 0;
    std::function<void(int y, uchar* line)> change;
};
void darkMask(const QImage& image, DarkMask& mask, const RowChange& change);

// Traces every boundary between object pixels and the rest and returns the contour list: a separator
// before each contour and one after the last (a page without dark shapes gives one separator).
// The chain of each contour is thinned to every quality-th point, and only the points where it then
// changes direction are listed, first and last included; the first point is repeated at the end,
// so the list closes each contour itself (a contour of one point stays one point).
std::vector<ContourPoint> traceOutlines(const QImage& image, int quality = 4);
std::vector<ContourPoint> traceOutlines(DarkMask mask, int quality = 4);
// The same on a mask that is kept: its cells stay as they are (its marks are its own).
std::vector<ContourPoint> traceOutlinesOnMask(DarkMask& mask, int quality = 4);

// The contour list as spans of one list of points: contour i is points[first, first + count), in the
// order of the contour list, and a last empty span stands for the list's closing separator (as a run of
// separators opens a contour). A page of a fine halftone screen holds hundreds of thousands of contours.
struct ContourSpan {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};
struct ContourSpans {
    std::vector<ContourPoint> points;
    std::vector<ContourSpan> spans;
};
// The same tracing into spans whose memory is kept from one page to the next.
void traceOutlinesOnMask(DarkMask& mask, int quality, ContourSpans& out);

// The share of dark cells among the cells strictly inside a box of grid coordinates (a contour's
// box: the contour runs through the light cells around its shape); 0 for a box without inside.
double darkShare(const DarkMask& mask, int left, int top, int right, int bottom);

// The darkness (255 less the grey) of a mask's cells inside its margin: a colour page's cells hold
// it, a grey page's mask keeps bits only, so its darkness is read from the image the mask was made
// from. Cell x of row y is at(row(y), x). A 1-bit page has no levels to read.
class MaskDarkness {
public:
    // The image is the one the mask was made from and must outlive the reader.
    MaskDarkness(const DarkMask& mask, const QImage& image);
    bool hasLevels() const { return levels_; }
    const std::uint8_t* row(int y) const {
        if (!image_) return mask_.cells.data() + std::size_t(y) * std::size_t(mask_.width);
        return image_->constScanLine(y - 1) - 1;
    }
    std::uint8_t at(const std::uint8_t* row, int x) const { return table_[row[x]]; }

private:
    const DarkMask& mask_;
    const QImage* image_ = nullptr; // null: the mask's own cells
    bool levels_ = false;
    std::array<std::uint8_t, 256> table_{};
};

} // namespace analyzer
