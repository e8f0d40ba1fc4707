// Tests of the mask's scans and files: the scan candidates and the scan picked when none exists,
// the scans folder, the browse folder, the symbol copy, the bookmark file's bytes, and leaving.
#include "common/fiol.h"
#include "edit_fixture.h"

using namespace masktest;

namespace {

// The fixture gives every test a temporary folder, a scans folder with the extension ".tif", and
// the plate A, 7, b, from which the scan's name is built.
class ScansTest : public EditTest {
protected:
    FakeAnalyzer analyzer;
    void SetUp() override {
        EditTest::SetUp();
        store.settings.TempDir = path("temp/");
        QDir().mkpath(path("temp"));
        store.jobs.CurrentJob.ScansDirectory = path("scans");
        store.jobs.CurrentJob.ScansExtension = ".tif";
        tmask.controls["Prefix1ComboBox"].text = "A";
        tmask.controls["Tafel1Edit"].text = "7";
        tmask.controls["Tafel1AlphaEdit"].text = "b";
    }
};

TEST_F(ScansTest, CandidatesInOrderAndTheFirstThatExistsIsOpened) {
    // The plate 7 is padded to "007". The candidates run with the alpha and the job's extension
    // first, then without the alpha, then tiff, jpg and png.
    const QStringList names{"A007b.tif", "A007.tif", "A007b.tiff", "A007b.jpg", "A007b.png"};
    QStringList expected;
    for (const QString& n : names)
        expected << path("scans/" + n);
    EXPECT_EQ(tmask.OpenScanCandidates(), expected);

    // Both the png and the jpg exist. The jpg comes earlier in the candidate list, so it alone is
    // opened and loaded once.
    touch(path("scans/A007b.png"));
    touch(path("scans/A007b.jpg"));
    EXPECT_TRUE(tmask.OpenScanClick(analyzer));
    EXPECT_EQ(analyzer.opened, QStringList{path("scans/A007b.jpg")});
    EXPECT_EQ(analyzer.loads, 1);

    tmask.controls["Tafel1Edit"].text = "";
    // With the plate empty, the second candidate (the one without the alpha) reduces to the prefix
    // alone.
    EXPECT_EQ(tmask.OpenScanCandidates().at(1), path("scans/A.tif")); // an empty plate stays empty
}

TEST_F(ScansTest, MissingScanIsReportedAndThePickedOneSetsFolderAndPlate) {
    // None of the candidates exists, so the missing scan is reported with the last candidate's
    // name (the png) and the queued choice is picked instead.
    analyzer.choices = {path("other/T012c.tiff")};
    EXPECT_TRUE(tmask.OpenScanClick(analyzer));
    EXPECT_EQ(dialogsShown.texts(),
              QStringList{"Scan A007b.png does not exist, neither as tif, tiff, jpg or png at path: " +
                          path("scans/") + "!!!"});
    EXPECT_EQ(analyzer.opened, QStringList{path("other/T012c.tiff")});
    EXPECT_EQ(store.jobs.CurrentJob.ScansDirectory, path("other"));
    EXPECT_EQ(store.jobs.CurrentJob.ScansExtension, ".tif"); // stays
    EXPECT_EQ(tmask.controls.text("Prefix1ComboBox"), "T");
    // The picked name T012c is split into the prefix T, the plate 012 and the alpha c.
    EXPECT_EQ(tmask.controls.text("Tafel1Edit"), "012");
    EXPECT_EQ(tmask.controls.text("Tafel1AlphaEdit"), "c");

    // A cancelled pick opens nothing.
    EXPECT_FALSE(tmask.OpenScanClick(analyzer));
    // No choice is left in the queue, so the second pick is cancelled and the list of opened files
    // stays at one.
    EXPECT_EQ(analyzer.opened.size(), 1);
}

TEST_F(ScansTest, ChosenScansFolderBelongsToTheJobAndIsStoredAtOnce) {
    // With one job set, the chosen folder can be stored at once and read back from the registry
    // below.
    store.jobs.JobsNumber = 1;
    analyzer.choices = {path("new/T001.jpg")};
    ASSERT_TRUE(tmask.BrowseForScansDirectory(analyzer));
    EXPECT_EQ(store.jobs.CurrentJob.ScansDirectory, path("new"));
    // The picked file's extension, unlike in the missing-scan pick, replaces the job's extension.
    EXPECT_EQ(store.jobs.CurrentJob.ScansExtension, ".jpg");
    EXPECT_EQ(tmask.ChosenScanName, "T001.jpg");
    JobList readBack;
    store.settings.ReadJobsFromRegistry(readBack);
    EXPECT_EQ(readBack.CurrentJob.ScansDirectory, path("new"));
    EXPECT_FALSE(tmask.BrowseForScansDirectory(analyzer)); // cancelled: nothing changes
    EXPECT_EQ(store.jobs.CurrentJob.ScansExtension, ".jpg");
}

TEST_F(ScansTest, BrowseFolderIsTheDeepestLevelThatExists) {
    store.settings.Config.PictureNameMode = pnmNotFound; // uses the FlatEntry folder
    tmask.controls["BearbeiterEdit"].text = "Bea";
    tmask.controls["ChargeEdit"].text = "02";
    tmask.controls["ZitatEdit"].text = "Q";
    QDir().mkpath(path("images/Bea"));
    // Only images/Bea exists so far, so the path stops at the editor's level. Once 02/Q exists
    // below it, that deeper folder is returned.
    EXPECT_EQ(tmask.BrowseKomplexPath(), path("images/Bea"));
    QDir().mkpath(path("images/Bea/02/Q"));
    EXPECT_EQ(tmask.BrowseKomplexPath(), path("images/Bea/02/Q"));
}

TEST_F(ScansTest, SymbolIsCopiedOnceAndNeverOverAnExistingOne) {
    touch(path("symbols/star.gif"), "star");
    touch(path("symbols/moon.png"), "moon");
    analyzer.choices = {path("symbols/star.gif"), path("symbols/moon.png")};
    EXPECT_TRUE(tmask.btnBrowseForSymbolClick(analyzer));
    EXPECT_EQ(tmask.SymbolExt, ".gif");
    EXPECT_EQ(tmask.SymbolDir, path("symbols/"));
    // The copy under temp/Symbol.01.png already exists, so the second pick is refused and the file
    // keeps the first symbol's bytes.
    EXPECT_FALSE(tmask.btnBrowseForSymbolClick(analyzer));
    EXPECT_EQ(contentOf(path("temp/Symbol.01.png")), "star");
    // The next dialog opens in the folder of the last symbol picked.
    EXPECT_EQ(analyzer.dialogFolders.last(), path("symbols/"));
}

TEST_F(ScansTest, BookmarkFileBytesAndReadingBack) {
    store.jobs.CurrentJob.ExcelFileName = path("job.xls");
    const QString file = path("job.bookMark");
    // The bytes are UTF-16LE with the FF FE mark and end in CR LF. 42 is padded with spaces to
    // five characters: 2 + 10 + 4 = 16 bytes. 123456 is longer than five digits and is written in
    // full: 2 + 12 + 4 = 18 bytes.
    const std::pair<std::uint32_t, QByteArray> cases[] = {
        {42, QByteArray("\xFF\xFE \0 \0 \0"
                        "4\0"
                        "2\0\r\0\n\0",
                        16)},
        {123456, QByteArray("\xFF\xFE"
                            "1\0"
                            "2\0"
                            "3\0"
                            "4\0"
                            "5\0"
                            "6\0\r\0\n\0",
                            18)},
    };
    for (const auto& [position, bytes] : cases) {
        store.xls.RecordPosition = position;
        ASSERT_TRUE(tmask.WriteBookmark());
        EXPECT_EQ(contentOf(file), bytes) << position;
        // The position is reset to 0 so that only the read can bring the written value back.
        tmask.BookmarkPosition = 0;
        tmask.ReadBookmark();
        EXPECT_EQ(tmask.BookmarkPosition, position);
    }
    QFile::remove(file);
    tmask.ReadBookmark(); // no file: the position stays
    EXPECT_EQ(tmask.BookmarkPosition, 123456u);
    // A file whose text is no number sets the position to 0.
    touch(file, LineFileBytes({"abc"}));
    tmask.ReadBookmark();
    EXPECT_EQ(tmask.BookmarkPosition, 0u);
}

TEST_F(ScansTest, ExitSavesTheJobWritesTheBookmarkAndCloses) {
    open({rec(1, "A", 7, 1), rec(2, "A", 7, 2)});
    tmask.EditRadioButtonClick();
    tmask.LastButtonClick();
    store.records.ActualDataSet.Field[fld::Anzahl] = "5";
    // Anzahl is changed on the last of the two records so that the exit has an edit to save.
    tmask.RewriteRecordRow();
    ASSERT_TRUE(tmask.ExitButtonClick());
    EXPECT_EQ(tmask.MaskResultCode, 102);
    // The sheet's columns count from zero, so the field index is lowered by one. Row 2 is the
    // second record.
    EXPECT_EQ(storetest::readBook(path("job.xls")).sheet(0).text(2, fld::Anzahl - 1), "5");
    tmask.ReadBookmark();
    // The bookmark holds the record the mask stood on when it closed.
    EXPECT_EQ(tmask.BookmarkPosition, 2u);
}

TEST_F(ScansTest, EditorOpensTheRecordsImageInEditModeAndTheWaitingImageInInputMode) {
    open({rec(1, "A", 7, 1)});
    touch(imageOf("A", 7, 1));
    touch(path("temp/cut.png"));
    FakeViews views;
    tmask.TempImageFiles = {path("temp/cut.png")};
    // With EntryMode 0 (input mode), the first click edits the waiting image. After switching to
    // edit mode, the second click edits the record's image and turns the image group back on.
    tmask.EntryMode = 0;
    ASSERT_TRUE(tmask.EditImageClick(analyzer, views));
    tmask.EditRadioButtonClick();
    tmask.ToggleEditImageGroup(false);
    ASSERT_TRUE(tmask.EditImageClick(analyzer, views));
    EXPECT_EQ(analyzer.edited, (QStringList{path("temp/cut.png"), imageOf("A", 7, 1)}));
    EXPECT_EQ(views.shown, analyzer.edited);
    EXPECT_TRUE(tmask.EditImageGroupEnabled);
    tmask.TempImageFiles.clear();
    tmask.EntryMode = 0;
    // In input mode with no waiting image there is nothing to edit.
    EXPECT_FALSE(tmask.EditImageClick(analyzer, views));
}

// The view shows the program's error image then; the user must not be able to save over it.
TEST_F(ScansTest, EditModeWithTheRecordsImageMissingOpensNoEditor) {
    open({rec(1, "A", 7, 1)});
    FakeViews views;
    tmask.EditRadioButtonClick();
    ASSERT_TRUE(tmask.ShownImagePath.endsWith("Fehler.gif"));
    // The dialogs are reset so that only the message from this click is counted.
    dialogsShown = dialogs::ScriptedMessages{};
    EXPECT_FALSE(tmask.EditImageClick(analyzer, views));
    EXPECT_TRUE(analyzer.edited.isEmpty());
    ASSERT_EQ(dialogsShown.texts().size(), 1);
    EXPECT_EQ(dialogsShown.texts()[0],
              "The record's image was not found: " + tmask.StatusImagePath + "\nThere is no image to edit.");
}

} // namespace
