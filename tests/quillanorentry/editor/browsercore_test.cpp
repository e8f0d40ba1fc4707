// The browser's rules: root folder, thumbnails, selection text, double click and turning in place.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "editortestsupport.h"
#include "platform/imaging/imageio.h"
#include "quillanorentry/editor/browsercore.h"

using namespace editor;

// The root ends just after the folder that holds the marker and keeps its trailing separator; a
// path without the marker comes back whole, and both separator styles work.
TEST(BrowserRules, RootKeepsTheFolderAboveImages) {
    EXPECT_EQ(browserRootFor("D:\\Data\\Images\\User1", "\\Images"), "D:\\Data\\");
    EXPECT_EQ(browserRootFor("D:\\Pictures", "\\Images"), "D:\\Pictures");
    EXPECT_EQ(browserRootFor("/home/u/Data/Images/User1", "/Images"), "/home/u/Data/");
    // At most 100 characters go.
    const QString tail(150, 'x');
    // The input has 10 + 150 = 160 characters and the expected root 3 + 57 = 60, so exactly 100
    // are dropped even though more than that follow the marker.
    EXPECT_EQ(browserRootFor("/a/Images/" + tail, "/Images"), "/a/" + QString(57, 'x'));
    EXPECT_EQ(imagesRootForWorkbook("/jobs/AB.xls"), "/jobs/");
}

TEST(BrowserRules, ThumbnailsSelectionAndDoubleClick) {
    // Above 10 the side is 7 times the first argument whatever the second (11 → 77, 50 → 350, 100
    // → 700); at 10 the second argument, 150, comes back.
    EXPECT_EQ(thumbnailSideFor(50, 150), 350);
    EXPECT_EQ(thumbnailSideFor(10, 150), 150);
    EXPECT_EQ(thumbnailSideFor(11, 150), 77);
    EXPECT_EQ(thumbnailSideFor(100, 150), 700);
    EXPECT_EQ(selectionCountText(3, " item(s) selected."), "3 item(s) selected.");
    // Extensions match without regard to case; only the last one counts, so x.png.bak and a bare
    // name stay out.
    for (const char* image :
         {"/d/x.gif", "/d/x.tif", "/d/x.PNG", "/d/x.jpg", "/d/x.JPEG", "/d/x.Tiff", "/d/x.bmp"})
        EXPECT_TRUE(opensInEditor(image)) << image;
    for (const char* other : {"/d/folder", "/d/notes.txt", "/d/x.png.bak", "/d/png"})
        EXPECT_FALSE(opensInEditor(other)) << other;
}

TEST(BrowserRules, TurningInPlaceKeepsDepthAndResolution) {
    QTemporaryDir dir;
    QImage mono(8, 3, QImage::Format_Mono);
    mono.setColor(0, qRgb(255, 255, 255));
    mono.setColor(1, qRgb(0, 0, 0));
    mono.fill(0);
    mono.setPixel(0, 0, 1);
    imaging::IOParams p;
    p.dpiX = p.dpiY = 600;
    const QString file = dir.filePath("plate.tif");
    ASSERT_TRUE(imaging::writeImageFile(file, mono, p));
    // A turn of −90 is a right turn: the 8 × 3 plate comes back 3 × 8, still 1 bit at 600 dpi, and
    // a missing file gives false.
    ASSERT_TRUE(turnFileInPlace(file, -90));
    QImage back;
    imaging::IOParams bp;
    ASSERT_TRUE(imaging::readImageFile(file, back, bp));
    EXPECT_EQ(back.size(), QSize(3, 8));
    EXPECT_EQ(bp.bitsPerSample, 1);
    EXPECT_EQ(bp.dpiX, 600);
    EXPECT_EQ(back.pixel(2, 0), qRgb(0, 0, 0)); // the black corner went to the top right
    EXPECT_FALSE(turnFileInPlace(dir.filePath("missing.png"), 90));
}
