// Layers of the image view: bookkeeping of the current layer, coordinates, hit test and merging.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/imageview/layerstack.h"

using imageview::LayerStack;

namespace {

QImage solid(int w, int h, QRgb c) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGreen = qRgb(0, 128, 0);
const QRgb kYellow = qRgb(255, 255, 0);

} // namespace

TEST(LayerStack, CurrentLayerFollowsAddRemoveAndMove) {
    LayerStack s;
    EXPECT_EQ(s.count(), 1);
    s.setImage(0, solid(4, 3, kRed));
    EXPECT_EQ(s.add(solid(1, 1, kBlue), {1, 1}, "a"), 1);
    EXPECT_EQ(s.add(solid(1, 1, kGreen), {2, 2}, "b"), 2);
    EXPECT_EQ(s.add(solid(1, 1, kYellow), {3, 3}, "c"), 3);
    EXPECT_EQ(s.current(), 3); // a new layer becomes current

    s.setCurrent(2);
    s.move(3, 1); // c goes below b: b is now at 3
    EXPECT_EQ(s.layer(1).name, "c");
    EXPECT_EQ(s.current(), 3);
    EXPECT_EQ(s.layer(s.current()).name, "b");
    s.move(3, 1); // b goes down again
    EXPECT_EQ(s.current(), 1);
    EXPECT_EQ(s.layer(1).name, "b");

    s.setCurrent(3); // a
    s.remove(1);     // below the current one: current moves down with it
    EXPECT_EQ(s.layer(s.current()).name, "a");
    s.remove(s.current()); // the current one goes: the one below becomes current
    EXPECT_EQ(s.current(), 1);
    EXPECT_EQ(s.layer(1).name, "c");

    EXPECT_THROW(s.remove(0), std::invalid_argument);
    EXPECT_THROW(s.move(1, 0), std::invalid_argument);
    EXPECT_THROW(s.setCurrent(5), std::out_of_range);
    // The base stays at the origin at its image's size.
    s.setPosition(0, {5, 5});
    s.setSize(0, {1, 1});
    EXPECT_EQ(s.base().rect(), QRect(0, 0, 4, 3));
}

TEST(LayerStack, CoordinatesAndHitTestFollowPositionAndDisplaySize) {
    LayerStack s;
    s.setImage(0, solid(100, 80, kRed));
    const int l = s.add(solid(10, 20, kBlue), {30, 40});
    s.setSize(l, {20, 10}); // twice as wide, half as high as its image
    EXPECT_EQ(s.bitmapToLayer(l, QPointF(30, 40)), QPointF(0, 0));
    EXPECT_EQ(s.bitmapToLayer(l, QPointF(40, 45)), QPointF(5, 10));
    EXPECT_EQ(s.layerToBitmap(l, QPointF(5, 10)), QPointF(40, 45));
    EXPECT_EQ(s.layerPixelAt(l, QPointF(49.9, 49.9)), QPoint(9, 19));

    EXPECT_EQ(s.layerAt(QPointF(30, 40)), l);
    EXPECT_EQ(s.layerAt(QPointF(49.99, 49.99)), l);
    EXPECT_EQ(s.layerAt(QPointF(50, 45)), 0);
    EXPECT_EQ(s.layerAt(QPointF(-1, 0)), -1);
    s.setVisible(l, false);
    EXPECT_EQ(s.layerAt(QPointF(35, 45)), 0);
}

TEST(LayerStack, MergeSpansEveryVisibleLayerOverTheBackground) {
    LayerStack s;
    s.setImage(0, solid(4, 3, kRed));
    s.add(solid(2, 2, kBlue), {3, 2});
    s.add(solid(1, 1, kYellow), {-1, -1});
    const int hidden = s.add(solid(9, 9, kGreen), {0, 0});
    s.setVisible(hidden, false);

    const QImage m = s.merged(kGreen);
    ASSERT_EQ(m.size(), QSize(6, 5)); // from -1 to 5 across, -1 to 4 down
    EXPECT_EQ(m.pixel(0, 0), kYellow);
    EXPECT_EQ(m.pixel(1, 0), kGreen); // background where no layer lies
    EXPECT_EQ(m.pixel(1, 1), kRed);   // the base's (0, 0)
    EXPECT_EQ(m.pixel(4, 3), kBlue);  // blue is drawn over red
    EXPECT_EQ(m.pixel(5, 4), kBlue);
    EXPECT_EQ(m.pixel(0, 4), kGreen);

    const QPoint shift = s.mergeAll(kGreen);
    EXPECT_EQ(shift, QPoint(1, 1));
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(s.current(), 0);
    EXPECT_EQ(s.base().image.pixel(4, 3), kBlue);
    EXPECT_EQ(s.base().rect(), QRect(0, 0, 6, 5));
}

TEST(LayerStack, MergeScalesALayerShownAtAnotherSize) {
    LayerStack s;
    s.setImage(0, solid(10, 10, kRed));
    QImage checker(2, 1, QImage::Format_RGB32);
    checker.setPixel(0, 0, kBlue);
    checker.setPixel(1, 0, kYellow);
    const int l = s.add(checker, {2, 2});
    s.setSize(l, {6, 3});
    const QImage m = s.merged(kGreen);
    ASSERT_EQ(m.size(), QSize(10, 10));
    EXPECT_EQ(m.pixel(2, 2), kBlue);
    EXPECT_EQ(m.pixel(7, 4), kYellow);
    EXPECT_EQ(m.pixel(8, 5), kRed);
    EXPECT_EQ(m.pixel(1, 1), kRed);
}

TEST(LayerStack, AssignRestoresLayersAndCurrent) {
    LayerStack s;
    s.setImage(0, solid(4, 3, kRed));
    s.add(solid(1, 1, kBlue), {1, 1});
    const std::vector<imageview::ViewLayer> saved = s.layers();
    s.mergeAll(kGreen);
    s.assign(saved, 1);
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(s.current(), 1);
    s.assign({}, 3);
    EXPECT_EQ(s.count(), 1);
    EXPECT_EQ(s.current(), 0);
    EXPECT_TRUE(s.base().image.isNull());
}
