// Skew detection by projection profiles of horizontal edges (or of dark pixels).
#include "platform/imaging/skew.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/imaging/blackwhite.h"
#include "platform/imaging/pixelsupport.h"
#include "platform/imaging/resample.h"

namespace imaging {

namespace {

struct EdgePoint {
    float x, y, weight;
};

// Edge points of the sample: in each column, the local maxima of the vertical luminance gradient
// where it is strong, placed between pixels by a parabola through the maximum and its neighbours.
// Whole-pixel positions would make level lines (angle 0) look sharper than they are.
std::vector<EdgePoint> horizontalEdges(const QImage& sample) {
    const int w = sample.width(), h = sample.height();
    std::vector<float> g(size_t(w) * size_t(h), 0.0f);
    float maxG = 0;
    for (int y = 1; y < h - 1; ++y) {
        const uchar* up = sample.constScanLine(y - 1);
        const uchar* down = sample.constScanLine(y + 1);
        for (int x = 0; x < w; ++x) {
            const float v = std::abs(float(down[x]) - float(up[x]));
            g[size_t(y) * size_t(w) + size_t(x)] = v;
            maxG = std::max(maxG, v);
        }
    }
    auto at = [&](int x, int y) { return g[size_t(y) * size_t(w) + size_t(x)]; };
    std::vector<EdgePoint> points;
    // Weak gradients are paper texture and scanner noise.
    const float threshold = std::max(8.0f, maxG / 4);
    for (int y = 2; y < h - 2; ++y)
        for (int x = 0; x < w; ++x) {
            const float a = at(x, y - 1), b = at(x, y), c = at(x, y + 1);
            if (b < threshold || b < a || b <= c) continue;
            const float denom = a - 2 * b + c;
            const float shift = denom < 0 ? std::clamp(0.5f * (a - c) / denom, -0.5f, 0.5f) : 0.0f;
            points.push_back({float(x), float(y) + shift, b});
        }
    return points;
}

// The dark pixels of the sample (below the automatic black-and-white threshold), each of weight 1;
// none when the sample has too little contrast to tell ink from paper.
std::vector<EdgePoint> darkPixels(const QImage& sample) {
    int lo = 255, hi = 0;
    for (int y = 0; y < sample.height(); ++y) {
        const uchar* row = sample.constScanLine(y);
        for (int x = 0; x < sample.width(); ++x) {
            lo = std::min(lo, int(row[x]));
            hi = std::max(hi, int(row[x]));
        }
    }
    std::vector<EdgePoint> points;
    if (hi - lo < 32) return points;
    const int threshold = automaticThreshold(sample);
    for (int y = 0; y < sample.height(); ++y) {
        const uchar* row = sample.constScanLine(y);
        for (int x = 0; x < sample.width(); ++x)
            if (row[x] <= threshold) points.push_back({float(x), float(y), 1.0f});
    }
    return points;
}

// Sharpness of the projection of the points along lines tilted by the angle (radians): the sum of
// squares of the profile without each point's product with itself. Spreading a point over two bins
// lowers its own square the more the nearer it falls between them, which would favour the angles at
// which the points fall on whole bins (0 above all); without it only the alignment of points counts.
double profileScore(const std::vector<EdgePoint>& points, double angle, int width, int height,
                    std::vector<double>& bins) {
    const double t = std::tan(angle);
    const double offset = std::abs(t) * width + 1;
    bins.assign(size_t(height + 2 * offset + 2), 0.0);
    double self = 0;
    for (const EdgePoint& p : points) {
        // Lines that climb to the right by the angle keep y + x·tan(angle) constant.
        const double r = p.y + p.x * t + offset;
        const int i = int(r);
        const double f = r - i;
        bins[size_t(i)] += p.weight * (1 - f);
        bins[size_t(i) + 1] += p.weight * f;
        self += double(p.weight) * p.weight * ((1 - f) * (1 - f) + f * f);
    }
    double score = 0;
    for (double b : bins)
        score += b * b;
    return score - self;
}

} // namespace

double detectSkew(const QImage& img, const SkewParams& params) {
    requireRange("skew sample width", params.sampleWidth, 50, 4000);
    requireRange("skew range", params.range, 0.5, 45);
    requireRange("skew precision", params.precision, 0.01, 1);
    if (img.isNull() || img.width() < 3 || img.height() < 3) return 0.0;

    QImage sample = toLuma8(img);
    if (sample.width() > params.sampleWidth) {
        const int h =
            std::max(3, int(std::lround(double(sample.height()) * params.sampleWidth / sample.width())));
        sample = resample(sample, params.sampleWidth, h, ResampleFilter::Nearest);
    }
    const std::vector<EdgePoint> points = params.edgeDetection ? horizontalEdges(sample) : darkPixels(sample);
    if (points.empty()) return 0.0;

    const int steps = int(std::lround(params.range / params.precision));
    std::vector<double> scores(size_t(2 * steps + 1));
    std::vector<double> bins;
    const double toRad = std::numbers::pi / 180.0;
    int best = steps;
    for (int i = 0; i <= 2 * steps; ++i) {
        scores[size_t(i)] = profileScore(points, (i - steps) * params.precision * toRad, sample.width(),
                                         sample.height(), bins);
        if (scores[size_t(i)] > scores[size_t(best)]) best = i;
    }
    // A parabola through the best step and its neighbours places the peak between steps.
    double peak = best - steps;
    if (best > 0 && best < 2 * steps) {
        const double a = scores[size_t(best - 1)], b = scores[size_t(best)], c = scores[size_t(best + 1)];
        const double denom = a - 2 * b + c;
        if (denom < 0) peak += std::clamp(0.5 * (a - c) / denom, -0.5, 0.5);
    }
    const double tilt = std::round(peak) * params.precision;
    return tilt == 0.0 ? 0.0 : -tilt;
}

} // namespace imaging
