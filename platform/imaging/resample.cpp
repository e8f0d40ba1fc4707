// Scaling images: separable filtered resampling (8-bit intermediate, fixed-point weights), a
// fixed-point 2 × 2 interpolation and point sampling that keeps every pixel format.
#include "platform/imaging/resample.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/imaging/pagememory.h"
#include "platform/imaging/pixelsupport.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// Weights in 14-bit fixed point fit 16 bits, so two taps go through one multiply-add of SSE2, and
// sums of 8-bit values stay well inside 32 bits.
constexpr int kWeightBits = 14;

// The source pixels and fixed-point weights that make one destination pixel along one axis. The
// weights are padded to an even count (a zero weight) and first is moved so that every pair read
// lies inside the line.
struct Taps {
    int first = 0;
    std::vector<int16_t> weights;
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
        int total = 0;
        size_t biggest = 0;
        for (int k = first; k <= last; ++k) {
            t.weights.push_back(int16_t(std::lround(w[size_t(k)] / sum * (1 << kWeightBits))));
            total += t.weights.back();
            if (std::abs(t.weights.back()) > std::abs(t.weights[biggest])) biggest = t.weights.size() - 1;
        }
        // The weights sum to one exactly, so a flat area (and the opaque alpha of RGB32) stays as it was.
        t.weights[biggest] = int16_t(t.weights[biggest] + ((1 << kWeightBits) - total));
        if (t.weights.size() % 2) {
            if (t.first + int(t.weights.size()) < srcLen) {
                t.weights.push_back(0);
            } else if (t.first > 0) {
                t.weights.insert(t.weights.begin(), int16_t(0));
                --t.first;
            } else {
                t.weights.push_back(0); // the whole line, an odd number of pixels: read with a guard
            }
        }
    }
    return taps;
}

inline uint8_t clampToByte(int32_t v) {
    v = (v + (1 << (kWeightBits - 1))) >> kWeightBits;
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One line along x: C channels per pixel.
template <int C> void filterLine(const uchar* src, int srcLen, uchar* dst, const std::vector<Taps>& taps) {
    for (size_t i = 0; i < taps.size(); ++i) {
        const Taps& t = taps[i];
        int32_t acc[C] = {};
        const size_t n = t.weights.size();
        for (size_t k = 0; k < n; ++k) {
            const int x = std::min(t.first + int(k), srcLen - 1);
            for (int ch = 0; ch < C; ++ch)
                acc[ch] += int32_t(src[x * C + ch]) * t.weights[k];
        }
        for (int ch = 0; ch < C; ++ch)
            dst[i * C + ch] = clampToByte(acc[ch]);
    }
}

#if defined(__SSE2__)
// Four channels, two taps per multiply-add: the two pixels' channels are interleaved as 16-bit values
// and each pair of 16-bit products is summed into one 32-bit lane per channel.
void filterLine4(const uchar* src, int srcLen, uchar* dst, const std::vector<Taps>& taps) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (kWeightBits - 1));
    for (size_t i = 0; i < taps.size(); ++i) {
        const Taps& t = taps[i];
        if (t.first + int(t.weights.size()) > srcLen) { // a padded pair past the line's end
            int32_t acc[4] = {};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const int x = std::min(t.first + int(k), srcLen - 1);
                for (int ch = 0; ch < 4; ++ch)
                    acc[ch] += int32_t(src[x * 4 + ch]) * t.weights[k];
            }
            for (int ch = 0; ch < 4; ++ch)
                dst[i * 4 + ch] = clampToByte(acc[ch]);
            continue;
        }
        __m128i acc = round;
        const uchar* s = src + size_t(t.first) * 4;
        const int16_t* w = t.weights.data();
        for (size_t k = 0; k < t.weights.size(); k += 2, s += 8) {
            const __m128i px = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)), zero);
            const __m128i pairs = _mm_unpacklo_epi16(px, _mm_srli_si128(px, 8));
            const __m128i wk = _mm_set1_epi32(int32_t(uint16_t(w[k])) | (int32_t(w[k + 1]) << 16));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(pairs, wk));
        }
        acc = _mm_srai_epi32(acc, kWeightBits);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(acc, acc), zero);
        const int32_t out = _mm_cvtsi128_si32(packed);
        std::memcpy(dst + i * 4, &out, 4);
    }
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// The column filter 32 bytes at a time where the processor has AVX2; lane-wise unpacking and packing
// keep the bytes in order. Returns how many bytes it did.
__attribute__((target("avx2"))) size_t filterColumnsAvx2(const uchar* const* rows, const int16_t* weights,
                                                         size_t taps, uchar* dst, size_t n) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi32(1 << (kWeightBits - 1));
    size_t x = 0;
    for (; x + 32 <= n; x += 32) {
        __m256i a0 = round, a1 = round, a2 = round, a3 = round;
        for (size_t k = 0; k < taps; k += 2) {
            const __m256i r0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + x));
            const __m256i r1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k + 1] + x));
            const __m256i wk =
                _mm256_set1_epi32(int32_t(uint16_t(weights[k])) | (int32_t(weights[k + 1]) << 16));
            const __m256i lo = _mm256_unpacklo_epi8(r0, r1), hi = _mm256_unpackhi_epi8(r0, r1);
            a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), wk));
            a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), wk));
            a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), wk));
            a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), wk));
        }
        const __m256i l =
            _mm256_packs_epi32(_mm256_srai_epi32(a0, kWeightBits), _mm256_srai_epi32(a1, kWeightBits));
        const __m256i h =
            _mm256_packs_epi32(_mm256_srai_epi32(a2, kWeightBits), _mm256_srai_epi32(a3, kWeightBits));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_packus_epi16(l, h));
    }
    return x;
}

bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// One output line along y from the source lines that its taps name (rows[k] for weight k), n bytes.
void filterColumns(const uchar* const* rows, const int16_t* weights, size_t taps, uchar* dst, size_t n) {
    size_t x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hasAvx2()) x = filterColumnsAvx2(rows, weights, taps, dst, n);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (kWeightBits - 1));
    for (; x + 16 <= n; x += 16) { // what AVX2 left, or all without it
        __m128i a0 = round, a1 = round, a2 = round, a3 = round;
        for (size_t k = 0; k < taps; k += 2) {
            const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x));
            const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + x));
            const __m128i wk =
                _mm_set1_epi32(int32_t(uint16_t(weights[k])) | (int32_t(weights[k + 1]) << 16));
            const __m128i lo = _mm_unpacklo_epi8(r0, r1), hi = _mm_unpackhi_epi8(r0, r1);
            a0 = _mm_add_epi32(a0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), wk));
            a1 = _mm_add_epi32(a1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), wk));
            a2 = _mm_add_epi32(a2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), wk));
            a3 = _mm_add_epi32(a3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), wk));
        }
        const __m128i l = _mm_packs_epi32(_mm_srai_epi32(a0, kWeightBits), _mm_srai_epi32(a1, kWeightBits));
        const __m128i h = _mm_packs_epi32(_mm_srai_epi32(a2, kWeightBits), _mm_srai_epi32(a3, kWeightBits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(l, h));
    }
#endif
    for (; x < n; ++x) {
        int32_t acc = 0;
        for (size_t k = 0; k < taps; ++k)
            acc += int32_t(rows[k][x]) * weights[k];
        dst[x] = clampToByte(acc);
    }
}

template <int C>
void filterLineAlongX(const uchar* src, int srcLen, uchar* dst, const std::vector<Taps>& taps) {
#if defined(__SSE2__)
    if constexpr (C == 4) {
        filterLine4(src, srcLen, dst, taps);
        return;
    }
#endif
    filterLine<C>(src, srcLen, dst, taps);
}

// The source's lines in the work layout (8-bit grey, RGB32 or ARGB32 premultiplied): the image's own
// lines where it has that layout, else each line converted when it is needed, never the whole page.
class SourceRows {
public:
    SourceRows(const QImage& img, QImage::Format work) : img_(img), work_(work) {
        const QImage::Format f = img.format();
        if (f == work) {
            kind_ = Kind::Direct;
        } else if (f == QImage::Format_Mono || f == QImage::Format_MonoLSB || f == QImage::Format_Indexed8) {
            kind_ = f == QImage::Format_Indexed8 ? Kind::Indexed : Kind::Bits;
            const QList<QRgb> colours = img.colorTable();
            for (int i = 0; i < 256; ++i) {
                const QRgb c = i < colours.size() ? colours[i] : qRgb(0, 0, 0);
                grey_[i] = uint8_t(luma(c));
                table_[i] = work == QImage::Format_RGB32 ? (c | 0xFF000000u) : qPremultiply(c);
            }
        } else if (f == QImage::Format_ARGB32 && work == QImage::Format_ARGB32_Premultiplied) {
            kind_ = Kind::Premultiply;
        } else if (f == QImage::Format_RGB888 && work == QImage::Format_RGB32) {
            kind_ = Kind::Rgb888;
        } else {
            kind_ = Kind::Qt;
        }
    }

    bool direct() const { return kind_ == Kind::Direct; }
    int bytesPerPixel() const { return work_ == QImage::Format_Grayscale8 ? 1 : 4; }

    // Line y: the image's own, or converted into buffer (width × bytesPerPixel() bytes).
    const uchar* line(int y, uchar* buffer) const {
        const uchar* s = img_.constScanLine(y);
        const int w = img_.width();
        auto* out32 = reinterpret_cast<QRgb*>(buffer);
        if (kind_ == Kind::Direct || !buffer) return s;
        switch (kind_) {
        case Kind::Direct:
            return s;
        case Kind::Bits: {
            const bool msb = img_.format() == QImage::Format_Mono;
            for (int x = 0; x < w; ++x) {
                const int bit = msb ? (s[x >> 3] >> (7 - (x & 7))) & 1 : (s[x >> 3] >> (x & 7)) & 1;
                if (bytesPerPixel() == 1)
                    buffer[x] = grey_[bit];
                else
                    out32[x] = table_[bit];
            }
            return buffer;
        }
        case Kind::Indexed:
            for (int x = 0; x < w; ++x) {
                if (bytesPerPixel() == 1)
                    buffer[x] = grey_[s[x]];
                else
                    out32[x] = table_[s[x]];
            }
            return buffer;
        case Kind::Premultiply:
            for (int x = 0; x < w; ++x)
                out32[x] = qPremultiply(reinterpret_cast<const QRgb*>(s)[x]);
            return buffer;
        case Kind::Rgb888:
            for (int x = 0; x < w; ++x)
                out32[x] = qRgb(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
            return buffer;
        case Kind::Qt: {
            QImage one(s, w, 1, img_.bytesPerLine(), img_.format());
            if (img_.format() == QImage::Format_Indexed8) one.setColorTable(img_.colorTable());
            const QImage converted = one.convertToFormat(work_);
            std::memcpy(buffer, converted.constScanLine(0), size_t(w) * size_t(bytesPerPixel()));
            return buffer;
        }
        }
        return s;
    }

private:
    enum class Kind { Direct, Bits, Indexed, Premultiply, Rgb888, Qt };
    const QImage& img_;
    QImage::Format work_;
    Kind kind_ = Kind::Direct;
    uint8_t grey_[256] = {};
    QRgb table_[256] = {};
};

// A few source lines in the work layout for the output lines being made: converted lines are held in
// slots by line number, so that a line each output line shares with the one before is converted once.
class HeldLines {
public:
    HeldLines(const SourceRows& rows, int width, size_t lineCount)
        : rows_(rows), lineBytes_(size_t(width) * size_t(rows.bytesPerPixel())),
          buffer_(rows.direct() ? 0 : lineCount * lineBytes_), held_(rows.direct() ? 0 : lineCount, -1) {}
    const uchar* line(int y) {
        if (rows_.direct()) return rows_.line(y, nullptr);
        const size_t slot = size_t(y) % held_.size();
        uchar* at = buffer_.data() + slot * lineBytes_;
        if (held_[slot] != y) {
            rows_.line(y, at);
            held_[slot] = y;
        }
        return at;
    }

private:
    const SourceRows& rows_;
    size_t lineBytes_;
    std::vector<uchar> buffer_;
    std::vector<int> held_;
};

size_t maxTaps(const std::vector<Taps>& taps) {
    size_t n = 1;
    for (const Taps& t : taps)
        n = std::max(n, t.weights.size());
    return n;
}

// Separable filtering without an intermediate image of the page's size. Filtering along y runs 16 or
// 32 bytes at a time, along x one pixel at a time, so the order that filters fewer pixels along x is
// taken: along y first (each output line from the source lines it needs, then along x) when the image
// loses height, else along x first (source lines filtered along x into a small ring while the output
// lines that need them are made).
template <int C>
void resampleSeparable(const QImage& img, const SourceRows& src, QImage& dst, const FilterSpec& spec) {
    const int w = img.width(), h = img.height(), w2 = dst.width(), h2 = dst.height();
    const std::vector<Taps> xTaps = computeTaps(w, w2, spec), yTaps = computeTaps(h, h2, spec);
    uchar* dbits = dst.bits();
    const qsizetype dbpl = dst.bytesPerLine();
    if (h2 < h) {
        const size_t taps = maxTaps(yTaps);
        forRowBands(h2, qint64(w) * qint64(taps), [&](int first, int end) {
            std::vector<uchar> mid(size_t(w) * C);
            std::vector<const uchar*> rows(taps);
            HeldLines lines(src, w, taps);
            for (int y2 = first; y2 < end; ++y2) {
                const Taps& t = yTaps[size_t(y2)];
                for (size_t k = 0; k < t.weights.size(); ++k)
                    rows[k] = lines.line(std::min(t.first + int(k), h - 1));
                filterColumns(rows.data(), t.weights.data(), t.weights.size(), mid.data(), mid.size());
                filterLineAlongX<C>(mid.data(), w, dbits + y2 * dbpl, xTaps);
            }
        });
        return;
    }
    const size_t ringRows = maxTaps(yTaps);
    const size_t lineBytes = size_t(w2) * C;
    forRowBands(h2, qint64(w2) * qint64(ringRows), [&](int first, int end) {
        std::vector<uchar> ring(ringRows * lineBytes);
        std::vector<int> held(ringRows, -1); // which source line each slot holds
        std::vector<const uchar*> rows(ringRows);
        std::vector<uchar> converted(src.direct() ? 0 : size_t(w) * C);
        for (int y2 = first; y2 < end; ++y2) {
            const Taps& t = yTaps[size_t(y2)];
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const int sy = std::min(t.first + int(k), h - 1);
                const size_t slot = size_t(sy) % ringRows;
                uchar* line = ring.data() + slot * lineBytes;
                if (held[slot] != sy) {
                    filterLineAlongX<C>(src.line(sy, converted.data()), w, line, xTaps);
                    held[slot] = sy;
                }
                rows[k] = line;
            }
            filterColumns(rows.data(), t.weights.data(), t.weights.size(), dbits + y2 * dbpl, lineBytes);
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

template <int C> void resampleFastLinear(const QImage& img, const SourceRows& src, QImage& dst) {
    const int w = img.width(), h = img.height(), w2 = dst.width(), h2 = dst.height();
    std::vector<int32_t> xs(static_cast<size_t>(w2));
    for (int x = 0; x < w2; ++x)
        xs[size_t(x)] = sourcePos(x, w, w2);
    uchar* dbits = dst.bits();
    const qsizetype dbpl = dst.bytesPerLine();
    forRowBands(h2, w2, [&](int first, int end) {
        HeldLines lines(src, w, 2);
        for (int y2 = first; y2 < end; ++y2) {
            const int32_t py = sourcePos(y2, h, h2);
            const int y0 = py >> 16, y1 = std::min(y0 + 1, h - 1), fy = (py >> 8) & 0xFF;
            const uchar* r0 = lines.line(y0);
            const uchar* r1 = lines.line(y1);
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
    QImage out = newPageImage(w2, h2, img.format());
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
        const QImage::Format work = grey    ? QImage::Format_Grayscale8
                                    : alpha ? QImage::Format_ARGB32_Premultiplied
                                            : QImage::Format_RGB32;
        const SourceRows src(img, work);
        out = newPageImage(width, height, work);
        if (out.isNull()) throw std::bad_alloc();
        const FilterSpec& spec = kFilters[index];
        if (filter == ResampleFilter::FastLinear) {
            grey ? resampleFastLinear<1>(img, src, out) : resampleFastLinear<4>(img, src, out);
        } else {
            grey ? resampleSeparable<1>(img, src, out, spec) : resampleSeparable<4>(img, src, out, spec);
        }
        // Exact weights keep RGB32 opaque; negative lobes can still lift colour above alpha.
        if (alpha) fixAlpha(out);
        if (alpha) out = std::move(out).convertToFormat(QImage::Format_ARGB32);
    }
    out.setDotsPerMeterX(img.dotsPerMeterX());
    out.setDotsPerMeterY(img.dotsPerMeterY());
    return out;
}

} // namespace imaging
