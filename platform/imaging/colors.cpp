// Colour reduction by median cut over a 6-bit-per-channel histogram.
#include "platform/imaging/colors.h"

#include <algorithm>
#include <array>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/imaging/blackwhite.h"
#include "platform/imaging/pixelsupport.h"

namespace imaging {

namespace {

constexpr int kBits = 6, kSide = 1 << kBits;

inline int cellOf(QRgb c) {
    return ((qRed(c) >> (8 - kBits)) << (2 * kBits)) | ((qGreen(c) >> (8 - kBits)) << kBits) |
           (qBlue(c) >> (8 - kBits));
}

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
    if (box.count) {
        box.lo = lo;
        box.hi = hi;
    }
}

// Splits a box at the pixel median of its longest side; false when it is a single cell.
bool split(Box& box, Box& other, const std::vector<Cell>& cells) {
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

// The colours of the image when it has at most n of them, else empty.
std::vector<QRgb> fewColours(const QImage& rgb, int n) {
    std::unordered_map<QRgb, int> seen;
    std::vector<QRgb> colours;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = p[x] | 0xFF000000u;
            if (seen.emplace(c, int(colours.size())).second) {
                colours.push_back(c);
                if (int(colours.size()) > n) return {};
            }
        }
    }
    return colours;
}

// Writes the image with pixel colours looked up by cell (or exactly, when exact is given).
QImage mapToPalette(const QImage& rgb, const std::vector<QRgb>& palette, const std::vector<int>& cellToIndex,
                    const std::unordered_map<QRgb, int>* exact) {
    const bool indexed = palette.size() <= 256;
    QImage out(rgb.width(), rgb.height(), indexed ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (out.isNull()) throw std::bad_alloc();
    if (indexed) out.setColorTable(QList<QRgb>(palette.begin(), palette.end()));
    out.setDotsPerMeterX(rgb.dotsPerMeterX());
    out.setDotsPerMeterY(rgb.dotsPerMeterY());
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* d8 = out.scanLine(y);
        QRgb* d32 = reinterpret_cast<QRgb*>(d8);
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = s[x] | 0xFF000000u;
            const int i = exact ? exact->at(c) : cellToIndex[size_t(cellOf(c))];
            if (indexed)
                d8[x] = uchar(i);
            else
                d32[x] = palette[size_t(i)];
        }
    }
    return out;
}

} // namespace

QImage reduceColors(const QImage& img, int n) {
    if (img.isNull() || n > 1024) return img;
    if (n < 3) return convertToBlackWhite(img, 127);
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);

    if (std::vector<QRgb> colours = fewColours(rgb, n); !colours.empty()) {
        std::unordered_map<QRgb, int> exact;
        for (size_t i = 0; i < colours.size(); ++i)
            exact.emplace(colours[i], int(i));
        return mapToPalette(rgb, colours, {}, &exact);
    }

    std::vector<Cell> cells(size_t(kSide) * kSide * kSide);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            Cell& c = cells[size_t(cellOf(p[x]))];
            ++c.count;
            c.r += quint64(qRed(p[x]));
            c.g += quint64(qGreen(p[x]));
            c.b += quint64(qBlue(p[x]));
        }
    }
    std::vector<Box> boxes(1);
    boxes[0].hi = {kSide - 1, kSide - 1, kSide - 1};
    shrink(boxes[0], cells);
    // Split the most populous box that can still be split until there are n boxes.
    std::vector<bool> single(1, false);
    while (int(boxes.size()) < n) {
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
    std::vector<QRgb> palette;
    std::vector<int> cellToIndex(cells.size(), 0);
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
                    cellToIndex[size_t(cellIndex(cr, cg, cb))] = int(palette.size());
                }
        palette.push_back(
            qRgb(int((r + count / 2) / count), int((g + count / 2) / count), int((b + count / 2) / count)));
    }
    return mapToPalette(rgb, palette, cellToIndex, nullptr);
}

QImage convertToTrueColor(const QImage& img) {
    if (img.isNull()) return img;
    return img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace imaging
