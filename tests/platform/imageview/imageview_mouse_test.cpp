// Mouse modes of the image view: selections, scrolling, zoom clicks, moving and resizing layers.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "platform/imageview/imageview.h"
#include "viewtestsupport.h"

using namespace imageview;
using viewtest::click;
using viewtest::drag;
using viewtest::mouse;

namespace {

// At zoom 200 with nothing scrolled, bitmap pixel (x, y) fills view pixels 2x..2x+1: view (2x+1, 2y+1)
// lies inside it.
QPoint at(int x, int y) {
    // Holds only while zoom is 200 and the scroll sits at the origin; the tests that swap the
    // image or zoom map points with bitmapToView instead.
    return QPoint(2 * x + 1, 2 * y + 1);
}

// A 400×300 viewport showing a 200×150 image at 200 % is filled exactly (200·2 = 400, 150·2 =
// 300), so every at() point lands on the image.
class MouseTest : public testing::Test, public viewtest::WithApp {
protected:
    void SetUp() override {
        // With both bars off no bar takes room, and the viewport keeps the whole 400×300 the
        // widget was given.
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(400, 300);
        view.show();
        view.setImage(viewtest::patterned(200, 150));
        view.setZoom(200);
        view.setScrollPosition(QPoint(0, 0));
        // Checks the mapping that at() assumes before any test relies on it.
        ASSERT_EQ(view.viewToBitmap(at(7, 9)), QPoint(7, 9));
        // Counts selectionChanged emissions so a test can check how many one gesture gives.
        QObject::connect(&view, &ImageView::selectionChanged, [this] { ++selectionSignals; });
    }
    QWidget* vp() { return view.viewport(); }
    ImageView view;
    int selectionSignals = 0;
};

} // namespace

TEST_F(MouseTest, RectangleDragSelectsShiftAddsAndAClickDeselects) {
    view.setMouseInteract(miSelect);
    // Both corners are included: bitmap columns 5..14 and rows 5..10 give 10·6 = 60 pixels.
    drag(vp(), at(5, 5), at(14, 10));
    EXPECT_EQ(view.selection().boundingRect(), QRect(QPoint(5, 5), QPoint(14, 10)));
    EXPECT_EQ(view.selection().selectedCount(), 60);
    // The whole drag emits once, not once per move.
    EXPECT_EQ(selectionSignals, 1);

    // Dragging backwards with Shift adds the 3×3 block 20..22, so the count becomes 60 + 9 = 69.
    drag(vp(), at(22, 22), at(20, 20), Qt::ShiftModifier);
    EXPECT_EQ(view.selection().selectedCount(), 69);

    // Without Shift a drag replaces the selection: row 0, columns 0..1, is 2 pixels.
    drag(vp(), at(0, 0), at(1, 0));
    EXPECT_EQ(view.selection().selectedCount(), 2);

    // A click that does not move clears the selection in this mode.
    click(vp(), at(50, 50));
    EXPECT_TRUE(view.selection().isEmpty());

    // A drag beyond the image is held at its edge.
    drag(vp(), at(190, 140), QPoint(399, 299));
    // The far view corner (399, 299) maps to bitmap (199, 149), the image's last pixel, so the box
    // is 10×10.
    EXPECT_EQ(view.selection().boundingRect(), QRect(QPoint(190, 140), QPoint(199, 149)));
}

TEST_F(MouseTest, EllipseDragSelectsTheInscribedEllipse) {
    view.setMouseInteract(miSelectCircle);
    // Box 10..14 is 5×5; its inscribed ellipse is rows of 1, 3, 5, 3 and 1 pixels, 13 in all.
    drag(vp(), at(10, 10), at(14, 14));
    Selection expected;
    expected.reset(view.image().size());
    expected.selectEllipse(QPoint(10, 10), QPoint(14, 14));
    // The mask from the mouse must equal a direct selectEllipse with the same corners.
    EXPECT_EQ(view.selection().mask(), expected.mask());
    EXPECT_EQ(view.selection().selectedCount(), 13);
}

TEST_F(MouseTest, PolygonClicksCloseOnDoubleClickAndEscDropsThem) {
    view.setMouseInteract(miSelectPolygon);
    click(vp(), at(0, 0));
    click(vp(), at(12, 0));
    // Each click adds a vertex; until the outline is closed the selection stays as it was.
    EXPECT_EQ(view.polygonInProgress(), QPolygon({QPoint(0, 0), QPoint(12, 0)}));
    EXPECT_TRUE(view.selection().isEmpty());
    click(vp(), at(0, 12));
    // The third click, then a double-click on the same point, closes the outline; the release
    // completes the gesture.
    mouse(vp(), QEvent::MouseButtonDblClick, at(0, 12), Qt::LeftButton, Qt::LeftButton);
    mouse(vp(), QEvent::MouseButtonRelease, at(0, 12), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(view.polygonInProgress().isEmpty());
    // The triangle holds 1 + 2 + … + 13 = 91 pixels.
    EXPECT_EQ(view.selection().selectedCount(), 91); // x + y <= 12
    // (6, 6) lies on the slanted edge (6 + 6 = 12) and is in; (7, 6) gives 13 and is out.
    EXPECT_TRUE(view.selection().contains(QPoint(6, 6)));
    EXPECT_FALSE(view.selection().contains(QPoint(7, 6)));

    click(vp(), at(30, 30));
    click(vp(), at(40, 30));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc goes to the view itself, not the viewport; it drops the open outline and keeps the
    // closed 91-pixel one.
    QCoreApplication::sendEvent(&view, &esc);
    EXPECT_TRUE(view.polygonInProgress().isEmpty());
    EXPECT_EQ(view.selection().selectedCount(), 91);
}

TEST_F(MouseTest, MagicWandClickSelectsTheSimilarArea) {
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(qRgb(255, 255, 255));
    // The block spans x 8..19 and y 5..14, 12·10 = 120 pixels, with green varying from 40 to 49 on
    // a white ground.
    for (int y = 5; y < 15; ++y)
        for (int x = 8; x < 20; ++x)
            img.setPixel(x, y, qRgb(200, 40 + (x + y) % 10, 40));
    view.setImage(img);
    view.setScrollPosition(QPoint(0, 0));
    view.setMouseInteract(miSelectMagicWand);
    const QPoint inside = view.bitmapToView(QPoint(10, 10));
    click(vp(), inside);
    // At the default tolerance the wand takes the whole block but stops at the white.
    EXPECT_EQ(view.selection().boundingRect(), QRect(8, 5, 12, 10));
    EXPECT_EQ(view.selection().selectedCount(), 120);
    // Tolerance 3 cannot span the 9-step green spread, so only part of the block is taken.
    view.setMagicWandTolerance(3);
    click(vp(), inside);
    EXPECT_LT(view.selection().selectedCount(), 120);
}

TEST_F(MouseTest, HandDragScrollsAndZoomClicksZoomAboutThePoint) {
    view.setImage(QImage(1000, 800, QImage::Format_RGB32));
    view.setZoom(100);
    view.setScrollPosition(QPoint(100, 100));
    view.setMouseInteract(miScroll);
    // The content follows the hand: a drag by (−40, −30) moves the scroll by (+40, +30), from
    // (100, 100) to (140, 130).
    drag(vp(), QPoint(200, 150), QPoint(160, 120));
    EXPECT_EQ(view.scrollPosition(), QPoint(140, 130));

    // With zoom and scroll both on, a left click zooms in one step about the clicked point, and
    // the bitmap point under it stays within half a pixel.
    view.setMouseInteract(miZoom | miScroll);
    const QPointF under = view.viewToBitmapF(QPointF(50.5, 60.5));
    click(vp(), QPoint(50, 60));
    EXPECT_NEAR(view.zoom(), 100 * ImageView::kWheelZoomStep, 1e-9);
    EXPECT_NEAR(view.viewToBitmapF(QPointF(50.5, 60.5)).x(), under.x(), 0.5);
    // The right button zooms out one step, back to 100.
    click(vp(), QPoint(50, 60), Qt::RightButton);
    EXPECT_NEAR(view.zoom(), 100, 1e-9);
    // With zoom and scroll a drag scrolls and does not zoom.
    drag(vp(), QPoint(200, 150), QPoint(190, 150));
    EXPECT_NEAR(view.zoom(), 100, 1e-9);
}

TEST_F(MouseTest, LayersMoveAndResizeByDrag) {
    QImage square(20, 20, QImage::Format_RGB32);
    square.fill(qRgb(0, 0, 255));
    const int layer = view.addLayer(square, QPoint(10, 10), "square");
    // Base layer 0 is made current first, so the test can see that the drag selects the layer it
    // hits.
    view.setCurrentLayer(0);
    view.setMouseInteract(miSelect | miMoveLayers | miResizeLayers);

    // A drag on the layer moves it (30, 20 view pixels are 15, 10 bitmap pixels at 200 %) and makes it
    // current; no selection is made.
    drag(vp(), at(15, 15), at(15, 15) + QPoint(30, 20));
    // View (30, 20) is bitmap (15, 10), so the layer moves from (10, 10) to (25, 20).
    EXPECT_EQ(view.currentLayer(), layer);
    EXPECT_EQ(view.layers().layer(layer).position, QPoint(25, 20));
    EXPECT_TRUE(view.selection().isEmpty());

    // The bottom-right corner grip resizes it.
    const QPoint corner = view.bitmapToView(QPoint(45, 40));
    drag(vp(), corner, corner + QPoint(20, 10));
    // View (20, 10) is bitmap (10, 5), so the 20×20 layer grows to 30×25.
    EXPECT_EQ(view.layers().layer(layer).rect(), QRect(25, 20, 30, 25));
    // The top-left grip dragged past the opposite corner turns the rectangle round it.
    drag(vp(), view.bitmapToView(QPoint(25, 20)), view.bitmapToView(QPoint(65, 20)));
    // The left edge moves from 25 past the right edge at 55 to 65, which gives x 55..64, width 10;
    // the height stays 25.
    EXPECT_EQ(view.layers().layer(layer).rect(), QRect(55, 20, 10, 25));

    // Beside the layers the selection mode works on the current layer.
    view.setCurrentLayer(0);
    // Bitmap (100, 100) lies outside the layer, so the drag selects a 2×2 block of 4 pixels and
    // leaves the layer as it was.
    drag(vp(), at(100, 100), at(101, 101));
    EXPECT_EQ(view.selection().selectedCount(), 4);
    EXPECT_EQ(view.layers().layer(layer).rect(), QRect(55, 20, 10, 25));
}

TEST_F(MouseTest, ChangingTheModeDropsAPolygonInProgress) {
    view.setMouseInteract(miSelectPolygon);
    click(vp(), at(1, 1));
    click(vp(), at(5, 1));
    view.setMouseInteract(miSelect);
    EXPECT_TRUE(view.polygonInProgress().isEmpty());
    // Without any mode the mouse changes nothing.
    view.setMouseInteract({});
    // An empty mode set turns off every mouse mode.
    drag(vp(), at(1, 1), at(9, 9));
    EXPECT_TRUE(view.selection().isEmpty());
}
