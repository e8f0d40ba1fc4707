// Tests of the outline tracer on micro images with exact contour lists, and of its dark-pixel rules.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <QImage>
#include <QRect>

#include "quillanorentry/analyzer/outlinetracer.h"

using analyzer::ContourPoint;
using analyzer::kSeparator;

namespace {

// '#' dark, anything else light; drawn on a white 8-bit grey image.
QImage art(std::initializer_list<const char*> rows) {
    const int h = int(rows.size());
    const int w = int(std::strlen(*rows.begin()));
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(255);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < w; ++x)
            if (row[x] == '#') image.scanLine(y)[x] = 0;
        ++y;
    }
    return image;
}

using Contours = std::vector<std::vector<ContourPoint>>;

int darkCells(const analyzer::DarkMask& mask) {
    int n = 0;
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            n += mask.dark(x, y);
    return n;
}

// Splits the list at its separators, checking that it starts and ends with one.
Contours split(const std::vector<ContourPoint>& list) {
    EXPECT_FALSE(list.empty());
    EXPECT_EQ(list.front(), kSeparator);
    EXPECT_EQ(list.back(), kSeparator);
    Contours out;
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (list[i - 1] == kSeparator && !(list[i] == kSeparator)) out.emplace_back();
        if (!(list[i] == kSeparator)) out.back().push_back(list[i]);
    }
    return out;
}

long long twiceArea(const std::vector<ContourPoint>& c) {
    long long sum = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const ContourPoint& a = c[(i + c.size() - 1) % c.size()];
        const ContourPoint& b = c[i];
        sum += (long long)a.x * b.y - (long long)a.y * b.x;
    }
    return sum;
}

TEST(OutlineTracer, ExactContourLists) {
    struct Case {
        const char* name;
        QImage image;
        int quality;
        Contours expected;
    } cases[] = {
        {"blank page", art({"....", "...."}), 4, {}},
        {"pixel at the corner touches the margin",
         art({"#..", "...", "..."}),
         1,
         {{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}}},
        {"block, full chain",
         art({"....", ".##.", ".##.", "...."}),
         1,
         {{{1, 1}, {4, 1}, {4, 4}, {1, 4}, {1, 1}}}},
        {"block, every fourth point",
         art({"....", ".##.", ".##.", "...."}),
         4,
         {{{1, 1}, {4, 2}, {2, 4}, {1, 1}}}},
        {"diagonal neighbours are one shape",
         art({"#.", ".#"}),
         1,
         {{{0, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 3}, {1, 3}, {1, 2}, {0, 2}, {0, 0}}}},
        // The centre pixel meets the outside only at a corner: a hole, traced clockwise as well.
        {"corner-touching light pixel is a hole",
         art({".##", "#.#", "###"}),
         1,
         {{{1, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 1}, {1, 1}, {1, 0}}, {{2, 2}}}},
        {"ring with a hole of two rows",
         art({"####", "#..#", "#..#", "####"}),
         1,
         {{{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}}, {{2, 2}, {3, 2}, {3, 3}, {2, 3}, {2, 2}}}},
        // Start points in raster order: the right shape starts higher, so it comes first.
        {"raster order of start points",
         art({"...#", "#...", "...."}),
         1,
         {{{3, 0}, {5, 0}, {5, 2}, {3, 2}, {3, 0}}, {{0, 1}, {2, 1}, {2, 3}, {0, 3}, {0, 1}}}},
        // An L-shaped hole one pixel wide: its corner is passed twice; the start takes the pass to the right.
        {"hole passing its start twice",
         art({"#####", "#...#", "#.###", "#.###", "#####"}),
         1,
         {{{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}}, {{2, 2}, {4, 2}, {2, 2}, {2, 4}, {2, 2}}}},
    };
    for (const Case& c : cases) {
        const Contours got = split(analyzer::traceOutlines(c.image, c.quality));
        EXPECT_EQ(got, c.expected) << c.name;
        for (const auto& contour : got)
            EXPECT_GE(twiceArea(contour), 0) << c.name;
    }
}

TEST(OutlineTracer, QualityThinsTheChain) {
    // A 12x8 block: chain of 2 * (13 + 9) points around it.
    QImage image(14, 10, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 1; y <= 8; ++y)
        for (int x = 1; x <= 12; ++x)
            image.scanLine(y)[x] = 0;
    const Contours full = split(analyzer::traceOutlines(image, 1));
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0], (std::vector<ContourPoint>{{1, 1}, {14, 1}, {14, 10}, {1, 10}, {1, 1}}));
    // Every fourth of 44 chain points: 0 (1,1), 4 .. 12 on the top, 16 (14,4), 20 (14,8), 24 (12,10), ...
    // and back to the start, which closes the list.
    const Contours thin = split(analyzer::traceOutlines(image, 4));
    ASSERT_EQ(thin.size(), 1u);
    EXPECT_EQ(thin[0], (std::vector<ContourPoint>{
                           {1, 1}, {13, 1}, {14, 4}, {14, 8}, {12, 10}, {4, 10}, {1, 9}, {1, 1}}));
}

// Each pixel format has its own rule for what is dark.
TEST(OutlineTracer, DarkPixelsPerFormat) {
    auto darkCount = [](const QImage& image) {
        const analyzer::DarkMask mask = analyzer::darkMask(image);
        EXPECT_EQ(mask.width, image.width() + 2);
        EXPECT_EQ(mask.height, image.height() + 2);
        return darkCells(mask);
    };

    QImage grey(3, 1, QImage::Format_Grayscale8);
    grey.scanLine(0)[0] = 199;
    grey.scanLine(0)[1] = 200;
    grey.scanLine(0)[2] = 0;
    EXPECT_EQ(darkCount(grey), 2); // below 200, not at it

    for (QImage::Format f : {QImage::Format_Mono, QImage::Format_MonoLSB}) {
        QImage mono(10, 2, f);
        mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        mono.fill(0);
        mono.setPixel(3, 1, 1);
        mono.setPixel(9, 0, 1);
        EXPECT_EQ(darkCount(mono), 2);
        mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)}); // the other photometric
        EXPECT_EQ(darkCount(mono), 18);
    }

    // Colour: dark against the mean colour.
    QImage colour(4, 2, QImage::Format_RGB32);
    colour.fill(qRgb(200, 200, 200));
    colour.setPixel(0, 0, qRgb(120, 120, 120));
    colour.setPixel(1, 1, qRgb(190, 190, 190));
    // Row means 180 and 197 (integer), mean 188: grey 190 is light, 120 dark, 200 light.
    EXPECT_EQ(darkCount(colour), 1);
    EXPECT_EQ(darkCount(colour.convertToFormat(QImage::Format_RGB888)), 1);
    // Grey weights 21/71/8: pure blue is much lighter than pure green for the same level.
    QImage weights(2, 1, QImage::Format_RGB32);
    weights.setPixel(0, 0, qRgb(0, 255, 0)); // grey 181
    weights.setPixel(1, 0, qRgb(0, 0, 255)); // grey 20
    EXPECT_EQ(darkCount(weights), 1);        // mean colour (0,127,127): grey 100

    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(250, 250, 250), qRgb(180, 190, 200)});
    indexed.scanLine(0)[0] = 0;
    indexed.scanLine(0)[1] = 1;
    EXPECT_EQ(darkCount(indexed), 1); // grey 188 < 200
}

// A 1-bit page keeps a bit per cell: it traces, tells its dark cells and the share of dark cells in a box
// as the same page in 8-bit grey does, for widths on either side of a word of bits, either bit order
// and photometric, whatever the line's padding bits hold.
TEST(OutlineTracer, A1BitPageTracesAsTheSamePageInGrey) {
    std::uint32_t seed = 7;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (const int w : {1, 2, 62, 63, 64, 65, 127, 128, 129, 190}) {
        const int h = 37;
        QImage grey(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                grey.scanLine(y)[x] = next() % 5 < 2 ? 0 : 255;
        for (int y = 5; y < 20; ++y) // a solid block with a hole, across a word's end
            for (int x = std::max(0, w - 70); x < w; ++x)
                grey.scanLine(y)[x] = (y == 12 && x == w - 3) ? 255 : 0;
        const std::vector<ContourPoint> want = analyzer::traceOutlines(grey, 1);
        const analyzer::DarkMask greyMask = analyzer::darkMask(grey);
        for (const QImage::Format f : {QImage::Format_Mono, QImage::Format_MonoLSB})
            for (const bool inverted : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "width " << w << " format " << f << " inverted " << inverted);
                QImage mono(w, h, f);
                mono.setColorTable(inverted ? QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)}
                                            : QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 255, 255)});
                std::memset(mono.bits(), 0xA5, std::size_t(mono.sizeInBytes())); // padding left as it lies
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        mono.setPixel(x, y, (grey.scanLine(y)[x] == 0) == inverted ? 1 : 0);
                const analyzer::DarkMask mask = analyzer::darkMask(mono);
                ASSERT_EQ(mask.width, greyMask.width);
                for (int y = 0; y < mask.height; ++y)
                    for (int x = 0; x < mask.width; ++x)
                        ASSERT_EQ(mask.dark(x, y), greyMask.dark(x, y)) << x << "," << y;
                EXPECT_EQ(analyzer::traceOutlines(mono, 1), want);
                for (const QRect box :
                     {QRect(0, 0, w + 2, h + 2), QRect(1, 3, w / 2 + 2, 9), QRect(w / 3, 10, w, 20)})
                    EXPECT_EQ(
                        analyzer::darkShare(mask, box.left(), box.top(), box.right(), box.bottom()),
                        analyzer::darkShare(greyMask, box.left(), box.top(), box.right(), box.bottom()));
            }
        // A palette of two dark colours makes every pixel dark.
        QImage dark(w, h, QImage::Format_Mono);
        dark.setColorTable({qRgb(0, 0, 0), qRgb(20, 20, 20)});
        std::memset(dark.bits(), 0x3C, std::size_t(dark.sizeInBytes()));
        EXPECT_EQ(darkCells(analyzer::darkMask(dark)), w * h) << w;
    }
}

// A mask kept for the next page (as the analyzer keeps it) gives what a new one gives, whatever the
// page before it left in its cells and marks, and a traced mask traces again the same. Colour layouts
// read in bands give the cells of the same page in RGB32.
TEST(OutlineTracer, AKeptMaskServesTheNextPage) {
    auto page = [](int w, int h, int seed) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(qRgb(236, 232, 220));
        std::uint32_t r = std::uint32_t(seed);
        for (int i = 0; i < 40; ++i) {
            r = r * 1103515245u + 12345u;
            const int x = int(r >> 8) % (w - 40), y = int(r >> 4) % (h - 40);
            const int s = 5 + int(r % 33);
            for (int yy = y; yy < y + s; ++yy)
                for (int xx = x; xx < x + s; ++xx)
                    if ((xx - x - s / 2) * (xx - x - s / 2) + (yy - y - s / 2) * (yy - y - s / 2) < s * s / 4)
                        img.setPixel(xx, yy, qRgb(40 + i, 30, 90));
        }
        return img;
    };
    const QImage big = page(2200, 2100, 1); // a mask of page size
    const QImage small = page(300, 200, 2);
    const QImage pages[] = {big,
                            small.convertToFormat(QImage::Format_Grayscale8),
                            small.convertToFormat(QImage::Format_Grayscale8)
                                .convertToFormat(QImage::Format_Mono, Qt::ThresholdDither),
                            big.convertToFormat(QImage::Format_RGBX8888),
                            small.convertToFormat(QImage::Format_BGR888),
                            big};
    analyzer::DarkMask kept;
    for (const QImage& p : pages) {
        const std::vector<ContourPoint> fresh = analyzer::traceOutlines(p, 4);
        analyzer::darkMask(p, kept);
        EXPECT_EQ(analyzer::traceOutlinesOnMask(kept, 4), fresh) << p.format();
        EXPECT_EQ(analyzer::traceOutlinesOnMask(kept, 4), fresh) << p.format();
        EXPECT_GT(fresh.size(), 40u) << p.format();
    }
    const analyzer::DarkMask rgb = analyzer::darkMask(big);
    for (QImage::Format f : {QImage::Format_RGBX8888, QImage::Format_RGBA8888, QImage::Format_BGR888,
                             QImage::Format_RGB888, QImage::Format_ARGB32_Premultiplied}) {
        const analyzer::DarkMask other = analyzer::darkMask(big.convertToFormat(f));
        EXPECT_EQ(other.threshold, rgb.threshold) << f;
        EXPECT_TRUE(std::equal(other.cells.begin(), other.cells.end(), rgb.cells.begin(), rgb.cells.end()))
            << f;
    }
}

// A page of grey or tinted paper with the grain of a scan: the paper is never dark, however its grey
// stands to 200 or to the mean colour, nor are faint marks on it (the reverse page showing through);
// the ink is.
TEST(OutlineTracer, PaperIsNeverDark) {
    struct Case {
        const char* name;
        int paper, grain;
        bool colour;
        int faint = 0; // marks this much darker than the paper
        int bed = 0;   // a dark scanner's bed (grey 40) this wide round the page
    } cases[] = {
        {"white paper", 255, 0, false},
        {"grainy grey paper", 228, 12, false},
        {"yellowed paper darker than 200", 190, 4, false},
        {"tinted paper with grain, in colour", 236, 10, true},
        {"clean tinted paper showing the reverse, in colour", 236, 1, true, 30},
        {"white paper showing the reverse", 250, 1, false, 40},
        // The bed a third of the scan, or most of it: the paper's level and grain are still the paper's.
        {"grainy paper on a dark bed", 228, 12, false, 0, 40},
        {"tinted paper mostly on a dark bed, in colour", 236, 10, true, 0, 150},
    };
    for (const Case& c : cases) {
        QImage page(300, 400, QImage::Format_Grayscale8);
        std::uint32_t seed = 12345;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                seed = seed * 1103515245u + 12345u;
                const int grain = c.grain ? int((seed >> 16) % (2 * c.grain + 1)) - c.grain : 0;
                page.scanLine(y)[x] = uchar(std::clamp(c.paper + grain, 0, 255));
            }
        for (int y = 100; y < 150; ++y)
            for (int x = 50; x < 250; ++x)
                page.scanLine(y)[x] = uchar(20 + (x + y) % 30); // ink
        for (int y = 200; y < 300 && c.faint > 0; y += 4)
            for (int x = 50; x < 250; ++x)
                page.scanLine(y)[x] = uchar(c.paper - c.faint);
        QImage onBed(page.width() + 2 * c.bed, page.height() + 2 * c.bed, QImage::Format_Grayscale8);
        onBed.fill(40);
        for (int y = 0; y < page.height(); ++y)
            std::copy_n(page.constScanLine(y), page.width(), onBed.scanLine(y + c.bed) + c.bed);
        const QImage scan = c.colour ? onBed.convertToFormat(QImage::Format_RGB32) : onBed;
        const analyzer::DarkMask mask = analyzer::darkMask(scan);
        EXPECT_EQ(darkCells(mask), 50 * 200 + onBed.width() * onBed.height() - page.width() * page.height())
            << c.name;
    }
}

// A sparse page (print on far less than a hundredth of it): the ink's level is taken from what is not
// paper, so the anti-aliased halo between two letters stays paper and the letters stay apart; taken from
// the darkest hundredth of the page, which lay on the paper, the halo turned dark and fused them.
TEST(OutlineTracer, ASparsePagesLettersStayApart) {
    for (const bool colour : {false, true}) {
        QImage page(1240, 1750, QImage::Format_Grayscale8);
        page.fill(255);
        for (int y = 800; y < 830; ++y)
            for (int x = 600; x < 641; ++x)
                page.scanLine(y)[x] = uchar(x == 620 ? 230 : (x == 619 || x == 621) ? 120 : 20);
        const QImage scan = colour ? page.convertToFormat(QImage::Format_RGB32) : page;
        int outer = 0;
        for (const auto& c : split(analyzer::traceOutlines(scan, 1)))
            outer += twiceArea(c) > 0;
        EXPECT_EQ(outer, 2) << (colour ? "colour" : "grey");
    }
}

// The page printed on the back showing through strongly (a fifth to a third of the way to the ink, more
// than the faint marks above): its lines cross the frame and the figures, and as dark they would join
// them all into one shape. They stay paper, the print with its soft edges stays whole; a few marks as
// faint (a pencil stroke, no heap of cells at one level) stay as dark as before.
TEST(OutlineTracer, TheBackPageShowingThroughStaysPaper) {
    struct Case {
        const char* name;
        double back; // the back page's darkness, a share of the ink's
        int paper;
        bool colour;
        int strokes; // faint strokes instead of the back page's lines
        bool faintDark;
    } cases[] = {
        {"a little over a fifth on white paper", 0.22, 255, false, 0, false},
        {"a quarter on white paper", 0.25, 255, false, 0, false},
        {"nearly a third on grey paper, in colour", 0.3, 236, true, 0, false},
        {"a few pencil strokes a quarter dark", 0.25, 255, false, 3, true},
    };
    for (const Case& c : cases) {
        const int w = 600, h = 800;
        QImage page(w, h, QImage::Format_Grayscale8);
        page.fill(uchar(c.paper));
        const auto ink = [&](double share) { return uchar(std::lround(c.paper - share * c.paper)); };
        const auto put = [&](int x, int y, uchar v) {
            uchar& p = page.scanLine(y)[x];
            p = std::min(p, v);
        };
        // The back page first: a frame and panel lines, mirrored numbers, a filled ring.
        std::vector<QPoint> faint;
        const auto back = [&](int x, int y) {
            put(x, y, ink(c.back));
            faint.push_back({x, y});
        };
        if (c.strokes == 0) {
            for (int y = 30; y < h - 30; ++y)
                for (int t = 0; t < 3; ++t) {
                    back(45 + t, y);
                    back(w - 48 + t, y);
                    back(310 + t, y);
                }
            for (int x = 45; x < w - 45; ++x)
                for (int t = 0; t < 3; ++t) {
                    back(x, 30 + t);
                    back(x, h - 33 + t);
                    back(x, 410 + t);
                }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const double r = std::hypot(x - 200, y - 600);
                    if (r > 40 && r < 70) back(x, y);
                }
        } else {
            for (int k = 0; k < c.strokes; ++k)
                for (int x = 100; x < 200; ++x)
                    for (int t = 0; t < 2; ++t)
                        back(x, 450 + 60 * k + t);
        }
        // The print: a frame line and three figures, each with a soft edge (a ramp of greys a pixel
        // wide) so that every level between paper and ink holds a few cells.
        std::vector<QRect> solid = {{20, 20, w - 40, 4},     {20, h - 24, w - 40, 4}, {20, 20, 4, h - 40},
                                    {w - 24, 20, 4, h - 40}, {80, 100, 150, 120},     {330, 380, 200, 60},
                                    {250, 520, 120, 200}};
        for (const QRect& r : solid) {
            for (int y = r.top() - 1; y <= r.bottom() + 1; ++y)
                for (int x = r.left() - 1; x <= r.right() + 1; ++x) {
                    const bool edge = !r.contains(x, y);
                    put(x, y, edge ? ink(0.1 + 0.8 * double((x * 7 + y * 13) % 17) / 16) : ink(0.97));
                }
        }
        const QImage scan = c.colour ? page.convertToFormat(QImage::Format_RGB32) : page;
        const analyzer::DarkMask mask = analyzer::darkMask(scan);
        int faintDark = 0, faintAlone = 0;
        for (const QPoint& p : faint) {
            bool nearPrint = false;
            for (const QRect& r : solid)
                nearPrint = nearPrint || r.adjusted(-2, -2, 2, 2).contains(p);
            if (nearPrint) continue;
            ++faintAlone;
            faintDark += mask.dark(p.x() + 1, p.y() + 1);
        }
        ASSERT_GT(faintAlone, 0) << c.name;
        EXPECT_EQ(faintDark, c.faintDark ? faintAlone : 0) << c.name;
        int inkLight = 0;
        for (const QRect& r : solid)
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    inkLight += !mask.dark(x + 1, y + 1);
        EXPECT_EQ(inkLight, 0) << c.name;
        if (!c.faintDark) {
            // The frame, its hole and the three figures: the back page joins none of them.
            // (A light edge cell in the frame's inner corner may stay a hole of one point.)
            const Contours contours = split(analyzer::traceOutlines(mask, 1));
            EXPECT_EQ(
                std::count_if(contours.begin(), contours.end(), [](const auto& k) { return k.size() > 1; }),
                5)
                << c.name;
        }
    }
}

// A one-pixel-wide serpentine gives one contour of about a million chain points; tracing must not
// recurse on its length.
void* traceSerpentine(void* result) {
    const int w = 2000, h = 401;
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < h; y += 2) {
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = 0;
        if (y + 1 < h) image.scanLine(y + 1)[(y / 2) % 2 ? 0 : w - 1] = 0;
    }
    *static_cast<std::vector<ContourPoint>*>(result) = analyzer::traceOutlines(image, 1);
    return nullptr;
}

TEST(OutlineTracer, LongContourOnASmallStack) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    std::vector<ContourPoint> list;
    ASSERT_EQ(pthread_create(&thread, &attr, traceSerpentine, &list), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    const Contours contours = split(list);
    ASSERT_EQ(contours.size(), 1u);          // the gaps between the lines are open at one end: no holes
    EXPECT_GT(contours[0].size(), 3u * 200); // three turns at each of the 201 lines, at least
}

} // namespace
