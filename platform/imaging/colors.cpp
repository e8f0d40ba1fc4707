// Colour reduction and the colour quantiser: median cut over a 6-bit-per-channel histogram.
#include "platform/imaging/colors.h"

#include <algorithm>
#include <array>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/imaging/blackwhite.h"
#include "platform/imaging/pixelsupport.h"
#include "platform/imaging/progress.h"

namespace imaging {

namespace {

// With 6 bits per channel there are 64 levels, making a histogram of 2^18 cells.
constexpr int kBits = 6, kSide = 1 << kBits;

// Keeps the top 6 bits of each channel. For example, (200, 100, 50) becomes (50, 25, 12), which is
// cell 50×4096 + 25×64 + 12 = 206412.
inline int cellOf(QRgb c) {
    return ((qRed(c) >> (8 - kBits)) << (2 * kBits)) | ((qGreen(c) >> (8 - kBits)) << kBits) |
           (qBlue(c) >> (8 - kBits));
}

// Each cell holds a pixel count and per-channel sums, so a box's mean is its sums divided by its
// count.
struct Cell {
    quint64 count = 0, r = 0, g = 0, b = 0;
};

// A box of histogram cells, inclusive bounds per channel.
struct Box {
    std::array<int, 3> lo{}, hi{};
    quint64 count = 0;
};

int cellIndex(int r, int g, int b) {
    return (r << (2 * kBits)) | (g << kBits) | b;
}

// Shrinks a box to the cells that hold pixels and counts them.
void shrink(Box& box, const std::vector<Cell>& cells) {
    std::array<int, 3> lo = {kSide, kSide, kSide}, hi = {-1, -1, -1};
    box.count = 0;
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const quint64 n = cells[size_t(cellIndex(r, g, b))].count;
                if (!n) continue;
                box.count += n;
                const int v[3] = {r, g, b};
                for (int k = 0; k < 3; ++k) {
                    lo[size_t(k)] = std::min(lo[size_t(k)], v[k]);
                    hi[size_t(k)] = std::max(hi[size_t(k)], v[k]);
                }
            }
    // A box with no pixels keeps its old bounds and a count of 0.
    if (box.count) {
        box.lo = lo;
        box.hi = hi;
    }
}

// Splits a box at the pixel median of its longest side; false when it is a single cell.
bool split(Box& box, Box& other, const std::vector<Cell>& cells) {
    // The box is split along its longest side; on a tie the lower channel wins, red first.
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (box.hi[size_t(k)] - box.lo[size_t(k)] > box.hi[size_t(axis)] - box.lo[size_t(axis)]) axis = k;
    const size_t a = size_t(axis);
    if (box.hi[a] == box.lo[a]) return false;
    std::vector<quint64> slab(size_t(box.hi[a] - box.lo[a] + 1), 0);
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
        for (int g = box.lo[1]; g <= box.hi[1]; ++g)
            for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                const int v[3] = {r, g, b};
                slab[size_t(v[axis] - box.lo[a])] += cells[size_t(cellIndex(r, g, b))].count;
            }
    quint64 acc = 0;
    int cut = box.lo[a];
    // The loop stops short of the last slab, so the other half is never empty. For example, slab
    // counts {1, 1, 8} with a total of 10 never reach half before the last slab, so the cut falls
    // after the second slab and the other half gets the 8.
    for (size_t i = 0; i + 1 < slab.size(); ++i) {
        acc += slab[i];
        cut = box.lo[a] + int(i);
        if (acc * 2 >= box.count) break;
    }
    other = box;
    box.hi[a] = cut;
    other.lo[a] = cut + 1;
    shrink(box, cells);
    shrink(other, cells);
    return true;
}

// True for pixels that take part: all, or with skipTransparent only those of alpha 128 and above.
inline bool counted(QRgb c, bool skipTransparent) {
    return !skipTransparent || qAlpha(c) >= 128;
}

// Nearest palette entry by squared distance, for colours an exact palette never saw.
int nearestOf(const std::vector<QRgb>& palette, QRgb c) {
    // On equal distance, the earlier entry wins.
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        const long dr = qRed(palette[i]) - qRed(c), dg = qGreen(palette[i]) - qGreen(c),
                   db = qBlue(palette[i]) - qBlue(c);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

} // namespace

// If the image has at most maxColors distinct opaque colours, the palette is exactly those colours
// in the order first seen. Otherwise the image is reduced by median cut over the histogram.
ColorPalette::ColorPalette(const QImage& source, int maxColors, bool skipTransparent) {
    requireRange("palette size", maxColors, 1, 1 << 24);
    if (source.isNull()) {
        exact_ = true;
        return;
    }
    // Skipping transparent pixels only applies when the image has an alpha channel.
    skipTransparent = skipTransparent && source.hasAlphaChannel();
    const QImage img = source.convertToFormat(skipTransparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    // The image's own colours while they are few enough.
    exact_ = true;
    QRgb previous = 0; // runs of one colour skip the lookup
    for (int y = 0; y < img.height() && exact_; ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (!counted(p[x], skipTransparent)) continue;
            // Alpha is forced to full, so colours that differ only in alpha share one entry.
            const QRgb c = p[x] | 0xFF000000u;
            // previous starts at 0, which no c can equal because c always has full alpha. The
            // first counted pixel is therefore always looked up.
            if (c == previous) continue;
            previous = c;
            // A colour that is new when the palette already holds maxColors colours ends the exact
            // pass. The map is cleared below anyway.
            if (exactIndex_.emplace(c, int(colors_.size())).second) {
                if (int(colors_.size()) == maxColors) {
                    exact_ = false;
                    break;
                }
                colors_.push_back(c);
            }
        }
    }
    if (exact_) return;
    colors_.clear();
    exactIndex_.clear();

    std::vector<Cell> cells(size_t(kSide) * kSide * kSide);
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (!counted(p[x], skipTransparent)) continue;
            Cell& c = cells[size_t(cellOf(p[x]))];
            ++c.count;
            c.r += quint64(qRed(p[x]));
            c.g += quint64(qGreen(p[x]));
            c.b += quint64(qBlue(p[x]));
        }
    }
    // The first box spans the whole cube and is then shrunk to the occupied cells.
    std::vector<Box> boxes(1);
    boxes[0].hi = {kSide - 1, kSide - 1, kSide - 1};
    shrink(boxes[0], cells);
    // Split the most populous box that can still be split until there are maxColors boxes.
    std::vector<bool> single(1, false);
    // Boxes marked single cover one cell and cannot be split. When every box is single, the loop
    // stops with fewer than maxColors colours.
    while (int(boxes.size()) < maxColors) {
        int pick = -1;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (!single[i] && (pick < 0 || boxes[i].count > boxes[size_t(pick)].count)) pick = int(i);
        if (pick < 0) break;
        Box other;
        if (!split(boxes[size_t(pick)], other, cells)) {
            single[size_t(pick)] = true;
            continue;
        }
        boxes.push_back(other);
        single.push_back(false);
    }

    // Each box's colour is the mean of its pixels; every cell maps to the box that holds it.
    cellIndex_.assign(cells.size(), 0);
    for (const Box& box : boxes) {
        quint64 r = 0, g = 0, b = 0, count = 0;
        for (int cr = box.lo[0]; cr <= box.hi[0]; ++cr)
            for (int cg = box.lo[1]; cg <= box.hi[1]; ++cg)
                for (int cb = box.lo[2]; cb <= box.hi[2]; ++cb) {
                    const Cell& c = cells[size_t(cellIndex(cr, cg, cb))];
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    count += c.count;
                }
        // A box with no pixels adds no colour; this happens when the image has no counted pixels.
        if (count == 0) continue;
        for (int cr = box.lo[0]; cr <= box.hi[0]; ++cr)
            for (int cg = box.lo[1]; cg <= box.hi[1]; ++cg)
                for (int cb = box.lo[2]; cb <= box.hi[2]; ++cb)
                    cellIndex_[size_t(cellIndex(cr, cg, cb))] = int(colors_.size());
        // The mean is rounded. For example, a sum of 7 over 2 pixels gives (7 + 1) / 2 = 4.
        colors_.push_back(
            qRgb(int((r + count / 2) / count), int((g + count / 2) / count), int((b + count / 2) / count)));
    }
}

// After median cut, any colour is mapped through its cell. An exact palette looks up the colour as
// opaque and falls back to the nearest entry for colours it never collected.
int ColorPalette::indexOf(QRgb color) const {
    if (!exact_) return cellIndex_[size_t(cellOf(color))];
    const auto it = exactIndex_.find(color | 0xFF000000u);
    return it != exactIndex_.end() ? it->second : nearestOf(colors_, color);
}

QImage reduceColors(const QImage& img, int n) {
    // A request for more than 1024 colours returns the image unchanged. Fewer than 3 colours turns
    // it black and white at threshold 127.
    if (img.isNull() || n > 1024) return img;
    if (n < 3) return convertToBlackWhite(img, 127);
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    const ColorPalette palette(rgb, n);
    const std::vector<QRgb>& colors = palette.colors();
    // Up to 256 colours gives an Indexed8 image; more gives RGB32 holding the palette colours
    // themselves.
    const bool indexed = colors.size() <= 256;
    QImage out(rgb.width(), rgb.height(), indexed ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    // A failed allocation is thrown as std::bad_alloc rather than returning a null image.
    if (out.isNull()) throw std::bad_alloc();
    if (indexed) out.setColorTable(QList<QRgb>(colors.begin(), colors.end()));
    out.setDotsPerMeterX(rgb.dotsPerMeterX());
    out.setDotsPerMeterY(rgb.dotsPerMeterY());
    QRgb last = 0;
    int i = 0;
    bool known = false; // runs of one colour skip the lookup
    for (int y = 0; y < rgb.height(); ++y) {
        reportProgress(y, rgb.height());
        const QRgb* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* d8 = out.scanLine(y);
        QRgb* d32 = reinterpret_cast<QRgb*>(d8);
        for (int x = 0; x < rgb.width(); ++x) {
            // A pixel equal to the one before reuses its index, so runs of one colour are looked
            // up once.
            if (!known || s[x] != last) {
                known = true;
                last = s[x];
                i = palette.indexOf(last);
            }
            if (indexed)
                d8[x] = uchar(i);
            else
                d32[x] = colors[size_t(i)];
        }
    }
    return out;
}

QImage convertToTrueColor(const QImage& img) {
    if (img.isNull()) return img;
    // Images with alpha become ARGB32, and the rest become RGB32.
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace imaging
