// Tests of document locks: one holder at a time, who holds it, stale locks taken over.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include "platform/files/filelock.h"

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(DocumentLock, OneHolderAtATimeAndTheOtherIsToldWho) {
    QTemporaryDir dir;
    const QString book = dir.filePath("job.xls");
    files::DocumentLock first, second;
    files::LockHolder holder;
    files::Result error;
    ASSERT_EQ(first.acquire(book, "QuillanorEntry", holder, error), files::DocumentLock::Outcome::Taken);
    EXPECT_TRUE(first.held());
    EXPECT_EQ(first.acquire(book, "QuillanorEntry", holder, error), files::DocumentLock::Outcome::Taken);
    const QString lockFile = dir.filePath("job.xls.lock");
    EXPECT_TRUE(QFile::exists(lockFile));

    ASSERT_EQ(second.acquire(book, "Other", holder, error), files::DocumentLock::Outcome::HeldElsewhere);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(holder.program, "QuillanorEntry");
    EXPECT_EQ(holder.host, QSysInfo::machineHostName());
    EXPECT_EQ(holder.pid, qint64(getpid()));
    EXPECT_FALSE(holder.user.isEmpty());
    EXPECT_TRUE(holder.describe().startsWith("QuillanorEntry of user " + holder.user + " on host "));
    EXPECT_TRUE(holder.describe().endsWith(QStringLiteral("(process %1)").arg(getpid())));

    first.release();
    EXPECT_FALSE(QFile::exists(lockFile));
    ASSERT_EQ(second.acquire(book, "Other", holder, error), files::DocumentLock::Outcome::Taken);
    EXPECT_TRUE(readFile(lockFile).startsWith("program=Other\n"));
}

TEST(DocumentLock, ALockLeftByAProcessThatEndedIsTakenOver) {
    QTemporaryDir dir;
    const QString book = dir.filePath("job.xls");
    // What a killed run leaves: the file, naming a process of this host, without the system's lock.
    writeFile(dir.filePath("job.xls.lock"),
              QStringLiteral("program=QuillanorEntry\nuser=anna\nhost=%1\npid=%2\n")
                  .arg(QSysInfo::machineHostName())
                  .arg(0x7FFFFFF0)
                  .toUtf8());
    files::DocumentLock lock;
    files::LockHolder holder;
    files::Result error;
    ASSERT_EQ(lock.acquire(book, "QuillanorEntry", holder, error), files::DocumentLock::Outcome::Taken);
    EXPECT_TRUE(
        readFile(dir.filePath("job.xls.lock")).contains(QStringLiteral("pid=%1\n").arg(getpid()).toUtf8()));
}

TEST(DocumentLock, ALockOfAnotherHostIsNeverTakenOver) {
    QTemporaryDir dir;
    const QString book = dir.filePath("job.xls");
    const QByteArray content = "program=QuillanorEntry\nuser=bob\nhost=elsewhere.invalid\npid=1\n";
    writeFile(dir.filePath("job.xls.lock"), content);
    files::DocumentLock lock;
    files::LockHolder holder;
    files::Result error;
    ASSERT_EQ(lock.acquire(book, "QuillanorEntry", holder, error),
              files::DocumentLock::Outcome::HeldElsewhere);
    EXPECT_EQ(holder.describe(), "QuillanorEntry of user bob on host elsewhere.invalid (process 1)");
    EXPECT_EQ(readFile(dir.filePath("job.xls.lock")), content);
}

TEST(DocumentLock, ALockFileThatCannotBeMadeIsAFailureWithTheSystemsText) {
    QTemporaryDir dir;
    writeFile(dir.filePath("file"), "x");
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

} // namespace
