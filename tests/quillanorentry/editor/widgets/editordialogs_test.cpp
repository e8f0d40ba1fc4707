// The editor's dialogs: the resize dialog's aspect ratio, the merge caption, black and white enabling,
// the properties labels and hidden text through the dialog.
#include <gtest/gtest.h>

#include <QApplication>

#include "quillanorentry/editor/editorstate.h"
#include "quillanorentry/editor/widgets/editordialogs.h"

using namespace editor;

namespace {

// Builds the one QApplication for the whole test binary on first call and hands it back after
// that; widgets can't be built before it exists. argc and argv are static because QApplication
// keeps references to them, so they must outlive it.
QApplication& dialogsApp() {
    static int argc = 1;
    static char name[] = "dialogs_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

} // namespace

// 400 × 300 scaled to width 200 gives height 200 · 300 / 400 = 150 while the aspect box is ticked.
// A height that doesn't parse ("x") yields width 0. With the box cleared, editing the height
// leaves the width as it was.
TEST(EditorDialogs, ResizeKeepsTheAspectRatioWhileTicked) {
    dialogsApp();
    TfResize dlg;
    dlg.start(400, 300);
    EXPECT_EQ(dlg.widthEdit->text(), "400");
    EXPECT_EQ(dlg.heightEdit->text(), "300");
    dlg.widthEdit->setText("200");
    // setText doesn't emit textEdited, so the signal is sent by hand to reach the dialog's handler
    // as a user edit would.
    emit dlg.widthEdit->textEdited("200");
    EXPECT_EQ(dlg.heightEdit->text(), "150");
    emit dlg.heightEdit->textEdited("x");
    EXPECT_EQ(dlg.widthEdit->text(), "0");
    dlg.aspectBox->setChecked(false);
    dlg.heightEdit->setText("10");
    emit dlg.heightEdit->textEdited("10");
    EXPECT_EQ(dlg.widthEdit->text(), "0");
}

// The slider holds the other image's share: slider 20 gives the active image 100 − 20 = 80, shown
// in the caption as well. A source given as a path is listed by its file name only, and a plain
// caption is listed unchanged.
TEST(EditorDialogs, MergeCaptionAndSourceNames) {
    dialogsApp();
    TfMergeDialog dlg;
    dlg.slider->setValue(20);
    EXPECT_EQ(dlg.mergeGroup->title(), " Merge 80%");
    EXPECT_EQ(dlg.activeShare(), 80);
    dlg.start({"/data/figs/a.png", "MDI Child"});
    ASSERT_EQ(dlg.sourceList->count(), 2);
    EXPECT_EQ(dlg.sourceList->item(0)->text(), "a.png");
    EXPECT_EQ(dlg.sourceList->item(1)->text(), "MDI Child");
}

// The threshold group starts enabled. The auto button disables only the edit and its label, and
// choosing the ordered radio disables the whole group.
TEST(EditorDialogs, BlackWhiteThresholdGroupFollowsTheChoice) {
    dialogsApp();
    TfConvBW dlg;
    EXPECT_TRUE(dlg.thresholdGroup->isEnabled());
    dlg.autoButton->setChecked(true);
    EXPECT_FALSE(dlg.thresholdEdit->isEnabled());
    EXPECT_FALSE(dlg.thresholdLabel->isEnabled());
    dlg.orderedRadio->setChecked(true);
    EXPECT_FALSE(dlg.thresholdGroup->isEnabled());
}

// Besides filling the labels, showing parameters also stores width and resolution in the global
// LastImage. A null pointer empties the labels again.
TEST(EditorDialogs, PropertiesFillLabelsAndLastImageValues) {
    dialogsApp();
    TPropertiesDlg dlg;
    imaging::IOParams p;
    p.width = 640;
    p.height = 480;
    p.dpiX = 200;
    p.dpiY = 200;
    p.samplesPerPixel = 3;
    p.bitsPerSample = 8;
    dlg.ShowPropertyIOParams(&p);
    EXPECT_EQ(dlg.txtSize->text(), "640 x 480 pixel");
    // 3 samples × 8 bits = 24 bits, so 2^24 = 16777216 colours; the expected text holds both
    // numbers.
    EXPECT_EQ(dlg.txtColors->text(), "1677721624 bit)");
    EXPECT_EQ(LastImage.LastImageWidth, 640);
    EXPECT_EQ(LastImage.LastImageResolution, 200);
    dlg.ShowPropertyIOParams(nullptr);
    EXPECT_TRUE(dlg.txtSize->text().isEmpty());
}

// After start, the space label shows a figure in place of "--" for a 64 × 64 image. Starting again
// on the written image empties the editor, and only readFrom brings the text back, with one
// trailing newline added.
TEST(EditorDialogs, HiddenTextWrittenAndReadBack) {
    dialogsApp();
    TPaintShopUnit1Form1 dlg;
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(qRgb(100, 150, 200));
    dlg.start(img);
    EXPECT_NE(dlg.spaceLabel->text(), "--");
    dlg.textEdit->setPlainText("Fundstelle 12\nSchnitt B");
    ASSERT_TRUE(dlg.writeTo(img));
    dlg.start(img);
    EXPECT_TRUE(dlg.textEdit->toPlainText().isEmpty());
    dlg.readFrom(img);
    EXPECT_EQ(dlg.textEdit->toPlainText(), "Fundstelle 12\nSchnitt B\n");
}

// Each field set follows the others. Full red reads hue 0 and value 99; raising green turns the
// hue to 60. Setting only the hue keeps saturation and value and recomputes RGB, and the sample
// swatch's window colour follows.
TEST(EditorDialogs, ColourFieldsFollowEachOther) {
    dialogsApp();
    TfColorSel dlg;
    dlg.setColor(QColor(255, 0, 0));
    EXPECT_EQ(dlg.r->value(), 255);
    EXPECT_EQ(dlg.h->value(), 0);
    EXPECT_EQ(dlg.v->value(), 99);
    dlg.g->setValue(255); // red and green: yellow, hue 60
    EXPECT_EQ(dlg.color(), QColor(255, 255, 0));
    EXPECT_EQ(dlg.h->value(), 60);
    dlg.h->setValue(240); // the hue alone changes: blue at the same saturation and value
    EXPECT_EQ(dlg.color(), QColor(0, 0, 255));
    EXPECT_EQ(dlg.b->value(), 255);
    EXPECT_EQ(dlg.sample->palette().color(QPalette::Window), QColor(0, 0, 255));
}

// Page 3 (RGB) with its first slider at 50 adds 50 to red, 100 → 150. Switching to page 0
// (Contrast) with its second slider at −100 gives black: only the current page's settings shape
// the result.
TEST(EditorDialogs, ColorAdjustAppliesTheCurrentPage) {
    dialogsApp();
    TfColorAdjust dlg;
    QImage img(2, 2, QImage::Format_RGB32);
    img.fill(qRgb(100, 100, 100));
    dlg.setImage(img);
    EXPECT_EQ(dlg.result(img), img); // every page starts neutral but equalisation
    dlg.pages->setCurrentIndex(3);
    dlg.sliders[3][0]->setValue(50);
    EXPECT_EQ(dlg.result(img).pixel(0, 0), qRgb(150, 100, 100));
    dlg.pages->setCurrentIndex(0);
    dlg.sliders[0][1]->setValue(-100);
    EXPECT_EQ(dlg.result(img).pixel(0, 0), qRgb(0, 0, 0));
}

// A bright dot at (5, 3) on a dark 10 × 6 image. Dilation spreads it to its diagonal neighbour (4,
// 2). Half size gives 5 × 3, and a quarter turn swaps to 6 × 10. With the bump map at azimuth 135
// the far corner stays as it was, while the dot's upper-left side ends up redder than its
// lower-right side.
TEST(EditorDialogs, EffectsApplyTheCurrentPage) {
    dialogsApp();
    TfEffects dlg;
    QImage img(10, 6, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    img.setPixel(5, 3, qRgb(250, 250, 250));
    dlg.setImage(img, qRgb(255, 255, 255));
    EXPECT_EQ(dlg.result(img), img); // the user filter starts as the identity
    QStringList captions;
    for (int i = 0; i < dlg.pages->count(); ++i)
        captions << dlg.pages->tabText(i);
    EXPECT_EQ(captions,
              QStringList({"User filter", "Bump map", "Lens", "Wave", "Morph filters", "Rotate", "Resize"}));
    dlg.pages->setCurrentIndex(dlg.pageIndex("Morph filters")); // dilate by one
    EXPECT_EQ(dlg.result(img).pixel(4, 2), qRgb(250, 250, 250));
    dlg.pages->setCurrentIndex(dlg.pageIndex("Resize")); // to half
    dlg.resizePercent->setValue(50);
    EXPECT_EQ(dlg.result(img).size(), QSize(5, 3));
    dlg.pages->setCurrentIndex(dlg.pageIndex("Rotate")); // a quarter turn
    dlg.rotateAngle->setValue(90);
    EXPECT_EQ(dlg.result(img).size(), QSize(6, 10));
    dlg.pages->setCurrentIndex(dlg.pageIndex("Bump map")); // the bright dot is a hill lit from above-left
    dlg.bumpAzimuth->setValue(135);
    dlg.bumpDepth->setValue(50);
    const QImage bumped = dlg.result(img);
    EXPECT_EQ(bumped.pixel(0, 0), img.pixel(0, 0));
    EXPECT_GT(qRed(bumped.pixel(4, 2)), qRed(bumped.pixel(6, 4)));
}

// The stripes alternate 40 and 200 every 4 columns, so removing all but the mean leaves (40 + 200)
// / 2 = 120 everywhere. fftKeep turns the same marks into the part kept, and pixel (5, 9) lies in
// a bright stripe, (5 / 4) % 2 = 1, so it returns to 200. Reset clears the areas and the result
// equals the input again.
TEST(EditorDialogs, ColorAdjustFftPageFiltersTheMarkedFrequencies) {
    dialogsApp();
    TfColorAdjust dlg;
    QStringList captions;
    for (int i = 0; i < dlg.pages->count(); ++i)
        captions << dlg.pages->tabText(i);
    EXPECT_EQ(captions, QStringList({"Contrast", "HSV", "HSL", "RGB", "Equalization", "FFT",
                                     "Gamma Correction", "Sharpen"}));
    // Vertical stripes of 4 periods across a 32 × 16 image.
    QImage img(32, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            img.setPixel(x, y, (x / 4) % 2 ? qRgb(200, 200, 200) : qRgb(40, 40, 40));
    dlg.setImage(img);
    dlg.pages->setCurrentIndex(dlg.pageIndex("FFT"));
    EXPECT_EQ(dlg.spectrum->imageSize(), img.size());
    EXPECT_EQ(dlg.result(img), img); // nothing marked yet
    // Marks every frequency but the mean's column: only the mean brightness stays.
    const QSize shown = dlg.spectrum->size();
    dlg.spectrum->markArea(QPointF(0, 0), QPointF(shown.width() / 2.0 - 4, shown.height()));
    const QImage flat = dlg.result(img);
    EXPECT_NEAR(qRed(flat.pixel(0, 0)), 120, 2);
    EXPECT_NEAR(qRed(flat.pixel(5, 9)), 120, 2);
    dlg.fftKeep->setChecked(true); // the same marks kept: the stripes come back
    EXPECT_NEAR(qRed(dlg.result(img).pixel(5, 9)), 200, 2);
    dlg.fftReset->click();
    EXPECT_TRUE(dlg.spectrum->areas().empty());
    EXPECT_EQ(dlg.result(img), img);
}
