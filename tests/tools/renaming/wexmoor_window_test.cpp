// Tests of Wexmoor's window under the offscreen platform: a simulated drop, the clipboard round
// trip, the search-and-replace dialog, row deletion by key, Rename and close.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "tests/tools/qtapp.h"
#include "tools/renaming/wexmoor/renamewindow.h"

namespace {

// Each test gets its own temporary directory, a ScriptedMessages object that the window reports
// through, and a shown TRename window. messages_ is declared before window_, so it is destroyed
// after the window.
class WexmoorWindow : public ::testing::Test {
protected:
    // An invalid temporary directory ends the test here, before any window is built.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        window_ = std::make_unique<TRename>(messages_);
        window_->show();
    }
    void TearDown() override {
        // close() must return true, meaning the window let itself be closed. The reset then
        // destroys the window before the remaining fixture members.
        EXPECT_TRUE(window_->close());
        window_.reset();
    }

    // Writes the file's own name as its content into the temporary directory and returns the full
    // path. A failed open is recorded, but the path is still returned.
    QString makeFile(const QString& name) {
        const QString p = dir_.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
        return p;
    }
    // Drags the files over a widget and drops them there; returns whether the drop was taken.
    static bool drop(QWidget* target, const QStringList& paths, Qt::DropAction action = Qt::CopyAction) {
        // The QMimeData lives on the stack and both events point at it, so it must outlive both
        // sendEvent calls. Both events use the point (20, 20) in the target's coordinates.
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls.append(QUrl::fromLocalFile(p));
        mime.setUrls(urls);
        const QPointF at(20, 20);
        QDragEnterEvent enter(at.toPoint(), action, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // A refused drag-enter ends the attempt without a drop event, as in a real drag.
        if (!enter.isAccepted()) return false;
        QDropEvent dropEvent(at, action, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropEvent);
        return dropEvent.isAccepted();
    }

    QTemporaryDir dir_;
    dialogs::ScriptedMessages messages_;
    std::unique_ptr<TRename> window_;
};

// The widths and row height come out as 45 for the first column of the first grid, 2000 for the
// second column of the second grid, and 18 pixels per row.
TEST_F(WexmoorWindow, StartsWithTitlesAndOnlyTheClipboardButtonsEnabled) {
    EXPECT_FALSE(window_->ReplaceButton->isEnabled());
    EXPECT_FALSE(window_->RenameButton->isEnabled());
    EXPECT_FALSE(window_->ClearButton->isEnabled());
    EXPECT_TRUE(window_->FromClipBoard->isEnabled());
    // Qt shows "&&" as a single ampersand, because a single "&" marks a keyboard mnemonic.
    EXPECT_EQ(window_->ReplaceButton->text(), "Search && Replace");
    const auto* model = window_->AdvStringGrid1->model();
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Files to Rename");
    EXPECT_EQ(window_->AdvStringGrid2->model()->headerData(1, Qt::Horizontal).toString(), "Rename to Files");
    EXPECT_EQ(window_->AdvStringGrid1->columnWidth(0), 45);
    EXPECT_EQ(window_->AdvStringGrid2->columnWidth(1), 2000);
    EXPECT_EQ(window_->AdvStringGrid1->verticalHeader()->defaultSectionSize(), 18);
}

TEST_F(WexmoorWindow, DropEditThroughTheClipboardAndRename) {
    const QString a = makeFile("a.gif"), b = makeFile("b.gif");
    // Only the first list takes drops.
    EXPECT_FALSE(drop(window_->AdvStringGrid2->viewport(), {a, b}));
    // The refused drop added nothing to the model.
    EXPECT_EQ(window_->logic().fileCount(), 0u);
    ASSERT_TRUE(drop(window_->AdvStringGrid1->viewport(), {a, b}));
    EXPECT_EQ(window_->logic().fileCount(), 2u);
    EXPECT_TRUE(window_->ReplaceButton->isEnabled());
    EXPECT_TRUE(window_->ClearButton->isEnabled());
    // Rename stays off after the drop. In this test it turns on only after the second list is
    // filled from the clipboard.
    EXPECT_FALSE(window_->RenameButton->isEnabled());
    EXPECT_EQ(window_->AdvStringGrid1->model()->index(1, 1).data().toString(), b);

    // The clipboard holds one line per row: row number, tab, path. Lines are joined by "\n" with
    // no trailing newline, e.g. "1\t<dir>/a.gif\n2\t<dir>/b.gif".
    window_->AllRowsToClipBoardClick();
    QString text = QGuiApplication::clipboard()->text();
    EXPECT_EQ(text, QStringLiteral("1\t%1\n2\t%2").arg(a, b));
    // Every ".gif" becomes "_new.gif", so a.gif is to be renamed to a_new.gif and b.gif to
    // b_new.gif.
    text.replace(".gif", "_new.gif");
    QGuiApplication::clipboard()->setText(text);
    auto* grid2 = window_->AdvStringGrid2;
    // The paste happens with the first cell of the second grid as the only selection.
    grid2->selectionModel()->select(grid2->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    window_->FromClipBoardClick();
    EXPECT_TRUE(window_->RenameButton->isEnabled());

    QTest::mouseClick(window_->RenameButton, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(dir_.filePath("a_new.gif")));
    EXPECT_TRUE(QFile::exists(dir_.filePath("b_new.gif")));
    // Exactly one message is shown, and it carries the number of renamed files.
    EXPECT_EQ(messages_.texts(), QStringList({"2 Files have been successfully renamed!"}));

    // lastFilledRow() of 0 means no row is filled, since list rows are counted from 1 (cell(1, 1)
    // holds the first file).
    QTest::mouseClick(window_->ClearButton, Qt::LeftButton);
    EXPECT_EQ(window_->logic().list1().lastFilledRow(), 0);
    EXPECT_FALSE(window_->RenameButton->isEnabled());
}

// Sends drag-enter and drag-move events without any drop. This checks which offered actions the
// first list accepts and that hovering changes no state.
TEST_F(WexmoorWindow, DraggingOverTheListTakesCopyAndLinkButChangesNothingBeforeTheDrop) {
    const QString a = makeFile("a.gif");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(a)});
    struct Case {
        Qt::DropActions offered;
        bool taken;
    };
    // Copy, Link, and Copy together with Move are accepted; Move alone is refused.
    for (const Case& c : {Case{Qt::CopyAction, true}, Case{Qt::LinkAction, true},
                          Case{Qt::CopyAction | Qt::MoveAction, true}, Case{Qt::MoveAction, false}}) {
        SCOPED_TRACE(int(c.offered));
        QDragEnterEvent enter(QPoint(20, 20), c.offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_->AdvStringGrid1->viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken);
        if (c.taken) {
            // Even when Move is offered next to Copy, the accepted drag does not settle on moving.
            EXPECT_NE(enter.dropAction(), Qt::MoveAction);
        }
        // The move event follows the same verdict as the enter event.
        QDragMoveEvent move(QPoint(25, 25), c.offered, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window_->AdvStringGrid1->viewport(), &move);
        EXPECT_EQ(move.isAccepted(), c.taken);
        EXPECT_EQ(window_->logic().fileCount(), 0u);
        EXPECT_EQ(window_->logic().list1().lastFilledRow(), 0);
        EXPECT_FALSE(window_->ReplaceButton->isEnabled());
    }
}

// The search-and-replace dialog edits the second list in place. Rename is enabled only once the
// dialog is accepted.
TEST_F(WexmoorWindow, ReplaceDialogEditsTheSecondListAndEnablesRename) {
    const QString a = makeFile("P217.gif");
    ASSERT_TRUE(drop(window_->AdvStringGrid1->viewport(), {a}));
    QTest::mouseClick(window_->ReplaceButton, Qt::LeftButton);
    GridReplaceDialog* dialog = window_->AdvGridReplaceDialog1;
    ASSERT_TRUE(dialog->isVisible());
    // The find text "P217" is replaced by "T001", so the single row of the second list becomes
    // <dir>/T001.gif.
    dialog->findEdit()->setText("P217");
    dialog->replaceEdit()->setText("T001");
    QTest::mouseClick(dialog->replaceAllButton(), Qt::LeftButton);
    EXPECT_EQ(window_->logic().list2().cell(1, 1), dir_.filePath("T001.gif"));
    EXPECT_FALSE(window_->RenameButton->isEnabled());
    dialog->accept();
    EXPECT_TRUE(window_->RenameButton->isEnabled());
    // The slot is called directly rather than through a mouse click.
    window_->RenameButtonClick();
    EXPECT_TRUE(QFile::exists(dir_.filePath("T001.gif")));
}

// View row r matches list row r + 1. Model index (1, 1) is therefore b's path in list row 2, and
// deleting it moves c up to row 2.
TEST_F(WexmoorWindow, DeleteKeyRemovesSelectedRowsOfTheSecondList) {
    const QString a = makeFile("a.gif"), b = makeFile("b.gif"), c = makeFile("c.gif");
    ASSERT_TRUE(drop(window_->AdvStringGrid1->viewport(), {a, b, c}));
    auto* grid2 = window_->AdvStringGrid2;
    grid2->selectionModel()->select(grid2->model()->index(1, 1), QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(grid2, Qt::Key_Delete);
    EXPECT_EQ(window_->logic().list2().cell(2, 1), c);
    EXPECT_EQ(window_->logic().list2().lastFilledRow(), 2);

    // Copy of a selection by key.
    grid2->selectionModel()->select(grid2->model()->index(0, 1), QItemSelectionModel::ClearAndSelect);
    // The key-driven copy puts only the selected cell on the clipboard: the bare path, with no row
    // number or tab, unlike the all-rows copy.
    QTest::keySequence(grid2, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), a);

    // The lists no longer match: Rename refuses and moves nothing.
    window_->RenameButtonClick();
    // The first list still has three rows while the second now has two. The one message names row
    // 3.
    ASSERT_EQ(messages_.shown().size(), 1u);
    EXPECT_TRUE(messages_.texts()[0].contains("Row 3 of the second list holds no path"));
    EXPECT_TRUE(QFile::exists(a) && QFile::exists(b) && QFile::exists(c));
}

} // namespace
