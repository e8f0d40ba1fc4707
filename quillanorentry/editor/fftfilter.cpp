// The spectrum and the frequency filter of the "Color Adjust" dialog's FFT page.
#include "quillanorentry/editor/fftfilter.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "platform/imaging/pixelsupport.h"

namespace editor {

namespace {

using Complex = std::complex<double>;

// A forward discrete Fourier transform of one length: radix 2 for powers of two, Bluestein's chirp
// convolution (on a power of two) for any other length, so no image is padded and no size is refused.
class Transform {
public:
    // For a length that is not a power of two, m_ is the smallest power of two at least 2n − 1, so
    // a circular convolution of length m_ holds the whole linear one without wrap-around: n = 100
    // needs 199 and gets m_ = 256. chirp_[k] is exp(−iπk²/n).
    explicit Transform(int n) : n_(n) {
        if (isPowerOfTwo(n)) {
            twiddles_ = twiddlesFor(n);
            return;
        }
        m_ = 1;
        while (m_ < 2 * n - 1)
            m_ <<= 1;
        twiddles_ = twiddlesFor(m_);
        chirp_.resize(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            // k² mod 2n keeps the angle exact for long rows.
            const long long k2 = (static_cast<long long>(k) * k) % (2LL * n);
            chirp_[static_cast<size_t>(k)] = std::polar(1.0, -std::numbers::pi * static_cast<double>(k2) / n);
        }
        // The kernel holds conj(chirp) at k and at m_ − k, the circular place of −k, and is
        // transformed once here so each forward call only multiplies by it.
        kernel_.assign(static_cast<size_t>(m_), Complex());
        kernel_[0] = std::conj(chirp_[0]);
        for (int k = 1; k < n; ++k)
            kernel_[static_cast<size_t>(k)] = kernel_[static_cast<size_t>(m_ - k)] =
                std::conj(chirp_[static_cast<size_t>(k)]);
        radix2(kernel_.data(), m_);
    }

    // The scratch length forward() needs; the power-of-two path never touches the buffer.
    int workSize() const { return m_ > 0 ? m_ : n_; }

    // Transforms data[0 .. n) in place; work holds workSize() values.
    void forward(Complex* data, Complex* work) const {
        if (m_ == 0) {
            radix2(data, n_);
            return;
        }
        // Bluestein's steps: multiply by the chirp, pad with zeros to m_, transform, multiply by
        // the transformed kernel, transform back and multiply by the chirp again; the conjugations
        // here and below turn the second radix2 call into an inverse, and 1/m_ is its scale.
        for (int k = 0; k < n_; ++k)
            work[k] = data[k] * chirp_[static_cast<size_t>(k)];
        std::fill(work + n_, work + m_, Complex());
        radix2(work, m_);
        for (int k = 0; k < m_; ++k)
            work[k] = std::conj(work[k] * kernel_[static_cast<size_t>(k)]);
        radix2(work, m_); // the inverse through conjugation
        const double scale = 1.0 / m_;
        for (int k = 0; k < n_; ++k)
            data[k] = std::conj(work[k]) * scale * chirp_[static_cast<size_t>(k)];
    }

    // The unscaled inverse.
    void inverse(Complex* data, Complex* work) const {
        // conj(forward(conj(x))) is n times the inverse transform; callers divide by the length
        // themselves, as fftFilter does with 1 / (w × h).
        for (int k = 0; k < n_; ++k)
            data[k] = std::conj(data[k]);
        forward(data, work);
        for (int k = 0; k < n_; ++k)
            data[k] = std::conj(data[k]);
    }

private:
    static bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

    static std::vector<Complex> twiddlesFor(int n) {
        std::vector<Complex> t(static_cast<size_t>(std::max(1, n / 2)));
        for (int k = 0; k < n / 2; ++k)
            t[static_cast<size_t>(k)] = std::polar(1.0, -2.0 * std::numbers::pi * k / n);
        return t;
    }

    void radix2(Complex* a, int n) const {
        // Bit-reversal permutation: j is i with its bits reversed, kept by adding 1 from the top
        // bit downward; swapping only when i < j exchanges each pair once. For n = 8, 1 swaps with
        // 4 and 3 with 6.
        for (int i = 1, j = 0; i < n; ++i) {
            int bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j) std::swap(a[i], a[j]);
        }
        // full is the length the twiddle table was built for, n_ or m_, the only lengths radix2 is
        // called with; step = full / len picks every step-th entry so one table serves every
        // stage: full 8 and len 4 give step 2 and the twiddles 1 and −i.
        const int full = static_cast<int>(twiddles_.size()) * 2;
        for (int len = 2; len <= n; len <<= 1) {
            const int half = len / 2;
            const int step = full / len;
            for (int i = 0; i < n; i += len)
                for (int j = 0; j < half; ++j) {
                    const Complex u = a[i + j];
                    const Complex v = a[i + j + half] * twiddles_[static_cast<size_t>(j * step)];
                    a[i + j] = u + v;
                    a[i + j + half] = u - v;
                }
        }
    }

    int n_;
    int m_ = 0; // Bluestein's convolution length, 0 for powers of two
    std::vector<Complex> twiddles_;
    std::vector<Complex> chirp_;
    std::vector<Complex> kernel_;
};

// A width × height plane of complex values, row after row, transformed in two passes.
struct Plane {
    int width = 0, height = 0;
    // Values are kept as float to halve the plane's memory; each line is widened to double for its
    // transform.
    std::vector<std::complex<float>> v;
    std::complex<float>& at(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
};

// The 2-D transform is one transform of every row followed by one of every column. Each band of
// rows or columns allocates its own line and scratch buffers, while the Transform objects are only
// read.
void transform2d(Plane& p, bool inverse) {
    const Transform rows(p.width);
    imaging::forRowBands(p.height, p.width * 8LL, [&](int y0, int y1) {
        std::vector<Complex> line(static_cast<size_t>(p.width)), work(static_cast<size_t>(rows.workSize()));
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < p.width; ++x)
                line[static_cast<size_t>(x)] = Complex(p.at(x, y));
            inverse ? rows.inverse(line.data(), work.data()) : rows.forward(line.data(), work.data());
            for (int x = 0; x < p.width; ++x)
                p.at(x, y) = std::complex<float>(line[static_cast<size_t>(x)]);
        }
    });
    const Transform columns(p.height);
    imaging::forRowBands(p.width, p.height * 8LL, [&](int x0, int x1) {
        std::vector<Complex> line(static_cast<size_t>(p.height)),
            work(static_cast<size_t>(columns.workSize()));
        for (int x = x0; x < x1; ++x) {
            for (int y = 0; y < p.height; ++y)
                line[static_cast<size_t>(y)] = Complex(p.at(x, y));
            inverse ? columns.inverse(line.data(), work.data()) : columns.forward(line.data(), work.data());
            for (int y = 0; y < p.height; ++y)
                p.at(x, y) = std::complex<float>(line[static_cast<size_t>(y)]);
        }
    });
}

// The signed frequency of index k of n values: 0, 1, ... up to the middle, then the negative ones.
int signedFrequency(int k, int n) {
    // n = 8 gives 0, 1, 2, 3, −4, −3, −2, −1; n = 5 gives 0, 1, 2, −2, −1.
    return k <= (n - 1) / 2 ? k : k - n;
}

} // namespace

bool FrequencyArea::contains(double u, double v) const {
    // min and max put the corners in order, so an area dragged in any direction works; its edges
    // count as inside.
    return u >= std::min(u0, u1) && u <= std::max(u0, u1) && v >= std::min(v0, v1) && v <= std::max(v0, v1);
}

// The display's width stands for the image's width in cycles with the middle at 0: a 200-wide
// display of a 1000-wide image maps x = 150 to 150 / 200 × 1000 − 500 = 250.
QPointF spectrumToFrequency(QPointF d, QSize display, QSize image) {
    return QPointF(d.x() / display.width() * image.width() - image.width() / 2.0,
                   d.y() / display.height() * image.height() - image.height() / 2.0);
}

QPointF frequencyToSpectrum(QPointF f, QSize display, QSize image) {
    return QPointF((f.x() + image.width() / 2.0) / image.width() * display.width(),
                   (f.y() + image.height() / 2.0) / image.height() * display.height());
}

QImage fftSpectrum(const QImage& img, QSize displaySize) {
    if (img.isNull() || displaySize.isEmpty()) return QImage();
    const QImage grey = imaging::toLuma8(img);
    Plane p{grey.width(), grey.height(), {}};
    p.v.resize(static_cast<size_t>(p.width) * p.height);
    for (int y = 0; y < p.height; ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < p.width; ++x)
            p.at(x, y) = static_cast<float>(line[x]);
    }
    transform2d(p, false);
    std::vector<float> shown(static_cast<size_t>(displaySize.width()) * displaySize.height(), 0.0f);
    float top = 0;
    for (int ky = 0; ky < p.height; ++ky) {
        const int v = signedFrequency(ky, p.height);
        for (int kx = 0; kx < p.width; ++kx) {
            const int u = signedFrequency(kx, p.width);
            // log1p compresses the large range between the mean and the rest and keeps magnitude 0
            // at 0.
            const float mag = std::log1p(std::abs(p.at(kx, ky)));
            // The + 0.5 places each frequency in the middle of its cell: for an 8-wide image on an
            // 8-wide display, u = 0 gives (0.5 + 4) / 8 × 8 = 4.5, column 4, and u = −4 gives
            // column 0.
            const QPointF d = frequencyToSpectrum(QPointF(u + 0.5, v + 0.5), displaySize, img.size());
            const int dx = std::clamp(static_cast<int>(d.x()), 0, displaySize.width() - 1);
            const int dy = std::clamp(static_cast<int>(d.y()), 0, displaySize.height() - 1);
            float& cell = shown[static_cast<size_t>(dy) * displaySize.width() + dx];
            cell = std::max(cell, mag);
            top = std::max(top, mag);
        }
    }
    // Display pixels between the frequencies of a small image take their left or upper neighbour.
    for (int y = 0; y < displaySize.height(); ++y)
        for (int x = 0; x < displaySize.width(); ++x) {
            float& cell = shown[static_cast<size_t>(y) * displaySize.width() + x];
            // A cell still 0 copies its left neighbour, then its upper one; since the scan runs
            // left to right and top to bottom, filled values spread further right and down.
            if (cell == 0 && x > 0) cell = shown[static_cast<size_t>(y) * displaySize.width() + x - 1];
            if (cell == 0 && y > 0) cell = shown[static_cast<size_t>(y - 1) * displaySize.width() + x];
        }
    QImage out(displaySize, QImage::Format_Grayscale8);
    for (int y = 0; y < displaySize.height(); ++y) {
        uchar* line = out.scanLine(y);
        // The strongest magnitude becomes 255; when every magnitude is 0, top stays 0 and the
        // image is black instead of dividing by 0.
        for (int x = 0; x < displaySize.width(); ++x)
            line[x] = static_cast<uchar>(
                top > 0 ? std::lround(255.0f * shown[static_cast<size_t>(y) * displaySize.width() + x] / top)
                        : 0);
    }
    return out;
}

QImage fftFilter(const QImage& img, const std::vector<FrequencyArea>& areas, bool keep) {
    QImage out = imaging::toRgb32(img);
    if (out.isNull() || areas.empty()) return out;
    const int w = out.width(), h = out.height();
    // Each area stands for itself and its mirror, so the mask is symmetric and two real channels can
    // share one complex transform (red + i green), the third another.
    const auto removed = [&](int kx, int ky) {
        if (kx == 0 && ky == 0) return false;
        const double u = signedFrequency(kx, w), v = signedFrequency(ky, h);
        bool inside = false;
        for (const FrequencyArea& a : areas)
            inside = inside || a.contains(u, v) || a.contains(-u, -v);
        // With keep false a frequency inside an area is removed; with keep true one outside every
        // area is.
        return inside != keep;
    };
    std::vector<char> mask(static_cast<size_t>(w) * h);
    for (int ky = 0; ky < h; ++ky)
        for (int kx = 0; kx < w; ++kx)
            mask[static_cast<size_t>(ky) * w + kx] = removed(kx, ky) ? 1 : 0;

    const auto pixel = [&out](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(out.scanLine(y))[x]; };
    // Pass 0 packs red as the real part and green as the imaginary part, pass 1 carries blue
    // alone. Because a frequency and its mirror are removed together, each channel's spectrum
    // keeps the symmetry of a real signal, so after the inverse red and green separate again into
    // the real and imaginary parts.
    for (int pass = 0; pass < 2; ++pass) {
        Plane p{w, h, {}};
        p.v.resize(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb c = pixel(x, y);
                p.at(x, y) =
                    pass == 0 ? std::complex<float>(qRed(c), qGreen(c)) : std::complex<float>(qBlue(c), 0);
            }
        transform2d(p, false);
        for (size_t i = 0; i < mask.size(); ++i)
            if (mask[i]) p.v[i] = 0;
        transform2d(p, true);
        // The inverse is unscaled, so dividing by w × h brings values back to the channel range;
        // removing frequencies can overshoot 0 to 255, hence the clamp.
        const float scale = 1.0f / (static_cast<float>(w) * static_cast<float>(h));
        const auto channel = [scale](float value) {
            return std::clamp(static_cast<int>(std::lround(value * scale)), 0, 255);
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                QRgb& c = pixel(x, y);
                const std::complex<float> r = p.at(x, y);
                // Pass 0 writes red and green and keeps blue; pass 1 reads blue from out, which
                // pass 0 left unchanged, and writes only blue. Alpha stays throughout.
                c = pass == 0 ? qRgba(channel(r.real()), channel(r.imag()), qBlue(c), qAlpha(c))
                              : qRgba(qRed(c), qGreen(c), channel(r.real()), qAlpha(c));
            }
    }
    return out;
}

} // namespace editor
