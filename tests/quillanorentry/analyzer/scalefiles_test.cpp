// The scale commands and the screenshot numbering on real folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/imaging/imageio.h"
#include "quillanorentry/analyzer/scalefiles.h"
#include "quillanorentry/analyzer/screenshots.h"

using namespace analyzer;

namespace {

// A bar whose left end is red and the rest black, so a turn can be told from a flip.
QImage bar(int w = 30, int h = 6) {
    // Paints a bar of the default 30 x 6 size black except column 0, which is red in every row.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    // After a clockwise quarter turn this red column must become row 0 of a 6 x 30 image, so the
    // turn's direction shows in a single pixel.
    for (int y = 0; y < h; ++y)
        image.setPixel(0, y, qRgb(255, 0, 0));
    return image;
}

// Converts to RGB32 whatever format the file was stored in, so that pixel() can be compared with
// qRgb values; a failed read is recorded against the path but still returns the empty image
// converted.
QImage readScale(const QString& path) {
    QImage image;
    imaging::IOParams params;
    EXPECT_TRUE(imaging::readImageFile(path, image, params).ok) << path.toStdString();
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(ScaleFiles, SaveScaleWritesTheScaleAndItsClockwiseTurnIntoANewFolder) {
    QTemporaryDir temp;
    // The Scale folder does not exist yet; the proposed name only points into it, and SaveScale
    // must create it.
    const QString file = ProposedScaleFile(temp.path());
    EXPECT_EQ(file, temp.path() + "/Scale/ActualScale01.png");
    // Each field starts with a value the save must replace, so every expectation below shows a
    // change.
    imaging::TScale scale{"old/", "old.png", "old_90°.png", 1, 1};
    ASSERT_TRUE(SaveScale(bar(), file, true, scale).ok);
    EXPECT_EQ(scale.ScaleDir, temp.path() + "/Scale/");
    EXPECT_EQ(scale.ScaleFile, "ActualScale01.png");
    EXPECT_EQ(scale.RotatedScaleFile, "ActualScale01_90°.png");
    EXPECT_EQ(scale.Width, 30u);
    EXPECT_EQ(scale.Height, 6u);
    // The turned file is found only through the updated record, so a wrong ScaleDir or
    // RotatedScaleFile fails the read as well as the size check.
    const QImage turned = readScale(scale.ScaleDir + scale.RotatedScaleFile);
    ASSERT_EQ(turned.size(), QSize(6, 30));
    // Clockwise: the red left end comes to the top.
    EXPECT_EQ(turned.pixel(3, 0), qRgb(255, 0, 0));
    EXPECT_EQ(turned.pixel(3, 29), qRgb(0, 0, 0));

    // Without turning, the old turned copy no longer belongs to the scale.
    ASSERT_TRUE(SaveScale(bar(40, 4), temp.path() + "/Scale/Other.png", false, scale).ok);
    // The width follows the new 40 x 4 bar, and the turned name is cleared because no turned copy
    // was asked for.
    EXPECT_EQ(scale.ScaleFile, "Other.png");
    EXPECT_TRUE(scale.RotatedScaleFile.isEmpty());
    EXPECT_EQ(scale.Width, 40u);
}

TEST(ScaleFiles, AScaleThatCannotBeWrittenLeavesTheRecordAsItWas) {
    QTemporaryDir temp;
    // A plain file named Scale stands where SaveScale needs a folder, so creating the folder and
    // writing fail.
    QFile blocker(temp.path() + "/Scale");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const imaging::TScale before{"d/", "s.png", "s_90°.png", 7, 8};
    imaging::TScale scale = before;
    EXPECT_FALSE(SaveScale(bar(), ProposedScaleFile(temp.path()), true, scale).ok);
    QImage preview;
    // The second failure comes from a file that does not exist; after both failures all three
    // checked fields must still equal the copy taken before.
    EXPECT_FALSE(OpenScale(temp.path() + "/missing.png", scale, preview).ok);
    EXPECT_EQ(scale.ScaleFile, before.ScaleFile);
    EXPECT_EQ(scale.RotatedScaleFile, before.RotatedScaleFile);
    EXPECT_EQ(scale.Width, before.Width);
}

TEST(ScaleFiles, OpenScaleMakesTheTurnedCopyOnlyWhenMissingAndRemoveKeepsFolderAndSize) {
    QTemporaryDir temp;
    const QString file = temp.path() + "/bar.png";
    ASSERT_TRUE(imaging::writeImageFile(file, bar(), {}).ok);
    imaging::TScale scale;
    QImage preview;
    // Opening a scale with no turned copy beside it writes one as bar_90°.png in the same folder.
    ASSERT_TRUE(OpenScale(file, scale, preview).ok);
    const QString turned = temp.path() + "/bar_90°.png";
    ASSERT_TRUE(QFile::exists(turned));
    EXPECT_EQ(scale.RotatedScaleFile, "bar_90°.png");
    EXPECT_EQ(scale.Width, 30u);
    EXPECT_EQ(preview.size(), QSize(30, 6));

    // A turned copy already there is kept as it is.
    QImage marker(5, 5, QImage::Format_RGB32);
    marker.fill(qRgb(0, 255, 0));
    ASSERT_TRUE(imaging::writeImageFile(turned, marker, {}).ok);
    ASSERT_TRUE(OpenScale(file, scale, preview).ok);
    // A 5 x 5 size proves the green marker survived the second OpenScale and was not replaced by a
    // fresh 6 x 30 turn.
    EXPECT_EQ(readScale(turned).size(), QSize(5, 5));

    // Removal clears both file names but keeps the folder and the size, as checked next.
    RemoveScale(scale);
    EXPECT_TRUE(scale.ScaleFile.isEmpty());
    EXPECT_TRUE(scale.RotatedScaleFile.isEmpty());
    EXPECT_EQ(scale.ScaleDir, temp.path() + "/");
    EXPECT_EQ(scale.Width, 30u);
}

TEST(ScreenShots, NumberFollowsTheLastListedPngAndNoScreenshotIsReplaced) {
    // NextScreenShotNumber makes the screenshot folder the current directory, so the starting
    // directory is saved and put back at the end.
    const QString cwd = QDir::currentPath();
    QTemporaryDir temp;
    struct Case {
        QStringList present;
        QString next;
    };
    // The number follows the last png in the listing: notes.txt is passed over, and a .PNG ending
    // counts, so 0012 gives 0013 even though 0002 is also present.
    const std::vector<Case> cases = {
        {{}, "0001"},
        {{"ScreenShot.0003.png", "ScreenShot.0007.png", "notes.txt"}, "0008"},
        {{"ScreenShot.0012.PNG", "ScreenShot.0002.png"}, "0013"},
    };
    int round = 0;
    for (const Case& c : cases) {
        // Each case gets its own data folder, so files left by one round cannot change the next
        // number.
        const QString data = temp.path() + "/data" + QString::number(++round);
        const QString folder = data + "/QuillanorEntry/ScreenShots/";
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& f : c.present) {
            QFile file(folder + f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QString gotFolder, number, error;
        // The program name is passed with .exe, yet the expected folder is the plain
        // QuillanorEntry, the same as when WriteScreenShot gets the bare name.
        ASSERT_TRUE(NextScreenShotNumber(data, "QuillanorEntry.exe", gotFolder, number, error));
        EXPECT_EQ(gotFolder, folder);
        EXPECT_EQ(number, c.next) << round;
        EXPECT_EQ(QDir::currentPath() + "/", folder);
    }

    // A folder that does not exist yet is made; a name that would replace a screenshot is passed over.
    const QString data = temp.path() + "/fresh";
    QString path;
    QImage capture(8, 6, QImage::Format_RGB32);
    capture.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(WriteScreenShot(capture, data, "QuillanorEntry", path).ok);
    EXPECT_EQ(path, data + "/QuillanorEntry/ScreenShots/ScreenShot.0001.png");
    // The last listed name has no number: the count starts again at 0001, which exists.
    for (const QString& f : {QStringLiteral("ScreenShot.0003.png"), QStringLiteral("zzz.png")}) {
        QFile file(data + "/QuillanorEntry/ScreenShots/" + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The last listed name, zzz.png, carries no number, so counting restarts at 0001; that file
    // exists and 0002 is taken instead, while 0003 is left alone.
    ASSERT_TRUE(WriteScreenShot(capture, data, "QuillanorEntry", path).ok);
    EXPECT_EQ(path, data + "/QuillanorEntry/ScreenShots/ScreenShot.0002.png");
    // The first pixel shows that the captured image, not an empty file, was written.
    EXPECT_EQ(readScale(path).pixel(0, 0), qRgb(10, 20, 30));
    // Restores the starting directory changed by the screenshot calls.
    QDir::setCurrent(cwd);
}

} // namespace
