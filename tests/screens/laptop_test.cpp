// The windows of the four programs on a laptop's 1366 x 768 screen.
#include "windowsonscreen.h"

namespace {

class OnALaptopScreen : public screentest::WindowsOnScreen {
protected:
    static void SetUpTestSuite() { usable = useScreen(QSize(1366, 768)); }
    void SetUp() override {
        if (!usable) GTEST_SKIP() << "needs a process of its own: --qe_test_file=laptop_test.cpp";
        WindowsOnScreen::SetUp();
    }
    static inline bool usable = false;
};

TEST_F(OnALaptopScreen, EveryWindowOfQuillanorEntryOpensInsideTheScreen) {
    checkQuillanorEntry();
}

TEST_F(OnALaptopScreen, EveryWindowOfTheToolsOpensInsideTheScreen) {
    checkTools();
}

} // namespace
