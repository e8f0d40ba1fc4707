// The web update: the asynchronous check against the server's control file, and the signed install.
#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "platform/update/controlfile.h"

namespace settings {
class Store;
}

namespace update {

// Where the program keeps its update settings: the server's base address (empty by default:
// no check, no traffic) and the base64 Ed25519 public key that packages must be signed with.
inline const QString kUpdateKey = QStringLiteral("Software\\Ombrix Ltd\\QuillanorEntry\\Update");
struct UpdateSettings {
    QString serverAddress; // value "ServerAddress"
    QString publicKey;     // value "PublicKey"
};
UpdateSettings readUpdateSettings(const settings::Store& store);

struct Config {
    QString programName;    // the program file's name less ".exe"
    QString currentVersion; // "major.minor.release.build" of the running program
    QString serverAddress;  // empty: nothing is checked and nothing is sent
    QString publicKey;      // base64 of the 32-byte Ed25519 key; without one nothing installs
    QString installRoot;    // the program root (RootDir) under which package paths lie
    QString logFile;        // logFilePath(MainDataDir, programName); empty: no log
    int checkTimeoutMs = 15000;
    int downloadTimeoutMs = 60000; // without data for this long, the download stops
    qint64 maxControlBytes = 64 * 1024;
    qint64 maxPackageBytes = 256ll * 1024 * 1024;
};

enum class CheckStatus {
    NotConfigured,  // no server address (or no valid one): nothing was sent
    NoConnection,   // no answer, a closed port, an HTTP error, a timeout
    Malformed,      // the control file is not one
    Unverified,     // its signature does not check against the public key (or there is none)
    UpToDate,       // the offered version is the running one or older (or the running one is unknown)
    NewerAvailable, // a newer, correctly signed version is offered
};

struct CheckResult {
    CheckStatus status = CheckStatus::NotConfigured;
    QString message;        // what happened, as the log has it
    QString offeredVersion; // from the control file, when it could be read
};

// The updater of the run: checks the server for a newer version without blocking the user
// interface (QNetworkAccessManager, signals), downloads the offered package and installs it
// only when it is the one the signed control file names. Every step goes to the log file, whose
// folder is created when missing (a log that cannot be written stops nothing). Owned by the
// program's start-up; lives for the whole run. After a successful install the program must be
// started again: the start-up does so after its event loop, once the single-instance server
// is closed.
class WebUpdate : public QObject {
    Q_OBJECT
public:
    explicit WebUpdate(Config config, QObject* parent = nullptr);
    ~WebUpdate() override;

    const Config& config() const { return config_; }

    // The check of the main window's show: only the first call of the run starts a check.
    void checkOnce();
    // Starts a check (the update wizard's); ignored while a check or install runs. The answer
    // comes with checkFinished.
    void check();
    // Downloads the package of the last check's newer version, checks its SHA-256 against the
    // signed control file, and installs it under installRoot. The answer comes with
    // installFinished; nothing is written unless every check passed.
    void install();

    bool busy() const { return reply_ != nullptr; }
    const CheckResult& lastCheck() const { return last_; }
    bool restartNeeded() const { return restartNeeded_; }

signals:
    void checkFinished(const update::CheckResult& result);
    void downloadProgress(qint64 received, qint64 total);
    void installFinished(bool ok, const QString& message);

private:
    void finishCheck(CheckResult result);
    void finishInstall(bool ok, const QString& message);
    void checkReplied();
    void packageReplied();
    QNetworkReply* get(const QUrl& url, int timeoutMs, qint64 maxBytes);
    void log(const QString& line);

    Config config_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    QUrl controlUrl_;
    ControlFile control_;
    CheckResult last_;
    bool checked_ = false;
    bool restartNeeded_ = false;
};

} // namespace update
