// The image view widget under the offscreen platform: painting by the mapping rule, zoom and fit,
// wheel zoom, scrolling and the paint hook.
#include <cmath>

#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include "platform/imageview/imageview.h"
#include "viewtestsupport.h"

using imageview::ImageView;

namespace {

class ViewTest : public testing::Test, public viewtest::WithApp {
protected:
    void SetUp() override {
        view.resize(400, 300);
        view.show();
    }
    ImageView view;
};

// Fails with the first view pixel that does not show the bitmap pixel the mapping names, or that
// shows something other than the background outside the image.
testing::AssertionResult paintsByTheMapping(ImageView& view) {
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage& img = view.image();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QPoint b = view.viewToBitmap(QPoint(x, y));
            const bool inside = QRect(QPoint(0, 0), img.size()).contains(b);
            const QRgb want = inside ? img.pixel(b) : (view.background() | 0xFF000000u);
            if (shot.pixel(x, y) != want)
                return testing::AssertionFailure()
                       << "view pixel " << x << "," << y << " shows " << std::hex << shot.pixel(x, y)
                       << " not " << want << std::dec << " (bitmap " << b.x() << "," << b.y() << ")";
        }
    return testing::AssertionSuccess();
}

} // namespace

TEST_F(ViewTest, PaintsEveryViewPixelByTheMappingRule) {
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setImage(viewtest::patterned(600, 500));
    view.setBackground(qRgb(10, 200, 30));
    ASSERT_EQ(view.viewport()->size(), QSize(400, 300));
    struct Case {
        double zoom;
        QPoint scroll;
    };
    const Case cases[] = {{100, {0, 0}}, {100, {150, 170}}, {150, {333, 101}}, {300, {1000, 1200}},
                          {50, {0, 0}},  {33, {0, 0}},      {12.5, {0, 0}},    {233, {7, 9}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        view.setZoom(c.zoom);
        view.setScrollPosition(c.scroll);
        EXPECT_TRUE(paintsByTheMapping(view));
    }
    // Palette and 1-bit images paint their colours too.
    view.setZoom(150);
    view.setImage(viewtest::patterned(300, 200).convertToFormat(QImage::Format_Indexed8));
    EXPECT_TRUE(paintsByTheMapping(view));
    view.setImage(viewtest::patterned(300, 200).convertToFormat(QImage::Format_Mono));
    EXPECT_TRUE(paintsByTheMapping(view));
    view.setImage(viewtest::patterned(300, 200).convertToFormat(QImage::Format_Grayscale8));
    EXPECT_TRUE(paintsByTheMapping(view));
}

// The view paints into pixels it keeps from one paint to the next: a part of the view, one paint after
// another and after the view grew, shows what the whole view shows there.
TEST_F(ViewTest, APartOfTheViewPaintsAsTheWholeViewDoes) {
    view.setImage(viewtest::patterned(600, 500));
    view.setZoom(150);
    view.setScrollPosition(QPoint(33, 21));
    const auto paint = [this](const QRect& area) {
        QImage shot(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::gray);
        QPainter p(&shot);
        view.renderView(p, area);
        return shot;
    };
    for (const QSize size : {QSize(400, 300), QSize(640, 480)}) {
        view.resize(size);
        QCoreApplication::processEvents();
        const QRect all = view.viewport()->rect();
        const QImage whole = paint(all);
        for (const QRect& area :
             {QRect(17, 9, 101, 53), all, QRect(all.right() - 49, all.bottom() - 49, 50, 50),
              QRect(3, 0, 1, all.height())}) {
            SCOPED_TRACE(testing::Message() << size.width() << " " << area.x() << "," << area.y());
            EXPECT_EQ(paint(area).copy(area), whole.copy(area));
        }
    }
}

TEST_F(ViewTest, FitModesFillTheViewportWithoutNeedlessScrollBars) {
    view.setImage(QImage(496, 701, QImage::Format_RGB32)); // an A4 page, portrait
    view.fit();
    EXPECT_DOUBLE_EQ(view.zoom(), 100.0 * 300 / 701);
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_EQ(view.viewGeometry().extent().height(), 300);
    // Centred across.
    EXPECT_EQ(view.bitmapToView(QPoint(0, 0)).x(), (400 - view.viewGeometry().extent().width()) / 2);

    view.fitToWidth();
    EXPECT_TRUE(view.verticalScrollBar()->isVisible());
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
    EXPECT_EQ(view.viewGeometry().extent().width(), view.viewport()->width());
    EXPECT_EQ(view.scrollPosition(), QPoint(0, 0));

    view.fitToHeight();
    EXPECT_FALSE(view.verticalScrollBar()->isVisible());
    EXPECT_EQ(view.viewGeometry().extent().height(), view.viewport()->height());

    // A landscape image fitted to its height needs the horizontal bar, which takes its room first.
    view.setImage(QImage(2000, 500, QImage::Format_RGB32));
    view.fitToHeight();
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible());
    EXPECT_EQ(view.viewGeometry().extent().height(), view.viewport()->height());
    view.fit();
    EXPECT_DOUBLE_EQ(view.zoom(), 100.0 * 400 / 2000);
    EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
}

TEST_F(ViewTest, ZoomAndScrollStayInStepWithTheScrollBars) {
    view.setImage(QImage(1000, 800, QImage::Format_RGB32));
    view.setZoom(200);
    view.setScrollPosition(QPoint(700, 650));
    EXPECT_EQ(view.horizontalScrollBar()->value(), 700);
    EXPECT_EQ(view.verticalScrollBar()->value(), 650);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 2000 - view.viewport()->width());
    // Moving a bar scrolls the view.
    view.verticalScrollBar()->setValue(100);
    EXPECT_EQ(view.scrollPosition(), QPoint(700, 100));
    EXPECT_EQ(view.viewToBitmap(QPoint(0, 0)), QPoint(350, 50));
    // Zoom limits and the ideal size.
    view.setZoom(0);
    EXPECT_DOUBLE_EQ(view.zoom(), imageview::kMinZoom);
    view.setZoom(150);
    EXPECT_EQ(view.idealSize(), QSize(1501, 1201));
}

TEST_F(ViewTest, WheelZoomKeepsTheBitmapPointUnderTheCursor) {
    view.setImage(QImage(3000, 3000, QImage::Format_RGB32));
    view.setWheelZoomAboutCursor(true);
    struct Step {
        QPoint at;
        int delta;
    };
    const Step steps[] = {
        {{123, 77}, 120}, {{123, 77}, 240}, {{300, 40}, -120}, {{10, 250}, -360}, {{200, 150}, 120}};
    view.setZoom(100);
    view.setScrollPosition(QPoint(1000, 1000));
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.at.x() << "," << s.at.y() << " delta " << s.delta);
        const double before = view.zoom();
        const QPointF under = view.viewToBitmapF(QPointF(s.at) + QPointF(0.5, 0.5));
        viewtest::wheel(view.viewport(), s.at, s.delta);
        EXPECT_NEAR(view.zoom(), before * std::pow(ImageView::kWheelZoomStep, s.delta / 120.0), 1e-9);
        const QPointF after = view.viewToBitmapF(QPointF(s.at) + QPointF(0.5, 0.5));
        EXPECT_NEAR(after.x(), under.x(), 0.5 / (view.zoom() / 100) + 1e-9);
        EXPECT_NEAR(after.y(), under.y(), 0.5 / (view.zoom() / 100) + 1e-9);
    }
}

TEST_F(ViewTest, WheelZoomsAboutTheCentreByDefault) {
    view.setImage(QImage(3000, 3000, QImage::Format_RGB32));
    view.setZoom(100);
    view.setScrollPosition(QPoint(1000, 1000));
    const QPoint centre(view.viewport()->width() / 2, view.viewport()->height() / 2);
    const QPointF middle = view.viewToBitmapF(QPointF(centre) + QPointF(0.5, 0.5));
    const QPointF corner = view.viewToBitmapF(QPointF(20.5, 20.5));
    viewtest::wheel(view.viewport(), QPoint(20, 20), 120);
    EXPECT_NEAR(view.zoom(), 120.0, 1e-9);
    EXPECT_NEAR(view.viewToBitmapF(QPointF(centre) + QPointF(0.5, 0.5)).x(), middle.x(), 0.5);
    EXPECT_GT(std::abs(view.viewToBitmapF(QPointF(20.5, 20.5)).x() - corner.x()), 10.0);
}

namespace {

// A view whose hooks mark squares and note their calls.
class HookedView : public ImageView {
public:
    int calls = 0;
    QRect lastArea;
    QStringList order;

protected:
    void paintOverImage(QPainter& painter, const QRect& area) override {
        ++calls;
        lastArea = area;
        order << "image";
        painter.fillRect(QRect(bitmapToView(QPoint(2, 2)), QSize(6, 6)), QColor(255, 0, 0));
    }
    void paintOverLayer(QPainter& painter, int layer, const QRect&) override {
        order << QString::number(layer);
        // Two squares after the base: one beside the layer above, one that the layer above covers.
        if (layer == 0) {
            painter.fillRect(QRect(bitmapToView(QPoint(40, 40)), QSize(6, 6)), QColor(0, 255, 0));
            painter.fillRect(QRect(bitmapToView(QPoint(60, 60)), QSize(6, 6)), QColor(0, 255, 0));
        }
    }
};

} // namespace

TEST(ViewHook, PaintHookDrawsOverTheImage) {
    viewtest::app();
    HookedView view;
    view.resize(200, 150);
    view.show();
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(qRgb(0, 0, 255));
    view.setImage(img);
    view.setZoom(200);
    view.setScrollPosition(QPoint(0, 0));
    const int before = view.calls;
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(view.calls, before + 1);
    EXPECT_EQ(view.lastArea, QRect(QPoint(0, 0), view.viewport()->size()));
    // The hook's square lies over the image; the image shows beside it.
    const QPoint mark = view.bitmapToView(QPoint(2, 2));
    EXPECT_EQ(shot.pixel(mark + QPoint(1, 1)), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(mark + QPoint(8, 8)), qRgb(0, 0, 255));

    // With a layer above the base, what is painted after the base lies under that layer.
    QImage top(20, 20, QImage::Format_RGB32);
    top.fill(qRgb(255, 255, 0));
    view.addLayer(top, QPoint(55, 55));
    view.order.clear();
    const QImage layered = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(view.order, QStringList({"0", "1", "image"}));
    EXPECT_EQ(layered.pixel(view.bitmapToView(QPoint(41, 41))), qRgb(0, 255, 0));
    EXPECT_EQ(layered.pixel(view.bitmapToView(QPoint(61, 61))), qRgb(255, 255, 0));
}

TEST_F(ViewTest, ZoomFilterSmoothsAReducedImage) {
    // Alternate black and white columns reduced to half: without a filter every other column shows,
    // with one they blend to grey.
    QImage stripes(200, 100, QImage::Format_RGB32);
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 100; ++y)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    view.setImage(stripes);
    view.setZoom(50);
    const QPoint inside = view.bitmapToView(QPoint(100, 50));
    QImage shot = view.viewport()->grab().toImage();
    EXPECT_EQ(qGray(shot.pixel(inside)), 0);
    view.setZoomFilter(imaging::ResampleFilter::Bilinear);
    shot = view.viewport()->grab().toImage();
    EXPECT_NEAR(qGray(shot.pixel(inside)), 128, 30);

    // A delayed filter waits until the view stands still after a zoom.
    view.setDelayedZoomFilter(true);
    view.setZoom(49);
    view.setZoom(50);
    const QPoint again = view.bitmapToView(QPoint(100, 50));
    EXPECT_EQ(qGray(view.viewport()->grab().toImage().pixel(again)), 0);
    QTest::qWait(ImageView::kDelayedFilterMs + 150);
    EXPECT_NEAR(qGray(view.viewport()->grab().toImage().pixel(again)), 128, 30);
}
