// Tests of edit mode: the move buttons' states, the walks by record, group, missing image and
// number through a real job workbook, and delete, which must never touch the error image.
#include <cerrno>
#include <tuple>

#include "edit_fixture.h"
#include "platform/files/files.h"

using namespace masktest;

namespace {

using EditModeTest = EditTest;

TEST_F(EditModeTest, MoveButtonsFollowPositionWithTheSecondPlaceTestedFirst) {
    // p, n, First, Back, Fore, Last, forward group buttons, backward group buttons
    const std::tuple<int, int, bool, bool, bool, bool, bool, bool> cases[] = {
        {1, 1, false, false, true, true, true, false}, {2, 2, false, true, true, true, true, false},
        {1, 5, false, false, true, true, true, false}, {2, 5, false, true, true, true, true, false},
        {4, 5, true, true, true, false, false, true},  {5, 5, true, true, false, false, false, true},
        {3, 5, true, true, true, true, true, true},
    };
    for (const auto& [p, n, first, back, fore, last, fwd, bwd] : cases) {
        store.xls.RecordPosition = std::uint32_t(p);
        store.xls.RecordCount = std::uint32_t(n);
        tmask.CheckMoveButtons();
        SCOPED_TRACE(testing::Message() << "p=" << p << " n=" << n);
        EXPECT_EQ(tmask.controls["FirstButton"].enabled, first);
        EXPECT_EQ(tmask.controls["BackButton"].enabled, back);
        EXPECT_EQ(tmask.controls["ForeButton"].enabled, fore);
        EXPECT_EQ(tmask.controls["LastButton"].enabled, last);
        for (const char* b : {"GoNextItem", "GoNextSubItem", "GoNextError"})
            EXPECT_EQ(tmask.controls[b].enabled, fwd) << b;
        for (const char* b : {"GoLastItem", "GoLastSubItem", "GoLastError"})
            EXPECT_EQ(tmask.controls[b].enabled, bwd) << b;
    }
}

TEST_F(EditModeTest, ItemButtonsWalkTheQuotesOfTheQuoteOrder) {
    open({rec(1, "B", 1, 1), rec(2, "A", 1, 1), rec(3, "A", 2, 1), rec(4, "C", 1, 1), rec(5, "B", 3, 1)});
    tmask.EditRadioButtonClick();
    // An unsorted job is shown as such, with the group buttons off, and is walked by quote.
    EXPECT_EQ(tmask.controls["SortiertNach"].text, "Unsorted");
    EXPECT_FALSE(tmask.controls["GoNextItem"].enabled);
    ASSERT_EQ(store.xls.SortOrder[0], soQuote);
    tmask.ZitatButtonClick();
    EXPECT_FALSE(tmask.controls["ZitatButton"].enabled);
    EXPECT_EQ(tmask.controls["SortiertNach"].text, "Zitat");
    ASSERT_EQ(position(), 1u);
    EXPECT_EQ(shownQuote(), "A");

    tmask.GoNextItemClick();
    EXPECT_EQ(shownQuote(), "B");
    EXPECT_EQ(position(), 3u);
    tmask.GoNextItemClick();
    EXPECT_EQ(shownQuote(), "C");
    // On the last quote: to the last record, the forward buttons off.
    tmask.GoNextItemClick();
    EXPECT_EQ(position(), 5u);
    EXPECT_FALSE(tmask.controls["GoNextItem"].enabled);
    EXPECT_TRUE(tmask.MaskUnchanged);

    // Back from C: the last record of the preceding group (B), then A's last, then the first.
    tmask.GoLastItemClick();
    EXPECT_EQ(shownQuote(), "B");
    EXPECT_EQ(position(), 4u);
    tmask.GoLastItemClick();
    EXPECT_EQ(shownQuote(), "A");
    EXPECT_EQ(position(), 2u);
    tmask.GoLastItemClick();
    EXPECT_EQ(position(), 1u);

    // The sub-item key of the quote order is the plate.
    tmask.GoNextSubItemClick();
    EXPECT_EQ(position(), 2u);
    EXPECT_EQ(store.records.ActualDataSet.Field[fld::Tafel], "002");
}

TEST_F(EditModeTest, ErrorButtonsStopAtRecordsWithoutImage) {
    open({rec(1, "A", 1, 1), rec(2, "A", 1, 2), rec(3, "A", 1, 3), rec(4, "A", 1, 4)});
    touch(imageOf("A", 1, 1));
    touch(imageOf("A", 1, 2));
    touch(imageOf("A", 1, 4));
    tmask.EditRadioButtonClick();
    ASSERT_EQ(shownFigure(), 1);
    tmask.GoNextErrorClick1();
    EXPECT_EQ(shownFigure(), 3);
    EXPECT_EQ(tmask.ShownImagePath, path("root/Programm/Fehler.gif"));
    tmask.GoNextErrorClick1(); // none after it: the last record
    EXPECT_EQ(position(), 4u);
    EXPECT_EQ(shownFigure(), 4);
    tmask.GoLastErrorClick1();
    EXPECT_EQ(shownFigure(), 3);
    tmask.GoLastErrorClick1(); // none before it: the first record
    EXPECT_EQ(position(), 1u);
}

TEST_F(EditModeTest, GotoKeepsTheNumberWithinTheRecords) {
    open({rec(1, "A", 1, 1), rec(2, "A", 1, 2), rec(3, "A", 1, 3)});
    tmask.EditRadioButtonClick();
    const std::pair<const char*, int> cases[] = {{"2", 2},  {"3", 3}, {"99", 3},
                                                 {"-4", 3}, {"0", 1}, {"x", 1}};
    for (const auto& [typed, figure] : cases) {
        tmask.controls["RecordEdit"].text = typed;
        tmask.GotoButtonClick();
        EXPECT_EQ(shownFigure(), figure) << typed;
        EXPECT_EQ(store.xls.CurrentRow, std::uint32_t(figure)) << typed;
    }
}

TEST_F(EditModeTest, DeleteRemovesRowAndImageButNeverTheErrorImage) {
    open({rec(1, "A", 1, 1), rec(2, "A", 1, 2), rec(3, "A", 1, 3)});
    touch(imageOf("A", 1, 1));
    tmask.EditRadioButtonClick();
    ASSERT_EQ(tmask.ShownImagePath, imageOf("A", 1, 1));
    tmask.DelButtonClick(saveHooks);
    EXPECT_EQ(store.xls.RecordCount, 2u);
    EXPECT_FALSE(QFile::exists(imageOf("A", 1, 1)));
    EXPECT_EQ(shownFigure(), 2);

    // The record shown has no image: the error image is shown and must survive the delete.
    ASSERT_EQ(tmask.ShownImagePath, path("root/Programm/Fehler.gif"));
    store.xls.RecordPosition = 2;
    tmask.LastButtonClick();
    tmask.DelButtonClick(saveHooks);
    EXPECT_EQ(store.xls.RecordCount, 1u);
    EXPECT_EQ(contentOf(path("root/Programm/Fehler.gif")), "error image");
    // The deleted record was the last: the new last record is shown.
    EXPECT_EQ(shownFigure(), 2);
    EXPECT_EQ(position(), 1u);
}

// The removal of the row must reach the file before the image goes: on a full disk neither goes,
// the workbook in memory is as it was, and a Delete once there is room deletes both.
TEST_F(EditModeTest, DeleteWhoseSaveFailsKeepsRowAndImage) {
    open({rec(1, "A", 1, 1), rec(2, "A", 1, 2), rec(3, "A", 1, 3)});
    touch(imageOf("A", 1, 1), "one");
    tmask.EditRadioButtonClick();
    ASSERT_EQ(tmask.ShownImagePath, imageOf("A", 1, 1));
    QByteArray inMemory;
    ASSERT_TRUE(store.xls.DataXlsFile.toBytes(inMemory).ok);
    const QByteArray onDisk = contentOf(path("job.xls"));
    messages.shown.clear();
    {
        const storetest::DiskFull full;
        tmask.DelButtonClick(saveHooks);
    }
    EXPECT_EQ(contentOf(imageOf("A", 1, 1)), "one");
    EXPECT_EQ(store.xls.RecordCount, 3u);
    EXPECT_EQ(contentOf(path("job.xls")), onDisk);
    QByteArray after;
    ASSERT_TRUE(store.xls.DataXlsFile.toBytes(after).ok);
    EXPECT_TRUE(after == inMemory) << "the workbook in memory changed";
    EXPECT_EQ(shownFigure(), 1);
    ASSERT_EQ(messages.shown.size(), 1u); // why the file was not written
    EXPECT_TRUE(messages.shown[0].text.contains(files::errorText(EFBIG)));
    EXPECT_EQ(dialogsShown.texts(), QStringList{"The record could not be deleted; it and its image stay."});

    tmask.DelButtonClick(saveHooks);
    EXPECT_FALSE(QFile::exists(imageOf("A", 1, 1)));
    EXPECT_EQ(store.xls.RecordCount, 2u);
    EXPECT_EQ(storetest::readBook(path("job.xls")).sheet(0).rowCount(), 3);
    EXPECT_EQ(shownFigure(), 2);
}

TEST_F(EditModeTest, SortButtonsSetCaptionsAndReturnToTheBookmark) {
    open({rec(1, "B", 1, 1), rec(2, "A", 1, 2), rec(3, "C", 1, 3)});
    tmask.EditRadioButtonClick();
    tmask.BookmarkPosition = 3;
    tmask.BearbeiterButtonClick();
    EXPECT_EQ(store.xls.SortOrder[0], soWorker);
    EXPECT_FALSE(tmask.controls["BearbeiterButton"].enabled);
    EXPECT_TRUE(tmask.controls["ZitatButton"].enabled);
    EXPECT_EQ(tmask.controls["GoNextItem"].text, "> Co-worker forward");
    EXPECT_EQ(shownFigure(), 3); // record number 3, not position 3 of the order
    tmask.BookmarkPosition = 0;
    tmask.DateTimeButtonClick();
    EXPECT_EQ(tmask.controls["SortiertNach"].text, "Date&Time");
    EXPECT_EQ(tmask.controls["GoNextSubItem"].text, ">Komplex vor");
    EXPECT_EQ(position(), 1u);
}

} // namespace

namespace {

TEST_F(EditModeTest, CloneMakesTheShownRecordTheTemplateOfTheNextEntry) {
    open({rec(1, "A", 1, 1), rec(2, "B", 4, 2)});
    tmask.EditRadioButtonClick();
    tmask.LastButtonClick();
    tmask.CloneButtonClick(views);
    EXPECT_EQ(store.records.PreviousDataSet.Field[fld::Zitat], "B");
    EXPECT_EQ(store.records.PreviousDataSet.Field[fld::LfdNr], "2");
    EXPECT_TRUE(tmask.controls["SaveButton"].enabled);
    EXPECT_FALSE(tmask.MaskUnchanged);
    EXPECT_EQ(store.xls.RecordCount, 2u); // nothing written yet
}

TEST_F(EditModeTest, SearchTextIsStoredAtOnce) {
    open({rec(1, "A", 1, 1)});
    tmask.controls["SearchField"].text = "Fibel";
    tmask.SuchButtonClick();
    EXPECT_EQ(store.settings.Params.lastSearch, "Fibel");
    store.settings.Params.lastSearch.clear();
    store.settings.ReadParamsFromRegistry();
    EXPECT_EQ(store.settings.Params.lastSearch, "Fibel");
}

} // namespace
