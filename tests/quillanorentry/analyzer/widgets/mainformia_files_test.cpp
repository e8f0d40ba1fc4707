// The analyzer window's files under the offscreen platform: Separate of an analysed plate into the
// waiting images, vector and frame files, the scan itself, saved cut-outs, screenshots, printing and
// the scale.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDirIterator>
#include <QGuiApplication>
#include <QFile>
#include <QRegularExpression>

#include "analyzertestsupport.h"
#include "platform/imaging/imageio.h"
#include "quillanorentry/mask/waitingimages.h"
#include "quillanorentry/analyzer/vectview/vectobjects.h"

using namespace analyzer;
using namespace analyzer::widgets;
using analyzerwindowtest::AnalyzerFixture;

namespace {

// Lists every file below the folder by recursion, as paths relative to it such as
// "Texts/AllTextsTaf012a.png". The list is sorted, so comparisons with fixed lists do not depend
// on directory order.
QStringList filesIn(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Does the same as the edit tests' fixture helper, for tests here that use the plain
// AnalyzerFixture.
int addBox(TImageEnVectModel& model, MyObjKind kind, int l, int t, int r, int b) {
    VectorObject o;
    o.myKind = kind;
    o.left = l, o.top = t, o.right = r, o.bottom = b;
    return vectview::addVectorObject(model, o);
}

TEST(AnalyzerWindowFiles, AnAnalysedPlateIsSeparatedIntoWaitingImagesAndTheWindowCloses) {
    analyzertest::PlateOptions o = AnalyzerFixture::smallPlate();
    // A plate of three rows gives several figures, so labels and links between them can be
    // counted.
    o.rows = 3;
    AnalyzerFixture f(o);
    f.settings.workMode = WorkMode::Automatic;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".tif")));
    f.trigger("Analyze");
    const int figures = int(f.plate.figures.size());
    EXPECT_EQ(f.counter(3), figures);     // Polygons
    EXPECT_EQ(f.counter(5), figures);     // OCRLabels
    // Links are expected for at least all figures but one, which is why this is GE rather than EQ.
    EXPECT_GE(f.counter(9), figures - 1); // Links
    EXPECT_EQ(f.counter(7), int(f.plate.complexLabels.size()));

    f.trigger("Separate");
    // After Separate the window is hidden, with one write and one load through the hooks.
    EXPECT_FALSE(f.w().isVisible());
    EXPECT_EQ(f.hooks.written, 1);
    EXPECT_EQ(f.hooks.loads, 1);
    const QStringList files = filesIn(f.path("Temp"));
    int images = 0, strips = 0;
    for (const QString& name : files) {
        // Each figure gets a PNG named with a four-digit number and "_00". At least all figures
        // but one also get a TIF strip.
        images += QRegularExpression("^Taf012aImageObject\\d{4}_00\\.png$").match(name).hasMatch();
        strips += QRegularExpression("^Taf012aImageObject\\d{4}_00\\.tif$").match(name).hasMatch();
    }
    EXPECT_EQ(images, figures) << files.join(" ").toStdString();
    EXPECT_GE(strips, figures - 1);
    EXPECT_TRUE(files.contains("Texts/AllTextsTaf012a.png"));
    // The mask takes every figure as a waiting image, the first with its number label beside it.
    const std::vector<WaitingImage> waiting = ListLoadableTempImages(f.path("Temp"), 100);
    // Every figure has to come back as a waiting image, and the first one's label file has to
    // exist next to it.
    ASSERT_EQ(int(waiting.size()), figures);
    EXPECT_TRUE(QFile::exists(ObjectLabelOf(waiting.front().path)));
    EXPECT_TRUE(f.messages.shown().empty()) << f.messages.texts().join("|").toStdString();
}

TEST(AnalyzerWindowFiles, SeparateWithoutObjectsSaysSoAndAShortPolygonIsNamed) {
    AnalyzerFixture f;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    f.trigger("Separate");
    // An empty model gives exactly the kNothingToSeparate message. The window then stays open and
    // nothing is loaded.
    ASSERT_EQ(f.messages.shown().size(), 1u);
    EXPECT_EQ(f.messages.texts()[0], kNothingToSeparate);
    EXPECT_TRUE(f.w().isVisible());
    EXPECT_EQ(f.hooks.loads, 0);

    addBox(f.model(), MyObjKind::myiekImgObj, 100, 100, 300, 260);
    // The three-point polygon is expected to be reported by its name and first point. Separation
    // still goes ahead, writing the box as image 0001.
    VectorObject tri;
    tri.kind = DrawKind::Polyline;
    tri.myKind = MyObjKind::myiekImgObjPolygon;
    tri.points = {{400, 400}, {500, 400}, {450, 480}};
    tri.name = "ImgObj007";
    vectview::addVectorObject(f.model(), tri);
    f.trigger("Separate");
    ASSERT_EQ(f.messages.shown().size(), 2u);
    EXPECT_TRUE(f.messages.texts()[1].contains("ImgObj007 at 400, 400"));
    EXPECT_TRUE(QFile::exists(f.path("Temp/Taf012aImageObject0001_00.png")));
    EXPECT_EQ(f.hooks.written, 1);
    EXPECT_EQ(f.hooks.loads, 1);
    EXPECT_FALSE(f.w().isVisible());
}

TEST(AnalyzerWindowFiles, VectorFileRoundTripKeepsHandDrawnLinks) {
    AnalyzerFixture f;
    f.settings.workMode = WorkMode::Automatic;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    f.trigger("Analyze");
    const int objects = f.model().ObjectCount();
    const int links = f.counter(9);
    ASSERT_GT(links, 0);
    // The vector file sits next to the scan, named after it with the .qiavf ending.
    f.trigger("Save Vectors");
    ASSERT_TRUE(QFile::exists(f.path("Scans/Taf012a.qiavf")));
    f.trigger("Remove All");
    EXPECT_EQ(f.model().ObjectCount(), 0);
    f.trigger("Load Vectors");
    EXPECT_EQ(f.model().ObjectCount(), objects);
    EXPECT_EQ(f.counter(9), links);
    // Loading restores the links and sets ManualLinks. It also puts the file's path at the end of
    // the window title.
    EXPECT_TRUE(f.w().pipeline().ManualLinks);
    EXPECT_TRUE(f.w().windowTitle().endsWith(f.path("Scans/Taf012a.qiavf")));

    // A foreign file: said so, the objects stay.
    QFile foreign(f.path("Scans/Taf012a.qiavf"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("something else");
    foreign.close();
    f.trigger("Load Vectors");
    EXPECT_EQ(f.model().ObjectCount(), objects);
    EXPECT_EQ(f.messages.shown().size(), 1u);
}

TEST(AnalyzerWindowFiles, SaveTiffAsksAndRewritesTheScanItOpened) {
    AnalyzerFixture f;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".tif")));
    QImage original;
    imaging::IOParams params;
    ASSERT_TRUE(imaging::readImageFile(f.scan(".tif"), original, params));
    f.trigger("Rotate L.");
    // Answered No, the file on disk keeps its old size. Answered Yes, it is rewritten rotated, as
    // a 1-bit CCITT G4 TIFF.
    f.messages.answer({dialogs::Button::No});
    f.trigger("Save Tiff");
    QImage now;
    ASSERT_TRUE(imaging::readImageFile(f.scan(".tif"), now, params));
    EXPECT_EQ(now.size(), original.size());
    f.messages.answer({dialogs::Button::Yes});
    f.trigger("Save Tiff");
    ASSERT_TRUE(imaging::readImageFile(f.scan(".tif"), now, params));
    EXPECT_EQ(now.size(), original.size().transposed());
    EXPECT_EQ(params.bitsPerSample, 1);
    EXPECT_EQ(params.tiffCompression, imaging::TiffCompression::CcittG4);
    EXPECT_EQ(f.messages.unexpected(), 0);
}

TEST(AnalyzerWindowFiles, SaveImagesWritesTheCutOutsIntoTheChosenFolder) {
    AnalyzerFixture f;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    addBox(f.model(), MyObjKind::myiekImgObj, 100, 100, 300, 260);
    // This 30 by 30 box is left out, so only the large box and the polygon are written, as 0001
    // and 0002.
    addBox(f.model(), MyObjKind::myiekImgObj, 10, 10, 40, 40); // not above the minimum size
    VectorObject poly;
    poly.kind = DrawKind::Polyline;
    poly.myKind = MyObjKind::myiekImgObjPolygon;
    poly.points = {{400, 400}, {500, 400}, {500, 480}, {400, 480}};
    vectview::addVectorObject(f.model(), poly);
    QDir(f.dir.path()).mkpath("Out");
    f.prompts.folder = f.path("Out");
    f.trigger("Save Images");
    EXPECT_EQ(filesIn(f.path("Out")),
              QStringList({"ImageObjectTaf012a0001.png", "ImageObjectTaf012a0002.png"}));
    QImage second;
    imaging::IOParams params;
    ASSERT_TRUE(imaging::readImageFile(f.path("Out/ImageObjectTaf012a0002.png"), second, params));
    // The polygon's cut-out is 500 - 400 = 100 wide and 480 - 400 = 80 high.
    EXPECT_EQ(second.size(), QSize(100, 80));
    EXPECT_TRUE(f.w().isVisible());
    // Save Images writes only into the chosen folder; Temp stays empty.
    EXPECT_EQ(filesIn(f.path("Temp")), QStringList());
    // Saving again asks before replacing.
    f.messages.answer({dialogs::Button::No});
    f.trigger("Save Images");
    EXPECT_EQ(f.messages.shown().back().type, dialogs::MsgType::Confirmation);
    EXPECT_EQ(f.messages.unexpected(), 0);
}

TEST(AnalyzerWindowFiles, ScreenShotsAreNumberedInTheProgramsFolder) {
    AnalyzerFixture f;
    f.w().show();
    f.trigger("ScreenShot");
    f.trigger("ScreenShot");
    const QString folder = f.path("Data/QuillanorEntry/ScreenShots");
    // Each shot gets the next four-digit number, and a shot has the window's size.
    EXPECT_EQ(filesIn(folder), QStringList({"ScreenShot.0001.png", "ScreenShot.0002.png"}));
    QImage shot;
    imaging::IOParams params;
    ASSERT_TRUE(imaging::readImageFile(folder + "/ScreenShot.0001.png", shot, params));
    EXPECT_EQ(shot.size(), f.w().size());
}

TEST(AnalyzerWindowFiles, PrintGivesOnePageAndAMessageWithoutAPrinter) {
    AnalyzerFixture f;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    addBox(f.model(), MyObjKind::myiekImgObj, 100, 100, 300, 260);
    // Without a printer, the first Print only shows a message that begins "No printer is set up".
    f.trigger("Print"); // no printer is set up
    ASSERT_EQ(f.messages.shown().size(), 1u);
    EXPECT_TRUE(f.messages.texts()[0].startsWith("No printer is set up"))
        << f.messages.texts()[0].toStdString();
    // The messages are reset so that the check below sees only what the second Print shows.
    f.messages = dialogs::ScriptedMessages{};
    f.prompts.pdf = f.path("page.pdf");
    f.trigger("Print");
    QFile pdf(f.prompts.pdf);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Only "/Type /Page" followed by a newline, return or space is counted, so "/Type /Pages" is
    // not. The PDF must hold exactly one page.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
    EXPECT_TRUE(f.messages.shown().empty());
}

TEST(AnalyzerWindowFiles, TheScaleIsSavedFromTheSelectionOpenedAndRemoved) {
    AnalyzerFixture f;
    f.settings.AutoRotateScale = true;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    // Without a selection the user is told to make one.
    f.trigger("Save Scale");
    // Without a selection, Save Scale only shows one message.
    ASSERT_EQ(f.messages.shown().size(), 1u);
    // The corners are inclusive: x 100 to 399 and y 200 to 239 give 300 by 40, the size later
    // found on the clipboard and in Scale.Width.
    f.w().ImageEnVect1->selectRect(QPoint(100, 200), QPoint(399, 239));
    const QString file = f.path("Temp/Scale/ActualScale01.png");
    f.prompts.saveFile = file;
    // The clipboard is filled with a 3 by 3 image first, so finding 300 by 40 there afterwards
    // shows the command replaced it.
    QGuiApplication::clipboard()->setImage(QImage(3, 3, QImage::Format_RGB32));
    f.trigger("Save Scale");
    // It went through the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(300, 40));
    EXPECT_TRUE(f.prompts.asked.last().endsWith(file));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(imaging::Scale.ScaleFile, "ActualScale01.png");
    EXPECT_EQ(imaging::Scale.Width, 300u);
    // With AutoRotateScale set, a rotated copy of the scale is also written and named in Scale.
    EXPECT_FALSE(imaging::Scale.RotatedScaleFile.isEmpty());
    EXPECT_TRUE(QFile::exists(f.path("Temp/Scale/") + imaging::Scale.RotatedScaleFile));
    EXPECT_TRUE(f.w().ImageEnView4->isVisible());

    // Removing the scale clears its file name and hides ImageEnView4.
    f.trigger("Remove Scale");
    EXPECT_TRUE(imaging::Scale.ScaleFile.isEmpty());
    EXPECT_FALSE(f.w().ImageEnView4->isVisible());

    f.prompts.openFile = file;
    f.trigger("Open Scale");
    EXPECT_EQ(imaging::Scale.ScaleFile, "ActualScale01.png");
    EXPECT_EQ(imaging::Scale.Height, 40u);
    EXPECT_TRUE(f.w().ImageEnView4->isVisible());
    // The count stays at 1: after the first no-selection message, saving, removing and opening add
    // none.
    EXPECT_EQ(f.messages.shown().size(), 1u);
}

TEST(AnalyzerWindowFiles, PaintShopEditsTheScanAndOpensItAgain) {
    AnalyzerFixture f;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    addBox(f.model(), MyObjKind::myiekImgObj, 100, 100, 300, 260);
    // The edit hook stands in for the outside editor and writes a white 50 by 60 image over the
    // scan.
    f.hooks.onEdit = [&](const QString& path) {
        QImage edited(50, 60, QImage::Format_RGB32);
        edited.fill(Qt::white);
        ASSERT_TRUE(imaging::writeImageFile(path, edited, imaging::IOParams{}));
    };
    f.trigger("PaintShop");
    EXPECT_EQ(f.hooks.edited, QStringList({f.scan(".png")}));
    EXPECT_EQ(f.w().ImageEnVect1->image().size(), QSize(50, 60));
    // After the edit the scan is opened again at the new size, and the objects drawn before are
    // gone.
    EXPECT_EQ(f.model().ObjectCount(), 0);
}

} // namespace
