// The editor's commands on an image view: saving round trips, pixel results, undo and temp names.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>

#include "editortestsupport.h"
#include "platform/imaging/imageio.h"
#include "quillanorentry/editor/editorcommands.h"

using namespace editor;
using editortest::gradient;

namespace {

// Each test gets a fresh view holding a 4 × 3 gradient, so pixel (x, y) is (10x, 10y, 77) and
// expected values below can be read off positions.
class EditorCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        view.setImage(gradient(4, 3));
    }
    // Members are built in declaration order, so the application exists before the view is
    // constructed.
    QApplication& app = editortest::app(); // before any widget
    QTemporaryDir dir;
    imageview::ImageView view;
};

// A 1-bit image with palette index 0 white and 1 black, all white but one black pixel at (1, 1).
QImage bilevel(int w, int h) {
    QImage img(w, h, QImage::Format_Mono);
    img.setColor(0, qRgb(255, 255, 255));
    img.setColor(1, qRgb(0, 0, 0));
    img.fill(0);
    img.setPixel(1, 1, 1);
    return img;
}

} // namespace

// Each file is written at 300 dpi, loaded into a view and saved again; depth, sample count,
// resolution and pixels must survive, with pixels compared as RGB32 so palette and colour formats
// can meet.
TEST_F(EditorCommands, SaveRoundTripsKeepResolutionAndDepth) {
    struct Case {
        const char* name;
        QImage image;
        int bits, samples;
    } cases[] = {{"mono.tif", bilevel(9, 5), 1, 1},
                 {"colour.png", gradient(6, 4), 8, 3},
                 {"colour.tif", gradient(6, 4), 8, 3}};
    for (const Case& c : cases) {
        const QString source = dir.filePath(QString("src_") + c.name);
        imaging::IOParams p;
        p.dpiX = 300;
        p.dpiY = 300;
        ASSERT_TRUE(imaging::writeImageFile(source, c.image, p));
        imageview::ImageView v;
        ASSERT_TRUE(v.loadFromFile(source));
        const QString target = dir.filePath(c.name);
        ASSERT_TRUE(saveViewToFile(v, target)) << c.name;
        QImage back;
        imaging::IOParams bp;
        ASSERT_TRUE(imaging::readImageFile(target, back, bp));
        EXPECT_EQ(bp.dpiX, 300) << c.name;
        EXPECT_EQ(bp.bitsPerSample, c.bits) << c.name;
        EXPECT_EQ(bp.samplesPerPixel, c.samples) << c.name;
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), c.image.convertToFormat(QImage::Format_RGB32))
            << c.name;
    }
}

TEST_F(EditorCommands, SaveMergesLayersAndDropsTheSelection) {
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    // A 2 × 2 layer at (3, 2) reaches (5, 4), past the 4 × 3 base, so the saved image grows to 5 ×
    // 4 with a red bottom-right pixel; saving also flattens the view and clears its selection.
    view.addLayer(red, QPoint(3, 2));
    view.selectRect(QPoint(0, 0), QPoint(1, 1));
    ASSERT_TRUE(saveViewToFile(view, dir.filePath("merged.png")));
    EXPECT_EQ(view.layerCount(), 1);
    EXPECT_TRUE(view.selection().isEmpty());
    QImage back;
    imaging::IOParams bp;
    ASSERT_TRUE(imaging::readImageFile(dir.filePath("merged.png"), back, bp));
    EXPECT_EQ(back.size(), QSize(5, 4));
    EXPECT_EQ(back.pixel(4, 3), qRgb(255, 0, 0));
}

TEST_F(EditorCommands, TempNameNeverHitsAWaitingImage) {
    // The proposal keeps the source's base name with .png in the temp folder; each name already
    // taken bumps a _n suffix, also for a source from another folder and type, and a bare caption
    // is used as it stands.
    const QString first = proposeTempSaveName(dir.path(), "/data/figures/Plate 3.tif");
    EXPECT_EQ(first, dir.filePath("Plate 3.png"));
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = proposeTempSaveName(dir.path(), "/data/figures/Plate 3.tif");
    EXPECT_EQ(second, dir.filePath("Plate 3_2.png"));
    QFile(second).open(QIODevice::WriteOnly);
    EXPECT_EQ(proposeTempSaveName(dir.path(), "/x/Plate 3.png"), dir.filePath("Plate 3_3.png"));
    EXPECT_EQ(proposeTempSaveName(dir.path(), "MDI Child"), dir.filePath("MDI Child.png"));
}

TEST_F(EditorCommands, TurnsAndFlipsMovePixelsAndUndoRestores) {
    const QImage original = view.image();
    rotateView(view, -90); // right turn: the top-left pixel goes to the top-right corner
    // Each turn or flip is undone before the next, so every check starts from the original 4 × 3
    // image.
    EXPECT_EQ(view.image().size(), QSize(3, 4));
    EXPECT_EQ(view.image().pixel(2, 0), original.pixel(0, 0));
    ASSERT_TRUE(view.canUndo());
    view.undo();
    EXPECT_EQ(view.image(), original);
    rotateView(view, 180);
    EXPECT_EQ(view.image().pixel(0, 0), original.pixel(3, 2));
    view.undo();
    // False mirrors left to right, bringing (3, 0) to the origin; true mirrors top to bottom,
    // bringing (0, 2) there. An angle that is no right angle widens the canvas past 4.
    flipView(view, false);
    EXPECT_EQ(view.image().pixel(0, 0), original.pixel(3, 0));
    view.undo();
    flipView(view, true);
    EXPECT_EQ(view.image().pixel(0, 0), original.pixel(0, 2));
    view.undo();
    EXPECT_EQ(view.image(), original);
    rotateView(view, 30);
    EXPECT_GT(view.image().width(), 4);
}

TEST_F(EditorCommands, SelectionCommandsTouchOnlyTheSelection) {
    const QImage original = view.image();
    // Selection corners are inclusive: (0, 0) to (1, 0) covers two pixels, so (1, 0) changes and
    // (2, 0) does not; the 0xFFFFFF mask leaves alpha out of the comparison.
    view.selectRect(QPoint(0, 0), QPoint(1, 0));
    negativeCommand(view);
    EXPECT_EQ(view.image().pixel(0, 0) & 0xFFFFFF, ~original.pixel(0, 0) & 0xFFFFFF);
    EXPECT_EQ(view.image().pixel(3, 2), original.pixel(3, 2));
    view.undo();
    colorFillCommand(view, qRgb(1, 2, 3));
    EXPECT_EQ(view.image().pixel(1, 0), qRgb(1, 2, 3));
    EXPECT_EQ(view.image().pixel(2, 0), original.pixel(2, 0));
    view.undo();
    grayCommand(view);
    const QRgb g = view.image().pixel(1, 0);
    EXPECT_TRUE(qRed(g) == qGreen(g) && qGreen(g) == qBlue(g));
    EXPECT_EQ(view.image().pixel(1, 1), original.pixel(1, 1));
}

TEST_F(EditorCommands, ResizeKeepsTopLeftAndResampleScales) {
    // Resize crops to 200 × 150 and keeps the top-left part pixel for pixel; resampling to a zero
    // width does nothing and records no undo step, while 40 × 30 scales the whole image.
    view.setImage(gradient(400, 300));
    const QImage original = view.image();
    resizeCommand(view, 200, 150);
    EXPECT_EQ(view.image().size(), QSize(200, 150));
    EXPECT_EQ(view.image().pixel(199, 149), original.pixel(199, 149));
    view.undo();
    resampleCommand(view, 0, 10, imaging::ResampleFilter::Bilinear);
    EXPECT_EQ(view.image(), original);
    EXPECT_FALSE(view.canUndo());
    resampleCommand(view, 40, 30, imaging::ResampleFilter::None);
    EXPECT_EQ(view.image().size(), QSize(40, 30));
}

TEST_F(EditorCommands, ReduceColorsByTheTypedNumber) {
    const QImage original = view.image();
    // The 12-pixel image has at most 12 colours, so a limit of 2000 leaves it untouched with no
    // undo step; a limit of 2 leaves only black and white.
    reduceColorsCommand(view, "2000");
    EXPECT_EQ(view.image(), original);
    EXPECT_FALSE(view.canUndo());
    reduceColorsCommand(view, "2");
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const QRgb p = view.image().pixel(x, y) & 0xFFFFFF;
            EXPECT_TRUE(p == 0 || p == 0xFFFFFF);
        }
    view.undo();
    reduceColorsCommand(view, "abc"); // no number counts as 0: black and white
    EXPECT_TRUE(view.canUndo());
}

TEST_F(EditorCommands, ClearAndCutUseTheBackground) {
    // Cut fills the selected pixel with the background and puts a 1 × 1 image on the clipboard;
    // clearing the selection resets the background to white, paints the selection with it and
    // drops the selection.
    view.setBackground(qRgb(10, 20, 30));
    view.selectRect(QPoint(0, 0), QPoint(0, 0));
    cutCommand(view);
    EXPECT_EQ(view.image().pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(1, 1));
    clearSelectionCommand(view);
    EXPECT_EQ(view.background(), qRgb(255, 255, 255));
    EXPECT_EQ(view.image().pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_TRUE(view.selection().isEmpty());
    clearImageCommand(view);
    EXPECT_EQ(view.image().pixel(3, 2), qRgb(255, 255, 255));
}

TEST_F(EditorCommands, PasteDrawsTheClipboardAtTheOrigin) {
    QImage blue(2, 1, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(blue);
    const QImage original = view.image();
    // The 2 × 1 clipboard lands on (0, 0) and (1, 0) only; pasting into the 2 × 2 selection
    // reaches its corner (3, 2) though the clipboard is one row high, and pixels outside stay as
    // they were.
    ASSERT_TRUE(pasteCommand(view));
    EXPECT_EQ(view.image().pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_EQ(view.image().pixel(2, 0), original.pixel(2, 0));
    view.selectRect(QPoint(2, 1), QPoint(3, 2));
    ASSERT_TRUE(pasteRectCommand(view));
    EXPECT_EQ(view.image().pixel(3, 2), qRgb(0, 0, 255));
    EXPECT_EQ(view.image().pixel(1, 1), original.pixel(1, 1));
}

TEST_F(EditorCommands, MergeMixesByTheActiveShare) {
    QImage black(4, 3, QImage::Format_RGB32);
    black.fill(Qt::black);
    QImage white(4, 3, QImage::Format_RGB32);
    white.fill(Qt::white);
    view.setImage(black);
    // The share weights the active image: 80 % of black plus 20 % of white is 0.2 × 255 = 51; a
    // null image to merge with changes nothing.
    mergeWithCommand(view, white, 80);
    EXPECT_EQ(qRed(view.image().pixel(0, 0)), 51); // 20 % of 255
    const QImage before = view.image();
    mergeWithCommand(view, QImage(), 50);
    EXPECT_EQ(view.image(), before);
}

TEST_F(EditorCommands, CopyToLayerLeavesTheBaseCurrent) {
    // Without a selection nothing is copied. With true the selected pixels leave the base, which
    // shows the background, the base stays current, the mouse moves layers, and merging puts the
    // pixels back.
    EXPECT_FALSE(copyToLayerCommand(view, false));
    view.selectRect(QPoint(1, 1), QPoint(2, 2));
    const QImage original = view.image();
    ASSERT_TRUE(copyToLayerCommand(view, true));
    EXPECT_EQ(view.layerCount(), 2);
    EXPECT_EQ(view.currentLayer(), 0);
    EXPECT_EQ(view.mouseInteract(), imageview::MouseInteract(imageview::miMoveLayers));
    EXPECT_EQ(view.image().pixel(1, 1), view.background());
    mergeLayersCommand(view);
    EXPECT_EQ(view.layerCount(), 1);
    EXPECT_EQ(view.image().pixel(1, 1), original.pixel(1, 1));
}

TEST_F(EditorCommands, ChannelSplitNamesWindowsAfterTheWindow) {
    // Captions are the window name, a space and the channel; at (2, 0) the red channel image reads
    // 20 (x × 10) and the blue one 77.
    const ChannelSplit rgb = splitChannels(view.image(), "MDIChild1", false);
    EXPECT_EQ(rgb.captions[0], "MDIChild1 Red");
    EXPECT_EQ(rgb.captions[2], "MDIChild1 Blue");
    EXPECT_EQ(qGray(rgb.images[0].pixel(2, 0)), 20);
    EXPECT_EQ(qGray(rgb.images[2].pixel(2, 0)), 77);
    const ChannelSplit hsv = splitChannels(view.image(), "W", true);
    EXPECT_EQ(hsv.captions[1], "W Saturation");
    QRgb c = 0;
    // Picking gives RGB without alpha, (30, 20, 77) at (3, 2), and fails at x = 4, one past the
    // right edge.
    EXPECT_TRUE(pickColor(view.image(), QPoint(3, 2), c));
    EXPECT_EQ(c, qRgb(30, 20, 77) & 0xFFFFFFu);
    EXPECT_FALSE(pickColor(view.image(), QPoint(4, 0), c));
}
