// Scaling images: separable filtered resampling (8-bit intermediate, fixed-point weights), a
// fixed-point 2 × 2 interpolation and point sampling that keeps every pixel format.
#include "platform/imaging/resample.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/imaging/pixelsupport.h"

namespace imaging {

namespace {

double boxKernel(double x) {
    return std::abs(x) < 0.5 ? 1.0 : (std::abs(x) == 0.5 ? 0.5 : 0.0);
}
double tentKernel(double x) {
    x = std::abs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}
double hermiteKernel(double x) {
    x = std::abs(x);
    return x < 1.0 ? (2.0 * x - 3.0) * x * x + 1.0 : 0.0;
}
double bellKernel(double x) {
    x = std::abs(x);
    if (x < 0.5) return 0.75 - x * x;
    if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
    return 0.0;
}
double bsplineKernel(double x) {
    x = std::abs(x);
    if (x < 1.0) return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    if (x < 2.0) return (2.0 - x) * (2.0 - x) * (2.0 - x) / 6.0;
    return 0.0;
}
double sinc(double x) {
    if (x == 0.0) return 1.0;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}
double lanczos3Kernel(double x) {
    return std::abs(x) < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}
// The cubic family of Mitchell and Netravali.
double cubicKernel(double x, double b, double c) {
    x = std::abs(x);
    if (x < 1.0)
        return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6.0;
    if (x < 2.0)
        return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
                (8 * b + 24 * c)) /
               6.0;
    return 0.0;
}
double mitchellKernel(double x) {
    return cubicKernel(x, 1.0 / 3.0, 1.0 / 3.0);
}
double catmullRomKernel(double x) {
    return cubicKernel(x, 0.0, 0.5);
}

struct FilterSpec {
    double (*kernel)(double);
    double support;
    bool widenOnReduce;
};

// Parameters of each filter, indexed by ResampleFilter (None and FastLinear have their own paths).
const FilterSpec kFilters[kResampleFilterCount] = {
    {boxKernel, 0.5, false},       // None
    {tentKernel, 1.0, true},       // Triangle
    {hermiteKernel, 1.0, true},    // Hermite
    {bellKernel, 1.5, true},       // Bell
    {bsplineKernel, 2.0, true},    // BSpline
    {lanczos3Kernel, 3.0, true},   // Lanczos3
    {mitchellKernel, 2.0, true},   // Mitchell
    {boxKernel, 0.5, true},        // Nearest
    {tentKernel, 1.0, false},      // Linear
    {tentKernel, 1.0, false},      // FastLinear
    {tentKernel, 1.0, true},       // Bilinear
    {catmullRomKernel, 2.0, true}, // Bicubic
};

constexpr int kWeightBits = 22;

// The source pixels and fixed-point weights that make one destination pixel along one axis.
struct Taps {
    int first = 0;
    std::vector<int32_t> weights;
};

std::vector<Taps> computeTaps(int srcLen, int dstLen, const FilterSpec& spec) {
    const double scale = double(dstLen) / srcLen;
    const double widen = spec.widenOnReduce && scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = spec.support * widen;
    std::vector<Taps> taps(static_cast<size_t>(dstLen));
    std::vector<double> w;
    for (int i = 0; i < dstLen; ++i) {
        const double centre = (i + 0.5) / scale;
        int lo = int(std::floor(centre - support)), hi = int(std::ceil(centre + support));
        lo = std::max(lo, 0);
        hi = std::min(hi, srcLen - 1);
        w.assign(size_t(hi - lo + 1), 0.0);
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j) {
            w[size_t(j - lo)] = spec.kernel((j + 0.5 - centre) / widen);
            sum += w[size_t(j - lo)];
        }
        if (sum == 0.0) {
            // A kernel that misses every pixel centre (box kernel between two pixels): nearest pixel.
            const int nearest = std::clamp(int(centre), 0, srcLen - 1);
            lo = hi = nearest;
            w.assign(1, 1.0);
            sum = 1.0;
        }
        // Trim zero weights at both ends so that the inner loops stay short.
        int first = 0, last = int(w.size()) - 1;
        while (first < last && w[size_t(first)] == 0.0)
            ++first;
        while (last > first && w[size_t(last)] == 0.0)
            --last;
        Taps& t = taps[size_t(i)];
        t.first = lo + first;
        for (int k = first; k <= last; ++k)
            t.weights.push_back(int32_t(std::lround(w[size_t(k)] / sum * (1 << kWeightBits))));
    }
    return taps;
}

inline uint8_t clampToByte(int64_t v) {
    v = (v + (int64_t(1) << (kWeightBits - 1))) >> kWeightBits;
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Filters rows of bytes with C channels (1 for grey, 4 for packed 32-bit).
template <int C>
void filterRow(const uchar* src, uchar* dst, const std::vector<Taps>& taps, qsizetype srcStride) {
    for (size_t i = 0; i < taps.size(); ++i) {
        const Taps& t = taps[i];
        int64_t acc[C] = {};
        const uchar* s = src + qsizetype(t.first) * srcStride;
        for (size_t k = 0; k < t.weights.size(); ++k, s += srcStride)
            for (int ch = 0; ch < C; ++ch)
                acc[ch] += int64_t(s[ch]) * t.weights[k];
        for (int ch = 0; ch < C; ++ch)
            dst[i * C + ch] = clampToByte(acc[ch]);
    }
}

template <int C> void resampleSeparable(const QImage& src, QImage& dst, const FilterSpec& spec) {
    const int w = src.width(), h = src.height(), w2 = dst.width(), h2 = dst.height();
    const std::vector<Taps> xTaps = computeTaps(w, w2, spec), yTaps = computeTaps(h, h2, spec);
    // Horizontal pass into an 8-bit intermediate of w2 × h, then the vertical pass.
    std::vector<uchar> mid(size_t(w2) * size_t(h) * C);
    forRowBands(h, w2, [&](int first, int end) {
        for (int y = first; y < end; ++y)
            filterRow<C>(src.constScanLine(y), mid.data() + size_t(y) * size_t(w2) * C, xTaps, C);
    });
    uchar* dbits = dst.bits();
    const qsizetype dbpl = dst.bytesPerLine();
    forRowBands(h2, w2, [&](int first, int end) {
        const size_t n = size_t(w2) * C;
        std::vector<int64_t> acc(n);
        for (int y2 = first; y2 < end; ++y2) {
            const Taps& t = yTaps[size_t(y2)];
            std::fill(acc.begin(), acc.end(), 0);
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const uchar* s = mid.data() + (size_t(t.first) + k) * n;
                const int64_t wk = t.weights[k];
                for (size_t x = 0; x < n; ++x)
                    acc[x] += int64_t(s[x]) * wk;
            }
            uchar* d = dbits + y2 * dbpl;
            for (size_t x = 0; x < n; ++x)
                d[x] = clampToByte(acc[x]);
        }
    });
}

// Restores the invariants of the 32-bit formats after filtering: opaque alpha for RGB32, colour
// not above alpha for premultiplied pixels (kernels with negative lobes can overshoot).
void fixAlpha(QImage& img) {
    const bool premultiplied = img.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < img.height(); ++y) {
        QRgb* p = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (!premultiplied) {
                p[x] |= 0xFF000000u;
                continue;
            }
            const int a = qAlpha(p[x]);
            p[x] = qRgba(std::min(qRed(p[x]), a), std::min(qGreen(p[x]), a), std::min(qBlue(p[x]), a), a);
        }
    }
}

// Source coordinate (16.16) of destination pixel i for 2 × 2 interpolation, clamped to the image.
inline int32_t sourcePos(int i, int srcLen, int dstLen) {
    const double p = (i + 0.5) * srcLen / dstLen - 0.5;
    return int32_t(std::lround(std::clamp(p, 0.0, double(srcLen - 1)) * 65536.0));
}

template <int C> void resampleFastLinear(const QImage& src, QImage& dst) {
    const int w = src.width(), h = src.height(), w2 = dst.width(), h2 = dst.height();
    std::vector<int32_t> xs(static_cast<size_t>(w2));
    for (int x = 0; x < w2; ++x)
        xs[size_t(x)] = sourcePos(x, w, w2);
    uchar* dbits = dst.bits();
    const qsizetype dbpl = dst.bytesPerLine();
    forRowBands(h2, w2, [&](int first, int end) {
        for (int y2 = first; y2 < end; ++y2) {
            const int32_t py = sourcePos(y2, h, h2);
            const int y0 = py >> 16, y1 = std::min(y0 + 1, h - 1), fy = (py >> 8) & 0xFF;
            const uchar* r0 = src.constScanLine(y0);
            const uchar* r1 = src.constScanLine(y1);
            uchar* d = dbits + y2 * dbpl;
            for (int x2 = 0; x2 < w2; ++x2) {
                const int32_t px = xs[size_t(x2)];
                const int x0 = px >> 16, x1 = std::min(x0 + 1, w - 1), fx = (px >> 8) & 0xFF;
                for (int ch = 0; ch < C; ++ch) {
                    const int top = r0[x0 * C + ch] * (256 - fx) + r0[x1 * C + ch] * fx;
                    const int bottom = r1[x0 * C + ch] * (256 - fx) + r1[x1 * C + ch] * fx;
                    d[x2 * C + ch] = uchar((top * (256 - fy) + bottom * fy + 32768) >> 16);
                }
            }
        }
    });
}

// Point sampling in the image's own format; 1-bit images by bits.
QImage resamplePoints(const QImage& img, int w2, int h2) {
    const int w = img.width(), h = img.height();
    QImage out(w2, h2, img.format());
    if (out.isNull()) throw std::bad_alloc();
    out.setColorTable(img.colorTable());
    std::vector<int> xs(static_cast<size_t>(w2));
    for (int x = 0; x < w2; ++x)
        xs[size_t(x)] = std::min(w - 1, int((int64_t(2 * x + 1) * w) / (2 * w2)));
    const int depth = img.depth();
    for (int y2 = 0; y2 < h2; ++y2) {
        const int y = std::min(h - 1, int((int64_t(2 * y2 + 1) * h) / (2 * h2)));
        const uchar* s = img.constScanLine(y);
        uchar* d = out.scanLine(y2);
        if (depth == 1) {
            const bool msb = img.format() == QImage::Format_Mono;
            std::memset(d, 0, size_t(out.bytesPerLine()));
            for (int x2 = 0; x2 < w2; ++x2) {
                const int x = xs[size_t(x2)];
                const int bit = msb ? (s[x >> 3] >> (7 - (x & 7))) & 1 : (s[x >> 3] >> (x & 7)) & 1;
                if (bit) d[x2 >> 3] |= uchar(msb ? 0x80 >> (x2 & 7) : 1 << (x2 & 7));
            }
        } else {
            const int n = depth / 8;
            for (int x2 = 0; x2 < w2; ++x2)
                std::memcpy(d + x2 * n, s + xs[size_t(x2)] * n, size_t(n));
        }
    }
    return out;
}

} // namespace

ResampleFilter resampleFilterAt(int index) {
    requireRange("resample filter index", index, 0, kResampleFilterCount - 1);
    return ResampleFilter(index);
}

QImage resample(const QImage& img, int width, int height, ResampleFilter filter) {
    const int index = int(filter);
    requireRange("resample filter", index, 0, kResampleFilterCount - 1);
    if (img.isNull() || width < 1 || height < 1) return img;
    QImage out;
    if (filter == ResampleFilter::None) {
        out = resamplePoints(img, width, height);
    } else {
        const bool grey = isGreyImage(img) && img.depth() <= 8;
        const bool alpha = img.hasAlphaChannel();
        // Premultiplied alpha keeps colour from bleeding out of transparent pixels.
        const QImage src =
            grey ? toLuma8(img)
                 : img.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        out = QImage(width, height, src.format());
        if (out.isNull()) throw std::bad_alloc();
        const FilterSpec& spec = kFilters[index];
        if (filter == ResampleFilter::FastLinear) {
            grey ? resampleFastLinear<1>(src, out) : resampleFastLinear<4>(src, out);
        } else {
            grey ? resampleSeparable<1>(src, out, spec) : resampleSeparable<4>(src, out, spec);
        }
        if (!grey) fixAlpha(out);
        if (alpha) out = std::move(out).convertToFormat(QImage::Format_ARGB32);
    }
    out.setDotsPerMeterX(img.dotsPerMeterX());
    out.setDotsPerMeterY(img.dotsPerMeterY());
    return out;
}

} // namespace imaging
