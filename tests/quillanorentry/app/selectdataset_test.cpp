// Tests of the job-history chooser through its window: choosing a row, ticking and deleting rows.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "apptestsupport.h"
#include "platform/i18n/dispatcher.h"
#include "quillanorentry/app/selectdataset.h"

using namespace apptest;

namespace {

class Chooser : public ::testing::Test {
protected:
    StoreFixture f;
    i18n::Dispatcher languages;
    std::unique_ptr<TQuillanorEntrySelectDataSet> window;
    int chosen = 0;

    void SetUp() override {
        QString error;
        ASSERT_TRUE(languages.loadFolder(i18n::kBuiltInTables, error));
        window = std::make_unique<TQuillanorEntrySelectDataSet>(f.store.jobs, f.mask, f.messages, languages);
        window->setOnJobChosen([this] { ++chosen; });
    }

    QTableWidget* grid() { return window->grid(); }

    void clickCell(int row, int column, Qt::MouseButton button = Qt::LeftButton) {
        const QRect r = grid()->visualItemRect(grid()->item(row, column));
        QTest::mouseClick(grid()->viewport(), button, {}, r.center());
    }
    void tick(int row) {
        QTableWidgetItem* box = grid()->item(row, 0);
        box->setCheckState(box->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    QStringList gridColumn(int column) {
        QStringList texts;
        for (int r = 1; r < grid()->rowCount(); ++r)
            texts << grid()->item(r, column)->text();
        return texts;
    }
    // Opens the window modally and does the user's part while it is shown.
    void open(const std::function<void()>& whileShown) {
        QTimer::singleShot(0, window.get(), [this, whileShown] {
            whileShown();
            if (window->isVisible()) window->reject();
        });
        window->OpenDataSetDialog();
    }
};

TEST_F(Chooser, ItsCaptionButtonNoteAndTitlesFollowTheLanguage) {
    fillHistory(f.store.jobs, {"/jobs/A.xls"});
    const auto texts = [this] {
        QStringList t = {window->windowTitle(), window->findChild<QToolButton*>("AdvToolButton1")->text(),
                         window->findChild<QLabel*>("NoteLabel")->text(),
                         window->findChild<QMenu*>("PopupMenu1")->actions().value(0)->text()};
        for (int c = 1; c < 6; ++c) t << grid()->item(0, c)->text();
        return t;
    };
    languages.setLanguage(15);
    EXPECT_EQ(texts(), QStringList({"QuillanorEntry: wybór zlecenia", "Usuń zaznaczone",
                                    "Kliknij lewym przyciskiem myszy w wybrany wiersz!", "Usuń zaznaczone",
                                    "Wiersz", "", "Folder", "Skany", "Rozszerzenie"}));
    // The pop-up menu sets the columns up again, in the active language.
    window->findChild<QMenu*>("PopupMenu1")->aboutToShow();
    EXPECT_EQ(grid()->item(0, 5)->text(), "Rozszerzenie");
    languages.setLanguage(1);
    EXPECT_EQ(texts(), QStringList({"QuillanorEntry: Select DataSet", "Delete Selected",
                                    "Left click with mouse in desired row!", "Delete Selected", "Line#", "",
                                    "Directory", "Scans", "Extension"}));
}

TEST_F(Chooser, ShowsOneRowPerJobWithTheTableColumns) {
    fillHistory(f.store.jobs, {"/jobs/A.xls", "/other/B.xls"});
    f.store.jobs.Jobs[1].ScansExtension = ".jpg";
    open([&] {
        ASSERT_EQ(grid()->columnCount(), 6);
        ASSERT_EQ(grid()->rowCount(), 3);
        const QStringList titles = {"Line#", "", "Directory", "Scans", "Extension"};
        for (int c = 1; c < 6; ++c)
            EXPECT_EQ(grid()->item(0, c)->text(), titles[c - 1]);
        EXPECT_EQ(gridColumn(1), QStringList({"00001", "00002"}));
        EXPECT_EQ(gridColumn(2), QStringList({"A.xls", "B.xls"}));
        EXPECT_EQ(gridColumn(3), QStringList({"/jobs", "/other"}));
        EXPECT_EQ(gridColumn(4), QStringList({"/scans//jobs/A.xls", "/scans//other/B.xls"}));
        EXPECT_EQ(gridColumn(5), QStringList({".tif", ".jpg"}));
        const int widths[] = {30, 50, 100, 400, 400, 60};
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(grid()->columnWidth(c), widths[c]);
        EXPECT_EQ(grid()->verticalHeader()->defaultSectionSize(), 21);
        // Only the boxes can be changed.
        EXPECT_TRUE(grid()->item(1, 0)->flags() & Qt::ItemIsUserCheckable);
        EXPECT_FALSE(grid()->item(1, 2)->flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    });
    // Opening again shows the same rows, not twice as many.
    open([&] { EXPECT_EQ(grid()->rowCount(), 3); });
}

TEST_F(Chooser, AClickOnAJobRowMakesItCurrentAtTheTop) {
    const struct {
        int row;
        QStringList after;
    } table[] = {
        {3, {"C", "A", "B", "D"}},
        {1, {"A", "B", "C", "D"}},
        {4, {"D", "A", "B", "C"}},
    };
    for (const auto& t : table) {
        fillHistory(f.store.jobs, {"A", "B", "C", "D"});
        f.store.jobs.JobsChanged = false;
        f.mask.status.clear();
        open([&] { clickCell(t.row, 2); });
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(historyNames(f.store.jobs), t.after) << t.row;
        EXPECT_EQ(f.store.jobs.CurrentJob.ExcelFileName, t.after.first());
        EXPECT_TRUE(f.store.jobs.JobsChanged);
        EXPECT_EQ(f.mask.status[std::pair(3, 0)], "ScansDir: ");
        EXPECT_EQ(f.mask.status[std::pair(3, 1)], "/scans/" + t.after.first());
    }
    EXPECT_EQ(chosen, 3);
    ASSERT_EQ(f.messages.shown().size(), 3u);
    const dialogs::Message& m = f.messages.shown().back();
    EXPECT_EQ(m.type, dialogs::MsgType::Information);
    EXPECT_EQ(m.text, "The current job is now:\nD");
}

TEST_F(Chooser, ChoosingTheLastOfAFullHistoryKeeps99Jobs) {
    QStringList names;
    for (int i = 1; i <= 99; ++i)
        names << QStringLiteral("J%1").arg(i);
    fillHistory(f.store.jobs, names);
    open([&] {
        grid()->scrollToBottom();
        clickCell(99, 3);
    });
    const QStringList after = historyNames(f.store.jobs);
    ASSERT_EQ(after.size(), 99);
    EXPECT_EQ(after.first(), "J99");
    EXPECT_EQ(after.mid(1), names.mid(0, 98));
}

TEST_F(Chooser, ClicksOnTheBoxesTheTitlesOrWithTheRightButtonChooseNothing) {
    fillHistory(f.store.jobs, {"A", "B", "C"});
    open([&] {
        clickCell(2, 0);
        clickCell(0, 2);
        clickCell(2, 2, Qt::RightButton);
        // Below the last row.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          QPoint(200, grid()->viewport()->height() - 2));
        EXPECT_TRUE(window->isVisible());
    });
    EXPECT_EQ(historyNames(f.store.jobs), QStringList({"A", "B", "C"}));
    EXPECT_FALSE(f.store.jobs.JobsChanged);
    EXPECT_EQ(chosen, 0);
}

TEST_F(Chooser, TickedRowsAreDeletedTogether) {
    fillHistory(f.store.jobs, {"A", "B", "C", "D"});
    open([&] {
        tick(2);
        tick(3);
        EXPECT_EQ(grid()->item(2, 2)->background(), window->palette().brush(QPalette::Highlight));
        EXPECT_EQ(grid()->item(1, 2)->background(), QBrush());
        QTest::mouseClick(window->deleteButton(), Qt::LeftButton);
        EXPECT_EQ(gridColumn(2), QStringList({"A", "D"}));
        EXPECT_EQ(gridColumn(1), QStringList({"00001", "00002"}));
        // The remaining rows still name their jobs: choosing row 2 now chooses D.
        clickCell(2, 2);
    });
    EXPECT_EQ(historyNames(f.store.jobs), QStringList({"D", "A"}));
}

TEST_F(Chooser, TheTitleBoxTicksEveryRowAndDeletingAllEmptiesTheHistory) {
    fillHistory(f.store.jobs, {"A", "B", "C"});
    open([&] {
        tick(0);
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(grid()->item(r, 0)->checkState(), Qt::Checked) << r;
        tick(0);
        EXPECT_EQ(grid()->item(2, 0)->checkState(), Qt::Unchecked);
        tick(0);
        window->deleteButton()->click();
        EXPECT_EQ(grid()->rowCount(), 1);
    });
    EXPECT_EQ(f.store.jobs.JobsNumber, 0);
}

TEST_F(Chooser, AClickOnTheNoteSizesTheGridToItsContents) {
    fillHistory(f.store.jobs, {"/a/very/long/folder/name/that/needs/room/Workbook.xls"});
    open([&] {
        EXPECT_EQ(grid()->columnWidth(2), 100);
        QTest::mouseClick(window->note(), Qt::LeftButton);
        EXPECT_NE(grid()->columnWidth(2), 100);
    });
}

TEST_F(Chooser, OpeningThePopUpMenuSetsTheColumnsUpAgain) {
    fillHistory(f.store.jobs, {"/jobs/AB.xls", "/jobs/CD.xls"});
    open([&] {
        grid()->setColumnWidth(3, 12);
        grid()->setColumnWidth(1, 300);
        emit grid()->customContextMenuRequested(QPoint(5, 5));
        ASSERT_TRUE(window->popupMenu()->isVisible());
        window->popupMenu()->close();
        const int widths[] = {30, 50, 100, 400, 400, 60};
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(grid()->columnWidth(c), widths[c]) << c;
        EXPECT_EQ(grid()->item(0, 3)->text(), "Directory");
        EXPECT_EQ(grid()->rowCount(), 3); // the jobs stay
        EXPECT_EQ(gridColumn(2), QStringList({"AB.xls", "CD.xls"}));
    });
}

} // namespace
