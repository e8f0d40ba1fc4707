// Tests of the mask on a job workbook that another program holds, opened read-only: nothing that
// changes the workbook or its images runs, no file moves, and the user is told why once.
#include <QImage>

#include "edit_fixture.h"
#include "platform/files/filelock.h"

using namespace masktest;

namespace {

class ReadOnlyTest : public EditTest {
protected:
    files::DocumentLock otherProgram;
    FakeAnalyzer analyzer;

    void SetUp() override {
        EditTest::SetUp();
        store.settings.Config.StandardUser = false;
    }
    void openHeld(const std::vector<storetest::Row>& rows) {
        writeJob(path("job.xls"), rows);
        files::LockHolder holder;
        files::Result error;
        ASSERT_EQ(otherProgram.acquire(path("job.xls"), "Other", holder, error),
                  files::DocumentLock::Outcome::Taken);
        messages.answer = mbYes; // "Open it read-only?"
        ASSERT_TRUE(openJob(path("job.xls")));
        ASSERT_TRUE(store.xls.ReadOnly());
        tmask.FormShow();
    }
    int readOnlyMessages() const {
        int n = 0;
        for (const QString& text : dialogsShown.texts())
            n += text.contains("is open read-only") ? 1 : 0;
        return n;
    }
};

TEST_F(ReadOnlyTest, NothingThatChangesTheWorkbookOrItsImagesRuns) {
    openHeld({rec(1, "A", 7, 1), rec(2, "A", 7, 2)});
    EXPECT_EQ(readOnlyMessages(), 1); // told as the mask is shown
    tmask.EditRadioButtonClick();
    touch(imageOf("A", 7, 1), "one");
    const QString waiting = files::withTrailingSep(store.settings.TempDir) + "a.png";
    QImage(4, 3, QImage::Format_RGB32).save(waiting, "PNG");
    const QByteArray job = contentOf(path("job.xls"));

    // The replacement refused before the file moves (it replaced the image, then the row failed).
    EXPECT_FALSE(tmask.ReplaceImageClick(analyzer, saveHooks));
    tmask.controls["Abb1Edit"].text = "9";
    tmask.Abb1EditExit();
    tmask.SaveButtonClick(saveHooks);
    tmask.DelButtonClick(saveHooks);
    tmask.InsertImageFromTempClick(saveHooks);
    tmask.InsertImageFromPlateClick(analyzer);
    tmask.SeparateImageClick(analyzer);
    tmask.CloneButtonClick(views);
    tmask.UndoClick(saveHooks);
    EXPECT_EQ(tmask.SearchOrphansClick1().scanned, 0);
    EXPECT_FALSE(tmask.DataErrorsClick());
    EXPECT_FALSE(tmask.MarkDoublesClick());
    EXPECT_FALSE(tmask.MissingPlatesAndFiguresClick());
    EXPECT_FALSE(tmask.CreateSubplatesClick());
    EXPECT_FALSE(tmask.Move2FlatButton1Click());
    EXPECT_FALSE(tmask.Move2QuillanorButton1Click());

    EXPECT_EQ(contentOf(imageOf("A", 7, 1)), "one");
    EXPECT_TRUE(QFile::exists(waiting));
    EXPECT_FALSE(QFile::exists(imageOf("A", 7, 9)));
    EXPECT_TRUE(analyzer.opened.isEmpty());
    EXPECT_EQ(store.xls.RecordCount, 2u);
    EXPECT_EQ(cell(1, 2, fld::Abb1), "1");
    EXPECT_EQ(contentOf(path("job.xls")), job);
    EXPECT_EQ(readOnlyMessages(), 1); // once, not once per refused action
    EXPECT_EQ(dialogsShown.texts().size(), 1);

    // Leaving saves nothing and complains of nothing.
    messages.shown.clear();
    EXPECT_TRUE(tmask.ExitButtonClick());
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(contentOf(path("job.xls")), job);

    // Each show of the mask tells it again.
    tmask.FormShow();
    EXPECT_EQ(readOnlyMessages(), 2);
}

} // namespace
