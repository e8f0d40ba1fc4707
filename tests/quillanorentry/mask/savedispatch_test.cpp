// Tests of the Save dispatch through the program's hooks: the input road on real waiting images,
// a record whose save failed kept for the close, the edit, delete and clone saves, the switch to
// input mode, and saves that must be refused without losing anything.
#include <cerrno>

#include <QDir>
#include <QDirIterator>
#include <QImage>

#include "edit_fixture.h"
#include "platform/files/files.h"
#include "platform/imaging/imageio.h"

using namespace masktest;

namespace {

void writeSavedPng(const QString& file, QRgb colour) {
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(colour);
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_TRUE(img.save(file, "PNG"));
}
QRgb savedColourOf(const QString& file) {
    const QImage img(file);
    return img.isNull() ? 0 : img.pixel(0, 0);
}
// Every file below folder, relative to it.
QStringList savedFilesBelow(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

class DispatchTest : public EditTest {
protected:
    QString temp;
    QString job;

    void SetUp() override {
        EditTest::SetUp();
        store.settings.SetupPaths(); // the folders every culture change derives again
        temp = store.settings.TempDir;
        store.settings.Config.PictureNameMode = pnmFlatEntry;
        store.settings.Config.LastFoundPictureNameMode = pnmFlatEntry;
        dialogsShown = dialogs::ScriptedMessages{};
    }
    void newJob() {
        job = path("job.xls");
        store.jobs.CurrentJob.ExcelFileName = job;
        ASSERT_TRUE(store.xls.OpenExcelFile());
        temp = store.settings.TempDir;
        fillMask();
    }
    // What the user typed: plate T007, figure 01, by Bea, batch 02, quote Q.
    void fillMask() {
        const std::pair<const char*, const char*> values[] = {{"CultureComboBox", "Latene"},
                                                              {"CodeEdit", "AT"},
                                                              {"FuOComboBox", "Hallstatt"},
                                                              {"SiteTypeComboBox", "Cemetery"},
                                                              {"HauptTypComboBox", "Fibel"},
                                                              {"AnzahlEdit", "1"},
                                                              {"Prefix2ComboBox", "T"},
                                                              {"Tafel2Edit", "7"},
                                                              {"Abb1Edit", "01"},
                                                              {"ZitatEdit", "Q"},
                                                              {"BearbeiterEdit", "Bea"},
                                                              {"ChargeEdit", "02"},
                                                              {"KomplexEdit", "12"},
                                                              {"KomplexAlphaEdit", "a"}};
        for (const auto& [control, value] : values)
            tmask.controls[control].text = value;
    }
    QString flat(const QString& name) const { return path("images/Bea/02/Q/" + name); }
    int rowsOnDisk() const { return storetest::readBook(job).sheet(0).rowCount() - 1; }
    QString diskCell(int record, int field) const {
        return storetest::readBook(job).sheet(0).text(record, field - 1);
    }
};

TEST_F(DispatchTest, InputRoadThroughTheProgramsHooksMovesEachWaitingImageAndSavesEachRow) {
    newJob();
    writeSavedPng(temp + "b.png", 0xff0000bb);
    writeSavedPng(temp + "A.png", 0xff0000aa);

    tmask.SaveButtonClick(saveHooks);
    EXPECT_EQ(rowsOnDisk(), 1);
    tmask.SaveButtonClick(saveHooks);
    EXPECT_EQ(rowsOnDisk(), 2);

    EXPECT_EQ(savedColourOf(flat("T007.01.png")), 0xff0000aaU); // the list is by name without case
    EXPECT_EQ(savedColourOf(flat("T007.02.png")), 0xff0000bbU);
    EXPECT_EQ(diskCell(2, fld::Abb1), "2");
    EXPECT_EQ(tmask.controls["Abb1Edit"].text, "03");
    EXPECT_TRUE(tmask.TempImageFiles.isEmpty());
    EXPECT_FALSE(tmask.controls["SaveButton"].enabled); // nothing waits any more
    EXPECT_TRUE(tmask.controls["EditRadioButton"].enabled);
    EXPECT_TRUE(dialog.captions.isEmpty());
    EXPECT_EQ(tmask.AppendedThisRun, (std::vector<std::uint32_t>{1, 2}));
}

// An image lands where the record read back from its row names it: the workbook keeps the number
// fields as numbers and gives them back padded to their widths, whatever form they were typed in.
// Reading that record then finds the image in the job's layout, which stays the one in use.
TEST_F(DispatchTest, TheImageLandsWhereTheRecordReadBackNamesIt) {
    const struct {
        const char* name;
        const char* complex;
        const char* letter;
        const char* batch;
        const char* folder; // below the quote's site folders in the layout "New"
    } cases[] = {
        {"a number the exit did not pad", "7", "", "02", "Bea/02/Q/AT/Hallstatt/0007/"},
        {"more zeros than the width", "00007", "", "02", "Bea/02/Q/AT/Hallstatt/0007/"},
        {"with a letter", "7", "b", "02", "Bea/02/Q/AT/Hallstatt/0007b/"},
        {"complex 0 with a letter", "0", "a", "02", "Bea/02/Q/AT/Hallstatt/0a/"},
        {"a sign", "+12", "", "2", "Bea/02/Q/AT/Hallstatt/0012/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path("images")).removeRecursively();
        QFile::remove(path("job.xls"));
        newJob();
        store.settings.Config.PictureNameMode = pnmNew;
        store.settings.Config.LastFoundPictureNameMode = pnmNew;
        tmask.controls["KomplexEdit"].text = c.complex;
        tmask.controls["KomplexAlphaEdit"].text = c.letter;
        tmask.controls["ChargeEdit"].text = c.batch;
        writeSavedPng(temp + "a.png", 0xff0000aa);
        tmask.SaveButtonClick(saveHooks);
        ASSERT_EQ(rowsOnDisk(), 1);
        EXPECT_EQ(savedFilesBelow(path("images")), QStringList{QString(c.folder) + "Q.T007.01.png"});

        DATASET probe;
        EXPECT_TRUE(store.xls.ReadDataSet(1, 1, probe));
        EXPECT_EQ(store.settings.Config.PictureNameMode, pnmNew);
    }
}

// Reading a record looks up that record's image, not the one the mask holds (here the next entry,
// which has none yet), so the layout in use does not fall back to FlatEntry.
TEST_F(DispatchTest, ReadingARecordLooksUpItsOwnImage) {
    newJob();
    store.settings.Config.PictureNameMode = pnmNew;
    store.settings.Config.LastFoundPictureNameMode = pnmNew;
    writeSavedPng(temp + "a.png", 0xff0000aa);
    tmask.SaveButtonClick(saveHooks);
    ASSERT_EQ(rowsOnDisk(), 1);
    ASSERT_EQ(store.records.ActualDataSet.Field[fld::Abb1], "02"); // the next entry, no image yet
    DATASET probe;
    EXPECT_TRUE(store.xls.ReadDataSet(1, 1, probe));
    EXPECT_EQ(store.settings.Config.PictureNameMode, pnmNew);
    EXPECT_TRUE(tmask.ImageFile.startsWith("Q.T007.01.")) << tmask.ImageFile.toStdString();
}

TEST_F(DispatchTest, RecordWhoseSaveFailedReachesTheFileWhenTheMaskCloses) {
    newJob();
    writeSavedPng(temp + "a.png", 0xff0000aa);
    {
        const storetest::DiskFull full;
        tmask.SaveButtonClick(saveHooks);
    }
    ASSERT_EQ(store.xls.RecordCount, 1u);
    EXPECT_TRUE(dialogsShown.shown().empty());
    ASSERT_EQ(messages.shown.size(), 1u); // the store tells why the file was not written
    EXPECT_TRUE(messages.shown[0].text.contains(files::errorText(EFBIG)))
        << messages.shown[0].text.toStdString();
    EXPECT_TRUE(store.records.ChangeFlags[0]); // it waits in memory, flagged as changed ...
    QFile::remove(job);
    EXPECT_TRUE(tmask.FormClose());
    EXPECT_EQ(rowsOnDisk(), 1); // ... and reaches the file before the mask is gone
    EXPECT_FALSE(store.records.ChangeFlags[0]);
    EXPECT_EQ(tmask.MaskResultCode, 102);
}

TEST_F(DispatchTest, EditSaveMovesTheImageAndSavesTheRowOnce) {
    open({rec(1, "A", 7, 3), rec(2, "A", 7, 5)});
    job = path("job.xls");
    touch(imageOf("A", 7, 3), "three");
    tmask.EditRadioButtonClick();
    tmask.controls["Abb1Edit"].text = "4";
    tmask.Abb1EditExit();
    EXPECT_FALSE(tmask.MaskUnchanged);
    tmask.SaveButtonClick(saveHooks);
    EXPECT_EQ(contentOf(imageOf("A", 7, 4)), "three");
    EXPECT_FALSE(QFile::exists(imageOf("A", 7, 3)));
    EXPECT_EQ(diskCell(1, fld::Abb1), "4");
    EXPECT_FALSE(tmask.SaveEnabled);
    EXPECT_FALSE(tmask.MaskUnchanged);

    // Nothing changed: nothing written.
    tmask.FirstButtonClick();
    ASSERT_TRUE(tmask.MaskUnchanged);
    const QDateTime before = QFileInfo(job).lastModified();
    QFile::remove(job);
    tmask.SaveButtonClick(saveHooks);
    EXPECT_FALSE(QFile::exists(job));
    Q_UNUSED(before);
}

TEST_F(DispatchTest, DeleteGoesThroughTheSaveAndTheNextEditIsSavedAgain) {
    open({rec(1, "A", 7, 3), rec(2, "A", 7, 5), rec(3, "A", 7, 6)});
    job = path("job.xls");
    touch(imageOf("A", 7, 3), "three");
    tmask.EditRadioButtonClick(); // a move: MaskUnchanged is set
    tmask.DelButtonClick(saveHooks);
    EXPECT_FALSE(tmask.ImageDeleted);
    EXPECT_EQ(rowsOnDisk(), 2);
    EXPECT_FALSE(QFile::exists(imageOf("A", 7, 3)));

    tmask.controls["KommentarEdit"].text = "checked";
    tmask.KommentarEditChange();
    tmask.SaveButtonClick(saveHooks);
    EXPECT_EQ(diskCell(1, 51), "checked");
}

TEST_F(DispatchTest, EditSaveUnderARunningNumberThatNamesNoRecordWritesNoRow) {
    open({rec(1, "A", 7, 3), rec(2, "A", 7, 5)});
    tmask.EditRadioButtonClick();
    tmask.controls["LfdNrEdit"].text = "40";
    tmask.MaskUnchanged = false;
    tmask.SaveButtonClick(saveHooks);
    EXPECT_EQ(store.xls.DataXlsFile.sheet(0).rowCount(), 3);
    EXPECT_EQ(dialogsShown.shown().size(), 1u);
}

TEST_F(DispatchTest, DeleteOfARowTheWorkbookRefusesKeepsTheImage) {
    open({rec(1, "A", 7, 3), rec(2, "A", 7, 5)});
    touch(imageOf("A", 7, 3), "three");
    tmask.EditRadioButtonClick();
    store.records.ActualDataSet.nIndex = 0; // a running number that names no row
    tmask.DelButtonClick(saveHooks);
    EXPECT_EQ(store.xls.RecordCount, 2u);
    EXPECT_EQ(contentOf(imageOf("A", 7, 3)), "three");
    EXPECT_EQ(dialogsShown.shown().size(), 1u);
}

TEST_F(DispatchTest, InsertFromTempPutsTheCloneAfterTheWritePositionAndReturnsToEditMode) {
    open({rec(1, "A", 7, 3), rec(2, "A", 7, 5)});
    job = path("job.xls");
    touch(imageOf("A", 7, 3), "three");
    tmask.EditRadioButtonClick();
    writeSavedPng(temp + "cut.png", 0xff00ff00);
    tmask.CloneButtonClick(views);
    tmask.WritePosition = 1;
    tmask.controls["Abb1Edit"].text = "04";
    tmask.InsertImageFromTempClick(saveHooks);
    EXPECT_EQ(rowsOnDisk(), 3);
    EXPECT_EQ(diskCell(2, fld::Abb1), "4");
    EXPECT_EQ(diskCell(3, fld::Abb1), "5");
    EXPECT_EQ(savedColourOf(path("images/Bea/02/A/T007.04.png")), 0xff00ff00U);
    EXPECT_FALSE(tmask.CloneMode);
    EXPECT_EQ(tmask.EntryMode, 1);
}

// Stored C, A, B: in the quote order A (record 2) is shown first. Its position is no record
// number: what is inserted after it goes right after record 2 in the workbook.
TEST_F(DispatchTest, InASortedOrderTheCloneGoesRightAfterTheShownRecord) {
    open({rec(1, "C", 7, 3), rec(2, "A", 7, 5), rec(3, "B", 7, 6)});
    job = path("job.xls");
    tmask.EditRadioButtonClick();
    ASSERT_EQ(shownQuote(), "A");
    ASSERT_EQ(position(), 1u);
    writeSavedPng(temp + "one.png", 0xff00ff01);
    writeSavedPng(temp + "two.png", 0xff00ff02);
    tmask.CloneButtonClick(views);
    tmask.controls["Abb1Edit"].text = "07";
    tmask.InsertImageFromTempClick(saveHooks);
    // The next insertion goes after the first clone, still before B.
    tmask.controls["Abb1Edit"].text = "08";
    tmask.InsertImageFromTempClick(saveHooks);
    ASSERT_EQ(rowsOnDisk(), 5);
    const std::pair<const char*, const char*> expected[] = {
        {"C", "3"}, {"A", "5"}, {"A", "7"}, {"A", "8"}, {"B", "6"}};
    for (int r = 1; r <= 5; ++r) {
        EXPECT_EQ(diskCell(r, fld::Zitat), expected[r - 1].first) << r;
        EXPECT_EQ(diskCell(r, fld::Abb1), expected[r - 1].second) << r;
    }
    EXPECT_EQ(savedColourOf(path("images/Bea/02/A/T007.07.png")), 0xff00ff01U);
}

// Insert from Plate and the input-mode button during a clone take the shown record's number too;
// a cut record's figures go in where it was.
TEST_F(DispatchTest, InASortedOrderInsertionsStartAtTheShownRecordAndCutFiguresTakeItsPlace) {
    open({rec(1, "C", 7, 3), rec(2, "A", 7, 5), rec(3, "B", 7, 6)});
    job = path("job.xls");
    FakeAnalyzer analyzer;
    tmask.EditRadioButtonClick();
    tmask.ForeButtonClick(); // B, record 3 at position 2
    ASSERT_EQ(shownQuote(), "B");
    tmask.InsertImageFromPlateClick(analyzer);
    EXPECT_EQ(tmask.WritePosition, 3u);
    tmask.BackButtonClick(); // A, record 2 at position 1
    tmask.InputRadioButtonClick(saveHooks);
    EXPECT_EQ(tmask.WritePosition, 2u);
    tmask.CloneMode = false;

    touch(imageOf("A", 7, 5), "five");
    tmask.SeparateImageClick(analyzer);
    EXPECT_EQ(rowsOnDisk(), 2);
    writeSavedPng(temp + "cut.png", 0xff00ff09);
    tmask.controls["Abb1Edit"].text = "09";
    tmask.InsertImageFromTempClick(saveHooks);
    ASSERT_EQ(rowsOnDisk(), 3);
    EXPECT_EQ(diskCell(1, fld::Zitat), "C");
    EXPECT_EQ(diskCell(2, fld::Abb1), "9");
    EXPECT_EQ(diskCell(2, fld::Zitat), "A");
    EXPECT_EQ(diskCell(3, fld::Zitat), "B");
}

TEST_F(DispatchTest, InputModeButtonLeavesEditModeWithTheNextEntryPrepared) {
    open({rec(1, "A", 7, 3), rec(2, "B", 7, 5)});
    tmask.EditRadioButtonClick();
    ASSERT_TRUE(tmask.controls["FirstButton"].visible);
    tmask.InputRadioButtonClick(saveHooks);
    EXPECT_EQ(tmask.EntryMode, 0);
    EXPECT_FALSE(tmask.controls["FirstButton"].visible);
    EXPECT_FALSE(tmask.controls["FirstButton"].enabled);
    EXPECT_TRUE(tmask.MaskUnchanged);
    EXPECT_EQ(store.records.ActualDataSet.Field[fld::LfdNr], "3");
    EXPECT_EQ(store.records.ActualDataSet.Field[fld::Abb1], "06");
    EXPECT_EQ(tmask.controls["AnzahlEdit"].text, "1");
}

TEST_F(DispatchTest, InputModeButtonDuringACloneEmptiesTheRecordsFiguresAndTextsForTheNextInsertion) {
    open({rec(1, "A", 7, 3), rec(2, "B", 7, 5)});
    tmask.EditRadioButtonClick();
    tmask.LastButtonClick();
    tmask.CloneMode = true;
    store.records.ActualDataSet.Field[51] = "a comment";
    store.records.ActualDataSet.Field[12] = "12 g";
    tmask.InputRadioButtonClick(saveHooks);
    EXPECT_EQ(tmask.WritePosition, 2u);
    EXPECT_EQ(tmask.EntryMode, 1);
    EXPECT_TRUE(tmask.controls["SaveButton"].enabled);
    EXPECT_FALSE(tmask.MaskUnchanged);
    const DATASET& r = store.records.ActualDataSet;
    EXPECT_EQ(r.Field[51], "");
    EXPECT_EQ(r.Field[fld::Zitat], "B"); // beyond the emptied fields
    EXPECT_EQ(r.Field[fld::Abb1], "06"); // the figure after the cloned one
    EXPECT_EQ(r.Field[12], "");          // one of the measures emptied
    EXPECT_EQ(store.records.PreviousDataSet.Field[51], "");
    EXPECT_FALSE(tmask.EditImageGroupEnabled);
}

// Range signs that the files layer would replace: the name checked is the name written.
TEST_F(DispatchTest, EditedRangeSignIsCheckedUnderTheNameThatIsWritten) {
    storetest::Row own = rec(1, "A", 7, 3);
    own[fld::Bis - 1] = "'!";
    own[fld::Abb2 - 1] = "4";
    open({own, rec(2, "A", 7, 5)});
    job = path("job.xls");
    touch(path("images/Bea/02/A/T007.03!04.gif"), "own");
    tmask.EditRadioButtonClick();
    ASSERT_TRUE(tmask.RecordImageFound);

    // "?" is written as "!": the target is the record's own image, which must stay.
    tmask.controls["bisComboBox"].text = "?";
    tmask.MaskUnchanged = false;
    tmask.SaveButtonClick(saveHooks);
    EXPECT_EQ(contentOf(path("images/Bea/02/A/T007.03!04.gif")), "own");
    EXPECT_EQ(diskCell(1, fld::Bis), "?");

    // Another record's image under the written name is never replaced without the question.
    tmask.LastButtonClick();
    touch(imageOf("A", 7, 5), "five");
    tmask.ShowRecordImage();
    tmask.controls["Abb1Edit"].text = "03";
    tmask.controls["bisComboBox"].text = "?";
    tmask.controls["Abb2Edit"].text = "04";
    tmask.MaskUnchanged = false;
    dialogsShown.answer({dialogs::Button::No});
    tmask.SaveButtonClick(saveHooks);
    EXPECT_EQ(dialogsShown.texts(), QStringList{"Picture already exists! Inc FAlpha1!!!!"});
    EXPECT_EQ(contentOf(path("images/Bea/02/A/T007.03!04.gif")), "own");
    EXPECT_EQ(contentOf(imageOf("A", 7, 5)), "five");
}

TEST_F(DispatchTest, RecordTextsThatWouldBecomeDotDotStayInsideTheImageFolder) {
    newJob();
    writeSavedPng(temp + "a.png", 0xff0000aa);
    // A mapping that does not guard the co-worker's characters: "*" would become "." in the path.
    store.fields.FieldFileNameSafe[fld::Bearbeiter] = "n";
    tmask.controls["BearbeiterEdit"].text = "**";
    tmask.SaveButtonClick(saveHooks);
    EXPECT_EQ(savedFilesBelow(path("images")), QStringList{"__/02/Q/T007.01.png"});
    EXPECT_FALSE(QFile::exists(path("02/Q/T007.01.png")));
}

TEST_F(DispatchTest, AdministrationMovesTakeSafeNamesFromWorkbookFields) {
    storetest::Row r = rec(1, "A", 7, 1);
    r[fld::Zitat - 1] = "'*.";
    open({r});
    touch(path("images/Bea/02/__/T007.01.gif"), "one");
    tmask.EditRadioButtonClick();
    ASSERT_TRUE(tmask.RecordImageFound);
    EXPECT_TRUE(tmask.CopyRecordImageToQuillanor());
    EXPECT_EQ(savedFilesBelow(path("quillanor")), QStringList{"_/__/AT/Hallstatt/0012a/__.T007.01.gif"});
    EXPECT_TRUE(tmask.MoveRecordImageToFlat());
    EXPECT_EQ(savedFilesBelow(store.settings.TempDir), QStringList{"Flat/__/T007.01.gif"});
}

TEST_F(DispatchTest, NulOrOverlongNameInARecordFieldIsARefusedSave) {
    newJob();
    writeSavedPng(temp + "a.png", 0xff0000aa);
    store.fields.FieldMaxLength[fld::Zitat] = 0; // a mapping that does not limit the quote
    const QString quotes[] = {QString("vic") + QChar(0) + "tim", QString(300, 'q')};
    for (const QString& quote : quotes) {
        dialogsShown = dialogs::ScriptedMessages{};
        tmask.controls["ZitatEdit"].text = quote;
        EXPECT_NO_THROW(tmask.SaveButtonClick(saveHooks));
        EXPECT_EQ(store.xls.RecordCount, 0u);
        EXPECT_TRUE(QFile::exists(temp + "a.png"));
        EXPECT_TRUE(savedFilesBelow(path("images")).isEmpty());
        ASSERT_FALSE(dialogsShown.shown().empty());
        EXPECT_TRUE(dialogsShown.shown().back().text.startsWith("Error with picture name!!!!"))
            << dialogsShown.shown().back().text.toStdString();
    }
}

TEST_F(DispatchTest, WaitingPngBesideAnExistingGifOfItsNameIsAskedAbout) {
    newJob();
    touch(flat("T007.01.gif"), "old");
    writeSavedPng(temp + "a.png", 0xff0000aa);
    tmask.SaveButtonClick(saveHooks); // the dialog answers Cancel
    EXPECT_EQ(dialog.captions, QStringList{"Image already Exists?" + flat("T007.01.gif")});
    EXPECT_EQ(store.xls.RecordCount, 0u);
    EXPECT_FALSE(QFile::exists(flat("T007.01.png")));

    // Replace: the new image is the one the lookup finds.
    dialog.answers = {ExistingImageAnswer::Replace};
    tmask.SaveButtonClick(saveHooks);
    EXPECT_EQ(savedColourOf(flat("T007.01.png")), 0xff0000aaU);
    EXPECT_FALSE(QFile::exists(flat("T007.01.gif")));
    EXPECT_EQ(store.xls.RecordCount, 0u);
}

TEST_F(DispatchTest, FullSheetIsReportedBeforeTheImageMoves) {
    newJob();
    writeSavedPng(temp + "a.png", 0xff0000aa);
    store.xls.RecordCount = TMask::MaxRecords();
    tmask.SaveButtonClick(saveHooks);
    EXPECT_TRUE(QFile::exists(temp + "a.png"));
    EXPECT_TRUE(savedFilesBelow(path("images")).isEmpty());
    ASSERT_EQ(dialogsShown.shown().size(), 1u);
    EXPECT_TRUE(dialogsShown.shown()[0].text.startsWith("The job workbook is full"));
    EXPECT_EQ(store.xls.RecordCount, TMask::MaxRecords());
}

TEST_F(DispatchTest, UndoTakesBackTheLastEntryOfThisRunWithItsImage) {
    newJob();
    writeSavedPng(temp + "a.png", 0xff0000aa);
    writeSavedPng(temp + "b.png", 0xff0000bb);
    tmask.SaveButtonClick(saveHooks);
    tmask.SaveButtonClick(saveHooks);
    ASSERT_EQ(rowsOnDisk(), 2);

    tmask.UndoClick(saveHooks);
    EXPECT_EQ(rowsOnDisk(), 1);
    EXPECT_EQ(savedColourOf(temp + "Image0001.png"), 0xff0000bbU);
    EXPECT_FALSE(QFile::exists(flat("T007.02.png")));
    EXPECT_TRUE(QFile::exists(flat("T007.01.png")));
    EXPECT_EQ(tmask.controls["Abb1Edit"].text, "02"); // shown again for entering
    EXPECT_EQ(tmask.TempImageFiles, QStringList{temp + "Image0001.png"});
    EXPECT_TRUE(tmask.MaskUnchanged);

    // The temporary folder holds Image0001.png already: the first entry stays as it is.
    tmask.UndoClick(saveHooks);
    EXPECT_EQ(rowsOnDisk(), 1);
    EXPECT_TRUE(QFile::exists(flat("T007.01.png")));
    EXPECT_TRUE(dialogsShown.texts().last().startsWith("The temporary folder already holds"));

    // Saved again, it is the last entry once more; without its image nothing is taken back.
    tmask.SaveButtonClick(saveHooks);
    ASSERT_EQ(rowsOnDisk(), 2);
    QFile::remove(flat("T007.02.png"));
    tmask.UndoClick(saveHooks);
    EXPECT_EQ(rowsOnDisk(), 2);
    EXPECT_TRUE(dialogsShown.texts().last().startsWith("The image of the last record was not found"));
}

// The waiting images are PNG files: a GIF put back as it was would lie there unseen.
TEST_F(DispatchTest, UndoOfARecordWhoseImageIsAGifPutsItBackAsAWaitingPng) {
    newJob();
    writeSavedPng(temp + "a.png", 0xff0000aa);
    tmask.SaveButtonClick(saveHooks);
    ASSERT_EQ(rowsOnDisk(), 1);
    QImage gif(5, 2, QImage::Format_RGB32);
    gif.fill(0xff00aa00);
    ASSERT_TRUE(imaging::writeImageFile(flat("T007.01.gif"), gif, imaging::IOParams{}).ok);
    QFile::remove(flat("T007.01.png"));

    tmask.UndoClick(saveHooks);
    EXPECT_EQ(rowsOnDisk(), 0);
    EXPECT_FALSE(QFile::exists(flat("T007.01.gif")));
    EXPECT_FALSE(QFile::exists(temp + "Image0001.gif"));
    EXPECT_EQ(tmask.TempImageFiles, QStringList{temp + "Image0001.png"});
    EXPECT_EQ(QImage(temp + "Image0001.png").size(), QSize(5, 2));
    EXPECT_EQ(savedColourOf(temp + "Image0001.png"), 0xff00aa00U);

    // A damaged GIF cannot go back: the record stays with it.
    tmask.SaveButtonClick(saveHooks);
    ASSERT_EQ(rowsOnDisk(), 1);
    QFile::remove(flat("T007.01.png"));
    touch(flat("T007.01.gif"), "GIF89a broken");
    tmask.UndoClick(saveHooks);
    EXPECT_EQ(rowsOnDisk(), 1);
    EXPECT_EQ(contentOf(flat("T007.01.gif")), "GIF89a broken");
    EXPECT_FALSE(QFile::exists(temp + "Image0001.png"));
    EXPECT_TRUE(dialogsShown.texts().last().startsWith("The image could not be put back"));
}

TEST_F(DispatchTest, UndoTakesBackTheAppendedRecordNotTheOneAtASortPosition) {
    open({rec(1, "Z", 9, 9)});
    job = path("job.xls");
    temp = store.settings.TempDir;
    fillMask(); // quote Q sorts before Z
    writeSavedPng(temp + "a.png", 0xff0000aa);
    tmask.SaveButtonClick(saveHooks);
    ASSERT_EQ(rowsOnDisk(), 2);
    tmask.UndoClick(saveHooks);
    ASSERT_EQ(rowsOnDisk(), 1);
    EXPECT_EQ(diskCell(1, fld::Zitat), "Z");
}

// A record saved in an earlier run is taken back as well: the workbook's last record, with its
// image waiting again; with no record at all the user is told so.
TEST_F(DispatchTest, UndoTakesBackTheWorkbooksLastRecordOfAnEarlierRun) {
    open({rec(1, "Q", 7, 1), rec(2, "Q", 7, 2)});
    job = path("job.xls");
    temp = store.settings.TempDir;
    QDir().mkpath(temp);
    writeSavedPng(imageOf("Q", 7, 1).replace(".gif", ".png"), 0xff000011);
    writeSavedPng(imageOf("Q", 7, 2).replace(".gif", ".png"), 0xff000022);
    ASSERT_TRUE(tmask.AppendedThisRun.empty());

    tmask.UndoClick(saveHooks);
    EXPECT_EQ(rowsOnDisk(), 1);
    EXPECT_EQ(diskCell(1, fld::Abb1), "1");
    EXPECT_EQ(savedColourOf(temp + "Image0001.png"), 0xff000022U);
    EXPECT_FALSE(QFile::exists(flat("T007.02.png")));
    EXPECT_EQ(tmask.TempImageFiles, QStringList{temp + "Image0001.png"});
    EXPECT_EQ(tmask.controls["Abb1Edit"].text, "02");

    QFile::remove(temp + "Image0001.png");
    tmask.UndoClick(saveHooks);
    EXPECT_EQ(rowsOnDisk(), 0);
    EXPECT_EQ(savedColourOf(temp + "Image0001.png"), 0xff000011U);

    const auto before = dialogsShown.shown().size();
    QFile::remove(temp + "Image0001.png");
    tmask.UndoClick(saveHooks);
    ASSERT_EQ(dialogsShown.shown().size(), before + 1);
    EXPECT_TRUE(dialogsShown.texts().last().startsWith("The job workbook holds no record."));
}

TEST_F(DispatchTest, SearchMovesToTheNextRecordHoldingTheText) {
    open({rec(1, "Alpha", 1, 1), rec(2, "Beta", 1, 2), rec(3, "Gamma", 1, 3), rec(4, "beta 2", 1, 4)});
    tmask.EditRadioButtonClick();
    tmask.controls["SearchField"].text = "BETA";
    EXPECT_TRUE(tmask.SuchButtonClick());
    EXPECT_EQ(shownQuote(), "Beta");
    EXPECT_TRUE(tmask.SuchButtonClick());
    EXPECT_EQ(shownQuote(), "beta 2");
    EXPECT_TRUE(tmask.SuchButtonClick()); // from the start again
    EXPECT_EQ(shownQuote(), "Beta");
    tmask.controls["SearchField"].text = "nowhere";
    EXPECT_FALSE(tmask.SuchButtonClick());
    EXPECT_EQ(shownQuote(), "Beta");
}

} // namespace
