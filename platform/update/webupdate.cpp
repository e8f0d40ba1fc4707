// The update check and install on QNetworkAccessManager.
#include "platform/update/webupdate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "platform/files/files.h"
#include "platform/settings/settings.h"
#include "platform/update/package.h"
#include "platform/update/signature.h"

namespace update {

namespace {

// Name of a dynamic property set on a reply that the progress handler in get aborted for size, so
// that bodyOf and checkReplied can tell that abort from an ordinary network error.
const char* const kTooLarge = "qeTooLarge";

// The body of a finished reply, or why there is none.
std::optional<QByteArray> bodyOf(QNetworkReply* reply, qint64 maxBytes, QString& error) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The size test comes before the error test because the abort that get makes also leaves the
    // reply with an error; this way the message names the limit.
    if (reply->property(kTooLarge).toBool()) {
        error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    if (reply->error() != QNetworkReply::NoError) {
        error = reply->errorString();
        return std::nullopt;
    }
    if (status != 200) {
        error = QStringLiteral("HTTP status %1").arg(status);
        return std::nullopt;
    }
    // Reading one byte past the limit catches a body that grew beyond it without the progress
    // handler stopping it, e.g. maxBytes 65536 and 65537 bytes read gives the size error.
    const QByteArray body = reply->read(maxBytes + 1);
    if (body.size() > maxBytes) {
        error = QStringLiteral("larger than %1 bytes").arg(maxBytes);
        return std::nullopt;
    }
    return body;
}

} // namespace

UpdateSettings readUpdateSettings(const settings::Store& store) {
    return {store.readString(kUpdateKey, QStringLiteral("ServerAddress")),
            store.readString(kUpdateKey, QStringLiteral("PublicKey"))};
}

// controlUrl_ is built from config_ rather than config, which has been moved from; config_ is
// declared before controlUrl_ and so is already set.
WebUpdate::WebUpdate(Config config, QObject* parent)
    : QObject(parent), config_(std::move(config)),
      controlUrl_(controlFileUrl(config_.serverAddress, config_.programName)) {}

WebUpdate::~WebUpdate() {
    // reply_ is a QPointer, so a reply deleted elsewhere reads as null; disconnecting before abort
    // keeps the finished signal from reaching checkReplied or packageReplied during destruction.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void WebUpdate::log(const QString& line) {
    // An unconfigured updater leaves no trace, not even a log folder.
    if (config_.logFile.isEmpty() || !controlUrl_.isValid()) return;
    // Each line rereads the whole log and writes it back atomically; a folder or write failure is
    // ignored.
    const QString folder = QFileInfo(config_.logFile).path();
    if (!files::makePath(folder)) return;
    QByteArray text;
    if (files::existsFile(config_.logFile)) files::readAll(config_.logFile, text);
    text += QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")).toUtf8() + "  " +
            line.toUtf8() + '\n';
    files::writeAtomic(config_.logFile, text);
}

QNetworkReply* WebUpdate::get(const QUrl& url, int timeoutMs, qint64 maxBytes) {
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    // Always asks the network, so that no cached copy of the control file or package answers
    // instead of the server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network_.get(request);
    // Stop a server that sends more than any control file or package may be.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) {
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    });
    return reply;
}

void WebUpdate::checkOnce() {
    // check sets checked_ too, so once any check has run, checkOnce does nothing.
    if (checked_) return;
    checked_ = true;
    check();
}

void WebUpdate::check() {
    // Checks and installs share reply_, so either one running blocks a new check.
    if (busy()) return;
    checked_ = true;
    // A NotConfigured result is not logged by finishCheck, so an unconfigured updater writes no
    // log at all.
    if (!controlUrl_.isValid()) {
        finishCheck(
            {CheckStatus::NotConfigured,
             config_.serverAddress.isEmpty()
                 ? QStringLiteral("no update server is configured")
                 : QStringLiteral("the update server's address is not valid: ") + config_.serverAddress,
             {}});
        return;
    }
    log(QStringLiteral("Check ") + controlUrl_.toString());
    reply_ = get(controlUrl_, config_.checkTimeoutMs, config_.maxControlBytes);
    connect(reply_, &QNetworkReply::finished, this, &WebUpdate::checkReplied);
}

void WebUpdate::checkReplied() {
    // Clearing reply_ before anything else makes busy() false by the time checkFinished is
    // emitted, so a slot may call install or check at once; deleteLater keeps the reply readable
    // for the rest of this method.
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    QString error;
    const auto body = bodyOf(reply, config_.maxControlBytes, error);
    if (!body) {
        // An abort for size counts as a malformed control file; every other missing body counts as
        // no connection.
        finishCheck({reply->property(kTooLarge).toBool() ? CheckStatus::Malformed : CheckStatus::NoConnection,
                     QStringLiteral("no control file: ") + error,
                     {}});
        return;
    }
    const auto control = parseControlFile(*body, error);
    if (!control) {
        finishCheck({CheckStatus::Malformed, QStringLiteral("the control file is malformed: ") + error, {}});
        return;
    }
    const auto key = decodePublicKey(config_.publicKey);
    if (!key) {
        finishCheck({CheckStatus::Unverified, QStringLiteral("no valid public key is configured"),
                     control->versionText});
        return;
    }
    // The signed statement joins program name, version text and package hash, so a control file
    // signed for another program or version fails here; the package itself is bound only through
    // sha256.
    if (!verifyEd25519(*key, signedStatement(config_.programName, control->versionText, control->sha256),
                       control->signature)) {
        finishCheck({CheckStatus::Unverified, QStringLiteral("the control file's signature does not check"),
                     control->versionText});
        return;
    }
    // A program that does not know its own version would update itself after every restart.
    const auto current = Version::parse(config_.currentVersion);
    if (!current) {
        finishCheck({CheckStatus::UpToDate,
                     QStringLiteral("the running version \"%1\" is unknown; nothing is offered")
                         .arg(config_.currentVersion),
                     control->versionText});
        return;
    }
    // An offered version equal to the running one is UpToDate, not NewerAvailable.
    if (control->version <= *current) {
        finishCheck({CheckStatus::UpToDate,
                     QStringLiteral("version %1 is not newer than %2")
                         .arg(control->versionText, config_.currentVersion),
                     control->versionText});
        return;
    }
    // control_ is replaced only on this path, together with the NewerAvailable status that install
    // requires.
    control_ = *control;
    finishCheck({CheckStatus::NewerAvailable,
                 QStringLiteral("version %1 is available").arg(control->versionText), control->versionText});
}

void WebUpdate::finishCheck(CheckResult result) {
    if (result.status != CheckStatus::NotConfigured) log(result.message);
    last_ = std::move(result);
    emit checkFinished(last_);
}

void WebUpdate::install() {
    if (busy()) return;
    // Only the latest check counts: a later check that ended otherwise blocks install, even though
    // control_ still holds the earlier offer.
    if (last_.status != CheckStatus::NewerAvailable) {
        finishInstall(false, QStringLiteral("no newer, signed version has been found"));
        return;
    }
    const QUrl url = packageUrl(controlUrl_, control_.package);
    if (!url.isValid()) {
        finishInstall(false, QStringLiteral("the package's address is not valid: ") + control_.package);
        return;
    }
    log(QStringLiteral("Download ") + url.toString());
    reply_ = get(url, config_.downloadTimeoutMs, config_.maxPackageBytes);
    // The reply's progress is forwarded straight to this object's downloadProgress signal.
    connect(reply_, &QNetworkReply::downloadProgress, this, &WebUpdate::downloadProgress);
    connect(reply_, &QNetworkReply::finished, this, &WebUpdate::packageReplied);
}

void WebUpdate::packageReplied() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    QString error;
    const auto body = bodyOf(reply, config_.maxPackageBytes, error);
    if (!body) {
        finishInstall(false, QStringLiteral("the package could not be downloaded: ") + error);
        return;
    }
    const QByteArray& data = *body;
    // The hash is the signed one: a package that matches it is the package that was signed.
    if (QCryptographicHash::hash(data, QCryptographicHash::Sha256) != control_.sha256) {
        finishInstall(false,
                      QStringLiteral("the package's SHA-256 differs from the signed one; nothing installed"));
        return;
    }
    const auto package = parsePackage(data, error);
    if (!package) {
        finishInstall(false, QStringLiteral("the package is malformed: ") + error);
        return;
    }
    QStringList written;
    const files::Result r = installPackage(*package, config_.installRoot, written);
    // Written paths are logged even when the install stopped part way, so the log shows every file
    // it changed.
    for (const QString& path : written)
        log(QStringLiteral("Installed ") + path);
    if (!r) {
        finishInstall(false, QStringLiteral("the installation stopped: ") + r.message);
        return;
    }
    // Read through restartNeeded() by the start-up, which starts the program again after its event
    // loop.
    restartNeeded_ = true;
    finishInstall(true, QStringLiteral("version %1 installed").arg(control_.versionText));
}

void WebUpdate::finishInstall(bool ok, const QString& message) {
    log(message);
    emit installFinished(ok, message);
}

} // namespace update

#include "moc_webupdate.cpp" // moc's code for webupdate.h, compiled with this file
