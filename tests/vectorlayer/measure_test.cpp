// Tests of measuring: units per pixel, measured lengths and areas, and measure texts.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "vectorlayer/imageenvectmodel.h"
#include "vectorlayer/measure.h"

using namespace iev;

// At 254 dpi one pixel is 0.1 mm. For example, centimetres give 0.01 per pixel, and miles give
// 1/(254 × 63360) because a mile is 63360 inches.
TEST(VectorMeasure, UnitsPerPixelAt254Dpi) {
    struct Case {
        TIEUnits unit;
        double perPixel;
    };
    const Case cases[] = {
        {ieuPIXELS, 1.0},
        {ieuINCHES, 1.0 / 254},
        {ieuKM, 1e-7},
        {ieuMETERS, 1e-4},
        {ieuCENTIMETERS, 0.01},
        {ieuMILLIMETERS, 0.1},
        {ieuMICRONS, 100.0},
        {ieuNANOMETERS, 100000.0},
        {ieuFEET, 1.0 / (254 * 12)},
        {ieuYARDS, 1.0 / (254 * 36)},
        {ieuMILES, 1.0 / (254.0 * 63360)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(UnitAbbreviation(c.unit).toStdString());
        // Comparing the ratio to 1 checks tiny values such as 1e-7 km relatively, within 1e-12. A
        // measure scale of 2 doubles every entry.
        EXPECT_NEAR(UnitsPerPixel(c.unit, 254, 1.0) / c.perPixel, 1.0, 1e-12);
        EXPECT_NEAR(UnitsPerPixel(c.unit, 254, 2.0) / c.perPixel, 2.0, 1e-12); // the measure scale
    }
    EXPECT_EQ(UnitsPerPixel(ieuCENTIMETERS, 0, 1.0), 0.0); // no resolution: no length
    // Pixels ignore the resolution, so 0 dpi still gives 1 per pixel.
    EXPECT_EQ(UnitsPerPixel(ieuPIXELS, 0, 1.0), 1.0);
}

TEST(VectorMeasure, TheViewFollowsItsUnitResolutionAndScale) {
    TImageEnVectModel m;
    int refreshes = 0;
    QObject::connect(&m, &TImageEnVectModel::measureSettingsChanged, [&refreshes] { ++refreshes; });
    // The horizontal resolution is 254 dpi and the vertical 127 dpi. A vertical pixel is therefore
    // twice as long: 0.02 cm against 0.01 cm.
    m.SetMeasureDpi(254, 127);
    m.SetMUnit(ieuCENTIMETERS);
    EXPECT_EQ(m.ObjRulerUnit(IEV_TEMPLATE), ieuCENTIMETERS); // new rulers measure in it too
    EXPECT_DOUBLE_EQ(m.UnitsPerPixelX(), 0.01);
    EXPECT_DOUBLE_EQ(m.UnitsPerPixelY(), 0.02);
    m.SetMeasureScale(2);
    EXPECT_DOUBLE_EQ(m.UnitsPerPixelX(), 0.02);
    // Millimetres vertically at 127 dpi give 0.2 per pixel; times the scale of 2, that is 0.4.
    EXPECT_DOUBLE_EQ(m.UnitsPerPixelY(ieuMILLIMETERS), 0.4);
    // Each of the three setters (resolution, unit, scale) emits measureSettingsChanged once.
    EXPECT_EQ(refreshes, 3);

    // A measure of 0 repeats the last one.
    EXPECT_EQ(m.TakeMeasure(0.0), 0.0);
    EXPECT_EQ(m.TakeMeasure(5.0), 5.0);
    // A measure of 0 returns the stored 5, and 5 stays the last value.
    EXPECT_EQ(m.TakeMeasure(0.0), 5.0);
    m.ResetLastMeasure();
    EXPECT_EQ(m.LastMeasuredValue(), 0.0);

    // With the default of two fraction digits, 1/3 cm reads "0.33 cm".
    EXPECT_EQ(m.MeasureText(1.0 / 3, ievtLENGTH, QLocale::c()), QString("0.33 cm"));
    m.SetFloatDigits(4);
    // Four digits and a German locale give a decimal comma. An area appends the squared unit.
    EXPECT_EQ(m.MeasureText(1.0 / 3, ievtAREA, QLocale(QLocale::German)), QString::fromUtf8("0,3333 cm²"));
}

// FormatFixed(value, precision, digits, locale) first rounds the value to `precision` significant
// digits, then writes it with `digits` fraction digits.
TEST(VectorMeasure, TextsInTheUsersLocale) {
    const QLocale c = QLocale::c();
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        double value;
        int precision;
        int digits;
        QLocale locale;
        const char* expected;
    };
    const Case cases[] = {
        {1.0 / 3, 15, 2, c, "0.33"},    {1.0 / 3, 15, 2, de, "0,33"},
        {1234.5, 15, 2, de, "1234,50"},                              // no group separators
        {123.456, 4, 2, c, "123.50"},                                // first rounded to 4 significant digits
        {2.0, 15, 0, c, "2"},           {-0.0001, 15, 2, c, "0.00"}, // no sign on a zero
        {-12.5, 15, 1, c, "-12.5"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.expected);
        EXPECT_EQ(FormatFixed(t.value, t.precision, t.digits, t.locale), QString(t.expected));
    }
    // 123456 has six whole digits against a precision of 3, so it is written in exponent form.
    EXPECT_TRUE(FormatFixed(123456.0, 3, 2, c).contains("E+05")); // more whole digits than precision
    EXPECT_EQ(FormatFixed(std::nan(""), 15, 2, c), QString("NAN"));
    // The free MeasureText takes the unit, precision and digits explicitly; here that gives one
    // fraction digit in millimetres squared.
    EXPECT_EQ(MeasureText(2.5, ievtAREA, ieuMILLIMETERS, 15, 1, c), QString::fromUtf8("2.5 mm²"));
    EXPECT_EQ(MeasureText(7, ievtLENGTH, ieuPIXELS, 15, 2, de), QString("7,00 px"));
}

// DragLength counts the pixels covered at both ends and scales each axis by its units per pixel. A
// drag from x = 10 to 13 covers 4 pixels, and a zero-height drag still covers 1 row.
TEST(VectorMeasure, DraggedLengthCountsBothEnds) {
    const double ux = 0.01, uy = 0.02;
    // Start and end on the same pixel cover one pixel each way, so the result is the diagonal of a
    // single pixel.
    EXPECT_DOUBLE_EQ(DragLength({40, 40}, {40, 40}, ux, uy), std::sqrt(ux * ux + uy * uy));
    EXPECT_DOUBLE_EQ(DragLength({10, 20}, {13, 20}, 1, 1), std::sqrt(16.0 + 1.0));
    // 0 to 99 covers 100 pixels, times 0.5 gives 50. The single row gives 0.5, whose square is
    // 0.25.
    EXPECT_DOUBLE_EQ(DragLength({0, 0}, {99, 0}, 0.5, 0.5), std::sqrt(50.0 * 50.0 + 0.25));
    // A drag to the left or upwards measures as the same drag to the right or downwards.
    EXPECT_DOUBLE_EQ(DragLength({13, 20}, {10, 20}, 1, 1), std::sqrt(16.0 + 1.0));
    EXPECT_DOUBLE_EQ(DragLength({10, 24}, {10, 20}, 1, 1), std::sqrt(1.0 + 25.0));
    // x from 13 to 10 covers 4 pixels × 0.5 = 2, squared 4. y from 24 to 20 covers 5 × 0.5 = 2.5,
    // squared 6.25.
    EXPECT_DOUBLE_EQ(DragLength({13, 24}, {10, 20}, 0.5, 0.5), std::sqrt(4.0 + 6.25));
}

// PolylineLength(points, closed, rubber point, ux, uy) sums the scaled segment lengths. The open
// square has three sides of 10, for 30; closing it adds the fourth side, for 40.
TEST(VectorMeasure, PolylineLengths) {
    const std::vector<QPointF> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_DOUBLE_EQ(PolylineLength(square, false, std::nullopt, 1, 1), 30);
    EXPECT_DOUBLE_EQ(PolylineLength(square, true, std::nullopt, 1, 1), 40);
    // The rubber segment runs from the last point (0, 10) to (0, 20), adding 10.
    EXPECT_DOUBLE_EQ(PolylineLength(square, false, QPointF(0, 20), 1, 1), 40); // the rubber segment
    // With ux = 2 the two horizontal sides count 20 each and the vertical side 10, for 50.
    EXPECT_DOUBLE_EQ(PolylineLength(square, false, std::nullopt, 2, 1), 50);
    EXPECT_DOUBLE_EQ(PolylineLength({{0, 0}, {3, 4}}, false, std::nullopt, 1, 1), 5);
    // No points give 0, even when closed and with a rubber point.
    EXPECT_DOUBLE_EQ(PolylineLength({}, true, QPointF(5, 5), 1, 1), 0);
}

// SelectionArea(polygons, mask pixel count, ux, uy) sums the polygons' areas, each scaled by ux ×
// uy. Point order does not change the sign.
TEST(VectorMeasure, SelectionAreas) {
    const std::vector<QPointF> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<QPointF> reversed(square.rbegin(), square.rend());
    const std::vector<QPointF> small = {{20, 20}, {22, 20}, {22, 22}, {20, 22}};
    EXPECT_DOUBLE_EQ(SelectionArea({square}, std::nullopt, 1, 1), 100);
    EXPECT_DOUBLE_EQ(SelectionArea({reversed}, std::nullopt, 1, 1), 100);
    // 100 square pixels × 0.5 × 0.25 gives 12.5.
    EXPECT_DOUBLE_EQ(SelectionArea({square}, std::nullopt, 0.5, 0.25), 12.5);
    // The two separate squares add up: 100 + 4.
    EXPECT_DOUBLE_EQ(SelectionArea({square, small}, std::nullopt, 1, 1), 104);
    // Without a polygon of more than 2 points the mask's pixels count; without either, 0.
    EXPECT_DOUBLE_EQ(SelectionArea({{{0, 0}, {5, 5}}}, 50, 0.5, 0.5), 12.5);
    EXPECT_DOUBLE_EQ(SelectionArea({}, std::nullopt, 1, 1), 0);
}

// PresentMeasure formats the value and emits measureHint and presentMeasure exactly once each,
// with the same text and the reported value.
TEST(VectorMeasure, PresentingAMeasureFiresBothEventsWithItsText) {
    TImageEnVectModel m;
    m.SetMeasureDpi(254, 254);
    m.SetMUnit(ieuCENTIMETERS);
    std::vector<std::pair<QString, double>> hints;
    std::vector<std::tuple<QString, double, TIEVValType>> presented;
    QObject::connect(&m, &TImageEnVectModel::measureHint,
                     [&hints](const QString& t, double v) { hints.emplace_back(t, v); });
    QObject::connect(
        &m, &TImageEnVectModel::presentMeasure,
        [&presented](const QString& t, double v, TIEVValType type) { presented.emplace_back(t, v, type); });

    struct Case {
        double value;
        TIEVValType type;
        const char* text;
        double reported; // a measure of 0 repeats the last one
    };
    // Each case follows the previous one on the same model. A zero area after a 1/3 length reports
    // 1/3, now shown with the area unit.
    const Case cases[] = {
        {1.0 / 3, ievtLENGTH, "0.33 cm", 1.0 / 3},
        {0.0, ievtAREA, "0.33 cm²", 1.0 / 3},
        {2.5, ievtAREA, "2.50 cm²", 2.5},
        {0.0, ievtLENGTH, "2.50 cm", 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        hints.clear();
        presented.clear();
        EXPECT_EQ(m.PresentMeasure(c.value, c.type, QLocale::c()), QString::fromUtf8(c.text));
        ASSERT_EQ(hints.size(), 1u);
        EXPECT_EQ(hints[0].first, QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(hints[0].second, c.reported);
        ASSERT_EQ(presented.size(), 1u);
        EXPECT_EQ(std::get<0>(presented[0]), QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(std::get<1>(presented[0]), c.reported);
        EXPECT_EQ(std::get<2>(presented[0]), c.type);
    }
    EXPECT_DOUBLE_EQ(m.LastMeasuredValue(), 2.5);
}
