// Tests of the contour list conversion, the Douglas-Peucker simplification and the area filter.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/outlines.h"
#include "testsupport/pagegenerator.h"

using namespace analyzer;

namespace {

constexpr ContourPoint S = kSeparator;

std::vector<ContourPoint> simplify(const std::vector<ContourPoint>& points) {
    std::vector<ContourPoint> out;
    const std::uint32_t n = SimplifyPolyline(points, out, 0);
    EXPECT_EQ(n, out.size());
    return out;
}

TEST(Outlines, ContoursToPolylinesCountsSeparatorRuns) {
    TPolylines outlines;
    ContoursToPolylines({S}, outlines);
    ASSERT_EQ(outlines.count, 1u); // the trailing separator opens an empty polyline
    EXPECT_EQ(outlines[1].count, 0u);
    areaFilter(outlines, 0);
    EXPECT_EQ(outlines.count, 0u);

    ContoursToPolylines({S, {1, 1}, {5, 1}, {5, 5}, S, S, {7, 7}, {9, 7}, {9, 9}, S}, outlines);
    ASSERT_EQ(outlines.count, 3u);
    EXPECT_EQ(outlines.Arr.size(), 4u);
    EXPECT_EQ(outlines[1].count, 3u);
    EXPECT_EQ(outlines[1].PointArr.size(), 4u);
    EXPECT_EQ(outlines[1].PointArr[3], (TPoint{5, 5}));
    EXPECT_EQ(outlines[2].count, 3u);
    EXPECT_EQ(outlines[2].PointArr[1], (TPoint{7, 7}));
    EXPECT_EQ(outlines[3].count, 0u);
}

TEST(Outlines, SimplifyPolylineCases) {
    struct Case {
        const char* name;
        std::vector<ContourPoint> in, out;
    } cases[] = {
        {"straight run", {{0, 0}, {5, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}},
        {"three collinear points keep their ends", {{0, 0}, {3, 3}, {6, 6}}, {{0, 0}, {6, 6}}},
        {"one point gives nothing", {{4, 4}}, {}},
        {"two points stay", {{4, 4}, {9, 9}}, {{4, 4}, {9, 9}}},
        {"square corners stay",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1}},
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1}}},
        // The foot point (0.8, 0.4) rounds onto the point itself: distance 0, dropped.
        {"off the chord but on its whole-number foot", {{0, 0}, {1, 0}, {2, 1}}, {{0, 0}, {2, 1}}},
        // The foot (1.5, 0.5) rounds half to even onto (2, 0), the point itself.
        {"halves round to even", {{1, 0}, {2, 0}, {2, 1}}, {{1, 0}, {2, 1}}},
        // Beyond the chord's end the distance is taken to the end point.
        {"past the end of the chord", {{0, 0}, {12, 0}, {10, 0}}, {{0, 0}, {12, 0}, {10, 0}}},
        {"closed back onto the start", {{0, 0}, {5, 5}, {0, 0}}, {{0, 0}, {5, 5}, {0, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(simplify(c.in), c.out) << c.name;
}

// The foot of each point on its chord rounded exactly (halves to the even number) and the farthest point
// kept first, section by section: what the simplification must give for any points of a page, however
// long the chords (across a spread at 600 dpi) and however often a foot falls on a half.
std::vector<ContourPoint> simplifiedExactly(const std::vector<ContourPoint>& p) {
    if (p.size() < 2) return {};
    const auto rounded = [](long long n, long long d) { // n / d to the nearest, halves to even; d > 0
        long long q = n / d, r = n % d;
        if (r < 0) {
            --q;
            r += d;
        }
        return 2 * r > d || (2 * r == d && q % 2 != 0) ? q + 1 : q;
    };
    std::vector<bool> keep(p.size(), false);
    keep.front() = keep.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> sections{{0, p.size() - 1}};
    while (!sections.empty()) {
        const auto [i, j] = sections.back();
        sections.pop_back();
        const long long ux = p[j].x - p[i].x, uy = p[j].y - p[i].y, len2 = ux * ux + uy * uy;
        long long best = 0;
        std::size_t winner = i;
        for (std::size_t k = i + 1; k < j; ++k) {
            const long long b = (p[k].x - p[i].x) * ux + (p[k].y - p[i].y) * uy;
            const ContourPoint& end = b <= 0 ? p[i] : p[j];
            long long dx = p[k].x - end.x, dy = p[k].y - end.y;
            if (b > 0 && b <= len2) {
                dx = p[k].x - rounded(p[i].x * len2 + ux * b, len2);
                dy = p[k].y - rounded(p[i].y * len2 + uy * b, len2);
            }
            if (dx * dx + dy * dy > best) {
                best = dx * dx + dy * dy;
                winner = k;
            }
        }
        if (best > 0) {
            keep[winner] = true;
            sections.push_back({winner, j});
            sections.push_back({i, winner});
        }
    }
    std::vector<ContourPoint> out;
    for (std::size_t k = 0; k < p.size(); ++k)
        if (keep[k]) out.push_back(p[k]);
    return out;
}

TEST(Outlines, SimplifyRoundsEveryFootExactly) {
    std::mt19937 rng(23);
    // Small steps make many feet fall on halves; far points make long chords.
    for (const int reach : {3, 40, 30000, 65535})
        for (int round = 0; round < 300; ++round) {
            std::uniform_int_distribution<int> coord(0, reach);
            std::vector<ContourPoint> points(2 + round % 30);
            for (ContourPoint& q : points)
                q = {coord(rng), coord(rng)};
            if (round % 5 == 0) points.back() = points.front(); // closed, as a traced contour is
            ASSERT_EQ(simplify(points), simplifiedExactly(points)) << reach << " " << round;
        }
}

TEST(Outlines, CreateSimplifiedPolylinesTruncatesAndLeavesShortOnes) {
    TPolylines list;
    list.resize(2);
    setPolygon(list[1], {{0.9L, 0}, {5.7L, 0.2L}, {10, 0}, {10, 10.99L}});
    setPolygon(list[2], {{1.5L, 2.5L}, {3, 3}});
    CreateSimplifiedPolylines(list);
    EXPECT_EQ(polygonOf(list[1]), (geometry::Polygon{{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(polygonOf(list[2]), (geometry::Polygon{{1.5L, 2.5L}, {3, 3}}));
}

TEST(Outlines, AreaFilterKeepsOnlyAreasAboveTheMinimum) {
    TPolylines list;
    list.resize(4);
    setPolygon(list[1], {{0, 0}, {10, 0}, {10, 10}, {0, 10}}); // +100
    setPolygon(list[2], {{0, 0}, {0, 10}, {10, 10}, {10, 0}}); // -100: counter-clockwise
    setPolygon(list[3], {{0, 0}, {10, 0}, {20, 0}});           // 0
    setPolygon(list[4], {{0, 0}, {5, 0}, {5, 20}, {0, 20}});   // +100
    list[4].oldNumber = 44;
    TPolylines copy = list;
    areaFilter(copy, 0);
    ASSERT_EQ(copy.count, 2u);
    EXPECT_EQ(copy[1].Area, 100);
    EXPECT_EQ(copy[2].oldNumber, 44u);
    copy = list;
    areaFilter(copy, 100); // "<= MinArea" goes
    EXPECT_EQ(copy.count, 0u);
    copy = list;
    areaFilter(copy, 99);
    EXPECT_EQ(copy.count, 2u);
}

// A zigzag makes the section recursion as deep as the polyline is long.
void* simplifyZigzag(void* result) {
    std::vector<ContourPoint> points;
    for (int k = 0; k < 5001; ++k)
        points.push_back({k, k % 2});
    *static_cast<std::vector<ContourPoint>*>(result) = simplify(points);
    return nullptr;
}

TEST(Outlines, LongPolylineOnASmallStack) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 128 * 1024);
    pthread_t thread;
    std::vector<ContourPoint> kept;
    ASSERT_EQ(pthread_create(&thread, &attr, simplifyZigzag, &kept), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept.front(), (ContourPoint{0, 0}));
    EXPECT_EQ(kept.back(), (ContourPoint{5000, 0}));
    EXPECT_GT(kept.size(), 2500u);
}

// Photographs printed through a halftone screen of 60 to 133 lines, scanned at 300 dpi in 1-bit, or in
// grey (the dots a little blurred, the scan grainy): on their grey ground, and cut out with light and
// dark parts. Each becomes one outline covering it (a fine screen runs together into one already, its
// dots cut at the edges specks), where its light parts fell apart into dots and its edges into pieces;
// what lies around stays as it was: a number set close beside each, a line of small type, a thin line
// broken into dashes by the scan (a dashed zigzag, as a decoration is drawn), dust, and on the grey scan
// the scanner's dark bed at the page's edge, its grain breaking up where it darkens past the threshold.
TEST(Outlines, AScreenedPhotographIsOneOutline) {
    analyzertest::ensureGuiApplication();
    struct Case {
        double lpi;
        bool grey;
    } cases[] = {{60, false}, {100, false}, {133, false}, {60, true}, {85, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lpi);
        SCOPED_TRACE(c.grey ? "grey" : "1-bit");
        const double lpi = c.lpi;
        QImage page(1400, 1000, QImage::Format_Grayscale8);
        page.fill(255);
        const std::vector<QRect> photos = {{100, 100, 360, 300}, {700, 100, 300, 360}};
        QPainter p(&page);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(190, 190, 190));
        p.drawRect(photos[0]);
        p.setBrush(QColor(90, 90, 90));
        p.drawEllipse(photos[0].adjusted(60, 50, -60, -50));
        QLinearGradient light(photos[1].topLeft(), photos[1].bottomRight());
        light.setColorAt(0, QColor(215, 215, 215));
        light.setColorAt(1, QColor(40, 40, 40));
        p.setBrush(light);
        p.drawEllipse(photos[1]);
        p.end();
        const double cell = 300 / lpi;
        for (const QRect& box : photos)
            for (int y = box.top(); y <= box.bottom(); ++y) {
                uchar* line = page.scanLine(y);
                for (int x = box.left(); x <= box.right(); ++x) {
                    const double u = (x + y) / (cell * std::numbers::sqrt2),
                                 v = (x - y) / (cell * std::numbers::sqrt2);
                    const double du = u - std::floor(u) - 0.5, dv = v - std::floor(v) - 0.5;
                    line[x] = du * du + dv * dv < (255.0 - line[x]) / 255 / std::numbers::pi ? 0 : 255;
                }
            }
        p.begin(&page);
        QFont number("DejaVu Sans");
        number.setPixelSize(50);
        p.setFont(number);
        p.setPen(Qt::black);
        p.drawText(QPointF(photos[0].right() + 12, photos[0].bottom()), "12");
        p.drawText(QPointF(photos[1].left() - 70, photos[1].bottom()), "3a");
        QFont small("DejaVu Serif");
        small.setPixelSize(22);
        p.setFont(small);
        p.drawText(QPointF(100, 560), "Taf. 12, 1-3: Grab 7; i. j. Bronze, Keramik: 1:2; Fig. 4, 5.");
        p.setPen(QPen(Qt::black, 2, Qt::DashLine));
        for (int k = 0; k < 8; ++k)
            p.drawLine(QPointF(100 + 40 * k, 700 + (k % 2) * 60),
                       QPointF(140 + 40 * k, 700 + ((k + 1) % 2) * 60));
        p.end();
        std::mt19937 engine(11);
        std::uniform_int_distribution<int> ux(0, page.width() - 2), uy(600, page.height() - 2);
        for (int k = 0; k < 300; ++k) {
            const int x = ux(engine), y = uy(engine);
            page.setPixel(x, y, qRgb(0, 0, 0));
        }
        if (c.grey) {
            // Blurred a little, the bed darkening at the scan's edge, and grainy.
            const QImage sharp = page.copy();
            std::mt19937 engine(5);
            std::normal_distribution<double> grain(0, 8);
            for (int y = 1; y < page.height() - 1; ++y) {
                uchar* line = page.scanLine(y);
                for (int x = 1; x < page.width() - 1; ++x) {
                    int sum = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            sum += sharp.constScanLine(y + dy)[x + dx];
                    const double bed = std::clamp((x - 1260.0) / 80, 0.0, 1.0);
                    const double v = (sum / 9.0) * 0.94 * (1 - 0.85 * bed) + grain(engine);
                    line[x] = uchar(std::clamp(int(std::lround(v)), 0, 255));
                }
            }
        }
        const QImage scan = c.grey ? page : page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        DarkMask mask;
        darkMask(scan, mask);
        TPolylines outlines;
        ContoursToPolylines(traceOutlinesOnMask(mask, 1), outlines);
        CreateSimplifiedPolylines(outlines);
        const auto boxOf = [](const TPolyline& o) {
            QRectF b;
            for (std::uint32_t k = 1; k <= o.count; ++k)
                b |= QRectF(QPointF(o.PointArr[k].x, o.PointArr[k].y), QSizeF(1e-3, 1e-3));
            return b;
        };
        const auto outside = [&](const TPolylines& l) {
            std::vector<QRectF> boxes;
            for (std::uint32_t i = 1; i <= l.count; ++i) {
                const QRectF b = boxOf(l[i]);
                if (!b.intersects(QRectF(photos[0])) && !b.intersects(QRectF(photos[1]))) boxes.push_back(b);
            }
            return boxes;
        };
        // Specks go after the fields are joined (as the analysis drops them); the dust among them.
        TPolylines unjoined = outlines;
        areaFilter(unjoined, 40);
        joinScreenedFields(outlines, 300 / 25.4, !c.grey);
        areaFilter(outlines, 40);
        EXPECT_EQ(outside(outlines), outside(unjoined));
        // One outline covers each photograph; the dark parts of the find, run together, lie within it
        // (the analysis joins what overlaps and drops what is nested).
        for (const QRect& photo : photos) {
            std::vector<QRectF> within;
            for (std::uint32_t i = 1; i <= outlines.count; ++i)
                if (boxOf(outlines[i]).intersects(QRectF(photo))) within.push_back(boxOf(outlines[i]));
            const auto covering =
                std::max_element(within.begin(), within.end(), [](const QRectF& a, const QRectF& b) {
                    return a.width() * a.height() < b.width() * b.height();
                });
            ASSERT_NE(covering, within.end()) << photo.x();
            EXPECT_GE(covering->width(), 0.9 * photo.width()) << photo.x();
            EXPECT_GE(covering->height(), 0.9 * photo.height()) << photo.x();
            for (const QRectF& b : within) {
                const QRectF common = covering->intersected(b);
                EXPECT_GE(common.width() * common.height(), 0.9 * b.width() * b.height())
                    << photo.x() << ": " << b.x() << "," << b.y();
            }
        }
    }
}

// A grey scan's grain where the paper darkens past the threshold (a fold's shadow, the bed's edge)
// breaks up into specks as dense as a screen's dots, over a band a few millimetres wide: no photograph
// there. On a 1-bit scan such a field of dots is one.
TEST(Outlines, TheGrainOfADarkeningBandIsNoScreen) {
    TPolylines outlines;
    std::mt19937 engine(3);
    std::uniform_real_distribution<double> x(1200, 1260), y(100, 1000);
    auto speck = [&](Real left, Real top, Real size) {
        TPolyline p;
        setPolygon(p, {{left, top}, {left + size, top}, {left + size, top + size}, {left, top + size}});
        outlines.append(p);
    };
    // 60 pixels wide at 300 dpi (5 mm), 1500 specks of one to three pixels: twenty in a cell of 1.5 mm.
    for (int k = 0; k < 1500; ++k)
        speck(std::floor(x(engine)), std::floor(y(engine)), Real(k % 3));
    speck(100, 100, 300); // print
    TPolylines asGrey = outlines, asBilevel = outlines;
    joinScreenedFields(asGrey, 300 / 25.4, false);
    EXPECT_EQ(asGrey.count, outlines.count);
    joinScreenedFields(asBilevel, 300 / 25.4, true);
    EXPECT_LT(asBilevel.count, outlines.count / 10);
}

// Print beside faint marks that the mask's threshold still takes for dark: the back page showing
// through and a light pencil stroke, a quarter of the way from the paper to the ink. The faint marks'
// outlines go, print stays: on white and on yellowed paper with faded ink, clean or grainy. A 1-bit scan
// holds no levels: nothing goes there.
TEST(Outlines, FaintMarksAreNoPrint) {
    struct Case {
        const char* what;
        int paper, ink;
        double grain;
        bool mono;
        // The grey page as scanned: 8-bit grey, a palette of greys, colour.
        QImage::Format format = QImage::Format_Grayscale8;
    } cases[] = {
        {"white paper, black ink", 250, 10, 0, false},
        {"yellowed paper, faded ink", 222, 110, 0, false},
        {"grainy scan", 240, 20, 5, false},
        {"1-bit scan", 255, 0, 0, true},
        {"grainy scan with a palette", 240, 20, 5, false, QImage::Format_Indexed8},
        {"yellowed colour scan", 222, 110, 0, false, QImage::Format_RGB32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The marks are few on a large page: many cells at one faint level the mask itself leaves paper
        // (the back page showing through strongly).
        QImage page(2400, 3200, QImage::Format_Grayscale8);
        page.fill(c.paper);
        const int faint = c.paper - (c.paper - c.ink) / 4;
        QPainter p(&page);
        p.setPen(Qt::NoPen);
        auto shape = [&](int grey, const QRectF& r, bool round) {
            p.setBrush(QColor(grey, grey, grey));
            if (round)
                p.drawEllipse(r);
            else
                p.drawRect(r);
        };
        shape(c.ink, QRectF(100, 100, 450, 300), true); // print: a filled section
        shape(c.ink, QRectF(600, 120, 4, 400), false);  // a thin line
        shape(c.ink, QRectF(150, 700, 24, 36), false);  // a digit's size
        shape(faint, QRectF(700, 700, 120, 90), true);  // the back page's figure
        shape(faint, QRectF(200, 1100, 500, 3), false); // a pencil stroke
        shape(faint, QRectF(900, 1200, 30, 40), true);  // the back page's number
        p.end();
        if (c.grain > 0) {
            std::mt19937 engine(7);
            std::normal_distribution<double> noise(0, c.grain);
            for (int y = 0; y < page.height(); ++y)
                for (uchar* q = page.scanLine(y); q < page.scanLine(y) + page.width(); ++q)
                    *q = uchar(std::clamp(int(std::lround(*q + noise(engine))), 0, 255));
        }
        const QImage scan = c.mono ? page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                                   : page.convertToFormat(c.format);
        ASSERT_EQ(scan.format(), c.mono ? QImage::Format_Mono : c.format);
        DarkMask mask;
        darkMask(scan, mask);
        TPolylines outlines;
        ContoursToPolylines(traceOutlinesOnMask(mask, 1), outlines);
        CreateSimplifiedPolylines(outlines);
        areaFilter(outlines, 20);
        const std::uint32_t traced = outlines.count;
        // The faint marks are traced at all: the threshold alone keeps them.
        ASSERT_EQ(traced, c.mono ? 3u : 6u);
        dropFaintOutlines(outlines, mask, scan);
        std::uint32_t left = 0;
        for (std::uint32_t i = 1; i <= outlines.count; ++i)
            left += !outlines[i].Delete;
        EXPECT_EQ(left, 3u);
    }
}

// A reader's pencil on a page of 300 dpi: a tick, a stroke in the margin, an underline and a number
// circled (the circle's box holds the number's ink, its own cells none), as dark as graphite gets
// (well past halfway to the ink), go; the print stays: a filled section, a line two
// pixels wide, a hairline lying grey over two rows as a scanner blurs it, a grey photograph. On a coarse scan
// thin print turns as grey as pencil, and where the resolution is not known nothing is judged so: there the
// pencil stays.
TEST(Outlines, APencilsStrokesAreNoPrint) {
    struct Case {
        const char* what;
        int dpi;
        QImage::Format format;
        bool pencilGoes;
    } cases[] = {
        {"grey scan of 300 dpi", 300, QImage::Format_Grayscale8, true},
        {"colour scan of 400 dpi", 400, QImage::Format_RGB32, true},
        {"coarse scan of 150 dpi", 150, QImage::Format_Grayscale8, false},
        {"resolution not known", 0, QImage::Format_Grayscale8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage page(2400, 3200, QImage::Format_Grayscale8);
        page.fill(250);
        QPainter p(&page);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(10, 10, 10));
        p.drawEllipse(QRectF(200, 200, 700, 500)); // print: a filled section
        p.drawRect(QRectF(1200, 200, 2, 900));     // a line two pixels wide
        p.drawRect(QRectF(1400, 200.5, 600, 1));   // a hairline across two rows
        p.drawRect(QRectF(300, 1000, 30, 45));     // a digit's size
        p.drawRect(QRectF(600, 1000, 6, 45));      // a "1"
        QLinearGradient tone(QPointF(1400, 1300), QPointF(1900, 1700));
        tone.setColorAt(0, QColor(120, 120, 120));
        tone.setColorAt(1, QColor(200, 200, 200));
        p.setBrush(tone);
        p.drawEllipse(QRectF(1400, 1300, 500, 400)); // a grey photograph of a find
        QPen pencil(QColor(110, 110, 110), 4.5, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pencil);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{{360, 1010}, {375, 1040}, {400, 990}}); // a tick beside the digit
        p.drawLine(QPointF(80, 1200), QPointF(84, 1900));                // a stroke in the margin
        p.drawLine(QPointF(280, 1060), QPointF(350, 1061));              // an underline
        p.drawEllipse(QRectF(578, 978, 50, 89));                         // the "1" circled
        p.end();
        const QImage scan = page.convertToFormat(c.format);
        DarkMask mask;
        darkMask(scan, mask);
        TPolylines outlines;
        ContoursToPolylines(traceOutlinesOnMask(mask, 1), outlines);
        CreateSimplifiedPolylines(outlines);
        areaFilter(outlines, 20);
        // The circle is two contours, round it and round its hole.
        ASSERT_EQ(outlines.count, 11u);
        dropFaintOutlines(outlines, mask, scan, c.dpi);
        std::uint32_t left = 0;
        for (std::uint32_t i = 1; i <= outlines.count; ++i)
            left += !outlines[i].Delete;
        EXPECT_EQ(left, c.pencilGoes ? 6u : 11u);
    }
}

// A number circled tightly in pencil: the digits stand within a pencil's width of the ring's inner
// boundary, whose cells by its contour then hold their ink. The ring goes with its inner boundary,
// which would have held the digits as nested in it; the digits stay. Loosely circled the same. On a
// coarse scan nothing is judged so.
TEST(Outlines, AThinRingRoundANumberGoesWithItsInnerBoundary) {
    struct Case {
        const char* what;
        int dpi;
        double margin; // between the digits and the ring's line (pixels)
        bool ringGoes;
    } cases[] = {
        {"circled tightly", 300, 3, true},
        {"circled loosely", 300, 20, true},
        {"coarse scan", 150, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage page(600, 400, QImage::Format_Grayscale8);
        page.fill(250);
        QPainter p(&page);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(10, 10, 10));
        p.drawRect(QRectF(200, 150, 5, 45)); // "11", thin
        p.drawRect(QRectF(220, 150, 5, 45));
        p.drawRect(QRectF(400, 100, 150, 200)); // a figure
        p.setPen(QPen(QColor(110, 110, 110), 4.5));
        p.setBrush(Qt::NoBrush);
        // An ellipse round the digits' box, m from it at the sides and at the top and foot.
        const double m = c.margin + 2.25;
        p.drawEllipse(QRectF(200 - m - 12, 150 - m - 6, 25 + 2 * m + 24, 45 + 2 * m + 12));
        p.end();
        DarkMask mask;
        darkMask(page, mask);
        TPolylines outlines;
        ContoursToPolylines(traceOutlinesOnMask(mask, 1), outlines);
        CreateSimplifiedPolylines(outlines);
        areaFilter(outlines, 20);
        ASSERT_EQ(outlines.count, 5u);
        dropFaintOutlines(outlines, mask, page, c.dpi);
        std::vector<Real> kept;
        for (std::uint32_t i = 1; i <= outlines.count; ++i)
            if (!outlines[i].Delete) kept.push_back(std::fabs(outlines[i].Area));
        EXPECT_EQ(kept.size(), c.ringGoes ? 3u : 5u);
    }
}

// A reader's pencil touching a figure's line makes one outline of both: a ring round the figure's
// number, a line under it running into the figure. The pencil is cut off the figure where it leaves
// its line, and the ring's inner boundary goes, which would have held the digits as nested in it. A
// ring printed black is print and stays; so does a find drawn in lines as grey as pencil with its
// section inked (most of its contour runs along no ink, far apart), and nothing is cut on a coarse scan.
TEST(Outlines, APencilTouchingAFigureIsCutOff) {
    struct Case {
        const char* what;
        int dpi;
        QColor ink;      // the ring's or the line's
        bool ring;       // else a line under the number
        bool greyFigure; // the figure drawn in grey lines, its section inked
        bool cut;
    } cases[] = {
        {"a pencil ring touching the figure", 300, QColor(110, 110, 110), true, false, true},
        {"a pencil line running into the figure", 300, QColor(110, 110, 110), false, false, true},
        {"a colour scan of 400 dpi", 400, QColor(130, 130, 130), true, false, true},
        {"a ring printed black", 300, QColor(10, 10, 10), true, false, false},
        {"a figure in grey lines", 300, QColor(110, 110, 110), true, true, false},
        {"a coarse scan", 150, QColor(110, 110, 110), true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QImage page(1200, 800, QImage::Format_Grayscale8);
        page.fill(250);
        QPainter p(&page);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(10, 10, 10));
        p.drawRect(QRectF(300, 150, 5, 45)); // "11"
        p.drawRect(QRectF(320, 150, 5, 45));
        p.drawRect(QRectF(700, 500, 300, 150)); // a filled section: the page's ink
        p.setBrush(Qt::NoBrush);
        if (c.greyFigure) {
            p.setPen(QPen(QColor(110, 110, 110), 4.5));
            p.drawRect(QRectF(340, 120, 100, 100));
            p.fillRect(QRectF(337, 118, 12, 104), QColor(10, 10, 10));
        } else {
            p.setPen(QPen(QColor(10, 10, 10), 6));
            p.drawRect(QRectF(340, 120, 200, 200)); // a figure drawn in lines, its left side by the number
        }
        p.setPen(QPen(c.ink, 4.5, Qt::SolidLine, Qt::RoundCap));
        if (c.ring)
            p.drawEllipse(QRectF(278, 139, 59.5, 67.5)); // round the digits, touching the figure's side
        else
            p.drawLine(QPointF(250, 205), QPointF(342, 205)); // under the digits, into the figure's side
        p.end();
        const QImage scan = c.dpi == 400 ? page.convertToFormat(QImage::Format_RGB32) : page;
        DarkMask mask;
        darkMask(scan, mask);
        TPolylines outlines;
        ContoursToPolylines(traceOutlinesOnMask(mask, 1), outlines);
        CreateSimplifiedPolylines(outlines);
        areaFilter(outlines, 20);
        dropFaintOutlines(outlines, mask, scan, c.dpi);
        Real figureLeft = 1e9, figureRight = 0, largest = 0;
        int digits = 0, holesOfTheRing = 0;
        for (std::uint32_t i = 1; i <= outlines.count; ++i) {
            if (outlines[i].Delete) continue;
            Real left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
            for (std::uint32_t k = 1; k <= outlines[i].count; ++k) {
                left = std::min(left, outlines[i].PointArr[k].x);
                top = std::min(top, outlines[i].PointArr[k].y);
                right = std::max(right, outlines[i].PointArr[k].x);
                bottom = std::max(bottom, outlines[i].PointArr[k].y);
            }
            digits += right - left < 12 && bottom - top > 40 && bottom - top < 52;
            holesOfTheRing += left > 280 && right < 345 && top > 140 && bottom < 210 && right - left > 40;
            if (left < 600 && (right - left) * (bottom - top) > largest) {
                largest = (right - left) * (bottom - top);
                figureLeft = left;
                figureRight = right;
            }
        }
        if (c.cut) {
            EXPECT_GE(figureLeft, 330) << "the pencil stays on the figure";
            EXPECT_EQ(holesOfTheRing, 0);
        } else {
            EXPECT_LT(figureLeft, 300) << "print was cut off the figure";
        }
        EXPECT_GE(figureRight, c.greyFigure ? 435 : 535) << "the figure was cut";
        EXPECT_EQ(digits, 2);
    }
}

// The pipeline judges a page's traced contours as spans, and only what stays becomes a polyline: the
// outlines must be those of every contour made a polyline, simplified, judged and joined one by one.
// Screened photographs on a 1-bit, a grey and a colour scan, with the back page showing through and a
// reader's pencil (faint marks that go), and a page without a screen.
TEST(Outlines, SpansGiveTheOutlinesOfThePolylines) {
    struct Case {
        const char* what;
        unsigned page;
        analyzertest::ScanFormat format;
        double lpi;
    };
    const Case cases[] = {
        {"1-bit, fine screen", 715, analyzertest::ScanFormat::Mono, 133},
        {"grey, back page and pencil", 602, analyzertest::ScanFormat::Grey, 100},
        {"colour, coarse screen", 664, analyzertest::ScanFormat::Colour, 60},
        {"grey, no screen", 36, analyzertest::ScanFormat::Grey, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        analyzertest::PageRecipe recipe = analyzertest::pageRecipe(c.page);
        recipe.dpi = 300;
        recipe.format = c.format;
        recipe.screened = c.lpi > 0;
        recipe.photos = c.lpi > 0 ? 0.6 : 0;
        recipe.halftoneLpi = c.lpi;
        if (c.format == analyzertest::ScanFormat::Grey && c.lpi > 0) {
            recipe.backPage = 0.3;
            recipe.pencil = 3;
        }
        const QImage scan = analyzertest::makePage(recipe).image;
        const bool bilevel = scan.depth() == 1;
        DarkMask mask;
        darkMask(scan, mask);
        TPolylines one;
        ContoursToPolylines(traceOutlinesOnMask(mask, 4), one);
        CreateSimplifiedPolylines(one);
        dropFaintOutlines(one, mask, scan, 300);
        joinScreenedFields(one, 300 / 25.4, bilevel);
        TracedOutlines traced;
        traceOutlineSpans(mask, 4, traced);
        dropFaintOutlines(traced, mask, scan, 300);
        joinScreenedFields(traced, 300 / 25.4, bilevel);
        simplifyOutlines(traced);
        TPolylines spans;
        tracedToPolylines(traced, spans);
        ASSERT_GT(one.count, 100u);
        ASSERT_EQ(spans.count, one.count);
        std::uint32_t flagged = 0;
        for (std::uint32_t i = 1; i <= one.count; ++i) {
            ASSERT_EQ(spans[i].Delete, one[i].Delete) << i;
            ASSERT_EQ(polygonOf(spans[i]), polygonOf(one[i])) << i;
            EXPECT_EQ(spans[i].Area, one[i].Area) << i;
            flagged += one[i].Delete;
        }
        if (c.lpi > 0) {
            // Something to compare: the screen's dots joined (a 1-bit scan) or faint marks flagged.
            EXPECT_TRUE(bilevel ? traced.joined.count > 0 : flagged > 0 || traced.joined.count > 0);
        }
    }
}

} // namespace
