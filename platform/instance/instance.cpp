// The single-instance messages over a per-user local socket.
#include "platform/instance/instance.h"

#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QtEndian>

namespace instance {

namespace {

constexpr char kMagic[4] = {'Q', 'E', 'I', 'M'};
constexpr qsizetype kHeaderSize = 4 + 4 + 8 + 8 + 4;
// A command line is at most 32767 characters; anything far larger is no message of ours.
constexpr quint32 kMaxData = 1u << 20;

template <typename T> void put(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

template <typename T> T get(const char* p) {
    return qFromLittleEndian<T>(p);
}

// A socket that another process owns, or a stale file: connecting tells them apart.
bool someoneListens(const QString& name) {
    QLocalSocket probe;
    probe.connectToServer(name);
    const bool live = probe.waitForConnected(1000);
    probe.abort();
    return live;
}

} // namespace

QString serverName() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!dir.isEmpty()) return dir + u'/' + kMainWindowClass;
    // No runtime folder of the user's own: the shared temporary folder, with the user in the name.
    return QDir::tempPath() + u'/' + kMainWindowClass + u'-' +
           qEnvironmentVariable("USER", QStringLiteral("user"));
}

QByteArray commandLineBlock(const QStringList& arguments) {
    QByteArray block;
    auto putText = [&](const QString& s) {
        for (QChar c : s)
            put<quint16>(block, c.unicode());
        put<quint16>(block, 0);
    };
    for (const QString& a : arguments)
        putText(a);
    put<quint16>(block, 0);
    return block;
}

std::optional<QStringList> argumentsOfBlock(const QByteArray& block) {
    if (block.size() < 2 || block.size() % 2 != 0) return std::nullopt;
    QString text;
    for (qsizetype i = 0; i < block.size(); i += 2)
        text += QChar(get<quint16>(block.constData() + i));
    if (!text.endsWith(QChar(0))) return std::nullopt;
    text.chop(1);
    if (text.isEmpty()) return QStringList{};
    if (!text.endsWith(QChar(0))) return std::nullopt;
    text.chop(1);
    return text.split(QChar(0));
}

QByteArray encode(const WindowMessage& message) {
    QByteArray out(kMagic, 4);
    put<quint32>(out, message.msg);
    put<quint64>(out, message.wParam);
    put<quint64>(out, message.dwData);
    put<quint32>(out, static_cast<quint32>(message.data.size()));
    out += message.data;
    return out;
}

Delivery sendMessage(const QString& server, const WindowMessage& message, int timeoutMs) {
    Delivery d;
    QLocalSocket socket;
    socket.connectToServer(server);
    if (!socket.waitForConnected(timeoutMs)) return d;
    socket.write(encode(message));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs)) return d;
    d.delivered = true;
    QElapsedTimer clock;
    clock.start();
    while (socket.bytesAvailable() < 8) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !socket.waitForReadyRead(static_cast<int>(left))) return d;
    }
    const QByteArray answer = socket.read(8);
    d.answer = get<quint64>(answer.constData());
    return d;
}

bool SendCommandLine(const QString& server, const QStringList& arguments) {
    const Delivery d = sendMessage(server, {kCopyData, 0, kCommandLineTag, commandLineBlock(arguments)});
    return d.answer && *d.answer == 1;
}

bool CanStart(const QStringList& arguments, const QString& server) {
    const WindowMessage user{kUserMessage, 0, 0, {}};
    if (arguments.isEmpty()) return !sendMessage(server, user).delivered;
    const Delivery d = sendMessage(server, {kCopyData, 0, kCommandLineTag, commandLineBlock(arguments)});
    if (!d.delivered) return true; // no instance runs
    if (d.answer && *d.answer == 1) {
        sendMessage(server, user);
        return false;
    }
    return true;
}

InstanceClaim::InstanceClaim(const QString& server) {
    files::LockHolder holder;
    files::Result error;
    switch (lock_.acquire(server, QStringLiteral("QuillanorEntry"), holder, error)) {
    case files::DocumentLock::Outcome::Taken:
        state_ = State::Held;
        break;
    case files::DocumentLock::Outcome::HeldElsewhere:
        state_ = State::HeldElsewhere;
        break;
    case files::DocumentLock::Outcome::Failed:
        state_ = State::Unknown;
        error_ = error.message;
        break;
    }
}

bool CanStart(const InstanceClaim& claim, const QStringList& arguments, const QString& server) {
    switch (claim.state()) {
    case InstanceClaim::State::Held:
        return true;
    case InstanceClaim::State::Unknown:
        return CanStart(arguments, server);
    case InstanceClaim::State::HeldElsewhere:
        break;
    }
    const WindowMessage user{kUserMessage, 0, 0, {}};
    if (arguments.isEmpty()) {
        // The other start may not listen yet; it runs all the same.
        sendMessage(server, user);
        return false;
    }
    const Delivery d = sendMessage(server, {kCopyData, 0, kCommandLineTag, commandLineBlock(arguments)});
    if (d.answer && *d.answer == 1) {
        sendMessage(server, user);
        return false;
    }
    return true;
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    // No socket options: with them Qt binds in a temporary folder and renames the socket into
    // place, which silently takes the name over from a live instance. The runtime folder is the
    // user's own (mode 0700), so no one else reaches the socket.
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() {
    server_->close();
}

bool InstanceServer::isListening() const {
    return server_->isListening();
}

bool InstanceServer::listen(const QString& name) {
    error_.clear();
    if (server_->listen(name)) return true;
    if (server_->serverError() == QAbstractSocket::AddressInUseError) {
        if (someoneListens(name)) {
            error_ = QStringLiteral("another instance listens on ") + name;
            return false;
        }
        // Left by a run that ended without closing its server.
        QLocalServer::removeServer(name);
        if (server_->listen(name)) return true;
    }
    error_ = server_->errorString();
    return false;
}

void InstanceServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        if (socket->bytesAvailable() > 0) readFrom(socket);
    }
}

void InstanceServer::readFrom(QLocalSocket* socket) {
    // Every complete message is answered before any signal runs: a slot may open a modal dialog,
    // and the sender waits for its answer meanwhile.
    std::vector<WindowMessage> received;
    while (socket->bytesAvailable() >= kHeaderSize) {
        const QByteArray header = socket->peek(kHeaderSize);
        const char* p = header.constData();
        const quint32 size = get<quint32>(p + 24);
        if (!header.startsWith(QByteArray(kMagic, 4)) || size > kMaxData) {
            socket->abort();
            break;
        }
        if (socket->bytesAvailable() < kHeaderSize + size) break;
        socket->skip(kHeaderSize);
        received.push_back(
            {get<quint32>(p + 4), get<quint64>(p + 8), get<quint64>(p + 16), socket->read(size)});
        QByteArray answer;
        put<quint64>(answer, 0);
        socket->write(answer);
        socket->flush();
    }
    for (const WindowMessage& m : received) {
        if (m.msg == kUserMessage)
            emit userMessageReceived();
        else if (m.msg == kCopyData)
            emit copyDataReceived(m.dwData, m.data);
    }
}

} // namespace instance

#include "moc_instance.cpp" // moc's code for instance.h, compiled with this file
