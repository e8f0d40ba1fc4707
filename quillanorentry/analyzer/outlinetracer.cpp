// Outline extraction by crack following on a padded dark mask.
//
// What the analysis relies on, and the choices made where it leaves room:
//  - Dark shapes are 8-connected and light regions 4-connected, so two dark pixels touching at a corner
//    form one shape, and a light pixel touching the light outside only at a corner is a hole.
//  - Every boundary between a dark shape and one light region is one contour: the outer boundary of
//    a shape and the boundary of each hole in it.
//  - Coordinates are those of the grid with a one-pixel light margin (image pixel (x, y) is grid point
//    (x + 1, y + 1)). A contour runs through the light pixels that touch its shape, corners included:
//    the boundary of the shape's pixel edges, pushed half a pixel out into the light region. The chain
//    is therefore 4-connected, and a light pixel squeezed between two parts of a shape may be passed
//    twice.
//  - Every contour, hole or not, runs clockwise on the screen (positive signed area) and starts at
//    its topmost, leftmost point; where that point is passed twice the pass that goes on to the right
//    is taken.
//  - The chain is thinned to every quality-th point counted from the start; of those, the points where
//    the direction changes are listed with the first and the last. Consecutive equal points are
//    merged. The contour ends where it started: its first point is repeated as its last, so that the
//    last side (up to the start) is a segment of the list like every other side; the frame test
//    examines segments up to the last but one and would otherwise never see the left side of a
//    rectangle.
//  - Contours are listed in raster order of their start points (top-down, then left to right); two
//    contours with the same start keep the order in which a raster scan met them.
// The pass is iterative throughout, so a contour of any length cannot overflow the stack.
#include "quillanorentry/analyzer/outlinetracer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace analyzer {

namespace {

constexpr std::uint64_t kPaperSamples = 10000;
// A page on a dark bed: its paper at least this share of the scan.
constexpr double kPaperOnBedShare = 0.2;
// Dark is at least this share of the way from the paper to the ink, the ink's level being that of
// this share of the pixels, the darkest.
constexpr double kFaintShare = 0.2;
constexpr double kTracerInkShare = 0.01;
// On a sparse page the ink's level is that of this share of the cells darker than the paper's grain, when
// they are at least this share of the page (fewer are dust).
constexpr double kPrintInkShare = 0.25;
constexpr double kLeastPrintShare = 0.0002;
// The back page showing through: a heap of cells, the highest short of the print's strong levels
// (kTracerStrongShare on), whose peak lies between these shares of the way from the paper to the ink and
// which ends by kShowThroughEndsBy, its counts per level this many times the print's edges' and
// falling back to a few times them, holding at least this share of the page.
constexpr double kShowThroughFrom = 0.08;
constexpr double kShowThroughTo = 0.33;
constexpr double kShowThroughEndsBy = 0.42;
constexpr double kShowThroughHeap = 6;
constexpr double kShowThroughEnd = 2;
constexpr double kShowThroughCells = 0.002;
constexpr double kTracerStrongShare = 0.45;
constexpr int kLeastShowThroughContrast = 80;
// The paper's level is counted on every third pixel of every third row.
constexpr int kSampleStep = 3;
// Colour rows are converted this many at a time where the format is not read directly.
constexpr int kMaskBandRows = 64;

int greyOf(int r, int g, int b) {
    return (21 * r + 71 * g + 8 * b) / 100;
}
int greyOf(QRgb c) {
    return greyOf(qRed(c), qGreen(c), qBlue(c));
}

bool isColour(const QImage& image) {
    const QPixelFormat f = image.pixelFormat();
    return (f.colorModel() == QPixelFormat::RGB || f.colorModel() == QPixelFormat::BGR) &&
           image.depth() >= 24;
}

using Histogram = std::array<std::uint64_t, 256>;

// The mask's rows: the margin row above and below and the margin cell at each end of a row are
// written here, the image's cells by the format's pass.
std::uint8_t* cellRow(DarkMask& mask, int y) {
    return mask.cells.data() + std::size_t(y + 1) * std::size_t(mask.width) + 1;
}
void writeMargins(DarkMask& mask) {
    const std::size_t w = std::size_t(mask.width);
    std::memset(mask.cells.data(), 0, w);
    std::memset(mask.cells.data() + (std::size_t(mask.height) - 1) * w, 0, w);
    for (int y = 1; y + 1 < mask.height; ++y) {
        std::uint8_t* row = mask.cells.data() + std::size_t(y) * w;
        row[0] = row[w - 1] = 0;
    }
}

// The sampled greys of a row of written cells (darkness 255 less grey) go to the histogram.
void sampleRow(const std::uint8_t* cells, int w, Histogram& histogram) {
    for (int x = 0; x < w; x += kSampleStep)
        ++histogram[255u - cells[x]];
}

// Reverses the order of the bits within each byte.
std::uint64_t reversedInBytes(std::uint64_t v) {
    v = ((v >> 1) & 0x5555555555555555ull) | ((v & 0x5555555555555555ull) << 1);
    v = ((v >> 2) & 0x3333333333333333ull) | ((v & 0x3333333333333333ull) << 2);
    return ((v >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((v & 0x0F0F0F0F0F0F0F0Full) << 4);
}

// A 1-bit page as bits, 64 pixels at a time: pixel x of a line is cell x + 1 of its row.
void bitsFromMono(const QImage& image, DarkMask& mask) {
    const QList<QRgb> table = image.colorTable();
    // Without a table Qt shows index 0 as black.
    const bool dark0 = table.size() > 0 ? (greyOf(table[0]) < 128) : true;
    const bool dark1 = table.size() > 1 ? (greyOf(table[1]) < 128) : false;
    const bool msb = image.format() == QImage::Format_Mono;
    const int w = image.width();
    const std::size_t words = std::size_t(mask.wordsPerRow);
    const std::size_t lineBytes = (std::size_t(w) + 7) / 8;
    auto* all = reinterpret_cast<std::uint64_t*>(mask.bits.data());
    std::fill_n(all, words, 0);
    std::fill_n(all + (std::size_t(mask.height) - 1) * words, words, 0);
    // The row's last word holds the margin cell after the last pixel (cell w + 1) and keeps no bit
    // from there on.
    const std::uint64_t lastMask = (std::uint64_t(1) << ((w + 1) & 63)) - 1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        std::uint64_t* out = all + std::size_t(y + 1) * words;
        std::uint64_t carry = 0; // the last pixel of the word before, moved into bit 0
        for (std::size_t k = 0; k < words; ++k) {
            std::uint64_t v = 0;
            const std::size_t at = k * 8;
            if (at + 8 <= lineBytes) {
                std::memcpy(&v, line + at, 8);
            } else if (at < lineBytes) {
                std::memcpy(&v, line + at, lineBytes - at);
            }
            if (msb) v = reversedInBytes(v);
            // Pixel 64 k + j is bit j of v; a pixel is dark by its palette colour.
            if (dark0 == dark1)
                v = dark0 ? ~0ull : 0;
            else if (dark0)
                v = ~v;
            out[k] = (v << 1) | carry;
            carry = v >> 63;
        }
        // Bits beyond the image's last pixel (the line's padding, an inverted or all-dark palette) go.
        out[words - 1] &= lastMask;
    }
    mask.threshold = 1;
}

// Formats read pixel by pixel (grey below 200 is dark).
void cellsFromPixels(const QImage& image, DarkMask& mask, Histogram& histogram) {
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* out = cellRow(mask, y);
        for (int x = 0; x < w; ++x)
            out[x] = std::uint8_t(255 - greyOf(image.pixel(x, y)));
        if (y % kSampleStep == 0) sampleRow(out, w, histogram);
    }
}

// The running sums of the row means of a colour page.
struct ColourMeans {
    std::uint64_t r = 0, g = 0, b = 0;
    int rows = 0;
    int grey() const { return rows > 0 ? greyOf(int(r / rows), int(g / rows), int(b / rows)) : 0; }
};

// The channels' sums over a row.
struct RowSums {
    std::uint64_t r = 0, g = 0, b = 0;
};

// Pixels of a row of 32-bit pixels (0xAARRGGBB, in memory B, G, R, A): each cell takes 255 less the grey
// (21 R + 71 G + 8 B) div 100, while the row's sums accumulate. With SSE2 eight pixels at a time: the
// weighted sums by two multiply-adds, the division by 100 as (x × 41944) >> 22 (exact up to 255 × 100),
// the channel sums by sums of absolute differences.
void rgb32Cells(const std::uint32_t* row, int w, std::uint8_t* out, RowSums& sums) {
    std::uint64_t r = 0, g = 0, b = 0;
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights = _mm_setr_epi16(8, 71, 21, 0, 8, 71, 21, 0);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i by100 = _mm_set1_epi16(short(41944));
    const __m128i all = _mm_set1_epi16(255);
    const __m128i blueMask = _mm_set1_epi32(0xFF), greenMask = _mm_set1_epi32(0xFF00),
                  redMask = _mm_set1_epi32(0xFF0000);
    __m128i sumR = zero, sumG = zero, sumB = zero;
    // Four pixels' weighted sums as 32-bit lanes.
    const auto weighted = [&](__m128i v) {
        const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weights);
        const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weights);
        return _mm_madd_epi16(_mm_packs_epi32(lo, hi), ones);
    };
    const auto channels = [&](__m128i v) {
        sumB = _mm_add_epi64(sumB, _mm_sad_epu8(_mm_and_si128(v, blueMask), zero));
        sumG = _mm_add_epi64(sumG, _mm_sad_epu8(_mm_and_si128(v, greenMask), zero));
        sumR = _mm_add_epi64(sumR, _mm_sad_epu8(_mm_and_si128(v, redMask), zero));
    };
    for (; x + 8 <= w; x += 8) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 4));
        channels(v0);
        channels(v1);
        const __m128i sums = _mm_packs_epi32(weighted(v0), weighted(v1));
        const __m128i grey = _mm_srli_epi16(_mm_mulhi_epu16(sums, by100), 6);
        const __m128i dark = _mm_sub_epi16(all, grey);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(dark, dark));
    }
    const auto total = [](__m128i v) {
        std::uint64_t lanes[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
        return lanes[0] + lanes[1];
    };
    b = total(sumB);
    g = total(sumG);
    r = total(sumR);
#endif
    for (; x < w; ++x) {
        const std::uint32_t v = row[x];
        const std::uint32_t red = (v >> 16) & 0xFF, green = (v >> 8) & 0xFF, blue = v & 0xFF;
        r += red;
        g += green;
        b += blue;
        out[x] = std::uint8_t(255 - (21 * red + 71 * green + 8 * blue) / 100);
    }
    sums.r += r;
    sums.g += g;
    sums.b += b;
}

void addRowMeans(const RowSums& sums, int w, ColourMeans& means) {
    means.r += sums.r / std::uint64_t(w);
    means.g += sums.g / std::uint64_t(w);
    means.b += sums.b / std::uint64_t(w);
    ++means.rows;
}

void rgb32Row(const std::uint32_t* row, int w, std::uint8_t* out, ColourMeans& means) {
    RowSums sums;
    rgb32Cells(row, w, out, sums);
    addRowMeans(sums, w, means);
}

void rgb888Row(const uchar* row, int w, std::uint8_t* out, ColourMeans& means) {
    std::uint64_t r = 0, g = 0, b = 0;
    for (int x = 0; x < w; ++x) {
        r += row[3 * x];
        g += row[3 * x + 1];
        b += row[3 * x + 2];
        out[x] = std::uint8_t(255 - greyOf(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
    }
    means.r += r / std::uint64_t(w);
    means.g += g / std::uint64_t(w);
    means.b += b / std::uint64_t(w);
    ++means.rows;
}

// Colour pages; returns the mean colour's grey. A 32-bit page's rows may be changed as they are read.
int cellsFromColour(const QImage& image, DarkMask& mask, Histogram& histogram, const RowChange& change = {}) {
    const int w = image.width(), h = image.height();
    ColourMeans means;
    const QImage::Format f = image.format();
    const bool direct32 =
        f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
    if (direct32 || f == QImage::Format_RGB888) {
        // The changed copy of a row's columns to change, kept from one row and page to the next.
        thread_local std::vector<std::uint32_t> changed;
        const int from = std::clamp(change.from, 0, w), to = std::clamp(change.to, from, w);
        if (change.change) changed.resize(std::size_t(w));
        for (int y = 0; y < h; ++y) {
            std::uint8_t* out = cellRow(mask, y);
            if (direct32 && change.change) {
                const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
                std::copy(line + from, line + to, changed.data() + from);
                change.change(y, reinterpret_cast<uchar*>(changed.data()));
                RowSums sums;
                rgb32Cells(line, from, out, sums);
                rgb32Cells(changed.data() + from, to - from, out + from, sums);
                rgb32Cells(line + to, w - to, out + to, sums);
                addRowMeans(sums, w, means);
            } else if (direct32) {
                rgb32Row(reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), w, out, means);
            } else {
                rgb888Row(image.constScanLine(y), w, out, means);
            }
            if (y % kSampleStep == 0) sampleRow(out, w, histogram);
        }
        return means.grey();
    }
    // Other layouts a band of rows at a time, never the whole page converted.
    for (int y0 = 0; y0 < h; y0 += kMaskBandRows) {
        const int rows = std::min(kMaskBandRows, h - y0);
        const QImage band(image.constScanLine(y0), w, rows, image.bytesPerLine(), f);
        const QImage rgb = band.convertToFormat(QImage::Format_RGB32);
        for (int i = 0; i < rows; ++i) {
            std::uint8_t* out = cellRow(mask, y0 + i);
            rgb32Row(reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(i)), w, out, means);
            if ((y0 + i) % kSampleStep == 0) sampleRow(out, w, histogram);
        }
    }
    return means.grey();
}

// How far below the paper a page printed on the back reaches where it shows through strongly, or 0.
// Print passes from the paper to the ink in its edges alone, a few cells at every level between; the
// back page's lines and areas all lie at one faint level, a heap of cells there. Where the levels
// hold such a heap well above the print's edges, dark begins past it, so that the back page's lines
// stay paper instead of joining the figures and the frame they cross. A heap reaching further towards
// the ink is print: a tint, a photograph's grey ground, thin lines greyed in a coarse scan.
int showThroughDepth(const Histogram& histogram, std::uint64_t n, int median, int ink, int grain) {
    const int range = median - ink;
    if (range < kLeastShowThroughContrast) return 0;
    // Counts per level at a darkness below the paper (levels off the histogram count nothing).
    auto at = [&](int depth) {
        const int v = median - depth;
        return v >= 0 && v < 256 ? double(histogram[std::size_t(v)]) : 0.0;
    };
    const int half = std::max(1, range / 50);
    auto smoothed = [&](int depth) {
        double sum = 0;
        for (int d = depth - half; d <= depth + half; ++d)
            sum += at(d);
        return sum / (2 * half + 1);
    };
    // The print's edges: the mean count per level between the strong level and the ink's neighbourhood.
    const int edgeFrom = int(std::lround(kTracerStrongShare * range)), edgeTo = int(std::lround(0.8 * range));
    double edges = 0;
    for (int d = edgeFrom; d <= edgeTo; ++d)
        edges += at(d);
    edges = std::max(edges / (edgeTo - edgeFrom + 1), 1e-9 * double(n));
    const int from = std::max(int(std::lround(kShowThroughFrom * range)), grain + half);
    int peak = -1;
    double peakCount = 0;
    for (int d = from; d < edgeFrom; ++d)
        if (const double c = smoothed(d); c > peakCount) {
            peakCount = c;
            peak = d;
        }
    if (peak < 0 || peak > kShowThroughTo * range || peakCount < kShowThroughHeap * edges) return 0;
    // The heap's cells, from where it rises above the edges to where it falls back to them.
    int end = peak;
    while (end <= edgeFrom && smoothed(end + 1) > kShowThroughEnd * edges)
        ++end;
    int start = peak;
    while (start > grain && smoothed(start - 1) > kShowThroughEnd * edges)
        --start;
    double heap = 0;
    for (int d = start; d <= end; ++d)
        heap += at(d);
    if (heap < kShowThroughCells * double(n) || end > kShowThroughEndsBy * range) return 0;
    return end + half + 1;
}

// The grey below which the paper itself would turn dark: the paper's level (the median grey; most of
// a plate page is paper) less four times its grain, at least 10 levels. A page on a dark scanner's bed
// (the lid left open over a small book) leaves a quarter of the scan or more darker than mid-grey:
// the paper's level and grain are then those of the cells lighter than that, where they are a fair
// share of the scan (from all cells, the bed made the grain so coarse that nothing was dark). No
// limit (256) on a page darker than mid-grey, nor on an image too small to be a page.
int paperLimit(const Histogram& histogram) {
    std::uint64_t n = 0, light = 0;
    for (int v = 0; v < 256; ++v) {
        n += histogram[std::size_t(v)];
        light += v >= 128 ? histogram[std::size_t(v)] : 0;
    }
    // A few pixels tell nothing of a paper.
    if (n < kPaperSamples) return 256;
    // The level below which the share of the cells from the first level on lies.
    auto quantileFrom = [&histogram](int first, std::uint64_t cells, double share) {
        std::uint64_t seen = 0;
        for (int v = first; v < 256; ++v) {
            seen += histogram[std::size_t(v)];
            if (double(seen) >= share * double(cells)) return v;
        }
        return 255;
    };
    auto quantile = [&](double share) { return quantileFrom(0, n, share); };
    int median = quantile(0.5), quartile = quantile(0.25);
    if (quartile < 128) {
        if (double(light) < kPaperOnBedShare * double(n)) return 256;
        median = quantileFrom(128, light, 0.5);
        quartile = quantileFrom(128, light, 0.25);
    }
    // The grain from the lower quartile: the paper's brighter half is often cut off at white.
    const double sigma = (median - quartile) / 0.674;
    // Marks of little contrast stay paper as well: the reverse page showing through, a pencil note, a
    // tint. The ink's level is that of the darkest hundredth.
    int ink = quantile(kTracerInkShare);
    const int grain = std::max(10, int(std::ceil(4 * sigma)));
    // On a sparse page (print on less than a hundredth of it) that level lies on the paper, and the limit
    // rose to the anti-aliased halos: the letters of a heading fused into one wide mark. The ink's level
    // is then taken from what is not paper: the darkest quarter of the cells darker than the grain.
    if (ink > median - grain) {
        std::uint64_t print = 0;
        for (int v = 0; v < median - grain; ++v)
            print += histogram[std::size_t(v)];
        if (double(print) >= kLeastPrintShare * double(n)) ink = quantileFrom(0, print, kPrintInkShare);
    }
    const int contrast = int(std::ceil(kFaintShare * (median - ink)));
    return median - std::max({grain, contrast, showThroughDepth(histogram, n, median, ink, grain)});
}

// Dark is a grey below the limit: a darkness of at least 256 less the limit.
int thresholdForGreyLimit(int limit) {
    return std::clamp(256 - limit, 1, 256);
}

// Grey pages (8-bit grey, or a palette through the greys of its colours) as bits: the paper's level
// from every third pixel of every third line first, then each line's pixels 64 at a time. The page
// is read once whole and the mask written in an eighth of the bytes a cell each would take.
void bitsFromGrey(const QImage& image, const std::uint8_t (&grey)[256], DarkMask& mask) {
    const int w = image.width(), h = image.height();
    Histogram histogram{};
    for (int y = 0; y < h; y += kSampleStep) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < w; x += kSampleStep)
            ++histogram[grey[line[x]]];
    }
    mask.threshold = thresholdForGreyLimit(std::min(200, paperLimit(histogram)));
    // Dark is a darkness (255 less the grey) of at least the threshold: a grey of at most this.
    const int most = 255 - mask.threshold;
    bool dark[256];
    for (int v = 0; v < 256; ++v)
        dark[v] = grey[v] <= most;
    const bool identity = image.format() == QImage::Format_Grayscale8;
    const std::size_t words = std::size_t(mask.wordsPerRow);
    auto* all = reinterpret_cast<std::uint64_t*>(mask.bits.data());
    std::fill_n(all, words, 0);
    std::fill_n(all + (std::size_t(mask.height) - 1) * words, words, 0);
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(char(std::max(most, 0)));
#endif
    for (int y = 0; y < h; ++y) {
        const uchar* line = image.constScanLine(y);
        std::uint64_t* out = all + std::size_t(y + 1) * words;
        std::uint64_t carry = 0; // the last pixel of the chunk before, moved into bit 0
        for (std::size_t k = 0; k < words; ++k) {
            const int x0 = int(k) * 64;
            std::uint64_t m = 0; // pixel x0 + j dark: bit j
            if (most < 0 || x0 >= w) {
                // no dark pixel, or the margin's word
#if defined(__SSE2__)
            } else if (identity && x0 + 64 <= w) {
                for (int j = 0; j < 64; j += 16) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x0 + j));
                    const __m128i atMost = _mm_cmpeq_epi8(_mm_min_epu8(v, limit), v);
                    m |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(atMost))) << j;
                }
#endif
            } else {
                const int end = std::min(64, w - x0);
                for (int j = 0; j < end; ++j)
                    m |= std::uint64_t(dark[line[x0 + j]]) << j;
            }
            out[k] = (m << 1) | carry;
            carry = m >> 63;
        }
    }
}

// Directions in clockwise order on the screen: turning right adds 1.
enum Dir { East = 0, South = 1, West = 2, North = 3 };
constexpr int kStepX[4] = {1, 0, -1, 0};
constexpr int kStepY[4] = {0, 1, 0, -1};
// Seen from a corner point while heading in a direction: the pixel ahead on the right and the one
// ahead on the left (also the light pixel on the left of the edge that leaves the corner).
constexpr int kAheadRightX[4] = {0, -1, -1, 0};
constexpr int kAheadRightY[4] = {0, 0, -1, -1};
constexpr int kAheadLeftX[4] = {0, 0, -1, -1};
constexpr int kAheadLeftY[4] = {-1, 0, 0, -1};

// A contour's chain: its points are the first `size` of a buffer that only grows, kept from one contour
// and page to the next (never cleared: a frame line's chain on a fine scan runs to megabytes).
struct Chain {
    std::vector<ContourPoint> buffer;
    std::size_t size = 0;
    ContourPoint* begin() { return buffer.data(); }
    ContourPoint* end() { return buffer.data() + size; }
    const ContourPoint& operator[](std::size_t i) const { return buffer[i]; }
};

// Packed: the mask's cells are bits.
template <bool Packed> class Tracer {
public:
    explicit Tracer(DarkMask& mask) : mask_(mask) {}

    // Follows the boundary that starts with the top edge of dark cell (x, y), the shape on the right.
    // Fills the light chain in clockwise order starting at its topmost, leftmost point.
    void trace(int x, int y, Chain& chain) {
        // The walk keeps the corner's place in the cells and in the marks as offsets, each step adding
        // the direction's; the chain is written through a pointer, grown ahead of need. A page of a
        // colour print's grain and hatching walks millions of steps.
        const std::ptrdiff_t stride = Packed ? std::ptrdiff_t(mask_.wordsPerRow) * 64 : mask_.width;
        const std::ptrdiff_t width = mask_.width;
        std::ptrdiff_t cellStep[4], markStep[4], left[4], right[4];
        for (int d = 0; d < 4; ++d) {
            cellStep[d] = kStepY[d] * stride + kStepX[d];
            markStep[d] = kStepY[d] * width + kStepX[d];
            left[d] = kAheadLeftY[d] * stride + kAheadLeftX[d];
            right[d] = kAheadRightY[d] * stride + kAheadRightX[d];
        }
        std::ptrdiff_t cell = y * stride + x, mark = y * width + x;
        // Read through locals: the marks' writes could otherwise stand for any of them.
        const std::uint8_t* const cells = Packed ? nullptr : mask_.cells.data();
        const auto* const bits = Packed ? reinterpret_cast<const std::uint64_t*>(mask_.bits.data()) : nullptr;
        const int threshold = mask_.threshold;
        std::uint8_t* const marks = mask_.traced.data();
        // The cell at an offset from the grid's first: a row holds wordsPerRow words of bits, or width
        // cells.
        const auto darkAt = [&](std::ptrdiff_t i) {
            if constexpr (Packed)
                return ((bits[i >> 6] >> (i & 63)) & 1) != 0;
            else
                return cells[i] >= threshold;
        };
        std::vector<ContourPoint>& buffer = chain.buffer;
        if (buffer.size() < 1024) buffer.resize(1024);
        ContourPoint* out = buffer.data();
        ContourPoint* end = out + buffer.size();
        std::size_t count = 0;
        const auto add = [&](int px, int py) {
            if (count > 0 && out[count - 1].x == px && out[count - 1].y == py) return;
            out[count++] = {px, py};
        };
        int vx = x, vy = y, d = East;
        // Twice the area, from each step's term (x y' - y x' of its ends).
        constexpr int kAreaX[4] = {0, 1, 0, -1}, kAreaY[4] = {-1, 0, 1, 0};
        long long twiceArea = 0;
        do {
            if (std::size_t(end - out) < count + 2) {
                buffer.resize(2 * buffer.size());
                out = buffer.data();
                end = out + buffer.size();
            }
            if (d == East) marks[mark >> 3] |= std::uint8_t(1u << (mark & 7));
            add(vx + kAheadLeftX[d], vy + kAheadLeftY[d]);
            twiceArea += (long long)kAreaX[d] * vx + (long long)kAreaY[d] * vy;
            vx += kStepX[d];
            vy += kStepY[d];
            cell += cellStep[d];
            mark += markStep[d];
            if (darkAt(cell + left[d])) {
                d = (d + 3) & 3;
            } else if (!darkAt(cell + right[d])) {
                add(vx + kAheadLeftX[d], vy + kAheadLeftY[d]); // the corner pixel
                d = (d + 1) & 3;
            }
        } while (!(vx == x && vy == y && d == East));
        if (count > 1 && out[count - 1] == out[0]) --count;
        chain.size = count;
        // Holes come out counter-clockwise with the shape on the right; every contour runs clockwise.
        if (twiceArea < 0) std::reverse(chain.begin(), chain.end());
        std::rotate(chain.begin(), chain.begin() + startIndex(chain), chain.end());
    }

private:
    static std::size_t startIndex(const Chain& chain) {
        std::size_t best = 0;
        const std::size_t n = chain.size;
        for (std::size_t i = 1; i < n; ++i) {
            const ContourPoint& p = chain[i];
            const ContourPoint& b = chain[best];
            if (p.y < b.y || (p.y == b.y && p.x < b.x)) {
                best = i;
            } else if (p == b && chain[(best + 1) % n].x <= b.x && chain[(i + 1) % n].x > p.x) {
                best = i; // the same point passed again, this time going on to the right
            }
        }
        return best;
    }

    DarkMask& mask_;
};

bool sameDirection(int ax, int ay, int bx, int by) {
    return (long long)ax * by - (long long)ay * bx == 0 && (long long)ax * bx + (long long)ay * by > 0;
}

// Every quality-th point of the chain, then the points where the direction changes, appended to out.
// kept is the caller's, its memory kept from one contour to the next.
void reduce(const Chain& chain, int quality, std::vector<ContourPoint>& kept, std::vector<ContourPoint>& out) {
    kept.clear();
    for (std::size_t i = 0; i < chain.size; i += quality)
        if (kept.empty() || !(kept.back() == chain[i])) kept.push_back(chain[i]);
    if (kept.size() > 1 && kept.back() == kept.front()) kept.pop_back();
    if (kept.size() > 1) kept.push_back(kept.front());
    const std::size_t m = kept.size();
    for (std::size_t i = 0; i < m; ++i) {
        if (i > 0 && i + 1 < m) {
            const ContourPoint& a = kept[i - 1];
            const ContourPoint& b = kept[i];
            const ContourPoint& c = kept[i + 1];
            if (sameDirection(b.x - a.x, b.y - a.y, c.x - b.x, c.y - b.y)) continue;
        }
        out.push_back(kept[i]);
    }
}

bool traced(const DarkMask& mask, std::size_t i) {
    return (mask.traced[i >> 3] >> (i & 7)) & 1;
}

} // namespace

void darkMask(const QImage& image, DarkMask& mask) {
    darkMask(image, mask, RowChange());
}

void darkMask(const QImage& image, DarkMask& mask, const RowChange& change) {
    if (image.isNull()) {
        mask.width = mask.height = 0;
        mask.cells.clear();
        mask.bits.clear();
        mask.wordsPerRow = 0;
        mask.traced.clear();
        mask.threshold = 1;
        return;
    }
    const int w = image.width(), h = image.height();
    mask.width = w + 2;
    mask.height = h + 2;
    const bool mono = image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB;
    const bool grey =
        image.format() == QImage::Format_Grayscale8 || image.format() == QImage::Format_Indexed8;
    if (mono || grey) {
        mask.cells.clear();
        mask.wordsPerRow = (mask.width + 63) / 64;
        mask.bits.resizeForOverwrite(std::size_t(mask.height) * std::size_t(mask.wordsPerRow) * 8);
        if (mono) {
            bitsFromMono(image, mask);
            return;
        }
        std::uint8_t greys[256];
        const QList<QRgb> table = image.colorTable();
        const bool identity = image.format() == QImage::Format_Grayscale8;
        for (int v = 0; v < 256; ++v)
            greys[v] = identity ? std::uint8_t(v) : std::uint8_t(v < table.size() ? greyOf(table[v]) : 0);
        bitsFromGrey(image, greys, mask);
        return;
    }
    mask.bits.clear();
    mask.wordsPerRow = 0;
    mask.cells.resizeForOverwrite(std::size_t(mask.width) * std::size_t(mask.height));
    writeMargins(mask);
    // Dark by the rule of the format (below the mean colour's grey, or below 200), but never where
    // the paper itself lies: on a page of grey or tinted paper with the grain of a scan, half the
    // paper is darker than the mean, and a yellowed page may be darker than 200 all over.
    Histogram histogram{};
    int limit = 200;
    if (isColour(image)) {
        limit = cellsFromColour(image, mask, histogram, change);
    } else {
        cellsFromPixels(image, mask, histogram);
    }
    mask.threshold = thresholdForGreyLimit(std::min(limit, paperLimit(histogram)));
}

DarkMask darkMask(const QImage& image) {
    DarkMask mask;
    darkMask(image, mask);
    return mask;
}

std::vector<ContourPoint> traceOutlines(const QImage& image, int quality) {
    return traceOutlines(darkMask(image), quality);
}

std::vector<ContourPoint> traceOutlines(DarkMask mask, int quality) {
    return traceOutlinesOnMask(mask, quality);
}

MaskDarkness::MaskDarkness(const DarkMask& mask, const QImage& image) : mask_(mask) {
    if (!mask.packed()) {
        levels_ = !mask.cells.empty();
        for (int v = 0; v < 256; ++v)
            table_[std::size_t(v)] = std::uint8_t(v);
        return;
    }
    // Bits of a grey page (as darkMask reads it: 8-bit grey, or a palette through its colours' greys).
    if (image.depth() != 8 || image.width() + 2 != mask.width || image.height() + 2 != mask.height) return;
    const bool identity = image.format() == QImage::Format_Grayscale8;
    const QList<QRgb> colours = image.colorTable();
    for (int v = 0; v < 256; ++v)
        table_[std::size_t(v)] = std::uint8_t(255 - (identity             ? v
                                                     : v < colours.size() ? greyOf(colours[v])
                                                                          : 0));
    image_ = &image;
    levels_ = true;
}

double darkShare(const DarkMask& mask, int left, int top, int right, int bottom) {
    left = std::max(left + 1, 0);
    top = std::max(top + 1, 0);
    right = std::min(right - 1, mask.width - 1);
    bottom = std::min(bottom - 1, mask.height - 1);
    if (right < left || bottom < top) return 0;
    long long dark = 0;
    if (mask.packed()) {
        // The bits of [left, right] in each row, a word at a time.
        const int first = left >> 6, last = right >> 6;
        const std::uint64_t firstMask = ~0ull << (left & 63);
        const std::uint64_t lastMask = ~0ull >> (63 - (right & 63));
        for (int y = top; y <= bottom; ++y) {
            const std::uint64_t* row = mask.bitRow(y);
            for (int k = first; k <= last; ++k) {
                std::uint64_t v = row[k];
                if (k == first) v &= firstMask;
                if (k == last) v &= lastMask;
                dark += __builtin_popcountll(v);
            }
        }
        return double(dark) / (double(right - left + 1) * (bottom - top + 1));
    }
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* row = mask.cells.data() + std::size_t(y) * std::size_t(mask.width);
        for (int x = left; x <= right; ++x)
            dark += row[x] >= mask.threshold;
    }
    return double(dark) / (double(right - left + 1) * (bottom - top + 1));
}

namespace {

// A contour's points lie in one list shared by all contours (a page of a fine halftone screen holds
// hundreds of thousands of them, each a few points).
struct Contour {
    ContourPoint start;
    std::uint32_t first = 0, size = 0;
};

// The cells of a row that start a contour not yet followed: dark, below a light cell. Sixteen cells
// at a time are compared with the threshold (x ≥ t exactly when max(x, t) = x).
template <typename Found> void scanRow(const DarkMask& mask, int y, Found&& found) {
    const int w = mask.width;
    const std::uint8_t* above = mask.cells.data() + std::size_t(y - 1) * std::size_t(w);
    const std::uint8_t* row = mask.cells.data() + std::size_t(y) * std::size_t(w);
    const int t = mask.threshold;
    int x = 1;
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(char(t));
    for (; x + 16 <= w - 1; x += 16) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + x));
        const __m128i darkRow = _mm_cmpeq_epi8(_mm_max_epu8(r, limit), r);
        const __m128i darkAbove = _mm_cmpeq_epi8(_mm_max_epu8(a, limit), a);
        unsigned bits = unsigned(_mm_movemask_epi8(_mm_andnot_si128(darkAbove, darkRow)));
        while (bits != 0) {
            found(x + __builtin_ctz(bits));
            bits &= bits - 1;
        }
    }
#endif
    for (; x + 1 < w; ++x)
        if (row[x] >= t && above[x] < t) found(x);
}

// The same on a mask of bits, 64 cells at a time (the margin cells are never dark).
template <typename Found> void scanPackedRow(const DarkMask& mask, int y, Found&& found) {
    const std::uint64_t* above = mask.bitRow(y - 1);
    const std::uint64_t* row = mask.bitRow(y);
    for (int k = 0; k < mask.wordsPerRow; ++k) {
        std::uint64_t starts = row[k] & ~above[k];
        while (starts != 0) {
            found(k * 64 + __builtin_ctzll(starts));
            starts &= starts - 1;
        }
    }
}

template <bool Packed>
void traceRows(DarkMask& mask, int quality, std::vector<Contour>& contours,
               std::vector<ContourPoint>& points) {
    Tracer<Packed> tracer(mask);
    // Kept for the next page: the chain of a frame line on a fine scan runs to megabytes, fresh memory
    // each time.
    thread_local Chain chain;
    thread_local std::vector<ContourPoint> kept;
    const std::size_t w = std::size_t(mask.width);
    const auto found = [&](int x, int y) {
        if (traced(mask, std::size_t(y) * w + std::size_t(x))) return;
        tracer.trace(x, y, chain);
        Contour c;
        c.start = chain[0];
        c.first = std::uint32_t(points.size());
        reduce(chain, quality, kept, points);
        c.size = std::uint32_t(points.size() - c.first);
        contours.push_back(c);
    };
    for (int y = 1; y + 1 < mask.height; ++y) {
        if constexpr (Packed)
            scanPackedRow(mask, y, [&](int x) { found(x, y); });
        else
            scanRow(mask, y, [&](int x) { found(x, y); });
    }
}

} // namespace

void traceOutlinesOnMask(DarkMask& mask, int quality, ContourSpans& out) {
    quality = std::max(quality, 1);
    // Kept for the next page, as the points and spans are.
    thread_local std::vector<Contour> contours;
    contours.clear();
    out.points.clear();
    out.spans.clear();
    // A mask without dark cells (or none at all) has no contours.
    if (mask.width >= 3 && mask.height >= 3 && mask.threshold <= 255) {
        mask.traced.assign((std::size_t(mask.width) * std::size_t(mask.height) + 7) / 8, 0);
        if (mask.packed())
            traceRows<true>(mask, quality, contours, out.points);
        else
            traceRows<false>(mask, quality, contours, out.points);
    }
    const auto before = [](const Contour& a, const Contour& b) {
        return a.start.y < b.start.y || (a.start.y == b.start.y && a.start.x < b.start.x);
    };
    // Found row by row, they mostly come in order already.
    if (!std::is_sorted(contours.begin(), contours.end(), before))
        std::stable_sort(contours.begin(), contours.end(), before);
    out.spans.reserve(contours.size() + 1);
    for (const Contour& c : contours)
        out.spans.push_back({c.first, c.size});
    out.spans.push_back({std::uint32_t(out.points.size()), 0});
}

std::vector<ContourPoint> traceOutlinesOnMask(DarkMask& mask, int quality) {
    ContourSpans traced;
    traceOutlinesOnMask(mask, quality, traced);
    std::vector<ContourPoint> out;
    out.reserve(traced.points.size() + traced.spans.size());
    for (const ContourSpan& c : traced.spans) {
        out.push_back(kSeparator);
        out.insert(out.end(), traced.points.begin() + c.first, traced.points.begin() + c.first + c.count);
    }
    return out;
}

} // namespace analyzer
