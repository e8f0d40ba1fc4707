// The windows of the four programs on the smallest screen they are used on, 1280 x 800.
#include "windowsonscreen.h"

namespace {

class OnTheSmallestScreen : public screentest::WindowsOnScreen {
protected:
    static void SetUpTestSuite() { usable = useScreen(QSize(1280, 800)); }
    void SetUp() override {
        if (!usable) GTEST_SKIP() << "needs a process of its own: --qe_test_file=smallscreen_test.cpp";
        WindowsOnScreen::SetUp();
    }
    static inline bool usable = false;
};

TEST_F(OnTheSmallestScreen, EveryWindowOfQuillanorEntryOpensInsideTheScreen) {
    checkQuillanorEntry();
}

TEST_F(OnTheSmallestScreen, EveryWindowOfTheToolsOpensInsideTheScreen) {
    checkTools();
}

} // namespace
