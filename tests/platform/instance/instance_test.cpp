// Tests of single instance: the command-line block, the wire layout, and two processes on one socket.
#include <gtest/gtest.h>

#include <cstdio>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "platform/instance/instance.h"

namespace {

// Builds the QCoreApplication once, on first call, from static argc and argv that stay valid for
// its whole life as Qt requires. The object is never deleted. Tests that need an event loop,
// applicationFilePath or the server name call this first.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "instance_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// Writes each UTF-16 code unit as two bytes, low byte first, which is the byte order the expected
// command-line blocks use. For example 'a' (0x61) gives 61 00 and 0xD83D gives 3D D8. Characters
// outside the basic plane must be passed as their two surrogate units.
QByteArray utf16(std::initializer_list<char16_t> chars) {
    QByteArray b;
    for (char16_t c : chars) {
        b.append(static_cast<char>(c & 0xFF));
        b.append(static_cast<char>(c >> 8));
    }
    return b;
}

// The second process: this test program again, running only the InstanceChild test.
struct Child {
    // The child's process. Its stdout is scanned by waitForLine and canStart, and its stderr is
    // passed through.
    QProcess process;

    // Everything reaches the child through environment variables, because its command line carries
    // only the gtest filter. The argument count is sent beside the joined text because {} and {""}
    // both join to "": the first sends ARGC 0 and the second ARGC 1. The ASSERT only leaves this
    // method, not the calling test.
    void start(const char* mode, const QString& server, const QStringList& args = {}, qint64 at = 0) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QE_INSTANCE_AT", QString::number(at));
        env.insert("QE_INSTANCE_CHILD", mode);
        env.insert("QE_INSTANCE_SERVER", server);
        env.insert("QE_INSTANCE_ARGS", args.join(QChar(0x1F)));
        env.insert("QE_INSTANCE_ARGC", QString::number(args.size()));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The filter runs only InstanceChild.Run in the child. In the parent that test skips,
        // because QE_INSTANCE_CHILD is unset there.
        process.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=InstanceChild.*"});
        ASSERT_TRUE(process.waitForStarted(10000));
    }
    // Runs the event loop (so that servers of this process answer) until the child prints line.
    bool waitForLine(const QByteArray& prefix) {
        // Output is accumulated because the prefix may arrive split over several reads. At most
        // 300 rounds of 50 ms gives about 15 s. qWait runs the event loop, so an InstanceServer in
        // this process can answer the child meanwhile.
        QByteArray seen;
        for (int i = 0; i < 300; ++i) {
            seen += process.readAllStandardOutput();
            if (seen.contains(prefix)) return true;
            if (process.state() == QProcess::NotRunning) break;
            QTest::qWait(50);
        }
        // One more read after the child ends catches output written just before it exited. The
        // whole text is kept in lastOutput for failure messages.
        seen += process.readAllStandardOutput();
        lastOutput = seen;
        return seen.contains(prefix);
    }
    // The result of CanStart in the child.
    QByteArray canStart() {
        // The spy exists before the state check, so a finish during the wait is not lost. The wait
        // runs the event loop, which lets a server in this process answer the child while the
        // child blocks in CanStart.
        QSignalSpy finished(&process, &QProcess::finished);
        if (process.state() != QProcess::NotRunning) {
            EXPECT_TRUE(finished.wait(30000));
        }
        const QByteArray out = process.readAllStandardOutput();
        const qsizetype at = out.indexOf("CanStart=");
        // Returns the 10 characters from "CanStart=", such as "CanStart=1". When that text is
        // missing it returns the whole output behind "no answer: ", so a failed comparison shows
        // what the child printed.
        return at < 0 ? "no answer: " + out : out.mid(at, 10);
    }
    QByteArray lastOutput;
};

TEST(InstanceChild, Run) {
    const QByteArray mode = qgetenv("QE_INSTANCE_CHILD");
    // In an ordinary run the variable is unset, so this test only does work as the child started
    // by Child::start.
    if (mode.isEmpty()) GTEST_SKIP() << "runs only as the second process of the other tests";
    app();
    const QString server = qEnvironmentVariable("QE_INSTANCE_SERVER");
    QStringList args;
    // ARGC decides, because splitting "" would give one empty argument even when none were sent.
    if (qEnvironmentVariableIntValue("QE_INSTANCE_ARGC") > 0)
        args = qEnvironmentVariable("QE_INSTANCE_ARGS").split(QChar(0x1F));
    if (mode == "start") {
        std::printf("CanStart=%d\n", instance::CanStart(args, server) ? 1 : 0);
    } else if (mode == "claim") {
        // Every child starts at the same moment, then a start that may run stays as a run would.
        const qint64 at = qEnvironmentVariable("QE_INSTANCE_AT").toLongLong();
        // Spins until the shared millisecond, so both children reach the claim close together.
        while (QDateTime::currentMSecsSinceEpoch() < at) {
        }
        // The claim is taken before CanStart and is held until this scope ends.
        const instance::InstanceClaim claim(server);
        const bool runs = instance::CanStart(claim, args, server);
        std::printf("CanStart=%d\n", runs ? 1 : 0);
        std::fflush(stdout);
        // A child allowed to run keeps its claim for 700 ms, so the other child's attempt overlaps
        // it as it would overlap a real run.
        if (runs) QTest::qWait(700);
    } else if (mode == "listen") {
        // This server never closes. The parent kills this process to leave a socket file behind
        // with nobody listening.
        instance::InstanceServer s;
        ASSERT_TRUE(s.listen(server)) << s.errorString().toStdString();
        std::printf("listening\n");
        std::fflush(stdout);
        QTest::qWait(60000); // until killed
    }
    // Flushes so the parent reads the line even though the process ends right after.
    std::fflush(stdout);
}

// Each argument is followed by one 0 unit and the block ends with a further 0, so an empty list is
// a single 0 and {"", "x"} is 0, 'x', 0, 0. Every row must also parse back to its arguments.
TEST(Instance, CommandLineBlock) {
    const struct {
        QStringList args;
        QByteArray block;
    } table[] = {
        {{}, utf16({0})},
        {{"a", "bc"}, utf16({'a', 0, 'b', 'c', 0, 0})},
        {{""}, utf16({0, 0})},
        {{"", "x"}, utf16({0, 'x', 0, 0})},
        {{QString::fromUtf8("Ä"), QString::fromUtf8("\U0001F600")}, utf16({0xC4, 0, 0xD83D, 0xDE00, 0, 0})},
        {{"C:\\Daten\\Meier 1998.xls"},
         utf16({'C', ':', '\\', 'D', 'a', 't', 'e', 'n', '\\', 'M', 'e', 'i', 'e',
                'r', ' ', '1',  '9', '9', '8', '.', 'x', 'l',  's', 0,   0})},
    };
    for (const auto& row : table) {
        EXPECT_EQ(instance::commandLineBlock(row.args), row.block) << row.args.join(',').toStdString();
        EXPECT_EQ(instance::argumentsOfBlock(row.block), std::optional<QStringList>(row.args));
    }
    // "a", "bc": 6 characters, 12 bytes.
    EXPECT_EQ(instance::commandLineBlock({"a", "bc"}).size(), 12);
    // All of these are refused: no bytes, an odd byte count, 'a' without its 0, 'a', 0 without the
    // final 0, {0, 'a', 0}, which would need one more 0 as in the {"", "x"} row, and a block cut
    // to 5 bytes.
    const QByteArray bad[] = {QByteArray(),    QByteArray("a"),    utf16({'a'}),
                              utf16({'a', 0}), utf16({0, 'a', 0}), utf16({'a', 0, 0}).left(5)};
    for (const QByteArray& b : bad)
        EXPECT_FALSE(instance::argumentsOfBlock(b).has_value()) << b.toHex().toStdString();
}

TEST(Instance, WireLayout) {
    // Each message is a 28-byte header of five little-endian fields at offsets 0, 4, 8, 16 and 24,
    // followed by the payload. The raw server below reads the message id at offset 4 and the
    // payload size at offset 24. A user message has size 0 and no payload.
    const QByteArray user = instance::encode({instance::kUserMessage, 0, 0, {}});
    EXPECT_EQ(user.toHex(), QByteArray("5145494d"
                                       "01040000"
                                       "0000000000000000"
                                       "0000000000000000"
                                       "00000000"));
    // Here the field at offset 16 holds the command-line tag, the size at offset 24 is 0c000000,
    // which is 12, and the 12 bytes of the block for "a", "bc" follow.
    const QByteArray copy = instance::encode(
        {instance::kCopyData, 0, instance::kCommandLineTag, instance::commandLineBlock({"a", "bc"})});
    EXPECT_EQ(copy.toHex(), QByteArray("5145494d"
                                       "4a000000"
                                       "0000000000000000"
                                       "ab1d1fde00000000"
                                       "0c000000"
                                       "610000006200630000000000"));
}

TEST(Instance, ServerNameIsPerUser) {
    app();
    const QString name = instance::serverName();
    EXPECT_TRUE(name.endsWith("/Ombrix Ltd.QuillanorEntry.Full")) << name.toStdString();
    const QFileInfo folder(QFileInfo(name).path());
    EXPECT_TRUE(folder.isDir());
    // The folder holding the socket must give no read or write right to group or others.
    EXPECT_FALSE(folder.permissions() &
                 (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup))
        << folder.filePath().toStdString();
}

TEST(Instance, NoInstanceRunningStartsAndSendsNothing) {
    app();
    QTemporaryDir dir;
    const QString server = dir.filePath("qe");
    // With nothing listening at a fresh path, a start may run with or without arguments, and
    // sending reports not delivered instead of failing the test by waiting.
    EXPECT_TRUE(instance::CanStart({}, server));
    EXPECT_TRUE(instance::CanStart({"a", "bc"}, server));
    EXPECT_FALSE(instance::SendCommandLine(server, {"a"}));
    EXPECT_FALSE(instance::sendMessage(server, {instance::kUserMessage, 0, 0, {}}).delivered);
}

TEST(Instance, SecondStartWithoutArgumentsEndsAndTheFirstGetsTheUserMessage) {
    app();
    QTemporaryDir dir;
    const QString server = dir.filePath("qe");
    instance::InstanceServer first;
    ASSERT_TRUE(first.listen(server)) << first.errorString().toStdString();
    QSignalSpy user(&first, &instance::InstanceServer::userMessageReceived);
    QSignalSpy copy(&first, &instance::InstanceServer::copyDataReceived);

    Child second;
    second.start("start", server);
    // canStart's wait ran this process's event loop, so the signals were emitted before the spies
    // are counted.
    EXPECT_EQ(second.canStart(), "CanStart=0");
    EXPECT_EQ(user.count(), 1);
    EXPECT_EQ(copy.count(), 0);
}

TEST(Instance, SecondStartWithArgumentsSendsThemAndRuns) {
    app();
    QTemporaryDir dir;
    const QString server = dir.filePath("qe");
    instance::InstanceServer first;
    ASSERT_TRUE(first.listen(server));
    QSignalSpy user(&first, &instance::InstanceServer::userMessageReceived);
    QSignalSpy copy(&first, &instance::InstanceServer::copyDataReceived);

    Child second;
    second.start("start", server, {"a", "bc"});
    // Arguments are handed to the first instance as copy data, yet this start still runs.
    EXPECT_EQ(second.canStart(), "CanStart=1");
    ASSERT_EQ(copy.count(), 1);
    // The first signal argument is the tag and the second is the block.
    EXPECT_EQ(copy.at(0).at(0).value<quint64>(), 0xDE1F1DABu);
    EXPECT_EQ(copy.at(0).at(1).toByteArray(), utf16({'a', 0, 'b', 'c', 0, 0}));
    EXPECT_EQ(user.count(), 0);
}

// An instance that answered 1 would end the new one: this raw server speaks the wire format
// and answers 1, which only a changed program would do.
TEST(Instance, AnswerOneToTheCommandLineEndsTheNewInstance) {
    app();
    QTemporaryDir dir;
    const QString server = dir.filePath("qe");
    QLocalServer raw;
    ASSERT_TRUE(raw.listen(server));
    QList<quint32> messages;
    // The socket comes from nextPendingConnection and belongs to the server, so it is not deleted
    // here.
    QObject::connect(&raw, &QLocalServer::newConnection, [&] {
        QLocalSocket* s = raw.nextPendingConnection();
        QObject::connect(s, &QLocalSocket::readyRead, [&messages, s] {
            // Only whole messages are taken: first the 28-byte header, then header plus the size
            // read at offset 24. Each whole message is answered with 8 bytes holding 1.
            if (s->bytesAvailable() < 28) return;
            const QByteArray header = s->peek(28);
            const quint32 size = qFromLittleEndian<quint32>(header.constData() + 24);
            if (s->bytesAvailable() < 28 + size) return;
            s->read(28 + size);
            messages.append(qFromLittleEndian<quint32>(header.constData() + 4));
            char answer[8];
            qToLittleEndian<quint64>(1, answer);
            s->write(answer, 8);
        });
    });

    Child second;
    second.start("start", server, {"x"});
    EXPECT_EQ(second.canStart(), "CanStart=0");
    // The child sent the command line, then a user message, and then did not start.
    EXPECT_EQ(messages, (QList<quint32>{instance::kCopyData, instance::kUserMessage}));
}

TEST(Instance, StaleSocketOfACrashedRunDoesNotBlockAStart) {
    app();
    QTemporaryDir dir;
    const QString server = dir.filePath("qe");
    Child crashed;
    crashed.start("listen", server);
    ASSERT_TRUE(crashed.waitForLine("listening")) << crashed.lastOutput.toStdString();
    // The killed process cannot remove its socket file.
    crashed.process.kill(); // SIGKILL: the server never closes
    ASSERT_TRUE(crashed.process.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(server)) << "the crash should leave the socket file";

    // A socket file that nobody answers does not count as a running instance, and listen must take
    // the path over.
    EXPECT_TRUE(instance::CanStart({}, server));
    instance::InstanceServer next;
    ASSERT_TRUE(next.listen(server)) << next.errorString().toStdString();
    QSignalSpy user(&next, &instance::InstanceServer::userMessageReceived);
    Child third;
    third.start("start", server);
    EXPECT_EQ(third.canStart(), "CanStart=0");
    EXPECT_EQ(user.count(), 1);
}

// Two starts at the same moment, neither listening yet: one alone runs without arguments; a start
// with arguments runs beside it.
TEST(Instance, OfTwoSimultaneousStartsOneAloneClaimsTheInstance) {
    app();
    QTemporaryDir dir;
    const QString server = dir.filePath("qe");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const bool withArguments = round == 2;
        // The shared moment lies 800 ms ahead, leaving both children time to start before it.
        const qint64 at = QDateTime::currentMSecsSinceEpoch() + 800;
        Child a, b;
        a.start("claim", server, {}, at);
        // Rounds 0 and 1 start both children without arguments, so exactly one may run. In round 2
        // child b has an argument and must run either way.
        b.start("claim", server, withArguments ? QStringList{"job.xls"} : QStringList{}, at);
        // a.canStart returns only after a has finished, including its 700 ms hold.
        const QByteArray first = a.canStart(), second = b.canStart();
        const int running = int(first == "CanStart=1") + int(second == "CanStart=1");
        if (withArguments) {
            EXPECT_EQ(second, "CanStart=1"); // it holds the claim or runs beside the one that does
        } else {
            EXPECT_EQ(running, 1) << first.toStdString() << " " << second.toStdString();
        }
        // The same path is used in every round, so each round's lock file must be gone before the
        // next round starts.
        EXPECT_FALSE(QFileInfo::exists(server + ".lock")); // gone with the runs
    }
    // A claim ends with its process, also when it is killed.
    Child killed;
    // At 0 the child claims at once.
    killed.start("claim", server, {}, 0);
    ASSERT_TRUE(killed.waitForLine("CanStart=1"));
    killed.process.kill();
    ASSERT_TRUE(killed.process.waitForFinished(10000));
    // After a kill, a fresh claim on the same path is held again, so the killed claim did not
    // outlive its process.
    EXPECT_EQ(instance::InstanceClaim(server).state(), instance::InstanceClaim::State::Held);
}

// The claim's lock file made a link by someone: the file it points to keeps its content, the
// claim says why it could not be taken, and the start goes by the server alone.
TEST(Instance, AClaimWhoseLockFileIsALinkIsRefusedAndWritesNothingThere) {
    app();
    QTemporaryDir dir, elsewhere;
    const QString server = dir.filePath("qe");
    const QString outside = elsewhere.filePath("settings.conf");
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep=1\n");
    }
    // QFile::link makes a symbolic link here, so the lock file points at a file in another folder.
    ASSERT_TRUE(QFile::link(outside, server + ".lock"));
    const instance::InstanceClaim claim(server);
    EXPECT_EQ(claim.state(), instance::InstanceClaim::State::Unknown);
    EXPECT_TRUE(claim.error().contains("symbolic link")) << claim.error().toStdString();
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "keep=1\n");
    // A claim in state Unknown does not stop the start, because no server answers.
    EXPECT_TRUE(instance::CanStart(claim, {}, server)); // no instance listens
}

TEST(Instance, LiveServerIsNotTakenOverAndSurvivesGarbage) {
    app();
    QTemporaryDir dir;
    const QString server = dir.filePath("qe");
    instance::InstanceServer first;
    ASSERT_TRUE(first.listen(server));
    instance::InstanceServer other;
    // The path is in use by a live server, so a second listen must fail and give a reason.
    EXPECT_FALSE(other.listen(server));
    EXPECT_FALSE(other.errorString().isEmpty());

    // A valid header whose size field says 1 << 30 bytes (1073741824). The server must drop the
    // connection instead of waiting for that much data.
    QByteArray huge = instance::encode({instance::kCopyData, 0, instance::kCommandLineTag, {}});
    qToLittleEndian<quint32>(1u << 30, huge.data() + 24);
    // The text request is 18 bytes plus 20 'x', 38 in all, which is enough for a full 28-byte
    // header that is not a valid one.
    for (const QByteArray& garbage : {QByteArray("GET / HTTP/1.0\r\n\r\n" + QByteArray(20, 'x')), huge}) {
        QLocalSocket s;
        s.connectToServer(server);
        ASSERT_TRUE(s.waitForConnected(1000));
        QSignalSpy closed(&s, &QLocalSocket::disconnected);
        s.write(garbage);
        EXPECT_TRUE(closed.wait(5000)) << "the server should drop a stranger";
    }

    // After both strangers, the first server still answers a real start.
    QSignalSpy user(&first, &instance::InstanceServer::userMessageReceived);
    Child second;
    second.start("start", server);
    EXPECT_EQ(second.canStart(), "CanStart=0");
    EXPECT_EQ(user.count(), 1);
}

} // namespace
