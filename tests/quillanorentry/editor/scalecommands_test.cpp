// Scale bars: saving a scale with its turned copy, appending below, and the browser's AddScale on files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "editortestsupport.h"
#include "platform/imaging/imageio.h"
#include "quillanorentry/editor/scalecommands.h"

using namespace editor;
using editortest::gradient;

namespace {

QImage solidImage(int w, int h, QRgb colour) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// A failed read records a failure but still returns a null image, so the size checks that follow
// fail as well instead of the test stopping.
QImage readBack(const QString& path) {
    QImage img;
    imaging::IOParams p;
    EXPECT_TRUE(imaging::readImageFile(path, img, p)) << path.toStdString();
    return img;
}

class ScaleCommands : public ::testing::Test {
protected:
    QApplication& app = editortest::app();
    QTemporaryDir dir;
    QString write(const QString& name, const QImage& img) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(imaging::writeImageFile(path, img, imaging::IOParams{}));
        return path;
    }
};

} // namespace

// With turning on, saveScale fills the scale with the file name relative to ScaleDir and the bar's
// size. It names the turned copy with "_90°" before the extension and writes it with width and
// height swapped, 200×40 becoming 40×200; the same image also comes back through the last
// argument.
TEST_F(ScaleCommands, SaveScaleWritesPlainAndTurnedCopies) {
    imaging::TScale scale;
    QImage turned;
    const QString path = dir.filePath("ActualScale01.png");
    ASSERT_TRUE(
        saveScale(solidImage(200, 40, qRgb(0, 0, 0)), path, true, qRgb(255, 255, 255), scale, &turned));
    EXPECT_EQ(scale.ScaleFile, "ActualScale01.png");
    EXPECT_EQ(QDir(scale.ScaleDir), QDir(dir.path()));
    EXPECT_EQ(scale.Width, 200u);
    EXPECT_EQ(scale.Height, 40u);
    EXPECT_EQ(scale.RotatedScaleFile, QString::fromUtf8("ActualScale01_90°.png"));
    EXPECT_EQ(readBack(path).size(), QSize(200, 40));
    EXPECT_EQ(readBack(dir.filePath(scale.RotatedScaleFile)).size(), QSize(40, 200));
    EXPECT_EQ(turned.size(), QSize(40, 200));

    // With turning off, a turned copy's name already in the scale is left as it was, not cleared.
    imaging::TScale off;
    off.RotatedScaleFile = "kept.png";
    ASSERT_TRUE(
        saveScale(solidImage(20, 4, qRgb(0, 0, 0)), dir.filePath("b.png"), false, qRgb(255, 255, 255), off));
    EXPECT_EQ(off.RotatedScaleFile, "kept.png");
}

// The result is 200 + 1 + 40 = 241 rows high. Row 200 is a strip in the view's background colour,
// and the bar starts at (1, 201), so column 0 beside it is background too.
TEST_F(ScaleCommands, AddScaleAppendsBelowWithABackgroundStrip) {
    const QString bar = write("bar.png", solidImage(200, 40, qRgb(255, 0, 0)));
    imageview::ImageView view;
    view.setBackground(qRgb(0, 255, 0));
    view.setImage(solidImage(300, 200, qRgb(0, 0, 255)));
    ASSERT_TRUE(appendImageBelow(view, bar));
    EXPECT_EQ(view.image().size(), QSize(300, 241));
    EXPECT_EQ(view.image().pixel(1, 201), qRgb(255, 0, 0));
    EXPECT_EQ(view.image().pixel(0, 201), qRgb(0, 255, 0));
    EXPECT_EQ(view.image().pixel(5, 200), qRgb(0, 255, 0));
    EXPECT_EQ(view.layerCount(), 1);
    // The append is a single undo step.
    view.undo(); // one step takes the whole append back
    EXPECT_EQ(view.image().size(), QSize(300, 200));
    EXPECT_FALSE(appendImageBelow(view, dir.filePath("missing.png")));
    EXPECT_EQ(view.image().size(), QSize(300, 200));
}

TEST_F(ScaleCommands, BrowserAddScalePlacesPlainOrTurnedScale) {
    imaging::TScale scale;
    ASSERT_TRUE(saveScale(solidImage(200, 40, qRgb(255, 0, 0)), dir.filePath("s.png"), true,
                          qRgb(255, 255, 255), scale));
    // Traced: 1000×800 takes the plain bar centred below, (1000 − 200) / 2 = 400 and 800 + 1 =
    // 801. 150×400 with turning takes the 40×200 copy to the right, at 150 + 1 = 151 and (400 −
    // 200) / 2 = 100. Without turning, the 200-wide bar is wider than the image, so the result
    // grows to 1 + 200 = 201 wide and 400 + 1 + 40 = 441 high.
    struct Case {
        int w, h;
        bool autoRotate;
        QSize size;
        QPoint scaleAt; // top-left pixel of the scale in the result
    } cases[] = {
        {1000, 800, true, {1000, 841}, {400, 801}},
        {150, 400, true, {191, 400}, {151, 100}},
        {150, 400, false, {201, 441}, {1, 401}},
    };
    for (const Case& c : cases) {
        const QString file = write("fig.png", solidImage(c.w, c.h, qRgb(0, 0, 255)));
        // Starting from true shows that addScaleToFile sets the flag itself.
        bool skipped = true;
        ASSERT_TRUE(addScaleToFile(file, scale, c.autoRotate, skipped));
        EXPECT_FALSE(skipped);
        const QImage out = readBack(file);
        EXPECT_EQ(out.size(), c.size) << c.w << "x" << c.h;
        EXPECT_EQ(out.pixel(c.scaleAt), qRgb(255, 0, 0)) << c.w << "x" << c.h;
        EXPECT_EQ(out.pixel(c.scaleAt - QPoint(1, 1)), qRgb(255, 255, 255)) << c.w << "x" << c.h;
    }
}

// Both a scale with no file and a scale whose file is missing still count as success, with skipped
// set; the figure's size and modification time stay unchanged.
TEST_F(ScaleCommands, BrowserAddScaleWithoutAScaleChangesNoFile) {
    const QString file = write("fig.png", solidImage(30, 20, qRgb(0, 0, 255)));
    const QDateTime before = QFileInfo(file).lastModified();
    imaging::TScale none;
    none.ScaleDir = dir.path();
    bool skipped = false;
    ASSERT_TRUE(addScaleToFile(file, none, true, skipped));
    EXPECT_TRUE(skipped);
    none.ScaleFile = "gone.png";
    ASSERT_TRUE(addScaleToFile(file, none, true, skipped));
    EXPECT_TRUE(skipped);
    EXPECT_EQ(readBack(file).size(), QSize(30, 20));
    EXPECT_EQ(QFileInfo(file).lastModified(), before);
}

// changeScaleFromFile takes the name and size from the file and writes the turned copy only when
// none exists yet.
TEST_F(ScaleCommands, BrowserChangeScaleTakesSizeAndMakesTheTurnedCopyOnce) {
    const QString path = write("bar.png", solidImage(60, 10, qRgb(0, 0, 0)));
    imaging::TScale scale;
    ASSERT_TRUE(changeScaleFromFile(path, scale));
    EXPECT_EQ(scale.ScaleFile, "bar.png");
    EXPECT_EQ(scale.Width, 60u);
    EXPECT_EQ(scale.Height, 10u);
    const QString rotated = dir.filePath(scale.RotatedScaleFile);
    EXPECT_EQ(readBack(rotated).size(), QSize(10, 60));
    // An existing turned copy is kept as it is.
    ASSERT_TRUE(imaging::writeImageFile(rotated, solidImage(3, 3, qRgb(1, 1, 1)), imaging::IOParams{}));
    ASSERT_TRUE(changeScaleFromFile(path, scale));
    EXPECT_EQ(readBack(rotated).size(), QSize(3, 3));
    // removeScale clears both names, so scalePath then gives an empty path.
    removeScale(scale, true);
    EXPECT_TRUE(scale.ScaleFile.isEmpty() && scale.RotatedScaleFile.isEmpty());
    EXPECT_TRUE(scalePath(scale).isEmpty());
}
