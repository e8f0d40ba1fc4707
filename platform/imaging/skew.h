// Skew detection: the small angle by which a scanned page lies turned.
#pragma once

#include <QImage>

namespace imaging {

// Parameters of the detection with the editor's settings as defaults.
struct SkewParams {
    int sampleWidth = 300;     // the page is examined at this width (smaller pages at their own); 50 to 4000
    double range = 15.0;       // angles searched: −range to +range degrees; 0.5 to 45
    double precision = 0.1;    // step of the search in degrees; 0.01 to 1
    bool edgeDetection = true; // project the horizontal edges (else the dark pixels) of the sample
};

// The angle (degrees, counter-clockwise positive) by which the image must be rotated so that its
// lines of text or drawing run level: a page turned by +3 degrees gives −3. Found on the horizontal
// edges of a sample of the page (without edge detection: on its pixels darker than the automatic
// black-and-white threshold): the angle whose projection of them gives the sharpest profile
// (largest sum of squares), refined between the neighbouring steps and rounded to the precision.
// An image without edges (or without contrast) gives 0. Parameters out of range throw
// std::invalid_argument.
double detectSkew(const QImage& img, const SkewParams& params = {});

} // namespace imaging
