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

namespace analyzer {

namespace {

constexpr std::uint8_t kDark = 1;
constexpr std::uint8_t kVisited = 2; // the pixel's top edge has been traced (dark below, light above)
constexpr std::uint64_t kPaperSamples = 10000;
// Dark is at least this share of the way from the paper to the ink, the ink's level being that of
// this share of the pixels, the darkest.
constexpr double kFaintShare = 0.2;
constexpr double kInkShare = 0.01;

int greyOf(int r, int g, int b) {
    return (21 * r + 71 * g + 8 * b) / 100;
}
int greyOf(QRgb c) {
    return greyOf(qRed(c), qGreen(c), qBlue(c));
}

bool isColour(const QImage& image) {
    const QPixelFormat f = image.pixelFormat();
    return f.colorModel() == QPixelFormat::RGB && image.depth() >= 24;
}

void maskFromMono(const QImage& image, DarkMask& mask) {
    const QList<QRgb> table = image.colorTable();
    // Without a table Qt shows index 0 as black.
    const std::uint8_t dark0 = table.size() > 0 ? (greyOf(table[0]) < 128) : 1;
    const std::uint8_t dark1 = table.size() > 1 ? (greyOf(table[1]) < 128) : 0;
    const bool lsb = image.format() == QImage::Format_MonoLSB;
    // One table entry per byte value: the eight cells it expands to.
    std::uint8_t expand[256][8];
    for (int v = 0; v < 256; ++v)
        for (int bit = 0; bit < 8; ++bit) {
            const int set = lsb ? (v >> bit) & 1 : (v >> (7 - bit)) & 1;
            expand[v][bit] = set ? dark1 : dark0;
        }
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        std::uint8_t* out = &mask.cells[std::size_t(y + 1) * mask.width + 1];
        int x = 0;
        for (; x + 8 <= w; x += 8)
            std::memcpy(out + x, expand[line[x >> 3]], 8);
        for (; x < w; ++x)
            out[x] = expand[line[x >> 3]][x & 7];
    }
}

// 32-bit pixels (0xAARRGGBB) in one pass over the image: each cell takes the pixel's grey value
// (21 R + 71 G + 8 B) div 100, which is below the mean colour's grey exactly when the pixel is dark by
// that rule, while the row sums accumulate. Returns that grey. Plain integer arithmetic that the
// compiler turns into vector code.
int greyCellsFromRgb32(const QImage& image, DarkMask& mask) {
    const int w = image.width(), h = image.height();
    std::uint64_t sumR = 0, sumG = 0, sumB = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint8_t* out = &mask.cells[std::size_t(y + 1) * mask.width + 1];
        std::uint32_t r = 0, g = 0, b = 0;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = row[x];
            const std::uint32_t red = (v >> 16) & 0xFF, green = (v >> 8) & 0xFF, blue = v & 0xFF;
            r += red;
            g += green;
            b += blue;
            out[x] = std::uint8_t((21 * red + 71 * green + 8 * blue) / 100);
        }
        sumR += r / std::uint32_t(w);
        sumG += g / std::uint32_t(w);
        sumB += b / std::uint32_t(w);
    }
    return greyOf(int(sumR / h), int(sumG / h), int(sumB / h));
}

// 3-byte pixels the same way.
int greyCellsFromRgb888(const QImage& image, DarkMask& mask) {
    const int w = image.width(), h = image.height();
    std::uint64_t sumR = 0, sumG = 0, sumB = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        std::uint8_t* out = &mask.cells[std::size_t(y + 1) * mask.width + 1];
        std::uint64_t r = 0, g = 0, b = 0;
        for (int x = 0; x < w; ++x) {
            r += row[3 * x];
            g += row[3 * x + 1];
            b += row[3 * x + 2];
            out[x] = std::uint8_t(greyOf(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
        }
        sumR += r / w;
        sumG += g / w;
        sumB += b / w;
    }
    return greyOf(int(sumR / h), int(sumG / h), int(sumB / h));
}

// Grey pages: each cell takes the pixel's grey value.
void greyCellsFromGrey(const QImage& image, DarkMask& mask) {
    const int w = image.width();
    if (image.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(&mask.cells[std::size_t(y + 1) * mask.width + 1], image.constScanLine(y),
                        std::size_t(w));
        return;
    }
    if (image.format() == QImage::Format_Indexed8) {
        std::uint8_t lut[256];
        const QList<QRgb> table = image.colorTable();
        for (int v = 0; v < 256; ++v)
            lut[v] = std::uint8_t(v < table.size() ? greyOf(table[v]) : 0);
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            std::uint8_t* out = &mask.cells[std::size_t(y + 1) * mask.width + 1];
            for (int x = 0; x < w; ++x)
                out[x] = lut[line[x]];
        }
        return;
    }
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* out = &mask.cells[std::size_t(y + 1) * mask.width + 1];
        for (int x = 0; x < w; ++x)
            out[x] = std::uint8_t(greyOf(image.pixel(x, y)));
    }
}

// The grey below which the paper itself would turn dark: the paper's level (the median grey; most of
// a plate page is paper) less four times its grain, at least 10 levels.
// Counted on every third pixel of every third row. No limit (256) on a page darker than mid-grey, nor
// on an image too small to be a page.
template <typename RowOf> int paperLimit(RowOf rowOf, int w, int h) {
    std::array<std::uint64_t, 256> histogram{};
    std::uint64_t n = 0;
    for (int y = 0; y < h; y += 3) {
        const std::uint8_t* row = rowOf(y);
        for (int x = 0; x < w; x += 3) {
            ++histogram[row[x]];
            ++n;
        }
    }
    // A few pixels tell nothing of a paper.
    if (n < kPaperSamples) return 256;
    auto quantile = [&histogram, n](double share) {
        std::uint64_t seen = 0;
        for (int v = 0; v < 256; ++v) {
            seen += histogram[std::size_t(v)];
            if (double(seen) >= share * double(n)) return v;
        }
        return 255;
    };
    const int median = quantile(0.5);
    if (median < 128) return 256;
    // The grain from the lower quartile: the paper's brighter half is often cut off at white.
    const double sigma = (median - quantile(0.25)) / 0.674;
    // Marks of little contrast stay paper as well: the reverse page showing through, a pencil note, a
    // tint. The ink's level is that of the darkest hundredth.
    const int contrast = int(std::ceil(kFaintShare * (median - quantile(kInkShare))));
    return median - std::max({10, int(std::ceil(4 * sigma)), contrast});
}

// Cells holding grey values become 1 below the limit, 0 otherwise.
void classifyGreyCells(DarkMask& mask, int w, int h, int limit) {
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = &mask.cells[std::size_t(y + 1) * mask.width + 1];
        for (int x = 0; x < w; ++x)
            row[x] = int(row[x]) < limit;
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

class Tracer {
public:
    explicit Tracer(DarkMask& mask) : mask_(mask) {}

    // Follows the boundary that starts with the top edge of dark cell (x, y), the shape on the right.
    // Fills the light chain in clockwise order starting at its topmost, leftmost point.
    void trace(int x, int y, std::vector<ContourPoint>& chain) {
        chain.clear();
        int vx = x, vy = y, d = East;
        long long twiceArea = 0;
        do {
            if (d == East) mask_.cells[index(vx, vy)] |= kVisited;
            addPoint(chain, vx + kAheadLeftX[d], vy + kAheadLeftY[d]);
            const int nx = vx + kStepX[d], ny = vy + kStepY[d];
            twiceArea += (long long)vx * ny - (long long)vy * nx;
            vx = nx;
            vy = ny;
            if (dark(vx + kAheadLeftX[d], vy + kAheadLeftY[d])) {
                d = (d + 3) % 4;
            } else if (!dark(vx + kAheadRightX[d], vy + kAheadRightY[d])) {
                addPoint(chain, vx + kAheadLeftX[d], vy + kAheadLeftY[d]); // the corner pixel
                d = (d + 1) % 4;
            }
        } while (!(vx == x && vy == y && d == East));
        if (chain.size() > 1 && chain.back() == chain.front()) chain.pop_back();
        // Holes come out counter-clockwise with the shape on the right; every contour runs clockwise.
        if (twiceArea < 0) std::reverse(chain.begin(), chain.end());
        std::rotate(chain.begin(), chain.begin() + startIndex(chain), chain.end());
    }

private:
    std::size_t index(int x, int y) const { return std::size_t(y) * mask_.width + x; }
    bool dark(int x, int y) const { return mask_.cells[index(x, y)] & kDark; }

    static void addPoint(std::vector<ContourPoint>& chain, int x, int y) {
        const ContourPoint p{x, y};
        if (chain.empty() || !(chain.back() == p)) chain.push_back(p);
    }

    static std::size_t startIndex(const std::vector<ContourPoint>& chain) {
        std::size_t best = 0;
        const std::size_t n = chain.size();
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

// Every quality-th point of the chain, then the points where the direction changes.
void reduce(const std::vector<ContourPoint>& chain, int quality, std::vector<ContourPoint>& out) {
    std::vector<ContourPoint> kept;
    kept.reserve(chain.size() / quality + 1);
    for (std::size_t i = 0; i < chain.size(); i += quality)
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

} // namespace

DarkMask darkMask(const QImage& image) {
    DarkMask mask;
    if (image.isNull()) return mask;
    mask.width = image.width() + 2;
    mask.height = image.height() + 2;
    mask.cells.assign(std::size_t(mask.width) * mask.height, 0);
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        maskFromMono(image, mask);
        return mask;
    }
    // Dark by the rule of the format (below the mean colour's grey, or below 200), but never where
    // the paper itself lies: on a page of grey or tinted paper with the grain of a scan, half the
    // paper is darker than the mean, and a yellowed page may be darker than 200 all over.
    int limit = 200;
    const int w = image.width(), h = image.height();
    if (image.format() == QImage::Format_Grayscale8) {
        // Straight from the image to the mask, in one pass.
        limit = std::min(limit, paperLimit([&image](int y) { return image.constScanLine(y); }, w, h));
        for (int y = 0; y < h; ++y) {
            const uchar* line = image.constScanLine(y);
            std::uint8_t* out = &mask.cells[std::size_t(y + 1) * mask.width + 1];
            for (int x = 0; x < w; ++x)
                out[x] = int(line[x]) < limit;
        }
        return mask;
    }
    if (isColour(image)) {
        switch (image.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            limit = greyCellsFromRgb32(image, mask);
            break;
        case QImage::Format_RGB888:
            limit = greyCellsFromRgb888(image, mask);
            break;
        default:
            limit = greyCellsFromRgb32(image.convertToFormat(QImage::Format_RGB32), mask);
        }
    } else {
        greyCellsFromGrey(image, mask);
    }
    const auto cellRow = [&mask](int y) { return &mask.cells[std::size_t(y + 1) * mask.width + 1]; };
    limit = std::min(limit, paperLimit(cellRow, w, h));
    classifyGreyCells(mask, w, h, limit);
    return mask;
}

std::vector<ContourPoint> traceOutlines(const QImage& image, int quality) {
    return traceOutlines(darkMask(image), quality);
}

std::vector<ContourPoint> traceOutlines(DarkMask mask, int quality) {
    return traceOutlinesOnMask(mask, quality);
}

double darkShare(const DarkMask& mask, int left, int top, int right, int bottom) {
    left = std::max(left + 1, 0);
    top = std::max(top + 1, 0);
    right = std::min(right - 1, mask.width - 1);
    bottom = std::min(bottom - 1, mask.height - 1);
    if (right < left || bottom < top) return 0;
    long long dark = 0;
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* row = &mask.cells[std::size_t(y) * mask.width];
        for (int x = left; x <= right; ++x)
            dark += row[x] & kDark;
    }
    return double(dark) / (double(right - left + 1) * (bottom - top + 1));
}

std::vector<ContourPoint> traceOutlinesOnMask(DarkMask& mask, int quality) {
    quality = std::max(quality, 1);
    struct Contour {
        ContourPoint start;
        std::vector<ContourPoint> points;
    };
    std::vector<Contour> contours;
    Tracer tracer(mask);
    std::vector<ContourPoint> chain;
    const int w = mask.width;
    for (int y = 1; y + 1 < mask.height; ++y) {
        const std::uint8_t* above = &mask.cells[std::size_t(y - 1) * w];
        const std::uint8_t* row = &mask.cells[std::size_t(y) * w];
        int x = 1;
        while (x + 1 < w) {
            // Skip eight cells at a time while none is dark below light without being traced.
            if (x + 8 < w) {
                std::uint64_t a, r;
                std::memcpy(&a, above + x, 8);
                std::memcpy(&r, row + x, 8);
                const std::uint64_t start = r & ~a & ~(r >> 1) & 0x0101010101010101ULL;
                if (start == 0) {
                    x += 8;
                    continue;
                }
            }
            if ((row[x] & kDark) && !(above[x] & kDark) && !(row[x] & kVisited)) {
                tracer.trace(x, y, chain);
                Contour c;
                c.start = chain.front();
                reduce(chain, quality, c.points);
                contours.push_back(std::move(c));
            }
            ++x;
        }
    }
    std::stable_sort(contours.begin(), contours.end(), [](const Contour& a, const Contour& b) {
        return a.start.y < b.start.y || (a.start.y == b.start.y && a.start.x < b.start.x);
    });
    std::vector<ContourPoint> out;
    std::size_t total = 1;
    for (const Contour& c : contours)
        total += c.points.size() + 1;
    out.reserve(total);
    for (const Contour& c : contours) {
        out.push_back(kSeparator);
        out.insert(out.end(), c.points.begin(), c.points.end());
    }
    out.push_back(kSeparator);
    return out;
}

} // namespace analyzer
