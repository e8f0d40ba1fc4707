// Tests of the web update against a server on 127.0.0.1: versions, broken and forged files, install, log.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "platform/settings/settings.h"
#include "platform/update/webupdate.h"
#include "updatetestsupport.h"

namespace {

using update::CheckStatus;

// There is one QCoreApplication for the whole test binary, created on the first call and never
// destroyed. argc and argv are static because QCoreApplication keeps referring to them.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "webupdate_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// A missing or unreadable file gives an empty array, so comparisons with expected contents fail.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// These are the paths as the server sees them. The package lies in the same folder as the control
// file, which names it only by its file name.
const QString kControlPath = "/Software/Update/QuillanorEntry/QuillanorEntry.INF";
const QString kPackagePath = "/Software/Update/QuillanorEntry/QuillanorEntry-next.qeupd";

// The application comes first: the server's socket needs it from its creation on.
struct WithApp {
    WithApp() { app(); }
};

// Each Fixture has its own server on a fresh port, a signer with a fresh key and two temporary
// folders, so table rows share nothing.
struct Fixture : WithApp {
    updatetest::HttpServer server;
    updatetest::Signer signer;
    QTemporaryDir root, data;
    // One file is executable and one is not, and both lie in subfolders, so install must create
    // folders and set permissions.
    const QByteArray package = updatetest::package({{"Programm/QuillanorEntry", true, "new program"},
                                                    {"Params/QuillanorEntry.Header.xls", false, "header"}});

    update::Config config() {
        update::Config c;
        c.programName = "QuillanorEntry";
        c.currentVersion = "1.0.0.5";
        c.serverAddress = server.base();
        c.publicKey = signer.publicKeyBase64();
        c.installRoot = root.path();
        c.logFile = update::logFilePath(data.path() + "/", "QuillanorEntry");
        return c;
    }
    // Offers version with the package served as served and signed over signedVersion and the
    // real package's hash by signedBy.
    void offer(const QByteArray& version, const QByteArray& served,
               const updatetest::Signer* signedBy = nullptr, const QByteArray& signedVersion = {},
               const QByteArray& signedProgram = "QuillanorEntry") {
        // The hash is always taken from the fixture's package, not from served. A changed served
        // package therefore keeps a valid signature but fails the hash check on install.
        const QByteArray hash = updatetest::sha256(package);
        const QByteArray sig =
            (signedBy ? signedBy : &signer)
                ->sign(updatetest::statement(signedProgram, signedVersion.isEmpty() ? version : signedVersion,
                                             hash));
        server.serve(kControlPath, updatetest::controlFile(version, "QuillanorEntry-next.qeupd", hash, sig));
        server.serve(kPackagePath, served);
    }
    // The spy is checked before waiting, since checkFinished may already have been emitted during
    // check(). Exactly one emission is expected.
    update::CheckResult check(update::WebUpdate& u) {
        QSignalSpy spy(&u, &update::WebUpdate::checkFinished);
        u.check();
        if (spy.isEmpty()) {
            EXPECT_TRUE(spy.wait(15000));
        }
        EXPECT_EQ(spy.count(), 1);
        return u.lastCheck();
    }
    // The first two arguments of installFinished are the success flag and the message. If no
    // signal arrives within 15 s, the result is reported as "no answer".
    std::pair<bool, QString> install(update::WebUpdate& u) {
        QSignalSpy spy(&u, &update::WebUpdate::installFinished);
        u.install();
        if (spy.isEmpty()) {
            EXPECT_TRUE(spy.wait(15000));
        }
        if (spy.isEmpty()) return {false, "no answer"};
        return {spy.at(0).at(0).toBool(), spy.at(0).at(1).toString()};
    }
    // An empty root means nothing was installed, not even part of the package.
    bool rootIsEmpty() const {
        return QDir(root.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty();
    }
};

// Versions are compared field by field against 1.0.0.5. "1.0.1" is newer because its third field 1
// exceeds 0, and "2" is newer though it has one field. An equal or lower version counts as up to
// date, and offeredVersion is still reported.
TEST(WebUpdate, OfferedVersionAgainstTheRunningOne) {
    const struct {
        const char* offered;
        CheckStatus status;
    } table[] = {
        {"1.0.1", CheckStatus::NewerAvailable}, {"1.0.0.6", CheckStatus::NewerAvailable},
        {"2", CheckStatus::NewerAvailable},     {"1.0.0.5", CheckStatus::UpToDate},
        {"1.0.0.4", CheckStatus::UpToDate},     {"0.9.9.9", CheckStatus::UpToDate},
    };
    for (const auto& row : table) {
        Fixture f;
        f.offer(row.offered, f.package);
        update::WebUpdate u(f.config());
        const auto result = f.check(u);
        EXPECT_EQ(result.status, row.status) << row.offered << ": " << result.message.toStdString();
        EXPECT_EQ(result.offeredVersion, row.offered);
        EXPECT_EQ(f.server.requests(), QStringList{kControlPath})
            << "the check fetches only the control file";
    }
}

TEST(WebUpdate, UnknownRunningVersionIsOfferedNothing) {
    // Running versions that are empty or not plain dotted numbers get UpToDate even against 9.9,
    // and installing must then write nothing.
    for (const char* current : {"", "1.0.0 Build 5", "dev"}) {
        Fixture f;
        f.offer("9.9", f.package);
        update::Config c = f.config();
        c.currentVersion = current;
        update::WebUpdate u(c);
        EXPECT_EQ(f.check(u).status, CheckStatus::UpToDate) << current;
        EXPECT_FALSE(f.install(u).first);
        EXPECT_TRUE(f.rootIsEmpty());
    }
}

TEST(WebUpdate, NewerSignedPackageIsInstalledAndAsksForARestart) {
    Fixture f;
    f.offer("1.0.1.0", f.package);
    update::WebUpdate u(f.config());
    ASSERT_EQ(f.check(u).status, CheckStatus::NewerAvailable);
    // restartNeeded is false after the check and becomes true only after a successful install.
    EXPECT_FALSE(u.restartNeeded());
    QSignalSpy progress(&u, &update::WebUpdate::downloadProgress);
    const auto [ok, message] = f.install(u);
    EXPECT_TRUE(ok) << message.toStdString();
    EXPECT_TRUE(u.restartNeeded());
    EXPECT_FALSE(progress.isEmpty());
    EXPECT_EQ(readBytes(f.root.filePath("Programm/QuillanorEntry")), "new program");
    // The package's "x" flag must become an executable permission on the installed file.
    EXPECT_TRUE(QFileInfo(f.root.filePath("Programm/QuillanorEntry")).isExecutable());
    EXPECT_EQ(readBytes(f.root.filePath("Params/QuillanorEntry.Header.xls")), "header");
    EXPECT_EQ(f.server.requests(), QStringList({kControlPath, kPackagePath}));

    // The control file's address is base() plus the path without its leading slash, because base()
    // already ends in "/". Log lines are checked as substrings.
    const QString log = QString::fromUtf8(readBytes(f.config().logFile));
    EXPECT_TRUE(f.config().logFile.endsWith("/QuillanorEntry/Updater/QuillanorEntry_WUPDATE.log"));
    for (const QString& line :
         {"Check " + f.server.base() + "Software/Update/QuillanorEntry/QuillanorEntry.INF",
          QString("version 1.0.1.0 is available"), "Download " + f.server.base(),
          QString("Installed Programm/QuillanorEntry"), QString("version 1.0.1.0 installed")})
        EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
}

TEST(WebUpdate, TamperedPackageIsNotInstalled) {
    Fixture f;
    QByteArray tampered = f.package;
    // The replacement has the same length, so the package still parses and only the SHA-256
    // comparison can reject it.
    tampered.replace("new program", "bad program");
    f.offer("1.0.1", tampered);
    update::WebUpdate u(f.config());
    ASSERT_EQ(f.check(u).status, CheckStatus::NewerAvailable);
    const auto [ok, message] = f.install(u);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(message.contains("SHA-256")) << message.toStdString();
    EXPECT_TRUE(f.rootIsEmpty());
    EXPECT_FALSE(u.restartNeeded());
    EXPECT_TRUE(QString::fromUtf8(readBytes(f.config().logFile)).contains("nothing installed"));
}

TEST(WebUpdate, BadSignatureIsNeitherOfferedNorDownloaded) {
    updatetest::Signer stranger;
    // In each row the signature does not match the statement built from the configured key, the
    // offered version and the program name. The check reports Unverified, and the package is never
    // requested.
    const struct {
        const char* why;
        const updatetest::Signer* signer;
        QByteArray signedVersion;
        QByteArray signedProgram;
    } table[] = {
        {"another key", &stranger, {}, "QuillanorEntry"},
        {"signed for another version", nullptr, "1.0.0.1", "QuillanorEntry"},
        {"signed for another program", nullptr, {}, "Brelvane"},
    };
    for (const auto& row : table) {
        Fixture f;
        f.offer("1.0.1", f.package, row.signer, row.signedVersion, row.signedProgram);
        update::WebUpdate u(f.config());
        const auto result = f.check(u);
        EXPECT_EQ(result.status, CheckStatus::Unverified) << row.why;
        const auto [ok, message] = f.install(u);
        EXPECT_FALSE(ok) << row.why;
        EXPECT_TRUE(f.rootIsEmpty()) << row.why;
        EXPECT_EQ(f.server.requests(), QStringList{kControlPath}) << row.why;
    }
}

TEST(WebUpdate, WithoutAPublicKeyNothingIsOffered) {
    // An empty key, text that is not base64, and "AAAA", which is too short for 32 bytes, all
    // leave the update without a usable key.
    for (const char* key : {"", "not a key", "AAAA"}) {
        Fixture f;
        f.offer("1.0.1", f.package);
        update::Config c = f.config();
        c.publicKey = key;
        update::WebUpdate u(c);
        const auto result = f.check(u);
        EXPECT_EQ(result.status, CheckStatus::Unverified) << key;
        EXPECT_TRUE(result.message.contains("public key")) << key;
        EXPECT_FALSE(f.install(u).first);
        EXPECT_TRUE(f.rootIsEmpty());
    }
}

TEST(WebUpdate, MalformedOrMissingControlFile) {
    // The first four rows are bodies served with status 200 and give Malformed: an HTML page, an
    // empty body, a file missing SHA256 and Signature, and a version that is not numeric. An error
    // status gives NoConnection even when the body looks like a control file.
    const struct {
        QByteArray body;
        int status;
        CheckStatus result;
    } table[] = {
        {"<html><body>Welcome</body></html>", 200, CheckStatus::Malformed},
        {"", 200, CheckStatus::Malformed},
        {"Version=1.0.1\nPackage=p\n", 200, CheckStatus::Malformed},
        {"Version=1.x\nPackage=p\nSHA256=" + QByteArray(64, 'a') +
             "\nSignature=" + QByteArray(64, 'b').toBase64(),
         200, CheckStatus::Malformed},
        {"missing", 404, CheckStatus::NoConnection},
        {"Version=9\n", 500, CheckStatus::NoConnection},
    };
    for (const auto& row : table) {
        Fixture f;
        f.server.serve(kControlPath, row.body, row.status);
        update::WebUpdate u(f.config());
        EXPECT_EQ(f.check(u).status, row.result) << row.body.toStdString();
        EXPECT_FALSE(f.install(u).first);
    }
}

TEST(WebUpdate, ClosedPortIsNoConnection) {
    Fixture f;
    // The probe takes a free port and closes it at once, leaving an address with nothing listening
    // on it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    update::Config c = f.config();
    c.serverAddress = QStringLiteral("http://127.0.0.1:%1/").arg(port);
    update::WebUpdate u(c);
    const auto result = f.check(u);
    EXPECT_EQ(result.status, CheckStatus::NoConnection);
    // Failing to get the control file is still written to the log.
    EXPECT_TRUE(QString::fromUtf8(readBytes(c.logFile)).contains("no control file"))
        << "the failure is logged";
}

TEST(WebUpdate, OversizedFilesAreCutOff) {
    Fixture f;
    // 200 KiB exceeds the control file limit that the message names, 65536 bytes.
    f.server.serve(kControlPath, QByteArray(200 * 1024, '#'));
    update::WebUpdate u(f.config());
    const auto result = f.check(u);
    EXPECT_EQ(result.status, CheckStatus::Malformed);
    EXPECT_TRUE(result.message.contains("larger than 65536 bytes")) << result.message.toStdString();

    Fixture g;
    g.offer("1.0.1", g.package);
    update::Config c = g.config();
    // A limit one byte below the package size must already refuse the package, so the limit is
    // tested at its exact edge.
    c.maxPackageBytes = g.package.size() - 1;
    update::WebUpdate small(c);
    ASSERT_EQ(g.check(small).status, CheckStatus::NewerAvailable);
    const auto [ok, message] = g.install(small);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(message.contains("larger than")) << message.toStdString();
    EXPECT_TRUE(g.rootIsEmpty());
}

TEST(WebUpdate, WithoutServerAddressNothingIsSentOrWritten) {
    // An empty address, a blank one and a non-HTTP scheme all give NotConfigured.
    for (const char* address : {"", "  ", "ftp://127.0.0.1/"}) {
        Fixture f;
        f.offer("2.0", f.package);
        update::Config c = f.config();
        c.serverAddress = address;
        update::WebUpdate u(c);
        EXPECT_EQ(f.check(u).status, CheckStatus::NotConfigured) << address;
        EXPECT_FALSE(f.install(u).first);
        // processEvents lets any queued request reach the server before the test checks that none
        // arrived. The log's folder must not even be created.
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.server.requests().isEmpty()) << address;
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(c.logFile).path())) << address;
    }
}

// The check returns at once and answers later; the main window's every show asks again, but
// only the first of the run reaches the server.
TEST(WebUpdate, CheckOnceRunsOncePerRunWithoutBlocking) {
    Fixture f;
    f.offer("1.0.1", f.package);
    // The 300 ms delay keeps the check pending, so busy() and the second checkOnce are observed
    // while it runs.
    f.server.setDelay(300);
    update::WebUpdate u(f.config());
    QSignalSpy spy(&u, &update::WebUpdate::checkFinished);
    u.checkOnce();
    EXPECT_TRUE(u.busy());
    EXPECT_EQ(spy.count(), 0) << "the check must not wait for the server";
    // A second call while the check is pending must not start another request.
    u.checkOnce();
    ASSERT_TRUE(spy.wait(15000));
    EXPECT_EQ(u.lastCheck().status, CheckStatus::NewerAvailable);
    // A call after the check finished is ignored as well. processEvents gives it a chance to emit
    // before the count is taken.
    u.checkOnce();
    QCoreApplication::processEvents();
    EXPECT_FALSE(u.busy());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(f.server.requests(), QStringList{kControlPath});
}

TEST(WebUpdate, SignedPackageThatIsBrokenOrEscapesTheRootIsRefused) {
    // Both packages are correctly hashed and signed, so only parsing can refuse them. The second
    // one's first file is valid, and the empty root shows that it is not written either when a
    // later entry is refused.
    for (const QByteArray& bad :
         {QByteArray("not a package"),
          updatetest::package({{"Programm/a", false, "ok"}, {"../../evil", false, "x"}})}) {
        Fixture f;
        const QByteArray hash = updatetest::sha256(bad);
        f.server.serve(
            kControlPath,
            updatetest::controlFile("1.0.1", "QuillanorEntry-next.qeupd", hash,
                                    f.signer.sign(updatetest::statement("QuillanorEntry", "1.0.1", hash))));
        f.server.serve(kPackagePath, bad);
        update::WebUpdate u(f.config());
        ASSERT_EQ(f.check(u).status, CheckStatus::NewerAvailable);
        const auto [ok, message] = f.install(u);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(message.contains("malformed")) << message.toStdString();
        EXPECT_TRUE(f.rootIsEmpty());
        // This checks that no file named evil appeared in the root's parent folder.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(f.root.path()).dir().filePath("evil")));
    }
}

TEST(WebUpdate, UnwritableLogStopsNothing) {
    Fixture f;
    f.offer("1.0.1", f.package);
    update::Config c = f.config();
    // A file where the log's folder would go makes writing the log fail, yet the check and the
    // install must still succeed.
    QFile blocker(f.data.filePath("QuillanorEntry"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the log's folder should be
    blocker.close();
    update::WebUpdate u(c);
    EXPECT_EQ(f.check(u).status, CheckStatus::NewerAvailable);
    EXPECT_TRUE(f.install(u).first);
}

TEST(WebUpdate, SettingsAreReadFromTheStore) {
    QTemporaryDir dir;
    settings::Store store(dir.path());
    // With an empty store, both settings read as empty strings.
    EXPECT_EQ(update::readUpdateSettings(store).serverAddress, "");
    EXPECT_EQ(update::readUpdateSettings(store).publicKey, "");
    store.writeString("Software\\Ombrix Ltd\\QuillanorEntry\\Update", "ServerAddress",
                      "https://updates.example/");
    store.writeString("Software\\Ombrix Ltd\\QuillanorEntry\\Update", "PublicKey", "AAAA");
    const auto s = update::readUpdateSettings(store);
    EXPECT_EQ(s.serverAddress, "https://updates.example/");
    EXPECT_EQ(s.publicKey, "AAAA");
}

} // namespace
