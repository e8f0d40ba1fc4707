// The pages a scan holds and its resolution: the fold's shadow lifted, spreads told from single pages,
// the resolution from the page's size and from its type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFont>
#include <QPainter>

#include "quillanorentry/analyzer/lists.h"
#include "quillanorentry/analyzer/outlines.h"
#include "quillanorentry/analyzer/outlinetracer.h"
#include "quillanorentry/analyzer/pages.h"
#include "testsupport/pagegenerator.h"

using namespace analyzer;

namespace {

TPolyline pageRect(Real left, Real top, Real right, Real bottom) {
    TPolyline p;
    setPolygon(p, {{left, top}, {right, top}, {right, bottom}, {left, bottom}});
    p.Area = (right - left) * (bottom - top);
    return p;
}

TPolylines outlinesOf(std::initializer_list<TPolyline> items) {
    TPolylines l;
    for (const TPolyline& p : items)
        l.append(p);
    return l;
}

// The outlines of an image as PrepareAnalyze traces them.
TPolylines tracedPage(const QImage& image) {
    DarkMask mask = darkMask(image);
    TPolylines o;
    ContoursToPolylines(traceOutlinesOnMask(mask, 1), o);
    CreateSimplifiedPolylines(o);
    areaAndCentroid(o);
    areaFilter(o, 2);
    return o;
}

// A grey page with a block of print on either side of x = fold and the fold's shadow over it, deeper
// towards the bottom by tilt (a share of depth).
QImage shadedPage(double depth, double reach, double tilt = 0) {
    QImage page(1200, 800, QImage::Format_Grayscale8);
    page.fill(235);
    QPainter p(&page);
    p.fillRect(QRect(200, 300, 200, 30), QColor(20, 20, 20));
    p.fillRect(QRect(800, 300, 200, 30), QColor(20, 20, 20));
    p.fillRect(QRect(560, 500, 20, 20), QColor(20, 20, 20)); // print inside the shadow
    p.end();
    for (int y = 0; y < page.height(); ++y) {
        uchar* line = page.scanLine(y);
        const double d = depth * (1 + tilt * (2.0 * y / page.height() - 1));
        for (int x = 0; x < page.width(); ++x)
            line[x] = uchar(std::lround(line[x] * (1 - d * std::exp(-std::fabs(x - 600.0) / reach))));
    }
    return page;
}

TEST(Pages, TheFoldsShadowIsLiftedAndThePrintInItStaysDark) {
    const QImage lifted = liftedShadows(shadedPage(0.5, 40));
    ASSERT_FALSE(lifted.isNull());
    // The paper in the shadow is paper again, the print in it ink.
    EXPECT_GE(qGray(lifted.pixel(600, 100)), 225);
    EXPECT_GE(qGray(lifted.pixel(620, 700)), 225);
    EXPECT_LE(qGray(lifted.pixel(570, 510)), 80);
    // Away from the shadow nothing changes.
    EXPECT_EQ(qGray(lifted.pixel(100, 100)), 235);
    EXPECT_EQ(qGray(lifted.pixel(300, 310)), 20);
    // On the mask only the print is dark.
    const DarkMask mask = darkMask(lifted);
    EXPECT_FALSE(mask.dark(601, 101));
    EXPECT_TRUE(mask.dark(571, 511));
    // A grey line standing in the shadow (a frame's side) stays a line, and the paper beside it paper.
    QImage framed = shadedPage(0.5, 40);
    QPainter(&framed).fillRect(QRect(630, 40, 4, 720), QColor(90, 90, 90));
    const QImage framedLifted = liftedShadows(framed);
    ASSERT_FALSE(framedLifted.isNull());
    const DarkMask framedMask = darkMask(framedLifted);
    EXPECT_TRUE(framedMask.dark(633, 401));
    EXPECT_FALSE(framedMask.dark(641, 401));
    EXPECT_FALSE(framedMask.dark(601, 401));
    // A shadow half again as deep at the bottom as at the top is paper from top to bottom.
    const QImage tilted = liftedShadows(shadedPage(0.6, 40, 0.3));
    ASSERT_FALSE(tilted.isNull());
    for (int y : {20, 200, 400, 600, 780})
        for (int x : {560, 600, 640})
            EXPECT_GE(qGray(tilted.pixel(x, y)), 215) << x << "," << y;
    const DarkMask tiltedMask = darkMask(tilted);
    for (int y : {21, 401, 781})
        EXPECT_FALSE(tiltedMask.dark(601, y)) << y;
    EXPECT_TRUE(tiltedMask.dark(571, 511));
}

// The lift is read row by row as the mask is made, a shaded column's level again only where it may
// change: every row comes out as when it is lifted alone (the levels read afresh for that row), on grey
// and colour scans of a shadow deepening down the page over paper of uneven tone, and the mask made
// while lifting is the mask of the lifted page.
TEST(Pages, TheShadowIsLiftedRowByRowAsEachRowAlone) {
    QImage shaded = shadedPage(0.6, 60, 0.4);
    QImage colour(shaded.size(), QImage::Format_RGB32);
    for (int y = 0; y < shaded.height(); ++y)
        for (int x = 0; x < shaded.width(); ++x) {
            const int g = shaded.constScanLine(y)[x];
            // Paper of uneven, warm tone: every channel's lift rounds differently.
            const int grain = (x * 7 + y * 13) % 11 - 5;
            colour.setPixel(x, y,
                            qRgb(std::clamp(g + grain, 0, 255), std::clamp(g - 3, 0, 255),
                                 std::clamp(g - 12 + grain / 2, 0, 255)));
            shaded.scanLine(y)[x] = uchar(std::clamp(g + grain, 0, 255));
        }
    for (const QImage& scan : {shaded, colour}) {
        const QImage lifted = liftedShadows(scan);
        ASSERT_FALSE(lifted.isNull());
        ShadowLift lift = shadowLift(scan);
        QImage alone = scan;
        // From the bottom up no row follows the one before: each is read afresh.
        for (int y = scan.height() - 1; y >= 0; --y)
            lift.liftRow(y, alone.scanLine(y));
        for (int y = 0; y < scan.height(); ++y)
            ASSERT_EQ(std::memcmp(lifted.constScanLine(y), alone.constScanLine(y),
                                  std::size_t(scan.width()) * (scan.depth() / 8)),
                      0)
                << "row " << y << " of a " << scan.depth() << "-bit scan";
        if (scan.depth() != 32) continue;
        DarkMask whileLifting;
        ShadowLift rows = shadowLift(scan);
        darkMask(scan, whileLifting, {rows.firstColumn(), rows.endColumn(), [&rows](int y, uchar* line) {
                                          rows.liftRow(y, line);
                                      }});
        const DarkMask ofLifted = darkMask(lifted);
        EXPECT_EQ(whileLifting.threshold, ofLifted.threshold);
        ASSERT_EQ(whileLifting.cells.size(), ofLifted.cells.size());
        EXPECT_EQ(std::memcmp(whileLifting.cells.data(), ofLifted.cells.data(), ofLifted.cells.size()), 0);
    }
}

TEST(Pages, NothingIsLiftedWithoutAShadowNorOnA1BitScanNorTheScannersDarkBed) {
    QImage plain(1200, 800, QImage::Format_Grayscale8);
    plain.fill(240);
    QPainter(&plain).fillRect(QRect(200, 300, 200, 30), Qt::black);
    EXPECT_TRUE(liftedShadows(plain).isNull());
    EXPECT_TRUE(liftedShadows(shadedPage(0.5, 40).convertToFormat(QImage::Format_Mono)).isNull());
    // The bed beyond the page's edge is far darker than a shadow: it stays as it is.
    QImage bed = shadedPage(0.4, 30);
    QPainter(&bed).fillRect(QRect(1100, 0, 100, 800), QColor(40, 40, 40));
    const QImage lifted = liftedShadows(bed);
    ASSERT_FALSE(lifted.isNull());
    EXPECT_EQ(qGray(lifted.pixel(1150, 400)), 40);
    // Colour scans stay colour.
    EXPECT_EQ(liftedShadows(shadedPage(0.5, 40).convertToFormat(QImage::Format_RGB32)).format(),
              QImage::Format_RGB32);
}

TEST(Pages, ASpreadIsTwoPagesWithAGutterBetween) {
    struct Case {
        const char* name;
        int width, height;
        TPolylines outlines;
        bool spread;
        Real foldFrom, foldTo;
    } cases[] = {
        {"two pages of print", 1400, 1000,
         outlinesOf({pageRect(100, 100, 600, 150), pageRect(100, 200, 620, 800),
                     pageRect(780, 100, 1300, 150), pageRect(760, 200, 1300, 850)}),
         true, 620, 760},
        {"the fold's line in the gutter", 1400, 1000,
         outlinesOf(
             {pageRect(100, 100, 620, 800), pageRect(698, 20, 702, 990), pageRect(760, 200, 1300, 850)}),
         true, 699, 701},
        {"the fold's line in pieces", 1400, 1000,
         outlinesOf({pageRect(100, 100, 620, 800), pageRect(698, 20, 702, 300), pageRect(698, 330, 702, 700),
                     pageRect(699, 720, 702, 990), pageRect(760, 200, 1300, 850)}),
         true, 698, 702},
        {"a portrait page", 1000, 1400,
         outlinesOf({pageRect(100, 100, 400, 800), pageRect(600, 100, 900, 800)}), false, 0, 0},
        {"a landscape page with a long find across its middle", 1400, 1000,
         outlinesOf({pageRect(100, 100, 620, 400), pageRect(760, 200, 1300, 400),
                     pageRect(150, 480, 1250, 530), pageRect(100, 600, 620, 800),
                     pageRect(760, 600, 1300, 850)}),
         false, 0, 0},
        {"print on one side only", 1400, 1000, outlinesOf({pageRect(100, 100, 500, 800)}), false, 0, 0},
        // The scanner's strip along the bottom (with the bed below it, or at the edge) and the bed at
        // the edges are no print across the fold.
        {"a strip and the bed", 1400, 1000,
         outlinesOf({pageRect(100, 100, 620, 800), pageRect(760, 200, 1300, 850),
                     pageRect(20, 940, 1380, 980), pageRect(0, 0, 1400, 30)}),
         true, 620, 760},
        {"a strip above the bed", 1400, 1000,
         outlinesOf(
             {pageRect(100, 100, 620, 800), pageRect(760, 200, 1300, 850), pageRect(40, 915, 1360, 955)}),
         true, 620, 760},
    };
    for (Case& c : cases) {
        const ScanPages pages = findPages(c.outlines, c.width, c.height, 10);
        EXPECT_EQ(pages.spread, c.spread) << c.name;
        if (!c.spread) {
            EXPECT_EQ(pages.pages.size(), 1u) << c.name;
            continue;
        }
        EXPECT_GE(pages.fold, c.foldFrom) << c.name;
        EXPECT_LE(pages.fold, c.foldTo) << c.name;
        ASSERT_EQ(pages.pages.size(), 2u) << c.name;
        EXPECT_EQ(pages.pages[0].right, pages.fold) << c.name;
        EXPECT_EQ(pages.pages[1].left, pages.fold) << c.name;
    }
    // The fold's line is listed to go, also in pieces; a long thin line elsewhere is print.
    const ScanPages withLine = findPages(cases[1].outlines, 1400, 1000, 10);
    ASSERT_EQ(withLine.foldOutlines.size(), 1u);
    EXPECT_EQ(withLine.foldOutlines[0], 2u);
    const ScanPages inPieces = findPages(cases[2].outlines, 1400, 1000, 10);
    EXPECT_EQ(inPieces.foldOutlines, (std::vector<std::uint32_t>{2, 3, 4}));
    // Pieces too short together to run down the fold are print, and no gutter is left between them.
    const ScanPages pin = findPages(outlinesOf({pageRect(100, 100, 620, 800), pageRect(610, 100, 640, 300),
                                                pageRect(630, 300, 700, 340), pageRect(690, 300, 700, 500),
                                                pageRect(700, 480, 780, 520), pageRect(760, 200, 1300, 850)}),
                                    1400, 1000, 10);
    EXPECT_FALSE(pin.spread);
    EXPECT_TRUE(pin.foldOutlines.empty());
}

TEST(Pages, ResolutionFromTheSize) {
    EXPECT_EQ(dpiFromSize(2480, 3508, false), 319);
    // A spread of two such pages is as high as one.
    EXPECT_EQ(dpiFromSize(4960, 3508, true), 319);
    EXPECT_EQ(dpiFromSize(4960, 3508, false), 451);
}

// Lines of type set at a known resolution tell it within the spread of type sizes (7.5 to 10.5 pt taken
// as 9); stippling and hatching tell nothing.
TEST(Pages, ResolutionFromTheType) {
    analyzertest::ensureGuiApplication();
    struct Case {
        const char* family;
        double pt;
        int dpi;
    } cases[] = {{"Liberation Serif", 9, 300},
                 {"DejaVu Sans", 8, 150},
                 {"Liberation Sans", 10, 600},
                 {"DejaVu Serif", 9, 100}};
    for (const Case& c : cases) {
        QImage page(int(8.3 * c.dpi), int(11.7 * c.dpi), QImage::Format_Grayscale8);
        page.fill(255);
        QPainter p(&page);
        QFont f(c.family);
        f.setPixelSize(int(std::lround(c.pt / 72 * c.dpi)));
        p.setFont(f);
        p.setRenderHint(QPainter::TextAntialiasing);
        for (int line = 0; line < 6; ++line)
            p.drawText(QPointF(c.dpi, c.dpi * (1 + 0.2 * line)),
                       "Taf. 12. Grab 7, Keramik und Bronze; Siedlung, Grube 3-18 M. 1:2");
        p.end();
        const int dpi = dpiFromType(tracedPage(page), page.width(), page.height(), 0.5 * c.dpi / 25.4);
        EXPECT_GT(dpi, 0.75 * c.dpi) << c.family << " " << c.dpi;
        EXPECT_LT(dpi, 1.3 * c.dpi) << c.family << " " << c.dpi;
    }
    // Dots in rows (a halftone screen) and short strokes of one size (hatching) are no type.
    QImage dots(2480, 3508, QImage::Format_Grayscale8);
    dots.fill(255);
    QPainter p(&dots);
    p.setBrush(Qt::black);
    for (int y = 300; y < 900; y += 9)
        for (int x = 300; x < 1500; x += 9)
            p.drawEllipse(QRectF(x, y, 6, 6));
    p.setPen(QPen(Qt::black, 2));
    for (int y = 1200; y < 1600; y += 25)
        for (int x = 300; x < 1500; x += 12)
            p.drawLine(x, y, x + 8, y + 14);
    p.end();
    EXPECT_EQ(dpiFromType(tracedPage(dots), dots.width(), dots.height(), 0.5 * 300 / 25.4), 0);
}

TEST(Pages, TheTypeOverrulesTheSizeOnlyWhenTheyDifferByFar) {
    EXPECT_EQ(scanDpi(300, 0), 300);   // no type: the size
    EXPECT_EQ(scanDpi(300, 340), 300); // within the spread of type sizes
    EXPECT_EQ(scanDpi(300, 230), 300);
    EXPECT_EQ(scanDpi(300, 150), 150); // a scan with much bed around the page
    EXPECT_EQ(scanDpi(150, 300), 300); // a scan cut to a part of the page
}

} // namespace
