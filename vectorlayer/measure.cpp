// Unit conversion, measured lengths and areas, and measure texts.
#include "vectorlayer/measure.h"

#include <algorithm>
#include <cmath>

namespace iev {

// Pixels give 1.0 before scaling; any other unit needs a positive dpi (NaN included), else 0. From
// inches per pixel, e.g. centimetres at 96 dpi: 2.54 / 96 ≈ 0.02646. The default branch serves
// inches and any unit not listed. The scale multiplies every unit, pixels too.
double UnitsPerPixel(TIEUnits unit, double dpi, double measureScale) {
    double u = 1.0;
    if (unit != ieuPIXELS) {
        if (!(dpi > 0.0)) return 0.0;
        const double inches = 1.0 / dpi;
        switch (unit) {
        case ieuKM:
            u = inches * 2.54 / 100000.0;
            break;
        case ieuMETERS:
            u = inches * 2.54 / 100.0;
            break;
        case ieuCENTIMETERS:
            u = inches * 2.54;
            break;
        case ieuMILLIMETERS:
            u = inches * 2.54 * 10.0;
            break;
        case ieuMICRONS:
            u = inches * 2.54 * 10000.0;
            break;
        case ieuNANOMETERS:
            u = inches * 2.54 * 10000000.0;
            break;
        case ieuFEET:
            u = inches / 12.0;
            break;
        case ieuYARDS:
            u = inches / 36.0;
            break;
        case ieuMILES:
            u = inches / 63360.0;
            break;
        default:
            u = inches;
            break;
        }
    }
    return u * measureScale;
}

QString UnitAbbreviation(TIEUnits unit) {
    switch (unit) {
    case ieuPIXELS:
        return QStringLiteral("px");
    case ieuINCHES:
        return QStringLiteral("in");
    case ieuKM:
        return QStringLiteral("km");
    case ieuMETERS:
        return QStringLiteral("m");
    case ieuCENTIMETERS:
        return QStringLiteral("cm");
    case ieuMILLIMETERS:
        return QStringLiteral("mm");
    case ieuMICRONS:
        return QStringLiteral("µm");
    case ieuNANOMETERS:
        return QStringLiteral("nm");
    case ieuFEET:
        return QStringLiteral("ft");
    case ieuYARDS:
        return QStringLiteral("yd");
    case ieuMILES:
        return QStringLiteral("mi");
    }
    // A unit outside the switch gets an empty abbreviation.
    return QString();
}

// Rounds to `precision` significant digits (clamped to 1–17) before printing `digits` decimals
// (0–18). E.g. 1234.5678 with precision 3 rounds to 1230, and since 1230 ≥ 10³ it prints in
// scientific form as "1.23E+03". With precision 15 and 2 digits it prints "1234.57".
QString FormatFixed(double value, int precision, int digits, const QLocale& locale) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    precision = std::clamp(precision, 1, 17);
    digits = std::clamp(digits, 0, 18);
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    const double rounded = QString::number(value, 'g', precision).toDouble();
    if (std::fabs(rounded) >= std::pow(10.0, precision)) return plain.toString(value, 'E', precision - 1);
    QString text = plain.toString(rounded, 'f', digits);
    // A value that shows as zero is shown without its sign.
    if (text.startsWith(plain.negativeSign()) && plain.toDouble(text) == 0.0)
        text.remove(0, plain.negativeSign().size());
    return text;
}

QString MeasureText(double value, TIEVValType type, TIEUnits unit, int precision, int digits,
                    const QLocale& locale) {
    // E.g. "12.50 cm", and "12.50 cm²" for an area.
    QString text = FormatFixed(value, precision, digits, locale) + QLatin1Char(' ') + UnitAbbreviation(unit);
    if (type == ievtAREA) text += QChar(0x00B2);
    return text;
}

// E.g. start (10, 10), mouse (13, 14), one unit per pixel: dx = 4, dy = 5, length √41 ≈ 6.40.
double DragLength(QPointF start, QPointF mouse, double ux, double uy) {
    // Both end pixels count whichever way the drag goes.
    const double dx = (std::abs(mouse.x() - start.x()) + 1.0) * ux;
    const double dy = (std::abs(mouse.y() - start.y()) + 1.0) * uy;
    return std::sqrt(dx * dx + dy * dy);
}

namespace {
double SegmentLength(QPointF a, QPointF b, double ux, double uy) {
    // Unlike DragLength, segments add no end pixel, so adjacent segments do not count a shared
    // point twice.
    const double dx = (b.x() - a.x()) * ux;
    const double dy = (b.y() - a.y()) * uy;
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace

double PolylineLength(const std::vector<QPointF>& points, bool closed, std::optional<QPointF> mouse,
                      double ux, double uy) {
    if (points.empty()) return 0.0;
    double sum = 0.0;
    for (size_t i = 1; i < points.size(); ++i)
        sum += SegmentLength(points[i - 1], points[i], ux, uy);
    // With two points the closing segment would retrace the only segment, so it needs three.
    if (closed && points.size() > 2) sum += SegmentLength(points.back(), points.front(), ux, uy);
    // The rubber-band segment from the last point to the mouse while drawing.
    if (mouse) sum += SegmentLength(points.back(), *mouse, ux, uy);
    return sum;
}

double SelectionArea(const std::vector<std::vector<QPointF>>& subPolygons, std::optional<qint64> maskPixels,
                     double ux, double uy) {
    size_t total = 0;
    for (const auto& poly : subPolygons)
        total += poly.size();
    // The count is over all sub-polygons together. Below three points it falls back to the mask
    // pixel count, then 0.
    if (total > 2) {
        double sum = 0.0;
        for (const auto& poly : subPolygons) {
            for (size_t i = 0; i < poly.size(); ++i) {
                const QPointF& a = poly[i];
                const QPointF& b = poly[(i + 1) % poly.size()];
                // Shoelace terms; each sub-polygon closes back to its first point, and signed sums
                // of opposite winding cancel. E.g. the square (0,0), (2,0), (2,2), (0,2) gives 0 +
                // 4 + 4 + 0 = 8, area 4.
                sum += a.x() * b.y() - b.x() * a.y();
            }
        }
        return std::fabs(sum) / 2.0 * ux * uy;
    }
    if (maskPixels) return static_cast<double>(*maskPixels) * ux * uy;
    return 0.0;
}

} // namespace iev
