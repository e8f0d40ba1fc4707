// The analyzer window under the offscreen platform: opening a scan, what a user sees, zoom, short cuts,
// rotations and the image commands.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTimer>

#include "analyzertestsupport.h"
#include "common/version.h"
#include "platform/imaging/imageio.h"
#include "platform/imaging/rotate.h"
#include "platform/imaging/skew.h"
#include "quillanorentry/analyzer/vectview/vectorfiles.h"
#include "quillanorentry/analyzer/widgets/analyzerrules.h"
#include "quillanorentry/editor/editorstate.h"

using namespace analyzer;
using namespace analyzer::widgets;
using analyzerwindowtest::AnalyzerFixture;

namespace {

// Counts live objects of one kind. Each match adds 1, so a page with one frame gives 1 for
// myiekFrame.
int openedObjectsOfKind(TImageEnVectModel& model, MyObjKind kind) {
    int n = 0;
    for (int h : model.LiveHandles())
        n += MyObjKind(model.MyObjKind(h)) == kind;
    return n;
}

TEST(AnalyzerWindow, OpeningAScanInAutomaticModePreparesItAndDrawsTheFrame) {
    AnalyzerFixture f;
    f.settings.workMode = WorkMode::Automatic;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".tif")))
        << f.messages.texts().join("|").toStdString();
    EXPECT_TRUE(f.w().isVisible());
    EXPECT_EQ(f.w().ScanName, "Taf012a");
    EXPECT_EQ(f.w().ScanExt, ".tif");
    // ScanDir keeps a trailing slash, while ScanName and ScanExt split the file name.
    EXPECT_EQ(f.w().ScanDir, f.path("Scans") + "/");
    EXPECT_EQ(f.w().scanPanel()->text(), f.scan(".tif"));
    // The template became the folder's workbook and was read.
    EXPECT_TRUE(QFile::exists(paramsFolderPath(f.path("Scans"))));
    EXPECT_EQ(f.w().paramsWorkbook(), paramsFolderPath(f.path("Scans")));
    EXPECT_EQ(f.w().pipeline().params.OCRCharXMax, f.plate.params.OCRCharXMax);
    // Automatic mode leaves the analysis prepared and exactly one frame drawn.
    EXPECT_EQ(f.w().pipeline().lists.AnalysisState, kAnalysisPrepared);
    EXPECT_EQ(openedObjectsOfKind(f.model(), MyObjKind::myiekFrame), 1);
    // Counters and the scan's size and resolution.
    EXPECT_EQ(f.counter(17), f.model().ObjectCount());
    const QImage page = f.plate.mono();
    // Panel 23 begins with the page's width and height in the form "W x H pixel, ".
    EXPECT_TRUE(f.w().counterPanel(23)->text().startsWith(
        QString("%1 x %2 pixel, ").arg(page.width()).arg(page.height())));
    EXPECT_EQ(editor::LastImage.LastImageWidth, page.width());
    // The caption is the program's version line.
    QString line;
    GetVersionLine(line);
    EXPECT_EQ(f.w().windowTitle(), line);
    EXPECT_TRUE(f.messages.shown().empty());
}

TEST(AnalyzerWindow, ManualModeOpensWithoutAnalysing) {
    AnalyzerFixture f;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    EXPECT_EQ(f.w().ScanExt, ".png");
    EXPECT_EQ(f.model().ObjectCount(), 0);
    EXPECT_NE(f.w().pipeline().lists.AnalysisState, kAnalysisPrepared);
    // Manual mode draws nothing and leaves the view in object-select mode.
    EXPECT_TRUE(f.w().ImageEnVect1->MouseInteractVt() & miObjectSelect);
}

TEST(AnalyzerWindow, AFrameFileBringsBackItsObjectsAndNoSecondFrame) {
    AnalyzerFixture f;
    f.settings.workMode = WorkMode::Automatic;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan()));
    f.trigger("Analyze");
    const int objects = f.model().ObjectCount();
    ASSERT_GT(objects, 5);
    f.trigger("Save Frame");
    ASSERT_TRUE(QFile::exists(f.path("Scans/Taf012a.frame")));

    // Opening again reads the saved frame file. It has the same object count and still one frame,
    // so opening adds no second frame.
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan()));
    EXPECT_TRUE(f.w().pipeline().FrameFileLoaded);
    EXPECT_EQ(openedObjectsOfKind(f.model(), MyObjKind::myiekFrame), 1);
    EXPECT_EQ(f.model().ObjectCount(), objects);

    // A damaged frame file: said so, the page opens and gets its frame drawn.
    QFile frame(f.path("Scans/Taf012a.frame"));
    ASSERT_TRUE(frame.open(QIODevice::WriteOnly));
    frame.write("not an object stream");
    frame.close();
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan()));
    // A frame file that cannot be read is named in a single message. The page still opens with a
    // newly drawn frame.
    EXPECT_FALSE(f.w().pipeline().FrameFileLoaded);
    EXPECT_EQ(openedObjectsOfKind(f.model(), MyObjKind::myiekFrame), 1);
    ASSERT_EQ(f.messages.shown().size(), 1u);
    EXPECT_TRUE(f.messages.texts()[0].contains("Taf012a.frame"));
}

TEST(AnalyzerWindow, AScanOrWorkbookThatCannotBeReadIsReportedAndNothingIsOpened) {
    AnalyzerFixture f;
    // A missing scan gives one error, and Separate stays disabled.
    EXPECT_FALSE(f.w().OpenScanInQuillanorImageAnalyzer(f.path("Scans/missing.tif")));
    ASSERT_EQ(f.messages.shown().size(), 1u);
    EXPECT_EQ(f.messages.shown()[0].type, dialogs::MsgType::Error);
    EXPECT_FALSE(f.w().action("Separate")->isEnabled());

    QFile bad(f.path("Scans/garbage.tif"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The file starts with the little-endian TIFF signature, followed by junk. The length of 11 is
    // passed because the embedded zero byte would end a C string.
    bad.write("II*\0garbage", 11);
    bad.close();
    EXPECT_FALSE(f.w().OpenScanInQuillanorImageAnalyzer(bad.fileName()));
    EXPECT_EQ(f.messages.shown().size(), 2u);
    // A pipe under a scan's name is said to be one at once; reading it would wait for a writer.
    const QString pipe = f.path("Scans/Taf014.tif");
    // Creates a named pipe readable and writable only by the owner.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(f.w().OpenScanInQuillanorImageAnalyzer(pipe));
    ASSERT_EQ(f.messages.shown().size(), 3u);
    EXPECT_TRUE(f.messages.texts()[2].contains(pipe + ": it is a pipe"))
        << f.messages.texts()[2].toStdString();

    // A workbook with a size that is no number stops the opening before the scan is loaded.
    AnalyzerParams p = f.plate.params;
    ASSERT_TRUE(analyzerwindowtest::writeParams(paramsScanPath(f.path("Scans"), "Taf012a.png"), p));
    xls::Workbook book;
    ASSERT_TRUE(book.load(paramsScanPath(f.path("Scans"), "Taf012a.png")));
    book.sheet(0).setText(17, 1, "twenty");
    ASSERT_TRUE(book.save(paramsScanPath(f.path("Scans"), "Taf012a.png")));
    EXPECT_FALSE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    EXPECT_EQ(f.messages.shown().size(), 4u);
    EXPECT_TRUE(f.w().ImageEnVect1->image().isNull());
    // The other scans of the folder still open with the folder's workbook.
    ASSERT_TRUE(QFile::copy(f.scan(".png"), f.path("Scans/Taf013.png")));
    // A copy named Taf013 has no per-scan workbook, so it falls back to the folder's workbook and
    // opens without a new message.
    EXPECT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.path("Scans/Taf013.png")));
    EXPECT_EQ(f.messages.shown().size(), 4u);
}

TEST(AnalyzerWindow, WhatStandardUsersAndAdministratorsSee) {
    struct Case {
        bool standard;
        WorkMode mode;
        bool analyze, counters;
    };
    // A standard user sees neither Analyze nor the counters. An administrator in manual mode sees
    // the counters only, and in automatic mode sees both.
    for (const Case& c : std::vector<Case>{{true, WorkMode::Automatic, false, false},
                                           {false, WorkMode::Manual, false, true},
                                           {false, WorkMode::Automatic, true, true}}) {
        AnalyzerFixture f;
        f.settings.StandardUser = c.standard;
        f.settings.workMode = c.mode;
        ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
        EXPECT_EQ(f.w().action("Analyze")->isVisible(), c.analyze);
        EXPECT_EQ(f.w().AdvOfficeStatusBar1->isVisible(), c.counters);
        EXPECT_EQ(f.w().action("Show Vectors")->isVisible(), c.counters);
        EXPECT_EQ(f.w().action("Hide ImgObjs")->isVisible(), c.counters);
    }
}

TEST(AnalyzerWindow, TheLinkItemFollowsTheFirstLinkRuleAtTheNextShowing) {
    AnalyzerFixture f;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    EXPECT_TRUE(f.w().action("Insert/Link")->isVisible());
    AnalyzerParams p = f.plate.params;
    p.LinkRule1 = LabelPosition::NoLabel;
    // The folder's workbook is rewritten with no label for the first link rule before the scan is
    // opened again.
    ASSERT_TRUE(analyzerwindowtest::writeParams(paramsFolderPath(f.path("Scans")), p));
    f.w().close();
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    // The workbook is read after the showing: the item changes at the showing after that.
    f.w().close();
    // This third showing comes after the reread workbook, which is why the Link item is hidden
    // only now.
    f.w().show();
    EXPECT_FALSE(f.w().action("Insert/Link")->isVisible());
}

TEST(AnalyzerWindow, ZoomBoxAndTrackBar) {
    AnalyzerFixture f;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    struct Case {
        QString text;
        int position;
    };
    // Text that is not a number gives 100, 5000 is held at 1200, and 0 is raised to 1. The track
    // bar, the view's zoom and the box's text all end at the same value.
    for (const Case& c : std::vector<Case>{{"abc", 100}, {"5000", 1200}, {"0", 1}, {"250", 250}}) {
        f.w().ZoomComboBox1Change(c.text);
        EXPECT_EQ(f.w().TrackBar1->value(), c.position) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(f.w().ImageEnVect1->zoom(), c.position);
        EXPECT_EQ(f.w().ZoomComboBox1->currentText(), QString::number(c.position));
    }
    // A fit sets the track bar to the whole percentage, which the view then takes.
    f.w().ZoomComboBox1Change("Fit");
    const int fitted = f.w().TrackBar1->value();
    // A fit for this scan lies strictly between 1 and 100 percent.
    EXPECT_GT(fitted, 1);
    EXPECT_LT(fitted, 100);
    EXPECT_DOUBLE_EQ(f.w().ImageEnVect1->zoom(), fitted);
    // Moving the track bar sets both the view's zoom and the box's text.
    f.w().TrackBar1->setValue(77);
    EXPECT_DOUBLE_EQ(f.w().ImageEnVect1->zoom(), 77);
    EXPECT_EQ(f.w().ZoomComboBox1->currentText(), "77");
}

TEST(AnalyzerWindow, ShortCutsWithShiftAndControl) {
    AnalyzerFixture f;
    // Control alone is not taken as a shortcut and shows nothing; Shift+Control+H shows the
    // shortcut list.
    EXPECT_FALSE(f.w().ApplicationEvents1ShortCut(Qt::Key_H, Qt::ControlModifier));
    EXPECT_TRUE(f.messages.shown().empty());
    EXPECT_TRUE(f.w().ApplicationEvents1ShortCut(Qt::Key_H, Qt::ShiftModifier | Qt::ControlModifier));
    ASSERT_EQ(f.messages.shown().size(), 1u);
    EXPECT_EQ(f.messages.texts()[0], shortCutsText());
    EXPECT_TRUE(f.w().ApplicationEvents1ShortCut(Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_TRUE(f.w().ImageEnVect1->MouseInteractVt() & miPutBox);
    // After Shift+Control+R the kind read for handle -1 is myiekImgObj.
    EXPECT_EQ(MyObjKind(f.model().MyObjKind(-1)), MyObjKind::myiekImgObj);
    EXPECT_TRUE(f.w().ApplicationEvents1ShortCut(Qt::Key_P, Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_TRUE(f.w().ImageEnVect1->MouseInteractVt() & miPutPolyLine);
    EXPECT_TRUE(f.w().ApplicationEvents1ShortCut(Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_TRUE(f.w().ImageEnVect1->MouseInteractVt() & miObjectSelect);
}

TEST(AnalyzerWindow, RotationsSkewAndTheirEdits) {
    AnalyzerFixture f;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".tif")));
    const QImage original = f.w().ImageEnVect1->image();
    f.trigger("Rotate L.");
    EXPECT_EQ(f.w().ImageEnVect1->image().size(), original.size().transposed());
    // Rotating by 90 degrees keeps the pixel format of the 1-bit scan.
    EXPECT_EQ(f.w().ImageEnVect1->image().format(), original.format()); // still 1 bit
    f.trigger("Rotate R.");
    EXPECT_EQ(f.w().ImageEnVect1->image(), original);
    f.trigger("Rot.180°");
    f.trigger("Rot.180°");
    EXPECT_EQ(f.w().ImageEnVect1->image(), original);

    // "0,1" is no number in this locale: the conversion error, nothing turned.
    f.trigger("Rotate Free");
    ASSERT_EQ(f.messages.shown().size(), 1u);
    EXPECT_TRUE(f.messages.texts()[0].contains("0,1"));
    EXPECT_EQ(f.w().ImageEnVect1->image(), original);
    // One step up adds 0.1, turning 2.5 into 2.6, and AnalyzerAngle takes the same value.
    f.w().EditRotationAngle->setText("2.5");
    f.trigger("RotationSpinButton/Up");
    EXPECT_EQ(f.w().EditRotationAngle->text(), "2.6");
    EXPECT_DOUBLE_EQ(f.w().AnalyzerAngle, 2.6);
    f.trigger("Rotate Free");
    // A free rotation by 2.6 degrees changes the image size.
    EXPECT_NE(f.w().ImageEnVect1->image().size(), original.size());
    // Undo gives the scan back.
    f.trigger("Undo");
    EXPECT_EQ(f.w().ImageEnVect1->image(), original);

    // A page turned by 2 degrees comes back level, on white.
    f.w().ImageEnVect1->changeImage(imaging::rotate(f.plate.page, 2, qRgb(255, 255, 255)));
    f.trigger("Skew");
    EXPECT_EQ(f.w().ImageEnVect1->background(), qRgb(255, 255, 255));
    EXPECT_NEAR(imaging::detectSkew(f.w().ImageEnVect1->image()), 0, 0.15);

    // The size spin starts from the current minimum size.
    f.trigger("ImageSizeSpinButton/Up");
    EXPECT_EQ(f.w().EditImageSize->text(), "51");
    EXPECT_EQ(f.w().MinImageSize, 51);
    f.w().EditImageSize->setText("80");
    f.trigger("ImageSizeSpinButton/Down");
    EXPECT_EQ(f.w().MinImageSize, 79);
}

TEST(AnalyzerWindow, CropLayerAndImageProperties) {
    AnalyzerFixture f;
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    // The box starts at (300, 400). A crop from (100, 200) shifts it to (200, 200), and page pixel
    // (110, 210) becomes (10, 10).
    f.w().ImageEnVect1->model().AddObjectOfKind(iekBOX, {300, 400, 350, 460}, 0);
    f.w().ImageEnVect1->selectRect(QPoint(100, 200), QPoint(600, 700));
    const QImage before = f.w().ImageEnVect1->image();
    f.trigger("Crop");
    const QImage& cropped = f.w().ImageEnVect1->image();
    ASSERT_GE(cropped.width(), 500);
    EXPECT_EQ(cropped.pixel(10, 10), before.pixel(110, 210));
    // The box stays on its part of the page.
    const int h = f.model().LiveHandles().front();
    EXPECT_EQ(f.model().GetObjRect(h).left, 200);
    EXPECT_EQ(f.model().GetObjRect(h).top, 200);

    // Each Layer trigger flips the visibility of layer 0.
    f.trigger("Layer");
    EXPECT_FALSE(f.w().ImageEnVect1->layers().layer(0).visible);
    f.trigger("Layer");
    EXPECT_TRUE(f.w().ImageEnVect1->layers().layer(0).visible);

    // The properties dialog is shown modally; close it as a user would.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    f.trigger("Image Props");
    // Panel 23 shows the cropped size after the properties dialog.
    EXPECT_TRUE(f.w().counterPanel(23)->text().startsWith(
        QString("%1 x %2 pixel, ").arg(cropped.width()).arg(cropped.height())));
}

TEST(AnalyzerWindow, TheTrayIconShowsTheMainWindowAndTheParamsButtonRereadsTheWorkbook) {
    AnalyzerFixture f;
    // Activating the tray icon asks once for the main window.
    emit f.w().trayIcon->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(f.hooks.mainShown, 1);
    // Params stays disabled until a scan is open.
    EXPECT_FALSE(f.w().action("Params")->isEnabled()); // no scan yet
    ASSERT_TRUE(f.w().OpenScanInQuillanorImageAnalyzer(f.scan(".png")));
    AnalyzerParams p = f.plate.params;
    p.OCRCharXMax = 77;
    // OCRCharXMax is written as 77 into the folder's workbook, and Params reads it back into the
    // pipeline.
    ASSERT_TRUE(analyzerwindowtest::writeParams(paramsFolderPath(f.path("Scans")), p));
    f.trigger("Params");
    EXPECT_EQ(f.w().pipeline().params.OCRCharXMax, 77u);
}

} // namespace
