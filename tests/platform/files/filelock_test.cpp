// Tests of document locks: one holder at a time, who holds it, stale locks taken over.
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include "platform/files/filelock.h"

namespace {

// "<missing>" stands in for an unreadable file, so any comparison with real content fails visibly.
QByteArray readLockedFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// An ASSERT failure here returns only from this helper, and the calling test goes on.
void writeLockedFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(DocumentLock, OneHolderAtATimeAndTheOtherIsToldWho) {
    QTemporaryDir dir;
    const QString book = dir.filePath("job.xls");
    // Two locks in one process stand in for two programs. The second must see the first as the
    // holder.
    files::DocumentLock first, second;
    files::LockHolder holder;
    files::Result error;
    ASSERT_EQ(first.acquire(book, "QuillanorEntry", holder, error), files::DocumentLock::Outcome::Taken);
    EXPECT_TRUE(first.held());
    // Acquiring again while already holding the lock reports Taken, not HeldElsewhere.
    EXPECT_EQ(first.acquire(book, "QuillanorEntry", holder, error), files::DocumentLock::Outcome::Taken);
    // The lock file is the document's path with ".lock" appended, in the same folder.
    const QString lockFile = dir.filePath("job.xls.lock");
    EXPECT_TRUE(QFile::exists(lockFile));

    // Because first holds the lock, second is refused, and holder is filled from the lock file:
    // program, user, host and process id.
    ASSERT_EQ(second.acquire(book, "Other", holder, error), files::DocumentLock::Outcome::HeldElsewhere);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(holder.program, "QuillanorEntry");
    EXPECT_EQ(holder.host, QSysInfo::machineHostName());
    EXPECT_EQ(holder.pid, qint64(getpid()));
    EXPECT_FALSE(holder.user.isEmpty());
    // describe reads "<program> of user <user> on host <host> (process <pid>)", as the other-host
    // test below spells out in full.
    EXPECT_TRUE(holder.describe().startsWith("QuillanorEntry of user " + holder.user + " on host "));
    EXPECT_TRUE(holder.describe().endsWith(QStringLiteral("(process %1)").arg(getpid())));

    // Release deletes the lock file. That frees the document for second, whose file then begins
    // with its own program line.
    first.release();
    EXPECT_FALSE(QFile::exists(lockFile));
    ASSERT_EQ(second.acquire(book, "Other", holder, error), files::DocumentLock::Outcome::Taken);
    EXPECT_TRUE(readLockedFile(lockFile).startsWith("program=Other\n"));
}

TEST(DocumentLock, ALockLeftByAProcessThatEndedIsTakenOver) {
    QTemporaryDir dir;
    const QString book = dir.filePath("job.xls");
    // What a killed run leaves: the file, naming a process of this host, without the system's lock.
    writeLockedFile(dir.filePath("job.xls.lock"),
                    QStringLiteral("program=QuillanorEntry\nuser=anna\nhost=%1\npid=%2\n")
                        .arg(QSysInfo::machineHostName())
                        .arg(0x7FFFFFF0)
                        .toUtf8());
    // The file names this host, but no system lock is held on it. acquire therefore takes it over
    // and rewrites it with this process's id.
    files::DocumentLock lock;
    files::LockHolder holder;
    files::Result error;
    ASSERT_EQ(lock.acquire(book, "QuillanorEntry", holder, error), files::DocumentLock::Outcome::Taken);
    EXPECT_TRUE(readLockedFile(dir.filePath("job.xls.lock"))
                    .contains(QStringLiteral("pid=%1\n").arg(getpid()).toUtf8()));
}

TEST(DocumentLock, ALockOfAnotherHostIsNeverTakenOver) {
    QTemporaryDir dir;
    const QString book = dir.filePath("job.xls");
    // A lock that names another host is reported as held whatever its process id, and its file is
    // left byte for byte.
    const QByteArray content = "program=QuillanorEntry\nuser=bob\nhost=elsewhere.invalid\npid=1\n";
    writeLockedFile(dir.filePath("job.xls.lock"), content);
    files::DocumentLock lock;
    files::LockHolder holder;
    files::Result error;
    ASSERT_EQ(lock.acquire(book, "QuillanorEntry", holder, error),
              files::DocumentLock::Outcome::HeldElsewhere);
    EXPECT_EQ(holder.describe(), "QuillanorEntry of user bob on host elsewhere.invalid (process 1)");
    EXPECT_EQ(readLockedFile(dir.filePath("job.xls.lock")), content);
}

TEST(DocumentLock, ALockFileThatCannotBeMadeIsAFailureWithTheSystemsText) {
    QTemporaryDir dir;
    // A plain file named "file" makes the lock path "file/job.xls.lock", which fails with ENOTDIR.
    // The message must name the lock file.
    writeLockedFile(dir.filePath("file"), "x");
    files::DocumentLock lock;
    files::LockHolder holder;
    files::Result error;
    // The "folder" is a file.
    ASSERT_EQ(lock.acquire(dir.filePath("file/job.xls"), "QuillanorEntry", holder, error),
              files::DocumentLock::Outcome::Failed);
    EXPECT_EQ(error.code, ENOTDIR);
    EXPECT_TRUE(error.message.contains("job.xls.lock"));
    EXPECT_FALSE(lock.held());
}

// What stands in the lock file's place is refused and left as it is, and nothing outside is
// written: a link (also one whose target does not exist), a folder, a pipe, a second name of
// another file.
TEST(DocumentLock, ALockFileThatIsNoPlainFileIsRefusedAndNothingOutsideIsTouched) {
    // make puts a thing of the kind under test in the lock file's place. expected is a piece of
    // text the error message must contain.
    struct Case {
        const char* what;
        const char* expected; // in the message
        std::function<void(const QString& lockFile, const QString& outside)> make;
    };
    // precious is written to the outside file so the test can show afterwards that nothing changed
    // it through a link.
    const QByteArray precious = "precious content\n";
    const Case cases[] = {
        {"link to a file", "symbolic link",
         [&](const QString& lock, const QString& outside) {
             writeLockedFile(outside, precious);
             ASSERT_TRUE(QFile::link(outside, lock));
         }},
        {"dangling link", "symbolic link",
         [](const QString& lock, const QString& outside) { ASSERT_TRUE(QFile::link(outside, lock)); }},
        {"folder", "folder", [](const QString& lock, const QString&) { ASSERT_TRUE(QDir().mkdir(lock)); }},
        {"pipe", "device, pipe or socket",
         [](const QString& lock, const QString&) {
             ASSERT_EQ(mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
         }},
        {"hard link", "hard links",
         [&](const QString& lock, const QString& outside) {
             writeLockedFile(outside, precious);
             // ::link gives outside a second name, so the lock path is a plain file that is also
             // reachable under another name.
             ASSERT_EQ(::link(QFile::encodeName(outside).constData(), QFile::encodeName(lock).constData()),
                       0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets fresh folders: dir for the lock and elsewhere for the outside target, so
        // no case leaves anything for the next.
        QTemporaryDir dir, elsewhere;
        const QString book = dir.filePath("job.xls"), lockFile = dir.filePath("job.xls.lock");
        const QString outside = elsewhere.filePath("target");
        c.make(lockFile, outside);
        // For the dangling link, outside never existed. The check below then proves acquire did
        // not create it through the link.
        const bool outsideExisted = QFile::exists(outside);

        files::DocumentLock lock;
        files::LockHolder holder;
        files::Result error;
        EXPECT_EQ(lock.acquire(book, "QuillanorEntry", holder, error), files::DocumentLock::Outcome::Failed);
        EXPECT_FALSE(lock.held());
        EXPECT_TRUE(error.message.contains(c.expected)) << error.message.toStdString();
        EXPECT_TRUE(error.message.contains(lockFile)) << error.message.toStdString();
        // An outside file must keep its content, and a missing one must still be missing. The last
        // check uses isSymLink because QFileInfo::exists follows links and is false for a dangling
        // one.
        if (outsideExisted)
            EXPECT_EQ(readLockedFile(outside), precious);
        else
            EXPECT_FALSE(QFileInfo::exists(outside));
        // Left in place for the user to look at.
        EXPECT_TRUE(QFileInfo(lockFile).isSymLink() || QFileInfo::exists(lockFile));
    }
}

// A lock file that someone replaced by a link while the lock was held: the release removes
// only its own file, and the link and its target stay.
TEST(DocumentLock, TheReleaseRemovesNoLinkPutInItsPlace) {
    QTemporaryDir dir, elsewhere;
    const QString book = dir.filePath("job.xls"), lockFile = dir.filePath("job.xls.lock");
    const QString outside = elsewhere.filePath("target");
    writeLockedFile(outside, "keep");
    files::DocumentLock lock;
    files::LockHolder holder;
    files::Result error;
    ASSERT_EQ(lock.acquire(book, "QuillanorEntry", holder, error), files::DocumentLock::Outcome::Taken);
    // While the lock is held, its file is swapped for a link to a file in another folder.
    ASSERT_TRUE(QFile::remove(lockFile));
    ASSERT_TRUE(QFile::link(outside, lockFile));
    lock.release();
    // The link is still there, so release removed nothing that was no longer its own file, and the
    // target kept its content.
    EXPECT_TRUE(QFileInfo(lockFile).isSymLink());
    EXPECT_EQ(readLockedFile(outside), "keep");
}

} // namespace
