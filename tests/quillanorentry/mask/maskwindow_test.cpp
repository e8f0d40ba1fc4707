// Tests of the mask window's own steps without the window: its creation loads the reference data,
// the bookmark and the last search; showing it follows the work mode and the job's links; leaving
// the culture box changes the culture; closing saves what waits.
#include <QDir>
#include <QFile>

#include "mask_fixture.h"
#include "platform/cursors/screencursors.h"

using namespace masktest;

namespace {

class MaskWindowTest : public MaskTest {
protected:
    void SetUp() override {
        MaskTest::SetUp();
        store.setMask(tmask);
        store.settings.Params.ImagePath = path("images");
        store.settings.Params.ProjectName = "Hallstatt";
        store.settings.Params.lastSearch = "Fibel";
        store.jobs.CurrentJob.ExcelFileName = path("job.xls");
        store.jobs.CurrentJob.ScansDirectory = path("scans");
    }
};

TEST_F(MaskWindowTest, CreationLoadsTheReferenceDataTheBookmarkAndTheLastSearch) {
    store.xls.RecordPosition = 42;
    ASSERT_TRUE(tmask.WriteBookmark());
    tmask.AlphaModeOn = true;
    tmask.CloneMode = true;

    ASSERT_TRUE(tmask.FormCreate());
    EXPECT_TRUE(dialogsShown.shown().empty()) << dialogsShown.texts().join(" | ").toStdString();
    EXPECT_EQ(store.records.MaskBuffer[1], "Hallstatt");
    EXPECT_GT(store.refs.CultureCount, 0);
    EXPECT_GT(store.refs.ThesaurusCount, 0);
    EXPECT_FALSE(store.refs.ThesaurusName.isEmpty());
    EXPECT_GT(store.refs.AgeGroupCount, 0);
    EXPECT_FALSE(tmask.controls["FuOComboBox"].items.isEmpty());
    EXPECT_FALSE(tmask.controls["CodeEdit"].text.isEmpty()); // the first site, with its code
    EXPECT_EQ(tmask.BookmarkPosition, 42u);
    EXPECT_EQ(tmask.controls["SearchField"].text, "Fibel");
    EXPECT_FALSE(tmask.AlphaModeOn);
    EXPECT_FALSE(tmask.CloneMode);
    EXPECT_FALSE(tmask.controls["InsertImageFromTemp"].enabled);
    EXPECT_EQ((tmask.StatusTexts[{3, 1}]), path("scans"));
    EXPECT_FALSE(store.settings.TempDir.isEmpty());
}

// The busy cursor every window shows is the one the build drew, loaded from the program's folders.
TEST_F(MaskWindowTest, CreationLoadsTheBusyCursor) {
    cursors::setScreenCursor(cursors::kBusyCursor, cursors::AnimatedCursor{});
    store.settings.RootDir = path("root");
    QDir().mkpath(path("root/Cursors"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QE_ROOT_DIR) + "/Cursors/hourglas.ani",
                            path("root/Cursors/hourglas.ani")));
    ASSERT_TRUE(tmask.FormCreate());
    const cursors::AnimatedCursor* busy = cursors::screenCursor(cursors::kBusyCursor);
    ASSERT_NE(busy, nullptr);
    ASSERT_FALSE(busy->isNull());
    EXPECT_GE(busy->frames.size(), 2u);
    EXPECT_EQ(busy->frames[0].image.size(), QSize(32, 32));
    cursors::setScreenCursor(cursors::kBusyCursor, cursors::AnimatedCursor{});
}

// The scans folder shown is the current job's at every show, also after the job changed.
TEST_F(MaskWindowTest, EveryShowShowsTheCurrentJobsScansFolder) {
    ASSERT_TRUE(tmask.FormCreate());
    EXPECT_EQ((tmask.StatusTexts[{3, 1}]), path("scans"));
    store.jobs.CurrentJob.ScansDirectory = path("scans/M/Meier1998");
    tmask.FormShow();
    EXPECT_EQ((tmask.StatusTexts[{3, 1}]), path("scans/M/Meier1998"));
}

TEST_F(MaskWindowTest, ShowingFollowsTheWorkModeAndTheJobsLinks) {
    store.jobs.CurrentJob.Verbunden2 = true;
    tmask.ToggleEditImageGroup(true);
    store.settings.WorkMode = wmManual;
    tmask.FormShow();
    EXPECT_FALSE(tmask.controls["ObjectLabelImageEnView"].visible);
    EXPECT_FALSE(tmask.controls["ComplexLabel"].visible);
    EXPECT_FALSE(tmask.controls["ReplaceImage"].enabled);
    EXPECT_FALSE(tmask.controls["VerbundenCheckBox1"].checked);
    EXPECT_TRUE(tmask.controls["VerbundenCheckBox2"].checked);
    store.settings.WorkMode = wmAutomatic;
    tmask.FormShow();
    EXPECT_TRUE(tmask.controls["ObjectLabelImageEnView"].visible);
}

TEST_F(MaskWindowTest, LeavingTheCultureBoxChangesTheCultureOnlyWhenItsTextChanged) {
    ASSERT_TRUE(tmask.FormCreate());
    tmask.controls["CultureComboBox"].text = "Hallstatt";
    tmask.CultureComboBoxExit();
    EXPECT_FALSE(tmask.SaveEnabled);

    // A site added in this culture is saved before the culture changes.
    ASSERT_EQ(store.refs.AddNewSite("DE", "Bayern", "Neufundort"), 1);
    tmask.SitesChanged = true;
    store.records.ActualDataSet.Field[fld::Gegenstand] = "Nadel";
    tmask.controls["CultureComboBox"].text = "Latene";
    tmask.CultureComboBoxExit();
    EXPECT_TRUE(tmask.SaveEnabled);
    EXPECT_FALSE(tmask.MaskUnchanged);
    EXPECT_EQ(store.settings.Params.ProjectName, "Latene");
    EXPECT_EQ(store.records.MaskBuffer[1], "Latene");
    EXPECT_EQ(store.records.MaskBuffer[20], "Nadel");
    EXPECT_EQ(tmask.controls["ThesaurusEdit"].text, store.refs.ThesaurusName);
    EXPECT_FALSE(tmask.SitesChanged);
    const xls::Workbook sites = storetest::readBook(store.refs.SitesDatabasePath());
    bool found = false;
    for (int r = 0; r < sites.sheet(0).rowCount(); ++r)
        found = found || sites.sheet(0).text(r, 5) == "Neufundort";
    EXPECT_TRUE(found);
}

TEST_F(MaskWindowTest, ClosingSavesAChangedSitesWorkbookAndEndsWith102) {
    ASSERT_TRUE(tmask.FormCreate());
    ASSERT_EQ(store.refs.AddNewSite("DE", "Bayern", "Neufundort"), 1);
    tmask.SitesChanged = true;
    EXPECT_TRUE(tmask.FormClose());
    EXPECT_EQ(tmask.MaskResultCode, 102);
    EXPECT_FALSE(tmask.SitesChanged);
    EXPECT_FALSE(QFile::exists(path("job.xls"))); // nothing of the job waited: nothing written
}

} // namespace
