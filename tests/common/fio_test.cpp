// Tests of FIO: path clean-up, folders, error codes, copies and moves, file slots, directory search.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/fio.h"

namespace {

// Fails the running test through ASSERT_TRUE when the file cannot be opened for writing. Because
// ASSERT only returns from this helper, the calling test keeps going, and its later checks then
// report the missing file.
void writeTestFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// Gives the marker text "<missing>" instead of an empty array. A missing file then never compares
// equal to an expected empty or short content.
QByteArray readTestFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// Records the message boxes shown while it lives.
struct BoxMessages {
    // Every text handed to the message sink while this object lives, in the order shown. Tests
    // count these to see how many boxes a call raised.
    QStringList texts;
    // The sink that was in place before. The destructor puts it back so later tests see their own
    // handler again.
    MessageSink old;
    // The lambda captures this, so the object must stay where it was made until the destructor
    // restores the old sink.
    BoxMessages() {
        old = SetMessageSink([this](BoxKind, const QString& t) { texts << t; });
    }
    ~BoxMessages() { SetMessageSink(old); }
};

// Every slot a test takes is given back, so slot numbers do not depend on test order.
class Fio : public ::testing::Test {
protected:
    // The scan starts at 5 because slots are handed out from 5 upwards. A slot a test forgot is
    // reported and freed, so the next test again receives slot 5 first.
    void TearDown() override {
        for (std::uint32_t i = 5; i < kFioSlotCount; ++i) {
            if (FioSlots[i].handle != kFreeHandle) {
                ADD_FAILURE() << "slot " << i << " left in use";
                FreeSlot(i);
            }
        }
    }
    // A fresh folder for each test, removed with its contents when the fixture goes.
    QTemporaryDir dir;
    // Joins a relative name to the test folder. The name may hold characters such as '*' that the
    // file functions clean before use.
    QString p(const QString& rel) const { return dir.filePath(rel); }
};

// Worked mapping from the first case: '*' becomes '.', '?' becomes '!', '<' and '>' become
// brackets, '|' becomes '}'. A double blank before '/' is dropped whole, and an empty path stays
// empty.
TEST_F(Fio, SanitizePath) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a*b?c<d>e|f", "a.b!c[d]e}f"},
        {"/x/My  /File", "/x/My/File"},
        {"/x/a \\b", "/x/a/b"},           // "\" is a separator here, and blanks before it go
        {"/x/a \"q\":b", "/x/a \"q\":b"}, // colon and double quote stay
        {"/x/ a/b ", "/x/ a/b "},         // only blanks directly before a separator
        {"", ""},
    };
    for (const auto& c : cases) {
        QString s = QString::fromUtf8(c.in);
        SanitizePath(s);
        EXPECT_EQ(s, QString::fromUtf8(c.out)) << c.in;
    }
}

// Each level drops the last element after a trailing separator is ignored. "/A/B/" with 1 gives
// "/A" and with 2 gives "". A name without a separator is kept, and 0 levels only removes the
// trailing separator.
TEST_F(Fio, StripPathLevels) {
    const struct {
        const char* in;
        int levels;
        const char* out;
    } cases[] = {
        {"/A/B/", 1, "/A"},  {"/A/B", 1, "/A"}, {"/A/B/", 2, ""},     {"/A/B/", 0, "/A/B"},
        {"name", 1, "name"}, {"", 1, ""},       {"/A\\B\\", 1, "/A"},
    };
    for (const auto& c : cases) {
        QString s = c.in;
        StripPathLevels(s, c.levels);
        EXPECT_EQ(s, c.out) << c.in << " " << c.levels;
    }
    // A last element of 150 characters is still removed whole.
    QString longName = "/A/" + QString(150, u'x');
    StripPathLevels(longName, 1);
    EXPECT_EQ(longName, "/A");
}

// ExistsFile is false for a folder. ExistsDir is false for a file and for the empty name, and it
// accepts a trailing separator.
TEST_F(Fio, ExistenceTests) {
    writeTestFile(p("f.txt"), "x");
    EXPECT_TRUE(ExistsFile(p("f.txt")));
    EXPECT_FALSE(ExistsFile(dir.path()));
    EXPECT_FALSE(ExistsFile(p("none")));
    EXPECT_FALSE(ExistsDir(""));
    EXPECT_TRUE(ExistsDir(dir.path()));
    EXPECT_TRUE(ExistsDir(dir.path() + "/"));
    EXPECT_FALSE(ExistsDir(p("f.txt")));
}

// One call makes every missing level. An existing path counts as success, and the empty name
// fails.
TEST_F(Fio, CreatePathMakesEveryLevel) {
    EXPECT_FALSE(CreatePath(""));
    EXPECT_TRUE(CreatePath(p("X/Y/Z")));
    EXPECT_TRUE(QFileInfo(p("X/Y/Z")).isDir());
    EXPECT_TRUE(CreatePath(p("X/Y/Z/"))); // already there
    // Each level is cleaned before it is made; the result tests the name as given.
    EXPECT_FALSE(CreatePath(p("X/a*b")));
    EXPECT_TRUE(QFileInfo(p("X/a.b")).isDir());
    // A level that is a file cannot become a folder.
    writeTestFile(p("file"), "x");
    // A regular file in the way of a level makes the whole call fail.
    EXPECT_FALSE(CreatePath(p("file/sub")));
}

TEST_F(Fio, ErrorCodesOfDeletionAndFolderCreation) {
    // Reset first, so the 2 checked next can only come from DelFile. After success the code
    // returns to 0.
    FioError = 0;
    EXPECT_FALSE(DelFile(p("missing")));
    EXPECT_EQ(FioError, 2);
    writeTestFile(p("f"), "x");
    EXPECT_TRUE(DelFile(p("f")));
    EXPECT_EQ(FioError, 0);
    EXPECT_FALSE(QFile::exists(p("f")));

    // The parent "no" is missing and MakeDir makes only one level, so it fails with code 3.
    EXPECT_FALSE(MakeDir(p("no/parent")));
    EXPECT_EQ(FioError, 3);
    EXPECT_TRUE(MakeDir(p("one")));
    EXPECT_EQ(FioError, 0);
}

// Even an empty folder given directly is left in place, and the call returns false.
TEST_F(Fio, RemoveEmptyFoldersKeepsTheFolder) {
    ASSERT_TRUE(QDir().mkpath(p("a/b")));
    EXPECT_FALSE(RemoveEmptyFolders(p("a/b")));
    EXPECT_TRUE(QFileInfo(p("a/b")).isDir());
}

// FileCopy reports success as 1, replaces an existing target and carries the source's modification
// time over.
TEST_F(Fio, FileCopyReplacesAndKeepsTheTime) {
    BoxMessages msgs;
    writeTestFile(p("src.gif"), "new");
    // The time lies three days back, so a copy stamped with the current time would show up as a
    // difference.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    {
        QFile f(p("src.gif"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QDir().mkpath(p("t")));
    writeTestFile(p("t/dst.gif"), "old");
    EXPECT_EQ(FileCopy(p("src.gif"), p("t/dst.gif")), 1);
    EXPECT_EQ(readTestFile(p("t/dst.gif")), "new");
    // The times are compared in whole seconds, so the file system's sub-second precision plays no
    // part.
    EXPECT_EQ(QFileInfo(p("t/dst.gif")).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    // Missing folders are made; names are cleaned.
    EXPECT_EQ(FileCopy(p("src.gif"), p("n1/n2/a*b.gif")), 1);
    EXPECT_EQ(readTestFile(p("n1/n2/a.b.gif")), "new");
    // A successful copy raises no box.
    EXPECT_TRUE(msgs.texts.isEmpty());
}

// A failed copy returns 0 and raises exactly one box. Its text ends with " FileCopy: ", the source
// and the target, and no target is left behind.
TEST_F(Fio, FileCopyFailureShowsTheSystemTextAndNames) {
    BoxMessages msgs;
    EXPECT_EQ(FileCopy(p("missing.gif"), p("dst.gif")), 0);
    ASSERT_EQ(msgs.texts.size(), 1);
    EXPECT_TRUE(msgs.texts[0].endsWith(" FileCopy: " + p("missing.gif") + " " + p("dst.gif")))
        << msgs.texts[0].toStdString();
    EXPECT_FALSE(msgs.texts[0].startsWith(" FileCopy")); // the system's text comes first
    EXPECT_FALSE(QFile::exists(p("dst.gif")));
}

// An existing target stops the move: the result is 0, one box is raised, and both files keep their
// contents.
TEST_F(Fio, FileMoveNeverReplaces) {
    BoxMessages msgs;
    writeTestFile(p("a.gif"), "A");
    writeTestFile(p("b.gif"), "B");
    EXPECT_EQ(FileMove(p("a.gif"), p("b.gif")), 0);
    EXPECT_EQ(msgs.texts.size(), 1);
    EXPECT_EQ(readTestFile(p("a.gif")), "A");
    EXPECT_EQ(readTestFile(p("b.gif")), "B");

    // Missing folders on the way are made, and the source is gone afterwards.
    EXPECT_EQ(FileMove(p("a.gif"), p("x/y/c.gif")), 1);
    EXPECT_FALSE(QFile::exists(p("a.gif")));
    EXPECT_EQ(readTestFile(p("x/y/c.gif")), "A");

    // A missing source also fails, with a second box that is not empty.
    EXPECT_EQ(FileMove(p("a.gif"), p("d.gif")), 0); // source gone
    EXPECT_EQ(msgs.texts.size(), 2);
    EXPECT_FALSE(msgs.texts[1].isEmpty());
}

// A link moved as it is would point from the image folders to a file elsewhere: the file itself
// lands there, the link goes and the file it pointed to stays as it was.
TEST_F(Fio, FileMoveOfALinkMovesTheFileItself) {
    BoxMessages msgs;
    // A second temporary folder, so the link points outside the test folder.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("figure.png");
    writeTestFile(outside, "picture");
    ASSERT_TRUE(QFile::link(outside, p("waiting.png")));
    // The result 1 means the linked file's content was moved, not the link.
    EXPECT_EQ(FileMove(p("waiting.png"), p("images/T007.01.png")), 1);
    EXPECT_FALSE(QFileInfo(p("images/T007.01.png")).isSymLink());
    EXPECT_EQ(readTestFile(p("images/T007.01.png")), "picture");
    // QFileInfo::exists follows links, so isSymLink is checked as well to catch a dangling link
    // left behind.
    EXPECT_FALSE(QFileInfo::exists(p("waiting.png")) || QFileInfo(p("waiting.png")).isSymLink());
    EXPECT_EQ(readTestFile(outside), "picture");

    // One whose file is gone moves nothing.
    ASSERT_TRUE(QFile::link(elsewhere.filePath("gone.png"), p("dangling.png")));
    // The dangling link fails with one box, stays where it was, and no target is made.
    EXPECT_EQ(FileMove(p("dangling.png"), p("images/T007.02.png")), 0);
    EXPECT_EQ(msgs.texts.size(), 1);
    EXPECT_TRUE(QFileInfo(p("dangling.png")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(p("images/T007.02.png")));
}

// Unlike FileMove, FileMove2 overwrites an existing target and removes the source.
TEST_F(Fio, FileMove2ReplacesTheTarget) {
    writeTestFile(p("a.gif"), "A");
    writeTestFile(p("b.gif"), "B");
    EXPECT_EQ(FileMove2(p("a.gif"), p("b.gif")), 1);
    EXPECT_FALSE(QFile::exists(p("a.gif")));
    EXPECT_EQ(readTestFile(p("b.gif")), "A");

    // A missing source returns 0 and creates no target.
    EXPECT_EQ(FileMove2(p("a.gif"), p("c.gif")), 0); // source gone
    EXPECT_FALSE(QFile::exists(p("c.gif")));

    // Missing folders on the target path are made here too.
    EXPECT_EQ(FileMove2(p("b.gif"), p("sub/dir/c.gif")), 1);
    EXPECT_EQ(readTestFile(p("sub/dir/c.gif")), "A");

    // Moving a file onto itself must not delete it.
    EXPECT_EQ(FileMove2(p("sub/dir/c.gif"), p("sub/../sub/dir/c.gif")), 0);
    // The two names differ as text but name the same file. The call must return 0 and leave the
    // content in place.
    EXPECT_EQ(readTestFile(p("sub/dir/c.gif")), "A");
}

TEST_F(Fio, FileMove2KeepsTheSourceWhenTheCopyFails) {
    writeTestFile(p("a.gif"), "A");
    writeTestFile(p("file"), "x");
    // "file" is a regular file, so no folder can be made under it. FileMove2 then throws
    // FileIoError instead of returning 0, and the source keeps its content.
    EXPECT_THROW(FileMove2(p("a.gif"), p("file/b.gif")), FileIoError);
    EXPECT_EQ(readTestFile(p("a.gif")), "A");
}

TEST_F(Fio, FileCopy2AndStreamCopy) {
    writeTestFile(p("s"), "S");
    writeTestFile(p("d"), "D");
    // StreamCopy overwrites an existing target. A missing source returns false and leaves the
    // target untouched.
    EXPECT_TRUE(StreamCopy(p("s"), p("d")));
    EXPECT_EQ(readTestFile(p("d")), "S");
    EXPECT_FALSE(StreamCopy(p("missing"), p("d")));
    EXPECT_EQ(readTestFile(p("d")), "S");
    // StreamCopy makes no folders, so a missing one throws FileIoError.
    EXPECT_THROW(StreamCopy(p("s"), p("nofolder/d")), FileIoError);

    // Cleared first, so the check after the copy shows that FileCopy2 itself set FioOk.
    FioOk = false;
    // '?' is cleaned to '!' and the folder "new" is made. The source stays in place.
    EXPECT_EQ(FileCopy2(p("s"), p("new/f?x")), 1);
    EXPECT_TRUE(FioOk);
    EXPECT_EQ(readTestFile(p("new/f!x")), "S");
    EXPECT_EQ(readTestFile(p("s")), "S");
    EXPECT_EQ(FileCopy2(p("missing"), p("new/g")), 0);
    EXPECT_FALSE(QFile::exists(p("new/g")));

    writeTestFile(p("file"), "x");
    // The copy throws, and FioOk is left false.
    EXPECT_THROW(FileCopy2(p("s"), p("file/sub/g")), FileIoError);
    EXPECT_FALSE(FioOk);
}

TEST_F(Fio, IsNewerAndCheckReplace) {
    writeTestFile(p("s"), "S");
    writeTestFile(p("d"), "D");
    // A missing file on either side counts as newer. "s" was written before "d", so it is not
    // newer.
    EXPECT_TRUE(IsNewer(p("missing"), p("d")));
    EXPECT_TRUE(IsNewer(p("s"), p("missing")));
    EXPECT_FALSE(IsNewer(p("s"), p("d")));

    bool exists = false;
    // Missing source gives true with exists false. Missing target gives false with exists false.
    // Both present gives false with exists true.
    EXPECT_TRUE(CheckReplace(p("missing"), p("d"), exists));
    EXPECT_FALSE(exists);
    EXPECT_FALSE(CheckReplace(p("s"), p("missing"), exists));
    EXPECT_FALSE(exists);
    EXPECT_FALSE(CheckReplace(p("s"), p("d"), exists));
    EXPECT_TRUE(exists);
    // The lowest free slot is still 5, so these calls released every slot they opened.
    EXPECT_EQ(FindFreeSlot(), 5u); // the files they opened are closed again
}

TEST_F(Fio, SlotsAreHandedOutFromFiveAndReused) {
    writeTestFile(p("a"), "line");
    EXPECT_EQ(FindFreeSlot(), 5u);
    TFile f, g;
    // Opening for reading fills the record with its slot number, validity, name and an open text
    // stream.
    ASSERT_TRUE(ResetF(p("a"), f));
    EXPECT_EQ(f.nInArray, 5u);
    EXPECT_TRUE(f.valid);
    EXPECT_EQ(f.fileName, p("a"));
    EXPECT_TRUE(f.fileTxt->isOpen());
    // ResetF returns true for a missing file and still takes the next slot, 6, with an unopened
    // stream.
    ASSERT_TRUE(ResetF(p("missing"), g)); // a failure to open still takes a slot
    EXPECT_EQ(g.nInArray, 6u);
    EXPECT_FALSE(g.fileTxt->isOpen());

    CloseF(f);
    EXPECT_FALSE(f.fileTxt->isOpen());
    // Closing frees slot 5, and the lowest free slot is reused before 7.
    EXPECT_EQ(FindFreeSlot(), 5u);
    TFile h;
    ASSERT_TRUE(ResetF(p("a"), h));
    EXPECT_EQ(h.nInArray, 5u);
    // f still names slot 5, which h now holds, so this close must leave the slot taken.
    CloseF(f); // a stale copy does not free the slot that h now holds
    EXPECT_NE(FioSlots[5].handle, kFreeHandle);
    CloseF(h);
    CloseF(g);
}

TEST_F(Fio, ValidFileMarksInvalidRecords) {
    TFile none;
    FioError = 0;
    // A default record is invalid. The check clears FioOk and sets code 6 in both FioError and the
    // record's status.
    EXPECT_FALSE(ValidFile(none));
    EXPECT_FALSE(FioOk);
    EXPECT_EQ(FioError, 6);
    EXPECT_EQ(none.status, 6u);
    TFile outOfRange;
    // 1001 lies past the last slot, which the full-table test shows is 1000.
    outOfRange.nInArray = 1001;
    outOfRange.handle = 0;
    EXPECT_FALSE(ValidFile(outOfRange));
    CloseF(outOfRange); // closes nothing
}

TEST_F(Fio, FullSlotTableReportsAnError) {
    // The records fill slots 5 to kFioSlotCount - 1, the last being 1000. After that, FindFreeSlot
    // answers 0.
    std::vector<TFile> open(kFioSlotCount - 5);
    for (TFile& f : open)
        ASSERT_TRUE(ResetF(p("missing"), f));
    EXPECT_EQ(open.back().nInArray, 1000u);
    EXPECT_EQ(FindFreeSlot(), 0u);
    FioError = 0;
    TFile extra;
    // With no slot left, ResetF fails with code 6 and leaves the record invalid.
    EXPECT_FALSE(ResetF(p("missing"), extra));
    EXPECT_EQ(FioError, 6);
    EXPECT_FALSE(ValidFile(extra));
    // open[5] holds slot 10, and its stream is still the one there.
    EXPECT_EQ(FioSlots[10].fileTxt, open[5].fileTxt); // no slot was taken over
    for (TFile& f : open)
        CloseF(f);
    EXPECT_EQ(FindFreeSlot(), 5u);
}

// The folder holds plain files in both cases, a hidden dot file, a name without extension and a
// folder named like an image.
TEST_F(Fio, DirectorySearch) {
    writeTestFile(p("b.png"), "12345");
    writeTestFile(p("A.PNG"), "1");
    writeTestFile(p("c.gif"), "1");
    writeTestFile(p(".h.png"), "1");
    writeTestFile(p("noext"), "1");
    ASSERT_TRUE(QDir().mkpath(p("d.png")));

    // Collects names from FindFirstEntry, then FindNextEntry until it returns false. It gives an
    // empty list when the first call finds nothing.
    auto names = [&](const QString& pattern, FileAttr attrs) {
        QStringList r;
        DirEntry e;
        if (!FindFirstEntry(pattern, attrs, e)) return r;
        do
            r << e.Name;
        while (FindNextEntry(e));
        return r;
    };
    const QString png = p("*.png");
    // With no attributes, every match is listed, hidden and folder included, and matching ignores
    // case ("A.PNG").
    EXPECT_EQ(names(png, {}), QStringList({".h.png", "A.PNG", "b.png", "d.png"}));
    // archive keeps only plain, unhidden files. hidden adds the dot file, and directory adds the
    // folder.
    EXPECT_EQ(names(png, FileAttrKind::archive), QStringList({"A.PNG", "b.png"}));
    EXPECT_EQ(names(png, FileAttrKind::hidden), QStringList({".h.png", "A.PNG", "b.png"}));
    EXPECT_EQ(names(png, FileAttrKind::directory), QStringList({"A.PNG", "b.png", "d.png"}));
    // Only the first attribute in the fixed order counts.
    EXPECT_EQ(names(png, FileAttrKind::ReadOnly | FileAttrKind::directory), QStringList({"A.PNG", "b.png"}));
    // "*.*" also matches "noext", which has no dot.
    EXPECT_EQ(names(p("*.*"), FileAttrKind::archive), QStringList({"A.PNG", "b.png", "c.gif", "noext"}));
    // '?' stands for exactly one character.
    EXPECT_EQ(names(p("?.gif"), {}), QStringList({"c.gif"}));
    EXPECT_TRUE(names(p("*.tif"), {}).isEmpty());

    DirEntry e;
    // A full name finds just that file and gives its size. FindNextEntry stays false after the
    // end.
    ASSERT_TRUE(FindFirstEntry(p("b.png"), {}, e));
    EXPECT_EQ(e.size, 5u);
    EXPECT_FALSE(FindNextEntry(e));
    EXPECT_FALSE(FindNextEntry(e));

    // Only "*" and "?" are wildcards: names that the path clean-up gave brackets or braces are
    // found by their own name.
    ASSERT_TRUE(QDir().mkpath(p("lit")));
    // Names with brackets, braces and non-ASCII characters, plus names that a pattern read as a
    // character class or brace list would match instead.
    for (const char* name : {"a[1].gif", "a1.gif", "x{y}.gif", "x.gif", "\xC3\xBC\xF0\x9F\x98\x80.gif"})
        writeTestFile(p("lit/") + QString::fromUtf8(name), "1");
    // Brackets, braces, '!', '.', '+', '^' and '$' all match only themselves, case is ignored, and
    // '*' also works inside the non-ASCII name.
    const struct {
        const char* pattern;
        QStringList found;
    } literal[] = {
        {"a[1].gif", {"a[1].gif"}},
        {"A[1].GIF", {"a[1].gif"}},
        {"a[1]*", {"a[1].gif"}},
        {"a?1?.gif", {"a[1].gif"}},
        {"x{y}.gif", {"x{y}.gif"}},
        {"x{y,}.gif", {}},
        {"a[!x]1].gif", {}},
        {"a?.gif", {"a1.gif"}},
        {"a.+", {}},
        {"^x.gif$", {}},
        {"\xC3\xBC\xF0\x9F\x98\x80.gif", {QString::fromUtf8("\xC3\xBC\xF0\x9F\x98\x80.gif")}},
        {"*\xF0\x9F\x98\x80*", {QString::fromUtf8("\xC3\xBC\xF0\x9F\x98\x80.gif")}},
    };
    for (const auto& c : literal)
        EXPECT_EQ(names(p("lit/") + QString::fromUtf8(c.pattern), {}), c.found) << c.pattern;

    // Without a folder the pattern is looked up in the current folder.
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(names("*.gif", {}), QStringList({"c.gif"}));
    QDir::setCurrent(cwd);
}

} // namespace
