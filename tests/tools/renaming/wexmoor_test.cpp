// Tests of Wexmoor's logic on temporary folders: drops, list checks, moves that never overwrite,
// the removal of emptied folders, sorting by modification time, and the grid's clipboard text.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tools/renaming/wexmoor/listrenamer.h"

namespace {

using dialogs::MsgType;

// Each test works in its own temporary folder. ListRenamer reports through the scripted messages,
// which record each message instead of showing it.
class Wexmoor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& rel) const { return dir_.filePath(rel); }
    // Parent folders are made first and the absolute path is returned. EXPECT is used rather than
    // ASSERT because gtest's fatal assertions only work in functions returning void.
    QString makeFile(const QString& rel, const QByteArray& content = "x") {
        const QString p = path(rel);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << p.toStdString();
        f.write(content);
        return p;
    }
    static QByteArray contentOf(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Puts the paths into the second list's path column, row after row.
    void setTargets(const QStringList& targets) {
        // Row 1 is the first data row and column 1 the path column; column 0 holds the row
        // numbers.
        for (int i = 0; i < targets.size(); ++i)
            logic_.list2().setCell(i + 1, 1, targets[i]);
    }
    // With nothing shown yet, a static placeholder is returned, so tests can read type and text
    // without checking for an empty list.
    const dialogs::Message& lastMessage() const {
        static const dialogs::Message none{MsgType::Custom, QStringLiteral("<no message>"), {}};
        return messages_.shown().empty() ? none : messages_.shown().back();
    }

    QTemporaryDir dir_;
    dialogs::ScriptedMessages messages_;
    ListRenamer logic_{messages_};
};

TEST_F(Wexmoor, DropFillsBothListsAndEnablesReplaceAndClear) {
    EXPECT_FALSE(logic_.replaceEnabled() || logic_.renameEnabled() || logic_.clearEnabled());
    logic_.dropFiles({"/a/one.gif", "/a/two.gif", "/a/three.gif"});
    logic_.dropFiles({}); // an empty drop changes nothing
    EXPECT_EQ(logic_.fileCount(), 3u);
    for (const TextGrid* list : {&logic_.list1(), &logic_.list2()}) {
        EXPECT_EQ(list->cell(1, 0), "1");
        EXPECT_EQ(list->cell(3, 0), "3");
        EXPECT_EQ(list->cell(2, 1), "/a/two.gif");
    }
    EXPECT_TRUE(logic_.replaceEnabled());
    EXPECT_TRUE(logic_.clearEnabled());
    // Rename stays off straight after a drop. Only replaceFinished or a paste into the second list
    // turns it on, as later tests show.
    EXPECT_FALSE(logic_.renameEnabled());

    // A shorter drop leaves no row of the longer one behind, in either list.
    logic_.dropFiles({"/b/x.gif"});
    EXPECT_EQ(logic_.fileCount(), 1u);
    EXPECT_EQ(logic_.list1().lastFilledRow(), 1);
    EXPECT_EQ(logic_.list2().lastFilledRow(), 1);

    logic_.clear();
    EXPECT_EQ(logic_.list1().lastFilledRow(), 0);
    EXPECT_EQ(logic_.list2().lastFilledRow(), 0);
    EXPECT_FALSE(logic_.replaceEnabled() || logic_.renameEnabled() || logic_.clearEnabled());
    // Clear empties both lists and turns all three buttons off, but fileCount still reports the
    // last drop's single file.
    EXPECT_EQ(logic_.fileCount(), 1u);
}

TEST_F(Wexmoor, RenamesWithinAndAcrossFoldersAndSkipsUnchangedRows) {
    const QString a = makeFile("in/a.gif", "A");
    const QString b = makeFile("in/b.gif", "B");
    const QString c = makeFile("in/c.gif", "C");
    logic_.dropFiles({a, b, c});
    // a gets a new name in its own folder, and b is given its own path. c moves into out/deep/er,
    // which does not exist yet and is created. The unchanged row is not counted, giving 2.
    setTargets({path("in/a2.gif"), b, path("out/deep/er/c.gif")});
    logic_.rename();

    EXPECT_EQ(contentOf(path("in/a2.gif")), "A");
    EXPECT_EQ(contentOf(b), "B");
    EXPECT_EQ(contentOf(path("out/deep/er/c.gif")), "C");
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(c));
    EXPECT_EQ(logic_.renamedCount(), 2u);
    EXPECT_EQ(lastMessage().type, MsgType::Custom);
    EXPECT_EQ(lastMessage().text, "2 Files have been successfully renamed!");
}

TEST_F(Wexmoor, NeverOverwritesAndListsEveryFailedMove) {
    const QString a = makeFile("in/a.gif", "A");
    const QString b = makeFile("in/b.gif", "B");
    const QString taken = makeFile("in/taken.gif", "KEEP");
    logic_.dropFiles({a, b});
    setTargets({taken, path("in/b2.gif")});
    // a's target already exists, so a fails while b moves. Failures keep 1-based row numbers, and
    // the warning opens with the success line before naming a.
    logic_.rename();

    EXPECT_EQ(contentOf(taken), "KEEP");
    EXPECT_EQ(contentOf(a), "A");
    EXPECT_EQ(contentOf(path("in/b2.gif")), "B");
    EXPECT_EQ(logic_.renamedCount(), 1u);
    ASSERT_EQ(logic_.failures().size(), 1);
    EXPECT_EQ(logic_.failures()[0].row, 1);
    EXPECT_EQ(lastMessage().type, MsgType::Warning);
    EXPECT_TRUE(lastMessage().text.startsWith("1 Files have been successfully renamed!"));
    EXPECT_TRUE(lastMessage().text.contains(a)) << lastMessage().text.toStdString();

    // A second Rename tries the same moves again: the moved file is missing now and is listed too.
    logic_.rename();
    // a fails again, and b's source is gone now, so both rows fail and none are renamed; taken
    // still holds KEEP.
    EXPECT_EQ(logic_.renamedCount(), 0u);
    EXPECT_EQ(logic_.failures().size(), 2);
    EXPECT_EQ(contentOf(taken), "KEEP");
}

TEST_F(Wexmoor, RefusesASecondListThatDoesNotMatchTheFirst) {
    struct Case {
        const char* what;
        QStringList targets; // relative names are made absolute below unless they start with '!'
        const char* expected;
    };
    const QList<Case> cases = {
        {"an extra row", {"n/a.gif", "n/b.gif", "n/c.gif"}, "second list has 3 rows"},
        {"an empty row", {"n/a.gif", ""}, "Row 2 of the second list holds no path"},
        {"a relative path", {"n/a.gif", "!b.gif"}, "no full path"},
        {"a folder path", {"n/a.gif", "n/sub/"}, "no full path"},
        {"a duplicate", {"n/x.gif", "n/./x.gif"}, "Rows 1 and 2 of the second list both name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        auto make = [&](const QString& rel) {
            const QString p = folder.filePath(rel);
            QDir().mkpath(QFileInfo(p).path());
            QFile f(p);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            return p;
        };
        const QString a = make("a.gif"), b = make("b.gif");
        logic_.dropFiles({a, b});
        // Rows 1 to 10 of the second list are cleared, so only this case's targets remain after
        // the drop filled both rows.
        logic_.list2().clearRows(1, 10);
        for (int i = 0; i < c.targets.size(); ++i) {
            const QString t = c.targets[i];
            logic_.list2().setCell(i + 1, 1,
                                   t.isEmpty()          ? t
                                   : t.startsWith(u'!') ? t.mid(1)
                                                        : folder.filePath(t));
        }
        const std::size_t shown = messages_.shown().size();
        logic_.rename();
        ASSERT_EQ(messages_.shown().size(), shown + 1);
        EXPECT_EQ(lastMessage().type, MsgType::Warning);
        EXPECT_TRUE(lastMessage().text.contains(QString::fromUtf8(c.expected)))
            << lastMessage().text.toStdString();
        EXPECT_TRUE(QFile::exists(a) && QFile::exists(b));
        // Every case ends with exactly one warning, both sources in place and no "n" folder. So
        // each check runs before any file moves or any target folder is made. n/./x.gif and
        // n/x.gif name one file.
        EXPECT_FALSE(QDir(folder.filePath("n")).exists());
        EXPECT_EQ(logic_.renamedCount(), 0u);
    }
}

// Without a drop the file count is 0, and an empty second list matches it, so Rename reports 0
// files. One pasted path then makes the lists disagree: 1 row against 0 files.
TEST_F(Wexmoor, WithoutADropOnlyAnEmptySecondListRenames) {
    logic_.rename();
    EXPECT_EQ(lastMessage().text, "0 Files have been successfully renamed!");
    EXPECT_EQ(lastMessage().type, MsgType::Custom);
    logic_.pasteIntoSecondList(path("x.gif"), 1, 1);
    EXPECT_TRUE(logic_.renameEnabled());
    logic_.rename();
    EXPECT_EQ(lastMessage().type, MsgType::Warning);
    EXPECT_TRUE(lastMessage().text.contains("second list has 1 rows, the first list 0 files"));
}

TEST_F(Wexmoor, RemovesEmptiedFoldersUpToTheFolderOfTheDroppedFiles) {
    // Dropped: top/x/s1/f1 and top/x/s2/deeper/f2 (their common folder is top/x). Not dropped:
    // top/x/s3/other, which keeps s3 and so x.
    const QString f1 = makeFile("top/x/s1/f1.gif");
    const QString f2 = makeFile("top/x/s2/deeper/f2.gif");
    makeFile("top/x/s3/other.gif");
    logic_.dropFiles({f1, f2});
    setTargets({path("dest/f1.gif"), path("dest/f2.gif")});
    // After both moves, s1 and s2/deeper are empty and go, and s2 goes with them. s3 still holds
    // other.gif, so s3 and x remain.
    logic_.rename();
    EXPECT_EQ(logic_.renamedCount(), 2u);
    EXPECT_FALSE(QDir(path("top/x/s1")).exists());
    EXPECT_FALSE(QDir(path("top/x/s2")).exists());
    EXPECT_TRUE(QFile::exists(path("top/x/s3/other.gif")));

    // The only file of a folder: its folder goes, the empty folder above the drop stays.
    const QString only = makeFile("up/keep/only/one.gif");
    logic_.dropFiles({only});
    setTargets({path("dest/one.gif")});
    // up/keep/only is left empty and removed, while up/keep, though also empty now, remains.
    logic_.rename();
    EXPECT_FALSE(QDir(path("up/keep/only")).exists());
    EXPECT_TRUE(QDir(path("up/keep")).exists());

    // A move within one folder removes nothing, not even a folder left empty.
    const QString solo = makeFile("same/solo.gif");
    logic_.dropFiles({solo});
    setTargets({path("same/solo2.gif")});
    logic_.rename();
    EXPECT_TRUE(QFile::exists(path("same/solo2.gif")));
}

TEST_F(Wexmoor, RemoveEmptyFoldersStopsAtTopAndAtAFolderThatHoldsAnything) {
    QDir().mkpath(path("t/a/b/c"));
    makeFile("t/a/hidden/.dot");
    // The walk goes up from c: c and then b, the top, are removed because each is empty when
    // reached. a holds the hidden folder and stays.
    ListRenamer::RemoveEmptyFolders(path("t/a/b/c"), path("t/a/b"));
    EXPECT_FALSE(QDir(path("t/a/b")).exists());
    EXPECT_TRUE(QDir(path("t/a")).exists());
    // hidden holds only a dot file, which counts as content, so nothing from hidden up to t is
    // removed.
    ListRenamer::RemoveEmptyFolders(path("t/a/hidden"), path("t"));
    EXPECT_TRUE(QFile::exists(path("t/a/hidden/.dot")));
}

TEST_F(Wexmoor, SortsBothListsByModificationTime) {
    struct Stamp {
        const char* name;
        QDateTime when;
    };
    // Day-first date texts would put 02.01.2013 before 03.12.2012; the real times do not.
    const QList<Stamp> stamps = {
        {"jan2013.gif", QDateTime(QDate(2013, 1, 2), QTime(9, 0), Qt::UTC)},
        {"dec2012.gif", QDateTime(QDate(2012, 12, 3), QTime(9, 0), Qt::UTC)},
        {"later-same-day.gif", QDateTime(QDate(2013, 1, 2), QTime(9, 0, 1), Qt::UTC)},
    };
    QStringList paths;
    for (const Stamp& s : stamps) {
        const QString p = makeFile(s.name);
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The file is opened read-write so setFileTime can set its modification time. The times
        // are in UTC, so the order does not depend on the local time zone.
        ASSERT_TRUE(f.setFileTime(s.when, QFileDevice::FileModificationTime));
        paths.append(p);
    }
    logic_.dropFiles(paths);
    logic_.list2().setCell(1, 1, QStringLiteral("/edited"));
    ASSERT_TRUE(logic_.sortByDate());
    // The edit to the second list is lost, because the sort writes the first list's sorted paths
    // into both lists. The order is dec2012, then jan2013 at 9:00:00, then the file one second
    // later.
    const QStringList expected = {paths[1], paths[0], paths[2]};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(logic_.list1().cell(i + 1, 1), expected[i]);
        EXPECT_EQ(logic_.list2().cell(i + 1, 1), expected[i]);
    }

    // A path that is no file any more stops the sort with a message; the lists stay as they were.
    QFile::remove(paths[2]);
    // The first list is reordered by hand with the removed file in row 2. After the failed sort,
    // rows 1 and 3 are as set here, not sorted.
    logic_.list1().setCell(1, 1, paths[0]);
    logic_.list1().setCell(2, 1, paths[2]);
    logic_.list1().setCell(3, 1, paths[1]);
    EXPECT_FALSE(logic_.sortByDate());
    EXPECT_EQ(lastMessage().type, MsgType::Warning);
    EXPECT_TRUE(lastMessage().text.contains(paths[2]));
    EXPECT_EQ(logic_.list1().cell(1, 1), paths[0]);
    EXPECT_EQ(logic_.list1().cell(3, 1), paths[1]);
}

TEST_F(Wexmoor, ReplaceWorksOnTheSecondListsPathsOnly) {
    logic_.dropFiles({"/scan/P217.gif", "/scan/p218.gif"});
    // Only row 1 holds "P2" with matching case, so one row changes: /scan/P217.gif becomes
    // /scan/T017.gif, while the first list keeps the original path.
    EXPECT_EQ(logic_.replaceInSecondList("P2", "T0", Qt::CaseSensitive), 1);
    EXPECT_EQ(logic_.list2().cell(1, 1), "/scan/T017.gif");
    EXPECT_EQ(logic_.list2().cell(2, 1), "/scan/p218.gif");
    // Ignoring case, "p2" now matches only row 2's p218, because row 1 already reads T017.
    EXPECT_EQ(logic_.replaceInSecondList("p2", "T0", Qt::CaseInsensitive), 1);
    EXPECT_EQ(logic_.list2().cell(2, 1), "/scan/T018.gif");
    EXPECT_EQ(logic_.list1().cell(1, 1), "/scan/P217.gif");
    // The row numbers are no paths.
    EXPECT_EQ(logic_.replaceInSecondList("1", "9", Qt::CaseSensitive), 2);
    // Each path holds a single "1" (T017, T018), so both rows change, giving 2, and T017 becomes
    // T097.
    EXPECT_EQ(logic_.list2().cell(1, 1), "/scan/T097.gif");
    EXPECT_EQ(logic_.list2().cell(1, 0), "1");
    EXPECT_FALSE(logic_.renameEnabled());
    logic_.replaceFinished();
    EXPECT_TRUE(logic_.renameEnabled());
}

TEST(TextGrid, ClipboardTextRoundTrip) {
    TextGrid grid;
    EXPECT_EQ(grid.dataRows(), TextGrid::kDefaultRows);
    // Windows line ends, a final line end, and a third column that the grid has no room for.
    EXPECT_EQ(grid.pasteText(1, 0, "1\t/a\tspare\r\n2\t/b\r\n"), 2);
    // The paste reports 2 rows. The final line end adds no empty third row, the CR before each LF
    // is dropped, and "spare" falls outside the two columns.
    EXPECT_EQ(grid.cell(1, 1), "/a");
    EXPECT_EQ(grid.cell(2, 0), "2");
    // The arguments are first row, first column, last row, last column. Cells are joined with tabs
    // and rows with a bare LF.
    EXPECT_EQ(grid.copyText(1, 0, 2, 1), "1\t/a\n2\t/b");
    EXPECT_EQ(grid.copyText(2, 1, 2, 1), "/b");

    // A one-column text pasted into the path column leaves the numbers alone.
    grid.pasteText(2, 1, "/c\n/d");
    // "/c" replaces row 2's path and "/d" fills row 3's path, so row 3's empty number shows as a
    // leading tab.
    EXPECT_EQ(grid.copyText(1, 0, 3, 1), "1\t/a\n2\t/c\n\t/d");

    grid.deleteRows(1, 1);
    // Deleting row 1 moves the later rows up, so "/c" is row 1 and "/d" row 2, yet the number of
    // data rows stays the same.
    EXPECT_EQ(grid.cell(1, 1), "/c");
    EXPECT_EQ(grid.lastFilledRow(), 2);
    EXPECT_EQ(grid.dataRows(), TextGrid::kDefaultRows);

    // Text beyond the last row grows the grid rather than being lost.
    grid.pasteText(TextGrid::kDefaultRows, 1, "/y\n/z");
    // Pasting at the last row, "/y" fills it and "/z" needs one row more, so the grid grows by
    // exactly one.
    EXPECT_EQ(grid.dataRows(), TextGrid::kDefaultRows + 1);
    EXPECT_EQ(grid.cell(TextGrid::kDefaultRows + 1, 1), "/z");
}

} // namespace
