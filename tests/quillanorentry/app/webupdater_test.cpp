// Tests of the updater window against an update server on 127.0.0.1: the show's check (at every
// show, never blocking, never two at once, announced only for a newer signed version) and the
// wizard's install.
#include <gtest/gtest.h>

#include <map>

#include <openssl/evp.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "apptestsupport.h"
#include "common/commondata.h"
#include "common/datetimeformat.h"
#include "platform/i18n/dispatcher.h"
#include "platform/update/controlfile.h"
#include "quillanorentry/app/mainform.h"
#include "quillanorentry/app/webupdater.h"

using namespace apptest;

namespace {

const QString kControlPath = "/Software/Update/QuillanorEntry/QuillanorEntry.INF";
const QString kPackagePath = "/Software/Update/QuillanorEntry/QuillanorEntry.pkg";

// A small HTTP server on 127.0.0.1: fixed answers by path, each after a delay; it counts requests.
class UpdateServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
    };
    std::map<QString, Answer> answers;
    std::map<QString, int> requests;

    UpdateServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()); }

private:
    void serve(QTcpSocket* s) {
        buffers_[s] += s->readAll();
        if (!buffers_[s].contains("\r\n\r\n")) return;
        const QByteArray line = buffers_[s].left(buffers_[s].indexOf("\r\n"));
        buffers_.erase(s);
        const QString path = QString::fromLatin1(line.split(' ').value(1));
        ++requests[path];
        const auto it = answers.find(path);
        const Answer a = it == answers.end() ? Answer{404, "not found", 0} : it->second;
        QTimer::singleShot(a.delayMs, s, [s, a] {
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(a.status) +
                               " X\r\nContent-Length: " + QByteArray::number(a.body.size()) +
                               "\r\nConnection: close\r\n\r\n" + a.body;
            s->write(reply);
            s->disconnectFromHost();
        });
    }
    QTcpServer server_;
    std::map<QTcpSocket*, QByteArray> buffers_;
};

// An Ed25519 key pair of the test.
class SigningKey {
public:
    SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    ~SigningKey() { EVP_PKEY_free(key_); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    QString publicKeyBase64() const {
        unsigned char raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_, raw, &size);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), int(size)).toBase64());
    }
    QByteArray sign(const QByteArray& message) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        unsigned char sig[64];
        size_t size = sizeof sig;
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(ctx, sig, &size, reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size()));
        EVP_MD_CTX_free(ctx);
        return QByteArray(reinterpret_cast<const char*>(sig), int(size));
    }

private:
    EVP_PKEY* key_;
};

QByteArray packageOf(const QByteArray& programBytes) {
    return "QEUPDATE 1\nF x " + QByteArray::number(programBytes.size()) + " Programm/QuillanorEntry\n" +
           programBytes + "\nEND\n";
}

QByteArray controlFile(const SigningKey& key, const QString& version, const QByteArray& package) {
    const QByteArray sha = QCryptographicHash::hash(package, QCryptographicHash::Sha256);
    const QByteArray signature = key.sign(update::signedStatement("QuillanorEntry", version, sha));
    return "Version=" + version.toUtf8() + "\nPackage=QuillanorEntry.pkg\nSHA256=" + sha.toHex() +
           "\nSignature=" + signature.toBase64() + "\n";
}

class Updater : public ::testing::Test {
protected:
    StoreFixture f;
    SigningKey key;
    UpdateServer server;
    QByteArray package = packageOf("new program");

    void SetUp() override { app(); }

    update::Config config(const QString& serverAddress) {
        update::Config c;
        c.programName = "QuillanorEntry";
        c.currentVersion = "1.0.0.5";
        c.serverAddress = serverAddress;
        c.publicKey = key.publicKeyBase64();
        c.installRoot = f.path("root");
        c.logFile = update::logFilePath(f.path("common") + "/", "QuillanorEntry");
        return c;
    }
    void offer(const QString& version, const QByteArray& served, const SigningKey& signer, int delayMs = 0) {
        server.answers[kControlPath] = {200, controlFile(signer, version, package), delayMs};
        server.answers[kPackagePath] = {200, served, 0};
    }
    std::unique_ptr<TWebUpdaterForm1> window(const QString& serverAddress) {
        return std::make_unique<TWebUpdaterForm1>([this, serverAddress] { return config(serverAddress); },
                                                  f.messages);
    }
    static bool waitForCheck(TWebUpdaterForm1& w) {
        QSignalSpy done(w.webUpdate(), &update::WebUpdate::checkFinished);
        return done.wait(10000);
    }
};

TEST_F(Updater, TheShowsCheckAnnouncesOnlyANewerSignedVersion) {
    SigningKey stranger;
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QString closedAddress = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();
    const struct {
        const char* name;
        QByteArray control;
        bool closedPort;
        bool announced;
    } table[] = {
        {"newer", controlFile(key, "1.0.1.0", package), false, true},
        {"equal", controlFile(key, "1.0.0.5", package), false, false},
        {"older", controlFile(key, "0.9", package), false, false},
        {"malformed", "Version=2.0\nPackage=\n", false, false},
        {"bad signature", controlFile(stranger, "2.0", package), false, false},
        {"closed port", {}, true, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        server.requests.clear();
        // The first answer comes late enough that a show which waited for it cannot be mistaken
        // for a slow one on a loaded machine.
        server.answers[kControlPath] = {200, row.control, 1500};
        auto w = window(row.closedPort ? closedAddress : server.base());
        const std::size_t before = f.messages.shown().size();
        QElapsedTimer clock;
        clock.start();
        w->UpdateProgramm();
        // The window goes on at once; the answer comes later.
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(f.messages.shown().size(), before);
        ASSERT_TRUE(waitForCheck(*w));
        server.answers[kControlPath] = {200, row.control, 300};
        QStringList texts = f.messages.texts().mid(qsizetype(before));
        EXPECT_EQ(texts, row.announced ? QStringList(TWebUpdaterForm1::kNewVersionText) : QStringList());
        if (row.announced) {
            EXPECT_EQ(f.messages.shown().back().type, dialogs::MsgType::Custom);
        }
        // The next show asks again and tells again.
        w->UpdateProgramm();
        ASSERT_TRUE(waitForCheck(*w));
        EXPECT_EQ(f.messages.shown().size(), before + (row.announced ? 2 : 0));
        if (!row.closedPort) {
            EXPECT_EQ(server.requests[kControlPath], 2);
        }
        EXPECT_FALSE(QFile::exists(f.path("root/Programm/QuillanorEntry")));
    }
}

TEST_F(Updater, WithoutAServerNothingIsSentOrLogged) {
    auto w = window(QString());
    w->UpdateProgramm();
    QTest::qWait(20);
    EXPECT_TRUE(f.messages.shown().empty());
    EXPECT_TRUE(server.requests.empty());
    EXPECT_FALSE(QDir(f.path("common")).exists());
}

TEST_F(Updater, TheCheckSetsTheProgramsDateAndTimeSeparators) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ResetDateTimeSeparators();
    const QDateTime moment(QDate(2013, 3, 5), QTime(9, 7, 45));
    EXPECT_TRUE(FormatDateTime(moment).startsWith("3/5/13"));
    auto w = window(QString());
    w->UpdateProgramm();
    EXPECT_EQ(DateSeparator(), u'.');
    EXPECT_EQ(TimeSeparator(), u':');
    EXPECT_TRUE(FormatDateTime(moment).startsWith("3.5.13 9:07"));
    ResetDateTimeSeparators();
    QLocale::setDefault(saved);
}

TEST_F(Updater, TheMainWindowChecksAtEveryShowButNeverTwiceAtOnce) {
    offer("1.0.1.0", package, key, 300);
    FakeShell shell;
    i18n::Dispatcher languages;
    auto updater = window(server.base());
    TMainForm form(f.store, f.mask, shell, f.messages, languages, QLocale(QLocale::English), QString());
    form.setWindows({nullptr, nullptr, nullptr, updater.get()});
    form.show();
    // Shown again while the first check waits for its answer: no second one.
    form.hide();
    form.show();
    ASSERT_TRUE(waitForCheck(*updater));
    QTest::qWait(50);
    EXPECT_EQ(server.requests[kControlPath], 1);
    EXPECT_EQ(f.messages.texts(), QStringList(TWebUpdaterForm1::kNewVersionText));
    // Shown once more after the answer (edit mode ended): a new check.
    form.hide();
    form.show();
    ASSERT_TRUE(waitForCheck(*updater));
    EXPECT_EQ(server.requests[kControlPath], 2);
    EXPECT_EQ(f.messages.texts().size(), 2);
}

TEST_F(Updater, TheWizardInstallsASignedPackageAndAsksForARestart) {
    offer("1.0.1.0", package, key);
    auto w = window(server.base());
    QSignalSpy restart(w.get(), &TWebUpdaterForm1::restartRequested);
    f.messages.answer({dialogs::Button::Yes});
    w->wizardButton()->click();
    ASSERT_TRUE(restart.wait(10000));
    QFile installed(f.path("root/Programm/QuillanorEntry"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), "new program");
    EXPECT_TRUE(w->restartNeeded());
    EXPECT_EQ(w->progressBar()->value(), 100);
    const QStringList texts = f.messages.texts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains("1.0.1.0"));
    EXPECT_EQ(f.messages.shown()[0].buttons, dialogs::Button::Yes | dialogs::Button::No);
    QFile log(f.path("common/QuillanorEntry/Updater/QuillanorEntry_WUPDATE.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("installed"));
}

TEST_F(Updater, TheWizardInstallsNothingUnsignedOrTampered) {
    SigningKey stranger;
    const struct {
        const char* name;
        const SigningKey* signer;
        QByteArray served;
        bool offered;
    } table[] = {
        {"tampered package", &key, packageOf("evil program"), true},
        {"bad signature", &stranger, package, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        offer("1.0.1.0", row.served, *row.signer);
        auto w = window(server.base());
        QSignalSpy restart(w.get(), &TWebUpdaterForm1::restartRequested);
        const std::size_t before = f.messages.shown().size();
        if (row.offered) f.messages.answer({dialogs::Button::Yes});
        w->wizardButton()->click();
        QSignalSpy installed(w->webUpdate(), &update::WebUpdate::installFinished);
        if (row.offered) {
            ASSERT_TRUE(installed.wait(10000));
        } else {
            QTest::qWait(300);
        }
        const auto& shown = f.messages.shown();
        ASSERT_EQ(shown.size(), before + (row.offered ? 2 : 1));
        EXPECT_EQ(shown.back().type, row.offered ? dialogs::MsgType::Error : dialogs::MsgType::Information);
        EXPECT_EQ(restart.count(), 0);
        EXPECT_FALSE(w->restartNeeded());
        EXPECT_FALSE(QFile::exists(f.path("root/Programm/QuillanorEntry")));
    }
    EXPECT_EQ(f.messages.unexpected(), 0);
}

TEST(UpdaterConfig, ValuesHandedToTheUpdate) {
    app();
    QTemporaryDir dir;
    settings::Store registry(dir.path());
    registry.writeString("Software\\Ombrix Ltd\\Common Data", "MainDataDir", "/data/common/");
    registry.writeString(update::kUpdateKey, "ServerAddress", "https://updates.example/");
    registry.writeString(update::kUpdateKey, "PublicKey", "KEY");
    for (const char* program : {"/opt/q/Programm/QuillanorEntry", "/opt/q/Programm/QuillanorEntry.exe"}) {
        const update::Config c = UpdaterConfig(registry, program, "/opt/q");
        EXPECT_EQ(c.programName, "QuillanorEntry");
        EXPECT_EQ(c.serverAddress, "https://updates.example/");
        EXPECT_EQ(c.publicKey, "KEY");
        EXPECT_EQ(c.installRoot, "/opt/q");
        EXPECT_EQ(c.logFile, "/data/common/QuillanorEntry/Updater/QuillanorEntry_WUPDATE.log");
        EXPECT_EQ(c.currentVersion.count('.'), 3);
    }
    // The common data folder is read again for the log.
    registry.writeString("Software\\Ombrix Ltd\\Common Data", "MainDataDir", "/elsewhere/");
    EXPECT_EQ(UpdaterConfig(registry, "/opt/q/Programm/QuillanorEntry", "/opt/q").logFile,
              "/elsewhere/QuillanorEntry/Updater/QuillanorEntry_WUPDATE.log");
    EXPECT_EQ(MainDataDir, "/elsewhere/");
}

} // namespace
