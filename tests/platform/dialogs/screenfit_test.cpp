// Tests of the placing of windows inside a screen's free area: where a window goes with its frame
// around it, and the scroll area that asks for its content's room.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/dialogs/widgets/screenfit.h"

namespace {

using dialogs::placeInside;

// A free area of 1366 x 736 below a panel-less top edge, and a frame of a title bar and borders.
const QRect kArea(0, 0, 1366, 736);
const QMargins kTitleBar(4, 30, 4, 4);

TEST(ScreenFit, AWindowGoesInsideTheAreaWithItsFrame) {
    const struct {
        const char* name;
        QRect client;
        QSize least;
        QRect placed;
    } cases[] = {
        {"inside: stays", {100, 60, 560, 640}, {}, {100, 60, 560, 640}},
        {"past the bottom edge", {100, 100, 560, 640}, {}, {100, 92, 560, 640}},
        {"past the right edge (Edit Temp beside the mask)", {1325, 40, 560, 640}, {}, {802, 40, 560, 640}},
        {"its title bar above the top", {50, 10, 400, 300}, {}, {50, 30, 400, 300}},
        {"left of the area", {-200, 100, 400, 300}, {}, {4, 100, 400, 300}},
        {"higher than the area: shrunk, its title bar in", {20, 20, 1280, 860}, {}, {20, 30, 1280, 702}},
        {"wider than the area: shrunk", {0, 100, 1500, 300}, {}, {4, 100, 1358, 300}},
        {"cannot shrink enough: keeps its top left corner in",
         {300, 300, 1500, 800},
         {1400, 750},
         {4, 30, 1400, 750}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeInside(c.client, kTitleBar, kArea, c.least), c.placed);
    }
    // A second screen to the right: the same rules on its own area.
    EXPECT_EQ(placeInside({2600, 700, 400, 300}, kTitleBar, QRect(1366, 0, 1280, 768), {}),
              QRect(2242, 464, 400, 300));
}

// The scroll area of a window larger than a small screen asks for its content's whole room, so that
// the window opens as large as it needs where the screen allows.
TEST(ScreenFit, TheScrollAreaAsksForItsContentsRoom) {
    static int argc = 1;
    static char name[] = "screenfit_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = qApp ? nullptr : new QApplication(argc, argv);
    (void)app;
    QWidget window;
    auto* area = new dialogs::FittingScrollArea(&window);
    auto* content = new QWidget;
    content->setMinimumSize(1300, 900);
    new QVBoxLayout(content);
    area->setWidget(content);
    (new QVBoxLayout(&window))->addWidget(area);
    EXPECT_EQ(area->sizeHint(), QSize(1300, 900));
    // Smaller than its content the window is still usable: the content scrolls.
    EXPECT_LT(window.minimumSizeHint().height(), 300);
}

} // namespace
