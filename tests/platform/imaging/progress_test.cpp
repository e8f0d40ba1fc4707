// Tests of the operations' progress reports: they reach the receiver of the calling thread only,
// rise to the end in small steps, and change nothing of the result; scopes nest.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <thread>

#include <QImage>

#include "platform/imaging/edges.h"
#include "platform/imaging/pixelsupport.h"
#include "platform/imaging/progress.h"
#include "platform/imaging/resample.h"
#include "platform/imaging/rotate.h"

using namespace imaging;

namespace {

QImage pattern(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, ((x ^ y) * 5) & 255));
    return image;
}

TEST(Progress, LongOperationsReportOnTheCallingThreadUpToTheEnd) {
    const QImage image = pattern(1500, 1100);
    const std::thread::id caller = std::this_thread::get_id();
    for (const char* name : {"rotate", "resample"}) {
        SCOPED_TRACE(name);
        std::vector<int> seen;
        bool otherThread = false;
        QImage reported;
        {
            ProgressScope scope([&](int percent) {
                seen.push_back(percent);
                otherThread = otherThread || std::this_thread::get_id() != caller;
            });
            reported = QString(name) == "rotate" ? rotate(image, 12.5, qRgb(255, 255, 255))
                                                 : resample(image, 1200, 900, ResampleFilter::Lanczos3);
        }
        EXPECT_FALSE(otherThread);
        ASSERT_GE(seen.size(), 5u);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), 100);
        // Without a receiver the same pixels come out.
        const QImage quiet = QString(name) == "rotate" ? rotate(image, 12.5, qRgb(255, 255, 255))
                                                       : resample(image, 1200, 900, ResampleFilter::Lanczos3);
        EXPECT_EQ(reported, quiet);
    }
}

// The edge detection reports through all of its steps, the smoothing before the gradients and the
// tracing after them too: from 0 to 100 in steps a user can follow, never standing still at one end.
TEST(Progress, EdgeDetectionClimbsFromItsStartToItsEndInSmallSteps) {
    const QImage image = pattern(400, 300);
    std::vector<int> seen;
    QImage reported;
    {
        ProgressScope scope([&](int percent) { seen.push_back(percent); });
        reported = detectEdgesShenCastan(image);
    }
    ASSERT_GE(seen.size(), 80u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    std::vector<int> steps(seen.size());
    std::adjacent_difference(seen.begin(), seen.end(), steps.begin());
    // The conversion to grey before the first step cannot report; nothing else takes a larger leap.
    EXPECT_LE(*std::max_element(steps.begin() + 1, steps.end()), 8);
    EXPECT_EQ(reported, detectEdgesShenCastan(image));
}

TEST(Progress, ScopesNestAndOnlyChangesAreReported) {
    std::vector<int> outer, inner;
    ProgressScope a([&](int p) { outer.push_back(p); });
    EXPECT_TRUE(progressWanted());
    reportProgress(1, 4);
    reportProgress(1, 4); // unchanged: not again
    {
        ProgressScope b([&](int p) { inner.push_back(p); });
        reportProgress(3, 4);
    }
    reportProgress(4, 4);
    reportProgress(5, 0); // no total: nothing
    EXPECT_EQ(outer, (std::vector<int>{25, 100}));
    EXPECT_EQ(inner, (std::vector<int>{75}));
}

TEST(Progress, WithoutAReceiverNothingIsWanted) {
    EXPECT_FALSE(progressWanted());
    reportProgress(1, 2);
    // Another thread's receiver is not this thread's.
    ProgressScope a([](int) {});
    bool wantedThere = true;
    std::thread([&wantedThere] { wantedThere = progressWanted(); }).join();
    EXPECT_FALSE(wantedThere);
}

} // namespace
