// Shen–Castan edge detection: exponential smoothing, band-limited Laplacian, adaptive gradient,
// thresholds by ratio and hysteresis.
#include "platform/imaging/edges.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/imaging/pixelsupport.h"
#include "platform/imaging/progress.h"

namespace imaging {

namespace {

// One pass of the infinite symmetric exponential filter along lines of n samples at the given
// stride: a causal and an anticausal recursion whose weights sum to one.
void isefLine(float* v, int n, qsizetype stride, float b, std::vector<float>& causal,
              std::vector<float>& anti) {
    const float b1 = (1.0f - b) / (1.0f + b), b2 = b * b1;
    causal[0] = b1 * v[0];
    for (int i = 1; i < n; ++i)
        causal[size_t(i)] = b1 * v[i * stride] + b * causal[size_t(i - 1)];
    anti[size_t(n - 1)] = b2 * v[(n - 1) * stride];
    for (int i = n - 2; i >= 0; --i)
        anti[size_t(i)] = b2 * v[i * stride] + b * anti[size_t(i + 1)];
    // The anticausal part starts one sample later so that the centre is counted once.
    for (int i = 0; i < n - 1; ++i)
        v[i * stride] = causal[size_t(i)] + anti[size_t(i + 1)];
    v[(n - 1) * stride] = causal[size_t(n - 1)];
}

// Reports done of total within a step of the detection that runs from percent from to percent to;
// the steps' shares follow the time each takes on a page, so that the bar moves evenly.
void reportStep(int from, int to, qint64 done, qint64 total) {
    if (total > 0) reportProgress(qint64(from) * total + qint64(to - from) * done, 100 * total);
}

} // namespace

QImage detectEdgesShenCastan(const QImage& img, const ShenCastanParams& params) {
    requireRange("edge ratio", params.ratio, 1e-6, 1.0 - 1e-6);
    requireRange("edge smoothing", params.smoothing, 1e-6, 1.0 - 1e-6);
    requireRange("edge window size", params.windowSize, 3, 31);
    requireRange("edge thinning factor", params.thinning, 0, 100);
    if (params.windowSize % 2 == 0)
        throw std::invalid_argument("edge window size must be odd: " + std::to_string(params.windowSize));
    if (img.isNull()) return {};

    const int w = img.width(), h = img.height();
    reportProgress(0, 1);
    const QImage grey = toLuma8(img);
    const size_t n = size_t(w) * size_t(h);
    std::vector<float> orig(n), smooth(n);
    for (int y = 0; y < h; ++y) {
        reportStep(8, 10, y, h);
        const uchar* s = grey.constScanLine(y);
        for (int x = 0; x < w; ++x)
            orig[size_t(y) * size_t(w) + size_t(x)] = s[x];
    }
    smooth = orig;
    const float b = float(params.smoothing);
    {
        std::vector<float> causal(size_t(std::max(w, h))), anti(size_t(std::max(w, h)));
        for (int x = 0; x < w; ++x) {
            reportStep(10, 30, x, w);
            isefLine(smooth.data() + x, h, w, b, causal, anti);
        }
        for (int y = 0; y < h; ++y) {
            reportStep(30, 36, y, h);
            isefLine(smooth.data() + size_t(y) * size_t(w), w, 1, b, causal, anti);
        }
    }
    // The band-limited Laplacian's sign: 1 where smoothing brightened the pixel (its dark side).
    reportStep(36, 38, 0, 1);
    std::vector<uint8_t> lap(n);
    for (size_t i = 0; i < n; ++i)
        lap[i] = smooth[i] - orig[i] > 0.0f;

    auto at = [w](int x, int y) { return size_t(y) * size_t(w) + size_t(x); };
    // Zero crossings on the dark side where the smoothed image rises towards the other side.
    auto candidate = [&](int x, int y) {
        if (!lap[at(x, y)] || x == 0 || y == 0 || x == w - 1 || y == h - 1) return false;
        if (!lap[at(x, y + 1)] && smooth[at(x, y + 1)] - smooth[at(x, y - 1)] > 0) return true;
        if (!lap[at(x + 1, y)] && smooth[at(x + 1, y)] - smooth[at(x - 1, y)] > 0) return true;
        if (!lap[at(x, y - 1)] && smooth[at(x, y + 1)] - smooth[at(x, y - 1)] < 0) return true;
        if (!lap[at(x - 1, y)] && smooth[at(x + 1, y)] - smooth[at(x - 1, y)] < 0) return true;
        return false;
    };
    // Adaptive gradient: mean luminance of the window's bright side minus that of its dark side.
    const int r = params.windowSize / 2;
    std::vector<float> strength(n, 0.0f);
    std::vector<float> positive;
    for (int y = 0; y < h; ++y) {
        reportStep(38, 82, y, h);
        for (int x = 0; x < w; ++x) {
            if (!candidate(x, y)) continue;
            double sumOn = 0, sumOff = 0;
            int numOn = 0, numOff = 0;
            for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy)
                for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx) {
                    if (lap[at(xx, yy)]) {
                        sumOn += orig[at(xx, yy)];
                        ++numOn;
                    } else {
                        sumOff += orig[at(xx, yy)];
                        ++numOff;
                    }
                }
            const double g = (numOff ? sumOff / numOff : 0.0) - (numOn ? sumOn / numOn : 0.0);
            if (g > 0) {
                strength[at(x, y)] = float(g);
                positive.push_back(float(g));
            }
        }
    }

    QImage out(w, h, QImage::Format_Grayscale8);
    if (out.isNull()) throw std::bad_alloc();
    out.fill(0);
    out.setDotsPerMeterX(img.dotsPerMeterX());
    out.setDotsPerMeterY(img.dotsPerMeterY());
    if (positive.empty()) {
        reportProgress(1, 1);
        return out;
    }

    reportStep(82, 84, 0, 1);
    // The high threshold leaves the ratio of all pixels below it; pixels without strength count
    // as zero, so on a calm image every candidate with some strength may pass.
    const size_t zeros = n - positive.size();
    const size_t k = std::min(n - 1, size_t(params.ratio * double(n)));
    float high = 0.0f;
    if (k >= zeros) {
        std::nth_element(positive.begin(), positive.begin() + long(k - zeros), positive.end());
        high = positive[k - zeros];
    }
    const float low = params.hysteresis ? high / 2 : high;

    // Each edge is traced breadth first from its first strong pixel in row order through the
    // 8-connected candidates of at least the low threshold; depth is the distance along the trace.
    std::vector<int> depth(n, -1);
    std::vector<uint8_t> continued(n, 0);
    std::vector<size_t> queue;
    for (size_t seed = 0; seed < n; ++seed) {
        if (seed % size_t(w) == 0) reportStep(84, 98, qint64(seed / size_t(w)), h);
        if (depth[seed] >= 0 || !(strength[seed] > 0 && strength[seed] >= high)) continue;
        queue.assign(1, seed);
        depth[seed] = 0;
        for (size_t head = 0; head < queue.size(); ++head) {
            const size_t i = queue[head];
            const int x = int(i % size_t(w)), y = int(i / size_t(w));
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const size_t j = at(nx, ny);
                    const float s = strength[j];
                    if (depth[j] >= 0 || !(s > 0 && s >= low)) continue;
                    depth[j] = depth[i] + 1;
                    continued[i] = 1;
                    queue.push_back(j);
                }
        }
    }
    reportStep(98, 100, 0, 1);
    const int thin = params.thinning;
    for (size_t i = 0; i < n; ++i) {
        if (depth[i] < 0) continue;
        if (thin > 1 && depth[i] % thin != 0 && continued[i]) continue;
        out.scanLine(int(i / size_t(w)))[i % size_t(w)] = 255;
    }
    reportProgress(1, 1);
    return out;
}

} // namespace imaging
