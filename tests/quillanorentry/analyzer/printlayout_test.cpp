// The printed page image fills the page one way and is centred the other.
#include <gtest/gtest.h>

#include "quillanorentry/analyzer/printlayout.h"

using analyzer::fitCentred;

TEST(PrintLayout, FitsTheImageIntoThePageCentredKeepingItsProportions) {
    struct Case {
        QSize image, page;
        QRect expected;
    };
    for (const Case& c : std::vector<Case>{
             {{1000, 2000}, {4000, 6000}, {500, 0, 3000, 6000}},  // tall image: full height
             {{3000, 1000}, {4000, 6000}, {0, 2333, 4000, 1333}}, // wide image: full width
             {{10, 10}, {300, 300}, {0, 0, 300, 300}},            // small image grows
             {{0, 10}, {300, 300}, {}},
             {{10, 10}, {0, 0}, {}},
         })
        EXPECT_EQ(fitCentred(c.image, c.page), c.expected) << c.image.width() << "x" << c.image.height();
}
