// The image view on a screen of two device pixels to a view pixel (200 %): the scan is painted in
// the device's pixels, not in view pixels enlarged, and what lies over it lands where it belongs.
#include <cmath>

#include <gtest/gtest.h>

#include <QPainter>
#include <QPixmap>

#include "platform/imageview/imageview.h"
#include "viewtestsupport.h"

using imageview::ImageView;

namespace {

// Makes the application at 200 % before a fixture's members, when this file's tests are the first
// to make it (ctest runs each file on its own).
struct WithHiDpiApp {
    WithHiDpiApp() {
        if (!QCoreApplication::instance()) qputenv("QT_SCALE_FACTOR", "2");
        viewtest::app();
    }
};

// A view that marks a square of bitmap pixels over the image, in view coordinates, as a vector layer
// does: the mark covers the device pixels whose centres lie on it.
constexpr int kMarkSide = 4;
class MarkingView : public ImageView {
public:
    QPoint marked{7, 5};

protected:
    void paintOverImage(QPainter& painter, const QRect&) override {
        const QPointF a = bitmapToViewF(QPointF(marked));
        const QPointF b = bitmapToViewF(QPointF(marked + QPoint(kMarkSide, kMarkSide)));
        painter.fillRect(QRectF(a, b), QColor(255, 0, 255));
    }
};

// Paints the view rectangle into an image of scale device pixels to a view pixel, as a screen of that
// ratio receives it.
QImage paintAt(ImageView& view, const QRect& area, double scale) {
    const QSize device(static_cast<int>(std::ceil(view.viewport()->width() * scale)),
                       static_cast<int>(std::ceil(view.viewport()->height() * scale)));
    QImage shot(device, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(scale);
    shot.fill(Qt::gray);
    QPainter p(&shot);
    view.renderView(p, area);
    p.end();
    shot.setDevicePixelRatio(1);
    return shot.convertToFormat(QImage::Format_RGB32);
}

// Fails with the first device pixel that does not show the bitmap pixel under its top-left corner
// (or the background outside the image), or, where it lies inside the marked square, the mark.
testing::AssertionResult showsEveryDevicePixel(const MarkingView& view, const QImage& shot, double scale) {
    const QImage& img = view.image();
    const QRectF mark(view.bitmapToViewF(QPointF(view.marked)) * scale,
                      view.bitmapToViewF(QPointF(view.marked + QPoint(kMarkSide, kMarkSide))) * scale);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QPointF centre(x + 0.5, y + 0.5);
            if (mark.adjusted(0.5, 0.5, -0.5, -0.5).contains(centre)) {
                if (shot.pixel(x, y) != qRgb(255, 0, 255))
                    return testing::AssertionFailure()
                           << "device pixel " << x << "," << y << " lacks the mark";
                continue;
            }
            // Along the mark's edges the painter's rounding decides.
            if (mark.adjusted(-0.5, -0.5, 0.5, 0.5).contains(centre)) continue;
            const QPointF b = view.viewToBitmapF(QPointF(x, y) / scale);
            const QPoint px(imageview::floorTolerant(b.x()), imageview::floorTolerant(b.y()));
            const bool inside = QRect(QPoint(0, 0), img.size()).contains(px);
            const QRgb want = inside ? img.pixel(px) : (view.background() | 0xFF000000u);
            if (shot.pixel(x, y) != want)
                return testing::AssertionFailure()
                       << "device pixel " << x << "," << y << " shows " << std::hex << shot.pixel(x, y)
                       << " not " << want << std::dec;
        }
    return testing::AssertionSuccess();
}

class HiDpiTest : public testing::Test, public WithHiDpiApp {
protected:
    void SetUp() override {
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(200, 150);
        view.show();
        view.setImage(viewtest::patterned(400, 300));
        view.setBackground(qRgb(10, 200, 30));
    }
    MarkingView view;
};

} // namespace

// At 50 % a scan of 400 x 300 pixels fills 200 x 150 view pixels, which are 400 x 300 device
// pixels: every pixel of the scan shows, none is dropped and none doubled.
TEST_F(HiDpiTest, AScanShowsAtTheDevicesResolution) {
    ASSERT_EQ(view.viewport()->size(), QSize(200, 150));
    struct Case {
        double scale;
        double zoom;
        QPoint scroll;
    };
    const Case cases[] = {{2, 50, {0, 0}},   {2, 100, {37, 21}}, {2, 25, {0, 0}},
                          {2, 133, {51, 3}}, {1.5, 50, {0, 0}},  {1, 50, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " zoom " << c.zoom);
        view.setZoom(c.zoom);
        view.setScrollPosition(c.scroll);
        const QImage shot = paintAt(view, view.viewport()->rect(), c.scale);
        EXPECT_TRUE(showsEveryDevicePixel(view, shot, c.scale));
    }
    // At 50 % and 200 % the scan's pixels are the device's, one to one.
    view.setZoom(50);
    view.setScrollPosition({0, 0});
    const QImage shot = paintAt(view, view.viewport()->rect(), 2);
    EXPECT_EQ(shot.pixel(1, 0), view.image().pixel(1, 0));
    EXPECT_EQ(shot.pixel(0, 1), view.image().pixel(0, 1));
    EXPECT_NE(shot.pixel(1, 0), shot.pixel(0, 0));
}

// A part of the view, painted alone, shows what the whole view shows there, the image and what
// lies over it.
TEST_F(HiDpiTest, APartOfTheViewPaintsAsTheWholeViewDoes) {
    view.setZoom(75);
    view.setScrollPosition(QPoint(13, 8));
    view.marked = QPoint(40, 30);
    const QImage whole = paintAt(view, view.viewport()->rect(), 2);
    for (const QRect& area : {QRect(17, 9, 51, 33), QRect(0, 0, 1, 150), QRect(150, 100, 50, 50)}) {
        SCOPED_TRACE(testing::Message() << area.x() << "," << area.y());
        const QRect device(area.topLeft() * 2, area.size() * 2);
        EXPECT_EQ(paintAt(view, area, 2).copy(device), whole.copy(device));
    }
}

// On a screen at 200 % (Qt's scale factor 2) the widget itself paints at the device's pixels.
TEST_F(HiDpiTest, TheWidgetPaintsAtTheScreensPixelRatio) {
    if (view.viewport()->devicePixelRatio() != 2.0)
        GTEST_SKIP() << "the application was made before this file's tests; run this file alone";
    view.setZoom(50);
    view.setScrollPosition({0, 0});
    const QPixmap grabbed = view.viewport()->grab();
    ASSERT_EQ(grabbed.devicePixelRatio(), 2.0);
    const QImage shot = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(400, 300));
    EXPECT_TRUE(showsEveryDevicePixel(view, shot, 2));
}
