// From the contour list to outline polylines: conversion, Douglas-Peucker simplification, area filter.
#pragma once

#include <cstdint>
#include <vector>

#include "quillanorentry/analyzer/outlinetracer.h"
#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// A page's traced contours before they become polylines, each a span of one list of whole pixels. A
// page of photographs printed through a fine halftone screen traces hundreds of thousands of dots: they
// are simplified, judged and joined into their photographs as spans, and only what stays becomes a
// polyline. Kept from page to page, its memory with it.
// A span is simplified (as CreateSimplifiedPolylines does) when its points are first read, judging faint
// marks or joining fields, the rest by simplifyOutlines; its box is that of its points either way. Most
// of a screen's dots go into their photograph's hull by their boxes alone.
struct TracedOutlines {
    ContourSpans contours;
    std::vector<std::uint8_t> deleted;    // by span: flagged, as a polyline's Delete
    std::vector<std::uint8_t> simplified; // by span
    TPolylines joined;                    // outlines made of several (the hulls of screened fields)
};

// Traces the mask into the spans (see traceOutlinesOnMask), none flagged nor joined.
void traceOutlineSpans(DarkMask& mask, int quality, TracedOutlines& traced);
// The spans of a contour list, one per contour as ContoursToPolylines makes its polylines.
void traceSpans(const std::vector<ContourPoint>& contours, TracedOutlines& traced);
// The polylines of the spans in order (flagged ones flagged), then the joined outlines.
void tracedToPolylines(const TracedOutlines& traced, TPolylines& outlines);

// Fills outlines with one polyline per contour. A run of separators opens one polyline; the
// trailing separator leaves an empty last polyline, which the area filter drops. Points before the
// first separator belong to no polyline and are skipped.
void ContoursToPolylines(const std::vector<ContourPoint>& contours, TPolylines& outlines);

// Douglas-Peucker on whole-number points with the given tolerance (compared squared; foot points
// rounded half to even). Writes the kept points in order to output and returns their number; fewer
// than 2 input points give 0. Works with its own stack, so no input is too long for it.
std::uint32_t SimplifyPolyline(const std::vector<ContourPoint>& points, std::vector<ContourPoint>& output,
                               Real tolerance);

// Simplifies every polyline of more than 2 points in place with tolerance 0 (points truncated).
void CreateSimplifiedPolylines(TPolylines& outlines);
// The same on the spans not yet simplified.
void simplifyOutlines(TracedOutlines& traced);

// Recomputes each Area and drops (flags, then compacts) those with Area <= minArea.
void areaFilter(TPolylines& list, std::uint32_t minArea);

// Flags the outlines of faint marks: the page on the back showing through, a light pencil stroke.
// Print reaches far into the ink's darkness, such marks only a little past the mask's threshold: an
// outline no larger than a tenth of the scan whose box holds fewer cells at least halfway from the
// paper to the ink (the paper's level the median of the cells, the ink's the darkest hundredth) than
// a tenth of its dark cells goes. Nothing on a 1-bit scan, whose cells hold no levels. The image is the
// one the mask was made from (a grey page's levels are read from it).
// On a scan of 200 dpi and more (dpi, 0 when not known) a stroke of a reader's pencil, however dark,
// goes as well: printed strokes a pixel wide or more reach the ink's darkness in their cores, a
// pencil's graphite stays grey. An outline whose box holds hardly any cells four fifths of the way
// to the ink, drawn 0.2 to 0.6 mm wide (its dark cells over half its contour's length: a hairline of
// print lies grey over two pixels, wider grey is a photograph), goes; a small ring round a number goes
// with its inner boundary (whose cells by its contour may hold the digits of a number circled tightly).
// Coarser scans grey thin print as much, and keep it.
void dropFaintOutlines(TPolylines& outlines, const DarkMask& mask, const QImage& image, int dpi = 0);
void dropFaintOutlines(TracedOutlines& outlines, const DarkMask& mask, const QImage& image, int dpi = 0);

// A photograph printed through a halftone screen is one figure: in a 1-bit scan (bilevel), or a sharp
// grey one, its light parts fall apart into the screen's dots, specks each, and its edges and darker
// parts into pieces of every size, a character's too. Where small round dots lie densely over an area
// of a few millimetres each way (a screen's pitch is 0.2 to 0.5 mm; type, dust, and the dashes of a thin
// line broken by the scan lie far sparser or are longer than wide), the outlines in the area's dense
// cells and beside them, within the dots' extent (a number close beside the photograph lies outside
// it), are replaced by their hull: the photograph with its ground. On a grey or colour scan the area
// must be wider each way than the band in which the scan's grain breaks up where the paper darkens (a
// fold's shadow, the bed's edge). pixelsPerMm is the scan's resolution from its size; 0 does nothing.
void joinScreenedFields(TPolylines& outlines, Real pixelsPerMm, bool bilevel);
// On spans: the joined ones go, their hulls are added to joined.
void joinScreenedFields(TracedOutlines& outlines, Real pixelsPerMm, bool bilevel);

} // namespace analyzer
