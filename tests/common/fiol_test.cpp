// Tests of FIOL: the saved bytes, writing one line, reading word by word, encodings, slots, closing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/fio.h"
#include "common/fiol.h"

namespace {

// Writes raw bytes, so tests can feed in encodings and line ends that this code does not write
// itself.
void writeBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// The marker "<missing>" keeps a missing file from comparing equal to empty content.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// Builds UTF-16 little-endian bytes by following each byte with a zero. For example, "ab" gives
// 'a', 0, 'b', 0, which is right only for ASCII input.
QByteArray utf16le(const char* ascii) {
    QByteArray r;
    for (const char* c = ascii; *c; ++c)
        r += QByteArray(1, *c) + '\0';
    return r;
}

class Fiol : public ::testing::Test {
protected:
    // Slots start at 1 because 0 is the number a record has when it holds no slot.
    void TearDown() override {
        for (int i = 1; i < kFiolSlotCount; ++i) {
            if (SlotUsedL(FiolSlots[i])) {
                ADD_FAILURE() << "line-file slot " << i << " left in use";
                // A leftover slot is closed through a copy of its table entry.
                TFileL f = FiolSlots[i];
                CloseReadL(f);
            }
        }
    }
    // Each token is taken only while Eof is still false after the read. The read that reaches the
    // end must leave the string empty.
    QStringList tokens(const QString& name) {
        TFileL f;
        EXPECT_TRUE(ResetL(name, f));
        QStringList r;
        QString s;
        for (ReadTokenL(f, s); !f.Eof; ReadTokenL(f, s))
            r << s;
        EXPECT_TRUE(s.isEmpty());
        CloseReadL(f);
        return r;
    }
    QTemporaryDir dir;
    QString p(const QString& rel) const { return dir.filePath(rel); }
};

TEST_F(Fiol, BookmarkIsSavedAsUtf16WithBom) {
    TFileL f;
    // RewriteL keeps the lines in memory, so the file appears only at CloseWriteL.
    ASSERT_TRUE(RewriteL(p("job.bookMark"), f));
    EXPECT_FALSE(QFile::exists(p("job.bookMark"))); // nothing on disk before the close
    // Width 5 right-aligns the number, giving "   12".
    WriteIntL(f, 12, 5);
    CloseWriteL(f);
    EXPECT_EQ(f.nInArray, 0u);
    EXPECT_FALSE(SlotUsedL(f));
    // The saved form is the FF FE mark followed by UTF-16 little-endian text with CR LF after each
    // line.
    EXPECT_EQ(readBytes(p("job.bookMark")), QByteArray("\xFF\xFE", 2) + utf16le("   12\r\n"));

    ASSERT_TRUE(ResetL(p("job.bookMark"), f));
    EXPECT_EQ(ReadIntL(f), 12);
    EXPECT_TRUE(FiolOk);
    CloseReadL(f);
}

TEST_F(Fiol, SavedBytesOfSeveralLinesAndNonAscii) {
    // Zero lines save as the mark alone. Each line, empty ones too, gets CR LF, and each character
    // is stored low byte first: 2 + 6 + 4 + 8 = 20 bytes.
    EXPECT_EQ(LineFileBytes({}), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(LineFileBytes({"a", "", QStringLiteral("ä€")}), QByteArray("\xFF\xFE"
                                                                         "a\0\r\0\n\0"
                                                                         "\r\0\n\0"
                                                                         "\xE4\0\xAC\x20\r\0\n\0",
                                                                         20));
}

TEST_F(Fiol, WritesBuildOneLine) {
    TFileL f;
    ASSERT_TRUE(RewriteL(p("w.txt"), f));
    // Every write goes to one current line until the close.
    EXPECT_EQ(f.Mode, FileMode::Write);
    EXPECT_EQ(f.FileType, "TFileL");
    WriteStrL(f, "ab");
    WriteStrL(f, "cd");
    // A negative width pads on the right ("ef  "), a width of 0 adds nothing, and a positive width
    // pads on the left ("  ij").
    WriteFieldL(f, "ef", -4);
    WriteFieldL(f, "gh", 0);
    WriteFieldL(f, "ij", 4);
    WriteFieldL(f, "klmnop", 3); // never cut
    // -1 is written as its unsigned 32-bit value.
    WriteIntL(f, -1, 0);
    EXPECT_EQ(*f.List, QStringList({"abcdef  gh  ijklmnop4294967295"}));
    EXPECT_EQ(f.currentRecord, 1u);
    // The slot's copy sees the same lines.
    EXPECT_EQ(FiolSlots[f.nInArray].List->size(), 1);
    CloseWriteL(f);
    EXPECT_EQ(readBytes(p("w.txt")),
              QByteArray("\xFF\xFE", 2) + utf16le("abcdef  gh  ijklmnop4294967295\r\n"));
}

TEST_F(Fiol, ReadsWordsAcrossLines) {
    // Tokens are split on blanks across lines. Empty and blank-only lines yield none.
    writeBytes(p("t.txt"), "  12 34\r\n\r\n5\r\n   \r\n");
    EXPECT_EQ(tokens(p("t.txt")), QStringList({"12", "34", "5"}));
    writeBytes(p("empty.txt"), "");
    EXPECT_TRUE(tokens(p("empty.txt")).isEmpty());

    TFileL f;
    ASSERT_TRUE(ResetL(p("empty.txt"), f));
    FiolOk = false;
    // On an empty file the number read is 0 and Eof is set.
    EXPECT_EQ(ReadIntL(f), 0);
    EXPECT_TRUE(f.Eof);
    QString s = "x";
    ReadTokenL(f, s); // reading on past the end stays empty
    EXPECT_TRUE(s.isEmpty());
    CloseReadL(f);
}

TEST_F(Fiol, ReadsTheEncodingsAndLineEndsOfOtherPrograms) {
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"utf-16 le", QByteArray("\xFF\xFE", 2) + utf16le("ab\r\ncd"), {"ab", "cd"}},
        {"utf-16 be", QByteArray("\xFE\xFF\0a\0\n\0b", 8), {"a", "b"}},
        {"utf-8 bom", QByteArray("\xEF\xBB\xBF\xC3\xA4x\ny\n"), {QStringLiteral("äx"), "y"}},
        {"no bom", QByteArray("one\rtwo\n\nthree"), {"one", "two", "", "three"}},
        {"lf cr", QByteArray("a\n\rb"), {"a", "", "b"}},
        {"empty", QByteArray(), {}},
    };
    for (const auto& c : cases) {
        // Decoding in memory and opening the file with ResetL must give the same lines.
        EXPECT_EQ(LinesOfBytes(c.bytes), c.lines) << c.what;
        writeBytes(p("enc.txt"), c.bytes);
        TFileL f;
        ASSERT_TRUE(ResetL(p("enc.txt"), f));
        EXPECT_EQ(*f.List, c.lines) << c.what;
        CloseReadL(f);
    }
}

TEST_F(Fiol, MissingFileReadsEmptyAndClosingWritesNothing) {
    TFileL f;
    // A missing file opens for reading with no lines.
    ASSERT_TRUE(ResetL(p("none.txt"), f));
    EXPECT_EQ(f.Mode, FileMode::Read);
    EXPECT_TRUE(f.List->isEmpty());
    CloseReadL(f);
    // Closing a read record writes nothing to disk.
    EXPECT_FALSE(QFile::exists(p("none.txt")));
}

TEST_F(Fiol, UnreadableFileThrowsAndTakesNoSlot) {
    writeBytes(p("locked.txt"), "x");
    QFile::setPermissions(p("locked.txt"), QFileDevice::Permissions());
    QString name = p("locked.txt");
    // With rights that read any file, take a file whose reading fails instead.
    if (QFile probe(name); probe.open(QIODevice::ReadOnly)) name = "/proc/self/mem";
    if (!QFileInfo(name).isFile()) GTEST_SKIP() << "no unreadable file on this system";
    TFileL f;
    EXPECT_THROW(ResetL(name, f), FileIoError);
    // The failed open left the first slot free.
    EXPECT_EQ(FindFreeSlotL(), 1u);
}

TEST_F(Fiol, CloseWriteMakesFoldersAndReplacesTheOldFile) {
    writeBytes(p("old.txt"), "old content");
    TFileL f, g;
    ASSERT_TRUE(RewriteL(p("old.txt"), f));
    // CloseWriteL makes the missing folders a/b and replaces the old file's content.
    ASSERT_TRUE(RewriteL(p("a/b/new.txt"), g));
    WriteStrL(f, "x");
    WriteStrL(g, "y");
    CloseWriteL(f);
    CloseWriteL(g);
    EXPECT_EQ(readBytes(p("old.txt")), QByteArray("\xFF\xFE", 2) + utf16le("x\r\n"));
    EXPECT_EQ(readBytes(p("a/b/new.txt")), QByteArray("\xFF\xFE", 2) + utf16le("y\r\n"));
}

TEST_F(Fiol, FailedSaveThrowsAndKeepsTheSlot) {
    ASSERT_TRUE(QDir().mkpath(p("isafolder")));
    TFileL f;
    // The target is a folder, so only the save at close can fail.
    ASSERT_TRUE(RewriteL(p("isafolder"), f));
    WriteStrL(f, "x");
    EXPECT_THROW(CloseWriteL(f), FileIoError);
    // After the failed save the slot stays taken, and CloseReadL is needed to free it.
    EXPECT_TRUE(SlotUsedL(FiolSlots[f.nInArray]));
    EXPECT_TRUE(QFileInfo(p("isafolder")).isDir());
    CloseReadL(f);
}

TEST_F(Fiol, CloseAllSavesWrittenFilesAndFreesEverySlot) {
    writeBytes(p("r.txt"), "keep");
    TFileL r, bad, w;
    ASSERT_TRUE(ResetL(p("r.txt"), r));
    ASSERT_TRUE(QDir().mkpath(p("folder")));
    ASSERT_TRUE(RewriteL(p("folder"), bad)); // cannot be saved
    ASSERT_TRUE(RewriteL(p("w.txt"), w));
    WriteStrL(r, "changed");
    WriteStrL(w, "w");
    // CloseAllL saves write-mode slots and frees each one. It carries on past the failing slot and
    // throws at the end.
    EXPECT_THROW(CloseAllL(), FileIoError);
    // The failure did not stop the later slots.
    EXPECT_EQ(readBytes(p("w.txt")), QByteArray("\xFF\xFE", 2) + utf16le("w\r\n"));
    EXPECT_EQ(readBytes(p("r.txt")), "keep"); // read files are not saved
    EXPECT_FALSE(SlotUsedL(FiolSlots[r.nInArray]));
    EXPECT_FALSE(SlotUsedL(FiolSlots[w.nInArray]));
    // Only the slot whose save failed stays taken.
    EXPECT_TRUE(SlotUsedL(FiolSlots[bad.nInArray]));
    CloseReadL(bad);
}

TEST_F(Fiol, SlotsAndStaleCopies) {
    TFileL a, b;
    ASSERT_TRUE(RewriteL(p("a"), a));
    EXPECT_EQ(a.nInArray, 1u);
    TFileL staleCopy = a;
    CloseReadL(a);
    ASSERT_TRUE(RewriteL(p("b"), b));
    // The freed slot 1 is handed out again.
    EXPECT_EQ(b.nInArray, 1u);
    // staleCopy still names slot 1, now held by b, so b must stay open.
    CloseReadL(staleCopy); // must not close b
    EXPECT_TRUE(SlotUsedL(FiolSlots[1]));
    EXPECT_EQ(FiolSlots[1].FileName, p("b"));
    CloseReadL(b);
}

TEST_F(Fiol, FullSlotTableReportsAnError) {
    // These records fill slots 1 to kFiolSlotCount - 1.
    std::vector<TFileL> open(kFiolSlotCount - 1);
    for (std::size_t i = 0; i < open.size(); ++i)
        ASSERT_TRUE(RewriteL(p(QString::number(i)), open[i]));
    EXPECT_EQ(FindFreeSlotL(), 0u);
    TFileL extra;
    FiolOk = true;
    // With no slot left, RewriteL returns false, clears FiolOk and leaves the slot number at 0.
    EXPECT_FALSE(RewriteL(p("extra"), extra));
    EXPECT_FALSE(FiolOk);
    EXPECT_EQ(extra.nInArray, 0u);
    WriteStrL(extra, "lost"); // harmless on a record without a slot
    // open[9] holds slot 10, and the write to the slotless record did not land in it.
    EXPECT_EQ(FiolSlots[10].FileName, p("9"));
    EXPECT_TRUE(FiolSlots[10].List->isEmpty());
    for (TFileL& f : open)
        CloseReadL(f);
}

TEST_F(Fiol, CanCopyAndSanitize) {
    writeBytes(p("s.gif"), "x");
    writeBytes(p("d.gif"), "x");
    writeBytes(p("a.b"), "x");
    EXPECT_TRUE(CanCopyL(p("s.gif"), p("new.gif")));
    EXPECT_FALSE(CanCopyL(p("s.gif"), p("d.gif")));
    EXPECT_FALSE(CanCopyL(p("none.gif"), p("new.gif")));
    // "a*b" is cleaned to the existing "a.b", so it works as a source and blocks use as a target.
    EXPECT_TRUE(CanCopyL(p("a*b"), p("new.gif"))); // names are cleaned first
    EXPECT_FALSE(CanCopyL(p("s.gif"), p("a*b")));

    QString s = "/x/\"q\" */f?";
    SanitizePathL(s);
    // '*' becomes '.' and '?' becomes '!'. The blank stays because it is followed by '.', not by a
    // separator.
    EXPECT_EQ(s, "/x/\"q\" ./f!");
}

} // namespace
