// Tests of the program runner: program search, the argument list, the working folder, failures.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "common/fio.h"
#include "common/runner.h"

namespace {

// Swaps the runner's message sink for one that records each kind and text, and puts the previous
// sink back when it goes out of scope, so a test can check messages that would otherwise be shown.
struct ShownMessages {
    QList<std::pair<BoxKind, QString>> shown;
    MessageSink old;
    ShownMessages() {
        // The lambda captures this, so the object must stay alive while the sink is installed; the
        // sink handed back is kept so the destructor can restore it.
        old = SetMessageSink([this](BoxKind k, const QString& t) { shown.append({k, t}); });
    }
    ~ShownMessages() { SetMessageSink(old); }
};

// The started program runs on by itself; wait until the file it makes holds what it should.
bool waitForFile(const QString& path, const QByteArray& content = {}) {
    // The program is started and left running, so the file is polled every 20 ms for up to 20 s;
    // with the default empty content an existing empty file counts as done, while a missing file
    // fails to open and keeps the loop going.
    QDeadlineTimer deadline(20000);
    for (;;) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll() == content) return true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
}

TEST(Runner, FindInPathUsesTheSearchPath) {
    QString path;
    // FindInPath fills the out-parameter with an absolute path found through the search path; for
    // an unknown name it leaves just the name, as the second call checks.
    FindInPath("sh", path);
    EXPECT_TRUE(QFileInfo(path).isAbsolute()) << path.toStdString();
    EXPECT_TRUE(QFileInfo(path).isExecutable());
    EXPECT_TRUE(path.endsWith("/sh"));
    FindInPath("no-such-program-qe", path);
    EXPECT_EQ(path, "no-such-program-qe");
}

TEST(Runner, IsExistingPath) {
    QTemporaryDir dir;
    QFile(dir.filePath("f.txt")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(IsExistingPath(dir.filePath("f.txt")));
    EXPECT_TRUE(IsExistingPath(dir.path()));
    EXPECT_FALSE(IsExistingPath(dir.filePath("none")));
    EXPECT_FALSE(IsExistingPath(""));
}

TEST(Runner, ArgumentsPassUnchangedAndEmptyOnesAreLeftOut) {
    QTemporaryDir dir;
    const QString text = dir.filePath("my notes.txt");
    QFile(text).open(QIODevice::WriteOnly);
    QString sh;
    FindInPath("sh", sh);

    // When the program is empty, the first non-empty argument becomes the program and is resolved
    // through the search path; empty arguments are dropped everywhere, while quotes and blanks
    // inside an argument stay.
    const struct {
        QString prog;
        QStringList args;
        QString program;
        QStringList arguments;
    } cases[] = {
        {"sh", {text}, sh, {text}},
        {"sh", {"-x"}, sh, {"-x"}},
        {"sh", {"", "a b", "", "\"q\""}, sh, {"a b", "\"q\""}},
        {"", {"", "sh", "-c", "exit"}, sh, {"-c", "exit"}},
        {text, {}, text, {}},                               // an existing file is taken as it is
        {QString(text).replace(u'/', u'\\'), {}, text, {}}, // the path rules' separator
        {"", {}, "", {}},
    };
    for (const auto& c : cases) {
        const RunCommand cmd = BuildRunCommand(c.prog, c.args);
        EXPECT_EQ(cmd.program, c.program) << c.prog.toStdString();
        EXPECT_EQ(cmd.arguments, c.arguments) << c.prog.toStdString();
    }
}

TEST(Runner, StartsTheProgramInTheWorkingFolder) {
    QTemporaryDir dir;
    const QString src = dir.filePath("a file with blanks; and $HOME.txt");
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("content");
    }
    ShownMessages msgs;
    // cp gets the names as they are: no shell splits them or expands anything.
    const qint64 pid = RunProgram("cp", dir.path(), {QFileInfo(src).fileName(), "copy.txt"});
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(waitForFile(dir.filePath("copy.txt"), "content"));
    EXPECT_TRUE(msgs.shown.isEmpty());

    // The empty argument is dropped, so touch gets only "touched"; no result of this call is used,
    // so the created file is the only sign that touch ran.
    RunProgramNoWait("touch", dir.path(), {"", "touched"});
    EXPECT_TRUE(waitForFile(dir.filePath("touched")));
}

TEST(Runner, FailureShowsTheMessageAndGivesNoProcess) {
    ShownMessages msgs;
    // A failed start returns 0 and shows exactly one Error message naming the program.
    EXPECT_EQ(RunProgram("no-such-program-qe", "", {"x"}), 0);
    ASSERT_EQ(msgs.shown.size(), 1);
    EXPECT_EQ(msgs.shown[0].first, BoxKind::Error);
    EXPECT_EQ(msgs.shown[0].second, "The program no-such-program-qe was not executed");

    // An empty program name also fails, and it adds a second message.
    EXPECT_EQ(RunProgram("", "", {}), 0);
    EXPECT_EQ(msgs.shown.size(), 2);
}

} // namespace
