// Edge detection by Shen and Castan's method (the editor's "Edge detection").
#pragma once

#include <QImage>

namespace imaging {

// Parameters of the detector with the editor's settings as defaults.
struct ShenCastanParams {
    double ratio = 0.99;    // share of pixels below the high threshold; 0 < ratio < 1
    double smoothing = 0.9; // smoothing factor of the exponential filter; 0 < smoothing < 1
    int windowSize = 7;     // side of the window of the adaptive gradient; odd, 3 to 31
    bool hysteresis = true; // follow edges down to half the high threshold
    int thinning = 0; // thinning factor, 0 to 100: keep every thinning-th point of a traced edge; 0 keeps all
};

// Finds edges on the luminance: the image is smoothed by the infinite symmetric exponential filter,
// the sign of (smoothed − original) gives a band-limited Laplacian, its zero crossings on the dark
// side of an edge are candidates, and each candidate's strength is the difference of the mean
// luminance on both sides within the window. Candidates at or above the high threshold (the ratio
// quantile of all pixels' strengths) are edges, and with hysteresis also candidates of at least half
// that strength joined to them. Each edge is traced from its first strong pixel in row order; with a
// thinning factor t above 1, a traced pixel whose distance along the trace is not a multiple of t is
// dropped unless the trace ends there. The result is 8-bit grey: 255 on edges, 0 elsewhere.
// Parameters out of range throw std::invalid_argument.
QImage detectEdgesShenCastan(const QImage& img, const ShenCastanParams& params = {});

} // namespace imaging
