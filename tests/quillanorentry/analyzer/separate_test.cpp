// Separate: which files a page gives, under which names, with which pixels, scale and failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "platform/imaging/imageio.h"
#include "quillanorentry/analyzer/scalefiles.h"
#include "quillanorentry/analyzer/separate.h"
#include "testsupport/fakeview.h"

using namespace analyzer;

namespace {

// Separate needs a GUI application object; one is made on the first call and kept for every later
// test, with the offscreen platform set before construction so no display is needed.
QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "separate_test";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static auto* instance = new QGuiApplication(argc, argv);
    return *instance;
}

// Every pixel of the scan tells where it came from.
QRgb scanPixel(int x, int y) {
    // Red holds x mod 256, green holds y mod 256, and blue holds the 256-pixel blocks, so (600,
    // 600) gives (88, 88, 34); on the 800 x 900 scan no two pixels share a colour, and any copied
    // pixel names its source.
    return qRgb(x % 256, y % 256, 16 * (x / 256) + y / 256);
}

QImage makeScan(int w = 800, int h = 900) {
    QImage scan(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            scan.setPixel(x, y, scanPixel(x, y));
    return scan;
}

// The type defaults to a box of its own; tests pass ImageObjectPoly to mark a box that only
// mirrors a polygon.
TRectangle cutBox(Real l, Real t, Real r, Real b, ObjType typ = ObjType::ImageObjectRect) {
    TRectangle box;
    box.Typ = typ;
    box.left = l, box.top = t, box.right = r, box.bottom = b;
    return box;
}

// Fills PointArr and sets count by hand to the number of points given.
TPolyline cutPoly(std::vector<TPoint> points, std::uint32_t complex = 0, std::uint32_t nextLabel = 0) {
    TPolyline p;
    p.Typ = ObjType::ImageObjectPoly;
    p.Complex = complex;
    p.NextLabel = nextLabel;
    for (const TPoint& pt : points)
        p.PointArr.push_back(pt);
    p.count = std::uint32_t(points.size());
    return p;
}

// A square with the given number of points (at least 4), corners included.
TPolyline squareWith(int points, Real x, Real y, Real size, std::uint32_t complex = 0,
                     std::uint32_t label = 0) {
    // Asking for fewer than 4 points gives a triangle, the short polygon that automatic mode
    // skips.
    if (points < 4) return cutPoly({{x, y}, {x + size, y}, {x, y + size}}, complex, label);
    // Three corners come first; the remaining points walk up the left edge from (x, y + size)
    // without reaching (x, y), so with 12 points nine lie on that edge, and the bounding box is
    // always size x size.
    std::vector<TPoint> pts{{x, y}, {x + size, y}, {x + size, y + size}};
    for (int i = 3; i < points; ++i)
        pts.push_back({x, y + size - size * (i - 3) / (points - 3)});
    return cutPoly(pts, complex, label);
}

QImage readCut(const QString& path) {
    QImage image;
    imaging::IOParams params;
    EXPECT_TRUE(imaging::readImageFile(path, image, params).ok) << path.toStdString();
    return image.convertToFormat(QImage::Format_RGB32);
}

// Lists top-level files and then those in Texts, each part sorted by name, so a whole run's output
// compares as one list.
QStringList filesIn(const QString& dir) {
    QStringList out;
    for (const QString& f : QDir(dir).entryList(QDir::Files, QDir::Name))
        out << f;
    for (const QString& f : QDir(dir + "/Texts").entryList(QDir::Files, QDir::Name))
        out << "Texts/" + f;
    return out;
}

class SeparateTest : public ::testing::Test {
protected:
    // Every test writes into its own temporary folder; the scan name starts each file name, and a
    // box needs a width or height above 50 to be cut.
    void SetUp() override {
        app();
        ASSERT_TRUE(temp.isValid());
        settings.TempDir = temp.path();
        settings.ScanName = "Taf012a";
        settings.MinImageSize = 50;
    }
    QString at(const QString& name) const { return temp.path() + "/" + name; }

    QTemporaryDir temp;
    SeparateSettings settings;
    AnalysisLists lists;
    QImage scan = makeScan();
};

TEST_F(SeparateTest, BoxesWiderOrHigherThanTheMinimumAreCutWithTheScanPixels) {
    struct Case {
        TRectangle box;
        bool written;
    };
    // Only a side above 50 counts: 40 x 40 is skipped while 40 x 60 and 51 x 10 are cut; the last
    // box is typed as a polygon's box and is not cut from the box list.
    const std::vector<Case> cases = {
        {cutBox(10, 10, 50, 50), false},                               // 40 x 40
        {cutBox(100, 100, 140, 160), true},                            // 40 x 60
        {cutBox(200, 200, 251, 210), true},                            // 51 wide
        {cutBox(300, 300, 400, 400, ObjType::ImageObjectPoly), false}, // not a box of its own
    };
    for (const Case& c : cases)
        lists.ImageObjectRects.append(c.box);
    const SeparateResult r = SeparateLists(scan, lists, settings);
    ASSERT_EQ(r.status, SeparateResult::Status::Done) << r.error.toStdString();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The number is the box's position in the list, not a count of files written, so the
        // second box is 0002 although the first was skipped.
        const QString name = "Taf012aImageObject" + QString("%1").arg(i + 1, 4, 10, QChar('0')) + "_00.png";
        EXPECT_EQ(QFile::exists(at(name)), cases[i].written) << name.toStdString();
    }
    EXPECT_EQ(r.boxCutOuts.size(), 2u);
    const QImage cut = readCut(at("Taf012aImageObject0002_00.png"));
    ASSERT_EQ(cut.size(), QSize(40, 60));
    // Each cut pixel equals the scan pixel offset by the box's top-left corner (100, 100).
    for (QPoint p : {QPoint(0, 0), QPoint(39, 59), QPoint(17, 33)})
        EXPECT_EQ(cut.pixel(p), scanPixel(100 + p.x(), 100 + p.y()));
}

TEST_F(SeparateTest, CutOutsAndLabelStripsKeepTheScansResolution) {
    settings.workMode = WorkMode::Automatic;
    // Unequal resolutions make a swapped x and y show in the written files.
    settings.dpiX = 600;
    settings.dpiY = 300;
    lists.ImageObjectRects.append(cutBox(100, 100, 140, 160));
    lists.OCRLabelRects.append(cutBox(600, 600, 640, 630));
    // NextLabel 1 ties this polygon to the first label rectangle, which adds a label strip to the
    // written files.
    lists.ImageObjectPolylines.append(squareWith(12, 200, 200, 100, 0, 1));
    const SeparateResult r = SeparateLists(scan, lists, settings);
    ASSERT_EQ(r.status, SeparateResult::Status::Done) << r.error.toStdString();
    ASSERT_GE(r.written.size(), 3); // box, polygon and its label strip
    for (const QString& file : r.written) {
        QImage image;
        imaging::IOParams params;
        ASSERT_TRUE(imaging::readImageFile(file, image, params).ok) << file.toStdString();
        EXPECT_EQ(params.dpiX, 600) << file.toStdString();
        EXPECT_EQ(params.dpiY, 300) << file.toStdString();
    }
}

TEST_F(SeparateTest, AutomaticModeNumbersPolygonsInReadingOrderSkippingShortOnesAndWritesTheirLabelStrips) {
    settings.workMode = WorkMode::Automatic;
    lists.OCRLabelRects.append(cutBox(500, 500, 530, 520));
    lists.OCRLabelRects.append(cutBox(600, 600, 640, 630));
    lists.ImageObjectPolylines.append(squareWith(3, 10, 10, 100, 0, 1));
    lists.ImageObjectPolylines.append(squareWith(12, 200, 200, 100, 0, 2));
    lists.ImageObjectPolylines.append(squareWith(4, 400, 50, 60, 0, 0));
    // From position 1 the order reads polygon 1, then 3, then 2.
    lists.ImageObjectOrder = {0, 1, 3, 2}; // the third polygon is read before the second
    const SeparateResult r = SeparateLists(scan, lists, settings);
    ASSERT_EQ(r.status, SeparateResult::Status::Done) << r.error.toStdString();
    // The triangle takes no number, so polygon 3 becomes 0001 and polygon 2 becomes 0002 with its
    // label's strip as a .tif; label 1 gets no strip because its polygon is not cut.
    EXPECT_EQ(filesIn(temp.path()),
              QStringList({"Taf012aImageObject0001_00.png", "Taf012aImageObject0002_00.png",
                           "Taf012aImageObject0002_00.tif", "Texts/AllTextsTaf012a.png"}));
    EXPECT_EQ(readCut(at("Taf012aImageObject0001_00.png")).pixel(5, 5), scanPixel(405, 55));
    const QImage strip = readCut(at("Taf012aImageObject0002_00.tif"));
    // The strip is label 2's 40 x 30 rectangle taken from (600, 600).
    ASSERT_EQ(strip.size(), QSize(40, 30));
    EXPECT_EQ(strip.pixel(3, 4), scanPixel(603, 604));
    // The short polygon is named so the user can find it.
    EXPECT_EQ(r.notCut, QStringList({"ImgObj001 at 10, 10"}));
}

TEST_F(SeparateTest, AutomaticModeCutsEveryPolygonOnceWhenTheOrderAlsoHoldsDrawnBoxes) {
    settings.workMode = WorkMode::Automatic;
    lists.ImageObjectPolylines.append(squareWith(4, 10, 10, 60));
    lists.ImageObjectPolylines.append(squareWith(4, 200, 200, 60));
    // These two boxes mirror the polygons; the order lists both them and the drawn box, yet each
    // polygon must be cut just once.
    lists.ImageObjectRects.append(cutBox(10, 10, 70, 70, ObjType::ImageObjectPoly));
    lists.ImageObjectRects.append(cutBox(200, 200, 260, 260, ObjType::ImageObjectPoly));
    lists.ImageObjectRects.append(cutBox(400, 400, 480, 480)); // drawn by the user, read first
    lists.ImageObjectOrder = {0, 3, 2, 1};
    const SeparateResult r = SeparateLists(scan, lists, settings);
    ASSERT_EQ(r.status, SeparateResult::Status::Done) << r.error.toStdString();
    EXPECT_TRUE(r.notCut.isEmpty());
    EXPECT_EQ(filesIn(temp.path()),
              QStringList({"Taf012aImageObject0001_00.png", "Taf012aImageObject0002_00.png",
                           "Taf012aImageObject0003_00.png"}));
    // The drawn box keeps number 3, its list position, while the polygons take 1 and 2 in the
    // order's sequence.
    EXPECT_EQ(readCut(at("Taf012aImageObject0003_00.png")).pixel(1, 1), scanPixel(401, 401));
    // Reading order: the second polygon first, under the first free number after the box.
    EXPECT_EQ(readCut(at("Taf012aImageObject0001_00.png")).pixel(1, 1), scanPixel(201, 201));
    EXPECT_EQ(readCut(at("Taf012aImageObject0002_00.png")).pixel(1, 1), scanPixel(11, 11));
}

TEST_F(SeparateTest, ManualModeCutsInListOrderWithoutLabelStrips) {
    lists.OCRLabelRects.append(cutBox(500, 500, 530, 520));
    lists.ImageObjectPolylines.append(squareWith(5, 10, 10, 100, 0, 1));
    lists.ImageObjectPolylines.append(squareWith(5, 300, 300, 80, 0, 1));
    // The reversed order is ignored outside automatic mode; the polygons keep their list numbers,
    // and no strip is written although both name label 1.
    lists.ImageObjectOrder = {0, 2, 1};
    ASSERT_EQ(SeparateLists(scan, lists, settings).status, SeparateResult::Status::Done);
    EXPECT_EQ(readCut(at("Taf012aImageObject0001_00.png")).pixel(1, 1), scanPixel(11, 11));
    EXPECT_EQ(readCut(at("Taf012aImageObject0002_00.png")).pixel(1, 1), scanPixel(301, 301));
    EXPECT_FALSE(QFile::exists(at("Taf012aImageObject0001_00.tif")));
}

TEST_F(SeparateTest, SubFramesPutTheComplexNumberInPolygonNamesAndComplexLabelsAreGifs) {
    lists.ComplexLabelRects.append(cutBox(700, 10, 760, 70));
    lists.ImageObjectPolylines.append(squareWith(4, 10, 10, 100, 2));
    // Without frame pieces the complex number 2 does not enter the polygon's name, and the complex
    // label rectangle is written as a 60 x 60 gif.
    const SeparateResult plain = SeparateLists(scan, lists, settings);
    ASSERT_EQ(plain.status, SeparateResult::Status::Done);
    EXPECT_EQ(filesIn(temp.path()),
              QStringList({"Taf012aComplex0001_00.gif", "Taf012aImageObject0001_00.png"}));
    const QImage label = readCut(at("Taf012aComplex0001_00.gif"));
    EXPECT_EQ(label.size(), QSize(60, 60));

    // The second run writes into a fresh folder so its names cannot mix with the first.
    QTemporaryDir framed;
    settings.TempDir = framed.path();
    lists.FramePieces.append(squareWith(4, 0, 0, 10));
    // With one frame piece present the polygon's complex number 2 is put into its name.
    ASSERT_EQ(SeparateLists(scan, lists, settings).status, SeparateResult::Status::Done);
    EXPECT_TRUE(QFile::exists(framed.path() + "/Taf012aComplex0002ImageObject0001_00.png"));
}

TEST_F(SeparateTest, PolygonIsCutAtItsBoundingSizeOnThePickedColour) {
    settings.ScanColorPicked = true;
    // 0x00FF00 is green whichever byte holds red, so the expected qRgb does not depend on that
    // order.
    settings.PickedScanColor = 0x00FF00; // green, red in the lowest byte
    lists.ImageObjectPolylines.append(cutPoly({{100, 100}, {200, 100}, {200, 200}, {150, 150}}));
    ASSERT_EQ(SeparateLists(scan, lists, settings).status, SeparateResult::Status::Done);
    const QImage cut = readCut(at("Taf012aImageObject0001_00.png"));
    // The cut has the polygon's bounding size; pixels outside the polygon, below the edge back
    // from (150, 150) to (100, 100), get the picked colour.
    ASSERT_EQ(cut.size(), QSize(100, 100));
    EXPECT_EQ(cut.pixel(95, 5), scanPixel(195, 105));  // inside
    EXPECT_EQ(cut.pixel(95, 90), scanPixel(195, 190)); // inside, near the right edge
    EXPECT_EQ(cut.pixel(5, 90), qRgb(0, 255, 0));      // outside the notch
}

TEST_F(SeparateTest, RegionsReachingOffTheScanKeepTheBackgroundThere) {
    QImage target;
    // The region spans (-20, -10) to (30, 40); with the offset (5, 5) the target is 50 + 5 on each
    // side, and scan pixel (5, 5) lands at 5 + 25, 5 + 15.
    copyRegion(scan, QPolygon({QPoint(-20, -10), QPoint(30, -10), QPoint(30, 40), QPoint(-20, 40)}), target,
               QPoint(5, 5), qRgb(0, 0, 255));
    ASSERT_EQ(target.size(), QSize(55, 55));
    EXPECT_EQ(target.pixel(5 + 25, 5 + 15), scanPixel(5, 5)); // scan pixel (5, 5)
    EXPECT_EQ(target.pixel(5 + 2, 5 + 2), qRgb(0, 0, 255));   // left of and above the scan
    EXPECT_EQ(target.pixel(0, 0), qRgb(0, 0, 255));           // the destination's margin

    QImage right;
    // The box runs 10 pixels onto the scan in each direction, so (9, 9) is the scan's last pixel
    // (799, 899) and (10, 10) lies off the scan.
    copyRegion(scan, boxRegion(cutBox(790, 890, 830, 920)), right, QPoint(0, 0), qRgb(0, 0, 255));
    ASSERT_EQ(right.size(), QSize(40, 30));
    EXPECT_EQ(right.pixel(9, 9), scanPixel(799, 899));
    EXPECT_EQ(right.pixel(10, 10), qRgb(0, 0, 255));
}

TEST_F(SeparateTest, HeadersAndFootersWithoutNumberLabelsWriteOnlyTheirStrips) {
    lists.HeaderRects.append(cutBox(10, 10, 110, 30));
    lists.HeaderRects.append(cutBox(10, 40, 60, 50));
    lists.FooterRects.append(cutBox(10, 800, 210, 840));
    ASSERT_EQ(SeparateLists(scan, lists, settings).status, SeparateResult::Status::Done);
    // Without number labels no image file is written, only one strip for the headers and one for
    // the footers.
    EXPECT_EQ(filesIn(temp.path()),
              QStringList({"Texts/FooterLabelsTaf012a.png", "Texts/HeaderLabelsTaf012a.png"}));
    const QImage headers = readCut(at("Texts/HeaderLabelsTaf012a.png"));
    // Stacked with 20 pixels before each: the first at y = 40, the second at y = 40 + 10 + 20.
    ASSERT_EQ(headers.size(), QSize(100, 80));
    EXPECT_EQ(headers.pixel(0, 40), scanPixel(10, 10));
    EXPECT_EQ(headers.pixel(0, 70), scanPixel(10, 40));
    EXPECT_EQ(headers.pixel(0, 5), qRgb(255, 255, 255));
}

TEST_F(SeparateTest, CompositeHoldsTheLabelsInReadingOrderRightOfTheirCaptions) {
    lists.OCRLabelRects.append(cutBox(500, 500, 530, 520));
    lists.OCRLabelRects.append(cutBox(600, 600, 640, 630));
    lists.HeaderRects.append(cutBox(10, 10, 110, 30));
    settings.workMode = WorkMode::Automatic;
    // From position 1 this order puts label 2 before label 1, and the header follows the labels.
    lists.OCRLabelOrder = {0, 2, 1};
    ASSERT_EQ(SeparateLists(scan, lists, settings).status, SeparateResult::Status::Done);
    const QImage all = readCut(at("Texts/AllTextsTaf012a.png"));
    // y: 10 + 30 + 20 = 60 for label 2, 60 + 20 + 20 = 100 for label 1, 100 + 20 + 20 = 140 for the header.
    EXPECT_EQ(all.pixel(100, 60), scanPixel(600, 600));
    EXPECT_EQ(all.pixel(100, 100), scanPixel(500, 500));
    EXPECT_EQ(all.pixel(100, 140), scanPixel(10, 10));
    // A caption is drawn left of each label, which starts at x 100; a pixel darker than mid-grey
    // beside the first label shows its ink.
    bool captionInk = false;
    for (int y = 55; y < 80; ++y)
        for (int x = 0; x < 90; ++x)
            captionInk = captionInk || qGray(all.pixel(x, y)) < 128;
    EXPECT_TRUE(captionInk);
}

TEST_F(SeparateTest, ScaleGoesBelowOrTurnedBesideTheCutOut) {
    QImage scale(300, 20, QImage::Format_RGB32), turned(20, 300, QImage::Format_RGB32);
    scale.fill(qRgb(255, 0, 0));
    turned.fill(qRgb(0, 0, 255));
    const QString dir = temp.path() + "/Scale";
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(imaging::writeImageFile(dir + "/bar.png", scale, {}).ok);
    ASSERT_TRUE(imaging::writeImageFile(dir + "/bar_90.png", turned, {}).ok);
    // The red scale is 300 x 20 and its turned copy is 20 x 300.
    imaging::TScale chosen{dir, "bar.png", "bar_90.png", 300, 20};

    struct Case {
        QSize cut;
        bool autoRotate;
        QPoint scaleAt;
        QRgb colour;
        QSize merged;
    };
    // A 200-wide cut is narrower than the scale, so with turning the blue copy goes one pixel to
    // the right (200 + 1 + 20 = 221); a 400-wide cut takes the red scale one pixel below (500 + 1
    // + 20 = 521); without turning the image widens to 301 to hold the scale at x 1.
    for (const Case& c : std::vector<Case>{{{200, 500}, true, {201, 100}, qRgb(0, 0, 255), {221, 500}},
                                           {{400, 500}, true, {50, 501}, qRgb(255, 0, 0), {400, 521}},
                                           {{200, 500}, false, {1, 501}, qRgb(255, 0, 0), {301, 521}}}) {
        QImage cut(c.cut, QImage::Format_RGB32);
        cut.fill(qRgb(9, 9, 9));
        QString error;
        ASSERT_TRUE(appendScaleIfAvailable(cut, chosen, c.autoRotate, qRgb(255, 255, 255), error));
        EXPECT_EQ(cut.size(), c.merged);
        EXPECT_EQ(cut.pixel(c.scaleAt), c.colour);
        // The pixel diagonally before scaleAt must differ, so the scale starts exactly there.
        EXPECT_NE(cut.pixel(c.scaleAt - QPoint(1, 1)), c.colour);
    }

    // No chosen scale (removed) or a missing file: the cut-out stays as it is.
    for (imaging::TScale none :
         {imaging::TScale{dir, "", "", 300, 20}, imaging::TScale{dir, "gone.png", "", 300, 20}}) {
        QImage cut(400, 500, QImage::Format_RGB32);
        QString error;
        // An empty scale name or a missing file still returns true and leaves the cut its size.
        ASSERT_TRUE(appendScaleIfAvailable(cut, none, true, qRgb(255, 255, 255), error));
        EXPECT_EQ(cut.size(), QSize(400, 500));
    }

    settings.scale = chosen;
    lists.ImageObjectRects.append(cutBox(0, 0, 400, 500));
    ASSERT_EQ(SeparateLists(scan, lists, settings).status, SeparateResult::Status::Done);
    // Through SeparateLists the 400 x 500 box gets the scale below, as in the second case.
    EXPECT_EQ(readCut(at("Taf012aImageObject0001_00.png")).size(), QSize(400, 521));

    // Once the scale is removed the cut-outs carry none.
    RemoveScale(settings.scale);
    ASSERT_EQ(SeparateLists(scan, lists, settings).status, SeparateResult::Status::Done);
    EXPECT_EQ(readCut(at("Taf012aImageObject0001_00.png")).size(), QSize(400, 500));
}

TEST_F(SeparateTest, ABoxImageOfThisRunIsNotReplacedByAPolygonOfTheSameNumber) {
    lists.ImageObjectRects.append(cutBox(10, 10, 110, 110));
    lists.ImageObjectPolylines.append(squareWith(4, 300, 300, 100));
    // Box 1 and polygon 1 would share number 1; the polygon moves to 0002 rather than replacing
    // the box's image.
    const SeparateResult r = SeparateLists(scan, lists, settings);
    ASSERT_EQ(r.status, SeparateResult::Status::Done);
    EXPECT_EQ(readCut(at("Taf012aImageObject0001_00.png")).pixel(0, 0), scanPixel(10, 10));
    EXPECT_EQ(readCut(at("Taf012aImageObject0002_00.png")).pixel(0, 0), scanPixel(300, 300));

    // Separating again replaces the files of the first run under the same names.
    scan.fill(qRgb(1, 2, 3));
    // With the scan refilled, a second run writes the same two names again, and the new colour
    // shows the files were replaced.
    ASSERT_EQ(SeparateLists(scan, lists, settings).status, SeparateResult::Status::Done);
    EXPECT_EQ(filesIn(temp.path()).size(), 2);
    EXPECT_EQ(readCut(at("Taf012aImageObject0001_00.png")).pixel(0, 0), qRgb(1, 2, 3));
}

TEST_F(SeparateTest, AFileThatCannotBeWrittenStopsSeparateAndKeepsWhatWasWritten) {
    lists.ImageObjectRects.append(cutBox(10, 10, 110, 110));
    lists.ComplexLabelRects.append(cutBox(700, 10, 760, 70));
    lists.OCRLabelRects.append(cutBox(500, 500, 530, 520));
    // A file where the texts folder should be.
    QFile blocker(at("Texts"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const SeparateResult r = SeparateLists(scan, lists, settings);
    EXPECT_EQ(r.status, SeparateResult::Status::WriteFailed);
    EXPECT_FALSE(r.error.isEmpty());
    // The box image and the complex label gif are written before the text strip fails, and both
    // stay, giving two written files.
    EXPECT_EQ(r.written.size(), 2);
    EXPECT_TRUE(QFile::exists(at("Taf012aImageObject0001_00.png")));
    EXPECT_TRUE(QFile::exists(at("Taf012aComplex0001_00.gif")));
}

TEST_F(SeparateTest, AViewWithoutObjectsHasNothingToSeparate) {
    // The view shows the scan but has no drawn objects yet.
    analyzertest::FakeView view(scan);
    view.selected = true;
    SeparateResult r = Separate(view, lists, settings);
    EXPECT_EQ(r.status, SeparateResult::Status::NothingToSeparate);
    EXPECT_EQ(r.error, kNothingToSeparate);
    // Separating with nothing to cut also clears the view's selection.
    EXPECT_FALSE(view.selected);
    EXPECT_TRUE(filesIn(temp.path()).isEmpty());

    VectorObject marked;
    marked.kind = DrawKind::Box;
    marked.myKind = MyObjKind::myiekImgObj;
    marked.left = 20, marked.top = 30, marked.right = 120, marked.bottom = 130;
    // One box drawn as an image object is enough; it is cut from its left and top corner (20, 30).
    view.draw(marked);
    r = Separate(view, lists, settings);
    ASSERT_EQ(r.status, SeparateResult::Status::Done) << r.error.toStdString();
    EXPECT_EQ(readCut(at("Taf012aImageObject0001_00.png")).pixel(0, 0), scanPixel(20, 30));
}

} // namespace
