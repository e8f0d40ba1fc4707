// Image changes through the view and their undo and redo: whole-image and selection edits, layers,
// crop, groups, the states of a vector layer, loading and saving.
#include <stdexcept>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/imageview/imageview.h"
#include "viewtestsupport.h"

using namespace imageview;

namespace {

QImage negated(const QImage& img) {
    QImage out = img.convertToFormat(QImage::Format_RGB32);
    out.invertPixels();
    return out;
}

class EditTest : public testing::Test, public viewtest::WithApp {
protected:
    void SetUp() override {
        view.resize(300, 200);
        original = viewtest::patterned(40, 30);
        view.setImage(original);
        QObject::connect(&view, &ImageView::imageChanged, [this] { ++imageSignals; });
    }
    ImageView view;
    QImage original;
    int imageSignals = 0;
};

} // namespace

TEST_F(EditTest, UndoAndRedoAnImageChange) {
    EXPECT_FALSE(view.canUndo());
    view.changeImage(negated(original));
    EXPECT_EQ(imageSignals, 1);
    EXPECT_TRUE(view.canUndo());
    EXPECT_EQ(view.image().pixel(3, 4), negated(original).pixel(3, 4));

    ASSERT_TRUE(view.undo());
    EXPECT_EQ(view.image(), original);
    EXPECT_FALSE(view.canUndo()); // the default limit keeps one state
    EXPECT_TRUE(view.canRedo());
    EXPECT_FALSE(view.undo());

    ASSERT_TRUE(view.redo());
    EXPECT_EQ(view.image(), negated(original));
    EXPECT_FALSE(view.canRedo());
    EXPECT_EQ(imageSignals, 3);

    // A longer list walks back step by step; a new change empties the redo list.
    view.setUndoLimit(3);
    view.clearUndo();
    view.setImage(original);
    const QImage grey = original.convertToFormat(QImage::Format_Grayscale8);
    view.changeImage(grey);
    view.changeImage(negated(grey));
    view.undo();
    EXPECT_EQ(view.image(), grey);
    view.undo();
    EXPECT_EQ(view.image(), original);
    view.redo();
    view.changeImage(original.mirrored(true, false));
    EXPECT_FALSE(view.canRedo());
    view.undo();
    EXPECT_EQ(view.image(), grey);
}

TEST_F(EditTest, ProcessSelectionChangesOnlyTheSelectedPixels) {
    view.selectEllipse(QPoint(5, 5), QPoint(15, 12));
    view.processSelection(negated);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(view.image().pixel(x, y), view.selection().contains({x, y})
                                                    ? negated(original).pixel(x, y)
                                                    : original.pixel(x, y));
    view.undo();
    EXPECT_EQ(view.image(), original);
    EXPECT_FALSE(view.selection().isEmpty()); // the selection stays with an image of its size

    // An operation that fails leaves image and undo list as they were.
    view.clearUndo();
    EXPECT_THROW(
        view.processSelection([](const QImage&) -> QImage { throw std::invalid_argument("bad angle"); }),
        std::invalid_argument);
    EXPECT_EQ(view.image(), original);
    EXPECT_FALSE(view.canUndo());

    // A result of another size is taken whole, and the selection goes.
    view.processSelection([](const QImage& img) { return img.copy(0, 0, 10, 10); });
    EXPECT_EQ(view.image().size(), QSize(10, 10));
    EXPECT_TRUE(view.selection().isEmpty());
}

TEST_F(EditTest, MergeOfLayersUndoesToTheLayers) {
    QImage blue(10, 10, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    view.setBackground(qRgb(0, 255, 0));
    view.addLayer(blue, QPoint(1, 31), "scale.png"); // below the image, as an appended scale bar
    EXPECT_EQ(view.currentLayer(), 1);
    view.mergeAllLayers();
    EXPECT_EQ(view.layerCount(), 1);
    EXPECT_EQ(view.image().size(), QSize(40, 41));
    EXPECT_EQ(view.image().pixel(0, 35), qRgb(0, 255, 0));
    EXPECT_EQ(view.image().pixel(5, 35), qRgb(0, 0, 255));
    EXPECT_EQ(view.viewGeometry().imageSize(), QSize(40, 41));

    view.undo();
    EXPECT_EQ(view.layerCount(), 2);
    EXPECT_EQ(view.currentLayer(), 1);
    EXPECT_EQ(view.layers().base().image, original);
    EXPECT_EQ(view.viewGeometry().imageSize(), QSize(40, 30));
    view.redo();
    EXPECT_EQ(view.layerCount(), 1);
    EXPECT_EQ(view.image().size(), QSize(40, 41));
}

TEST_F(EditTest, SelectionToLayerIsOneUndoableStep) {
    view.setBackground(qRgb(255, 255, 255));
    view.selectRect(QPoint(4, 6), QPoint(9, 8));
    const int layer = view.copySelectionToLayer(true);
    ASSERT_EQ(layer, 1);
    EXPECT_EQ(view.currentLayer(), 0);
    EXPECT_EQ(view.layers().layer(1).position, QPoint(4, 6));
    EXPECT_EQ(view.layers().layer(1).image.size(), QSize(6, 3));
    EXPECT_EQ(view.layers().layer(1).image.pixel(0, 0), original.pixel(4, 6));
    EXPECT_EQ(view.image().pixel(4, 6), qRgb(255, 255, 255)); // cut from the base
    EXPECT_EQ(view.image().pixel(3, 6), original.pixel(3, 6));

    view.undo();
    EXPECT_EQ(view.layerCount(), 1);
    EXPECT_EQ(view.image(), original);

    // A copy leaves the base as it was; without a selection nothing happens.
    view.selectRect(QPoint(0, 0), QPoint(1, 1));
    view.copySelectionToLayer(false);
    EXPECT_EQ(view.layers().base().image, original);
    view.deselect();
    EXPECT_EQ(view.copySelectionToLayer(false), -1);
}

TEST_F(EditTest, CropKeepsTheSelectedPixels) {
    view.setBackground(qRgb(1, 2, 3));
    view.selectEllipse(QPoint(10, 10), QPoint(14, 14));
    view.cropToSelection();
    ASSERT_EQ(view.image().size(), QSize(5, 5));
    EXPECT_EQ(view.image().pixel(2, 2), original.pixel(12, 12));
    EXPECT_EQ(view.image().pixel(0, 0), qRgb(1, 2, 3)); // outside the ellipse
    EXPECT_TRUE(view.selection().isEmpty());
    view.undo();
    EXPECT_EQ(view.image(), original);

    // A rectangle keeps the pixel format.
    view.setImage(original.convertToFormat(QImage::Format_Indexed8));
    view.selectRect(QPoint(1, 1), QPoint(3, 3));
    view.cropToSelection();
    EXPECT_EQ(view.image().format(), QImage::Format_Indexed8);
    EXPECT_EQ(view.image().size(), QSize(3, 3));
}

TEST_F(EditTest, AGroupOfChangesUndoesAsOne) {
    view.setUndoLimit(5);
    {
        ImageView::UndoGroup group(view);
        view.changeImage(negated(original));
        view.addLayer(original, QPoint(50, 0));
        view.mergeAllLayers();
    }
    EXPECT_EQ(view.undoStack().undoCount(), 1);
    view.undo();
    EXPECT_EQ(view.image(), original);
    EXPECT_EQ(view.layerCount(), 1);
    // After the group each change is a step again.
    view.changeImage(negated(original));
    view.changeImage(original);
    EXPECT_EQ(view.undoStack().undoCount(), 2);
}

namespace {

// A view with a vector layer's state that it hands to the view's undo.
class ObjectsView : public ImageView {
public:
    QByteArray objects = "none";
    QByteArrayList restored;

protected:
    QByteArray captureObjectsState() const override { return objects; }
    void restoreObjectsState(const QByteArray& state) override {
        restored << state;
        objects = state;
    }
};

} // namespace

TEST(ViewObjectsUndo, ObjectStatesShareTheListWithImageStates) {
    viewtest::app();
    ObjectsView view;
    view.setUndoLimit(5);
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(qRgb(9, 9, 9));
    view.setImage(img);

    view.saveObjectsUndo("one box");
    view.objects = "two boxes";
    view.changeImage(negated(img));

    view.undo(); // the image change
    EXPECT_EQ(view.image(), img);
    EXPECT_TRUE(view.restored.isEmpty());
    view.undo(); // the objects
    EXPECT_EQ(view.restored, QByteArrayList({"one box"}));
    view.redo(); // the objects as they were before the undo
    EXPECT_EQ(view.restored.back(), "two boxes");
    view.redo();
    EXPECT_EQ(view.image(), negated(img));

    // A state taken for nothing is dropped again by its source.
    view.saveObjectsUndo("unneeded");
    view.changeImage(img);
    EXPECT_TRUE(view.discardNewestUndo(UndoSource::Objects));
    view.undo();
    EXPECT_EQ(view.image(), negated(img));
    view.undo();
    EXPECT_EQ(view.restored.back(), "two boxes");
}

TEST_F(EditTest, LoadAndSaveKeepPixelsAndResolution) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    imaging::IOParams params;
    params.dpiX = params.dpiY = 300;
    view.setIOParams(params);
    const QString path = dir.filePath("page.png");
    ASSERT_TRUE(view.saveToFile(path)) << view.saveToFile(path).message.toStdString();

    ImageView other;
    ASSERT_TRUE(other.loadFromFile(path));
    EXPECT_EQ(other.image().convertToFormat(QImage::Format_RGB32), original);
    EXPECT_EQ(other.ioParams().dpiX, 300);
    EXPECT_EQ(other.ioParams().fileType, imaging::FileType::Png);

    // A damaged file is refused with a message and changes nothing.
    QFile bad(dir.filePath("bad.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\x89PNG\r\n\x1a\n broken");
    bad.close();
    const imaging::IoResult r = other.loadFromFile(bad.fileName());
    EXPECT_FALSE(r);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(other.image().convertToFormat(QImage::Format_RGB32), original);
    EXPECT_FALSE(other.loadFromFile(dir.filePath("missing.png")));
}

TEST_F(EditTest, ANewImageOfAnotherSizeDropsTheSelectionAndBlankEmptiesTheView) {
    view.selectRect(QPoint(0, 0), QPoint(5, 5));
    view.setImage(negated(original)); // same size: the selection stays
    EXPECT_FALSE(view.selection().isEmpty());
    view.setImage(original.copy(0, 0, 8, 8));
    EXPECT_TRUE(view.selection().isEmpty());
    EXPECT_EQ(view.selection().imageSize(), QSize(8, 8));

    view.addLayer(original, QPoint(0, 0));
    view.blank();
    EXPECT_EQ(view.layerCount(), 1);
    EXPECT_TRUE(view.image().isNull());
    EXPECT_EQ(view.viewGeometry().imageSize(), QSize(0, 0));
}
