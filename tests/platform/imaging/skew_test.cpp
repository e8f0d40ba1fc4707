// Tests of skew detection on synthetic pages of text lines.
#include <gtest/gtest.h>

#include <random>

#include "platform/imaging/rotate.h"
#include "platform/imaging/skew.h"

namespace {

// A white page with lines of "words" (dark blocks of random width), like a printed plate page.
QImage textPage(int w, int h, unsigned seed) {
    QImage page(w, h, QImage::Format_Grayscale8);
    page.fill(255);
    std::mt19937 rng(seed);
    // For h = 1754, lines are 29 pixels tall with a 29-pixel gap, so a new line starts every 58
    // pixels.
    const int lineHeight = h / 60, gap = lineHeight;
    // Lines fill only the middle eight tenths of the height, leaving white margins above and
    // below.
    for (int top = h / 10; top + lineHeight < h * 9 / 10; top += lineHeight + gap) {
        int x = w / 10;
        while (x < w * 9 / 10) {
            // Words are 2 to 7 line heights wide; the fixed seed makes each page the same on every
            // run.
            const int word = lineHeight * int(2 + rng() % 6);
            const int end = std::min(x + word, w * 9 / 10);
            for (int y = top; y < top + lineHeight; ++y)
                for (int xx = x; xx < end; ++xx)
                    page.scanLine(y)[xx] = 20;
            // One line height of white separates neighbouring words.
            x = end + lineHeight;
        }
    }
    return page;
}

TEST(Skew, RecoversTheTurnOfAPage) {
    const QImage page = textPage(1240, 1754, 3);
    for (double turn : {3.0, -3.0, 0.0, 1.7, -0.4, 12.5}) {
        const QImage turned = imaging::rotate(page, turn, 0xFFFFFFFF);
        // The detected angle is the one that undoes the turn, hence −turn. The 1e-9 keeps an error
        // of exactly 0.1 from failing on floating-point rounding.
        EXPECT_NEAR(imaging::detectSkew(turned), -turn, 0.1 + 1e-9) << "page turned by " << turn;
    }
}

TEST(Skew, RecoversTheTurnWithoutEdgeDetection) {
    // The dark pixels instead of the edges: the same turns are found.
    const QImage page = textPage(1240, 1754, 5);
    imaging::SkewParams params;
    EXPECT_TRUE(params.edgeDetection); // the editor's and the analyzer's setting
    params.edgeDetection = false;
    for (double turn : {3.0, -3.0, 0.0, 7.2}) {
        const QImage turned = imaging::rotate(page, turn, 0xFFFFFFFF);
        EXPECT_NEAR(imaging::detectSkew(turned, params), -turn, 0.1 + 1e-9) << "page turned by " << turn;
        EXPECT_NEAR(imaging::detectSkew(turned.convertToFormat(QImage::Format_Mono), params), -turn,
                    0.1 + 1e-9)
            << "1-bit page turned by " << turn;
    }
    QImage blank(400, 500, QImage::Format_Grayscale8);
    blank.fill(250);
    // A page of near-white 250 has no dark pixels to measure, so no skew is reported.
    EXPECT_EQ(imaging::detectSkew(blank, params), 0.0);
}

TEST(Skew, WorksOnColourAndOneBitPages) {
    const QImage page = textPage(900, 1200, 4);
    const QImage turned = imaging::rotate(page, 3.0, 0xFFFFFFFF);
    EXPECT_NEAR(imaging::detectSkew(turned.convertToFormat(QImage::Format_RGB32)), -3.0, 0.1 + 1e-9);
    EXPECT_NEAR(imaging::detectSkew(turned.convertToFormat(QImage::Format_Mono)), -3.0, 0.1 + 1e-9);
}

TEST(Skew, BlankPageAndBadParameters) {
    QImage blank(400, 500, QImage::Format_Grayscale8);
    blank.fill(255);
    EXPECT_EQ(imaging::detectSkew(blank), 0.0);
    // A null image gives 0 rather than throwing.
    EXPECT_EQ(imaging::detectSkew(QImage()), 0.0);
    // Each of the three lists changes one value of 300, 15.0 and 0.1 and must be rejected.
    EXPECT_THROW(imaging::detectSkew(blank, {300, 15.0, 0.0}), std::invalid_argument);
    EXPECT_THROW(imaging::detectSkew(blank, {10, 15.0, 0.1}), std::invalid_argument);
    EXPECT_THROW(imaging::detectSkew(blank, {300, 90.0, 0.1}), std::invalid_argument);
}

} // namespace
