// Test helpers of the web update: an HTTP server on 127.0.0.1, an Ed25519 signer, packages and control files.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/evp.h>

namespace updatetest {

// Serves fixed answers by path to GET requests on 127.0.0.1, one request per connection.
class HttpServer : public QObject {
public:
    // The body is sent as given, and its size becomes the Content-Length.
    struct Answer {
        int status = 200;
        QByteArray body;
    };

    // Port 0 lets the system pick a free port, which port() and base() report. A failed listen
    // shows only through listening().
    HttpServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
        server_.listen(QHostAddress::LocalHost, 0);
    }
    bool listening() const { return server_.isListening(); }
    quint16 port() const { return server_.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }

    // Serving a path again replaces the earlier answer. The path is matched exactly as it appears
    // in the request line, with its leading slash.
    void serve(const QString& path, const QByteArray& body, int status = 200) {
        answers_[path] = {status, body};
    }
    // Answers only after delayMs, to show that a client does not wait for it.
    void setDelay(int delayMs) { delayMs_ = delayMs; }
    // The paths asked for, in order.
    const QStringList& requests() const { return requests_; }

private:
    // The loop drains every queued connection, since one newConnection signal can stand for
    // several. Each socket gets its own buffer, held by shared_ptr inside its lambda so it lives
    // as long as that handler.
    void accept() {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            // The socket deletes itself once the client disconnects, and the connections that use
            // it as context end with it.
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                *buffer += s->readAll();
                // Nothing is parsed until the blank line that ends the headers has arrived. Any
                // request body is ignored.
                if (!buffer->contains("\r\n\r\n")) return;
                // A request line such as "GET /a HTTP/1.1" splits on spaces, and part 1, "/a", is
                // the path. A line without a space gives an empty path, which then gets the 404
                // answer.
                const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
                const QString path = line.size() > 1 ? QString::fromUtf8(line[1]) : QString();
                requests_.append(path);
                buffer->clear();
                // Because the socket is the timer's context, a socket deleted during the delay
                // gets no reply. With delay 0 the reply still waits for the next turn of the event
                // loop.
                QTimer::singleShot(delayMs_, s, [this, s, path] { respond(s, path); });
            });
        }
    }
    void respond(QTcpSocket* s, const QString& path) {
        const auto it = answers_.find(path);
        // Unknown paths get status 404 with the body "not found".
        const Answer a = it == answers_.end() ? Answer{404, "not found"} : it->second;
        // The reason phrase is a fixed "X" for every status. Content-Length and Connection: close
        // tell the client where the body ends.
        QByteArray r = "HTTP/1.1 " + QByteArray::number(a.status) +
                       " X\r\nContent-Length: " + QByteArray::number(a.body.size()) +
                       "\r\nConnection: close\r\n\r\n" + a.body;
        s->write(r);
        // disconnectFromHost first lets the pending written data go out, then closes.
        s->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QString, Answer> answers_;
    QStringList requests_;
    // The delay applies to every reply queued after setDelay.
    int delayMs_ = 0;
};

// A fresh Ed25519 key pair for one test.
class Signer {
public:
    // If creating the context or key generation fails, key_ stays null. publicKeyBase64 and sign
    // then return empty results.
    Signer() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY* key = nullptr;
        if (ctx && EVP_PKEY_keygen_init(ctx) == 1) EVP_PKEY_keygen(ctx, &key);
        // EVP_PKEY_CTX_free also accepts the null context from a failed allocation.
        EVP_PKEY_CTX_free(ctx);
        key_.reset(key);
    }
    // A raw Ed25519 public key is 32 bytes, which base64 turns into 44 characters.
    QString publicKeyBase64() const {
        unsigned char raw[32];
        std::size_t len = sizeof raw;
        if (!key_ || EVP_PKEY_get_raw_public_key(key_.get(), raw, &len) != 1) return {};
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(raw), static_cast<int>(len)).toBase64());
    }
    QByteArray sign(const QByteArray& message) const {
        unsigned char sig[64];
        std::size_t len = sizeof sig;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        // Ed25519 in OpenSSL is one-shot. The digest is left null and the whole message goes to a
        // single EVP_DigestSign call, with no update steps.
        const bool ok =
            ctx && key_ && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_.get()) == 1 &&
            EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(message.constData()),
                           static_cast<std::size_t>(message.size())) == 1;
        EVP_MD_CTX_free(ctx);
        return ok ? QByteArray(reinterpret_cast<const char*>(sig), static_cast<int>(len)) : QByteArray();
    }

private:
    // This deleter lets unique_ptr release the key with EVP_PKEY_free.
    struct Free {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    std::unique_ptr<EVP_PKEY, Free> key_;
};

// path is relative to the install root, and executable selects "x" or "-" in the package line.
struct File {
    QByteArray path;
    bool executable;
    QByteArray data;
};

// A package in the update format, written here independently of the reader.
inline QByteArray package(const std::vector<File>& files) {
    // The format is a "QEUPDATE 1" line, then for each file "F <x|-> <size> <path>", its data and
    // a newline, then "END". For example, {"a", true, "hi"} gives "F x 2 a\nhi\n". The size tells
    // a reader how many bytes to take, even when the data holds newlines.
    QByteArray p = "QEUPDATE 1\n";
    for (const File& f : files)
        p += "F " + QByteArray(f.executable ? "x" : "-") + " " + QByteArray::number(f.data.size()) + " " +
             f.path + "\n" + f.data + "\n";
    return p + "END\n";
}

// This returns the raw 32-byte digest. statement and controlFile hex-encode it.
inline QByteArray sha256(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256);
}

// The statement the signature covers, spelled out here for the tests.
inline QByteArray statement(const QByteArray& program, const QByteArray& version, const QByteArray& hash) {
    // The hash is written as 64 lowercase hex characters on the fourth line, followed by a final
    // newline.
    return "QuillanorEntry update\n" + program + "\n" + version + "\n" + hash.toHex() + "\n";
}

// The hash is written as hex and the 64-byte signature as base64, each on its own key=value line
// after a comment line.
inline QByteArray controlFile(const QByteArray& version, const QByteArray& packageAddress,
                              const QByteArray& hash, const QByteArray& signature) {
    return "# update control file\nVersion=" + version + "\nPackage=" + packageAddress +
           "\nSHA256=" + hash.toHex() + "\nSignature=" + signature.toBase64() + "\n";
}

} // namespace updatetest
