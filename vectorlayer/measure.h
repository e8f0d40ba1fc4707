// Measuring: units per pixel, the measured lengths and areas, and the text of a measure.
#pragma once

#include <QLocale>
#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

#include "vectorlayer/ievtypes.h"

namespace iev {

// Length of one image pixel in unit at the given resolution, times the measure scale.
// A resolution of 0 or less gives 0.
double UnitsPerPixel(TIEUnits unit, double dpi, double measureScale);

// The abbreviation shown after a measure ("cm", "px", ...).
QString UnitAbbreviation(TIEUnits unit);

// value with `digits` decimals after rounding it to `precision` significant digits; a value
// with more whole digits than that is written with an exponent. No group separators.
QString FormatFixed(double value, int precision, int digits, const QLocale& locale);

// The measure text: the number, a blank, the unit and for an area "²".
QString MeasureText(double value, TIEVValType type, TIEUnits unit, int precision, int digits,
                    const QLocale& locale);

// The dragged length between the drag start and the mouse (view pixels, both counted
// inclusively in every direction, so a click measures one pixel diagonal and a drag to the left
// or upwards measures as much as the same drag the other way); ux, uy are units per view pixel.
double DragLength(QPointF start, QPointF mouse, double ux, double uy);

// The length of a polyline: its segments, the closing one when closed, and the rubber segment
// to the mouse while it is being drawn.
double PolylineLength(const std::vector<QPointF>& points, bool closed, std::optional<QPointF> mouse,
                      double ux, double uy);

// The area of a selection: the shoelace sum over its sub-polygons (more than 2 points in all);
// otherwise the pixels of its mask; otherwise 0.
double SelectionArea(const std::vector<std::vector<QPointF>>& subPolygons, std::optional<qint64> maskPixels,
                     double ux, double uy);

} // namespace iev
