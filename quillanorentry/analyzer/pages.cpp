// The pages a scan holds and its resolution.
#include "quillanorentry/analyzer/pages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QColorSpace>

#include "platform/geometry/geometry.h"
#include "platform/imaging/pagememory.h"
#include "quillanorentry/analyzer/lists.h"

namespace analyzer {

namespace {

// Rows sampled for the paper's level of each column, and the share of a column's samples darker than
// its paper: most of a column is paper even through a large figure or a block of text, and the
// scanner's bed above and below the page is a small part of it.
constexpr int kPaperRows = 256;
constexpr double kPaperQuantile = 0.75;
// A column this many grey levels darker than the page's paper is shaded; a shadow leaves a third of
// the paper's light at least (the darkest fold about four tenths).
constexpr int kShadeLevels = 10;
constexpr double kMostLift = 3;
// The shadow's depth down the page is taken in this many bands of this many sampled rows at least; a
// band's paper is not taken darker than this share of its column's (the shadow deepens by half at most
// from one end of the fold to the other, print in the band darkens it further).
constexpr int kShadowBands = 8;
constexpr int kShadowBandRows = 24;
constexpr double kDarkestBand = 0.4;
constexpr double kBandQuantile = 0.5;
// A column this share of the paper darker than the one beside it is a line's edge, no shadow's.
constexpr double kLineStep = 0.12;

// A spread is this much wider than high at least; its gutter lies within this share of the middle of
// its width, is this share of the width wide at least, and each page holds print over this share of
// its width.
constexpr Real kSpreadAspect = 1.15L;
constexpr Real kGutterMiddle = 0.2L;
constexpr Real kGutterWidth = 0.015L;
constexpr Real kPrintedShare = 0.2L;
// The fold's line (or its shadow left dark in a 1-bit scan): this share of the scan's height long at
// least, this share of its width wide at most.
constexpr Real kFoldLineLength = 0.5L;
constexpr Real kFoldLineWidth = 0.03L;
// A piece of it (the line or shadow broken up) is this share of the height long at least and this many
// times as long as wide; pieces in the gutter are the fold's when together half the height long.
constexpr Real kFoldPieceLength = 0.05L;
constexpr Real kFoldPieceAspect = 4;
// A strip this share of the width long, this share of the height high at most and as near the top or
// bottom edge is the scanner's, lying across the fold; further in it is print (a sword, a rule).
constexpr Real kAcrossShare = 0.7L;
constexpr Real kStripShare = 0.1L;

// A plate page is about eleven inches high.
constexpr double kPageInches = 11;
// Type: letters chained side by side at most this many of their heights apart, heights within this
// factor, this many to a line at least; the page tells its type by this many letters at least. The
// upper quartile of the letters' heights in lines of type (a tall letter) stands this share of the
// type's size high, in type of about 9 pt.
constexpr Real kLetterGap = 1.2L;
constexpr Real kLetterHeights = 1.6L;
constexpr std::size_t kLettersInLine = 5;
constexpr std::size_t kLettersOnPage = 30;
constexpr double kTypePoints = 9;
constexpr double kLetterShare = 0.765;
// A letter's outline fills less than this share of its hull when it bends (a, e, n, s, r, 2, 3, 5);
// this share of the letters of a line bend at least.
constexpr Real kBentShare = 0.8L;
constexpr Real kBentLetters = 0.3L;
constexpr Real kWidthSpread = 0.2L;
// Letters stand side by side: their widths add up to the line's length (a little more where italics
// overhang); the dots of a screen or of stippling chained into a line stand above and beside each other.
constexpr Real kLetterCover = 1.3L;
// The type's resolution overrules the size's only when they differ by more than this factor.
constexpr double kDpiAgreement = 1.4;

// Pages in a layout other than 32-bit pixels or 8-bit grey are read as 8-bit grey, converted by Qt a band
// of this many rows at a time (as it converts the whole page: pixel by pixel), never the whole page at once.
constexpr int kConvertRows = 64;

bool readDirectly(const QImage& image) {
    return image.depth() == 32 || image.format() == QImage::Format_Grayscale8;
}

// Rows y0 .. y0 + rows - 1 of the image converted to the format.
QImage convertedRows(const QImage& image, int y0, int rows, QImage::Format format) {
    QImage band(image.constScanLine(y0), image.width(), rows, image.bytesPerLine(), image.format());
    if (image.format() == QImage::Format_Indexed8) band.setColorTable(image.colorTable());
    band.setColorSpace(image.colorSpace());
    return band.convertToFormat(format);
}

// Grey values of one row of a page read directly (32-bit pixels or 8-bit grey).
void greyRow(const uchar* line, bool grey, int w, std::uint8_t* out) {
    if (grey) {
        std::copy_n(line, w, out);
        return;
    }
    const QRgb* row = reinterpret_cast<const QRgb*>(line);
    for (int x = 0; x < w; ++x)
        out[x] = std::uint8_t((21 * qRed(row[x]) + 71 * qGreen(row[x]) + 8 * qBlue(row[x])) / 100);
}

int rootOf(std::vector<int>& parent, int i) {
    while (parent[std::size_t(i)] != i)
        i = parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
    return i;
}

struct PageBox {
    Real left, top, right, bottom;
    Real width() const { return right - left; }
    Real height() const { return bottom - top; }
};

PageBox pageBoxOf(const TPolyline& p) {
    PageBox b{1e18L, 1e18L, -1e18L, -1e18L};
    for (std::uint32_t k = 1; k <= p.count; ++k) {
        b.left = std::min(b.left, p.PointArr[k].x);
        b.top = std::min(b.top, p.PointArr[k].y);
        b.right = std::max(b.right, p.PointArr[k].x);
        b.bottom = std::max(b.bottom, p.PointArr[k].y);
    }
    return b;
}

} // namespace

ShadowLift shadowLift(const QImage& scan) {
    ShadowLift lift;
    if (scan.isNull() || scan.depth() < 8 || scan.width() < 64 || scan.height() < 64) return lift;
    const int w = scan.width(), h = scan.height();
    const bool direct = readDirectly(scan);
    const bool grey = direct ? scan.format() == QImage::Format_Grayscale8 : true;
    const int rows = std::min(h, kPaperRows);
    // The sampled rows' greys column by column (each column's samples side by side). The plane is kept
    // for the next page: a megabyte or two of fresh memory per page costs more than the reading.
    thread_local std::vector<std::uint8_t> samples;
    thread_local std::vector<std::uint8_t> row;
    samples.resize(std::size_t(w) * std::size_t(rows));
    row.resize(std::size_t(w));
    std::uint8_t* const columnsOut = samples.data();
    std::uint8_t* const rowGrey = row.data();
    for (int i = 0; i < rows; ++i) {
        const int y = int((i + 0.5) * h / rows);
        if (direct)
            greyRow(scan.constScanLine(y), grey, w, rowGrey);
        else
            std::copy_n(convertedRows(scan, y, 1, QImage::Format_Grayscale8).constScanLine(0), w, rowGrey);
        for (int x = 0; x < w; ++x)
            columnsOut[std::size_t(x) * std::size_t(rows) + std::size_t(i)] = rowGrey[x];
    }
    // The paper's level of a column over the rows from..to of the samples: the at-th smallest of
    // them, counted by grey level.
    const std::uint8_t* const sampled = samples.data();
    auto levelOf = [&](int x, int from, int to, double quantile) {
        const std::uint8_t* first = sampled + std::ptrdiff_t(x) * rows;
        const std::size_t at = std::size_t(quantile * double(to - from - 1));
        std::uint16_t count[256] = {};
        for (int i = from; i < to; ++i)
            ++count[first[i]];
        std::size_t seen = 0;
        for (int v = 0; v < 256; ++v) {
            seen += count[v];
            if (seen > at) return v;
        }
        return 255;
    };
    // A line of the frame or a figure's edge standing upright darkens a few columns steeply, a shadow
    // many gently: columns that fall by more than a step from their left and come back within a line's
    // width take the level between the two sides.
    const int reach = std::max(3, w / 200);
    auto withoutLines = [&](std::vector<int> level, int step) {
        for (int x = 1; x < w; ++x) {
            const int left = level[std::size_t(x - 1)];
            if (level[std::size_t(x)] >= left - step) continue;
            int end = x + 1;
            while (end < w && end <= x + reach && level[std::size_t(end)] < left - step)
                ++end;
            if (end >= w || end > x + reach) continue;
            const int right = level[std::size_t(end)];
            for (int k = x; k < end; ++k)
                level[std::size_t(k)] = left + (right - left) * (k - x + 1) / (end - x + 1);
            x = end;
        }
        return level;
    };
    std::vector<int> level(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        level[std::size_t(x)] = levelOf(x, 0, rows, kPaperQuantile);
    std::vector<int> sorted = level;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(w / 2), sorted.end());
    const int page = sorted[std::size_t(w / 2)];
    const int step = std::max(kShadeLevels, int(kLineStep * page));
    const std::vector<int> paper = withoutLines(level, step);
    if (page < 128 || *std::min_element(paper.begin(), paper.end()) >= page - kShadeLevels) return lift;
    // A column far darker is no shadow but the scanner's bed or strip, and stays as it is.
    std::vector<bool> shaded(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        const int p = paper[std::size_t(x)];
        shaded[std::size_t(x)] = p < page && p * kMostLift >= page;
    }
    // A book lies unevenly on the scanner: the fold's shadow deepens towards one end. The paper's level
    // of the shaded columns is taken band by band down the page (the middle of each band's samples:
    // there is little print in a shadow), each band's at its middle row and in proportion between and
    // beyond them; a band darker than the whole column by far holds print, and takes the column's level.
    std::vector<int> columns;
    for (int x = 0; x < w; ++x)
        if (shaded[std::size_t(x)]) columns.push_back(x);
    const int bands = std::max(1, std::min(kShadowBands, rows / kShadowBandRows));
    std::vector<std::vector<int>> bandPaper(static_cast<std::size_t>(bands));
    for (int b = 0; b < bands; ++b) {
        if (bands == 1) {
            bandPaper[0] = paper;
            break;
        }
        std::vector<int> bandLevel = level;
        for (int x = 0; x < w; ++x)
            if (shaded[std::size_t(x)] || shaded[std::size_t(std::min(w - 1, x + reach))] ||
                shaded[std::size_t(std::max(0, x - reach))])
                bandLevel[std::size_t(x)] =
                    levelOf(x, b * rows / bands, (b + 1) * rows / bands, kBandQuantile);
        bandPaper[std::size_t(b)] = withoutLines(bandLevel, step);
    }
    // Only the shaded columns change. Each shaded column's paper at a row lies between the levels of
    // the bands around it, no darker than a share of the column's paper; the lift is the page's paper
    // over it, in 256ths.
    const std::size_t n = columns.size();
    lift.lowest_.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        lift.lowest_[k] = std::max(1, int(kDarkestBand * paper[std::size_t(columns[k])]));
    lift.bandLevels_.assign(static_cast<std::size_t>(bands), std::vector<double>(n));
    for (int b = 0; b < bands; ++b)
        for (std::size_t k = 0; k < n; ++k)
            lift.bandLevels_[std::size_t(b)][k] = bandPaper[std::size_t(b)][std::size_t(columns[k])];
    for (int p = 1; p <= page; ++p)
        lift.liftOf_[std::size_t(p)] = (page * 256 + p / 2) / p;
    lift.rowLift_.assign(n, 0);
    for (std::size_t k = 0; k < n; ++k)
        if (k > 0 && columns[k] == columns[k - 1] + 1)
            ++lift.runs_.back().length;
        else
            lift.runs_.push_back({columns[k], k, 1});
    lift.height_ = h;
    lift.bands_ = bands;
    lift.page_ = page;
    lift.rgb32_ = scan.depth() == 32;
    return lift;
}

void ShadowLift::readLevel(std::size_t i, int y, double f) {
    const double between = varyingFrom_[i] * (1 - f) + varyingTo_[i] * f;
    // Rounded half away from zero; below one half the lowest level holds anyway.
    const double rounded = between + 0.5;
    rowLift_[varying_[i]] = liftOf_[std::size_t(std::clamp(int(rounded), varyingLowest_[i], page_))];
    // The level is whole part of `rounded`, which moves by the step each row (far beyond the rounding
    // of a few operations on levels below 256): it keeps its whole part for the rows it takes to reach
    // the next whole number, less a margin.
    const double step = varyingStep_[i];
    const double reach = step > 0 ? std::floor(rounded) + 1 - rounded : rounded - std::floor(rounded);
    const double rows = (reach - 1e-6) / std::fabs(step);
    const int next = y + (rows >= 1 ? int(std::min(rows, double(height_))) : 1);
    if (next >= height_) return;
    nextDue_[i] = due_[std::size_t(next)];
    due_[std::size_t(next)] = int(i);
}

void ShadowLift::liftsAt(int y) {
    // Band b's level holds at its middle row, y = (b + 0.5) * h / bands. A column whose two bands agree
    // keeps their level between them: its lift is set once for the pair of bands, only the others' as
    // their levels change.
    const double at = (y + 0.5) * bands_ / height_ - 0.5;
    const int b = std::clamp(int(std::floor(at)), 0, std::max(0, bands_ - 2));
    const int next = std::min(bands_ - 1, b + 1);
    const double f = at - b;
    const bool following = b == pair_ && y == lastRow_ + 1;
    lastRow_ = y;
    if (b != pair_) {
        pair_ = b;
        const double* from = bandLevels_[std::size_t(b)].data();
        const double* to = bandLevels_[std::size_t(next)].data();
        varying_.clear();
        varyingFrom_.clear();
        varyingTo_.clear();
        varyingStep_.clear();
        varyingLowest_.clear();
        for (std::size_t k = 0; k < rowLift_.size(); ++k)
            if (from[k] != to[k]) {
                varying_.push_back(k);
                varyingFrom_.push_back(from[k]);
                varyingTo_.push_back(to[k]);
                varyingStep_.push_back((to[k] - from[k]) * bands_ / height_);
                varyingLowest_.push_back(lowest_[k]);
            } else {
                rowLift_[k] = liftOf_[std::size_t(std::clamp(int(from[k]), lowest_[k], page_))];
            }
        nextDue_.resize(varying_.size());
    }
    if (!following) {
        due_.assign(std::size_t(height_), -1);
        for (std::size_t i = 0; i < varying_.size(); ++i)
            readLevel(i, y, f);
        return;
    }
    int i = due_[std::size_t(y)];
    due_[std::size_t(y)] = -1;
    while (i >= 0) {
        const int after = nextDue_[std::size_t(i)];
        readLevel(std::size_t(i), y, f);
        i = after;
    }
}

void ShadowLift::liftRow(int y, uchar* o) {
    if (runs_.empty()) return;
    liftsAt(y);
    // A channel c lifted by f (in 256ths) is (c × f) >> 8, at most 255: with SSE2 as the high half of
    // (c << 8) × f, eight channels at a time, saturated as they are packed to bytes. A lift stays below
    // 2^15: the page's paper is 128 at least, a shaded column's a third of it, its darkest band taken
    // at four tenths of that.
    for (const Run& run : runs_) {
        const int* lift = rowLift_.data() + run.k;
        const std::size_t length = run.length;
        std::size_t j = 0;
        if (rgb32_) {
            QRgb* line = reinterpret_cast<QRgb*>(o) + run.x;
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
            for (; j + 4 <= length; j += 4) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + j));
                const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lift + j));
                const __m128i f16 = _mm_packs_epi32(f, f);          // f0 f1 f2 f3 f0 f1 f2 f3
                const __m128i pairs = _mm_unpacklo_epi16(f16, f16); // f0 f0 f1 f1 f2 f2 f3 f3
                const __m128i lo = _mm_mulhi_epu16(_mm_slli_epi16(_mm_unpacklo_epi8(v, zero), 8),
                                                   _mm_unpacklo_epi32(pairs, pairs));
                const __m128i hi = _mm_mulhi_epu16(_mm_slli_epi16(_mm_unpackhi_epi8(v, zero), 8),
                                                   _mm_unpackhi_epi32(pairs, pairs));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(line + j),
                                 _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
            }
#endif
            for (; j < length; ++j) {
                const QRgb c = line[j];
                const int f = lift[j];
                line[j] = qRgb(std::min(255, qRed(c) * f >> 8), std::min(255, qGreen(c) * f >> 8),
                               std::min(255, qBlue(c) * f >> 8));
            }
        } else {
            uchar* line = o + run.x;
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            for (; j + 8 <= length; j += 8) {
                const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + j));
                const __m128i f =
                    _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lift + j)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(lift + j + 4)));
                const __m128i lifted = _mm_mulhi_epu16(_mm_slli_epi16(_mm_unpacklo_epi8(v, zero), 8), f);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(line + j), _mm_packus_epi16(lifted, lifted));
            }
#endif
            for (; j < length; ++j)
                line[j] = std::uint8_t(std::min(255, line[j] * lift[j] >> 8));
        }
    }
}

QImage liftedShadows(const QImage& scan) {
    ShadowLift lift = shadowLift(scan);
    return liftedShadows(scan, lift);
}

QImage liftedShadows(const QImage& scan, ShadowLift& lift) {
    if (lift.empty()) return {};
    // The lifted page in memory of the page store, made a band of rows at a time from the scan.
    const int w = scan.width(), h = scan.height();
    const QImage::Format format = scan.depth() == 32 ? QImage::Format_RGB32 : QImage::Format_Grayscale8;
    QImage out = imaging::newPageImage(w, h, format);
    if (out.isNull()) return {};
    const std::size_t lineBytes = std::size_t(w) * (format == QImage::Format_RGB32 ? 4 : 1);
    const bool copies = scan.format() == format;
    for (int y0 = 0; y0 < h; y0 += kConvertRows) {
        const int bandRows = std::min(kConvertRows, h - y0);
        QImage converted;
        if (!copies) converted = convertedRows(scan, y0, bandRows, format);
        for (int y = y0; y < y0 + bandRows; ++y) {
            uchar* o = out.scanLine(y);
            std::memcpy(o, copies ? scan.constScanLine(y) : converted.constScanLine(y - y0), lineBytes);
            lift.liftRow(y, o);
        }
    }
    return out;
}

ScanPages findPages(const TPolylines& outlines, int width, int height, Real minItem) {
    ScanPages result;
    TRectangle whole;
    whole.right = width;
    whole.bottom = height;
    result.pages.push_back(whole);
    if (width < kSpreadAspect * height) return result;
    // Columns of the tracer's grid (one pixel of margin on either side) covered by print.
    std::vector<int> cover(std::size_t(width) + 4, 0);
    auto covers = [&](const PageBox& b) {
        const int from = std::clamp(int(std::floor(b.left)), 0, width + 2);
        const int to = std::clamp(int(std::ceil(b.right)), 0, width + 2);
        ++cover[std::size_t(from)];
        --cover[std::size_t(to) + 1];
    };
    std::vector<Real> foldLines;
    // Pieces of a line standing upright: the fold's line or shadow broken up, or print.
    std::vector<std::uint32_t> pieces;
    for (std::uint32_t i = 1; i <= outlines.count; ++i) {
        const PageBox b = pageBoxOf(outlines[i]);
        if (b.right < b.left || std::max(b.width(), b.height()) < minItem) continue;
        if (b.width() <= kFoldLineWidth * width) {
            if (b.height() >= kFoldLineLength * height) {
                foldLines.push_back((b.left + b.right) / 2);
                result.foldOutlines.push_back(i);
                continue;
            }
            if (b.height() >= kFoldPieceLength * height && b.height() >= kFoldPieceAspect * b.width()) {
                pieces.push_back(i);
                continue;
            }
        }
        if (b.left <= 1 || b.top <= 1 || b.right >= width || b.bottom >= height) continue;
        // A strip across both pages at the scan's edge is the scanner's, no print.
        if (b.width() >= kAcrossShare * width && b.height() <= kStripShare * height &&
            (b.top <= kStripShare * height || b.bottom >= (1 - kStripShare) * height))
            continue;
        covers(b);
    }
    std::vector<bool> printed;
    int bestFrom = -1, bestTo = -1;
    auto findGutter = [&] {
        printed.assign(std::size_t(width) + 3, false);
        int running = 0;
        for (std::size_t x = 0; x < printed.size(); ++x)
            printed[x] = (running += cover[x]) > 0;
        // The widest gap in print with its middle near the scan's.
        const Real lo = (0.5L - kGutterMiddle) * width, hi = (0.5L + kGutterMiddle) * width;
        bestFrom = bestTo = -1;
        for (int x = 0; x < int(printed.size());) {
            if (printed[std::size_t(x)]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < int(printed.size()) && !printed[std::size_t(end)])
                ++end;
            const Real middle = (x + end) / 2.0L;
            if (middle >= lo && middle <= hi && end - x > bestTo - bestFrom) {
                bestFrom = x;
                bestTo = end;
            }
            x = end;
        }
    };
    findGutter();
    // The pieces in the gutter are the fold's when together they run down half the scan; else they are
    // print (a pin standing between two columns of figures), and the gutter is sought again.
    if (!pieces.empty()) {
        Real along = 0;
        std::vector<Real> middles;
        for (std::uint32_t i : pieces) {
            const PageBox b = pageBoxOf(outlines[i]);
            if (bestFrom >= 0 && b.left >= bestFrom && b.right <= bestTo) {
                along += b.height();
                middles.push_back((b.left + b.right) / 2);
            }
        }
        if (along >= kFoldLineLength * height) {
            std::nth_element(middles.begin(), middles.begin() + std::ptrdiff_t(middles.size() / 2),
                             middles.end());
            foldLines.push_back(middles[middles.size() / 2]);
            for (std::uint32_t i : pieces) {
                const PageBox b = pageBoxOf(outlines[i]);
                if (b.left >= bestFrom && b.right <= bestTo)
                    result.foldOutlines.push_back(i);
                else
                    covers(b);
            }
        } else {
            for (std::uint32_t i : pieces)
                covers(pageBoxOf(outlines[i]));
        }
        findGutter();
    }
    if (bestFrom < 0 || bestTo - bestFrom < kGutterWidth * width) {
        result.foldOutlines.clear();
        return result;
    }
    Real fold = (bestFrom + bestTo) / 2.0L;
    for (Real line : foldLines)
        if (line >= bestFrom && line <= bestTo) fold = line;
    // Only the fold's own lines go; a long thin line elsewhere is a figure's.
    std::erase_if(result.foldOutlines, [&](std::uint32_t i) {
        const PageBox b = pageBoxOf(outlines[i]);
        return b.right < bestFrom || b.left > bestTo;
    });
    std::sort(result.foldOutlines.begin(), result.foldOutlines.end());
    // Print on both sides.
    int left = 0, right = 0;
    for (int x = 0; x < int(printed.size()); ++x)
        (x < fold ? left : right) += printed[std::size_t(x)];
    if (left < kPrintedShare * fold || right < kPrintedShare * (width - fold)) {
        result.foldOutlines.clear();
        return result;
    }
    result.spread = true;
    result.fold = fold;
    result.pages.assign(2, whole);
    result.pages[0].right = fold;
    result.pages[1].left = fold;
    return result;
}

int dpiFromSize(int width, int height, bool spread) {
    const int length = spread ? std::min(width, height) : std::max(width, height);
    return std::max(1, int(std::lround(length / kPageInches)));
}

std::vector<Real> typeLetterHeights(const TPolylines& outlines, int width, int height, Real lowest) {
    struct Item {
        PageBox box;
        bool hole = false;
        bool bent = false; // a stroke that bends (most letters), not a dot or a bar
    };
    std::vector<Item> items;
    const Real tallest = std::max(width, height) / 60.0L;
    for (std::uint32_t i = 1; i <= outlines.count; ++i) {
        const PageBox b = pageBoxOf(outlines[i]);
        const Real h = b.height(), w = b.width();
        if (h >= std::max<Real>(3, lowest) && h <= tallest && w >= 0.1L * h && w <= 2.5L * h) {
            const Real hull = std::fabs(geometry::signedArea(geometry::convexHull(polygonOf(outlines[i]))));
            items.push_back({b, false, hull > 0 && std::fabs(outlines[i].Area) < kBentShare * hull});
        }
    }
    const int n = int(items.size());
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.box.left < b.box.left; });
    // The holes of letters ("o", "e", "8") lie inside them.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n && items[std::size_t(j)].box.left <= items[std::size_t(i)].box.right; ++j) {
            const PageBox& a = items[std::size_t(i)].box;
            const PageBox& b = items[std::size_t(j)].box;
            if (b.right <= a.right && b.top >= a.top && b.bottom <= a.bottom)
                items[std::size_t(j)].hole = true;
        }
    std::vector<int> parent(static_cast<std::size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    for (int i = 0; i < n; ++i) {
        if (items[std::size_t(i)].hole) continue;
        const PageBox& a = items[std::size_t(i)].box;
        for (int j = i + 1; j < n && items[std::size_t(j)].box.left <= a.right + kLetterGap * a.height();
             ++j) {
            if (items[std::size_t(j)].hole) continue;
            const PageBox& b = items[std::size_t(j)].box;
            const Real ha = a.height(), hb = b.height();
            if (std::max(ha, hb) > kLetterHeights * std::min(ha, hb)) continue;
            if (b.left - a.right > kLetterGap * std::max(ha, hb)) continue;
            const Real overlap = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
            if (overlap < 0.5L * std::min(ha, hb)) continue;
            parent[std::size_t(rootOf(parent, i))] = rootOf(parent, j);
        }
    }
    std::vector<std::vector<int>> lines(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        if (!items[std::size_t(i)].hole) lines[std::size_t(rootOf(parent, i))].push_back(i);
    std::vector<Real> heights;
    for (const std::vector<int>& line : lines) {
        if (line.size() < kLettersInLine) continue;
        std::vector<Real> h;
        PageBox extent = items[std::size_t(line[0])].box;
        std::size_t bent = 0;
        Real sumWidth = 0, sumSquares = 0;
        for (int i : line) {
            const PageBox& b = items[std::size_t(i)].box;
            bent += items[std::size_t(i)].bent;
            sumWidth += b.width();
            sumSquares += b.width() * b.width();
            h.push_back(b.height());
            extent = {std::min(extent.left, b.left), std::min(extent.top, b.top),
                      std::max(extent.right, b.right), std::max(extent.bottom, b.bottom)};
        }
        std::nth_element(h.begin(), h.begin() + std::ptrdiff_t(h.size() / 2), h.end());
        const Real middle = h[h.size() / 2];
        // A line, not a field of dots (stippling, a halftone screen), the strokes of hatching or a column
        // of marks: many letters bend, they differ in width ("i", "m"), and they stand side by side.
        const Real meanWidth = sumWidth / Real(line.size());
        const Real spread =
            std::sqrt(std::max<Real>(0, sumSquares / Real(line.size()) - meanWidth * meanWidth));
        if (extent.height() > 2.2L * middle || extent.width() < 4 * middle ||
            bent < kBentLetters * line.size() || spread < kWidthSpread * meanWidth ||
            sumWidth > kLetterCover * extent.width())
            continue;
        heights.insert(heights.end(), h.begin(), h.end());
    }
    return heights;
}

int dpiFromType(const TPolylines& outlines, int width, int height, Real lowest) {
    std::vector<Real> heights = typeLetterHeights(outlines, width, height, lowest);
    if (heights.size() < kLettersOnPage) return 0;
    // The tall letters (capitals, digits, ascenders) tell the type's size better than the small ones,
    // whose height differs from face to face.
    const std::size_t tall = heights.size() * 3 / 4;
    std::nth_element(heights.begin(), heights.begin() + std::ptrdiff_t(tall), heights.end());
    const double letter = double(heights[tall]);
    return std::max(1, int(std::lround(letter / (kLetterShare * kTypePoints / 72))));
}

int scanDpi(int sizeDpi, int typeDpi) {
    if (typeDpi <= 0 || sizeDpi <= 0) return std::max(1, sizeDpi);
    const double ratio = double(typeDpi) / sizeDpi;
    return ratio > kDpiAgreement || ratio < 1 / kDpiAgreement ? typeDpi : sizeDpi;
}

} // namespace analyzer
