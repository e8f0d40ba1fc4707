// Tests of the edit-mode saves: a corrected record's image follows its new name (with the
// existing-image question), replacement and insertion from the waiting images, the plate's scan
// lookup, and cutting a record.
#include <QImage>

#include "edit_fixture.h"

using namespace masktest;

namespace {

// Starts each test in edit mode on the first of two records, figures 3 and 5 of plate 7 under "A".
// Only figure 3 has an image, with the content "three", which the tests later look for under new
// names. Setup asserts that the edit switch found that image, then drops the dialogs shown so far
// so each test's dialog checks see only its own messages.
class EditSaveTest : public EditTest {
protected:
    // Analyzer handed to the click handlers: tests steer it through opens and choices and read
    // back opened, loads and dialogFolders.
    FakeAnalyzer analyzer;
    void SetUp() override {
        EditTest::SetUp();
        store.settings.TempDir = path("temp/");
        // Figure 5 gets no image here, which the error-image cutting test at the end depends on.
        open({rec(1, "A", 7, 3), rec(2, "A", 7, 5)});
        touch(imageOf("A", 7, 3), "three");
        tmask.EditRadioButtonClick();
        ASSERT_TRUE(tmask.RecordImageFound);
        dialogsShown = dialogs::ScriptedMessages{};
    }
    // Reads a record's cell one row below its record number, so record 1 is read from row 2.
    QString row(int record, int field) const { return cell(1, record + 1, field); }
};

// Renaming figure 03 to 04 moves the image content to the new name and removes the old name, and
// the row stores the figure without its leading zero.
TEST_F(EditSaveTest, EditedFigureMovesTheImageAndRewritesTheRow) {
    store.records.ActualDataSet.Field[fld::Abb1] = "04";
    ASSERT_TRUE(tmask.SaveEditedRecord());
    EXPECT_EQ(contentOf(imageOf("A", 7, 4)), "three");
    EXPECT_FALSE(QFile::exists(imageOf("A", 7, 3)));
    EXPECT_EQ(row(1, fld::Abb1), "4");
    EXPECT_TRUE(dialogsShown.shown().empty());
}

// Anzahl is not part of the image name, so only the row changes and the image stays under figure
// 3.
TEST_F(EditSaveTest, EditOfAFieldOutsideTheNameOnlyRewritesTheRow) {
    store.records.ActualDataSet.Field[fld::Anzahl] = "9";
    ASSERT_TRUE(tmask.SaveEditedRecord());
    EXPECT_EQ(contentOf(imageOf("A", 7, 3)), "three");
    EXPECT_EQ(row(1, fld::Anzahl), "9");
}

// The target name is taken. With Yes the figure letter steps to "a", the image is saved as
// T007.04a.gif and the row gets letter "a", while the existing figure-4 image keeps its content.
TEST_F(EditSaveTest, ExistingTargetAsksAndYesStepsTheFigureLetter) {
    touch(imageOf("A", 7, 4), "four");
    store.records.ActualDataSet.Field[fld::Abb1] = "04";
    dialogsShown.answer({dialogs::Button::Yes});
    ASSERT_TRUE(tmask.SaveEditedRecord());
    ASSERT_EQ(dialogsShown.shown().size(), 1u);
    EXPECT_EQ(dialogsShown.shown()[0].text, "Picture already exists! Inc FAlpha1!!!!");
    EXPECT_EQ(contentOf(path("images/Bea/02/A/T007.04a.gif")), "three");
    EXPECT_EQ(contentOf(imageOf("A", 7, 4)), "four"); // never overwritten
    EXPECT_EQ(row(1, fld::Abb1Alpha), "a");
}

// With No the save fails, and neither image nor the row's figure "3" changes.
TEST_F(EditSaveTest, ExistingTargetAnsweredNoLeavesFilesAndRowAsTheyWere) {
    touch(imageOf("A", 7, 4), "four");
    store.records.ActualDataSet.Field[fld::Abb1] = "04";
    dialogsShown.answer({dialogs::Button::No});
    EXPECT_FALSE(tmask.SaveEditedRecord());
    EXPECT_EQ(contentOf(imageOf("A", 7, 3)), "three");
    EXPECT_EQ(contentOf(imageOf("A", 7, 4)), "four");
    EXPECT_EQ(row(1, fld::Abb1), "3");
}

// The waiting PNG takes the record's name with its own .png extension and leaves the temp folder.
// A waiting name with no file behind it fails with one message.
TEST_F(EditSaveTest, ReplacementPutsTheWaitingPngUnderTheRecordsName) {
    // The switch into input mode has deleted the record's old image already.
    QFile::remove(imageOf("A", 7, 3));
    touch(path("temp/cut.png"), "new picture");
    tmask.TempImageFiles = {path("temp/cut.png")};
    ASSERT_TRUE(tmask.ReplaceRecordImage());
    EXPECT_EQ(contentOf(path("images/Bea/02/A/T007.03.png")), "new picture");
    EXPECT_FALSE(QFile::exists(path("temp/cut.png")));

    tmask.TempImageFiles = {path("temp/gone.png")};
    EXPECT_FALSE(tmask.ReplaceRecordImage());
    EXPECT_EQ(dialogsShown.texts(), QStringList{"No new picture saved!!!!"});
}

// Inserting after record 1 with figure 04 gives three records. The new one is record 2 and figure
// 5 is pushed to record 3. The waiting image goes under figure 4's name, and WritePosition moves
// past the inserted record.
TEST_F(EditSaveTest, InsertionPutsTheRecordAfterTheWritePositionWithTheWaitingImage) {
    touch(path("temp/fig.gif"), "cut figure");
    tmask.TempImageFiles = {path("temp/fig.gif")};
    tmask.WritePosition = 1;
    store.records.ActualDataSet.Field[fld::Abb1] = "04";
    ASSERT_TRUE(tmask.InsertClonedRecord());
    EXPECT_EQ(store.xls.RecordCount, 3u);
    EXPECT_EQ(row(2, fld::Abb1), "4");
    EXPECT_EQ(row(3, fld::Abb1), "5");
    EXPECT_EQ(contentOf(imageOf("A", 7, 4)), "cut figure");
    EXPECT_EQ(tmask.WritePosition, 2u);
}

// The cloned record keeps figure 03, whose image exists. Answering No leaves the record count, the
// waiting file and the existing image unchanged.
TEST_F(EditSaveTest, InsertionOntoAnExistingImageAsksAndNoWritesNothing) {
    touch(path("temp/fig.gif"), "cut figure");
    tmask.TempImageFiles = {path("temp/fig.gif")};
    tmask.WritePosition = 1;
    dialogsShown.answer({dialogs::Button::No});
    EXPECT_FALSE(tmask.InsertClonedRecord()); // figure 03's image is there
    EXPECT_EQ(dialogsShown.texts(), QStringList{"Picture already exists! Increment Number?!!!!"});
    EXPECT_EQ(store.xls.RecordCount, 2u);
    EXPECT_EQ(contentOf(path("temp/fig.gif")), "cut figure");
    EXPECT_EQ(contentOf(imageOf("A", 7, 3)), "three");
}

// Plate 7 is looked up as T007 with extension .tif. While only the letterless scan exists it is
// opened, clone mode starts and the analyzer loads once; once T007b.tif exists, that one is opened
// instead. When no candidate exists, the message names the lettered name and the analyzer's dialog
// starts in the scans folder.
TEST_F(EditSaveTest, PlateScanWithLetterFirstThenWithout) {
    store.jobs.CurrentJob.ScansDirectory = path("scans");
    store.jobs.CurrentJob.ScansExtension = ".tif";
    tmask.controls["Prefix1ComboBox"].text = "T";
    tmask.controls["Tafel1Edit"].text = "7";
    tmask.controls["Tafel1AlphaEdit"].text = "b";
    touch(path("scans/T007.tif"));
    tmask.InsertImageFromPlateClick(analyzer);
    EXPECT_EQ(analyzer.opened, QStringList{path("scans/T007.tif")});
    EXPECT_TRUE(tmask.CloneMode);
    EXPECT_EQ(analyzer.loads, 1);

    touch(path("scans/T007b.tif"));
    tmask.InsertImageFromPlateClick(analyzer);
    EXPECT_EQ(analyzer.opened.last(), path("scans/T007b.tif"));

    // A letter that would lead out of the scans folder stays a plain name inside it.
    tmask.controls["Tafel1AlphaEdit"].text = "/../../x";
    // Every candidate built from that letter must still sit directly in the scans folder.
    for (const QString& c : tmask.PlateScanCandidates())
        EXPECT_EQ(QFileInfo(c).absolutePath(), path("scans")) << c.toStdString();

    QFile::remove(path("scans/T007.tif"));
    tmask.controls["Tafel1AlphaEdit"].text = "c";
    tmask.InsertImageFromPlateClick(analyzer);
    EXPECT_EQ(dialogsShown.texts(), QStringList{"Scan does not exist:" + path("scans/T007c.tif")});
    EXPECT_EQ(analyzer.dialogFolders, QStringList{path("scans")});
}

// AnalyzeScanName drops the folder and extension and splits the rest into leading letters, digits
// and a trailing letter. Digits keep their width ("007", "1"), and an empty name gives three empty
// parts.
TEST_F(EditSaveTest, ScanNameSplits) {
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"/s/T007b.tif", "T", "007", "b"}, {"T012", "T", "012", ""}, {"X1", "X", "1", ""}, {"", "", "", ""}};
    for (const auto& [name, prefix, plate, letter] : cases) {
        QString p, t, l;
        TMask::AnalyzeScanName(name, p, t, l);
        EXPECT_EQ(p, prefix) << name;
        EXPECT_EQ(t, plate) << name;
        EXPECT_EQ(l, letter) << name;
    }
}

// A refused open leaves the record and image alone. An accepted one starts cut mode, removes the
// row and the image, sets WritePosition to 0 and keeps the cut record's figure "03" in
// PreviousDataSet.
TEST_F(EditSaveTest, CuttingDeletesRowAndImageOnceTheAnalyzerHoldsIt) {
    analyzer.opens = false;
    tmask.SeparateImageClick(analyzer);
    EXPECT_EQ(store.xls.RecordCount, 2u); // the analyzer could not take it: nothing lost
    EXPECT_TRUE(QFile::exists(imageOf("A", 7, 3)));

    analyzer.opens = true;
    tmask.SeparateImageClick(analyzer);
    EXPECT_TRUE(tmask.CutMode);
    EXPECT_EQ(analyzer.opened.last(), imageOf("A", 7, 3));
    EXPECT_EQ(store.xls.RecordCount, 1u);
    EXPECT_FALSE(QFile::exists(imageOf("A", 7, 3)));
    EXPECT_EQ(tmask.WritePosition, 0u); // the cut figures go in where the first record was
    EXPECT_EQ(store.records.PreviousDataSet.Field[fld::Abb1], "03");
}

// Moving to figure 05, which has no image, shows the program's error image. Cutting that record
// removes its row, but the error image file must stay.
TEST_F(EditSaveTest, CuttingARecordWithoutImageKeepsTheErrorImage) {
    tmask.LastButtonClick(); // figure 05 has no image
    ASSERT_EQ(tmask.ShownImagePath, path("root/Programm/Fehler.gif"));
    tmask.SeparateImageClick(analyzer);
    EXPECT_EQ(store.xls.RecordCount, 1u);
    EXPECT_EQ(contentOf(path("root/Programm/Fehler.gif")), "error image");
}

} // namespace

namespace {

// Adds a scans folder with the .tif extension and plate controls T, 7 and no letter, so
// ReplaceImageClick has a scan to look for when no image waits.
class ReplaceTest : public EditSaveTest {
protected:
    void SetUp() override {
        EditSaveTest::SetUp();
        store.settings.TempDir = path("temp/"); // showing the record derived the folders again
        QDir().mkpath(path("temp"));
        store.jobs.CurrentJob.ScansDirectory = path("scans");
        store.jobs.CurrentJob.ScansExtension = ".tif";
        tmask.controls["Prefix1ComboBox"].text = "T";
        tmask.controls["Tafel1Edit"].text = "7";
        tmask.controls["Tafel1AlphaEdit"].text = "";
    }
    // Writes a real 2x2 image because the replacement test decodes the result and checks its
    // width; a failing ASSERT ends only this helper.
    static void writePng(const QString& file) {
        QImage img(2, 2, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(file, "PNG"));
    }
};

// No TempImageFiles are set: the click itself finds the PNG placed in the temp folder and puts it
// in place of the gif. The record count stays at two and the analyzer is never opened.
TEST_F(ReplaceTest, WaitingImageTakesThePlaceOfTheRecordsGif) {
    writePng(path("temp/cut.png"));
    ASSERT_TRUE(tmask.ReplaceImageClick(analyzer, saveHooks));
    EXPECT_TRUE(QImage(path("images/Bea/02/A/T007.03.png")).width() == 2);
    EXPECT_FALSE(QFile::exists(imageOf("A", 7, 3))); // the old .gif went after the new image was in place
    EXPECT_FALSE(QFile::exists(path("temp/cut.png")));
    EXPECT_EQ(store.xls.RecordCount, 2u);
    EXPECT_TRUE(analyzer.opened.isEmpty());
}

// A lookup configured for .tif still opens T007.jpg. The click returns false, enters replace mode
// and leaves the record's image in place.
TEST_F(ReplaceTest, WithoutWaitingImageTheScanOpensAndTheRecordKeepsItsImage) {
    touch(path("scans/T007.jpg"));
    EXPECT_FALSE(tmask.ReplaceImageClick(analyzer, saveHooks));
    EXPECT_EQ(analyzer.opened, QStringList{path("scans/T007.jpg")});
    EXPECT_TRUE(tmask.ReplaceImageMode);
    EXPECT_EQ(contentOf(imageOf("A", 7, 3)), "three");
}

// With no scan under any tried name, the message names T007.png. The file chosen in the analyzer's
// dialog is opened, and its letter "b" goes into the plate letter control. Once that chosen file
// is gone, nothing more is opened and the old image stays.
TEST_F(ReplaceTest, MissingScanAsksUntilOneIsChosenOrTheUserCancels) {
    touch(path("other/T009b.tif"));
    analyzer.choices = {path("other/T009b.tif")};
    EXPECT_FALSE(tmask.ReplaceImageClick(analyzer, saveHooks));
    EXPECT_EQ(dialogsShown.texts(), QStringList{"Scan does not exist:" + path("scans/T007.png")});
    EXPECT_EQ(analyzer.opened, QStringList{path("other/T009b.tif")});
    EXPECT_EQ(tmask.controls.text("Tafel1AlphaEdit"), "b");

    QFile::remove(path("other/T009b.tif"));
    EXPECT_FALSE(tmask.ReplaceImageClick(analyzer, saveHooks)); // the dialog is cancelled now
    EXPECT_EQ(analyzer.opened.size(), 1);
    EXPECT_EQ(contentOf(imageOf("A", 7, 3)), "three");
}

} // namespace
